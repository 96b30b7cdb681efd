#pragma once
// A dust volume: motes drift and pulse inside a brush, drawn only near the
// viewer, fading out towards the far distance.
#include "client/effects/particles_simple.h"
#include "client/entry/c_baseentity.h"
#include "shared/entity/entity_consts.h"

class C_Func_Dust;

struct DustParticle : public Particle
{
	Vector m_vVelocity;
	float m_flLifetime;
	float m_flDieTime;
	float m_flSize;
	color32 m_Color;
};

// How a mote shows at view depth viewZ (negative ahead): false beyond the far distance, else
// its alpha (0..255), pulsing over its life unless frozen and fading to nothing at the far
// distance.
bool DustMoteAlpha(const DustParticle& mote, bool frozen, float viewZ, float farDistance, float* alpha);

class CDustEffect : public CParticleEffect
{
public:
	CDustEffect() : CParticleEffect("C_Func_Dust") { SetDynamicallyAllocated(false); }
	~CDustEffect() override = default;
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;

	C_Func_Dust* m_pDust = nullptr;
};

enum
{
	DUSTFLAGS_ON = 0x1,
	DUSTFLAGS_SCALEMOTES = 0x2,
	DUSTFLAGS_FROZEN = 0x4,
};

class C_Func_Dust : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_Func_Dust();
	const char* GetNetworkClassName() const override { return "C_Func_Dust"; }
	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;
	bool ShouldDraw() override { return false; }

	// One mote at a point inside the volume.
	void SpawnMote();
	int MoteCount() { return m_Effect.GetBinding().GetNumActiveParticles(); }

	color32 m_Color;
	int m_SpawnRate = 0;
	float m_flSizeMin = 0.0f;
	float m_flSizeMax = 0.0f;
	int m_SpeedMax = 0;
	int m_LifetimeMin = 0;
	int m_LifetimeMax = 0;
	int m_DistMax = 0;
	unsigned char m_DustFlags = 0;
	CDustEffect m_Effect;
	PMaterialHandle m_hMaterial = nullptr;
	float m_flSpawnInterval = -1.0f;
	float m_flSpawnTimer = 0.0f;
};
