#pragma once
// Entity handles as the engine keeps them: a slot of the entity list in bits
// 0-11 and that slot's serial number above them, so a handle to a deleted
// entity never resolves to the slot's next occupant. All ones is no entity.
#include <cstdint>

class IHandleEntity;

constexpr int NUM_ENT_ENTRY_BITS = 12;
constexpr int NUM_ENT_ENTRIES = 1 << NUM_ENT_ENTRY_BITS;
constexpr int ENT_ENTRY_MASK = NUM_ENT_ENTRIES - 1;
constexpr int NUM_SERIAL_NUM_BITS = 15;
constexpr int SERIAL_NUM_MASK = (1 << NUM_SERIAL_NUM_BITS) - 1;
constexpr uint32_t INVALID_EHANDLE_INDEX = 0xFFFFFFFFu;
// Slots below this belong to entities with an edict (the edict's index).
constexpr int MAX_EDICTS = 2048;

class CHandleBase
{
public:
	CHandleBase() = default;
	explicit CHandleBase(uint32_t value) : m_Index(value) {}
	CHandleBase(int entry, int serial)
		: m_Index(static_cast<uint32_t>(entry) | (static_cast<uint32_t>(serial) << NUM_ENT_ENTRY_BITS))
	{
	}

	bool IsValid() const { return m_Index != INVALID_EHANDLE_INDEX; }
	int GetEntryIndex() const { return static_cast<int>(m_Index & ENT_ENTRY_MASK); }
	int GetSerialNumber() const { return static_cast<int>(m_Index >> NUM_ENT_ENTRY_BITS); }
	uint32_t ToInt() const { return m_Index; }
	void Term() { m_Index = INVALID_EHANDLE_INDEX; }

	bool operator==(const CHandleBase& other) const { return m_Index == other.m_Index; }
	bool operator!=(const CHandleBase& other) const { return m_Index != other.m_Index; }
	bool operator<(const CHandleBase& other) const { return m_Index < other.m_Index; }

	// The entity the handle names in the library's own entity list, or null for
	// none, a freed or a reused slot (each game library defines it).
	IHandleEntity* Get() const;

protected:
	uint32_t m_Index = INVALID_EHANDLE_INDEX;
};
