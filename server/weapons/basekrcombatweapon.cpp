/*
 * Turns one flag and two timestamps into the lowered pose and the holstered reload. Deploy, Lower
 * and Raise write the flag once the owner's view model proves to have the animation, and
 * WeaponIdle reads it through ShouldBeLowered to choose the idle. Holster stamps the time from
 * which ItemHolsterFrame measures its wait.
 */
#include "server/weapons/basekrcombatweapon.h"

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "server/entity/globalstate.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/player/kr2_player.h"
#include "server/weapons/baseviewmodel.h"
#include "shared/entity/bulletinfo.h"

ConVar sk_auto_reload_time("sk_auto_reload_time", "3", 0x2000);

QV_ENTITY_FACTORY(basekrcombatweapon, CBaseKRCombatWeapon);

DATA_BEGIN(CBaseKRCombatWeapon)
DATA_FIELD(m_bLowered, FIELD_BOOLEAN)
DATA_FIELD(m_flRaiseTime, FIELD_TIME)
DATA_FIELD(m_flHolsterTime, FIELD_TIME)
DATA_END()

// A predicting client keeps nothing of this layer's own.
DATA_PRED_NONE(CBaseKRCombatWeapon)

EXTERN_SEND_TABLE(DT_BaseCombatWeapon);
QV_SERVER_CLASS_IMPL(CBaseKRCombatWeapon, DT_BaseKRCombatWeapon)
SEND_TABLE_BEGIN(CBaseKRCombatWeapon, DT_BaseKRCombatWeapon)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseCombatWeapon)), SEND_TABLE_END()

namespace
{
// Rows run from the worst shot to the best, in the order of the proficiency constants. A base
// spread of 0.04 becomes 0.1 in row 0 and stays 0.04 in the last.
const ProficiencySpread kProficiency[WEAPON_PROFICIENCY_PERFECT + 1] = {
	{2.5f, 1.0f}, {2.0f, 1.0f}, {1.5f, 1.0f}, {1.25f, 1.0f}, {1.0f, 1.0f}};

int ProficiencyRow(int proficiency)
{
	// Keeps the index inside the table: -1 reads row 0 and 5 reads row 4.
	return proficiency < 0 ? 0 : (proficiency > WEAPON_PROFICIENCY_PERFECT ? WEAPON_PROFICIENCY_PERFECT : proficiency);
}
} // namespace

bool CBaseKRCombatWeapon::ViewModelHas(int activity) const
{
	CBasePlayer* player = ToBasePlayer(GetOwner());
	CBaseViewModel* viewModel = player ? player->GetViewModel() : nullptr;
	return viewModel && viewModel->SelectWeightedSequence(activity) >= 0;
}

bool CBaseKRCombatWeapon::Deploy()
{
	CKR2_Player* player = dynamic_cast<CKR2_Player*>(GetOwner());
	// DefaultDeploy comes last because it acts on the weapon; if it fails, the normal deploy below
	// still runs.
	if (player && player->m_KR2Local.m_bWeaponLowered && ViewModelHas(ACT_VM_IDLE_LOWERED) &&
		DefaultDeploy(GetViewModel(), GetWorldModel(), ACT_VM_IDLE_LOWERED, GetAnimPrefix()))
	{
		m_bLowered = true;
		// Holds back both attacks and the player's own attack timer for one second.
		const float ready = Now() + 1.0f;
		player->NetworkSet(player->m_flNextAttack, ready);
		NetworkSet(m_flNextPrimaryAttack, ready);
		NetworkSet(m_flNextSecondaryAttack, ready);
		return true;
	}
	// A flag left from an earlier lowering would keep ShouldBeLowered true outside a friendly
	// encounter.
	m_bLowered = false;
	return BaseClass::Deploy();
}

bool CBaseKRCombatWeapon::Holster(CBaseCombatWeapon* switchingTo)
{
	if (!BaseClass::Holster(switchingTo))
		return false;
	m_flHolsterTime = Now();
	return true;
}

void CBaseKRCombatWeapon::ItemHolsterFrame()
{
	CBasePlayer* player = ToBasePlayer(GetOwner());
	if (!player || player->GetActiveWeapon() == this)
		return;
	if (Now() - m_flHolsterTime > sk_auto_reload_time.GetFloat())
	{
		FinishReload();
		// Restarts the wait, or each later frame would reload again: holstered at 10.0 with the
		// default of 3, reloads come just after 13.0 and 16.0.
		m_flHolsterTime = Now();
	}
}

bool CBaseKRCombatWeapon::ShouldBeLowered()
{
	const int ideal = m_IdealActivity;
	// During an attack or reload the pose is refused, even with the flag set.
	if (ideal != ACT_VM_IDLE_LOWERED && ideal != ACT_VM_IDLE && ideal != ACT_VM_IDLE_TO_LOWERED &&
		ideal != ACT_VM_LOWERED_TO_IDLE)
		return false;
	if (m_bLowered)
		return true;
	return GlobalEntity_GetStateByName("friendly_encounter") == GLOBAL_ON;
}

bool CBaseKRCombatWeapon::Raise()
{
	// Without a raise animation the flag stays set and the caller gets false.
	if (!ViewModelHas(ACT_VM_LOWERED_TO_IDLE))
		return false;
	m_bLowered = false;
	m_flRaiseTime = Now() + 0.5f;
	return true;
}

bool CBaseKRCombatWeapon::CanLower() { return ViewModelHas(ACT_VM_IDLE_LOWERED); }

bool CBaseKRCombatWeapon::Lower()
{
	if (!CanLower())
		return false;
	m_bLowered = true;
	return true;
}

void CBaseKRCombatWeapon::WeaponIdle()
{
	if (ShouldBeLowered())
	{
		const bool lowering =
			m_Activity == ACT_VM_IDLE_LOWERED || m_Activity == ACT_VM_IDLE_TO_LOWERED || m_Activity == ACT_TRANSITION;
		if (lowering && !HasWeaponIdleTimeElapsed())
			return;
		SendWeaponAnim(ACT_VM_IDLE_LOWERED);
		return;
	}
	// After Raise, the lowered idle is held for the half second unless the idle time runs out
	// first.
	if (m_flRaiseTime < Now() && m_Activity == ACT_VM_IDLE_LOWERED)
		SendWeaponAnim(ACT_VM_IDLE);
	else if (HasWeaponIdleTimeElapsed())
		SendWeaponAnim(ACT_VM_IDLE);
}

Vector CBaseKRCombatWeapon::GetBulletSpreadForProficiency(int proficiency)
{
	return GetBulletSpread() * GetProficiencyValues()[ProficiencyRow(proficiency)].spreadscale;
}

float CBaseKRCombatWeapon::GetSpreadBias(int proficiency)
{
	return GetProficiencyValues()[ProficiencyRow(proficiency)].bias;
}

const ProficiencySpread* CBaseKRCombatWeapon::GetProficiencyValues() { return kProficiency; }

void CBaseKRCombatWeapon::FireNPCBullet(CBaseCombatCharacter* shooter, const Vector& source, const Vector& direction,
									   int tracerFreq)
{
	BulletFireInfo_t info;
	info.m_iShots = 1;
	info.m_vecSrc = source;
	info.m_vecDirShooting = direction;
	info.m_flDistance = 56755.84f;
	info.m_iAmmoType = m_iPrimaryAmmoType;
	info.m_iTracerFreq = tracerFreq;
	shooter->FireBullets(info);
}
