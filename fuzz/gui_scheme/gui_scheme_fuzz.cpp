// A scheme file ("resource/PanexScheme.res") as the GUI library reads it: read
// or refused with a warning, after which colours, the default font, borders and
// images look up and paint soundly.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/gui/gui_scheme.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	CHostGui gui;
	const panex::HScheme handle = gui.Schemes().LoadSchemeFromText("fuzz.res", qvfuzz::Text(data, size), "Fuzz");
	panex::ISchemeData* scheme = gui.Schemes().GetSchemeData(handle);
	QV_FUZZ_CHECK(scheme != nullptr);
	for (const char* name : {"White", "A", "X", "Y", "Panel.BgColor", "", "1 2 3"})
		scheme->GetColor(name, Color(1, 1, 1, 1));
	QV_FUZZ_CHECK(scheme->GetFont("Default") != panex::kInvalidFont);
	gui.Surface().BeginFrame();
	for (const char* name : {"B", "ButtonBorder", "FrameBorder"})
		if (panex::IBorder* border = scheme->GetBorder(name))
			border->Paint(40, 30);
	for (const char* name : {"i", "panex/hud/800corner1"})
		if (panex::IImage* image = gui.Schemes().GetImage(name, false))
			image->Paint();
	return 0;
}
