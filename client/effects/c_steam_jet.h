#pragma once
// A jet of steam, or of heat shimmer, along the entity's forward axis, coloured
// by a five-point ramp of the world's light along the jet.
#include "client/effects/c_baseparticleentity.h"

struct JetParticle : public Particle
{
	Vector m_Velocity;
	float m_flRoll;
	float m_flRollDelta;
	float m_Lifetime;
	float m_DieTime;
	unsigned char m_uchStartSize;
	unsigned char m_uchEndSize;
};

// A heat-wave quad: nothing below alpha 0.001; colour and alpha as bytes rint(value x 254.9),
// one random normal for all four corners.
void RenderParticle_HeatWave(ParticleDraw* draw, const Vector& pos, const Vector& color, float alpha, float size);

class C_SteamJet : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	QV_CLIENT_CLASS();
	static constexpr int kRampPoints = 5;
	C_SteamJet();
	~C_SteamJet() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	void Start(CParticleMgr* particleMgr, IPrototypeArgAccess* args) override;
	bool GetEditableFields(RecvTable** table, void** object) override;
	void Update(float timeDelta) override;
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;
	// Samples the world's light along the jet, unless it has not moved or turned by 0.1 since.
	void SampleLightRamp();
	// Forward, right and up of the jet, turned a quarter left when it faces left.
	void JetAxes(Vector& forward, Vector& right, Vector& up);
	// The ramp's colour at a particle's share of its life (0..1).
	Vector RampColour(float lifeShare) const;
	int LightSamples() const { return m_nLightSamples; }

	// Received.
	float m_SpreadSpeed = 15.0f;
	float m_Speed = 120.0f;
	float m_StartSize = 10.0f;
	float m_EndSize = 25.0f;
	float m_Rate = 26.0f;
	float m_JetLength = 80.0f;
	int m_bEmit = 1;
	bool m_bFaceLeft = false;
	int m_nType = 0;
	int m_spawnflags = 0;

	// Client side.
	float m_flJetLifetime = 0.0f;
	Vector m_LightRamp[kRampPoints];
	Vector m_vecLastLightOrigin{1e24f, 1e24f, 1e24f};
	QAngle m_angLastLightAngles{1e24f, 1e24f, 1e24f};
	CParticleMgr* m_pParticleMgr = nullptr;
	PMaterialHandle m_hMaterial = nullptr;
	float m_flParticleSpawnInterval = 0.0f;
	float m_flTimeUntilNextParticle = 0.0f;

private:
	int m_nLightSamples = 0;
};
