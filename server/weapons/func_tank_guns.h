/*
 * Declares the gun classes that CFuncTank's shared aiming and control code drives. Map keys fill
 * their settings, Precache, Spawn and Activate ready the sounds and partner entities, and Fire
 * then does the shooting. Partners such as the laser, the dot and the barrel volume are held
 * through handles, so one that has vanished reads as null and is checked for at use. The looping
 * sound and the laser dot belong to their guns and go away with them.
 */
#pragma once
// The kinds of mounted gun, each replacing what a shot is.
#include "server/weapons/func_tank.h"

class CEnvLaser;
class CSoundPatch;

class CFuncTankGun : public CFuncTank
{
public:
	QV_CLASS(CFuncTankGun, CFuncTank);
	void Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker) override;
};

class CFuncTankPulseLaser : public CFuncTankGun
{
public:
	QV_CLASS(CFuncTankPulseLaser, CFuncTankGun);
	DATA_DECLARE();
	void Precache() override;
	void Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker) override;

	float m_flPulseSpeed = 0.0f;
	float m_flPulseWidth = 0.0f;
	color32 m_flPulseColor{255, 255, 255, 255};
	float m_flPulseLife = 0.0f;
	float m_flPulseLag = 0.0f;
	string_t m_sPulseFireSound = STRING_NONE;
};

class CFuncTankLaser : public CFuncTank
{
public:
	QV_CLASS(CFuncTankLaser, CFuncTank);
	DATA_DECLARE();
	void Activate() override;
	void Think() override;
	void Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker) override;
	CEnvLaser* GetLaser();

	string_t m_iszLaserName = STRING_NONE;
	EHANDLE m_pLaser;
	// Time of the last shot; the beam goes out at the first think after it.
	float m_laserTime = 0.0f;
};

class CFuncTankRocket : public CFuncTank
{
public:
	QV_CLASS(CFuncTankRocket, CFuncTank);
	DATA_DECLARE();
	void Precache() override;
	float GetShotSpeed() override { return m_flRocketSpeed; }
	void Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker) override;

	float m_flRocketSpeed = 0.0f;
};

class CFuncTankAirboatGun : public CFuncTank
{
public:
	QV_CLASS(CFuncTankAirboatGun, CFuncTank);
	DATA_DECLARE();
	~CFuncTankAirboatGun() override;
	void Precache() override;
	void Spawn() override;
	void Activate() override;
	Vector GetBarrelWorldPosition() override;
	void DoMuzzleFlash() override;
	const char* GetTracerType() override;
	void DoImpactEffect(TraceResult& trace, int damageType) override;
	void Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker) override;
	void PlayerFireFrame() override;
	// PlayerFireFrame stops the loop only while a player holds the gun, so letting go with the
	// button down has to stop it here.
	void OnControlLost() override { StopFiringSound(); }
	void StartFiringSound();
	void StopFiringSound();

	// Owned by the gun and may be null, in which case the start and stop calls do nothing.
	CSoundPatch* m_pGunFiringSound = nullptr;
	// A shot at or after this time is a heavy one.
	float m_flNextHeavyShotTime = 0.0f;
	bool m_bIsFiring = false;
	string_t m_iszAirboatGunModel = STRING_NONE;
	float m_flLastImpactEffectTime = -1.0f;
	EHANDLE m_hAirboatGunModel;
	int m_nAirboatMuzzleAttachment = 0;
};

class CFuncTankAPCRocket : public CFuncTank
{
public:
	QV_CLASS(CFuncTankAPCRocket, CFuncTank);
	DATA_DECLARE();
	void Precache() override;
	void Spawn() override;
	void Think() override;
	void UpdateOnRemove() override;
	float GetShotSpeed() override { return m_flRocketSpeed; }
	void Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker) override;
	int Restore(IRestore& restore) override;
	void FireDyingRocket();
	void InputDeathVolley(InputData& data);

	float m_flRocketSpeed = 0.0f;
	EHANDLE m_hLaserDot;
	// Place of the next rocket in the tilt table, 0 to 5. It runs on from one volley to the next.
	int m_nSide = 0;
	// Rockets in a volley; m_nBulletCount counts down from it.
	int m_nBurstCount = 0;
	// Set by the DeathVolley input; only Spawn clears it.
	bool m_bDying = false;
};

class CFuncTankPhysCannister : public CFuncTank
{
public:
	QV_CLASS(CFuncTankPhysCannister, CFuncTank);
	DATA_DECLARE();
	void Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker) override;

	string_t m_iszBarrelVolume = STRING_NONE;
	EHANDLE m_hBarrelVolume;
};
