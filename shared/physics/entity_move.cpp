// The movement primitives the step, fly and custom movers share: the swept
// move with its impact, velocity clipping, turning, gravity and water.
#include <cstdint>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "physics_binding.h"
#include "shared/movement/movement_vars.h"

namespace
{
constexpr int kContentsWaterMask = 0x4030; // water, slime, moveable water
constexpr unsigned int kContentsMonster = 0x02000000;

// A NaN or an infinity: the exponent bits are all ones.
bool IsBadFloat(float value)
{
	uint32_t bits;
	std::memcpy(&bits, &value, sizeof(bits));
	// For example, 1.0 has the bits 0x3F800000 and passes, while infinity is 0x7F800000 and is
	// caught. A NaN has the same exponent with other bits set below it.
	return (bits & 0x7F800000u) == 0x7F800000u;
}
} // namespace

void CSharedEntity::PhysicsCheckSweep(const Vector& start, const Vector& delta, TraceResult& trace)
{
	unsigned int mask = PhysicsSolidMaskForEntity();
	Vector end = start + delta;
	if (!IsSolid() || (GetSolidFlags() & SOLIDF_VOLUME_CONTENTS))
	{
		if (GetMoveParent() && SharedParentedNonSolidStaysPut())
		{
			// Nothing is swept: the whole move counts as made.
			UTIL_ClearTrace(trace);
			trace.startpos = start;
			trace.endpos = end;
			return;
		}
		// A non-solid entity passes through NPCs.
		mask &= ~kContentsMonster;
	}
	UTIL_TraceEntity(this, start, end, mask, &trace);
}

// Sweeps from the current origin and moves to where the trace ended. A fraction of 0 leaves the
// origin alone. The impact is reported last, so touch callbacks see the entity already at its new
// place.
void CSharedEntity::PhysicsPushEntity(const Vector& push, TraceResult& trace)
{
	SharedBeforePush(this);
	Vector previousOrigin = GetAbsOrigin();
	PhysicsCheckSweep(previousOrigin, push, trace);
	if (trace.fraction != 0.0f)
		SetAbsOrigin(trace.endpos);
	SharedAfterSweepMove(this, previousOrigin);
	if (CSharedEntity* hit = TraceHitEntity(trace))
		PhysicsReportImpact(hit, trace);
}

int CSharedEntity::PhysicsClipVelocity(const Vector& in, const Vector& normal, Vector& out, float overbounce)
{
	int blocked = 0;
	if (normal.z > 0.0f)
		blocked |= 1;
	if (normal.z == 0.0f)
		blocked |= 2;
	// An overbounce of 1 removes the speed into the surface and 2 reflects it. Falling at (100, 0,
	// -200) onto normal (0, 0, 1) gives a backoff of -200 and leaves (100, 0, 0); with 2 it is
	// -400 and z becomes 200.
	float backoff = in.Dot(normal) * overbounce;
	for (int i = 0; i < 3; ++i)
	{
		out[i] = in[i] - normal[i] * backoff;
		// Drops tiny remainders so that they do not survive as a slow drift.
		if (out[i] > -0.1f && out[i] < 0.1f)
			out[i] = 0.0f;
	}
	return blocked;
}

void CSharedEntity::SimulateAngles(float time) { SetLocalAngles(m_angRotation + m_vecAngVelocity * time); }

float CSharedEntity::GetActualGravity() const
{
	float gravity = sv_gravity.GetFloat();
	// A scale of 0 means unscaled, not weightless: with sv_gravity at 600, a scale of 0.5 gives
	// 300 and 0 gives 600.
	return m_flGravity != 0.0f ? gravity * m_flGravity : gravity;
}

// Applies half of the step's gravity, so two calls make a full step. The vertical base velocity is
// folded into the velocity and then zeroed, or the next call would add it again.
void CSharedEntity::PhysicsAddHalfGravity(float step)
{
	QV_PROFILE("CBaseEntity::PhysicsAddHalfGravity");
	Vector velocity = GetAbsVelocity();
	velocity.z -= GetActualGravity() * step * 0.5f;
	velocity.z += m_vecBaseVelocity.z * SharedFrameTime();
	SetAbsVelocity(velocity);
	SetBaseVelocity(Vector(m_vecBaseVelocity.x, m_vecBaseVelocity.y, 0.0f));
	PhysicsClampVelocity();
}

void CSharedEntity::PhysicsAddGravityMove(Vector& move)
{
	Vector velocity = GetAbsVelocity();
	// A reference, not a copy: SetBaseVelocity below changes what it reads, so move.z has to be
	// worked out before that call.
	const Vector& base = m_vecBaseVelocity;
	float frameTime = SharedFrameTime();
	move.x = (velocity.x + base.x) * frameTime;
	move.y = (velocity.y + base.y) * frameTime;
	if (m_fFlags & FL_ONGROUND)
	{
		move.z = base.z * frameTime;
		return;
	}
	// The move takes the mean of the speeds before and after this frame's gravity.
	float newZ = velocity.z - GetActualGravity() * frameTime;
	// From rest with gravity 800 and a frame of 0.1, newZ is -80, the mean is -40 and the move is
	// -4. The base speed shifts the entity here but is not added to its velocity.
	move.z = ((velocity.z + newZ) * 0.5f + base.z) * frameTime;
	SetBaseVelocity(Vector(base.x, base.y, 0.0f));
	velocity.z = newZ;
	SetAbsVelocity(velocity);
	PhysicsClampVelocity();
}

bool CSharedEntity::PhysicsCheckWater()
{
	if (!GetMoveParent() && (m_nWaterType & kContentsWaterMask))
	{
		// Currents: +x, +y, -x, -y, up, down.
		static const struct
		{
			int contents;
			int axis;
			float sign;
		} kCurrents[] = {{0x40000, 0, 1.0f},   {0x80000, 1, 1.0f},  {0x100000, 0, -1.0f},
						 {0x200000, 1, -1.0f}, {0x400000, 2, 1.0f}, {0x800000, 2, -1.0f}};
		Vector direction(0, 0, 0);
		bool current = false;
		for (const auto& c : kCurrents)
		{
			if (m_nWaterType & c.contents)
			{
				// Opposite currents cancel and crossing ones add without normalizing: +x with +y
				// at water level 2 adds 100 on each axis.
				direction[c.axis] += c.sign;
				current = true;
			}
		}
		if (current)
			SetBaseVelocity(m_vecBaseVelocity + direction * (50.0f * static_cast<float>(m_nWaterLevel)));
	}
	return m_nWaterLevel > 1;
}

void CSharedEntity::PhysicsCheckWaterTransition()
{
	// Kept before UpdateWaterState refreshes the water state, since entering and leaving are told
	// apart by comparing old and new.
	int oldType = m_nWaterType;
	UpdateWaterState();
	if (GetMoveParent())
		return;
	if (m_nWaterType & kContentsWaterMask)
	{
		if (oldType == 0)
		{
			SharedEmitSound(this, "BaseEntity.EnterWater");
			// The splash takes half of the fall.
			Vector velocity = GetAbsVelocity();
			velocity.z *= 0.5f;
			SetAbsVelocity(velocity);
		}
	}
	else if (oldType != 0)
	{
		SharedEmitSound(this, "BaseEntity.ExitWater");
	}
}

// Limits each axis separately, so a diagonal velocity can still be longer than sv_maxvelocity.
// Origin and velocity are written back only when something was corrected.
void CSharedEntity::PhysicsClampVelocity()
{
	Vector origin = GetAbsOrigin();
	Vector velocity = GetAbsVelocity();
	float limit = sv_maxvelocity.GetFloat();
	bool changed = false;
	for (int i = 0; i < 3; ++i)
	{
		// Tested before the limits because a NaN compares false against both and would slip
		// through. An infinity also becomes 0 here, not the limit.
		if (IsBadFloat(velocity[i]))
		{
			Msg("Got a NaN velocity on %s\n", GetClassname());
			velocity[i] = 0.0f;
			changed = true;
		}
		if (IsBadFloat(origin[i]))
		{
			Msg("Got a NaN origin on %s\n", GetClassname());
			origin[i] = 0.0f;
			changed = true;
		}
		if (velocity[i] > limit)
		{
			velocity[i] = limit;
			changed = true;
		}
		else if (velocity[i] < -limit)
		{
			velocity[i] = -limit;
			changed = true;
		}
	}
	if (!changed)
		return;
	SetAbsOrigin(origin);
	SetAbsVelocity(velocity);
}
