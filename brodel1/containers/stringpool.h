#pragma once
// A set of privately owned strings compared without regard to case: strings
// that differ only in case share one copy, spelled as first added.
#include <cstddef>
#include <vector>

// The C library's case-insensitive comparison, below zero.
bool CaselessStringLess(const char* const& a, const char* const& b);

class CStringPool
{
public:
	CStringPool() = default;
	~CStringPool();

	CStringPool(const CStringPool&) = delete;
	CStringPool& operator=(const CStringPool&) = delete;

	unsigned int Count() const;
	// The pooled copy equal to the string, or null.
	const char* Find(const char* pszValue);
	// The pooled copy, added when absent; null for a null string.
	const char* Intern(const char* pszValue);
	// Frees every pooled copy and empties the set.
	void ReleaseAll();

private:
	size_t Slot(const char* pszValue) const;
	void Rehash(size_t slots);
	char* Copy(const char* pszValue, size_t size);

	// The strings by a case-folded hash (open addressing, at most half full), so
	// that a lookup costs a comparison or two.
	std::vector<const char*> m_Index;
	unsigned int m_Count = 0;
	// The copies live in blocks that are freed together.
	std::vector<char*> m_Blocks;
	char* m_Free = nullptr;
	size_t m_Left = 0;
};
