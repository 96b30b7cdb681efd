#pragma once
// How an NPC finds and follows a route. Until the node graph and route
// building arrive these parts keep the goal they are told but find no route:
// SetGoal answers false, a goal is never active, and stopping always succeeds.
#include <vector>

#include "brodel1/math/vector.h"
#include "server/ai/ai_component.h"
#include "server/ai_navigation/ai_movesink.h"
#include "server/entity/ehandle.h"

class CBaseEntity;
class CAI_Network;
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navtype.h"
#include "server/ai_navigation/ai_pathfinder.h"

// Flags of the navigator's set-goal call.
enum
{
	AIN_CLEAR_PREVIOUS_STATE = 0x1,
	AIN_CLEAR_TARGET = 0x2,
	AIN_DISCARD_IF_FAIL = 0x4,
};

struct AI_NavGoal_t
{
	AI_NavGoal_t() = default;
	AI_NavGoal_t(GoalType_t type, const Vector& dest, int activity = -1, float tolerance = -2.0f, int flags = 0,
				 CBaseEntity* target = nullptr);
	GoalType_t type = GOALTYPE_NONE;
	Vector dest;
	int destNode = -1;
	int activity = -1;
	int arrivalActivity = -1;
	int arrivalSequence = -1;
	float tolerance = -2.0f;
	float maxInitialSimplificationDist = -1.0f;
	int flags = 0;
	CBaseEntity* target = nullptr;
};

// A move-away or vector goal as it was asked for.
struct AI_VectorGoalRequest
{
	Vector direction;
	float distance;
	float minTolerance;
	bool fromCurrentGoal;
};

class CAI_LocalNavigator : public CAI_Component, public CAI_ProxyMovementSink
{
public:
	using CAI_Component::CAI_Component;
};

class CAI_Navigator : public CAI_Component, public CAI_ProxyMovementSink
{
public:
	using CAI_Component::CAI_Component;
	void Init(CAI_Network* network) { m_pNetwork = network; }

	// Keeps the goal; answers whether a route to it was found (never, yet).
	bool SetGoal(const AI_NavGoal_t& goal, int flags = 0);
	bool SetRandomGoal(float minPathLength, const Vector& direction = Vector(0, 0, 0));
	bool SetWanderGoal(float minRadius, float maxRadius);
	bool SetVectorGoal(const Vector& direction, float distance, float minTolerance = 0.0f, bool fromCurrentGoal = false);
	bool SetRadialGoal(const Vector& destination, float distance);
	bool UpdateGoalPos(const Vector& goal);
	bool RefindPathToGoal() { return false; }
	void ClearGoal();
	bool StopMoving(bool immediate = true);
	bool CanStopWithPath() const { return false; }
	bool IsGoalSet() const { return m_Goal.type != GOALTYPE_NONE; }
	bool IsGoalActive() const { return false; }
	bool CurWaypointIsGoal() const { return true; }
	GoalType_t GetGoalType() const { return m_Goal.type; }
	const Vector& GetGoalPos() const { return m_Goal.dest; }
	const Vector& GetCurWaypointPos() const { return m_Goal.dest; }
	CBaseEntity* GetBlockingEntity() const { return m_hBlocker.Get(); }
	const AI_NavGoal_t& GetGoal() const { return m_Goal; }
	// The vector goals asked for since the list was last cleared, so what a task asked can be seen.
	const std::vector<AI_VectorGoalRequest>& VectorGoalRequests() const { return m_VectorGoalRequests; }
	void ClearVectorGoalRequests() { m_VectorGoalRequests.clear(); }
	float GetStoppingDistance() const { return m_flStoppingDistance; }
	CBaseEntity* GetArrivalTarget() const { return m_hArrivalTarget.Get(); }

	void SetMovementActivity(int activity) { m_MovementActivity = activity; }
	int GetMovementActivity() const { return m_MovementActivity; }
	void SetArrivalActivity(int activity) { m_Goal.arrivalActivity = activity; }
	void SetArrivalSequence(int sequence) { m_Goal.arrivalSequence = sequence; }
	void SetArrivalDirection(const Vector& direction) { m_vArrivalDirection = direction; }
	void SetArrivalDirection(CBaseEntity* target) { m_hArrivalTarget = target; }
	void SetGoalTolerance(float tolerance) { m_flGoalTolerance = tolerance; }
	float GetGoalTolerance() const { return m_flGoalTolerance; }
	void SetGoalStoppingDistance(float distance) { m_flStoppingDistance = distance; }
	void SetRouteSearchTime(int seconds) { m_RouteSearchTime = seconds; }
	int GetRouteSearchTime() const { return m_RouteSearchTime; }
	Navigation_t GetNavType() const { return m_NavType; }
	void SetNavType(Navigation_t type) { m_NavType = type; }
	float GetArrivalDistance() const { return 0.0f; }
	// Whether the NPC could stand at the node: a floor under a ground node, and room for its hull there or a step up.
	bool CanFitAtNode(int node, unsigned int mask) const;
	// What a move between two points costs a route search; FLT_MAX rules it out.
	float MovementCost(int moveKinds, const Vector& start, const Vector& end) const;

private:
	CAI_Network* m_pNetwork = nullptr;
	AI_NavGoal_t m_Goal;
	std::vector<AI_VectorGoalRequest> m_VectorGoalRequests;
	Vector m_vArrivalDirection;
	EHANDLE m_hArrivalTarget;
	EHANDLE m_hBlocker;
	int m_MovementActivity = -1;
	float m_flGoalTolerance = 0.0f;
	float m_flStoppingDistance = 0.0f;
	int m_RouteSearchTime = 0;
	Navigation_t m_NavType = NAV_GROUND;
};
