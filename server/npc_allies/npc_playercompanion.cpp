/*
 * Gives an allied NPC its companion behaviour: following and making way for the player, hiding
 * from mortars, reloading in quiet moments and showing how alert it is. GatherConditions refreshes
 * squad membership, follow speed and readiness on each pass; SelectSchedule then picks a reaction
 * from the conditions, TranslateSchedule swaps it for a companion version, and StartTask and
 * RunTask carry out the steps. Readiness is one number from 0 to 1 that sounds, sights and map
 * inputs push around and that decays with time; the activity translation turns it into relaxed,
 * stimulated or agitated animations. After a level change, an input moves the companion to a spot
 * near the player.
 */
#include "server/npc_allies/npc_playercompanion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_trace.h"
#include "brodel1/math/collision.h"
#include "platform/engine/physics_engine.h"
#include "shared/animation/studio_queries.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/soundent.h"
#include "server/entity/globalstate.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

// 1 turns readiness animations on for every companion, 2 for those in the player's squad and vital
// allies, and other values turn them off; see TranslateReadinessActivity.
ConVar ai_use_readiness("ai_use_readiness", "1");
// Larger values calm a companion more slowly, and zero or less stops the decay altogether;
// UpdateReadiness does the sum.
ConVar ai_readiness_decay("ai_readiness_decay", "120");
ConVar ai_debug_readiness("ai_debug_readiness", "0");
ConVar ai_new_aiming("ai_new_aiming", "1");

namespace
{
// Joining is nearer than leaving, so a vital ally at, say, 450 units keeps whatever membership it
// has instead of flipping on each pass.
constexpr float SQUAD_JOIN_DISTANCE = 300.0f;
constexpr float SQUAD_LEAVE_DISTANCE = 600.0f;
// Seconds without an enemy after which the next fight counts as a new one for the attack
// announcement.
constexpr float QUIET_SPELL = 20.0f;
constexpr int HINT_LOOK_TARGET = 14;
constexpr int HINT_TRANSITION_POINT = 902;
constexpr int CAP_ASKS_FOR_TRANSITION = 0x08;
constexpr int CAP_ALIVE = 0x10;
constexpr int AE_NPC_WEAPON_RELOAD = 3015;
constexpr int PHYSICS_HELD_BY_PLAYER = 0x4;
// How far a companion on top of someone steps off.
constexpr float GET_OFF_DISTANCE = 48.0f;
// The strategy slot of the one squad member reloading out of combat.
constexpr int SQUAD_SLOT_RELOAD = 4;

// Each text is a tab-separated list: the schedule's name, then pairs of task and argument, then
// the conditions that interrupt it. The names must match those registered in CompanionSchedules.
// Failures chain from one to the next: cover that cannot be found leads to fleeing, and fleeing
// that fails leads to cowering, which lists no interrupts and waits until the danger is no longer
// heard.
const char* const kCompanionSchedules[] = {
	"Schedule SCHED_PC_TAKE_COVER_FROM_BEST_SOUND\tTasks\tTASK_SET_FAIL_SCHEDULE\tSCHEDULE:SCHED_FLEE_FROM_BEST_SOUND\t"
	"TASK_STOP_MOVING\t0\tTASK_SET_TOLERANCE_DISTANCE\t24\tTASK_STORE_BESTSOUND_REACTORIGIN_IN_SAVEPOSITION\t0\t"
	"TASK_FIND_COVER_FROM_BEST_SOUND\t0\tTASK_RUN_PATH_TIMED\t1.5\tTASK_FACE_SAVEPOSITION\t0\t"
	"TASK_SET_ACTIVITY\tACTIVITY:ACT_IDLE\tInterrupts\tCOND_NEW_ENEMY\tCOND_PC_SAFE_FROM_MORTAR",
	"Schedule SCHED_PC_COWER\tTasks\tTASK_WAIT_RANDOM\t0.1\tTASK_SET_ACTIVITY\tACTIVITY:ACT_COWER\t"
	"TASK_PC_WAITOUT_MORTAR\t0\tTASK_WAIT\t0.1\tTASK_WAIT_RANDOM\t0.5\tInterrupts",
	"Schedule SCHED_PC_FLEE_FROM_BEST_SOUND\tTasks\tTASK_SET_FAIL_SCHEDULE\tSCHEDULE:SCHED_COWER\t"
	"TASK_GET_PATH_AWAY_FROM_BEST_SOUND\t600\tTASK_RUN_PATH_TIMED\t1.5\tTASK_STOP_MOVING\t0\tTASK_TURN_LEFT\t179\t"
	"Interrupts\tCOND_NEW_ENEMY\tCOND_PC_SAFE_FROM_MORTAR",
	"Schedule SCHED_PC_FAIL_TAKE_COVER_TURRET\tTasks\tTASK_SET_FAIL_SCHEDULE\tSCHEDULE:SCHED_COWER\t"
	"TASK_STOP_MOVING\t0\tTASK_MOVE_AWAY_PATH\t600\tTASK_RUN_PATH_FLEE\t100\tTASK_STOP_MOVING\t0\t"
	"TASK_TURN_LEFT\t179\tInterrupts\tCOND_NEW_ENEMY",
	"Schedule SCHED_PC_FAKEOUT_MORTAR\tTasks\tTASK_MOVE_AWAY_PATH\t300\tTASK_RUN_PATH\t0\t"
	"TASK_WAIT_FOR_MOVEMENT\t0\tInterrupts\tCOND_HEAR_DANGER",
	"Schedule SCHED_PC_GET_OFF_COMPANION\tTasks\tTASK_PC_GET_PATH_OFF_COMPANION\t0\tTASK_RUN_PATH\t0\t"
	"TASK_WAIT_FOR_MOVEMENT\t0\tInterrupts",
};

// One id space serves every companion. It is filled through CompanionSchedules, so it is handed
// out after LoadCompanionSchedules has run.
CAI_ClassScheduleIdSpace g_companionSpace;

// Made on first use: its parent is the ally's space, which only an ally can hand out.
CAI_ClassSchedules& CompanionSchedules(CAI_ClassScheduleIdSpace* allySpace)
{
	using C = CNPC_PlayerCompanion;
	// Being a function static, this is built on the first call alone; the space passed by later
	// calls is ignored. The id tables must name every companion schedule, task and condition that
	// the texts use.
	static CAI_ClassSchedules schedules(
		"CNPC_PlayerCompanion", &g_companionSpace, allySpace,
		{
			{"SCHED_PC_COWER", C::SCHED_PC_COWER},
			{"SCHED_PC_FAIL_TAKE_COVER_TURRET", C::SCHED_PC_FAIL_TAKE_COVER_TURRET},
			{"SCHED_PC_FAKEOUT_MORTAR", C::SCHED_PC_FAKEOUT_MORTAR},
			{"SCHED_PC_FLEE_FROM_BEST_SOUND", C::SCHED_PC_FLEE_FROM_BEST_SOUND},
			{"SCHED_PC_GET_OFF_COMPANION", C::SCHED_PC_GET_OFF_COMPANION},
			{"SCHED_PC_TAKE_COVER_FROM_BEST_SOUND", C::SCHED_PC_TAKE_COVER_FROM_BEST_SOUND},
		},
		{
			{"TASK_PC_GET_PATH_OFF_COMPANION", C::TASK_PC_GET_PATH_OFF_COMPANION},
			{"TASK_PC_WAITOUT_MORTAR", C::TASK_PC_WAITOUT_MORTAR},
		},
		{
			{"COND_PC_HURTBYFIRE", C::COND_PC_HURTBYFIRE},
			{"COND_PC_SAFE_FROM_MORTAR", C::COND_PC_SAFE_FROM_MORTAR},
		},
		std::vector<const char*>(std::begin(kCompanionSchedules), std::end(kCompanionSchedules)));
	// The comma expression exists to run the call once, right after the schedules are built and
	// before any caller can load them.
	static const bool warnsAlways = (schedules.WarnOfConditionOverflowAlways(), true);
	(void)warnsAlways;
	return schedules;
}

// One translation rule: an activity, at a readiness level and with the weapon aimed or not,
// becomes the result.
struct ReadinessActivityRow
{
	int base;
	// Compared directly with GetReadinessLevel, so these numbers must stay in step with the AIRL
	// constants.
	int level;
	int aiming; // 0 no, 1 yes, -1 either
	int result;
};

// Searched from the top, and the first row that fits wins. ACT_IDLE at level 1 gives
// ACT_IDLE_AIM_STIMULATED when aiming and ACT_IDLE_STIMULATED when not. A combination without a
// row, such as ACT_WALK at level 2 while aiming, keeps its activity.
const ReadinessActivityRow kReadinessActivities[] = {
	{ACT_IDLE, 0, -1, ACT_IDLE_RELAXED},
	{ACT_IDLE, 1, 0, ACT_IDLE_STIMULATED},
	{ACT_IDLE, 1, 1, ACT_IDLE_AIM_STIMULATED},
	{ACT_IDLE, 2, -1, ACT_IDLE_AGITATED},
	{ACT_IDLE_ANGRY, 0, -1, ACT_IDLE_RELAXED},
	{ACT_IDLE_ANGRY, 1, 0, ACT_IDLE_STIMULATED},
	{ACT_IDLE_ANGRY, 1, 1, ACT_IDLE_AIM_STIMULATED},
	{ACT_IDLE_ANGRY, 2, -1, ACT_IDLE_AGITATED},
	{ACT_WALK, 0, -1, ACT_WALK_RELAXED},
	{ACT_WALK, 1, 0, ACT_WALK_STIMULATED},
	{ACT_WALK, 1, 1, ACT_WALK_AIM_STIMULATED},
	{ACT_WALK, 2, 0, ACT_WALK_AGITATED},
	{ACT_RUN, 0, -1, ACT_RUN_RELAXED},
	{ACT_RUN, 1, 0, ACT_RUN_STIMULATED},
	{ACT_RUN, 1, 1, ACT_RUN_AIM_STIMULATED},
	{ACT_RUN, 2, 0, ACT_RUN_AGITATED},
};

// A null weapon matches no class, so callers may pass GetActiveWeapon straight in; the case of the
// letters does not matter.
bool IsWeaponClass(CBaseEntity* weapon, const char* className)
{
	return weapon && Q_strcasecmp(weapon->GetClassname(), className) == 0;
}
} // namespace

// The readiness value, its lock and the random sensitivity are saved, so a loaded companion stays
// as alert as it was. The follow boost has no entry because GatherConditions works it out afresh.
DATA_BEGIN(CNPC_PlayerCompanion)
DATA_FIELD(m_bMovingAwayFromPlayer, FIELD_BOOLEAN)
DATA_EMBEDDED(m_FakeOutMortarTimer)
DATA_INPUTFUNC(FIELD_VOID, "OutsideTransition", InputOutsideTransition)
DATA_INPUTFUNC(FIELD_VOID, "SetReadinessLow", InputSetReadinessLow)
DATA_INPUTFUNC(FIELD_VOID, "SetReadinessMedium", InputSetReadinessMedium)
DATA_INPUTFUNC(FIELD_VOID, "SetReadinessHigh", InputSetReadinessHigh)
DATA_INPUTFUNC(FIELD_FLOAT, "LockReadiness", InputLockReadiness)
DATA_FIELD(m_flReadiness, FIELD_FLOAT)
DATA_FIELD(m_flReadinessSensitivity, FIELD_FLOAT)
DATA_FIELD(m_bReadinessCapable, FIELD_BOOLEAN)
DATA_FIELD(m_flReadinessLockedUntil, FIELD_TIME)
DATA_EMBEDDED(m_AnnounceAttackTimer)
DATA_FIELD(m_hAimTarget, FIELD_EHANDLE)
DATA_END()

CNPC_PlayerCompanion::CNPC_PlayerCompanion() { LoadCompanionSchedules(); }

bool CNPC_PlayerCompanion::LoadCompanionSchedules()
{
	// The call names the base class on purpose: the virtual version would come back here through
	// GetClassScheduleIdSpace and never end.
	return CompanionSchedules(BaseClass::GetClassScheduleIdSpace()).EnsureLoaded();
}

CAI_ClassScheduleIdSpace* CNPC_PlayerCompanion::GetClassScheduleIdSpace()
{
	// Loading comes first so that nobody receives a space whose ids are not yet registered.
	LoadCompanionSchedules();
	return &g_companionSpace;
}

bool CNPC_PlayerCompanion::AreClassSchedulesLoaded() { return LoadCompanionSchedules(); }

CBasePlayer* CNPC_PlayerCompanion::SinglePlayer()
{
	// Null when there are several clients or the engine globals are not set. Most callers take
	// null to mean that the player-related part is skipped.
	return g_engineGlobals && g_engineGlobals->maxClients == 1 ? UTIL_GetLocalPlayer() : nullptr;
}

bool CNPC_PlayerCompanion::GlobalStateOn(const char* name) { return GlobalEntity_GetStateByName(name) == GLOBAL_ON; }

// --- entity ------------------------------------------------------------------------------------------------------

string_t CNPC_PlayerCompanion::gm_iszMortarClassname = STRING_NONE;
string_t CNPC_PlayerCompanion::gm_iszFloorTurretClassname = STRING_NONE;
string_t CNPC_PlayerCompanion::gm_iszGroundTurretClassname = STRING_NONE;
string_t CNPC_PlayerCompanion::gm_iszShotgunClassname = STRING_NONE;

void CNPC_PlayerCompanion::Precache()
{
	// These names are shared by all companions and written again by each Precache. Weapon_CanUse
	// compares against the shotgun name, which is STRING_NONE until then.
	gm_iszMortarClassname = AllocPooledString("func_tankmortar");
	gm_iszFloorTurretClassname = AllocPooledString("npc_turret_floor");
	gm_iszGroundTurretClassname = AllocPooledString("npc_turret_ground");
	gm_iszShotgunClassname = AllocPooledString("weapon_shotgun");
	PrecacheModel(GetModelName() != STRING_NONE ? STRING(GetModelName()) : "");
	BaseClass::Precache();
}

void CNPC_PlayerCompanion::Spawn()
{
	// The model has to be chosen before Precache, which reads the model name, and precached before
	// SetModel uses it.
	ChooseModel();
	Precache();
	SetModel(GetModelName() != STRING_NONE ? STRING(GetModelName()) : "");
	SetHullType(HULL_HUMAN);
	SetHullSizeNormal();
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetBloodColor(247);
	m_flFieldOfView = 0.02f;
	m_NPCState = NPC_STATE_NONE;

	CapabilitiesClear();
	CapabilitiesAdd(1 << 26);
	// Spawn flag 0x10 withholds this middle group of capabilities; the ones added before and after
	// it are given either way.
	if (!(m_spawnflags & 0x10))
		CapabilitiesAdd((1 << 12) | (1 << 23) | (1 << 6) | (1 << 21) | (1 << 29) | (1 << 10) | (1 << 11) | (1 << 27) |
						(1 << 24));
	CapabilitiesAdd((1 << 25) | (1 << 28) | (1 << 30) | (1 << 0));
	SetMoveType(MOVETYPE_STEP);
	m_HackedGunPos = Vector(0, 0, 55);

	// Cleared before the activity is translated, because IsAimingWeapon looks at the aim target
	// when there is no enemy.
	m_hAimTarget = nullptr;
	RetranslateActivity();
	// Needs the model in place, since it looks for an aiming sequence, and must come before the
	// readiness is set, since the level depends on it. Without a weapon the answer is false, so
	// Weapon_Equip asks again.
	m_bReadinessCapable = CanAimStimulated();
	SetReadinessValue(0.0f);
	// Scales the decay for this one companion, so that a group alarmed together does not calm down
	// in step.
	m_flReadinessSensitivity = EngineRandomFloat(0.7f, 1.3f);
	m_flReadinessLockedUntil = 0.0f;
	m_AnnounceAttackTimer.Set(10.0f, 30.0f);
}

int CNPC_PlayerCompanion::ObjectCaps()
{
	int caps = BaseClass::ObjectCaps();
	// Life state 0 is alive, so a dying or dead companion lacks this bit.
	if (GetLifeState() == 0)
		caps |= CAP_ALIVE;
	CBasePlayer* player = UTIL_GetLocalPlayer();
	// A companion that belongs to the player's squad or follows him asks to come along through a
	// level change; following is enough without squad membership.
	if (IsInPlayerSquad() || (player && m_FollowBehavior.GetFollowedEntity() == player))
		caps |= CAP_ASKS_FOR_TRANSITION;
	return caps;
}

void CNPC_PlayerCompanion::Touch(CBaseEntity* other)
{
	BaseClass::Touch(other);
	// A provoked companion no longer makes way for the player.
	if (!other || HasMemory(bits_MEMORY_PROVOKED))
		return;
	// A companion gives way even in mid-sentence, and a crate the player carries into it pushes as his body would.
	if (other->IsPlayer())
	{
		PlayerPushing(other);
		return;
	}
	// Entities without a physics object give null here and push nobody.
	IPhysicsObject* physics = other->VPhysicsGetObject();
	if (physics && (physics->GetGameFlags() & PHYSICS_HELD_BY_PLAYER))
		PlayerPushing(SinglePlayer());
}

void CNPC_PlayerCompanion::DecalTrace(TraceResult* trace, const char* decalName)
{
	// A hit on the head leaves no mark; everything else, a missing trace included, goes to the
	// base class.
	if (trace && trace->hitgroup == HITZONE_HEAD)
		return;
	BaseClass::DecalTrace(trace, decalName);
}

int CNPC_PlayerCompanion::Restore(IRestore& restore)
{
	const int result = BaseClass::Restore(restore);
	// A line held on the previous map means nothing on the new one. The standoff is switched off
	// after the base class has restored its state, so the restored data does not undo it; an
	// ordinary saved game leaves it alone.
	if (g_engineGlobals && g_engineGlobals->eLoadType == MapLoad_Transition)
		m_StandoffBehavior.SetActive(false);
	return result;
}

bool CNPC_PlayerCompanion::CreateBehaviors()
{
	AddBehavior(&m_ActBusyBehavior);
	AddBehavior(&m_AssaultBehavior);
	AddBehavior(&m_FollowBehavior);
	AddBehavior(&m_StandoffBehavior);
	AddBehavior(&m_LeadBehavior);
	return BaseClass::CreateBehaviors();
}

// --- conditions and schedules ------------------------------------------------------------------------------------

void CNPC_PlayerCompanion::GatherConditions()
{
	// Must run first, since the steps below read the conditions it gathers, such as seeing the
	// player or hearing danger.
	BaseClass::GatherConditions();
	if (CBasePlayer* player = SinglePlayer())
	{
		UpkeepVitalAllySquad(player);
		// Reset before UpdateFollowBoost, which reads GetIdealSpeed. That takes the boost into
		// account, so a boost left from the last pass would be multiplied again and the speed
		// would climb without end.
		m_flBoostSpeed = 0.0f;
		// The first attack after a quiet spell is not announced at once.
		if (m_AnnounceAttackTimer.Expired() && (GetLastEnemyTime() <= 0.0f || Now() - GetLastEnemyTime() > QUIET_SPELL))
			m_AnnounceAttackTimer.Set(4.0f, 8.0f);
		UpdateFollowBoost(player);
	}
	UpdateReadiness();
	PredictPlayerPush();
	KeepSnipersAndMortarsInMind();
	UpdateMortarSafety();
}

void CNPC_PlayerCompanion::UpkeepVitalAllySquad(CBasePlayer* player)
{
	// Other companions get their squad membership elsewhere; this upkeep leaves them untouched.
	if (Classify() != CLASS_VITAL_ALLY)
		return;
	const float distSqr = (player->GetAbsOrigin() - GetAbsOrigin()).LengthSqr();
	if (IsInSquadNamedPlayerSquad())
	{
		// Seeing the player keeps a member in at any distance, while a script takes it out at
		// once. Distances are compared squared: 600 units is 360000.
		if (m_NPCState == NPC_STATE_SCRIPT ||
			(!HasCondition(COND_SEE_PLAYER) && distSqr > SQUAD_LEAVE_DISTANCE * SQUAD_LEAVE_DISTANCE))
			RemoveFromSquad();
	}
	else if (m_NPCState != NPC_STATE_SCRIPT && HasCondition(COND_SEE_PLAYER) &&
			 distSqr < SQUAD_JOIN_DISTANCE * SQUAD_JOIN_DISTANCE)
	{
		AddToSquad("player_squad");
	}
}

void CNPC_PlayerCompanion::UpdateFollowBoost(CBasePlayer* player)
{
	CBaseEntity* target = m_FollowBehavior.GetFollowedEntity();
	// No boost unless it is on its way to a follow goal and either follows the player himself or
	// has been sent to a commanded spot.
	if (!target || (target != player && !HasCommandGoal()) || !m_FollowBehavior.IsHeadingToFollowGoal())
		return;
	const float range = m_FollowBehavior.m_FollowNavGoal.range;
	const float ideal = GetIdealSpeed();
	// Guards the division by range below and leaves a companion that is not meant to move at its
	// own speed.
	if (range <= 0.1f || ideal <= 0.1f)
		return;
	const Vector fromPlayer = GetAbsOrigin() - player->GetAbsOrigin();
	const float distance = fromPlayer.Length();
	// Out of the player's potentially visible set it may hurry unseen. Otherwise it must follow
	// the player, be more than twice the follow range away and be behind his view.
	bool boost = !HasCondition(COND_IN_PVS);
	if (!boost && target == player && distance > 2.0f * range)
	{
		Vector facing;
		player->EyeVectors(&facing);
		boost = DotProduct(fromPlayer, facing) < 0.0f; // left behind him
	}
	if (!boost)
		return;
	// With a range of 100 and a distance of 600 the ratio is 6 and the factor 1.5. If the player
	// moves at 200 and the companion's own speed is 150, the boost is 1.5 * 200 = 300.
	const float ratio = distance / range;
	const float factor = ratio > 10.0f ? 2.0f : ratio > 5.0f ? 1.5f : ratio > 3.0f ? 1.25f : 1.1f;
	m_flBoostSpeed = factor * std::max(player->GetSmoothedVelocity().Length(), ideal);
}

// The boost can raise the speed but never lower it; zero means no boost.
float CNPC_PlayerCompanion::GetIdealSpeed() const { return std::max(BaseClass::GetIdealSpeed(), m_flBoostSpeed); }

float CNPC_PlayerCompanion::GetIdealAccel() const
{
	const float accel = BaseClass::GetIdealAccel();
	// While stepping aside with the player closer than 36 units on the ground plane, it
	// accelerates twice as fast to clear his path. SelectScheduleForPlayerPush sets this flag.
	if (!m_bMovingAwayFromPlayer)
		return accel;
	CBasePlayer* player = SinglePlayer();
	return player && (player->GetAbsOrigin() - GetAbsOrigin()).Length2D() < 36.0f ? accel * 2.0f : accel;
}

bool CNPC_PlayerCompanion::HasCommandGoal() const
{
	// FLT_MAX in all three coordinates stands for no goal, so one differing coordinate is enough
	// to have one.
	const Vector& goal = GetCommandGoal();
	return goal.x != FLT_MAX || goal.y != FLT_MAX || goal.z != FLT_MAX;
}

void CNPC_PlayerCompanion::PredictPlayerPush()
{
	CBasePlayer* player = SinglePlayer();
	if (!player)
		return;
	const Vector velocity = player->GetSmoothedVelocity();
	// Below this speed a push comes from actual contact in Touch, not from prediction.
	if (velocity.Length() < 140.0f)
		return;
	// Where the player will be in 0.4 seconds if he keeps going: at 200 units a second, 80 units
	// ahead.
	const Vector ahead = player->WorldSpaceCenter() + velocity * 0.4f;
	const Vector centre = WorldSpaceCenter();
	const float hullLength = AI_HullLength(GetHullType());
	const float hullWidth = AI_HullWidth(GetHullType());
	const float dx = centre.x - ahead.x;
	// The reach is about the diagonal of the hull's square base: for a width of 32, some 45 units.
	// The height test rules out a companion standing well above the player's predicted position.
	const float dy = centre.y - ahead.y;
	if (centre.z - ahead.z < hullLength * 0.5f && std::sqrt(dx * dx + dy * dy) < 1.414f * hullWidth)
		PlayerPushing(player);
}

int CNPC_PlayerCompanion::SelectSchedule()
{
	// Cleared on each selection, so the flag describes the schedule now being chosen and not an
	// earlier push.
	m_bMovingAwayFromPlayer = false;
	// Order is priority: flinching beats danger, danger beats making way, and all three beat
	// behaviours and combat. Zero from a selector means it has nothing to offer.
	if (const int flinch = SelectFlinchSchedule())
		return flinch;
	if (const int danger = SpeakIfDangerHeard())
		return danger;
	if (const int aside = SelectMoveAsideSchedule())
		return aside;
	// After switching to following, and also when a behaviour answers, control drops to the base
	// class call at the end. The idle and combat selectors run only if no behaviour wants control.
	if (ShouldPreferFollowBehavior())
	{
		ChangeBehaviorTo(&m_FollowBehavior);
	}
	else if (!BehaviorSelectSchedule())
	{
		int schedule = 0;
		if (m_NPCState == NPC_STATE_IDLE || m_NPCState == NPC_STATE_ALERT)
			schedule = SelectScheduleNonCombat();
		else if (m_NPCState == NPC_STATE_COMBAT)
			schedule = SelectScheduleCombat();
		if (schedule)
			return schedule;
	}
	return BaseClass::SelectSchedule();
}

bool CNPC_PlayerCompanion::ShouldPreferFollowBehavior()
{
	CBaseEntity* target = m_FollowBehavior.GetFollowedEntity();
	if (!m_FollowBehavior.CanSelectSchedule() || !target)
		return false;
	// A standoff holding a line does not give way to following someone past it.
	if (m_StandoffBehavior.CanSelectSchedule() && !m_StandoffBehavior.IsBehindBattleLines(target->GetAbsOrigin()))
		return false;
	// An unarmed companion that has found a weapon does not prefer following, which leaves it free
	// to go for the weapon first. An armed one follows regardless.
	return !HasCondition(COND_BETTER_WEAPON_AVAILABLE) || GetActiveWeapon() != nullptr;
}

int CNPC_PlayerCompanion::SelectScheduleCombat()
{
	// Reloading is done from cover in combat, and already when ammunition is low, not just when it
	// is gone.
	if (HasCondition(COND_NO_PRIMARY_AMMO) || HasCondition(COND_LOW_PRIMARY_AMMO))
		return SCHED_HIDE_AND_RELOAD;
	return 0;
}

int CNPC_PlayerCompanion::SelectMoveAsideSchedule()
{
	CBaseEntity* ground = GetGroundEntity();
	if (ground && !m_bInAScript)
	{
		if (ground->IsPlayer())
			return SCHED_PC_GET_OFF_COMPANION;
		CAI_BaseNPC* below = dynamic_cast<CAI_BaseNPC*>(ground);
		// Only a liked NPC underneath counts, and only if its centre is more than half a hull
		// lower. With a hull 72 units high, a centre 30 below does not count and one 40 below
		// does.
		if (below && GetRelationshipDisposition(below) == D_LI)
		{
			const float halfLength = AI_HullLength(GetHullType()) * 0.5f;
			if (below->WorldSpaceCenter().z < WorldSpaceCenter().z - halfLength)
				return SCHED_PC_GET_OFF_COMPANION;
		}
	}
	const int schedule = SelectScheduleForPlayerPush();
	// Stepping aside for the player is part of following him: the follow behaviour keeps running.
	if (schedule && GetRunningBehavior() == &m_FollowBehavior)
		NoteBehaviorChoseSchedule();
	return schedule;
}

int CNPC_PlayerCompanion::SelectScheduleForPlayerPush()
{
	if (HasCondition(COND_PLAYER_PUSHING) && !m_bInAScript && !ShouldIgnorePlayerPush() &&
		!GlobalStateOn("tamber_precriminal"))
	{
		// Choosing the schedule also sets the flag, which makes StartTask speak about the push and
		// GetIdealAccel speed up the step.
		m_bMovingAwayFromPlayer = true;
		return SCHED_MOVE_AWAY;
	}
	return 0;
}

bool CNPC_PlayerCompanion::ShouldAskToGiveWay(CAI_BaseNPC* blocker)
{
	// Errands for a weapon or health take precedence, and a blocker whose schedule has failed has
	// nothing to lose by moving.
	if (IsCurSchedule(SCHED_NEW_WEAPON) || IsCurSchedule(SCHED_GET_HEALTHKIT) || blocker->IsCurSchedule(SCHED_FAIL))
		return true;
	if (IsInPlayerSquad() && !blocker->IsInPlayerSquad())
		return true;
	// Vital allies and companions in a script may ask anyone; others get no further than the cases
	// above.
	return Classify() == CLASS_VITAL_ALLY || m_bInAScript;
}

bool CNPC_PlayerCompanion::OnObstructionPreSteer(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result)
{
	CBaseEntity* obstruction = moveGoal->directTrace.pObstruction;
	CAI_BaseNPC* blocker = obstruction && obstruction->IsNPC() ? static_cast<CAI_BaseNPC*>(obstruction) : nullptr;
	// The blocker must be a friendly NPC standing still outside a script and closer than one and a
	// half hull widths. With a width of 32 that means under 48 units.
	if (blocker && distClear < 1.5f * AI_HullWidth(GetHullType()) && blocker->IsPlayerAlly() && !blocker->IsMoving() &&
		!blocker->IsInAScript() && ShouldAskToGiveWay(blocker))
	{
		// Only a schedule that already accepts being asked to move is replaced, so a blocker is
		// not torn out of something it must finish.
		if (blocker->IsInterruptCondition(COND_GIVE_WAY) || blocker->IsInterruptCondition(COND_PLAYER_PUSHING))
		{
			blocker->GetMotor()->SetIdealYawToTargetWithNoise(WorldSpaceCenter(), 0.0f);
			blocker->SetSchedule(SCHED_MOVE_AWAY);
		}
	}
	// The base class still steers this companion; asking the blocker to move does not clear the
	// way within the same move.
	return BaseClass::OnObstructionPreSteer(moveGoal, distClear, result);
}

int CNPC_PlayerCompanion::TranslateSchedule(int scheduleType)
{
	// A case that returns is final; one that breaks goes on to the base class translation. Results
	// returned here are not translated a second time by this switch.
	switch (scheduleType)
	{
	case SCHED_TAKE_COVER_FROM_BEST_SOUND: return SCHED_PC_TAKE_COVER_FROM_BEST_SOUND;
	case SCHED_FLEE_FROM_BEST_SOUND: return SCHED_PC_FLEE_FROM_BEST_SOUND;
	case SCHED_COWER: return SCHED_PC_COWER;
	// A mortar crew is never charged or lined up on: it is hidden from. A gunship overhead is only ever shot at.
	case SCHED_CHASE_ENEMY:
		if (IsManningMortar(GetEnemy()))
			return SCHED_TAKE_COVER_FROM_ENEMY;
		if (GetEnemy() && GetEnemy()->ClassMatches("npc_combinegunship"))
			return SCHED_ESTABLISH_LINE_OF_FIRE;
		break;
	case SCHED_ESTABLISH_LINE_OF_FIRE_FALLBACK:
		if (GetEnemy() && GetEnemy()->ClassMatches("npc_combinegunship"))
			return SCHED_ESTABLISH_LINE_OF_FIRE;
		break;
	case SCHED_FAIL_TAKE_COVER:
		if (IsTurretEntity(GetEnemy()))
			return SCHED_PC_FAIL_TAKE_COVER_TURRET;
		break;
	case SCHED_MOVE_TO_WEAPON_RANGE:
	case SCHED_ESTABLISH_LINE_OF_FIRE:
		if (IsManningMortar(GetEnemy()))
			return SCHED_TAKE_COVER_FROM_ENEMY;
		break;
	case SCHED_RANGE_ATTACK1:
		// The mortar check comes before the squad slots, so a companion about to hide does not
		// claim one. In the same way, a resting shot regulator ends the next test before a slot is
		// taken.
		if (IsManningMortar(GetEnemy()))
			return SCHED_TAKE_COVER_FROM_ENEMY;
		// Between bursts, or while two squad mates already shoot, it holds its ground.
		if (GetShotRegulator().IsInRestInterval() || !OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2))
			return SCHED_STANDOFF;
		break;
	case SCHED_IDLE_STAND:
	case SCHED_ALERT_STAND:
	{
		CBaseCombatWeapon* weapon = GetActiveWeapon();
		// The slot is asked for last, so only a companion that needs to reload claims it. With a
		// clip of 30, reloading starts at 14 rounds or fewer.
		if (weapon && weapon->UsesClipsForAmmo1() && weapon->m_iClip1 < weapon->GetMaxClip1() * 0.5f &&
			OccupyStrategySlot(SQUAD_SLOT_RELOAD))
		{
			if (CBasePlayer* player = SinglePlayer())
			{
				// It reminds the player to reload too if his clip is under three quarters, 22 or
				// fewer of 30, and he has spare ammunition to do it with.
				CBaseCombatWeapon* held = player->GetActiveWeapon();
				if (held && held->UsesClipsForAmmo1() && held->m_iClip1 < held->GetMaxClip1() * 0.75f &&
					player->GetAmmoCount(held->GetPrimaryAmmoType()) > 0)
					SpeakWhenPermitted("TLK_PLRELOAD");
			}
			return SCHED_RELOAD;
		}
		break;
	}
	default: break;
	}
	return BaseClass::TranslateSchedule(scheduleType);
}

void CNPC_PlayerCompanion::StartTask(const ScheduleTask* task)
{
	// Cases that break add something and let the base class start the task; those that return have
	// dealt with it entirely.
	switch (task->iTask)
	{
	case TASK_ANNOUNCE_ATTACK:
		if (CBaseCombatWeapon* weapon = GetActiveWeapon())
		{
			if (m_AnnounceAttackTimer.Expired())
			{
				char modifiers[128];
				Q_snprintf(modifiers, sizeof(modifiers), "attacking_with_weapon:%s", weapon->GetClassname());
				// The timer is set again only if the line was really spoken, so a refused one can
				// be tried at the next attack.
				if (SpeakWhenPermitted("TLK_ATTACKING", modifiers))
					m_AnnounceAttackTimer.Set(10.0f, 30.0f);
			}
		}
		break;
	case TASK_MOVE_AWAY_PATH:
		if (m_bMovingAwayFromPlayer)
			SpeakWhenPermitted("TLK_PLPUSH");
		break;
	case TASK_SOUND_WAKE:
		OnWakeSoundTask();
		// RunTask ends the task when this half second is over.
		m_flWaitFinished = Now() + 0.5f;
		return;
	case TASK_PC_WAITOUT_MORTAR:
		// If the danger is already quiet the task ends at once; otherwise RunTask keeps checking
		// the same condition.
		if (HasCondition(COND_NO_HEAR_DANGER))
			TaskComplete();
		return;
	case TASK_PC_GET_PATH_OFF_COMPANION:
	{
		// The navigator is told what the companion stands on before the path off it is sought.
		GetNavigator()->SetBigStepGroundEnt(GetGroundEntity());
		// The task is restarted here as an ordinary move away of 48 units. The push remark stays
		// silent, because the get-off schedule is chosen before the moving-away flag can be set.
		const ScheduleTask moveAway = {TASK_MOVE_AWAY_PATH, GET_OFF_DISTANCE};
		StartTask(&moveAway);
		return;
	}
	default: break;
	}
	BaseClass::StartTask(task);
}

void CNPC_PlayerCompanion::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_SOUND_WAKE:
		if (Now() >= m_flWaitFinished)
			TaskComplete();
		return;
	case TASK_PC_WAITOUT_MORTAR:
		if (HasCondition(COND_NO_HEAR_DANGER))
			TaskComplete();
		return;
	case TASK_PC_GET_PATH_OFF_COMPANION:
	{
		// While running, the player takes the place of the ground entity noted in StartTask, if
		// this is a single-player game.
		if (CBasePlayer* player = SinglePlayer())
			GetNavigator()->SetBigStepGroundEnt(player);
		const ScheduleTask moveAway = {TASK_MOVE_AWAY_PATH, GET_OFF_DISTANCE};
		// Goes back through this switch instead of straight to the base class, so the look-ahead
		// for moving away applies here too.
		RunTask(&moveAway);
		return;
	}
	case TASK_MOVE_AWAY_PATH:
		BaseClass::RunTask(task);
		// While it makes way it looks ahead, where it is going, unless an enemy wants its eyes.
		if (GetNavigator()->IsGoalActive() && !GetEnemy())
			AddFacingTargetPosition(EyePosition() + BodyDirection2D() * 240.0f, 1.0f, 2.0f);
		return;
	default: BaseClass::RunTask(task); return;
	}
}

void CNPC_PlayerCompanion::AddCustomInterruptConditions()
{
	BaseClass::AddCustomInterruptConditions();
	// Shooting from one spot may be broken off for the player, but this schedule does not get the
	// move-away sound or fire interrupts unless it also accepts giving way.
	if (IsCurSchedule(SCHED_RANGE_ATTACK1))
		SetCustomInterruptCondition(COND_PLAYER_PUSHING);
	// Wherever it stands still, it stays ready to step out of the player's way or out of a fire.
	const bool givesWay = GetCurSchedule() &&
		GetCurSchedule()->HasInterrupt(GetClassScheduleIdSpace()->ConditionLocalToGlobal(COND_GIVE_WAY));
	// A schedule stores its interrupts as global ids, so the give-way condition was converted
	// through the class's id space before the lookup.
	if (givesWay || IsCurSchedule(SCHED_HIDE_AND_RELOAD) || IsCurSchedule(SCHED_RELOAD) || IsCurSchedule(SCHED_STANDOFF) ||
		IsCurSchedule(SCHED_TAKE_COVER_FROM_ENEMY) || IsCurSchedule(SCHED_COMBAT_FACE) || IsCurSchedule(SCHED_ALERT_FACE) ||
		IsCurSchedule(SCHED_COMBAT_STAND) || IsCurSchedule(SCHED_ALERT_FACE_BESTSOUND) || IsCurSchedule(SCHED_ALERT_STAND))
	{
		SetCustomInterruptCondition(COND_HEAR_MOVE_AWAY);
		SetCustomInterruptCondition(COND_PLAYER_PUSHING);
		SetCustomInterruptCondition(COND_PC_HURTBYFIRE);
	}
}

bool CNPC_PlayerCompanion::ShouldAlwaysSense()
{
	if (BaseClass::ShouldAlwaysSense())
		return true;
	CBaseEntity* target = m_FollowBehavior.GetFollowedEntity();
	// Someone following the player keeps its senses running even where the base class would let
	// them rest.
	return target && target->IsPlayer();
}

// By the squad's name: the membership test of the NPC base passes over the silent members this answer makes.
bool CNPC_PlayerCompanion::IsInSquadNamedPlayerSquad() const
{
	return GetSquad() && std::strcmp(GetSquad()->GetName(), "player_squad") == 0;
}

bool CNPC_PlayerCompanion::ShouldFightInPlayerSquad()
{
	return Classify() == CLASS_VITAL_ALLY && IsInSquadNamedPlayerSquad();
}

bool CNPC_PlayerCompanion::QueryHearSound(CSound* sound)
{
	if (!BaseClass::QueryHearSound(sound))
		return false;
	// The low 20 bits hold the sound's type; the bits above are dropped so the comparisons below
	// can be exact.
	const int type = sound->SoundType() & 0xFFFFF;
	float value = -1.0f;
	if (type == SOUND_READINESS_LOW)
		value = READINESS_LOW;
	else if (type == SOUND_READINESS_MEDIUM)
		value = READINESS_MEDIUM;
	else if (type == SOUND_READINESS_HIGH)
		value = READINESS_HIGH;
	else
		return true;
	// Sets the value outright, so a sound can lower readiness as well as raise it. Such a sound is
	// then refused even when the readiness is locked: it is a signal, not something to react to as
	// noise.
	if (!IsReadinessLocked())
		SetReadinessValue(value);
	return false;
}

bool CNPC_PlayerCompanion::IsValidHintType(CAI_Hint* hint)
{
	if (hint && (hint->HintType() == HINT_LOOK_TARGET || hint->HintType() == HINT_TRANSITION_POINT))
		return true;
	return BaseClass::IsValidHintType(hint);
}

int CNPC_PlayerCompanion::NPC_TranslateActivity(int activity)
{
	// Returned directly, so cowering is not altered by the base class or by readiness.
	if (activity == ACT_COWER)
		return ACT_COVER_LOW;
	// Running from a dangerous sound uses the protected run about half the time, provided the
	// model has it.
	if (activity == ACT_RUN && (IsCurSchedule(SCHED_TAKE_COVER_FROM_BEST_SOUND) || IsCurSchedule(SCHED_FLEE_FROM_BEST_SOUND)) &&
		enginerandom && enginerandom->RandomInt(0, 1) == 1 && HaveSequenceForActivity(ACT_RUN_PROTECTED))
		activity = ACT_RUN_PROTECTED;
	activity = BaseClass::NPC_TranslateActivity(activity);
	// For three seconds after its last attack an alert or fighting companion idles angrily. This
	// must precede the readiness table, which has its own rows for ACT_IDLE_ANGRY.
	if (activity == ACT_IDLE && (m_NPCState == NPC_STATE_ALERT || m_NPCState == NPC_STATE_COMBAT) &&
		Now() - m_flLastAttackTime < 3.0f)
		activity = ACT_IDLE_ANGRY;
	return TranslateReadinessActivity(activity);
}

void CNPC_PlayerCompanion::HandleAnimEvent(animevent_t* event)
{
	// Companions reload the moment the animation says so.
	if (event->event == AE_NPC_WEAPON_RELOAD && GetActiveWeapon())
	{
		// The event is fully handled here and does not reach the base class.
		RefillActiveClip(true);
		ClearCondition(COND_NO_SECONDARY_AMMO);
		return;
	}
	BaseClass::HandleAnimEvent(event);
}

// --- weapons -----------------------------------------------------------------------------------------------------

bool CNPC_PlayerCompanion::Weapon_CanUse(CBaseCombatWeapon* weapon)
{
	if (!BaseClass::Weapon_CanUse(weapon))
		return false;
	// One shotgun to a squad.
	return !(weapon && weapon->ClassMatches(gm_iszShotgunClassname)) || NumWeaponsInSquad("weapon_shotgun") == 0;
}

void CNPC_PlayerCompanion::Weapon_Equip(CBaseCombatWeapon* weapon)
{
	BaseClass::Weapon_Equip(weapon);
	// Asked after the base class has equipped the weapon, because the answer depends on the active
	// one.
	m_bReadinessCapable = CanAimStimulated();
}

int CNPC_PlayerCompanion::CalcWeaponProficiency(CBaseCombatWeapon* weapon)
{
	// A null weapon counts as not being the rifle and gets the perfect rating.
	return IsWeaponClass(weapon, "weapon_ar2") ? WEAPON_PROFICIENCY_VERY_GOOD : WEAPON_PROFICIENCY_PERFECT;
}

// --- readiness ---------------------------------------------------------------------------------------------------

bool CNPC_PlayerCompanion::CanAimStimulated()
{
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	// A companion without a weapon, with a rocket launcher or in the precriminal state cannot take
	// the stimulated aiming poses and so stays at the low readiness level.
	if (GlobalStateOn("tamber_precriminal") || !weapon || IsWeaponClass(weapon, "weapon_rpg"))
		return false;
	// Models may carry the pose as a sequence of that name or tagged with the activity; either
	// will do. A negative index means no such sequence.
	if (LookupSequence("ACT_IDLE_AIM_RIFLE_STIMULATED") >= 0)
		return true;
	return HaveSequenceForActivity(ACT_IDLE_AIM_RIFLE_STIMULATED);
}

int CNPC_PlayerCompanion::GetReadinessLevel() const
{
	// Each threshold belongs to the level below it, so a value of exactly READINESS_MEDIUM is
	// still medium. Without the animations the level is low whatever the value.
	if (m_flReadiness <= READINESS_LOW || !m_bReadinessCapable)
		return AIRL_LOW;
	return m_flReadiness <= READINESS_MEDIUM ? AIRL_MEDIUM : AIRL_HIGH;
}

bool CNPC_PlayerCompanion::IsReadinessLocked() const { return Now() < m_flReadinessLockedUntil; }

void CNPC_PlayerCompanion::SetReadinessValue(float value)
{
	// The level is compared before and after, so the small steps of the decay interrupt idling
	// only when they cross a threshold. The lock is not looked at here; callers that respect it
	// check first.
	const int before = GetReadinessLevel();
	m_flReadiness = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
	if (GetReadinessLevel() != before)
		SetCondition(COND_IDLE_INTERRUPT); // idle schedules restart with the new animations
}

void CNPC_PlayerCompanion::SetReadinessLevel(int level, bool overrideLock, bool exact)
{
	if (IsReadinessLocked() && !overrideLock)
		return;
	float target;
	switch (level)
	{
	case AIRL_LOW: target = READINESS_LOW; break;
	case AIRL_MEDIUM: target = READINESS_MEDIUM; break;
	case AIRL_HIGH: target = READINESS_HIGH; break;
	default: DevMsg("ERROR: Bad readiness level\n"); return;
	}
	// Without exact, the level is a minimum: asking for medium leaves a companion that is already
	// high as it is.
	if (exact || m_flReadiness < target)
		SetReadinessValue(target);
}

void CNPC_PlayerCompanion::AddReadiness(float amount, bool overrideLock)
{
	if (IsReadinessLocked() && !overrideLock)
		return;
	// The sum may leave the range; SetReadinessValue brings it back between 0 and 1.
	SetReadinessValue(m_flReadiness + amount);
}

void CNPC_PlayerCompanion::SubtractReadiness(float amount, bool overrideLock)
{
	if (IsReadinessLocked() && !overrideLock)
		return;
	SetReadinessValue(m_flReadiness - amount);
}

void CNPC_PlayerCompanion::UpdateReadiness()
{
	// Read once for the whole pass. While locked, neither stimuli nor decay change the value.
	const bool unlocked = !IsReadinessLocked();
	// Combat noise lifts readiness to medium, and the danger test after it may lift it on to high
	// in the same pass. Neither lowers a higher value.
	if ((HasCondition(COND_HEAR_COMBAT) || HasCondition(COND_HEAR_BULLET_IMPACT)) && unlocked &&
		m_flReadiness < READINESS_MEDIUM)
		SetReadinessValue(READINESS_MEDIUM);
	if ((HasCondition(COND_HEAR_DANGER) || HasCondition(COND_SEE_ENEMY)) && unlocked && m_flReadiness < READINESS_HIGH)
		SetReadinessValue(READINESS_HIGH);
	const float decay = ai_readiness_decay.GetFloat();
	// At the default 120 and a sensitivity of 1, each pass takes off 0.1 / 120, about 0.00083, so
	// going from 1 to 0 takes about 1200 passes. The test for a positive decay also keeps the
	// division valid.
	if (m_flReadiness > 0.0f && decay > 0.0f && unlocked)
		SubtractReadiness((1.0f / decay) * 0.1f * m_flReadinessSensitivity, false);

	if (ai_debug_readiness.GetBool() && g_engineGlobals && g_engineGlobals->maxClients == 1)
	{
		CBasePlayer* player = UTIL_GetLocalPlayer();
		if (!player)
			return;
		Vector right;
		player->EyeVectors(nullptr, &right, nullptr);
		const Vector eye = EyePosition() + Vector(0, 0, 12);
		const struct
		{
			float height;
			int r, g, b;
		} ticks[] = {{0.0f, 255, 255, 255}, {1.2f, 0, 255, 0}, {11.4f, 255, 255, 0}, {12.0f, 255, 0, 0}};
		for (const auto& tick : ticks)
		{
			const Vector base = eye + Vector(0, 0, tick.height);
			DebugOverlay_Line(base, base + right * 4.0f, tick.r, tick.g, tick.b, false, 0.1f);
		}
		DebugOverlay_Line(eye, eye + Vector(0, 0, m_flReadiness * 12.0f), 255, 255, 0, false, 0.1f);
	}
}

int CNPC_PlayerCompanion::TranslateReadinessActivity(int activity)
{
	// A busy behaviour plays its own animations, and companions without a weapon or the aiming
	// poses have no readiness variants to show.
	if (m_ActBusyBehavior.IsActive() || !GetActiveWeapon() || !m_bReadinessCapable)
		return activity;
	const int use = ai_use_readiness.GetInt();
	if (use != 1 && !(use == 2 && (IsInPlayerSquad() || Classify() == CLASS_VITAL_ALLY)))
		return activity;
	const int level = GetReadinessLevel();
	const int aiming = IsAimingWeapon() ? 1 : 0;
	for (const ReadinessActivityRow& row : kReadinessActivities)
		if (row.base == activity && row.level == level && (row.aiming < 0 || row.aiming == aiming))
			return row.result;
	// No row fitted, so the activity is played as it is.
	return activity;
}

void CNPC_PlayerCompanion::RetranslateActivity()
{
	const int translated = TranslateReadinessActivity(GetActivity());
	// Only a real change is requested, so calling this repeatedly does not restart the animation.
	if (translated != GetActivity())
		SetIdealActivity(translated);
}

bool CNPC_PlayerCompanion::IsAimAllowed()
{
	CAI_Squad* squad = GetSquad();
	// The limit on aiming is a matter of squad manners: someone alone or at high readiness ignores
	// it.
	if (!squad || GetReadinessLevel() == AIRL_HIGH)
		return true;
	int aiming = 0;
	int iterator = 0;
	for (CAI_BaseNPC* member = squad->GetFirstMember(&iterator); member; member = squad->GetNextMember(&iterator))
	{
		auto* companion = dynamic_cast<CNPC_PlayerCompanion*>(member);
		// Leaves itself out of the count, so a companion that already aims may keep or change its
		// target. With two others aiming the answer is no.
		if (companion && companion != this && companion->GetAimTarget())
			++aiming;
	}
	return aiming < 2;
}

bool CNPC_PlayerCompanion::IsAimingWeapon()
{
	CBaseEntity* enemy = GetEnemy();
	if (!IsAimAllowed() || (!enemy && !GetAimTarget()))
		return false;
	// An enemy takes precedence over the aim target: if there is one it must be in sight, even
	// when an aim target is set.
	return !enemy || HasCondition(COND_SEE_ENEMY);
}

void CNPC_PlayerCompanion::SetAimTarget(CBaseEntity* target)
{
	// A refused request clears the previous target too. The animation is then chosen again, since
	// aiming is part of the table lookup.
	m_hAimTarget = target && IsAimAllowed() ? target : nullptr;
	RetranslateActivity();
}

void CNPC_PlayerCompanion::ClearAimTarget(const char*)
{
	m_hAimTarget = nullptr;
	RetranslateActivity();
}

// These inputs set the value directly and work even while readiness is locked.
void CNPC_PlayerCompanion::InputSetReadinessLow(InputData&) { SetReadinessValue(READINESS_LOW); }
void CNPC_PlayerCompanion::InputSetReadinessMedium(InputData&) { SetReadinessValue(READINESS_MEDIUM); }
void CNPC_PlayerCompanion::InputSetReadinessHigh(InputData&) { SetReadinessValue(READINESS_HIGH); }

void CNPC_PlayerCompanion::InputLockReadiness(InputData& data)
{
	// An input without a float value releases the lock.
	if (data.value.FieldType() != FIELD_FLOAT)
	{
		m_flReadinessLockedUntil = 0.0f;
		return;
	}
	const float duration = data.value.Float();
	// -1 locks for good and 0 unlocks. Otherwise the lock ends that many seconds from now: 10
	// given at time 50 holds until 60.
	if (duration == -1.0f)
		m_flReadinessLockedUntil = FLT_MAX;
	else if (duration == 0.0f)
		m_flReadinessLockedUntil = 0.0f;
	else
		m_flReadinessLockedUntil = Now() + duration;
}

void CAI_Navigator::SetBigStepGroundEnt(CBaseEntity* entity)
{
	// Null forgets the entity. The world, index 0, is ignored and leaves the earlier one in place.
	if (!entity)
		m_hBigStepGroundEnt.Term();
	else if (entity->entindex() != 0)
		m_hBigStepGroundEnt = entity;
}

// --- joining the player after a level change -------------------------------------------------------------------

namespace
{
// The first search reaches further than those that follow it.
constexpr float TRANSITION_SEARCH_FIRST = 720.0f;
constexpr float TRANSITION_SEARCH_NEXT = 384.0f;
constexpr float TRANSITION_NEAR_PLAYER = 480.0f;
// Seconds a tried point stays unavailable, for this companion's next search and for others
// arriving with it.
constexpr float TRANSITION_HINT_REUSE = 0.5f;
constexpr float TRANSITION_CLEAR_RADIUS = 45.248f; // a clear spot right beside the player
// Solid, window, grate, monster clip, monster and the rest the NPC cannot stand in.
constexpr unsigned int TRANSITION_FIT_MASK = 0x0202400B;
} // namespace

bool CNPC_PlayerCompanion::HasRouteToPoint(const Vector& goal, CBaseEntity* target)
{
	CAI_Pathfinder* pathfinder = GetPathfinder();
	AI_Waypoint_t* route =
		pathfinder ? pathfinder->BuildRoute(GetAbsOrigin(), goal, target, 0.0f, NAV_NONE, false) : nullptr;
	if (!route)
		return false;
	// The route is built just to learn whether one exists, and the caller owns its waypoints, so
	// they are freed at once.
	DeleteAllWaypoints(route);
	return true;
}

bool CNPC_PlayerCompanion::FitsAt(const Vector& position)
{
	// Without a navigator nothing fits, so the transition search rejects the point.
	return GetNavigator() && GetNavigator()->CanFitAt(position, TRANSITION_FIT_MASK, false);
}

void CNPC_PlayerCompanion::InputOutsideTransition(InputData&)
{
	CBasePlayer* player = SinglePlayer();
	if (!player)
		return;
	const char* name = GetEntityName() != STRING_NONE ? STRING(GetEntityName()) : "";
	// Worked out once before the search. A vital ally counts as connected without building a
	// route, so it is never turned away for lack of a path.
	const bool connected = Classify() == CLASS_VITAL_ALLY || HasRouteToPoint(player->GetAbsOrigin(), player);
	const Vector playerOrigin = player->GetAbsOrigin();
	float radius = TRANSITION_SEARCH_FIRST;
	for (CAI_Hint* hint = CAI_HintManager::FindHint(this, HINT_TRANSITION_POINT, bits_HINT_NODE_NEAREST, radius,
													 &playerOrigin);
		 hint; hint = CAI_HintManager::FindHint(this, HINT_TRANSITION_POINT, bits_HINT_NODE_NEAREST, radius,
												&playerOrigin))
	{
		// Taken for a moment, so the next search moves on to another one.
		hint->Lock(this);
		// The delayed unlock is what lets the loop end: each rejected point drops out of the
		// following searches until none is left in range.
		hint->Unlock(TRANSITION_HINT_REUSE);
		radius = TRANSITION_SEARCH_NEXT;
		const Vector spot = hint->GetPosition(GetHullType());
		if (!FitsAt(spot))
			continue;
		const bool near = (GetAbsOrigin() - playerOrigin).Length() <= TRANSITION_NEAR_PLAYER;
		// The costly route search comes last and runs only for a companion that is neither
		// connected to the player nor within 480 units of him.
		if (!connected && !near && !HasRouteToPoint(spot, nullptr))
		{
			DevMsg(2, "NPC \"%s\" failed to teleport to transition a point because there is no path\n", name);
			continue;
		}
		DevMsg(2, "NPC \"%s\" teleported to transition point %d\n", name, hint->GetNodeId());
		Teleport(&spot, nullptr, nullptr);
		return;
	}
	// A vital ally must not be left behind: any clear spot near the player will do, one he sees first.
	Vector spot;
	// The first try asks for a spot in view and the second drops that demand. Other companions
	// stay where they are when no point suits them.
	if (Classify() == CLASS_VITAL_ALLY && (FindClearSpotForNPC(&spot, player->GetLocalOrigin(), this, TRANSITION_CLEAR_RADIUS, true) ||
										   FindClearSpotForNPC(&spot, playerOrigin, this, TRANSITION_CLEAR_RADIUS, false)))
	{
		Teleport(&spot, nullptr, nullptr);
		return;
	}
	DevMsg(2, "NPC \"%s\" failed to find a suitable transition a point\n", name);
}
