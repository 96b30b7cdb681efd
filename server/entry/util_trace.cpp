#include "server/entry/util_trace.h"

#include "brodel1/math/collision.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/player/gamerules.h"

namespace
{
CBaseEntity* EntityOf(const IHandleEntity* handle)
{
	// Every entity the server's traces meet is a server entity.
	return handle ? const_cast<IServerUnknown*>(static_cast<const IServerUnknown*>(handle))->GetBaseEntity() : nullptr;
}
} // namespace

bool CTraceFilterSimple::ShouldHitEntity(IHandleEntity* handleEntity, int contentsMask)
{
	if (!handleEntity || handleEntity == m_pPassEnt)
		return false;
	CBaseEntity* entity = EntityOf(handleEntity);
	if (!entity)
		return false;
	if (CBaseEntity* pass = EntityOf(m_pPassEnt))
	{
		if (entity->GetOwnerEntity() == pass || pass->GetOwnerEntity() == entity)
			return false;
	}
	if (!entity->ShouldCollide(m_collisionGroup, contentsMask))
		return false;
	return !g_pGameRules || g_pGameRules->ShouldCollide(m_collisionGroup, entity->GetCollisionGroup());
}

CBaseEntity* TraceHitEntity(const TraceResult& trace) { return EntityOf(trace.m_pEnt); }

void UTIL_ClearTrace(TraceResult& trace)
{
	trace = TraceResult();
	trace.fraction = 1.0f;
}

void UTIL_TraceLine(const Vector& start, const Vector& end, unsigned int mask, const IHandleEntity* ignore,
					int collisionGroup, TraceResult* trace)
{
	Ray ray;
	ray.Init(start, end);
	CTraceFilterSimple filter(ignore, collisionGroup);
	enginetrace->TraceRay(ray, mask, &filter, trace);
}

void UTIL_TraceEntity(CBaseEntity* entity, const Vector& start, const Vector& end, unsigned int mask,
					  TraceResult* trace)
{
	Ray ray;
	ray.Init(start, end, entity->CollisionProp()->OBBMins(), entity->CollisionProp()->OBBMaxs());
	CTraceFilterSimple filter(entity, entity->GetCollisionGroup());
	enginetrace->TraceRay(ray, mask, &filter, trace);
}
