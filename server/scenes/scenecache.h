#pragma once
// The cache of parsed scene files kept between runs.
bool SceneCacheInit();
void SceneCacheShutdown();

class CBaseEntity;
// Hands the scene manager a client's player that became active. Until scene
// entities land there is no scene manager, and nothing happens.
void SceneManagerClientActive(CBaseEntity* player);
