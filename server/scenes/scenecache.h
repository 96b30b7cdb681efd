#pragma once
// The cache of parsed scene files kept between runs.
bool SceneCacheInit();
void SceneCacheShutdown();
