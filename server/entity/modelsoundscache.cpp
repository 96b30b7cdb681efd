#include "server/entity/modelsoundscache.h"

bool ModelSoundsCacheInit() { return true; }
void ModelSoundsCacheSaveIfNeeded() {}
