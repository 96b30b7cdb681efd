/*
 * Paces bursts of fire, eases a value toward a target, and decides whether a hidden target counts
 * as seen. The shot regulator is a schedule: ShouldShoot reads the next shot time, and
 * OnFiredWeapon must be told of each shot so that it can move that time on. The free pass has two
 * halves sharing one remaining time: Update grants, drains and refills it, and ShouldAllowFVisible
 * refuses sight while some is left. Both halves read the NPC's enemy memory for when the target
 * was last seen or did harm, and Update uses the move monitor to tell whether the target left its
 * mark.
 */
#include "server/ai_navigation/ai_utils.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/entity/baseentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_trace.h"

namespace
{
ConVar free_pass_peek_debug("free_pass_peek_debug", "0");

// The free pass updates ten times a second.
constexpr float kFreePassStep = 0.1f;
// A target seen this recently earns no pass.
constexpr float kFreePassSeenRecently = 0.15f;
// The cover trace in Update and the peek traces in ShouldAllowFVisible share this mask, so what
// can earn a pass can also block a peek point.
constexpr unsigned int kFreePassSightMask = 0x4081;
} // namespace

DATA_BEGIN_PLAIN(CAI_ShotRegulator)
DATA_FIELD(m_flNextShotTime, FIELD_TIME)
DATA_FIELD(m_bInRestInterval, FIELD_BOOLEAN)
DATA_FIELD(m_nBurstShotsRemaining, FIELD_SHORT)
DATA_FIELD(m_nMinBurstShots, FIELD_SHORT)
DATA_FIELD(m_nMaxBurstShots, FIELD_SHORT)
DATA_FIELD(m_flMinRestInterval, FIELD_FLOAT)
DATA_FIELD(m_flMaxRestInterval, FIELD_FLOAT)
DATA_FIELD(m_flMinBurstInterval, FIELD_FLOAT)
DATA_FIELD(m_flMaxBurstInterval, FIELD_FLOAT)
DATA_END()

void CAI_ShotRegulator::SetBurstShotCountRange(int minShots, int maxShots)
{
	// Held in 16 bits to match the FIELD_SHORT entries above, so a count over 32767 does not fit.
	m_nMinBurstShots = static_cast<int16_t>(minShots);
	m_nMaxBurstShots = static_cast<int16_t>(maxShots);
}

void CAI_ShotRegulator::SetRestInterval(float minRest, float maxRest)
{
	m_flMinRestInterval = minRest;
	m_flMaxRestInterval = maxRest;
}

void CAI_ShotRegulator::SetBurstInterval(float minInterval, float maxInterval)
{
	m_flMinBurstInterval = minInterval;
	m_flMaxBurstInterval = maxInterval;
}

// The ranges go in first because Reset draws from them. The regulator is left resting, so the
// first shot waits out a rest; the interval between shots in a burst is not touched.
void CAI_ShotRegulator::SetParameters(int minShots, int maxShots, float minRest, float maxRest)
{
	SetBurstShotCountRange(minShots, maxShots);
	SetRestInterval(minRest, maxRest);
	Reset(false);
}

void CAI_ShotRegulator::Reset(bool fireNow)
{
	m_nBurstShotsRemaining = static_cast<int16_t>(EngineRandomInt(static_cast<int>(m_nMinBurstShots), m_nMaxBurstShots));
	if (fireNow)
	{
		m_flNextShotTime = Now();
		m_bInRestInterval = false;
	}
	else
	{
		m_flNextShotTime = Now() + EngineRandomFloat(m_flMinRestInterval, m_flMaxRestInterval);
		m_bInRestInterval = true;
	}
}

bool CAI_ShotRegulator::ShouldShoot() const { return Now() >= m_flNextShotTime; }

// The flag stays set after the rest has run out, until the next shot or Reset, so the time has to
// be checked as well.
bool CAI_ShotRegulator::IsInRestInterval() const { return m_bInRestInterval && m_flNextShotTime > Now(); }

// Can delay the next shot but not bring it forward.
void CAI_ShotRegulator::FireNoEarlierThan(float time)
{
	if (time > m_flNextShotTime)
		m_flNextShotTime = time;
}

void CAI_ShotRegulator::OnFiredWeapon()
{
	// With 3 shots left, two calls space out the next shots and the third reaches 0, which draws a
	// new burst and starts a rest.
	if (--m_nBurstShotsRemaining <= 0)
	{
		Reset(false);
		return;
	}
	m_bInRestInterval = false;
	// Added to the scheduled time, not to the present, so a late think does not slow the burst:
	// due at 10.0, fired at 10.05, interval 0.1, next at 10.1.
	m_flNextShotTime += EngineRandomFloat(m_flMinBurstInterval, m_flMaxBurstInterval);
	// After a long gap the schedule would lie in the past and let several shots out at once; it is
	// pulled up to the present instead.
	if (m_flNextShotTime < Now())
		m_flNextShotTime = Now();
}

DATA_BEGIN_PLAIN(CAI_AccelDecay)
DATA_FIELD(m_velocity, FIELD_FLOAT)
DATA_FIELD(m_maxVelocity, FIELD_FLOAT)
DATA_FIELD(m_minVelocity, FIELD_FLOAT)
DATA_FIELD(m_invDecay, FIELD_FLOAT)
DATA_FIELD(m_decayTime, FIELD_FLOAT)
DATA_FIELD(m_accel, FIELD_FLOAT)
DATA_END()

void CAI_AccelDecay::SetParameters(float minVelocity, float maxVelocity, float accelPercent, float decay)
{
	m_minVelocity = minVelocity;
	m_maxVelocity = maxVelocity;
	m_accel = accelPercent;
	m_invDecay = 1.0f - decay;
	m_decayTime = 0.0f;
	if (maxVelocity > minVelocity)
	{
		// Sums the distance needed to brake, per unit of velocity, in steps of 0.1 and at most ten
		// of them. With velocities 10 to 100 and decay 0.5 the factors are 0.5, 0.25, 0.125 and
		// 0.0625, giving 0.09375, so at velocity 100 braking starts 9.375 short of the target.
		float factor = 1.0f;
		for (int k = 1; k <= 10; ++k)
		{
			factor *= m_invDecay;
			m_decayTime += 0.1f * factor;
			if (factor * maxVelocity <= minVelocity)
				break;
		}
	}
}

void CAI_AccelDecay::SetMaxVelocity(float maxVelocity)
{
	// The braking sum depends on the top velocity, so a change has to go through SetParameters
	// again; decay is recovered from its stored complement.
	if (maxVelocity != m_maxVelocity)
		SetParameters(m_minVelocity, maxVelocity, m_accel, 1.0f - m_invDecay);
}

// Velocity carries over between calls. The decay and acceleration shares are applied once per call
// and not scaled by dt, so the call rate affects the motion.
float CAI_AccelDecay::Update(float current, float target, float dt)
{
	const float delta = target - current;
	if (std::fabs(delta) <= 0.01f)
		return target;
	const float sign = delta > 0.0f ? 1.0f : -1.0f;
	const float oldVelocity = m_velocity;
	if (std::fabs(m_velocity) < m_minVelocity)
		m_velocity = m_minVelocity * sign;
	const float distance = std::fabs(delta);
	// The sign makes the product negative when moving away from the target, so that case falls to
	// the other branch, which turns the velocity round.
	if (distance < m_decayTime * m_velocity * sign)
	{
		m_velocity *= m_invDecay;
		// Limits the velocity to what covers the remaining distance in dt. A dt of zero fails this
		// test, so the division is not reached.
		if (std::fabs(m_velocity) * dt > distance)
			m_velocity = distance / dt * sign;
	}
	else
	{
		// Blends toward full velocity: at 10, with a share of 0.25 and a maximum of 100, the
		// result is 32.5.
		m_velocity = m_velocity * (1.0f - m_accel) + m_accel * m_maxVelocity * sign;
		// Holds the velocity to one that can still be braked in the distance left. A zero
		// m_decayTime cannot pass the test, so it is not divided by.
		if (m_decayTime * m_velocity * sign > distance)
			m_velocity = distance / m_decayTime * sign;
	}
	return current + dt * (oldVelocity + m_velocity) * 0.5f;
}

DATA_BEGIN_PLAIN(CAI_MoveMonitor)
DATA_FIELD(m_vMark, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flMarkTolerance, FIELD_FLOAT)
DATA_END()

void CAI_MoveMonitor::SetMark(CBaseEntity* entity, float tolerance)
{
	// A null entity leaves the previous mark and tolerance standing.
	if (!entity)
		return;
	m_vMark = entity->GetAbsOrigin();
	m_flMarkTolerance = tolerance;
}

bool CAI_MoveMonitor::TargetMoved(CBaseEntity* entity) const
{
	if (!IsMarkSet() || !entity)
		return false;
	// Squares are compared to spare a root; a target exactly at the tolerance has not moved.
	return (entity->GetAbsOrigin() - m_vMark).LengthSqr() > m_flMarkTolerance * m_flMarkTolerance;
}

// --- free pass ---------------------------------------------------------------------------------

DATA_BEGIN_PLAIN(AI_FreePassParams_t)
DATA_KEYFIELD(timeToTrigger, FIELD_FLOAT, "freepass_timetotrigger")
DATA_KEYFIELD(duration, FIELD_FLOAT, "freepass_duration")
DATA_KEYFIELD(moveTolerance, FIELD_FLOAT, "freepass_movetolerance")
DATA_KEYFIELD(refillRate, FIELD_FLOAT, "freepass_refillrate")
DATA_FIELD(coverDist, FIELD_FLOAT)
DATA_KEYFIELD(peekTime, FIELD_FLOAT, "freepass_peektime")
DATA_FIELD(peekTimeAfterDamage, FIELD_FLOAT)
DATA_FIELD(peekEyeDist, FIELD_FLOAT)
DATA_FIELD(peekEyeDistZ, FIELD_FLOAT)
DATA_END()

DATA_BEGIN_PLAIN(CAI_FreePass)
DATA_FIELD(m_hTarget, FIELD_EHANDLE)
DATA_FIELD(m_FreePassTimeRemaining, FIELD_FLOAT)
DATA_EMBEDDED(m_FreePassMoveMonitor)
DATA_EMBEDDED(m_Params)
DATA_END()

namespace
{
// When the NPC last saw the target and when the target last hurt it; a very old time when never.
void TargetTimes(CAI_BaseNPC* npc, CBaseEntity* target, float* lastSeen, float* lastHurt)
{
	*lastSeen = *lastHurt = -FLT_MAX;
	// Without a record the times stay at -FLT_MAX, so the elapsed time is huge and the callers
	// treat the target as long unseen and harmless.
	CAI_Enemies* enemies = npc->GetEnemies();
	if (AI_EnemyInfo_t* record = enemies ? enemies->Find(target) : nullptr)
	{
		*lastSeen = record->timeLastSeen;
		*lastHurt = record->timeLastReceivedDamageFrom;
	}
}

bool IsClearOrOnTarget(const TraceResult& trace, CBaseEntity* target)
{
	return trace.fraction >= 1.0f || TraceHitEntity(trace) == target;
}
} // namespace

void CAI_FreePass::SetPassTarget(CBaseEntity* target)
{
	m_hTarget = target;
	m_FreePassTimeRemaining = 0.0f;
}

void CAI_FreePass::Update()
{
	CBaseEntity* target = GetPassTarget();
	CAI_BaseNPC* npc = GetOuter();
	if (!target || !npc || m_Params.duration < 0.1f)
		return;

	if (m_FreePassTimeRemaining > 0.0f)
	{
		// The senses' own question, asked as if there were no pass.
		const float remaining = m_FreePassTimeRemaining;
		// ShouldAllowFVisible refuses while time remains, so the time is zeroed to keep the pass
		// from answering for the sight test, then put back.
		m_FreePassTimeRemaining = 0.0f;
		const bool seen = npc->GetSenses() && npc->GetSenses()->HasClearSight(target);
		m_FreePassTimeRemaining = remaining;
		if (seen)
		{
			if (m_FreePassMoveMonitor.TargetMoved(target))
				Revoke(true);
			else
				m_FreePassTimeRemaining = std::max(0.0f, remaining - kFreePassStep);
		}
		else
		{
			m_FreePassTimeRemaining = std::min(m_Params.duration, remaining + m_Params.refillRate * kFreePassStep);
			// The mark follows a hidden target, so tolerance is measured from where it was at the
			// last hidden update.
			m_FreePassMoveMonitor.SetMark(target, m_Params.moveTolerance);
		}
		// A pass that has just run out is not granted again in the same update.
		return;
	}

	float lastSeen, lastHurt;
	TargetTimes(npc, target, &lastSeen, &lastHurt);
	if (Now() - lastSeen < kFreePassSeenRecently)
		return;
	const Vector targetEyes = target->EyePosition();
	TraceResult trace;
	// Traced from the target toward the NPC, so the first surface hit is the one nearest the
	// target.
	UTIL_TraceLine(targetEyes, npc->EyePosition(), kFreePassSightMask, npc, 0, &trace);
	if (IsClearOrOnTarget(trace, target))
		return;
	const bool inCover = (trace.endpos - targetEyes).Length() * trace.fraction < m_Params.coverDist;
	if (inCover && Now() - lastSeen > m_Params.timeToTrigger && Now() - lastHurt > m_Params.timeToTrigger)
	{
		m_FreePassTimeRemaining = m_Params.duration;
		m_FreePassMoveMonitor.SetMark(target, m_Params.moveTolerance);
	}
}

void CAI_FreePass::Revoke(bool updateMemory)
{
	m_FreePassTimeRemaining = 0.0f;
	CBaseEntity* target = GetPassTarget();
	if (updateMemory && target && GetOuter())
		GetOuter()->UpdateEnemyMemory(target, target->GetAbsOrigin());
}

bool CAI_FreePass::ShouldAllowFVisible(bool baseResult)
{
	CBaseEntity* target = GetPassTarget();
	CAI_BaseNPC* npc = GetOuter();
	if (!baseResult || HasPass())
		return false;
	// A peekTime of 0.1 or less turns the peek test off.
	if (!target || !npc || m_Params.peekTime <= 0.1f)
		return true;
	float lastSeen, lastHurt;
	TargetTimes(npc, target, &lastSeen, &lastHurt);
	if (Now() - lastSeen <= m_Params.peekTime || Now() - lastHurt <= m_Params.peekTimeAfterDamage)
		return true;

	// Two points beside the target's eyes, across the line between the two pairs of eyes, and a little lower.
	const Vector npcEyes = npc->EyePosition();
	const Vector targetEyes = target->EyePosition();
	// The flat eye line turned by a quarter: eyes apart by (300, 0) give (0, 300), then (0, 1)
	// once normalized.
	Vector across(-(targetEyes.y - npcEyes.y), targetEyes.x - npcEyes.x, 0.0f);
	NormalizeVector(across);
	const bool debug = free_pass_peek_debug.GetBool();
	for (float side : {1.0f, -1.0f})
	{
		const Vector peek = targetEyes + across * (side * m_Params.peekEyeDist) - Vector(0, 0, m_Params.peekEyeDistZ);
		TraceResult trace;
		UTIL_TraceLine(npcEyes, peek, kFreePassSightMask, npc, 0, &trace);
		if (!IsClearOrOnTarget(trace, target))
		{
			if (debug)
				DebugOverlay_Line(npcEyes, trace.endpos, 0, 255, 0, false, 0.1f);
			return false;
		}
	}
	if (debug)
		DebugOverlay_Line(npcEyes, targetEyes, 255, 0, 0, false, 0.1f);
	return true;
}
