#pragma once
// The class-wide AI state every NPC shares: the symbol namespaces and the root
// id spaces, the base schedules, the NPC activity name table and the AI debug
// bits. The NPC entity itself builds on these.
#include "server/ai/ai_namespaces.h"

// Bits of CAI_BaseNPC::m_nDebugBits.
enum
{
	bits_debugDisableAI = 0x1,
	bits_debugStepAI = 0x2,
};

class CAI_BaseNPC
{
public:
	static CAI_GlobalScheduleNamespace* GetSchedulingSymbols() { return &gm_SchedulingSymbols; }
	static CAI_ClassScheduleIdSpace& AccessClassScheduleIdSpaceDirect() { return gm_ClassScheduleIdSpace; }
	static CAI_GlobalNamespace& GetSquadSlotNamespace() { return gm_SquadSlotNamespace; }
	static CAI_LocalIdSpace& AccessSquadSlotIdSpaceDirect() { return gm_SquadSlotIdSpace; }

	// The base symbols with their fixed local ids, and the base schedule texts.
	static void RegisterDefaultSchedules();
	static void RegisterDefaultConditions();
	static void RegisterDefaultTasks();
	static bool LoadDefaultSchedules();
	static int NumDefaultScheduleTexts();
	static const char* DefaultScheduleText(int index);

	// The NPC activity name table: created and deleted with the level.
	static void CreateActivityNameTable();
	static void DeleteActivityNameTable();
	static void InitDefaultActivityNames();
	static void AddActivityToNameTable(const char* name, int id);
	static const char* GetActivityName(int id);
	static int GetActivityID(const char* name);
	static int NumActivityNames();

	static int m_nDebugBits;

private:
	static CAI_GlobalScheduleNamespace gm_SchedulingSymbols;
	static CAI_ClassScheduleIdSpace gm_ClassScheduleIdSpace;
	static CAI_GlobalNamespace gm_SquadSlotNamespace;
	static CAI_LocalIdSpace gm_SquadSlotIdSpace;
};
