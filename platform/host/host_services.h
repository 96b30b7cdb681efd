#pragma once
// The host's implementations of the engine services, with the state tests read.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/debug_overlay.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/iengine_cache.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/iserverpluginhost.h"
#include "platform/engine/istaticprops.h"
#include "platform/engine/ivoicerouting.h"
#include "brodel1/studio/combinedmodel.h"
#include "platform/engine/material_system.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/stringtable.h"
#include "platform/engine/random.h"
#include "platform/engine/soundscripts.h"
#include "platform/host/host_sentences.h"
#include "platform/host/host_spritedesc.h"
#include "platform/host/world/host_areaportals.h"
#include "platform/host/world/host_partition.h"
#include "platform/host/world/host_physics.h"
#include "platform/host/world/host_trace.h"

class CHostClients;
class IBaseClientDLL;
class IServerGameEntities;

// The host's model: its place in the model precache table, which names it.
struct model_t
{
	int32_t index;
};

class CHostPrecacheTable
{
public:
	CHostPrecacheTable(const char* name, int32_t limit) : m_name(name), m_limit(limit) {}
	// Index of the name (case-insensitive, "\" read as "/"); -1 when full or empty.
	int32_t Add(const char* name);
	int32_t Find(const char* name) const;
	const char* Get(int32_t index) const;
	int32_t Count() const { return static_cast<int32_t>(m_names.size()); }
	void Clear()
	{
		m_names.clear();
		m_indices.clear();
		++m_generation;
	}
	// Takes the next index for a name no lookup answers (index 0 of the models: none).
	void ReserveEmpty() { m_names.emplace_back(); }
	// Changes when indices may name other entries than before (names are only ever appended otherwise).
	uint32_t Generation() const { return m_generation; }

private:
	std::string m_name;
	int32_t m_limit;
	std::vector<std::string> m_names;
	// Each normalised name's index: a level precaches thousands, each asked for many times.
	std::unordered_map<std::string, int32_t> m_indices;
	uint32_t m_generation = 0;
};

class CHostEngineServer final : public IEngineServer
{
public:
	CHostEngineServer();
	void ServerCommand(const char* text) override;
	void ServerExecute() override;
	// Kept, one line per command ("N: TEXT", N the edict index), and shown at developer level 2.
	void ClientCommand(EdictSlot* edict, const char* text) override;
	std::vector<std::string> m_clientCommands;
	int Cmd_Argc() override;
	const char* Cmd_Argv(int index) override;
	const char* Cmd_Args() override;
	EdictSlot* CreateEdict(int32_t forceIndex) override;
	// While a saved game's entities are made again, the edicts they had, in the order they are
	// made: each asks for any edict and gets its own back when it is free (the client's share
	// of the save names entities by these numbers). An empty list ends it.
	void KeepSavedEdicts(std::vector<int32_t> edicts);
	void RemoveEdict(EdictSlot* edict) override;
	int32_t IndexOfEdict(const EdictSlot* edict) override;
	EdictSlot* PEntityOfEntIndex(int32_t index) override;
	// One past the highest slot taken since the level began: every slot in use lies below it,
	// so a walk over the edicts stops there instead of at the table's end.
	int32_t EdictLimit() const { return m_edictLimit; }
	int32_t GetEntityCount() override;
	int32_t PrecacheModel(const char* name, bool preload) override;
	int32_t PrecacheSentenceFile(const char* name, bool preload) override;
	// From the game folder's scripts/sentences.txt, read once.
	int32_t SentenceIndexFromName(const char* name) override;
	const char* SentenceNameFromIndex(int32_t index) override { return SentenceName(index); }
	int32_t SentenceGroupIndexFromName(const char* name) override;
	// Picks from the host's own deterministic sequence.
	int32_t SentenceGroupPick(int32_t groupIndex, char* name, int32_t nameLength) override;
	int32_t SentenceGroupPickSequential(int32_t groupIndex, char* name, int32_t nameLength, int32_t pick,
										bool reset) override;
	float SentenceLength(int32_t index) override;
	// The sentence's name by its index, or null for none.
	const char* SentenceName(int32_t index);
	// The voice wave the sentence's line names, "" for none.
	const char* SentenceWave(int32_t index);
	// Played through the engine sound's log and printing, to every player.
	void EmitAmbientSound(int32_t entityIndex, const Vector& origin, const char* sample, float volume,
						  int32_t soundLevel, int32_t flags, int32_t pitch, float soundTime) override;
	class CHostEngineSound* m_sound = nullptr;
	// Every ambient-sound message of the level, in order (printed at developer level 2).
	struct AmbientMessage
	{
		int32_t entity;
		std::string sample;
		float volume;
		int32_t soundLevel;
		int32_t flags;
		int32_t pitch;
	};
	std::vector<AmbientMessage> m_ambientMessages;
	int32_t PrecacheDecal(const char* name, bool preload) override;
	int32_t PrecacheGeneric(const char* name, bool preload) override;
	bool IsModelPrecached(const char* name) const override;
	bool IsGenericPrecached(const char* name) const override;
	bool IsDecalPrecached(const char* name) const override;
	// The precached decal of that index; null for none.
	const char* DecalName(int32_t index) const { return m_decals.Get(index); }
	bool LoadGameState(const char* mapName, bool createPlayers) override;
	void LoadAdjacentEnts(const char* oldLevel, const char* landmarkName) override;
	// Recorded; the host changes level after the frame (the last request of a frame wins).
	void ChangeLevel(const char* mapName, const char* landmarkName) override;
	void* SaveAllocMemory(size_t count, size_t size) override;
	void SaveFreeMemory(void* memory) override;
	void NotifyNewUnit() override { ++m_newUnitCount; }
	bool IsInEditMode() override { return m_editMode; }
	bool m_editMode = false;
	void LogPrint(const char* text) override
	{
		if (m_keepLog)
			m_log.emplace_back(text ? text : "");
	}
	const char* GetPlayerNetworkIDString(const EdictSlot* edict) override;
	int32_t GetPlayerUserId(const EdictSlot* edict) override;
	CBitBufferWriter* UserMessageBegin(IRecipientFilter* filter, int32_t messageType) override;
	CBitBufferWriter* EntityMessageBegin(int32_t entityIndex, ServerClass* entityClass, bool reliable) override;
	void MessageEnd() override;
	void PlaybackTempEntity(IRecipientFilter& filter, float delay, const void* sender, const SendTable* table,
							int32_t classID) override;
	EdictSlot* CreateFakeClient(const char* name) override;
	const char* GetClientConVarValue(int32_t clientIndex, const char* name) override;
	void ResetPVS(uint8_t* pvs, int32_t pvsSize) override;
	void AddOriginToPVS(const Vector& origin) override;
	// The host's world is one area, 1, with one cluster that every point sees; a test may set
	// boxes that are areas of their own, seen from no other area.
	int32_t GetArea(const Vector& origin) override;
	bool CheckAreasConnected(int32_t area1, int32_t area2) override { return area1 == area2 || m_areaBoxes.empty(); }
	struct AreaBox
	{
		Vector mins, maxs;
		int32_t area;
	};
	void SetAreaBoxes(std::vector<AreaBox> boxes) { m_areaBoxes = std::move(boxes); }
	int32_t GetAreaBits(int32_t area, uint8_t* bits, int32_t bytes) override;
	void BuildEntityClusterList(EdictSlot* edict, VisClusters* info) override;
	bool CheckHeadnodeVisible(int32_t, const uint8_t* pvs, int32_t pvsSize) override;
	void Message_DetermineMulticastRecipients(bool usePAS, const Vector& origin, uint32_t* clientBits) override;
	// The host's world is one cluster, 0, that every point lies in.
	int32_t GetClusterForOrigin(const Vector& origin) override;
	int32_t GetPVSForCluster(int32_t cluster, int32_t outputPVSLength, uint8_t* outputPVS) override;
	bool CheckOriginInPVS(const Vector& origin, const uint8_t* pvs, int32_t pvsSize) override;
	bool CheckBoxInPVS(const Vector& mins, const Vector& maxs, const uint8_t* pvs, int32_t pvsSize) override;
	// Area portals: the state is recorded per portal; a portal's plane is the one
	// a test set, else the one of the brush the map gave the portal, else none.
	void SetAreaPortalState(int32_t portalNumber, int32_t isOpen) override
	{
		m_areaPortalStates[portalNumber] = isOpen;
	}
	bool GetAreaPortalPlane(const Vector& viewOrigin, int32_t portalKey, Vector* normal, float* distance) override;
	void SetAreaPortalPlane(int32_t portalKey, const Vector& normal, float distance)
	{
		m_areaPortalPlanes[portalKey] = {normal, distance};
	}
	void SetAreaPortalBoxes(std::vector<HostPortalBox> boxes) { m_areaPortalBoxes = std::move(boxes); }
	// The state last set for the portal, -1 when none was.
	int32_t AreaPortalState(int32_t portalNumber) const
	{
		auto found = m_areaPortalStates.find(portalNumber);
		return found == m_areaPortalStates.end() ? -1 : found->second;
	}
	const char* ParseFile(const char* data, char* token, int32_t maxLen) override;
	void SetView(const EdictSlot* client, const EdictSlot* viewEntity) override;
	void CrosshairAngle(const EdictSlot* client, float pitch, float yaw) override;
	// The crosshair angle set for the client slot since the last call, taken once.
	bool TakeCrosshairAngle(int32_t clientIndex, QAngle& angle);
	// A level name the host accepts whose maps/NAME.ent exists.
	bool IsMapValid(const char* mapName) override;
	bool IsDedicatedServer() override { return false; }
	// The host's clients talk to the server in-process: a client has a network
	// channel only when a test gives it one, with the latency and loss it sets.
	bool GetClientChannelStats(int32_t clientIndex, float* averageLatency, float* averageLoss) override;
	float GetClientLatency(int32_t clientIndex) override;
	const CEdictBitSet* GetEntityTransmitBitsForClient(int32_t clientIndex) override;
	bool IsRelayClient(const EdictSlot* client) override;
	int m_relayClient = 0; // the client slot of the broadcast relay's fake client, 0 for none
	void SetClientChannel(int32_t clientIndex, float averageLatency, float averageLoss = 0.0f)
	{
		m_clientChannels[clientIndex] = {averageLatency, averageLoss};
	}
	void RemoveClientChannel(int32_t clientIndex) { m_clientChannels.erase(clientIndex); }
	// Light styles are kept per index (printed at developer level 2); static
	// decals and terrain changes are recorded, one line each.
	void LightStyle(int32_t style, const char* pattern) override;
	void StaticDecal(const Vector& origin, int32_t decalIndex, int32_t entityIndex, int32_t modelIndex,
					 bool lowPriority) override;
	void ApplyTerrainMod(int32_t type, const CTerrainModParams& record) override;
	// The world boxes of the level's ".world" file, each drawn as a grey outline.
	void DrawMapToScratchPad(IScratchPad3D* pad, uint32_t flags) override;
	void SetWorldTrace(const CHostEngineTrace* trace) { m_worldTrace = trace; }
	// The pattern last set for the style ("" when none was this level).
	std::string LightStyleOf(int32_t style) const
	{
		auto found = m_lightStyles.find(style);
		return found == m_lightStyles.end() ? std::string() : found->second;
	}
	std::map<int32_t, std::string> m_lightStyles;
	std::vector<std::string> m_lightStyleLog; // "N pattern" per change, in order
	std::vector<std::string> m_staticDecals;   // "decal NAME ent=E model=M at=(X Y Z) low=L"
	std::vector<std::string> m_terrainMods;    // "terrain T at=(X Y Z) radius=R flags=F"
	// The edict the client views from; its own when none was set.
	EdictSlot* ViewOf(const EdictSlot* client);

	float Time() override;
	void SolidMoved(EdictSlot* solid, ICollideable* collideable, const Vector* prevAbsOrigin,
					bool testSurroundingBoundsOnly) override;
	void TriggerMoved(EdictSlot* trigger, bool testSurroundingBoundsOnly) override;

	void ResetLevel();
	// Touch notices find overlaps in the partition and report them to the game's entity interface.
	void SetTouchServices(CHostSpatialPartition* partition, IServerGameEntities* gameEnts)
	{
		m_partition = partition;
		m_gameEnts = gameEnts;
	}
	int m_touchNotices = 0; // pairs reported to the game
	// Edicts 1..maxClients are client slots that only a client's connection takes.
	void SetMaxClients(int32_t maxClients) { m_maxClients = maxClients; }
	void SetClients(CHostClients* clients) { m_clients = clients; }
	// What LoadGameState does: restore the saved state of a map (false when the host holds none).
	void SetLoadGameState(std::function<bool(const char* mapName, bool createPlayers)> load)
	{
		m_loadGameState = std::move(load);
	}
	// What LoadAdjacentEnts does: bring the entities of the level left behind.
	void SetLoadAdjacentEnts(std::function<void(const char* oldLevel, const char* landmarkName)> load)
	{
		m_loadAdjacentEnts = std::move(load);
	}
	struct LevelChange
	{
		std::string map;
		std::string landmark;
	};
	// The change the game asked for during the frame; empty map: none.
	LevelChange m_levelChange;
	std::map<int32_t, std::pair<float, float>> m_clientChannels; // by client index: latency, loss

	static constexpr int32_t kMaxEdicts = 2048;
	std::vector<EdictSlot> m_edicts;
	CHostPrecacheTable m_models{"models", 1024};
	CHostPrecacheTable m_sentences{"sentences", 64};
	std::vector<std::string> m_sentenceNames;
	std::vector<float> m_sentenceLengths; // seconds, one per name
	std::vector<std::string> m_sentenceWaves; // the voice wave, one per name ("" for none)
	std::vector<HostSentenceGroup> m_sentenceGroups;
	void ReadSentences();
	bool m_sentencesRead = false;
	uint32_t m_sentencePickState = 1;
	CHostPrecacheTable m_decals{"decals", 512};
	CHostPrecacheTable m_generic{"generic", 512};
	int m_newUnitCount = 0;
	std::vector<std::string> m_log; // the server log's lines
	bool m_keepLog = true;          // off: none is kept (see HostOptions::keepRecords)

private:
	int32_t m_firstFreeHint = 1; // no free slot lies below it (slot 0 and the client slots aside)
	int32_t m_edictLimit = 0; // no slot at or above it was taken since the level began
	// KeepSavedEdicts: each saved edict and whether it was handed out; none before
	// m_nextSavedEdict waits. A reserved slot is one a saved entity still waits for.
	struct SavedEdict
	{
		int32_t index;
		bool given;
	};
	std::vector<SavedEdict> m_savedEdicts;
	size_t m_nextSavedEdict = 0;
	std::vector<bool> m_reservedEdicts;
	EdictSlot* TakeSavedEdict(int32_t firstEntitySlot);
	int32_t m_maxClients = 1;
	CHostClients* m_clients = nullptr;
	CHostSpatialPartition* m_partition = nullptr;
	IServerGameEntities* m_gameEnts = nullptr;
	std::function<bool(const char* mapName, bool createPlayers)> m_loadGameState;
	std::function<void(const char* oldLevel, const char* landmarkName)> m_loadAdjacentEnts;
	std::map<int32_t, int32_t> m_areaPortalStates;
	std::map<int32_t, std::pair<Vector, float>> m_areaPortalPlanes;
	std::vector<HostPortalBox> m_areaPortalBoxes;
	std::vector<AreaBox> m_areaBoxes;
	std::map<int32_t, int32_t> m_views; // client edict index -> view edict index
	std::map<int32_t, QAngle> m_crosshairAngles; // client edict index -> angle not yet delivered
	const CHostEngineTrace* m_worldTrace = nullptr;
};

class CHostStringTable final : public IStringTable
{
public:
	CHostStringTable(const char* name, int32_t id, int32_t maxEntries) : m_name(name), m_id(id), m_max(maxEntries) {}
	const char* GetTableName() const override { return m_name.c_str(); }
	int32_t GetTableId() const override { return m_id; }
	int32_t GetNumStrings() const override { return static_cast<int32_t>(m_entries.size()); }
	int32_t GetMaxStrings() const override { return m_max; }
	int32_t AddString(const char* value, int32_t userDataLength, const void* userData) override;
	const char* GetString(int32_t index) override;
	void SetStringUserData(int32_t index, int32_t length, const void* userData) override;
	const void* GetStringUserData(int32_t index, int32_t* length) override;
	int32_t FindStringIndex(const char* value) override;
	void SetStringChangedCallback(void* object, pfnStringChanged changeFunc) override;

private:
	void TellChanged(int32_t index);

	struct Entry
	{
		std::string value;
		std::vector<uint8_t> userData;
		bool hasUserData = false;
	};
	std::string m_name;
	int32_t m_id;
	int32_t m_max;
	std::vector<Entry> m_entries;
	void* m_changedObject = nullptr;
	pfnStringChanged m_changed = nullptr;
};

class CHostStringTables final : public IStringTableSet
{
public:
	~CHostStringTables();
	IStringTable* CreateStringTable(const char* tableName, int32_t maxEntries) override;
	IStringTable* FindTable(const char* tableName) const override;
	IStringTable* GetTable(int32_t tableId) const override;
	int32_t GetNumTables() const override { return static_cast<int32_t>(m_tables.size()); }
	void RemoveAllTables();

private:
	std::vector<CHostStringTable*> m_tables;
};

class CHostRandom final : public IUniformRandomStream
{
public:
	void SetSeed(int seed) override;
	float RandomFloat(float low, float high) override;
	int RandomInt(int low, int high) override;

private:
	uint64_t m_state = 0x853C49E6748FEA9Bull;
	uint32_t Next();
};

class CHostEngineCache final : public IEngineCache
{
public:
	void Lock() override
	{
		++m_depth;
		++m_lockCount;
	}
	void Unlock() override { --m_depth; }
	int m_depth = 0;     // must be back at 0 whenever the game returns to the host
	int m_lockCount = 0; // how many bracketed calls the game made
};

class CHostDebugOverlay final : public IDebugOverlay
{
public:
	void OverlayLine(const float* origin, const float* dest, int r, int g, int b, bool noDepthTest,
					 float duration) override;
	void OverlayBox(const float* origin, const float* mins, const float* maxs, const float* angles, int r, int g, int b,
					int a, float duration) override;
	void AddTriangleOverlay(const float* p1, const float* p2, const float* p3, int r, int g, int b, int a,
							bool noDepthTest, float duration) override;
	void AddTextOverlay(const float* origin, float duration, const char* text) override;
	void AddEntityTextOverlay(int entityIndex, int lineOffset, float duration, int r, int g, int b, int a,
							  const char* text) override;
	void AddScreenTextOverlay(float x, float y, float duration, int r, int g, int b, int a,
							  const char* text) override;
	void AddSweptBoxOverlay(const float* start, const float* end, const float* mins, const float* maxs,
							const float* angles, int r, int g, int b, int a, float duration) override;
	void AddGridOverlay(const float* origin) override;
	void ClearAllOverlays() override;
	// Texts (world, entity and screen) are kept as entries until their time is up on m_time; an
	// entity's text stands at the origin m_entityOrigin gives (none without it).
	DebugTextLine* GetFirst() override;
	DebugTextLine* GetNext(DebugTextLine* current) override;
	void ClearDeadOverlays() override;
	// Through client 1's view (m_viewOrigin, m_viewAngles, 90 degrees across) onto m_screenWide x m_screenTall.
	int ScreenPosition(const float* point, float* screen) override;
	int ScreenPosition(float xFraction, float yFraction, float* screen) override;
	float m_time = 0.0f;
	float m_viewOrigin[3] = {0.0f, 0.0f, 0.0f};
	float m_viewAngles[3] = {0.0f, 0.0f, 0.0f};
	int m_screenWide = 1024;
	int m_screenTall = 768;
	std::function<bool(int entityIndex, float* origin)> m_entityOrigin;
	// Ends the tick's drawing: with m_printTexts, prints each text that was not on screen
	// the tick before, or stood there with other words ("overlay TICK entity N line L: text",
	// "overlay TICK screen (X Y): text").
	void EndFrame(int tick);
	std::vector<std::string> m_log; // one line per call
	bool m_printTexts = false;
	bool m_keepLog = true; // off: no line is kept (see HostOptions::keepRecords)

private:
	void Keep(std::string line)
	{
		if (m_keepLog)
			m_log.push_back(std::move(line));
	}
	void NoteText(const std::string& where, const char* text);
	DebugTextLine& AddText(float duration, const char* text);
	void LinkTexts();
	std::vector<std::unique_ptr<DebugTextLine>> m_texts;
	std::map<std::string, std::string> m_drawn; // this tick's texts by where they stand
	std::map<std::string, std::string> m_shown; // the last tick's
};

struct HostSoundEntry;
struct SoundScriptEntryInfo;
class CHostVoices;

// The sound scripts of the game folder (host_soundscripts.h): entries by name
// and index, a wave chosen per play with the host's random stream, genders by
// the actor model's name ("female" in it is 2, else "male" is 1, else 0).
class CHostSoundEmitter final : public ISoundScripts
{
public:
	CHostSoundEmitter();
	~CHostSoundEmitter();
	bool Connect(InterfaceFactoryFn factory) override { return factory != nullptr; }
	bool LoadScripts() override;
	void UnloadScripts() override;
	int32_t GetSoundIndex(const char* name) const override;
	bool IsValidIndex(int32_t index) const override { return index >= 0 && index < static_cast<int32_t>(m_names.size()); }
	int32_t GetSoundCount() override { return static_cast<int32_t>(m_names.size()); }
	const char* GetSoundName(int32_t index) override;
	bool GetParametersForSound(const char* name, SoundScriptParameters& params, int32_t gender,
							   bool isEmission) override;
	const char* GetWaveName(const SoundWaveEntry& wave) override;
	int32_t LookupSoundLevel(const char* name) override;
	const char* GetWavFileForSound(const char* name, int32_t gender) override;
	const char* GetWavFileForSound(const char* name, const char* actorModel) override;
	// Each missing "sound/WAVE" of the game folder, once, and with verbose a line naming it.
	int32_t CheckSoundFiles(bool verbose) override;
	const char* GetSourceFileForSound(int32_t index) override;
	int32_t First() const override { return m_names.empty() ? -1 : 0; }
	int32_t Next(int32_t index) const override { return IsValidIndex(index + 1) ? index + 1 : -1; }
	int32_t InvalidIndex() const override { return -1; }
	const SoundScriptEntryInfo* GetEntry(int32_t index) override;
	int32_t GetActorGender(const char* actorModel) override;
	// "$gender" becomes "male" or "female" (nothing for no gender).
	void GenderExpandString(const char* actorModel, const char* in, char* out, int32_t outSize) override;
	uint32_t GetScriptsChecksum() override { return m_checksum; }

	// Adds an entry after the scripts' own (a test's sound); a name already known is left alone.
	void AddScriptEntry(const HostSoundEntry& entry, const char* sourceFile = "test");
	// The entry whose play last chose this wave ("" when none did): names it in the printed sounds.
	const char* EntryOfWave(const char* wave) const;
	// The "duration" of the entry that plays the wave; 0 when not known.
	float DurationOfWave(const char* wave) const;

	bool m_failInit = false; // lets tests make the sound scripts fail to load
	bool m_initialised = false;
	std::vector<std::string> m_names; // a test may add names without entries: they resolve to nothing
	uint32_t m_checksum = 0;
	bool m_loadedScripts = false; // the entries are those of the scripts m_checksum sums
	size_t m_loadedEntries = 0;   // how many entries those scripts gave
	IUniformRandomStream* m_random = nullptr;

private:
	struct Scripts;
	std::unique_ptr<Scripts> m_scripts;
	// Lower-case name -> first index in m_names, brought up to date when m_names grows.
	mutable std::unordered_map<std::string, int32_t> m_nameIndex;
	mutable size_t m_indexedNames = 0;
	// The key of the last lookup, kept so that asking for a long name allocates nothing.
	mutable std::string m_lookupKey;
	// The last two actor models asked about and their answers: every shot and footstep asks again
	// (for the sounding entity's model and for the caller's).
	struct GenderAnswer
	{
		std::string model;
		int32_t gender = 0;
		bool known = false;
	};
	GenderAnswer m_genders[2];
	int m_nextGender = 0;
};

// Plays nothing: keeps a log a test reads and, with m_print, prints each play
// and stop ("sound TICK ent=N chan=C WAVE (ENTRY) vol=V level=L pitch=P flags=F to=1,2").
class CHostEngineSound final : public IEngineSound
{
public:
	bool PrecacheSound(const char* sample, bool preload) override;
	bool IsSoundPrecached(const char* sample) override;
	void PrefetchSound(const char* sample) override { m_prefetched.emplace_back(sample ? sample : ""); }
	float GetSoundDuration(const char* sample) override;
	void EmitSound(IRecipientFilter& filter, int entityIndex, int channel, const char* sample, float volume,
				   int soundLevel, int flags, int pitch, const Vector* origin, const Vector* direction,
				   SoundOrigins* origins, bool updatePositions, float soundTime, int speakerEntity) override;
	void EmitSound(int entityIndex, int channel, const char* sample, float volume, float attenuation, int flags,
				   int pitch) override;
	void StopSound(int entityIndex, int channel, const char* sample) override;
	void EmitSentenceByIndex(IRecipientFilter& filter, int entityIndex, int channel, int sentenceIndex, float volume,
							 int soundLevel, int flags, int pitch) override;
	// Full up to 36 units, falling off straight to nothing at 40000 / (level - 50) units; level 0 carries everywhere.
	float GetDistGainFromSoundLevel(int soundLevel, float distance) override;
	// "ambient WAVE (ENTRY) vol=V pitch=P flags=F"; the log's line is "ambient WAVE".
	void EmitAmbientSound(const char* sample, float volume, int pitch, int flags, float soundTime) override;
	// "dsp room=N" and "dsp player=N fast=0|1"; the log's lines are "dsp room N", "dsp player N".
	void SetRoomType(IRecipientFilter& filter, int roomType) override;
	void SetPlayerDSP(IRecipientFilter& filter, int dspType, bool fastReset) override;

	// One ambient play (or stop, flag 4), as a test reads it.
	struct Ambient
	{
		int tick;
		std::string wave;
		float volume;
		int pitch;
		int flags;
	};
	std::vector<Ambient> m_ambients;

	// One play through the filter form, as a test reads it.
	struct Play
	{
		int tick;
		int entity;
		int channel;
		std::string wave;
		float volume;
		int soundLevel;
		int flags;
		int pitch;
		float soundTime;
		int speaker;
		std::vector<int> recipients;
		// Where the sound was placed, when the caller gave a point.
		bool hasOrigin = false;
		Vector origin;
		bool reliable = false;
	};
	// Prints a play or stop line at the current tick.
	void Print(const std::string& line);
	CHostPrecacheTable m_sounds{"sounds", 8192};
	// "index channel sample" per sound played ("index channel WAVE ENTRY" for a script sound's wave),
	// "stop index channel sample" per stop, "sentence index channel N" per sentence
	std::vector<std::string> m_log;
	std::vector<Play> m_plays;
	std::vector<std::string> m_prefetched;
	bool m_print = false;
	// The client's service prints "client: sound ..." lines without recipients: it plays to
	// the local player alone.
	bool m_client = false;
	// Off, no play is kept (see HostOptions::keepRecords; a benchmark times the game's side
	// and the engine call alone).
	bool m_record = true;
	const int* m_tick = nullptr;
	CHostSoundEmitter* m_emitter = nullptr;
	CHostEngineServer* m_engine = nullptr;
	int m_maxClients = 1;
	// Where voices (channel 2) that client 1 hears are played for its faces, on the client's clock.
	CHostVoices* m_voices = nullptr;
	const float* m_clientClock = nullptr;

private:
	void PlayVoice(int entityIndex, int channel, const char* wave, float duration, bool heard);
};

class CHostModelInfo final : public IModelInfo
{
public:
	explicit CHostModelInfo(CHostEngineServer& engine) : m_engine(engine) {}
	const model_t* GetModel(int modelIndex) override;
	int GetModelIndex(const char* name) const override { return m_engine.m_models.Find(name); }
	const char* GetModelName(const model_t* model) const override;
	int GetModelType(const model_t* model) const override;
	// 1 brush ("*N" or a map), 3 studio (".mdl"), 2 anything else (a sprite), 0 none.
	static int ModelTypeOfName(const char* name);
	// "*N" -> N (a brush model of the world), else 0.
	static int BrushNumberOfName(const char* name);
	const StudioHdr* GetStudiomodel(const model_t* model) override;
	// Brush models: the bounds of their boxes; other models: a zero box.
	void GetModelBounds(const model_t* model, Vector& mins, Vector& maxs) const override;
	// The world model ("maps/NAME.bsp") collides as the world's solid boxes (piece 0) and
	// its water boxes (one fluid piece each); a brush model "*N" as its boxes.
	PhysModelCollide_t* GetVCollide(int modelIndex) override;
	const char* GetModelKeyValueText(const model_t* model) override;
	int GetModelContents(int modelIndex) override;
	// Sprites: from their material file (platform/host/host_spritedesc.h), else 1.
	int GetModelFrameCount(const model_t* model) const override;
	// Sprite records: GetSpriteSize() bytes per sprite model name, filled by the client's InitSprite on
	// first ask; without a client, none.
	CClientSpriteModel* GetSpriteRecord(const model_t* model) override;
	int GetModelSpriteWidth(const model_t* model) const override;
	int GetModelSpriteHeight(const model_t* model) const override;
	// The client that fills sprite records; a change (or none) first hands every record back to the
	// client that made it (ShutdownSprite) and frees it.
	void SetSpriteClient(IBaseClientDLL* client);
	// Lit per vertex: the model names a test lists.
	bool IsModelVertexLit(const model_t* model) const override
	{
		const char* name = GetModelName(model);
		return name && m_vertexLitModels.count(name) != 0;
	}
	std::set<std::string> m_vertexLitModels;
	// Where world and brush-model collision is built from.
	void SetWorld(CHostEngineTrace* trace, CHostPhysics* physics)
	{
		m_trace = trace;
		m_physics = physics;
	}
	// A brush model's materials: those its boxes in the world file name, each once, in file order.
	int GetModelMaterialCount(const model_t* model) const override;
	void GetModelMaterials(const model_t* model, int count, IMaterial** materials) override;
	void SetMaterials(IMaterialSystem* materials) { m_materials = materials; }

	// The in-memory header a studio model of that name loads as (see
	// CHostStudioModelBuilder); an empty block removes it.
	void SetStudioModel(const char* name, std::vector<unsigned char> data);

	// A model that includes others gets its combined model when first asked.
	combinedmodel_t* GetCombinedModel(const StudioHdr* header) override;
	const unsigned char* GetAnimBlock(const StudioHdr*, int) override { return nullptr; }
	int GetAutoplayList(const StudioHdr* header, const uint16_t** list) override;
	const StudioHdr* GetStudioHeaderByHandle(int handle) override;
	const StudioHdr* FindIncludedModel(const StudioHdr* header, const char* fileName, int* handle) override;

private:
	// "models/NAME.mdl" from the game folder's "models/NAME.mdesc"; null when there is none.
	const StudioHdr* LoadDescribedModel(const std::string& name);

	struct Collision
	{
		std::vector<PhysicsShape*> solids;
		std::string keyText;
		PhysModelCollide_t record;
		int generation = -1; // of the world it was built from
	};
	Collision* BuildBrushCollision(int modelIndex, const std::string& name);
	Collision* BuildStudioCollision(int modelIndex, const std::string& name);
	// What a model description gives besides the header (see CHostStudioModelBuilder).
	struct DescribedExtras
	{
		bool hasBounds = false;
		Vector mins, maxs;
		std::vector<std::pair<int, PhysicsShape::Box>> boxes; // by piece
		std::string collisionKeys, modelKeys;
		float mass = 0.0f;
		std::string surfaceProp;
	};
	const DescribedExtras* Extras(const model_t* model);
	std::map<std::string, DescribedExtras> m_extras; // by normalised model name
	void ReleaseCollision(Collision& collision);

	CHostEngineServer& m_engine;
	CHostEngineTrace* m_trace = nullptr;
	CHostPhysics* m_physics = nullptr;
	IMaterialSystem* m_materials = nullptr;
	std::vector<std::string> BrushMaterialNames(const model_t* model) const;
	// A brush model's bounds and contents over its boxes; null when it has none.
	struct BrushSummary
	{
		Vector mins, maxs;
		int contents = 0;
		int boxes = 0;
	};
	const BrushSummary* BrushModelSummary(int number) const;
	mutable std::vector<BrushSummary> m_brushSummaries; // by brush model number
	mutable const CHostEngineTrace* m_brushSummaryTrace = nullptr;
	mutable int m_brushSummaryGeneration = -1;
	std::map<std::string, Collision> m_collisions; // by model name
	std::vector<std::pair<std::string, std::vector<unsigned char>>> m_studioModels;
	// The header last found for each model index, asked for every frame by every animated entity: kept
	// while the index names the same model and no header was replaced (a level reuses indices).
	struct HeaderLookup
	{
		const StudioHdr* header = nullptr;
		uint32_t generation = 0;      // of the studio models
		uint32_t tableGeneration = 0; // of the model precache table
		bool extrasFound = false;     // whether extras was looked up yet
		const DescribedExtras* extras = nullptr;
	};
	std::vector<HeaderLookup> m_headerLookups;
	// The index's lookup while it still holds (a header found, neither table changed); null otherwise.
	const HeaderLookup* KnownLookup(const model_t* model) const
	{
		if (!model || model->index < 0 || static_cast<size_t>(model->index) >= m_headerLookups.size())
			return nullptr;
		const HeaderLookup& known = m_headerLookups[static_cast<size_t>(model->index)];
		return known.header && known.generation == m_studioGeneration &&
					   known.tableGeneration == m_engine.m_models.Generation()
				   ? &known
				   : nullptr;
	}
	uint32_t m_studioGeneration = 1;
	// The type of each model index, asked for every entity several times a frame, and a brush
	// model's number ("*N": N, else 0): kept while the model precache table keeps its names
	// (type -1: not yet known).
	struct KnownModelType
	{
		int8_t type = -1;
		int32_t brushNumber = 0;
	};
	mutable std::vector<KnownModelType> m_modelTypes;
	// The model's kept type and number while the table keeps its names; null when not yet known.
	const KnownModelType* KnownTypeOf(const model_t* model) const;
	// The brush number of the model's name, the kept one when its type is known.
	int BrushNumberOf(const model_t* model) const;
	mutable uint32_t m_modelTypesGeneration = 0;
	// A sprite's description, read when first asked for (the default when it has none).
	const HostSpriteDesc& SpriteDescription(const model_t* model) const;
	mutable std::map<std::string, HostSpriteDesc> m_sprites; // by normalised sprite name
	IBaseClientDLL* m_spriteClient = nullptr;
	std::map<std::string, std::unique_ptr<std::max_align_t[]>> m_spriteRecords; // by normalised sprite name
	// A sprite model's record by name, made (and filled by the client) when first asked for.
	CClientSpriteModel* MakeSpriteRecord(const model_t* model);
	std::unordered_map<const model_t*, CClientSpriteModel*> m_spriteRecordOfModel;
	uint32_t m_spriteRecordsGeneration = 0;
	std::vector<std::string> m_describedModels;              // names built from descriptions (or found missing)
	const StudioHdr* StudioHeaderByName(const std::string& name);
	// The answers of GetModelType and GetStudiomodel when nothing known answers them.
	int FindModelType(const model_t* model) const;
	const StudioHdr* FindStudiomodel(const model_t* model);
	int CacheHandle(const std::string& name);
	std::vector<std::string> m_handleNames; // cache handle N names model N - 1
	// A combined model's groups free their own tables as the model goes (host_combinedmodel.h).
	struct CombinedModelDeleter
	{
		void operator()(combinedmodel_t* model) const;
	};
	std::map<const StudioHdr*, std::unique_ptr<combinedmodel_t, CombinedModelDeleter>> m_combinedModels;
	std::map<const StudioHdr*, std::vector<uint16_t>> m_autoplayLists;
	// The list GetAutoplayList found last, and its header (null: none); the map's entries stay put.
	const StudioHdr* m_lastAutoplayHeader = nullptr;
	const std::vector<uint16_t>* m_lastAutoplayList = nullptr;
};

// A level name: 1 to 31 letters, digits, '_' or '-'; nothing that could leave the maps folder.
bool IsHostLevelName(const std::string& name);

class CHostVoiceServer final : public IVoiceRouting
{
public:
	bool GetClientListening(int receiver, int sender) override;
	bool SetClientListening(int receiver, int sender, bool listen) override;

private:
	bool m_listen[64][64] = {};
};

class CHostStaticProps final : public IStaticPropsServer
{
public:
	int GetStaticPropCount() const override { return 0; }
	// The host's maps have no static props.
	bool IsStaticProp(const IHandleEntity*) const override { return false; }
	const model_t* GetStaticPropModel(int) const override { return nullptr; }
};

class CHostPluginHelpers final : public IServerPluginHost
{
public:
	int PluginCount() const override { return 0; }
};
