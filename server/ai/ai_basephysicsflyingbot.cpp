#include "server/ai/ai_basephysicsflyingbot.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_hook.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/animation/activities.h"

DATA_BEGIN(CAI_BasePhysicsFlyingBot)
DATA_FIELD(m_vCurrentVelocity, FIELD_VECTOR)
DATA_FIELD(m_vCurrentBanking, FIELD_VECTOR)
DATA_FIELD(m_vNoiseMod, FIELD_VECTOR)
DATA_FIELD(m_fHeadYaw, FIELD_FLOAT)
DATA_FIELD(m_vLastPatrolDir, FIELD_VECTOR)
DATA_CUSTOM_FIELD(m_pMotionController, GetPhysObjSaveRestoreOps(PIID_IPHYSICSMOTIONCONTROLLER))
DATA_END()

namespace
{
constexpr unsigned int kAvoidanceSweepMask = 0x202402B;
constexpr unsigned int kGroundClearanceMask = 0x2402B;
constexpr int kCollisionGroupNone = 0;
constexpr float kFlightWaypointTolerance = 100.0f;
constexpr float kFlightMinGoalTolerance = 12.0f;
} // namespace

CAI_BasePhysicsFlyingBot::~CAI_BasePhysicsFlyingBot()
{
	if (m_pMotionController && physenv)
		physenv->DestroyMotionController(m_pMotionController);
	m_pMotionController = nullptr;
}

void CAI_BasePhysicsFlyingBot::GetVelocity(Vector* velocity, QAngle* angularVelocity)
{
	Vector linear(0, 0, 0), angular(0, 0, 0);
	if (IPhysicsObject* object = VPhysicsGetObject())
		object->GetVelocity(&linear, &angular);
	if (velocity)
		*velocity = linear;
	if (angularVelocity)
		angularVelocity->Init(angular.x, angular.y, angular.z);
}

void CAI_BasePhysicsFlyingBot::BindMotionController(IPhysicsObject* object)
{
	if (!physenv || !object)
		return;
	if (!m_pMotionController)
		m_pMotionController = physenv->CreateMotionController(this);
	// A controller brought back by a restore does not know its handler.
	m_pMotionController->SetEventHandler(this);
	m_pMotionController->AttachObject(object, true);
}

bool CAI_BasePhysicsFlyingBot::CreateVPhysics()
{
	IPhysicsObject* object = VPhysicsInitNormal(SHAPE_BBOX, SOLIDF_NOT_STANDABLE, false);
	BindMotionController(object);
	return true;
}

void CAI_BasePhysicsFlyingBot::OnRestore()
{
	BaseClass::OnRestore();
	BindMotionController(VPhysicsGetObject());
}

void CAI_BasePhysicsFlyingBot::AdjustTowardEntity(CBaseEntity* entity, Vector* position)
{
	*position = entity ? entity->GetAbsOrigin() + entity->GetViewOffset() : Vector(0, 0, 0);
}

void CAI_BasePhysicsFlyingBot::FaceHeadToward(float interval, const Vector& position)
{
	const Vector toward = position - GetAbsOrigin();
	const float yaw = toward.x == 0.0f && toward.y == 0.0f ? GetAbsAngles().y : UTIL_VecToYaw(toward);
	m_fHeadYaw = AngleNormalize(yaw);
}

void CAI_BasePhysicsFlyingBot::ClampSteeringForces(Vector& linear, Vector& angular)
{
	for (int i = 0; i < 3; ++i)
		linear[i] = std::max(-3000.0f, std::min(3000.0f, linear[i]));
	// Holds the bot up against gravity.
	linear.z += 800.0f;
}

simresult_e CAI_BasePhysicsFlyingBot::Simulate(IPhysicsMotionController* controller, IPhysicsObject* object,
											   float deltaTime, Vector& linear, Vector& angular)
{
	linear.Init(0, 0, 0);
	angular.Init(0, 0, 0);
	IPhysicsObject* body = VPhysicsGetObject();
	// A step of no time has no acceleration to reach anything in it.
	if (!body || !(deltaTime > 0.0f))
		return SIM_NOTHING;

	Vector velocity, spin;
	body->GetVelocity(&velocity, &spin);
	Vector position;
	QAngle angles;
	body->GetPosition(&position, &angles);

	linear = (m_vCurrentVelocity - velocity) * (0.1f / deltaTime) * 10.0f;
	angular.x = (AngleDifference(m_vCurrentBanking.z, angles.z) - spin.x) / deltaTime;
	angular.y = (AngleDifference(m_vCurrentBanking.x, angles.x) - spin.y) / deltaTime;
	angular.z = AngleDifference(m_fHeadYaw, angles.y + spin.z * 0.1f) / deltaTime;
	ClampSteeringForces(linear, angular);
	return SIM_GLOBAL_ACCELERATION;
}

void CAI_BasePhysicsFlyingBot::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_SCRIPT_WALK_TO_TARGET:
	case TASK_SCRIPT_RUN_TO_TARGET:
		if (!GetTarget())
		{
			TaskFail(FAIL_NO_TARGET);
		}
		else if (!m_pNavigator->SetGoal(AI_NavGoal_t(GOALTYPE_TARGETENT)))
		{
			TaskFail(FAIL_NO_ROUTE);
			m_pNavigator->ClearGoal();
		}
		else
		{
			TaskComplete();
		}
		break;
	case TASK_GET_PATH_TO_RANDOM_NODE:
		if (m_pNavigator->SetRandomGoal(task->flTaskData))
		{
			m_vLastPatrolDir = m_pNavigator->GetGoalPos() - GetAbsOrigin();
			NormalizeVector(m_vLastPatrolDir);
			TaskComplete();
		}
		else
		{
			TaskFail(FAIL_NO_REACHABLE_NODE);
		}
		break;
	case TASK_RUN_PATH:
		m_pNavigator->SetMovementActivity(ACT_IDLE);
		TaskComplete();
		break;
	case TASK_FACE_ENEMY:
		TaskComplete();
		break;
	default:
		BaseClass::StartTask(task);
		break;
	}
}

int CAI_BasePhysicsFlyingBot::AdvanceFlightPath(float interval, CBaseEntity* target, int goalKind, int flag,
												float tolerance)
{
	// Kept apart: without a route there is no waypoint to fly toward, only the world's origin.
	if (!m_pNavigator || !m_pNavigator->IsGoalActive())
		return -1;
	AI_ProgressFlyPathParams_t request;
	request.target = target;
	request.collisionMask = static_cast<unsigned int>(goalKind);
	request.simplifyDist = tolerance;
	request.waypointTolerance = kFlightWaypointTolerance;
	request.goalTolerance = kFlightMinGoalTolerance;
	request.trySimplify = flag == 0; // a strict arrival takes every waypoint as it comes
	const int result = m_pNavigator->AdvanceFlyRoute(request);
	if (result < 0)
		return result;
	if (result == 2)
		CompleteMovementTask();
	else
		MoveToTarget(interval, m_pNavigator->GetCurWaypointPos());
	return result;
}

Vector CAI_BasePhysicsFlyingBot::ComputeAvoidanceVelocity(float interval)
{
	const Vector& origin = GetAbsOrigin();
	TraceResult sweep;
	UTIL_TraceHull(origin, origin + m_vCurrentVelocity * interval, CollisionProp()->OBBMins(),
				   CollisionProp()->OBBMaxs(), kAvoidanceSweepMask, this, kCollisionGroupNone, &sweep);
	if (sweep.fraction < 1.0f)
		return sweep.plane.normal * 0.5f * m_vCurrentVelocity.Length();

	const float clearance = GetGroundClearance();
	if (!(clearance > 0.0f))
		return Vector(0, 0, 0);
	TraceResult down;
	UTIL_TraceLine(origin, origin - Vector(0, 0, clearance), kGroundClearanceMask, this, kCollisionGroupNone, &down);
	if (down.fraction >= 1.0f)
		return Vector(0, 0, 0);
	return Vector(0, 0, 50.0f / std::max(down.fraction, 0.1f));
}

void CAI_BasePhysicsFlyingBot::DampVelocity(float interval, float factor)
{
	m_vCurrentVelocity *= std::min(interval * factor, 1.0f);
}

void CAI_BasePhysicsFlyingBot::ApplyVelocityNoise(float scale)
{
	const float t = (g_engineGlobals ? g_engineGlobals->curtime : 0.0f) + 1.0f;
	if (m_vNoiseMod.x != 0.0f)
		m_vCurrentVelocity.x += scale * std::sin(m_vNoiseMod.x * t);
	if (m_vNoiseMod.y != 0.0f)
		m_vCurrentVelocity.y += scale * std::cos(m_vNoiseMod.y * t);
	if (m_vNoiseMod.z != 0.0f)
		m_vCurrentVelocity.z -= scale * std::cos(m_vNoiseMod.z * t);
}

void CAI_BasePhysicsFlyingBot::LimitVelocity(float fallLimit, float topSpeed)
{
	if (topSpeed == -1.0f)
		topSpeed = m_flSpeed;
	const float speed = m_vCurrentVelocity.Length();
	if (speed > topSpeed && speed > 0.0f)
		m_vCurrentVelocity *= topSpeed / speed;
	if (fallLimit > 0.0f && m_vCurrentVelocity.z < -fallLimit)
		m_vCurrentVelocity.z = -fallLimit;
}

void CAI_BasePhysicsFlyingBot::SteerVelocity(float interval, const Vector& direction, float horizontal,
											 float vertical, float decay)
{
	const float k = std::pow(decay, interval);
	m_vCurrentVelocity.x = k * m_vCurrentVelocity.x + direction.x * horizontal * interval;
	m_vCurrentVelocity.y = k * m_vCurrentVelocity.y + direction.y * horizontal * interval;
	m_vCurrentVelocity.z = k * m_vCurrentVelocity.z + direction.z * vertical * interval;
}
