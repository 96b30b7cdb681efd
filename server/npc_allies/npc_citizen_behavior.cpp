// The citizen's own choices within the companion's: riding a train, patrolling,
// fetching better weapons and health for itself, fighting manhacks with a
// crowbar, mourning the player, firing and steering rockets, and its hints.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_squad.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_trace.h"
#include "server/entry/util.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "server/weapons/basekrcombatweapon.h"
#include "server/weapons/weapon_rpg.h"
#include "shared/animation/activities.h"

// Seconds a citizen waits after a failed heal before it may try the player again; read at the
// moment of failure, so a change applies from the next one.
extern ConVar sk_citizen_heal_ally_delay;

namespace
{
constexpr int CAP_MOVE_GROUND = 0x1;
constexpr unsigned int ROCKET_AIM_MASK = 0x4600400B;
constexpr int HINT_ANGRY_POST = 106;
constexpr int HINT_CROUCH_COVER = 204;
constexpr float MOURN_RANGE_SQR = 600.0f * 600.0f;
constexpr float MANHACK_TOO_CLOSE_SQR = 48.0f * 48.0f;
constexpr float WEAPON_LOCK_TIME = 10.0f;
// These two slots must stay adjacent: they are claimed as a range, and the width of that range is
// what limits the rockets to two.
constexpr int SQUAD_SLOT_CITIZEN_RPG1 = 8;
constexpr int SQUAD_SLOT_CITIZEN_RPG2 = 9;

// Null both when the citizen holds nothing and when it holds some other weapon, so callers need
// only one check.
CWeaponRPG* ActiveLauncher(CNPC_Citizen* citizen) { return dynamic_cast<CWeaponRPG*>(citizen->GetActiveWeapon()); }
} // namespace

int CNPC_Citizen::SelectSchedule()
{
	// Movement type none marks a train rider and is tested first, so nothing else is considered
	// until the sitting task gives the citizen its step movement back.
	if (GetMoveType() == MOVETYPE_NONE)
		return SCHED_CITIZEN_SIT_ON_TRAIN;
	// Guiding belongs to the steering task, so choosing a new schedule with the laser still on
	// means that task was cut short; the laser is turned off here before going on.
	if (CWeaponRPG* launcher = ActiveLauncher(this); launcher && launcher->IsGuiding())
	{
		DevMsg("Citizen in select schedule but RPG is guiding?\n");
		launcher->StopGuiding();
	}
	return BaseClass::SelectSchedule();
}

// Returns 0 when the citizen has no wish of its own.
int CNPC_Citizen::SelectScheduleNonCombat()
{
	if (m_NPCState == NPC_STATE_IDLE && HasCondition(COND_CIT_START_INSPECTION))
	{
		ClearCondition(COND_CIT_START_INSPECTION);
		return SCHED_CITIZEN_PLAY_INSPECT_ACTIVITY;
	}
	// An inspection request that arrives outside the idle state is dropped, so it cannot fire
	// later when the citizen next goes idle.
	ClearCondition(COND_CIT_START_INSPECTION);
	return m_bShouldPatrol ? SCHED_CITIZEN_PATROL : 0;
}

bool CNPC_Citizen::IsCrowbarVersusManhack()
{
	CBaseEntity* enemy = GetEnemy();
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	return enemy && enemy->Classify() == CLASS_MANHACK && weapon && weapon->ClassMatches("weapon_crowbar");
}

// Zero leaves the choice to the companion, which also covers a manhack already within striking
// reach.
int CNPC_Citizen::SelectManhackCombatSchedule()
{
	if (m_NPCState != NPC_STATE_COMBAT || !IsCrowbarVersusManhack() || HasCondition(COND_CAN_MELEE_ATTACK1))
		return 0;
	CBaseEntity* manhack = GetEnemy();
	const float distSqr = (manhack->GetAbsOrigin() - EyePosition()).LengthSqr();
	if (distSqr < MANHACK_TOO_CLOSE_SQR)
	{
		// Looks a tenth of a second ahead. A manhack 40 units away closing at 200 units a second
		// will be 20 away, so the citizen cowers; one flying off, or so fast that it ends up
		// farther away on the other side, does not cause it.
		const Vector ahead = manhack->GetAbsOrigin() + manhack->GetSmoothedVelocity() * 0.1f;
		if ((ahead - EyePosition()).LengthSqr() < distSqr)
			return SCHED_COWER;
	}
	// One time in four it backs away, one in four it chases, and the remaining half falls through
	// to the ordinary combat choice.
	switch (EngineRandomInt(1, 4))
	{
	case 1: return SCHED_BACK_AWAY_FROM_ENEMY;
	case 2: return SCHED_CHASE_ENEMY;
	default: return 0;
	}
}

int CNPC_Citizen::SelectScheduleCombat()
{
	if (const int manhack = SelectManhackCombatSchedule())
		return manhack;
	return BaseClass::SelectScheduleCombat();
}

// A weapon comes before health. If no usable weapon of the right class turns up, the health check
// still gets its turn.
int CNPC_Citizen::SelectRetrieveItemSchedule()
{
	if (HasCondition(COND_BETTER_WEAPON_AVAILABLE))
	{
		auto* weapon = dynamic_cast<CBaseKRCombatWeapon*>(Weapon_FindUsable(Vector(540, 540, 100)));
		if (weapon)
		{
			// The search timer and the lock both run ten seconds, so the citizen looks for nothing
			// else while the weapon is held for it; a failed fetch shortens the wait in
			// SelectFailSchedule.
			m_flNextWeaponSearchTime = Now() + 10.0f;
			weapon->Lock(WEAPON_LOCK_TIME, this);
			SetTarget(weapon);
			return SCHED_NEW_WEAPON;
		}
	}
	if (HasCondition(COND_HEALTH_ITEM_AVAILABLE))
	{
		if (!IsInPlayerSquad())
		{
			ClearCondition(COND_HEALTH_ITEM_AVAILABLE);
			return 0;
		}
		// The search box is centred on whoever is being followed, not on the citizen, so fetching
		// health does not draw it away from its leader.
		CBaseEntity* followed = m_FollowBehavior.GetFollowedEntity();
		const Vector centre = followed ? followed->GetAbsOrigin() : GetAbsOrigin();
		if (CBaseEntity* item = FindHealthItem(centre, Vector(120, 120, 120)))
		{
			SetTarget(item);
			return SCHED_GET_HEALTHKIT;
		}
	}
	return 0;
}

// Returns 0 for no change. Claiming a rocket slot and setting the mourning flag happen inside this
// call, so asking for a translation is not free of side effects.
int CNPC_Citizen::TranslateCitizenSchedule(int scheduleType)
{
	switch (scheduleType)
	{
	case SCHED_IDLE_STAND:
	case SCHED_ALERT_STAND:
	{
		// Mourning exists only in single player; with more clients the player stays null and the
		// stand schedule is left alone.
		CBasePlayer* player = g_engineGlobals && g_engineGlobals->maxClients == 1 ? UTIL_GetLocalPlayer() : nullptr;
		if (m_NPCState != NPC_STATE_COMBAT && player && player->GetLifeState() != 0 && IsEligibleForPlayerSquad() &&
			(player->GetAbsOrigin() - GetAbsOrigin()).LengthSqr() <= MOURN_RANGE_SQR)
		{
			// Mourning the player's death leaves a citizen that nobody commands again.
			SetSpawnFlag(SF_CITIZEN_NOT_COMMANDABLE, true);
			return SCHED_CITIZEN_MOURN_PLAYER;
		}
		return 0;
	}
	case SCHED_RANGE_ATTACK1:
	{
		CBaseEntity* enemy = GetEnemy();
		CBaseCombatWeapon* weapon = GetActiveWeapon();
		// A mortar crew is ruled out before the launcher is considered, so the companion's own
		// answer to such an enemy stands.
		if (IsManningMortar(enemy) || !weapon || !weapon->ClassMatches("weapon_rpg"))
			return 0;
		if (enemy && enemy->ClassMatches("npc_strider"))
		{
			// At most two rockets at a strider at once; the rest stand off.
			if (OccupySquadSlotRange(SQUAD_SLOT_CITIZEN_RPG1, SQUAD_SLOT_CITIZEN_RPG2))
				return SCHED_CITIZEN_STRIDER_RANGE_ATTACK1_RPG;
			return SCHED_STANDOFF;
		}
		return SCHED_CITIZEN_RANGE_ATTACK1_RPG;
	}
	default: return 0;
	}
}

void CNPC_Citizen::TaskFail(int code)
{
	// Must run before the base class handles the failure, because it looks at the schedule that is
	// still current. Both overloads do this, so a failure by code and one by text delay the heal
	// alike.
	NoteHealFailed();
	BaseClass::TaskFail(code);
}

void CNPC_Citizen::TaskFail(const char* text)
{
	NoteHealFailed();
	BaseClass::TaskFail(text);
}

void CNPC_Citizen::NoteHealFailed()
{
	// A heal that came to nothing waits as long as an ally's recharge before the player is tried again.
	if (IsCurSchedule(SCHED_CITIZEN_HEAL, false))
		m_flPlayerHealTime = Now() + sk_citizen_heal_ally_delay.GetFloat();
}

// A failed approach to an enemy ends in a standoff, or half the time in an attack when the enemy
// is in sight and the weapon is ranged and loaded. The attack goes through TranslateSchedule so
// that a launcher gets its rocket schedule.
int CNPC_Citizen::SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode)
{
	switch (failedSchedule)
	{
	case SCHED_MOVE_TO_WEAPON_RANGE:
	case SCHED_ESTABLISH_LINE_OF_FIRE_FALLBACK:
	{
		if (IsManningMortar(GetEnemy()))
			break;
		if (!GetActiveWeapon())
			return SCHED_STANDOFF;
		if ((GetActiveWeapon()->CapabilitiesGet() & bits_CAP_WEAPON_RANGE_ATTACK1) && EngineRandomInt(0, 1) == 1 &&
			HasCondition(COND_SEE_ENEMY) && !HasCondition(COND_NO_PRIMARY_AMMO))
			return TranslateSchedule(SCHED_RANGE_ATTACK1);
		return SCHED_STANDOFF;
	}
	// Replaces the ten-second wait set when the fetch began, so another weapon can be sought after
	// one second.
	case SCHED_NEW_WEAPON: m_flNextWeaponSearchTime = Now() + 1.0f; break;
	default: break;
	}
	return BaseClass::SelectFailSchedule(failedSchedule, failedTask, taskFailCode);
}

// Returns true when the task is one of the citizen's own, false when someone else has to start it.
// RunCitizenTask follows the same rule.
bool CNPC_Citizen::StartCitizenTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_CIT_RPG_AUGER: m_flWaitFinished = Now() + 15.0f; return true;
	case TASK_CIT_PLAY_INSPECT_SEQUENCE: SetIdealActivity(m_nInspectActivity); return true;
	case TASK_CIT_SIT_ON_TRAIN:
		SetSequence(LookupSequence(NameMatches("citizen_train_2") ? "d1_t01_TrainRide_Sit_Idle"
																  : "d1_t01_TrainRide_Stand"));
		SetIdealActivity(ACT_DO_NOT_DISTURB);
		return true;
	case TASK_CIT_LEAVE_TRAIN:
		SetSequence(LookupSequence(NameMatches("citizen_train_2") ? "d1_t01_TrainRide_Sit_Exit"
																  : "d1_t01_TrainRide_Stand_Exit"));
		SetIdealActivity(ACT_DO_NOT_DISTURB);
		return true;
	case TASK_CIT_SPEAK_MOURNING:
		if (CAI_Expresser* expresser = GetExpresser(); expresser && !expresser->IsSpeaking() && expresser->CanSpeakNow())
			Speak("TLK_PLDEAD");
		// Completes whether or not the line was spoken, so a citizen that cannot talk now does not
		// hold up the schedule.
		TaskComplete();
		return true;
	default: return false;
	}
}

bool CNPC_Citizen::RunCitizenTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_CIT_RPG_AUGER: RunRocketAuger(); return true;
	case TASK_CIT_PLAY_INSPECT_SEQUENCE:
		AutomaticMovement();
		if (IsSequenceFinished())
			TaskComplete();
		return true;
	case TASK_CIT_SIT_ON_TRAIN:
		// Losing the move parent is the signal that the train has let the rider go. Step movement
		// and the ground capability return together, and SelectSchedule then stops choosing the
		// seat.
		if (!GetMoveParent())
		{
			SetMoveType(MOVETYPE_STEP);
			CapabilitiesAdd(CAP_MOVE_GROUND);
			TaskComplete();
		}
		return true;
	case TASK_CIT_LEAVE_TRAIN:
		if (IsSequenceFinished())
		{
			// The physics hull is built only once the exit animation has ended.
			SetupVPhysicsHull();
			TaskComplete();
		}
		return true;
	default: return false;
	}
}

const char* CNPC_Citizen::SquadSlotName(int slot) const
{
	if (slot == SQUAD_SLOT_CITIZEN_RPG1 || slot == SQUAD_SLOT_CITIZEN_RPG2)
		return "";
	return BaseClass::SquadSlotName(slot);
}

// Runs every think while a rocket flies. It ends in success when the missile is gone, and in
// failure when launcher or enemy is missing or the time is up.
void CNPC_Citizen::RunRocketAuger()
{
	CWeaponRPG* launcher = ActiveLauncher(this);
	if (!launcher)
	{
		TaskFail(FAIL_ITEM_NO_FIND);
		return;
	}
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
	{
		launcher->StopGuiding();
		TaskFail(FAIL_NO_ENEMY);
		return;
	}
	if (!launcher->m_hMissile.Get())
	{
		launcher->StopGuiding();
		TaskComplete();
		return;
	}
	// The laser goes off while the enemy is out of sight; the task goes on, and its time still runs out.
	const bool occluded = HasCondition(COND_ENEMY_OCCLUDED);
	if (occluded)
		launcher->StopGuiding();
	else if (!launcher->IsGuiding())
		launcher->StartGuiding();
	Vector laser = launcher->GetNPCLaserPosition();
	const Vector target = enemy->BodyTarget(GetAbsOrigin(), false);
	Vector toward = target - laser;
	const float distance = toward.Length();
	if (distance > 0.0f)
		laser += toward * ((distance < 90.0f ? distance : 90.0f) / distance);
	// Tested before the return for a hidden enemy, so hiding cannot keep the task alive past its
	// fifteen seconds.
	if (Now() >= m_flWaitFinished)
	{
		launcher->StopGuiding();
		TaskFail(FAIL_NO_SHOOT);
		return;
	}
	if (occluded)
		return;
	// The same offset goes on all three axes, so the aim swings along one diagonal by up to 18
	// units on each.
	const float wobble = 18.0f * std::sin(Now());
	launcher->UpdateNPCLaserPosition(laser + Vector(wobble, wobble, wobble));
}

// Besides answering, this places the launcher's laser, so the aim point returned and the spot the
// rocket is guided to start out the same.
Vector CNPC_Citizen::BodyTarget(const Vector& shooterPosition, bool noisy)
{
	const Vector point = BaseClass::BodyTarget(shooterPosition, noisy);
	CWeaponRPG* launcher = ActiveLauncher(this);
	CBaseEntity* enemy = GetEnemy();
	if (!launcher || !enemy)
		return point;
	if (!enemy->ClassMatches("npc_combinegunship"))
	{
		launcher->SetNPCLaserPosition(point);
		return point;
	}
	// A rocket at a gunship goes wide to one side first, so it curves in rather than meeting its guns.
	Vector right;
	GetVectors(nullptr, &right, nullptr);
	right.z = 0.0f;
	// Tries the wide offsets before the narrow ones, each at a random height, and takes the first
	// with a clear line from the shooter. With none clear, the direct point is used.
	for (const float offset : {512.0f, -512.0f, 128.0f, -128.0f})
	{
		Vector test = point + right * offset;
		test.z += EngineRandomFloat(-512.0f, 512.0f);
		TraceResult trace;
		UTIL_TraceLine(shooterPosition, test, ROCKET_AIM_MASK, this, 0, &trace);
		if (trace.fraction == 1.0f && UTIL_EntityFromHandle(trace.m_pEnt) != enemy)
		{
			launcher->SetNPCLaserPosition(test);
			return test;
		}
	}
	return point;
}

bool CNPC_Citizen::IsValidHintType(CAI_Hint* hint)
{
	if (hint)
	{
		const int type = hint->HintType();
		if (type == HINT_AIM_TARGET || type == HINT_ANGRY_POST || type == HINT_CROUCH_COVER)
			return true;
	}
	return BaseClass::IsValidHintType(hint);
}

int CNPC_Citizen::GetHintActivity(int hintType, int activity)
{
	if (hintType == HINT_ANGRY_POST)
		return ACT_IDLE_ANGRY;
	return BaseClass::GetHintActivity(hintType, activity);
}

// A yes may claim an attack slot as it is given, and OnFriendUsed gives the slot back. A citizen
// holding some other slot is refused rather than made to swap.
bool CNPC_Citizen::CanBeUsedAsAFriend()
{
	// Shooting on the move takes one of the squad's two attack slots.
	if (HasStrategySlot(SQUAD_SLOT_ATTACK1) || HasStrategySlot(SQUAD_SLOT_ATTACK2))
		return true;
	return GetMySquadSlot() == -1 && OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2);
}

bool CNPC_Citizen::OnFriendUsed()
{
	VacateSquadSlot();
	return true;
}
