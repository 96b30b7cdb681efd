#pragma once
class IGameSystem;
class ISaveRestoreBlockHandler;
class IPhysics;
class IPhysicsCollision;
class IPhysicsSurfaceProps;
class IPhysicsEnvironment;
class IPhysicsObject;
class IPhysicsObjectPairHash;
class CBaseEntity;
struct Vector;
struct QAngle;
struct objectparams_t;

extern IPhysics* physics;
extern IPhysicsCollision* physcollision;
extern IPhysicsSurfaceProps* physprops;
// The level's physics environment; null between levels.
extern IPhysicsEnvironment* physenv;
// Pairs of entities or physics objects that must not collide, per level.
extern IPhysicsObjectPairHash* g_EntityCollisionHash;
// The world's physics object. Until the physics world is built from the map
// the world has none, and pairs with the world change nothing.
extern IPhysicsObject* g_PhysWorldObject;
// Pushers update from their shadows only while this is set.
extern bool g_PhysicsRunFlag;

// The physics game system: binds the physics engine at start-up.
IGameSystem* PhysicsGameSystem();
ISaveRestoreBlockHandler* GetPhysSaveRestoreBlockHandler();
// Runs physics simulation and the entities' think functions for one tick.
void Physics_RunThinkFunctions(bool simulating);
// Lets the environment free the objects it queued before entities are deleted.
void PhysOnCleanupDeleteList();
// Environment simulating, or a deferred callback running: damage must be queued.
bool PhysIsInCallback();
class CTakeDamageInfo;
// Damage dealt from inside a physics callback waits for the end of the step;
// outside one it is dealt at once (physics_damage.cpp).
void PhysCallbackDamage(CBaseEntity* entity, const CTakeDamageInfo& info);
void PhysApplyQueuedDamage();

// Game flags of physics objects.
enum : unsigned short
{
	// Carried by the player.
	FVPHYSICS_PLAYER_HELD = 0x4,
};

// Physics objects for entities. Each answers the new object or null.
IPhysicsObject* PhysModelCreate(CBaseEntity* entity, int modelIndex, const Vector& origin, const QAngle& angles,
								objectparams_t* params = nullptr);
IPhysicsObject* PhysModelCreateUnmoveable(CBaseEntity* entity, int modelIndex, const Vector& origin,
										  const QAngle& angles);
IPhysicsObject* PhysModelCreateBox(CBaseEntity* entity, const Vector& mins, const Vector& maxs, const Vector& origin,
								   bool isStatic);
IPhysicsObject* PhysModelCreateOBB(CBaseEntity* entity, const Vector& mins, const Vector& maxs, const Vector& origin,
								   const QAngle& angles, bool isStatic);
void PhysDestroyObject(IPhysicsObject* object, CBaseEntity* entity = nullptr);
// Shadow-driven entities get VPhysicsShadowUpdate each step.
void PhysAddShadow(CBaseEntity* entity);
void PhysRemoveShadow(CBaseEntity* entity);
// The entity no longer owns a physics object the physics layer should track.
void PhysForgetEntity(CBaseEntity* entity);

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

// Sets the level's ragdoll limit at level start.
class CRagdollManager
{
public:
	static void LevelInit(const char* mapName);
	static int MaxRagdollCount();
};
