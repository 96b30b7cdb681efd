#pragma once
// The entity event queue: every input fired by an output waits here, in fire
// time order, until the frame services it.
#include <map>

#include "server/entity/variant.h"
#include "shared/entity/datadesc.h"

class CBaseEntity;
class ISave;
class IRestore;

struct EventQueuePrioritizedEvent_t
{
	DATA_DECLARE_PLAIN();

	static void* operator new(size_t size);
	static void operator delete(void* memory);

	float m_flFireTime = 0.0f;
	string_t m_iTarget;
	string_t m_iTargetInput;
	EHANDLE m_pActivator;
	EHANDLE m_pCaller;
	int m_iOutputID = 0;
	EHANDLE m_pEntTarget;
	variant_t m_VariantValue;
	EventQueuePrioritizedEvent_t* m_pNext = nullptr;
	EventQueuePrioritizedEvent_t* m_pPrev = nullptr;
	unsigned m_uSerial = 0; // order of queueing; tells a servicing its own events
};

class CEventQueue
{
public:
	DATA_DECLARE_PLAIN();

	CEventQueue();
	~CEventQueue();
	CEventQueue(const CEventQueue&) = delete;
	CEventQueue& operator=(const CEventQueue&) = delete;

	void AddEvent(const char* target, const char* input, variant_t value, float fireDelay, CBaseEntity* activator,
				  CBaseEntity* caller, int outputID = 0);
	void AddEventForEntity(CBaseEntity* target, const char* input, float fireDelay, CBaseEntity* activator,
						   CBaseEntity* caller, int outputID = 0);
	void AddEventForEntity(CBaseEntity* target, const char* input, variant_t value, float fireDelay,
						   CBaseEntity* activator, CBaseEntity* caller, int outputID = 0);
	void Service();
	void CancelEventsFromCaller(CBaseEntity* caller);
	void CancelEventsForTarget(CBaseEntity* target, const char* inputPrefix);
	bool HasPendingEvent(CBaseEntity* target, const char* inputPrefix = nullptr) const;
	// Makes sure the save/load proxy exists, then drops every event.
	void Reset();
	void Clear();
	int NumEvents() const;

	int Save(ISave& save);
	int Restore(IRestore& restore);

	// Zero-delay events one servicing delivers at most; the rest wait a frame.
	static const int kMaxEventsPerService = 65536;

private:
	void AddEventForEntityHandle(const EHANDLE& target, const char* input, variant_t value, float fireDelay,
								 CBaseEntity* activator, CBaseEntity* caller, int outputID);
	void InsertInOrder(EventQueuePrioritizedEvent_t* event);
	void RemoveEvent(EventQueuePrioritizedEvent_t* event);

	EventQueuePrioritizedEvent_t m_Events; // head; never serviced
	EventQueuePrioritizedEvent_t* m_pTail = nullptr;
	// The last queued event of each fire time, so queueing finds its place
	// without walking past the events due later.
	std::map<float, EventQueuePrioritizedEvent_t*> m_lastAtTime;
	int m_iListCount = 0;
	bool m_bWarnedRunaway = false;
};

extern CEventQueue g_EventQueue;

// The frame's entry point into the queue.
void ServiceEventQueue();

// The I/O pause flag ("ent_pause") and step count ("ent_step").
bool IoPaused();
void SetIoPaused(bool paused);
int IoStepsLeft();
void SetIoSteps(int steps);
