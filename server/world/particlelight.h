#pragma once
// "env_particlelight": a light that particle systems read (the smoke stack
// named by "PSName"); it does nothing itself.
#include "server/entity/pointentity.h"

class CParticleLight : public CServerOnlyPointEntity
{
public:
	QV_CLASS(CParticleLight, CServerOnlyPointEntity);
	DATA_DECLARE();

	float m_flIntensity = 5000.0f;
	Vector m_vColor{1.0f, 0.0f, 0.0f}; // 0..255 each
	string_t m_PSName;
	bool m_bDirectional = false;
};
