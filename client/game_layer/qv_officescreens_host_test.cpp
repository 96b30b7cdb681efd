// The office screens in the client under the host: the task note, the left HUD
// with its minimap, the score strip. Events come from the console as the server
// would send them; clicks go through the GUI's own input.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "client/game_layer/qv_invbutton.h"
#include "client/game_layer/qv_tasklist.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/label.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
CQV_UIController& Office() { return *GetUIController()->Get(); }
CHostGui& OfficeGui() { return ClientTestHost().Gui(); }

void OfficeConsole(const std::string& line)
{
	HostConsole().AddText((line + "\n").c_str());
	HostConsole().Execute();
}

// Ticks of the host with a GUI frame each, so panel ticks come round.
void RunOffice(int ticks)
{
	for (int i = 0; i < ticks; ++i)
	{
		ClientTestHost().RunTicks(1);
		OfficeGui().AdvanceTime(0.015);
		OfficeGui().RunFrame();
	}
}

float ClientNow() { return engine->Time(); }

// Host ticks until the client's clock has moved on by the seconds.
void RunSeconds(float seconds)
{
	const float end = ClientNow() + seconds;
	for (int guard = 0; ClientNow() < end && guard < 10000; ++guard)
		RunOffice(1);
}

// The sounds played since the last call.
std::vector<std::string> NewSounds()
{
	static size_t s_seen = 0;
	const std::vector<std::string>& all = OfficeGui().Surface().Sounds();
	if (s_seen > all.size())
		s_seen = 0;
	std::vector<std::string> fresh(all.begin() + static_cast<long>(s_seen), all.end());
	s_seen = all.size();
	return fresh;
}

std::string LabelText(panex::Label* label)
{
	char buffer[1024];
	label->GetText(buffer, sizeof(buffer));
	return buffer;
}

void ClickOn(panex::Panel* panel)
{
	int x = 0, y = 0, wide, tall;
	panel->LocalToScreen(x, y);
	panel->GetSize(wide, tall);
	RunOffice(1);
	OfficeGui().Input().InjectCursorPos(x + wide / 2, y + tall / 2);
	OfficeGui().Input().InjectMousePressed(panex::MOUSE_LEFT);
	OfficeGui().Input().InjectMouseReleased(panex::MOUSE_LEFT);
	RunOffice(2);
}

class OfficeScreensTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_level.reset(new ClientLevel("gamelayer_bridges"));
		GetUIController()->ResetInputState();
		RunOffice(1);
		NewSounds();
	}
	void TearDown() override { m_level.reset(); }
	std::unique_ptr<ClientLevel> m_level;
};

TEST_F(OfficeScreensTest, TasksArriveSortedPopTheNoteUpAndLeaveIt)
{
	CQVTaskList& note = *Office().TaskList();
	ASSERT_FALSE(note.IsVisible());
	EXPECT_EQ(LabelText(note.TextLabel()), "Nothing to do");

	OfficeConsole("host_fireevent QV_AddTaskEntry TaskName zebra TaskText Feed_the_zebra");
	RunOffice(1);
	EXPECT_TRUE(note.IsVisible());
	EXPECT_TRUE(note.IsPoppedUp());
	EXPECT_EQ(NewSounds(), (std::vector<std::string>{"TaskCompleted.wav", "officesfx/todo_list_click.wav"}));

	// A second add while it shows: no new pop-up, a kept text for a known name.
	OfficeConsole("host_fireevent QV_AddTaskEntry TaskName apple TaskText Buy_apples");
	OfficeConsole("host_fireevent QV_AddTaskEntry TaskName zebra TaskText Replaced");
	RunOffice(1);
	EXPECT_EQ(LabelText(note.TextLabel()), "Buy_apples\n\nFeed_the_zebra\n\n");
	EXPECT_EQ(NewSounds(), (std::vector<std::string>{"TaskCompleted.wav"}));

	// About four seconds after the first pop-up it hides, with the click.
	RunSeconds(3.7f);
	EXPECT_TRUE(note.IsVisible()) << "not before four seconds";
	RunSeconds(0.6f);
	EXPECT_FALSE(note.IsVisible());
	EXPECT_FALSE(note.IsPoppedUp());
	EXPECT_EQ(NewSounds(), (std::vector<std::string>{"officesfx/todo_list_click.wav"}));

	OfficeConsole("host_fireevent QV_RemoveTaskEntry TaskName zebra");
	OfficeConsole("host_fireevent QV_RemoveTaskEntry TaskName missing");
	RunOffice(1);
	EXPECT_EQ(LabelText(note.TextLabel()), "Buy_apples\n\n");
	OfficeConsole("host_fireevent QV_RemoveTaskEntry TaskName apple");
	RunOffice(1);
	EXPECT_EQ(LabelText(note.TextLabel()), "Nothing to do");
	EXPECT_FALSE(note.IsVisible()) << "a remove never pops the note up";
}

TEST_F(OfficeScreensTest, AnAddWhileThePlayerHasTheNoteOpenStartsNoTimer)
{
	CQVTaskList& note = *Office().TaskList();
	GetUIController()->Get()->ShowTaskList(true);
	EXPECT_TRUE(Office().IsTaskListShown());
	EXPECT_EQ(NewSounds(), (std::vector<std::string>{"officesfx/todo_list_click.wav"}));
	OfficeConsole("host_fireevent QV_AddTaskEntry TaskName memo TaskText Read_the_memo");
	RunSeconds(5.0f);
	EXPECT_FALSE(note.IsPoppedUp());
	EXPECT_TRUE(note.IsVisible());
	EXPECT_EQ(NewSounds(), (std::vector<std::string>{"TaskCompleted.wav"}));

	// Its close button closes it; a new level empties it.
	ClickOn(note.CloseButton());
	EXPECT_FALSE(note.IsVisible());
	Office().ResetLevelPanels();
	EXPECT_EQ(LabelText(note.TextLabel()), "Nothing to do");
}
} // namespace
