#pragma once
// An NPC's route: a doubly linked list of waypoints from where it is to where
// it is going, and the path that owns the list with everything known of the
// goal (position, tolerances, activities, arrival facing and speed).
#include "brodel1/math/vector.h"
#include "server/ai_navigation/ai_navtype.h"
#include "shared/entity/datadesc.h"
#include "server/entity/ehandle.h"

class CBaseEntity;

enum WaypointFlags_t
{
	bits_WP_TO_DETOUR = 0x01,	  // stepped round an obstruction; stands on no node
	bits_WP_TO_PATHCORNER = 0x02, // the path corner hears "InPass" when it is reached
	bits_WP_TO_NODE = 0x04,		  // iNode is valid
	bits_WP_TO_GOAL = 0x08,		  // the last waypoint of the route
	bits_WP_TO_DOOR = 0x10,		  // m_hData is a door to open on arrival
	bits_WP_DONT_SIMPLIFY = 0x20, // kept from the previous route in front of a new one
};

// Simplification and look-ahead stop at these waypoints.
constexpr int bits_WP_NO_SIMPLIFY_MASK = bits_WP_TO_PATHCORNER | bits_WP_TO_GOAL | bits_WP_DONT_SIMPLIFY;

struct AI_Waypoint_t
{
	DATA_DECLARE_PLAIN();

	// Waypoints live in a pool of their own: routes are rebuilt constantly.
	static AI_Waypoint_t* New(const Vector& location, float yaw, NavigationKind navType, int flags, int node = -1);
	// A copy of every field, with the goal distance unknown and no links.
	static AI_Waypoint_t* Copy(const AI_Waypoint_t& from);
	static void Delete(AI_Waypoint_t* waypoint);
	// Waypoints currently taken from the pool.
	static int PoolCount();

	NavigationKind NavType() const { return static_cast<NavigationKind>(m_iWPType); }
	int Flags() const { return m_fWaypointFlags; }
	void ModifyFlags(int flags, bool enable)
	{
		m_fWaypointFlags = enable ? (m_fWaypointFlags | flags) : (m_fWaypointFlags & ~flags);
	}
	AI_Waypoint_t* GetNext() const { return pNext; }
	AI_Waypoint_t* GetPrev() const { return pPrev; }
	// Links this waypoint to the one after it (and that one back), cutting what came before it.
	void SetNext(AI_Waypoint_t* next);

	Vector vecLocation;
	float flYaw = 0.0f;
	int iNode = -1;
	float flDistToGoal = -1.0f;
	EHANDLE hPathCorner;
	EHANDLE m_hData;
	int m_fWaypointFlags = 0;
	int m_iWPType = NAV_GROUND;
	AI_Waypoint_t* pNext = nullptr;
	AI_Waypoint_t* pPrev = nullptr;
};

// Horizontal distance for ground moves, the full distance for the others.
float ComputePathDistance(NavigationKind navType, const Vector& start, const Vector& end);

AI_Waypoint_t* GetLastWaypoint(AI_Waypoint_t* first);
void DeleteAllWaypoints(AI_Waypoint_t* first);
// Joins second behind first; two junction waypoints on one node become one.
void AddWaypointLists(AI_Waypoint_t* first, AI_Waypoint_t* second);

class CAI_Path
{
public:
	DATA_DECLARE_PLAIN();

	CAI_Path();
	~CAI_Path();
	CAI_Path(const CAI_Path&) = delete;
	CAI_Path& operator=(const CAI_Path&) = delete;

	void Clear();

	AI_Waypoint_t* GetCurWaypoint() const { return m_Waypoints; }
	// Never null: an empty route answers with a waypoint of defaults.
	const AI_Waypoint_t& CurWaypointOrEmpty() const;
	AI_Waypoint_t* GetLastWaypoint() const { return ::GetLastWaypoint(m_Waypoints); }
	bool IsEmpty() const { return m_Waypoints == nullptr; }

	void SetWaypoints(AI_Waypoint_t* list, bool setGoalFromLast = false);
	void PrependWaypoints(AI_Waypoint_t* list);
	void PrependWaypoint(const Vector& position, NavigationKind navType, int flags);
	void Advance();
	void SetLastWaypointAsGoal();

	int CurWaypointNavType() const { return m_Waypoints ? m_Waypoints->m_iWPType : NAV_NONE; }
	int CurWaypointFlags() const { return m_Waypoints ? m_Waypoints->m_fWaypointFlags : 0; }
	bool CurWaypointIsGoal() const { return m_Waypoints && (m_Waypoints->m_fWaypointFlags & bits_WP_TO_GOAL); }
	float CurWaypointYaw() const { return m_Waypoints ? m_Waypoints->flYaw : 0.0f; }
	Vector NextWaypointPos() const;

	void SetGoalPosition(const Vector& position);
	const Vector& GetGoalPosition() const { return m_goalPos; }
	bool GoalPositionIsSet() const { return m_bGoalPosSet; }
	void SetTargetOffset(const Vector& offset) { m_vecTargetOffset = offset; }
	const Vector& GetTargetOffset() const { return m_vecTargetOffset; }
	void SetGoalType(GoalType_t type);
	GoalType_t GetGoalType() const { return static_cast<GoalType_t>(m_goalType); }
	bool GoalTypeIsSet() const { return m_bGoalTypeSet; }
	float GetRouteStartTime() const { return m_routeStartTime; }
	void SetGoalFlags(int flags) { m_goalFlags = flags; }
	int GetGoalFlags() const { return m_goalFlags; }
	void SetGoalTolerance(float tolerance) { m_goalTolerance = tolerance; }
	float GetGoalTolerance() const { return m_goalTolerance; }
	void SetWaypointTolerance(float tolerance) { m_waypointTolerance = tolerance; }
	float GetWaypointTolerance() const { return m_waypointTolerance; }
	void SetGoalStoppingDistance(float distance) { m_goalStoppingDistance = distance; }
	float GetGoalStoppingDistance() const { return m_goalStoppingDistance; }
	void SetTarget(CBaseEntity* target) { m_target = target; }
	CBaseEntity* GetTarget() const { return m_target.Get(); }
	void SetMovementActivity(int activity) { m_activity = activity; }
	int GetMovementActivity() const { return m_activity; }
	void SetMovementSequence(int sequence) { m_sequence = sequence; }
	int GetMovementSequence() const { return m_sequence; }
	int GetLastNodeReached() const { return m_iLastReachedNode; }
	void ResetLastNodeReached() { m_iLastReachedNode = -1; }

	void SetArrivalActivity(int activity);
	int GetArrivalActivity() const { return m_Waypoints ? m_arrivalActivity : -1; }
	void SetArrivalSequence(int sequence);
	int GetArrivalSequence() const { return m_Waypoints ? m_arrivalSequence : -1; }

	void SetGoalDirection(const Vector& direction);
	void SetGoalDirection(CBaseEntity* target);
	Vector GetGoalDirection(const Vector& fromPosition) const;
	void SetGoalSpeed(float speed) { m_goalSpeed = speed; }
	void SetGoalSpeed(CBaseEntity* target) { m_goalSpeedTarget = target; }
	// Negative: no speed is asked for at the goal.
	float GetGoalSpeed(const Vector& fromPosition) const;

	float GetPathDistanceToGoal() const;
	float GetPathLength(const Vector& fromPosition) const;

private:
	void ComputeGoalDistances() const;

	AI_Waypoint_t* m_Waypoints = nullptr;
	float m_goalTolerance = 0.0f;
	int m_activity = -1;
	int m_sequence = -1;
	EHANDLE m_target;
	Vector m_vecTargetOffset;
	float m_waypointTolerance = 0.1f;
	int m_arrivalActivity = -1;
	int m_arrivalSequence = -1;
	int m_iLastReachedNode = -1;
	bool m_bGoalPosSet = false;
	Vector m_goalPos;
	bool m_bGoalTypeSet = false;
	int m_goalType = GOALTYPE_NONE;
	int m_goalFlags = 0;
	float m_routeStartTime;
	Vector m_goalDirection;
	EHANDLE m_goalDirectionTarget;
	float m_goalSpeed = -1.0f;
	EHANDLE m_goalSpeedTarget;
	float m_goalStoppingDistance = 0.0f;
};
