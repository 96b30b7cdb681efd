#pragma once
// The missile silos and the guns that shoot missiles down.
// "npc_launcher": an invisible emplacement that, while on, fires a homing grenade
// (or one that follows a path) at the best enemy within its range band every
// launch delay. "npc_missiledefense": a twin-barrelled gun that swivels toward
// missiles, leads them by half a second and shoots them down.
#include "server/ai/ai_basenpc.h"

constexpr int SF_LAUNCHER_CHECK_LOS = 0x10000;

class CNPC_Launcher : public CAI_BaseNPC
{
public:
	QV_CLASS(CNPC_Launcher, CAI_BaseNPC);
	DATA_DECLARE();

	void Spawn() override;
	void Precache() override;
	int DrawDebugTextOverlays() override;
	int Classify() override { return 0; }
	bool FInViewConeEntity(CBaseEntity*) override { return true; }
	bool IsValidEnemy(CBaseEntity* entity) override;

	void LauncherThink();
	void LaunchMissile(CBaseEntity* enemy);
	void StartLaunching();

	void InputTurnOn(InputData& data);
	void InputTurnOff(InputData& data);
	void InputLOSCheckOn(InputData& data);
	void InputFireOnce(InputData& data);
	void InputSetEnemy(InputData& data);
	void InputClearEnemy(InputData& data);

	int HomingStrength() const { return m_nHomingStrength; }
	float MinAttackDist() const { return m_flMinAttackDist; }
	float MaxAttackDist() const { return m_flMaxAttackDist; }

private:
	int m_nStartOn = 0;
	string_t m_sMissileModel = STRING_NONE;
	string_t m_sLaunchSound = STRING_NONE;
	string_t m_sFlySound = STRING_NONE;
	int m_nSmokeTrail = 0;
	bool m_bSmokeLaunch = false;
	int m_nLaunchDelay = 0;
	float m_flLaunchSpeed = 0.0f;
	string_t m_sPathCornerName = STRING_NONE;
	float m_flHomingSpeed = 0.0f;
	int m_nHomingStrength = 0;
	float m_flHomingDelay = 0.0f;
	float m_flHomingRampUp = 0.0f;
	float m_flHomingDuration = 0.0f;
	float m_flHomingRampDown = 0.0f;
	float m_flMinAttackDist = 0.0f;
	float m_flMaxAttackDist = 0.0f;
	float m_flSpinMagnitude = 0.0f;
	float m_flSpinSpeed = 0.0f;
	float m_flDamage = 0.0f;
	float m_flDamageRadius = 0.0f;
	float m_flMissileGravity = 0.0f;
	COutputEvent m_OnLaunch;
};

class CNPC_MissileDefense : public CAI_BaseNPC
{
public:
	QV_CLASS(CNPC_MissileDefense, CAI_BaseNPC);
	DATA_DECLARE();

	~CNPC_MissileDefense() override;
	void Spawn() override;
	void Precache() override;
	int Classify() override { return 0; }
	void OnKilled(const CTakeDamageInfo& info) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	void UpdateOnRemove() override;
	void RunAI() override;
	void SetAim() override { AimGuns(); }
	int GetSoundInterests() override { return 0; }
	float MaxYawSpeed() override { return 90.0f; }

	Vector LeadPosition(CBaseEntity* target);
	Vector GetGunDirection();
	void AimGuns();
	void FireGuns();
	void Gib();

	int AmmoLoaded() const { return m_iAmmoLoaded; }
	float ReloadedTime() const { return m_flReloadedTime; }
	const Vector& GunAngles() const { return m_vGunAng; }
	void SetGunAngles(float pitch, float yaw);

private:
	int m_iAmmoLoaded = 0;
	float m_flReloadedTime = 0.0f;
	Vector m_vGunAng;
};
