/*
 * Gives the vehicles their shared seat handling, rider's view and damage scaling as free
 * functions. The Seat functions take a VehicleSeat by value, yet what they write lands in the
 * vehicle's own fields, so each also marks the vehicle's network state as changed. Entering an
 * occupied seat runs the vehicle's ExitVehicle first, which can lead back to SeatExit.
 */
#include "server/vehicles/vehicle_seat.h"

#include <algorithm>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/animation/baseanimating.h"
#include "server/entity/entityoutput.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"
#include "shared/entry/usercmd.h"
#include "server/vehicles/fourwheel_vehiclephysics.h"
#include "shared/gameplay/takedamageinfo.h"

void GetSeatViewPosition(CBaseAnimating* vehicle, CBasePlayer* driver, Vector* origin, QAngle* angles)
{
	Vector eyeOrigin;
	QAngle eyeAngles;
	vehicle->GetAttachmentByName("vehicle_driver_eyes", eyeOrigin, eyeAngles);
	const QAngle look = driver ? driver->EyeAngles() : eyeAngles;
	// The camera relative to the attachment.
	Matrix3x4 eye, eyeInverse, camera, relative;
	AnglesToMatrix(eyeAngles, eye);
	MatrixInvertRigid(eye, eyeInverse);
	AnglesToMatrix(look, camera);
	// Must be taken before the tilts are reduced below. Where the reduction changes nothing, the
	// attachment's angles cancel out and the view is exactly the look direction.
	ConcatTransforms(eyeInverse, camera, relative);
	// Small tilts of the seat do not rock the view.
	eyeAngles.x = RemapAngleRange(10.0f, 45.0f, eyeAngles.x);
	eyeAngles.z = RemapAngleRange(5.0f, 45.0f, eyeAngles.z);
	Matrix3x4 seat, view;
	AnglesToMatrixWithPosition(eyeAngles, eyeOrigin, seat);
	ConcatTransforms(seat, relative, view);
	MatrixToAngles(view, *angles);
	// The relative matrix only rotates, so this is the attachment's own position.
	MatrixGetColumn(view, 3, *origin);
}

// Lets the eye trail behind the vehicle along its forward axis like a damped spring. The caller
// keeps the last position, last target and speed between calls, and dt must be above zero because
// it is divided by.
void DampenVehicleEyeForward(Vector& eye, const QAngle& angles, float dt, Vector& lastEyePos, Vector& lastEyeTarget,
							 Vector& eyeSpeed, float frequency, float dampingRatio)
{
	Vector forward;
	AnglesToVectors(angles, &forward, nullptr, nullptr);
	const Vector predicted = lastEyePos + eyeSpeed * dt;
	const Vector targetSpeed = (eye - lastEyeTarget) * (1.0f / dt);
	lastEyeTarget = eye;
	if ((eye - predicted).Length() > 12.0f)
	{
		// Too far off to follow: put the eye 12 units behind (or ahead of) itself and start again there.
		const float side = DotProduct(targetSpeed, forward) >= 0.0f ? -1.0f : 1.0f;
		eye += forward * (side * 12.0f);
		lastEyePos = eye;
		eyeSpeed = targetSpeed;
		return;
	}
	const float ks = 9.0f * frequency * frequency;
	const float kd = 4.5f * frequency * dampingRatio;
	const float k = ks * dt + kd;
	// Dividing by this term keeps the spring steady on long frames. With frequency 1, damping 1
	// and dt 0.1: ks is 9, kd 4.5, k 5.4 and scale 1 / 1.54, about 0.65.
	const float scale = 1.0f / (1.0f + k * dt);
	eyeSpeed += ((eye - predicted) * (ks * scale) + (targetSpeed - eyeSpeed) * (k * scale)) * dt;
	lastEyePos = predicted;
	// Only the forward part of the lag is kept. With forward (1, 0, 0) and an error of (3, 1, 0),
	// the eye moves back 3 and keeps its sideways 1.
	eye -= forward * DotProduct(eye - predicted, forward);
}

void DampenVehicleEyeUp(Vector& eye, const QAngle& angles, float zHeight)
{
	Vector up;
	AnglesToVectors(angles, nullptr, nullptr, &up);
	// A level vehicle raises the eye by all of zHeight, one rolled 60 degrees by half, and one
	// upside down not at all.
	eye.z += std::max(0.0f, up.z) * zHeight;
}

// Changes the caller's info in place: a bullet of 50 that misses hitbox 1 is left with 0.005.
// Without a trace nothing is scaled.
void ScaleBulletDamageOffSeat(CTakeDamageInfo& info, const TraceResult* trace)
{
	constexpr int kDamageBullet = 0x2;
	if (trace && trace->hitbox != 1 && (info.GetDamageType() & kDamageBullet))
		info.ScaleDamage(0.0001f);
}

void VehiclePhysicsTakesDamage(CBaseEntity* vehicle, const CTakeDamageInfo& info, float scale)
{
	constexpr int kDamageBlast = 0x40;
	// Scaled as a copy, so the caller can still use the full damage.
	CTakeDamageInfo copy = info;
	copy.ScaleDamage(scale);
	if (copy.GetDamageType() & kDamageBlast)
		copy.ScaleDamageForce(10.0f);
	vehicle->VPhysicsTakeDamage(copy);
}

bool SeatExit(CBaseEntity* vehicle, VehicleSeat seat, COutputEvent& playerOff)
{
	CBaseEntity* rider = seat.player.Get();
	if (!rider)
		return false;
	// Emptied before the output fires, so whatever that sets off finds the seat free.
	seat.player = nullptr;
	vehicle->NetworkStateChanged();
	if (rider->IsPlayer())
		static_cast<CBasePlayer*>(rider)->m_afButtonPressed &= ~BUTTON_USE;
	playerOff.FireOutput(rider, vehicle);
	seat.enterAnimOn = false;
	return true;
}

void SeatEnter(CBaseEntity* vehicle, VehicleSeat seat, CBaseCombatCharacter* passenger, COutputEvent& playerOn)
{
	if (!passenger)
		return;
	// Goes through the vehicle's own ExitVehicle, so its shutdown work is done and the old rider's
	// output fires before the new one's.
	if (auto* drivable = dynamic_cast<IDrivableVehicle*>(vehicle); drivable && seat.player.Get())
		drivable->ExitVehicle(VEHICLE_ROLE_DRIVER);
	seat.player = passenger;
	vehicle->NetworkStateChanged();
	playerOn.FireOutput(passenger, vehicle);
}

void SeatSetEntryAnim(CBaseEntity* vehicle, VehicleSeat seat, bool on)
{
	if (seat.enterAnimOn != on)
		vehicle->NetworkStateChanged();
	seat.enterAnimOn = on;
}

void SeatSetExitAnim(CBaseEntity* vehicle, VehicleSeat seat, bool on, const Vector& eyeExitPoint)
{
	if (seat.exitAnimOn != on)
		vehicle->NetworkStateChanged();
	seat.exitAnimOn = on;
	// Switching the animation off keeps the last end point.
	if (on)
		seat.eyeExitEndpoint = eyeExitPoint;
}

void SeatUse(IServerVehicle* vehicle, CBaseEntity* activator, float value)
{
	if (!vehicle || !activator || !activator->IsPlayer())
		return;
	auto* player = static_cast<CBasePlayer*>(activator);
	// Uses up the press, so that it does not also count as a request to leave.
	player->m_afButtonPressed &= ~BUTTON_USE;
	vehicle->HandlePassengerEntry(player, value > 0.0f);
}

float VehicleFirstThinkTime()
{
	if (!g_engineGlobals)
		return 0.0f;
	// At time 0 with ticks of 0.015 s this gives 0.015, so the first think is never set for time
	// 0.
	return std::max(g_engineGlobals->curtime, g_engineGlobals->interval_per_tick);
}
