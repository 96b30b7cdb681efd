// The birds: registration and schedules, spawning, what scares them, their
// tasks on the ground (walks, hops, evasion) and in the air (take-off, random
// flight, flight to a perch or a named entity), their own flight steering with
// obstacle deflection and banking, and the seagull's and pigeon's differences.
#include "server/npc_creatures/npc_crow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/npc_creatures/creature_names.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"
#include "shared/gameplay/takedamageinfo.h"

// Drives birds through AI schedules whose tasks pass control between animation events and a custom
// flight mover. On the ground, SelectSchedule turns enemy distance, damage, sounds and the FlyAway
// input into a schedule; StartTask and RunTask pick the goal, and the take-off animation event
// calls Takeoff, which switches to flying. From then on OverrideMove steers through FlyStep until
// m_bReachedMoveGoal is set, and then lands the bird. The flying flag, navigator type and movement
// capabilities must change together, since schedule choice, movement and activities all depend on
// them. Seagull and pigeon reuse this, changing the model, type and some sounds.
ConVar sk_crow_health("sk_crow_health", "1");
ConVar sk_crow_melee_dmg("sk_crow_melee_dmg", "0");
ConVar birds_debug("birds_debug", "0");

namespace
{
using C = CNPC_Crow;

constexpr unsigned int kCrowNpcSolidMask = 0x202400b;
constexpr unsigned int kVisionMask = 0x200400b;
constexpr int kCollisionGroupBird = 24;
constexpr int kCapMoveGround = 0x1;
constexpr int kHintCrowPerch = 700;
constexpr int kDamagePhysgun = 0x800000;
constexpr int kClassZombie = 19;
// Units per second. FlyStep also uses it as a distance: closer to the last waypoint than this,
// about one second of flight, the landing animation is requested.
constexpr float kFlySpeed = 220.0f;
constexpr float kMaxHopSpeed = 650.0f;

// Precache walks this list, so a sound emitted anywhere below has to be named here as well.
const char* const kSounds[] = {"NPC_Crow.Hop",	 "NPC_Crow.Squawk", "NPC_Crow.Gib",		"NPC_Crow.Idle",
							   "NPC_Crow.Alert", "NPC_Crow.Die",	"NPC_Crow.Pain",	"NPC_Crow.Flap",
							   "NPC_Seagull.Pain", "NPC_Seagull.Idle", "NPC_Pigeon.Idle"};

// Each comma ends one schedule; the pieces between are joined by the language, so the leading
// space in a continued piece keeps two words from running together. Failures chain: walking,
// running or hopping away falls back to flying away, that to SCHED_CROW_FLY_FAIL, which drops the
// bird and ends in an idle walk. The flight schedules have an empty interrupt list, so no
// condition cuts them short, while walking away leaves out COND_CROW_ENEMY_TOO_CLOSE, the
// condition that started it.
const char* const kCrowScheduleTexts[] = {
	"Schedule SCHED_CROW_IDLE_WALK Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_IDLE_STAND"
	" TASK_CROW_PICK_RANDOM_GOAL 0 TASK_GET_PATH_TO_SAVEPOSITION 0 TASK_WALK_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" TASK_WAIT_PVS 0"
	" Interrupts COND_CROW_FORCED_FLY COND_PROVOKED COND_CROW_ENEMY_TOO_CLOSE COND_NEW_ENEMY COND_HEAVY_DAMAGE"
	" COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_HEAR_COMBAT",
	"Schedule SCHED_CROW_WALK_AWAY Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CROW_FLY_AWAY"
	" TASK_CROW_PICK_EVADE_GOAL 0 TASK_GET_PATH_TO_SAVEPOSITION 0 TASK_WALK_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" Interrupts COND_CROW_FORCED_FLY COND_CROW_ENEMY_WAY_TOO_CLOSE COND_NEW_ENEMY COND_HEAVY_DAMAGE"
	" COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_HEAR_COMBAT",
	"Schedule SCHED_CROW_RUN_AWAY Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CROW_FLY_AWAY"
	" TASK_CROW_PICK_EVADE_GOAL 0 TASK_GET_PATH_TO_SAVEPOSITION 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" Interrupts COND_CROW_FORCED_FLY COND_CROW_ENEMY_WAY_TOO_CLOSE COND_NEW_ENEMY COND_HEAVY_DAMAGE"
	" COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_HEAR_COMBAT",
	"Schedule SCHED_CROW_HOP_AWAY Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CROW_FLY_AWAY TASK_STOP_MOVING 0"
	" TASK_CROW_PICK_EVADE_GOAL 0 TASK_FACE_IDEAL 0 TASK_CROW_HOP 0"
	" Interrupts COND_CROW_FORCED_FLY COND_HEAVY_DAMAGE COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER"
	" COND_HEAR_COMBAT",
	"Schedule SCHED_CROW_IDLE_FLY Tasks TASK_FIND_HINTNODE 0 TASK_GET_PATH_TO_HINTNODE 0 TASK_WAIT_FOR_MOVEMENT 0"
	" Interrupts",
	"Schedule SCHED_CROW_FLY_AWAY Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CROW_FLY_FAIL TASK_STOP_MOVING 0"
	" TASK_FIND_HINTNODE 0 TASK_GET_PATH_TO_HINTNODE 0 TASK_CROW_TAKEOFF 0 TASK_WAIT_FOR_MOVEMENT 0 Interrupts",
	"Schedule SCHED_CROW_FLY Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CROW_FLY_FAIL TASK_STOP_MOVING 0"
	" TASK_CROW_TAKEOFF 0 TASK_CROW_FLY 0 Interrupts",
	"Schedule SCHED_CROW_FLY_FAIL Tasks TASK_CROW_FALL_TO_GROUND 0 TASK_SET_SCHEDULE SCHEDULE:SCHED_CROW_IDLE_WALK"
	" Interrupts",
	"Schedule SCHED_CROW_BARNACLED Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_HOP"
	" TASK_CROW_WAIT_FOR_BARNACLE_KILL 0 Interrupts",
};

// The strings are the names looked up at registration, and the pointers say which static member
// receives each id.
const CreatureNamedId kCrowActivities[] = {
	{"ACT_CROW_TAKEOFF", &C::ACT_CROW_TAKEOFF},
	{"ACT_CROW_SOAR", &C::ACT_CROW_SOAR},
	{"ACT_CROW_LAND", &C::ACT_CROW_LAND},
};
const CreatureNamedId kEvents[] = {
	{"AE_CROW_HOP", &C::AE_CROW_HOP},
	{"AE_CROW_FLY", &C::AE_CROW_FLY},
	{"AE_CROW_TAKEOFF", &C::AE_CROW_TAKEOFF},
};

CAI_ClassScheduleIdSpace g_crowSpace;

CAI_ClassSchedules& CrowSchedules()
{
	// Built on the first call, so it does not depend on the order in which static objects of
	// different source files are constructed. Every schedule, task and condition named in the
	// texts above must either be paired with its id here or belong to the base class.
	static CAI_ClassSchedules schedules(
		"CNPC_Crow", &g_crowSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_CROW_IDLE_WALK", C::SCHED_CROW_IDLE_WALK},
			{"SCHED_CROW_IDLE_FLY", C::SCHED_CROW_IDLE_FLY},
			{"SCHED_CROW_WALK_AWAY", C::SCHED_CROW_WALK_AWAY},
			{"SCHED_CROW_RUN_AWAY", C::SCHED_CROW_RUN_AWAY},
			{"SCHED_CROW_HOP_AWAY", C::SCHED_CROW_HOP_AWAY},
			{"SCHED_CROW_FLY_AWAY", C::SCHED_CROW_FLY_AWAY},
			{"SCHED_CROW_FLY", C::SCHED_CROW_FLY},
			{"SCHED_CROW_FLY_FAIL", C::SCHED_CROW_FLY_FAIL},
			{"SCHED_CROW_BARNACLED", C::SCHED_CROW_BARNACLED},
		},
		{
			{"TASK_CROW_FIND_FLYTO_NODE", C::TASK_CROW_FIND_FLYTO_NODE},
			{"TASK_CROW_TAKEOFF", C::TASK_CROW_TAKEOFF},
			{"TASK_CROW_FLY", C::TASK_CROW_FLY},
			{"TASK_CROW_PICK_RANDOM_GOAL", C::TASK_CROW_PICK_RANDOM_GOAL},
			{"TASK_CROW_PICK_EVADE_GOAL", C::TASK_CROW_PICK_EVADE_GOAL},
			{"TASK_CROW_HOP", C::TASK_CROW_HOP},
			{"TASK_CROW_FALL_TO_GROUND", C::TASK_CROW_FALL_TO_GROUND},
			{"TASK_CROW_PREPARE_TO_FLY_RANDOM", C::TASK_CROW_PREPARE_TO_FLY_RANDOM},
			{"TASK_CROW_WAIT_FOR_BARNACLE_KILL", C::TASK_CROW_WAIT_FOR_BARNACLE_KILL},
		},
		{
			{"COND_CROW_ENEMY_TOO_CLOSE", C::COND_CROW_ENEMY_TOO_CLOSE},
			{"COND_CROW_ENEMY_WAY_TOO_CLOSE", C::COND_CROW_ENEMY_WAY_TOO_CLOSE},
			{"COND_CROW_FORCED_FLY", C::COND_CROW_FORCED_FLY},
			{"COND_CROW_BARNACLED", C::COND_CROW_BARNACLED},
		},
		std::vector<const char*>(std::begin(kCrowScheduleTexts), std::end(kCrowScheduleTexts)));
	return schedules;
}
} // namespace

// These hold -1 until registration fills them in, so they must not be compared or played before
// EnsureClassRegistered has run.
int C::ACT_CROW_TAKEOFF = -1, C::ACT_CROW_SOAR = -1, C::ACT_CROW_LAND = -1;
int C::AE_CROW_HOP = -1, C::AE_CROW_FLY = -1, C::AE_CROW_TAKEOFF = -1;

// Clock values are declared FIELD_TIME and the stuck-check position FIELD_POSITION_VECTOR instead
// of plain floats and vectors, so that a restore can adjust them to the new clock and place. A new
// member that must survive a save needs its own line here.
DATA_BEGIN(CNPC_Crow)
DATA_FIELD(m_flGroundIdleMoveTime, FIELD_TIME)
DATA_FIELD(m_bOnJeep, FIELD_BOOLEAN)
DATA_FIELD(m_flEnemyDist, FIELD_FLOAT)
DATA_FIELD(m_nMorale, FIELD_INTEGER)
DATA_FIELD(m_bReachedMoveGoal, FIELD_BOOLEAN)
DATA_FIELD(m_flHopStartZ, FIELD_FLOAT)
DATA_FIELD(m_vDesiredTarget, FIELD_VECTOR)
DATA_FIELD(m_vCurrentTarget, FIELD_VECTOR)
DATA_FIELD(m_flSoarTime, FIELD_TIME)
DATA_FIELD(m_bSoar, FIELD_BOOLEAN)
DATA_FIELD(m_bPlayedLoopingSound, FIELD_BOOLEAN)
DATA_FIELD(m_iBirdType, FIELD_INTEGER)
DATA_FIELD(m_vLastStoredOrigin, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flLastStuckCheck, FIELD_TIME)
DATA_FIELD(m_flDangerSoundTime, FIELD_TIME)
DATA_INPUTFUNC(FIELD_STRING, "FlyAway", InputFlyAway)
DATA_END()

QV_ENTITY_FACTORY(npc_crow, CNPC_Crow);
QV_ENTITY_FACTORY(npc_seagull, CNPC_Seagull);
QV_ENTITY_FACTORY(npc_pigeon, CNPC_Pigeon);

// Registering in the constructor means the schedule and activity ids exist before any bird can
// spawn or think.
CNPC_Crow::CNPC_Crow() { EnsureClassRegistered(); }

bool CNPC_Crow::EnsureClassRegistered()
{
	static int namedAtLoad = -1;
	return EnsureCreatureClassLoaded(namedAtLoad, CrowSchedules(), kCrowActivities, std::size(kCrowActivities), kEvents,
									 std::size(kEvents));
}

bool CNPC_Crow::AreClassSchedulesLoaded() { return EnsureClassRegistered(); }

CAI_ClassScheduleIdSpace* CNPC_Crow::GetClassScheduleIdSpace()
{
	EnsureClassRegistered();
	return &g_crowSpace;
}

// --- spawning -------------------------------------------------------------------------------------------------

void CNPC_Crow::Precache()
{
	BaseClass::Precache();
	// All three models are loaded whichever bird is spawned, so one crow also makes the seagull
	// and pigeon models available.
	for (const char* model : {"models/crow.mdl", "models/pigeon.mdl", "models/seagull.mdl"})
		PrecacheModel(model);
	for (const char* sound : kSounds)
		PrecacheScriptSound(sound);
}

// The order matters: the model is settled before Precache and SetModel, capabilities are cleared
// before SetFlyingState adds its own, and the bird type is written last, so a derived class has to
// set its type after calling this.
void CNPC_Crow::Spawn()
{
	CBaseEntity::Spawn();
	SetBlocksLineOfSight(false);
	// A model that is already set, by the map or by a derived Spawn, is kept; the crow is only the
	// fallback.
	if (!m_pModelName)
		m_pModelName = "models/crow.mdl";
	Precache();
	SetModel(m_pModelName);
	SetHealth(sk_crow_health.GetInt());
	SetMaxHealth(GetHealth());
	SetHullType(HULL_TINY);
	SetHullSizeNormal();
	SetSolid(SHAPE_BBOX);
	SetMoveType(MOVETYPE_STEP);
	// The field of view is a cosine, so -1 covers the full circle and nothing can come up behind
	// the bird unseen.
	m_flFieldOfView = -1.0f;
	SetViewOffset(Vector(6, 0, 11));
	m_flGroundIdleMoveTime = Now() + EngineRandomFloat(0.0f, 5.0f);
	SetBloodColor(247);
	SetState(NPC_STATE_NONE);
	m_nMorale = EngineRandomInt(0, 12);
	SetCollisionGroup(kCollisionGroupBird);
	CapabilitiesClear();
	SetFlyingState((m_spawnflags & SF_CROW_FLYING) ? FLYSTATE_FLYING : FLYSTATE_GROUND);
	AddClassRelationship(kClassZombie, 4, 0);
	m_bSoar = false;
	m_bOnJeep = false;
	m_flSoarTime = Now();
	InitializeNPC();
	// Repeated after InitializeNPC because SetFlyingState sets the navigator type only if a
	// navigator already exists at that point.
	if (GetNavigator())
		GetNavigator()->SetNavType(IsFlying() ? NAV_FLY : NAV_GROUND);
	m_iBirdType = BIRDTYPE_CROW;
	// The world origin stands for no position recorded yet: the first check in flight finds a
	// different place and merely stores it.
	m_vLastStoredOrigin = vec3_origin;
	m_flLastStuckCheck = Now();
	m_flDangerSoundTime = Now();
	SetGoalEnt(nullptr);
}

// Switches everything that makes the bird a flier or a walker in one go. A state other than flying
// or ground takes the walker branch too, but keeps its pitch, roll and stored position.
void CNPC_Crow::SetFlyingState(int state)
{
	CAI_Navigator* navigator = GetNavigator();
	if (state == FLYSTATE_FLYING)
	{
		SetGroundEntity(nullptr);
		AddFlag(FL_FLY);
		if (navigator)
			navigator->SetNavType(NAV_FLY);
		CapabilitiesRemove(kCapMoveGround);
		CapabilitiesAdd(bits_CAP_MOVE_FLY);
		SetMoveType(MOVETYPE_STEP);
		// Starts the stuck check afresh and gives the bird three seconds to get moving before
		// OverrideMove compares positions.
		m_vLastStoredOrigin = GetAbsOrigin();
		m_flLastStuckCheck = Now() + 3.0f;
	}
	else
	{
		if (state == FLYSTATE_GROUND)
		{
			// Flight leaves pitch and bank in the angles; only the yaw is kept, so the bird stands
			// level.
			SetAbsAngles(QAngle(0, GetAbsAngles().y, 0));
			m_vLastStoredOrigin = vec3_origin;
		}
		RemoveFlag(FL_FLY);
		if (navigator)
			navigator->SetNavType(NAV_GROUND);
		CapabilitiesRemove(bits_CAP_MOVE_FLY);
		CapabilitiesAdd(kCapMoveGround);
		SetMoveType(MOVETYPE_STEP);
	}
	// Any change of state also delays the next idle walk by 5 to 10 seconds.
	m_flGroundIdleMoveTime = Now() + EngineRandomFloat(5.0f, 10.0f);
}

// --- what scares it -------------------------------------------------------------------------------------------

void CNPC_Crow::GatherEnemyConditions(CBaseEntity* enemy)
{
	// Measured in three dimensions and kept for SelectSchedule. The two ranges overlap: an enemy
	// at 300 units sets both conditions, one at 700 only COND_CROW_ENEMY_TOO_CLOSE.
	m_flEnemyDist = (GetAbsOrigin() - enemy->GetAbsOrigin()).Length();
	if (m_flEnemyDist < 512.0f)
		SetCondition(COND_CROW_ENEMY_WAY_TOO_CLOSE);
	if (m_flEnemyDist < 1024.0f)
		SetCondition(COND_CROW_ENEMY_TOO_CLOSE);
	BaseClass::GatherEnemyConditions(enemy);
}

// The first match wins, so the order of the tests is the order of priority. Conditions that are
// answered here are mostly cleared as well, or the same alarm would choose the schedule again next
// time.
int CNPC_Crow::SelectSchedule()
{
	if (HasCondition(COND_CROW_BARNACLED))
		return SCHED_CROW_BARNACLED;
	// This reads the navigator type, not the flying flag, which is why the path task below puts
	// the old type back for a bird still on the ground.
	if (GetNavigator() && GetNavigator()->GetNavType() == NAV_FLY)
		return SCHED_CROW_IDLE_FLY;
	if (HasCondition(COND_CROW_FORCED_FLY))
	{
		ClearCondition(COND_CROW_FORCED_FLY);
		return SCHED_CROW_FLY_AWAY;
	}
	// A bird without ground under it takes off, except on a jeep or during the first two seconds
	// of the clock.
	if (!(GetFlags() & FL_ONGROUND) && Now() > 2.0f && !m_bOnJeep)
		return SCHED_CROW_FLY_AWAY;
	if (HasCondition(COND_LIGHT_DAMAGE) || HasCondition(COND_HEAVY_DAMAGE))
		return SCHED_CROW_FLY_AWAY;
	// Once frightened by a sound the bird ignores further ones for 10 seconds. FlyStep pushes the
	// same time 5 seconds ahead, so it does not bolt again at once after landing.
	if (m_flDangerSoundTime <= Now() && (HasCondition(COND_HEAR_DANGER) || HasCondition(COND_HEAR_COMBAT)))
	{
		m_flDangerSoundTime = Now() + 10.0f;
		return SCHED_CROW_FLY_AWAY;
	}
	if (HasCondition(COND_CROW_ENEMY_WAY_TOO_CLOSE))
	{
		ClearCondition(COND_CROW_ENEMY_WAY_TOO_CLOSE);
		m_nMorale = 0;
		return SCHED_CROW_FLY_AWAY;
	}
	// The sound timer also holds back this milder alarm, but not the closer one above. An enemy at
	// 700 units reaches this point and makes the bird walk away.
	if (HasCondition(COND_CROW_ENEMY_TOO_CLOSE) && m_flDangerSoundTime <= Now())
	{
		ClearCondition(COND_CROW_ENEMY_TOO_CLOSE);
		if (m_bOnJeep)
		{
			m_nMorale = 0;
			return SCHED_CROW_FLY_AWAY;
		}
		if (m_flEnemyDist > 400.0f)
			return SCHED_CROW_WALK_AWAY;
		if (m_flEnemyDist > 300.0f)
		{
			m_nMorale -= 1;
			return SCHED_CROW_RUN_AWAY;
		}
	}
	const NPC_STATE state = GetState();
	if ((state == NPC_STATE_IDLE || state == NPC_STATE_ALERT || state == NPC_STATE_COMBAT) && !IsFlying())
	{
		// Between idle walks the bird simply stands; each walk sets the next one 10 to 20 seconds
		// ahead.
		if (m_bOnJeep || Now() < m_flGroundIdleMoveTime)
			return SCHED_IDLE_STAND;
		m_flGroundIdleMoveTime = Now() + EngineRandomFloat(10.0f, 20.0f);
		return SCHED_CROW_IDLE_WALK;
	}
	return BaseClass::SelectSchedule();
}

// --- tasks ----------------------------------------------------------------------------------------------------

void CNPC_Crow::StartTask(const ScheduleTask* task)
{
	CAI_Navigator* navigator = GetNavigator();
	switch (task->iTask)
	{
	case TASK_GET_PATH_TO_HINTNODE:
	{
		// A goal that is the bird itself would give a route to nowhere, so it is dropped and a
		// perch is used instead.
		if (GetGoalEnt() == this)
			SetGoalEnt(nullptr);
		if (CBaseEntity* goal = GetGoalEnt())
		{
			// Flying is switched on before the route is requested, so the navigator plans it for a
			// flier. A named goal takes precedence over a perch, and the hint is released so that
			// FlyStep does not steer back to it.
			SetFlyingState(FLYSTATE_FLYING);
			CreateRouteToEntity(goal);
			m_bReachedMoveGoal = false;
			TaskComplete();
			SetHintNode(nullptr);
			break;
		}
		if (CAI_Hint* hint = GetHintNode())
		{
			// A perch is reached by air: the route is asked for as a flier.
			const NavigationKind oldType = navigator ? navigator->GetNavType() : NAV_GROUND;
			const int oldCaps = CapabilitiesGet();
			if (navigator)
				navigator->SetNavType(NAV_FLY);
			CapabilitiesAdd(bits_CAP_MOVE_FLY);
			AI_NavGoal_t goal(hint->GetPosition(this));
			if (!navigator || !navigator->SetGoal(goal))
				SetHintNode(nullptr);
			// A bird still standing gets its former navigator type and capabilities back, because
			// it becomes a flier only at the take-off event. Left at NAV_FLY, SelectSchedule would
			// treat it as airborne.
			if (!IsFlying())
			{
				if (navigator)
					navigator->SetNavType(oldType);
				if (!(oldCaps & bits_CAP_MOVE_FLY))
					CapabilitiesRemove(bits_CAP_MOVE_FLY);
			}
		}
		// The hint doubles as the result: it was set to null above if no route was found, and it
		// is also null if there was no perch to begin with.
		if (GetHintNode())
		{
			m_bReachedMoveGoal = false;
			TaskComplete();
		}
		else
		{
			TaskFail(FAIL_NO_ROUTE);
		}
		break;
	}
	case TASK_FIND_HINTNODE:
		// With a goal entity no perch is needed, so the task succeeds without a search. A hint
		// already held is likewise reused.
		if (GetGoalEnt())
		{
			TaskComplete();
			break;
		}
		if (!GetHintNode())
			SetHintNode(CAI_HintManager::FindHint(this, kHintCrowPerch, 18, 10000.0f));
		if (GetHintNode())
			TaskComplete();
		else
			TaskFail(FAIL_NO_HINT_NODE);
		break;
	case TASK_CROW_TAKEOFF:
		if (EngineRandomInt(1, 4) == 1)
			AlertSound();
		PlayFlapSound();
		SetIdealActivity(ACT_CROW_TAKEOFF);
		break;
	case TASK_CROW_FLY:
	{
		// Adding 360 first keeps the remainder from going negative, as % keeps the sign in C++:
		// -90 becomes 270, and 180 stays 180. The climb comes to between 22 and 110 units per
		// second.
		const float yaw = static_cast<float>((EngineRandomInt(-180, 180) + 360) % 360);
		const float climb = EngineRandomFloat(0.1f, 0.5f);
		const float radians = yaw * 3.14159265358979f / 180.0f;
		SetAbsVelocity(Vector(std::cos(radians) * kFlySpeed, std::sin(radians) * kFlySpeed, climb * kFlySpeed));
		SetIdealActivity(ACT_FLY);
		m_bSoar = false;
		m_flSoarTime = Now() + EngineRandomFloat(2.0f, 5.0f);
		break;
	}
	case TASK_CROW_PICK_RANDOM_GOAL:
	{
		const float x = EngineRandomFloat(-48, 48);
		const float y = EngineRandomFloat(-48, 48);
		m_vSavePosition = GetLocalOrigin() + Vector(x, y, 0);
		TaskComplete();
		break;
	}
	case TASK_CROW_PICK_EVADE_GOAL:
	{
		CBaseEntity* enemy = GetEnemy();
		if (!enemy)
		{
			TaskFail("No enemy");
			break;
		}
		Vector from = enemy->GetAbsOrigin();
		// The enemy is treated as being at the bird's own height, so the escape is purely
		// horizontal. With the enemy at (0, 0, 64), the bird at (300, 0, 0) and a roll of 10, the
		// goal is 42 units further on, at (342, 0, 0).
		from.z = GetAbsOrigin().z;
		Vector away = GetAbsOrigin() - from;
		NormalizeVector(away);
		m_vSavePosition = GetAbsOrigin() + away * static_cast<float>(EngineRandomInt(0, 32) + 32);
		// The hop schedule runs TASK_FACE_IDEAL right after this task and relies on the yaw set
		// here.
		if (GetMotor())
			GetMotor()->SetIdealYawToTargetWithNoise(m_vSavePosition, 0.0f);
		TaskComplete();
		break;
	}
	case TASK_CROW_HOP:
		SetIdealActivity(ACT_HOP);
		m_flHopStartZ = GetLocalOrigin().z;
		break;
	case TASK_CROW_FALL_TO_GROUND:
		// Only the movement mode changes here. RunTask waits for the ground and then calls
		// SetFlyingState, which also levels the body.
		RemoveFlag(FL_FLY);
		if (navigator)
			navigator->SetNavType(NAV_GROUND);
		CapabilitiesRemove(bits_CAP_MOVE_FLY);
		CapabilitiesAdd(kCapMoveGround);
		SetMoveType(MOVETYPE_STEP);
		m_flGroundIdleMoveTime = Now() + EngineRandomFloat(5.0f, 10.0f);
		break;
	case TASK_CROW_WAIT_FOR_BARNACLE_KILL:
		break;
	default:
		BaseClass::StartTask(task);
		break;
	}
}

void CNPC_Crow::RunTask(const ScheduleTask* task)
{
	CAI_Navigator* navigator = GetNavigator();
	switch (task->iTask)
	{
	case TASK_CROW_TAKEOFF:
		// The animation event that lifts the bird needs an active goal to aim at, so without one
		// the task fails instead of waiting for a flight that cannot start.
		if (navigator && navigator->IsGoalActive())
		{
			if (GetMotor())
				GetMotor()->SetIdealYawToTargetWithNoise(navigator->GetCurWaypointPos(), 0.0f);
		}
		else
		{
			TaskFail(FAIL_NO_ROUTE);
			break;
		}
		if (IsSequenceFinished())
		{
			TaskComplete();
			SetIdealActivity(ACT_FLY);
			m_bSoar = false;
			m_flSoarTime = Now() + EngineRandomFloat(2.0f, 5.0f);
		}
		break;
	case TASK_CROW_FLY:
		if (GetMotor())
			GetMotor()->SetIdealYawToTargetWithNoise(GetAbsOrigin() + GetAbsVelocity(), 0.0f);
		break;
	case TASK_CROW_HOP:
		if (IsSequenceFinished())
		{
			TaskComplete();
			SetIdealActivity(ACT_IDLE);
		}
		// Once below its starting height the bird looks 32 units down. With nothing there it has
		// gone over an edge and the hop ends. Otherwise the threshold drops to the surface found:
		// at height 90 with a fraction of 0.5 it becomes 74, so the trace is not repeated until
		// the bird is lower than that.
		if (GetAbsOrigin().z < m_flHopStartZ && !(GetFlags() & FL_ONGROUND))
		{
			TraceResult trace;
			UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() - Vector(0, 0, 32), kVisionMask, this,
						   kCollisionGroupBird, &trace);
			if (trace.fraction == 1.0f)
				TaskComplete();
			else
				m_flHopStartZ = GetAbsOrigin().z - trace.fraction * 32.0f;
		}
		break;
	case TASK_CROW_FALL_TO_GROUND:
		if (GetFlags() & FL_ONGROUND)
		{
			SetFlyingState(FLYSTATE_GROUND);
			TaskComplete();
		}
		break;
	case TASK_CROW_WAIT_FOR_BARNACLE_KILL:
		// The flinch timer is borrowed to space the squawks 0.5 to 2 seconds apart. The task does
		// not complete itself here.
		if (m_flNextFlinchTime < Now())
		{
			m_flNextFlinchTime = Now() + EngineRandomFloat(0.5f, 2.0f);
			EmitSound("NPC_Crow.Squawk");
		}
		break;
	default:
		BaseClass::RunTask(task);
		break;
	}
}

// --- animation events and hops --------------------------------------------------------------------------------

Vector CNPC_Crow::HopVelocity(const Vector& from, const Vector& to, float gravity)
{
	// Keeps the square root and the division below valid when gravity is zero or negative.
	gravity = std::max(gravity, 1.0f);
	const Vector toward = to - from;
	const float distance = toward.Length();
	// This is the launch speed that rises to a quarter of the distance. For 64 units at gravity
	// 600 it is the square root of 19200, about 139, with a peak of 16 units.
	const float vertical = std::sqrt(2.0f * gravity * 0.25f * distance);
	// A hop of no length goes straight up: there is nothing to divide the way by.
	Vector velocity = vertical > 0.0f ? toward * (gravity / vertical) : Vector(0, 0, 0);
	// Replaces whatever height difference came with the scaled way. In the example the sideways
	// speed is 64 * 600 / 139, about 277, and the total of about 310 stays under the cap.
	velocity.z = vertical;
	const float speed = velocity.Length();
	// Scaling the whole vector shortens the hop but keeps its direction.
	if (speed > kMaxHopSpeed)
		velocity *= kMaxHopSpeed / speed;
	return velocity;
}

void CNPC_Crow::Hop()
{
	// The bird is released from its ground and raised one unit before the launch speed is set, and
	// the hop is measured from that raised position.
	SetGroundEntity(nullptr);
	SetAbsOrigin(GetAbsOrigin() + Vector(0, 0, 1));
	const Vector velocity = HopVelocity(GetAbsOrigin(), m_vSavePosition, CreatureGravity());
	m_nMorale = std::max(0, m_nMorale - EngineRandomInt(1, 6));
	EmitSound("NPC_Crow.Hop");
	SetAbsVelocity(velocity);
}

// The animations decide the moment of movement: the hop and take-off tasks only start a sequence,
// and the speed is applied when its event arrives here.
void CNPC_Crow::HandleAnimEvent(animevent_t* event)
{
	if (event->event == AE_CROW_TAKEOFF)
	{
		if (GetNavigator() && GetNavigator()->IsGoalActive())
			Takeoff(GetNavigator()->GetCurWaypointPos());
		return;
	}
	if (event->event == AE_CROW_HOP)
	{
		Hop();
		return;
	}
	if (event->event == AE_CROW_FLY)
	{
		SetActivity(ACT_FLY);
		m_bSoar = false;
		m_flSoarTime = Now() + EngineRandomFloat(3.0f, 5.0f);
		return;
	}
	BaseClass::HandleAnimEvent(event);
}

void CNPC_Crow::Takeoff(const Vector& target)
{
	// The world origin is taken to mean no target, so the bird stays on the ground.
	if (target == vec3_origin)
		return;
	SetAbsOrigin(GetAbsOrigin() + Vector(0, 0, 1));
	Vector direction = target - GetAbsOrigin();
	NormalizeVector(direction);
	SetFlyingState(FLYSTATE_FLYING);
	QAngle angles;
	VectorToAngles(direction, angles);
	SetAbsAngles(angles);
	// A slower start than cruising speed; FlyStep sets the velocity anew on its next step.
	SetAbsVelocity(direction * 170.0f);
}

// --- flight ---------------------------------------------------------------------------------------------------

void CNPC_Crow::CreateRouteToEntity(CBaseEntity* target)
{
	if (!target || !GetNavigator())
		return;
	AI_NavGoal_t goal(GOALTYPE_TARGETENT, target->GetAbsOrigin(), ACT_FLY, -1.0f, 0, target);
	if (!GetNavigator()->SetGoal(goal))
		DevWarning(2, "Can't Create Route!\n");
}

// Returning true means the bird's movement has been dealt with here; false leaves a bird on the
// ground to the ordinary walking code.
bool CNPC_Crow::OverrideMove(float interval)
{
	CAI_Navigator* navigator = GetNavigator();
	if (navigator && navigator->IsGoalActive() && navigator->GetPath()->CurWaypointNavType() == NAV_FLY &&
		navigator->GetNavType() != NAV_FLY)
		navigator->SetNavType(NAV_FLY);
	if (!IsFlying())
	{
		// Taking off, the bird keeps its place until its wings lift it (the take-off event): moved along its
		// flight route as a walker, its walk would replace the take-off animation and it would never fly.
		const ScheduleTask* task = GetTask();
		return task && task->iTask == TASK_CROW_TAKEOFF;
	}
	// Only these three schedules suit a bird in the air, so any other is replaced and the flying
	// state is set up again.
	if (!IsCurSchedule(SCHED_CROW_IDLE_FLY) && !IsCurSchedule(SCHED_CROW_FLY_AWAY) && !IsCurSchedule(SCHED_CROW_FLY))
	{
		SetSchedule(SCHED_CROW_FLY);
		SetFlyingState(FLYSTATE_FLYING);
		SetIdealActivity(ACT_FLY);
	}
	if (navigator && navigator->IsGoalActive())
	{
		// After the first delay, positions are compared once a second. Both an unchanged position
		// and zero velocity are required, so a bird that is merely blocked but still has speed
		// survives.
		if (m_flLastStuckCheck <= Now())
		{
			if (GetAbsOrigin() == m_vLastStoredOrigin && GetAbsVelocity() == vec3_origin)
			{
				// Stuck in the air where it cannot move at all: it dies rather than hang there.
				CTakeDamageInfo info(this, this, static_cast<float>(GetHealth()), 0);
				GuessDamageForce(&info, Vector(0, 0, -0.1f), GetAbsOrigin());
				TakeDamage(info);
				return false;
			}
			m_vLastStoredOrigin = GetAbsOrigin();
			m_flLastStuckCheck = Now() + 1.0f;
		}
		// FlyStep sets this flag on arrival, so landing begins on the following call. The path
		// task clears it for each new route.
		if (!m_bReachedMoveGoal)
		{
			SetIdealActivity(ACT_FLY);
			FlyStep(interval);
			return true;
		}
	}
	// At the goal, or with nowhere to go: it lands.
	SetIdealActivity(ACT_CROW_LAND);
	RemoveFlag(FL_FLY);
	if (navigator)
		navigator->SetNavType(NAV_GROUND);
	CapabilitiesRemove(bits_CAP_MOVE_FLY);
	CapabilitiesAdd(kCapMoveGround);
	SetMoveType(MOVETYPE_STEP);
	m_flGroundIdleMoveTime = Now() + EngineRandomFloat(5.0f, 10.0f);
	CompleteMovementTask();
	return true;
}

void CNPC_Crow::FlyStep(float interval)
{
	// Limits the distance covered by a single step after a long pause between thinks.
	interval = std::min(interval, 1.0f);
	m_flDangerSoundTime = Now() + 5.0f;
	CAI_Navigator* navigator = GetNavigator();
	if (!navigator || !navigator->IsGoalActive())
	{
		SetAbsVelocity(vec3_origin);
		return;
	}
	Vector moveGoal = navigator->GetCurWaypointPos();
	if (!navigator->CurWaypointIsGoal())
	{
		AI_ProgressFlyPathParams_t params;
		params.collisionMask = kCrowNpcSolidMask;
		params.waypointTolerance = 32.0f;
		params.simplifyDist = 100.0f;
		params.goalTolerance = 12.0f;
		// This may move on to a later waypoint, so the goal position has to be read again
		// afterwards.
		navigator->AdvanceFlyRoute(params);
		moveGoal = navigator->GetCurWaypointPos();
	}
	const float distance = (moveGoal - GetAbsOrigin()).Length();
	Vector heading;
	AnglesToVectors(GetAbsAngles(), &heading, nullptr, nullptr);
	// When the waypoint has just changed, it is only remembered, and this step still steers by the
	// previous direction. From the next step on, the direction is recomputed from the bird's
	// position.
	if (moveGoal != m_vDesiredTarget)
	{
		m_vDesiredTarget = moveGoal;
	}
	else
	{
		m_vCurrentTarget = m_vDesiredTarget - GetAbsOrigin();
		NormalizeVector(m_vCurrentTarget);
	}
	// The share of the way the heading turns towards the target in one step: a flat 0.25 beyond
	// 256 units, and closer in rising as the distance shrinks, for example 0.5 at 128 units and
	// 0.75 at 64.
	const float turn = distance <= 256.0f ? 1.0f - distance / 256.0f : 0.25f;
	heading += (m_vCurrentTarget - heading) * turn;

	const float step = interval * kFlySpeed;
	// The waypoint counts as reached when this step would pass it. With an interval of 0.1 a step
	// is 22 units, so at 20 units the bird moves on to the next waypoint or marks the goal as
	// reached.
	if (distance < step)
	{
		if (navigator->IsGoalActive() && !navigator->CurWaypointIsGoal())
			navigator->AdvancePath();
		else
			m_bReachedMoveGoal = true;
	}
	// On the way to a perch, the straight flight to the current waypoint is tested at every step,
	// and a new route to the perch is requested when it is blocked.
	if (CAI_Hint* hint = GetHintNode())
	{
		AIMoveTrace_t moveTrace;
		if (GetMoveProbe() &&
			!GetMoveProbe()->TestMoveByNavType(NAV_FLY, GetAbsOrigin(), navigator->GetCurWaypointPos(),
												kCrowNpcSolidMask, navigator->GetGoalTarget(), 100.0f, 0, &moveTrace))
			navigator->SetGoal(AI_NavGoal_t(hint->GetPosition(this)));
	}
	// Blending two directions shortens the vector: halfway between two at right angles it is 0.71
	// long, which would slow the bird from 220 to about 156.
	NormalizeVector(heading);
	Vector deflected;
	if (ProbeFlyObstacle(heading, step, &deflected))
		heading = deflected;

	SetAbsVelocity(heading * kFlySpeed);
	// OverrideMove asked for ACT_FLY just before this step, so the request here is the later one
	// and wins.
	if (GetAbsVelocity() != vec3_origin && navigator->CurWaypointIsGoal() && distance < kFlySpeed)
		SetIdealActivity(ACT_CROW_LAND);

	QAngle angles;
	VectorToAngles(heading, angles);
	Vector right;
	AnglesToVectors(QAngle(angles.x, angles.y, 0.0f), nullptr, &right, nullptr);
	// The bank follows how far the goal lies to the side in units: half a unit gives 22.5 degrees,
	// and one unit or more reaches the limit of 45.
	angles.z = std::max(-45.0f, std::min(45.0f, 45.0f * DotProduct(right, moveGoal - GetAbsOrigin())));
	SetAbsAngles(angles);
}

// Sweeps the bird's own box along the coming step. False means the way is free and leaves
// deflected untouched. A heading of (1, 0, 0) meeting a surface with normal (-0.6, 0.8, 0) becomes
// (0.64, 0.48, 0), and (0.8, 0.6, 0) once normalized.
bool CNPC_Crow::ProbeFlyObstacle(const Vector& heading, float distance, Vector* deflected)
{
	TraceResult trace;
	UTIL_TraceHull(GetAbsOrigin(), GetAbsOrigin() + heading * distance, CollisionProp()->OBBMins(),
				   CollisionProp()->OBBMaxs(), kCrowNpcSolidMask, this, kCollisionGroupBird, &trace);
	if (trace.fraction == 1.0f)
		return false;
	// Along the blocking surface: the heading without its part into it (n x (h x n)).
	const Vector& normal = trace.plane.normal;
	*deflected = CrossProduct(normal, CrossProduct(heading, normal));
	NormalizeVector(*deflected);
	return true;
}

// --- small overrides ------------------------------------------------------------------------------------------

int CNPC_Crow::NPC_TranslateActivity(int activity)
{
	if (IsFlying() && activity == ACT_IDLE)
		activity = ACT_FLY;
	if (activity == ACT_FLY)
	{
		// Asking for the activity also advances the choice between soaring and flapping. Once the
		// time is up, a flapping bird that is descending has about an even chance to soar for 1 to
		// 4 seconds; a soaring one always goes back to flapping, so two glides never follow each
		// other directly.
		if (m_flSoarTime < Now())
		{
			if (EngineRandomInt(0, 100) <= 50 && !m_bSoar && GetAbsVelocity().z < 0.0f)
			{
				m_bSoar = true;
				m_flSoarTime = Now() + EngineRandomFloat(1.0f, 4.0f);
			}
			else
			{
				m_bSoar = false;
				m_flSoarTime = Now() + EngineRandomFloat(3.0f, 5.0f);
			}
		}
		return m_bSoar ? ACT_CROW_SOAR : ACT_FLY;
	}
	return BaseClass::NPC_TranslateActivity(activity);
}

void CNPC_Crow::OnChangeActivity(int newActivity)
{
	// A random starting point keeps birds that take off together from beating their wings in step.
	if (newActivity == ACT_FLY)
		SetCycle(EngineRandomFloat(0.0f, 0.75f));
}

void CNPC_Crow::UpdateEfficiency(bool inPVS)
{
	if (!IsFlying())
	{
		BaseClass::UpdateEfficiency(inPVS);
		return;
	}
	// In flight, being out of the players' potentially visible set is ignored, so a bird does not
	// slow down halfway along its route; only sleep makes it dormant.
	m_Efficiency = GetSleepState() != AISS_AWAKE ? AIE_DORMANT : AIE_NORMAL;
	m_MoveEfficiency = AIME_NORMAL;
}

void CNPC_Crow::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	// The incoming info is const, so the changes go into a copy, which is what the base class
	// receives. A physgun hit is raised to the full maximum health.
	CTakeDamageInfo adjusted = info;
	if (adjusted.GetDamageType() & kDamagePhysgun)
	{
		adjusted.ScaleDamageForce(5000.0f);
		adjusted.SetDamage(static_cast<float>(GetMaxHealth()));
		PainSound(&adjusted);
	}
	BaseClass::TraceAttack(adjusted, direction, trace);
}

bool CNPC_Crow::BecomeRagdollOnClient(const Vector& force)
{
	Vector capped = force;
	if (IPhysicsObject* physics = VPhysicsGetObject())
	{
		// The limit grows with mass: at mass 2 it is 2000, so a force of 5000 is scaled by 0.4
		// with its direction kept. Without a physics object the force passes unchanged.
		const float limit = physics->GetMass() * 1000.0f;
		const float length = capped.Length();
		if (length > limit)
			capped *= limit / length;
	}
	return BaseClass::BecomeRagdollOnClient(capped);
}

Vector CNPC_Crow::BodyTarget(const Vector&, bool) { return GetAbsOrigin() + Vector(0, 0, 6); }

bool CNPC_Crow::CorpseGib(const CTakeDamageInfo&)
{
	EmitSound("NPC_Crow.Gib");
	return true;
}

bool CNPC_Crow::HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity)
{
	// An interaction id of zero or less is treated as not registered and matches nothing.
	if (g_interactionBarnacleDangle > 0 && interactionType == g_interactionBarnacleDangle)
		return false;
	if (g_interactionBarnacleGrab > 0 && interactionType == g_interactionBarnacleGrab)
	{
		if (GetFlags() & FL_ONGROUND)
			SetGroundEntity(nullptr);
		// On a grab, data must be null or point to a Vector, which receives a point 5 units above
		// the bird's origin. Clearing the think function then stops the bird from acting on its
		// own.
		if (data)
			*static_cast<Vector*>(data) = GetAbsOrigin() + Vector(0, 0, 5);
		StopLoopingSounds();
		SetThink(nullptr);
		return true;
	}
	return BaseClass::HandleInteraction(interactionType, data, sourceEntity);
}

bool CNPC_Crow::IsValidHintType(CAI_Hint* hint) { return hint && hint->HintType() == kHintCrowPerch; }

int CNPC_Crow::GetHintActivity(int hintType, int activity)
{
	return hintType == kHintCrowPerch ? ACT_FLY : BaseClass::GetHintActivity(hintType, activity);
}

int CNPC_Crow::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	// Each text takes the next line, and the returned number is the first free one, so a derived
	// class can continue below.
	if (m_debugOverlays & 0x1)
	{
		char text[256];
		snprintf(text, sizeof(text), "morale: %d", m_nMorale);
		EntityText(line++, text, 0.0f);
		if (CBaseEntity* enemy = GetEnemy())
		{
			snprintf(text, sizeof(text), "enemy (dist): %s (%g)", enemy->GetClassname(),
					 static_cast<double>(m_flEnemyDist));
			EntityText(line++, text, 0.0f);
		}
	}
	return line;
}

void CNPC_Crow::InputFlyAway(InputData& data)
{
	const char* name = data.value.String();
	if (!name || !name[0])
	{
		// An empty name drops the earlier goal, so the bird looks for a perch. A name that matches
		// no entity keeps the earlier goal, and the flight is forced all the same.
		SetGoalEnt(nullptr);
	}
	else if (CBaseEntity* goal = gEntList.FindEntityByName(nullptr, name))
	{
		// Only a goal it can see: behind a wall the order is ignored altogether.
		TraceResult trace;
		UTIL_TraceLine(EyePosition(), goal->GetAbsOrigin(), kCrowNpcSolidMask, this, 0, &trace);
		if (trace.fraction < 1.0f && trace.m_pEnt != static_cast<IHandleEntity*>(goal))
			return;
		SetGoalEnt(goal);
	}
	// The first condition interrupts the ground schedules and makes SelectSchedule choose the
	// flight; the second also interrupts the idle walk.
	SetCondition(COND_CROW_FORCED_FLY);
	SetCondition(COND_PROVOKED);
}

// --- sounds ---------------------------------------------------------------------------------------------------

void CNPC_Crow::PlayFlapSound()
{
	EmitSound("NPC_Crow.Flap");
	m_bPlayedLoopingSound = true;
}

void CNPC_Crow::StopLoopingSounds()
{
	// The flap sound is stopped only if this bird has ever started it; the flag is saved, so this
	// still works after a restore.
	if (m_bPlayedLoopingSound)
		StopSound("NPC_Crow.Flap");
	BaseClass::StopLoopingSounds();
}

void CNPC_Crow::IdleSound()
{
	if (m_iBirdType == BIRDTYPE_CROW)
		EmitSound("NPC_Crow.Idle");
}

void CNPC_Crow::AlertSound()
{
	// TASK_CROW_TAKEOFF calls this about once in four take-offs; for a bird type other than the
	// crow, this version stays silent.
	if (m_iBirdType == BIRDTYPE_CROW)
		EmitSound("NPC_Crow.Alert");
}

void CNPC_Crow::PainSound(const CTakeDamageInfo*)
{
	if (m_iBirdType == BIRDTYPE_CROW)
		EmitSound("NPC_Crow.Pain");
}

void CNPC_Crow::DeathSound(const CTakeDamageInfo*)
{
	if (m_iBirdType == BIRDTYPE_CROW)
		EmitSound("NPC_Crow.Die");
}

// --- the variants ---------------------------------------------------------------------------------------------

void CNPC_Seagull::Precache() { BaseClass::Precache(); }

void CNPC_Seagull::Spawn()
{
	// Set before the base Spawn, which would otherwise fall back to the crow model, while the type
	// is set after it, because the base Spawn writes BIRDTYPE_CROW.
	m_pModelName = "models/seagull.mdl";
	BaseClass::Spawn();
	m_iBirdType = BIRDTYPE_SEAGULL;
}

void CNPC_Seagull::PainSound(const CTakeDamageInfo*) { EmitSound("NPC_Seagull.Pain"); }
// Death reuses the pain sound.
void CNPC_Seagull::DeathSound(const CTakeDamageInfo*) { EmitSound("NPC_Seagull.Pain"); }
void CNPC_Seagull::IdleSound() { EmitSound("NPC_Seagull.Idle"); }

void CNPC_Pigeon::Precache() { BaseClass::Precache(); }

void CNPC_Pigeon::Spawn()
{
	// The same order as for the seagull: model before the base Spawn, type after it.
	m_pModelName = "models/pigeon.mdl";
	BaseClass::Spawn();
	m_iBirdType = BIRDTYPE_PIGEON;
}

void CNPC_Pigeon::IdleSound() { EmitSound("NPC_Pigeon.Idle"); }
