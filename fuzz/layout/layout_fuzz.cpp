// A layout file ("resource/ui/NAME.res") loaded into a dialog as the toolkit
// does: loaded, sized (the size from the input's hash), drawn, tabbed through,
// reloaded, saved, read back to the same settings and deleted, with the sample
// scheme in force.
#include <fstream>
#include <sstream>
#include <string>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/buildgroup.h"
#include "client/panex/editablepanel.h"
#include "client/panex/panex_test_env.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/gui/gui_input.h"

using namespace panex;

namespace
{
std::string SettingsText(EditablePanel* dialog)
{
	KeyValues* tree = new KeyValues("settings");
	dialog->GetBuildGroup()->GetSettings(tree);
	CByteBuffer buffer(0, 0, true);
	tree->SaveToBuffer(buffer);
	tree->deleteThis();
	return std::string(reinterpret_cast<const char*>(buffer.Base()), buffer.TellPut());
}

// Whether key-value text reads back as it was written. The reader types a value
// that spells a number, so "007" or "9999999999" (a control's name among them)
// reads back as 7 or 2147483647, and such a layout cannot come back unchanged.
bool ReadsBackAsWritten(const std::string& text)
{
	KeyValues* tree = new KeyValues("settings");
	tree->LoadFromBuffer("settings", text.c_str());
	CByteBuffer buffer(0, 0, true);
	tree->SaveToBuffer(buffer);
	tree->deleteThis();
	return text == std::string(reinterpret_cast<const char*>(buffer.Base()), buffer.TellPut());
}
} // namespace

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
	// What the editor saves reads back to the same settings.
	if (dialog->GetBuildGroup()->SaveControlSettings())
	{
		const std::string before = SettingsText(dialog);
		EditablePanel* copy = new EditablePanel(nullptr, "Dialog");
		copy->SetParent(env->Root());
		copy->LoadControlSettings("resource/ui/fuzz.res");
		QV_FUZZ_CHECK(SettingsText(copy) == before || !ReadsBackAsWritten(before));
		delete copy;
	}
	env->Frame();
	delete dialog;
	env->Frame();
	QV_FUZZ_CHECK(env->files.openCount == 0);
	return 0;
}
