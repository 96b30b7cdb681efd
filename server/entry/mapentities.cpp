#include "server/entry/mapentities.h"

#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamesystem.h"

void MapEntity_ParseAllEntities(const char*, IMapEntityFilter*, bool)
{
	// The world entity, the map text's first block, runs the game systems'
	// level start while it precaches.
	const char* mapName = gpGlobals && gpGlobals->mapname ? gpGlobals->mapname : "";
	CEngineCacheLock lock;
	IGameSystem::LevelInitPreEntityAllSystems(mapName);
}
