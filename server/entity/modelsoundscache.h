#pragma once
// The cache of the sounds each model's animation events play ("modelsounds.cache").
bool ModelSoundsCacheInit();
// Writes the cache when it changed since it was loaded.
void ModelSoundsCacheSaveIfNeeded();
