#pragma once
// "prop_vehicle_apc": the armoured car an NPC drives and fights from. A turret
// machine gun fires bursts on the attack button, a launcher fires salvos of
// guided rockets on the second attack button; the rockets home on a hidden
// laser dot the car keeps on its rocket target. Only blast and boat-gun damage
// hurt it; each quarter of its health lost shows smoke and explosions, and it
// dies in stages: fireballs, four wild rockets, then six burning chunks.
#include "server/vehicles/prop_vehicle.h"

class CPropAPC : public CPropVehicleDriveable
{
public:
	QV_CLASS(CPropAPC, CPropVehicleDriveable);
	DATA_DECLARE();

	static constexpr float kMaxAttackRange = 5500.0f;
	static constexpr int kBurstShots = 10;
	static constexpr int kSalvoRockets = 5;
	static constexpr int kDyingRockets = 4;
	static constexpr int kMaxSmokeTrails = 4;
	static constexpr int kChunkCount = 6;
	// The sideways tilt of each rocket in turn.
	static const float kRocketSideFactors[6];

	CPropAPC();

	const char* GetTracerType() override { return "HelicopterTracer"; }
	void Spawn() override;
	void Precache() override;
	void Activate() override;
	int Restore(IRestore& restore) override;
	void Think() override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void UpdateOnRemove() override;
	void DoImpactEffect(TraceResult& trace, int damageType) override;
	Vector EyePosition() override;
	void CreateServerVehicle() override;
	void DriveVehicle(float frameTime, CUserCmd* command, int buttonsPressed, int buttonsReleased) override;
	void ProcessMovement(CBasePlayer* player, PlayerMoveData* move) override;

	// Turns the gun so that its barrel line passes through the point.
	void AimPrimaryWeapon(const Vector& point);
	// The rockets' target; the laser dot sits on it (and is off without one).
	void AimSecondaryWeaponAt(CBaseEntity* target);
	float MaxAttackRange() const { return kMaxAttackRange; }

	void FireMachineGun();
	void DoMuzzleFlash();
	void FireRocket();
	void CreateDangerSounds();
	void CreateAPCLaserDot();
	bool ShouldTriggerDamageEffect(int oldHealth, int stages) const;
	void AddSmokeTrail(const Vector& position);
	void ExplodeAndThrowChunk(const Vector& position);
	void FireDyingRocket();
	void BreakIntoChunks();
	void InputDestroy(InputData& data);
	void InputFireMissileAt(InputData& data);

	bool IsInFiringCone() const { return m_bInFiringCone; }
	CBaseEntity* GetRocketTarget() const { return m_hRocketTarget.Get(); }
	CBaseEntity* GetSpecificRocketTarget() const { return m_hSpecificRocketTarget.Get(); }
	CBaseEntity* GetLaserDot() const { return m_hLaserDot.Get(); }
	float MachineGunTime() const { return m_flMachineGunTime; }
	float RocketTime() const { return m_flRocketTime; }
	int MachineGunBurstLeft() const { return m_iMachineGunBurstLeft; }
	int RocketSalvoLeft() const { return m_iRocketSalvoLeft; }
	int SmokeTrailCount() const { return m_nSmokeTrailCount; }
	int RocketSide() const { return m_nRocketSide; }
	const Vector& GetBarrelPos() const { return m_vecBarrelPos; }

	bool m_bInFiringCone = false;

private:
	// A gib thrown from the point, burning for its lifetime (gibs of the death use the short random values).
	void ThrowBurningGib(const Vector& origin, bool deathGib);

	float m_flDangerSoundTime = 0.0f;
	float m_flHandbrakeTime = 0.0f;
	bool m_bInitialHandbrake = false;
	int m_nSmokeTrailCount = 0;
	float m_flMachineGunTime = 0.0f;
	int m_iMachineGunBurstLeft = kBurstShots;
	EHANDLE m_hRocketTarget;
	int m_iRocketSalvoLeft = kSalvoRockets;
	float m_flRocketTime = 0.0f;
	int m_nRocketSide = 0;
	EHANDLE m_hSpecificRocketTarget;
	string_t m_strMissileHint = STRING_NONE;
	COutputEvent m_OnDeath;
	COutputEvent m_OnFiredMissile;

	int m_nRocketAttachment = 0;
	int m_nMachineGunMuzzleAttachment = 0;
	int m_nMachineGunBaseAttachment = 0;
	Vector m_vecBarrelPos;
	EHANDLE m_hLaserDot;
};
