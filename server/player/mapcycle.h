#pragma once
// The map cycle: a text of map names separated by white space. The level after
// the current one is the next name in it that the engine can start.

// Writes into next (nextLength characters, terminated) the map that follows
// current in cycleText: the first valid name after current's entry (letter case
// ignored), else the cycle's first name when valid, else current. Names longer
// than 31 characters are cut; a name starting with a control character ends the
// cycle. cycleText may be null.
void MapCycle_NextLevel(const char* cycleText, const char* current, bool (*isValidMap)(const char* name), char* next,
						int nextLength);
