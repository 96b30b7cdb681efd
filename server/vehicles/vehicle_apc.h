#pragma once
// "prop_vehicle_apc": the armoured car an NPC drives and fights from, in the
// least form its driver needs: a four-wheel car whose server vehicle has a
// machine gun (0 to 1250 units) and rockets (1250 to 5500), an aim the driver
// sets each think and the times each gun may fire again. Shots are counted,
// not fired.
#include "server/vehicles/prop_vehicle.h"

// Stand-in: waits for CPropAPC.
class CPropAPCStandIn : public CPropVehicleDriveable
{
public:
	QV_CLASS(CPropAPCStandIn, CPropVehicleDriveable);

	static constexpr float kMaxAttackRange = 5500.0f;
	static constexpr float kMachineGunInterval = 0.1f;
	static constexpr float kRocketInterval = 3.0f;

	void CreateServerVehicle() override;
	void DriveVehicle(float frameTime, CUserCmd* command, int buttonsPressed, int buttonsReleased) override;

	// The gunner looks out from the turret, above the car's middle.
	Vector EyePosition() override { return WorldSpaceCenter() + Vector(0, 0, 32); }
	float MaxAttackRange() const { return kMaxAttackRange; }
	// Turns the gun toward the point: in this form the gun is always on target.
	void AimPrimaryWeapon(const Vector& point);
	void AimSecondaryWeaponAt(CBaseEntity* target) { m_hRocketTarget = target; }
	bool IsInFiringCone() const { return m_bInFiringCone; }
	CBaseEntity* GetRocketTarget() const { return m_hRocketTarget.Get(); }
	const Vector& GetPrimaryAim() const { return m_vecPrimaryAim; }
	float MachineGunTime() const { return m_flMachineGunTime; }
	float RocketTime() const { return m_flRocketTime; }
	int MachineGunShots() const { return m_nMachineGunShots; }
	int RocketShots() const { return m_nRocketShots; }

	bool m_bInFiringCone = false;

private:
	EHANDLE m_hRocketTarget;
	Vector m_vecPrimaryAim;
	float m_flMachineGunTime = 0.0f;
	float m_flRocketTime = 0.0f;
	int m_nMachineGunShots = 0;
	int m_nRocketShots = 0;
};
