#pragma once
// The user command being run, if any: the player-move code sets it around each
// command so that choices made while it runs draw from the random stream the
// command seeds, as the client's prediction does.
class CBasePlayer;

void SetCurrentCommand(CBasePlayer* player, int randomSeed);
void ClearCurrentCommand();
CBasePlayer* CurrentCommandPlayer();
bool IsCommandRunning();
int RandomIntSeededByCommand(const char* name, int low, int high, int extraSeed);
