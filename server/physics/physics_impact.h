#pragma once
// Impact damage from collisions, the stress of an object's contacts, and the
// splash of an object entering water.
class CBaseEntity;
class IPhysicsObject;
class IPhysicsFluidController;
struct gamevcollisionevent_t;

struct impactentry_t
{
	float energy; // at least this much energy...
	float damage; // ...does this much damage
};

struct physdamagetable_t
{
	const impactentry_t* linearTable;
	const impactentry_t* angularTable;
	int linearCount;
	int angularCount;
	float minSpeedSqr;
	float minRotSpeedSqr;
	float minMass;
	float smallMassMax;
	float smallMassCap;
	float smallMassMinSpeedSqr;
	float largeMassMin;
	float largeMassScale;
	float largeMassFallingScale;
	float myMinVelocity;
};

extern const physdamagetable_t gDefaultNPCImpactDamageTable;
extern const physdamagetable_t gDefaultPlayerImpactDamageTable;
extern const physdamagetable_t gDefaultPlayerVehicleImpactDamageTable;
extern const physdamagetable_t gGlassImpactDamageTable;

// The damage of the last pair whose energy the given energy reaches; 0 below the first.
float DamageForEnergy(const impactentry_t* table, int count, float energy);
// Damage for the entity of side index of the collision; damageType gets the damage-type bits.
float PhysImpactDamage(int index, gamevcollisionevent_t* event, const physdamagetable_t& table,
					   float energyScale, bool allowStaticDamage, int& damageType);
// The same with a table by name ("player", "player_vehicle", "npc", "glass"; none: "npc").
float PhysImpactDamageByName(int index, gamevcollisionevent_t* event, float energyScale, bool allowStaticDamage,
							 int& damageType, const char* tableName);

struct contactstress_t
{
	float exertedStress = 0.0f; // unbalanced
	float receivedStress = 0.0f; // balanced
	bool hasNonStaticStress = false;
};
// How hard the object's contacts squeeze it, in units of its weight.
float PhysContactStress(IPhysicsObject* object, CBaseEntity* owner, contactstress_t* out);
// Splash or ripple effects for an object entering the fluid.
void PhysWaterSplash(IPhysicsFluidController* fluid, IPhysicsObject* object, CBaseEntity* entity);
