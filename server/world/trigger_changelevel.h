#pragma once
// Level changes: the change-level trigger, the transition volumes, and the
// list of adjacent maps (with the entities that travel to each) that the
// server hands the engine's save system.
struct levellist_t;
class CBaseEntity;

// Fills list (up to capacity entries) with the maps this level's change-level
// triggers lead to, and marks in the save data's entity table the entities that
// travel with each landmark. Answers the number of entries.
int BuildChangeList(levellist_t* list, int capacity);
// 0 outside (volumes for the landmark exist, none holds the entity), 1 no volume
// for the landmark exists, 2 inside (or the entity always travels).
int InTransitionVolume(CBaseEntity* entity, const char* landmarkName);
// Appends an entry unless it names the current map or repeats an entry; true when added.
bool AddTransitionToList(levellist_t* list, int count, const char* mapName, const char* landmarkName,
						 CBaseEntity* landmark);
