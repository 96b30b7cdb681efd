#pragma once
// Compiled schedules: named task lists with their interrupting conditions,
// compiled once per level from the schedule texts held in the program and owned
// by the one schedule manager.
#include <cstdint>

#include "server/ai/ai_namespaces.h"

// The largest number of tasks one schedule may list.
constexpr int MAX_TASKS_PER_SCHEDULE = 50;

struct ScheduleTask
{
	int32_t iTask; // local id in the id space of the class whose text was compiled
	float flTaskData;
};

class CAI_Schedule
{
public:
	CAI_Schedule(const char* name, int globalId);
	~CAI_Schedule();
	CAI_Schedule(const CAI_Schedule&) = delete;
	CAI_Schedule& operator=(const CAI_Schedule&) = delete;

	int GetId() const { return m_iScheduleID; }
	const char* GetName() const { return m_pName; }
	const ScheduleTask* GetTaskList() const { return m_pTaskList; }
	int NumTasks() const { return m_iNumTasks; }
	const CAI_ScheduleBits& InterruptMask() const { return m_InterruptMask; }
	bool HasInterrupt(int condition) const;

private:
	friend class CAI_SchedulesManager;
	int m_iScheduleID;
	ScheduleTask* m_pTaskList = nullptr;
	int m_iNumTasks = 0;
	CAI_ScheduleBits m_InterruptMask;
	char* m_pName;
	CAI_Schedule* m_pNextSchedule = nullptr;
};

class CAI_SchedulesManager
{
public:
	~CAI_SchedulesManager();

	bool LoadAllSchedules();
	void InitDefaultSchedules();
	bool LoadSchedulesFromBuffer(const char* className, const char* text, CAI_ClassScheduleIdSpace* idSpace);
	CAI_Schedule* GetScheduleByGlobalId(int globalId);
	CAI_Schedule* GetScheduleByName(const char* name);
	CAI_Schedule* CreateSchedule(const char* name, int globalId);
	void DeleteAllSchedules();
	void CreateStringRegistries();
	void DestroyStringRegistries();

	static int GetStateID(const char* name);
	static int GetMemoryID(const char* name);
	static int GetPathID(const char* name);
	static int GetGoalID(const char* name);

	int LoadCount() const { return m_loadCount; }
	int NumSchedules() const;

private:
	int m_loadCount = 0;
	CAI_Schedule* m_pAllSchedules = nullptr;
};

extern CAI_SchedulesManager g_AI_SchedulesManager;

// The global id the task namespace holds for a task name; -1 when it holds none.
int LookupGlobalTaskId(const char* name);
