#pragma once
// Between the route and the motor: looks ahead along the current straight leg,
// decides whether the way is clear for the coming think, steers round what is
// in the way, and otherwise says how far the NPC may still go.
#include "brodel1/math/vector.h"
#include "server/ai/ai_component.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_movesink.h"
#include "server/ai_navigation/ai_navtype.h"
#include "shared/entity/datadesc.h"

class CAI_Path;
class CAI_SteerSolver;
class CBaseEntity;

enum AILocalMoveGoalFlags_t
{
	MOVE_GOAL_TARGET_IS_GOAL = 0x01,
	MOVE_GOAL_CONSUME_INTERVAL = 0x02,
	MOVE_GOAL_TARGET_IS_TRANSITION = 0x04,
	MOVE_GOAL_NO_STEER = 0x08,
};

// One think's straight move, as the navigator builds it.
struct AILocalMoveGoal_t
{
	Vector vecTarget;
	Vector vecDir;
	Vector vecFacing;
	float flSpeed = 0.0f;
	float flMaxDist = 0.0f;
	float flCurExpectedDist = 0.0f;
	NavigationKind navType = NAV_GROUND;
	CBaseEntity* pMoveTarget = nullptr;
	unsigned int flags = 0;
	CAI_Path* pPath = nullptr;
	bool bHasTraced = false;
	AIMoveTrace_t directTrace;
	AIMoveTrace_t thinkTrace;
};

class CAI_LocalNavigator : public CAI_Component, public CAI_ProxyMovementSink
{
public:
	// Saves nothing: what it holds is worked out again on the next think.
	DATA_DECLARE_PLAIN();
	explicit CAI_LocalNavigator(CAI_BaseNPC* outer);
	~CAI_LocalNavigator() override;
	CAI_LocalNavigator(const CAI_LocalNavigator&) = delete;
	CAI_LocalNavigator& operator=(const CAI_LocalNavigator&) = delete;

	// The sink asked next (the navigator's); the NPC's move probe is taken along with it.
	void SetDelegate(IAI_MovementSink* sink);
	int MoveCalc(AILocalMoveGoal_t* goal, bool onlyCurThink = false);
	void ResetMoveCalculations();
	void AddObstacle(const Vector& center, float radius, int kind);
	CAI_SteerSolver* GetSteerSolver() const { return m_pPlaneSolver; }
	float FullDirectTimeout() const { return m_flFullDirectTimeout; }

	static bool VectorsAreEqual(const Vector& a, const Vector& b, float tolerance);

private:
	int MoveCalcRaw(AILocalMoveGoal_t* goal, bool onlyCurThink);
	bool MoveCalcDirect(AILocalMoveGoal_t* goal, bool onlyCurThink, float* distClear, int* result);
	bool Steer(AILocalMoveGoal_t* goal, float distClear, int* result);
	// Too close to stop and no sink decided: go as far as is clear, or not at all.
	int HandleInsufficientStopDist(AILocalMoveGoal_t* goal, float distClear);

	bool m_fLastWasClear = false;
	AILocalMoveGoal_t m_LastMoveGoal;
	float m_flFullDirectTimeout = -1.0f;
	CAI_SteerSolver* m_pPlaneSolver;
	CAI_MoveProbe* m_pMoveProbe = nullptr;
};
