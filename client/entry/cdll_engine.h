#pragma once
// The engine services the client library binds at start-up, held for the
// library's lifetime. Every other file reaches the engine through these; they
// stay null until CKRClient::Init binds them.
class IVEngineClient;
class IVModelRender;
class IVEngineEffects;
class ICvar;
class IEngineTrace;
class IVRenderView;
class IVDebugOverlay;
class IMaterialSystem;
class IMaterialSystemHardwareConfig;
class IEngineCache;
class IVModelInfo;
class IEnginePanex;
class INetworkStringTableContainer;
class ISpatialPartition;
class IShadowMgr;
class IStaticPropMgrClient;
class IEngineSound;
class IFileSystem;
class IUniformRandomStream;
class IGameUIFuncs;
class IGameEventManager2;
class ISoundEmitterSystemBase;
struct ClientGlobals;

extern IVEngineClient* engine;
extern IVModelRender* modelrender;
extern IVEngineEffects* effects;
extern ICvar* cvar;
extern IEngineTrace* enginetrace;
extern IVRenderView* render;
extern IVDebugOverlay* debugoverlay;
extern IMaterialSystem* materials;
extern IEngineCache* engineCache;
extern IVModelInfo* modelinfo;
extern IEnginePanex* enginepanex;
extern INetworkStringTableContainer* networkstringtable;
extern ISpatialPartition* partition;
extern IShadowMgr* shadowmgr;
extern IStaticPropMgrClient* staticpropmgr;
extern IEngineSound* enginesound;
extern IFileSystem* filesystem;
extern IUniformRandomStream* enginerandom;
extern IGameUIFuncs* gameuifuncs;
extern IGameEventManager2* gameeventmanager;
extern ISoundEmitterSystemBase* soundemitterbase;
// Optional: null when the engine has no stub material system.
extern void* g_pMaterialSystemStub;
extern IMaterialSystemHardwareConfig* g_pMaterialSystemHardwareConfig;
extern ClientGlobals* g_engineGlobals;
