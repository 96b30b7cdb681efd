#pragma once
// Fading particles sprinkled over the hitboxes (or the box) of the entity a
// trail is attached to, 150 a second, optionally only where they fall inside
// another entity.
#include "client/effects/c_baseparticleentity.h"
#include "client/view/particletrailinfo.h"

class C_EntityParticleTrail : public C_BaseParticleEntity
{
public:
	QV_CLIENT_CLASS();
	C_EntityParticleTrail();
	~C_EntityParticleTrail() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	void Update(float timeDelta) override;
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;

	int m_iMaterialName = 0;
	EntityParticleTrailInfo_t m_Info;
	CHandleBase m_hConstraintEntity;

	float EmitInterval() const { return m_flEmitInterval; }
	float TimeToNextParticle() const { return m_flTimeToNextParticle; }

private:
	// One particle at a random point of the box: none outside the constraint or when the pool refuses.
	void AddParticle(float lifetime, const Vector& mins, const Vector& maxs, const Matrix3x4& frame);

	PMaterialHandle m_hMaterial = nullptr;
	float m_flEmitInterval = -1.0f;
	float m_flTimeToNextParticle = 0.0f;
	CParticleMgr* m_pParticleMgr = nullptr;
};
