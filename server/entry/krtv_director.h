#pragma once
class IGameSystem;
class IKRTVDirector;

// The broadcast relay's director, a game system added fourth at start-up.
IGameSystem* KRTVDirectorSystem();
