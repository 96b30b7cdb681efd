/*
 * Runs an ally NPC that fights with beams, claws and a stomp, recharges the player's armour and
 * extracts bugbait on a map's order. SelectSchedule picks what it does next, with the flags set by
 * the map inputs ahead of healing, a pushing player, behaviours and the NPC state; the tasks of
 * the chosen schedule then pass through StartTask and RunTask. A recharge goes from FindHealTarget
 * through ShouldHealTarget, which fixes the goal, to HealStep, which adds one point a run. The
 * beams and hand glows are shared by these activities, so they are cleared at each new choice, on
 * death and on removal. The names in the schedule texts mean nothing until RegisterClassSchedules
 * has run, which the constructor sees to.
 */
#include "server/npc_allies/npc_skarneth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/animation/basecombatcharacter.h"
#include "server/effects/beam.h"
#include "server/effects/sprite.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "server/entity/saverestore_range.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "server/effects/effect_dispatch.h"
#include "server/animation/basegrenade.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/npc_creatures/creature_names.h"
#include "server/player/player.h"
#include "server/ai_behaviors/manhattan_distance.h"
#include "shared/animation/activities.h"
#include "shared/effects/ieffects.h"
#include "shared/entity/entity_consts.h"

QV_ENTITY_FACTORY(npc_skarneth, CNPC_Skarneth);

ConVar sk_skarneth_health("sk_skarneth_health", "0");
// Serves twice: as the armour below which the player counts as in need, and as the amount one
// charge adds. At 30, a player with 29 is charged to 59 and one with 30 is not offered a charge.
ConVar sk_skarneth_armor_charge("sk_skarneth_armor_charge", "30");
ConVar sk_skarneth_dmg_zap("sk_skarneth_dmg_zap", "0");
ConVar sk_skarneth_dmg_claw("sk_skarneth_dmg_claw", "0");
ConVar sk_skarneth_dmg_rake("sk_skarneth_dmg_rake", "0");

// The ids stay 0 until RegisterClassSchedules draws them, and they are drawn anew when the load
// count changes, so don't keep a copy of them elsewhere.
int g_interactionSkarnethStomp = 0;
int g_interactionSkarnethStompFail = 0;
int g_interactionSkarnethStompHit = 0;
int g_interactionSkarnethKick = 0;
int g_interactionSkarnethClaw = 0;

// These ids and the event ids below stay -1 until their names are resolved through kActivities and
// kEvents. A new one needs its definition here and its row in the table there.
int CNPC_Skarneth::ACT_SKARNETH_AIM = -1;
int CNPC_Skarneth::ACT_SKARNETH_START_HEAL = -1;
int CNPC_Skarneth::ACT_SKARNETH_HEAL_LOOP = -1;
int CNPC_Skarneth::ACT_SKARNETH_END_HEAL = -1;
int CNPC_Skarneth::ACT_SKARNETH_TO_ACTION = -1;
int CNPC_Skarneth::ACT_SKARNETH_TO_IDLE = -1;
int CNPC_Skarneth::ACT_SKARNETH_STOMP = -1;
int CNPC_Skarneth::ACT_SKARNETH_DEFEND = -1;
int CNPC_Skarneth::ACT_SKARNETH_TO_DEFEND = -1;
int CNPC_Skarneth::ACT_SKARNETH_FROM_DEFEND = -1;
int CNPC_Skarneth::AE_SKARNETH_CLAW_LEFT = -1;
int CNPC_Skarneth::AE_SKARNETH_CLAW_RIGHT = -1;
int CNPC_Skarneth::AE_SKARNETH_ZAP_POWERUP = -1;
int CNPC_Skarneth::AE_SKARNETH_ZAP_SHOOT = -1;
int CNPC_Skarneth::AE_SKARNETH_ZAP_DONE = -1;
int CNPC_Skarneth::AE_SKARNETH_HEAL_STARTGLOW = -1;
int CNPC_Skarneth::AE_SKARNETH_HEAL_STARTBEAMS = -1;
int CNPC_Skarneth::AE_SKARNETH_KICK = -1;
int CNPC_Skarneth::AE_SKARNETH_STOMP = -1;
int CNPC_Skarneth::AE_SKARNETH_HEAL_STARTSOUND = -1;
int CNPC_Skarneth::AE_SKARNETH_SWING_SOUND = -1;
int CNPC_Skarneth::AE_SKARNETH_SHOOT_SOUNDSTART = -1;
int CNPC_Skarneth::AE_SKARNETH_DEFEND_BEAMS = -1;

// The moments this code compares with Now() are saved as FIELD_TIME and not as plain floats,
// because the clock of the loaded game differs from the one they were taken from. Use is listed
// too, so that the function pointer set in Spawn can be saved and found again.
DATA_BEGIN(CNPC_Skarneth)
DATA_FIELD(m_flNextNPCThink, FIELD_TIME)
DATA_ARRAY(m_pBeam, FIELD_EHANDLE, CNPC_Skarneth::MAX_BEAMS)
DATA_FIELD(m_iBeams, FIELD_INTEGER)
DATA_FIELD(m_nLightningSprite, FIELD_INTEGER)
DATA_FIELD(m_fGlowAge, FIELD_FLOAT)
DATA_FIELD(m_fGlowScale, FIELD_FLOAT)
DATA_FIELD(m_fGlowChangeTime, FIELD_FLOAT)
DATA_FIELD(m_bGlowTurningOn, FIELD_BOOLEAN)
DATA_FIELD(m_nCurGlowIndex, FIELD_INTEGER)
DATA_FIELD(m_pLeftHandGlow, FIELD_EHANDLE)
DATA_FIELD(m_pRightHandGlow, FIELD_EHANDLE)
DATA_FIELD(m_flNextHealTime, FIELD_TIME)
DATA_FIELD(m_nCurrentHealAmt, FIELD_INTEGER)
DATA_FIELD(m_nLastArmorAmt, FIELD_INTEGER)
DATA_FIELD(m_iSuitSound, FIELD_INTEGER)
DATA_FIELD(m_flSuitSoundTime, FIELD_TIME)
DATA_FIELD(m_painTime, FIELD_TIME)
DATA_FIELD(m_nextLineFireTime, FIELD_TIME)
DATA_FIELD(m_bInBarnacleMouth, FIELD_BOOLEAN)
DATA_KEYFIELD(m_bArmorRechargeEnabled, FIELD_BOOLEAN, "ArmorRechargeEnabled")
DATA_FIELD(m_bForceArmorRecharge, FIELD_BOOLEAN)
DATA_FIELD(m_iCurrentRechargeGoal, FIELD_INTEGER)
DATA_FIELD(m_hVictim, FIELD_EHANDLE)
DATA_FIELD(m_bExtractingBugbait, FIELD_BOOLEAN)
DATA_FIELD(m_iLeftHandAttachment, FIELD_INTEGER)
DATA_FIELD(m_iRightHandAttachment, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_VOID, "EnableArmorRecharge", InputEnableArmorRecharge)
DATA_INPUTFUNC(FIELD_VOID, "DisableArmorRecharge", InputDisableArmorRecharge)
DATA_INPUTFUNC(FIELD_STRING, "ChargeTarget", InputChargeTarget)
DATA_INPUTFUNC(FIELD_STRING, "ExtractBugbait", InputExtractBugbait)
DATA_OUTPUT(m_OnFinishedExtractingBugbait, "OnFinishedExtractingBugbait")
DATA_OUTPUT(m_OnFinishedChargingTarget, "OnFinishedChargingTarget")
DATA_OUTPUT(m_OnPlayerUse, "OnPlayerUse")
DATA_USEFUNC(Use)
DATA_END()

namespace
{
// Without engine globals the game counts as having one client, so the single-player paths stay
// open.
int MaxClients() { return g_engineGlobals ? g_engineGlobals->maxClients : 1; }

using S = CNPC_Skarneth;

constexpr int FL_NOTARGET_FLAG = 0x8000;
constexpr int VISIBLE_MASK = 0x4081;
constexpr int CAP_USE_FLAG = 0x10;
constexpr int CAP_FRIENDLY_FIRE = 0x10000000;
constexpr int MEMORY_SHOT_BY_PLAYER = 0x4;
constexpr int MEMORY_CHASE_FAILED = 0x2;
// Two masks of damage types: the first is halved on the chest and stomach, the second is what worn
// gear soaks up. TraceAttack applies both.
constexpr int DMG_HALVED_ON_BODY = 0x46;
constexpr int DMG_HITS_GEAR = 0x86;
constexpr float GEAR_ABSORBS = 20.0f;
constexpr float SUIT_CHARGE_DELAY = 0.56f;
constexpr float IDLE_AFTER = 10.0f;

const char* const kSounds[] = {
	"NPC_Skarneth.SuitOn",		  "NPC_Skarneth.SuitCharge",	"NPC_Skarneth.Claw",
	"NPC_Skarneth.ZapPowerup",	  "NPC_Skarneth.Shoot",			"NPC_Skarneth.Kick",
	"NPC_Skarneth.StartHealLoop", "NPC_Skarneth.Swing",			"NPC_Skarneth.StartShootLoop",
	"NPC_Skarneth.FootstepLeft",  "NPC_Skarneth.FootstepRight", "NPC_Skarneth.ClawBeam",
};

// The texts refer to schedules, tasks and conditions by name, so a new name must also go into the
// tables in SkarnethSchedules. Neighbouring string pieces are joined with nothing between them,
// which is why each piece that goes on ends in a space. The numbers after TASK_SPEAK_SENTENCE are
// the cases of SpeakSentence. A schedule with nothing after Interrupts, like the barnacle ones and
// the extraction, is not broken off by any condition listed here.
const char* const kSkarnethSchedules[] = {
	"Schedule SCHED_SKARNETH_STAND Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_WAIT 2 "
	"TASK_TALKER_HEADRESET 0 Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_SMELL "
	"COND_PROVOKED COND_HEAR_COMBAT COND_HEAR_DANGER",
	"Schedule SCHED_SKARNETH_RANGE_ATTACK Tasks TASK_STOP_MOVING 0 TASK_FACE_IDEAL 0 TASK_RANGE_ATTACK1 0 "
	"TASK_WAIT 0.2 Interrupts COND_CAN_MELEE_ATTACK1 COND_HEAVY_DAMAGE COND_HEAR_DANGER",
	"Schedule SCHED_SKARNETH_MELEE_ATTACK Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE "
	"TASK_FACE_ENEMY 0 TASK_MELEE_ATTACK1 0 Interrupts COND_ENEMY_DEAD COND_HEAVY_DAMAGE COND_ENEMY_OCCLUDED",
	"Schedule SCHED_SKARNETH_STOMP_ATTACK Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE "
	"TASK_SKARNETH_FACE_STOMP 0 TASK_SKARNETH_STOMP_ATTACK 0 "
	"Interrupts COND_ENEMY_DEAD COND_HEAVY_DAMAGE COND_ENEMY_OCCLUDED",
	"Schedule SCHED_SKARNETH_HEAL Tasks TASK_STOP_MOVING 0 TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_SKARNETH_STAND "
	"TASK_GET_PATH_TO_TARGET 0 TASK_MOVE_TO_TARGET_RANGE 128 TASK_FACE_PLAYER 0 TASK_SPEAK_SENTENCE 0 "
	"TASK_SKARNETH_HEAL_WARMUP 0 TASK_SKARNETH_HEAL 0 TASK_SPEAK_SENTENCE 1 "
	"Interrupts COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE",
	"Schedule SCHED_SKARNETH_BARNACLE_HIT Tasks TASK_STOP_MOVING 0 TASK_PLAY_SEQUENCE ACTIVITY:ACT_BARNACLE_HIT "
	"TASK_SET_SCHEDULE SCHEDULE:SCHED_SKARNETH_BARNACLE_PULL Interrupts",
	"Schedule SCHED_SKARNETH_BARNACLE_PULL Tasks TASK_PLAY_SEQUENCE ACTIVITY:ACT_BARNACLE_PULL Interrupts",
	"Schedule SCHED_SKARNETH_BARNACLE_CHOMP Tasks TASK_PLAY_SEQUENCE ACTIVITY:ACT_BARNACLE_CHOMP "
	"TASK_SET_SCHEDULE SCHEDULE:SCHED_SKARNETH_BARNACLE_CHEW Interrupts",
	"Schedule SCHED_SKARNETH_BARNACLE_CHEW Tasks TASK_PLAY_SEQUENCE ACTIVITY:ACT_BARNACLE_CHEW Interrupts",
	"Schedule SCHED_SKARNETH_GRENADE_KILL Tasks TASK_SKARNETH_GRENADE_KILL 0 TASK_WAIT 0.3 "
	"TASK_SKARNETH_ZAP_GRENADE_OWNER 0 Interrupts COND_LIGHT_DAMAGE",
	"Schedule SCHED_SKARNETH_EXTRACT_BUGBAIT Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_SKARNETH_STAND "
	"TASK_STOP_MOVING 0 TASK_GET_PATH_TO_TARGET 0 TASK_MOVE_TO_TARGET_RANGE 128 TASK_SKARNETH_WAIT_FOR_PLAYER 0 "
	"TASK_SPEAK_SENTENCE 2 TASK_WAIT_FOR_SPEAK_FINISH 1 TASK_FACE_TARGET 0 TASK_WAIT_FOR_SPEAK_FINISH 1 "
	"TASK_SKARNETH_EXTRACT_WARMUP 0 TASK_SKARNETH_EXTRACT 0 TASK_SKARNETH_EXTRACT_COOLDOWN 0 "
	"TASK_SKARNETH_FIRE_EXTRACT_OUTPUT 0 TASK_SPEAK_SENTENCE 3 TASK_WAIT_FOR_SPEAK_FINISH 1 TASK_WAIT 2 "
	"Interrupts",
};

CAI_ClassScheduleIdSpace g_skarnethSpace;

// Made on first use: its parent is the talker's space.
CAI_ClassSchedules& SkarnethSchedules(CAI_ClassScheduleIdSpace* talkerSpace)
{
	// Built on the first call only, so the talker space passed then is the one that stays; the
	// argument of later calls has no effect.
	static CAI_ClassSchedules schedules(
		"CNPC_Skarneth", &g_skarnethSpace, talkerSpace,
		{
			{"SCHED_SKARNETH_STAND", S::SCHED_SKARNETH_STAND},
			{"SCHED_SKARNETH_RANGE_ATTACK", S::SCHED_SKARNETH_RANGE_ATTACK},
			{"SCHED_SKARNETH_MELEE_ATTACK", S::SCHED_SKARNETH_MELEE_ATTACK},
			{"SCHED_SKARNETH_STOMP_ATTACK", S::SCHED_SKARNETH_STOMP_ATTACK},
			{"SCHED_SKARNETH_HEAL", S::SCHED_SKARNETH_HEAL},
			{"SCHED_SKARNETH_BARNACLE_HIT", S::SCHED_SKARNETH_BARNACLE_HIT},
			{"SCHED_SKARNETH_BARNACLE_PULL", S::SCHED_SKARNETH_BARNACLE_PULL},
			{"SCHED_SKARNETH_BARNACLE_CHOMP", S::SCHED_SKARNETH_BARNACLE_CHOMP},
			{"SCHED_SKARNETH_BARNACLE_CHEW", S::SCHED_SKARNETH_BARNACLE_CHEW},
			{"SCHED_SKARNETH_GRENADE_KILL", S::SCHED_SKARNETH_GRENADE_KILL},
			{"SCHED_SKARNETH_EXTRACT_BUGBAIT", S::SCHED_SKARNETH_EXTRACT_BUGBAIT},
		},
		{
			{"TASK_SKARNETH_HEAL_WARMUP", S::TASK_SKARNETH_HEAL_WARMUP},
			{"TASK_SKARNETH_HEAL", S::TASK_SKARNETH_HEAL},
			{"TASK_SKARNETH_FACE_STOMP", S::TASK_SKARNETH_FACE_STOMP},
			{"TASK_SKARNETH_STOMP_ATTACK", S::TASK_SKARNETH_STOMP_ATTACK},
			{"TASK_SKARNETH_GRENADE_KILL", S::TASK_SKARNETH_GRENADE_KILL},
			{"TASK_SKARNETH_ZAP_GRENADE_OWNER", S::TASK_SKARNETH_ZAP_GRENADE_OWNER},
			{"TASK_SKARNETH_EXTRACT_WARMUP", S::TASK_SKARNETH_EXTRACT_WARMUP},
			{"TASK_SKARNETH_EXTRACT", S::TASK_SKARNETH_EXTRACT},
			{"TASK_SKARNETH_EXTRACT_COOLDOWN", S::TASK_SKARNETH_EXTRACT_COOLDOWN},
			{"TASK_SKARNETH_FIRE_EXTRACT_OUTPUT", S::TASK_SKARNETH_FIRE_EXTRACT_OUTPUT},
			{"TASK_SKARNETH_WAIT_FOR_PLAYER", S::TASK_SKARNETH_WAIT_FOR_PLAYER},
		},
		{{"COND_SKARNETH_CAN_HEAL", S::COND_SKARNETH_CAN_HEAL}},
		std::vector<const char*>(std::begin(kSkarnethSchedules), std::end(kSkarnethSchedules)));
	// A static initialised through the comma operator makes this call run once, right after the
	// schedules are built. The cast below only keeps the unused variable from raising a warning.
	static const bool warnsAlways = (schedules.WarnOfConditionOverflowAlways(), true);
	(void)warnsAlways;
	return schedules;
}

// Pairs each name with the address of its static id, so that registration can write the number
// there. The events below work the same way.
const CreatureNamedId kActivities[] = {
	{"ACT_SKARNETH_AIM", &S::ACT_SKARNETH_AIM},
	{"ACT_SKARNETH_START_HEAL", &S::ACT_SKARNETH_START_HEAL},
	{"ACT_SKARNETH_HEAL_LOOP", &S::ACT_SKARNETH_HEAL_LOOP},
	{"ACT_SKARNETH_END_HEAL", &S::ACT_SKARNETH_END_HEAL},
	{"ACT_SKARNETH_TO_ACTION", &S::ACT_SKARNETH_TO_ACTION},
	{"ACT_SKARNETH_TO_IDLE", &S::ACT_SKARNETH_TO_IDLE},
	{"ACT_SKARNETH_STOMP", &S::ACT_SKARNETH_STOMP},
	{"ACT_SKARNETH_DEFEND", &S::ACT_SKARNETH_DEFEND},
	{"ACT_SKARNETH_TO_DEFEND", &S::ACT_SKARNETH_TO_DEFEND},
	{"ACT_SKARNETH_FROM_DEFEND", &S::ACT_SKARNETH_FROM_DEFEND},
};

const CreatureNamedId kEvents[] = {
	{"AE_SKARNETH_CLAW_LEFT", &S::AE_SKARNETH_CLAW_LEFT},
	{"AE_SKARNETH_CLAW_RIGHT", &S::AE_SKARNETH_CLAW_RIGHT},
	{"AE_SKARNETH_ZAP_POWERUP", &S::AE_SKARNETH_ZAP_POWERUP},
	{"AE_SKARNETH_ZAP_SHOOT", &S::AE_SKARNETH_ZAP_SHOOT},
	{"AE_SKARNETH_ZAP_DONE", &S::AE_SKARNETH_ZAP_DONE},
	{"AE_SKARNETH_HEAL_STARTGLOW", &S::AE_SKARNETH_HEAL_STARTGLOW},
	{"AE_SKARNETH_HEAL_STARTBEAMS", &S::AE_SKARNETH_HEAL_STARTBEAMS},
	{"AE_SKARNETH_KICK", &S::AE_SKARNETH_KICK},
	{"AE_SKARNETH_STOMP", &S::AE_SKARNETH_STOMP},
	{"AE_SKARNETH_HEAL_STARTSOUND", &S::AE_SKARNETH_HEAL_STARTSOUND},
	{"AE_SKARNETH_SWING_SOUND", &S::AE_SKARNETH_SWING_SOUND},
	{"AE_SKARNETH_SHOOT_SOUNDSTART", &S::AE_SKARNETH_SHOOT_SOUNDSTART},
	{"AE_SKARNETH_DEFEND_BEAMS", &S::AE_SKARNETH_DEFEND_BEAMS},
};

// The one player of a single-player game, else none.
CBasePlayer* SinglePlayerOrNull() { return MaxClients() <= 1 ? UTIL_GetLocalPlayer() : nullptr; }

// The stomp lands best a little past the enemy: the ideal yaw is 20 degrees beyond the way to it.
void FaceStompPast(CAI_BaseNPC* npc, CBaseEntity* enemy)
{
	// The sum can pass 360, so it is wrapped: an enemy at yaw 350 gives 370, which becomes 10.
	npc->GetMotor()->SetIdealYaw(AI_AngleMod(npc->CalcIdealYaw(enemy->GetAbsOrigin()) + 20.0f));
}
} // namespace

CNPC_Skarneth::CNPC_Skarneth() { RegisterClassSchedules(); }

// A model the map gave is kept; only a missing or empty name is replaced. Both Spawn and Precache
// call this, and the second call changes nothing, as the name is set by then.
void CNPC_Skarneth::UseDefaultModelIfNone()
{
	if (GetModelName() == STRING_NONE || !*STRING(GetModelName()))
	{
		m_ModelName = AllocPooledString(kModel);
		UpdateTransmitState();
	}
}

// Called from the constructor, from the load check and from the id space getter, so it has to be
// cheap and harmless to repeat. The static load number tells whether this load has been dealt
// with.
bool CNPC_Skarneth::RegisterClassSchedules()
{
	static int namedAtLoad = -1;
	if (namedAtLoad != g_AI_SchedulesManager.LoadCount())
	{
		g_interactionSkarnethStomp = CBaseCombatCharacter::NewInteractionId();
		g_interactionSkarnethStompFail = CBaseCombatCharacter::NewInteractionId();
		g_interactionSkarnethStompHit = CBaseCombatCharacter::NewInteractionId();
		g_interactionSkarnethKick = CBaseCombatCharacter::NewInteractionId();
		g_interactionSkarnethClaw = CBaseCombatCharacter::NewInteractionId();
	}
	// The talker comes first because its id space is the parent of this class's. Its result is
	// kept aside and joined at the end, so that this class is registered even when the talker's
	// part failed.
	const bool talker = EnsureClassSchedules();
	return EnsureCreatureClassLoaded(namedAtLoad, SkarnethSchedules(CNPCSimpleTalker::GetClassScheduleIdSpace()),
									 kActivities, std::size(kActivities), kEvents, std::size(kEvents)) &&
		   talker;
}

bool CNPC_Skarneth::AreClassSchedulesLoaded() { return BaseClass::AreClassSchedulesLoaded() && RegisterClassSchedules(); }

CAI_ClassScheduleIdSpace* CNPC_Skarneth::GetClassScheduleIdSpace()
{
	// Registers before handing out the address, so that no caller gets an id space that is still
	// empty.
	RegisterClassSchedules();
	return &g_skarnethSpace;
}

// --- spawning -------------------------------------------------------------------------------------------------

void CNPC_Skarneth::Precache()
{
	// The name must be settled first, as the next line precaches whatever it says.
	UseDefaultModelIfNone();
	PrecacheModel(STRING(GetModelName()));
	m_nLightningSprite = PrecacheModel("sprites/lgtning.vmt");
	PrecacheModel("sprites/blueglow1.vmt");
	PrecacheModel("sprites/greenglow1.vmt");
	s_FriendClasses[0] = "npc_skarneth";
	s_FriendClasses[1] = "npc_citizen";
	// A neutral pitch for now. Spawn calls Precache first and then draws its own pitch from 85 to
	// 110, so this one does not last past a spawn.
	if (CAI_Expresser* expresser = GetExpresser())
		expresser->SetVoicePitch(100);
	for (const char* sound : kSounds)
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

// The range check comes after the base has read the fields, since that is what fills m_iBeams. A
// failed base restore is passed on as 0 before the count is looked at.
int CNPC_Skarneth::Restore(IRestore& restore)
{
	if (!BaseClass::Restore(restore))
		return 0;
	// The count of beams says which of the beam handles are live and where the next one goes.
	RestoreInRange(GetDebugName(), "m_iBeams", m_iBeams, 0, MAX_BEAMS, int32_t(0));
	return 1;
}

void CNPC_Skarneth::Spawn()
{
	UseDefaultModelIfNone();
	// Has to come before SetModel, because the engine only takes models that were precached.
	Precache();
	SetModel(STRING(GetModelName()));
	SetHullType(2);
	SetHullSizeNormal();
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_STEP);
	SetBloodColor(195);
	SetHealth(sk_skarneth_health.GetInt());
	SetViewOffset(Vector(0, 0, 64));
	// Compared as the cosine of the angle off the facing, so -0.7 sees about 134 degrees to each
	// side and leaves only a wedge behind it blind.
	m_flFieldOfView = -0.7f;
	SetState(NPC_STATE_NONE);
	if (CAI_Expresser* expresser = GetExpresser())
		expresser->SetVoicePitch(EngineRandomInt(85, 110));
	CapabilitiesAdd(0x10801001 | 0x20000 | 0x80000 | 0xc00 | 0x2000000);
	// Zero lies in the past for the clock, so a first charge can be offered at once.
	m_flNextHealTime = 0.0f;
	m_flEyeIntegRate = 0.6f;
	m_hVictim = nullptr;
	m_bForceArmorRecharge = false;
	m_pLeftHandGlow = nullptr;
	m_pRightHandGlow = nullptr;
	m_bStopLoopingSounds = false;
	m_nCurGlowIndex = 0;
	// Attachments belong to the model, so they can only be looked up once it is set. The beams
	// start from these two indices.
	m_iLeftHandAttachment = LookupAttachment("leftclaw");
	m_iRightHandAttachment = LookupAttachment("rightclaw");
	InitializeNPC();
	// Set after InitializeNPC, so that this handler is the one in force whatever the shared set-up
	// did.
	SetUse(&CNPC_Skarneth::Use);
}

// Only a living one can be used; a dead one keeps just the caps of the base class.
int CNPC_Skarneth::ObjectCaps()
{
	const int caps = BaseClass::ObjectCaps();
	return GetLifeState() == 0 ? caps | CAP_USE_FLAG : caps;
}

bool CNPC_Skarneth::CreateBehaviors()
{
	// Its two own behaviours are added ahead of those of the base class. The result is true
	// whatever the base call returns.
	AddBehavior(&m_AssaultBehavior);
	AddBehavior(&m_LeadBehavior);
	BaseClass::CreateBehaviors();
	return true;
}

// Needs both that the lead behaviour is the running one and that it has a goal. While this holds,
// no charge is offered by itself.
bool CNPC_Skarneth::IsLeading()
{
	return GetRunningBehavior() == &m_LeadBehavior && m_LeadBehavior.HasGoal();
}

// --- schedules ------------------------------------------------------------------------------------------------

int CNPC_Skarneth::SelectSchedule()
{
	// A new choice means that the last schedule is over, so its beams and glows must not outlive
	// it, whichever way the function returns below.
	ClearBeams();
	FadeHandGlows();
	// The flag stays set until the cooldown task ends, so an extraction that broke off is chosen
	// again here.
	if (m_bExtractingBugbait)
		return SCHED_SKARNETH_EXTRACT_BUGBAIT;
	// A charge ordered by the map skips the tests of FindHealTarget and drops the wait left by an
	// earlier charge. The flag is cleared only when the goal is reached, so a charge that was
	// interrupted starts again.
	if (m_bForceArmorRecharge)
	{
		m_flNextHealTime = 0.0f;
		return SCHED_SKARNETH_HEAL;
	}
	// The order matters: ShouldHealTarget also sets the target and the goal, so it must not be
	// asked while leading.
	if (!IsLeading() && ShouldHealTarget())
		return SCHED_SKARNETH_HEAL;
	if (HasCondition(COND_PLAYER_PUSHING) && GlobalEntity_GetStateByName("tamber_precriminal") != GLOBAL_ON)
		return SCHED_MOVE_AWAY;
	// A behaviour has taken over, and the base class is what runs its schedule.
	if (BehaviorSelectSchedule())
		return BaseClass::SelectSchedule();
	switch (GetState())
	{
	case NPC_STATE_IDLE:
	case NPC_STATE_ALERT:
		if (HasCondition(COND_HEAR_DANGER))
			return SCHED_TAKE_COVER_FROM_BEST_SOUND;
		if (HasCondition(COND_ENEMY_DEAD) && MaySpeakInCategory(SPEECH_NORMAL))
			Speak("TRAZ_KILL");
		break;
	case NPC_STATE_COMBAT:
		// Comes before the damage and danger checks, so a fight that is won falls through to the
		// base class.
		if (HasCondition(COND_ENEMY_DEAD))
			break;
		if (HasCondition(COND_HEAVY_DAMAGE))
			return SCHED_TAKE_COVER_FROM_ENEMY;
		if (HasCondition(COND_HEAR_DANGER))
			return SCHED_TAKE_COVER_FROM_BEST_SOUND;
		if (HasCondition(COND_WEAPON_PLAYER_IN_SPREAD))
		{
			// At most one such line every three seconds, however often the player steps into the
			// way.
			if (MaySpeakInCategory(SPEECH_NORMAL) && Now() >= m_nextLineFireTime)
			{
				Speak("TRAZ_LINE_FIRE");
				m_nextLineFireTime = Now() + 3.0f;
			}
			// The draw is 0, 1 or 2: in two of three cases it stands facing the enemy, in the
			// third it looks for a clear line.
			return EngineRandomInt(0, 2) != 0 ? SCHED_COMBAT_FACE : SCHED_ESTABLISH_LINE_OF_FIRE;
		}
		break;
	// Prone here means held by a barnacle. HandleInteraction raises the flag once it dangles at
	// the mouth; before that the hit schedule plays and leads on to the pull.
	case NPC_STATE_PRONE: return m_bInBarnacleMouth ? SCHED_SKARNETH_BARNACLE_CHOMP : SCHED_SKARNETH_BARNACLE_HIT;
	default: break;
	}
	return BaseClass::SelectSchedule();
}

int CNPC_Skarneth::TranslateSchedule(int scheduleType)
{
	switch (scheduleType)
	{
	case SCHED_IDLE_STAND:
	{
		// The base translates first, and its answer is replaced only when it left the schedule as
		// it was. The failed chase below follows the same rule.
		const int translated = BaseClass::TranslateSchedule(scheduleType);
		return translated == SCHED_IDLE_STAND ? SCHED_SKARNETH_STAND : translated;
	}
	case SCHED_CHASE_ENEMY_FAILED:
	{
		const int translated = BaseClass::TranslateSchedule(scheduleType);
		// Once a chase has failed before, one draw in six, the 5 out of 0 to 5, makes it run a
		// patrol, and otherwise it stands.
		if (translated == SCHED_CHASE_ENEMY_FAILED && HasMemory(MEMORY_CHASE_FAILED))
			return EngineRandomInt(0, 5) == 5 ? static_cast<int>(SCHED_PATROL_RUN) : static_cast<int>(SCHED_SKARNETH_STAND);
		return translated;
	}
	case SCHED_FAIL_TAKE_COVER:
		// The failed schedule may have left beams or glows on, so both failure cases clear them
		// before moving on.
		ClearBeams();
		FadeHandGlows();
		return SCHED_RUN_RANDOM;
	case SCHED_FAIL_ESTABLISH_LINE_OF_FIRE:
		ClearBeams();
		FadeHandGlows();
		return SCHED_COMBAT_FACE;
	case SCHED_MELEE_ATTACK1:
		// The stomp is preferred wherever it is possible, so the claw and its notice to the enemy
		// are only reached without it.
		if (CanStomp())
			return SCHED_SKARNETH_STOMP_ATTACK;
		if (CBaseEntity* enemy = GetEnemy(); enemy && enemy->IsNPC())
		{
			// The point lies 30 units ahead of the eyes. Its address goes out with the interaction
			// but the variable ends with this block, so a receiver must copy the point and not
			// keep the pointer.
			Vector ahead = EyePosition() + BodyDirection3D() * 30.0f;
			if (CBaseCombatCharacter* character = enemy->GetCombatCharacter())
				character->DispatchInteraction(g_interactionSkarnethClaw, &ahead, this);
		}
		return SCHED_SKARNETH_MELEE_ATTACK;
	case SCHED_RANGE_ATTACK1: return SCHED_SKARNETH_RANGE_ATTACK;
	default: return BaseClass::TranslateSchedule(scheduleType);
	}
}

void CNPC_Skarneth::AddCustomInterruptConditions()
{
	BaseClass::AddCustomInterruptConditions();
	// PrescheduleThink keeps this condition up to date. It may break off only these two standing
	// schedules, after which SelectSchedule takes up the charge.
	if (IsCurSchedule(SCHED_IDLE_STAND) || IsCurSchedule(SCHED_ALERT_STAND))
		SetCustomInterruptCondition(COND_SKARNETH_CAN_HEAL);
	// A push by the player interrupts any schedule that already gives way, and also the listed
	// ones where it stands or takes cover. SelectSchedule answers the push with SCHED_MOVE_AWAY.
	const bool givesWay = ScheduleInterruptedBy(COND_GIVE_WAY);
	bool standing = false;
	for (int schedule : {SCHED_HIDE_AND_RELOAD, SCHED_RELOAD, SCHED_STANDOFF, SCHED_TAKE_COVER_FROM_ENEMY,
						 SCHED_COMBAT_FACE, SCHED_ALERT_FACE, SCHED_COMBAT_STAND, SCHED_ALERT_FACE_BESTSOUND,
						 SCHED_ALERT_STAND})
		standing = standing || IsCurSchedule(schedule);
	if (givesWay || standing)
		SetCustomInterruptCondition(COND_PLAYER_PUSHING);
}

void CNPC_Skarneth::PrescheduleThink()
{
	GrowHandGlows();
	// Only asks: the goal of a charge under way stays what it was when the charge began.
	if (FindHealTarget())
		SetCondition(COND_SKARNETH_CAN_HEAL);
	else
		ClearCondition(COND_SKARNETH_CAN_HEAL);
}

// Holds it back from idle until ten seconds have passed since its last change of state.
bool CNPC_Skarneth::ShouldGoToIdleState() { return Now() - m_flLastStateChangeTime > IDLE_AFTER; }

float CNPC_Skarneth::MaxYawSpeed() { return GetActivity() == ACT_RUN ? 45.0f : 35.0f; }

// With an enemy the result reaches all the way from the origin of the shot to the body and is not
// normalised; without one it is the unit vector straight ahead. A caller that needs a pure
// direction has to normalise it.
Vector CNPC_Skarneth::GetShootEnemyDir(const Vector& shootOrigin, bool noisy)
{
	if (CBaseEntity* enemy = GetEnemy())
		return enemy->BodyTarget(shootOrigin, noisy) - shootOrigin;
	Vector forward;
	AnglesToVectors(GetLocalAngles(), &forward, nullptr, nullptr);
	return forward;
}

// --- tasks ----------------------------------------------------------------------------------------------------

void CNPC_Skarneth::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_SKARNETH_HEAL_WARMUP:
		// When the player is out of reach CheckHealReach has already failed the task, so there is
		// nothing left to do here. The heal tasks in RunTask lean on it in the same way.
		if (CheckHealReach())
			SetIdealActivity(ACT_SKARNETH_START_HEAL);
		return;
	case TASK_SKARNETH_HEAL:
		if (CheckHealReach())
			SetIdealActivity(ACT_SKARNETH_HEAL_LOOP);
		return;
	case TASK_SKARNETH_FACE_STOMP:
	{
		CBaseEntity* enemy = GetEnemy();
		if (!enemy)
		{
			TaskFail(FAIL_NO_ENEMY);
			return;
		}
		FaceStompPast(this, enemy);
		return;
	}
	case TASK_SKARNETH_STOMP_ATTACK:
		SetLastAttackTime(Now());
		SetIdealActivity(ACT_SKARNETH_STOMP);
		return;
	case TASK_SKARNETH_GRENADE_KILL:
	case TASK_SKARNETH_ZAP_GRENADE_OWNER:
		// The two tasks share this start but look at different entities: the first at the target,
		// which is the grenade, the second at the enemy. Where that entity is gone the task counts
		// as done, so the schedule moves on instead of failing.
		if (!(task->iTask == TASK_SKARNETH_GRENADE_KILL ? GetTarget() : GetEnemy()))
		{
			TaskComplete();
			return;
		}
		m_flWaitFinished = 0.0f;
		return;
	case TASK_SKARNETH_EXTRACT_WARMUP: SetIdealActivity(ACT_SKARNETH_TO_ACTION); return;
	case TASK_SKARNETH_EXTRACT: SetIdealActivity(ACT_RANGE_ATTACK1); return;
	case TASK_SKARNETH_EXTRACT_COOLDOWN: SetIdealActivity(ACT_SKARNETH_TO_IDLE); return;
	case TASK_SKARNETH_FIRE_EXTRACT_OUTPUT:
		// A task of its own after the cooldown, so the map hears of the end only when the motion
		// is over and m_bExtractingBugbait is already down.
		m_OnFinishedExtractingBugbait.FireOutput(this, this);
		TaskComplete();
		return;
	case TASK_SKARNETH_WAIT_FOR_PLAYER: return;
	default: break;
	}
	BaseClass::StartTask(task);
}

void CNPC_Skarneth::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_SKARNETH_HEAL_WARMUP:
		// Asked again on each run, so a player who walks off or turns the corner during the
		// warm-up stops the charge.
		if (!CheckHealReach())
			return;
		if (IsSequenceFinished())
			TaskComplete();
		return;
	case TASK_SKARNETH_HEAL:
		if (CheckHealReach())
			HealStep();
		return;
	case TASK_SKARNETH_FACE_STOMP:
		// Aimed anew on each run, as the enemy may move. If he is gone, it finishes the turn to
		// the last yaw. The stomp below keeps turning likewise while its sequence plays.
		if (CBaseEntity* enemy = GetEnemy())
			FaceStompPast(this, enemy);
		GetMotor()->UpdateYaw();
		if (FacingIdeal())
			TaskComplete();
		return;
	case TASK_SKARNETH_STOMP_ATTACK:
		if (CBaseEntity* enemy = GetEnemy())
			FaceStompPast(this, enemy);
		GetMotor()->UpdateYaw();
		if (IsSequenceFinished())
			TaskComplete();
		return;
	case TASK_SKARNETH_GRENADE_KILL:
	{
		CBaseEntity* target = GetTarget();
		if (!target)
		{
			TaskComplete();
			return;
		}
		GetMotor()->SetIdealYawToTarget(target->GetAbsOrigin(), -1.0f);
		const float distance = (target->GetAbsOrigin() - GetAbsOrigin()).Length();
		// Two distances: beams reach for the grenade from 225 units, and it is set off within 150.
		// At 200 units there are only beams and the task goes on; at 140 both happen and it ends.
		if (distance <= 225.0f)
		{
			ClawBeam(target, 16.0f, m_iLeftHandAttachment);
			ClawBeam(target, 16.0f, m_iRightHandAttachment);
		}
		if (distance <= 150.0f)
		{
			// A target that is not a grenade gives null here; it is not set off, but the task
			// still ends.
			if (auto* grenade = dynamic_cast<CBaseGrenade*>(target))
				grenade->Detonate();
			TaskComplete();
		}
		return;
	}
	case TASK_SKARNETH_ZAP_GRENADE_OWNER:
	{
		CBaseEntity* enemy = GetEnemy();
		if (!enemy)
		{
			TaskComplete();
			return;
		}
		GetMotor()->SetIdealYawToTarget(enemy->GetAbsOrigin(), -1.0f);
		if ((enemy->GetAbsOrigin() - GetAbsOrigin()).Length() > 350.0f)
			return;
		if (m_flWaitFinished == 0.0f)
		{
			ClawBeam(enemy, 5.0f, m_iLeftHandAttachment);
			ClawBeam(enemy, 5.0f, m_iRightHandAttachment);
			SetWait(0.2f);
			m_hVictim = enemy;
			return;
		}
		if (!IsWaitFinished())
		{
			if (CBaseEntity* victim = m_hVictim.Get())
			{
				CTakeDamageInfo info(this, this, 15.0f, DMG_SHOCK_TYPE);
				Vector direction = victim->WorldSpaceCenter() - WorldSpaceCenter();
				NormalizeVector(direction);
				CalculateMeleeDamageForce(&info, direction, victim->WorldSpaceCenter(), 1.0f);
				victim->TakeDamage(info);
			}
			TaskComplete();
		}
		return;
	}
	case TASK_SKARNETH_EXTRACT_WARMUP:
	case TASK_SKARNETH_EXTRACT:
		if (IsSequenceFinished())
			TaskComplete();
		return;
	case TASK_SKARNETH_EXTRACT_COOLDOWN:
		if (IsSequenceFinished())
		{
			// Dropped before the task completes. While it is set, SelectSchedule would choose the
			// extraction again.
			m_bExtractingBugbait = false;
			TaskComplete();
		}
		return;
	case TASK_SKARNETH_WAIT_FOR_PLAYER:
	{
		CBasePlayer* player = SinglePlayerOrNull();
		if (!player)
		{
			// With more than one client, or with no player, there is nobody to wait for, and the
			// failure leads to the stand schedule named in the text.
			TaskFail(FAIL_NO_PLAYER);
			return;
		}
		GetMotor()->SetIdealYawToTarget(player->GetAbsOrigin(), -1.0f);
		const float manhattan = UTIL_ManhattanDistance(player->GetAbsOrigin(), GetAbsOrigin());
		// It must face him to within 10 degrees and have him within 384 units, counted as the sum
		// of the distances along the axes. An offset of (200, 150, 0) makes 350 and passes; (300,
		// 100, 0) makes 400 and does not, though the straight way is only about 316.
		if (std::fabs(AngleDifference(GetMotor()->GetIdealYaw(), GetLocalAngles().y)) < 10.0f && manhattan < 384.0f)
			TaskComplete();
		return;
	}
	case TASK_RANGE_ATTACK1:
	{
		CBaseEntity* enemy = GetEnemy();
		if (enemy && enemy->IsPlayer())
			SetPlaybackRate(1.5f);
		// A hidden enemy ends the attack at once, while for a dead one the sequence is played out
		// first.
		if ((enemy && enemy->GetLifeState() != 0 && IsSequenceFinished()) || HasCondition(COND_ENEMY_OCCLUDED))
		{
			TaskComplete();
			return;
		}
		break;
	}
	case TASK_MELEE_ATTACK1:
		// With the enemy gone it lets the swing finish and ends the task itself, so the base class
		// is only reached while there is someone to hit.
		if (!GetEnemy())
		{
			if (IsSequenceFinished())
				TaskComplete();
			return;
		}
		break;
	case TASK_MELEE_ATTACK2:
		if (IsSequenceFinished())
			TaskComplete();
		return;
	default: break;
	}
	BaseClass::RunTask(task);
}

// --- the armour recharge --------------------------------------------------------------------------------------

CBasePlayer* CNPC_Skarneth::FindHealTarget()
{
	// Only asks and changes nothing, so PrescheduleThink may call it on each think. It refuses
	// during a script, in combat, while leading, during an extraction, before the wait is over or
	// when the player is not in sight.
	if (m_hCine.Get() || GetState() == NPC_STATE_SCRIPT || !m_bArmorRechargeEnabled || Now() < m_flNextHealTime ||
		GetState() == NPC_STATE_COMBAT || IsCurSchedule(SCHED_SKARNETH_EXTRACT_BUGBAIT) || IsLeading() ||
		!HasCondition(COND_SEE_PLAYER))
		return nullptr;
	CBasePlayer* player = FindPlayerWithinRadius2D(WorldSpaceCenter(), HEAL_RANGE);
	if (!player || !player->IsSuitEquipped() || (player->GetFlags() & FL_NOTARGET_FLAG) ||
		player->ArmorValue() >= sk_skarneth_armor_charge.GetInt())
		return nullptr;
	return player;
}

bool CNPC_Skarneth::ShouldHealTarget()
{
	CBasePlayer* player = FindHealTarget();
	if (!player)
		return false;
	// The goal is fixed once, at the start, and capped at 100. At the default of 30, armour of 20
	// gives a goal of 50. With the convar at 90, armour of 25 gives 115, cut to 100.
	m_iCurrentRechargeGoal = std::min(player->ArmorValue() + sk_skarneth_armor_charge.GetInt(), 100);
	SetTarget(player);
	return true;
}

bool CNPC_Skarneth::IsPlayerInHealReach()
{
	if (MaxClients() > 1)
		return false;
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (!player)
		return false;
	const Vector eyes = player->EyePosition();
	// Measured from eyes to eyes with height included, so a player well above or below can be out
	// of reach although he is close on the flat.
	if ((eyes - EyePosition()).Length() > HEAL_RANGE)
		return false;
	Vector toPlayer = eyes - EyePosition();
	// Height is dropped before normalising, so that looking up or down at him does not count
	// against the cone.
	toPlayer.z = 0.0f;
	NormalizeVector(toPlayer);
	if (DotProduct(toPlayer, BodyDirection2D()) < HEAL_CONE)
		return false;
	return FVisible(player, VISIBLE_MASK);
}

// More than a question: on false it has already spoken, put out the beams, set a wait of five
// seconds and failed the task. Callers must return at once and not touch the task again. A charge
// ordered by the map does not sit out the wait, because SelectSchedule resets it.
bool CNPC_Skarneth::CheckHealReach()
{
	if (IsPlayerInHealReach())
		return true;
	Speak("TRAZ_CURE_INTERRUPT");
	ClearBeams();
	FadeHandGlows();
	m_flNextHealTime = Now() + 5.0f;
	TaskFail(FAIL_BAD_POSITION);
	return false;
}

void CNPC_Skarneth::HealStep()
{
	CBasePlayer* player = SinglePlayerOrNull();
	if (!player)
		return;
	// One point a run, never past the goal. The test below comes after the addition, so the last
	// point and the end of the charge fall in the same run.
	if (player->ArmorValue() < m_iCurrentRechargeGoal)
		player->SetArmorValue(std::min(player->ArmorValue() + 1, static_cast<int>(m_iCurrentRechargeGoal)));
	if (player->ArmorValue() >= m_iCurrentRechargeGoal)
	{
		// The flag and the wait are settled before the output fires. A map that answers the output
		// with a new ChargeTarget raises the flag again, and clearing it afterwards would lose
		// that order.
		m_bForceArmorRecharge = false;
		m_flNextHealTime = Now() + 15.0f;
		ClearBeams();
		FadeHandGlows();
		TaskComplete();
		m_OnFinishedChargingTarget.FireOutput(this, this);
		return;
	}
	// A small sequence: 0 plays the switch-on sound and notes the time, 1 waits 0.56 seconds and
	// starts the charging sound, 2 leaves it running. The last step also marks that there is a
	// looping sound to stop.
	if (m_iSuitSound == 0)
	{
		EmitSound("NPC_Skarneth.SuitOn");
		m_flSuitSoundTime = Now() + SUIT_CHARGE_DELAY;
		m_iSuitSound = 1;
	}
	else if (m_iSuitSound == 1 && Now() >= m_flSuitSoundTime)
	{
		CPASAttenuationFilter filter(this, "NPC_Skarneth.SuitCharge");
		filter.MakeReliable();
		EmitSound(filter, entindex(), "NPC_Skarneth.SuitCharge");
		m_iSuitSound = 2;
		m_bStopLoopingSounds = true;
	}
}

void CNPC_Skarneth::InputChargeTarget(InputData& data)
{
	const char* name = data.value.String();
	CBaseEntity* target = gEntList.FindEntityByName(nullptr, name, data.pActivator, data.pCaller);
	if (!target)
	{
		DevMsg("Unable to charge from unknown entity: %s!\n", name);
		return;
	}
	const int armor = target->IsPlayer() ? static_cast<CBasePlayer*>(target)->ArmorValue() : 0;
	// Nothing to charge, but the output fires all the same, so a map that waits for the end is not
	// left hanging.
	if ((target->IsPlayer() && armor >= 100) || (target->GetFlags() & FL_NOTARGET_FLAG))
	{
		m_OnFinishedChargingTarget.FireOutput(this, this);
		return;
	}
	SetTarget(target);
	m_iCurrentRechargeGoal = std::min(armor + sk_skarneth_armor_charge.GetInt(), 100);
	m_bForceArmorRecharge = true;
	// The stand schedule lists this condition among its interrupts, so it breaks off and
	// SelectSchedule soon finds the flag raised above.
	SetCondition(COND_PROVOKED);
}

void CNPC_Skarneth::InputExtractBugbait(InputData& data)
{
	const char* name = data.value.String();
	CBaseEntity* target = gEntList.FindEntityByName(nullptr, name, data.pActivator, data.pCaller);
	if (!target)
	{
		DevMsg("Unable to extract bugbait from unknown entity %s!\n", name);
		return;
	}
	// The target comes first, as the schedule started below asks for a path to it. The flag then
	// brings the same schedule back if another choice is made before the end.
	SetTarget(target);
	m_bExtractingBugbait = true;
	SetSchedule(SCHED_SKARNETH_EXTRACT_BUGBAIT);
}

// --- damage, pain and use -------------------------------------------------------------------------------------

void CNPC_Skarneth::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	// The hit is const, so changes go into a copy, while the tests below keep reading the damage
	// type from the original.
	CTakeDamageInfo adjusted = info;
	CBaseEntity* attacker = info.GetAttacker();
	// Shock from another of its own kind is cut to 0.01: next to no harm, but still a hit. Both
	// the class and the entity name must match.
	if ((info.GetDamageType() & DMG_SHOCK_TYPE) && attacker && attacker->Classify() == Classify() &&
		std::strcmp(attacker->GetClassname(), GetClassname()) == 0)
		adjusted.SetDamage(0.01f);
	const int hitgroup = trace ? trace->hitgroup : 0;
	if ((hitgroup == HITZONE_CHEST || hitgroup == HITZONE_STOMACH) && (info.GetDamageType() & DMG_HALVED_ON_BODY))
		adjusted.ScaleDamage(0.5f);
	if (trace && hitgroup == HITZONE_GEAR)
	{
		if (info.GetDamageType() & DMG_HITS_GEAR)
		{
			// Gear takes 20 off: a hit of 30 goes on as 10, while one of 15 falls below zero,
			// glances off with a spark and goes on as 0.01.
			adjusted.SetDamage(adjusted.GetDamage() - GEAR_ABSORBS);
			if (adjusted.GetDamage() <= 0.0f)
			{
				if (g_pEffectsInterface)
					g_pEffectsInterface->Ricochet(trace->endpos, -direction);
				adjusted.SetDamage(0.01f);
			}
		}
		// Whatever comes through the gear counts as a head hit for the base class. This writes to
		// the caller's trace, so the caller sees the new hit group too.
		trace->hitgroup = HITZONE_HEAD;
	}
	BaseClass::TraceAttack(adjusted, direction, trace);
}

int CNPC_Skarneth::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	// The base goes first, so the checks below see the state after the damage; one that has just
	// died does not complain.
	const int result = BaseClass::OnTakeDamage_Alive(info);
	CBaseEntity* attacker = info.GetAttacker();
	if (GetLifeState() != 0 || GetState() == NPC_STATE_PRONE || !attacker || !attacker->IsPlayer())
		return result;
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
	{
		// With no enemy about, the first hit by the player only draws a complaint and is
		// remembered. The next one provokes it: it stops following and loses a capability. In a
		// fight with someone else it only complains, however often it is hit.
		if (!HasMemory(MEMORY_SHOT_BY_PLAYER))
		{
			Speak("TRAZ_SHOT");
			Remember(MEMORY_SHOT_BY_PLAYER);
		}
		else
		{
			Speak("TRAZ_MAD");
			Remember(bits_MEMORY_PROVOKED);
			CapabilitiesRemove(CAP_FRIENDLY_FIRE);
			StopFollowing();
		}
	}
	else if (!enemy->IsPlayer())
	{
		Speak("TRAZ_SHOT");
	}
	return result;
}

void CNPC_Skarneth::PainSound(const CTakeDamageInfo*)
{
	// At most one cry in half to three quarters of a second. The argument is not read, so
	// HandleInteraction may pass null.
	if (Now() < m_painTime)
		return;
	m_painTime = Now() + EngineRandomFloat(0.5f, 0.75f);
	Speak("TRAZ_PAIN");
}

void CNPC_Skarneth::DeathSound(const CTakeDamageInfo*) { Speak("TRAZ_DIE"); }

void CNPC_Skarneth::AlertSound()
{
	if (GetEnemy() && MaySpeakInCategory(SPEECH_NORMAL))
		Speak("TRAZ_ATTACK");
}

void CNPC_Skarneth::SpeakSentence(int sentenceType)
{
	switch (sentenceType)
	{
	case 0:
		// The line that opens a charge is kept back when the player is already out of reach.
		if (IsPlayerInHealReach())
			Speak("TRAZ_CURE");
		break;
	case 1: Speak("TRAZ_CURESTOP"); break;
	case 2: Speak("TRAZ_EXTRACT_START"); break;
	case 3: Speak("TRAZ_EXTRACT_FINISH"); break;
	default: break;
	}
}

void CNPC_Skarneth::OnFollowRefused() { Speak("TRAZ_POK"); }

void CNPC_Skarneth::Use(CBaseEntity* activator, CBaseEntity* caller, UseMode, float)
{
	// Fires before any of the checks, so a map hears of the use even when the NPC is in a script
	// or will not answer.
	m_OnPlayerUse.FireOutput(activator, caller);
	if (m_hCine.Get() || GetState() == NPC_STATE_SCRIPT || !MayRespondToPlayer())
		return;
	CAI_Expresser* expresser = GetExpresser();
	if (Speak("TLK_USE"))
	{
		// An answer to the use counts as a greeting, so the next use that falls through goes on to
		// the idle talk and does not greet him again.
		if (expresser)
			expresser->RecordSpokenConcept("TLK_HELLO", nullptr, true);
		return;
	}
	Speak(expresser && expresser->HasSpokenConcept("TLK_HELLO") ? "TLK_IDLE" : "TLK_HELLO");
}

bool CNPC_Skarneth::IsValidEnemy(CBaseEntity* entity)
{
	// A rollermine counts as an enemy only while it has an enemy of its own; one without is left
	// alone, and the base class is not asked.
	if (entity && std::strcmp(entity->GetClassname(), "npc_rollermine") == 0)
		return entity->GetEnemy() != nullptr;
	return BaseClass::IsValidEnemy(entity);
}

bool CNPC_Skarneth::HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity)
{
	// An id that was never registered is 0, so the test against zero keeps an interaction of type
	// 0 from matching it. The two checks below do the same.
	if (interactionType != 0 && interactionType == g_interactionBarnacleDangle)
	{
		// Drops the running schedule, so the next choice sees the flag and goes from the hit to
		// the chomp.
		ClearSchedule();
		m_bInBarnacleMouth = true;
		return true;
	}
	if (interactionType != 0 && interactionType == g_interactionBarnacleRelease)
	{
		// Undoes the grab: back to idle, no speed left over from the pull, and walking movement
		// again.
		m_IdealNPCState = NPC_STATE_IDLE;
		m_bInBarnacleMouth = false;
		SetAbsVelocity(Vector(0, 0, 0));
		SetMoveType(MOVETYPE_STEP);
		return true;
	}
	if (interactionType != 0 && interactionType == g_interactionBarnacleGrab)
	{
		// Let go of the ground first, so that it no longer counts as standing while it is lifted.
		if (GetFlags() & FL_ONGROUND)
			SetGroundEntity(nullptr);
		m_IdealNPCState = NPC_STATE_PRONE;
		PainSound(nullptr);
		return true;
	}
	return BaseClass::HandleInteraction(interactionType, data, sourceEntity);
}

void CNPC_Skarneth::OnKilled(const CTakeDamageInfo& info)
{
	// Beams and glows are entities of their own and would stay in the world after it. On death the
	// glows are removed outright, not faded as between schedules.
	ClearBeams();
	RemoveHandGlows();
	BaseClass::OnKilled(info);
}

void CNPC_Skarneth::UpdateOnRemove()
{
	// Done here as well, because it can be removed without having been killed.
	ClearBeams();
	RemoveHandGlows();
	BaseClass::UpdateOnRemove();
}

bool CNPC_Skarneth::IsFreeOfForcedGo()
{
	// A charge or an extraction under way is not to be broken off by a forced order to go
	// somewhere; otherwise the base class decides.
	if (IsCurSchedule(SCHED_SKARNETH_HEAL) || IsCurSchedule(SCHED_SKARNETH_EXTRACT_BUGBAIT))
		return false;
	return BaseClass::IsFreeOfForcedGo();
}
