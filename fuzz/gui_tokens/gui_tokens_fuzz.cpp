// A token file ("resource/tokens_english.txt") as the GUI library reads it:
// read whole or refused, and every token it keeps finds its own text again and
// converts to narrow text within the buffer given.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/gui/gui_localize.h"
#include "platform/host/gui/host_gui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	CHostGui gui;
	CGuiLocalize& localize = gui.Localize();
	const bool read = localize.AddText("fuzz.txt", qvfuzz::Text(data, size));
	QV_FUZZ_CHECK(read || localize.Count() == 0);
	for (panex::StringIndex_t i = 0; i < localize.Count(); ++i)
	{
		char narrow[16];
		localize.ConvertWideToNarrow(localize.GetValueByIndex(i), narrow, sizeof(narrow));
		// A lookup drops one leading '#', so "#" and the name find the token whatever its name holds.
		const std::string lookup = std::string("#") + localize.GetNameByIndex(i);
		QV_FUZZ_CHECK(localize.GetValueByIndex(i) == localize.Find(lookup.c_str()));
	}
	return 0;
}
