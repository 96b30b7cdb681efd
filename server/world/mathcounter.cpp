// Logic entities that produce values: the counter, the two remappers, the
// timer and the line between two entities.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"

namespace
{
// The text read as a decimal integer the way atoi reads it (blanks and a sign
// first, up to the first non-digit); out of range values saturate.
int ReadDecimalInteger(const char* text)
{
	errno = 0;
	// Null text is read as empty and gives 0, as does text that does not start with a number.
	// Reading stops at the first character that is not a digit, so "2.7" gives 2.
	long value = std::strtol(text ? text : "", nullptr, 10);
	// Where long is 64 bits wide these two tests do the saturating; where it is 32 bits strtol has
	// already stopped at the same bounds.
	if (value > INT_MAX)
		return INT_MAX;
	if (value < INT_MIN)
		return INT_MIN;
	return static_cast<int>(value);
}

// Equal input bounds would divide by zero: they become 0 and 1; reversed ones are swapped.
void RepairRange(float& low, float& high)
{
	// Bounds 5 and 5 become 0 and 1, bounds 10 and 2 become 2 and 10. Either way high ends up
	// above low, which the divisions by the range in both remappers rely on.
	if (low == high)
	{
		low = 0.0f;
		high = 1.0f;
	}
	if (low > high)
	{
		float swap = low;
		low = high;
		high = swap;
	}
}

// Expects low to be no greater than high, so callers order their bounds first. A value on a bound
// comes back unchanged, which lets the remappers compare result and input to detect an out of
// range value.
float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }
} // namespace

// --- math_counter -----------------------------------------------------------------------

class CMathCounter : public CLogicalEntity
{
public:
	QV_CLASS(CMathCounter, CLogicalEntity);
	DATA_DECLARE();

	bool KeyValue(const char* keyName, const char* value) override
	{
		if (Q_strcasecmp(keyName, "startvalue") != 0)
			return BaseClass::KeyValue(keyName, value);
		// Init stores the start value without firing OutValue. The text goes through the integer
		// reader, so a fraction in the key is dropped.
		m_OutValue.Init(static_cast<float>(ReadDecimalInteger(value)));
		return true;
	}

	void Spawn() override
	{
		// The swap has to come before the clamp below, which needs ordered limits. The latches are
		// left alone, so a counter that starts on a limit still reports it at the first Update
		// that finds it there.
		if (m_flMin > m_flMax)
		{
			float swap = m_flMin;
			m_flMin = m_flMax;
			m_flMax = swap;
		}
		if (HasLimits())
			m_OutValue.Init(Clamp(Value(), m_flMin, m_flMax));
	}

	void InputAdd(InputData& data) { Update(Value() + data.value.Float(), data.pActivator); }
	void InputSubtract(InputData& data) { Update(Value() - data.value.Float(), data.pActivator); }
	void InputMultiply(InputData& data) { Update(Value() * data.value.Float(), data.pActivator); }
	void InputDivide(InputData& data)
	{
		// A zero divisor leaves the number as it was but still goes through Update, so OutValue
		// fires with the old value.
		float divisor = data.value.Float();
		if (divisor == 0.0f)
		{
			DevMsg(1, "LEVEL DESIGN ERROR: Divide by zero in math_value\n");
			Update(Value(), data.pActivator);
			return;
		}
		Update(Value() / divisor, data.pActivator);
	}
	void InputSetValue(InputData& data) { Update(data.value.Float(), data.pActivator); }
	void InputSetValueNoFire(InputData& data)
	{
		float value = data.value.Float();
		// The value is limited as in Update, but neither output nor latch is touched. If this puts
		// the counter on its maximum, OnHitMax is still owed and fires at the next Update that
		// stays there.
		m_OutValue.Init(HasLimits() ? Clamp(value, m_flMin, m_flMax) : value);
	}
	void InputSetHitMax(InputData& data)
	{
		m_flMax = data.value.Float();
		// A maximum below the minimum drags the minimum down with it, so the limits stay ordered.
		// With limits 2 and 10, setting the maximum to 1 makes both 1, and the Update that follows
		// pulls the value to 1 and can report both limits.
		if (m_flMax < m_flMin)
			m_flMin = m_flMax;
		Update(Value(), data.pActivator);
	}
	void InputSetHitMin(InputData& data)
	{
		m_flMin = data.value.Float();
		// Mirror of InputSetHitMax: a minimum above the maximum lifts the maximum to the same
		// number.
		if (m_flMin > m_flMax)
			m_flMax = m_flMin;
		Update(Value(), data.pActivator);
	}

	// The running value lives inside the output itself; there is no second copy to keep in step.
	float Value() const { return m_OutValue.m_Value.Float(); }
	// Both limits at 0 mean no limits at all, so a range of exactly 0 to 0 cannot be asked for.
	bool HasLimits() const { return m_flMin != 0.0f || m_flMax != 0.0f; }

	// The latches make each limit fire once per arrival, not once per input.
	void Update(float value, CBaseEntity* activator)
	{
		if (HasLimits())
		{
			// The limits are tested on the raw result, before clamping. With limits 0 and 10 and a
			// value of 8, adding 5 gives 13: OnHitMax fires, then OutValue fires with 10. Adding 5
			// again fires OutValue alone, because the latch is still set.
			if (value >= m_flMax)
			{
				if (!m_bHitMax)
				{
					m_bHitMax = true;
					m_OnHitMax.FireOutput(activator, this);
				}
			}
			else
			{
				// Only a result strictly below the maximum rearms the latch, so dropping from 10
				// to 9 lets the next arrival at 10 fire again.
				m_bHitMax = false;
			}
			if (value <= m_flMin)
			{
				if (!m_bHitMin)
				{
					m_bHitMin = true;
					m_OnHitMin.FireOutput(activator, this);
				}
			}
			else
			{
				m_bHitMin = false;
			}
			value = Clamp(value, m_flMin, m_flMax);
		}
		// Stored last, so while the limit outputs above are being fired Value() still returns the
		// previous number.
		m_OutValue.Set(value, activator, this);
	}

	float m_flMin = 0.0f;
	float m_flMax = 0.0f;
	bool m_bHitMin = false;
	bool m_bHitMax = false;
	COutputFloat m_OutValue;
	COutputEvent m_OnHitMin;
	COutputEvent m_OnHitMax;
};

// The latches are saved with the limits, so a restored counter resting on a limit does not report
// it a second time.
DATA_BEGIN(CMathCounter)
DATA_KEYFIELD(m_flMin, FIELD_FLOAT, "min")
DATA_KEYFIELD(m_flMax, FIELD_FLOAT, "max")
DATA_FIELD(m_bHitMin, FIELD_BOOLEAN)
DATA_FIELD(m_bHitMax, FIELD_BOOLEAN)
DATA_OUTPUT(m_OutValue, "OutValue")
DATA_OUTPUT(m_OnHitMin, "OnHitMin")
DATA_OUTPUT(m_OnHitMax, "OnHitMax")
DATA_INPUTFUNC(FIELD_FLOAT, "Add", InputAdd)
DATA_INPUTFUNC(FIELD_FLOAT, "Subtract", InputSubtract)
DATA_INPUTFUNC(FIELD_FLOAT, "Multiply", InputMultiply)
DATA_INPUTFUNC(FIELD_FLOAT, "Divide", InputDivide)
DATA_INPUTFUNC(FIELD_FLOAT, "SetValue", InputSetValue)
DATA_INPUTFUNC(FIELD_FLOAT, "SetValueNoFire", InputSetValueNoFire)
DATA_INPUTFUNC(FIELD_FLOAT, "SetHitMax", InputSetHitMax)
DATA_INPUTFUNC(FIELD_FLOAT, "SetHitMin", InputSetHitMin)
DATA_END()

QV_ENTITY_FACTORY(math_counter, CMathCounter);

// --- math_remap and math_colorblend ------------------------------------------------------

class CMathRemap : public CLogicalEntity
{
public:
	QV_CLASS(CMathRemap, CLogicalEntity);
	DATA_DECLARE();

	enum
	{
		SF_IGNORE_OUT_OF_RANGE = 0x1,
	};

	// Only the input bounds are reordered; the outputs keep their places. With in1 at 10 and in2
	// at 2, an input of 2 therefore gives out1 and an input of 10 gives out2.
	void Spawn() override { RepairRange(m_flInMin, m_flInMax); }

	void InputValue(InputData& data)
	{
		// With inputs 0 to 10 and outputs 100 to 200, an input of 15 gives 250. With
		// SF_IGNORE_OUT_OF_RANGE set the same input sends nothing.
		float value = data.value.Float();
		if (Clamp(value, m_flInMin, m_flInMax) != value && (m_spawnflags & SF_IGNORE_OUT_OF_RANGE))
			return;
		// Outside the range the line is extended, not clamped.
		m_OutValue.Set(m_flOut1 + (m_flOut2 - m_flOut1) * (value - m_flInMin) / (m_flInMax - m_flInMin),
					   data.pActivator, this);
	}

	float m_flInMin = 0.0f;
	float m_flInMax = 0.0f;
	float m_flOut1 = 0.0f;
	float m_flOut2 = 0.0f;
	COutputFloat m_OutValue;
};

DATA_BEGIN(CMathRemap)
DATA_KEYFIELD(m_flInMin, FIELD_FLOAT, "in1")
DATA_KEYFIELD(m_flInMax, FIELD_FLOAT, "in2")
DATA_KEYFIELD(m_flOut1, FIELD_FLOAT, "out1")
DATA_KEYFIELD(m_flOut2, FIELD_FLOAT, "out2")
DATA_OUTPUT(m_OutValue, "OutValue")
DATA_INPUTFUNC(FIELD_FLOAT, "InValue", InputValue)
DATA_END()

QV_ENTITY_FACTORY(math_remap, CMathRemap);

class CMathColorBlend : public CLogicalEntity
{
public:
	QV_CLASS(CMathColorBlend, CLogicalEntity);
	DATA_DECLARE();

	enum
	{
		SF_IGNORE_OUT_OF_RANGE = 0x1,
	};

	void Spawn() override { RepairRange(m_flInMin, m_flInMax); }

	void InputValue(InputData& data)
	{
		float value = data.value.Float();
		// Unlike CMathRemap, the blend uses the clamped value. That keeps each channel between its
		// two end colours, so the cast to uint8_t cannot wrap.
		float clamped = Clamp(value, m_flInMin, m_flInMax);
		if (clamped != value && (m_spawnflags & SF_IGNORE_OUT_OF_RANGE))
			return;
		// With a range of 0 to 10 and red going from 0 to 255, an input of 5 gives 127.5, stored
		// as 127. A channel may also fall, since high - low is computed as a signed int.
		float t = clamped - m_flInMin;
		float range = m_flInMax - m_flInMin;
		// Truncated toward zero, never rounded.
		auto blend = [t, range](uint8_t low, uint8_t high)
		{ return static_cast<uint8_t>(static_cast<int>(low + t * (high - low) / range)); };
		color32 colour;
		colour.r = blend(m_OutColor1.r, m_OutColor2.r);
		colour.g = blend(m_OutColor1.g, m_OutColor2.g);
		colour.b = blend(m_OutColor1.b, m_OutColor2.b);
		colour.a = blend(m_OutColor1.a, m_OutColor2.a);
		m_OutValue.Set(colour, data.pActivator, this);
	}

	float m_flInMin = 0.0f;
	float m_flInMax = 0.0f;
	color32 m_OutColor1;
	color32 m_OutColor2;
	COutputColor32 m_OutValue;
};

DATA_BEGIN(CMathColorBlend)
DATA_KEYFIELD(m_flInMin, FIELD_FLOAT, "inmin")
DATA_KEYFIELD(m_flInMax, FIELD_FLOAT, "inmax")
DATA_KEYFIELD(m_OutColor1, FIELD_COLOR32, "colormin")
DATA_KEYFIELD(m_OutColor2, FIELD_COLOR32, "colormax")
DATA_OUTPUT(m_OutValue, "OutColor")
DATA_INPUTFUNC(FIELD_FLOAT, "InValue", InputValue)
DATA_END()

QV_ENTITY_FACTORY(math_colorblend, CMathColorBlend);

// --- logic_timer ------------------------------------------------------------------------

class CTimerEntity : public CLogicalEntity
{
public:
	QV_CLASS(CTimerEntity, CLogicalEntity);
	DATA_DECLARE();

	enum
	{
		SF_OSCILLATOR = 0x1,
	};
	static constexpr float kMinRefireTime = 0.01f;

	void Spawn() override
	{
		// Only a fixed interval gets the floor here; in random mode Reset draws a new interval
		// instead.
		if (!m_iUseRandomTime && m_flRefireTime < kMinRefireTime)
			m_flRefireTime = kMinRefireTime;
		if (!m_iDisabled && (m_flRefireTime > 0.0f || m_iUseRandomTime))
		{
			m_iDisabled = 0;
			Reset();
		}
		else
		{
			m_iDisabled = 1;
		}
	}

	void Think() override { FireTimer(); }

	// Firing by hand also restarts the countdown, because FireTimer ends in Reset. A disabled
	// timer ignores it.
	void InputFireTimer(InputData&) { FireTimer(); }
	void InputRefireTime(InputData& data)
	{
		float refire = data.value.Float();
		if (refire < kMinRefireTime)
			refire = kMinRefireTime;
		// Sending the interval already in use must not restart the countdown; a different one does
		// restart it from now.
		if (refire == m_flRefireTime)
			return;
		m_flRefireTime = refire;
		Reset();
	}
	void InputEnable(InputData&) { Enable(); }
	void InputDisable(InputData&) { Disable(); }
	void InputToggle(InputData&)
	{
		if (m_iDisabled)
			Enable();
		else
			Disable();
	}

	void Enable()
	{
		m_iDisabled = 0;
		// Enabling a timer that is already running starts its interval afresh.
		Reset();
	}
	void Disable()
	{
		m_iDisabled = 1;
		// Takes back the think that Reset had scheduled.
		SetNextThink(-1.0f);
	}

	void FireTimer()
	{
		if (m_iDisabled)
			return;
		// The oscillator alternates two outputs, and since m_bUpDownState starts false the low one
		// comes first. Each output names the timer itself as activator.
		if (m_spawnflags & SF_OSCILLATOR)
		{
			if (m_bUpDownState)
				m_OnTimerHigh.FireOutput(this, this);
			else
				m_OnTimerLow.FireOutput(this, this);
			m_bUpDownState = !m_bUpDownState;
		}
		else
		{
			m_OnTimer.FireOutput(this, this);
		}
		Reset();
	}

	void Reset()
	{
		// Keeps a disabled timer from being scheduled, so a RefireTime sent meanwhile is stored
		// and waits for Enable.
		if (m_iDisabled)
			return;
		// Random mode overwrites m_flRefireTime with each draw, so the field then holds the latest
		// draw rather than the map's setting. Without a random source the present interval is used
		// again.
		if (m_iUseRandomTime && enginerandom)
			m_flRefireTime = enginerandom->RandomFloat(m_flLowerRandomBound, m_flUpperRandomBound);
		SetNextThink(Now() + m_flRefireTime);
	}

	int m_iDisabled = 0;
	float m_flRefireTime = 0.0f;
	int m_iUseRandomTime = 0;
	float m_flLowerRandomBound = 0.0f;
	float m_flUpperRandomBound = 0.0f;
	bool m_bUpDownState = false;
	COutputEvent m_OnTimer;
	COutputEvent m_OnTimerHigh;
	COutputEvent m_OnTimerLow;
};

// The random mode and its bounds have no handler function, so changing one by input leaves the
// pending think alone and counts from the next Reset.
DATA_BEGIN(CTimerEntity)
DATA_KEYFIELD(m_iDisabled, FIELD_INTEGER, "StartDisabled")
DATA_KEYFIELD(m_flRefireTime, FIELD_FLOAT, "RefireTime")
DATA_INPUT(m_iUseRandomTime, FIELD_INTEGER, "UseRandomTime")
DATA_INPUT(m_flLowerRandomBound, FIELD_FLOAT, "LowerRandomBound")
DATA_INPUT(m_flUpperRandomBound, FIELD_FLOAT, "UpperRandomBound")
DATA_FIELD(m_bUpDownState, FIELD_BOOLEAN)
DATA_OUTPUT(m_OnTimer, "OnTimer")
DATA_OUTPUT(m_OnTimerHigh, "OnTimerHigh")
DATA_OUTPUT(m_OnTimerLow, "OnTimerLow")
DATA_INPUTFUNC(FIELD_FLOAT, "RefireTime", InputRefireTime)
DATA_INPUTFUNC(FIELD_VOID, "FireTimer", InputFireTimer)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_END()

QV_ENTITY_FACTORY(logic_timer, CTimerEntity);

// --- logic_lineto -----------------------------------------------------------------------

class CLogicLineToEntity : public CLogicalEntity
{
public:
	QV_CLASS(CLogicLineToEntity, CLogicalEntity);
	DATA_DECLARE();

	void Spawn() override { SetNextThink(Now() + 0.01f); }

	void Activate() override
	{
		BaseClass::Activate();
		// Both names are looked up here and nowhere else; Think works from the handles and does
		// not search again.
		m_EndEntity = Resolve(m_target, "logic_lineto - Target not found or target with no origin!\n");
		m_StartEntity = Resolve(m_SourceName, "logic_lineto - Source not found or source with no origin!\n");
	}

	void Think() override
	{
		// A handle reads as null once its entity is removed, so both ends are tested on each
		// think.
		CBaseEntity* start = m_StartEntity.Get();
		CBaseEntity* end = m_EndEntity.Get();
		if (start && end && start->edict() && end->edict())
		{
			// The vector runs from source to target: a source at (10, 0, 0) and a target at (30,
			// 5, 0) give (20, 5, 0).
			m_Line.Set(end->GetAbsOrigin() - start->GetAbsOrigin(), this, this);
			SetNextThink(Now() + 0.01f);
			return;
		}
		// Nothing to measure: report nothing now and then.
		m_Line.Set(Vector(0, 0, 0), this, this);
		SetNextThink(Now() + 10.0f);
	}

	// The first entity of that name; the line entity itself when the name is
	// empty, or (with the warning) when it names nothing with a position.
	CBaseEntity* Resolve(string_t name, const char* warning)
	{
		if (!name)
			return this;
		// Without an edict an entity counts as having no position, so finding the name alone is
		// not enough.
		CBaseEntity* found = gEntList.FindEntityByName(nullptr, name);
		if (found && found->edict())
			return found;
		Warning("%s", warning);
		return this;
	}

	string_t m_SourceName;
	EHANDLE m_StartEntity;
	EHANDLE m_EndEntity;
	COutputVector m_Line;
};

DATA_BEGIN(CLogicLineToEntity)
DATA_KEYFIELD(m_SourceName, FIELD_STRING, "source")
DATA_FIELD(m_StartEntity, FIELD_EHANDLE)
DATA_FIELD(m_EndEntity, FIELD_EHANDLE)
DATA_OUTPUT(m_Line, "Line")
DATA_END()

QV_ENTITY_FACTORY(logic_lineto, CLogicLineToEntity);
