#include "server/ai_navigation/ai_utils.h"

#include <cmath>

#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"

namespace
{
float Now() { return gpGlobals ? gpGlobals->curtime : 0.0f; }
float RandomBetween(float low, float high) { return enginerandom ? enginerandom->RandomFloat(low, high) : low; }
int RandomBetween(int low, int high) { return enginerandom ? enginerandom->RandomInt(low, high) : low; }
} // namespace

BEGIN_SIMPLE_DATADESC(CAI_ShotRegulator)
DEFINE_FIELD(m_flNextShotTime, FIELD_TIME)
DEFINE_FIELD(m_bInRestInterval, FIELD_BOOLEAN)
DEFINE_FIELD(m_nBurstShotsRemaining, FIELD_SHORT)
DEFINE_FIELD(m_nMinBurstShots, FIELD_SHORT)
DEFINE_FIELD(m_nMaxBurstShots, FIELD_SHORT)
DEFINE_FIELD(m_flMinRestInterval, FIELD_FLOAT)
DEFINE_FIELD(m_flMaxRestInterval, FIELD_FLOAT)
DEFINE_FIELD(m_flMinBurstInterval, FIELD_FLOAT)
DEFINE_FIELD(m_flMaxBurstInterval, FIELD_FLOAT)
END_DATADESC()

void CAI_ShotRegulator::SetBurstShotCountRange(int minShots, int maxShots)
{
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

void CAI_ShotRegulator::SetParameters(int minShots, int maxShots, float minRest, float maxRest)
{
	SetBurstShotCountRange(minShots, maxShots);
	SetRestInterval(minRest, maxRest);
	Reset(false);
}

void CAI_ShotRegulator::Reset(bool fireNow)
{
	m_nBurstShotsRemaining = static_cast<int16_t>(RandomBetween(static_cast<int>(m_nMinBurstShots), m_nMaxBurstShots));
	if (fireNow)
	{
		m_flNextShotTime = Now();
		m_bInRestInterval = false;
	}
	else
	{
		m_flNextShotTime = Now() + RandomBetween(m_flMinRestInterval, m_flMaxRestInterval);
		m_bInRestInterval = true;
	}
}

bool CAI_ShotRegulator::ShouldShoot() const { return Now() >= m_flNextShotTime; }

bool CAI_ShotRegulator::IsInRestInterval() const { return m_bInRestInterval && m_flNextShotTime > Now(); }

void CAI_ShotRegulator::FireNoEarlierThan(float time)
{
	if (time > m_flNextShotTime)
		m_flNextShotTime = time;
}

void CAI_ShotRegulator::OnFiredWeapon()
{
	if (--m_nBurstShotsRemaining <= 0)
	{
		Reset(false);
		return;
	}
	m_bInRestInterval = false;
	m_flNextShotTime += RandomBetween(m_flMinBurstInterval, m_flMaxBurstInterval);
	if (m_flNextShotTime < Now())
		m_flNextShotTime = Now();
}

BEGIN_SIMPLE_DATADESC(CAI_AccelDecay)
DEFINE_FIELD(m_velocity, FIELD_FLOAT)
DEFINE_FIELD(m_maxVelocity, FIELD_FLOAT)
DEFINE_FIELD(m_minVelocity, FIELD_FLOAT)
DEFINE_FIELD(m_invDecay, FIELD_FLOAT)
DEFINE_FIELD(m_decayTime, FIELD_FLOAT)
DEFINE_FIELD(m_accel, FIELD_FLOAT)
END_DATADESC()

void CAI_AccelDecay::SetParameters(float minVelocity, float maxVelocity, float accelPercent, float decay)
{
	m_minVelocity = minVelocity;
	m_maxVelocity = maxVelocity;
	m_accel = accelPercent;
	m_invDecay = 1.0f - decay;
	m_decayTime = 0.0f;
	if (maxVelocity > minVelocity)
	{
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
	if (maxVelocity != m_maxVelocity)
		SetParameters(m_minVelocity, maxVelocity, m_accel, 1.0f - m_invDecay);
}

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
	if (distance < m_decayTime * m_velocity * sign)
	{
		m_velocity *= m_invDecay;
		if (std::fabs(m_velocity) * dt > distance)
			m_velocity = distance / dt * sign;
	}
	else
	{
		m_velocity = m_velocity * (1.0f - m_accel) + m_accel * m_maxVelocity * sign;
		if (m_decayTime * m_velocity * sign > distance)
			m_velocity = distance / m_decayTime * sign;
	}
	return current + dt * (oldVelocity + m_velocity) * 0.5f;
}

BEGIN_SIMPLE_DATADESC(CAI_MoveMonitor)
DEFINE_FIELD(m_vMark, FIELD_POSITION_VECTOR)
DEFINE_FIELD(m_flMarkTolerance, FIELD_FLOAT)
END_DATADESC()

void CAI_MoveMonitor::SetMark(CBaseEntity* entity, float tolerance)
{
	if (!entity)
		return;
	m_vMark = entity->GetAbsOrigin();
	m_flMarkTolerance = tolerance;
}

bool CAI_MoveMonitor::TargetMoved(CBaseEntity* entity) const
{
	if (!IsMarkSet() || !entity)
		return false;
	return (entity->GetAbsOrigin() - m_vMark).LengthSqr() > m_flMarkTolerance * m_flMarkTolerance;
}
