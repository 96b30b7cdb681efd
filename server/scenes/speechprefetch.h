#pragma once
// The lines a scene will speak, gathered when it starts so that their sounds are
// fetched in the order they play: each sound's name in a symbol table, and the
// names by scene time.
#include <set>

#include "brodel1/containers/utlsymbol.h"

struct SpeechPrefetch_t
{
	CUtlSymbol soundName;
	float time = 0.0f;
};

struct SpeechPrefetchTimeLess
{
	bool operator()(const SpeechPrefetch_t& a, const SpeechPrefetch_t& b) const { return a.time < b.time; }
};

// Lines of equal time keep the order they were added in.
struct SpeechPrefetchTree
{
	std::multiset<SpeechPrefetch_t, SpeechPrefetchTimeLess> entries;
};
