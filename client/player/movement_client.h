#pragma once
// The client's side of the movement's library services: the debug line the
// movement draws when traces are shown, and the setting that shows them.
#include "brodel1/math/vector.h"

class ConVar;
struct TraceResult;

// "r_visualizetraces": every movement trace is drawn.
extern ConVar r_visualizetraces;

// A debug line through the engine's overlay, drawn a tenth of a unit above the path.
void DebugOverlay_RaisedLine(const Vector& start, const Vector& end, int r, int g, int b, bool noDepthTest,
							 float duration);
// A trace result drawn the same way: from where it started to the end point given.
void DebugOverlay_RaisedLine(const TraceResult& trace, const Vector& end, int r, int g, int b, bool noDepthTest,
							 float duration);
