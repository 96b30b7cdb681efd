/*
 * Connects the engine to the server's game code: calls on g_ServerGameDLL are passed on to the
 * entity list, game systems, event queue and save handlers. DLLInit fills the interface globals
 * that later methods use without a null check, so it has to succeed first. A level then goes
 * through LevelInit, ServerActivate, its frames and LevelShutdown. While a saved level loads,
 * g_bRestoring holds back ServerActivate and GameFrame until EndRestoreEntities has notified the
 * restored entities, cleared the flag and activated the level itself.
 */
#include "server/world/maprules.h"
#include "server/entry/server_game.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brodel1/containers/utlvector.h"
#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/game_events.h"
#include "platform/engine/stringtable.h"
#include "platform/engine/saverestoredata.h"
#include "platform/engine/soundscripts.h"
#include "platform/quenlib/commandline.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_saverestore.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/ai_navigation/ai_networkdisplay.h"
#include "server/ai_navigation/ai_nodeedit.h"
#include "server/ai_behaviors/speech/ai_responsesystem.h"
#include "server/nav_mesh/nav_mesh.h"
#include "server/animation/baseanimating.h"
#include "shared/effects/env_wind_shared.h"
#include "server/sound/soundemittersystem.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entity/entitysaverestore.h"
#include "server/entity/eventqueue.h"
#include "server/entity/globalstate.h"
#include "server/entity/modelsoundscache.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_blockset.h"
#include "server/entity/sendprop.h"
#include "server/entry/convar_accessor.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/entity_debug_commands.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "shared/entry/gamesystem.h"
#include "server/entry/krtv_director.h"
#include "server/entry/mapentities.h"
#include "server/entry/stringtable_saverestore.h"
#include "server/entry/timedeventmgr.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/physics/ragdoll_prop.h"
#include "server/player/gamerules.h"
#include "server/player/player_frame.h"
#include "brodel1/studio/combinedmodel.h"
#include "server/scenes/scenecache.h"
#include "server/world/templates.h"
#include "server/world/trigger_changelevel.h"

CServerGameDLL g_ServerGameDLL;
QV_INTERFACE_GLOBAL(CServerGameDLL, IServerGameLibrary, QV_VERSION_SERVER_GAME, g_ServerGameDLL);

// These stay null until CreateNetworkStringTables runs, which is why the material helpers and the
// message of the day test them before use.
IStringTable* g_pStringTableEffectDispatch = nullptr;
IStringTable* g_pStringTablePanexScreen = nullptr;
IStringTable* g_pStringTableMaterials = nullptr;
IStringTable* g_pStringTableInfoPanel = nullptr;

// Both point at variables looked up in DLLInit. A missing "developer" is tolerated and tested at
// each use; a missing "sv_cheats" stops start-up.
ConVar* g_pDeveloper = nullptr;
ConVar* sv_cheats = nullptr;

namespace
{
void MotdFileChanged(ConVar* var, const char* oldValue);

ConVar sv_autosave("sv_autosave", "1", 0,
				   "Set to 1 to save game on level transition. Does not affect autosave triggers.");
ConVar sv_showhitboxes("sv_showhitboxes", "-1", 0x4000,
					   "Send server-side hitboxes for specified entity to client (NOTE:  this uses lots of "
					   "bandwidth, use on listen server only).");
ConVar sv_massreport("sv_massreport", "0");
ConVar trace_report("trace_report", "0");
ConVar motdfile("motdfile", "motd.txt", 0, "The MOTD file to load.", MotdFileChanged);
ConVar sv_unlockedchapters("sv_unlockedchapters", "1", 0x80);
ConVar sv_alternateticks("sv_alternateticks", "0", 0x40,
						 "If set, server only simulates entities on alternate ticks.\n");

InterfaceFactoryFn g_engineFactory = nullptr;
// Set by BeginRestoreEntities and cleared by EndRestoreEntities; between the two, frames and
// activation are skipped.
bool g_bRestoring = false;
// Set by a frame that ran with doubled time, so that the next call returns without simulating.
bool g_bSkipAlternateTick = false;
bool g_bNewUnit = false;
// Handles, not pointers: an entity deleted before EndRestoreEntities then reads as null instead of
// dangling.
CUtlVector<EHANDLE> g_RestoredEntities;

struct ChapterRow
{
	const char* mapPrefix;
	const char* titleToken;
};
// Searched from the top, and the first prefix that matches wins, so a longer prefix has to stand
// above a shorter one it begins with.
const ChapterRow kChapters[] = {
	{"Office1", "#Quorvane_Chapter1_Title"},
	{"city", "#Quorvane_Chapter2_Title"},
	{"Office2", "#Quorvane_Chapter3_Title"},
};

const ChapterRow* FindChapter(const char* mapName)
{
	for (const ChapterRow& row : kChapters)
	{
		// Compares just the prefix's length and ignores case, so "City_03" matches "city".
		if (Q_strnicmp(mapName, row.mapPrefix, static_cast<int>(strlen(row.mapPrefix))) == 0)
			return &row;
	}
	return nullptr;
}

const char* MapName() { return g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : ""; }

// The server library's handler set, in the order start-up adds them.
ISaveRestoreBlockHandler* const* BlockHandlers()
{
	// Static, so the returned pointer stays valid after the call. Start-up and shutdown loop over
	// exactly five entries and have to change with this size.
	static ISaveRestoreBlockHandler* handlers[5];
	handlers[0] = GetEntitySaveRestoreBlockHandler();
	handlers[1] = GetPhysSaveRestoreBlockHandler();
	handlers[2] = GetAIBlockHandler();
	handlers[3] = GetTemplatesBlockHandler();
	handlers[4] = GetDefaultResponseSystemSaveRestoreBlockHandler();
	return handlers;
}

template <class T> bool Bind(T*& out, InterfaceFactoryFn factory, const char* version)
{
	// A null factory counts as a missing interface: the pointer becomes null and the caller sees
	// false.
	out = static_cast<T*>(factory ? factory(version, nullptr) : nullptr);
	return out != nullptr;
}

bool RegisterConsoleCommands()
{
	static CGameDLL_ConVarAccessor accessor(cvar);
	ConCommandBase::LinkToConsole(&accessor);
	g_pDeveloper = cvar->FindVar("developer");
	return true;
}

void MotdFileChanged(ConVar* var, const char* oldValue)
{
	const char* value = var->GetString();
	// Accepts a non-empty relative path. Two dots anywhere are refused, so "notes..txt" is reset
	// just as "../motd.txt" is.
	if (value[0] && !Q_IsAbsolutePath(value) && !strstr(value, ".."))
		return;
	// A path that could leave the game folder goes back to the default.
	if (strcmp(value, var->DefaultText()) != 0)
		var->SetValueString(var->DefaultText());
}

// "sv_showhitboxes": -1 draws nothing; an entity index draws that entity's server
// hitboxes; 0 (a name) draws those of every entity the name matches.
void DrawShownHitboxes()
{
	int value = sv_showhitboxes.GetInt();
	if (value == -1)
		return;
	if (value != 0)
	{
		// An index with no entity, or an entity that is not animated, draws nothing.
		CBaseEntity* entity = UTIL_EntityByIndex(value);
		if (CBaseAnimating* animated = entity ? entity->GetBaseAnimating() : nullptr)
			animated->DrawServerHitboxes();
		return;
	}
	const char* name = sv_showhitboxes.GetString();
	for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, name); entity;
		 entity = gEntList.FindEntityByName(entity, name))
	{
		if (CBaseAnimating* animated = entity->GetBaseAnimating())
			animated->DrawServerHitboxes();
	}
}
} // namespace

// --- start-up and shutdown ---------------------------------------------------

bool CServerGameDLL::DLLInit(InterfaceFactoryFn engineFactory, InterfaceFactoryFn physicsFactory,
							 InterfaceFactoryFn fileSystemFactory, ServerGlobals* globals)
{
	// The chain stops at the first interface that is missing and start-up fails; the pointers
	// bound before it stay set.
	if (!Bind(engine, engineFactory, "VEngineServer021") || !Bind(g_pVoiceServer, engineFactory, "VoiceServer001") ||
		!Bind(cvar, engineFactory, "VEngineCvar002") ||
		!Bind(networkstringtable, engineFactory, "VEngineServerStringTable001") ||
		!Bind(staticpropmgr, engineFactory, "StaticPropMgrServer002") ||
		!Bind(enginerandom, engineFactory, "VEngineRandom001") ||
		!Bind(enginesound, engineFactory, "IEngineSoundServer003") ||
		!Bind(partition, engineFactory, "SpatialPartition001") ||
		!Bind(modelinfo, engineFactory, "VModelInfoServer001") ||
		!Bind(enginetrace, engineFactory, "EngineTraceServer003") ||
		!Bind(filesystem, fileSystemFactory, "VFileSystem012") ||
		!Bind(gameeventmanager, engineFactory, "GAMEEVENTSMANAGER002") ||
		!Bind(engineCache, engineFactory, "VEngineCache001") ||
		!Bind(soundemitterbase, engineFactory, "VSoundEmitter001") ||
		!Bind(serverpluginhelpers, engineFactory, "ISERVERPLUGINHELPERS001"))
		return false;

	StudioHeader_SetModelInfo(modelinfo);

	if (!SoundEmitterSystem_Init(engineFactory))
		return false;

	// Until this assignment the clock helpers read 0, so code that needs the time has to run after
	// it.
	g_engineGlobals = globals;
	InitMathLibrary(2.2f, 2.2f, 0.0f, 2, true, true, true, true);
	g_engineFactory = engineFactory;
	SetGlobalFactories(FactorySet{engineFactory, physicsFactory, fileSystemFactory});

	gameeventmanager->LoadEventsFromFile("resource/gameevents.res");

	if (!RegisterConsoleCommands())
		return false;
	sv_cheats = cvar->FindVar("sv_cheats");
	if (!sv_cheats)
		return false;

	// The order matters to DLLShutdown, which removes the same handlers from last to first.
	ISaveRestoreBlockHandler* const* handlers = BlockHandlers();
	for (int i = 0; i < 5; ++i)
		g_pGameSaveRestoreBlockSet->AddBlockHandler(handlers[i]);

	// Added before InitAllSystems, which has to find them registered in order to start them.
	IGameSystem::Add(GameStringSystem());
	IGameSystem::Add(PhysicsGameSystem());
	IGameSystem::Add(GameEventLogSystem());
	IGameSystem::Add(KRTVDirectorSystem());
	IGameSystem::Add(SoundEmitterGameSystem());

	gameeventmanager->LoadEventsFromFile("resource/ModEvents.res");

	if (!IGameSystem::InitAllSystems())
		return false;
	// The caches come up after the systems; DLLShutdown takes them down before the systems.
	if (!SceneCacheInit() || !ModelSoundsCacheInit())
		return false;

	// Optional, unlike the interfaces above: the result is not tested, so debugoverlay can stay
	// null and start-up still succeeds.
	debugoverlay = static_cast<IDebugOverlay*>(engineFactory("VDebugOverlay003", nullptr));

	// Owned by this library and deleted in DLLShutdown. ServerActivate and GameFrame use it
	// without a null check.
	NavMeshInstance = new CNavMesh;
	return true;
}

void CServerGameDLL::DLLShutdown()
{
	ModelSoundsCacheShutdown();
	SceneCacheShutdown();

	ISaveRestoreBlockHandler* const* handlers = BlockHandlers();
	for (int i = 4; i >= 0; --i)
		g_pGameSaveRestoreBlockSet->RemoveBlockHandler(handlers[i]);

	// Falls back to "stats.txt" when no name was set during the run.
	if (!g_szStatsFileName[0])
		Q_strncpy(g_szStatsFileName, "stats.txt", sizeof(g_szStatsFileName));
	WriteStatsFile(g_szStatsFileName, filesystem);

	IGameSystem::ShutdownAllSystems();

	delete NavMeshInstance;
	NavMeshInstance = nullptr;
}

bool CServerGameDLL::GameInit()
{
	ResetGlobalState();
	engine->ServerCommand("exec game.cfg\n");
	// ServerCommand just queues its text; this runs the queue now, so game.cfg has been applied
	// before the method returns.
	engine->ServerExecute();
	return true;
}

void CServerGameDLL::GameShutdown() { ResetGlobalState(); }

float CServerGameDLL::GetTickInterval() const
{
	float interval = 0.015f;
	const char* value = nullptr;
	if (CommandLine()->CheckParm("-tickrate", &value) && value)
	{
		// "-tickrate 100" gives 1 / 100 = 0.01 s. A rate of 10 or less, or text that atoi reads as
		// 0, keeps the default of 0.015 s.
		int rate = atoi(value);
		if (rate > 10)
			interval = 1.0f / static_cast<float>(rate);
	}
	return interval;
}

// --- levels -------------------------------------------------------------------

bool CServerGameDLL::LevelInit(const char* mapName, const char* mapEntities, const char* oldLevel,
							   const char* landmarkName, bool loadGame, bool background)
{
	QV_PROFILE_BUDGET("CServerGameDLL::LevelInit", QV_BUDGET_OTHER);
	ResetWindVelocity();
	UpdateChapterRestrictions(mapName ? mapName : "");

	if (loadGame)
	{
		// Has to come before the load: it empties the list of restored entities and sets the flag
		// that keeps frames and activation away from a half-loaded level.
		BeginRestoreEntities();
		// When no saved state can be loaded for this map, its entities are built from the map's
		// own text instead.
		if (!engine->LoadGameState(mapName, true))
			ParseLevelEntities(mapEntities);
		// A previous level means the player came through a transition, so the entities carried
		// over from it are loaded as well; without one this is a plain saved game.
		if (oldLevel)
		{
			g_engineGlobals->eLoadType = MapLoad_Transition;
			engine->LoadAdjacentEnts(oldLevel, landmarkName);
		}
		else
		{
			g_engineGlobals->eLoadType = MapLoad_LoadGame;
		}
		if (g_bNewUnit)
			engine->NotifyNewUnit();
		// A level reached through a transition saves itself shortly after it starts.
		if (oldLevel && sv_autosave.GetBool())
		{
			if (CBaseEntity* autosave = CBaseEntity::Create("logic_autosave", Vector(0, 0, 0), QAngle(0, 0, 0)))
			{
				// The save fires at 1.0 s and the removal at 1.1 s, so the entity is still there
				// when its save event comes up.
				g_EventQueue.AddEventForEntity(autosave, "Save", 1.0f, nullptr, nullptr);
				g_EventQueue.AddEventForEntity(autosave, "Kill", 1.1f, nullptr, nullptr);
			}
		}
	}
	else
	{
		g_engineGlobals->eLoadType = background ? MapLoad_Background : MapLoad_NewGame;
		ParseLevelEntities(mapEntities);
	}

	CRagdollManager::LevelInit(mapName);
	Templates_LevelInit();
	LoadMessageOfTheDay();

	// Frees what was queued for deletion while the level was built; ServerActivate reports an
	// error if it finds that queue in use.
	gEntList.CleanupDeleteList();
	// The two semaphores are global, so a hold left from the previous level is dropped before
	// anyone speaks in this one.
	g_FriendlyTalkSemaphore.Release();
	g_HostileTalkSemaphore.Release();

	// The flag lasts for one level load, whichever branch was taken above.
	g_bNewUnit = false;
	return true;
}

void CServerGameDLL::ParseLevelEntities(const char* mapEntities)
{
	const CLevelEntityText source(mapEntities, MapName());
	MapEntity_ParseAllEntities(mapEntities, nullptr, false);
}

void CServerGameDLL::ServerActivate(EdictSlot*, int, int)
{
	// During a restore the engine's call does nothing; EndRestoreEntities makes its own call once
	// the flag is down.
	if (g_bRestoring)
		return;
	if (gEntList.ResetDeleteList() > 0)
		Msg("ERROR: Entity delete queue not empty on level start!\n");

	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		if (entity->IsDormant())
			continue;
		// The lock covers one entity's activation and is released before the next begins.
		CEngineCacheLock lock;
		entity->Activate();
	}

	// Runs after the loop, so the systems find the entities already activated.
	IGameSystem::LevelInitPostEntityAllSystems();
	CBaseEntity::SetAllowPrecache(false);

	// A missing "developer" variable counts as off here.
	if (!g_pDeveloper || g_pDeveloper->GetInt() == 0)
	{
		if (ConVar* thinkLimit = cvar->FindVar("think_limit"))
			thinkLimit->SetValueInt(0);
	}
	NavMeshInstance->Load();
}

void CServerGameDLL::LevelShutdown()
{
	// The systems are told twice: here while the level's entities still exist, and again below
	// once the list has been cleared.
	IGameSystem::LevelShutdownPreEntityAllSystems();
	CSoundEnt::ShutdownSoundEnt();
	gEntList.Clear();
	// The events left waiting name the level's strings, which go with it: none outlives its
	// level, whether or not the next has a world to empty the queue as it spawns.
	g_EventQueue.Clear();
	IGameSystem::LevelShutdownPostEntityAllSystems();
	CBaseEntity::SetAllowPrecache(false);
}

// --- the frame ------------------------------------------------------------------

void CServerGameDLL::GameFrame(bool simulating)
{
	QV_PROFILE_BUDGET("CServerGameDLL::GameFrame", QV_BUDGET_OTHER);
	if (g_bRestoring)
		return;
	// The frame before this one already simulated both ticks of the pair.
	if (g_bSkipAlternateTick)
	{
		g_bSkipAlternateTick = false;
		return;
	}

	// frametime belongs to globals shared with the engine, so the doubled value must not outlast
	// this call.
	float savedFrameTime = g_engineGlobals->frametime;
	if (g_engineGlobals->maxClients == 1 && sv_alternateticks.GetBool())
	{
		g_bSkipAlternateTick = true;
		// With a frame of 0.015 s this one simulates 0.03 s and the next call is skipped, so game
		// time keeps its pace.
		g_engineGlobals->frametime *= 2.0f;
	}

	// Deletions queued since the last frame are carried out before anything thinks.
	gEntList.CleanupDeleteList();
	IGameSystem::FrameUpdatePreEntityThinkAllSystems();
	GameStartFrame();
	NavMeshInstance->Update(); // in its own profiler scope
	Physics_RunThinkFunctions(simulating);
	IGameSystem::FrameUpdatePostEntityThinkAllSystems();
	ServiceEventQueue();
	// A second pass, so entities removed by this frame's thinking or events are gone before the
	// client data is updated.
	gEntList.CleanupDeleteList();
	UpdateAllClientData();
	if (g_gameRules)
		g_gameRules->EndGameFrame();

	if (trace_report.GetBool())
	{
		int traces = enginetrace->GetStatByIndex(0, true);
		int contents = enginetrace->GetStatByIndex(1, true);
		int enumerations = enginetrace->GetStatByIndex(2, true);
		// A negative count is taken as 0, so it cannot cancel out a real one: 12, -1 and 0 sum to
		// 12 and the line is printed.
		int sum = (traces > 0 ? traces : 0) + (contents > 0 ? contents : 0) + (enumerations > 0 ? enumerations : 0);
		if (sum)
			Msg("Trace: %d, contents %d, enumerate %d\n", traces, contents, enumerations);
	}

	// Fired before frametime is put back, so on a doubled frame these events still see the doubled
	// value.
	g_TimedEventMgr.FireEvents();
	g_engineGlobals->frametime = savedFrameTime;
}

namespace
{
void DrawAllDebugOverlays()
{
	DrawPickedEntityOverlays();
	DrawPersistentDebugLines();
	NodeEdit_DrawCursor();
	DrawNodeGraphOverlays();
	// The per-entity overlays need developer mode as well as the entity's own overlay bits; the
	// other drawing here does not depend on it.
	if (g_pDeveloper && g_pDeveloper->GetInt() != 0)
	{
		for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
		{
			if (entity->m_debugOverlays)
				entity->DrawDebugGeometryOverlays();
		}
	}
	if (sv_massreport.GetBool())
		DrawMassReport();
	DrawMessageEntities();
}
} // namespace

void CServerGameDLL::PreClientUpdate(bool simulating)
{
	// A frame that does not simulate draws no overlays and does not call the systems.
	if (!simulating)
		return;
	DrawAllDebugOverlays();
	IGameSystem::PreClientUpdateAllSystems();
	DrawShownHitboxes();
}

// --- descriptions, tables and messages -------------------------------------------

ServerClass* CServerGameDLL::GetAllServerClasses() { return GetServerClassListHead(); }

const char* CServerGameDLL::GetGameDescription()
{
	// Before a level has created its rules, a fixed title is given.
	return g_gameRules ? g_gameRules->GetGameDescription() : "Kestrune 2";
}

void CServerGameDLL::CreateNetworkStringTables()
{
	g_pStringTableEffectDispatch = networkstringtable->CreateStringTable("EffectDispatch", 1024);
	g_pStringTablePanexScreen = networkstringtable->CreateStringTable("PanexScreen", 256);
	BindPanexScreenSaveRestoreOps(g_pStringTablePanexScreen);
	g_pStringTableMaterials = networkstringtable->CreateStringTable("Materials", 1024);
	g_pStringTableInfoPanel = networkstringtable->CreateStringTable("InfoPanel", 128);
	// Goes in first, right after the table is made, so it takes index 0, the index
	// GetMaterialIndex returns when a name is not found.
	PrecacheMaterial("debug/debugempty");
	CreateGameRulesStringTable();
}

// The same two conditions that make GameFrame double its time; they need to stay in step.
bool IsSimulatingOnAlternateTicks() { return g_engineGlobals && g_engineGlobals->maxClients == 1 && sv_alternateticks.GetBool(); }

void PrecacheMaterial(const char* name)
{
	if (g_pStringTableMaterials && name)
		g_pStringTableMaterials->AddString(name, -1, nullptr);
}

int GetMaterialIndex(const char* name)
{
	// 0 stands for failure but is a valid index too, so a caller cannot tell a missing material
	// from the first one.
	if (!name || !g_pStringTableMaterials)
		return 0;
	int index = g_pStringTableMaterials->FindStringIndex(name);
	if (index == INVALID_STRING_INDEX)
	{
		DevMsg("Warning! GetMaterialIndex: couldn't find material %s\n ", name);
		return 0;
	}
	return index;
}

const char* GetMaterialNameFromIndex(int index)
{
	return g_pStringTableMaterials ? g_pStringTableMaterials->GetString(index) : nullptr;
}

bool CServerGameDLL::GetUserMessageInfo(int index, char* name, int maxNameLength, int& size)
{
	// On a bad index neither name nor size is written. A null name buffer is accepted by a caller
	// that wants just the size.
	if (!usermessages->IsValidIndex(index))
		return false;
	if (name && maxNameLength > 0)
		Q_strncpy(name, usermessages->GetUserMessageName(index), maxNameLength);
	size = usermessages->GetUserMessageSize(index);
	return true;
}

// The leading :: picks the free function of the same name; without it the method would call
// itself. The save methods below rely on the same thing.
SendProxyTable* CServerGameDLL::GetStandardSendProxies() { return ::GetStandardSendProxies(); }

// --- saving and restoring --------------------------------------------------------

CSaveRestoreData* CServerGameDLL::SaveInit(int size) { return ::SaveInit(size); }

// The engine hands back the tables the library gave it, under its own names for them.
void CServerGameDLL::SaveWriteFields(CSaveRestoreData* saveData, const char* name, void* base, datadesc_t* map,
									 fielddesc_t* fields, int fieldCount)
{
	CSave save(saveData);
	save.WriteFields(name, base, reinterpret_cast<datadesc_t*>(map), reinterpret_cast<fielddesc_t*>(fields),
					 fieldCount);
}

void CServerGameDLL::SaveReadFields(CSaveRestoreData* saveData, const char* name, void* base, datadesc_t* map,
									fielddesc_t* fields, int fieldCount)
{
	CRestore restore(saveData);
	restore.ReadFields(name, base, reinterpret_cast<datadesc_t*>(map), reinterpret_cast<fielddesc_t*>(fields),
					   fieldCount);
}

void CServerGameDLL::SaveGlobalState(CSaveRestoreData* saveData) { ::SaveGlobalState(saveData); }
void CServerGameDLL::RestoreGlobalState(CSaveRestoreData* saveData) { ::RestoreGlobalState(saveData); }
void CServerGameDLL::PreSave(CSaveRestoreData* saveData) { g_pGameSaveRestoreBlockSet->PreSave(saveData); }

// The middle step of a save: PreSave comes first, then the block bodies here, then
// WriteSaveHeaders.
void CServerGameDLL::Save(CSaveRestoreData* saveData)
{
	CSave save(saveData);
	g_pGameSaveRestoreBlockSet->Save(&save);
}

void CServerGameDLL::WriteSaveHeaders(CSaveRestoreData* saveData)
{
	CSave save(saveData);
	g_pGameSaveRestoreBlockSet->WriteSaveHeaders(&save);
	// Ends the save for the handlers, so this method has to be the last of the three save steps.
	g_pGameSaveRestoreBlockSet->PostSave();
}

void CServerGameDLL::ReadRestoreHeaders(CSaveRestoreData* saveData)
{
	CRestore restore(saveData);
	// Readies the handlers before their headers are read. Restore reads the bodies later and
	// closes the sequence with PostRestore.
	g_pGameSaveRestoreBlockSet->PreRestore();
	g_pGameSaveRestoreBlockSet->ReadRestoreHeaders(&restore);
}

void CServerGameDLL::Restore(CSaveRestoreData* saveData, bool createPlayers)
{
	CRestore restore(saveData);
	g_pGameSaveRestoreBlockSet->Restore(&restore, createPlayers);
	g_pGameSaveRestoreBlockSet->PostRestore();
}

bool CServerGameDLL::IsRestoring() { return g_bRestoring; }

int CServerGameDLL::CreateEntityTransitionList(CSaveRestoreData* saveData, int levelMask)
{
	CRestore restore(saveData);
	// The engine hands the data over at the block bodies; moving the entities reads on past them.
	int bodies = restore.GetReadPos();
	int moved = ::CreateEntityTransitionList(saveData, levelMask);
	// Just these two handlers are run here, since the entities themselves have already been moved
	// by the call above.
	ISaveRestoreBlockHandler* followers[] = {GetPhysSaveRestoreBlockHandler(), GetAIBlockHandler()};
	if (moved)
	{
		// Each handler is given the same start of the bodies, not the place where the one before
		// it stopped reading.
		for (ISaveRestoreBlockHandler* handler : followers)
			g_pGameSaveRestoreBlockSet->CallBlockHandlerRestore(handler, bodies, &restore, false);
	}
	// Called even when nothing moved, so both handlers get to finish in either case.
	for (ISaveRestoreBlockHandler* handler : followers)
		handler->PostRestore();
	return moved;
}

void CServerGameDLL::BuildAdjacentMapList()
{
	// Without save data there is nowhere to put the list, so nothing is built. The count is
	// limited to MAX_LEVEL_CONNECTIONS.
	if (g_engineGlobals && g_engineGlobals->pSaveData)
		g_engineGlobals->pSaveData->levelCount = BuildChangeList(g_engineGlobals->pSaveData->levelList, MAX_LEVEL_CONNECTIONS);
}

void CServerGameDLL::GetSaveComment(char* text, int maxLength)
{
	if (!text || maxLength <= 0)
		return;
	const char* mapName = MapName();
	// Declared outside the if because mapName may point into it until the final print.
	char name[64];
	if (const ChapterRow* row = FindChapter(mapName))
	{
		Q_strncpy(name, row->titleToken, sizeof(name));
		name[strcspn(name, "\r\n")] = 0;
		mapName = name;
	}
	float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	int minutes = static_cast<int>(now / 60.0f);
	// Both divisions round down: 754.6 s gives 12 minutes and 34 seconds, printed as "012:34".
	int seconds = static_cast<int>(now - static_cast<float>(minutes) * 60.0f);
	// Keeps the minutes to three digits; longer games read 999:59.
	if (minutes > 999)
	{
		minutes = 999;
		seconds = 59;
	}
	// The name is padded or cut to exactly 64 characters, so the time starts at column 65 whatever
	// the map is called. The full text is 71 characters, cut if maxLength is smaller.
	Q_snprintf(text, maxLength, "%-64.64s %03d:%02d", mapName, minutes, seconds);
}

void CServerGameDLL::BeginRestoreEntities()
{
	// A second begin without an end starts afresh: the earlier list is dropped without its
	// entities being notified.
	if (g_bRestoring)
	{
		DevMsg("BeginRestoreEntities without previous EndRestoreEntities.\n");
		gEntList.CleanupDeleteList();
	}
	g_RestoredEntities.RemoveAll();
	g_bRestoring = true;
}

void CServerGameDLL::AddRestoredEntity(CBaseEntity* entity) { g_RestoredEntities.AddToTail(EHANDLE(entity)); }

void CServerGameDLL::EndRestoreEntities()
{
	// An end without a begin does nothing, so the level is not activated a second time.
	if (!g_bRestoring)
		return;
	for (int i = g_RestoredEntities.Count() - 1; i >= 0; --i)
	{
		// The handle is null when the entity was deleted after it was added; dormant entities are
		// skipped too.
		CBaseEntity* entity = g_RestoredEntities[i].Get();
		if (entity && !entity->IsDormant())
		{
			CEngineCacheLock lock;
			entity->OnRestore();
		}
	}
	g_RestoredEntities.RemoveAll();
	// The systems hear of the restore after the entities have handled it.
	IGameSystem::OnRestoreAllSystems();
	// Has to fall before the ServerActivate call below, which returns at once while the flag is
	// set.
	g_bRestoring = false;
	// Empties the delete queue first, because ServerActivate reports anything still waiting in it.
	gEntList.CleanupDeleteList();
	g_ServerGameDLL.ServerActivate(nullptr, 0, 0);
}

// Takes effect at the next LevelInit, which tells the engine of it when loading a saved state and
// clears the flag either way.
void CServerGameDLL::SetNewUnitFlag() { g_bNewUnit = true; }

void CServerGameDLL::UpdateChapterRestrictions(const char* mapName)
{
	// For a map "city_03" the row's title is "#Quorvane_Chapter2_Title". Lowered and stripped of
	// "#quorvane_chapter" and "_title" it leaves "2", the chapter to unlock.
	const ChapterRow* row = FindChapter(mapName ? mapName : "");
	if (!row)
		return;
	char title[64];
	Q_strncpy(title, row->titleToken, sizeof(title));
	// Title and prefix are both lowered because strstr minds case. The unsigned cast matters:
	// tolower is undefined for a negative char.
	for (char* p = title; *p; ++p)
		*p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
	char prefix[64];
	Q_snprintf(prefix, sizeof(prefix), "#%s_chapter", "Quorvane");
	for (char* p = prefix; *p; ++p)
		*p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
	const char* found = strstr(title, prefix);
	if (!found)
		return;
	char chapter[33];
	Q_strncpy(chapter, found + strlen(prefix), sizeof(chapter));
	if (char* cut = strstr(chapter, "_title"))
		*cut = 0;

	int value = atoi(chapter);
	int current = sv_unlockedchapters.GetInt();
	// The setting moves up and not back, so replaying an early map locks nothing. Equal numbers
	// are settled by text: "9a" would replace "9", but not the other way round.
	if (value > current || (value == current && Q_strcasecmp(sv_unlockedchapters.GetString(), chapter) < 0))
		sv_unlockedchapters.SetValueString(chapter);
}

void CServerGameDLL::LoadMessageOfTheDay()
{
	const char* name = motdfile.GetString();
	FileRef file = filesystem->Open(name, "rb", "GAME");
	// A file that is not there has no size.
	unsigned int size = file ? filesystem->Size(file) : 0;
	// At most 2046 bytes are read, which leaves room in the 2048-byte buffer for the terminator. A
	// missing file has size 0 and ends here as well.
	if (size < 1 || size > 2046)
	{
		if (file)
			filesystem->Close(file);
		DevMsg("Invalid file size for %s\n", name);
		return;
	}
	char data[2048];
	int got = filesystem->Read(data, static_cast<int>(size), file);
	filesystem->Close(file);
	if (got <= 0)
		return;
	// Terminated by the count actually read, which can be less than the file's size.
	data[got] = 0;
	if (g_pStringTableInfoPanel)
		g_pStringTableInfoPanel->AddString("motd", got + 1, data);
}
