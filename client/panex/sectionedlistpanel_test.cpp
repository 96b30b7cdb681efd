// The sectioned list on the host's GUI library: section order, sorting,
// layout and scrolling, reuse of rows, selection by mouse and keys, cells.
#include <string>
#include <vector>

#include "client/panex/imagelist.h"
#include "client/panex/lists_test_util.h"
#include "client/panex/scrollbar.h"
#include "client/panex/sectionedlistpanel.h"
#include "platform/host/gui/gui_scheme.h"

using namespace panex;

namespace
{
using Log = std::vector<std::string>;

// The one image entry gives the image-column test a picture with a real size to fetch by name.
const char* const kListsScheme = R"(Scheme
{
	Images { "icons/star" { wide 12 tall 12 } }
})";

// Header font "DefaultVerySmall" is 10 tall, so headers are 17 pixels.
constexpr int kHeader = 17;

// The comparison is strict, so two equal scores give false both ways. The order test needs that to
// see equal items stay in the order they were added.
bool ByScoreDescending(SectionedListPanel* list, int itemID1, int itemID2)
{
	return list->GetItemData(itemID1)->GetInt("score") > list->GetItemData(itemID2)->GetInt("score");
}

// The dialog is both the list's parent and its signal target, so one log holds the posted signals
// and the messages sent straight to the parent, in the order they arrive.
class SectionedListTest : public panex_test::ControlsTest
{
protected:
	panex_test::SignalDialog* dialog = new panex_test::SignalDialog();
	SectionedListPanel* list = new SectionedListPanel(dialog, "List");

	SectionedListTest()
	{
		env.gui.Schemes().LoadSchemeFromText("lists.res", kListsScheme, "Lists");
		dialog->SetParent(env.Root());
		dialog->SetBounds(0, 0, 400, 300);
		list->SetBounds(0, 0, 300, 200);
		list->AddActionSignalTarget(dialog);
	}
	~SectionedListTest() override { delete dialog; }

	// Returns the new item's ID. The record can be released at once because the row keeps its own
	// copy.
	int Add(int section, const char* name, int score = 0)
	{
		KeyValues* data = new KeyValues("data");
		data->SetString("name", name);
		data->SetInt("score", score);
		const int id = list->AddItem(section, data);
		data->deleteThis();
		return id;
	}
	// The names in display order.
	std::string Shown()
	{
		// Walks display positions and turns each into an ID, so the result shows sorting and
		// leaves out an item that has no place in a section.
		std::string names;
		for (int row = 0; row < list->GetItemCount(); ++row)
			names +=
				std::string(names.empty() ? "" : " ") + list->GetItemData(list->GetItemIDAt(row))->GetString("name");
		return names;
	}
	// One section with a name column, then rows laid out.
	void OneSection(int rows)
	{
		// With no sort function, rows stay in adding order. On a fresh list the IDs run from 0, so
		// tests can use an ID as a row number.
		list->AddSection(0, "Players");
		list->AddSectionColumn(0, "name", "Name", 0, 100);
		for (int i = 0; i < rows; ++i)
			Add(0, ("p" + std::to_string(i)).c_str());
		// The rows have no positions until a layout has run, and the click tests aim at pixels.
		env.Frame();
	}
};

// Section 7 is added before section 3, so ordering by ID would fail here. The scores in section 3
// are 5, 9, 5, 5: c2 moves to the front and c1, c3, c4 keep their order.
TEST_F(SectionedListTest, SectionsShowInTheOrderAddedAndSortingKeepsEqualItemsInAddingOrder)
{
	list->AddSection(7, u"Seven");
	list->AddSection(3, u"Three", ByScoreDescending);
	Add(3, "c1", 5);
	Add(7, "s1");
	Add(3, "c2", 9);
	Add(9, "orphan");
	Add(3, "c3", 5);
	Add(7, "s2");
	Add(3, "c4", 5);
	env.Frame();
	EXPECT_EQ("s1 s2 c2 c1 c3 c4", Shown()) << "no section 9: that item is not placed";
	EXPECT_EQ(-1, list->GetItemIDAt(list->GetItemCount()));
	EXPECT_EQ(-1, list->GetItemIDAt(-1));

	list->RemoveAllSections();
	// Without sections nothing can be placed, so the count drops to 0, yet ID 0 (c1) still answers
	// with its section number.
	EXPECT_EQ(0, list->GetItemCount());
	EXPECT_EQ(3, list->GetItemSection(0)) << "items keep their sections";
	// This frame runs a layout while items exist and sections do not.
	env.Frame();
}

TEST_F(SectionedListTest, AnEmptySectionIsHiddenUnlessAlwaysVisible)
{
	list->AddSection(1, "Empty");
	int wide, tall;
	list->GetContentSize(wide, tall);
	EXPECT_EQ(5, tall) << "just the top margin";
	list->SetSectionAlwaysVisible(0, true);
	list->InvalidateLayout();
	list->GetContentSize(wide, tall);
	// 5 pixels of top margin, a 17 pixel header and 8 pixels after the section make 30, even with
	// no rows.
	EXPECT_EQ(5 + kHeader + 8, tall);
	list->SetSectionAlwaysVisible(5, true); // no such position: nothing
	list->SetSectionColor(-1, Color(1, 2, 3, 255));
}

TEST_F(SectionedListTest, ALongListShowsItsScrollBarAndTheWheelMovesSixtyPixels)
{
	OneSection(30);
	ScrollBar* bar = list->GetScrollBar();
	// 5 + 17 + 600 + 8 = 630 pixels of content against a list 200 high, so the bar is needed.
	const int content = 5 + kHeader + 30 * 20 + 8;
	EXPECT_EQ(content, list->GetContentHeight());
	ASSERT_TRUE(bar->IsVisible());
	int min, max, x, y;
	bar->GetRange(min, max);
	EXPECT_EQ(0, min);
	EXPECT_EQ(content, max);
	EXPECT_EQ(200, bar->GetRangeWindow());
	bar->GetPos(x, y);
	EXPECT_EQ(300 - bar->GetWide() - 2, x) << "at the right";

	// The wheel goes to the panel under the cursor, so the cursor must be over the list first.
	Input().InjectCursorPos(50, 100);
	Input().InjectMouseWheeled(-1);
	env.Frame();
	EXPECT_EQ(60, bar->GetValue());
	Input().InjectMouseWheeled(-2);
	env.Frame();
	// Two more notches add 120 to the 60 already scrolled.
	EXPECT_EQ(180, bar->GetValue());
	int firstX, firstY;
	// Moving the bar posts a message and the rows move in the layout it asks for, so one more
	// frame is run before cell positions are read.
	env.Frame();
	list->GetItemData(0);
	int cellX, cellY, cellWide, cellTall;
	ASSERT_TRUE(list->GetCellBounds(0, 0, cellX, cellY, cellWide, cellTall));
	firstY = cellY;
	firstX = cellX;
	// 22 - 180 = -158: the bounds of a row scrolled out of view are still reported, not clipped to
	// the list.
	EXPECT_EQ(5 + kHeader - 180, firstY) << "rows move up by the scroll value";
	EXPECT_EQ(0, firstX);
	EXPECT_EQ(100, cellWide);
	EXPECT_EQ(content, list->GetContentHeight()) << "the content height does not depend on scrolling";

	list->SetVerticalScrollbar(false);
	// SetVerticalScrollbar just stores the flag, so the layout has to be asked for.
	list->InvalidateLayout();
	env.Frame();
	EXPECT_FALSE(bar->IsVisible());
	// The scroll value must return to 0 with the bar gone, or the rows would stay shifted with no
	// bar to bring them back.
	EXPECT_EQ(0, bar->GetValue());
}

// The two sections differ in column count, so cells left over from section A would show as a count
// of 2 where section B needs 1.
TEST_F(SectionedListTest, DeletingAllItemsKeepsTheRowsForReuseAndDropsTheirOldCells)
{
	list->AddSection(0, "A");
	list->AddSectionColumn(0, "name", "Name", 0, 100);
	list->AddSectionColumn(0, "score", "Score", COLUMN_RIGHT, 50);
	list->AddSection(1, "B");
	list->AddSectionColumn(1, "name", "Name", 0, 100);
	const int first = Add(0, "alpha", 3);
	env.Frame();
	// The row was created last, so it is the last child. The count taken here later shows whether
	// AddItem made another panel.
	const int children = list->GetChildCount();
	EXPECT_EQ(2, dynamic_cast<Label*>(list->GetChild(children - 1))->GetImageCount()) << "two cells in section A";

	list->DeleteAllItems();
	EXPECT_FALSE(list->IsItemIDValid(first));
	EXPECT_EQ(0, list->GetItemCount());
	const int again = Add(1, "beta");
	EXPECT_EQ(children, list->GetChildCount()) << "the hidden row is reused, not a new one made";
	env.Frame();
	Label* reused = dynamic_cast<Label*>(list->GetChild(children - 1));
	EXPECT_EQ(1, reused->GetImageCount()) << "its cells follow its new section";
	EXPECT_EQ("beta", std::string(list->GetItemData(again)->GetString("name")));
	EXPECT_TRUE(reused->IsVisible());
}

TEST_F(SectionedListTest, ClicksSelectAndAClickOnEmptySpaceClearsOnlyAnExistingSelection)
{
	OneSection(2);
	// Drops what the setup logged, so the comparisons below see the clicks alone.
	dialog->Take();
	// Two rows end at 5 + 17 + 2 * 20 = 62, so y 150 is empty space.
	Click(50, 150); // below the rows
	EXPECT_EQ(Log{}, dialog->Take()) << "nothing was selected: no message";

	// y is 47 and the second row covers 42 to 62.
	Click(50, 5 + kHeader + 25); // the second row
	EXPECT_EQ((Log{"ItemLeftClick 1", "ItemSelected 1"}), dialog->Take());
	EXPECT_EQ(1, list->GetSelectedItem());
	Click(50, 5 + kHeader + 25);
	EXPECT_EQ(Log{"ItemLeftClick 1"}, dialog->Take()) << "selecting the selected item says nothing";

	Click(50, 5 + kHeader + 5, MOUSE_RIGHT);
	// A right click selects too, after its own signal.
	EXPECT_EQ((Log{"ItemContextMenu 0 +SubPanel", "ItemSelected 0"}), dialog->Take());

	Click(50, 150);
	EXPECT_EQ(Log{"ItemSelected -1"}, dialog->Take());
	EXPECT_EQ(-1, list->GetSelectedItem());
}

TEST_F(SectionedListTest, ADoubleClickPostsItsSignalRunsEnterAndLeavesTheItemSelected)
{
	OneSection(2);
	dialog->Take();
	Input().InjectCursorPos(50, 5 + kHeader + 5);
	// The double press is injected without a single press before it, which is why no ItemLeftClick
	// is in the expected log.
	Input().InjectMouseDoublePressed(MOUSE_LEFT);
	Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame();
	Log log = dialog->Take();
	EXPECT_EQ((Log{"KeyCodeTyped 64", "ItemDoubleLeftClick 0", "ItemSelected 0"}), log)
		<< "the enter key reaches the parent at once; signals are posted";
	EXPECT_EQ(0, list->GetSelectedItem());
}

TEST_F(SectionedListTest, ArrowAndPageKeysMoveTheSelectionAndNeedOne)
{
	OneSection(30);
	list->RequestFocus();
	env.Frame();
	dialog->Take();
	// These keys must be tried before KEY_UP, which makes a selection by itself.
	for (KeyCode code : {KEY_DOWN, KEY_PAGEDOWN, KEY_PAGEUP, KEY_LEFT, KEY_RIGHT})
	{
		list->OnKeyCodeTyped(code);
		EXPECT_EQ(-1, list->GetSelectedItem()) << "without a selection, key " << code << " does nothing";
	}
	list->OnKeyCodeTyped(KEY_UP);
	EXPECT_EQ(29, list->GetSelectedItem()) << "up with nothing selected takes the last item";
	list->OnKeyCodeTyped(KEY_DOWN);
	EXPECT_EQ(29, list->GetSelectedItem()) << "nothing after the last";

	list->SetSelectedItem(0);
	list->OnKeyCodeTyped(KEY_PAGEDOWN);
	// 200 / 17 is 11 in whole numbers, so a page down from item 0 lands on item 11.
	EXPECT_EQ(200 / kHeader, list->GetSelectedItem()) << "one page is the list height over the header height";
	list->SetSelectedItem(5);
	list->OnKeyCodeTyped(KEY_PAGEUP);
	EXPECT_EQ(0, list->GetSelectedItem());
	EXPECT_EQ(0, list->GetScrollBar()->GetValue()) << "the top came before a full page: scrolled to the top";

	list->SetSelectedItem(20);
	env.Frame();
	env.Frame(); // the scroll bar's message, then the layout it asks for
	list->ScrollToItem(20);
	const int value = list->GetScrollBar()->GetValue();
	// The value must not be 0 here, or an invalid ID that wrongly scrolled to the top would go
	// unnoticed.
	EXPECT_GT(value, 0);
	// 30 is one past the last ID. 65539 cut to 16 bits would be 3, a valid ID, so this checks that
	// the whole number is compared.
	for (int id : {-1, 30, 65535, 65536 + 3})
	{
		list->ScrollToItem(id);
		EXPECT_EQ(value, list->GetScrollBar()->GetValue()) << "an invalid ID does nothing: " << id;
		EXPECT_FALSE(list->IsItemIDValid(id)) << id;
		EXPECT_EQ(nullptr, list->GetItemData(id)) << id;
	}
}

TEST_F(SectionedListTest, RemovingTheSelectedItemLeavesNoSelectionBehind)
{
	OneSection(3);
	list->SetSelectedItem(1);
	EXPECT_TRUE(list->RemoveItem(1));
	EXPECT_EQ(-1, list->GetSelectedItem()) << "a removed ID is never reported selected";
	EXPECT_FALSE(list->RemoveItem(1));
	EXPECT_FALSE(list->ModifyItem(1, 0, nullptr));
	env.Frame();
	EXPECT_EQ("p0 p2", Shown());
	// Code that keeps an ID after removing its item may therefore reach a different item later.
	const int reused = Add(0, "p3");
	EXPECT_EQ(1, reused) << "a removed ID may be handed out again";
}

TEST_F(SectionedListTest, ColumnsAreFoundBySectionAndNameAndImageCellsComeFromTheImageList)
{
	list->AddSection(4, "Team");
	EXPECT_FALSE(list->AddSectionColumn(5, "name", "Name", 0, 10));
	EXPECT_TRUE(list->AddSectionColumn(4, "name", "Name", 0, 100));
	EXPECT_TRUE(list->AddSectionColumn(4, "icon", "", COLUMN_IMAGE | COLUMN_HIDDEN_TITLE, 20));
	EXPECT_TRUE(list->AddSectionColumn(4, "a-very-long-column-name-that-goes-on-and-on", "x", 0, 30));
	// The name field holds 32 characters with the terminator, so a longer name is cut to 31.
	EXPECT_EQ(31u, strlen(list->GetSectionColumnName(4, 2)));
	// Column names are matched without regard to case.
	EXPECT_TRUE(list->SetSectionColumnText(4, "NAME", u"Player"));
	EXPECT_EQ(std::u16string(u"Player"), list->GetSectionColumnText(4, 0));
	EXPECT_FALSE(list->SetSectionColumnText(4, "nobody", u"x"));
	EXPECT_FALSE(list->SetSectionColumnText(9, "name", u"x"));
	EXPECT_EQ(0, list->GetSectionColumnCount(9));
	EXPECT_EQ(nullptr, list->GetSectionColumnName(4, 3));
	EXPECT_EQ(0, list->GetSectionColumnWidth(4, 3));
	EXPECT_EQ(COLUMN_IMAGE | COLUMN_HIDDEN_TITLE, list->GetSectionColumnFlags(4, 1));

	ImageList images(false);
	IImage* star = env.gui.Schemes().GetImage("icons/star", false);
	images.AddImage(star);
	// The image list lives on the stack, so passing true also checks that the panel does not
	// delete it.
	list->SetImageList(&images, true);
	KeyValues* data = new KeyValues("data", "name", "ann");
	// One record is changed and added three times, which works because each row copies it.
	data->SetInt("icon", 1);
	const int withIcon = list->AddItem(4, data);
	data->SetInt("icon", 0);
	const int without = list->AddItem(4, data);
	data->SetInt("icon", 99);
	const int badIndex = list->AddItem(4, data);
	data->deleteThis();
	env.Frame();
	int x, y, wide, tall;
	ASSERT_TRUE(list->GetCellBounds(withIcon, 1, x, y, wide, tall));
	EXPECT_EQ(100, x);
	EXPECT_EQ(20, wide) << "the image column";
	ASSERT_TRUE(list->GetCellBounds(without, 1, x, y, wide, tall));
	EXPECT_EQ(0, wide) << "index 0 is no picture";
	ASSERT_TRUE(list->GetCellBounds(badIndex, 1, x, y, wide, tall));
	EXPECT_EQ(0, wide) << "an index outside the list is no picture";
	EXPECT_FALSE(list->GetCellBounds(77, 0, x, y, wide, tall));
	// The earlier calls left x at 100, so a sum of 0 shows that the failed call cleared its
	// outputs.
	EXPECT_EQ(0, x + y + wide + tall);
	delete list; // before the image list it does not own
	list = nullptr;
}

TEST_F(SectionedListTest, CellsAndTitlesArePlacedByTheirColumnFlags)
{
	// Rows start at x 5; "Default" letters are 8 wide, the header's "DefaultVerySmall" 5.
	list->AddSection(0, "S");
	// The widths 100, 50 and 40 put the column starts at 0, 100, 150 and 190, and the drawn
	// positions below add 5 for the row's left edge.
	list->AddSectionColumn(0, "name", "Name", 0, 100);
	list->AddSectionColumn(0, "score", "Score", COLUMN_RIGHT, 50);
	list->AddSectionColumn(0, "mid", "M", COLUMN_CENTER | COLUMN_HIDDEN_TITLE, 40);
	list->AddSectionColumn(0, "rest", "Rest", 0, -1);
	KeyValues* data = new KeyValues("data", "name", "ann");
	data->SetString("score", "42");
	data->SetString("mid", "x");
	data->SetString("rest", "end");
	list->AddItem(0, data);
	data->deleteThis();
	env.Frame();
	env.Frame();
	struct Case
	{
		const char* text;
		int x;
	} cases[] = {
		{"ann", 5 + 6},          // the first column keeps 6 pixels from the edge
		{"42", 5 + 150 - 16},    // against the right edge
		{"x", 5 + 150 + 4},      // half its width in
		{"end", 5 + 190},        // a negative width is the content's
		{"Name", 5},             // titles
		{"Score", 5 + 150 - 25}, // a right-aligned title
		{"Rest", 5 + 190},
	};
	// Letters are drawn one by one: runs of touching letters on one line make the words.
	std::vector<panex_test::TextDraw> words;
	int runEnd = -1;
	const CGuiSurface& surface = env.gui.Surface();
	for (const CGuiDrawCommand& command : surface.DrawLog())
	{
		if (command.kind != CGuiDrawCommand::kText)
			continue;
		// A letter joins the current word when it starts exactly where the last one ended, on the
		// same line. No two cells touch here, so neighbouring columns stay separate words.
		if (!words.empty() && command.x0 == runEnd && command.y0 == words.back().y)
			words.back().text += surface.TextOf(command);
		else
			words.push_back({surface.TextOf(command), command.x0, command.y0, command.color});
		runEnd = command.x1;
	}
	for (const Case& c : cases)
	{
		// The count catches both a text that is missing and one that is drawn twice.
		int drawn = 0;
		for (const panex_test::TextDraw& word : words)
			if (panex_test::Narrow(word.text) == c.text)
			{
				EXPECT_EQ(c.x, word.x) << c.text;
				++drawn;
			}
		EXPECT_EQ(1, drawn) << c.text;
	}
	for (const panex_test::TextDraw& word : words)
		EXPECT_NE("M", panex_test::Narrow(word.text)) << "a hidden title is not drawn";
}

TEST_F(SectionedListTest, AnEditedCellTakesTheWheelAndKeysToTheParent)
{
	OneSection(3);
	Panel* editor = new Panel(nullptr, "Editor");
	// The editor has no parent until this call puts it over row 1.
	list->BeginCellEdit(1, 0, editor);
	EXPECT_TRUE(list->IsEditingCell());
	env.Frame();
	int x, y, wide, tall;
	editor->GetBounds(x, y, wide, tall);
	EXPECT_EQ(5 + kHeader + 20, y);
	EXPECT_EQ(100, wide);
	EXPECT_EQ(kHeader, tall);
	dialog->Take();
	list->OnMouseWheeled(2);
	list->OnKeyCodeTyped(KEY_DOWN);
	// No frame runs between the calls and this check, so the messages must have been sent at once
	// and not posted.
	EXPECT_EQ((Log{"MouseWheeled 2", "KeyCodeTyped 90"}), dialog->Take());
	list->EndCellEdit();
	EXPECT_FALSE(list->IsEditingCell());
	// Ending the edit detaches the editor without deleting it, so the test still owns it.
	EXPECT_EQ(kNoPanel, editor->GetVParent());
	delete editor;
}
} // namespace
