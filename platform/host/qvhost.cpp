#include "platform/host/qvhost.h"
#include "platform/engine/iprediction.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "brodel1/math/vector.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/platform.h"
#include "platform/engine/dt_recv.h"
#include "platform/engine/icliententitylist.h"
#include "platform/engine/iclientnetworkable.h"
#include "platform/engine/iplayerinfo.h"
#include "platform/engine/krtv.h"
#include "platform/engine/iserverentity.h"
#include "platform/engine/stringtable.h"
#include "platform/engine/server_game_clients.h"
#include "platform/engine/server_game_entities.h"
#include "platform/engine/server_game_library.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_cmdscript.h"
#include "platform/host/host_console.h"
#include "platform/host/host_entityupdates.h"
#include "brodel1/math/collision.h"
#include "platform/engine/handle_base.h"
#include "platform/host/host_factory.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/host_input.h"
#include "platform/host/host_maptext.h"
#include "platform/host/host_materialstub.h"
#include "platform/host/host_savefile.h"
#include "platform/host/host_topview.h"
#include "platform/host/host_services.h"
#include "platform/host/host_voices.h"
#include "platform/host/host_filewarning.h"
#include "platform/host/host_writeroot.h"

struct CQvHost::Services
{
	CHostEngineServer engine;
	CHostVoiceServer voice;
	CHostStringTables stringTables;
	CHostStaticProps staticProps;
	CHostRandom random;
	CHostEngineSound sound;
	CHostEngineSound clientSound;
	CHostSpatialPartition partition;
	CHostModelInfo modelInfo{engine};
	CHostEngineTrace trace;
	CHostClientTrace clientTrace{trace};
	CHostCollideableClipper clipper;
	CHostGameEventManager gameEvents;
	CHostEngineCache cache;
	CHostSoundEmitter soundEmitter;
	CHostPluginHelpers pluginHelpers;
	CHostDebugOverlay debugOverlay;
	CHostPhysics physics;
	CHostGui gui;
	CHostClients clients;
	CHostEntityUpdates entityUpdates;
	CHostInput input;
	CHostEngineClient engineClient{gui};
	CHostMaterialSystem materials;
	CHostMaterialSystemStub materialStub;
	CHostClientRenderServices render;
	CHostVoices voices;
};

namespace
{
// The console marks of each library's variables and commands.
constexpr int kServerLibraryFlag = 0x4;
constexpr int kClientLibraryFlag = 0x8;
// What a packet carries besides its messages.
constexpr int kPacketHeaderBytes = 8;
// Where a player's eyes are above its origin, for placing the debug overlay's texts.
constexpr float kEyeHeight = 64.0f;

// Opens a game library: its CreateInterface, or null with the reason in error.
InterfaceFactoryFn OpenGameLibrary(const std::string& path, void*& module, std::string& error)
{
	module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!module)
	{
		error = std::string("cannot load ") + path + ": " + dlerror();
		return nullptr;
	}
	auto factory = reinterpret_cast<InterfaceFactoryFn>(dlsym(module, "CreateInterface"));
	if (!factory)
		error = path + " exports no CreateInterface";
	return factory;
}

// The level editor "--editor" stands in for: it takes every command and says so.
const int* g_editorTick = nullptr;
int AcceptEditorCommand(const char* command)
{
	Msg("editor %d: %s\n", g_editorTick ? *g_editorTick : 0, command);
	return 1;
}
void InstallEditorStandIn(const int* tick)
{
	g_editorTick = tick;
	Plat_SetEditorMessageHandler(AcceptEditorCommand);
}

// The broadcast relay "--relay" stands in for: it prints each event the director
// sends its watchers and passes it to the client library, which watches through it.
class CHostRelayServer final : public IKRTVRelayServer
{
public:
	int GetClientSlot() override { return slot; }
	void BroadcastEvent(IGameEvent* event) override
	{
		if (!event)
			return;
		Msg("relay %d %s\n", tick ? *tick : 0, CHostGameEventManager::EventLine(event).c_str());
		if (watcher)
			watcher->DeliverToClient(event);
	}
	int slot = 0;
	const int* tick = nullptr;
	CHostGameEventManager* watcher = nullptr;
};
CHostRelayServer g_relayServer;
} // namespace

CQvHost::CQvHost() : m_services(new Services), m_commandScript(new HostCmdRun) {}

CQvHost::~CQvHost() { Shutdown(); }

CHostEngineServer& CQvHost::Engine() { return m_services->engine; }
CHostVoiceServer& CQvHost::Voice() { return m_services->voice; }
CHostStringTables& CQvHost::StringTables() { return m_services->stringTables; }
CHostGameEventManager& CQvHost::GameEvents() { return m_services->gameEvents; }
CHostEngineCache& CQvHost::EngineCache() { return m_services->cache; }
CHostSoundEmitter& CQvHost::SoundEmitter() { return m_services->soundEmitter; }
CHostDebugOverlay& CQvHost::DebugOverlay() { return m_services->debugOverlay; }
CHostEngineTrace& CQvHost::EngineTrace() { return m_services->trace; }
CHostSpatialPartition& CQvHost::Partition() { return m_services->partition; }
CHostEngineSound& CQvHost::EngineSound() { return m_services->sound; }
CHostEngineSound& CQvHost::ClientEngineSound() { return m_services->clientSound; }
CHostModelInfo& CQvHost::ModelInfo() { return m_services->modelInfo; }
CHostModelRender& CQvHost::ModelRender() { return m_services->render.modelRender; }
CHostClientRenderServices& CQvHost::ClientRender() { return m_services->render; }
CHostGui& CQvHost::Gui() { return m_services->gui; }
CHostClients& CQvHost::Clients() { return m_services->clients; }
CHostInput& CQvHost::Input() { return m_services->input; }
CHostEntityUpdates& CQvHost::EntityUpdates() { return m_services->entityUpdates; }
CHostEngineClient& CQvHost::EngineClient() { return m_services->engineClient; }
CHostMaterialSystem& CQvHost::Materials() { return m_services->materials; }
CHostMaterialSystemStub& CQvHost::MaterialStub() { return m_services->materialStub; }

void CQvHost::RemoveEngineInterface(const char* version)
{
	HostEngineInterfaces().Remove(version);
	HostFileSystemInterfaces().Remove(version);
	HostPhysicsInterfaces().Remove(version);
}

bool CQvHost::Load(const HostOptions& options_)
{
	m_options = options_;
	// The relay's fake client takes a slot of its own after the players'.
	if (m_options.relay)
		++m_options.maxClients;
	const HostOptions& options = m_options;
	Services& s = *m_services;
	HostEngineInterfaces().ClearAsked();

	CHostFileSystem& fs = HostFileSystem();
	fs.RemoveAllSearchPaths();
	// Logs, statistics and the caches the game writes go beside the binaries, never
	// into the checkout; a game folder outside it keeps its own. Reads of "MOD" still
	// find the game folder's files.
	std::string binDir = options.binDir.empty() ? std::string(".") : options.binDir;
	std::string writeRoot = HostWriteRoot(options.gameDir, binDir);
	std::string modWriteDir = writeRoot + "/mod";
	std::string logDir = writeRoot + "/logs";
	m_madeFolders.clear();
	for (const std::string& folder : {modWriteDir, logDir})
		if (mkdir(folder.c_str(), 0755) == 0)
			m_madeFolders.push_back(folder);
	fs.AddSearchPath(options.gameDir.c_str(), "GAME");
	fs.AddSearchPath(modWriteDir.c_str(), "MOD");
	// What the file-system module writes without a path id lands beside the binaries.
	fs.AddSearchPath(binDir.c_str(), "BIN");
	Plat_SetHostFileSystemFactory(HostFileSystemFactory);
	fs.AddSearchPath(options.gameDir.c_str(), "MOD");
	fs.AddSearchPath(modWriteDir.c_str(), "DEFAULT_WRITE_PATH");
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
	HostConsole().SetCommandHandler(
		[this, &s](const std::vector<std::string>& args)
		{
			// "cmd TEXT" is client 1's command to the server.
			if (args[0] == "cmd")
			{
				s.clients.RunClientCommand(1, HostConsole().Args());
				return true;
			}
			return RunHostCommand(args) || RunEventCommand(args) || RunPhysicsCommand(args) ||
				   s.input.RunCommand(args) || HostCvar().ExecuteCommand(args) || s.engineClient.RunCommand(args);
		});
	// An entity's overlay text stands where client 1 sees the entity.
	s.debugOverlay.m_entityOrigin = [this](int index, float* origin)
	{
		IClientEntity* entity = m_clientEntityList ? m_clientEntityList->ClientEntityAtIndex(index) : nullptr;
		if (!entity)
			return false;
		const Vector& at = entity->GetRenderOrigin();
		origin[0] = at.x;
		origin[1] = at.y;
		origin[2] = at.z;
		return true;
	};
	s.engine.SetLoadGameState(
		[this](const char* mapName, bool createPlayers)
		{ return m_pendingLoad && m_pendingLoad->map == mapName && RestoreSavedState(*m_pendingLoad, createPlayers); });
	s.engine.SetLoadAdjacentEnts([this](const char* oldLevel, const char* landmark)
								 { LoadAdjacentEntities(oldLevel, landmark); });
	s.gameEvents.SetFileSystem(&fs);
	s.trace.SetPartition(&s.partition);
	s.trace.SetEntityClipper(&s.clipper);
	s.trace.SetWorldEdict(s.engine.PEntityOfEntIndex(0));
	s.trace.SetSurfaceProps(&s.physics);
	s.modelInfo.SetWorld(&s.trace, &s.physics);
	s.modelInfo.SetMaterials(&s.materials);
	s.engine.SetWorldTrace(&s.trace);

	CHostInterfaceTable& e = HostEngineInterfaces();
	e.Register("VEngineServer021", static_cast<IEngineServer*>(&s.engine));
	e.Register("VoiceServer001", static_cast<IVoiceRouting*>(&s.voice));
	e.Register("VEngineCvar002", static_cast<IConVarRegistry*>(&HostCvar()));
	e.Register("VEngineServerStringTable001", static_cast<IStringTableSet*>(&s.stringTables));
	e.Register("StaticPropMgrServer002", static_cast<IStaticPropsServer*>(&s.staticProps));
	e.Register("VEngineRandom001", static_cast<IUniformRandomStream*>(&s.random));
	e.Register("IEngineSoundServer003", static_cast<IEngineSound*>(&s.sound));
	e.Register("SpatialPartition001", static_cast<ISpatialPartition*>(&s.partition));
	e.Register("VModelInfoServer001", static_cast<IModelInfo*>(&s.modelInfo));
	e.Register("EngineTraceServer003", static_cast<IEngineTrace*>(&s.trace));
	e.Register("GAMEEVENTSMANAGER002", static_cast<IGameEventHub*>(&s.gameEvents));
	e.Register("VEngineCache001", static_cast<IEngineCache*>(&s.cache));
	e.Register("VSoundEmitter001", static_cast<ISoundScripts*>(&s.soundEmitter));
	e.Register("ISERVERPLUGINHELPERS001", static_cast<IServerPluginHost*>(&s.pluginHelpers));
	e.Register("VDebugOverlay003", static_cast<IDebugOverlay*>(&s.debugOverlay));
	s.gui.SetFileSystem(&fs);
	s.gui.RegisterInterfaces(e);
	HostFileSystemInterfaces().Register("VFileSystem012", static_cast<IFileSystem*>(&fs));
	CHostInterfaceTable& p = HostPhysicsInterfaces();
	p.Register("VPhysics030", static_cast<IPhysics*>(&s.physics));
	p.Register("VPhysicsCollision007", static_cast<IPhysicsShapes*>(&s.physics));
	p.Register("VPhysicsSurfaceProps001", static_cast<IPhysicsSurfaceTable*>(&s.physics));

	s.engine.SetClients(&s.clients);
	s.engine.SetMaxClients(options.maxClients);
	s.clients.SetPrinting(options.printNet, options.printCommands);
	s.clients.SetNetAudit(options.netAudit);
	s.clients.SetKeepRecords(options.keepRecords);
	s.sound.m_record = options.keepRecords;
	s.clientSound.m_record = options.keepRecords;
	s.debugOverlay.m_printTexts = options.printOverlays;
	s.debugOverlay.m_keepLog = options.keepRecords;
	s.engine.m_keepLog = options.keepRecords;
	s.sound.m_print = options.printSounds;
	s.engine.m_editMode = options.editor;
	if (options.editor)
		InstallEditorStandIn(&m_globals.tickcount);
	s.sound.m_tick = &m_globals.tickcount;
	s.sound.m_emitter = &s.soundEmitter;
	s.sound.m_engine = &s.engine;
	s.sound.m_maxClients = options.maxClients;
	s.engine.m_sound = &s.sound;
	s.clientSound.m_client = true;
	s.clientSound.m_print = options.printSounds;
	s.clientSound.m_tick = &m_globals.tickcount;
	s.clientSound.m_emitter = &s.soundEmitter;
	// Voices client 1 hears move its characters' mouths, whichever library plays them.
	for (CHostEngineSound* sound : {&s.sound, &s.clientSound})
	{
		sound->m_voices = &s.voices;
		sound->m_clientClock = &s.engineClient.m_time;
	}
	s.engineClient.m_voices = &s.voices;
	s.engineClient.m_sentences = &s.engine;
	s.engineClient.m_world = &s.trace;
	s.engineClient.m_modelLoader = [&s](const char* name) -> const model_t* {
		const int index = s.engine.PrecacheModel(name, false);
		return index > 0 ? s.modelInfo.GetModel(index) : nullptr;
	};
	s.soundEmitter.m_random = &s.random;
	RegisterClientServices();
	s.engineClient.m_keyEventHandler = [&s](int code, bool down) { s.input.EngineKeyEvent(code, down); };
	s.engineClient.m_bindingLookup = [&s](const char* command) { return s.input.KeyForBinding(command); };
	s.render.gameUIFuncs.codeForBinding = [&s](const char* command)
	{
		const char* key = s.input.KeyForBinding(command);
		return key ? HostKeyCode(key) : -1;
	};
	// Client 1's own commands to the server, as a "cmd" line of the command script.
	s.engineClient.m_serverCommandHandler = [&s](const char* text) {
		std::string line(text);
		while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
			line.pop_back();
		if (s.clients.IsConnected(1))
			s.clients.RunClientCommand(1, line);
	};
	s.input = CHostInput();
	if (!LoadInputScript())
		return false;

	bool serverBound = false;
	if (options.serverFactory)
		serverBound = BindServer(options.serverFactory, "the linked server");
	else if (auto factory = OpenGameLibrary(binDir + "/server.so", m_module, m_lastError))
		serverBound = BindServer(factory, binDir + "/server.so");
	return serverBound && LoadClient();
}

void CQvHost::RegisterClientServices()
{
	Services& s = *m_services;
	CHostInterfaceTable& e = HostEngineInterfaces();
	e.Register(QV_VERSION_ENGINE_CLIENT, static_cast<IEngineClient*>(&s.engineClient));
	e.Register(QV_VERSION_MODEL_RENDER, static_cast<IModelRender*>(&s.render.modelRender));
	s.render.modelRender.m_modelInfo = &s.modelInfo;
	s.render.renderView.engine = &s.engineClient;
	s.render.renderView.world = &s.trace;
	s.render.renderView.modelInfo = &s.modelInfo;
	s.render.renderView.materials = &s.materials;
	s.render.renderView.hostMaterials = &s.materials;
	s.render.modelRender.m_printFlex = m_options.printNet;
	s.render.effects.engine = &s.engine;
	s.render.staticProps.shots = &s.render.effects.shots;
	s.render.modelRender.m_keepRecords = m_options.keepRecords;
	s.render.renderView.keepEvents = m_options.keepRecords;
	s.materials.m_keepLog = m_options.keepRecords;
	s.render.effects.keepRecords = m_options.keepRecords;
	e.Register(QV_VERSION_ENGINE_EFFECTS, static_cast<IEngineEffects*>(&s.render.effects));
	e.Register(QV_VERSION_ENGINE_TRACE_CLIENT, static_cast<IEngineTrace*>(&s.clientTrace));
	e.Register(QV_VERSION_RENDER_VIEW, static_cast<IRenderView*>(&s.render.renderView));
	e.Register(QV_VERSION_MATERIAL_SYSTEM, static_cast<IMaterialSystem*>(&s.materials));
	e.Register(QV_VERSION_MATERIAL_SYSTEM_STUB, static_cast<IMaterialSystemStub*>(&s.materialStub));
	// Occlusion proxies are seen when nothing solid but the players (whose eyes look out of their
	// own boxes) lies between the eye and them.
	s.materials.m_lineClear = [&s](const Vector& from, const Vector& to)
	{
		struct HitSolid final : ITraceFilter
		{
			bool ShouldHitEntity(IHandleEntity* entity, int) override
			{
				const int index = entity ? entity->GetRefHandle().GetEntryIndex() : 0;
				return index < 1 || index > players;
			}
			int GetTraceType() const override { return TRACE_EVERYTHING; }
			int players = 0;
		} filter;
		filter.players = s.engineClient.GetMaxClients();
		Ray ray;
		ray.Init(from, to);
		TraceResult trace;
		s.clientTrace.TraceRay(ray, 0x1, &filter, &trace);
		return trace.fraction >= 1.0f && !trace.startsolid;
	};
	e.Register(QV_VERSION_MODEL_INFO_CLIENT, static_cast<IModelInfo*>(&s.modelInfo));
	e.Register(QV_VERSION_STRING_TABLES_CLIENT,
			   static_cast<IStringTableSet*>(&s.stringTables));
	e.Register(QV_VERSION_ENGINE_SHADOWS, static_cast<IEngineShadows*>(&s.render.shadowMgr));
	e.Register(QV_VERSION_STATIC_PROPS_CLIENT, static_cast<IStaticPropsClient*>(&s.render.staticProps));
	e.Register(QV_VERSION_ENGINE_SOUND_CLIENT, static_cast<IEngineSound*>(&s.clientSound));
	e.Register(QV_VERSION_FILE_SYSTEM, static_cast<IFileSystem*>(&HostFileSystem()));
	e.Register(QV_VERSION_BASE_FILE_SYSTEM, static_cast<IBaseFileSystem*>(&HostFileSystem()));
	e.Register(VENGINE_GAMEUIFUNCS_VERSION, static_cast<IBindingLookup*>(&s.render.gameUIFuncs));
}

bool CQvHost::LoadClient()
{
	if (m_options.serverOnly || (m_options.serverFactory && !m_options.clientFactory))
		return true;
	std::string from = "the linked client";
	auto factory = m_options.clientFactory;
	if (!factory)
	{
		from = (m_options.binDir.empty() ? std::string(".") : m_options.binDir) + "/client.so";
		factory = OpenGameLibrary(from, m_clientModule, m_lastError);
		if (!factory)
			return false;
	}
	m_client = static_cast<IBaseClientDLL*>(factory(QV_VERSION_CLIENT_GAME, nullptr));
	m_services->materials.SetProxyFactory(factory);
	m_services->materials.m_shownVariables.clear();
	for (size_t start = 0; start <= m_options.drawVariables.size();)
	{
		size_t comma = m_options.drawVariables.find(',', start);
		if (comma == std::string::npos)
			comma = m_options.drawVariables.size();
		std::string name = m_options.drawVariables.substr(start, comma - start);
		for (char& c : name)
			c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
		if (!name.empty())
			m_services->materials.m_shownVariables.push_back(name);
		start = comma + 1;
	}
	if (!m_client)
		m_lastError = from + " does not offer " QV_VERSION_CLIENT_GAME;
	m_clientEntityList = static_cast<IClientEntityList*>(factory(QV_VERSION_CLIENT_ENTITY_LIST, nullptr));
	// A client without prediction runs without it.
	m_prediction = static_cast<IPrediction*>(factory(QV_VERSION_CLIENT_PREDICTION, nullptr));
	if (m_client && !m_clientEntityList)
	{
		m_lastError = from + " does not offer " QV_VERSION_CLIENT_ENTITY_LIST;
		m_client = nullptr;
	}
	m_services->clientTrace.SetEntityLists(m_clientEntityList,
										   [this](int index) -> IHandleEntity*
										   {
											   EdictSlot* edict = m_services->engine.PEntityOfEntIndex(index);
											   return edict ? static_cast<IServerUnknown*>(edict->m_pUnk) : nullptr;
										   });
	return m_client != nullptr;
}

bool CQvHost::BindServer(void* (*factory)(const char* name, int* returnCode), const std::string& from)
{
	const char* missing = nullptr;
	m_server = factory ? static_cast<IServerGameLibrary*>(factory(QV_VERSION_SERVER_GAME, nullptr)) : nullptr;
	m_gameClients =
		factory ? static_cast<IServerGameClients*>(factory(QV_VERSION_SERVER_GAME_CLIENTS, nullptr)) : nullptr;
	m_gameEnts =
		factory ? static_cast<IServerGameEntities*>(factory(QV_VERSION_SERVER_GAME_ENTS, nullptr)) : nullptr;
	if (!m_server)
		missing = QV_VERSION_SERVER_GAME;
	else if (!m_gameClients)
		missing = QV_VERSION_SERVER_GAME_CLIENTS;
	else if (!m_gameEnts)
		missing = QV_VERSION_SERVER_GAME_ENTS;
	if (missing)
	{
		m_server = nullptr;
		m_lastError = from + " does not offer " + missing;
		return false;
	}
	m_playerInfo = static_cast<IPlayerInfoManager*>(factory("PlayerInfoManager002", nullptr));
	m_relayDirector = static_cast<IKRTVDirector*>(factory(QV_VERSION_KRTV_DIRECTOR, nullptr));
	// Moved solids and triggers report their overlaps to the entity interface.
	m_services->engine.SetTouchServices(&m_services->partition, m_gameEnts);
	return true;
}

bool CQvHost::StartGame()
{
	int minPlayers = 1, maxPlayers = 1, defaultPlayers = 1;
	m_gameClients->GetPlayerLimits(minPlayers, maxPlayers, defaultPlayers);
	if (m_options.maxClients < minPlayers || m_options.maxClients > maxPlayers)
	{
		m_lastError = "the server takes " + std::to_string(minPlayers) + " to " + std::to_string(maxPlayers) +
					  " clients, not " + std::to_string(m_options.maxClients);
		return false;
	}
	m_globals = ServerGlobals{};
	m_globals.maxClients = m_options.maxClients;
	m_dllInitDone = true; // DLLShutdown is owed even after a failed start-up
	if (!m_server->DLLInit(HostEngineFactory, HostPhysicsFactory, HostFileSystemFactory, &m_globals))
	{
		m_lastError = "the server library failed to initialise";
		return false;
	}
	// The game answers from the engine's command line ("-tickrate"), as it would under the engine.
	m_globals.interval_per_tick = m_server->GetTickInterval();
	// The declarations are read by now; the observer can listen before anything fires.
	ObserveEvents();
	if (!m_server->GameInit())
	{
		m_lastError = "the game failed to start";
		return false;
	}
	m_gameStarted = true;
	m_gameEnts->SetDebugEdictBase(m_services->engine.m_edicts.data());
	m_services->clients.Attach(m_server, m_gameClients, m_gameEnts, &m_services->engine, &m_services->gameEvents,
							   &m_globals);
	if (m_client)
	{
		m_clientGlobals = ClientGlobals{};
		m_clientGlobals.maxClients = m_options.maxClients;
		m_clientGlobals.interval_per_tick = m_globals.interval_per_tick;
		m_services->engineClient.m_maxClients = m_options.maxClients;
		m_services->engineClient.m_gameDirectory = m_options.gameDir;
		m_services->gui.LoadStandardFiles();
		m_services->engineClient.m_titles.Load(m_services->gui.FileSystem());
		m_clientInitDone = true; // the client's Shutdown is owed even after a failed start-up
		if (!m_client->Init(HostEngineFactory, HostPhysicsFactory, &m_clientGlobals))
		{
			m_lastError = "the client library failed to initialise";
			return false;
		}
		// The video mode is set once the client is up: the HUD's elements take their icons, and the
		// panels hear of the screen's size (the viewport then reads its scheme, animations and layout).
		m_services->modelInfo.SetSpriteClient(m_client);
		m_client->HudVidInit();
		m_services->gui.AnnounceScreenSize();
		m_services->entityUpdates.Attach(m_client, m_clientEntityList);
		m_services->clients.SetEntityUpdates(&m_services->entityUpdates);
		m_services->input.Attach(m_client, &m_services->gui);
		// The player's key bindings, when the game folder has them.
		if (FileRef config = HostFileSystem().Open("cfg/config.cfg", "rb", "GAME"))
		{
			HostFileSystem().Close(config);
			HostConsole().ExecuteLine("exec config.cfg");
		}
		// With a script, client 1's commands are the client library's.
		m_commandSequence = 0;
		if (!m_options.inputScript.empty() && !m_options.replayCmds)
			m_services->clients.SetLibraryDriven(1, true);
		m_services->clients.SetQueuedLag(m_options.lag);
	}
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

namespace
{
// The maps a game folder offers, for the message that a map is not there.
std::string MapsIn(const std::string& gameDir)
{
	std::vector<std::string> names;
	if (DIR* dir = opendir((gameDir + "/maps").c_str()))
	{
		while (dirent* entry = readdir(dir))
		{
			std::string name = entry->d_name;
			if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ent") == 0)
				names.push_back(name.substr(0, name.size() - 4));
		}
		closedir(dir);
	}
	std::sort(names.begin(), names.end());
	if (names.empty())
		return "; the folder holds no maps";
	// A line of names at a time, so a long list stays readable in a terminal.
	std::string list = "; the maps there:";
	size_t column = 80;
	for (const std::string& name : names)
	{
		if (column + 1 + name.size() > 78)
		{
			list += "\n ";
			column = 1;
		}
		list += " " + name;
		column += 1 + name.size();
	}
	return list;
}

// A file of the game folder that is not there, named as HostShownPath names one that is.
std::string MissingGameFile(const std::string& gameDir, const std::string& name)
{
	char folder[PATH_MAX];
	return std::string(realpath(gameDir.c_str(), folder) ? folder : gameDir.c_str()) + "/" + name;
}

std::string Describe(const std::string& folder)
{
	if (folder.empty() || folder[0] == '/')
		return "\"" + folder + "\"";
	char cwd[PATH_MAX];
	return "\"" + folder + "\" (" + (getcwd(cwd, sizeof(cwd)) ? std::string(cwd) + "/" + folder : folder) + ")";
}

// Reads a file of the game folder whole; shownPath receives where it was found.
bool ReadGameText(const std::string& path, std::string& text, std::string& shownPath)
{
	CHostFileSystem& fs = HostFileSystem();
	FileRef file = fs.Open(path.c_str(), "rb", "GAME");
	if (!file)
		return false;
	shownPath = HostShownPath(path);
	text.assign(fs.Size(file), '\0');
	int got = fs.Read(text.data(), static_cast<int>(text.size()), file);
	fs.Close(file);
	text.resize(got > 0 ? static_cast<size_t>(got) : 0);
	// The readers take text up to its first NUL; say so rather than lose the rest quietly.
	size_t nul = text.find('\0');
	if (nul != std::string::npos)
	{
		Warning("qvhost: %s: byte %zu is a NUL byte; the file is read only up to it\n", shownPath.c_str(), nul);
		text.resize(nul);
	}
	return true;
}
} // namespace

bool CQvHost::StartLevel(const std::string& map) { return StartLevelFrom(map, nullptr); }

bool CQvHost::StartLevelFrom(const std::string& map, const HostSaveFile* save)
{
	m_tickTimes = {};
	m_loadDamage.clear();
	std::string entPath = "maps/" + map + ".ent";
	std::string text;
	// Messages name the map's files as found from the working folder, as the other files of the game folder.
	std::string entShown;
	if (!ReadGameText(entPath, text, entShown))
	{
		m_lastError = "no map \"" + map + "\": " + MissingGameFile(m_options.gameDir, entPath) +
					  " does not exist" + MapsIn(m_options.gameDir);
		return false;
	}
	// A saved game brings its own entities; otherwise the server reads the map's.
	HostMapTextFault fault = save ? HostMapTextFault{} : HostMapText_Check(text.c_str());
	for (const HostMapTextNote& note : fault.notes)
		HostFileWarning(entShown, note.line, "%s", note.text.c_str());
	// Text without a single entity gives the server nothing to read, not even its world.
	if (!fault.what.empty() && fault.line == 0)
	{
		m_lastError = entShown + " is damaged: " + fault.what;
		return false;
	}

	// The static world the traces run against; a map without one is open space.
	std::string worldPath = "maps/" + map + ".world";
	std::string worldText, shownPath;
	m_services->trace.ClearWorld();
	if (ReadGameText(worldPath, worldText, shownPath))
	{
		int boxes = m_services->trace.LoadWorld(shownPath.c_str(), worldText.c_str());
		// Brush-model boxes are counted apart: they move with their entities.
		const size_t brushBoxes = m_services->trace.BrushBoxes().size();
		DevMsg("qvhost: %s: %d world box%s, %zu brush-model box%s\n", shownPath.c_str(), boxes, boxes == 1 ? "" : "es",
			   brushBoxes, brushBoxes == 1 ? "" : "es");
	}
	else
	{
		DevMsg("qvhost: no %s; the level has no world boxes\n", MissingGameFile(m_options.gameDir, worldPath).c_str());
	}

	m_mapName = map;
	m_globals.mapname = m_mapName.c_str();
	// The game mode is the console's at each level start ("+deathmatch 1").
	m_globals.deathmatch = HostCvar().Deathmatch();
	m_globals.coop = HostCvar().Coop();
	// A loaded level goes on from the saved clock.
	m_globals.curtime = save ? save->time : 0.0f;
	m_globals.tickcount = save ? save->tick : 0;
	m_services->engine.ResetLevel();
	m_services->engine.SetAreaPortalBoxes(HostAreaPortals_Find(text.c_str(), m_services->trace.BrushBoxes()));
	m_services->engineClient.m_pointLights = HostLights_Find(text.c_str());
	m_services->engine.CreateEdict(0);                                         // the world's slot
	m_services->engine.PrecacheModel(("maps/" + map + ".bsp").c_str(), false); // the world's model, index 1
	// The map's brush models come with it, in their own order, as an engine loads a map's submodels:
	// their indices then depend on no entity's spawn or restore order.
	{
		std::vector<int> brushModels;
		for (const CHostEngineTrace::BrushBox& brush : m_services->trace.BrushBoxes())
			brushModels.push_back(brush.model);
		std::sort(brushModels.begin(), brushModels.end());
		brushModels.erase(std::unique(brushModels.begin(), brushModels.end()), brushModels.end());
		for (int model : brushModels)
			m_services->engine.PrecacheModel(("*" + std::to_string(model)).c_str(), false);
	}
	// A saved game's models take the indices they had, whatever order its entities precache them in.
	if (save)
		for (const std::string& model : save->models)
			if (!model.empty())
				m_services->engine.PrecacheModel(model.c_str(), false);
	m_services->stringTables.RemoveAllTables();
	m_server->CreateNetworkStringTables();
	// The server holds level state from here on: a start that stops part way
	// (a false answer, or a fatal report caught by a test) still gets its shutdown.
	m_levelRunning = true;
	ObserveEvents(); // events declared since the game started
	m_pendingLoad = save;
	const bool transition = m_transition.save != nullptr;
	// Said before the server reads it, since the server's reader may stop the program.
	if (!fault.what.empty())
	{
		m_lastError = entShown + " is damaged: " + fault.what + " at line " + std::to_string(fault.line);
		Warning("qvhost: %s\n", m_lastError.c_str());
		m_lastErrorSaid = true;
	}
	bool started =
		m_server->LevelInit(m_mapName.c_str(), text.c_str(), transition ? m_transition.fromMap.c_str() : nullptr,
							transition ? m_transition.landmark.c_str() : nullptr, save != nullptr || transition, false);
	m_pendingLoad = nullptr;
	if (!started || !fault.what.empty() || !m_loadDamage.empty())
	{
		EndLevel();
		if (fault.what.empty())
			m_lastError = "the level failed to start";
		return false;
	}
	m_server->ServerActivate(m_services->engine.m_edicts.data(), m_services->engine.GetEntityCount(),
							 m_globals.maxClients);
	// A level's ticks count from its first start: a loaded one goes on at the tick it was saved
	// at, and its script with it.
	m_levelStartTick = save ? m_globals.tickcount - save->tick : m_globals.tickcount;
	LoadCommandScript();
	const int relaySlot = m_options.relay ? m_globals.maxClients : 0;
	if (m_options.connectClients)
	{
		for (int i = 1; i <= m_globals.maxClients; ++i)
			if (i != relaySlot)
				m_services->clients.Connect(i, i == 1 ? "Player" : ("Player" + std::to_string(i)).c_str());
	}
	if (relaySlot)
		StartRelay(relaySlot);
	if (m_client)
	{
		m_services->input.StartLevel();
		m_services->engineClient.m_levelName = "maps/" + m_mapName + ".bsp";
		m_services->engineClient.m_mapEntities = text;
		m_services->engineClient.LoadLevelData(m_services->gui.FileSystem(), m_mapName, text);
		m_services->engineClient.m_connected = true;
		// The engine draws its loading picture until the level has started.
		m_services->engineClient.m_loading = true;
		m_services->engineClient.m_netChannel.Reset();
		m_services->engineClient.m_netChannel.m_latency =
			static_cast<float>(m_options.lag) * m_globals.interval_per_tick;
		m_client->LevelInitPreEntity(m_mapName.c_str());
		// Without --input the host's own script drives client 1: the client makes no command the
		// server runs, so there is nothing to predict (this follows the client's own choice).
		if (m_prediction && !m_services->clients.IsLibraryDriven(1))
			HostConsole().AddText("cl_predict 0\n");
		// What the client asked the console for while its level started (its own choice of
		// "cl_predict" among it) runs before the level's first snapshot reaches it, so the
		// first packet does not predict with a setting the client has already turned off.
		HostConsole().Execute();
		CHostStringTables& tables = m_services->stringTables;
		for (int32_t i = 0; i < tables.GetNumTables(); ++i)
			m_client->InstallStringTableCallback(tables.GetTable(i)->GetTableName());
		// The level's first snapshot reaches the client before its level start ends.
		m_services->clients.Snapshot();
		m_updateArrived = false;
		m_lastAcknowledged = m_services->clients.LastQueuedCommandRun(1);
		if (m_prediction)
			m_prediction->OnReceivedUncompressedPacket();
		RunNetworkUpdate();
		m_services->engineClient.m_inGame = true;
		m_client->LevelInitPostEntity();
		m_services->engineClient.m_loading = false;
		// A saved game's client share comes back once the client holds the level's entities and its
		// physics world, which the share's physics block makes its objects in.
		if (save && !RestoreClientShare(*save))
		{
			EndLevel();
			return false;
		}
		// The server's environment comes first; a second one is the client's own world.
		if (CHostPhysicsEnvironment* clientWorld = m_services->physics.Environment(1))
			DevMsg(2, "qvhost: client physics: environment created, %d static objects\n",
				   clientWorld->StaticObjectCount());
	}
	m_levelStarted = true;
	return true;
}

void CQvHost::RunTicks(int count)
{
	for (int i = 0; i < count && m_levelRunning; ++i)
	{
		++m_globals.tickcount;
		++m_globals.framecount;
		m_globals.frametime = m_globals.interval_per_tick;
		m_globals.curtime = static_cast<float>(m_globals.tickcount) * m_globals.interval_per_tick;
		m_globals.realtime = m_globals.curtime;
		Plat_SetClockOverride(true, m_globals.curtime);
		// The processor clock stands still through the tick too: the game's real-time budgets
		// (an NPC's tasks per think) then cut nothing short on a busy machine, and a run
		// does the same work under load as on an idle machine.
		Plat_SetCPUTicksOverride(true, static_cast<int64_t>(m_globals.tickcount) * 1000000);
		using Clock = std::chrono::steady_clock;
		const Clock::time_point serverStart = Clock::now();
		RunCommandScript(LevelTick());
		m_services->clients.SendCommands();
		m_server->GameFrame(true);
		m_server->PreClientUpdate(true);
		m_services->debugOverlay.EndFrame(m_globals.tickcount);
		const Clock::time_point snapshotStart = Clock::now();
		m_services->clients.Snapshot();
		const Clock::time_point snapshotEnd = Clock::now();
		m_tickTimes.server += std::chrono::duration<double>(snapshotStart - serverStart).count();
		m_tickTimes.snapshot += std::chrono::duration<double>(snapshotEnd - snapshotStart).count();
		++m_tickTimes.ticks;
		LogCommands();
		ReportPlayers(LevelTick());
		m_gameClients->PostClient();
		HostConsole().Execute();
		FirePendingEvents();
		if (!m_services->engine.m_levelChange.map.empty())
		{
			CHostEngineServer::LevelChange change = m_services->engine.m_levelChange;
			m_services->engine.m_levelChange = {};
			if (!ChangeLevel(change.map, change.landmark))
				Warning("qvhost: %s\n", m_lastError.c_str());
			continue;
		}
		if (m_client)
		{
			QueueServerMessages();
			// The client's clock runs from the last tick to this one in even steps.
			const int frames = m_options.clientFrames > 0 ? m_options.clientFrames : 1;
			const Clock::time_point clientStart = Clock::now();
			for (int frame = 1; frame <= frames && m_levelRunning; ++frame)
			{
				const float step = m_globals.interval_per_tick / static_cast<float>(frames);
				RunClientFrame(m_globals.curtime - m_globals.interval_per_tick + step * static_cast<float>(frame), step,
							   frame == 1);
				HostConsole().Execute();
			}
			m_tickTimes.client += std::chrono::duration<double>(Clock::now() - clientStart).count();
		}
		else if (!m_options.keepRecords)
			m_services->clients.Messages().clear(); // no client library takes them
	}
	Plat_SetClockOverride(false, 0.0);
	Plat_SetCPUTicksOverride(false, 0);
}

void CQvHost::QueueUserMessage(int index, const std::vector<uint8_t>& payload)
{
	m_pendingMessages.push_back(PendingMessage{index, payload, 0, {}});
}

void CQvHost::QueueServerMessages()
{
	std::vector<HostUserMessage>& sent = m_services->clients.Messages();
	if (m_messagesHandedOver > sent.size()) // a test cleared the record
		m_messagesHandedOver = 0;
	for (; m_messagesHandedOver < sent.size(); ++m_messagesHandedOver)
	{
		const HostUserMessage& message = sent[m_messagesHandedOver];
		if (message.type >= 0 && std::count(message.recipients.begin(), message.recipients.end(), 1))
			m_pendingMessages.push_back(PendingMessage{message.type, message.bytes, 0, message.name});
		// An entity message goes to client 1's entity of that index.
		else if (message.type < 0 && message.name.rfind("entity ", 0) == 0)
			m_pendingMessages.push_back(PendingMessage{-1, message.bytes, atoi(message.name.c_str() + 7), {}});
	}
	// Tests read the record's recent end; the older half of what was handed over goes,
	// so a long run's memory stays flat. Without records nothing is kept once handed over.
	constexpr size_t kKeptMessages = 4096;
	if (!m_options.keepRecords)
	{
		sent.clear();
		m_messagesHandedOver = 0;
	}
	else if (m_messagesHandedOver >= kKeptMessages)
	{
		const size_t dropped = m_messagesHandedOver - kKeptMessages / 2;
		sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(dropped));
		m_messagesHandedOver -= dropped;
	}
}

void CQvHost::RunClientFrame() { RunClientFrame(m_globals.curtime, m_globals.interval_per_tick, true); }

void CQvHost::RunNetworkUpdate()
{
	// The commands of client 1 the server has run since the last update.
	const int acknowledged = m_services->clients.LastQueuedCommandRun(1);
	const int newlyAcknowledged = std::max(0, acknowledged - m_lastAcknowledged);
	m_lastAcknowledged = acknowledged;
	m_lastUpdateTick = m_globals.tickcount;
	m_client->FrameStageNotify(FRAME_NET_UPDATE_START);
	if (m_prediction)
		m_prediction->PreEntityPacketReceived(newlyAcknowledged, m_globals.tickcount);
	m_services->entityUpdates.ReadPacket();
	m_client->FrameStageNotify(FRAME_NET_UPDATE_POSTDATAUPDATE_START);
	m_services->entityUpdates.ApplyPostDataUpdates();
	m_client->FrameStageNotify(FRAME_NET_UPDATE_POSTDATAUPDATE_END);
	// The packet's temporary entities follow its entities.
	m_services->entityUpdates.ReadTempEntities(m_globals.curtime);
	m_client->FrameStageNotify(FRAME_NET_UPDATE_END);
	if (m_prediction)
		m_prediction->PostNetworkDataReceived(newlyAcknowledged);
	m_updateArrived = true;
}

void CQvHost::RunClientFrame(float clientTime, float frameTime, bool packetArrives)
{
	ClientGlobals& g = m_clientGlobals;
	g.frametime = g.absoluteframetime = frameTime;
	g.curtime = g.realtime = clientTime;
	g.tickcount = m_globals.tickcount;
	g.interval_per_tick = m_globals.interval_per_tick;
	++g.framecount;
	CHostEngineClient& engineClient = m_services->engineClient;
	engineClient.m_time = clientTime;
	if (packetArrives)
		engineClient.m_lastTimeStamp = m_globals.curtime; // this tick's packet has just arrived

	RunInputStep(packetArrives, frameTime);
	m_client->FrameStageNotify(FRAME_START);
	if (packetArrives)
		RunNetworkUpdate();
	// Only the client library's own commands reach the server to be acknowledged.
	if (m_prediction && m_services->clients.IsLibraryDriven(1))
		m_prediction->Update(m_lastUpdateTick, m_updateArrived, m_lastAcknowledged, m_commandSequence);
	// Each handler reads its own message's bytes, from the first.
	std::vector<PendingMessage> messages;
	messages.swap(m_pendingMessages);
	int userMessageBytes = 0;
	for (PendingMessage& message : messages)
	{
		// The buffer goes by the message's name, so what its reader reports names the message.
		CBitBufferReader reader(message.name.empty() ? "user message" : message.name.c_str(), message.payload.data(),
								static_cast<int32_t>(message.payload.size()));
		if (message.index < 0)
		{
			if (IClientNetworkable* networkable = m_clientEntityList->NetworkableAtIndex(message.entity))
			{
				// An entity's message goes by its class's name.
				if (ClientClass* clientClass = networkable->GetClientClass())
					reader.SetDebugName(clientClass->m_pNetworkName);
				networkable->ReceiveMessage(0, reader);
			}
			continue;
		}
		m_client->DispatchUserMessage(message.index, reader);
		userMessageBytes += static_cast<int>(message.payload.size());
	}
	QAngle crosshair;
	if (m_services->engine.TakeCrosshairAngle(engineClient.GetLocalPlayer(), crosshair))
		m_client->SetCrosshairAngle(crosshair);
	if (packetArrives)
	{
		// The tick's packet: its entities, its user messages and a header.
		CHostNetChannel::GroupBytes bytes{};
		bytes[IConnectionStats::ENTITIES] = (m_services->entityUpdates.PacketBits() + 7) / 8;
		bytes[IConnectionStats::USERMESSAGES] = userMessageBytes;
		bytes[IConnectionStats::OTHER] = kPacketHeaderBytes;
		engineClient.m_netChannel.AddPacket(IConnectionStats::FLOW_INCOMING, clientTime, bytes);
	}
	// The overlay's texts are placed through client 1's view.
	CHostDebugOverlay& overlay = m_services->debugOverlay;
	overlay.m_time = clientTime;
	m_services->gui.GetScreenSize(overlay.m_screenWide, overlay.m_screenTall);
	if (IClientEntity* player = m_clientEntityList->ClientEntityAtIndex(engineClient.GetLocalPlayer()))
	{
		const Vector& origin = player->GetRenderOrigin();
		const float eyes[3] = {origin.x, origin.y, origin.z + kEyeHeight};
		for (int i = 0; i < 3; ++i)
			overlay.m_viewOrigin[i] = eyes[i];
	}
	overlay.m_viewAngles[0] = engineClient.m_cullAngles.x;
	overlay.m_viewAngles[1] = engineClient.m_cullAngles.y;
	overlay.m_viewAngles[2] = engineClient.m_cullAngles.z;
	m_client->HudUpdate(true);
	m_client->FrameStageNotify(FRAME_RENDER_START);
	vrect_t screen;
	m_services->gui.GetScreenSize(screen.width, screen.height);
	m_services->render.modelRender.BeginFrame(clientTime);
	m_services->voices.FillMouths(m_clientEntityList, clientTime);
	m_services->render.renderView.brushDraws.clear();
	m_services->render.renderView.BeginFrame();
	m_services->render.renderView.changedLights.clear();
	m_services->render.effects.time = clientTime;
	m_services->materials.BeginFrame(g.framecount);
	m_services->gui.Surface().BeginWorldFrame();
	m_services->materials.m_screenWide = screen.width;
	m_client->View_Render(&screen);
	if (m_options.printViews)
	{
		for (const std::string& line : m_services->render.renderView.ViewLines(g.framecount))
			Msg("%s\n", line.c_str());
		for (const std::string& line : m_services->render.shadowMgr.ShadowLines())
			Msg("%s\n", line.c_str());
	}
	if (m_options.printDraws)
	{
		for (const std::string& line : m_services->materials.DrawLines())
			Msg("%s\n", line.c_str());
		for (const std::string& line : m_services->render.modelRender.ModelLines(g.framecount))
			Msg("%s\n", line.c_str());
		for (const std::string& line : m_services->render.effects.LightLines(g.framecount))
			Msg("%s\n", line.c_str());
		for (const std::string& line : m_services->gui.Surface().WorldPanelLines(g.framecount))
			Msg("%s\n", line.c_str());
		for (const std::string& line : m_services->render.effects.TakeDecalLines(g.framecount))
			Msg("%s\n", line.c_str());
	}
	else
		m_services->render.effects.shots.clear();
	m_services->gui.SetTime(clientTime);
	m_services->materials.m_panelSpace = true;
	m_services->gui.RunFrame();
	m_services->materials.m_panelSpace = false;
	// Developer 2 watches the screen: what the client showed, drew and hid this frame.
	if (GetDeveloperLevel() >= 2)
		for (const std::string& line : m_services->gui.ReportChanges())
			Msg("%s\n", line.c_str());
	m_client->FrameStageNotify(FRAME_RENDER_END);
	if (m_options.printNet)
		PrintClientEntities();
}

bool CQvHost::LoadInputScript()
{
	if (m_options.inputScript.empty())
		return true;
	if (m_options.serverOnly)
	{
		Warning("qvhost: --input plays the client library's input, which --server-only does not load; "
				"%s is not played\n",
				m_options.inputScript.c_str());
		return true;
	}
	std::string text, shownPath;
	if (!ReadGameText(m_options.inputScript, text, shownPath))
	{
		m_lastError = "no input script " + m_options.inputScript + " in the game folder " + Describe(m_options.gameDir);
		return false;
	}
	HostInputScript script;
	ParseHostInputScript(text, shownPath, script);
	m_services->input.SetScript(script);
	// The script's joystick is plugged in before the client looks for one.
	m_services->input.RunInitEvents();
	return true;
}

void CQvHost::RunInputStep(bool firstFrameOfTick, float frameTime)
{
	CHostInput& input = m_services->input;
	input.RunFrameEvents();
	const bool active = input.Active();
	if (!firstFrameOfTick)
	{
		m_client->ExtraMouseSample(frameTime, active);
		return;
	}
	m_client->HudProcessInput(active);
	m_client->IN_Accumulate();
	const int sequence = ++m_commandSequence;
	m_client->CreateMove(sequence, m_globals.interval_per_tick, active);
	m_commandPacketBytes = 0;
	if (!m_options.inputScript.empty() && !m_options.replayCmds)
		QueueClientCommands(sequence);
	// The tick's command packet: the commands the client wrote, if any, and a header.
	CHostNetChannel::GroupBytes bytes{};
	bytes[IConnectionStats::OTHER] = kPacketHeaderBytes + m_commandPacketBytes;
	m_services->engineClient.m_netChannel.AddPacket(IConnectionStats::FLOW_OUTGOING, m_clientGlobals.curtime, bytes);
}

void CQvHost::QueueClientCommands(int newest)
{
	uint8_t data[4096];
	CBitBufferWriter writer(data, sizeof(data));
	int from = -1, count = 0;
	for (int number = std::max(1, newest - 2); number <= newest; ++number, ++count)
	{
		if (!m_client->WriteUsercmdDeltaToBuffer(&writer, from, number, number == newest))
		{
			Warning("qvhost: client 1's command %d did not fit its packet; the packet is not sent\n", newest);
			return;
		}
		from = number;
	}
	m_commandPacketBytes = writer.GetNumBytesWritten();
	m_services->clients.QueuePacket(1, std::vector<uint8_t>(data, data + writer.GetNumBytesWritten()),
									writer.GetNumBitsWritten(), count, newest);
}

void CQvHost::PrintClientEntities()
{
	const int highest = m_clientEntityList->GetHighestServerIndex();
	for (int index = 0; index <= highest; ++index)
	{
		IClientEntity* entity = m_clientEntityList->ClientEntityAtIndex(index);
		if (!entity)
			continue;
		ClientClass* clientClass = entity->GetClientClass();
		const Vector& origin = entity->GetRenderOrigin();
		// The local player's posture and medium, as its client was last sent them.
		std::string posture;
		if (index == m_services->engineClient.GetLocalPlayer())
		{
			CHostClients& clients = m_services->clients;
			auto value = [&](const char* path)
			{
				const std::string text = clients.Value(index, index, path);
				return text.empty() ? std::string("-") : text;
			};
			const std::string flags = clients.Value(index, index, "m_fFlags");
			char text[160];
			snprintf(text, sizeof(text), " flags 0x%x ducked %s ducking %s water %s movetype %s",
					 static_cast<unsigned>(std::strtoul(flags.c_str(), nullptr, 10)),
					 value("localdata.m_Local.m_bDucked").c_str(), value("localdata.m_Local.m_bDucking").c_str(),
					 value("localdata.m_nWaterLevel").c_str(), value("movetype").c_str());
			posture = text;
		}
		Msg("client: frame %d time %.4f entity %d %s origin %g %g %g%s%s\n", m_clientGlobals.framecount,
			m_clientGlobals.curtime, index, clientClass ? clientClass->m_pNetworkName : "?", origin.x, origin.y,
			origin.z, posture.c_str(), entity->IsDormant() ? " dormant" : "");
	}
}

void CQvHost::StartRelay(int slot)
{
	m_services->engine.m_relayClient = slot;
	if (!m_services->clients.Connect(slot, "KRTV", true))
		return;
	g_relayServer.slot = slot - 1;
	g_relayServer.tick = &m_globals.tickcount;
	g_relayServer.watcher = m_client ? &m_services->gameEvents : nullptr;
	// The client library watches the relay stream: its view follows the director's camera.
	m_services->engineClient.m_broadcastRelay = m_client != nullptr;
	if (m_relayDirector)
		m_relayDirector->SetRelayServer(&g_relayServer);
	else
		Warning("qvhost: the server has no broadcast director (%s); the relay shows nothing\n",
				QV_VERSION_KRTV_DIRECTOR);
}

void CQvHost::EndLevel()
{
	if (!m_levelRunning)
		return;
	m_levelRunning = false;
	if (m_client)
	{
		const int environments = m_services->physics.GetActiveEnvironmentCount();
		m_services->engineClient.m_inGame = m_services->engineClient.m_connected = false;
		m_client->LevelShutdown();
		m_services->materials.ReleaseProxies();
		if (environments > 1 && m_services->physics.GetActiveEnvironmentCount() < environments)
			DevMsg(2, "qvhost: client physics: environment destroyed\n");
	}
	m_services->entityUpdates.Clear();
	m_services->voices.StopAll(); // the next level's entities are not this one's speakers
	if (m_relayDirector && m_relayDirector->HasRelayServer())
		m_relayDirector->SetRelayServer(nullptr);
	m_services->engine.m_relayClient = 0;
	m_services->engineClient.m_broadcastRelay = false;
	m_services->clients.DisconnectAll("Server shutting down");
	m_server->LevelShutdown();
}

void CQvHost::Shutdown()
{
	// The client takes its sprite records back while it still runs.
	m_services->modelInfo.SetSpriteClient(nullptr);
	if (m_server)
	{
		EndLevel();
		if (m_client && m_clientInitDone)
			m_client->Shutdown();
		if (m_gameStarted)
			m_server->GameShutdown();
		if (m_dllInitDone)
			m_server->DLLShutdown();
	}
	m_levelStarted = false;
	m_gameStarted = m_dllInitDone = m_clientInitDone = false;
	m_server = nullptr;
	m_client = nullptr;
	m_clientEntityList = nullptr;
	m_prediction = nullptr;
	m_services->clients.SetEntityUpdates(nullptr);
	m_services->clients.SetLibraryDriven(1, false);
	m_services->entityUpdates.Detach();
	m_services->input.Detach();
	m_services->engineClient.m_keyEventHandler = nullptr;
	m_services->engineClient.m_serverCommandHandler = nullptr;
	m_pendingMessages.clear();
	m_pendingEvents.clear();
	m_messagesHandedOver = 0;
	m_services->engine.SetTouchServices(nullptr, nullptr);
	if (m_options.editor)
		Plat_SetEditorMessageHandler(nullptr);
	m_gameClients = nullptr;
	m_gameEnts = nullptr;
	m_services->clients.Detach();
	// The libraries' variables, listeners and material proxies die with them.
	m_services->materials.SetProxyFactory(nullptr);
	HostCvar().UnregisterFlagged(kServerLibraryFlag | kClientLibraryFlag);
	StopObservingEvents();
	m_services->gameEvents.Reset();
	HostConsole().Reset();
	for (void** module : {&m_clientModule, &m_module})
	{
		if (*module)
			dlclose(*module);
		*module = nullptr;
	}
}

bool CQvHost::CheckGameFolder()
{
	// Without these the libraries would fail later with less to say about why.
	const std::string& dir = m_options.gameDir;
	struct stat info;
	if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
	{
		m_lastError = "the game folder " + Describe(dir) +
					  " does not exist; run from the repository root or give one with --game DIR";
		return false;
	}
	std::string events = dir + "/resource/gameevents.res";
	if (stat(events.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
	{
		m_lastError = "the game folder " + Describe(dir) + " has no resource/gameevents.res; is it a game folder?";
		return false;
	}
	return true;
}

void CQvHost::RunTicksWithProgress(int count)
{
	using Clock = std::chrono::steady_clock;
	const auto interval = std::chrono::seconds(5);
	auto nextReport = Clock::now() + interval;
	for (int done = 0; done < count; ++done)
	{
		RunTicks(1);
		if (Clock::now() < nextReport)
			continue;
		nextReport += interval;
		fprintf(stderr, "qvhost: tick %d of %d (%.2f s of game time)\n", done + 1, count,
				(done + 1) * m_globals.interval_per_tick);
	}
}

void CQvHost::ReportLevelStart()
{
	Msg("qvhost: %s started level %s at %.1f ticks per second (%g s a tick)\n", m_server->GetGameDescription(),
		m_mapName.c_str(), 1.0 / m_globals.interval_per_tick, m_globals.interval_per_tick);
	ReportGameRules();
}

void CQvHost::ReportGameRules()
{
	// What the engine tells each client to create, with the skill the console holds.
	IStringTable* table = m_services->stringTables.FindTable("GameRulesCreation");
	int index = table ? table->FindStringIndex("classname") : INVALID_STRING_INDEX;
	if (index == INVALID_STRING_INDEX)
		return;
	int32_t length = 0;
	const char* name = static_cast<const char*>(table->GetStringUserData(index, &length));
	if (!name || length <= 0)
		return;
	ConVar* skill = HostCvar().FindVar("skill");
	Msg("qvhost: game rules %.*s, skill %s\n", static_cast<int>(strnlen(name, static_cast<size_t>(length))), name,
		skill ? skill->GetString() : "-");
}

void CQvHost::ReportUnmodelled()
{
	// Known gaps, not faults: one line for a developer, nothing for anyone else.
	const std::vector<std::string>& unmodelled = m_services->entityUpdates.Unmodelled();
	if (unmodelled.empty())
		return;
	std::string text;
	for (const std::string& gap : unmodelled)
		text += (text.empty() ? "" : "; ") + gap;
	DevMsg("qvhost: the client does not model these yet, so their updates are skipped: %s\n", text.c_str());
}

int CQvHost::Run(const HostOptions& options)
{
	// Variable settings reach the console before the library registers them;
	// commands such as "ent_fire" need the level's entities, so all run once it started.
	m_options = options;
	m_commandsAfterLevel = true;
	bool ok = CheckGameFolder() && Load(options) && StartGame() &&
			  (options.loadName.empty() ? StartLevel(options.map) : LoadGame(options.loadName));
	m_commandsAfterLevel = false;
	if (ok)
	{
		// The level is said first, so what the command line's commands print follows it.
		ReportLevelStart();
		RunCommandLine();
		auto start = std::chrono::steady_clock::now();
		RunTicksWithProgress(options.ticks);
		double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		// What was run, not the clock: a loaded game's clock starts where the save left it.
		Msg("qvhost: ran %d tick%s (%.2f s of game time) in %.2f s\n", options.ticks, options.ticks == 1 ? "" : "s",
			options.ticks * m_globals.interval_per_tick, wall);
		ReportUnmodelled();
		if (!options.saveName.empty())
			ok = SaveGame(options.saveName);
		if (!options.topviewPath.empty())
		{
			// The command line refuses --topview with --server-only; a caller of its own is told the same.
			if (!m_client)
			{
				m_lastError = "--topview: no client runs, so there is no view to picture";
				ok = false;
			}
			else
			{
				std::string path = options.topviewPath.find('/') == std::string::npos
									   ? (options.binDir.empty() ? "." : options.binDir) + "/shots/" + options.topviewPath
									   : options.topviewPath;
				HostTopViewExtras extras;
				extras.shadows = &m_services->render.shadowMgr;
				extras.draws = &m_services->materials.Draws();
				if (HostWriteTopView(path.c_str(), m_services->engineClient.Leaves(), m_services->trace.World(),
									 m_services->render.renderView.views, extras))
					Msg("qvhost: wrote the top view to %s\n", path.c_str());
				else
				{
					m_lastError = "--topview: the picture " + path + " was not written";
					ok = false;
				}
			}
		}
		if (!options.shotPath.empty())
		{
			if (!m_client)
			{
				m_lastError = "--shot: no client runs, so there is no screen to write";
				ok = false;
			}
			else
			{
				// A bare name joins the other pictures beside the program.
				std::string path = options.shotPath.find('/') == std::string::npos
									   ? (options.binDir.empty() ? "." : options.binDir) + "/shots/" + options.shotPath
									   : options.shotPath;
				CHostMaterialSystem& materials = m_services->materials;
				CHostModelRender& models = m_services->render.modelRender;
				CGuiSurface& surface = m_services->gui.Surface();
				auto paintDraws = [&materials, &models, &surface](CGuiRaster& raster)
				{
					HostPaintDraws(raster, materials);
					HostPaintModels(raster, materials, models);
					HostPaintWorldPanels(raster, materials, surface);
				};
				if (m_services->gui.WriteScreenshot(path.c_str(), paintDraws))
					Msg("qvhost: wrote the client's screen to %s\n", path.c_str());
				else
				{
					// The picture asked for is the run's result: without it the run failed.
					m_lastError = "--shot: the picture " + path + " was not written";
					ok = false;
				}
			}
		}
	}
	// The libraries keep their statistics, caches and the muted players at shutdown; a
	// run that never started a level has nothing to keep and leaves no files behind,
	// not even the folders it made for them.
	const bool keepNothing = !m_levelStarted;
	HostFileSystem().SetWritesDiscarded(keepNothing);
	Shutdown();
	HostFileSystem().SetWritesDiscarded(false);
	if (keepNothing)
		for (const std::string& folder : m_madeFolders)
			rmdir(folder.c_str()); // only while still empty
	m_madeFolders.clear();
	if (!ok)
	{
		if (!m_lastErrorSaid)
			Warning("qvhost: %s\n", m_lastError.c_str());
		return 1;
	}
	return 0;
}

// --- command scripts ---------------------------------------------------------------------

int CQvHost::LevelTick() const { return m_globals.tickcount - m_levelStartTick; }

void CQvHost::SetCommandScript(const std::string& text, const std::string& fileName)
{
	*m_commandScript = HostCmdRun();
	m_commandScript->fileName = fileName;
	ParseHostCmdScript(text, fileName, m_globals.maxClients, m_commandScript->script);
	// The script goes on where the level is: its next tick is the level's next.
	for (int player = 1; player <= m_commandScript->script.highestPlayer && player <= 32; ++player)
		m_commandScript->players[player].Resume(m_commandScript->script, player, LevelTick() + 1);
}

void CQvHost::LoadCommandScript()
{
	std::string text, shownPath;
	if (!ReadGameText("maps/" + m_mapName + ".cmds", text, shownPath))
	{
		*m_commandScript = HostCmdRun();
		return;
	}
	SetCommandScript(text, shownPath);
	DevMsg("qvhost: %s: %d command line%s, %d report%s\n", shownPath.c_str(),
		   static_cast<int>(m_commandScript->script.lines.size()), m_commandScript->script.lines.size() == 1 ? "" : "s",
		   static_cast<int>(m_commandScript->script.reports.size()),
		   m_commandScript->script.reports.size() == 1 ? "" : "s");
}

bool CQvHost::RunPhysicsCommand(const std::vector<std::string>& args)
{
	if (strcasecmp(args[0].c_str(), "host_physics_refuse_spheres") != 0)
		return false;
	char* end = nullptr;
	long count = args.size() == 2 ? std::strtol(args[1].c_str(), &end, 10) : -1;
	if (args.size() != 2 || *end != '\0' || count < 0 || count > 1000000)
	{
		Warning("usage: host_physics_refuse_spheres N (the physics refuses the next N spheres)\n");
		return true;
	}
	m_services->physics.RefuseSpheres(static_cast<int>(count));
	return true;
}

void CQvHost::RunCommandScript(int tick)
{
	HostCmdRun& run = *m_commandScript;
	CHostClients& clients = m_services->clients;
	for (const HostCmdLine& line : run.script.lines)
	{
		if (line.command.empty() || line.first != tick || !clients.IsConnected(line.player))
			continue;
		if (!line.setinfoName.empty())
			clients.SetConVar(line.player, line.setinfoName.c_str(), line.command.c_str());
		else
			clients.RunClientCommand(line.player, line.command);
	}
	for (int player = 1; player <= run.script.highestPlayer && player <= m_globals.maxClients; ++player)
	{
		// A client the client library drives (--input) sends its own commands.
		if (!clients.IsConnected(player) || clients.IsFake(player) || clients.IsLibraryDriven(player))
			continue;
		HostCmdTick step;
		run.players[player].Step(run.script, player, tick, step);
		CUserCmd& command = clients.NextCommand(player);
		command.forwardMove = step.forward;
		command.sideMove = step.side;
		command.upMove = step.up;
		command.viewAngles.Init(step.angles[0], step.angles[1], step.angles[2]);
		command.buttons = step.buttons;
		command.impulse = static_cast<uint8_t>(step.impulse);
		command.throwStrength = step.throwStrength;
		command.throwOrigin.Init(step.throwOrigin[0], step.throwOrigin[1], step.throwOrigin[2]);
		command.strikeVector.Init(step.strikeVector[0], step.strikeVector[1], step.strikeVector[2]);
		command.cameraOrigin.Init(step.cameraOrigin[0], step.cameraOrigin[1], step.cameraOrigin[2]);
	}
}

void CQvHost::KeepCommandLog(bool keep)
{
	m_keepCommandLog = keep;
	m_services->clients.KeepSentCommands(keep);
	m_services->clients.TakeSentCommands(1);
}

void CQvHost::LogCommands()
{
	if (!m_keepCommandLog)
		return;
	HostPlayerReading after;
	ReadPlayer(1, after);
	for (const CUserCmd& command : m_services->clients.TakeSentCommands(1))
		m_commandLog.push_back(HostCommandRecord{LevelTick(), command, after});
}

bool CQvHost::ReadPlayer(int client, HostPlayerReading& out)
{
	out = HostPlayerReading();
	if (!m_playerInfo || client < 1 || client > m_globals.maxClients || !m_services->clients.IsConnected(client))
		return false;
	EdictSlot* edict = m_services->engine.PEntityOfEntIndex(client);
	IPlayerInfo* info = edict ? m_playerInfo->GetPlayerInfo(edict) : nullptr;
	if (!info)
		return false;
	const Vector origin = info->GetAbsOrigin();
	const Vector mins = info->GetPlayerMins(), maxs = info->GetPlayerMaxs();
	for (int i = 0; i < 3; ++i)
	{
		out.origin[i] = origin[i];
		// The velocity as the player's own client last received it.
		std::string text =
			m_services->clients.Value(client, client, "localdata.m_vecVelocity[" + std::to_string(i) + "]");
		out.velocity[i] = text.empty() ? 0.0f : std::strtof(text.c_str(), nullptr);
	}
	out.hull = maxs.z - mins.z;
	return true;
}

void CQvHost::ReportPlayers(int tick)
{
	const std::vector<int>& reports = m_commandScript->script.reports;
	if (!std::binary_search(reports.begin(), reports.end(), tick))
		return;
	for (int client = 1; client <= m_globals.maxClients; ++client)
	{
		HostPlayerReading r;
		if (!ReadPlayer(client, r))
			continue;
		Msg("report tick %d player %d origin %.2f %.2f %.2f velocity %.2f %.2f %.2f hull %.2f\n", tick, client,
			r.origin[0], r.origin[1], r.origin[2], r.velocity[0], r.velocity[1], r.velocity[2], r.hull);
	}
}
