#pragma once
// How an NPC finds and follows a route: goals become routes through the
// pathfinder, kept short by simplification, walked think by think through the
// local navigator and the motor, with arrival, path corners, jumps and climbs,
// and the recovery and failure reports of a blocked route.
#include <cfloat>
#include <vector>

#include "brodel1/math/vector.h"
#include "server/ai/ai_component.h"
#include "server/ai_navigation/ai_movesink.h"
#include "server/entity/ehandle.h"

class CBaseEntity;
class CAI_Network;
class CAI_Node;
class CAI_Motor;
class CAI_LocalNavigator;
class ISave;
class IRestore;
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navtype.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/ai_navigation/ai_waypoint.h"

// Flags of the navigator's set-goal call.
enum
{
	AIN_CLEAR_PREVIOUS_STATE = 0x1,
	AIN_CLEAR_TARGET = 0x2,
	AIN_DISCARD_IF_FAIL = 0x4,
	AIN_NO_PATH_TASK_FAIL = 0x8,
};

// Flags of a goal record.
enum
{
	AIN_YAW_TO_DEST = 0x1,
	AIN_UPDATE_TARGET_POS = 0x2,
	AIN_NO_PATHCORNER_PATHFINDING = 0x4,
};

struct AI_NavGoal_t
{
	AI_NavGoal_t() = default;
	AI_NavGoal_t(GoalType_t type, const Vector& dest, int activity = -1, float tolerance = -1.0f, int flags = 0,
				 CBaseEntity* target = nullptr);
	AI_NavGoal_t(GoalType_t type, int activity = -1, float tolerance = -1.0f, int flags = 0,
				 CBaseEntity* target = nullptr);
	explicit AI_NavGoal_t(const Vector& dest, int activity = -1, float tolerance = -1.0f, int flags = 0,
						  CBaseEntity* target = nullptr);
	GoalType_t goalType = GOALTYPE_NONE;
	Vector vecDest = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
	int iDestNode = -1;
	int movementActivity = -1;
	int arrivalActivity = -1;
	int arrivalSequence = -1;
	float flTolerance = -1.0f;
	float flMaxSimplifyDist = -1.0f;
	int flags = 0;
	CBaseEntity* pTarget = nullptr;
};

// What a flying NPC's own movement asks of its route each think.
struct AI_ProgressFlyPathParams_t
{
	unsigned int collisionMask = HITS_NPCSOLID_NAV;
	// Path corners and kept waypoints count as passed within this distance; beyond it they are not skipped.
	float simplifyDist = 0.0f;
	// How much of the move to the next waypoint may be blocked and still count as clear.
	float blockedTolerance = 0.0f;
	float waypointTolerance = 0.0f;
	float goalTolerance = 0.0f;
	int triangulationMode = 0; // an AI_FlyTriangulation_t
	CBaseEntity* target = nullptr;
	bool trySimplify = true;
};

enum AI_FlyTriangulation_t
{
	AIFT_NONE = 0,
	AIFT_TRIANGULATE = 1,	 // steer round what blocks the move to the next waypoint
	AIFT_IGNORE_NPCS = 2,	 // an NPC in the way does not hold the route back
};

enum AI_NpcPathProgress_t
{
	AINPP_NO_CHANGE = 0,
	AINPP_ADVANCED = 1,
	AINPP_COMPLETE = 2,
};

// A move-away or vector goal as it was asked for.
struct AI_VectorGoalRequest
{
	Vector direction;
	float distance;
	float minTolerance;
	bool fromCurrentGoal;
};

// A (next time, interval) pair; passed once the next time is not later than now.
struct AI_NavTimer
{
	void Set(float interval);
	void Set() { Set(m_interval); }
	bool Expired() const;
	float m_next = -1.0f;
	float m_interval = 0.0f;
};

class CAI_Navigator : public CAI_Component, public CAI_ProxyMovementSink
{
public:
	DATA_DECLARE_PLAIN();
	explicit CAI_Navigator(CAI_BaseNPC* outer);
	~CAI_Navigator() override;
	CAI_Navigator(const CAI_Navigator&) = delete;
	CAI_Navigator& operator=(const CAI_Navigator&) = delete;

	virtual void Init(CAI_Network* network);

	// --- goals -------------------------------------------------------------------------------------
	virtual bool SetGoal(const AI_NavGoal_t& goal, int flags = 0);
	virtual bool SetGoalTarget(CBaseEntity* target, const Vector& offset);
	bool SetRandomGoal(float minPathLength, const Vector& direction = Vector(0, 0, 0));
	bool SetRandomGoal(const Vector& from, float minPathLength, const Vector& direction = Vector(0, 0, 0));
	bool SetRandomVectorGoal(float minDistance, float maxDistance);
	bool SetVectorGoal(const Vector& direction, float distance, float minDistance = 0.0f, bool deflect = false);
	bool SetVectorGoalFromTarget(const Vector& target, float minDistance = 0.0f, bool deflect = false);
	bool SetDirectGoal(const Vector& position, NavigationKind navType = NAV_GROUND);
	bool SetRadialGoal(const Vector& center, float radius, float arc, float stepDist, bool clockwise, bool fly = false);
	bool UpdateGoalPos(const Vector& goal);
	virtual bool RefindPathToGoal(bool signalTaskStatus = true);
	bool ClearGoal();
	bool StopMoving(bool immediate = true);
	bool CanStopWithPath() const { return m_ClippedRoute != nullptr; }
	// A level with nodes, none of which the NPC can reach from where it stands.
	bool HasNoReachableNodes() const;
	virtual bool SimplifyPath(bool firstForPath = false, float maxDist = -1.0f);
	virtual bool GetStoppingPath(AI_Waypoint_t** stoppingPath);
	bool PointAtRouteDistance(float distance, bool stopAtTransitions, Vector* point) const;
	virtual void OnScheduleChange();
	void ReleaseClippedRoute();

	// What a move between two points costs a route search; FLT_MAX rules it out.
	float MovementCost(int moveKinds, const Vector& start, const Vector& end) const;
	// Whether the NPC could stand at the node: a floor under a ground node, and room for its hull there or a step up.
	bool CanFitAtNode(int node, unsigned int mask) const;
	bool CanFitAt(const Vector& point, unsigned int mask, bool ignoreNPCs) const;

	// --- moving ------------------------------------------------------------------------------------
	virtual bool Move(float interval = 0.1f);
	virtual void OnNewGoal();
	virtual void OnNavComplete();
	void OnNavFailed(int failCode, bool movementFailure = false);
	void NavFailed(bool notifyNPC);
	void AdvancePath();

	// --- queries -----------------------------------------------------------------------------------
	CAI_Path* GetPath() const { return m_pPath; }
	bool IsGoalSet() const { return m_pPath->GetGoalType() != GOALTYPE_NONE; }
	bool IsGoalActive() const { return !m_pPath->IsEmpty(); }
	bool CurWaypointIsGoal() const { return m_pPath->CurWaypointIsGoal(); }
	AI_Waypoint_t* GetCurWaypoint() const { return m_pPath->GetCurWaypoint(); }
	int GetCurWaypointFlags() const { return m_pPath->CurWaypointFlags(); }
	GoalType_t GetGoalType() const { return m_pPath->GetGoalType(); }
	int GetGoalFlags() const { return m_pPath->GetGoalFlags(); }
	const Vector& GetGoalPos() const { return m_pPath->GetGoalPosition(); }
	Vector GetGoalPosWithoutTargetOffset() const { return GetGoalPos() - m_pPath->GetTargetOffset(); }
	const Vector& GetCurWaypointPos() const { return m_pPath->CurWaypointOrEmpty().vecLocation; }
	CBaseEntity* GetBlockingEntity() const { return m_hLastBlockingEnt.Get(); }
	CBaseEntity* GetGoalTarget() const { return m_pPath->GetTarget(); }
	CBaseEntity* GetNavTargetEntity() const;
	float DistanceToCurWaypoint() const;
	float GetPathDistanceToGoal() const;
	float GetPathTimeToGoal() const;
	Vector GetNodePosition(int node) const;
	bool IsNavComplete() const { return m_fNavComplete; }
	bool LastNavFailed() const { return m_bLastNavFailed; }

	float GetGoalTolerance() const { return m_pPath->GetGoalTolerance(); }
	void SetGoalTolerance(float tolerance) { m_pPath->SetGoalTolerance(tolerance); }
	void SetMovementActivity(int activity);
	int GetMovementActivity() const { return m_pPath->GetMovementActivity(); }
	void SetMovementSequence(int sequence) { m_pPath->SetMovementSequence(sequence); }
	int GetMovementSequence();
	int GetArrivalActivity() const { return m_pPath->GetArrivalActivity(); }
	void SetArrivalActivity(int activity) { m_pPath->SetArrivalActivity(activity); }
	int GetArrivalSequence(int curSequence);
	void SetArrivalSequence(int sequence) { m_pPath->SetArrivalSequence(sequence); }
	void SetArrivalDirection(const Vector& direction) { m_pPath->SetGoalDirection(direction); }
	// The forward vector of the angles' pitch and yaw.
	void SetArrivalDirection(const QAngle& angles);
	void SetArrivalDirection(CBaseEntity* target) { m_pPath->SetGoalDirection(target); }
	Vector GetArrivalDirection() const;
	float GetArrivalSpeed();
	void SetArrivalSpeed(float speed) { m_pPath->SetGoalSpeed(speed); }
	float GetArrivalStoppingDistance() const { return m_pPath->GetGoalStoppingDistance(); }
	void SetArrivalStoppingDistance(float distance) { m_pPath->SetGoalStoppingDistance(distance); }
	void PrependWaypoint(const Vector& position, NavigationKind navType, int flags)
	{
		m_pPath->PrependWaypoint(position, navType, flags);
	}
	CAI_Network* GetNetwork() const { return m_pNetwork; }
	NavigationKind GetNavType() const { return m_navType; }
	void SetNavType(NavigationKind type) { m_navType = type; }
	void SetRouteSearchTime(int seconds) { m_RouteSearchTime = seconds; }
	int GetRouteSearchTime() const { return m_RouteSearchTime; }
	// Retrying a failed route: for how long, and how often.
	void SetRebuildTimes(float max, float delay)
	{
		m_timePathRebuildMax = max;
		m_timePathRebuildDelay = delay;
	}
	void SetRememberStaleNodes(bool remember) { m_fRememberStaleNodes = remember; }
	void SetLocalSucceedOnWithinTolerance(bool succeed) { m_bLocalSucceedOnWithinTolerance = succeed; }
	float GetStepHeightFactor() const;
	CBaseEntity* GetBigStepGroundEnt() const { return m_hBigStepGroundEnt.Get(); }
	// The companions' way off whatever they stand on; the world never counts as a big step.
	void SetBigStepGroundEnt(CBaseEntity* entity);
	bool IsPeerWaiting() const { return m_bPeerWaiting; }
	int NavFailCount() const { return m_nNavFailCount; }
	AI_Waypoint_t* GetClippedRoute() const { return m_ClippedRoute; }

	// The vector goals asked for since the list was last cleared, so what a task asked can be seen.
	const std::vector<AI_VectorGoalRequest>& VectorGoalRequests() const { return m_VectorGoalRequests; }
	void ClearVectorGoalRequests() { m_VectorGoalRequests.clear(); }

	// --- movement callbacks ------------------------------------------------------------------------
	float CalcYawSpeed() override;
	bool OnCalcBaseMove(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result) override;
	bool OnObstructionPreSteer(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result) override;
	bool OnFailedSteer(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result) override;
	bool OnFailedLocalNavigation(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result) override;
	bool OnInsufficientStopDist(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result) override;
	bool OnMoveBlocked(AIMoveOutcome* result) override;
	bool OnMoveStalled(const AILocalMoveGoal_t& moveGoal) override;
	bool OnMoveExecuteFailed(const AILocalMoveGoal_t& moveGoal, const AIMoveTrace_t& trace, int motorResult,
							 AIMoveOutcome* status) override;

	// --- flying NPCs' own progress along the route ------------------------------------------------------
	AI_NpcPathProgress_t AdvanceFlyRoute(const AI_ProgressFlyPathParams_t& params);
	// Skips ahead when the way to the next waypoint is clear; at most every 0.3 s.
	bool SimplifyFlyRoute(const AI_ProgressFlyPathParams_t& params);

	// Boxes at the waypoints by navigation type and lines along the route, for one frame.
	void DrawDebugRoute() const;

	// The navigator's block of a saved game: the stopping path of a climb or jump in progress. A block of
	// another version, or with a waypoint no route could hold, restores nothing.
	void Save(ISave& save);
	void Restore(IRestore& restore);

	// Moves a stuck NPC ahead along its route to the first waypoint it fits and stands at; false when none
	// before the goal does.
	bool UnstickByTeleport();
	// A point up to distance along the direction (sliding along what blocks it when deflecting), at least
	// minDistance away.
	bool FindVectorGoal(Vector* result, const Vector& direction, float distance, float minDistance, bool deflect);
	// Blended movement moves at whatever speed its motor sets, not the activity's own.
	void SetValidateActivitySpeed(bool validate) { m_bValidateActivitySpeed = validate; }

protected:
	virtual void OnClearPath() {}
	virtual int MoveGround();
	virtual int MoveClimb();
	virtual int MoveJump();
	virtual int MoveExecuteGoal(AILocalMoveGoal_t& moveGoal);
	virtual void BuildMoveGoal(AILocalMoveGoal_t& moveGoal);
	virtual bool ReachedWaypoint(int* status);
	virtual bool CanSkipFirstWaypoint(const AI_Waypoint_t*) { return true; }

private:
	bool ApplyGoal(const AI_NavGoal_t& goal, int flags);
	bool FindPath(bool signalTaskStatus, bool dontIgnoreBadLinks = false);
	bool DoFindPath();
	bool BuildPathCornerRoute(CBaseEntity* corner);
	void ClearPath();
	void SaveStoppingPath();
	bool SetGoalFromStoppingPath();
	void ResetCalculations();
	bool MarkFailedLink();
	// The last blocker is a big, heavy physics object that the NPC's hull touches when placed at the node.
	bool BlockerHoldsNode(CAI_Node* node) const;
	bool PeerMoveWait(CBaseEntity* blocker);
	bool AvoidanceTriangulation(float distClear);
	void SetBigStepGroundEntIfObstruction(CBaseEntity* obstruction, float distance);
	bool SimplifyForward(float maxDist);
	bool SimplifyBacktrack();
	bool SimplifyQuick();
	struct SimplifyParams
	{
		float scanDist, radius, increment;
		int maxSamples;
	};
	bool SimplifyScan(const SimplifyParams& params);
	void NavMsg(const char* format, ...) const __attribute__((format(printf, 2, 3)));
	float NavDistance(const Vector& a, const Vector& b) const;

	NavigationKind m_navType = NAV_GROUND;
	bool m_fNavComplete = false;
	bool m_bLastNavFailed = false;
	CAI_Motor* m_pMotor = nullptr;
	CAI_MoveProbe* m_pMoveProbe = nullptr;
	CAI_LocalNavigator* m_pLocalNavigator = nullptr;
	CAI_Network* m_pNetwork = nullptr;
	CAI_Path* m_pPath;
	AI_Waypoint_t* m_ClippedRoute = nullptr;
	float m_flClippedRouteTime = -1.0f;
	int m_savedMovementActivity = -1;
	int m_savedArrivalActivity = -1;
	bool m_bValidateActivitySpeed = true;
	bool m_bCalledStartMove = false;
	bool m_bNotOnNetwork = false;
	float m_flNextSimplifyTime = 0.0f;
	bool m_bForcedSimplify = false;
	float m_flLastSuccessfulSimplifyTime = -1.0f;
	float m_flTimeLastAvoidanceTriangulate = -1.0f;
	float m_timePathRebuildMax = 0.0f;
	float m_timePathRebuildDelay = 0.0f;
	float m_timePathRebuildFail = 0.0f;
	float m_timePathRebuildNext = 0.0f;
	bool m_fRememberStaleNodes = true;
	bool m_bNoPathcornerPathfinds = false;
	bool m_bLocalSucceedOnWithinTolerance = false;
	bool m_bPeerWaiting = false;
	EHANDLE m_hPeer;
	AI_NavTimer m_PeerMoveTimer;
	AI_NavTimer m_PeerClearTimer;
	AI_NavTimer m_SidestepTimer;
	EHANDLE m_hBigStepGroundEnt;
	EHANDLE m_hLastBlockingEnt;
	Vector m_vLastStuckCheckPos = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
	float m_flLastStuckCheckTime = FLT_MAX;
	int m_nNavFailCount = 0;
	float m_flLastNavFailTime = -1.0f;
	int m_RouteSearchTime = 0;
	std::vector<AI_VectorGoalRequest> m_VectorGoalRequests;
};

class CTraceFilterNoNPCsOrPlayer;
