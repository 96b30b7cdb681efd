#pragma once
// "prop_vehicle_crane": a magnet crane worked from its cab. The cab turns about
// its vertical axis and the arm runs out and in as the cannon's do; a magnet
// ("phys_magnet", named by the map) hangs from the arm's end on a physics spring
// from an invisible "crane_tip" that follows the arm. Attack drops the magnet by
// softening the spring, touching something stiffens it again and hauls the load
// up; attack again lets the load fall. A rope only draws the cable.
#include <memory>

#include "server/entity/entityoutput.h"
#include "server/entity/sendprop.h"
#include "server/physics/props.h"
#include "server/vehicles/vehicle_base.h"
#include "server/vehicles/vehicle_seat.h"

class CBoneFollowerManager;
class CPhysMagnet;
class CPropCrane;
class IPhysicsConstraintGroup;
class IPhysicsSpring;

class CCraneServerVehicle : public CBaseServerVehicle
{
public:
	void GetVehicleViewPosition(int role, Vector* origin, QAngle* angles) override;
	void NPC_SetDriver(CAI_BaseNPC* driver) override;
	void NPC_DriveVehicle() override;

private:
	CPropCrane* Crane() const;
};

// The point the crane's spring pulls the magnet toward, kept at the arm's cable attachment.
class CCraneTip : public CBaseAnimating
{
public:
	QV_CLASS(CCraneTip, CBaseAnimating);
	DATA_DECLARE();
	~CCraneTip() override;

	void Spawn() override;
	void Precache() override;
	// A tip at the point with its spring to the magnet, in the group; null when either fails.
	static CCraneTip* Create(CBaseAnimating* magnet, IPhysicsConstraintGroup* group, const Vector& origin,
							 const QAngle& angles);
	bool CreateConstraints(CBaseAnimating* magnet, IPhysicsConstraintGroup* group);
	IPhysicsSpring* GetSpring() const { return m_pSpring; }

private:
	IPhysicsSpring* m_pSpring = nullptr;
};

class CPropCrane : public CBaseProp, public IDrivableVehicle
{
public:
	QV_CLASS(CPropCrane, CBaseProp);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// Speeds for a player (or nobody) and for an NPC driver.
	struct Speeds
	{
		float maxExtension, maxTurn, extensionAccel, extensionDecel, turnAccel, turnDecel;
	};
	static constexpr Speeds kPlayerSpeeds = {0.02f, 2.4f, 0.012f, 0.04f, 0.4f, 1.0f};
	static constexpr Speeds kNPCSpeeds = {0.015f, 1.8f, 0.012f, 0.4f, 0.4f, 5.0f};
	// Spring constants: the magnet's hold, its near-free fall, and the start of the haul up.
	static constexpr float kHoldSpring = 200000.0f;
	static constexpr float kDropSpring = 30.0f;
	static constexpr float kRaiseSpring = 100000.0f;

	CPropCrane();
	~CPropCrane() override;

	void Precache() override;
	void Spawn() override;
	void Activate() override;
	int ObjectCaps() override;
	void DrawDebugGeometryOverlays() override;
	void OnRestore() override;
	void Think() override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	IServerVehicle* GetServerVehicle() override { return &m_ServerVehicle; }
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void UpdateOnRemove() override;
	Vector BodyTarget(const Vector& posSrc, bool noisy = true) override;
	void GetVectors(Vector* forward, Vector* right, Vector* up) const override;
	bool CreateVPhysics() override;

	// IDrivableVehicle
	CBaseEntity* GetDriver() override;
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

	void InputLock(InputData&) { m_bLocked = true; }
	void InputUnlock(InputData&) { m_bLocked = false; }
	void InputForcePlayerIn(InputData& data);

	// Buttons held, buttons pressed this frame, and an NPC's steering (a yaw rate; 0 for none).
	void UpdateControls(int buttons, int pressed, float steering, float dt);
	void UpdateCraneMotion(float dt);
	void MoveTipToCableEnd();
	void SwitchMagnetOn();
	void SwitchMagnetOff();
	void SetNPCDriver(CAI_BaseNPC* driver);

	Vector GetCraneTipPosition() const;
	CPhysMagnet* GetMagnet() const;
	CCraneTip* GetTip() const;
	// The mass the magnet holds; 0 when it holds nothing (or there is no magnet).
	float GetTotalMassAttached() const;
	// The magnet's speed through the world.
	Vector GetMagnetVelocity() const;
	IPhysicsConstraintGroup* GetConstraintGroup() const { return m_pConstraintGroup; }
	bool IsMagnetOn() const { return m_bMagnetOn; }
	bool IsDropping() const { return m_bDropping; }
	bool IsLocked() const { return m_bLocked; }
	float GetTurn() const { return m_flTurn; }
	float GetMaxTurnSpeed() const { return m_flMaxTurnSpeed; }
	float GetExtension() const { return m_flExtension; }
	float GetExtensionRate() const { return m_flExtensionRate; }
	float GetNextDropAllowedTime() const { return m_flNextDropAllowedTime; }
	float GetNextLoadSoundTime() const { return m_flNextLoadSoundTime; }
	float GetExtensionDecel() const { return m_flExtensionDecel; }
	float GetTurnDecel() const { return m_flTurnDecel; }
	bool IsEnterAnimOn() const { return m_bEnterAnimOn; }
	bool IsExitAnimOn() const { return m_bExitAnimOn; }

protected:
	QV_SEND_TABLE_ACCESS(DT_PropCrane);
	VehicleSeat Seat() { return {m_hPlayer, m_bEnterAnimOn, m_bExitAnimOn, m_vecEyeExitEndpoint}; }
	void UseSpeeds(const Speeds& speeds);
	void SetSpringConstant(float constant);
	void SetMagnetOn(bool on);

	CCraneServerVehicle m_ServerVehicle;
	EHANDLE m_hPlayer;
	bool m_bMagnetOn = false;
	EHANDLE m_hNPCDriver;
	int m_nNPCButtons = 0;
	bool m_bLocked = false;
	bool m_bEnterAnimOn = false;
	bool m_bExitAnimOn = false;
	Vector m_vecEyeExitEndpoint;
	COutputEvent m_playerOn;
	COutputEvent m_playerOff;
	int m_iTurning = 0;
	bool m_bStartSoundAtCrossover = false;
	float m_flTurn = 0.0f;
	bool m_bExtending = false;
	float m_flExtension = 0.0f;
	float m_flExtensionRate = 0.0f;
	bool m_bDropping = false;
	float m_flNextDropAllowedTime = 0.0f;
	float m_flSlowRaiseTime = 0.0f;
	float m_flMaxExtensionSpeed = kPlayerSpeeds.maxExtension;
	float m_flMaxTurnSpeed = kPlayerSpeeds.maxTurn;
	float m_flExtensionAccel = kPlayerSpeeds.extensionAccel;
	float m_flExtensionDecel = kPlayerSpeeds.extensionDecel;
	float m_flTurnAccel = kPlayerSpeeds.turnAccel;
	float m_flTurnDecel = kPlayerSpeeds.turnDecel;
	string_t m_iszMagnetName = STRING_NONE;
	EHANDLE m_hCraneMagnet;
	EHANDLE m_hCraneTip;
	EHANDLE m_hRope;
	IPhysicsConstraintGroup* m_pConstraintGroup = nullptr;
	string_t m_vehicleScript = STRING_NONE;

	float m_flNextLoadSoundTime = 0.0f;
	std::unique_ptr<CBoneFollowerManager> m_BoneFollowerManager;
};
