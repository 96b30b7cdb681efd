#include "server/entity/globalstate.h"

#include "server/entry/string_t.h"

namespace
{
int g_numGlobals = 0;
}

void GlobalEntity_Clear() { g_numGlobals = 0; }
int GlobalEntity_GetNumGlobals() { return g_numGlobals; }
void SaveGlobalState(CSave*) {}
void RestoreGlobalState(CRestore*) {}
// No global is known until the global state list is filled.
void GlobalEntity_SetState(string_t, GLOBALESTATE) {}
