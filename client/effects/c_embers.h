#pragma once
// Embers: a brush volume that keeps spawning glowing sparks at random points of
// its model, drifting along its facing, slowing, wandering and darkening to black.
#include "client/effects/particles_simple.h"
#include "client/entry/c_baseentity.h"

class CEmberEmitter final : public CSimpleEmitter
{
public:
	explicit CEmberEmitter(const char* debugName) : CSimpleEmitter(debugName) {}
	static CSmartPtr<CEmberEmitter> Create(const char* debugName);

	// Slows by a unit a second and wanders a little.
	void UpdateVelocity(SimpleParticle* particle, float timeDelta) override;
	// The particle's colour fading linearly to black at its die time.
	Vector UpdateColor(const SimpleParticle* particle) override;
};

class C_Embers : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	const char* GetNetworkClassName() const override { return "C_Embers"; }
	C_Embers();
	~C_Embers() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	bool ShouldDraw() override { return true; }
	bool Simulate() override;

	// Runs the spawn timer over a frame of that length; answers the embers made.
	int SpawnForFrame(float frameTime);
	// One ember at a random point of the model's bounds; false when none was made.
	bool SpawnEmber();
	int EmberCount() { return m_pEmitter->GetBinding().GetNumActiveParticles(); }

	int m_nDensity = 0;
	int m_nLifetime = 0;
	int m_nSpeed = 0;
	bool m_bEmit = false;

	CSmartPtr<CEmberEmitter> m_pEmitter;
	PMaterialHandle m_hMaterial = nullptr;
	float m_flSpawnInterval = -1.0f;
	float m_flSpawnTimer = 0.0f;
};
