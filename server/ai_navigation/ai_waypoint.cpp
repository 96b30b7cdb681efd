/*
 * Holds an NPC's route as a doubly linked list of pooled waypoints, along with the goal it leads
 * to and how to arrive there. The path owns its list: the head is the waypoint being walked to,
 * Advance frees it and moves on, and the destructor and Clear free the rest. The last waypoint
 * carries bits_WP_TO_GOAL, which is what stops Advance. Distances to the goal are cached in the
 * waypoints, and -1 in the last one means they must be worked out again, so the methods here that
 * change the list reset that value.
 */
#include "server/ai_navigation/ai_waypoint.h"

#include <cfloat>
#include <new>

#include "brodel1/math/mathlib.h"
#include "brodel1/mempool/mempool.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/ai/activity_saveops.h"
#include "server/entity/baseentity.h"
#include "server/entry/server_clock.h"

namespace
{
// Built on first use, so it exists before the first waypoint is made, whatever the order of static
// initialization.
CMemoryPool& WaypointPool()
{
	static CMemoryPool pool(sizeof(AI_Waypoint_t), 512, CMemoryPool::GROW_FAST, "AI_Waypoint_t pool");
	return pool;
}

// Takes its argument by value because NormalizeVector works in place, leaving the caller's vector
// as it was.
Vector Normalized(Vector v)
{
	NormalizeVector(v);
	return v;
}

// Indexed by the goal type's value, so the order must match the enum; GoalTypeName treats
// GOALTYPE_COVER as the last entry.
const char* const kGoalTypeNames[] = {
	"GOALTYPE_NONE",	 "GOALTYPE_TARGETENT", "GOALTYPE_ENEMY",				  "GOALTYPE_PATHCORNER",
	"GOALTYPE_LOCATION", "GOALTYPE_LOCATION_NEAREST_NODE", "GOALTYPE_FLANK", "GOALTYPE_COVER",
};
} // namespace

const char* GoalTypeName(int type)
{
	return type >= 0 && type <= GOALTYPE_COVER ? kGoalTypeNames[type] : "GOALTYPE_INVALID";
}

DATA_BEGIN_PLAIN(AI_Waypoint_t)
DATA_FIELD(vecLocation, FIELD_POSITION_VECTOR)
DATA_FIELD(flYaw, FIELD_FLOAT)
DATA_FIELD(hPathCorner, FIELD_EHANDLE)
DATA_FIELD(m_hData, FIELD_EHANDLE)
DATA_FIELD(m_fWaypointFlags, FIELD_INTEGER)
DATA_FIELD(m_iWPType, FIELD_INTEGER)
DATA_END()

AI_Waypoint_t* AI_Waypoint_t::New(const Vector& location, float yaw, NavigationKind navType, int flags, int node)
{
	// The pool hands out raw memory, so the waypoint is constructed in place. It has to be
	// released through Delete, not the delete operator.
	auto* waypoint = new (WaypointPool().AllocBlock()) AI_Waypoint_t;
	waypoint->vecLocation = location;
	waypoint->flYaw = yaw;
	waypoint->m_iWPType = navType;
	waypoint->m_fWaypointFlags = flags;
	waypoint->iNode = node;
	return waypoint;
}

AI_Waypoint_t* AI_Waypoint_t::Copy(const AI_Waypoint_t& from)
{
	auto* waypoint = new (WaypointPool().AllocBlock()) AI_Waypoint_t(from);
	// The copy constructor also copies the links and the cached distance. They are cleared so that
	// the copy belongs to no list and does not lead into the original's neighbours.
	waypoint->flDistToGoal = -1.0f;
	waypoint->pNext = waypoint->pPrev = nullptr;
	return waypoint;
}

void AI_Waypoint_t::Delete(AI_Waypoint_t* waypoint)
{
	if (!waypoint)
		return;
	// The pool takes back memory without knowing its type, so the destructor is run by hand first.
	waypoint->~AI_Waypoint_t();
	WaypointPool().Free(waypoint);
}

int AI_Waypoint_t::PoolCount() { return WaypointPool().Count(); }

void AI_Waypoint_t::SetNext(AI_Waypoint_t* next)
{
	pNext = next;
	if (next)
	{
		// If another waypoint still led to next, that link is cut, so two waypoints do not both
		// claim it as their successor.
		if (next->pPrev && next->pPrev != this)
			next->pPrev->pNext = nullptr;
		next->pPrev = this;
	}
}

// Ground movement ignores height: a difference of (3, 4, 12) counts as 5 for NAV_GROUND and 13 for
// other kinds.
float ComputePathDistance(NavigationKind navType, const Vector& start, const Vector& end)
{
	const Vector delta = end - start;
	return navType == NAV_GROUND ? delta.Length2D() : delta.Length();
}

AI_Waypoint_t* GetLastWaypoint(AI_Waypoint_t* first)
{
	if (!first)
		return nullptr;
	while (first->pNext)
		first = first->pNext;
	return first;
}

void DeleteAllWaypoints(AI_Waypoint_t* first)
{
	// When deletion starts in the middle of a list, the part before it is ended here and stays
	// valid.
	if (first && first->pPrev)
		first->pPrev->pNext = nullptr;
	while (first)
	{
		// Read before the waypoint is freed, as its memory cannot be used afterwards.
		AI_Waypoint_t* next = first->pNext;
		AI_Waypoint_t::Delete(first);
		first = next;
	}
}

// Joins second to the end of first and moves the goal flag to the new end. Second may be freed on
// the way, so callers should go on with first and not use the second pointer again.
void AddWaypointLists(AI_Waypoint_t* first, AI_Waypoint_t* second)
{
	AI_Waypoint_t* last = GetLastWaypoint(first);
	if (!last)
		return;
	// The old end is now an inner waypoint; a goal flag left on it would make Advance stop there.
	last->ModifyFlags(bits_WP_TO_GOAL, false);
	if (second)
	{
		// Two lists meeting at the same node would visit it twice, so the duplicate is dropped:
		// nodes 4, 7 joined to 7, 9 give 4, 7, 9. A node of -1 means no node, and such waypoints
		// are not merged.
		if (last->iNode == -1 || last->iNode != second->iNode)
		{
			last->SetNext(second);
		}
		else
		{
			AI_Waypoint_t* after = second->pNext;
			// Both neighbours let go of second before it is freed, so neither keeps a pointer to
			// it.
			if (after)
				after->pPrev = nullptr;
			second->pNext = nullptr;
			if (second->pPrev)
				second->pPrev->pNext = nullptr;
			AI_Waypoint_t::Delete(second);
			last->SetNext(after);
		}
	}
	GetLastWaypoint(last)->ModifyFlags(bits_WP_TO_GOAL, true);
}

DATA_BEGIN_PLAIN(CAI_Path)
DATA_FIELD(m_goalTolerance, FIELD_FLOAT)
DATA_CUSTOM_FIELD(m_activity, CActivityDataOps::GetInstance())
DATA_FIELD(m_sequence, FIELD_INTEGER)
DATA_FIELD(m_target, FIELD_EHANDLE)
DATA_FIELD(m_vecTargetOffset, FIELD_VECTOR)
DATA_FIELD(m_waypointTolerance, FIELD_FLOAT)
DATA_CUSTOM_FIELD(m_arrivalActivity, CActivityDataOps::GetInstance())
DATA_FIELD(m_arrivalSequence, FIELD_INTEGER)
DATA_FIELD(m_bGoalPosSet, FIELD_BOOLEAN)
DATA_FIELD(m_goalPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_bGoalTypeSet, FIELD_BOOLEAN)
DATA_FIELD(m_goalType, FIELD_INTEGER)
DATA_FIELD(m_goalFlags, FIELD_INTEGER)
DATA_FIELD(m_routeStartTime, FIELD_TIME)
DATA_FIELD(m_goalDirection, FIELD_VECTOR)
DATA_FIELD(m_goalDirectionTarget, FIELD_EHANDLE)
DATA_FIELD(m_goalSpeed, FIELD_FLOAT)
DATA_FIELD(m_goalSpeedTarget, FIELD_EHANDLE)
DATA_FIELD(m_goalStoppingDistance, FIELD_FLOAT)
DATA_END()

CAI_Path::CAI_Path() : m_routeStartTime(FLT_MAX) {}

CAI_Path::~CAI_Path() { DeleteAllWaypoints(m_Waypoints); }

// Returns the path to having no route and no goal. The waypoint tolerance and the last reached
// node are left as they are.
void CAI_Path::Clear()
{
	DeleteAllWaypoints(m_Waypoints);
	m_Waypoints = nullptr;
	m_goalType = GOALTYPE_NONE;
	m_goalPos.Init();
	m_vecTargetOffset.Init();
	m_goalDirection.Init();
	m_bGoalPosSet = m_bGoalTypeSet = false;
	m_goalFlags = 0;
	m_routeStartTime = FLT_MAX;
	m_goalTolerance = 0.0f;
	m_activity = m_sequence = m_arrivalActivity = m_arrivalSequence = -1;
	m_target.Term();
	m_goalDirectionTarget.Term();
	m_goalSpeedTarget.Term();
	m_goalSpeed = -1.0f;
	m_goalStoppingDistance = 0.0f;
}

const AI_Waypoint_t& CAI_Path::CurWaypointOrEmpty() const
{
	// One shared empty waypoint stands in when there is no route, so callers get a valid reference
	// without a null check.
	static const AI_Waypoint_t empty;
	return m_Waypoints ? *m_Waypoints : empty;
}

void CAI_Path::SetWaypoints(AI_Waypoint_t* list, bool setGoalFromLast)
{
	m_Waypoints = list;
	AI_Waypoint_t* last = GetLastWaypoint();
	if (!last)
		return;
	last->flDistToGoal = -1.0f;
	if (setGoalFromLast)
	{
		last->ModifyFlags(bits_WP_TO_GOAL, true);
		m_goalPos = last->vecLocation + m_vecTargetOffset;
		m_bGoalPosSet = true;
	}
}

// The path takes over the list. Its old head may be merged away in the join, so m_Waypoints is set
// to the new head straight afterwards.
void CAI_Path::PrependWaypoints(AI_Waypoint_t* list)
{
	if (!list)
		return;
	AddWaypointLists(list, m_Waypoints);
	m_Waypoints = list;
	GetLastWaypoint()->flDistToGoal = -1.0f;
}

void CAI_Path::PrependWaypoint(const Vector& position, NavigationKind navType, int flags)
{
	PrependWaypoints(AI_Waypoint_t::New(position, 0.0f, navType, flags));
}

void CAI_Path::Advance()
{
	AI_Waypoint_t* head = m_Waypoints;
	// A head marked as the goal is kept, so repeated calls at the end of the route change nothing.
	if (!head || (head->m_fWaypointFlags & bits_WP_TO_GOAL))
		return;
	if (!head->pNext)
	{
		DevMsg("!!ERROR!! Force end of route with no goal!\n");
		// A route that ends without a goal mark is given one, so the next call stops at the test
		// above.
		head->ModifyFlags(bits_WP_TO_GOAL, true);
		return;
	}
	// The node number is remembered before the head holding it is freed.
	if (head->m_fWaypointFlags & bits_WP_TO_NODE)
		m_iLastReachedNode = head->iNode;
	m_Waypoints = head->pNext;
	m_Waypoints->pPrev = nullptr;
	AI_Waypoint_t::Delete(head);
	GetLastWaypoint()->flDistToGoal = -1.0f;
}

void CAI_Path::SetLastWaypointAsGoal()
{
	AI_Waypoint_t* last = GetLastWaypoint();
	if (!last)
		return;
	last->ModifyFlags(bits_WP_TO_GOAL, true);
	m_goalPos = last->vecLocation;
	m_bGoalPosSet = true;
}

Vector CAI_Path::NextWaypointPos() const
{
	return m_Waypoints && m_Waypoints->pNext ? m_Waypoints->pNext->vecLocation : Vector();
}

void CAI_Path::SetGoalPosition(const Vector& position)
{
	// The offset is added now, so changing m_vecTargetOffset later does not shift a goal already
	// set.
	m_goalPos = position + m_vecTargetOffset;
	m_bGoalPosSet = true;
}

void CAI_Path::SetGoalType(GoalType_t type)
{
	if (m_goalType != GOALTYPE_NONE)
	{
		m_routeStartTime = Now();
		m_bGoalTypeSet = true;
	}
	else
	{
		m_bGoalTypeSet = false;
	}
	m_goalType = type;
}

void CAI_Path::SetArrivalActivity(int activity)
{
	// Activity and sequence exclude each other: setting one puts the other back to -1.
	m_arrivalActivity = activity;
	m_arrivalSequence = -1;
}

void CAI_Path::SetArrivalSequence(int sequence)
{
	m_arrivalActivity = -1;
	m_arrivalSequence = sequence;
}

void CAI_Path::SetGoalDirection(const Vector& direction)
{
	// GetGoalDirection prefers a target to the stored direction, so an old target must be dropped
	// for this one to count.
	m_goalDirectionTarget.Term();
	m_goalDirection = Normalized(direction);
}

void CAI_Path::SetGoalDirection(CBaseEntity* target)
{
	if (!target)
	{
		m_goalDirectionTarget.Term();
		return;
	}
	m_goalDirectionTarget = target;
	// The direction at this moment is stored too, as a fallback for when the target's handle no
	// longer resolves.
	if (AI_Waypoint_t* last = GetLastWaypoint())
		m_goalDirection = Normalized(target->GetAbsOrigin() - last->vecLocation);
}

// With a route, a live target comes first, then the stored direction; if that is zero, the
// direction of the last leg is used. The leg starts at the waypoint before the last, or at
// fromPosition when there is just one. Without waypoints the stored direction is returned as it
// is.
Vector CAI_Path::GetGoalDirection(const Vector& fromPosition) const
{
	AI_Waypoint_t* last = GetLastWaypoint();
	if (last)
	{
		const Vector& from = last->pPrev ? last->pPrev->vecLocation : fromPosition;
		if (CBaseEntity* target = m_goalDirectionTarget.Get())
			return Normalized(target->GetAbsOrigin() - from);
		if (m_goalDirection == Vector())
			return Normalized(last->vecLocation - from);
	}
	return m_goalDirection;
}

float CAI_Path::GetGoalSpeed(const Vector& fromPosition) const
{
	CBaseEntity* target = m_goalSpeedTarget.Get();
	if (!target)
		return m_goalSpeed;
	// Counts the part of the target's velocity along the goal direction, and zero if it moves the
	// other way. A positive m_goalSpeed is added on top: 150 along the direction with 50 set gives
	// 200.
	float speed = DotProduct(target->GetSmoothedVelocity(), GetGoalDirection(fromPosition));
	if (speed < 0.0f)
		speed = 0.0f;
	return m_goalSpeed > 0.0f ? speed + m_goalSpeed : speed;
}

void CAI_Path::ComputeGoalDistances() const
{
	AI_Waypoint_t* waypoint = GetLastWaypoint();
	// A last waypoint with a distance other than -1 shows that the cache is still good.
	if (!waypoint || waypoint->flDistToGoal != -1.0f)
		return;
	waypoint->flDistToGoal = 0.0f;
	// Walks back from the goal adding up legs, each measured by the kind of movement of the
	// waypoint it leads to. Ground points at x 0, 100 and 250 get 250, 150 and 0.
	for (AI_Waypoint_t* prev = waypoint->pPrev; prev; waypoint = prev, prev = prev->pPrev)
		prev->flDistToGoal =
			ComputePathDistance(waypoint->NavType(), prev->vecLocation, waypoint->vecLocation) + waypoint->flDistToGoal;
}

float CAI_Path::GetPathDistanceToGoal() const
{
	if (!m_Waypoints)
		return 0.0f;
	ComputeGoalDistances();
	return m_Waypoints->flDistToGoal;
}

float CAI_Path::GetPathLength(const Vector& fromPosition) const
{
	if (!m_Waypoints)
		return 0.0f;
	return ComputePathDistance(m_Waypoints->NavType(), fromPosition, m_Waypoints->vecLocation) +
		   GetPathDistanceToGoal();
}
