#pragma once
// "ai_LOS_mode": non-zero makes sight tests trace with a plain filter that
// ignores only the looking entity instead of looking through see-through ones.
class CBaseEntity;
class ConVar;
class ITraceFilter;
struct Vector;
struct TraceResult;

extern ConVar ai_LOS_mode;

// A line of sight from start to end as the AI traces it: with "ai_LOS_mode" a
// plain line that skips `ignore`; else through see-through entities (the filter
// given, or a line-of-sight filter skipping `ignore`), characters blocking it.
void AI_LineOfSightTrace(const Vector& start, const Vector& end, CBaseEntity* ignore, TraceResult* trace,
						 ITraceFilter* filter = nullptr);
