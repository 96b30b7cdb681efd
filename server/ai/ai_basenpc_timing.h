#pragma once
// How long the phases of the last NPC think and the tasks of the last schedule
// step took, in seconds; for the over-think report.
#include <vector>

struct AI_PhaseTimes
{
	double runAI = 0.0;
	double gather = 0.0;
	double preSchedule = 0.0;
	double maintain = 0.0;
	double postRun = 0.0;
	double move = 0.0;
};
extern AI_PhaseTimes g_AIPhaseTimes;

struct AI_TaskTiming
{
	const char* name;
	double select;
	double start;
	double run;
};
extern std::vector<AI_TaskTiming> g_AITaskTimings;

// The phase the over-think label names: the first of the longest, or "unknown" before any gather was timed.
const char* AI_SlowestPhase(const AI_PhaseTimes& times);
