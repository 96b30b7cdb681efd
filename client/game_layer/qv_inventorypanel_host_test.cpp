// The inventory strip in the client under the host: its place at the bottom
// right, the arrows and the slot enabled by the local player's list, pages and
// the hand through the GUI's own clicks with their sounds, and the picture
// button's images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/entry/client_host_test_util.h"
#include "client/game_layer/qv_invbutton.h"
#include "client/game_layer/qv_inventorypanel.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/player/c_baseplayer.h"
#include "platform/host/gui/gui_scheme.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
CQVInventoryPANEX& Inventory() { return *GetUIController()->Get()->Inventory(); }
CHostGui& Gui() { return ClientTestHost().Gui(); }

// A frame 15 ms after the last, so the panel's tick comes round.
void Frame()
{
	Gui().AdvanceTime(0.015);
	Gui().RunFrame();
}

// The sounds played since the last call.
std::vector<std::string> Sounds()
{
	static size_t s_seen = 0;
	const std::vector<std::string>& all = Gui().Surface().Sounds();
	if (s_seen > all.size())
		s_seen = 0;
	std::vector<std::string> fresh(all.begin() + static_cast<long>(s_seen), all.end());
	s_seen = all.size();
	return fresh;
}

void PointAt(panex::Panel* panel)
{
	int x = 0, y = 0, wide, tall;
	panel->LocalToScreen(x, y);
	panel->GetSize(wide, tall);
	Gui().Input().InjectCursorPos(x + wide / 2, y + tall / 2);
}

// A press and release in the middle of the panel, through the GUI's own input.
void Click(panex::Panel* panel)
{
	Frame();
	PointAt(panel);
	Gui().Input().InjectMousePressed(panex::MOUSE_LEFT);
	Gui().Input().InjectMouseReleased(panex::MOUSE_LEFT);
	Frame();
	Frame();
}

// Enabled state of the left arrow, the slot and the right arrow, as "L S R" with '-' for disabled.
std::string Enabled()
{
	std::string out;
	out += Inventory().LeftScroll()->IsEnabled() ? 'L' : '-';
	out += Inventory().Slot()->IsEnabled() ? 'S' : '-';
	out += Inventory().RightScroll()->IsEnabled() ? 'R' : '-';
	return out;
}

class InventoryPanelTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_level.reset(new ClientLevel("gamelayer_bridges"));
		// The level's first drawn frame takes the loading picture away.
		ClientTestHost().RunClientFrame();
		m_player = C_BasePlayer::GetLocalPlayer();
		ASSERT_NE(m_player, nullptr);
		m_player->Items().Clear();
		Inventory().ClearHeldItem();
		GetUIController()->ResetInputState();
		Frame();
		Sounds();
	}
	void TearDown() override { m_level.reset(); }
	void Add(const char* name, const char* image)
	{
		m_player->AddItem(name, image, (std::string(image) + "_cursor").c_str(), false);
	}
	C_BasePlayer* m_player = nullptr;
	std::unique_ptr<ClientLevel> m_level;
};

TEST_F(InventoryPanelTest, TheStripSitsAtTheBottomRightAndOnlyItsPicturesTakeTheMouse)
{
	int sw, sh;
	Gui().GetScreenSize(sw, sh);
	auto s = [](int n) { return Gui().Schemes().ScaleProportional(n); };
	ASSERT_TRUE(Inventory().IsVisible()) << "the default scheme shows every panel";
	int x, y, wide, tall;
	Inventory().GetBounds(x, y, wide, tall);
	EXPECT_EQ(wide, s(192));
	EXPECT_EQ(tall, s(128));
	EXPECT_EQ(x, sw - wide - s(10));
	EXPECT_EQ(y, sh - tall);
	const struct
	{
		panex::Panel* part;
		int x, y, wide, tall;
	} parts[] = {
		{Inventory().LeftScroll(), 16, 44, 32, 40},
		{Inventory().RightScroll(), 144, 44, 32, 40},
		{Inventory().Slot(), 48, 16, 96, 96},
		{Inventory().Background(), 32, 32, 128, 64},
	};
	for (const auto& part : parts)
	{
		SCOPED_TRACE(part.part->GetName());
		part.part->GetBounds(x, y, wide, tall);
		EXPECT_EQ(x, s(part.x));
		EXPECT_EQ(y, s(part.y));
		EXPECT_EQ(wide, s(part.wide));
		EXPECT_EQ(tall, s(part.tall));
	}

	// The strip's corners are not the panel: the cursor there is over the controller.
	int px = 0, py = 0;
	Inventory().LocalToScreen(px, py);
	EXPECT_FALSE(Inventory().IsWithin(px + 2, py + 2));
	EXPECT_FALSE(Inventory().IsWithin(px + Inventory().GetWide() - 2, py + 2));
	EXPECT_TRUE(Inventory().IsWithin(px + s(96), py + s(64))) << "the slot";
	EXPECT_TRUE(Inventory().IsWithin(px + s(20), py + s(60))) << "the left arrow";
	EXPECT_TRUE(Inventory().IsWithin(px + s(150), py + s(40))) << "the background";
}

TEST_F(InventoryPanelTest, TheListEnablesTheButtonsAndTheArrowsPageWithTheirSounds)
{
	Frame();
	EXPECT_EQ(Enabled(), "---") << "an empty list";
	EXPECT_FALSE(Inventory().Slot()->HasImage()) << "and a blank slot";
	Inventory().OnCommand("Slot1");
	EXPECT_EQ(Sounds(), (std::vector<std::string>{"officesfx/inventory_putback.wav"}));
	EXPECT_FALSE(Inventory().HasHeldItem());

	Add("Stapler", "ui/stapler");
	Frame(); // the tick's refresh
	EXPECT_EQ(Enabled(), "-S-") << "one item";
	EXPECT_TRUE(Inventory().Slot()->HasImage());
	Add("Memo", "ui/memo");
	Add("Mug", "ui/mug");
	Frame();
	EXPECT_EQ(Inventory().CurrentItem(), 2) << "a new item is shown";
	EXPECT_EQ(Enabled(), "LS-");

	// Paging: a sound for each step that moves, none at either end.
	const struct
	{
		bool right;
		int index;
		bool sound;
		const char* enabled;
	} steps[] = {
		{true, 2, false, "LS-"}, {false, 1, true, "LSR"}, {false, 0, true, "-SR"},
		{false, 0, false, "-SR"}, {true, 1, true, "LSR"},
	};
	for (const auto& step : steps)
	{
		SCOPED_TRACE(std::string(step.right ? "right to " : "left to ") + std::to_string(step.index));
		panex::Panel* arrow = step.right ? static_cast<panex::Panel*>(Inventory().RightScroll())
										 : static_cast<panex::Panel*>(Inventory().LeftScroll());
		if (arrow->IsEnabled())
			Click(arrow);
		else
			Inventory().OnCommand(step.right ? "RightScroll" : "LeftScroll");
		EXPECT_EQ(Inventory().CurrentItem(), step.index);
		EXPECT_EQ(Sounds().size(), step.sound ? 1u : 0u);
		EXPECT_EQ(Enabled(), step.enabled);
	}

	// The list shrinks below the shown index: the last item shows within a tick.
	m_player->RemoveItem("Mug");
	m_player->RemoveItem("Memo");
	Frame();
	EXPECT_EQ(Inventory().CurrentItem(), 0);
	EXPECT_EQ(Enabled(), "-S-");
}

TEST_F(InventoryPanelTest, TheSlotTakesOutAndPutsBackAndAPageChangesWhatIsTaken)
{
	Add("Stapler", "ui/stapler");
	Add("Memo", "ui/memo");
	Inventory().SetCurrentItem(0);
	Click(Inventory().Slot());
	EXPECT_EQ(Sounds(), (std::vector<std::string>{"officesfx/inventory_takeout.wav"}));
	ASSERT_TRUE(Inventory().HasHeldItem());
	EXPECT_EQ(Inventory().HeldItem()->Name(), "Stapler");
	Click(Inventory().Slot());
	EXPECT_EQ(Sounds(), (std::vector<std::string>{"officesfx/inventory_putback.wav"}));
	EXPECT_FALSE(Inventory().HasHeldItem());

	Click(Inventory().Slot());
	Click(Inventory().RightScroll());
	Sounds();
	Click(Inventory().Slot());
	EXPECT_EQ(Sounds(), (std::vector<std::string>{"officesfx/inventory_takeout.wav"}));
	EXPECT_EQ(Inventory().HeldItem()->Name(), "Memo") << "the shown item replaces the one in the hand";

	// The mouse wheel pages through the controller.
	GetUIController()->Get()->OnMouseWheeled(1);
	EXPECT_EQ(Inventory().CurrentItem(), 0);
	GetUIController()->Get()->OnMouseWheeled(-1);
	EXPECT_EQ(Inventory().CurrentItem(), 1);
}

TEST_F(InventoryPanelTest, APictureButtonDrawsEachStatesImageOrNothing)
{
	Frame();
	// The arrows with an empty list: the disabled pictures, left part of each.
	auto drawn = [](panex::Panel* panel)
	{
		std::vector<std::string> images;
		CGuiSurface& surface = Gui().Surface();
		for (const CGuiDrawCommand& command : surface.DrawLog())
			if (command.kind == CGuiDrawCommand::kTexturedRect && command.panel == panel->GetPanelHandle())
				images.push_back(std::string(surface.TextureFile(command.texture)) + " " +
								 std::to_string(command.tex[2]).substr(0, 5) + " " +
								 std::to_string(command.tex[3]).substr(0, 5));
		return images;
	};
	EXPECT_EQ(drawn(Inventory().LeftScroll()), (std::vector<std::string>{"ui/inv_left_disabled_button 0.500 0.625"}));
	EXPECT_TRUE(drawn(Inventory().Slot()).empty());
	EXPECT_EQ(drawn(Inventory().Background()), (std::vector<std::string>{"UI/inv_back_rectangle 1.000 0.500"}));
	Add("Stapler", "ui/stapler");
	Frame();
	EXPECT_EQ(drawn(Inventory().Slot()), (std::vector<std::string>{"ui/stapler 1.000 1.000"}));

	// An empty name clears that state's picture: a disabled button without its own
	// falls back to the normal picture, and without both it draws none.
	CQVInvButton* right = Inventory().RightScroll();
	ASSERT_FALSE(right->IsEnabled());
	right->SetDisabledImage("");
	Frame();
	EXPECT_EQ(drawn(right), (std::vector<std::string>{"ui/inv_right_button 0.500 0.625"}));
	right->SetImage(nullptr);
	Frame();
	EXPECT_TRUE(drawn(right).empty());
	right->SetImage("ui/inv_right_button");
	right->SetDisabledImage("ui/inv_right_disabled_button");
	Inventory().Slot()->SetImage(nullptr);
	Frame();
	EXPECT_TRUE(drawn(Inventory().Slot()).empty());
}
} // namespace
