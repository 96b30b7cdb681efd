#include "server/entry/debugoverlay.h"

#include "platform/engine/ivdebugoverlay.h"
#include "server/entry/engine_interfaces.h"

void DebugOverlay_EntityText(int entityIndex, int lineOffset, const char* text, float duration, int r, int g, int b,
							 int a)
{
	if (debugoverlay)
		debugoverlay->AddEntityTextOverlay(entityIndex, lineOffset, duration, r, g, b, a, text);
}
