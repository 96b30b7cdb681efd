#pragma once
// Names and numbers of the AI's schedules, tasks, conditions and squad slots.
// Each NPC class numbers its own symbols with small local ids that continue its
// parent's numbering; the AI maps them to global ids (from 1000000000) that are
// unique across every class of the running level. Condition sets are indexed by
// global condition id.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

constexpr int AI_GLOBAL_BASE = 1000000000;
// What an unknown local id becomes once made global; never a real condition.
constexpr int AI_ERROR_ID = AI_GLOBAL_BASE - 1;
constexpr int MAX_CONDITIONS = 256;

inline bool AI_IdIsGlobal(int id) { return id >= AI_GLOBAL_BASE; }
inline bool AI_IdIsLocal(int id) { return id < AI_GLOBAL_BASE || id == -1; }

// Names to ids, compared without regard to case; an id answers the first name
// registered with it.
class CAI_SymbolRegistry
{
public:
	void Clear();
	void Add(const char* name, int id);
	int Find(const char* name) const;
	const char* Name(int id) const;

private:
	std::unordered_map<std::string, int> m_byName;
	std::unordered_map<int, std::string> m_firstName;
};

class CAI_GlobalNamespace
{
public:
	void Clear();
	void AddSymbol(const char* name, int globalId);
	int NextGlobalBase() const { return m_nextGlobalBase; }
	const char* IdToSymbol(int globalId) const;
	int SymbolToId(const char* name) const;

private:
	CAI_SymbolRegistry m_registry;
	int m_nextGlobalBase = AI_GLOBAL_BASE;
};

class CAI_GlobalScheduleNamespace
{
public:
	void Clear();

	int ScheduleSymbolToId(const char* name) const { return m_ScheduleNamespace.SymbolToId(name); }
	int TaskSymbolToId(const char* name) const { return m_TaskNamespace.SymbolToId(name); }
	int ConditionSymbolToId(const char* name) const { return m_ConditionNamespace.SymbolToId(name); }
	const char* ScheduleIdToSymbol(int id) const { return m_ScheduleNamespace.IdToSymbol(id); }
	const char* TaskIdToSymbol(int id) const { return m_TaskNamespace.IdToSymbol(id); }
	const char* ConditionIdToSymbol(int id) const { return m_ConditionNamespace.IdToSymbol(id); }

	CAI_GlobalNamespace m_ScheduleNamespace;
	CAI_GlobalNamespace m_TaskNamespace;
	CAI_GlobalNamespace m_ConditionNamespace;
};

class CAI_LocalIdSpace
{
public:
	explicit CAI_LocalIdSpace(bool isRoot = false);

	bool Init(CAI_GlobalNamespace* globalNamespace, CAI_LocalIdSpace* parent = nullptr);
	bool AddSymbol(const char* name, int localId, const char* kind, const char* className);
	int LocalToGlobal(int localId) const;
	int GlobalToLocal(int globalId) const;

	int GlobalBase() const { return m_globalBase; }
	int LocalBase() const { return m_localBase; }
	int LocalTop() const { return m_localTop; }
	int GlobalTop() const { return m_globalTop; }
	CAI_GlobalNamespace* GetGlobalNamespace() const { return m_pGlobalNamespace; }

private:
	static constexpr int kUnfixedBase = 9999;
	bool IsLocalBaseSet() const { return m_localBase != kUnfixedBase; }

	int m_globalBase;
	int m_localBase;
	int m_localTop = -1;
	int m_globalTop = -1;
	CAI_LocalIdSpace* m_pParentIDSpace = nullptr;
	CAI_GlobalNamespace* m_pGlobalNamespace = nullptr;
};

class CAI_ClassScheduleIdSpace
{
public:
	explicit CAI_ClassScheduleIdSpace(bool isRoot = false);

	bool Init(const char* className, CAI_GlobalScheduleNamespace* globalNamespaces,
			  CAI_ClassScheduleIdSpace* parent = nullptr);
	const char* GetClassName() const { return m_pszClassName; }
	void SetClassName(const char* className) { m_pszClassName = className; }

	bool AddSchedule(const char* name, int localId, const char* className)
	{
		return m_ScheduleIds.AddSymbol(name, localId, "schedule", className);
	}
	bool AddTask(const char* name, int localId, const char* className)
	{
		return m_TaskIds.AddSymbol(name, localId, "task", className);
	}
	bool AddCondition(const char* name, int localId, const char* className)
	{
		return m_ConditionIds.AddSymbol(name, localId, "condition", className);
	}

	int ScheduleLocalToGlobal(int id) const { return m_ScheduleIds.LocalToGlobal(id); }
	int ScheduleGlobalToLocal(int id) const { return m_ScheduleIds.GlobalToLocal(id); }
	int TaskLocalToGlobal(int id) const { return m_TaskIds.LocalToGlobal(id); }
	int TaskGlobalToLocal(int id) const { return m_TaskIds.GlobalToLocal(id); }
	int ConditionLocalToGlobal(int id) const { return m_ConditionIds.LocalToGlobal(id); }
	int ConditionGlobalToLocal(int id) const { return m_ConditionIds.GlobalToLocal(id); }

	CAI_LocalIdSpace m_ScheduleIds;
	CAI_LocalIdSpace m_TaskIds;
	CAI_LocalIdSpace m_ConditionIds;

private:
	const char* m_pszClassName = "(unnamed)";
};

// 256 condition bits in eight 32-bit words; bit n is the condition with global
// id 1000000000 + n. Positions outside 0..255 are never touched: setting or
// clearing one does nothing and testing one answers false.
class CAI_ScheduleBits
{
public:
	static constexpr int kWords = MAX_CONDITIONS / 32;

	void Set(int bit)
	{
		if (InRange(bit))
			m_words[bit >> 5] |= 1u << (bit & 31);
	}
	void Clear(int bit)
	{
		if (InRange(bit))
			m_words[bit >> 5] &= ~(1u << (bit & 31));
	}
	bool IsBitSet(int bit) const { return InRange(bit) && (m_words[bit >> 5] & (1u << (bit & 31))) != 0; }
	void ClearAll()
	{
		for (uint32_t& w : m_words)
			w = 0;
	}
	void SetAll()
	{
		for (uint32_t& w : m_words)
			w = ~0u;
	}
	bool IsAllClear() const
	{
		for (uint32_t w : m_words)
			if (w)
				return false;
		return true;
	}
	// This set ANDed with other into out (which may be either operand).
	void And(const CAI_ScheduleBits& other, CAI_ScheduleBits* out) const
	{
		for (int i = 0; i < kWords; ++i)
			out->m_words[i] = m_words[i] & other.m_words[i];
	}
	void Or(const CAI_ScheduleBits& other, CAI_ScheduleBits* out) const
	{
		for (int i = 0; i < kWords; ++i)
			out->m_words[i] = m_words[i] | other.m_words[i];
	}
	// The complement of this set into out (which may be this set).
	void Not(CAI_ScheduleBits* out) const
	{
		for (int i = 0; i < kWords; ++i)
			out->m_words[i] = ~m_words[i];
	}
	bool operator==(const CAI_ScheduleBits& other) const
	{
		for (int i = 0; i < kWords; ++i)
			if (m_words[i] != other.m_words[i])
				return false;
		return true;
	}
	bool operator!=(const CAI_ScheduleBits& other) const { return !(*this == other); }
	uint32_t Word(int i) const { return m_words[i]; }
	void SetWord(int i, uint32_t value) { m_words[i] = value; }

	static bool InRange(int bit) { return bit >= 0 && bit < MAX_CONDITIONS; }

private:
	uint32_t m_words[kWords] = {};
};
