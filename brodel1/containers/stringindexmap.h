#pragma once
// Dictionary from a name to a 32-bit value. Names are interned in the map's
// own case-insensitive symbol table and the entries are ordered by symbol
// number, which is the order in which names were first interned, not the
// alphabet. Adding does not look for an existing entry: callers look first.
// Indices are ints; -1 is the invalid index.
#include <cstdint>

class CStringIndexMap
{
public:
	CStringIndexMap();
	~CStringIndexMap();

	CStringIndexMap(const CStringIndexMap&) = delete;
	CStringIndexMap& operator=(const CStringIndexMap&) = delete;

	// Index of a new entry holding the name and the value.
	int AddString(const char* pName, int32_t value);
	int Insert(const char* pName, int32_t value) { return AddString(pName, value); }
	// The stored value, or -1 when the name is absent.
	int32_t GetValue(const char* pName);
	// The entry's index, or -1.
	int Find(const char* pName);
	// Name of the first entry in storage order whose value equals value; null when none.
	const char* NameForValue(int32_t value) const;
	// Null / 0 when the index is not a live entry.
	const char* NameAt(int index) const;
	int32_t ValueAt(int index) const;
	int Count() const;
	// Empties the entries; the symbol table keeps every interned name.
	void Clear();
	void RemoveAll() { Clear(); }

	int First() const;
	int Next(int index) const;
	static int InvalidIndex() { return -1; }

private:
	struct CMap;
	CMap* m_pMap;
};
