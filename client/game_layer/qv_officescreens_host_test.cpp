// The office screens in the client under the host: the task note, the left HUD
// with its minimap, the score strip, the computer with its mail and the
// how-to-play screen. Events come from the console as the server would send
// them; clicks go through the GUI's own input. Pictures of each screen go to
// build/bin/shots/office_*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/ifilesystem.h"
#include "client/game_layer/qv_clickables.h"
#include "client/game_layer/qv_computer.h"
#include "client/game_layer/qv_emailframe.h"
#include "client/game_layer/qv_invbutton.h"
#include "client/game_layer/qv_lefthud.h"
#include "client/game_layer/qv_gamelayerstartup.h"
#include "client/game_layer/qv_minimap.h"
#include "client/game_layer/qv_scorepanel.h"
#include "client/game_layer/qv_tasklist.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/label.h"
#include "client/panex/html.h"
#include "client/panex/progressbar.h"
#include "client/panex/textentry.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "platform/host/gui/gui_html.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/engine/dt_recv.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Dereferenced unchecked, so the test host must be up before the first use; the fixture's SetUp
// sees to that.
CQV_UIController& Office() { return *GetUIController()->Get(); }
CHostGui& OfficeGui() { return ClientTestHost().Gui(); }

// Queues one line and executes the queue at once. The tests still run a round afterwards before
// they look at the panels. Event values are single words, hence the underscores, which reach the
// labels unchanged.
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
		// The GUI's clock is moved by hand, 15 ms a round, so a panel with a 500 ms tick needs
		// about 34 rounds before it comes up.
		OfficeGui().AdvanceTime(0.015);
		OfficeGui().RunFrame();
	}
}

// A picture of the screen for build/bin/shots/.
void OfficeShot(const char* name)
{
	const std::string dir = qv::BinaryDir() + "/bin/shots";
	std::filesystem::create_directories(dir);
	// Draws one more frame so that the picture shows the present state; the clocks move on by that
	// round too, which counts in tests that time something.
	RunOffice(1);
	EXPECT_TRUE(OfficeGui().WriteScreenshot((dir + "/" + name).c_str()));
}

float ClientNow() { return engine->Time(); }

// Host ticks until the client's clock has moved on by the seconds.
void RunSeconds(float seconds)
{
	// Stops on the first round at or past the end, so it can overshoot by a tick. The guard ends
	// the loop after 10000 rounds if the client's clock stands still, and the test then fails on
	// its checks instead of hanging.
	const float end = ClientNow() + seconds;
	for (int guard = 0; ClientNow() < end && guard < 10000; ++guard)
		RunOffice(1);
}

// The sounds played since the last call.
std::vector<std::string> NewSounds()
{
	// The mark is static and outlives a test, which is why SetUp calls this once and drops the
	// result. A list shorter than the mark has been emptied since: with 5 seen and 2 now in the
	// list, reading starts at 0 and both are returned.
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
	// x and y go in as the panel's own origin and come back as its place on the screen, so adding
	// half the size gives the middle of the panel.
	int x = 0, y = 0, wide, tall;
	panel->LocalToScreen(x, y);
	panel->GetSize(wide, tall);
	RunOffice(1);
	OfficeGui().Input().InjectCursorPos(x + wide / 2, y + tall / 2);
	OfficeGui().Input().InjectMousePressed(panex::MOUSE_LEFT);
	OfficeGui().Input().InjectMouseReleased(panex::MOUSE_LEFT);
	// Gives what the click set off two rounds to take effect before the caller checks it.
	RunOffice(2);
}

// Writes a received field of a client entity, as an update from the server would;
// V must be the member's own type, as the bytes are copied as they are.
template <class V> void Receive(C_BaseEntity* entity, const char* field, V value)
{
	// Looks through the props of this one table and takes the first with the name; nested tables
	// are not entered.
	RecvTable* table = entity->GetClientClass()->m_pRecvTable;
	for (int i = 0; i < table->GetNumProps(); ++i)
		if (strcmp(table->GetProp(i)->GetName(), field) == 0)
		{
			// The size copied is that of V, not of the field. A flag is therefore passed as
			// uint8_t{1}: a plain 1 would write four bytes and run over the neighbouring members.
			// Likewise 90.0f and not 90.0, which is eight bytes.
			memcpy(reinterpret_cast<char*>(entity) + table->GetProp(i)->m_Offset, &value, sizeof(value));
			return;
		}
	ADD_FAILURE() << "no field " << field;
}

// Makes a client-side entity at an offset from the local player, in world units and at the
// player's height. A level with a local player must be running. The check is an EXPECT because
// gtest's ASSERT macros can't be used in a function that returns a value.
template <class T> T* PlaceNear(float dx, float dy)
{
	T* entity = new T;
	EXPECT_TRUE(entity->InitializeAsClientEntity(nullptr, 0));
	const Vector& player = C_BasePlayer::GetLocalPlayer()->GetAbsOrigin();
	entity->SetAbsOrigin(Vector(player.x + dx, player.y + dy, player.z));
	return entity;
}

// What the last GUI frame drew into the minimap: textures by file, texts and poly-lines' colours.
struct MinimapDrawing
{
	std::vector<std::string> textures, texts;
	std::vector<std::string> polygons; // the pictures of the textured polygons: the cones, then the arrow
	// Counts each of the minimap's draw commands, also those of kinds that go into none of the
	// lists, so 0 means that nothing at all was drawn.
	size_t count = 0;
};

// Sorts the surface's draw log by command kind, in drawing order. The log has to be that of a
// frame run after the change under test, so callers run a round first.
MinimapDrawing DrawnIntoMinimap()
{
	CGuiSurface& surface = OfficeGui().Surface();
	CQVMinimap* minimap = static_cast<CQVLeftHUD*>(Office().LeftHUD())->Minimap();
	MinimapDrawing out;
	for (const CGuiDrawCommand& command : surface.DrawLog())
	{
		// The log covers the whole GUI; the handle picks out the commands of the minimap itself.
		if (command.panel != minimap->GetPanelHandle())
			continue;
		++out.count;
		// The arrow and the guards' cones are textured polygons, kept apart.
		if (command.kind == CGuiDrawCommand::kTexturedRect && !surface.PolygonOf(command).empty())
			out.polygons.push_back(surface.TextureFile(command.texture) ? surface.TextureFile(command.texture) : "");
		else if (command.kind == CGuiDrawCommand::kTexturedRect)
			out.textures.push_back(surface.TextureFile(command.texture) ? surface.TextureFile(command.texture) : "");
		else if (command.kind == CGuiDrawCommand::kText)
		{
			std::string text;
			// Narrows each UTF-16 unit to one byte, which is enough for the ASCII names used here.
			for (char16_t c : surface.TextOf(command))
				text += static_cast<char>(c);
			out.texts.push_back(text);
		}
	}
	return out;
}

size_t CountOf(const std::vector<std::string>& list, const std::string& item)
{
	return static_cast<size_t>(std::count(list.begin(), list.end(), item));
}

// Gives each test a level of its own, with the input state reset and the earlier sounds already
// taken, so that NewSounds() in a test reports what the test itself caused.
class OfficeScreensTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Called for its effect: the host has to exist before a level can start in it.
		ClientTestHost();
		m_level.reset(new ClientLevel("gamelayer_bridges"));
		GetUIController()->ResetInputState();
		RunOffice(1);
		// After the round above, so that sounds from the level's start are dropped as well.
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

	// An add to a hidden note plays two sounds in this order: the one for the new task, then the
	// click of the note appearing.
	OfficeConsole("host_fireevent QV_AddTaskEntry TaskName zebra TaskText Feed_the_zebra");
	RunOffice(1);
	EXPECT_TRUE(note.IsVisible());
	EXPECT_TRUE(note.IsPoppedUp());
	EXPECT_EQ(NewSounds(), (std::vector<std::string>{"TaskCompleted.wav", "officesfx/todo_list_click.wav"}));

	// A second add while it shows: the pop-up's time starts again, a kept text for a known name.
	RunSeconds(2.0f);
	OfficeConsole("host_fireevent QV_AddTaskEntry TaskName apple TaskText Buy_apples");
	OfficeConsole("host_fireevent QV_AddTaskEntry TaskName zebra TaskText Replaced");
	RunOffice(1);
	// Sorted by name and not by arrival: apple came second but stands first. The second zebra
	// leaves the first text in place.
	EXPECT_EQ(LabelText(note.TextLabel()), "Buy_apples\n\nFeed_the_zebra\n\n");
	// One sound for two events: apple is new, zebra is known and silent. No click either, as the
	// note is already up.
	EXPECT_EQ(NewSounds(), (std::vector<std::string>{"TaskCompleted.wav"}));
	// The note's label keeps the scheme's look but for its colour: no wrapping of its own, the backing kept.
	EXPECT_FALSE(note.TextLabel()->IsWrapping());
	EXPECT_TRUE(note.TextLabel()->IsPaintBackgroundEnabled());
	OfficeShot("office_tasklist.png");

	// About four seconds after the last add it hides, with the click.
	RunSeconds(3.7f);
	EXPECT_TRUE(note.IsVisible()) << "not before four seconds from the last add";
	RunSeconds(0.6f);
	EXPECT_FALSE(note.IsVisible());
	EXPECT_FALSE(note.IsPoppedUp());
	EXPECT_EQ(NewSounds(), (std::vector<std::string>{"officesfx/todo_list_click.wav"}));

	OfficeConsole("host_fireevent QV_RemoveTaskEntry TaskName zebra");
	// Removing a name that isn't on the list changes nothing; apple stays.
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
	// Opened by the player's route and not by an event, so the click is the one sound.
	GetUIController()->Get()->ShowTaskList(true);
	EXPECT_TRUE(Office().IsTaskListShown());
	EXPECT_EQ(NewSounds(), (std::vector<std::string>{"officesfx/todo_list_click.wav"}));
	OfficeConsole("host_fireevent QV_AddTaskEntry TaskName memo TaskText Read_the_memo");
	// Longer than the four seconds of a pop-up, so a timer started by the add would have closed
	// the note by now.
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
TEST_F(OfficeScreensTest, TheLeftHUDsButtonsToggleTheNoteAndOpenTheMenuAndOnlyTheyTakeTheMouse)
{
	CQVLeftHUD& hud = *static_cast<CQVLeftHUD*>(Office().LeftHUD());
	ASSERT_TRUE(hud.IsVisible());
	EXPECT_STREQ(hud.GetName(), "qv_uilefthud");
	ClickOn(hud.TaskButton());
	EXPECT_TRUE(Office().IsTaskListShown());
	ClickOn(hud.TaskButton());
	EXPECT_FALSE(Office().IsTaskListShown());

	CHostEngineClient& client = ClientTestHost().EngineClient();
	// The command list may hold entries from earlier, so the test compares with the count before
	// the click and looks at the last entry.
	const size_t before = client.m_commands.size();
	ClickOn(hud.MenuButton());
	ASSERT_EQ(client.m_commands.size(), before + 1);
	EXPECT_EQ(client.m_commands.back(), "gameui_activate");

	// The frame's top strip holds no child: the panel does not take it.
	int x = 0, y = 0;
	hud.LocalToScreen(x, y);
	// A spot inside the frame's bounds but over no button: IsWithin says no, and the mouse is left
	// to whatever lies behind the HUD. The middle of the task button is the counter-example below.
	EXPECT_FALSE(hud.IsWithin(x + 4, y + 4));
	int bx = 0, by = 0, wide, tall;
	hud.TaskButton()->LocalToScreen(bx, by);
	hud.TaskButton()->GetSize(wide, tall);
	EXPECT_TRUE(hud.IsWithin(bx + wide / 2, by + tall / 2));
}

TEST_F(OfficeScreensTest, TheMinimapDrawsNothingUntilConfiguredThenCharactersConesAndItems)
{
	CQVMinimap& minimap = *static_cast<CQVLeftHUD*>(Office().LeftHUD())->Minimap();
	RunOffice(1);
	// The check is passed over when the minimap already has a transform, since it then has
	// something to draw.
	if (!minimap.Transform().IsConfigured())
	{
		EXPECT_EQ(DrawnIntoMinimap().count, 0u) << "nothing before the first event";
	}

	CGuiTextureDesc picture;
	picture.wide = picture.tall = 512;
	picture.color = Color(120, 134, 118, 255);
	// Tells the surface the size and colour of the picture before the event names it, so the test
	// sets the picture's size itself: 512 by 512, as in the transform's worked example.
	OfficeGui().Surface().DescribeTexture("minimap/office_floor", picture);
	// The cones' pictures are translucent green and red.
	for (const auto& cone : {std::make_pair("ui/frustum_green", Color(0, 255, 0, 128)),
							 std::make_pair("ui/frustum_red", Color(255, 0, 0, 128))})
	{
		CGuiTextureDesc desc;
		desc.wide = desc.tall = 64;
		desc.color = cone.second;
		OfficeGui().Surface().DescribeTexture(cone.first, desc);
	}
	// 256 pixels for 1000 world units, hence the scale of 0.256 checked below.
	OfficeConsole("host_fireevent minimap_trigger imagepath minimap/office_floor mapA_x 0 mapA_y 512 mapB_x 256 "
				  "mapB_y 512 worldA_x 0 worldA_y 0 worldB_x 1000 worldB_y 0");
	RunOffice(1);
	ASSERT_TRUE(minimap.Transform().IsConfigured());
	EXPECT_FLOAT_EQ(minimap.Transform().Scale(), 0.256f);
	// Coincident points are refused, with a warning naming them, and the picture and scale stay.
	{
		// The capture lives in its own block, so it covers the refused event and nothing later.
		qv::LogCapture log;
		OfficeConsole("host_fireevent minimap_trigger imagepath minimap/other mapA_x 0 mapA_y 0 mapB_x 9 mapB_y 9 "
					  "worldA_x 7 worldA_y 7 worldB_x 7 worldB_y 7");
		RunOffice(1);
		EXPECT_TRUE(log.Contains("world points (7, 7) and (7, 7) give no scale"));
	}
	EXPECT_FLOAT_EQ(minimap.Transform().Scale(), 0.256f);

	// At a zoom of 0.2 half the map spans 0.2 * 512 / 0.256 = 400 world units, so offsets of up to
	// 220 fall inside and the one of 100000 falls far outside.
	CQVNpc* named = PlaceNear<CQVNpc>(220, 40);
	named->SetDialogue("Receptionist.txt", "Pemb");
	// "Unnamed NPC" and "." count as having no name: these two get neither a text nor a blip.
	PlaceNear<CQVNpc>(-220, 0)->SetDialogue("Receptionist.txt", "Unnamed NPC");
	PlaceNear<CQVNpc>(0, 220)->SetDialogue("Receptionist.txt", ".");
	CQVGuard* guard = PlaceNear<CQVGuard>(-120, -200);
	// A guard's name is never expected on the map, though the guard has a blip; Dorn is in the
	// list of absent texts below.
	guard->SetDialogue("Guard.txt", "Dorn");
	Receive(guard, "m_flFieldOfView", 90.0f);
	// A reach far beyond the 400 units in view, so that the cone has to be clipped.
	Receive(guard, "m_ViewDistance", 5000.0f);
	Receive(guard, "m_LookDirection", Vector(1, 0, 0));
	CQVItem* item = PlaceNear<CQVItem>(150, 170);
	item->SetIcon(2, "stapler");
	// An item needs both flags. The other item below gets qvShowInMinimap but not qvEnabled and
	// must stay off the map.
	Receive(item, "qvShowInMinimap", uint8_t{1});
	Receive(item, "qvEnabled", uint8_t{1});
	CQVItem* hidden = PlaceNear<CQVItem>(-150, 170);
	hidden->SetIcon(2, "hidden_item");
	Receive(hidden, "qvShowInMinimap", uint8_t{1});
	PlaceNear<CQVNpc>(100000, 0)->SetDialogue("Receptionist.txt", "Far_away");

	RunOffice(1);
	// Read before the picture is taken, because OfficeShot runs a further frame and with it a new
	// draw log.
	MinimapDrawing drawn = DrawnIntoMinimap();
	OfficeShot("office_lefthud.png");
	EXPECT_EQ(CountOf(drawn.textures, "ui/blip"), 3u) << "Pemb, the guard and the shown item";
	EXPECT_EQ(CountOf(drawn.textures, "minimap/office_floor"), 1u);
	EXPECT_EQ(CountOf(drawn.textures, "minimap/other"), 0u);
	EXPECT_EQ(CountOf(drawn.texts, "Pemb"), 1u);
	EXPECT_EQ(CountOf(drawn.texts, "stapler"), 1u);
	for (const char* absent : {"Unnamed NPC", ".", "Dorn", "hidden_item", "Far_away"})
		EXPECT_EQ(CountOf(drawn.texts, absent), 0u) << absent;
	// The cone is drawn before the arrow, so index 0 is the cone here and after the guard has seen
	// the player.
	ASSERT_EQ(drawn.polygons.size(), 2u) << "the cone and the arrow";
	EXPECT_EQ(drawn.polygons[0], "ui/frustum_green") << "green while the guard does not see the player";
	EXPECT_EQ(drawn.polygons[1], "ui/minimap_arrow");

	Receive(guard, "m_bSeesPlayer", uint8_t{1});
	RunOffice(1);
	drawn = DrawnIntoMinimap();
	ASSERT_EQ(drawn.polygons.size(), 2u);
	EXPECT_EQ(drawn.polygons[0], "ui/frustum_red");

	// The cone's far ends lie far outside; they are clipped to the minimap.
	CGuiSurface& surface = OfficeGui().Surface();
	// A polygon with three corners is the cone; ArrowCorners gives the arrow four.
	for (const CGuiDrawCommand& command : surface.DrawLog())
		if (command.panel == minimap.GetPanelHandle() && surface.PolygonOf(command).size() == 3)
		{
			int x0 = 0, y0 = 0;
			// The corners are in screen coordinates and DrawRect in the minimap's own, so the
			// minimap's place on the screen is added before they are compared.
			minimap.LocalToScreen(x0, y0);
			const QVMapRect& rect = minimap.DrawRect();
			const std::vector<panex::SurfaceVertex> corners = surface.PolygonOf(command);
			for (const panex::SurfaceVertex& corner : corners)
			{
				EXPECT_GE(corner.x, x0 + rect.left);
				EXPECT_LE(corner.x, x0 + rect.right);
			}
			// The guard's point, then the second edge's end, then the first's.
			EXPECT_EQ((std::vector<float>{corners[0].s, corners[0].t, corners[1].s, corners[1].t, corners[2].s,
										  corners[2].t}),
					  (std::vector<float>{0, 0, 0, 1, 1, 0}));
			break;
		}
}
// The strip is found by its name, "scorePanel", the same name by which
// QVGameLayerStartup::ScoreSystem() looks for it.
CQVScorePANEX& ScoreStrip() { return *static_cast<CQVScorePANEX*>(Office().FindChildByName("scorePanel")); }

std::string ButtonText()
{
	char text[64];
	ScoreStrip().TotalButton()->GetText(text, sizeof(text));
	return text;
}

TEST_F(OfficeScreensTest, TheScoreButtonShowsTheTotalAndTogglesTheReport)
{
	CQVScorePANEX& strip = ScoreStrip();
	ASSERT_EQ(QVGameLayerStartup::ScoreSystem(), strip.GetScoreSystem()) << "the level end finds it by name";
	QVScoreSystem& scores = *strip.GetScoreSystem();
	scores.Reset();
	RunOffice(1);
	// Refreshes by hand, so the first check doesn't depend on where the 500 ms tick stands.
	strip.RefreshScore();
	EXPECT_EQ(ButtonText(), "0");

	// The total follows within a 500 ms tick, negative values too.
	const struct
	{
		int total, penalty;
		const char* shown;
	} rows[] = {{250, 0, "250"}, {-40, 0, "-40"}, {7, 0, "7"}};
	for (const auto& row : rows)
	{
		scores.SetStealth(row.total, row.penalty);
		// 0.6 seconds is longer than the 500 ms tick, so at least one refresh falls within the
		// wait.
		RunSeconds(0.6f);
		EXPECT_EQ(ButtonText(), row.shown);
	}

	CQVScoreDisplay& details = *strip.Details();
	ASSERT_FALSE(details.IsVisible());
	strip.OnCommand("SomethingElse");
	EXPECT_FALSE(details.IsVisible()) << "only ScoreDetails toggles";
	ClickOn(strip.TotalButton());
	ASSERT_TRUE(details.IsVisible());
	char report[256];
	details.Report()->GetText(report, sizeof(report));
	EXPECT_STREQ(report, "Score:\n\n") << "setting the stealth total does not mark the report for rebuilding";
	scores.SetStealth(12, 5);
	// The penalty comes off the total here: 12 - 5 = 7, shown as 7/12 in the report and as 7 on
	// the button. This also puts the Stealth part into the report, which SetStealth alone did not.
	scores.ApplyStealthPenalty();
	RunSeconds(0.6f);
	details.Report()->GetText(report, sizeof(report));
	EXPECT_STREQ(report, "Score:\n\nStealth:\n  7/12\n\n") << "refreshed while visible";
	EXPECT_EQ(ButtonText(), "7");
	OfficeShot("office_score.png");

	ClickOn(&details);
	EXPECT_FALSE(details.IsVisible()) << "a click on the open report closes it";
	// In lower case on purpose: the strip compares commands without regard to case.
	strip.OnCommand("scoredetails");
	EXPECT_TRUE(details.IsVisible());
	ClickOn(strip.TotalButton());
	EXPECT_FALSE(details.IsVisible());

	scores.Reset();
	RunSeconds(0.6f);
	EXPECT_EQ(ButtonText(), "0");
}
CQVComputerPANEX& Computer() { return *static_cast<CQVComputerPANEX*>(Office().Computer()); }

// Counts the events the client sends to the server.
struct SentEvents final : IGameEventListener2
{
	// Names in order of arrival, so a test can check the order of events as well as their number.
	std::vector<std::string> names;
	void FireGameEvent(IGameEvent* event) override { names.push_back(event->GetName()); }
};

// The player's click on a list row, as the list records it.
void SelectRow(CQVEmailFrame& mail, int row)
{
	// Rows are positions on the screen and the list selects by item id, so RowItem translates. The
	// eight rounds, 120 ms of GUI time, let the mail take up the selection before the test reads
	// it.
	mail.List()->SetSelectedItem(mail.RowItem(row));
	RunOffice(8);
}

TEST_F(OfficeScreensTest, TheComputerBootsOpensTheMailAndLogsOff)
{
	CQVComputerPANEX& computer = Computer();
	CQVEmailFrame& mail = *computer.Email();
	// The mails are put back to their starting state, so that the count of 2 below holds whatever
	// ran before.
	mail.ResetEmails();
	ASSERT_FALSE(computer.IsVisible());
	EXPECT_TRUE(filesystem->FileExists("resource/UI/QVComputerPANEX.res", nullptr)) << "the desktop's settings";
	OfficeConsole("host_fireevent QV_ComputerBootUpEvent");
	RunOffice(1);
	// A second boot event while the computer is on leaves the state as it is but plays the logon
	// sound again, hence the count of 2.
	OfficeConsole("host_fireevent QV_ComputerBootUpEvent");
	RunOffice(1);
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "computerPanel");
	EXPECT_TRUE(computer.IsVisible());
	EXPECT_TRUE(computer.IsOpen());
	EXPECT_EQ(CountOf(NewSounds(), "officesfx/computer_logon.wav"), 2u);

	// This command opens nothing: the desktop stays and the mail remains closed.
	computer.OnCommand("RunInternet");
	RunOffice(2);
	EXPECT_FALSE(mail.IsVisible());
	EXPECT_TRUE(computer.IsVisible());
	OfficeShot("office_computer.png");

	ClickOn(computer.EmailButton());
	RunOffice(8);
	EXPECT_TRUE(mail.IsVisible());
	EXPECT_TRUE(mail.HasOpenRequest());
	EXPECT_EQ(mail.List()->GetItemCount(), 2);

	ClickOn(computer.ShutdownButton());
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
	EXPECT_FALSE(computer.IsVisible());
	EXPECT_TRUE(mail.HasOpenRequest()) << "the mail window keeps its own request until closed";
	EXPECT_EQ(CountOf(NewSounds(), "officesfx/computer_logout.wav"), 1u);
	// Also withdraws the mail's request, so it isn't left standing for the next test.
	mail.OnCommand("CloseEmailWindow");
	EXPECT_FALSE(mail.HasOpenRequest());
}

TEST_F(OfficeScreensTest, TheMailsAreReadCheckedAndDecryptedOnceAndStartOverAtALevel)
{
	CQVComputerPANEX& computer = Computer();
	CQVEmailFrame& mail = *computer.Email();
	// Starts the story afresh; the counts of rows and of sent events below depend on it.
	Office().ResetLevelPanels();
	SentEvents sent;
	CHostGameEventManager& events = ClientTestHost().GameEvents();
	ASSERT_TRUE(events.AddListener(&sent, "QV_CheckEmail", true));
	ASSERT_TRUE(events.AddListener(&sent, "QV_DecryptEmail", true));

	OfficeConsole("host_fireevent QV_ComputerBootUpEvent");
	RunOffice(1);
	computer.OnCommand("OpenEmail");
	RunOffice(8);
	ASSERT_TRUE(mail.IsVisible());
	EXPECT_EQ(mail.List()->GetItemCount(), 2);
	// The mail's labels keep the scheme's look: its label colours, its backing, no wrapping of their own.
	for (panex::Label* label : {mail.Body(), mail.Title()})
	{
		EXPECT_FALSE(label->IsWrapping());
		EXPECT_EQ(label->GetContentAlignment(), panex::Label::a_west);
		EXPECT_TRUE(label->IsPaintBackgroundEnabled());
		EXPECT_EQ(label->GetFgColor(), Color(255, 255, 255, 255));
		EXPECT_EQ(label->GetBgColor().a(), 0) << "the scheme's labels have no backing";
	}
	EXPECT_TRUE(mail.List()->IsPaintBackgroundEnabled());

	// The program arrives before the encrypted mail: its row is the third and it starts the decryption.
	OfficeConsole("host_fireevent QV_ComputeAbleToDecrypt");
	// Sent twice to show that the program's mail is added once: the list grows from 2 to 3, not to
	// 4.
	OfficeConsole("host_fireevent QV_ComputeAbleToDecrypt");
	RunOffice(1);
	ASSERT_EQ(mail.List()->GetItemCount(), 3);
	SelectRow(mail, 2);
	EXPECT_EQ(LabelText(mail.Title()), "Pemb              Decrypt Program");
	EXPECT_TRUE(mail.Progress()->IsVisible());
	EXPECT_TRUE(mail.Story().IsDecrypting());

	OfficeConsole("host_fireevent QV_ComputerAddEncryptEmail");
	RunOffice(1);
	ASSERT_EQ(mail.List()->GetItemCount(), 4);
	// The encrypted mail takes the third row although it arrived last, and the program moves down
	// to the fourth. Row 2 therefore means another mail than it did before the event.
	SelectRow(mail, 2);
	SelectRow(mail, 2);
	EXPECT_EQ(LabelText(mail.Title()), "Admin           Regarding Downstairs!");
	EXPECT_EQ(sent.names, (std::vector<std::string>{"QV_CheckEmail"})) << "once per reset";
	SelectRow(mail, 3);
	EXPECT_TRUE(mail.Story().IsDecrypting()) << "the running decryption is not restarted";

	// Waits out the decryption, which has been running since the program's row was first selected.
	RunSeconds(5.5f);
	EXPECT_FALSE(mail.Progress()->IsVisible());
	EXPECT_TRUE(mail.Story().IsDecrypted());
	// The mail was opened twice above, but once decrypted it counts as unread again.
	EXPECT_FALSE(mail.Story().IsRead(2));
	EXPECT_EQ(sent.names, (std::vector<std::string>{"QV_CheckEmail", "QV_DecryptEmail"}));
	SelectRow(mail, 2);
	// rfind with position 0 can match only at the start, so this tests how the body begins.
	EXPECT_EQ(LabelText(mail.Body()).rfind("ENCRYPTED: I received your file", 0), 0u);
	OfficeShot("office_email.png");

	// A new level: two unread rows, and the story can be played again.
	Office().ResetLevelPanels();
	EXPECT_EQ(mail.List()->GetItemCount(), 2);
	OfficeConsole("host_fireevent QV_ComputerAddEncryptEmail");
	RunOffice(1);
	SelectRow(mail, 2);
	// QV_CheckEmail goes out a second time, since the reset also clears the once-only mark: two
	// events before, three now.
	EXPECT_EQ(sent.names.size(), 3u);
	events.RemoveListener(&sent);
	// The computer and the mail window are closed separately, as shutting down leaves the mail's
	// request standing.
	computer.OnCommand("ShutDownComputer");
	mail.OnCommand("CloseEmailWindow");
}

TEST_F(OfficeScreensTest, OnlyClickWindowOpensTheHowToPlayScreenAndAnyPressClosesIt)
{
	auto& screen = *static_cast<CQVClickScreen*>(Office().FindChildByName("clickScreenPanel"));
	// Near misses: another case, a longer name and an unrelated one. Unlike the score strip's
	// command, the event's name must match exactly.
	for (const char* other : {"clickwindow", "ClickWindow2", "Lobby"})
	{
		OfficeConsole(std::string("host_fireevent QV_BoolEvent eventName ") + other);
		RunOffice(1);
		EXPECT_FALSE(screen.IsOpen()) << other;
	}
	OfficeConsole("host_fireevent QV_BoolEvent eventName ClickWindow");
	RunOffice(1);
	EXPECT_TRUE(screen.IsOpen());
	EXPECT_TRUE(screen.IsVisible());
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "clickScreenPanel");
	ClickOn(&screen);
	EXPECT_FALSE(screen.IsOpen());
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
}
// Without the fixture, because it needs the level office_screens and not the one SetUp starts.
TEST(OfficeScreensMap, TheMinimapVolumesPicturePathArrivesIntoFourBytes)
{
	ClientTestHost();
	ClientLevel level("office_screens");
	ASSERT_TRUE(level.Started());
	ClientTestHost().RunTicks(2);
	CQVminimapInfo* info = nullptr;
	const auto& list = ClientEntityList().BaseEntities();
	// The list is linked by index: it runs from Head over Next until InvalidIndex, and the last
	// match is kept.
	for (unsigned short i = list.Head(); i != list.InvalidIndex(); i = list.Next(i))
		if (auto* found = dynamic_cast<CQVminimapInfo*>(list[i]))
			info = found;
	ASSERT_NE(info, nullptr);
	EXPECT_STREQ(info->GetImagePath(), "min") << "nothing reads it; four bytes hold three characters";
}
TEST_F(OfficeScreensTest, TheBrowserStartsBlankAndOpensWhatThePlayerTypedCutAt99Characters)
{
	// Nothing in the game opens the browser; it is made here as the computer's would be.
	auto* web = new CQVWebFrame(&Computer());
	RunOffice(1);
	CGuiHTMLWindow* window = OfficeGui().Surface().HTMLWindowFor(web->View()->GetPanelHandle());
	ASSERT_NE(window, nullptr);
	web->SetOpen(true);
	EXPECT_EQ(window->CurrentURL(), "about:blank");
	const struct
	{
		std::string typed, opened;
	} rows[] = {
		{"file:///office/memo.html", "file:///office/memo.html"},
		{"file:///" + std::string(120, 'a'), "file:///" + std::string(91, 'a')},
	};
	for (const auto& row : rows)
	{
		web->Address()->SetText(row.typed.c_str());
		web->OnCommand("LaunchURL");
		EXPECT_EQ(window->CurrentURL(), row.opened);
	}
	web->OnCommand("CloseWebWindow");
	EXPECT_FALSE(web->IsVisible());
	EXPECT_FALSE(web->IsFrameActive());
	web->DeletePanel();
}
} // namespace

// Checks corner 0 about the centre (50, 50). At yaw 90 it is (38, 38), 12 pixels up and left. Yaw
// 0 turns it a quarter clockwise on the screen to (62, 38), yaw 180 a quarter the other way to
// (38, 62), and 450 equals 90 after a full turn.
TEST(QVMinimapArrowTest, FacingYaw90DrawsTheArrowUnrotated)
{
	const struct
	{
		float yaw, x0, y0;
	} rows[] = {{90.0f, 38.0f, 38.0f}, {450.0f, 38.0f, 38.0f}, {0.0f, 62.0f, 38.0f}, {180.0f, 38.0f, 62.0f}};
	for (const auto& row : rows)
	{
		QVMapPoint corners[4];
		CQVMinimap::ArrowCorners(50.0f, 50.0f, row.yaw, corners);
		EXPECT_NEAR(corners[0].x, row.x0, 1e-3) << row.yaw;
		EXPECT_NEAR(corners[0].y, row.y0, 1e-3) << row.yaw;
		// Always a 24-pixel square about the centre.
		EXPECT_NEAR(std::hypot(corners[2].x - corners[0].x, corners[2].y - corners[0].y), 24.0f * std::sqrt(2.0f), 1e-3);
	}
}
