#pragma once
// Smoke lit by up to two point lights. The second light is also published
// through the particle manager, where the "ParticleSphereProxy" material proxy
// hands it to materials that light particles in their shader.
#include "client/effects/particles_simple.h"

struct LitSmokeParticle : public Particle
{
	Vector m_vecVelocity;
	unsigned char m_uchColor[3];
	unsigned char m_uchAlpha;
	float m_flLifetime;
	float m_flDieTime;
	unsigned char m_uchStartSize;
	unsigned char m_uchEndSize;
};

struct ParticleLight
{
	Vector m_vPos;
	Vector m_vColor;
	float m_flIntensity = 0.0f;
};

struct ParticleLightInfo
{
	CParticleMgr* m_pParticleMgr = nullptr;
	Vector m_vAmbient;
	ParticleLight m_Light1;
	ParticleLight m_Light2; // the directional one
	bool m_bUsingPixelShader = false;
};

class CLitSmokeEmitter : public CSimpleEmitter
{
public:
	explicit CLitSmokeEmitter(const char* debugName) : CSimpleEmitter(debugName) {}

	virtual void Init(const char* materialName, const Vector& sortOrigin);
	virtual void SetDirectionalLight(const Vector& position, const Vector& colour, float intensity);
	virtual void SetLight(const Vector& position, const Vector& colour, float intensity);
	LitSmokeParticle* AddLitSmokeParticle(const Vector& origin);

	void Update(float) override {}
	void StartRender(VMatrix& modelView) override;
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;

	// The colour a particle at that point gets: ambient plus the base colour plus the lights.
	Vector LitColour(const Vector& position, const Vector& baseColour) const;

	ParticleLightInfo m_Light;
	bool m_bInitted = false;
	PMaterialHandle m_hMaterial = nullptr;
};

// A light's share at a point: colour x intensity / squared distance, x 1000 at the light itself.
void AddParticleLight(const ParticleLight& light, const Vector& position, Vector& colour);
// A fresh record for particles of that material: the manager, no lights, and whether the
// material lights particles in its shader ("$USINGPIXELSHADER").
void InitParticleLightInfo(ParticleLightInfo& info, CParticleMgr* mgr, PMaterialHandle material);
// The colour at a point: the record's base colour plus the base given plus the first light, and
// the second unless the shader lights it.
Vector LitParticleColour(const ParticleLightInfo& info, const Vector& position, const Vector& baseColour);
// The lit colour on the 0..255 scale: a channel above 1 scales all three down by the largest.
Vector LitParticleColour255(const Vector& lit);
// Hands the second light to the manager, where the material proxy finds it.
void PublishParticleLight(const ParticleLightInfo& info);
