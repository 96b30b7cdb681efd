#pragma once
// The bug bait: a pod the player throws or squeezes to steer the insects, the
// thrown pod that splashes where it lands, and the map's bait sensors.
#include "server/animation/basegrenade.h"
#include "server/entity/entityoutput.h"
#include "server/weapons/basekrcombatweapon.h"

class SporeExplosion;

class CBugBaitSensor : public CBaseEntity
{
public:
	QV_CLASS(CBugBaitSensor, CBaseEntity);
	DATA_DECLARE();

	CBugBaitSensor();
	~CBugBaitSensor() override;

	bool Baited(CBaseEntity* activator);
	bool IsDisabled() const { return !m_bEnabled; }
	float GetRadius() const;

	void InputEnable(InputData&) { m_bEnabled = true; }
	void InputDisable(InputData&) { m_bEnabled = false; }
	void InputToggle(InputData&) { m_bEnabled = !m_bEnabled; }

	bool m_bEnabled = false;
	float m_flRadius = 0.0f;
	COutputEvent m_OnBaited;
	CBugBaitSensor* m_pNext = nullptr;
};

// Sensors first, then soldiers near a thrown pod. True when a sensor that
// counts the bait as handled fired.
bool ActivateBugbaitTargets(CBaseEntity* thrower, const Vector& position, bool squeezed);

class CGrenadeBugBait : public CBaseGrenade
{
public:
	QV_CLASS(CGrenadeBugBait, CBaseGrenade);
	DATA_DECLARE();

	void Precache() override;
	void Spawn() override;

	void SetGracePeriod(float seconds);
	void ThinkBecomeSolid();
	void BugBaitTouch(CBaseEntity* other);

	float m_flGracePeriodEndsAt = 0.0f;
	SporeExplosion* m_pSporeTrail = nullptr;
};

CGrenadeBugBait* CreateBugBaitGrenade(const Vector& position, const QAngle& angles, const Vector& velocity,
									  const QAngle& angularVelocity, CBaseEntity* owner);

class CWeaponBugBait : public CBaseKRCombatWeapon
{
public:
	QV_CLASS(CWeaponBugBait, CBaseKRCombatWeapon);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override;
	void Precache() override;
	int CapabilitiesGet() override { return 0x2000; }
	bool HasAnyAmmo() override { return true; }
	bool Deploy() override;
	bool Holster(CBaseCombatWeapon* switchingTo = nullptr) override;
	void ItemPostFrame() override;
	void PrimaryAttack() override;
	void SecondaryAttack() override;
	bool Reload() override;
	void Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter) override;
	void Drop(const Vector& velocity) override;
	void FallInit() override;
	void OnPickedUp(CBaseCombatCharacter* newOwner) override;

	void BugbaitStickyTouch(CBaseEntity* other);
	void ThrowGrenade(CBasePlayer* player);

	EHANDLE m_hSporeTrail;
	bool m_bRedraw = false;
	bool m_bEmitSpores = false;
	bool m_bDrawBackFinished = false;
};
