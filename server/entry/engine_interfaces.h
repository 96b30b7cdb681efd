#pragma once
// The engine services the server library binds at start-up. Every other file
// reaches the engine through these; they stay null until DLLInit binds them.
class IEngineServer;
class IVoiceRouting;
class IConVarRegistry;
class IStringTableSet;
class IStaticPropsServer;
class IUniformRandomStream;
class IEngineSound;
class ISpatialPartition;
class IModelInfo;
class IEngineTrace;
class IFileSystem;
class IGameEventHub;
class IEngineCache;
class ISoundScripts;
class IServerPluginHost;
class IDebugOverlay;
struct ServerGlobals;

extern IEngineServer* engine;
extern IVoiceRouting* g_pVoiceServer;
extern IConVarRegistry* cvar;
extern IStringTableSet* networkstringtable;
extern IStaticPropsServer* staticpropmgr;
extern IUniformRandomStream* enginerandom;
extern IEngineSound* enginesound;
extern ISpatialPartition* partition;
extern IModelInfo* modelinfo;
extern IEngineTrace* enginetrace;
extern IFileSystem* filesystem;
extern IGameEventHub* gameeventmanager;
extern IEngineCache* engineCache;
extern ISoundScripts* soundemitterbase;
extern IServerPluginHost* serverpluginhelpers;
extern IDebugOverlay* debugoverlay;
extern ServerGlobals* g_engineGlobals;

// Brackets one call into game code that the engine cache must see as a unit.
class CEngineCacheLock
{
public:
	CEngineCacheLock();
	~CEngineCacheLock();
	CEngineCacheLock(const CEngineCacheLock&) = delete;
	CEngineCacheLock& operator=(const CEngineCacheLock&) = delete;
};
