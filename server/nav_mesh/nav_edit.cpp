// Editing the mesh in the running game as the host player: the cursor is where
// the player looks, the area under it is selected, one area or ladder can be
// marked, and each command answers with a sound.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/nav_mesh/nav_area.h"
#include "server/nav_mesh/nav_mesh.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"
#include "shared/movement/player_consts.h"
#include "shared/physics/contents.h"

// Lets the host player edit the mesh in the running game. GetActiveNavArea traces the host's view
// and fills the shared cursor, hover and split-line state; DrawEditMode calls it when drawing, and
// commands that act on the hovered object call it again to use the current view. They combine that
// object with the one marked area or ladder, change the mesh, and in many cases clear the mark.
// Raw pointers are kept between frames, so an object must be forgotten here before it is freed.
// Place mode and a drawing in progress lock out the ordinary commands.
ConVar nav_snap_to_grid("nav_snap_to_grid", "0", 0x4, "Snap to the nav generation grid when creating new nav areas");
ConVar nav_create_place_on_ground("nav_create_place_on_ground", "0", 0x4,
								  "If true, nav areas will be placed flush with the ground when created by hand.");
ConVar nav_show_area_info("nav_show_area_info", "0.5", 0x4,
						  "Duration in seconds to show nav area ID and attributes while editing");
ConVar nav_area_bgcolor("nav_area_bgcolor", "0 0 0 0", 0x4,
						"RGBA color to draw as the background color for nav areas while editing.");

namespace
{
constexpr unsigned int kPlayerSolidBrushMask = 0x1400B;

// The edit palette.
const unsigned char kPalette[28][3] = {
	{255, 255, 255}, {255, 0, 255}, {0, 255, 0}, {0, 0, 255},     {255, 0, 0},     {255, 255, 0}, {0, 255, 255},
	{255, 0, 0},     {0, 0, 255},   {0, 0, 255}, {255, 0, 0},     {255, 0, 255},   {0, 255, 0},   {255, 0, 255},
	{255, 100, 0},   {0, 255, 255}, {0, 0, 255}, {255, 255, 255}, {255, 255, 255}, {0, 255, 255}, {0, 0, 255},
	{0, 255, 0},     {0, 255, 0},   {255, 0, 0}, {255, 0, 0},     {0, 0, 255},     {0, 255, 0},   {255, 0, 0},
};

CBasePlayer* Host() { return UTIL_GetListenServerHost(); }

void Play(const char* sound)
{
	if (CBasePlayer* host = Host())
		host->EmitSound(sound);
}
} // namespace

// Clears area, ladder and corner together, as a chosen corner means nothing without its marked
// area. NAV_CORNERS is the value for no single corner.
void CNavMesh::Unmark()
{
	m_markArea = nullptr;
	m_markLadder = nullptr;
	m_markCorner = NAV_CORNERS;
}

// Gate for the ordinary edit commands: a host must exist, and neither a drawing nor place mode may
// be active. EditBeginArea and EditEndArea make their own checks instead, since they have to work
// while a drawing is in progress.
bool CNavMesh::StandardConditions() const { return Host() && !m_drawingArea && !m_drawingLadder && !m_placeMode; }

// Gate for the place commands. It lets place mode pass, so the toggle can also leave that mode.
bool CNavMesh::PlaceConditions() const { return Host() && !m_drawingArea && !m_drawingLadder; }

// Works out what the cursor is on: either a climbable surface with perhaps a ladder, or perhaps an
// area with its split line. m_hoverArea and m_hoverLadder are not set together. Returns false when
// there is no host or nothing is hit within 1000 units.
bool CNavMesh::GetActiveNavArea()
{
	// Cleared before the early returns, so after a failed trace nothing is hovered and commands
	// that ignore the return value can test the pointers alone. m_cursorPoint is not cleared and
	// keeps its last value.
	m_splitRunsAlongX = false;
	m_splitCoord = 0.0f;
	m_hoverArea = nullptr;
	m_cursorOnClimbable = false;
	m_hoverLadder = nullptr;
	CBasePlayer* host = Host();
	if (!host)
		return false;
	// Where the player sees: the view's kick counts, as it does for the crosshair.
	const Vector eye = host->EyePosition();
	Vector forward;
	AnglesToVectors(host->EyeAngles() + host->m_Local.m_vecPunchAngle, &forward, nullptr, nullptr);
	TraceResult trace;
	UTIL_TraceLine(eye, eye + forward * 1000.0f, kPlayerSolidBrushMask, host, 0, &trace);
	if (trace.fraction >= 1.0f)
		return false;
	// Skipped while an area is being drawn, so m_cursorOnClimbable stays false and its far corner
	// may lie on a ladder surface.
	if (!m_drawingArea)
	{
		bool climbable = (trace.contents & CONTAINS_LADDER) != 0;
		if (!climbable && physprops)
			if (const surfacedata_t* surface = physprops->GetSurfaceData(trace.surface.surfaceProps))
				climbable = surface->game.climbable != 0;
		m_cursorNormal = trace.plane.normal;
		// While a ladder is being drawn, a surface that faces another way than the one under the
		// first corner does not count as climbable.
		if (m_drawingLadder && m_cursorNormal != m_ladderStartNormal)
			climbable = false;
		if (m_cursorNormal.z > 0.9f)
			climbable = false;
		m_cursorOnClimbable = climbable;
	}
	if (m_cursorOnClimbable && !m_drawingLadder)
	{
		// A ladder whose padded box holds the hit point is taken at once. Otherwise the one with
		// the nearest midpoint is chosen, if that lies within 200 units.
		float nearest = 200.0f;
		for (CNavLadderSpan* ladder : Ladders())
		{
			const Vector n = ladder->m_facingNormal;
			// This vector is horizontal and lies across the ladder. For an upright ladder facing
			// +x with a width of 32 it is (0, -1, 0) and side is (0, -16, 0), so the box reaches
			// 21 units either way in y, 5 units in x, and 5 units past each end. The absolute
			// values are needed because side can be negative, as here.
			Vector right(n.y, -n.x, 0.0f);
			NormalizeVector(right);
			const Vector side = right * (ladder->m_spanWidth / 2.0f);
			const Vector lo(ladder->m_bottomPoint.x - std::fabs(side.x) - 5,
							ladder->m_bottomPoint.y - std::fabs(side.y) - 5, ladder->m_bottomPoint.z - 5);
			const Vector hi(ladder->m_topPoint.x + std::fabs(side.x) + 5, ladder->m_topPoint.y + std::fabs(side.y) + 5,
							ladder->m_topPoint.z + 5);
			if (IsPointInBox(trace.endpos, lo, hi))
			{
				m_hoverLadder = ladder;
				break;
			}
			const float distance = ((ladder->m_topPoint + ladder->m_bottomPoint) * 0.5f).DistTo(trace.endpos);
			if (distance < nearest)
			{
				nearest = distance;
				m_hoverLadder = ladder;
			}
		}
	}
	m_cursorPoint = trace.endpos;
	// The area is looked up from the raw hit point, before grid snapping moves the cursor, so the
	// selection follows what the player points at.
	if (!m_cursorOnClimbable)
		m_hoverArea = GetNearestNavArea(m_cursorPoint, false, 500.0f);
	if (m_hoverArea)
	{
		float yaw = host->EyeAngles().y;
		while (yaw < 0.0f)
			yaw += 360.0f;
		while (yaw > 360.0f)
			yaw -= 360.0f;
		// The split line follows the view: looking roughly along x, it runs along x at the
		// cursor's y, otherwise along y at the cursor's x. A yaw of -90 becomes 270 and gives a
		// line along y; 350 gives a line along x.
		if (yaw < 45.0f || yaw > 315.0f || (yaw > 135.0f && yaw < 225.0f))
		{
			m_splitRunsAlongX = true;
			m_splitCoord = SnapToGrid(m_cursorPoint.y);
		}
		else
			m_splitCoord = SnapToGrid(m_cursorPoint.x);
	}
	// Ladder work is exempt, since snapping x and y could pull the point off the wall.
	if (nav_snap_to_grid.GetBool() && !m_cursorOnClimbable && !m_drawingLadder)
	{
		m_cursorPoint.x = SnapToGrid(m_cursorPoint.x);
		m_cursorPoint.y = SnapToGrid(m_cursorPoint.y);
	}
	return true;
}

// Run after commands that may change which areas exist, because data worked out for the old layout
// no longer fits and the mark may refer to an area that is gone. The callers run it even when the
// edit itself was refused or nothing was hovered.
void CNavMesh::AfterTopologyEdit()
{
	StripAllAreas();
	Unmark();
}

// Puts the editor back to its starting state, including the modes and a drawing in progress, which
// ForgetEditMarks leaves alone. A timer of -1 counts as run out.
void CNavMesh::ResetEditState()
{
	m_editMode = false;
	m_editPlace = 0;
	m_cursorPoint = Vector();
	Unmark();
	m_hoverArea = nullptr;
	m_shownInfoArea = nullptr;
	m_drawingArea = false;
	m_areaStart = Vector();
	m_placeMode = false;
	m_placePainting = false;
	m_splitRunsAlongX = false;
	m_splitCoord = 0.0f;
	m_cursorOnClimbable = false;
	m_cursorNormal = Vector();
	m_ladderStart = Vector();
	m_ladderStartNormal = Vector();
	m_drawingLadder = false;
	m_hoverLadder = nullptr;
	m_shownInfoLadder = nullptr;
	m_areaInfoTimer = -1.0f;
}

// The whole mesh goes: the marked and selected objects go with it; place mode, place painting and a drawing in
// progress stay. The remembered shown-information objects are dropped too, as nothing may point into the freed mesh.
void CNavMesh::ForgetEditMarks()
{
	Unmark();
	m_hoverArea = nullptr;
	m_hoverLadder = nullptr;
	m_shownInfoArea = nullptr;
	m_shownInfoLadder = nullptr;
}

// The mesh forgets an area or ladder the editor still points at.
void CNavMesh::ForgetEditObject(const void* thing)
{
	// The argument is compared as an address and not dereferenced here. Both mark checks go
	// through Unmark, so the corner is reset as well.
	if (m_markArea == thing)
		Unmark();
	if (m_hoverArea == thing)
		m_hoverArea = nullptr;
	if (m_shownInfoArea == thing)
		m_shownInfoArea = nullptr;
	if (m_markLadder == thing)
		Unmark();
	if (m_hoverLadder == thing)
		m_hoverLadder = nullptr;
	if (m_shownInfoLadder == thing)
		m_shownInfoLadder = nullptr;
}

void EditDrawLine(const Vector& from, const Vector& to, EditPaletteIndex colour)
{
	// The index is clamped to the 28 entries, 0 to 27, so a bad colour number cannot read past the
	// palette.
	const unsigned char* c = kPalette[std::min(27, std::max(0, colour))];
	const Vector a = from + Vector(0, 0, 1), b = to + Vector(0, 0, 1);
	// Drawn twice: a half-bright pass without depth test and a full-bright pass with it, so parts
	// behind walls show up dimmer. Lifting both ends by one unit keeps the line out of a flat
	// floor.
	DebugOverlay_Line(a, b, c[0] / 2, c[1] / 2, c[2] / 2, true, 0.1f);
	DebugOverlay_Line(a, b, c[0], c[1], c[2], false, 0.15f);
}

void EditDrawTriangle(const Vector& a, const Vector& b, const Vector& c, EditPaletteIndex colour)
{
	EditDrawLine(a, b, colour);
	EditDrawLine(b, c, colour);
	EditDrawLine(a, c, colour);
}

ConVar nav_show_approach_points("nav_show_approach_points", "0", 0x4 | 0x4000,
								"Show Approach Points in the Navigation Mesh.");

namespace
{
void EditDrawDashedLine(const Vector& from, const Vector& to, EditPaletteIndex colour)
{
	Vector direction = to - from;
	const float length = direction.Length();
	if (length <= 0.0f)
		return;
	direction = direction / length;
	// Dashes of seven units with gaps of three, the last one cut at the end point: a length of 25
	// gives 0-7, 10-17 and 20-25.
	for (float t = 0.0f; t < length; t += 10.0f)
		EditDrawLine(from + direction * t, from + direction * std::min(t + 7.0f, length), colour);
}

void EditDrawArrow(const Vector& from, const Vector& to, float width, EditPaletteIndex colour)
{
	const unsigned char* c = kPalette[std::min(27, std::max(0, colour))];
	const Vector a = from + Vector(0, 0, 1), b = to + Vector(0, 0, 1);
	DebugOverlay_HorzArrow(a, b, width, c[0] / 2, c[1] / 2, c[2] / 2, 255, true, 0.1f);
	DebugOverlay_HorzArrow(a, b, width, c[0], c[1], c[2], 255, false, 0.15f);
}

// Succeeds only when the setting holds four numbers and the alpha is above 0, so the default draws
// no background. After a failed parse the array may be partly filled and must not be used.
bool ReadColour(int rgba[4])
{
	if (sscanf(nav_area_bgcolor.GetString(), "%d %d %d %d", &rgba[0], &rgba[1], &rgba[2], &rgba[3]) != 4)
		return false;
	for (int i = 0; i < 4; ++i)
		rgba[i] = std::min(255, std::max(0, rgba[i]));
	return rgba[3] > 0;
}
} // namespace

// Draws the outline, the optional background and one glyph per attribute. Place mode decides the
// colour first, then mark, selection and blocked state. In place mode, and for marked or
// degenerate areas, the glyphs take the outline's colour, so the whole area shows as one.
void CNavArea::DrawEditView() const
{
	const CNavMesh& mesh = *NavMeshInstance;
	// The blink state is static and shared, so degenerate areas flash in step. It turns over once
	// more than a second has passed.
	static bool s_blink = false;
	static float s_blinkRestart = -1.0f;
	int colour;
	bool glyphColours = true;
	if (mesh.IsPlaceMode())
	{
		// In place mode 4 stands for unnamed areas, 2 for the current place and 3 for other
		// places. Zero is tested first, so unnamed areas keep their colour even when no current
		// place is set.
		colour = m_placeIndex == 0 ? 4 : (m_placeIndex == mesh.GetEditPlace() ? 2 : 3);
		glyphColours = false;
	}
	else if (this == mesh.MarkedArea())
	{
		colour = 6;
		glyphColours = false;
	}
	else if (this == mesh.SelectedArea())
		colour = 5;
	else
		colour = m_blocked ? 9 : 7;
	// Tested after the other choices, so blinking overrides the mark, the selection and place
	// mode.
	if (IsDegenerate())
	{
		if (s_blinkRestart < 0.0f || Now() - s_blinkRestart > 1.0f)
		{
			s_blinkRestart = Now();
			s_blink = !s_blink;
		}
		colour = s_blink ? 0 : 1;
		glyphColours = false;
	}
	int rgba[4];
	if (ReadColour(rgba))
	{
		const Vector down(0, 0, -1);
		DebugOverlay_Triangle(CornerPosition(NAV_CORNER_NW) + down, CornerPosition(NAV_CORNER_SE) + down,
							  CornerPosition(NAV_CORNER_NE) + down, rgba[0], rgba[1], rgba[2], rgba[3], true, 0.15f);
		DebugOverlay_Triangle(CornerPosition(NAV_CORNER_NW) + down, CornerPosition(NAV_CORNER_SW) + down,
							  CornerPosition(NAV_CORNER_SE) + down, rgba[0], rgba[1], rgba[2], rgba[3], true, 0.15f);
	}
	// The corners are pulled in by two units, so the outlines of neighbours that share an edge do
	// not fall on top of each other. The signs show the axes: west is low x and north is low y.
	const Vector nw = CornerPosition(NAV_CORNER_NW) + Vector(2, 2, 0);
	const Vector ne = CornerPosition(NAV_CORNER_NE) + Vector(-2, 2, 0);
	const Vector se = CornerPosition(NAV_CORNER_SE) + Vector(-2, -2, 0);
	const Vector sw = CornerPosition(NAV_CORNER_SW) + Vector(2, -2, 0);
	auto line = (m_attributeBits & NAV_ATTR_TRANSIENT) ? EditDrawDashedLine : EditDrawLine;
	line(nw, ne, colour);
	line(ne, se, colour);
	line(se, sw, colour);
	line(sw, nw, colour);

	const Vector& c = m_midpoint;
	auto glyph = [&](int own) { return glyphColours ? own : colour; };
	const uint16_t bits = m_attributeBits;
	// The diagonals run between the inset corners, at the centre's height as every glyph does.
	const auto atCentre = [&c](const Vector& p) { return Vector(p.x, p.y, c.z); };
	if (bits & NAV_ATTR_CROUCH)
		EditDrawLine(atCentre(nw), atCentre(se), glyph(20));
	// Crouch draws one diagonal, jump both. When the two flags are set together, the shared
	// diagonal keeps the crouch colour and jump adds the other one.
	if (bits & NAV_ATTR_JUMP)
	{
		if (!(bits & NAV_ATTR_CROUCH))
			EditDrawLine(atCentre(nw), atCentre(se), glyph(21));
		EditDrawLine(atCentre(ne), atCentre(sw), glyph(21));
	}
	if (bits & NAV_ATTR_PRECISE)
	{
		EditDrawLine(Vector(c.x, c.y - 8, c.z), Vector(c.x, c.y + 8, c.z), glyph(22));
		EditDrawLine(Vector(c.x - 8, c.y, c.z), Vector(c.x + 8, c.y, c.z), glyph(22));
	}
	if (bits & NAV_ATTR_NO_JUMP)
	{
		const Vector p[4] = {Vector(c.x, c.y - 8, c.z), Vector(c.x + 8, c.y, c.z), Vector(c.x, c.y + 8, c.z),
							 Vector(c.x - 8, c.y, c.z)};
		for (int i = 0; i < 4; ++i)
			EditDrawLine(p[i], p[(i + 1) % 4], glyph(23));
	}
	if (bits & NAV_ATTR_STOP)
	{
		const Vector p[8] = {Vector(c.x + 8, c.y - 3.2f, c.z), Vector(c.x + 8, c.y + 3.2f, c.z),
							 Vector(c.x + 3.2f, c.y + 8, c.z), Vector(c.x - 3.2f, c.y + 8, c.z),
							 Vector(c.x - 8, c.y + 3.2f, c.z), Vector(c.x - 8, c.y - 3.2f, c.z),
							 Vector(c.x - 3.2f, c.y - 8, c.z), Vector(c.x + 3.2f, c.y - 8, c.z)};
		for (int i = 0; i < 8; ++i)
			EditDrawLine(p[i], p[(i + 1) % 8], glyph(24));
	}
	if (bits & NAV_ATTR_RUN)
	{
		EditDrawArrow(Vector(c.x - 8, c.y + 4, c.z), Vector(c.x + 8, c.y + 4, c.z), 4, glyph(25));
		EditDrawArrow(Vector(c.x - 8, c.y - 4, c.z), Vector(c.x + 8, c.y - 4, c.z), 4, glyph(25));
	}
	if (bits & NAV_ATTR_WALK)
		EditDrawArrow(Vector(c.x - 8, c.y, c.z), Vector(c.x + 8, c.y, c.z), 4, glyph(26));
	if (bits & NAV_ATTR_AVOID)
	{
		const Vector a[3] = {c, Vector(c.x - 3, c.y + 8, c.z), Vector(c.x + 3, c.y + 8, c.z)};
		const Vector b[3] = {Vector(c.x, c.y - 3, c.z), Vector(c.x - 2, c.y - 6, c.z), Vector(c.x + 2, c.y - 6, c.z)};
		for (int i = 0; i < 3; ++i)
		{
			EditDrawLine(a[i], a[(i + 1) % 3], glyph(27));
			EditDrawLine(b[i], b[(i + 1) % 3], glyph(27));
		}
	}
}

void CNavArea::DrawSpotMarks() const
{
	for (const HidingSpot* spot : m_spotsInArea)
	{
		// The flags are tested in order of precedence: a spot flagged both as ideal sniping and as
		// covered gets the ideal-sniping colour, and one with none of the three flags keeps 13.
		int colour = 13;
		if (spot->m_spotFlags & HidingSpot::SPOT_IDEAL_SNIPING)
			colour = 10;
		else if (spot->m_spotFlags & HidingSpot::SPOT_GOOD_SNIPING)
			colour = 11;
		else if (spot->m_spotFlags & HidingSpot::SPOT_COVERED)
			colour = 12;
		EditDrawLine(spot->m_spotPos, spot->m_spotPos + Vector(0, 0, 50), colour);
	}
}

void CNavArea::DrawWithNeighbours() const
{
	if (!Host())
		return;
	const bool placeMode = NavMeshInstance->IsPlaceMode();
	DrawEditView();
	if (!placeMode)
		DrawSpotMarks();
	// A line is drawn only where this area lists the ladder but the ladder does not link back,
	// which makes one-sided links visible. The loop for downward ladders follows the same rule.
	for (const CNavLadderSpan* ladder : LadderSpans(NAV_LADDER_UP))
		if (ladder && ladder->m_footArea != this)
			EditDrawLine(m_midpoint, ladder->m_bottomPoint + Vector(0, 0, 25), 16);
	for (const CNavLadderSpan* ladder : LadderSpans(NAV_LADDER_DOWN))
		if (ladder && !ladder->IsConnectedTo(this, NAV_LADDER_UP))
			EditDrawLine(m_midpoint, ladder->m_topPoint, 16);
	for (int d = 0; d < NAV_DIRECTIONS; ++d)
		for (const CNavArea* other : m_adjacent[d])
		{
			if (!other)
				continue;
			other->DrawEditView();
			if (!placeMode)
				other->DrawSpotMarks();
			Vector edge;
			// From the point on the border, one end is moved five units back into this area and
			// the other five units towards the neighbour, so the line visibly crosses the border
			// even if the two areas touch. Colour 15 means that the neighbour connects back, 16
			// that the link is one-way.
			SharedEdge(other, d, &edge, nullptr);
			Vector from = edge, beyond = edge;
			MovePointInDirection(ReverseDirection(d), 5.0f, &from);
			MovePointInDirection(d, 5.0f, &beyond);
			from.z = HeightAt(from);
			EditDrawLine(from, other->ClosestPointTo(beyond),
						 other->HasConnectionTo(this, ReverseDirection(d)) ? 15 : 16);
		}
}

void CNavLadderSpan::Draw() const
{
	const CNavMesh& mesh = *NavMeshInstance;
	CBasePlayer* host = Host();
	if (!host)
		return;
	// Height is removed so that only the side on which the viewer stands decides whether the
	// ladder faces them. Straight above or below the bottom point the vector stays zero, which
	// counts as not facing.
	Vector toViewer = host->EyePosition() - m_bottomPoint;
	toViewer.z = 0.0f;
	const float distance = toViewer.Length();
	if (distance > 0.0f)
		toViewer = toViewer / distance;
	const Vector facingFlat(m_facingNormal.x, m_facingNormal.y, 0.0f);
	const bool facing = mesh.IsPlaceMode() || toViewer.Dot(facingFlat) > 0.0f;
	const bool marked = !mesh.IsPlaceMode() && this == mesh.MarkedLadder();
	const bool selected = !mesh.IsPlaceMode() && this == mesh.SelectedLadder();
	const int colour = marked ? 6 : (selected ? 5 : (facing ? 2 : 7));

	Vector right(m_facingNormal.y, -m_facingNormal.x, 0.0f);
	NormalizeVector(right);
	const Vector half = right * (m_spanWidth / 2.0f);
	const Vector bottomLeft = m_bottomPoint - half, bottomRight = m_bottomPoint + half;
	const Vector topLeft = m_topPoint - half, topRight = m_topPoint + half;
	int rgba[4];
	if (ReadColour(rgba))
	{
		const Vector back = DirectionVector(ReverseDirection(m_facing));
		DebugOverlay_Triangle(topLeft + back, bottomRight + back, bottomLeft + back, rgba[0], rgba[1], rgba[2], rgba[3],
							  true, 0.15f);
		DebugOverlay_Triangle(topLeft + back, topRight + back, bottomRight + back, rgba[0], rgba[1], rgba[2], rgba[3],
							  true, 0.15f);
	}
	EditDrawLine(bottomLeft, topLeft, colour);
	EditDrawLine(bottomRight, topRight, colour);
	// Rungs come every 12.5 units from the bottom, with none at the top end itself: a 50-unit
	// ladder gets them at 0, 12.5, 25 and 37.5.
	for (float z = m_bottomPoint.z; z < m_topPoint.z; z += 12.5f)
	{
		const Vector rung(m_bottomPoint.x, m_bottomPoint.y, z);
		EditDrawLine(rung - half, rung + half, colour);
	}
	if (mesh.IsPlaceMode())
		return;
	EditDrawLine(m_topPoint, m_bottomPoint, 15);
	if (const CNavArea* foot = m_footArea)
	{
		Vector from = m_bottomPoint;
		const float height = m_topPoint.z - m_bottomPoint.z;
		// The line starts 25 units up the ladder, except when the ladder is under 37.5 units high
		// or its bottom is more than 37.5 units above the foot area's midpoint.
		if (!(height < 37.5f || m_bottomPoint.z > foot->m_midpoint.z + 37.5f))
			from.z += 25.0f;
		const auto& up = foot->LadderSpans(NAV_LADDER_UP);
		// The ladder knows its foot area; the colour tells whether that area also lists the
		// ladder, 15 if it does and 16 if not. The top areas below are treated the same way.
		EditDrawLine(from, foot->m_midpoint, std::find(up.begin(), up.end(), this) != up.end() ? 15 : 16);
	}
	// Stops at four because the fifth connection is the bottom area, already handled above.
	for (int i = 0; i < 4; ++i)
		if (const CNavArea* top = GetConnection(i))
		{
			const auto& down = top->LadderSpans(NAV_LADDER_DOWN);
			EditDrawLine(m_topPoint, top->m_midpoint,
						 std::find(down.begin(), down.end(), this) != down.end() ? 15 : 16);
		}
}

// Forward, left, right, behind, then bottom: the order of the ladder's connections.
void CNavLadderSpan::DrawLinkedAreas() const
{
	for (int i = 0; i < 5; ++i)
		if (const CNavArea* linked = GetConnection(i))
		{
			linked->DrawEditView();
			if (!NavMeshInstance->IsPlaceMode())
				linked->DrawSpotMarks();
		}
}

// Called by Update while nav_edit is on. Besides drawing, it renews the cursor and hover state and
// carries out place painting.
void CNavMesh::DrawEditMode()
{
	QV_PROFILE("CNavMesh::DrawEditMode");
	if (!Host())
		return;
	// Needs the mark but not the cursor, so it comes before the trace and still shows when the
	// player looks into empty space.
	if (nav_show_approach_points.GetBool() && m_markArea)
	{
		const CNavArea* area = m_markArea;
		for (int i = 0; i < area->ApproachRecordCount(); ++i)
		{
			const ApproachRecord& record = area->ApproachRecordAt(i);
			if (!record.area)
				continue;
			Vector point = record.area->m_midpoint;
			// toHow can serve as a compass direction only below NAV_DIRECTIONS; for other values
			// the marker stays at the area's midpoint.
			if (record.toHow < NAV_DIRECTIONS && record.toArea)
			{
				record.area->SharedEdge(record.toArea, record.toHow, &point, nullptr);
				point.z = record.toArea->HeightAt(point);
			}
			const Vector top = point + Vector(0, 0, 50);
			EditDrawLine(top, point + Vector(10, 0, 0), 14);
			EditDrawLine(top, point + Vector(-10, 0, 0), 14);
			EditDrawLine(top, point + Vector(0, 10, 0), 14);
			EditDrawLine(top, point + Vector(0, -10, 0), 14);
		}
	}
	if (!GetActiveNavArea())
		return;
	const Vector& c = m_cursorPoint;
	if (m_cursorOnClimbable)
	{
		DebugOverlay_Line(c - Vector(10, 0, 0), c + Vector(10, 0, 0), 0, 255, 0, true, 0.1f);
		DebugOverlay_Line(c - Vector(0, 10, 0), c + Vector(0, 10, 0), 0, 255, 0, true, 0.1f);
		DebugOverlay_Line(c - Vector(0, 0, 10), c + Vector(0, 0, 10), 0, 255, 0, true, 0.1f);
	}
	else
	{
		EditDrawLine(c + Vector(0, 0, 10), c, 17);
		EditDrawLine(c + Vector(10, 0, 0), c - Vector(10, 0, 0), 17);
		EditDrawLine(c + Vector(0, 10, 0), c - Vector(0, 10, 0), 17);
	}
	if (m_drawingArea)
	{
		// The preview is flat, two units above the first corner, and so matches the level area
		// that EditEndArea creates.
		const float z = m_areaStart.z + 2.0f;
		const Vector a(m_areaStart.x, m_areaStart.y, z), b(c.x, m_areaStart.y, z), d(c.x, c.y, z),
			e(m_areaStart.x, c.y, z);
		EditDrawLine(a, b, 19);
		EditDrawLine(b, d, 19);
		EditDrawLine(d, e, 19);
		EditDrawLine(e, a, 19);
	}
	else if (m_drawingLadder)
	{
		const Vector& s = m_ladderStart;
		EditDrawLine(c, Vector(c.x, c.y, s.z), 19);
		EditDrawLine(Vector(c.x, c.y, s.z), s, 19);
		EditDrawLine(s, Vector(s.x, s.y, c.z), 19);
		EditDrawLine(Vector(s.x, s.y, c.z), c, 19);
	}
	if (m_hoverLadder)
	{
		// Forgetting the last shown area makes its text appear afresh when the cursor returns to
		// it.
		m_shownInfoArea = nullptr;
		// The text stays put on the screen; asked to, it is refreshed every frame instead of once per ladder.
		const bool everyFrame = nav_show_area_info.GetInt() != 0;
		// Reading the setting as an integer drops the fraction, so the default of 0.5 counts as 0
		// and shows the text once for 0.5 seconds, while a setting of 1 renews it on each frame
		// for 0.1 seconds.
		if (m_hoverLadder != m_shownInfoLadder || everyFrame)
		{
			m_shownInfoLadder = m_hoverLadder;
			char text[32];
			snprintf(text, sizeof(text), "Ladder #%d\n", static_cast<int>(m_hoverLadder->m_ladderId));
			DebugOverlay_ScreenText(0.5f, 0.53f, text, 255, 255, 0, 128, everyFrame ? 0.1f : 0.5f);
		}
		m_hoverLadder->Draw();
		m_hoverLadder->DrawLinkedAreas();
	}
	if (!m_placeMode)
	{
		if (m_markLadder)
			m_markLadder->Draw();
		if (m_markArea)
		{
			m_markArea->DrawEditView();
			if (m_markCorner != NAV_CORNERS)
				m_markArea->DrawDirectionMarker(m_markCorner);
		}
	}
	CNavArea* selected = m_hoverArea;
	if (!selected)
		return;
	m_shownInfoLadder = nullptr;
	if (selected != m_shownInfoArea)
	{
		// The timer starts when the cursor enters an area, not on each frame. With the default of
		// 0.5, the text and the painting below are active for half a second after entry; with 0
		// neither takes place.
		m_areaInfoTimer = Now() + nav_show_area_info.GetFloat();
		m_shownInfoArea = selected;
	}
	if (Now() < m_areaInfoTimer)
	{
		std::string attributes;
		if (!m_placeMode)
		{
			static const char* const kLabels[11] = {"CROUCH ", "JUMP ",  "PRECISE ",   "NO_JUMP ",   "STOP ", "RUN ",
													"WALK ",   "AVOID ", "TRANSIENT ", "DONT_HIDE ", "STAND "};
			// kLabels is indexed by bit position, so its order must match the attribute bits; a
			// label out of place would name the wrong attribute.
			for (int bit = 0; bit < 11; ++bit)
				if (selected->m_attributeBits & (1 << bit))
					attributes += kLabels[bit];
			if (selected->m_blocked)
				attributes += "BLOCKED ";
		}
		if (attributes.size() > 80)
			attributes.resize(80);
		const char* place = selected->m_placeIndex == 0 ? "" : GetPlaceName(selected->m_placeIndex);
		char text[512];
		snprintf(text, sizeof(text), "Area #%d %s %s\n", static_cast<int>(selected->m_areaId), place ? place : "ERROR",
				 attributes.c_str());
		DebugOverlay_ScreenText(0.5f, 0.53f, text, 255, 255, 0, 128, 0.1f);
		// The comparison keeps an area that already has the current place from being set, and the
		// sound from being played, again on each frame.
		if (m_placePainting && selected->m_placeIndex != GetEditPlace())
		{
			selected->m_placeIndex = GetEditPlace();
			Play("Bot.EditSwitchOn");
		}
	}
	if (!m_placeMode)
	{
		const Vector& lo = selected->Lo();
		const Vector& hi = selected->Hi();
		Vector from, to;
		if (m_splitRunsAlongX)
		{
			from = Vector(lo.x, m_splitCoord, 0);
			to = Vector(hi.x, m_splitCoord, 0);
		}
		else
		{
			from = Vector(m_splitCoord, lo.y, 0);
			to = Vector(m_splitCoord, hi.y, 0);
		}
		from.z = selected->HeightAt(from);
		to.z = selected->HeightAt(to);
		EditDrawLine(from, to, 18);
	}
	selected->DrawWithNeighbours();
}

// Cuts an area into disconnected pieces at most one grid step on a side.
bool ChopIntoCells(CNavArea* area)
{
	const Vector lo = area->Lo();
	bool alongX;
	float edge;
	// Width is cut down first, and depth is looked at once the width is 25 or less. An area within
	// 25 both ways ends the recursion with false.
	if (area->Width() <= 25.0f)
	{
		if (area->Depth() <= 25.0f)
			return false;
		alongX = true;
		edge = SnapToGrid(lo.y);
		if (lo.y + 2.0f > edge)
			edge += 25.0f;
	}
	else
	{
		alongX = false;
		// The cut lies on a grid line. If that line is at the low edge or less than two units past
		// it, the cut moves one step on, as it would otherwise leave a sliver or nothing. With
		// grid lines at 0, 25 and 50, an area from x 0 to 60 is cut at 25, and its upper part then
		// at 50.
		edge = SnapToGrid(lo.x);
		if (lo.x + 2.0f > edge)
			edge += 25.0f;
	}
	CNavArea* first = nullptr;
	CNavArea* second = nullptr;
	if (!area->SplitAlongLine(alongX, edge, &first, &second))
		return false;
	// Both calls are needed, because connections are held per direction.
	first->RemoveConnection(second);
	second->RemoveConnection(first);
	ChopIntoCells(first);
	ChopIntoCells(second);
	// The results of the recursive calls can be ignored: true says that at least one cut was made.
	return true;
}

// --- commands -----------------------------------------------------------------------------------

namespace
{
int Argc() { return engine ? engine->Cmd_Argc() : 0; }
const char* Argv(int i) { return engine ? engine->Cmd_Argv(i) : ""; }
bool Operator() { return UTIL_IsCommandIssuedByServerAdmin() && NavMeshInstance; }
} // namespace

// Works as a toggle: with something marked it only unmarks, so moving the mark to another object
// takes two calls.
void CNavMesh::EditMark()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (m_markArea || m_markLadder)
	{
		Unmark();
		Play("EDIT_MARK.Enable");
	}
	else if (m_hoverArea)
	{
		m_markArea = m_hoverArea;
		Play("EDIT_MARK.Disable");
		Msg("Marked Area is connected to %d other Areas\n", m_markArea->ConnectionCount());
	}
	else if (m_hoverLadder)
	{
		m_markLadder = m_hoverLadder;
		Play("EDIT_MARK.Disable");
		int links = 0;
		for (int i = 0; i < 5; ++i)
			links += m_markLadder->GetConnection(i) ? 1 : 0;
		Msg("Marked Ladder is connected to %d Areas\n", links);
	}
	m_markCorner = NAV_CORNERS;
}

void CNavMesh::EditUnmark()
{
	if (!StandardConditions())
		return;
	Unmark();
	Play("EDIT_MARK.Enable");
}

// Starts a drawing, or cancels the one in progress when called again. The surface under the cursor
// decides between a ladder and an area.
void CNavMesh::EditBeginArea()
{
	if (!Host())
		return;
	GetActiveNavArea();
	if (m_placeMode)
	{
		Play("EDIT_END_AREA.NotCreating");
		return;
	}
	if (m_drawingArea || m_drawingLadder)
	{
		m_drawingArea = m_drawingLadder = false;
		Play("EDIT_BEGIN_AREA.Creating");
	}
	else if (m_cursorOnClimbable)
	{
		m_drawingLadder = true;
		m_ladderStart = m_cursorPoint;
		m_ladderStartNormal = m_cursorNormal;
		Play("EDIT_BEGIN_AREA.NotCreating");
	}
	else
	{
		m_drawingArea = true;
		m_areaStart = m_cursorPoint;
		Play("EDIT_BEGIN_AREA.NotCreating");
	}
	Unmark();
}

// Takes the second corner from m_cursorPoint as the last trace left it and makes no trace of its
// own.
void CNavMesh::EditEndArea()
{
	if (!Host())
		return;
	if (m_placeMode || (!m_drawingArea && !m_drawingLadder))
	{
		Play("EDIT_END_AREA.NotCreating");
		return;
	}
	if (m_drawingArea)
	{
		// The second corner takes the height of the first, so the area starts out level whatever
		// the ground does.
		const Vector corner(m_cursorPoint.x, m_cursorPoint.y, m_areaStart.z);
		CNavArea* area = new CNavArea(m_areaStart, corner);
		AddArea(area);
		Play("EDIT_END_AREA.Creating");
		if (nav_create_place_on_ground.GetBool())
			area->FitCornersToGround(NAV_CORNERS, 0.0f);
		// Beginning an area unmarks, so no mark is met here today; one would be joined to the new area on the side
		// both corners lie, and the new area would become the mark.
		if (CNavArea* marked = m_markArea)
		{
			const Vector& a = m_areaStart;
			const Vector& b = m_cursorPoint;
			int toNew = -1;
			// Both corners must lie strictly beyond the marked area's side. The x axis is tested
			// first, so an area that lies both east and south is joined on the east.
			if (a.x > marked->Hi().x && b.x > marked->Hi().x)
				toNew = NAV_EAST;
			else if (a.x < marked->Lo().x && b.x < marked->Lo().x)
				toNew = NAV_WEST;
			else if (a.y > marked->Hi().y && b.y > marked->Hi().y)
				toNew = NAV_SOUTH;
			else if (a.y < marked->Lo().y && b.y < marked->Lo().y)
				toNew = NAV_NORTH;
			if (toNew != -1)
			{
				marked->AddConnection(area, toNew);
				area->AddConnection(marked, ReverseDirection(toNew));
			}
			m_markArea = area;
		}
		m_drawingArea = false;
	}
	else
	{
		const Vector& a = m_ladderStart;
		const Vector& b = m_cursorPoint;
		// The corners may have been picked in either order, so each axis is sorted: (10, 0, 128)
		// and (10, 32, 0) give (10, 0, 0) and (10, 32, 128).
		CreateLadderFromBounds(Vector(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
							   Vector(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)));
		Play("EDIT_END_AREA.Creating");
		m_drawingLadder = false;
	}
	m_markCorner = NAV_CORNERS;
}

void CNavMesh::EditSplit()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (CNavArea* area = m_hoverArea)
	{
		if (area->SplitAlongLine(m_splitRunsAlongX, m_splitCoord, nullptr, nullptr))
			Play("EDIT_SPLIT.MarkedArea");
		else
			Play("EDIT_SPLIT.NoMarkedArea");
	}
	AfterTopologyEdit();
}

void CNavMesh::EditMakeSniperSpots()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	Play(m_hoverArea && ChopIntoCells(m_hoverArea) ? "EDIT_SPLIT.MarkedArea" : "EDIT_SPLIT.NoMarkedArea");
	AfterTopologyEdit();
}

// The hovered area takes in the marked one, not the other way round, so the two must be different
// areas.
void CNavMesh::EditMerge()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (CNavArea* area = m_hoverArea)
	{
		if (!m_markArea || m_markArea == area)
		{
			Msg("To merge, mark an area, highlight a second area, then invoke the merge command");
			Play("EDIT_MERGE.Disable");
		}
		else if (area->AbsorbNeighbour(m_markArea))
			Play("EDIT_MERGE.Enable");
		else
			Play("EDIT_MERGE.Disable");
	}
	AfterTopologyEdit();
}

// Adds a link between the marked and the hovered object. A marked ladder takes the hovered area;
// two areas are joined from the marked one to the hovered one; a marked area takes the hovered
// ladder. Two ladders cannot be joined and bring up the help text.
void CNavMesh::EditConnect()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	CNavArea* area = m_hoverArea;
	if (area && m_markLadder)
	{
		m_markLadder->ConnectArea(area);
		Play("EDIT_CONNECT.Added");
	}
	else if (area && m_markArea)
	{
		// The direction comes from the cursor, not from the positions of the two areas, so it
		// matters where within the hovered area the player points.
		m_markArea->AddConnection(area, m_markArea->SideOfPoint(m_cursorPoint));
		Play("EDIT_CONNECT.Added");
	}
	else if (!area && m_hoverLadder && m_markArea)
	{
		m_markArea->FileLadderByHeight(m_hoverLadder);
		Play("EDIT_CONNECT.Added");
	}
	else if (area || m_hoverLadder)
	{
		Msg("To connect areas, mark an area, highlight a second area, then invoke the connect command. Make sure the "
			"cursor is directly north, south, east, or west of the marked area.");
		Play("EDIT_CONNECT.AllDirections");
	}
	Unmark();
}

void CNavMesh::EditDisconnect()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	CNavArea* area = m_hoverArea;
	bool done = false;
	if (area && m_markArea)
	{
		// Both directions are removed, unlike EditConnect, which adds one between areas. The
		// ladder cases below likewise clear the link on the ladder's side and on the area's.
		area->RemoveConnection(m_markArea);
		m_markArea->RemoveConnection(area);
		done = true;
	}
	else if (area && m_markLadder)
	{
		m_markLadder->ForgetArea(area);
		area->RemoveLadderSpan(m_markLadder);
		done = true;
	}
	else if (m_hoverLadder && m_markArea)
	{
		m_hoverLadder->ForgetArea(m_markArea);
		m_markArea->RemoveLadderSpan(m_hoverLadder);
		done = true;
	}
	if (done)
		Play("EDIT_DISCONNECT.MarkedArea");
	else if ((area || m_hoverLadder) && !m_markArea && !m_markLadder)
	{
		Msg("To disconnect areas, mark an area, highlight a second area, then invoke the disconnect command. This "
			"will remove all connections between the two areas.");
		Play("EDIT_DISCONNECT.NoMarkedArea");
	}
	Unmark();
}

void CNavMesh::EditSplice()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (CNavArea* area = m_hoverArea)
	{
		if (!m_markArea)
		{
			Msg("To splice, mark an area, highlight a second area, then invoke the splice command to create an area "
				"between them");
			Play("EDIT_SPLICE.NoMarkedArea");
		}
		else
			Play(area->BridgeTo(m_markArea) ? "EDIT_SPLICE.MarkedArea" : "EDIT_SPLICE.NoMarkedArea");
	}
	Unmark();
}

void CNavMesh::EditDelete()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (CNavArea* area = m_hoverArea)
	{
		// Done before DestroyArea, so that no mark, hover or shown-information pointer outlives
		// the area.
		ForgetEditObject(area);
		DestroyArea(area);
		Play("EDIT_DELETE");
	}
	else if (CNavLadderSpan* ladder = m_hoverLadder)
	{
		auto& ladders = Ladders();
		// The mesh's list, the references held elsewhere and the editor's own pointers are cleared
		// before the delete; one left behind would point to freed memory.
		ladders.erase(std::remove(ladders.begin(), ladders.end(), ladder), ladders.end());
		ForgetLadderEverywhere(ladder);
		ForgetEditObject(ladder);
		delete ladder;
		Play("EDIT_DELETE");
	}
	AfterTopologyEdit();
}

void CNavMesh::EditToggleAttribute(uint16_t bit)
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (CNavArea* area = m_hoverArea)
	{
		area->m_attributeBits ^= bit;
		Play("EDIT.ToggleAttribute");
	}
	Unmark();
}

void CNavMesh::EditCornerSelect()
{
	if (!StandardConditions() || !GetActiveNavArea() || !m_hoverArea)
		return;
	if (m_markArea)
	{
		m_markCorner = (m_markCorner + 1) % 5;
		Play("EDIT_SELECT_CORNER.MarkedArea");
	}
	else
		Play("EDIT_SELECT_CORNER.NoMarkedArea");
}

// Raising and lowering differ only in the sign of the step.
void CNavMesh::ShiftMarkedCorner(int amount)
{
	// The hovered area is only a condition here; the corner that moves belongs to the marked area.
	if (!StandardConditions() || !GetActiveNavArea() || !m_hoverArea)
		return;
	if (m_markArea)
	{
		m_markArea->ShiftCornerHeight(m_markCorner, amount);
		Play("EDIT_MOVE_CORNER.MarkedArea");
	}
	else
		Play("EDIT_MOVE_CORNER.NoMarkedArea");
}

void CNavMesh::EditCornerRaise() { ShiftMarkedCorner(1); }

void CNavMesh::EditCornerLower() { ShiftMarkedCorner(-1); }

void CNavMesh::EditCornerToGround()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (!m_hoverArea)
	{
		Play("EDIT_MOVE_CORNER.NoMarkedArea");
		return;
	}
	// The optional argument is the inset handed to FitCornersToGround; text that is not a number
	// counts as 0.
	const float inset = Argc() == 2 ? static_cast<float>(atof(Argv(1))) : 0.0f;
	if (m_markArea)
		m_markArea->FitCornersToGround(m_markCorner, inset);
	else
		m_hoverArea->FitCornersToGround(NAV_CORNERS, inset);
	Play("EDIT_MOVE_CORNER.MarkedArea");
}

void CNavMesh::EditWarpToMark()
{
	if (!StandardConditions())
		return;
	CBasePlayer* host = Host();
	// The host is moved only while dead or observing with a free-roaming view. Otherwise, or with
	// nothing marked, the command just plays its sound.
	const bool roaming = (host->IsDead() || host->IsObserver()) && host->GetObserverMode() == OBSERVE_ROAMING;
	if (roaming && m_markArea)
	{
		const Vector target = m_markArea->m_midpoint + Vector(0, 0, 54.0f);
		UTIL_SetOrigin(host, target);
		return;
	}
	if (roaming && m_markLadder)
	{
		const CNavLadderSpan* ladder = m_markLadder;
		Vector target = (ladder->m_topPoint + ladder->m_bottomPoint) * 0.5f;
		target.x += ladder->m_facingNormal.x * 25.0f;
		target.y += ladder->m_facingNormal.y * 25.0f;
		UTIL_SetOrigin(host, target);
		return;
	}
	Play("EDIT_WARP_TO_MARK");
}

void CNavMesh::EditLadderFlip()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (CNavLadderSpan* ladder = m_hoverLadder)
	{
		// Turning the ladder round reverses what counts as ahead and as left, so each opposite
		// pair is swapped and the links still refer to the same places in the world. The foot area
		// needs no change.
		ladder->SetDirection(ReverseDirection(ladder->m_facing));
		std::swap(ladder->m_aheadTopArea, ladder->m_behindTopArea);
		std::swap(ladder->m_leftTopArea, ladder->m_rightTopArea);
		Play("EDIT_MOVE_CORNER.MarkedArea");
	}
	Unmark();
}

void CNavMesh::EditTogglePlaceMode()
{
	if (!PlaceConditions())
		return;
	m_placeMode = !m_placeMode;
	Unmark();
	Play("EDIT_TOGGLE_PLACE_MODE");
}

void CNavMesh::EditPlacePick()
{
	if (!PlaceConditions() || !m_placeMode)
		return;
	GetActiveNavArea();
	if (m_hoverArea)
	{
		// Picking an unnamed area sets the current place to 0, and painting or filling then
		// removes names.
		SetEditPlace(m_hoverArea->m_placeIndex);
		Play("EDIT_PLACE_PICK");
	}
	Unmark();
}

void CNavMesh::EditTogglePlacePainting()
{
	if (!PlaceConditions() || !m_placeMode)
		return;
	GetActiveNavArea();
	if (m_hoverArea)
	{
		// An area must be under the cursor even to switch painting off. Switching on also paints
		// that area at once, since DrawEditMode would do so only while its information timer runs.
		if (m_placePainting)
		{
			m_placePainting = false;
			Play("Bot.EditSwitchOff");
		}
		else
		{
			m_placePainting = true;
			m_hoverArea->m_placeIndex = GetEditPlace();
			Play("Bot.EditSwitchOn");
		}
	}
	Unmark();
}

// Spreads the current place outwards from the hovered area, using the search lists of CNavArea.
// Blocked areas and those whose place differs from the start area's are taken off the list without
// being named or expanded, so they bound the fill.
void CNavMesh::EditPlaceFloodFill()
{
	if (!PlaceConditions() || !m_placeMode)
		return;
	GetActiveNavArea();
	CNavArea* start = m_hoverArea;
	Unmark();
	if (!start)
		return;
	// Kept in a variable, because the start area's own place is overwritten on the first pass and
	// could no longer serve for comparison.
	const uint32_t startPlace = start->m_placeIndex;
	const uint32_t place = GetEditPlace();
	CNavArea::ResetSearchLists();
	start->MarkVisited();
	start->SetSearchPathCost(0.0f);
	start->SetSearchTotalCost(0.0f);
	start->SetSearchParent(nullptr, 7);
	start->OpenListInsert();
	auto offer = [](CNavArea* area, CNavArea* parent)
	{
		// An area is marked when it is offered, not when it is taken, so it is listed once even if
		// several neighbours lead to it. This also ends the fill when the new place equals the old
		// one, where the place test alone would not stop it.
		if (!area || area->IsVisited())
			return;
		area->MarkVisited();
		area->SetSearchParent(parent, 7);
		area->SetSearchTotalCost(0.0f);
		area->OpenListInsert();
	};
	while (!CNavArea::OpenListIsEmpty())
	{
		CNavArea* area = CNavArea::TakeOpenListHead();
		if (area->m_blocked || area->m_placeIndex != startPlace)
			continue;
		area->m_placeIndex = place;
		for (const auto& list : area->m_adjacent)
			for (CNavArea* next : list)
				offer(next, area);
		// Ladders carry the fill as well: an upward one offers areas at its top, a downward one
		// its foot area.
		for (const CNavLadderSpan* ladder : area->LadderSpans(NAV_LADDER_UP))
		{
			if (!ladder)
				continue;
			offer(ladder->m_aheadTopArea, area);
			offer(ladder->m_leftTopArea, area);
			offer(ladder->m_rightTopArea, area);
		}
		for (const CNavLadderSpan* ladder : area->LadderSpans(NAV_LADDER_DOWN))
			if (ladder)
				offer(ladder->m_footArea, area);
	}
}

void CNavMesh::EditMarkUnnamed()
{
	if (!StandardConditions() || !GetActiveNavArea() || !m_hoverArea)
		return;
	// An existing area mark is removed and the search is left out, so going on to the next unnamed
	// area takes a second call.
	if (m_markArea)
	{
		Unmark();
		Play("EDIT_MARK_UNNAMED.Enable");
		return;
	}
	int unnamed = 0;
	CNavArea* first = nullptr;
	for (CNavArea* area : AllNavAreas())
		if (area->m_placeIndex == 0)
		{
			++unnamed;
			if (!first)
				first = area;
		}
	m_markCorner = NAV_CORNERS;
	if (!first)
	{
		Play("EDIT_MARK_UNNAMED.NoMarkedArea");
		return;
	}
	m_markArea = first;
	Play("EDIT_MARK_UNNAMED.MarkedArea");
	Msg("Marked Area is connected to %d other Areas - there are %d total unnamed areas\n", first->ConnectionCount(),
		unnamed);
}

namespace
{
// Defines for one command a handler, CC_ plus the name, and a ConCommand object, cmd_ plus the
// name, that registers it under the name as text. The body is a whole method call such as
// EditMark(), pasted behind NavMeshInstance, so arguments are written at the place of use. The
// semicolon after each use ends the object's declaration.
#define NAV_EDIT_COMMAND(name, body, help)                                                                             \
	void CC_##name()                                                                                                   \
	{                                                                                                                  \
		if (Operator())                                                                                                \
			NavMeshInstance->body;                                                                                     \
	}                                                                                                                  \
	ConCommand cmd_##name(#name, CC_##name, help, 0x4004)

NAV_EDIT_COMMAND(nav_mark, EditMark(),
				 "Marks the Area or Ladder under the cursor for manipulation by subsequent editing commands.");
NAV_EDIT_COMMAND(nav_unmark, EditUnmark(), "Clears the marked Area or Ladder.");
NAV_EDIT_COMMAND(
	nav_begin_area, EditBeginArea(),
	"Defines a corner of a new Area or Ladder. To complete the Area or Ladder, drag the opposite corner to "
	"the desired location and issue a 'nav_end_area' command.");
NAV_EDIT_COMMAND(nav_end_area, EditEndArea(), "Defines the second corner of a new Area or Ladder and creates it.");
NAV_EDIT_COMMAND(nav_split, EditSplit(),
				 "To split an Area into two, align the split line using your cursor and invoke the split command.");
NAV_EDIT_COMMAND(nav_make_sniper_spots, EditMakeSniperSpots(),
				 "Chops the marked area into disconnected sub-areas suitable for sniper spots.");
NAV_EDIT_COMMAND(nav_merge, EditMerge(),
				 "To merge two Areas into one, mark the first Area, highlight the second by pointing your cursor at "
				 "it, and invoke the merge command.");
NAV_EDIT_COMMAND(nav_connect, EditConnect(),
				 "To connect two Areas, mark the first Area, highlight the second Area, then invoke the connect "
				 "command. Note that this creates a ONE-WAY connection from the first to the second Area. To make a "
				 "two-way connection, also connect the second area to the first.");
NAV_EDIT_COMMAND(nav_disconnect, EditDisconnect(),
				 "To disconnect two Areas, mark an Area, highlight a second Area, then invoke the disconnect command. "
				 "This will remove all connections between the two Areas.");
NAV_EDIT_COMMAND(nav_splice, EditSplice(),
				 "To splice, mark an area, highlight a second area, then invoke the splice command to create a new, "
				 "connected area between them.");
NAV_EDIT_COMMAND(nav_delete, EditDelete(), "Deletes the currently highlighted Area.");
NAV_EDIT_COMMAND(nav_crouch, EditToggleAttribute(NAV_ATTR_CROUCH),
				 "Toggles the 'must crouch in this area' flag used by the AI system.");
NAV_EDIT_COMMAND(nav_precise, EditToggleAttribute(NAV_ATTR_PRECISE),
				 "Toggles the 'dont avoid obstacles' flag used by the AI system.");
NAV_EDIT_COMMAND(nav_jump, EditToggleAttribute(NAV_ATTR_JUMP),
				 "Toggles the 'traverse this area by jumping' flag used by the AI system.");
NAV_EDIT_COMMAND(nav_no_jump, EditToggleAttribute(NAV_ATTR_NO_JUMP),
				 "Toggles the 'dont jump in this area' flag used by the AI system.");
NAV_EDIT_COMMAND(nav_stop, EditToggleAttribute(NAV_ATTR_STOP),
				 "Toggles the 'must stop when entering this area' flag used by the AI system.");
NAV_EDIT_COMMAND(nav_walk, EditToggleAttribute(NAV_ATTR_WALK),
				 "Toggles the 'traverse this area by walking' flag used by the AI system.");
NAV_EDIT_COMMAND(nav_run, EditToggleAttribute(NAV_ATTR_RUN),
				 "Toggles the 'traverse this area by running' flag used by the AI system.");
NAV_EDIT_COMMAND(nav_avoid, EditToggleAttribute(NAV_ATTR_AVOID),
				 "Toggles the 'avoid this area when possible' flag used by the AI system.");
NAV_EDIT_COMMAND(nav_transient, EditToggleAttribute(NAV_ATTR_TRANSIENT),
				 "Toggles the 'area is transient and may become blocked' flag used by the AI system.");
NAV_EDIT_COMMAND(nav_dont_hide, EditToggleAttribute(NAV_ATTR_DONT_HIDE),
				 "Toggles the 'area is not suitable for hiding spots' flag used by the AI system.");
NAV_EDIT_COMMAND(nav_stand, EditToggleAttribute(NAV_ATTR_STAND),
				 "Toggles the 'stand while hiding' flag used by the AI system.");
NAV_EDIT_COMMAND(nav_toggle_place_mode, EditTogglePlaceMode(),
				 "Toggle the editor into and out of Place mode. Place mode allows labelling of Area with Place names.");
NAV_EDIT_COMMAND(nav_place_floodfill, EditPlaceFloodFill(),
				 "Sets the Place of the Area under the cursor to the curent Place, and 'flood-fills' the Place to all "
				 "adjacent Areas. Flood-filling stops when it hits an Area with the same Place, or a different Place "
				 "than that of the initial Area.");
NAV_EDIT_COMMAND(nav_place_pick, EditPlacePick(), "Sets the current Place to the Place of the Area under the cursor.");
NAV_EDIT_COMMAND(nav_toggle_place_painting, EditTogglePlacePainting(),
				 "Toggles Place Painting mode. When Place Painting, pointing at an Area will 'paint' it with the "
				 "current Place.");
NAV_EDIT_COMMAND(nav_mark_unnamed, EditMarkUnnamed(),
				 "Mark an Area with no Place name. Useful for finding stray areas missed when Place Painting.");
NAV_EDIT_COMMAND(nav_corner_select, EditCornerSelect(),
				 "Select a corner of the currently marked Area. Use multiple times to access all four corners.");
NAV_EDIT_COMMAND(nav_corner_raise, EditCornerRaise(), "Raise the selected corner of the currently marked Area.");
NAV_EDIT_COMMAND(nav_corner_lower, EditCornerLower(), "Lower the selected corner of the currently marked Area.");
NAV_EDIT_COMMAND(nav_corner_place_on_ground, EditCornerToGround(),
				 "Places the selected corner of the currently marked Area on the ground.");
NAV_EDIT_COMMAND(nav_warp_to_mark, EditWarpToMark(), "Warps the player to the marked area.");
NAV_EDIT_COMMAND(nav_ladder_flip, EditLadderFlip(), "Flips the selected ladder's direction.");

void CC_nav_set_place_mode()
{
	if (!Operator())
		return;
	// Without an argument, or with more than one, place mode is requested. A single argument of 0,
	// or one that is not a number, asks to leave it.
	const bool wanted = Argc() == 2 ? atoi(Argv(1)) != 0 : true;
	// Toggles only on a difference, so repeating the command changes nothing. EditTogglePlaceMode
	// can still refuse while a drawing is in progress.
	if (wanted != NavMeshInstance->IsPlaceMode())
		NavMeshInstance->EditTogglePlaceMode();
}
ConCommand cmd_nav_set_place_mode("nav_set_place_mode", CC_nav_set_place_mode,
								  "Sets the editor into or out of Place mode. Place mode allows labelling of Area with "
								  "Place names.",
								  0x4004);
} // namespace
