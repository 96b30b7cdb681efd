// The antlion's decisions: its vocabulary and schedule texts, what it picks
// each time it chooses, the conditions it gathers and listens for, the think
// hook that aims its head and keeps its sounds and wings right, and its tasks.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_eventnames.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/soundent.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_world.h"
#include "server/npc_creatures/npc_antlion.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
using A = CNPC_Antlion;

// Each string is a whole schedule: tasks with their data, then the interrupts. The burrow cycle
// runs BURROW_IN, BURROW_WAIT, WAIT_FOR_CLEAR_UNBORROW, BURROW_OUT, and a failure in the last
// three leads back to BURROW_WAIT. The number after a task reaches StartTask as flTaskData:
// TASK_ANTLION_VANISH 0 hides the antlion while 1 removes it, and TASK_ANTLION_BURROW_WAIT 1 picks
// a new waiting time while 0 does not. The antlion's own names must match the lists in
// AntlionSchedules.
const char* const kAntlionScheduleTexts[] = {
	"Schedule SCHED_ANTLION_JUMP Tasks TASK_STOP_MOVING 0 TASK_ANTLION_FACE_JUMP 0"
	" TASK_PLAY_SEQUENCE ACTIVITY:ACT_ANTLION_JUMP_START TASK_ANTLION_JUMP 0 Interrupts COND_TASK_FAILED",
	"Schedule SCHED_ANTLION_WAIT_UNBORROW Tasks TASK_ANTLION_BURROW_WAIT 0"
	" TASK_SET_SCHEDULE SCHEDULE:SCHED_ANTLION_WAIT_FOR_CLEAR_UNBORROW Interrupts COND_TASK_FAILED",
	"Schedule SCHED_ANTLION_BURROW_WAIT Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_ANTLION_BURROW_WAIT"
	" TASK_ANTLION_BURROW_WAIT 1 TASK_ANTLION_FIND_BURROW_OUT_POINT 1024"
	" TASK_SET_SCHEDULE SCHEDULE:SCHED_ANTLION_WAIT_FOR_CLEAR_UNBORROW Interrupts COND_TASK_FAILED",
	"Schedule SCHED_ANTLION_BURROW_IN Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY_FAILED"
	" TASK_ANTLION_BURROW 0 TASK_PLAY_SEQUENCE ACTIVITY:ACT_ANTLION_BURROW_IN TASK_ANTLION_VANISH 0"
	" TASK_SET_SCHEDULE SCHEDULE:SCHED_ANTLION_BURROW_WAIT Interrupts COND_TASK_FAILED",
	"Schedule SCHED_ANTLION_RUN_TO_BURROW_IN Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY_FAILED"
	" TASK_SET_TOLERANCE_DISTANCE 8 TASK_ANTLION_FIND_BURROW_IN_POINT 512 TASK_RUN_PATH 0"
	" TASK_WAIT_FOR_MOVEMENT 0 TASK_SET_SCHEDULE SCHEDULE:SCHED_ANTLION_BURROW_IN"
	" Interrupts COND_TASK_FAILED COND_GIVE_WAY COND_CAN_MELEE_ATTACK1 COND_CAN_MELEE_ATTACK2",
	"Schedule SCHED_ANTLION_BURROW_OUT Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_ANTLION_BURROW_WAIT"
	" TASK_ANTLION_UNBURROW 0 TASK_PLAY_SEQUENCE ACTIVITY:ACT_ANTLION_BURROW_OUT Interrupts COND_TASK_FAILED",
	"Schedule SCHED_ANTLION_WAIT_FOR_UNBORROW_TRIGGER Tasks TASK_ANTLION_WAIT_FOR_TRIGGER 0"
	" Interrupts COND_TASK_FAILED",
	"Schedule SCHED_ANTLION_WAIT_FOR_CLEAR_UNBORROW Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_ANTLION_BURROW_WAIT"
	" TASK_ANTLION_CHECK_FOR_UNBORROW 1 TASK_SET_SCHEDULE SCHEDULE:SCHED_ANTLION_BURROW_OUT"
	" Interrupts COND_TASK_FAILED",
	"Schedule SCHED_ANTLION_FLEE_THUMPER Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_IDLE_STAND"
	" TASK_ANTLION_GET_THUMPER_ESCAPE_PATH 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_STOP_MOVING 0"
	" TASK_PLAY_SEQUENCE ACTIVITY:ACT_ANTLION_DISTRACT_ARRIVED Interrupts COND_TASK_FAILED COND_ANTLION_FLIPPED",
	"Schedule SCHED_ANTLION_CHASE_BUGBAIT Tasks TASK_STOP_MOVING 0 TASK_ANTLION_GET_PATH_TO_BUGBAIT 0"
	" TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_STOP_MOVING 0 TASK_ANTLION_FACE_BUGBAIT 0"
	" Interrupts COND_CAN_MELEE_ATTACK1 COND_SEE_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE",
	"Schedule SCHED_ANTLION_FLIP Tasks TASK_STOP_MOVING 0 TASK_PLAY_SEQUENCE ACTIVITY:ACT_ANTLION_FLIP"
	" Interrupts COND_TASK_FAILED",
	"Schedule SCHED_ANTLION_DISMOUNT_NPC Tasks TASK_STOP_MOVING 0 TASK_ANTLION_DISMOUNT_NPC 0 Interrupts",
	"Schedule SCHED_ANTLION_RUN_TO_FIGHT_GOAL Tasks TASK_SET_TOLERANCE_DISTANCE 128"
	" TASK_GET_PATH_TO_SAVEPOSITION 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_ANTLION_REACH_FIGHT_GOAL 0"
	" Interrupts COND_NEW_ENEMY COND_HEAVY_DAMAGE COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_ANTLION_CAN_JUMP",
	"Schedule SCHED_ANTLION_RUN_TO_FOLLOW_GOAL Tasks TASK_SET_TOLERANCE_DISTANCE 128"
	" TASK_GET_PATH_TO_SAVEPOSITION 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" Interrupts COND_NEW_ENEMY COND_HEAVY_DAMAGE COND_ANTLION_CAN_JUMP COND_ANTLION_FOLLOW_TARGET_TOO_FAR",
	"Schedule SCHED_ANTLION_BUGBAIT_IDLE_STAND Tasks TASK_STOP_MOVING 0 TASK_FACE_PLAYER 0"
	" TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_WAIT 2 Interrupts COND_NEW_ENEMY COND_HEAVY_DAMAGE"
	" COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_HEAR_COMBAT COND_ANTLION_CAN_JUMP"
	" COND_ANTLION_FOLLOW_TARGET_TOO_FAR COND_GIVE_WAY",
	"Schedule SCHED_ANTLION_BURROW_AWAY Tasks TASK_STOP_MOVING 0 TASK_ANTLION_BURROW 0"
	" TASK_PLAY_SEQUENCE ACTIVITY:ACT_ANTLION_BURROW_IN TASK_ANTLION_VANISH 1 Interrupts",
	"Schedule SCHED_ANTLION_FLEE_PHYSICS_DANGER Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY"
	" TASK_ANTLION_GET_PHYSICS_DANGER_ESCAPE_PATH 1024 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_STOP_MOVING 0"
	" Interrupts COND_TASK_FAILED",
	"Schedule SCHED_ANTLION_POUNCE Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0 TASK_ANNOUNCE_ATTACK 1"
	" TASK_RESET_ACTIVITY 0 TASK_PLAY_SEQUENCE ACTIVITY:ACT_ANTLION_POUNCE Interrupts COND_TASK_FAILED",
	"Schedule SCHED_ANTLION_POUNCE_MOVING Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0 TASK_ANNOUNCE_ATTACK 1"
	" TASK_RESET_ACTIVITY 0 TASK_PLAY_SEQUENCE ACTIVITY:ACT_ANTLION_POUNCE_MOVING Interrupts COND_TASK_FAILED",
	"Schedule SCHED_ANTLION_DROWN Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_ANTLION_DROWN TASK_ANTLION_DROWN 0"
	" Interrupts",
};

// Ties a name to the static integer that EnsureClassRegistered fills in, so a new activity or
// event needs a row here as well as its definition below.
struct NamedId
{
	const char* name;
	int* id;
};

const NamedId kAntlionSchedulesActivities[] = {
	{"ACT_ANTLION_DISTRACT", &A::ACT_ANTLION_DISTRACT},
	{"ACT_ANTLION_DISTRACT_ARRIVED", &A::ACT_ANTLION_DISTRACT_ARRIVED},
	{"ACT_ANTLION_JUMP_START", &A::ACT_ANTLION_JUMP_START},
	{"ACT_ANTLION_BURROW_IN", &A::ACT_ANTLION_BURROW_IN},
	{"ACT_ANTLION_BURROW_OUT", &A::ACT_ANTLION_BURROW_OUT},
	{"ACT_ANTLION_BURROW_IDLE", &A::ACT_ANTLION_BURROW_IDLE},
	{"ACT_ANTLION_RUN_AGITATED", &A::ACT_ANTLION_RUN_AGITATED},
	{"ACT_ANTLION_FLIP", &A::ACT_ANTLION_FLIP},
	{"ACT_ANTLION_POUNCE", &A::ACT_ANTLION_POUNCE},
	{"ACT_ANTLION_POUNCE_MOVING", &A::ACT_ANTLION_POUNCE_MOVING},
	{"ACT_ANTLION_DROWN", &A::ACT_ANTLION_DROWN},
	{"ACT_ANTLION_LAND", &A::ACT_ANTLION_LAND},
};

const NamedId kEvents[] = {
	{"AE_ANTLION_WALK_FOOTSTEP", &A::AE_ANTLION_WALK_FOOTSTEP},
	{"AE_ANTLION_MELEE_HIT1", &A::AE_ANTLION_MELEE_HIT1},
	{"AE_ANTLION_MELEE_HIT2", &A::AE_ANTLION_MELEE_HIT2},
	{"AE_ANTLION_MELEE_POUNCE", &A::AE_ANTLION_MELEE_POUNCE},
	{"AE_ANTLION_FOOTSTEP_SOFT", &A::AE_ANTLION_FOOTSTEP_SOFT},
	{"AE_ANTLION_FOOTSTEP_HEAVY", &A::AE_ANTLION_FOOTSTEP_HEAVY},
	{"AE_ANTLION_START_JUMP", &A::AE_ANTLION_START_JUMP},
	{"AE_ANTLION_BURROW_IN", &A::AE_ANTLION_BURROW_IN},
	{"AE_ANTLION_BURROW_OUT", &A::AE_ANTLION_BURROW_OUT},
	{"AE_ANTLION_VANISH", &A::AE_ANTLION_VANISH},
	{"AE_ANTLION_OPEN_WINGS", &A::AE_ANTLION_OPEN_WINGS},
	{"AE_ANTLION_CLOSE_WINGS", &A::AE_ANTLION_CLOSE_WINGS},
	{"AE_ANTLION_MELEE1_SOUND", &A::AE_ANTLION_MELEE1_SOUND},
	{"AE_ANTLION_MELEE2_SOUND", &A::AE_ANTLION_MELEE2_SOUND},
};

// Both spaces live at file scope because the schedule table keeps working with their addresses and
// GetClassScheduleIdSpace hands one out.
CAI_ClassScheduleIdSpace g_antlionSpace;
CAI_LocalIdSpace g_antlionSlotSpace;

// Built on the first call and shared by all antlions from then on. The three lists pair the names
// of schedules, tasks and conditions with the class's enum values, and the texts above supply the
// bodies.
CAI_ClassSchedules& AntlionSchedules()
{
	static CAI_ClassSchedules schedules(
		"CNPC_Antlion", &g_antlionSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_ANTLION_JUMP", A::SCHED_ANTLION_JUMP},
			{"SCHED_ANTLION_RUN_TO_BURROW_IN", A::SCHED_ANTLION_RUN_TO_BURROW_IN},
			{"SCHED_ANTLION_BURROW_IN", A::SCHED_ANTLION_BURROW_IN},
			{"SCHED_ANTLION_BURROW_WAIT", A::SCHED_ANTLION_BURROW_WAIT},
			{"SCHED_ANTLION_BURROW_OUT", A::SCHED_ANTLION_BURROW_OUT},
			{"SCHED_ANTLION_WAIT_FOR_UNBORROW_TRIGGER", A::SCHED_ANTLION_WAIT_FOR_UNBORROW_TRIGGER},
			{"SCHED_ANTLION_WAIT_FOR_CLEAR_UNBORROW", A::SCHED_ANTLION_WAIT_FOR_CLEAR_UNBORROW},
			{"SCHED_ANTLION_WAIT_UNBORROW", A::SCHED_ANTLION_WAIT_UNBORROW},
			{"SCHED_ANTLION_FLEE_THUMPER", A::SCHED_ANTLION_FLEE_THUMPER},
			{"SCHED_ANTLION_CHASE_BUGBAIT", A::SCHED_ANTLION_CHASE_BUGBAIT},
			{"SCHED_ANTLION_FLIP", A::SCHED_ANTLION_FLIP},
			{"SCHED_ANTLION_DISMOUNT_NPC", A::SCHED_ANTLION_DISMOUNT_NPC},
			{"SCHED_ANTLION_RUN_TO_FIGHT_GOAL", A::SCHED_ANTLION_RUN_TO_FIGHT_GOAL},
			{"SCHED_ANTLION_RUN_TO_FOLLOW_GOAL", A::SCHED_ANTLION_RUN_TO_FOLLOW_GOAL},
			{"SCHED_ANTLION_BUGBAIT_IDLE_STAND", A::SCHED_ANTLION_BUGBAIT_IDLE_STAND},
			{"SCHED_ANTLION_BURROW_AWAY", A::SCHED_ANTLION_BURROW_AWAY},
			{"SCHED_ANTLION_FLEE_PHYSICS_DANGER", A::SCHED_ANTLION_FLEE_PHYSICS_DANGER},
			{"SCHED_ANTLION_POUNCE", A::SCHED_ANTLION_POUNCE},
			{"SCHED_ANTLION_POUNCE_MOVING", A::SCHED_ANTLION_POUNCE_MOVING},
			{"SCHED_ANTLION_DROWN", A::SCHED_ANTLION_DROWN},
		},
		{
			{"TASK_ANTLION_SET_CHARGE_GOAL", A::TASK_ANTLION_SET_CHARGE_GOAL},
			{"TASK_ANTLION_FIND_BURROW_IN_POINT", A::TASK_ANTLION_FIND_BURROW_IN_POINT},
			{"TASK_ANTLION_FIND_BURROW_OUT_POINT", A::TASK_ANTLION_FIND_BURROW_OUT_POINT},
			{"TASK_ANTLION_BURROW", A::TASK_ANTLION_BURROW},
			{"TASK_ANTLION_UNBURROW", A::TASK_ANTLION_UNBURROW},
			{"TASK_ANTLION_VANISH", A::TASK_ANTLION_VANISH},
			{"TASK_ANTLION_BURROW_WAIT", A::TASK_ANTLION_BURROW_WAIT},
			{"TASK_ANTLION_CHECK_FOR_UNBORROW", A::TASK_ANTLION_CHECK_FOR_UNBORROW},
			{"TASK_ANTLION_JUMP", A::TASK_ANTLION_JUMP},
			{"TASK_ANTLION_WAIT_FOR_TRIGGER", A::TASK_ANTLION_WAIT_FOR_TRIGGER},
			{"TASK_ANTLION_GET_THUMPER_ESCAPE_PATH", A::TASK_ANTLION_GET_THUMPER_ESCAPE_PATH},
			{"TASK_ANTLION_GET_PATH_TO_BUGBAIT", A::TASK_ANTLION_GET_PATH_TO_BUGBAIT},
			{"TASK_ANTLION_FACE_BUGBAIT", A::TASK_ANTLION_FACE_BUGBAIT},
			{"TASK_ANTLION_DISMOUNT_NPC", A::TASK_ANTLION_DISMOUNT_NPC},
			{"TASK_ANTLION_REACH_FIGHT_GOAL", A::TASK_ANTLION_REACH_FIGHT_GOAL},
			{"TASK_ANTLION_GET_PHYSICS_DANGER_ESCAPE_PATH", A::TASK_ANTLION_GET_PHYSICS_DANGER_ESCAPE_PATH},
			{"TASK_ANTLION_FACE_JUMP", A::TASK_ANTLION_FACE_JUMP},
			{"TASK_ANTLION_DROWN", A::TASK_ANTLION_DROWN},
		},
		{
			{"COND_ANTLION_FLIPPED", A::COND_ANTLION_FLIPPED},
			{"COND_ANTLION_ON_NPC", A::COND_ANTLION_ON_NPC},
			{"COND_ANTLION_CAN_JUMP", A::COND_ANTLION_CAN_JUMP},
			{"COND_ANTLION_FOLLOW_TARGET_TOO_FAR", A::COND_ANTLION_FOLLOW_TARGET_TOO_FAR},
			{"COND_ANTLION_RECEIVED_ORDERS", A::COND_ANTLION_RECEIVED_ORDERS},
			{"COND_ANTLION_IN_WATER", A::COND_ANTLION_IN_WATER},
		},
		std::vector<const char*>(std::begin(kAntlionScheduleTexts), std::end(kAntlionScheduleTexts)));
	// The comma expression turns the SetSquadSlots call into the initializer of a static, so it
	// runs once, on the first pass, after the table exists.
	static const bool slotsNamed =
		(schedules.SetSquadSlots(&g_antlionSlotSpace, {{"SQUAD_SLOT_ANTLION_JUMP", A::SQUAD_SLOT_ANTLION_JUMP}}), true);
	(void)slotsNamed;
	return schedules;
}

// Falls back to 512 when the convar system or the variable is absent. The value is read as an
// integer, so a setting of 300.7 counts as 300.
float BugbaitRadius()
{
	ConVar* radius = cvar ? cvar->FindVar("bugbait_radius") : nullptr;
	return radius ? static_cast<float>(radius->GetInt()) : 512.0f;
}
} // namespace

// The value -1 stands until EnsureClassRegistered has run, so code that compares activities or
// events with these must come after it.
int A::ACT_ANTLION_DISTRACT = -1, A::ACT_ANTLION_DISTRACT_ARRIVED = -1, A::ACT_ANTLION_JUMP_START = -1,
	A::ACT_ANTLION_BURROW_IN = -1, A::ACT_ANTLION_BURROW_OUT = -1, A::ACT_ANTLION_BURROW_IDLE = -1,
	A::ACT_ANTLION_RUN_AGITATED = -1, A::ACT_ANTLION_FLIP = -1, A::ACT_ANTLION_POUNCE = -1,
	A::ACT_ANTLION_POUNCE_MOVING = -1, A::ACT_ANTLION_DROWN = -1, A::ACT_ANTLION_LAND = -1;
int A::AE_ANTLION_WALK_FOOTSTEP = -1, A::AE_ANTLION_MELEE_HIT1 = -1, A::AE_ANTLION_MELEE_HIT2 = -1,
	A::AE_ANTLION_MELEE_POUNCE = -1, A::AE_ANTLION_FOOTSTEP_SOFT = -1, A::AE_ANTLION_FOOTSTEP_HEAVY = -1,
	A::AE_ANTLION_START_JUMP = -1, A::AE_ANTLION_BURROW_IN = -1, A::AE_ANTLION_BURROW_OUT = -1,
	A::AE_ANTLION_VANISH = -1, A::AE_ANTLION_OPEN_WINGS = -1, A::AE_ANTLION_CLOSE_WINGS = -1,
	A::AE_ANTLION_MELEE1_SOUND = -1, A::AE_ANTLION_MELEE2_SOUND = -1;
int A::SQUAD_SLOT_ANTLION_JUMP = LAST_SHARED_SQUADSLOT;
// Zero means no id has been requested yet; EnsureClassRegistered tests for exactly that.
int A::g_interactionAntlionUnburrow = 0;

// Can be called as often as needed: names are registered once per schedule load, and the
// interaction id is drawn once. Activities and events come before EnsureLoaded because the
// schedule texts refer to activities by name.
bool CNPC_Antlion::EnsureClassRegistered()
{
	static int namedAtLoad = -1;
	// The load count is remembered, not a plain flag, so a reload repeats the naming. If names
	// were set at count 1 and the manager now reports 2, the block runs again.
	if (namedAtLoad != g_AI_SchedulesManager.LoadCount())
	{
		namedAtLoad = g_AI_SchedulesManager.LoadCount();
		for (const NamedId& activity : kAntlionSchedulesActivities)
		{
			// An activity that already has an index keeps it, so a second pass does not register
			// the same name twice.
			int id = ActivityList_IndexForName(activity.name);
			if (id < 0)
				id = ActivityList_RegisterPrivateActivity(activity.name);
			// The NPC name table gets the same guard, since it is separate from the global
			// activity list.
			if (CAI_BaseNPC::GetActivityID(activity.name) < 0)
				CAI_BaseNPC::AddActivityToNameTable(activity.name, id);
			*activity.id = id;
		}
		for (const NamedId& event : kEvents)
			*event.id = AI_DeclarePrivateEvent(event.name);
	}
	const bool loaded = AntlionSchedules().EnsureLoaded();
	if (!g_interactionAntlionUnburrow)
		g_interactionAntlionUnburrow = NewInteractionId();
	return loaded;
}

const char* CNPC_Antlion::SquadSlotName(int slot) const
{
	return SquadSlotNameThrough(g_antlionSlotSpace, slot);
}

CAI_ClassScheduleIdSpace* CNPC_Antlion::GetClassScheduleIdSpace()
{
	// Registering first means the caller receives a space that has been through the loading step.
	EnsureClassRegistered();
	return &g_antlionSpace;
}

bool CNPC_Antlion::AreClassSchedulesLoaded() { return EnsureClassRegistered(); }

bool CNPC_Antlion::CreateBehaviors()
{
	AddBehavior(&m_FollowBehavior);
	return BaseClass::CreateBehaviors();
}

// --- conditions -----------------------------------------------------------------------------------------------------

void CNPC_Antlion::GatherConditions()
{
	// The base class gathers first, so the changes below have the last word.
	BaseClass::GatherConditions();
	CBaseEntity* ground = GetGroundEntity();
	// Set or cleared on every pass, so the condition follows the current ground entity and does
	// not linger after the antlion has stepped off.
	if (ground && (ground->GetSolidFlags() & SOLIDF_NOT_STANDABLE))
		SetCondition(COND_ANTLION_ON_NPC);
	else
		ClearCondition(COND_ANTLION_ON_NPC);

	// Burrowing in, waiting below, coming out and falling are left out of the water test, so a
	// pool at those moments does not start the drowning schedule.
	const bool exempt = IsCurSchedule(SCHED_ANTLION_BURROW_WAIT) || IsCurSchedule(SCHED_ANTLION_BURROW_IN) ||
						IsCurSchedule(SCHED_ANTLION_BURROW_OUT) || IsCurSchedule(SCHED_FALL_TO_GROUND);
	if (!exempt && !IsEffectActive(EFFECTF_NODRAW) && GetLifeState() == LIFESTATE_ALIVE && GetWaterLevel() > 1)
		SetCondition(COND_ANTLION_IN_WATER);

	// SelectSchedule looks at a pushing player before nearly everything else, so without this a
	// nudge would replace the flip with SCHED_MOVE_AWAY.
	if (IsCurSchedule(SCHED_ANTLION_FLIP))
		ClearCondition(COND_PLAYER_PUSHING);
}

void CNPC_Antlion::AddCustomInterruptConditions()
{
	// In a scripted state only the base interrupts apply, so thumpers, bugbait or orders added
	// below cannot break the script.
	if (GetState() == NPC_STATE_SCRIPT)
	{
		BaseClass::AddCustomInterruptConditions();
		return;
	}
	// An allied antlion is not disturbed by hearing the player, but it does make way when the
	// player pushes it.
	if (IsAllied())
	{
		ClearCustomInterruptCondition(COND_HEAR_PLAYER);
		SetCustomInterruptCondition(COND_PLAYER_PUSHING);
	}
	// A chase can end early for a leap, or because the enemy cannot be reached, which is also what
	// the burrow-on-eluded spawnflag waits for.
	if (IsCurSchedule(SCHED_CHASE_ENEMY))
	{
		SetCustomInterruptCondition(COND_ANTLION_CAN_JUMP);
		SetCustomInterruptCondition(COND_ENEMY_UNREACHABLE);
	}
	// Drowning must not be interrupted by the water that causes it. Otherwise the schedule could
	// start over, and TASK_ANTLION_DROWN would set its four-second timer afresh each time.
	if (IsCurSchedule(SCHED_ANTLION_DROWN))
		ClearCustomInterruptCondition(COND_ANTLION_IN_WATER);
	else
		SetCustomInterruptCondition(COND_ANTLION_IN_WATER);

	// Schedules that must run through: fleeing, burrowing, jumping, flipping and dismounting.
	// Under these the interrupts below are not added, since being cut off halfway could leave the
	// antlion hidden or in midair.
	static const int kQuietSchedules[] = {
		SCHED_ANTLION_FLEE_THUMPER,	  SCHED_ANTLION_FLEE_PHYSICS_DANGER,	   SCHED_ANTLION_BURROW_IN,
		SCHED_ANTLION_WAIT_UNBORROW,  SCHED_ANTLION_BURROW_OUT,				   SCHED_ANTLION_BURROW_WAIT,
		SCHED_ANTLION_WAIT_FOR_UNBORROW_TRIGGER, SCHED_ANTLION_WAIT_FOR_CLEAR_UNBORROW, SCHED_ANTLION_JUMP,
		SCHED_ANTLION_FLIP,			  SCHED_ANTLION_DISMOUNT_NPC,
	};
	// An antlion without a ground entity counts as quiet too, whatever its schedule.
	bool quiet = !GetGroundEntity();
	for (int schedule : kQuietSchedules)
		quiet = quiet || IsCurSchedule(schedule);
	if (!quiet)
	{
		// With an enemy present, physics danger does not break off the current schedule.
		if (!GetEnemy())
			SetCustomInterruptCondition(COND_HEAR_PHYSICS_DANGER);
		SetCustomInterruptCondition(COND_HEAR_THUMPER);
		SetCustomInterruptCondition(COND_HEAR_BUGBAIT);
		SetCustomInterruptCondition(COND_ANTLION_FLIPPED);
		// Orders have to wait while the navigator is carrying out a jump.
		if (GetNavigator()->GetNavType() != NAV_JUMP)
			SetCustomInterruptCondition(COND_ANTLION_RECEIVED_ORDERS);
		SetCustomInterruptCondition(COND_ANTLION_ON_NPC);
	}
	BaseClass::AddCustomInterruptConditions();
}

// --- the think hook -------------------------------------------------------------------------------------------------

void CNPC_Antlion::UpdateHead()
{
	// A follow target takes precedence over the enemy. With neither, the wanted angles stay zero
	// and the head swings back to the middle.
	CBaseEntity* look = m_hFollowTarget.Get() ? m_hFollowTarget.Get() : GetEnemy();
	const float yaw = GetPoseParameterByName("head_yaw");
	const float pitch = GetPoseParameterByName("head_pitch");
	float wantYaw = 0.0f, wantPitch = 0.0f;
	if (look)
	{
		Vector toward = look->WorldSpaceCenter() - WorldSpaceCenter();
		NormalizeVector(toward);
		// A target behind the body is not followed; the head recentres instead of twisting around.
		if (DotProduct(toward, BodyDirection3D()) >= 0.0f)
		{
			QAngle angles;
			VectorToAngles(toward, angles);
			// The pose is relative to the body, and the difference wraps: a target at yaw 350 seen
			// from a body at yaw 10 gives -20, not 340.
			wantYaw = AngleDifference(angles.y, GetAbsAngles().y);
			wantPitch = AngleDifference(angles.x, GetAbsAngles().x);
		}
	}
	// Moves at most one step per call and lands exactly on the target. From 0 toward 120 with a
	// step of 50 the values are 50, 100, 120.
	auto approach = [](float target, float value, float step) {
		const float delta = target - value;
		return delta > step ? value + step : delta < -step ? value - step : target;
	};
	SetPoseParameterByName("head_yaw", approach(wantYaw, yaw, 50.0f));
	SetPoseParameterByName("head_pitch", approach(wantPitch, pitch, 50.0f));
}

void CNPC_Antlion::PrescheduleThink()
{
	UpdateHead();

	// m_bAgitatedSound remembers that the loop is playing, so it is started once on entering the
	// agitated run and stopped once on leaving it.
	if (GetActivity() == ACT_ANTLION_RUN_AGITATED)
	{
		if (!m_bAgitatedSound)
		{
			CPASAttenuationFilter filter(this, "NPC_Antlion.LoopingAgitated");
			// The start is sent only once per run, so it goes out reliably.
			filter.MakeReliable();
			EmitSound(filter, entindex(), "NPC_Antlion.LoopingAgitated");
			m_bAgitatedSound = true;
		}
	}
	else if (m_bAgitatedSound)
	{
		StopSound("NPC_Antlion.LoopingAgitated");
		m_bAgitatedSound = false;
	}

	const int activity = GetActivity();
	// Wings may stay open only in these activities. This also closes them when a jump was cut
	// short and CheckLanding never got to do it.
	if (m_bWingsOpen && activity != ACT_ANTLION_JUMP_START && activity != ACT_JUMP && activity != ACT_GLIDE &&
		activity != ACT_ANTLION_LAND && activity != ACT_ANTLION_DISTRACT)
		SetWings(false);

	// A hidden antlion that is in none of the burrow activities has dropped out of its cycle.
	// Everything that hides or protects it is undone here, so that it does not stay invisible and
	// untouchable.
	if (IsEffectActive(EFFECTF_NODRAW) && activity != ACT_ANTLION_BURROW_IDLE && activity != ACT_ANTLION_BURROW_OUT &&
		activity != ACT_ANTLION_BURROW_IN)
	{
		DevMsg("Antlion failed to unburrow properly!\n");
		RemoveEffects(EFFECTF_NODRAW);
		RemoveSolidFlags(SOLIDF_NOT_SOLID);
		SetTakeDamage(2);
		RemoveFlag(FL_NOTARGET);
		RemoveSpawnFlags(SF_ANTLION_GAG);
	}

	// Done before ShouldJump, so a new enemy cancels a delay left by an earlier leap or failed
	// probe and can be leapt at in this same think.
	if (HasCondition(COND_NEW_ENEMY))
		m_flJumpTime = 0.0f;

	// ShouldJump is more than a question: on success it also stores the launch velocity, and on a
	// failed probe it sets the delay. Calling it elsewhere would change both.
	if (ShouldJump())
		SetCondition(COND_ANTLION_CAN_JUMP);
	else
		ClearCondition(COND_ANTLION_CAN_JUMP);

	BaseClass::PrescheduleThink();
}

// --- schedule selection ---------------------------------------------------------------------------------------------

void CNPC_Antlion::ChaseBugbaitPick()
{
	const float radius = BugbaitRadius();
	CBaseEntity* list[128];
	// The search is centred on the remembered sound, not on the antlion, so m_vecHeardSound must
	// be valid. SelectSchedule checks m_bHasHeardSound before calling.
	const int count = UTIL_EntitiesInSphere(list, 128, m_vecHeardSound, radius, FL_NPC);
	CBaseEntity* pick = nullptr;
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* entity = list[i];
		if (!entity || !entity->IsNPC() || entity == this || entity->IsPlayer())
			continue;
		auto* npc = dynamic_cast<CAI_BaseNPC*>(entity);
		// Only creatures the antlion already hates qualify; bugbait does not turn it on neutral or
		// friendly ones.
		if (!npc || !npc->CanBeAnEnemyOf(this) || GetRelationshipDisposition(entity) != D_HT)
			continue;
		// Every candidate gets the raised priority of 99, including those not picked below.
		AddEntityRelationship(entity, D_HT, 99);
		// The first candidate is taken, and each later one replaces the pick on a coin toss, so
		// later entries are favoured. With three candidates the chances are 1/4, 1/4 and 1/2.
		if (!pick || EngineRandomInt(0, 1) != 0)
			pick = entity;
	}
	// With no candidate the present enemy is kept.
	if (pick)
		SetEnemy(pick);
}

// The order of the tests is the order of priority, and the first match wins: being buried, being
// pushed, being flipped, water, an eluding enemy, thumpers, physics danger, standing on a
// creature, bugbait, and only then combat or movement. Moving a test changes what the antlion does
// when two conditions hold at once.
int CNPC_Antlion::SelectSchedule()
{
	// Choosing again is itself the response to new orders, so the condition is used up here.
	ClearCondition(COND_ANTLION_RECEIVED_ORDERS);
	// Comes first because an antlion still waiting below must not react to anything else before it
	// is called up.
	if (m_bStartBurrowed)
		return SCHED_ANTLION_WAIT_FOR_UNBORROW_TRIGGER;
	if (HasCondition(COND_PLAYER_PUSHING))
		return SCHED_MOVE_AWAY;
	if (HasCondition(COND_ANTLION_FLIPPED))
	{
		// Cleared before returning, so one knock leads to one flip.
		ClearCondition(COND_ANTLION_FLIPPED);
		return SCHED_ANTLION_FLIP;
	}
	if (HasCondition(COND_ANTLION_IN_WATER))
		return SCHED_ANTLION_DROWN;
	// Only antlions with this spawnflag give up in this way, and SCHED_ANTLION_BURROW_AWAY ends
	// with TASK_ANTLION_VANISH 1, which removes them for good.
	if ((m_spawnflags & SF_ANTLION_BURROW_ON_ELUDED) &&
		(HasCondition(COND_ENEMY_UNREACHABLE) || HasCondition(COND_ENEMY_TOO_FAR)))
		return SCHED_ANTLION_BURROW_AWAY;
	// The remembered sound is needed as well as the condition, because the escape path is built
	// from it.
	if (HasCondition(COND_HEAR_THUMPER) && RememberedSound(SOUND_THUMPER))
	{
		PainSound(nullptr);
		ClearCondition(COND_HEAR_THUMPER);
		return SCHED_ANTLION_FLEE_THUMPER;
	}
	if (HasCondition(COND_HEAR_PHYSICS_DANGER))
	{
		PainSound(nullptr);
		return SCHED_ANTLION_FLEE_PHYSICS_DANGER;
	}
	if (HasCondition(COND_ANTLION_ON_NPC))
		return SCHED_ANTLION_DISMOUNT_NPC;
	if (HasCondition(COND_HEAR_BUGBAIT) && !m_bIgnoreBugbait)
	{
		// The answering sound is limited to one per second, even if bugbait is heard again sooner.
		if (m_flNextAcknowledgeTime < Now())
		{
			EmitSound("NPC_Antlion.Distracted");
			m_flNextAcknowledgeTime = Now() + 1.0f;
		}
		m_flIdleDelay = Now() + 4.0f;
		// Without a remembered position there is nowhere to run, so the choice falls through to
		// combat or movement and the condition stays set.
		if (m_bHasHeardSound)
		{
			// The enemy is picked before the chase starts, so the antlion may already have
			// something to attack on the way.
			ChaseBugbaitPick();
			ClearCondition(COND_HEAR_BUGBAIT);
			return SCHED_ANTLION_CHASE_BUGBAIT;
		}
	}
	if (GetState() == NPC_STATE_COMBAT)
	{
		// A pounce at close range wins over a leap when both are possible. The leap relies on the
		// velocity that ShouldJump stored in the last think.
		if (HasCondition(COND_CAN_MELEE_ATTACK2))
		{
			m_flPounceTime = Now() + 1.5f;
			return m_bLeapAttack ? SCHED_ANTLION_POUNCE_MOVING : SCHED_ANTLION_POUNCE;
		}
		if (HasCondition(COND_ANTLION_CAN_JUMP))
			return SCHED_ANTLION_JUMP;
	}
	else
	{
		// Outside combat, movement is asked first, and SCHED_NONE means it has nothing to offer,
		// so the base class decides.
		const int move = ChooseMoveSchedule();
		if (move != SCHED_NONE)
			return move;
	}
	return BaseClass::SelectSchedule();
}

int CNPC_Antlion::TranslateSchedule(int scheduleType)
{
	// Followers and allies swap both plain stands for one that faces the player and breaks off
	// when the follow target gets too far away.
	if ((scheduleType == SCHED_IDLE_STAND || scheduleType == SCHED_ALERT_STAND) &&
		(m_hFollowTarget.Get() || IsAllied()))
		return SCHED_ANTLION_BUGBAIT_IDLE_STAND;
	return BaseClass::TranslateSchedule(scheduleType);
}

int CNPC_Antlion::SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode)
{
	// Two failed follow attempts alone are not enough; the antlion must also lack support under
	// its hull. Then it leaps in a random direction instead of failing the same way again.
	if (m_FollowBehavior.m_nFailedFollowAttempts >= 2 && IsStuckUnsupported())
		return ForcedEscapeJump();
	return BaseClass::SelectFailSchedule(failedSchedule, failedTask, taskFailCode);
}

// The way up is clear: the antlion may be heard and touched again.
bool CNPC_Antlion::TryUnburrowHere()
{
	// A refusal changes no flags and leaves the task running, but the check may have shoved debris
	// aside, which can make the next attempt succeed.
	if (!CheckUnburrowClearance(GetAbsOrigin()))
		return false;
	RemoveSpawnFlags(SF_ANTLION_GAG);
	RemoveSolidFlags(SOLIDF_NOT_SOLID);
	TaskComplete();
	return true;
}

// --- tasks ----------------------------------------------------------------------------------------------------------

void CNPC_Antlion::StartTask(const ScheduleTask* task)
{
	const float now = Now();
	// A case that returns without completing or failing its task carries on in RunTask, which is
	// called until the task ends. Tasks not listed belong to the base class.
	switch (task->iTask)
	{
	case TASK_ANNOUNCE_ATTACK:
		EmitSound("NPC_Antlion.MeleeAttackSingle");
		TaskComplete();
		return;
	// The task data is the search radius, 512 in the schedule text. Hints within 128 units of the
	// antlion are left out, so it goes down somewhere else.
	case TASK_ANTLION_FIND_BURROW_IN_POINT:
		if (FindBurrowPoint(GetAbsOrigin(), task->flTaskData, false, true))
			TaskComplete();
		else
			TaskFail("TASK_ANTLION_FIND_BURROW_IN_POINT: Unable to find burrow in position\n");
		return;
	// Here too the data is the radius, 1024 in the text, but it is applied around the enemy and
	// only if there is one.
	case TASK_ANTLION_FIND_BURROW_OUT_POINT:
		if (FindBurrowPoint(GetAbsOrigin(), task->flTaskData, true, false))
			TaskComplete();
		else
			TaskFail("TASK_ANTLION_FIND_BURROW_OUT_POINT: Unable to find burrow out position\n");
		return;
	case TASK_ANTLION_BURROW:
		PrepareBurrow();
		TaskComplete();
		return;
	case TASK_ANTLION_UNBURROW:
		Emerge();
		TaskComplete();
		return;
	case TASK_ANTLION_VANISH:
		Vanish(task->flTaskData != 0.0f);
		TaskComplete();
		return;
	// Data 1 picks a wait of one to six seconds. Data 0 keeps the old m_flBurrowTime, so the task
	// ends on its first run if that time has already passed.
	case TASK_ANTLION_BURROW_WAIT:
		if (task->flTaskData == 1.0f)
			m_flBurrowTime = now + EngineRandomFloat(1.0f, 6.0f);
		return;
	// Tries at once; if the spot is blocked, RunTask keeps trying.
	case TASK_ANTLION_CHECK_FOR_UNBORROW:
		TryUnburrowHere();
		return;
	// Waits for the landing only and applies no velocity itself; that is the job of StartJump.
	case TASK_ANTLION_JUMP:
		if (CheckLanding())
			TaskComplete();
		return;
	// The second set here matters only to an unnamed antlion; see RunTask.
	case TASK_ANTLION_WAIT_FOR_TRIGGER:
		m_flIdleDelay = now + 1.0f;
		return;
	case TASK_ANTLION_GET_THUMPER_ESCAPE_PATH:
		if (GetFleePathFromSound(SOUND_THUMPER))
			TaskComplete();
		else
			TaskFail(22);
		return;
	case TASK_ANTLION_GET_PHYSICS_DANGER_ESCAPE_PATH:
		if (GetFleePathFromSound(SOUND_PHYSICS_DANGER))
			TaskComplete();
		else
			TaskFail(22);
		return;
	case TASK_ANTLION_GET_PATH_TO_BUGBAIT:
		if (GetPathToBugbait())
			TaskComplete();
		return;
	case TASK_ANTLION_FACE_BUGBAIT:
		// Without a remembered sound m_vecHeardSound has no meaning to turn toward, so the task
		// fails here before RunTask can use it.
		if (!m_bHasHeardSound)
		{
			TaskFail("No remembered bug bait sound to run to!");
			return;
		}
		GetMotor()->SetIdealYawToTarget(m_vecHeardSound, -1.0f);
		TurnInPlace();
		return;
	// Only this first call tests for overlap with another antlion, which can kill this one.
	case TASK_ANTLION_DISMOUNT_NPC:
		StartDismount(true);
		return;
	case TASK_ANTLION_REACH_FIGHT_GOAL:
		m_OnReachFightGoal.FireOutput(this, this);
		TaskComplete();
		return;
	case TASK_ANTLION_FACE_JUMP:
		return;
	case TASK_ANTLION_DROWN:
		// Zero gravity and zero velocity hold the antlion where it is while the drowning animation
		// plays. RunTask kills it when the four seconds are up.
		SetGravity(0.0f);
		SetAbsVelocity(Vector(0, 0, 0));
		m_flTimeDrown = now + 4.0f;
		return;
	default:
		BaseClass::StartTask(task);
	}
}

void CNPC_Antlion::RunTask(const ScheduleTask* task)
{
	const float now = Now();
	switch (task->iTask)
	{
	case TASK_ANTLION_BURROW_WAIT:
		if (m_flBurrowTime <= now)
			TaskComplete();
		return;
	case TASK_ANTLION_CHECK_FOR_UNBORROW:
		// The clearance check runs only once the timer has passed. After a refusal the next try
		// comes half a second to a second later, which keeps the shaking and shoving from
		// happening on every think.
		if (m_flBurrowTime <= now && !TryUnburrowHere())
			m_flBurrowTime = now + EngineRandomFloat(0.5f, 1.0f);
		return;
	case TASK_ANTLION_JUMP:
		if (CheckLanding())
			TaskComplete();
		return;
	case TASK_ANTLION_WAIT_FOR_TRIGGER:
		// Nobody can call an unnamed antlion up: its second of waiting is its trigger.
		if (m_flIdleDelay <= now && (GetEntityName() == STRING_NONE || !*STRING(GetEntityName())))
		{
			TaskComplete();
			// A named antlion stays in this task until BurrowUse sets the same schedule for it.
			SetSchedule(SCHED_ANTLION_WAIT_UNBORROW);
		}
		return;
	case TASK_ANTLION_FACE_BUGBAIT:
		GetMotor()->SetIdealYawToTarget(m_vecHeardSound, -1.0f);
		if (FacingIdeal())
			TaskComplete();
		return;
	case TASK_ANTLION_DISMOUNT_NPC:
	{
		CBaseEntity* ground = GetGroundEntity();
		// While it still stands on a creature or another unstandable thing, it is thrown off
		// again. On proper ground it waits for the animation to finish, and in midair neither
		// branch applies, so the task simply goes on.
		if (ground && (ground->IsNPC() || (ground->GetSolidFlags() & SOLIDF_NOT_STANDABLE)))
			StartDismount(false);
		else if (ground && IsSequenceFinished())
			TaskComplete();
		return;
	}
	case TASK_ANTLION_REACH_FIGHT_GOAL:
		return;
	case TASK_ANTLION_FACE_JUMP:
	{
		// Only the yaw of the stored launch velocity is used, so its height does not matter: (362,
		// 362, 256) turns the antlion to yaw 45.
		Vector direction = m_vecSavedJump;
		NormalizeVector(direction);
		QAngle angles;
		VectorToAngles(direction, angles);
		GetMotor()->SetIdealYawAndUpdate(angles.y, GetMotor()->GetYawSpeed());
		TurnInPlace();
		// Within two degrees counts as facing the jump, so the launch animation does not wait for
		// an exact match.
		if (std::fabs(GetMotor()->DeltaIdealYaw()) < 2.0f)
			TaskComplete();
		return;
	}
	case TASK_ANTLION_DROWN:
		if (m_flTimeDrown <= now)
		{
			// One point more than the remaining health, with the antlion as its own attacker: at
			// 30 health the damage is 31.
			CTakeDamageInfo info(this, this, static_cast<float>(GetHealth() + 1), 0x4000);
			OnTakeDamage(info);
			TaskComplete();
		}
		return;
	default:
		BaseClass::RunTask(task);
	}
}
