#pragma once
class CSave;
class CRestore;
struct string_t;

enum GLOBALESTATE
{
	GLOBAL_OFF = 0,
	GLOBAL_ON = 1,
	GLOBAL_DEAD = 2
};

// The global state list: named states that survive level changes.
void GlobalEntity_Clear();
int GlobalEntity_GetNumGlobals();
void SaveGlobalState(CSave* save);
void RestoreGlobalState(CRestore* restore);
// Sets the state of the global named by a pooled string (nothing when unknown).
void GlobalEntity_SetState(string_t globalName, GLOBALESTATE state);
