#pragma once
// A vehicle the player drives, as the client holds it: the throttle and the
// enter and exit animation flags arrive from the server; the driver's eyes sit
// on the model's "vehicle_driver_eyes" attachment, where a derived vehicle may
// smooth them; the seat's field of view is the vehicle's.
// This is the least form the jeep needs. The blended enter and exit view, the
// dead zones, the command's pitch clamp and the HUD icons come with the full
// driveable vehicle.
// Stand-in: waits for ComputeVehicleDriverView, C_PropVehicleDriveable::ClampViewToSeat.
#include "client/animation/c_baseanimating.h"
#include "client/player/iclientvehicle.h"

class C_PropVehicleDriveable : public C_BaseAnimating, public IClientVehicle
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_PropVehicleDriveable);
	C_PropVehicleDriveable();
	~C_PropVehicleDriveable() override;

	// The two eye hooks a vehicle may fill: smooth the eye placed on the
	// attachment (position and angles change in place), and start over.
	virtual void SmoothEyePosition(Vector& /*eyeOrigin*/, QAngle& /*eyeAngles*/) {}
	virtual void ResetEyeSmoothing() {}
	void SetSeatFieldOfView(float fov) { m_flVehicleFOV = fov; }

	// --- IClientVehicle ---
	C_BasePlayer* PassengerForRole(int role) override;
	int RoleOfPassenger(C_BasePlayer* player) override;
	void SeatViewPosition(int role, Vector* eyeOrigin, QAngle* eyeAngles) override;
	bool PassengerUsesOwnWeapons(int) override { return false; }
	void SetupMove(C_BasePlayer*, CUserCmd*, IMoveHelper*, PlayerMoveData*) override {}
	void ProcessMovement(C_BasePlayer*, PlayerMoveData*) override {}
	void FinishMove(C_BasePlayer*, CUserCmd*, PlayerMoveData*) override {}
	void ItemPostFrame(C_BasePlayer*) override {}
	void SeatFieldOfView(float& fov) override { fov = m_flVehicleFOV; }
	void AdjustCommandView(int, CUserCmd*) override {}
	void DrawVehicleHud() override {}
	bool RunsItemPostFrame() override { return false; }
	C_BaseEntity* GetVehicleEntity() override { return this; }
	void GetClipPlanes(float& nearPlane, float&) override { nearPlane = 6.0f; }
	int VehicleAmmoType() override { return -1; }
	int VehicleAmmoClip() override { return -1; }
	bool VehicleAmmoUsesClips() override { return false; }
	int VehicleAmmoCount() override { return -1; }
	bool IsEnterOrExitAnimationOn() override { return m_bEnterAnimOn || m_bExitAnimOn; }

	// The driver's eyes on the model, or false (and the vehicle's own origin and
	// angles) when the model has no such attachment.
	bool GetDriverEyes(Vector& origin, QAngle& angles);

	float m_flThrottle = 0.0f;
	bool m_bEnterAnimOn = false;
	bool m_bExitAnimOn = false;
	float m_flVehicleFOV = 0.0f;
};
