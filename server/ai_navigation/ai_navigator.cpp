// The navigator's goals and routes: goals become routes, routes are kept
// short, the stopping part of an abandoned route is kept, and the stopping
// path of a climber or jumper is saved.
#include "server/ai_navigation/ai_navigator.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "shared/animation/activities.h"

namespace
{
// Governs the stopping path of ordinary moves only: SaveStoppingPath keeps one for a climb or a
// jump whatever this is set to.
ConVar ai_use_clipped_paths("ai_use_clipped_paths", "1");

// Seconds a saved stopping path stays usable. RefindPathToGoal drops an older one, because the NPC
// has moved on from where it began.
constexpr float kClippedRouteLife = 0.11f;

// Writes into the caller's buffer and returns it, so it can stand inside a NavMsg call. SetGoal
// reuses one buffer for several lines, which works because each message is finished before the
// next overwrites it. Text too long for the buffer is cut off.
const char* VecText(const Vector& v, char* buffer, size_t size)
{
	std::snprintf(buffer, size, "(%f, %f, %f)", v.x, v.y, v.z);
	return buffer;
}
} // namespace

AI_NavGoal_t::AI_NavGoal_t(GoalType_t type, const Vector& dest, int activity, float tolerance, int flags,
						   CBaseEntity* target)
	: goalType(type), vecDest(dest), movementActivity(activity), flTolerance(tolerance), flags(flags), pTarget(target)
{
}

AI_NavGoal_t::AI_NavGoal_t(GoalType_t type, int activity, float tolerance, int flags, CBaseEntity* target)
	: goalType(type), movementActivity(activity), flTolerance(tolerance), flags(flags), pTarget(target)
{
}

AI_NavGoal_t::AI_NavGoal_t(const Vector& dest, int activity, float tolerance, int flags, CBaseEntity* target)
	: goalType(GOALTYPE_LOCATION), vecDest(dest), movementActivity(activity), flTolerance(tolerance), flags(flags),
	  pTarget(target)
{
}

void AI_NavTimer::Set(float interval) { m_next = Now() + interval; }
// Counts as expired up to a millisecond early: a timer set for 10.0005 has already run out at
// 10.0.
bool AI_NavTimer::Expired() const { return m_next - Now() <= 0.001f; }

DATA_BEGIN_PLAIN(CAI_Navigator)
DATA_FIELD(m_navType, FIELD_INTEGER)
DATA_FIELD(m_fNavComplete, FIELD_BOOLEAN)
DATA_FIELD(m_bLastNavFailed, FIELD_BOOLEAN)
DATA_EMBEDDED_PTR(m_pPath)
DATA_FIELD(m_bValidateActivitySpeed, FIELD_BOOLEAN)
DATA_FIELD(m_bCalledStartMove, FIELD_BOOLEAN)
DATA_FIELD(m_bNotOnNetwork, FIELD_BOOLEAN)
DATA_FIELD(m_flNextSimplifyTime, FIELD_TIME)
DATA_FIELD(m_bForcedSimplify, FIELD_BOOLEAN)
DATA_FIELD(m_flLastSuccessfulSimplifyTime, FIELD_TIME)
DATA_FIELD(m_flTimeLastAvoidanceTriangulate, FIELD_TIME)
DATA_FIELD(m_timePathRebuildMax, FIELD_FLOAT)
DATA_FIELD(m_timePathRebuildDelay, FIELD_FLOAT)
DATA_FIELD(m_timePathRebuildFail, FIELD_TIME)
DATA_FIELD(m_timePathRebuildNext, FIELD_TIME)
DATA_FIELD(m_fRememberStaleNodes, FIELD_BOOLEAN)
DATA_FIELD(m_bNoPathcornerPathfinds, FIELD_BOOLEAN)
DATA_FIELD(m_bLocalSucceedOnWithinTolerance, FIELD_BOOLEAN)
DATA_FIELD(m_hBigStepGroundEnt, FIELD_EHANDLE)
DATA_FIELD(m_hLastBlockingEnt, FIELD_EHANDLE)
DATA_END()

CAI_Navigator::CAI_Navigator(CAI_BaseNPC* outer) : CAI_Component(outer), m_pPath(new CAI_Path)
{
	m_PeerMoveTimer.m_interval = 0.25f;
	m_PeerClearTimer.m_interval = 3.0f;
	m_SidestepTimer.m_interval = 5.0f;
}

CAI_Navigator::~CAI_Navigator()
{
	delete m_pPath;
	// The clipped route belongs to the navigator and not to the path until it is handed over, so
	// it is released separately.
	DeleteAllWaypoints(m_ClippedRoute);
}

// Fetches the NPC's components once, so they must exist by now; SetGoal, GetStoppingPath and the
// simplifying scans use the pointers without a null test. The network may be null, and the methods
// that read it check for that.
void CAI_Navigator::Init(CAI_Network* network)
{
	CAI_BaseNPC* npc = GetOuter();
	m_pMotor = npc ? npc->GetMotor() : nullptr;
	m_pMoveProbe = npc ? npc->GetMoveProbe() : nullptr;
	m_pLocalNavigator = npc ? npc->GetLocalNavigator() : nullptr;
	m_pNetwork = network;
}

void CAI_Navigator::NavMsg(const char* format, ...) const
{
	va_list args;
	va_start(args, format);
	AI_NavDebugMsgV(GetOuter(), format, args);
	va_end(args);
}

// Ground movement ignores height. From (0, 0, 0) to (30, 40, 100) is 50 on the ground, but about
// 112 for the other kinds of movement.
float CAI_Navigator::NavDistance(const Vector& a, const Vector& b) const
{
	return m_navType == NAV_GROUND ? (b - a).Length2D() : (b - a).Length();
}

float CAI_Navigator::GetStepHeightFactor() const
{
	CBaseEntity* ground = m_hBigStepGroundEnt.Get();
	if (!ground)
		return 1.0f;
	return ground->IsPlayer() ? 10.0f : 2.6f;
}

// For enemy and target goals this asks the NPC for its present enemy or target, which may differ
// from the entity stored in the path when the goal was set. Other goal types use the stored one.
CBaseEntity* CAI_Navigator::GetNavTargetEntity() const
{
	CAI_BaseNPC* npc = GetOuter();
	if (GetGoalType() == GOALTYPE_ENEMY)
		return npc->GetEnemy();
	if (GetGoalType() == GOALTYPE_TARGETENT)
		return npc->GetTarget();
	return m_pPath->GetTarget();
}

float CAI_Navigator::DistanceToCurWaypoint() const
{
	if (m_pPath->IsEmpty())
		return 0.0f;
	return NavDistance(GetOuter()->GetAbsOrigin(), GetCurWaypointPos());
}

// True only when there are nodes and none can be found near the NPC. A missing or empty network
// answers false, so a level without nodes does not look like an NPC cut off from them.
bool CAI_Navigator::HasNoReachableNodes() const
{
	CAI_Pathfinder* pathfinder = GetOuter()->GetPathfinder();
	return m_pNetwork && m_pNetwork->NumNodes() > 0 && pathfinder && pathfinder->GetNearestNodeToNPC() < 0;
}

float CAI_Navigator::GetPathDistanceToGoal() const
{
	if (m_pPath->IsEmpty())
		return 0.0f;
	// The result is dropped; the call comes first because the next line reads the current
	// waypoint's distance to the goal. With 30 units to that waypoint and 200 from it onward, the
	// answer is 230.
	m_pPath->GetPathDistanceToGoal();
	return DistanceToCurWaypoint() + m_pPath->GetCurWaypoint()->flDistToGoal;
}

// A zero answer can mean an NPC standing still as well as an empty way ahead, since a ground speed
// of zero would otherwise be divided by.
float CAI_Navigator::GetPathTimeToGoal() const
{
	const float speed = GetOuter()->m_flGroundSpeed;
	return speed > 0.0f ? m_pPath->GetPathLength(GetOuter()->GetAbsOrigin()) / speed : 0.0f;
}

Vector CAI_Navigator::GetNodePosition(int node) const
{
	return m_pNetwork ? m_pNetwork->NodePosition(GetOuter()->GetHullType(), node) : Vector();
}

Vector CAI_Navigator::GetArrivalDirection() const { return m_pPath->GetGoalDirection(GetOuter()->GetAbsOrigin()); }

void CAI_Navigator::SetMovementActivity(int activity)
{
	m_pPath->SetMovementActivity(activity);
	// The sequence cached for the old activity is dropped, so GetMovementSequence picks one for
	// the new activity; without this the NPC would keep playing the old animation.
	m_pPath->SetMovementSequence(-1);
}

// The choice is cached in the path, since a weighted pick on each call could change the animation
// in mid-stride. An activity the model lacks falls back to walking, or to the script's own
// sequence for a custom scripted move. If the fallback fails too, -1 is stored and the next call
// searches again.
int CAI_Navigator::GetMovementSequence()
{
	int sequence = m_pPath->GetMovementSequence();
	if (sequence != -1)
		return sequence;
	CAI_BaseNPC* npc = GetOuter();
	const int activity = m_pPath->GetMovementActivity();
	sequence = npc->SelectWeightedSequence(npc->TranslateActivity(activity));
	if (sequence == -1)
	{
		npc->DebugMsgIfOverlay("No appropriate sequence for movement activity %s (%d)\n",
							   CAI_BaseNPC::GetActivityName(activity), activity);
		sequence = activity == ACT_SCRIPT_CUSTOM_MOVE ? npc->GetScriptCustomMoveSequence()
													 : npc->SelectWeightedSequence(npc->TranslateActivity(ACT_WALK));
	}
	m_pPath->SetMovementSequence(sequence);
	return sequence;
}

// Cached in the same way as the movement sequence. An arrival activity of -1 means idle, and an
// activity without a sequence falls back to the untranslated idle.
int CAI_Navigator::GetArrivalSequence(int curSequence)
{
	int sequence = m_pPath->GetArrivalSequence();
	if (sequence != -1)
		return sequence;
	CAI_BaseNPC* npc = GetOuter();
	int activity = m_pPath->GetArrivalActivity();
	if (activity == -1)
		activity = ACT_IDLE;
	sequence = npc->SelectWeightedSequenceFrom(npc->TranslateActivity(activity), curSequence);
	if (sequence == -1)
	{
		npc->DebugMsgIfOverlay("No appropriate sequence for arrival activity %s (%d)\n",
							   CAI_BaseNPC::GetActivityName(activity), activity);
		sequence = npc->SelectWeightedSequence(ACT_IDLE);
	}
	m_pPath->SetArrivalSequence(sequence);
	return sequence;
}

void CAI_Navigator::SetArrivalDirection(const QAngle& angles)
{
	Vector forward;
	AnglesToForward(angles, forward);
	SetArrivalDirection(forward);
}

// A negative goal speed means none has been set. The ground speed of the arrival sequence then
// stands in for it and is stored, so later calls return it directly; without a sequence the speed
// is 0.
float CAI_Navigator::GetArrivalSpeed()
{
	const float speed = m_pPath->GetGoalSpeed(GetOuter()->GetAbsOrigin());
	if (speed >= 0.0f)
		return speed;
	const int sequence = GetArrivalSequence(GetOuter()->GetSequence());
	const float groundSpeed = sequence != -1 ? GetOuter()->SequenceGroundSpeed(sequence) : 0.0f;
	m_pPath->SetGoalSpeed(groundSpeed);
	return groundSpeed;
}

float CAI_Navigator::MovementCost(int moveKinds, const Vector& start, const Vector& end) const
{
	float cost = (end - start).Length();
	// The doubling needs moveKinds to be exactly the jump bit or the climb bit: a 100 unit jump
	// costs 200, while a mask of several kinds costs 100. The NPC can then change the cost through
	// the pointer.
	if (moveKinds == bits_CAP_MOVE_JUMP_BIT || moveKinds == bits_CAP_MOVE_CLIMB_BIT)
		cost *= 2.0f;
	if (CAI_BaseNPC* npc = GetOuter())
		npc->MovementCost(moveKinds, start, end, &cost);
	return cost;
}

bool CAI_Navigator::CanFitAt(const Vector& point, unsigned int mask, bool ignoreNPCs) const
{
	CAI_BaseNPC* npc = GetOuter();
	const int hull = npc->GetHullType();
	// The hull is traced from a point to itself, so the test is whether it starts inside
	// something. Lifting it by 0.01 keeps a floor at exactly this height from counting as an
	// obstruction.
	const Vector at = point + Vector(0, 0, 0.01f);
	TraceResult trace;
	if (ignoreNPCs)
	{
		CTraceFilterNoNPCsOrPlayer filter(npc, npc->GetCollisionGroup());
		UTIL_TraceHull(at, at, AI_HullMins(hull), AI_HullMaxs(hull), mask, &filter, &trace);
	}
	else
	{
		UTIL_TraceHull(at, at, AI_HullMins(hull), AI_HullMaxs(hull), mask, npc, npc->GetCollisionGroup(), &trace);
	}
	return !trace.startsolid;
}

bool CAI_Navigator::CanFitAtNode(int nodeId, unsigned int mask) const
{
	if (!m_pNetwork)
	{
		DevMsg("CanFitAtNode() called with no network!\n");
		return false;
	}
	CAI_Node* node = m_pNetwork->GetNode(nodeId);
	CAI_BaseNPC* npc = GetOuter();
	if (!node || !npc)
		return false;
	const Vector position = node->GetPosition(npc->GetHullType());
	// Ground nodes, and climb nodes with one of these info bits, must also offer something to
	// stand on. Other nodes are tested for room alone.
	const bool standsOnSomething =
		node->GetType() == NODE_GROUND || (node->GetType() == NODE_CLIMB && (node->GetInfo() & 0x1d));
	if (standsOnSomething && !npc->GetMoveProbe()->CheckStandPosition(position, mask))
		return false;
	// When the hull does not fit at the node itself, a second try is made raised by the NPC's own
	// constant, so a small rise in the floor need not rule out the node.
	return CanFitAt(position, mask, false) || CanFitAt(position + Vector(0, 0, npc->GetMoveConstantA()), mask, false);
}

// --- goals -------------------------------------------------------------------------------------

bool CAI_Navigator::SetGoal(const AI_NavGoal_t& goal, int flags)
{
	OnNewGoal();
	// ClearPath saves the stopping part of the old route before it empties the path, and
	// RefindPathToGoal then starts the new route from the end of that part. Clearing the path
	// directly would lose it.
	if (flags & AIN_CLEAR_PREVIOUS_STATE)
		ClearPath();
	CAI_BaseNPC* npc = GetOuter();
	// An interruptible task must not be completed or failed by this search; ApplyGoal hands the
	// flag on to FindPath as signalTaskStatus = false.
	if (npc->IsCurTaskInterruptible())
		flags |= AIN_NO_PATH_TASK_FAIL;

	char text[96];
	if (!ApplyGoal(goal, flags))
	{
		NavMsg("Failed to pathfind to nav goal:\n");
		NavMsg("   Type:      %s\n", GoalTypeName(goal.goalType));
		NavMsg("   Dest:      %s\n", VecText(goal.vecDest, text, sizeof(text)));
		NavMsg("   Dest node: %d\n", goal.iDestNode);
		NavMsg("   Target:    %#x\n", goal.pTarget ? static_cast<unsigned>(goal.pTarget->entindex()) : 0u);
		if (flags & AIN_DISCARD_IF_FAIL)
			ClearPath();
		return false;
	}
	NavMsg("New goal set:\n");
	NavMsg("   Type:         %s\n", GoalTypeName(goal.goalType));
	NavMsg("   Dest:         %s\n", VecText(GetGoalPos(), text, sizeof(text)));
	NavMsg("   Dest node:    %d\n", goal.iDestNode);
	NavMsg("   Target:       %#x\n", goal.pTarget ? static_cast<unsigned>(goal.pTarget->entindex()) : 0u);
	NavMsg("   Tolerance:    %.1f\n", GetGoalTolerance());
	NavMsg("   Waypoint tol: %.1f\n", m_pPath->GetWaypointTolerance());
	NavMsg("   Activity:     %s\n", CAI_BaseNPC::GetActivityName(GetMovementActivity()));
	NavMsg("   Arrival act:  %s\n", CAI_BaseNPC::GetActivityName(GetArrivalActivity()));
	NavMsg("   Arrival seq:  %d\n", m_pPath->GetArrivalSequence());
	NavMsg("   Goal dir:     %s\n", VecText(GetArrivalDirection(), text, sizeof(text)));
	// Read from the goal's own flags, not from the flags argument that steers clearing and
	// failure.
	if (goal.flags & AIN_YAW_TO_DEST)
	{
		NavMsg("   Yaw to dest\n");
		m_pMotor->SetIdealYawToTargetWithNoise(GetGoalPos(), 0.0f);
	}
	SimplifyPath(true, goal.flMaxSimplifyDist);
	return true;
}

// Fills in the path in the order the search needs: activity, tolerances, type and flags, then
// target or position. FindPath reads all of these, while the arrival settings and the goal
// direction wait until a route exists.
bool CAI_Navigator::ApplyGoal(const AI_NavGoal_t& goal, int flags)
{
	CAI_BaseNPC* npc = GetOuter();
	if (flags & AIN_CLEAR_PREVIOUS_STATE)
		m_pPath->Clear();
	else if (flags & AIN_CLEAR_TARGET)
	{
		m_pPath->SetTarget(nullptr);
		m_pPath->SetTargetOffset(Vector());
	}

	// A goal activity of -1 keeps the one already in the path; if there is none either, the NPC
	// runs in combat and walks otherwise.
	if (goal.movementActivity != -1)
		SetMovementActivity(goal.movementActivity);
	else if (GetMovementActivity() == -1)
		SetMovementActivity(npc->GetState() == NPC_STATE_COMBAT ? ACT_RUN : ACT_WALK);

	const float hullLength = AI_HullLength(npc->GetHullType());
	float tolerance = goal.flTolerance;
	// A tolerance of -2 asks for the hull's length and -1 for the path's present tolerance, or the
	// NPC's reasonable distance where that is zero. Other values are taken as they are. Waypoints
	// get half the hull's length, so a hull 32 long has a waypoint tolerance of 16.
	if (tolerance == -2.0f)
		tolerance = hullLength;
	else if (tolerance == -1.0f)
		tolerance = m_pPath->GetGoalTolerance() != 0.0f ? m_pPath->GetGoalTolerance() : npc->GetReasonableDistance();
	if (tolerance < 0.1f)
		npc->DebugMsgIfOverlay("Suspicious navigation goal tolerance specified\n");
	m_pPath->SetGoalTolerance(tolerance);
	m_pPath->SetWaypointTolerance(hullLength * 0.5f);

	m_pPath->SetGoalType(GOALTYPE_NONE);
	m_pPath->SetGoalType(goal.goalType);
	m_pPath->SetGoalFlags(goal.flags);

	CBaseEntity* target = goal.pTarget;
	// FLT_MAX in all three coordinates marks a destination that was not given.
	const bool destSet = !(goal.vecDest == Vector(FLT_MAX, FLT_MAX, FLT_MAX));
	switch (goal.goalType)
	{
	case GOALTYPE_TARGETENT:
		target = npc->GetTarget();
		// For a target or an enemy vecDest is an offset from the entity, not a place in the world;
		// DoFindPath works out the position from the entity.
		if (destSet)
			m_pPath->SetTargetOffset(goal.vecDest);
		break;
	case GOALTYPE_ENEMY:
		target = npc->GetEnemy();
		if (destSet)
			m_pPath->SetTargetOffset(goal.vecDest);
		break;
	default:
		if (destSet)
			m_pPath->SetGoalPosition(goal.vecDest);
		else if (goal.iDestNode != -1)
			m_pPath->SetGoalPosition(GetNodePosition(goal.iDestNode));
		break;
	}
	if (target)
		m_pPath->SetTarget(target);
	// These waypoints are freed while the path still points at them, so the path must be emptied
	// before anything else reads it.
	DeleteAllWaypoints(m_pPath->GetCurWaypoint());
	m_pPath->SetWaypoints(nullptr);
	m_pPath->ResetLastNodeReached();

	if (!FindPath(!(flags & AIN_NO_PATH_TASK_FAIL)))
	{
		if (flags & AIN_DISCARD_IF_FAIL)
			ClearPath();
		else
			m_pPath->SetGoalType(GOALTYPE_NONE);
		return false;
	}
	// An arrival activity takes precedence over an arrival sequence; the sequence is looked at
	// only when no activity of 1 or more is given.
	if (goal.arrivalActivity >= 1)
		SetArrivalActivity(goal.arrivalActivity);
	else if (goal.arrivalSequence != -1)
		SetArrivalSequence(goal.arrivalSequence);
	// Against an enemy the direction and speed on arrival are taken from the enemy; otherwise the
	// NPC arrives facing along the straight line from where it stands now.
	if (goal.goalType == GOALTYPE_ENEMY)
	{
		m_pPath->SetGoalDirection(npc->GetEnemy());
		m_pPath->SetGoalSpeed(npc->GetEnemy());
	}
	else
	{
		m_pPath->SetGoalDirection(GetGoalPos() - npc->GetAbsOrigin());
	}
	return true;
}

// Searches for a route to the path's present goal and, when asked, completes or fails the NPC's
// task with the outcome. With m_timePathRebuildMax set, a failure opens a period of retries
// instead: with 10 s allowed, a delay of 2 s and a first failure at 100, calls before 102 return
// false without searching, and a call after 110 gives up. False can therefore mean not yet as well
// as no route.
bool CAI_Navigator::FindPath(bool signalTaskStatus, bool dontIgnoreBadLinks)
{
	CAI_BaseNPC* npc = GetOuter();
	auto quietFailure = [&]() { NavFailed(false); };
	if (npc->HasMemory(bits_MEMORY_PATH_FAILED) && m_timePathRebuildMax != 0.0f)
	{
		// The deadline is tested before the delay, so an expired period ends in failure even when
		// the next try is not due.
		if (Now() > m_timePathRebuildFail)
		{
			if (signalTaskStatus)
				OnNavFailed(FAIL_NO_ROUTE);
			else
				quietFailure();
			return false;
		}
		if (Now() < m_timePathRebuildNext)
			return false;
	}

	bool found = DoFindPath();
	// A second search is made only under these conditions and only if the caller has not forbidden
	// it. It repeats the first after telling the pathfinder to ignore stale links.
	if (!found && !dontIgnoreBadLinks &&
		(npc->HasCondition(COND_HEAR_PHYSICS_DANGER) || npc->HasCondition(COND_HEAR_MOVE_AWAY) ||
		 npc->HasCondition(COND_NO_HEAR_DANGER) || npc->HasCondition(COND_PLAYER_ADDED_TO_SQUAD)))
	{
		npc->GetPathfinder()->SetIgnoreStaleLinks(true);
		found = DoFindPath();
	}
	if (found)
	{
		// Forgetting the failure closes the retry period, so a later failure gets the full time
		// again.
		npc->Forget(bits_MEMORY_PATH_FAILED);
		if (signalTaskStatus)
			npc->TaskComplete();
		return true;
	}
	if (m_timePathRebuildMax != 0.0f)
	{
		// The first failure alone sets the deadline, while each failure moves the next try.
		// Setting the deadline here every time would let the retries go on without end.
		if (!npc->HasMemory(bits_MEMORY_PATH_FAILED))
		{
			npc->Remember(bits_MEMORY_PATH_FAILED);
			m_timePathRebuildFail = Now() + m_timePathRebuildMax;
		}
		m_timePathRebuildNext = Now() + m_timePathRebuildDelay;
		return false;
	}
	if (signalTaskStatus)
		OnNavFailed(FAIL_NO_ROUTE);
	else
		quietFailure();
	return false;
}

// Empties the route and builds a new one for the goal's type. Entity goals take a fresh position
// first, so a repeated search follows a target that has moved. A type with no case here, or a
// missing entity, fails with the route left empty.
bool CAI_Navigator::DoFindPath()
{
	NavMsg("Finding new path\n");
	CAI_BaseNPC* npc = GetOuter();
	DeleteAllWaypoints(m_pPath->GetCurWaypoint());
	m_pPath->SetWaypoints(nullptr);
	m_pPath->ResetLastNodeReached();

	switch (GetGoalType())
	{
	case GOALTYPE_TARGETENT:
	{
		CBaseEntity* target = m_pPath->GetTarget();
		if (!target)
			return false;
		Vector position = target->GetAbsOrigin();
		npc->AdjustTowardEntity(target, &position);
		m_pPath->SetGoalPosition(position);
		return RefindPathToGoal(false);
	}
	case GOALTYPE_ENEMY:
	{
		CBaseEntity* enemy = m_pPath->GetTarget();
		if (!enemy)
			return false;
		// The route leads to where the NPC last knew the enemy to be, not to the enemy's actual
		// position.
		Vector position = npc->GetEnemyLKP();
		npc->AdjustTowardEntity(enemy, &position);
		const float tolerance = GetGoalTolerance();
		// The wider tolerance is in force only while the goal position is set. The caller's own is
		// back before RefindPathToGoal searches with it.
		SetGoalTolerance(std::max(tolerance, npc->GetReasonableDistance()));
		m_pPath->SetGoalPosition(position);
		SetGoalTolerance(tolerance);
		return RefindPathToGoal(false);
	}
	case GOALTYPE_PATHCORNER:
		return BuildPathCornerRoute(npc->GetGoalEnt());
	case GOALTYPE_LOCATION_NEAREST_NODE:
	{
		CAI_Pathfinder* pathfinder = npc->GetPathfinder();
		const int from = pathfinder->GetNearestNodeToNPC();
		const int to = pathfinder->GetNearestNode(GetGoalPos());
		// Both ends must have a node. The route runs from node to node, and its last waypoint then
		// becomes the goal, so the goal moves from the requested point to the node nearest to it.
		if (from == -1 || to == -1)
			return false;
		AI_Waypoint_t* route = pathfinder->FindBestPath(from, to);
		if (!route)
			return false;
		m_pPath->SetWaypoints(route);
		m_pPath->SetLastWaypointAsGoal();
		return true;
	}
	case GOALTYPE_LOCATION:
	case GOALTYPE_FLANK:
	case GOALTYPE_COVER:
		return RefindPathToGoal(false);
	default:
		return false;
	}
}

// Builds a route to a corner and on to the one after it, so the NPC can pass the first without
// stopping. Without pathfinding the corners are simply joined by straight legs. Otherwise a route
// is searched to the first corner and the leg to the next is added as a plain waypoint.
bool CAI_Navigator::BuildPathCornerRoute(CBaseEntity* corner)
{
	if (!corner)
		return false;
	CAI_BaseNPC* npc = GetOuter();
	CBaseEntity* next = corner->GetNextTarget();
	auto applySpeed = [&]() {
		// A corner with speed 0 leaves the NPC's speed alone. In the searching case this waits
		// until a route is found, so a failed search does not change the speed.
		if (corner->m_flSpeed != 0.0f)
			npc->m_flSpeed = corner->m_flSpeed;
	};
	if ((GetGoalFlags() & AIN_NO_PATHCORNER_PATHFINDING) || m_bNoPathcornerPathfinds)
	{
		applySpeed();
		AI_Waypoint_t* first = AI_Waypoint_t::New(corner->GetAbsOrigin(), 0.0f, m_navType, bits_WP_TO_PATHCORNER);
		first->hPathCorner = corner;
		if (next)
		{
			AI_Waypoint_t* second = AI_Waypoint_t::New(next->GetAbsOrigin(), 0.0f, m_navType, bits_WP_TO_PATHCORNER);
			second->hPathCorner = next;
			first->SetNext(second);
		}
		m_pPath->SetWaypoints(first, true);
		return true;
	}

	Vector position = corner->GetAbsOrigin();
	npc->AdjustTowardEntity(corner, &position);
	m_pPath->SetGoalPosition(position);
	const float tolerance = GetGoalTolerance();
	// The first corner may be reached loosely. With a next corner the original tolerance returns
	// below for that final point; when there is none, the wider one stays.
	SetGoalTolerance(std::max(tolerance, npc->GetReasonableDistance()));
	if (!RefindPathToGoal(false))
		return false;
	applySpeed();
	AI_Waypoint_t* last = m_pPath->GetLastWaypoint();
	last->ModifyFlags(bits_WP_TO_PATHCORNER, true);
	last->hPathCorner = corner;
	if (next)
	{
		Vector nextPosition = next->GetAbsOrigin();
		npc->AdjustTowardEntity(next, &nextPosition);
		// The goal flag moves from the first corner to the next, as the route must end at one
		// goal; left on both, the first would also be marked as the end.
		last->ModifyFlags(bits_WP_TO_GOAL, false);
		AI_Waypoint_t* after =
			AI_Waypoint_t::New(nextPosition, 0.0f, m_navType, bits_WP_TO_GOAL | bits_WP_TO_PATHCORNER);
		after->hPathCorner = next;
		last->SetNext(after);
		SetGoalTolerance(tolerance);
		m_pPath->SetGoalPosition(nextPosition - m_pPath->GetTargetOffset());
	}
	return true;
}

// Builds the route to the present goal position, starting from the end of a fresh stopping path if
// there is one, so the NPC finishes slowing down or landing before it turns to the new route.
bool CAI_Navigator::RefindPathToGoal(bool)
{
	CAI_BaseNPC* npc = GetOuter();
	// The stopping path is dropped when it is too old or when the last navigation failed, since it
	// may then lead to where the NPC got stuck.
	if (m_ClippedRoute && (Now() - m_flClippedRouteTime > kClippedRouteLife || m_bLastNavFailed))
	{
		DeleteAllWaypoints(m_ClippedRoute);
		m_ClippedRoute = nullptr;
	}
	AI_Waypoint_t* clippedLast = GetLastWaypoint(m_ClippedRoute);
	// Must be read before the joining below, which hands the stopping path over and clears the
	// pointer.
	const Vector start = clippedLast ? clippedLast->vecLocation : npc->GetAbsOrigin();
	m_bLastNavFailed = false;
	DeleteAllWaypoints(m_pPath->GetCurWaypoint());
	m_pPath->SetWaypoints(nullptr);
	m_pPath->ResetLastNodeReached();

	AI_Waypoint_t* route = npc->GetPathfinder()->BuildRoute(start, GetGoalPos(), m_pPath->GetTarget(),
															GetGoalTolerance(), m_navType,
															m_bLocalSucceedOnWithinTolerance);
	if (!route)
		return false;
	m_pPath->SetWaypoints(route);
	if (m_ClippedRoute)
	{
		// The flag goes on the first waypoint of the stopping path, to keep simplification from
		// cutting that part away. The path owns the waypoints after the joining, so the pointer is
		// cleared to avoid a second release.
		m_ClippedRoute->ModifyFlags(bits_WP_DONT_SIMPLIFY, true);
		m_pPath->PrependWaypoints(m_ClippedRoute);
		m_ClippedRoute = nullptr;
	}

	AI_Waypoint_t* first = m_pPath->GetCurWaypoint();
	AI_Waypoint_t* second = first->GetNext();
	if (second && second->NavType() == first->NavType() && first->NavType() == m_navType &&
		!(first->Flags() & bits_WP_NO_SIMPLIFY_MASK) && CanSkipFirstWaypoint(first))
	{
		// The point of the first leg nearest the start.
		const Vector leg = second->vecLocation - first->vecLocation;
		const float lengthSqr = leg.LengthSqr();
		float t = lengthSqr > 0.0f ? DotProduct(start - first->vecLocation, leg) / lengthSqr : 0.0f;
		// Skips the first waypoint when the start already lies beside the leg that follows it.
		// With the first at (0, 0), the second at (100, 0) and the start at (30, 5), t is 0.3 and
		// the nearest point is (30, 0), 5 away; for a hull 32 long that is under 16, so the NPC
		// does not walk back. A leg of no length gives t = 0 and skips nothing.
		t = std::max(0.0f, std::min(1.0f, t));
		const Vector closest = first->vecLocation + leg * t;
		if ((closest - first->vecLocation).Length() > 0.1f &&
			(start - closest).Length() < AI_HullLength(npc->GetHullType()) * 0.5f)
			m_pPath->Advance();
	}
	return true;
}

// Keeps the goal's type and replaces only the target and its offset, so the path must already have
// a type that DoFindPath can serve.
bool CAI_Navigator::SetGoalTarget(CBaseEntity* target, const Vector& offset)
{
	OnNewGoal();
	m_pPath->SetTargetOffset(offset);
	m_pPath->SetTarget(target);
	DeleteAllWaypoints(m_pPath->GetCurWaypoint());
	m_pPath->SetWaypoints(nullptr);
	return FindPath(!GetOuter()->IsCurTaskInterruptible());
}

bool CAI_Navigator::UpdateGoalPos(const Vector& goal)
{
	NavMsg("Updating goal pos\n");
	// A jump in progress cannot be rerouted, so the old goal position stays in place and the
	// caller gets false.
	if (m_navType == NAV_JUMP)
	{
		NavMsg("Updating goal pos while jumping!\n");
		return false;
	}
	m_pPath->SetGoalPosition(goal);
	return FindPath(!GetOuter()->IsCurTaskInterruptible());
}

bool CAI_Navigator::ClearGoal()
{
	NavMsg("CAI_Navigator::ClearGoal()\n");
	ClearPath();
	OnNewGoal();
	return true;
}

void CAI_Navigator::ClearPath()
{
	OnClearPath();
	// A zero m_timePathRebuildMax turns retries off in FindPath, so a caller that wants them has
	// to set the times again after clearing.
	m_timePathRebuildMax = m_timePathRebuildDelay = m_timePathRebuildFail = m_timePathRebuildNext = 0.0f;
	GetOuter()->Forget(bits_MEMORY_PATH_FAILED);
	if (!m_pPath->IsEmpty())
	{
		// Saving comes before Clear, because the stopping path is copied from the waypoints that
		// Clear removes. The two activities are kept for SetGoalFromStoppingPath, which runs the
		// copy as a goal of its own.
		SaveStoppingPath();
		m_savedMovementActivity = GetMovementActivity();
		m_savedArrivalActivity = GetArrivalActivity();
		GetOuter()->GetPathfinder()->ReleaseRouteNodes(m_pPath->GetCurWaypoint());
	}
	m_pPath->Clear();
}

// Unless told to stop at once, the NPC gets its stopping path as a new goal, so true can come back
// while it is still moving. Only without such a path is the navigation completed on the spot.
bool CAI_Navigator::StopMoving(bool immediate)
{
	NavMsg("CAI_Navigator::StopMoving( %d )\n", immediate ? 1 : 0);
	if (!IsGoalSet())
		return ClearGoal();
	if (!immediate && SetGoalFromStoppingPath())
		return true;
	OnNavComplete();
	return true;
}

void CAI_Navigator::OnScheduleChange() { NavMsg("Schedule change\n"); }

// Copies the part of the route needed to come to rest and gives the copies to the caller, who must
// release them. With 50 units needed and legs of 30 and 40, the first waypoint is copied and a new
// one is placed 20 units along the second leg. False, with a null path, when nothing is needed or
// possible.
bool CAI_Navigator::GetStoppingPath(AI_Waypoint_t** stoppingPath)
{
	*stoppingPath = nullptr;
	AI_Waypoint_t* current = m_pPath->GetCurWaypoint();
	if (!current)
		return false;
	CAI_BaseNPC* npc = GetOuter();
	const Vector origin = npc->GetAbsOrigin();
	const NavigationKind firstType = current->NavType();
	float needed;
	if (firstType == NAV_CLIMB || firstType == NAV_JUMP)
	{
		// A climb or jump has to be finished, so the whole rest of it is needed. A climb followed
		// by another adds that leg and two hull lengths: 100 left, 50 more and a hull 32 long make
		// 214. The motor's stopping distance is the least in either case.
		needed = (current->vecLocation - origin).Length();
		if (firstType == NAV_CLIMB && current->GetNext() && current->GetNext()->NavType() == NAV_CLIMB)
			needed += (current->GetNext()->vecLocation - current->vecLocation).Length() +
					  2.0f * AI_HullLength(npc->GetHullType());
		needed = std::max(needed, m_pMotor->MinStoppingDist(0.0f));
	}
	else
	{
		needed = m_pMotor->MinStoppingDist(0.0f);
		// An NPC that can stop within a tenth of a unit needs no path.
		if (needed <= 0.1f)
			return false;
	}
	if (needed <= 0.01f)
		return false;

	AI_Waypoint_t* copies = nullptr;
	Vector from = origin;
	for (AI_Waypoint_t* w = current; w; w = w->GetNext())
	{
		const float leg = ComputePathDistance(w->NavType(), from, w->vecLocation);
		if (leg <= needed + 0.01f)
		{
			AI_Waypoint_t* copy = AI_Waypoint_t::Copy(*w);
			// The copies are plain points on the way to a halt. With the old flags, corner and
			// node they would still count as stations of the abandoned route.
			copy->ModifyFlags(bits_WP_TO_PATHCORNER | bits_WP_TO_NODE | bits_WP_TO_GOAL, false);
			copy->hPathCorner.Term();
			copy->iNode = -1;
			if (copies)
				GetLastWaypoint(copies)->SetNext(copy);
			else
				copies = copy;
			needed -= leg;
			from = w->vecLocation;
			// A climb or jump entered from another kind of movement is copied whole and ends the
			// path, so the NPC does not stop in the middle of it.
			if ((w->NavType() == NAV_CLIMB || w->NavType() == NAV_JUMP) && w->NavType() != firstType)
				break;
			continue;
		}
		Vector direction = w->vecLocation - from;
		NormalizeVector(direction);
		AIMoveTrace_t trace;
		// The end of the last leg is added only if the probe can reach it. When it is blocked, the
		// path ends at the last waypoint copied whole.
		if (m_pMoveProbe->TestMoveByNavType(w->NavType(), from, from + direction * needed, HITS_NPCSOLID_NAV, nullptr,
											100.0f, PROBE_2D, &trace))
		{
			AI_Waypoint_t* end = AI_Waypoint_t::New(trace.vecEndPosition, 0.0f, w->NavType(), bits_WP_TO_GOAL);
			if (copies)
				GetLastWaypoint(copies)->SetNext(end);
			else
				copies = end;
		}
		break;
	}
	// Whichever waypoint came last is the goal now, including a copy whose goal flag was taken off
	// above.
	if (copies)
		GetLastWaypoint(copies)->ModifyFlags(bits_WP_TO_GOAL, true);
	*stoppingPath = copies;
	return copies != nullptr;
}

void CAI_Navigator::SaveStoppingPath()
{
	// An earlier stopping path is released first, since GetStoppingPath overwrites the pointer.
	// The pointer stays null when no new one is found.
	DeleteAllWaypoints(m_ClippedRoute);
	m_ClippedRoute = nullptr;
	AI_Waypoint_t* current = m_pPath->GetCurWaypoint();
	if (!current)
		return;
	if (current->NavType() == NAV_CLIMB || current->NavType() == NAV_JUMP || ai_use_clipped_paths.GetBool())
	{
		if (GetStoppingPath(&m_ClippedRoute))
			m_flClippedRouteTime = Now();
	}
}

bool CAI_Navigator::SetGoalFromStoppingPath()
{
	// After ClearPath a saved path is already waiting; otherwise one is made from the current
	// route.
	if (!m_ClippedRoute)
		SaveStoppingPath();
	if (!m_ClippedRoute)
		return false;
	// The old route can go because the stopping path consists of copies. The path then takes them
	// over, and the pointer is cleared so that they have one owner.
	DeleteAllWaypoints(m_pPath->GetCurWaypoint());
	m_pPath->SetWaypoints(m_ClippedRoute, true);
	m_ClippedRoute = nullptr;
	m_pPath->SetGoalType(GOALTYPE_NONE);
	m_pPath->SetGoalType(GOALTYPE_LOCATION);
	// A saved -1 is no activity: as the movement activity it would halt the NPC on the stopping path for good.
	if (m_savedMovementActivity > 0)
		SetMovementActivity(m_savedMovementActivity);
	if (m_savedArrivalActivity != 0)
		SetArrivalActivity(m_savedArrivalActivity);
	return true;
}

void CAI_Navigator::ReleaseClippedRoute()
{
	// The stopping path of a jump or climb is kept, because the NPC has to finish that movement
	// whatever comes next.
	if (m_ClippedRoute && m_ClippedRoute->NavType() != NAV_JUMP && m_ClippedRoute->NavType() != NAV_CLIMB)
	{
		DeleteAllWaypoints(m_ClippedRoute);
		m_ClippedRoute = nullptr;
	}
}

// --- simplification ----------------------------------------------------------------------------

bool CAI_Navigator::SimplifyPath(bool firstForPath, float maxDist)
{
	// Shortens the route by at most one cut per call. Jumps and climbs depend on their exact
	// points, so only ground and flying movement qualifies, and the first two waypoints must share
	// a kind.
	if (m_navType != NAV_GROUND && m_navType != NAV_FLY)
		return false;
	AI_Waypoint_t* first = m_pPath->GetCurWaypoint();
	if (!first || !first->GetNext() || first->GetNext()->NavType() != first->NavType() ||
		(first->Flags() & bits_WP_NO_SIMPLIFY_MASK))
		return false;

	CAI_BaseNPC* npc = GetOuter();
	const bool inPVS = npc->HasCondition(COND_IN_PVS);
	// A new route gets the full attempt at once if the NPC is in the PVS; later attempts wait for
	// the timer.
	const bool due = firstForPath ? inPVS : m_flNextSimplifyTime <= Now();
	// Read by the scans, which then accept cuts that turn sharply away from the first waypoint: a
	// new route has no settled heading to keep.
	m_bForcedSimplify = firstForPath;
	bool simplified = false;
	if (due)
	{
		// The next full attempt comes after 0.5 s in the PVS and 1 s outside it, doubled when the
		// move efficiency is above zero, so the longest wait is 2 s.
		float delay = inPVS ? 0.5f : 1.0f;
		if (npc->GetMoveEfficiency() > 0)
			delay *= 2.0f;
		m_flNextSimplifyTime = Now() + delay;
		// The order runs from the longest cut to the shortest, and the first success ends the
		// attempt.
		simplified = SimplifyForward(maxDist) || SimplifyBacktrack() || SimplifyQuick();
	}
	else if (firstForPath || (inPVS && npc->GetMoveEfficiency() == 0))
	{
		// Between full attempts a single probe is still affordable, but only for a new route or an
		// NPC in the PVS at efficiency zero.
		simplified = SimplifyQuick();
	}
	if (simplified)
	{
		m_flLastSuccessfulSimplifyTime = Now();
		NavMsg("Simplified path\n");
	}
	return simplified;
}

namespace
{
// Scan distance, test radius, step and the most tests a scan makes.
const float kFullScan[] = {384.0f, 144.0f, 36.0f};
constexpr int kFullSamples = 4;
// Fine steps and one probe: on a straight route with the first waypoint 40 away, the points run
// 46, 52 and so on, and the one at 142 is tested, as 148 lies outside the radius.
const float kQuickScan[] = {143.9f, 144.0f, 6.0f};
constexpr int kQuickSamples = 1;
} // namespace

// Looks for the farthest point along the route that the NPC can reach in a straight line and cuts
// the route there. Points are laid out at steady steps, and the scan distance counts from the NPC,
// so the way to the first waypoint is taken off it.
bool CAI_Navigator::SimplifyScan(const SimplifyParams& params)
{
	CAI_BaseNPC* npc = GetOuter();
	const Vector origin = npc->GetAbsOrigin();
	AI_Waypoint_t* first = m_pPath->GetCurWaypoint();
	float length = params.scanDist - NavDistance(origin, first->vecLocation);
	if (length < 0.1f)
		return false;
	Vector heading = first->vecLocation - origin;
	heading.z = 0.0f;
	NormalizeVector(heading);
	bool passedDetour = false;

	struct Sample
	{
		AI_Waypoint_t* waypoint;
		Vector point;
		bool testable;
		bool passedDetour;
	};
	// Walk the route first, then test the points from the farthest back.
	std::vector<Sample> samples;
	AI_Waypoint_t* current = first;
	Vector point = first->vecLocation;
	samples.push_back({current, point, (point - origin).Length() <= params.radius + 0.1f, false});
	while (length > 0.0f)
	{
		AI_Waypoint_t* next = current->GetNext();
		// The scan does not pass a change of movement kind or a waypoint marked against
		// simplification, since a cut beyond it would remove it.
		if (!next || next->NavType() != current->NavType() || (current->Flags() & bits_WP_NO_SIMPLIFY_MASK))
			break;
		if (current->Flags() & bits_WP_TO_DETOUR)
			passedDetour = true;
		const float toNext = (next->vecLocation - point).Length();
		// A waypoint within 1.1 steps is taken as the next point, which avoids a tiny remainder:
		// at a step of 36, one 39 away is taken directly, while one 40 away gets a point at 36
		// first.
		if (toNext < params.increment * 1.1f)
		{
			current = next;
			point = next->vecLocation;
			length -= toNext;
		}
		else
		{
			Vector direction = next->vecLocation - point;
			NormalizeVector(direction);
			point = point + direction * params.increment;
			length -= params.increment;
		}
		// A point part way along a leg is followed by the waypoint the leg leads to.
		samples.push_back({next, point, (point - origin).Length() <= params.radius + 0.1f, passedDetour});
	}

	int tests = 0;
	for (auto it = samples.rbegin(); it != samples.rend() && tests < params.maxSamples; ++it)
	{
		// Reaching the first waypoint itself would shorten nothing.
		if (!it->testable || it->point == first->vecLocation)
			continue;
		if (!m_bForcedSimplify)
		{
			Vector toPoint = it->point - origin;
			toPoint.z = 0.0f;
			NormalizeVector(toPoint);
			// 0.766 is the cosine of 40 degrees: a cut may not turn the NPC further than that from
			// its present heading.
			if (DotProduct(toPoint, heading) <= 0.766f)
				continue;
		}
		// Counted after the cheap rejections, so the limit applies to actual probes and not to
		// points passed over.
		++tests;
		// Past a detour waypoint the probe takes transient obstacles into account again; ignoring
		// them there could cut straight through what the detour goes around.
		const unsigned int flags = PROBE_QUICK_REJECT | (it->passedDetour ? 0u : static_cast<unsigned int>(PROBE_IGNORE_TRANSIENTS));
		if (!m_pMoveProbe->TestMoveByNavType(m_navType, origin, it->point, HITS_NPCSOLID_NAV, m_pPath->GetTarget(),
											 100.0f, flags, nullptr))
			continue;
		// Cut the route: drop every waypoint before the sample's, and stand a new one at the point.
		while (m_pPath->GetCurWaypoint() != it->waypoint)
			m_pPath->Advance();
		// A sample that lies on its waypoint needs no extra one, as that waypoint is now the
		// first.
		if (!(it->point == it->waypoint->vecLocation))
			m_pPath->PrependWaypoint(it->point, it->waypoint->NavType(), 0);
		return true;
	}
	return false;
}

bool CAI_Navigator::SimplifyForward(float maxDist)
{
	SimplifyParams params{kFullScan[0], kFullScan[1], kFullScan[2], kFullSamples};
	if (maxDist > params.radius)
	{
		// A larger maxDist scales the scan to match: 288 doubles it to a distance of 768, a step
		// of 72 and a radius of 288. The default of -1 stays below the radius and changes nothing.
		const float scale = maxDist / params.radius;
		params.scanDist *= scale;
		params.increment *= scale;
		params.radius = maxDist;
	}
	if (SimplifyScan(params))
		return true;
	AI_Waypoint_t* first = m_pPath->GetCurWaypoint();
	AI_Waypoint_t* second = first->GetNext();
	if (!second || (first->Flags() & bits_WP_NO_SIMPLIFY_MASK))
		return false;
	const Vector origin = GetOuter()->GetAbsOrigin();
	// The scan tests points only within its radius, so the second waypoint gets a probe of its own
	// out to the full scan distance, 384 instead of 144 by default.
	if (NavDistance(origin, second->vecLocation) > params.scanDist)
		return false;
	Vector heading = first->vecLocation - origin, toSecond = second->vecLocation - origin;
	heading.z = toSecond.z = 0.0f;
	NormalizeVector(heading);
	NormalizeVector(toSecond);
	if (!m_bForcedSimplify && DotProduct(heading, toSecond) <= 0.766f)
		return false;
	if (!m_pMoveProbe->TestMoveByNavType(m_navType, origin, second->vecLocation, HITS_NPCSOLID_NAV,
										 m_pPath->GetTarget(), 100.0f, PROBE_QUICK_REJECT, nullptr))
		return false;
	m_pPath->Advance();
	return true;
}

bool CAI_Navigator::SimplifyQuick()
{
	return SimplifyScan({kQuickScan[0], kQuickScan[1], kQuickScan[2], kQuickSamples});
}

// Handles an NPC that has already passed the first node on the way to the second. Instead of
// walking back, it joins the line between them at the nearest point and goes on from there.
bool CAI_Navigator::SimplifyBacktrack()
{
	AI_Waypoint_t* first = m_pPath->GetCurWaypoint();
	AI_Waypoint_t* second = first ? first->GetNext() : nullptr;
	if (!second || first->NavType() != NAV_GROUND || second->NavType() != NAV_GROUND ||
		!(first->Flags() & bits_WP_TO_NODE) || !(second->Flags() & bits_WP_TO_NODE))
		return false;
	CAI_BaseNPC* npc = GetOuter();
	const Vector origin = npc->GetAbsOrigin();
	Vector direction = second->vecLocation - first->vecLocation;
	direction.z = 0.0f;
	NormalizeVector(direction);
	Vector offset = origin - first->vecLocation;
	offset.z = 0.0f;
	const float along = DotProduct(offset, direction);
	// The NPC must lie within 60 degrees of the leg's direction as seen from the first node. With
	// the nodes at (0, 0) and (100, 0) and the NPC at (40, 20), along is 40 against a limit of
	// about 22, and it joins at (40, 0). Standing on the node gives 0 and fails.
	if (along <= offset.Length2D() * 0.5f)
		return false;
	const Vector projected = first->vecLocation + direction * along;
	int flags = BuildGround | ((npc->CapabilitiesGet() & bits_CAP_MOVE_JUMP_BIT) ? BuildJump : 0);
	CAI_Pathfinder* pathfinder = npc->GetPathfinder();
	AI_Waypoint_t* toProjected =
		pathfinder->BuildLocalRoute(origin, projected, nullptr, bits_WP_TO_DETOUR, -1, flags, 0.0f);
	if (!toProjected)
		return false;
	AI_Waypoint_t* toSecond =
		pathfinder->BuildLocalRoute(projected, second->vecLocation, nullptr, bits_WP_TO_DETOUR, -1, flags, 0.0f);
	// Both parts must exist before the path is touched, so a failure leaves the route as it was.
	// The first part is still owned here and has to be released.
	if (!toSecond)
	{
		DeleteAllWaypoints(toProjected);
		return false;
	}
	// Both nodes are dropped, because the second part already ends at the second node's position.
	m_pPath->Advance();
	m_pPath->Advance();
	AddWaypointLists(toProjected, toSecond);
	m_pPath->PrependWaypoints(toProjected);
	return true;
}

// --- random, vector, direct and radial goals -----------------------------------------------------

bool CAI_Navigator::SetRandomGoal(float minPathLength, const Vector& direction)
{
	return SetRandomGoal(GetOuter()->GetAbsOrigin(), minPathLength, direction);
}

bool CAI_Navigator::SetRandomGoal(const Vector& from, float minPathLength, const Vector& direction)
{
	NavMsg("Set random goal\n");
	OnNewGoal();
	if (!m_pNetwork || m_pNetwork->NumNodes() == 0)
		return false;
	CAI_Pathfinder* pathfinder = GetOuter()->GetPathfinder();
	const int start = pathfinder->GetNearestNode(from);
	if (start == -1)
		return false;
	// The route is found before the old one is released, so a failed search leaves the old
	// waypoints in place.
	AI_Waypoint_t* route = pathfinder->FindShortRandomPath(start, minPathLength, direction);
	if (!route)
		return false;
	// The old route's waypoints go back to the pool as the new one takes its place.
	DeleteAllWaypoints(m_pPath->GetCurWaypoint());
	m_pPath->SetGoalType(GOALTYPE_LOCATION);
	m_pPath->SetWaypoints(route, true);
	m_pPath->SetLastWaypointAsGoal();
	SetGoalTolerance(GetOuter()->GetReasonableDistance());
	SimplifyPath(true, -1.0f);
	return true;
}

bool CAI_Navigator::SetRandomVectorGoal(float minDistance, float maxDistance)
{
	// Five random directions are tried without sliding along obstacles; if none gives enough room,
	// a random route over the network serves instead. Without the engine's random source, all five
	// tries are the same: the minimum distance along yaw 0.
	for (int i = 0; i < 5; ++i)
	{
		const float distance = enginerandom ? enginerandom->RandomFloat(minDistance, maxDistance) : minDistance;
		const float yaw = enginerandom ? enginerandom->RandomFloat(0.0f, 359.99f) : 0.0f;
		const float radians = yaw * 0.017453292f;
		if (SetVectorGoal(Vector(std::cos(radians), std::sin(radians), 0.0f), distance, minDistance, false))
			return true;
	}
	return SetRandomGoal(1.0f);
}

// Finds how far the NPC can get in a direction and, with deflect, lets it slide along what blocks
// it. For a distance of 200 blocked after 80, the remaining 120 are tried along the surface; if 20
// of those are obstructed, the total is 180.
bool CAI_Navigator::FindVectorGoal(Vector* result, const Vector& direction, float distance, float minDistance,
								   bool deflect)
{
	const Vector origin = GetOuter()->GetAbsOrigin();
	AIMoveTrace_t trace;
	m_pMoveProbe->TestMoveByNavType(m_navType, origin, origin + direction * distance, HITS_NPCSOLID_NAV, nullptr,
									100.0f, 0, &trace);
	float reached = distance - trace.flDistObstructed;
	if (IsMoveBlocked(trace.status) && deflect)
	{
		Vector normal = trace.vecHitNormal;
		// Dropping the height keeps the slide level on the ground. A floor or ceiling then leaves
		// no normal, and no slide is tried.
		if (m_navType == NAV_GROUND)
			normal.z = 0.0f;
		if (!(normal == Vector()))
		{
			NormalizeVector(normal);
			Vector along = direction - normal * DotProduct(direction, normal);
			NormalizeVector(along);
			const Vector from = trace.vecEndPosition;
			m_pMoveProbe->TestMoveByNavType(m_navType, from, from + along * (distance - reached), HITS_NPCSOLID_NAV,
											nullptr, 100.0f, 0, &trace);
			reached += (distance - reached) - trace.flDistObstructed;
		}
	}
	// The minimum is compared with the distance travelled over both parts, not with the straight
	// line from start to end.
	if (reached <= minDistance + 0.01f)
		return false;
	*result = trace.vecEndPosition;
	return true;
}

bool CAI_Navigator::SetVectorGoal(const Vector& direction, float distance, float minDistance, bool deflect)
{
	m_VectorGoalRequests.push_back({direction, distance, minDistance, deflect});
	NavMsg("Set vector goal\n");
	Vector result;
	if (!FindVectorGoal(&result, direction, distance, minDistance, deflect))
		return false;
	// An activity of -1 keeps the present movement, and a tolerance of -1 keeps the path's own or
	// falls back to the NPC's reasonable distance.
	return SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, result, -1, -1.0f));
}

bool CAI_Navigator::SetVectorGoalFromTarget(const Vector& target, float minDistance, bool deflect)
{
	Vector direction = target - GetOuter()->GetAbsOrigin();
	// NormalizeVector returns the length from before, so the one call yields both the distance and
	// the unit direction.
	const float distance = NormalizeVector(direction);
	return SetVectorGoal(direction, distance, minDistance, deflect);
}

// Makes a route of a single waypoint without any search or probe, so the caller answers for the
// way being free. The path is cleared first, as clearing later would wipe the new goal.
bool CAI_Navigator::SetDirectGoal(const Vector& position, NavigationKind navType)
{
	NavMsg("Set direct goal\n");
	OnNewGoal();
	ClearPath();
	m_pPath->SetGoalType(GOALTYPE_LOCATION);
	m_pPath->SetWaypoints(AI_Waypoint_t::New(position, 0.0f, navType, bits_WP_TO_GOAL), true);
	SetGoalTolerance(GetOuter()->GetReasonableDistance());
	m_pPath->SetGoalPosition(position);
	return true;
}

bool CAI_Navigator::SetRadialGoal(const Vector& center, float radius, float arc, float stepDist, bool clockwise,
								  bool fly)
{
	NavMsg("Set radial goal\n");
	OnNewGoal();
	m_pPath->SetGoalType(GOALTYPE_LOCATION);
	// The arc is built with the tolerance the path has at this moment; the NPC's reasonable
	// distance replaces it only afterwards.
	AI_Waypoint_t* route = GetOuter()->GetPathfinder()->BuildRadialRoute(GetOuter()->GetAbsOrigin(), center, radius, arc,
																		 stepDist, clockwise, GetGoalTolerance(), fly);
	// The old route's waypoints go back to the pool as the arc takes their place.
	DeleteAllWaypoints(m_pPath->GetCurWaypoint());
	m_pPath->SetWaypoints(route, true);
	SetGoalTolerance(GetOuter()->GetReasonableDistance());
	// The route is not tested above, so success is judged by whether a goal is active now.
	return IsGoalActive();
}

// Walks the route from the NPC and gives the point a set distance along it. With waypoints 30 away
// and 50 further on, a distance of 100 ends 20 units into the third leg. A route that is too short
// answers with its last waypoint, an empty one with false.
bool CAI_Navigator::PointAtRouteDistance(float distance, bool stopAtTransitions, Vector* point) const
{
	AI_Waypoint_t* current = m_pPath->GetCurWaypoint();
	if (!current)
		return false;
	Vector from = GetOuter()->GetAbsOrigin();
	while (current->GetNext())
	{
		const float leg = NavDistance(from, current->vecLocation);
		if (leg > distance)
			break;
		from = current->vecLocation;
		distance -= leg;
		// At a transition from has already moved to this waypoint, so the leg measured below is 0
		// and the waypoint itself is the answer, whatever distance is left.
		if (stopAtTransitions &&
			(current->GetNext()->NavType() != current->NavType() || (current->Flags() & 0x2a)))
			break;
		current = current->GetNext();
	}
	const float leg = NavDistance(from, current->vecLocation);
	if (leg < distance + 0.1f)
	{
		*point = current->vecLocation;
		return true;
	}
	Vector direction = current->vecLocation - from;
	NormalizeVector(direction);
	*point = from + direction * distance;
	return true;
}
