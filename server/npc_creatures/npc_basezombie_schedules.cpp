// The zombie's decisions: its names and schedule texts, the swat search each
// think, flinch timing, the choice and translation of schedules, what a
// failure turns into, and its own tasks.
#include <algorithm>
#include <iterator>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/npc_creatures/creature_names.h"
#include "server/npc_creatures/npc_basezombie.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/eventlist.h"
#include "shared/gameplay/takedamageinfo.h"

// Distance at or beyond which SelectSchedule answers a new enemy with an ambush rather than a
// direct approach.
extern ConVar zombie_ambushdist;

namespace
{
using Z = CNPC_BaseZombie;

// Each text names a schedule, its tasks with one value each, and the conditions that break it off.
// The names must match the tables in ZombieSchedules(). Adjacent literals join into one string, so
// every continuation line needs its leading space. Some schedules chain: MOVE_TO_AMBUSH ends by
// setting WAIT_AMBUSH, WANDER_MEDIUM sets itself and so repeats until something interrupts it, and
// WANDER_FAIL waits before it goes back to WANDER_MEDIUM.
const char* const kZombieScheduleTexts[] = {
	"Schedule SCHED_ZOMBIE_CHASE_ENEMY Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY_FAILED"
	" TASK_SET_TOLERANCE_DISTANCE 24 TASK_GET_CHASE_PATH_TO_ENEMY 600 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" TASK_FACE_ENEMY 0 Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_ENEMY_UNREACHABLE COND_CAN_RANGE_ATTACK1"
	" COND_CAN_MELEE_ATTACK1 COND_CAN_RANGE_ATTACK2 COND_CAN_MELEE_ATTACK2 COND_TOO_CLOSE_TO_ATTACK"
	" COND_TASK_FAILED COND_ZOMBIE_CAN_SWAT_ATTACK COND_ZOMBIE_RELEASECRAB",
	"Schedule SCHED_ZOMBIE_MOVE_SWATITEM Tasks TASK_ZOMBIE_DELAY_SWAT 3"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY TASK_ZOMBIE_GET_PATH_TO_PHYSOBJ 0 TASK_WALK_PATH 0"
	" TASK_WAIT_FOR_MOVEMENT 0 TASK_FACE_ENEMY 0 TASK_ZOMBIE_SWAT_ITEM 0"
	" Interrupts COND_ZOMBIE_RELEASECRAB COND_ENEMY_DEAD COND_NEW_ENEMY",
	"Schedule SCHED_ZOMBIE_SWATITEM Tasks TASK_ZOMBIE_DELAY_SWAT 3 TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY"
	" TASK_FACE_ENEMY 0 TASK_ZOMBIE_SWAT_ITEM 0 Interrupts COND_ZOMBIE_RELEASECRAB COND_ENEMY_DEAD COND_NEW_ENEMY",
	"Schedule SCHED_ZOMBIE_ATTACKITEM Tasks TASK_FACE_ENEMY 0 TASK_MELEE_ATTACK1 0"
	" Interrupts COND_ZOMBIE_RELEASECRAB COND_ENEMY_DEAD COND_NEW_ENEMY",
	"Schedule SCHED_ZOMBIE_RELEASECRAB Tasks TASK_PLAY_PRIVATE_SEQUENCE_FACE_ENEMY ACTIVITY:ACT_ZOM_RELEASECRAB"
	" TASK_ZOMBIE_RELEASE_HEADCRAB 0 TASK_ZOMBIE_DIE 0 Interrupts COND_TASK_FAILED",
	"Schedule SCHED_ZOMBIE_MOVE_TO_AMBUSH Tasks TASK_WAIT 1.0 TASK_FIND_COVER_FROM_ENEMY 0 TASK_WALK_PATH 0"
	" TASK_WAIT_FOR_MOVEMENT 0 TASK_STOP_MOVING 0 TASK_TURN_LEFT 180"
	" TASK_SET_SCHEDULE SCHEDULE:SCHED_ZOMBIE_WAIT_AMBUSH Interrupts COND_TASK_FAILED COND_NEW_ENEMY",
	"Schedule SCHED_ZOMBIE_WAIT_AMBUSH Tasks TASK_WAIT_FACE_ENEMY 99999 Interrupts COND_NEW_ENEMY COND_SEE_ENEMY",
	"Schedule SCHED_ZOMBIE_WANDER_MEDIUM Tasks TASK_STOP_MOVING 0 TASK_WANDER 480384 TASK_WALK_PATH 0"
	" TASK_WAIT_FOR_MOVEMENT 0 TASK_STOP_MOVING 0 TASK_WAIT_PVS 0"
	" TASK_SET_SCHEDULE SCHEDULE:SCHED_ZOMBIE_WANDER_MEDIUM"
	" Interrupts COND_NEW_ENEMY COND_SEE_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE",
	"Schedule SCHED_ZOMBIE_WANDER_STANDOFF Tasks TASK_STOP_MOVING 0 TASK_WANDER 480384 TASK_WALK_PATH 0"
	" TASK_WAIT_FOR_MOVEMENT 0 TASK_STOP_MOVING 0 TASK_WAIT_PVS 0"
	" Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_ENEMY_DEAD COND_CAN_RANGE_ATTACK1"
	" COND_CAN_MELEE_ATTACK1 COND_CAN_RANGE_ATTACK2 COND_CAN_MELEE_ATTACK2 COND_ZOMBIE_RELEASECRAB",
	"Schedule SCHED_ZOMBIE_WANDER_FAIL Tasks TASK_STOP_MOVING 0 TASK_WAIT 1"
	" TASK_SET_SCHEDULE SCHEDULE:SCHED_ZOMBIE_WANDER_MEDIUM"
	" Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_ENEMY_DEAD COND_CAN_RANGE_ATTACK1"
	" COND_CAN_MELEE_ATTACK1 COND_CAN_RANGE_ATTACK2 COND_CAN_MELEE_ATTACK2 COND_ZOMBIE_RELEASECRAB",
	"Schedule SCHED_ZOMBIE_MELEE_ATTACK1 Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0 TASK_ANNOUNCE_ATTACK 1"
	" TASK_MELEE_ATTACK1 0 Interrupts COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE",
};

// Ties each activity name to the address of its static id. The count is taken with std::size at
// registration, so a new row needs no other number changed.
const CreatureNamedId kBasezombieSchedulesActivities[] = {
	{"ACT_ZOM_SWATLEFTMID", &Z::ACT_ZOM_SWATLEFTMID}, {"ACT_ZOM_SWATRIGHTMID", &Z::ACT_ZOM_SWATRIGHTMID},
	{"ACT_ZOM_SWATLEFTLOW", &Z::ACT_ZOM_SWATLEFTLOW}, {"ACT_ZOM_SWATRIGHTLOW", &Z::ACT_ZOM_SWATRIGHTLOW},
	{"ACT_ZOM_RELEASECRAB", &Z::ACT_ZOM_RELEASECRAB}, {"ACT_ZOM_FALL", &Z::ACT_ZOM_FALL},
};
// An event added to the class needs a row here besides its declaration and its definition below,
// or its id is never handed to the registration.
const CreatureNamedId kBasezombieSchedulesEvents[] = {
	{"AE_ZOMBIE_ATTACK_RIGHT", &Z::AE_ZOMBIE_ATTACK_RIGHT},
	{"AE_ZOMBIE_ATTACK_LEFT", &Z::AE_ZOMBIE_ATTACK_LEFT},
	{"AE_ZOMBIE_ATTACK_BOTH", &Z::AE_ZOMBIE_ATTACK_BOTH},
	{"AE_ZOMBIE_SWATITEM", &Z::AE_ZOMBIE_SWATITEM},
	{"AE_ZOMBIE_STARTSWAT", &Z::AE_ZOMBIE_STARTSWAT},
	{"AE_ZOMBIE_STEP_LEFT", &Z::AE_ZOMBIE_STEP_LEFT},
	{"AE_ZOMBIE_STEP_RIGHT", &Z::AE_ZOMBIE_STEP_RIGHT},
	{"AE_ZOMBIE_SCUFF_LEFT", &Z::AE_ZOMBIE_SCUFF_LEFT},
	{"AE_ZOMBIE_SCUFF_RIGHT", &Z::AE_ZOMBIE_SCUFF_RIGHT},
	{"AE_ZOMBIE_ATTACK_SCREAM", &Z::AE_ZOMBIE_ATTACK_SCREAM},
	{"AE_ZOMBIE_GET_UP", &Z::AE_ZOMBIE_GET_UP},
	{"AE_ZOMBIE_POUND", &Z::AE_ZOMBIE_POUND},
};

// Reach this through ZombieIdSpace(), which registers the class before it hands the space out.
CAI_ClassScheduleIdSpace g_zombieSpace;

// Gives the one description of the class's schedules, tasks and conditions, with the base NPC's id
// space as parent. The enums in the header start at the LAST_SHARED_ values, so these ids follow
// the shared ones.
CAI_ClassSchedules& ZombieSchedules()
{
	// Built on the first call, not at program start, and the same object is returned after that.
	static CAI_ClassSchedules schedules(
		"CNPC_BaseZombie", &g_zombieSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_ZOMBIE_CHASE_ENEMY", Z::SCHED_ZOMBIE_CHASE_ENEMY},
			{"SCHED_ZOMBIE_MOVE_SWATITEM", Z::SCHED_ZOMBIE_MOVE_SWATITEM},
			{"SCHED_ZOMBIE_SWATITEM", Z::SCHED_ZOMBIE_SWATITEM},
			{"SCHED_ZOMBIE_ATTACKITEM", Z::SCHED_ZOMBIE_ATTACKITEM},
			{"SCHED_ZOMBIE_RELEASECRAB", Z::SCHED_ZOMBIE_RELEASECRAB},
			{"SCHED_ZOMBIE_MOVE_TO_AMBUSH", Z::SCHED_ZOMBIE_MOVE_TO_AMBUSH},
			{"SCHED_ZOMBIE_WAIT_AMBUSH", Z::SCHED_ZOMBIE_WAIT_AMBUSH},
			{"SCHED_ZOMBIE_WANDER_MEDIUM", Z::SCHED_ZOMBIE_WANDER_MEDIUM},
			{"SCHED_ZOMBIE_WANDER_FAIL", Z::SCHED_ZOMBIE_WANDER_FAIL},
			{"SCHED_ZOMBIE_WANDER_STANDOFF", Z::SCHED_ZOMBIE_WANDER_STANDOFF},
			{"SCHED_ZOMBIE_MELEE_ATTACK1", Z::SCHED_ZOMBIE_MELEE_ATTACK1},
		},
		{
			{"TASK_ZOMBIE_DELAY_SWAT", Z::TASK_ZOMBIE_DELAY_SWAT},
			{"TASK_ZOMBIE_GET_PATH_TO_PHYSOBJ", Z::TASK_ZOMBIE_GET_PATH_TO_PHYSOBJ},
			{"TASK_ZOMBIE_SWAT_ITEM", Z::TASK_ZOMBIE_SWAT_ITEM},
			{"TASK_ZOMBIE_DIE", Z::TASK_ZOMBIE_DIE},
			{"TASK_ZOMBIE_RELEASE_HEADCRAB", Z::TASK_ZOMBIE_RELEASE_HEADCRAB},
		},
		{
			{"COND_ZOMBIE_CAN_SWAT_ATTACK", Z::COND_ZOMBIE_CAN_SWAT_ATTACK},
			{"COND_ZOMBIE_RELEASECRAB", Z::COND_ZOMBIE_RELEASECRAB},
			{"COND_ZOMBIE_LOCAL_MELEE_OBSTRUCTION", Z::COND_ZOMBIE_LOCAL_MELEE_OBSTRUCTION},
		},
		std::vector<const char*>(std::begin(kZombieScheduleTexts), std::end(kZombieScheduleTexts)));
	return schedules;
}

// Both ends are included, so this relies on the route failure codes lying next to each other in
// their enum.
bool IsRouteFailure(int code) { return code >= FAIL_NO_ROUTE && code <= FAIL_NO_ROUTE_ILLEGAL; }
} // namespace

int Z::ACT_ZOM_SWATLEFTMID = -1, Z::ACT_ZOM_SWATRIGHTMID = -1, Z::ACT_ZOM_SWATLEFTLOW = -1,
	Z::ACT_ZOM_SWATRIGHTLOW = -1, Z::ACT_ZOM_RELEASECRAB = -1, Z::ACT_ZOM_FALL = -1;
int Z::AE_ZOMBIE_ATTACK_RIGHT = -1, Z::AE_ZOMBIE_ATTACK_LEFT = -1, Z::AE_ZOMBIE_ATTACK_BOTH = -1,
	Z::AE_ZOMBIE_SWATITEM = -1, Z::AE_ZOMBIE_STARTSWAT = -1, Z::AE_ZOMBIE_STEP_LEFT = -1,
	Z::AE_ZOMBIE_STEP_RIGHT = -1, Z::AE_ZOMBIE_SCUFF_LEFT = -1, Z::AE_ZOMBIE_SCUFF_RIGHT = -1,
	Z::AE_ZOMBIE_ATTACK_SCREAM = -1, Z::AE_ZOMBIE_GET_UP = -1, Z::AE_ZOMBIE_POUND = -1;

bool CNPC_BaseZombie::EnsureClassRegistered()
{
	// Static, so what the loader is given here persists between calls; -1 is the value before the
	// first one.
	static int namedAtLoad = -1;
	return EnsureCreatureClassLoaded(namedAtLoad, ZombieSchedules(), kBasezombieSchedulesActivities, std::size(kBasezombieSchedulesActivities), kBasezombieSchedulesEvents,
									 std::size(kBasezombieSchedulesEvents));
}

CAI_ClassScheduleIdSpace& CNPC_BaseZombie::ZombieIdSpace()
{
	// Registration comes first so that no caller gets the space before the class was set up. The
	// result is not looked at here; AreClassSchedulesLoaded reports it.
	EnsureClassRegistered();
	return g_zombieSpace;
}

CAI_ClassScheduleIdSpace* CNPC_BaseZombie::GetClassScheduleIdSpace() { return &ZombieIdSpace(); }

bool CNPC_BaseZombie::AreClassSchedulesLoaded() { return EnsureClassRegistered(); }

// --- conditions and timing ------------------------------------------------------------------------------------

void CNPC_BaseZombie::GatherConditions()
{
	// Dropped before the base gathers, so an obstruction raised during or after that pass lasts
	// until the next gather.
	ClearCondition(COND_ZOMBIE_LOCAL_MELEE_OBSTRUCTION);
	BaseClass::GatherConditions();
	// Looks for something to swat only in combat, with legs, and while no object is remembered.
	// The handle reads null once its entity is gone, which opens the search again.
	if (m_NPCState == NPC_STATE_COMBAT && !m_fIsTorso && Now() >= m_flNextSwatScan && !m_hPhysicsEnt.Get())
	{
		FindNearestPhysicsObject(60);
		// Set whether or not the search found anything, so a fruitless scan is not repeated on
		// every think.
		m_flNextSwatScan = Now() + 2.0f;
	}
	// Decided afresh on each gather: an object, an expired swat delay, an enemy in sight and no
	// pending crab release are all needed, and losing any one withdraws the condition.
	if (m_hPhysicsEnt.Get() && Now() >= m_flNextSwat && HasCondition(COND_SEE_ENEMY) &&
		!HasCondition(COND_ZOMBIE_RELEASECRAB))
		SetCondition(COND_ZOMBIE_CAN_SWAT_ATTACK);
	else
		ClearCondition(COND_ZOMBIE_CAN_SWAT_ATTACK);
}

void CNPC_BaseZombie::PrescheduleThink()
{
	// A reset time of zero means no burn sum is being timed. The time is not cleared here, so the
	// sum keeps being zeroed until a later time is stored.
	if (m_flBurnDamageResetTime != 0.0f && Now() >= m_flBurnDamageResetTime)
		m_flBurnDamage = 0.0f;
	BaseClass::PrescheduleThink();
}

void CNPC_BaseZombie::AddCustomInterruptConditions()
{
	// Damage may not break off a claw swing in progress, nor any schedule until the flinch timer
	// runs out. SCHED_ZOMBIE_MELEE_ATTACK1 lists both damage conditions, so they can still stop it
	// while the zombie turns to its enemy before the swing.
	if (GetActivity() == ACT_MELEE_ATTACK1 || Now() < m_flNextFlinch)
	{
		ClearCustomInterruptCondition(COND_LIGHT_DAMAGE);
		ClearCustomInterruptCondition(COND_HEAVY_DAMAGE);
	}
	// Added whatever the schedule text says, so wandering and waiting in ambush, which do not list
	// it, also give way to the crab's release.
	SetCustomInterruptCondition(COND_ZOMBIE_RELEASECRAB);
}

// A schedule change while damaged counts as a flinch. At time 10 it sets the timer to 13, and
// until then AddCustomInterruptConditions keeps further damage from interrupting.
void CNPC_BaseZombie::OnScheduleChange()
{
	// The base's clean-up is left out on purpose: only the flinch timer moves.
	if (HasCondition(COND_LIGHT_DAMAGE) || HasCondition(COND_HEAVY_DAMAGE))
		m_flNextFlinch = Now() + 3.0f;
}

// --- choice ---------------------------------------------------------------------------------------------------

int CNPC_BaseZombie::SelectSchedule()
{
	// Tested before the state, so letting the crab go wins over every other choice.
	if (HasCondition(COND_ZOMBIE_RELEASECRAB))
		return SCHED_ZOMBIE_RELEASECRAB;
	if (m_NPCState == NPC_STATE_ALERT)
	{
		if (HasCondition(COND_LOST_ENEMY) || HasCondition(COND_ENEMY_DEAD) ||
			(HasCondition(COND_ENEMY_UNREACHABLE) && MustCloseToAttack()))
		{
			// Both are used up here, so the same loss does not choose wandering again at the next
			// selection unless it is raised anew.
			ClearCondition(COND_LOST_ENEMY);
			ClearCondition(COND_ENEMY_UNREACHABLE);
			return SCHED_ZOMBIE_WANDER_MEDIUM;
		}
	}
	else if (m_NPCState == NPC_STATE_COMBAT)
	{
		CBaseEntity* enemy = GetEnemy();
		// Only a newly met enemy starts an ambush; one that was already known and walks away does
		// not.
		if (HasCondition(COND_NEW_ENEMY) && enemy && MustCloseToAttack() &&
			(enemy->GetAbsOrigin() - GetAbsOrigin()).Length() >= zombie_ambushdist.GetFloat())
			return SCHED_ZOMBIE_MOVE_TO_AMBUSH;
		if (HasCondition(COND_LOST_ENEMY))
			return SCHED_ZOMBIE_WANDER_MEDIUM;
		// Stands before the swat test, so a zombie that must close in wanders off even with an
		// object ready.
		if (HasCondition(COND_ENEMY_UNREACHABLE) && MustCloseToAttack())
			return SCHED_ZOMBIE_WANDER_MEDIUM;
		// TranslateSchedule later decides whether the zombie must first walk to the object.
		if (HasCondition(COND_ZOMBIE_CAN_SWAT_ATTACK))
			return SCHED_ZOMBIE_SWATITEM;
	}
	return BaseClass::SelectSchedule();
}

int CNPC_BaseZombie::TranslateSchedule(int scheduleType)
{
	switch (scheduleType)
	{
	case SCHED_CHASE_ENEMY:
		// A chase already running that is blocked close by, without a failed task, becomes a
		// patrol instead of starting the same chase over.
		if (HasCondition(COND_ZOMBIE_LOCAL_MELEE_OBSTRUCTION) && !HasCondition(COND_TASK_FAILED) &&
			IsCurSchedule(SCHED_ZOMBIE_CHASE_ENEMY, false))
			return SCHED_COMBAT_PATROL;
		return SCHED_ZOMBIE_CHASE_ENEMY;
	case SCHED_MELEE_ATTACK1:
		return SCHED_ZOMBIE_MELEE_ATTACK1;
	case SCHED_STANDOFF:
		return SCHED_ZOMBIE_WANDER_STANDOFF;
	case SCHED_ZOMBIE_SWATITEM:
		// At 81 units the zombie walks to the object first; at exactly 80 it swats from where it
		// stands. TASK_ZOMBIE_SWAT_ITEM fails beyond the same 80, so the two limits must be
		// changed together.
		return DistToPhysicsEnt() > 80.0f ? static_cast<int>(SCHED_ZOMBIE_MOVE_SWATITEM)
										  : static_cast<int>(SCHED_ZOMBIE_SWATITEM);
	default:
		return BaseClass::TranslateSchedule(scheduleType);
	}
}

int CNPC_BaseZombie::SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode)
{
	// Goes through the one-second wait of WANDER_FAIL, so a wander that finds no path is not
	// retried at once.
	if (failedSchedule == SCHED_ZOMBIE_WANDER_MEDIUM)
		return SCHED_ZOMBIE_WANDER_FAIL;
	CBaseEntity* obstructor = m_hObstructor.Get();
	// Taken and cleared in one go, so an obstructor answers for one failure only and cannot be
	// blamed for a later, unrelated one.
	m_hObstructor = nullptr;
	if (CanSwatPhysicsObjects() && !m_fIsTorso && IsRouteFailure(taskFailCode) && obstructor)
	{
		IPhysicsObject* object = obstructor->VPhysicsGetObject();
		// The limit is higher than the 60 used in the search: an object of mass 80 is not sought
		// out, but it is attacked when it blocks the route. At exactly 100 the base decides.
		if (object && object->GetMass() < 100.0f)
		{
			// Remembering the obstructor also stops the search in GatherConditions for as long as
			// the handle is valid.
			m_hPhysicsEnt = obstructor;
			return SCHED_ZOMBIE_ATTACKITEM;
		}
	}
	return BaseClass::SelectFailSchedule(failedSchedule, failedTask, taskFailCode);
}

// --- tasks ----------------------------------------------------------------------------------------------------

void CNPC_BaseZombie::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_ZOMBIE_DELAY_SWAT:
		// First task of both swat schedules, so the delay counts from the start of the attempt,
		// even if it then fails. The swat condition goes away at the next gather, but neither
		// schedule lists it as an interrupt.
		m_flNextSwat = Now() + task->flTaskData;
		TaskComplete();
		return;
	case TASK_ZOMBIE_GET_PATH_TO_PHYSOBJ:
	{
		// A vanished object is not a failure here; TASK_ZOMBIE_SWAT_ITEM reads the handle again
		// and fails then.
		CBaseEntity* held = m_hPhysicsEnt.Get();
		if (held)
		{
			AI_NavGoal_t goal(GOALTYPE_LOCATION, held->WorldSpaceCenter(), -1, -1.0f, 0, held);
			GetNavigator()->SetGoal(goal);
		}
		TaskComplete();
		return;
	}
	case TASK_ZOMBIE_SWAT_ITEM:
		// Checked again because the object can vanish or roll away while the zombie walks or
		// turns. Either failure leads to the chase, which both swat schedules set as their fail
		// schedule. On success the task stays open until RunTask sees the animation end.
		if (!m_hPhysicsEnt.Get())
			TaskFail("Physics ent NULL");
		else if (DistToPhysicsEnt() > 80.0f)
			TaskFail("Physics swat item has moved");
		else
			SetIdealActivity(GetSwatActivity());
		return;
	case TASK_ZOMBIE_DIE:
		// Health is set first because the damage is worked out from it: 5 health gives 10 damage,
		// whatever the zombie had left. Dying through OnTakeDamage keeps to the ordinary damage
		// path, with the zombie as its own attacker.
		SetHealth(5);
		OnTakeDamage(CTakeDamageInfo(this, this, GetHealth() * 2.0f, DMG_GENERIC));
		TaskComplete();
		return;
	case TASK_ZOMBIE_RELEASE_HEADCRAB:
	{
		Vector forward;
		AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
		// Starts the crab at the eyes, 30 forward and 100 up: a level zombie facing along x gives
		// (30, 0, 100). The flags remove the head and make the body a ragdoll, but not the crab.
		ReleaseHeadcrab(EyePosition(), forward * 30.0f + Vector(0, 0, 100), true, true, false);
		TaskComplete();
		return;
	}
	default:
		BaseClass::StartTask(task);
	}
}

void CNPC_BaseZombie::RunTask(const ScheduleTask* task)
{
	// The only task of this class that outlasts StartTask; the other four complete there.
	if (task->iTask == TASK_ZOMBIE_SWAT_ITEM)
	{
		if (IsSequenceFinished())
			TaskComplete();
		return;
	}
	BaseClass::RunTask(task);
}
