#pragma once
// "prop_vehicle_cannon": a mounted gun a player climbs into. It swings about
// its vertical axis and raises or lowers its arm; either attack button fires a
// headcrab canister, whose ballistic path is walked at once. At the landing
// time an explosion and a dust cloud come down where the path met something.
#include <memory>
#include <vector>

#include "server/entity/entityoutput.h"
#include "server/entity/sendprop.h"
#include "server/physics/props.h"
#include "server/vehicles/vehicle_base.h"
#include "server/vehicles/vehicle_seat.h"

class CBoneFollowerManager;
class CPropCannon;

class CCannonServerVehicle : public CBaseServerVehicle
{
public:
	void GetVehicleViewPosition(int role, Vector* origin, QAngle* angles) override;
};

// Where a canister fired from start with the velocity comes down. The path is
// walked in steps of dt under gravity 600; steps through sky or through solid
// pass on (at most 1000 of them). A walk whose flight time would pass maxTime,
// or one that cannot advance (dt of 0 or less), lands nowhere: the zero point
// after maxTime.
struct CannonLanding
{
	Vector point;
	float flightTime = 0.0f;
	bool nowhere = false;
	int steps = 0;
};
// With a path, every point the walk reaches is appended to it.
CannonLanding WalkCanisterPath(const Vector& start, const Vector& velocity, float dt, float maxTime,
							   CBaseEntity* ignore, std::vector<Vector>* path = nullptr);

// The turning and arm controls the cannon and the crane share, over their own fields.
struct ArmControls
{
	int& turning; // 0, 1 left, 2 right
	float& turn;
	bool& extending;
	float& extensionRate;
	float maxTurn, turnAccel, turnDecel, maxExtension, extensionAccel, extensionDecel;
};
// Turning from the move keys (a non-zero steering value is taken as the turn rate
// itself), then the arm from forward and back.
void UpdateArmControls(const ArmControls& controls, int buttons, float steering, float dt);
// The turn's sound state, and the arm's start or stop sound as it starts or stops.
void UpdateArmSounds(CBaseServerVehicle& vehicle, const ArmControls& controls, bool wasExtending, float dt);
// The arm's extension (0..2) after running at rate for dt, posed on "armextensionpose".
float AdvanceArmPose(CBaseAnimating* vehicle, float extension, float rate, float dt);

class CPropCannon : public CBaseProp, public IDrivableVehicle
{
public:
	QV_CLASS(CPropCannon, CBaseProp);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CPropCannon();
	~CPropCannon() override;

	void Precache() override;
	void Spawn() override;
	int ObjectCaps() override;
	void OnRestore() override;
	void Think() override;
	IServerVehicle* GetServerVehicle() override { return &m_ServerVehicle; }
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void UpdateOnRemove() override;
	bool CreateVPhysics() override;

	// IDrivableVehicle
	CBaseEntity* GetDriver() override { return m_hPlayer.Get(); }
	void ItemPostFrame(CBasePlayer*) override {}
	void SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper* helper, PlayerMoveData* move) override;
	void ProcessMovement(CBasePlayer*, PlayerMoveData*) override {}
	void FinishMove(CBasePlayer*, CUserCmd*, PlayerMoveData*) override {}
	bool CanEnterVehicle(CBaseEntity* entity) override;
	bool CanExitVehicle(CBaseEntity* entity) override;
	void SetVehicleEntryAnim(bool on) override;
	void SetVehicleExitAnim(bool on, const Vector& eyeExitPoint) override;
	void EnterVehicle(CBaseCombatCharacter* passenger) override;
	void PreExitVehicle(CBaseCombatCharacter*, int) override {}
	void ExitVehicle(int role) override;
	bool AllowBlockedExit(CBaseCombatCharacter*, int) override { return true; }
	bool AllowMidairExit(CBaseCombatCharacter*, int) override { return false; }

	// Turning, the arm and firing from the buttons held and pressed this frame.
	void UpdateControls(int buttons, int pressed, float dt);
	void UpdateArmPose(float dt);
	void LaunchCanister(float dt);

	bool IsEnterAnimOn() const { return m_bEnterAnimOn; }
	bool IsExitAnimOn() const { return m_bExitAnimOn; }
	float GetTurn() const { return m_flTurn; }
	int GetTurning() const { return m_iTurning; }
	float GetExtension() const { return m_flExtension; }
	float GetExtensionRate() const { return m_flExtensionRate; }
	float GetFlyTime() const { return m_flFlyTime; }
	const Vector& GetCrashPoint() const { return m_vCrashPoint; }
	float GetNextAttackTime() const { return m_flNextAttackTime; }

protected:
	QV_SEND_TABLE_ACCESS(DT_PropCannon);
	VehicleSeat Seat() { return {m_hPlayer, m_bEnterAnimOn, m_bExitAnimOn, m_vecEyeExitEndpoint}; }
	ArmControls Arm()
	{
		return {m_iTurning,	   m_flTurn,		  m_bExtending,		 m_flExtensionRate,		m_flMaxTurnSpeed,
				m_flTurnAccel, m_flTurnDecel, m_flMaxExtensionSpeed, m_flExtensionAccel, m_flExtensionDecel};
	}

	string_t m_vehicleScript = STRING_NONE;
	COutputEvent m_playerOn;
	COutputEvent m_playerOff;
	int m_iTurning = 0;
	float m_flTurn = 0.0f;
	bool m_bExtending = false;
	float m_flExtension = 0.0f;
	float m_flExtensionRate = 0.0f;
	float m_flMaxExtensionSpeed = 0.02f;
	float m_flMaxTurnSpeed = 2.4f;
	float m_flExtensionAccel = 0.012f;
	float m_flExtensionDecel = 0.04f;
	float m_flTurnAccel = 0.4f;
	float m_flTurnDecel = 1.0f;
	float m_flFlyTime = 0.0f;
	Vector m_vCrashPoint;
	float m_flNextAttackTime = 0.0f;

	EHANDLE m_hPlayer;
	bool m_bEnterAnimOn = false;
	bool m_bExitAnimOn = false;
	Vector m_vecEyeExitEndpoint;
	CCannonServerVehicle m_ServerVehicle;
	std::unique_ptr<CBoneFollowerManager> m_BoneFollowerManager;
};
