// Mutated text files shown by a rich text view of random size and limit:
// whatever bytes the file holds, reading, wrapping, drawing, appending and
// selecting stay sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/panex/panex_test_env.h"
#include "client/panex/richtext.h"
#include "platform/host/gui/gui_input.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"

using namespace panex;

namespace
{
// Each input reaches the view twice, through the text file and through InsertString, and a mouse
// drag follows; no result is compared, so trouble shows only as a crash or a failed check inside
// the code under test.
TEST(RichTextFuzz, MutatedTextFilesShowWithoutHarm)
{
	// The second seed passes its length, 48, to keep the zero byte and the text after it. Its
	// literal is split because the c of "control" and the b of "bytes" would otherwise be read as
	// further hex digits.
	std::vector<std::string> seeds = {
		"Welcome to the office.\nYour desk is on the third floor, next to the printer.\r\n\r\nGood luck!",
		std::string("tabs\tand\x01"
					"control\x7f"
					"bytes\xc3\xa9\xe2\x82\xac and a zero\0 after it",
					48),
		std::string(300, 'w') + " " + std::string(40, '\n'),
	};
	CPanexTestEnv env(320, 240);
	for (const char* file : {"resource/PanexScheme.res", "resource/tokens_english.txt"})
		env.files.Add(file, qv::ReadSourceFile(std::string("game/") + file));
	env.gui.LoadStandardFiles();
	qvfuzz::Campaign campaign(
		seeds, qvfuzz::Mutator({"\n", "\r\n", " ", "\xe2\x82\xac", std::string(1, '\0'), "#", std::string(64, 'x')}));
	const int inputs = campaign.Run(
		qvfuzz::Iterations(1500),
		[&](const std::string& input, qvfuzz::Rng& rng)
		{
			qv::LogCapture quiet;
			env.files.Add("resource/fuzz.txt", input);
			RichText* view = new RichText(nullptr, "log");
			view->SetParent(env.Root());
			KeyValues* settings = new KeyValues("log");
			settings->SetString("textfile", "resource/fuzz.txt");
			// Taking one off lets a draw of 0 become -1, the value for no limit.
			settings->SetInt("maxchars", static_cast<int>(rng.Below(200)) - 1);
			settings->SetInt("wide", static_cast<int>(rng.Below(300)));
			settings->SetInt("tall", static_cast<int>(rng.Below(200)));
			view->ApplySettings(settings);
			settings->deleteThis();
			env.Frame();
			view->InsertColorChange(Color(255, 0, 0, 255));
			// Only a pointer is passed, so this append ends at the input's first zero byte.
			view->InsertString(input.c_str());
			env.gui.Input().InjectCursorPos(static_cast<int>(rng.Below(320)), static_cast<int>(rng.Below(240)));
			env.gui.Input().InjectMousePressed(MOUSE_LEFT);
			env.Frame();
			env.gui.Input().InjectCursorPos(static_cast<int>(rng.Below(320)), static_cast<int>(rng.Below(240)));
			env.gui.Input().InjectMouseReleased(MOUSE_LEFT);
			env.Frame();
			// The view goes right after handling mouse input; the extra frame would trip over
			// anything that still refers to it.
			delete view;
			env.Frame();
		});
	EXPECT_GT(inputs, qvfuzz::Iterations(1500));
}
} // namespace
