// The conversation window in the client under the host: a character's dialogue
// file opens at the response it stopped at, the answer buttons walk it through the
// GUI, the camera looks at the speaker, and what the tags ask reaches the item
// list, the event holder and the server's events (read from the host's log).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "client/entry/client_host_test_util.h"
#include "client/game_layer/qv_clickables.h"
#include "client/game_layer/qv_dialogpanel.h"
#include "client/game_layer/qv_invbutton.h"
#include "client/game_layer/qv_inventorypanel.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/label.h"
#include "client/player/c_baseplayer.h"
#include "client/player/input.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_console.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
CQVDialogPANEX& Panel() { return *GetUIController()->Get()->Dialogue(); }

std::string LabelText(panex::Label* label)
{
	char text[512];
	label->GetText(text, sizeof(text));
	return text;
}

// The shown answers, "" for a hidden button.
std::vector<std::string> Answers()
{
	std::vector<std::string> shown;
	for (int i = 0; i < CQVDialogPANEX::kAnswerButtons; ++i)
	{
		CQVDialogButton* button = Panel().AnswerButton(i);
		shown.push_back(button->IsVisible() ? LabelText(button) : "");
	}
	return shown;
}

std::vector<std::string>& Fired() { return ClientTestHost().GameEvents().m_firedLog; }

// The fired lines that start with the event's name, taken out of the log.
std::vector<std::string> Take(const char* name)
{
	std::vector<std::string> taken, kept;
	for (std::string& line : Fired())
		(line.compare(0, strlen(name) + 1, std::string(name) + " ") == 0 ? taken : kept).push_back(line);
	Fired() = kept;
	return taken;
}

void FireFromServer(const char* name, const char* key, const char* value)
{
	CHostGameEventManager& events = ClientTestHost().GameEvents();
	IGameEvent* event = events.CreateEvent(name, true);
	ASSERT_NE(event, nullptr) << name;
	event->SetString(key, value);
	events.FireEvent(event, false);
}

void Open(const char* file) { FireFromServer("QV_NPCClicked", "dialogFile", file); }

void Frame() { ClientTestHost().Gui().RunFrame(); }

// A press and release in the middle of the panel, through the GUI's own input.
void Click(panex::Panel* panel)
{
	Frame(); // lays out what the last change showed
	int x = 0, y = 0, wide, tall;
	panel->LocalToScreen(x, y);
	panel->GetSize(wide, tall);
	CGuiInput& mouse = ClientTestHost().Gui().Input();
	mouse.InjectCursorPos(x + wide / 2, y + tall / 2);
	mouse.InjectMousePressed(panex::MOUSE_LEFT);
	mouse.InjectMouseReleased(panex::MOUSE_LEFT);
	Frame();
	Frame();
}

void Choose(int answer)
{
	SCOPED_TRACE("answer " + std::to_string(answer));
	CQVDialogButton* button = Panel().AnswerButton(answer);
	ASSERT_TRUE(button->IsVisible());
	Click(button);
}

// A dialogue file of the test's own, in a folder searched after the game folder.
void WriteDialogue(const char* name, const std::string& text)
{
	const std::string root = qv::BinaryDir() + "/dialogpanel_test";
	const std::string dir = root + "/maps/DialogFiles";
	ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
	static bool s_searched = false;
	if (!s_searched)
		HostFileSystem().AddSearchPath(root.c_str(), "GAME");
	s_searched = true;
	FILE* file = fopen((dir + "/" + name).c_str(), "wb");
	ASSERT_NE(file, nullptr);
	fwrite(text.data(), 1, text.size(), file);
	fclose(file);
}

class DialogPanelTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_level.reset(new ClientLevel("gamelayer_bridges"));
		// The level's first drawn frame takes the loading picture away.
		ClientTestHost().RunClientFrame();
		// The server's side of the talk: its dialogue character and minigame listen.
		for (const char* name : {"QV_SpeakDialog", "QV_TrashMiniGameEvent"})
			ASSERT_TRUE(ClientTestHost().GameEvents().AddListener(&m_server, name, true));
		if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
			player->Items().Clear();
		Fired().clear();
	}
	void TearDown() override
	{
		ClientTestHost().GameEvents().RemoveListener(&m_server);
		for (CQVNpc* npc : m_npcs)
			npc->Release();
		m_level.reset();
	}
	// A character standing at the origin's side, facing along the yaw.
	CQVNpc* Place(const char* properName, const Vector& at, float yaw)
	{
		CQVNpc* npc = new CQVNpc;
		EXPECT_TRUE(npc->InitializeAsClientEntity(nullptr, 0));
		npc->cqvType = 3;
		npc->SetDialogue("OfficeManager.txt", properName);
		npc->SetAbsOrigin(at);
		npc->SetLocalAngles(QAngle(0, yaw, 0));
		npc->m_vecViewOffset = Vector(0, 0, 64);
		m_npcs.push_back(npc);
		return npc;
	}

	struct Quiet final : IGameEventListener2
	{
		void FireGameEvent(IGameEvent*) override {}
	} m_server;
	std::vector<CQVNpc*> m_npcs;
	std::unique_ptr<ClientLevel> m_level;
};

TEST_F(DialogPanelTest, TheReceptionistOpensSpeaksTwiceAndAClosingAnswerEndsIt)
{
	Open("Receptionist.txt");
	EXPECT_TRUE(Panel().IsOpen());
	EXPECT_TRUE(Panel().IsVisible());
	EXPECT_EQ(LabelText(Panel().ResponseLabel()), "Welcome to Quorvane. Do you have an appointment?");
	EXPECT_EQ(Answers(), (std::vector<std::string>{"I start work here today.", "Just looking around.", "", ""}));
	EXPECT_EQ(Take("QV_SpeakDialog"),
			  std::vector<std::string>(2, "QV_SpeakDialog speaker=Receptionist chorFile=scenes/office/receptionist_greet.vcd"))
		<< "once from the refresh, once after showing";
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput") << "no character of that name here";

	Choose(1);
	EXPECT_EQ(LabelText(Panel().ResponseLabel()), "Alright. Come back if you need anything.");
	EXPECT_EQ(Answers(), (std::vector<std::string>{"<Close Dialogue>", "", "", ""}));
	Choose(0);
	EXPECT_FALSE(Panel().IsOpen());
	EXPECT_FALSE(Panel().IsVisible());
	EXPECT_EQ(Take("QV_SpeakDialog"),
			  (std::vector<std::string>{"QV_SpeakDialog speaker=Receptionist chorFile=scenes/office/receptionist_bye.vcd",
										"QV_SpeakDialog speaker=Receptionist chorFile=cancel"}))
		<< "her goodbye plays once, and the closing answer cancels it";

	// The closing answer leads to 0; the badge is given on the way through 1.
	Open("Receptionist.txt");
	EXPECT_EQ(Panel().ActiveTree()->GetCurrent(), 0);
	Choose(0);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	ASSERT_NE(player->FindItem("visitorbadge"), nullptr);
	EXPECT_EQ(player->FindItem("VisitorBadge")->qv_Icons[0], "badge.tga");
	std::string shown;
	for (const char16_t* c = GetUIController()->Get()->MessageText(); *c; ++c)
		shown += static_cast<char>(*c);
	EXPECT_NE(shown.find("VisitorBadge"), std::string::npos) << "announced by the controller: " << shown;
}

TEST_F(DialogPanelTest, TheSpeakersCameraTheDialogueStateAndTheLastOfTwoNamesakes)
{
	// Facing +y: forward (0, 1, 0), right (1, 0, 0); the file's offsets are 10 forward, 20 right, 5 up.
	Place("Marge", Vector(100, 0, 0), 90);
	Place("marge", Vector(-500, 0, 0), 0); // another name: only an exact match speaks
	Open("OfficeManager.txt");
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "dialoginput");
	EXPECT_FALSE(input->IsThirdPerson());
	const QVCameraInfo& camera = input->GetCameraInfo();
	ASSERT_TRUE(camera.IsOverridden());
	const Vector position = camera.GetViewOrigin();
	EXPECT_NEAR(position.x, 100 + 20, 1e-3);
	EXPECT_NEAR(position.y, 50 + 10, 1e-3);
	EXPECT_NEAR(position.z, 64 + 5, 1e-3);
	Vector look;
	AnglesToForward(camera.GetViewAngles(), look);
	Vector toEye = Vector(100, 0, 54) - position;
	NormalizeVector(toEye);
	EXPECT_NEAR(DotProduct(look, toEye), 1.0f, 1e-4) << "at the eye, ten units down";
	EXPECT_FLOAT_EQ(camera.GetViewFOV(), 40.0f);
	Frame();
	EXPECT_STREQ(GetUIController()->Get()->LastCursorImage(), "UI/talk");
	for (const auto& [panel, bit] : GetUIController()->Get()->Panels())
		EXPECT_EQ(panel->IsVisible(), bit == kQVPanelDialogue) << panel->GetName();

	// The end of the conversation gives the view back.
	Choose(2);
	Choose(0);
	EXPECT_FALSE(camera.IsOverridden());
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
	EXPECT_TRUE(input->IsThirdPerson());

	// Two characters of the speaker's name: the one found last places the camera.
	Place("Marge", Vector(0, 300, 0), 180);
	Open("OfficeManager.txt");
	EXPECT_NEAR(input->GetCameraInfo().GetViewOrigin().x, -50 - 10, 1e-3);
	EXPECT_NEAR(input->GetCameraInfo().GetViewOrigin().y, 300 + 20, 1e-3);
}

TEST_F(DialogPanelTest, TagsGiveCheckTakeStartAMinigameAndFireOutputs)
{
	Place("Marge", Vector(100, 0, 0), 90);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	CHostGameEventManager& events = ClientTestHost().GameEvents();
	// Whether the window still showed when each speech went out.
	std::vector<std::pair<std::string, bool>> speeches;
	events.m_onFired = [&](const std::string& line)
	{
		if (line.rfind("QV_SpeakDialog", 0) == 0)
			speeches.emplace_back(line, Panel().IsVisible());
	};

	// The minigame: the file's yaw and pitch cross; a range or field of view it lacks goes as the
	// largest float, a place it lacks stays unset.
	Open("OfficeManager.txt");
	const std::string before = GetUIController()->CurrentStateName();
	Choose(1);
	EXPECT_EQ(Take("QV_TrashMiniGameEvent"),
			  (std::vector<std::string>{"QV_TrashMiniGameEvent OriginX=96 OriginY=32 OriginZ=48 AnglesY=12 "
										"AnglesP=180 RangeY=15 RangeP=40 RangeR=3.40282347e+38 FOV=3.40282347e+38 "
										"TriggerName=paper_bins"}));
	// The trash game takes the input and the screen; the conversation is brought back to go on here.
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "trash_minigame");
	// Without a field of view in the file the camera shows its own, 75 degrees.
	GetUIController()->SetInputContext(0.0f, 0.0f);
	EXPECT_FLOAT_EQ(input->GetCameraFOV(), 75.0f);
	EXPECT_FALSE(Panel().IsVisible());
	GetUIController()->SwitchState(before.c_str());
	Panel().SetVisible(true);
	Take("QV_EndMinigame");
	Choose(0);
	Choose(0);

	// The give tag hands out the card; the closing answer of 2 resumes at 4.
	Open("OfficeManager.txt");
	Choose(0);
	EXPECT_NE(player->FindItem("SpareCard"), nullptr);
	Choose(0);
	speeches.clear();
	Choose(0);
	ASSERT_EQ(speeches.size(), 1u);
	EXPECT_EQ(speeches[0].first, "QV_SpeakDialog speaker=Marge chorFile=cancel");
	EXPECT_TRUE(speeches[0].second) << "the speech is cancelled before the window hides";
	EXPECT_FALSE(Panel().IsOpen());

	Open("OfficeManager.txt");
	EXPECT_EQ(LabelText(Panel().ResponseLabel()), "Back already? Is the machine open?");
	// The card is held, so the item check jumps from 7 to 2.
	Choose(1);
	EXPECT_EQ(LabelText(Panel().ResponseLabel()), "Off you go then.");
	Choose(0);

	// Once the map's event has happened (in any letter case), 4 jumps to 5, whose
	// remove tag takes the card and jumps to 8, which fires the output.
	FireFromServer("QV_BoolEvent", "eventName", "COFFEEFIXED");
	Fired().clear();
	speeches.clear();
	Open("OfficeManager.txt");
	EXPECT_EQ(LabelText(Panel().ResponseLabel()), "I will tell the boss.");
	EXPECT_EQ(player->FindItem("SpareCard"), nullptr);
	EXPECT_EQ(Take("QV_DialogEventOut"), (std::vector<std::string>{"QV_DialogEventOut eventID=CoffeeThanks"}));
	EXPECT_TRUE(speeches.empty()) << "response 8 has no scene";
	Choose(0);
	EXPECT_TRUE(Take("QV_DialogEventOut").empty()) << "the refresh after a closing answer runs response 0";
	EXPECT_TRUE(speeches.empty()) << "and does not speak";
	events.m_onFired = nullptr;
}

TEST_F(DialogPanelTest, ACachedTreeResumesAndTheConsoleResetsOpensAndNamesTheDebugFile)
{
	SetDeveloperLevel(1);
	{
		qv::LogCapture log;
		FireFromServer("QV_NPCSpawned", "dialogFile", "OfficeManager.txt");
		FireFromServer("QV_NPCSpawned", "dialogFile", "OfficeManager.txt");
		EXPECT_TRUE(log.Contains("DIALOGUE:  Dialogue tree OfficeManager.txt already exists.\n"));
		EXPECT_FALSE(Panel().IsOpen()) << "a spawned character only loads its file";
		log.Clear();
		Open("OfficeManager.txt");
		EXPECT_FALSE(log.Contains("Loaded dialogue tree")) << "read once";
		EXPECT_EQ(Panel().ActiveTree()->GetCurrent(), 0);
	}
	Choose(0);
	Choose(0);
	Choose(0); // closes at 2, next time at 4
	Open("OfficeManager.txt");
	EXPECT_EQ(Panel().ActiveTree()->GetCurrent(), 4);
	HostConsole().ExecuteLine("qv_resetCurrDialog");
	EXPECT_EQ(Panel().ActiveTree()->GetCurrent(), 0);
	EXPECT_EQ(LabelText(Panel().ResponseLabel()), "Back already? Is the machine open?")
		<< "the display changes at the next refresh";
	Panel().Refresh();
	EXPECT_EQ(LabelText(Panel().ResponseLabel()), "Morning. The coffee machine has eaten another card.");

	// The debug file opens like a click on a character.
	HostConsole().ExecuteLine("qv_debugDialogueFile Receptionist.txt");
	HostConsole().ExecuteLine("qv_initDialog");
	EXPECT_STREQ(Panel().ActiveTree()->GetSpeaker(), "Receptionist");

	// An empty file name resets the input state and warns; the level's end forgets every tree.
	GetUIController()->SwitchState("FrozenInputState");
	{
		qv::LogCapture log;
		Open("");
		EXPECT_TRUE(log.Contains("DIALOGUE:  QV_NPCClicked event called with empty string filename\n"));
		EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
	}
	m_level.reset();
	EXPECT_EQ(Panel().ActiveTree(), nullptr);
	EXPECT_FALSE(Panel().IsVisible());
	EXPECT_EQ(Panel().Trees().TreeCount(), 0u);
	SetDeveloperLevel(0);
}

TEST_F(DialogPanelTest, OddFilesAndOwnerEventsWarnAsWrittenAndShowWhatTheyCan)
{
	WriteDialogue("OtherGame.txt", "\"OtherMiniGame\"\n\"fov\" 50\n");
	WriteDialogue("Bowling.txt", "\"Bowling\"\n");
	// A tree knows one minigame: the last file its tags name.
	WriteDialogue("Odd.txt", "\"Nobody\"\n0. \"Quiet here.\" <m \"OtherGame.txt\" -1>\n --<0>\n");
	WriteDialogue("Bowl.txt", "\"Nobody\"\n0. \"Bowl?\"\n a) \"Sure.\" <1>\n"
							  "1. \"Let's bowl.\" <m \"Bowling.txt\" -1>\n --<0>\n");
	const struct
	{
		const char* file;
		std::vector<const char*> warnings; // none: no warning at all
	} rows[] = {
		{"Odd.txt", {}},
		// The new tree is reset whether or not it loaded.
		{"Missing.txt",
		 {"ERROR: Attempting to reset a dialoguetree which is not loaded\n",
		  "DIALOGUE:  Attempting to set a tree that is not loaded as active.\n"}},
		{"../cfg/config.cfg", {"DIALOGUE:  Refusing dialogue file name ../cfg/config.cfg\n"}},
	};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(row.file);
		qv::LogCapture log;
		Open(row.file);
		EXPECT_TRUE(Panel().IsOpen()) << "shown anyway";
		for (const char* warning : row.warnings)
			EXPECT_TRUE(log.Contains(warning)) << log.Text();
		if (row.warnings.empty())
		{
			EXPECT_EQ(log.Warnings(), "");
		}
		EXPECT_TRUE(Take("QV_SpeakDialog").empty()) << "no scene, no speech";
		Panel().HandleDialogEvent(0, nullptr);
	}
	// "OtherMiniGame" starts nothing; any other name is warned with its own text.
	{
		qv::LogCapture log;
		Open("Bowl.txt");
		Choose(0);
		EXPECT_TRUE(log.Contains("DIALOUGE:  Attempting to start minigame with invalid minigame name Bowling"));
		EXPECT_TRUE(Take("QV_TrashMiniGameEvent").empty());
		Panel().HandleDialogEvent(7, nullptr);
		EXPECT_TRUE(log.Contains("DIALOGUE:  Unrecognized event type in HandleDialogEvent\n"));
		Panel().HandleDialogEvent(2, nullptr);
		EXPECT_TRUE(log.Contains("DIALOGUE:  QV_DialogEventOut Called with NULL eventID\n"));
		EXPECT_TRUE(Take("QV_DialogEventOut").empty());
	}
}
} // namespace

namespace
{
void Shot(const char* name)
{
	const std::string dir = qv::BinaryDir() + "/bin/shots";
	ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
	EXPECT_TRUE(ClientTestHost().Gui().WriteScreenshot((dir + "/" + name).c_str()));
}

// Pictures to look at: build/bin/shots/dialogue_panel.png (Marge's first response, the
// cursor over her second answer) and inventory_panel.png (the strip holding her card
// and the receptionist's badge, the badge shown).
TEST_F(DialogPanelTest, PicturesOfTheConversationAndTheInventory)
{
	Place("Marge", Vector(100, 0, 0), 90);
	Open("OfficeManager.txt");
	Frame();
	CQVDialogButton* second = Panel().AnswerButton(1);
	int x = 0, y = 0;
	second->LocalToScreen(x, y);
	ClientTestHost().Gui().Input().InjectCursorPos(x + second->GetWide() / 2, y + second->GetTall() / 2);
	Frame();
	Frame();
	Shot("dialogue_panel.png");
	EXPECT_EQ(second->GetFgColor(), Color(255, 255, 0, 255)) << "the answer under the cursor";
	EXPECT_EQ(Panel().AnswerButton(0)->GetFgColor(), Color(128, 128, 128, 255));

	Choose(0); // the card
	Panel().HandleDialogEvent(0, nullptr);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	player->AddItem("VisitorBadge", "badge.tga", "badge_selected.tga", false);
	ClientTestHost().Gui().AdvanceTime(0.015);
	Frame();
	Shot("inventory_panel.png");
	CQVInventoryPANEX* inventory = GetUIController()->Get()->Inventory();
	EXPECT_EQ(inventory->CurrentItem(), 1);
	EXPECT_TRUE(inventory->LeftScroll()->IsEnabled());
	EXPECT_FALSE(inventory->RightScroll()->IsEnabled());
}
} // namespace
