#pragma once
// The server's connection to the physics engine: the bound interfaces, the
// level's environment and world, and the shared physics operations.
#include "shared/entity/string_t.h"
#include "brodel1/math/vector.h"
#include "shared/physics/physics_flags.h"
#include "shared/physics/physics_setup.h"

class IGameSystem;
class ISaveRestoreBlockHandler;
class IPhysics;
class IPhysicsShapes;
class IPhysicsSurfaceTable;
class IPhysicsEnvironment;
class IPhysicsObject;
class IPhysicsPairSet;
class CBaseEntity;
struct QAngle;
struct objectparams_t;
struct solid_t;
struct PhysModelCollide_t;

extern IPhysics* physics;
extern IPhysicsShapes* physcollision;
extern IPhysicsSurfaceTable* physprops;
// The level's physics environment; null between levels.
extern IPhysicsEnvironment* physenv;
// Pairs of entities or physics objects that must not collide, per level.
extern IPhysicsPairSet* g_EntityCollisionHash;
// The world's physics object; null between levels and for a world without collision.
extern IPhysicsObject* g_PhysWorldObject;
// Pushers update from their shadows only while this is set.
extern bool g_PhysicsRunFlag;
// Running average of the wall-clock cost of one step, in seconds ("phys_speeds").
extern float g_PhysAverageSimTime;

// Moves an entity's mass centre when its physics is created (see PhysCheckMassCenterOverride).
struct masscenteroverride_t
{
	enum
	{
		kPoint = 0, // the mass centre moves to center
		kAxis = 1,  // the mass centre moves onto the line through center along axis
	};
	Vector center;
	Vector axis;
	int type = kPoint;
	string_t entityName = STRING_NONE;
};

// The physics game system: binds the physics engine at start-up.
IGameSystem* PhysicsGameSystem();
ISaveRestoreBlockHandler* GetPhysSaveRestoreBlockHandler();
// Runs physics simulation and the entities' think functions for one tick.
void Physics_RunThinkFunctions(bool simulating);
// Lets the environment free the objects it queued before entities are deleted.
void PhysOnCleanupDeleteList();
// The engine is simulating or a collision callback is running: what would change
// the physics world must be queued.
bool PhysIsInCallback();
// An environment exists and the level's entities are all created.
bool PhysShouldSimulate();
// False during the first of two steps of one server frame (alternate ticks).
bool PhysIsFinalTick();
class CTakeDamageInfo;
// Damage dealt from inside a physics callback is dealt at the end of the step;
// outside one it is dealt at once.
void PhysCallbackDamage(CBaseEntity* entity, const CTakeDamageInfo& info);
// One step of the physics world (what the frame does once or twice).
void PhysFrame(float dt);
// The active objects, in a list kept by the hook until the next call.
int PhysGetActiveObjects(IPhysicsObject**& list);

// Shadow-driven entities get VPhysicsShadowUpdate each step.
void PhysAddShadow(CBaseEntity* entity);
void PhysRemoveShadow(CBaseEntity* entity);
// The entity no longer owns a physics object the physics layer should track.
void PhysForgetEntity(CBaseEntity* entity);

// Sum of the masses of the entity's physics objects.
float PhysGetEntityMass(CBaseEntity* entity);
// Switches the engine's fluid simulation for the object.
void PhysEnableFloating(IPhysicsObject* object, bool enable);
// Stops and sleeps every object of the entity (when the given one can move).
void PhysForceEntityToSleep(CBaseEntity* entity, IPhysicsObject* object);
// Marks or unmarks the entity's moving objects as being inside another object.
void PhysSetEntityPenetrationFlag(CBaseEntity* entity, bool on);
// Queues an impact sound for the frame; sounds of one surface merge into one.
void PhysicsImpactSound(CBaseEntity* entity, IPhysicsObject* object, int channel, int surfaceProps, int surfacePropsHit,
						float volume, float impactSpeed);
// Mass-centre overrides, kept until the named entity creates its physics.
void PhysAddMassCenterOverride(const masscenteroverride_t& record);
void PhysCheckMassCenterOverride(CBaseEntity* entity, PhysModelCollide_t* collide, solid_t& solid);

// The physics object of the first entity of that name that has one (a second
// such entity is reported at developer level); null for an empty name.
IPhysicsObject* FindPhysicsObjectByName(const char* name);
// Collisions between two entities or two objects switched off and on again;
// the forms taking two objects switch the pair of the objects' entities.
void PhysDisableEntityCollisions(CBaseEntity* entity0, CBaseEntity* entity1);
void PhysEnableEntityCollisions(CBaseEntity* entity0, CBaseEntity* entity1);
bool PhysEntityCollisionsAreDisabled(CBaseEntity* entity0, CBaseEntity* entity1);
void PhysDisableEntityCollisions(IPhysicsObject* object0, IPhysicsObject* object1);
void PhysEnableEntityCollisions(IPhysicsObject* object0, IPhysicsObject* object1);
void PhysDisableObjectCollisions(IPhysicsObject* object0, IPhysicsObject* object1);
void PhysEnableObjectCollisions(IPhysicsObject* object0, IPhysicsObject* object1);

