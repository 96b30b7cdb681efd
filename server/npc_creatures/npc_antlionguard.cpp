// The antlion guard's body and decisions: its vocabulary and schedule texts,
// map keys and inputs, spawning buried or not, the props it notes at
// activation, what it picks each time it chooses, its tasks, the think hook
// that aims its head and keeps its breathing going, its voice, the damage that
// staggers it and the death that sends its antlions home.
#include "server/npc_creatures/npc_antlionguard.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/effects/soundent.h"
#include "server/effects/te_particles.h"
#include "server/energy/combine_ball.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_world.h"
#include "server/npc_creatures/creature_names.h"
#include "server/physics/physics_impact.h"
#include "server/physics/ragdoll_prop.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "server/entry/createentity.h"
#include "server/ai_behaviors/manhattan_distance.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/sound/soundenvelope.h"

// Level 1 draws the chosen prop and the path goals, 2 prints the count of living antlions, 5 names
// the props noted at activation.
ConVar g_debug_antlionguard("g_debug_antlionguard", "0");
// The skill values start at 0 and have to be set before a guard spawns: Spawn copies the health
// once, so a later change doesn't reach a guard already in the level.
ConVar sk_antlionguard_health("sk_antlionguard_health", "0");
ConVar sk_antlionguard_dmg_charge("sk_antlionguard_dmg_charge", "0");
ConVar sk_antlionguard_dmg_shove("sk_antlionguard_dmg_shove", "0");

namespace
{
CSoundEnvelopeController& Controller() { return CSoundEnvelopeController::GetController(); }

using G = CNPC_AntlionGuard;

constexpr const char* kAntlionguardModel = "models/antlion_guard.mdl";
// Precache loads this list. A sound emitted or looped further down needs its name here as well.
constexpr const char* kAntlionguardSounds[] = {
	"NPC_AntlionGuard.Shove",	   "NPC_AntlionGuard.HitHard",	   "NPC_AntlionGuard.Inside.StepLight",
	"NPC_AntlionGuard.Inside.StepHeavy", "NPC_AntlionGuard.StepLight", "NPC_AntlionGuard.StepHeavy",
	"NPC_AntlionGuard.Anger",	   "NPC_AntlionGuard.Roar",		   "NPC_AntlionGuard.Die",
	"NPC_AntlionGuard.GrowlHigh",  "NPC_AntlionGuard.GrowlIdle",   "NPC_AntlionGuard.BreathSound",
	"NPC_AntlionGuard.Confused",   "NPC_AntlionGuard.Fallover",	   "NPC_Antlion.BurrowOut",
};
// Damage bits that TraceAttack looks for. The halving bit is tested first, so it wins when both
// are set.
constexpr int kDamageBullet = 0x2;
constexpr int kDamageHalved = 0x20000000;
constexpr int kBloodYellow = 195;
// Serves two ends: props in this group are passed over in Activate, and the server-side ragdoll is
// put into it.
constexpr int kDebrisCollisionGroup = 1;
// The physics game flag that separates a thrown prop from one merely lying or rolling about;
// IsHeavyDamage demands it for crushing hits.
constexpr uint16_t kPhysWasThrown = 0x100;
constexpr float kMeleeReach = 156.0f;

// The schedules as text, resolved through the names in GuardSchedules. The string pieces of one
// entry are glued together, so each continued piece starts with a space to keep the words apart.
// An entry ending in a bare "Interrupts" lists no condition, yet AddCustomInterruptConditions
// still adds heavy damage and charge orders while it runs.
const char* const kAntlionguardScheduleTexts[] = {
	"Schedule SCHED_ANTLIONGUARD_SUMMON Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0"
	" TASK_PLAY_SEQUENCE ACTIVITY:ACT_ANTLIONGUARD_BARK TASK_ANTLIONGUARD_SUMMON 0"
	" TASK_ANTLIONGUARD_OPPORTUNITY_THROW 0 Interrupts",
	"Schedule SCHED_ANTLIONGUARD_CHARGE Tasks TASK_STOP_MOVING 0 TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY"
	" TASK_FACE_ENEMY 0 TASK_ANTLIONGUARD_CHARGE 0 Interrupts COND_TASK_FAILED",
	"Schedule SCHED_ANTLIONGUARD_CHARGE_TARGET Tasks TASK_STOP_MOVING 0"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY TASK_FACE_ENEMY 0 TASK_ANTLIONGUARD_CHARGE 0"
	" Interrupts COND_TASK_FAILED COND_ENEMY_DEAD",
	"Schedule SCHED_ANTLIONGUARD_CHARGE_CRASH Tasks TASK_STOP_MOVING 0"
	" TASK_PLAY_SEQUENCE ACTIVITY:ACT_ANTLIONGUARD_CHARGE_CRASH Interrupts COND_TASK_FAILED",
	"Schedule SCHED_ANTLIONGUARD_PHYSICS_ATTACK Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY"
	" TASK_ANTLIONGUARD_GET_PATH_TO_PHYSOBJECT 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_FACE_ENEMY 0"
	" TASK_ANTLIONGUARD_SHOVE_PHYSOBJECT 0"
	" Interrupts COND_TASK_FAILED COND_ENEMY_DEAD COND_LOST_ENEMY COND_ANTLIONGUARD_PHYSICS_TARGET_INVALID",
	"Schedule SCHED_FORCE_ANTLIONGUARD_PHYSICS_ATTACK Tasks"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_ANTLIONGUARD_CANT_ATTACK TASK_ANTLIONGUARD_FIND_PHYSOBJECT 0"
	" TASK_SET_SCHEDULE SCHEDULE:SCHED_ANTLIONGUARD_PHYSICS_ATTACK Interrupts",
	"Schedule SCHED_ANTLIONGUARD_CANT_ATTACK Tasks TASK_WAIT 5 Interrupts COND_NEW_ENEMY COND_LOST_ENEMY",
	"Schedule SCHED_ANTLIONGUARD_PHYSICS_DAMAGE_HEAVY Tasks TASK_STOP_MOVING 0 TASK_RESET_ACTIVITY 0"
	" TASK_ANTLIONGUARD_SET_FLINCH_ACTIVITY 0 Interrupts",
	"Schedule SCHED_ANTLIONGUARD_UNBURROW Tasks TASK_PLAY_SEQUENCE ACTIVITY:ACT_ANTLIONGUARD_UNBURROW Interrupts",
	"Schedule SCHED_ANTLIONGUARD_CHARGE_CANCEL Tasks TASK_PLAY_SEQUENCE ACTIVITY:ACT_ANTLIONGUARD_CHARGE_CANCEL"
	" Interrupts",
	"Schedule SCHED_ANTLIONGUARD_FIND_CHARGE_POSITION Tasks TASK_ANTLIONGUARD_GET_PATH_TO_CHARGE_POSITION 0"
	" TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 Interrupts COND_ENEMY_DEAD COND_GIVE_WAY COND_TASK_FAILED",
	"Schedule SCHED_ANTLIONGUARD_CHASE_ENEMY_TOLERANCE Tasks TASK_STOP_MOVING 0"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_ANTLIONGUARD_PATROL_RUN"
	" TASK_ANTLIONGUARD_GET_CHASE_PATH_ENEMY_TOLERANCE 150 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" TASK_FACE_ENEMY 0 Interrupts COND_TASK_FAILED COND_CAN_MELEE_ATTACK1 COND_GIVE_WAY COND_NEW_ENEMY"
	" COND_ANTLIONGUARD_CAN_SUMMON",
	"Schedule SCHED_ANTLIONGUARD_PATROL_RUN Tasks"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_FORCE_ANTLIONGUARD_PHYSICS_ATTACK TASK_SET_ROUTE_SEARCH_TIME 5"
	" TASK_ANTLIONGUARD_GET_PATH_TO_NEAREST_NODE 200 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" Interrupts COND_TASK_FAILED COND_CAN_MELEE_ATTACK1 COND_GIVE_WAY COND_NEW_ENEMY"
	" COND_ANTLIONGUARD_PHYSICS_TARGET COND_ANTLIONGUARD_CAN_SUMMON",
	"Schedule SCHED_ANTLIONGUARD_ROAR Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0"
	" TASK_PLAY_SEQUENCE ACTIVITY:ACT_ANTLIONGUARD_ROAR Interrupts",
};

// One id space for the class: GuardSchedules hands it to the schedule loader and
// GetClassScheduleIdSpace returns the same object, so both sides number schedules alike.
CAI_ClassScheduleIdSpace g_antlionGuardSpace;

// Builds the class vocabulary on the first call and returns the same object afterwards. A
// schedule, task or condition of this class that is named in the texts must have a row here, or
// its name can't be resolved.
CAI_ClassSchedules& GuardSchedules()
{
	static CAI_ClassSchedules schedules(
		"CNPC_AntlionGuard", &g_antlionGuardSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_ANTLIONGUARD_CHARGE", G::SCHED_ANTLIONGUARD_CHARGE},
			{"SCHED_ANTLIONGUARD_CHARGE_CRASH", G::SCHED_ANTLIONGUARD_CHARGE_CRASH},
			{"SCHED_ANTLIONGUARD_CHARGE_CANCEL", G::SCHED_ANTLIONGUARD_CHARGE_CANCEL},
			{"SCHED_ANTLIONGUARD_PHYSICS_ATTACK", G::SCHED_ANTLIONGUARD_PHYSICS_ATTACK},
			{"SCHED_ANTLIONGUARD_PHYSICS_DAMAGE_HEAVY", G::SCHED_ANTLIONGUARD_PHYSICS_DAMAGE_HEAVY},
			{"SCHED_ANTLIONGUARD_UNBURROW", G::SCHED_ANTLIONGUARD_UNBURROW},
			{"SCHED_ANTLIONGUARD_CHARGE_TARGET", G::SCHED_ANTLIONGUARD_CHARGE_TARGET},
			{"SCHED_ANTLIONGUARD_FIND_CHARGE_POSITION", G::SCHED_ANTLIONGUARD_FIND_CHARGE_POSITION},
			{"SCHED_ANTLIONGUARD_SUMMON", G::SCHED_ANTLIONGUARD_SUMMON},
			{"SCHED_ANTLIONGUARD_PATROL_RUN", G::SCHED_ANTLIONGUARD_PATROL_RUN},
			{"SCHED_ANTLIONGUARD_ROAR", G::SCHED_ANTLIONGUARD_ROAR},
			{"SCHED_ANTLIONGUARD_CHASE_ENEMY_TOLERANCE", G::SCHED_ANTLIONGUARD_CHASE_ENEMY_TOLERANCE},
			{"SCHED_FORCE_ANTLIONGUARD_PHYSICS_ATTACK", G::SCHED_FORCE_ANTLIONGUARD_PHYSICS_ATTACK},
			{"SCHED_ANTLIONGUARD_CANT_ATTACK", G::SCHED_ANTLIONGUARD_CANT_ATTACK},
		},
		{
			{"TASK_ANTLIONGUARD_CHARGE", G::TASK_ANTLIONGUARD_CHARGE},
			{"TASK_ANTLIONGUARD_GET_PATH_TO_PHYSOBJECT", G::TASK_ANTLIONGUARD_GET_PATH_TO_PHYSOBJECT},
			{"TASK_ANTLIONGUARD_SHOVE_PHYSOBJECT", G::TASK_ANTLIONGUARD_SHOVE_PHYSOBJECT},
			{"TASK_ANTLIONGUARD_SUMMON", G::TASK_ANTLIONGUARD_SUMMON},
			{"TASK_ANTLIONGUARD_SET_FLINCH_ACTIVITY", G::TASK_ANTLIONGUARD_SET_FLINCH_ACTIVITY},
			{"TASK_ANTLIONGUARD_GET_PATH_TO_CHARGE_POSITION", G::TASK_ANTLIONGUARD_GET_PATH_TO_CHARGE_POSITION},
			{"TASK_ANTLIONGUARD_GET_PATH_TO_NEAREST_NODE", G::TASK_ANTLIONGUARD_GET_PATH_TO_NEAREST_NODE},
			{"TASK_ANTLIONGUARD_GET_CHASE_PATH_ENEMY_TOLERANCE", G::TASK_ANTLIONGUARD_GET_CHASE_PATH_ENEMY_TOLERANCE},
			{"TASK_ANTLIONGUARD_OPPORTUNITY_THROW", G::TASK_ANTLIONGUARD_OPPORTUNITY_THROW},
			{"TASK_ANTLIONGUARD_FIND_PHYSOBJECT", G::TASK_ANTLIONGUARD_FIND_PHYSOBJECT},
		},
		{
			{"COND_ANTLIONGUARD_PHYSICS_TARGET", G::COND_ANTLIONGUARD_PHYSICS_TARGET},
			{"COND_ANTLIONGUARD_PHYSICS_TARGET_INVALID", G::COND_ANTLIONGUARD_PHYSICS_TARGET_INVALID},
			{"COND_ANTLIONGUARD_HAS_CHARGE_TARGET", G::COND_ANTLIONGUARD_HAS_CHARGE_TARGET},
			{"COND_ANTLIONGUARD_CAN_SUMMON", G::COND_ANTLIONGUARD_CAN_SUMMON},
		},
		std::vector<const char*>(std::begin(kAntlionguardScheduleTexts), std::end(kAntlionguardScheduleTexts)));
	return schedules;
}

// Each row ties a model activity name to the address of its static id, not to its value, so
// registration can write the number in. A new activity needs the static, its definition starting
// at -1, and a row here.
const CreatureNamedId kAntlionguardActivities[] = {
	{"ACT_ANTLIONGUARD_SEARCH", &G::ACT_ANTLIONGUARD_SEARCH},
	{"ACT_ANTLIONGUARD_PEEK_FLINCH", &G::ACT_ANTLIONGUARD_PEEK_FLINCH},
	{"ACT_ANTLIONGUARD_PEEK_ENTER", &G::ACT_ANTLIONGUARD_PEEK_ENTER},
	{"ACT_ANTLIONGUARD_PEEK_EXIT", &G::ACT_ANTLIONGUARD_PEEK_EXIT},
	{"ACT_ANTLIONGUARD_PEEK1", &G::ACT_ANTLIONGUARD_PEEK1},
	{"ACT_ANTLIONGUARD_BARK", &G::ACT_ANTLIONGUARD_BARK},
	{"ACT_ANTLIONGUARD_PEEK_SIGHTED", &G::ACT_ANTLIONGUARD_PEEK_SIGHTED},
	{"ACT_ANTLIONGUARD_CHARGE_START", &G::ACT_ANTLIONGUARD_CHARGE_START},
	{"ACT_ANTLIONGUARD_CHARGE_CANCEL", &G::ACT_ANTLIONGUARD_CHARGE_CANCEL},
	{"ACT_ANTLIONGUARD_CHARGE_RUN", &G::ACT_ANTLIONGUARD_CHARGE_RUN},
	{"ACT_ANTLIONGUARD_CHARGE_CRASH", &G::ACT_ANTLIONGUARD_CHARGE_CRASH},
	{"ACT_ANTLIONGUARD_CHARGE_STOP", &G::ACT_ANTLIONGUARD_CHARGE_STOP},
	{"ACT_ANTLIONGUARD_CHARGE_HIT", &G::ACT_ANTLIONGUARD_CHARGE_HIT},
	{"ACT_ANTLIONGUARD_CHARGE_ANTICIPATION", &G::ACT_ANTLIONGUARD_CHARGE_ANTICIPATION},
	{"ACT_ANTLIONGUARD_SHOVE_PHYSOBJECT", &G::ACT_ANTLIONGUARD_SHOVE_PHYSOBJECT},
	{"ACT_ANTLIONGUARD_FLINCH_LIGHT", &G::ACT_ANTLIONGUARD_FLINCH_LIGHT},
	{"ACT_ANTLIONGUARD_UNBURROW", &G::ACT_ANTLIONGUARD_UNBURROW},
	{"ACT_ANTLIONGUARD_ROAR", &G::ACT_ANTLIONGUARD_ROAR},
	{"ACT_ANTLIONGUARD_RUN_HURT", &G::ACT_ANTLIONGUARD_RUN_HURT},
	{"ACT_ANTLIONGUARD_PHYSHIT_FR", &G::ACT_ANTLIONGUARD_PHYSHIT_FR},
	{"ACT_ANTLIONGUARD_PHYSHIT_FL", &G::ACT_ANTLIONGUARD_PHYSHIT_FL},
	{"ACT_ANTLIONGUARD_PHYSHIT_RR", &G::ACT_ANTLIONGUARD_PHYSHIT_RR},
	{"ACT_ANTLIONGUARD_PHYSHIT_RL", &G::ACT_ANTLIONGUARD_PHYSHIT_RL},
};

// The same arrangement for animation events. HandleAnimEvent compares incoming event numbers with
// these ids, so an event without a row would keep -1 and not be recognised.
const CreatureNamedId kAntlionguardEvents[] = {
	{"AE_ANTLIONGUARD_CHARGE_HIT", &G::AE_ANTLIONGUARD_CHARGE_HIT},
	{"AE_ANTLIONGUARD_SHOVE_PHYSOBJECT", &G::AE_ANTLIONGUARD_SHOVE_PHYSOBJECT},
	{"AE_ANTLIONGUARD_SHOVE", &G::AE_ANTLIONGUARD_SHOVE},
	{"AE_ANTLIONGUARD_FOOTSTEP_LIGHT", &G::AE_ANTLIONGUARD_FOOTSTEP_LIGHT},
	{"AE_ANTLIONGUARD_FOOTSTEP_HEAVY", &G::AE_ANTLIONGUARD_FOOTSTEP_HEAVY},
	{"AE_ANTLIONGUARD_CHARGE_EARLYOUT", &G::AE_ANTLIONGUARD_CHARGE_EARLYOUT},
	{"AE_ANTLIONGUARD_VOICE_GROWL", &G::AE_ANTLIONGUARD_VOICE_GROWL},
	{"AE_ANTLIONGUARD_VOICE_BARK", &G::AE_ANTLIONGUARD_VOICE_BARK},
	{"AE_ANTLIONGUARD_VOICE_PAIN", &G::AE_ANTLIONGUARD_VOICE_PAIN},
	{"AE_ANTLIONGUARD_VOICE_SQUEEZE", &G::AE_ANTLIONGUARD_VOICE_SQUEEZE},
	{"AE_ANTLIONGUARD_VOICE_SCRATCH", &G::AE_ANTLIONGUARD_VOICE_SCRATCH},
	{"AE_ANTLIONGUARD_VOICE_GRUNT", &G::AE_ANTLIONGUARD_VOICE_GRUNT},
	{"AE_ANTLIONGUARD_BURROW_OUT", &G::AE_ANTLIONGUARD_BURROW_OUT},
	{"AE_ANTLIONGUARD_VOICE_ROAR", &G::AE_ANTLIONGUARD_VOICE_ROAR},
};

// The guard's voice envelopes: amplitude range then duration range per point.
EnvelopePoint kEnvelope1[] = {{1, 1, 0.2f, 0.4f}, {0.1f, 0.1f, 0.8f, 1.0f}, {0, 0, 0.4f, 0.8f}};
// Read as two points: full volume reached in 0.1 to 0.2 s, then down to silence in 0.4 to 0.6 s,
// so the whole lasts between 0.5 and 0.8 s.
EnvelopePoint kEnvelope2[] = {{1, 1, 0.1f, 0.2f}, {0, 0, 0.4f, 0.6f}};
EnvelopePoint kEnvelope3[] = {{1, 1, 0.1f, 0.2f}, {0.2f, 0.3f, 0.1f, 0.2f}, {0, 0, 0.4f, 0.6f}};
EnvelopePoint kEnvelope4[] = {{1, 1, 0.1f, 0.2f}, {-1, -1, 0.5f, 0.8f}, {0.1f, 0.2f, 0.1f, 0.2f}, {0, 0, 0.5f, 0.75f}};
EnvelopePoint kEnvelope5[] = {{1, 1, 0.1f, 0.2f}, {0, 0, 1.0f, 1.5f}};
EnvelopePoint kEnvelope6[] = {{0.6f, 1, 0.1f, 0.2f}, {0, 0, 0.1f, 0.2f}};
EnvelopePoint kEnvelope7[] = {{0.2f, 0.4f, 0.1f, 0.2f}, {0, 0, 0.4f, 0.6f}};

// The number of points is taken from the array's type, so an envelope can gain or lose points
// without touching the callers. The result is the time the envelope takes; a missing patch gives
// 0, and the caller's timers then start from now.
template <size_t N> float PlayEnvelope(CSoundPatch* patch, EnvelopePoint (&points)[N])
{
	return patch ? Controller().PlayEnvelope(patch, SOUNDCTRL_CHANGE_VOLUME, points, static_cast<int>(N)) : 0.0f;
}

// A patch can be null before the loops have started or if creating it failed; the change is then
// dropped.
void ChangeVolume(CSoundPatch* patch, float volume, float seconds)
{
	if (patch)
		Controller().ChangeVolume(patch, volume, seconds);
}

void ChangePitch(CSoundPatch* patch, float pitch, float seconds)
{
	if (patch)
		Controller().ChangePitch(patch, pitch, seconds);
}

// Pairs of a squared impact speed and the damage from that speed on, so speeds can be compared
// without a square root. A prop at 250 units per second reaches the second row and does 25.
const impactentry_t kGuardLinearTable[] = {
	{100 * 100, 10}, {250 * 250, 25}, {350 * 350, 50}, {500 * 500, 75}, {1000 * 1000, 100},
};
const impactentry_t kGuardAngularTable[] = {{50 * 50, 10}, {100 * 100, 25}, {150 * 150, 50}, {200 * 200, 75}};
// The 5 and the 4 are the row counts of the linear and angular tables, and have to change with
// them.
const physdamagetable_t kGuardImpactTable = {
	kGuardLinearTable, kGuardAngularTable, 5, 4, 40000, 32400, 15, 10, 5, 16384, 45, 2, 1, 0,
};

} // namespace

// Until registration these ids all share the value -1 and can't be told apart, so no comparison
// with an activity means anything before EnsureClassRegistered has run.
int G::ACT_ANTLIONGUARD_SEARCH = -1, G::ACT_ANTLIONGUARD_PEEK_FLINCH = -1, G::ACT_ANTLIONGUARD_PEEK_ENTER = -1,
	G::ACT_ANTLIONGUARD_PEEK_EXIT = -1, G::ACT_ANTLIONGUARD_PEEK1 = -1, G::ACT_ANTLIONGUARD_BARK = -1,
	G::ACT_ANTLIONGUARD_PEEK_SIGHTED = -1, G::ACT_ANTLIONGUARD_CHARGE_START = -1,
	G::ACT_ANTLIONGUARD_CHARGE_CANCEL = -1, G::ACT_ANTLIONGUARD_CHARGE_RUN = -1, G::ACT_ANTLIONGUARD_CHARGE_CRASH = -1,
	G::ACT_ANTLIONGUARD_CHARGE_STOP = -1, G::ACT_ANTLIONGUARD_CHARGE_HIT = -1,
	G::ACT_ANTLIONGUARD_CHARGE_ANTICIPATION = -1, G::ACT_ANTLIONGUARD_SHOVE_PHYSOBJECT = -1,
	G::ACT_ANTLIONGUARD_FLINCH_LIGHT = -1, G::ACT_ANTLIONGUARD_UNBURROW = -1, G::ACT_ANTLIONGUARD_ROAR = -1,
	G::ACT_ANTLIONGUARD_RUN_HURT = -1, G::ACT_ANTLIONGUARD_PHYSHIT_FR = -1, G::ACT_ANTLIONGUARD_PHYSHIT_FL = -1,
	G::ACT_ANTLIONGUARD_PHYSHIT_RR = -1, G::ACT_ANTLIONGUARD_PHYSHIT_RL = -1;
int G::AE_ANTLIONGUARD_CHARGE_HIT = -1, G::AE_ANTLIONGUARD_SHOVE_PHYSOBJECT = -1, G::AE_ANTLIONGUARD_SHOVE = -1,
	G::AE_ANTLIONGUARD_FOOTSTEP_LIGHT = -1, G::AE_ANTLIONGUARD_FOOTSTEP_HEAVY = -1,
	G::AE_ANTLIONGUARD_CHARGE_EARLYOUT = -1, G::AE_ANTLIONGUARD_VOICE_GROWL = -1, G::AE_ANTLIONGUARD_VOICE_BARK = -1,
	G::AE_ANTLIONGUARD_VOICE_PAIN = -1, G::AE_ANTLIONGUARD_VOICE_SQUEEZE = -1, G::AE_ANTLIONGUARD_VOICE_SCRATCH = -1,
	G::AE_ANTLIONGUARD_VOICE_GRUNT = -1, G::AE_ANTLIONGUARD_BURROW_OUT = -1, G::AE_ANTLIONGUARD_VOICE_ROAR = -1;

// The timers are FIELD_TIME because they hold moments on the level clock, not durations. The input
// names are what maps and other entities send: "SummonedAntlionDied" is how the count of living
// antlions goes down.
DATA_BEGIN(CNPC_AntlionGuard)
DATA_FIELD(m_nFlinchActivity, FIELD_INTEGER)
DATA_FIELD(m_bStopped, FIELD_BOOLEAN)
DATA_KEYFIELD(m_bIsBurrowed, FIELD_BOOLEAN, "startburrowed")
DATA_KEYFIELD(m_bBarkEnabled, FIELD_BOOLEAN, "allowbark")
DATA_FIELD(m_flNextSummonTime, FIELD_TIME)
DATA_FIELD(m_iNumLiveAntlions, FIELD_INTEGER)
DATA_FIELD(m_flSearchNoiseTime, FIELD_TIME)
DATA_FIELD(m_flAngerNoiseTime, FIELD_TIME)
DATA_FIELD(m_flBreathTime, FIELD_TIME)
DATA_FIELD(m_flChargeTime, FIELD_TIME)
DATA_FIELD(m_hShoveTarget, FIELD_EHANDLE)
DATA_FIELD(m_hChargeTarget, FIELD_EHANDLE)
DATA_FIELD(m_hChargeTargetPosition, FIELD_EHANDLE)
DATA_FIELD(m_hOldTarget, FIELD_EHANDLE)
DATA_FIELD(m_hLastFailedPhysicsTarget, FIELD_EHANDLE)
DATA_FIELD(m_hPhysicsTarget, FIELD_EHANDLE)
DATA_FIELD(m_vecPhysicsTargetStartPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecPhysicsHitPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flPhysicsCheckTime, FIELD_TIME)
DATA_FIELD(m_flNextHeavyFlinchTime, FIELD_TIME)
DATA_FIELD(m_flNextRoarTime, FIELD_TIME)
DATA_FIELD(m_iChargeMisses, FIELD_INTEGER)
DATA_FIELD(m_bDecidedNotToStop, FIELD_BOOLEAN)
DATA_OUTPUT(m_OnSummon, "OnSummon")
DATA_CUSTOM_FIELD(m_pGrowlHighSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pGrowlLowSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pGrowlIdleSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pBreathSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pConfusedSound, GetSoundSaveRestoreOps())
DATA_INPUTFUNC(FIELD_STRING, "SetShoveTarget", InputSetShoveTarget)
DATA_INPUTFUNC(FIELD_STRING, "SetChargeTarget", InputSetChargeTarget)
DATA_INPUTFUNC(FIELD_VOID, "ClearChargeTarget", InputClearChargeTarget)
DATA_INPUTFUNC(FIELD_VOID, "Unburrow", InputUnburrow)
DATA_INPUTFUNC(FIELD_VOID, "Ragdoll", InputRagdoll)
DATA_INPUTFUNC(FIELD_VOID, "EnableBark", InputEnableBark)
DATA_INPUTFUNC(FIELD_VOID, "DisableBark", InputDisableBark)
DATA_INPUTFUNC(FIELD_VOID, "SummonedAntlionDied", InputSummonedAntlionDied)
DATA_END()

QV_ENTITY_FACTORY(npc_antlionguard, CNPC_AntlionGuard);

// Registering here means that no guard can exist, and so no schedule can be chosen, while the ids
// are still -1.
CNPC_AntlionGuard::CNPC_AntlionGuard() { EnsureClassRegistered(); }

CNPC_AntlionGuard::~CNPC_AntlionGuard() = default;

// Reached from the constructor, the schedule check and the id-space getter; whichever comes first
// does the work. The static keeps its value between calls, so the state of the naming carries over
// from one call to the next.
bool CNPC_AntlionGuard::EnsureClassRegistered()
{
	static int namedAtLoad = -1;
	return EnsureCreatureClassLoaded(namedAtLoad, GuardSchedules(), kAntlionguardActivities, std::size(kAntlionguardActivities), kAntlionguardEvents,
									 std::size(kAntlionguardEvents));
}

bool CNPC_AntlionGuard::AreClassSchedulesLoaded() { return EnsureClassRegistered(); }

CAI_ClassScheduleIdSpace* CNPC_AntlionGuard::GetClassScheduleIdSpace()
{
	// Registers first, so a caller that asks before any guard was made doesn't get an empty id
	// space.
	EnsureClassRegistered();
	return &g_antlionGuardSpace;
}

// --- spawning and activation --------------------------------------------------------------------------------------

void CNPC_AntlionGuard::Precache()
{
	PrecacheModel(kAntlionguardModel);
	for (const char* sound : kAntlionguardSounds)
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

void CNPC_AntlionGuard::Spawn()
{
	// The model has to be precached before SetModel can use it.
	Precache();
	SetModel(kAntlionguardModel);
	// The hull type comes before the hull size, because the size is looked up from the type.
	SetHullType(HULL_LARGE);
	SetHullSizeNormal();
	SetDefaultEyeOffset();
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_STEP);
	SetBloodColor(kBloodYellow);
	// Health is read from the skill value as a whole number and copied to the maximum. The later
	// tests for a quarter of the health rest on that pair.
	SetHealth(sk_antlionguard_health.GetInt());
	SetMaxHealth(GetHealth());
	// The field of view is a cosine limit: -0.4 is about 114 degrees to either side of straight
	// ahead, so the guard sees well past its flanks.
	m_flFieldOfView = -0.4f;

	// Zero lies in the past for each of these timers, so the first charge, prop check, roar and
	// summoning don't have to wait.
	m_flPhysicsCheckTime = m_flChargeTime = m_flNextRoarTime = m_flNextSummonTime = 0.0f;
	m_iNumLiveAntlions = m_iChargeMisses = 0;
	m_flNextHeavyFlinchTime = 0.0f;
	m_bDecidedNotToStop = false;
	SetHintGroup(STRING_NONE);
	m_bIdleBreathing = false;
	m_hShoveTarget = m_hChargeTarget = m_hChargeTargetPosition = m_hPhysicsTarget = m_hLastFailedPhysicsTarget =
		nullptr;
	m_HackedGunPos = Vector(10, 0, 30);

	CapabilitiesClear();
	CapabilitiesAdd(0x80001 | 0x80);
	InitializeNPC();
	if (GetNavigator())
		GetNavigator()->SetNavType(NAV_GROUND);
	BaseClass::Spawn();
	// Off so that the guard's bulk doesn't hide what is behind it when others check their line of
	// sight.
	SetBlocksLineOfSight(false);

	// Done after the base spawn, which would otherwise be free to overwrite it. The state is
	// undone in two steps: InputUnburrow gives back solidity, damage and the voice, and the
	// burrow-out animation event gives back drawing and targeting.
	if (m_bIsBurrowed)
	{
		AddEffects(EFFECTF_NODRAW);
		AddFlag(FL_NOTARGET);
		AddSpawnFlags(SF_ANTLIONGUARD_GAG);
		AddSolidFlags(SOLIDF_NOT_SOLID);
		SetTakeDamage(0);
	}
	AddEFlags(0x8000000);
	if (GetEnemies())
	{
		// For 60 s after losing sight of an enemy the guard still knows where it is, and after 120
		// s it drops it from memory.
		GetEnemies()->SetFreeKnowledgeDuration(60.0f);
		GetEnemies()->SetEnemyDiscardTime(120.0f);
	}
	// A fixed box of 200 by 200 units and 128 high, measured from the guard's origin, stands in
	// for bounds computed from its pose.
	const Vector mins(-100, -100, 0), maxs(100, 100, 128);
	CollisionProp()->SetSurroundingBoundsType(SURROUND_SPECIFIED, &mins, &maxs);
}

void CNPC_AntlionGuard::Activate()
{
	// Runs after the level's entities have spawned, so one walk over the list finds the map's
	// props. Props made later in play aren't picked up by this walk.
	BaseClass::Activate();
	// The props it may later throw: what lies near enough, heavy enough to hurt and light enough to lift.
	const Vector centre = WorldSpaceCenter();
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		if (entity->GetCollisionGroup() == kDebrisCollisionGroup)
			continue;
		// Two classes are taken, prop_physics and func_physbox; others are left out even when they
		// have a physics object.
		const char* className = entity->GetClassname();
		if (std::strcmp(className, "prop_physics") != 0 && std::strcmp(className, "func_physbox") != 0)
			continue;
		IPhysicsObject* physics = entity->VPhysicsGetObject();
		// Both limits are included: masses of exactly 8 and 750 pass. UpdateNavIgnoredProps uses
		// the same 750, so the two should be changed together.
		if (!physics || physics->GetMass() < 8.0f || physics->GetMass() > 750.0f)
			continue;
		if ((entity->WorldSpaceCenter() - centre).Length() > 2500.0f)
			continue;
		// The list is a global one shared by the AI, so a prop noted here isn't private to this
		// guard.
		g_AI_SensedObjectsManager.AddObject(entity);
		if (g_debug_antlionguard.GetInt() == 5)
		{
			Msg("Antlion Guard: Added prop with model '%s' to sense list.\n", STRING(entity->GetModelName()));
			entity->m_debugOverlays |= 4;
		}
	}
}

float CNPC_AntlionGuard::OwnMass() const
{
	// The const_cast is needed because VPhysicsGetObject isn't const; nothing is changed through
	// it. Without a physics object the guard counts as 500 units of mass, so the half used by the
	// melee trace is then 250.
	IPhysicsObject* physics = const_cast<CNPC_AntlionGuard*>(this)->VPhysicsGetObject();
	return physics ? physics->GetMass() : 500.0f;
}

void CNPC_AntlionGuard::RaisedHullBox(Vector* mins, Vector* maxs) const
{
	*mins = AI_HullMins(GetHullType());
	*maxs = AI_HullMaxs(GetHullType());
	// Lifts just the bottom of the hull box, by 36 units, and leaves the top where it is. A trace
	// with this box passes over anything lower than that above the feet.
	mins->z += 2.0f * 18.0f;
}

// --- inputs -------------------------------------------------------------------------------------------------------

void CNPC_AntlionGuard::InputSetShoveTarget(InputData& data)
{
	// A dead guard ignores the order and keeps its handles as they are.
	if (GetLifeState() != LIFESTATE_ALIVE)
		return;
	const char* name = data.value.String();
	CBaseEntity* target = gEntList.FindEntityByName(nullptr, name, data.pActivator, this);
	if (!target)
	{
		Warning("**Guard %s cannot find shove target %s\n", STRING(GetEntityName()), name);
		// A name that finds nothing also drops the former shove target, unlike SetChargeTarget,
		// which keeps its former order on failure.
		m_hShoveTarget = nullptr;
		return;
	}
	m_hShoveTarget = target;
}

void CNPC_AntlionGuard::InputSetChargeTarget(InputData& data)
{
	if (GetLifeState() != LIFESTATE_ALIVE)
		return;
	// A parameter that came as another type is taken as its text, at most 255 characters.
	std::string text = data.value.String();
	if (text.size() > 255)
		text.resize(255);
	// The text is split at the first blank: "door mark" gives target "door" and position "mark",
	// while "door big mark" gives position "big mark". Without a blank the whole text is the
	// target and the position is empty, which ends in the second warning.
	const size_t blank = text.find(' ');
	const std::string targetName = text.substr(0, blank);
	const std::string positionName = blank == std::string::npos ? std::string() : text.substr(blank + 1);
	CBaseEntity* target = gEntList.FindEntityByName(nullptr, targetName.c_str(), data.pActivator, this);
	if (!target)
	{
		Warning("ERROR: Guard %s cannot find charge target '%s'\n", STRING(GetEntityName()), targetName.c_str());
		return;
	}
	// Both names must resolve before anything is stored, so a bad parameter leaves an earlier
	// order in force. An empty position name isn't looked up at all.
	CBaseEntity* position = positionName.empty() ? nullptr
												 : gEntList.FindEntityByName(nullptr, positionName.c_str(), data.pActivator, this);
	if (!position)
	{
		Warning("ERROR: Guard %s cannot find charge position '%s'\n", STRING(GetEntityName()), positionName.c_str());
		return;
	}
	// If the guard is still fighting the previous charge target, that enemy is dropped before the
	// new order replaces it. The first half keeps a missing enemy from matching a missing target.
	if (GetEnemy() && GetEnemy() == m_hChargeTarget.Get())
		SetEnemy(nullptr);
	// Raised so that the schedule now running is broken off and SelectSchedule gets to see the new
	// handles; a plain charge under way is exempt from this.
	SetCondition(COND_ANTLIONGUARD_HAS_CHARGE_TARGET);
	m_hChargeTarget = target;
	m_hChargeTargetPosition = position;
}

// Clearing one handle is enough to stop further charge orders, since SelectSchedule asks for both
// the target and the position.
void CNPC_AntlionGuard::InputClearChargeTarget(InputData&) { m_hChargeTarget = nullptr; }

void CNPC_AntlionGuard::InputUnburrow(InputData&)
{
	// A second Unburrow on a guard already up is ignored, so it can't start the rising animation
	// again in the middle of a fight.
	if (GetLifeState() != LIFESTATE_ALIVE || !m_bIsBurrowed)
		return;
	// From here the guard is solid and can be hurt, though it stays unseen and untargeted until
	// the animation reaches its burrow-out event.
	RemoveSpawnFlags(SF_ANTLIONGUARD_GAG);
	RemoveSolidFlags(SOLIDF_NOT_SOLID);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetTakeDamage(2);
	SetSchedule(SCHED_ANTLIONGUARD_UNBURROW);
	// While this flag is set SelectSchedule answers with nothing but idling, so it has to be
	// cleared for the guard to act after it has risen.
	m_bIsBurrowed = false;
}

void CNPC_AntlionGuard::InputRagdoll(InputData&)
{
	if (GetLifeState() != LIFESTATE_ALIVE)
		return;
	// Health is cut to 1 first, so the single point of damage is enough to kill by the normal
	// path. The crush type matters: at skill level 3 other damage is cut to three quarters, which
	// would leave 0.75.
	SetHealth(1);
	CTakeDamageInfo info(this, this, 1.0f, DMG_CRUSH);
	TakeDamage(info);
}

void CNPC_AntlionGuard::InputEnableBark(InputData&) { m_bBarkEnabled = true; }
void CNPC_AntlionGuard::InputDisableBark(InputData&) { m_bBarkEnabled = false; }

void CNPC_AntlionGuard::InputSummonedAntlionDied(InputData&)
{
	// This count decides whether the guard may call for more: GatherConditions allows a summoning
	// while it is below 2.
	--m_iNumLiveAntlions;
	if (g_debug_antlionguard.GetInt() == 2)
		Msg("Guard summoned antlion count: %d\n", m_iNumLiveAntlions);
}

// --- decisions ----------------------------------------------------------------------------------------------------

void CNPC_AntlionGuard::SetEnemyKeepingTimers(CBaseEntity* enemy)
{
	SetEnemy(enemy);
}

// A list of priorities, highest first: buried, staggered, ordered to charge, blocked by a prop,
// fighting, and then whatever the base class chooses. An earlier case that applies hides the later
// ones.
int CNPC_AntlionGuard::SelectSchedule()
{
	if (m_bIsBurrowed)
		return SCHED_IDLE_STAND;
	// At most one stagger in 8 s. A heavy hit within that time still interrupts the current
	// schedule but falls through to the choices below.
	if (HasCondition(COND_HEAVY_DAMAGE) && m_flNextHeavyFlinchTime < Now())
	{
		m_flNextHeavyFlinchTime = Now() + 8.0f;
		return SCHED_ANTLIONGUARD_PHYSICS_DAMAGE_HEAVY;
	}
	if (m_hChargeTarget.Get() && m_hChargeTargetPosition.Get())
	{
		// The condition has done its work by causing this new choice. The two handles carry the
		// order from here on, so it survives until the target is dead or the position can't be
		// reached.
		ClearCondition(COND_ANTLIONGUARD_HAS_CHARGE_TARGET);
		SetHintGroup(STRING_NONE);
		CBaseEntity* target = m_hChargeTarget.Get();
		if ((target->GetLifeState() == LIFESTATE_ALIVE))
		{
			m_hOldTarget = GetEnemy();
			SetEnemyKeepingTimers(target);
			// If the way from here to the target isn't good for a charge, the guard walks to the
			// given position first. The order stays in force, so the next choice tries the charge
			// again from there.
			if (ShouldCharge(GetAbsOrigin(), target->GetAbsOrigin(), false, false))
				return SCHED_ANTLIONGUARD_CHARGE_TARGET;
			return SCHED_ANTLIONGUARD_FIND_CHARGE_POSITION;
		}
		// The target is dead, so the order is over: both handles are dropped, or this branch would
		// be entered at each choice.
		m_hChargeTarget = nullptr;
		m_hChargeTargetPosition = nullptr;
		SetEnemy(m_hOldTarget.Get());
		// With no enemy to go back to, the guard goes on the alert instead of staying in combat.
		if (!m_hOldTarget.Get())
			SetState(NPC_STATE_ALERT);
	}
	if (HasCondition(COND_ENEMY_OCCLUDED) || HasCondition(COND_ENEMY_UNREACHABLE))
	{
		CBaseEntity* occluder = GetEnemyOccluder();
		// Whatever hides the enemy becomes the thing to throw at it. This holds for prop_physics
		// alone; a func_physbox in the way isn't used here, although Activate notes it.
		if (occluder && std::strcmp(occluder->GetClassname(), "prop_physics") == 0)
		{
			m_hPhysicsTarget = occluder;
			return SCHED_ANTLIONGUARD_PHYSICS_ATTACK;
		}
	}
	if (GetState() == NPC_STATE_COMBAT && GetEnemy())
	{
		const int schedule = SelectCombatSchedule();
		// SCHED_NONE means that the combat choice has nothing to offer, and the base class then
		// decides.
		if (schedule != SCHED_NONE)
			return schedule;
	}
	return BaseClass::SelectSchedule();
}

int CNPC_AntlionGuard::SelectCombatSchedule()
{
	SetHintGroup(STRING_NONE);
	// Worked out before any choice is made, because the summoning branch needs it as well as the
	// last line. It takes sight of the enemy, an elapsed charge timer and a distance in the band.
	bool canCharge = false;
	if (HasCondition(COND_SEE_ENEMY) && GetEnemy() && m_flChargeTime < Now())
	{
		// The distance is the sum of the x and y differences, not the straight line: an enemy 200
		// units east and 100 north is at 300 and inside the 256 to 2048 band.
		const float distance = UTIL_ManhattanDistance2D(GetAbsOrigin(), GetEnemy()->GetAbsOrigin());
		if (distance >= 256.0f && distance <= 2048.0f)
			canCharge = ShouldCharge(GetAbsOrigin(), GetEnemy()->GetAbsOrigin(), true, false);
	}
	// An enemy within reach of the claws is struck even if a charge would be possible.
	if (HasCondition(COND_CAN_MELEE_ATTACK1))
		return SCHED_MELEE_ATTACK1;
	// With no antlions alive it summons at once. With one alive and a clear charge it charges
	// instead, and summons when the charge isn't possible.
	if (HasCondition(COND_ANTLIONGUARD_CAN_SUMMON))
		return (!canCharge || m_iNumLiveAntlions == 0) ? SCHED_ANTLIONGUARD_SUMMON : SCHED_ANTLIONGUARD_CHARGE;
	if (HasCondition(COND_ENEMY_UNREACHABLE))
		return SelectUnreachableSchedule();
	if (HasCondition(COND_ANTLIONGUARD_PHYSICS_TARGET))
		return SCHED_ANTLIONGUARD_PHYSICS_ATTACK;
	// Reached while the summon timer is still running, since an open summoning was dealt with
	// above. Repeated missed charges thus earn a summoning ahead of time. Taking one miss off
	// means that a count of 2 falls to 1, and the next miss opens this way again.
	if (m_iChargeMisses > 1 && m_bBarkEnabled && m_iNumLiveAntlions < 2)
	{
		--m_iChargeMisses;
		return SCHED_ANTLIONGUARD_SUMMON;
	}
	if (!canCharge)
		return BaseClass::SelectSchedule();
	return SCHED_ANTLIONGUARD_CHARGE;
}

int CNPC_AntlionGuard::SelectUnreachableSchedule()
{
	// Matters when the call comes from TranslateSchedule; SelectCombatSchedule has tested the same
	// condition before it calls.
	if (HasCondition(COND_ANTLIONGUARD_CAN_SUMMON))
		return SCHED_ANTLIONGUARD_SUMMON;
	// Forgets the prop it last failed to reach, so that prop may be considered again in this
	// search.
	m_hLastFailedPhysicsTarget = nullptr;
	UpdatePhysicsTarget(true, 350.0f);
	// The search reports through the condition rather than a return value, so it has to be read
	// after the call.
	if (HasCondition(COND_ANTLIONGUARD_PHYSICS_TARGET))
		return SCHED_ANTLIONGUARD_PHYSICS_ATTACK;
	// Without sight of the enemy, or too soon after the last roar, it moves as close as the route
	// allows. Roars are at least 20 to 40 s apart.
	if (!HasCondition(COND_SEE_ENEMY) || m_flNextRoarTime > Now())
		return SCHED_ANTLIONGUARD_CHASE_ENEMY_TOLERANCE;
	m_flNextRoarTime = Now() + EngineRandomFloat(20.0f, 40.0f);
	return SCHED_ANTLIONGUARD_ROAR;
}

int CNPC_AntlionGuard::TranslateSchedule(int scheduleType)
{
	// The base class gets the first say on a failed chase. If it leaves the schedule as it was,
	// the guard treats the enemy as unreachable and summons, throws, roars or closes in, so the
	// failure doesn't end in idle standing.
	if (scheduleType == SCHED_CHASE_ENEMY_FAILED)
	{
		const int translated = BaseClass::TranslateSchedule(scheduleType);
		if (translated != scheduleType)
			return translated;
		return SelectUnreachableSchedule();
	}
	return BaseClass::TranslateSchedule(scheduleType);
}

void CNPC_AntlionGuard::GatherConditions()
{
	BaseClass::GatherConditions();
	// Both outcomes are written at each pass, so a condition set earlier can't linger once barking
	// is switched off, the timer is reset or a second antlion is alive.
	if (m_bBarkEnabled && m_flNextSummonTime < Now() && m_iNumLiveAntlions < 2)
		SetCondition(COND_ANTLIONGUARD_CAN_SUMMON);
	else
		ClearCondition(COND_ANTLIONGUARD_CAN_SUMMON);
}

void CNPC_AntlionGuard::AddCustomInterruptConditions()
{
	BaseClass::AddCustomInterruptConditions();
	// The ordinary chase belongs to the base class and its text knows nothing of the guard's
	// conditions, so a found prop or an open summoning must be added here to break it off.
	if (IsCurSchedule(SCHED_CHASE_ENEMY))
	{
		SetCustomInterruptCondition(COND_ANTLIONGUARD_PHYSICS_TARGET);
		SetCustomInterruptCondition(COND_ANTLIONGUARD_CAN_SUMMON);
	}
	// A plain charge already under way isn't broken off by a new charge order; the order waits in
	// its handles until the next choice.
	if (!IsCurSchedule(SCHED_ANTLIONGUARD_CHARGE))
		SetCustomInterruptCondition(COND_ANTLIONGUARD_HAS_CHARGE_TARGET);
	// A heavy hit may break off whatever is running. Whether a stagger follows is decided by the 8
	// s timer in SelectSchedule.
	SetCustomInterruptCondition(COND_HEAVY_DAMAGE);
}

void CNPC_AntlionGuard::UpdateEfficiency(bool)
{
	// The argument is ignored: an awake guard runs at normal efficiency wherever the players are,
	// and a sleeping one is dormant.
	m_Efficiency = GetSleepState() != AISS_AWAKE ? AIE_DORMANT : AIE_NORMAL;
	m_MoveEfficiency = AIME_NORMAL;
}

// --- tasks --------------------------------------------------------------------------------------------------------

void CNPC_AntlionGuard::StartTask(const ScheduleTask* task)
{
	// Most of these tasks finish or fail right here. The charge, the shove and the flinch just
	// start an animation, and RunTask ends them.
	const int id = task->iTask;
	if (id == TASK_ANTLIONGUARD_CHARGE)
	{
		SetActivity(ACT_ANTLIONGUARD_CHARGE_START);
		// Reset at the start so that a decision taken in the last charge doesn't carry over into
		// this one.
		m_bDecidedNotToStop = false;
	}
	else if (id == TASK_ANTLIONGUARD_GET_PATH_TO_PHYSOBJECT)
	{
		CBaseEntity* target = m_hPhysicsTarget.Get();
		// The enemy is needed as well as the prop, because the guard has to arrive facing it for
		// the shove.
		if (!target || !GetEnemy())
		{
			TaskFail("Tried to find a path to NULL physics target!\n");
			return;
		}
		AI_NavGoal_t goal(m_vecPhysicsHitPosition, ACT_RUN, -1.0f);
		const Vector mins = AI_HullMins(GetHullType()), maxs = AI_HullMaxs(GetHullType());
		if (GetNavigator()->SetGoal(goal))
		{
			GetNavigator()->SetArrivalDirection(GetEnemy());
			if (g_debug_antlionguard.GetInt() == 1 && debugoverlay)
				debugoverlay->OverlayBox(&m_vecPhysicsHitPosition.x, &mins.x, &maxs.x, nullptr, 0, 255, 0, 8, 4.0f);
			TaskComplete();
		}
		else
		{
			if (g_debug_antlionguard.GetInt() == 1 && debugoverlay)
				debugoverlay->OverlayBox(&m_vecPhysicsHitPosition.x, &mins.x, &maxs.x, nullptr, 255, 0, 0, 8, 4.0f);
			// Remembered so that the search can pass over a prop there is no way to. The places
			// that want to try everything again set this handle to null first.
			m_hLastFailedPhysicsTarget = target;
			m_hPhysicsTarget = nullptr;
			TaskFail("Unable to navigate to physics attack target!\n");
		}
	}
	else if (id == TASK_ANTLIONGUARD_SHOVE_PHYSOBJECT)
	{
		CBaseEntity* target = m_hPhysicsTarget.Get();
		if (!target || !GetEnemy())
		{
			TaskFail("Tried to shove a NULL physics target!\n");
			return;
		}
		// Checked again here because time has passed since the path was made and the prop may have
		// been knocked away. More than 256 units between the two centres ends the attempt.
		Vector toward = target->WorldSpaceCenter() - WorldSpaceCenter();
		if (toward.Length() > 256.0f)
		{
			// Unlike the missing path above, a prop that has moved isn't held as failed, so it may
			// be chosen again straight away.
			m_hLastFailedPhysicsTarget = nullptr;
			m_hPhysicsTarget = nullptr;
			TaskFail("Shove target moved\n");
			return;
		}
		toward.z = 0.0f;
		// The signed turn from the body's heading to the prop: a prop at yaw 100 seen from a body
		// at yaw 60 gives 40, which passes. Beyond 55 degrees to either side the shove is given
		// up.
		const float difference = AngleDifference(UTIL_VecToYaw(toward), AI_AngleMod(GetAbsAngles().y));
		if (std::fabs(difference) > 55.0f)
		{
			m_hLastFailedPhysicsTarget = nullptr;
			m_hPhysicsTarget = nullptr;
			TaskFail("Shove target off-center\n");
			return;
		}
		// The same angle bends the animation towards the prop, so it must be set before the
		// activity starts. The push itself comes later, from the shove event in HandleAnimEvent.
		SetPoseParameterByName("throw", difference);
		SetActivity(ACT_ANTLIONGUARD_SHOVE_PHYSOBJECT);
	}
	else if (id == TASK_ANTLIONGUARD_SUMMON)
	{
		// The antlions are called before the output fires, so what the map hangs on OnSummon
		// happens after the attempt.
		SummonAntlions();
		m_OnSummon.FireOutput(this, this);
		TaskComplete();
	}
	else if (id == TASK_ANTLIONGUARD_SET_FLINCH_ACTIVITY)
	{
		// The activity was picked by SetHeavyDamageAnim when the hit landed; this just plays it.
		SetIdealActivity(m_nFlinchActivity);
	}
	else if (id == TASK_ANTLIONGUARD_GET_PATH_TO_CHARGE_POSITION)
	{
		CBaseEntity* position = m_hChargeTargetPosition.Get();
		if (!position)
		{
			TaskFail("Tried to find a charge position without one specified.\n");
			return;
		}
		AI_NavGoal_t goal(position->GetAbsOrigin(), ACT_RUN);
		if (!GetNavigator()->SetGoal(goal))
		{
			// With no route the whole order is dropped. If the handles stayed, SelectSchedule
			// would choose this same walk again and fail each time.
			m_hChargeTarget = nullptr;
			m_hChargeTargetPosition = nullptr;
			TaskFail(FAIL_NO_ROUTE);
			return;
		}
		if (CBaseEntity* target = m_hChargeTarget.Get())
		{
			// The guard is to arrive looking from the position towards the target, ready to run.
			// The height difference is removed before scaling, so a target above or below doesn't
			// tilt the direction.
			Vector direction = target->GetAbsOrigin() - position->GetAbsOrigin();
			direction.z = 0.0f;
			NormalizeVector(direction);
			GetNavigator()->SetArrivalDirection(direction);
		}
		TaskComplete();
	}
	else if (id == TASK_ANTLIONGUARD_GET_PATH_TO_NEAREST_NODE)
	{
		CBaseEntity* enemy = GetEnemy();
		if (!enemy)
		{
			TaskFail(FAIL_NO_ENEMY);
			return;
		}
		CAI_Network* network = GetPathfinder() ? GetPathfinder()->GetNetwork() : nullptr;
		// The node nearest to the enemy is wanted, not the one nearest to the guard, so the run
		// brings it closer to the fight.
		const int node = network ? network->FindNearestNode(enemy->GetAbsOrigin(), true) : -1;
		CAI_Node* nearest = network ? network->GetNode(node) : nullptr;
		if (nearest)
		{
			AI_NavGoal_t goal(nearest->GetPosition(GetHullType()), ACT_RUN);
			if (GetNavigator()->SetGoal(goal))
			{
				GetNavigator()->SetArrivalDirection(enemy);
				TaskComplete();
				return;
			}
		}
		// One common end for no network, no node and no route. Its schedule then falls back to the
		// forced search for a prop.
		TaskFail(FAIL_NO_ROUTE);
	}
	else if (id == TASK_ANTLIONGUARD_GET_CHASE_PATH_ENEMY_TOLERANCE)
	{
		// Get as close as the route allows: a route that ends within tolerance counts as built.
		GetNavigator()->SetLocalSucceedOnWithinTolerance(true);
		AI_NavGoal_t goal(GOALTYPE_ENEMY);
		// The looser rule is on for this one goal and is taken back before the result is looked
		// at, so a failed route can't leave it on for later goals.
		const bool built = GetNavigator()->SetGoal(goal);
		GetNavigator()->SetLocalSucceedOnWithinTolerance(false);
		if (built)
			TaskComplete();
		else
		{
			// The enemy is marked as unreachable, which leads the later choices to the answers for
			// an enemy it can't get to.
			RememberUnreachable(GetEnemy());
			TaskFail(FAIL_NO_ROUTE);
		}
	}
	else if (id == TASK_ANTLIONGUARD_OPPORTUNITY_THROW)
	{
		// With at least two antlions alive to keep the enemy busy, about half of the summonings go
		// straight on to a throw if a prop lies within 350 units.
		if (m_iNumLiveAntlions > 1 && EngineRandomFloat(0.0f, 1.0f) > 0.5f)
		{
			m_hLastFailedPhysicsTarget = nullptr;
			UpdatePhysicsTarget(true, 350.0f);
			if (HasCondition(COND_ANTLIONGUARD_PHYSICS_TARGET))
			{
				SetSchedule(SCHED_ANTLIONGUARD_PHYSICS_ATTACK);
				// The schedule has just been replaced, so this task must not be completed as well;
				// that would act on the new schedule.
				return;
			}
		}
		TaskComplete();
	}
	else if (id == TASK_ANTLIONGUARD_FIND_PHYSOBJECT)
	{
		// Zeroed so that an earlier check can't put this search off. The reach of 1024 is wider
		// than the usual 350 because this is the last resort: if it fails, the schedule falls back
		// to waiting 5 s.
		m_flPhysicsCheckTime = 0.0f;
		UpdatePhysicsTarget(true, 1024.0f);
		if (m_hPhysicsTarget.Get())
			TaskComplete();
		else
			TaskFail("Failed to find a physobject.\n");
	}
	else
		BaseClass::StartTask(task);
}

void CNPC_AntlionGuard::RunTask(const ScheduleTask* task)
{
	const int id = task->iTask;
	if (id == TASK_ANTLIONGUARD_CHARGE)
		RunChargeTask();
	else if (id == TASK_ANTLIONGUARD_SHOVE_PHYSOBJECT)
	{
		// The shove ends with its animation; the push has already been given by the event inside
		// it.
		if (IsSequenceFinished())
			TaskComplete();
	}
	else if (id == TASK_ANTLIONGUARD_SET_FLINCH_ACTIVITY)
	{
		// Lets the animation's own motion carry the body, so the guard is driven back by the blow
		// instead of flinching on the spot.
		AutomaticMovement();
		if (IsSequenceFinished())
			TaskComplete();
	}
	else
		BaseClass::RunTask(task);
}

// --- movement -----------------------------------------------------------------------------------------------------

float CNPC_AntlionGuard::MaxYawSpeed()
{
	const int activity = GetActivity();
	// The guard is fixed in place in these activities: turning during the strike or the bark would
	// make the feet slide and the blow follow the target.
	if (activity == ACT_ANTLIONGUARD_SEARCH || activity == ACT_ANTLIONGUARD_PEEK_ENTER ||
		activity == ACT_ANTLIONGUARD_PEEK_EXIT || activity == ACT_ANTLIONGUARD_PEEK1 ||
		activity == ACT_ANTLIONGUARD_BARK || activity == ACT_ANTLIONGUARD_PEEK_SIGHTED || activity == ACT_MELEE_ATTACK1)
		return 0.0f;
	CBaseEntity* enemy = GetEnemy();
	// Tested before the charge cases, so against anything but a player a charge turns at 16 and
	// not at the slow rates below.
	if (enemy && !enemy->IsPlayer())
		return 16.0f;
	if (activity == ACT_ANTLIONGUARD_CHARGE_START)
		return 4.0f;
	if (activity == ACT_ANTLIONGUARD_CHARGE_RUN)
	{
		if (!enemy)
			return 2.0f;
		const float distance = UTIL_ManhattanDistance2D(WorldSpaceCenter(), enemy->WorldSpaceCenter());
		// Far from a player it can still correct its course. Within 512 units the rate falls with
		// the distance, 2 at 512 and 1.5 at 256, so a player who steps aside late gets out of its
		// way.
		if (distance > 512.0f)
			return 16.0f;
		return std::clamp(1.0f + distance / 512.0f, 1.0f, 2.0f);
	}
	if (activity == ACT_ANTLIONGUARD_CHARGE_STOP)
		return 8.0f;
	if (activity == ACT_TURN_LEFT || activity == ACT_TURN_RIGHT)
		return 40.0f;
	return 20.0f;
}

int CNPC_AntlionGuard::NPC_TranslateActivity(int activity)
{
	if (activity == ACT_RUN)
	{
		// The charge is tested first, so a badly hurt guard still charges at full gait. Otherwise
		// a quarter of its health or less, by whole-number division, gives the hurt run: 125 out
		// of 500.
		if (IsCurSchedule(SCHED_ANTLIONGUARD_CHARGE))
			return ACT_ANTLIONGUARD_CHARGE_RUN;
		if (GetHealth() <= GetMaxHealth() / 4)
			return ACT_ANTLIONGUARD_RUN_HURT;
	}
	return BaseClass::NPC_TranslateActivity(activity);
}

// True tells the caller that the move is taken care of, which keeps ordinary path movement out of
// the way during a charge.
bool CNPC_AntlionGuard::OverrideMove(float) { return IsCurSchedule(SCHED_ANTLIONGUARD_CHARGE); }

bool CNPC_AntlionGuard::OverrideMovementYaw(const AILocalMoveGoal_t& goal, float interval)
{
	// An ordered charge target takes the gaze before the enemy does, at any distance.
	if (CBaseEntity* target = m_hChargeTarget.Get())
		AddFacingTargetWithOffset(target, target->GetAbsOrigin(), 1.0f, 0.2f);
	else if (CBaseEntity* enemy = GetEnemy())
	{
		if (GetNavigator() && GetNavigator()->GetMovementActivity() == ACT_RUN)
		{
			// The last known position is used and not the real one, so the guard doesn't turn
			// after an enemy it has lost track of.
			const Vector lkp = GetEnemyLKP();
			const Vector delta = lkp - GetAbsOrigin();
			// Within 512 units, summed over the three axes, it watches the enemy while running;
			// farther off it looks along its path, except on the patrol run.
			if (std::fabs(delta.x) + std::fabs(delta.y) + std::fabs(delta.z) < 512.0f ||
				IsCurSchedule(SCHED_ANTLIONGUARD_PATROL_RUN))
				AddFacingTargetWithOffset(enemy, lkp, 1.0f, 0.2f);
		}
	}
	return BaseClass::OverrideMovementYaw(goal, interval);
}

int CNPC_AntlionGuard::MeleeAttack1Conditions(float dot, float distance)
{
	// No claw during a charge, which has a hit event of its own, or before the next attack time.
	if (m_flNextAttack > Now() || IsCurSchedule(SCHED_ANTLIONGUARD_CHARGE))
		return COND_NONE;
	if (distance > kMeleeReach)
		return COND_TOO_FAR_TO_ATTACK;
	// A cosine limit: 0.7 is about 45 degrees to either side of straight ahead.
	if (dot < 0.7f)
		return COND_NOT_FACING_ATTACK;
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return COND_NONE;
	// An enemy standing on its back can be struck without a trace, as there is no gap between them
	// for one to cross.
	if (enemy->GetGroundEntity() == this)
		return COND_CAN_MELEE_ATTACK1;
	// Props lighter than half the guard's mass are left out of the trace, so a player can't hold
	// it off from behind a small crate.
	CTraceFilterSkipPhysics filter(this, 0, OwnMass() * 0.5f);
	TraceResult trace;
	UTIL_TraceHull(WorldSpaceCenter(), enemy->WorldSpaceCenter(), Vector(-10, -10, -10), Vector(10, 10, 10),
				   0x600400B, &filter, &trace);
	return trace.fraction < 1.0f ? COND_CAN_MELEE_ATTACK1 : COND_NONE;
}

// --- think hook ---------------------------------------------------------------------------------------------------

void CNPC_AntlionGuard::UpdateNavIgnoredProps()
{
	CBaseEntity* list[128];
	const Vector origin = GetAbsOrigin();
	// A flat box around the feet, 256 units to a side and 16 high, so it takes in what the guard
	// is about to walk into. At most 128 entities are looked at.
	const int count = UTIL_EntitiesInBox(list, 128, origin - Vector(128, 128, 8), origin + Vector(128, 128, 8), 0);
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* entity = list[i];
		// The prop it means to throw is left out, so path finding goes on treating that one as
		// solid while the guard lines up behind it.
		if (!entity || entity == m_hPhysicsTarget.Get() || std::strcmp(entity->GetClassname(), "prop_physics") != 0)
			continue;
		IPhysicsObject* physics = entity->VPhysicsGetObject();
		// No time on the clock reaches this value, so once the guard has come near a light prop,
		// path finding ignores it for good.
		if (physics && physics->GetMass() <= 750.0f)
			entity->m_flNavIgnoreUntilTime = FLT_MAX;
	}
}

void CNPC_AntlionGuard::UpdateHead()
{
	const int activity = GetActivity();
	// In these activities the animation has its own use for the head, so aiming is left off and
	// the head eases back to the middle.
	const int still[] = {ACT_ANTLIONGUARD_SEARCH,		 ACT_ANTLIONGUARD_PEEK_ENTER,	   ACT_ANTLIONGUARD_PEEK_EXIT,
						 ACT_ANTLIONGUARD_PEEK1,		 ACT_ANTLIONGUARD_PEEK_SIGHTED,	   ACT_ANTLIONGUARD_SHOVE_PHYSOBJECT,
						 ACT_ANTLIONGUARD_PHYSHIT_FR,	 ACT_ANTLIONGUARD_PHYSHIT_FL,	   ACT_ANTLIONGUARD_PHYSHIT_RR,
						 ACT_ANTLIONGUARD_PHYSHIT_RL,	 ACT_ANTLIONGUARD_CHARGE_CRASH,	   ACT_ANTLIONGUARD_CHARGE_HIT,
						 ACT_ANTLIONGUARD_CHARGE_ANTICIPATION};
	const float yaw = GetPoseParameterByName("head_yaw");
	const float pitch = GetPoseParameterByName("head_pitch");
	CBaseEntity* enemy = GetEnemy();
	if (enemy && std::find(std::begin(still), std::end(still), activity) == std::end(still))
	{
		Vector toward = enemy->WorldSpaceCenter() - WorldSpaceCenter();
		NormalizeVector(toward);
		QAngle wanted, body;
		VectorToAngles(toward, wanted);
		VectorToAngles(BodyDirection3D(), body);
		// Takes the shortest turn from where the head points now and adds it to the current pose.
		// With the body at yaw 90, the head at 20 and the enemy at 130, the turn is 20 and the new
		// pose 40. Working through AngleDifference keeps the step right across the 360 degree
		// seam.
		const float targetYaw = yaw + AngleDifference(wanted.y, body.y + yaw);
		const float targetPitch = pitch + AngleDifference(wanted.x, body.x + pitch);
		// At most 50 degrees a call, so the head swings round quickly but doesn't snap.
		SetPoseParameterByName("head_yaw", ApproachValue(targetYaw, yaw, 50.0f));
		SetPoseParameterByName("head_pitch", ApproachValue(targetPitch, pitch, 50.0f));
		return;
	}
	// The way back to the middle is slower, 10 degrees a call: a head turned by 45 degrees is
	// straight after five calls.
	SetPoseParameterByName("head_yaw", ApproachValue(0.0f, yaw, 10.0f));
	SetPoseParameterByName("head_pitch", ApproachValue(0.0f, pitch, 10.0f));
}

void CNPC_AntlionGuard::StartLoopingSounds()
{
	// Holds the address of each member pointer, so one loop can test, fill and start the four
	// patches.
	struct Patch
	{
		CSoundPatch** patch;
		const char* name;
		int channel;
	};
	const Patch patches[] = {
		{&m_pGrowlHighSound, "NPC_AntlionGuard.GrowlHigh", 2},
		{&m_pGrowlIdleSound, "NPC_AntlionGuard.GrowlIdle", 6},
		{&m_pBreathSound, "NPC_AntlionGuard.BreathSound", 3},
		{&m_pConfusedSound, "NPC_AntlionGuard.Confused", 1},
	};
	for (const Patch& patch : patches)
	{
		// A patch that already exists is left alone, which is why this can be called at every
		// think and before every voice event. It also brings back loops that StopLoopingSounds has
		// destroyed.
		if (*patch.patch)
			continue;
		CPASAttenuationFilter filter(this, 0.8f);
		*patch.patch = Controller().CreatePatch(filter, entindex(), patch.channel, patch.name, 0.8f);
		// Started at volume 0, so a new loop is silent until an envelope or a change of volume
		// raises it.
		if (*patch.patch)
			Controller().Play(*patch.patch, 0.0f, 100.0f);
	}
}

void CNPC_AntlionGuard::StopLoopingSounds()
{
	for (CSoundPatch** patch : {&m_pGrowlHighSound, &m_pGrowlIdleSound, &m_pBreathSound, &m_pConfusedSound})
	{
		// The pointer is cleared after the patch is destroyed, or StartLoopingSounds would take
		// the dead patch for a running one.
		if (*patch)
			Controller().DestroyPatch(*patch);
		*patch = nullptr;
	}
	BaseClass::StopLoopingSounds();
}

void CNPC_AntlionGuard::UpdateBreathing()
{
	StartLoopingSounds();
	// Standing still and moving have their own sound. m_bIdleBreathing remembers which is on, so
	// the long fades are started once at each change and not at every think.
	if (m_flGroundSpeed <= 0.0f)
	{
		if (!m_bIdleBreathing)
		{
			const float t = EngineRandomFloat(2.0f, 8.0f);
			ChangeVolume(m_pBreathSound, 0.0f, t);
			ChangePitch(m_pBreathSound, static_cast<float>(EngineRandomInt(40, 60)), t);
			ChangeVolume(m_pGrowlIdleSound, 0.0f, t);
			ChangePitch(m_pGrowlIdleSound, static_cast<float>(EngineRandomInt(120, 140)), t);
			// The idle growl may return after a quarter of the fade: with 4 s drawn, the first one
			// comes after 1 s.
			m_flBreathTime = Now() + 0.25f * t;
			m_bIdleBreathing = true;
		}
		// The voice events push this time forward too, which keeps the idle growl down while the
		// guard is roaring or barking.
		if (m_flBreathTime < Now())
		{
			// Each value is drawn before its time.
			const float volume = EngineRandomFloat(0.2f, 0.3f);
			ChangeVolume(m_pGrowlIdleSound, volume, EngineRandomFloat(0.5f, 1.0f));
			const float pitch = static_cast<float>(EngineRandomInt(80, 120));
			ChangePitch(m_pGrowlIdleSound, pitch, EngineRandomFloat(0.5f, 1.0f));
			m_flBreathTime = Now() + EngineRandomFloat(1.0f, 8.0f);
		}
		return;
	}
	if (m_bIdleBreathing)
	{
		// On the move the breath comes up loud and high and the idle growl fades out within a
		// second.
		ChangeVolume(m_pBreathSound, 0.6f, EngineRandomFloat(2.0f, 4.0f));
		const float pitch = static_cast<float>(EngineRandomInt(140, 160));
		ChangePitch(m_pBreathSound, pitch, EngineRandomFloat(2.0f, 4.0f));
		ChangeVolume(m_pGrowlIdleSound, 0.0f, 1.0f);
		ChangePitch(m_pGrowlIdleSound, static_cast<float>(EngineRandomInt(90, 110)), 0.2f);
		m_bIdleBreathing = false;
	}
}

void CNPC_AntlionGuard::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	// A buried guard stops here, so it makes no breathing sound, gives off no danger and leaves
	// the props around it alone.
	if (GetState() == NPC_STATE_DEAD || m_bIsBurrowed)
		return;
	if (g_debug_antlionguard.GetInt() == 1 && debugoverlay)
	{
		if (CBaseEntity* target = m_hPhysicsTarget.Get())
		{
			const Vector centre = target->WorldSpaceCenter(), half(16, 16, 16), low = -half;
			debugoverlay->OverlayBox(&centre.x, &low.x, &half.x, nullptr, 255, 255, 0, 16, 0.1f);
		}
	}
	// Looks for something to throw while it is chasing or on the patrol run. During the throw
	// itself the target is kept, and in any other schedule it is dropped, so an old prop can't be
	// attacked much later.
	if (IsCurSchedule(SCHED_CHASE_ENEMY) || IsCurSchedule(SCHED_ANTLIONGUARD_PATROL_RUN))
		UpdatePhysicsTarget(false);
	else if (!IsCurSchedule(SCHED_ANTLIONGUARD_PHYSICS_ATTACK))
	{
		ClearCondition(COND_ANTLIONGUARD_PHYSICS_TARGET);
		m_hPhysicsTarget = nullptr;
	}
	UpdateNavIgnoredProps();
	UpdateHead();
	UpdateBreathing();
	const Vector centre = WorldSpaceCenter();
	const Vector ahead = BodyDirection3D();
	// Three short danger sounds at 128, 256 and 384 units in front, each reaching 128 units. They
	// last 0.1 s and are renewed at each think, so those who listen for danger can clear the path
	// ahead.
	for (int i = 1; i <= 3; ++i)
		CSoundEnt::InsertSound(SOUND_DANGER, centre + ahead * 128.0f * static_cast<float>(i), 128, 0.1f, this);
}

// --- animation events and voice -----------------------------------------------------------------------------------

void CNPC_AntlionGuard::HandleAnimEvent(animevent_t* event)
{
	const int id = event->event;
	// Swallowed here, so the base class doesn't meet an event it wasn't written for.
	if (id == AE_ANTLIONGUARD_CHARGE_EARLYOUT)
		return;
	// Events still playing on a dead guard go to the base class alone, so its death animation
	// can't strike or shove.
	if (GetState() == NPC_STATE_DEAD)
	{
		BaseClass::HandleAnimEvent(event);
		return;
	}
	const bool inside = (m_spawnflags & SF_ANTLIONGUARD_INSIDE_FOOTSTEPS) != 0;
	// Turns down the two background loops so that the voice played over them stands out;
	// UpdateBreathing brings them back later.
	auto quietLoops = [this](float seconds) {
		ChangeVolume(m_pBreathSound, 0.0f, seconds);
		ChangeVolume(m_pGrowlIdleSound, 0.0f, seconds);
	};
	if (id == AE_ANTLIONGUARD_SHOVE_PHYSOBJECT)
		ShoveObject();
	else if (id == AE_ANTLIONGUARD_CHARGE_HIT)
		ChargeHitEvent();
	else if (id == AE_ANTLIONGUARD_SHOVE)
	{
		EmitSound("NPC_AntlionGuard.StepLight", event->eventtime);
		Shove();
	}
	else if (id == AE_ANTLIONGUARD_FOOTSTEP_LIGHT)
		EmitSound(inside ? "NPC_AntlionGuard.Inside.StepLight" : "NPC_AntlionGuard.StepLight", event->eventtime);
	else if (id == AE_ANTLIONGUARD_FOOTSTEP_HEAVY)
		EmitSound(inside ? "NPC_AntlionGuard.Inside.StepHeavy" : "NPC_AntlionGuard.StepHeavy", event->eventtime);
	else if (id == AE_ANTLIONGUARD_VOICE_GROWL || id == AE_ANTLIONGUARD_VOICE_ROAR)
	{
		StartLoopingSounds();
		const float d = PlayEnvelope(m_pGrowlHighSound, kEnvelope1);
		// The anger time starts counting when the envelope is over, hence the added length, plus 2
		// to 4 s of rest.
		m_flAngerNoiseTime = Now() + EngineRandomFloat(2.0f, 4.0f) + d;
		quietLoops(0.1f);
		// Set 0.2 s before the envelope ends, so that the idle growl comes up as the voice dies
		// away: with an envelope of 1.5 s, it may return after 1.3 s.
		m_flBreathTime = Now() + d - 0.2f;
		EmitSound(id == AE_ANTLIONGUARD_VOICE_GROWL ? "NPC_AntlionGuard.Anger" : "NPC_AntlionGuard.Roar");
	}
	else if (id == AE_ANTLIONGUARD_VOICE_BARK)
	{
		StartLoopingSounds();
		const float d = PlayEnvelope(m_pGrowlHighSound, kEnvelope2);
		// The bark is made of the two loops alone, played together; no separate sound is emitted
		// for it.
		PlayEnvelope(m_pConfusedSound, kEnvelope3);
		m_flAngerNoiseTime = Now() + EngineRandomFloat(2.0f, 4.0f) + d;
		quietLoops(0.1f);
		m_flBreathTime = Now() + d - 0.2f;
	}
	else if (id == AE_ANTLIONGUARD_VOICE_PAIN)
	{
		StartLoopingSounds();
		const float d = PlayEnvelope(m_pConfusedSound, kEnvelope4);
		PlayEnvelope(m_pGrowlHighSound, kEnvelope3);
		quietLoops(0.1f);
		m_flBreathTime = Now() + d - 0.2f;
	}
	else if (id == AE_ANTLIONGUARD_VOICE_SQUEEZE)
	{
		StartLoopingSounds();
		const float d = PlayEnvelope(m_pGrowlHighSound, kEnvelope5);
		// Here the breath is raised instead of silenced, at a low pitch, so the guard is heard
		// panting under the growl.
		ChangeVolume(m_pBreathSound, 0.6f, EngineRandomFloat(2.0f, 4.0f));
		const float pitch = static_cast<float>(EngineRandomInt(60, 80));
		ChangePitch(m_pBreathSound, pitch, EngineRandomFloat(2.0f, 4.0f));
		ChangeVolume(m_pGrowlIdleSound, 0.0f, 0.1f);
		m_flBreathTime = Now() + 0.5f * d;
		EmitSound("NPC_AntlionGuard.Anger");
	}
	else if (id == AE_ANTLIONGUARD_VOICE_SCRATCH)
	{
		StartLoopingSounds();
		// One drawn time is used for the volume, the pitch and the next idle growl, so these end
		// together.
		const float t = EngineRandomFloat(2.0f, 4.0f);
		ChangeVolume(m_pBreathSound, 0.6f, t);
		ChangePitch(m_pBreathSound, static_cast<float>(EngineRandomInt(60, 80)), t);
		ChangeVolume(m_pGrowlIdleSound, 0.0f, 0.1f);
		m_flBreathTime = Now() + t;
		EmitSound("NPC_AntlionGuard.Anger");
	}
	else if (id == AE_ANTLIONGUARD_VOICE_GRUNT)
	{
		StartLoopingSounds();
		const float d = PlayEnvelope(m_pConfusedSound, kEnvelope6);
		PlayEnvelope(m_pGrowlHighSound, kEnvelope7);
		quietLoops(0.1f);
		m_flBreathTime = Now() + d;
	}
	else if (id == AE_ANTLIONGUARD_BURROW_OUT)
	{
		EmitSound("NPC_Antlion.BurrowOut");
		UTIL_ScreenShake(GetAbsOrigin(), 0.5f, 80.0f, 1.0f, 256.0f, SHAKE_START, false);
		const QAngle& angles = GetAbsAngles();
		SendAntlionDust(GetAbsOrigin() + Vector(0, 0, 24), Vector(angles.x, angles.y, angles.z));
		// The second half of coming up: the guard is drawn and can be targeted from this frame of
		// the animation on, as it breaks the surface.
		RemoveEffects(EFFECTF_NODRAW);
		RemoveFlag(FL_NOTARGET);
	}
	else
		BaseClass::HandleAnimEvent(event);
}

void CNPC_AntlionGuard::DeathSound(const CTakeDamageInfo*) { EmitSound("NPC_AntlionGuard.Die"); }

// --- damage and death ---------------------------------------------------------------------------------------------

void CNPC_AntlionGuard::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	// Works on a copy, since the damage that was passed in must stay as it is.
	CTakeDamageInfo adjusted = info;
	// One factor is applied and not both: 20 points with both bits set become 10. Bullets alone
	// are cut to a quarter, so 8 become 2.
	if (info.GetDamageType() & kDamageHalved)
		adjusted.ScaleDamage(0.5f);
	else if (info.GetDamageType() & kDamageBullet)
		adjusted.ScaleDamage(0.25f);
	// Raises what is left to at least 1: a bullet for 3 points would do 0.75 and does 1 instead,
	// so that even weak shots wear the guard down.
	if (adjusted.GetDamage() < 1.0f)
		adjusted.SetDamage(1.0f);
	BaseClass::TraceAttack(adjusted, direction, trace);
}

bool CNPC_AntlionGuard::IsHeavyDamage(const CTakeDamageInfo& info)
{
	const int type = info.GetDamageType();
	// A blast has to do more than 25 points; exactly 25 isn't heavy.
	if ((type & DMG_BLAST) && info.GetDamage() > 25.0f)
		return true;
	if (!(type & DMG_CRUSH))
		return false;
	CBaseEntity* inflictor = info.GetInflictor() ? static_cast<CBaseEntity*>(info.GetInflictor()) : nullptr;
	IPhysicsObject* physics = inflictor ? inflictor->VPhysicsGetObject() : nullptr;
	// A crushing hit needs an inflictor with a physics object that was thrown. A prop that falls
	// or is run into does its damage without a stagger.
	if (!physics || !(physics->GetGameFlags() & kPhysWasThrown))
		return false;
	auto* ball = dynamic_cast<CPropCombineBall*>(inflictor);
	// Such a ball staggers the guard whatever its health and whatever the damage.
	if (ball && IsCombineBallEntity(ball) && ball->m_bEmit)
		return true;
	// Other thrown props need 20 points, and below a quarter of its health the guard no longer
	// staggers from them. With 500 at most, it does at 125 and doesn't at 124.
	return GetHealth() >= GetMaxHealth() / 4 && info.GetDamage() >= 20.0f;
}

int CNPC_AntlionGuard::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	CTakeDamageInfo adjusted = info;
	// Applied before the heavy test, so it counts there too: at skill level 3 a blast of 30
	// becomes 22.5 and no longer staggers, one of 36 becomes 27 and does.
	if (g_gameRules && g_gameRules->GetSkillLevel() == 3 && !(info.GetDamageType() & DMG_CRUSH))
		adjusted.ScaleDamage(0.75f);
	if (IsHeavyDamage(adjusted))
	{
		// A heavy hit takes at most 100 points, so a very large prop can't finish the guard in one
		// blow. A combine ball does a flat 50, whatever it carried.
		if (adjusted.GetDamage() > 100.0f)
			adjusted.SetDamage(100.0f);
		CBaseEntity* inflictor = info.GetInflictor() ? static_cast<CBaseEntity*>(info.GetInflictor()) : nullptr;
		if (IsCombineBallEntity(inflictor))
			adjusted.SetDamage(50.0f);
		UTIL_ScreenShake(GetAbsOrigin(), 32.0f, 8.0f, 0.5f, 512.0f, SHAKE_START, false);
		// The flinch is chosen now, while the hit position is known; the schedule that plays it
		// starts later, when the condition has led to a new choice.
		SetHeavyDamageAnim(info.GetDamagePosition());
		SetCondition(COND_HEAVY_DAMAGE);
	}
	return BaseClass::OnTakeDamage_Alive(adjusted);
}

void CNPC_AntlionGuard::SetHeavyDamageAnim(const Vector& damagePosition)
{
	const Vector forward = BodyDirection2D();
	Vector hit = damagePosition - WorldSpaceCenter();
	// The height is dropped, so a hit on the head and one on the foot at the same side give the
	// same flinch.
	hit.z = 0.0f;
	// A hit straight at the centre has no direction of its own: it counts as from the front.
	if (NormalizeVector(hit) < 1e-3f)
		hit = forward;
	const Vector right = hit.Cross(Vector(0, 0, 1));
	// For a hit straight from the front this is 0, and the test below then falls to
	// ACT_ANTLIONGUARD_PHYSHIT_FL.
	const float side = DotProduct(forward, right);
	// Positive means that the hit lies in the front half. Exactly sideways gives 0 and counts as
	// from behind.
	if (DotProduct(hit, forward) > 0.0f)
		m_nFlinchActivity = side > 0.0f ? ACT_ANTLIONGUARD_PHYSHIT_FR : ACT_ANTLIONGUARD_PHYSHIT_FL;
	else
		m_nFlinchActivity = side < 0.0f ? ACT_ANTLIONGUARD_PHYSHIT_RR : ACT_ANTLIONGUARD_PHYSHIT_RL;
}

const physdamagetable_t& CNPC_AntlionGuard::GetPhysicsImpactDamageTable() { return kGuardImpactTable; }

void CNPC_AntlionGuard::OnKilled(const CTakeDamageInfo& info)
{
	BaseClass::OnKilled(info);
	// With none of its antlions left alive there is nobody to send home, and the level isn't
	// searched.
	if (m_iNumLiveAntlions == 0)
		return;
	// Its brood goes back into the ground once it is gone.
	for (CBaseEntity* antlion = gEntList.FindEntityByClassname(nullptr, "npc_antlion"); antlion;
		 antlion = gEntList.FindEntityByClassname(antlion, "npc_antlion"))
	{
		// Antlions that have an owner are left alone, and so are dead ones. The search goes by
		// class over the whole level, so it takes in each living antlion without an owner.
		if (antlion->GetOwnerEntity() || !(antlion->GetLifeState() == LIFESTATE_ALIVE))
			continue;
		// Sent through the event queue with a random delay of 0.1 to 2 s, so the antlions dig in
		// one after another and not in the same instant.
		g_EventQueue.AddEventForEntity(antlion, "BurrowAway", EngineRandomFloat(0.1f, 2.0f), this, this);
	}
}

// The body may go limp once the death schedule is running, so a request that comes earlier is
// refused and the guard stays as it is.
bool CNPC_AntlionGuard::CanBecomeRagdoll() { return IsCurSchedule(SCHED_DIE); }

bool CNPC_AntlionGuard::BecomeRagdollOnClient(const Vector& force)
{
	if (!CanBecomeRagdoll())
		return false;
	// Played here for both kinds of ragdoll, before the paths part.
	EmitSound("NPC_AntlionGuard.Fallover");
	if (!(m_spawnflags & SF_ANTLIONGUARD_SERVERSIDE_RAGDOLL))
		return BaseClass::BecomeRagdollOnClient(force);
	// Carries no damage, just the force and the point where it acts, so that the ragdoll falls the
	// way the guard was pushed.
	CTakeDamageInfo info(this, this, force, WorldSpaceCenter(), 0.0f, 0);
	// The ragdoll takes over the guard's name, so a map that refers to the guard by name still
	// finds the body. If none could be made, the guard is removed all the same.
	if (CBaseEntity* ragdoll = CreateServerRagdoll(this, 0, info, kDebrisCollisionGroup, false))
		ragdoll->SetName(GetEntityName());
	UTIL_Remove(this);
	return true;
}
