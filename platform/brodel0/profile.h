#pragma once
#include <cstdint>

#include "platform/brodel0/brodel0_api.h"

// Profiler scopes: a named node per call site with an entry counter. A listener
// sees each scope as it opens, which is how tests check the order of a frame.
struct CProfileNode
{
	const char* m_pName;
	const char* m_pBudgetGroup;
	uint64_t m_nEntries;
};

typedef void (*ProfileListener_t)(const char* name, const char* budgetGroup);

BRODEL0_API CProfileNode* ProfileGetNode(const char* name, const char* budgetGroup);
BRODEL0_API ProfileListener_t ProfileSetListener(ProfileListener_t listener);
BRODEL0_API void ProfileEnterScope(CProfileNode* node);
// A counter: a node that counts what the code tells it, without entering a scope (no listener
// hears it); the report shows it beside the scopes.
BRODEL0_API void ProfileIncrementCounter(CProfileNode* node);
BRODEL0_API void ProfileResetCounts();
// Prints each scope's entry count to the console by budget group: the named group first, then, unless
// onlyGroup, every other group in the order the groups first appeared.
BRODEL0_API void ProfileReport(const char* budgetGroup, bool onlyGroup);

class CProfileScope
{
public:
	explicit CProfileScope(CProfileNode* node) { ProfileEnterScope(node); }
	CProfileScope(const CProfileScope&) = delete;
	CProfileScope& operator=(const CProfileScope&) = delete;
};

#define QV_BUDGET_OTHER "Unaccounted"

#define QV_PROFILE_CAT2(a, b) a##b
#define QV_PROFILE_CAT(a, b) QV_PROFILE_CAT2(a, b)
#define QV_PROFILE_BUDGET(name, group)                                                                                 \
	static CProfileNode* QV_PROFILE_CAT(qv_profileNode_, __LINE__) = ProfileGetNode(name, group);                       \
	CProfileScope QV_PROFILE_CAT(qv_profileScope_, __LINE__)(QV_PROFILE_CAT(qv_profileNode_, __LINE__))
#define QV_PROFILE(name) QV_PROFILE_BUDGET(name, QV_BUDGET_OTHER)
#define QV_PROFILE_INCREMENT_COUNTER(name, group)                                                                      \
	do                                                                                                                 \
	{                                                                                                                  \
		static CProfileNode* qv_profileCounter = ProfileGetNode(name, group);                                          \
		ProfileIncrementCounter(qv_profileCounter);                                                                    \
	} while (0)
