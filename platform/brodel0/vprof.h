#pragma once
#include <cstdint>

#include "platform/brodel0/brodel0_api.h"

// Profiler scopes: a named node per call site with an entry counter. A listener
// sees each scope as it opens, which is how tests check the order of a frame.
struct CVProfNode
{
	const char* m_pName;
	const char* m_pBudgetGroup;
	uint64_t m_nEntries;
};

typedef void (*VProfListener_t)(const char* name, const char* budgetGroup);

BRODEL0_API CVProfNode* VProfGetNode(const char* name, const char* budgetGroup);
BRODEL0_API VProfListener_t VProfSetListener(VProfListener_t listener);
BRODEL0_API void VProfEnterScope(CVProfNode* node);
BRODEL0_API void VProfResetCounts();

class CVProfScope
{
public:
	explicit CVProfScope(CVProfNode* node) { VProfEnterScope(node); }
	CVProfScope(const CVProfScope&) = delete;
	CVProfScope& operator=(const CVProfScope&) = delete;
};

#define VPROF_BUDGETGROUP_OTHER_UNACCOUNTED "Unaccounted"

#define QV_VPROF_CAT2(a, b) a##b
#define QV_VPROF_CAT(a, b) QV_VPROF_CAT2(a, b)
#define VPROF_BUDGET(name, group)                                                                                      \
	static CVProfNode* QV_VPROF_CAT(qvVProfNode_, __LINE__) = VProfGetNode(name, group);                               \
	CVProfScope QV_VPROF_CAT(qvVProfScope_, __LINE__)(QV_VPROF_CAT(qvVProfNode_, __LINE__))
#define VPROF(name) VPROF_BUDGET(name, VPROF_BUDGETGROUP_OTHER_UNACCOUNTED)
