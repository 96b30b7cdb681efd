#include "server/entry/engine_interfaces.h"

#include "platform/engine/iengine_cache.h"

IEngineServer* engine = nullptr;
IVoiceServer* g_pVoiceServer = nullptr;
IConVarRegistry* cvar = nullptr;
INetworkStringTableContainer* networkstringtable = nullptr;
IStaticPropMgrServer* staticpropmgr = nullptr;
IUniformRandomStream* enginerandom = nullptr;
IEngineSound* enginesound = nullptr;
ISpatialPartition* partition = nullptr;
IModelInfo* modelinfo = nullptr;
IEngineTrace* enginetrace = nullptr;
IFileSystem* filesystem = nullptr;
IGameEventHub* gameeventmanager = nullptr;
IEngineCache* engineCache = nullptr;
ISoundEmitterSystemBase* soundemitterbase = nullptr;
IServerPluginHelpers* serverpluginhelpers = nullptr;
IDebugOverlay* debugoverlay = nullptr;
ServerGlobals* g_engineGlobals = nullptr;

CEngineCacheLock::CEngineCacheLock()
{
	if (engineCache)
		engineCache->Lock();
}

CEngineCacheLock::~CEngineCacheLock()
{
	if (engineCache)
		engineCache->Unlock();
}
