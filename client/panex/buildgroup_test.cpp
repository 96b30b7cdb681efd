// Layout files through an editable panel's build group: applying, creating,
// reloading, saving, search paths, and the editor's nudges.
#include <string>

#include "brodel1/buffer/bytebuffer.h"
#include "client/panex/buildgroup.h"
#include "client/panex/button.h"
#include "client/panex/controls_test_util.h"
#include "client/panex/label.h"
#include "client/panex/messagebox.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/host/gui/gui_tree.h"
#include "platform/testing/qv_testing.h"

using namespace panex;

namespace
{
// Only "Title", "Inner" and "OK" give the dialog new children. "Orphan" has no ControlName and
// matches no existing control, "Unknown" names no known class, "Later" asks for a Frame and
// "Value" is a plain string instead of a block. "Code" matches the child that the fixture makes,
// and the second "Title" block overrides labelText and adds ypos.
const char* const kLayout = R"("resource/ui/test.res"
{
	"Dialog"	{ "xpos" "5" "ypos" "6" "wide" "300" "tall" "200" }
	"Title"		{ "ControlName" "Label" "xpos" "10" "labelText" "first" }
	"Title"		{ "ypos" "20" "labelText" "second" }
	"Orphan"	{ "xpos" "3" }
	"Unknown"	{ "ControlName" "NoSuchControl" }
	"Later"		{ "ControlName" "Frame" }
	"Value"		"plain"
	"Code"		{ "xpos" "77" }
	"Inner"
	{
		"ControlName"	"EditablePanel"
		"xpos"		"100"
		"wide"		"150"
		"tall"		"100"
		"InnerButton"	{ "ControlName" "Button" "labelText" "Inside" "xpos" "4" }
		"InnerOrphan"	{ "labelText" "none" }
	}
	"OK"		{ "ControlName" "Button" "labelText" "OK" "command" "ok" "xpos" "200" "ypos" "160" }
})";

// Each test starts with an empty dialog plus one child made by code. That child was not made by a
// layout, so it shows what loading, reloading and saving do to controls the layout does not own.
class BuildGroupTest : public panex_test::ControlsTest
{
protected:
	// Members are initialized in declaration order, so the dialog must stay declared before the
	// child that takes it as parent.
	panex_test::RecordingDialog* dialog = Dialog();
	Panel* code = new Panel(dialog, "Code");

	~BuildGroupTest() override { delete dialog; }

	// The layout-made children's names and the code child, in child order.
	std::string Children(Panel* parent)
	{
		// Names are joined by single spaces and null children are skipped. "Code" comes first in
		// the expected strings because the fixture adds it before any layout is loaded.
		std::string names;
		for (int i = 0; i < parent->GetChildCount(); ++i)
			if (Panel* child = parent->GetChild(i))
				names += std::string(names.empty() ? "" : " ") + child->GetName();
		return names;
	}
	// Turns a panel's settings into text, so that two panels can be compared with one string
	// comparison.
	static std::string SettingsText(EditablePanel* panel)
	{
		KeyValues* tree = new KeyValues("settings");
		panel->GetBuildGroup()->GetSettings(tree);
		CByteBuffer buffer(0, 0, true);
		tree->SaveToBuffer(buffer);
		tree->deleteThis();
		// The length comes from TellPut, so the string does not depend on a terminator in the
		// buffer.
		return std::string(reinterpret_cast<const char*>(buffer.Base()), buffer.TellPut());
	}
};

TEST_F(BuildGroupTest, BlocksApplyInFileOrderAndCreateTheControlsTheyName)
{
	LoadLayout(dialog, "resource/ui/test.res", kLayout);
	int x, y, wide, tall;
	dialog->GetBounds(x, y, wide, tall);
	EXPECT_EQ(5, x) << "the block named after the panel sets its own bounds";
	EXPECT_EQ(200, tall);
	EXPECT_EQ("Code Title Inner OK", Children(dialog)) << "no control from a block without a usable ControlName";

	Label* title = dynamic_cast<Label*>(dialog->FindChildByName("Title"));
	ASSERT_NE(nullptr, title);
	title->GetPos(x, y);
	EXPECT_EQ(10, x);
	EXPECT_EQ(20, y) << "both blocks named Title applied, in order";
	char text[32];
	title->GetText(text, sizeof(text));
	EXPECT_STREQ("second", text);
	// The flags must equal these two bits exactly. The code-made child below has 0, and that
	// difference separates controls a reload replaces from those it keeps.
	EXPECT_EQ(Panel::kBuiltByLayout | Panel::kDeletableByLayout, title->GetAlignmentFlags());
	EXPECT_TRUE(title->IsAutoDeleteSet());

	code->GetPos(x, y);
	EXPECT_EQ(77, x) << "a control the code made takes its block too";
	EXPECT_EQ(0, code->GetAlignmentFlags());

	Panel* inner = dialog->FindChildByName("Inner");
	ASSERT_NE(nullptr, dynamic_cast<EditablePanel*>(inner));
	EXPECT_EQ("InnerButton", Children(inner)) << "a nested panel's blocks make its own children";
	EXPECT_NE(nullptr, dynamic_cast<Button*>(inner->FindChildByName("InnerButton")));
	// The lookup from the dialog does not reach a grandchild, so the nested button is found only
	// through its own parent.
	EXPECT_EQ(nullptr, dialog->FindChildByName("InnerButton"));

	// The new controls signal the dialog.
	Button* ok = dynamic_cast<Button*>(dialog->FindChildByName("OK"));
	ASSERT_NE(nullptr, ok);
	// A frame is run between the click and the check so that the command has been delivered to the
	// dialog when the log is read.
	ok->DoClick();
	env.Frame();
	EXPECT_EQ(std::vector<std::string>{"Command ok"}, dialog->log);
}

TEST_F(BuildGroupTest, LoadingAgainReplacesWhatTheLayoutMadeAndAMissingFileStillClearsIt)
{
	LoadLayout(dialog, "resource/ui/test.res", kLayout);
	// A handle is kept instead of the pointer, because the reload destroys this label and a Panel*
	// to it would dangle. The handle can still be asked whether its panel is alive.
	const PanelHandle firstTitle = dialog->FindChildByName("Title")->GetPanelHandle();
	dialog->LoadControlSettings("resource/ui/test.res");
	EXPECT_EQ("Code Title Inner OK", Children(dialog)) << "made once, not twice";
	EXPECT_FALSE(env.gui.Tree().IsAlive(firstTitle));

	dialog->LoadControlSettings("resource/ui/missing.res");
	// The layout's controls go even though there is nothing to put in their place, and the missing
	// file becomes the current resource name.
	EXPECT_EQ("Code", Children(dialog));
	EXPECT_STREQ("resource/ui/missing.res", dialog->GetBuildGroup()->GetResourceName());
	// Two files are registered after three loads: test.res counts once although it was loaded
	// twice, and missing.res counts although it was not found.
	EXPECT_EQ(2, dialog->GetBuildGroup()->GetRegisteredControlSettingsFileCount());
}

TEST_F(BuildGroupTest, SavingWritesWhatReloadsToTheSameSettings)
{
	EXPECT_FALSE(dialog->GetBuildGroup()->SaveControlSettings()) << "nothing loaded, nothing to save to";
	EXPECT_EQ(nullptr, env.files.Find("resource/ui/test.res"));

	LoadLayout(dialog, "resource/ui/test.res", kLayout);
	// Taken before the save, so the comparison below covers the whole round trip through the file.
	const std::string before = SettingsText(dialog);
	ASSERT_TRUE(dialog->GetBuildGroup()->SaveControlSettings());
	const std::string* saved = env.files.Find("resource/ui/test.res");
	ASSERT_NE(nullptr, saved);
	// Saving writes the live controls, so a block that matched no control is dropped from the
	// file.
	EXPECT_EQ(std::string::npos, saved->find("Orphan"));

	panex_test::RecordingDialog* copy = Dialog();
	copy->LoadControlSettings("resource/ui/test.res");
	// The copy has no code-made child, yet its settings must match. The saved "Code" block
	// therefore has to carry enough to create the control, not only its position.
	EXPECT_EQ(before, SettingsText(copy));
	EXPECT_EQ("Code Title Inner OK", Children(copy)) << "the code child of the first dialog is made from its block";
	delete copy;
}

TEST_F(BuildGroupTest, TwoControlsOfOneNameSaveTheFirstWithAWarning)
{
	// The second block's "fieldName" gives its label the first control's name, in
	// other letters: written together they would read back as neither.
	LoadLayout(dialog, "resource/ui/test.res", R"("resource/ui/test.res"
{
	"Pick"		{ "ControlName" "CheckButton" "labelText" "pick" "xpos" "8" }
	"Other"		{ "ControlName" "Label" "fieldName" "PICK" "labelText" "other" "ypos" "30" }
})");
	// Capture starts after the load, so the warning found below comes from gathering or saving the
	// settings, not from reading the layout.
	qv::LogCapture log;
	const std::string before = SettingsText(dialog);
	ASSERT_TRUE(dialog->GetBuildGroup()->SaveControlSettings());
	EXPECT_TRUE(log.Contains("resource/ui/test.res: another control is named \"PICK\" too; only the first is saved"))
		<< log.Text();
	const std::string* saved = env.files.Find("resource/ui/test.res");
	ASSERT_NE(nullptr, saved);
	// The search is case-sensitive and looks for the second control's label text, so it shows that
	// none of that control's values slipped into the file.
	EXPECT_EQ(std::string::npos, saved->find("other"));
	EXPECT_NE(std::string::npos, before.find("\"CheckButton\"")) << before;

	panex_test::RecordingDialog* copy = Dialog();
	copy->LoadControlSettings("resource/ui/test.res");
	// The two texts match because gathering settings leaves out the second control as well. The
	// text taken before the save already holds only the first.
	EXPECT_EQ(before, SettingsText(copy));
	delete copy;
}

TEST_F(BuildGroupTest, OnlyTheControlsALayoutMakesTakeItsNamesAndNoNameIsEmpty)
{
	qv::LogCapture log;
	LoadLayout(dialog, "resource/ui/test.res", R"("resource/ui/test.res"
{
	"Dialog"	{ "fieldName" "Other" "wide" "300" }
	"Code"		{ "fieldName" "Renamed" "xpos" "9" }
	"Made"		{ "ControlName" "Label" "fieldName" "Better" }
	"Blank"		{ "ControlName" "Label" "fieldName" "" }
})");
	EXPECT_STREQ("Dialog", dialog->GetName());
	EXPECT_EQ(300, dialog->GetWide()) << "the rest of the block still applies";
	EXPECT_STREQ("Code", code->GetName());
	// "Made" was created by the layout and takes its fieldName, "Better". "Blank" has an empty
	// fieldName and falls back to its block's name.
	EXPECT_EQ("Code Better Blank", Children(dialog));
	EXPECT_TRUE(log.Contains("resource/ui/test.res: \"Dialog\" is not made by the layout and keeps its name (not \"Other\")"))
		<< log.Text();
	EXPECT_TRUE(log.Contains("\"Code\" is not made by the layout and keeps its name (not \"Renamed\")")) << log.Text();

	// So what is saved reloads to the same settings.
	const std::string before = SettingsText(dialog);
	ASSERT_TRUE(dialog->GetBuildGroup()->SaveControlSettings());
	panex_test::RecordingDialog* copy = Dialog();
	// The copy gets its own code-made "Code" before loading, so that the saved block is applied
	// under the same conditions as in the first dialog.
	new Panel(copy, "Code");
	copy->LoadControlSettings("resource/ui/test.res");
	EXPECT_EQ(before, SettingsText(copy));
	delete copy;
}

TEST_F(BuildGroupTest, ASearchPathGivenOnceStaysForLaterLoadsAndSaves)
{
	env.files.Add("resource/ui/test.res", kLayout);
	// This is a reference to the file system's own list, so opens made further down show up in it.
	std::vector<CPathNotingFileSystem::Opened>& opened = env.fileSystem.opened;
	dialog->LoadControlSettings("resource/ui/test.res", "GAME");
	dialog->LoadControlSettings("resource/ui/test.res");
	ASSERT_TRUE(dialog->GetBuildGroup()->SaveControlSettings());
	// Three opens are two loads and one save. Only the first call passed "GAME", so the other two
	// entries prove that the path was remembered.
	ASSERT_EQ(3u, opened.size());
	for (const CPathNotingFileSystem::Opened& open : opened)
		EXPECT_EQ("GAME", open.pathID) << open.options;
	EXPECT_EQ("wb", opened.back().options);
}

TEST_F(BuildGroupTest, APanelALayoutMadeLoadsALayoutOfItsOwnWithoutDeletingItself)
{
	LoadLayout(dialog, "resource/ui/test.res", kLayout);
	EditablePanel* inner = dynamic_cast<EditablePanel*>(dialog->FindChildByName("Inner"));
	ASSERT_NE(nullptr, inner);
	// The handle outlives the panel: it resolves to kNoPanel once the panel is deleted, which is
	// how both outcomes below are checked.
	const HPanel handle = GetCore()->PanelToHPanel(inner->GetPanelHandle());
	LoadLayout(inner, "resource/ui/inner.res",
			   R"("resource/ui/inner.res" { "Inner" { "wide" "120" } "Fresh" { "ControlName" "Label" } })");
	ASSERT_NE(kNoPanel, GetCore()->HPanelToPanel(handle));
	// The inner layout's block named after the panel replaces the width of 150 that the outer
	// layout had set.
	EXPECT_EQ(120, inner->GetWide());
	EXPECT_EQ("Fresh", Children(inner)) << "the controls an earlier layout made are replaced";
	// Loading the outer layout again still replaces the inner panel.
	LoadLayout(dialog, "resource/ui/test.res", kLayout);
	EXPECT_EQ(kNoPanel, GetCore()->HPanelToPanel(handle));
}

TEST_F(BuildGroupTest, ASaveThatCannotBeWrittenSaysSoAndAnswersFalse)
{
	LoadLayout(dialog, "readonly/test.res", kLayout);
	EXPECT_FALSE(dialog->GetBuildGroup()->SaveControlSettings());
	// A modal message box says so.
	Panel* box = GetPanelInterface()->GetPanel(GetInput()->GetAppModalSurface(), GetControlsModuleName());
	ASSERT_NE(nullptr, box);
	EXPECT_STREQ("MessageBox", box->GetClassName());
	EXPECT_TRUE(box->IsVisible());
	EXPECT_EQ(u"BuildMode - Error saving file", env.gui.Surface().WindowOf(box->GetPanelHandle()).title);
	char text[80];
	static_cast<MessageBox*>(box)->GetMessageLabel()->GetText(text, sizeof(text));
	EXPECT_STREQ("Error: Could not save changes.  File is most likely read only.", text);
	// The box is still open after the failed save, so the test removes it itself.
	delete box;
	EXPECT_EQ("Code Title Inner OK", Children(dialog)) << "the layout in memory is unchanged";
}

TEST_F(BuildGroupTest, BuildModeNudgesByOnePixelAndShiftGrows)
{
	LoadLayout(dialog, "resource/ui/test.res", kLayout);
	Panel* title = dialog->FindChildByName("Title");
	// The position is deliberately off the 8-pixel grid: a nudge that snapped would give 8 or 16
	// for x, not 14.
	title->SetBounds(13, 21, 30, 17);
	dialog->ActivateBuildMode();
	EXPECT_TRUE(title->IsBuildModeActive());
	BuildGroup* group = dialog->GetBuildGroup();
	group->KeyCodeTyped(KEY_RIGHT, title);
	group->KeyCodeTyped(KEY_DOWN, title);
	int x, y, wide, tall;
	title->GetBounds(x, y, wide, tall);
	EXPECT_EQ(14, x);
	EXPECT_EQ(22, y);
	// KeyCodeTyped receives no modifier, so shift has to be held in the input system while the key
	// is handled. The right arrow then widens 30 to 31 and leaves x at 14.
	env.gui.Input().InjectKeyPressed(KEY_LSHIFT);
	group->KeyCodeTyped(KEY_RIGHT, title);
	env.gui.Input().InjectKeyReleased(KEY_LSHIFT);
	title->GetBounds(x, y, wide, tall);
	EXPECT_EQ(14, x);
	EXPECT_EQ(31, wide);

	// Each value goes down to a multiple of 8, sizes included: 13 to 8, 21 to 16, 30 to 24 and 17
	// to 16. The locals are changed in place and the title is not touched.
	int sx = 13, sy = 21, sw = 30, sh = 17;
	BuildGroup::SnapToGrid(8, 8, sx, sy, sw, sh);
	EXPECT_EQ(8, sx);
	EXPECT_EQ(16, sy);
	EXPECT_EQ(24, sw);
	EXPECT_EQ(16, sh);

	// A drag moves the pressed control with the cursor; the editor owns the input meanwhile.
	env.Frame();
	// Starting from (0, 0) gives the title's own corner on the screen. The click lands two pixels
	// inside it, so it must select the title.
	int screenX = 0, screenY = 0;
	title->LocalToScreen(screenX, screenY);
	Click(screenX + 2, screenY + 2);
	EXPECT_EQ(title, group->GetCurrentPanel());
	group->SetEnabled(false);
	EXPECT_FALSE(title->IsBuildModeActive());
}
} // namespace
