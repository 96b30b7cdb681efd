// A decal script's text read into the decal groups: every group answers an
// index or -1, and every translation answers a text that stays readable.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "decal_emitter_binding.h"
#include "shared/effects/decal_emitter.h"

class IEngineCache;
IEngineCache* engineCache = nullptr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text = qvfuzz::Text(data, size);
	CDecalEmitterSystem system;
	system.LoadDecalsFromText("scripts/decals_subrect.txt", text.c_str());
	// The counter is static and outlives an input, so without this a later input's first variant
	// would not get index 0.
	DecalFuzzNextIndex() = 0;
	system.LevelInitPreEntity();
	for (int i = 0; i < system.VariantCount(); ++i)
	{
		QV_FUZZ_CHECK(system.DecalName(i) != nullptr);
		// Three variants must hold 0, 1 and 2, which needs one precache call each, in order.
		QV_FUZZ_CHECK(system.Variant(i).m_nPrecacheIndex == i);
	}
	for (const char* group : {"Impact.Concrete", "impact.concrete", "Scorch", "", "TranslationData"})
	{
		const int index = system.GetDecalIndexForGroup(group);
		// With no variants loaded, only -1 passes.
		QV_FUZZ_CHECK(index >= -1 && index < system.VariantCount());
	}
	for (int material = 0; material < 256; ++material)
	{
		const char* name = system.TranslateGroupForMaterial("Impact.Concrete", static_cast<unsigned char>(material));
		QV_FUZZ_CHECK(name != nullptr && std::strlen(name) < 4096);
	}
	system.Shutdown();
	// Even a group the script defined must be gone after shutdown.
	QV_FUZZ_CHECK(system.VariantCount() == 0 && system.GetDecalIndexForGroup("Impact.Concrete") == -1);
	return 0;
}
