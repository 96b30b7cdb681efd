#pragma once
// The client's physics: the engine's physics interfaces, bound at start-up,
// and the per-frame step. There is no physics environment, so a frame
// simulates nothing and a reset resets nothing.
// Stand-in: waits for C_PhysicsProp, C_ClientRagdoll.
class IPhysics;
class IPhysicsSurfaceProps;
class IPhysicsCollision;
class IPhysicsEnvironment;
class ISaveRestoreBlockHandler;

typedef void* (*CreateInterfaceFn)(const char* name, int* returnCode);

extern IPhysics* g_PhysicsEngine;
extern IPhysicsSurfaceProps* g_SurfaceProps;
extern IPhysicsCollision* g_PhysicsCollision;
extern IPhysicsEnvironment* g_PhysicsEnvironment;

// Binds "VPhysics030", "VPhysicsSurfaceProps001" and "VPhysicsCollision007"; false when any is missing.
bool BindPhysicsInterfaces(CreateInterfaceFn physicsFactory);

// Simulates the physics environment over the frame's time.
void PhysicsSimulate();
// The physics environment's reset (after the HUD's reset); nothing without one.
void PhysicsReset();

// The physics block of a saved game, "Physics".
ISaveRestoreBlockHandler* GetPhysSaveRestoreBlockHandler();

// The client-side props made from the map's entity text.
class C_PhysPropClientside
{
public:
	static void RecreateAll() {}
	static void DestroyAll() {}
};

// The ragdolls that fade when there are too many.
class CRagdollLRURetirement
{
public:
	void LevelInitPreEntity(const char* mapName) {}
};

extern CRagdollLRURetirement s_RagdollLRU;
