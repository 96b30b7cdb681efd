/*
 * Keeps the client's state of a breakable surface in step with the panel bits from the server, and
 * derives the edge pieces that border the broken panels. An update clamps the grid, copies the
 * bits into m_PanelState and marks the surroundings of broken panels stale; a second pass then has
 * UpdateEdgeType work out four sides for each stale broken panel. SetEdgeType stores the results
 * in m_Edges, which the drawing code walks in order. The raw bits are indexed x + y * wide, while
 * m_PanelState is indexed [x][y].
 */
#include "client/materialproxies/c_breakablesurface.h"

#include <cstring>

#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/iclientnetworkable.h"
#include "platform/engine/random.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

QV_CLIENT_CLASS_IMPL(C_BreakableSurface, DT_BreakableSurface, CBreakableSurface);
RECV_TABLE_BEGIN(C_BreakableSurface, DT_BreakableSurface)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropInt(RECV_MEMBER(m_nNumWide)), RecvPropInt(RECV_MEMBER(m_nNumHigh)),
	RecvPropFloat(RECV_MEMBER(m_flPanelWidth)), RecvPropFloat(RECV_MEMBER(m_flPanelHeight)),
	RecvPropVector(RECV_MEMBER(m_vNormal)), RecvPropVector(RECV_MEMBER(m_vCorner)),
	RecvPropInt(RECV_MEMBER(m_bIsBroken)), RecvPropInt(RECV_MEMBER(m_nSurfaceType)),
	RecvPropInt(RECV_MEMBER_ELEMENT(m_RawPanelBitVec, "m_RawPanelBitVec[ 0 ]")),
	RecvPropArray(C_BreakableSurface::kMaxPanels * C_BreakableSurface::kMaxPanels, 1, "m_RawPanelBitVec"),
RECV_TABLE_END()

namespace
{
constexpr uint8_t kSolid = 0x1;
constexpr uint8_t kStale = 0x2;

// Edge type of a side from whether each of its ends is notched, in the
// order (both, first only, second only, neither).
int EdgeTypeOf(bool first, bool second, int both, int firstOnly, int secondOnly)
{
	if (first && second)
		return both;
	if (first)
		return firstOnly;
	if (second)
		return secondOnly;
	return 0;
}
} // namespace

C_BreakableSurface::C_BreakableSurface()
{
	// Any non-zero byte means intact. The comparison in OnDataChanged is by value, so a 1 arriving
	// over this 0xFF already counts as a change.
	memset(m_RawPanelBitVec, 0xFF, sizeof(m_RawPanelBitVec));
	memset(m_PrevRawPanelBitVec, 0xFF, sizeof(m_PrevRawPanelBitVec));
	memset(m_PanelState, kSolid, sizeof(m_PanelState));
}

void C_BreakableSurface::OnPreDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnPreDataChanged(updateType);
	// Only creation resets the state; later updates need the previous bits to find what changed.
	if (updateType != UPDATE_KIND_CREATED)
		return;
	m_nNumWide = m_nNumHigh = kMaxPanels;
	memset(m_PanelState, kSolid, sizeof(m_PanelState));
	memset(m_PrevRawPanelBitVec, 0xFF, sizeof(m_PrevRawPanelBitVec));
}

void C_BreakableSurface::ClampGrid()
{
	// The sizes come from the network and index a 16 x 16 state and a
	// 256-bit vector: outside 0..16 they would read and write beyond both.
	// An unbroken surface has no panels: 0 x 0 is its own grid.
	m_nNumWide = m_nNumWide < 0 ? 0 : (m_nNumWide > kMaxPanels ? kMaxPanels : m_nNumWide);
	m_nNumHigh = m_nNumHigh < 0 ? 0 : (m_nNumHigh > kMaxPanels ? kMaxPanels : m_nNumHigh);
}

void C_BreakableSurface::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	// Must come before the loops, which index both arrays by these sizes.
	ClampGrid();
	if (updateType == UPDATE_KIND_CREATED)
	{
		// Done once the update is in, since the choice between glass and tile edges reads
		// m_nSurfaceType.
		InitMaterials();
		SetupEdgeMaterials();
	}
	bool changed = false;
	for (int y = 0; y < m_nNumHigh; ++y)
	{
		for (int x = 0; x < m_nNumWide; ++x)
		{
			const int bit = x + y * m_nNumWide;
			// Stays set for the rest of the scan. A newly broken panel differs from its previous
			// bit, so it sets this itself before its neighbours are marked.
			if (!changed && m_RawPanelBitVec[bit] != m_PrevRawPanelBitVec[bit])
				changed = true;
			SetPanelSolid(x, y, m_RawPanelBitVec[bit] != 0);
			if (!changed || IsPanelSolid(x, y))
				continue;
			// A break can alter the notches of diagonal neighbours too, so the whole 3 x 3 block
			// is marked. Places outside the grid are ignored by SetPanelStale.
			for (int dy = -1; dy <= 1; ++dy)
				for (int dx = -1; dx <= 1; ++dx)
					SetPanelStale(x + dx, y + dy, true);
		}
	}
	// A separate pass, because UpdateEdgeType looks at all eight neighbours and each must already
	// hold its new bit.
	if (changed)
		for (int y = 0; y < m_nNumHigh; ++y)
			for (int x = 0; x < m_nNumWide; ++x)
				if (IsPanelStale(x, y))
					UpdateEdgeType(x, y, -1);
	memcpy(m_PrevRawPanelBitVec, m_RawPanelBitVec, sizeof(m_PrevRawPanelBitVec));
}

void C_BreakableSurface::OnRestore()
{
	C_BaseEntity::OnRestore();
	ClampGrid();
	for (int y = 0; y < m_nNumHigh; ++y)
		for (int x = 0; x < m_nNumWide; ++x)
			SetPanelStale(x, y, true);
	// Rebuilds the pieces from the style kept in bits 2-3 of the state, so no new look is drawn: a
	// state of 0x0A (stale, style 2) gives 2.
	for (int y = 0; y < m_nNumHigh; ++y)
		for (int x = 0; x < m_nNumWide; ++x)
			UpdateEdgeType(x, y, (m_PanelState[x][y] >> 2) & 0x3);
}

bool C_BreakableSurface::IsTransparent() { return m_bIsBroken ? true : C_BaseEntity::IsTransparent(); }

// Counting the outside as solid is what gives panels at the border their edges towards the frame.
bool C_BreakableSurface::IsPanelSolid(int x, int y) const { return !InGrid(x, y) || (m_PanelState[x][y] & kSolid); }

bool C_BreakableSurface::IsPanelStale(int x, int y) const { return InGrid(x, y) && (m_PanelState[x][y] & kStale); }

void C_BreakableSurface::SetPanelSolid(int x, int y, bool solid)
{
	if (InGrid(x, y))
		m_PanelState[x][y] = static_cast<uint8_t>(solid ? m_PanelState[x][y] | kSolid : m_PanelState[x][y] & ~kSolid);
}

void C_BreakableSurface::SetPanelStale(int x, int y, bool stale)
{
	if (InGrid(x, y))
		m_PanelState[x][y] = static_cast<uint8_t>(stale ? m_PanelState[x][y] | kStale : m_PanelState[x][y] & ~kStale);
}

// Only a broken panel owns pieces, one for each solid side neighbour. A solid panel returns before
// its stale mark is cleared.
void C_BreakableSurface::UpdateEdgeType(int x, int y, int style)
{
	if (!InGrid(x, y) || IsPanelSolid(x, y))
		return;
	SetPanelStale(x, y, false);
	const bool n = IsPanelSolid(x, y + 1), s = IsPanelSolid(x, y - 1);
	const bool w = IsPanelSolid(x - 1, y), e = IsPanelSolid(x + 1, y);
	const bool nw = IsPanelSolid(x - 1, y + 1), ne = IsPanelSolid(x + 1, y + 1);
	const bool sw = IsPanelSolid(x - 1, y - 1), se = IsPanelSolid(x + 1, y - 1);
	// A notch: the side neighbour at that end is broken while the diagonal beyond it stands.
	const int north = n ? EdgeTypeOf(!w && nw, !e && ne, 1, 2, 3) : -1;
	// Types 2 and 3 swap here and for west, so that 2 means the notch is at the end where a
	// clockwise walk round the panel enters that side. With (1,1), (2,1) and (1,2) broken, the
	// south side of (1,1) has a broken east neighbour and a solid south-east one: second only,
	// type 2.
	const int south = s ? EdgeTypeOf(!w && sw, !e && se, 1, 3, 2) : -1;
	const int west = w ? EdgeTypeOf(!n && nw, !s && sw, 1, 3, 2) : -1;
	const int east = e ? EdgeTypeOf(!n && ne, !s && se, 1, 2, 3) : -1;
	SetEdgeType(x, y, 2, north, style);
	SetEdgeType(x, y, 0, south, style);
	SetEdgeType(x, y, 3, west, style);
	SetEdgeType(x, y, 1, east, style);
}

void C_BreakableSurface::SetEdgeType(int x, int y, int side, int edgeType, int style)
{
	int kept = -1;
	for (auto it = m_Edges.begin(); it != m_Edges.end(); ++it)
	{
		if (it->x == x && it->y == y && it->side == side)
		{
			kept = it->style;
			m_Edges.erase(it);
			break;
		}
	}
	// No piece was there, so a look is picked; without a random generator it is 0.
	if (kept < 0)
		kept = enginerandom ? enginerandom->RandomInt(0, 2) : 0;
	if (style != -1)
		kept = style;
	// The old piece is already erased, so returning here leaves that side empty.
	if (edgeType == -1)
		return;
	BreakableEdge edge;
	edge.x = static_cast<uint8_t>(x);
	edge.y = static_cast<uint8_t>(y);
	edge.side = static_cast<uint8_t>(side);
	edge.edgeType = static_cast<uint8_t>(edgeType);
	edge.style = static_cast<uint8_t>(kept);
	// Next to the first piece of the same look, so each material binds once.
	auto at = m_Edges.end();
	for (auto it = m_Edges.begin(); it != m_Edges.end(); ++it)
	{
		if (it->edgeType == edge.edgeType && it->style == edge.style)
		{
			// Inserting inside the run keeps it unbroken; a look not yet in the list goes to the
			// end.
			at = it + 1;
			break;
		}
	}
	m_Edges.insert(at, edge);
	// One style is stored per panel, so the side set last wins. Style 2 over a state of 0x00 gives
	// 0x08; the solid and stale bits are kept.
	if (InGrid(x, y))
		m_PanelState[x][y] = static_cast<uint8_t>((m_PanelState[x][y] & 0xF0) | (kept << 2) | (m_PanelState[x][y] & 0x3));
}
