#pragma once
// The rifle's contact grenade: launched from the submachine gun, armed after a
// moment or by touching another fighter, it goes off on contact, at rest or on
// landing, and warns NPCs ahead of its flight with a growing danger sound.
#include "server/animation/basegrenade.h"

class CGrenadeAR2 : public CBaseGrenade
{
public:
	QV_CLASS(CGrenadeAR2, CBaseGrenade);
	DATA_DECLARE();

	void Precache() override;
	void Spawn() override;
	// Other modules call this by its decorated name: it stays exported.
	__attribute__((visibility("default"))) void Detonate() override;

	void GrenadeAR2Think();
	void GrenadeAR2Touch(CBaseEntity* other);

	EHANDLE m_hSmokeTrail;
	float m_fSpawnTime = 0.0f;
	float m_fDangerRadius = 0.0f;
};
