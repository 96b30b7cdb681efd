// Pictures of the toolkit on the host's GUI library, so a person can look at
// what settings, schemes, paint traversal and the controls do:
// game/resource/ui/PanelTree.res applied to a tree of panels, drawn to
// build/bin/shots/panel_tree.png, and the dialog game/resource/ui/SampleDialog.res
// drawn to build/bin/shots/sample_dialog.png.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/button.h"
#include "client/panex/editablepanel.h"
#include "client/panex/label.h"
#include "client/panex/panel.h"
#include "client/panex/panex_test_env.h"
#include "client/panex/togglebutton.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/testing/qv_testing.h"

using namespace panex;

namespace
{
// A panel whose colours, border and caption come from its settings block.
class GalleryPanel : public Panel
{
	PANEX_DECLARE_CLASS(GalleryPanel, Panel);

public:
	static void DeclareAnimationVariables(PanelAnimationMapBuilder<GalleryPanel>& vars)
	{
		vars.Add<&GalleryPanel::m_Background>("bgcolor", "m_Background", "Color", "Panel.BgColor");
		vars.Add<&GalleryPanel::m_Text>("fgcolor", "m_Text", "Color", "Panel.FgColor");
		vars.Add<&GalleryPanel::m_hFont>("font", "m_hFont", "HFont", "DefaultSmall");
		vars.Add<&GalleryPanel::m_szCaption>("caption", "m_szCaption", "string", "");
		vars.Add<&GalleryPanel::m_szBorder>("border", "m_szBorder", "string", "");
	}
	GalleryPanel(Panel* parent, const char* name) : Panel(parent, name) { RegisterPanelClass<GalleryPanel>(); }

	void ApplySchemeSettings(ISchemeData* scheme) override
	{
		Panel::ApplySchemeSettings(scheme);
		SetBgColor(m_Background);
		SetFgColor(m_Text);
		if (*m_szBorder)
			SetBorder(scheme->GetBorder(m_szBorder));
	}

	void Paint() override
	{
		char16_t text[128];
		const char16_t* token = m_szCaption[0] == '#' ? GetLocalize()->Find(m_szCaption) : nullptr;
		if (!token)
			GetLocalize()->ConvertNarrowToWide(m_szCaption, text, sizeof(text));
		const char16_t* caption = token ? token : text;
		ISurface* surface = GetSurface();
		surface->SetTextFont(m_hFont);
		surface->SetTextColor(GetFgColor());
		// One line per line break of the text.
		int y = 4;
		for (const char16_t* line = caption; *line;)
		{
			int length = 0;
			while (line[length] && line[length] != u'\n')
				++length;
			surface->SetTextPos(6, y);
			surface->PrintText(line, length);
			y += surface->GetFontTall(m_hFont);
			line += length + (line[length] ? 1 : 0);
		}
	}

private:
	Color m_Background;
	Color m_Text;
	HFont m_hFont = kInvalidFont;
	char m_szCaption[96] = "";
	char m_szBorder[32] = "";
};

// Each block is a panel; the blocks inside it are its children.
int Build(Panel* parent, KeyValues* block, Panel** made)
{
	int count = 0;
	for (KeyValues* child = block->FirstBlockChild(); child; child = child->NextBlockSibling())
	{
		GalleryPanel* panel = new GalleryPanel(parent, child->GetNameString());
		if (!parent)
			panel->SetProportional(true);
		panel->ApplySettings(child);
		if (made && !*made)
			*made = panel;
		count += 1 + Build(panel, child, nullptr);
	}
	return count;
}

// The sample scheme, tokens and a layout, read from the source tree.
void LoadSampleFiles(CPanexTestEnv& env, const char* layout)
{
	for (const char* file : {"resource/PanexScheme.res", "resource/tokens_english.txt", layout})
		env.files.Add(file, qv::ReadSourceFile(std::string("game/") + file));
	qv::LogCapture log;
	env.gui.LoadStandardFiles();
	EXPECT_EQ("", log.Warnings()) << "the sample files read cleanly";
}

// The PNG file's first bytes.
void ExpectPicture(const std::string& path)
{
	std::ifstream png(path, std::ios::binary);
	char magic[4] = {};
	png.read(magic, 4);
	EXPECT_EQ(std::string("\x89PNG", 4), std::string(magic, 4));
}

TEST(PanexGallery, PanelTreeIsDrawnToAPicture)
{
	CPanexTestEnv env;
	LoadSampleFiles(env, "resource/ui/PanelTree.res");
	KeyValues* layout = new KeyValues("layout");
	ASSERT_TRUE(layout->LoadFromFile(GetFileSystem(), "resource/ui/PanelTree.res"));
	Panel* desktop = nullptr;
	EXPECT_EQ(16, Build(nullptr, layout, &desktop));
	layout->deleteThis();
	ASSERT_NE(nullptr, desktop);
	desktop->SetParent(env.Root());

	env.Frame();
	env.Frame(0.016);
	EXPECT_EQ(1024, desktop->GetWide()) << "640 x 480 layouts scale to the screen";
	Panel* right = desktop->FindChildByName("RightAligned");
	ASSERT_NE(nullptr, right);
	int x, y;
	right->GetPos(x, y);
	EXPECT_EQ(1024 - 358, x);
	EXPECT_FALSE(desktop->FindChildByName("Hidden")->IsVisible());

	const std::string path = qv::BinaryDir() + "/bin/shots/panel_tree.png";
	ASSERT_TRUE(env.gui.WriteScreenshot(path.c_str()));
	ExpectPicture(path);
	delete desktop;
}

TEST(PanexGallery, SampleDialogIsDrawnWithTheFocusOnOK)
{
	CPanexTestEnv env(480, 360);
	LoadSampleFiles(env, "resource/ui/SampleDialog.res");
	EditablePanel* dialog = new EditablePanel(nullptr, "SampleDialog");
	dialog->SetParent(env.Root());
	dialog->SetBorder(
		GetSchemeManager()->GetSchemeData(GetSchemeManager()->GetDefaultScheme())->GetBorder("FrameBorder"));
	{
		qv::LogCapture log;
		dialog->LoadControlSettings("resource/ui/SampleDialog.res");
		EXPECT_EQ("", log.Warnings());
	}
	dialog->SetDialogVariable("playername", "Morgan Reyes");
	env.Frame();

	Button* ok = dynamic_cast<Button*>(dialog->FindChildByName("OK"));
	ASSERT_NE(nullptr, ok);
	EXPECT_EQ(10, dialog->GetChildCount());
	static_cast<CheckButton*>(dialog->FindChildByName("Subtitles"))->SetSelected(true);
	static_cast<RadioButton*>(dialog->FindChildByName("Normal"))->SetSelected(true);
	ok->RequestFocus();
	env.Frame();
	env.Frame();
	EXPECT_EQ(ok->GetPanelHandle(), GetInput()->GetFocus());
	EXPECT_EQ(ok->GetPanelHandle(), dialog->GetFocusNavGroup().GetCurrentDefaultButton());
	char name[32];
	dialog->GetControlString("PlayerName", name, sizeof(name), "");
	EXPECT_STREQ("Morgan Reyes", name);
	EXPECT_EQ(dialog->FindChildByName("DifficultyLabel"), dialog->HasHotkey(u'd'));

	const std::string path = qv::BinaryDir() + "/bin/shots/sample_dialog.png";
	ASSERT_TRUE(env.gui.WriteScreenshot(path.c_str()));
	ExpectPicture(path);
	delete dialog;
}
} // namespace
