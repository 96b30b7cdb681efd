#pragma once
// The concussive blast: a one-shot burst, ring and dissolving blast damage at a
// point, facing away from the struck surface.
#include "brodel1/math/vector.h"
#include "server/entity/baseentity.h"

class CConcussiveBlast : public CBaseEntity
{
public:
	QV_CLASS(CConcussiveBlast, CBaseEntity);
	DATA_DECLARE();

	void Precache() override;
	void Spawn() override;
	// Sends the burst and the ring, deals the damage and removes the blast.
	void Discharge(float magnitude);

	int32_t m_nRingSpriteIndex = 0;
};

void SpawnConcussiveBlast(const Vector& origin, const Vector& surfaceNormal, CBaseEntity* owner, float magnitude);
