// Step movement: walking creatures the server moves by their velocity, with
// gravity, ground friction and a sliding collision response, either every
// tick or, when a think is due soon, over the time since the last think.
#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/animation/baseanimating.h"
#include "server/entity/baseentity.h"
#include "server/entity/hierarchy.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/server_game.h"
#include "server/entry/util_trace.h"
#include "shared/physics/entity_links.h"
#include "server/physics/physics_think.h"
#include "shared/movement/gamemovement.h"
#include "shared/movement/movement_vars.h"

ConVar npc_vphysics("npc_vphysics", "0");

namespace
{
// Rotation is stored as a quaternion, not as angles, so two samples can be blended without trouble
// where an angle wraps round.
StepSimulationStep Sample(int tick, const Vector& origin, const QAngle& angles)
{
	StepSimulationStep step;
	step.nTickCount = tick;
	step.vecOrigin = origin;
	AnglesToQuaternion(angles, step.qRotation);
	return step;
}
} // namespace

// Chooses between two ways of moving. With the main think due within half a second, nothing moves
// until that think's tick, and then the whole time since the last think is covered at once.
// Otherwise the entity moves by one frame each tick.
void CBaseEntity::PhysicsStepMove()
{
	// Origin and angles go out every tick, changed or not.
	NetworkStateChanged();
	if (m_flSimulationTime != Now())
	{
		NetworkStateChanged();
		m_flSimulationTime = Now();
	}
	// Method 2 runs the context thinks but not the main one, which RunStepSimulation runs after
	// the move.
	PhysicsRunThinks(2);

	// A tick of zero or below means no think is scheduled, fails the first test and leads to the
	// tick-by-tick move. Tick 100 at 0.015 s is time 1.5: at time 1.2 the entity waits for it, at
	// 0.9 it still moves each tick.
	float thinkTime = static_cast<float>(m_nNextThinkTick) * TickInterval();
	if (thinkTime > 0.0f && thinkTime <= Now() + 0.5f)
	{
		// A think is due soon: the entity moves at its think, over the time since the last one.
		if (m_nNextThinkTick > CurrentTick())
			return;
		// Taken before the shadow can pull the entity away, so that jump also counts as a move
		// when the shadow is updated below.
		Vector previousOrigin = GetAbsOrigin();
		IPhysicsObject* physics = VPhysicsGetObject();
		if (npc_vphysics.GetBool() && physics && !GetParent())
		{
			// Keep the entity out of solids: follow its shadow when the two drifted apart.
			Vector shadowOrigin;
			physics->GetPosition(&shadowOrigin, nullptr);
			bool follow = (shadowOrigin - GetAbsOrigin()).LengthSqr() >= 1.0f;
			if (!follow)
			{
				TraceResult trace;
				// A trace from the origin to itself goes nowhere; it just tells whether the entity
				// is stuck in something solid where it stands.
				UTIL_TraceEntity(this, GetAbsOrigin(), GetAbsOrigin(), PhysicsSolidMaskForEntity(), &trace);
				follow = trace.startsolid;
			}
			if (follow)
			{
				SetAbsOrigin(shadowOrigin);
				TouchTriggersAfterMove();
			}
		}
		// A think that runs late covers the time up to now, not just up to when it was due.
		if (thinkTime < Now())
			thinkTime = Now();
		float elapsed = thinkTime - GetLastThink();
		RunStepSimulation(elapsed);
		PhysicsCheckWaterTransition();
		// Fetched again because the think that ran inside RunStepSimulation may have replaced or
		// destroyed the physics object.
		physics = VPhysicsGetObject();
		if (physics && GetAbsOrigin() != previousOrigin)
			physics->UpdateShadow(GetAbsOrigin(), QAngle(0, 0, 0), (m_fFlags & FL_FLY) != 0, elapsed);
		UpdateChildrenAfterMove();
		return;
	}
	PhysicsStepTimestep(FrameTime());
	PhysicsCheckWaterTransition();
	// Stamps the main think's last time although none ran. When a think comes near and the other
	// path takes over, its elapsed time then starts at this move and no time is covered twice.
	SetLastThink(-1, Now());
}

// Keeps the sample block in step with the mode latched for this think pass. Creating a block that
// exists returns the same one, so earlier samples survive repeated calls.
void CBaseEntity::UpdateStepSimulationMode()
{
	if (g_bTestStepSimulation != m_bSimulatedEveryTick)
	{
		NetworkStateChanged();
		m_bSimulatedEveryTick = g_bTestStepSimulation;
	}
	if (g_bTestStepSimulation)
		CreateDataObject(STEPSIMULATION);
	else
		DestroyDataObject(STEPSIMULATION);
}

// Moves first, then runs the main think. With a sample block it also records where the entity was
// before the move and where it stands after the think, the latter dated to the next think, so the
// jump can be spread over the ticks between.
void CBaseEntity::RunStepSimulation(float elapsed)
{
	UpdateStepSimulationMode();
	auto* step = static_cast<StepSimulationData*>(GetDataObject(STEPSIMULATION));
	if (!step)
	{
		PhysicsStepTimestep(elapsed);
		PhysicsRunThinks(1);
		return;
	}
	step->m_bOriginActive = step->m_bAnglesActive = true;
	step->m_nLastProcessTickCount = -1;
	step->m_vecNetworkOrigin.Init();
	step->m_angNetworkAngles.Init();
	// The older sample must be saved before the next line overwrites it.
	step->m_Previous2 = step->m_Previous;
	step->m_Previous = Sample(CurrentTick(), GetStepOrigin(), GetStepAngles());

	PhysicsStepTimestep(elapsed);
	PhysicsRunThinks(1);
	// The think may have taken the samples away (a teleport does).
	step = static_cast<StepSimulationData*>(GetDataObject(STEPSIMULATION));
	if (!step)
		return;
	if (CBaseAnimating* animated = GetBaseAnimating())
		animated->UpdateStepOrigin();
	int nextTick = m_nNextThinkTick + (IsSimulatingOnAlternateTicks() ? 1 : 0);
	// Dated by the think just scheduled. The distance from m_Previous also gives the speed tested
	// below: over 0.1 s, 400 units stay under the limit (16,000,000 against 16,777,216, which is
	// 4096 squared), while 500 units turn interpolation off.
	step->m_Next = Sample(nextTick, GetStepOrigin(), GetStepAngles());
	step->m_angNextRotation = GetStepAngles();
	// Faster than 4096 units a second is a teleport: not interpolated.
	if (elapsed > 0.0f &&
		(step->m_Next.vecOrigin - step->m_Previous.vecOrigin).LengthSqr() / (elapsed * elapsed) >= 16777216.0f)
		step->m_bOriginActive = step->m_bAnglesActive = false;
}

void CBaseEntity::PhysicsStepTimestep(float step)
{
	PhysicsClampVelocity();
	// Read before the ground is released below, since friction depends on how the step began.
	bool wasOnGround = (m_fFlags & FL_ONGROUND) != 0;
	bool inWater = PhysicsCheckWater();

	// Gravity is split in two halves around the move.
	bool falling = false;
	bool swimming = (m_fFlags & FL_SWIM) && m_nWaterLevel > 0;
	if (!wasOnGround && !(m_fFlags & FL_FLY) && !swimming && !inWater)
	{
		PhysicsAddHalfGravity(step);
		falling = true;
	}

	if (!(m_fFlags & FL_STEPMOVEMENT) && (GetAbsVelocity() != Vector(0, 0, 0) || m_vecBaseVelocity != Vector(0, 0, 0)))
	{
		Vector velocity = GetAbsVelocity();
		// The ground is let go before each move and has to be found again, by landing in
		// PhysicsTryMove or by PhysicsStepRecheckGround. An entity at rest skips this block and
		// keeps its ground.
		SetGroundEntity(nullptr);
		if (wasOnGround)
		{
			float speed = velocity.Length();
			if (speed != 0.0f)
			{
				float friction = sv_friction.GetFloat() * m_flFriction;
				// Below sv_stopspeed the loss is that of sv_stopspeed, so slow movement ends
				// instead of fading forever. With stop speed 100, friction 4 and a step of 0.1,
				// speed 300 drops by 120 to 180, and speed 50 by 40 to 10.
				float control = speed < sv_stopspeed.GetFloat() ? sv_stopspeed.GetFloat() : speed;
				float newSpeed = speed - step * control * friction;
				if (newSpeed < 0.0f)
					newSpeed = 0.0f;
				newSpeed /= speed;
				velocity.x *= newSpeed;
				velocity.y *= newSpeed;
			}
		}
		// Base velocity carries the entity during the move and is taken out again afterwards, so
		// it does not build up from step to step.
		velocity += m_vecBaseVelocity;
		SetAbsVelocity(velocity);
		SimulateAngles(step);
		PhysicsClampVelocity();
		PhysicsTryMove(step, nullptr);
		PhysicsClampVelocity();
		SetAbsVelocity(GetAbsVelocity() - m_vecBaseVelocity);
		PhysicsClampVelocity();
		if (!(m_fFlags & FL_ONGROUND))
			PhysicsStepRecheckGround();
		TouchTriggersAfterMove();
	}

	if (!(m_fFlags & FL_ONGROUND) && falling)
		PhysicsAddHalfGravity(step);
}

// Sweeps along the velocity for up to four bumps, bending it at each surface and going on with the
// time left. The result has bit 1 for a floor, bit 2 for a vertical wall and is 4 when stuck or
// when the trace names no entity; stepTrace receives the last wall hit.
int CBaseEntity::PhysicsTryMove(float time, TraceResult* stepTrace)
{
	QV_PROFILE("CBaseEntity::PhysicsTryMove");
	const int kMaxBumps = 4;
	const int kMaxPlanes = 5;
	unsigned int mask = PhysicsSolidMaskForEntity();
	int blocked = 0;
	int numPlanes = 0;
	Vector planes[kMaxPlanes];
	Vector velocity = GetAbsVelocity();
	Vector clipSource = velocity;
	const Vector entryVelocity = velocity;
	float timeLeft = time;

	for (int bump = 0; bump < kMaxBumps; ++bump)
	{
		if (velocity == Vector(0, 0, 0))
			break;
		TraceResult trace;
		Vector end = GetAbsOrigin() + velocity * timeLeft;
		UTIL_TraceEntity(this, GetAbsOrigin(), end, mask, &trace);
		if (trace.startsolid)
		{
			SetAbsVelocity(Vector(0, 0, 0));
			return 4;
		}
		if (trace.fraction > 0.0f)
		{
			// Covered some distance: the planes met so far no longer bound the move.
			SetAbsOrigin(trace.endpos);
			clipSource = velocity;
			numPlanes = 0;
		}
		if (trace.fraction == 1.0f)
			break;
		CBaseEntity* hit = TraceHitEntity(trace);
		if (!hit)
		{
			SetAbsVelocity(velocity);
			Warning("PhysicsTryMove: !trace.u.ent");
			return 4;
		}
		const Vector& normal = trace.plane.normal;
		if (normal.z > 0.7f)
		{
			blocked |= 1;
			// With a step of 0.1 and a first sweep that hits at fraction 0.25, contact is 0.025
			// after Now(): the full step less the 0.075 not yet travelled.
			if (CanStandOn(hit))
			{
				// The moment of contact inside this step.
				if (hit != GetGroundEntity())
					m_flGroundChangeTime = Now() + (time - (1.0f - trace.fraction) * timeLeft);
				SetGroundEntity(hit);
			}
		}
		if (normal.z == 0.0f)
		{
			blocked |= 2;
			if (stepTrace)
				*stepTrace = trace;
		}
		PhysicsReportImpact(hit, trace);
		// The impact runs touch code, which may remove this entity.
		if (IsMarkedForDeletion() || !edict())
			break;

		timeLeft -= timeLeft * trace.fraction;
		if (numPlanes >= kMaxPlanes)
		{
			SetAbsVelocity(Vector(0, 0, 0));
			return blocked;
		}
		planes[numPlanes++] = normal;

		Vector clipped;
		// A walking entity in the air, or with friction other than 1, may bounce. Floors get
		// factor 1, which takes away the speed into them; other planes get more when friction is
		// below 1, so with sv_bounce 1 and friction 0.5 the factor is 1.5 and half the impact
		// speed comes back.
		if (m_MoveType == MOVETYPE_WALK && (!(m_fFlags & FL_ONGROUND) || m_flFriction != 1.0f))
		{
			for (int i = 0; i < numPlanes; ++i)
			{
				if (planes[i].z > 0.7f)
				{
					PhysicsClipVelocity(clipSource, planes[i], clipped, 1.0f);
					clipSource = clipped;
				}
				else
				{
					PhysicsClipVelocity(clipSource, planes[i], clipped,
										1.0f + sv_bounce.GetFloat() * (1.0f - m_flFriction));
				}
			}
			// Going straight to the next bump skips the corner test at the end of the loop, which
			// would cancel a bounce straight back.
			velocity = clipSource = clipped;
			continue;
		}

		// Slide along a plane that does not send the entity into another one.
		int i = 0;
		for (; i < numPlanes; ++i)
		{
			PhysicsClipVelocity(clipSource, planes[i], clipped, 1.0f);
			int j = 0;
			for (; j < numPlanes; ++j)
			{
				if (j != i && clipped.Dot(planes[j]) < 0.0f)
					break;
			}
			if (j == numPlanes)
				break;
		}
		if (i != numPlanes)
		{
			velocity = clipped;
		}
		else
		{
			// A single plane never gets here, as it has no other to conflict with; with three or
			// more there is no one crease to follow and the move ends.
			if (numPlanes != 2)
			{
				SetAbsVelocity(velocity);
				return blocked;
			}
			// Two planes: follow their crease.
			Vector direction = planes[0].Cross(planes[1]);
			velocity = direction * direction.Dot(velocity);
		}
		// Rather stop dead than oscillate in a corner.
		if (velocity.Dot(entryVelocity) <= 0.0f)
		{
			SetAbsVelocity(Vector(0, 0, 0));
			return blocked;
		}
	}
	SetAbsVelocity(velocity);
	return blocked;
}

// Moving level over a floor hits no plane, so PhysicsTryMove can finish without ground. This tests
// a point one unit below each bottom corner of the box and takes the first solid found; if there
// is none, the entity stays in the air.
void CBaseEntity::PhysicsStepRecheckGround()
{
	unsigned int mask = PhysicsSolidMaskForEntity();
	Vector mins = GetAbsOrigin() + CollisionProp()->OBBMins();
	Vector maxs = GetAbsOrigin() + CollisionProp()->OBBMaxs();
	Vector point(0, 0, mins.z - 1.0f);
	for (int x = 0; x < 2; ++x)
	{
		point.x = x ? maxs.x : mins.x;
		for (int y = 0; y < 2; ++y)
		{
			point.y = y ? maxs.y : mins.y;
			TraceResult trace;
			TraceRayWithSimpleFilter(point, point, vec3_origin, vec3_origin, mask, this, 0, trace);
			if (trace.startsolid)
			{
				SetGroundEntity(TraceHitEntity(trace));
				return;
			}
		}
	}
}
