/*
 * Joins a prop entity to a physics component held inside it by value and, for the driveable kind,
 * to a separate server vehicle object through which players and NPCs take the seat. Driver
 * commands or map inputs set throttle, steering and brakes on the component, and a drive step
 * copies its speed, RPM and throttle back into the entity's networked fields. BindPhysics ties the
 * component to its entity and server vehicle. The plain prop has no server vehicle, so code handed
 * a CPropVehicle must expect null from GetServerVehicle.
 */
#pragma once
// Model props simulated as four-wheel cars: "prop_vehicle", driven by map
// inputs, and "prop_vehicle_driveable", which a player or an NPC drives.
#include "server/animation/player_pickup_vphysics.h"
#include "server/entity/entityoutput.h"
#include "server/entity/sendprop.h"
#include "server/physics/props.h"
#include "server/vehicles/fourwheel_vehiclephysics.h"
#include "server/vehicles/vehicle_base.h"

// Declared ahead because the server vehicle class returns a pointer to it, while the prop class in
// turn holds a pointer to the server vehicle.
class CPropVehicleDriveable;

class CFourWheelServerVehicle : public CBaseServerVehicle
{
public:
	// The first of the server vehicles deleted through a pointer to the class: the jeep's and the APC's too.
	virtual ~CFourWheelServerVehicle() = default;
	void GetVehicleViewPosition(int role, Vector* origin, QAngle* angles) override;
	bool IsVehicleUpright() override;
	const vehicleparams_t* GetVehicleParams() override;
	// A driver given here is what GetDriver then returns, and the engine starts; null clears the
	// driver and stops the engine.
	void NPC_SetDriver(CAI_BaseNPC* driver) override;
	// Applies the NPC's stored controls for one step. Its turn value replaces the steering made
	// from keys and is not held to -1..1: NPC_TurnLeft(30) gives a steering of -30.
	void NPC_DriveVehicle() override;
	bool IsVehicleBodyInWater() override;
	CPropVehicleDriveable* GetFourWheelVehicle();
};

class CPropVehicle : public CBaseProp, public CDefaultPlayerPickupVPhysics
{
public:
	QV_CLASS(CPropVehicle, CBaseProp);
	DATA_DECLARE();

	CPropVehicle();
	~CPropVehicle() override;

	void Spawn() override;
	bool KeyValue(const char* keyName, const char* value) override;
	void DrawDebugGeometryOverlays() override;
	int DrawDebugTextOverlays() override;
	int Restore(IRestore& restore) override;
	void Think() override;
	void Teleport(const Vector* newPosition, const QAngle* newAngles, const Vector* newVelocity) override;
	Vector GetSmoothedVelocity() override { return m_vecSmoothedVelocity; }
	void VPhysicsUpdate(IPhysicsObject* physics) override;
	CBasePlayer* HasPhysicsAttacker(float time) override;
	void OnPhysGunPickup(CBasePlayer* player, int reason) override;
	void OnRestore() override;
	// Hook for subclasses; here the eye position and angles stay as they were passed in.
	virtual void DampenEyePosition(Vector&, QAngle&) {}

	// A value that is not a number counts as 0, so the text "fast" releases the throttle.
	void InputThrottle(InputData& data);
	// One input moves the steering by at most twice the frame time: a value of 1 in a 0.015 s
	// frame gives 0.03.
	void InputSteering(InputData& data);
	void InputAction(InputData& data);
	void InputHandBrakeOn(InputData& data);
	void InputHandBrakeOff(InputData& data);

	CFourWheelVehiclePhysics& GetPhysics() { return m_VehiclePhysics; }
	const char* GetVehicleScript() const { return STRING(m_vehicleScript); }

protected:
	// Binds the physics component to this entity and its server vehicle.
	void BindPhysics();

	CFourWheelVehiclePhysics m_VehiclePhysics;
	int m_nVehicleType = 1;
	EHANDLE m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime = 0.0f;
	string_t m_vehicleScript = STRING_NONE;
	Vector m_vecSmoothedVelocity;
	bool m_bPhysicsRestored = false;
};

class CPropVehicleDriveable : public CPropVehicle, public IDrivableVehicle
{
public:
	QV_CLASS(CPropVehicleDriveable, CPropVehicle);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	~CPropVehicleDriveable() override;

	void Spawn() override;
	void Precache() override;
	int ObjectCaps() override;
	int Restore(IRestore& restore) override;
	void OnRestore() override;
	void Think() override;
	// The driveable's own think steps, without ending an entry or exit animation: what the subclasses
	// whose thinks end theirs run first.
	void DriveableThink();
	// Damage of the righting kind turns on the keep-upright controller; a further hit while one
	// exists reuses it and puts off its end.
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	IServerVehicle* GetServerVehicle() override { return m_pServerVehicle; }
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void GetVectors(Vector* forward, Vector* right, Vector* up) const override;
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;
	// The body and its wheels; a plain vehicle reports its body alone.
	int VPhysicsGetObjectList(IPhysicsObject** list, int listMax) override;

	virtual void CreateServerVehicle();
	void VehicleAngleVectors(const QAngle& angles, Vector* forward, Vector* right, Vector* up);
	virtual void DriveVehicle(float frameTime, CUserCmd* command, int buttonsPressed, int buttonsReleased);
	virtual bool IsOverturned();
	virtual bool IsVehicleBodyInWater() { return false; }
	// Asks the virtual GetDriver, so an NPC at the wheel counts as well as a player.
	virtual bool IsOccupied() { return GetDriver() != nullptr; }
	void StartEngine();
	// An entry or exit animation has played out: the server vehicle seats or
	// places the driver, and an entered vehicle starts its engine.
	virtual void FinishEntryExitAnimation(bool exiting);

	// IDrivableVehicle
	CBaseEntity* GetDriver() override;
	void ItemPostFrame(CBasePlayer*) override {}
	void SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper* helper, PlayerMoveData* move) override;
	// This step and FinishMove are empty, because the car is moved by its physics and not by
	// player movement.
	void ProcessMovement(CBasePlayer*, PlayerMoveData*) override {}
	void FinishMove(CBasePlayer*, CUserCmd*, PlayerMoveData*) override {}
	bool CanEnterVehicle(CBaseEntity* entity) override;
	bool CanExitVehicle(CBaseEntity* entity) override;
	void SetVehicleEntryAnim(bool on) override;
	void SetVehicleExitAnim(bool on, const Vector& eyeExitPoint) override;
	void EnterVehicle(CBaseCombatCharacter* passenger) override;
	void PreExitVehicle(CBaseCombatCharacter*, int) override {}
	void ExitVehicle(int role) override;
	// Neither exit rule looks at the passenger or role: a blocked exit is always allowed here and
	// a midair one always refused, unless a subclass overrides them.
	bool AllowBlockedExit(CBaseCombatCharacter*, int) override { return true; }
	bool AllowMidairExit(CBaseCombatCharacter*, int) override { return false; }

	void InputLock(InputData& data);
	void InputUnlock(InputData& data);
	void InputTurnOn(InputData& data);
	void InputTurnOff(InputData& data);

	CFourWheelServerVehicle* GetFourWheelServerVehicle() { return m_pServerVehicle; }
	bool IsLocked() const { return m_bLocked; }
	bool IsEngineLocked() const { return m_bEngineLocked; }
	int GetNetworkedSpeed() const { return m_nSpeed; }
	int GetNetworkedRPM() const { return m_nRPM; }
	float GetNetworkedThrottle() const { return m_flThrottle; }
	bool IsEnterAnimOn() const { return m_bEnterAnimOn; }
	bool IsExitAnimOn() const { return m_bExitAnimOn; }
	const Vector& GetEyeExitEndpoint() const { return m_vecEyeExitEndpoint; }
	float GetMinimumSpeedToEnterExit() const { return m_flMinimumSpeedToEnterExit; }
	void SetMinimumSpeedToEnterExit(float speed) { m_flMinimumSpeedToEnterExit = speed; }
	CBaseEntity* GetKeepUpright() const { return m_hKeepUpright.Get(); }
	float GetCrashDamageStartTime() const { return m_flCrashDamageStartTime; }
	// Networked copies of the physics component's speed, RPM and throttle, as a drive step makes them.
	void CopyPhysicsState();

protected:
	QV_SEND_TABLE_ACCESS(DT_PropVehicleDriveable);
	friend class CFourWheelServerVehicle;
	// Marks the entity changed only when the value differs, so repeating a value costs no network
	// update. T is deduced from both arguments, so they must have the same type: an int literal
	// for a float field does not compile.
	template <typename T> void SetNetworked(T& field, const T& value)
	{
		if (field != value)
		{
			NetworkStateChanged();
			field = value;
		}
	}

	bool m_bHasGun = false;
	// When a second driver replaces the first, the first one's PlayerOff fires before the second
	// one's PlayerOn.
	COutputEvent m_playerOn;
	COutputEvent m_playerOff;
	COutputEvent m_pressedAttack;
	COutputEvent m_pressedAttack2;
	// Follows the fire button: an NPC's single shot sends 1 for one step, and a driver leaving
	// sends 0.
	COutputFloat m_attackaxis;
	COutputFloat m_attack2axis;
	EHANDLE m_hPlayer;
	CFourWheelServerVehicle* m_pServerVehicle = nullptr;
	int m_nSpeed = 0;
	// Held to 0..4095 when copied from the physics: 5000 is stored as 4095 and -10 as 0.
	int m_nRPM = 0;
	float m_flThrottle = 0.0f;
	int m_nBoostTimeLeft = 0;
	int m_nHasBoost = 0;
	bool m_nScannerDisabledWeapons = false;
	bool m_nScannerDisabledVehicle = false;
	bool m_bUnableToFire = false;
	Vector m_vecEyeExitEndpoint;
	Vector m_vecGunCrosshair;
	// While set, a driver may sit down but the engine stays off with the handbrake held, until
	// "TurnOn". Separate from m_bLocked, which keeps a driver from getting out.
	bool m_bEngineLocked = false;
	bool m_bLocked = false;
	// Highest speed at which anyone may get in or out. With the default 0, a car rolling at 1 mile
	// per hour refuses both.
	float m_flMinimumSpeedToEnterExit = 0.0f;
	bool m_bEnterAnimOn = false;
	bool m_bExitAnimOn = false;
	// Each righting hit moves this to five seconds ahead: after hits at 0 s and 3 s the controller
	// is still on at 7.5 s and gone by 8.5 s.
	float m_flTurnOffKeepUpright = 0.0f;
	EHANDLE m_hNPCDriver;
	EHANDLE m_hKeepUpright;
	// Set to five seconds past the current time after a load, so that collisions before then do
	// not hurt the driver.
	float m_flCrashDamageStartTime = 0.0f;
};
