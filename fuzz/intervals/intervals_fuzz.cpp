// An interval as a sound script or a response rule writes it: whatever the text,
// the reader looks at no more than 127 characters, a text without a comma there
// has no range, and a draw stays between the interval's ends.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "server/world/interval.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	qvfuzz::Host();
	const std::string text = qvfuzz::Text(data, size);
	const interval_t interval = ReadInterval(text.c_str());

	// Whatever follows the 127th character changes nothing.
	const interval_t cut = ReadInterval((text.substr(0, 127) + "9,9").c_str());
	if (text.size() >= 127)
		QV_FUZZ_CHECK(std::memcmp(&cut, &interval, sizeof(cut)) == 0);
	if (text.substr(0, std::min<size_t>(text.size(), 127)).find(',') == std::string::npos)
		QV_FUZZ_CHECK(interval.range == 0.0f);

	const float value = RandomInterval(interval);
	const float low = std::min(interval.start, interval.start + interval.range);
	const float high = std::max(interval.start, interval.start + interval.range);
	if (std::isfinite(low) && std::isfinite(high))
		QV_FUZZ_CHECK(value >= low && value <= high);
	return 0;
}
