// The three headcrabs: the classic one, the fast one that runs in bursts and
// hops aside, and the black one whose bite leaves its victim one point of
// health and that panics and flees when hurt.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/debug_overlay.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/entityfactory.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_trace.h"
#include "server/npc_creatures/creature_names.h"
#include "server/npc_creatures/npc_headcrab.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/contents.h"

// Turns the shared headcrab body into three spawnable kinds by supplying models, sounds, health,
// turn rates and changes to the AI's choices. Spawning runs through SpawnKind, the kind's own
// field resets and then FinishKindSpawn. Afterwards the AI asks each kind for schedules,
// activities and tasks, and what a kind does not decide itself goes on to BaseClass. The fast crab
// keeps a small run-speed state machine that PrescheduleThink steps while it has a path. The black
// crab's panic flag, raised by animation events and by landing after Eject, steers its schedules
// and running activity until a failed search for cover ends it.
ConVar sk_headcrab_health("sk_headcrab_health", "0");
ConVar sk_headcrab_fast_health("sk_headcrab_fast_health", "0");
ConVar sk_headcrab_poison_health("sk_headcrab_poison_health", "0");

namespace
{
// Collision mask for the fast crab's sideways hop, used by the hull trace in its StartTask.
constexpr unsigned int kHopAsideMask = 0x4600400B;
constexpr int kDamagePoison = 0x20000;

void PrecacheSounds(std::initializer_list<const char*> sounds)
{
	for (const char* sound : sounds)
		CBaseEntity::PrecacheScriptSound(sound);
}

} // namespace

QV_ENTITY_FACTORY(npc_headcrab, CHeadcrab);
QV_ENTITY_FACTORY(npc_headcrab_fast, CFastHeadcrab);
// Two map names create the same class, so a change to CBlackHeadcrab reaches both.
QV_ENTITY_FACTORY(npc_headcrab_black, CBlackHeadcrab);
QV_ENTITY_FACTORY(npc_headcrab_poison, CBlackHeadcrab);

// Saves the burst-run state, so a restored crab continues in the mode it was in. The two
// FIELD_TIME values are compared with Now() and must keep that type.
DATA_BEGIN(CFastHeadcrab)
DATA_FIELD(m_iRunMode, FIELD_INTEGER)
DATA_FIELD(m_flRealGroundSpeed, FIELD_FLOAT)
DATA_FIELD(m_flSlowRunTime, FIELD_TIME)
DATA_FIELD(m_flPauseTime, FIELD_TIME)
DATA_FIELD(m_vecJumpVel, FIELD_VECTOR)
DATA_END()

DATA_BEGIN(CBlackHeadcrab)
DATA_FIELD(m_bPanicState, FIELD_BOOLEAN)
DATA_FIELD(m_flPanicStopTime, FIELD_TIME)
DATA_ENTITYFUNC(EjectTouch)
DATA_END()

// --- the classic headcrab -------------------------------------------------------------------------------------

void CHeadcrab::Precache()
{
	PrecacheModel("models/headcrabclassic.mdl");
	PrecacheSounds({"NPC_HeadCrab.Gib", "NPC_HeadCrab.Idle", "NPC_HeadCrab.Alert", "NPC_HeadCrab.Pain",
					"NPC_HeadCrab.Die", "NPC_HeadCrab.Bite", "NPC_Headcrab.Attack",
					"NPC_Headcrab.BurrowIn", "NPC_Headcrab.BurrowOut"});
	BaseClass::Precache();
}

// The fields are reset before FinishKindSpawn because that call may already put the crab
// underground. Resetting them afterwards could wipe state it had just set up. Health is read from
// the setting here, so a later change affects only crabs spawned after it.
void CHeadcrab::Spawn()
{
	SpawnKind("models/headcrabclassic.mdl", sk_headcrab_health.GetFloat());
	m_flBurrowTime = 0.0f;
	m_bCrawlFromCanister = false;
	m_bMidJump = false;
	FinishKindSpawn();
}

float CFastHeadcrab::MaxYawSpeed()
{
	return GetActivity() == ACT_WALK || GetActivity() == ACT_RUN ? 150.0f : 120.0f;
}

float CHeadcrab::MaxYawSpeed()
{
	const int activity = GetActivity();
	if (activity == ACT_WALK || activity == ACT_RUN)
		return 20.0f;
	if (activity == ACT_TURN_LEFT || activity == ACT_TURN_RIGHT)
		return 15.0f;
	if (activity == ACT_RANGE_ATTACK1)
	{
		// The canister jump shares ACT_RANGE_ATTACK1 with the normal leap, so the running task
		// tells them apart: 15 for the canister jump, 30 otherwise. GetTask may return null, which
		// counts as a normal leap.
		const ScheduleTask* task = GetTask();
		return task && task->iTask == TASK_HEADCRAB_JUMP_FROM_CANISTER ? 15.0f : 30.0f;
	}
	return 30.0f;
}

// The classic crab has no separate walk: a walk request becomes a run before the base translates
// it.
int CHeadcrab::NPC_TranslateActivity(int activity)
{
	return BaseClass::NPC_TranslateActivity(activity == ACT_WALK ? ACT_RUN : activity);
}

void CHeadcrab::IdleSound() { EmitSound("NPC_HeadCrab.Idle"); }
void CHeadcrab::AlertSound() { EmitSound("NPC_HeadCrab.Alert"); }
void CHeadcrab::PainSound(const CTakeDamageInfo*)
{
	if (!PainIsSilent())
		EmitSound("NPC_HeadCrab.Pain");
}
void CHeadcrab::DeathSound(const CTakeDamageInfo*) { EmitSound("NPC_HeadCrab.Die"); }
void CHeadcrab::BiteSound() { EmitSound("NPC_HeadCrab.Bite"); }
void CHeadcrab::AttackSound() { EmitSound("NPC_Headcrab.Attack"); }
void CHeadcrab::TelegraphSound() { EmitSound("NPC_HeadCrab.Alert"); }

// --- the fast headcrab ----------------------------------------------------------------------------------------

void CFastHeadcrab::Precache()
{
	PrecacheModel("models/headcrab.mdl");
	PrecacheSounds({"NPC_FastHeadcrab.Idle", "NPC_FastHeadcrab.Alert", "NPC_FastHeadcrab.Pain", "NPC_FastHeadcrab.Die",
					"NPC_FastHeadcrab.Bite", "NPC_FastHeadcrab.Attack"});
	BaseClass::Precache();
}

void CFastHeadcrab::Spawn()
{
	SpawnKind("models/headcrab.mdl", sk_headcrab_fast_health.GetFloat());
	m_iRunMode = 2;
	// Far in the future, but harmless: the value is read only in run mode 5, and entering that
	// mode sets a fresh time.
	m_flPauseTime = 999999.0f;
	FinishKindSpawn();
}

void CFastHeadcrab::IdleSound() { EmitSound("NPC_FastHeadcrab.Idle"); }
void CFastHeadcrab::AlertSound() { EmitSound("NPC_FastHeadcrab.Alert"); }
void CFastHeadcrab::PainSound(const CTakeDamageInfo*)
{
	if (!PainIsSilent())
		EmitSound("NPC_FastHeadcrab.Pain");
}
void CFastHeadcrab::DeathSound(const CTakeDamageInfo*) { EmitSound("NPC_FastHeadcrab.Die"); }
void CFastHeadcrab::BiteSound() { EmitSound("NPC_FastHeadcrab.Bite"); }
void CFastHeadcrab::AttackSound() { EmitSound("NPC_FastHeadcrab.Attack"); }

// Attacks only while one of the squad's attack slots can be taken, which limits how many crabs
// leap at once.
int CFastHeadcrab::SelectSchedule()
{
	if (m_spawnflags & SF_NPC_WAIT_TILL_SEEN)
		return SCHED_IDLE_STAND;
	if (HasCondition(COND_CAN_RANGE_ATTACK1))
	{
		if (OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2))
			return SCHED_RANGE_ATTACK1;
		// Without a slot the condition is dropped, so that the base selection below does not
		// choose the attack anyway.
		ClearCondition(COND_CAN_RANGE_ATTACK1);
	}
	return BaseClass::SelectSchedule();
}

// Swaps in the fast crab's own schedules. A chase needs one of the four engage slots; a crab that
// gets none patrols instead of crowding the enemy.
int CFastHeadcrab::TranslateSchedule(int scheduleType)
{
	switch (scheduleType)
	{
	case SCHED_IDLE_STAND:
		return SCHED_PATROL_WALK;
	case SCHED_CHASE_ENEMY:
		if (!OccupySquadSlotRange(SQUAD_SLOT_ENGAGE1, SQUAD_SLOT_ENGAGE4))
			return SCHED_PATROL_WALK;
		break;
	case SCHED_RANGE_ATTACK1:
		return SCHED_FAST_HEADCRAB_RANGE_ATTACK1;
	default:
		break;
	}
	return BaseClass::TranslateSchedule(scheduleType);
}

// Outside combat, entities more than 150 units above or below are ignored: one 200 units up on a
// ledge goes unnoticed. Once in combat, height no longer matters.
bool CFastHeadcrab::QuerySeeEntity(CBaseEntity* entity)
{
	if (m_NPCState == NPC_STATE_COMBAT)
		return true;
	return std::fabs(entity->GetAbsOrigin().z - GetAbsOrigin().z) <= 150.0f;
}

// Advances the burst run by one step. The modes go round 2, 1, 4, 3, 5 and back to 2: wait for the
// run activity, speed up, hold full speed, slow down, pause. Rates change per call and not per
// second, so the length of a ramp depends on how often this is called.
void CFastHeadcrab::StepRunMode()
{
	switch (m_iRunMode)
	{
	case 2:
		if (GetActivity() == ACT_RUN)
		{
			// Remembers the full speed before the rate is halved, because the last line of this
			// method overwrites m_flGroundSpeed with a scaled value.
			m_flRealGroundSpeed = m_flGroundSpeed;
			SetPlaybackRate(0.5f);
			m_iRunMode = 1;
		}
		break;
	case 1:
		// From 0.5 the rate climbs by 0.1 a step, so full speed takes about five steps. The cap
		// keeps it from passing 1.0.
		if (GetPlaybackRate() < 1.0f)
			SetPlaybackRate(std::min(GetPlaybackRate() + 0.1f, 1.0f));
		if (GetPlaybackRate() >= 1.0f)
		{
			m_iRunMode = 4;
			m_flSlowRunTime = Now() + EngineRandomFloat(0.1f, 1.0f);
		}
		break;
	case 4:
		if (Now() > m_flSlowRunTime)
			m_iRunMode = 3;
		break;
	case 3:
		SetPlaybackRate(GetPlaybackRate() - 0.1f);
		if (GetPlaybackRate() <= 0.5f)
		{
			m_iRunMode = 5;
			SetActivity(ACT_IDLE);
			// The navigator is given the idle activity too, since it holds its own movement
			// activity; the path itself stays active during the pause.
			GetNavigator()->SetMovementActivity(ACT_IDLE);
			// After the activity change, which starts its sequence at the normal rate.
			SetPlaybackRate(0.5f);
			m_flRealGroundSpeed = 0.0f;
			m_flPauseTime = Now() + EngineRandomFloat(0.2f, 0.5f);
		}
		break;
	case 5:
		if (Now() > m_flPauseTime)
		{
			m_iRunMode = 2;
			SetActivity(ACT_RUN);
			GetNavigator()->SetMovementActivity(ACT_RUN);
			m_flRealGroundSpeed = m_flGroundSpeed;
			m_flPauseTime = Now() - 1.0f;
		}
		break;
	default:
		Warning("BIG TIME HEADCRAB ERROR\n");
		break;
	}
	// Keeps travel in step with the animation: a stored speed of 200 at rate 0.5 moves the crab at
	// 100. In the pause the stored speed is 0, so it stands still whatever the rate.
	m_flGroundSpeed = m_flRealGroundSpeed * GetPlaybackRate();
}

void CFastHeadcrab::PrescheduleThink()
{
	if (GetLifeState() == LIFESTATE_ALIVE && GetNavigator()->IsGoalActive())
		StepRunMode();
	else
		m_flPauseTime = Now() - 1.0f;
	BaseClass::PrescheduleThink();
}

// Starts the hop aside and leaves other tasks to the base. If the way is blocked or no jump fits,
// the task completes at once and the schedule goes on without the hop.
void CFastHeadcrab::StartTask(const ScheduleTask* task)
{
	if (task->iTask != TASK_HEADCRAB_HOP_ASIDE)
	{
		BaseClass::StartTask(task);
		return;
	}
	Vector forward, right;
	AnglesToVectors(GetAbsAngles(), &forward, &right, nullptr);
	const bool left = EngineRandomInt(0, 100) < 50;
	if (left)
		right = right * -1.0f;
	// Two parts forward to one part sideways: scaled to 150 units, the hop goes about 134 forward
	// and 67 to the side.
	Vector direction = forward * 2.0f + right;
	NormalizeVector(direction);
	direction = direction * 150.0f;

	TraceResult trace;
	UTIL_TraceHull(GetAbsOrigin(), GetAbsOrigin() + direction, CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(),
				   kHopAsideMask, this, GetCollisionGroup(), &trace);
	// The crab's whole hull must fit along the full path; even a partial block cancels the hop.
	if (trace.fraction == 1.0f)
	{
		AIMoveTrace_t move;
		GetMoveProbe()->TestMoveByNavType(NAV_JUMP, GetAbsOrigin(), trace.endpos, HITS_PLAYERSOLID, GetEnemy(), 100.0f,
										  0, &move);
		if (move.status >= 0)
		{
			const float gravity = CreatureGravity();
			m_vecJumpVel = move.vecJumpVelocity;
			SetAbsVelocity(m_vecJumpVel);
			// Scales gravity so the product with CreatureGravity is 1600, for example a scale of 2
			// at 800. The test avoids dividing by zero. RunTask must put the scale back to 1 on
			// landing.
			SetGravity(gravity > 0.0f ? 1600.0f / gravity : 0.0f);
			SetGroundEntity(nullptr);
			GetNavigator()->SetNavType(NAV_JUMP);
			const int hop = left ? ACT_HEADCRAB_HOP_LEFT : ACT_HEADCRAB_HOP_RIGHT;
			SetIdealActivity(hop);
			GetNavigator()->SetMovementActivity(hop);
			// Returns without completing the task, which stays active through the flight until
			// RunTask sees the crab on the ground.
			return;
		}
	}
	TaskComplete();
}

void CFastHeadcrab::RunTask(const ScheduleTask* task)
{
	if (task->iTask == TASK_HEADCRAB_HOP_ASIDE)
	{
		if (CBaseEntity* enemy = GetEnemy())
			GetMotor()->SetIdealYawToTarget(enemy->GetAbsOrigin(), -1.0f);
		// FL_ONGROUND marks the landing. Normal gravity and step movement are restored before the
		// task ends either way.
		if (GetFlags() & FL_ONGROUND)
		{
			SetGravity(1.0f);
			SetMoveType(MOVETYPE_STEP);
			CBaseEntity* enemy = GetEnemy();
			// Landing more than 256 units from the enemy fails the task, so the attack schedule is
			// not carried on from too far away. With no enemy the task simply completes.
			if (enemy && (enemy->GetAbsOrigin() - GetAbsOrigin()).Length() > 256.0f)
				TaskFail("");
			else
				TaskComplete();
		}
		return;
	}
	if (task->iTask == TASK_RANGE_ATTACK1 || task->iTask == TASK_RANGE_ATTACK2)
	{
		if (CBaseEntity* enemy = GetEnemy())
			GetMotor()->SetIdealYawToTarget(enemy->GetAbsOrigin(), -1.0f);
	}
	BaseClass::RunTask(task);
}

// --- the black (poison) headcrab ------------------------------------------------------------------------------

void CBlackHeadcrab::Precache()
{
	PrecacheModel("models/headcrabblack.mdl");
	PrecacheSounds({"NPC_BlackHeadcrab.Telegraph", "NPC_BlackHeadcrab.Attack", "NPC_BlackHeadcrab.Bite",
					"NPC_BlackHeadcrab.Threat", "NPC_BlackHeadcrab.Alert", "NPC_BlackHeadcrab.Idle",
					"NPC_BlackHeadcrab.Talk", "NPC_BlackHeadcrab.AlertVoice", "NPC_BlackHeadcrab.Pain",
					"NPC_BlackHeadcrab.Die", "NPC_BlackHeadcrab.Impact", "NPC_BlackHeadcrab.ImpactAngry",
					"NPC_BlackHeadcrab.FootstepWalk", "NPC_BlackHeadcrab.Footstep"});
	BaseClass::Precache();
}

void CBlackHeadcrab::Spawn()
{
	SpawnKind("models/headcrabblack.mdl", sk_headcrab_poison_health.GetFloat());
	m_bPanicState = false;
	FinishKindSpawn();
}

float CBlackHeadcrab::MaxYawSpeed()
{
	const int activity = GetActivity();
	if (activity == ACT_BLACKHEADCRAB_RUN_PANIC)
		return 30.0f;
	if (activity == ACT_WALK || activity == ACT_RUN)
		return 10.0f;
	return 30.0f;
}

// Panic or fire replaces both walking and running with the panic run, for which MaxYawSpeed allows
// 30 instead of 10.
int CBlackHeadcrab::NPC_TranslateActivity(int activity)
{
	if ((activity == ACT_WALK || activity == ACT_RUN) && (m_bPanicState || IsOnFire()))
		return ACT_BLACKHEADCRAB_RUN_PANIC;
	return BaseClass::NPC_TranslateActivity(activity);
}

void CBlackHeadcrab::IdleSound()
{
	if (m_NPCState == NPC_STATE_IDLE)
		EmitSound("NPC_BlackHeadcrab.Idle");
	else if (m_NPCState == NPC_STATE_ALERT)
		EmitSound("NPC_BlackHeadcrab.Talk");
}
void CBlackHeadcrab::AlertSound() { EmitSound("NPC_BlackHeadcrab.AlertVoice"); }
void CBlackHeadcrab::PainSound(const CTakeDamageInfo*)
{
	if (!PainIsSilent())
		EmitSound("NPC_BlackHeadcrab.Pain");
}
void CBlackHeadcrab::DeathSound(const CTakeDamageInfo*) { EmitSound("NPC_BlackHeadcrab.Die"); }
void CBlackHeadcrab::BiteSound() { EmitSound("NPC_BlackHeadcrab.Bite"); }
void CBlackHeadcrab::AttackSound() { EmitSound("NPC_BlackHeadcrab.Attack"); }
void CBlackHeadcrab::TelegraphSound() { EmitSound("NPC_BlackHeadcrab.Telegraph"); }
void CBlackHeadcrab::ImpactSound()
{
	EmitSound("NPC_BlackHeadcrab.Impact");
	if (!(GetFlags() & FL_ONGROUND))
		EmitSound("NPC_BlackHeadcrab.ImpactAngry");
}

// Bites in two steps meant to leave the victim at 1 health. With 100 health and a bite of 20, the
// first hit leaves 80 and the poison hit then takes 79. With 10 health the bite is capped at 9 and
// no poison follows. A victim below 2 health has nothing to give and is left alone.
void CBlackHeadcrab::TouchDamage(CBaseEntity* victim)
{
	if (!victim || victim->GetHealth() < 2)
		return;
	CTakeDamageInfo bite = GetBiteDamage(victim);
	bite.SetDamage(std::min(bite.GetDamage(), static_cast<float>(victim->GetHealth() - 1)));
	victim->TakeDamage(bite);
	// Health is read again because the first hit has changed it, and a victim that is no longer
	// alive gets no second hit.
	if (victim->GetLifeState() == LIFESTATE_ALIVE && victim->GetHealth() > 1)
	{
		CTakeDamageInfo poison(this, this, static_cast<float>(victim->GetHealth() - 1), kDamagePoison);
		victim->TakeDamage(poison);
	}
}

// More than 1 point counts as heavy, but not while the crab remembers flinching, so repeated hits
// do not keep restarting its reaction.
bool CBlackHeadcrab::IsHeavyDamage(const CTakeDamageInfo& info)
{
	if (HasMemory(bits_MEMORY_FLINCHED))
		return false;
	return info.GetDamage() > 1.0f;
}

// Damage does not break off a leap in progress, nor a flight to cover that follows a flinch; in
// other schedules it does. The base runs first so that these choices override its own.
void CBlackHeadcrab::AddCustomInterruptConditions()
{
	BaseClass::AddCustomInterruptConditions();
	const bool attacking = IsCurSchedule(SCHED_RANGE_ATTACK1);
	if (attacking || (IsCurSchedule(SCHED_TAKE_COVER_FROM_ENEMY) && HasMemory(bits_MEMORY_FLINCHED)))
	{
		ClearCustomInterruptCondition(COND_LIGHT_DAMAGE);
		ClearCustomInterruptCondition(COND_HEAVY_DAMAGE);
	}
	else
	{
		SetCustomInterruptCondition(COND_LIGHT_DAMAGE);
		SetCustomInterruptCondition(COND_HEAVY_DAMAGE);
	}
	// Once the telegraph event has stored a target point, the leap no longer needs sight of the
	// enemy.
	if (attacking && m_bCommittedToJump)
		ClearCustomInterruptCondition(COND_ENEMY_OCCLUDED);
}

// A new call replaces the stop time even if it is earlier: 8 seconds from time 10 would end at 18,
// but 2 more from time 11 move that to 13. Reaching the time does not clear the flag;
// TranslateSchedule does that.
void CBlackHeadcrab::Panic(float duration)
{
	m_bPanicState = true;
	m_flPanicStopTime = Now() + duration;
}

int CBlackHeadcrab::SelectSchedule()
{
	if (m_spawnflags & SF_NPC_WAIT_TILL_SEEN)
		return SCHED_IDLE_STAND;
	if (!m_bPanicState)
		return BaseClass::SelectSchedule();
	if (HasMemory(bits_MEMORY_INCOVER))
	{
		// Reaching cover uses up the remaining time, so the next failed attempt to take cover can
		// end the panic.
		m_flPanicStopTime = Now();
		return SCHED_HEADCRAB_AMBUSH;
	}
	// Flinches when hurt only if it has not flinched already and the model has the animation;
	// otherwise it goes straight for cover.
	if ((HasCondition(COND_LIGHT_DAMAGE) || HasCondition(COND_HEAVY_DAMAGE)) && !HasMemory(bits_MEMORY_FLINCHED) &&
		HaveSequenceForActivity(ACT_SMALL_FLINCH))
	{
		m_flNextFlinchTime = Now() + EngineRandomFloat(1.0f, 3.0f);
		return SCHED_SMALL_FLINCH;
	}
	return SCHED_TAKE_COVER_FROM_ENEMY;
}

int CBlackHeadcrab::TranslateSchedule(int scheduleType)
{
	// Panic ends here, when cover cannot be found and the time has run out. The crab then turns on
	// its enemy instead of failing again.
	if (scheduleType == SCHED_FAIL_TAKE_COVER && m_bPanicState && Now() > m_flPanicStopTime)
	{
		m_bPanicState = false;
		return SCHED_CHASE_ENEMY;
	}
	return BaseClass::TranslateSchedule(scheduleType);
}

void CBlackHeadcrab::HandleAnimEvent(animevent_t* event)
{
	const int number = event->event;
	// The check for a negative number keeps such an event from matching an id that holds the same
	// negative value. Events handled here return without reaching the base.
	if (number >= 0 && number == AE_POISONHEADCRAB_FOOTSTEP)
	{
		EmitSound(GetActivity() == ACT_WALK ? "NPC_BlackHeadcrab.FootstepWalk" : "NPC_BlackHeadcrab.Footstep");
		return;
	}
	if (number >= 0 && number == AE_HEADCRAB_JUMP_TELEGRAPH)
	{
		EmitSound("NPC_BlackHeadcrab.Telegraph");
		if (CBaseEntity* enemy = GetEnemy())
		{
			// Fixes the leap's target at the enemy's eyes as they are now, so an enemy that moves
			// after the warning can be missed. Without an enemy nothing is committed.
			m_vecCommittedJumpPos = enemy->EyePosition();
			m_bCommittedToJump = true;
		}
		return;
	}
	if (number >= 0 && number == AE_POISONHEADCRAB_THREAT_SOUND)
	{
		EmitSound("NPC_BlackHeadcrab.Threat");
		EmitSound("NPC_BlackHeadcrab.Alert");
		return;
	}
	if (number >= 0 && number == AE_POISONHEADCRAB_FLINCH_HOP)
	{
		// A crab already in panic hops the way it faces; otherwise Hop gets no direction. The flag
		// is tested before Panic is called below, or the first hop would count as a panicked one
		// too.
		if (m_bPanicState)
		{
			Vector forward;
			AnglesToVectors(GetLocalAngles(), &forward, nullptr, nullptr);
			Hop(&forward);
		}
		else
		{
			Hop(nullptr);
		}
		Panic(EngineRandomFloat(2.0f, 5.0f));
		return;
	}
	BaseClass::HandleAnimEvent(event);
}

void CBlackHeadcrab::Eject(const QAngle& angles, float velocityScale, CBaseEntity* enemy)
{
	SetGroundEntity(nullptr);
	AddSpawnFlags(SF_NPC_NO_FALL_TO_GROUND);
	m_IdealNPCState = NPC_STATE_ALERT;
	if (enemy)
	{
		SetEnemy(enemy);
		// Records where the enemy is, so the crab has a position to go by even if it has not seen
		// it.
		UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
	}
	SetActivity(ACT_RANGE_ATTACK1);
	SetNextThink(Now());
	PhysicsSimulate();
	GetMotor()->SetIdealYaw(angles.y);
	const float speed = static_cast<float>(EngineRandomInt(20, 50)) * velocityScale;
	// The upward part lies between 0.5 and 1, so with a positive scale the crab is always tossed
	// up; the sideways direction is random and the angles affect only its yaw. At scale 1 it rises
	// at 10 to 50. The velocity is set after PhysicsSimulate, so that step does not use it.
	SetAbsVelocity(EngineRandomVector(Vector(-1.0f, -1.0f, 0.5f), Vector(1.0f, 1.0f, 1.0f)) * speed);
	m_bMidJump = false;
	SetTouch(&CBlackHeadcrab::EjectTouch);
}

// LeapTouch handles the contact first. Panic waits until the crab is on the ground, so brushing a
// wall in the air does not start it.
void CBlackHeadcrab::EjectTouch(CBaseEntity* other)
{
	LeapTouch(other);
	if (GetFlags() & FL_ONGROUND)
		Panic(EngineRandomFloat(2.0f, 8.0f));
}
