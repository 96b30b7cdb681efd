// The NPC's own answers to its movement components: doors in the way, jump limits, how far a chased goal may
// drift, where to stand, moves without a route, and the player and physics objects it touches.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/math_util.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_los.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solver.h"
#include "server/physics/props_door.h"
#include "server/player/player.h"
#include "server/world/doors.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

extern ConVar sv_stepsize;
// At 0, CheckPhysicsContacts returns at once and makes no solvers.
ConVar ai_auto_contact_solver("ai_auto_contact_solver", "1");

namespace
{
constexpr unsigned int kNPCSolidMask = 0x0201400B;
constexpr unsigned int kShotMask = 0x46004003;
// The two groups that ShouldCollide treats as a player.
constexpr int kCollisionGroupPlayer = 5;
constexpr int kCollisionGroupPlayerMovement = 8;

// Sees players only, and not the NPC doing the looking.
class CTraceFilterOtherPlayers : public CTraceFilter
{
public:
	explicit CTraceFilterOtherPlayers(const CBaseEntity* self) : m_pSelf(self) {}
	bool ShouldHitEntity(IHandleEntity* handle, int) override
	{
		CBaseEntity* entity = UTIL_EntityFromHandle(handle);
		return entity && entity != m_pSelf && entity->IsPlayer();
	}

private:
	const CBaseEntity* m_pSelf;
};
} // namespace

// --- doors ------------------------------------------------------------------------------------------------

bool CAI_BaseNPC::OnCalcBaseMove(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result)
{
	// Handles prop doors only; a CBaseDoor is met in OnObstructionPreSteer. In both, true means
	// that *result has been set, and false leaves it untouched.
	if (auto* door = dynamic_cast<CBasePropDoor*>(moveGoal->directTrace.pObstruction))
		return OnUpcomingPropDoor(moveGoal, door, distClear, result);
	return false;
}

// Works over several calls. The first one to meet a shut door puts a short route to the door's
// standing place in front of the current path and remembers the door; later calls, while the NPC
// is opening it, only keep the move from running into it.
bool CAI_BaseNPC::OnUpcomingPropDoor(AILocalMoveGoal_t* moveGoal, CBasePropDoor* door, float distClear,
									AIMoveOutcome* result)
{
	constexpr int kCapOpenDoors = 0x400, kCapAutoDoors = 0x800;
	// A door past the goal, or further than this move reaches with a little room, is no concern yet.
	if ((moveGoal->flags & MOVE_GOAL_TARGET_IS_GOAL) && distClear > moveGoal->flMaxDist)
		return false;
	// With a hull 32 wide and a move of 40, a door is considered up to 48 units away.
	if (distClear > moveGoal->flMaxDist + AI_HullWidth(GetHullType()) * 0.25f)
		return false;

	// The door already chosen: no second route is built while it counts this NPC as its opener.
	// Once it does not, the handle is dropped and the door is judged afresh below.
	if (door == m_hOpeningDoor.Get())
	{
		if (door->IsNPCOpening(this))
		{
			moveGoal->flMaxDist = distClear;
			*result = MOVE_STATUS_OK;
			return true;
		}
		m_hOpeningDoor = nullptr;
	}

	// Either of the two capabilities is enough. A locked door is left to be treated as any other
	// obstruction.
	if (!(CapabilitiesGet() & (kCapOpenDoors | kCapAutoDoors)) || door->IsDoorLocked())
		return false;
	if (!door->IsDoorClosed() && !door->IsDoorClosing())
		return false;

	opendata_t openData;
	door->GetNPCOpenInfo(this, openData);
	CAI_Pathfinder* pathfinder = GetPathfinder();
	AI_Waypoint_t* route = pathfinder->BuildLocalRoute(GetAbsOrigin(), openData.vecStandPos, nullptr, bits_WP_TO_DOOR,
													   -1, pathfinder->GetBuildFlags(GetAbsOrigin()), 0.0f);
	// m_hOpeningDoor is still unset here, so a later call may try again.
	if (!route)
		return false;
	// The last waypoint is the place to stand for opening, so that one carries the door.
	AI_Waypoint_t* last = GetLastWaypoint(route);
	last->ModifyFlags(bits_WP_TO_DOOR, true);
	last->m_hData = door;
	// Put in front rather than in place of the old path, so the NPC goes on to its first goal once
	// past the door.
	GetNavigator()->GetPath()->PrependWaypoints(route);
	m_hOpeningDoor = door;
	moveGoal->flMaxDist = distClear;
	*result = MOVE_STATUS_CHANGE_TYPE;
	return true;
}

bool CAI_BaseNPC::OnObstructionPreSteer(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result)
{
	if (auto* door = dynamic_cast<CBaseDoor*>(moveGoal->directTrace.pObstruction))
		return OnObstructingDoor(moveGoal, door, distClear, result);
	return false;
}

bool CAI_BaseNPC::OnObstructingDoor(AILocalMoveGoal_t* moveGoal, CBaseDoor* door, float distClear,
									AIMoveOutcome* result)
{
	// The move ends before it reaches the door.
	if (moveGoal->flMaxDist < distClear)
		return false;
	// Only a door that is shut or closing stands in the way; one that is open or opening is
	// ignored.
	if (door->m_toggle_state != TS_AT_BOTTOM && door->m_toggle_state != TS_GOING_DOWN)
		return false;
	// With 12 units clear the move is cut to 12 and goes on; at less than 0.1 there is nothing
	// left to cut, and the door itself is reported as the blocker.
	if (distClear < 0.1f)
	{
		*result = MOVE_STATUS_BLOCKED_ENTITY;
	}
	else
	{
		moveGoal->flMaxDist = distClear;
		*result = MOVE_STATUS_OK;
	}
	return true;
}

void CAI_BaseNPC::OpenDoorAndWait(CBaseEntity* door)
{
	if (!door)
		return;
	// A prop door is used through its own NPC opening: the NPC uses it when it is shut, as the door's side asks.
	if (auto* propDoor = dynamic_cast<CBasePropDoor*>(door))
		propDoor->NPCOpenDoor(this);
	else
		door->Use(this, this, USEMODE_ON, 0.0f);
	// IsMoveWaitActive reads this time; the wait is the door's own delay, counted from now.
	m_flMoveWaitFinished = Now() + door->GetDelay();
}

NavigationKind CAI_BaseNPC::GetNavType() const { return m_pNavigator->GetNavType(); }

void CAI_BaseNPC::SetNavType(NavigationKind type) { m_pNavigator->SetNavType(type); }

bool CAI_BaseNPC::IsMoveWaitActive() const { return m_flMoveWaitFinished > Now(); }

// --- jumps, tolerances and chases ------------------------------------------------------------------------------

bool CAI_BaseNPC::IsJumpLegal(const Vector& start, const Vector& apex, const Vector& end) const
{
	// At most 80 units up, 192 down and 250 in a straight line.
	return IsJumpLegalWithLimits(start, apex, end, 80.0f, 192.0f, 250.0f);
}

bool CAI_BaseNPC::IsJumpLegalWithLimits(const Vector& start, const Vector& apex, const Vector& end, float maxUp,
										float maxDown, float maxDist) const
{
	// Every limit has to hold, with 0.1 of slack on the end point. The apex may rise a quarter
	// above the climb limit, 100 units for 80. The distance includes height: a jump 80 up and 240
	// across is about 253 long and is refused, though it is within the climb limit.
	if (end.z - start.z > maxUp + 0.1f || start.z - end.z > maxDown + 0.1f)
		return false;
	if (apex.z - start.z > maxUp * 1.25f)
		return false;
	return (end - start).Length() <= maxDist + 0.1f;
}

Vector CAI_BaseNPC::GetSmoothedVelocity()
{
	// The motor's velocity is used only while it drives the NPC, on the ground or flying; in other
	// kinds of movement, or before the components exist, the entity's own is taken.
	const NavigationKind navType = m_pNavigator ? m_pNavigator->GetNavType() : NAV_NONE;
	if (m_pMotor && (navType == NAV_GROUND || navType == NAV_FLY))
		return m_pMotor->GetCurVel();
	return GetAbsVelocity();
}

// The allowed drift shrinks as the NPC closes in. With 100 units left at speed 200 it is half a
// second away, so the tolerance is 0.5 * 120 = 60, or 72 when the goal entity is not a player. A
// second or more away gives the full 120 or 144, and a position already within the goal tolerance
// gives 0.
float CAI_BaseNPC::GetGoalRepathTolerance(CBaseEntity* goalEntity, int, const Vector&, const Vector& targetPos)
{
	constexpr float kMaxTolerance = 120.0f;
	const float distance = (targetPos - GetAbsOrigin()).Length() - m_pNavigator->GetGoalTolerance();
	const float speed = GetSmoothedVelocity().Length();
	float tolerance = kMaxTolerance;
	// An NPC standing still keeps the full tolerance, and the division by zero is avoided.
	if (speed != 0.0f)
		tolerance = std::clamp(distance / speed * kMaxTolerance, 0.0f, kMaxTolerance);
	if (!goalEntity || !goalEntity->IsPlayer())
		tolerance *= 1.2f;
	return tolerance;
}

// Shared by every NPC, so that a crowd chasing enemies does not look for new routes all in one
// tick.
float CAI_BaseNPC::s_flNextEnemyRepath = 0.0f;

void CAI_BaseNPC::UpdateEnemyChaseGoal()
{
	const NavigationKind navType = GetNavType();
	// A jump or climb under way must finish along the route it began.
	if (navType == NAV_JUMP || navType == NAV_CLIMB)
		return;
	// The small slack lets a repath through on the tick it falls due, in spite of rounding.
	if (CAI_BaseNPC::s_flNextEnemyRepath - 0.001f > Now() || !m_UpdateEnemyPosTimer.Expired())
		return;
	if (m_pNavigator->GetGoalType() != GOALTYPE_ENEMY)
		return;
	// Without an enemy there is nothing to follow or to measure the drift from: the route stands.
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return;
	if (m_pNavigator->GetGoalTarget() == enemy)
	{
		// Chasing the enemy itself: the route is found again to where it stands now.
		m_pNavigator->SetGoalTarget(enemy, m_pNavigator->GetPath()->GetTargetOffset());
		return;
	}
	Vector lastKnown = GetEnemyLKP();
	// Moves lastKnown in place; the drift below is measured from the adjusted point.
	AdjustTowardEntity(enemy, &lastKnown);
	const Vector& goalPos = m_pNavigator->GetGoalPos();
	if ((goalPos - lastKnown).Length() <= GetGoalRepathTolerance(enemy, GOALTYPE_ENEMY, goalPos, lastKnown))
		return;
	// Set before the route is tried, so a failed search also makes the others wait 0.1 s. Chasing
	// the entity itself, above, does not move this time.
	CAI_BaseNPC::s_flNextEnemyRepath = Now() + 0.1f;
	if (!m_pNavigator->UpdateGoalPos(lastKnown))
		TaskFail(FAIL_NO_ROUTE);
}

void CAI_BaseNPC::UpdateTargetChaseGoal()
{
	const NavigationKind navType = GetNavType();
	if (navType == NAV_JUMP || navType == NAV_CLIMB || m_pNavigator->GetGoalType() != GOALTYPE_TARGETENT)
		return;
	CBaseEntity* target = GetTarget();
	if (m_pNavigator->GetGoalTarget() == target)
	{
		m_pNavigator->SetGoalTarget(target, m_pNavigator->GetPath()->GetTargetOffset());
		return;
	}
	// Unless the goal was set with this flag, it stays where it was put, however far the target
	// wanders.
	if (!(m_pNavigator->GetGoalFlags() & AIN_UPDATE_TARGET_POS))
		return;
	if (target)
	{
		const Vector& goalPos = m_pNavigator->GetGoalPos();
		const Vector& targetPos = target->GetAbsOrigin();
		if ((goalPos - targetPos).Length() <= GetGoalRepathTolerance(target, GOALTYPE_TARGETENT, goalPos, targetPos))
			return;
	}
	// With no target the goal keeps its place and only the route is found again.
	if (!m_pNavigator->UpdateGoalPos(target ? target->GetAbsOrigin() : m_pNavigator->GetGoalPos()))
		TaskFail(FAIL_NO_ROUTE);
}

// --- places to stand ---------------------------------------------------------------------------------------------

namespace
{
// Whether the NPC can stand on the ground below a point: something within 8192 units below it, room for the
// NPC's box from there to 10 units up, and footing the move probe accepts. An NPC not spawned yet (a maker's
// child being placed) has no box, so its hull stands in for it.
bool StandingSpotBelow(CAI_BaseNPC* npc, const Vector& point, Vector* out)
{
	Vector mins = npc->CollisionProp()->OBBMins();
	Vector maxs = npc->CollisionProp()->OBBMaxs();
	if (mins == maxs)
	{
		mins = AI_HullMins(npc->GetHullType());
		maxs = AI_HullMaxs(npc->GetHullType());
	}
	TraceResult down;
	UTIL_TraceLine(point, point - Vector(0, 0, 8192), kShotMask, npc, 0, &down);
	// Nothing was hit in the whole 8192 units, so there is no ground to stand on.
	if (down.fraction == 1.0f)
		return false;
	TraceResult room;
	UTIL_TraceHull(down.endpos, down.endpos + Vector(0, 0, 10), mins, maxs, kNPCSolidMask, npc, 0, &room);
	if (room.fraction != 1.0f || room.startsolid)
		return false;
	if (!npc->GetMoveProbe()->CheckStandPosition(down.endpos, kNPCSolidMask))
		return false;
	*out = down.endpos;
	return true;
}

CBasePlayer* ViewingPlayer(bool onlyInPlayerView)
{
	// Null means that no view test is made. That is so when the caller did not ask for one and
	// also with more than one client, where there is no single view to go by.
	return onlyInPlayerView && g_engineGlobals->maxClients <= 1 ? UTIL_GetLocalPlayer() : nullptr;
}
} // namespace

// Tries 20 points 18 degrees apart, a full circle at exactly the given radius, and takes the first
// that fits. The order is fixed, so the same surroundings give the same spot.
bool FindSpotForNPCInRadius(Vector* out, const Vector& centre, CAI_BaseNPC* npc, float radius, bool onlyInPlayerView)
{
	CBasePlayer* player = ViewingPlayer(onlyInPlayerView);
	for (int step = 0; step < 20; ++step)
	{
		float s, c;
		mathutil::SinCosDegrees(step * 18.0f, s, c);
		const Vector candidate = centre + Vector(c, s, 0.0f) * radius;
		if (player && !player->FInViewCone(candidate))
			continue;
		if (StandingSpotBelow(npc, candidate, out))
			return true;
	}
	return false;
}

bool FindClearSpotForNPC(Vector* out, const Vector& centre, CAI_BaseNPC* npc, float radius, bool onlyInPlayerView)
{
	// Enough to find a spot in a narrow view cone beside a player; a point outside the view costs no trace.
	constexpr int kTries = 128;
	CBasePlayer* player = ViewingPlayer(onlyInPlayerView);
	for (int attempt = 0; attempt < kTries; ++attempt)
	{
		// Uniform over the disc, not crowded at its middle.
		const float distance = radius * std::sqrt(enginerandom->RandomFloat(0.0f, 1.0f));
		float s, c;
		mathutil::SinCosDegrees(enginerandom->RandomFloat(0.0f, 360.0f), s, c);
		const Vector candidate = centre + Vector(c, s, 0.0f) * distance;
		if (player && !player->FInViewCone(candidate))
			continue;
		if (StandingSpotBelow(npc, candidate, out))
			return true;
	}
	return false;
}

// Goes from the best answer to the weakest: the point itself, the end of a walk to it from its
// nearest node, a free node near the NPC, and last the end of a walk from where the NPC stands.
// Each way returns true, so the caller must look at *out to learn how close it came.
bool CAI_BaseNPC::FindNearbyStandPosition(const Vector& point, Vector* out)
{
	constexpr unsigned int kStandMask = 0x400B;
	CAI_MoveProbe* probe = m_pMoveProbe;
	if (m_pNavigator->CanFitAt(point, kNPCSolidMask, false) && probe->CheckStandPosition(point, kStandMask))
	{
		*out = point;
		return true;
	}
	const float hullWidth = AI_HullWidth(GetHullType());
	AIMoveTrace_t trace;
	const int nearPoint = m_pPathfinder->GetNearestNode(point);
	if (nearPoint != -1)
	{
		// Walks from the node towards the point; a walk cut short still counts if it ends within
		// three hull widths on the level, 96 units for a hull 32 wide, and there is footing.
		probe->TestMoveByNavType(NAV_GROUND, m_pNavigator->GetNodePosition(nearPoint), point, kNPCSolidMask, nullptr,
								 &trace);
		if ((trace.vecEndPosition - point).Length2D() <= 3.0f * hullWidth &&
			probe->CheckStandPosition(trace.vecEndPosition, kStandMask))
		{
			*out = trace.vecEndPosition;
			return true;
		}
	}
	// A node close by, with room, that the player does not stand on.
	if (CAI_Network* network = m_pPathfinder->GetNetwork())
	{
		CBasePlayer* player = UTIL_GetLocalPlayer();
		// Only nodes within 60 units of the NPC, not of the point, are considered, and the limit
		// tightens with each one taken.
		float best = 60.0f;
		int bestNode = -1;
		for (int i = 0; i < network->NumNodes(); ++i)
		{
			const Vector position = network->GetNode(i)->GetPosition(GetHullType());
			const float distance = (position - GetAbsOrigin()).Length();
			if (distance > best)
				continue;
			if (player && (player->GetAbsOrigin() - position).Length2D() < hullWidth)
				continue;
			// The fit test comes after the plain distance checks, so it is run for few nodes.
			if (!m_pNavigator->CanFitAtNode(i, kNPCSolidMask))
				continue;
			best = distance;
			bestNode = i;
		}
		if (bestNode != -1)
		{
			*out = m_pNavigator->GetNodePosition(bestNode);
			return true;
		}
	}
	// The end of this walk is taken without a check of the footing.
	probe->TestMoveByNavType(NAV_GROUND, GetAbsOrigin(), point, kNPCSolidMask, nullptr, &trace);
	*out = trace.vecEndPosition;
	return true;
}

// --- moves without a route ---------------------------------------------------------------------------------------

bool CAI_BaseNPC::FlyStepMove(const Vector& offset, unsigned int mask)
{
	// All or nothing: a blocked sweep leaves the NPC where it was instead of moving it part of the
	// way.
	const Vector from = GetAbsOrigin();
	const Vector to = from + offset;
	TraceResult trace;
	UTIL_TraceHull(from, to, CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), mask, this, GetCollisionGroup(),
				   &trace);
	if (trace.fraction != 1.0f || trace.startsolid || trace.allsolid)
		return false;
	// Empty contents at the end point mean the step would take a swimmer out of the water.
	if ((GetFlags() & FL_SWIM) && enginetrace->GetPointContents(trace.endpos, nullptr) == 0)
		return false;
	SetAbsOrigin(trace.endpos);
	// The old origin is passed so that triggers are touched for the move, not just for the place
	// it ends in.
	TouchTriggersAfterMove(&from);
	return true;
}

bool CAI_BaseNPC::WalkStepMove(const Vector& offset, unsigned int mask)
{
	if (GetFlags() & (FL_FLY | FL_SWIM))
		return FlyStepMove(offset, mask);
	// In the air there is no step to take.
	if (!(GetFlags() & FL_ONGROUND))
		return false;
	const Vector from = GetAbsOrigin();
	const float step = sv_stepsize.GetFloat();
	const Vector& mins = CollisionProp()->OBBMins();
	const Vector& maxs = CollisionProp()->OBBMaxs();
	// The box is dropped at the destination from one step above to one step below. With a step of
	// 18 that finds ground up to 18 higher or lower.
	Vector start = from + offset + Vector(0, 0, step);
	const Vector end = start - Vector(0, 0, 2.0f * step);
	TraceResult trace;
	UTIL_TraceHull(start, end, mins, maxs, mask, this, GetCollisionGroup(), &trace);
	if (trace.allsolid)
	{
		// Too low a ceiling over the step up: try it level.
		start.z -= step;
		UTIL_TraceHull(start, end, mins, maxs, mask, this, GetCollisionGroup(), &trace);
	}
	if (trace.allsolid || trace.startsolid)
		return false;
	// No ground within a step, so this is a ledge. Only an NPC already on partial ground may go
	// over it, at its present height and with no ground entity.
	if (trace.fraction == 1.0f)
	{
		if (!(GetFlags() & FL_PARTIALGROUND))
			return false;
		SetAbsOrigin(from + offset);
		SetGroundEntity(nullptr);
		TouchTriggersAfterMove(&from);
		return true;
	}
	// Moved before the footing is tested, because UTIL_CheckBottom looks at the NPC where it
	// stands; the move is undone below if the footing is bad and the NPC was not on partial ground
	// already.
	SetAbsOrigin(trace.endpos);
	if (UTIL_CheckBottom(this, nullptr, step))
	{
		RemoveFlag(FL_PARTIALGROUND);
		SetGroundEntity(UTIL_EntityFromHandle(trace.m_pEnt));
	}
	else if (!(GetFlags() & FL_PARTIALGROUND))
	{
		SetAbsOrigin(from);
		return false;
	}
	TouchTriggersAfterMove(&from);
	return true;
}

bool CAI_BaseNPC::AutomaticMovement(float interval, CBaseEntity* target, AIMoveTrace_t* trace)
{
	// A negative interval asks for the time since the last animation update, held to 0.2 s so that
	// a long gap does not become one large jump.
	if (interval < 0.0f)
		interval = std::clamp(Now() - m_flAnimTime, 0.0f, 0.2f);
	// No time has passed, so there is nothing to move; this counts as success.
	if (interval <= 0.0f)
		return true;
	bool finished = false;
	Vector position;
	QAngle angles;
	if (!IntervalMovement(interval, finished, position, angles))
		return false;
	switch (GetMoveType())
	{
	case MOVETYPE_STEP:
		if (!(GetFlags() & FL_FLY))
		{
			if (!target)
				target = m_pNavigator->GetNavTargetEntity();
			// Stands in when the caller wants no trace back.
			AIMoveTrace_t local;
			return m_pMotor->MoveGroundStep(position, target, angles.y, false, true, trace ? trace : &local) ==
				   MOTOR_MOVE_SUCCESS;
		}
		// A flying NPC is put straight at the animation's position and angles, without the motor's
		// ground step.
		SetLocalOrigin(position);
		SetLocalAngles(angles);
		return true;
	case MOVETYPE_FLY:
		// Gives the speed that covers the distance in the interval: 10 units in 0.1 s is 100 a
		// second. The angles are not applied here.
		SetAbsVelocity((position - GetLocalOrigin()) / interval);
		return true;
	default:
		return false;
	}
}

// --- players and physics objects ---------------------------------------------------------------------------------

bool CAI_BaseNPC::ShouldCollide(int collisionGroup, int contentsMask) const
{
	// During avoidance the answer depends on the moment: a sweep of no length asks whether a
	// player is inside the NPC's box now. If so they do not collide, so the player can get out;
	// otherwise they do.
	if ((collisionGroup == kCollisionGroupPlayer || collisionGroup == kCollisionGroupPlayerMovement) &&
		m_bPerformAvoidance)
	{
		CTraceFilterOtherPlayers filter(this);
		TraceResult trace;
		const Vector& origin = GetAbsOrigin();
		UTIL_TraceHull(origin, origin, CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), kNPCSolidMask, &filter,
					   &trace);
		return !(trace.startsolid || trace.fraction != 1.0f);
	}
	return BaseClass::ShouldCollide(collisionGroup, contentsMask);
}

void CAI_BaseNPC::UpdatePerformAvoidance()
{
	bool avoid = IsInScriptOrScene();
	// Avoidance outlasts the script or scene until no player overlaps the NPC. The flag is tested
	// first because only while it is set does ShouldCollide make that overlap test.
	if (!avoid && m_bPerformAvoidance)
		avoid = !ShouldCollide(kCollisionGroupPlayer, 0);
	if (avoid != m_bPerformAvoidance)
	{
		m_bPerformAvoidance = avoid;
		NetworkStateChanged();
	}
}

void CAI_BaseNPC::StartTouch(CBaseEntity* other)
{
	BaseClass::StartTouch(other);
	// Only asks for a check; CheckPhysicsContacts does the work and keeps the flag up while such
	// contacts last.
	if (other && other->GetMoveType() == MOVETYPE_VPHYSICS)
		m_bCheckContacts = true;
}

void CAI_BaseNPC::CheckPhysicsContacts()
{
	if (g_engineGlobals->frametime <= 0.0f || !ai_auto_contact_solver.GetBool())
		return;
	// Cleared only after the test for a stopped frame, so a check asked for during a pause is
	// still waiting when time moves again.
	m_bCheckContacts = false;
	IPhysicsObject* physics = VPhysicsGetObject();
	if (GetMoveType() != MOVETYPE_STEP || !physics)
		return;
	Vector physicsPosition;
	physics->GetPosition(&physicsPosition, nullptr);
	const float top = GetAbsOrigin().z + CollisionProp()->OBBMaxs().z;
	CBaseEntity* solverPartner = nullptr;
	float duration = 0.0f;
	IPhysicsContactWalk* snapshot = physics->CreateFrictionSnapshot();
	for (; snapshot->IsValid(); snapshot->NextFrictionData())
	{
		IPhysicsObject* other = snapshot->GetObject(1);
		auto* entity = other ? static_cast<CBaseEntity*>(other->GetGameData()) : nullptr;
		// What the NPC stands on is left out, or it would stop colliding with its own floor.
		if (!entity || entity == GetGroundEntity() || entity->GetMoveType() != MOVETYPE_VPHYSICS)
			continue;
		// Objects that are fixed, asleep or of mass 500 and more get no solver.
		if (!other->IsMoveable() || other->IsAsleep() || other->GetMass() >= 500.0f)
			continue;
		// Set before the position is tested: an object at the NPC's side gets no solver yet, but
		// it is looked at again next time, when it may have moved over or under.
		m_bCheckContacts = true;
		Vector contact;
		snapshot->GetContactPoint(contact);
		// Over or under the NPC rather than at its side: on its head it gets away quickly.
		if ((contact - physicsPosition).Length2D() >= 5.0f)
			continue;
		duration = 4.0f;
		// An object within 2 units of the top of the box counts as on the head and is let through
		// for 0.5 s, or 0.25 s if a player holds it. Other contacts close to the middle get 4 s.
		if (std::fabs(contact.z - top) <= 2.0f)
			duration = (other->GetGameFlags() & PHYSF_PLAYER_HELD) ? 0.25f : 0.5f;
		solverPartner = entity;
		// One object per check; any others wait for the next, as the flag is still up.
		break;
	}
	// Every way out of the loop ends here, so the snapshot is given back whether or not an object
	// was found.
	physics->DestroyFrictionSnapshot(snapshot);
	if (solverPartner)
	{
		CreatePhysicsNPCSolver(this, solverPartner, true, duration);
		physics->RecheckContactPoints();
	}
}

// --- queries -------------------------------------------------------------------------------------------------------

float CAI_BaseNPC::VecToYawOrCurrent(const Vector& direction)
{
	// A zero direction has no yaw, so the NPC keeps the one it has.
	if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f)
		return GetLocalAngles().y;
	return UTIL_VecToYaw(direction);
}

float CAI_BaseNPC::GetNavGoalTolerance() const
{
	CBaseEntity* target = m_pNavigator->GetGoalTarget();
	// A player as the goal target allows a looser arrival than other goals.
	return target && target->IsPlayer() ? 10.0f : 2.6f;
}

CBaseEntity* CAI_BaseNPC::GetNavTargetEntity()
{
	switch (m_pNavigator->GetGoalType())
	{
	case GOALTYPE_ENEMY:
		return GetEnemy();
	case GOALTYPE_TARGETENT:
		return GetTarget();
	default:
		return nullptr;
	}
}

// Relies on the order of the activity list: whatever lies between these two counts as movement, so
// a new activity placed there joins it.
bool CAI_BaseNPC::IsActivityInMoveRange(int activity) { return activity >= ACT_WALK && activity <= ACT_RUN_PROTECTED; }

void CAI_BaseNPC::ResetCheckOnGroundTimer() { m_CheckOnGroundTimer.Set(0.5f); }

bool CAI_BaseNPC::IsInScriptedMoveSchedule() const
{
	return IsCurSchedule(SCHED_SCRIPTED_WALK, false) || IsCurSchedule(SCHED_SCRIPTED_RUN, false) ||
		   IsCurSchedule(SCHED_SCRIPTED_CUSTOM_MOVE, false) || IsCurSchedule(SCHED_SCENE_GENERIC, false);
}

// False only when the movement has failed during a scripted move schedule.
bool CAI_BaseNPC::ShouldFailNav(bool movementFailed) { return !movementFailed || !IsInScriptedMoveSchedule(); }

bool CAI_BaseNPC::IsFreeOfScriptedMove(bool checkFlag) { return !checkFlag || !IsInScriptedMoveSchedule(); }

bool CAI_BaseNPC::IsFreeOfForcedGo()
{
	// The ideal schedule is kept as a global id, so the two constants have to be converted before
	// they are compared.
	return m_IdealSchedule != GetGlobalScheduleId(SCHED_FORCED_GO) &&
		   m_IdealSchedule != GetGlobalScheduleId(SCHED_FORCED_GO_RUN);
}

bool CAI_BaseNPC::CanStandOn(CBaseEntity* surface) const
{
	// Keeps the NPC from taking the very entity it is heading for as its ground.
	if (surface && m_pNavigator && surface == m_pNavigator->GetGoalTarget())
		return false;
	return BaseClass::CanStandOn(surface);
}

void CAI_BaseNPC::SetHintGroup(string_t name, bool navLimiting)
{
	// The old name is saved and both members are set before the notice goes out, so
	// OnChangeHintGroup already sees the new group. A change of the limiting flag alone sends no
	// notice.
	const string_t old = m_strHintGroup;
	m_strHintGroup = name;
	m_bHintGroupNavLimiting = navLimiting;
	if (std::strcmp(STRING(old), STRING(name)) != 0)
		OnChangeHintGroup(old, name);
}

// The NPC takes the schedule and the entity as its goal entity, then a route to the destination.
static bool ScheduledMove(CAI_BaseNPC* npc, int schedule, CBaseEntity* entity, GoalType_t type, Vector destination,
						  int movementActivity)
{
	// The callers work out the destination before this test runs, which is why they check for null
	// themselves and pass zeros.
	if (!entity)
		return false;
	if (npc->GetState() == NPC_STATE_NONE)
		npc->SetState(npc->m_IdealNPCState);
	npc->SetSchedule(schedule);
	npc->SetGoalEnt(entity);
	// The destination is a copy made for this call, so adjusting it does not move the entity.
	npc->AdjustTowardEntity(entity, &destination);
	return npc->GetNavigator()->SetGoal(
		AI_NavGoal_t(type, destination, movementActivity, -1.0f, AIN_YAW_TO_DEST, entity));
}

bool CAI_BaseNPC::ScheduledMoveToGoalEntity(int schedule, CBaseEntity* goalEntity, int movementActivity)
{
	return ScheduledMove(this, schedule, goalEntity, GOALTYPE_LOCATION,
						 goalEntity ? goalEntity->GetAbsOrigin() : Vector(0, 0, 0), movementActivity);
}

bool CAI_BaseNPC::ScheduledFollowPath(int schedule, CBaseEntity* pathEntity, int movementActivity)
{
	return ScheduledMove(this, schedule, pathEntity, GOALTYPE_PATHCORNER,
						 pathEntity ? pathEntity->GetLocalOrigin() : Vector(0, 0, 0), movementActivity);
}

void CAI_BaseNPC::AI_TraceLOS(const Vector& start, const Vector& end, CBaseEntity* ignore, TraceResult* trace,
							  ITraceFilter* filter)
{
	AI_LineOfSightTrace(start, end, ignore, trace, filter);
}

bool CAI_BaseNPC::IsNodeOutsideHintGroup(int, CAI_Hint* hint) const
{
	// Without the limiting flag or a group name, no node is outside.
	if (!m_bHintGroupNavLimiting || m_strHintGroup == STRING_NONE || !*STRING(m_strHintGroup))
		return false;
	// While the limit is on, a node must prove that it belongs: one without a hint, or with a hint
	// of no group, is outside too.
	return !hint || hint->GetGroup() == STRING_NONE || std::strcmp(STRING(hint->GetGroup()), STRING(m_strHintGroup)) != 0;
}

// --- move conditions ---------------------------------------------------------------------------------------------

bool CAI_BaseNPC::IsFreeOfMoveConditions(bool movementFailure) const
{
	// The conditions matter only to a move that failed; any one of the three holds the failure
	// back.
	if (!movementFailure)
		return true;
	// Hearing no danger is an NPC's usual state, not a passing one like these: held back for it, a
	// blocked route would never fail for as long as the world stays quiet.
	return !HasCondition(COND_HEAR_PHYSICS_DANGER) && !HasCondition(COND_HEAR_MOVE_AWAY) &&
		   !HasCondition(COND_PLAYER_ADDED_TO_SQUAD);
}

float CAI_BaseNPC::GetReasonableDistance() const { return AI_HullLength(GetHullType()) * 2.0f; }
