#pragma once
// The hand grenade on a fuse that players and soldiers throw: a physics object
// with a red glow and trail, blipping faster once NPCs have been warned.
#include "server/animation/basegrenade.h"
#include "server/entry/util_trace.h"

class CSprite;
class CSpriteTrail;

class CGrenadeFrag : public CBaseGrenade
{
public:
	QV_CLASS(CGrenadeFrag, CBaseGrenade);
	DATA_DECLARE();

	void Precache() override;
	void Spawn() override;
	void OnRestore() override;
	bool CreateVPhysics() override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void VPhysicsUpdate(IPhysicsObject* physics) override;

	void DelayThink();
	void SetFuseTimes(float detonateDelay, float warnDelay);

	CHandle<CSprite> m_pMainGlow;
	CHandle<CSpriteTrail> m_pGlowTrail;
	float m_flNextBlipTime = 0.0f;
	bool m_inSolid = false;

private:
	void CreateEffects();
};

// Thrown at position with that velocity and spin; goes off timer seconds from now.
CBaseGrenade* CreateFragGrenade(const Vector& position, const QAngle& angles, const Vector& velocity,
								const Vector& angularImpulse, CBaseCombatCharacter* owner, float timer);

// Hits what the new collision group meets that the previous one passed through.
class CTraceFilterCollisionGroupDelta : public CTraceFilter
{
public:
	CTraceFilterCollisionGroupDelta(const IHandleEntity* passEntity, int previousGroup, int newGroup)
		: m_pPassEnt(passEntity), m_previousGroup(previousGroup), m_newGroup(newGroup)
	{
	}
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;

private:
	const IHandleEntity* m_pPassEnt;
	int m_previousGroup;
	int m_newGroup;
};
