#pragma once
// Turns an NPC and carries out the moves the navigator and the local navigator
// decided on: straight ground and air moves through the move probe, climbs and
// jumps from start to stop, the ideal yaw with its turn speed, the facing
// targets the NPC blends its facing toward, and stopping distances.
#include "brodel1/containers/utlvector.h"
#include "brodel1/math/vector.h"
#include "server/ai/ai_component.h"
#include "server/ai_navigation/ai_movesink.h"
#include "server/entity/ehandle.h"
#include "shared/entity/datadesc.h"

class CAI_MoveProbe;
class CBaseEntity;
struct AILocalMoveGoal_t;
struct AIMoveTrace_t;

// An angle brought into 0..360 in steps of 360/65536.
inline float AI_AngleMod(float degrees)
{
	return (360.0f / 65536.0f) * static_cast<float>(static_cast<int>(degrees * (65536.0f / 360.0f)) & 65535);
}

// The current yaw turned toward the target by at most speed x time, the short way round.
float AI_ClampYaw(float speed, float current, float target, float time);

enum MotorMoveOutcome
{
	MOTOR_MOVE_FAILED = 0,
	MOTOR_MOVE_SUCCESS = 1,
	MOTOR_MOVE_PARTIAL_HIT_NPC = 2,
	MOTOR_MOVE_PARTIAL_HIT_WORLD = 3,
	MOTOR_MOVE_PARTIAL_HIT_TARGET = 4,
};

// One thing an NPC would like to face, for a while, with an interest that ramps up and down.
struct CAI_InterestTarget_t
{
	DATA_DECLARE_PLAIN();
	enum
	{
		LOOKAT_ENTITY = 0,
		LOOKAT_POSITION = 1,
		LOOKAT_BOTH = 2,
	};

	bool IsThis(CBaseEntity* entity) const { return m_hTarget.Get() == entity; }
	const Vector& GetPosition();
	bool IsActive() const;
	float Interest() const;

	int m_eType = LOOKAT_POSITION;
	EHANDLE m_hTarget;
	Vector m_vecPosition;
	float m_flStartTime = 0.0f;
	float m_flEndTime = 0.0f;
	float m_flRamp = 0.0f;
	float m_flInterest = 0.0f;
};

// The facing targets in the order they were added; saved as a growable array of its entries.
class CAI_InterestTarget : public CUtlVector<CAI_InterestTarget_t>
{
public:
	void Add(CBaseEntity* target, float interest, float duration, float ramp);
	void Add(const Vector& position, float interest, float duration, float ramp);
	void Add(CBaseEntity* target, const Vector& position, float interest, float duration, float ramp);
	// The first entry for the entity, or -1.
	int Find(CBaseEntity* target) const;
	// Drops entries past their end, whose entity is gone, or that hold no usable interest.
	void Cleanup();

private:
	void Add(int type, CBaseEntity* target, const Vector& position, float interest, float duration, float ramp);
};

class CAI_Motor : public CAI_Component, public CAI_ProxyMovementSink
{
public:
	DATA_DECLARE_PLAIN();
	using CAI_Component::CAI_Component;

	// Makes the sink the one the movement callbacks go to, and keeps the NPC's move probe as it is now.
	void ConnectMovementSink(IAI_MovementSink* sink);
	CAI_MoveProbe* GetMoveProbe() const { return m_pMoveProbe; }

	// --- yaw ---------------------------------------------------------------------------------------
	float GetIdealYaw() const { return m_IdealYaw; }
	void SetIdealYaw(float yaw) { m_IdealYaw = yaw; }
	// The yaw still to turn, -180..180.
	float DeltaIdealYaw() const;
	// Degrees per tenth of a second.
	void SetYawSpeed(float speed) { m_YawSpeed = speed; }
	float GetYawSpeed() const { return m_YawSpeed; }
	// Speed -1: recalculated; -2: the speed set last. Both set the ideal yaw and turn toward it at once.
	void SetIdealYawToTarget(const Vector& target, float speed = -2.0f);
	void SetIdealYawAndUpdate(float yaw, float speed = -1.0f);
	// Only sets the ideal yaw, with a random offset within half the noise either way.
	void SetIdealYawToTargetWithNoise(const Vector& target, float noise);
	// Turns toward the ideal yaw by what the speed allows since the NPC's last think (at most 0.2 s).
	virtual void UpdateYaw(float speed = -1.0f);
	virtual void RecalculateYawSpeed();
	// The turn speed an activity calls for, -1 when the motor has none of its own.
	virtual float OverrideMaxYawSpeed(int /*activity*/) { return -1.0f; }
	// Turn gestures are the blended motor's; the plain motor plays none.
	virtual void UpdateTurnGesture() {}
	virtual bool AddTurnGesture(float /*yawChange*/) { return false; }

	// --- facing targets ----------------------------------------------------------------------------
	virtual void AddFacingTarget(CBaseEntity* target, const Vector& position, float interest, float duration,
								 float ramp = 0.0f);
	virtual void AddFacingTarget(const Vector& position, float interest, float duration, float ramp = 0.0f);
	virtual void AddFacingTarget(CBaseEntity* target, float interest, float duration, float ramp = 0.0f);
	// The blended direction of the facing targets and its weight (0 without any).
	virtual float GetFacingDirection(Vector* direction);
	int FacingTargetCount() const { return m_facingQueue.Count(); }

	// --- moving ------------------------------------------------------------------------------------
	float GetMoveInterval() const { return m_flMoveInterval; }
	void SetMoveInterval(float interval) { m_flMoveInterval = interval; }
	const Vector& GetCurVel() const { return m_vecVelocity; }
	void SetMoveVel(const Vector& velocity) { m_vecVelocity = velocity; }

	int MoveExecute(AILocalMoveGoal_t& goal);
	virtual MotorMoveOutcome MoveGroundExecute(AILocalMoveGoal_t& goal, AIMoveTrace_t* trace);
	virtual MotorMoveOutcome MoveFlyExecute(AILocalMoveGoal_t& goal, AIMoveTrace_t* trace);
	virtual void MoveFacing(const AILocalMoveGoal_t& goal);
	MotorMoveOutcome MoveGroundStep(const Vector& destination, CBaseEntity* target, float yaw, bool asFarAsPossible,
									   bool reachedGoal, AIMoveTrace_t* trace);
	virtual void ResetMoveCalculations() {}
	virtual void MoveStop();
	virtual void MovePaused() {}

	virtual void MoveClimbStart(const Vector& climbEnd, const Vector& climbDir, float climbDist, float yaw);
	virtual int MoveClimbExecute(const Vector& climbEnd, const Vector& climbDir, float climbDist, float yaw);
	virtual void MoveClimbStop();
	virtual void MoveJumpStart(const Vector& velocity);
	virtual int MoveJumpExecute();
	virtual bool MoveJumpStop();

	// --- distances ---------------------------------------------------------------------------------
	float CalcIntervalMove() const;
	virtual float MinStoppingDist(float minResult = 10.0f) const;
	virtual float MinCheckDist() const;
	// 0 for an acceleration of 0 or less.
	static float CalcDistanceToChangeSpeed(float startSpeed, float endSpeed, float acceleration);

protected:
	MotorMoveOutcome MoveGroundExecuteStep(AILocalMoveGoal_t& goal, float speed, float distance,
											  AIMoveTrace_t* trace);
	// Flies the distance along the goal's direction as far as the way is clear.
	MotorMoveOutcome MoveFlyStep(const AILocalMoveGoal_t& goal, float distance, AIMoveTrace_t* trace);

private:

	CAI_MoveProbe* m_pMoveProbe = nullptr;
	float m_flMoveInterval = 0.0f;
	float m_IdealYaw = 0.0f;
	float m_YawSpeed = 0.0f;
	Vector m_vecVelocity;
	Vector m_vecAngularVelocity;
	int m_nDismountSequence = -1;
	Vector m_vecDismount;
	CAI_InterestTarget m_facingQueue;
};
