#pragma once
// What the jeep and the airboat share of a driver's eye: a spring-damper that
// lets the eye lag along the vehicle's forward direction only, never more than
// 12 units, and follows jumps of more than 52 units at once; and the view's
// drift back to the seat's heading once the mouse has rested while the
// vehicle moves.
#include "brodel1/math/vector.h"

class C_BaseAnimating;
class CUserCmd;

struct EyeSpringSettings
{
	float frequency = 7.0f;
	float damping = 1.0f;
	float upHeight = 0.0f; // extra height along the vehicle's up, when upright
};

// One step over dt: eye is the raw eye on the way in and the smoothed one on
// the way out; lastEye, lastTarget and eyeSpeed are the spring's state.
void DampenVehicleEye(Vector& eye, const QAngle& eyeAngles, float dt, Vector& lastEye, Vector& lastTarget,
					  Vector& eyeSpeed, const EyeSpringSettings& settings);

// One command: the mouse at rest and the vehicle moving (|throttle| >= 0.01)
// add dt to idleTime, else it starts again; past waitTime the command's view
// turns by the share scale toward the seat's eyes. True while it turns.
bool TurnViewBackToSeat(C_BaseAnimating* vehicle, CUserCmd& cmd, float throttle, float dt, float waitTime,
						float scale, float& idleTime);
