/*
 * Runs the hand grenade as a sequence shared between button polling and animation events. An
 * attack notes its kind in m_AttackPaused and parks its timer; the drawback event sets
 * m_fDrawbackFinished, and from then on ItemPostFrame waits for the button to be up and starts the
 * matching release animation. That animation's event creates the grenade, takes one round and
 * leaves m_bRedraw set, which makes ItemPostFrame call Reload until the next grenade is drawn.
 * Deploy and Holster clear both flags but not m_AttackPaused, which matters only while
 * m_fDrawbackFinished is set.
 */
#include "server/weapons/weapon_frag.h"

#include <cfloat>
#include <iterator>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/animation/basegrenade.h"
#include "server/effects/soundent.h"
#include "server/entity/sendprop.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "server/weapons/grenade_frag.h"
#include "shared/animation/studio_queries.h"
#include "shared/entry/usercmd.h"

QV_ENTITY_FACTORY(weapon_frag, CWeaponFrag);

DATA_BEGIN(CWeaponFrag)
DATA_FIELD(m_bRedraw, FIELD_BOOLEAN)
DATA_FIELD(m_AttackPaused, FIELD_INTEGER)
DATA_FIELD(m_fDrawbackFinished, FIELD_BOOLEAN)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseKRCombatWeapon);
QV_SERVER_CLASS_IMPL(CWeaponFrag, DT_WeaponFrag)
SEND_TABLE_BEGIN(CWeaponFrag, DT_WeaponFrag)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseKRCombatWeapon)), SEND_TABLE_END()

namespace
{
constexpr int kEventThrow = 3005;
constexpr int kEventRoll = 3013;
constexpr int kEventLob = 3016;
constexpr int kEventDrawbackFinished = 3900;
constexpr int kButtonDuck = 0x4;
constexpr int kFragSoundBoltAhead = 2048;
constexpr unsigned int kMaskSolidBrushOnly = 0x400B;
constexpr unsigned int kMaskPlayerSolid = 0x201400B;
// Passed on when the grenade is created, so time spent holding the wind-up does not shorten the
// fuse.
constexpr float kFuse = 3.0f;
// Half the box's width: the sweep uses a cube 12 units across.
constexpr float kThrowBox = 6.0f;
// An attack time that never comes until something resets it.
constexpr float kNever = FLT_MAX;

const acttable_t kFragActivities[] = {
	{ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK_SLAM, true},
};

} // namespace

void CWeaponFrag::Precache()
{
	BaseClass::Precache();
	UTIL_PrecacheOther("npc_grenade_frag");
	PrecacheScriptSound("WeaponFrag.Throw");
	PrecacheScriptSound("WeaponFrag.Roll");
	m_bRedraw = false;
}

const acttable_t* CWeaponFrag::ActivityList() { return kFragActivities; }
int CWeaponFrag::ActivityListCount() { return static_cast<int>(std::size(kFragActivities)); }

bool CWeaponFrag::Deploy()
{
	m_bRedraw = false;
	m_fDrawbackFinished = false;
	return BaseClass::Deploy();
}

bool CWeaponFrag::Holster(CBaseCombatWeapon* switchingTo)
{
	m_bRedraw = false;
	m_fDrawbackFinished = false;
	return BaseClass::Holster(switchingTo);
}

// Uses the owner without testing it, so both attacks rule out a null player before calling.
// nextAttack is the calling button's own timer; the other button's timer is left alone. No round
// is taken here, as that waits for the event that releases the grenade.
void CWeaponFrag::WindUp(int attack, int activity, float& nextAttack)
{
	CBasePlayer* player = GetPlayerOwner();
	m_AttackPaused = attack;
	SendWeaponAnim(activity);
	SetWeaponIdleTime(kNever);
	nextAttack = kNever;
	// The last grenade is already in the hand: nothing is left to draw after it.
	if (player->GetAmmoCount(m_iPrimaryAmmoType) <= 0)
		player->SwitchToNextBestWeapon(this);
}

void CWeaponFrag::PrimaryAttack()
{
	// While m_bRedraw is set the hand is empty, and a new wind-up has to wait until Reload has
	// drawn.
	if (m_bRedraw || !GetPlayerOwner())
		return;
	WindUp(ATTACK_THROW, ACT_VM_PULLBACK_HIGH, m_flNextPrimaryAttack);
}

void CWeaponFrag::SecondaryAttack()
{
	CBasePlayer* player = GetPlayerOwner();
	if (m_bRedraw || !player || player->GetAmmoCount(m_iPrimaryAmmoType) <= 0)
		return;
	WindUp(ATTACK_LOB_OR_ROLL, ACT_VM_PULLBACK_LOW, m_flNextSecondaryAttack);
}

void CWeaponFrag::ItemPostFrame()
{
	CBasePlayer* player = GetPlayerOwner();
	// The button's state is read, not the moment it changes, so a release before the hold point is
	// not lost: the throw starts on the first frame after the drawback event.
	if (m_fDrawbackFinished && player)
	{
		const int buttons = player->m_nButtons;
		if (m_AttackPaused == ATTACK_THROW && !(buttons & BUTTON_ATTACK))
		{
			SendWeaponAnim(ACT_VM_THROW);
			// Cleared at once so that one release starts one animation; otherwise it would restart
			// every frame.
			m_fDrawbackFinished = false;
		}
		else if (m_AttackPaused == ATTACK_LOB_OR_ROLL && !(buttons & BUTTON_ATTACK2))
		{
			// Crouching is read at the release, so a player may wind up standing and still roll by
			// ducking before letting go.
			SendWeaponAnim((buttons & kButtonDuck) ? ACT_VM_SECONDARYATTACK : ACT_VM_HAULBACK);
			m_fDrawbackFinished = false;
		}
	}
	BaseClass::ItemPostFrame();
	// The release animation must play out before the draw replaces it.
	if (m_bRedraw && IsViewModelSequenceFinished())
		Reload();
}

// Draws the next grenade once a throw is over. The result is false only without an owner or
// ammunition; true does not mean that a draw began.
bool CWeaponFrag::Reload()
{
	CBaseCombatCharacter* owner = GetOwner();
	if (!owner || owner->GetAmmoCount(m_iPrimaryAmmoType) <= 0)
		return false;
	const float now = Now();
	// Both timers must have run out. A grenade released at 10.0 sets them to 10.5, so a release
	// animation ending at 10.3 still waits until 10.5.
	if (m_bRedraw && m_flNextPrimaryAttack <= now && m_flNextSecondaryAttack <= now)
	{
		SendWeaponAnim(ACT_VM_DRAW);
		// Read after the draw animation has been started, so that both attacks wait for that
		// animation to end.
		const float next = now + SequenceDuration();
		NetworkSet(m_flNextPrimaryAttack, next);
		NetworkSet(m_flNextSecondaryAttack, next);
		SetWeaponIdleTime(now + SequenceDuration());
		m_bRedraw = false;
	}
	return true;
}

void CWeaponFrag::Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter)
{
	// A null event counts as 0, which matches none of the numbers below and so goes to the base
	// class.
	const int number = event ? event->event : 0;
	if (number == kEventDrawbackFinished)
	{
		m_fDrawbackFinished = true;
		return;
	}
	if (number != kEventThrow && number != kEventRoll && number != kEventLob)
	{
		BaseClass::Operator_HandleAnimEvent(event, operatorCharacter);
		return;
	}
	// Only a player throws; any other operator's event takes nothing and throws nothing.
	CBasePlayer* player = ToBasePlayer(operatorCharacter);
	if (!player)
		return;
	if (number == kEventThrow)
		ThrowGrenade(player);
	else if (number == kEventRoll)
		RollGrenade(player);
	else
		LobGrenade(player);
	player->RemoveAmmo(1, m_iPrimaryAmmoType);
	const float next = Now() + 0.5f;
	// Resets both timers, including the one WindUp parked at kNever; without this that button
	// would stay blocked, and Reload would never see both timers run out.
	NetworkSet(m_flNextPrimaryAttack, next);
	NetworkSet(m_flNextSecondaryAttack, next);
	SetWeaponIdleTime(kNever);

	// NPCs hear where the thrower is looking.
	Vector forward;
	player->EyeVectors(&forward);
	const Vector src = player->Weapon_ShootPosition();
	TraceResult look;
	// The sound is placed where the view line meets something solid, or 1024 units out if it meets
	// nothing.
	UTIL_TraceLine(src, src + forward * 1024.0f, kMaskSolidBrushOnly, player, 0, &look);
	CSoundEnt::InsertSound(kFragSoundBoltAhead, look.endpos, 384, 0.2f, player, 0);
}

void CWeaponFrag::ClampThrowStart(CBasePlayer* player, const Vector& from, Vector& start)
{
	const Vector box(kThrowBox, kThrowBox, kThrowBox);
	TraceResult sweep;
	// With a wall 20 units ahead of the eye, a start 18 ahead would put the box into it; the sweep
	// stops the centre at 14, which is 20 less the half width of 6.
	UTIL_TraceHull(from, start, -box, box, player->PhysicsSolidMaskForEntity(), player, player->GetCollisionGroup(),
				   &sweep);
	if (sweep.fraction < 1.0f || sweep.startsolid || sweep.allsolid)
		start = sweep.endpos;
}

void CWeaponFrag::ThrowGrenade(CBasePlayer* player)
{
	const Vector eye = player->EyePosition();
	Vector forward, right;
	player->EyeVectors(&forward, &right);
	Vector start = eye + forward * 18.0f + right * 8.0f;
	ClampThrowStart(player, eye, start);
	// Added after the start is computed and not normalized again, so it lifts only the velocity: a
	// level aim gives 1200 forward and 120 up.
	forward.z += 0.1f;
	const Vector velocity = player->GetAbsVelocity() + forward * 1200.0f;
	CreateFragGrenade(start, QAngle(0, 0, 0), velocity, Vector(600, EngineRandomInt(-1200, 1200), 0), player, kFuse);
	m_bRedraw = true;
	WeaponSound(SINGLE);
}

void CWeaponFrag::LobGrenade(CBasePlayer* player)
{
	const Vector eye = player->EyePosition();
	Vector forward, right;
	player->EyeVectors(&forward, &right);
	Vector start = eye + forward * 18.0f + right * 8.0f + Vector(0, 0, -8);
	ClampThrowStart(player, eye, start);
	const Vector velocity = player->GetAbsVelocity() + forward * 350.0f + Vector(0, 0, 50);
	CreateFragGrenade(start, QAngle(0, 0, 0), velocity, Vector(200, EngineRandomInt(-600, 600), 0), player, kFuse);
	WeaponSound(WPN_DOUBLE);
	m_bRedraw = true;
}

void CWeaponFrag::RollGrenade(CBasePlayer* player)
{
	Vector start;
	// The middle of the bottom of the player's box, that is, between the feet.
	player->CollisionProp()->NormalizedToWorldSpace(Vector(0.5f, 0.5f, 0.0f), &start);
	start.z += 4.0f;
	Vector facing = player->BodyDirection2D();
	facing.z = 0.0f;
	NormalizeVector(facing);
	TraceResult floor;
	UTIL_TraceLine(start, start - Vector(0, 0, 16), kMaskPlayerSolid, player, 0, &floor);
	if (floor.fraction < 1.0f)
	{
		// Along the slope, slower by the slope's cosine.
		const Vector& n = floor.plane.normal;
		// This removes the part of facing that points into the floor. Walking straight up a 30
		// degree slope leaves a length of 0.87, so 700 becomes about 606; on level ground nothing
		// changes.
		facing = n.Cross(facing.Cross(n));
	}
	start += facing * 18.0f;
	// Swept from the body's centre, not the eye, because this start is down by the feet.
	ClampThrowStart(player, player->WorldSpaceCenter(), start);
	const Vector velocity = player->GetAbsVelocity() + facing * 700.0f;
	CreateFragGrenade(start, QAngle(0, player->GetLocalAngles().y, -90), velocity, Vector(0, 0, 720), player, kFuse);
	WeaponSound(SPECIAL1);
	m_bRedraw = true;
}
