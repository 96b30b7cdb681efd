/*
 * Equips a submachine gun with its spread table, recoil animations, view kick and NPC firing, and
 * puts a grenade launcher on the second trigger. Bullets and grenades have separate ready times,
 * m_flNextPrimaryAttack and m_flNextSecondaryAttack, and Reload takes care to preserve the second.
 * That lets a grenade be launched in the middle of a reload, which SecondaryAttack then breaks
 * off. NPCs fire through an animation event instead, one bullet per event.
 */
#include "server/weapons/weapon_smg1.h"

#include <iterator>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/animation/basegrenade.h"
#include "server/effects/soundent.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/weapons/hand_weapon_util.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"

QV_ENTITY_FACTORY(weapon_smg1, CWeaponSMG1);

DATA_BEGIN(CWeaponSMG1)
DATA_FIELD(m_vecTossVelocity, FIELD_VECTOR)
DATA_FIELD(m_flNextGrenadeCheck, FIELD_TIME)
DATA_END()

EXTERN_SEND_TABLE(DT_KRSelectFireMachineGun);
QV_SERVER_CLASS_IMPL(CWeaponSMG1, DT_WeaponSMG1)
SEND_TABLE_BEGIN(CWeaponSMG1, DT_WeaponSMG1)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_KRSelectFireMachineGun)), SEND_TABLE_END()

namespace
{
constexpr int kEventSMG1Fire = 3002;
constexpr int kSmg1SoundCombat = 1;
constexpr int kClassPlayerAlly = 2;
constexpr int kFullyUnderWater = 3;
constexpr float kGrenadeSpeed = 1000.0f;
constexpr char kGrenadeClass[] = "grenade_ar2";

// One row per proficiency level, lowest first; the first figure falls from 7 to 1 as skill rises.
// Should the levels grow in number, rows not written here would be filled with zeros.
const ProficiencySpread kSMG1Proficiency[WEAPON_PROFICIENCY_PERFECT + 1] = {
	{7.0f, 0.75f}, {5.0f, 0.75f}, {10.0f / 3.0f, 0.75f}, {5.0f / 3.0f, 0.75f}, {1.0f, 1.0f}};

const acttable_t kSMG1Activities[] = {
	{ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK_SMG1, true},
	{ACT_RELOAD, ACT_RELOAD_SMG1, true},
	{ACT_IDLE, ACT_IDLE_SMG1, true},
	{ACT_IDLE_ANGRY, ACT_IDLE_ANGRY_SMG1, true},
	{ACT_WALK, ACT_WALK_RIFLE, true},
	{ACT_WALK_AIM, ACT_WALK_AIM_RIFLE, true},
	{ACT_IDLE_RELAXED, ACT_IDLE_SMG1_RELAXED, false},
	{ACT_IDLE_STIMULATED, ACT_IDLE_SMG1_STIMULATED, false},
	{ACT_IDLE_AGITATED, ACT_IDLE_ANGRY_SMG1, false},
	{ACT_WALK_RELAXED, ACT_WALK_RIFLE_RELAXED, false},
	{ACT_WALK_STIMULATED, ACT_WALK_RIFLE_STIMULATED, false},
	{ACT_WALK_AGITATED, ACT_WALK_AIM_RIFLE, false},
	{ACT_RUN_RELAXED, ACT_RUN_RIFLE_RELAXED, false},
	{ACT_RUN_STIMULATED, ACT_RUN_RIFLE_STIMULATED, false},
	{ACT_RUN_AGITATED, ACT_RUN_AIM_RIFLE, false},
	{ACT_IDLE_AIM_RELAXED, ACT_IDLE_SMG1_RELAXED, false},
	{ACT_IDLE_AIM_STIMULATED, ACT_IDLE_AIM_RIFLE_STIMULATED, false},
	{ACT_IDLE_AIM_AGITATED, ACT_IDLE_ANGRY_SMG1, false},
	{ACT_WALK_AIM_RELAXED, ACT_WALK_RIFLE_RELAXED, false},
	{ACT_WALK_AIM_STIMULATED, ACT_WALK_AIM_RIFLE_STIMULATED, false},
	{ACT_WALK_AIM_AGITATED, ACT_WALK_AIM_RIFLE, false},
	{ACT_RUN_AIM_RELAXED, ACT_RUN_RIFLE_RELAXED, false},
	{ACT_RUN_AIM_STIMULATED, ACT_RUN_AIM_RIFLE_STIMULATED, false},
	{ACT_RUN_AIM_AGITATED, ACT_RUN_AIM_RIFLE, false},
	{ACT_WALK_AIM, ACT_WALK_AIM_RIFLE, true},
	{ACT_WALK_CROUCH, ACT_WALK_CROUCH_RIFLE, true},
	{ACT_WALK_CROUCH_AIM, ACT_WALK_CROUCH_AIM_RIFLE, true},
	{ACT_RUN, ACT_RUN_RIFLE, true},
	{ACT_RUN_AIM, ACT_RUN_AIM_RIFLE, true},
	{ACT_RUN_CROUCH, ACT_RUN_CROUCH_RIFLE, true},
	{ACT_RUN_CROUCH_AIM, ACT_RUN_CROUCH_AIM_RIFLE, true},
	{ACT_GESTURE_RANGE_ATTACK1, ACT_GESTURE_RANGE_ATTACK_SMG1, true},
	{ACT_RANGE_ATTACK1_LOW, ACT_RANGE_ATTACK_SMG1_LOW, true},
	{ACT_COVER_LOW, ACT_COVER_SMG1_LOW, false},
	{ACT_RANGE_AIM_LOW, ACT_RANGE_AIM_SMG1_LOW, false},
	{ACT_RELOAD_LOW, ACT_RELOAD_SMG1_LOW, false},
	{ACT_GESTURE_RELOAD, ACT_GESTURE_RELOAD_SMG1, true},
};
} // namespace

CWeaponSMG1::CWeaponSMG1()
{
	m_fMinRange1 = 0.0f;
	// Holds until Equip chooses the range by owner.
	m_fMaxRange1 = 1400.0f;
}

void CWeaponSMG1::Precache()
{
	// SecondaryAttack creates this class by name during play, so it is precached along with the
	// gun.
	UTIL_PrecacheOther(kGrenadeClass);
	BaseClass::Precache();
}

void CWeaponSMG1::Equip(CBaseCombatCharacter* owner)
{
	// Set anew on each Equip, so a gun that passes from an ally to someone else drops back from
	// 3000 to 1400. A null owner also gets 1400. The range is in place before the base class runs.
	m_fMaxRange1 = owner && owner->Classify() == kClassPlayerAlly ? 3000.0f : 1400.0f;
	BaseClass::Equip(owner);
}

const ProficiencySpread* CWeaponSMG1::GetProficiencyValues() { return kSMG1Proficiency; }
const acttable_t* CWeaponSMG1::ActivityList() { return kSMG1Activities; }
int CWeaponSMG1::ActivityListCount() { return static_cast<int>(std::size(kSMG1Activities)); }

// Climbs one step per shot of a burst: counts 0 and 1 give the plain attack, 2 the first recoil, 3
// the second, and 4 or more stay on the third.
int CWeaponSMG1::GetPrimaryAttackActivity()
{
	if (m_nShotsFired < 2)
		return ACT_VM_PRIMARYATTACK;
	if (m_nShotsFired < 3)
		return ACT_VM_RECOIL1;
	if (m_nShotsFired < 4)
		return ACT_VM_RECOIL2;
	return ACT_VM_RECOIL3;
}

void CWeaponSMG1::AddViewKick()
{
	// Without a player as owner there is no view to kick, and the call does nothing.
	if (CBasePlayer* player = GetPlayerOwner())
		ApplyMachineGunKick(player, 0.5f, 1.0f, m_fFireDuration, 2.0f);
}

bool CWeaponSMG1::Reload()
{
	// The launcher keeps its own time through a reload.
	const float launcherReady = m_flNextSecondaryAttack;
	// A refused reload returns before any time or sound is touched.
	if (!DefaultReload(GetMaxClip1(), GetMaxClip2(), ACT_VM_RELOAD))
		return false;
	// Puts back the time saved before DefaultReload, for the owner as well as the launcher. If the
	// launcher was ready at 10.0 and the reload starts at 12.0, both read 10.0 again, so the
	// reload does not hold up a grenade.
	if (CBaseCombatCharacter* owner = GetOwner())
		owner->NetworkSet(owner->m_flNextAttack, launcherReady);
	NetworkSet(m_flNextSecondaryAttack, launcherReady);
	WeaponSound(RELOAD);
	return true;
}

void CWeaponSMG1::SecondaryAttack()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	const float now = Now();
	// Grenades come straight from what the player carries, with no clip between. Being fully under
	// water is treated like having none: a click, then half a second's wait.
	if (player->GetAmmoCount(m_iSecondaryAmmoType) < 1 || player->GetWaterLevel() == kFullyUnderWater)
	{
		SendWeaponAnim(ACT_VM_DRYFIRE);
		WeaponSound(EMPTY);
		NetworkSet(m_flNextSecondaryAttack, now + 0.5f);
		return;
	}
	const Vector src = player->Weapon_ShootPosition();
	// A launcher whose grenade cannot be made fires nothing and keeps its grenade.
	CBaseEntity* grenade = CBaseEntity::Create(kGrenadeClass, src, QAngle(0, 0, 0), player);
	// Leaves before the timers, the sound and the ammo are touched, so the next pull can try again
	// at once.
	if (!grenade)
		return;
	// Launching cancels a reload in progress.
	m_bInReload = false;
	WeaponSound(WPN_DOUBLE);
	Vector forward;
	// The view punch is added to the eye angles, so the grenade follows the view as the recoil has
	// tilted it.
	AnglesToForward(player->EyeAngles() + player->m_Local.m_vecPunchAngle, forward);
	grenade->SetAbsVelocity(forward * kGrenadeSpeed);
	// Each axis gets its own random turn rate, so grenades tumble differently.
	const Vector spin = RandomVectorInRange(-400.0f, 400.0f);
	grenade->SetLocalAngularVelocity(QAngle(spin.x, spin.y, spin.z));
	grenade->SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_BOUNCE);
	// Thrower and damage exist just on the grenade type. An entity of another type still flies,
	// without them. The damage is read at launch, so a later change of the skill value does not
	// reach a grenade in the air.
	if (CBaseGrenade* launched = dynamic_cast<CBaseGrenade*>(grenade))
	{
		launched->SetThrower(player);
		launched->SetDamage(SkillValue("sk_plr_dmg_smg1_grenade"));
	}
	SendWeaponAnim(ACT_VM_SECONDARYATTACK);
	player->SetAnimation(PLAYER_ATTACK1);
	player->RemoveAmmo(1, m_iSecondaryAmmoType);
	// Fired at 20.0, the gun can shoot bullets again at 20.5 and another grenade at 21.0.
	NetworkSet(m_flNextPrimaryAttack, now + 0.5f);
	NetworkSet(m_flNextSecondaryAttack, now + 1.0f);
	player->m_flFlashTime = now + 0.5f;
}

// Takes the one firing event and hands the rest to the base class, as it does when the event or
// the operator is null.
void CWeaponSMG1::Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter)
{
	if (!event || event->event != kEventSMG1Fire || !operatorCharacter)
	{
		BaseClass::Operator_HandleAnimEvent(event, operatorCharacter);
		return;
	}
	Vector src;
	QAngle angles;
	// The event's options may name the attachment the bullet leaves from. If the name is empty or
	// the lookup fails, the operator's shoot position is used. The attachment's angles are not
	// used: the direction is worked out from the chosen point.
	if (!event->options[0] || !operatorCharacter->GetAttachmentByName(event->options, src, angles))
		src = operatorCharacter->Weapon_ShootPosition();
	const Vector dir = OperatorShootDirection(operatorCharacter, src);
	PlayRealtimeShotSounds();
	// The sound is placed at the operator and carries it as owner, unlike the shotgun's ownerless
	// one.
	CSoundEnt::InsertSound(kSmg1SoundCombat, operatorCharacter->GetAbsOrigin(), 1500, 0.2f, operatorCharacter, 0);
	FireNPCBullet(operatorCharacter, src, dir, 2);
	operatorCharacter->DoMuzzleFlash();
	// One round per event, taken without a test for an empty clip or a reload.
	NetworkSet(m_iClip1, m_iClip1 - 1);
}
