#include "brodel1/containers/stringpool.h"

#include <cstring>
#include <strings.h>

#include "brodel1/containers/utlmemory.h"

CStringPool::~CStringPool() { ReleaseAll(); }

namespace
{
// Letters fold as in every locale; the bytes a locale may fold otherwise (those past ASCII,
// and the I that a Turkish table folds to a dotless i) all stand as one, so that strings
// strcasecmp calls equal hash alike in any locale.
struct CaselessFold
{
	unsigned char to[256];
	constexpr CaselessFold() : to()
	{
		for (int c = 0; c < 256; ++c)
			to[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
		for (int c = 0x80; c < 256; ++c)
			to[c] = 0x80;
		to['I'] = to['i'] = 0x80;
	}
};
constexpr CaselessFold kFold;
} // namespace

uint32_t CaselessHash(const char* text)
{
	uint32_t hash = 2166136261u;
	for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
		hash = (hash ^ kFold.to[*c]) * 16777619u;
	return hash;
}

size_t CStringPool::SlotOf(const char* text, uint32_t hash) const
{
	const size_t mask = m_slots.size() - 1;
	for (size_t i = hash & mask;; i = (i + 1) & mask)
	{
		const char* held = m_slots[i];
		if (!held || (m_hashes[i] == hash && strcasecmp(held, text) == 0))
			return i;
	}
}

void CStringPool::Grow()
{
	std::vector<const char*> slots(m_slots.empty() ? 64 : m_slots.size() * 2, nullptr);
	std::vector<uint32_t> hashes(slots.size(), 0);
	slots.swap(m_slots);
	hashes.swap(m_hashes);
	for (size_t i = 0; i < slots.size(); ++i)
		if (slots[i])
		{
			const size_t at = SlotOf(slots[i], hashes[i]);
			m_slots[at] = slots[i];
			m_hashes[at] = hashes[i];
		}
}

const char* CStringPool::Find(const char* pszValue) const
{
	if (!pszValue || m_count == 0)
		return nullptr;
	return m_slots[SlotOf(pszValue, CaselessHash(pszValue))];
}

const char* CStringPool::Intern(const char* pszValue)
{
	if (!pszValue)
		return nullptr;
	if ((m_count + 1) * 2 > m_slots.size())
		Grow();
	const uint32_t hash = CaselessHash(pszValue);
	const size_t at = SlotOf(pszValue, hash);
	if (m_slots[at])
		return m_slots[at];
	size_t len = strlen(pszValue) + 1;
	char* copy = static_cast<char*>(utl::MemRealloc(nullptr, len));
	memcpy(copy, pszValue, len);
	m_slots[at] = copy;
	m_hashes[at] = hash;
	++m_count;
	return copy;
}

void CStringPool::ReleaseAll()
{
	for (const char*& held : m_slots)
		if (held)
		{
			utl::MemFree(const_cast<char*>(held));
			held = nullptr;
		}
	m_count = 0;
}
