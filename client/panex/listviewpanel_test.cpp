// The list view on the host's GUI library: columns and scrolling, selection by
// mouse and keys, pictures, and IDs that no longer name items.
#include <string>
#include <vector>

#include "client/panex/imagelist.h"
#include "client/panex/lists_test_util.h"
#include "client/panex/listviewpanel.h"
#include "client/panex/scrollbar.h"
#include "platform/host/gui/gui_scheme.h"

using namespace panex;

namespace
{
using Log = std::vector<std::string>;

// A 19-tall font makes rows of 20 and characters 9 wide; with a 15-pixel
// picture and the label's offsets an item of five letters is 70 wide.
const char* const kListViewScheme = R"(Scheme
{
	Fonts { "Rows20" { tall 19 } }
	Images { "icons/dot" { wide 15 tall 12 } "icons/ring" { wide 15 tall 12 } }
})";

class ListViewTest : public panex_test::ControlsTest
{
protected:
	// The dialog owns the list as its parent, so the destructor deletes only the dialog. The
	// pictures pass to the list through SetImageList(images, true) and must not be deleted here as
	// well.
	panex_test::SignalDialog* dialog = new panex_test::SignalDialog();
	ListViewPanel* list = new ListViewPanel(dialog, "Icons");
	ImageList* images = new ImageList(false);

	ListViewTest()
	{
		const HScheme scheme = env.gui.Schemes().LoadSchemeFromText("listview.res", kListViewScheme, "ListView");
		// Entry 0 of an image list is its blank entry, so the dot becomes entry 1 and the ring
		// entry 2, the indices the tests put in their records.
		images->AddImage(env.gui.Schemes().GetImage("icons/dot", false));
		images->AddImage(env.gui.Schemes().GetImage("icons/ring", false));
		dialog->SetParent(env.Root());
		dialog->SetBounds(0, 0, 400, 300);
		list->SetBounds(0, 0, 300, 100);
		list->AddActionSignalTarget(dialog);
		env.Frame();
		list->SetImageList(images, true);
		list->SetFont(env.gui.Schemes().GetSchemeData(scheme)->GetFont("Rows20"));
	}
	~ListViewTest() override { delete dialog; }

	// Numbering goes on from the item count, so a second call continues where the first stopped:
	// after Add(10), Add(30) starts at "i0010". As long as nothing has been removed, the number in
	// the text equals the item's ID. Each text has five characters, which gives 5 * 9 = 45 for the
	// letters and 15 for the picture out of the width of 70.
	void Add(int count, const char* prefix = "item")
	{
		for (int i = 0; i < count; ++i)
		{
			char text[16];
			snprintf(text, sizeof(text), "%c%04d", prefix[0], list->GetItemCount());
			KeyValues* data = new KeyValues("data", "text", text);
			data->SetInt("image", 1);
			list->AddItem(data, false, false);
			// The list keeps its own copy of the record, so the caller's one is freed here.
			data->deleteThis();
		}
	}
	// The second frame handles whatever the first one raised, such as messages posted during the
	// layout, before a test looks at the result.
	void Layout()
	{
		list->InvalidateLayout();
		env.Frame();
		env.Frame();
	}
	std::string Selection()
	{
		std::string ids;
		for (int i = 0; i < list->GetSelectionCount(); ++i)
			ids += (ids.empty() ? "" : " ") + std::to_string(list->GetSelectedItem(i));
		return ids;
	}
	// The item at a display position, found by its place among the list's children.
	Panel* ItemAt(int position)
	{
		// The children are counted in creation order with the scroll bar left out by the cast, so
		// the count equals the ID only while no item has been removed. A position past the end
		// gives ID -1, which matches no count, and the result is null.
		const int id = list->GetItemIDAt(position);
		int seen = 0;
		for (int i = 0; i < list->GetChildCount(); ++i)
			if (Panel* child = list->GetChild(i); child && dynamic_cast<ListViewItem*>(child) && seen++ == id)
				return child;
		return nullptr;
	}
	void ClickItem(int position, MouseCode code = MOUSE_LEFT)
	{
		// The list and the dialog both sit at 0, 0, so an item's position in the list is also its
		// position on the screen. The position must name an item, since the result of ItemAt is
		// used unchecked.
		int x, y;
		ItemAt(position)->GetPos(x, y);
		Click(x + 3, y + 3, code);
	}
};

TEST_F(ListViewTest, ItemsFillColumnsTopToBottomAndScrollByWholeColumns)
{
	// A height of 100 holds 5 rows of 20, so ten items need 2 columns. A column is 70 + 25 = 95
	// wide and 300 / 95 gives 3 whole columns in view, hence no bar. Item 5 is the first of the
	// second column, at x = 95.
	Add(10);
	Layout();
	ASSERT_EQ(70, ItemAt(0)->GetWide()) << "the fixture's item width";
	EXPECT_EQ(20, list->GetRowHeight());
	EXPECT_EQ(95, list->GetItemsMaxWidth());
	EXPECT_EQ(5, list->GetRowsPerColumn());
	EXPECT_FALSE(list->GetScrollBar()->IsVisible()) << "2 columns needed, 3 visible";
	int x, y;
	ItemAt(5)->GetPos(x, y);
	EXPECT_EQ(95, x);
	EXPECT_EQ(0, y);
	ItemAt(4)->GetPos(x, y);
	EXPECT_EQ(80, y);

	// Forty items in 5 rows would need 8 columns, so the bar appears. It takes 17 pixels of
	// height, which leaves 4 rows and makes 10 columns, the upper end of the range.
	Add(30);
	Layout();
	ScrollBar* bar = list->GetScrollBar();
	ASSERT_TRUE(bar->IsVisible());
	EXPECT_EQ(17, bar->GetTall());
	EXPECT_EQ(4, list->GetRowsPerColumn()) << "(100 - 17) / 20";
	int min, max;
	bar->GetRange(min, max);
	EXPECT_EQ(0, min);
	EXPECT_EQ(10, max);
	EXPECT_EQ(3, bar->GetRangeWindow());
	// Two columns of 4 rows are scrolled off, so item 8 comes first. Columns start at x = 0, 95,
	// 190 and 285, and the fourth still shows its first 15 pixels, so 16 items are visible
	// although the window counts 3.
	bar->SetValue(2);
	Layout();
	std::string shown;
	for (int p = 0; p < 40; ++p)
		if (ItemAt(p)->IsVisible())
			shown += std::to_string(p) + " ";
	EXPECT_EQ("8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 ", shown);
	ItemAt(8)->GetPos(x, y);
	EXPECT_EQ(0, x);
	EXPECT_EQ(0, y);

	// The wheel goes to the panel under the cursor, so the cursor is put over the list first.
	Input().InjectCursorPos(150, 50);
	Input().InjectMouseWheeled(-1);
	env.Frame();
	EXPECT_EQ(3, bar->GetValue()) << "one column per notch";
}

TEST_F(ListViewTest, ShiftSelectsARangeInDisplayOrderAndControlToggles)
{
	Add(8);
	// The order is descending, so with eight items display position p holds ID 7 - p. This keeps
	// positions and IDs apart, and a range built from IDs instead of positions would show up.
	list->SetSortFunc([](KeyValues* a, KeyValues* b)
					  { return strcmp(a->GetString("text"), b->GetString("text")) > 0; });
	Layout();
	EXPECT_EQ(7, list->GetItemIDAt(0)) << "sorted by text, descending";
	ClickItem(1);
	EXPECT_EQ("6", Selection());
	EXPECT_EQ(Log{"ListViewItemSelected"}, dialog->Take());
	Input().InjectKeyPressed(KEY_LSHIFT);
	ClickItem(4);
	Input().InjectKeyReleased(KEY_LSHIFT);
	EXPECT_EQ("6 5 4 3", Selection()) << "display positions 1 to 4";
	EXPECT_EQ(Log{"KeyCodeTyped 79"}, dialog->Take()) << "a range says nothing (the shift key goes up to the dialog)";

	// Position 2 is ID 5, which leaves the selection, and position 7 is ID 0, which is appended at
	// its end. The plain click on position 5 then replaces everything with ID 2.
	Input().InjectKeyPressed(KEY_LCONTROL);
	ClickItem(2);
	EXPECT_EQ("6 4 3", Selection()) << "control-click takes one out";
	ClickItem(7);
	EXPECT_EQ("6 4 3 0", Selection()) << "and puts one in";
	Input().InjectKeyReleased(KEY_LCONTROL);
	ClickItem(5);
	EXPECT_EQ("2", Selection());
}

TEST_F(ListViewTest, ARightClickSelectsOnlyAnUnselectedItemAndAsksForAMenu)
{
	Add(6);
	Layout();
	ClickItem(0);
	Input().InjectKeyPressed(KEY_LSHIFT);
	ClickItem(2);
	Input().InjectKeyReleased(KEY_LSHIFT);
	dialog->Take();
	ClickItem(1, MOUSE_RIGHT);
	EXPECT_EQ("0 1 2", Selection()) << "a selected item keeps the selection";
	EXPECT_EQ(Log{"OpenContextMenu 1"}, dialog->Take());
	ClickItem(4, MOUSE_RIGHT);
	EXPECT_EQ("4", Selection());
	EXPECT_EQ((Log{"ListViewItemSelected", "OpenContextMenu 4"}), dialog->Take());
	// Items 0 to 4 fill the first column and item 5 tops the second, so this point lies on empty
	// space.
	Click(250, 90, MOUSE_RIGHT);
	EXPECT_EQ("", Selection());
	EXPECT_EQ(Log{"OpenContextMenu -1"}, dialog->Take());
}

TEST_F(ListViewTest, KeysMoveFromTheCurrentItemAndALetterFindsTheNextMatchWrapping)
{
	const char* texts[] = {"apple", "Banana", "cherry", "blueberry", "avocado", "beet"};
	for (const char* text : texts)
	{
		KeyValues* data = new KeyValues("data", "text", text);
		list->AddItem(data, false, false);
		data->deleteThis();
	}
	Layout();
	// The handlers are called directly, so the test does not depend on which panel has the
	// keyboard focus. The matches are IDs 1, 3 and 5, and case is ignored both in the typed letter
	// and in the text.
	list->OnKeyTyped(u'b');
	EXPECT_EQ("1", Selection()) << "from no current item, the first b";
	list->OnKeyTyped(u'B');
	EXPECT_EQ("3", Selection());
	list->OnKeyTyped(u'b');
	EXPECT_EQ("5", Selection());
	list->OnKeyTyped(u'b');
	EXPECT_EQ("1", Selection()) << "wrapped to the top";
	list->OnKeyTyped(u'z');
	EXPECT_EQ("1", Selection()) << "no match, no change";

	// Six items in 5 rows put ID 5 alone in the second column, so a step right from 0 is 0 + 5.
	// Unlike the letter search, the arrows stop at the ends: up from 0 and down from 5 stay.
	struct Case
	{
		KeyCode key;
		int from, to;
	} cases[] = {
		{KEY_DOWN, 0, 1}, {KEY_UP, 0, 0},   {KEY_RIGHT, 0, 5},    {KEY_LEFT, 5, 0},   {KEY_END, 1, 5},
		{KEY_HOME, 4, 0}, {KEY_DOWN, 5, 5}, {KEY_PAGEDOWN, 0, 5}, {KEY_PAGEUP, 5, 0},
	};
	for (const Case& c : cases)
	{
		list->SetSelectedItem(c.from);
		list->OnKeyCodeTyped(c.key);
		EXPECT_EQ(std::to_string(c.to), Selection()) << "key " << c.key << " from " << c.from;
	}
}

TEST_F(ListViewTest, PicturesFollowSelectionAndFallBackToEntryOneOrTheBlankEntry)
{
	KeyValues* data = new KeyValues("data", "text", "x");
	data->SetInt("image", 1);
	data->SetInt("imageSelected", 2);
	const int id = list->AddItem(data, false, false);
	// Changing the record after the first AddItem leaves the first item alone, because the list
	// holds a copy.
	data->SetInt("image", 40);
	const int bad = list->AddItem(data, false, false);
	data->deleteThis();
	Layout();
	// Unsorted, display positions are the IDs.
	auto picture = [&](int itemID) { return static_cast<Label*>(ItemAt(itemID))->GetImageAtIndex(0); };
	EXPECT_EQ(images->GetImage(1), picture(id));
	list->SetSelectedItem(id);
	EXPECT_EQ(images->GetImage(2), picture(id));
	EXPECT_EQ(images->GetImage(1), picture(bad)) << "an index outside the list shows entry 1";

	ImageList* blankOnly = new ImageList(false);
	list->SetImageList(blankOnly, true); // the first list is deleted: it was owned
	images = nullptr;
	EXPECT_EQ(blankOnly->GetImage(0), picture(bad)) << "without entry 1, the blank entry";
}

TEST_F(ListViewTest, IDsThatNameNoItemDoNothing)
{
	Add(3);
	Layout();
	list->RemoveItem(1);
	// The values are a negative ID, the removed one, one past the end, and two that would turn
	// into the live IDs 0 and 2 if they were cut to 16 bits.
	for (int id : {-1, 1, 3, 65536, 65536 + 2})
	{
		list->AddToSelection(id);
		EXPECT_EQ(0, list->GetSelectionCount()) << id;
		EXPECT_FALSE(list->IsItemIDValid(id)) << id;
		EXPECT_EQ(nullptr, list->GetItemData(id)) << id;
		list->RefreshItem(id);
		list->RemoveItem(id);
	}
	EXPECT_EQ(2, list->GetItemCount());
	EXPECT_EQ(-1, list->GetItemIDAt(2));
	EXPECT_EQ(-1, list->GetSelectedItem(0));

	// A list lower than one row, and items of no width, still lay out and scroll.
	list->SetBounds(0, 0, 0, 5);
	Layout();
	// With no current item a page of no rows lands on the first item, not before it.
	list->OnKeyCodeTyped(KEY_PAGEDOWN);
	ASSERT_EQ(1, list->GetSelectionCount());
	EXPECT_EQ(0, list->GetSelectedItem(0));
	list->OnKeyCodeTyped(KEY_RIGHT);
	EXPECT_EQ(0, list->GetSelectedItem(0)) << "a step of no rows stays";
	list->ScrollToItem(2);
	list->DeleteAllItems();
	EXPECT_EQ(0, list->GetItemCount());
	// A movement key on an empty list has no item to land on and must leave the selection empty.
	list->OnKeyCodeTyped(KEY_DOWN);
	EXPECT_EQ(0, list->GetSelectionCount());
}
} // namespace
