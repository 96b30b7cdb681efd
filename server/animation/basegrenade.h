#pragma once
// The base of every thrown, launched or dropped explosive, and the three
// simple kinds: a concussion grenade and a contact grenade that go off on
// touch, and a hand grenade on a timer. A grenade warns NPCs while it flies,
// bounces, and can be picked up and carried.
#include "server/animation/basecombatcharacter.h"
#include "server/animation/player_pickup_vphysics.h"

class CBaseGrenade : public CBaseCombatCharacter, public CDefaultPlayerPickupVPhysics
{
public:
	QV_CLASS(CBaseGrenade, CBaseCombatCharacter);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CBaseGrenade();

	void Precache() override;
	// A grenade that is killed goes off.
	void OnKilled(const CTakeDamageInfo& info) override { Detonate(); }
	int ObjectCaps() override { return BaseClass::ObjectCaps() | 0x210; }
	int BloodColor() override { return -1; } // does not bleed
	// A player toggling it picks it up.
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	// The flags and the velocity travel in the grenade's own table.
	void NotifyFlagsChange(int) override { NetworkStateChanged(); }
	void NotifyVelocityChange() override { NetworkStateChanged(); }
	// The fields a client predicting the grenade keeps.
	datadesc_t* GetPredictionDescMap() override;

	virtual void Explode(TraceResult* trace, int damageType);
	virtual void Detonate();
	virtual Vector GetBlastForce() { return Vector(0.0f, 0.0f, 0.0f); }
	virtual void BounceSound() {}
	virtual float GetShakeAmplitude() { return 25.0f; }
	virtual float GetShakeRadius() { return 750.0f; }
	virtual float GetDamageRadius() { return m_DmgRadius; }
	virtual void SetDamageRadius(float radius);
	float GetDamage() override { return m_flDamage; }
	void SetDamage(float damage) override;

	CBaseCombatCharacter* GetThrower();
	void SetThrower(CBaseCombatCharacter* thrower);

	// Callbacks a grenade may run.
	void Smoke();
	void BounceTouch(CBaseEntity* other);
	void SlideTouch(CBaseEntity* other);
	void ExplodeTouch(CBaseEntity* other);
	void DetonateUse(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value);
	void DangerSoundThink();
	void PreDetonate();
	void TumbleThink();

	bool m_bHasWarnedAI = false;
	bool m_bIsLive = false;
	float m_DmgRadius = 100.0f;
	float m_flDetonateTime = 0.0f;
	float m_flWarnAITime = 0.0f;
	float m_flDamage = 0.0f;
	string_t m_iszBounceSound;
	CHandle<CBaseCombatCharacter> m_hThrower;

protected:
	// Outside the world a grenade removes itself: true when it did.
	bool RemovedOutsideWorld();
	// Goes off where a line along its flight meets something.
	void ExplodeAlongFlight();
	// Halves the velocity of a grenade under water; true when it is.
	bool SlowInWater();
	// The danger sound ahead of a flying grenade.
	void WarnAhead(float lead, int volume, float duration);
};

// Goes off where it touches anything.
class CBaseGrenadeConcussion : public CBaseGrenade
{
public:
	QV_CLASS(CBaseGrenadeConcussion, CBaseGrenade);
	DATA_DECLARE();
	void Spawn() override;
	void Precache() override;
	void FallThink();
	void ExplodeConcussion(CBaseEntity* other);
};

class CBaseGrenadeContact : public CBaseGrenade
{
public:
	QV_CLASS(CBaseGrenadeContact, CBaseGrenade);
	void Spawn() override;
	void Precache() override;
};

// Goes off at m_flDetonateTime, bouncing until then.
class CBaseGrenadeTimed : public CBaseGrenade
{
public:
	QV_CLASS(CBaseGrenadeTimed, CBaseGrenade);
	void Spawn() override;
	void Precache() override;
};
