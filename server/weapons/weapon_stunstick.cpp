/*
 * Runs an electric baton for players and NPCs. The flag m_bActive is saved, sent to clients and
 * changed here through SetStunActive, which drawing, holstering and dropping call. For an NPC,
 * WeaponMeleeAttack1Condition first decides whether a swing can land; the swing's animation event
 * then comes to Operator_HandleAnimEvent, which passes the blow to HandleNPCHit. There a swept box
 * finds the victim and deals the damage, a metropolice operator may turn the blow into a
 * knock-out, and a struck player is otherwise punched, pushed and shown a fade.
 */
#include "server/weapons/weapon_stunstick.h"

#include <cmath>
#include <iterator>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/effects/effect_dispatch.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_shared.h"
#include "server/npc/npc_metropolice.h"
#include "server/player/player.h"
#include "server/weapons/weapon_crowbar.h"
#include "shared/animation/studio_queries.h"
#include "shared/effects/ieffects.h"
#include "shared/entity/entity_consts.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/movement/player_consts.h"

// Both damages are read at the moment of use, so a changed value counts from the next blow.
ConVar sk_plr_dmg_stunstick("sk_plr_dmg_stunstick", "0");
ConVar sk_npc_dmg_stunstick("sk_npc_dmg_stunstick", "0");

QV_ENTITY_FACTORY(weapon_stunstick, CWeaponStunStick);

DATA_BEGIN(CWeaponStunStick)
DATA_FIELD(m_bActive, FIELD_BOOLEAN)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseKRBludgeonWeapon);
QV_SERVER_CLASS_IMPL(CWeaponStunStick, DT_WeaponStunStick)
SEND_TABLE_BEGIN(CWeaponStunStick, DT_WeaponStunStick)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseKRBludgeonWeapon)),
	SendPropInt(SEND_MEMBER(m_bActive), 1, PROPF_UNSIGNED), SEND_TABLE_END()

namespace
{
constexpr int kStunstickEventMeleeHit = 3001;
constexpr int kSolidNotStandable = 0x10;
constexpr float kStunstickMaxMeleeHeight = 70.0f;
constexpr float kStunReach = 48.0f;
// As a cosine this allows about 46 degrees to either side. The same number is also held against an
// offset in units below.
constexpr float kStunstickFacingDot = 0.7f;
// How far ahead a running player is expected.
constexpr float kPlayerLead = 0.35f;
constexpr float kPushSpeed = 500.0f;
constexpr char kActivateSound[] = "Weapon_StunStick.Activate";
constexpr char kDeactivateSound[] = "Weapon_StunStick.Deactivate";

const acttable_t kStunStickActivities[] = {
	{ACT_MELEE_ATTACK1, ACT_MELEE_ATTACK_SWING, true},
	{ACT_IDLE_ANGRY, ACT_IDLE_ANGRY_MELEE, true},
};


void KnockOutPunch(CBasePlayer* player) { player->ViewPunch(QAngle(-16.0f, EngineRandomFloat(-48.0f, -24.0f), 2.0f)); }
} // namespace

void CWeaponStunStick::Spawn()
{
	Precache();
	BaseClass::Spawn();
	// Added after the base class has spawned, so that solid flags set there cannot overwrite it.
	AddSolidFlags(kSolidNotStandable);
}

void CWeaponStunStick::Precache()
{
	BaseClass::Precache();
	PrecacheScriptSound(kActivateSound);
	PrecacheScriptSound(kDeactivateSound);
}

const acttable_t* CWeaponStunStick::ActivityList() { return kStunStickActivities; }
int CWeaponStunStick::ActivityListCount() { return static_cast<int>(std::size(kStunStickActivities)); }

// The holder decides, not the activity. Without a player owner the NPC value answers, also for a
// baton nobody holds.
float CWeaponStunStick::GetDamageForActivity(int)
{
	return GetPlayerOwner() ? sk_plr_dmg_stunstick.GetFloat() : sk_npc_dmg_stunstick.GetFloat();
}

void CWeaponStunStick::SetStunActive(bool on)
{
	NetworkSet(m_bActive, on);
	// Every switch is seen and heard, even one that changes nothing.
	if (on)
	{
		Vector position;
		QAngle angles;
		GetAttachment(1, position, angles);
		// Without an effects interface the sparks are left out, but the sound still plays.
		if (g_pEffectsInterface)
			g_pEffectsInterface->Sparks(position, 1, 1, nullptr);
		EmitSound(kActivateSound);
	}
	else
		EmitSound(kDeactivateSound);
}

void CWeaponStunStick::Drop(const Vector& velocity)
{
	SetStunActive(false);
	BaseClass::Drop(velocity);
}

bool CWeaponStunStick::Deploy()
{
	SetStunActive(true);
	return BaseClass::Deploy();
}

bool CWeaponStunStick::Holster(CBaseCombatWeapon* switchingTo)
{
	// A refused holster leaves the baton in the hand, so it must stay on.
	if (!BaseClass::Holster(switchingTo))
		return false;
	SetStunActive(false);
	return true;
}

void CWeaponStunStick::ImpactEffect(TraceResult& trace) { UTIL_ImpactTrace(&trace, DMG_CLUB, nullptr); }

// Tests height, then facing, then reach. The arguments describe the enemy as it is now, while
// delta is where it is expected when the blow lands; either one may satisfy the facing or the
// reach test.
int CWeaponStunStick::WeaponMeleeAttack1Condition(float dot, float distance)
{
	CAI_BaseNPC* npc = dynamic_cast<CAI_BaseNPC*>(GetOwner());
	CBaseEntity* enemy = npc ? npc->GetEnemy() : nullptr;
	if (!enemy)
		return COND_NONE;
	Vector velocity;
	enemy->GetVelocity(&velocity, nullptr);
	Vector delta = PredictedMeleeOffset(npc, enemy, velocity);
	if (std::fabs(delta.z) > kStunstickMaxMeleeHeight)
		return COND_TOO_FAR_TO_ATTACK;
	// Height has been judged, so facing and reach are measured on the flat.
	delta.z = 0.0f;
	// The offset is not normalised: anything a little ahead counts as faced.
	const Vector body = npc->BodyDirection2D();
	// With the body along x, an offset of (1, 30) gives 1, which passes even at dot 0; (-40, 0)
	// gives -40 and fails.
	if (dot < kStunstickFacingDot && delta.x * body.x + delta.y * body.y < kStunstickFacingDot)
		return COND_NOT_FACING_ATTACK;
	const float flatLength = std::sqrt(delta.x * delta.x + delta.y * delta.y);
	if (enemy->IsPlayer())
	{
		// A player 150 units off running in at 350 is expected at 150 - 122.5 = 27.5, within 48.
		// This can only add a yes: a player still outside goes on to the common test.
		const Vector ahead = enemy->GetAbsOrigin() + enemy->GetAbsVelocity() * kPlayerLead - GetAbsOrigin();
		if (std::sqrt(ahead.x * ahead.x + ahead.y * ahead.y) <= kStunReach)
			return COND_CAN_MELEE_ATTACK1;
	}
	if (distance > kStunReach && flatLength > kStunReach)
		return COND_TOO_FAR_TO_ATTACK;
	return COND_CAN_MELEE_ATTACK1;
}

void CWeaponStunStick::Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter)
{
	if (event && event->event == kStunstickEventMeleeHit && operatorCharacter)
		HandleNPCHit(operatorCharacter);
	else
		BaseClass::Operator_HandleAnimEvent(event, operatorCharacter);
}

void CWeaponStunStick::HandleNPCHit(CBaseCombatCharacter* operatorCharacter)
{
	const Vector dir = NPCMeleeHitDirection(this, operatorCharacter);
	const Vector start = operatorCharacter->Weapon_ShootPosition();
	// The box is swept 32 units along the blow and hangs 40 below the shoot position, so it also
	// finds low targets. The damage is cut to a whole number.
	CBaseEntity* hurt = operatorCharacter->CheckTraceHullAttack(
		start, start + dir * 32.0f, Vector(-16, -16, -40), Vector(16, 16, 16),
		static_cast<int>(GetDamageForActivity(GetActivity())), DMG_CLUB, 0.5f, false);
	if (!hurt)
	{
		WeaponSound(MELEE_MISS);
		return;
	}
	WeaponSound(MELEE_HIT);
	CBasePlayer* player = ToBasePlayer(hurt);
	// An officer decides whether the player is knocked out, and counts the player's stuns.
	if (CNPC_MetroPolice* cop = CNPC_MetroPolice::FromEntity(operatorCharacter))
	{
		if (!player)
			return;
		// A knock-out replaces the ordinary stun: it returns before the push and the red fade.
		if (cop->StunStickShouldKnockOut(hurt))
		{
			KnockOutPunch(player);
			UTIL_ScreenFade(player, color32{255, 255, 255, 255}, 0.2f, 1.0f, 0x1A);
			cop->OnStunStickKnockOut(hurt);
			return;
		}
		cop->OnStunStickHit(hurt);
	}
	// God mode spares the player the effects below; the trace and the hit sound have already
	// happened.
	if (!player || (player->GetFlags() & FL_GODMODE))
		return;
	KnockOutPunch(player);
	// Standing on the operator, the player is thrown off sideways, not upward.
	Vector push = player->GetAbsOrigin() - GetAbsOrigin();
	if (player->GetGroundEntity() == operatorCharacter)
		push = Vector(dir.x, dir.y, 0.0f);
	// Scaling after normalising makes the push 500 whatever the distance.
	NormalizeVector(push);
	push = push * kPushSpeed;
	// Cutting the vertical part last weakens the push in the air: an offset of (10, 0, 72) leaves
	// about 69 sideways.
	if (!(player->GetFlags() & FL_ONGROUND))
		push.z = 0.0f;
	player->ApplyAbsVelocityImpulse(push);
	UTIL_ScreenFade(player, color32{128, 0, 0, 128}, 0.5f, 0.1f, 1);
	player->ForceDropOfCarriedPhysObjects(nullptr);
}
