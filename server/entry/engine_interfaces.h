#pragma once
// The engine services the server library binds at start-up. Every other file
// reaches the engine through these; they stay null until DLLInit binds them.
class IVEngineServer;
class IVoiceServer;
class ICvar;
class INetworkStringTableContainer;
class IStaticPropMgrServer;
class IUniformRandomStream;
class IEngineSound;
class ISpatialPartition;
class IVModelInfo;
class IEngineTrace;
class IFileSystem;
class IGameEventManager2;
class IEngineCache;
class ISoundEmitterSystemBase;
class IServerPluginHelpers;
class IVDebugOverlay;
struct ServerGlobals;

extern IVEngineServer* engine;
extern IVoiceServer* g_pVoiceServer;
extern ICvar* cvar;
extern INetworkStringTableContainer* networkstringtable;
extern IStaticPropMgrServer* staticpropmgr;
extern IUniformRandomStream* enginerandom;
extern IEngineSound* enginesound;
extern ISpatialPartition* partition;
extern IVModelInfo* modelinfo;
extern IEngineTrace* enginetrace;
extern IFileSystem* filesystem;
extern IGameEventManager2* gameeventmanager;
extern IEngineCache* engineCache;
extern ISoundEmitterSystemBase* soundemitterbase;
extern IServerPluginHelpers* serverpluginhelpers;
extern IVDebugOverlay* debugoverlay;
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
