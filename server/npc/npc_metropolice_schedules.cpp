// The officer's state machine: its ids and schedule texts, the conditions it
// gathers, its interrupts, its schedule choice by state, the translation of
// the shared schedules into its own, and its own tasks.
#include <iterator>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_eventnames.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_tacticalservices.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/soundent.h"
#include "server/entity/globalstate.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/npc/npc_metropolice.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/gameplay/takedamageinfo.h"

extern ConVar metropolice_charge;
extern ConVar metropolice_move_and_melee;
extern ConVar metropolice_chase_use_follow;

namespace
{
constexpr int kSoundTypesHeard = 0xFFF1F;
constexpr int kSoundTypesTurnToward = 0x2005;
constexpr int kFlagNoTarget = 0x8000;
// Health at or below this share counts as low: with a maximum of 40, 30 is low and 31 is not.
constexpr float kLowHealthFraction = 0.75f;

using C = CNPC_MetroPolice;

// Parsed in this order; every name is registered before the first is read.
const char* const kPoliceScheduleTexts[] = {
	"Schedule SCHED_METROPOLICE_WAKE_ANGRY Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE"
	" TASK_FACE_ENEMY 0 Interrupts",
	"Schedule SCHED_METROPOLICE_HARASS Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0 TASK_WAIT_FACE_ENEMY 6"
	" TASK_METROPOLICE_HARASS 0 TASK_WAIT_PVS 0 Interrupts COND_CAN_RANGE_ATTACK1 COND_NEW_ENEMY",
	"Schedule SCHED_METROPOLICE_CHASE_ENEMY Tasks TASK_STOP_MOVING 0"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_METROPOLICE_ESTABLISH_LINE_OF_FIRE TASK_SET_TOLERANCE_DISTANCE 24"
	" TASK_GET_CHASE_PATH_TO_ENEMY 300 TASK_SPEAK_SENTENCE 6 TASK_RUN_PATH 0"
	" TASK_METROPOLICE_RESET_LEDGE_CHECK_TIME 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_FACE_ENEMY 0"
	" Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_ENEMY_UNREACHABLE COND_CAN_RANGE_ATTACK1"
	" COND_CAN_MELEE_ATTACK1 COND_CAN_RANGE_ATTACK2 COND_CAN_MELEE_ATTACK2 COND_TOO_CLOSE_TO_ATTACK"
	" COND_TASK_FAILED COND_LOST_ENEMY COND_BETTER_WEAPON_AVAILABLE COND_HEAR_DANGER",
	"Schedule SCHED_METROPOLICE_ESTABLISH_LINE_OF_FIRE Tasks"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_FAIL_ESTABLISH_LINE_OF_FIRE TASK_FACE_ENEMY 0"
	" TASK_SET_TOLERANCE_DISTANCE 48 TASK_GET_PATH_TO_ENEMY_LKP_LOS 0 TASK_SPEAK_SENTENCE 6 TASK_RUN_PATH 0"
	" TASK_METROPOLICE_RESET_LEDGE_CHECK_TIME 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_SET_SCHEDULE SCHEDULE:SCHED_COMBAT_FACE"
	" Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_CAN_RANGE_ATTACK1 COND_CAN_RANGE_ATTACK2"
	" COND_CAN_MELEE_ATTACK1 COND_CAN_MELEE_ATTACK2 COND_HEAR_DANGER COND_HEAVY_DAMAGE",
	"Schedule SCHED_METROPOLICE_DRAW_PISTOL Tasks TASK_STOP_MOVING 0"
	" TASK_PLAY_SEQUENCE_FACE_ENEMY ACTIVITY:ACT_METROPOLICE_DRAW_PISTOL TASK_WAIT_FACE_ENEMY 0.1 Interrupts",
	"Schedule SCHED_METROPOLICE_DEPLOY_MANHACK Tasks TASK_SPEAK_SENTENCE 5"
	" TASK_PLAY_SEQUENCE ACTIVITY:ACT_METROPOLICE_DEPLOY_MANHACK Interrupts",
	"Schedule SCHED_METROPOLICE_ADVANCE Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE_ANGRY"
	" TASK_FACE_ENEMY 0 TASK_WAIT_FACE_ENEMY 1 TASK_WAIT_FACE_ENEMY_RANDOM 3 TASK_GET_PATH_TO_ENEMY_LOS 0"
	" TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE_ANGRY TASK_FACE_ENEMY 0"
	" Interrupts COND_CAN_RANGE_ATTACK1 COND_ENEMY_DEAD",
	"Schedule SCHED_METROPOLICE_CHARGE Tasks TASK_STOP_MOVING 0"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_METROPOLICE_ADVANCE TASK_STORE_LASTPOSITION 0"
	" TASK_GET_CHASE_PATH_TO_ENEMY 300 TASK_RUN_PATH_FOR_UNITS 150 TASK_WAIT_FOR_MOVEMENT 0 TASK_FACE_ENEMY 0"
	" Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_LOST_ENEMY COND_CAN_MELEE_ATTACK1 COND_CAN_MELEE_ATTACK2"
	" COND_HEAR_DANGER COND_METROPOLICE_PLAYER_TOO_CLOSE",
	"Schedule SCHED_METROPOLICE_BURNING_RUN Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_METROPOLICE_BURNING_STAND"
	" TASK_SET_TOLERANCE_DISTANCE 24 TASK_GET_PATH_TO_ENEMY 0 TASK_RUN_PATH_TIMED 10"
	" TASK_METROPOLICE_DIE_INSTANTLY 0 Interrupts",
	// The burn type as its number: the loader reads a plain argument as a number, so its name would give 0.
	"Schedule SCHED_METROPOLICE_BURNING_STAND Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE_ON_FIRE TASK_WAIT 1.5"
	" TASK_METROPOLICE_DIE_INSTANTLY 8 TASK_WAIT 1.0 Interrupts",
	"Schedule SCHED_METROPOLICE_SMG_NORMAL_ATTACK Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0"
	" TASK_ANNOUNCE_ATTACK 1 TASK_METROPOLICE_STOP_FIRE_BURST 0 TASK_RANGE_ATTACK1 0"
	" Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_ENEMY_OCCLUDED"
	" COND_NO_PRIMARY_AMMO COND_HEAR_DANGER COND_WEAPON_BLOCKED_BY_FRIEND COND_WEAPON_SIGHT_OCCLUDED",
	"Schedule SCHED_METROPOLICE_SMG_BURST_ATTACK Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0"
	" TASK_ANNOUNCE_ATTACK 1 TASK_METROPOLICE_RELOAD_FOR_BURST 1.4 TASK_METROPOLICE_AIM_STITCH_AT_PLAYER 1.4"
	" TASK_METROPOLICE_BURST_ATTACK 0 TASK_FACE_ENEMY 0 Interrupts COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE"
	" COND_NO_PRIMARY_AMMO COND_HEAR_DANGER COND_WEAPON_BLOCKED_BY_FRIEND",
	"Schedule SCHED_METROPOLICE_AIM_STITCH_AT_AIRBOAT Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0"
	" TASK_ANNOUNCE_ATTACK 1 TASK_METROPOLICE_RELOAD_FOR_BURST 2.5 TASK_METROPOLICE_AIM_STITCH_AT_AIRBOAT 2.5"
	" TASK_METROPOLICE_BURST_ATTACK 0 TASK_FACE_ENEMY 0 Interrupts COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE"
	" COND_NO_PRIMARY_AMMO COND_HEAR_DANGER COND_WEAPON_BLOCKED_BY_FRIEND",
	"Schedule SCHED_METROPOLICE_AIM_STITCH_IN_FRONT_OF_AIRBOAT Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0"
	" TASK_ANNOUNCE_ATTACK 1 TASK_METROPOLICE_RELOAD_FOR_BURST 2.5"
	" TASK_METROPOLICE_AIM_STITCH_IN_FRONT_OF_AIRBOAT 2.5 TASK_METROPOLICE_BURST_ATTACK 0 TASK_FACE_ENEMY 0"
	" Interrupts COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_NO_PRIMARY_AMMO COND_HEAR_DANGER"
	" COND_WEAPON_BLOCKED_BY_FRIEND",
	"Schedule SCHED_METROPOLICE_AIM_STITCH_TIGHTLY Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0"
	" TASK_ANNOUNCE_ATTACK 1 TASK_METROPOLICE_RELOAD_FOR_BURST 1.0 TASK_METROPOLICE_AIM_STITCH_TIGHTLY 1.0"
	" TASK_METROPOLICE_BURST_ATTACK 0 TASK_FACE_ENEMY 0 Interrupts COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE"
	" COND_NO_PRIMARY_AMMO COND_HEAR_DANGER COND_WEAPON_BLOCKED_BY_FRIEND",
	"Schedule SCHED_METROPOLICE_AIM_STITCH_ALONG_SIDE_OF_AIRBOAT Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0"
	" TASK_ANNOUNCE_ATTACK 1 TASK_METROPOLICE_RELOAD_FOR_BURST 2.5"
	" TASK_METROPOLICE_AIM_STITCH_ALONG_SIDE_OF_AIRBOAT 2.5 TASK_METROPOLICE_BURST_ATTACK 0 TASK_FACE_ENEMY 0"
	" Interrupts COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_NO_PRIMARY_AMMO COND_HEAR_DANGER"
	" COND_WEAPON_BLOCKED_BY_FRIEND",
	"Schedule SCHED_METROPOLICE_AIM_STITCH_BEHIND_AIRBOAT Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0"
	" TASK_ANNOUNCE_ATTACK 1 TASK_METROPOLICE_RELOAD_FOR_BURST 2.5 TASK_METROPOLICE_AIM_STITCH_BEHIND_AIRBOAT 2.5"
	" TASK_METROPOLICE_BURST_ATTACK 0 TASK_FACE_ENEMY 0 Interrupts COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE"
	" COND_NO_PRIMARY_AMMO COND_HEAR_DANGER COND_WEAPON_BLOCKED_BY_FRIEND",
	"Schedule SCHED_METROPOLICE_ESTABLISH_STITCH_LINE_OF_FIRE Tasks"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_FAIL_ESTABLISH_LINE_OF_FIRE TASK_FACE_ENEMY 0"
	" TASK_SET_TOLERANCE_DISTANCE 48 TASK_METROPOLICE_GET_PATH_TO_STITCH 0 TASK_RUN_PATH 0"
	" TASK_WAIT_FOR_MOVEMENT 0 TASK_SET_SCHEDULE SCHEDULE:SCHED_COMBAT_FACE"
	" Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_HEAR_DANGER COND_HEAVY_DAMAGE",
	"Schedule SCHED_METROPOLICE_INVESTIGATE_SOUND Tasks TASK_STOP_MOVING 0 TASK_STORE_LASTPOSITION 0"
	" TASK_METROPOLICE_GET_PATH_TO_BESTSOUND_LOS 0 TASK_FACE_IDEAL 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" TASK_STOP_MOVING 0 TASK_WAIT 5 TASK_GET_PATH_TO_LASTPOSITION 0 TASK_WALK_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" TASK_STOP_MOVING 0 TASK_CLEAR_LASTPOSITION 0 TASK_FACE_REASONABLE 0"
	" Interrupts COND_NEW_ENEMY COND_SEE_FEAR COND_SEE_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER",
	"Schedule SCHED_METROPOLICE_WARN_AND_ARREST_ENEMY Tasks"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_METROPOLICE_ENEMY_RESISTING_ARREST TASK_STOP_MOVING 0"
	" TASK_PLAY_SEQUENCE_FACE_ENEMY ACTIVITY:ACT_IDLE_ANGRY TASK_SPEAK_SENTENCE 0 TASK_METROPOLICE_ARREST_ENEMY 0.5"
	" TASK_STORE_ENEMY_POSITION_IN_SAVEPOSITION 0 TASK_METROPOLICE_ARREST_ENEMY 1"
	" TASK_METROPOLICE_WAIT_FOR_SENTENCE 1 TASK_SPEAK_SENTENCE 1 TASK_METROPOLICE_LEAD_ARREST_ENEMY 5"
	" TASK_METROPOLICE_ARREST_ENEMY 2 TASK_METROPOLICE_WAIT_FOR_SENTENCE 1 TASK_SPEAK_SENTENCE 3"
	" TASK_METROPOLICE_ARREST_ENEMY 1.5 TASK_METROPOLICE_WAIT_FOR_SENTENCE 2 TASK_METROPOLICE_SIGNAL_FIRING_TIME 0"
	" Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_ENEMY_DEAD"
	" COND_METROPOLICE_ENEMY_RESISTING_ARREST",
	"Schedule SCHED_METROPOLICE_ARREST_ENEMY Tasks"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_METROPOLICE_ENEMY_RESISTING_ARREST TASK_GET_PATH_TO_ENEMY_LOS 0"
	" TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_STOP_MOVING 0"
	" TASK_PLAY_SEQUENCE_FACE_ENEMY ACTIVITY:ACT_IDLE_ANGRY TASK_METROPOLICE_WAIT_FOR_SENTENCE 0"
	" TASK_SPEAK_SENTENCE 4 TASK_METROPOLICE_ARREST_ENEMY 30"
	" Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_ENEMY_DEAD"
	" COND_METROPOLICE_ENEMY_RESISTING_ARREST COND_WEAPON_BLOCKED_BY_FRIEND COND_WEAPON_SIGHT_OCCLUDED",
	"Schedule SCHED_METROPOLICE_ENEMY_RESISTING_ARREST Tasks TASK_METROPOLICE_SIGNAL_FIRING_TIME 0 Interrupts",
	"Schedule SCHED_METROPOLICE_SHOVE Tasks TASK_STOP_MOVING 0 TASK_FACE_PLAYER 0.1"
	" TASK_METROPOLICE_ACTIVATE_BATON 1 TASK_PLAY_SEQUENCE ACTIVITY:ACT_PUSH_PLAYER Interrupts",
	"Schedule SCHED_METROPOLICE_ACTIVATE_BATON Tasks TASK_STOP_MOVING 0 TASK_FACE_TARGET 0"
	" TASK_METROPOLICE_ACTIVATE_BATON 1 Interrupts",
	"Schedule SCHED_METROPOLICE_DEACTIVATE_BATON Tasks TASK_STOP_MOVING 0 TASK_METROPOLICE_ACTIVATE_BATON 0"
	" Interrupts",
	"Schedule SCHED_METROPOLICE_ALERT_FACE_BESTSOUND Tasks TASK_SPEAK_SENTENCE 7"
	" TASK_SET_SCHEDULE SCHEDULE:SCHED_ALERT_FACE_BESTSOUND Interrupts",
	"Schedule SCHED_METROPOLICE_RETURN_TO_PRECHASE Tasks TASK_WAIT_RANDOM 1 TASK_METROPOLICE_GET_PATH_TO_PRECHASE 0"
	" TASK_WALK_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_STOP_MOVING 0 TASK_METROPOLICE_CLEAR_PRECHASE 0"
	" Interrupts COND_NEW_ENEMY COND_CAN_MELEE_ATTACK1 COND_CAN_MELEE_ATTACK2 COND_TASK_FAILED COND_LOST_ENEMY"
	" COND_HEAR_DANGER",
	"Schedule SCHED_METROPOLICE_SMASH_PROP Tasks TASK_GET_PATH_TO_TARGET 0 TASK_MOVE_TO_TARGET_RANGE 50"
	" TASK_FACE_TARGET 0 TASK_ANNOUNCE_ATTACK 1 TASK_PLAY_SEQUENCE ACTIVITY:ACT_MELEE_ATTACK1"
	" Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD",
};

// Animation events and activities that belong to this class. They get their ids in
// RegisterPoliceNames, which has to run before the schedule texts are parsed, since those texts
// name some of the activities.
const char* const kPoliceEvents[] = {"AE_METROPOLICE_BATON_ON", "AE_METROPOLICE_BATON_OFF", "AE_METROPOLICE_SHOVE",
									  "AE_METROPOLICE_START_DEPLOY"};
const char* const kPoliceActivities[] = {
	"ACT_METROPOLICE_DRAW_PISTOL", "ACT_METROPOLICE_DEPLOY_MANHACK", "ACT_METROPOLICE_FLINCH_BEHIND",
	"ACT_PUSH_PLAYER",			   "ACT_MELEE_ATTACK_THRUST",		 "ACT_ACTIVATE_BATON",
	"ACT_DEACTIVATE_BATON",		   "ACT_WALK_BATON",				 "ACT_IDLE_ANGRY_BATON"};
const AI_DefaultSymbol kPoliceSlots[] = {
	{"SQUAD_SLOT_POLICE_CHARGE_ENEMY", C::SQUAD_SLOT_POLICE_CHARGE_ENEMY},
	{"SQUAD_SLOT_POLICE_HARASS", C::SQUAD_SLOT_POLICE_HARASS},
	{"SQUAD_SLOT_POLICE_DEPLOY_MANHACK", C::SQUAD_SLOT_POLICE_DEPLOY_MANHACK},
	{"SQUAD_SLOT_POLICE_ATTACK_OCCLUDER1", C::SQUAD_SLOT_POLICE_ATTACK_OCCLUDER1},
	{"SQUAD_SLOT_POLICE_ATTACK_OCCLUDER2", C::SQUAD_SLOT_POLICE_ATTACK_OCCLUDER2},
	{"SQUAD_SLOT_POLICE_ARREST_ENEMY", C::SQUAD_SLOT_POLICE_ARREST_ENEMY},
};

// These ids stay 0 until RegisterPoliceNames hands them out. The static accessors further down
// return whatever is stored at that moment.
int g_interactionStitch = 0;
int g_interactionIdleChatter = 0;
int g_interactionSentence = 0;

// Runs again after each reload of the schedules. Activities already known keep their ids, but the
// three interaction ids are drawn anew each time, so callers should ask the accessors and not keep
// a copy.
void RegisterPoliceNames()
{
	for (const char* name : kPoliceEvents)
		AI_DeclarePrivateEvent(name);
	for (const char* name : kPoliceActivities)
	{
		int id = ActivityList_IndexForName(name);
		// A negative index means that the name is unknown. An existing id is reused, so that two
		// classes naming the same activity agree on it.
		if (id < 0)
			id = ActivityList_RegisterPrivateActivity(name);
		// A second entry under the same name is avoided by looking it up first.
		if (CAI_BaseNPC::GetActivityID(name) < 0)
			CAI_BaseNPC::AddActivityToNameTable(name, id);
	}
	g_interactionStitch = CBaseCombatCharacter::NewInteractionId();
	g_interactionIdleChatter = CBaseCombatCharacter::NewInteractionId();
	g_interactionSentence = CBaseCombatCharacter::NewInteractionId();
}

// The schedule object keeps pointers to these two spaces, so they need to live as long as it does.
CAI_ClassScheduleIdSpace g_policeSpace;
CAI_LocalIdSpace g_policeSlotSpace;

// The object is built on the first call, not at program start, so it does not depend on the order
// in which globals of different source files are constructed. The tables tie each name in the
// texts to its enum value; a new schedule, task or condition needs its entry here as well as in
// the enum.
CAI_ClassSchedules& PoliceSchedules()
{
	static CAI_ClassSchedules schedules(
		"CNPC_MetroPolice", &g_policeSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_METROPOLICE_WAKE_ANGRY", C::SCHED_METROPOLICE_WAKE_ANGRY},
			{"SCHED_METROPOLICE_HARASS", C::SCHED_METROPOLICE_HARASS},
			{"SCHED_METROPOLICE_CHASE_ENEMY", C::SCHED_METROPOLICE_CHASE_ENEMY},
			{"SCHED_METROPOLICE_ESTABLISH_LINE_OF_FIRE", C::SCHED_METROPOLICE_ESTABLISH_LINE_OF_FIRE},
			{"SCHED_METROPOLICE_DRAW_PISTOL", C::SCHED_METROPOLICE_DRAW_PISTOL},
			{"SCHED_METROPOLICE_DEPLOY_MANHACK", C::SCHED_METROPOLICE_DEPLOY_MANHACK},
			{"SCHED_METROPOLICE_ADVANCE", C::SCHED_METROPOLICE_ADVANCE},
			{"SCHED_METROPOLICE_CHARGE", C::SCHED_METROPOLICE_CHARGE},
			{"SCHED_METROPOLICE_BURNING_RUN", C::SCHED_METROPOLICE_BURNING_RUN},
			{"SCHED_METROPOLICE_BURNING_STAND", C::SCHED_METROPOLICE_BURNING_STAND},
			{"SCHED_METROPOLICE_SMG_NORMAL_ATTACK", C::SCHED_METROPOLICE_SMG_NORMAL_ATTACK},
			{"SCHED_METROPOLICE_SMG_BURST_ATTACK", C::SCHED_METROPOLICE_SMG_BURST_ATTACK},
			{"SCHED_METROPOLICE_AIM_STITCH_AT_AIRBOAT", C::SCHED_METROPOLICE_AIM_STITCH_AT_AIRBOAT},
			{"SCHED_METROPOLICE_AIM_STITCH_IN_FRONT_OF_AIRBOAT", C::SCHED_METROPOLICE_AIM_STITCH_IN_FRONT_OF_AIRBOAT},
			{"SCHED_METROPOLICE_AIM_STITCH_TIGHTLY", C::SCHED_METROPOLICE_AIM_STITCH_TIGHTLY},
			{"SCHED_METROPOLICE_AIM_STITCH_ALONG_SIDE_OF_AIRBOAT", C::SCHED_METROPOLICE_AIM_STITCH_ALONG_SIDE_OF_AIRBOAT},
			{"SCHED_METROPOLICE_AIM_STITCH_BEHIND_AIRBOAT", C::SCHED_METROPOLICE_AIM_STITCH_BEHIND_AIRBOAT},
			{"SCHED_METROPOLICE_ESTABLISH_STITCH_LINE_OF_FIRE", C::SCHED_METROPOLICE_ESTABLISH_STITCH_LINE_OF_FIRE},
			{"SCHED_METROPOLICE_INVESTIGATE_SOUND", C::SCHED_METROPOLICE_INVESTIGATE_SOUND},
			{"SCHED_METROPOLICE_WARN_AND_ARREST_ENEMY", C::SCHED_METROPOLICE_WARN_AND_ARREST_ENEMY},
			{"SCHED_METROPOLICE_ARREST_ENEMY", C::SCHED_METROPOLICE_ARREST_ENEMY},
			{"SCHED_METROPOLICE_ENEMY_RESISTING_ARREST", C::SCHED_METROPOLICE_ENEMY_RESISTING_ARREST},
			{"SCHED_METROPOLICE_SHOVE", C::SCHED_METROPOLICE_SHOVE},
			{"SCHED_METROPOLICE_ACTIVATE_BATON", C::SCHED_METROPOLICE_ACTIVATE_BATON},
			{"SCHED_METROPOLICE_DEACTIVATE_BATON", C::SCHED_METROPOLICE_DEACTIVATE_BATON},
			{"SCHED_METROPOLICE_ALERT_FACE_BESTSOUND", C::SCHED_METROPOLICE_ALERT_FACE_BESTSOUND},
			{"SCHED_METROPOLICE_RETURN_TO_PRECHASE", C::SCHED_METROPOLICE_RETURN_TO_PRECHASE},
			{"SCHED_METROPOLICE_SMASH_PROP", C::SCHED_METROPOLICE_SMASH_PROP},
		},
		{
			{"TASK_METROPOLICE_HARASS", C::TASK_METROPOLICE_HARASS},
			{"TASK_METROPOLICE_DIE_INSTANTLY", C::TASK_METROPOLICE_DIE_INSTANTLY},
			{"TASK_METROPOLICE_BURST_ATTACK", C::TASK_METROPOLICE_BURST_ATTACK},
			{"TASK_METROPOLICE_STOP_FIRE_BURST", C::TASK_METROPOLICE_STOP_FIRE_BURST},
			{"TASK_METROPOLICE_AIM_STITCH_AT_PLAYER", C::TASK_METROPOLICE_AIM_STITCH_AT_PLAYER},
			{"TASK_METROPOLICE_AIM_STITCH_AT_AIRBOAT", C::TASK_METROPOLICE_AIM_STITCH_AT_AIRBOAT},
			{"TASK_METROPOLICE_AIM_STITCH_TIGHTLY", C::TASK_METROPOLICE_AIM_STITCH_TIGHTLY},
			{"TASK_METROPOLICE_AIM_STITCH_IN_FRONT_OF_AIRBOAT", C::TASK_METROPOLICE_AIM_STITCH_IN_FRONT_OF_AIRBOAT},
			{"TASK_METROPOLICE_AIM_STITCH_ALONG_SIDE_OF_AIRBOAT", C::TASK_METROPOLICE_AIM_STITCH_ALONG_SIDE_OF_AIRBOAT},
			{"TASK_METROPOLICE_AIM_STITCH_BEHIND_AIRBOAT", C::TASK_METROPOLICE_AIM_STITCH_BEHIND_AIRBOAT},
			{"TASK_METROPOLICE_RELOAD_FOR_BURST", C::TASK_METROPOLICE_RELOAD_FOR_BURST},
			{"TASK_METROPOLICE_GET_PATH_TO_STITCH", C::TASK_METROPOLICE_GET_PATH_TO_STITCH},
			{"TASK_METROPOLICE_RESET_LEDGE_CHECK_TIME", C::TASK_METROPOLICE_RESET_LEDGE_CHECK_TIME},
			{"TASK_METROPOLICE_GET_PATH_TO_BESTSOUND_LOS", C::TASK_METROPOLICE_GET_PATH_TO_BESTSOUND_LOS},
			{"TASK_METROPOLICE_ARREST_ENEMY", C::TASK_METROPOLICE_ARREST_ENEMY},
			{"TASK_METROPOLICE_LEAD_ARREST_ENEMY", C::TASK_METROPOLICE_LEAD_ARREST_ENEMY},
			{"TASK_METROPOLICE_SIGNAL_FIRING_TIME", C::TASK_METROPOLICE_SIGNAL_FIRING_TIME},
			{"TASK_METROPOLICE_ACTIVATE_BATON", C::TASK_METROPOLICE_ACTIVATE_BATON},
			{"TASK_METROPOLICE_WAIT_FOR_SENTENCE", C::TASK_METROPOLICE_WAIT_FOR_SENTENCE},
			{"TASK_METROPOLICE_GET_PATH_TO_PRECHASE", C::TASK_METROPOLICE_GET_PATH_TO_PRECHASE},
			{"TASK_METROPOLICE_CLEAR_PRECHASE", C::TASK_METROPOLICE_CLEAR_PRECHASE},
		},
		{
			{"COND_METROPOLICE_ON_FIRE", C::COND_METROPOLICE_ON_FIRE},
			{"COND_METROPOLICE_ENEMY_RESISTING_ARREST", C::COND_METROPOLICE_ENEMY_RESISTING_ARREST},
			{"COND_METROPOLICE_PLAYER_TOO_CLOSE", C::COND_METROPOLICE_PLAYER_TOO_CLOSE},
			{"COND_METROPOLICE_CHANGE_BATON_STATE", C::COND_METROPOLICE_CHANGE_BATON_STATE},
			{"COND_METROPOLICE_PHYSOBJECT_ASSAULT", C::COND_METROPOLICE_PHYSOBJECT_ASSAULT},
		},
		std::vector<const char*>(std::begin(kPoliceScheduleTexts), std::end(kPoliceScheduleTexts)));
	// The static flag makes the slot table go in once, on the first call. The comma expression is
	// there only to give the initializer a value.
	static const bool slotsNamed =
		(schedules.SetSquadSlots(&g_policeSlotSpace,
								 std::vector<AI_DefaultSymbol>(std::begin(kPoliceSlots), std::end(kPoliceSlots))),
		 true);
	(void)slotsNamed;
	return schedules;
}
} // namespace

// Names first, then the texts that use them. The load count tells whether the schedules were
// loaded anew since the names were last registered; -1 differs from a count of 0, so the first
// call registers too.
bool CNPC_MetroPolice::EnsureClassRegistered()
{
	static int namedAtLoad = -1;
	if (namedAtLoad != g_AI_SchedulesManager.LoadCount())
	{
		namedAtLoad = g_AI_SchedulesManager.LoadCount();
		RegisterPoliceNames();
	}
	return PoliceSchedules().EnsureLoaded();
}

int CNPC_MetroPolice::InteractionStitch() { return g_interactionStitch; }
int CNPC_MetroPolice::InteractionIdleChatter() { return g_interactionIdleChatter; }
int CNPC_MetroPolice::InteractionSentence() { return g_interactionSentence; }

// Uses the shared id instead of one of its own, so that a sender that knows only the base
// character class reaches the officer as well.
int CNPC_MetroPolice::InteractionHitByPlayerThrownPhysObj()
{
	return CBaseCombatCharacter::InteractionHitByPlayerThrownObject();
}

const char* CNPC_MetroPolice::SquadSlotName(int slot) const
{
	return SquadSlotNameThrough(g_policeSlotSpace, slot);
}

// Registers first, so that a caller who asks early gets a space with its ids filled in.
CAI_ClassScheduleIdSpace* CNPC_MetroPolice::GetClassScheduleIdSpace()
{
	EnsureClassRegistered();
	return &g_policeSpace;
}

bool CNPC_MetroPolice::AreClassSchedulesLoaded() { return EnsureClassRegistered(); }

// --- conditions and interrupts ----------------------------------------------------------------------------

void CNPC_MetroPolice::GatherConditions()
{
	BaseClass::GatherConditions();
	// The condition is worked out afresh each time unless the member flag holds it. This has to
	// come before GatherPlayerProximity, which would otherwise have its result wiped.
	if (!m_bPlayerTooClose)
		ClearCondition(COND_METROPOLICE_PLAYER_TOO_CLOSE);
	GatherPlayerProximity();
	// A swing on the run is a gesture laid over the movement, so the schedule is not changed. It
	// shares its timer with the standing attack in ChooseCombatSchedule, so the two cannot follow
	// each other without a pause.
	if (metropolice_move_and_melee.GetBool() && IsMoving() && HasCondition(COND_CAN_MELEE_ATTACK1) &&
		CarriesStunStick() && m_BatonSwingTimer.Expired())
	{
		m_BatonSwingTimer.Set(1.0f, 1.75f);
		AddGesture(NPC_TranslateActivity(ACT_MELEE_ATTACK_SWING_GESTURE));
	}
}

void CNPC_MetroPolice::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	m_Sentences.UpdateSentenceQueue();
	// Lowered before the check, which raises it again only when the player is within range; it
	// does not linger after he has left.
	m_bPlayerIsNear = false;
	PreschedulePlayerNearness();
	if (GetFlags() & FL_ONFIRE)
		SetCondition(COND_METROPOLICE_ON_FIRE);
	else
		ClearCondition(COND_METROPOLICE_ON_FIRE);
	// Damage counts as recent for 3 seconds after the recorded time. ChooseCombatSchedule compares
	// the sum with maximum health to decide on cover, so old scratches must not add up.
	if (m_flRecentDamageTime + 3.0f < Now())
	{
		m_nRecentDamage = 0;
		m_flRecentDamageTime = 0.0f;
	}
}

// Interrupts that depend on the running schedule are worked out here, as the fixed lists in the
// texts cannot express them. The base class goes first, since some of its entries are taken out
// again below.
void CNPC_MetroPolice::AddCustomInterruptConditions()
{
	BaseClass::AddCustomInterruptConditions();
	if (!IsPlayerTreatedAsCriminal())
		SetCustomInterruptCondition(COND_METROPOLICE_PHYSOBJECT_ASSAULT);
	// The schedules left out are the answer to a player who is too close, or actions that should
	// be finished. If the shove were interruptible by this condition, a player standing still
	// would cut it off again and again.
	if (!m_bInAScript && !IsCurSchedule(SCHED_METROPOLICE_SHOVE) && !IsCurSchedule(SCHED_MELEE_ATTACK1) &&
		!IsCurSchedule(SCHED_RELOAD) && !IsCurSchedule(SCHED_METROPOLICE_ACTIVATE_BATON))
		SetCustomInterruptCondition(COND_METROPOLICE_PLAYER_TOO_CLOSE);
	// An officer already burning, or on the move, is not interrupted by the fire; the others are,
	// and SelectSchedule then turns to the burning schedule.
	if (!IsCurSchedule(SCHED_METROPOLICE_BURNING_RUN) && !IsCurSchedule(SCHED_METROPOLICE_BURNING_STAND) &&
		!IsMoving())
		SetCustomInterruptCondition(COND_METROPOLICE_ON_FIRE);
	// Further hits do not stop the run for cover; it would otherwise be given up just when it is
	// needed.
	if (IsCurSchedule(SCHED_TAKE_COVER_FROM_ENEMY))
	{
		ClearCustomInterruptCondition(COND_LIGHT_DAMAGE);
		ClearCustomInterruptCondition(COND_HEAVY_DAMAGE);
	}
	// A change of the baton waits for the chase, the shove, the walk back and the baton schedules
	// themselves; any other schedule gives way to it.
	if (!IsCurSchedule(SCHED_CHASE_ENEMY) && !IsCurSchedule(SCHED_METROPOLICE_SHOVE) &&
		!IsCurSchedule(SCHED_METROPOLICE_ACTIVATE_BATON) && !IsCurSchedule(SCHED_METROPOLICE_DEACTIVATE_BATON) &&
		!IsCurSchedule(SCHED_METROPOLICE_RETURN_TO_PRECHASE))
		SetCustomInterruptCondition(COND_METROPOLICE_CHANGE_BATON_STATE);
	if (IsCurSchedule(SCHED_MELEE_ATTACK1))
	{
		// For 10 seconds after a flinch, damage no longer breaks off a swing, so that steady fire
		// cannot keep the officer from ever striking.
		if (Now() - m_flLastDamageFlinchTime < 10.0f)
		{
			ClearCustomInterruptCondition(COND_LIGHT_DAMAGE);
			ClearCustomInterruptCondition(COND_HEAVY_DAMAGE);
		}
	}
	else if (CarriesStunStick() && IsCurSchedule(SCHED_COMBAT_FACE) && !m_BatonSwingTimer.Expired())
		ClearCustomInterruptCondition(COND_CAN_MELEE_ATTACK1);
}

void CNPC_MetroPolice::OnScheduleChange()
{
	BaseClass::OnScheduleChange();
	// The kill line hangs on the schedule change that follows the death, and needs the dead enemy
	// still to be the current one.
	if (GetEnemy() && HasCondition(COND_ENEMY_DEAD))
		SpeakEnemyKilled(GetEnemy());
}

// --- choice --------------------------------------------------------------------------------------------------

bool CNPC_MetroPolice::HasManhackToThrow()
{
	// One manhack at a time: while the last one thrown still exists, the handle is set and no
	// other is offered, even with some left to carry.
	if ((m_spawnflags & SF_METROPOLICE_NO_MANHACK_DEPLOY) || m_hManhack.Get())
		return false;
	return m_iManhacks >= 1;
}

bool CNPC_MetroPolice::TakeShootSlot(int slot)
{
	// A turn on a shoot slot ends when its yield time comes, give or take a millisecond. The
	// officer is then refused that same slot, which leaves it open to a squad mate; the other slot
	// may still be taken.
	if (slot == m_LastShootSlot && Now() - m_TimeYieldShootSlot.GetNext() > -0.001f)
		return false;
	if (!OccupyStrategySlot(slot))
		return false;
	// Only a change of slot starts a new turn. If retaking the same slot reset the timer, an
	// officer who kept firing would never have to give it up.
	if (slot != m_LastShootSlot)
	{
		m_TimeYieldShootSlot.Reset();
		m_LastShootSlot = slot;
	}
	return true;
}

// The order of the tests is their priority: fire, thrown objects, flinches, the baton, a player
// too close, danger sounds and ammunition all come before the running behaviour and the choice by
// state. Some steps change state and fall through, so moving one can change what a later one sees.
int CNPC_MetroPolice::SelectSchedule()
{
	CBasePlayer* player = UTIL_GetLocalPlayer();
	// With the player dead and nobody to fight, an officer in view simply walks a patrol.
	// Multiplayer is left out, since this looks at the one local player.
	if (!GetEnemy() && HasCondition(COND_IN_PVS) && g_gameRules && !g_gameRules->IsMultiplayer() && player &&
		player->GetLifeState() != LIFESTATE_ALIVE)
		return SCHED_PATROL_WALK;
	if (HasCondition(COND_METROPOLICE_ON_FIRE))
	{
		m_Sentences.Speak("METROPOLICE_ON_FIRE", SENTENCE_PRIORITY_NONE, SENTENCE_ALWAYS);
		return SCHED_METROPOLICE_BURNING_STAND;
	}
	if (HasCondition(COND_METROPOLICE_PHYSOBJECT_ASSAULT))
	{
		// Cleared by hand, so that one thrown object gets one answer and not one at every choice.
		ClearCondition(COND_METROPOLICE_PHYSOBJECT_ASSAULT);
		if (!IsPlayerTreatedAsCriminal())
		{
			m_Sentences.Speak("METROPOLICE_HIT_BY_PHYSOBJECT", SENTENCE_PRIORITY_NONE, SENTENCE_ALWAYS);
			// Goes straight to the full count of warnings. That is also what
			// PreschedulePlayerNearness asks for before it keeps the baton raised near the player.
			m_nNumWarnings = 3;
			// Does not return. If this officer is the one to chase, the chase time and combat
			// state are now set and the chase test further down picks it up; if a fellow took
			// over, the normal choice goes on.
			StartPlayerChase();
		}
		else if (GlobalEntity_GetStateByName("tamber_precriminal") == GLOBAL_ON)
			m_Sentences.Speak("METROPOLICE_IDLE_HARASS_PLAYER", SENTENCE_PRIORITY_NONE, SENTENCE_ALWAYS);
	}
	// Comes before the baton and the shove, so a flinch is not lost to them.
	if (const int flinch = SelectFlinchSchedule())
		return flinch;
	if (CarriesStunStick())
	{
		// The wish and the stick's real state are kept apart: other methods only set the wish, and
		// the difference between the two brings the schedule. The current-schedule test keeps a
		// choice made during the switch from starting it again.
		if (m_bShouldActivateBaton && !IsStunStickOn() && !IsCurSchedule(SCHED_METROPOLICE_ACTIVATE_BATON))
			return SCHED_METROPOLICE_ACTIVATE_BATON;
		if (!m_bShouldActivateBaton && IsStunStickOn() && !IsCurSchedule(SCHED_METROPOLICE_DEACTIVATE_BATON))
			return SCHED_METROPOLICE_DEACTIVATE_BATON;
		// Only points the follow behaviour at the enemy. Whether it takes over is settled further
		// down, when the behaviours are asked.
		if (metropolice_chase_use_follow.GetBool() && GetEnemy())
		{
			AI_FollowParams_t params;
			params.formation = 4;
			m_FollowBehavior.SetFollowParams(params);
			m_FollowBehavior.SetFollowTarget(GetEnemy());
		}
	}
	if (!IsPlayerTreatedAsCriminal())
	{
		// Either the condition gathered on this think or the flag that outlives it is enough.
		const bool tooClose = HasCondition(COND_METROPOLICE_PLAYER_TOO_CLOSE) || m_bPlayerTooClose;
		if (!m_bInAScript && tooClose)
		{
			if (m_iNumPlayerHits < 3 || !HasPreChaseOrigin())
			{
				// Both marks are cleared before the shove, so that the same contact does not bring
				// a second one; if the player stays, GatherPlayerProximity sets the condition
				// again.
				ClearCondition(COND_METROPOLICE_PLAYER_TOO_CLOSE);
				m_bPlayerTooClose = false;
				return IssueWarningAndShove();
			}
		}
		else if (m_iNumPlayerHits && GetState() != NPC_STATE_COMBAT && HasPreChaseOrigin() &&
				 m_flChasePlayerTime < Now())
			return SCHED_METROPOLICE_RETURN_TO_PRECHASE;
	}
	// At most one physics flinch in 4 seconds. In between, the condition is passed over and the
	// tests below get their turn.
	if (HasCondition(COND_HEAR_PHYSICS_DANGER) && Now() - m_flLastPhysicsFlinchTime >= 4.0f)
	{
		m_flLastPhysicsFlinchTime = Now();
		return SCHED_FLINCH_PHYSICS;
	}
	if (HasCondition(COND_HEAR_DANGER))
	{
		if (CSound* sound = GetBestSound(kSoundTypesHeard))
		{
			// A danger sound brings a line and cover. Other sounds only turn the officer toward
			// them, and only while he does not see his enemy; the choice then goes on below.
			if (sound->SoundType() & SOUND_DANGER)
			{
				SpeakDanger(sound);
				return SCHED_TAKE_COVER_FROM_BEST_SOUND;
			}
			if (!HasCondition(COND_SEE_ENEMY) && (sound->SoundType() & kSoundTypesTurnToward))
				GetMotor()->SetIdealYawToTargetWithNoise(sound->GetSoundReactOrigin(), 0.0f);
		}
	}
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	const bool lowHealth = static_cast<float>(GetHealth()) <= kLowHealthFraction * static_cast<float>(GetMaxHealth());
	// A wounded officer hides to reload before the clip is empty, at 5 rounds or fewer, so that he
	// does not run dry in the open. The stun stick has no use for this, and having no weapon skips
	// it.
	if (lowHealth && !CarriesStunStick() && weapon && weapon->m_iClip1 <= 5)
	{
		m_Sentences.Speak("METROPOLICE_COVER_LOW_AMMO", 0, SENTENCE_IN_SQUAD);
		return SCHED_HIDE_AND_RELOAD;
	}
	if (HasCondition(COND_NO_PRIMARY_AMMO))
	{
		// With an empty clip a healthy officer reloads where he stands; a wounded one says so and
		// hides first.
		if (!lowHealth)
			return SCHED_RELOAD;
		SpeakOutOfAmmo();
		return SCHED_HIDE_AND_RELOAD;
	}
	// StartPlayerChase puts this time 3 to 7 seconds ahead. Until then the chase goes before the
	// behaviours and the ordinary combat choice; a shove or a swing of the baton sets it to 0 and
	// ends it early.
	if (GetState() == NPC_STATE_COMBAT && m_flChasePlayerTime > Now())
		return SCHED_CHASE_ENEMY;

	// A behaviour that wants control skips this whole block, and the base class is asked at the
	// end to give its schedule.
	if (!BehaviorSelectSchedule())
	{
		// An officer who has given a warning keeps facing the player until
		// PreschedulePlayerNearness finds him far enough away and drops the flag.
		if (m_bKeepFacingPlayer && !IsPlayerTreatedAsCriminal())
			return SCHED_TARGET_FACE;
		switch (GetState())
		{
		case NPC_STATE_IDLE:
		case NPC_STATE_ALERT:
			if (const int investigate = ChooseInvestigateSoundSchedule())
				return investigate;
			break;
		case NPC_STATE_COMBAT:
		{
			// The airboat choice is built around stitching with the submachine gun, so without
			// that weapon an enemy in an airboat is fought like any other.
			const int combat = (IsEnemyInAnAirboat() && Weapon_OwnsThisType("weapon_smg1"))
								   ? ChooseAirboatCombatSchedule()
								   : ChooseCombatSchedule();
			if (combat)
				return combat;
			break;
		}
		default:
			break;
		}
	}
	// The earlier test for the walk back needs player hits and a pre-criminal player. This one
	// catches the other chases that have ended, once nothing more pressing was chosen.
	if (GetState() != NPC_STATE_COMBAT && HasPreChaseOrigin() && m_flChasePlayerTime < Now())
		return SCHED_METROPOLICE_RETURN_TO_PRECHASE;
	return BaseClass::SelectSchedule();
}

int CNPC_MetroPolice::ChooseInvestigateSoundSchedule()
{
	// The slot comes last in the chain because asking for it also takes it; in front, officers who
	// do not go would hold it. Without a squad there is no investigation.
	if (IsPlayerTreatedAsCriminal() && !HasCondition(COND_SEE_ENEMY) &&
		(HasCondition(COND_HEAR_COMBAT) || HasCondition(COND_HEAR_PLAYER)) && GetSquad() &&
		OccupyStrategySlot(SQUAD_SLOT_INVESTIGATE_SOUND))
		return SCHED_METROPOLICE_INVESTIGATE_SOUND;
	return 0;
}

// Steps that come before any fighting, shared by the normal and the airboat choice. Zero means
// that there is nothing to prepare and the caller goes on.
int CNPC_MetroPolice::ChooseNewEnemySchedule()
{
	// Does not ask for a new enemy, so the arrest is chosen again and again until
	// SignalSquadResistance takes the flag away.
	if ((m_spawnflags & SF_METROPOLICE_ARREST_ENEMY) && GetSquad() && HasCondition(COND_SEE_ENEMY))
	{
		if (!m_fWeaponDrawn)
			return SCHED_METROPOLICE_DRAW_PISTOL;
		// The first officer to get the slot gives the warnings and leads; the others, refused the
		// slot, go to their places and hold their aim.
		if (OccupyStrategySlot(SQUAD_SLOT_POLICE_ARREST_ENEMY))
			return SCHED_METROPOLICE_WARN_AND_ARREST_ENEMY;
		return SCHED_METROPOLICE_ARREST_ENEMY;
	}
	if (HasCondition(COND_NEW_ENEMY))
	{
		// A new enemy makes the ledge check due at once, without waiting out the pause set by the
		// last one.
		m_flNextLedgeCheckTime = Now();
		if (HasManhackToThrow() && OccupyStrategySlot(SQUAD_SLOT_POLICE_DEPLOY_MANHACK))
			return SCHED_METROPOLICE_DEPLOY_MANHACK;
	}
	if (!m_fWeaponDrawn)
		return SCHED_METROPOLICE_DRAW_PISTOL;
	if (CarriesStunStick() && !IsStunStickOn() && !IsCurSchedule(SCHED_METROPOLICE_ACTIVATE_BATON))
	{
		SetTarget(GetEnemy());
		RequestBatonState(true);
		// Holds the baton up for at least 2.5 to 4 seconds, as the lowering waits for this time.
		m_flBatonDebounceTime = Now() + EngineRandomFloat(2.5f, 4.0f);
		return SCHED_METROPOLICE_ACTIVATE_BATON;
	}
	return 0;
}

int CNPC_MetroPolice::ChooseCombatSchedule()
{
	CBaseEntity* enemy = GetEnemy();
	// Spoken before any schedule is chosen, since nearly every branch below returns and the line
	// would be lost.
	if (HasCondition(COND_NEW_ENEMY) && enemy)
		SpeakEnemySighted(enemy);
	if (const int schedule = ChooseNewEnemySchedule())
		return schedule;
	if (!m_fWeaponDrawn)
		return SCHED_METROPOLICE_DRAW_PISTOL;
	// More than a fifth of maximum health lost lately sends the officer to cover. With a maximum
	// of 40, 9 points give 0.225 and are enough. The test on the maximum avoids a division by
	// zero, and an officer with a stun stick presses on.
	if (!CarriesStunStick() && GetMaxHealth() > 0 &&
		static_cast<float>(m_nRecentDamage) / static_cast<float>(GetMaxHealth()) > 0.2f)
	{
		// Paid off at once, so that the same damage does not send him to cover again at the next
		// choice.
		m_nRecentDamage = 0;
		m_flRecentDamageTime = 0.0f;
		m_Sentences.Speak("METROPOLICE_COVER_HEAVY_DAMAGE", 1, SENTENCE_NOT_GAGGED);
		return SCHED_TAKE_COVER_FROM_ENEMY;
	}
	if (HasCondition(COND_CAN_RANGE_ATTACK1))
	{
		// Between bursts the officer advances instead of standing; the regulator decides when he
		// may fire again.
		if (GetShotRegulator().IsInRestInterval())
			return SCHED_METROPOLICE_ADVANCE;
		return ChooseRangeAttackSchedule();
	}
	if (HasCondition(COND_CAN_MELEE_ATTACK1))
	{
		// Waits facing the enemy until the next swing is due. AddCustomInterruptConditions takes
		// the melee condition out of this wait, since it would otherwise break it off on every
		// think.
		if (!m_BatonSwingTimer.Expired())
			return SCHED_COMBAT_FACE;
		m_flChasePlayerTime = 0.0f;
		m_BatonSwingTimer.Set(1.0f, 1.75f);
		return SCHED_MELEE_ATTACK1;
	}
	if (HasCondition(COND_TOO_CLOSE_TO_ATTACK))
		return SCHED_BACK_AWAY_FROM_ENEMY;
	if (HasCondition(COND_LOW_PRIMARY_AMMO) || HasCondition(COND_NO_PRIMARY_AMMO))
	{
		SpeakOutOfAmmo();
		return SCHED_HIDE_AND_RELOAD;
	}
	if (HasCondition(COND_WEAPON_SIGHT_OCCLUDED) && !CarriesStunStick())
	{
		CBaseEntity* occluder = GetEnemyOccluder();
		// Cover that has health can be shot to pieces. It takes one of two slots, so no more than
		// two of the squad spend their fire on it; the others go on to the next tests.
		if (occluder && occluder->GetHealth() > 0 &&
			OccupySquadSlotRange(SQUAD_SLOT_POLICE_ATTACK_OCCLUDER1, SQUAD_SLOT_POLICE_ATTACK_OCCLUDER2))
		{
			m_Sentences.Speak("METROPOLICE_SHOOT_COVER", 0, SENTENCE_IN_SQUAD);
			return SCHED_SHOOT_ENEMY_COVER;
		}
	}
	// An enemy with the kFlagNoTarget flag is not sought out by line of fire; he drops to the
	// indirect choice below.
	if (HasCondition(COND_ENEMY_OCCLUDED) && enemy && !(enemy->GetFlags() & kFlagNoTarget))
		return SCHED_ESTABLISH_LINE_OF_FIRE;
	return ChooseIndirectCombatSchedule();
}

int CNPC_MetroPolice::ChooseRangeAttackSchedule()
{
	// The ledge check runs here only for officers with the always-stitch flag; the airboat choice
	// runs it for everyone.
	if (m_spawnflags & SF_METROPOLICE_ALWAYS_STITCH)
		if (const int ledge = CheckStitchLedge())
			return ledge;
	// An officer whose turn on the first slot is over is refused there and tries the second, so he
	// may change slots when a mate has not taken it.
	if (TakeShootSlot(SQUAD_SLOT_ATTACK1) || TakeShootSlot(SQUAD_SLOT_ATTACK2))
		return SCHED_RANGE_ATTACK1;
	// With the slot forgotten, the next attempt may take either one and starts a fresh yield time.
	m_LastShootSlot = -1;
	if (HasManhackToThrow() && OccupyStrategySlot(SQUAD_SLOT_POLICE_DEPLOY_MANHACK))
		return SCHED_METROPOLICE_DEPLOY_MANHACK;
	return SCHED_METROPOLICE_ADVANCE;
}

int CNPC_MetroPolice::ChooseIndirectCombatSchedule()
{
	if (!(m_spawnflags & SF_METROPOLICE_NO_MANHACK_DEPLOY) && !m_hManhack.Get() && m_iManhacks >= 1 &&
		OccupyStrategySlot(SQUAD_SLOT_POLICE_DEPLOY_MANHACK))
		return SCHED_METROPOLICE_DEPLOY_MANHACK;
	if (CBaseEntity* prop = m_hBlockingProp.Get())
	{
		if (CarriesStunStick())
		{
			SetTarget(prop);
			// The handle is dropped as the prop becomes the target, so one blocked path leads to
			// one smash; if the prop still stands in the way, it has to be noted again.
			m_hBlockingProp = nullptr;
			return SCHED_METROPOLICE_SMASH_PROP;
		}
	}
	// The last resort, so this method always returns a schedule and the combat choice never ends
	// without one.
	return SCHED_METROPOLICE_CHASE_ENEMY;
}

// Tries a better place on the ledge first, then a stitch, then a manhack, and at last a move to a
// line of fire. It never returns 0.
int CNPC_MetroPolice::ChooseAirboatRangeAttackSchedule()
{
	if (const int ledge = CheckStitchLedge())
		return ledge;
	if (HasCondition(COND_CAN_RANGE_ATTACK1))
	{
		if (const int stitch = SelectStitchSchedule())
		{
			// A stitch is not fired under a shoot slot taken here, so the remembered one is
			// dropped and its old yield time does not count later.
			m_LastShootSlot = -1;
			return stitch;
		}
	}
	if (HasManhackToThrow() && OccupyStrategySlot(SQUAD_SLOT_POLICE_DEPLOY_MANHACK))
		return SCHED_METROPOLICE_DEPLOY_MANHACK;
	return SCHED_METROPOLICE_ESTABLISH_LINE_OF_FIRE;
}

int CNPC_MetroPolice::ChooseAirboatCombatSchedule()
{
	if (const int schedule = ChooseNewEnemySchedule())
		return schedule;
	if (HasCondition(COND_SEE_ENEMY))
		return ChooseAirboatRangeAttackSchedule();
	CBaseEntity* occluder = GetEnemyOccluder();
	// Out of sight behind something breakable, the airboat is still treated as a target if one of
	// the two occluder slots is free.
	if (HasCondition(COND_WEAPON_SIGHT_OCCLUDED) && occluder && occluder->GetHealth() > 0 &&
		OccupySquadSlotRange(SQUAD_SLOT_POLICE_ATTACK_OCCLUDER1, SQUAD_SLOT_POLICE_ATTACK_OCCLUDER2))
		return ChooseAirboatRangeAttackSchedule();
	return ChooseIndirectCombatSchedule();
}

// Turns the shared schedules into the officer's own. Some cases take a slot or set a timer, so
// asking for a translation can have effects beyond its answer.
int CNPC_MetroPolice::TranslateSchedule(int scheduleType)
{
	switch (scheduleType)
	{
	case SCHED_WAKE_ANGRY:
		return SCHED_METROPOLICE_WAKE_ANGRY;
	case SCHED_ALERT_FACE_BESTSOUND:
		// Asked again while it speaks its line: the plain facing, so the line is not repeated.
		if (IsCurSchedule(SCHED_METROPOLICE_ALERT_FACE_BESTSOUND, false))
			return BaseClass::TranslateSchedule(scheduleType);
		return SCHED_METROPOLICE_ALERT_FACE_BESTSOUND;
	case SCHED_CHASE_ENEMY:
		// A running behaviour, such as following the enemy, gets the shared chase unchanged; only
		// the officer's own choice is replaced.
		if (GetRunningBehavior())
			return BaseClass::TranslateSchedule(scheduleType);
		return SCHED_METROPOLICE_CHASE_ENEMY;
	case SCHED_FAIL_TAKE_COVER:
		// No cover to be had: fire back if a slot allows it, else reload if empty, else run
		// somewhere. The slots are asked for only when a shot is possible, so they are not held
		// for nothing.
		if (HasCondition(COND_CAN_RANGE_ATTACK1) && (TakeShootSlot(SQUAD_SLOT_ATTACK1) || TakeShootSlot(SQUAD_SLOT_ATTACK2)))
			return SCHED_RANGE_ATTACK1;
		if (HasCondition(COND_NO_PRIMARY_AMMO))
			return SCHED_RELOAD;
		return SCHED_RUN_RANDOM;
	// Both the shared id and the officer's own lead here, so the ledge is checked whichever of
	// them was asked for.
	case SCHED_ESTABLISH_LINE_OF_FIRE:
	case SCHED_METROPOLICE_ESTABLISH_LINE_OF_FIRE:
		if (IsEnemyInAnAirboat())
			if (const int ledge = CheckStitchLedge())
				return ledge;
		return SCHED_METROPOLICE_ESTABLISH_LINE_OF_FIRE;
	case SCHED_RANGE_ATTACK1:
		// Every order to fire passes through here, so an undrawn weapon is drawn before the first
		// shot whoever chose the attack.
		if (!m_fWeaponDrawn)
			return SCHED_METROPOLICE_DRAW_PISTOL;
		if (!Weapon_OwnsThisType("weapon_smg1"))
			return BaseClass::TranslateSchedule(scheduleType);
		// If no pattern is chosen the result is 0 and the choice falls through to the plain burst
		// or normal attack.
		if (IsEnemyInAnAirboat())
			if (const int stitch = SelectStitchSchedule())
				return stitch;
		return ShouldUseStitchBehavior() ? SCHED_METROPOLICE_SMG_BURST_ATTACK : SCHED_METROPOLICE_SMG_NORMAL_ATTACK;
	case SCHED_METROPOLICE_ADVANCE:
		if (m_NextChargeTimer.Expired() && metropolice_charge.GetBool())
		{
			// Only a pistol officer charges. For the others the timer is pushed so far ahead that
			// this test is in effect not made again.
			if (!Weapon_OwnsThisType("weapon_pistol"))
				m_NextChargeTimer.Set(99999.0f);
			else if (GetEnemy() && (GetEnemy()->GetAbsOrigin() - GetAbsOrigin()).Length() > 300.0f &&
					 OccupyStrategySlot(SQUAD_SLOT_POLICE_CHARGE_ENEMY))
			{
				// The timer is set only when a charge really starts. An enemy within 300 units or
				// a taken slot leaves it expired, so the next advance may try again.
				m_NextChargeTimer.Set(3.0f, 7.0f);
				return SCHED_METROPOLICE_CHARGE;
			}
		}
		return BaseClass::TranslateSchedule(scheduleType);
	default:
		return BaseClass::TranslateSchedule(scheduleType);
	}
}

int CNPC_MetroPolice::SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode)
{
	// A chase that finds no path turns into a search for a place to shoot from, whichever task
	// failed and why.
	if (failedSchedule == SCHED_METROPOLICE_CHASE_ENEMY)
		return SCHED_METROPOLICE_ESTABLISH_LINE_OF_FIRE;
	return BaseClass::SelectFailSchedule(failedSchedule, failedTask, taskFailCode);
}

// --- tasks ---------------------------------------------------------------------------------------------------

void CNPC_MetroPolice::StartTask(const ScheduleTask* task)
{
	// Tasks that end at once call TaskComplete here. Those that only set an activity or a deadline
	// return, and RunTask finishes them on later thinks.
	switch (task->iTask)
	{
	case TASK_RELOAD:
		// A real reload refills the allowance that TASK_METROPOLICE_RELOAD_FOR_BURST draws on when
		// it tops up the clip.
		m_nBurstReloadCount = 20;
		BaseClass::StartTask(task);
		return;
	case TASK_METROPOLICE_HARASS:
		if (!(m_spawnflags & SF_METROPOLICE_NOCHATTER))
		{
			CBaseEntity* enemy = GetEnemy();
			EmitSound(enemy && enemy->GetWaterLevel() > 0 ? "NPC_MetroPolice.WaterSpeech"
														  : "NPC_MetroPolice.HidingSpeech");
		}
		TaskComplete();
		return;
	case TASK_METROPOLICE_DIE_INSTANTLY:
	{
		// Damage equal to his own health, dealt by himself, so that the death goes through the
		// normal damage path. The task's argument gives the damage type.
		CTakeDamageInfo info(this, this, static_cast<float>(GetHealth()), static_cast<int>(task->flTaskData));
		info.SetDamageForce(Vector(0.1f, 0.1f, 0.1f));
		TakeDamage(info);
		TaskComplete();
		return;
	}
	case TASK_METROPOLICE_BURST_ATTACK:
		// The firing itself happens in RunTask each time the animation ends.
		SetIdealActivity(ACT_RANGE_ATTACK1);
		return;
	case TASK_METROPOLICE_STOP_FIRE_BURST:
		SetBurstMode(false);
		TaskComplete();
		return;
	case TASK_METROPOLICE_AIM_STITCH_AT_PLAYER:
	case TASK_METROPOLICE_AIM_STITCH_AT_AIRBOAT:
	case TASK_METROPOLICE_AIM_STITCH_TIGHTLY:
	case TASK_METROPOLICE_AIM_STITCH_IN_FRONT_OF_AIRBOAT:
	case TASK_METROPOLICE_AIM_STITCH_ALONG_SIDE_OF_AIRBOAT:
	case TASK_METROPOLICE_AIM_STITCH_BEHIND_AIRBOAT:
	{
		const int aim = task->iTask;
		// The enemy may have left the boat between the choice and this task. The two patterns that
		// do not depend on it are let through; the others fail and the officer chooses anew.
		const bool needsAirboat = aim != TASK_METROPOLICE_AIM_STITCH_AT_PLAYER && aim != TASK_METROPOLICE_AIM_STITCH_TIGHTLY;
		if (needsAirboat && !IsEnemyInAnAirboat())
		{
			TaskFail(FAIL_NO_TARGET);
			return;
		}
		// Burst mode is on before the aiming call, which may switch it off again: an officer
		// without a weapon gets no burst.
		SetBurstMode(true);
		const float time = task->flTaskData;
		if (aim == TASK_METROPOLICE_AIM_STITCH_TIGHTLY)
			AimBurstTightly(time);
		else if (aim == TASK_METROPOLICE_AIM_STITCH_IN_FRONT_OF_AIRBOAT)
			AimBurstInFrontOfAirboat(time);
		else if (aim == TASK_METROPOLICE_AIM_STITCH_ALONG_SIDE_OF_AIRBOAT)
			AimBurstAlongSideOfAirboat(time);
		else if (aim == TASK_METROPOLICE_AIM_STITCH_BEHIND_AIRBOAT)
			AimBurstBehindAirboat(time);
		else
			AimBurstAtEnemy(time);
		// Aiming is over in one step; the burst attack that follows in the same schedule does the
		// firing.
		TaskComplete();
		return;
	}
	case TASK_METROPOLICE_RELOAD_FOR_BURST:
	{
		// A burst must not run dry halfway, so the clip is topped up to the shots that fit in the
		// given time. If 14 are needed, 10 are loaded and 20 are left in the allowance, the clip
		// becomes 14 and the allowance 16.
		CBaseCombatWeapon* weapon = GetActiveWeapon();
		if (weapon)
		{
			const int needed = ShotsForTime(task->flTaskData);
			const int missing = needed - weapon->m_iClip1;
			// All or nothing: if the allowance cannot cover the whole gap the clip is left as it
			// is, and the real reload below follows.
			if (missing > 0 && m_nBurstReloadCount >= missing)
			{
				weapon->NetworkSet(weapon->m_iClip1, weapon->m_iClip1 + missing);
				m_nBurstReloadCount -= missing;
			}
			if (weapon->m_iClip1 >= needed)
			{
				TaskComplete();
				return;
			}
		}
		// Hands over to the ordinary reload by calling this method again with that task, which
		// also refills the allowance. RunTask then carries it on under this task's id. An officer
		// without a weapon ends up here too.
		const ScheduleTask reload{TASK_RELOAD, 0.0f};
		StartTask(&reload);
		return;
	}
	case TASK_METROPOLICE_GET_PATH_TO_STITCH:
	{
		if (!ShouldUseStitchBehavior())
		{
			TaskFail(FAIL_NO_ROUTE);
			return;
		}
		// Aims at where the enemy should be in half a second. The height is dropped, so the path
		// follows the ground, and the length that NormalizeVector returns becomes the distance to
		// go.
		Vector delta = PredictEnemyPosition(0.5f, 0.0f) - GetAbsOrigin();
		delta.z = 0.0f;
		const float length = NormalizeVector(delta);
		if (GetNavigator()->SetVectorGoal(delta, length, 0.0f, false))
			TaskComplete();
		else
			TaskFail(FAIL_NO_ROUTE);
		return;
	}
	case TASK_METROPOLICE_RESET_LEDGE_CHECK_TIME:
		m_flNextLedgeCheckTime = Now();
		TaskComplete();
		return;
	// Nothing to start: RunTask does both steps. The case keeps the task away from the base class,
	// which has no such task.
	case TASK_METROPOLICE_GET_PATH_TO_BESTSOUND_LOS:
		return;
	case TASK_METROPOLICE_ARREST_ENEMY:
	case TASK_METROPOLICE_LEAD_ARREST_ENEMY:
		// RunArrestTask compares the clock with this deadline, so the task's argument is the
		// longest time the officer waits.
		m_flTaskCompletionTime = Now() + task->flTaskData;
		return;
	case TASK_METROPOLICE_SIGNAL_FIRING_TIME:
		SignalSquadResistance();
		TaskComplete();
		return;
	case TASK_METROPOLICE_ACTIVATE_BATON:
	{
		// An argument of 0 asks for the baton off, any other for on. The animation plays only if
		// the stick is in the opposite state and the wish agrees; otherwise there is nothing to do
		// and the task ends, as it does for an officer without a stick.
		const bool on = IsStunStickOn();
		if (CarriesStunStick() && task->flTaskData == 0.0f && on && !m_bShouldActivateBaton)
		{
			m_Sentences.Speak("METROPOLICE_DEACTIVATE_BATON", 0, SENTENCE_NOT_GAGGED);
			SetIdealActivity(CAI_BaseNPC::GetActivityID("ACT_DEACTIVATE_BATON"));
			return;
		}
		if (CarriesStunStick() && task->flTaskData != 0.0f && !on && m_bShouldActivateBaton)
		{
			m_Sentences.Speak("METROPOLICE_ACTIVATE_BATON", 0, SENTENCE_NOT_GAGGED);
			SetIdealActivity(CAI_BaseNPC::GetActivityID("ACT_ACTIVATE_BATON"));
			return;
		}
		TaskComplete();
		return;
	}
	case TASK_METROPOLICE_WAIT_FOR_SENTENCE:
		// If he may already speak, the task ends without waiting for the next think; RunTask
		// repeats the same test until it holds.
		if (IsOkToMakeSound(static_cast<int>(task->flTaskData)))
			TaskComplete();
		return;
	case TASK_METROPOLICE_GET_PATH_TO_PRECHASE:
		if (!GetNavigator()->SetGoal(AI_NavGoal_t(m_vecPreChaseOrigin)))
		{
			TaskFail(FAIL_NO_ROUTE);
			return;
		}
		{
			Vector facing;
			// The stored yaw becomes a direction, so that he arrives facing the way he stood
			// before the chase and not the way he came.
			AnglesToForward(QAngle(0.0f, m_flPreChaseYaw, 0.0f), facing);
			GetNavigator()->SetArrivalDirection(facing);
		}
		TaskComplete();
		return;
	case TASK_METROPOLICE_CLEAR_PRECHASE:
		// Forgets the post once he is back. SelectSchedule then stops sending him there, and the
		// next chase stores a new one.
		m_vecPreChaseOrigin = Vector(0, 0, 0);
		m_flPreChaseYaw = 0.0f;
		TaskComplete();
		return;
	default:
		BaseClass::StartTask(task);
		return;
	}
}

void CNPC_MetroPolice::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_METROPOLICE_BURST_ATTACK:
		AutomaticMovement();
		// The target walks with the stitch from shot to shot, so the officer turns toward it on
		// each think instead of toward the enemy.
		GetMotor()->SetIdealYawToTarget(m_vecBurstTargetPos, -2.0f);
		// One pass of the firing animation per step: at its end either the regulator has begun a
		// rest, which closes the burst, or another shot goes off and the animation starts over.
		if (IsSequenceFinished())
		{
			if (GetShotRegulator().IsInRestInterval())
			{
				TaskComplete();
				return;
			}
			OnRangeAttack1();
			// Without the reset, the activity asked for would be the one already playing, and the
			// animation would not start again.
			m_Activity = ACT_RESET;
			SetIdealActivity(ACT_RANGE_ATTACK1);
		}
		return;
	case TASK_METROPOLICE_RELOAD_FOR_BURST:
	{
		// The base class knows only the plain reload, so it is given that task in place of this
		// one.
		const ScheduleTask reload{TASK_RELOAD, 0.0f};
		BaseClass::RunTask(&reload);
		return;
	}
	case TASK_METROPOLICE_GET_PATH_TO_BESTSOUND_LOS:
	{
		// First run: find the place; the next run walks there.
		if (m_ScheduleState.fTaskStatus != TASKSTATUS_RUN_MOVE)
		{
			// The sound may have faded since the schedule was chosen, and without it there is no
			// place to look for.
			CSound* sound = GetBestSound(kSoundTypesHeard);
			if (!sound)
			{
				TaskFail(FAIL_NO_SOUND);
				return;
			}
			CBaseCombatWeapon* weapon = GetActiveWeapon();
			float minRange = 0.0f, maxRange = 2000.0f;
			if (weapon)
			{
				// Takes the wider span of the weapon's two attacks: the smaller minimum and the
				// larger maximum. Without a weapon, 0 to 2000 stands.
				minRange = weapon->m_fMinRange1 < weapon->m_fMinRange2 ? weapon->m_fMinRange1 : weapon->m_fMinRange2;
				maxRange = weapon->m_fMaxRange1 > weapon->m_fMaxRange2 ? weapon->m_fMaxRange1 : weapon->m_fMaxRange2;
			}
			// A place farther from the sound than the officer can make things out would be of no
			// use, whatever the weapon reaches.
			if (maxRange > m_flDistTooFar)
				maxRange = m_flDistTooFar;
			const Vector target = sound->GetSoundReactOrigin();
			Vector position;
			if (!GetTacticalServices() ||
				!GetTacticalServices()->FindLos(target, target, minRange, maxRange, 1.0f, &position))
			{
				TaskFail("Couldn't find shoot position");
				return;
			}
			// The place is kept in a member and the changed status marks the step as done, since
			// locals do not last until the next run.
			m_vSavePosition = position;
			m_ScheduleState.fTaskStatus = TASKSTATUS_RUN_MOVE;
			return;
		}
		AI_NavGoal_t goal(m_vSavePosition, ACT_RUN);
		if (GetNavigator()->SetGoal(goal))
			TaskComplete();
		else
			TaskFail(FAIL_NO_ROUTE);
		return;
	}
	case TASK_METROPOLICE_ARREST_ENEMY:
	case TASK_METROPOLICE_LEAD_ARREST_ENEMY:
		// Both arrest tasks share one method; the leader's extra tests for the squad and for a
		// runaway are chosen there by task id.
		RunArrestTask(task);
		return;
	case TASK_METROPOLICE_ACTIVATE_BATON:
		// The animation carries the officer's movement; the task lasts as long as the sequence
		// that StartTask asked for.
		AutomaticMovement();
		if (IsSequenceFinished())
			TaskComplete();
		return;
	case TASK_METROPOLICE_WAIT_FOR_SENTENCE:
		if (IsOkToMakeSound(static_cast<int>(task->flTaskData)))
			TaskComplete();
		return;
	default:
		BaseClass::RunTask(task);
		return;
	}
}
