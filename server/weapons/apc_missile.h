#pragma once
// The armoured car's rocket: a missile that leads a target, climbs and
// flattens out when far away, turns hard at first and less as it closes in,
// and that map hint volumes can send toward a target of their own. Live ones
// are kept in a list the boat's gun searches to shoot them down.
#include "server/weapons/weapon_rpg.h"

class CAPCMissile : public CMissile
{
public:
	QV_CLASS(CAPCMissile, CMissile);
	DATA_DECLARE();

	CAPCMissile();
	~CAPCMissile() override;
	// Null when no missile could be made: callers skip the rocket.
	static CAPCMissile* Create(const Vector& origin, const QAngle& angles, const Vector& velocity, CBaseEntity* owner);

	int Classify() override { return 9; }
	void SpawnExplosion() override;
	void ComputeSeekPoint(CLaserDot* dot, Vector& point, float& rate) override;
	int ShootDownHealth() override { return m_iMaxHealth - 25; }

	void StartSeeking();
	void AugerAfter(float delay);
	void ExplodeAfter(float delay);
	void InitFlight();
	// Kept as the missile's own pooled copy: the caller's text may not outlive it.
	void SetGuidanceHint(const char* name);
	void SetSpecificTarget(CBaseEntity* target) { m_hSpecificTarget = target; }
	void ComputeLeadPosition(const Vector& shooter, CBaseEntity* target, Vector& point);

	void BeginSeekThink();
	void AugerStartThink();
	void ExplodeThink();
	void APCMissileTouch(CBaseEntity* other);

	float m_flReachedTargetTime = 0.0f;
	float m_flIgnitionTime = 0.0f;
	bool m_bGuidingDisabled = false;
	float m_flLastHomingSpeed = 0.0f;
	EHANDLE m_hSpecificTarget;
	string_t m_strHint = STRING_NONE;
	CAPCMissile* m_pNext = nullptr;
};

extern CEntityClassList<CAPCMissile> g_APCMissileList;

// The newest solid APC missile within the angle (degrees) of the unit direction from the origin.
CAPCMissile* FindAPCMissileInCone(const Vector& origin, const Vector& direction, float angle);

class CInfoAPCMissileHint : public CBaseEntity
{
public:
	QV_CLASS(CInfoAPCMissileHint, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override;
	void Activate() override;
	void UpdateOnRemove() override;

	static CBaseEntity* FindHintTarget(CBaseEntity* missile, string_t hintName, const Vector& aimPoint,
									   const Vector& aimVelocity);

	EHANDLE m_hTarget;
};
