/*
 * Declares the jeep entity, which keeps its aim, charge, crate, seagull and water state in its own
 * fields between ticks. Button presses reach the cannon through DriveVehicle, and a charge begun
 * by ChargeCannon lasts until FireChargedCannon turns the time elapsed into damage. The timers
 * hold absolute game times, not countdowns.
 */
#pragma once
// "prop_vehicle_jeep": the four-wheel car with a mounted energy cannon the
// driver aims with his view (attack: quick shots; second attack held: a charged
// shot that can go through thin walls), an ammunition crate at the back, a
// dampened driver's view, wheels and body that notice water, and a seagull
// that may land on the car once its driver has long been out of sight.
#include "server/vehicles/prop_vehicle.h"

class CSoundPatch;

// Each current flag is paired with its previous value, so going into water can be told from
// staying in it: a wheel splashes once on entry, while ripples repeat on a timer per wheel.
struct JeepWaterData_t
{
	DATA_DECLARE_PLAIN();
	bool m_bWheelInWater[4] = {};
	bool m_bWheelWasInWater[4] = {};
	Vector m_vecWheelContactPoints[4];
	float m_flNextRippleTime[4] = {};
	bool m_bBodyInWater = false;
	bool m_bBodyWasInWater = false;
};

class CPropJeep : public CPropVehicleDriveable
{
public:
	QV_CLASS(CPropJeep, CPropVehicleDriveable);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// Damage rises linearly over this time and then stays level: 1.5 s gives 15 + 235 * 1.5 / 3 =
	// 132.5.
	static constexpr float kFullChargeTime = 3.0f;
	static constexpr float kShotRange = 56755.84f;

	CPropJeep();
	~CPropJeep() override;

	const char* GetTracerType() override { return "AR2Tracer"; }
	void Spawn() override;
	void Precache() override;
	void Think() override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	// Returns 0 as the jeep takes no damage itself. Only a type of exactly 0x100 with an amount up
	// to 10 is cut to a tenth: 10 reaches the driver as 1, but 11 as 11.
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void DoImpactEffect(TraceResult& trace, int damageType) override;
	Vector BodyTarget(const Vector& source, bool noisy = true) override;
	void DampenEyePosition(Vector& eye, QAngle& angles) override;
	void DampenForwardMotion(Vector& eye, QAngle& angles, float dt);
	void DampenUpMotion(Vector& eye, QAngle& angles, float dt);
	void CreateServerVehicle() override;
	void DriveVehicle(float frameTime, CUserCmd* command, int buttonsPressed, int buttonsReleased) override;
	void FinishEntryExitAnimation(bool exiting) override;
	bool IsVehicleBodyInWater() override { return m_WaterData.m_bBodyInWater; }

	// IDrivableVehicle
	void SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper* helper, PlayerMoveData* move) override;
	void ProcessMovement(CBasePlayer* player, PlayerMoveData* move) override;
	bool CanExitVehicle(CBaseEntity* entity) override;
	void EnterVehicle(CBaseCombatCharacter* passenger) override;
	void ExitVehicle(int role) override;
	bool AllowBlockedExit(CBaseCombatCharacter*, int) override { return false; }

	// Moves the aim one limited step per call, so it must be called repeatedly: a point about 20
	// degrees to the right (negative yaw) takes three calls, through -8 and -16.
	void AimGunAt(const Vector& target);
	void GetCannonAim(Vector* direction);
	void FireCannon();
	void ChargeCannon();
	// The recoil grows with the charge, from 500 * 15 = 7500 to 500 * 250 = 125000.
	void FireChargedCannon();
	void DrawBeam(const Vector& start, const Vector& end, float width);
	void UpdateSteeringAngle();
	// Also refreshes the gun origin, so call it before reading that position or firing outside the
	// normal tick.
	void CreateDangerSounds();
	bool CheckWater();
	void CheckWaterLevel();
	void UpdateWaterEffects();
	void CreateSplash(const Vector& point);
	void CreateRipple(const Vector& point);
	void JeepSeagullThink();
	void SpawnPerchedSeagull();
	void AddSeagullPoop(const Vector& point);
	void InputStartRemoveTauCannon(InputData& data);
	// Clients see the result as the networked "m_bHasGun" going from 1 to 0, the inverse of the
	// cut-off flag.
	void InputFinishRemoveTauCannon(InputData& data);

	bool GunHasBeenCutOff() const { return m_bGunHasBeenCutOff; }
	bool IsCannonCharging() const { return m_bCannonCharging; }
	bool IsUnableToFire() const { return m_bUnableToFire; }
	float GetAimYaw() const { return m_aimYaw; }
	float GetAimPitch() const { return m_aimPitch; }
	float GetThrottleDisableTime() const { return m_throttleDisableTime; }
	float GetAmmoCrateCloseTime() const { return m_flAmmoCrateCloseTime; }
	int GetNumberOfEntries() const { return m_iNumberOfEntries; }
	float GetCannonChargeStartTime() const { return m_flCannonChargeStartTime; }
	void SetCannonChargeStartTime(float time) { m_flCannonChargeStartTime = time; }
	const Vector& GetGunOrigin() const { return m_vecGunOrigin; }
	const Vector& GetGunCrosshair() const { return m_vecGunCrosshair; }
	// The seagull perched on the jeep (or anything the handle holds) and the driver it waits to see leave.
	CBaseEntity* PerchedSeagull() const { return m_hSeagull.Get(); }
	void SetPerchedSeagull(CBaseEntity* seagull) { m_hSeagull = seagull; }
	void SetLastDriver(CBaseEntity* driver) { m_hLastPlayerInVehicle = driver; }

protected:
	QV_SEND_TABLE_ACCESS(DT_PropJeep);

	bool m_bGunHasBeenCutOff = false;
	float m_flDangerSoundTime = 0.0f;
	int m_nBulletType = -1;
	bool m_bCannonCharging = false;
	float m_flCannonTime = 0.0f;
	// Saved with the game, so a charge under way goes on after a load.
	float m_flCannonChargeStartTime = 0.0f;
	Vector m_vecGunOrigin;
	CSoundPatch* m_sndCannonCharge = nullptr;
	int m_nSpinPos = 0;
	float m_aimYaw = 0.0f;
	float m_aimPitch = 0.0f;
	float m_throttleDisableTime = 0.0f;
	float m_flHandbrakeTime = 0.0f;
	bool m_bInitialHandbrake = false;
	float m_flOverturnedTime = 0.0f;
	// Each use of the crate sets this to now + 2 s, so uses at 0 s and 1 s close it at 3 s.
	float m_flAmmoCrateCloseTime = 0.0f;
	Vector m_vecLastEyePos;
	Vector m_vecLastEyeTarget;
	Vector m_vecEyeSpeed;
	Vector m_vecTargetSpeed;
	bool m_bHeadlightIsOn = false;
	JeepWaterData_t m_WaterData;
	// Stops at the "hud_jeephint_numentries" limit: three entries with a limit of 2 leave it at 2.
	int m_iNumberOfEntries = 0;
	int m_nAmmoType = -1;
	float m_flPlayerExitedTime = 0.0f;
	float m_flLastSawPlayerAt = 0.0f;
	EHANDLE m_hLastPlayerInVehicle;
	EHANDLE m_hSeagull;
	bool m_bHasPoop = false;
};
