/*
 * Holds entity inputs until they are due and then delivers them. The Add methods build a pooled
 * event whose fire time is the current time plus a delay, and InsertInOrder links it into a doubly
 * linked list sorted by that time, using a map from each fire time to its last event. Service
 * takes due events off the front, finds their targets and calls AcceptInput, which may queue or
 * cancel further events while the loop runs. The pause flag and step count, set from the console,
 * decide whether Service may go on. Saving travels through a proxy entity, whose Save and Restore
 * forward to the global queue.
 */
#include "server/entity/eventqueue.h"

#include <strings.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "brodel1/convar/convar.h"
#include "brodel1/mempool/mempool.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entry/server_clock.h"
#include "shared/entity/isaverestore.h"
#include "server/entity/pointentity.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/player/gamerules.h"

// The links and the serial are not among the saved fields: Restore relinks each event through
// InsertInOrder and stamps it with a new serial.
DATA_BEGIN_PLAIN(EventQueuePrioritizedEvent_t)
DATA_FIELD(m_flFireTime, FIELD_TIME)
DATA_FIELD(m_iTarget, FIELD_STRING)
DATA_FIELD(m_iTargetInput, FIELD_STRING)
DATA_FIELD(m_pActivator, FIELD_EHANDLE)
DATA_FIELD(m_pCaller, FIELD_EHANDLE)
DATA_FIELD(m_pEntTarget, FIELD_EHANDLE)
DATA_FIELD(m_iOutputID, FIELD_INTEGER)
DATA_CUSTOM_FIELD(m_VariantValue, GetVariantSaveDataOps())
DATA_END()

DATA_BEGIN_PLAIN(CEventQueue)
DATA_FIELD(m_iListCount, FIELD_INTEGER)
DATA_END()

CEventQueue g_EventQueue;

#define FCVAR_CHEAT_DEBUG 0x4000

namespace
{
bool g_bIoPaused = false;
// Matters only while paused. It starts at one, so the first pause still lets Service deliver one
// event before it stops, unless a step command has set a higher count.
int g_iIoSteps = 1;
// Stamps each queued event so a servicing can tell the events it queued itself.
unsigned g_iQueueSerial = 0;
// Events queued and delivered within one servicing before it yields to the next frame.
const int kMaxChainedEventsPerService = 8192;

// Built on the first allocation rather than at load, so it does not depend on the order in which
// globals are constructed.
CMemoryPool& EventPool()
{
	// Released with the library; the queue's destructor never touches it.
	static CMemoryPool pool(static_cast<int>(sizeof(EventQueuePrioritizedEvent_t)), 128, CMemoryPool::GROW_SLOW,
							"EventQueuePrioritizedEvent_t pool");
	return pool;
}
} // namespace

bool IoPaused() { return g_bIoPaused; }
void SetIoPaused(bool paused) { g_bIoPaused = paused; }
int IoStepsLeft() { return g_iIoSteps; }
// At least one step is always granted: 0, a negative number, or text that atoi reads as 0 all
// become 1.
void SetIoSteps(int steps) { g_iIoSteps = steps < 1 ? 1 : steps; }

// Service asks this once, before its first event. Within its loop the step count is checked again
// after each delivery.
bool CBaseEntity::IoProcessingAllowed() { return !g_bIoPaused || g_iIoSteps > 0; }

// Uses up one step and answers whether another may follow, not whether this one was allowed. With
// one step left it drops the count to 0 and returns false, so the caller stops after the event it
// has just handled.
bool CBaseEntity::ConsumeIoStep()
{
	if (g_iIoSteps > 0)
		--g_iIoSteps;
	return g_iIoSteps > 0;
}

// Only events made with new come from the pool. The list head inside the queue and the scratch
// record in Restore are ordinary objects and must never be passed to delete.
void* EventQueuePrioritizedEvent_t::operator new(size_t size)
{
	void* memory = EventPool().Alloc(size);
	// This operator is not declared noexcept, so the language lets the constructor run on whatever
	// it returns; a null must be caught here and not by the code that calls new.
	if (!memory)
		Error("EventQueuePrioritizedEvent_t pool exhausted");
	return memory;
}

void EventQueuePrioritizedEvent_t::operator delete(void* memory) { EventPool().Free(memory); }

// --- the queue --------------------------------------------------------------------------

// Only links itself: the globals and the entity list do not exist yet when the
// library loads; the level start's Reset does the rest.
CEventQueue::CEventQueue()
{
	// The head carries the lowest finite time to match its place at the front, but the code
	// recognises it by its address and not by this value.
	m_Events.m_flFireTime = -FLT_MAX;
	m_Events.m_pNext = nullptr;
	m_Events.m_pPrev = nullptr;
}

// Queued events are not deleted here. The pool is created at its first use, normally after this
// global, and so is destroyed before it; deleting events now would hand memory back to a pool that
// is already gone.
CEventQueue::~CEventQueue()
{
	// The pool blocks are released with the process; unlinking is enough.
	m_Events.m_pNext = nullptr;
	m_pTail = nullptr;
	m_lastAtTime.clear();
}

// Frees every event. The list, the tail and the time index are emptied together before the first
// delete, so none of them points at freed memory while the loop runs on its own pointer.
void CEventQueue::Clear()
{
	EventQueuePrioritizedEvent_t* event = m_Events.m_pNext;
	m_Events.m_pNext = nullptr;
	m_pTail = nullptr;
	m_lastAtTime.clear();
	while (event)
	{
		// The link has to be read before the delete, since it lives inside the event.
		EventQueuePrioritizedEvent_t* next = event->m_pNext;
		delete event;
		event = next;
	}
	m_bWarnedRunaway = false;
}

void CEventQueue::Reset()
{
	// The proxy is created only if none exists, because each proxy saves the whole queue and a
	// second one would write it twice. Creating it before Clear also means that anything queued
	// during the creation is dropped.
	if (!gEntList.FindEntityByClassname(nullptr, "event_queue_saveload_proxy"))
		CreateEntityByName("event_queue_saveload_proxy");
	Clear();
}

// Walks the whole list, so the cost grows with the queue; no running count is kept.
int CEventQueue::NumEvents() const
{
	int count = 0;
	for (const EventQueuePrioritizedEvent_t* e = m_Events.m_pNext; e; e = e->m_pNext)
		++count;
	return count;
}

// Linked behind the last event due no later than it, found through the index
// of fire times: the cost does not grow with the number of events due later.
void CEventQueue::InsertInOrder(EventQueuePrioritizedEvent_t* event)
{
	// A fire time that is not a number would never come due and would break
	// the order for every event after it; it counts as now.
	if (std::isnan(event->m_flFireTime))
		event->m_flFireTime = Now();

	// Suppose A is due at 1.0 and B and C at 2.0. A new event for 2.0 finds no later time, steps
	// back to the entry for 2.0 and goes behind C, so ties keep their queueing order. One for 1.5
	// finds 2.0 as the later time, steps back to 1.0 and goes behind A. One for 0.5 has nothing
	// before it and goes right behind the head.
	auto later = m_lastAtTime.upper_bound(event->m_flFireTime);
	EventQueuePrioritizedEvent_t* after = later == m_lastAtTime.begin() ? &m_Events : std::prev(later)->second;
	event->m_pNext = after->m_pNext;
	event->m_pPrev = after;
	if (after->m_pNext)
		after->m_pNext->m_pPrev = event;
	else
		m_pTail = event;
	after->m_pNext = event;
	// The new event is now the last of its fire time, whether it opened a new entry or joined a
	// tie; the next insertion at this time relies on that.
	m_lastAtTime[event->m_flFireTime] = event;
}

// Unlinks an event without freeing it; the caller owns it afterwards and must delete it. The index
// has to be corrected while the links and the fire time are still intact.
void CEventQueue::RemoveEvent(EventQueuePrioritizedEvent_t* event)
{
	auto last = m_lastAtTime.find(event->m_flFireTime);
	// The index changes only if it names this very event. With B and C both due at 2.0 and C last,
	// removing B leaves the entry alone, removing C hands it to B, and removing the only event of
	// a time erases it.
	if (last != m_lastAtTime.end() && last->second == event)
	{
		EventQueuePrioritizedEvent_t* previous = event->m_pPrev;
		// The head is ruled out by address, since an event could in principle carry the same time
		// as the head and the index must never name the head.
		if (previous && previous != &m_Events && previous->m_flFireTime == event->m_flFireTime)
			last->second = previous;
		else
			m_lastAtTime.erase(last);
	}
	// The tail is null when no events are left; it never points at the head.
	if (event == m_pTail)
		m_pTail = event->m_pPrev != &m_Events ? event->m_pPrev : nullptr;
	if (event->m_pPrev)
		event->m_pPrev->m_pNext = event->m_pNext;
	if (event->m_pNext)
		event->m_pNext->m_pPrev = event->m_pPrev;
	event->m_pNext = event->m_pPrev = nullptr;
}

namespace
{
// Fills in what both kinds of event share. The target is left to the caller, which must set it and
// then link the event through InsertInOrder. A null or empty input name is stored as STRING_NONE.
EventQueuePrioritizedEvent_t* NewEvent(const char* input, const variant_t& value, float delay, CBaseEntity* activator,
									   CBaseEntity* caller, int outputID)
{
	EventQueuePrioritizedEvent_t* event = new EventQueuePrioritizedEvent_t;
	event->m_flFireTime = Now() + delay;
	event->m_iTargetInput = input && input[0] ? AllocPooledString(input) : STRING_NONE;
	event->m_pActivator = activator;
	event->m_pCaller = caller;
	event->m_VariantValue = value;
	event->m_iOutputID = outputID;
	// Incremented before use, so an event made during a servicing has a serial above the value
	// that servicing noted at its start.
	event->m_uSerial = ++g_iQueueSerial;
	return event;
}
} // namespace

// Queues by name. The name is looked up only at delivery, so the input reaches whichever entities
// match then, including ones spawned after this call.
void CEventQueue::AddEvent(const char* target, const char* input, variant_t value, float fireDelay,
						   CBaseEntity* activator, CBaseEntity* caller, int outputID)
{
	EventQueuePrioritizedEvent_t* event = NewEvent(input, value, fireDelay, activator, caller, outputID);
	event->m_iTarget = target && target[0] ? AllocPooledString(target) : STRING_NONE;
	event->m_pEntTarget.Term();
	InsertInOrder(event);
}

// Queues for one particular entity. Without a name, delivery uses the handle alone and never falls
// back to a search by class name.
void CEventQueue::AddEventForEntityHandle(const EHANDLE& target, const char* input, variant_t value, float fireDelay,
										  CBaseEntity* activator, CBaseEntity* caller, int outputID)
{
	EventQueuePrioritizedEvent_t* event = NewEvent(input, value, fireDelay, activator, caller, outputID);
	event->m_iTarget = STRING_NONE;
	event->m_pEntTarget = target;
	InsertInOrder(event);
}

void CEventQueue::AddEventForEntity(CBaseEntity* target, const char* input, variant_t value, float fireDelay,
									CBaseEntity* activator, CBaseEntity* caller, int outputID)
{
	AddEventForEntityHandle(EHANDLE(target), input, value, fireDelay, activator, caller, outputID);
}

void CEventQueue::AddEventForEntity(CBaseEntity* target, const char* input, float fireDelay, CBaseEntity* activator,
									CBaseEntity* caller, int outputID)
{
	AddEventForEntity(target, input, variant_t(), fireDelay, activator, caller, outputID);
}

// Delivers the events that are due, in list order. Since the list is sorted, the loop can stop at
// the first event that is not yet due.
void CEventQueue::Service()
{
	if (!CBaseEntity::IoProcessingAllowed())
		return;

	// Events with a higher serial were queued after this point, that is, during this servicing.
	// Only those count towards the chain limit; a large backlog from earlier is delivered in full.
	const unsigned serialAtStart = g_iQueueSerial;
	int chained = 0;
	EventQueuePrioritizedEvent_t* event = m_Events.m_pNext;
	while (event && event->m_flFireTime <= Now())
	{
		// Events queued by this very servicing at no delay could feed each other forever.
		if (event->m_uSerial > serialAtStart && ++chained > kMaxChainedEventsPerService)
		{
			// Warns once per runaway and not every frame: the flag is cleared only by a servicing
			// that runs out of due events, or by Clear.
			if (!m_bWarnedRunaway)
			{
				Warning("Entity I/O: more than %d chained events in one frame; the rest wait for the next frame\n",
						kMaxChainedEventsPerService);
				m_bWarnedRunaway = true;
			}
			return;
		}

		CEngineCacheLock lock;
		// Taken off the queue before delivery, so an input that cancels it cannot free it as well.
		RemoveEvent(event);

		const char* input = STRING(event->m_iTargetInput);
		CBaseEntity* activator = event->m_pActivator.Get();
		CBaseEntity* caller = event->m_pCaller.Get();
		bool targetFound = false;

		// An event by name goes to every entity that matches, each search resuming from the entity
		// just served.
		if (event->m_iTarget)
		{
			for (CBaseEntity* target = gEntList.FindEntityByName(nullptr, event->m_iTarget, activator, caller); target;
				 target = gEntList.FindEntityByName(target, event->m_iTarget, activator, caller))
			{
				target->AcceptInput(input, activator, caller, event->m_VariantValue, event->m_iOutputID);
				targetFound = true;
			}
		}

		if (CBaseEntity* target = event->m_pEntTarget.Get())
		{
			target->AcceptInput(input, activator, caller, event->m_VariantValue, event->m_iOutputID);
			targetFound = true;
		}

		if (!targetFound)
		{
			// The class name is tried only when neither the name nor the handle reached anything.
			// An entity that merely shares the text as its class is therefore passed over as soon
			// as one entity bears it as a name.
			if (event->m_iTarget)
			{
				for (CBaseEntity* target = gEntList.FindEntityByClassname(nullptr, STRING(event->m_iTarget)); target;
					 target = gEntList.FindEntityByClassname(target, STRING(event->m_iTarget)))
				{
					target->AcceptInput(input, activator, caller, event->m_VariantValue, event->m_iOutputID);
					targetFound = true;
				}
			}
			if (!targetFound)
			{
				caller = event->m_pCaller.Get();
				DevMsg(2, "unhandled input: (%s) -> (%s), from (%s,%s); target entity not found\n", input,
					   STRING(event->m_iTarget), caller ? caller->GetClassname() : "",
					   caller ? STRING(caller->GetEntityName()) : "");
			}
		}

		// Freed only now, because every delivery above reads its value and output number.
		// RemoveEvent has already unlinked it, so this delete leaves no dangling link.
		delete event;

		// With three steps set while paused, the first event leaves 2, the second 1 and the third
		// 0, where the loop ends. The flag is read after delivery, so an input that pauses
		// processing takes effect at once.
		if (g_bIoPaused)
		{
			if (g_iIoSteps <= 0 || !CBaseEntity::ConsumeIoStep())
				return;
		}
		// Starts again from the front instead of following a saved link: the delivery may have
		// cancelled the next event or queued one that is due before it.
		event = m_Events.m_pNext;
	}
	m_bWarnedRunaway = false;
}

void CEventQueue::CancelEventsFromCaller(CBaseEntity* caller)
{
	// A null caller must not go on: events whose caller is unset or gone also give null and would
	// all be cancelled.
	if (!caller)
		return;
	EventQueuePrioritizedEvent_t* event = m_Events.m_pNext;
	while (event)
	{
		EventQueuePrioritizedEvent_t* next = event->m_pNext;
		if (event->m_pCaller.Get() == caller)
		{
			RemoveEvent(event);
			delete event;
		}
		event = next;
	}
}

// Cancels events queued for this entity by handle; those queued by name stay, even if the name
// would find it. The comparison is case-sensitive and covers only the prefix, so "Open" also
// cancels "OpenFast".
void CEventQueue::CancelEventsForTarget(CBaseEntity* target, const char* inputPrefix)
{
	// Events queued by name have no entity handle and would all match a null target.
	if (!target)
		return;
	// A null or empty prefix has length 0, for which strncmp reports equality, so every input to
	// the target is cancelled.
	size_t length = inputPrefix ? strlen(inputPrefix) : 0;
	EventQueuePrioritizedEvent_t* event = m_Events.m_pNext;
	while (event)
	{
		EventQueuePrioritizedEvent_t* next = event->m_pNext;
		if (event->m_pEntTarget.Get() == target &&
			strncmp(STRING(event->m_iTargetInput), inputPrefix ? inputPrefix : "", length) == 0)
		{
			RemoveEvent(event);
			delete event;
		}
		event = next;
	}
}

// Uses the same match as CancelEventsForTarget: by handle only, by prefix with case, and a null
// prefix accepts any input.
bool CEventQueue::HasPendingEvent(CBaseEntity* target, const char* inputPrefix) const
{
	if (!target)
		return false;
	for (const EventQueuePrioritizedEvent_t* event = m_Events.m_pNext; event; event = event->m_pNext)
	{
		if (event->m_pEntTarget.Get() != target)
			continue;
		if (!inputPrefix || strncmp(STRING(event->m_iTargetInput), inputPrefix, strlen(inputPrefix)) == 0)
			return true;
	}
	return false;
}

int CEventQueue::Save(ISave& save)
{
	// The count is stored first, so that Restore knows how many event records follow. They are
	// written in list order, which also preserves the order of ties.
	m_iListCount = NumEvents();
	save.WriteFields("EventQueue", this, nullptr, m_DataMap.dataDesc, m_DataMap.dataNumFields);
	for (EventQueuePrioritizedEvent_t* event = m_Events.m_pNext; event; event = event->m_pNext)
	{
		save.WriteFields("PEvent", event, nullptr, EventQueuePrioritizedEvent_t::m_DataMap.dataDesc,
						 EventQueuePrioritizedEvent_t::m_DataMap.dataNumFields);
	}
	return 1;
}

int CEventQueue::Restore(IRestore& restore)
{
	Clear();
	// Clear leaves this count as it was; zeroing it means that a record without a count restores
	// no events.
	m_iListCount = 0;
	restore.ReadFields("EventQueue", this, nullptr, m_DataMap.dataDesc, m_DataMap.dataNumFields);
	// A count from the file is trusted only as far as records can be read.
	for (int i = 0; i < m_iListCount; ++i)
	{
		EventQueuePrioritizedEvent_t scratch;
		if (!restore.ReadFields("PEvent", &scratch, nullptr, EventQueuePrioritizedEvent_t::m_DataMap.dataDesc,
								EventQueuePrioritizedEvent_t::m_DataMap.dataNumFields))
		{
			Warning("CEventQueue::Restore: %d of %d events could be read\n", i, m_iListCount);
			break;
		}
		// Same fire time and handles as saved; ties keep their saved order.
		EventQueuePrioritizedEvent_t* event = new EventQueuePrioritizedEvent_t;
		event->m_flFireTime = scratch.m_flFireTime;
		event->m_iTargetInput = scratch.m_iTargetInput;
		event->m_pActivator = scratch.m_pActivator;
		event->m_pCaller = scratch.m_pCaller;
		event->m_iOutputID = scratch.m_iOutputID;
		event->m_VariantValue = scratch.m_VariantValue;
		// The handle wins if it still leads to an entity; otherwise the saved name is used, which
		// Service resolves at delivery. Only one of the two is set.
		if (scratch.m_pEntTarget.Get())
			event->m_pEntTarget = scratch.m_pEntTarget;
		else
			event->m_iTarget = scratch.m_iTarget;
		// A new serial keeps restored events from being taken for chained ones by any servicing
		// that starts later.
		event->m_uSerial = ++g_iQueueSerial;
		InsertInOrder(event);
	}
	return 1;
}

void ServiceEventQueue()
{
	QV_PROFILE_BUDGET("ServiceEventQueue()", QV_BUDGET_OTHER);
	g_EventQueue.Service();
}

// --- the save/load proxy ---------------------------------------------------------------

// Exists only so that saving the entities saves the queue with them.
class CEventQueueSaveLoadProxy : public CLogicalEntity
{
public:
	QV_CLASS(CEventQueueSaveLoadProxy, CLogicalEntity);

	int Save(ISave& save) override
	{
		// Save and Restore both handle the base entity first and the queue second; the order must
		// stay the same in both, as the records are read in the order they were written. If the
		// base fails, the queue is not touched.
		if (!BaseClass::Save(save))
			return 0;
		return g_EventQueue.Save(save);
	}

	int Restore(IRestore& restore) override
	{
		if (!BaseClass::Restore(restore))
			return 0;
		return g_EventQueue.Restore(restore);
	}
};
QV_ENTITY_FACTORY(event_queue_saveload_proxy, CEventQueueSaveLoadProxy);

// --- console commands --------------------------------------------------------------------

namespace
{
void CC_EntPause() { SetIoPaused(!IoPaused()); }

void CC_EntStep()
{
	int steps = engine && engine->Cmd_Argc() > 1 ? atoi(engine->Cmd_Argv(1)) : 1;
	SetIoSteps(steps);
}

// "ent_fire door Open 5 2" queues the input Open for "door" with the text "5" after two seconds,
// and "ent_fire door" queues Use without delay. The player counts as both activator and caller.
void CC_EntFire()
{
	if (!engine)
		return;
	// Only a player issues it (the host's own console does through "cmd").
	CBasePlayer* player = UTIL_GetCommandClient();
	if (!player)
		return;
	int argc = engine->Cmd_Argc();
	if (argc < 2)
	{
		UTIL_ClientPrint(player, PRINT_TO_CONSOLE, "Usage:\n   ent_fire <target> [action] [value] [delay]\n");
		return;
	}
	const char* target = engine->Cmd_Argv(1);
	const char* input = argc >= 3 ? engine->Cmd_Argv(2) : "Use";
	variant_t value;
	if (argc >= 4)
		value.SetString(AllocPooledString(engine->Cmd_Argv(3)));
	float delay = argc > 4 ? static_cast<float>(atoi(engine->Cmd_Argv(4))) : 0.0f;
	g_EventQueue.AddEvent(target, input, value, delay, player, player, 0);
}

// Adds a suggestion unless it is already listed; answers the new count.
int AddSuggestion(char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH], int count,
				  const char* suggestion)
{
	if (count >= COMMAND_COMPLETION_MAXITEMS)
		return count;
	// Longer suggestions are cut to the console's item length.
	char item[COMMAND_COMPLETION_ITEM_LENGTH];
	size_t length = strnlen(suggestion, sizeof(item) - 1);
	memcpy(item, suggestion, length);
	item[length] = 0;
	// Compared after cutting, so two long names that differ only beyond the item length appear
	// once.
	for (int i = 0; i < count; ++i)
	{
		if (strcmp(commands[i], item) == 0)
			return count;
	}
	memcpy(commands[count], item, sizeof(item));
	return count + 1;
}

void LowerCase(char* text)
{
	// The cast to unsigned char is needed because tolower is undefined for negative values other
	// than EOF, which a signed char can hold.
	for (; *text; ++text)
		*text = static_cast<char>(tolower(static_cast<unsigned char>(*text)));
}

// Completes "ent_fire <target>" from the names in the level, and
// "ent_fire <target> <input>" from the inputs of the first entity of that name.
int EntFireCompletion(const char* partial, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	static const char kCommand[] = "ent_fire";
	// The array size counts the terminator, so it is 9 for the eight letters of the command. The
	// bare command gives nothing; with one space after it the text is empty and every named entity
	// matches.
	if (!g_gameRules || !partial || strlen(partial) <= sizeof(kCommand) - 1)
		return 0;
	const char* text = partial + sizeof(kCommand); // past the command and one space
	const char* space = strchr(text, ' ');
	char line[600];
	int count = 0;

	// Without a second space the target is still being typed, so names are offered that begin with
	// the text, ignoring case.
	if (!space)
	{
		size_t length = strlen(text);
		for (CBaseEntity* entity = gEntList.FirstEnt(); entity && count < COMMAND_COMPLETION_MAXITEMS;
			 entity = gEntList.NextEnt(entity))
		{
			const char* name = STRING(entity->GetEntityName());
			if (!name[0] || strncasecmp(name, text, length) != 0)
				continue;
			char lower[256];
			snprintf(lower, sizeof(lower), "%s", name);
			LowerCase(lower);
			snprintf(line, sizeof(line), "%s %s", kCommand, lower);
			count = AddSuggestion(commands, count, line);
		}
		return count;
	}

	char target[256];
	size_t targetLength = static_cast<size_t>(space - text);
	// An overlong name yields no suggestions; cutting it could match a different entity.
	if (targetLength >= sizeof(target))
		return 0;
	memcpy(target, text, targetLength);
	target[targetLength] = 0;
	CBaseEntity* entity = gEntList.FindEntityByName(nullptr, target);
	if (!entity)
		return 0;
	// Goes from the entity's own class up through its bases, so when the list fills up, inputs of
	// the most derived class are the ones kept.
	for (datadesc_t* map = entity->GetDataDescMap(); map && count < COMMAND_COMPLETION_MAXITEMS; map = map->baseMap)
	{
		for (int i = 0; i < map->dataNumFields; ++i)
		{
			const fielddesc_t& field = map->dataDesc[i];
			// Fields that are both inputs and saved members are left out, as are inputs without an
			// external name.
			if (!(field.flags & FDESC_INPUT) || (field.flags & FDESC_SAVE) || !field.externalName)
				continue;
			char input[256];
			snprintf(input, sizeof(input), "%s", field.externalName);
			LowerCase(input);
			snprintf(line, sizeof(line), "%s %s %s", kCommand, target, input);
			count = AddSuggestion(commands, count, line);
		}
	}
	return count;
}

ConCommand ent_pause("ent_pause", CC_EntPause,
					 "Toggles pausing of input/output message processing for entities.  When turned on processing of "
					 "all message will stop.  Any messages displayed with 'ent_messages' will stop fading and be "
					 "displayed indefinitely. To step through the messages one by one use 'ent_step'.",
					 FCVAR_CHEAT_DEBUG);
ConCommand ent_step("ent_step", CC_EntStep,
					"When 'ent_pause' is set this will step through one waiting input / output message at a time.",
					FCVAR_CHEAT_DEBUG);
ConCommand ent_fire("ent_fire", CC_EntFire, "Usage:\n   ent_fire <target> [action] [value] [delay]\n",
					FCVAR_CHEAT_DEBUG, EntFireCompletion);
} // namespace
