// A tiny library built twice (QV_MODULE_NAME differs) to show that two
// libraries in one process keep separate variable lists.
#include <string>

#include "brodel1/convar/convar.h"

#define QV_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

static ConVar module_shared("module_shared", "1", 0, "Same name in both copies");
static ConVar module_own(QV_MODULE_NAME, "0");

QV_MODULE_EXPORT const char* QvModule_ListNames()
{
	static std::string names;
	names.clear();
	for (ConCommandBase* base = ConCommandBase::ListHead(); base; base = base->NextLink())
	{
		names += base->GetName();
		names += ',';
	}
	return names.c_str();
}

QV_MODULE_EXPORT ConVar* QvModule_Shared() { return &module_shared; }
QV_MODULE_EXPORT ConCommandBase* QvModule_Find(const char* name) { return ConCommandBase::FindByName(name); }
QV_MODULE_EXPORT void QvModule_Link(IConCommandBaseAccessor* accessor) { ConCommandBase::LinkToConsole(accessor); }
