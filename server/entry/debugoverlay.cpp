#include "server/entry/debugoverlay.h"

#include "brodel1/math/vector.h"
#include "platform/engine/ivdebugoverlay.h"
#include "server/entry/engine_interfaces.h"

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
