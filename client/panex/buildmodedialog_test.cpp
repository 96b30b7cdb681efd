// The layout editor's window on the host's GUI library, on the sample dialog:
// rows from a control's description, applying, the name check, delete, undo,
// copy and paste, saving and reverting.
#include <array>
#include <string>

#include "client/panex/buildgroup.h"
#include "client/panex/buildmodedialog.h"
#include "client/panex/combobox.h"
#include "client/panex/controls_test_util.h"
#include "client/panex/label.h"
#include "client/panex/messagebox.h"
#include "client/panex/panellistpanel.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/isurface.h"
#include "platform/host/gui/gui_localize.h"
#include "platform/testing/qv_testing.h"

using namespace panex;

namespace
{
class BuildModeDialogTest : public panex_test::ControlsTest
{
protected:
	panex_test::RecordingDialog* sample = Dialog("SampleDialog");
	BuildGroup* group = nullptr;
	BuildModeDialog* editor = nullptr;

	BuildModeDialogTest()
	{
		LoadLayout(sample, "resource/ui/SampleDialog.res", qv::ReadSourceFile("game/resource/ui/SampleDialog.res"));
		group = sample->GetBuildGroup();
	}
	~BuildModeDialogTest() override
	{
		group->SetEnabled(false);
		env.Frame();
		delete sample;
		env.Frame();
	}

	static std::array<int, 4> Bounds(Panel* panel)
	{
		std::array<int, 4> b;
		panel->GetBounds(b[0], b[1], b[2], b[3]);
		return b;
	}
	static Panel* ToPanel(PanelHandle handle)
	{
		return handle ? GetPanelInterface()->GetPanel(handle, GetControlsModuleName()) : nullptr;
	}
	// The popup of that class, or null.
	Panel* FindPopup(const char* className)
	{
		for (int i = 0; i < GetSurface()->GetPopupCount(); ++i)
			if (Panel* popup = ToPanel(GetSurface()->GetPopup(i)))
				if (!popup->IsMarkedForDeletion() && strcmp(popup->GetClassName(), className) == 0)
					return popup;
		return nullptr;
	}
	void Open()
	{
		sample->ActivateBuildMode();
		env.Frame();
		editor = static_cast<BuildModeDialog*>(FindPopup("BuildModeDialog"));
		ASSERT_NE(nullptr, editor);
	}
	void Select(const char* name)
	{
		Panel* control = sample->FindChildByName(name);
		ASSERT_NE(nullptr, control) << name;
		group->MousePressed(MOUSE_LEFT, control);
		group->MouseReleased(MOUSE_LEFT, control);
		env.Frame();
	}
	int Row(const char* field)
	{
		for (int i = 0; i < editor->GetRowCount(); ++i)
			if (strcmp(editor->GetRowName(i), field) == 0)
				return i;
		ADD_FAILURE() << "no row " << field;
		return 0;
	}
	void Post(const char* message)
	{
		GetCore()->PostMessage(editor->GetPanelHandle(), new KeyValues(message), 0.0f);
		env.Frame();
	}
	std::string Status()
	{
		char text[128];
		static_cast<Label*>(editor->FindChildByName("StatusLabel"))->GetText(text, sizeof(text));
		return text;
	}
};

TEST_F(BuildModeDialogTest, SelectingAControlShowsItsFieldsAndSelectingItAgainOnlyRefreshes)
{
	Open();
	EXPECT_EQ(u"PANEX Build Mode Editor", env.gui.Surface().WindowOf(editor->GetPanelHandle()).title);
	Select("Greeting");
	EXPECT_EQ("Label: 'Greeting'", Status());
	EXPECT_STREQ("fieldName", editor->GetRowName(0));
	EXPECT_EQ("Greeting", editor->GetRowText(0));
	EXPECT_EQ("20", editor->GetRowText(Row("xpos")));
	EXPECT_EQ("0 - top-left", editor->GetRowText(Row("pinCorner")));
	Panel* firstEditor = editor->GetRowsPanel()->GetPanelAtRow(0);

	// The build group names the pointer "PanelPtr"; the dialog's handler reads "panelPtr".
	Panel* greeting = sample->FindChildByName("Greeting");
	greeting->SetPos(33, 16);
	KeyValues* again = new KeyValues("SetActiveControl");
	again->SetPtr("PanelPtr", greeting);
	GetCore()->PostMessage(editor->GetPanelHandle(), again, 0.0f);
	env.Frame();
	EXPECT_EQ(firstEditor, editor->GetRowsPanel()->GetPanelAtRow(0)) << "the same rows, refreshed";
	EXPECT_EQ("33", editor->GetRowText(Row("xpos")));

	Select("OK");
	EXPECT_EQ("Button: 'OK'", Status());
	EXPECT_NE(firstEditor, editor->GetRowsPanel()->GetPanelAtRow(0));
}

TEST_F(BuildModeDialogTest, TheFileComboIsDisabledWithOneRegisteredFile)
{
	sample->RegisterControlSettingsFile("resource/ui/SampleDialog.res");
	Open();
	EXPECT_FALSE(editor->GetFileCombo()->IsEnabled());
	group->SetEnabled(false);
	env.Frame();

	sample->RegisterControlSettingsFile("resource/ui/EditDialog.res");
	Open();
	EXPECT_TRUE(editor->GetFileCombo()->IsEnabled());
	EXPECT_EQ(2, editor->GetFileCombo()->GetItemCount());
}

TEST_F(BuildModeDialogTest, ApplyingANameTakenInAnotherCaseIsRefused)
{
	Open();
	Select("Greeting");
	editor->SetRowText(0, "playername");
	editor->SetRowText(Row("xpos"), "99");
	Post("ApplyDataToControls");
	MessageBox* box = static_cast<MessageBox*>(FindPopup("MessageBox"));
	ASSERT_NE(nullptr, box);
	char text[128];
	box->GetMessageLabel()->GetText(text, sizeof(text));
	EXPECT_STREQ("Fieldname is not unique: playername\nRename it and try again.", text);
	EXPECT_EQ(GetInput()->GetAppModalSurface(), box->GetPanelHandle());
	EXPECT_EQ("Greeting", editor->GetRowText(0)) << "the rows show the control again";
	EXPECT_EQ(20, Bounds(sample->FindChildByName("Greeting"))[0]) << "nothing applied";
	EXPECT_EQ(nullptr, env.gui.Localize().FileSystem());
	delete box;

	// A free name applies with the rest of the rows.
	editor->SetRowText(0, "Welcome");
	editor->SetRowText(Row("xpos"), "99");
	Post("ApplyDataToControls");
	Panel* renamed = sample->FindChildByName("Welcome");
	ASSERT_NE(nullptr, renamed);
	EXPECT_EQ(99, Bounds(renamed)[0]);
	EXPECT_EQ(GetFileSystem(), env.gui.Localize().FileSystem()) << "an apply hands the localisation the files";
	env.gui.Localize().SetFileSystem(nullptr);
}

TEST_F(BuildModeDialogTest, TwoPastesGiveTwoGeneratedNames)
{
	Open();
	Select("OK");
	Post("Copy");
	Input().InjectCursorPos(100, 150);
	Post("Paste");
	Input().InjectCursorPos(120, 150);
	Post("Paste");
	EXPECT_NE(nullptr, sample->FindChildByName("Button1"));
	EXPECT_NE(nullptr, sample->FindChildByName("Button2"));
	// The copies take the copied settings but their own place.
	Panel* second = sample->FindChildByName("Button2");
	EXPECT_EQ(Bounds(sample->FindChildByName("OK"))[2], Bounds(second)[2]);
	int absX, absY;
	GetPanelInterface()->GetAbsPos(sample->GetPanelHandle(), absX, absY);
	EXPECT_EQ(120 - absX, Bounds(second)[0]);
}

TEST_F(BuildModeDialogTest, APastedCopyOfAGeneratedNameIsNamedAfterItsSettingsApply)
{
	Open();
	Select("OK");
	Post("Copy");
	Post("Paste");
	ASSERT_NE(nullptr, sample->FindChildByName("Button1"));
	// Copy the copy, delete it and paste: the new control first takes the free "Button1", then
	// the copied settings name it "Button1" too, so the fresh search passes over it.
	Select("Button1");
	Post("Copy");
	Post("DeletePanel");
	ASSERT_EQ(nullptr, sample->FindChildByName("Button1"));
	Post("Paste");
	EXPECT_EQ(nullptr, sample->FindChildByName("Button1"));
	EXPECT_NE(nullptr, sample->FindChildByName("Button2"));
}

TEST_F(BuildModeDialogTest, NudgeDeleteUndoSaveAndRevertOnTheSampleDialog)
{
	Open();
	Select("Greeting");
	Panel* greeting = sample->FindChildByName("Greeting");
	// Nudges move one pixel; with shift they grow one.
	group->KeyCodeTyped(KEY_RIGHT, greeting);
	Input().InjectKeyPressed(KEY_LSHIFT);
	group->KeyCodeTyped(KEY_DOWN, greeting);
	Input().InjectKeyReleased(KEY_LSHIFT);
	env.Frame();
	EXPECT_EQ((std::array<int, 4>{21, 16, 120, 25}), Bounds(greeting));
	EXPECT_EQ("21", editor->GetRowText(Row("xpos")));

	// Undo returns to the snapshot the press stored.
	Post("Undo");
	EXPECT_EQ((std::array<int, 4>{20, 16, 120, 24}), Bounds(greeting));

	// Delete removes a control the layout made.
	Select("Subtitles");
	Post("DeletePanel");
	EXPECT_EQ(nullptr, sample->FindChildByName("Subtitles"));

	// Save writes what was shown; the file reloads to it.
	editor->OnCommand("Save");
	ASSERT_NE(nullptr, env.files.Find("resource/ui/SampleDialog.res"));
	const std::string saved = *env.files.Find("resource/ui/SampleDialog.res");
	EXPECT_EQ(std::string::npos, saved.find("Subtitles"));
	panex_test::RecordingDialog* copy = Dialog("SampleDialog");
	LoadLayout(copy, "resource/ui/Copy.res", saved);
	EXPECT_EQ(nullptr, copy->FindChildByName("Subtitles"));
	EXPECT_EQ(Bounds(sample->FindChildByName("PlayerName")), Bounds(copy->FindChildByName("PlayerName")));
	delete copy;

	// Revert reads the saved file again, into a fresh editor.
	sample->FindChildByName("PlayerName")->SetPos(1, 1);
	editor->OnCommand("RevertToSaved");
	env.Frame();
	EXPECT_EQ(140, Bounds(sample->FindChildByName("PlayerName"))[0]);
	EXPECT_NE(nullptr, FindPopup("BuildModeDialog"));
}
} // namespace
