#pragma once
// The base game's weapons on the client: a lowered pose the player's local data
// asks for, a holstered weapon that refills its clips after a while, the view
// model's bob, and the network identities of the intermediate bases.
#include "client/player/c_basecombatweapon.h"

class C_BaseKRCombatWeapon : public C_BaseCombatWeapon
{
public:
	QV_CLIENT_CLASS();
	datadesc_t* GetPredictionDescMap() override;

	// Deploys lowered (and holds the attacks a second) when the owner's weapons are lowered
	// and the view model has the lowered idle; else the common deploy.
	bool Deploy() override;
	// The common holster, noting when it happened.
	bool Holster(C_BaseCombatWeapon* switchingTo = nullptr) override;
	// Refills the clips from the owner's reserve once "sk_auto_reload_time" seconds have passed.
	void ItemHolsterFrame() override;
	// The high or the lowered idle.
	void WeaponIdle() override;
	const ProficiencySpread* GetProficiencyValues() override { return nullptr; }
	// Updates the shared vertical and lateral bob from the owner's horizontal speed; always 0.
	float ComputeViewModelBob() override;
	// Moves and turns the view model by the bob.
	void ApplyViewModelBob(C_BaseViewModel* viewModel, Vector& origin, QAngle& angles) override;

	virtual bool ShouldShowLowered();
	virtual bool RaiseFromLowered();
	virtual bool LowerWeapon();

	bool IsLowered() const { return m_bLowered; }

	// The bob every weapon of the library shares: the last computed vertical and lateral
	// values, and the clock they run on.
	struct BobState
	{
		float bobTime;
		float lastBobTime;
		float verticalBob;
		float lateralBob;
	};
	static BobState& SharedBob();

	bool m_bLowered = false;
	float m_flRaiseTime = 0.0f;
	float m_flHolsterTime = 0.0f;

private:
	bool ViewModelHas(int activity) const;
};

// The intermediate bases: on the client nothing but their network names.
class C_KRMachineGun : public C_BaseKRCombatWeapon
{
public:
	QV_CLIENT_CLASS();
	datadesc_t* GetPredictionDescMap() override;
};

class C_KRSelectFireMachineGun : public C_KRMachineGun
{
public:
	QV_CLIENT_CLASS();
	datadesc_t* GetPredictionDescMap() override;
};

class C_BaseKRBludgeonWeapon : public C_BaseKRCombatWeapon
{
public:
	QV_CLIENT_CLASS();
	datadesc_t* GetPredictionDescMap() override;
};

// The base of the suitcase, so declared here.
class C_WeaponCitizenPackage : public C_BaseKRCombatWeapon
{
public:
	QV_CLIENT_CLASS();
	datadesc_t* GetPredictionDescMap() override;
};
