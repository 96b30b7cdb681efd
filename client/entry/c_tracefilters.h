#pragma once
// Trace filters as they read client entities, the trace-result queries and the
// allocator pair the shared code uses on the client.
#include <cstddef>

#include "brodel1/math/vector.h"
#include "platform/engine/enginetrace.h"
#include "shared/physics/contents.h"

class C_BaseEntity;
class IHandleEntity;
struct TraceResult;

// The one contents bit the filter rules read beyond the shared ones.
enum : int
{
	CONTAINS_MONSTERCLIP = 0x20000,
};

// A handle without a client entity (the world's parts, static props) is hit; an
// entity that is not a solid brush model needs CONTAINS_MONSTER, a pushed one CONTAINS_MOVEABLE.
bool UTIL_StandardFilterRules(IHandleEntity* handleEntity, int contentsMask);
// False for the pass entity itself and between an entity and its owner.
bool UTIL_PassEntityFilter(IHandleEntity* touched, IHandleEntity* pass);

class CTraceFilterSimple : public ITraceFilter
{
public:
	CTraceFilterSimple(const IHandleEntity* passEntity, int collisionGroup)
		: m_pPassEnt(passEntity), m_collisionGroup(collisionGroup)
	{
	}
	bool ShouldHitEntity(IHandleEntity* handleEntity, int contentsMask) override;
	int GetTraceType() const override { return TRACE_EVERYTHING; }
	void SetPassEntity(const IHandleEntity* passEntity) { m_pPassEnt = passEntity; }
	const IHandleEntity* GetPassEntity() const { return m_pPassEnt; }
	int GetCollisionGroup() const { return m_collisionGroup; }

private:
	const IHandleEntity* m_pPassEnt;
	int m_collisionGroup;
};

class CTraceFilterSkipTwoEntities : public CTraceFilterSimple
{
public:
	CTraceFilterSkipTwoEntities(const IHandleEntity* passEntity, const IHandleEntity* passEntity2, int collisionGroup)
		: CTraceFilterSimple(passEntity, collisionGroup), m_pPassEnt2(passEntity2)
	{
	}
	bool ShouldHitEntity(IHandleEntity* handleEntity, int contentsMask) override;

private:
	const IHandleEntity* m_pPassEnt2;
};

// Line of sight: only entities that block it count.
class CTraceFilterLOS : public CTraceFilterSkipTwoEntities
{
public:
	using CTraceFilterSkipTwoEntities::CTraceFilterSkipTwoEntities;
	bool ShouldHitEntity(IHandleEntity* handleEntity, int contentsMask) override;
};

// Skips every entity of a list besides the pass entity.
class CTraceFilterSimpleList : public CTraceFilterSimple
{
public:
	using CTraceFilterSimple::CTraceFilterSimple;
	bool ShouldHitEntity(IHandleEntity* handleEntity, int contentsMask) override;
	void AddEntityToIgnore(IHandleEntity* entity);

private:
	static constexpr int kMaxIgnored = 32;
	IHandleEntity* m_ignored[kMaxIgnored] = {};
	int m_count = 0;
};

// The client entity at index when it is a player, else null.
C_BaseEntity* PlayerEntityByIndex(int index);

// The hit entity's index, -1 without one.
int HitEntityIndex(const TraceResult& trace);
bool HitWorld(const TraceResult& trace);
bool HitNonWorldEntity(const TraceResult& trace);
// The client entity a trace hit (the world's for world geometry), or null.
C_BaseEntity* TraceHitEntity(const TraceResult& trace);
inline bool DidHitWorld(const TraceResult& trace) { return HitWorld(trace); }

// A line or a box swept through the engine's client traces, asking the filter which entities count.
void UTIL_TraceLineFiltered(const Vector& start, const Vector& end, unsigned int mask, ITraceFilter* filter,
							TraceResult* trace);
void UTIL_TraceHullFiltered(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs,
							unsigned int mask, ITraceFilter* filter, TraceResult* trace);

// A line through the engine's client traces, skipping the ignored entity (none for null).
void UTIL_TraceLine(const Vector& start, const Vector& end, unsigned int mask, const IHandleEntity* ignore,
					int collisionGroup, TraceResult* trace);
// A box swept through the engine's client traces, skipping the ignored entity.
void UTIL_TraceHull(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs, unsigned int mask,
					const IHandleEntity* ignore, int collisionGroup, TraceResult* trace);

// The entity's collision box swept from start to end, ignoring the entity, in its collision group.
void UTIL_TraceEntity(C_BaseEntity* entity, const Vector& start, const Vector& end, unsigned int mask,
					  TraceResult* trace);
// Nothing hit: fraction 1 and an empty surface name.
void UTIL_ClearTrace(TraceResult& trace);

class VAllocator
{
public:
	virtual void* Alloc(size_t size) = 0;
	virtual void Free(void* memory) = 0;

protected:
	~VAllocator() = default;
};

// The host support library's heap; null for a size of 0.
class VStdAllocator final : public VAllocator
{
public:
	void* Alloc(size_t size) override;
	void Free(void* memory) override;
};
