#pragma once
class IGameSystem;

// Updates every connected player's client-side data once per tick.
void UpdateAllClientData();
// The game's event log, a game system added third at start-up.
IGameSystem* GameEventLogSystem();
