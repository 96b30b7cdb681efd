#include "server/scenes/scenecache.h"

namespace
{
bool g_sceneCacheInitialised = false;
}

bool SceneCacheInit()
{
	g_sceneCacheInitialised = true;
	return true;
}

void SceneCacheShutdown() { g_sceneCacheInitialised = false; }

void SceneManagerClientActive(CBaseEntity*) {}
