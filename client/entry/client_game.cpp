/*
 * Starts and stops the client library for the engine and brackets each level. Init binds the
 * engine's interfaces first, because nearly every later step uses them, then brings up the console
 * variables, panels, game systems, view, input and physics. A level runs through
 * LevelInitPreEntity, LevelInitPostEntity and LevelShutdown, with g_bLevelInitialized keeping the
 * one-time parts of the first and last from running twice. Shutdown takes the subsystems down
 * again, with the game systems and particles going before the panels.
 */
#include "client/entry/client_game.h"

#include "brodel1/convar/convar.h"
#include "brodel1/studio/combinedmodel.h"
#include "brodel1/interface/interface.h"
#include "brodel1/math/mathlib.h"
#include "client/animation/bone_setup.h"
#include "client/effects/effects.h"
#include "client/effects/tempentsmgr.h"
#include "client/effects/smoke_fog_overlay.h"
#include "client/entities/c_panexscreen.h"
#include "client/entities/world.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_gamerules.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/interpolatedvar.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/gamesystems.h"
#include "shared/entry/gamesystem.h"
#include "client/entry/randomstream.h"
#include "client/entry/saverestore.h"
#include "client/game_layer/qv_eventholder.h"
#include "client/game_layer/qv_gamelayerstartup.h"
#include "client/game_layer/qv_listenermanager.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/hud/hud.h"
#include "client/hud/voice_status.h"
#include "client/image/imageloader.h"
#include "client/panex/clientpanex.h"
#include "client/panex/toolkit.h"
#include "client/physics/c_props.h"
#include "client/physics/physics.h"
#include "client/physics/ragdoll_retirement.h"
#include "client/player/input.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientmode.h"
#include "client/view/centerprint.h"
#include "client/view/globalpanels.h"
#include "client/view/loadingdisc.h"
#include "client/view/textpanels.h"
#include "client/view/iviewrender.h"
#include "client/view/view_systems.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/iengine_cache.h"
#include "platform/engine/ienginepanex.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/game_events.h"
#include "platform/engine/material_system.h"
#include "platform/engine/spatial_partition.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/panex/imaterialsurface.h"
#include "platform/engine/random.h"
#include "platform/engine/soundscripts.h"
#include "platform/quenlib/commandline.h"
#include "shared/effects/env_wind_shared.h"

// Fetched from the panex surface in Init, and null again after Shutdown.
panex::IMaterialSurface* g_pMatSystemSurface = nullptr;

namespace
{
CKRClient g_KRClient;

bool g_bTextMode = false;
// Set by LevelInitPreEntity and cleared by LevelShutdown, which both test it before their one-time
// work.
bool g_bLevelInitialized = false;

// Hands the library's variables and commands to the engine's console, marked as the client's.
class CDLL_ConVarAccessor final : public IConCommandBaseAccessor
{
public:
	bool RegisterConCommandBase(ConCommandBase* base) override
	{
		base->AddFlags(kClientLibraryFlag);
		// The object reaches the engine's registry with no link to a following one. Code walking a
		// list through these links must read the next one before calling this.
		base->SetNextLink(nullptr);
		// Reports success even without a registry, so a command offered before cvar is bound is
		// not registered and nobody is told.
		if (!cvar)
			return true;
		cvar->RegisterConCommandBase(base);
		return true;
	}
	void OnConVarChanged(ConVar* var) override
	{
		if (cvar)
			cvar->ConVarChanged(var);
	}

private:
	static constexpr int kClientLibraryFlag = 8;
};

// Gives each speaker the same grey, 128 in all three channels, whichever player is asked about.
class CKRVoiceStatusHelper final : public IVoiceStatusHelper
{
public:
	void GetPlayerTextColor(int, int color[3]) override { color[0] = color[1] = color[2] = 128; }
	void UpdateCursorState() override {}
	bool CanShowSpeakerLabels() override { return true; }
};
CKRVoiceStatusHelper g_VoiceStatusHelper;

// Holds no mute state of its own: muting and unmuting set the blocked state in the voice status
// object, with true for muted.
class CGameClientExports final : public IGameClientExports
{
public:
	bool IsPlayerGameVoiceMuted(int playerIndex) override { return GetVoiceStatus()->IsPlayerBlocked(playerIndex); }
	void MutePlayerGameVoice(int playerIndex) override { GetVoiceStatus()->SetPlayerBlockedState(playerIndex, true); }
	void UnmutePlayerGameVoice(int playerIndex) override
	{
		GetVoiceStatus()->SetPlayerBlockedState(playerIndex, false);
	}
};
CGameClientExports g_GameClientExports;

// The factory hands back an untyped pointer, so the compiler cannot check that T matches the
// version string; the two must be paired correctly by hand. On failure out is overwritten with
// null.
template <class T> bool Bind(T*& out, InterfaceFactoryFn factory, const char* version)
{
	out = static_cast<T*>(factory(version, nullptr));
	return out != nullptr;
}

// Refills one static array on each call, so the returned pointer stays valid. Init and Shutdown
// both loop over exactly 3 entries; a new handler means changing the array and both loops.
ISaveRestoreBlockHandler* const* BlockHandlers()
{
	static ISaveRestoreBlockHandler* handlers[3];
	handlers[0] = GetEntitySaveRestoreBlockHandler();
	handlers[1] = GetPhysSaveRestoreBlockHandler();
	handlers[2] = GetViewEffectsRestoreBlockHandler();
	return handlers;
}
} // namespace

QV_INTERFACE_GLOBAL(CKRClient, IBaseClientDLL, QV_VERSION_CLIENT_GAME, g_KRClient);
QV_INTERFACE_GLOBAL(CGameClientExports, IGameClientExports, QV_VERSION_GAME_CLIENT_EXPORTS,
								  g_GameClientExports);

bool IsClientTextMode() { return g_bTextMode; }
bool IsLevelInitialized() { return g_bLevelInitialized; }

// --- start-up and shutdown ---------------------------------------------------

bool CKRClient::BindEngineInterfaces(InterfaceFactoryFn engineFactory)
{
	// In this order; the first one missing ends the binding.
	return Bind(engine, engineFactory, QV_VERSION_ENGINE_CLIENT) &&
		   Bind(modelrender, engineFactory, QV_VERSION_MODEL_RENDER) &&
		   Bind(effects, engineFactory, QV_VERSION_ENGINE_EFFECTS) &&
		   Bind(cvar, engineFactory, QV_VERSION_CONVAR_REGISTRY) &&
		   Bind(enginetrace, engineFactory, QV_VERSION_ENGINE_TRACE_CLIENT) &&
		   Bind(render, engineFactory, QV_VERSION_RENDER_VIEW) &&
		   Bind(debugoverlay, engineFactory, QV_VERSION_DEBUG_OVERLAY) &&
		   Bind(materials, engineFactory, QV_VERSION_MATERIAL_SYSTEM) &&
		   Bind(engineCache, engineFactory, QV_VERSION_ENGINE_CACHE) &&
		   Bind(modelinfo, engineFactory, QV_VERSION_MODEL_INFO_CLIENT) &&
		   Bind(enginepanex, engineFactory, VENGINE_PANEX_VERSION) &&
		   Bind(networkstringtable, engineFactory, QV_VERSION_STRING_TABLES_CLIENT) &&
		   Bind(partition, engineFactory, QV_VERSION_SPATIAL_PARTITION) &&
		   Bind(shadowmgr, engineFactory, QV_VERSION_ENGINE_SHADOWS) &&
		   Bind(staticpropmgr, engineFactory, QV_VERSION_STATIC_PROPS_CLIENT) &&
		   Bind(enginesound, engineFactory, QV_VERSION_ENGINE_SOUND_CLIENT) &&
		   Bind(filesystem, engineFactory, QV_VERSION_FILE_SYSTEM) &&
		   Bind(enginerandom, engineFactory, QV_VERSION_ENGINE_RANDOM) &&
		   Bind(gameuifuncs, engineFactory, VENGINE_GAMEUIFUNCS_VERSION) &&
		   Bind(gameeventmanager, engineFactory, QV_VERSION_GAME_EVENT_HUB) &&
		   Bind(soundemitterbase, engineFactory, QV_VERSION_SOUND_SCRIPTS) &&
		   SoundEmitterSystem_Init(engineFactory);
}

// Answers false at the first required piece that is missing, and the steps after it do not run.
// The order carries dependencies, so check what a step reads before moving it.
bool CKRClient::Init(InterfaceFactoryFn engineFactory, InterfaceFactoryFn physicsFactory, ClientGlobals* globals)
{
	InitMathLibrary(2.2f, 2.2f, 0.0f, 2, true, true, true, true);
	// Stored ahead of the binding, so ClientCurTime and ClientFrameTime read real values from here
	// on.
	g_engineGlobals = globals;
	if (!engineFactory || !BindEngineInterfaces(engineFactory))
		return false;
	// Needs modelinfo, which the binding above has just filled.
	StudioHeader_SetModelInfo(modelinfo);
	QVGameLayerStartup::Init();
	if (CommandLine()->HasParm("-textmode"))
		g_bTextMode = true;

	// The result is not tested because the stub may be absent. The hardware config below is
	// required, and it is asked of the material system rather than the factory, so materials must
	// be bound by then.
	g_pMaterialSystemStub =
		static_cast<IMaterialSystemStub*>(engineFactory(QV_VERSION_MATERIAL_SYSTEM_STUB, nullptr));
	g_pMaterialSystemHardwareConfig = static_cast<IRenderHardwareCaps*>(
		materials->QueryInterface(QV_VERSION_RENDER_HARDWARE_CAPS));
	if (!g_pMaterialSystemHardwareConfig)
		return false;
	CacheScreenSize();
	randomgaussian->AttachToStream(enginerandom);

	// Static because the console code is given its address, which must not end with this call.
	// Linking has to follow the binding of cvar, or the accessor would accept each command without
	// registering it.
	static CDLL_ConVarAccessor accessor;
	ConCommandBase::LinkToConsole(&accessor);

	if (!g_ParticleMgr.Init(2048, materials))
		return false;
	if (!Panex_Startup(engineFactory))
		return false;
	// The panel surface can only be asked for this interface once Panex_Startup has succeeded.
	g_pMatSystemSurface = static_cast<panex::IMaterialSurface*>(
		panex::GetSurface()->QueryInterface(QV_VERSION_MATERIAL_SURFACE));
	if (!g_pMatSystemSurface)
		return false;

	// Added here so that the InitAllSystems call below has them on its list.
	IGameSystem::Add(GetGameStringPool());
	IGameSystem::Add(SoundEmitterSystem());
	IGameSystem::Add(ClientLeafSystem());
	IGameSystem::Add(DetailObjectSystem());
	IGameSystem::Add(ViewportClientSystem());
	IGameSystem::Add(ClientEffectPrecacheSystem());
	IGameSystem::Add(ClientShadowMgr());
	IGameSystem::Add(ClientThinkList());
	IGameSystem::Add(ClientSoundscapeSystem());
	IGameSystem::Add(PerfVisualBenchmark());

	modemanager->Init();
	g_pClientMode->InitViewport();
	gHUD.Init();
	g_pClientMode->Init();

	if (!IGameSystem::InitAllSystems())
		return false;
	// Enabled only after the game systems have started; if one fails, Init returns with the mode
	// initialised but not enabled.
	g_pClientMode->Enable();

	// A view renderer that is already set is kept.
	if (!view)
		view = GetViewRenderInstance();
	view->Init();
	vieweffects->Init();
	C_BaseTempEntity::PrecacheAll();
	input->Init_All();
	Panex_CreateGlobalPanels();
	InitSmokeFogOverlay();
	GetVoiceStatus();
	ImageLoaderInit(engineFactory);
	// The helper is a file-level object, so the pointer stays valid for as long as the library is
	// loaded.
	GetVoiceStatus()->Init(&g_VoiceStatusHelper, enginepanex->GetPanel(PANEX_ROOT_CLIENT));
	if (!BindPhysicsInterfaces(physicsFactory))
		return false;

	// Added as entities, physics, view effects; Shutdown removes them in the opposite order.
	ISaveRestoreBlockHandler* const* handlers = BlockHandlers();
	for (int i = 0; i < 3; ++i)
		g_pGameSaveRestoreBlockSet->AddBlockHandler(handlers[i]);
	ClientWorldFactoryInit();
	return true;
}

void CKRClient::Shutdown()
{
	QVGameLayerStartup::Destroy();
	ClientWorldFactoryShutdown();
	ISaveRestoreBlockHandler* const* handlers = BlockHandlers();
	for (int i = 2; i >= 0; --i)
		g_pGameSaveRestoreBlockSet->RemoveBlockHandler(handlers[i]);
	DestroyVoiceStatus();
	// The mode and the view are tested for null here, while the input and the game systems are
	// used directly.
	if (g_pClientMode)
	{
		g_pClientMode->Disable();
		g_pClientMode->Shutdown();
	}
	input->Shutdown_All();
	C_BaseTempEntity::ClearDynamicList();
	ShutdownSmokeFogOverlay();
	if (view)
		view->LevelShutdown();
	ReleasePrecachedMaterials();
	IGameSystem::ShutdownAllSystems();
	// The engine's material system goes with the engine: nothing may reach it later.
	g_ParticleMgr.Term();
	DestroyGameRules();
	ReleaseInterpolationPools();
	gHUD.Shutdown();
	Panex_Shutdown();
	FlushScreenResourceCache();
	// The pointer came from the panex surface, so it is dropped once panex has shut down.
	g_pMatSystemSurface = nullptr;
}

// --- levels -------------------------------------------------------------------

void CKRClient::LevelInitPreEntity(const char* mapName)
{
	// Even when the level already started.
	GetListenerManager()->ReaddCrossLevelListeners();
	// A second call without a LevelShutdown between them only re-adds the listeners and stops
	// here.
	if (g_bLevelInitialized)
		return;
	// Set before the work below, so code called from it already sees IsLevelInitialized answer
	// true.
	g_bLevelInitialized = true;

	vieweffects->LevelInit();
	modemanager->LevelInit(mapName);
	C_BaseTempEntity::ClearDynamicList();
	g_pEffectsList->Flush();
	view->LevelInit();
	g_pTempEnts->LevelInit();

	IGameSystem::LevelInitPreEntityAllSystems(mapName);
	// The wind's own code names its reset ResetWindVelocity, on both libraries.
	ResetWindVelocity();

	// Alone, or watching a relay, there is nothing to predict.
	bool predict = g_engineGlobals && g_engineGlobals->maxClients > 1 && !engine->IsBroadcastRelay();
	// With maxClients at 1 this sends "cl_predict 0", with 8 in a normal game "cl_predict 1", and
	// with 8 on a relay "cl_predict 0" again. Missing globals also turn prediction off.
	engine->ClientCmd(predict ? "cl_predict 1" : "cl_predict 0");

	UpdateRagdollLowViolence(mapName);
	gHUD.LevelInit();
	input->LoadCameraFile(mapName);
	input->SetThirdPerson(true);
	GetUIController()->ResetLevelPanels();
}

// Does not test g_bLevelInitialized, so its steps run on each call.
void CKRClient::LevelInitPostEntity()
{
	IGameSystem::LevelInitPostEntityAllSystems();
	// Counterpart of the DestroyAll in LevelShutdown.
	C_PhysPropClientside::RecreateAll();
	internalCenterPrint->ClearMessage();
	if (engine->IsLevelMenuBackground())
		GetUIController()->HideUI();
	else
		GetUIController()->ShowUI(true);
}

void CKRClient::LevelShutdown()
{
	// The game layer's steps run even without a level.
	GetListenerManager()->RemoveListenersForLevelEnd();
	GetUIController()->UnloadDialogueTrees();
	QVGameLayerStartup::LevelShutdown();
	GetEventHolder()->ClearEvents();
	loadingdisc->SetLoadingVisible(true);
	GetUIController()->ResetInputState();
	GetUIController()->HideUI();
	// Calling this twice in a row repeats only the game layer's steps above; the teardown below
	// needs a level that was started.
	if (!g_bLevelInitialized)
		return;
	g_bLevelInitialized = false;

	C_BaseEntity::EnableAbsRecomputations(false);
	// The systems are told twice, on either side of ReleaseAllEntities: here they can still reach
	// the level's entities, and in the post-entity call those have been released.
	IGameSystem::LevelShutdownPreEntityAllSystems();
	C_PhysPropClientside::DestroyAll();
	modemanager->LevelShutdown();
	ClientEntityList().ReleaseAllEntities();
	C_BaseEntityClassList::LevelShutdownAll();
	IGameSystem::LevelShutdownPostEntityAllSystems();
	g_pTempEnts->LevelShutdown();
	beams->ClearBeams();
	g_ParticleMgr.RemoveAllEffects();
	// Lines and quads still shining hold the level's materials: they go with the level.
	g_pEffectsList->Flush();
	gHUD.LevelShutdown();
	internalCenterPrint->ClearMessage();
	messagechars->Clear();
	// Comes after the beams, particles and listed effects have been cleared, so these are gone
	// before the precached references are dropped.
	ReleasePrecachedMaterials();
	// Pairs with the LoadCameraFile call made when the level starts.
	input->SaveCameraFile();
}

ClientClass* CKRClient::GetAllClasses() { return GetClientClassListHead(); }

// The leading :: picks the free function; without it the method would call itself without end.
RecvProxyTable* CKRClient::GetStandardRecvProxies() { return ::GetStandardRecvProxies(); }
