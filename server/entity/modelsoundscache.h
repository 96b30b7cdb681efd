#pragma once
// The cache of the sounds each model's animation events play, kept between
// runs in "modelsounds.cache" so models need not be loaded to find them.
#include <cstdint>
#include <vector>

#include "brodel1/containers/utlcachedfiledata.h"

struct StudioHdr;

class CModelSoundCache : public IBaseCacheInfo
{
public:
	// Sound script names, not indices: indices change between runs.
	void Save(CByteBuffer& buffer) override;
	void Restore(CByteBuffer& buffer) override;
	void Rebuild(const char* fileName) override;

	// Precaches every listed sound as a script sound.
	void PrecacheSoundList() const;

	// The sound-emitter system's indices of every sound the model's events play, in discovery order.
	static void BuildAnimationEventSoundList(const StudioHdr* header, std::vector<int32_t>& sounds);

	std::vector<int32_t> sounds;
};

extern CUtlCachedFileData<CModelSoundCache> g_ModelSoundsCache;

// Called from the server library's initialisation and shutdown.
bool ModelSoundsCacheInit();
void ModelSoundsCacheShutdown();
// After the sound scripts were reloaded: written when dirty, then read again.
void ModelSoundsCacheReload();
