#pragma once
// The cache of parsed scene files kept between runs.
bool SceneCacheInit();
void SceneCacheShutdown();

class CBaseEntity;
// Hands the scene manager a client's player that became active; there is no
// scene manager, and nothing happens.
// Stand-in: waits for CSceneEntity.
void SceneManagerClientActive(CBaseEntity* player);
