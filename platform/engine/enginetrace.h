#pragma once
#define INTERFACEVERSION_ENGINETRACE_SERVER "EngineTraceServer003"

class IEngineTrace
{
public:
	// Counters 0, 1 and 2: traces, contents queries, enumerations; clear resets it.
	virtual int GetStatByIndex(int index, bool clear) = 0;

protected:
	~IEngineTrace() = default;
};
