/*
 * Answers the time, the tick count, the processor's features and a few process-wide hooks from
 * variables private to this library. Seconds and ticks both measure the steady clock from one
 * starting point, but each has its own override, so freezing the seconds leaves the ticks running.
 * The hook setters hand back what they replace, which lets a caller put it back afterwards.
 */
#include "platform/brodel0/platform.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace
{
// Set while the library's static initialisers run, so zero is its load time.
const auto g_start = std::chrono::steady_clock::now();
bool g_clockOverride = false;
double g_clockValue = 0.0;

bool g_ticksOverride = false;
int64_t g_ticksValue = 0;
// The steady clock counts nanoseconds.
constexpr double kRealMSPerTick = 1e-6;

class CRecordPlaybackOff final : public IRecordPlayback
{
public:
	RecordPlaybackMode GetMode() const override { return m_mode; }
	// Public so that Plat_SetRecordPlaybackMode can write it; callers holding g_pVCR see only the
	// const getter.
	RecordPlaybackMode m_mode = RECPLAY_OFF;
};
CRecordPlaybackOff g_vcr;

CpuInfo ReadCPUInformation()
{
	CpuInfo info{};
	info.m_Size = sizeof(info);
	unsigned n = std::thread::hardware_concurrency();
	// The count is 0 when the system cannot tell, and the field has 8 bits: 0 becomes 1, and 256
	// becomes 255 where a bare cast would wrap to 0.
	info.m_nLogicalProcessors = static_cast<uint8_t>(n > 255 ? 255 : (n ? n : 1));
	info.m_nPhysicalProcessors = info.m_nLogicalProcessors;
#if defined(__x86_64__) || defined(__i386__)
	__builtin_cpu_init();
	info.m_bRDTSC = true;
	info.m_bCMOV = __builtin_cpu_supports("cmov");
	info.m_bFCMOV = info.m_bCMOV;
	info.m_bSSE = __builtin_cpu_supports("sse");
	info.m_bSSE2 = __builtin_cpu_supports("sse2");
	info.m_bMMX = __builtin_cpu_supports("mmx");
	info.m_bPCLMULQDQ = __builtin_cpu_supports("pclmul");
	info.m_b3DNow = false; // no current processor has it
	info.m_szProcessorID = __builtin_cpu_is("amd") ? "AuthenticAMD" : "GenuineIntel";
#else
	info.m_szProcessorID = "Generic";
#endif
	// In hertz, from the first "cpu MHz" line that parses: 2400.000 becomes 2400000000. It stays 0
	// where the file or that line is absent.
	info.m_Speed = 0;
	if (FILE* f = fopen("/proc/cpuinfo", "r"))
	{
		char line[256];
		while (fgets(line, sizeof(line), f))
		{
			double mhz = 0;
			if (strncmp(line, "cpu MHz", 7) == 0 && sscanf(strchr(line, ':') + 1, "%lf", &mhz) == 1)
			{
				info.m_Speed = static_cast<int64_t>(mhz * 1e6);
				break;
			}
		}
		fclose(f);
	}
	return info;
}
} // namespace

IRecordPlayback* g_pVCR = &g_vcr;

double Plat_FloatTime()
{
	if (g_clockOverride)
		return g_clockValue;
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
}

// Built on Plat_FloatTime, so a frozen clock freezes this as well: 12.5 seconds gives 12500.
uint32_t Plat_MSTime() { return static_cast<uint32_t>(Plat_FloatTime() * 1000.0); }

void Plat_SetClockOverride(bool enabled, double seconds)
{
	g_clockOverride = enabled;
	g_clockValue = seconds;
}

namespace
{
EditorMessageHandler_t g_editorHandler = nullptr;
}

EditorMessageHandler_t Plat_SetEditorMessageHandler(EditorMessageHandler_t handler)
{
	EditorMessageHandler_t previous = g_editorHandler;
	g_editorHandler = handler;
	return previous;
}

// A null command also answers -1, the same as having no editor, and never reaches the handler.
int Plat_SendEditorMessage(const char* command) { return g_editorHandler && command ? g_editorHandler(command) : -1; }

namespace
{
HostFileSystemFactory_t g_hostFileSystemFactory = nullptr;
}

HostFileSystemFactory_t Plat_SetHostFileSystemFactory(HostFileSystemFactory_t factory)
{
	HostFileSystemFactory_t previous = g_hostFileSystemFactory;
	g_hostFileSystemFactory = factory;
	return previous;
}

HostFileSystemFactory_t Plat_GetHostFileSystemFactory() { return g_hostFileSystemFactory; }

int64_t Plat_CPUTicks()
{
	if (g_ticksOverride)
		return g_ticksValue;
	return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_start).count();
}

// This variable is itself the scale that Plat_MSPerCPUTick returns, so the two cannot disagree. At
// the real scale 5000000 ticks are 5 ms.
double g_ClockSpeedMillisecondsMultiplier = kRealMSPerTick;

double Plat_MSPerCPUTick() { return g_ClockSpeedMillisecondsMultiplier; }

void Plat_SetCPUTicksOverride(bool enabled, int64_t ticks)
{
	g_ticksOverride = enabled;
	g_ticksValue = ticks;
}

void Plat_SetMSPerCPUTick(bool enabled, double ms)
{
	g_ClockSpeedMillisecondsMultiplier = enabled ? ms : kRealMSPerTick;
}

void Plat_SetRecordPlaybackMode(RecordPlaybackMode mode) { g_vcr.m_mode = mode; }

const CpuInfo& GetCPUInformation()
{
	// Read on the first call and kept, so later calls cost no file scan and the reference stays
	// valid; the speed is the one seen at that moment.
	static const CpuInfo info = ReadCPUInformation();
	return info;
}
