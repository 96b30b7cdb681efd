#pragma once
// The AR2 explosion cloud that game code creates at a point and leaves to burn out.
#include "server/effects/particle_entity.h"

class AR2Explosion : public CBaseParticleEntity
{
public:
	QV_CLASS(AR2Explosion, CBaseParticleEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// Null when it cannot be made (or is not an AR2 explosion with a network slot).
	static AR2Explosion* CreateAR2Explosion(const Vector& position);
	// Keeps at most 254 characters; null changes nothing.
	void SetMaterialName(const char* name);

	char m_szMaterialName[255] = "";
};
