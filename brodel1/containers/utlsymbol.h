#pragma once
// String interning: each distinct string is stored once, packed into large
// character pools, and named by a 16-bit symbol (the node index of its entry
// in the table's tree). 0xFFFF is the invalid symbol.
#include <cstdint>

#include "brodel1/containers/utlsortedtree.h"
#include "brodel1/containers/utlvector.h"

typedef unsigned short SymbolId;
constexpr SymbolId UTL_INVAL_SYMBOL = 0xFFFF;

class CUtlSymbolTable;

class CUtlSymbol
{
public:
	CUtlSymbol() : m_Id(UTL_INVAL_SYMBOL) {}
	CUtlSymbol(SymbolId id) : m_Id(id) {}
	// Interned in the process-wide table.
	CUtlSymbol(const char* pStr);

	bool IsValid() const { return m_Id != UTL_INVAL_SYMBOL; }
	bool operator==(const CUtlSymbol& src) const { return m_Id == src.m_Id; }
	bool operator!=(const CUtlSymbol& src) const { return m_Id != src.m_Id; }
	// Case-sensitive against the process-wide table's text; false for the invalid symbol.
	bool operator==(const char* pStr) const;
	operator SymbolId() const { return m_Id; }

	// Text in the process-wide table; "" for the invalid symbol.
	const char* String() const;

protected:
	static CUtlSymbolTable* CurrTable();

	SymbolId m_Id;
};

class CUtlSymbolTable
{
public:
	explicit CUtlSymbolTable(int growSize = 0, int initSize = 32, bool caseInsensitive = false);
	~CUtlSymbolTable();

	CUtlSymbolTable(const CUtlSymbolTable&) = delete;
	CUtlSymbolTable& operator=(const CUtlSymbolTable&) = delete;

	// Adds the string when new; null gives the invalid symbol.
	CUtlSymbol AddString(const char* pString);
	// The invalid symbol when absent or null.
	CUtlSymbol Find(const char* pString) const;
	// "" for the invalid symbol or one this table does not hold.
	const char* String(CUtlSymbol id) const;
	// Frees every pool; all symbols become invalid and numbering starts again at 0.
	void RemoveAll();
	int GetNumStrings() const { return int(m_Lookup.Count()); }

	// A string's place: pool number and byte offset inside that pool.
	struct SymbolEntry
	{
		unsigned short m_iPool;
		unsigned short m_iOffset;
	};

	class CLess
	{
	public:
		CLess(const CUtlSymbolTable* table = nullptr) : m_pTable(table) {}
		bool operator()(const SymbolEntry& left, const SymbolEntry& right) const;

	private:
		const CUtlSymbolTable* m_pTable;
	};

private:
	struct SymbolStringBlock;

	const char* EntryString(const SymbolEntry& entry) const;

	CUtlSortedTree<SymbolEntry, unsigned short, CLess> m_Lookup;
	CUtlVector<SymbolStringBlock*> m_StringPools;
	bool m_bInsensitive;
	// The text a lookup is searching for, reached through the entry {0xFFFF, 0xFFFF}.
	mutable const char* m_pUserSearchString;
};
