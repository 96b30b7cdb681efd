/*
 * Lifts debug lines by 0.1 on z and hands them to the engine's overlay. The trace form passes its
 * start position to the vector form, so both share the same lift and the same silent return when
 * no overlay exists.
 */
#include "client/player/movement_client.h"

#include "brodel1/convar/convar.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/debug_overlay.h"

ConVar r_visualizetraces("r_visualizetraces", "0", 0x4000);

void DebugOverlay_RaisedLine(const Vector& start, const Vector& end, int r, int g, int b, bool noDepthTest,
							 float duration)
{
	if (!debugoverlay)
		return;
	const Vector raise(0.0f, 0.0f, 0.1f);
	const Vector from = start + raise, to = end + raise;
	debugoverlay->OverlayLine(&from.x, &to.x, r, g, b, noDepthTest, duration);
}

void DebugOverlay_RaisedLine(const TraceResult& trace, const Vector& end, int r, int g, int b, bool noDepthTest,
							 float duration)
{
	DebugOverlay_RaisedLine(trace.startpos, end, r, g, b, noDepthTest, duration);
}
