// Fly, toss and custom movement: projectiles, thrown objects and flying
// creatures moved by their velocity with a swept collision and the response
// the entity chose (slide, bounce or its own).
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "physics_binding.h"

namespace
{
// Slower than this (30 units a second, squared) on a floor, an object comes to rest.
constexpr float kRestSpeedSqr = 900.0f;

void SurfaceProperties(const TraceResult& trace, float* friction, float* elasticity)
{
	if (friction)
		*friction = 1.0f;
	if (elasticity)
		*elasticity = 1.0f;
	if (IPhysicsSurfaceTable* surfaces = SharedSurfaceProps())
		surfaces->GetPhysicsProperties(trace.surface.surfaceProps, nullptr, nullptr, friction, elasticity);
}

// The surface hit, when it is something to rest on.
CSharedEntity* StandableHit(const TraceResult& trace)
{
	CSharedEntity* hit = TraceHitEntity(trace);
	return hit && hit->IsStandable() ? hit : nullptr;
}

// Velocity and spin become zero.
void Halt(CSharedEntity* entity)
{
	entity->SetAbsVelocity(Vector(0, 0, 0));
	entity->SetLocalAngularVelocity(QAngle(0, 0, 0));
}

// After a push: stuck in a solid (then halted), or removed by the impact. Either way the move is over.
bool PushEnded(CSharedEntity* entity, const SharedMoveWatch& watch, const TraceResult& trace)
{
	if (trace.allsolid)
	{
		Halt(entity);
		return true;
	}
	return watch.Gone();
}

// Ground that has gone, is moving away or cannot be stood on holds nothing up.
void ReleaseLostGround(CSharedEntity* entity, float upwardSpeed)
{
	CSharedEntity* ground = entity->GetGroundEntity();
	if (upwardSpeed > 0.0f || !ground || !ground->IsStandable())
	{
		entity->SetGroundEntity(nullptr);
		if (entity->GetFlags() & FL_ONGROUND)
			entity->RemoveFlag(FL_ONGROUND);
	}
}
} // namespace

void CSharedEntity::PhysicsFlyMove()
{
	PhysicsCheckWater();
	if (!PhysicsRunThinks(0))
		return;
	ReleaseLostGround(this, GetAbsVelocity().z);

	if ((m_fFlags & FL_ONGROUND) && GetAbsVelocity() == Vector(0, 0, 0))
	{
		SetLocalAngularVelocity(QAngle(0, 0, 0));
		// Resting, unless a conveyor or a current carries it.
		if (m_vecBaseVelocity == Vector(0, 0, 0))
			return;
	}
	PhysicsClampVelocity();

	float frameTime = SharedFrameTime();
	Vector move;
	if (m_MoveType == MOVETYPE_FLYGRAVITY && !(m_fFlags & FL_FLY))
	{
		PhysicsAddGravityMove(move);
	}
	else
	{
		move = (GetAbsVelocity() + m_vecBaseVelocity) * frameTime;
		PhysicsClampVelocity();
	}

	SimulateAngles(frameTime);
	TraceResult trace;
	const SharedMoveWatch watch(this);
	PhysicsPushEntity(move, trace);
	if (watch.Freed())
		return;
	SharedFollowFlyMove(this, frameTime);
	PhysicsClampVelocity();
	if (PushEnded(this, watch, trace))
		return;
	if (trace.fraction != 1.0f)
		ResolveFlyCollision(trace, move);
	if (watch.Freed())
		return;
	PhysicsCheckWaterTransition();
}

void CSharedEntity::ResolveFlyCollision(TraceResult& trace, Vector& move)
{
	switch (m_MoveCollide)
	{
	case COLLIDEMODE_DEFAULT:
	case COLLIDEMODE_FLY_SLIDE:
		ResolveFlyCollisionSlide(trace, move);
		break;
	case COLLIDEMODE_FLY_BOUNCE:
		ResolveFlyCollisionBounce(trace, move, 0.0f);
		break;
	case COLLIDEMODE_FLY_CUSTOM:
		ResolveFlyCollisionCustom(trace, move);
		break;
	default:
		break;
	}
}

void CSharedEntity::ResolveFlyCollisionSlide(TraceResult& trace, Vector& move)
{
	float friction;
	SurfaceProperties(trace, &friction, nullptr);
	Vector velocity;
	PhysicsClipVelocity(GetAbsVelocity(), trace.plane.normal, velocity, 1.0f);
	if (trace.plane.normal.z <= 0.7f)
	{
		SetAbsVelocity(velocity);
		return;
	}
	Vector total = velocity + m_vecBaseVelocity;
	// Too slow to leave the floor again: stays on it.
	if (total.z < GetActualGravity() * SharedFrameTime())
	{
		velocity.z = 0.0f;
		total = velocity + m_vecBaseVelocity;
	}
	SetAbsVelocity(velocity);
	if (total.LengthSqr() < kRestSpeedSqr)
	{
		if (CSharedEntity* ground = StandableHit(trace))
			SetGroundEntity(ground);
		Halt(this);
		return;
	}
	// The rest of the frame is spent sliding, slowed by the surface.
	move = (velocity + m_vecBaseVelocity) * ((1.0f - trace.fraction) * SharedFrameTime() * friction);
	PhysicsPushEntity(move, trace);
}

void CSharedEntity::ResolveFlyCollisionBounce(TraceResult& trace, Vector& move, float minElasticity)
{
	float surfaceElasticity;
	SurfaceProperties(trace, nullptr, &surfaceElasticity);
	const float kMaxElasticity = 0.9f;
	if (minElasticity > kMaxElasticity)
		minElasticity = kMaxElasticity;
	float elasticity = m_flElasticity * surfaceElasticity;
	if (elasticity < minElasticity)
		elasticity = minElasticity;
	if (elasticity > kMaxElasticity)
		elasticity = kMaxElasticity;

	// An overbounce of 2 reflects the velocity off the surface.
	Vector velocity;
	PhysicsClipVelocity(GetAbsVelocity(), trace.plane.normal, velocity, 2.0f);
	velocity *= elasticity;
	Vector total = velocity + m_vecBaseVelocity;
	float speedSqr = total.LengthSqr();

	if (trace.plane.normal.z <= 0.7f)
	{
		// A wall: a slow bounce dies in the air and the object falls from there.
		if (speedSqr < kRestSpeedSqr)
			Halt(this);
		else
			SetAbsVelocity(velocity);
		return;
	}

	if (total.z < GetActualGravity() * SharedFrameTime())
	{
		velocity.z = 0.0f;
		total = velocity + m_vecBaseVelocity;
		speedSqr = total.LengthSqr();
	}
	SetAbsVelocity(velocity);
	if (speedSqr < kRestSpeedSqr)
	{
		if (CSharedEntity* ground = StandableHit(trace))
			SetGroundEntity(ground);
		Halt(this);
		return;
	}
	// The rest of the frame: the bounce, plus the part of the base velocity it does not cancel.
	Vector direction = m_vecBaseVelocity;
	NormalizeVector(direction);
	float scale = (m_vecBaseVelocity - velocity).Dot(direction);
	float rest = (1.0f - trace.fraction) * SharedFrameTime();
	move = velocity * rest + m_vecBaseVelocity * (scale * rest);
	PhysicsPushEntity(move, trace);
}

void CSharedEntity::ResolveFlyCollisionCustom(TraceResult& trace, Vector& move)
{
	if (trace.plane.normal.z <= 0.7f)
		return;
	Vector velocity = GetAbsVelocity();
	if (velocity.z + m_vecBaseVelocity.z < GetActualGravity() * SharedFrameTime())
	{
		velocity.z = 0.0f;
		SetAbsVelocity(velocity);
	}
	if (CSharedEntity* ground = StandableHit(trace))
		SetGroundEntity(ground);
}

void CSharedEntity::PhysicsCustom()
{
	SharedEnterCustomMove();
	PhysicsCheckWater();
	if (!PhysicsRunThinks(0))
		return;
	CSharedEntity* ground = GetGroundEntity();
	if (m_vecVelocity.z > 0.0f || !ground || !ground->IsStandable())
		SetGroundEntity(nullptr);

	Vector origin = GetAbsOrigin();
	Vector velocity = GetAbsVelocity();
	QAngle angles = GetAbsAngles();
	QAngle angularVelocity = GetLocalAngularVelocity();
	SimulateCustomMove(origin, velocity, angles, angularVelocity);
	SetAbsVelocity(velocity);
	SetAbsAngles(angles);
	SetLocalAngularVelocity(angularVelocity);

	TraceResult trace;
	const SharedMoveWatch watch(this);
	PhysicsPushEntity(origin - GetAbsOrigin(), trace);
	if (watch.Freed())
		return;
	PhysicsClampVelocity();
	if (PushEnded(this, watch, trace))
		return;
	PhysicsCheckWaterTransition();
}
