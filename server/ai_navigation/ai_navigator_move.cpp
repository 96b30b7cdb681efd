// The navigator's movement: each think the current waypoint becomes a local
// move goal for the local navigator and the motor; waypoints are reached and
// passed, path corners hear "InPass", jumps and climbs run from start to stop,
// and blocked moves are recovered from or reported to the NPC's task.
#include "server/ai_navigation/ai_navigator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_network.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/physics/physics_solver.h"
#include "server/physics/physics_think.h"
#include "server/physics/props.h"
#include "server/world/world.h"
#include "shared/animation/activities.h"

namespace
{
constexpr int kMaxMovesPerThink = 16;
constexpr float kStaleLinkTime = 4.0f;
} // namespace

// Spends the interval in steps, because a waypoint can be reached and the next one begun in the
// same think. Returns true if a step gave MOVE_STATUS_OK, even when a later one was blocked, and
// also when the NPC's own OverrideMove took over.
bool CAI_Navigator::Move(float interval)
{
	CAI_BaseNPC* npc = GetOuter();
	// A longer think moves the NPC as though one second had passed.
	interval = std::min(interval, 1.0f);
	if (npc->OverrideMove(interval))
		return true;

	bool stop = false;
	if (!IsGoalSet())
	{
		m_savedMovementActivity = m_savedArrivalActivity = 0;
		stop = true;
	}
	else
	{
		if (npc->HasMemory(bits_MEMORY_TURNING) && Now() - m_pPath->GetRouteStartTime() > 5.0f)
		{
			npc->Forget(bits_MEMORY_TURNING);
			DevMsg("NPC appears stuck turning. Proceeding.\n");
		}
		// Values below 2 count as having no movement activity. The saved one is tried first; if
		// the result is still below 2, the NPC stops.
		if (m_savedMovementActivity >= 2 && GetMovementActivity() < 2)
			SetMovementActivity(npc->TranslateActivity(m_savedMovementActivity));
		if (GetMovementActivity() < 2)
			stop = true;
	}
	if (stop)
	{
		// A climb has to be ended through the motor before the general stop, or the navigator
		// would stay in NAV_CLIMB with no route to climb.
		if (m_navType == NAV_CLIMB)
		{
			m_pMotor->MoveClimbStop();
			m_navType = NAV_GROUND;
		}
		m_pMotor->MoveStop();
		return false;
	}

	m_pMotor->SetMoveInterval(interval);
	if (m_pPath->IsEmpty())
	{
		DevWarning("Move goal with no route!\n");
		ClearPath();
		OnNavFailed(FAIL_NO_ROUTE, false);
		return false;
	}
	// A waiting NPC is paused rather than stopped for good: goal and route stay, and a later think
	// carries on with them.
	if (npc->GetMoveWaitFinished() > Now())
	{
		m_pMotor->MovePaused();
		return false;
	}

	// This flag is also the way out of the loop below: OnNavComplete, NavFailed and OnNewGoal set
	// it from inside a step. Left over from an earlier goal it would end the loop before the first
	// step.
	m_fNavComplete = false;
	int status = MOVE_STATUS_OK;
	bool moved = false;
	int moves = 0;
	// The motor's remaining interval is the budget. The cap ends a run of steps that keep changing
	// waypoint or type without using up any time.
	for (; moves < kMaxMovesPerThink; ++moves)
	{
		if (m_fNavComplete || m_pMotor->GetMoveInterval() <= 0.0f)
			break;
		// ResetCalculations clears the flag, so the motor's move state is reset once for each
		// fresh start and not at every step.
		if (!m_bCalledStartMove)
		{
			m_pMotor->ResetMoveCalculations();
			m_bCalledStartMove = true;
		}
		// The entity is remembered just as long as the NPC stands on it. After that the
		// obstruction callbacks may pick a new one.
		if (m_hBigStepGroundEnt.Get() && m_hBigStepGroundEnt.Get() != npc->GetGroundEntity())
			m_hBigStepGroundEnt.Term();

		switch (m_pPath->CurWaypointNavType())
		{
		case NAV_JUMP:
			status = MoveJump();
			break;
		case NAV_CLIMB:
			status = MoveClimb();
			break;
		case NAV_GROUND:
		case NAV_FLY:
			status = MoveGround();
			break;
		default:
			DevMsg("Bogus route move type!");
			status = MOVE_STATUS_ILLEGAL;
			break;
		}
		if (status == MOVE_STATUS_OK)
			moved = true;
		if (IsMoveBlocked(status))
			break;
	}
	// Sixteen steps are an error only with time left and navigation unfinished. The status is made
	// illegal so that the recovery below runs, unless OnMoveBlocked settles it first.
	if (moves == kMaxMovesPerThink && !m_fNavComplete && m_pMotor->GetMoveInterval() > 0.0f)
	{
		DevMsg("ERROR: %s navigation not terminating. Possibly bad cyclical solving?\n", npc->GetDebugName());
		status = MOVE_STATUS_ILLEGAL;
		const int type = m_pPath->CurWaypointNavType();
		if (type == NAV_GROUND || type == NAV_FLY)
			OnMoveBlocked(&status);
	}

	if (IsMoveBlocked(status))
	{
		// An NPC in the way on a ground or flying leg fails the move without marking a link, so a
		// passer-by does not make a good link stale.
		const bool npcBlocks = status == MOVE_STATUS_BLOCKED_NPC && m_navType != NAV_CLIMB && m_navType != NAV_JUMP &&
							   m_pPath->CurWaypointNavType() != NAV_JUMP;
		if (npcBlocks)
		{
			OnNavFailed(FAIL_NO_ROUTE_BLOCKED, true);
		}
		else if (MarkFailedLink() && !m_pPath->IsEmpty())
		{
			// The old route is detached, not freed, so it can come back if no way round the stale
			// link is found. Whichever of the two routes is not kept is deleted here.
			AI_Waypoint_t* old = m_pPath->GetCurWaypoint();
			m_pPath->SetWaypoints(nullptr);
			if (FindPath(false, true))
			{
				DeleteAllWaypoints(old);
			}
			else
			{
				DeleteAllWaypoints(m_pPath->GetCurWaypoint());
				m_pPath->SetWaypoints(old);
				OnNavFailed(status == MOVE_STATUS_ILLEGAL ? FAIL_NO_ROUTE_ILLEGAL : FAIL_NO_ROUTE_BLOCKED, true);
			}
		}
		else
		{
			OnNavFailed(status == MOVE_STATUS_ILLEGAL ? FAIL_NO_ROUTE_ILLEGAL : FAIL_NO_ROUTE_BLOCKED, true);
		}
	}
	return moved;
}

// Makes one step on a ground or flying leg: the nav type is settled first, then the route is
// simplified, arrival is tested, and what is left becomes a local move goal.
int CAI_Navigator::MoveGround()
{
	CAI_BaseNPC* npc = GetOuter();
	// Cleared for each step, so PeerMoveWait has to grant the wait again as long as the peer is in
	// the way.
	m_bPeerWaiting = false;
	const int type = m_pPath->CurWaypointNavType();
	// Flight cannot be taken up in mid-route, so this mismatch is illegal. The opposite one, a
	// ground waypoint met in another nav type, is repaired below.
	if (type == NAV_FLY && m_navType != NAV_FLY)
		return MOVE_STATUS_ILLEGAL;
	if (type == NAV_GROUND && m_navType != NAV_GROUND)
	{
		DevMsg("Warning: %s(%s) appears to have wrong nav type in CAI_Navigator::MoveGround()\n", npc->GetClassname(),
			   STRING(npc->GetEntityName()));
		if (m_navType == NAV_JUMP)
			m_pMotor->MoveJumpStop();
		else if (m_navType == NAV_CLIMB)
			m_pMotor->MoveClimbStop();
		m_navType = NAV_GROUND;
	}
	// Comes before the arrival test, so that both the test and the move goal use the waypoint that
	// simplification leaves current.
	SimplifyPath(false, -1.0f);

	int status = MOVE_STATUS_OK;
	if (ReachedWaypoint(&status))
		return status;

	// Speed, activity, sequence and position are noted before the movement activity is set, so
	// that a move that gets nowhere can be undone at the end.
	const float idealSpeed = npc->GetIdealSpeed();
	const int activity = npc->GetActivity();
	const int sequence = npc->GetSequence();
	const Vector origin = npc->GetAbsOrigin();
	if (npc->GetActivity() != GetMovementActivity())
		npc->SetActivity(GetMovementActivity());
	if (m_bValidateActivitySpeed && npc->GetIdealSpeed() <= 0.0f)
	{
		if (npc->GetActivity() == ACT_TRANSITION)
			return MOVE_STATUS_OK;
		DevMsg("%s moving with speed <= 0 (%s)\n", npc->GetDebugName(),
			   npc->GetSequence() >= 0 ? npc->GetSequenceName(npc->GetSequence()) : "");
	}

	AILocalMoveGoal_t moveGoal;
	BuildMoveGoal(moveGoal);
	status = MoveExecuteGoal(moveGoal);
	// An NPC that was standing and has not moved gets its old sequence and activity back, so it
	// does not play a walk on the spot.
	if (status == MOVE_STATUS_OK && idealSpeed < 0.01f && (npc->GetAbsOrigin() - origin).Length() < 0.01f)
	{
		npc->ResetSequence(sequence);
		npc->SetIdealActivity(activity);
	}
	return status;
}

void CAI_Navigator::BuildMoveGoal(AILocalMoveGoal_t& moveGoal)
{
	CAI_BaseNPC* npc = GetOuter();
	AI_Waypoint_t* current = m_pPath->GetCurWaypoint();
	moveGoal.navType = m_navType;
	moveGoal.vecTarget = current->vecLocation;
	moveGoal.flMaxDist =
		CAI_MoveProbe::ComputeMoveDirection(m_navType, npc->GetAbsOrigin(), moveGoal.vecTarget, &moveGoal.vecDir);
	moveGoal.vecFacing = moveGoal.vecDir;
	const int sequence = GetMovementSequence();
	// Without a movement sequence the speed is 0, and so is the distance expected below.
	moveGoal.flSpeed = sequence != -1 ? npc->SequenceGroundSpeed(sequence) : 0.0f;
	// Limited to the waypoint: at speed 200 with 0.1 seconds left the NPC could cover 20 units,
	// but with the waypoint 12 away it expects 12.
	moveGoal.flCurExpectedDist = std::min(moveGoal.flSpeed * m_pMotor->GetMoveInterval(), moveGoal.flMaxDist);
	moveGoal.pMoveTarget = GetNavTargetEntity();
	moveGoal.flags = 0;
	// The goal flag takes precedence over the transition flag. The obstruction callbacks read both
	// to decide how near is near enough; a transition, where the nav type changes, gets no such
	// slack.
	if (current->Flags() & bits_WP_TO_GOAL)
		moveGoal.flags |= MOVE_GOAL_TARGET_IS_GOAL;
	else if (current->GetNext() && current->GetNext()->NavType() != current->NavType())
		moveGoal.flags |= MOVE_GOAL_TARGET_IS_TRANSITION;
	moveGoal.pPath = m_pPath;
}

int CAI_Navigator::MoveExecuteGoal(AILocalMoveGoal_t& moveGoal)
{
	int status = m_pLocalNavigator->MoveCalc(&moveGoal, Now() == m_flLastSuccessfulSimplifyTime);
	// Kept beyond this step, because OnNavFailed and BlockerHoldsNode ask for the blocker once the
	// move has already failed.
	if (status != MOVE_STATUS_OK)
		m_hLastBlockingEnt = moveGoal.directTrace.pObstruction;
	else
		m_hLastBlockingEnt.Term();
	if (status == MOVE_STATUS_OK)
	{
		// The calculation can finish the navigation through the callbacks below, and then there is
		// nothing left to execute.
		if (m_fNavComplete)
			m_pMotor->MoveStop();
		else
			status = m_pMotor->MoveExecute(moveGoal);
	}
	else if (status != MOVE_STATUS_CHANGE_TYPE)
	{
		// A change of type does not stop the motor: the loop in Move goes straight on with the
		// waypoint or detour that is now current.
		m_pMotor->MoveStop();
	}
	if (IsMoveBlocked(status))
		OnMoveBlocked(&status);
	return status;
}

// On false the status is left untouched. Passing a waypoint gives MOVE_STATUS_CHANGE_TYPE, which
// makes the loop in Move look at the nav type of the new one and does not count as having moved.
bool CAI_Navigator::ReachedWaypoint(int* status)
{
	const float distance = DistanceToCurWaypoint();
	const float reach = npc_vphysics.GetBool() ? 0.25f : 0.0625f;
	if (distance > reach)
		return false;
	if (CurWaypointIsGoal())
	{
		OnNavComplete();
		*status = MOVE_STATUS_OK;
	}
	else
	{
		AdvancePath();
		*status = MOVE_STATUS_CHANGE_TYPE;
	}
	return true;
}

// Passes the current waypoint, with its side effects in a fixed order: the corner's input, then
// the door, then the advance, then the route beyond a corner. The goal waypoint is not removed;
// ending there is up to OnNavComplete.
void CAI_Navigator::AdvancePath()
{
	NavMsg("Advancing path\n");
	CAI_BaseNPC* npc = GetOuter();
	AI_Waypoint_t* current = m_pPath->GetCurWaypoint();
	if (!current)
		return;
	// Read now, because after the advance the current waypoint is a different one.
	const bool wasPathCorner = (current->Flags() & bits_WP_TO_PATHCORNER) != 0;
	// Done before the goal check, so a corner that is itself the goal hears the input too.
	if (wasPathCorner)
		if (CBaseEntity* corner = current->hPathCorner.Get())
			corner->AcceptInput("InPass", npc, corner, variant_t(), 0);
	if (current->Flags() & bits_WP_TO_GOAL)
		return;
	// The door handle belongs to the waypoint being passed, so it has to be used before the
	// advance.
	if (current->Flags() & bits_WP_TO_DOOR)
	{
		if (CBaseEntity* door = current->m_hData.Get())
			npc->OpenDoorAndWait(door);
		else
			DevMsg("%s trying to open a door that has been deleted!\n", npc->GetDebugName());
	}
	m_pPath->Advance();
	if (wasPathCorner && m_pPath->GetCurWaypoint())
	{
		if (CBaseEntity* next = m_pPath->GetCurWaypoint()->hPathCorner.Get())
		{
			npc->SetGoalEnt(next);
			// Extend the route from the corner now ahead, keeping what is left of the current one.
			AI_Waypoint_t* rest = m_pPath->GetCurWaypoint();
			// Detached without being freed, so the rest can be put back if the corner route cannot
			// be built. A failed build is deleted first.
			m_pPath->SetWaypoints(nullptr);
			if (BuildPathCornerRoute(next))
			{
				DeleteAllWaypoints(rest);
			}
			else
			{
				DeleteAllWaypoints(m_pPath->GetCurWaypoint());
				m_pPath->SetWaypoints(rest, true);
			}
		}
	}
}

// Called once per step, it tells the stage of the jump from m_navType and the ground flag: on the
// ground and not yet jumping it starts, in the air it continues, and on the ground while jumping
// it lands.
int CAI_Navigator::MoveJump()
{
	CAI_BaseNPC* npc = GetOuter();
	const bool onGround = (npc->GetFlags() & FL_ONGROUND) != 0;
	if (m_navType != NAV_JUMP && onGround)
	{
		// The probe both checks the jump and works out the launch velocity. A blocked jump returns
		// before m_navType changes, so the NPC is still in its old mode.
		AIMoveTrace_t trace;
		m_pMoveProbe->TestMoveByNavType(NAV_JUMP, npc->GetAbsOrigin(), GetCurWaypointPos(), HITS_NPCSOLID_NAV,
										GetNavTargetEntity(), 100.0f, 0, &trace);
		if (IsMoveBlocked(trace.status))
			return trace.status;
		m_navType = NAV_JUMP;
		NavMsg("Jump start\n");
		m_pMotor->MoveJumpStart(trace.vecJumpVelocity);
		return MOVE_STATUS_OK;
	}
	if (!onGround)
	{
		m_pMotor->MoveJumpExecute();
		return MOVE_STATUS_OK;
	}
	NavMsg("Jump stop\n");
	// The landing is not finished yet. The nav type stays NAV_JUMP, so the next step comes back
	// here.
	if (!m_pMotor->MoveJumpStop())
		return MOVE_STATUS_OK;
	m_navType = NAV_GROUND;
	if (CurWaypointIsGoal())
	{
		OnNavComplete();
		return MOVE_STATUS_OK;
	}
	AdvancePath();
	return MOVE_STATUS_CHANGE_TYPE;
}

int CAI_Navigator::MoveClimb()
{
	CAI_BaseNPC* npc = GetOuter();
	AI_Waypoint_t* current = m_pPath->GetCurWaypoint();
	Vector direction = current->vecLocation - npc->GetAbsOrigin();
	// NormalizeVector returns the old length and leaves direction a unit vector, as the probe and
	// the motor calls below need it.
	const float distance = NormalizeVector(direction);
	if (m_navType != NAV_CLIMB)
	{
		NavMsg("Climb start\n");
		m_pMotor->MoveClimbStart(current->vecLocation, direction, distance, current->flYaw);
	}
	m_navType = NAV_CLIMB;

	if (distance > 0.01f)
	{
		AIMoveTrace_t trace;
		const Vector origin = npc->GetAbsOrigin();
		// Looks a short way ahead and stops just before the waypoint: 2 units away it probes 0.1,
		// and 0.05 away it probes 0.045.
		m_pMoveProbe->TestMoveByNavType(NAV_CLIMB, origin, origin + direction * std::min(distance - 0.005f, 0.1f),
										HITS_NPCSOLID_NAV, GetNavTargetEntity(), 100.0f, 0, &trace);
		CBaseEntity* blocker = trace.pObstruction;
		CAI_BaseNPC* other = blocker && blocker->IsNPC() ? static_cast<CAI_BaseNPC*>(blocker) : nullptr;
		// Giving way is left to the climber that is not going up, so when two meet, the one
		// heading up does not look for another route here.
		if (other && other->GetNavigator() && other->GetNavigator()->IsGoalActive() &&
			other->GetNavType() == NAV_CLIMB && direction.z <= 0.01f)
		{
			Vector otherDir = other->GetNavigator()->GetCurWaypointPos() - other->GetAbsOrigin();
			NormalizeVector(otherDir);
			// A negative product means the two are heading against each other: straight up against
			// straight down gives -1. Climbers going the same way just follow one another.
			if (DotProduct(otherDir, direction) < 0.0f)
			{
				// The navigator owns the clipped route, so the old one is freed before the other
				// climber's stopping path takes its place.
				DeleteAllWaypoints(m_ClippedRoute);
				m_ClippedRoute = nullptr;
				other->GetNavigator()->GetStoppingPath(&m_ClippedRoute);
				m_flClippedRouteTime = Now();
				// The search runs as for an NPC on the ground with normal gravity. Both values are
				// put back whatever it finds, since the NPC is still on the climb.
				m_navType = NAV_GROUND;
				npc->SetGravity(1.0f);
				const bool found = FindPath(false);
				npc->SetGravity(0.0f);
				m_navType = NAV_CLIMB;
				if (!found)
				{
					NavMsg("Climb fail\n");
					m_pMotor->MoveClimbStop();
					m_navType = NAV_GROUND;
					return MOVE_STATUS_BLOCKED_NPC;
				}
			}
		}
	}

	// The search above may have replaced the route, so the waypoint pointer taken at the top may
	// no longer be valid.
	current = m_pPath->GetCurWaypoint();
	const int result = m_pMotor->MoveClimbExecute(current->vecLocation, direction, distance, current->flYaw);
	if (result == MOVE_STATUS_CHANGE_TYPE)
	{
		if (current->GetNext())
			AdvancePath();
		else
			OnNavComplete();
		// Another climb waypoint follows, so the climb goes on without the motor stopping and
		// starting again between the two.
		if (!m_pPath->IsEmpty() && m_pPath->CurWaypointNavType() == NAV_CLIMB)
			return result;
		NavMsg("Climb stop\n");
		m_pMotor->MoveClimbStop();
		m_navType = NAV_GROUND;
	}
	else if (result != MOVE_STATUS_OK)
	{
		NavMsg("Climb fail (2)\n");
		m_pMotor->MoveClimbStop();
		m_navType = NAV_GROUND;
	}
	return result;
}

// Marking navigation complete ends the loop in Move if the goal changes during a step; the next
// Move clears the mark and starts on the new goal.
void CAI_Navigator::OnNewGoal()
{
	NavMsg("New Goal\n");
	ResetCalculations();
	m_fNavComplete = true;
}

// The reset comes before the task is told, so it cannot undo anything the task starts in response.
void CAI_Navigator::OnNavComplete()
{
	NavMsg("Nav complete\n");
	ResetCalculations();
	m_fNavComplete = true;
	GetOuter()->CompleteMovementTask();
}

// Unlike on completion, the NPC is told first, while the counters and timers of the failed move
// are still there.
void CAI_Navigator::NavFailed(bool notifyNPC)
{
	NavMsg("Nav failed\n");
	if (notifyNPC)
		GetOuter()->OnMovementFailed();
	ResetCalculations();
	m_fNavComplete = true;
	m_bLastNavFailed = true;
}

void CAI_Navigator::OnNavFailed(int failCode, bool movementFailure)
{
	CAI_BaseNPC* npc = GetOuter();
	// Both checks must agree before the failure ends the task. Otherwise it is just counted, the
	// goal stays, and the steps below try to free the NPC.
	if (npc->IsFreeOfMoveConditions(movementFailure) && npc->ShouldFailNav(movementFailure))
	{
		NavFailed(movementFailure);
		npc->SetIdealActivity(npc->GetStoppedActivity());
		npc->TaskFail(failCode);
		return;
	}
	++m_nNavFailCount;
	m_flLastNavFailTime = Now();
	if (!movementFailure || !npc->IsSpecialMoveType())
		return;
	// With this value the elapsed time in OnFailedSteer is hugely negative, so the stuck test
	// cannot fire until the time is stamped again there.
	m_flLastStuckCheckTime = FLT_MAX;
	// Another entity in the way: for a while the two need not keep apart. The world is no entity to
	// be let through; an NPC stuck on it moves on along its route instead.
	CBaseEntity* blocker = m_hLastBlockingEnt.Get();
	if (blocker && blocker->edict() && blocker != GetWorldEntity() && !blocker->IsPlayer() &&
		!blocker->ClassMatches("func_tracktrain"))
	{
		// Clearing the count also skips the teleport below: getting past the entity is tried
		// first.
		CreatePhysicsNPCSolver(npc, blocker, true, 10.0f);
		m_nNavFailCount = 0;
	}
	if (m_nNavFailCount > 0 && UnstickByTeleport())
		m_nNavFailCount = 0;
}

void CAI_Navigator::ResetCalculations()
{
	m_hPeer.Term();
	m_hBigStepGroundEnt.Term();
	m_PeerMoveTimer.m_next = m_PeerClearTimer.m_next = m_SidestepTimer.m_next = -1.0f;
	m_bCalledStartMove = false;
	// The largest float marks the position as unset; OnFailedSteer tests x for it and then starts
	// a new stuck check.
	m_vLastStuckCheckPos = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
	m_flLastStuckCheckTime = FLT_MAX;
	m_flLastSuccessfulSimplifyTime = -1.0f;
	if (m_pLocalNavigator)
		m_pLocalNavigator->ResetMoveCalculations();
	m_nNavFailCount = 0;
	m_flLastNavFailTime = -1.0f;
}

// Uses up the route as it searches: each waypoint that will not do is dropped for good. The NPC
// lands on the first one it can stand on, and at the goal waypoint the search gives up without
// moving it.
bool CAI_Navigator::UnstickByTeleport()
{
	CAI_BaseNPC* npc = GetOuter();
	CAI_MoveProbe* probe = npc->GetMoveProbe();
	while (AI_Waypoint_t* current = m_pPath->GetCurWaypoint())
	{
		if (m_pPath->CurWaypointIsGoal())
			return false;
		// Copied, because the advance on the next line takes this waypoint off the route.
		const Vector location = current->vecLocation;
		m_pPath->Advance();
		Vector spot;
		if (probe->FloorPoint(location, HITS_NPCSOLID_NAV, probe->NPCStepHeight(), -64.0f, &spot) &&
			CanFitAt(spot, HITS_NPCSOLID_NAV, false) && probe->CheckStandPosition(spot, HITS_NPCSOLID_NAV))
		{
			// Read before the teleport, since the trigger update needs the place the NPC came
			// from.
			const Vector previous = npc->GetAbsOrigin();
			npc->Teleport(&spot, nullptr, nullptr);
			npc->SetGroundEntity(nullptr);
			npc->TouchTriggersAfterMove(&previous);
			return true;
		}
	}
	return false;
}

bool CAI_Navigator::BlockerHoldsNode(CAI_Node* node) const
{
	CBaseEntity* blocker = m_hLastBlockingEnt.Get();
	if (!blocker || blocker->GetMoveType() != MOVETYPE_VPHYSICS || blocker->IsPlayer() || blocker->IsNPC())
		return false;
	IPhysicsObject* physics = blocker->VPhysicsGetObject();
	// An object that cannot be moved counts at any mass; one that can has to weigh more than 200.
	if (!physics || (physics->IsMoveable() && physics->GetMass() <= 200.0f))
		return false;
	const Vector size = blocker->CollisionProp()->OBBMaxs() - blocker->CollisionProp()->OBBMins();
	// Each side must be at least 30 and one of them over 40: 35 by 35 by 35 is too small, 32 by 32
	// by 60 counts, and 100 by 100 by 20 is too flat.
	if (size.x < 30.0f || size.y < 30.0f || size.z < 30.0f || (size.x <= 40.0f && size.y <= 40.0f && size.z <= 40.0f))
		return false;
	if (!enginetrace)
		return false;
	const int hull = GetOuter()->GetHullType();
	const Vector at = node->GetPosition(hull) + Vector(0, 0, 0.01f);
	Ray ray;
	// Start and end are the same point, so this tests whether the NPC's hull, standing at the
	// node, would overlap the blocker.
	ray.Init(at, at, AI_HullMins(hull), AI_HullMaxs(hull));
	TraceResult trace;
	enginetrace->ClipRayToEntity(ray, HITS_ALL, blocker, &trace);
	return trace.startsolid || trace.fraction < 1.0f;
}

// True means that at least one link was marked, so Move may search again with a different outcome
// to hope for. On false Move reports the failure at once.
bool CAI_Navigator::MarkFailedLink()
{
	if (!m_fRememberStaleNodes || !m_pNetwork)
		return false;
	AI_Waypoint_t* current = m_pPath->GetCurWaypoint();
	if (!current || current->iNode == -1)
		return false;
	CAI_Node* node = m_pNetwork->GetNode(current->iNode);
	if (!node)
		return false;
	if (BlockerHoldsNode(node))
	{
		// Something big and heavy stands on the node itself: no way through it is any good for a while.
		for (int i = 0; i < node->NumLinks(); ++i)
		{
			CAI_Link* link = node->GetLinkByIndex(i);
			link->m_LinkInfo |= bits_LINK_STALE_SUGGESTED;
			link->m_timeStaleExpires = Now() + kStaleLinkTime;
		}
		return node->NumLinks() > 0;
	}
	// With the node itself free, blame falls on the one link being travelled, from the last node
	// reached to this one. Before the first node is reached there is no such link.
	const int lastNode = m_pPath->GetLastNodeReached();
	if (lastNode == -1)
		return false;
	CAI_Link* link = node->FindLink(lastNode);
	if (!link)
		return false;
	link->m_LinkInfo |= bits_LINK_STALE_SUGGESTED;
	link->m_timeStaleExpires = Now() + kStaleLinkTime;
	return true;
}

// --- movement callbacks ------------------------------------------------------------------------

float CAI_Navigator::CalcYawSpeed()
{
	CAI_BaseNPC* npc = GetOuter();
	const float answer = npc->CalcYawSpeed();
	// A negative answer means the NPC leaves the yaw speed to the navigator.
	if (answer >= 0.0f)
		return answer;
	float speed = npc->MaxYawSpeed();
	if (IsGoalSet() && npc->GetIdealSpeed() > 0.0f && IsGoalActive())
	{
		const float distance = (GetCurWaypointPos() - npc->GetAbsOrigin()).Length();
		// Turns faster close to the waypoint, so the NPC does not circle it: 40 units away the
		// speed is 1.6 times the maximum, and right on it twice.
		if (distance < 100.0f)
			speed *= 1.0f + (100.0f - distance) * 0.01f;
	}
	return speed;
}

bool CAI_Navigator::OnCalcBaseMove(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result)
{
	return GetOuter()->OnCalcBaseMove(moveGoal, distClear, result);
}

// Handles obstructions that need no steering: those beyond the target, those met when already near
// enough, and the NPC's own ground. False leaves the obstruction to the steering.
bool CAI_Navigator::OnObstructionPreSteer(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result)
{
	const bool atGoal = (moveGoal->flags & MOVE_GOAL_TARGET_IS_GOAL) != 0;
	const bool transition = (moveGoal->flags & MOVE_GOAL_TARGET_IS_TRANSITION) != 0;
	if (!transition)
	{
		float tolerance;
		if (atGoal)
		{
			tolerance = GetGoalTolerance();
		}
		else
		{
			tolerance = m_pPath->GetWaypointTolerance();
			// Close to a waypoint, being within tolerance at the point of contact is enough. With
			// 30 to go, 20 clear and a tolerance of 12, the 10 left over fit, so the tolerance
			// becomes 31 and the waypoint passes below.
			if (moveGoal->flMaxDist < 48.0f && tolerance > moveGoal->flMaxDist - distClear)
				tolerance = moveGoal->flMaxDist + 1.0f;
		}
		if (moveGoal->flMaxDist < distClear)
		{
			*result = MOVE_STATUS_OK;
			return true;
		}
		CBaseEntity* blocker = moveGoal->directTrace.pObstruction;
		// An NPC that stands on the goal but is on its way elsewhere may clear it, so the goal is
		// not taken as reached short of it.
		const bool movingNPCOnGoal = atGoal && moveGoal->directTrace.status == MOVE_STATUS_BLOCKED_NPC && blocker &&
									 blocker->IsNPC() &&
									 static_cast<CAI_BaseNPC*>(blocker)->GetNavigator()->IsGoalActive();
		if (moveGoal->flMaxDist < tolerance && !movingNPCOnGoal)
		{
			// The move is cut to the clear stretch. At the goal with practically nothing clear,
			// the blocking status is reported instead of a move of no length.
			moveGoal->flMaxDist = distClear;
			*result = MOVE_STATUS_OK;
			if (!atGoal)
				AdvancePath();
			else if (distClear < 0.025f)
				*result = moveGoal->directTrace.status;
			return true;
		}
	}
	if (GetOuter()->OnObstructionPreSteer(moveGoal, distClear, result))
		return true;
	// Set by an earlier try on the same ground entity; without this check the change of type below
	// could repeat step after step.
	if (m_hBigStepGroundEnt.Get())
		return false;
	CBaseEntity* obstruction = moveGoal->directTrace.pObstruction;
	if (obstruction && distClear < AI_HullLength(GetOuter()->GetHullType()) &&
		obstruction == GetOuter()->GetGroundEntity() &&
		(obstruction->IsPlayer() || dynamic_cast<CPhysicsProp*>(obstruction)))
	{
		m_hBigStepGroundEnt = obstruction;
		*result = MOVE_STATUS_CHANGE_TYPE;
		return true;
	}
	return false;
}

bool CAI_Navigator::OnFailedSteer(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result)
{
	CAI_BaseNPC* npc = GetOuter();
	if (npc->OnFailedSteer(moveGoal, distClear, result))
		return true;
	const float halfHull = AI_HullLength(npc->GetHullType()) * 0.5f;
	if (moveGoal->flags & MOVE_GOAL_TARGET_IS_GOAL)
	{
		if (GetPathDistanceToGoal() <= distClear)
		{
			*result = MOVE_STATUS_OK;
			return true;
		}
		// Being able to get within tolerance is enough: with 50 to go, a tolerance of 10 and 45
		// clear, the move is cut to 45 and accepted.
		if (distClear > moveGoal->flMaxDist - GetGoalTolerance())
		{
			moveGoal->flMaxDist = std::min(moveGoal->flMaxDist, distClear);
			if (distClear < 0.125f)
				OnNavComplete();
			moveGoal->flags |= MOVE_GOAL_CONSUME_INTERVAL;
			*result = MOVE_STATUS_OK;
			return true;
		}
	}
	else if (!(moveGoal->flags & MOVE_GOAL_TARGET_IS_TRANSITION) && moveGoal->flMaxDist <= halfHull &&
			 distClear > moveGoal->flMaxDist + halfHull)
	{
		*result = MOVE_STATUS_OK;
		return true;
	}

	const AIMoveTrace_t& direct = moveGoal->directTrace;
	if (direct.status == MOVE_STATUS_BLOCKED_NPC && !(direct.vecHitNormal == Vector()))
	{
		// Takes out the part of the direction that runs into the blocker, leaving a slide along
		// it. Heading (1,0,0) against normal (-0.6,0.8,0) gives (0.64,0.48,0), normalized
		// (0.8,0.6,0); its product with the heading is 0.8, above 0.7, so the slide is probed.
		Vector along = moveGoal->vecDir - direct.vecHitNormal * DotProduct(moveGoal->vecDir, direct.vecHitNormal);
		NormalizeVector(along);
		const Vector origin = npc->GetAbsOrigin();
		if (DotProduct(along, moveGoal->vecDir) > 0.7f &&
			m_pMoveProbe->TestMoveByNavType(moveGoal->navType, origin, origin + along * moveGoal->flCurExpectedDist,
											HITS_NPCSOLID_NAV, moveGoal->pMoveTarget, 100.0f, 0, nullptr))
		{
			moveGoal->vecDir = along;
			moveGoal->flMaxDist = moveGoal->flCurExpectedDist;
			*result = MOVE_STATUS_OK;
			return true;
		}
	}

	const Vector origin = npc->GetAbsOrigin();
	// Each time the NPC gets more than 12 units away, the check starts afresh. Staying within that
	// for over a second while its ground speed says it is walking makes the move illegal.
	if (m_vLastStuckCheckPos.x == FLT_MAX || (origin - m_vLastStuckCheckPos).Length() > 12.0f)
	{
		m_vLastStuckCheckPos = origin;
		m_flLastStuckCheckTime = Now();
	}
	else if (moveGoal->navType == NAV_GROUND && Now() - m_flLastStuckCheckTime > 1.0f && npc->m_flGroundSpeed > 12.0f)
	{
		*result = MOVE_STATUS_ILLEGAL;
		return true;
	}
	if (moveGoal->flags & 0x10)
		return false;
	// A detour now stands at the head of the route, so the loop in Move has to take up the new
	// current waypoint.
	if (distClear < moveGoal->flMaxDist && AvoidanceTriangulation(distClear))
	{
		*result = MOVE_STATUS_CHANGE_TYPE;
		return true;
	}
	return false;
}

bool CAI_Navigator::OnFailedLocalNavigation(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result)
{
	if (GetOuter()->OnFailedLocalNavigation(moveGoal, distClear, result))
		return true;
	// Waiting for a peer counts as a good move: the NPC closes up as far as the way is clear and
	// does not fail.
	if (PeerMoveWait(moveGoal->directTrace.pObstruction))
	{
		moveGoal->flMaxDist = distClear;
		moveGoal->flags |= MOVE_GOAL_CONSUME_INTERVAL;
		*result = MOVE_STATUS_OK;
		return true;
	}
	return false;
}

bool CAI_Navigator::OnInsufficientStopDist(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result)
{
	CAI_BaseNPC* npc = GetOuter();
	if (npc->OnInsufficientStopDist(moveGoal, distClear, result))
		return true;
	CBaseEntity* obstruction = moveGoal->directTrace.pObstruction;
	if (obstruction && obstruction->IsNPC())
	{
		CAI_BaseNPC* other = static_cast<CAI_BaseNPC*>(obstruction);
		// Height is left out, so a peer that is only rising or falling does not count as moving.
		Vector theirs = other->GetMotor()->GetCurVel();
		theirs.z = 0.0f;
		// One standing still has no direction of its own: it never passes the heading test, or a move blocked
		// by it would pass for fine for ever.
		const bool moving = NormalizeVector(theirs) > 0.0f;
		// Either most of the step is clear, as 16 out of 20, or the peer is not coming towards the
		// NPC: one crossing at a right angle gives 0 and passes, one head-on gives -1 and does
		// not.
		if (distClear > 0.75f * moveGoal->flCurExpectedDist || (moving && DotProduct(theirs, moveGoal->vecDir) > -0.25f))
		{
			moveGoal->flags |= MOVE_GOAL_CONSUME_INTERVAL;
			moveGoal->flMaxDist = distClear;
			*result = MOVE_STATUS_OK;
			return true;
		}
	}
	if ((GetGoalPos() - npc->GetAbsOrigin()).Length() <= GetGoalTolerance() + 0.01f)
	{
		moveGoal->flags |= MOVE_GOAL_CONSUME_INTERVAL;
		moveGoal->flMaxDist = distClear;
		*result = MOVE_STATUS_OK;
		OnNavComplete();
		return true;
	}
	if (m_SidestepTimer.Expired())
	{
		// Restarted before the probes, so a failed sidestep is not tried again until the timer
		// expires.
		m_SidestepTimer.Set();
		const Vector normal = moveGoal->directTrace.vecHitNormal;
		Vector along = moveGoal->vecDir - normal * DotProduct(moveGoal->vecDir, normal);
		// Kept apart: met head-on an obstruction has no way along it, and a sidestep of no length is no way round.
		const bool hasAlong = NormalizeVector(along) > 0.001f;
		const float sideDistance = 2.0f * AI_HullLength(npc->GetHullType());
		const Vector origin = npc->GetAbsOrigin();
		for (float side : {1.0f, -1.0f})
		{
			if (!hasAlong)
				break;
			AIMoveTrace_t first;
			// A side is taken only if the way to it is clear and the target can be reached from
			// there; otherwise the other side is tried.
			if (!m_pMoveProbe->TestMoveByNavType(moveGoal->navType, origin, origin + along * (side * sideDistance),
												 HITS_NPCSOLID_NAV, nullptr, 100.0f, 0, &first))
				continue;
			if (!m_pMoveProbe->TestMoveByNavType(moveGoal->navType, first.vecEndPosition, moveGoal->vecTarget,
												 0x0002400B, nullptr, 100.0f, 0, nullptr))
				continue;
			m_pPath->PrependWaypoint(first.vecEndPosition, moveGoal->navType, bits_WP_TO_DETOUR);
			*result = MOVE_STATUS_CHANGE_TYPE;
			return true;
		}
	}
	// No room left to move in: the blocking status is handed on with a distance of zero. With more
	// room the method returns false and leaves the decision to the caller.
	if (distClear < 1.0f)
	{
		*result = moveGoal->directTrace.status;
		moveGoal->flMaxDist = 0.0f;
		return true;
	}
	return false;
}

// Move and MoveExecuteGoal ignore the return value and go on with the status, so a recovery has to
// be written to result.
bool CAI_Navigator::OnMoveBlocked(AIMoveOutcome* result)
{
	CAI_BaseNPC* npc = GetOuter();
	AI_Waypoint_t* current = m_pPath->GetCurWaypoint();
	if (*result == MOVE_STATUS_BLOCKED_NPC && current && (current->Flags() & bits_WP_TO_DOOR))
		if (CBaseEntity* door = current->m_hData.Get())
		{
			npc->OpenDoorAndWait(door);
			*result = MOVE_STATUS_OK;
			return true;
		}
	if (npc->OnMoveBlocked(result))
		return true;
	// Close to a plain waypoint the NPC may skip it, provided the next one has the same nav type;
	// at a change of type the exact spot matters.
	if (current && !(current->Flags() & bits_WP_TO_GOAL) && current->GetNext() &&
		current->GetNext()->NavType() == current->NavType() && !(current->Flags() & bits_WP_NO_SIMPLIFY_MASK) &&
		DistanceToCurWaypoint() <= AI_HullLength(npc->GetHullType()))
	{
		AdvancePath();
		*result = MOVE_STATUS_CHANGE_TYPE;
	}
	npc->SetIdealActivity(npc->GetStoppedActivity());
	// Also runs after a skip above, so arriving within tolerance of the goal overrides the change
	// of type.
	if (IsGoalSet() && (GetGoalPos() - npc->GetAbsOrigin()).Length() <= GetGoalTolerance() + 0.1f)
	{
		OnNavComplete();
		*result = MOVE_STATUS_OK;
		return true;
	}
	return false;
}

bool CAI_Navigator::OnMoveStalled(const AILocalMoveGoal_t&)
{
	GetOuter()->SetIdealActivity(GetOuter()->GetStoppedActivity());
	return true;
}

bool CAI_Navigator::OnMoveExecuteFailed(const AILocalMoveGoal_t& moveGoal, const AIMoveTrace_t& trace,
										int motorResult, AIMoveOutcome* status)
{
	CAI_BaseNPC* npc = GetOuter();
	if (npc->OnMoveExecuteFailed(moveGoal, trace, motorResult, status))
		return true;
	CBaseEntity* obstruction = trace.pObstruction;
	if (!m_hBigStepGroundEnt.Get() && obstruction &&
		trace.flTotalDist - trace.flDistObstructed < AI_HullLength(npc->GetHullType()) &&
		obstruction == npc->GetGroundEntity() && (obstruction->IsPlayer() || dynamic_cast<CPhysicsProp*>(obstruction)))
	{
		m_hBigStepGroundEnt = obstruction;
		*status = MOVE_STATUS_CHANGE_TYPE;
		return true;
	}
	// Running into the target itself is arrival, not a failed move.
	if (motorResult == MOTOR_MOVE_PARTIAL_HIT_TARGET)
	{
		OnNavComplete();
		*status = MOVE_STATUS_OK;
	}
	else if (motorResult == MOTOR_MOVE_PARTIAL_HIT_NPC && PeerMoveWait(obstruction))
	{
		*status = MOVE_STATUS_OK;
	}
	// True even when no case matched; the status is then left as the caller passed it.
	return true;
}

// Two timers share the work: the move timer limits how long the NPC waits for one peer, and the
// clear timer keeps that same peer from starting a new wait too soon. A different peer starts both
// again.
bool CAI_Navigator::PeerMoveWait(CBaseEntity* blocker)
{
	// With no NPC to wait for, a wait already granted in this step still holds.
	if (!blocker || !blocker->IsNPC())
		return m_bPeerWaiting;
	if (m_bPeerWaiting && m_hPeer.Get() == blocker)
		return true;
	if (m_hPeer.Get() == blocker && !m_PeerClearTimer.Expired())
	{
		if (!m_PeerMoveTimer.Expired())
		{
			m_bPeerWaiting = true;
			return true;
		}
		return m_bPeerWaiting;
	}
	m_bPeerWaiting = true;
	m_hPeer = blocker;
	m_PeerMoveTimer.Set();
	m_PeerClearTimer.Set();
	CAI_BaseNPC* npc = GetOuter();
	// A peer standing on this NPC is lifted 2 units, if there is room, to get it off its back.
	if (blocker->GetGroundEntity() == npc)
	{
		TraceResult trace;
		const Vector at = blocker->GetAbsOrigin();
		UTIL_TraceEntity(blocker, at, at + Vector(0, 0, 2), HITS_NPCSOLID_NAV, &trace);
		if (!trace.startsolid && trace.fraction == 1.0f)
			UTIL_SetOrigin(blocker, at + Vector(0, 0, 2), true);
	}
	return true;
}

// Puts a detour round the obstruction in front of the current waypoint. Until the last call this
// method owns the waypoints it makes and deletes them on each failure.
bool CAI_Navigator::AvoidanceTriangulation(float distClear)
{
	CAI_BaseNPC* npc = GetOuter();
	// Allowed once per clock time, so the steps of a single think cannot pile up detours.
	if ((npc->m_spawnflags & 0x10) || m_flTimeLastAvoidanceTriangulate == Now())
		return false;
	m_flTimeLastAvoidanceTriangulate = Now();
	Vector start = npc->GetAbsOrigin();
	AI_Waypoint_t* backup = nullptr;
	const float hullLength = AI_HullLength(npc->GetHullType());
	// Too close to turn, the NPC first backs off one hull length: with a hull length of 32 and 10
	// clear, which is under 16, the detour starts 32 units behind it.
	if (distClear < hullLength * 0.5f)
	{
		Vector back;
		CAI_MoveProbe::ComputeMoveDirection(m_navType, start, GetCurWaypointPos(), &back);
		const Vector point = start - back * hullLength;
		if (m_pMoveProbe->TestMoveByNavType(m_navType, start, point, HITS_NPCSOLID_NAV, nullptr, 100.0f,
											m_navType == NAV_GROUND ? PROBE_2D : 0, nullptr))
		{
			backup = AI_Waypoint_t::New(point, 0.0f, m_navType, bits_WP_TO_DETOUR);
			start = point;
		}
	}
	AI_Waypoint_t* route = npc->GetPathfinder()->BuildTriangulationRoute(
		start, GetCurWaypointPos(), GetNavTargetEntity(), bits_WP_TO_DETOUR, -1, 0.0f, distClear, m_navType);
	if (!route)
	{
		DeleteAllWaypoints(backup);
		return false;
	}
	if (backup)
	{
		// From here on the backup waypoint is part of the route, so deleting the route frees it
		// too.
		backup->SetNext(route);
		route = backup;
	}
	Vector direction = route->vecLocation - npc->GetAbsOrigin();
	const float legLength = NormalizeVector(direction);
	// Tests as far as the NPC will get in this interval: for a leg of 64 and a travel of 15, the
	// first 15 units. A detour blocked right at its start is of no use.
	const float test = std::min(legLength, m_pMotor->CalcIntervalMove());
	if (!m_pMoveProbe->TestMoveByNavType(m_navType, npc->GetAbsOrigin(), npc->GetAbsOrigin() + direction * test,
										 HITS_NPCSOLID_NAV, nullptr, 100.0f, 0, nullptr))
	{
		DeleteAllWaypoints(route);
		return false;
	}
	NavMsg("Adding triangulation\n");
	m_pPath->PrependWaypoints(route);
	return true;
}
