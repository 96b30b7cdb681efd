/*
 * Decides which client entities a trace may hit, runs line and box traces through the engine with
 * those rules, and answers questions about the result. The trace helpers build a ray and pass a
 * filter to the engine, which calls back ShouldHitEntity with a handle and the contents mask. Each
 * filter adds its own refusals and then defers to its base class, ending in CTraceFilterSimple.
 * Handles are turned into client entities through g_EntityList, and one that has no client entity
 * is generally treated as something solid to hit.
 */
#include "client/entry/c_tracefilters.h"

#include "brodel1/math/collision.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_gamerules.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/movement_client.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/memalloc.h"
#include "platform/engine/modelinfo.h"

namespace
{
constexpr int kBrushModel = 1;

C_BaseEntity* EntityOf(const IHandleEntity* handleEntity)
{
	return handleEntity ? g_EntityList.GetBaseEntityFromHandle(handleEntity->GetRefHandle()) : nullptr;
}
} // namespace

bool UTIL_StandardFilterRules(IHandleEntity* handleEntity, int contentsMask)
{
	// The mask opens up kinds of entity. A player-like entity with a non-brush model is refused
	// unless the mask has CONTAINS_MONSTER, while a brush model with SHAPE_BSP gets past that test
	// without the bit. Transparent and pushed entities then need their own bits as well, so a
	// transparent pushed brush needs both CONTAINS_WINDOW and CONTAINS_MOVEABLE.
	C_BaseEntity* entity = EntityOf(handleEntity);
	if (!entity)
		return true;
	const int solid = entity->CollisionProp()->m_Solid;
	const model_t* model = modelinfo ? modelinfo->GetModel(entity->GetModelIndex()) : nullptr;
	// Without modelinfo or a model the entity counts as no brush, so it needs CONTAINS_MONSTER
	// whatever its solid type.
	const bool brush = model && modelinfo->GetModelType(model) == kBrushModel;
	if ((!brush || (solid != SHAPE_BSP && solid != SHAPE_VPHYSICS)) && !(contentsMask & CONTAINS_MONSTER))
		return false;
	if (entity->IsTransparent() && !(contentsMask & CONTAINS_WINDOW))
		return false;
	if (entity->GetMoveType() == MOVETYPE_PUSH && !(contentsMask & CONTAINS_MOVEABLE))
		return false;
	return true;
}

bool UTIL_PassEntityFilter(IHandleEntity* touched, IHandleEntity* pass)
{
	if (!pass)
		return true;
	// Comparing the raw handles first also catches a pass object that has no client entity.
	if (touched == pass)
		return false;
	C_BaseEntity* touchedEntity = EntityOf(touched);
	C_BaseEntity* passEntity = EntityOf(pass);
	// Ownership can only be compared between two client entities; anything else is hit.
	if (!touchedEntity || !passEntity)
		return true;
	// The same entity seen through another face (the engine's traces may hand back any of them).
	if (touchedEntity == passEntity)
		return false;
	// Ownership is checked in both directions. A projectile passes through the player who owns it
	// and the player's own trace passes through the projectile, but two projectiles of one owner
	// still hit each other.
	if (ClientEntityFromHandle(touchedEntity->GetOwnerEntityHandle()) == passEntity)
		return false;
	if (ClientEntityFromHandle(passEntity->GetOwnerEntityHandle()) == touchedEntity)
		return false;
	return true;
}

bool CTraceFilterSimple::ShouldHitEntity(IHandleEntity* handleEntity, int contentsMask)
{
	// The cheap mask and pass tests come first; the entity and then the game rules have the last
	// word on collision groups. Without game rules the entity's own answer stands.
	if (!UTIL_StandardFilterRules(handleEntity, contentsMask))
		return false;
	if (!UTIL_PassEntityFilter(handleEntity, const_cast<IHandleEntity*>(m_pPassEnt)))
		return false;
	C_BaseEntity* entity = EntityOf(handleEntity);
	if (!entity)
		return true;
	if (!entity->ShouldCollide(m_collisionGroup, contentsMask))
		return false;
	return !GameRules() || GameRules()->ShouldCollide(m_collisionGroup, entity->m_CollisionGroup);
}

bool CTraceFilterSkipTwoEntities::ShouldHitEntity(IHandleEntity* handleEntity, int contentsMask)
{
	// A null second entity refuses nothing, which leaves the behaviour of CTraceFilterSimple.
	if (!UTIL_PassEntityFilter(handleEntity, const_cast<IHandleEntity*>(m_pPassEnt2)))
		return false;
	return CTraceFilterSimple::ShouldHitEntity(handleEntity, contentsMask);
}

bool CTraceFilterLOS::ShouldHitEntity(IHandleEntity* handleEntity, int contentsMask)
{
	// Only what blocks sight stops a line-of-sight trace.
	C_BaseEntity* entity = EntityOf(handleEntity);
	if (entity && !entity->BlocksLOS())
		return false;
	return CTraceFilterSkipTwoEntities::ShouldHitEntity(handleEntity, contentsMask);
}

bool CTraceFilterSimpleList::ShouldHitEntity(IHandleEntity* handleEntity, int contentsMask)
{
	for (int i = 0; i < m_count; ++i)
	{
		// Handles are compared as pointers, so owners of listed entities are not skipped as they
		// are for the pass entity.
		if (m_ignored[i] == handleEntity)
			return false;
	}
	return CTraceFilterSimple::ShouldHitEntity(handleEntity, contentsMask);
}

void CTraceFilterSimpleList::AddEntityToIgnore(IHandleEntity* entity)
{
	// The list holds 32 entries; once it is full, further entities are not added and stay
	// hittable.
	if (m_count < kMaxIgnored)
		m_ignored[m_count++] = entity;
}

C_BaseEntity* PlayerEntityByIndex(int index)
{
	C_BaseEntity* entity = g_EntityList.GetBaseEntity(index);
	return entity && entity->IsPlayer() ? entity : nullptr;
}

int HitEntityIndex(const TraceResult& trace)
{
	C_BaseEntity* entity = EntityOf(trace.m_pEnt);
	return entity ? entity->entindex() : -1;
}

bool HitWorld(const TraceResult& trace)
{
	// The null test matters: with no hit and no world entity yet, both sides of the comparison
	// would be null and count as a world hit.
	return trace.m_pEnt && EntityOf(trace.m_pEnt) == g_EntityList.GetBaseEntity(0);
}

// A handle without a client entity, such as a static prop, counts as a non-world hit while the
// world entity exists, yet HitEntityIndex gives -1 for it. Do not take a true answer here as proof
// of a valid index.
bool HitNonWorldEntity(const TraceResult& trace) { return trace.m_pEnt && !HitWorld(trace); }

bool TraceResult::DidHitWorld() const { return HitWorld(*this); }
bool TraceResult::DidHitNonWorldEntity() const { return HitNonWorldEntity(*this); }
int TraceResult::GetEntityIndex() const { return HitEntityIndex(*this); }

C_BaseEntity* TraceHitEntity(const TraceResult& trace) { return EntityOf(trace.m_pEnt); }

namespace
{
// The ray from start to end through the engine's client traces; nothing hit without them.
void TraceRayFiltered(const Ray& ray, const Vector& start, const Vector& end, unsigned int mask, ITraceFilter* filter,
					  TraceResult* trace)
{
	*trace = TraceResult();
	// start and end are references read after the reset, so they must not point into the trace
	// being filled.
	trace->startpos = start;
	trace->endpos = end;
	if (enginetrace)
		enginetrace->TraceRay(ray, mask, filter, trace);
}
} // namespace

void UTIL_TraceLineFiltered(const Vector& start, const Vector& end, unsigned int mask, ITraceFilter* filter,
							TraceResult* trace)
{
	Ray ray;
	ray.Init(start, end);
	TraceRayFiltered(ray, start, end, mask, filter, trace);
}

void UTIL_TraceHullFiltered(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs,
							unsigned int mask, ITraceFilter* filter, TraceResult* trace)
{
	Ray ray;
	ray.Init(start, end, mins, maxs);
	TraceRayFiltered(ray, start, end, mask, filter, trace);
}

void UTIL_TraceLine(const Vector& start, const Vector& end, unsigned int mask, const IHandleEntity* ignore,
					int collisionGroup, TraceResult* trace)
{
	CTraceFilterSimple filter(ignore, collisionGroup);
	UTIL_TraceLineFiltered(start, end, mask, &filter, trace);
}

void UTIL_TraceHull(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs, unsigned int mask,
					const IHandleEntity* ignore, int collisionGroup, TraceResult* trace)
{
	CTraceFilterSimple filter(ignore, collisionGroup);
	UTIL_TraceHullFiltered(start, end, mins, maxs, mask, &filter, trace);
	// Only this helper draws; UTIL_TraceHullFiltered does not, even with r_visualizetraces set.
	if (enginetrace && r_visualizetraces.GetInt() != 0)
		DebugOverlay_RaisedLine(*trace, trace->endpos, 255, 255, 0, true, -1.0f);
}

void UTIL_TraceEntity(C_BaseEntity* entity, const Vector& start, const Vector& end, unsigned int mask,
					  TraceResult* trace)
{
	const CCollisionProperty* collision = entity->CollisionProp();
	// The box goes in as stored, without applying the entity's angles.
	UTIL_TraceHull(start, end, collision->m_vecMins, collision->m_vecMaxs, mask, entity, entity->m_CollisionGroup,
				   trace);
}

void UTIL_ClearTrace(TraceResult& trace)
{
	trace = TraceResult();
	trace.fraction = 1.0f;
	// Gives readers of the name a valid empty string.
	trace.surface.name = "";
}

void* VStdAllocator::Alloc(size_t size) { return size ? g_pMemAlloc->Alloc(size) : nullptr; }

void VStdAllocator::Free(void* memory)
{
	if (memory)
		g_pMemAlloc->Free(memory);
}
