// Pictures of the windows on the host's GUI library: the frame of
// game/resource/ui/SampleFrame.res half way through its fade-in and the fade
// of game/scripts/SampleAnimations.txt, drawn to build/bin/shots/frame.png;
// a message box over it, drawn to message_box.png; and the layout editor open
// on the sample dialog with one control selected and the rulers on, drawn to
// build_mode.png.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "client/panex/animationcontroller.h"
#include "client/panex/button.h"
#include "client/panex/buildgroup.h"
#include "client/panex/buildmodedialog.h"
#include "client/panex/editablepanel.h"
#include "client/panex/frame.h"
#include "client/panex/label.h"
#include "client/panex/messagebox.h"
#include "client/panex/panex_test_env.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/testing/qv_testing.h"

using namespace panex;

namespace
{
// The sample scheme, tokens, layouts and animations, read from the source tree.
void LoadWindowFiles(CPanexTestEnv& env)
{
	// The names are registered without the game/ prefix, because the tests later load the layouts
	// and the script by these same relative paths.
	for (const char* file : {"resource/PanexScheme.res", "resource/tokens_english.txt", "resource/ui/SampleFrame.res",
							 "resource/ui/SampleDialog.res", "scripts/SampleAnimations.txt"})
		env.files.Add(file, qv::ReadSourceFile(std::string("game/") + file));
	// The capture starts just before the load, so the check below covers the warnings of these
	// files and none from building the environment.
	qv::LogCapture log;
	env.gui.LoadStandardFiles();
	EXPECT_EQ("", log.Warnings()) << "the sample files read cleanly";
}

// A failed ASSERT in here returns from this helper alone. The calling test goes on to its clean-up
// and is still marked as failed.
void WritePicture(CPanexTestEnv& env, const char* name)
{
	const std::string path = qv::BinaryDir() + "/bin/shots/" + name;
	ASSERT_TRUE(env.gui.WriteScreenshot(path.c_str()));
	std::ifstream png(path, std::ios::binary);
	// Zeroed so that a missing or shorter file compares unequal instead of leaving unset bytes to
	// be read.
	char magic[4] = {};
	png.read(magic, 4);
	// Both strings are built with an explicit length of 4, the first four bytes of a PNG
	// signature, so the comparison doesn't depend on a terminator.
	EXPECT_EQ(std::string("\x89PNG", 4), std::string(magic, 4));
}

// Steps the host clock and the global animations with it.
void Step(CPanexTestEnv& env, double seconds)
{
	env.gui.AdvanceTime(seconds);
	// Advance takes the absolute host time, not the length of the step, so the clock has to be
	// moved first.
	GetGlobalAnimationController()->Advance(static_cast<float>(env.gui.Time()));
	env.Frame();
}

TEST(PanexWindowsGallery, SampleFrameIsDrawnMidFadeAndAMessageBoxOverIt)
{
	CPanexTestEnv env(500, 370);
	LoadWindowFiles(env);
	// Made without a parent and put under the root afterwards: a frame constructed with a parent
	// gets no surface title, and the title is checked below.
	Frame* frame = new Frame(nullptr, "SampleFrame");
	frame->SetParent(env.Root());
	{
		qv::LogCapture log;
		frame->LoadControlSettings("resource/ui/SampleFrame.res");
		// The dialog is looked up as a child once the frame's layout is loaded, and then takes its
		// controls from a layout of its own.
		EditablePanel* dialog = dynamic_cast<EditablePanel*>(frame->FindChildByName("SampleDialog"));
		ASSERT_NE(nullptr, dialog);
		dialog->LoadControlSettings("resource/ui/SampleDialog.res");
		dialog->SetDialogVariable("playername", "Morgan Reyes");
		EXPECT_EQ("", log.Warnings());
	}
	EXPECT_EQ(u"Sample frame", env.gui.Surface().WindowOf(frame->GetPanelHandle()).title);

	// The script's names are the frame's descendants.
	AnimationController* animations = new AnimationController(frame);
	animations->SetProportional(false);
	ASSERT_TRUE(animations->LoadScript("scripts/SampleAnimations.txt"));
	EXPECT_EQ(4, animations->CountEvents());
	frame->Activate();
	// A step of zero runs one frame with the clock standing still, so the activation is processed
	// while alpha is still 0.
	Step(env, 0);
	EXPECT_EQ(0, frame->GetAlpha()) << "the fade-in starts from transparent";
	animations->RunEvent("FadeIn");
	animations->RunEvent("SlideCancel");
	animations->RunEvent("PulseOK");
	for (int i = 0; i < 3; ++i)
	{
		// Step advances the global controller, not this one, so the local controller is given the
		// same time by hand. Three steps of 0.05 stop the fade at 0.15 seconds, where alpha must
		// lie between 100 and 200.
		Step(env, 0.05);
		animations->Advance(static_cast<float>(env.gui.Time()));
	}
	EXPECT_GT(frame->GetAlpha(), 100);
	EXPECT_LT(frame->GetAlpha(), 200);
	// The slide ends with Cancel beside OK, 8 pixels to its right.
	animations->FinishAll();
	Panel* ok = frame->FindChildByName("OK", true);
	Panel* cancel = frame->FindChildByName("Cancel", true);
	int okX, okY, okWide, okTall, cancelX, cancelY;
	ok->GetBounds(okX, okY, okWide, okTall);
	cancel->GetPos(cancelX, cancelY);
	EXPECT_EQ(okX + okWide + 8, cancelX);
	EXPECT_EQ(okY, cancelY);
	// FinishAll took the first run to its end, so the fade and the pulse are started again for the
	// picture. Handing over a time 0.2 ahead moves this controller without moving the host clock.
	animations->RunEvent("FadeIn");
	animations->RunEvent("PulseOK");
	animations->Advance(static_cast<float>(env.gui.Time()) + 0.2f);
	env.Frame();
	WritePicture(env, "frame.png");

	MessageBox* box = new MessageBox("Sample frame", "Your settings were saved.");
	box->SetParent(env.Root());
	box->ShowWindow(frame);
	// Finishing before and after the zero step also completes animations that start during that
	// frame, so the box is not drawn half faded.
	GetGlobalAnimationController()->FinishAll();
	Step(env, 0);
	GetGlobalAnimationController()->FinishAll();
	Step(env, 0.5);
	EXPECT_TRUE(box->IsVisible());
	// The message and, below it, the OK button stand inside the frame, under its title bar.
	{
		int areaX, areaY, areaWide, areaTall;
		box->GetClientArea(areaX, areaY, areaWide, areaTall);
		Panel* okButton = nullptr;
		Panel* message = nullptr;
		// The controls are found by class and text rather than by name. A Button passes the Label
		// cast too, so the second cast is what tells the OK button from the message.
		for (int i = 0; i < box->GetChildCount(); ++i)
		{
			Panel* child = box->GetChild(i);
			if (!child->IsVisible())
				continue;
			auto* label = dynamic_cast<Label*>(child);
			if (!label)
				continue;
			char text[64];
			label->GetText(text, sizeof(text));
			if (dynamic_cast<Button*>(child) && std::string(text) == "OK")
				okButton = child;
			else if (std::string(text) == "Your settings were saved.")
				message = child;
		}
		// Both pointers are used right below, so the test has to stop here when either control was
		// not found.
		ASSERT_NE(okButton, nullptr);
		ASSERT_NE(message, nullptr);
		int okX, okY, messageX, messageY;
		okButton->GetPos(okX, okY);
		message->GetPos(messageX, messageY);
		EXPECT_GE(messageY, areaY) << "below the title bar";
		EXPECT_GE(okY, messageY + message->GetTall()) << "the button below the message";
		EXPECT_LE(okY + okButton->GetTall(), areaY + areaTall);
	}
	WritePicture(env, "message_box.png");

	// The windows go before the global controller, and both go before env, which is destroyed at
	// the end of the scope.
	delete box;
	delete frame;
	delete GetGlobalAnimationController();
}

TEST(PanexWindowsGallery, LayoutEditorIsDrawnOnTheSampleDialogWithTheRulersOn)
{
	CPanexTestEnv env(800, 480);
	LoadWindowFiles(env);
	EditablePanel* dialog = new EditablePanel(nullptr, "SampleDialog");
	dialog->SetParent(env.Root());
	dialog->SetBorder(
		GetSchemeManager()->GetSchemeData(GetSchemeManager()->GetDefaultScheme())->GetBorder("FrameBorder"));
	dialog->LoadControlSettings("resource/ui/SampleDialog.res");
	dialog->SetDialogVariable("playername", "Morgan Reyes");
	env.Frame();

	dialog->ActivateBuildMode();
	BuildGroup* group = dialog->GetBuildGroup();
	Panel* subtitles = dialog->FindChildByName("Subtitles");
	// A press and a release with no movement between them select the control and leave it where it
	// is.
	group->MousePressed(MOUSE_LEFT, subtitles);
	group->MouseReleased(MOUSE_LEFT, subtitles);
	group->ToggleRulerDisplay();
	env.Frame();
	BuildModeDialog* editor = nullptr;
	// The editor is a popup of its own, so it is searched for in the surface's popup list. Popups
	// of other classes give null from the cast, and the loop stops at the first match.
	for (int i = 0; i < GetSurface()->GetPopupCount() && !editor; ++i)
		editor = dynamic_cast<BuildModeDialog*>(
			GetPanelInterface()->GetPanel(GetSurface()->GetPopup(i), GetControlsModuleName()));
	ASSERT_NE(nullptr, editor);
	// Keeps the editor within the 800 by 480 screen: it ends at 470 + 300 = 770 across and 20 +
	// 440 = 460 down.
	editor->SetBounds(470, 20, 300, 440);
	Step(env, 0);
	GetGlobalAnimationController()->FinishAll();
	Step(env, 0);
	Step(env, 0);
	EXPECT_EQ(subtitles, editor->GetCurrentPanel());
	EXPECT_TRUE(group->HasRulersOn());
	WritePicture(env, "build_mode.png");

	// Editing is ended while the dialog still exists, and a frame is run after this and after the
	// delete so that queued work gets its turn before env goes.
	group->SetEnabled(false);
	env.Frame();
	delete dialog;
	env.Frame();
	delete GetGlobalAnimationController();
}
} // namespace
