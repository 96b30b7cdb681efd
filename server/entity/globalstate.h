#pragma once
class CSave;
class CRestore;

// The global state list: named states that survive level changes.
void GlobalEntity_Clear();
int GlobalEntity_GetNumGlobals();
void SaveGlobalState(CSave* save);
void RestoreGlobalState(CRestore* restore);
