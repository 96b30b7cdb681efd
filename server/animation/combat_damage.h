#pragma once
// Damage that combat characters deal around them: the melee sweep's trace
// filter, which hurts what the sweep passes through, and the area damage of
// explosions.
#include "server/entry/takedamageinfo.h"
#include "server/entry/util_trace.h"

class CBaseCombatCharacter;

// Damages each entity the sweep touches. A combat character stops the sweep
// only when the attacker hates it (or any character may be hit); anything
// else is damaged and the sweep goes on.
class CTraceFilterMelee : public CTraceFilter
{
public:
	CTraceFilterMelee(const IHandleEntity* passEntity, int collisionGroup, const CTakeDamageInfo* damage,
					  float forceScale, bool damageAnyNPC)
		: m_pPassEnt(passEntity), m_collisionGroup(collisionGroup), m_pDamage(damage), m_flForceScale(forceScale),
		  m_bDamageAnyNPC(damageAnyNPC)
	{
	}
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;
	CBaseEntity* GetHitEntity() const { return m_pHit; }

private:
	const IHandleEntity* m_pPassEnt;
	int m_collisionGroup;
	const CTakeDamageInfo* m_pDamage;
	CBaseEntity* m_pHit = nullptr;
	float m_flForceScale;
	bool m_bDamageAnyNPC;
};

// The rules' area damage, then for blasts a combat sound NPCs hear at the source.
void RadiusDamage(const CTakeDamageInfo& info, const Vector& source, float radius, int classToIgnore,
				  CBaseEntity* entityToIgnore);
