#pragma once
// Solid setup: surface properties loaded at start-up, the solids of a model's
// collision key text, the creation of physics objects and of the world's, and
// small contact utilities.
#include "platform/engine/physics_engine.h"

class CBaseEntity;
class IFileSystem;

// The parameters every solid starts from.
extern const objectparams_t g_PhysDefaultObjectParams;

// Parses a solid's "contents" key; its defaults are g_PhysDefaultObjectParams and contents 1.
class CSolidSetDefaults final : public IVPhysicsKeyHandler
{
public:
	void ParseKeyValue(void* data, const char* key, const char* value) override;
	void SetDefaults(void* data) override;
	unsigned int GetContentsMask() const { return m_contentsMask; }

private:
	unsigned int m_contentsMask = 1;
};
extern CSolidSetDefaults g_SolidSetDefaults;

namespace surfaceprops
{
// Loads "scripts/surfaceproperties_manifest.txt" and every script it lists; a
// missing manifest or script is fatal.
void Init(IPhysicsSurfaceProps* props, IFileSystem* fileSystem);
} // namespace surfaceprops

// Fills solid from the model's collision key text: the first "solid" block, or the one with that index.
bool PhysModelParseSolid(solid_t& solid, CBaseEntity* entity, int modelIndex);
bool PhysModelParseSolidByIndex(solid_t& solid, CBaseEntity* entity, int modelIndex, int solidIndex);
bool PhysModelParseSolidByIndex(solid_t& solid, CBaseEntity* entity, vcollide_t* collide, int solidIndex);
// The default solid of custom objects: default parameters, mass 85, inertia 1e24, surface "default".
void PhysGetDefaultSolid(solid_t& solid);

IPhysicsObject* PhysModelCreateCustom(CBaseEntity* entity, const CPhysCollide* collide, const Vector& origin,
									  const QAngle& angles, const char* name, bool isStatic, solid_t* solid = nullptr);
IPhysicsObject* PhysSphereCreate(CBaseEntity* entity, float radius, const Vector& origin, solid_t& solid);
CPhysCollide* PhysCreateBbox(const Vector& mins, const Vector& maxs);
IPhysicsObject* PhysCreateWorld_Shared(CBaseEntity* world, vcollide_t* worldCollide,
									   const objectparams_t& defaultParams);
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
