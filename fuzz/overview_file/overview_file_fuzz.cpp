// A map's overview description ("resource/overviews/NAME.txt"): any text reads as
// a description whose scale can divide a position and whose full-map zoom is a
// positive number, whatever the file says.
#include <cmath>
#include <cstdint>
#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/hud/viewport_files.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text = qvfuzz::Text(data, size);
	KeyValues* file = new KeyValues("overview");
	file->LoadFromBuffer("overview.txt", text.c_str());
	const OverviewDescription description = ReadOverviewDescription(file);
	QV_FUZZ_CHECK(std::isfinite(description.scale) && description.scale != 0.0f);
	QV_FUZZ_CHECK(std::isfinite(description.zoom) && description.zoom > 0.0f);
	QV_FUZZ_CHECK(std::isfinite(description.origin.x) && std::isfinite(description.origin.y));
	file->deleteThis();
	return 0;
}
