#include "client/physics/physics.h"

#include "client/entry/saverestore.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/physics_engine.h"
#include "shared/entry/gamesystem.h"

IPhysics* g_PhysicsEngine = nullptr;
IPhysicsSurfaceProps* g_SurfaceProps = nullptr;
IPhysicsCollision* g_PhysicsCollision = nullptr;
IPhysicsEnvironment* g_PhysicsEnvironment = nullptr;
CRagdollLRURetirement s_RagdollLRU;

namespace
{
template <class T> bool Bind(T*& out, CreateInterfaceFn factory, const char* version)
{
	out = static_cast<T*>(factory ? factory(version, nullptr) : nullptr);
	return out != nullptr;
}

// The client's physics as a game system: it joins the list by itself.
class CPhysicsSystem final : public CAutoGameSystem
{
};
CPhysicsSystem g_PhysicsSystem;

class CPhysSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "Physics"; }
};
CPhysSaveRestoreBlockHandler g_PhysSaveRestoreBlockHandler;
} // namespace

bool BindPhysicsInterfaces(CreateInterfaceFn physicsFactory)
{
	bool bound = Bind(g_PhysicsEngine, physicsFactory, VPHYSICS_INTERFACE_VERSION);
	bound = Bind(g_SurfaceProps, physicsFactory, VPHYSICS_SURFACEPROPS_INTERFACE_VERSION) && bound;
	return Bind(g_PhysicsCollision, physicsFactory, VPHYSICS_COLLISION_INTERFACE_VERSION) && bound;
}

void PhysicsSimulate() { QV_PROFILE_BUDGET("CPhysicsSystem::PhysicsSimulate", QV_BUDGET_OTHER); }

void PhysicsReset() {}

ISaveRestoreBlockHandler* GetPhysSaveRestoreBlockHandler() { return &g_PhysSaveRestoreBlockHandler; }
