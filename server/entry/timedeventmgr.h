#pragma once
#include "brodel1/containers/utlvector.h"

class IFileSystem;
class CTimedEventMgr;

class IEventRegisterCallback
{
public:
	virtual void FireEvent() = 0;

protected:
	~IEventRegisterCallback() = default;
};

// One user's place in a timed-event manager's queue, embedded in the user.
class TimedEventRegistration
{
public:
	~TimedEventRegistration() { StopUpdates(); }

	void Init(CTimedEventMgr* manager, IEventRegisterCallback* callback);
	void SetUpdateInterval(float interval);
	void StopUpdates();

	CTimedEventMgr* m_pEventMgr = nullptr;
	bool m_bRegistered = false;
	float m_flNextEventTime = 0.0f;
	float m_flUpdateInterval = 0.0f;
	IEventRegisterCallback* m_pCallback = nullptr;
};

// Calls registered callbacks at fixed intervals of game time; serviced once at
// the end of every server frame.
class CTimedEventMgr
{
public:
	void RegisterEvent(TimedEventRegistration* registration);
	void RemoveEvent(TimedEventRegistration* registration);
	void FireEvents();
	int Count() const { return m_Events.Count(); }

private:
	void SiftUp(int index);
	void SiftDown(int index);
	void RemoveAt(int index);

	CUtlVector<TimedEventRegistration*> m_Events; // binary heap, earliest on top
};

extern CTimedEventMgr g_TimedEventMgr;

// --- the statistics file -----------------------------------------------------

typedef void* FileRef;
typedef void (*StatsFileWriteFn)(IFileSystem* fileSystem, FileRef file, void* userData);

// A writer of lines into the statistics file with the given key.
class StatsFileWriter
{
public:
	StatsFileWriter(StatsFileWriteFn function, void* userData, const char* fileKey);
	~StatsFileWriter();
	StatsFileWriter(const StatsFileWriter&) = delete;
	StatsFileWriter& operator=(const StatsFileWriter&) = delete;

	StatsFileWriteFn m_Function;
	void* m_pUserData;
	const char* m_pFileKey;
	StatsFileWriter* m_pPrev;
	StatsFileWriter* m_pNext;
};

// A named count written as "name value".
class StatsFileCounter
{
public:
	StatsFileCounter(const char* name, int value, const char* fileKey);

	const char* m_pName;
	int m_iValue;

private:
	static void Write(IFileSystem* fileSystem, FileRef file, void* userData);
	StatsFileWriter m_Writer;
};

typedef void (*StatsResetFn)();
void AddStatsResetCallback(StatsResetFn function);
bool WriteStatsFile(const char* fileKey, IFileSystem* fileSystem, const char* explicitPath = nullptr);

// The name DLLShutdown writes to; empty until then.
extern char g_szStatsFileName[260];
