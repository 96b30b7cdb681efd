// How companions meet particular dangers: danger sounds and incoming mortar
// shells, fire, mounted mortars, turrets, protosnipers, shotguns at close range
// and zombies, how they warn the player about attackers he may not see, and
// where they point their guns when there is no enemy.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_behaviors/speech/ai_criteria.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_utils.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/soundent.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/npc_allies/npc_playercompanion.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"

// Turns what a companion hears, suffers and sees into conditions, schedules, dispositions and a
// direction for the gun. Danger arrives as sounds or damage: GetBestSound and OnTakeDamage_Alive
// pick out shells and flames, and SpeakIfDangerHeard turns the resulting conditions into a
// schedule. It reads the safety condition as UpdateMortarSafety last left it. The rules about
// enemies share the small class tests near the top and hand ordinary cases to the base class.
// Without an enemy the aim target is the shared state: OnActorHook and FindAimTargetHint set it,
// SetAim follows or clears it, and GetGoalEnemy reports it.
extern ConVar ai_new_aiming;
#include "shared/gameplay/takedamageinfo.h"

namespace
{
constexpr float MORTAR_FAKEOUT_INTERVAL = 7.0f;
// Both shotgun limits must hold for fear. The range is measured in three dimensions and includes
// 300 itself, while a height difference of exactly 100 is already too much.
constexpr float SHOTGUN_FEAR_RANGE = 300.0f;
constexpr float SHOTGUN_FEAR_HEIGHT = 100.0f;
constexpr float CLOSE_COMBAT_RANGE = 120.0f;
constexpr float SNIPER_FORGET_TIME = 10.0f;
// Horizontal reach from the companion to the player it would warn, not to the attacker.
constexpr float WARN_RANGE = 300.0f;
constexpr float WARN_ABOVE = 128.0f;
// Horizontal distances from player to attacker beyond which a "far" warning is due. An attacker
// 600 away in front passes without a word inside the player's view cone, but is called out when
// outside it.
constexpr float WARN_LIMIT_IN_VIEW = 1200.0f;
constexpr float WARN_LIMIT_OUT_OF_VIEW = 480.0f;
constexpr float STALE_ATTACKER_MEMORY = 15.0f;

// Height is left out, so something straight overhead counts as 0 away. Where height matters, as in
// OnFriendDamaged, z is compared separately.
float HorizontalDist(const Vector& a, const Vector& b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return std::sqrt(dx * dx + dy * dy);
}
} // namespace

// A gunner is known by what he is attached to, not by his own class. A null entity or one without
// a move parent gives false, so callers can pass GetEnemy() unchecked.
bool IsManningMortar(CBaseEntity* entity)
{
	CBaseEntity* parent = entity ? entity->GetMoveParent() : nullptr;
	return parent && parent->ClassMatches(CNPC_PlayerCompanion::gm_iszMortarClassname);
}

bool IsTurretEntity(CBaseEntity* entity)
{
	return entity && (entity->ClassMatches(CNPC_PlayerCompanion::gm_iszFloorTurretClassname) ||
					  entity->ClassMatches(CNPC_PlayerCompanion::gm_iszGroundTurretClassname));
}

bool IsProtoSniper(CBaseEntity* npc) { return npc && npc->Classify() == CLASS_PROTOSNIPER; }

// Returns the schedule to run, or 0 for no reaction. The order of the tests is the order of
// priority: heard danger, a mortar aimed at this companion, a request to move away, then burns.
int CNPC_PlayerCompanion::SpeakIfDangerHeard()
{
	if (HasCondition(COND_HEAR_DANGER))
	{
		CSound* sound = GetBestSound(SOUND_DANGER);
		// The type is tested again because this class's GetBestSound hands back a mortar sound
		// without looking at the requested types.
		if (sound && (sound->SoundType() & SOUND_DANGER))
		{
			// Cower and mortar sounds need a free speech category before the line is tried; other
			// dangers skip that check. The schedule below is the same whether or not anything was
			// said.
			const bool specialContext = (sound->SoundType() & (SOUND_CONTEXT_COWER | SOUND_CONTEXT_MORTAR)) != 0;
			if (!specialContext || MaySpeakInCategory(1))
				SpeakWhenPermitted("TLK_DANGER");
			// A shell heard without the safety condition falls through to taking cover; once far
			// enough away, the companion stays down instead of running on.
			if (HasCondition(COND_PC_SAFE_FROM_MORTAR) || (sound->SoundType() & SOUND_CONTEXT_COWER))
				return SCHED_COWER;
			return SCHED_TAKE_COVER_FROM_BEST_SOUND;
		}
	}
	CBaseEntity* enemy = GetEnemy();
	auto* enemyNPC = dynamic_cast<CAI_BaseNPC*>(enemy);
	// The bluff needs a followed leader and a gunner who has picked this companion, faces it and
	// sees it. The null test must stay first, and the visibility check runs last, after the
	// cheaper tests have passed.
	if (enemyNPC && m_FakeOutMortarTimer.Expired() && m_FollowBehavior.GetFollowedEntity() && IsManningMortar(enemyNPC) &&
		enemyNPC->GetEnemy() == this && enemyNPC->FInViewCone(WorldSpaceCenter()) && enemyNPC->FVisible(this, 0x4081))
	{
		// Started as the schedule is handed out, so the bluff is not chosen again until the timer
		// runs out.
		m_FakeOutMortarTimer.Set(MORTAR_FAKEOUT_INTERVAL);
		return SCHED_PC_FAKEOUT_MORTAR;
	}
	if (HasCondition(COND_HEAR_MOVE_AWAY))
		return SCHED_MOVE_AWAY;
	if (HasCondition(COND_PC_HURTBYFIRE))
	{
		// Cleared here so that one burn gives one retreat; left set, the next call could answer
		// with the same schedule without new damage. The earlier returns leave it set for a later
		// call.
		ClearCondition(COND_PC_HURTBYFIRE);
		return SCHED_MOVE_AWAY;
	}
	return 0;
}

// Rebuilds the condition from nothing on each call, so leaving the cover schedule or losing the
// shell's sound withdraws it.
void CNPC_PlayerCompanion::UpdateMortarSafety()
{
	ClearCondition(COND_PC_SAFE_FROM_MORTAR);
	if (!IsCurSchedule(SCHED_TAKE_COVER_FROM_BEST_SOUND))
		return;
	CSound* sound = GetBestSound(SOUND_DANGER);
	if (!sound || !(sound->SoundType() & SOUND_CONTEXT_MORTAR))
		return;
	// A hull 26 wide gives 2 * 26 + 350 = 402, and the distance from the sound's origin must
	// exceed that.
	const float safe = 2.0f * AI_HullWidth(GetHullType()) + 350.0f;
	if ((GetAbsOrigin() - sound->GetSoundOrigin()).Length() > safe)
		SetCondition(COND_PC_SAFE_FROM_MORTAR);
}

CSound* CNPC_PlayerCompanion::GetBestSound(int validTypes)
{
	// An incoming shell wins over every other sound, however loud.
	if (CAI_Senses* senses = GetSenses())
	{
		int iterator = 0;
		// The first mortar sound in the senses' order is returned, with no comparison between
		// several shells. validTypes matters only when none is found and the base class chooses.
		for (CSound* sound = senses->FirstHeard(&iterator); sound; sound = senses->NextHeard(&iterator))
			if (sound->FIsSound() && (sound->SoundType() & SOUND_CONTEXT_MORTAR))
				return sound;
	}
	return BaseClass::GetBestSound(validTypes);
}

bool CNPC_PlayerCompanion::ShouldIgnoreSound(CSound* sound)
{
	if (BaseClass::ShouldIgnoreSound(sound))
		return false;
	if (!sound || !(sound->SoundType() & SOUND_DANGER))
		return false;
	// A danger it cannot see the source of is left alone.
	CBaseEntity* blocker = nullptr;
	if (FVisiblePoint(sound->GetSoundReactOrigin(), 0x4081, &blocker))
		return false;
	// If the line of sight stopped at the sound's own owner, the source counts as seen and the
	// sound is kept. With no blocker reported, the sound is ignored.
	return !blocker || blocker != sound->GetOwner();
}

int CNPC_PlayerCompanion::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	CBaseEntity* attacker = info.GetAttacker();
	if (attacker && (attacker->ClassMatches("env_fire") || attacker->ClassMatches("entityflame") ||
					 attacker->ClassMatches("env_entity_igniter")))
	{
		// Facing and condition are set before the distance test below, so a companion beside a
		// fire still moves away although it takes no damage. The distance test applies to env_fire
		// alone; the other two classes go on to the base class at any distance.
		GetMotor()->SetIdealYawToTargetWithNoise(attacker->GetAbsOrigin(), 0.0f);
		SetCondition(COND_PC_HURTBYFIRE);
		// A fire hurts only those standing in it, not those beside it.
		if (attacker->ClassMatches("env_fire") &&
			HorizontalDist(attacker->GetAbsOrigin(), GetAbsOrigin()) > AI_HullWidth(GetHullType()) / 2.0f + 12.0f)
			return 0;
	}
	return BaseClass::OnTakeDamage_Alive(info);
}

// Lines can tell a mortar crew from any other enemy, and a companion in the flames from one that is not.
void CNPC_PlayerCompanion::AppendResponseCriteria(AI_CriteriaSet& set)
{
	BaseClass::AppendResponseCriteria(set);
	if (IsManningMortar(GetEnemy()))
		set.AppendCriteria("enemy", "func_tankmortar");
	// SpeakIfDangerHeard clears this condition, so the criterion is there for lines chosen between
	// the burn and that reaction.
	if (HasCondition(COND_PC_HURTBYFIRE))
		set.AppendCriteria("hurt_by_fire", "1");
}

int CNPC_PlayerCompanion::GetRelationshipDisposition(CBaseEntity* target)
{
	if (!target)
		return D_NU;
	const int base = BaseClass::GetRelationshipDisposition(target);
	// Settled before the fear rules, so a turret or shotgun carrier on the companion's own side is
	// not feared.
	if (base == D_LI)
		return D_LI;
	// A turret whose Classify() is 0 skips this rule and keeps the disposition from the base
	// class.
	if (IsTurretEntity(target) && target->Classify() != 0)
		return D_FR;
	if (base == D_HT && target->IsNPC())
	{
		auto* character = dynamic_cast<CBaseCombatCharacter*>(target);
		CBaseCombatWeapon* weapon = character ? character->GetActiveWeapon() : nullptr;
		CBaseCombatWeapon* mine = GetActiveWeapon();
		// Fear replaces hatred only while the foe holds a shotgun and this companion does not.
		// Positions and weapons are read afresh, so the answer can change from one call to the
		// next as either moves or switches weapon.
		if (weapon && weapon->ClassMatches(gm_iszShotgunClassname) && !(mine && mine->ClassMatches(gm_iszShotgunClassname)) &&
			(target->GetAbsOrigin() - GetAbsOrigin()).Length() <= SHOTGUN_FEAR_RANGE &&
			std::fabs(target->GetAbsOrigin().z - GetAbsOrigin().z) < SHOTGUN_FEAR_HEIGHT)
			return D_FR;
	}
	return base;
}

bool CNPC_PlayerCompanion::IsValidEnemy(CBaseEntity* entity)
{
	CBaseEntity* followed = m_FollowBehavior.GetFollowedEntity();
	auto* npc = dynamic_cast<CAI_BaseNPC*>(entity);
	// A sniper is dropped only while the player is followed, after more than ten seconds unseen,
	// and outside the PVS. IsProtoSniper fails on null, which is what guards the later uses of npc
	// when the cast yields nothing.
	if (followed && followed->IsPlayer() && IsProtoSniper(npc) && GetEnemies() &&
		Now() - GetEnemies()->LastTimeSeen(npc) > SNIPER_FORGET_TIME && !npc->HasCondition(COND_IN_PVS))
		return false;
	return BaseClass::IsValidEnemy(entity);
}

bool CNPC_PlayerCompanion::ShouldMoveAndShoot()
{
	CBaseEntity* enemy = GetEnemy();
	if (IsProtoSniper(enemy) || IsManningMortar(enemy) || IsTurretEntity(enemy))
		return false;
	return BaseClass::ShouldMoveAndShoot();
}

bool CNPC_PlayerCompanion::IsValidShootPosition(const Vector& position, void* node, void* hint)
{
	CBaseEntity* enemy = GetEnemy();
	if (!IsProtoSniper(enemy))
		return BaseClass::IsValidShootPosition(position, node, hint);
	// Against a sniper a place to shoot from must hide the eyes.
	TraceResult trace;
	// Traced to where the companion's eyes would be at the candidate position, using its present
	// view offset. A fraction of 1 means an open line and rejects the spot; the base class's own
	// tests are not run against a sniper.
	UTIL_TraceLine(enemy->EyePosition(), position + GetViewOffset(), 0x4081, this, 0, &trace);
	return trace.fraction < 1.0f;
}

void CNPC_PlayerCompanion::OnUpdateShotRegulator()
{
	// Must run first, since the doubling and shortening below work on the values it leaves in the
	// regulator.
	BaseClass::OnUpdateShotRegulator();
	CBaseEntity* enemy = GetEnemy();
	if (!enemy || !HasCondition(COND_CAN_RANGE_ATTACK1) ||
		(enemy->GetAbsOrigin() - GetAbsOrigin()).Length() > CLOSE_COMBAT_RANGE)
		return;
	// Close in, longer bursts and shorter rests.
	CAI_ShotRegulator& regulator = GetShotRegulator();
	// Four shots left become eight, and a rest of 1 to 2 seconds becomes 0.6 to 1.2.
	regulator.SetBurstShotsRemaining(regulator.GetBurstShotsRemaining() * 2);
	float minRest = 0.0f;
	float maxRest = 0.0f;
	regulator.GetRestInterval(&minRest, &maxRest);
	regulator.SetRestInterval(minRest * 0.6f, maxRest * 0.6f);
}

Vector CNPC_PlayerCompanion::BodyTarget(const Vector& shooterPosition, bool noisy)
{
	CBaseEntity* enemy = GetEnemy();
	// The random draw comes last, so it is made only against zombies. A head shot passes over the
	// noisy flag.
	if (enemy && enemy->Classify() == CLASS_ZOMBIE && EngineRandomInt(1, 3) == 1)
		return enemy->HeadTarget(shooterPosition);
	return BaseClass::BodyTarget(shooterPosition, noisy);
}

// Works in two independent steps: first it records where the attacker is, then it may warn the
// player. The warning depends on the player's view of the attacker, even when someone else was
// hurt.
void CNPC_PlayerCompanion::OnFriendDamaged(CBaseCombatCharacter* hurt, CBaseEntity* attacker)
{
	BaseClass::OnFriendDamaged(hurt, attacker);
	if (!hurt || !attacker || !attacker->IsNPC())
		return;

	auto* hurtNPC = dynamic_cast<CAI_BaseNPC*>(hurt);
	const bool friendSaw = hurt->FInViewCone(attacker->WorldSpaceCenter());
	if (friendSaw && ((hurt->IsPlayer() && HasCondition(COND_SEE_PLAYER)) ||
					  (hurtNPC && hurtNPC->IsPlayerAlly() && GetSenses() && GetSenses()->HasSeen(hurtNPC))))
		UpdateEnemyMemory(attacker, attacker->GetAbsOrigin(), hurt);
	else if (FVisible(hurt, 0x4081))
	{
		// Without a friend who faced the attacker, the best guess is the friend's own position. It
		// is stored only when there is no memory or one older than 15 seconds, so a recent
		// sighting is not overwritten by a guess.
		AI_EnemyInfo_t* memory = GetEnemies() ? GetEnemies()->Find(attacker) : nullptr;
		if (!memory || Now() - memory->timeLastSeen > STALE_ATTACKER_MEMORY)
			UpdateEnemyMemory(attacker, hurt->GetAbsOrigin(), hurt);
	}

	CBasePlayer* player = SinglePlayer();
	if (!player || !IsInPlayerSquad() || HorizontalDist(player->GetAbsOrigin(), GetAbsOrigin()) > WARN_RANGE ||
		!MaySpeakConcept("TLK_WATCHOUT"))
		return;
	float limit = 0.0f;
	if (player->FInViewCone(attacker->WorldSpaceCenter()))
	{
		// Height is judged before distance, so an attacker high up is called out however near he
		// is.
		if (attacker->GetAbsOrigin().z - player->GetAbsOrigin().z > WARN_ABOVE)
		{
			Speak("TLK_WATCHOUT", "dangerloc:above");
			return;
		}
		auto* attackerNPC = dynamic_cast<CAI_BaseNPC*>(attacker);
		// A visible attacker with a hull type above 3 gets no "far" warning at any distance.
		if (attackerNPC && attackerNPC->GetHullType() > 3)
			return;
		limit = WARN_LIMIT_IN_VIEW;
	}
	else
	{
		Vector facing;
		player->EyeVectors(&facing);
		facing.z = 0.0f;
		Vector toAttacker = attacker->EyePosition() - player->EyePosition();
		toAttacker.z = 0.0f;
		const float length = toAttacker.Length();
		// Both vectors are flattened, so looking up or down does not matter, and the sign alone
		// decides: a negative product is behind. The length test avoids dividing by zero when the
		// attacker is directly above or below.
		if (length > 0.0f && facing.Dot(toAttacker / length) < 0.0f)
		{
			Speak("TLK_WATCHOUT", "dangerloc:behind");
			return;
		}
		limit = WARN_LIMIT_OUT_OF_VIEW;
	}
	if (HorizontalDist(attacker->GetAbsOrigin(), player->GetAbsOrigin()) > limit)
		Speak("TLK_WATCHOUT", "dangerloc:far");
}

// --- where the gun points without an enemy ------------------------------------------------------------------------

namespace
{
// Spots worth a look, whether or not the gun may point at them.
constexpr int HINT_WORLD_VISUALLY_INTERESTING = 13;
constexpr int HINT_WORLD_VISUALLY_INTERESTING_DONT_AIM = 14;
constexpr int LOOK_HINT_SEARCH_FLAGS = 0x501;
constexpr float LOOK_HINT_RANGE = 1800.0f;
constexpr int AIM_HINT_SEARCH_FLAGS = 0x501;
constexpr float AIM_HINT_RANGE = 1800.0f;
// Shared by the code that picks aim targets and by SetAim, which drops nearer ones. A hint exactly
// 24 away passes FindAimTargetHint and is kept by SetAim.
constexpr float AIM_TOO_NEAR = 24.0f;
// Solid, window, monster, debris, monster clip and the rest a look along the gun stops at.
constexpr unsigned int AIM_LINE_MASK = (1u << 0) | (1u << 1) | (1u << 14) | (1u << 25) | (1u << 26) | (1u << 30);
} // namespace

// Clear does not mean unobstructed: scenery that stops the trace in the second half of the way is
// accepted. An NPC or player on the line fails it even there.
bool CNPC_PlayerCompanion::IsAimLineClear(CBaseEntity* target)
{
	if (!target)
		return false;
	TraceResult trace;
	UTIL_TraceLine(Weapon_ShootPosition(), target->WorldSpaceCenter(), AIM_LINE_MASK, this, 0, &trace);
	if (trace.fraction < 0.5f)
		return false;
	CBaseEntity* hit = UTIL_EntityFromHandle(trace.m_pEnt);
	return !hit || (!hit->IsNPC() && !hit->IsPlayer());
}

// True means a different target was set. Finding the current target again gives false, which lets
// SetAim clear a target that has left the view cone. One hint is fetched and tested; there is no
// second search when it fails.
bool CNPC_PlayerCompanion::FindAimTargetHint()
{
	if (GetEnemy() || !m_bReadinessCapable || GetReadinessLevel() == AIRL_LOW)
		return false;
	CAI_Hint* hint = CAI_HintManager::FindHint(this, HINT_AIM_TARGET, AIM_HINT_SEARCH_FLAGS, AIM_HINT_RANGE);
	if (!hint || HorizontalDist(hint->GetAbsOrigin(), GetAbsOrigin()) < AIM_TOO_NEAR || !IsAimLineClear(hint) ||
		hint == GetAimTarget())
		return false;
	SetAimTarget(hint);
	return true;
}

void CNPC_PlayerCompanion::OnActorHook()
{
	CBaseEntity* look = GetLookTarget();
	if (ai_new_aiming.GetBool())
	{
		// The cast of a null look target gives null, so having nothing to look at leads to the
		// search below.
		auto* hint = dynamic_cast<CAI_Hint*>(look);
		if (hint && hint->HintType() == HINT_AIM_TARGET && HorizontalDist(hint->GetAbsOrigin(), GetAbsOrigin()) > AIM_TOO_NEAR &&
			FInAimCone(hint->GetAbsOrigin()) && IsAimLineClear(hint))
			SetAimTarget(hint);
		else
			FindAimTargetHint();
		return;
	}
	// The older way: whatever unfriendly thing it looks at, it aims at too.
	if (look && GetRelationshipDisposition(look) != D_LI &&
		HorizontalDist(look->GetAbsOrigin(), GetAbsOrigin()) >= AIM_TOO_NEAR && IsAimLineClear(look))
		SetAimTarget(look);
}

bool CNPC_PlayerCompanion::PickLookTarget(LookTargetRequest& request)
{
	if (HasCondition(COND_SEE_ENEMY))
		return false;
	// The readier it is, the sooner its eyes move on.
	float least = 1.0f;
	switch (GetReadinessLevel())
	{
	case AIRL_LOW:
		least = EngineRandomFloat(3.0f, 5.0f);
		break;
	case AIRL_MEDIUM:
		least = EngineRandomFloat(1.0f, 3.0f);
		break;
	default:
		break;
	}
	// With least at 3.0 and an inner draw of 0.4, the look lasts between 3.0 and 3.4 seconds. At
	// low readiness it cannot exceed 5.5.
	request.duration = EngineRandomFloat(least, least + EngineRandomFloat(0.0f, 0.5f));
	CHintCriteria criteria;
	criteria.SetHintTypeRange(HINT_WORLD_VISUALLY_INTERESTING, HINT_WORLD_VISUALLY_INTERESTING_DONT_AIM);
	criteria.SetFlags(LOOK_HINT_SEARCH_FLAGS);
	criteria.AddIncludePosition(GetAbsOrigin(), LOOK_HINT_RANGE);
	if (CAI_Hint* hint = CAI_HintManager::FindHint(this, criteria))
	{
		request.entity = hint;
		// Keeps the next search from coming straight back to the same spot.
		hint->DisableForSeconds(5.0f);
		return true;
	}
	return BaseClass::PickLookTarget(request);
}

bool CNPC_PlayerCompanion::IsValidMoveAwayDest(const Vector& destination)
{
	if (!GetActiveWeapon() || !ai_new_aiming.GetBool())
		return true;
	Vector direction = destination - GetAbsOrigin();
	direction.z = 0.0f;
	NormalizeVector(direction);
	// The line tested runs 240 units along the level direction whatever the real distance, so a
	// squadmate beyond a near destination can rule it out too.
	const Vector start = GetAbsOrigin() + Vector(0, 0, GetViewOffset().z);
	return !IsSquadmateInLine(start, start + direction * 240.0f, 0.13053f, 36.0f);
}

void CNPC_PlayerCompanion::SetAim()
{
	if (!GetEnemy())
	{
		CBaseEntity* target = GetAimTarget();
		if (target && FInViewCone(target->WorldSpaceCenter()))
		{
			if (HorizontalDist(target->GetAbsOrigin(), GetAbsOrigin()) < AIM_TOO_NEAR)
			{
				ClearAimTarget("Target too near");
				return;
			}
			Vector direction = target->WorldSpaceCenter() - Weapon_ShootPosition();
			NormalizeVector(direction);
			// The direction is set before the line is tested, so the gun still points at the
			// target on the call that drops it.
			SetAimDirection(direction);
			if (!IsAimLineClear(target) && !FindAimTargetHint())
				ClearAimTarget("No LOS");
			return;
		}
		// If a new hint is found here, this call ends in the base class and the gun turns to the
		// hint on a later one.
		if (target && !FindAimTargetHint())
			ClearAimTarget("Went out of view cone");
		if (!GetAimTarget() && GetReadinessLevel() == AIRL_HIGH)
		{
			// Ready for anything: the gun points at the floor a little way ahead.
			Vector forward;
			Vector up;
			GetVectors(&forward, nullptr, &up);
			// The point lies 128 ahead of the eyes and 64 below them; subtracting the shoot
			// position makes it a direction from the weapon.
			Vector direction = EyePosition() + forward * 128.0f - up * 64.0f - Weapon_ShootPosition();
			NormalizeVector(direction);
			SetAimDirection(direction);
			return;
		}
	}
	BaseClass::SetAim();
}

CBaseEntity* CNPC_PlayerCompanion::GetGoalEnemy()
{
	CBaseEntity* target = GetAimTarget();
	// The comparison relies on the readiness levels being numbered in rising order.
	if (target && !target->IsNPC() && GetReadinessLevel() > AIRL_LOW)
		return target;
	return nullptr;
}
