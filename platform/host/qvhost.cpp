#include "platform/host/qvhost.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/brodel0/dbg.h"
#include "platform/brodel0/platform.h"
#include "platform/engine/iservergamedll.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_console.h"
#include "platform/host/host_factory.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/host_services.h"

struct CQvHost::Services
{
	CHostEngineServer engine;
	CHostVoiceServer voice;
	CHostStringTables stringTables;
	CHostStaticProps staticProps;
	CHostRandom random;
	CHostEngineSound sound;
	CHostSpatialPartition partition;
	CHostModelInfo modelInfo{engine};
	CHostEngineTrace trace;
	CHostGameEventManager gameEvents;
	CHostEngineCache cache;
	CHostSoundEmitter soundEmitter;
	CHostPluginHelpers pluginHelpers;
	CHostDebugOverlay debugOverlay;
	CHostPhysics physics;
};

CQvHost::CQvHost() : m_services(new Services) {}

CQvHost::~CQvHost() { Shutdown(); }

CHostEngineServer& CQvHost::Engine() { return m_services->engine; }
CHostStringTables& CQvHost::StringTables() { return m_services->stringTables; }
CHostGameEventManager& CQvHost::GameEvents() { return m_services->gameEvents; }
CHostEngineCache& CQvHost::EngineCache() { return m_services->cache; }
CHostSoundEmitter& CQvHost::SoundEmitter() { return m_services->soundEmitter; }
CHostDebugOverlay& CQvHost::DebugOverlay() { return m_services->debugOverlay; }
CHostEngineTrace& CQvHost::EngineTrace() { return m_services->trace; }
CHostModelInfo& CQvHost::ModelInfo() { return m_services->modelInfo; }

void CQvHost::RemoveEngineInterface(const char* version)
{
	HostEngineInterfaces().Remove(version);
	HostFileSystemInterfaces().Remove(version);
	HostPhysicsInterfaces().Remove(version);
}

bool CQvHost::Load(const HostOptions& options)
{
	m_options = options;
	Services& s = *m_services;

	CHostFileSystem& fs = HostFileSystem();
	fs.RemoveAllSearchPaths();
	// Logs, statistics and the caches the game writes go beside the binaries,
	// never into the game folder; reads of "MOD" still find the game folder's files.
	std::string binDir = options.binDir.empty() ? std::string(".") : options.binDir;
	std::string modWriteDir = binDir + "/mod";
	mkdir(modWriteDir.c_str(), 0755);
	fs.AddSearchPath(options.gameDir.c_str(), "GAME");
	fs.AddSearchPath(modWriteDir.c_str(), "MOD");
	fs.AddSearchPath(options.gameDir.c_str(), "MOD");
	std::string logDir = binDir + "/logs";
	mkdir(logDir.c_str(), 0755);
	fs.AddSearchPath(logDir.c_str(), "LOGDIR");

	// "+name value" on the command line is a value the console holds before the
	// library registers its variables, as the engine's own command line would be.
	for (const std::string& command : options.commands)
	{
		std::vector<std::string> args = CHostConsole::Tokenize(command);
		if (args.size() == 2)
			HostCvar().SetStartupValue(args[0].c_str(), args[1].c_str());
	}

	HostConsole().Reset();
	HostConsole().SetFileSystem(&fs);
	HostConsole().SetCommandHandler([](const std::vector<std::string>& args)
									{ return HostCvar().ExecuteCommand(args); });
	s.gameEvents.SetFileSystem(&fs);
	s.trace.SetPartition(&s.partition);

	CHostInterfaceTable& e = HostEngineInterfaces();
	e.Register("VEngineServer021", static_cast<IVEngineServer*>(&s.engine));
	e.Register("VoiceServer001", static_cast<IVoiceServer*>(&s.voice));
	e.Register("VEngineCvar002", static_cast<ICvar*>(&HostCvar()));
	e.Register("VEngineServerStringTable001", static_cast<INetworkStringTableContainer*>(&s.stringTables));
	e.Register("StaticPropMgrServer002", static_cast<IStaticPropMgrServer*>(&s.staticProps));
	e.Register("VEngineRandom001", static_cast<IUniformRandomStream*>(&s.random));
	e.Register("IEngineSoundServer003", static_cast<IEngineSound*>(&s.sound));
	e.Register("SpatialPartition001", static_cast<ISpatialPartition*>(&s.partition));
	e.Register("VModelInfoServer001", static_cast<IVModelInfo*>(&s.modelInfo));
	e.Register("EngineTraceServer003", static_cast<IEngineTrace*>(&s.trace));
	e.Register("GAMEEVENTSMANAGER002", static_cast<IGameEventManager2*>(&s.gameEvents));
	e.Register("VEngineCache001", static_cast<IEngineCache*>(&s.cache));
	e.Register("VSoundEmitter001", static_cast<ISoundEmitterSystemBase*>(&s.soundEmitter));
	e.Register("ISERVERPLUGINHELPERS001", static_cast<IServerPluginHelpers*>(&s.pluginHelpers));
	e.Register("VDebugOverlay003", static_cast<IVDebugOverlay*>(&s.debugOverlay));
	HostFileSystemInterfaces().Register("VFileSystem012", static_cast<IFileSystem*>(&fs));
	CHostInterfaceTable& p = HostPhysicsInterfaces();
	p.Register("VPhysics030", static_cast<IPhysics*>(&s.physics));
	p.Register("VPhysicsCollision007", static_cast<IPhysicsCollision*>(&s.physics));
	p.Register("VPhysicsSurfaceProps001", static_cast<IPhysicsSurfaceProps*>(&s.physics));

	if (options.serverFactory)
	{
		m_server = static_cast<IServerGameDLL*>(options.serverFactory(INTERFACEVERSION_SERVERGAMEDLL, nullptr));
		if (!m_server)
			m_lastError = "the linked server does not offer " INTERFACEVERSION_SERVERGAMEDLL;
		return m_server != nullptr;
	}
	std::string path = (options.binDir.empty() ? std::string(".") : options.binDir) + "/server.so";
	m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!m_module)
	{
		m_lastError = std::string("cannot load ") + path + ": " + dlerror();
		return false;
	}
	auto factory = reinterpret_cast<void* (*)(const char*, int*)>(dlsym(m_module, "CreateInterface"));
	m_server = factory ? static_cast<IServerGameDLL*>(factory(INTERFACEVERSION_SERVERGAMEDLL, nullptr)) : nullptr;
	if (!m_server)
	{
		m_lastError = path + " does not offer " INTERFACEVERSION_SERVERGAMEDLL;
		return false;
	}
	return true;
}

bool CQvHost::StartGame()
{
	m_globals = ServerGlobals{};
	m_globals.maxClients = m_options.maxClients;
	m_dllInitDone = true; // DLLShutdown is owed even after a failed start-up
	if (!m_server->DLLInit(HostEngineFactory, HostPhysicsFactory, HostFileSystemFactory, &m_globals))
	{
		m_lastError = "the server library failed to initialise";
		return false;
	}
	m_globals.interval_per_tick =
		m_options.tickrate > 0 ? 1.0f / static_cast<float>(m_options.tickrate) : m_server->GetTickInterval();
	if (!m_server->GameInit())
	{
		m_lastError = "the game failed to start";
		return false;
	}
	m_gameStarted = true;
	if (!m_commandsAfterLevel)
		RunCommandLine();
	return true;
}

void CQvHost::RunCommandLine()
{
	for (const std::string& command : m_options.commands)
		HostConsole().AddText((command + "\n").c_str());
	HostConsole().Execute();
}

bool CQvHost::StartLevel(const std::string& map)
{
	std::string entPath = "maps/" + map + ".ent";
	CHostFileSystem& fs = HostFileSystem();
	FileHandle_t file = fs.Open(entPath.c_str(), "rb", "GAME");
	if (!file)
	{
		m_lastError = "no map " + entPath + " in " + m_options.gameDir;
		return false;
	}
	std::string text(fs.Size(file), '\0');
	int got = fs.Read(text.data(), static_cast<int>(text.size()), file);
	fs.Close(file);
	text.resize(got > 0 ? static_cast<size_t>(got) : 0);

	// The static world the traces run against; a map without one is open space.
	std::string worldPath = "maps/" + map + ".world";
	m_services->trace.ClearWorld();
	if (FileHandle_t worldFile = fs.Open(worldPath.c_str(), "rb", "GAME"))
	{
		std::string worldText(fs.Size(worldFile), '\0');
		int worldGot = fs.Read(worldText.data(), static_cast<int>(worldText.size()), worldFile);
		fs.Close(worldFile);
		worldText.resize(worldGot > 0 ? static_cast<size_t>(worldGot) : 0);
		m_services->trace.LoadWorld(worldPath.c_str(), worldText.c_str());
	}
	else
	{
		DevMsg("qvhost: no %s; the level has no world boxes\n", worldPath.c_str());
	}

	m_mapName = map;
	m_globals.mapname = m_mapName.c_str();
	m_globals.curtime = 0.0f;
	m_globals.tickcount = 0;
	m_services->engine.ResetLevel();
	m_services->engine.CreateEdict(0); // the world's slot
	m_services->stringTables.RemoveAllTables();
	m_server->CreateNetworkStringTables();
	// The server holds level state from here on: a start that stops part way
	// (a false answer, or a fatal report caught by a test) still gets its shutdown.
	m_levelRunning = true;
	if (!m_server->LevelInit(m_mapName.c_str(), text.c_str(), nullptr, nullptr, false, false))
	{
		EndLevel();
		m_lastError = "the level failed to start";
		return false;
	}
	m_server->ServerActivate(m_services->engine.m_edicts.data(), m_services->engine.GetEntityCount(),
							 m_globals.maxClients);
	return true;
}

void CQvHost::RunTicks(int count)
{
	for (int i = 0; i < count; ++i)
	{
		++m_globals.tickcount;
		++m_globals.framecount;
		m_globals.frametime = m_globals.interval_per_tick;
		m_globals.curtime = static_cast<float>(m_globals.tickcount) * m_globals.interval_per_tick;
		m_globals.realtime = m_globals.curtime;
		Plat_SetClockOverride(true, m_globals.curtime);
		m_server->GameFrame(true);
		m_server->PreClientUpdate(true);
		HostConsole().Execute();
	}
	Plat_SetClockOverride(false, 0.0);
}

void CQvHost::EndLevel()
{
	if (!m_levelRunning)
		return;
	m_levelRunning = false;
	m_server->LevelShutdown();
}

void CQvHost::Shutdown()
{
	if (m_server)
	{
		EndLevel();
		if (m_gameStarted)
			m_server->GameShutdown();
		if (m_dllInitDone)
			m_server->DLLShutdown();
	}
	m_gameStarted = m_dllInitDone = false;
	m_server = nullptr;
	// The library's variables and listeners die with it.
	HostCvar().UnregisterFlagged(0x4);
	m_services->gameEvents.Reset();
	HostConsole().Reset();
	if (m_module)
	{
		dlclose(m_module);
		m_module = nullptr;
	}
}

int CQvHost::Run(const HostOptions& options)
{
	// Variable settings reach the console before the library registers them;
	// commands such as "ent_fire" need the level's entities, so all run once it started.
	m_commandsAfterLevel = true;
	bool ok = Load(options) && StartGame() && StartLevel(options.map);
	m_commandsAfterLevel = false;
	if (ok)
	{
		RunCommandLine();
		Msg("qvhost: %s started level %s at %.1f ticks per second\n", m_server->GetGameDescription(),
			options.map.c_str(), 1.0 / m_globals.interval_per_tick);
		RunTicks(options.ticks);
		Msg("qvhost: ran %d ticks (%.2f s of game time)\n", options.ticks, m_globals.curtime);
	}
	Shutdown();
	if (!ok)
	{
		Warning("qvhost: %s\n", m_lastError.c_str());
		return 1;
	}
	return 0;
}
