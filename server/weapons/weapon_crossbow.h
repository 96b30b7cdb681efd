#pragma once
// The base game's crossbow and its bolt. One bolt a load; the second trigger
// zooms; a charger glow on the view model shows the load. The bolt flies under
// weak gravity, damages what it strikes, glances off walls it meets at a
// grazing angle and otherwise sticks in them for a while.
#include "server/animation/basecombatcharacter.h"
#include "server/weapons/basekrcombatweapon.h"

class CSprite;

class CCrossbowBolt : public CBaseCombatCharacter
{
public:
	QV_CLASS(CCrossbowBolt, CBaseCombatCharacter);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	~CCrossbowBolt() override;
	static CCrossbowBolt* Create(const Vector& origin, const QAngle& angles, CBaseCombatCharacter* owner);

	void Spawn() override;
	void Precache() override;
	int Classify() override { return 0; }
	// A bolt in flight has no physics object of its own; a restored one is given one.
	bool CreateVPhysics() override;
	unsigned int PhysicsSolidMaskForEntity() const override;

	void BoltTouch(CBaseEntity* other);
	void BubbleThink();
	void CreateGlowSprite();

	EHANDLE m_pGlowSprite;

private:
	void StrikeDamageable(CBaseEntity* other);
	void StrikeWorld(CBaseEntity* other);
	CSprite* GlowSprite();
};

class CWeaponCrossbow : public CBaseKRCombatWeapon
{
public:
	QV_CLASS(CWeaponCrossbow, CBaseKRCombatWeapon);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CWeaponCrossbow();
	void Precache() override;
	bool SendWeaponAnim(int activity) override;
	bool Deploy() override;
	bool Holster(CBaseCombatWeapon* switchingTo = nullptr) override;
	void ItemPostFrame() override;
	void ItemBusyFrame() override;
	bool Reload() override;
	void PrimaryAttack() override;
	void SecondaryAttack() override {}
	void Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter) override;

	void FireBolt();
	void ToggleZoom();
	void CheckZoomToggle();
	void SetChargerState(int state);
	void CreateChargerEffects();
	void DoLoadEffect();
	void SetViewModelSkin(int skin);

	// Charger states.
	enum : int
	{
		CHARGER_STATE_START_LOAD = 0,
		CHARGER_STATE_START_CHARGE,
		CHARGER_STATE_READY,
		CHARGER_STATE_DISCHARGE,
		CHARGER_STATE_OFF,
	};

	int32_t m_nChargeState = CHARGER_STATE_START_LOAD;
	EHANDLE m_hChargerSprite;
	bool m_bInZoom = false;
	bool m_bMustReload = false;
};
