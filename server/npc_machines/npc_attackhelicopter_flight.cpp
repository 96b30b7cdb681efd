// The attack helicopter's movement: where it leads or trails its enemy along
// the track, its sideways weave, facing, thrust and body angles, the bombing-run
// test, and the bullrush state machine that drives its set-piece passes.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "brodel1/math/collision.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "shared/animation/activities.h"
#include "platform/engine/random.h"
#include "server/npc_machines/npc_attackhelicopter.h"
#include "server/npc_machines/npc_heli_avoidance.h"

// Steers the helicopter along its track and runs the bullrush passes. UpdateBullrushState moves
// m_nSecondaryMode, m_bRushForward and the extra height; UpdateLeadDistance turns the attack mode
// into a signed lead offset, and Flight turns these into motion. Within Flight the order matters:
// the sideways offset feeds the target point, the point feeds the facing and the thrust, and the
// acceleration from ComputeVelocity tilts the body. Because thrust acts along the body's up axis,
// that tilt decides where the next steps push. ShouldDropBombs is shared with the gun code and
// also shapes the weave and the facing.
ConVar g_helicopter_bullrush_distance("g_helicopter_bullrush_distance", "5000");
ConVar g_helicopter_bullrush_bomb_enemy_distance("g_helicopter_bullrush_bomb_enemy_distance", "0");
ConVar g_helicopter_bullrush_bomb_time("g_helicopter_bullrush_bomb_time", "10");
ConVar g_helicopter_bullrush_shoot_height("g_helicopter_bullrush_shoot_height", "650.0", 0,
										  "The maximum distance the player can be from the chopper before it stops "
										  "firing");
extern ConVar g_helicopter_bullrush_mega_bomb_health;

namespace
{
// Smoothstep, meant for t from 0 to 1, so callers clamp first. It is flat at both ends: 0.25 gives
// about 0.156 and 0.5 gives 0.5.
float Smooth(float t) { return 3.0f * t * t - 2.0f * t * t * t; }
float Length2D(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
} // namespace

// --- lead distance and sideways offset ---------------------------------------------------------------------

float CNPC_AttackHelicopter::RateLimitedLeadDistance(float value, float inLow, float inHigh, float outLow,
													 float outHigh)
{
	// The change is measured from the lead offset in force now, so the result depends on the
	// previous step as well as on the arguments.
	const float target = SmoothRemapClamped(value, inLow, inHigh, outLow, outHigh);
	const float current = GetLeadOffset();
	// The hunt runs once per think interval; the entity's last-think time moves every tick.
	const float step = 400.0f * kThinkInterval;
	// Within one step the target itself is returned; stepping regardless would overshoot and leave
	// the lead jittering around it.
	if (std::fabs(target - current) <= step)
		return target;
	return current + (target > current ? step : -step);
}

// A slow vehicle is led by its total speed, rate limited, up to 1000 at speed 300. Otherwise the
// speed along the track counts, with no rate limit: 200 or less gives 1000, 400 gives 1500, 600 or
// more gives 2000. Both ranges share the value 1000.
float CNPC_AttackHelicopter::ComputeBombingLeadDistance(float speed, float speedAlong, bool isVehicle)
{
	if (speed <= 300.0f && isVehicle)
		return RateLimitedLeadDistance(speed, 0.0f, 300.0f, 0.0f, 1000.0f);
	return SmoothRemapClamped(speedAlong, 200.0f, 600.0f, 1000.0f, 2000.0f);
}

void CNPC_AttackHelicopter::UpdateLeadDistance()
{
	CBaseEntity* chased = GetEnemyVehicle();
	const bool isVehicle = chased != nullptr;
	if (!chased)
	{
		// A vehicle is led in any mode, but an enemy without one is led just in the non-default
		// modes. This early return does not set a new lead offset.
		if (m_nAttackMode == ATTACK_MODE_DEFAULT || !GetEnemy())
		{
			SetLeading(false);
			return;
		}
		chased = GetEnemy();
	}
	SetLeading(true);
	const float speed = chased->GetSmoothedVelocity().Length();
	const float along = TargetSpeedAlongChain();

	float lead = 0.0f;
	// The drone flag overrides the attack mode. A target at rest gives a lead of 100, and the lead
	// falls through -200 at speed 200, where the two ranges meet, to -500 at 600 and above.
	if (m_spawnflags & SF_HELICOPTER_ELECTRICAL_DRONE)
	{
		lead = along < 200.0f ? SmoothRemapClamped(along, 0.0f, 200.0f, 100.0f, -200.0f)
							  : SmoothRemapClamped(along, 200.0f, 600.0f, -200.0f, -500.0f);
	}
	else
	{
		switch (m_nAttackMode)
		{
		case ATTACK_MODE_BOMB_VEHICLE:
			lead = ComputeBombingLeadDistance(speed, along, isVehicle);
			break;
		// The lead takes the sign of the target's travel along the track. At 400 forward it is
		// 1500, at 400 backward it is -1500; a speed of exactly 0 falls in the backward range and
		// gives -1000.
		case ATTACK_MODE_ALWAYS_LEAD_VEHICLE:
			if (speed <= 300.0f && isVehicle)
				lead = RateLimitedLeadDistance(speed, 0.0f, 300.0f, 0.0f, 1000.0f);
			else if (along > 0.0f)
				lead = SmoothRemapClamped(along, 200.0f, 600.0f, 1000.0f, 2000.0f);
			else
				lead = SmoothRemapClamped(along, -600.0f, -200.0f, -2000.0f, -1000.0f);
			break;
		case ATTACK_MODE_BULLRUSH_VEHICLE:
			lead = ComputeBullrushLeadDistance();
			break;
		case ATTACK_MODE_DEFAULT:
		// A vehicle at 150 or slower gets a lead of 500, which swings to 1000 behind as it nears
		// 300. Beyond that, a speed along the track of -200 or more clamps to -1000.
		case ATTACK_MODE_TRAIL_VEHICLE:
			if (speed <= 300.0f && isVehicle)
				lead = RateLimitedLeadDistance(speed, 150.0f, 300.0f, 500.0f, -1000.0f);
			else
				lead = SmoothRemapClamped(along, -600.0f, -200.0f, -2500.0f, -1000.0f);
			break;
		default:
			break;
		}
	}
	SetLeadOffset(lead);
}

// No weave at 100 or slower and the full 200 at 500 or faster. At 300 the ratio is 0.5, so the
// amplitude is 100.
float CNPC_AttackHelicopter::WeaveAmplitude(float speedAlong)
{
	const float l = (std::clamp(speedAlong, 100.0f, 500.0f) - 100.0f) * 0.0025f;
	return Smooth(l) * 200.0f;
}

// m_flCurrPathOffset carries the offset from step to step. It is dropped to zero at once when the
// helicopter is not leading, but otherwise it glides toward its goal.
float CNPC_AttackHelicopter::UpdatePathOffset(float maxOffset)
{
	if (!m_bLeading || m_bForcedMove || !GetEnemy())
	{
		m_flCurrPathOffset = 0.0f;
		return 0.0f;
	}
	float offset = m_flTargetDistFromPath;
	if (ShouldDropBombs())
	{
		const float along = TargetSpeedAlongChain();
		if (along > 10.0f)
		{
			// Lead over speed is the time the target needs to cover the lead, capped at 2 seconds.
			// With lead 1000, speed 400 and sideways speed 100, 2.5 is cut to 2 and the offset
			// gains 100 * 2 * 0.25 = 50. The test above keeps the division away from zero.
			const float ratio = std::clamp(GetLeadOffset() / along, 0.0f, 2.0f);
			offset += TargetSpeedAcrossChain() * ratio * 0.25f;
		}
		// One full swing takes six seconds, driven by the clock, so the weave keeps its phase
		// between bombing spells.
		offset += std::sin(Now() * (1.0f / 6.0f) * 2.0f * static_cast<float>(M_PI)) * WeaveAmplitude(along);
	}
	// A maxOffset of 0 means that no limit is set, not that the width is zero.
	if (maxOffset != 0.0f && maxOffset < offset)
		offset = maxOffset;
	const float step = 1000.0f * kThinkInterval;
	m_flCurrPathOffset += std::clamp(offset - m_flCurrPathOffset, -step, step);
	return m_flCurrPathOffset;
}

// --- bombing-run position ----------------------------------------------------------------------------------

bool CNPC_AttackHelicopter::IsHoveringNearEnemy()
{
	// 122500 is 350 squared, which avoids a square root. The distance test below uses 350 as well,
	// but ignores height.
	if (GetAbsVelocity().LengthSqr() > 122500.0f)
		return false;
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return false;
	const Vector delta = enemy->WorldSpaceCenter() - GetAbsOrigin();
	return delta.x * delta.x + delta.y * delta.y <= 350.0f * 350.0f;
}

// This is not a pure query: it stamps m_flLastFastTime for vehicle runs. In bullrush the secondary
// mode decides, and the leading, vehicle and gun tests further down are not reached.
bool CNPC_AttackHelicopter::ShouldDropBombs()
{
	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE)
	{
		if (m_nSecondaryMode == BULLRUSH_MODE_SHOOT_IDLE_PLAYER)
			return SecondaryModeTime() >= 6.0f && IsHoveringNearEnemy();
		return m_nSecondaryMode == BULLRUSH_MODE_DROP_BOMBS_FIXED_SPEED;
	}
	if (!m_bLeading || m_bForcedMove)
		return false;
	CBaseEntity* vehicle = GetEnemyVehicle();
	if (!vehicle)
		return false;
	if ((m_nAttackMode != ATTACK_MODE_BOMB_VEHICLE && m_nAttackMode != ATTACK_MODE_ALWAYS_LEAD_VEHICLE) ||
		m_nGunState != GUN_STATE_IDLE)
		return false;
	// After the target slows, bombs are held back until 1.5 seconds have passed since the last
	// fast reading. If that reading was at 10.0, bombing is refused until 11.5 and may then
	// resume.
	if (GetEnemy()->GetSmoothedVelocity().Length() >= 150.0f)
		m_flLastFastTime = Now();
	else if (Now() - m_flLastFastTime < 1.5f)
		return false;

	const float along = TargetSpeedAlongChain();
	if (m_nAttackMode == ATTACK_MODE_ALWAYS_LEAD_VEHICLE)
	{
		if (std::fabs(along) < 50.0f)
			return false;
		// Bombing starts once the helicopter is close enough to its lead point. With lead 1000 and
		// distance 1200 the gap is -200 and bombs may drop; at distance 1400 it is -400 and they
		// may not. For backward travel the test is mirrored.
		const float gap = GetLeadOffset() - DistanceToDesiredPosition();
		return along >= 0.0f ? gap > -300.0f : gap < 300.0f;
	}
	return along > -150.0f;
}

// --- the flight step ---------------------------------------------------------------------------------------

void CNPC_AttackHelicopter::Flight()
{
	if (GetFlags() & FL_ONGROUND)
		SetGroundEntity(nullptr);

	const float maxOffset = BlendedTrackRadius();
	const float offset = UpdatePathOffset(maxOffset);
	float minDistance = 0.0f, maxDistance = 0.0f;
	if (m_bLeading && !m_bForcedMove)
	{
		// These bounds form a band around the track for ComputeVelocity. An offset of 150 gives
		// 250 and 350; with a track radius of 300 they shrink to 100 and 200. When not leading,
		// both stay 0, which switches the pull and the damping off.
		minDistance = std::fabs(offset) + 100.0f;
		maxDistance = std::fabs(offset) + 200.0f;
		if (maxOffset != 0.0f)
		{
			maxDistance = std::min(maxDistance, maxOffset - 100.0f);
			minDistance = std::min(minDistance, maxOffset - 200.0f);
		}
	}

	// The limit grows from the present speed, so on foot an enemy met at speed 300 gives at most
	// 800, while a vehicle allows 4500 more. GetMaxSpeed caps both.
	const float speedLimit =
		std::min(GetMaxSpeed(), GetAbsVelocity().Length() + (GetEnemyVehicle() ? 4500.0f : 500.0f));
	Vector point;
	ComputeActualTargetPosition(speedLimit, 1.0f, &point, offset);

	float height = 0.0f;
	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE)
	{
		// Capping before raising to zero keeps the height from going negative even if the radius
		// is.
		height = m_flBullrushAdditionalHeight;
		if (height > maxOffset)
			height = maxOffset;
		if (height < 0.0f)
			height = 0.0f;
		// The point is raised before facing and thrust are worked out, so both use the same goal.
		// The height is also passed on by itself, to widen the track test vertically.
		point.z += height;
	}

	UpdateFacingDirection(point);
	Vector acceleration;
	ComputeVelocity(point, height, minDistance, maxDistance, &acceleration);
	ComputeAngularVelocity(acceleration, m_vecDesiredFaceDir);
}

void CNPC_AttackHelicopter::UpdateFacingDirection(const Vector& desired)
{
	const bool seenRecently = (m_spawnflags & SF_HELICOPTER_AGGRESSIVE) || m_flLastSeen + 5.0f > Now();
	const Vector origin = GetAbsOrigin();
	// The previous facing is the fallback, kept while crashing or when the enemy has been out of
	// sight for 5 seconds.
	Vector facing = m_vecDesiredFaceDir;
	if (GetEnemy() && m_nAttackMode != ATTACK_MODE_BULLRUSH_VEHICLE)
	{
		if (!m_bLeading || m_bForcedMove)
		{
			if (!IsCrashing() && seenRecently)
				facing = m_vecTargetPosition - origin;
		}
		else
		{
			facing = (ShouldDropBombs() ? desired : m_vecTargetPosition) - origin;
		}
	}
	else
	{
		const Vector toDesired = desired - origin;
		// This close, the direction to the point would swing with small drifts, so the present
		// heading is held. The exception is an idle player in recent sight, who is faced with the
		// height removed to keep the nose level.
		if (Length2D(toDesired) < 50.0f)
		{
			if (toDesired.Length() > 1.0f && seenRecently && m_nSecondaryMode == BULLRUSH_MODE_SHOOT_IDLE_PLAYER)
			{
				facing = m_vecTargetPosition - origin;
				facing.z = 0.0f;
			}
			else
			{
				AnglesToVectors(GetAbsAngles(), &facing, nullptr, nullptr);
			}
		}
		else
		{
			facing = toDesired;
		}
	}
	NormalizeVector(facing);
	m_vecDesiredFaceDir = facing;
}

void CNPC_AttackHelicopter::ComputeVelocity(const Vector& desired, float additionalHeight, float minDistance,
											float maxDistance, Vector* acceleration)
{
	const Vector origin = GetAbsOrigin();
	// The term vanishes once the velocity would cover the gap in one second: 100 units away at
	// rest asks for 200, at speed 100 toward the point it asks for 0.
	Vector a = (desired - origin - GetAbsVelocity()) * 2.0f;
	// This lift balances the 38.4 taken off the impulse below. Hovering on the spot leaves a.z at
	// 384, m_flForce settles at 0.1 * 384 = 38.4, and a level body then gets no net vertical push.
	a.z += 384.0f;

	Vector toPath(0, 0, 0);
	float pathDistance = 0.0f;
	if (maxDistance != 0.0f)
	{
		Vector closest = ClosestPointOnCurrentPath();
		// The nearest track point slides up to the helicopter's own height within the raised band,
		// so flying higher in bullrush does not count as leaving the track.
		if (additionalHeight != 0.0f)
			closest.z = std::clamp(origin.z, closest.z, closest.z + additionalHeight);
		toPath = closest - origin;
		pathDistance = NormalizeVector(toPath);
		// The pull grows over 200 units: 100 beyond the limit gives 200 * 0.5 = 100.
		if (pathDistance > maxDistance)
			a += toPath * (200.0f * std::clamp((pathDistance - maxDistance) * 0.005f, 0.0f, 1.0f));
	}

	if (!(m_spawnflags & SF_HELICOPTER_IGNORE_AVOID_FORCES))
		a += ComputeAvoidancePush(this, 350.0f, 2.0f);
	// Clamping after the avoidance push keeps the lift positive whatever the other terms add.
	a.z = std::clamp(a.z, 76.8f, 768.0f);

	// Do not dive much faster than the ground falls away.
	const float drop = std::clamp(desired.z - origin.z, -1000.0f, -500.0f);
	// The weight is 0 down to 500 below and 1 from 1000 below. With a.x = 3000, sideways is 300; a
	// goal 750 below gives weight 0.5, a limit of 300 + 0.5 * (192 - 300) = 246, and a scale of
	// 0.82.
	const float w = (drop + 500.0f) * -0.002f;
	float sideways = (std::fabs(a.x) + std::fabs(a.y)) * 0.1f;
	const float limited = sideways + Smooth(w) * (192.0f - sideways);
	if (sideways > 0.0f && limited != 0.0f && limited / sideways < 1.0f)
	{
		const float scale = limited / sideways;
		a.x *= scale;
		a.y *= scale;
		sideways = limited;
	}

	const float blend = GetEnemyVehicle() ? 0.2f : 0.8f;
	// Thrust is smoothed between steps. Against a vehicle four fifths of the new value is taken at
	// once, otherwise one fifth.
	m_flForce = blend * m_flForce + (1.0f - blend) * 0.1f * (sideways + a.z);
	Vector forward, right, up;
	AnglesToVectors(GetAbsAngles(), &forward, &right, &up);
	Vector impulse = up * m_flForce;

	ApplySidewaysDrag(right);
	ApplyGeneralDrag();

	if (m_lifeState == LIFESTATE_DYING)
	{
		impulse.z = -38.4f;
		impulse.x *= 0.1f;
		impulse.y *= 0.1f;
	}
	else
	{
		impulse.z -= 38.4f;
		if (minDistance != 0.0f && pathDistance > minDistance)
		{
			// Whatever carries it further from the track is damped.
			const float away = DotProduct(impulse, toPath);
			// toPath is a unit vector toward the track, so negative products mean outward motion,
			// and a tenth of each is cancelled. An outward impulse of 50 and a drift of 200 add 5
			// and 20 back.
			const float drift = DotProduct(GetAbsVelocity(), toPath);
			if (away < 0.0f)
				impulse += toPath * (-0.1f * away);
			if (drift < 0.0f)
				impulse += toPath * (-0.1f * drift);
		}
	}
	ApplyAbsVelocityImpulse(impulse);
	*acceleration = a;
}

void CNPC_AttackHelicopter::ComputeAngularVelocity(const Vector& acceleration, const Vector& facing)
{
	const QAngle angles = GetLocalAngles();
	QAngle angularVelocity = GetLocalAngularVelocity();
	QAngle goalRate;
	if (m_lifeState == LIFESTATE_DYING)
	{
		goalRate = QAngle(0.0f, EngineRandomFloat(50.0f, 120.0f), 0.0f);
	}
	else
	{
		Vector forward, right;
		AnglesToVectors(angles, &forward, &right, nullptr);
		Vector n = acceleration;
		NormalizeVector(n);
		// The body leans into the wanted acceleration. Level, with equal forward and upward parts,
		// the angle is 45 degrees and the pitch goal 33.75. The inner clamp keeps rounding from
		// pushing the sine past 1, where asin fails.
		const float goalPitch =
			std::clamp(std::asin(std::clamp(DotProduct(n, forward), -1.0f, 1.0f)) * 57.29578f * 0.75f, -30.0f, 45.0f);
		const float goalRoll =
			std::clamp(std::asin(std::clamp(DotProduct(n, right), -1.0f, 1.0f)) * 57.29578f, -45.0f, 45.0f);
		QAngle facingAngles;
		VectorToAngles(facing, facingAngles);
		const float goals[3] = {goalPitch, facingAngles.y, goalRoll};
		for (int i = 0; i < 3; ++i)
		{
			const float limit = i == 1 ? 120.0f : 300.0f;
			// The present spin is subtracted as damping: 6 degrees of error at 10 degrees per
			// second gives 6 - 6 = 0. A yaw error of 30 at rest asks for about 167 and is cut to
			// 120.
			const float rate =
				(AngleDifference(goals[i], AngleNormalize(angles[i])) - angularVelocity[i] * 0.6f) * 5.5555551f;
			goalRate[i] = std::clamp(rate, -limit, limit);
		}
	}
	// The stored value moves at most 100 per step and lands exactly on a nearer goal: from 0
	// toward 120 it goes 100, then 120.
	for (int i = 0; i < 3; ++i)
		m_vecAngAcceleration[i] +=
			std::clamp((goalRate[i] - m_vecAngAcceleration[i]) * 10.0f, -1000.0f, 1000.0f) * 0.1f;

	for (int i = 0; i < 3; ++i)
		angularVelocity[i] += m_vecAngAcceleration[i] * 0.1f;
	angularVelocity.y = std::clamp(angularVelocity.y, -120.0f, 120.0f);
	if (m_lifeState == LIFESTATE_DYING)
	{
		// The wreck spins but levels out.
		angularVelocity.x = (EngineRandomFloat(-5.0f, 5.0f) - angles.x) * 0.1f;
		angularVelocity.z = (EngineRandomFloat(-5.0f, 5.0f) - angles.z) * 0.1f;
	}
	SetLocalAngularVelocity(angularVelocity);
	// Yaw rates of -30, 0 and 30 map to rudder 45, 0 and -45.
	SetPoseParameterByName("rudder", 45.0f - (std::clamp(angularVelocity.y, -30.0f, 30.0f) + 30.0f) * 1.5f);
}

// --- bullrush ----------------------------------------------------------------------------------------------

bool CNPC_AttackHelicopter::IsBullrushTargetSlow()
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return false;
	// The limits are 450 and 250 squared. A player must slow to 250 to be hovered over but exceed
	// 450 to break it off, so speeds in between do not flip the mode.
	const float limit = m_nSecondaryMode == BULLRUSH_MODE_SHOOT_IDLE_PLAYER ? 202500.0f : 62500.0f;
	return enemy->GetSmoothedVelocity().LengthSqr() <= limit;
}

// The sign follows the rush direction, except that gaining distance uses the opposite side to
// leave room for a run-up. The gun pass aims 1000 past the enemy when the enemy distance is 0, and
// the remaining modes aim at the enemy itself.
float CNPC_AttackHelicopter::ComputeBullrushLeadDistance()
{
	const float distance = g_helicopter_bullrush_distance.GetFloat();
	const float enemyDistance = g_helicopter_bullrush_bomb_enemy_distance.GetFloat();
	switch (m_nSecondaryMode)
	{
	case BULLRUSH_MODE_GET_DISTANCE:
		return m_bRushForward ? -distance : distance;
	case BULLRUSH_MODE_DROP_BOMBS_FIXED_SPEED:
		return m_bRushForward ? 7000.0f : -7000.0f;
	case BULLRUSH_MODE_SHOOT_GUN:
		return m_bRushForward ? 1000.0f - enemyDistance : -(1000.0f - enemyDistance);
	case BULLRUSH_MODE_MEGA_BOMB:
		return m_bRushForward ? distance : -distance;
	default:
		return 0.0f;
	}
}

void CNPC_AttackHelicopter::UpdateBullrushState()
{
	// Losing the enemy breaks off any pass. The switch below then already runs the waiting case in
	// this same call, which sets the height that the shutdown has just zeroed.
	if ((!GetEnemy() || m_bForcedMove) && m_nSecondaryMode != BULLRUSH_MODE_WAIT_FOR_ENEMY)
	{
		ShutdownGunDuringBullrush();
		SetSecondaryMode(BULLRUSH_MODE_WAIT_FOR_ENEMY);
	}

	const float distance = g_helicopter_bullrush_distance.GetFloat();
	const float enemyDistance = g_helicopter_bullrush_bomb_enemy_distance.GetFloat();
	const float shootHeight = g_helicopter_bullrush_shoot_height.GetFloat();
	const float time = SecondaryModeTime();
	const float d = (GetEnemy() && GetTargetNearestPath()) ? DistanceToLeadPoint() : 0.0f;

	switch (m_nSecondaryMode)
	{
	case BULLRUSH_MODE_WAIT_FOR_ENEMY:
	{
		m_flBullrushAdditionalHeight = shootHeight;
		if (!GetEnemy() || m_bForcedMove)
		{
			SetSecondaryMode(BULLRUSH_MODE_WAIT_FOR_ENEMY);
			break;
		}
		if (time <= 0.3f)
			break;
		Vector direction;
		CurrentChainDirection(&direction);
		const Vector velocity = GetAbsVelocity();
		const bool backward = direction.x * velocity.x + direction.y * velocity.y < 0.0f;
		// With over 1000 left to go in the present direction, the gun pass starts at once.
		// Otherwise m_bRushForward is set against the present motion, so the helicopter flies on
		// to gain distance and rushes back later.
		if ((backward ? -d : d) > 1000.0f)
		{
			m_bRushForward = !backward;
			SetSecondaryMode(BULLRUSH_MODE_SHOOT_GUN);
			TurnOnSpotlight();
		}
		else
		{
			m_bRushForward = backward;
			SetSecondaryMode(BULLRUSH_MODE_GET_DISTANCE);
		}
		break;
	}
	case BULLRUSH_MODE_GET_DISTANCE:
	{
		m_flBullrushAdditionalHeight = shootHeight;
		// The leg ends 1000 short of the goal: at a distance of 5000, once d reaches 4000, or
		// -4000 for a backward rush.
		const bool running = m_bRushForward ? d < distance - 1000.0f : d > -(distance - 1000.0f);
		if (running)
			break;
		if (GetHealth() <= m_flNextMegaBombHealth)
		{
			// Lowering the threshold by a share of full health makes the mega bomb pass due again
			// only after further damage.
			m_flNextMegaBombHealth -= GetMaxHealth() * g_helicopter_bullrush_mega_bomb_health.GetFloat();
			m_flNextBullrushBombTime = Now();
			SetSecondaryMode(BULLRUSH_MODE_MEGA_BOMB);
			EmitSound("NPC_AttackHelicopter.MegabombAlert");
		}
		else
		{
			SetSecondaryMode(BULLRUSH_MODE_SHOOT_GUN);
			TurnOnSpotlight();
		}
		break;
	}
	case BULLRUSH_MODE_DROP_BOMBS_FIXED_SPEED:
		m_flBullrushAdditionalHeight = 0.0f;
		if (time >= g_helicopter_bullrush_bomb_time.GetFloat() || d > 3500.0f)
		{
			// Flipping the direction keeps the lead on the same side in the next mode, so the
			// helicopter carries on past the enemy before it turns.
			m_bRushForward = !m_bRushForward;
			SetSecondaryMode(BULLRUSH_MODE_GET_DISTANCE);
		}
		break;
	case BULLRUSH_MODE_SHOOT_GUN:
	{
		bool rushing;
		if (m_bRushForward)
		{
			// The helicopter sinks as it closes in: with the default settings 650 high at 2000
			// away, 325 at 1000, and 0 on arrival.
			m_flBullrushAdditionalHeight =
				SmoothRemapClamped(d, enemyDistance, enemyDistance + 2000.0f, 0.0f, shootHeight);
			rushing = d > enemyDistance;
		}
		else
		{
			m_flBullrushAdditionalHeight =
				SmoothRemapClamped(d, -enemyDistance - 2000.0f, -enemyDistance, shootHeight, 0.0f);
			rushing = d < -enemyDistance;
		}
		if (rushing)
			break;
		if (IsBullrushTargetSlow())
		{
			SetSecondaryMode(BULLRUSH_MODE_SHOOT_IDLE_PLAYER);
		}
		else
		{
			ShutdownGun();
			SetSecondaryMode(BULLRUSH_MODE_DROP_BOMBS_FIXED_SPEED);
		}
		break;
	}
	case BULLRUSH_MODE_MEGA_BOMB:
	{
		m_flBullrushAdditionalHeight = shootHeight;
		const bool running = m_bRushForward ? d > -(distance - 1000.0f) : d < distance - 1000.0f;
		if (!running)
		{
			m_bRushForward = !m_bRushForward;
			SetSecondaryMode(BULLRUSH_MODE_GET_DISTANCE);
		}
		break;
	}
	case BULLRUSH_MODE_SHOOT_IDLE_PLAYER:
		// ShouldDropBombs makes the same six-second and hover test, so the gun is stopped as bombs
		// take over.
		if (IsHoveringNearEnemy() && m_nGunState != GUN_STATE_IDLE && time >= 6.0f)
			ShutdownGun();
		// The aim disc tightens with time: 256 at 6 seconds, 160 at 8.5 and 64 from 11.
		m_flCircleOfDeathRadius = SmoothRemapClamped(time, 6.0f, 11.0f, 256.0f, 64.0f);
		m_flBullrushAdditionalHeight = shootHeight;
		if (!IsBullrushTargetSlow())
		{
			ShutdownGun();
			SetSecondaryMode(BULLRUSH_MODE_DROP_BOMBS_FIXED_SPEED);
		}
		break;
	default:
		break;
	}
}
