#include "client/entry/engine_interfaces.h"

IEngineClient* engine = nullptr;
IModelRender* modelrender = nullptr;
IEngineEffects* effects = nullptr;
IConVarRegistry* cvar = nullptr;
IEngineTrace* enginetrace = nullptr;
IRenderView* render = nullptr;
IDebugOverlay* debugoverlay = nullptr;
IMaterialSystem* materials = nullptr;
IEngineCache* engineCache = nullptr;
IModelInfo* modelinfo = nullptr;
IEnginePanex* enginepanex = nullptr;
INetworkStringTableContainer* networkstringtable = nullptr;
ISpatialPartition* partition = nullptr;
IShadowMgr* shadowmgr = nullptr;
IStaticPropMgrClient* staticpropmgr = nullptr;
IEngineSound* enginesound = nullptr;
IFileSystem* filesystem = nullptr;
IUniformRandomStream* enginerandom = nullptr;
IGameUIFuncs* gameuifuncs = nullptr;
IGameEventHub* gameeventmanager = nullptr;
ISoundEmitterSystemBase* soundemitterbase = nullptr;
IMaterialSystemStub* g_pMaterialSystemStub = nullptr;
IMaterialSystemHardwareConfig* g_pMaterialSystemHardwareConfig = nullptr;
ClientGlobals* g_engineGlobals = nullptr;
