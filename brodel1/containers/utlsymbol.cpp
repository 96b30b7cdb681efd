/*
 * Interns strings by packing their text into heap blocks and keeping a sorted tree of pool and
 * offset pairs, whose node index is the symbol. The comparator fetches text through EntryString,
 * so a lookup parks the caller's string in m_pUserSearchString and searches with a marker entry
 * that stands for it. AddString always searches first, then copies the text, then inserts the
 * entry.
 */
#include "brodel1/containers/utlsymbol.h"

#include <cstring>
#include <strings.h>

#include "platform/brodel0/dbg.h"

namespace
{
constexpr int kMinPoolSize = 2048;
constexpr unsigned short kSearchEntry = 0xFFFF;
} // namespace

struct CUtlSymbolTable::SymbolStringBlock
{
	int32_t m_TotalLen; // capacity in bytes
	int32_t m_SpaceUsed;
	char m_Data[1]; // the capacity's worth of characters
};

//-----------------------------------------------------------------------------
// CUtlSymbol
//-----------------------------------------------------------------------------

CUtlSymbolTable* CUtlSymbol::CurrTable()
{
	// Built on first use, so symbols constructed during static initialisation in other source
	// files find a ready table.
	static CUtlSymbolTable s_table(0, 32, false);
	return &s_table;
}

CUtlSymbol::CUtlSymbol(const char* pStr) { m_Id = CurrTable()->AddString(pStr).m_Id; }

const char* CUtlSymbol::String() const { return CurrTable()->String(*this); }

bool CUtlSymbol::operator==(const char* pStr) const
{
	// Without this check an invalid symbol would equal "", since String() gives "" for it.
	if (m_Id == UTL_INVAL_SYMBOL || !pStr)
		return false;
	return strcmp(String(), pStr) == 0;
}

//-----------------------------------------------------------------------------
// CUtlSymbolTable
//-----------------------------------------------------------------------------

bool CUtlSymbolTable::CLess::operator()(const SymbolEntry& left, const SymbolEntry& right) const
{
	const char* a = m_pTable->EntryString(left);
	const char* b = m_pTable->EntryString(right);
	if (m_pTable->m_bInsensitive)
		return strcasecmp(a, b) < 0;
	return strcmp(a, b) < 0; // byte by byte as unsigned values
}

CUtlSymbolTable::CUtlSymbolTable(int growSize, int initSize, bool caseInsensitive)
	: m_Lookup(growSize, initSize, CLess(this)), m_StringPools(8), m_bInsensitive(caseInsensitive),
	  m_pUserSearchString(nullptr)
{
}

CUtlSymbolTable::~CUtlSymbolTable() { RemoveAll(); }

const char* CUtlSymbolTable::EntryString(const SymbolEntry& entry) const
{
	if (entry.m_iPool == kSearchEntry && entry.m_iOffset == kSearchEntry)
		return m_pUserSearchString;
	return m_StringPools[entry.m_iPool]->m_Data + entry.m_iOffset;
}

CUtlSymbol CUtlSymbolTable::Find(const char* pString) const
{
	if (!pString)
		return CUtlSymbol();
	SymbolEntry search = {kSearchEntry, kSearchEntry};
	// Find is const yet writes this shared field, so lookups in one table must not overlap.
	m_pUserSearchString = pString;
	unsigned short idx = m_Lookup.Find(search);
	m_pUserSearchString = nullptr;
	return CUtlSymbol(idx);
}

CUtlSymbol CUtlSymbolTable::AddString(const char* pString)
{
	if (!pString)
		return CUtlSymbol();

	CUtlSymbol id = Find(pString);
	if (id.IsValid())
		return id;

	size_t len = strlen(pString) + 1;
	if (len > size_t(INT32_MAX) - sizeof(SymbolStringBlock))
	{
		Warning("CUtlSymbolTable: string of %zu bytes is too long to intern\n", len);
		return CUtlSymbol();
	}
	int n = int(len);

	int iPool = -1;
	for (int i = 0; i < m_StringPools.Count(); ++i)
	{
		SymbolStringBlock* pool = m_StringPools[i];
		if (pool->m_TotalLen - pool->m_SpaceUsed >= n)
		{
			iPool = i;
			break;
		}
	}
	if (iPool < 0)
	{
		// Every pool holds at least one string, so pool numbers stay below the
		// search marker as long as the tree's 65535-node limit holds.
		int capacity = n > kMinPoolSize ? n : kMinPoolSize;
		// The 8-byte header comes on top of the capacity: a new pool for "Name" takes 2056 bytes,
		// while 3000 characters need 3001 + 8 and fill their pool at once.
		auto* pool = static_cast<SymbolStringBlock*>(utl::MemRealloc(nullptr, offsetof(SymbolStringBlock, m_Data) + capacity));
		pool->m_TotalLen = capacity;
		pool->m_SpaceUsed = 0;
		iPool = m_StringPools.AddToTail(pool);
	}

	// Offsets fit 16 bits: a pool holding more than one string is at most 2048 bytes.
	SymbolStringBlock* pool = m_StringPools[iPool];
	SymbolEntry entry = {(unsigned short)iPool, (unsigned short)pool->m_SpaceUsed};
	// The copy must precede Insert, whose comparisons read the new text back through the entry.
	memcpy(pool->m_Data + pool->m_SpaceUsed, pString, len);
	pool->m_SpaceUsed += n;

	return CUtlSymbol(m_Lookup.Insert(entry));
}

const char* CUtlSymbolTable::String(CUtlSymbol id) const
{
	if (!m_Lookup.IsValidIndex(id))
		return "";
	// Stays valid until RemoveAll: adding strings may move the array of pool pointers, but not the
	// pools.
	return EntryString(m_Lookup[id]);
}

void CUtlSymbolTable::RemoveAll()
{
	m_Lookup.RemoveAll();
	for (int i = 0; i < m_StringPools.Count(); ++i)
		utl::MemFree(m_StringPools[i]);
	// Forgets the freed pointers, so a later RemoveAll, such as the destructor's, does not free
	// them twice.
	m_StringPools.RemoveAll();
}
