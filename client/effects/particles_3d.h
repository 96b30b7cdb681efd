#pragma once
// Particles drawn as oriented quads in world space (spinning debris), moved by a
// particle-collision object so they bounce off the world and settle flat.
#include "client/effects/particle_collision.h"
#include "client/effects/particles_simple.h"

struct Particle3D : public Particle
{
	Vector m_vecVelocity;
	Vector m_vAngles; // degrees: pitch, yaw, roll
	float m_flAngSpeed; // degrees a second
	float m_flLifeRemaining;
	unsigned char m_uchFrontColor[3];
	unsigned char m_uchSize;
	unsigned char m_uchBackColor[3];
};
static_assert(sizeof(Particle3D) <= MAX_PARTICLE_SIZE, "a 3D particle fits one block");

class CSimple3DEmitter : public CSimpleEmitter
{
public:
	explicit CSimple3DEmitter(const char* debugName) : CSimpleEmitter(debugName) {}
	// Quads built in world space and drawn with the engine's own matrices.
	static CSmartPtr<CSimple3DEmitter> Create(const char* debugName);

	Particle3D* AddParticle3D(PMaterialHandle material, const Vector& origin);
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;

	CParticleCollision m_ParticleCollision;
};

// A spinning piece that stopped (or hit something) settles: pitch and yaw are
// brought to lie flat, as a piece of debris comes to rest.
void SettleParticleAngles(Vector& angles);

// One world-space quad at the position, spanned by the angles' right and up
// vectors; colour bytes, alpha 0..1 (nothing below 0.001).
void RenderParticle3D(ParticleDraw* draw, const Vector& position, const unsigned char* colour, float alpha,
					  float size, const Vector& angles);
