#pragma once
// The server's sparks event: a burst at a point, as the effects interface makes it.
#include "client/effects/c_te_particlesystem.h"
#include "brodel1/math/vector.h"

class C_TESparks : public C_TEParticleSystem
{
public:
	const char* GetNetworkClassName() override { return "C_TESparks"; }
	ClientClass* GetClientClass() override;
	void PostDataUpdate(DataUpdateKind updateType) override;

	int m_nMagnitude = 0;
	int m_nTrailLength = 0;
	Vector m_vecDir{0.0f, 0.0f, 0.0f};
};

