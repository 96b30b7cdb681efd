#pragma once
// Debris that tumbles and falls, and the small explosions that throw it: a
// burst of sparks, flecks for concrete and wood, a flash and its ring, smoke.
#include "client/effects/particle_collision.h"
#include "client/effects/particles_simple.h"

struct FleckParticle : public Particle
{
	Vector m_vecVelocity;
	float m_flRoll;
	float m_flRollDelta;
	float m_flDieTime;
	float m_flLifetime;
	unsigned char m_uchColor[3];
	unsigned char m_uchSize;
};
static_assert(sizeof(FleckParticle) <= MAX_PARTICLE_SIZE, "a particle fits one 96-byte block on every build");

class CFleckParticles : public CSimpleEmitter
{
public:
	explicit CFleckParticles(const char* debugName) : CSimpleEmitter(debugName) {}
	// An emitter whose bounds stay the origin's 5 units on every side.
	static CSmartPtr<CFleckParticles> Create(const char* debugName, const Vector& origin);

	void Setup(const Vector& origin, const Vector* normal, float angularSpread, float minSpeed, float maxSpeed,
			   float gravity, float dampen);
	FleckParticle* AddFleckParticle(PMaterialHandle material, const Vector& origin);

	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;

	CParticleCollision m_ParticleCollision;
};

// The surface's material character picks the debris: 'C' concrete and 'W' wood throw flecks.
void FX_Explosion(const Vector& origin, const Vector& normal, char materialType);
void FX_ConcussiveExplosion(const Vector& origin, const Vector& normal);
