#pragma once
// The player's hand grenade. Each attack winds up and holds until the button
// is let go; the grenade leaves the hand on the animation's event: thrown
// overhand, lobbed underhand or, crouching, rolled along the floor.
#include "server/weapons/basekrcombatweapon.h"

class CWeaponFrag : public CBaseKRCombatWeapon
{
public:
	QV_CLASS(CWeaponFrag, CBaseKRCombatWeapon);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Precache() override;
	bool Deploy() override;
	bool Holster(CBaseCombatWeapon* switchingTo = nullptr) override;
	void ItemPostFrame() override;
	bool Reload() override;
	void PrimaryAttack() override;
	void SecondaryAttack() override;
	const acttable_t* ActivityList() override;
	int ActivityListCount() override;
	int CapabilitiesGet() override { return 0x2000; }
	void Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter) override;

	void ThrowGrenade(CBasePlayer* player);
	void LobGrenade(CBasePlayer* player);
	void RollGrenade(CBasePlayer* player);
	// Pulls start back to where a small box swept from `from` stops.
	void ClampThrowStart(CBasePlayer* player, const Vector& from, Vector& start);

	// Which wind-up is held.
	enum : int
	{
		ATTACK_NONE = 0,
		ATTACK_THROW = 1,
		ATTACK_LOB_OR_ROLL = 2,
	};

	bool m_bRedraw = false;
	int32_t m_AttackPaused = ATTACK_NONE;
	bool m_fDrawbackFinished = false;

private:
	// The wind-up both buttons share, holding until the button is let go.
	void WindUp(int attack, int activity, float& nextAttack);
};
