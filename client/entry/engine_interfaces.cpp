/*
 * Gives the engine service pointers their one definition, shared by the rest of the library
 * through the header's extern declarations. The null initialisers are constant, so they take
 * effect before any static constructor runs, and code running before the binding can test a
 * pointer for null.
 */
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
IStringTableSet* networkstringtable = nullptr;
ISpatialPartition* partition = nullptr;
IEngineShadows* shadowmgr = nullptr;
IStaticPropsClient* staticpropmgr = nullptr;
IEngineSound* enginesound = nullptr;
IFileSystem* filesystem = nullptr;
IUniformRandomStream* enginerandom = nullptr;
IBindingLookup* gameuifuncs = nullptr;
IGameEventHub* gameeventmanager = nullptr;
ISoundScripts* soundemitterbase = nullptr;
IMaterialSystemStub* g_pMaterialSystemStub = nullptr;
IRenderHardwareCaps* g_pMaterialSystemHardwareConfig = nullptr;
ClientGlobals* g_engineGlobals = nullptr;
