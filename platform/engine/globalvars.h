#pragma once
#include <cstdint>

// The engine's globals record handed to the server library at start-up. The
// engine owns it; the game reads the clock from it and writes the load type.
enum MapLoadType_t
{
	MapLoad_NewGame = 0,
	MapLoad_LoadGame,
	MapLoad_Transition,
	MapLoad_Background,
};

struct CSaveRestoreData;

struct ServerGlobals
{
	float realtime = 0.0f;
	int32_t framecount = 0;
	float curtime = 0.0f;
	float frametime = 0.0f;
	int32_t maxClients = 1;
	int32_t tickcount = 0;
	float interval_per_tick = 0.015f;
	CSaveRestoreData* pSaveData = nullptr;
	const char* mapname = nullptr; // may be null: read as ""
	int32_t eLoadType = MapLoad_NewGame;
	int32_t maxEntities = 2048;
	// The game mode the engine was started in, and the spawn point a level change asks for (may be null).
	bool deathmatch = false;
	bool coop = false;
	bool teamplay = false;
	const char* startspot = nullptr;
	// The map's version as the level editor knows it; each live-editing session raises it.
	int32_t mapversion = 0;
};
