#include "server/physics/physics_hook.h"

#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/vprof.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ivphysics.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entity/saverestore_blockset.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamesystem.h"
#include "server/player/movevars.h"

IPhysics* physics = nullptr;
IPhysicsCollision* physcollision = nullptr;
IPhysicsSurfaceProps* physprops = nullptr;
IPhysicsEnvironment* physenv = nullptr;
IPhysicsObjectPairHash* g_EntityCollisionHash = nullptr;
IPhysicsObject* g_PhysWorldObject = nullptr;
bool g_PhysicsRunFlag = true;

namespace
{
// Entities whose physics objects are shadows driven by the game.
CUtlVector<EHANDLE>* g_pShadowEntities = nullptr;
} // namespace

ConVar think_limit("think_limit", "10", FCVAR_REAPPLY_DEFAULT,
				   "Maximum think time in milliseconds, warning is printed if this is exceeded.");

namespace
{
class CPhysicsHook final : public CBaseGameSystem
{
public:
	bool Init() override
	{
		FactorySet factories;
		GetGlobalFactories(factories);
		if (!factories.physicsFactory)
			return false;
		physics = static_cast<IPhysics*>(factories.physicsFactory(VPHYSICS_INTERFACE_VERSION, nullptr));
		if (!physics)
			return false;
		physcollision =
			static_cast<IPhysicsCollision*>(factories.physicsFactory(VPHYSICS_COLLISION_INTERFACE_VERSION, nullptr));
		if (!physcollision)
			return false;
		physprops = static_cast<IPhysicsSurfaceProps*>(
			factories.physicsFactory(VPHYSICS_SURFACEPROPS_INTERFACE_VERSION, nullptr));
		return physprops != nullptr;
	}

	void LevelInitPreEntity() override
	{
		if (!physics)
			return;
		physenv = physics->CreateEnvironment();
		if (!physenv)
			return;
		g_EntityCollisionHash = physics->CreateObjectPairHash();
		FactorySet factories;
		GetGlobalFactories(factories);
		physenv->SetEngineFactory(factories.engineFactory);
		physenv->EnableDeleteQueue(true);
		physenv->SetSimulationTimestep(0.015f);
		physenv->SetGravity(Vector(0, 0, -sv_gravity.GetFloat()));
		g_pShadowEntities = new CUtlVector<EHANDLE>;
		m_paused = true;
	}

	void LevelInitPostEntity() override { m_paused = false; }

	void LevelShutdownPreEntity() override
	{
		if (physenv)
			physenv->SetQuickDelete(true);
	}

	void LevelShutdownPostEntity() override
	{
		if (!physenv)
			return;
		physics->DestroyEnvironment(physenv);
		physenv = nullptr;
		physics->DestroyObjectPairHash(g_EntityCollisionHash);
		g_EntityCollisionHash = nullptr;
		delete g_pShadowEntities;
		g_pShadowEntities = nullptr;
	}

	void FrameUpdatePostEntityThink() override
	{
		VPROF_BUDGET("CPhysicsHook::FrameUpdatePostEntityThink", "Physics");
		float interval = gpGlobals && gpGlobals->frametime > 0.0f ? gpGlobals->interval_per_tick : 0.0f;
		PhysFrame(interval);
	}

private:
	void PhysFrame(float dt)
	{
		if (!physenv || m_paused)
			return;
		if (dt > 1.0f || dt < 0.0f)
		{
			Msg("Reset physics clock\n");
			dt = 0.0f;
		}
		else if (dt > 0.1f)
		{
			dt = 0.1f;
		}
		physenv->Simulate(dt);
		PhysApplyQueuedDamage();

		int count = physenv->GetActiveObjectCount();
		if (count > 0)
		{
			CUtlVector<IPhysicsObject*> active;
			active.SetCount(count);
			physenv->GetActiveObjects(active.Base());
			for (int i = 0; i < count; ++i)
			{
				CBaseEntity* entity = static_cast<CBaseEntity*>(active[i]->GetGameData());
				if (!entity)
					continue;
				if (entity->CollisionProp()->SurroundingBoundsFollowPhysics())
					entity->CollisionProp()->MarkSurroundingBoundsDirty();
				entity->VPhysicsUpdate(active[i]);
			}
		}
		for (int i = 0; g_pShadowEntities && i < g_pShadowEntities->Count(); ++i)
		{
			CBaseEntity* entity = (*g_pShadowEntities)[i].Get();
			if (!entity)
			{
				Msg("Dangling pointer to physics entity!!!\n");
				continue;
			}
			IPhysicsObject* object = entity->VPhysicsGetObject();
			if (object && !object->IsAsleep())
				entity->VPhysicsShadowUpdate(object);
		}
	}

	bool m_paused = false;
};
CPhysicsHook g_PhysicsHook;

class CPhysSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "Physics"; }
};
CPhysSaveRestoreBlockHandler g_PhysSaveRestoreBlockHandler;

int g_maxRagdolls = -1;
} // namespace

IGameSystem* PhysicsGameSystem() { return &g_PhysicsHook; }
ISaveRestoreBlockHandler* GetPhysSaveRestoreBlockHandler() { return &g_PhysSaveRestoreBlockHandler; }

void CRagdollManager::LevelInit(const char*) { g_maxRagdolls = -1; }
int CRagdollManager::MaxRagdollCount() { return g_maxRagdolls; }

void PhysOnCleanupDeleteList()
{
	if (physenv)
		physenv->CleanupDeleteList();
}

bool PhysIsInCallback() { return physenv && physenv->IsInSimulation(); }

void PhysAddShadow(CBaseEntity* entity)
{
	if (g_pShadowEntities && entity && g_pShadowEntities->Find(entity->GetRefHandle()) < 0)
		g_pShadowEntities->AddToTail(entity->GetRefHandle());
}

void PhysRemoveShadow(CBaseEntity* entity)
{
	if (g_pShadowEntities && entity)
		g_pShadowEntities->FindAndRemove(entity->GetRefHandle());
}

void PhysForgetEntity(CBaseEntity* entity) { PhysRemoveShadow(entity); }

IPhysicsObject* FindPhysicsObjectByName(const char* name)
{
	if (!name || !name[0])
		return nullptr;
	IPhysicsObject* found = nullptr;
	bool warned = false;
	for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, name); entity;
		 entity = gEntList.FindEntityByName(entity, name))
	{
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
