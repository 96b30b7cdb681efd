// Think scheduling on the client: the main think and named think contexts,
// kept as ticks, with the no-think bit that lets the simulation skip an
// entity with nothing scheduled.
#include <cstring>

#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"

namespace
{
// Context names are told apart by their first 32 characters.
constexpr size_t kContextNameCompare = 32;

// Falls back to 0.015 seconds while the globals are absent or hold no positive interval, so the
// conversions below never work with a zero interval.
float BaseentityThinkTickInterval()
{
	return g_engineGlobals && g_engineGlobals->interval_per_tick > 0.0f ? g_engineGlobals->interval_per_tick : 0.015f;
}

// A time of -1 means never and must map to tick -1 exactly, not be converted like an ordinary
// time.
int ThinkTimeToTick(float time) { return time == -1.0f ? -1 : TimeToTicks(time, BaseentityThinkTickInterval()); }

// Undoes the same mapping: without the test, tick -1 would come back as -0.015 seconds instead of
// -1.
float TickToThinkTime(int tick) { return tick == -1 ? -1.0f : static_cast<float>(tick) * BaseentityThinkTickInterval(); }
} // namespace

int C_BaseEntity::FindThinkContext(const char* name) const
{
	const char* wanted = name ? name : "";
	for (int i = 0; i < m_aThinkContexts.Count(); ++i)
	{
		if (std::strncmp(m_aThinkContexts[i].m_szName, wanted, kContextNameCompare) == 0)
			return i;
	}
	return -1;
}

int C_BaseEntity::AddThinkContext(const char* name)
{
	// Searching first keeps one context per name, so scheduling under the same name again reuses
	// its slot.
	int index = FindThinkContext(name);
	if (index != -1)
		return index;
	ThinkContext context{};
	// The zeroed context would otherwise report tick 0, time 0, instead of never.
	context.m_nNextThinkTick = -1;
	std::strncpy(context.m_szName, name ? name : "", kContextNameCompare);
	return m_aThinkContexts.AddToTail(context);
}

// Without a context only the main function is set and time is ignored; schedule it with
// SetNextThink. With one, a time of 0 changes the function and leaves the tick as it was, while -1
// cancels the think.
C_BaseEntity::BASEPTR C_BaseEntity::SetThinkFunction(BASEPTR think, float time, const char* context)
{
	if (!context)
	{
		m_pfnThink = think;
		return think;
	}
	int index = AddThinkContext(context);
	m_aThinkContexts[index].m_pfnThink = think;
	if (time != 0.0f)
	{
		int tick = ThinkTimeToTick(time);
		m_aThinkContexts[index].m_nNextThinkTick = tick;
		UpdateThinkFlag(tick != -1);
	}
	return think;
}

void C_BaseEntity::SetNextThink(float time, const char* context)
{
	// A named context is created on first use; -1 selects the main think.
	SetNextThink(context ? AddThinkContext(context) : -1, time);
}

void C_BaseEntity::SetNextThink(int contextIndex, float time)
{
	int tick = ThinkTimeToTick(time);
	if (contextIndex < 0)
		m_nNextThinkTick = tick;
	else if (m_aThinkContexts.IsValidIndex(contextIndex))
		m_aThinkContexts[contextIndex].m_nNextThinkTick = tick;
	UpdateThinkFlag(tick != -1);
}

// Takes a time, despite its name, and stores it as a tick. The no-think bit is not touched.
void C_BaseEntity::SetLastThinkTick(int contextIndex, float time)
{
	int tick = ThinkTimeToTick(time);
	if (contextIndex < 0)
		m_nLastThinkTick = tick;
	else if (m_aThinkContexts.IsValidIndex(contextIndex))
		m_aThinkContexts[contextIndex].m_nLastThinkTick = tick;
}

int C_BaseEntity::GetNextThinkTick(int contextIndex) const
{
	if (contextIndex < 0)
		return m_nNextThinkTick;
	return m_aThinkContexts.IsValidIndex(contextIndex) ? m_aThinkContexts[contextIndex].m_nNextThinkTick : -1;
}

int C_BaseEntity::GetLastThinkTick(int contextIndex) const
{
	if (contextIndex < 0)
		return m_nLastThinkTick;
	return m_aThinkContexts.IsValidIndex(contextIndex) ? m_aThinkContexts[contextIndex].m_nLastThinkTick : -1;
}

int C_BaseEntity::GetNextThinkTick(const char* context) const
{
	if (!context)
		return m_nNextThinkTick;
	// Asking about an unknown name does not create a context; the answer is -1, as for one that
	// never thinks.
	int index = FindThinkContext(context);
	return index == -1 ? -1 : m_aThinkContexts[index].m_nNextThinkTick;
}

int C_BaseEntity::GetLastThinkTick(const char* context) const
{
	if (!context)
		return m_nLastThinkTick;
	int index = FindThinkContext(context);
	return index == -1 ? -1 : m_aThinkContexts[index].m_nLastThinkTick;
}

float C_BaseEntity::GetNextThink(const char* context) const { return TickToThinkTime(GetNextThinkTick(context)); }

float C_BaseEntity::GetLastThink(const char* context) const { return TickToThinkTime(GetLastThinkTick(context)); }

bool C_BaseEntity::HasScheduledThink() const
{
	// Only positive ticks count as scheduled, so both -1 and 0 are passed over.
	if (m_nNextThinkTick > 0)
		return true;
	for (int i = 0; i < m_aThinkContexts.Count(); ++i)
	{
		if (m_aThinkContexts[i].m_nNextThinkTick > 0)
			return true;
	}
	return false;
}

// Clearing the bit needs no search, but setting it does: if the main think is cancelled while a
// context waits for tick 200, the bit must stay clear or that context would be skipped. Returns
// whether the entity may still think.
bool C_BaseEntity::UpdateThinkFlag(bool isThinking)
{
	if (isThinking)
		RemoveEFlags(EFLAG_NO_THINK_FUNCTION);
	else if (!IsEFlagSet(EFLAG_NO_THINK_FUNCTION) && !HasScheduledThink())
		AddEFlags(EFLAG_NO_THINK_FUNCTION);
	return !IsEFlagSet(EFLAG_NO_THINK_FUNCTION);
}
