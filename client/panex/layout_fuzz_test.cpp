// Mutated copies of the sample layouts loaded into a dialog: whatever the
// reader makes of them, loading, drawing, reloading and saving stay sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/panex/buildgroup.h"
#include "client/panex/editablepanel.h"
#include "client/panex/panex_test_env.h"
#include "platform/host/gui/gui_input.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"

using namespace panex;

namespace
{
// Puts mutated layout texts through the whole life of a dialog: load, variable change, resize,
// frame, key presses, second load, save and deletion. Nothing is checked about the result of a
// single input; a failure shows as a crash or a broken assertion inside the code that runs. One
// environment serves all inputs, so each of them has to clean up after itself before the next
// starts.
TEST(LayoutFuzz, MutatedLayoutsLoadIntoADialogWithoutHarm)
{
	// The inline seeds pack many control types and cross references into little text, so that a
	// small mutation hits something meaningful. Label A, for example, names its associate B before
	// B is defined.
	std::vector<std::string> seeds = {
		qv::ReadSourceFile("game/resource/ui/SampleDialog.res"),
		qv::ReadSourceFile("game/resource/ui/ScoreList.res"),
		qv::ReadSourceFile("fuzz/layout/seeds/lists.res"),
		"l { Dialog { wide 200 tall 100 } A { ControlName Label labelText \"&A %x%\" associate B wrap 1 }\n"
		" B { ControlName Button command \"url https://x\" default 1 tabPosition 1 }\n"
		" R { ControlName RadioButton tabPosition 2 SubTabPosition 1 } C { ControlName CheckButton }\n"
		" I { ControlName EditablePanel J { ControlName URLLabel URLText \"#T\" } } }",
		"l { T { ControlName TextEntry maxchars 3 textHidden 1 NumericInputOnly 1 unicode 1 editable 0 }\n"
		" C { ControlName ComboBox wide 90 } R { ControlName RichText text \"hello\" textfile \"x.txt\" maxchars 4 }\n"
		" S { ControlName ScrollBar } M { ControlName Menu } N { ControlName MenuItem } }",
	};
	ASSERT_GT(seeds[0].size(), 1000u) << "the sample layout is read from the source tree";
	CPanexTestEnv env(480, 360);
	// The scheme has to be in place before the standard files are loaded.
	env.files.Add("resource/PanexScheme.res", qv::ReadSourceFile("game/resource/PanexScheme.res"));
	env.gui.LoadStandardFiles();
	// These words let the mutator build keys and values the reader knows, along with awkward ones.
	// "2000000000" fits in 32 bits, but adding it to itself does not.
	qvfuzz::Campaign campaign(
		seeds,
		qvfuzz::Mutator({"ControlName", "EditablePanel",  "Label",      "Button",           "RadioButton",
						 "CheckButton", "URLLabel",       "labelText",  "\"%playername%\"", "\"%\"",
						 "\"&\"",       "associate",      "xpos",       "\"r-5\"",          "wide",
						 "tabPosition", "SubTabPosition", "PinCorner",  "AutoResize",       "textAlignment",
						 "font",        "wrap",           "default",    "command",          "fieldName",
						 "{ }",         "TextEntry",      "ComboBox",   "RichText",         "ScrollBar",
						 "Menu",        "MenuItem",       "maxchars",   "textfile",         "unicode",
						 "ProgressBar", "Divider",        "ImagePanel", "BitmapImagePanel", "AnimatingImagePanel",
						 "progress",    "variable",       "image",      "fillcolor",        "scaleImage",
						 "imagecolor",  "imageAlignment", "frames",     "\"2000000000\"",   "\"nan\""}));
	int inputs = campaign.Run(qvfuzz::Iterations(1200),
							  [&](const std::string& input, qvfuzz::Rng& rng)
							  {
								  qv::LogCapture quiet;
								  // The same path is reused, so the two loads below both read this
								  // input.
								  env.files.Add("resource/ui/fuzz.res", input);
								  EditablePanel* dialog = new EditablePanel(nullptr, "Dialog");
								  dialog->SetParent(env.Root());
								  dialog->LoadControlSettings("resource/ui/fuzz.res");
								  // The variable is set after the load, when labels that show
								  // %playername% already exist.
								  dialog->SetDialogVariable("playername", "x");
								  // Sizes run from 0 to 599, from an empty dialog to one larger
								  // than the 480 by 360 screen.
								  dialog->SetSize(static_cast<int>(rng.Below(600)), static_cast<int>(rng.Below(600)));
								  env.Frame();
								  env.gui.Input().InjectKeyPressed(KEY_TAB);
								  env.gui.Input().InjectKeyPressed(KEY_ENTER);
								  // This load meets a dialog that already has its controls, a
								  // different path from the first one.
								  dialog->LoadControlSettings("resource/ui/fuzz.res");
								  dialog->GetBuildGroup()->SaveControlSettings();
								  env.Frame();
								  // The frame after the deletion brings out work still queued for
								  // the dead dialog while this input is the one running.
								  delete dialog;
								  env.Frame();
							  });
	EXPECT_GT(inputs, qvfuzz::Iterations(1200));
}
} // namespace
