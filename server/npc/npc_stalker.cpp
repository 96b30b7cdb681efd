// The stalker: its schedules, its swipe, and the beam that sweeps from its head
// onto an enemy or along scripted targets, burning flesh every tenth of a
// second and scorching walls, with smoke in air and bubbles under water.
#include "server/npc/npc_stalker.h"

#include <cmath>
#include <iterator>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_scriptedtarget.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_tacticalservices.h"
#include "server/effects/beam.h"
#include "server/effects/soundent.h"
#include "server/effects/sprite.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "server/world/sentences.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/studio_queries.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/contents.h"

// Runs an NPC whose laser attack is split between the AI schedule and a think of its own. The
// range attack task picks a first direction and starts the beam, which swaps in StalkerThink; that
// think redraws and burns every tick and still calls the ordinary NPC think when it is due.
// DrawAttackBeam bends the shared m_vLaserDir, while UpdateAttackBeam, run by the task, traces
// along it to decide whether the attack goes on. KillAttackBeam undoes all of this, so each way
// out of the attack has to lead there. With no enemy, the same path follows a chain of scripted
// targets, with m_vLaserCurPos as the burning point.
ConVar sk_stalker_health("sk_stalker_health", "0");
ConVar sk_stalker_melee_dmg("sk_stalker_melee_dmg", "0");

namespace
{
constexpr int kNpcSolidMask = 0x202400B;
constexpr int kWaterContents = 0x4030;
constexpr int kDamageShock = 0x100;
constexpr int kDamageSlash = 0x4;
constexpr int kEventMelee = 1;
constexpr int kEventFootLeft = 2050;
constexpr int kEventFootRight = 2051;
constexpr int kHintStalkerWork = 12;
constexpr float kSentenceVolume = 0.35f;
constexpr int kSentenceLevel = 75;
constexpr int kWaypointZigZag = 0x1;
constexpr int kFlagClient = 0x80;
constexpr char kBeamSprite[] = "sprites/laser.vmt";
const char* const kGlowSprites[] = {"sprites/redglow1.vmt", "sprites/orangeglow1.vmt", "sprites/yellowglow1.vmt"};
const int kBeamGreen[] = {0, 50, 150};
const int kBeamDamage[] = {1, 3, 10};

// The power comes from a map key and can be any integer, so it is checked before it indexes the
// glow, colour or damage tables, which hold three entries each.
bool ValidPower(int power) { return power >= 0 && power <= 2; }

// The schedule and task names in these texts must match those registered in StalkerSchedules, or
// they cannot be resolved to ids.
const char* const kStalkerTexts[] = {
	"Schedule SCHED_STALKER_CHASE_ENEMY Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY_FAILED"
	" TASK_SET_TOLERANCE_DISTANCE 24 TASK_GET_PATH_TO_ENEMY 0 TASK_RUN_PATH 0 TASK_STALKER_ZIGZAG 0"
	" Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_CAN_RANGE_ATTACK1 COND_CAN_MELEE_ATTACK1"
	" COND_CAN_RANGE_ATTACK2 COND_CAN_MELEE_ATTACK2 COND_TOO_CLOSE_TO_ATTACK COND_TASK_FAILED COND_HEAR_DANGER",
	"Schedule SCHED_STALKER_RANGE_ATTACK Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0 TASK_RANGE_ATTACK1 0"
	" Interrupts COND_CAN_MELEE_ATTACK1 COND_HEAVY_DAMAGE COND_REPEATED_DAMAGE COND_HEAR_DANGER COND_NEW_ENEMY"
	" COND_ENEMY_DEAD",
};

const AI_DefaultSymbol kStalkerSlots[] = {{"SQUAD_SLOT_CHASE_ENEMY_1", CNPC_Stalker::SQUAD_SLOT_CHASE_ENEMY_1},
										  {"SQUAD_SLOT_CHASE_ENEMY_2", CNPC_Stalker::SQUAD_SLOT_CHASE_ENEMY_2}};

CAI_ClassScheduleIdSpace g_stalkerSpace;
CAI_LocalIdSpace g_stalkerSlotSpace;

// Built on the first call and then shared by all stalkers. The base class id space is passed in as
// the parent of the stalker's own.
CAI_ClassSchedules& StalkerSchedules()
{
	static CAI_ClassSchedules schedules(
		"CNPC_Stalker", &g_stalkerSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_STALKER_CHASE_ENEMY", CNPC_Stalker::SCHED_STALKER_CHASE_ENEMY},
			{"SCHED_STALKER_RANGE_ATTACK", CNPC_Stalker::SCHED_STALKER_RANGE_ATTACK},
		},
		{{"TASK_STALKER_ZIGZAG", CNPC_Stalker::TASK_STALKER_ZIGZAG}}, {},
		std::vector<const char*>(std::begin(kStalkerTexts), std::end(kStalkerTexts)));
	// A static initialiser, so the slot names are handed over once. The comma expression exists to
	// give that call a value to store.
	static const bool slotsNamed =
		(schedules.SetSquadSlots(&g_stalkerSlotSpace,
								 std::vector<AI_DefaultSymbol>(std::begin(kStalkerSlots), std::end(kStalkerSlots))),
		 true);
	(void)slotsNamed;
	return schedules;
}


// The laser's line of sight ignores the stalker; it answers the first thing met (or null) and the end point.
CBaseEntity* LaserLine(CNPC_Stalker* stalker, const Vector& start, const Vector& end, TraceResult* trace)
{
	UTIL_TraceLine(start, end, HITS_SHOT, stalker, 0, trace);
	return trace->fraction < 1.0f ? TraceHitEntity(*trace) : nullptr;
}
} // namespace

// StalkerThink is listed here because a game saved while the beam burns has it as the current
// think. The beam, glow and scripted target are saved as handles, so they can be found again after
// a load.
DATA_BEGIN(CNPC_Stalker)
DATA_KEYFIELD(m_eBeamPower, FIELD_INTEGER, "BeamPower")
DATA_FIELD(m_vLaserDir, FIELD_VECTOR)
DATA_FIELD(m_vLaserTargetPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_fBeamEndTime, FIELD_TIME)
DATA_FIELD(m_fBeamRechargeTime, FIELD_TIME)
DATA_FIELD(m_fNextDamageTime, FIELD_TIME)
DATA_FIELD(m_bPlayingHitWall, FIELD_FLOAT)
DATA_FIELD(m_bPlayingHitFlesh, FIELD_FLOAT)
DATA_FIELD(m_pBeam, FIELD_EHANDLE)
DATA_FIELD(m_pLightGlow, FIELD_EHANDLE)
DATA_FIELD(m_flNextNPCThink, FIELD_TIME)
DATA_FIELD(m_pScriptedTarget, FIELD_EHANDLE)
DATA_FIELD(m_vLaserCurPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flNextAttackSoundTime, FIELD_TIME)
DATA_FIELD(m_flNextBreatheSoundTime, FIELD_TIME)
DATA_FIELD(m_flNextScrambleSoundTime, FIELD_TIME)
DATA_FIELD(m_nextSmokeTime, FIELD_TIME)
DATA_THINKFUNC(StalkerThink)
DATA_END()

QV_ENTITY_FACTORY(npc_stalker, CNPC_Stalker);

// Registration comes with the first stalker built, before it can ask for a schedule by id.
CNPC_Stalker::CNPC_Stalker() { EnsureClassRegistered(); }

CBeam* CNPC_Stalker::GetBeam() const { return m_pBeam.Get(); }
CSprite* CNPC_Stalker::GetGlow() const { return m_pLightGlow.Get(); }
CScriptedTarget* CNPC_Stalker::GetScriptedTarget() const { return m_pScriptedTarget.Get(); }

// Can be called at any time and often. The naming of the activity is repeated when the schedule
// manager's load count has changed, while EnsureLoaded is asked on every call.
bool CNPC_Stalker::EnsureClassRegistered()
{
	static int namedAtLoad = -1;
	if (namedAtLoad != g_AI_SchedulesManager.LoadCount())
	{
		namedAtLoad = g_AI_SchedulesManager.LoadCount();
		// An id that already exists under this name is reused, and a new one is made just when the
		// lookup comes back negative. The NPC name table is a second table with its own check, so
		// the name is not added twice.
		int id = ActivityList_IndexForName("ACT_STALKER_WORK");
		if (id < 0)
			id = ActivityList_RegisterPrivateActivity("ACT_STALKER_WORK");
		if (CAI_BaseNPC::GetActivityID("ACT_STALKER_WORK") < 0)
			CAI_BaseNPC::AddActivityToNameTable("ACT_STALKER_WORK", id);
	}
	return StalkerSchedules().EnsureLoaded();
}

bool CNPC_Stalker::AreClassSchedulesLoaded() { return EnsureClassRegistered(); }

const char* CNPC_Stalker::SquadSlotName(int slot) const
{
	return SquadSlotNameThrough(g_stalkerSlotSpace, slot);
}

CAI_ClassScheduleIdSpace* CNPC_Stalker::GetClassScheduleIdSpace()
{
	EnsureClassRegistered();
	return &g_stalkerSpace;
}

void CNPC_Stalker::Precache()
{
	PrecacheModel("models/stalker.mdl");
	PrecacheModel(kBeamSprite);
	for (const char* glow : kGlowSprites)
		PrecacheModel(glow);
	for (const char* sound : {"NPC_Stalker.BurnFlesh", "NPC_Stalker.BurnWall", "NPC_Stalker.FootstepLeft",
							  "NPC_Stalker.FootstepRight", "NPC_Stalker.Hit"})
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

void CNPC_Stalker::Spawn()
{
	Precache();
	SetModel("models/stalker.mdl");
	SetHullType(0);
	SetHullSizeNormal();
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_STEP);
	SetBloodColor(-1);
	// Read at spawn, so a change to the variable reaches stalkers spawned later and not those
	// already standing.
	const int health = sk_stalker_health.GetInt();
	SetHealth(health);
	SetMaxHealth(health);
	m_flFieldOfView = 0.5f;
	SetState(NPC_STATE_NONE);
	CapabilitiesAdd(0x4000001 | 0x80000 | 0x20000);
	m_flNextAttackSoundTime = m_flNextBreatheSoundTime = m_flNextScrambleSoundTime = 0.0f;
	m_nextSmokeTime = 0.0f;
	m_fBeamEndTime = m_fBeamRechargeTime = m_fNextDamageTime = 0.0f;
	m_bPlayingHitWall = m_bPlayingHitFlesh = 0.0f;
	m_pScriptedTarget = nullptr;
	InitializeNPC();
	// Set after InitializeNPC so that nothing done there can replace it. It equals the far limit
	// in RangeAttack1Conditions.
	m_flDistTooFar = kBeamRange;
}

int CNPC_Stalker::Classify() { return CLASS_STALKER; }

float CNPC_Stalker::MaxYawSpeed()
{
	const int activity = GetActivity();
	return activity == ACT_RUN || activity == ACT_RUN_HURT ? 280.0f : 160.0f;
}

int CNPC_Stalker::RangeAttack1Conditions(float dot, float distance)
{
	if (Now() < m_fBeamRechargeTime)
		return COND_NONE;
	if (distance <= kTooCloseForBeam)
		return COND_TOO_CLOSE_TO_ATTACK;
	if (distance > kBeamRange)
		return COND_TOO_FAR_TO_ATTACK;
	if (dot < 0.7f)
		return COND_NOT_FACING_ATTACK;
	return COND_CAN_RANGE_ATTACK1;
}

// Takes over exactly where the beam stops: at 64 units the swipe is possible and the beam is not,
// and just beyond 64 it is the other way round.
int CNPC_Stalker::MeleeAttack1Conditions(float dot, float distance)
{
	if (distance > kTooCloseForBeam)
		return COND_TOO_FAR_TO_ATTACK;
	if (dot < 0.7f)
		return COND_NOT_FACING_ATTACK;
	return COND_CAN_MELEE_ATTACK1;
}

bool CNPC_Stalker::IsValidHintType(CAI_Hint* hint) { return hint && hint->HintType() == kHintStalkerWork; }

int CNPC_Stalker::GetHintActivity(int hintType, int activity)
{
	// The id is looked up by name because it is handed out at registration and is not a
	// compile-time constant.
	if (hintType == kHintStalkerWork)
		return CAI_BaseNPC::GetActivityID("ACT_STALKER_WORK");
	return BaseClass::GetHintActivity(hintType, activity);
}

float CNPC_Stalker::GetHintDelay(int hintType) { return hintType == kHintStalkerWork ? 2.0f : 0.0f; }

// --- sounds ------------------------------------------------------------------------------------------------

void CNPC_Stalker::DeathSound(const CTakeDamageInfo*)
{
	PlayRandomSentenceByGroupName(this, "STALKER_DIE", kSentenceVolume, kSentenceLevel, 0, 100);
	// Pushes all three voice timers on together, so the attack and breathing timers tested in
	// SelectSchedule and IdleSound stay quiet for 1.5 seconds after this sentence.
	m_flNextAttackSoundTime = m_flNextBreatheSoundTime = m_flNextScrambleSoundTime = Now() + 1.5f;
}

void CNPC_Stalker::PainSound(const CTakeDamageInfo*)
{
	PlayRandomSentenceByGroupName(this, "STALKER_PAIN", kSentenceVolume, kSentenceLevel, 0, 100);
	m_flNextAttackSoundTime = m_flNextBreatheSoundTime = m_flNextScrambleSoundTime = Now() + 1.5f;
}

void CNPC_Stalker::IdleSound()
{
	if (Now() > m_flNextBreatheSoundTime)
		m_flNextBreatheSoundTime = Now() + 2.0f;
}

// --- damage, death, interactions and the swipe --------------------------------------------------------------

int CNPC_Stalker::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	// The caller's info is const and belongs to the caller, so the scaling is done on a copy. A
	// hit of 40 from a CLASS_SKARNETH attacker reaches the base class as 10.
	CTakeDamageInfo taken = info;
	CBaseEntity* attacker = info.GetAttacker();
	if (attacker && attacker->Classify() == CLASS_SKARNETH)
		taken.ScaleDamage(0.25f);
	const int result = BaseClass::OnTakeDamage_Alive(taken);
	// A hit from a client sets the relationship to the whole player class, not just to the one who
	// struck. The value 1 is the one InnateWeaponLOSCondition accepts as a fair target.
	if (attacker && (attacker->GetFlags() & kFlagClient))
		AddClassRelationship(CLASS_PLAYER, 1, 0);
	return result;
}

void CNPC_Stalker::OnKilled(const CTakeDamageInfo& info)
{
	// Done before the base class runs, because KillAttackBeam also sets the think function and
	// would otherwise overwrite one set by the death code. The beam and glow are separate entities
	// and would outlive the stalker's attack if left.
	KillAttackBeam();
	BaseClass::OnKilled(info);
}

void CNPC_Stalker::OnScheduleChange()
{
	// Covers attacks that are interrupted rather than finished. Without a beam the call returns at
	// once, so ordinary schedule changes do not start a recharge.
	KillAttackBeam();
	BaseClass::OnScheduleChange();
}

bool CNPC_Stalker::HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity)
{
	// Ids of zero or less are refused, so an interaction that has no positive id cannot match by
	// accident. A null source releases the current target, since it ends up as
	// SetScriptedTarget(nullptr).
	if (interactionType == g_interactionScriptedTarget && g_interactionScriptedTarget > 0)
	{
		// A stalker busy with another chain keeps it, and still answers yes.
		if (!m_pScriptedTarget.Get() || !sourceEntity)
			SetScriptedTarget(dynamic_cast<CScriptedTarget*>(sourceEntity));
		return true;
	}
	if (g_interactionBarnacleDangle > 0 && interactionType == g_interactionBarnacleDangle)
		return false;
	if (g_interactionBarnacleGrab > 0 && interactionType == g_interactionBarnacleGrab)
	{
		// Seized: off the ground and limp in the barnacle's hold.
		if (GetFlags() & FL_ONGROUND)
			SetGroundEntity(nullptr);
		// This sets the ideal state and leaves the actual change to the state machine.
		m_IdealNPCState = NPC_STATE_PRONE;
		return true;
	}
	return false;
}

// Takes up, moves along or leaves a chain. Null ends it and raises COND_ENEMY_DEAD, as if a real
// enemy had gone.
void CNPC_Stalker::SetScriptedTarget(CScriptedTarget* target)
{
	if (!target)
	{
		SetCondition(COND_ENEMY_DEAD);
		m_pScriptedTarget = nullptr;
		return;
	}
	if (!m_pScriptedTarget.Get())
	{
		// This runs for the first target of a chain alone. Later targets keep m_vLaserCurPos, so
		// the beam slides on from where it was instead of jumping to the new target's stored
		// position.
		SetCondition(COND_PROVOKED);
		m_vLaserCurPos = target->m_vLastPosition;
	}
	m_pScriptedTarget = target;
	m_vLaserTargetPos = target->GetAbsOrigin();
}

void CNPC_Stalker::HandleAnimEvent(animevent_t* event)
{
	switch (event->event)
	{
	case kEventMelee:
	{
		CBaseEntity* hurt = CheckTraceHullAttackForward(32.0f, Vector(-16, -16, -16), Vector(16, 16, 16),
														sk_stalker_melee_dmg.GetInt(), kDamageSlash, 1.0f, false);
		// A swipe that meets nothing ends here, without blood, view punch or sound.
		if (!hurt)
			return;
		if (hurt->GetFlags() & (FL_NPC | kFlagClient))
			if (CBasePlayer* player = ToBasePlayer(hurt))
				player->ViewPunch(QAngle(5.0f, 0.0f, static_cast<float>(EngineRandomInt(-10, 10))));
		if (CBaseCombatCharacter* victim = hurt->GetCombatCharacter())
			SpawnBlood(victim->EyePosition(), GetLastAttackDirection(), victim->BloodColor(),
					   sk_stalker_melee_dmg.GetFloat());
		EmitSound("NPC_Stalker.Hit");
		return;
	}
	case kEventFootLeft:
		EmitSound("NPC_Stalker.FootstepLeft", event->eventtime);
		return;
	case kEventFootRight:
		EmitSound("NPC_Stalker.FootstepRight", event->eventtime);
		return;
	default:
		BaseClass::HandleAnimEvent(event);
		return;
	}
}

// Takes the attachment's offset from the present origin and moves it to the given position, so a
// spot can be tested without going there. With the origin at (100, 0, 0) and the attachment at
// (110, 0, 60), asking for (500, 0, 0) gives (510, 0, 60). The offset keeps the current pose and
// facing.
Vector CNPC_Stalker::LaserStartPosition(const Vector& position)
{
	Vector attachment = GetAbsOrigin();
	QAngle angles;
	GetAttachment(1, attachment, angles);
	return position + (attachment - GetAbsOrigin());
}

// Answers whether a beam fired from own would reach target. An empty line, the enemy, the scripted
// target or a character of disposition 1 all count as clear. Conditions and the occluder are
// recorded only when set is true, so trial positions can be tested without disturbing the AI.
bool CNPC_Stalker::InnateWeaponLOSCondition(const Vector& own, const Vector& target, bool set)
{
	TraceResult trace;
	CBaseEntity* hit = LaserLine(this, LaserStartPosition(own), target, &trace);
	if (!hit || hit == GetEnemy() || (hit == m_pScriptedTarget.Get() && hit))
		return true;
	if (auto* character = hit->GetCombatCharacter())
	{
		if (GetRelationshipDisposition(character) == 1)
			return true;
		// A character in the way is reported as a friend, while a wall or object further down is
		// reported as an occluder.
		if (set)
			SetCondition(COND_WEAPON_BLOCKED_BY_FRIEND);
		return false;
	}
	if (set)
	{
		SetCondition(COND_WEAPON_SIGHT_OCCLUDED);
		SetEnemyOccluder(hit);
	}
	return false;
}

// --- schedules ----------------------------------------------------------------------------------------------

bool CNPC_Stalker::ScriptedTargetBlocked()
{
	TraceResult trace;
	// The line runs to the moving burning point, not to the target's origin, because that is where
	// the beam will actually be aimed.
	CBaseEntity* hit = LaserLine(this, LaserStartPosition(GetAbsOrigin()), m_vLaserCurPos, &trace);
	return trace.fraction < 1.0f && hit != m_pScriptedTarget.Get();
}

// Returns the shared range attack, which TranslateSchedule then turns into the stalker's own
// version.
int CNPC_Stalker::ScriptedTargetSchedule()
{
	return ScriptedTargetBlocked() ? SCHED_ESTABLISH_LINE_OF_FIRE : SCHED_RANGE_ATTACK1;
}

int CNPC_Stalker::SelectSchedule()
{
	switch (GetState())
	{
	case NPC_STATE_IDLE:
		// Noises and requests to give way come before the scripted target, so an idle stalker
		// reacts to them before it starts burning.
		if (HasCondition(COND_HEAR_DANGER) || HasCondition(COND_HEAR_COMBAT) || HasCondition(COND_HEAR_WORLD) ||
			HasCondition(COND_HEAR_PLAYER))
			return SCHED_ALERT_FACE_BESTSOUND;
		if (HasCondition(COND_GIVE_WAY))
			return SCHED_GIVE_WAY;
		if (!m_pScriptedTarget.Get())
			return BaseClass::SelectSchedule();
		return ScriptedTargetSchedule();
	case NPC_STATE_ALERT:
		if (HasCondition(COND_ENEMY_DEAD) && SelectWeightedSequence(ACT_VICTORY_DANCE) >= 0)
			return SCHED_ALERT_SCAN;
		if (HasCondition(COND_LIGHT_DAMAGE) || HasCondition(COND_HEAVY_DAMAGE))
			return SCHED_TAKE_COVER_FROM_ORIGIN;
		if (HasCondition(COND_HEAR_DANGER) || HasCondition(COND_HEAR_PLAYER) || HasCondition(COND_HEAR_WORLD) ||
			HasCondition(COND_HEAR_COMBAT))
			return SCHED_ALERT_FACE_BESTSOUND;
		if (!m_pScriptedTarget.Get())
			return SCHED_ALERT_STAND;
		return ScriptedTargetSchedule();
	case NPC_STATE_COMBAT:
	{
		if (HasCondition(COND_ENEMY_DEAD))
			return BaseClass::SelectSchedule();
		if (HasCondition(COND_GIVE_WAY))
			return SCHED_GIVE_WAY;
		// KillAttackBeam starts the recharge and clears the attack condition, so a stalker in
		// combat whose beam has just ended goes to cover here until the two seconds are over.
		if (!HasCondition(COND_CAN_RANGE_ATTACK1) && Now() < m_fBeamRechargeTime)
			return SCHED_TAKE_COVER_FROM_ENEMY;
		if (HasCondition(COND_ENEMY_TOO_FAR) || HasCondition(COND_TOO_FAR_TO_ATTACK) ||
			HasCondition(COND_TOO_CLOSE_TO_ATTACK) || HasCondition(COND_ENEMY_OCCLUDED) ||
			HasCondition(COND_WEAPON_SIGHT_OCCLUDED) || HasCondition(COND_WEAPON_BLOCKED_BY_FRIEND))
			return SCHED_ESTABLISH_LINE_OF_FIRE;
		if (!HasCondition(COND_SEE_ENEMY))
			return SCHED_COMBAT_FACE;
		if (HasCondition(COND_LOST_ENEMY) || !GetEnemy())
			return SCHED_TAKE_COVER_FROM_ENEMY;
		// Asking for a slot also claims it, so the question comes after the exits above. With no
		// slot free the stalker takes cover, unless it has just been hurt, in which case it may
		// attack without one.
		if (!OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2) && !HasCondition(COND_LIGHT_DAMAGE) &&
			!HasCondition(COND_HEAVY_DAMAGE))
			return SCHED_TAKE_COVER_FROM_ENEMY;
		int attack = SCHED_TAKE_COVER_FROM_ENEMY;
		if (HasCondition(COND_CAN_RANGE_ATTACK1))
			attack = SCHED_RANGE_ATTACK1;
		else if (HasCondition(COND_CAN_MELEE_ATTACK1))
			attack = SCHED_MELEE_ATTACK1;
		// Cover is the default, so the voice timers are pushed on only when a real attack was
		// chosen.
		if (attack != SCHED_TAKE_COVER_FROM_ENEMY && Now() > m_flNextAttackSoundTime)
			m_flNextAttackSoundTime = m_flNextBreatheSoundTime = m_flNextScrambleSoundTime = Now() + 0.5f;
		return attack;
	}
	default:
		return BaseClass::SelectSchedule();
	}
}

int CNPC_Stalker::TranslateSchedule(int scheduleType)
{
	switch (scheduleType)
	{
	// Running somewhere at random replaces the failed search for cover, so the stalker still
	// moves.
	case SCHED_FAIL_TAKE_COVER:
		return SCHED_RUN_RANDOM;
	// The scripted case can fail here with no enemy at all, and then there is nothing to hide
	// from.
	case SCHED_FAIL_ESTABLISH_LINE_OF_FIRE:
		return GetEnemy() ? SCHED_TAKE_COVER_FROM_ENEMY : SCHED_IDLE_STAND;
	case SCHED_RANGE_ATTACK1:
		return SCHED_STALKER_RANGE_ATTACK;
	default:
		return BaseClass::TranslateSchedule(scheduleType);
	}
}

void CNPC_Stalker::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	// Nothing completes the task here, even when the announcement is skipped. RunTask ends it once
	// the enemy is gone, has the stalker in view, or the wait has run out.
	case TASK_ANNOUNCE_ATTACK:
	{
		auto* enemy = dynamic_cast<CBaseCombatCharacter*>(GetEnemy());
		if (enemy && !enemy->FInViewConeEntity(this) && Now() - m_flLastAttackTime > 1.0f)
		{
			m_flLastAttackTime = Now();
			PlayRandomSentenceByGroupName(this, "STALKER_ANNOUNCE", kSentenceVolume, kSentenceLevel, 0, 100);
			m_flNextScrambleSoundTime = m_flNextBreatheSoundTime = Now() + 2.0f;
			SetWait(2.0f);
			SetActivity(ACT_IDLE);
		}
		return;
	}
	// With an enemy the base class finds the path. Without one, the stalker looks for a place that
	// sees the burning point from between 64 and 2048 units, then runs there.
	case TASK_GET_PATH_TO_ENEMY_LOS:
		if (GetEnemy())
		{
			BaseClass::StartTask(task);
			return;
		}
		{
			Vector position;
			if (!GetTacticalServices() ||
				!GetTacticalServices()->FindLos(m_vLaserCurPos, m_vLaserCurPos, kTooCloseForBeam, kBeamRange, 1.0f,
												&position))
			{
				TaskFail("Couldn't find shoot position");
				return;
			}
			if (GetNavigator()->SetGoal(AI_NavGoal_t(position, ACT_RUN)))
				TaskComplete();
			else
				TaskFail(FAIL_NO_ROUTE);
		}
		return;
	case TASK_FACE_ENEMY:
		if (GetEnemy())
		{
			BaseClass::StartTask(task);
			return;
		}
		// Only the wanted yaw is set; RunTask completes the task when the turn is done.
		GetMotor()->SetIdealYawToTarget(m_vLaserCurPos);
		return;
	case TASK_RANGE_ATTACK1:
	{
		const Vector start = LaserStartPosition(GetAbsOrigin());
		Vector aim;
		if (CBaseEntity* enemy = GetEnemy())
		{
			// Aims at the eyes as seen from the last known position, so an enemy out of sight is
			// not tracked to its real place.
			m_vLaserTargetPos = GetEnemyLKP() + enemy->GetViewOffset();
			// Each axis gets -80, 0 or 80 units, so the beam usually starts beside the enemy and
			// is then drawn onto it by DrawAttackBeam.
			const int stepX = EngineRandomInt(-1, 1);
			const int stepY = EngineRandomInt(-1, 1);
			aim = m_vLaserTargetPos + Vector(80.0f * static_cast<float>(stepX), 80.0f * static_cast<float>(stepY), 0.0f);
			auto* character = enemy->GetCombatCharacter();
			bool faces = false;
			if (character)
			{
				Vector toEnemy = enemy->GetAbsOrigin() - GetAbsOrigin();
				toEnemy.z = 0.0f;
				// A negative dot means the enemy faces the stalker. With the enemy at +100 on x
				// and looking along -x, the dot is -100.
				faces = DotProduct(character->BodyDirection2D(), toEnemy) < 0.0f;
			}
			// An enemy that faces the stalker and moves slower than 50 gets a beam that starts 150
			// units low and climbs. Otherwise it starts 60 units high and comes down.
			if (faces && enemy->GetSmoothedVelocity().Length() < 50.0f)
				aim.z -= 150.0f;
			else
				aim.z += 60.0f;
		}
		else if (!m_pScriptedTarget.Get())
		{
			TaskFail(FAIL_NO_ENEMY);
			return;
		}
		else
		{
			if (ScriptedTargetBlocked())
			{
				// Set before TaskFail so that the failure leads to a search for a clear line.
				m_failSchedule = SCHED_ESTABLISH_LINE_OF_FIRE;
				TaskFail("No LOS");
				return;
			}
			aim = m_vLaserCurPos;
		}
		// m_vLaserDir must be ready before StartAttackBeam, which traces along it to place the
		// beam.
		m_vLaserDir = aim - start;
		NormalizeVector(m_vLaserDir);
		StartAttackBeam();
		SetActivity(ACT_RANGE_ATTACK1);
		return;
	}
	case TASK_STALKER_ZIGZAG:
		return;
	default:
		BaseClass::StartTask(task);
		return;
	}
}

void CNPC_Stalker::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_ANNOUNCE_ATTACK:
	{
		auto* enemy = dynamic_cast<CBaseCombatCharacter*>(GetEnemy());
		if (!enemy || enemy->FInViewConeEntity(this) || IsWaitFinished())
			TaskComplete();
		return;
	}
	case TASK_FACE_ENEMY:
		if (GetEnemy())
		{
			BaseClass::RunTask(task);
			return;
		}
		GetMotor()->SetIdealYawToTarget(m_vLaserCurPos);
		if (FacingIdeal())
			TaskComplete();
		return;
	case TASK_RANGE_ATTACK1:
		UpdateAttackBeam();
		// UpdateAttackBeam reports its verdict through the task's state, so the state is read
		// straight after it and the beam is dropped in the same think.
		if (TaskIsComplete() || ScheduleState().fTaskStatus == TASKSTATUS_RUN_MOVE || HasCondition(COND_TASK_FAILED))
			KillAttackBeam();
		return;
	case TASK_STALKER_ZIGZAG:
		// No goal means the path has ended or been lost, and the run is over either way.
		if (!GetNavigator()->IsGoalActive())
		{
			TaskComplete();
			GetNavigator()->StopMoving();
			return;
		}
		if (IsMovingToHintWithEnemy())
		{
			SetIdealActivity(GetNavigator()->GetMovementActivity());
			AddZigZagToPath();
		}
		else
			SetIdealActivity(GetNavigator()->GetArrivalActivity());
		return;
	default:
		BaseClass::RunTask(task);
		return;
	}
}

// Puts one sideways step into the path while the enemy is watching.
void CNPC_Stalker::AddZigZagToPath()
{
	AI_Waypoint_t* waypoint = GetNavigator()->GetCurWaypoint();
	// A waypoint that is itself a detour is left alone, or each think could split it again.
	// Dodging is also pointless when the enemy cannot see the stalker or is not facing it.
	if (!waypoint || (waypoint->Flags() & kWaypointZigZag) || HasCondition(COND_ENEMY_OCCLUDED) ||
		!HasCondition(COND_ENEMY_FACING_ME))
		return;
	const Vector delta = waypoint->vecLocation - GetAbsOrigin();
	// The detour lies 60 units ahead, so a nearer waypoint would already be passed by then.
	if (delta.Length() <= 60.0f)
		return;
	Vector d = delta;
	NormalizeVector(d);
	const float sideDistance = EngineRandomFloat(30.0f, 60.0f);
	// The cross product with the up axis gives a level sideways direction: heading (1, 0, 0) gives
	// (0, -1, 0). A coin toss may flip it, so with a side distance of 40 the point is 60 ahead and
	// 40 to one side.
	Vector side = CrossProduct(d, Vector(0, 0, 1));
	if (EngineRandomInt(0, 1))
		side = -side;
	const Vector point = GetAbsOrigin() + d * 60.0f + side * sideDistance;
	AIMoveTrace_t trace;
	// Both legs are tested, to the new point and from there to the old waypoint, so the detour
	// cannot break a path that worked.
	if (!GetMoveProbe()->TestMoveByNavType(NAV_GROUND, GetAbsOrigin(), point, kNpcSolidMask, nullptr, &trace) ||
		!GetMoveProbe()->TestMoveByNavType(NAV_GROUND, point, waypoint->vecLocation, kNpcSolidMask, nullptr, &trace))
		return;
	GetNavigator()->PrependWaypoint(point, NAV_GROUND, kWaypointZigZag);
}

// --- the beam -----------------------------------------------------------------------------------------------

void CNPC_Stalker::StartAttackBeam()
{
	if (!m_pBeam.Get())
	{
		const Vector start = LaserStartPosition(GetAbsOrigin());
		TraceResult trace;
		// With nothing to meet within 2048 units there is nothing to burn, and the task completes
		// without a beam.
		LaserLine(this, start, start + m_vLaserDir * kBeamRange, &trace);
		if (trace.fraction >= 1.0f)
			TaskComplete();
		else
			CreateAttackBeam(trace.endpos);
	}
	// With or without a beam the stalker's own think takes over from now.
	m_flNextNPCThink = GetNextThink();
	SetThink(&CNPC_Stalker::StalkerThink);
	// This overwrites the pending think time, so that time has to be saved in m_flNextNPCThink
	// before this line.
	SetNextThink(Now());
	// Limits an attack on an enemy to five seconds. UpdateAttackBeam does not test it for scripted
	// targets.
	m_fBeamEndTime = Now() + 5.0f;
}

void CNPC_Stalker::CreateAttackBeam(const Vector& hit)
{
	// A power outside the tables is drawn as the low beam.
	const int power = ValidPower(m_eBeamPower) ? m_eBeamPower : STALKER_BEAM_LOW;
	CBeam* beam = CBeam::BeamCreate(kBeamSprite, 2.0f);
	// The beam's start is the burning point and its end is fixed to the attachment on the stalker,
	// which is why DrawAttackBeam moves the start.
	beam->PointEntInit(hit, this);
	beam->SetEndAttachment(1);
	beam->SetBrightness(255);
	beam->SetNoise(0.0f);
	beam->SetColor(255, kBeamGreen[power], 0);
	m_pBeam = beam;
	CSprite* glow = CSprite::SpriteCreate(kGlowSprites[power], GetAbsOrigin(), false);
	glow->SetTransparency(3, 255, 200, 200, 0, 14);
	glow->SetAttachment(this, 1);
	glow->SetBrightness(255);
	glow->SetScale(0.65f);
	m_pLightGlow = glow;
	CBaseEntity* enemy = GetEnemy();
	// The starting sound is placed at an enemy player rather than at the stalker, so the player
	// under attack hears it close by.
	const Vector where = enemy && enemy->IsPlayer() ? enemy->GetAbsOrigin() : GetAbsOrigin();
	CPASAttenuationFilter filter(where, kSentenceLevel);
	EmitSound(filter, entindex(), "NPC_Stalker.AmbientLaserStart", &where);
}

// Replaces the ordinary think while a beam burns, so that the beam is updated every tick and the
// AI keeps its own slower pace.
void CNPC_Stalker::StalkerThink()
{
	DrawAttackBeam();
	if (Now() >= m_flNextNPCThink)
	{
		CallNPCThink();
		// The NPC think has just set its next time. It is saved here because the tick-rate time
		// set below replaces it.
		m_flNextNPCThink = GetNextThink();
	}
	// The handle is read again because the NPC think above may have ended the attack and removed
	// the beam.
	if (m_pBeam.Get())
	{
		SetNextThink(Now() + TickInterval());
		const ScheduleTask* task = GetTask();
		const int status = ScheduleState().fTaskStatus;
		// Ends a beam whose task is over or has been replaced. It must follow SetNextThink, as
		// KillAttackBeam puts the NPC's own think time back.
		if (!task || task->iTask != TASK_RANGE_ATTACK1 || status == TASKSTATUS_RUN_MOVE || status == TASKSTATUS_COMPLETE)
			KillAttackBeam();
		return;
	}
	// Reached when the attack met nothing or the beam has just gone; the think then simply follows
	// the NPC's own times.
	DevMsg(2, "In StalkerThink() but no stalker beam found?\n");
	SetNextThink(m_flNextNPCThink);
}

// Runs from the task at the AI's pace and judges whether the attack may go on. It does not move
// the beam.
void CNPC_Stalker::UpdateAttackBeam()
{
	const Vector start = LaserStartPosition(GetAbsOrigin());
	TraceResult trace;
	if (CBaseEntity* enemy = GetEnemy())
	{
		if (Now() > m_fBeamEndTime)
		{
			TaskComplete();
			return;
		}
		m_vLaserTargetPos = GetEnemyLKP() + enemy->GetViewOffset();
		GetMotor()->SetIdealYawToTarget(m_vLaserTargetPos);
		Vector toTarget = m_vLaserTargetPos - start;
		NormalizeVector(toTarget);
		// Gives up when the enemy is more than about 37 degrees off the beam. An aim 150 units
		// below a level target 300 units away gives 300 / 335, about 0.89, and carries on.
		if (DotProduct(toTarget, m_vLaserDir) < 0.8f)
		{
			TaskComplete();
			return;
		}
		LaserLine(this, start, start + m_vLaserDir * kBeamRange, &trace);
		if (trace.fraction >= 1.0f)
		{
			TaskComplete();
			return;
		}
	}
	else
	{
		// DrawAttackBeam clears the target at the chain's end, and the failure here is what then
		// ends the beam.
		CScriptedTarget* target = GetScriptedTarget();
		if (!target)
		{
			TaskFail(FAIL_NO_ENEMY);
			return;
		}
		GetMotor()->SetIdealYawToTarget(target->GetAbsOrigin());
		if (ScriptedTargetBlocked())
		{
			TaskFail("No LOS");
			return;
		}
		LaserLine(this, start, start + m_vLaserDir * kBeamRange, &trace);
	}
	// Marks the burning point as dangerous, so that NPCs which listen for danger can react to it.
	CSoundEnt::InsertSound(SOUND_DANGER, trace.endpos, 60, 0.025f, this);
}

void CNPC_Stalker::DrawAttackBeam()
{
	CBeam* beam = m_pBeam.Get();
	if (!beam)
		return;
	const Vector start = LaserStartPosition(GetAbsOrigin());
	TraceResult trace;
	// The trace uses the direction left by the previous tick. The direction is changed further
	// down, after the trace, and takes effect on the next one.
	CBaseEntity* hit = LaserLine(this, start, start + m_vLaserDir * kBeamRange, &trace);
	// An enemy takes precedence, and the scripted target waits untouched while there is one.
	CScriptedTarget* scripted = GetEnemy() ? nullptr : GetScriptedTarget();
	if (scripted)
	{
		// The speed is in units per call, not per second. With speed 5 and 12 units to go, the
		// distance runs 12, 7, 2, and the next step lands exactly on the target because 2 is less
		// than 5.
		const float speed = static_cast<float>(scripted->m_nMoveSpeed);
		Vector toward = m_vLaserTargetPos - m_vLaserCurPos;
		const float distance = NormalizeVector(toward);
		m_vLaserCurPos = distance < speed ? m_vLaserTargetPos : m_vLaserCurPos + toward * speed;
		// Written back to the target because SetScriptedTarget reads it as the starting point when
		// a stalker begins a chain there.
		scripted->m_vLastPosition = m_vLaserCurPos;
	}
	Vector u = m_vLaserTargetPos - start;
	NormalizeVector(u);
	if (!scripted)
	{
		// Turns a twentieth of the way towards the target on each call, so the beam sweeps and
		// trails a moving enemy. A small error shrinks to about 36 per cent after 20 calls.
		m_vLaserDir = m_vLaserDir * 0.95f + u * 0.05f;
		NormalizeVector(m_vLaserDir);
		const float reach = (m_vLaserTargetPos - GetAbsOrigin()).Length();
		// Adds a slow waver. Dividing by the distance keeps it near one unit per axis at the
		// target: at 500 units the direction shifts by at most 0.002. A distance of zero would
		// divide by zero, so it gets no waver.
		const float w = reach > 0.0f ? (0.2f / reach) * std::sin((Now() + 1.0f) * 5.0f) * 5.0f : 0.0f;
		m_vLaserDir += Vector(w, w, w);
	}
	else
	{
		// A scripted beam points straight at the burning point, with no lag or waver. Once its
		// direction is within 0.01 of the target's, about 10 units at a distance of 1000, the next
		// target in the chain is taken.
		m_vLaserDir = m_vLaserCurPos - start;
		NormalizeVector(m_vLaserDir);
		// At the chain's end the answer is none: the stalker lets go and its beam ends.
		if ((m_vLaserDir - u).Length() < 0.01f)
			SetScriptedTarget(dynamic_cast<CScriptedTarget*>(scripted->NextScriptedTarget()));
	}
	Vector end = trace.endpos;
	const bool inWater = enginetrace && (enginetrace->GetPointContents(end, nullptr) & kWaterContents);
	beam->SetStartPos(end);
	// Decided once per call; puff then moves the timer on, so smoke appears at most every half
	// second.
	const bool smokeDue = Now() >= m_nextSmokeTime;
	auto puff = [&](const Vector& at) {
		if (!smokeDue)
			return;
		m_nextSmokeTime = Now() + 0.5f;
		UTIL_Smoke(at, static_cast<float>(EngineRandomInt(5, 10)), 10.0f);
	};
	CBaseCombatCharacter* character = hit ? hit->GetCombatCharacter() : nullptr;
	if (character)
	{
		// Limits burning to about ten hits a second, however fast the ticks come. Medium power, at
		// 3 a hit, therefore does about 30 a second.
		if (Now() >= m_fNextDamageTime && ValidPower(m_eBeamPower))
		{
			CTakeDamageInfo burn(this, this, static_cast<float>(kBeamDamage[m_eBeamPower]), kDamageShock);
			CalculateMeleeDamageForce(&burn, m_vLaserDir, end, 1.0f);
			// Damage is gathered by the trace attack and dealt by ApplyMultiDamage. Clearing first
			// keeps earlier, unrelated damage out of this hit.
			ClearMultiDamage();
			character->DispatchTraceAttack(burn, m_vLaserDir, &trace);
			ApplyMultiDamage();
			m_fNextDamageTime = Now() + 0.1f;
		}
		// A bullseye takes the damage but is not treated as flesh, so it falls through to the wall
		// sound and scorch marks.
		if (character->Classify() != CLASS_BULLSEYE)
		{
			// The flags remember which burning sound is on, so each is started once and not again
			// every tick.
			if (m_bPlayingHitFlesh == 0.0f)
			{
				CPASAttenuationFilter filter(beam, "NPC_Stalker.BurnFlesh");
				filter.MakeReliable();
				EmitSound(filter, beam->entindex(), "NPC_Stalker.BurnFlesh");
				m_bPlayingHitFlesh = 1.0f;
			}
			if (m_bPlayingHitWall != 0.0f)
			{
				StopSound(beam->entindex(), "NPC_Stalker.BurnWall");
				m_bPlayingHitWall = 0.0f;
			}
			// The beam already has its own copy of the end point, so lowering it here moves just
			// the smoke or bubbles.
			end.z -= 24.0f;
			if (!inWater)
				puff(end + trace.plane.normal * 8.0f);
			else
				UTIL_Bubbles(end - Vector(3, 3, 3), end + Vector(3, 3, 3), 10);
			// Leaves before the wall part, so flesh gets no scorch marks or wall sound.
			return;
		}
	}
	if (m_bPlayingHitWall == 0.0f)
	{
		CPASAttenuationFilter filter(beam, "NPC_Stalker.BurnWall");
		EmitSound(filter, beam->entindex(), "NPC_Stalker.BurnWall");
		m_bPlayingHitWall = 1.0f;
	}
	if (m_bPlayingHitFlesh != 0.0f)
	{
		StopSound(beam->entindex(), "NPC_Stalker.BurnFlesh");
		m_bPlayingHitFlesh = 0.0f;
	}
	// A beam that ends in open air has no surface to mark.
	if (hit || trace.fraction < 1.0f)
	{
		UTIL_DecalTrace(&trace, "RedGlowFade");
		UTIL_DecalTrace(&trace, "FadingScorch");
	}
	end.z -= 24.0f;
	if (inWater)
		UTIL_Bubbles(end - Vector(3, 3, 3), end + Vector(3, 3, 3), 10);
	else
		puff(end + trace.plane.normal * 8.0f);
}

// The single way to end a beam, called from several places. The early return makes repeated calls
// harmless and keeps a missing beam from restarting the recharge.
void CNPC_Stalker::KillAttackBeam()
{
	CBeam* beam = m_pBeam.Get();
	if (!beam)
		return;
	// The sounds play on the beam's entity index, so they are stopped while the beam still exists.
	StopSound(beam->entindex(), "NPC_Stalker.BurnFlesh");
	StopSound(beam->entindex(), "NPC_Stalker.BurnWall");
	UTIL_Remove(beam);
	if (CSprite* glow = m_pLightGlow.Get())
		UTIL_Remove(glow);
	m_pBeam = nullptr;
	m_pLightGlow = nullptr;
	m_bPlayingHitWall = m_bPlayingHitFlesh = 0.0f;
	// Gives the think back to the NPC. A saved time still ahead is restored, and one already past
	// leaves the present think time as it is.
	SetThink(&CAI_BaseNPC::CallNPCThink);
	if (m_flNextNPCThink > Now())
		SetNextThink(m_flNextNPCThink);
	// For two seconds RangeAttack1Conditions will answer COND_NONE. The condition gathered earlier
	// is cleared as well, or SelectSchedule could start a new beam on the strength of it.
	m_fBeamRechargeTime = Now() + 2.0f;
	ClearCondition(COND_CAN_RANGE_ATTACK1);
}
