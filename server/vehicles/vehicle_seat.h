#pragma once
// What the vehicles a player sits in without a four-wheel body share (the
// canister cannon, the magnet crane, the prisoner pod): the view from the seat,
// and the entry-animation flags they network.
#include "brodel1/math/vector.h"
#include "server/entity/ehandle.h"

class CTakeDamageInfo;
class CBaseCombatCharacter;
class COutputEvent;
class IServerVehicle;
class CBaseEntity;
struct TraceResult;

class CBaseAnimating;
class CBasePlayer;

// The driver's view from the "vehicle_driver_eyes" attachment: the driver's own
// look kept relative to the attachment, the attachment's pitch and roll softened
// (pitch under 10 degrees and roll under 5 ignored, rising smoothly to the full
// angle at 45). Without a player the look is the attachment's.
void GetSeatViewPosition(CBaseAnimating* vehicle, CBasePlayer* driver, Vector* origin, QAngle* angles);

// The driver's eye as the jeep and the airboat dampen it. The forward step
// lags it behind the vehicle's jolts along the view on a critically damped
// spring (frequency and damping ratio given), snapping back when 12 units off;
// dt must be above 0. The up step raises it by zHeight times how far up the
// view's up axis points. The three vectors are the vehicle's own saved state.
void DampenVehicleEyeForward(Vector& eye, const QAngle& angles, float dt, Vector& lastEyePos, Vector& lastEyeTarget,
							 Vector& eyeSpeed, float frequency, float dampingRatio);
void DampenVehicleEyeUp(Vector& eye, const QAngle& angles, float zHeight);
// The driven vehicles run the two steps so: a frame of no time keeps the last
// eye and only lifts it.
template <class Vehicle>
void DampenVehicleEyeInSteps(Vehicle& vehicle, Vector& eye, QAngle& angles, float dt, const Vector& lastEyePos)
{
	if (dt < 0.000001f)
	{
		eye = lastEyePos;
		vehicle.DampenUpMotion(eye, angles, 0.0f);
		return;
	}
	vehicle.DampenForwardMotion(eye, angles, dt);
	vehicle.DampenUpMotion(eye, angles, dt);
}

// Bullets hit a vehicle in full only on hit box 1, where the driver sits;
// elsewhere they pass on 0.0001 of their damage.
void ScaleBulletDamageOffSeat(CTakeDamageInfo& info, const TraceResult* trace);
// The vehicle's physics takes the damage times scale (a blast's push ten times over).
void VehiclePhysicsTakesDamage(CBaseEntity* vehicle, const CTakeDamageInfo& info, float scale);

// Who sits in a seat vehicle and whether its entry or exit animation plays;
// the owning entity networks and saves these fields by name.
struct VehicleSeat
{
	EHANDLE& player;
	bool& enterAnimOn;
	bool& exitAnimOn;
	Vector& eyeExitEndpoint;
};
// A new rider (a rider already in gets out first); "PlayerOn" fires.
void SeatEnter(CBaseEntity* vehicle, VehicleSeat seat, CBaseCombatCharacter* passenger, COutputEvent& playerOn);
// The rider gets out, his use press spent; "PlayerOff" fires; false with nobody in.
bool SeatExit(CBaseEntity* vehicle, VehicleSeat seat, COutputEvent& playerOff);
void SeatSetEntryAnim(CBaseEntity* vehicle, VehicleSeat seat, bool on);
void SeatSetExitAnim(CBaseEntity* vehicle, VehicleSeat seat, bool on, const Vector& eyeExitPoint);
// A player using the vehicle asks its server vehicle to take him in (from outside the entry boxes too when value > 0).
void SeatUse(IServerVehicle* vehicle, CBaseEntity* activator, float value);

// The time of a vehicle's first think from now: now, but never the level's very
// first instant, for a think asked for at time 0 would never come.
float VehicleFirstThinkTime();
