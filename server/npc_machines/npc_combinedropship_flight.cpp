// The dropship's flight model (cargo easing into place, steering by lift and
// attitude, the pull back to its track, the body's lean), its rotor and engine
// sounds, the gun on its crate and its rollermine drops.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/math_util.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/effects/effect_dispatch.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/npc_machines/npc_combinedropship.h"
#include "server/entry/util.h"
#include "server/npc_machines/npc_rollermine.h"
#include "shared/effects/ieffects.h"
#include "shared/gameplay/ammodef.h"
#include "shared/sound/soundenvelope.h"

// Pushes and tilts the dropship toward its goal on each Flight call, and runs its rotor sounds,
// crate gun and mine drops. Flight eases the cargo, picks a goal from the landing state, turns it
// into a wanted acceleration, has SteerAttitude tilt the body toward that and applies the
// resulting thrust along the body's up axis. UpdateMinesAndGun is the separate entry for weapons:
// it times DropMine and calls FireCrateGun, which first aims through UpdateGunAim. Lift force and
// angular acceleration are carried from call to call, so motion builds up gradually and depends on
// how often Flight runs.
extern ConVar sk_npc_dmg_dropship;

namespace
{
CSoundEnvelopeController& CombinedropshipFlightSounds() { return CSoundEnvelopeController::GetController(); }

float CombinedropshipFlightApproach(float target, float value, float speed)
{
	const float delta = target - value;
	if (delta > speed)
		return value + speed;
	if (delta < -speed)
		return value - speed;
	return target;
}

// The lean a pose parameter takes for an input of -60..60: a smooth step from -1 to 1.
float LeanTarget(float x)
{
	// Maps the input to 0..1 and applies the smoothstep curve 3k² - 2k³. An input of 0 gives k =
	// 0.5 and a lean of 0; 30 gives k = 0.75 and a lean of 0.6875; -60 gives -1.
	const float k = (x + 60.0f) / 120.0f;
	return (3.0f * k * k - 2.0f * k * k * k) * 2.0f - 1.0f;
}
} // namespace

bool CNPC_CombineDropship::IsFlyingLandState(int state)
{
	return state == LANDING_NO || state == LANDING_LEVEL_OUT || state == LANDING_DESCEND ||
		   state == LANDING_LIFTOFF || state == LANDING_SWOOPING;
}

float CNPC_CombineDropship::PathPull(float distance)
{
	if (distance <= 200.0f)
		return 0.0f;
	// The factor 0.005 is one over the 200 units across which the pull grows: at 300 units it is
	// 200 * 0.5 = 100.
	return 200.0f * std::clamp((distance - 200.0f) * 0.005f, 0.0f, 1.0f);
}

void CNPC_CombineDropship::EaseCargo()
{
	CBaseEntity* cargo = m_hContainer.Get();
	// The strider, APC and jeep have negative types and keep the local position they were attached
	// with.
	if (!cargo || (m_iCrateType != 1 && m_iCrateType != 2))
		return;
	const Vector& local = cargo->GetLocalOrigin();
	// Each call removes 5% of the remaining offset, so about half is left after 14 calls. The
	// rotation below closes in on zero angles at the same rate.
	if (local.x != 0.0f || local.y != 0.0f || local.z != 0.0f)
		cargo->SetLocalOrigin(local * 0.95f);
	const QAngle& angles = cargo->GetLocalAngles();
	if (angles.x != 0.0f || angles.y != 0.0f || angles.z != 0.0f)
	{
		Quaternion from, to(0, 0, 0, 1), eased;
		AnglesToQuaternion(angles, from);
		QuaternionSlerp(from, to, 0.05f, eased);
		QAngle result;
		QuaternionToAngles(eased, result);
		cargo->SetLocalAngles(result);
	}
}

void CNPC_CombineDropship::Flight()
{
	EaseCargo();
	const bool flying = IsFlyingLandState(m_iLandState);
	float along = 0.0f, across = 0.0f;
	Vector thrust(0, 0, 0);
	if (flying)
	{
		if (GetFlags() & FL_ONGROUND)
			SetGroundEntity(nullptr);
		const bool dying = m_lifeState == LIFESTATE_DYING;
		const float rate = dying ? 1500.0f : 300.0f;
		const float limit = dying ? 5.0f * GetMaxSpeed() : GetMaxSpeed();
		// How far ahead to aim: the distance covered in one second at the current speed plus what
		// can be gained, up to the limit. At speed 500 with a maximum of 1000 that is 800.
		const float speed = std::min(GetAbsVelocity().Length() + rate, limit);

		Vector goal;
		if (m_iLandState == LANDING_SWOOPING)
		{
			goal = GetDesiredPosition();
		}
		else if (m_iLandState != LANDING_NO)
		{
			// Landing aims at the spot itself: the track's onward direction no longer applies.
			Vector delta = GetDesiredPosition() - GetAbsOrigin();
			const float distance = delta.Length();
			// Keeps the goal within one second's reach, so a distant landing spot does not ask for
			// a huge acceleration. A zero distance never gets to the division.
			if (distance > speed)
				delta *= speed / distance;
			goal = GetAbsOrigin() + delta;
		}
		else
		{
			ComputeActualTargetPosition(speed, 1.0f, &goal);
		}

		const Vector origin = GetAbsOrigin();
		const Vector velocity = GetAbsVelocity();
		// Solves distance = v + a/2 for the acceleration that reaches the goal in one second,
		// hence the factor 2. The 192 added to the height becomes 384 of upward acceleration,
		// which offsets the constant downward 38.4 taken from the thrust below.
		Vector a((goal.x - origin.x - velocity.x) * 2.0f, (goal.y - origin.y - velocity.y) * 2.0f,
				 (goal.z - origin.z - velocity.z + 192.0f) * 2.0f);

		Vector toPath(0, 0, 0);
		float pathDistance = 0.0f;
		if (m_iLandState == LANDING_NO && GetCurrentPathTarget())
		{
			toPath = ClosestPointOnCurrentPath() - origin;
			pathDistance = NormalizeVector(toPath);
			a += toPath * PathPull(pathDistance);
		}
		// Clamped after the track's pull is added, so lift stays positive even when the goal is
		// far below. It also means the vector given to SteerAttitude is never zero.
		a.z = std::clamp(a.z, 76.8f, 768.0f);

		Vector forward, right, up;
		AnglesToVectors(GetLocalAngles(), &forward, &right, &up);
		SteerAttitude(a, forward, right);
		ApplySidewaysDrag(right);
		ApplyGeneralDrag();
		QAngle angularVelocity = GetLocalAngularVelocity();
		for (int i = 0; i < 3; ++i)
			angularVelocity[i] += m_vecAngAcceleration[i] * 0.1f;
		angularVelocity.y = std::clamp(angularVelocity.y, -120.0f, 120.0f);
		SetLocalAngularVelocity(angularVelocity);

		// Four fifths of the old force is kept, so lift changes gradually. Hovering level at the
		// goal, a.z is 384 and the force settles at 38.4 (7.68 + 0.8 * 38.4), exactly cancelling
		// the 38.4 subtracted below.
		m_flForce = ((std::fabs(a.x) + std::fabs(a.y)) * 0.1f + a.z) * 0.02f + m_flForce * 0.8f;
		thrust = up * m_flForce;
		// While dying, the vertical thrust is replaced outright and no lift is left, but the
		// sideways part still acts.
		if (dying)
			thrust.z = -38.4f;
		else
			thrust.z -= 38.4f;

		Vector heading = GetAbsVelocity();
		NormalizeVector(heading);
		if (pathDistance > 100.0f)
		{
			// Beyond 100 units from the track, a tenth of any thrust pointing away from it is
			// taken back: a component of -50 adds 5 toward the track. While landing or without a
			// track the distance stays 0 and this is skipped.
			const float away = DotProduct(thrust, toPath);
			if (away < 0.0f)
				thrust += toPath * (away * -0.1f);
			const float drift = DotProduct(heading, toPath);
			if (drift < 0.0f)
				thrust += toPath * (drift * -0.1f);
		}
		// The thrust's direction is taken before it is flattened: a mostly upward push leans the body little.
		Vector thrustFlat = thrust;
		NormalizeVector(thrustFlat);
		thrustFlat.z = 0.0f;
		const Vector headingFlat(heading.x, heading.y, 0.0f), rightFlat(right.x, right.y, 0.0f);
		along = DotProduct(thrustFlat, headingFlat) * m_flForce;
		across = DotProduct(rightFlat, headingFlat) * m_flForce;
	}

	// The body leans with the thrust; the cargo arms take the lean while carrying.
	const bool cargoPose = HasCargo() || m_iLandState == LANDING_SWOOPING;
	const char* accelPose = cargoPose ? "cargo_body_accel" : "body_accel";
	const char* swayPose = cargoPose ? "cargo_body_sway" : "body_sway";
	// The pair not in use goes back to zero, so no old lean remains when cargo is taken on or let
	// go.
	SetPoseParameterByName(cargoPose ? "body_accel" : "cargo_body_accel", 0.0f);
	SetPoseParameterByName(cargoPose ? "body_sway" : "cargo_body_sway", 0.0f);
	// From descent until unloaded the forward lean is held at its far end, since -60 maps to -1.
	// Sway still follows the motion during descent, which counts as flying, and is neutral on the
	// ground.
	const bool low = m_iLandState >= LANDING_DESCEND && m_iLandState <= LANDING_UNLOADED;
	const float accelInput = low ? -60.0f : along;
	const float swayInput = flying ? across : 0.0f;
	SetPoseParameterByName(accelPose, CombinedropshipFlightApproach(LeanTarget(accelInput), GetPoseParameterByName(accelPose), 0.1f));
	SetPoseParameterByName(swayPose, CombinedropshipFlightApproach(LeanTarget(swayInput), GetPoseParameterByName(swayPose), 0.1f));

	if (flying)
		ApplyAbsVelocityImpulse(thrust);
}

// --- sounds ---

void CNPC_CombineDropship::ChangeSoundVolume(CSoundPatch* patch, float volume, float rate)
{
	if (!patch)
		return;
	const float current = CombinedropshipFlightSounds().GetVolume(patch);
	if (current != volume)
		CombinedropshipFlightSounds().ChangeVolume(patch, volume, std::fabs(volume - current) * rate);
}

void CNPC_CombineDropship::UpdateRotorSoundPitch(int pitch)
{
	const float value = static_cast<float>(pitch) + 0.2f + 0.8f * m_engineThrust;
	for (CSoundPatch* patch : {m_pRotorSound, m_pNearRotorSound, m_pRotorOnGroundSound})
	{
		if (patch)
			CombinedropshipFlightSounds().ChangePitch(patch, value, 0.1f);
	}
	UpdateRotorSoundVolume();
}

float CNPC_CombineDropship::NearRotorShare(float distance)
{
	const float d = std::clamp(distance, 1000.0f, 2500.0f);
	// All of the volume is in the near loop up to 1000 units, half at 1750 and none from 2500.
	return 1.0f - (d - 1000.0f) / 1500.0f;
}

void CNPC_CombineDropship::UpdateRotorSoundVolume()
{
	float near = 0.0f;
	if (CBaseEntity* player = UTIL_PlayerByIndex(1))
		near = NearRotorShare((player->GetAbsOrigin() - GetAbsOrigin()).Length());
	const float volume = GetRotorVolume();
	// The two loops share one volume, so their sum stays the same as the player moves. Without a
	// player the share is 0 and only the far loop sounds.
	ChangeSoundVolume(m_pRotorSound, volume * (1.0f - near) * m_engineThrust, 3.0f);
	ChangeSoundVolume(m_pNearRotorSound, near * volume * m_engineThrust, 3.0f);
}

void CNPC_CombineDropship::StartFiringSound()
{
	m_bIsFiring = true;
	if (m_pCannonSound)
		CombinedropshipFlightSounds().ChangeVolume(m_pCannonSound, 1.0f, 0.0f);
}

void CNPC_CombineDropship::StopFiringSound()
{
	m_bIsFiring = false;
	if (m_pCannonSound)
		CombinedropshipFlightSounds().ChangeVolume(m_pCannonSound, 0.0f, 0.1f);
}

// --- the crate gun ---

void CNPC_CombineDropship::UpdateGunAim(Vector* muzzle, Vector* aim, Vector* muzzleForward, float* distance)
{
	auto* crate = dynamic_cast<CBaseAnimating*>(m_hContainer.Get());
	CBaseEntity* enemy = GetEnemy();
	const Vector target = enemy ? enemy->WorldSpaceCenter() : GetAbsOrigin();
	Vector muzzlePoint = crate ? crate->GetAbsOrigin() : GetAbsOrigin();
	QAngle muzzleAngles = crate ? crate->GetAbsAngles() : GetAbsAngles();
	if (crate)
	{
		crate->GetAttachment(crate->LookupAttachment("muzzle"), muzzlePoint, muzzleAngles);
		Matrix3x4 reference, base;
		if (crate->GetAttachmentMatrix(crate->LookupAttachment("gun_ref"), reference) &&
			crate->GetAttachmentMatrix(crate->LookupAttachment("gun_base"), base))
		{
			Vector m, e;
			MatrixInverseTransformPoint(muzzlePoint, reference, m);
			MatrixInverseTransformPoint(target, base, e);
			const float e2 = DotProduct(e, e);
			// A target closer than the muzzle's own offset has no aiming solution, and the gun
			// keeps its pose. The test also keeps both square roots below positive, since m.y and
			// m.z are no longer than m.
			if (DotProduct(m, m) < e2)
			{
				const float elevation = std::atan2(e.z, std::sqrt(e.x * e.x + e.y * e.y));
				// The muzzle lies off the axis the gun turns on, so aiming the pivot at the target
				// would miss. The first term corrects for that offset; with no offset the goal is
				// simply the target's elevation. Yaw works the same way.
				const float pitchGoal = (std::atan2(-m.z, std::sqrt(e2 - m.z * m.z)) + elevation) * mathutil::kRadToDeg;
				const float yawGoal =
					(std::atan2(m.y, std::sqrt(e2 - m.y * m.y)) + std::atan2(e.y, e.x)) * mathutil::kRadToDeg;
				const auto turn = [crate](const char* pose, float goal) {
					const float current = crate->GetPoseParameterByName(pose);
					// At most 10 degrees a call, by the shorter way round: from 170 to -170 the
					// difference is 20, so the step is +10. The muzzle was read before this turn,
					// so the returned values show it only on the next call.
					const float step = std::clamp(AngleDifference(goal, current), -10.0f, 10.0f);
					crate->SetPoseParameterByName(pose, AngleNormalize(current + step));
				};
				turn("weapon_pitch", pitchGoal);
				turn("weapon_yaw", yawGoal);
				crate->StudioFrameAdvance();
			}
		}
	}
	*muzzle = muzzlePoint;
	*aim = target - muzzlePoint;
	*distance = NormalizeVector(*aim);
	AnglesToVectors(muzzleAngles, muzzleForward, nullptr, nullptr);
}

bool CNPC_CombineDropship::FireCrateGun()
{
	if (!HasCargo() || m_iCrateType < 0)
		return false;
	Vector muzzle, aim, forward;
	float distance = 0.0f;
	UpdateGunAim(&muzzle, &aim, &forward, &distance);
	if (distance > m_flGunRange)
		return false;
	// 0.9659258 is the cosine of 15 degrees: the barrel must point within that of the target.
	// UpdateGunAim has already turned the gun in this call, so it keeps closing in while the shot
	// waits.
	if (DotProduct(forward, aim) < 0.9659258f)
	{
		m_flTimeNextAttack = Now() + 0.1f;
		return false;
	}
	if (m_iBurstRounds < 1)
	{
		m_iBurstRounds = EngineRandomInt(10, 20);
		// The pause before a burst grows with its length: 15 rounds wait 1.5 seconds. Returning
		// false lets UpdateMinesAndGun silence the cannon between bursts.
		m_flTimeNextAttack = Now() + 0.1f * static_cast<float>(m_iBurstRounds);
		return false;
	}
	// True between rounds too, or the caller would stop the firing sound after each shot.
	if (m_flTimeNextAttack > Now())
		return true;

	--m_iBurstRounds;
	if (!m_bIsFiring)
		StartFiringSound();
	if (g_pEffectsInterface)
	{
		QAngle flashAngles;
		VectorToAngles(forward, flashAngles);
		g_pEffectsInterface->MuzzleFlash(muzzle, flashAngles, EngineRandomFloat(5.0f, 7.0f), 2);
	}
	m_flTimeNextAttack = Now() + 0.05f;
	// The bullet follows the line to the target, not the barrel, so the up to 15 degrees allowed
	// above do not spoil the shot. The spread is about the sine of 1 degree.
	FireBulletsFromArgs(1, muzzle, aim, Vector(0.01745f, 0.01745f, 0.01745f), 8192.0f,
						GetAmmoDef()->Index("CombineCannon"), 1, 0, 0, sk_npc_dmg_dropship.GetInt(), nullptr, false);
	return true;
}

void CNPC_CombineDropship::DropMine()
{
	SpawnDroppedRollermine(GetAbsOrigin(), this);
}

void CNPC_CombineDropship::UpdateMinesAndGun()
{
	if (m_bDropMines)
	{
		if (m_iDropState == 0)
		{
			// The first mine falls at once and the counter holds the rest. For a total of 3 it
			// starts at 2, and two more drop at least half a second apart; the one that finds the
			// counter at 1 is the last and resets the state for the next run.
			m_iMineCount = m_totalMinesToDrop - 1;
			DropMine();
			m_flDropDelay = Now() + 0.5f;
			if (m_iMineCount != 0)
				m_iDropState = 1;
			else
				m_bDropMines = false;
		}
		else if (Now() > m_flDropDelay)
		{
			DropMine();
			const int before = m_iMineCount--;
			m_flDropDelay = Now() + 0.5f;
			if (before == 1)
			{
				m_iDropState = 0;
				m_bDropMines = false;
			}
		}
	}
	// With no enemy the gun is not even aimed. Whenever no burst is under way, control falls
	// through to silence the cannon.
	if (GetEnemy() && FireCrateGun())
		return;
	if (m_bIsFiring)
		StopFiringSound();
}

void CNPC_CombineDropship::SteerAttitude(const Vector& a, const Vector& forward, const Vector& right)
{
	Vector n = a;
	NormalizeVector(n);
	QAngle facing;
	VectorToAngles(m_vecDesiredFaceDir, facing);
	const QAngle angles = GetLocalAngles();
	const QAngle angularVelocity = GetLocalAngularVelocity();
	// Pitch and roll tip the body so that its up axis, along which thrust acts, leans toward the
	// wanted acceleration: a forward share of 0.5 asks for 30 degrees. The inner clamp guards asin
	// against rounding just past 1, which would give NaN.
	const float goals[3] = {
		std::clamp(std::asin(std::clamp(DotProduct(forward, n), -1.0f, 1.0f)) * mathutil::kRadToDeg, -45.0f, 60.0f),
		facing.y,
		std::clamp(std::asin(std::clamp(DotProduct(right, n), -1.0f, 1.0f)) * mathutil::kRadToDeg, -45.0f, 45.0f),
	};
	for (int i = 0; i < 3; ++i)
	{
		const float cap = i == 1 ? 120.0f : 300.0f;
		// The same solution as in Flight, over 0.6 seconds: 5.5555551 is 2 / 0.6². An error of 18
		// degrees at rest asks for about 100 degrees per second squared, and existing spin toward
		// the goal lowers that, which damps overshoot.
		const float wanted = std::clamp(
			(AngleDifference(goals[i], AngleNormalize(angles[i])) - angularVelocity[i] * 0.6f) * 5.5555551f, -cap, cap);
		// Moves at most 100 per call toward the wanted value and reaches it when closer than that,
		// so going from 0 to 300 takes three calls.
		m_vecAngAcceleration[i] += std::clamp((wanted - m_vecAngAcceleration[i]) * 10.0f, -1000.0f, 1000.0f) * 0.1f;
	}
}
