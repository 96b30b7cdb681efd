#pragma once
// How long the phases of the last NPC think (in processor ticks) and the tasks of the
// last schedule step (in seconds) took; for the over-think report.
#include <cstdint>
#include <vector>

struct AI_PhaseTimes
{
	int64_t runAI = 0;
	int64_t gather = 0;
	int64_t preSchedule = 0;
	int64_t maintain = 0;
	int64_t postRun = 0;
	int64_t move = 0;
};
extern AI_PhaseTimes g_AIPhaseTimes;
// A phase's processor ticks in milliseconds, at the platform's clock speed.
float AI_PhaseMilliseconds(int64_t ticks);

struct AI_TaskTiming
{
	const char* name;
	double select;
	double start;
	double run;
};
extern std::vector<AI_TaskTiming> g_AITaskTimings;

// The phase the over-think label names: the first of the longest, in milliseconds; the search starts from
// "unknown" at -1 when the gather time is not above -1.
const char* AI_SlowestPhase(const AI_PhaseTimes& times, float* milliseconds = nullptr);
