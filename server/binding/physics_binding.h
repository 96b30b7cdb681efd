#pragma once
// The server's side of the shared entity-link and movement code: its entity
// class in full, its traces, and what its moves do besides the shared steps.
// It also gives the shared ragdoll code the bound physics interfaces and
// environment, its traces and clock.
#include "physics_types_binding.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/baseentity.h"
#include "brodel1/math/collision.h"
#include "brodel1/mempool/mempool.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util_trace.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solids.h"

// Where fly moves read a surface's friction and elasticity.
inline IPhysicsSurfaceTable* SharedSurfaceProps() { return physprops; }
inline float SharedFrameTime() { return g_engineGlobals ? g_engineGlobals->frametime : 0.0f; }
// Before a push: a parented entity is not meant to be pushed, and says so.
inline void SharedBeforePush(CBaseEntity* entity)
{
	QV_PROFILE("CBaseEntity::PhysicsPushEntity");
	if (entity->GetMoveParent())
		Warning("pushing entity (%s) that has m_pMoveParent!\n", entity->GetClassname());
}
// A parented entity that is not solid is not swept at all.
inline bool SharedParentedNonSolidStaysPut() { return true; }
// After a swept move: the triggers the entity passed through are touched.
inline void SharedAfterSweepMove(CBaseEntity* entity, const Vector& previousOrigin)
{
	entity->TouchTriggersAfterMove(&previousOrigin);
}
inline void SharedEnterCustomMove() { QV_PROFILE("CBaseEntity::PhysicsCustom"); }
// After a fly move: a physics shadow follows the entity.
inline void SharedFollowFlyMove(CBaseEntity* entity, float frameTime)
{
	if (IPhysicsObject* physics = entity->VPhysicsGetObject())
		physics->UpdateShadow(entity->GetAbsOrigin(), QAngle(0, 0, 0), true, frameTime);
}
// An entity whose edict was freed moves no further; one only marked for removal ends its move. Its
// object outlives the tick.
class SharedMoveWatch
{
public:
	explicit SharedMoveWatch(const CBaseEntity* entity) : m_entity(entity) {}
	bool Gone() const { return !m_entity->edict(); }
	bool Freed() const { return false; }

private:
	const CBaseEntity* m_entity;
};
// A sound of the sound scripts from the entity.
inline void SharedEmitSound(CBaseEntity* entity, const char* soundName) { entity->EmitSound(soundName); }
// The physics the shared setup creates objects in and parses collision key text with.
inline IPhysics* SharedPhysicsEngine() { return physics; }
inline IPhysicsEnvironment* SharedPhysicsEnvironment() { return physenv; }
inline IPhysicsShapes* SharedPhysicsCollision() { return physcollision; }
inline const char* SharedModelName(const CBaseEntity* entity) { return entity ? STRING(entity->GetModelName()) : ""; }
// The set of pairs that never collide.
inline IPhysicsPairSet* SharedPairHash() { return g_EntityCollisionHash; }
// Starting a ragdoll switches each element's collisions on; activating its group wakes them all.
inline void SharedSwitchOnRagdollElement(IPhysicsObject* object) { object->EnableCollisions(true); }
inline bool SharedRagdollGroupWakesElements() { return true; }
// A static model object is made from the piece its solid block names.
inline int SharedStaticModelPiece(int solidIndex) { return solidIndex; }
// Its brush contents are set without a second look at its collision filter.
inline bool SharedStaticContentsRecheckFilter() { return false; }
// The world's object is the one made from its first piece, or none.
inline bool SharedWorldFallsBackToFirstSolid() { return false; }
// Creating a kind sets its bit first, even for a kind without an instantiator (nothing is made).
inline bool SharedDataObjectBitWithoutInstantiator() { return true; }
// The server's touch and ground link pools hold 512 and 2048 links and never grow.
inline int SharedLinkPoolGrowth() { return CMemoryPool::GROW_NONE; }

// Whether something other than owner lies on the line (the movement mask of an entity).
inline bool RagdollRayBlocked(const Vector& start, const Vector& end, const IHandleEntity* owner)
{
	TraceResult trace;
	UTIL_TraceLine(start, end, 0x0200400B, owner, 0, &trace);
	return trace.fraction < 1.0f || trace.startsolid || trace.allsolid;
}

inline int RagdollTickCount() { return g_engineGlobals ? g_engineGlobals->tickcount : 0; }

// What prop data reads and writes of an entity, and the names it keeps.
inline string_t PropDataPooledString(const char* text) { return AllocPooledString(text); }
inline void PropDataPrecacheModel(const char* name) { CBaseEntity::PrecacheModel(name); }
inline Vector PropDataBoxSize(CBaseEntity* entity)
{
	return entity->CollisionProp()->OBBMaxs() - entity->CollisionProp()->OBBMins();
}
inline int PropDataHealth(CBaseEntity* entity) { return entity->GetHealth(); }
// A prop given health by its data can break, so it is no longer kept from breaking.
inline void PropDataSetHealth(CBaseEntity* entity, int health)
{
	entity->SetHealth(health);
	if (health != 0)
		entity->RemoveSpawnFlags(0x2);
}
