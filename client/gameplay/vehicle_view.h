#pragma once
// Where a seated player's eye is: on the seat's "vehicle_driver_eyes"
// attachment, with his free look kept relative to the vehicle, the vehicle's
// pitch and roll softened through dead zones, and a blend from where his eyes
// were into the seat (or from the seat to the exit point) while the enter or
// exit animation plays. Every seat the player can take shares it.
#include "brodel1/math/vector.h"

class C_BaseAnimating;
class C_BasePlayer;
struct datadesc_t;

// Keeps the view locked to the vehicle for a while after the vehicle leaves
// the dead zone, then eases back over the release time.
struct ViewHoldData
{
	float flHoldTime = 0.0f; // 0: never hold
	bool bHeld = false;
	float flHoldEnd = 0.0f; // end of the hold, then start of the release (0: no release running)
	float flReleaseBlendTime = 0.0f;
};

struct ViewSmoothingData_t
{
	C_BaseAnimating* pOwnerVehicle = nullptr;
	bool bApplyDeadZones = false;
	float flPitchDeadZone = 0.0f;
	float flPitchFullFollow = 0.0f;
	float flRollDeadZone = 0.0f;
	float flRollFullFollow = 0.0f;
	float flViewFOV = 0.0f;
	ViewHoldData pitchHold;
	ViewHoldData rollHold;
	bool bDampenEye = false;
	// The enter/exit blend; these are what a saved game keeps.
	bool bRunningEnterExit = false;
	bool bWasRunningAnim = false;
	float flAnimTimeElapsed = 0.0f;
	float flEnterExitDuration = 0.0f;
	QAngle vecAnglesSaved;
	Vector vecOriginSaved;
	QAngle vecAngleDiffSaved;
	QAngle vecAngleDiffMin;

	static datadesc_t* GetDataDescMap();
};

// Which part of the dead-zone curve an angle fell in.
enum ViewDeadZoneBand
{
	VIEW_BAND_DEAD = 0,
	VIEW_BAND_EASING = 1,
	VIEW_BAND_FOLLOW = 2,
};

// The vehicle's angle as the view takes it: 0 inside the dead zone, whole past
// fullFollow, an S-curve between that meets the identity at fullFollow. A
// curve with no width (fullFollow at or below the dead zone) follows fully
// everywhere past the dead zone.
float RemapAngleByDeadZone(float deadZone, float fullFollow, float angle, int* band = nullptr);
float BlendViewHold(float raw, float softened, ViewHoldData& hold, int band, float now);
// Softens the pitch and roll of the seat's angles in place.
void ApplyViewDeadZones(ViewSmoothingData_t& data, QAngle& angles, float now);

// The driver's eye origin (out) and angles (in/out), and the seat's field of
// view when fov is given. The vehicle is data.pOwnerVehicle.
void ComputeVehicleDriverView(C_BasePlayer* player, Vector* eyeOrigin, QAngle* eyeAngles, bool enterAnimOn,
							  bool exitAnimOn, const Vector& exitEndpoint, ViewSmoothingData_t& data, float* fov);

// The seat's eyes on the vehicle; its own origin and angles when the model has
// no "vehicle_driver_eyes" attachment (then false).
bool GetVehicleDriverEyes(C_BaseAnimating* vehicle, Vector& origin, QAngle& angles);

// Each present limit pair (minimum, maximum) keeps that component of angles
// within the pair of the seat's eye attachment.
void ClampAnglesToSeat(C_BaseAnimating* vehicle, const float* yawLimits, const float* pitchLimits,
					   const float* rollLimits, QAngle& angles);

// The defaults of the smoothing record for each kind of seat.
void SetDriveableViewDefaults(ViewSmoothingData_t& data, C_BaseAnimating* owner);
void SetFixedSeatViewDefaults(ViewSmoothingData_t& data, C_BaseAnimating* owner);
void SetPrisonerPodViewDefaults(ViewSmoothingData_t& data, C_BaseAnimating* owner);
