// What the schedule code, the navigator, scripts and players ask of the NPC
// base: whether a script may take it, what a schedule change releases, reload
// activities, stops, shots and being pushed.
#include <cstdio>
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

namespace
{
constexpr int kMoveButtons = 0x618; // forward, back, move left, move right
constexpr int kDispositionLike = 3;
// Hint types whose cover is shot over from a crouch, or from lower still.
constexpr int kHintCoverMedium = 100;
constexpr int kHintCoverLow = 101;
} // namespace

extern ConVar ai_debug_nav;

// Answers 0 for no, 1 for a free NPC and 2 for one that is in a script now and can take the new
// one after it. disregardState lifts only the test of the NPC's state; a running script that
// refuses, or an NPC not alive, still gives 0.
int CAI_BaseNPC::CanPlayScriptedSequence(bool disregardState, int interruptLevel)
{
	int answer = 1;
	if (CAI_ScriptedSequence* cine = GetCine())
	{
		// Both are needed: the running script must allow interruption and must accept another
		// behind it.
		if (!cine->CanInterrupt() || !cine->CanEnqueueAfter())
			return 0;
		answer = 2;
	}
	if (GetLifeState() != LIFESTATE_ALIVE)
		return 0;
	if (disregardState)
		return answer;
	// An idle NPC, or one about to become idle, can be taken at any level. An alert one needs
	// level 1 or more: alert with level 0 falls through to 0.
	if (m_NPCState == NPC_STATE_NONE || m_NPCState == NPC_STATE_IDLE || m_IdealNPCState == NPC_STATE_IDLE ||
		(m_NPCState == NPC_STATE_ALERT && interruptLevel >= 1))
		return answer;
	return 0;
}

// Releases what the old schedule held, so that the next one starts without its movement, goal,
// squad slot, sound or hint.
void CAI_BaseNPC::OnScheduleChange()
{
	EndTaskOverlay();
	m_pNavigator->StopMoving();
	m_flMoveWaitFinished = 0.0f;
	VacateSquadSlot();
	m_pNavigator->ClearGoal();
	UnlockBestSound();
	CAI_Hint* hint = GetHintNode();
	// Only a hint this NPC has locked is given back and dropped; one that is merely remembered
	// stays for the next schedule. The delay depends on the type, so it is asked for while the
	// hint is still at hand.
	if (HasMemory(bits_MEMORY_LOCKED_HINT) && hint)
	{
		hint->Unlock(GetHintDelay(hint->HintType()));
		m_pHintNode = nullptr;
	}
}

// Null both when the handle is empty and when it holds an entity that is no hint, so callers need
// one test only.
CAI_Hint* CAI_BaseNPC::GetHintNode() const { return dynamic_cast<CAI_Hint*>(m_pHintNode.Get()); }

void CAI_BaseNPC::SetHintNode(CAI_Hint* hint) { m_pHintNode = hint; }

// Unlike a schedule change, this unlocks without asking whether the NPC remembers locking the
// hint, and empties the handle in any case.
void CAI_BaseNPC::ClearHintNode(float delay)
{
	if (CAI_Hint* hint = GetHintNode())
		hint->Unlock(delay);
	m_pHintNode = nullptr;
}

// The low reload needs a cover hint of type 100 or 101, an enemy and a model that has the
// animation; lacking one of these, the ordinary reload is used and no trace is made.
int CAI_BaseNPC::GetReloadActivity(CBaseEntity* hint)
{
	auto* cover = dynamic_cast<CAI_Hint*>(hint);
	if (!cover || !GetEnemy() || (cover->HintType() != 100 && cover->HintType() != 101) ||
		SelectWeightedSequence(ACT_RELOAD_LOW) < 0)
		return ACT_RELOAD;
	TraceResult trace;
	// Runs from where the NPC would be in the low reload to the enemy's eyes, ignoring the NPC
	// itself.
	UTIL_TraceLine(GetAbsOrigin() + GetShootOffset(ACT_RELOAD_LOW), GetEnemy()->EyePosition(), 0x4081, this, 0, &trace);
	// A fraction of 1 means the line is clear, so staying low would hide nothing. Anything less
	// means the cover stands between them.
	return trace.fraction != 1.0f ? ACT_RELOAD_LOW : ACT_RELOAD;
}

void CAI_BaseNPC::AddFacingTargetWithOffset(CBaseEntity* target, const Vector& position, float importance,
											 float duration, float ramp)
{
	if (m_pMotor && target)
		m_pMotor->AddFacingTarget(target, position, importance, duration, ramp);
}

void CAI_BaseNPC::AddFacingTargetPosition(const Vector& position, float importance, float duration, float ramp)
{
	if (m_pMotor)
		m_pMotor->AddFacingTarget(position, importance, duration, ramp);
}

void CAI_BaseNPC::AddFacingTargetEntity(CBaseEntity* target, float importance, float duration, float ramp)
{
	if (m_pMotor && target)
		m_pMotor->AddFacingTarget(target, importance, duration, ramp);
}

float CAI_BaseNPC::GetFacingDirection(Vector* direction)
{
	if (!m_pMotor)
	{
		// The caller's vector is zeroed as well, so it never keeps an old direction beside the
		// weight 0.
		direction->Init();
		return 0.0f;
	}
	return m_pMotor->GetFacingDirection(direction);
}

bool CAI_BaseNPC::MotorFacingHook()
{
	if (m_pMotor)
		m_pMotor->UpdateTurnGesture();
	return false;
}

int CAI_BaseNPC::GetHintNodeKind(const CAI_Hint* hint)
{
	if (!hint)
		return ACT_COVER;
	switch (hint->HintType())
	{
	case kHintCoverMedium: return ACT_COVER_MED;
	case kHintCoverLow: return ACT_COVER_LOW;
	default: return ACT_COVER;
	}
}

void CAI_BaseNPC::OnRangeAttack1()
{
	m_flLastAttackTime = Now();
	// Must be read before the shot is reported to the regulator, which may change the count. One
	// remaining means that this shot is the last.
	const bool lastOfBurst = m_ShotRegulator.GetBurstShotsRemaining() <= 1;
	m_ShotRegulator.OnFiredWeapon();
	// A finished burst takes the weapon's pacing afresh for the next one.
	if (lastOfBurst)
		OnUpdateShotRegulator();
	// Taken after any new pacing has been set, and sent to clients only when the time really
	// differs.
	if (m_flNextAttack != m_ShotRegulator.NextShotTime())
	{
		m_flNextAttack = m_ShotRegulator.NextShotTime();
		NetworkStateChanged();
	}
}

void CAI_BaseNPC::ForceStopMoving()
{
	if (ai_debug_nav.GetBool())
	{
		char text[128];
		snprintf(text, sizeof(text), "NPC %s failed to stop properly, slamming activity\n", GetDebugName());
		DebugNPCMsgIfSelected("[Nav] %s", text);
	}
	// If the navigator stops by itself, nothing more is done; otherwise the stopped activity is
	// forced on the NPC.
	if (m_pNavigator->StopMoving())
		return;
	SetIdealActivity(GetStoppedActivity());
}

void CAI_BaseNPC::PlayerPushing(CBaseEntity* pusher)
{
	CBasePlayer* player = ToBasePlayer(pusher);
	if (!player || (player->GetFlags() & FL_NOTARGET))
		return;
	// A player holding a movement key pushes even when blocked and standing still. Without a key
	// he must move faster than 50 units a second on the level: (30, 40) gives 900 + 1600 = 2500
	// and does not count yet.
	if (!(player->m_nButtons & kMoveButtons))
	{
		const Vector& velocity = player->GetAbsVelocity();
		if (velocity.x * velocity.x + velocity.y * velocity.y <= 2500.0f)
			return;
	}
	SetCondition(COND_PLAYER_PUSHING);
	Vector direction = GetAbsOrigin() - player->GetAbsOrigin();
	// Unit length is required, since NotifyPushedFriends uses the dot product with it as a
	// distance.
	NormalizeVector(direction);
	NotifyPushedFriends(direction, player->WorldSpaceCenter());
}

// Passes the push on to friends near this NPC who stand in the player's way. For a hull 30 wide
// and 70 high, that is within 150.1 units on the level and 35.1 in height, and less than 30.1 from
// the push line.
void CAI_BaseNPC::NotifyPushedFriends(const Vector& direction, const Vector& point)
{
	const float width = AI_HullWidth(m_eHull);
	const float height = AI_HullHeight(m_eHull);
	const float vertical = height * 0.5f + 0.1f;
	const float radius = 5.0f * width + 0.1f;
	const float hitRadius = width + 0.1f;
	for (CAI_BaseNPC* other : AllNPCs())
	{
		// What counts is how the other feels about this NPC, not the reverse. Those already being
		// pushed are left alone.
		if (other == this || other->HasCondition(COND_PLAYER_PUSHING) ||
			other->GetRelationshipDisposition(this) != kDispositionLike)
			continue;
		const Vector delta = other->GetAbsOrigin() - GetAbsOrigin();
		if (std::fabs(delta.z) > vertical || delta.x * delta.x + delta.y * delta.y > radius * radius)
			continue;
		// The nearest point of the push ray to the friend.
		const Vector toOther = other->GetAbsOrigin() - point;
		// With the player at the origin pushing along x, a friend at (100, 20) gives 100 along and
		// a miss of 20, so it is told. For one behind, at (-40, 0), the clamp holds the nearest
		// point at the player and the miss is 40, too far.
		const float along = std::max(0.0f, DotProduct(toOther, direction));
		const Vector nearest = point + direction * along;
		Vector miss = other->GetAbsOrigin() - nearest;
		// The point is the player's centre while the friend is measured at its origin, so height
		// would add a miss that means nothing here.
		miss.z = 0.0f;
		if (miss.Length() < hitRadius)
			other->SetCondition(COND_PLAYER_PUSHING);
	}
}

// Each call renews the half second, so the mark lasts while the pusher keeps moving the NPC and
// then runs out by itself.
void CAI_BaseNPC::NotifyPushMove() { m_flCarriedByPusherUntil = Now() + 0.5f; }

// --- developer orders ----------------------------------------------------------------------------------

bool CAI_BaseNPC::IsFrozen() const
{
	// The freeze schedule runs without becoming the selected one, so either counts.
	return IsCurSchedule(SCHED_NPC_FREEZE, true) || IsCurSchedule(SCHED_NPC_FREEZE, false);
}

void CAI_BaseNPC::ToggleFreeze()
{
	// The answer comes from the running schedule, not from the conditions set below; those only
	// ask the schedule code for the change.
	if (IsFrozen())
	{
		SetCondition(COND_NPC_UNFREEZE);
		m_Activity = ACT_RESET;
		SetMoveType(MOVETYPE_STEP);
		SetGravity(1.0f);
	}
	else
	{
		SetCondition(COND_NPC_FREEZE);
		SetMoveType(MOVETYPE_NONE);
		SetGravity(0.0f);
		SetLocalAngularVelocity(QAngle(0, 0, 0));
		// Both speeds are cleared so that no old motion is left to go on with after the thaw.
		SetAbsVelocity(Vector(0, 0, 0));
	}
}

void CAI_BaseNPC::GoToPoint(CBaseEntity*, const Vector& point, const Vector&, bool run)
{
	Vector goal = point;
	// Works on a copy, since the caller's point is const and the goal may be shifted here.
	AdjustTowardEntity(GetGoalEnt(), &goal);
	TraceResult trace;
	// Tests whether the NPC's own box fits at the goal. A bad fit only draws a red box for half a
	// second; the order is carried out all the same.
	UTIL_TraceHull(goal, goal + Vector(0, 0, 1), CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), 0x0201400B,
				   this, 9, &trace);
	if ((trace.fraction != 1.0f || trace.startsolid) && debugoverlay)
		debugoverlay->OverlayBox(&goal.x, &CollisionProp()->OBBMins().x, &CollisionProp()->OBBMaxs().x, &vec3_angle.x,
								 255, 0, 0, 0, 0.5f);
	m_vecLastPosition = goal;
	// The script is left before the new schedule is set, so the order does not compete with it.
	if (m_NPCState == NPC_STATE_SCRIPT)
		ExitScriptedSequence();
	SetSchedule(run ? SCHED_FORCED_GO_RUN : SCHED_FORCED_GO);
	m_flMoveWaitFinished = Now();
}

void CAI_BaseNPC::GoRandom()
{
	SetSchedule(SCHED_RUN_RANDOM);
	m_pNavigator->SetMovementActivity(ACT_RUN);
}

void CAI_BaseNPC::ClearAllSchedules()
{
	ClearSchedule();
	m_pNavigator->ClearGoal();
}

// --- scenes ----------------------------------------------------------------------------------------------

bool CAI_BaseNPC::IsInterruptable()
{
	if (m_NPCState == NPC_STATE_SCRIPT)
	{
		if (CAI_ScriptedSequence* cine = GetCine())
		{
			if (!cine->CanInterrupt())
				return false;
			// The NPC flies now but did not when the script saved its flags, so the flying belongs
			// to the script and breaking off would leave it in the air.
			if ((GetFlags() & FL_FLY) && !(cine->m_savedFlags & FL_FLY))
				return false;
		}
	}
	return GetLifeState() == LIFESTATE_ALIVE;
}

// A hold is only ever lengthened: 5 s asked at time 10 lasts to 15, and 1 s more asked at 12 would
// end at 13, so 15 stays.
void CAI_BaseNPC::HoldInScene(float seconds) { m_flSceneTime = std::max(m_flSceneTime, Now() + seconds); }

bool CAI_BaseNPC::HasAnyInterruptBesides(int condition) const
{
	if (!m_pSchedule)
		return false;
	// A copy, so clearing a bit here leaves the schedule's own mask as it was.
	CAI_ScheduleBits interrupts = m_pSchedule->InterruptMask();
	auto* self = const_cast<CAI_BaseNPC*>(this);
	// The mask is indexed by global condition numbers counted from AI_GLOBAL_BASE, so the class's
	// local number is translated first.
	interrupts.Clear(self->GetClassScheduleIdSpace()->ConditionLocalToGlobal(condition) - AI_GLOBAL_BASE);
	return !interrupts.IsAllClear();
}

float CAI_BaseNPC::CalcIdealYaw(const Vector& point)
{
	const Vector delta = point - GetLocalOrigin();
	float yaw = UTIL_VecToYaw(delta);
	// Strafing, the NPC keeps its side to the way it goes: facing a quarter turn from the point.
	const int activity = m_pNavigator ? m_pNavigator->GetMovementActivity() : ACT_INVALID;
	// With the point at yaw 0, strafing left gives -90: the NPC faces right of the point and its
	// left side leads. The result is then wrapped into one turn.
	if (activity == ACT_STRAFE_LEFT)
		yaw -= 90.0f;
	else if (activity == ACT_STRAFE_RIGHT)
		yaw += 90.0f;
	return AI_AngleMod(yaw);
}

bool CAI_BaseNPC::IsMoving() { return m_pNavigator && m_pNavigator->IsGoalActive(); }

float CAI_BaseNPC::GetTimeToNavGoal()
{
	const float distance = m_pNavigator ? m_pNavigator->GetPathDistanceToGoal() : 0.0f;
	const float speed = GetIdealSpeed();
	// Gives 300 / 150 = 2 s for 300 units at 150 a second. A 0 may mean arrival, no path or no
	// speed, so it does not prove that the goal is reached.
	return distance > 0.0f && speed > 0.0f ? distance / speed : 0.0f;
}
