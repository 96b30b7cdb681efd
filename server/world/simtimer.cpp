#include "server/world/simtimer.h"

#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"

DATA_BEGIN_PLAIN(CSimpleSimTimer)
DATA_FIELD(m_next, FIELD_TIME)
DATA_END()

DATA_BEGIN_PLAIN_DERIVED(CSimTimer, CSimpleSimTimer)
DATA_FIELD(m_interval, FIELD_FLOAT)
DATA_END()

DATA_BEGIN_PLAIN_DERIVED(CRandSimTimer, CSimpleSimTimer)
DATA_FIELD(m_minInterval, FIELD_FLOAT)
DATA_FIELD(m_maxInterval, FIELD_FLOAT)
DATA_END()

DATA_BEGIN_PLAIN_DERIVED(CStopwatchBase, CSimpleSimTimer)
DATA_FIELD(m_fIsRunning, FIELD_BOOLEAN)
DATA_END()

DATA_BEGIN_PLAIN_DERIVED(CStopwatch, CStopwatchBase)
DATA_FIELD(m_interval, FIELD_FLOAT)
DATA_END()

DATA_BEGIN_PLAIN_DERIVED(CRandStopwatch, CStopwatchBase)
DATA_FIELD(m_minInterval, FIELD_FLOAT)
DATA_FIELD(m_maxInterval, FIELD_FLOAT)
DATA_END()

void CSimpleSimTimer::Set(float interval, float maximum)
{
	m_next = Now() + (maximum > 0.0f ? EngineRandomFloat(interval, maximum) : interval);
}

bool CSimpleSimTimer::Expired() const { return Now() - m_next > -0.001f; }

float CSimpleSimTimer::Delay() const
{
	float delay = m_next - Now();
	return delay > 0.0f ? delay : 0.0f;
}

CSimTimer::CSimTimer(float interval, bool startExpired) : m_interval(interval)
{
	if (!startExpired)
		Reset();
}

void CSimTimer::Reset(float interval) { m_next = Now() + (interval == -1.0f ? m_interval : interval); }

CRandSimTimer::CRandSimTimer(float minInterval, float maxInterval)
	: m_minInterval(minInterval), m_maxInterval(maxInterval)
{
}

void CRandSimTimer::SetInterval(float minInterval, float maxInterval)
{
	m_minInterval = minInterval;
	m_maxInterval = maxInterval;
}

void CStopwatch::Start(float interval)
{
	m_fIsRunning = true;
	Set(interval);
}

CRandStopwatch::CRandStopwatch(float minInterval, float maxInterval)
	: m_minInterval(minInterval), m_maxInterval(maxInterval)
{
}

void CRandStopwatch::Start(float minInterval, float maxInterval)
{
	m_fIsRunning = true;
	Set(minInterval, maxInterval);
}

void CRandStopwatch::SetInterval(float minInterval, float maxInterval)
{
	m_minInterval = minInterval;
	m_maxInterval = maxInterval;
}
