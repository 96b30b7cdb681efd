#pragma once
// Traces for game code: lines and entity sweeps through the engine's traces,
// with the simple pass-entity filter. The full filter family (the standard
// filter rules, NPC and player filters) arrives with the trace-filter work and
// takes these over.
#include "platform/engine/enginetrace.h"

class CBaseEntity;
class IHandleEntity;
struct TraceResult;
struct Vector;

// Skips the pass entity and what it owns or is owned by; asks every other
// entity, and the game rules, whether it collides with the group and mask.
class CTraceFilterSimple : public ITraceFilter
{
public:
	CTraceFilterSimple(const IHandleEntity* passEntity, int collisionGroup)
		: m_pPassEnt(passEntity), m_collisionGroup(collisionGroup)
	{
	}
	bool ShouldHitEntity(IHandleEntity* handleEntity, int contentsMask) override;
	int GetTraceType() const override { return TRACE_EVERYTHING; }

private:
	const IHandleEntity* m_pPassEnt;
	int m_collisionGroup;
};

// The entity a trace hit (the world's entity for world geometry), or null.
CBaseEntity* TraceHitEntity(const TraceResult& trace);
// A trace that went nowhere: fraction 1, no entity, not in solid.
void UTIL_ClearTrace(TraceResult& trace);
void UTIL_TraceLine(const Vector& start, const Vector& end, unsigned int mask, const IHandleEntity* ignore,
					int collisionGroup, TraceResult* trace);
// Sweeps the entity's collision box from start to end, ignoring the entity itself.
void UTIL_TraceEntity(CBaseEntity* entity, const Vector& start, const Vector& end, unsigned int mask,
					  TraceResult* trace);
