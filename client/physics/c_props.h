#pragma once
// Physics props that live on the client alone: the map's small
// "prop_physics_multiplayer" props, the pieces of a breaking prop and the
// chunks it falls apart into. They simulate in the client's physics world,
// take damage from the client's own shots, break by their prop data and fade
// away; one list holds them all and bounds their number.
#include "brodel1/containers/utlvector.h"
#include "client/physics/c_physicsprop.h"
#include "client/physics/multiplayer_physics.h"
#include "shared/physics/props_data.h"

class ConVar;
struct TraceResult;

// Where the map's "prop_physics_multiplayer" blocks go; the props' own reader makes a prop of each.
class IClientMapPropSink
{
public:
	virtual void MapProp(IEntityMapKeys& keys) = 0;

protected:
	~IClientMapPropSink() = default;
};

class C_PhysPropClientside : public C_BreakableProp,
							 public IBreakableWithPropData,
							 public IMultiplayerPhysics
{
public:
	C_PhysPropClientside();
	~C_PhysPropClientside() override;

	// A new, uninitialised prop; null with a developer message when the list is full (unless forced).
	static C_PhysPropClientside* CreateNew(bool force = false);
	// The map's entity text: every "prop_physics_multiplayer" block becomes a prop (or goes to the sink).
	static void MapEntity_ParseAllEntities(const char* mapData, IClientMapPropSink* sink = nullptr);
	// Level start: last level's props go, then the map's are made when "cl_phys_props_enable" is on.
	static void RecreateAll();
	static void DestroyAll();
	static int Count() { return s_props.Count(); }
	static C_PhysPropClientside* Get(int i) { return s_props[i]; }

	// False leaves the caller to release the prop.
	bool Initialize();
	void Spawn() override;
	bool KeyValue(const char* key, const char* value) override;
	bool IsDormant() override { return false; }
	void ClientThink() override;
	void StartTouch(C_BaseEntity* other) override;
	void ImpactTrace(const TraceResult& trace, int damageType, const char* effectName) override;

	virtual void OnTouchSurface(C_BaseEntity*) {}
	virtual void OnTakeDamage(int damage);
	virtual void Break();
	// A copy of this prop thrown with the velocity; null when none could be made.
	virtual C_PhysPropClientside* Clone(const Vector& velocity);
	// Opaque for the delay, then gone over one second.
	virtual void StartFadeOut(float delay);

	// Always the two-pass translucent group, whatever its blend.
	int ChooseRenderGroup() override;
	bool IsClientCreated() const override { return true; }
	void SetHealth(int health) override { m_iHealth = health; }
	int GetHealth() const override { return m_iHealth; }
	bool TakesDamage() const { return m_takedamage != 0; }
	void SetTakeDamage(int mode) { m_takedamage = mode; }

	// --- prop data ---
	QV_PROP_DATA_DAMAGE_MODIFIERS
	QV_PROP_DATA_EXPLOSION
	QV_PROP_DATA_BREAK_PIECES
	void SetBlockLOSFromPropData(bool blocks) override;
	void SetWalkableFromPropData(bool walkable) override;
	void AddInteraction(int interaction) override { m_interactions |= 1u << interaction; }
	bool HasInteraction(int interaction) override { return (m_interactions & (1u << interaction)) != 0; }
	void SetPhysicsMode(int mode) override;
	int GetPhysicsMode() override { return m_iPhysicsMode; }

	// --- multiplayer physics ---
	int GetMultiplayerPhysicsMode() override { return m_iPhysicsMode; }
	float GetMass() override;
	bool IsAsleep() override;

	int m_iPhysicsMode = 0;
	float m_flNextTouchTime = 0.0f;
	float m_flFadeOutEnd = -1.0f;
	float m_physdamagescale = 1.0f;
	int m_spawnflags = 0;
	float m_inertiaScale = 0.0f;
	float m_flDmgModBullet = 1.0f;
	float m_flDmgModClub = 1.0f;
	float m_flDmgModExplosive = 1.0f;
	string_t m_iszPhysicsDamageTableName;
	string_t m_iszBreakableModel;
	int m_iBreakableSkin = 0;
	int m_iBreakableCount = 0;
	int m_iMaxBreakableSize = 0;
	string_t m_iszBasePropData;
	uint32_t m_interactions = 0;
	float m_explodeDamage = 0.0f;
	float m_explodeRadius = 0.0f;
	bool m_bBlockLOSSetByPropData = false;
	bool m_bIsWalkableSetByPropData = false;
	int m_iNumBreakPieces = 0;
	int m_iHealth = 0;
	int m_takedamage = 0;
	int m_intCameraZone = 0;

private:
	static CUtlVector<C_PhysPropClientside*> s_props;
};

extern ConVar cl_phys_props_max;

// How many "break" blocks the model's collision text has.
int CountBreakPieces(int modelIndex);
// A break from its parameters one by one: every piece the model lists, under the usual piece limit.
void PropBreakableCreateAllAt(int modelIndex, IPhysicsObject* physics, const Vector& origin, const QAngle& angles,
							  const Vector& velocity, const Vector& angularVelocity, float impactEnergyScale,
							  float defaultBurstScale, int defaultCollisionGroup, C_BaseEntity* entity);

// One piece of a breaking prop as a client-side prop; null when none could be made.
C_PhysPropClientside* BreakModelCreateSingle(C_BaseEntity* owner, const breakpiece_t& piece, const Vector& position,
											 const QAngle& angles, const Vector& velocity,
											 const Vector& angularVelocity, int skin,
											 const breakpieceparams_t& params);
