#pragma once
// The three seats that are not driveable vehicles: the mounted cannon, the
// crane's cab and the prisoner pod. The player sits in them, looks through the
// seat's eyes and leaves again; they have no HUD, ammunition or movement of
// their own. The cannon and the crane reach far above their bodies, so their
// render bounds grow upward; the crane casts shadows straight down while driven.
#include "client/animation/c_baseanimating.h"
#include "client/gameplay/vehicle_view.h"
#include "client/physics/c_physicsprop.h"
#include "client/player/iclientvehicle.h"

// What the three seats share: the driver handle, the animation flags, the exit
// point and the view record, and the interface answers of a plain seat.
template <class Base> class C_SeatVehicle : public Base, public IClientVehicle
{
public:
	void PreDataUpdate(DataUpdateKind updateType) override
	{
		m_hLastDriver = m_hPlayer;
		Base::PreDataUpdate(updateType);
	}

	IClientVehicle* GetClientVehicle() override { return this; }
	// Its animation time is the server's, not stamped with each packet's arrival.
	bool ShouldInterpolate() override { return false; }

	C_BasePlayer* PassengerForRole(int role) override;
	int RoleOfPassenger(C_BasePlayer* player) override;
	void SeatViewPosition(int role, Vector* eyeOrigin, QAngle* eyeAngles) override;
	bool PassengerUsesOwnWeapons(int) override { return false; }
	void SetupMove(C_BasePlayer*, CUserCmd*, IMoveHelper*, PlayerMoveData*) override {}
	void ProcessMovement(C_BasePlayer*, PlayerMoveData*) override {}
	void FinishMove(C_BasePlayer*, CUserCmd*, PlayerMoveData*) override {}
	void ItemPostFrame(C_BasePlayer*) override {}
	void SeatFieldOfView(float& fov) override { fov = 0.0f; }
	void AdjustCommandView(int, CUserCmd*) override {}
	void DrawVehicleHud() override {}
	bool RunsItemPostFrame() override { return false; }
	C_BaseEntity* GetVehicleEntity() override { return this; }
	void GetClipPlanes(float& nearPlane, float&) override { nearPlane = 6.0f; }
	int VehicleAmmoType() override { return -1; }
	int VehicleAmmoClip() override { return -1; }
	bool VehicleAmmoUsesClips() override { return false; }
	int VehicleAmmoCount() override { return -1; }

	CHandleBase m_hPlayer;
	CHandleBase m_hLastDriver;
	bool m_bEnterAnimOn = false;
	bool m_bExitAnimOn = false;
	Vector m_vecEyeExitEndpoint;
	ViewSmoothingData_t m_ViewSmoothingData;

protected:
	// The seat's field of view output (the pod's), or none.
	virtual float* SeatFovOutput() { return nullptr; }
};

class C_PropCannon : public C_SeatVehicle<C_BaseAnimating>
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_PropCannon);
	C_PropCannon();
	// Saved with the entity: the seat's view record, the enter and exit blend with it.
	datadesc_t* GetDataDescMap() override;
	void GetRenderBounds(Vector& mins, Vector& maxs) override;
};

class C_PropCrane : public C_SeatVehicle<C_BaseAnimating>
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_PropCrane);
	C_PropCrane();
	// Saved with the entity: the seat's view record, the enter and exit blend with it.
	datadesc_t* GetDataDescMap() override;
	void PostDataUpdate(DataUpdateKind updateType) override;
	void GetRenderBounds(Vector& mins, Vector& maxs) override;

	bool m_bMagnetOn = false;
	Vector m_vecSavedShadowDir;
};

class C_PropVehiclePrisonerPod : public C_SeatVehicle<C_PhysicsProp>
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_PropVehiclePrisonerPod);
	C_PropVehiclePrisonerPod();
	// Saved with the entity: the seat's view record, the enter and exit blend with it.
	datadesc_t* GetDataDescMap() override;
	void PostDataUpdate(DataUpdateKind updateType) override;
	void SeatFieldOfView(float& fov) override { fov = m_flVehicleFOV; }
	// The pod keeps the look within 60 degrees either side and -90..+38 up and down.
	void AdjustCommandView(int role, CUserCmd* cmd) override;
	// The pod leaves the view's clip planes as they are.
	void GetClipPlanes(float&, float&) override {}

	float m_flVehicleFOV = 0.0f;

protected:
	float* SeatFovOutput() override { return &m_flVehicleFOV; }
};
