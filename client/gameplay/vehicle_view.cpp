/*
 * Turns a vehicle's eye attachment into the seated player's view. ComputeVehicleDriverView reads
 * the seat, lets a driveable vehicle smooth the eye point, softens pitch and roll through the dead
 * zones and puts the player's free look back on top, then blends while an enter or exit animation
 * runs. The blend and the holds live in the ViewSmoothingData_t passed in, so a seat has to keep
 * one record from call to call, filled first by one of the preset functions at the end.
 */
#include "client/gameplay/vehicle_view.h"

#include <cmath>
#include <cstddef>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/remap.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/c_descfield.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_prop_vehicle.h"
#include "client/player/c_baseplayer.h"
#include "client/view/viewrender.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"

// Lets the vehicle smooth the driver's eye.
ConVar r_VehicleViewDampen("r_VehicleViewDampen", "1", 0x6100);

namespace
{

float DefaultFov()
{
	ConVar* var = cvar ? cvar->FindVar("default_fov") : nullptr;
	return var ? var->GetFloat() : 75.0f;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The share of the blend done: elapsed over duration, clamped; a blend of no
// length is done at once.
float BlendShare(float elapsed, float duration) { return duration > 0.0f ? Clamp01(elapsed / duration) : 1.0f; }
} // namespace

_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")

datadesc_t* ViewSmoothingData_t::GetDataDescMap()
{
	// The tables are static because the caller gets a pointer to them. The owner, the dead zones
	// and the holds are not listed, so they do not travel with these fields.
	static fielddesc_t fields[] = {
		DESC_FIELD(ViewSmoothingData_t, FIELD_BOOLEAN, bRunningEnterExit, FDESC_SAVE),
		DESC_FIELD(ViewSmoothingData_t, FIELD_BOOLEAN, bWasRunningAnim, FDESC_SAVE),
		DESC_FIELD(ViewSmoothingData_t, FIELD_FLOAT, flAnimTimeElapsed, FDESC_SAVE),
		DESC_FIELD(ViewSmoothingData_t, FIELD_FLOAT, flEnterExitDuration, FDESC_SAVE),
		DESC_FIELD(ViewSmoothingData_t, FIELD_VECTOR, vecAnglesSaved, FDESC_SAVE),
		DESC_FIELD(ViewSmoothingData_t, FIELD_POSITION_VECTOR, vecOriginSaved, FDESC_SAVE),
		DESC_FIELD(ViewSmoothingData_t, FIELD_VECTOR, vecAngleDiffSaved, FDESC_SAVE),
		DESC_FIELD(ViewSmoothingData_t, FIELD_VECTOR, vecAngleDiffMin, FDESC_SAVE),
	};
	static datadesc_t map = {
		fields, static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])), "ViewSmoothingData_t", nullptr, 0, 0, 0};
	return &map;
}

_Pragma("GCC diagnostic pop")

float RemapAngleByDeadZone(float deadZone, float fullFollow, float angle, int* band)
{
	const float a = AngleNormalize(angle);
	const float size = std::fabs(a);
	int which = VIEW_BAND_EASING;
	float result = a;
	if (size < deadZone)
	{
		which = VIEW_BAND_DEAD;
		result = 0.0f;
	}
	else if (size > fullFollow || fullFollow <= deadZone)
	{
		// Past the curve, or a curve of no width: the vehicle's angle whole.
		which = VIEW_BAND_FOLLOW;
	}
	else
	{
		// With a dead zone of 10 and full follow at 45, an angle of 27.5 gives u = 0.5 and a
		// result of 22.5; -27.5 gives -22.5. At u = 0 the result is 0, so the curve also joins the
		// dead zone without a step.
		const float u = (size - deadZone) / (fullFollow - deadZone);
		result = std::copysign((3.0f * u * u - 2.0f * u * u * u) * fullFollow, a);
	}
	if (band)
		*band = which;
	return result;
}

// Only the follow band starts a hold. While held, the follow and easing bands keep pushing its end
// forward, and the raw angle is returned.
float BlendViewHold(float raw, float softened, ViewHoldData& hold, int band, float now)
{
	if (hold.flHoldTime == 0.0f)
		return softened;
	if (band == VIEW_BAND_FOLLOW || (hold.bHeld && band == VIEW_BAND_EASING))
	{
		hold.bHeld = true;
		hold.flHoldEnd = now + hold.flHoldTime;
		return raw;
	}
	// A hold ends only inside the dead band and after its time has run out. From here flHoldEnd
	// means the start of the release, or 0 when there is no release to blend.
	if (hold.bHeld && band == VIEW_BAND_DEAD && now > hold.flHoldEnd)
	{
		hold.bHeld = false;
		hold.flHoldEnd = hold.flReleaseBlendTime > 0.0f ? now : 0.0f;
	}
	if (hold.bHeld)
		return raw;
	if (hold.flHoldEnd == 0.0f)
		return softened;
	// A release begun at 10 with a blend time of 2, read at 10.5, gives k = 0.25: raw 8 and
	// softened 0 return 6.
	const float k = RemapValClamped(now - hold.flHoldEnd, 0.0f, hold.flReleaseBlendTime, 0.0f, 1.0f);
	if (k >= 1.0f)
		hold.flHoldEnd = 0.0f;
	return raw + (softened - raw) * k;
}

void ApplyViewDeadZones(ViewSmoothingData_t& data, QAngle& angles, float now)
{
	int pitchBand = VIEW_BAND_DEAD;
	const float pitch = RemapAngleByDeadZone(data.flPitchDeadZone, data.flPitchFullFollow, angles.x, &pitchBand);
	angles.z = AngleNormalize(angles.z);
	// The roll softening fades out as the vehicle pitches from 60 to 80 degrees.
	float scale = 1.0f;
	if (std::fabs(angles.x) > 60.0f)
		scale = RemapValClamped(std::fabs(pitch), 60.0f, 80.0f, 1.0f, 0.0f);
	int rollBand = VIEW_BAND_DEAD;
	const float r = RemapAngleByDeadZone(data.flRollDeadZone, data.flRollFullFollow, angles.z, &rollBand);
	// At pitch 70 the scale is 0.5, so a roll of 10 that the dead zone would flatten to 0 comes
	// out as 5.
	const float roll = angles.z + (r - angles.z) * scale;
	// angles.x must stay raw until this point, since the fade test above and the hold both need
	// the unsoftened pitch.
	angles.x = BlendViewHold(angles.x, pitch, data.pitchHold, pitchBand, now);
	angles.z = BlendViewHold(angles.z, roll, data.rollHold, rollBand, now);
}

bool GetVehicleDriverEyes(C_BaseAnimating* vehicle, Vector& origin, QAngle& angles)
{
	const int eyes = vehicle->LookupAttachment("vehicle_driver_eyes");
	if (eyes > 0 && vehicle->GetAttachment(eyes, origin, angles))
		return true;
	origin = vehicle->GetAbsOrigin();
	angles = vehicle->GetAbsAngles();
	return false;
}

void ComputeVehicleDriverView(C_BasePlayer* player, Vector* eyeOrigin, QAngle* eyeAngles, bool enterAnimOn,
							  bool exitAnimOn, const Vector& exitEndpoint, ViewSmoothingData_t& data, float* fov)
{
	// Without a vehicle or eyeAngles, the outputs and the record stay untouched. During a blend
	// each call adds a frame's time, so a second call in one frame would speed the blend up.
	C_BaseAnimating* vehicle = data.pOwnerVehicle;
	if (!vehicle || !eyeAngles)
		return;
	Vector attachOrigin;
	QAngle attachAngles;
	GetVehicleDriverEyes(vehicle, attachOrigin, attachAngles);
	// Taken before smoothing and dead zones, so the free look is measured against the seat as the
	// vehicle really holds it.
	Matrix3x4 seatRotation;
	AnglesToMatrix(attachAngles, seatRotation);

	if (player)
		*eyeAngles = player->EyeAngles();

	if (r_VehicleViewDampen.GetInt() && data.bDampenEye)
		if (auto* driveable = dynamic_cast<C_PropVehicleDriveable*>(vehicle))
			driveable->SmoothEyePosition(attachOrigin, attachAngles);

	const bool running = enterAnimOn || exitAnimOn;
	// Only the first frame of an animation takes this snapshot: the view last shown becomes the
	// start of the blend, and its difference from the seat is what has to decay.
	if (running && !data.bWasRunningAnim)
	{
		data.bRunningEnterExit = true;
		data.flAnimTimeElapsed = 0.01f;
		data.flEnterExitDuration = vehicle->SequenceDuration(vehicle->GetSequence());
		data.vecAnglesSaved = PrevMainViewAngles();
		data.vecOriginSaved = PrevMainViewOrigin();
		for (int i = 0; i < 3; ++i)
			data.vecAngleDiffSaved[i] = data.vecAngleDiffMin[i] =
				AngleDifference(attachAngles[i], data.vecAnglesSaved[i]);
	}
	data.bWasRunningAnim = running;

	float t = 0.0f;
	float tf = 0.0f;
	// The blend runs on to its end even if the animation flags drop early. Meanwhile the seat's
	// angles replace the player's free look.
	if (running || data.bRunningEnterExit)
	{
		*eyeAngles = attachAngles;
		t = BlendShare(data.flAnimTimeElapsed, data.flEnterExitDuration);
		// The field of view finishes at 85% of the animation: after 1.7 seconds of a 2 second one.
		tf = BlendShare(data.flAnimTimeElapsed, data.flEnterExitDuration * 0.85f);
		if (t >= 1.0f)
		{
			data.bRunningEnterExit = false;
			if (!exitAnimOn && engine)
			{
				// The player's own view takes over exactly where the seat left it.
				Vector origin;
				QAngle angles;
				GetVehicleDriverEyes(vehicle, origin, angles);
				engine->SetViewAngles(angles);
			}
		}
		data.flAnimTimeElapsed += ClientFrameTime();
	}

	// The player's free look, relative to the seat.
	Matrix3x4 seatInverse, look, relative;
	MatrixInvertRigid(seatRotation, seatInverse);
	AnglesToMatrix(*eyeAngles, look);
	ConcatTransforms(seatInverse, look, relative);

	if (data.bApplyDeadZones)
		ApplyViewDeadZones(data, attachAngles, ClientCurTime());

	Matrix3x4 seat, final;
	AnglesToMatrixWithPosition(attachAngles, attachOrigin, seat);
	// On level ground, a seat at yaw 90 and a look at yaw 100 leave a relative yaw of 10, which is
	// then laid on the softened seat.
	ConcatTransforms(seat, relative, final);
	MatrixToAngles(final, *eyeAngles);
	if (eyeOrigin)
		*eyeOrigin = attachOrigin;

	// The frame that completes a blend with both flags already down also leaves here, with the
	// plain seat view. fov receives flViewFOV even when it is 0, while the blend below leaves fov
	// alone in that case.
	if (!running && !data.bRunningEnterExit)
	{
		if (fov)
			*fov = data.flViewFOV;
		return;
	}

	const float s = Clamp01(3.0f * t * t - 2.0f * t * t * t);
	for (int i = 0; i < 3; ++i)
	{
		// Each component keeps the smallest of its stored difference, the present one and the
		// decayed first one, so the correction never grows. A first difference of 40 at s = 0.5
		// decays to 20; if the present one is 30, 20 is kept. At s = 1 nothing is left and the
		// view is the seat's.
		const float cur = AngleDifference(attachAngles[i], data.vecAnglesSaved[i]);
		const float decay = (1.0f - s) * data.vecAngleDiffSaved[i];
		if (std::fabs(data.vecAngleDiffMin[i]) > std::fabs(cur))
			data.vecAngleDiffMin[i] = cur;
		if (std::fabs(data.vecAngleDiffMin[i]) > std::fabs(decay))
			data.vecAngleDiffMin[i] = decay;
	}
	*eyeAngles = *eyeAngles - data.vecAngleDiffMin;
	// The next frame measures its difference from the view just produced, not from the one the
	// blend started with.
	data.vecAnglesSaved = *eyeAngles;

	const float defaultFov = DefaultFov();
	if (exitAnimOn)
	{
		if (eyeOrigin)
			*eyeOrigin = attachOrigin + (exitEndpoint - attachOrigin) * s;
		if (data.flViewFOV != 0.0f && fov)
			*fov = data.flViewFOV + (defaultFov - data.flViewFOV) * tf;
	}
	else
	{
		// Entering starts at the saved eye and ends on the seat, which is read anew each frame and
		// so may move during the blend.
		if (eyeOrigin)
			*eyeOrigin = data.vecOriginSaved + (attachOrigin - data.vecOriginSaved) * s;
		if (data.flViewFOV != 0.0f && fov)
			*fov = defaultFov + (data.flViewFOV - defaultFov) * tf;
	}
}

void ClampAnglesToSeat(C_BaseAnimating* vehicle, const float* yawLimits, const float* pitchLimits,
					   const float* rollLimits, QAngle& angles)
{
	Vector origin;
	QAngle seat;
	GetVehicleDriverEyes(vehicle, origin, seat);
	// Ordered as the components of QAngle: pitch, yaw, roll, unlike the parameters.
	const float* limits[3] = {pitchLimits, yawLimits, rollLimits};
	for (int i = 0; i < 3; ++i)
	{
		if (!limits[i])
			continue;
		// The offset is taken the short way round: seat yaw 170 and angle -170 differ by 20. A
		// maximum of 15 then gives 185, which is not wrapped.
		float offset = AngleDifference(angles[i], seat[i]);
		offset = offset < limits[i][0] ? limits[i][0] : (offset > limits[i][1] ? limits[i][1] : offset);
		angles[i] = seat[i] + offset;
	}
}

namespace
{
void SetViewDefaults(ViewSmoothingData_t& data, C_BaseAnimating* owner, bool deadZones, float pitchDead,
					 float pitchFull, float rollDead, float rollFull, float fov, bool dampen)
{
	// Starting from a fresh record drops any running blend and sets the hold times to 0, so hold
	// times must be set after a preset, not before.
	data = ViewSmoothingData_t();
	data.pOwnerVehicle = owner;
	data.bApplyDeadZones = deadZones;
	data.flPitchDeadZone = pitchDead;
	data.flPitchFullFollow = pitchFull;
	data.flRollDeadZone = rollDead;
	data.flRollFullFollow = rollFull;
	data.flViewFOV = fov;
	data.bDampenEye = dampen;
}
} // namespace

void SetDriveableViewDefaults(ViewSmoothingData_t& data, C_BaseAnimating* owner)
{
	SetViewDefaults(data, owner, true, 10.0f, 45.0f, 20.0f, 90.0f, 0.0f, true);
}

void SetFixedSeatViewDefaults(ViewSmoothingData_t& data, C_BaseAnimating* owner)
{
	SetViewDefaults(data, owner, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false);
}

void SetPrisonerPodViewDefaults(ViewSmoothingData_t& data, C_BaseAnimating* owner)
{
	// A roll of 25 becomes 22.5 with this 5 to 45 curve, but only about 1.3 with the driveable 20
	// to 90 one.
	SetViewDefaults(data, owner, true, 10.0f, 45.0f, 5.0f, 45.0f, 90.0f, false);
}
