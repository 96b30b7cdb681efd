// The soldier's state machine: its schedule texts and ids, squad slots, the
// choice of schedule by state, the translation of the base's schedules into
// its own, and its own tasks.
#include <cfloat>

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
#include "server/animation/basecombatweapon.h"
#include "server/animation/basegrenade.h"
#include "server/effects/soundent.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/npc/npc_combine.h"
#include "server/player/gamerules.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "server/weapons/physcannon_state.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/contents.h"

namespace
{
// Set by the "notarget" command: nobody looks for this entity.
constexpr int kFlagNoTarget = 0x8000;
// Marks that the call about a badly hurt player has been made. The cover task in StartTask tests
// it and sets it for the whole squad.
constexpr int kMemoryPlayerHurtCalled = 0x20000000;
// The same mask serves the schedule choice and the hand signal, so both pick their best sound from
// the same types.
constexpr int kSoundTypesHeard = 0xFFF1F;
constexpr int kSoundPlayer = 0x4;

using C = CNPC_Combine;

// In the order they are parsed; every name is registered before the first is read.
const char* const kCombineScheduleTexts[] = {
	"Schedule SCHED_COMBINE_TAKE_COVER_FROM_BEST_SOUND Tasks"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_COMBINE_RUN_AWAY_FROM_BEST_SOUND TASK_STOP_MOVING 0"
	" TASK_COMBINE_SIGNAL_BEST_SOUND 0 TASK_FIND_COVER_FROM_BEST_SOUND 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" TASK_REMEMBER MEMORY:INCOVER TASK_FACE_REASONABLE 0 Interrupts",
	"Schedule SCHED_COMBINE_RUN_AWAY_FROM_BEST_SOUND Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_COWER"
	" TASK_GET_PATH_AWAY_FROM_BEST_SOUND 600 TASK_RUN_PATH_TIMED 2 TASK_STOP_MOVING 0 Interrupts",
	"Schedule SCHED_COMBINE_COMBAT_FAIL Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE"
	" TASK_WAIT_FACE_ENEMY 2 TASK_WAIT_PVS 0 Interrupts COND_CAN_RANGE_ATTACK1 COND_CAN_RANGE_ATTACK2"
	" COND_CAN_MELEE_ATTACK1 COND_CAN_MELEE_ATTACK2",
	"Schedule SCHED_COMBINE_VICTORY_DANCE Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0 TASK_WAIT 1.5"
	" TASK_GET_PATH_TO_ENEMY_CORPSE 0 TASK_WALK_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_FACE_ENEMY 0"
	" TASK_PLAY_SEQUENCE ACTIVITY:ACT_VICTORY_DANCE Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE",
	"Schedule SCHED_COMBINE_ASSAULT Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_COMBINE_ESTABLISH_LINE_OF_FIRE"
	" TASK_SET_TOLERANCE_DISTANCE 48 TASK_GET_PATH_TO_ENEMY_LKP 0 TASK_COMBINE_IGNORE_ATTACKS 0.2"
	" TASK_SPEAK_SENTENCE 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_COMBINE_IGNORE_ATTACKS 0.0"
	" Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_ENEMY_UNREACHABLE COND_CAN_RANGE_ATTACK1"
	" COND_CAN_MELEE_ATTACK1 COND_CAN_RANGE_ATTACK2 COND_CAN_MELEE_ATTACK2 COND_TOO_FAR_TO_ATTACK"
	" COND_HEAR_DANGER COND_HEAR_MOVE_AWAY",
	"Schedule SCHED_COMBINE_ESTABLISH_LINE_OF_FIRE Tasks"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_FAIL_ESTABLISH_LINE_OF_FIRE TASK_SET_TOLERANCE_DISTANCE 48"
	" TASK_GET_PATH_TO_ENEMY_LKP_LOS 0 TASK_SPEAK_SENTENCE 1 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" TASK_COMBINE_IGNORE_ATTACKS 0.0 TASK_SET_SCHEDULE SCHEDULE:SCHED_COMBAT_FACE"
	" Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_CAN_MELEE_ATTACK1 COND_CAN_MELEE_ATTACK2"
	" COND_HEAR_DANGER COND_HEAR_MOVE_AWAY COND_HEAVY_DAMAGE",
	"Schedule SCHED_COMBINE_PRESS_ATTACK Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_COMBINE_ESTABLISH_LINE_OF_FIRE"
	" TASK_SET_TOLERANCE_DISTANCE 48 TASK_GET_PATH_TO_ENEMY_LKP 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_ENEMY_UNREACHABLE COND_NO_PRIMARY_AMMO"
	" COND_LOW_PRIMARY_AMMO COND_TOO_CLOSE_TO_ATTACK COND_ENEMY_OCCLUDED COND_CAN_MELEE_ATTACK1"
	" COND_CAN_MELEE_ATTACK2 COND_HEAR_DANGER COND_HEAR_MOVE_AWAY",
	"Schedule SCHED_COMBINE_COMBAT_FACE Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE"
	" TASK_FACE_ENEMY 0 TASK_WAIT 1.5 Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_CAN_RANGE_ATTACK1"
	" COND_CAN_RANGE_ATTACK2",
	"Schedule SCHED_COMBINE_HIDE_AND_RELOAD Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_RELOAD"
	" TASK_FIND_COVER_FROM_ENEMY 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_REMEMBER MEMORY:INCOVER"
	" TASK_FACE_ENEMY 0 TASK_RELOAD 0 Interrupts COND_CAN_MELEE_ATTACK1 COND_CAN_MELEE_ATTACK2"
	" COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_HEAR_MOVE_AWAY",
	"Schedule SCHED_COMBINE_SIGNAL_SUPPRESS Tasks TASK_STOP_MOVING 0 TASK_FACE_IDEAL 0"
	" TASK_PLAY_SEQUENCE_FACE_ENEMY ACTIVITY:ACT_SIGNAL_GROUP TASK_WAIT 0.5 TASK_RANGE_ATTACK1 0"
	" Interrupts COND_ENEMY_DEAD COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_NO_PRIMARY_AMMO"
	" COND_WEAPON_BLOCKED_BY_FRIEND COND_WEAPON_SIGHT_OCCLUDED COND_HEAR_DANGER COND_HEAR_MOVE_AWAY"
	" COND_COMBINE_NO_FIRE",
	"Schedule SCHED_COMBINE_SUPPRESS Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0 TASK_WAIT 0.5"
	" TASK_RANGE_ATTACK1 0 Interrupts COND_ENEMY_DEAD COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_NO_PRIMARY_AMMO"
	" COND_HEAR_DANGER COND_HEAR_MOVE_AWAY COND_COMBINE_NO_FIRE COND_WEAPON_BLOCKED_BY_FRIEND",
	"Schedule SCHED_COMBINE_WAIT_IN_COVER Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE"
	" TASK_WAIT_FACE_ENEMY 1 Interrupts COND_NEW_ENEMY COND_CAN_RANGE_ATTACK1 COND_CAN_RANGE_ATTACK2"
	" COND_CAN_MELEE_ATTACK1 COND_CAN_MELEE_ATTACK2 COND_HEAR_DANGER COND_HEAR_MOVE_AWAY",
	"Schedule SCHED_COMBINE_TAKE_COVER1 Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_COMBINE_TAKECOVER_FAILED"
	" TASK_STOP_MOVING 0 TASK_WAIT 0.2 TASK_FIND_COVER_FROM_ENEMY 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" TASK_REMEMBER MEMORY:INCOVER TASK_SET_SCHEDULE SCHEDULE:SCHED_COMBINE_WAIT_IN_COVER Interrupts",
	"Schedule SCHED_COMBINE_TAKECOVER_FAILED Tasks TASK_STOP_MOVING 0 Interrupts",
	"Schedule SCHED_COMBINE_GRENADE_COVER1 Tasks TASK_STOP_MOVING 0 TASK_FIND_COVER_FROM_ENEMY 99"
	" TASK_FIND_FAR_NODE_COVER_FROM_ENEMY 384 TASK_PLAY_SEQUENCE ACTIVITY:ACT_SPECIAL_ATTACK2"
	" TASK_CLEAR_MOVE_WAIT 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" TASK_SET_SCHEDULE SCHEDULE:SCHED_COMBINE_WAIT_IN_COVER Interrupts",
	"Schedule SCHED_COMBINE_TOSS_GRENADE_COVER1 Tasks TASK_FACE_ENEMY 0 TASK_RANGE_ATTACK2 0"
	" TASK_SET_SCHEDULE SCHEDULE:SCHED_TAKE_COVER_FROM_ENEMY Interrupts",
	"Schedule SCHED_COMBINE_RANGE_ATTACK1 Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0 TASK_ANNOUNCE_ATTACK 1"
	" TASK_WAIT_RANDOM 0.3 TASK_RANGE_ATTACK1 0 TASK_COMBINE_IGNORE_ATTACKS 0.5"
	" Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_HEAVY_DAMAGE COND_LOW_PRIMARY_AMMO COND_NO_PRIMARY_AMMO"
	" COND_WEAPON_BLOCKED_BY_FRIEND COND_TOO_CLOSE_TO_ATTACK COND_GIVE_WAY COND_HEAR_DANGER COND_HEAR_MOVE_AWAY"
	" COND_COMBINE_NO_FIRE",
	"Schedule SCHED_COMBINE_AR2_ALTFIRE Tasks TASK_STOP_MOVING 0 TASK_ANNOUNCE_ATTACK 1"
	" TASK_COMBINE_PLAY_SEQUENCE_FACE_ALTFIRE_TARGET ACTIVITY:ACT_COMBINE_AR2_ALTFIRE Interrupts",
	"Schedule SCHED_COMBINE_RANGE_ATTACK2 Tasks TASK_STOP_MOVING 0 TASK_COMBINE_FACE_TOSS_DIR 0"
	" TASK_ANNOUNCE_ATTACK 2 TASK_PLAY_SEQUENCE ACTIVITY:ACT_RANGE_ATTACK2 TASK_COMBINE_DEFER_SQUAD_GRENADES 0"
	" TASK_SET_SCHEDULE SCHEDULE:SCHED_COMBINE_WAIT_IN_COVER Interrupts",
	"Schedule SCHED_COMBINE_GRENADE_AND_RELOAD Tasks TASK_STOP_MOVING 0 TASK_COMBINE_FACE_TOSS_DIR 0"
	" TASK_ANNOUNCE_ATTACK 2 TASK_PLAY_SEQUENCE ACTIVITY:ACT_RANGE_ATTACK2 TASK_COMBINE_DEFER_SQUAD_GRENADES 0"
	" TASK_SET_SCHEDULE SCHEDULE:SCHED_HIDE_AND_RELOAD Interrupts",
	"Schedule SCHED_COMBINE_PATROL Tasks TASK_STOP_MOVING 0 TASK_WANDER 900540 TASK_WALK_PATH 0"
	" TASK_WAIT_FOR_MOVEMENT 0 TASK_STOP_MOVING 0 TASK_FACE_REASONABLE 0 TASK_WAIT 3 TASK_WAIT_RANDOM 3"
	" TASK_SET_SCHEDULE SCHEDULE:SCHED_COMBINE_PATROL Interrupts COND_ENEMY_DEAD COND_LIGHT_DAMAGE"
	" COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_HEAR_MOVE_AWAY COND_NEW_ENEMY COND_SEE_ENEMY"
	" COND_CAN_RANGE_ATTACK1 COND_CAN_RANGE_ATTACK2",
	"Schedule SCHED_COMBINE_BUGBAIT_DISTRACTION Tasks TASK_STOP_MOVING 0 TASK_RESET_ACTIVITY 0"
	" TASK_PLAY_SEQUENCE ACTIVITY:ACT_COMBINE_BUGBAIT Interrupts",
	"Schedule SCHED_COMBINE_CHARGE_TURRET Tasks TASK_COMBINE_DEFER_SQUAD_GRENADES 0 TASK_STOP_MOVING 0"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY_FAILED TASK_GET_CHASE_PATH_TO_ENEMY 300 TASK_RUN_PATH 0"
	" TASK_WAIT_FOR_MOVEMENT 0 TASK_FACE_ENEMY 0 Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD"
	" COND_ENEMY_UNREACHABLE COND_CAN_MELEE_ATTACK1 COND_CAN_MELEE_ATTACK2 COND_TOO_CLOSE_TO_ATTACK"
	" COND_TASK_FAILED COND_LOST_ENEMY COND_BETTER_WEAPON_AVAILABLE COND_HEAR_DANGER",
	"Schedule SCHED_COMBINE_CHARGE_PLAYER Tasks TASK_STOP_MOVING 0"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY_FAILED TASK_COMBINE_CHASE_ENEMY_CONTINUOUSLY 192"
	" TASK_FACE_ENEMY 0 Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_ENEMY_UNREACHABLE COND_CAN_MELEE_ATTACK1"
	" COND_CAN_MELEE_ATTACK2 COND_TASK_FAILED COND_LOST_ENEMY COND_HEAR_DANGER",
	"Schedule SCHED_COMBINE_DROP_GRENADE Tasks TASK_STOP_MOVING 0 TASK_PLAY_SEQUENCE ACTIVITY:ACT_SPECIAL_ATTACK2"
	" TASK_FIND_COVER_FROM_ENEMY 99 TASK_FIND_FAR_NODE_COVER_FROM_ENEMY 384 TASK_CLEAR_MOVE_WAIT 0"
	" TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 Interrupts",
	"Schedule SCHED_COMBINE_PATROL_ENEMY Tasks TASK_STOP_MOVING 0 TASK_WAIT_FACE_ENEMY 1"
	" TASK_WAIT_FACE_ENEMY_RANDOM 3 Interrupts COND_ENEMY_DEAD COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE"
	" COND_HEAR_DANGER COND_HEAR_MOVE_AWAY COND_NEW_ENEMY COND_SEE_ENEMY COND_CAN_RANGE_ATTACK1"
	" COND_CAN_RANGE_ATTACK2",
	"Schedule SCHED_COMBINE_BURNING_STAND Tasks TASK_WAIT_RANDOM 0.3"
	" TASK_SET_ACTIVITY ACTIVITY:ACT_COMBINE_BUGBAIT TASK_WAIT 2 TASK_WAIT_RANDOM 3"
	" TASK_COMBINE_DIE_INSTANTLY DMG_BURN TASK_WAIT 1.0 Interrupts",
};

// The schedule texts use ACT_COMBINE_BUGBAIT and ACT_COMBINE_AR2_ALTFIRE by name, so a name
// changed here has to change there too.
const char* const kCombineActivities[] = {"ACT_COMBINE_THROW_GRENADE", "ACT_COMBINE_LAUNCH_GRENADE",
										   "ACT_COMBINE_BUGBAIT", "ACT_COMBINE_AR2_ALTFIRE"};
const char* const kCombineEvents[] = {"COMBINE_AE_BEGIN_ALTFIRE", "COMBINE_AE_ALTFIRE"};

// The activities and named events the texts and the model name, given ids before any text is read.
const char* RegisterCombineNames()
{
	// Each activity is looked up first and registered only if it is unknown, so running this again
	// after a reload does not register it twice. The second lookup does the same for the NPC
	// class's own name table.
	for (const char* name : kCombineActivities)
	{
		int id = ActivityList_IndexForName(name);
		if (id < 0)
			id = ActivityList_RegisterPrivateActivity(name);
		if (CAI_BaseNPC::GetActivityID(name) < 0)
			CAI_BaseNPC::AddActivityToNameTable(name, id);
	}
	for (const char* name : kCombineEvents)
		AI_DeclarePrivateEvent(name);
	return "";
}

// These stand at file scope because GetClassScheduleIdSpace and the schedule set keep using them
// by address after registration.
CAI_ClassScheduleIdSpace g_combineSpace;
CAI_LocalIdSpace g_combineSlotSpace;

// Ties the names used in the texts to the class's enum values. A new schedule needs its enum
// value, its text and an entry here; a new task or condition needs its entry before a text can use
// it. The static is built on the first call, which EnsureClassRegistered makes after the names are
// in place.
CAI_ClassSchedules& CombineSchedules()
{
	static CAI_ClassSchedules schedules(
		"CNPC_Combine", &g_combineSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_COMBINE_SUPPRESS", C::SCHED_COMBINE_SUPPRESS},
			{"SCHED_COMBINE_COMBAT_FAIL", C::SCHED_COMBINE_COMBAT_FAIL},
			{"SCHED_COMBINE_VICTORY_DANCE", C::SCHED_COMBINE_VICTORY_DANCE},
			{"SCHED_COMBINE_COMBAT_FACE", C::SCHED_COMBINE_COMBAT_FACE},
			{"SCHED_COMBINE_HIDE_AND_RELOAD", C::SCHED_COMBINE_HIDE_AND_RELOAD},
			{"SCHED_COMBINE_SIGNAL_SUPPRESS", C::SCHED_COMBINE_SIGNAL_SUPPRESS},
			{"SCHED_COMBINE_ASSAULT", C::SCHED_COMBINE_ASSAULT},
			{"SCHED_COMBINE_ESTABLISH_LINE_OF_FIRE", C::SCHED_COMBINE_ESTABLISH_LINE_OF_FIRE},
			{"SCHED_COMBINE_PRESS_ATTACK", C::SCHED_COMBINE_PRESS_ATTACK},
			{"SCHED_COMBINE_WAIT_IN_COVER", C::SCHED_COMBINE_WAIT_IN_COVER},
			{"SCHED_COMBINE_RANGE_ATTACK1", C::SCHED_COMBINE_RANGE_ATTACK1},
			{"SCHED_COMBINE_RANGE_ATTACK2", C::SCHED_COMBINE_RANGE_ATTACK2},
			{"SCHED_COMBINE_TAKE_COVER1", C::SCHED_COMBINE_TAKE_COVER1},
			{"SCHED_COMBINE_TAKE_COVER_FROM_BEST_SOUND", C::SCHED_COMBINE_TAKE_COVER_FROM_BEST_SOUND},
			{"SCHED_COMBINE_RUN_AWAY_FROM_BEST_SOUND", C::SCHED_COMBINE_RUN_AWAY_FROM_BEST_SOUND},
			{"SCHED_COMBINE_GRENADE_COVER1", C::SCHED_COMBINE_GRENADE_COVER1},
			{"SCHED_COMBINE_TOSS_GRENADE_COVER1", C::SCHED_COMBINE_TOSS_GRENADE_COVER1},
			{"SCHED_COMBINE_TAKECOVER_FAILED", C::SCHED_COMBINE_TAKECOVER_FAILED},
			{"SCHED_COMBINE_GRENADE_AND_RELOAD", C::SCHED_COMBINE_GRENADE_AND_RELOAD},
			{"SCHED_COMBINE_PATROL", C::SCHED_COMBINE_PATROL},
			{"SCHED_COMBINE_BUGBAIT_DISTRACTION", C::SCHED_COMBINE_BUGBAIT_DISTRACTION},
			{"SCHED_COMBINE_CHARGE_TURRET", C::SCHED_COMBINE_CHARGE_TURRET},
			{"SCHED_COMBINE_DROP_GRENADE", C::SCHED_COMBINE_DROP_GRENADE},
			{"SCHED_COMBINE_CHARGE_PLAYER", C::SCHED_COMBINE_CHARGE_PLAYER},
			{"SCHED_COMBINE_PATROL_ENEMY", C::SCHED_COMBINE_PATROL_ENEMY},
			{"SCHED_COMBINE_BURNING_STAND", C::SCHED_COMBINE_BURNING_STAND},
			{"SCHED_COMBINE_AR2_ALTFIRE", C::SCHED_COMBINE_AR2_ALTFIRE},
		},
		{
			{"TASK_COMBINE_FACE_TOSS_DIR", C::TASK_COMBINE_FACE_TOSS_DIR},
			{"TASK_COMBINE_IGNORE_ATTACKS", C::TASK_COMBINE_IGNORE_ATTACKS},
			{"TASK_COMBINE_SIGNAL_BEST_SOUND", C::TASK_COMBINE_SIGNAL_BEST_SOUND},
			{"TASK_COMBINE_DEFER_SQUAD_GRENADES", C::TASK_COMBINE_DEFER_SQUAD_GRENADES},
			{"TASK_COMBINE_CHASE_ENEMY_CONTINUOUSLY", C::TASK_COMBINE_CHASE_ENEMY_CONTINUOUSLY},
			{"TASK_COMBINE_DIE_INSTANTLY", C::TASK_COMBINE_DIE_INSTANTLY},
			{"TASK_COMBINE_PLAY_SEQUENCE_FACE_ALTFIRE_TARGET", C::TASK_COMBINE_PLAY_SEQUENCE_FACE_ALTFIRE_TARGET},
		},
		{
			{"COND_COMBINE_NO_FIRE", C::COND_COMBINE_NO_FIRE},
			{"COND_COMBINE_DEAD_FRIEND", C::COND_COMBINE_DEAD_FRIEND},
			{"COND_COMBINE_SHOULD_PATROL", C::COND_COMBINE_SHOULD_PATROL},
			{"COND_COMBINE_HIT_BY_BUGBAIT", C::COND_COMBINE_HIT_BY_BUGBAIT},
			{"COND_COMBINE_DROP_GRENADE", C::COND_COMBINE_DROP_GRENADE},
			{"COND_COMBINE_ON_FIRE", C::COND_COMBINE_ON_FIRE},
		},
		std::vector<const char*>(std::begin(kCombineScheduleTexts), std::end(kCombineScheduleTexts)));
	// The comma expression yields true but is there for its first half: as the initialiser of a
	// static, it names the slots once and not on every call.
	static const bool slotsNamed =
		(schedules.SetSquadSlots(&g_combineSlotSpace, {{"SQUAD_SLOT_GRENADE1", C::SQUAD_SLOT_GRENADE1},
													   {"SQUAD_SLOT_GRENADE2", C::SQUAD_SLOT_GRENADE2}}),
		 true);
	(void)slotsNamed;
	return schedules;
}
} // namespace

// Holds 0 until EnsureClassRegistered gives it a real id. KickEvent sends it to the victim, so
// other classes should read it after registration and not keep an earlier copy.
int CNPC_Combine::g_interactionCombineKick = 0;

bool CNPC_Combine::EnsureClassRegistered()
{
	// Names first: the texts refer to the class's activities.
	static int namedAtLoad = -1;
	// The stored count makes the name step run once per load of the schedule manager. Calls in
	// between go straight to EnsureLoaded, whose result says whether the texts are usable.
	if (namedAtLoad != g_AI_SchedulesManager.LoadCount())
	{
		namedAtLoad = g_AI_SchedulesManager.LoadCount();
		RegisterCombineNames();
		// A new kick id with every registration, before the texts are read. The still-standing id
		// the soldier answers is the floor turret's, taken when that class registers.
		g_interactionCombineKick = NewInteractionId();
	}
	return CombineSchedules().EnsureLoaded();
}

const char* CNPC_Combine::SquadSlotName(int slot) const
{
	return SquadSlotNameThrough(g_combineSlotSpace, slot);
}

CAI_ClassScheduleIdSpace* CNPC_Combine::GetClassScheduleIdSpace()
{
	// Registration comes before the pointer is handed out, so that the caller does not get an id
	// space that has yet to be filled.
	EnsureClassRegistered();
	return &g_combineSpace;
}

bool CNPC_Combine::AreClassSchedulesLoaded() { return EnsureClassRegistered(); }

// --- choice --------------------------------------------------------------------------------------------------

int CNPC_Combine::SelectSchedule()
{
	// The first match wins, so the order is the priority. Fire and flinches apply even in a
	// scripted state, while everything from here to the state switch is skipped during a script.
	if (HasCondition(COND_COMBINE_ON_FIRE))
		return SCHED_COMBINE_BURNING_STAND;
	if (const int flinch = SelectFlinchSchedule())
		return flinch;
	if (GetState() != NPC_STATE_SCRIPT)
	{
		if (HasCondition(COND_COMBINE_HIT_BY_BUGBAIT))
		{
			// The soldier leaves a mounted gun first, because the distraction plays a sequence on
			// his own body.
			if (m_FuncTankBehavior.IsMounted())
				m_FuncTankBehavior.Dismount();
			// AddCustomInterruptConditions lets this condition break any schedule. If it stayed
			// set, the distraction would be chosen again and again.
			ClearCondition(COND_COMBINE_HIT_BY_BUGBAIT);
			return SCHED_COMBINE_BUGBAIT_DISTRACTION;
		}
		if (HasCondition(COND_HEAR_MOVE_AWAY))
			return SCHED_MOVE_AWAY;
		if (GetState() != NPC_STATE_PRONE && GetState() != NPC_STATE_DEAD)
		{
			// Physics danger is deliberately tested before plain danger;
			// CNPC_CombineS::ProcessHeardSounds removes the physics condition when cover should
			// win.
			if (HasCondition(COND_HEAR_PHYSICS_DANGER))
				return SCHED_FLINCH_PHYSICS;
			if (HasCondition(COND_HEAR_DANGER))
			{
				if (CSound* sound = GetBestSound(kSoundTypesHeard))
				{
					if (sound->SoundType() & SOUND_DANGER)
					{
						const char* sentence = "COMBINE_DANGER";
						auto* grenade = dynamic_cast<CBaseGrenade*>(sound->GetOwner());
						// The grenade line needs a grenade with a known thrower whom the soldier
						// does not like. A friend's grenade, or a danger sound with no grenade
						// behind it, gets the general warning, and both lead to cover.
						if (grenade && grenade->GetThrower() &&
							GetRelationshipDisposition(grenade->GetThrower()) != D_LI)
							sentence = "COMBINE_GREN";
						m_Sentences.Speak(sentence, 0, SENTENCE_NOT_GAGGED);
						return SCHED_TAKE_COVER_FROM_BEST_SOUND;
					}
					// A sound that is not a danger chooses no schedule. It only turns the soldier
					// toward its source while no enemy is in sight, and the selection carries on
					// below.
					if ((sound->SoundType() & (SOUND_COMBAT | kSoundPlayer)) && !HasCondition(COND_SEE_ENEMY))
						GetMotor()->SetIdealYawToTargetWithNoise(sound->GetSoundReactOrigin(), 0.0f);
				}
			}
		}
		// When a behavior wants control, the base class runs it, and the state rules below are not
		// consulted.
		if (BehaviorSelectSchedule())
			return BaseClass::SelectSchedule();
	}

	switch (GetState())
	{
	case NPC_STATE_IDLE:
		// An idle soldier told to patrol leaves at once. Otherwise idle shares the alert rules,
		// where wounds and combat sounds come before a patrol.
		if (m_bShouldPatrol)
			return SCHED_COMBINE_PATROL;
		[[fallthrough]];
	case NPC_STATE_ALERT:
	{
		if (HasCondition(COND_LIGHT_DAMAGE) || HasCondition(COND_HEAVY_DAMAGE))
		{
			// Cover is taken only from a remembered danger that lies inside the view cone but is
			// hidden from sight. With no such record the wound changes nothing here.
			AI_EnemyInfo_t* danger = GetEnemies() ? GetEnemies()->FindDangerRecord() : nullptr;
			if (danger && FInViewCone(danger->vLastKnownLocation) &&
				!FVisiblePoint(danger->vLastKnownLocation, HITS_OPAQUE))
				return SCHED_TAKE_COVER_FROM_ORIGIN;
		}
		// Asking for the slot also claims it, so it comes last in the chain. One soldier goes to
		// look, and a mate who finds the slot taken falls through to the patrol test.
		if (HasCondition(COND_HEAR_COMBAT) && GetSquad() && OccupyStrategySlot(SQUAD_SLOT_INVESTIGATE_SOUND))
			return SCHED_INVESTIGATE_SOUND;
		// The patrol wish set by SelectIdealState is honoured here, but not while the assault
		// behavior holds a cue.
		if (m_AssaultBehavior.m_AssaultCue == CUE_NO_ASSAULT && (m_bShouldPatrol || HasCondition(COND_COMBINE_SHOULD_PATROL)))
			return SCHED_COMBINE_PATROL;
		break;
	}
	case NPC_STATE_COMBAT:
		// A result of 0 means that the soldier has no rule of his own for this moment, and the
		// base class chooses.
		if (const int schedule = SelectCombatSchedule())
			return schedule;
		break;
	default:
		break;
	}
	return BaseClass::SelectSchedule();
}

// Works down from a new enemy through empty gun, wound and attack to movement. It returns 0 when
// the base should choose, as it does at once for a dead enemy. Several branches claim a squad slot
// on the way, so calling it has effects beyond the returned number.
int CNPC_Combine::SelectCombatSchedule()
{
	if (HasCondition(COND_ENEMY_DEAD))
		return 0;
	CBaseEntity* enemy = GetEnemy();
	CAI_Squad* squad = GetSquad();
	if (HasCondition(COND_NEW_ENEMY) && squad && enemy)
	{
		CAI_BaseNPC* leader = squad->GetLeader();
		// The leader, or a member whose leader is fighting someone else, acts as the one who found
		// the enemy: he announces it, then suppresses or assaults. The others stay quiet and throw
		// a grenade or take cover.
		if (squad->IsLeader(this) || (leader && leader->GetEnemy() != enemy))
		{
			AnnounceEnemyType(enemy);
			if (HasCondition(COND_CAN_RANGE_ATTACK1) && OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2))
				return SCHED_COMBINE_SUPPRESS;
			return SCHED_COMBINE_ASSAULT;
		}
		// The leader already fights this enemy and speaks for the squad.
		if (leader && IsOkToMakeSound(1))
			NoteSoundMade(1, 0.0f);
		// The visible enemy and the passed throw test come before the slot, so a soldier who
		// cannot throw does not keep the grenade slot from a mate.
		if (HasCondition(COND_SEE_ENEMY) && CanGrenadeEnemy(true) && OccupyStrategySlot(SQUAD_SLOT_GRENADE1))
			return SCHED_RANGE_ATTACK2;
		return SCHED_TAKE_COVER_FROM_ENEMY;
	}
	// With an enemy in kicking reach an empty gun does not send the soldier away; the selection
	// goes on toward the kick in SelectScheduleAttack.
	if ((HasCondition(COND_NO_PRIMARY_AMMO) || HasCondition(COND_LOW_PRIMARY_AMMO)) &&
		!HasCondition(COND_CAN_MELEE_ATTACK1))
		return SCHED_HIDE_AND_RELOAD;
	if (HasCondition(COND_LIGHT_DAMAGE))
	{
		// 0 to 90 are 91 of the 100 possible values, so cover is taken 91 times in 100. The roll
		// comes first and is drawn even when there is no enemy.
		if (EngineRandomInt(0, 99) <= 90 && enemy)
			return SCHED_TAKE_COVER_FROM_ENEMY;
		return SCHED_FEAR_FACE;
	}
	if (const int attack = SelectScheduleAttack())
		return attack;
	if (!HasCondition(COND_ENEMY_OCCLUDED))
	{
		// Attacks have had their turn by now. An enemy who is not seen, or who could be shot
		// although no attack was chosen, is left to the base class.
		if (!HasCondition(COND_SEE_ENEMY) || HasCondition(COND_CAN_RANGE_ATTACK1))
			return 0;
		// Pressing the attack takes one of the attack slots. A soldier who gets none, or whose
		// enemy is not too far, runs the assault instead.
		if (HasCondition(COND_TOO_FAR_TO_ATTACK) && OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2))
			return SCHED_COMBINE_PRESS_ATTACK;
		AnnounceAssault();
		return SCHED_COMBINE_ASSAULT;
	}
	// From here the enemy is hidden. The soldier stands up and loses leave to crouch, which also
	// meets the standing rule of CanAltFireEnemy.
	m_bStanding = true;
	m_bCanCrouch = false;
	if (enemy && !(enemy->GetFlags() & kFlagNoTarget) &&
		OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2))
		return SCHED_COMBINE_ESTABLISH_LINE_OF_FIRE;
	// The limit is 3000 units squared, which spares a square root. Within it, a soldier without an
	// attack slot holds a standoff; farther away, or with no enemy, he looks for a line of fire
	// without a slot.
	if (enemy && (enemy->GetAbsOrigin() - GetAbsOrigin()).LengthSqr() <= 9000000.0f)
		return SCHED_STANDOFF;
	return SCHED_COMBINE_ESTABLISH_LINE_OF_FIRE;
}

// Used both by SelectCombatSchedule and by the standoff behavior, so a soldier in a standoff
// attacks by the same rules. A result of 0 means no attack, and the caller goes on with its own
// choices.
int CNPC_Combine::SelectScheduleAttack()
{
	if (HasCondition(COND_COMBINE_DROP_GRENADE))
		return SCHED_COMBINE_DROP_GRENADE;
	if (HasCondition(COND_CAN_MELEE_ATTACK1))
		return SCHED_MELEE_ATTACK1;
	CBaseEntity* enemy = GetEnemy();
	if (enemy && enemy->Classify() == CLASS_COMBINE && enemy->ClassMatches("npc_turret_floor"))
	{
		AI_EnemyInfo_t* memory = GetEnemies() ? GetEnemies()->Find(enemy) : nullptr;
		// -FLT_MAX means that the turret was never met first hand. It needs its own test because
		// the subtraction would otherwise give an enormous age and pass the four-second wait.
		const float firstHand = memory ? memory->timeAtFirstHand : -FLT_MAX;
		if (firstHand != -FLT_MAX && Now() - firstHand > 4.0f && CanGrenadeEnemy(true) &&
			OccupyStrategySlot(SQUAD_SLOT_GRENADE1))
			return SCHED_RANGE_ATTACK2;
		auto* turret = dynamic_cast<CBaseCombatCharacter*>(enemy);
		// The charge is made only while the turret does not have the soldier in its view cone. It
		// takes the same slot as the grenade, so one soldier holding that slot keeps a mate from
		// doing either.
		if (turret && !turret->FInViewConeEntity(this) && OccupyStrategySlot(SQUAD_SLOT_GRENADE1))
			return SCHED_COMBINE_CHARGE_TURRET;
	}
	// True only for an enemy who is not null and is a player, so the pointer is used below without
	// another test.
	if (EnemyHasSuperPhysgun())
	{
		// 36864 is 192 squared, the distance at which the chase task of
		// SCHED_COMBINE_CHARGE_PLAYER ends. Closer in, the soldier shoots if he gets a slot;
		// otherwise he runs at a player he sees and can reach.
		if ((enemy->GetAbsOrigin() - GetAbsOrigin()).LengthSqr() <= 36864.0f &&
			OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2))
			return SCHED_RANGE_ATTACK1;
		if (HasCondition(COND_SEE_ENEMY) && !IsUnreachable(enemy))
			return SCHED_COMBINE_CHARGE_PLAYER;
	}
	if (HasCondition(COND_CAN_RANGE_ATTACK1))
	{
		// The attack slots limit how many shoot at once. A soldier left over tries a grenade, then
		// goes into cover with leave to crouch, which the translation of SCHED_RANGE_ATTACK1 reads
		// later.
		if (OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2))
			return SCHED_RANGE_ATTACK1;
		if (CanGrenadeEnemy(true) && OccupyStrategySlot(SQUAD_SLOT_GRENADE1))
			return SCHED_RANGE_ATTACK2;
		m_bCanCrouch = true;
		return SCHED_TAKE_COVER_FROM_ENEMY;
	}
	if (enemy && !HasCondition(COND_SEE_ENEMY))
	{
		AI_EnemyInfo_t* memory = GetEnemies() ? GetEnemies()->Find(enemy) : nullptr;
		// For an enemy out of sight the grenade goes to the last seen place, hence the false. That
		// is worth doing only while the sighting is at most 3 seconds old and the enemy is still
		// within 256 units of it.
		if (memory && Now() - memory->timeLastSeen <= 3.0f &&
			(enemy->GetAbsOrigin() - memory->vLastSeenLocation).Length() <= 256.0f && CanGrenadeEnemy(false) &&
			OccupyStrategySlot(SQUAD_SLOT_GRENADE1))
			return SCHED_RANGE_ATTACK2;
	}
	CBaseEntity* occluder = GetEnemyOccluder();
	// Only an occluder with health left is shot at, and the slot keeps the whole squad from firing
	// at the same one.
	if (HasCondition(COND_WEAPON_SIGHT_OCCLUDED) && occluder && occluder->GetHealth() > 0 &&
		OccupyStrategySlot(SQUAD_SLOT_ATTACK_OCCLUDER))
		return SCHED_SHOOT_ENEMY_COVER;
	return 0;
}

int CNPC_Combine::CCombineStandoffBehavior::SelectScheduleAttack()
{
	// The soldier's own attack rules go first and the stock standoff rules fill in. With an owner
	// of another type only the stock rules run.
	auto* soldier = dynamic_cast<CNPC_Combine*>(GetOuter());
	if (soldier)
		if (const int attack = soldier->SelectScheduleAttack())
			return attack;
	return CAI_StandoffBehavior::SelectScheduleAttack();
}

// A soldier with an attack slot may be used at once. One with a slot from the grenade to the
// occluder range is busy and refuses. Any other must win an attack slot first, so a true answer
// means that he holds one.
bool CNPC_Combine::CanBeUsedAsAFriend()
{
	if (HasStrategySlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2))
		return true;
	if (HasStrategySlotRange(SQUAD_SLOT_GRENADE1, SQUAD_SLOT_ATTACK_OCCLUDER))
		return false;
	return OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2);
}

// Gives up the slot that CanBeUsedAsAFriend found or claimed, so that a squad mate can take it.
bool CNPC_Combine::OnFriendUsed()
{
	VacateSquadSlot();
	return true;
}

bool CNPC_Combine::EnemyHasSuperPhysgun()
{
	CBaseEntity* enemy = GetEnemy();
	// A soldier with m_bHintGroupNavLimiting set gets false here, which keeps him out of the
	// charges that would pull him from his place.
	return enemy && enemy->IsPlayer() && IsSuperPhysGunActive() && !m_bHintGroupNavLimiting;
}

NPC_STATE CNPC_Combine::SelectIdealState()
{
	if (GetState() == NPC_STATE_COMBAT)
	{
		if (!GetEnemy())
		{
			// An enemy who is gone but not dead leaves a wish to patrol, which the alert branch of
			// SelectSchedule reads. After a kill the wish is not set.
			if (!HasCondition(COND_ENEMY_DEAD))
				SetCondition(COND_COMBINE_SHOULD_PATROL);
			return NPC_STATE_ALERT;
		}
		if (HasCondition(COND_ENEMY_DEAD))
			AnnounceEnemyKill(GetEnemy());
	}
	return BaseClass::SelectIdealState();
}

void CNPC_Combine::AddCustomInterruptConditions()
{
	BaseClass::AddCustomInterruptConditions();
	// While attacks are on hold, the chance to shoot must not break the schedule.
	// SCHED_COMBINE_ASSAULT lists both conditions as interrupts, so without this
	// TASK_COMBINE_IGNORE_ATTACKS could not keep the run going.
	if (Now() < m_flNextAttack)
	{
		ClearCustomInterruptCondition(COND_CAN_RANGE_ATTACK1);
		ClearCustomInterruptCondition(COND_CAN_RANGE_ATTACK2);
	}
	SetCustomInterruptCondition(COND_COMBINE_HIT_BY_BUGBAIT);
	// The burning schedule is chosen because of this condition. If the condition could also break
	// it, the schedule would start over and never reach its end.
	if (!IsCurSchedule(SCHED_COMBINE_BURNING_STAND))
		SetCustomInterruptCondition(COND_COMBINE_ON_FIRE);
}

bool CNPC_Combine::IsCurTaskInterruptible()
{
	const ScheduleTask* task = GetTask();
	// The chase is a single task that lasts until the enemy is reached. It answers yes without
	// asking the base, so that the schedule's interrupts can end it at any point.
	if (task && task->iTask == TASK_COMBINE_CHASE_ENEMY_CONTINUOUSLY)
		return true;
	return BaseClass::IsCurTaskInterruptible();
}

// --- translation ---------------------------------------------------------------------------------------------

int CNPC_Combine::TranslateSchedule(int scheduleType)
{
	// More than a lookup: cases may claim slots, speak, roll the dice or change m_bStanding, so
	// asking twice can give two answers. A case that settles on another schedule calls this method
	// again, so that the new one passes through its own rules too.
	switch (scheduleType)
	{
	case SCHED_VICTORY_DANCE:
		return SCHED_COMBINE_VICTORY_DANCE;
	case SCHED_TAKE_COVER_FROM_ENEMY:
	{
		// In a squad the grenade before cover needs hard skill, a throwing chance and the slot. A
		// lone soldier needs an even roll and the throwing chance, on any skill level.
		if (GetSquad())
		{
			if (g_gameRules && g_gameRules->IsSkillLevel(SKILL_HARD) && HasCondition(COND_CAN_RANGE_ATTACK2) &&
				OccupyStrategySlot(SQUAD_SLOT_GRENADE1))
			{
				m_Sentences.Speak("COMBINE_THROW_GRENADE", 0, SENTENCE_IN_SQUAD);
				return SCHED_COMBINE_TOSS_GRENADE_COVER1;
			}
		}
		else if (EngineRandomInt(0, 1) == 1 && HasCondition(COND_CAN_RANGE_ATTACK2))
			return SCHED_COMBINE_GRENADE_COVER1;
		// Against a player with the super physics gun the soldier charges instead of hiding, as
		// long as the player is not marked unreachable.
		if (EnemyHasSuperPhysgun() && !IsUnreachable(GetEnemy()))
			return SCHED_COMBINE_CHARGE_PLAYER;
		return SCHED_COMBINE_TAKE_COVER1;
	}
	case SCHED_TAKE_COVER_FROM_BEST_SOUND:
		return SCHED_COMBINE_TAKE_COVER_FROM_BEST_SOUND;
	case SCHED_ESTABLISH_LINE_OF_FIRE:
		// Has to come before CanAltFireEnemy, which refuses a soldier who is not standing.
		m_bStanding = true;
		if (CanAltFireEnemy(true) && OccupyStrategySlot(SQUAD_SLOT_SPECIAL_ATTACK))
			return SCHED_COMBINE_AR2_ALTFIRE;
		return SCHED_COMBINE_ESTABLISH_LINE_OF_FIRE;
	case SCHED_FAIL_ESTABLISH_LINE_OF_FIRE:
		// No line of fire was found. If the enemy is in sight anyway, the soldier takes cover;
		// otherwise he marks the enemy unreachable and goes on patrol.
		if (HasCondition(COND_SEE_ENEMY))
			return TranslateSchedule(SCHED_TAKE_COVER_FROM_ENEMY);
		if (GetEnemy())
			RememberUnreachable(GetEnemy());
		return TranslateSchedule(SCHED_COMBINE_PATROL);
	case SCHED_RANGE_ATTACK1:
	{
		// A low clip turns the shot into a reload, through that schedule's own case, where a
		// grenade may still be chosen.
		if (HasCondition(COND_NO_PRIMARY_AMMO) || HasCondition(COND_LOW_PRIMARY_AMMO))
			return TranslateSchedule(SCHED_HIDE_AND_RELOAD);
		if (CanAltFireEnemy(true) && OccupyStrategySlot(SQUAD_SLOT_SPECIAL_ATTACK))
			return SCHED_COMBINE_AR2_ALTFIRE;
		CBaseEntity* enemy = GetEnemy();
		// Crouching needs leave, no heavy damage, an enemy more than 256 units away and a clear
		// line of fire. The line is tested with m_bStanding already false, and a blocked one
		// stands the soldier up again. With leave, no heavy damage and an enemy at 256 units or
		// less, the stance stays as it was.
		if (!m_bCanCrouch || HasCondition(COND_HEAVY_DAMAGE))
			m_bStanding = true;
		else if (enemy && (enemy->GetAbsOrigin() - GetAbsOrigin()).Length() > 256.0f)
		{
			m_bStanding = false;
			CBaseCombatWeapon* weapon = GetActiveWeapon();
			const Vector from = weapon ? weapon->GetAbsOrigin() : Weapon_ShootPosition();
			if (!WeaponLOSCondition(GetAbsOrigin(), enemy->BodyTarget(from, true), false))
				m_bStanding = true;
		}
		return SCHED_COMBINE_RANGE_ATTACK1;
	}
	case SCHED_RANGE_ATTACK2:
	{
		// A weapon with a secondary range attack keeps the common schedule; the soldier's own one
		// throws the grenade by hand.
		CBaseCombatWeapon* weapon = GetActiveWeapon();
		if (weapon && (weapon->CapabilitiesGet() & bits_CAP_WEAPON_RANGE_ATTACK2))
			return SCHED_RANGE_ATTACK2;
		return SCHED_COMBINE_RANGE_ATTACK2;
	}
	// The roll passes for 20 of its 101 values, a little less than one time in five. The grenade
	// schedule ends by asking for hide and reload itself, so the reload is only put off.
	case SCHED_HIDE_AND_RELOAD:
		// A failed roll keeps the grenade slot: the claim already stood.
		if (CanGrenadeEnemy(true) && OccupyStrategySlot(SQUAD_SLOT_GRENADE1) && EngineRandomInt(0, 100) < 20)
			return SCHED_COMBINE_GRENADE_AND_RELOAD;
		// Against the super physics gun the soldier reloads where he stands and does not run for
		// cover.
		if (EnemyHasSuperPhysgun())
			return SCHED_RELOAD;
		return SCHED_COMBINE_HIDE_AND_RELOAD;
	case SCHED_FAIL:
		// With an enemy about, the soldier waits in a schedule that any attack chance can break.
		if (GetEnemy())
			return SCHED_COMBINE_COMBAT_FAIL;
		return SCHED_FAIL;
	case SCHED_COMBINE_SUPPRESS:
	{
		CBaseEntity* enemy = GetEnemy();
		// The signal is given once in a soldier's life, to a player at least 256 units away. A
		// closer first meeting leaves the flag set, so a later one can still use it.
		if (enemy && enemy->IsPlayer() && m_bFirstEncounter &&
			(enemy->GetAbsOrigin() - GetAbsOrigin()).Length() >= 256.0f)
		{
			m_bFirstEncounter = false;
			return SCHED_COMBINE_SIGNAL_SUPPRESS;
		}
		return SCHED_COMBINE_SUPPRESS;
	}
	case SCHED_COMBINE_ASSAULT:
	{
		// The cast gives null for a player, so a player is assaulted unless a hint group is set.
		// An NPC without a ranged attack is fought from a line of fire and not run at.
		auto* npc = dynamic_cast<CAI_BaseNPC*>(GetEnemy());
		if ((npc && !(npc->CapabilitiesGet() & bits_CAP_WEAPON_RANGE_ATTACK1)) || GetHintGroup() != STRING_NONE)
			return TranslateSchedule(SCHED_ESTABLISH_LINE_OF_FIRE);
		return SCHED_COMBINE_ASSAULT;
	}
	case SCHED_COMBINE_TAKECOVER_FAILED:
		// SCHED_COMBINE_TAKE_COVER1 names this as its fail schedule. A soldier who found no cover
		// shoots if he can and gets a slot; otherwise he goes through the failure case.
		if (HasCondition(COND_CAN_RANGE_ATTACK1) && OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2))
			return TranslateSchedule(SCHED_RANGE_ATTACK1);
		return TranslateSchedule(SCHED_FAIL);
	case SCHED_COMBINE_PATROL:
		// While a living enemy is still held, the soldier stands and watches his direction instead
		// of wandering.
		if (GetEnemy() && GetEnemy()->GetLifeState() == LIFESTATE_ALIVE)
			return SCHED_COMBINE_PATROL_ENEMY;
		return SCHED_COMBINE_PATROL;
	default:
		return BaseClass::TranslateSchedule(scheduleType);
	}
}

// --- tasks ---------------------------------------------------------------------------------------------------

int CNPC_Combine::SpeakingSquadMembers()
{
	// Counts every member, the soldier himself included, with no test of who speaks. So more than
	// 1 means that there is at least one mate, and a soldier without a squad gives 0.
	CAI_Squad* squad = GetSquad();
	if (!squad)
		return 0;
	int count = 0;
	int it = 0;
	for (CAI_BaseNPC* member = squad->GetFirstMember(&it); member; member = squad->GetNextMember(&it))
		++count;
	return count;
}

void CNPC_Combine::StartTask(const ScheduleTask* task)
{
	// Set at the start of every task. The chase sets its own delay of 0 later in the same call, so
	// this line has to stay ahead of the switch.
	GetMoveAndShootOverlay().SetInitialDelay(0.75f);
	CBaseEntity* enemy = GetEnemy();
	switch (task->iTask)
	{
	case TASK_ANNOUNCE_ATTACK:
		// The task data picks the warning: 1 is for the gun, any other value for a grenade. The
		// grenade call starts a wait of up to 2 seconds that RunTask ends.
		if (task->flTaskData != 1.0f)
		{
			m_Sentences.Speak("COMBINE_THROW_GRENADE", 1, SENTENCE_IN_SQUAD);
			SetActivity(ACT_IDLE);
			m_flWaitFinished = Now() + 2.0f;
		}
		else
		{
			auto* player = dynamic_cast<CBaseCombatCharacter*>(enemy);
			// The gun's warning is for a player who is looking elsewhere, and only if the last
			// attack is more than 3 seconds old. In all other cases the task completes at once and
			// the shooting is not held up.
			if (enemy && enemy->IsPlayer() && player && !player->FInViewConeEntity(this) &&
				Now() - m_flLastAttackTime > 3.0f)
			{
				m_flLastAttackTime = Now();
				m_Sentences.Speak("COMBINE_ANNOUNCE", 2, SENTENCE_IN_SQUAD);
				m_flWaitFinished = Now() + 2.0f;
				SetActivity(m_bStanding ? ACT_IDLE : ACT_COWER);
			}
			else
				TaskComplete();
		}
		return;
	case TASK_RUN_PATH:
	case TASK_WALK_PATH:
		// Moving off means leaving cover, so the memory has to go before the base starts the
		// movement.
		Forget(bits_MEMORY_INCOVER);
		BaseClass::StartTask(task);
		return;
	case TASK_FACE_ENEMY:
		// A soldier who can already shoot needs no turn, and skipping it brings the shot forward.
		if (HasCondition(COND_CAN_RANGE_ATTACK1))
		{
			TaskComplete();
			return;
		}
		[[fallthrough]];
	case TASK_FACE_IDEAL:
		BaseClass::StartTask(task);
		// Comes after the base call so that the glide of an airborne soldier replaces whatever
		// activity the base has asked for.
		if (GetMoveType() == MOVETYPE_FLY || GetMoveType() == MOVETYPE_FLYGRAVITY)
			SetIdealActivity(ACT_GLIDE);
		return;
	case TASK_RANGE_ATTACK1:
	{
		CBaseCombatWeapon* weapon = GetActiveWeapon();
		// Sets up the burst that RunTask counts down. Without a weapon it is a single shot.
		m_nShots = weapon ? weapon->GetRandomBurst() : 1;
		m_flShotDelay = weapon ? weapon->GetFireRate() : 0.1f;
		// The next shot is allowed 0.1 second before the full delay is over: a fire rate of 0.5
		// makes it due after 0.4 seconds.
		NetworkSet(m_flNextAttack, Now() + m_flShotDelay - 0.1f);
		// Resetting the current activity makes the shot animation start afresh. Without it, asking
		// for the activity that is already playing would change nothing.
		m_Activity = ACT_RESET;
		SetIdealActivity(ACT_RANGE_ATTACK1);
		m_flLastAttackTime = Now();
		return;
	}
	case TASK_FIND_COVER_FROM_ENEMY:
		if (GetHintGroup() == STRING_NONE && enemy)
		{
			// The call is made for a player with 20 health or less. It comes before the test for
			// NPCs below, which a player does not meet.
			if (!HasMemory(kMemoryPlayerHurtCalled) && enemy->IsPlayer() && enemy->GetHealth() <= 20)
			{
				// The squad calls it once; a soldier on its own calls it as often as its sentences allow.
				if (GetSquad())
					GetSquad()->RememberForAll(kMemoryPlayerHurtCalled);
				m_Sentences.Speak("COMBINE_PLAYERHIT", SENTENCE_PRIORITY_NONE, SENTENCE_IN_SQUAD);
				NoteSoundMade(2, 0.0f);
			}
			auto* npc = dynamic_cast<CAI_BaseNPC*>(enemy);
			// An NPC without a ranged attack cannot shoot at the soldier, so no cover is looked
			// for and the task ends without asking the base for a path.
			if (npc && !(npc->CapabilitiesGet() & bits_CAP_WEAPON_RANGE_ATTACK1))
			{
				TaskComplete();
				return;
			}
		}
		BaseClass::StartTask(task);
		return;
	case TASK_COMBINE_FACE_TOSS_DIR:
		// Nothing to prepare: RunTask turns the soldier and completes the task once he faces the
		// throw.
		return;
	case TASK_COMBINE_IGNORE_ATTACKS:
		// Attacks are held only in a squad of three or more with the enemy over 512 units away.
		// The data is in seconds, so 0.5 blocks for half a second and 0.0 lifts an earlier hold.
		if (SpeakingSquadMembers() > 2 && enemy &&
			(enemy->WorldSpaceCenter() - WorldSpaceCenter()).Length() > 512.0f)
			NetworkSet(m_flNextAttack, Now() + task->flTaskData);
		TaskComplete();
		return;
	case TASK_COMBINE_SIGNAL_BEST_SOUND:
	{
		CBasePlayer* player = UTIL_GetLocalPlayer();
		CSound* sound = GetBestSound(kSoundTypesHeard);
		// The hand signal is made only when a mate is there to receive it and the player has the
		// soldier in view. The slot leaves it to one member of the squad.
		if (SpeakingSquadMembers() > 1 && player && sound && OccupyStrategySlot(SQUAD_SLOT_SOUND_SIGNAL) &&
			player->FInViewConeEntity(this))
		{
			Vector forward, right, up;
			GetVectors(&forward, &right, &up);
			// Height is dropped so that only left and right count. With a right vector of (0, -1,
			// 0) and a sound offset of (50, -100, 0) the product is 100, so he signals right; a
			// product of 0 signals left.
			Vector toSound = sound->GetSoundReactOrigin() - GetAbsOrigin();
			toSound.z = 0.0f;
			right.z = 0.0f;
			SetIdealActivity(DotProduct(toSound, right) > 0.0f ? ACT_SIGNAL_RIGHT : ACT_SIGNAL_LEFT);
		}
		else
			TaskComplete();
		return;
	}
	case TASK_COMBINE_DEFER_SQUAD_GRENADES:
	{
		const float next = Now() + 5.0f;
		// The soldier's own timer is set apart from the loop because he may have no squad. In the
		// loop the cast passes over members of other classes, which have no such timer.
		m_flNextGrenadeCheck = next;
		if (CAI_Squad* squad = GetSquad())
		{
			int it = 0;
			for (CAI_BaseNPC* member = squad->GetFirstMember(&it); member; member = squad->GetNextMember(&it))
				if (auto* soldier = dynamic_cast<CNPC_Combine*>(member))
					soldier->m_flNextGrenadeCheck = next;
		}
		TaskComplete();
		return;
	}
	case TASK_COMBINE_CHASE_ENEMY_CONTINUOUSLY:
		StartTaskChaseEnemyContinuously(task);
		return;
	case TASK_COMBINE_DIE_INSTANTLY:
	{
		// Deals exactly the health that is left, as burn damage with the soldier as his own
		// attacker, so the death takes the normal damage path.
		CTakeDamageInfo info(this, this, static_cast<float>(GetHealth()), DMG_BURN);
		info.SetDamageForce(Vector(0.1f, 0.1f, 0.1f));
		TakeDamage(info);
		TaskComplete();
		return;
	}
	case TASK_COMBINE_PLAY_SEQUENCE_FACE_ALTFIRE_TARGET:
		// The data holds an activity number, put there when the text's ACTIVITY name was read.
		SetIdealActivity(static_cast<int>(task->flTaskData));
		GetMotor()->SetIdealYawToTarget(m_vecAltFireTarget, -2.0f);
		return;
	default:
		BaseClass::StartTask(task);
		return;
	}
}

void CNPC_Combine::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_ANNOUNCE_ATTACK:
	{
		auto* enemy = dynamic_cast<CBaseCombatCharacter*>(GetEnemy());
		// Ends the warning early once the enemy has the soldier in view, or when there is no
		// character to warn. Otherwise the wait set in StartTask runs out.
		if (!enemy || enemy->FInViewConeEntity(this) || IsWaitFinished())
			TaskComplete();
		return;
	}
	case TASK_RANGE_ATTACK1:
	{
		AutomaticMovement();
		// Aims at where the enemy is believed to be, not at his true position, so a hidden enemy
		// does not draw the gun through a wall. The soldier turns only when that place leaves the
		// aim cone.
		const Vector lkp = GetEnemyLKP();
		if (!FInAimCone(lkp))
			GetMotor()->SetIdealYawToTarget(lkp, -2.0f);
		// The next shot needs both the delay to have passed and the last animation to have
		// finished, whichever takes longer.
		if (Now() >= m_flNextAttack && IsSequenceFinished())
		{
			// StartTask has already begun the first shot. With m_nShots at 3, two more start here,
			// at counts 2 and 1, and the third finish brings the count to 0 and completes the
			// task.
			if (--m_nShots <= 0)
			{
				TaskComplete();
				return;
			}
			m_Activity = ACT_RESET;
			SetIdealActivity(ACT_RANGE_ATTACK1);
			m_flLastAttackTime = Now();
			NetworkSet(m_flNextAttack, Now() + m_flShotDelay - 0.1f);
		}
		return;
	}
	case TASK_COMBINE_FACE_TOSS_DIR:
		// Turns a velocity into a point to face: added to the soldier's position, it lies along
		// the throw. The factor 64 only moves the point farther off and does not change the
		// heading.
		GetMotor()->SetIdealYawToTarget(GetAbsOrigin() + m_vecTossVelocity * 64.0f, -2.0f);
		if (FacingIdeal())
			TaskComplete();
		return;
	case TASK_COMBINE_SIGNAL_BEST_SOUND:
		AutomaticMovement();
		if (IsSequenceFinished())
			TaskComplete();
		return;
	case TASK_COMBINE_CHASE_ENEMY_CONTINUOUSLY:
		RunTaskChaseEnemyContinuously(task);
		return;
	case TASK_COMBINE_PLAY_SEQUENCE_FACE_ALTFIRE_TARGET:
		// The aim point is the one CanAltFireEnemy stored and is not refreshed here, so the
		// soldier keeps facing that place even if the enemy moves on. The sequence's end completes
		// the task.
		GetMotor()->SetIdealYawToTarget(m_vecAltFireTarget, -2.0f);
		if (IsSequenceFinished())
			TaskComplete();
		return;
	default:
		BaseClass::RunTask(task);
		return;
	}
}

void CNPC_Combine::StartTaskChaseEnemyContinuously(const ScheduleTask* task)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
	{
		TaskFail(FAIL_NO_ENEMY);
		return;
	}
	// One number serves three purposes: how near counts as arrived, the tolerance of the path's
	// goal and, in the run phase, how far the enemy may move before the path is renewed.
	const float distance = task->flTaskData;
	if ((enemy->WorldSpaceCenter() - WorldSpaceCenter()).Length() <= distance)
	{
		TaskComplete();
		return;
	}
	if (!IsUnreachable(enemy) && GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_ENEMY), AIN_NO_PATH_TASK_FAIL))
	{
		// Falls back to walking when the model has no run sequence.
		const int run = SelectWeightedSequence(ACT_RUN) >= 0 ? ACT_RUN : ACT_WALK;
		GetNavigator()->SetMovementActivity(run);
		Forget(bits_MEMORY_INCOVER);
		// The goal was accepted but is no longer active, so there is no path left to follow. The
		// task counts as done, and the goal is cleared to leave nothing behind in the navigator.
		if (!GetNavigator()->IsGoalActive())
		{
			TaskComplete();
			GetNavigator()->ClearGoal();
			return;
		}
		// Replaces the 0.75 set at the top of StartTask, so that the soldier can shoot from the
		// first steps of the chase.
		GetMoveAndShootOverlay().SetInitialDelay(0.0f);
		SetIdealActivity(GetNavigator()->GetMovementActivity());
		GetNavigator()->SetGoalTolerance(distance);
		// Remembers where the enemy stood when this path was made; RunTaskChaseEnemyContinuously
		// measures his movement from here.
		m_vSavePosition = enemy->WorldSpaceCenter();
		return;
	}
	DevWarning("GetPathToEnemy failed!!\n");
	// The mark makes IsUnreachable turn down the next charge, so SelectScheduleAttack does not
	// choose the same hopeless chase straight away.
	RememberUnreachable(enemy);
	TaskFail(FAIL_NO_ROUTE);
}

void CNPC_Combine::RunTaskChaseEnemyContinuously(const ScheduleTask* task)
{
	// Comes before the tests below so that the running animation is kept up while the goal is
	// active, also on turns that leave the path alone.
	if (GetNavigator()->IsGoalActive())
		SetIdealActivity(GetNavigator()->GetMovementActivity());
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
	{
		TaskFail(FAIL_NO_ENEMY);
		return;
	}
	const float distance = task->flTaskData;
	if ((enemy->WorldSpaceCenter() - WorldSpaceCenter()).Length() <= distance)
	{
		// The navigator is stopped before the task completes, or the soldier would keep running
		// along the old path into the next task.
		GetNavigator()->StopMoving();
		TaskComplete();
		return;
	}
	// Spares the cost of a new path while the old one still leads near enough. With a distance of
	// 192, an enemy who moved 100 units keeps the path and one who moved 200 gets a new one.
	if ((enemy->WorldSpaceCenter() - m_vSavePosition).Length() <= distance)
		return;
	if (IsUnreachable(enemy) || !GetNavigator()->RefindPathToGoal(false))
	{
		TaskFail(FAIL_NO_ROUTE);
		return;
	}
	// Updated only after the new path was found, so the movement is measured from the place that
	// path leads to.
	m_vSavePosition = enemy->WorldSpaceCenter();
}
