#pragma once
// The motor of NPCs animated in blended layers: instead of moving at one speed it plans, each think, the
// speeds along the route ahead (slowing for turns, pausing at obstructions, stopping at the goal within the
// NPC's acceleration) and the yaws (turning ahead of corners), then moves by what the plan covers this think.
#include "brodel1/containers/utlvector.h"
#include "brodel1/math/vector.h"
#include "server/ai_navigation/ai_motor.h"

struct AI_Waypoint_t;

// One entry of a speed or yaw plan.
struct AI_MoveScript_t
{
	float flTime = 0.0f;        // from this entry to the next
	float flElapsedTime = 0.0f; // from the first entry to this one
	float flDist = 0.0f;        // 2-D, to the next entry
	float flMaxVelocity = 0.0f;
	float flYaw = 0.0f;
	AI_Waypoint_t* pWaypoint = nullptr; // not owned; none for entries the planner inserted
	Vector vecLocation;
};

using AI_MoveScript = CUtlVector<AI_MoveScript_t>;

class CAI_BlendedMotor : public CAI_Motor
{
public:
	DATA_DECLARE_PLAIN();
	using CAI_Motor::CAI_Motor;

	MotorMoveOutcome MoveGroundExecute(AILocalMoveGoal_t& goal, AIMoveTrace_t* trace) override;
	MotorMoveOutcome MoveFlyExecute(AILocalMoveGoal_t& goal, AIMoveTrace_t* trace) override;
	void ResetMoveCalculations() override;
	void MoveStop() override;
	void MovePaused() override { UpdateLayers(0.0f); }
	void MoveClimbStart(const Vector& climbEnd, const Vector& climbDir, float climbDist, float yaw) override;
	void MoveJumpStart(const Vector& velocity) override;
	float OverrideMaxYawSpeed(int activity) override;
	void UpdateYaw(float speed = -1.0f) override;
	void RecalculateYawSpeed() override;
	void UpdateTurnGesture() override;
	bool AddTurnGesture(float yawChange) override;
	// The standing turn gesture for a yaw change, its layer weight and its share of the gesture's length.
	static int TurnGestureFor(float yawChange, float* weight, float* share);

	void BuildScripts(const AILocalMoveGoal_t& goal);
	float GetMoveScriptDist(float* speed) const { return GetMoveScriptDist(m_moveScript, GetMoveInterval(), speed); }
	float GetMoveScriptYaw() const;
	// Seconds from now to the end of the planned move; -1 without a plan.
	float GetMoveScriptTimeLeft() const { return m_moveScript.Count() ? m_moveScript.Tail().flElapsedTime : -1.0f; }
	// The elapsed time of the entry where the route's stopping distance begins; -1 without a plan.
	float GetMoveScriptStoppingTime() const;
	int PrimaryLayer() const { return m_iPrimaryLayer; }
	int SecondaryLayer() const { return m_iSecondaryLayer; }
	const AI_MoveScript& MoveScript() const { return m_moveScript; }
	const AI_MoveScript& TurnScript() const { return m_turnScript; }
	bool CannotStopInTime() const { return m_bCannotStopInTime; }

	// --- the planning steps, on a script of their own -----------------------------------------------
	// The speed kept through a waypoint whose 2-D directions in and out are given: full ahead, 0.2 of it at a
	// right angle, nothing for a reversal.
	static float TurnSpeed(float speed, const Vector& dirIn, const Vector& dirOut);
	// Splits the segment lying `distance` along the script with an entry of speed 1.
	static void InsertMoveScriptPause(AI_MoveScript& script, float distance);
	// Caps each speed at what the acceleration reaches from the one before and can still slow down from to the
	// one after.
	static void LimitMoveScriptSpeeds(AI_MoveScript& script, float acceleration);
	// Adds the entries where a segment reaches the cruising speed and where it must leave it, or its peak.
	static void InsertCruiseEntries(AI_MoveScript& script, float idealSpeed, float acceleration);
	// No negative or standing-still segments; times from the lengths and mean speeds.
	static void FinishMoveScriptTimes(AI_MoveScript& script);
	// The distance covered within the interval and the speed reached.
	static float GetMoveScriptDist(const AI_MoveScript& script, float interval, float* speed);
	// The yaw reached after the interval; the given yaw past the script's end.
	static float GetMoveScriptYaw(const AI_MoveScript& script, float interval, float yawPastEnd);
	// Inserts an entry `time` after entry `from`; its index, or -1 past the script's end.
	static int SplitTurnScript(AI_MoveScript& script, int from, float time);
	// Pulls the yaws within reach of each other and adds the turns into and out of each segment's travel
	// direction at the turn rate.
	static void ShapeTurnScript(AI_MoveScript& script);
	// The turns into and out of the travel direction of the segment from entry i; the index of the last
	// entry placed in it (i when none, -1 when a split fell past the script's end).
	static int BuildTurnSegment(AI_MoveScript& script, int i);
	// Primary and secondary layer weights for a standing-pose weight a and cross-fade progress w
	// (w < 0: no secondary layer).
	static void BlendLayerWeights(float a, float w, float primaryBefore, float* primary, float* secondary);

	static constexpr float kTurnRate = 150.0f; // degrees per second

private:
	// Plans, faces and blends for this think; the distance to move and its speed.
	float PlanThink(const AILocalMoveGoal_t& goal, float* speed);
	void BuildMoveScript(const AILocalMoveGoal_t& goal);
	void BuildTurnScript(const AILocalMoveGoal_t& goal);
	// Cross-fades from the movement sequence towards the one the NPC will stand in, by how slow it goes.
	void UpdateLayers(float speed);
	int GetInteriorSequence(int currentSequence);
	void ZeroLayerWeights();
	float EntrySpeed(const AI_MoveScript_t& entry, const AI_Waypoint_t* following, const Vector& dirIn,
					 float idealSpeed) const;

	AI_MoveScript m_moveScript;
	AI_MoveScript m_turnScript;
	bool m_bCannotStopInTime = false;
	int m_iPrimaryLayer = -1;
	int m_iSecondaryLayer = -1;
	int m_nPrimarySequence = -1;
	int m_nSecondarySequence = -1;
	float m_flSecondaryWeight = 0.0f;
	int m_nGoalActivity = -1;
	int m_nGoalTranslatedActivity = -1;
	int m_nGoalSequence = -1;
	int m_nInteriorForSequence = -1;
	int m_nInteriorSequence = -1;
	float m_flPrimaryCycle = 0.0f;
	float m_flTraceSlopeFactor = 1.0f;
	float m_flSlopeFactor = 1.0f;
	Vector m_vecPrevOrigin;
	Vector m_vecPrevOrigin2;
	float m_flNextTurnGestureTime = 0.0f;
	float m_flLastYaw = 0.0f;
	float m_flTurnTotal = 0.0f;
	float m_flTurnLeft = 0.0f;
	float m_flTurnRight = 0.0f;
	float m_flNextTurnActTime = 0.0f;
};
