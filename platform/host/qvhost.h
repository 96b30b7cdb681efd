#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"

class IServerGameDLL;
class CHostEngineServer;
class CHostStringTables;
class CHostGameEventManager;
class CHostEngineCache;
class CHostSoundEmitter;
class CHostDebugOverlay;
class CHostEngineTrace;
class CHostEngineSound;
class CHostModelInfo;
class CHostGui;
class CHostClients;
class IServerGameClients;
class IServerGameEnts;
struct HostSaveFile;
struct CSaveRestoreData;

struct HostOptions
{
	std::string binDir;           // where server.so lives
	std::string gameDir = "game"; // the game folder
	std::string map = "office1";
	int ticks = 200;
	int maxClients = 1;
	bool connectClients = false; // a player per client slot at each level start
	bool printNet = false;       // messages sent and properties changed, per client
	bool printCommands = false;  // each user command sent
	// A bare save name: saved after the ticks (saveName), or loaded instead of the map (loadName).
	std::string saveName;
	std::string loadName;
	// Console lines from the command line ("+cmd args"): run once the game (in a whole
	// run, the level) has started; "name value" also sets a variable before the libraries start.
	std::vector<std::string> commands;
	// A server linked into the calling program: its CreateInterface instead of loading server.so.
	void* (*serverFactory)(const char* name, int* returnCode) = nullptr;
};

// Loads the server library and drives it the way the engine does. Services can
// be taken out of the engine factory before Start to see how the game copes.
class CQvHost
{
public:
	CQvHost();
	~CQvHost();
	CQvHost(const CQvHost&) = delete;
	CQvHost& operator=(const CQvHost&) = delete;

	// Registers the engine services and loads server.so; false with a message when it cannot.
	bool Load(const HostOptions& options);
	// DLLInit and GameInit.
	bool StartGame();
	// Reads maps/NAME.ent, then LevelInit and ServerActivate.
	bool StartLevel(const std::string& map);
	// Saves the running level as saves/NAME.sav beside the program; false (with LastError) when it cannot.
	bool SaveGame(const std::string& name);
	// Ends the running level, if any, and starts the level of saves/NAME.sav from its saved state.
	bool LoadGame(const std::string& name);
	// The same from the bytes of a save file (name is for messages).
	bool LoadGameFrom(const std::vector<uint8_t>& bytes, const std::string& name);
	// Where saves/NAME.sav lives.
	std::string SavePath(const std::string& name) const;
	// The library's save steps into a save held in memory; false (with LastError) when the library's save failed.
	bool CaptureSave(HostSaveFile& save);
	// A save record holding a save's buffer, symbols and base time, as the engine hands one back;
	// it stays the globals' save data until FreeSaveData.
	CSaveRestoreData* OpenSavedState(const HostSaveFile& save);
	void FreeSaveData();
	void RunTicks(int count);
	void EndLevel();
	// GameShutdown, DLLShutdown and unload; safe to call more than once.
	void Shutdown();
	// Load, start, level, ticks, shutdown: the whole run. Answers the exit status.
	// A long run says how far it is every few seconds, and every run ends with a summary.
	int Run(const HostOptions& options);

	void RemoveEngineInterface(const char* version);

	IServerGameDLL* Server() const { return m_server; }
	ServerGlobals& Globals() { return m_globals; }
	CHostEngineServer& Engine();
	CHostStringTables& StringTables();
	CHostGameEventManager& GameEvents();
	CHostEngineCache& EngineCache();
	CHostSoundEmitter& SoundEmitter();
	CHostDebugOverlay& DebugOverlay();
	CHostEngineTrace& EngineTrace();
	CHostEngineSound& EngineSound();
	CHostModelInfo& ModelInfo();
	// The GUI library, offered to the libraries through the engine factory.
	CHostGui& Gui();
	CHostClients& Clients();
	IServerGameClients* GameClients() const { return m_gameClients; }
	IServerGameEnts* GameEnts() const { return m_gameEnts; }
	const std::string& LastError() const { return m_lastError; }

private:
	struct Services;
	std::unique_ptr<Services> m_services;
	ServerGlobals m_globals;
	HostOptions m_options;
	void* m_module = nullptr;
	IServerGameDLL* m_server = nullptr;
	IServerGameClients* m_gameClients = nullptr;
	IServerGameEnts* m_gameEnts = nullptr;
	bool m_dllInitDone = false;
	bool m_gameStarted = false;
	bool m_levelRunning = false;
	bool m_commandsAfterLevel = false; // a whole run gives the level's entities to the command line
	void RunCommandLine();
	bool StartLevelFrom(const std::string& map, const HostSaveFile* save);
	bool RestoreSavedState(const HostSaveFile& save, bool createPlayers);
	bool RunHostCommand(const std::vector<std::string>& args);
	bool CheckGameFolder();
	void RunTicksWithProgress(int count);
	// Prints the rules class the level installed, as the clients are told it.
	void ReportGameRules();
	bool BindServer(void* (*factory)(const char* name, int* returnCode), const std::string& from);
	std::string m_mapName;
	std::string m_lastError;
	const HostSaveFile* m_pendingLoad = nullptr; // the save LoadGameState restores while a level starts
};
