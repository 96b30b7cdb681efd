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
#include "platform/engine/physics_engine.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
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

struct EditState
{
	Vector cursor;
	CNavArea* markArea = nullptr;
	CNavArea* hoverArea = nullptr;
	CNavArea* shownInfoArea = nullptr;
	CNavLadderSpan* shownInfoLadder = nullptr;
	int markCorner = NAV_CORNERS;
	bool drawingArea = false;
	Vector areaStart;
	bool placeMode = false;
	bool placePainting = false;
	bool splitAlongX = false;
	float splitCoord = 0.0f;
	bool cursorOnClimbable = false;
	Vector cursorNormal;
	Vector ladderStart;
	Vector ladderStartNormal;
	bool drawingLadder = false;
	CNavLadderSpan* hoverLadder = nullptr;
	CNavLadderSpan* markLadder = nullptr;
	float infoEnd = -1.0f;
};
EditState g_edit;

CBasePlayer* Host() { return UTIL_GetListenServerHost(); }

void Play(const char* sound)
{
	if (CBasePlayer* host = Host())
		host->EmitSound(sound);
}

void Unmark()
{
	g_edit.markArea = nullptr;
	g_edit.markLadder = nullptr;
	g_edit.markCorner = NAV_CORNERS;
}

bool StandardConditions() { return Host() && !g_edit.drawingArea && !g_edit.drawingLadder && !g_edit.placeMode; }

bool GetActiveNavArea()
{
	g_edit.splitAlongX = false;
	g_edit.splitCoord = 0.0f;
	g_edit.hoverArea = nullptr;
	g_edit.cursorOnClimbable = false;
	g_edit.hoverLadder = nullptr;
	CBasePlayer* host = Host();
	if (!host || !NavMeshInstance)
		return false;
	// Where the player sees: the view's kick counts, as it does for the crosshair.
	const Vector eye = host->EyePosition();
	Vector forward;
	AnglesToVectors(host->EyeAngles() + host->m_Local.m_vecPunchAngle, &forward, nullptr, nullptr);
	TraceResult trace;
	UTIL_TraceLine(eye, eye + forward * 1000.0f, kPlayerSolidBrushMask, host, 0, &trace);
	if (trace.fraction >= 1.0f)
		return false;
	if (!g_edit.drawingArea)
	{
		bool climbable = (trace.contents & CONTAINS_LADDER) != 0;
		if (!climbable && physprops)
			if (const surfacedata_t* surface = physprops->GetSurfaceData(trace.surface.surfaceProps))
				climbable = surface->game.climbable != 0;
		g_edit.cursorNormal = trace.plane.normal;
		if (g_edit.drawingLadder && g_edit.cursorNormal != g_edit.ladderStartNormal)
			climbable = false;
		if (g_edit.cursorNormal.z > 0.9f)
			climbable = false;
		g_edit.cursorOnClimbable = climbable;
	}
	if (g_edit.cursorOnClimbable && !g_edit.drawingLadder)
	{
		float nearest = 200.0f;
		for (CNavLadderSpan* ladder : NavMeshInstance->Ladders())
		{
			const Vector n = ladder->m_facingNormal;
			const Vector right(n.y, -n.x, 0.0f);
			const Vector side = right * (ladder->m_spanWidth / 2.0f);
			const Vector lo(ladder->m_bottomPoint.x - std::fabs(side.x) - 5,
							ladder->m_bottomPoint.y - std::fabs(side.y) - 5, ladder->m_bottomPoint.z - 5);
			const Vector hi(ladder->m_topPoint.x + std::fabs(side.x) + 5, ladder->m_topPoint.y + std::fabs(side.y) + 5,
							ladder->m_topPoint.z + 5);
			if (IsPointInBox(trace.endpos, lo, hi))
			{
				g_edit.hoverLadder = ladder;
				break;
			}
			const float distance = ((ladder->m_topPoint + ladder->m_bottomPoint) * 0.5f).DistTo(trace.endpos);
			if (distance < nearest)
			{
				nearest = distance;
				g_edit.hoverLadder = ladder;
			}
		}
	}
	g_edit.cursor = trace.endpos;
	if (!g_edit.cursorOnClimbable)
		g_edit.hoverArea = NavMeshInstance->GetNearestNavArea(g_edit.cursor, false, 500.0f);
	if (g_edit.hoverArea)
	{
		float yaw = host->EyeAngles().y;
		while (yaw < 0.0f)
			yaw += 360.0f;
		while (yaw > 360.0f)
			yaw -= 360.0f;
		if (yaw < 45.0f || yaw > 315.0f || (yaw > 135.0f && yaw < 225.0f))
		{
			g_edit.splitAlongX = true;
			g_edit.splitCoord = SnapToGrid(g_edit.cursor.y);
		}
		else
			g_edit.splitCoord = SnapToGrid(g_edit.cursor.x);
	}
	if (nav_snap_to_grid.GetBool() && !g_edit.cursorOnClimbable && !g_edit.drawingLadder)
	{
		g_edit.cursor.x = SnapToGrid(g_edit.cursor.x);
		g_edit.cursor.y = SnapToGrid(g_edit.cursor.y);
	}
	return true;
}

void AfterTopologyEdit()
{
	NavMeshInstance->StripAllAreas();
	Unmark();
}
} // namespace

bool NavEditCursor(Vector* cursor)
{
	if (!GetActiveNavArea())
		return false;
	*cursor = g_edit.cursor;
	return true;
}

CNavArea* NavMarkedArea() { return g_edit.markArea; }

void NavEditReset() { g_edit = EditState(); }

// The mesh forgets an area or ladder the editor still points at.
void NavEditForget(const void* thing)
{
	if (g_edit.markArea == thing)
		Unmark();
	if (g_edit.hoverArea == thing)
		g_edit.hoverArea = nullptr;
	if (g_edit.shownInfoArea == thing)
		g_edit.shownInfoArea = nullptr;
	if (g_edit.markLadder == thing)
		Unmark();
	if (g_edit.hoverLadder == thing)
		g_edit.hoverLadder = nullptr;
	if (g_edit.shownInfoLadder == thing)
		g_edit.shownInfoLadder = nullptr;
}

void EditDrawLine(const Vector& from, const Vector& to, EditPaletteIndex colour)
{
	const unsigned char* c = kPalette[std::min(27, std::max(0, colour))];
	const Vector a = from + Vector(0, 0, 1), b = to + Vector(0, 0, 1);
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

bool ReadColour(int rgba[4])
{
	if (sscanf(nav_area_bgcolor.GetString(), "%d %d %d %d", &rgba[0], &rgba[1], &rgba[2], &rgba[3]) != 4)
		return false;
	for (int i = 0; i < 4; ++i)
		rgba[i] = std::min(255, std::max(0, rgba[i]));
	return rgba[3] > 0;
}

void DrawEditView(const CNavArea* area)
{
	static bool s_blink = false;
	static float s_blinkRestart = -1.0f;
	int colour;
	bool glyphColours = true;
	if (g_edit.placeMode)
	{
		colour = area->m_placeIndex == 0 ? 4 : (area->m_placeIndex == NavMeshInstance->GetEditPlace() ? 2 : 3);
		glyphColours = false;
	}
	else if (area == g_edit.markArea)
	{
		colour = 6;
		glyphColours = false;
	}
	else if (area == g_edit.hoverArea)
		colour = 5;
	else
		colour = area->m_blocked ? 9 : 7;
	if (area->IsDegenerate())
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
		DebugOverlay_Triangle(area->CornerPosition(NAV_CORNER_NW) + down, area->CornerPosition(NAV_CORNER_SE) + down,
							  area->CornerPosition(NAV_CORNER_NE) + down, rgba[0], rgba[1], rgba[2], rgba[3], true,
							  0.15f);
		DebugOverlay_Triangle(area->CornerPosition(NAV_CORNER_NW) + down, area->CornerPosition(NAV_CORNER_SW) + down,
							  area->CornerPosition(NAV_CORNER_SE) + down, rgba[0], rgba[1], rgba[2], rgba[3], true,
							  0.15f);
	}
	const Vector nw = area->CornerPosition(NAV_CORNER_NW) + Vector(2, 2, 0);
	const Vector ne = area->CornerPosition(NAV_CORNER_NE) + Vector(-2, 2, 0);
	const Vector se = area->CornerPosition(NAV_CORNER_SE) + Vector(-2, -2, 0);
	const Vector sw = area->CornerPosition(NAV_CORNER_SW) + Vector(2, -2, 0);
	auto line = (area->m_attributeBits & NAV_ATTR_TRANSIENT) ? EditDrawDashedLine : EditDrawLine;
	line(nw, ne, colour);
	line(ne, se, colour);
	line(se, sw, colour);
	line(sw, nw, colour);

	const Vector& c = area->m_midpoint;
	auto glyph = [&](int own) { return glyphColours ? own : colour; };
	const uint16_t bits = area->m_attributeBits;
	if (bits & NAV_ATTR_CROUCH)
		EditDrawLine(nw, se, glyph(20));
	if (bits & NAV_ATTR_JUMP)
	{
		if (!(bits & NAV_ATTR_CROUCH))
			EditDrawLine(nw, se, glyph(21));
		EditDrawLine(ne, sw, glyph(21));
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

void DrawSpotMarks(const CNavArea* area)
{
	for (const HidingSpot* spot : area->m_spotsInArea)
	{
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

void DrawWithNeighbours(const CNavArea* area)
{
	DrawEditView(area);
	if (!g_edit.placeMode)
		DrawSpotMarks(area);
	for (const CNavLadderSpan* ladder : area->LadderSpans(NAV_LADDER_UP))
		if (ladder->m_footArea != area)
			EditDrawLine(area->m_midpoint, ladder->m_bottomPoint + Vector(0, 0, 25), 16);
	for (const CNavLadderSpan* ladder : area->LadderSpans(NAV_LADDER_DOWN))
		if (!ladder->IsConnectedTo(area, NAV_LADDER_UP))
			EditDrawLine(area->m_midpoint, ladder->m_topPoint, 16);
	for (int d = 0; d < NAV_DIRECTIONS; ++d)
		for (const CNavArea* other : area->m_adjacent[d])
		{
			DrawEditView(other);
			if (!g_edit.placeMode)
				DrawSpotMarks(other);
			Vector edge;
			area->SharedEdge(other, d, &edge, nullptr);
			Vector from = edge, beyond = edge;
			MovePointInDirection(ReverseDirection(d), 5.0f, &from);
			MovePointInDirection(d, 5.0f, &beyond);
			from.z = area->HeightAt(from);
			EditDrawLine(from, other->ClosestPointTo(beyond),
						 other->HasConnectionTo(area, ReverseDirection(d)) ? 15 : 16);
		}
}

void DrawLadder(const CNavLadderSpan* ladder)
{
	CBasePlayer* host = Host();
	if (!host)
		return;
	Vector toViewer = host->EyePosition() - ladder->m_bottomPoint;
	toViewer.z = 0.0f;
	const float distance = toViewer.Length();
	if (distance > 0.0f)
		toViewer = toViewer / distance;
	const Vector facingFlat(ladder->m_facingNormal.x, ladder->m_facingNormal.y, 0.0f);
	const bool facing = g_edit.placeMode || toViewer.Dot(facingFlat) > 0.0f;
	const bool marked = !g_edit.placeMode && ladder == g_edit.markLadder;
	const bool selected = !g_edit.placeMode && ladder == g_edit.hoverLadder;
	const int colour = marked ? 6 : (selected ? 5 : (facing ? 2 : 7));

	const Vector right(ladder->m_facingNormal.y, -ladder->m_facingNormal.x, 0.0f);
	const Vector half = right * (ladder->m_spanWidth / 2.0f);
	const Vector bottomLeft = ladder->m_bottomPoint - half, bottomRight = ladder->m_bottomPoint + half;
	const Vector topLeft = ladder->m_topPoint - half, topRight = ladder->m_topPoint + half;
	int rgba[4];
	if (ReadColour(rgba))
	{
		const Vector back = DirectionVector(ReverseDirection(ladder->m_facing));
		DebugOverlay_Triangle(topLeft + back, bottomRight + back, bottomLeft + back, rgba[0], rgba[1], rgba[2], rgba[3],
							  true, 0.15f);
		DebugOverlay_Triangle(topLeft + back, topRight + back, bottomRight + back, rgba[0], rgba[1], rgba[2], rgba[3],
							  true, 0.15f);
	}
	EditDrawLine(bottomLeft, topLeft, colour);
	EditDrawLine(bottomRight, topRight, colour);
	for (float z = ladder->m_bottomPoint.z; z < ladder->m_topPoint.z; z += 12.5f)
	{
		const Vector rung(ladder->m_bottomPoint.x, ladder->m_bottomPoint.y, z);
		EditDrawLine(rung - half, rung + half, colour);
	}
	if (g_edit.placeMode)
		return;
	EditDrawLine(ladder->m_topPoint, ladder->m_bottomPoint, 15);
	if (const CNavArea* foot = ladder->m_footArea)
	{
		Vector from = ladder->m_bottomPoint;
		const float height = ladder->m_topPoint.z - ladder->m_bottomPoint.z;
		if (!(height < 37.5f || ladder->m_bottomPoint.z > foot->m_midpoint.z + 37.5f))
			from.z += 25.0f;
		const auto& up = foot->LadderSpans(NAV_LADDER_UP);
		EditDrawLine(from, foot->m_midpoint, std::find(up.begin(), up.end(), ladder) != up.end() ? 15 : 16);
	}
	for (int i = 0; i < 4; ++i)
		if (const CNavArea* top = ladder->GetConnection(i))
		{
			const auto& down = top->LadderSpans(NAV_LADDER_DOWN);
			EditDrawLine(ladder->m_topPoint, top->m_midpoint,
						 std::find(down.begin(), down.end(), ladder) != down.end() ? 15 : 16);
		}
}
} // namespace

// Forward, left, right, behind, then bottom: the order of the ladder's connections.
void DrawLinkedAreas(const CNavLadderSpan* ladder)
{
	for (int i = 0; i < 5; ++i)
		if (const CNavArea* linked = ladder->GetConnection(i))
		{
			DrawEditView(linked);
			if (!g_edit.placeMode)
				DrawSpotMarks(linked);
		}
}

void NavDrawEditMode(CNavMesh* mesh)
{
	QV_PROFILE("CNavMesh::DrawEditMode");
	if (!Host())
		return;
	if (nav_show_approach_points.GetBool() && g_edit.markArea)
	{
		const CNavArea* area = g_edit.markArea;
		for (int i = 0; i < area->ApproachRecordCount(); ++i)
		{
			const ApproachRecord& record = area->ApproachRecordAt(i);
			if (!record.area)
				continue;
			Vector point = record.area->m_midpoint;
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
	const Vector& c = g_edit.cursor;
	if (g_edit.cursorOnClimbable)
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
	if (g_edit.drawingArea)
	{
		const float z = g_edit.areaStart.z + 2.0f;
		const Vector a(g_edit.areaStart.x, g_edit.areaStart.y, z), b(c.x, g_edit.areaStart.y, z), d(c.x, c.y, z),
			e(g_edit.areaStart.x, c.y, z);
		EditDrawLine(a, b, 19);
		EditDrawLine(b, d, 19);
		EditDrawLine(d, e, 19);
		EditDrawLine(e, a, 19);
	}
	else if (g_edit.drawingLadder)
	{
		const Vector& s = g_edit.ladderStart;
		EditDrawLine(c, Vector(c.x, c.y, s.z), 19);
		EditDrawLine(Vector(c.x, c.y, s.z), s, 19);
		EditDrawLine(s, Vector(s.x, s.y, c.z), 19);
		EditDrawLine(Vector(s.x, s.y, c.z), c, 19);
	}
	if (g_edit.hoverLadder)
	{
		g_edit.shownInfoArea = nullptr;
		// The text stays put on the screen; asked to, it is refreshed every frame instead of once per ladder.
		const bool everyFrame = nav_show_area_info.GetInt() != 0;
		if (g_edit.hoverLadder != g_edit.shownInfoLadder || everyFrame)
		{
			g_edit.shownInfoLadder = g_edit.hoverLadder;
			char text[32];
			snprintf(text, sizeof(text), "Ladder #%d\n", static_cast<int>(g_edit.hoverLadder->m_ladderId));
			DebugOverlay_ScreenText(0.5f, 0.53f, text, 255, 255, 0, 128, everyFrame ? 0.1f : 0.5f);
		}
		DrawLadder(g_edit.hoverLadder);
		DrawLinkedAreas(g_edit.hoverLadder);
	}
	if (!g_edit.placeMode)
	{
		if (g_edit.markLadder)
			DrawLadder(g_edit.markLadder);
		if (g_edit.markArea)
		{
			DrawEditView(g_edit.markArea);
			if (g_edit.markCorner != NAV_CORNERS)
				g_edit.markArea->DrawDirectionMarker(g_edit.markCorner);
		}
	}
	CNavArea* selected = g_edit.hoverArea;
	if (!selected)
		return;
	g_edit.shownInfoLadder = nullptr;
	if (selected != g_edit.shownInfoArea)
	{
		g_edit.infoEnd = Now() + nav_show_area_info.GetFloat();
		g_edit.shownInfoArea = selected;
	}
	if (Now() < g_edit.infoEnd)
	{
		std::string attributes;
		if (!g_edit.placeMode)
		{
			static const char* const kLabels[11] = {"CROUCH ", "JUMP ",  "PRECISE ",   "NO_JUMP ",   "STOP ", "RUN ",
													"WALK ",   "AVOID ", "TRANSIENT ", "DONT_HIDE ", "STAND "};
			for (int bit = 0; bit < 11; ++bit)
				if (selected->m_attributeBits & (1 << bit))
					attributes += kLabels[bit];
			if (selected->m_blocked)
				attributes += "BLOCKED ";
		}
		const char* place = selected->m_placeIndex == 0 ? "" : mesh->GetPlaceName(selected->m_placeIndex);
		char text[81];
		snprintf(text, sizeof(text), "Area #%u %s %s\n", selected->m_areaId, place ? place : "ERROR",
				 attributes.c_str());
		DebugOverlay_ScreenText(0.5f, 0.53f, text, 255, 255, 0, 128, 0.1f);
		if (g_edit.placePainting && selected->m_placeIndex != mesh->GetEditPlace())
		{
			selected->m_placeIndex = mesh->GetEditPlace();
			Play("Bot.EditSwitchOn");
		}
	}
	if (!g_edit.placeMode)
	{
		const Vector& lo = selected->Lo();
		const Vector& hi = selected->Hi();
		Vector from, to;
		if (g_edit.splitAlongX)
		{
			from = Vector(lo.x, g_edit.splitCoord, 0);
			to = Vector(hi.x, g_edit.splitCoord, 0);
		}
		else
		{
			from = Vector(g_edit.splitCoord, lo.y, 0);
			to = Vector(g_edit.splitCoord, hi.y, 0);
		}
		from.z = selected->HeightAt(from);
		to.z = selected->HeightAt(to);
		EditDrawLine(from, to, 18);
	}
	DrawWithNeighbours(selected);
}

// Cuts an area into disconnected pieces at most one grid step on a side.
bool ChopIntoCells(CNavArea* area)
{
	const Vector lo = area->Lo();
	bool alongX;
	float edge;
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
		edge = SnapToGrid(lo.x);
		if (lo.x + 2.0f > edge)
			edge += 25.0f;
	}
	CNavArea* first = nullptr;
	CNavArea* second = nullptr;
	if (!area->SplitAlongLine(alongX, edge, &first, &second))
		return false;
	first->RemoveConnection(second);
	second->RemoveConnection(first);
	ChopIntoCells(first);
	ChopIntoCells(second);
	return true;
}

// --- commands -----------------------------------------------------------------------------------

namespace
{
int Argc() { return engine ? engine->Cmd_Argc() : 0; }
const char* Argv(int i) { return engine ? engine->Cmd_Argv(i) : ""; }
bool Operator() { return UTIL_IsCommandIssuedByServerAdmin() && NavMeshInstance; }

void EditMark()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (g_edit.markArea || g_edit.markLadder)
	{
		Unmark();
		Play("EDIT_MARK.Enable");
	}
	else if (g_edit.hoverArea)
	{
		g_edit.markArea = g_edit.hoverArea;
		Play("EDIT_MARK.Disable");
		Msg("Marked Area is connected to %d other Areas\n", g_edit.markArea->ConnectionCount());
	}
	else if (g_edit.hoverLadder)
	{
		g_edit.markLadder = g_edit.hoverLadder;
		Play("EDIT_MARK.Disable");
		int links = 0;
		for (int i = 0; i < 5; ++i)
			links += g_edit.markLadder->GetConnection(i) ? 1 : 0;
		Msg("Marked Ladder is connected to %d Areas\n", links);
	}
	g_edit.markCorner = NAV_CORNERS;
}

void EditUnmark()
{
	if (!StandardConditions())
		return;
	Unmark();
	Play("EDIT_MARK.Enable");
}

void EditBeginArea()
{
	if (!Host())
		return;
	GetActiveNavArea();
	if (g_edit.placeMode)
	{
		Play("EDIT_END_AREA.NotCreating");
		return;
	}
	if (g_edit.drawingArea || g_edit.drawingLadder)
	{
		g_edit.drawingArea = g_edit.drawingLadder = false;
		Play("EDIT_BEGIN_AREA.Creating");
	}
	else if (g_edit.cursorOnClimbable)
	{
		g_edit.drawingLadder = true;
		g_edit.ladderStart = g_edit.cursor;
		g_edit.ladderStartNormal = g_edit.cursorNormal;
		Play("EDIT_BEGIN_AREA.NotCreating");
	}
	else
	{
		g_edit.drawingArea = true;
		g_edit.areaStart = g_edit.cursor;
		Play("EDIT_BEGIN_AREA.NotCreating");
	}
	Unmark();
}

void EditEndArea()
{
	if (!Host())
		return;
	if (g_edit.placeMode || (!g_edit.drawingArea && !g_edit.drawingLadder))
	{
		Play("EDIT_END_AREA.NotCreating");
		return;
	}
	if (g_edit.drawingArea)
	{
		const Vector corner(g_edit.cursor.x, g_edit.cursor.y, g_edit.areaStart.z);
		CNavArea* area = new CNavArea(g_edit.areaStart, corner);
		NavMeshInstance->AddArea(area);
		Play("EDIT_END_AREA.Creating");
		if (nav_create_place_on_ground.GetBool())
			area->FitCornersToGround(NAV_CORNERS, 0.0f);
		// Beginning an area unmarks, so no mark is met here today; one would be joined to the new area on the side
		// both corners lie, and the new area would become the mark.
		if (CNavArea* marked = g_edit.markArea)
		{
			const Vector& a = g_edit.areaStart;
			const Vector& b = g_edit.cursor;
			int toNew = -1;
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
			g_edit.markArea = area;
		}
		g_edit.drawingArea = false;
	}
	else
	{
		const Vector& a = g_edit.ladderStart;
		const Vector& b = g_edit.cursor;
		NavMeshInstance->CreateLadderFromBounds(Vector(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
												Vector(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)));
		Play("EDIT_END_AREA.Creating");
		g_edit.drawingLadder = false;
	}
	g_edit.markCorner = NAV_CORNERS;
}

void EditSplit()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (CNavArea* area = g_edit.hoverArea)
	{
		if (area->SplitAlongLine(g_edit.splitAlongX, g_edit.splitCoord, nullptr, nullptr))
			Play("EDIT_SPLIT.MarkedArea");
		else
			Play("EDIT_SPLIT.NoMarkedArea");
	}
	AfterTopologyEdit();
}

void EditMakeSniperSpots()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	Play(g_edit.hoverArea && ChopIntoCells(g_edit.hoverArea) ? "EDIT_SPLIT.MarkedArea" : "EDIT_SPLIT.NoMarkedArea");
	AfterTopologyEdit();
}

void EditMerge()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (CNavArea* area = g_edit.hoverArea)
	{
		if (!g_edit.markArea || g_edit.markArea == area)
		{
			Msg("To merge, mark an area, highlight a second area, then invoke the merge command");
			Play("EDIT_MERGE.Disable");
		}
		else if (area->AbsorbNeighbour(g_edit.markArea))
			Play("EDIT_MERGE.Enable");
		else
			Play("EDIT_MERGE.Disable");
	}
	AfterTopologyEdit();
}

void EditConnect()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	CNavArea* area = g_edit.hoverArea;
	if (area && g_edit.markLadder)
	{
		g_edit.markLadder->ConnectArea(area);
		Play("EDIT_CONNECT.Added");
	}
	else if (area && g_edit.markArea)
	{
		g_edit.markArea->AddConnection(area, g_edit.markArea->SideOfPoint(g_edit.cursor));
		Play("EDIT_CONNECT.Added");
	}
	else if (!area && g_edit.hoverLadder && g_edit.markArea)
	{
		g_edit.markArea->FileLadderByHeight(g_edit.hoverLadder);
		Play("EDIT_CONNECT.Added");
	}
	else if (area || g_edit.hoverLadder)
	{
		Msg("To connect areas, mark an area, highlight a second area, then invoke the connect command. Make sure the "
			"cursor is directly north, south, east, or west of the marked area.");
		Play("EDIT_CONNECT.AllDirections");
	}
	Unmark();
}

void EditDisconnect()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	CNavArea* area = g_edit.hoverArea;
	bool done = false;
	if (area && g_edit.markArea)
	{
		area->RemoveConnection(g_edit.markArea);
		g_edit.markArea->RemoveConnection(area);
		done = true;
	}
	else if (area && g_edit.markLadder)
	{
		g_edit.markLadder->ForgetArea(area);
		area->RemoveLadderSpan(g_edit.markLadder);
		done = true;
	}
	else if (g_edit.hoverLadder && g_edit.markArea)
	{
		g_edit.hoverLadder->ForgetArea(g_edit.markArea);
		g_edit.markArea->RemoveLadderSpan(g_edit.hoverLadder);
		done = true;
	}
	if (done)
		Play("EDIT_DISCONNECT.MarkedArea");
	else if (area || g_edit.hoverLadder)
	{
		Msg("To disconnect areas, mark an area, highlight a second area, then invoke the disconnect command. This "
			"will remove all connections between the two areas.");
		Play("EDIT_DISCONNECT.NoMarkedArea");
	}
	Unmark();
}

void EditSplice()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (CNavArea* area = g_edit.hoverArea)
	{
		if (!g_edit.markArea)
		{
			Msg("To splice, mark an area, highlight a second area, then invoke the splice command to create an area "
				"between them");
			Play("EDIT_SPLICE.NoMarkedArea");
		}
		else
			Play(area->BridgeTo(g_edit.markArea) ? "EDIT_SPLICE.MarkedArea" : "EDIT_SPLICE.NoMarkedArea");
	}
	Unmark();
}

void EditDelete()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (CNavArea* area = g_edit.hoverArea)
	{
		NavEditForget(area);
		NavMeshInstance->DestroyArea(area);
		Play("EDIT_DELETE");
	}
	else if (CNavLadderSpan* ladder = g_edit.hoverLadder)
	{
		auto& ladders = NavMeshInstance->Ladders();
		ladders.erase(std::remove(ladders.begin(), ladders.end(), ladder), ladders.end());
		NavMeshInstance->ForgetLadderEverywhere(ladder);
		NavEditForget(ladder);
		delete ladder;
		Play("EDIT_DELETE");
	}
	AfterTopologyEdit();
}

void EditToggleAttribute(uint16_t bit)
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (CNavArea* area = g_edit.hoverArea)
	{
		area->m_attributeBits ^= bit;
		Play("EDIT.ToggleAttribute");
	}
	Unmark();
}

void EditCornerSelect()
{
	if (!StandardConditions() || !GetActiveNavArea() || !g_edit.hoverArea)
		return;
	if (g_edit.markArea)
	{
		g_edit.markCorner = (g_edit.markCorner + 1) % 5;
		Play("EDIT_SELECT_CORNER.MarkedArea");
	}
	else
		Play("EDIT_SELECT_CORNER.NoMarkedArea");
}

// Raising and lowering differ only in the sign of the step.
void ShiftMarkedCorner(int amount)
{
	if (!StandardConditions() || !GetActiveNavArea() || !g_edit.hoverArea)
		return;
	if (g_edit.markArea)
	{
		g_edit.markArea->ShiftCornerHeight(g_edit.markCorner, amount);
		Play("EDIT_MOVE_CORNER.MarkedArea");
	}
	else
		Play("EDIT_MOVE_CORNER.NoMarkedArea");
}

void EditCornerRaise() { ShiftMarkedCorner(1); }

void EditCornerLower() { ShiftMarkedCorner(-1); }

void EditCornerToGround()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (!g_edit.hoverArea)
	{
		Play("EDIT_MOVE_CORNER.NoMarkedArea");
		return;
	}
	const float inset = Argc() == 2 ? static_cast<float>(atof(Argv(1))) : 0.0f;
	if (g_edit.markArea)
		g_edit.markArea->FitCornersToGround(g_edit.markCorner, inset);
	else
		g_edit.hoverArea->FitCornersToGround(NAV_CORNERS, inset);
	Play("EDIT_MOVE_CORNER.MarkedArea");
}

void EditWarpToMark()
{
	if (!StandardConditions())
		return;
	CBasePlayer* host = Host();
	const bool roaming = (host->IsDead() || host->IsObserver()) && host->GetObserverMode() == OBSERVE_ROAMING;
	if (roaming && g_edit.markArea)
	{
		const Vector target = g_edit.markArea->m_midpoint + Vector(0, 0, 54.0f);
		host->Teleport(&target, nullptr, nullptr);
		return;
	}
	if (roaming && g_edit.markLadder)
	{
		const CNavLadderSpan* ladder = g_edit.markLadder;
		Vector target = (ladder->m_topPoint + ladder->m_bottomPoint) * 0.5f;
		target.x += ladder->m_facingNormal.x * 25.0f;
		target.y += ladder->m_facingNormal.y * 25.0f;
		host->Teleport(&target, nullptr, nullptr);
		return;
	}
	Play("EDIT_WARP_TO_MARK");
}

void EditLadderFlip()
{
	if (!StandardConditions())
		return;
	GetActiveNavArea();
	if (CNavLadderSpan* ladder = g_edit.hoverLadder)
	{
		ladder->SetDirection(ReverseDirection(ladder->m_facing));
		std::swap(ladder->m_aheadTopArea, ladder->m_behindTopArea);
		std::swap(ladder->m_leftTopArea, ladder->m_rightTopArea);
		Play("EDIT_MOVE_CORNER.MarkedArea");
	}
	Unmark();
}

bool PlaceConditions() { return Host() && !g_edit.drawingArea && !g_edit.drawingLadder; }

void EditTogglePlaceMode()
{
	if (!PlaceConditions())
		return;
	g_edit.placeMode = !g_edit.placeMode;
	Unmark();
	Play("EDIT_TOGGLE_PLACE_MODE");
}

void EditPlacePick()
{
	if (!PlaceConditions() || !g_edit.placeMode)
		return;
	GetActiveNavArea();
	if (g_edit.hoverArea)
	{
		NavMeshInstance->SetEditPlace(g_edit.hoverArea->m_placeIndex);
		Play("EDIT_PLACE_PICK");
	}
	Unmark();
}

void EditTogglePlacePainting()
{
	if (!PlaceConditions() || !g_edit.placeMode)
		return;
	GetActiveNavArea();
	if (g_edit.hoverArea)
	{
		if (g_edit.placePainting)
		{
			g_edit.placePainting = false;
			Play("Bot.EditSwitchOff");
		}
		else
		{
			g_edit.placePainting = true;
			g_edit.hoverArea->m_placeIndex = NavMeshInstance->GetEditPlace();
			Play("Bot.EditSwitchOn");
		}
	}
	Unmark();
}

void EditPlaceFloodFill()
{
	if (!PlaceConditions() || !g_edit.placeMode)
		return;
	GetActiveNavArea();
	CNavArea* start = g_edit.hoverArea;
	Unmark();
	if (!start)
		return;
	const uint32_t startPlace = start->m_placeIndex;
	const uint32_t place = NavMeshInstance->GetEditPlace();
	CNavArea::ResetSearchLists();
	start->MarkVisited();
	start->SetSearchPathCost(0.0f);
	start->SetSearchTotalCost(0.0f);
	start->SetSearchParent(nullptr, 7);
	start->OpenListInsert();
	auto offer = [](CNavArea* area, CNavArea* parent)
	{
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
		for (const CNavLadderSpan* ladder : area->LadderSpans(NAV_LADDER_UP))
		{
			offer(ladder->m_aheadTopArea, area);
			offer(ladder->m_leftTopArea, area);
			offer(ladder->m_rightTopArea, area);
		}
		for (const CNavLadderSpan* ladder : area->LadderSpans(NAV_LADDER_DOWN))
			offer(ladder->m_footArea, area);
	}
}

void EditMarkUnnamed()
{
	if (!StandardConditions() || !GetActiveNavArea() || !g_edit.hoverArea)
		return;
	if (g_edit.markArea)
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
	g_edit.markCorner = NAV_CORNERS;
	if (!first)
	{
		Play("EDIT_MARK_UNNAMED.NoMarkedArea");
		return;
	}
	g_edit.markArea = first;
	Play("EDIT_MARK_UNNAMED.MarkedArea");
	Msg("Marked Area is connected to %d other Areas - there are %d total unnamed areas\n", first->ConnectionCount(),
		unnamed);
}

#define NAV_EDIT_COMMAND(name, body, help)                                                                             \
	void CC_##name()                                                                                                   \
	{                                                                                                                  \
		if (Operator())                                                                                                \
			body;                                                                                                      \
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
	const bool wanted = Argc() == 2 ? atoi(Argv(1)) != 0 : true;
	if (wanted != g_edit.placeMode)
		EditTogglePlaceMode();
}
ConCommand cmd_nav_set_place_mode("nav_set_place_mode", CC_nav_set_place_mode,
								  "Sets the editor into or out of Place mode. Place mode allows labelling of Area with "
								  "Place names.",
								  0x4004);
} // namespace
