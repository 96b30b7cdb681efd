#pragma once
// The concussive explosion as it arrives: it pushes the client's ragdolls near
// it (when it has both a radius and a magnitude) and plays its burst.
#include "client/effects/c_te_particlesystem.h"

class C_TEConcussiveExplosion : public C_TEParticleSystem
{
public:
	const char* GetNetworkClassName() override { return "C_TEConcussiveExplosion"; }
	ClientClass* GetClientClass() override;
	void PostDataUpdate(DataUpdateKind updateType) override;

	Vector m_vecNormal{0.0f, 0.0f, 0.0f};
	float m_flScale = 0.0f;
	int m_nRadius = 0;
	int m_nMagnitude = 0;
};
