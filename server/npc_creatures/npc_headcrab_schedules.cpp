// The headcrab's decisions: its names and schedule texts, the conditions it
// gathers (hidden, in water, standing where it must not), the choice and
// translation of schedules, the leap check and its own tasks.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/debug_overlay.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/soundent.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/npc_creatures/creature_names.h"
#include "server/npc_creatures/npc_headcrab.h"
#include "server/physics/physics_solver.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "server/world/world.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/eventlist.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/contents.h"
#include "shared/physics/physics_flags.h"

// Turns what the crab senses into what it does. GatherConditions and RangeAttack1Conditions report
// the situation, SelectSchedule picks a schedule from it, TranslateSchedule swaps generic picks
// for the crab's own, and StartTask and RunTask carry out the tasks named in the schedule texts.
// The members m_bHidden and m_bBurrowed steer several of these steps at once. Activity and event
// names have to be registered before the texts are loaded, because the texts refer to activities
// by name; EnsureClassRegistered keeps that order.
extern ConVar g_debug_headcrab;

namespace
{
constexpr unsigned int kHiddenCheckMask = 0x4600400B;
constexpr int kHeadcrabSchedulesHintHeadcrabBurrow = 450;
// Bit tested in a physics object's game flags. It makes the object forbidden ground in
// GatherConditions and makes the hop off it create a solver in StartTask.
constexpr int kHeadcrabSchedulesHeldByPlayer = 0x4;
constexpr int kDamageDrown = 0x4000;

using H = CBaseHeadcrab;

// One string per schedule. Adjacent literals are joined, so a continuation piece starts with a
// space; without it the last word of one piece and the first of the next would fuse into one
// unknown name. The SCHED_HEADCRAB and TASK_HEADCRAB names used here must also stand in the tables
// of HeadcrabSchedules, and the ACT_HEADCRAB names in the activity table below.
const char* const kHeadcrabScheduleTexts[] = {
	"Schedule SCHED_HEADCRAB_RANGE_ATTACK1 Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0 TASK_RANGE_ATTACK1 0"
	" TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_FACE_IDEAL 0 TASK_WAIT_RANDOM 0.5"
	" Interrupts COND_ENEMY_OCCLUDED COND_NO_PRIMARY_AMMO",
	"Schedule SCHED_HEADCRAB_WAKE_ANGRY Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE"
	" TASK_FACE_IDEAL 0 TASK_SOUND_WAKE 0 TASK_PLAY_SEQUENCE_FACE_ENEMY ACTIVITY:ACT_HEADCRAB_THREAT_DISPLAY"
	" Interrupts",
	"Schedule SCHED_HEADCRAB_WAKE_ANGRY_NO_DISPLAY Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE"
	" TASK_FACE_IDEAL 0 TASK_SOUND_WAKE 0 TASK_FACE_ENEMY 0 Interrupts",
	"Schedule SCHED_FAST_HEADCRAB_RANGE_ATTACK1 Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0 TASK_RANGE_ATTACK1 0"
	" TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_FACE_IDEAL 0 TASK_WAIT_RANDOM 0.5 Interrupts",
	"Schedule SCHED_HEADCRAB_DROWN Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_HEADCRAB_FAIL_DROWN"
	" TASK_SET_ACTIVITY ACTIVITY:ACT_HEADCRAB_DROWN TASK_HEADCRAB_DROWN 0 Interrupts",
	"Schedule SCHED_HEADCRAB_FAIL_DROWN Tasks TASK_HEADCRAB_DROWN 0 Interrupts",
	"Schedule SCHED_HEADCRAB_AMBUSH Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE"
	" TASK_WAIT_INDEFINITE 0 Interrupts COND_SEE_ENEMY COND_SEE_HATE COND_CAN_RANGE_ATTACK1 COND_LIGHT_DAMAGE"
	" COND_HEAVY_DAMAGE COND_PROVOKED",
	"Schedule SCHED_HEADCRAB_HOP_RANDOMLY Tasks TASK_STOP_MOVING 0 TASK_HEADCRAB_HOP_OFF_NPC 0 Interrupts",
	"Schedule SCHED_HEADCRAB_BARNACLED Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_HEADCRAB_DROWN"
	" TASK_HEADCRAB_WAIT_FOR_BARNACLE_KILL 0 Interrupts",
	"Schedule SCHED_HEADCRAB_UNHIDE Tasks TASK_HEADCRAB_UNHIDE 0 Interrupts",
	"Schedule SCHED_HEADCRAB_HARASS_ENEMY Tasks TASK_FACE_ENEMY 0 TASK_HEADCRAB_HARASS_HOP 0"
	" TASK_WAIT_FACE_ENEMY 1 TASK_SET_ROUTE_SEARCH_TIME 2 TASK_GET_PATH_TO_RANDOM_NODE 300 TASK_WALK_PATH 0"
	" TASK_WAIT_FOR_MOVEMENT 0 Interrupts COND_NEW_ENEMY",
	"Schedule SCHED_HEADCRAB_FALL_TO_GROUND Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_HEADCRAB_DROWN"
	" TASK_FALL_TO_GROUND 0 Interrupts",
	"Schedule SCHED_HEADCRAB_CRAWL_FROM_CANISTER Tasks TASK_HEADCRAB_CLIMB_FROM_CANISTER 0"
	" TASK_HEADCRAB_JUMP_FROM_CANISTER 0 Interrupts",
	"Schedule SCHED_HEADCRAB_BURROW_IN Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY_FAILED"
	" TASK_HEADCRAB_BURROW 0 TASK_PLAY_SEQUENCE ACTIVITY:ACT_HEADCRAB_BURROW_IN"
	" TASK_PLAY_SEQUENCE ACTIVITY:ACT_HEADCRAB_BURROW_IDLE TASK_SET_SCHEDULE SCHEDULE:SCHED_HEADCRAB_BURROW_WAIT"
	" Interrupts COND_TASK_FAILED",
	"Schedule SCHED_HEADCRAB_RUN_TO_BURROW_IN Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY_FAILED"
	" TASK_HEADCRAB_FIND_BURROW_IN_POINT 512 TASK_SET_TOLERANCE_DISTANCE 8 TASK_RUN_PATH 0"
	" TASK_WAIT_FOR_MOVEMENT 0 TASK_SET_SCHEDULE SCHEDULE:SCHED_HEADCRAB_BURROW_IN"
	" Interrupts COND_TASK_FAILED COND_GIVE_WAY COND_CAN_RANGE_ATTACK1",
	"Schedule SCHED_HEADCRAB_RUN_TO_SPECIFIC_BURROW Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY_FAILED"
	" TASK_SET_TOLERANCE_DISTANCE 8 TASK_GET_PATH_TO_HINTNODE 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" TASK_SET_SCHEDULE SCHEDULE:SCHED_HEADCRAB_BURROW_IN Interrupts COND_TASK_FAILED COND_GIVE_WAY",
	"Schedule SCHED_HEADCRAB_BURROW_WAIT Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_HEADCRAB_BURROW_WAIT"
	" TASK_HEADCRAB_BURROW_WAIT 1 Interrupts COND_TASK_FAILED COND_NEW_ENEMY COND_CAN_RANGE_ATTACK1",
	"Schedule SCHED_HEADCRAB_BURROW_OUT Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_HEADCRAB_BURROW_WAIT"
	" TASK_HEADCRAB_UNBURROW 0 TASK_PLAY_SEQUENCE ACTIVITY:ACT_HEADCRAB_BURROW_OUT Interrupts COND_TASK_FAILED",
	"Schedule SCHED_HEADCRAB_WAIT_FOR_CLEAR_UNBURROW Tasks"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_HEADCRAB_BURROW_WAIT TASK_HEADCRAB_CHECK_FOR_UNBURROW 1"
	" TASK_SET_SCHEDULE SCHEDULE:SCHED_HEADCRAB_BURROW_OUT Interrupts COND_TASK_FAILED",
};

// Pairs a name with the static int that receives its id. The black crab's entries sit here too, so
// registering the base class also numbers the ids of CBlackHeadcrab.
const CreatureNamedId kHeadcrabSchedulesActivities[] = {
	{"ACT_HEADCRAB_THREAT_DISPLAY", &H::ACT_HEADCRAB_THREAT_DISPLAY},
	{"ACT_HEADCRAB_HOP_LEFT", &H::ACT_HEADCRAB_HOP_LEFT},
	{"ACT_HEADCRAB_HOP_RIGHT", &H::ACT_HEADCRAB_HOP_RIGHT},
	{"ACT_HEADCRAB_DROWN", &H::ACT_HEADCRAB_DROWN},
	{"ACT_HEADCRAB_BURROW_IN", &H::ACT_HEADCRAB_BURROW_IN},
	{"ACT_HEADCRAB_BURROW_OUT", &H::ACT_HEADCRAB_BURROW_OUT},
	{"ACT_HEADCRAB_BURROW_IDLE", &H::ACT_HEADCRAB_BURROW_IDLE},
	{"ACT_HEADCRAB_CRAWL_FROM_CANISTER_LEFT", &H::ACT_HEADCRAB_CRAWL_FROM_CANISTER_LEFT},
	{"ACT_HEADCRAB_CRAWL_FROM_CANISTER_CENTER", &H::ACT_HEADCRAB_CRAWL_FROM_CANISTER_CENTER},
	{"ACT_HEADCRAB_CRAWL_FROM_CANISTER_RIGHT", &H::ACT_HEADCRAB_CRAWL_FROM_CANISTER_RIGHT},
	{"ACT_BLACKHEADCRAB_RUN_PANIC", &CBlackHeadcrab::ACT_BLACKHEADCRAB_RUN_PANIC},
};
const CreatureNamedId kHeadcrabSchedulesEvents[] = {
	{"AE_HEADCRAB_JUMPATTACK", &H::AE_HEADCRAB_JUMPATTACK},
	{"AE_HEADCRAB_JUMP_TELEGRAPH", &H::AE_HEADCRAB_JUMP_TELEGRAPH},
	{"AE_HEADCRAB_BURROW_IN", &H::AE_HEADCRAB_BURROW_IN},
	{"AE_HEADCRAB_BURROW_IN_FINISH", &H::AE_HEADCRAB_BURROW_IN_FINISH},
	{"AE_HEADCRAB_BURROW_OUT", &H::AE_HEADCRAB_BURROW_OUT},
	{"AE_POISONHEADCRAB_FLINCH_HOP", &CBlackHeadcrab::AE_POISONHEADCRAB_FLINCH_HOP},
	{"AE_POISONHEADCRAB_FOOTSTEP", &CBlackHeadcrab::AE_POISONHEADCRAB_FOOTSTEP},
	{"AE_POISONHEADCRAB_THREAT_SOUND", &CBlackHeadcrab::AE_POISONHEADCRAB_THREAT_SOUND},
};

// Shared by address: HeadcrabSchedules hands it to the schedule set, and GetClassScheduleIdSpace
// returns it to callers.
CAI_ClassScheduleIdSpace g_headcrabSpace;
CAI_LocalIdSpace g_headcrabSlotSpace;

// The set is a function-local static, so it is built on the first call and not during static
// initialisation, when objects of other source files may not exist yet.
CAI_ClassSchedules& HeadcrabSchedules()
{
	// The second space passed is the one of CAI_BaseNPC, the parent of this class's ids. The lists
	// that follow tie the names used in the texts to the enum values that the switches in this
	// file test.
	static CAI_ClassSchedules schedules(
		"CBaseHeadcrab", &g_headcrabSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_HEADCRAB_RANGE_ATTACK1", H::SCHED_HEADCRAB_RANGE_ATTACK1},
			{"SCHED_HEADCRAB_WAKE_ANGRY", H::SCHED_HEADCRAB_WAKE_ANGRY},
			{"SCHED_HEADCRAB_WAKE_ANGRY_NO_DISPLAY", H::SCHED_HEADCRAB_WAKE_ANGRY_NO_DISPLAY},
			{"SCHED_HEADCRAB_DROWN", H::SCHED_HEADCRAB_DROWN},
			{"SCHED_HEADCRAB_FAIL_DROWN", H::SCHED_HEADCRAB_FAIL_DROWN},
			{"SCHED_HEADCRAB_AMBUSH", H::SCHED_HEADCRAB_AMBUSH},
			{"SCHED_HEADCRAB_HOP_RANDOMLY", H::SCHED_HEADCRAB_HOP_RANDOMLY},
			{"SCHED_HEADCRAB_BARNACLED", H::SCHED_HEADCRAB_BARNACLED},
			{"SCHED_HEADCRAB_UNHIDE", H::SCHED_HEADCRAB_UNHIDE},
			{"SCHED_HEADCRAB_HARASS_ENEMY", H::SCHED_HEADCRAB_HARASS_ENEMY},
			{"SCHED_HEADCRAB_FALL_TO_GROUND", H::SCHED_HEADCRAB_FALL_TO_GROUND},
			{"SCHED_HEADCRAB_RUN_TO_BURROW_IN", H::SCHED_HEADCRAB_RUN_TO_BURROW_IN},
			{"SCHED_HEADCRAB_RUN_TO_SPECIFIC_BURROW", H::SCHED_HEADCRAB_RUN_TO_SPECIFIC_BURROW},
			{"SCHED_HEADCRAB_BURROW_IN", H::SCHED_HEADCRAB_BURROW_IN},
			{"SCHED_HEADCRAB_BURROW_WAIT", H::SCHED_HEADCRAB_BURROW_WAIT},
			{"SCHED_HEADCRAB_BURROW_OUT", H::SCHED_HEADCRAB_BURROW_OUT},
			{"SCHED_HEADCRAB_WAIT_FOR_CLEAR_UNBURROW", H::SCHED_HEADCRAB_WAIT_FOR_CLEAR_UNBURROW},
			{"SCHED_HEADCRAB_CRAWL_FROM_CANISTER", H::SCHED_HEADCRAB_CRAWL_FROM_CANISTER},
			{"SCHED_FAST_HEADCRAB_RANGE_ATTACK1", H::SCHED_FAST_HEADCRAB_RANGE_ATTACK1},
		},
		{
			{"TASK_HEADCRAB_HOP_ASIDE", H::TASK_HEADCRAB_HOP_ASIDE},
			{"TASK_HEADCRAB_HOP_OFF_NPC", H::TASK_HEADCRAB_HOP_OFF_NPC},
			{"TASK_HEADCRAB_DROWN", H::TASK_HEADCRAB_DROWN},
			{"TASK_HEADCRAB_WAIT_FOR_BARNACLE_KILL", H::TASK_HEADCRAB_WAIT_FOR_BARNACLE_KILL},
			{"TASK_HEADCRAB_UNHIDE", H::TASK_HEADCRAB_UNHIDE},
			{"TASK_HEADCRAB_HARASS_HOP", H::TASK_HEADCRAB_HARASS_HOP},
			{"TASK_HEADCRAB_FIND_BURROW_IN_POINT", H::TASK_HEADCRAB_FIND_BURROW_IN_POINT},
			{"TASK_HEADCRAB_BURROW", H::TASK_HEADCRAB_BURROW},
			{"TASK_HEADCRAB_UNBURROW", H::TASK_HEADCRAB_UNBURROW},
			{"TASK_HEADCRAB_BURROW_WAIT", H::TASK_HEADCRAB_BURROW_WAIT},
			{"TASK_HEADCRAB_CHECK_FOR_UNBURROW", H::TASK_HEADCRAB_CHECK_FOR_UNBURROW},
			{"TASK_HEADCRAB_JUMP_FROM_CANISTER", H::TASK_HEADCRAB_JUMP_FROM_CANISTER},
			{"TASK_HEADCRAB_CLIMB_FROM_CANISTER", H::TASK_HEADCRAB_CLIMB_FROM_CANISTER},
		},
		{
			{"COND_HEADCRAB_IN_WATER", H::COND_HEADCRAB_IN_WATER},
			{"COND_HEADCRAB_ILLEGAL_GROUNDENT", H::COND_HEADCRAB_ILLEGAL_GROUNDENT},
			{"COND_HEADCRAB_BARNACLED", H::COND_HEADCRAB_BARNACLED},
			{"COND_HEADCRAB_UNHIDE", H::COND_HEADCRAB_UNHIDE},
		},
		std::vector<const char*>(std::begin(kHeadcrabScheduleTexts), std::end(kHeadcrabScheduleTexts)));
	// A static initialised through the comma operator: SetSquadSlots runs once, on the first call,
	// and the stored value is just true. The four slots are consecutive numbers from
	// SQUAD_SLOT_ENGAGE1, so a range from the first to the fourth covers them.
	static const bool slotsNamed =
		(schedules.SetSquadSlots(&g_headcrabSlotSpace, {{"SQUAD_SLOT_ENGAGE1", CFastHeadcrab::SQUAD_SLOT_ENGAGE1},
														{"SQUAD_SLOT_ENGAGE2", CFastHeadcrab::SQUAD_SLOT_ENGAGE1 + 1},
														{"SQUAD_SLOT_ENGAGE3", CFastHeadcrab::SQUAD_SLOT_ENGAGE1 + 2},
														{"SQUAD_SLOT_ENGAGE4", CFastHeadcrab::SQUAD_SLOT_ENGAGE1 + 3}}),
		 true);
	(void)slotsNamed;
	return schedules;
}

void RegisterHeadcrabNames()
{
	RegisterCreatureActivities(kHeadcrabSchedulesActivities);
	RegisterCreatureEvents(kHeadcrabSchedulesEvents);
}

} // namespace

// The ids stay at -1 until RegisterHeadcrabNames has run, so comparing an activity with one of
// them before that tells nothing.
int H::ACT_HEADCRAB_THREAT_DISPLAY = -1, H::ACT_HEADCRAB_HOP_LEFT = -1, H::ACT_HEADCRAB_HOP_RIGHT = -1,
	H::ACT_HEADCRAB_DROWN = -1, H::ACT_HEADCRAB_BURROW_IN = -1, H::ACT_HEADCRAB_BURROW_OUT = -1,
	H::ACT_HEADCRAB_BURROW_IDLE = -1, H::ACT_HEADCRAB_CRAWL_FROM_CANISTER_LEFT = -1,
	H::ACT_HEADCRAB_CRAWL_FROM_CANISTER_CENTER = -1, H::ACT_HEADCRAB_CRAWL_FROM_CANISTER_RIGHT = -1;
int H::AE_HEADCRAB_JUMPATTACK = -1, H::AE_HEADCRAB_JUMP_TELEGRAPH = -1, H::AE_HEADCRAB_BURROW_IN = -1,
	H::AE_HEADCRAB_BURROW_IN_FINISH = -1, H::AE_HEADCRAB_BURROW_OUT = -1;
int CBlackHeadcrab::ACT_BLACKHEADCRAB_RUN_PANIC = -1;
int CBlackHeadcrab::AE_POISONHEADCRAB_FLINCH_HOP = -1, CBlackHeadcrab::AE_POISONHEADCRAB_FOOTSTEP = -1,
	CBlackHeadcrab::AE_POISONHEADCRAB_THREAT_SOUND = -1;

// Registers the names again whenever the schedule manager's load count has changed since the last
// call, then makes sure that the schedules are loaded. The names come first because the texts
// contain entries such as ACTIVITY:ACT_HEADCRAB_DROWN. Calling it repeatedly is cheap on the
// naming side: with an unchanged count that step is skipped.
bool CBaseHeadcrab::EnsureClassRegistered()
{
	// Starts at -1 so that the first call sees a difference even when the load count is still 0.
	static int namedAtLoad = -1;
	if (namedAtLoad != g_AI_SchedulesManager.LoadCount())
	{
		namedAtLoad = g_AI_SchedulesManager.LoadCount();
		RegisterHeadcrabNames();
	}
	return HeadcrabSchedules().EnsureLoaded();
}

// Reads the slot space that HeadcrabSchedules fills; it does not trigger the registration itself.
const char* CBaseHeadcrab::SquadSlotName(int slot) const
{
	return SquadSlotNameThrough(g_headcrabSlotSpace, slot);
}

// Registers before handing out the address, so the caller does not get a space that is still
// unfilled.
CAI_ClassScheduleIdSpace* CBaseHeadcrab::GetClassScheduleIdSpace()
{
	EnsureClassRegistered();
	return &g_headcrabSpace;
}

bool CBaseHeadcrab::AreClassSchedulesLoaded() { return EnsureClassRegistered(); }

// --- conditions -----------------------------------------------------------------------------------------------

void CBaseHeadcrab::GatherConditions()
{
	// A hidden crab does nothing here but test whether it has room to appear. The return at the
	// end of the branch skips the base class, so no senses are gathered while it hides.
	if (m_bHidden)
	{
		// The hull starts and ends at the same point, so the trace asks whether the crab's own box
		// fits where it is, not whether a path is free.
		TraceResult trace;
		UTIL_TraceHull(GetAbsOrigin(), GetAbsOrigin(), CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(),
					   kHiddenCheckMask, this, GetCollisionGroup(), &trace);
		// A hull that begins inside something is reported through the solid flags, so the fraction
		// alone is not enough to call the place clear.
		const bool clear = !trace.startsolid && !trace.allsolid && trace.fraction == 1.0f;
		if (g_debug_headcrab.GetBool() && debugoverlay)
		{
			const Vector& mins = CollisionProp()->OBBMins();
			const Vector& maxs = CollisionProp()->OBBMaxs();
			const Vector origin = GetAbsOrigin();
			const float angles[3] = {0.0f, 0.0f, 0.0f};
			// Draws the tested box in green for 1 second when there is room, or in red for 0.1
			// second when there is not.
			debugoverlay->OverlayBox(&origin.x, &mins.x, &maxs.x, angles, clear ? 0 : 255, clear ? 255 : 0, 0, 0,
									 clear ? 1.0f : 0.1f);
		}
		if (clear)
		{
			// COND_HEADCRAB_UNHIDE is what SelectSchedule looks for; COND_PROVOKED is among the
			// interrupts of the ambush schedule and so breaks that wait.
			SetCondition(COND_PROVOKED);
			SetCondition(COND_HEADCRAB_UNHIDE);
		}
		return;
	}
	BaseClass::GatherConditions();
	// Water level 1 is tolerated; the condition needs level 2 or more, and a living crab.
	if (GetLifeState() == LIFESTATE_ALIVE && GetWaterLevel() > 1)
		SetCondition(COND_HEADCRAB_IN_WATER);
	// Cleared first and set again below when it still holds, so a crab that has moved from a
	// creature onto the world loses the condition at the next gathering.
	ClearCondition(COND_HEADCRAB_ILLEGAL_GROUNDENT);
	CBaseEntity* ground = GetGroundEntity();
	// Both the on-ground flag and a ground entity are required, and the world itself never counts
	// as forbidden ground.
	if ((GetFlags() & FL_ONGROUND) && ground && ground != static_cast<CBaseEntity*>(GetWorldEntity()))
	{
		// May be null for a ground entity without physics, hence the check before its flags are
		// read.
		IPhysicsObject* object = ground->VPhysicsGetObject();
		if (ground->IsNPC() || ground->IsPlayer() || (object && (object->GetGameFlags() & kHeadcrabSchedulesHeldByPlayer)))
			SetCondition(COND_HEADCRAB_ILLEGAL_GROUNDENT);
	}
}

// Lets water and forbidden ground break into whatever schedule is running, except the one that
// answers them. Without the exception the drowning schedule would be interrupted by the water that
// caused it, and each restart would push the four-second limit of TASK_HEADCRAB_DROWN further
// away.
void CBaseHeadcrab::AddCustomInterruptConditions()
{
	if (!IsCurSchedule(SCHED_HEADCRAB_DROWN))
		SetCustomInterruptCondition(COND_HEADCRAB_IN_WATER);
	if (!IsCurSchedule(SCHED_HEADCRAB_HOP_RANDOMLY))
		SetCustomInterruptCondition(COND_HEADCRAB_ILLEGAL_GROUNDENT);
}

void CBaseHeadcrab::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	// Fades in a crab that is no longer hidden. From alpha 0 it takes three calls: 120, then 240,
	// then 240 + 120 passes 255 and the render mode returns to 0, which ends the fade. The sum is
	// compared as an int before it is stored, so the byte cannot wrap around.
	if (!m_bHidden && m_nRenderMode != 0)
	{
		if (m_clrRender.a + 120 >= 255)
		{
			m_nRenderMode = 0;
			m_clrRender.a = 0;
		}
		else
		{
			m_clrRender.a = static_cast<uint8_t>(m_clrRender.a + 120);
		}
		// Reached on each step of the fade, as both branches change render state that clients have
		// to see.
		NetworkStateChanged();
	}
	// A draw below 0.1 out of 0 to 5 is a chance of about 2 percent per call.
	if (m_NPCState == NPC_STATE_COMBAT && EngineRandomFloat(0.0f, 5.0f) < 0.1f)
		IdleSound();
	// Catches a crab that is still marked as burrowed but plays none of the three burrow
	// activities, and brings it back to the surface state.
	if (m_bBurrowed && GetActivity() != ACT_HEADCRAB_BURROW_IDLE && GetActivity() != ACT_HEADCRAB_BURROW_OUT &&
		GetActivity() != ACT_HEADCRAB_BURROW_IN)
	{
		DevMsg("Headcrab failed to unburrow properly!\n");
		SetBurrowed(false);
	}
}

// --- the leap check -----------------------------------------------------------------------------------------

int CBaseHeadcrab::RangeAttack1Conditions(float dot, float distance)
{
	// Returning 0 reports no condition at all, neither a possible leap nor a reason against it.
	if (Now() < m_flNextAttack || !(GetFlags() & FL_ONGROUND))
		return 0;
	// A buried crab skips the facing test and may attack in any direction. For others 0.65 is the
	// cosine of about 49 degrees.
	if (!m_bBurrowed && dot < 0.65f)
		return COND_NOT_FACING_ATTACK;
	// The limits themselves are allowed: 48 and 256 pass, 47 is too close and 257 too far.
	if (distance < 48.0f)
		return COND_TOO_CLOSE_TO_ATTACK;
	if (distance > 256.0f)
		return COND_TOO_FAR_TO_ATTACK;
	// Without an enemy the sight and clearance tests are skipped, and the checks above decide
	// alone.
	if (CBaseEntity* enemy = GetEnemy())
	{
		TraceResult trace;
		UTIL_TraceLine(EyePosition(), enemy->EyePosition(), HITS_SOLID, this, GetCollisionGroup(), &trace);
		// The line must end on the enemy itself. A bullseye is also accepted when the trace runs
		// its full length without hitting anything.
		const bool bullseyeClear = enemy->Classify() == CLASS_BULLSEYE && trace.fraction == 1.0f;
		if (trace.m_pEnt != enemy && !bullseyeClear)
			return 0;
		// For an enemy whose eyes are more than 36 units above the crab's origin, the first 8
		// units of the way up are checked with the full hull, so that the crab does not leap into
		// something right above it.
		if (enemy->EyePosition().z - 36.0f > GetAbsOrigin().z)
		{
			// One unit up, which keeps the hull from starting on the floor the crab stands on.
			const Vector start = GetAbsOrigin() + Vector(0, 0, 1);
			Vector towards = enemy->EyePosition() - start;
			NormalizeVector(towards);
			UTIL_TraceHull(start, start + towards * 8.0f, CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(),
						   HITS_PLAYERSOLID, this, GetCollisionGroup(), &trace);
			// Touching the enemy is the aim of the leap and does not count as an obstacle.
			if (trace.m_pEnt && trace.m_pEnt != enemy)
				return COND_TOO_CLOSE_TO_ATTACK;
		}
	}
	return COND_CAN_RANGE_ATTACK1;
}

// --- choice ---------------------------------------------------------------------------------------------------

int CBaseHeadcrab::SelectSchedule()
{
	// Comes before everything else and clears the request as it is read, so the crawl is chosen
	// once for each request.
	if (m_bCrawlFromCanister)
	{
		m_bCrawlFromCanister = false;
		return SCHED_HEADCRAB_CRAWL_FROM_CANISTER;
	}
	// While hidden or waiting to be seen, the crab either comes out or stays put; nothing further
	// down is considered.
	if (m_bHidden || (m_spawnflags & SF_NPC_WAIT_TILL_SEEN))
	{
		if (HasCondition(COND_HEADCRAB_UNHIDE))
			return SCHED_HEADCRAB_UNHIDE;
		return m_bBurrowed ? static_cast<int>(SCHED_HEADCRAB_BURROW_WAIT) : static_cast<int>(SCHED_IDLE_STAND);
	}
	// Decided before water and forbidden ground, so a buried crab reacts to nothing but a possible
	// attack.
	if (m_bBurrowed)
		return HasCondition(COND_CAN_RANGE_ATTACK1) ? SCHED_HEADCRAB_BURROW_OUT : SCHED_HEADCRAB_BURROW_WAIT;
	if (HasCondition(COND_HEADCRAB_IN_WATER))
		return SCHED_HEADCRAB_DROWN;
	if (HasCondition(COND_HEADCRAB_ILLEGAL_GROUNDENT))
		return SCHED_HEADCRAB_HOP_RANDOMLY;
	if (HasCondition(COND_HEADCRAB_BARNACLED))
		return SCHED_HEADCRAB_BARNACLED;
	if (m_NPCState == NPC_STATE_ALERT)
	{
		if (HasCondition(COND_LIGHT_DAMAGE) || HasCondition(COND_HEAVY_DAMAGE))
		{
			// The limit depends on the field of view: a value of 0.5 gives (1 - 0.5) * 60 = 30
			// degrees of remaining turn. A crab that neither passes this nor has a flinch sequence
			// falls through to the checks below.
			if (std::fabs(GetMotor()->DeltaIdealYaw()) < (1.0f - m_flFieldOfView) * 60.0f)
				return SCHED_TAKE_COVER_FROM_ORIGIN;
			if (HaveSequenceForActivity(ACT_SMALL_FLINCH))
			{
				m_flNextFlinchTime = Now() + EngineRandomFloat(1.0f, 3.0f);
				return SCHED_SMALL_FLINCH;
			}
		}
		else if (HasCondition(COND_HEAR_DANGER) || HasCondition(COND_HEAR_PLAYER) || HasCondition(COND_HEAR_WORLD) ||
				 HasCondition(COND_HEAR_COMBAT))
		{
			return SCHED_ALERT_FACE_BESTSOUND;
		}
		else
		{
			// An alert crab with neither damage nor a sound ends here and does not reach the
			// floating, hint or base class choices.
			return SCHED_PATROL_WALK;
		}
	}
	if (HasCondition(COND_FLOATING_OFF_GROUND))
	{
		// Puts the gravity scale back to full, since the drowning task may have lowered it, and
		// drops the ground so that the crab really falls.
		SetGravity(1.0f);
		SetGroundEntity(nullptr);
		return SCHED_FALL_TO_GROUND;
	}
	// With a burrow hint the crab keeps heading for that burrow while it has no enemy or the enemy
	// is more than 256 units away. A nearer enemy makes it give up the hint and choose as usual.
	if (CAI_Hint* hint = GetHintNode(); hint && hint->HintType() == kHeadcrabSchedulesHintHeadcrabBurrow)
	{
		CBaseEntity* enemy = GetEnemy();
		if (!enemy || (enemy->GetAbsOrigin() - GetAbsOrigin()).Length() > 256.0f)
			return SCHED_HEADCRAB_RUN_TO_SPECIFIC_BURROW;
		ClearHintNode();
	}
	const int schedule = BaseClass::SelectSchedule();
	// The base class can choose the flinch too, so the same pause of 1 to 3 seconds is set here as
	// in the alert branch.
	if (schedule == SCHED_SMALL_FLINCH)
		m_flNextFlinchTime = Now() + EngineRandomFloat(1.0f, 3.0f);
	return schedule;
}

// Schedules named here become the crab's own versions; the rest, and a failed chase without a
// visible enemy, go to the base class.
int CBaseHeadcrab::TranslateSchedule(int scheduleType)
{
	switch (scheduleType)
	{
	case SCHED_WAKE_ANGRY:
		return HaveSequenceForActivity(ACT_HEADCRAB_THREAT_DISPLAY) ? SCHED_HEADCRAB_WAKE_ANGRY
																	: SCHED_HEADCRAB_WAKE_ANGRY_NO_DISPLAY;
	case SCHED_CHASE_ENEMY_FAILED:
		if (CBaseEntity* enemy = GetEnemy(); enemy && HasCondition(COND_SEE_ENEMY))
		{
			const float height = enemy->GetAbsOrigin().z - GetAbsOrigin().z;
			// Harassing is for a visible enemy on a ledge. One 200 units up and 300 away sideways
			// is harassed; at 100 up, or at 400 sideways, the crab patrols.
			if (height < 128.0f || height > 512.0f)
				return SCHED_COMBAT_PATROL;
			// Still holds the height difference; Length2D below is what leaves it out.
			const Vector flat = enemy->GetAbsOrigin() - GetAbsOrigin();
			return flat.Length2D() <= 384.0f ? static_cast<int>(SCHED_HEADCRAB_HARASS_ENEMY)
											  : static_cast<int>(SCHED_COMBAT_PATROL);
		}
		break;
	case SCHED_FAIL_TAKE_COVER:
		return SCHED_ALERT_FACE;
	case SCHED_RANGE_ATTACK1:
		return SCHED_HEADCRAB_RANGE_ATTACK1;
	case SCHED_FALL_TO_GROUND:
		return SCHED_HEADCRAB_FALL_TO_GROUND;
	default:
		break;
	}
	return BaseClass::TranslateSchedule(scheduleType);
}

int CBaseHeadcrab::SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode)
{
	const bool backAway = failedSchedule == SCHED_BACK_AWAY_FROM_ENEMY;
	// A crab that sees its enemy but finds no place to back away to attacks instead.
	if (backAway && failedTask == TASK_FIND_BACKAWAY_FROM_SAVEPOSITION && HasCondition(COND_SEE_ENEMY))
		return SCHED_RANGE_ATTACK1;
	if (backAway || failedSchedule == SCHED_PATROL_WALK || failedSchedule == SCHED_COMBAT_PATROL)
	{
		// Flagged as on the ground yet with no ground below, it cannot walk off, so it hops.
		if ((GetFlags() & FL_ONGROUND) && !HasGroundBelow())
			return SCHED_HEADCRAB_HOP_RANDOMLY;
	}
	return BaseClass::SelectFailSchedule(failedSchedule, failedTask, taskFailCode);
}

// --- tasks ----------------------------------------------------------------------------------------------------

void CBaseHeadcrab::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_HEADCRAB_HOP_OFF_NPC:
	{
		CBaseEntity* ground = GetGroundEntity();
		// Nothing to hop off any more, so the task is already done.
		if (!ground)
		{
			TaskComplete();
			return;
		}
		if (IPhysicsObject* object = ground->VPhysicsGetObject(); object && (object->GetGameFlags() & kHeadcrabSchedulesHeldByPlayer))
			CreatePhysicsNPCSolver(this, ground, true, 0.5f);
		int x = 0, y = 0;
		// Draws again until x and y are not both 0, as a zero vector has no direction to
		// normalise.
		while (x == 0 && y == 0)
		{
			x = EngineRandomInt(-1, 1);
			y = EngineRandomInt(-1, 1);
		}
		Vector direction(static_cast<float>(x), static_cast<float>(y), 0.0f);
		// Makes diagonal hops as fast as straight ones: (1, 1) gives about 141 on each axis, 200
		// sideways in total, plus 200 upwards.
		NormalizeVector(direction);
		SetGroundEntity(nullptr);
		NudgeUp();
		SetAbsVelocity(direction * 200.0f + Vector(0, 0, 200));
		return;
	}
	case TASK_HEADCRAB_DROWN:
	{
		// A gravity of nothing (or less) leaves it where it floats rather than dividing by it.
		const float gravity = CreatureGravity();
		// The scale cancels out the world's gravity, leaving an effective pull of 80: at a gravity
		// of 800 it is 0.1, at 600 about 0.133.
		SetGravity(gravity > 0.0f ? 80.0f / gravity : 0.0f);
		m_flTimeDrown = Now() + 4.0f;
		return;
	}
	case TASK_HEADCRAB_WAIT_FOR_BARNACLE_KILL:
		// The drowning timer doubles as the time of the next pain sound. Set to now, it lets the
		// first RunTask cry out at once.
		m_flTimeDrown = Now();
		return;
	case TASK_HEADCRAB_UNHIDE:
		// Clearing the flag also lets GatherConditions reach the base class again and
		// PrescheduleThink start the fade.
		m_bHidden = false;
		RemoveSolidFlags(SOLIDF_NOT_SOLID);
		RemoveEffects(EFFECTF_NODRAW);
		TaskComplete();
		return;
	case TASK_HEADCRAB_HARASS_HOP:
	{
		if (!GetEnemy())
		{
			TaskFail("No enemy");
			return;
		}
		Vector forward, up;
		AnglesToVectors(GetLocalAngles(), &forward, nullptr, &up);
		const float rise = EngineRandomFloat(80.0f, 150.0f);
		const float ahead = EngineRandomFloat(32.0f, 80.0f);
		// Commits to a spot 80 to 150 units up and 32 to 80 ahead of the crab, not to the enemy's
		// position. RunTask ends the hop when the sequence has finished.
		m_vecCommittedJumpPos = GetAbsOrigin() + up * rise + forward * ahead;
		m_bCommittedToJump = true;
		SetIdealActivity(ACT_RANGE_ATTACK1);
		return;
	}
	case TASK_RANGE_ATTACK1:
		SetIdealActivity(ACT_RANGE_ATTACK1);
		return;
	case TASK_HEADCRAB_FIND_BURROW_IN_POINT:
		// The task's number in the schedule text is the search distance, 512 in
		// SCHED_HEADCRAB_RUN_TO_BURROW_IN.
		if (FindBurrow(GetAbsOrigin(), task->flTaskData, true))
			TaskComplete();
		else
			TaskFail("TASK_HEADCRAB_FIND_BURROW_IN_POINT: Unable to find burrow in position\n");
		return;
	case TASK_HEADCRAB_BURROW:
		AddSpawnFlags(SF_NPC_GAG);
		TaskComplete();
		return;
	case TASK_HEADCRAB_UNBURROW:
		Unburrow();
		TaskComplete();
		return;
	case TASK_HEADCRAB_BURROW_WAIT:
		return;
	case TASK_HEADCRAB_CHECK_FOR_UNBURROW:
		// Done at once if the place is free; otherwise the task stays open and RunTask tries
		// again.
		if (ValidBurrowPoint(GetAbsOrigin()))
		{
			RemoveSpawnFlags(SF_NPC_GAG);
			RemoveSolidFlags(SOLIDF_NOT_SOLID);
			TaskComplete();
		}
		return;
	case TASK_HEADCRAB_JUMP_FROM_CANISTER:
		JumpFromCanister();
		return;
	case TASK_HEADCRAB_CLIMB_FROM_CANISTER:
		ClimbFromCanister();
		return;
	default:
		BaseClass::StartTask(task);
	}
}

void CBaseHeadcrab::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_HEADCRAB_HOP_OFF_NPC:
		// The on-ground flag marks the landing. Until then the crab turns towards where it is
		// flying.
		if (GetFlags() & FL_ONGROUND)
			TaskComplete();
		else
			GetMotor()->SetIdealYawToTarget(GetAbsOrigin() + GetAbsVelocity(), -1.0f);
		return;
	case TASK_HEADCRAB_DROWN:
		// Twice the current health, so a crab with 10 left takes 20.
		if (Now() > m_flTimeDrown)
			TakeDamage(CTakeDamageInfo(this, this, GetHealth() * 2.0f, kDamageDrown));
		return;
	case TASK_HEADCRAB_WAIT_FOR_BARNACLE_KILL:
		if (Now() >= m_flTimeDrown)
		{
			PainSound(nullptr);
			m_flTimeDrown = Now() + EngineRandomFloat(1.0f, 2.0f);
		}
		return;
	case TASK_RANGE_ATTACK1:
	case TASK_RANGE_ATTACK2:
	case TASK_HEADCRAB_HARASS_HOP:
		// Shared end of leaps and harassing hops. The touch and think handlers are reset here, so
		// the leap's handlers do not outlive its animation.
		if (IsSequenceFinished())
		{
			TaskComplete();
			m_bMidJump = false;
			SetTouch(nullptr);
			SetThink(&CAI_BaseNPC::CallNPCThink);
			SetIdealActivity(ACT_IDLE);
		}
		return;
	case TASK_HEADCRAB_BURROW_WAIT:
		if (HasCondition(COND_CAN_RANGE_ATTACK1) || HasCondition(COND_CAN_RANGE_ATTACK2))
			TaskComplete();
		return;
	case TASK_HEADCRAB_CHECK_FOR_UNBURROW:
		// Retries are spaced by a random 0.5 to 1 second, so the place is not traced on every
		// think.
		if (Now() >= m_flBurrowTime)
		{
			if (ValidBurrowPoint(GetAbsOrigin()))
			{
				RemoveSpawnFlags(SF_NPC_GAG);
				RemoveSolidFlags(SOLIDF_NOT_SOLID);
				TaskComplete();
			}
			else
			{
				m_flBurrowTime = Now() + EngineRandomFloat(0.5f, 1.0f);
			}
		}
		return;
	case TASK_HEADCRAB_JUMP_FROM_CANISTER:
		GetMotor()->UpdateYaw();
		if (FacingIdeal())
			TaskComplete();
		return;
	case TASK_HEADCRAB_CLIMB_FROM_CANISTER:
		// The movement comes from the animation, so it is applied before the check for the
		// sequence's end.
		AutomaticMovement();
		if (IsSequenceFinished())
			TaskComplete();
		return;
	default:
		BaseClass::RunTask(task);
	}
}
