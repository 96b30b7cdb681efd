#pragma once
// The mortar gun and its shell: the shell falls out of the sky on a fixed
// schedule along beams that brighten as it comes, warns NPCs and then players,
// and explodes where it lands.
#include "server/entity/sendprop.h"
#include "server/weapons/func_tank.h"

class CBeam;

class CFuncTankMortar : public CFuncTank
{
public:
	QV_CLASS(CFuncTankMortar, CFuncTank);
	DATA_DECLARE();

	void Precache() override;
	void Spawn() override;
	void SetNextAttack(float time) override;
	void TryFire(const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker) override;
	void Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker) override;
	void ShootGun();
	void InputShootGun(InputData& data);
	void InputFireAtWill(InputData& data);
	// Where a shell aimed at the target should come down; false when there is nothing to aim at.
	bool MortarAimPoint(Vector* point);

	int m_Magnitude = 0;
	float m_fireDelay = 0.0f;
	string_t m_fireStartSound = STRING_NONE;
	string_t m_incomingSound = STRING_NONE;
	float m_flWarningTime = 0.0f;
	float m_flFireVariance = 0.0f;
	bool m_fLastShotMissed = false;
	CBaseEntity* m_pAttacker = nullptr;
};

class CMortarShell : public CBaseEntity
{
public:
	QV_CLASS(CMortarShell, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	static CMortarShell* Create(const Vector& barrel, const Vector& landing, const Vector& descent, float flightTime,
								float warningTime, string_t warnSound);
	void Precache() override;
	void Spawn() override;
	void UpdateOnRemove() override;
	int UpdateTransmitState() override;

	void FlyThink();
	void FadeThink();
	void Impact();
	// The beams at a point of the flight (f from 0 at the firing to 1 at the impact)...
	void ShowFlight(float f);
	// ...and while they fade after it (a from 1 down to 0).
	void ShowFade(float a);
	CBeam* Beam(int index) const;

	float m_flImpactTime = 0.0f;
	float m_flFadeTime = 0.0f;
	float m_flWarnTime = 0.0f;
	float m_flNPCWarnTime = 0.0f;
	string_t m_warnSound = STRING_NONE;
	int m_iSpriteTexture = 0;
	bool m_bHasWarned = false;
	float m_flLifespan = 0.0f;
	Vector m_vecFiredFrom{0.0f, 0.0f, 0.0f};
	Vector m_vecFlyDir{0.0f, 0.0f, 0.0f};
	float m_flSpawnedTime = 0.0f;
	EHANDLE m_pBeamEffect[4];
	float m_flRadius = 0.0f;
	Vector m_vecSurfaceNormal{0.0f, 0.0f, 1.0f};
};
