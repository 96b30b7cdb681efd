#pragma once
// A set of privately owned strings compared without regard to case: strings
// that differ only in case share one copy, spelled as first added.
#include <cstdint>
#include <vector>

// A hash of the text that strings equal without regard to case share, whatever the locale's
// case table: for a table lookup beside strcasecmp.
uint32_t CaselessHash(const char* text);

class CStringPool
{
public:
	CStringPool() = default;
	~CStringPool();

	CStringPool(const CStringPool&) = delete;
	CStringPool& operator=(const CStringPool&) = delete;

	unsigned int Count() const { return m_count; }
	// The pooled copy equal to the string, or null.
	const char* Find(const char* pszValue) const;
	// The pooled copy, added when absent; null for a null string.
	const char* Intern(const char* pszValue);
	// Frees every pooled copy and empties the set.
	void ReleaseAll();

private:
	// Every game string passes through here (each queued event names its target and input):
	// a hash of the case-folded text finds a copy in a probe or two, where an ordered tree
	// compared a dozen or more strings.
	// The slot holding the string, or the empty slot where it would go.
	size_t SlotOf(const char* text, uint32_t hash) const;
	void Grow();

	std::vector<const char*> m_slots; // a power of two of them, at most half in use
	std::vector<uint32_t> m_hashes;   // by slot
	unsigned int m_count = 0;
};
