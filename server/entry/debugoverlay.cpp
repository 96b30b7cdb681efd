#include "server/entry/debugoverlay.h"

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/vector.h"
#include "platform/engine/debug_overlay.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_trace.h"

void DebugOverlay_EntityText(int entityIndex, int lineOffset, const char* text, float duration, int r, int g, int b,
							 int a)
{
	if (debugoverlay)
		debugoverlay->AddEntityTextOverlay(entityIndex, lineOffset, duration, r, g, b, a, text);
}

void DebugOverlay_BoxAngles(const Vector& origin, const Vector& mins, const Vector& maxs, const QAngle& angles, int r,
							int g, int b, int a, float duration)
{
	if (debugoverlay)
		debugoverlay->AddBoxOverlay(&origin.x, &mins.x, &maxs.x, &angles.x, r, g, b, a, duration);
}

void DebugOverlay_Box(const Vector& origin, const Vector& mins, const Vector& maxs, int r, int g, int b, int a,
					  float duration)
{
	DebugOverlay_BoxAngles(origin, mins, maxs, QAngle(0, 0, 0), r, g, b, a, duration);
}

void DebugOverlay_Line(const Vector& start, const Vector& end, int r, int g, int b, bool noDepthTest, float duration)
{
	if (debugoverlay)
		debugoverlay->AddLineOverlay(&start.x, &end.x, r, g, b, noDepthTest, duration);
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
	if (debugoverlay)
		debugoverlay->AddTriangleOverlay(&p1.x, &p2.x, &p3.x, r, g, b, a, noDepthTest, duration);
}

void DebugOverlay_Text(const Vector& origin, const char* text, float duration)
{
	if (debugoverlay)
		debugoverlay->AddTextOverlay(&origin.x, duration, text);
}

void DebugOverlay_Grid(const Vector& position)
{
	if (debugoverlay)
		debugoverlay->AddGridOverlay(&position.x);
}

// --- the persistent ring -------------------------------------------------------------------------

namespace
{
struct PersistentDebugLine
{
	Vector start;
	Vector end;
	int r = 255, g = 255, b = 255;
	bool noDepthTest = true;
	bool active = false;
};

constexpr int kPersistentLines = 20;
PersistentDebugLine g_PersistentLines[kPersistentLines];
int g_nNextPersistentLine = -1; // -1: the ring was never used

PersistentDebugLine& NextPersistentLine()
{
	if (g_nNextPersistentLine < 0)
		g_nNextPersistentLine = 0;
	PersistentDebugLine& line = g_PersistentLines[g_nNextPersistentLine];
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
	line.r = line.g = line.b = 255;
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
	for (const PersistentDebugLine& line : g_PersistentLines)
		if (line.active)
			DebugOverlay_Line(line.start, line.end, line.r, line.g, line.b, line.noDepthTest, 0.0f);
}

namespace
{
void CC_ClearDebugOverlays()
{
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
		entity->m_debugOverlays = 0;
	if (debugoverlay)
		debugoverlay->ClearAllOverlays();
}
ConCommand clear_debug_overlays("clear_debug_overlays", CC_ClearDebugOverlays, "clears debug overlays", 0);
} // namespace
