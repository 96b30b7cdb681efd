/*
 * Supplies the crowbar's damage, view kick and activity table, and the rules by which an NPC
 * decides to swing and lands the blow. An NPC's attack has two separate steps:
 * WeaponMeleeAttack1Condition judges whether a swing would connect, using a guess at where the
 * enemy will be, and a later animation event makes HandleNPCMeleeHit sweep a box for whatever is
 * really there. The two helper functions work on any weapon or character passed in and keep no
 * state. The cubemap weapon is only registered and networked here.
 */
#include "server/weapons/weapon_crowbar.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "shared/animation/studio_queries.h"
#include "shared/gameplay/takedamageinfo.h"

// Both damage values default to 0, so a swing does no harm until the skill settings give them a
// value.
ConVar sk_plr_dmg_crowbar("sk_plr_dmg_crowbar", "0");
ConVar sk_npc_dmg_crowbar("sk_npc_dmg_crowbar", "0");
ConVar sk_crowbar_lead_time("sk_crowbar_lead_time", "0.9");

QV_ENTITY_FACTORY(weapon_crowbar, CWeaponCrowbar);
QV_ENTITY_FACTORY(weapon_cubemap, CWeaponCubemap);

EXTERN_SEND_TABLE(DT_BaseKRBludgeonWeapon);
QV_SERVER_CLASS_IMPL(CWeaponCrowbar, DT_WeaponCrowbar)
SEND_TABLE_BEGIN(CWeaponCrowbar, DT_WeaponCrowbar)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseKRBludgeonWeapon)), SEND_TABLE_END()

EXTERN_SEND_TABLE(DT_BaseCombatWeapon);
QV_SERVER_CLASS_IMPL(CWeaponCubemap, DT_WeaponCubemap)
SEND_TABLE_BEGIN(CWeaponCubemap, DT_WeaponCubemap)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseCombatWeapon)), SEND_TABLE_END()

namespace
{
constexpr int kEventMeleeHit = 3001;
constexpr unsigned int kShotHullMask = 0x600400B;
// Beyond this height difference no swing reaches, however close.
constexpr float kMaxMeleeHeight = 70.0f;
constexpr float kCrowbarReach = 64.0f;
constexpr float kFacingDot = 0.7f;
constexpr float kAimAtEnemyDot = 0.8f;

const acttable_t kCrowbarActivities[] = {
	{ACT_MELEE_ATTACK1, ACT_MELEE_ATTACK_SWING, true},
	{ACT_IDLE, ACT_IDLE_ANGRY_MELEE, false},
	{ACT_IDLE_ANGRY, ACT_IDLE_ANGRY_MELEE, false},
};
} // namespace

// Returns the vector from the owner's centre to where the enemy's centre should be when the swing
// lands. With the default lead of 0.9 the random part gives 0.6 to 1.1 seconds, so an enemy moving
// at 100 units a second is placed 60 to 110 units further on. The lead is held at 0 or more, so a
// small setting never predicts backwards.
Vector PredictedMeleeOffset(CBaseCombatCharacter* owner, CBaseEntity* enemy, const Vector& enemyVelocity)
{
	const float lead = std::max(0.0f, sk_crowbar_lead_time.GetFloat() + EngineRandomFloat(-0.3f, 0.2f));
	return enemy->WorldSpaceCenter() + enemyVelocity * lead - owner->WorldSpaceCenter();
}

// Starts from the weapon's own forward direction and swaps it for the exact line to the enemy only
// when the two nearly agree, within about 37 degrees. An NPC that is turned away therefore swings
// where it faces.
Vector NPCMeleeHitDirection(CBaseCombatWeapon* weapon, CBaseCombatCharacter* operatorCharacter)
{
	Vector dir;
	AnglesToForward(weapon->GetAbsAngles(), dir);
	CAI_BaseNPC* npc = dynamic_cast<CAI_BaseNPC*>(operatorCharacter);
	CBaseEntity* enemy = npc ? npc->GetEnemy() : nullptr;
	if (!enemy)
		return dir;
	Vector toEnemy = enemy->WorldSpaceCenter() - operatorCharacter->Weapon_ShootPosition();
	NormalizeVector(toEnemy);
	// The comparison ignores the enemy's height, but the direction returned keeps it, so a blow
	// can tilt up or down at a target.
	Vector flat(toEnemy.x, toEnemy.y, 0.0f);
	NormalizeVector(flat);
	if (flat.x * dir.x + flat.y * dir.y > kAimAtEnemyDot)
		dir = toEnemy;
	return dir;
}

void CWeaponCrowbar::AddViewKick()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	const float pitch = EngineRandomFloat(1.0f, 2.0f);
	const float yaw = EngineRandomFloat(-2.0f, -1.0f);
	player->ViewPunch(QAngle(pitch, yaw, 0.0f));
}

float CWeaponCrowbar::GetDamageForActivity(int)
{
	// Without a player owner the NPC value applies; the activity makes no difference.
	return GetPlayerOwner() ? sk_plr_dmg_crowbar.GetFloat() : sk_npc_dmg_crowbar.GetFloat();
}

const acttable_t* CWeaponCrowbar::ActivityList() { return kCrowbarActivities; }
int CWeaponCrowbar::ActivityListCount() { return static_cast<int>(std::size(kCrowbarActivities)); }

// The tests run in a fixed order: enemy, height, reach, facing; the first that fails gives the
// answer. The dot and distance passed in describe the enemy now, delta the predicted place.
int CWeaponCrowbar::WeaponMeleeAttack1Condition(float dot, float distance)
{
	CAI_BaseNPC* npc = dynamic_cast<CAI_BaseNPC*>(GetOwner());
	CBaseEntity* enemy = npc ? npc->GetEnemy() : nullptr;
	if (!enemy)
		return COND_NONE;
	Vector delta = PredictedMeleeOffset(npc, enemy, enemy->GetSmoothedVelocity());
	if (std::fabs(delta.z) > kMaxMeleeHeight)
		return COND_TOO_FAR_TO_ATTACK;
	// Height has been judged by now and is dropped, so reach and facing are measured on the ground
	// plane. The normalizing call returns the old length and leaves delta as the direction used
	// for facing.
	delta.z = 0.0f;
	const float flatLength = NormalizeVector(delta);
	// Either where the enemy is now or where it will be is close enough.
	if (distance > kCrowbarReach && flatLength > kCrowbarReach)
		return COND_TOO_FAR_TO_ATTACK;
	const Vector body = npc->BodyDirection2D();
	if (dot < kFacingDot && delta.x * body.x + delta.y * body.y < kFacingDot)
		return COND_NOT_FACING_ATTACK;
	return COND_CAN_MELEE_ATTACK1;
}

void CWeaponCrowbar::Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter)
{
	if (event && event->event == kEventMeleeHit)
		HandleNPCMeleeHit(event, operatorCharacter);
	else
		BaseClass::Operator_HandleAnimEvent(event, operatorCharacter);
}

void CWeaponCrowbar::HandleNPCMeleeHit(animevent_t*, CBaseCombatCharacter* operatorCharacter)
{
	if (!operatorCharacter)
		return;
	const Vector dir = NPCMeleeHitDirection(this, operatorCharacter);
	const Vector start = operatorCharacter->Weapon_ShootPosition();
	const Vector end = start + dir * 50.0f;
	// Sweeps the box 50 units along the direction and returns what it hurt, or null for a miss.
	// The cast drops any fraction, so a setting of 10.5 deals 10.
	CBaseEntity* hurt = operatorCharacter->CheckTraceHullAttack(
		start, end, Vector(-16, -16, -16), Vector(36, 36, 36), static_cast<int>(sk_npc_dmg_crowbar.GetFloat()),
		DMG_CLUB, 0.75f, false);
	if (!hurt)
	{
		WeaponSound(MELEE_MISS);
		return;
	}
	WeaponSound(MELEE_HIT);
	TraceResult trace;
	// The sweep yields only the entity, so a second trace towards its origin finds the surface
	// that the impact effect needs.
	UTIL_TraceLine(start, hurt->GetAbsOrigin(), kShotHullMask, operatorCharacter, 0, &trace);
	ImpactEffect(trace);
}
