#include "server/physics/physics_hook.h"

#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "platform/brodel0/vprof.h"
#include "platform/engine/ivphysics.h"
#include "server/entity/saverestore_blockset.h"
#include "server/entry/gamesystem.h"

IPhysics* physics = nullptr;
IPhysicsCollision* physcollision = nullptr;
IPhysicsSurfaceProps* physprops = nullptr;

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
		physcollision = static_cast<IPhysicsCollision*>(
			factories.physicsFactory(VPHYSICS_COLLISION_INTERFACE_VERSION, nullptr));
		if (!physcollision)
			return false;
		physprops = static_cast<IPhysicsSurfaceProps*>(
			factories.physicsFactory(VPHYSICS_SURFACEPROPS_INTERFACE_VERSION, nullptr));
		return physprops != nullptr;
	}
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
