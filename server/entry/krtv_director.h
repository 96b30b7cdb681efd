#pragma once
class IGameSystem;
class IKRTVDirector;

// The broadcast relay's director, a game system added fourth at start-up.
IGameSystem* KRTVDirectorSystem();
// The same director as the engine reaches it.
IKRTVDirector* KRTVDirector();
// One ranking of the players and the cameras now, as the bound director runs twice a second.
void KRTVDirector_Rank();
