#pragma once
// The client's side of the shared entity-link and movement code: its entity
// class in full, its traces, and what its moves do besides the shared steps.
// It also gives the shared ragdoll code the bound physics interfaces and
// environment, its traces and clock.
#include "physics_types_binding.h"
#include "client/entry/c_baseentity.h"
#include "brodel1/math/collision.h"
#include "brodel1/mempool/mempool.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/gamesystems.h"
#include "client/physics/physics.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "shared/entity/string_t.h"

// Where fly moves read a surface's friction and elasticity.
inline IPhysicsSurfaceTable* SharedSurfaceProps() { return g_SurfaceProps; }
inline float SharedFrameTime() { return ClientFrameTime(); }
inline void SharedBeforePush(C_BaseEntity*) {}
// A client entity is swept whatever its parent and solidity.
inline bool SharedParentedNonSolidStaysPut() { return false; }
// The client keeps no trigger volumes of its own to cross; where the client moved an entity is
// where it is networked from now, so that falling back on the network origin keeps the move.
inline void SharedAfterSweepMove(C_BaseEntity* entity, const Vector&)
{
	entity->m_vecNetworkOrigin = entity->GetLocalOrigin();
	entity->m_angNetworkAngles = entity->GetLocalAngles();
}
inline void SharedEnterCustomMove() {}
// Client entities have no physics shadow to carry along.
inline void SharedFollowFlyMove(C_BaseEntity*, float) {}
// A client entity that its impact removed is deleted at once: the move stops there, by handle.
class SharedMoveWatch
{
public:
	explicit SharedMoveWatch(const C_BaseEntity* entity)
		: m_handle(entity->GetRefEHandle()), m_listed(ClientEntityFromHandle(m_handle) == entity)
	{
	}
	bool Gone() const { return Freed(); }
	bool Freed() const { return m_listed && !ClientEntityFromHandle(m_handle); }

private:
	CHandleBase m_handle;
	bool m_listed;
};
// A sound of the sound scripts from the entity (client/physics/c_physics_simulate.cpp).
void SharedEmitSound(C_BaseEntity* entity, const char* soundName);
// The physics the shared setup creates objects in and parses collision key text with.
inline IPhysics* SharedPhysicsEngine() { return g_PhysicsEngine; }
inline IPhysicsEnvironment* SharedPhysicsEnvironment() { return g_PhysicsEnvironment; }
inline IPhysicsShapes* SharedPhysicsCollision() { return g_PhysicsCollision; }
inline const char* SharedModelName(const C_BaseEntity* entity)
{
	return entity && entity->GetModelName() ? entity->GetModelName() : "";
}
inline IPhysicsPairSet* SharedPairHash() { return g_PhysicsPairHash; }
// Starting a ragdoll frees each element to move; only a forced start wakes them, the group's activation does not.
inline void SharedSwitchOnRagdollElement(IPhysicsObject* object) { object->EnableMotion(true); }
inline bool SharedRagdollGroupWakesElements() { return false; }
// A static model object is always made from the model's first collision piece.
inline int SharedStaticModelPiece(int) { return 0; }
// A static model object whose brush contents are set has its collision filter checked again.
inline bool SharedStaticContentsRecheckFilter() { return true; }
// When the world's first piece makes no object, the first solid block's object is the world's.
inline bool SharedWorldFallsBackToFirstSolid() { return true; }
// A kind without an instantiator is no kind on the client: creating it leaves its bit clear.
inline bool SharedDataObjectBitWithoutInstantiator() { return false; }
// The client's touch and ground link pools take another 512 and 2048 links each time they fill.
inline int SharedLinkPoolGrowth() { return CMemoryPool::GROW_SLOW; }


// Whether something other than owner lies on the line (the movement mask of an entity).
inline bool RagdollRayBlocked(const Vector& start, const Vector& end, const IHandleEntity* owner)
{
	if (!enginetrace)
		return false;
	Ray ray;
	ray.Init(start, end);
	CTraceFilterSimple filter(owner, 0);
	TraceResult trace;
	enginetrace->TraceRay(ray, 0x0200400B, &filter, &trace);
	return trace.fraction < 1.0f || trace.startsolid || trace.allsolid;
}

inline int RagdollTickCount() { return g_engineGlobals ? g_engineGlobals->tickcount : 0; }

// What prop data reads and writes of an entity, and the names it keeps. Only client-side props
// have health (client/physics/c_props.cpp).
inline string_t PropDataPooledString(const char* text)
{
	return string_t{GetGameStringPool()->AllocPooledString(text)};
}
// Asking for a model's index loads it.
inline void PropDataPrecacheModel(const char* name)
{
	if (modelinfo)
		modelinfo->GetModelIndex(name);
}
inline Vector PropDataBoxSize(C_BaseEntity* entity)
{
	return entity->CollisionProp()->m_vecMaxs - entity->CollisionProp()->m_vecMins;
}
int PropDataHealth(C_BaseEntity* entity);
void PropDataSetHealth(C_BaseEntity* entity, int health);
