// A map's description for the team menu ("maps/NAME.txt"): any bytes decode as
// wide text after a UTF-16 mark or as 8-bit text, never reading past the file
// and never keeping a terminator inside the text.
#include <cstdint>
#include <string>

#include "client/hud/viewport_files.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	std::u16string wide;
	std::string narrow;
	if (DecodeMapDescription(data, size, wide, narrow))
	{
		QV_FUZZ_CHECK(size >= 2 && wide.size() <= (size - 2) / 2 && narrow.empty());
		QV_FUZZ_CHECK(wide.find(u'\0') == std::u16string::npos);
	}
	else
	{
		QV_FUZZ_CHECK(narrow.size() <= size && wide.empty());
		QV_FUZZ_CHECK(narrow.find('\0') == std::string::npos);
	}
	return 0;
}
