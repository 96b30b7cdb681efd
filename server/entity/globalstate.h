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
// Adds a global (or answers the index of the one of that name).
int GlobalEntity_Add(const char* globalName, const char* mapName, GLOBALESTATE state);
// The last global of that name, or -1.
int GlobalEntity_GetIndex(const char* globalName);
GLOBALESTATE GlobalEntity_GetState(int index);
void GlobalEntity_SetState(int index, GLOBALESTATE state);
// By name: the state (off when there is no such global) and whether a global of that name exists.
GLOBALESTATE GlobalEntity_GetStateByName(const char* globalName);
bool GlobalEntity_IsInTable(const char* globalName);
// The level name of a global, null for a bad index.
const char* GlobalEntity_GetMap(int index);
