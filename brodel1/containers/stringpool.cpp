#include "brodel1/containers/stringpool.h"

#include <cstring>
#include <strings.h>

#include "brodel1/containers/utlmemory.h"

bool CaselessStringLess(const char* const& a, const char* const& b) { return strcasecmp(a, b) < 0; }

namespace
{
constexpr size_t kBlockSize = 16 * 1024;

// FNV-1a over the bytes with ASCII letters folded to lower case, as strcasecmp compares them.
size_t CaselessHash(const char* s)
{
	size_t h = 2166136261u;
	for (; *s; ++s)
	{
		unsigned char c = static_cast<unsigned char>(*s);
		h = (h ^ (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c)) * 16777619u;
	}
	return h ^ (h >> 15);
}
} // namespace

CStringPool::~CStringPool() { ReleaseAll(); }

unsigned int CStringPool::Count() const { return m_Count; }

// The index slot holding the string, or the empty one where it would go.
size_t CStringPool::Slot(const char* pszValue) const
{
	const size_t mask = m_Index.size() - 1;
	size_t i = CaselessHash(pszValue) & mask;
	while (m_Index[i] && strcasecmp(m_Index[i], pszValue) != 0)
		i = (i + 1) & mask;
	return i;
}

void CStringPool::Rehash(size_t slots)
{
	std::vector<const char*> old(slots, nullptr);
	old.swap(m_Index);
	for (const char* s : old)
	{
		if (s)
			m_Index[Slot(s)] = s;
	}
}

// A copy in the current block, or in a new one; a string longer than a block gets one of its own.
char* CStringPool::Copy(const char* pszValue, size_t size)
{
	if (size > m_Left)
	{
		size_t block = size > kBlockSize ? size : kBlockSize;
		m_Free = static_cast<char*>(utl::MemRealloc(nullptr, block));
		m_Blocks.push_back(m_Free);
		m_Left = block;
	}
	char* copy = m_Free;
	memcpy(copy, pszValue, size);
	m_Free += size;
	m_Left -= size;
	return copy;
}

const char* CStringPool::Find(const char* pszValue)
{
	if (!pszValue || m_Index.empty())
		return nullptr;
	return m_Index[Slot(pszValue)];
}

const char* CStringPool::Intern(const char* pszValue)
{
	if (!pszValue)
		return nullptr;
	if ((m_Count + 1) * 2 > m_Index.size())
		Rehash(m_Index.empty() ? 256 : m_Index.size() * 2);
	size_t slot = Slot(pszValue);
	if (!m_Index[slot])
	{
		m_Index[slot] = Copy(pszValue, strlen(pszValue) + 1);
		++m_Count;
	}
	return m_Index[slot];
}

void CStringPool::ReleaseAll()
{
	for (char* block : m_Blocks)
		utl::MemFree(block);
	m_Blocks.clear();
	m_Free = nullptr;
	m_Left = 0;
	m_Index.clear();
	m_Count = 0;
}
