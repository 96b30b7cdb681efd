#include "server/entry/engine_interfaces.h"

#include "platform/engine/iengine_cache.h"

IVEngineServer* engine = nullptr;
IVoiceServer* g_pVoiceServer = nullptr;
ICvar* cvar = nullptr;
INetworkStringTableContainer* networkstringtable = nullptr;
IStaticPropMgrServer* staticpropmgr = nullptr;
IUniformRandomStream* enginerandom = nullptr;
IEngineSound* enginesound = nullptr;
ISpatialPartition* partition = nullptr;
IVModelInfo* modelinfo = nullptr;
IEngineTrace* enginetrace = nullptr;
IFileSystem* filesystem = nullptr;
IGameEventManager2* gameeventmanager = nullptr;
IEngineCache* engineCache = nullptr;
ISoundEmitterSystemBase* soundemitterbase = nullptr;
IServerPluginHelpers* serverpluginhelpers = nullptr;
IVDebugOverlay* debugoverlay = nullptr;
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
