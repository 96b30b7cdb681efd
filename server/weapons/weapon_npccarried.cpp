/*
 * Implements two guns and two carried props that differ mainly in the activities they give their
 * holder. The guns fire when the holder's animation sends their shot event: the NPC supplies the
 * aim, one bullet goes out and the clip drops by one. The rifle also moves rounds from its owner's
 * reserve into the clip, one at a time through Reload or in bulk through ItemHolsterFrame while a
 * player has another weapon out. The props have no firing code here.
 */
#include "server/weapons/weapon_npccarried.h"

#include <algorithm>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "shared/animation/studio_queries.h"

extern ConVar sk_auto_reload_time;

QV_ENTITY_FACTORY(weapon_ilvanegun, CWeaponIlvaneGun);
QV_ENTITY_FACTORY(weapon_mirabet, CWeaponMirabet);
QV_ENTITY_FACTORY(weapon_citizenpackage, CWeaponCitizenPackage);
QV_ENTITY_FACTORY(weapon_citizensuitcase, CWeaponCitizenSuitcase);

EXTERN_SEND_TABLE(DT_KRSelectFireMachineGun);
QV_SERVER_CLASS_IMPL(CWeaponIlvaneGun, DT_WeaponIlvaneGun)
SEND_TABLE_BEGIN(CWeaponIlvaneGun, DT_WeaponIlvaneGun)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_KRSelectFireMachineGun)), SEND_TABLE_END()

DATA_BEGIN(CWeaponMirabet)
DATA_FIELD(m_bNeedPump, FIELD_BOOLEAN)
DATA_FIELD(m_bDelayedFire1, FIELD_BOOLEAN)
DATA_FIELD(m_bDelayedFire2, FIELD_BOOLEAN)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseKRCombatWeapon);
QV_SERVER_CLASS_IMPL(CWeaponMirabet, DT_WeaponMirabet)
SEND_TABLE_BEGIN(CWeaponMirabet, DT_WeaponMirabet)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseKRCombatWeapon)), SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CWeaponCitizenPackage, DT_WeaponCitizenPackage)
SEND_TABLE_BEGIN(CWeaponCitizenPackage, DT_WeaponCitizenPackage)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseKRCombatWeapon)), SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CWeaponCitizenSuitcase, DT_WeaponCitizenSuitcase)
SEND_TABLE_BEGIN(CWeaponCitizenSuitcase, DT_WeaponCitizenSuitcase)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_WeaponCitizenPackage)), SEND_TABLE_END()

namespace
{
// The NPC animation events that fire one round: the machine pistol's and the rifle's.
constexpr int kEventPistolShot = 3014;
constexpr int kEventRifleShot = 3004;

// Each row pairs a general activity with the pistol version that stands in for it.
const acttable_t kIlvaneGunActivities[] = {
	{ACT_IDLE, ACT_IDLE_PISTOL, true},
	{ACT_IDLE_ANGRY, ACT_IDLE_ANGRY_PISTOL, true},
	{ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK_PISTOL, true},
	{ACT_RELOAD, ACT_RELOAD_PISTOL, true},
	{ACT_WALK_AIM, ACT_WALK_AIM_PISTOL, true},
	{ACT_RUN_AIM, ACT_RUN_AIM_PISTOL, true},
	{ACT_COVER_LOW, ACT_COVER_PISTOL_LOW, true},
	{ACT_RANGE_AIM_LOW, ACT_RANGE_AIM_PISTOL_LOW, true},
	{ACT_GESTURE_RANGE_ATTACK1, ACT_GESTURE_RANGE_ATTACK_PISTOL, true},
	{ACT_RELOAD_LOW, ACT_RELOAD_PISTOL_LOW, true},
	{ACT_RANGE_ATTACK1_LOW, ACT_RANGE_ATTACK_PISTOL_LOW, true},
	{ACT_GESTURE_RELOAD, ACT_GESTURE_RELOAD_PISTOL, true},
};

// Mixes three sets: shotgun activities for firing, SMG ones for reloading and the angry idle, and
// rifle ones for moving. Unlike the pistol table it has no row for the plain ACT_IDLE.
const acttable_t kMirabetActivities[] = {
	{ACT_IDLE_ANGRY, ACT_IDLE_ANGRY_SMG1, true},
	{ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK_SHOTGUN, true},
	{ACT_RELOAD, ACT_RELOAD_SMG1, true},
	{ACT_WALK, ACT_WALK_RIFLE, true},
	{ACT_WALK_AIM, ACT_WALK_AIM_RIFLE, true},
	{ACT_WALK_CROUCH, ACT_WALK_CROUCH_RIFLE, false},
	{ACT_WALK_CROUCH_AIM, ACT_WALK_CROUCH_AIM_RIFLE, false},
	{ACT_RUN, ACT_RUN_RIFLE, true},
	{ACT_RUN_AIM, ACT_RUN_AIM_RIFLE, true},
	{ACT_RUN_CROUCH, ACT_RUN_CROUCH_RIFLE, false},
	{ACT_RUN_CROUCH_AIM, ACT_RUN_CROUCH_AIM_RIFLE, false},
	{ACT_GESTURE_RANGE_ATTACK1, ACT_GESTURE_RANGE_ATTACK_SHOTGUN, true},
	{ACT_RELOAD_LOW, ACT_RELOAD_SMG1_LOW, false},
	{ACT_GESTURE_RELOAD, ACT_GESTURE_RELOAD_SMG1, false},
};

// Only standing and walking have a carrying version; there is no row for running or attacking.
const acttable_t kPackageActivities[] = {
	{ACT_IDLE, ACT_IDLE_PACKAGE, false},
	{ACT_WALK, ACT_WALK_PACKAGE, false},
};

const acttable_t kSuitcaseActivities[] = {
	{ACT_IDLE, ACT_IDLE_SUITCASE, false},
	{ACT_WALK, ACT_WALK_SUITCASE, false},
};

// Takes the array by reference, so the length comes from the table itself and follows any row
// added or removed; a plain pointer would not compile.
template <size_t N> int Count(const acttable_t (&)[N]) { return static_cast<int>(N); }

// The way an NPC operator's shot goes from source, aim error included; null for any other operator.
bool NPCShotDirection(CBaseCombatCharacter* operatorCharacter, const Vector& source, Vector* direction)
{
	// A null operator fails the cast as well. Whenever the answer is false, *direction is left
	// unset and must not be used.
	auto* npc = dynamic_cast<CAI_BaseNPC*>(operatorCharacter);
	if (!npc)
		return false;
	*direction = npc->GetActualShootTrajectory(source);
	return true;
}
} // namespace

// --- the machine pistol ----------------------------------------------------------------------------------

CWeaponIlvaneGun::CWeaponIlvaneGun()
{
	m_fMinRange1 = 1.0f;
	m_fMaxRange1 = 5000.0f;
}

const acttable_t* CWeaponIlvaneGun::ActivityList() { return kIlvaneGunActivities; }
int CWeaponIlvaneGun::ActivityListCount() { return Count(kIlvaneGunActivities); }

void CWeaponIlvaneGun::Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter)
{
	if (!event || event->event != kEventPistolShot)
	{
		BaseClass::Operator_HandleAnimEvent(event, operatorCharacter);
		return;
	}
	if (!operatorCharacter)
		return;
	const Vector source = operatorCharacter->Weapon_ShootPosition();
	Vector direction;
	// The aim is settled before anything else happens, so an operator that is not an NPC makes no
	// sound or flash and spends no round.
	if (!NPCShotDirection(operatorCharacter, source, &direction))
		return;
	WeaponSound(SINGLE_NPC);
	FireNPCBullet(operatorCharacter, source, direction, 2);
	operatorCharacter->DoMuzzleFlash();
	NetworkSet(m_iClip1, m_iClip1 - 1);
}

// --- the rifle ---------------------------------------------------------------------------------------------

CWeaponMirabet::CWeaponMirabet()
{
	m_fMinRange1 = m_fMinRange2 = 0.0f;
	m_fMaxRange1 = 500.0f;
	m_fMaxRange2 = 200.0f;
	// Matches Reload below, which adds a single round per call.
	m_bReloadsSingly = true;
}

const acttable_t* CWeaponMirabet::ActivityList() { return kMirabetActivities; }
int CWeaponMirabet::ActivityListCount() { return Count(kMirabetActivities); }

void CWeaponMirabet::Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter)
{
	if (!event || event->event != kEventRifleShot)
	{
		BaseClass::Operator_HandleAnimEvent(event, operatorCharacter);
		return;
	}
	if (!operatorCharacter)
		return;
	const Vector source = operatorCharacter->Weapon_ShootPosition();
	// Here sound, flash and the spent round come before the aim is asked for, so they happen for
	// any operator; only the bullet itself needs an NPC. The machine pistol does it the other way
	// round.
	WeaponSound(SINGLE_NPC);
	operatorCharacter->DoMuzzleFlash();
	NetworkSet(m_iClip1, m_iClip1 - 1);
	Vector direction;
	if (NPCShotDirection(operatorCharacter, source, &direction))
		FireNPCBullet(operatorCharacter, source, direction, 0);
}

// Loads one round per call and expects m_bInReload to be set already; if it is not, it warns and
// carries on. It never clears that flag, which is left to FinishReload. The result is false, with
// nothing changed, when there is no owner, no reserve or no room in the clip.
bool CWeaponMirabet::Reload()
{
	if (!m_bInReload)
		Warning("ERROR: Shotgun Reload called incorrectly!\n");
	CBaseCombatCharacter* owner = GetOwner();
	if (!owner || owner->GetAmmoCount(m_iPrimaryAmmoType) <= 0 || m_iClip1 >= GetMaxClip1())
		return false;
	// The clip and the reserve change together: 3 in the clip and 10 in reserve become 4 and 9.
	NetworkSet(m_iClip1, m_iClip1 + 1);
	owner->RemoveAmmo(1, m_iPrimaryAmmoType);
	WeaponSound(RELOAD);
	SendWeaponAnim(ACT_VM_RELOAD);
	const float now = Now();
	// The owner is free to act at once, so what delays the next shot is the weapon's own timer,
	// set below to the length of the reload animation.
	owner->NetworkSet(owner->m_flNextAttack, now);
	NetworkSet(m_flNextPrimaryAttack, now + SequenceDuration());
	return true;
}

void CWeaponMirabet::FinishReload()
{
	// Done before the owner check, so the body group changes even for a weapon nobody holds.
	SetBodygroup(1, 1);
	CBaseCombatCharacter* owner = GetOwner();
	if (!owner)
		return;
	m_bInReload = false;
	SendWeaponAnim(ACT_SHOTGUN_RELOAD_FINISH);
	const float now = Now();
	owner->NetworkSet(owner->m_flNextAttack, now);
	NetworkSet(m_flNextPrimaryAttack, now + SequenceDuration());
}

// Refills the clip of a put away rifle, without sound or animation. It does nothing for an NPC's
// weapon or for the one the player has in hand.
void CWeaponMirabet::ItemHolsterFrame()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player || player->GetActiveWeapon() == this)
		return;
	const float now = Now();
	if (now - m_flHolsterTime <= sk_auto_reload_time.GetFloat())
		return;
	// The holster time doubles as the time of the last refill, so the next one waits a full
	// interval again. It restarts even when the clip turns out to be full.
	m_flHolsterTime = now;
	const int maxClip = GetMaxClip1();
	if (m_iClip1 == maxClip)
		return;
	// Never takes more than the reserve holds: with room for 4 and 3 in reserve, 3 are moved and
	// the clip stays one short. An empty reserve moves nothing.
	const int amount = std::min(maxClip - m_iClip1, player->GetAmmoCount(m_iPrimaryAmmoType));
	player->RemoveAmmo(amount, m_iPrimaryAmmoType);
	NetworkSet(m_iClip1, m_iClip1 + amount);
}

// --- what citizens carry -----------------------------------------------------------------------------------

const acttable_t* CWeaponCitizenPackage::ActivityList() { return kPackageActivities; }
int CWeaponCitizenPackage::ActivityListCount() { return Count(kPackageActivities); }

void CWeaponCitizenPackage::Drop(const Vector& velocity)
{
	// The base class drops it while the entity still exists; removal is only requested afterwards.
	BaseClass::Drop(velocity);
	// Nobody picks a citizen's parcel up: it goes at the end of the frame.
	UTIL_Remove(this);
}

const acttable_t* CWeaponCitizenSuitcase::ActivityList() { return kSuitcaseActivities; }
int CWeaponCitizenSuitcase::ActivityListCount() { return Count(kSuitcaseActivities); }
