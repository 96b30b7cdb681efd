// A sprite description ("materials/NAME.sdesc") as the host reads it when the
// game asks a sprite's frame count or size: whatever the text, the values kept
// stay inside the ranges the game relies on.
#include <cmath>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/host_spritedesc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text = qvfuzz::Text(data, size);
	HostSpriteDesc description;
	HostSpriteDesc_Parse("fuzz.sdesc", text.c_str(), description);
	QV_FUZZ_CHECK(description.frames >= 1 && description.frames <= 4096);
	QV_FUZZ_CHECK(std::isfinite(description.width) && description.width >= 0.0f && description.width <= 8192.0f);
	QV_FUZZ_CHECK(std::isfinite(description.height) && description.height >= 0.0f && description.height <= 8192.0f);
	return 0;
}
