// What an NPC does next, by its state: the base choice every NPC class falls back on.
#include "server/ai/ai_basenpc.h"

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/animation/basecombatweapon.h"
#include "server/animation/relationships.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "shared/animation/activities.h"

namespace
{
// Only these five conditions count as noise. A thumper, bugbait, physics danger, move-away sound
// or smell sets a condition of its own in ProcessHeardSounds, but does not turn an idle or alert
// NPC by itself.
bool HearsAnything(const CAI_BaseNPC& npc)
{
	return npc.HasCondition(COND_HEAR_DANGER) || npc.HasCondition(COND_HEAR_COMBAT) ||
		   npc.HasCondition(COND_HEAR_WORLD) || npc.HasCondition(COND_HEAR_BULLET_IMPACT) ||
		   npc.HasCondition(COND_HEAR_PLAYER);
}
} // namespace

// The idle, alert and combat choices ask this first and take any nonzero result as their answer,
// so SCHED_NONE has to stay zero for them to go on.
int CAI_BaseNPC::SelectFlinchSchedule()
{
	// The flinch memory holds back a second flinch: while it is set, heavy damage falls through to
	// the caller's other checks.
	if (!HasCondition(COND_HEAVY_DAMAGE) || HasMemory(bits_MEMORY_FLINCHED) || !GetStudioHeader())
		return SCHED_NONE;
	// A negative sequence means the model has no animation for this flinch, so the schedule is not
	// offered.
	return SelectWeightedSequence(GetFlinchActivity(true, false)) >= 0 ? SCHED_BIG_FLINCH : SCHED_NONE;
}

// The order of the checks is the priority: an NPC that hears the player and is also asked to give
// way faces the sound first.
int CAI_BaseNPC::SelectIdleSchedule()
{
	if (const int flinch = SelectFlinchSchedule())
		return flinch;
	if (HearsAnything(*this))
		return SCHED_ALERT_FACE_BESTSOUND;
	if (HasCondition(COND_GIVE_WAY))
		return SCHED_GIVE_WAY;
	if (m_pNavigator && m_pNavigator->IsGoalSet())
		return SCHED_IDLE_WALK;
	return SCHED_IDLE_STAND;
}

int CAI_BaseNPC::SelectAlertSchedule()
{
	if (const int flinch = SelectFlinchSchedule())
		return flinch;
	// The scan depends on the model having a victory dance. Without one, a dead enemy changes
	// nothing here and the sounds are checked next.
	if (HasCondition(COND_ENEMY_DEAD) && GetStudioHeader() && SelectWeightedSequence(ACT_VICTORY_DANCE) >= 0)
		return SCHED_ALERT_SCAN;
	if (HearsAnything(*this))
		return SCHED_ALERT_FACE_BESTSOUND;
	// The danger record: something unseen was noticed a moment ago.
	if (m_pEnemies && Now() - m_pEnemies->LastTimeSeen(AI_UnknownEnemy()) < 3.0f)
		return SCHED_ALERT_FACE;
	return SCHED_ALERT_STAND;
}

// The first check that matches wins, so moving one changes behaviour. With no ammo and the enemy
// in sight, the NPC hides and reloads, because ammo is tested before sight.
int CAI_BaseNPC::SelectCombatSchedule()
{
	if (const int flinch = SelectFlinchSchedule())
		return flinch;
	CBaseEntity* enemy = GetEnemy();
	// The age is counted from the first sighting: 1.5 seconds ago wakes the NPC angry, while 2
	// seconds or more does not, even if the enemy has just become the current one again.
	if (HasCondition(COND_NEW_ENEMY) && enemy && m_pEnemies && Now() - m_pEnemies->FirstTimeSeen(enemy) < 2.0f)
		return SCHED_WAKE_ANGRY;
	if (HasCondition(COND_ENEMY_DEAD))
	{
		SetEnemy(nullptr);
		if (ChooseEnemy() && GetEnemy())
			ClearCondition(COND_ENEMY_DEAD);
		else
			SetState(NPC_STATE_ALERT);
		// Choosing again is finite because one of two things has changed: either the dead-enemy
		// condition is cleared for a new enemy, or the state is now alert and SelectAlertSchedule
		// answers. It also drops the local enemy pointer, which is out of date by now.
		return SelectSchedule();
	}
	if (enemy && GetRelationshipDisposition(enemy) == D_FR)
	{
		if (HasCondition(COND_SEE_ENEMY) || HasCondition(COND_LIGHT_DAMAGE) || HasCondition(COND_HEAVY_DAMAGE))
		{
			ExtraSoundHook();
			return SCHED_RUN_FROM_ENEMY;
		}
		AI_EnemyInfo_t* record = m_pEnemies ? m_pEnemies->Find(enemy) : nullptr;
		// An unforgettable record counts however old it is; others count for 5 seconds after the
		// last sighting. Past that, a frightened NPC goes on to the ordinary checks below.
		if ((record && record->bUnforgettable) || (m_pEnemies && Now() - m_pEnemies->LastTimeSeen(enemy) < 5.0f))
			return FInAimCone(enemy->EyePosition()) ? SCHED_COMBAT_STAND : SCHED_FEAR_FACE;
	}
	if (HasCondition(COND_LOW_PRIMARY_AMMO) || HasCondition(COND_NO_PRIMARY_AMMO))
		return SCHED_HIDE_AND_RELOAD;
	const int caps = CapabilitiesGet();
	if (HasCondition(COND_SEE_ENEMY))
	{
		if (HasCondition(COND_TOO_CLOSE_TO_ATTACK))
			return SCHED_BACK_AWAY_FROM_ENEMY;
		if (HasCondition(COND_WEAPON_PLAYER_IN_SPREAD) || HasCondition(COND_WEAPON_BLOCKED_BY_FRIEND) ||
			HasCondition(COND_WEAPON_SIGHT_OCCLUDED))
			return SCHED_ESTABLISH_LINE_OF_FIRE;
		// The squad slot is asked for only if the NPC wants one, as the call may take it. When it
		// gets none, it faces the enemy, even if another attack is possible too.
		if (HasCondition(COND_CAN_RANGE_ATTACK1))
			return !WantsAttackSlot() || OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2)
					   ? SCHED_RANGE_ATTACK1
					   : SCHED_COMBAT_FACE;
		if (HasCondition(COND_CAN_RANGE_ATTACK2))
			return SCHED_RANGE_ATTACK2;
		if (HasCondition(COND_CAN_MELEE_ATTACK1))
			return SCHED_MELEE_ATTACK1;
		if (HasCondition(COND_CAN_MELEE_ATTACK2))
			return SCHED_MELEE_ATTACK2;
		if (HasCondition(COND_NOT_FACING_ATTACK))
			return SCHED_COMBAT_FACE;
		if (GetActiveWeapon())
			return SCHED_MOVE_TO_WEAPON_RANGE;
		const int innate = bits_CAP_INNATE_RANGE_ATTACK1 | bits_CAP_INNATE_RANGE_ATTACK2 |
						   bits_CAP_INNATE_MELEE_ATTACK1 | bits_CAP_INNATE_MELEE_ATTACK2;
		return (caps & innate) ? SCHED_CHASE_ENEMY : SCHED_TAKE_COVER_FROM_ENEMY;
	}
	// Ranged means are tested before melee, so an NPC with both looks for a line of fire rather
	// than chasing.
	if (HasCondition(COND_ENEMY_OCCLUDED))
	{
		if (GetActiveWeapon() || (caps & (bits_CAP_INNATE_RANGE_ATTACK1 | bits_CAP_INNATE_RANGE_ATTACK2)))
			return SCHED_ESTABLISH_LINE_OF_FIRE;
		if (caps & (bits_CAP_INNATE_MELEE_ATTACK1 | bits_CAP_INNATE_MELEE_ATTACK2))
			return SCHED_CHASE_ENEMY;
		return SCHED_TAKE_COVER_FROM_ENEMY;
	}
	return SCHED_COMBAT_FACE;
}

int CAI_BaseNPC::SelectDeadSchedule()
{
	if (BecomeRagdollOnClient(vec3_origin))
	{
		CleanupOnDeath(nullptr, true);
		return SCHED_DIE_RAGDOLL;
	}
	// Tested before the cleanup below, so a body already dead without a ragdoll is not cleaned up
	// again.
	if (m_lifeState == LIFESTATE_DEAD)
		return SCHED_NONE;
	CleanupOnDeath(nullptr, true);
	return SCHED_DIE;
}

int CAI_BaseNPC::SelectSchedule()
{
	// This comes before the state is looked at, so even heavy damage or a missing state cannot
	// keep the NPC from falling.
	if (HasCondition(COND_FLOATING_OFF_GROUND))
	{
		SetGravity(1.0f);
		SetGroundEntity(nullptr);
		return SCHED_FALL_TO_GROUND;
	}
	switch (m_NPCState)
	{
	case NPC_STATE_NONE:
		DevWarning(2, "NPC_STATE IS NONE!\n");
		return SCHED_FAIL;
	case NPC_STATE_IDLE:
		return SelectIdleSchedule();
	case NPC_STATE_ALERT:
		return SelectAlertSchedule();
	case NPC_STATE_COMBAT:
		return SelectCombatSchedule();
	case NPC_STATE_PRONE:
		return SCHED_IDLE_STAND;
	case NPC_STATE_SCRIPT:
		// A script state without its script entity cannot go on, so it is cleaned up and the NPC
		// stands idle.
		if (GetCine())
			return SCHED_AISCRIPT;
		DevWarning(2, "Script failed for %s\n", GetEntityName() != STRING_NONE ? STRING(GetEntityName()) : "");
		CineCleanup();
		return SCHED_IDLE_STAND;
	case NPC_STATE_DEAD:
		return SelectDeadSchedule();
	default:
		DevWarning(2, "Invalid State for SelectSchedule!\n");
		return SCHED_FAIL;
	}
}
