/*
 * Each entity finds one physics object, makes a motion controller and attaches the object to it;
 * from then on the engine calls Simulate on the event handler in each step for the push to apply.
 * Forces compute that push once, when switched on, and CConstantForceController repeats it. The
 * motor ramps its commanded speed in Think, while its controller works out the torque from the
 * object's present spin. The keep-upright is its own handler. After a load the controllers must be
 * pointed at their handlers again.
 */
#pragma once
// Map entities that push, turn, spin or steady one physics object through a
// motion controller of the physics engine: thrusters, torques, motors and
// keep-upright controllers.
#include "platform/engine/physics_engine.h"
#include "server/entity/pointentity.h"

// The impulses a thruster or torque hands back every step.
class CConstantForceController : public IMotionEvent
{
public:
	DATA_DECLARE_PLAIN();

	simresult_e Simulate(IPhysicsMotionController* controller, IPhysicsObject* object, float deltaTime, Vector& linear,
						 Vector& angular) override;
	void SetConstantForce(const Vector& linear, const Vector& angular);
	void ScaleConstantForce(float scale);

	// Holds a simresult_e as an int for the save table.
	int m_controlType = SIM_GLOBAL_ACCELERATION;
	Vector m_linear, m_angular;
	// The push before scaling; ScaleConstantForce reads these and leaves them as they are.
	Vector m_linearSave, m_angularSave;
};

class CPhysForce : public CPointEntity
{
public:
	QV_CLASS(CPhysForce, CPointEntity);
	DATA_DECLARE();
	~CPhysForce() override;

	void Spawn() override;
	void Activate() override;
	void OnRestore() override;
	// Fills both outputs for the given object. It runs only from ActivateForce, with the attached
	// object resolved.
	virtual void SetupForces(IPhysicsObject* object, Vector& linear, Vector& angular) = 0;
	// Called between finding the object and computing the force.
	virtual void OnActivate() {}

	void ForceOn();
	void ForceOff();
	void ActivateForce();
	void InputActivate(InputData& data);
	void InputDeactivate(InputData& data);
	void InputForceScale(InputData& data);
	// The controller's existence is the on state; there is no separate flag to keep in step.
	bool IsOn() const { return m_pController != nullptr; }
	const CConstantForceController& Integrator() const { return m_integrator; }

	IPhysicsMotionController* m_pController = nullptr;
	string_t m_nameAttach = STRING_NONE;
	float m_force = 0.0f;
	// In seconds; 0 runs until switched off.
	float m_forceTime = 0.0f;
	EHANDLE m_attachedObject;
	// Set by OnRestore and not saved; it makes Activate stop early after a load.
	bool m_wasRestored = false;
	CConstantForceController m_integrator;
};

class CPhysThruster : public CPhysForce
{
public:
	QV_CLASS(CPhysThruster, CPhysForce);
	DATA_DECLARE();
	void OnActivate() override;
	void SetupForces(IPhysicsObject* object, Vector& linear, Vector& angular) override;

	Vector m_localOrigin;
};

class CPhysTorque : public CPhysForce
{
public:
	QV_CLASS(CPhysTorque, CPhysForce);
	DATA_DECLARE();
	void Spawn() override;
	void SetupForces(IPhysicsObject* object, Vector& linear, Vector& angular) override;

	Vector m_axis;
};

class CMotorController : public IMotionEvent
{
public:
	simresult_e Simulate(IPhysicsMotionController* controller, IPhysicsObject* object, float deltaTime,
						 Vector& linear, Vector& angular) override;

	// The speed commanded now, which Think moves towards the entity's target.
	float m_speed = 0.0f;
	float m_maxTorque = 0.0f;
	// A point when read from the map, a world direction after CPhysMotor::Spawn.
	Vector m_axis;
	float m_inertiaFactor = 0.0f;
	float m_lastSpeed = 0.0f;
	float m_lastAcceleration = 0.0f;
	float m_lastForce = 0.0f;
	float m_restistanceDamping = 0.0f;
};

class CPhysMotor : public CLogicalEntity
{
public:
	QV_CLASS(CPhysMotor, CLogicalEntity);
	DATA_DECLARE();
	~CPhysMotor() override;

	void Spawn() override;
	void Activate() override;
	void OnRestore() override;
	void Think() override;
	void TurnOn();
	void CalculateAcceleration();
	void InputSetTargetSpeed(InputData& data);
	void InputTurnOn(InputData& data);
	void InputTurnOff(InputData& data);

	string_t m_nameAttach = STRING_NONE;
	EHANDLE m_attachedObject;
	float m_spinUp = 0.0f;
	float m_additionalAcceleration = 0.0f;
	float m_angularAcceleration = 0.0f;
	// When Think last moved the speed; the next step's size is measured from it.
	float m_lastTime = 0.0f;
	IPhysicsConstraint* m_pHinge = nullptr;
	IPhysicsMotionController* m_pController = nullptr;
	CMotorController m_motor;
};

class CKeepUpright : public CPointEntity, public IMotionEvent
{
public:
	QV_CLASS(CKeepUpright, CPointEntity);
	DATA_DECLARE();
	~CKeepUpright() override;

	void Spawn() override;
	void Activate() override;
	simresult_e Simulate(IPhysicsMotionController* controller, IPhysicsObject* object, float deltaTime,
						 Vector& linear, Vector& angular) override;
	void InputTurnOn(InputData&) { m_bActive = true; }
	void InputTurnOff(InputData&) { m_bActive = false; }

	Vector m_worldGoalAxis;
	// In the object's own space, unlike the goal axis.
	Vector m_localTestAxis;
	IPhysicsMotionController* m_pController = nullptr;
	string_t m_nameAttach = STRING_NONE;
	EHANDLE m_attachedObject;
	// Divided by the step length before use, so the allowed acceleration grows as steps get
	// shorter.
	float m_angularLimit = 15.0f;
	bool m_bActive = false;
};

CKeepUpright* CreateKeepUpright(const Vector& origin, const QAngle& angles, CBaseEntity* attached,
								float angularLimit, bool active);
// The angular velocity that turns test towards goal, damped by the current one, at most limit long.
Vector ComputeRotSpeedToAlignAxes(const Vector& testAxis, const Vector& goalAxis, const Vector& currentAngular,
								  float damping, float scale, float limit);
