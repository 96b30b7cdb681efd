// The strider's decisions: its ids and sixteen schedule texts, the conditions
// it gathers each think, its schedule choice and translation, the interrupts
// it adds, the stomp test, and how its tasks start and run.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_tacticalservices.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/npc_machines/npc_strider.h"
#include "server/physics/ragdoll_prop.h"
#include "server/animation/basecombatweapon.h"
#include "shared/movement/movement_vars.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/contents.h"

extern ConVar strider_idle_test;
extern ConVar strider_distributed_fire;
extern ConVar strider_show_cannonlos;

namespace
{
using S = CNPC_Strider;

// The texts refer to schedules, tasks, conditions and activities by name, so a strider name used
// here must also be in the tables below. Adjacent literals are joined into one text: the leading
// space on each continuation keeps two words apart, and the comma ends a schedule. A bare
// Interrupts lists none, though AddCustomInterruptConditions may still add some.
const char* const kStriderScheduleTexts[] = {
	"Schedule SCHED_STRIDER_HUNT Tasks TASK_STRIDER_REFRESH_HUNT_PATH 0 TASK_STRIDER_START_MOVING 0 TASK_WAIT 4"
	" Interrupts COND_NEW_ENEMY COND_CAN_MELEE_ATTACK1 COND_CAN_RANGE_ATTACK1 COND_CAN_RANGE_ATTACK2"
	" COND_STRIDER_SHOULD_CROUCH COND_STRIDER_HAS_CANNON_TARGET COND_STRIDER_ENEMY_UPDATED",
	"Schedule SCHED_STRIDER_RANGE_ATTACK1 Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE"
	" TASK_FACE_ENEMY 0 TASK_RANGE_ATTACK1 0 TASK_WAIT 5 Interrupts",
	"Schedule SCHED_STRIDER_RANGE_ATTACK2 Tasks TASK_STOP_MOVING 0 TASK_STRIDER_FACE_CANNON_TARGET 0"
	" TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_WAIT 1 TASK_STRIDER_AIM 1.25 TASK_STRIDER_FIRE_CANNON 0 TASK_WAIT 1"
	" Interrupts",
	"Schedule SCHED_STRIDER_CROUCH Tasks TASK_STOP_MOVING 0 TASK_PLAY_SEQUENCE ACTIVITY:ACT_CROUCH Interrupts",
	"Schedule SCHED_STRIDER_STAND Tasks TASK_STOP_MOVING 0 TASK_PLAY_SEQUENCE ACTIVITY:ACT_STAND"
	" TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_STRIDER_SET_HEIGHT 500 Interrupts",
	"Schedule SCHED_STRIDER_DODGE Tasks TASK_STRIDER_DODGE 0 Interrupts",
	"Schedule SCHED_STRIDER_DIE Tasks TASK_STRIDER_BREAKDOWN 0 Interrupts",
	"Schedule SCHED_STRIDER_STOMPL Tasks TASK_STOP_MOVING 0 TASK_STRIDER_STOMP 0 Interrupts",
	"Schedule SCHED_STRIDER_STOMPR Tasks TASK_STOP_MOVING 0 TASK_STRIDER_STOMP 1 Interrupts",
	"Schedule SCHED_STRIDER_FLICKL Tasks TASK_PLAY_SEQUENCE ACTIVITY:ACT_STRIDER_FLICKL Interrupts",
	"Schedule SCHED_STRIDER_FLICKR Tasks TASK_PLAY_SEQUENCE ACTIVITY:ACT_STRIDER_FLICKR Interrupts",
	"Schedule SCHED_STRIDER_ATTACK_CANNON_TARGET Tasks TASK_STOP_MOVING 0 TASK_STRIDER_GET_PATH_TO_CANNON_TARGET 0"
	" TASK_WALK_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 Interrupts COND_CAN_RANGE_ATTACK2 COND_STRIDER_SHOULD_CROUCH",
	"Schedule SCHED_STRIDER_CHASE_ENEMY Tasks TASK_STOP_MOVING 0 TASK_GET_CHASE_PATH_TO_ENEMY 300 TASK_RUN_PATH 0"
	" TASK_WAIT_FOR_MOVEMENT 0 TASK_FACE_ENEMY 0 Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_ENEMY_UNREACHABLE"
	" COND_CAN_RANGE_ATTACK1 COND_CAN_MELEE_ATTACK1 COND_CAN_RANGE_ATTACK2 COND_CAN_MELEE_ATTACK2"
	" COND_TOO_CLOSE_TO_ATTACK COND_LOST_ENEMY COND_STRIDER_HAS_CANNON_TARGET",
	"Schedule SCHED_STRIDER_COMBAT_FACE Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE"
	" TASK_WAIT_FACE_ENEMY 1 Interrupts COND_CAN_RANGE_ATTACK1 COND_CAN_RANGE_ATTACK2 COND_CAN_MELEE_ATTACK1"
	" COND_CAN_MELEE_ATTACK2 COND_NEW_ENEMY COND_ENEMY_DEAD COND_STRIDER_HAS_CANNON_TARGET",
	"Schedule SCHED_STRIDER_ESTABLISH_LINE_OF_FIRE_CANNON Tasks TASK_STRIDER_GET_PATH_TO_CANNON_LOS 0"
	" TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_STRIDER_FACE_CANNON_TARGET 0 Interrupts COND_CAN_RANGE_ATTACK2"
	" COND_STRIDER_SHOULD_CROUCH COND_STRIDER_SHOULD_STAND",
	"Schedule SCHED_STRIDER_FALL_TO_GROUND Tasks TASK_STRIDER_FALL_TO_GROUND 0 Interrupts",
};

// Registered in this order; the class plays some of them itself, the rest name the model's sequences.
const char* const kStriderActivities[] = {
	"ACT_STRIDER_LOOKL",  "ACT_STRIDER_LOOKR",	"ACT_STRIDER_DEPLOYRA1", "ACT_STRIDER_AIMRA1",
	"ACT_STRIDER_FINISHRA1", "ACT_STRIDER_DODGER", "ACT_STRIDER_DODGEL",	"ACT_STRIDER_STOMPL",
	"ACT_STRIDER_STOMPR", "ACT_STRIDER_FLICKL",	"ACT_STRIDER_FLICKR",	"ACT_STRIDER_SLEEP",
	"ACT_STRIDER_CARRIED", "ACT_STRIDER_DEPLOY", "ACT_STRIDER_GESTURE_DEATH",
};

CAI_ClassScheduleIdSpace g_striderSpace;

// Built on the first call and kept for the rest of the run. The base NPC's id space is passed as
// the parent, which is how the texts can mix shared names with the strider's own.
CAI_ClassSchedules& StriderSchedules()
{
	static CAI_ClassSchedules schedules(
		"CNPC_Strider", &g_striderSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_STRIDER_RANGE_ATTACK1", S::SCHED_STRIDER_RANGE_ATTACK1},
			{"SCHED_STRIDER_RANGE_ATTACK2", S::SCHED_STRIDER_RANGE_ATTACK2},
			{"SCHED_STRIDER_CROUCH", S::SCHED_STRIDER_CROUCH},
			{"SCHED_STRIDER_STAND", S::SCHED_STRIDER_STAND},
			{"SCHED_STRIDER_DODGE", S::SCHED_STRIDER_DODGE},
			{"SCHED_STRIDER_STOMPL", S::SCHED_STRIDER_STOMPL},
			{"SCHED_STRIDER_STOMPR", S::SCHED_STRIDER_STOMPR},
			{"SCHED_STRIDER_FLICKL", S::SCHED_STRIDER_FLICKL},
			{"SCHED_STRIDER_FLICKR", S::SCHED_STRIDER_FLICKR},
			{"SCHED_STRIDER_HUNT", S::SCHED_STRIDER_HUNT},
			{"SCHED_STRIDER_DIE", S::SCHED_STRIDER_DIE},
			{"SCHED_STRIDER_ATTACK_CANNON_TARGET", S::SCHED_STRIDER_ATTACK_CANNON_TARGET},
			{"SCHED_STRIDER_CHASE_ENEMY", S::SCHED_STRIDER_CHASE_ENEMY},
			{"SCHED_STRIDER_COMBAT_FACE", S::SCHED_STRIDER_COMBAT_FACE},
			{"SCHED_STRIDER_ESTABLISH_LINE_OF_FIRE_CANNON", S::SCHED_STRIDER_ESTABLISH_LINE_OF_FIRE_CANNON},
			{"SCHED_STRIDER_FALL_TO_GROUND", S::SCHED_STRIDER_FALL_TO_GROUND},
		},
		{
			{"TASK_STRIDER_AIM", S::TASK_STRIDER_AIM},
			{"TASK_STRIDER_DODGE", S::TASK_STRIDER_DODGE},
			{"TASK_STRIDER_STOMP", S::TASK_STRIDER_STOMP},
			{"TASK_STRIDER_BREAKDOWN", S::TASK_STRIDER_BREAKDOWN},
			{"TASK_STRIDER_START_MOVING", S::TASK_STRIDER_START_MOVING},
			{"TASK_STRIDER_REFRESH_HUNT_PATH", S::TASK_STRIDER_REFRESH_HUNT_PATH},
			{"TASK_STRIDER_GET_PATH_TO_CANNON_TARGET", S::TASK_STRIDER_GET_PATH_TO_CANNON_TARGET},
			{"TASK_STRIDER_FACE_CANNON_TARGET", S::TASK_STRIDER_FACE_CANNON_TARGET},
			{"TASK_STRIDER_SET_HEIGHT", S::TASK_STRIDER_SET_HEIGHT},
			{"TASK_STRIDER_GET_PATH_TO_CANNON_LOS", S::TASK_STRIDER_GET_PATH_TO_CANNON_LOS},
			{"TASK_STRIDER_SET_CANNON_HEIGHT", S::TASK_STRIDER_SET_CANNON_HEIGHT},
			{"TASK_STRIDER_FIRE_CANNON", S::TASK_STRIDER_FIRE_CANNON},
			{"TASK_STRIDER_FALL_TO_GROUND", S::TASK_STRIDER_FALL_TO_GROUND},
		},
		{
			{"COND_STRIDER_DO_FLICK", S::COND_STRIDER_DO_FLICK},
			{"COND_TRACK_PATH_GO", S::COND_TRACK_PATH_GO},
			{"COND_STRIDER_SHOULD_CROUCH", S::COND_STRIDER_SHOULD_CROUCH},
			{"COND_STRIDER_SHOULD_STAND", S::COND_STRIDER_SHOULD_STAND},
			{"COND_STRIDER_MINIGUN_SHOOTING", S::COND_STRIDER_MINIGUN_SHOOTING},
			{"COND_STRIDER_MINIGUN_NOT_SHOOTING", S::COND_STRIDER_MINIGUN_NOT_SHOOTING},
			{"COND_STRIDER_HAS_CANNON_TARGET", S::COND_STRIDER_HAS_CANNON_TARGET},
			{"COND_STRIDER_ENEMY_UPDATED", S::COND_STRIDER_ENEMY_UPDATED},
			{"COND_STRIDER_HAS_LOS_Z", S::COND_STRIDER_HAS_LOS_Z},
		},
		std::vector<const char*>(std::begin(kStriderScheduleTexts), std::end(kStriderScheduleTexts)));
	return schedules;
}

int RegisterActivity(const char* name) { return AI_DeclarePrivateActivity(name); }
} // namespace

// These stay -1 until RegisterClassSchedules has run, so no activity may be played from them
// before that.
int CNPC_Strider::ACT_STRIDER_STOMPL = -1;
int CNPC_Strider::ACT_STRIDER_STOMPR = -1;
int CNPC_Strider::ACT_STRIDER_FLICKL = -1;
int CNPC_Strider::ACT_STRIDER_FLICKR = -1;
int CNPC_Strider::ACT_STRIDER_SLEEP = -1;
int CNPC_Strider::ACT_STRIDER_CARRIED = -1;
int CNPC_Strider::ACT_STRIDER_GESTURE_DEATH = -1;

// Cheap to call repeatedly, and called by both accessors below. Activities are named before the
// schedules load, because the flick texts refer to them by name.
bool CNPC_Strider::RegisterClassSchedules()
{
	static int namedAtLoad = -1;
	// The activities are named once for each load of the schedule manager. A changed load count
	// means the stored ids belong to an earlier load and must be fetched again.
	if (namedAtLoad != g_AI_SchedulesManager.LoadCount())
	{
		namedAtLoad = g_AI_SchedulesManager.LoadCount();
		for (const char* name : kStriderActivities)
			RegisterActivity(name);
		// The table above gives every activity its place in the order; these calls keep the ids of
		// the ones the class uses itself.
		ACT_STRIDER_STOMPL = RegisterActivity("ACT_STRIDER_STOMPL");
		ACT_STRIDER_STOMPR = RegisterActivity("ACT_STRIDER_STOMPR");
		ACT_STRIDER_FLICKL = RegisterActivity("ACT_STRIDER_FLICKL");
		ACT_STRIDER_FLICKR = RegisterActivity("ACT_STRIDER_FLICKR");
		ACT_STRIDER_SLEEP = RegisterActivity("ACT_STRIDER_SLEEP");
		ACT_STRIDER_CARRIED = RegisterActivity("ACT_STRIDER_CARRIED");
		ACT_STRIDER_GESTURE_DEATH = RegisterActivity("ACT_STRIDER_GESTURE_DEATH");
	}
	return StriderSchedules().EnsureLoaded();
}

int CNPC_Strider::ScheduleTextCount() { return static_cast<int>(std::size(kStriderScheduleTexts)); }

CAI_ClassScheduleIdSpace* CNPC_Strider::GetClassScheduleIdSpace()
{
	// Registering first means a caller does not receive an id space that has yet to be filled.
	RegisterClassSchedules();
	return &g_striderSpace;
}

bool CNPC_Strider::AreClassSchedulesLoaded() { return RegisterClassSchedules(); }

// --- conditions ------------------------------------------------------------------------------------------------

void CNPC_Strider::GatherConditions()
{
	CBaseEntity* enemy = GetEnemy();
	// The free pass is left alone only when three things hold together: it has run out, the gun is
	// firing, and its target is the current enemy. It then cannot change under a burst already
	// aimed at that enemy.
	if (!(m_PlayerFreePass.GetTimeRemaining() <= 0.0f && m_pMinigun->IsShooting() &&
		  m_PlayerFreePass.GetPassTarget() == enemy))
		m_PlayerFreePass.Update();

	BaseClass::GatherConditions();
	// Read again so that the tests below work with the enemy as it stands after the base class has
	// gathered.
	enemy = GetEnemy();

	// The two gun conditions are kept exact opposites, so a schedule can be interrupted either by
	// the gun starting or by it stopping.
	if (m_pMinigun->IsShooting())
	{
		SetCondition(COND_STRIDER_MINIGUN_SHOOTING);
		ClearCondition(COND_STRIDER_MINIGUN_NOT_SHOOTING);
	}
	else
	{
		SetCondition(COND_STRIDER_MINIGUN_NOT_SHOOTING);
		ClearCondition(COND_STRIDER_MINIGUN_SHOOTING);
	}

	CBaseEntity* cannonTarget = m_hCannonTarget.Get();
	if (cannonTarget)
	{
		SetCondition(COND_STRIDER_HAS_CANNON_TARGET);
		// Debug drawing: green up to where the shot line is blocked, red for the rest of the way
		// to the target.
		if (strider_show_cannonlos.GetInt() && debugoverlay)
		{
			const Vector from = CannonMuzzleLevel();
			const Vector to = cannonTarget->WorldSpaceCenter();
			TraceResult trace;
			UTIL_TraceLine(from, to, HITS_SHOT, this, 0, &trace);
			debugoverlay->OverlayLine(&from.x, &trace.endpos.x, 0, 255, 0, false, 0.1f);
			if (trace.fraction < 1.0f)
				debugoverlay->OverlayLine(&trace.endpos.x, &to.x, 255, 0, 0, false, 0.1f);
		}
	}
	else
	{
		ClearCondition(COND_STRIDER_HAS_CANNON_TARGET);
	}

	// Whatever the base class found is dropped. On this NPC the second ranged attack is the
	// cannon, so only the cannon tests below may set the condition.
	ClearCondition(COND_CAN_RANGE_ATTACK2);
	ClearCondition(COND_STRIDER_HAS_LOS_Z);

	// While a crouch or stand sequence plays, RunTask sets the height, so the height choices for a
	// cannon target or a visible enemy are held back until it ends.
	const bool postureRunning = IsCurSchedule(SCHED_STRIDER_CROUCH, false) || IsCurSchedule(SCHED_STRIDER_STAND, false);
	// A locked crouch cannot change height to find a line, so the shot is tested from the origin
	// and everything about height and enemies below is skipped.
	if (m_bCrouchLocked)
	{
		if (cannonTarget && WeaponLOSCondition(GetAbsOrigin(), cannonTarget->GetAbsOrigin(), false))
			SetCondition(COND_CAN_RANGE_ATTACK2);
		return;
	}
	// A cannon target goes before the enemy: the body height serves the cannon line, and this
	// branch returns in every case.
	if (cannonTarget)
	{
		if (postureRunning)
			return;
		if (WeaponLOSCondition(GetAdjustedOrigin(), cannonTarget->GetAbsOrigin(), false))
			SetCondition(COND_CAN_RANGE_ATTACK2);
		else
			UpdateHeightForLineOfFire(GetAdjustedOrigin(), cannonTarget);
		return;
	}
	if (!enemy)
	{
		// With nothing to aim at the strider rises to its full height.
		SetTargetBodyHeight(kMaxHeight);
		return;
	}

	if (strider_distributed_fire.GetInt() && GetEnemies())
	{
		const float now = Now();
		m_iVisibleEnemies = 0;
		CAI_Enemies::Iterator it;
		for (AI_EnemyInfo_t* record = GetEnemies()->GetFirst(&it); record; record = GetEnemies()->GetNext(&it))
		{
			CBaseEntity* known = record->hEnemy.Get();
			if (!known)
				continue;
			const int disposition = GetRelationshipDisposition(known);
			// Only enemies last seen at exactly this think's time count; one seen a moment ago is
			// left out, as are neutral and liked entities.
			if (disposition != D_NU && disposition != D_LI && record->timeLastSeen == now)
				++m_iVisibleEnemies;
		}
		// Moves on only after three on-target shots, and not in the think in which the target was
		// acquired, so each target takes some hits before the fire goes elsewhere.
		if (m_pMinigun->IsShooting() && m_flTargetAcquiredTime != now && m_pMinigun->HasOnTargetShots(3) &&
			!enemy->ClassMatches("npc_bullseye"))
		{
			if (m_iVisibleEnemies >= 2)
			{
				// The more enemies in view, the longer this one is set aside: with three visible
				// its valid time becomes three seconds from now. It is cleared and a new choice
				// made at once; the gun's next Tick sees the changed enemy and sweeps across to
				// it.
				GetEnemies()->SetValidTime(enemy, now + static_cast<float>(m_iVisibleEnemies));
				SetEnemy(nullptr);
				ChooseEnemy();
				enemy = GetEnemy();
				if (!enemy)
					return;
			}
			else if (enemy->IsPlayer() && m_pMinigun->GetTarget() == enemy)
			{
				m_pMinigun->PauseFiring(this, enemy, 1.0f);
			}
		}
	}

	if (postureRunning)
		return;
	const Vector hub = GetAdjustedOrigin();
	// An enemy who is both seen and in the line of fire needs no height change; otherwise a better
	// height is looked for.
	if (HasCondition(COND_SEE_ENEMY) && WeaponLOSCondition(hub, enemy->BodyTarget(hub, false), false))
		return;
	UpdateHeightForLineOfFire(hub, enemy);
}

// Decides whether a stomp with the left leg could land now, since SCHED_MELEE_ATTACK1 translates
// to SCHED_STRIDER_STOMPL. Every test must pass, and the cheap ones come before the boxes and the
// ground trace.
int CNPC_Strider::MeleeAttack1Conditions(float, float)
{
	if (m_bDisableBoneFollowers || Now() < m_nextStompTime || m_idealHeight < 245.0f)
		return COND_NONE;
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return COND_NONE;
	// Players are spared unless the spawn flag allows stomping them; other enemies need no flag.
	if (enemy->IsPlayer() && !(m_spawnflags & SF_STRIDER_CAN_STOMP_PLAYER))
		return COND_NONE;
	if (!HasCondition(COND_SEE_ENEMY))
		return COND_NONE;

	// The strider's box is the whole walker, legs and all, as its hit boxes give it.
	Vector ownMins, ownMaxs;
	// Without usable hit boxes the collision box stands in.
	if (!ComputeHitboxSurroundingBox(&ownMins, &ownMaxs))
		CollisionProp()->WorldSpaceAABB(&ownMins, &ownMaxs);
	const Vector ownCentre = (ownMins + ownMaxs) * 0.5f;
	const Vector enemyCentre = enemy->WorldSpaceCenter();
	const float horizontal = (enemyCentre - ownCentre).Length2D();
	const float ownHeight = ownMaxs.z - ownMins.z;
	const float enemyHeight = enemy->CollisionProp()->OBBMaxs().z - enemy->CollisionProp()->OBBMins().z;
	// The gap between the two boxes in height, or 0 when they overlap. With heights of 500 and 72
	// and centres 300 apart it is 300 - 286 = 14. The horizontal part is measured between the
	// centres, and the two together may not exceed 260.
	const float vertical = std::max(0.0f, std::fabs(enemyCentre.z - ownCentre.z) - 0.5f * (ownHeight + enemyHeight));
	if (std::sqrt(horizontal * horizontal + vertical * vertical) > 260.0f)
		return COND_NONE;

	Vector right;
	AnglesToVectors(GetAbsAngles(), nullptr, &right, nullptr);
	// The enemy may be at most 72 units to the right of the origin. There is no such limit on the
	// left, the side of the leg that strikes.
	if (DotProduct(right, enemy->GetAbsOrigin() - GetAbsOrigin()) > 72.0f)
		return COND_NONE;
	// The earlier test looked at the height being aimed for; this one needs the body to be that
	// high already, so a strider still rising does not stomp.
	if (GetHeight() < 345.0f)
		return COND_NONE;
	// Compares the ground below the strider with the enemy's origin: more than 64 units apart
	// means a ledge or pit that the foot would not match.
	const Vector ground = DropPointToGround(GetAbsOrigin(), Vector(-16, -16, -16), Vector(16, 16, 16), this);
	if (std::fabs(ground.z - enemy->GetAbsOrigin().z) > 64.0f)
		return COND_NONE;
	return COND_CAN_MELEE_ATTACK1;
}

// --- schedule choice -------------------------------------------------------------------------------------------

int CNPC_Strider::SelectSchedule()
{
	// The tests run in order of priority and the first match wins. The gun is switched here too:
	// off for the idle test, on for every other choice, so a gun disabled elsewhere comes back at
	// the next choice.
	if (strider_idle_test.GetInt())
	{
		m_pMinigun->SetEnabled(false);
		return SCHED_IDLE_STAND;
	}
	m_pMinigun->SetEnabled(true);
	if (GetState() == NPC_STATE_SCRIPT)
		return BaseClass::SelectSchedule();
	if (GetLifeState() == LIFESTATE_DYING)
		return SCHED_IDLE_STAND;
	if (GetState() == NPC_STATE_DEAD)
		return SCHED_STRIDER_DIE;
	if (HasUnstartedTrack())
		StartTrack();

	// Height above the lowest stance, with 145 as the dividing line. Crouching is chosen only from
	// above it and standing only from below, so a strider already in the wanted posture goes on to
	// its attacks instead of repeating the sequence.
	const float above = GetHeight() - kMinHeight;
	if (HasCondition(COND_STRIDER_SHOULD_CROUCH) && above > 145.0f)
		return SCHED_STRIDER_CROUCH;
	if (HasCondition(COND_STRIDER_SHOULD_STAND) && !m_bCrouchLocked && above < 145.0f)
		return SCHED_STRIDER_STAND;
	if (HasCondition(COND_CAN_RANGE_ATTACK2))
		return SCHED_STRIDER_RANGE_ATTACK2;
	// The timer is set before the attempt, so a failed search for a firing spot also waits five
	// seconds. Until then the choices below get their turn.
	if (m_AttemptCannonLOSTimer.Expired() && HasCondition(COND_STRIDER_HAS_CANNON_TARGET))
	{
		m_AttemptCannonLOSTimer.Set(5.0f);
		return SCHED_STRIDER_ESTABLISH_LINE_OF_FIRE_CANNON;
	}
	// Everything after this needs combat. Out of it the strider follows its goal if it has one and
	// otherwise idles.
	if (GetState() != NPC_STATE_COMBAT)
		return GetGoalEnt() ? static_cast<int>(SCHED_STRIDER_HUNT) : static_cast<int>(SCHED_IDLE_STAND);
	// Kicks off a ragdoll once its time is up or a flick is asked for, but a new enemy is dealt
	// with first.
	if (!HasCondition(COND_NEW_ENEMY) && m_hRagdoll.Get() &&
		(Now() > m_ragdollTime || HasCondition(COND_STRIDER_DO_FLICK)))
		return SCHED_STRIDER_FLICKL;
	// In combat a posture request is honoured without the height test used above, ahead of both
	// the stomp and the minigun.
	if (HasCondition(COND_STRIDER_SHOULD_CROUCH))
		return SCHED_STRIDER_CROUCH;
	if (HasCondition(COND_STRIDER_SHOULD_STAND))
		return SCHED_STRIDER_STAND;
	if (HasCondition(COND_CAN_MELEE_ATTACK1))
		return SCHED_MELEE_ATTACK1;
	if (HasCondition(COND_CAN_RANGE_ATTACK1))
		return SCHED_STRIDER_RANGE_ATTACK1;

	// The hunt schedule is interrupted by this condition. If it stayed set, the hunt chosen below
	// could be broken off at once by news already taken into account.
	ClearCondition(COND_STRIDER_ENEMY_UPDATED);
	// While the timer runs the base class decides, except that merely facing the enemy becomes
	// hunting when there is a goal to follow. Once it has run out, a goal goes straight to
	// hunting.
	if (!m_EnemyUpdatedTimer.Expired())
	{
		const int base = BaseClass::SelectSchedule();
		return base == SCHED_COMBAT_FACE && GetGoalEnt() ? SCHED_STRIDER_HUNT : base;
	}
	return GetGoalEnt() ? SCHED_STRIDER_HUNT : BaseClass::SelectSchedule();
}

// Replaces general schedules with the strider's own, whether they come from SelectSchedule or from
// the base class's choice.
int CNPC_Strider::TranslateSchedule(int scheduleType)
{
	switch (scheduleType)
	{
	case SCHED_COMBAT_FACE:
		return SCHED_STRIDER_COMBAT_FACE;
	case SCHED_CHASE_ENEMY:
		// A visible enemy is faced and not chased; the walk is kept for one out of sight.
		return HasCondition(COND_SEE_ENEMY) ? SCHED_STRIDER_COMBAT_FACE : SCHED_STRIDER_CHASE_ENEMY;
	case SCHED_ESTABLISH_LINE_OF_FIRE:
	case SCHED_ESTABLISH_LINE_OF_FIRE_FALLBACK:
	{
		// No walk is needed in two cases: standing with a height that gives a line to a visible
		// enemy, or low with the gun already firing. A locked crouch is left out, so that strider
		// goes on to look for another position.
		if (!m_bCrouchLocked &&
			((m_idealHeight >= 245.0f && HasCondition(COND_STRIDER_HAS_LOS_Z) && HasCondition(COND_SEE_ENEMY)) ||
			 (m_idealHeight < 245.0f && m_pMinigun->IsShooting())))
			return SCHED_STRIDER_COMBAT_FACE;
		if (scheduleType == SCHED_ESTABLISH_LINE_OF_FIRE_FALLBACK)
		{
			// An enemy lost for less than seven seconds is waited for. After that the strider
			// hunts along its goal, or patrols if it has none.
			if (GetEnemy() && Now() - GetEnemyLastTimeSeen() < 7.0f)
				return SCHED_STRIDER_COMBAT_FACE;
			return GetGoalEnt() ? static_cast<int>(SCHED_STRIDER_HUNT) : static_cast<int>(SCHED_COMBAT_PATROL);
		}
		return BaseClass::TranslateSchedule(scheduleType);
	}
	case SCHED_MELEE_ATTACK1:
		return SCHED_STRIDER_STOMPL;
	case SCHED_MELEE_ATTACK2:
		return SCHED_STRIDER_STOMPR;
	case SCHED_RANGE_ATTACK1:
		return SCHED_STRIDER_RANGE_ATTACK1;
	case SCHED_RANGE_ATTACK2:
		return SCHED_STRIDER_RANGE_ATTACK2;
	default:
		return BaseClass::TranslateSchedule(scheduleType);
	}
}

// Adds interrupts that depend on the current situation to those in the schedule texts, which is
// how even a text with no interrupts can be broken off by a flick.
void CNPC_Strider::AddCustomInterruptConditions()
{
	BaseClass::AddCustomInterruptConditions();
	if (GetState() != NPC_STATE_SCRIPT)
		SetCustomInterruptCondition(COND_STRIDER_DO_FLICK);
	// Looking for a line of fire is pointless once the gun shoots, so the shooting itself ends the
	// search.
	if (IsCurSchedule(SCHED_ESTABLISH_LINE_OF_FIRE, false) || IsCurSchedule(SCHED_ESTABLISH_LINE_OF_FIRE_FALLBACK, false))
		SetCustomInterruptCondition(COND_STRIDER_MINIGUN_SHOOTING);
	if (IsCurSchedule(SCHED_IDLE_STAND))
		SetCustomInterruptCondition(COND_STRIDER_HAS_CANNON_TARGET);
	// A schedule that would give way to the minigun attack also gives way to a cannon target,
	// without having to name that condition in its text.
	if (IsInterruptCondition(COND_CAN_RANGE_ATTACK1) && HasCondition(COND_STRIDER_HAS_CANNON_TARGET))
		SetCustomInterruptCondition(COND_STRIDER_HAS_CANNON_TARGET);
}

// --- tasks -----------------------------------------------------------------------------------------------------

void CNPC_Strider::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_GET_PATH_TO_ENEMY_LOS:
	{
		// Looks for a line to the enemy's last known position instead of his present one. RunTask
		// makes the same swap on its own copy; both must agree, or the base class would run a
		// different task from the one it started.
		ScheduleTask lkp = *task;
		lkp.iTask = TASK_GET_PATH_TO_ENEMY_LKP_LOS;
		BaseClass::StartTask(&lkp);
		return;
	}
	case TASK_RANGE_ATTACK1:
		if (GetActiveWeapon())
			GetActiveWeapon()->PrimaryAttack();
		else
			TaskFail("no primary weapon");
		TaskComplete();
		return;
	case TASK_STRIDER_AIM:
	{
		// The five-second pause keeps the minigun quiet through the charge and the shot: aiming
		// takes about 1.3 s and the schedule waits one second more after firing.
		m_pMinigun->PauseFiring(this, m_pMinigun->GetTarget(), 5.0f);
		// Rounds the wait up to a tenth of a second: 1.25 becomes ceil(12.5) / 10 = 1.3.
		const float seconds = std::ceil(task->flTaskData * 10.0f) / 10.0f;
		SetWait(seconds);
		// The swing in RunTask starts from a centred cannon, so the stored aim and the pose are
		// zeroed together. A negative index means the model has no such pose parameter.
		m_aimYaw = m_aimPitch = 0.0f;
		if (m_poseYaw >= 0)
			SetPoseParameter(m_poseYaw, 0.0f);
		if (m_posePitch >= 0)
			SetPoseParameter(m_posePitch, 0.0f);
		Vector bigGun = Weapon_ShootPosition();
		SendCannonMessage(2, bigGun);
		CPASAttenuationFilter filter(this, "NPC_Strider.Charge");
		EmitSound(filter, entindex(), "NPC_Strider.Charge");
		return;
	}
	// Nothing to prepare: RunTask does the falling and ends both tasks.
	case TASK_STRIDER_DODGE:
	case TASK_STRIDER_FALL_TO_GROUND:
		return;
	case TASK_STRIDER_STOMP:
		// Set when the stomp starts, so the five seconds include the sequence itself. The task's
		// number picks the leg: 0 for left, 1 for right, as the two stomp schedules pass it.
		m_nextStompTime = Now() + 5.0f;
		SetIdealActivity(task->flTaskData > 0.0f ? ACT_STRIDER_STOMPR : ACT_STRIDER_STOMPL);
		return;
	case TASK_STRIDER_BREAKDOWN:
		SetIdealActivity(ACT_STRIDER_SLEEP);
		return;
	case TASK_STRIDER_START_MOVING:
		TaskComplete();
		return;
	case TASK_STRIDER_REFRESH_HUNT_PATH:
	{
		CBaseEntity* goal = GetGoalEnt();
		if (!goal)
			return;
		Vector point = goal->GetLocalOrigin();
		AdjustTowardEntity(goal, &point);
		if ((m_debugOverlays & 0x1000) && (m_debugOverlays & 0x4000) && debugoverlay)
		{
			const Vector from = GetAbsOrigin();
			debugoverlay->OverlayLine(&from.x, &point.x, 255, 0, 255, true, 3.0f);
		}
		AI_NavGoal_t navGoal(GOALTYPE_PATHCORNER, point, ACT_WALK, -1.0f, 1);
		// Setting the goal also decides the task: without a route it fails, and the rest of the
		// hunt schedule is not played.
		if (GetNavigator()->SetGoal(navGoal))
			TaskComplete();
		else
			TaskFail(FAIL_NO_ROUTE);
		return;
	}
	case TASK_STRIDER_GET_PATH_TO_CANNON_TARGET:
	{
		CBaseEntity* target = m_hCannonTarget.Get();
		if (!target)
		{
			TaskFail("No cannon target!\n");
			return;
		}
		Vector point = target->GetAbsOrigin();
		AdjustTowardEntity(target, &point);
		AI_NavGoal_t navGoal(GOALTYPE_LOCATION, point, -1, -1.0f, 0);
		if (GetNavigator()->SetGoal(navGoal, 2))
		{
			TaskComplete();
		}
		else
		{
			DevWarning(2, "GetPathToCannonTarget failed!!\n");
			TaskFail(FAIL_NO_ROUTE);
		}
		return;
	}
	case TASK_STRIDER_FACE_CANNON_TARGET:
		if (CBaseEntity* target = m_hCannonTarget.Get())
		{
			// Only sets the wanted heading and begins the turn; RunTask turns the body and
			// completes the task.
			GetMotor()->SetIdealYawToTargetWithNoise(target->WorldSpaceCenter(), 0.0f);
			TurnInPlace();
		}
		else
		{
			TaskFail(FAIL_NO_TARGET);
		}
		return;
	case TASK_STRIDER_SET_HEIGHT:
		SetTargetBodyHeight(task->flTaskData);
		TaskComplete();
		return;
	case TASK_STRIDER_GET_PATH_TO_CANNON_LOS:
	{
		CBaseEntity* target = m_hCannonTarget.Get();
		if (!target)
		{
			TaskFail("No Cannon Target");
			return;
		}
		const Vector centre = target->WorldSpaceCenter();
		Vector spot;
		CAI_TacticalServices* tactics = GetTacticalServices();
		// A spot to the side is tried first, and the wider search up to 4096 units runs only if
		// there is none. Having no tactical services counts as a failed search.
		if (!tactics ||
			(!tactics->FindLateralLos(centre, &spot) && !tactics->FindLos(centre, centre, 0.0f, 4096.0f, 1.0f, &spot)))
		{
			TaskFail("Can't get LOS to Cannon Target");
			return;
		}
		AI_NavGoal_t navGoal(GOALTYPE_LOCATION, spot, ACT_RUN, -2.0f);
		GetNavigator()->SetGoal(navGoal, 2);
		// The direction from the spot to the target, so the strider arrives facing what it is to
		// shoot. It follows SetGoal because it belongs to the goal just set. The facing target
		// below does the same for the walk.
		GetNavigator()->SetArrivalDirection(centre - spot);
		AddFacingTargetWithOffset(target, target->GetAbsOrigin(), 5.0f, 5.0f);
		return;
	}
	case TASK_STRIDER_SET_CANNON_HEIGHT:
		// A missing target is no failure here: the height stays as it is and the schedule goes on.
		if (CBaseEntity* target = m_hCannonTarget.Get())
			SetTargetBodyHeightForZ(target->WorldSpaceCenter().z);
		TaskComplete();
		return;
	case TASK_STRIDER_FIRE_CANNON:
		DischargeCannon();
		TaskComplete();
		return;
	default:
		BaseClass::StartTask(task);
	}
}

void CNPC_Strider::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_GET_PATH_TO_ENEMY_LOS:
	{
		ScheduleTask lkp = *task;
		lkp.iTask = TASK_GET_PATH_TO_ENEMY_LKP_LOS;
		BaseClass::RunTask(&lkp);
		return;
	}
	case TASK_PLAY_SEQUENCE:
		// The body height switches in the second half of the sequence, and the comparison keeps it
		// from being applied again on each later run.
		if (GetCycle() > 0.5f)
		{
			if (IsCurSchedule(SCHED_STRIDER_STAND, false) && GetHeight() != kMaxHeight)
				ApplyBodyHeight(kMaxHeight);
			else if (IsCurSchedule(SCHED_STRIDER_CROUCH, false) && GetHeight() != kMinHeight)
				ApplyBodyHeight(kMinHeight);
			// The wanted height is set to the real one, so nothing pulls the body back to a height
			// chosen before the sequence. This holds for the flicks too, which play through the
			// same task.
			SetTargetBodyHeight(GetHeight());
		}
		BaseClass::RunTask(task);
		return;
	case TASK_STRIDER_AIM:
		// Repeated on each run until the wait set in StartTask is over, so the cannon follows a
		// target that moves during the charge.
		SwingCannonToward(m_hCannonTarget.Get(), 0.1f);
		if (IsWaitFinished())
			TaskComplete();
		return;
	case TASK_STRIDER_STOMP:
		// The hit point follows the enemy while the leg comes down, and is sent only when it has
		// changed. If the enemy is lost, the last point stays in force.
		if (CBaseEntity* enemy = GetEnemy())
		{
			const Vector target = StompTarget(enemy);
			if (target != m_vecHitPos)
				NetworkSet(m_vecHitPos, target);
		}
		if (IsSequenceFinished())
			TaskComplete();
		return;
	case TASK_STRIDER_BREAKDOWN:
		// The deletion test keeps a second ragdoll from being made if the task runs again before
		// the entity is gone. The ragdoll is built from this entity, so it has to come before the
		// removal.
		if (IsSequenceFinished() && !IsMarkedForDeletion())
		{
			CTakeDamageInfo info;
			CreateServerRagdoll(this, 0, info, 0, false);
			TaskComplete();
			UTIL_Remove(this);
		}
		return;
	case TASK_STRIDER_FACE_CANNON_TARGET:
		GetMotor()->UpdateYaw();
		// The heading seldom matches exactly, so a difference of up to 0.006 degrees ends the
		// turn.
		if (std::fabs(GetMotor()->DeltaIdealYaw()) <= 0.006f)
			TaskComplete();
		return;
	case TASK_STRIDER_FALL_TO_GROUND:
	{
		Vector velocity = GetAbsVelocity();
		// Gravity is applied by hand for a step of 0.1 s: with sv_gravity at 600 each run adds 60
		// units per second of downward speed.
		velocity.z -= sv_gravity.GetFloat() * 0.1f;
		SetAbsVelocity(velocity);
		Vector hub = GetAbsOrigin();
		// Works out afresh where the origin should rest at the present position. Reaching or
		// passing that height ends the fall, and the velocity is zeroed so the strider does not
		// sink further.
		AdjustTowardEntity(nullptr, &hub);
		if (GetAbsOrigin().z <= hub.z)
		{
			SetAbsVelocity(Vector(0, 0, 0));
			TaskComplete();
		}
		return;
	}
	case TASK_STRIDER_DODGE:
		// The dodge has no motion of its own here and ends on its first run.
		TaskComplete();
		return;
	default:
		BaseClass::RunTask(task);
	}
}
