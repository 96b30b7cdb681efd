/*
 * Fires a pistol for players through the weapon frame calls and for NPCs through an animation
 * event. PrimaryAttack counts the shot into a series and hands the firing to the base class; the
 * series count picks the recoil animation, and the accuracy penalty sets the width of a player's
 * cone. The penalty drains before and during busy frames while the trigger rests, and
 * ItemPostFrame reopens fire for a released trigger or dry fires an empty clip. The NPC handler
 * bypasses PrimaryAttack, so it changes neither series nor penalty.
 */
#include "server/weapons/weapon_pistol.h"

#include <algorithm>
#include <iterator>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/effects/soundent.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/player/player.h"
#include "server/weapons/hand_weapon_util.h"
#include "shared/animation/studio_queries.h"
#include "shared/entry/usercmd.h"

ConVar pistol_use_new_accuracy("pistol_use_new_accuracy", "1");

QV_ENTITY_FACTORY(weapon_pistol, CWeaponPistol);

DATA_BEGIN(CWeaponPistol)
DATA_FIELD(m_flSoonestPrimaryAttack, FIELD_TIME)
DATA_FIELD(m_flLastAttackTime, FIELD_TIME)
DATA_FIELD(m_flAccuracyPenalty, FIELD_FLOAT)
DATA_FIELD(m_nNumShotsFired, FIELD_INTEGER)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseKRCombatWeapon);
QV_SERVER_CLASS_IMPL(CWeaponPistol, DT_WeaponPistol)
SEND_TABLE_BEGIN(CWeaponPistol, DT_WeaponPistol)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseKRCombatWeapon)), SEND_TABLE_END()

namespace
{
constexpr int kEventPistolFire = 3014;
constexpr int kSoundCombat = 1;
// A pause this long starts a new series of shots.
constexpr float kSeriesGap = 0.5f;
// The trigger must rest this long after a shot before a click fires again.
constexpr float kClickRefire = 0.1f;
constexpr float kPenaltyPerShot = 0.2f;
// The stored penalty can pass this between shots: eight shots add up to 1.6. GetBulletSpread
// clamps when it reads the value, and UpdatePenaltyTime clamps it on the first frame that drains
// it.
constexpr float kMaxPenalty = 1.5f;
constexpr float kAccurateCone = 0.00873f;
constexpr float kInaccurateCone = 0.05234f;
constexpr float kPlainCone = 0.0349f;
constexpr float kNPCCone = 0.04362f;

const acttable_t kPistolActivities[] = {
	{ACT_IDLE, ACT_IDLE_PISTOL, true},
	{ACT_IDLE_ANGRY, ACT_IDLE_ANGRY_PISTOL, true},
	{ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK_PISTOL, true},
	{ACT_RELOAD, ACT_RELOAD_PISTOL, true},
	{ACT_WALK_AIM, ACT_WALK_AIM_PISTOL, true},
	{ACT_RUN_AIM, ACT_RUN_AIM_PISTOL, true},
	{ACT_GESTURE_RANGE_ATTACK1, ACT_GESTURE_RANGE_ATTACK_PISTOL, true},
	{ACT_RELOAD_LOW, ACT_RELOAD_PISTOL_LOW, false},
	{ACT_RANGE_ATTACK1_LOW, ACT_RANGE_ATTACK_PISTOL_LOW, false},
	{ACT_COVER_LOW, ACT_COVER_PISTOL_LOW, false},
	{ACT_RANGE_AIM_LOW, ACT_RANGE_AIM_PISTOL_LOW, false},
	{ACT_GESTURE_RELOAD, ACT_GESTURE_RELOAD_PISTOL, false},
};
} // namespace

CWeaponPistol::CWeaponPistol()
{
	m_fMinRange1 = m_fMinRange2 = 24.0f;
	m_fMaxRange1 = 1500.0f;
	m_fMaxRange2 = 200.0f;
	m_bFiresUnderwater = true;
	// Starting at the current time rather than zero keeps the penalty and refire checks shut until
	// the clock has moved past the pistol's creation.
	m_flSoonestPrimaryAttack = Now();
	m_flAccuracyPenalty = 0.0f;
}

const acttable_t* CWeaponPistol::ActivityList() { return kPistolActivities; }
int CWeaponPistol::ActivityListCount() { return static_cast<int>(std::size(kPistolActivities)); }

void CWeaponPistol::PrimaryAttack()
{
	const float now = Now();
	// The first shot of a series has count 0, the second 1. The count must be settled before the
	// base call, because GetPrimaryAttackActivity reads it to choose this shot's animation.
	if (now - m_flLastAttackTime > kSeriesGap)
		m_nNumShotsFired = 0;
	else
		++m_nNumShotsFired;
	m_flLastAttackTime = now;
	m_flSoonestPrimaryAttack = now + kClickRefire;
	CSoundEnt::InsertSound(kSoundCombat, GetAbsOrigin(), 1500, 0.2f, GetOwner(), 0);
	if (CBasePlayer* player = GetPlayerOwner())
		player->ViewPunchReset(0.0f);
	BaseClass::PrimaryAttack();
	// Added after the base call, so a spread read during that call reflects earlier shots and not
	// this one.
	m_flAccuracyPenalty += kPenaltyPerShot;
}

int CWeaponPistol::GetPrimaryAttackActivity()
{
	if (m_nNumShotsFired < 1)
		return ACT_VM_PRIMARYATTACK;
	if (m_nNumShotsFired < 2)
		return ACT_VM_RECOIL1;
	if (m_nNumShotsFired < 3)
		return ACT_VM_RECOIL2;
	return ACT_VM_RECOIL3;
}

// A player's cone runs linearly with the penalty: 0.75 of 1.5 gives a ramp of 0.5 and a cone of
// 0.00873 + 0.04361 * 0.5 = 0.030535. NPCs get a fixed cone whatever the convar says, and a pistol
// without an owner takes the player's branch.
Vector CWeaponPistol::GetBulletSpread()
{
	float cone = kPlainCone;
	CBaseCombatCharacter* owner = GetOwner();
	if (owner && owner->IsNPC())
		cone = kNPCCone;
	else if (pistol_use_new_accuracy.GetBool())
	{
		const float ramp = std::clamp(m_flAccuracyPenalty / kMaxPenalty, 0.0f, 1.0f);
		cone = kAccurateCone + (kInaccurateCone - kAccurateCone) * ramp;
	}
	return Vector(cone, cone, cone);
}

void CWeaponPistol::AddViewKick()
{
	if (CBasePlayer* player = GetPlayerOwner())
	{
		const float pitch = EngineRandomFloat(0.25f, 0.5f);
		const float yaw = EngineRandomFloat(-0.6f, 0.6f);
		player->ViewPunch(QAngle(pitch, yaw, 0.0f));
	}
}

// Drains one unit of penalty per second, so a single shot's 0.2 is gone after 0.2 s of rest.
// Draining waits for the button to be up and for the time set by the last shot or dry fire to
// pass.
void CWeaponPistol::UpdatePenaltyTime()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player || (player->m_nButtons & BUTTON_ATTACK) || m_flSoonestPrimaryAttack >= Now())
		return;
	m_flAccuracyPenalty = std::clamp(m_flAccuracyPenalty - FrameTime(), 0.0f, kMaxPenalty);
}

void CWeaponPistol::ItemPreFrame()
{
	UpdatePenaltyTime();
	BaseClass::ItemPreFrame();
}

void CWeaponPistol::ItemBusyFrame() { UpdatePenaltyTime(); }

void CWeaponPistol::ItemPostFrame()
{
	// The base class runs first, so the checks below see the attack time and clip as it left them.
	BaseClass::ItemPostFrame();
	CBasePlayer* player = GetPlayerOwner();
	if (m_bInReload || !player)
		return;
	const float now = Now();
	// After a shot at 10.0, a trigger released by 10.05 has its next attack time pulled back to
	// about 10.0 on the first frame past 10.1, so a new click need not wait out the half second
	// that a held trigger does.
	const bool held = (player->m_nButtons & BUTTON_ATTACK) != 0;
	// A released trigger may fire again as soon as it is pulled.
	if (!held && m_flSoonestPrimaryAttack < now)
		NetworkSet(m_flNextPrimaryAttack, now - kClickRefire);
	else if (held && m_flNextPrimaryAttack < now && m_iClip1 < 1)
		DryFire();
}

void CWeaponPistol::DryFire()
{
	WeaponSound(EMPTY);
	SendWeaponAnim(ACT_VM_DRYFIRE);
	m_flSoonestPrimaryAttack = Now() + 0.2f;
	// Waiting for the whole animation spaces the clicks of a held trigger; the shorter 0.2 s above
	// lets a released one be pulled again sooner.
	NetworkSet(m_flNextPrimaryAttack, Now() + SequenceDuration());
}

bool CWeaponPistol::Reload()
{
	if (!DefaultReload(GetMaxClip1(), GetMaxClip2(), ACT_VM_RELOAD))
		return false;
	WeaponSound(RELOAD);
	m_flAccuracyPenalty = 0.0f;
	return true;
}

void CWeaponPistol::Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter)
{
	// Other events, and calls lacking an event or operator, go on to the base class unchanged.
	if (!event || event->event != kEventPistolFire || !operatorCharacter)
	{
		BaseClass::Operator_HandleAnimEvent(event, operatorCharacter);
		return;
	}
	const Vector src = operatorCharacter->Weapon_ShootPosition();
	const Vector dir = OperatorShootDirection(operatorCharacter, src);
	CSoundEnt::InsertSound(kSoundCombat, operatorCharacter->GetAbsOrigin(), 1500, 0.2f, operatorCharacter, 0);
	WeaponSound(SINGLE_NPC);
	FireNPCBullet(operatorCharacter, src, dir, 2);
	operatorCharacter->DoMuzzleFlash();
	NetworkSet(m_iClip1, m_iClip1 - 1);
}
