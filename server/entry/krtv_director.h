#pragma once
class IGameSystem;

// The broadcast relay's director, a game system added fourth at start-up.
IGameSystem* KRTVDirectorSystem();
