#pragma once
// A vehicle the player drives, as the client holds it: who drives, the
// throttle, the enter and exit animation flags, the gun's crosshair and the
// scanner warnings arrive from the server. The driver's eye sits on the seat
// (see vehicle_view.h), a derived vehicle may smooth it, the command's pitch
// stays within the seat's reach, and the HUD shows the gun's crosshair and the
// two warning icons. While driven it keeps its shadow following it.
#include "client/animation/c_baseanimating.h"
#include "client/gameplay/vehicle_view.h"
#include "client/player/iclientvehicle.h"

struct CHudTexture;
class Color;

class C_PropVehicleDriveable : public C_BaseAnimating, public IClientVehicle
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_PropVehicleDriveable);
	C_PropVehicleDriveable();
	~C_PropVehicleDriveable() override;

	datadesc_t* GetDataDescMap() override;
	// Its own map, holding the crosshair's history, chained to its base's on first ask.
	InterpVarMap* GetVarMapping() override;
	IClientVehicle* GetClientVehicle() override { return this; }
	// Its animation time is the server's, not stamped with each packet's arrival.
	bool ShouldInterpolate() override { return false; }
	// Seen from the side a moving vehicle's shadow is a texture; none without a
	// model or while hidden.
	ShadowKind GetShadowCastType() override;
	void OnPreDataChanged(DataUpdateKind updateType) override;
	void OnDataChanged(DataUpdateKind updateType) override;
	void ClientThink() override;

	// Smooths the eye placed on the seat (position and angles change in place).
	virtual void SmoothEyePosition(Vector& /*eyeOrigin*/, QAngle& /*eyeAngles*/) {}
	virtual void DriverEntered(C_BasePlayer* /*driver*/) {}
	// Each present pair (minimum, maximum) keeps that component of the angles
	// within the pair of the seat's eyes.
	virtual void ClampViewToSeat(const float* yawLimits, const float* pitchLimits, const float* rollLimits,
								 QAngle& angles);
	virtual void SetSeatFieldOfView(float fov) { m_flVehicleFOV = fov; }
	// Starting the eye smoothing over (a derived vehicle's).
	virtual void ResetEyeSmoothing() {}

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
	void AdjustCommandView(int role, CUserCmd* cmd) override;
	void DrawVehicleHud() override;
	bool RunsItemPostFrame() override { return false; }
	C_BaseEntity* GetVehicleEntity() override { return this; }
	void GetClipPlanes(float& nearPlane, float&) override { nearPlane = 6.0f; }
	int VehicleAmmoType() override { return -1; }
	int VehicleAmmoClip() override { return -1; }
	bool VehicleAmmoUsesClips() override { return false; }
	int VehicleAmmoCount() override { return -1; }

	// The driver's eyes on the model, or false (and the vehicle's own origin and
	// angles) when the model has no such attachment.
	bool GetDriverEyes(Vector& origin, QAngle& angles) { return GetVehicleDriverEyes(this, origin, angles); }

	CHandleBase m_hPlayer;
	int m_nSpeed = 0;
	int m_nRPM = 0;
	float m_flThrottle = 0.0f;
	int m_nBoostTimeLeft = 0;
	int m_nHasBoost = 0;
	int m_nScannerDisabledWeapons = 0;
	int m_nScannerDisabledVehicle = 0;
	// The pulse of the two warning icons: a step counter, fading and shown.
	int m_iWeaponIconBlink = 0;
	bool m_bWeaponIconFading = false;
	bool m_bWeaponIconShown = false;
	int m_iVehicleIconBlink = 0;
	bool m_bVehicleIconFading = false;
	bool m_bVehicleIconShown = false;
	bool m_bEnterAnimOn = false;
	bool m_bExitAnimOn = false;
	float m_flVehicleFOV = 0.0f;
	Vector m_vecGunCrosshair;
	CInterpolatedVar<Vector> m_iv_vecGunCrosshair{"C_PropVehicleDriveable::m_iv_vecGunCrosshair"};
	InterpVarMap m_DriveableVarMap;
	Vector m_vecEyeExitEndpoint;
	bool m_bHasGun = false;
	bool m_bUnableToFire = false;
	CHandleBase m_hLastDriver;
	ViewSmoothingData_t m_ViewSmoothingData;

protected:
	// Draws the icon centred where the world point shows on the screen.
	void DrawCrosshairIcon(CHudTexture* icon, const Vector& world, Color color);
};

// One step of a warning icon's pulse: the blue the icon is drawn in now. The
// first paint is 255 and starts the pulse; then 255 down to 65, 55 up to 245,
// and round again.
int StepWarningIconPulse(int& counter, bool& fading, bool& shown);
