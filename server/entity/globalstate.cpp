#include "server/entity/globalstate.h"

#include <string>
#include <vector>

#include "server/entry/string_t.h"

namespace
{
struct GlobalEntity_t
{
	std::string name;
	std::string levelName;
	GLOBALESTATE state;
};
std::vector<GlobalEntity_t> g_Globals;
} // namespace

void GlobalEntity_Clear() { g_Globals.clear(); }
int GlobalEntity_GetNumGlobals() { return static_cast<int>(g_Globals.size()); }
void SaveGlobalState(CSave*) {}
void RestoreGlobalState(CRestore*) {}

int GlobalEntity_GetIndex(const char* globalName)
{
	for (int i = static_cast<int>(g_Globals.size()) - 1; i >= 0; --i)
	{
		if (g_Globals[static_cast<size_t>(i)].name == (globalName ? globalName : ""))
			return i;
	}
	return -1;
}

int GlobalEntity_Add(const char* globalName, const char* mapName, GLOBALESTATE state)
{
	int index = GlobalEntity_GetIndex(globalName);
	if (index >= 0)
		return index;
	g_Globals.push_back(GlobalEntity_t{globalName ? globalName : "", mapName ? mapName : "", state});
	return static_cast<int>(g_Globals.size()) - 1;
}

GLOBALESTATE GlobalEntity_GetState(int index)
{
	return index >= 0 && index < GlobalEntity_GetNumGlobals() ? g_Globals[static_cast<size_t>(index)].state
															  : GLOBAL_OFF;
}

const char* GlobalEntity_GetMap(int index)
{
	return index >= 0 && index < GlobalEntity_GetNumGlobals() ? g_Globals[static_cast<size_t>(index)].levelName.c_str()
															  : nullptr;
}

void GlobalEntity_SetState(int index, GLOBALESTATE state)
{
	if (index >= 0 && index < GlobalEntity_GetNumGlobals())
		g_Globals[static_cast<size_t>(index)].state = state;
}

void GlobalEntity_SetState(string_t globalName, GLOBALESTATE state)
{
	GlobalEntity_SetState(GlobalEntity_GetIndex(STRING(globalName)), state);
}

GLOBALESTATE GlobalEntity_GetStateByName(const char* globalName)
{
	return GlobalEntity_GetState(GlobalEntity_GetIndex(globalName));
}

bool GlobalEntity_IsInTable(const char* globalName) { return GlobalEntity_GetIndex(globalName) >= 0; }
