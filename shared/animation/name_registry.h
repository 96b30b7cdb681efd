#pragma once
// A registry of numbered names in registration order: found by name (without
// regard to case) or by number (the first registered), with the highest number
// given so far and a version counting how often it was emptied. The activity
// list and the animation-event registry are two of them.
#include <cstdint>
#include <vector>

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
		// Numbers a level registers are small and dense: each one's first entry is kept by number.
		if (number >= 0 && number < kIndexedNumbers)
		{
			if (static_cast<size_t>(number) >= m_byNumber.size())
				m_byNumber.resize(static_cast<size_t>(number) + 1, -1);
			if (m_byNumber[static_cast<size_t>(number)] < 0)
				m_byNumber[static_cast<size_t>(number)] = position;
		}
		return entry;
	}
	Entry* ByName(const char* name)
	{
		int32_t position = name ? m_names.GetValue(name) : -1;
		return position >= 0 && position < m_entries.Count() ? &m_entries[position] : nullptr;
	}
	Entry* ByNumber(int number)
	{
		if (number >= 0 && number < kIndexedNumbers)
		{
			const int position = static_cast<size_t>(number) < m_byNumber.size() ? m_byNumber[static_cast<size_t>(number)] : -1;
			return position >= 0 ? &m_entries[position] : nullptr;
		}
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
		m_byNumber.clear();
		++m_version;
	}
	int Highest() const { return m_highest; }
	void ResetHighest() { m_highest = 0; }
	int Version() const { return m_version; }

private:
	static constexpr int kIndexedNumbers = 1 << 16;
	CUtlVector<Entry> m_entries;
	std::vector<int> m_byNumber; // the position of each indexed number's first entry, -1 for none
	CStringIndexMap m_names; // name to the entry's position
	int m_highest = 0;
	int m_version = 1;
};
