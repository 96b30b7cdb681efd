#pragma once
#include <cstddef>
#include <cstdint>

#define QV_VERSION_ENGINE_SERVER "VEngineServer021"

class CBitBufferWriter;
class CEdictBitSet;
class IRecipientFilter;
class IServerNetworkable;
class ICollideable;
class SendTable;
class ServerClass;
struct VisClusters;
struct CTerrainModParams;
class IScratchPad3D;
struct Vector;

// Edict state flags: 0x1 changed since last sent, 0x4 a full edict with an
// entity; one send state in 0x38: always, never, or when the client sees it.
#define FL_EDICT_CHANGED 0x1
#define FL_EDICT_FULL 0x4
#define FL_EDICT_ALWAYS 0x8
#define FL_EDICT_DONTSEND 0x10
#define FL_EDICT_PVSCHECK 0x20
#define FL_EDICT_TRANSMIT_MASK 0x38

// The engine's slot for a networked entity; index 0 is the world.
struct EdictSlot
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
class IEngineServer
{
public:
	// Appends text to the engine's console command buffer.
	virtual void ServerCommand(const char* text) = 0;
	// Runs the command buffer now.
	virtual void ServerExecute() = 0;
	// Sends a console line to one client to run on its own console.
	virtual void ClientCommand(EdictSlot* edict, const char* text) = 0;
	// The arguments of the console command being run.
	virtual int Cmd_Argc() = 0;
	virtual const char* Cmd_Argv(int index) = 0;
	virtual const char* Cmd_Args() = 0;

	virtual EdictSlot* CreateEdict(int32_t forceIndex = -1) = 0;
	virtual void RemoveEdict(EdictSlot* edict) = 0;
	virtual int32_t IndexOfEdict(const EdictSlot* edict) = 0;
	virtual EdictSlot* PEntityOfEntIndex(int32_t index) = 0;
	virtual int32_t GetEntityCount() = 0;

	// Precache tables answer the index of a name, adding it when allowed.
	virtual int32_t PrecacheModel(const char* name, bool preload = false) = 0;
	virtual int32_t PrecacheSentenceFile(const char* name, bool preload = false) = 0;
	// The index of a sentence of the engine's sentence list, -1 for a name it lacks.
	virtual int32_t SentenceIndexFromName(const char* name) = 0;
	// The name of a sentence of the list, null for an index outside it.
	virtual const char* SentenceNameFromIndex(int32_t index) = 0;
	// The index of a sentence group (the sentences whose names differ only in their trailing digits), -1 for
	// a name no group has; a random sentence of a group: its index, its name written, -1 when none.
	virtual int32_t SentenceGroupIndexFromName(const char* name) = 0;
	virtual int32_t SentenceGroupPick(int32_t groupIndex, char* name, int32_t nameLength) = 0;
	// The group's sentences in turn: writes the name of the one numbered pick (0 the first; the first again
	// past the end with reset, else the last), answers the number of the one after it, or pick itself when
	// it was the last and reset is not asked; -1 for an unknown or empty group.
	virtual int32_t SentenceGroupPickSequential(int32_t groupIndex, char* name, int32_t nameLength, int32_t pick,
												bool reset) = 0;
	// How long a sentence of the list plays, in seconds; 0 for an index outside the list.
	virtual float SentenceLength(int32_t index) = 0;
	// Plays a wave (or "!N", sentence N) at a fixed point for every player.
	virtual void EmitAmbientSound(int32_t entityIndex, const Vector& origin, const char* sample, float volume,
								  int32_t soundLevel, int32_t flags, int32_t pitch, float soundTime) = 0;
	virtual int32_t PrecacheDecal(const char* name, bool preload = false) = 0;
	virtual int32_t PrecacheGeneric(const char* name, bool preload = false) = 0;
	virtual bool IsModelPrecached(const char* name) const = 0;
	virtual bool IsGenericPrecached(const char* name) const = 0;
	virtual bool IsDecalPrecached(const char* name) const = 0;

	// Saved games: the engine answers false when it holds no saved state for the map.
	virtual bool LoadGameState(const char* mapName, bool createPlayers) = 0;
	virtual void LoadAdjacentEnts(const char* oldLevel, const char* landmarkName) = 0;
	// Asks for a change to mapName, the entities near landmarkName travelling along,
	// once the current frame is over.
	virtual void ChangeLevel(const char* mapName, const char* landmarkName) = 0;
	// The save allocator: zero-filled blocks of count x size bytes, which the
	// engine frees with the save data they belong to (or SaveFreeMemory does).
	virtual void* SaveAllocMemory(size_t count, size_t size) = 0;
	virtual void SaveFreeMemory(void* memory) = 0;
	virtual void NotifyNewUnit() = 0;
	virtual bool IsInEditMode() = 0;
	// Appends a line to the server log.
	virtual void LogPrint(const char* text) = 0;
	// The engine's identity of a client's edict (network id text, user id).
	virtual const char* GetPlayerNetworkIDString(const EdictSlot* edict) = 0;
	virtual int32_t GetPlayerUserId(const EdictSlot* edict) = 0;

	// Real time in seconds, for timing game code (never the game clock).
	virtual float Time() = 0;
	// A solid moved (swept from prevAbsOrigin when given) or a trigger moved:
	// the engine reports each overlapping trigger or solid as a touching pair
	// through the game's entity interface (MarkEntitiesAsTouching).
	virtual void SolidMoved(EdictSlot* solid, ICollideable* collideable, const Vector* prevAbsOrigin,
							bool testSurroundingBoundsOnly) = 0;
	virtual void TriggerMoved(EdictSlot* trigger, bool testSurroundingBoundsOnly) = 0;
	// User messages: the writer the message is built in, sent by MessageEnd.
	virtual CBitBufferWriter* UserMessageBegin(IRecipientFilter* filter, int32_t messageType) = 0;
	virtual CBitBufferWriter* EntityMessageBegin(int32_t entityIndex, ServerClass* entityClass,
												 bool reliable) = 0;
	virtual void MessageEnd() = 0;
	// A temporary entity: the engine reads the fields of sender through the send
	// table during the call and delivers them once to the filter's players after
	// delay seconds; it keeps nothing of sender.
	virtual void PlaybackTempEntity(IRecipientFilter& filter, float delay, const void* sender, const SendTable* table,
									int32_t classID) = 0;

	// Clients: a bot in a free client slot (null when none is free), and a
	// client's own console values (null for an unknown client or name).
	virtual EdictSlot* CreateFakeClient(const char* name) = 0;
	virtual const char* GetClientConVarValue(int32_t clientIndex, const char* name) = 0;

	// Visibility: the visible set built for one client from view origins, areas
	// and their connections, the clusters an edict touches, and the clients that
	// hear (usePAS) or see a point as bits of eight words.
	virtual void ResetPVS(uint8_t* pvs, int32_t pvsSize) = 0;
	virtual void AddOriginToPVS(const Vector& origin) = 0;
	virtual int32_t GetArea(const Vector& origin) = 0;
	virtual bool CheckAreasConnected(int32_t area1, int32_t area2) = 0;
	// Answers the number of bytes written.
	virtual int32_t GetAreaBits(int32_t area, uint8_t* bits, int32_t bytes) = 0;
	virtual void BuildEntityClusterList(EdictSlot* edict, VisClusters* info) = 0;
	virtual bool CheckHeadnodeVisible(int32_t node, const uint8_t* pvs, int32_t pvsSize) = 0;
	virtual void Message_DetermineMulticastRecipients(bool usePAS, const Vector& origin, uint32_t* clientBits) = 0;
	// The visibility cluster of a point (-1 outside the world), and the clusters
	// visible from one as a bit set; answers the number of bytes written.
	virtual int32_t GetClusterForOrigin(const Vector& origin) = 0;
	virtual int32_t GetPVSForCluster(int32_t cluster, int32_t outputPVSLength, uint8_t* outputPVS) = 0;
	// Whether a point, or any part of a box, lies in a visible set.
	virtual bool CheckOriginInPVS(const Vector& origin, const uint8_t* pvs, int32_t pvsSize) = 0;
	virtual bool CheckBoxInPVS(const Vector& mins, const Vector& maxs, const uint8_t* pvs, int32_t pvsSize) = 0;
	// Area portals: the open state of portal N for the client being set up, and
	// the portal's plane as seen from a point (false when the engine has none).
	virtual void SetAreaPortalState(int32_t portalNumber, int32_t isOpen) = 0;
	virtual bool GetAreaPortalPlane(const Vector& viewOrigin, int32_t portalKey, Vector* normal, float* distance) = 0;

	// The engine's token reader: skips white space and "//" comments (to the end
	// of their line) and reads one token of data into token (at most maxLen - 1
	// characters, always terminated; a longer word is cut and its rest skipped).
	// ':', '{' and '}' are tokens of their own and a double-quoted run is one
	// token without its quotes. Answers where reading goes on, or null with an
	// empty token at the end of the data.
	virtual const char* ParseFile(const char* data, char* token, int32_t maxLen) = 0;

	// The client sees the world from that edict from now on (its own edict: normal view).
	virtual void SetView(const EdictSlot* client, const EdictSlot* viewEntity) = 0;
	// The client draws its crosshair turned by these angles (degrees) from the view's centre.
	virtual void CrosshairAngle(const EdictSlot* client, float pitch, float yaw) = 0;

	// Whether a level of that name can be started.
	virtual bool IsMapValid(const char* mapName) = 0;
	virtual bool IsDedicatedServer() = 0;
	// The average latency (seconds) and packet loss (a fraction, 0 to 1) of the
	// client's network channel; false for a client that has no channel.
	virtual bool GetClientChannelStats(int32_t clientIndex, float* averageLatency, float* averageLoss) = 0;
	// How late a client's outgoing flow arrives, in seconds (0 for an unknown client).
	virtual float GetClientLatency(int32_t clientIndex) = 0;
	// The edicts the client's last snapshot sent it (null for an unknown client, a bot, or
	// before its first snapshot).
	virtual const CEdictBitSet* GetEntityTransmitBitsForClient(int32_t clientIndex) = 0;
	// Whether the client is the engine's broadcast relay rather than a person.
	virtual bool IsRelayClient(const EdictSlot* client) = 0;

	// Light style N's brightness pattern from now on (letters, "a" dark, "m" normal).
	virtual void LightStyle(int32_t style, const char* pattern) = 0;
	// A decal that stays for the level: on the world (entity 0) or on a brush
	// entity, origin in that entity's space.
	virtual void StaticDecal(const Vector& origin, int32_t decalIndex, int32_t entityIndex, int32_t modelIndex,
							 bool lowPriority) = 0;
	// Deforms the level's terrain; record is the engine's terrain-change record.
	virtual void ApplyTerrainMod(int32_t type, const CTerrainModParams& record) = 0;
	// Draws the level's world geometry into a debug scratch pad (flags reserved, 0).
	virtual void DrawMapToScratchPad(IScratchPad3D* pad, uint32_t flags) = 0;

protected:
	~IEngineServer() = default;
};
