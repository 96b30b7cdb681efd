#pragma once
// What the vehicles a player sits in without a four-wheel body share (the
// canister cannon, the magnet crane, the prisoner pod): the view from the seat,
// and the entry-animation flags they network.
#include "brodel1/math/vector.h"

class CTakeDamageInfo;
class CBaseEntity;
struct TraceResult;

class CBaseAnimating;
class CBasePlayer;

// The driver's view from the "vehicle_driver_eyes" attachment: the driver's own
// look kept relative to the attachment, the attachment's pitch and roll softened
// (pitch under 10 degrees and roll under 5 ignored, rising smoothly to the full
// angle at 45). Without a player the look is the attachment's.
void GetSeatViewPosition(CBaseAnimating* vehicle, CBasePlayer* driver, Vector* origin, QAngle* angles);

// The driver's eye as the jeep and the airboat dampen it: it lags behind the
// vehicle's jolts along the view on a critically damped spring (frequency and
// damping ratio given), snapping back when 12 units off, then rises by zHeight
// times how far up the view's up axis points. The three vectors are the
// vehicle's own saved state. A frame time under a millionth only keeps the
// last dampened eye and lifts it.
void DampenVehicleEye(Vector& eye, const QAngle& angles, float dt, Vector& lastEyePos, Vector& lastEyeTarget,
					  Vector& eyeSpeed, float frequency, float dampingRatio, float zHeight);

// Bullets hit a vehicle in full only on hit box 1, where the driver sits;
// elsewhere they pass on 0.0001 of their damage.
void ScaleBulletDamageOffSeat(CTakeDamageInfo& info, const TraceResult* trace);
// The vehicle's physics takes the damage times scale (a blast's push ten times over).
void VehiclePhysicsTakesDamage(CBaseEntity* vehicle, const CTakeDamageInfo& info, float scale);
