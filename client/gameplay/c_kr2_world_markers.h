#pragma once
// Three small networked entities whose client side is all there is of them: a
// starfield streaming sparks at the viewer, the glowing mark where a mortar shell
// will land, and a body drawn as a given player's.
#include "client/animation/c_baseanimating.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/particles_simple.h"
#include "client/entry/c_baseentity.h"

class C_EnvStarfield : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;

	CSmartPtr<CTrailParticles> m_pStreakEmitter;
	bool m_bOn = false;
	float m_flDensity = 1.0f;
	float m_flStreakBacklog = 0.0f;
};

class C_MortarShell : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	void OnDataChanged(DataUpdateKind updateType) override;
	int DrawModel(int flags) override;
	int ChooseRenderGroup() override { return 1; }

	// The mark's size and strength at a game time: growing through the warning, fading a
	// second after it.
	void MarkAt(float now, float* size, float* strength) const;

	CSmartPtr<CSimpleEmitter> m_pSparkEmitter;
	float m_flEmitInterval = -1.0f;
	float m_flEmitCountdown = 0.0f;
	float m_flLifespan = 0.0f;
	float m_flRadius = 0.0f;
	float m_flStartTime = 0.0f;
	Vector m_vecSurfaceNormal{0.0f, 0.0f, 1.0f};

private:
	bool AddSpark(bool warning, float strength, float fraction);
};

class C_Corpse : public C_BaseAnimating
{
public:
	QV_CLIENT_CLASS();
	int DrawModel(int flags) override;

	int m_nReferencePlayer = 0;
};
