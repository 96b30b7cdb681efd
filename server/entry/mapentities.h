#pragma once
class IMapEntityFilter;

// Spawns the entities of a map's entity text (never activating them).
void MapEntity_ParseAllEntities(const char* mapData, IMapEntityFilter* filter = nullptr,
                                bool activateEntities = false);
