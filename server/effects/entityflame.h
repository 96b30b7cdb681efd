#pragma once
// The fire and dissolve effect entities an animated entity asks for. They
// cannot be made yet: Create answers null and the callers carry on without
// the effect.
// Stand-in: waits for "entityflame", "env_entity_dissolver".
#include "server/entity/baseentity.h"

class CEntityFlame : public CBaseEntity
{
public:
	QV_CLASS(CEntityFlame, CBaseEntity);
	// A flame attached to the entity, burning along its hitboxes when asked.
	static CEntityFlame* Create(CBaseEntity* target, bool useHitboxes = true);
	void SetLifetime(float seconds) { m_flLifetime = seconds; }

	float m_flSize = 0.0f;
	float m_flLifetime = 0.0f;
};

class CEntityDissolve : public CBaseEntity
{
public:
	QV_CLASS(CEntityDissolve, CBaseEntity);
	// Reports through ragdollCreated whether a ragdoll was made for the dissolve.
	static CEntityDissolve* Create(CBaseEntity* target, const char* materialName, float startTime, int dissolveType,
								   bool* ragdollCreated);
};
