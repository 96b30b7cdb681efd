#pragma once
// An ordered set of privately owned strings compared without regard to case:
// strings that differ only in case share one copy, spelled as first added.
#include "brodel1/containers/utlsortedtree.h"

// The C library's case-insensitive comparison, below zero.
bool CaselessStringLess(const char* const& a, const char* const& b);

class CStringPool
{
public:
	CStringPool();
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
	CUtlSortedTree<const char*, unsigned short> m_Strings;
};
