#pragma once
// The busy animations a level's busy nodes may name, read from
// "scripts/actbusy.txt" at every level start: for each named record the busy
// loop, its entry and exit (as activities or sequence names), how long an NPC
// stays busy and what may interrupt it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/entity/string_t.h"
#include "shared/entry/gamesystem.h"

enum BusyInterruptType_t
{
	BA_INT_NONE = 0,
	BA_INT_DANGER = 1,
	BA_INT_PLAYER = 2,
	BA_INT_AMBUSH = 3,
	BA_INT_COMBAT = 4,
};

// Which animation of a record.
enum BusyAnimPart_t
{
	BA_BUSY = 0,
	BA_ENTRY = 1,
	BA_EXIT = 2,
	BA_PART_COUNT = 3,
};

struct BusyAnimSet
{
	string_t iszName = STRING_NONE;
	// The activities as the file names them, and as the level's activity registry numbers them.
	string_t iszActivityNames[BA_PART_COUNT] = {STRING_NONE, STRING_NONE, STRING_NONE};
	int32_t iActivities[BA_PART_COUNT] = {-1, -1, -1};
	string_t iszSequences[BA_PART_COUNT] = {STRING_NONE, STRING_NONE, STRING_NONE};
	float flMinTime = 10.0f;
	float flMaxTime = 20.0f;
	int32_t iBusyInterruptType = BA_INT_DANGER;
};

class CActBusyAnimData : public CAutoGameSystem
{
public:
	static constexpr const char* kFileName = "scripts/actbusy.txt";

	void LevelInitPreEntity() override;
	// The level's activities are registered after the file is read: its names are looked up again.
	void LevelInitPostEntity() override { ResolveActivities(); }
	void LevelShutdownPostEntity() override { Clear(); }

	// Replaces the table with the blocks below the root block of a key-value
	// text; fileName names the text in the warnings about blocks left out.
	void LoadFromBuffer(const char* fileName, const char* text);
	void Clear();

	// The first record named so (any case) or, when the activity is not -1,
	// whose busy activity it is; -1 with a warning when there is none.
	int FindBusyAnim(int activity, const char* name) const;
	int Count() const { return static_cast<int>(m_records.size()); }
	const BusyAnimSet* GetBusyAnim(int index) const
	{
		return index >= 0 && index < Count() ? &m_records[static_cast<size_t>(index)] : nullptr;
	}

	// "BA_INT_DANGER" and its kin, exactly as written; anything else is none.
	static int InterruptTypeForName(const char* text);

private:
	void ResolveActivities();

	std::vector<BusyAnimSet> m_records;
};

extern CActBusyAnimData g_ActBusyAnimDataSystem;
