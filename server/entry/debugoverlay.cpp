/*
 * Sends debug drawings to the engine's overlay service and builds crosses, arrows, diagonals and
 * ticked lines out of DebugOverlay_Line, so that their segments are culled one by one. Lines,
 * triangles and world texts pass through CulledForHost first; boxes, swept boxes, screen and
 * entity texts and the grid go straight to the service. Two players matter: the listen-server host
 * decides the culling, while the debug player supplies the view for tick marks and the ground
 * crosshair. Persistent lines wait in a ring and reach the screen only when
 * DrawPersistentDebugLines resends them.
 */
#include "server/entry/debugoverlay.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/vector.h"
#include "platform/engine/debug_overlay.h"
#include "server/entity/baseentity.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "shared/physics/contents.h"

namespace
{
// Squared distance beyond which the host is not shown a drawing (about 9487 units).
constexpr float kCullDistanceSqr = 90000000.0f;

// The player picked by the entity debug commands; the listen-server host until one picks.
int g_debugPlayerIndex = 1;

// True when the host would not see any of the points: all beyond the distance limit, or all behind
// its view. Without a host there is nobody to see them.
bool CulledForHost(std::initializer_list<Vector> points)
{
	CBasePlayer* host = DebugOverlay_HostPlayer();
	if (!host)
		return true;
	const Vector& origin = host->GetAbsOrigin();
	bool allFar = true;
	// One near point is enough to keep a drawing. Seen from the origin, a point at 9000 units
	// squares to 81000000 and is near; one at 9500 squares to 90250000 and is far.
	for (const Vector& point : points)
		allFar = allFar && (point - origin).LengthSqr() > kCullDistanceSqr;
	if (allFar)
		return true;
	// Only the half space in front of the host counts, not the field of view. With the host at the
	// origin looking along +x, a line from (-10, 0, 0) to (20, 0, 0) is kept for its second end,
	// and a point exactly sideways gives 0 and also counts as in front.
	Vector forward;
	host->EyeVectors(&forward);
	for (const Vector& point : points)
		if (DotProduct(forward, point - origin) >= 0.0f)
			return false;
	return true;
}
} // namespace

CBasePlayer* DebugOverlay_HostPlayer() { return UTIL_GetListenServerHost(); }

// The index is resolved anew at each call and the setter does not check it, so callers must be
// ready for null, as the tick-marked line and the ground crosshair are.
CBasePlayer* DebugOverlay_DebugPlayer() { return ToBasePlayer(UTIL_PlayerByIndex(g_debugPlayerIndex)); }

void DebugOverlay_SetDebugPlayerIndex(int index) { g_debugPlayerIndex = index; }

void DebugOverlay_EntityText(int entityIndex, int lineOffset, const char* text, float duration, int r, int g, int b,
							 int a)
{
	if (debugoverlay)
		debugoverlay->AddEntityTextOverlay(entityIndex, lineOffset, duration, r, g, b, a, text);
}

void DebugOverlay_BoxAngles(const Vector& origin, const Vector& mins, const Vector& maxs, const QAngle& angles, int r,
							int g, int b, int a, float duration)
{
	// The service gets the address of each first component, which relies on y and z following x in
	// memory.
	if (debugoverlay)
		debugoverlay->OverlayBox(&origin.x, &mins.x, &maxs.x, &angles.x, r, g, b, a, duration);
}

void DebugOverlay_Box(const Vector& origin, const Vector& mins, const Vector& maxs, int r, int g, int b, int a,
					  float duration)
{
	DebugOverlay_BoxAngles(origin, mins, maxs, QAngle(0, 0, 0), r, g, b, a, duration);
}

void DebugOverlay_Quad(const Vector& origin, const Vector& mins, const Vector& maxs, int r, int g, int b, bool,
					   float duration)
{
	DebugOverlay_Box(origin, mins, maxs, r, g, b, 0, duration);
}

void DebugOverlay_BoxDirection(const Vector& origin, const Vector& mins, const Vector& maxs, const Vector& direction,
							   int r, int g, int b, int a, float duration)
{
	// Only the yaw of the direction is used, so a sloping direction does not tilt the box: (0, -5,
	// 0) gives angles (0, 270, 0).
	if (debugoverlay)
		DebugOverlay_BoxAngles(origin, mins, maxs, QAngle(0, UTIL_VecToYaw(direction), 0), r, g, b, a, duration);
}

void DebugOverlay_EntityBounds(const CBaseEntity* entity, int r, int g, int b, int a, float duration)
{
	if (!debugoverlay || !entity)
		return;
	// The bounds are relative to the collision shape, so origin and angles must come from the same
	// collision property for the box to fit.
	const CCollisionProperty* collision = entity->CollisionProp();
	DebugOverlay_BoxAngles(collision->GetCollisionOrigin(), collision->OBBMins(), collision->OBBMaxs(),
						   collision->GetCollisionAngles(), r, g, b, a, duration);
}

void DebugOverlay_SweptBox(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs,
						   const QAngle& angles, int r, int g, int b, int a, float duration)
{
	if (debugoverlay)
		debugoverlay->AddSweptBoxOverlay(&start.x, &end.x, &mins.x, &maxs.x, &angles.x, r, g, b, a, duration);
}

void DebugOverlay_ScreenText(float x, float y, const char* text, int r, int g, int b, int a, float duration)
{
	if (debugoverlay)
		debugoverlay->AddScreenTextOverlay(x, y, duration, r, g, b, a, text);
}

void DebugOverlay_Line(const Vector& start, const Vector& end, int r, int g, int b, bool noDepthTest, float duration)
{
	if (debugoverlay && !CulledForHost({start, end}))
		debugoverlay->OverlayLine(&start.x, &end.x, r, g, b, noDepthTest, duration);
}

void DebugOverlay_RaisedLine(const Vector& start, const Vector& end, int r, int g, int b, bool noDepthTest,
							 float duration)
{
	const Vector raise(0.0f, 0.0f, 0.1f);
	DebugOverlay_Line(start + raise, end + raise, r, g, b, noDepthTest, duration);
}

void DebugOverlay_Triangle(const Vector& p1, const Vector& p2, const Vector& p3, int r, int g, int b, int a,
						   bool noDepthTest, float duration)
{
	if (debugoverlay && !CulledForHost({p1, p2, p3}))
		debugoverlay->AddTriangleOverlay(&p1.x, &p2.x, &p3.x, r, g, b, a, noDepthTest, duration);
}

void DebugOverlay_Text(const Vector& origin, const char* text, bool viewCheck, float duration)
{
	if (!debugoverlay || CulledForHost({origin}))
		return;
	// The host cannot be null here: without one, CulledForHost has already returned true.
	CBasePlayer* host = DebugOverlay_HostPlayer();
	if (viewCheck)
	{
		TraceResult trace;
		UTIL_TraceLine(host->EyePosition(), origin, HITS_OPAQUE, static_cast<const IHandleEntity*>(nullptr), 0,
					   &trace);
		// The trace may stop up to 10 units short, so a text on or just inside a surface still
		// shows. With a wall at x = 496, a text at x = 600 is about 104 units past the stop and is
		// dropped.
		if ((trace.endpos - origin).Length() > 10.0f)
			return;
	}
	debugoverlay->AddTextOverlay(&origin.x, duration, text);
}

void DebugOverlay_Grid(const Vector& position)
{
	if (debugoverlay)
		debugoverlay->AddGridOverlay(&position.x);
}

// --- shapes made of lines ------------------------------------------------------------------------

void DebugOverlay_BoxDiagonals(const Vector& origin, const Vector& mins, const Vector& maxs, int r, int g, int b,
							   bool noDepthTest, float duration)
{
	if (!debugoverlay)
		return;
	// Swapping one coordinate between the two ends leads to the next diagonal. Since z is never
	// swapped, low stays on the bottom face: for mins (-1, -2, -3) and maxs (1, 2, 3) it visits
	// (-1, -2), (1, -2), (1, 2) and (-1, 2), while high takes the opposite top corner.
	Vector low = origin + mins;
	Vector high = origin + maxs;
	DebugOverlay_Line(low, high, r, g, b, noDepthTest, duration);
	std::swap(low.x, high.x);
	DebugOverlay_Line(low, high, r, g, b, noDepthTest, duration);
	std::swap(low.y, high.y);
	DebugOverlay_Line(low, high, r, g, b, noDepthTest, duration);
	std::swap(low.x, high.x);
	DebugOverlay_Line(low, high, r, g, b, noDepthTest, duration);
}

void DebugOverlay_Cross3D(const Vector& position, float size, int r, int g, int b, bool noDepthTest, float duration)
{
	if (!debugoverlay)
		return;
	for (int axis = 0; axis < 3; ++axis)
	{
		Vector offset(0, 0, 0);
		offset[axis] = size;
		DebugOverlay_Line(position - offset, position + offset, r, g, b, noDepthTest, duration);
	}
}

void DebugOverlay_Cross3DOriented(const Vector& position, const QAngle& angles, float size, int r, int g, int b,
								  bool noDepthTest, float duration)
{
	if (!debugoverlay)
		return;
	Vector axes[3];
	AnglesToVectors(angles, &axes[0], &axes[1], &axes[2]);
	for (const Vector& axis : axes)
		DebugOverlay_Line(position - axis * size, position + axis * size, r, g, b, noDepthTest, duration);
}

void DebugOverlay_Cross3DOriented(const Matrix3x4& frame, float size, int intensity, bool noDepthTest,
								  float duration)
{
	if (!debugoverlay)
		return;
	Vector x, y, z, origin;
	// Columns 0 to 2 hold the axes and column 3 the position. The axes are not normalized, so a
	// scaled frame draws longer arms.
	MatrixGetColumn(frame, 0, x);
	MatrixGetColumn(frame, 1, y);
	MatrixGetColumn(frame, 2, z);
	MatrixGetColumn(frame, 3, origin);
	DebugOverlay_Line(origin - y * size, origin + y * size, 0, intensity, 0, noDepthTest, duration);
	DebugOverlay_Line(origin - x * size, origin + x * size, intensity, 0, 0, noDepthTest, duration);
	DebugOverlay_Line(origin - z * size, origin + z * size, 0, 0, intensity, noDepthTest, duration);
}

namespace
{
// The arrow outline around the shaft from start to end, side being the unit vector across it.
void DrawArrow(const Vector& start, const Vector& end, const Vector& direction, const Vector& side, float width, int r,
			   int g, int b, bool noDepthTest, float duration)
{
	// Seven points give six segments, and the tail stays open because nothing joins the last point
	// to the first. For width 10 from (0, 0, 0) to (100, 0, 0) the head starts at x = 90, the
	// shaft runs 5 units either side of the centre and the head's corners lie 10 out.
	const Vector head = end - direction * width;
	const Vector halfSide = side * (width * 0.5f);
	const Vector fullSide = side * width;
	const Vector outline[7] = {start - halfSide, head - halfSide, head - fullSide, end,
							   head + fullSide,  head + halfSide, start + halfSide};
	for (int i = 0; i < 6; ++i)
		DebugOverlay_Line(outline[i], outline[i + 1], r, g, b, noDepthTest, duration);
}
} // namespace

void DebugOverlay_HorzArrow(const Vector& start, const Vector& end, float width, int r, int g, int b, int,
							bool noDepthTest, float duration)
{
	if (!debugoverlay)
		return;
	Vector direction = end - start;
	NormalizeVector(direction);
	// The cross product with world up is level, which keeps the arrow flat: direction (1, 0, 0)
	// gives side (0, -1, 0). A direction straight up or down gives a zero side, and the outline
	// shrinks onto the shaft.
	const Vector side = CrossProduct(direction, Vector(0, 0, 1));
	DrawArrow(start, end, direction, side, width, r, g, b, noDepthTest, duration);
}

void DebugOverlay_VertArrow(const Vector& start, const Vector& end, float width, int r, int g, int b, int,
							bool noDepthTest, float duration)
{
	if (!debugoverlay)
		return;
	Vector direction = end - start;
	NormalizeVector(direction);
	Vector right, up;
	// Only up is used, as the direction across the shaft. For direction (1, 0, 0) and width 10 the
	// outline therefore starts at z = -5.
	VectorToBasis(direction, right, up);
	DrawArrow(start, end, direction, up, width, r, g, b, noDepthTest, duration);
}

void DebugOverlay_YawArrow(const Vector& start, float yaw, float length, float width, int r, int g, int b, int a,
						   bool noDepthTest, float duration)
{
	// The alpha has no effect, since the flat arrow ignores that parameter and lines carry no
	// alpha. Yaw 90 with length 100 puts the tip 100 units along +y.
	DebugOverlay_HorzArrow(start, start + UTIL_YawToVector(yaw) * length, width, r, g, b, a, noDepthTest, duration);
}

void DebugOverlay_TickMarkedLine(const Vector& start, const Vector& end, float tickDistance, int textInterval, int r,
								 int g, int b, bool noDepthTest, float duration)
{
	if (!debugoverlay)
		return;
	// The ticks need this player's view, so without one even the plain line is not drawn.
	CBasePlayer* player = DebugOverlay_DebugPlayer();
	if (!player)
		return;
	Vector direction = end - start;
	const float length = NormalizeVector(direction); // a line without length keeps a zero direction
	Vector view;
	player->EyeVectors(&view);
	// Ticks stand at right angles to both line and view, reaching 4 units each way when those two
	// are perpendicular. They shorten as the view turns along the line and shrink to a point when
	// it runs parallel.
	const Vector side = CrossProduct(direction, view * 4.0f);
	DebugOverlay_Line(start, end, r, g, b, noDepthTest, duration);
	// A tick distance of zero (or less) would never move along the line: such a line has no ticks.
	if (!(tickDistance > 0.0f))
		return;
	// Rounded down, so no tick passes the end: length 100 with distance 30 gives 3, and the loop
	// draws ticks 0 to 3 at 0, 30, 60 and 90 units. A zero length still draws tick 0.
	const int ticks = static_cast<int>(length / tickDistance);
	Vector point = start;
	int sinceLabel = 0;
	for (int tick = 0; tick <= ticks; ++tick)
	{
		const Vector from = point - side;
		const Vector to = point + side;
		// Without a label interval no tick is labelled.
		if (textInterval > 0 && ++sinceLabel == textInterval)
		{
			// Counting starts before tick 0, so an interval of 2 labels ticks 1 and 3, while an
			// interval of 1 labels tick 0 too.
			sinceLabel = 0;
			DebugOverlay_Line(from, to, 255, 255, 255, noDepthTest, duration);
			char label[16];
			// A 32-bit int needs at most 11 characters and the terminator, which fits in 16.
			snprintf(label, sizeof(label), "%i", tick);
			DebugOverlay_Text(from + Vector(0, 0, 8), label, true, 0.0f);
		}
		else
		{
			DebugOverlay_Line(from, to, r, g, b, noDepthTest, duration);
		}
		point += direction * tickDistance;
	}
}

void DebugOverlay_GroundCrosshair()
{
	if (!debugoverlay)
		return;
	CBasePlayer* player = DebugOverlay_DebugPlayer();
	if (!player)
		return;
	Vector forward;
	player->EyeVectors(&forward);
	const Vector eye = player->EyePosition();
	TraceResult trace;
	UTIL_TraceLine(eye, eye + forward * 2048.0f, HITS_SOLID, player, 0, &trace);
	// A fraction of 1 means nothing was hit. A normal with z above 0.5 belongs to a surface tilted
	// less than 60 degrees from level; walls have z near 0 and ceilings a negative one.
	if (trace.fraction == 1.0f || trace.plane.normal.z <= 0.5f)
		return;
	// These lines are depth tested, so they are lifted one unit to keep them from lying in the
	// floor itself.
	const Vector centre = trace.endpos + Vector(0, 0, 1);
	DebugOverlay_Line(centre + Vector(-6, 0, 0), centre + Vector(6, 0, 0), 255, 0, 0, false, 0.0f);
	DebugOverlay_Line(centre + Vector(0, -6, 0), centre + Vector(0, 6, 0), 255, 0, 0, false, 0.0f);
}

// --- the persistent ring -------------------------------------------------------------------------

namespace
{
// A slot is drawn once active is set, and nothing clears that flag again; a later line can only
// overwrite the slot.
struct PersistentDebugLine
{
	Vector start;
	Vector end;
	int r = 255, g = 255, b = 255;
	bool noDepthTest = true;
	bool active = false;
};

constexpr int kPersistentLines = 20;
PersistentDebugLine PersistentDebugLines[kPersistentLines];
int g_nNextPersistentLine = -1; // -1: the ring was never used

PersistentDebugLine& NextPersistentLine()
{
	if (g_nNextPersistentLine < 0)
		g_nNextPersistentLine = 0;
	// Hands out the slot and moves on, wrapping from 19 to 0, so a full ring gives up its oldest
	// line. The slot still holds that line's values, and the caller must set every field.
	PersistentDebugLine& line = PersistentDebugLines[g_nNextPersistentLine];
	g_nNextPersistentLine = (g_nNextPersistentLine + 1) % kPersistentLines;
	return line;
}
} // namespace

void AddPersistentDebugLine(const Vector& start, const Vector& end, bool noDepthTest, bool testLineOfSight)
{
	PersistentDebugLine& line = NextPersistentLine();
	line.start = start;
	line.end = end;
	line.noDepthTest = noDepthTest;
	line.active = true;
	// White has to be restored here, because a reused slot may still be red from a blocked line.
	line.r = line.g = line.b = 255;
	// The sight test runs once, when the line is added; later changes in the world do not recolour
	// it. Clearing green and blue leaves (255, 0, 0), and startsolid covers a start point already
	// inside something opaque.
	if (testLineOfSight && enginetrace)
	{
		TraceResult trace;
		UTIL_TraceLine(start, end, HITS_OPAQUE, static_cast<const IHandleEntity*>(nullptr), 0, &trace);
		if (trace.startsolid || trace.fraction < 1.0f)
			line.g = line.b = 0;
	}
}

void DrawPersistentDebugLines()
{
	if (g_nNextPersistentLine < 0)
		return;
	// Slots are walked in array order, not by age. Duration 0 means the lines must be sent again
	// for each frame, and culling is judged afresh each time.
	for (const PersistentDebugLine& line : PersistentDebugLines)
		if (line.active)
			DebugOverlay_Line(line.start, line.end, line.r, line.g, line.b, line.noDepthTest, 0.0f);
}

namespace
{
void CC_ClearDebugOverlays()
{
	// The entities' overlay bits are cleared even when the service is absent.
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
		entity->m_debugOverlays = 0;
	if (debugoverlay)
		debugoverlay->ClearAllOverlays();
}
ConCommand clear_debug_overlays("clear_debug_overlays", CC_ClearDebugOverlays, "clears debug overlays", 0);
} // namespace
