// Thrusters, torques, motors and keep-upright controllers: each registers a
// motion controller whose callback answers the push for every step.
#include "server/physics/physics_force.h"
#include "server/physics/physics_collision.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/entity/entity_consts.h"

namespace
{
// The bits are read from m_spawnflags, and one value means different things to different entities:
// 0x1 starts a thruster or a motor but holds a keep-upright back. Test a flag only in the class
// its prefix belongs to.
enum
{
	SF_THRUST_STARTACTIVE = 0x1,
	SF_THRUST_FORCE = 0x2,
	SF_THRUST_TORQUE = 0x4,
	SF_THRUST_LOCAL_ORIENTATION = 0x8,
	SF_THRUST_MASS_INDEPENDENT = 0x10,
	SF_THRUST_IGNORE_POS = 0x20,
	SF_MOTOR_START_ON = 0x1,
	SF_MOTOR_NOCOLLIDE = 0x2,
	SF_MOTOR_HINGE = 0x4,
	SF_KEEPUPRIGHT_START_INACTIVE = 0x1,
};

// The next frame's think time: a think due at the level's first instant (tick 0) would never run.
float NextFrame() { return std::max(Now(), TickInterval()); }

// The axis key holds a second point, not a direction, so the entity's own place is taken off
// first: point (0,0,264) seen from origin (0,0,200) gives (0,0,64) and then (0,0,1). The two
// points have to differ for a direction to come out.
Vector SnappedAxis(const Vector& point, const Vector& origin)
{
	Vector axis = point - origin;
	NormalizeVector(axis);
	UTIL_SnapDirectionToAxis(axis, 0.01f);
	return axis;
}
} // namespace

// --- the constant push -------------------------------------------------------------------------

simresult_e CConstantForceController::Simulate(IPhysicsMotionController*, IPhysicsObject*, float, Vector& linear,
											   Vector& angular)
{
	// Object and time step are ignored, so the stored vectors must already be in the frame that
	// m_controlType names.
	linear = m_linear;
	angular = m_angular;
	return static_cast<simresult_e>(m_controlType);
}

void CConstantForceController::SetConstantForce(const Vector& linear, const Vector& angular)
{
	// The Save pair keeps the unscaled push as the base for every later scaling.
	m_linear = m_linearSave = linear;
	m_angular = m_angularSave = angular;
}

// Scales from the saved pair, so calls do not compound: a push of 100 scaled by 0.5 twice is 50,
// not 25, and a scale of 1 brings back 100.
void CConstantForceController::ScaleConstantForce(float scale)
{
	m_linear = m_linearSave * scale;
	m_angular = m_angularSave * scale;
}

DATA_BEGIN_PLAIN(CConstantForceController)
DATA_FIELD(m_controlType, FIELD_INTEGER)
DATA_FIELD(m_linear, FIELD_VECTOR)
DATA_FIELD(m_angular, FIELD_VECTOR)
DATA_FIELD(m_linearSave, FIELD_VECTOR)
DATA_FIELD(m_angularSave, FIELD_VECTOR)
DATA_END()

DATA_BEGIN(CPhysForce)
DATA_KEYFIELD(m_nameAttach, FIELD_STRING, "attach1")
DATA_KEYFIELD(m_force, FIELD_FLOAT, "force")
DATA_KEYFIELD(m_forceTime, FIELD_FLOAT, "forcetime")
DATA_FIELD(m_attachedObject, FIELD_EHANDLE)
DATA_CUSTOM_FIELD(m_pController, GetPhysObjSaveRestoreOps(PIID_IPHYSICSMOTIONCONTROLLER))
DATA_EMBEDDED(m_integrator)
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_INPUTFUNC(FIELD_VOID, "Deactivate", InputDeactivate)
DATA_INPUTFUNC(FIELD_FLOAT, "scale", InputForceScale)
DATA_THINKFUNC(ForceOff)
DATA_END()

CPhysForce::~CPhysForce()
{
	// The controller belongs to the environment. Level shutdown destroys that and sets physenv to
	// null, after which there is nothing left to give back.
	if (m_pController && physenv)
		physenv->DestroyMotionController(m_pController);
	m_pController = nullptr;
}

void CPhysForce::Spawn()
{
	// Simulate casts this number back to simresult_e. Spawn flags 11 (1 + 2 + 8) contain the local
	// bit and give 1; spawn flags 3 do not and give 3. SetupForces tests the same flag to choose
	// the frame of its linear result, so the two must agree.
	m_integrator.m_controlType = (m_spawnflags & SF_THRUST_LOCAL_ORIENTATION) ? 1 : 3;
	// A start-on force begins at activation, once its object is known.
}

void CPhysForce::Activate()
{
	BaseClass::Activate();
	// A controller that exists this early came from a load or an earlier activation; its object
	// may be asleep and is woken to feel the push.
	if (m_pController)
		m_pController->WakeObjects();
	// After a load the saved state decides. Going on would switch a start-active force on again
	// although it had been turned off before the save.
	if (m_wasRestored)
		return;
	// A handle that is already set wins over the name.
	if (!m_attachedObject.Get() && m_nameAttach != STRING_NONE)
		m_attachedObject = gEntList.FindEntityByName(nullptr, m_nameAttach);
	// Must come before the force is computed: the thruster's SetupForces reads the local origin
	// and angles that this hook works out.
	OnActivate();
	// A force already running is computed afresh here without touching its timer; ForceOn would
	// return at once.
	if (m_pController)
		ActivateForce();
	else if (m_spawnflags & SF_THRUST_STARTACTIVE)
		ForceOn();
}

// A running force comes back with its controller; the impulses it had, scale included, are saved with it.
void CPhysForce::OnRestore()
{
	BaseClass::OnRestore();
	if (m_pController)
		m_pController->SetEventHandler(&m_integrator);
	m_wasRestored = true;
}

void CPhysForce::ForceOn()
{
	// Activating a running force changes nothing: the push is not recomputed and its time is not
	// extended.
	if (m_pController)
		return;
	ActivateForce();
	// A force time of 0 means it runs until ForceOff. With a force time of 2, an activation at 10
	// seconds ends at 12.
	if (m_forceTime != 0.0f)
	{
		SetThink(&CPhysForce::ForceOff);
		SetNextThink(Now() + m_forceTime);
	}
}

// Computes the push and hands it to a new controller. Without an object or an environment it
// returns quietly, so callers such as InputForceScale look at m_pController to learn whether it
// worked.
void CPhysForce::ActivateForce()
{
	CBaseEntity* attached = m_attachedObject.Get();
	IPhysicsObject* object = attached ? attached->VPhysicsGetObject() : nullptr;
	if (!object || !physenv)
		return;
	Vector linear, angular;
	SetupForces(object, linear, angular);
	// Stored before the controller is attached, so that its first callback already finds the new
	// values.
	m_integrator.SetConstantForce(linear, angular);
	// A second set-up replaces the running controller, never leaks it.
	if (m_pController)
		physenv->DestroyMotionController(m_pController);
	m_pController = physenv->CreateMotionController(&m_integrator);
	m_pController->AttachObject(object, true);
	object->Wake();
}

// Serves both as the think that ends a timed force and as the work of the Deactivate input. It
// cancels the pending think, so that a timer from this run does not reach into the next one.
void CPhysForce::ForceOff()
{
	if (!m_pController)
		return;
	physenv->DestroyMotionController(m_pController);
	m_pController = nullptr;
	SetThink(nullptr);
	SetNextThink(-1.0f);
	CBaseEntity* attached = m_attachedObject.Get();
	// Waking the object lets the simulation react to the lost push.
	if (IPhysicsObject* object = attached ? attached->VPhysicsGetObject() : nullptr)
		object->Wake();
}

void CPhysForce::InputActivate(InputData&) { ForceOn(); }
void CPhysForce::InputDeactivate(InputData&) { ForceOff(); }

void CPhysForce::InputForceScale(InputData& data)
{
	// Scaling a force that is off switches it on first, which also starts its timer. If it still
	// has no controller the scale is dropped.
	if (!m_pController)
		ForceOn();
	if (!m_pController)
		return;
	m_integrator.ScaleConstantForce(data.value.Float());
	m_pController->WakeObjects();
}

// --- thruster ----------------------------------------------------------------------------------

DATA_BEGIN(CPhysThruster)
DATA_FIELD(m_localOrigin, FIELD_VECTOR)
DATA_END()

QV_ENTITY_FACTORY(phys_thruster, CPhysThruster);

// Records where the thruster sits on its object, so that the push point can follow the object
// later. An object at (0,0,200) without rotation and a thruster at (16,0,200) give a local origin
// of (16,0,0).
void CPhysThruster::OnActivate()
{
	CBaseEntity* attached = m_attachedObject.Get();
	if (!attached)
		return;
	Matrix3x4 inverse, relative;
	MatrixInvertRigid(attached->EntityToWorldTransform(), inverse);
	ConcatTransforms(inverse, EntityToWorldTransform(), relative);
	MatrixGetColumn(relative, 3, m_localOrigin);
	if (m_spawnflags & SF_THRUST_LOCAL_ORIENTATION)
	{
		// The entity's own local angles are overwritten with its angles relative to the object,
		// because SetupForces takes the push direction from them.
		QAngle angles;
		MatrixToAngles(relative, angles);
		SetLocalAngles(angles);
	}
	// A zero local origin places the push at the object's origin, wherever the thruster stands.
	// The angles above are not affected.
	if (m_spawnflags & SF_THRUST_IGNORE_POS)
		m_localOrigin = vec3_origin;
}

// Turns angles and strength into a force, splits it at the push point into a linear and a turning
// part, then drops the part that the spawn flags do not ask for.
void CPhysThruster::SetupForces(IPhysicsObject* object, Vector& linear, Vector& angular)
{
	const QAngle& angles = GetLocalAngles();
	const float pitch = angles.x * 0.017453292f, yaw = angles.y * 0.017453292f;
	// The forward direction of the angles, which are in degrees and made radians above: pitch 0
	// and yaw 90 give (0,1,0), and pitch 90 gives (0,0,-1), so a positive pitch points down.
	Vector force(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch));
	force *= m_force;
	// Multiplying by mass makes the force grow with the object: force 100 on a mass of 10 enters
	// the split as 1000.
	if (m_spawnflags & SF_THRUST_MASS_INDEPENDENT)
		force *= object->GetMass();
	if (m_spawnflags & SF_THRUST_LOCAL_ORIENTATION)
	{
		Vector point, worldForce;
		// Point and force are held in object space here, while the split is done in world space.
		// The linear part is turned back afterwards to match control type 1.
		object->LocalToWorld(&point, m_localOrigin);
		object->LocalToWorldVector(&worldForce, force);
		Vector worldLinear;
		PhysSplitForceAtPoint(object, worldForce, point, worldLinear, angular);
		object->WorldToLocalVector(&linear, worldLinear);
	}
	else
	{
		Vector point;
		CBaseEntity* attached = m_attachedObject.Get();
		// In this mode the force keeps its world direction and only the push point moves with the
		// object. The handle needs no check, since ActivateForce calls this only after resolving
		// it.
		MatrixTransformPoint(m_localOrigin, attached->EntityToWorldTransform(), point);
		PhysSplitForceAtPoint(object, force, point, linear, angular);
	}
	// With neither the force nor the torque flag set, both results are zero and the running
	// controller pushes nothing.
	if (!(m_spawnflags & SF_THRUST_FORCE))
		linear = vec3_origin;
	if (!(m_spawnflags & SF_THRUST_TORQUE))
		angular = vec3_origin;
}

// --- torque ------------------------------------------------------------------------------------

DATA_BEGIN(CPhysTorque)
DATA_KEYFIELD(m_axis, FIELD_VECTOR, "axis")
DATA_END()

QV_ENTITY_FACTORY(phys_torque, CPhysTorque);

void CPhysTorque::Spawn()
{
	AddSpawnFlags(SF_THRUST_TORQUE | SF_THRUST_MASS_INDEPENDENT);
	RemoveSpawnFlags(SF_THRUST_FORCE);
	// Until here m_axis is the point from the map; from here on it is a direction in world space.
	m_axis = SnappedAxis(m_axis, GetAbsOrigin());
	BaseClass::Spawn();
}

void CPhysTorque::SetupForces(IPhysicsObject* object, Vector& linear, Vector& angular)
{
	linear = vec3_origin;
	Matrix3x4 placement;
	object->GetPositionMatrix(&placement);
	// The axis is fixed in the world, so it is turned into object space for the result. Axis
	// (0,0,1) with force 10 gives (0,0,10) on an object that is not rotated.
	MatrixInverseRotateVector(m_axis, placement, angular);
	angular *= m_force;
}

// --- motor -------------------------------------------------------------------------------------

simresult_e CMotorController::Simulate(IPhysicsMotionController*, IPhysicsObject* object, float, Vector& linear,
									   Vector& angular)
{
	linear = vec3_origin;
	angular = vec3_origin;
	// A speed of zero means no torque at all, so a motor that is switched off lets its object
	// coast and does not brake it.
	if (m_speed == 0.0f)
		return SIM_NOTHING;
	Matrix3x4 placement;
	object->GetPositionMatrix(&placement);
	Vector localAxis, worldAngular, localAngular;
	MatrixInverseRotateVector(m_axis, placement, localAxis);
	object->GetVelocity(nullptr, &worldAngular);
	MatrixInverseRotateVector(worldAngular, placement, localAngular);
	// Axis and spin are both in object space by now, the frame the inertia vector is given in.
	const float currentSpeed = DotProduct(localAngular, localAxis);
	const Vector inertiaVector = object->GetInertia();
	// Weighs the three inertia values by the axis: exact along a principal axis, where inertia
	// (2,2,3) and axis (0,0,1) give 3, and an estimate for slanted ones. Activate uses the same
	// formula for the torque limit, so change both together.
	const float inertia = std::fabs(inertiaVector.x * localAxis.x) + std::fabs(inertiaVector.y * localAxis.y) +
						  std::fabs(inertiaVector.z * localAxis.z);
	// A zero axis has no inertia to divide by: no torque.
	if (inertia <= 0.0f)
		return SIM_NOTHING;
	float torque = (m_speed - currentSpeed) * m_inertiaFactor * inertia;
	// Makes up for resistance by comparing the speed change with the last acceleration. Zero means
	// there is no earlier step to compare with, and would be a division by zero.
	if (m_lastAcceleration != 0.0f)
	{
		const float change = currentSpeed - m_lastSpeed;
		// Moving towards the target: a change of 25 after an acceleration of 100 reached a
		// quarter, so three quarters of the last torque, times the damping, are added. Otherwise a
		// turning object whose speed hardly changed, under 5 percent, gets the whole share.
		if ((m_speed - currentSpeed) * change > 0.0f)
		{
			float factor = change / m_lastAcceleration;
			factor = std::max(0.0f, std::min(factor, 1.0f));
			torque += (1.0f - factor) * m_restistanceDamping * m_lastForce;
		}
		else if (currentSpeed != 0.0f && std::fabs(change / m_lastAcceleration) < 0.05f)
			torque += m_restistanceDamping * m_lastForce;
	}
	// A limit of 0 means no limit. Clamping comes last so that it also bounds the share added for
	// resistance.
	if (m_maxTorque != 0.0f)
		torque = std::max(-m_maxTorque, std::min(torque, m_maxTorque));
	// The clamped torque is remembered, because the next step must judge the object by what was
	// really applied.
	m_lastForce = torque;
	m_lastSpeed = currentSpeed;
	m_lastAcceleration = torque / inertia;
	angular = localAxis * torque;
	return SIM_LOCAL_FORCE;
}

// The motor's fields are listed one by one here, so a new one in CMotorController that has to
// survive a load needs its own entry.
DATA_BEGIN(CPhysMotor)
DATA_CUSTOM_FIELD(m_pController, GetPhysObjSaveRestoreOps(PIID_IPHYSICSMOTIONCONTROLLER))
DATA_CUSTOM_FIELD(m_pHinge, GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT))
DATA_KEYFIELD(m_nameAttach, FIELD_STRING, "attach1")
DATA_FIELD(m_attachedObject, FIELD_EHANDLE)
DATA_KEYFIELD(m_spinUp, FIELD_FLOAT, "spinup")
DATA_KEYFIELD(m_additionalAcceleration, FIELD_FLOAT, "addangaccel")
DATA_FIELD(m_angularAcceleration, FIELD_FLOAT)
DATA_FIELD(m_lastTime, FIELD_TIME)
DATA_KEYFIELD(m_motor.m_axis, FIELD_VECTOR, "axis")
DATA_KEYFIELD(m_motor.m_inertiaFactor, FIELD_FLOAT, "inertiafactor")
DATA_FIELD(m_motor.m_speed, FIELD_FLOAT)
DATA_FIELD(m_motor.m_maxTorque, FIELD_FLOAT)
DATA_FIELD(m_motor.m_lastSpeed, FIELD_FLOAT)
DATA_FIELD(m_motor.m_lastAcceleration, FIELD_FLOAT)
DATA_FIELD(m_motor.m_lastForce, FIELD_FLOAT)
DATA_FIELD(m_motor.m_restistanceDamping, FIELD_FLOAT)
DATA_INPUTFUNC(FIELD_FLOAT, "SetSpeed", InputSetTargetSpeed)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_END()

QV_ENTITY_FACTORY(phys_motor, CPhysMotor);

CPhysMotor::~CPhysMotor()
{
	CBaseEntity* attached = m_attachedObject.Get();
	IPhysicsObject* object = attached ? attached->VPhysicsGetObject() : nullptr;
	// Gives back the pickup ban that Activate set together with the hinge.
	if (object && m_pHinge)
		object->SetGameFlags(object->GetGameFlags() & ~PHYSF_NO_PLAYER_PICKUP);
	if (physenv)
	{
		if (m_pHinge)
			physenv->DestroyConstraint(m_pHinge);
		if (m_pController)
			physenv->DestroyMotionController(m_pController);
	}
}

void CPhysMotor::Spawn() { m_motor.m_axis = SnappedAxis(m_motor.m_axis, GetLocalOrigin()); }

void CPhysMotor::CalculateAcceleration()
{
	// Full speed 360 with a spin-up of 2 gives a rate of 180 per second. The rate stays positive
	// for negative speeds too, since Think uses it as a step size.
	m_angularAcceleration = m_spinUp != 0.0f ? std::fabs(m_flSpeed / m_spinUp) : std::fabs(m_flSpeed);
}

void CPhysMotor::Activate()
{
	BaseClass::Activate();
	// Runs until an object has been accepted; a restored handle skips it and keeps the saved
	// torque limit.
	if (!m_attachedObject.Get() && m_nameAttach != STRING_NONE)
	{
		CBaseEntity* attached = gEntList.FindEntityByName(nullptr, m_nameAttach);
		IPhysicsObject* object = attached ? attached->VPhysicsGetObject() : nullptr;
		// Only an object moved by the physics engine is accepted. For others the handle stays
		// empty and the motor gets no controller.
		if (attached && object && attached->GetMoveType() == MOVETYPE_VPHYSICS)
		{
			m_attachedObject = attached;
			CalculateAcceleration();
			Matrix3x4 placement;
			object->GetPositionMatrix(&placement);
			Vector localAxis;
			MatrixInverseRotateVector(m_motor.m_axis, placement, localAxis);
			const Vector inertiaVector = object->GetInertia();
			const float inertia = std::fabs(inertiaVector.x * localAxis.x) +
								  std::fabs(inertiaVector.y * localAxis.y) + std::fabs(inertiaVector.z * localAxis.z);
			m_motor.m_restistanceDamping = 1.0f;
			// The torque needed to reach the wanted rate: inertia 3, rate 180, an extra 20 and
			// factor 1 give 600.
			m_motor.m_maxTorque = inertia * (m_angularAcceleration + m_additionalAcceleration) * m_motor.m_inertiaFactor;
		}
	}
	CBaseEntity* attached = m_attachedObject.Get();
	IPhysicsObject* object = attached ? attached->VPhysicsGetObject() : nullptr;
	if (!object || !physenv)
		return;
	if (m_spawnflags & SF_MOTOR_HINGE)
	{
		if (!m_pHinge && g_PhysWorldObject)
		{
			constraint_hingeparams_t hinge;
			hinge.worldPosition = GetLocalOrigin();
			hinge.worldAxisDirection = m_motor.m_axis;
			m_pHinge = physenv->CreateHingeConstraint(g_PhysWorldObject, object, nullptr, hinge);
			// CPhysConstraintEvents casts this pointer straight back to CBaseEntity when the hinge
			// breaks, so it has to be stored as exactly that type.
			if (m_pHinge)
				m_pHinge->SetGameData(static_cast<CBaseEntity*>(this));
			object->SetGameFlags(object->GetGameFlags() | PHYSF_NO_PLAYER_PICKUP);
			if (m_spawnflags & SF_MOTOR_NOCOLLIDE)
				PhysDisableEntityCollisions(g_PhysWorldObject, object);
		}
	}
	else
		m_pHinge = nullptr;
	// A restored controller is kept, so start-on applies only when the controller is first made.
	if (!m_pController)
	{
		m_pController = physenv->CreateMotionController(&m_motor);
		m_pController->AttachObject(object, false);
		if (m_spawnflags & SF_MOTOR_START_ON)
			TurnOn();
	}
}

void CPhysMotor::OnRestore()
{
	BaseClass::OnRestore();
	if (m_pController)
		m_pController->SetEventHandler(&m_motor);
}

void CPhysMotor::TurnOn()
{
	CBaseEntity* attached = m_attachedObject.Get();
	if (!attached || !attached->VPhysicsGetObject())
		return;
	if (m_pController)
		m_pController->WakeObjects();
	// Backdated by one tick so that the Think called next already moves the speed: at a tick of
	// 0.015 and a rate of 180 it starts with 2.7.
	m_lastTime = Now() - TickInterval();
	Think();
}

void CPhysMotor::Think()
{
	// Moves the commanded speed towards the target by rate times elapsed time. It lands exactly on
	// the target, which lets the comparison below end the thinking.
	m_motor.m_speed = ApproachValue(m_flSpeed, m_motor.m_speed, (Now() - m_lastTime) * m_angularAcceleration);
	m_lastTime = Now();
	if (m_motor.m_speed != m_flSpeed)
		SetNextThink(NextFrame());
}

void CPhysMotor::InputSetTargetSpeed(InputData& data)
{
	const float speed = data.value.Float();
	if (speed == m_flSpeed)
		return;
	m_flSpeed = speed;
	SetNextThink(NextFrame());
	// Restarts the clock, so that the time spent idle does not count as spin-up time.
	m_lastTime = Now();
	if (m_pController)
		m_pController->WakeObjects();
	CalculateAcceleration();
}

void CPhysMotor::InputTurnOn(InputData&) { TurnOn(); }

void CPhysMotor::InputTurnOff(InputData&)
{
	// Drops to zero at once, with no ramp down. The target m_flSpeed is kept, so TurnOn climbs
	// back to it.
	m_motor.m_speed = 0.0f;
	SetNextThink(-1.0f);
}

// --- keep upright ------------------------------------------------------------------------------

Vector ComputeRotSpeedToAlignAxes(const Vector& testAxis, const Vector& goalAxis, const Vector& currentAngular,
								  float damping, float scale, float limit)
{
	// The cross product gives the axis to turn about, and its length is the sine of the angle
	// between the two directions.
	Vector rotationAxis = CrossProduct(testAxis, goalAxis);
	const float sine = NormalizeVector(rotationAxis);
	// Sine and cosine together give the angle over the full 0 to 180 degrees; the factor turns
	// radians into degrees.
	const float angle = std::atan2(sine, DotProduct(testAxis, goalAxis)) * 57.29578f;
	// Damping takes away only the spin about the rotation axis; spin about other axes is left
	// alone.
	Vector result = rotationAxis * (angle * scale) - rotationAxis * (damping * DotProduct(rotationAxis, currentAngular));
	const float length = result.Length();
	// Shortens the result without changing its direction.
	if (length > limit && length > 0.0f)
		result *= limit / length;
	return result;
}

DATA_BEGIN(CKeepUpright)
DATA_CUSTOM_FIELD(m_pController, GetPhysObjSaveRestoreOps(PIID_IPHYSICSMOTIONCONTROLLER))
DATA_FIELD(m_worldGoalAxis, FIELD_VECTOR)
DATA_FIELD(m_localTestAxis, FIELD_VECTOR)
DATA_KEYFIELD(m_nameAttach, FIELD_STRING, "attach1")
DATA_FIELD(m_attachedObject, FIELD_EHANDLE)
DATA_KEYFIELD(m_angularLimit, FIELD_FLOAT, "angularlimit")
DATA_FIELD(m_bActive, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_END()

QV_ENTITY_FACTORY(phys_keepupright, CKeepUpright);

CKeepUpright::~CKeepUpright()
{
	if (m_pController && physenv)
		physenv->DestroyMotionController(m_pController);
}

void CKeepUpright::Spawn()
{
	m_localTestAxis = Vector(0, 0, 1);
	Vector up;
	GetVectors(nullptr, nullptr, &up);
	// The entity's own up direction at spawn is the goal, so its angles decide what counts as
	// upright.
	m_worldGoalAxis = up;
	SetMoveType(MOVETYPE_NONE);
	m_bActive = !(m_spawnflags & SF_KEEPUPRIGHT_START_INACTIVE);
}

void CKeepUpright::Activate()
{
	BaseClass::Activate();
	// A controller that is already there, as after a load, only needs its callback pointed at this
	// object.
	if (m_pController)
	{
		m_pController->SetEventHandler(this);
		return;
	}
	// The handle set by CreateKeepUpright wins; the name is looked up only when there is none.
	CBaseEntity* attached = m_attachedObject.Get();
	IPhysicsObject* object = attached ? attached->VPhysicsGetObject()
									  : (m_nameAttach != STRING_NONE ? FindPhysicsObjectByName(STRING(m_nameAttach))
																	 : nullptr);
	if (!object || !physenv)
	{
		UTIL_Remove(this);
		return;
	}
	m_pController = physenv->CreateMotionController(this);
	m_pController->AttachObject(object, false);
}

simresult_e CKeepUpright::Simulate(IPhysicsMotionController*, IPhysicsObject* object, float deltaTime,
								   Vector& linear, Vector& angular)
{
	linear = vec3_origin;
	angular = vec3_origin;
	// The step length is a divisor below, so a zero step has to leave here.
	if (!m_bActive || deltaTime <= 0.0f)
		return SIM_NOTHING;
	Matrix3x4 placement;
	object->GetPositionMatrix(&placement);
	Vector goal, worldAngular, localAngular;
	// The goal is moved into object space, where the test axis is constant.
	MatrixInverseRotateVector(m_worldGoalAxis, placement, goal);
	object->GetVelocity(nullptr, &worldAngular);
	MatrixInverseRotateVector(worldAngular, placement, localAngular);
	// The angle is divided by the step twice to make an acceleration that closes it in one step.
	// At 0.015, a tilt of 90 degrees asks for 400000, which a limit of 15 cuts to 15 / 0.015 =
	// 1000.
	angular = ComputeRotSpeedToAlignAxes(m_localTestAxis, goal, localAngular, 1.0f, 1.0f / (deltaTime * deltaTime),
										 m_angularLimit / deltaTime);
	return SIM_LOCAL_ACCELERATION;
}

CKeepUpright* CreateKeepUpright(const Vector& origin, const QAngle& angles, CBaseEntity* attached,
								float angularLimit, bool active)
{
	auto* upright = dynamic_cast<CKeepUpright*>(CBaseEntity::CreateNoSpawn("phys_keepupright", origin, angles, nullptr));
	if (!upright)
		return nullptr;
	// Handle, limit and flag must be set before the two calls below: Spawn reads the flag and
	// Activate the handle.
	upright->m_attachedObject = attached;
	upright->m_angularLimit = angularLimit;
	if (!active)
		upright->AddSpawnFlags(SF_KEEPUPRIGHT_START_INACTIVE);
	upright->Spawn();
	upright->Activate();
	return upright;
}
