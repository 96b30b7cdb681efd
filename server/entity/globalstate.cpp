#include "server/entity/globalstate.h"

namespace
{
int g_numGlobals = 0;
}

void GlobalEntity_Clear() { g_numGlobals = 0; }
int GlobalEntity_GetNumGlobals() { return g_numGlobals; }
void SaveGlobalState(CSave*) {}
void RestoreGlobalState(CRestore*) {}
