#pragma once
// Solid setup: surface properties loaded at start-up, the solids of a model's
// collision key text, the creation of physics objects and of the world's, and
// small contact utilities.
#include "platform/engine/physics_engine.h"
#include "shared/physics/physics_setup.h"

class CBaseEntity;
class IFileSystem;

IPhysicsObject* PhysModelCreateCustom(CBaseEntity* entity, const CPhysCollide* collide, const Vector& origin,
									  const QAngle& angles, const char* name, bool isStatic, solid_t* solid = nullptr);
IPhysicsObject* PhysSphereCreate(CBaseEntity* entity, float radius, const Vector& origin, solid_t& solid);
CPhysCollide* PhysCreateBbox(const Vector& mins, const Vector& maxs);
// Applies "key,value,key,value" text (up to the first empty token) to the solid.
void PhysSolidOverride(solid_t& solid, const char* overrideText);

void PhysComputeSlideDirection(IPhysicsObject* object, const Vector& velocity, const Vector& angularVelocity,
							   Vector* outVelocity, Vector* outAngularVelocity, float minMass);
bool PhysHasContactWithOtherInDirection(IPhysicsObject* object, const Vector& direction);
void PhysForceClearVelocity(IPhysicsObject* object);
// The base entity's scraping sound and the scrape effect.
void PhysFrictionSound(CBaseEntity* entity, IPhysicsObject* object, float energy, int surfaceProps,
					   int surfacePropsHit);
void PhysFrictionEffect(const Vector& contactPoint, const Vector& velocity, float energy, int surfaceProps,
						int surfacePropsHit);

// The traces the engine's vehicle controllers and restores are given.
IPhysicsGameTrace* PhysGetGameTrace();

// Save and restore bookkeeping of the models objects were made from.
void PhysNoteBBox(const Vector& mins, const Vector& maxs, CPhysCollide* collide);
void PhysAssociateModel(IPhysicsObject* object, CPhysCollide* collide);
void PhysAssociateModel(IPhysicsObject* object, int modelIndex);
void PhysForgetModel(IPhysicsObject* object);
void PhysForgetAllModels();

// None is made.
// Stand-in: waits for CRagdollProp.
CBaseEntity* SpawnRagdollFromModelName(CBaseEntity* owner, const char* modelName, const Vector& origin,
									   const QAngle& angles, int collisionGroup);
