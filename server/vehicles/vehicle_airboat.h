#pragma once
// "prop_vehicle_airboat": the fan boat. It has its own engine, fan and water
// sound loops, a rapid-fire gun fed from a pool that recharges while the gun
// rests, a speed gauge and a spinning propeller on the model, a dampened
// driver's view, the water level under it for the client, and kills a driver
// crushed under it.
#include "server/vehicles/prop_vehicle.h"

class CSoundEnvelopeController;
class CSoundPatch;
struct contactstress_t;

class CPropAirboat : public CPropVehicleDriveable
{
public:
	QV_CLASS(CPropAirboat, CPropVehicleDriveable);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// The entity flag that keeps a helicopter's rotor wash from pushing the boat.
	static constexpr int kNoRotorWashPush = 0x200000;
	static constexpr float kAmmoPerGunStep = 1.0f / 3.0f;

	CPropAirboat();
	~CPropAirboat() override;

	const char* GetTracerType() override;
	void Spawn() override;
	void Precache() override;
	void Activate() override;
	int ObjectCaps() override;
	void OnRestore() override;
	void Think() override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void UpdateOnRemove() override;
	void StopLoopingSounds() override;
	void DoImpactEffect(TraceResult& trace, int damageType) override;
	Vector BodyTarget(const Vector& source, bool noisy = true) override;
	Vector GetSmoothedVelocity() override;
	void VPhysicsUpdate(IPhysicsObject* physics) override;
	void VPhysicsFriction(IPhysicsObject* object, float energy, int surfaceProps, int surfacePropsHit) override;
	bool ShouldEmitWaterImpacts() override;
	void DampenEyePosition(Vector& eye, QAngle& angles) override;
	void DampenForwardMotion(Vector& eye, QAngle& angles, float dt);
	void DampenUpMotion(Vector& eye, QAngle& angles, float dt);
	void DriveVehicle(float frameTime, CUserCmd* command, int buttonsPressed, int buttonsReleased) override;
	bool IsOccupied() override { return true; }
	void FinishEntryExitAnimation(bool exiting) override;
	virtual void DoMuzzleFlash();

	// IDrivableVehicle
	void ProcessMovement(CBasePlayer* player, PlayerMoveData* move) override;
	void EnterVehicle(CBaseCombatCharacter* passenger) override;
	void PreExitVehicle(CBaseCombatCharacter* passenger, int role) override;
	void ExitVehicle(int role) override;
	bool AllowBlockedExit(CBaseCombatCharacter*, int) override { return false; }

	// Whether a helicopter's rotor wash may push the boat ("StartRotorWashForces"
	// and "StopRotorWashForces" switch it).
	bool AcceptsRotorWashForces() const { return !IsEFlagSet(kNoRotorWashPush); }

	void InputEnableGun(InputData& data);
	void InputStartRotorWashForces(InputData& data);
	void InputStopRotorWashForces(InputData& data);
	void InputExitVehicle(InputData& data);

	void CreateSounds();
	void UpdateSound();
	void UpdateGunState(CUserCmd* command);
	void FireGun();
	void AimGun(const Vector& target);
	Vector GetGunAimTarget();
	void RemoveAmmo(float amount);
	void RechargeAmmo();
	void UpdatePropeller();
	void UpdateGauge();
	void CreateDangerSounds();
	void HeadlightTurnOn();
	void HeadlightTurnOff();
	// 1000 when the stress on the boat's physics object may kill the driver, else 0.
	float CalculatePhysicsStressDamage(IPhysicsObject* physics);
	void ApplyStressDamage(IPhysicsObject* physics);
	// The rule on its own: the received stress of a contact record whose flag is set.
	static float StressDamage(const contactstress_t& stress, uint16_t callbackFlags);
	// The water level from what the boat's box met below its top: 2 for contents
	// with bit 0x10, 1 for other water, 0 for none.
	static int WaterLevelFor(bool hitWater, int contents);

	int GetAmmoCount() const { return m_nAmmoCount; }
	void SetAmmoCount(int count) { NetworkSet(m_nAmmoCount, count); }
	int GetGunState() const { return m_nGunState; }
	float GetNextHeavyShotTime() const { return m_flNextHeavyShotTime; }
	float GetAimYaw() const { return m_aimYaw; }
	float GetAimPitch() const { return m_aimPitch; }
	bool IsUnableToFire() const { return m_bUnableToFire; }
	int GetExactWaterLevel() const { return m_nExactWaterLevel; }
	const Vector& GetPhysVelocity() const { return m_vecPhysVelocity; }
	float GetSpinRate() const { return m_flSpinRate; }
	int GetNumberOfEntries() const { return m_iNumberOfEntries; }
	CBaseEntity* GetAvoidSphere() const { return m_hAvoidSphere.Get(); }
	CSoundPatch* GetGunSound() const { return m_pGunFiringSound; }
	CSoundPatch* GetEngineSound() const { return m_pEngineSound; }

protected:
	QV_SEND_TABLE_ACCESS(DT_PropAirboat);
	void UpdateWeaponSound();
	void UpdateEngineSound(CSoundEnvelopeController& controller, float speedFraction);
	void UpdateFanSound(CSoundEnvelopeController& controller, float speedFraction);
	void UpdateWaterSound(CSoundEnvelopeController& controller, float speedFraction);
	float SpeedFraction();
	// The boat's physics object switched to the boat's own handling (also after a restore).
	void SetUpPhysicsObject();

	Vector m_vecLastEyePos;
	Vector m_vecLastEyeTarget;
	Vector m_vecEyeSpeed;
	float m_aimYaw = 0.0f;
	float m_aimPitch = 0.0f;
	float m_flChargeRemainder = 0.0f;
	float m_flDrainRemainder = 0.0f;
	int m_nGunState = 0;
	float m_flNextHeavyShotTime = 0.0f;
	float m_flNextGunShakeTime = 0.0f;
	int m_nAmmoCount = 0;
	bool m_bHeadlightIsOn = false;
	EHANDLE m_hAvoidSphere;
	EHANDLE m_hPlayerBlocker;
	Vector m_vecPhysVelocity;
	int m_nExactWaterLevel = 0;
	float m_flPrevThrottle = 0.0f;
	float m_flSpinRate = 0.0f;
	float m_flTargetSpinRate = 0.0f;
	float m_flPropTime = 0.0f;
	float m_flBlurTime = 0.0f;
	bool m_bForcedExit = false;
	CSoundPatch* m_pFanSound = nullptr;
	CSoundPatch* m_pFanMaxSpeedSound = nullptr;
	CSoundPatch* m_pEngineSound = nullptr;
	CSoundPatch* m_pWaterFastSound = nullptr;
	CSoundPatch* m_pWaterStoppedSound = nullptr;
	CSoundPatch* m_pGunFiringSound = nullptr;
	IPhysicsConstraint* m_pAntiFlipConstraint = nullptr;
	float m_flEngineIdleTime = 0.0f;
	float m_flEngineDuckTime = 0.0f;
	bool m_bFadeOutFan = false;
	int m_nPrevWaterLevel = 0;
	float m_flWaterStoppedPitchTime = 0.0f;
	float m_flLastImpactEffectTime = -1.0f;
	int m_iNumberOfEntries = 0;

	int m_nGunAttachment = 0;
	int m_nMuzzleAttachment = 0;
	int m_nSplashAttachment = 0;
};
