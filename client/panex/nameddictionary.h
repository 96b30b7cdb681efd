#pragma once
// The toolkit's class-name dictionaries (message maps, animation-variable
// maps, converters): names compared without case, records from a pool of
// blocks sized for the record, kept until the library unloads.
#include <strings.h>

#include <new>

#include "brodel1/containers/utlmap.h"
#include "brodel1/containers/utlsymbol.h"
#include "brodel1/mempool/mempool.h"
#include "platform/brodel0/dbg.h"

namespace panex
{
// "panex::Label" and "Label" name one class.
inline const char* StripPanexNamespace(const char* className)
{
	return className && strncasecmp(className, "panex::", 7) == 0 ? className + 7 : className;
}

template <class T> class CNamedDictionary
{
public:
	explicit CNamedDictionary(const char* poolName)
		: m_names(0, 0, true), m_entries(0, 0, SymbolLess), m_pool(sizeof(T), 32, CMemoryPool::GROW_SLOW, poolName)
	{
	}
	~CNamedDictionary()
	{
		for (unsigned short i = m_entries.First(); i != m_entries.InvalidIndex(); i = m_entries.Next(i))
		{
			m_entries[i]->~T();
			m_pool.Free(m_entries[i]);
		}
	}
	CNamedDictionary(const CNamedDictionary&) = delete;
	CNamedDictionary& operator=(const CNamedDictionary&) = delete;

	T* Find(const char* name) const
	{
		CUtlSymbol symbol = m_names.Find(name);
		unsigned short i = symbol.IsValid() ? m_entries.Find(symbol) : m_entries.InvalidIndex();
		return i == m_entries.InvalidIndex() ? nullptr : m_entries[i];
	}
	// A new empty record under the name (the caller has looked first).
	T* Add(const char* name)
	{
		void* memory = m_pool.Alloc(sizeof(T));
		if (!memory)
			Error("%s: out of memory\n", m_pool.OwnerName());
		T* entry = new (memory) T();
		m_entries.Insert(m_names.AddString(name), entry);
		return entry;
	}
	T* FindOrAdd(const char* name)
	{
		T* entry = Find(name);
		return entry ? entry : Add(name);
	}
	template <class F> void ForEach(F f) const
	{
		for (unsigned short i = m_entries.First(); i != m_entries.InvalidIndex(); i = m_entries.Next(i))
			f(*m_entries[i]);
	}

private:
	static bool SymbolLess(const SymbolId& a, const SymbolId& b) { return a < b; }

	CUtlSymbolTable m_names;
	CUtlMap<SymbolId, T*> m_entries;
	CMemoryPool m_pool;
};
} // namespace panex
