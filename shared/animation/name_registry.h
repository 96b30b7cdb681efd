#pragma once
// A registry of numbered names in registration order: found by name (without
// regard to case) or by number (the first registered), with the highest number
// given so far and a version counting how often it was emptied. The activity
// list and the animation-event registry are two of them.
#include <cstdint>

#include "brodel1/containers/stringindexmap.h"
#include "brodel1/containers/utlvector.h"

template <class Entry, int32_t Entry::*Number> class CNameRegistry
{
public:
	// Appends an entry (zeroed apart from its number) and raises the highest
	// number; nameIndex receives the name's place for NameAt.
	Entry& Add(const char* name, int number, int& nameIndex)
	{
		int position = m_entries.AddToTail(Entry());
		Entry& entry = m_entries[position];
		entry.*Number = number;
		nameIndex = m_names.Insert(name, position);
		if (number > m_highest)
			m_highest = number;
		return entry;
	}
	Entry* ByName(const char* name)
	{
		int32_t position = name ? m_names.GetValue(name) : -1;
		return position >= 0 && position < m_entries.Count() ? &m_entries[position] : nullptr;
	}
	Entry* ByNumber(int number)
	{
		for (int i = 0; i < m_entries.Count(); ++i)
			if (m_entries[i].*Number == number)
				return &m_entries[i];
		return nullptr;
	}
	const char* NameAt(int nameIndex) const { return m_names.NameAt(nameIndex); }
	void Empty()
	{
		m_names.Clear();
		m_entries.Purge();
		++m_version;
	}
	int Highest() const { return m_highest; }
	void ResetHighest() { m_highest = 0; }
	int Version() const { return m_version; }

private:
	CUtlVector<Entry> m_entries;
	CStringIndexMap m_names; // name to the entry's position
	int m_highest = 0;
	int m_version = 1;
};
