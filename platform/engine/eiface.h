#pragma once
#include <cstdint>

#define INTERFACEVERSION_VENGINESERVER "VEngineServer021"

class IServerNetworkable;
class ICollideable;
struct Vector;

// Edict state flags: 0x1 changed since last sent, 0x4 a full edict with an entity.
#define FL_EDICT_CHANGED 0x1
#define FL_EDICT_FULL 0x4

// The engine's slot for a networked entity; index 0 is the world.
struct edict_t
{
	int32_t m_EdictIndex = 0;
	bool m_bFree = true;
	void* m_pUnk = nullptr; // the game's entity living in this slot (its IServerUnknown)
	int32_t m_fStateFlags = 0;
	int32_t m_NetworkSerialNumber = 0; // the low 10 bits of the entity handle's serial
	IServerNetworkable* m_pNetworkable = nullptr;
};

// The engine's server services: console text, edicts, precache tables and
// saved state. Grows as the game code asks more of it.
class IVEngineServer
{
public:
	// Appends text to the engine's console command buffer.
	virtual void ServerCommand(const char* text) = 0;
	// Runs the command buffer now.
	virtual void ServerExecute() = 0;
	// The arguments of the console command being run.
	virtual int Cmd_Argc() = 0;
	virtual const char* Cmd_Argv(int index) = 0;
	virtual const char* Cmd_Args() = 0;

	virtual edict_t* CreateEdict(int32_t forceIndex = -1) = 0;
	virtual void RemoveEdict(edict_t* edict) = 0;
	virtual int32_t IndexOfEdict(const edict_t* edict) = 0;
	virtual edict_t* PEntityOfEntIndex(int32_t index) = 0;
	virtual int32_t GetEntityCount() = 0;

	// Precache tables answer the index of a name, adding it when allowed.
	virtual int32_t PrecacheModel(const char* name, bool preload = false) = 0;
	virtual int32_t PrecacheSentenceFile(const char* name, bool preload = false) = 0;
	virtual int32_t PrecacheDecal(const char* name, bool preload = false) = 0;
	virtual int32_t PrecacheGeneric(const char* name, bool preload = false) = 0;
	virtual bool IsModelPrecached(const char* name) const = 0;
	virtual bool IsGenericPrecached(const char* name) const = 0;

	// Saved games: the engine answers false when it holds no saved state for the map.
	virtual bool LoadGameState(const char* mapName, bool createPlayers) = 0;
	virtual void LoadAdjacentEnts(const char* oldLevel, const char* landmarkName) = 0;
	virtual void NotifyNewUnit() = 0;
	virtual bool IsInEditMode() = 0;
	// Appends a line to the server log.
	virtual void LogPrint(const char* text) = 0;
	// The engine's identity of a client's edict (network id text, user id).
	virtual const char* GetPlayerNetworkIDString(const edict_t* edict) = 0;
	virtual int32_t GetPlayerUserId(const edict_t* edict) = 0;

	// Real time in seconds, for timing game code (never the game clock).
	virtual float Time() = 0;
	// A solid moved (swept from prevAbsOrigin when given) or a trigger moved:
	// the engine reports each overlapping trigger or solid as a touching pair
	// through the game's entity interface (MarkEntitiesAsTouching).
	virtual void SolidMoved(edict_t* solid, ICollideable* collideable, const Vector* prevAbsOrigin,
							bool testSurroundingBoundsOnly) = 0;
	virtual void TriggerMoved(edict_t* trigger, bool testSurroundingBoundsOnly) = 0;

protected:
	~IVEngineServer() = default;
};
