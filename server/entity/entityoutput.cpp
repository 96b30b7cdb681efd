/*
 * Turns connection text into pooled actions, keeps them in a singly linked list per output, and
 * queues one event per action when the output fires. Actions with a limited count are unlinked and
 * deleted during the firing that uses them up. For saved games, the save operations write each
 * output's action count ahead of its value and actions, and restoring reads them in that same
 * order. CValuesByOutputID keeps a separate list of values by sender, but draws its entries from
 * the same pool as the actions.
 */
#include "server/entity/entityoutput.h"

#include <cstdlib>
#include <cstring>

#include "brodel1/mempool/mempool.h"
#include "platform/brodel0/dbg.h"
#include "server/entity/baseentity.h"
#include "server/entity/eventqueue.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "server/entry/gamestringpool.h"

// m_pNext is left out on purpose: an address means nothing in a later run, and Restore links the
// actions anew.
DATA_BEGIN_PLAIN(CEventAction)
DATA_FIELD(m_iTarget, FIELD_STRING)
DATA_FIELD(m_iTargetInput, FIELD_STRING)
DATA_FIELD(m_iParameter, FIELD_STRING)
DATA_FIELD(m_flDelay, FIELD_FLOAT)
DATA_FIELD(m_nTimesToFire, FIELD_INTEGER)
DATA_FIELD(m_iIDStamp, FIELD_INTEGER)
DATA_END()

DATA_BEGIN_PLAIN(CBaseEntityOutput)
DATA_CUSTOM_FIELD(m_Value, GetVariantSaveDataOps())
DATA_END()

int CEventAction::s_iNextIDStamp = 0;

namespace
{
const int kActionFieldSize = 256;
const int kOverlayMessageBit = 0x10; // "ent_messages"

// Serves both CEventAction and CValuesByOutputID::Entry, so the block size must cover the larger
// of the two. The pool is made at the first allocation.
CMemoryPool& ActionPool()
{
	// Released with the library; every output has given its actions back by then.
	static CMemoryPool pool(static_cast<int>(sizeof(CEventAction)), 512, CMemoryPool::GROW_FAST, "g_EntityListPool");
	return pool;
}

// Copies one field up to the next ',' (over-long fields are cut) and answers
// the text after the separator, or null when this was the last field.
const char* NextField(const char* text, char (&out)[kActionFieldSize])
{
	size_t length = 0;
	while (text[length] && text[length] != ',')
		++length;
	// One byte is kept for the terminator: a field of 300 characters is cut to 255, yet the scan
	// has passed all 300, so the next field still starts after its comma.
	size_t copy = length < sizeof(out) - 1 ? length : sizeof(out) - 1;
	memcpy(out, text, copy);
	out[copy] = 0;
	return text[length] == ',' ? text + length + 1 : nullptr;
}

const char* CallerClass(const CBaseEntity* caller) { return caller ? caller->GetClassname() : "NULL"; }
const char* CallerName(const CBaseEntity* caller) { return caller ? STRING(caller->GetEntityName()) : "NULL"; }
} // namespace

CEventAction::CEventAction(const char* actionText)
{
	// Even an action without text takes a stamp, so the counter also moves for actions about to be
	// restored.
	m_iIDStamp = ++s_iNextIDStamp;
	if (!actionText)
		return;

	// "door1,Open,,2.5,1" gives target door1, input Open, no parameter, delay 2.5 and one firing.
	// The buffer is emptied before each later field, so a missing one reads as empty instead of
	// repeating the one before.
	char field[kActionFieldSize];
	const char* rest = NextField(actionText, field);
	if (field[0])
		m_iTarget = AllocPooledString(field);

	field[0] = 0;
	if (rest)
		rest = NextField(rest, field);
	m_iTargetInput = AllocPooledString(field[0] ? field : "Use");

	field[0] = 0;
	if (rest)
		rest = NextField(rest, field);
	// An empty field must leave the parameter unset, because FireOutput tests it to decide whether
	// the fired value is sent.
	if (field[0])
		m_iParameter = AllocPooledString(field);

	field[0] = 0;
	if (rest)
		rest = NextField(rest, field);
	m_flDelay = field[0] ? static_cast<float>(atof(field)) : 0.0f;

	field[0] = 0;
	if (rest)
		NextField(rest, field);
	// -1 means no limit. A missing field, a 0 and text that atoi reads as 0 all end up there.
	m_nTimesToFire = field[0] ? atoi(field) : -1;
	if (m_nTimesToFire == 0)
		m_nTimesToFire = -1;
}

void* CEventAction::operator new(size_t size)
{
	void* memory = ActionPool().Alloc(size);
	if (!memory)
		Error("g_EntityListPool exhausted");
	return memory;
}

void CEventAction::operator delete(void* memory) { ActionPool().Free(memory); }

// --- outputs -----------------------------------------------------------------------------

CBaseEntityOutput::~CBaseEntityOutput() { DeleteAllElements(); }

void CBaseEntityOutput::AddActionFromText(const char* text) { AddEventAction(new CEventAction(text)); }

void CBaseEntityOutput::AddEventAction(CEventAction* action)
{
	// The newest action goes first: adding A, B, then C makes the output queue C, B, A.
	action->m_pNext = m_ActionList;
	m_ActionList = action;
}

float CBaseEntityOutput::MaxDelay() const
{
	// Starting from zero, an empty list gives 0 and a negative delay never lowers the result.
	float maxDelay = 0.0f;
	for (const CEventAction* action = m_ActionList; action; action = action->m_pNext)
	{
		if (action->m_flDelay > maxDelay)
			maxDelay = action->m_flDelay;
	}
	return maxDelay;
}

int CBaseEntityOutput::CountActions() const
{
	int count = 0;
	for (const CEventAction* action = m_ActionList; action; action = action->m_pNext)
		++count;
	return count;
}

void CBaseEntityOutput::DeleteAllElements()
{
	CEventAction* action = m_ActionList;
	// The list is detached before anything is deleted, so the output never points at a freed
	// action.
	m_ActionList = nullptr;
	while (action)
	{
		CEventAction* next = action->m_pNext;
		delete action;
		action = next;
	}
}

void CBaseEntityOutput::FireOutput(variant_t value, CBaseEntity* activator, CBaseEntity* caller, float delay)
{
	// Trails the walk by one kept action, so that a used-up action can be unlinked from its
	// predecessor.
	CEventAction* previous = nullptr;
	CEventAction* action = m_ActionList;
	while (action)
	{
		if (action->m_iParameter)
		{
			// A parameter replaces the fired value, and the firing's extra delay does not apply to it.
			variant_t parameter;
			parameter.SetString(action->m_iParameter);
			g_EventQueue.AddEvent(STRING(action->m_iTarget), STRING(action->m_iTargetInput), parameter,
								  action->m_flDelay, activator, caller, action->m_iIDStamp);
		}
		else
		{
			// With an action delay of 2 and a firing delay of 1, the event is queued at 3; an
			// action with a parameter would be queued at 2.
			g_EventQueue.AddEvent(STRING(action->m_iTarget), STRING(action->m_iTargetInput), value,
								  action->m_flDelay + delay, activator, caller, action->m_iIDStamp);
		}

		if (action->m_flDelay != 0.0f)
		{
			DevMsg(2, "output: (%s,%s) -> (%s,%s,%.1f)\n", CallerClass(caller), CallerName(caller),
				   STRING(action->m_iTarget), STRING(action->m_iTargetInput), static_cast<double>(action->m_flDelay));
		}
		else
		{
			DevMsg(2, "output: (%s,%s) -> (%s,%s)\n", CallerClass(caller), CallerName(caller),
				   STRING(action->m_iTarget), STRING(action->m_iTargetInput));
		}

		// This needs the live action, so it comes before the count below may delete it.
		if (caller && (caller->m_debugOverlays & kOverlayMessageBit))
			caller->ShowOutputMessage(action);

		// Read now, because the action may be gone by the end of this pass.
		CEventAction* next = action->m_pNext;
		// The test for -1 comes first so that unlimited actions are not counted down. A count of 2
		// drops to 1 and stays; a count of 1 drops to 0 and is removed, its last event already
		// queued.
		if (action->m_nTimesToFire != -1 && --action->m_nTimesToFire == 0)
		{
			DevMsg(2, "Removing from action list: (%s,%s) -> (%s,%s)\n", CallerClass(caller), CallerName(caller),
				   STRING(action->m_iTarget), STRING(action->m_iTargetInput));
			if (previous)
				previous->m_pNext = next;
			else
				m_ActionList = next;
			delete action;
		}
		else
		{
			previous = action;
		}
		action = next;
	}
}

void COutputEvent::FireOutput(CBaseEntity* activator, CBaseEntity* caller, float delay)
{
	// The empty variant means that an input receives a value only if the action has a parameter.
	CBaseEntityOutput::FireOutput(variant_t(), activator, caller, delay);
}

int CBaseEntityOutput::Save(ISave& save)
{
	// The number of actions is not written here; the caller must store it, since Restore needs it
	// to know how many records to read.
	if (!save.WriteFields("Value", this, nullptr, m_DataMap.dataDesc, m_DataMap.dataNumFields))
		return 0;
	for (CEventAction* action = m_ActionList; action; action = action->m_pNext)
	{
		if (!save.WriteFields("EntityOutput", action, nullptr, CEventAction::m_DataMap.dataDesc,
							  CEventAction::m_DataMap.dataNumFields))
			return 0;
	}
	return 1;
}

int CBaseEntityOutput::Restore(IRestore& restore, int actionCount)
{
	if (!restore.ReadFields("Value", this, nullptr, m_DataMap.dataDesc, m_DataMap.dataNumFields))
		return 0;
	// Actions the output already holds are dropped, or the restored ones would be added to them
	// and fire as well.
	DeleteAllElements();
	// Each read action goes to the head: the restored list runs in the reverse order of the saved one.
	for (int i = 0; i < actionCount; ++i)
	{
		// The constructor's new stamp is a placeholder that the saved m_iIDStamp field can
		// replace.
		CEventAction* action = new CEventAction(nullptr);
		if (!restore.ReadFields("EntityOutput", action, nullptr, CEventAction::m_DataMap.dataDesc,
								CEventAction::m_DataMap.dataNumFields))
		{
			// The failed action is not in the list yet, so it is deleted here; those read before
			// it stay in the output.
			delete action;
			return 0;
		}
		AddEventAction(action);
	}
	return 1;
}

// --- save operations of output fields ------------------------------------------------------

namespace
{
// More connections than this on one output means the record is damaged.
const int kMaxSavedActions = 65536;

// Connects output fields, single or in arrays, to the save system and to text parsing. Save and
// Restore must walk the elements alike: a count, then the output's own records.
class CEventsSaveDataOps final : public CDefSaveRestoreOps
{
public:
	static CBaseEntityOutput* Element(const SaveRestoreFieldInfo_t& info, int i)
	{
		// The step comes from the field's description, not from the base class's size: 4 elements
		// in 160 bytes lie 40 apart.
		int stride = info.pTypeDesc && info.pTypeDesc->fieldSize > 1
						 ? info.pTypeDesc->fieldSizeInBytes / info.pTypeDesc->fieldSize
						 : static_cast<int>(sizeof(CBaseEntityOutput));
		return reinterpret_cast<CBaseEntityOutput*>(static_cast<char*>(info.pField) + i * stride);
	}
	static int Count(const SaveRestoreFieldInfo_t& info)
	{
		return info.pTypeDesc && info.pTypeDesc->fieldSize > 1 ? info.pTypeDesc->fieldSize : 1;
	}

	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		for (int i = 0; i < Count(info); ++i)
		{
			CBaseEntityOutput* output = Element(info, i);
			int count = output->CountActions();
			save->WriteInt(&count, 1);
			output->Save(*save);
		}
	}

	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		for (int i = 0; i < Count(info); ++i)
		{
			int count = restore->ReadInt();
			if (count < 0 || count > kMaxSavedActions)
			{
				Warning("Bad action count %d in saved output %s\n", count,
						info.pTypeDesc && info.pTypeDesc->fieldName ? info.pTypeDesc->fieldName : "");
				// The whole field is given up, not just this element, because a bad count leaves
				// no way to tell where the next output's data begins.
				return;
			}
			if (!Element(info, i)->Restore(*restore, count))
				return;
		}
	}

	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override
	{
		for (int i = 0; i < Count(info); ++i)
		{
			CBaseEntityOutput* output = Element(info, i);
			// A value set by Init makes an output worth saving even when it has no connections.
			if (output->GetActionList() || output->ValueFieldType() != FIELD_VOID)
				return false;
		}
		return true;
	}

	// Does nothing, so actions and value stay as they were.
	void MakeEmpty(const SaveRestoreFieldInfo_t&) override {}

	bool Parse(const SaveRestoreFieldInfo_t& info, const char* value) override
	{
		// Adds to the list without replacing, so several texts for one output each become a
		// connection. For an array, the first element receives them.
		static_cast<CBaseEntityOutput*>(info.pField)->AddActionFromText(value);
		return true;
	}
};
CEventsSaveDataOps g_EventsSaveDataOps;
} // namespace

ISaveRestoreOps* GetEventsSaveDataOps() { return &g_EventsSaveDataOps; }

// --- values by output ID --------------------------------------------------------------------

static_assert(sizeof(CValuesByOutputID::Entry) <= sizeof(CEventAction), "an entry takes one action block");

void* CValuesByOutputID::Entry::operator new(size_t size)
{
	// An entry fits the pool's block because of the static_assert above; a larger variant_t could
	// make that check fail.
	void* memory = ActionPool().Alloc(size);
	if (!memory)
		Error("g_EntityListPool exhausted");
	return memory;
}

void CValuesByOutputID::Entry::operator delete(void* memory) { ActionPool().Free(memory); }

void CValuesByOutputID::SetValue(const variant_t& value, int32_t outputID)
{
	for (Entry* entry = m_pHead; entry; entry = entry->next)
	{
		if (entry->outputID == outputID)
		{
			// Overwriting in place keeps one entry per sender and leaves the order alone: with IDs
			// 7, 5 in the list, a new value for 5 keeps 7, 5, while ID 9 gives 9, 7, 5.
			entry->value = value;
			return;
		}
	}
	m_pHead = new Entry{value, outputID, m_pHead};
}

void CValuesByOutputID::RemoveAll()
{
	while (Entry* entry = m_pHead)
	{
		// The head moves on before the delete, so the list is valid at each step and ends empty,
		// ready for new values.
		m_pHead = entry->next;
		delete entry;
	}
}
