#include "brodel1/containers/stringpool.h"

#include <cstring>
#include <strings.h>

bool CaselessStringLess(const char* const& a, const char* const& b) { return strcasecmp(a, b) < 0; }

CStringPool::CStringPool() : m_Strings(32, 256, CaselessStringLess) {}

CStringPool::~CStringPool() { ReleaseAll(); }

unsigned int CStringPool::Count() const { return m_Strings.Count(); }

const char* CStringPool::Find(const char* pszValue)
{
	if (!pszValue)
		return nullptr;
	unsigned short i = m_Strings.Find(pszValue);
	return m_Strings.IsValidIndex(i) ? m_Strings[i] : nullptr;
}

const char* CStringPool::Intern(const char* pszValue)
{
	if (!pszValue)
		return nullptr;
	if (const char* pooled = Find(pszValue))
		return pooled;
	size_t len = strlen(pszValue) + 1;
	char* copy = static_cast<char*>(utl::MemRealloc(nullptr, len));
	memcpy(copy, pszValue, len);
	m_Strings.Insert(copy);
	return copy;
}

void CStringPool::ReleaseAll()
{
	for (unsigned short i = m_Strings.First(); i != m_Strings.InvalidIndex(); i = m_Strings.Next(i))
		utl::MemFree(const_cast<char*>(m_Strings[i]));
	m_Strings.RemoveAll();
}
