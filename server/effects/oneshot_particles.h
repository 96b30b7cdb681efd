#pragma once
// Particle effects that code creates for a moment: a smoke-grenade cloud, a
// film-style explosion and a particle fire. The client draws them.
#include <cstdint>

#include "server/effects/particle_entity.h"

class ParticleSmokeGrenade : public CBaseParticleEntity
{
public:
	QV_CLASS(ParticleSmokeGrenade, CBaseParticleEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	ParticleSmokeGrenade();
	// The cloud starts filling: its stage turns and it takes its size.
	void BeginFill();
	void SetFadeWindow(float fadeStart, float fadeEnd);

	uint8_t m_CurrentStage = 0;
	float m_FadeStartTime = 17.0f;
	float m_FadeEndTime = 22.0f;
	float m_flSpawnTime = 0.0f;
};

class MovieExplosion : public CBaseParticleEntity
{
public:
	QV_CLASS(MovieExplosion, CBaseParticleEntity);
	QV_SERVER_CLASS();

	// Made and activated at the position; its lifetime is the caller's to set.
	static MovieExplosion* CreateMovieExplosion(const Vector& position);
};

class CParticleFire : public CBaseEntity
{
public:
	QV_CLASS(CParticleFire, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	Vector m_vOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vDirection{0.0f, 0.0f, 0.0f};
};
