#pragma once
// Bouncing many particles off the world for the price of a few traces: when an
// effect starts, probe traces find up to six planes around it; each particle
// step is then tested against those planes, with a real trace only when one is
// crossed.
#include "brodel1/math/mathlib.h"

struct TraceResult;

class CBaseSimpleCollision
{
public:
	static constexpr int kMaxPlanes = 6;

	CBaseSimpleCollision();
	virtual ~CBaseSimpleCollision() = default;

	// Probes the six axis directions from the origin.
	virtual void Setup(const Vector& origin, float speed, float gravity);
	// Against the cached planes; unless coarse, a crossing is confirmed by a real trace.
	virtual void TraceLine(const Vector& start, const Vector& end, TraceResult* trace, bool coarse);
	// Up to 8 steps of a falling path along the direction; the first hit's plane is kept.
	virtual void TestForPlane(const Vector& start, const Vector& direction, float speed, float gravity);
	// Keeps the plane unless an active one is the same or six are kept already.
	virtual void ConsiderPlane(const Plane& plane);

	void ClearActivePlanes();
	int ActivePlaneCount() const { return m_nActivePlanes; }
	const Plane& ActivePlane(int i) const { return m_Planes[i]; }

protected:
	Plane m_Planes[kMaxPlanes]; // distance exactly -1: a free slot
	int m_nActivePlanes = 0;
};

class CParticleCollision : public CBaseSimpleCollision
{
public:
	using CBaseSimpleCollision::Setup;
	// The speed probed with is the mean of the two; with a direction the probes go
	// along it and to its right and left, without one along the six axes.
	void Setup(const Vector& origin, const Vector* direction, float angularSpread, float minSpeed, float maxSpeed,
			   float gravity, float dampen);
	// Falls under the gravity for dt; true when it bounced. A slow landing on a
	// floor rests (velocity and roll speed 0).
	bool MoveParticle(Vector& position, Vector& velocity, float* rollSpeed, float dt, TraceResult* trace);
	void SetGravity(float gravity) { m_flGravity = gravity; }
	float GetGravity() const { return m_flGravity; }
	void SetCollisionDampen(float dampen) { m_flCollisionDampen = dampen; }

	float m_flGravity = 800.0f;
	float m_flCollisionDampen = 0.5f;
	float m_flAngularCollisionDampen = 0.25f;
};
