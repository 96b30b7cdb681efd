#pragma once
// The base schedule, condition and task names of every NPC, and the base
// schedule texts, in the order they are registered and compiled.
struct AI_DefaultSymbol
{
	const char* name;
	int localId;
};

extern const AI_DefaultSymbol g_AI_DefaultSchedules[];
extern const int g_AI_NumDefaultSchedules;
extern const AI_DefaultSymbol g_AI_DefaultConditions[];
extern const int g_AI_NumDefaultConditions;
extern const AI_DefaultSymbol g_AI_DefaultTasks[];
extern const int g_AI_NumDefaultTasks;
extern const char* const g_AI_DefaultScheduleTexts[];
extern const int g_AI_NumDefaultScheduleTexts;
