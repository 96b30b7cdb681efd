#pragma once
// Two vehicles the player rides without driving them. "prop_vehicle_prisoner_pod"
// is a closed pod with a door, a physics prop a map can carry along a track:
// the map opens and closes the door, and the door's animation events lock and
// unlock the pod. "vehicle_viewcontroller" only holds the player's view: a map
// forces him in (with an entry animation of its model, or none) and out again.
#include "server/entity/entityoutput.h"
#include "server/entity/sendprop.h"
#include "server/physics/props.h"
#include "server/vehicles/prop_vehicle.h"
#include "server/vehicles/vehicle_seat.h"

class CPrisonerPodServerVehicle : public CBaseServerVehicle
{
public:
	void ItemPostFrame(CBasePlayer* player) override;
	void GetVehicleViewPosition(int role, Vector* origin, QAngle* angles) override;
};

class CPropVehiclePrisonerPod : public CPhysicsProp, public IDrivableVehicle
{
public:
	QV_CLASS(CPropVehiclePrisonerPod, CPhysicsProp);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CPropVehiclePrisonerPod();

	void Precache() override;
	void Spawn() override;
	void Think() override;
	int ObjectCaps() override { return BaseClass::ObjectCaps() | CAPS_IMPULSE_USE; }
	IServerVehicle* GetServerVehicle() override { return &m_ServerVehicle; }
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	Vector BodyTarget(const Vector& source, bool noisy = true) override;
	void GetVectors(Vector* forward, Vector* right, Vector* up) const override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	bool OverridesPropData() override { return true; }
	void HandleAnimEvent(animevent_t* event) override;

	// IDrivableVehicle
	CBaseEntity* GetDriver() override { return m_hPlayer.Get(); }
	void ItemPostFrame(CBasePlayer*) override {}
	void SetupMove(CBasePlayer*, CUserCmd*, IMoveHelper*, PlayerMoveData*) override {}
	void ProcessMovement(CBasePlayer*, PlayerMoveData*) override {}
	void FinishMove(CBasePlayer*, CUserCmd*, PlayerMoveData*) override {}
	bool CanEnterVehicle(CBaseEntity* entity) override;
	bool CanExitVehicle(CBaseEntity* entity) override;
	void SetVehicleEntryAnim(bool on) override { SeatSetEntryAnim(this, Seat(), on); }
	void SetVehicleExitAnim(bool on, const Vector& eyeExitPoint) override
	{
		SeatSetExitAnim(this, Seat(), on, eyeExitPoint);
	}
	void EnterVehicle(CBaseCombatCharacter* passenger) override;
	void PreExitVehicle(CBaseCombatCharacter*, int) override {}
	void ExitVehicle(int role) override;
	bool AllowBlockedExit(CBaseCombatCharacter*, int) override { return true; }
	bool AllowMidairExit(CBaseCombatCharacter*, int) override { return true; }

	void InputLock(InputData& data) { m_bLocked = true; }
	void InputUnlock(InputData& data) { m_bLocked = false; }
	void InputOpen(InputData& data);
	void InputClose(InputData& data);
	void InputEnterVehicle(InputData& data);
	void InputEnterVehicleImmediate(InputData& data);
	void InputExitVehicle(InputData& data) { m_bForcedExit = true; }

	bool IsLocked() const { return m_bLocked; }
	bool IsEnterAnimOn() const { return m_bEnterAnimOn; }
	bool IsExitAnimOn() const { return m_bExitAnimOn; }
	// The forced exit is tried once, at the rider's next command, and then dropped.
	bool TakeForcedExit()
	{
		const bool forced = m_bForcedExit;
		m_bForcedExit = false;
		return forced;
	}

protected:
	QV_SEND_TABLE_ACCESS(DT_PropVehiclePrisonerPod);
	VehicleSeat Seat() { return {m_hPlayer, m_bEnterAnimOn, m_bExitAnimOn, m_vecEyeExitEndpoint}; }
	// Restarts the model on the door sequence and plays its sound; a model without it gets sequence 0.
	void PlayDoorSequence(const char* sequence, const char* sound);
	// The rider an entry input means: the activator when a player, else player 1.
	static CBasePlayer* RiderFor(CBaseEntity* activator);

	CPrisonerPodServerVehicle m_ServerVehicle;
	EHANDLE m_hPlayer;
	bool m_bEnterAnimOn = false;
	bool m_bExitAnimOn = false;
	bool m_bForcedExit = false;
	Vector m_vecEyeExitEndpoint;
	string_t m_vehicleScript = STRING_NONE;
	bool m_bLocked = false;
	COutputEvent m_playerOn;
	COutputEvent m_playerOff;
	COutputEvent m_OnOpen;
	COutputEvent m_OnClose;
};

class CPropVehicleViewController : public CPropVehicleDriveable
{
public:
	QV_CLASS(CPropVehicleViewController, CPropVehicleDriveable);
	DATA_DECLARE();

	void Spawn() override;
	void Think() override;
	// Never driven: the rider's commands move nothing.
	void SetupMove(CBasePlayer*, CUserCmd*, IMoveHelper*, PlayerMoveData*) override {}
	void EnterVehicle(CBaseCombatCharacter* passenger) override;
	void ExitVehicle(int role) override;
	// The view stays where the sequence left it: no idle restart, no engine.
	void FinishEntryExitAnimation(bool exiting) override;

	void InputForcePlayerIn(InputData& data);
	void InputForcePlayerOut(InputData& data);
};
