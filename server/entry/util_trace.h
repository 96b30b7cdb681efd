#pragma once
// Traces for game code. Every trace through the engine carries a filter that
// the engine asks, for each entity or static prop the ray touches, whether the
// trace may hit it; the family below is shared by all server code. Filters are
// plain stack objects made for one trace: asked thousands of times a tick, they
// never allocate.
#include "brodel1/containers/utlvector.h"
#include "platform/engine/enginetrace.h"
#include "shared/physics/contents.h"

class CBaseEntity;
class IHandleEntity;
struct TraceResult;
struct Vector;

// The entity of a collision handle; null for a static prop (and for null).
CBaseEntity* UTIL_EntityFromHandle(IHandleEntity* handle);
inline CBaseEntity* UTIL_EntityFromHandle(const IHandleEntity* handle)
{
	return UTIL_EntityFromHandle(const_cast<IHandleEntity*>(handle));
}

// The two rules every simple filter applies first.
bool UTIL_StandardFilterRules(IHandleEntity* handle, int contentsMask);
// False when the touched thing must be skipped because of the pass entity:
// the pass entity itself, what it owns and what owns it.
bool UTIL_PassEntityFilter(const IHandleEntity* touch, const IHandleEntity* pass);

// Hits everything; the base of the filters below.
class CTraceFilter : public ITraceFilter
{
public:
	int GetTraceType() const override { return TRACE_EVERYTHING; }
};

// Asks about entities only; the world and static geometry never reach it.
class CTraceFilterEntitiesOnly : public ITraceFilter
{
public:
	int GetTraceType() const override { return TRACE_ENTITIES_ONLY; }
};

// Meets the world and static geometry only.
class CTraceFilterWorldOnly : public ITraceFilter
{
public:
	bool ShouldHitEntity(IHandleEntity*, int) override { return false; }
	int GetTraceType() const override { return TRACE_WORLD_ONLY; }
};

// Skips the pass entity and its ownership pair; asks every other entity, and
// the game rules, whether it collides with the group and mask.
class CTraceFilterSimple : public CTraceFilter
{
public:
	CTraceFilterSimple(const IHandleEntity* passEntity, int collisionGroup);
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;
	// Replaces the entity traces pass through; the collision group stays. No derived filter overrides it.
	virtual void SetEntityToSkip(const IHandleEntity* passEntity);
	const IHandleEntity* GetPassEntity() const { return m_pPassEnt; }
	int GetCollisionGroup() const { return m_collisionGroup; }

protected:
	// The simple rules, with or without skipping what the pass entity owns or is owned by.
	bool HitsEntity(IHandleEntity* handle, int contentsMask, bool ownerTest);

private:
	const IHandleEntity* m_pPassEnt;
	CBaseEntity* m_pPassEntity; // the pass handle's entity, found once
	int m_collisionGroup;
};

// As the simple filter, but an entity the pass entity owns (or its owner) is hit too.
class CTraceFilterNoOwnerTest : public CTraceFilterSimple
{
public:
	using CTraceFilterSimple::CTraceFilterSimple;
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;
};

class CTraceFilterSkipTwoEntities : public CTraceFilterSimple
{
public:
	CTraceFilterSkipTwoEntities(const IHandleEntity* passEntity, const IHandleEntity* passEntity2, int collisionGroup)
		: CTraceFilterSimple(passEntity, collisionGroup), m_pPassEnt2(passEntity2)
	{
	}
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;

private:
	const IHandleEntity* m_pPassEnt2;
};

// Skips every handle of its list (and nothing for a pass entity of its own).
class CTraceFilterSimpleList : public CTraceFilterSimple
{
public:
	explicit CTraceFilterSimpleList(int collisionGroup) : CTraceFilterSimple(nullptr, collisionGroup) {}
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;
	void AddEntityToIgnore(IHandleEntity* handle) { m_PassEntities.AddToTail(handle); }

private:
	CUtlVector<IHandleEntity*> m_PassEntities;
};

// Only NPCs and players (and never the world).
class CTraceFilterOnlyNPCsAndPlayer : public CTraceFilterSimple
{
public:
	using CTraceFilterSimple::CTraceFilterSimple;
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;
	int GetTraceType() const override { return TRACE_ENTITIES_ONLY; }
};

class CTraceFilterNoNPCsOrPlayer : public CTraceFilterSimple
{
public:
	using CTraceFilterSimple::CTraceFilterSimple;
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;
};

// Line of sight: entities that do not block it are looked through.
class CTraceFilterLOS : public CTraceFilterSimple
{
public:
	using CTraceFilterSimple::CTraceFilterSimple;
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;
};

// For sweeping one entity: skips its whole hierarchy and the entities whose
// collisions with it the physics layer switched off.
class CTraceFilterEntity : public CTraceFilterSimple
{
public:
	CTraceFilterEntity(CBaseEntity* entity, int collisionGroup);
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;

private:
	CBaseEntity* m_pRootParent;
	CBaseEntity* m_pEntity;
	bool m_checkHash;
};

class CTraceFilterEntityIgnoreOther : public CTraceFilterEntity
{
public:
	CTraceFilterEntityIgnoreOther(CBaseEntity* entity, const IHandleEntity* ignore, int collisionGroup)
		: CTraceFilterEntity(entity, collisionGroup), m_pIgnoreOther(ignore)
	{
	}
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;

private:
	const IHandleEntity* m_pIgnoreOther;
};

// Water surfaces: never static props; entities only when they hold volume contents.
class CWaterTraceFilter : public CTraceFilter
{
public:
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;
};

// The standard rules and the pass entity's ownership pair, and nothing else.
class CTracePassFilter : public CTraceFilter
{
public:
	explicit CTracePassFilter(const IHandleEntity* passEntity) : m_pPassEnt(passEntity) {}
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;

private:
	const IHandleEntity* m_pPassEnt;
};

// --- traces -------------------------------------------------------------------------------------

// The entity a trace hit (the world's entity for world geometry), or null.
CBaseEntity* TraceHitEntity(const TraceResult& trace);
// A trace that went nowhere: zeroed, fraction 1, surface name "".
void UTIL_ClearTrace(TraceResult& trace);

void UTIL_TraceLine(const Vector& start, const Vector& end, unsigned int mask, const IHandleEntity* ignore,
					int collisionGroup, TraceResult* trace);
void UTIL_TraceLine(const Vector& start, const Vector& end, unsigned int mask, ITraceFilter* filter,
					TraceResult* trace);
void UTIL_TraceHull(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs, unsigned int mask,
					const IHandleEntity* ignore, int collisionGroup, TraceResult* trace);
void UTIL_TraceHull(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs, unsigned int mask,
					ITraceFilter* filter, TraceResult* trace);

// Sweeps the entity's collision shape from start to end, skipping its own hierarchy.
void UTIL_TraceEntity(CBaseEntity* entity, const Vector& start, const Vector& end, unsigned int mask,
					  TraceResult* trace);
void UTIL_TraceEntityWithFilter(CBaseEntity* entity, const Vector& start, const Vector& end, unsigned int mask,
								ITraceFilter* filter, TraceResult* trace);
void UTIL_TraceEntityIgnoreOther(CBaseEntity* entity, const Vector& start, const Vector& end, unsigned int mask,
								 const IHandleEntity* ignore, int collisionGroup, TraceResult* trace);
// A box ray against that one entity's model, all contents, solid or not, when it collides with the
// group; else a clear trace.
void UTIL_TraceAgainstEntity(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs,
					 CBaseEntity* entity, int collisionGroup, TraceResult* trace);
// Nothing solid (but the ignored entity) overlaps the box.
bool UTIL_IsBoxEmpty(const Vector& mins, const Vector& maxs, const IHandleEntity* ignore = nullptr);
// Shortens the trace to the hit boxes of live players within 60 units of the segment.
void UTIL_ClipTraceToNearbyPlayers(const IHandleEntity* skip1, const IHandleEntity* skip2, const Vector& start,
								   const Vector& end, unsigned int mask, TraceResult* trace);
