#pragma once
// A beam bent through a control point that scrolls its texture, and a
// three-second fireball grown from fifty drifting emitters.
#include "client/effects/c_baseparticleentity.h"

class C_QuadraticBeam : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	const char* GetNetworkClassName() const override { return "C_QuadraticBeam"; }
	bool ShouldDraw() override { return true; }
	// Around its three points only, relative to the render origin.
	void GetRenderBounds(Vector& mins, Vector& maxs) override;
	int DrawModel(int flags) override;

	Vector m_targetPosition{0.0f, 0.0f, 0.0f};
	Vector m_controlPosition{0.0f, 0.0f, 0.0f};
	float m_scrollRate = 0.0f;
	float m_flWidth = 0.0f;
};

class C_MovieExplosion : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	QV_CLIENT_CLASS();
	const char* GetNetworkClassName() const override { return "C_MovieExplosion"; }
	static constexpr int kEmitters = 50;
	static constexpr float kDuration = 3.0f;

	void OnDataChanged(DataUpdateKind updateType) override;
	void Start(CParticleMgr* particleMgr, IPrototypeArgAccess* args) override;
	void Update(float timeDelta) override;
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;

	struct Emitter
	{
		Vector m_Pos;
		Vector m_Velocity;
		float m_flSpawnInterval = -1.0f;
		float m_flSpawnTimer = 0.0f;
	};
	Emitter m_Sources[kEmitters];
	float m_flElapsed = 0.0f;
	float m_flGlowAlpha = 0.0f;
	PMaterialHandle m_hBallMaterial = nullptr;
	CParticleMgr* m_pParticleMgr = nullptr;
	int m_nEmitted = 0; // fireballs added so far
};
