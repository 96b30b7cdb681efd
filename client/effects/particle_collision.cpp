/*
 * Finds the surfaces around an effect once and then moves its particles against them cheaply.
 * Setup sends falling probes through the world and keeps the planes they hit; MoveParticle tests
 * each step against those planes and asks the world itself when one is crossed. Setup must
 * therefore come before the moves, as without planes a particle passes through everything.
 */
#include "client/effects/particle_collision.h"

#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/effects/particles_simple.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/enginetrace.h"

extern ConVar r_visualizetraces;

namespace
{
constexpr unsigned int kParticleMask = 0x400B;

// The world's answer for a line, nothing hit without a trace service.
void RealTrace(const Vector& start, const Vector& end, TraceResult* trace)
{
	UTIL_ClearTrace(*trace);
	trace->startpos = start;
	trace->endpos = end;
	if (!enginetrace)
		return;
	Ray ray;
	ray.Init(start, end);
	CTraceFilterSimple filter(nullptr, 0);
	enginetrace->TraceRay(ray, kParticleMask, &filter, trace);
}
} // namespace

CBaseSimpleCollision::CBaseSimpleCollision() { ClearActivePlanes(); }

void CBaseSimpleCollision::ClearActivePlanes()
{
	for (Plane& plane : m_Planes)
	{
		plane.normal = Vector(0.0f, 0.0f, 0.0f);
		plane.dist = -1.0f;
	}
	m_nActivePlanes = 0;
}

void CBaseSimpleCollision::Setup(const Vector& origin, float speed, float gravity)
{
	static const Vector axes[6] = {Vector(1, 0, 0), Vector(-1, 0, 0), Vector(0, 1, 0),
								   Vector(0, -1, 0), Vector(0, 0, 1), Vector(0, 0, -1)};
	// Planes already kept stay, as this does not clear them; CParticleCollision's own Setup clears
	// before it probes.
	for (const Vector& axis : axes)
		TestForPlane(origin, axis, speed, gravity);
}

void CBaseSimpleCollision::TestForPlane(const Vector& start, const Vector& direction, float speed, float gravity)
{
	// A quarter of a second of travel, so the eight steps cover two seconds at the given speed.
	const Vector step = direction * (speed * 0.25f);
	Vector previous = start;
	for (int k = 1; k <= 8; ++k)
	{
		Vector next = previous + step;
		const float t = 0.25f * static_cast<float>(k);
		// The drop grows with each step: under gravity 800 it is 6.25 units in the first and 25 in
		// the second.
		next.z -= 0.5f * t * t * gravity * 0.25f;
		TraceResult trace;
		RealTrace(previous, next, &trace);
		if (r_visualizetraces.GetBool() && debugoverlay)
			debugoverlay->OverlayLine(&previous.x, &next.x, 255, 0, 0, true, 5.0f);
		if (trace.fraction < 1.0f)
		{
			ConsiderPlane(trace.plane);
			return;
		}
		previous = next;
	}
}

void CBaseSimpleCollision::ConsiderPlane(const Plane& plane)
{
	if (m_nActivePlanes >= kMaxPlanes)
		return;
	// The comparison is exact, so planes that differ by a rounding error take two places.
	for (int i = 0; i < m_nActivePlanes; ++i)
		if (m_Planes[i].normal == plane.normal && m_Planes[i].dist == plane.dist)
			return;
	m_Planes[m_nActivePlanes++] = plane;
}

// Answers with the first crossed plane in the order they were kept, which need not be the nearest
// one.
void CBaseSimpleCollision::TraceLine(const Vector& start, const Vector& end, TraceResult* trace, bool coarse)
{
	for (int i = 0; i < m_nActivePlanes; ++i)
	{
		const Plane& plane = m_Planes[i];
		const float d1 = DotProduct(start, plane.normal) - plane.dist;
		const float d2 = DotProduct(end, plane.normal) - plane.dist;
		// Skips a start behind the plane and a line whose ends lie on the same side; a start
		// within 0.01 of the plane does not count as in front. From 10 above a floor to 10 below,
		// d1 is 10, d2 is -10 and t is 0.5, reported as 0.49.
		if (d1 < -0.01f || (d1 > 0.01f) == (d2 > 0.01f))
			continue;
		const float t = d1 / (d1 - d2);
		UTIL_ClearTrace(*trace);
		trace->startpos = start;
		trace->endpos = start + (end - start) * t;
		trace->fraction = t - 0.01f;
		trace->plane = plane;
		if (!coarse && trace->fraction < 1.0f)
			RealTrace(start, end, trace);
		return;
	}
	UTIL_ClearTrace(*trace);
	trace->startpos = start;
	trace->endpos = end;
}

void CParticleCollision::Setup(const Vector& origin, const Vector* direction, float, float minSpeed, float maxSpeed,
							   float gravity, float dampen)
{
	m_flGravity = gravity;
	m_flCollisionDampen = dampen;
	ClearActivePlanes();
	const float speed = (minSpeed + maxSpeed) * 0.5f;
	if (!direction)
	{
		CBaseSimpleCollision::Setup(origin, speed, gravity);
		return;
	}
	QAngle angles;
	VectorToAngles(*direction, angles);
	Vector right;
	AnglesToVectors(angles, nullptr, &right, nullptr);
	// The probes sink as they travel, so these three can find a floor without one pointing down.
	TestForPlane(origin, *direction, speed, gravity);
	TestForPlane(origin, right, speed, gravity);
	TestForPlane(origin, right * -1.0f, speed, gravity);
}

bool CParticleCollision::MoveParticle(Vector& position, Vector& velocity, float* rollSpeed, float dt,
									  TraceResult* trace)
{
	UTIL_ClearTrace(*trace);
	// A particle that came to rest stays there, since gravity is added after this test.
	if (velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f)
		return false;
	velocity.z -= dt * m_flGravity;
	const Vector end = position + velocity * dt;
	if (m_nActivePlanes > 0)
	{
		TraceLine(position, end, trace, true);
		// A kept plane is endless while the surface it came from is not, so the world has the last
		// word, for example past the edge of a ledge.
		if (trace->fraction != 1.0f)
			RealTrace(position, end, trace);
		if (trace->fraction != 1.0f)
		{
			const float f = trace->fraction;
			const Vector& normal = trace->plane.normal;
			// Stops a hundredth of the step short of the hit, so the next move starts in front of
			// the surface.
			position += velocity * (dt * (f - 0.01f));
			// Resting needs a slope of at most 60 degrees, where normal.z is 0.5, and a vertical
			// speed of 48 or less.
			if (normal.z >= 0.5f && std::fabs(velocity.z) <= 48.0f)
			{
				velocity = Vector(0.0f, 0.0f, 0.0f);
				if (rollSpeed)
					*rollSpeed = 0.0f;
				return false;
			}
			// Mirrors the velocity in the surface: (10, 0, -60) on a level floor becomes (10, 0,
			// 60), then one random factor damps all three axes.
			velocity += normal * (-2.0f * DotProduct(velocity, normal));
			velocity *= Helper_RandomFloat(m_flCollisionDampen - 0.1f, m_flCollisionDampen + 0.1f);
			if (rollSpeed)
				*rollSpeed *= -0.25f;
			return true;
		}
	}
	position = end;
	return false;
}
