#pragma once
// Physics setup both libraries share: the default object parameters, the
// surface properties a manifest lists, the solids of a model's collision key
// text, the objects made from models, boxes and spheres, the world's static
// objects and water, and the contact helpers.
#include "physics_types_binding.h"
#include "platform/engine/physics_engine.h"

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
void Init(IPhysicsSurfaceTable* props, IFileSystem* fileSystem);
} // namespace surfaceprops

// Fills solid from the model's collision key text: the first "solid" block, or the one with that index.
bool PhysModelParseSolid(solid_t& solid, CSharedEntity* entity, int modelIndex);
bool PhysModelParseSolidByIndex(solid_t& solid, CSharedEntity* entity, int modelIndex, int solidIndex);
bool PhysModelParseSolidByIndex(solid_t& solid, CSharedEntity* entity, PhysModelCollide_t* collide, int solidIndex);
// The default solid of custom objects: default parameters, mass 85, inertia 1e24, surface "default".
void PhysGetDefaultSolid(solid_t& solid);

// Physics objects for entities. Each answers the new object or null.
IPhysicsObject* PhysModelCreate(CSharedEntity* entity, int modelIndex, const Vector& origin, const QAngle& angles,
								solid_t* solid = nullptr);
IPhysicsObject* PhysModelCreateUnmoveable(CSharedEntity* entity, int modelIndex, const Vector& origin,
										  const QAngle& angles);
IPhysicsObject* PhysModelCreateBox(CSharedEntity* entity, const Vector& mins, const Vector& maxs, const Vector& origin,
								   bool isStatic);
IPhysicsObject* PhysModelCreateOBB(CSharedEntity* entity, const Vector& mins, const Vector& maxs, const Vector& origin,
								   const QAngle& angles, bool isStatic);
void PhysDestroyObject(IPhysicsObject* object, CSharedEntity* entity = nullptr);
IPhysicsObject* PhysModelCreateCustom(CSharedEntity* entity, const PhysicsShape* collide, const Vector& origin,
									  const QAngle& angles, const char* name, bool isStatic, solid_t* solid = nullptr);
IPhysicsObject* PhysSphereCreate(CSharedEntity* entity, float radius, const Vector& origin, solid_t& solid);
IPhysicsObject* PhysSphereCreate(CSharedEntity* entity, float radius, const Vector& origin, const QAngle& angles,
								 solid_t& solid);
PhysicsShape* PhysCreateBbox(const Vector& mins, const Vector& maxs);
// Applies "key,value,key,value" text (up to the first empty token) to the solid.
void PhysSolidOverride(solid_t& solid, const char* overrideText);

void PhysComputeSlideDirection(IPhysicsObject* object, const Vector& velocity, const Vector& angularVelocity,
							   Vector* outVelocity, Vector* outAngularVelocity, float minMass);
bool PhysHasContactWithOtherInDirection(IPhysicsObject* object, const Vector& direction);
void PhysForceClearVelocity(IPhysicsObject* object);
// The world's static object from its first collision model, then its other solids, water and
// material table from its collision key text; null without collision data.
IPhysicsObject* PhysCreateWorld_Shared(CSharedEntity* world, PhysModelCollide_t* worldCollide,
									   const objectparams_t& defaultParams);

// The game's traces the engine's vehicle controllers call back into (and that a restore hands
// them): rays that stop at what a vehicle drives on, with or without water, and whether a
// point is in water.
IPhysicsGameTrace* PhysGetGameTrace();
