#pragma once
// The base of small flying NPCs whose body is a physics object: the AI sets a
// wanted velocity, banking and head yaw each think, and a motion controller
// turns the difference from the actual motion into accelerations every
// physics step. Derived classes say how they fly toward a point.
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_basenpc.h"

class CAI_BasePhysicsFlyingBot : public CAI_BaseNPC, public IMotionEvent
{
public:
	QV_CLASS(CAI_BasePhysicsFlyingBot, CAI_BaseNPC);
	DATA_DECLARE();

	~CAI_BasePhysicsFlyingBot() override;

	QAngle BodyAngles() override { return QAngle(0.0f, m_fHeadYaw, 0.0f); }
	void GetVelocity(Vector* velocity, QAngle* angularVelocity) override;
	bool CreateVPhysics() override;
	bool ShouldSavePhysics() override { return true; }
	void OnRestore() override;
	void AdjustTowardEntity(CBaseEntity* entity, Vector* position) override;
	void StartTask(const ScheduleTask* task) override;

	// The motion callback: accelerations that reach the wanted velocity, banking and yaw within a step.
	simresult_e Simulate(IPhysicsMotionController* controller, IPhysicsObject* object, float deltaTime,
						 Vector& linear, Vector& angular) override;

	// --- what derived classes tune or provide ---------------------------------------------------------
	// The height kept above the ground by ComputeAvoidanceVelocity.
	virtual float GetGroundClearance() { return 0.0f; }
	// Faces the head at once (no turn rate).
	virtual void FaceHeadToward(float interval, const Vector& position);
	virtual void MoveToTarget(float interval, const Vector& position) = 0;
	// The most the bot's yaw may turn, degrees per second.
	virtual float GetHeadTurnRate() { return 15.0f; }
	virtual void ClampSteeringForces(Vector& linear, Vector& angular);

	// Follows the navigator's route a step: flies toward the current waypoint, completes the movement at
	// the goal; a negative result is the navigator's failure.
	int AdvanceFlightPath(float interval, CBaseEntity* target, int goalKind, int flag, float tolerance);
	// A velocity that steers around what lies ahead within the interval and keeps the ground clearance.
	Vector ComputeAvoidanceVelocity(float interval);

	IPhysicsMotionController* GetMotionController() const { return m_pMotionController; }

	// --- small velocity operations the flyers share ----------------------------------------------------
	// Scales the wanted velocity by interval × factor; the factor never grows it (at most 1), so a long
	// think cannot turn damping into acceleration.
	void DampVelocity(float interval, float factor);
	// Wobbles the wanted velocity by the noise frequencies (a zero frequency leaves its axis alone).
	void ApplyVelocityNoise(float scale);
	// Caps the speed (-1: the entity's own speed) and, with a positive limit, the fall speed.
	void LimitVelocity(float fallLimit, float topSpeed);
	// Decays the wanted velocity by decay^interval and accelerates it along the direction.
	void SteerVelocity(float interval, const Vector& direction, float horizontal, float vertical, float decay);
	const Vector& GetCurrentVelocity() const { return m_vCurrentVelocity; }
	void SetCurrentVelocity(const Vector& velocity) { m_vCurrentVelocity = velocity; }
	void SetNoiseMod(float x, float y, float z) { m_vNoiseMod = Vector(x, y, z); }

	Vector m_vCurrentVelocity;
	Vector m_vCurrentBanking; // wanted pitch (x) and roll (z), degrees
	Vector m_vNoiseMod;
	float m_fHeadYaw = 0.0f; // wanted yaw, -180..180
	Vector m_vLastPatrolDir;

protected:
	// Attaches the body to the controller, making the controller when there is none.
	void BindMotionController(IPhysicsObject* object);
	IPhysicsMotionController* m_pMotionController = nullptr;
};
