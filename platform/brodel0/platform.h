#pragma once
#include <cstdint>

#include "platform/brodel0/brodel0_api.h"

// Seconds since the process started, or the value a test has set.
BRODEL0_API double Plat_FloatTime();
BRODEL0_API uint32_t Plat_MSTime();
// Freezes the clock at a given time (tests and the headless host drive time themselves).
BRODEL0_API void Plat_SetClockOverride(bool enabled, double seconds);

// The processor's tick counter and how many milliseconds one tick lasts. Stands in for the
// engine's CPU clock: steady-clock nanoseconds unless a test sets the counter or the scale.
BRODEL0_API int64_t Plat_CPUTicks();
BRODEL0_API double Plat_MSPerCPUTick();
// Milliseconds per tick of that counter, the same as Plat_MSPerCPUTick().
BRODEL0_API extern double g_ClockSpeedMillisecondsMultiplier;
BRODEL0_API void Plat_SetCPUTicksOverride(bool enabled, int64_t ticks);
// Without enabled the real scale comes back; a set scale may be zero or negative.
BRODEL0_API void Plat_SetMSPerCPUTick(bool enabled, double ms);

// The level editor's shell window: each editor command travels to it as one
// desktop message. A handler stands in for the window: -1 when there is none,
// 0 when the editor refused the command, 1 when it accepted it. Without a
// handler no editor runs.
typedef int (*EditorMessageHandler_t)(const char* command);
// Answers the handler it replaces.
BRODEL0_API EditorMessageHandler_t Plat_SetEditorMessageHandler(EditorMessageHandler_t handler);
BRODEL0_API int Plat_SendEditorMessage(const char* command);

// The host's own file-system factory, for its file-system module to hand out to
// code that loads that module itself. Answers the factory it replaces.
typedef void* (*HostFileSystemFactory_t)(const char* name, int* returnCode);
BRODEL0_API HostFileSystemFactory_t Plat_SetHostFileSystemFactory(HostFileSystemFactory_t factory);
BRODEL0_API HostFileSystemFactory_t Plat_GetHostFileSystemFactory();

struct CpuInfo
{
	int32_t m_Size;
	uint8_t m_nLogicalProcessors;
	uint8_t m_nPhysicalProcessors;
	bool m_bRDTSC : 1, m_bCMOV : 1, m_bFCMOV : 1, m_bSSE : 1, m_bSSE2 : 1, m_b3DNow : 1, m_bMMX : 1, m_bHT : 1;
	bool m_bPCLMULQDQ : 1; // carry-less multiply (the checksums fold with it)
	int64_t m_Speed;
	const char* m_szProcessorID;
};

BRODEL0_API const CpuInfo& GetCPUInformation();

// The record-and-playback hook. This build never records; tests may set the mode it reports,
// standing in for the engine's demo recorder.
enum RecordPlaybackMode
{
	RECPLAY_OFF = 0,
	RECPLAY_RECORD,
	RECPLAY_PLAYBACK,
};

class IRecordPlayback
{
public:
	virtual RecordPlaybackMode GetMode() const = 0;

protected:
	~IRecordPlayback() = default;
};

BRODEL0_API extern IRecordPlayback* g_pVCR;
BRODEL0_API void Plat_SetRecordPlaybackMode(RecordPlaybackMode mode);
