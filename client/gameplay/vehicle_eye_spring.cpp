#include "client/gameplay/vehicle_eye_spring.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/client_util.h"
#include "client/gameplay/vehicle_view.h"
#include "shared/entry/usercmd.h"

namespace
{
// The spring clamps its error to this many units; a jump beyond it by more than kJump resets it.
constexpr float kMaxError = 12.0f;
constexpr float kJump = 40.0f;
} // namespace

void DampenVehicleEye(Vector& eye, const QAngle& eyeAngles, float dt, Vector& lastEye, Vector& lastTarget,
					  Vector& eyeSpeed, const EyeSpringSettings& settings)
{
	if (dt < 0.000001f)
	{
		eye = lastEye;
	}
	else
	{
		const Vector predicted = lastEye + eyeSpeed * dt;
		const Vector targetSpeed = (eye - lastTarget) * (1.0f / dt);
		lastTarget = eye;
		if (targetSpeed.Length() > 0.0f)
		{
			Vector speedError = targetSpeed - eyeSpeed;
			Vector posError = eye - predicted;
			Vector forward;
			AnglesToVectors(eyeAngles, &forward, nullptr, nullptr);
			const float f = settings.frequency;
			const float k = 9.0f * f * f;
			const float c = 4.5f * f * settings.damping + k * dt;
			const float kp = k / (1.0f + dt * c);
			const float kd = c / (1.0f + dt * c);
			const float d = posError.Length();
			if (d > kMaxError + kJump)
			{
				// The eye jumped (a teleport, a respawn): follow it at once.
				lastEye = eye;
				eyeSpeed = targetSpeed;
			}
			else if (d > kMaxError)
			{
				const float clamp = kMaxError / d;
				posError *= clamp;
				speedError *= clamp;
				eye -= forward * DotProduct(forward, posError);
				lastEye = eye;
				eyeSpeed += (posError * kp + speedError * kd) * dt;
			}
			else
			{
				eyeSpeed += (posError * kp + speedError * kd) * dt;
				lastEye = predicted;
				eye -= forward * DotProduct(forward, posError);
			}
		}
	}
	// The eye sits a little higher along the vehicle's up, never lower.
	Vector up;
	AnglesToVectors(eyeAngles, nullptr, nullptr, &up);
	eye.z += std::max(up.z, 0.0f) * settings.upHeight;
}

bool TurnViewBackToSeat(C_BaseAnimating* vehicle, CUserCmd& cmd, float throttle, float dt, float waitTime,
						float scale, float& idleTime)
{
	// Any touch of the mouse, or a vehicle standing still, starts the wait again.
	if (cmd.mouseDx != 0 || cmd.mouseDy != 0 || std::fabs(throttle) < 0.01f)
		idleTime = 0.0f;
	else
		idleTime += dt;
	if (idleTime <= waitTime)
		return false;
	Vector origin;
	QAngle eyes;
	GetVehicleDriverEyes(vehicle, origin, eyes);
	QAngle blended;
	InterpolateAnglesSlerp(cmd.viewAngles, eyes, scale, blended);
	cmd.viewAngles = blended;
	return true;
}
