#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine_client.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/saverestoredata.h"
#include "shared/entry/usercmd.h"

class IServerGameLibrary;
class IBaseClientDLL;
class CHostEngineClient;
class CHostMaterialSystemStub;
class CHostModelRender;
struct CHostClientRenderServices;
class CHostMaterialSystem;
class CHostEngineServer;
class CHostVoiceServer;
class CHostStringTables;
class CHostGameEventManager;
class CHostEngineCache;
class CHostSoundEmitter;
class CHostDebugOverlay;
class IKRTVDirector;
class CHostEngineTrace;
class CHostSpatialPartition;
class CHostEngineSound;
class CHostModelInfo;
class CHostGui;
class CHostClients;
class CHostEntityUpdates;
class CHostInput;
class IClientEntityList;
class IPrediction;
class IServerGameClients;
class IServerGameEntities;
struct HostSaveFile;
struct CSaveRestoreData;
class IPlayerInfoManager;
struct HostCmdRun;

// Where a client's player stands, as "report" lines print it.
struct HostPlayerReading
{
	float origin[3] = {};
	float velocity[3] = {};
	float hull = 0.0f; // the height of the player's current hull
};

// One command of client 1 as the server ran it, and its player's reading after it.
struct HostCommandRecord
{
	int tick = 0; // the level's tick
	CUserCmd command;
	HostPlayerReading after;
};

// Wall time, in seconds, of each part of the ticks run since the level started: the
// server's frame (with the commands it runs), the snapshots, and the client's frames.
struct HostTickTimes
{
	double server = 0.0;
	double snapshot = 0.0;
	double client = 0.0;
	int ticks = 0;
};

struct HostOptions
{
	std::string binDir;           // where server.so lives
	std::string gameDir = "game"; // the game folder
	std::string map = "office1";
	int ticks = 200;
	int maxClients = 1;
	bool connectClients = false; // a player per client slot at each level start
	bool printNet = false;       // messages sent and properties changed, per client; the client's entities
	int clientFrames = 1;        // client frames a tick, the client's clock advancing a tick / N each
	int lag = 0;                 // ticks client 1's command packets wait before the server reads them
	bool printCommands = false;  // each user command sent
	// --net-audit (or the console variable "qvhost_net_audit"): each snapshot also reads the entities a
	// client holds that are neither entering nor marked, and names a sent value that changed unmarked.
	bool netAudit = false;
	// Every declared game event gets a listener of the host's, so the libraries can
	// create and fire it, and each fired event is printed ("event NAME key=value ...").
	bool observeEvents = false;
	// The debug-overlay texts drawn each tick, printed when they appear or change.
	bool printOverlays = false;
	// What the client drew, printed after each client frame ("draw: frame F KIND ...").
	bool printDraws = false;
	std::string drawVariables; // --draw-vars: comma-separated material variables the draw lines show
	bool printViews = false;   // --views: each rendered view
	// Each sound the server plays or stops ("sound TICK ent=N chan=C WAVE (ENTRY) ... to=1,2"),
	// and each the client plays or stops ("client: sound TICK ...").
	bool printSounds = false;
	// A stand-in level editor: the map runs in edit mode and each editor command is
	// accepted and printed ("editor TICK: COMMAND").
	bool editor = false;
	// A broadcast relay: a fake client of its own in an extra slot, and each event the
	// game's director sends it printed ("relay TICK EVENT key=value ...") and heard
	// by the client library's listeners, as a watcher of the relay would hear it.
	bool relay = false;
	// A bare save name: saved after the ticks (saveName), or loaded instead of the map (loadName).
	std::string saveName;
	std::string loadName;
	// Console lines from the command line ("+cmd args"): run once the game (in a whole
	// run, the level) has started; "name value" also sets a variable before the libraries start.
	std::vector<std::string> commands;
	// A server linked into the calling program: its CreateInterface instead of loading server.so.
	void* (*serverFactory)(const char* name, int* returnCode) = nullptr;
	// The client library runs beside the server: clientFactory's (a client linked into
	// the calling program), else client.so. A linked server runs alone unless it is
	// given a linked client too; serverOnly never runs a client.
	void* (*clientFactory)(const char* name, int* returnCode) = nullptr;
	bool serverOnly = false;
	// Where the client's screen is written as a PNG picture after the last frame ("" none).
	std::string shotPath;
	std::string topviewPath; // --topview: the top-down picture of the last frame
	// A client input script of the game folder ("" none): client 1's keys, mouse and
	// joystick, and its commands come from the client library.
	std::string inputScript;
	// With an input script: the map's command script drives client 1 anyway; the
	// client library's commands are made but not sent.
	bool replayCmds = false;
	// What the game asked of the host (temporary entities, user messages, sounds, decals,
	// overlay and log lines) is kept for tests to read, each record up to a bound. The
	// program keeps none: its options print what they show as it happens, and a long run's
	// memory stays flat.
	bool keepRecords = true;
};

// Loads the server and client libraries and drives them the way the engine
// does. Services can be taken out of the engine factory before Start to see how
// the game copes.
class CQvHost
{
public:
	CQvHost();
	~CQvHost();
	CQvHost(const CQvHost&) = delete;
	CQvHost& operator=(const CQvHost&) = delete;

	// Registers the engine services and loads the libraries; false with a message when it cannot.
	bool Load(const HostOptions& options);
	// DLLInit and GameInit, then the client's Init.
	bool StartGame();
	// Reads maps/NAME.ent, then LevelInit and ServerActivate; the client's level
	// start hears of the string tables between its two halves.
	bool StartLevel(const std::string& map);
	// Saves the running level as saves/NAME.sav beside the program; false (with LastError) when it cannot.
	bool SaveGame(const std::string& name);
	// Ends the running level, if any, and starts the level of saves/NAME.sav from its saved state.
	bool LoadGame(const std::string& name);
	// The same from the bytes of a save file (name, and the file's path when it came from one,
	// are for messages).
	bool LoadGameFrom(const std::vector<uint8_t>& bytes, const std::string& name, const std::string& file = {});
	// Where saves/NAME.sav lives.
	std::string SavePath(const std::string& name) const;
	// The engine's "reload": loads the newest save of the running level, else
	// starts the level afresh; says which it did.
	bool ReloadLevel();
	// The name of the newest save of that map under saves/, empty when none.
	std::string NewestSaveOf(const std::string& map) const;
	// The library's save steps into a save held in memory; false (with LastError) when the library's save failed.
	bool CaptureSave(HostSaveFile& save);
	// What a failed load found damaged ("WHAT at byte N"), empty otherwise.
	std::string m_loadDamage;
	// A save record holding a save's buffer, symbols and base time, as the engine hands one back;
	// it stays the globals' save data until FreeSaveData.
	CSaveRestoreData* OpenSavedState(const HostSaveFile& save);
	void FreeSaveData();
	// Each tick: the server's frame, then one client frame (see RunClientFrame).
	void RunTicks(int count);
	// The client's level end, then the server's.
	void EndLevel();
	// Connects the broadcast relay's fake client in that slot and binds it to the director.
	void StartRelay(int slot);
	// The client's shutdown, then GameShutdown, DLLShutdown and unload; safe to call more than once.
	void Shutdown();
	// Load, start, level, ticks, shutdown: the whole run. Answers the exit status.
	// A long run says how far it is every few seconds, and every run ends with a summary.
	int Run(const HostOptions& options);

	void RemoveEngineInterface(const char* version);

	IServerGameLibrary* Server() const { return m_server; }
	ServerGlobals& Globals() { return m_globals; }
	// Null when no client runs.
	IBaseClientDLL* Client() const { return m_client; }
	ClientGlobals& ClientGlobalsRecord() { return m_clientGlobals; }
	CHostEngineClient& EngineClient();
	CHostMaterialSystem& Materials();
	CHostMaterialSystemStub& MaterialStub();
	// A user message for client 1, handed to the client in its next frame.
	void QueueUserMessage(int index, const std::vector<uint8_t>& payload);
	// One client frame at the server's clock: stages 0 to 4 with the entity update,
	// the user messages for client 1 in order, the HUD update, stage 5, the view,
	// the GUI frame, stage 6.
	void RunClientFrame();
	// The same at the client's own time; without a packet the network stages are skipped.
	void RunClientFrame(float clientTime, float frameTime, bool packetArrives);
	// The entity updates the host encodes for client 1 and decodes into the client.
	CHostEntityUpdates& EntityUpdates();
	IClientEntityList* ClientEntityList() const { return m_clientEntityList; }
	CHostEngineServer& Engine();
	// The listening table the server's voice relay keeps up to date.
	CHostVoiceServer& Voice();
	CHostStringTables& StringTables();
	CHostGameEventManager& GameEvents();
	CHostEngineCache& EngineCache();
	CHostSoundEmitter& SoundEmitter();
	CHostDebugOverlay& DebugOverlay();
	CHostEngineTrace& EngineTrace();
	CHostSpatialPartition& Partition();
	CHostEngineSound& EngineSound();
	// What the client library plays and stops.
	CHostEngineSound& ClientEngineSound();
	CHostModelInfo& ModelInfo();
	CHostModelRender& ModelRender();
	// The client's drawing services: render view, engine effects (dynamic lights) and the rest.
	CHostClientRenderServices& ClientRender();
	// The GUI library, offered to the libraries through the engine factory.
	CHostGui& Gui();
	CHostClients& Clients();
	// Client 1's keyboard, mouse, joystick and key bindings.
	CHostInput& Input();
	// With observeEvents, gives every declared event the host's listener (again,
	// after a test replaced the declarations).
	void ObserveEvents();
	IServerGameClients* GameClients() const { return m_gameClients; }
	// The reading of a client's player; false when the slot holds none.
	bool ReadPlayer(int client, HostPlayerReading& out);
	// The level's command script (maps/NAME.cmds), reloaded at each level start;
	// a test may set its own text instead (fileName for messages).
	void SetCommandScript(const std::string& text, const std::string& fileName);
	// The tick of the running level, counted from its start as command scripts count.
	int LevelTick() const;
	// Tests: keeps client 1's commands as the server read them, each with its player's
	// reading after the tick that ran it.
	void KeepCommandLog(bool keep);
	const std::vector<HostCommandRecord>& CommandLog() const { return m_commandLog; }
	void ClearCommandLog() { m_commandLog.clear(); }
	IServerGameEntities* GameEnts() const { return m_gameEnts; }
	const std::string& LastError() const { return m_lastError; }
	const HostTickTimes& TickTimes() const { return m_tickTimes; }

private:
	struct Services;
	std::unique_ptr<Services> m_services;
	ServerGlobals m_globals;
	HostOptions m_options;
	void* m_module = nullptr;
	IServerGameLibrary* m_server = nullptr;
	IServerGameClients* m_gameClients = nullptr;
	IServerGameEntities* m_gameEnts = nullptr;
	void* m_clientModule = nullptr;
	IBaseClientDLL* m_client = nullptr;
	IClientEntityList* m_clientEntityList = nullptr;
	IPrediction* m_prediction = nullptr;
	// Prediction's view of the updates: the server tick and last command each one acknowledged.
	bool m_updateArrived = false;
	int m_lastUpdateTick = 0;
	int m_lastAcknowledged = 0;
	ClientGlobals m_clientGlobals;
	bool m_clientInitDone = false;
	int m_commandSequence = 0; // client 1's last command number
	int m_commandPacketBytes = 0; // the bytes of client 1's last command packet, 0 when the host sent none
	bool m_keepCommandLog = false;
	std::vector<HostCommandRecord> m_commandLog;
	void LogCommands();
	// Each client frame: the script's events, then the tick's command or an extra mouse sample.
	void RunInputStep(bool firstFrameOfTick, float frameTime);
	// The new command and up to two before it, for the next server frame.
	void QueueClientCommands(int newest);
	bool LoadInputScript();
	// Command scripts: the players they drive get the tick's commands before the
	// server's frame; the ticks they name get "report" lines after it.
	std::unique_ptr<HostCmdRun> m_commandScript;
	int m_levelStartTick = 0;
	IPlayerInfoManager* m_playerInfo = nullptr;
	IKRTVDirector* m_relayDirector = nullptr; // the server's director, when it offers one
	void LoadCommandScript();
	void RunCommandScript(int tick);
	void ReportPlayers(int tick);
	struct PendingMessage
	{
		int index; // -1: an entity message for the entity below
		std::vector<uint8_t> payload;
		int entity = 0;
		std::string name; // the server's name of the message, which the buffer takes
	};
	std::vector<PendingMessage> m_pendingMessages;
	size_t m_messagesHandedOver = 0; // of the messages the server sent
	// The messages the server sent client 1 since the last frame.
	void QueueServerMessages();
	// Stages 1 to 4 with client 1's waiting entity update read in between.
	void RunNetworkUpdate();
	// --net: client 1's entities as the client holds them, read through its entity list.
	void PrintClientEntities();
	bool m_dllInitDone = false;
	bool m_gameStarted = false;
	bool m_levelRunning = false;
	bool m_levelStarted = false; // some level started since the libraries were loaded
	std::vector<std::string> m_madeFolders; // the write folders this load made, for a run that starts no level
	bool m_commandsAfterLevel = false; // a whole run gives the level's entities to the command line
	void RunCommandLine();
	bool StartLevelFrom(const std::string& map, const HostSaveFile* save);
	// The level change the game asked for in the last frame: the transition save of
	// this level, then the next map with the entities that travel along.
	bool ChangeLevel(const std::string& map, const std::string& landmark);
	// During a change, brings the travelling entities into the new level.
	void LoadAdjacentEntities(const std::string& oldLevel, const std::string& landmark);
	struct Transition
	{
		const HostSaveFile* save = nullptr;
		std::string fromMap;
		std::string landmark;
		std::vector<levellist_t> levels; // the old level's adjacent maps
	};
	Transition m_transition;               // set while a level change starts the next level
	std::vector<levellist_t> m_lastLevels; // the adjacent maps of the last save
	bool RestoreSavedState(const HostSaveFile& save, bool createPlayers);
	// The client library's save steps into the save's client share; false (with LastError) when they failed.
	bool CaptureClientShare(HostSaveFile& save);
	// The client's restore steps over the save's client share, then its restored entities' OnRestore;
	// false (with LastError naming the damage and its byte) when the share is damaged.
	bool RestoreClientShare(const HostSaveFile& save);
	// Whether a library marked the data damaged; the first damage of a load is kept as its
	// text with the file's byte (bufferAt: where that library's buffer starts in the file).
	bool NoteLoadDamage(const CSaveRestoreData& data, size_t bufferAt, const char* where);
	bool RunHostCommand(const std::vector<std::string>& args);
	// "host_fireevent NAME [KEY VALUE]...": false for any other command. The event
	// is fired in the next tick, after the server's frame, where the client library
	// fires its own.
	bool RunEventCommand(const std::vector<std::string>& args);
	// "host_physics_refuse_spheres N": the physics refuses the next N sphere objects.
	bool RunPhysicsCommand(const std::vector<std::string>& args);
	void FirePendingEvents();
	std::vector<std::vector<std::string>> m_pendingEvents; // name, then keys and values
	void StopObservingEvents();
	bool CheckGameFolder();
	bool LoadClient();
	void RegisterClientServices();
	void RunTicksWithProgress(int count);
	// The level, its tick and its game rules: said at every level start.
	void ReportLevelStart();
	// Prints the rules class the level installed, as the clients are told it.
	void ReportGameRules();
	void ReportUnmodelled();
	bool BindServer(void* (*factory)(const char* name, int* returnCode), const std::string& from);
	std::string m_mapName;
	std::string m_lastError;
	HostTickTimes m_tickTimes;
	bool m_lastErrorSaid = false;                // printed where it happened
	const HostSaveFile* m_pendingLoad = nullptr; // the save LoadGameState restores while a level starts
};
