#pragma once
// Timers in game time that entities embed to pace repeated actions: each knows
// when it next expires; some remember their interval, pick a random one
// between two bounds, or also know whether they run. Saved with their owner.
#include "shared/entity/datadesc.h"

class CSimpleSimTimer
{
public:
	DATA_DECLARE_PLAIN();

	// Expires interval seconds from now, or a random time between interval and maximum.
	void Set(float interval, float maximum = 0.0f);
	// Counts as expired a millisecond early.
	bool Expired() const;
	float Delay() const;
	float GetNext() const { return m_next; }
	void Force() { m_next = -1.0f; }

	float m_next = -1.0f;
};

class CSimTimer : public CSimpleSimTimer
{
public:
	DATA_DECLARE_PLAIN();

	explicit CSimTimer(float interval = 0.0f, bool startExpired = true);
	void Reset(float interval = -1.0f);
	float GetInterval() const { return m_interval; }
	void SetInterval(float interval) { m_interval = interval; }

	float m_interval = 0.0f;
};

class CRandSimTimer : public CSimpleSimTimer
{
public:
	DATA_DECLARE_PLAIN();

	CRandSimTimer(float minInterval = 0.0f, float maxInterval = 0.0f);
	void Reset() { Set(m_minInterval, m_maxInterval); }
	void SetInterval(float minInterval, float maxInterval);

	float m_minInterval = 0.0f;
	float m_maxInterval = 0.0f;
};

class CStopwatchBase : public CSimpleSimTimer
{
public:
	DATA_DECLARE_PLAIN();

	bool IsRunning() const { return m_fIsRunning; }
	void Stop() { m_fIsRunning = false; }
	// Running and past its time.
	bool Expired() const { return m_fIsRunning && CSimpleSimTimer::Expired(); }

	bool m_fIsRunning = false;
};

class CStopwatch : public CStopwatchBase
{
public:
	DATA_DECLARE_PLAIN();

	explicit CStopwatch(float interval = 0.0f) : m_interval(interval) {}
	void Start(float interval);
	void Start() { Start(m_interval); }
	void SetInterval(float interval) { m_interval = interval; }

	float m_interval = 0.0f;
};

class CRandStopwatch : public CStopwatchBase
{
public:
	DATA_DECLARE_PLAIN();

	CRandStopwatch(float minInterval = 0.0f, float maxInterval = 0.0f);
	void Start(float minInterval, float maxInterval);
	void Start() { Start(m_minInterval, m_maxInterval); }
	void SetInterval(float minInterval, float maxInterval);

	float m_minInterval = 0.0f;
	float m_maxInterval = 0.0f;
};
