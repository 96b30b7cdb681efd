/*
 * Turns the key-value text into records at level start, keeps them until level shutdown, and finds
 * a record by its name or by its busy activity. Callers hold a record by its index, which stays
 * good only until the table is next cleared or loaded. Activity names are kept beside their
 * numbers, so the numbers can be looked up again once the level's registry has filled.
 */
#include "server/ai_behaviors/ai_actbusy_anims.h"

#include <cstring>
#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"
#include "platform/quenlib/qstrings.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "shared/animation/activitylist.h"

CActBusyAnimData g_ActBusyAnimDataSystem;

namespace
{
string_t ActivityNameForKey(KeyValues* block, const char* key)
{
	return AllocPooledString(block->GetString(key, "ACT_INVALID"));
}

// A key that is present but empty counts the same as a missing one: no sequence.
string_t SequenceForKey(KeyValues* block, const char* key)
{
	const char* name = block->GetString(key, "");
	return *name ? AllocPooledString(name) : STRING_NONE;
}

} // namespace

int CActBusyAnimData::InterruptTypeForName(const char* text)
{
	static const char* const names[] = {"BA_INT_DANGER", "BA_INT_PLAYER", "BA_INT_AMBUSH", "BA_INT_COMBAT"};
	for (int i = 0; i < 4; ++i)
	{
		// The place in the list gives the enum value, so both must keep one order: "BA_INT_AMBUSH"
		// stands at 2 and returns 3.
		if (text && strcmp(text, names[i]) == 0)
			return i + 1;
	}
	return BA_INT_NONE;
}

void CActBusyAnimData::Clear()
{
	m_records.clear();
	m_records.shrink_to_fit();
}

void CActBusyAnimData::LevelInitPreEntity()
{
	Clear();
	if (!filesystem)
		return;
	FileRef file = filesystem->Open(kFileName, "rb");
	if (!file)
		return;
	const unsigned int size = filesystem->Size(file);
	std::string text(size, '\0');
	const int got = size ? filesystem->Read(&text[0], static_cast<int>(size), file) : 0;
	filesystem->Close(file);
	// A short read trims the text to what arrived; a failed or empty one leaves "", which loads as
	// an empty table.
	text.resize(got > 0 ? static_cast<size_t>(got) : 0);
	LoadFromBuffer(kFileName, text.c_str());
}

void CActBusyAnimData::LoadFromBuffer(const char* fileName, const char* text)
{
	// Cleared before the text is checked, so null, empty or unparsable text leaves no records of
	// an earlier load.
	Clear();
	if (!text || !*text)
		return;
	KeyValues* tree = new KeyValues("ActBusyAnimDatafile");
	if (!tree)
		return;
	if (!tree->LoadFromBuffer(fileName, text))
	{
		tree->deleteThis();
		return;
	}
	for (KeyValues* block = tree->GetFirstSubKey(); block; block = block->GetNextKey())
	{
		const char* name = block->GetNameString();
		if (block->GetDataType() != KeyValues::TYPE_NONE)
		{
			Warning("%s: '%s' is a value, not a busy anim block; left out\n", fileName, name);
			continue;
		}
		BusyAnimSet record;
		record.iszName = AllocPooledString(name);
		record.iszActivityNames[BA_BUSY] = ActivityNameForKey(block, "busy_anim");
		record.iszActivityNames[BA_ENTRY] = ActivityNameForKey(block, "entry_anim");
		record.iszActivityNames[BA_EXIT] = ActivityNameForKey(block, "exit_anim");
		record.iszSequences[BA_BUSY] = SequenceForKey(block, "busy_sequence");
		record.iszSequences[BA_ENTRY] = SequenceForKey(block, "entry_sequence");
		record.iszSequences[BA_EXIT] = SequenceForKey(block, "exit_sequence");
		record.flMinTime = block->GetFloat("min_time", 10.0f);
		record.flMaxTime = block->GetFloat("max_time", 20.0f);
		// A missing key means danger, but a misspelt value means no interrupt at all.
		record.iBusyInterruptType = InterruptTypeForName(block->GetString("interrupts", "BA_INT_DANGER"));
		m_records.push_back(record);
	}
	tree->deleteThis();
	ResolveActivities();
}

void CActBusyAnimData::ResolveActivities()
{
	for (BusyAnimSet& record : m_records)
	{
		for (int part = 0; part < BA_PART_COUNT; ++part)
			record.iActivities[part] = ActivityList_IndexForName(STRING(record.iszActivityNames[part]));
	}
}

// Both tests run on each record in turn, so an earlier record with the activity wins over a later
// one with the name.
int CActBusyAnimData::FindBusyAnim(int activity, const char* name) const
{
	for (size_t i = 0; i < m_records.size(); ++i)
	{
		const BusyAnimSet& record = m_records[i];
		if (name && Q_strcasecmp(STRING(record.iszName), name) == 0)
			return static_cast<int>(i);
		if (activity != -1 && record.iActivities[BA_BUSY] == activity)
			return static_cast<int>(i);
	}
	if (name)
		Warning("Specified '%s' as a busy anim name, and it's not in the act busy anim list.\n", name);
	else if (activity != -1)
		Warning("Tried to use Activity %d as a busy anim, and it's not in the act busy anim list.\n", activity);
	return -1;
}
