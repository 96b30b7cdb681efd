/*
 * Runs a pump shotgun as a set of timed steps. ItemPostFrame picks the next step from the buttons,
 * the tube, the carried shells and the flags for reloading, pumping and a remembered trigger pull.
 * A step starts an animation and then moves m_flNextPrimaryAttack to that animation's end, which
 * is the gate later steps wait for. A reload passes through StartReload, Reload once per shell and
 * FinishReload, with a Pump after it if one is owed. Both triggers meet in FirePlayerShot, while
 * an NPC fires straight from an animation event and skips these steps.
 */
#include "server/weapons/weapon_shotgun.h"

#include <algorithm>
#include <iterator>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/effects/soundent.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/weapons/hand_weapon_util.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/bulletinfo.h"
#include "shared/entry/usercmd.h"

QV_ENTITY_FACTORY(weapon_shotgun, CWeaponShotgun);

DATA_BEGIN(CWeaponShotgun)
DATA_FIELD(m_bNeedPump, FIELD_BOOLEAN)
DATA_FIELD(m_bDelayedFire1, FIELD_BOOLEAN)
DATA_FIELD(m_bDelayedFire2, FIELD_BOOLEAN)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseKRCombatWeapon);
// Nothing is sent beyond the base table, so the pump and delayed-fire flags stay on the server.
QV_SERVER_CLASS_IMPL(CWeaponShotgun, DT_WeaponShotgun)
SEND_TABLE_BEGIN(CWeaponShotgun, DT_WeaponShotgun)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseKRCombatWeapon)), SEND_TABLE_END()

namespace
{
constexpr int kEventShotgunFire = 3004;
constexpr int kShotgunSoundCombat = 1;
constexpr int kShotgunFullyUnderWater = 3;
constexpr int kShellBodygroup = 1;
constexpr int kNPCPellets = 8;
// A fixed number, not twice the first trigger's: that one comes from a skill value, so with 7
// there the double shot is still 12 and not 14.
constexpr int kDoubleShotPellets = 12;
constexpr float kShotgunMaxBulletRange = 56755.84f;
// Ten degrees of auto-aim.
constexpr float kAutoaimTenDegrees = 0.1736482f;

const acttable_t kShotgunActivities[] = {
	{ACT_IDLE, ACT_IDLE_SMG1, true},
	{ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK_SHOTGUN, true},
	{ACT_RELOAD, ACT_RELOAD_SMG1, true},
	{ACT_WALK, ACT_WALK_RIFLE, true},
	{ACT_IDLE_ANGRY, ACT_IDLE_ANGRY_SHOTGUN, true},
	{ACT_IDLE_RELAXED, ACT_IDLE_SHOTGUN_RELAXED, false},
	{ACT_IDLE_STIMULATED, ACT_IDLE_SHOTGUN_STIMULATED, false},
	{ACT_IDLE_AGITATED, ACT_IDLE_SHOTGUN_STIMULATED, false},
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
	{ACT_WALK_AIM, ACT_WALK_AIM_SHOTGUN, true},
	{ACT_WALK_CROUCH, ACT_WALK_CROUCH_RIFLE, true},
	{ACT_WALK_CROUCH_AIM, ACT_WALK_CROUCH_AIM_RIFLE, true},
	{ACT_RUN, ACT_RUN_RIFLE, true},
	{ACT_RUN_AIM, ACT_RUN_AIM_SHOTGUN, true},
	{ACT_RUN_CROUCH, ACT_RUN_CROUCH_RIFLE, true},
	{ACT_RUN_CROUCH_AIM, ACT_RUN_CROUCH_AIM_RIFLE, true},
	{ACT_GESTURE_RANGE_ATTACK1, ACT_GESTURE_RANGE_ATTACK_SHOTGUN, true},
	{ACT_RANGE_ATTACK1_LOW, ACT_RANGE_ATTACK_SHOTGUN_LOW, true},
	{ACT_RELOAD_LOW, ACT_RELOAD_SMG1_LOW, true},
	{ACT_GESTURE_RELOAD, ACT_GESTURE_RELOAD_SMG1, true},
};
} // namespace

CWeaponShotgun::CWeaponShotgun()
{
	m_fMinRange1 = m_fMinRange2 = 0.0f;
	m_fMaxRange1 = 500.0f;
	m_fMaxRange2 = 200.0f;
	m_bReloadsSingly = true;
}

const acttable_t* CWeaponShotgun::ActivityList() { return kShotgunActivities; }
// Counted from the array itself, so rows can be added or removed without touching a number. It
// must name the same table as ActivityList.
int CWeaponShotgun::ActivityListCount() { return static_cast<int>(std::size(kShotgunActivities)); }

// Call it after SendWeaponAnim: before that it would measure the sequence being replaced.
float CWeaponShotgun::SequenceTime() { return Now() + SequenceDuration(); }

// The order of the blocks is the priority: reload first, then an owed pump, then the triggers, the
// reload button, and last the automatic switch or reload. A step that returns early keeps the
// lower ones from running in the same frame.
void CWeaponShotgun::ItemPostFrame()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	const float now = Now();
	const int buttons = player->m_nButtons;
	const bool ready = m_flNextPrimaryAttack <= now;

	if (!m_bInReload)
		SetBodygroup(kShellBodygroup, 1);
	else if ((buttons & BUTTON_ATTACK) && m_iClip1 >= 1)
	{
		// A pulled trigger breaks the reload off and fires once the shell is in.
		m_bInReload = m_bNeedPump = false;
		// The current shell's animation may still be running, so the pull is stored and fires when
		// the gate opens, even if the button is up by then. The owed pump is dropped too, or it
		// would run ahead of the shot.
		m_bDelayedFire1 = true;
	}
	else if ((buttons & BUTTON_ATTACK2) && m_iClip1 >= 2)
	{
		// Both barrels need two shells. With one in the tube and this trigger held, the reload
		// goes on, and breaks off once the count reaches 2.
		m_bInReload = m_bNeedPump = false;
		m_bDelayedFire2 = true;
	}
	else if (ready)
	{
		// One pass loads one shell. With 4 in a tube of 6 and plenty carried, two passes load and
		// the third finishes; running out of carried shells finishes it early.
		if (player->GetAmmoCount(m_iPrimaryAmmoType) < 1)
			FinishReload();
		else if (m_iClip1 < GetMaxClip1())
			Reload();
		else
			FinishReload();
		return;
	}

	if (m_bNeedPump && ready)
	{
		// Comes before the triggers, so a held trigger waits out the pump before the next shot.
		Pump();
		return;
	}

	const bool underWater = player->GetWaterLevel() == kShotgunFullyUnderWater && !m_bFiresUnderwater;
	const bool carried = player->GetAmmoCount(m_iPrimaryAmmoType) > 0;
	// With nothing in the tube a trigger reloads, or clicks when nothing is carried either.
	const auto reloadOrClick = [&]() {
		if (!carried)
			DryFire();
		else
			StartReload();
	};
	// The second trigger wins when both are down. A stored pull counts like a pressed button, but
	// it too waits for the gate.
	const bool second = (m_bDelayedFire2 || (buttons & BUTTON_ATTACK2)) && ready;
	if (second || ((m_bDelayedFire1 || (buttons & BUTTON_ATTACK)) && ready))
	{
		(second ? m_bDelayedFire2 : m_bDelayedFire1) = false;
		const bool clip = UsesClipsForAmmo1();
		if (second && clip && m_iClip1 == 1)
			PrimaryAttack(); // one shell is a single shot
		else if (second ? (clip && m_iClip1 <= 1) : ((clip && m_iClip1 <= 0) || (!clip && !carried)))
			reloadOrClick();
		else if (underWater)
		{
			WeaponSound(EMPTY);
			// This branch spends no shell, and the short block limits a held trigger to about five
			// clicks a second.
			NetworkSet(m_flNextPrimaryAttack, now + 0.2f);
			return;
		}
		else if (second)
			SecondaryAttack();
		else
			PrimaryAttack();
	}

	// Tests m_bInReload again because an empty-tube trigger above may just have started a reload,
	// which must not start twice.
	if ((buttons & WEAPON_BUTTON_RELOAD) && UsesClipsForAmmo1() && !m_bInReload)
	{
		StartReload();
		return;
	}

	m_bFireOnEmpty = false;
	// A shot just fired has put the gate in the future, so the switch waits until its animation
	// has ended.
	if (!HasAnyAmmo() && m_flNextPrimaryAttack < now)
	{
		if (!(GetWeaponFlags() & ITEM_FLAG_NOAUTOSWITCHEMPTY) && g_gameRules &&
			g_gameRules->SwitchToNextBestWeapon(player, this))
		{
			NetworkSet(m_flNextPrimaryAttack, now + 0.3f);
			return;
		}
	}
	else if (m_iClip1 <= 0 && !(GetWeaponFlags() & ITEM_FLAG_NOAUTORELOAD) && m_flNextPrimaryAttack < now)
	{
		// Fails when nothing is carried, and the frame then goes on to the idle animation.
		if (StartReload())
			return;
	}
	WeaponIdle();
}

// Returns false and changes nothing without an owner, without carried shells or with a full tube.
// Otherwise it plays the opening movement; the shells come from later Reload calls.
bool CWeaponShotgun::StartReload()
{
	CBaseCombatCharacter* owner = GetOwner();
	if (!owner || owner->GetAmmoCount(m_iPrimaryAmmoType) <= 0 || m_iClip1 >= GetMaxClip1())
		return false;
	// An empty tube ends its reload with a pump.
	if (m_iClip1 < 1)
		m_bNeedPump = true;
	SendWeaponAnim(ACT_SHOTGUN_RELOAD_START);
	// ItemPostFrame and FinishReload set this back to 1 once the reload is over.
	SetBodygroup(kShellBodygroup, 0);
	// The owner's own attack time is set to now, while the weapon waits for the sequence. Pump, in
	// contrast, holds back both.
	owner->NetworkSet(owner->m_flNextAttack, Now());
	NetworkSet(m_flNextPrimaryAttack, SequenceTime());
	m_bInReload = true;
	return true;
}

// Adds one shell and replays the shell animation. The shell counts from the start of that
// animation, so a trigger pulled during it already finds the shell in the tube and has just the
// gate left to wait for.
bool CWeaponShotgun::Reload()
{
	if (!m_bInReload)
		Warning("ERROR: Shotgun Reload called incorrectly!\n");
	CBaseCombatCharacter* owner = GetOwner();
	if (!owner || owner->GetAmmoCount(m_iPrimaryAmmoType) <= 0 || m_iClip1 >= GetMaxClip1())
		return false;
	LoadShell();
	WeaponSound(RELOAD);
	SendWeaponAnim(ACT_VM_RELOAD);
	owner->NetworkSet(owner->m_flNextAttack, Now());
	NetworkSet(m_flNextPrimaryAttack, SequenceTime());
	return true;
}

// Moves one shell from the owner to the tube, keeping their sum unchanged. It repeats the caller's
// checks, so a direct call can neither overfill the tube nor take a shell that isn't there.
void CWeaponShotgun::LoadShell()
{
	CBaseCombatCharacter* owner = GetOwner();
	if (!owner || owner->GetAmmoCount(m_iPrimaryAmmoType) <= 0 || m_iClip1 >= GetMaxClip1())
		return;
	NetworkSet(m_iClip1, m_iClip1 + 1);
	owner->RemoveAmmo(1, m_iPrimaryAmmoType);
}

void CWeaponShotgun::FinishReload()
{
	SetBodygroup(kShellBodygroup, 1);
	CBaseCombatCharacter* owner = GetOwner();
	if (!owner)
		return;
	// m_bNeedPump is left as it is, so a reload begun on an empty tube goes on to the pump when
	// this closing sequence ends.
	m_bInReload = false;
	SendWeaponAnim(ACT_SHOTGUN_RELOAD_FINISH);
	owner->NetworkSet(owner->m_flNextAttack, Now());
	NetworkSet(m_flNextPrimaryAttack, SequenceTime());
}

void CWeaponShotgun::Pump()
{
	CBaseCombatCharacter* owner = GetOwner();
	if (!owner)
		return;
	m_bNeedPump = false;
	WeaponSound(SPECIAL1);
	SendWeaponAnim(ACT_SHOTGUN_PUMP);
	const float next = SequenceTime();
	owner->NetworkSet(owner->m_flNextAttack, next);
	NetworkSet(m_flNextPrimaryAttack, next);
}

void CWeaponShotgun::DryFire()
{
	WeaponSound(EMPTY);
	SendWeaponAnim(ACT_VM_DRYFIRE);
	NetworkSet(m_flNextPrimaryAttack, SequenceTime());
}

// Callers take the shells out of the tube first: the suit warning and the pump below both judge by
// what is left after the shot.
void CWeaponShotgun::FirePlayerShot(CBasePlayer* player, int pellets, int flags, bool doubleShot)
{
	BulletFireInfo_t info;
	info.m_iShots = pellets;
	info.m_vecSrc = player->Weapon_ShootPosition();
	info.m_vecDirShooting = player->GetAutoaimVector(kAutoaimTenDegrees);
	info.m_vecSpread = GetBulletSpread();
	info.m_flDistance = kShotgunMaxBulletRange;
	info.m_iAmmoType = m_iPrimaryAmmoType;
	info.m_iTracerFreq = 0;
	info.m_nFlags = flags;
	player->m_flFlashTime = Now() + 1.0f;
	player->FireBullets(info);
	// The kick is drawn after the pellets, from the stream the shot left.
	if (doubleShot)
	{
		player->ViewPunch(QAngle(EngineRandomFloat(-5.0f, 5.0f), 0.0f, 0.0f));
	}
	else
	{
		// Two statements fix the order of the draws, pitch before yaw. As arguments of one call,
		// C++ would leave that order open.
		const float pitch = EngineRandomFloat(-2.0f, -1.0f);
		const float yaw = EngineRandomFloat(-2.0f, 2.0f);
		player->ViewPunch(QAngle(pitch, yaw, 0.0f));
	}
	// Nobody's sound: each shot adds its own, none replaces the owner's last.
	CSoundEnt::InsertSound(kShotgunSoundCombat, GetAbsOrigin(), 1500, 0.2f);
	if (m_iClip1 == 0 && player->GetAmmoCount(m_iPrimaryAmmoType) <= 0)
		player->SetSuitUpdate("!VUX_AMO0", false, 0);
	// With 3 shells a double shot leaves 1 and owes a pump. With 2 it leaves none, and the pump is
	// owed by the reload that StartReload begins.
	if (m_iClip1 > 0)
		m_bNeedPump = true;
}

void CWeaponShotgun::PrimaryAttack()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	WeaponSound(SINGLE);
	player->DoMuzzleFlash();
	SendWeaponAnim(ACT_VM_PRIMARYATTACK);
	player->SetAnimation(PLAYER_ATTACK1);
	NetworkSet(m_flNextPrimaryAttack, SequenceTime());
	// Does not test the tube itself; the caller has to know that a shell is loaded.
	NetworkSet(m_iClip1, m_iClip1 - 1);
	const int pellets = static_cast<int>(SkillValue("sk_plr_num_shotgun_pellets"));
	FirePlayerShot(player, pellets, FIRE_BULLETS_FIRST_SHOT_ACCURATE, false);
}

void CWeaponShotgun::SecondaryAttack()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	// Code that reads the player's buttons later sees this trigger as released. ItemPostFrame
	// works from a copy taken earlier, so its remaining checks don't change.
	player->m_nButtons &= ~BUTTON_ATTACK2;
	WeaponSound(WPN_DOUBLE);
	player->DoMuzzleFlash();
	SendWeaponAnim(ACT_VM_SECONDARYATTACK);
	player->SetAnimation(PLAYER_ATTACK1);
	NetworkSet(m_flNextPrimaryAttack, SequenceTime());
	NetworkSet(m_iClip1, m_iClip1 - 2);
	FirePlayerShot(player, kDoubleShotPellets, 0, true);
}

void CWeaponShotgun::ItemHolsterFrame()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player || player->GetActiveWeapon() == this)
		return;
	const float now = Now();
	if (now - m_flHolsterTime <= SkillValue("sk_auto_reload_time"))
		return;
	// Restarted before the checks below, so a full tube or an empty reserve also waits a whole
	// interval before the next try.
	m_flHolsterTime = now;
	const int room = GetMaxClip1() - m_iClip1;
	if (room <= 0)
		return;
	// With 2 in a tube of 6 and 10 carried, 4 move and 6 stay; with 3 carried, all 3 move and the
	// tube holds 5.
	const int shells = std::min(room, player->GetAmmoCount(GetPrimaryAmmoType()));
	if (shells <= 0)
		return;
	player->RemoveAmmo(shells, GetPrimaryAmmoType());
	NetworkSet(m_iClip1, m_iClip1 + shells);
}

// Handles the one firing event and passes the rest to the base class, including calls without an
// event or an operator. The pellet count is the NPC constant, whatever the player's skill value
// says.
void CWeaponShotgun::Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter)
{
	if (!event || event->event != kEventShotgunFire || !operatorCharacter)
	{
		BaseClass::Operator_HandleAnimEvent(event, operatorCharacter);
		return;
	}
	const Vector src = operatorCharacter->Weapon_ShootPosition();
	WeaponSound(SINGLE_NPC);
	operatorCharacter->DoMuzzleFlash();
	NetworkSet(m_iClip1, m_iClip1 - 1);
	const Vector dir = OperatorShootDirection(operatorCharacter, src);
	FireOperatorBullets(this, operatorCharacter, src, dir, kNPCPellets, GetBulletSpread(), 0);
}
