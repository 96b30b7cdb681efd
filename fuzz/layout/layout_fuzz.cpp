// A layout file ("resource/ui/NAME.res") loaded into a dialog as the toolkit
// does: loaded, sized (the size from the input's hash), drawn, tabbed through,
// reloaded, saved and deleted, with the sample scheme in force.
#include <fstream>
#include <sstream>
#include <string>

#include "client/panex/buildgroup.h"
#include "client/panex/editablepanel.h"
#include "client/panex/panex_test_env.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/gui/gui_input.h"

using namespace panex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	static CPanexTestEnv* env = []
	{
		auto* made = new CPanexTestEnv(480, 360);
		std::ifstream scheme(qvfuzz::SourceDir() + "/game/resource/PanexScheme.res", std::ios::binary);
		std::stringstream text;
		text << scheme.rdbuf();
		made->files.Add("resource/PanexScheme.res", text.str());
		made->gui.LoadStandardFiles();
		return made;
	}();
	uint64_t hash = 0xCBF29CE484222325ull;
	for (size_t i = 0; i < size; ++i)
		hash = (hash ^ data[i]) * 0x100000001B3ull;

	env->files.Add("resource/ui/fuzz.res", qvfuzz::Text(data, size));
	EditablePanel* dialog = new EditablePanel(nullptr, "Dialog");
	dialog->SetParent(env->Root());
	dialog->LoadControlSettings("resource/ui/fuzz.res");
	dialog->SetDialogVariable("playername", "x");
	dialog->SetSize(static_cast<int>(hash % 600), static_cast<int>((hash >> 16) % 600));
	env->Frame();
	env->gui.Input().InjectKeyPressed(KEY_TAB);
	env->gui.Input().InjectKeyPressed(KEY_ENTER);
	dialog->LoadControlSettings("resource/ui/fuzz.res");
	dialog->GetBuildGroup()->SaveControlSettings();
	env->Frame();
	delete dialog;
	env->Frame();
	QV_FUZZ_CHECK(env->files.openCount == 0);
	return 0;
}
