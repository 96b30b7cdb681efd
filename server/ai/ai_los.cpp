/*
 * Traces one line of sight for the AI, reading "ai_LOS_mode" on each call; in plain mode a filter
 * passed by the caller is not used.
 */
#include "server/ai/ai_los.h"

#include "brodel1/convar/convar.h"
#include "server/entry/util_trace.h"

void AI_LineOfSightTrace(const Vector& start, const Vector& end, CBaseEntity* ignore, TraceResult* trace,
						 ITraceFilter* filter)
{
	if (ai_LOS_mode.GetBool())
	{
		UTIL_TraceLine(start, end, 0x4081, ignore, 0, trace);
		return;
	}
	CTraceFilterLOS own(ignore, 0);
	UTIL_TraceLine(start, end, 0x2004081, filter ? filter : &own, trace);
}
