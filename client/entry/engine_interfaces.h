#pragma once
// The engine services the client library binds at start-up, held for the
// library's lifetime. Every other file reaches the engine through these; they
// stay null until CKRClient::Init binds them.
class IMaterialSystemStub;
class IEngineClient;
class IModelRender;
class IEngineEffects;
class IConVarRegistry;
class IEngineTrace;
class IRenderView;
class IDebugOverlay;
class IMaterialSystem;
class IRenderHardwareCaps;
class IEngineCache;
class IModelInfo;
class IEnginePanex;
class IStringTableSet;
class ISpatialPartition;
class IEngineShadows;
class IStaticPropsClient;
class IEngineSound;
class IFileSystem;
class IUniformRandomStream;
class IBindingLookup;
class IGameEventHub;
class ISoundScripts;
struct ClientGlobals;
namespace panex
{
class IMaterialSurface;
}

extern IEngineClient* engine;
extern IModelRender* modelrender;
extern IEngineEffects* effects;
extern IConVarRegistry* cvar;
extern IEngineTrace* enginetrace;
extern IRenderView* render;
extern IDebugOverlay* debugoverlay;
extern IMaterialSystem* materials;
extern IEngineCache* engineCache;
extern IModelInfo* modelinfo;
extern IEnginePanex* enginepanex;
extern IStringTableSet* networkstringtable;
extern ISpatialPartition* partition;
extern IEngineShadows* shadowmgr;
extern IStaticPropsClient* staticpropmgr;
extern IEngineSound* enginesound;
extern IFileSystem* filesystem;
extern IUniformRandomStream* enginerandom;
extern IBindingLookup* gameuifuncs;
extern IGameEventHub* gameeventmanager;
extern ISoundScripts* soundemitterbase;
// Optional: null when the engine has no stub material system.
extern IMaterialSystemStub* g_pMaterialSystemStub;
extern IRenderHardwareCaps* g_pMaterialSystemHardwareConfig;
extern ClientGlobals* g_engineGlobals;
// The GUI surface's material side (panels drawn into the world); null when the surface has none.
extern panex::IMaterialSurface* g_pMatSystemSurface;
