// The physics hook: binds the physics engine, builds one environment per level
// with the world in it, steps it once per server frame after the entities have
// moved, hands the entities the results and plays the frame's impact sounds.
#include "server/physics/physics_hook.h"

#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/containers/utlvector.h"
#include "brodel1/interface/interface.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/soundscripts.h"
#include "server/sound/soundemittersystem.h"
#include "server/entity/baseentity.h"
#include "server/entity/entityhandlelist.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_game.h"
#include "shared/entry/gamesystem.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_solids.h"
#include "shared/movement/movement_vars.h"

IPhysics* physics = nullptr;
IPhysicsShapes* physcollision = nullptr;
IPhysicsSurfaceTable* physprops = nullptr;
// Null outside a level, so code that may run then, destructors among them, checks it first.
IPhysicsEnvironment* physenv = nullptr;
IPhysicsPairSet* g_EntityCollisionHash = nullptr;
IPhysicsObject* g_PhysWorldObject = nullptr;
bool g_PhysicsRunFlag = true;
float g_PhysAverageSimTime = 0.0f;

namespace
{
// Entities whose physics objects are shadows driven by the game.
CEntityList* g_pShadowEntities = nullptr;

void PhysTimescaleChanged(ConVar*, const char*)
{
	if (physenv)
		physenv->ResetSimulationClock();
}
} // namespace

ConVar think_limit("think_limit", "10", FCVAR_REAPPLY_DEFAULT,
				   "Maximum think time in milliseconds, warning is printed if this is exceeded.");
ConVar phys_speeds("phys_speeds", "0");
ConVar phys_timescale("phys_timescale", "1", 0, "Scale time for physics", PhysTimescaleChanged);

namespace
{
// A broken constraint tells the entity that owns it: through its own handler
// when it has one, else by the input "ConstraintBroken".
class CPhysConstraintEvents final : public IPhysicsConstraintEvent
{
public:
	void ConstraintBroken(IPhysicsConstraint* constraint) override
	{
		// The game data has to be a CBaseEntity pointer, as the motor stores it for its hinge. A
		// constraint without an owner is ignored.
		auto* entity = constraint ? static_cast<CBaseEntity*>(constraint->GetGameData()) : nullptr;
		if (!entity)
			return;
		if (auto* handler = dynamic_cast<IPhysicsConstraintEvent*>(entity))
			handler->ConstraintBroken(constraint);
		else
			entity->AcceptInput("ConstraintBroken", nullptr, nullptr, variant_t(), 0);
	}
};
CPhysConstraintEvents g_ConstraintEvents;

// One pending sound for each surface material: impacts of the same material in a frame are merged
// into one entry.
struct impactsound_t
{
	CBaseEntity* pGameData = nullptr;
	int entityIndex = 0;
	int soundChannel = 0;
	float volume = 0.0f;
	float impactSpeed = 0.0f;
	uint16_t surfaceProps = 0;
	uint16_t surfacePropsHit = 0;
	Vector origin;
};

class CPhysicsHook final : public CBaseGameSystem
{
public:
	// Binds the physics interfaces one after the other and fails at the first that is missing, so
	// later code can use all three pointers unchecked.
	bool Init() override
	{
		FactorySet factories;
		GetGlobalFactories(factories);
		if (!factories.physicsFactory)
			return false;
		physics = static_cast<IPhysics*>(factories.physicsFactory(QV_VERSION_PHYSICS, nullptr));
		if (!physics)
			return false;
		physcollision =
			static_cast<IPhysicsShapes*>(factories.physicsFactory(QV_VERSION_PHYSICS_SHAPES, nullptr));
		if (!physcollision)
			return false;
		physprops = static_cast<IPhysicsSurfaceTable*>(
			factories.physicsFactory(QV_VERSION_PHYSICS_SURFACE_TABLE, nullptr));
		if (!physprops)
			return false;
		surfaceprops::Init(physprops, filesystem);
		m_isFinalTick = true;
		return true;
	}

	// Builds the level's environment and world object before entities spawn, since they need both
	// to make their own physics objects.
	void LevelInitPreEntity() override
	{
		physenv = physics->CreateEnvironment();
		g_EntityCollisionHash = physics->CreateObjectPairHash();
		FactorySet factories;
		GetGlobalFactories(factories);
		physenv->SetEngineFactory(factories.engineFactory);
		// Deletions are queued, and PhysOnCleanupDeleteList later empties the queue.
		physenv->EnableDeleteQueue(true);
		physenv->SetCollisionSolver(&g_Collisions);
		physenv->SetCollisionEventHandler(&g_Collisions);
		physenv->SetConstraintEventHandler(&g_ConstraintEvents);
		physenv->SetObjectEventHandler(&g_Collisions);
		physenv->SetSimulationTimestep(0.015f);
		// The variable holds a positive strength, so it is negated to pull down the z axis.
		physenv->SetGravity(Vector(0, 0, -sv_gravity.GetFloat()));
		g_PhysAverageSimTime = 0.0f;
		// The engine keeps no static props of its own here: the world's boxes are all there is.
		CBaseEntity* world = CBaseEntity::FromEdictIndex(0);
		g_PhysWorldObject =
			PhysCreateWorld_Shared(world, modelinfo ? modelinfo->GetVCollide(1) : nullptr, g_PhysDefaultObjectParams);
		g_pShadowEntities = new CEntityList;
		PrecacheSurfaceSounds();
		// Holds stepping back while entities spawn; LevelInitPostEntity releases it.
		m_bPaused = true;
	}

	void LevelInitPostEntity() override { m_bPaused = false; }

	void LevelShutdownPreEntity() override
	{
		// Set before the entities go, because they are about to delete their physics objects in
		// bulk.
		if (physenv)
			physenv->SetQuickDelete(true);
	}

	void LevelShutdownPostEntity() override
	{
		// Without an environment no level was set up, and there is nothing to undo.
		if (!physenv)
			return;
		g_pPhysSaveRestoreManager->ForgetAllModels();
		g_Collisions.LevelShutdown();
		physics->DestroyEnvironment(physenv);
		// Cleared right after destruction, so that destructors running later skip their
		// controllers instead of handing them to a dead environment.
		physenv = nullptr;
		physics->DestroyObjectPairHash(g_EntityCollisionHash);
		g_EntityCollisionHash = nullptr;
		physics->DestroyAllCollisionSets();
		g_PhysWorldObject = nullptr;
		delete g_pShadowEntities;
		g_pShadowEntities = nullptr;
		m_impactSounds.RemoveAll();
		m_massCenterOverrides.Purge();
	}

	void FrameUpdatePostEntityThink() override
	{
		QV_PROFILE_BUDGET("CPhysicsHook::FrameUpdatePostEntityThink", "Physics");
		// When no frame time has passed the step is zero, but PhysFrame still runs its updates and
		// event handling.
		float interval = g_engineGlobals && g_engineGlobals->frametime > 0.0f ? g_engineGlobals->interval_per_tick : 0.0f;
		// On alternate ticks one frame covers two steps of a full tick each. The first is marked
		// as not final, so PhysIsFinalTick lets callers act once per frame.
		if (IsSimulatingOnAlternateTicks())
		{
			m_isFinalTick = false;
			PhysFrame(interval);
		}
		m_isFinalTick = true;
		PhysFrame(interval);
	}

	// Plays from the newest entry to the oldest, then empties the list, whether or not all of it
	// was played.
	void PreClientUpdate() override
	{
		// A sound whose script cannot be found ends the frame's playing.
		for (int i = m_impactSounds.Count() - 1; i >= 0; --i)
			if (!PlayImpactSound(m_impactSounds[i]))
				break;
		m_impactSounds.RemoveAll();
	}

	bool ShouldSimulate() const { return physenv && !m_bPaused; }
	bool IsFinalTick() const { return m_isFinalTick; }

	void PhysFrame(float dt)
	{
		if (!ShouldSimulate())
			return;
		// A step over one second or below zero is taken as a jump of the clock and becomes 0,
		// while one between 0.1 and 1 is cut to 0.1: 1.5 gives 0 and 0.5 gives 0.1.
		if (dt > 1.0f || dt < 0.0f)
		{
			Msg("Reset physics clock\n");
			dt = 0.0f;
		}
		else if (dt > 0.1f)
		{
			dt = 0.1f;
		}
		dt *= phys_timescale.GetFloat();
		// The cap is applied again because the time scale may lift the step over it: 0.015 at
		// scale 10 is 0.15 and becomes 0.1.
		if (dt > 0.1f)
			dt = 0.1f;

		bool timing = phys_speeds.GetBool();
		float start = timing && engine ? engine->Time() : 0.0f;
		// Touch events are buffered through the step and the entity updates; buffering ends before
		// FrameUpdate is called at the bottom.
		g_Collisions.BufferTouchEvents(true);
		physenv->Simulate(dt);

		int activeCount = physenv->GetActiveObjectCount();
		if (activeCount > 0)
		{
			m_active.SetCount(activeCount);
			physenv->GetActiveObjects(m_active.Base());
			for (int i = 0; i < activeCount; ++i)
			{
				CBaseEntity* entity = static_cast<CBaseEntity*>(m_active[i]->GetGameData());
				// Objects without an owning entity are simulated but have nobody to inform.
				if (!entity)
					continue;
				// Bounds that follow the physics object are stale once it has moved, so they are
				// marked before the entity's own update can ask for them.
				if (entity->CollisionProp()->SurroundingBoundsFollowPhysics())
					entity->CollisionProp()->MarkSurroundingBoundsDirty();
				entity->VPhysicsUpdate(m_active[i]);
			}
		}
		// The list is read before any update runs: an update may add or drop a shadow.
		EHANDLE shadows[ENTITY_LIST_POOL_SIZE];
		// Handles are collected rather than pointers, so an entity removed by an earlier update
		// reads as null below. Shadows beyond the array's size are left out.
		int count = 0;
		for (const entitem_t* item = g_pShadowEntities ? g_pShadowEntities->FirstItem() : nullptr;
			 item && count < ENTITY_LIST_POOL_SIZE; item = CEntityList::NextItem(item))
			shadows[count++] = CEntityList::ItemEntity(item);
		for (int i = 0; i < count; ++i)
		{
			CBaseEntity* entity = shadows[i].Get();
			if (!entity)
			{
				Msg("Dangling pointer to physics entity!!!\n");
				continue;
			}
			IPhysicsObject* object = entity->VPhysicsGetObject();
			// A sleeping shadow has not moved, so it needs no update.
			if (object && !object->IsAsleep())
				entity->VPhysicsShadowUpdate(object);
		}
		if (timing)
		{
			float elapsed = engine ? engine->Time() - start : 0.0f;
			if (elapsed < 0.0f)
				elapsed = 0.0f;
			// A running average that keeps four fifths of the old value: 2 ms followed by a step
			// of 7 ms gives 3 ms.
			g_PhysAverageSimTime = g_PhysAverageSimTime * 0.8f + elapsed * 0.2f;
			// Prints one more line when the count drops to zero, then stays silent while nothing
			// moves.
			if (m_lastActiveCount != 0 || activeCount != 0)
				Msg("Physics: %3d objects, %4.1fms / AVG: %4.1fms\n", activeCount, elapsed * 1000.0f,
					g_PhysAverageSimTime * 1000.0f);
			m_lastActiveCount = activeCount;
		}
		g_Collisions.BufferTouchEvents(false);
		g_Collisions.FrameUpdate();
	}

	// Merges an impact into the pending entry of its material or starts a new one. Volumes add up,
	// while the speed keeps its maximum.
	void AddImpactSound(CBaseEntity* entity, IPhysicsObject* object, int channel, int surfaceProps,
						int surfacePropsHit, float volume, float impactSpeed)
	{
		impactSpeed += 0.0001f;
		Vector origin;
		object->GetPosition(&origin, nullptr);
		for (int i = m_impactSounds.Count() - 1; i >= 0; --i)
		{
			impactsound_t& sound = m_impactSounds[i];
			if (sound.surfaceProps != static_cast<uint16_t>(surfaceProps))
				continue;
			// The impact replaces place, entity and channel only if it is louder than the sum so
			// far. After 0.4 and 0.3 the first keeps its place at 0.7; a following 0.8 takes over
			// and the sum becomes 1.5.
			if (volume > sound.volume)
			{
				sound.origin = origin;
				sound.pGameData = entity;
				sound.entityIndex = entity ? entity->entindex() : 0;
				sound.soundChannel = channel;
				sound.surfacePropsHit = static_cast<uint16_t>(surfacePropsHit);
			}
			sound.volume += volume;
			if (impactSpeed > sound.impactSpeed)
				sound.impactSpeed = impactSpeed;
			return;
		}
		impactsound_t& sound = m_impactSounds[m_impactSounds.AddToTail()];
		sound.pGameData = entity;
		sound.entityIndex = entity ? entity->entindex() : 0;
		sound.soundChannel = channel;
		sound.volume = volume;
		sound.impactSpeed = impactSpeed;
		sound.surfaceProps = static_cast<uint16_t>(surfaceProps);
		sound.surfacePropsHit = static_cast<uint16_t>(surfacePropsHit);
		sound.origin = origin;
	}

	void AddMassCenterOverride(const masscenteroverride_t& record)
	{
		// Records are matched by name, so one without a name could not be found again.
		if (record.entityName != STRING_NONE)
			m_massCenterOverrides.AddToTail(record);
	}

	// The first record for the entity's name, which it then consumes; false for none.
	bool TakeMassCenterOverride(CBaseEntity* entity, masscenteroverride_t& out)
	{
		if (entity->GetEntityName() == STRING_NONE)
			return false;
		for (int i = 0; i < m_massCenterOverrides.Count(); ++i)
		{
			if (m_massCenterOverrides[i].entityName != entity->GetEntityName())
				continue;
			// Copied out first, because the slot is then overwritten by the last record. This
			// removal is cheap but does not keep the order.
			out = m_massCenterOverrides[i];
			m_massCenterOverrides[i] = m_massCenterOverrides.Tail();
			m_massCenterOverrides.Remove(m_massCenterOverrides.Count() - 1);
			return true;
		}
		return false;
	}

	CUtlVector<IPhysicsObject*>& ActiveList() { return m_active; }

private:
	void PrecacheSurfaceSounds()
	{
		for (int i = 0; i < physprops->SurfacePropCount(); ++i)
		{
			const surfacedata_t* surface = physprops->GetSurfaceData(i);
			const uint16_t names[] = {surface->sounds.stepleft,     surface->sounds.stepright,
									  surface->sounds.impactSoft,   surface->sounds.impactHard,
									  surface->sounds.scrapeSmooth, surface->sounds.scrapeRough,
									  surface->sounds.bulletImpact, surface->sounds.rolling,
									  surface->sounds.breakSound,   surface->sounds.strainSound};
			// A zero index means that the surface has no such sound.
			for (uint16_t name : names)
				if (name)
					CBaseEntity::PrecacheScriptSound(physprops->GetString(name));
		}
	}

	// False when the sound's script is unknown.
	bool PlayImpactSound(const impactsound_t& sound)
	{
		const surfacedata_t* surface = physprops->GetSurfaceData(sound.surfaceProps);
		// A surface without a hard sound is skipped as a success, so the remaining sounds still
		// play.
		if (!surface || !surface->sounds.impactHard)
			return true;
		uint16_t name = surface->sounds.impactHard;
		const surfacedata_t* hit = physprops->GetSurfaceData(sound.surfacePropsHit);
		if (hit && surface->sounds.impactSoft)
		{
			// The soft sound is used when the surface hit is not hard enough, or when the impact
			// is too slow: a velocity threshold of 500 and a speed of 200 choose soft. A threshold
			// of 0 turns the speed test off.
			if (hit->audio.hardnessFactor < surface->audio.hardThreshold ||
				(surface->audio.hardVelocityThreshold > 0.0f &&
				 surface->audio.hardVelocityThreshold > sound.impactSpeed))
				name = surface->sounds.impactSoft;
		}
		const char* soundName = physprops->GetString(name);
		SoundScriptParameters script;
		if (!soundName || !CBaseEntity::GetParametersForSound(soundName, script, nullptr))
			return false;
		// Merged volumes can exceed 1, so they are capped before scaling the script's volume.
		const float volume = sound.volume > 1.0f ? 1.0f : sound.volume;
		CPASAttenuationFilter filter(sound.origin, SoundLevelToAttenuation(script.soundlevel));
		EmitSoundParams params;
		params.m_nChannel = sound.soundChannel;
		params.m_pSoundName = script.soundname;
		params.m_flVolume = script.volume * volume;
		params.m_SoundLevel = script.soundlevel;
		params.m_nPitch = script.pitch;
		params.m_nFlags = 0;
		// The sound is emitted with index 0 and its place is given here, so it comes from the
		// impact and not from an entity.
		params.m_pOrigin = &sound.origin;
		CBaseEntity::EmitSound(filter, 0, params);
		return true;
	}

	CUtlVector<impactsound_t> m_impactSounds;
	bool m_bPaused = false;
	bool m_isFinalTick = false;
	CUtlVector<masscenteroverride_t> m_massCenterOverrides;
	CUtlVector<IPhysicsObject*> m_active; // the step's active objects, kept for its memory
	int m_lastActiveCount = 0;
};
CPhysicsHook g_PhysicsHook;
} // namespace

IGameSystem* PhysicsGameSystem() { return &g_PhysicsHook; }

bool PhysShouldSimulate() { return g_PhysicsHook.ShouldSimulate(); }
bool PhysIsFinalTick() { return g_PhysicsHook.IsFinalTick(); }
void PhysFrame(float dt) { g_PhysicsHook.PhysFrame(dt); }

// Fills the same buffer that PhysFrame uses. The returned list is valid only until the next call
// or step, and callers must not free it.
int PhysGetActiveObjects(IPhysicsObject**& list)
{
	CUtlVector<IPhysicsObject*>& active = g_PhysicsHook.ActiveList();
	int count = physenv ? physenv->GetActiveObjectCount() : 0;
	active.SetCount(count);
	if (count > 0)
		physenv->GetActiveObjects(active.Base());
	list = active.Base();
	return count;
}

void PhysOnCleanupDeleteList()
{
	if (physenv)
		physenv->CleanupDeleteList();
}

// True during the engine's step and also while the collision handler reports that it is in a
// callback.
bool PhysIsInCallback() { return (physenv && physenv->IsInSimulation()) || g_Collisions.IsInCallback(); }

float PhysGetEntityMass(CBaseEntity* entity)
{
	IPhysicsObject* list[32];
	// A null entity weighs 0. At most 32 objects are counted, here and in the two functions below
	// that use such a list.
	int count = entity ? entity->VPhysicsGetObjectList(list, 32) : 0;
	float mass = 0.0f;
	for (int i = 0; i < count; ++i)
		mass += list[i]->GetMass();
	return mass;
}

void PhysAddShadow(CBaseEntity* entity)
{
	if (g_pShadowEntities && entity)
		g_pShadowEntities->AddEntity(entity);
}

void PhysRemoveShadow(CBaseEntity* entity)
{
	if (g_pShadowEntities && entity)
		g_pShadowEntities->DeleteEntity(entity);
}

void PhysForgetEntity(CBaseEntity* entity) { PhysRemoveShadow(entity); }

void PhysEnableFloating(IPhysicsObject* object, bool enable)
{
	if (!object)
		return;
	uint16_t flags = object->GetCallbackFlags();
	// Changes one bit and keeps the object's other callback flags.
	object->SetCallbackFlags(enable ? (flags | 0x1000) : (flags & ~0x1000));
}

// The object passed in only decides whether to act; if it can move, all the entity's listed
// objects are put to sleep.
void PhysForceEntityToSleep(CBaseEntity* entity, IPhysicsObject* object)
{
	if (!entity || !object || !object->IsMoveable())
		return;
	DevMsg(2, "Putting entity to sleep: %s\n", entity->GetClassname());
	IPhysicsObject* list[32];
	int count = entity->VPhysicsGetObjectList(list, 32);
	for (int i = 0; i < count; ++i)
	{
		// Velocity is cleared first, so that the object does not carry on with its old motion when
		// it wakes.
		PhysForceClearVelocity(list[i]);
		list[i]->Sleep();
	}
}

void PhysSetEntityPenetrationFlag(CBaseEntity* entity, bool on)
{
	if (!entity)
		return;
	IPhysicsObject* list[32];
	int count = entity->VPhysicsGetObjectList(list, 32);
	for (int i = 0; i < count; ++i)
	{
		if (list[i]->IsStatic())
			continue;
		uint16_t flags = list[i]->GetGameFlags();
		list[i]->SetGameFlags(on ? (flags | PHYSF_PENETRATING) : (flags & ~PHYSF_PENETRATING));
	}
}

// Returns the object of the first entity of that name that has one. More matches do not change the
// result; they are only reported.
IPhysicsObject* FindPhysicsObjectByName(const char* name)
{
	if (!name || !name[0])
		return nullptr;
	IPhysicsObject* found = nullptr;
	bool warned = false;
	for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, name); entity;
		 entity = gEntList.FindEntityByName(entity, name))
	{
		// After the second object has been reported, each further entity of the name is listed,
		// whether it has a physics object or not.
		if (warned)
		{
			DevWarning("Found %s\n", entity->GetClassname());
			continue;
		}
		IPhysicsObject* object = entity->VPhysicsGetObject();
		if (!object)
			continue;
		if (!found)
		{
			found = object;
			continue;
		}
		DevWarning("Physics entity/constraint attached to more than one entity with the name %s!!!\n", name);
		DevWarning("Found %s\n", entity->GetClassname());
		warned = true;
	}
	return found;
}

void PhysicsImpactSound(CBaseEntity* entity, IPhysicsObject* object, int channel, int surfaceProps, int surfacePropsHit,
						float volume, float impactSpeed)
{
	// The sound's place is read from the object, so an impact without one is dropped.
	if (object)
		g_PhysicsHook.AddImpactSound(entity, object, channel, surfaceProps, surfacePropsHit, volume, impactSpeed);
}

void PhysAddMassCenterOverride(const masscenteroverride_t& record) { g_PhysicsHook.AddMassCenterOverride(record); }

// Moves a solid's mass centre where a matching record asks for it. The record is used up even if
// no override results.
void PhysCheckMassCenterOverride(CBaseEntity* entity, PhysModelCollide_t* collide, solid_t& solid)
{
	masscenteroverride_t record;
	if (!entity || !g_PhysicsHook.TakeMassCenterOverride(entity, record))
		return;
	const Matrix3x4& toWorld = entity->EntityToWorldTransform();
	Vector offset;
	if (record.type == masscenteroverride_t::kPoint)
	{
		MatrixInverseTransformPoint(record.center, toWorld, offset);
	}
	else if (record.type == masscenteroverride_t::kAxis && collide && solid.index >= 0 &&
			 solid.index < collide->solidCount)
	{
		Vector massCenter, worldMassCenter;
		physcollision->CollideGetMassCenter(collide->solids[solid.index], &massCenter);
		MatrixTransformPoint(massCenter, toWorld, worldMassCenter);
		// Slides along the axis to the point nearest the solid's own mass centre. With centre
		// (0,0,0), axis (0,0,1) and mass centre (5,0,12), along is 12 and the result (0,0,12).
		// This holds for an axis of length 1.
		float along = DotProduct(worldMassCenter, record.axis) - DotProduct(record.center, record.axis);
		MatrixInverseTransformPoint(record.center + record.axis * along, toWorld, offset);
	}
	// An offset of up to 1/32 of a unit from the entity's origin counts as no override.
	if (offset.Length() > 0.03125f)
	{
		solid.massCenterOverride = offset;
		// The parameters point into the solid itself, so it must stay in place while they are
		// used; a copied solid would still point at the first one.
		solid.params.massCenterOverride = &solid.massCenterOverride;
	}
}
