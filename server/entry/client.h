#pragma once
// A client's console commands that no registered command took.
class CBasePlayer;

// Until the players' commands land, every such command is unknown to the
// player who sent it (the game rules may still take it).
void HandleClientCommand(CBasePlayer* player);
