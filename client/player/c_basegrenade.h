#pragma once
// Every grenade and explosive projectile as the client holds it: the thrower,
// damage, blast radius, liveness, velocity and flags of the server's grenade
// arrive so a thrown grenade can be drawn, interpolated and predicted. The
// server grenade's think and touch routines are here too; on the client they run
// only where a derived grenade or prediction installs them, and what they would
// do to the world (damage, shakes) they do not.
#include "client/player/c_basecombatcharacter.h"

struct TraceResult;

class C_BaseGrenade : public C_BaseCombatCharacter
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_BaseGrenade);
	C_BaseGrenade();
	~C_BaseGrenade() override;
	static const char* ClassName() { return "C_BaseGrenade"; }
	const char* GetNetworkClassName() const override { return "C_BaseGrenade"; }
	datadesc_t* GetPredictionDescMap() override;
	int BloodColor() const override { return -1; }
	void Precache() override;

	virtual void Explode(TraceResult* /*trace*/, int /*damageType*/) {}
	// Traces from 8 units above the origin to 24 below and explodes there.
	virtual void Detonate();
	virtual Vector GetBlastForce() { return Vector(0.0f, 0.0f, 0.0f); }
	virtual void BounceSound() {}
	virtual void DetonateThink() { Detonate(); }
	virtual float GetShakeAmplitude() { return 25.0f; }
	virtual float GetShakeRadius() { return 750.0f; }
	virtual float GetDamage() { return m_flDamage; }
	virtual float GetDamageRadius() { return m_DmgRadius; }
	virtual void SetDamage(float damage) { m_flDamage = damage; }
	virtual void SetDamageRadius(float radius) { m_DmgRadius = radius; }

	// The thrower when it is a combat character, else the owner when that is one, else none.
	C_BaseCombatCharacter* GetThrower() const;
	void SetThrower(C_BaseEntity* thrower);

	// Think and touch routines a derived grenade installs.
	void DetonateUse();
	void PreDetonate();
	void DangerSoundThink();
	void TumbleThink();
	void Smoke();
	void ExplodeTouch(C_BaseEntity* other);
	void BounceTouch(C_BaseEntity* other);
	void SlideTouch(C_BaseEntity* other);

	bool m_bSettled = false;
	bool m_bIsLive = false;
	float m_DmgRadius = 100.0f;
	float m_flDetonateTime = 0.0f;
	float m_flDamage = 0.0f;
	CHandleBase m_hThrower;
};
