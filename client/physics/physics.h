#pragma once
// The client's physics: the engine's physics interfaces, bound at start-up, a
// physics environment per level for the objects only the client has, its step
// once per rendered frame, and the collision events the client answers with
// sounds, splashes and touches.
#include <string>
#include <vector>

#include "brodel1/containers/boundedlog.h"
#include "brodel1/containers/utlvector.h"
#include "brodel1/math/vector.h"
#include "shared/entry/gamesystem.h"
#include "shared/physics/physics_saverestore.h"

class C_BaseEntity;
class IPhysics;
class IPhysicsSurfaceTable;
class IPhysicsShapes;
class IPhysicsEnvironment;
class IPhysicsObject;
class IPhysicsPairSet;
class ISaveRestoreBlockHandler;

typedef void* (*InterfaceFactoryFn)(const char* name, int* returnCode);

extern IPhysics* g_PhysicsEngine;
extern IPhysicsSurfaceTable* g_SurfaceProps;
extern IPhysicsShapes* g_PhysicsCollision;
extern IPhysicsEnvironment* g_PhysicsEnvironment;
extern IPhysicsPairSet* g_PhysicsPairHash;
extern IPhysicsObject* g_PhysicsWorldObject;

// Binds "VPhysics030", "VPhysicsSurfaceProps001" and "VPhysicsCollision007" (false at the first
// missing one), then loads the surface-property manifest, which every game must have.
bool BindPhysicsInterfaces(InterfaceFactoryFn physicsFactory);

// One impact sound of the frame: impacts on one surface merge into one record.
struct ImpactSoundRecord
{
	C_BaseEntity* entity;
	int source;
	int channel;
	float volume;
	float speedSquared;
	uint16_t surface;
	uint16_t hitSurface;
	Vector position;
};

// The physics game system: the environment from level start to level end and its frame step.
class CPhysicsSystem final : public CAutoGameSystem
{
public:
	bool Init() override { return true; }
	void LevelInitPreEntity() override { m_impactSounds.RemoveAll(); }
	void LevelInitPostEntity() override;
	void LevelShutdownPreEntity() override;
	void LevelShutdownPostEntity() override;

	// Advances the environment by the frame's time (scaled by "cl_phys_timescale"), copies its awake
	// objects into their entities, then delivers what the step collected.
	void PhysicsSimulate();
	// Merges an impact into the frame's queue: the louder impact on a surface gives the place.
	void AddImpactSound(C_BaseEntity* entity, IPhysicsObject* object, int surface, int hitSurface, float volume,
						float speedSquared);
	const CUtlVector<ImpactSoundRecord>& ImpactSounds() const { return m_impactSounds; }

private:
	void PlayImpactSounds();
	CUtlVector<ImpactSoundRecord> m_impactSounds;
};
extern CPhysicsSystem g_PhysicsSystem;

// The one callback object every client environment is given, as its solver and event handler.
class IPhysicsCollisionSolver;
class IPhysicsCollisionEvent;
IPhysicsCollisionSolver* ClientCollisionSolver();
IPhysicsCollisionEvent* ClientCollisionEvents();

// The render-start step's call: one physics step a frame.
void PhysicsSimulateFrame();
// The physics environment's reset (after the HUD's reset); nothing without one.
void PhysicsReset();
IPhysicsObject* GetPhysicsWorldObject();
// A scraping entity's looping sound (eight slots); it dies 0.1 seconds after its last update.
void UpdateFrictionSound(C_BaseEntity* entity, IPhysicsObject* object, const char* soundName, float volume);
void StopFrictionSound(C_BaseEntity* entity);
// A sliding contact's scrape: silent below energy 75 and on 'X' surfaces, full volume at 15500.
void PhysPlayScrapeSound(C_BaseEntity* entity, IPhysicsObject* object, float energy, int surfaceIndex,
						 int otherSurfaceIndex);
// Dust on concrete (energy 7840) or dirt (2250); metal sparks above 25000.
void PhysScrapeEffect(const Vector& position, const Vector& velocity, float energy, int surfaceIndex,
					  int otherSurfaceIndex);
// The entity holding a friction slot and the volume it plays at, for the tests; -1 for none.
float FrictionSoundVolume(const C_BaseEntity* entity);

// Pairs that do not collide, in g_PhysicsPairHash; each does nothing when either side is missing.
// Objects by themselves or by their owners (the moving ones among the two then check their
// contacts again), or two entities (nothing is rechecked).
void PhysObjectsDisableCollisions(IPhysicsObject* object0, IPhysicsObject* object1);
void PhysObjectsEnableCollisions(IPhysicsObject* object0, IPhysicsObject* object1);
void PhysOwnersDisableCollisions(IPhysicsObject* object0, IPhysicsObject* object1);
void PhysOwnersEnableCollisions(IPhysicsObject* object0, IPhysicsObject* object1);
void PhysEntitiesDisableCollisions(C_BaseEntity* entity0, C_BaseEntity* entity1);
void PhysEntitiesEnableCollisions(C_BaseEntity* entity0, C_BaseEntity* entity1);
bool PhysEntitiesCollisionDisabled(const void* first, const void* second);

// What the client's physics scraped and splashed lately (the last lines only), in order, for the
// tests: "friction SOUND vol=V" (its looping sounds play besides), and the splashes and ripples it
// also shows, "splash ...", "ripple ...".
CBoundedLog& PhysicsPendingLog();


