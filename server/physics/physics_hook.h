#pragma once
class IGameSystem;
class ISaveRestoreBlockHandler;
class IPhysics;
class IPhysicsCollision;
class IPhysicsSurfaceProps;

extern IPhysics* physics;
extern IPhysicsCollision* physcollision;
extern IPhysicsSurfaceProps* physprops;

// The physics game system: binds the physics engine at start-up.
IGameSystem* PhysicsGameSystem();
ISaveRestoreBlockHandler* GetPhysSaveRestoreBlockHandler();
// Runs physics simulation and the entities' think functions for one tick.
void Physics_RunThinkFunctions(bool simulating);

// Sets the level's ragdoll limit at level start.
class CRagdollManager
{
public:
	static void LevelInit(const char* mapName);
	static int MaxRagdollCount();
};
