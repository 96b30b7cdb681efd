#pragma once
class IGameSystem;
class CBaseEntity;

// Updates every connected player's client-side data once per tick.
void UpdateAllClientData();
// The game's event log, a game system added third at start-up.
IGameSystem* GameEventLogSystem();

// What entity simulation asks of a player: the game time its commands have
// reached (tick base times the tick interval; never recent for anything else)
// and whether its client predicts its weapons.
float PlayerCommandTimeBase(CBaseEntity* player);
bool PlayerPredictsWeapons(CBaseEntity* player);
