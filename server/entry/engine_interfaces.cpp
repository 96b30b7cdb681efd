/*
 * Holds the engine pointers the rest of the server shares, null at load, and the guard that locks
 * the engine cache for the length of a scope. Constructor and destructor both test the pointer, so
 * a guard made before binding does nothing.
 */
#include "server/entry/engine_interfaces.h"

#include "platform/engine/iengine_cache.h"

IEngineServer* engine = nullptr;
IVoiceRouting* g_pVoiceServer = nullptr;
IConVarRegistry* cvar = nullptr;
IStringTableSet* networkstringtable = nullptr;
IStaticPropsServer* staticpropmgr = nullptr;
IUniformRandomStream* enginerandom = nullptr;
IEngineSound* enginesound = nullptr;
ISpatialPartition* partition = nullptr;
IModelInfo* modelinfo = nullptr;
IEngineTrace* enginetrace = nullptr;
IFileSystem* filesystem = nullptr;
IGameEventHub* gameeventmanager = nullptr;
IEngineCache* engineCache = nullptr;
ISoundScripts* soundemitterbase = nullptr;
IServerPluginHost* serverpluginhelpers = nullptr;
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
