// The manhack's decisions: its schedule texts and ids, the translation of the
// base's schedules into swarming and hovering, its own tasks, unpacking, and
// the engine pitches, blade speed and panels it shows.
#include <algorithm>
#include <cmath>

#include <cfloat>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "shared/animation/studio_queries.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/npc/npc_manhack.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/eventlist.h"

namespace
{
using M = CNPC_Manhack;

// The two slot numbers are passed together as a range to the squad calls below, so holding either
// one marks a member as an attacker.
constexpr int kSlotAttack1 = 0;
constexpr int kSlotAttack2 = 1;
constexpr unsigned int kStaticWorldMask = 0x2000B;

// Adjacent literals are joined by the compiler, so each continued piece starts with a space;
// without it two tokens would fuse. Names must match those registered in ManhackSchedules.
// Deploying lists no interrupts. The swarm schedules set their fail schedule before looking for
// the squad's centre, so a blocked move leads to the failure schedule.
const char* const kManhackScheduleTexts[] = {
	"Schedule SCHED_MANHACK_ATTACK_HOVER Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_FLY TASK_MANHACK_HOVER 0"
	" Interrupts COND_TOO_FAR_TO_ATTACK COND_TOO_CLOSE_TO_ATTACK COND_NEW_ENEMY COND_ENEMY_DEAD"
	" COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_ENEMY_OCCLUDED",
	"Schedule SCHED_MANHACK_DEPLOY Tasks TASK_PLAY_SEQUENCE ACTIVITY:ACT_MANHACK_UNPACK"
	" TASK_SET_ACTIVITY ACTIVITY:ACT_FLY Interrupts",
	"Schedule SCHED_MANHACK_REGROUP Tasks TASK_STOP_MOVING 0 TASK_SET_TOLERANCE_DISTANCE 24"
	" TASK_STORE_ENEMY_POSITION_IN_SAVEPOSITION 0 TASK_FIND_BACKAWAY_FROM_SAVEPOSITION 0 TASK_RUN_PATH 0"
	" TASK_WAIT_FOR_MOVEMENT 0 Interrupts COND_MANHACK_START_ATTACK COND_NEW_ENEMY COND_CAN_MELEE_ATTACK1",
	"Schedule SCHED_MANHACK_SWARM_IDLE Tasks TASK_STOP_MOVING 0"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_MANHACK_SWARM_FAILURE TASK_MANHACK_FIND_SQUAD_CENTER 0"
	" TASK_MANHACK_MOVEAT_SAVEPOSITION 5 Interrupts COND_NEW_ENEMY COND_SEE_ENEMY COND_SEE_FEAR"
	" COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_SMELL COND_PROVOKED COND_GIVE_WAY COND_HEAR_PLAYER"
	" COND_HEAR_DANGER COND_HEAR_COMBAT COND_HEAR_BULLET_IMPACT",
	"Schedule SCHED_MANHACK_SWARM Tasks TASK_STOP_MOVING 0"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_MANHACK_SWARM_FAILURE TASK_MANHACK_FIND_SQUAD_CENTER 0"
	" TASK_MANHACK_MOVEAT_SAVEPOSITION 1 Interrupts COND_NEW_ENEMY COND_CAN_MELEE_ATTACK1 COND_LIGHT_DAMAGE"
	" COND_HEAVY_DAMAGE",
	"Schedule SCHED_MANHACK_SWARM_FAILURE Tasks TASK_STOP_MOVING 0 TASK_WAIT 2 TASK_WAIT_RANDOM 2"
	" TASK_MANHACK_FIND_SQUAD_MEMBER 0 TASK_GET_PATH_TO_SAVEPOSITION 0 TASK_WAIT_FOR_MOVEMENT 0"
	" Interrupts COND_SEE_ENEMY COND_NEW_ENEMY",
};

CAI_ClassScheduleIdSpace g_manhackSpace;

// The table is built on the first call, not at program start, and reused afterwards. Its names tie
// the words in the texts to the enum values that TranslateSchedule returns and StartTask switches
// on.
CAI_ClassSchedules& ManhackSchedules()
{
	static CAI_ClassSchedules schedules(
		"CNPC_Manhack", &g_manhackSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_MANHACK_ATTACK_HOVER", M::SCHED_MANHACK_ATTACK_HOVER},
			{"SCHED_MANHACK_DEPLOY", M::SCHED_MANHACK_DEPLOY},
			{"SCHED_MANHACK_REGROUP", M::SCHED_MANHACK_REGROUP},
			{"SCHED_MANHACK_SWARM_IDLE", M::SCHED_MANHACK_SWARM_IDLE},
			{"SCHED_MANHACK_SWARM", M::SCHED_MANHACK_SWARM},
			{"SCHED_MANHACK_SWARM_FAILURE", M::SCHED_MANHACK_SWARM_FAILURE},
		},
		{
			{"TASK_MANHACK_HOVER", M::TASK_MANHACK_HOVER},
			{"TASK_MANHACK_UNPACK", M::TASK_MANHACK_UNPACK},
			{"TASK_MANHACK_FIND_SQUAD_CENTER", M::TASK_MANHACK_FIND_SQUAD_CENTER},
			{"TASK_MANHACK_FIND_SQUAD_MEMBER", M::TASK_MANHACK_FIND_SQUAD_MEMBER},
			{"TASK_MANHACK_MOVEAT_SAVEPOSITION", M::TASK_MANHACK_MOVEAT_SAVEPOSITION},
		},
		{
			{"COND_MANHACK_START_ATTACK", M::COND_MANHACK_START_ATTACK},
		},
		std::vector<const char*>(std::begin(kManhackScheduleTexts), std::end(kManhackScheduleTexts)));
	return schedules;
}

bool IsPlayerInVehicle(CBaseEntity* entity)
{
	// For an entity that isn't a player the cast gives null, and the answer is false.
	CBasePlayer* player = ToBasePlayer(entity);
	return player && player->GetVehicleEntity();
}
} // namespace

// Both schedule accessors come through here, so it may run many times; each part guards itself
// against being repeated.
bool CNPC_Manhack::EnsureClassRegistered()
{
	static int namedAtLoad = -1;
	// The activity is named again whenever the load count has changed since the last naming.
	if (namedAtLoad != g_AI_SchedulesManager.LoadCount())
	{
		namedAtLoad = g_AI_SchedulesManager.LoadCount();
		const char* name = "ACT_MANHACK_UNPACK";
		// There are two tables, each checked on its own: the shared activity list, which may
		// already hold the name, and the base class's name table. An existing id is reused.
		int id = ActivityList_IndexForName(name);
		if (id < 0)
			id = ActivityList_RegisterPrivateActivity(name);
		if (CAI_BaseNPC::GetActivityID(name) < 0)
			CAI_BaseNPC::AddActivityToNameTable(name, id);
	}
	// Loading comes after the naming because the deploy schedule's text refers to
	// ACT_MANHACK_UNPACK.
	const bool loaded = ManhackSchedules().EnsureLoaded();
	if (!g_interactionKnockToPoint)
		g_interactionKnockToPoint = NewInteractionId();
	return loaded;
}

CAI_ClassScheduleIdSpace* CNPC_Manhack::GetClassScheduleIdSpace()
{
	// Registering first means a caller doesn't receive the id space before loading has been
	// attempted.
	EnsureClassRegistered();
	return &g_manhackSpace;
}

bool CNPC_Manhack::AreClassSchedulesLoaded() { return EnsureClassRegistered(); }

int CNPC_Manhack::TranslateSchedule(int scheduleType)
{
	const bool packed = (m_spawnflags & SF_MANHACK_PACKED_UP) != 0;
	// While packed, every request but a script's wait becomes deploying. The flag goes when
	// HandleAnimEvent gets the start-engine event.
	if (packed && scheduleType != SCHED_WAIT_FOR_SCRIPT)
		return SCHED_MANHACK_DEPLOY;
	switch (scheduleType)
	{
	case SCHED_IDLE_STAND:
	case SCHED_ALERT_FACE:
	case SCHED_ALERT_STAND:
		if (GetSquad() && m_bDoSwarmBehavior)
			return SCHED_MANHACK_SWARM_IDLE;
		return BaseClass::TranslateSchedule(scheduleType);
	case SCHED_WAKE_ANGRY:
	case SCHED_COMBAT_FACE:
	case SCHED_CHASE_ENEMY_FAILED:
		// Goes round again through this method, so these three requests meet the same burst and
		// slot test as a plain chase.
		return TranslateSchedule(SCHED_CHASE_ENEMY);
	case SCHED_CHASE_ENEMY:
		// The order matters, since asking for a slot can claim it. Between bursts the first test
		// already decides on swarming, so no slot is taken from a squadmate; with swarming
		// switched off none is asked for.
		if (m_flNextBurstTime > Now() ||
			(m_bDoSwarmBehavior && !OccupySquadSlotRange(kSlotAttack1, kSlotAttack2)))
			return SCHED_MANHACK_SWARM;
		return SCHED_CHASE_ENEMY;
	case SCHED_BACK_AWAY_FROM_ENEMY:
		return SCHED_MANHACK_REGROUP;
	case SCHED_MELEE_ATTACK1:
		return SCHED_MANHACK_ATTACK_HOVER;
	default:
		return BaseClass::TranslateSchedule(scheduleType);
	}
}

// Outside a vehicle the accepted distance runs from 24 to 45 inclusive, against a player in one
// from 0 to 200. The first argument is ignored.
int CNPC_Manhack::MeleeAttack1Conditions(float, float distance)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy || m_flNextBurstTime > Now())
		return COND_NONE;
	const bool inVehicle = IsPlayerInVehicle(enemy);
	const float farLimit = inVehicle ? 200.0f : 45.0f;
	const float nearLimit = inVehicle ? 0.0f : 24.0f;
	if (distance > farLimit)
		return COND_TOO_FAR_TO_ATTACK;
	if (distance < nearLimit)
		return COND_TOO_CLOSE_TO_ATTACK;
	if (!inVehicle)
	{
		// Height is measured from the enemy's eyes and may run from -24 to 12. At 13 above, a
		// distance of 30 still reports too close, which here also stands for a wrong height.
		const float height = GetAbsOrigin().z - enemy->EyePosition().z;
		if (height > 12.0f || height < -24.0f)
			return COND_TOO_CLOSE_TO_ATTACK;
	}
	return COND_CAN_MELEE_ATTACK1;
}

// The enemy must not be null. The condition set here interrupts the regroup schedule, so it
// decides when backing away ends.
void CNPC_Manhack::GatherEnemyConditions(CBaseEntity* enemy)
{
	const float tolerance = IsPlayerInVehicle(enemy) ? 24.0f : 12.0f;
	const float flat = (enemy->GetAbsOrigin() - GetAbsOrigin()).Length2D();
	// At 61 units across the height doesn't matter. At 30 across and 20 above the eyes it isn't
	// set on foot, but is for a player in a vehicle, whose tolerance is 24.
	if (flat > 60.0f || std::fabs(GetAbsOrigin().z - enemy->EyePosition().z) < tolerance)
		SetCondition(COND_MANHACK_START_ATTACK);
	BaseClass::GatherEnemyConditions(enemy);
}

void CNPC_Manhack::AdjustTowardEntity(CBaseEntity* entity, Vector* position)
{
	if (!entity)
		return;
	CBasePlayer* player = ToBasePlayer(entity);
	if (CBaseEntity* vehicle = player ? player->GetVehicleEntity() : nullptr)
	{
		// Replaces the height outright, while the branch below adds to the height the caller
		// passed in.
		position->z = vehicle->WorldSpaceCenter().z;
		return;
	}
	const Vector& mins = entity->CollisionProp()->OBBMins();
	const Vector& maxs = entity->CollisionProp()->OBBMaxs();
	// Three quarters up the box: with mins.z 0 and maxs.z 72 it adds 54.
	position->z += mins.z + (maxs.z - mins.z) * 0.75f;
}

void CNPC_Manhack::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_GET_PATH_TO_ENEMY:
	{
		// SetGoal is called inside the last condition, so a route is tried only for an enemy that
		// exists and isn't remembered as unreachable.
		CBaseEntity* enemy = GetEnemy();
		if (enemy && IsUnreachable(enemy))
		{
			TaskFail(FAIL_NO_ROUTE);
		}
		else if (!enemy)
		{
			TaskFail(FAIL_NO_ENEMY);
		}
		else if (!m_pNavigator->SetGoal(AI_NavGoal_t(GOALTYPE_ENEMY)))
		{
			DevWarning(2, "GetPathToEnemy failed!!\n");
			// Remembering the enemy makes the next attempt fail at the first test, without another
			// route search, for as long as the memory holds.
			RememberUnreachable(enemy);
			TaskFail(FAIL_NO_ROUTE);
		}
		else
		{
			TaskComplete();
		}
		break;
	}
	case TASK_FACE_IDEAL:
		// Completes at once, so schedules that include facing don't wait for a turn.
		TaskComplete();
		break;
	case TASK_MANHACK_HOVER:
		// Neither completes nor fails, so hovering lasts until one of its schedule's interrupts.
		break;
	case TASK_MANHACK_UNPACK:
		EmitSound("NPC_Manhack.Unpack");
		TaskComplete();
		break;
	case TASK_MANHACK_FIND_SQUAD_CENTER:
	{
		// Its own position is the answer without a squad. Otherwise it is a weighted mean: an
		// attacker at x 0 and another member at x 110 give 110 / 11 = 10, and an enemy last known
		// at x 100 moves that to 510 / 15 = 34.
		Vector centre = GetAbsOrigin();
		if (CAI_Squad* squad = GetSquad())
		{
			Vector sum(0, 0, 0);
			float weight = 0.0f;
			int iterator = 0;
			for (CAI_BaseNPC* member = squad->GetFirstMember(&iterator, false); member;
				 member = squad->GetNextMember(&iterator, false))
			{
				const float w = member->HasStrategySlotRange(kSlotAttack1, kSlotAttack2) ? 10.0f : 1.0f;
				sum += member->GetAbsOrigin() * w;
				weight += w;
			}
			if (GetEnemy())
			{
				sum += GetEnemyLKP() * 4.0f;
				weight += 4.0f;
			}
			if (weight > 0.0f)
				centre = sum / weight;
		}
		m_vSavePosition = centre;
		TaskComplete();
		break;
	}
	case TASK_MANHACK_FIND_SQUAD_MEMBER:
	{
		Vector spot = GetAbsOrigin();
		if (CAI_Squad* squad = GetSquad())
		{
			const int count = squad->NumMembers();
			// The upper bound is inclusive, hence count - 1; an empty squad skips the draw.
			const int pick = count > 0 ? EngineRandomInt(0, count - 1) : 0;
			int iterator = 0, index = 0;
			for (CAI_BaseNPC* member = squad->GetFirstMember(&iterator, false); member;
				 member = squad->GetNextMember(&iterator, false), ++index)
			{
				if (index == pick)
					spot = member->GetAbsOrigin();
			}
			// The second walk overrides the random pick with the first member that holds an attack
			// slot or has an active goal. The random one stands only when nobody qualifies.
			iterator = 0;
			for (CAI_BaseNPC* member = squad->GetFirstMember(&iterator); member;
				 member = squad->GetNextMember(&iterator))
			{
				if (member->HasStrategySlotRange(kSlotAttack1, kSlotAttack2) ||
					(member->GetNavigator() && member->GetNavigator()->IsGoalActive()))
				{
					spot = member->GetAbsOrigin();
					break;
				}
			}
		}
		m_vSavePosition = spot;
		TaskComplete();
		break;
	}
	case TASK_MANHACK_MOVEAT_SAVEPOSITION:
	{
		TraceResult trace;
		UTIL_TraceLine(GetAbsOrigin(), m_vSavePosition, kStaticWorldMask, this, 0, &trace);
		// Only the world, or a hit without an entity, counts as blocking; another entity in the
		// way doesn't. Otherwise the task stays open until the deadline: data 5 gives 4 to 6
		// seconds, data 1 gives 0.8 to 1.2.
		if (trace.fraction < 1.0f && (!trace.m_pEnt || UTIL_EntityFromHandle(trace.m_pEnt)->entindex() == 0))
			TaskFail(FAIL_NO_ROUTE);
		else
			m_fSwarmMoveTime = Now() + EngineRandomFloat(0.8f, 1.2f) * task->flTaskData;
		break;
	}
	default:
		BaseClass::StartTask(task);
		break;
	}
}

void CNPC_Manhack::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_WAIT_FOR_MOVEMENT:
	{
		// The goal follows the enemy's eyes once they are more than 40 units from it, so smaller
		// movements don't disturb the route.
		CBaseEntity* enemy = GetEnemy();
		if (IsCurSchedule(SCHED_CHASE_ENEMY) && enemy && m_pNavigator->IsGoalActive() &&
			(enemy->EyePosition() - m_pNavigator->GetGoalPos()).Length() > 40.0f)
			m_pNavigator->UpdateGoalPos(enemy->EyePosition());
		BaseClass::RunTask(task);
		break;
	}
	case TASK_MANHACK_HOVER:
		break;
	case TASK_MANHACK_MOVEAT_SAVEPOSITION:
	{
		Vector toward = m_vSavePosition - GetAbsOrigin();
		// Normalizes the vector in place and returns its former length, so direction and distance
		// come from one call.
		const float distance = NormalizeVector(toward);
		// Time ends the task, not arrival. Within 256 units of the point it counts as done;
		// farther off it fails.
		if (m_fSwarmMoveTime - Now() < 0.1f)
		{
			if (distance > 256.0f)
				TaskFail(FAIL_NO_ROUTE);
			else
				TaskComplete();
		}
		else if (distance < 64.0f)
		{
			// Circles sideways around the point rather than sitting on it.
			m_vSwarmMoveTarget = GetAbsOrigin() + Vector(toward.y, -toward.x, 0.0f) * 4.0f;
		}
		else
		{
			// Rebuilt on each run from the current position, so the target stays ten units ahead.
			m_vSwarmMoveTarget = GetAbsOrigin() + toward * 10.0f;
		}
		break;
	}
	default:
		BaseClass::RunTask(task);
		break;
	}
}

void CNPC_Manhack::HandleAnimEvent(animevent_t* event)
{
	switch (event->event)
	{
	case MANHACK_AE_START_ENGINE:
		CreateEyeGlows();
		StartEngineSound();
		SetBodygroup(1, 1);
		AddFlag(FL_FLY);
		// From here TranslateSchedule stops forcing the deploy schedule.
		RemoveSpawnFlags(SF_MANHACK_PACKED_UP);
		// Holds off every burst until the done-unpacking event replaces this with two seconds.
		m_flNextBurstTime = Now() + FLT_MAX;
		break;
	case MANHACK_AE_DONE_UNPACKING:
		m_flNextBurstTime = Now() + 2.0f;
		break;
	case MANHACK_AE_OPEN_BLADE:
		m_bBladesActive = true;
		break;
	default:
		BaseClass::HandleAnimEvent(event);
		break;
	}
}

// --- engine sound, blades and panels ----------------------------------------------------------------------

void CNPC_Manhack::UpdateEnginePitch()
{
	CBaseEntity* enemy = GetEnemy();
	// Without an enemy the distance is huge, which selects the resting pitches and rules out the
	// close-range noise.
	const float distance = enemy ? (enemy->GetAbsOrigin() - GetAbsOrigin()).Length() : FLT_MAX;
	if (m_spawnflags & SF_NPC_GAG)
		return;
	const float now = Now();
	if (!(m_flWaterSuspendTime > now))
	{
		if (GetLifeState() == 0)
		{
			if (distance < 512.0f)
			{
				// At 400 units this gives 113 and the second pitch 85. The cap only limits the
				// top, so at 500 the second falls to 58.
				const int pitch1 = static_cast<int>(100.0f + 60.0f * std::min(1.0f, 1.0f - distance / 512.0f));
				const int pitch2 = static_cast<int>(85.0f + 105.0f * std::min(1.0f, 1.0f - 0.0025f * distance));
				SetEnginePitches(pitch1, now + 0.1f, pitch2, now + 0.1f);
				m_bDirtyPitch = true;
			}
			else if (m_bDirtyPitch)
			{
				// The dirty flag lets the resting pair be sent once after a close approach, not on
				// every call.
				SetEnginePitches(100, now + 0.1f, 85, now + 0.2f);
				m_bDirtyPitch = false;
			}
		}
	}
	else if (m_bDirtyPitch)
	{
		SetEnginePitches(85, now + 0.5f, 90, now + 0.5f);
		m_bDirtyPitch = false;
	}
	if (m_flNextEngineSoundTime < now && distance < 48.0f)
	{
		m_flNextEngineSoundTime = now + EngineRandomFloat(3.0f, 10.0f);
		EmitSound("NPC_Manhack.EngineNoise");
	}
}

void CNPC_Manhack::SpinBlades(float interval)
{
	if (!m_bBladesActive)
	{
		SetBodygroup(1, 0);
		SetBodygroup(2, 0);
		m_flBladeSpeed = 0.0f;
		if (GetPlaybackRate() != 1.0f)
			SetPlaybackRate(1.0f);
		return;
	}
	const int activity = GetActivity();
	// Any other activity zeroes the speed but leaves the body groups and playback rate as they
	// were.
	if (activity != ACT_IDLE && activity != ACT_WALK && activity != ACT_RUN && activity != ACT_FLY)
	{
		m_flBladeSpeed = 0.0f;
		return;
	}
	// Below 10 the speed grows per call, whatever the interval: 0, 1, 3, 7, 15. Then it gains 80 a
	// second, so 0.1 s takes 15 to 23. A stall stops the growth without slowing the blades.
	if (!(Now() < m_flEngineStallTime))
		m_flBladeSpeed = m_flBladeSpeed < 10.0f ? m_flBladeSpeed * 2.0f + 1.0f : m_flBladeSpeed + 80.0f * interval;
	m_flBladeSpeed = std::min(m_flBladeSpeed, 100.0f);
	// Group 1 shows alone below 20, both show from 20 to just under 40, and group 2 alone from 40
	// up.
	if (m_flBladeSpeed < 20.0f)
	{
		SetBodygroup(1, 1);
		SetBodygroup(2, 0);
	}
	else
	{
		SetBodygroup(1, m_flBladeSpeed < 40.0f ? 1 : 0);
		SetBodygroup(2, 1);
	}
	SetPlaybackRate(m_flBladeSpeed * 0.01f);
}

void CNPC_Manhack::UpdatePanels()
{
	const int panels[] = {m_iPanel1, m_iPanel2, m_iPanel3, m_iPanel4};
	if (Now() < m_flEngineStallTime)
	{
		// A negative index means the model lacks that panel, and it is skipped.
		for (int panel : panels)
			if (panel >= 0)
				SetPoseParameter(panel, EngineRandomFloat(0.0f, 90.0f));
		return;
	}
	float angle = 90.0f;
	if (!m_bShowingHostile)
	{
		// Panel 1 is the reference for all four, so panels scattered by a stall line up again at
		// once. Closing takes 25 degrees a call: 90, 65, 40, 15, 0.
		const float current = m_iPanel1 >= 0 ? GetPoseParameter(m_iPanel1) : 0.0f;
		angle = std::max(0.0f, current - 25.0f);
	}
	for (int panel : panels)
		if (panel >= 0)
			SetPoseParameter(panel, angle);
}
