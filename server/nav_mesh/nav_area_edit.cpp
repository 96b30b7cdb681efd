// Changes of the mesh's shape: splitting, merging and bridging areas.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "server/entry/server_clock.h"
#include "server/nav_mesh/nav_area.h"
#include "server/nav_mesh/nav_mesh.h"

// Splitting, merging and bridging all rebuild rectangles from corner heights read off the existing
// surfaces, then rewire connections and ladders. A split replaces one area with two new ones, and
// CompleteSplitHalf gives each half its remaining heights and neighbours. Both merges grow this
// area over another and share TakeOverLinks, which redirects whatever pointed at the absorbed
// area. Links are moved before DestroyArea is called, because the old area's surface and lists are
// the source for the new ones. A bridge leaves both of its areas in place and adds a third between
// them.
ConVar nav_split_place_on_ground("nav_split_place_on_ground", "0", 0x4,
								 "If true, nav areas will be placed flush with the ground when split.");

// With alongX the cut is the line y = edge and first is the northern piece; otherwise it is x =
// edge and first is the western one. A refusal comes before anything is allocated and leaves first
// and second unwritten. After success the caller must use the two halves, not this area.
bool CNavArea::SplitAlongLine(bool alongX, float edge, CNavArea** first, CNavArea** second)
{
	if (!NavMeshInstance)
		return false;
	const Vector& lo = m_bounds[0];
	const Vector& hi = m_bounds[1];
	CNavArea* a;
	CNavArea* b;
	int towardsSecond;
	if (alongX)
	{
		// Each half must be more than one unit deep: with y from 0 to 100, an edge at 1 is refused
		// and one at 1.5 accepted.
		if (!(lo.y + 1.0f < edge && edge < hi.y - 1.0f))
			return false;
		// A bound's z is a corner height, so the corner lying on the cut takes its height from the
		// old surface.
		a = new CNavArea;
		a->m_bounds[0] = lo;
		a->m_bounds[1] = Vector(hi.x, edge, HeightAt(hi.x, edge));
		b = new CNavArea;
		b->m_bounds[0] = Vector(lo.x, edge, HeightAt(lo.x, edge));
		b->m_bounds[1] = hi;
		towardsSecond = NAV_SOUTH;
	}
	else
	{
		if (!(lo.x + 1.0f < edge && edge < hi.x - 1.0f))
			return false;
		a = new CNavArea;
		a->m_bounds[0] = lo;
		a->m_bounds[1] = Vector(edge, hi.y, HeightAt(edge, hi.y));
		b = new CNavArea;
		b->m_bounds[0] = Vector(edge, lo.y, HeightAt(edge, lo.y));
		b->m_bounds[1] = hi;
		towardsSecond = NAV_EAST;
	}
	// The halves are joined across the cut here, and each then skips that side when it inherits
	// neighbours: after a cut along x, the northern half takes none of the old southern ones.
	a->AddConnection(b, towardsSecond);
	b->AddConnection(a, ReverseDirection(towardsSecond));
	CompleteSplitHalf(a, towardsSecond);
	CompleteSplitHalf(b, ReverseDirection(towardsSecond));
	if (nav_split_place_on_ground.GetBool())
	{
		a->FitCornersToGround(NAV_CORNERS, 0.0f);
		b->FitCornersToGround(NAV_CORNERS, 0.0f);
	}
	// Ladder links exist on both sides. This loop hands the area's own lists to the half nearer
	// the ladder's top, b on a tie; OnAreaSplit below deals with the ladders' pointers to the
	// area.
	for (int dir = 0; dir < 2; ++dir)
	{
		for (CNavLadderSpan* ladder : m_ladderSpans[dir])
		{
			if (!ladder)
				continue;
			CNavArea* nearer =
				a->DistanceSquaredTo(ladder->m_topPoint) < b->DistanceSquaredTo(ladder->m_topPoint) ? a : b;
			(dir == NAV_LADDER_UP ? nearer->m_ladderSpans[NAV_LADDER_UP] : nearer->m_ladderSpans[NAV_LADDER_DOWN])
				.push_back(ladder);
		}
	}
	for (CNavLadderSpan* ladder : NavMeshInstance->Ladders())
		ladder->OnAreaSplit(this, a, b);
	a->m_attributeBits = b->m_attributeBits = m_attributeBits;
	a->m_placeIndex = b->m_placeIndex = m_placeIndex;
	if (first)
		*first = a;
	if (second)
		*second = b;
	// This comes last because lo, hi, the ladder lists and the attributes read above all belong to
	// this area; no member is touched afterwards.
	NavMeshInstance->DestroyArea(this);
	return true;
}

// Runs on the area being split, whose surface and connections must still be intact; half needs
// both its bounds set already.
void CNavArea::CompleteSplitHalf(CNavArea* half, int ignoreEdge)
{
	half->RecomputeMidpoint();
	half->m_northEastZ = HeightAt(half->m_bounds[1].x, half->m_bounds[0].y);
	half->m_southWestZ = HeightAt(half->m_bounds[0].x, half->m_bounds[1].y);
	for (int d = 0; d < NAV_DIRECTIONS; ++d)
	{
		if (d == ignoreEdge)
			continue;
		for (CNavArea* other : m_adjacent[d])
		{
			if (!other)
				continue;
			// East and west neighbours border a side that runs along y, so they must share a y
			// range with the half; north and south ones must share an x range. A neighbour
			// spanning the cut can go to both halves.
			const bool overlaps =
				(d == NAV_EAST || d == NAV_WEST) ? half->OverlapsInY(other) : half->OverlapsInX(other);
			if (!overlaps)
				continue;
			half->AddConnection(other, d);
			// The way back is added only if the neighbour had one to the old area, so a one-way
			// drop stays one-way.
			if (other->HasConnectionTo(this, ReverseDirection(d)))
				other->AddConnection(half, ReverseDirection(d));
		}
	}
	NavMeshInstance->AddArea(half);
}

// The two areas must agree on both x sides or both y sides, each to less than one unit. On success
// adj is destroyed and this area keeps its identity.
bool CNavArea::AbsorbNeighbour(CNavArea* adj)
{
	if (!adj || adj == this || !NavMeshInstance)
		return false;
	const bool sameX =
		std::fabs(m_bounds[0].x - adj->m_bounds[0].x) < 1.0f && std::fabs(m_bounds[1].x - adj->m_bounds[1].x) < 1.0f;
	const bool sameY =
		std::fabs(m_bounds[0].y - adj->m_bounds[0].y) < 1.0f && std::fabs(m_bounds[1].y - adj->m_bounds[1].y) < 1.0f;
	if (!sameX && !sameY)
		return false;
	// The old extent is kept because the heights below must be interpolated over the rectangle
	// they belonged to.
	const Vector oldLo = m_bounds[0];
	const Vector oldHi = m_bounds[1];
	if (NavMeshInstance)
		NavMeshInstance->UnindexArea(this);
	if (m_bounds[0].x > adj->m_bounds[0].x || m_bounds[0].y > adj->m_bounds[0].y)
		m_bounds[0] = adj->m_bounds[0];
	if (m_bounds[1].x < adj->m_bounds[1].x || m_bounds[1].y < adj->m_bounds[1].y)
		m_bounds[1] = adj->m_bounds[1];
	RecomputeMidpoint();
	// All four candidate heights are computed before either field is overwritten, since each
	// interpolation over the old rectangle reads both m_northEastZ and m_southWestZ.
	const float neFromAdj = adj->HeightAt(m_bounds[1].x, m_bounds[0].y);
	const float swFromAdj = adj->HeightAt(m_bounds[0].x, m_bounds[1].y);
	// Heights of this area before its extent changed: the corners it kept.
	const float neFromThis = RectHeightAt(oldLo, oldHi, m_northEastZ, m_southWestZ, m_bounds[1].x, m_bounds[0].y);
	const float swFromThis = RectHeightAt(oldLo, oldHi, m_northEastZ, m_southWestZ, m_bounds[0].x, m_bounds[1].y);
	// A corner that moved outward takes adj's height, one that stayed keeps its own. Growing from
	// x 0..100 to 0..200 with y unchanged moves the north-east corner to x = 200, so it comes from
	// adj, while the south-west corner at x = 0 does not.
	m_northEastZ = (m_bounds[1].x > oldHi.x || m_bounds[0].y < oldLo.y) ? neFromAdj : neFromThis;
	m_southWestZ = (m_bounds[0].x < oldLo.x || m_bounds[1].y > oldHi.y) ? swFromAdj : swFromThis;
	NavMeshInstance->IndexArea(this);
	TakeOverLinks(adj);
	NavMeshInstance->DestroyArea(adj);
	return true;
}

// Here the new extent and heights come straight from the corner nodes, so all four must be set,
// and already describe the merged rectangle, before the call.
void CNavArea::CompleteNodeMerge(CNavArea* other)
{
	if (NavMeshInstance)
		NavMeshInstance->UnindexArea(this);
	m_bounds[0] = m_cornerNodes[NAV_CORNER_NW]->m_position;
	m_bounds[1] = m_cornerNodes[NAV_CORNER_SE]->m_position;
	RecomputeMidpoint();
	m_northEastZ = m_cornerNodes[NAV_CORNER_NE]->m_position.z;
	m_southWestZ = m_cornerNodes[NAV_CORNER_SW]->m_position.z;
	other->ClaimCoveredNodes(this);
	if (NavMeshInstance)
		NavMeshInstance->IndexArea(this);
	TakeOverLinks(other);
	if (NavMeshInstance)
		NavMeshInstance->DestroyArea(other);
}

// Moves connections in both directions and ladder links from other to this area; other must still
// exist, and destroying it is left to the caller.
void CNavArea::TakeOverLinks(CNavArea* other)
{
	for (int d = 0; d < NAV_DIRECTIONS; ++d)
		for (CNavArea* area : other->m_adjacent[d])
			if (area != other && area != this)
				AddConnection(area, d);
	RemoveConnection(other);
	// Other's own lists don't show who links to it one-way, so every area is searched for incoming
	// links.
	for (CNavArea* area : AllNavAreas())
	{
		if (area == other || area == this)
			continue;
		for (int d = 0; d < NAV_DIRECTIONS; ++d)
		{
			auto& list = area->m_adjacent[d];
			if (std::find(list.begin(), list.end(), other) == list.end())
				continue;
			list.erase(std::remove(list.begin(), list.end(), other), list.end());
			// An area that bordered both would otherwise risk listing this one twice: {this,
			// other, c} is cut to {c} before this area is added again.
			list.erase(std::remove(list.begin(), list.end(), this), list.end());
			area->AddConnection(this, d);
		}
	}
	for (int dir = 0; dir < 2; ++dir)
	{
		// The direction is not passed on, so FileLadderByHeight chooses the list anew for the
		// merged area.
		const std::vector<CNavLadderSpan*> ladders = other->m_ladderSpans[dir];
		for (CNavLadderSpan* ladder : ladders)
			if (ladder)
				FileLadderByHeight(ladder);
	}
	if (NavMeshInstance)
		for (CNavLadderSpan* ladder : NavMeshInstance->Ladders())
			ladder->ReplaceArea(other, this);
}

// Fills the gap between two separate areas with a new one. The x gap is tested first, then the y
// gap; areas that touch or overlap on both axes get no bridge and false is returned.
bool CNavArea::BridgeTo(CNavArea* other)
{
	if (!other || other == this || !NavMeshInstance)
		return false;
	Vector nw, ne, se, sw;
	const Vector& lo = m_bounds[0];
	const Vector& hi = m_bounds[1];
	const Vector& olo = other->m_bounds[0];
	const Vector& ohi = other->m_bounds[1];
	int towardsOther;
	if (lo.x > ohi.x)
	{
		// The bridge spans the gap in x and the shared range in y. For the mirrored case below,
		// this area at x 0..100, y 0..100 and other at x 200..300, y 50..150 give x 100..200, y
		// 50..100, each end taking the height of the area it meets.
		const float top = std::max(lo.y, olo.y), bottom = std::min(hi.y, ohi.y);
		nw = Vector(ohi.x, top, other->HeightAt(ohi.x, top));
		sw = Vector(ohi.x, bottom, other->HeightAt(ohi.x, bottom));
		ne = Vector(lo.x, top, HeightAt(lo.x, top));
		se = Vector(lo.x, bottom, HeightAt(lo.x, bottom));
		towardsOther = NAV_WEST;
	}
	else if (olo.x > hi.x)
	{
		const float top = std::max(lo.y, olo.y), bottom = std::min(hi.y, ohi.y);
		nw = Vector(hi.x, top, HeightAt(hi.x, top));
		sw = Vector(hi.x, bottom, HeightAt(hi.x, bottom));
		ne = Vector(olo.x, top, other->HeightAt(olo.x, top));
		se = Vector(olo.x, bottom, other->HeightAt(olo.x, bottom));
		towardsOther = NAV_EAST;
	}
	else if (lo.y > ohi.y)
	{
		const float left = std::max(lo.x, olo.x), right = std::min(hi.x, ohi.x);
		nw = Vector(left, ohi.y, other->HeightAt(left, ohi.y));
		ne = Vector(right, ohi.y, other->HeightAt(right, ohi.y));
		sw = Vector(left, lo.y, HeightAt(left, lo.y));
		se = Vector(right, lo.y, HeightAt(right, lo.y));
		towardsOther = NAV_NORTH;
	}
	else if (hi.y < olo.y)
	{
		const float left = std::max(lo.x, olo.x), right = std::min(hi.x, ohi.x);
		nw = Vector(left, hi.y, HeightAt(left, hi.y));
		ne = Vector(right, hi.y, HeightAt(right, hi.y));
		sw = Vector(left, olo.y, other->HeightAt(left, olo.y));
		se = Vector(right, olo.y, other->HeightAt(right, olo.y));
		towardsOther = NAV_SOUTH;
	}
	else
		return false;

	CNavArea* bridge = new CNavArea(nw, ne, se, sw);
	const int back = ReverseDirection(towardsOther);
	// Four links make the bridge passable both ways; this area and other are not linked directly.
	AddConnection(bridge, towardsOther);
	bridge->AddConnection(this, back);
	other->AddConnection(bridge, back);
	bridge->AddConnection(other, towardsOther);
	// Place 0 yields to the other area's place; two different nonzero places are settled by a
	// random draw.
	if (m_placeIndex == other->m_placeIndex)
		bridge->m_placeIndex = m_placeIndex;
	else if (m_placeIndex == 0)
		bridge->m_placeIndex = other->m_placeIndex;
	else if (other->m_placeIndex == 0)
		bridge->m_placeIndex = m_placeIndex;
	else
		bridge->m_placeIndex = EngineRandomInt(0, 100) > 49 ? other->m_placeIndex : m_placeIndex;
	NavMeshInstance->AddArea(bridge);
	return true;
}
