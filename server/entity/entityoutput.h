#pragma once
#include <cstdint>

// Entity outputs: each output holds the connections (actions) a map or code
// gave it; firing it queues one event per action on the global event queue.
#include "server/entity/variant.h"
#include "shared/entity/datadesc.h"

class CBaseEntity;
class ISave;
class IRestore;

// One connection: target, input, parameter, delay, times to fire.
class CEventAction
{
public:
	DATA_DECLARE_PLAIN();

	// Parses "target,input,parameter,delay,times"; no text gives an empty action.
	explicit CEventAction(const char* actionText = nullptr);

	// Actions come from a block pool.
	static void* operator new(size_t size);
	static void operator delete(void* memory);

	string_t m_iTarget;
	string_t m_iTargetInput;
	string_t m_iParameter;
	float m_flDelay = 0.0f;
	int m_nTimesToFire = -1;
	int m_iIDStamp = 0;
	CEventAction* m_pNext = nullptr;

	// The last identifier handed out; never saved or reset.
	static int s_iNextIDStamp;
};

class CBaseEntityOutput
{
public:
	DATA_DECLARE_PLAIN();

	CBaseEntityOutput() = default;
	~CBaseEntityOutput();
	CBaseEntityOutput(const CBaseEntityOutput&) = delete;
	CBaseEntityOutput& operator=(const CBaseEntityOutput&) = delete;

	void FireOutput(variant_t value, CBaseEntity* activator, CBaseEntity* caller, float delay = 0.0f);
	// Builds an action from text and puts it first.
	void AddActionFromText(const char* text);
	void ParseEventAction(const char* text) { AddActionFromText(text); }
	void AddEventAction(CEventAction* action);
	float MaxDelay() const;
	int CountActions() const;
	int NumberOfElements() const { return CountActions(); }
	void DeleteAllElements();
	CEventAction* GetActionList() const { return m_ActionList; }
	fieldtype_t ValueFieldType() const { return m_Value.FieldType(); }

	int Save(ISave& save);
	int Restore(IRestore& restore, int actionCount);

	variant_t m_Value;
	CEventAction* m_ActionList = nullptr;
};

// An output fired without a value.
class COutputEvent : public CBaseEntityOutput
{
public:
	using CBaseEntityOutput::FireOutput;
	void FireOutput(CBaseEntity* activator, CBaseEntity* caller, float delay = 0.0f);
};

// An output that carries a value of one type.
template <class Type, fieldtype_t kFieldType> class CEntityOutputTemplate : public CBaseEntityOutput
{
public:
	void Set(const Type& value, CBaseEntity* activator, CBaseEntity* caller)
	{
		m_Value.Set(kFieldType, &value);
		FireOutput(m_Value, activator, caller);
	}
	void Init(const Type& value) { m_Value.Set(kFieldType, &value); }
};

// The variant output fires exactly the value it was given, type included.
class COutputVariant : public CBaseEntityOutput
{
public:
	void Set(const variant_t& value, CBaseEntity* activator, CBaseEntity* caller)
	{
		m_Value = value;
		FireOutput(m_Value, activator, caller);
	}
};

struct Vector;
typedef CEntityOutputTemplate<float, FIELD_FLOAT> COutputFloat;
typedef CEntityOutputTemplate<int, FIELD_INTEGER> COutputInt;
typedef CEntityOutputTemplate<color32, FIELD_COLOR32> COutputColor32;
typedef CEntityOutputTemplate<Vector, FIELD_VECTOR> COutputVector;
typedef CEntityOutputTemplate<EHANDLE, FIELD_EHANDLE> COutputEHANDLE;

// The latest value from each sender, for logic entities that combine values
// arriving from several outputs: one entry per sending action's output ID,
// newest sender first. Entries come from the action pool.
class CValuesByOutputID
{
public:
	struct Entry
	{
		variant_t value;
		int32_t outputID;
		Entry* next;

		static void* operator new(size_t size);
		static void operator delete(void* memory);
	};

	CValuesByOutputID() = default;
	~CValuesByOutputID() { RemoveAll(); }
	CValuesByOutputID(const CValuesByOutputID&) = delete;
	CValuesByOutputID& operator=(const CValuesByOutputID&) = delete;

	// Overwrites the value of the sender's entry, or puts a new entry first.
	void SetValue(const variant_t& value, int32_t outputID);
	const Entry* Head() const { return m_pHead; }
	void RemoveAll();

	// Set while the owner has an update of its combined value queued; not saved.
	bool m_bUpdatePending = false;

private:
	Entry* m_pHead = nullptr;
};

inline void MultiInputList_SetValue(CValuesByOutputID& list, const variant_t& value, int32_t outputID)
{
	list.SetValue(value, outputID);
}
