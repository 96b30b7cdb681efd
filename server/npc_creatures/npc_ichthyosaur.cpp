// The ichthyosaur: its registration and schedules, what it sees, its bite and
// the hold, and the swimming it does itself each think: steering in its own
// frame toward a point, away from obstacles, the floor and the surface, within
// per-axis limits, a speed cap and a little sway, with its tail and body posed
// from the steering.
#include "server/npc_creatures/npc_ichthyosaur.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/npc_creatures/creature_names.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/water_level.h"

// The health is read once, in Spawn, so a change reaches only creatures spawned afterwards. The
// bite damage is read again at each bite.
ConVar sk_ichthyosaur_health("sk_ichthyosaur_health", "0");
ConVar sk_ichthyosaur_melee_dmg("sk_ichthyosaur_melee_dmg", "0");

namespace
{
using I = CNPC_Ichthyosaur;

constexpr const char* kModel = "models/ichthyosaur.mdl";
constexpr unsigned int kNpcSolidMask = 0x202400b;
// The same bits as kNpcSolidMask except 0x2000000. Only the short floor probe uses it; every hull
// sweep and step uses the wider mask.
constexpr unsigned int kFloorMask = 0x2400b;
constexpr int kClassBullseye = 6;
constexpr int kBloodRed = 247;
constexpr int kMemoryTurning = 0x2000;
constexpr float kArrivalRadius = 64.0f;
constexpr float kFloorProbe = 16.0f;
constexpr float kSurfaceBand = 8.0f;
// ProbePush divides this by the share of the probe that was free, so the push grows as the gap
// closes. ClampSteer later cuts the result to the vertical limit.
constexpr float kPush = 512.0f;
constexpr float kSpeedHolding = 75.0f;
constexpr float kSpeedSlow = 150.0f;
constexpr float kSpeedFull = 500.0f;

struct NamedText
{
	const char* name;
	const char* text;
};

// These are parsed in order, after the symbols have been registered, so the first text can already
// name SCHED_ICH_PATROL_WALK further down. The number behind a path task reaches StartTask as
// flTaskData: a length for the random-node search, a depth in units for the drown node.
// SCHED_ICH_THRASH has an empty interrupt list, so no condition breaks it off.
const NamedText kScheduleTexts[] = {
	{"SCHED_ICH_CHASE_ENEMY",
	 "Schedule SCHED_ICH_CHASE_ENEMY Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_ICH_PATROL_WALK"
	 " TASK_SET_TOLERANCE_DISTANCE 64 TASK_SET_GOAL GOAL:ENEMY TASK_GET_PATH_TO_GOAL PATH:TRAVEL"
	 " TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	 " Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_ENEMY_UNREACHABLE COND_CAN_MELEE_ATTACK1"
	 " COND_TOO_CLOSE_TO_ATTACK COND_LOST_ENEMY COND_TASK_FAILED"},
	{"SCHED_ICH_PATROL_RUN",
	 "Schedule SCHED_ICH_PATROL_RUN Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_COMBAT_FACE"
	 " TASK_SET_TOLERANCE_DISTANCE 64 TASK_SET_ROUTE_SEARCH_TIME 4 TASK_ICH_GET_PATH_TO_RANDOM_NODE 200"
	 " TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	 " Interrupts COND_CAN_MELEE_ATTACK1 COND_GIVE_WAY COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE"},
	{"SCHED_ICH_PATROL_WALK",
	 "Schedule SCHED_ICH_PATROL_WALK Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_COMBAT_FACE"
	 " TASK_SET_TOLERANCE_DISTANCE 64 TASK_SET_ROUTE_SEARCH_TIME 4 TASK_ICH_GET_PATH_TO_RANDOM_NODE 200"
	 " TASK_WALK_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	 " Interrupts COND_CAN_MELEE_ATTACK1 COND_GIVE_WAY COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE"},
	{"SCHED_ICH_DROWN_VICTIM",
	 "Schedule SCHED_ICH_DROWN_VICTIM Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_COMBAT_FACE"
	 " TASK_SET_TOLERANCE_DISTANCE 64 TASK_SET_ROUTE_SEARCH_TIME 4 TASK_ICH_GET_PATH_TO_DROWN_NODE 256"
	 " TASK_WALK_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	 " Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE"},
	{"SCHED_ICH_MELEE_ATTACK1",
	 "Schedule SCHED_ICH_MELEE_ATTACK1 Tasks TASK_ANNOUNCE_ATTACK 1 TASK_MELEE_ATTACK1 0"
	 " Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_ENEMY_OCCLUDED"},
	{"SCHED_ICH_THRASH",
	 "Schedule SCHED_ICH_THRASH Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_COMBAT_FACE"
	 " TASK_SET_TOLERANCE_DISTANCE 64 TASK_SET_ROUTE_SEARCH_TIME 4 TASK_ICH_GET_PATH_TO_RANDOM_NODE 64"
	 " TASK_ICH_THRASH_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 Interrupts"},
};

const CreatureNamedId kActivities[] = {
	{"ACT_ICH_THRASH", &I::ACT_ICH_THRASH},
	{"ACT_ICH_BITE_HIT", &I::ACT_ICH_BITE_HIT},
	{"ACT_ICH_BITE_MISS", &I::ACT_ICH_BITE_MISS},
};

// One id space shared by the symbol table, the text loader and GetClassScheduleIdSpace; all three
// must keep using the same object.
CAI_ClassScheduleIdSpace g_ichthyosaurSpace;

// The symbols only: the texts are loaded one by one below, so that a rejected one is named.
CAI_ClassSchedules& IchthyosaurSymbols()
{
	// Built on the first call and not at program start, so it does not depend on the order in
	// which other files' globals are constructed.
	static CAI_ClassSchedules symbols(
		"CNPC_Ichthyosaur", &g_ichthyosaurSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_ICH_CHASE_ENEMY", I::SCHED_ICH_CHASE_ENEMY},
			{"SCHED_ICH_PATROL_RUN", I::SCHED_ICH_PATROL_RUN},
			{"SCHED_ICH_PATROL_WALK", I::SCHED_ICH_PATROL_WALK},
			{"SCHED_ICH_DROWN_VICTIM", I::SCHED_ICH_DROWN_VICTIM},
			{"SCHED_ICH_MELEE_ATTACK1", I::SCHED_ICH_MELEE_ATTACK1},
			{"SCHED_ICH_THRASH", I::SCHED_ICH_THRASH},
		},
		{
			{"TASK_ICH_GET_PATH_TO_RANDOM_NODE", I::TASK_ICH_GET_PATH_TO_RANDOM_NODE},
			{"TASK_ICH_GET_PATH_TO_DROWN_NODE", I::TASK_ICH_GET_PATH_TO_DROWN_NODE},
			{"TASK_ICH_THRASH_PATH", I::TASK_ICH_THRASH_PATH},
		},
		{}, {});
	return symbols;
}

// The lower bound is applied last. A NaN value fails both comparisons and comes out as low.
float Clamp(float value, float low, float high) { return std::max(low, std::min(value, high)); }
} // namespace

// The numbers are assigned at run time, which is why the code compares them with if and not with
// case labels. They stay -1 until EnsureClassRegistered has run.
int I::ACT_ICH_THRASH = -1, I::ACT_ICH_BITE_HIT = -1, I::ACT_ICH_BITE_MISS = -1;

// The hold is saved as victim and end time together, since PrescheduleThink needs both to end it
// after a restore. The smoothed tail and swim values are saved too, so the pose carries on from
// where it was.
DATA_BEGIN(CNPC_Ichthyosaur)
DATA_FIELD(m_pVictim, FIELD_EHANDLE)
DATA_FIELD(m_vecLastMoveTarget, FIELD_VECTOR)
DATA_FIELD(m_flNextBiteTime, FIELD_FLOAT)
DATA_FIELD(m_flHoldTime, FIELD_FLOAT)
DATA_FIELD(m_flSwimSpeed, FIELD_FLOAT)
DATA_FIELD(m_flTailYaw, FIELD_FLOAT)
DATA_FIELD(m_flTailPitch, FIELD_FLOAT)
DATA_FIELD(m_flNextPingTime, FIELD_FLOAT)
DATA_FIELD(m_flNextGrowlTime, FIELD_FLOAT)
DATA_FIELD(m_bHasMoveTarget, FIELD_BOOLEAN)
DATA_FIELD(m_bIgnoreSurface, FIELD_BOOLEAN)
DATA_END()

QV_ENTITY_FACTORY(npc_ichthyosaur, CNPC_Ichthyosaur);

CNPC_Ichthyosaur::CNPC_Ichthyosaur() { EnsureClassRegistered(); }

bool CNPC_Ichthyosaur::EnsureClassRegistered()
{
	// Holds the schedule manager's load count at the last registration. It starts at -1, and a
	// changed count makes the whole registration run again.
	static int namedAtLoad = -1;
	if (namedAtLoad == g_AI_SchedulesManager.LoadCount())
		return true;
	// Recorded before the work starts, so a nested call during registration returns at once
	// instead of recursing.
	namedAtLoad = g_AI_SchedulesManager.LoadCount();
	RegisterCreatureActivities(kActivities);
	// The texts are parsed only when the symbol table reports true here. The caller gets true on
	// either path.
	if (!IchthyosaurSymbols().EnsureLoaded())
		return true;
	// A rejected text ends the loading; the class still counts as loaded, and a missing schedule is the AI
	// core's to handle.
	for (const NamedText& schedule : kScheduleTexts)
		if (!g_AI_SchedulesManager.LoadSchedulesFromBuffer("CNPC_Ichthyosaur", schedule.text, &g_ichthyosaurSpace))
			break;
	return true;
}

bool CNPC_Ichthyosaur::AreClassSchedulesLoaded() { return EnsureClassRegistered(); }

CAI_ClassScheduleIdSpace* CNPC_Ichthyosaur::GetClassScheduleIdSpace()
{
	// Registering first means that a caller never receives the id space before registration has
	// been attempted for the current load.
	EnsureClassRegistered();
	return &g_ichthyosaurSpace;
}

// --- spawning and senses ------------------------------------------------------------------------------------------

void CNPC_Ichthyosaur::Precache()
{
	PrecacheModel(kModel);
	for (const char* sound : {"NPC_Ichthyosaur.Bite", "NPC_Ichthyosaur.BiteMiss", "NPC_Ichthyosaur.AttackGrowl"})
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

void CNPC_Ichthyosaur::Spawn()
{
	Precache();
	SetModel(kModel);
	SetHullType(HULL_LARGE_CENTERED);
	SetHullSizeNormal();
	SetDefaultEyeOffset();
	if (GetNavigator())
		GetNavigator()->SetNavType(NAV_FLY);
	SetState(NPC_STATE_NONE);
	SetBloodColor(kBloodRed);
	SetHealth(sk_ichthyosaur_health.GetInt());
	SetMaxHealth(GetHealth());
	// This is the cosine of half the viewing angle: -0.707 is about 135 degrees to each side,
	// leaving a blind wedge of about 90 degrees behind.
	m_flFieldOfView = -0.707f;
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_STEP);
	AddFlag(FL_FLY | 0x200000);
	m_flGroundSpeed = kSpeedFull;
	m_bIgnoreSurface = false;
	m_flSwimSpeed = m_flTailYaw = m_flTailPitch = 0.0f;
	// The tests for a running hold or bite delay ask whether the time is later than now, so
	// starting all of them at now means no hold and a first bite without a wait.
	m_flNextBiteTime = m_flHoldTime = m_flNextPingTime = m_flNextGrowlTime = Now();
	CapabilitiesClear();
	CapabilitiesAdd(bits_CAP_MOVE_FLY | 0x80000);
	InitializeNPC();
	// Set before InitializeNPC and once more after it, so the creature ends up flying whatever the
	// initialization does to the navigation type.
	if (GetNavigator())
		GetNavigator()->SetNavType(NAV_FLY);
	if (GetSenses())
		GetSenses()->SetDistLook(1024.0f);
	SetBlocksLineOfSight(false);
}

bool CNPC_Ichthyosaur::FVisible(CBaseEntity* entity, int traceMask, CBaseEntity** blocker)
{
	// It sees only what is as deep in water as itself.
	if (!entity || entity->GetWaterLevel() != GetWaterLevel())
		return false;
	// Goes straight to CBaseEntity and skips any visibility rule of the classes between. When the
	// water levels differ, the early return leaves blocker unwritten.
	return CBaseEntity::FVisible(entity, traceMask, blocker);
}

float CNPC_Ichthyosaur::MaxYawSpeed()
{
	const int ideal = GetIdealActivity();
	if (ideal == ACT_MELEE_ATTACK1 || ideal == ACT_ICH_THRASH)
		return 16.0f;
	// The turn limit grows with speed, 0.002 being one over kSpeedFull: 4 at rest, 7.9 at the
	// holding speed of 75 and 30 at 500. Biting and thrashing use the fixed 16 above instead.
	return 4.0f + 26.0f * GetAbsVelocity().Length() * 0.002f;
}

void CNPC_Ichthyosaur::AdjustTowardEntity(CBaseEntity* entity, Vector* position)
{
	// Moves the point by the entity's eye offset, so a path aimed at its origin leads to eye
	// height.
	if (entity && position)
		*position += entity->EyePosition() - entity->GetAbsOrigin();
}

float CNPC_Ichthyosaur::GetReasonableDistance() const { return 2.0f * AI_HullWidth(GetHullType()); }

void CNPC_Ichthyosaur::HandleAnimEvent(animevent_t* event)
{
	if (event->event == ICH_AE_BITE)
		Bite();
	else if (event->event == ICH_AE_GROWL)
		EmitSound("NPC_Ichthyosaur.AttackGrowl");
}

int CNPC_Ichthyosaur::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	// Being hurt makes it let go, but only while a hold is running. The damage itself is passed on
	// to the base class in both cases.
	if (m_flHoldTime > Now())
	{
		ReleaseVictim();
		// Must follow ReleaseVictim, which sets an eight-second delay; this shortens it to two. In
		// the other order the eight seconds would stand.
		m_flNextBiteTime = Now() + 2.0f;
		SetSchedule(SCHED_ICH_THRASH);
	}
	return BaseClass::OnTakeDamage_Alive(info);
}

// --- decisions ----------------------------------------------------------------------------------------------------

bool CNPC_Ichthyosaur::TouchingBottom()
{
	// Sweeps its own bounding box 8 units down. Anything solid under kNpcSolidMask counts as
	// bottom, not just the world.
	TraceResult trace;
	UTIL_TraceHull(GetAbsOrigin(), GetAbsOrigin() - Vector(0, 0, 8), CollisionProp()->OBBMins(),
				   CollisionProp()->OBBMaxs(), kNpcSolidMask, this, 0, &trace);
	return trace.fraction < 1.0f;
}

void CNPC_Ichthyosaur::PrescheduleThink()
{
	if (m_flNextPingTime < Now())
		m_flNextPingTime = Now() + EngineRandomFloat(3.0f, 8.0f);
	if ((GetState() == NPC_STATE_ALERT || GetState() == NPC_STATE_COMBAT) && m_flNextGrowlTime < Now())
		m_flNextGrowlTime = Now() + EngineRandomFloat(2.0f, 6.0f);
	// Both ends of the range can come up, so this is one think in eleven. The bubbles come from a
	// box half the size of the hull.
	if (EngineRandomInt(0, 10) == 0)
	{
		const Vector mins = AI_HullMins(GetHullType()) * 0.5f;
		const Vector maxs = AI_HullMaxs(GetHullType()) * 0.5f;
		UTIL_Bubbles(GetAbsOrigin() + mins, GetAbsOrigin() + maxs, 1);
	}
	if (GetWaterLevel() < 2)
	{
		DevMsg(2, "Came out of water\n");
		// Stranded on something solid, it is put back into the thrash schedule on each think and
		// given a small upward speed. The sideways velocity is kept, so it can still slide back
		// toward water.
		if (TouchingBottom())
		{
			SetSchedule(SCHED_ICH_THRASH);
			Vector velocity = GetAbsVelocity();
			velocity.z = 8.0f;
			SetAbsVelocity(velocity);
		}
	}
	// A victim that no longer exists ends the hold at once.
	if (!m_pVictim.Get() && m_flHoldTime > Now() && m_pVictim.IsValid())
		ReleaseVictim();
	if (m_pVictim.Get())
	{
		// While the hold lasts, Bite is called every think. Its own delay spaces the actual bites
		// two to four seconds apart.
		if (m_flHoldTime < Now())
			ReleaseVictim();
		else
			Bite();
	}
}

int CNPC_Ichthyosaur::SelectSchedule()
{
	if (GetState() != NPC_STATE_COMBAT)
		return BaseClass::SelectSchedule();
	// The order of these tests is the priority. A running hold comes before everything, and a
	// pending bite delay comes before the melee condition, so after a bite it swims off on patrol
	// until the delay is over even with the enemy in reach.
	if (m_flHoldTime > Now())
		return SCHED_ICH_DROWN_VICTIM;
	if (m_flNextBiteTime > Now())
		return SCHED_PATROL_RUN;
	if (HasCondition(COND_CAN_MELEE_ATTACK1))
		return SCHED_MELEE_ATTACK1;
	return SCHED_CHASE_ENEMY;
}

int CNPC_Ichthyosaur::TranslateSchedule(int scheduleType)
{
	// SelectSchedule and the base class can go on naming the general schedules; the swimming
	// versions are put in their place here. SCHED_ICH_DROWN_VICTIM is already specific and falls
	// through to the base.
	switch (scheduleType)
	{
	case SCHED_CHASE_ENEMY:
		return SCHED_ICH_CHASE_ENEMY;
	case SCHED_PATROL_RUN:
		return SCHED_ICH_PATROL_RUN;
	case SCHED_PATROL_WALK:
		return SCHED_ICH_PATROL_WALK;
	case SCHED_MELEE_ATTACK1:
		return SCHED_ICH_MELEE_ATTACK1;
	default:
		return BaseClass::TranslateSchedule(scheduleType);
	}
}

void CNPC_Ichthyosaur::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_MELEE_ATTACK1:
		SetPlaybackRate(1.0f);
		BaseClass::StartTask(task);
		break;
	case TASK_ICH_GET_PATH_TO_RANDOM_NODE:
	{
		CAI_Navigator* navigator = GetNavigator();
		const float length = task->flTaskData;
		CBaseEntity* enemy = GetEnemy();
		// Looks for a node around the enemy first, and around itself if there is no enemy or that
		// search fails. Only when both fail does the task fail, which sends the schedule to its
		// SCHED_COMBAT_FACE fallback.
		bool routed = enemy && navigator && navigator->SetRandomGoal(enemy->GetLocalOrigin(), length);
		if (!routed && navigator)
			routed = navigator->SetRandomGoal(length);
		if (routed)
			TaskComplete();
		else
			TaskFail(FAIL_NO_REACHABLE_NODE);
		break;
	}
	case TASK_ICH_GET_PATH_TO_DROWN_NODE:
	{
		// The goal lies straight below the creature by the task's number, 256 units in the drown
		// schedule, so a held victim is pulled down.
		const Vector drown = GetLocalOrigin() - Vector(0, 0, task->flTaskData);
		AI_NavGoal_t goal(GOALTYPE_LOCATION, drown, -1, -1.0f, 0x388, nullptr);
		if (!GetNavigator() || !GetNavigator()->SetGoal(goal, 2))
			TaskFail(FAIL_NO_ROUTE);
		else
			TaskComplete();
		break;
	}
	case TASK_ICH_THRASH_PATH:
		// UpdateGroundSpeed and MaxYawSpeed both test for this activity, so choosing it also
		// brings the slow swim and the fixed turn limit.
		if (GetNavigator())
			GetNavigator()->SetMovementActivity(ACT_ICH_THRASH);
		TaskComplete();
		break;
	default:
		BaseClass::StartTask(task);
		break;
	}
}

void CNPC_Ichthyosaur::RunTask(const ScheduleTask* task)
{
	// StartTask has already completed or failed these two, so there is nothing left to run, and
	// the base class is not handed tasks that belong to this one.
	if (task->iTask == TASK_ICH_GET_PATH_TO_RANDOM_NODE || task->iTask == TASK_ICH_GET_PATH_TO_DROWN_NODE)
		return;
	BaseClass::RunTask(task);
}

int CNPC_Ichthyosaur::MeleeAttack1Conditions(float, float distance)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return COND_NONE;
	// Aims at where the enemy will be in one second at its smoothed velocity. Both the facing test
	// and the reach below use that point, while the 128-unit test uses the distance passed in.
	const Vector predicted = enemy->GetAbsOrigin() + enemy->GetSmoothedVelocity();
	Vector toward = predicted - GetAbsOrigin();
	const float reach = toward.Length();
	NormalizeVector(toward);
	Vector forward;
	AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
	// A dot product of 0.8 allows about 37 degrees off the nose.
	if (DotProduct(forward, toward) < 0.8f)
		return COND_NOT_FACING_ATTACK;
	// Within half a second of its own travel the bite may start early: at speed 500, a predicted
	// point 240 units off qualifies even if the enemy is now 300 away. A slow creature has to rely
	// on the 128-unit test.
	if (reach <= GetAbsVelocity().Length() * 0.5f)
		return COND_CAN_MELEE_ATTACK1;
	if (distance > 128.0f)
		return COND_TOO_FAR_TO_ATTACK;
	return COND_CAN_MELEE_ATTACK1;
}

// --- the bite and the hold ----------------------------------------------------------------------------------------

float CNPC_Ichthyosaur::PlayerBiteDamage(float damage, int waterLevel, bool holding, int health, int maxHealth)
{
	// Out of water the damage is never raised. In water a held player takes triple at any health,
	// a free one only from half health up: with a damage of 20 and a maximum of 100, health 50
	// costs 60 and health 49 costs 20.
	if (waterLevel >= 1 && (holding || static_cast<float>(health) >= static_cast<float>(maxHealth) * 0.5f))
		return damage * 3.0f;
	return damage;
}

void CNPC_Ichthyosaur::Bite()
{
	// The animation event and the per-think call during a hold both come through here, so this one
	// delay limits them together.
	if (m_flNextBiteTime > Now())
		return;
	CBaseEntity* victim = nullptr;
	CBaseEntity* enemy = GetEnemy();
	// An enemy of this class is bitten directly, with no reach test. Everything else must be hit
	// by the forward hull sweep of 108 units.
	if (enemy && enemy->Classify() == kClassBullseye)
		victim = enemy;
	else
		victim = CheckTraceHullAttackForward(108.0f, Vector(-32, -32, -32), Vector(32, 32, 32), 0, DMG_CLUB, 1.0f,
											 false);
	// A miss leaves m_flNextBiteTime alone, so the next call may try again at once.
	if (!victim)
	{
		if (GetActivity() == ACT_MELEE_ATTACK1)
			SetActivity(ACT_ICH_BITE_MISS);
		EmitSound("NPC_Ichthyosaur.BiteMiss");
		return;
	}

	CTakeDamageInfo info(this, this, static_cast<float>(sk_ichthyosaur_melee_dmg.GetInt()), DMG_CLUB);
	CBasePlayer* player = victim->IsPlayer() ? ToBasePlayer(victim) : nullptr;
	if (player)
		info.SetDamage(PlayerBiteDamage(info.GetDamage(), player->GetWaterLevel(), m_flHoldTime >= Now(),
										player->GetHealth(), player->GetMaxHealth()));
	CalculateMeleeDamageForce(&info, GetAbsVelocity(), victim->GetAbsOrigin(), 1.0f);
	victim->TakeDamage(info);
	if (player)
	{
		color32 red = {64, 0, 0, 255};
		UTIL_ScreenFade(player, red, 0.5f, 0.0f, 1);
		const QAngle angles = player->GetLocalAngles();
		const float pitchJolt = static_cast<float>(EngineRandomInt(25, 60));
		const float yawJolt = static_cast<float>(EngineRandomInt(25, 60));
		// Turns the view by 25 to 60 degrees in pitch and in yaw and levels the roll. The entity's
		// angles and the eye angles get the same value so that they agree.
		const QAngle jolted(angles.x + pitchJolt, angles.y + yawJolt, 0.0f);
		player->SetLocalAngles(jolted);
		player->SnapEyeAngles(jolted);
	}
	m_flNextBiteTime = Now() + EngineRandomFloat(2.0f, 4.0f);
	const Vector at = victim->GetAbsOrigin();
	UTIL_Bubbles(at - Vector(32, 32, 32), at + Vector(32, 32, 0), EngineRandomInt(16, 32));
	EmitSound("NPC_Ichthyosaur.Bite");
	// Only a bite made during the attack animation switches to the hit activity. Bites during a
	// hold leave the swimming animation running.
	if (GetActivity() == ACT_MELEE_ATTACK1)
		SetActivity(ACT_ICH_BITE_HIT);
}

void CNPC_Ichthyosaur::EnsnareVictim(CBaseEntity* victim)
{
	// The hold borrows the barnacle's grab interaction. An id of zero or less is treated as
	// unusable, and a victim that refuses the interaction is not held.
	if (!victim || g_interactionBarnacleGrab <= 0)
		return;
	CBaseCombatCharacter* character = victim->GetCombatCharacter();
	if (!character || !character->DispatchInteraction(g_interactionBarnacleGrab, nullptr, this))
		return;
	// A player is held until two seconds before the air runs out, but for at least three seconds:
	// with 12 seconds of air left the hold lasts 10, with 4 left it lasts 3.
	if (CBasePlayer* player = victim->IsPlayer() ? ToBasePlayer(victim) : nullptr)
		m_flHoldTime = std::max(Now() + 3.0f, player->m_AirFinished - 2.0f);
	else
		m_flHoldTime = Now() + 4.0f;
	m_pVictim = victim;
	// Keeps the victim, carried just in front, from blocking the creature's way. ReleaseVictim
	// takes the flag off again, so a hold must end through it.
	victim->AddSolidFlags(SOLIDF_NOT_SOLID);
	SetSchedule(SCHED_ICH_DROWN_VICTIM);
}

void CNPC_Ichthyosaur::ReleaseVictim()
{
	// The victim may already be gone. The interaction and the solid flag are then skipped, but the
	// handle and both timers are still reset.
	CBaseEntity* victim = m_pVictim.Get();
	CBaseCombatCharacter* character = victim ? victim->GetCombatCharacter() : nullptr;
	if (character && g_interactionBarnacleRelease > 0)
		character->DispatchInteraction(g_interactionBarnacleRelease, nullptr, this);
	if (victim)
		victim->RemoveSolidFlags(SOLIDF_NOT_SOLID);
	m_pVictim = nullptr;
	m_flNextBiteTime = Now() + 8.0f;
	// Set slightly into the past because Bite counts a hold time equal to now as still holding.
	m_flHoldTime = Now() - 0.1f;
}

void CNPC_Ichthyosaur::DragVictim(float stepLength)
{
	CBaseEntity* victim = m_pVictim.Get();
	if (!victim)
	{
		ReleaseVictim();
		return;
	}
	Vector forward, up;
	AnglesToVectors(GetAbsAngles(), &forward, nullptr, &up);
	const float halfWidth = (CollisionProp()->OBBMaxs().y - CollisionProp()->OBBMins().y) * 0.5f;
	// The victim is carried ahead of the nose and a quarter as far up. The coming step is included
	// because DoMovement places the victim before it moves itself. With a half width of 20 and a
	// step of 5, that is 75 units forward and 18.75 up.
	const Vector place = GetAbsOrigin() + (forward + up * 0.25f) * (halfWidth + stepLength + 50.0f);
	TraceResult trace;
	UTIL_TraceEntity(this, victim->GetAbsOrigin(), place, kNpcSolidMask, &trace);
	// The way to the new place must be wholly free. Any obstruction ends the hold instead of
	// leaving the victim partway.
	if (trace.fraction == 1.0f && trace.m_pEnt != static_cast<IHandleEntity*>(this))
		UTIL_SetOrigin(victim, trace.endpos, false);
	else
		ReleaseVictim();
}

// --- swimming -----------------------------------------------------------------------------------------------------

float CNPC_Ichthyosaur::ProbePush(float fraction)
{
	// A probe that starts in the way would push without bound: it counts as a hundredth of the way.
	return kPush / std::max(fraction, 0.01f);
}

float CNPC_Ichthyosaur::PitchForVelocity(float verticalSpeed, float speed)
{
	// A standstill or a non-finite input gives a level pitch, which keeps a division by zero or a
	// NaN out of the angles.
	if (speed <= 0.0f || !std::isfinite(speed) || !std::isfinite(verticalSpeed))
		return 0.0f;
	// After the speed cap the vertical part may be the larger: the ratio is kept to what arcsine takes.
	return -std::asin(Clamp(verticalSpeed / speed, -1.0f, 1.0f)) * (180.0f / 3.14159265358979f);
}

void CNPC_Ichthyosaur::UpdateGroundSpeed()
{
	const int ideal = GetIdealActivity();
	// Tested before the activity because the drown schedule walks its path; the other way round, a
	// held victim would be dragged at 150 instead of 75.
	if (m_flHoldTime > Now())
		m_flGroundSpeed = kSpeedHolding;
	else if (ideal == ACT_WALK || ideal == ACT_ICH_THRASH)
		m_flGroundSpeed = kSpeedSlow;
	else
		m_flGroundSpeed = kSpeedFull;
}

bool CNPC_Ichthyosaur::OverrideMove(float interval)
{
	UpdateGroundSpeed();
	// Keeps swimming toward the target last stored by SwimToWaypoint. Before there is one, its own
	// position stands in, at distance zero. Returning true tells the caller that the move has been
	// handled.
	DoMovement(interval, m_bHasMoveTarget ? m_vecLastMoveTarget : GetLocalOrigin(), true);
	return true;
}

void CNPC_Ichthyosaur::SwimToWaypoint(float interval)
{
	UpdateGroundSpeed();
	CAI_Navigator* navigator = GetNavigator();
	if (!navigator || !navigator->IsGoalActive())
		return;
	Vector target = navigator->GetCurWaypointPos();
	const bool arrive = navigator->CurWaypointIsGoal();
	// Chasing the enemy, it swims at where the enemy is going when the way there is open.
	CBaseEntity* enemy = GetEnemy();
	if (enemy && navigator->GetGoalTarget() == enemy)
	{
		// Leads the enemy by half a second of its smoothed velocity. The sweep ignores the enemy
		// itself, and if anything else is in the way the navigator's waypoint stays the target.
		const Vector lead = enemy->GetAbsOrigin() + enemy->GetSmoothedVelocity() * 0.5f;
		TraceResult trace;
		UTIL_TraceHull(GetAbsOrigin(), lead, AI_HullMins(GetHullType()), AI_HullMaxs(GetHullType()), kNpcSolidMask, enemy, 0,
					   &trace);
		if (trace.fraction == 1.0f)
			target = lead;
	}
	DoMovement(interval, target, arrive);
	// Kept for OverrideMove, which has no waypoint of its own to steer by.
	m_vecLastMoveTarget = target;
	m_bHasMoveTarget = true;
}

void CNPC_Ichthyosaur::DoMovement(float interval, const Vector& target, bool arrive)
{
	Forget(kMemoryTurning);
	Vector forward, right, up;
	AnglesToVectors(GetAbsAngles(), &forward, &right, &up);

	Vector steering;
	CBaseEntity* enemy = GetEnemy();
	// During the attack it seeks the enemy and ignores the path target, with no slowing on
	// arrival.
	if (GetActivity() == ACT_MELEE_ATTACK1 && enemy)
		SteerSeek(enemy->GetAbsOrigin(), steering);
	else if (arrive)
		SteerArrive(target, steering);
	else
		SteerSeek(target, steering);

	Vector correction;
	// The correction replaces the steering and is not added to it, so for that step avoiding comes
	// before reaching the target.
	if (SteerAvoidObstacles(GetAbsVelocity(), forward, right, up, correction))
		steering = correction;

	Vector local;
	ClampSteer(steering, local, forward, right, up);
	// The limits from ClampSteer work as accelerations, since the clamped steering is scaled by
	// the interval. Clamping has to come first for that to hold.
	ApplyAbsVelocityImpulse(steering * interval);

	Vector velocity = GetAbsVelocity();
	float speed = velocity.Length();
	if (speed > m_flGroundSpeed)
	{
		velocity *= m_flGroundSpeed / speed;
		speed = m_flGroundSpeed;
	}
	// The sway goes into the distance moved but not into the stored velocity; otherwise it would
	// build up from think to think.
	Vector moved = velocity;
	AddSwimNoise(moved);
	SetPoses(local, speed);
	if (m_pVictim.Get())
		DragVictim((moved * interval).Length());
	if (!WalkStepMove(moved * interval, kNpcSolidMask))
	{
		// After a blocked step it tries half the distance and also keeps only half the velocity,
		// so it loses speed against an obstacle: a step of 50 becomes 25, and 500 becomes 250.
		WalkStepMove(moved * interval * 0.5f, kNpcSolidMask);
		velocity *= 0.5f;
	}
	SetAbsVelocity(velocity);
}

void CNPC_Ichthyosaur::SteerSeek(const Vector& target, Vector& steering)
{
	Vector direction = target - GetLocalOrigin();
	NormalizeVector(direction);
	// Steering is the change from the present velocity to the wanted one. Swimming at 300 straight
	// toward the target with a ground speed of 500 gives 200 forward.
	steering = direction * m_flGroundSpeed - GetAbsVelocity();
}

void CNPC_Ichthyosaur::SteerArrive(const Vector& target, Vector& steering)
{
	Vector toward = target - GetLocalOrigin();
	const float distance = toward.Length();
	const float desiredSpeed = std::min(distance / kArrivalRadius * m_flGroundSpeed, m_flGroundSpeed);
	Vector desired;
	// Beyond the radius the ratio is above one, so the minimum is always the full ground speed:
	// 128 units away at 500 gives min(1000, 500). The test also keeps a distance of zero out of
	// the division.
	if (distance > kArrivalRadius)
		desired = toward * (desiredSpeed / distance);
	steering = desired - GetAbsVelocity();
}

bool CNPC_Ichthyosaur::SteerAvoidObstacles(const Vector& velocity, const Vector&, const Vector&, const Vector&,
										   Vector& correction)
{
	correction.Init();
	bool applies = false;
	const Vector origin = GetAbsOrigin();
	TraceResult trace;
	// Sweeps its box along one second of the current velocity, so it looks further ahead the
	// faster it swims.
	UTIL_TraceHull(origin, origin + velocity, CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), kNpcSolidMask,
				   this, 0, &trace);
	CBaseEntity* enemy = GetEnemy();
	// An enemy in the way is the thing to reach, so nothing is corrected. This return also skips
	// the floor and surface checks.
	if (enemy && trace.m_pEnt == static_cast<IHandleEntity*>(enemy))
		return false;
	if (trace.fraction < 1.0f)
	{
		CBaseEntity* hit = UTIL_EntityFromHandle(trace.m_pEnt);
		const float speed = velocity.Length();
		if (hit && hit->IsNPC())
		{
			DevMsg(2, "Avoiding an NPC\n");
			const Vector offset = trace.endpos - origin;
			Vector away = CrossProduct(CrossProduct(offset, velocity), velocity);
			NormalizeVector(away);
			correction = away * (trace.fraction > 0.0f ? speed / trace.fraction : 1000.0f * speed);
			applies = true;
		}
		else
		{
			DevMsg(2, "Avoiding the world\n");
			// Starting inside something gives no usable distance to divide by. The ordinary
			// steering is kept, and the floor and surface checks are skipped.
			if (trace.fraction == 0.0f)
				return false;
			// Pushes along the normal of the surface it would hit, harder the nearer it is: speed
			// 300 with a quarter of the way free gives 1200.
			correction = trace.plane.normal * (speed / trace.fraction);
			applies = true;
		}
	}

	TraceResult floor;
	UTIL_TraceLine(origin, origin - Vector(0, 0, kFloorProbe), kFloorMask, this, 0, &floor);
	if (floor.fraction < 1.0f)
	{
		// With the floor 4 units below, the fraction is 0.25 and the push 2048. At contact the
		// fraction counts as 0.01, giving 51200.
		correction.z += ProbePush(floor.fraction);
		applies = true;
	}
	if (!m_bIgnoreSurface)
	{
		const float surface = UTIL_WaterLevel(origin, origin.z, origin.z + kSurfaceBand);
		// The share of the 8-unit band above the origin that is still water. A surface 2 units up
		// gives 0.25 and a downward push of 2048; a share of one means the surface is not within
		// the band. In shallow water this and the floor push partly cancel.
		const float share = (surface - origin.z) / kSurfaceBand;
		if (share < 1.0f)
		{
			correction.z -= ProbePush(share);
			applies = true;
		}
	}
	return applies;
}

void CNPC_Ichthyosaur::ClampSteer(Vector& steering, Vector& local, const Vector& forward, const Vector& right,
								  const Vector& up)
{
	// Each axis is limited on its own, so a strong demand on one does not shrink the others,
	// though the direction may change. The three vectors must be perpendicular unit vectors for
	// the sum below to rebuild the steering.
	const float f = Clamp(DotProduct(steering, forward), -kSteerForward, kSteerForward);
	const float r = Clamp(DotProduct(steering, right), -kSteerRight, kSteerRight);
	const float u = Clamp(DotProduct(steering, up), -kSteerUp, kSteerUp);
	steering = forward * f + right * r + up * u;
	// The same limited values in the creature's own frame, which SetPoses turns into tail and
	// roll.
	local.Init(f, r, u);
}

void CNPC_Ichthyosaur::AddSwimNoise(Vector& velocity)
{
	Vector right, up;
	AnglesToVectors(GetAbsAngles(), nullptr, &right, &up);
	// A slow swing of up to 2 units per second along each of the two axes, with a full cycle about
	// every 6.3 seconds.
	velocity += (right + up) * (2.0f * std::sin(Now()));
}

void CNPC_Ichthyosaur::SetPoses(const Vector& local, float speed)
{
	float scale, rate;
	if (GetIdealActivity() == ACT_WALK)
	{
		scale = 0.5f;
		rate = speed / kSpeedSlow * 0.5f;
	}
	else
	{
		scale = 1.0f;
		rate = speed / kSpeedFull;
	}
	// Steering forward speeds up the swimming pose and steering back slows it. At speed 250 and
	// not walking the rate is 0.5: full forward steering gives 1, full backward gives 0, which is
	// raised to 0.25 so the motion never stops.
	float p = local.x != 0.0f ? rate * scale * (1.0f + local.x / kSteerForward) : rate;
	p = Clamp(p, 0.25f, 1.0f);
	const float tailPitch = Clamp(-local.z * 90.0f / kSteerUp, -90.0f, 90.0f);
	const float tailYaw = Clamp(-local.y / kSteerRight, -90.0f, 90.0f);
	const float roll = 25.0f * local.y / kSteerRight;
	// Each call moves a fifth of the way to the new value: from 0 toward 1 it goes 0.2, 0.36,
	// 0.488. The blend counts calls and not seconds, so the think rate decides how quickly the
	// pose follows.
	m_flTailYaw = 0.8f * m_flTailYaw + 0.2f * tailYaw;
	m_flTailPitch = 0.8f * m_flTailPitch + 0.2f * tailPitch;
	m_flSwimSpeed = 0.8f * m_flSwimSpeed + 0.2f * p;
	SetPoseParameter(0, m_flSwimSpeed);
	SetPoseParameter(1, m_flTailYaw);
	SetPoseParameter(2, m_flTailPitch);
	if (GetActivity() == ACT_RUN || GetActivity() == ACT_WALK)
		ResetSequenceInfo();

	const Vector facing = GetAbsOrigin() + GetAbsVelocity();
	float yaw = CalcIdealYaw(facing);
	// Brings the yaw into 0 up to 360 in steps of 1/65536 of a turn. The mask also wraps
	// negatives: -90 becomes -16384, then 49152, which is 270.
	const int steps = static_cast<int>(yaw * 65536.0f / 360.0f) & 0xFFFF;
	yaw = static_cast<float>(steps) * 360.0f / 65536.0f;
	if (GetMotor())
		GetMotor()->SetIdealYawAndUpdate(yaw, -2.0f);

	// DoMovement stores the capped velocity only after this call, so the vertical part here is
	// uncapped while speed is capped. That is how their ratio can pass one.
	const float pitchTarget = PitchForVelocity(GetAbsVelocity().z, speed);
	QAngle angles = GetLocalAngles();
	// Pitch moves a fifth of the way per call and roll a tenth, so it banks more slowly than it
	// noses up or down. Yaw is left to the motor above.
	angles.x = 0.8f * angles.x + 0.2f * pitchTarget;
	angles.z = 0.9f * angles.z + 0.1f * roll;
	SetLocalAngles(angles);
}
