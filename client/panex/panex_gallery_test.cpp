// Pictures of the toolkit on the host's GUI library, so a person can look at
// what settings, schemes, paint traversal and the controls do:
// game/resource/ui/PanelTree.res applied to a tree of panels, drawn to
// build/bin/shots/panel_tree.png, the dialog game/resource/ui/SampleDialog.res
// drawn to build/bin/shots/sample_dialog.png, and the form
// game/resource/ui/EditDialog.res, typed and clicked into, drawn twice side by
// side to build/bin/shots/edit_dialog.png (its drop-down list open, then its
// cascading menu and a tooltip), and the score list game/resource/ui/ScoreList.res,
// filled with players by a sort function, drawn to build/bin/shots/lists.png;
// and one sentence wrapped into columns left, centred and right, with colour
// codes, a hotkey and the backing box, drawn to build/bin/shots/text_wrap.png.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/button.h"
#include "client/panex/combobox.h"
#include "client/panex/editablepanel.h"
#include "client/panex/image.h"
#include "client/panex/imagelist.h"
#include "client/panex/imagepanel.h"
#include "client/panex/label.h"
#include "client/panex/menu.h"
#include "client/panex/menubutton.h"
#include "client/panex/panel.h"
#include "client/panex/panex_test_env.h"
#include "client/panex/progressbar.h"
#include "client/panex/richtext.h"
#include "client/panex/scrollbar.h"
#include "client/panex/sectionedlistpanel.h"
#include "client/panex/textentry.h"
#include "client/panex/togglebutton.h"
#include "client/panex/tooltip.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/host/gui/gui_input.h"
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
	// This map ties the keys of a settings block to the members, so the class needs no
	// ApplySettings of its own. ApplySchemeSettings and Paint only read the members it fills.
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
		// The base goes first, so the block's own colours and border replace whatever it sets.
		Panel::ApplySchemeSettings(scheme);
		SetBgColor(m_Background);
		SetFgColor(m_Text);
		// An empty border name keeps the border the base left.
		if (*m_szBorder)
			SetBorder(scheme->GetBorder(m_szBorder));
	}

	void Paint() override
	{
		// Large enough for any caption: m_szCaption holds at most 95 characters and a terminator.
		char16_t text[128];
		// A caption that starts with # is looked up as a token. One that is not found is drawn as
		// it is written, # included, so a missing translation shows in the picture.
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
			// Steps over the line break but not over the terminator. For "ab\ncd" the first pass
			// moves 3 characters, the second moves 2 and lands on the terminator, which ends the
			// loop. An empty line has length 0 and still moves y down.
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
	// Counts the panels made at this level and below it.
	int count = 0;
	for (KeyValues* child = block->FirstBlockChild(); child; child = child->NextBlockSibling())
	{
		GalleryPanel* panel = new GalleryPanel(parent, child->GetNameString());
		// Only a panel without a parent is switched here, and before its settings are applied, so
		// that the sizes in them are read as proportional.
		if (!parent)
			panel->SetProportional(true);
		panel->ApplySettings(child);
		// Keeps the first panel of the outermost level only, since the nested calls pass null for
		// made.
		if (made && !*made)
			*made = panel;
		// One for this panel plus all those inside it: a block holding two plain blocks adds 3.
		count += 1 + Build(panel, child, nullptr);
	}
	return count;
}

// The sample scheme, tokens and a layout, read from the source tree.
void LoadSampleFiles(CPanexTestEnv& env, const char* layout)
{
	// The files must be in the in-memory folder before LoadStandardFiles below goes looking for
	// them.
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
	// Zeroed, so a picture that is missing or cut short fails the comparison instead of reading
	// stray bytes.
	char magic[4] = {};
	png.read(magic, 4);
	// The hex escape ends at P, which is no hex digit, so the literal is the four bytes 0x89, P, N
	// and G.
	EXPECT_EQ(std::string("\x89PNG", 4), std::string(magic, 4));
}

TEST(PanexGallery, PanelTreeIsDrawnToAPicture)
{
	CPanexTestEnv env;
	LoadSampleFiles(env, "resource/ui/PanelTree.res");
	KeyValues* layout = new KeyValues("layout");
	ASSERT_TRUE(layout->LoadFromFile(GetFileSystem(), "resource/ui/PanelTree.res"));
	// Must start as null, because Build fills it only while it is empty.
	Panel* desktop = nullptr;
	EXPECT_EQ(16, Build(nullptr, layout, &desktop));
	layout->deleteThis();
	ASSERT_NE(nullptr, desktop);
	// The tree is built without a parent and hung under the screen's root afterwards; panels show
	// and think only beneath that root.
	desktop->SetParent(env.Root());

	env.Frame();
	env.Frame(0.016);
	// The scale is 1024 / 640 = 1.6, and 480 * 1.6 = 768 fills the default test screen in height
	// too.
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
	// Goes before env, whose destructor shuts down the GUI core the panels live in. The other
	// tests delete their panels last for the same reason.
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
		// The inner scope limits the capture to loading the layout, so warnings from later frames
		// do not count.
		qv::LogCapture log;
		dialog->LoadControlSettings("resource/ui/SampleDialog.res");
		EXPECT_EQ("", log.Warnings());
	}
	dialog->SetDialogVariable("playername", "Morgan Reyes");
	env.Frame();

	Button* ok = dynamic_cast<Button*>(dialog->FindChildByName("OK"));
	ASSERT_NE(nullptr, ok);
	// The dialog was created empty, so all ten children come from the layout file.
	EXPECT_EQ(10, dialog->GetChildCount());
	static_cast<CheckButton*>(dialog->FindChildByName("Subtitles"))->SetSelected(true);
	static_cast<RadioButton*>(dialog->FindChildByName("Normal"))->SetSelected(true);
	ok->RequestFocus();
	// The focus is not checked until frames have run after the request.
	env.Frame();
	env.Frame();
	EXPECT_EQ(ok->GetPanelHandle(), GetInput()->GetFocus());
	// The button with the focus also becomes the default one, the button Enter would press.
	EXPECT_EQ(ok->GetPanelHandle(), dialog->GetFocusNavGroup().GetCurrentDefaultButton());
	char name[32];
	// The test never sets this control's text directly; the name reaches it through the dialog
	// variable set above.
	dialog->GetControlString("PlayerName", name, sizeof(name), "");
	EXPECT_STREQ("Morgan Reyes", name);
	// HasHotkey answers with the panel that owns the key, here the label and not the control
	// beside it.
	EXPECT_EQ(dialog->FindChildByName("DifficultyLabel"), dialog->HasHotkey(u'd'));

	const std::string path = qv::BinaryDir() + "/bin/shots/sample_dialog.png";
	ASSERT_TRUE(env.gui.WriteScreenshot(path.c_str()));
	ExpectPicture(path);
	delete dialog;
}

// Injected input for the edit dialog: the cursor to a panel's middle, clicks and typing.
struct Hands
{
	CPanexTestEnv& env;

	void MoveTo(Panel* panel)
	{
		// LocalToScreen rewrites x and y in place. For a 120 x 24 button at (340, 20) in its
		// dialog, the middle is (60, 12) locally and (400, 32) in the dialog, to which the
		// dialog's own position is added.
		int x = panel->GetWide() / 2, y = panel->GetTall() / 2;
		panel->LocalToScreen(x, y);
		env.gui.Input().InjectCursorPos(x, y);
		// The frame that sees the cursor arrive arms and repaints; the next one shows it.
		env.Frame();
		env.Frame();
	}
	void Click(Panel* panel)
	{
		// The cursor has to be over the panel before the button goes down, because the press
		// itself carries no position.
		MoveTo(panel);
		// Press and release are queued together and handled in the same frame.
		env.gui.Input().InjectMousePressed(MOUSE_LEFT);
		env.gui.Input().InjectMouseReleased(MOUSE_LEFT);
		env.Frame();
		env.Frame();
	}
	void Type(const std::u16string& text)
	{
		for (char16_t ch : text)
		{
			// A line break is sent as the Enter key, not as a typed character, so the entry must
			// be set to catch Enter for it to break the line.
			if (ch == u'\n')
			{
				env.gui.Input().InjectKeyPressed(KEY_ENTER);
				env.gui.Input().InjectKeyReleased(KEY_ENTER);
			}
			else
				env.gui.Input().InjectKeyTyped(ch);
			// One frame per character, so each is handled before the next is queued.
			env.Frame();
		}
	}
};

std::string TextOf(TextEntry* entry)
{
	// Enough for the short names this is used on; the long notes are checked by their line count
	// instead.
	char text[256];
	entry->GetText(text, sizeof(text));
	return text;
}

TEST(PanexGallery, EditDialogIsTypedIntoAndDrawnWithItsListAndMenusOpen)
{
	CPanexTestEnv env(640, 480);
	LoadSampleFiles(env, "resource/ui/EditDialog.res");
	EditablePanel* dialog = new EditablePanel(nullptr, "EditDialog");
	dialog->SetParent(env.Root());
	dialog->SetBorder(
		GetSchemeManager()->GetSchemeData(GetSchemeManager()->GetDefaultScheme())->GetBorder("FrameBorder"));
	{
		qv::LogCapture log;
		dialog->LoadControlSettings("resource/ui/EditDialog.res");
		EXPECT_EQ("", log.Warnings());
	}
	TextEntry* name = dynamic_cast<TextEntry*>(dialog->FindChildByName("Name"));
	TextEntry* notes = dynamic_cast<TextEntry*>(dialog->FindChildByName("Notes"));
	ComboBox* department = dynamic_cast<ComboBox*>(dialog->FindChildByName("Department"));
	RichText* log = dynamic_cast<RichText*>(dialog->FindChildByName("Log"));
	Panel* save = dialog->FindChildByName("Save");
	// A null here means the layout lacks the control or gives it another class; the rest of the
	// test uses all five without checking.
	ASSERT_TRUE(name && notes && department && log && save);
	// What a layout cannot say: the notes wrap and scroll, the list's items.
	notes->SetMultiline(true);
	notes->SetVerticalScrollbar(true);
	notes->SetCatchEnterKey(true);
	// The order matters: the test later picks index 2, "Archives". The entry with a # is a token.
	for (const char* item : {"Records", "#EditDialog_Sales", "Archives", "Maintenance"})
		department->AddItem(item, nullptr);

	// The menu button, its menu and the submenu that cascades from it.
	MenuButton* actions = new MenuButton(dialog, "Actions", "&Actions");
	actions->SetBounds(340, 20, 120, 24);
	// Both menus are made without a parent. The submenu is attached by AddCascadingMenuItem and
	// the main menu by SetMenu on the button.
	Menu* exportMenu = new Menu(nullptr, "ExportMenu");
	exportMenu->AddMenuItem("As plain text", "export_text", dialog);
	exportMenu->AddMenuItem("As a table", "export_table", dialog);
	Menu* menu = new Menu(nullptr, "ActionsMenu");
	menu->AddMenuItem("New form", "new", dialog);
	menu->AddMenuItem("Open...", "open", dialog);
	// The ID is kept because the test later finds this item by it to hover over it.
	const int exportID = menu->AddCascadingMenuItem("Export", dialog, exportMenu);
	const int autosaveID = menu->AddCheckableMenuItem("Autosave", "autosave", dialog);
	menu->SetMenuItemChecked(autosaveID, true);
	actions->SetMenu(menu);

	// A coloured log, the newest line at the bottom.
	const struct
	{
		Color color;
		const char* line;
	} kLines[] = {
		{Color(240, 168, 48, 255), "09:12 Morgan signed in\n"},
		{Color(221, 221, 214, 255), "09:14 Form 27B opened\n"},
		{Color(90, 150, 230, 255), "09:15 Records: 3 files found\n"},
		{Color(210, 80, 96, 255), "09:17 Warning: the stapler is missing\n"},
		{Color(40, 160, 150, 255), "09:20 Draft saved\n"},
		{Color(221, 221, 214, 255), "09:21 Waiting for the printer"},
	};
	for (const auto& entry : kLines)
	{
		// A colour change applies to the text inserted after it, so it must come before its line.
		// The last line has no line break, which keeps an empty line from showing at the bottom.
		log->InsertColorChange(entry.color);
		log->InsertString(entry.line);
	}
	env.Frame();

	Hands hands{env};
	// The click gives the entry the focus; typed characters go to whichever panel has it.
	hands.Click(name);
	hands.Type(u"Morgan Reyes");
	EXPECT_EQ("Morgan Reyes", TextOf(name));

	hands.Click(notes);
	hands.Type(u"Form 27B needs a second signature before Friday.\nAsk the archive about the 1998 "
			   u"folders.\nThe stapler on floor three is missing again.");
	// The text has only two line breaks, so more than five lines means that it wrapped.
	EXPECT_GT(notes->GetNumLines(), 5);
	ScrollBar* notesBar = notes->GetVerticalScrollBar();
	ASSERT_NE(nullptr, notesBar);
	EXPECT_TRUE(notesBar->IsEnabled()) << "more lines than fit";
	EXPECT_GT(notesBar->GetValue(), 0) << "scrolled to the caret on the last line";

	// Left: the list open under the box, the cursor on "Archives".
	hands.Click(department->GetButton());
	ASSERT_TRUE(department->IsDropdownVisible());
	Menu* list = department->GetMenu();
	// Index 2 is the third item, since indexes start at 0. The cursor only rests on it here, so
	// the list stays open for the picture.
	hands.MoveTo(list->GetMenuItem(list->GetMenuID(2)));
	int wide, tall;
	env.gui.GetScreenSize(wide, tall);
	CGuiRaster listOpen(wide, tall);
	// Draws the current frame into a raster of its own, so the frames that follow leave this half
	// of the picture alone.
	listOpen.Replay(env.gui.Surface());

	// Right: "Archives" chosen; the menu under its button, the submenu beside
	// "Export", and the save button's tooltip once the cursor has rested on it.
	hands.Click(list->GetMenuItem(list->GetMenuID(2)));
	EXPECT_FALSE(department->IsDropdownVisible());
	EXPECT_EQ("Archives", TextOf(department));
	hands.Click(actions);
	ASSERT_TRUE(menu->IsVisible());
	// Resting the cursor on the item is enough to open its submenu; no click is sent.
	hands.MoveTo(menu->GetMenuItem(exportID));
	EXPECT_TRUE(exportMenu->IsVisible());
	// Index 1 is "As a table". The cursor passes through the submenu before it leaves for the save
	// button.
	hands.MoveTo(exportMenu->GetMenuItem(exportMenu->GetMenuID(1)));
	hands.MoveTo(save);
	// Frames advance the clock by 0 seconds unless told otherwise, so this is the one that lets
	// the tooltip's delay run out. The next frame shows it.
	env.Frame(0.6);
	env.Frame();
	TextEntry* tooltip = Tooltip::GetSharedWindow();
	ASSERT_NE(nullptr, tooltip);
	EXPECT_TRUE(tooltip->IsVisible());
	EXPECT_TRUE(exportMenu->IsVisible()) << "the menus stay open while the cursor rests elsewhere";
	CGuiRaster menuOpen(wide, tall);
	menuOpen.Replay(env.gui.Surface());

	// A menu takes the focus, so one list is open at a time: the two moments side by side.
	CGuiRaster picture(wide * 2, tall);
	// The picture is 1280 x 480: the open list fills x 0 to 639, the menus start at 640.
	picture.Paste(listOpen, 0, 0);
	picture.Paste(menuOpen, wide, 0);
	const std::string path = qv::BinaryDir() + "/bin/shots/edit_dialog.png";
	ASSERT_TRUE(picture.WritePng(path.c_str()));
	ExpectPicture(path);
	delete dialog;
}
// The scoreboard's order: more frags first, then fewer deaths.
bool ByFrags(SectionedListPanel* list, int itemID1, int itemID2)
{
	// True means that the first item goes above the second. With equal frags, Priya's 1 death puts
	// her above Morgan's 3. Dana and Sam both have 7 and 5, so the answer is false either way
	// round and the list keeps the order they were added in.
	KeyValues* a = list->GetItemData(itemID1);
	KeyValues* b = list->GetItemData(itemID2);
	if (a->GetInt("frags") != b->GetInt("frags"))
		return a->GetInt("frags") > b->GetInt("frags");
	return a->GetInt("deaths") < b->GetInt("deaths");
}

TEST(PanexGallery, ScoreListIsDrawnSortedWithItsBarRuleAndBadge)
{
	CPanexTestEnv env(480, 340);
	LoadSampleFiles(env, "resource/ui/ScoreList.res");
	EditablePanel* dialog = new EditablePanel(nullptr, "ScoreList");
	dialog->SetParent(env.Root());
	dialog->SetBorder(
		GetSchemeManager()->GetSchemeData(GetSchemeManager()->GetDefaultScheme())->GetBorder("FrameBorder"));
	SectionedListPanel* players = new SectionedListPanel(dialog, "Players");
	// A local that the players panel refers to, so it has to outlive the dialog; the delete at the
	// end of the test sees to that.
	ImageList images(false);
	// The index AddImage returns is what a row stores under "status" to show this icon.
	const int ally = images.AddImage(GetSchemeManager()->GetImage("panex/icons/ally", false));
	const int away = images.AddImage(GetSchemeManager()->GetImage("panex/icons/away", false));
	players->SetImageList(&images, false);
	for (int section : {0, 1})
	{
		players->AddSection(section, section == 0 ? "Staff" : "Visitors", ByFrags);
		// Column names double as the keys of each row's data, so "frags" here shows the number
		// stored as "frags" below.
		players->AddSectionColumn(section, "status", "", COLUMN_IMAGE | COLUMN_HIDDEN_TITLE, 18);
		players->AddSectionColumn(section, "name", section == 0 ? "Staff" : "Visitors", 0, 170);
		players->AddSectionColumn(section, "frags", "Frags", COLUMN_RIGHT, 60);
		players->AddSectionColumn(section, "deaths", "Deaths", COLUMN_RIGHT, 60);
		players->AddSectionColumn(section, "ping", "Ping", COLUMN_RIGHT, 60);
	}
	players->SetSectionAlwaysVisible(0, true);
	{
		qv::LogCapture log;
		dialog->LoadControlSettings("resource/ui/ScoreList.res");
		EXPECT_EQ("", log.Warnings());
	}
	struct Player
	{
		int section;
		const char* name;
		// The rows mix the two sections and include ties on frags and on both numbers, so the
		// order added differs from the sorted one.
		int frags, deaths, ping, status;
	} roster[] = {
		{0, "Morgan Reyes", 12, 3, 40, ally}, {0, "Dana Whit", 7, 5, 65, 0},     {1, "Courier", 2, 9, 180, away},
		{0, "Priya Nand", 12, 1, 35, ally},   {0, "Sam Okafor", 7, 5, 90, away}, {1, "Auditor", 4, 4, 120, 0},
	};
	for (const Player& p : roster)
	{
		KeyValues* data = new KeyValues("player", "name", p.name);
		data->SetInt("frags", p.frags);
		data->SetInt("deaths", p.deaths);
		data->SetInt("ping", p.ping);
		data->SetInt("status", p.status);
		players->AddItem(p.section, data);
		// The list must hold its own copy by now, as the test reads names back through GetItemData
		// after this.
		data->deleteThis();
	}
	env.Frame();
	std::string order;
	// Rows are counted across sections, so the visitors follow the staff in one sequence.
	for (int row = 0; row < players->GetItemCount(); ++row)
		order +=
			std::string(order.empty() ? "" : ", ") + players->GetItemData(players->GetItemIDAt(row))->GetString("name");
	EXPECT_EQ("Priya Nand, Morgan Reyes, Dana Whit, Sam Okafor, Auditor, Courier", order)
		<< "sections in their order, frags then deaths, ties in the order added";
	// Row 1 is counted after sorting, which makes it Morgan Reyes.
	players->SetSelectedItem(players->GetItemIDAt(1));
	players->RequestFocus();

	ProgressBar* loading = dynamic_cast<ProgressBar*>(dialog->FindChildByName("Loading"));
	ASSERT_NE(nullptr, loading);
	// The test never sets the progress or the badge's colour; both values show that the layout
	// file was applied.
	EXPECT_FLOAT_EQ(0.55f, loading->GetProgress());
	ImagePanel* badge = dynamic_cast<ImagePanel*>(dialog->FindChildByName("Badge"));
	ASSERT_NE(nullptr, badge);
	EXPECT_EQ(Color(255, 0, 0, 255), badge->GetFillColor());
	EXPECT_NE(nullptr, dynamic_cast<Divider*>(dialog->FindChildByName("Rule")));
	env.Frame();
	env.Frame();
	EXPECT_EQ(22, players->GetLineSpacing());
	const std::string path = qv::BinaryDir() + "/bin/shots/lists.png";
	ASSERT_TRUE(env.gui.WriteScreenshot(path.c_str()));
	ExpectPicture(path);
	delete dialog;
}
// A column that paints one text image over its background.
class TextColumn : public Panel
{
public:
	TextColumn(Panel* parent, const char16_t* text, int alignment, bool box) : Panel(parent, nullptr), m_Text(text)
	{
		m_Text.SetHorizontalAlignment(alignment);
		m_Text.SetDrawBox(box);
	}
	void ApplySchemeSettings(ISchemeData* scheme) override
	{
		Panel::ApplySchemeSettings(scheme);
		SetBgColor(Color(44, 48, 58, 255));
		// The font and colour arrive only with the scheme, so the text cannot be measured or drawn
		// properly before this has run.
		m_Text.SetFont(scheme->GetFont("Default"));
		m_Text.SetColor(Color(236, 232, 218, 255));
	}
	void PerformLayout() override
	{
		Panel::PerformLayout();
		m_Text.SetPos(8, 8);
		// An 8 pixel margin on each side: a column of 205 x 180 leaves 189 x 164 for the text.
		// Done in the layout so that the text wraps again when the column changes size.
		m_Text.SetSize(GetWide() - 16, GetTall() - 16);
	}
	void Paint() override
	{
		// The width the text wraps at, for the eye.
		GetSurface()->SetDrawColor(Color(90, 96, 110, 255));
		// Takes two corners, not a size: in a column 205 wide it runs from 8 to 197, the same 189
		// pixels the text was given.
		GetSurface()->OutlineRect(8, 8, GetWide() - 8, GetTall() - 8);
		m_Text.Paint();
	}

private:
	TextImage m_Text;
};

TEST(PanexGallery, WrappedTextIsDrawnLeftCentredAndRight)
{
	CPanexTestEnv env(660, 200);
	// No layout is built in this test; the call is for the scheme, and the layout file comes along
	// because LoadSampleFiles takes one.
	LoadSampleFiles(env, "resource/ui/PanelTree.res");
	// %y and %0 are colour codes around "archive", and & marks the k of "key" as the hotkey. None
	// of these marks should appear as text in the picture.
	const char16_t* text = u"The %yarchive%0 opens at nine; bring form 27B and the &key for cabinet three.";
	const int alignments[] = {TextImage::kAlignLeft, TextImage::kAlignCenter, TextImage::kAlignRight};
	std::vector<TextColumn*> columns;
	for (int i = 0; i < 3; ++i)
	{
		// Only the last column, the one aligned right, draws the backing box.
		TextColumn* column = new TextColumn(nullptr, text, alignments[i], i == 2);
		column->SetParent(env.Root());
		// The columns start at 10, 225 and 440 with 10 pixels between them; the last ends at 645,
		// inside the 660 wide screen.
		column->SetBounds(10 + i * 215, 10, 205, 180);
		columns.push_back(column);
	}
	env.Frame();
	env.Frame();
	const std::string path = qv::BinaryDir() + "/bin/shots/text_wrap.png";
	ASSERT_TRUE(env.gui.WriteScreenshot(path.c_str()));
	ExpectPicture(path);
	for (TextColumn* column : columns)
		delete column;
}
} // namespace
