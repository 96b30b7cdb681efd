// The panel list on the host's GUI library: content height and scrolling,
// placement of the items, wheel steps, removal and selection.
#include <array>
#include <string>
#include <vector>

#include "client/panex/controls_test_util.h"
#include "client/panex/panellistpanel.h"
#include "client/panex/scrollbar.h"

using namespace panex;

namespace
{
// Writes down each "PanelSelected" it hears.
class SelectablePanel : public Panel
{
public:
	SelectablePanel(const char* name, std::vector<std::string>& log) : Panel(nullptr, name), m_log(log) {}
	void OnMessage(KeyValues* params, PanelHandle fromPanel) override
	{
		// The panel's own name goes in front of the state, as in "item0 1", so one shared log
		// shows both who heard the message and in what order.
		if (strcmp(params->GetNameString(), "PanelSelected") == 0)
			m_log.push_back(std::string(GetName()) + " " + std::to_string(params->GetInt("state")));
		Panel::OnMessage(params, fromPanel);
	}

private:
	// Held by reference: the vector must outlive each panel that writes to it.
	std::vector<std::string>& m_log;
};

class PanelListTest : public panex_test::ControlsTest
{
protected:
	// Members initialise in the order declared, so the dialog must stay above the list that takes
	// it as parent.
	panex_test::RecordingDialog* dialog = Dialog();
	PanelListPanel* list = new PanelListPanel(dialog, "List");
	std::vector<std::string> log;
	SelectablePanel* items[3];
	Panel* labels[3];

	PanelListTest()
	{
		// 60 pixels is less than the items need, so the scroll bar has something to scroll.
		list->SetBounds(0, 0, 200, 60);
		const int heights[] = {20, 30, 40};
		for (int i = 0; i < 3; ++i)
		{
			items[i] = new SelectablePanel(("item" + std::to_string(i)).c_str(), log);
			items[i]->SetSize(10, heights[i]);
			labels[i] = new Panel(nullptr, ("label" + std::to_string(i)).c_str());
			list->AddItem(labels[i], items[i]);
		}
		// Runs the layout, so each test starts with the items already placed.
		env.Frame();
	}
	~PanelListTest() override { delete dialog; }

	static std::array<int, 4> Bounds(Panel* panel)
	{
		std::array<int, 4> b;
		panel->GetBounds(b[0], b[1], b[2], b[3]);
		return b;
	}
};

TEST_F(PanelListTest, ContentHeightAndScrollRange)
{
	// The items sit at 5, 5 + 20 + 5 = 30 and 30 + 30 + 5 = 65; the last ends at 105, and a
	// further 5 below it makes 110.
	EXPECT_EQ(list->ComputeContentHeight(), 110);
	ScrollBar* bar = list->GetScrollBar();
	int low, high;
	bar->GetRange(low, high);
	EXPECT_EQ(low, 0);
	EXPECT_EQ(high, 110);
	EXPECT_EQ(bar->GetRangeWindow(), 60);
	EXPECT_EQ(bar->GetButtonStep(), 15);
	EXPECT_TRUE(bar->IsVisible());
	const int barWide = bar->GetWide();
	EXPECT_EQ(Bounds(bar), (std::array<int, 4>{200 - barWide - 2, 0, barWide, 58}));
	EXPECT_EQ(Bounds(list->GetContainer()), (std::array<int, 4>{1, 0, 200 - barWide - 2, 110}));
	// Of these, 100 is the label column and 5 the gap before the item, which is why the items
	// start at x 105.
	const int itemWide = 200 - barWide - 100 - 5 - 12;
	EXPECT_EQ(Bounds(items[0]), (std::array<int, 4>{105, 5, itemWide, 20}));
	EXPECT_EQ(Bounds(labels[1]), (std::array<int, 4>{0, 30, 100, 30}));
	EXPECT_EQ(Bounds(items[2]), (std::array<int, 4>{105, 65, itemWide, 40}));
}

TEST_F(PanelListTest, ItemsAboveTheTopKeepTheirBoundsWhenScrolled)
{
	// A position the layout would not choose: a layout that placed this item would put it back at
	// y 5. It spans 5 to 25, wholly above a scroll of 30.
	items[0]->SetPos(-7, -7);
	list->GetScrollBar()->SetValue(30);
	// The slider's message arrives in this frame; the layout it asks for runs in the next.
	env.Frame();
	env.Frame();
	EXPECT_EQ(list->GetContainer()->GetTall(), 110);
	int x, y;
	list->GetContainer()->GetPos(x, y);
	// Scrolling moves the container, so the items keep their places inside it.
	EXPECT_EQ(y, -30);
	EXPECT_EQ(Bounds(items[0])[1], -7);
	EXPECT_EQ(Bounds(items[1])[1], 30);
}

TEST_F(PanelListTest, OneWheelNotchScrolls24Pixels)
{
	// The value is read with no frame in between, so the wheel must move the bar at once.
	list->OnMouseWheeled(-1);
	EXPECT_EQ(list->GetScrollBar()->GetValue(), 24);
	list->OnMouseWheeled(1);
	EXPECT_EQ(list->GetScrollBar()->GetValue(), 0);
}

TEST_F(PanelListTest, RemovingItems)
{
	// RemoveAll leaves the panels to their owner.
	const HPanel kept = GetCore()->PanelToHPanel(items[0]->GetPanelHandle());
	// A scroll other than 0, so the reset checked below can be seen.
	list->GetScrollBar()->SetValue(20);
	list->RemoveAll();
	env.Frame();
	EXPECT_EQ(list->GetItemCount(), 0);
	EXPECT_EQ(list->GetScrollBar()->GetValue(), 0);
	EXPECT_NE(GetCore()->HPanelToPanel(kept), kNoPanel);

	// DeleteAllItems deletes them; RemoveItem marks them for deletion.
	const int first = list->AddItem(nullptr, items[0]);
	const int second = list->AddItem(labels[1], items[1]);
	// Taken while the label still exists; afterwards the handle can be looked up without touching
	// the panel.
	const HPanel label = GetCore()->PanelToHPanel(labels[1]->GetPanelHandle());
	list->RemoveItem(second);
	// The item is forgotten at once, although its panels go only in a later frame.
	EXPECT_EQ(list->GetItemPanel(second), nullptr);
	EXPECT_EQ(list->GetPanelAtRow(1), nullptr);
	EXPECT_EQ(list->GetPanelAtRow(0), items[0]);
	env.Frame();
	EXPECT_EQ(GetCore()->HPanelToPanel(label), kNoPanel);
	EXPECT_EQ(list->GetItemPanel(first), items[0]);
	list->DeleteAllItems();
	// No frame has run since the call, so this deletion has to be immediate.
	EXPECT_EQ(GetCore()->HPanelToPanel(kept), kNoPanel);
	EXPECT_EQ(list->GetItemCount(), 0);
	// These three were not added again after RemoveAll, so DeleteAllItems did not reach them.
	delete items[2];
	delete labels[0];
	delete labels[2];
}

TEST_F(PanelListTest, SelectionPostsOnceToEachSide)
{
	list->SetSelectedPanel(items[0]);
	// Selecting the same panel again must post nothing.
	list->SetSelectedPanel(items[0]);
	env.Frame();
	EXPECT_EQ(log, (std::vector<std::string>{"item0 1"}));
	list->SetSelectedPanel(items[1]);
	list->SetSelectedPanel(nullptr);
	env.Frame();
	// The old selection is told before the new one, and selecting null only tells the old one.
	EXPECT_EQ(log, (std::vector<std::string>{"item0 1", "item0 0", "item1 1", "item1 0"}));
	EXPECT_EQ(list->GetSelectedPanel(), nullptr);
}
} // namespace
