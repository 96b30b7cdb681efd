#pragma once
class IGameSystem;
class IKRTVDirector;

// The broadcast relay's director, a game system added fourth at start-up.
IGameSystem* KRTVDirectorSystem();
// The director itself, for the game code that asks whether a relay runs and how far behind it shows.
IKRTVDirector* KRTVDirector();
