// A command menu's description (as "Resource/spectatormenu.res"): any text builds
// some menu of items, toggles and sub-menus, or stops at the nesting limit; the
// check marks follow whatever variables it names. Nothing is chosen, so no
// command the text holds ever runs.
#include <cstdint>
#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/hud/commandmenu.h"
#include "fuzz/client_fuzz_host.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	static CQvHost* host = qvfuzz::StartClientHost("players_demo", 1);
	(void)host;
	const std::string text = qvfuzz::Text(data, size);
	KeyValues* description = new KeyValues("menu");
	description->LoadFromBuffer("menu.res", text.c_str());
	{
		CommandMenu menu(nullptr, "fuzz_menu", nullptr);
		menu.LoadFromKeyValues(description);
		menu.UpdateMenu();
		menu.RebuildMenu();
		QV_FUZZ_CHECK(menu.GetItemCount() >= 0);
		menu.ClearMenu();
	}
	description->deleteThis();
	return 0;
}
