/*
 * Maps names to values with two parts: a symbol table that turns a name into a symbol, and a tree
 * of symbol and value pairs sorted by symbol number. Adding and finding both intern the name
 * first, then work on the tree by symbol. The tree's unsigned short indices become ints at the
 * border, with its invalid index turned into -1.
 */
#include "brodel1/containers/stringindexmap.h"

#include "brodel1/containers/utlsymbol.h"

namespace
{
struct IndexedSymbol
{
	CUtlSymbol m_Symbol;
	int32_t m_Value;
};

// The value takes no part in the order, so Find can search with a dummy value of 0.
bool SymbolLess(const IndexedSymbol& a, const IndexedSymbol& b)
{
	return SymbolId(a.m_Symbol) < SymbolId(b.m_Symbol);
}

typedef CUtlSortedTree<IndexedSymbol, unsigned short> CSymbolValueTree;

int ToIndex(unsigned short i) { return i == CSymbolValueTree::InvalidIndex() ? -1 : int(i); }
} // namespace

struct CStringIndexMap::CMap
{
	CMap() : m_Tree(0, 0, SymbolLess), m_Names(0, 32, true) {}

	bool IsLive(int index) const
	{
		// The range is checked before the cast, which would otherwise turn 65539 into 3 and accept
		// a wrong entry.
		return index >= 0 && index < CSymbolValueTree::InvalidIndex() && m_Tree.IsValidIndex((unsigned short)index);
	}

	CSymbolValueTree m_Tree;
	CUtlSymbolTable m_Names;
};

CStringIndexMap::CStringIndexMap() : m_pMap(new CMap) {}

CStringIndexMap::~CStringIndexMap() { delete m_pMap; }

int CStringIndexMap::AddString(const char* pName, int32_t value)
{
	IndexedSymbol entry;
	entry.m_Symbol = m_pMap->m_Names.AddString(pName);
	// A name that got no valid symbol adds no entry.
	if (!entry.m_Symbol.IsValid())
		return -1;
	entry.m_Value = value;
	return ToIndex(m_pMap->m_Tree.Insert(entry));
}

int CStringIndexMap::Find(const char* pName)
{
	// Interns even on lookup: a name's symbol, and so its place in the walk, is fixed at first mention.
	IndexedSymbol search;
	search.m_Symbol = m_pMap->m_Names.AddString(pName);
	search.m_Value = 0;
	if (!search.m_Symbol.IsValid())
		return -1;
	return ToIndex(m_pMap->m_Tree.Find(search));
}

int32_t CStringIndexMap::GetValue(const char* pName)
{
	int i = Find(pName);
	// A stored value of -1 looks the same as an absent name; Find tells them apart.
	return i < 0 ? -1 : m_pMap->m_Tree[(unsigned short)i].m_Value;
}

const char* CStringIndexMap::NameForValue(int32_t value) const
{
	// Storage order; single entries are never freed, so these slots are the live ones.
	const CSymbolValueTree& tree = m_pMap->m_Tree;
	for (int i = 0; i < int(tree.Count()); ++i)
	{
		if (tree.IsValidIndex((unsigned short)i) && tree[(unsigned short)i].m_Value == value)
			return m_pMap->m_Names.String(tree[(unsigned short)i].m_Symbol);
	}
	return nullptr;
}

const char* CStringIndexMap::NameAt(int index) const
{
	if (!m_pMap->IsLive(index))
		return nullptr;
	return m_pMap->m_Names.String(m_pMap->m_Tree[(unsigned short)index].m_Symbol);
}

int32_t CStringIndexMap::ValueAt(int index) const
{
	if (!m_pMap->IsLive(index))
		return 0;
	return m_pMap->m_Tree[(unsigned short)index].m_Value;
}

int CStringIndexMap::Count() const { return int(m_pMap->m_Tree.Count()); }

// As the names stay interned, one added again after this keeps its old symbol and so its old place
// in the order.
void CStringIndexMap::Clear() { m_pMap->m_Tree.RemoveAll(); }

int CStringIndexMap::First() const { return ToIndex(m_pMap->m_Tree.First()); }

int CStringIndexMap::Next(int index) const
{
	// A stale or invalid index ends the walk with -1 instead of reaching the tree.
	if (!m_pMap->IsLive(index))
		return -1;
	return ToIndex(m_pMap->m_Tree.Next((unsigned short)index));
}
