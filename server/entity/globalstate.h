#pragma once
// The global state: named states of entities that exist in several levels as
// one logical object. It survives level changes and travels in every saved game.
struct CSaveRestoreData;
struct string_t;

enum GLOBALESTATE
{
	GLOBAL_OFF = 0,
	GLOBAL_ON = 1,
	GLOBAL_DEAD = 2
};

// Empties the list (the game's start and end).
void ResetGlobalState();
// Adds a global and answers its index; a name already present keeps its level and state.
int GlobalEntity_Add(const char* globalName, const char* mapName, GLOBALESTATE state);
// The last global of that name (case-sensitive), or -1; an unset pooled string is the empty text.
int GlobalEntity_GetIndex(const char* globalName);
int GlobalEntity_GetIndex(string_t globalName);
// Off for a bad index.
GLOBALESTATE GlobalEntity_GetState(int index);
// Ignored for a bad index, or while a level shuts down.
void GlobalEntity_SetState(int index, GLOBALESTATE state);
void GlobalEntity_SetState(string_t globalName, GLOBALESTATE state);
// Null for a bad index.
const char* GlobalEntity_GetMap(int index);
void GlobalEntity_SetMap(int index, const char* mapName);
const char* GlobalEntity_GetName(int index);
int GlobalEntity_GetNumGlobals();
// By name: the state (off when there is no such global) and whether a global of that name exists.
GLOBALESTATE GlobalEntity_GetStateByName(const char* globalName);
bool GlobalEntity_IsInTable(const char* globalName);
// GlobalEntity_Add by pooled names; an unset name or map name is the empty text.
int GlobalEntity_AddByName(string_t globalName, string_t mapName, GLOBALESTATE state);

// The field set "GLOBAL" of a saved game.
void SaveGlobalState(CSaveRestoreData* data);
void RestoreGlobalState(CSaveRestoreData* data);
