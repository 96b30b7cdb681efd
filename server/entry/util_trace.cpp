/*
 * Decides what the server's traces may hit and hands those traces to the engine. The line and hull
 * overloads that take an ignored entity build a simple filter on the stack and forward to the
 * overloads that take a filter, and the engine calls that filter back while the trace runs. Most
 * derived filters put one test of their own before or after the simple rules, while the water and
 * pass filters do without them. Filters and trace results alike turn a handle into an entity
 * through one function, so a null entity has to be handled at each use.
 */
#include "server/entry/util_trace.h"

#include "brodel1/math/collision.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/istaticprops.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/baseentity.h"
#include "server/entity/hierarchy.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_shared.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/player/gamerules.h"
#include "server/world/world.h"

// The static prop test has to come before the cast: the cast is unchecked, and a static prop is no
// IServerUnknown to call through.
CBaseEntity* UTIL_EntityFromHandle(IHandleEntity* handle)
{
	if (!handle || (staticpropmgr && staticpropmgr->IsStaticProp(handle)))
		return nullptr;
	// Every other handle the server's traces meet is a server entity.
	return static_cast<IServerUnknown*>(handle)->GetBaseEntity();
}

namespace
{
// The standard rules for an entity (a static prop always passes them).
bool EntityPassesStandardRules(CBaseEntity* entity, unsigned int mask)
{
	// Only brush entities that are solid like the world stop a trace that does
	// not ask for other entities; the model is looked at only then.
	if (!(mask & CONTAINS_MONSTER))
	{
		int solid = entity->GetSolid();
		// Both solid kinds still go on to the model test, so a SHAPE_VPHYSICS entity with another
		// type of model is passed through. Without modelinfo, so is each entity that gets this
		// far.
		if (solid != SHAPE_BSP && solid != SHAPE_VPHYSICS)
			return false;
		if (!modelinfo || modelinfo->GetModelType(entity->GetModel()) != 1)
			return false;
	}
	if (!(mask & CONTAINS_WINDOW) && entity->m_nRenderMode != 0)
		return false;
	if (!(mask & CONTAINS_MOVEABLE) && entity->GetMoveType() == MOVETYPE_PUSH)
		return false;
	return true;
}

// A projectile and its owner never hit each other.
bool EntitiesPassOwnership(const CBaseEntity* touch, const CBaseEntity* pass)
{
	// Both pointers must be non-null, which the callers check first. Only direct ownership counts:
	// two projectiles of one owner can still hit each other.
	return touch->GetOwnerEntity() != pass && pass->GetOwnerEntity() != touch;
}
} // namespace

bool UTIL_StandardFilterRules(IHandleEntity* handle, int contentsMask)
{
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	return !entity || EntityPassesStandardRules(entity, static_cast<unsigned int>(contentsMask));
}

bool UTIL_PassEntityFilter(const IHandleEntity* touch, const IHandleEntity* pass)
{
	// Comes before the comparison below, so a null handle with a null pass entity passes instead
	// of counting as the same thing.
	if (!pass)
		return true;
	if (touch == pass)
		return false;
	CBaseEntity* touchEntity = UTIL_EntityFromHandle(touch);
	CBaseEntity* passEntity = UTIL_EntityFromHandle(pass);
	return !touchEntity || !passEntity || EntitiesPassOwnership(touchEntity, passEntity);
}

CTraceFilterSimple::CTraceFilterSimple(const IHandleEntity* passEntity, int collisionGroup)
	: m_pPassEnt(passEntity), m_pPassEntity(UTIL_EntityFromHandle(passEntity)), m_collisionGroup(collisionGroup)
{
}

// Both fields must change together: the handle serves the identity test and the entity the
// ownership test. A stale entity would keep the old ownership pair excluded.
void CTraceFilterSimple::SetEntityToSkip(const IHandleEntity* passEntity)
{
	m_pPassEnt = passEntity;
	m_pPassEntity = UTIL_EntityFromHandle(passEntity);
}

bool CTraceFilterSimple::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	return HitsEntity(handle, contentsMask, true);
}

bool CTraceFilterNoOwnerTest::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	return HitsEntity(handle, contentsMask, false);
}

bool CTraceFilterSimple::HitsEntity(IHandleEntity* handle, int contentsMask, bool ownerTest)
{
	// Compares raw handles, so a static prop can be the pass entity too. The null check keeps a
	// null handle from matching an unset pass entity.
	if (handle && handle == m_pPassEnt)
		return false;
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	// A static prop passes the standard rules and the pass entity, and is hit.
	if (!entity)
		return true;
	if (!EntityPassesStandardRules(entity, static_cast<unsigned int>(contentsMask)))
		return false;
	if (ownerTest && m_pPassEntity && !EntitiesPassOwnership(entity, m_pPassEntity))
		return false;
	if (!entity->ShouldCollide(m_collisionGroup, contentsMask))
		return false;
	// The entity has already agreed; the game rules can only veto. The trace's group goes first
	// and the entity's second, and without game rules the entity's answer stands.
	return !g_gameRules || g_gameRules->ShouldCollide(m_collisionGroup, entity->GetCollisionGroup());
}

bool CTraceFilterSkipTwoEntities::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	// The second entity gets the same ownership exclusion as the first; a null one excludes
	// nothing.
	return UTIL_PassEntityFilter(handle, m_pPassEnt2) && CTraceFilterSimple::ShouldHitEntity(handle, contentsMask);
}

bool CTraceFilterSimpleList::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	// Only the listed handles are skipped; what a listed entity owns can still be hit.
	if (m_PassEntities.Find(handle) != m_PassEntities.InvalidIndex())
		return false;
	return CTraceFilterSimple::ShouldHitEntity(handle, contentsMask);
}

bool CTraceFilterOnlyNPCsAndPlayer::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	if (!CTraceFilterSimple::ShouldHitEntity(handle, contentsMask))
		return false;
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	// A static prop gets through the simple rules but has no entity, so it is refused here; the
	// opposite filter below accepts it.
	return entity && (entity->IsNPC() || entity->IsPlayer());
}

bool CTraceFilterNoNPCsOrPlayer::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	if (!CTraceFilterSimple::ShouldHitEntity(handle, contentsMask))
		return false;
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	return !entity || (!entity->IsNPC() && !entity->IsPlayer());
}

bool CTraceFilterLOS::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	if (entity && !entity->BlocksLineOfSight())
		return false;
	return CTraceFilterSimple::ShouldHitEntity(handle, contentsMask);
}

// The hash is asked once here, which spares the pair lookup for an entity that has no entry. It
// also means m_checkHash is true only when the hash exists, so ShouldHitEntity can use the pointer
// unchecked. An entity first entered in the hash after construction goes unnoticed by this filter.
CTraceFilterEntity::CTraceFilterEntity(CBaseEntity* entity, int collisionGroup)
	: CTraceFilterSimple(entity, collisionGroup), m_pRootParent(GetRootMoveParent(entity)), m_pEntity(entity),
	  m_checkHash(g_EntityCollisionHash && g_EntityCollisionHash->IsObjectInHash(entity))
{
}

bool CTraceFilterEntity::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	if (m_pRootParent && entity)
	{
		if (GetRootMoveParent(entity) == m_pRootParent)
			return false;
		// Wider than the simple ownership test: something owned by any member of the hierarchy is
		// skipped, even when it is not attached to it.
		CBaseEntity* owner = entity->GetOwnerEntity();
		if (owner && GetRootMoveParent(owner) == m_pRootParent)
			return false;
	}
	if (m_checkHash && entity && g_EntityCollisionHash->IsObjectPairInHash(m_pEntity, entity))
		return false;
	return CTraceFilterSimple::ShouldHitEntity(handle, contentsMask);
}

bool CTraceFilterEntityIgnoreOther::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	return handle != m_pIgnoreOther && CTraceFilterEntity::ShouldHitEntity(handle, contentsMask);
}

bool CWaterTraceFilter::ShouldHitEntity(IHandleEntity* handle, int)
{
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	// The mask, collision group and ownership have no say; the flag alone decides.
	return entity && (entity->GetSolidFlags() & SOLIDF_VOLUME_CONTENTS);
}

bool CTracePassFilter::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	return UTIL_StandardFilterRules(handle, contentsMask) && UTIL_PassEntityFilter(handle, m_pPassEnt);
}

// --- traces -----------------------------------------------------------------------------------------

CBaseEntity* TraceHitEntity(const TraceResult& trace) { return UTIL_EntityFromHandle(trace.m_pEnt); }

bool TraceResult::DidHitWorld() const
{
	CBaseEntity* hit = TraceHitEntity(*this);
	return hit && hit == GetWorldEntity();
}

// A handle that resolves to no entity makes both this and DidHitWorld false, so one is not the
// negation of the other.
bool TraceResult::DidHitNonWorldEntity() const { return TraceHitEntity(*this) && !DidHitWorld(); }

int TraceResult::GetEntityIndex() const
{
	CBaseEntity* hit = TraceHitEntity(*this);
	return hit ? hit->entindex() : -1;
}

void UTIL_ClearTrace(TraceResult& trace)
{
	trace = TraceResult();
	// A zeroed fraction would read as a trace blocked at its very start.
	trace.fraction = 1.0f;
	trace.surface.name = "";
}

void UTIL_TraceLine(const Vector& start, const Vector& end, unsigned int mask, const IHandleEntity* ignore,
					int collisionGroup, TraceResult* trace)
{
	CTraceFilterSimple filter(ignore, collisionGroup);
	UTIL_TraceLine(start, end, mask, &filter, trace);
}

void UTIL_TraceLine(const Vector& start, const Vector& end, unsigned int mask, ITraceFilter* filter,
					TraceResult* trace)
{
	Ray ray;
	ray.Init(start, end);
	enginetrace->TraceRay(ray, mask, filter, trace);
}

void UTIL_TraceHull(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs, unsigned int mask,
					const IHandleEntity* ignore, int collisionGroup, TraceResult* trace)
{
	CTraceFilterSimple filter(ignore, collisionGroup);
	UTIL_TraceHull(start, end, mins, maxs, mask, &filter, trace);
}

void UTIL_TraceHull(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs, unsigned int mask,
					ITraceFilter* filter, TraceResult* trace)
{
	Ray ray;
	ray.Init(start, end, mins, maxs);
	enginetrace->TraceRay(ray, mask, filter, trace);
}

void UTIL_TraceEntityWithFilter(CBaseEntity* entity, const Vector& start, const Vector& end, unsigned int mask,
								ITraceFilter* filter, TraceResult* trace)
{
	CCollisionProperty* collision = entity->CollisionProp();
	enginetrace->SweepCollideable(collision, start, end, collision->GetCollisionAngles(), mask, filter, trace);
}

void UTIL_TraceEntity(CBaseEntity* entity, const Vector& start, const Vector& end, unsigned int mask,
					  TraceResult* trace)
{
	// The entity's own collision group is used here, whereas UTIL_TraceEntityIgnoreOther takes the
	// group from its caller.
	CTraceFilterEntity filter(entity, entity->CollisionProp()->GetCollisionGroup());
	UTIL_TraceEntityWithFilter(entity, start, end, mask, &filter, trace);
}

void UTIL_TraceEntityIgnoreOther(CBaseEntity* entity, const Vector& start, const Vector& end, unsigned int mask,
								 const IHandleEntity* ignore, int collisionGroup, TraceResult* trace)
{
	CTraceFilterEntityIgnoreOther filter(entity, ignore, collisionGroup);
	UTIL_TraceEntityWithFilter(entity, start, end, mask, &filter, trace);
}

void UTIL_TraceAgainstEntity(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs,
					 CBaseEntity* entity, int collisionGroup, TraceResult* trace)
{
	if (!entity || !entity->ShouldCollide(collisionGroup, static_cast<int>(HITS_ALL)))
	{
		*trace = TraceResult();
		trace->fraction = 1.0f;
		return;
	}
	Ray ray;
	ray.Init(start, end, mins, maxs);
	enginetrace->ClipRayToCollideable(ray, HITS_ALL, entity->GetCollideable(), trace);
}

bool UTIL_IsBoxEmpty(const Vector& mins, const Vector& maxs, const IHandleEntity* ignore)
{
	// The hull is given relative to its centre. A box from (0,0,0) to (32,32,72) gives half
	// extents and centre (16,16,36), traced as -16..16, -16..16, -36..36 around that point.
	Vector halfExtents = (maxs - mins) * 0.5f;
	Vector centre = mins + halfExtents;
	TraceResult trace;
	UTIL_TraceHull(centre, centre, -halfExtents, halfExtents, HITS_SOLID, ignore, 0, &trace);
	// Start and end are the same point, so the fraction alone is not enough: the two solid flags
	// report a box that already begins inside something.
	return trace.fraction == 1.0f && !trace.allsolid && !trace.startsolid;
}

void UTIL_ClipTraceToNearbyPlayers(const IHandleEntity* skip1, const IHandleEntity* skip2, const Vector& start,
								   const Vector& end, unsigned int mask, TraceResult* trace)
{
	// The caller must pass a trace already filled in for the same start and end, since fractions
	// are only comparable along one segment.
	float smallest = trace->fraction;
	int maxClients = g_engineGlobals ? g_engineGlobals->maxClients : 0;
	// Player indices run from 1 to maxClients inclusive.
	for (int i = 1; i <= maxClients; ++i)
	{
		CBaseEntity* player = UTIL_PlayerByIndex(i);
		if (!player || player == skip1 || player == skip2 || player->GetLifeState() != LIFESTATE_ALIVE)
			continue;
		float distance = UTIL_SignedDistanceToSegment(player->WorldSpaceCenter(), start, end);
		// Measured from the player's centre, before the costlier engine clip. Exactly 60 is kept;
		// 60.5 and negative results are dropped.
		if (distance < 0.0f || distance > 60.0f)
			continue;
		Ray ray;
		ray.Init(start, end);
		TraceResult clip;
		// The hit box bit is added so that hit boxes are tested even when the caller's mask lacks
		// it.
		enginetrace->ClipRayToEntity(ray, mask | CONTAINS_HITBOX, player, &clip);
		// The nearest hit wins whatever the player order: from 0.8, clips of 0.6, 0.4 and 0.5
		// leave 0.4. The whole result is copied, so the entity and surface match the new fraction;
		// a tie keeps the earlier hit.
		if (clip.fraction < smallest)
		{
			*trace = clip;
			smallest = clip.fraction;
		}
	}
}
