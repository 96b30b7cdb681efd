#pragma once
// Breakable brushes: crates, glass, vents and walls that take damage, sound
// their material and break into pieces, firing their output, maybe exploding
// and leaving an item behind. The pushable is a physics brush that breaks only
// when its flag says so.
#include "server/animation/player_pickup_vphysics.h"
#include "server/entity/baseentity.h"
#include "server/physics/props_break.h"

class CBasePlayer;

// Breakable materials.
enum Materials
{
	matGlass = 0,
	matWood,
	matMetal,
	matFlesh,
	matCinderBlock,
	matCeilingTile,
	matComputer,
	matUnbreakableGlass,
	matRocks,
	matWeb,
	matNone,
	matLastMaterial
};

class CBreakable : public CBaseEntity, public IBreakableWithPropData, public CDefaultPlayerPickupVPhysics
{
public:
	QV_CLASS(CBreakable, CBaseEntity);
	DATA_DECLARE();

	enum : int
	{
		SF_BREAK_TRIGGER_ONLY = 0x1,
		SF_BREAK_TOUCH = 0x2,
		SF_BREAK_PRESSURE = 0x4,
		SF_BREAK_PHYSICS_BREAK_IMMEDIATELY = 0x200,
		SF_BREAK_DONT_TAKE_PHYSICS_DAMAGE = 0x400,
	};

	void Spawn() override;
	void Precache() override;
	int Restore(IRestore& restore) override;
	bool KeyValue(const char* keyName, const char* value) override;
	bool KeyValueVector(const char* keyName, const Vector& value) override { return BaseClass::KeyValueVector(keyName, value); }
	bool KeyValueFloat(const char* keyName, float value) override { return BaseClass::KeyValueFloat(keyName, value); }
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	int DrawDebugTextOverlays() override;
	const char* GetDamageDecal(int damageType, int gameMaterial) override;
	bool CreateVPhysics() override;
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;
	CBasePlayer* HasPhysicsAttacker(float interval) override;

	virtual void Die();
	void Break(CBaseEntity* breaker);
	// False when the new health broke it.
	bool UpdateHealth(int newHealth, CBaseEntity* activator);
	void DamageSound();
	bool IsBreakable() const { return m_Material != matUnbreakableGlass; }
	void ParsePropData();
	void ResetOnGroundFlags();
	void BreakTouch(CBaseEntity* other);
	// Who carried or dropped it last, for the damage it does while flying.
	void OnPhysGunPickup(CBasePlayer* player, int reason) override;
	void OnPhysGunDrop(CBasePlayer* player, int reason) override;

	// The sound of the material when hit by something, none for some.
	static const char* MaterialSound(int material);
	static void MaterialSoundRandom(int entityIndex, int material, float volume);
	// The number of pieces a box of that size breaks into, before the console's cap.
	static int PieceCount(const Vector& size);

	void InputBreak(InputData& data);
	void InputSetHealth(InputData& data);
	void InputAddHealth(InputData& data);
	void InputRemoveHealth(InputData& data);
	void InputSetPhysDamageScale(InputData& data);

	// IBreakableWithPropData
	QV_PROP_DATA_DAMAGE_MODIFIERS
	void SetExplosiveRadius(float radius) override { m_explodeRadius = radius; }
	void SetExplosiveDamage(float damage) override { m_ExplosionMagnitude = static_cast<int>(damage); }
	float GetExplosiveRadius() override { return m_explodeRadius; }
	float GetExplosiveDamage() override { return static_cast<float>(m_ExplosionMagnitude); }
	QV_PROP_DATA_BREAK_PIECES
	void SetBlockLOSFromPropData(bool blocks) override { SetBlocksLineOfSight(blocks); }
	void SetWalkableFromPropData(bool walkable) override { SetNPCStandable(walkable); }
	void AddInteraction(int interaction) override { m_iInteractions |= 1 << interaction; }
	bool HasInteraction(int interaction) override { return (m_iInteractions & (1 << interaction)) != 0; }
	void SetPhysicsMode(int) override {}
	int GetPhysicsMode() override { return 1; }

	float m_angle = 0.0f;
	int m_Material = matGlass;
	EHANDLE m_hBreaker;
	int m_Explosion = 0;
	QAngle m_GibDir;
	string_t m_iszGibModel;
	string_t m_iszSpawnObject;
	int m_ExplosionMagnitude = 0;
	float m_flPressureDelay = 0.0f;
	int m_iMinHealthDmg = 0;
	bool m_bTookPhysicsDamage = false;
	string_t m_iszPropData;
	string_t m_iszModelName;
	float m_impactEnergyScale = 0.0f;
	COutputEvent m_OnBreak;
	COutputFloat m_OnHealthChanged;
	float m_flDmgModBullet = 0.0f;
	float m_flDmgModClub = 0.0f;
	float m_flDmgModExplosive = 0.0f;
	string_t m_iszPhysicsDamageTableName;
	string_t m_iszBreakableModel;
	int m_iBreakableSkin = 0;
	int m_iBreakableCount = 0;
	int m_iMaxBreakableSize = 0;
	string_t m_iszBasePropData;
	int m_iInteractions = 0;
	float m_explodeRadius = 0.0f;
	EHANDLE m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime = 0.0f;
};
