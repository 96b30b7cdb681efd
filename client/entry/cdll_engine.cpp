/*
 * Defines the shared engine pointers, all null at load so that code running early can test them.
 * CKRClient::BindEngineInterfaces fills most of them, while CKRClient::Init sets the globals, the
 * material system stub and the hardware config itself.
 */
#include "client/entry/cdll_engine.h"

IVEngineClient* engine = nullptr;
IVModelRender* modelrender = nullptr;
IVEngineEffects* effects = nullptr;
ICvar* cvar = nullptr;
IEngineTrace* enginetrace = nullptr;
IVRenderView* render = nullptr;
IVDebugOverlay* debugoverlay = nullptr;
IMaterialSystem* materials = nullptr;
IEngineCache* engineCache = nullptr;
IVModelInfo* modelinfo = nullptr;
IEnginePanex* enginepanex = nullptr;
INetworkStringTableContainer* networkstringtable = nullptr;
ISpatialPartition* partition = nullptr;
IShadowMgr* shadowmgr = nullptr;
IStaticPropMgrClient* staticpropmgr = nullptr;
IEngineSound* enginesound = nullptr;
IFileSystem* filesystem = nullptr;
IUniformRandomStream* enginerandom = nullptr;
IGameUIFuncs* gameuifuncs = nullptr;
IGameEventManager2* gameeventmanager = nullptr;
ISoundEmitterSystemBase* soundemitterbase = nullptr;
// Init stores an IMaterialSystemStub pointer here, so a reader must cast back to exactly that
// type.
void* g_pMaterialSystemStub = nullptr;
IMaterialSystemHardwareConfig* g_pMaterialSystemHardwareConfig = nullptr;
ClientGlobals* g_engineGlobals = nullptr;
