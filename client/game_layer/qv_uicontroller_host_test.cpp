// The UI controller in the client under the host: the server's events switch
// its states and show its messages, clicks on the game layer's entities keep
// their reach rules and wait before they act, and the cursor follows what lies
// under it. Pictures of the cursor, the messages and the logo screen go to
// build/bin/shots/.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/game_layer/qv_clickables.h"
#include "client/game_layer/qv_dialogpanel.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/player/input.h"
#include "client/view/cliententitylist.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
CQV_UIController& Controller()
{
	CQV_UIController* controller = GetUIController()->Get();
	EXPECT_NE(controller, nullptr);
	return *controller;
}

void Console(const std::string& line)
{
	HostConsole().AddText((line + "\n").c_str());
	HostConsole().Execute();
}

std::string Narrow(const char16_t* text)
{
	std::string out;
	for (; text && *text; ++text)
		out += static_cast<char>(*text);
	return out;
}

// The images drawn in the last GUI frame, in order.
std::vector<std::string> DrawnImages()
{
	CGuiSurface& surface = ClientTestHost().Gui().Surface();
	std::vector<std::string> images;
	// Only what can be seen: a panel faded to nothing (the hint's backdrop before any hint) still
	// records its drawing.
	for (const CGuiDrawCommand& command : surface.DrawLog())
		if (command.kind == CGuiDrawCommand::kTexturedRect && command.alpha > 0.0f && command.color.a() > 0)
			images.push_back(surface.TextureFile(command.texture) ? surface.TextureFile(command.texture) : "");
	return images;
}

// Whether the last GUI frame drew the text; runs may be drawn piece by piece,
// so spaces are left out of the comparison.
bool DrewText(std::string text)
{
	CGuiSurface& surface = ClientTestHost().Gui().Surface();
	std::string all;
	for (const CGuiDrawCommand& command : surface.DrawLog())
		if (command.kind == CGuiDrawCommand::kText)
			all += Narrow(surface.TextOf(command).c_str());
	auto strip = [](std::string s)
	{
		s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
		return s;
	};
	return strip(all).find(strip(text)) != std::string::npos;
}

void Shot(const char* name)
{
	std::string dir = qv::BinaryDir() + "/bin/shots";
	ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
	EXPECT_TRUE(ClientTestHost().Gui().WriteScreenshot((dir + "/" + name).c_str()));
}

// The engine's local player as the client holds it, standing at the origin.
class LocalPlayer
{
public:
	LocalPlayer()
	{
		m_player = ClientEntityList().GetBaseEntity(1);
		if (!m_player)
		{
			m_own = new C_BaseEntity;
			m_own->Init(1, 0);
			m_player = m_own;
		}
		m_player->SetAbsOrigin(Vector(0, 0, 0));
	}
	~LocalPlayer()
	{
		if (m_own)
			m_own->Release();
	}
	C_BaseEntity* Get() const { return m_player; }

private:
	C_BaseEntity* m_player = nullptr;
	C_BaseEntity* m_own = nullptr;
};

// A clickable client entity, a 16-unit cube whose near face is at the given distance along +X.
template <class T> T* Place(int type, float distance)
{
	T* entity = new T;
	EXPECT_TRUE(entity->InitializeAsClientEntity(nullptr, 0));
	entity->cqvType = type;
	entity->CollisionProp()->m_vecMins = Vector(0, -8, -8);
	entity->CollisionProp()->m_vecMaxs = Vector(16, 8, 8);
	entity->SetAbsOrigin(Vector(distance, 0, 0));
	return entity;
}

// The camera at the player's place looking along +X, the cursor in the middle of the screen.
void LookAlongX()
{
	input->SetCameraOverride(0, 0, 0, 0, 0, 0, 75);
	int wide, tall;
	ClientTestHost().Gui().GetScreenSize(wide, tall);
	ClientTestHost().Gui().Input().SetCursorPos(wide / 2, tall / 2);
}

class UIControllerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_level.reset(new ClientLevel("gamelayer_bridges"));
		// The level's first drawn frame takes the loading picture away.
		ClientTestHost().RunClientFrame();
		// Each test on a clock of its own, later than every earlier test's.
		static float s_base = 0.0f;
		s_base += 10000.0f;
		ClientTestHost().EngineClient().m_time = s_base;
	}
	void TearDown() override
	{
		input->ClearCameraOverride();
		m_level.reset();
	}
	void Frame()
	{
		ClientTestHost().Gui().RunFrame();
	}
	void AdvanceClock(float seconds)
	{
		ClientTestHost().EngineClient().m_time += seconds;
		ClientTestHost().Gui().AdvanceTime(seconds);
	}
	std::unique_ptr<ClientLevel> m_level;
};

TEST_F(UIControllerTest, EveryPanelAndControlUnderTheControllerHasTheBlankCursor)
{
	int checked = 0;
	std::function<void(panex::Panel*)> walk = [&](panex::Panel* panel)
	{
		EXPECT_EQ(panel->GetCursor(), 15u) << panel->GetName();
		++checked;
		for (int i = 0; i < panel->GetChildCount(); ++i)
			walk(panel->GetChild(i));
	};
	walk(&Controller());
	EXPECT_GT(checked, 20) << "the nine panels and their controls";
}

// A game-layer window paints its background unless it turns that off itself: the controller (which
// paints only its messages and cursor) and the score panel (whose button draws its picture) do.
TEST_F(UIControllerTest, EachWindowPaintsItsBackgroundUnlessItTurnsThatOff)
{
	EXPECT_FALSE(Controller().IsPaintBackgroundEnabled());
	ASSERT_EQ(Controller().Panels().size(), 9u);
	for (const auto& [panel, bit] : Controller().Panels())
		EXPECT_EQ(panel->IsPaintBackgroundEnabled(), bit != kQVPanelScore) << panel->GetName();
}

// The controller is a frame, but not one a press can size or move: at its edges, its corners and
// along its top, where no game-layer panel lies, a press and a drag reach the controller itself.
TEST_F(UIControllerTest, PressesAtTheScreensEdgesReachTheControllerAndDragNothing)
{
	CQV_UIController& ui = Controller();
	EXPECT_FALSE(ui.IsSizeable());
	EXPECT_FALSE(ui.IsMoveable());
	int wide, tall;
	ClientTestHost().Gui().GetScreenSize(wide, tall);
	Frame();
	int x0, y0, w0, h0;
	ui.GetBounds(x0, y0, w0, h0);
	CGuiInput& mouse = ClientTestHost().Gui().Input();
	const struct
	{
		const char* where;
		int x, y;
	} places[] = {
		{"left edge", 2, tall / 2},
		{"right edge", wide - 2, tall / 2},
		{"top band", wide / 2 + 37, 12},
		{"bottom edge", wide / 2 + 37, tall - 2},
		{"bottom-right corner", wide - 6, tall - 6},
	};
	for (const auto& place : places)
	{
		SCOPED_TRACE(place.where);
		mouse.InjectCursorPos(place.x, place.y);
		Frame();
		EXPECT_EQ(ui.IsWithinTraverse(place.x, place.y, false), ui.GetPanelHandle());
		mouse.InjectMousePressed(panex::MOUSE_LEFT);
		Frame();
		mouse.InjectCursorPos(place.x - 100, place.y - 100);
		Frame();
		mouse.InjectMouseReleased(panex::MOUSE_LEFT);
		Frame();
		int x, y, w, h;
		ui.GetBounds(x, y, w, h);
		EXPECT_EQ(x, x0);
		EXPECT_EQ(y, y0);
		EXPECT_EQ(w, w0);
		EXPECT_EQ(h, h0);
	}
	GetUIController()->ResetInputState();
}

TEST_F(UIControllerTest, TheServersEventsHideShowFreezeAndMessage)
{
	CQV_UIController& ui = Controller();
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
	EXPECT_TRUE(ui.IsUIShown());

	// The sample's chain: the HUD trigger hides the HUD, the text trigger shows its message full screen.
	Console("cmd ent_fire start FireUser1");
	ClientTestHost().RunTicks(2);
	// The chain starts the darts game, then the computer's boot, its last event but the warp: the
	// desktop takes the input over. The scripted scene is what came before both.
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "computerPanel");
	GetUIController()->SwitchState("ScriptedInputState");
	EXPECT_EQ(Narrow(ui.MessageText()), "The copier is jammed again.");
	// The chain also opens the receptionist's conversation, and messages wait behind it.
	ASSERT_TRUE(ui.Dialogue()->IsOpen());
	EXPECT_FALSE(ui.IsMessageShowing());
	ui.Dialogue()->UnloadAllTrees();
	EXPECT_TRUE(ui.IsMessageShowing());
	Frame();
	EXPECT_TRUE(DrewText("The copier is jammed again."));
	EXPECT_TRUE(DrawnImages().empty()) << "no cursor while a script runs";

	GetInputStateManager()->SetState("camrelinput");
	Console("host_fireevent QV_ShowHUD");
	ClientTestHost().RunTicks(1);
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput") << "the default, not the scheme before";

	Console("host_fireevent QV_PlayerFreezeState");
	ClientTestHost().RunTicks(1);
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "FrozenInputState");
	Console("host_fireevent QV_PlayClientSound");
	Console("host_fireevent QV_ResetInputState");
	ClientTestHost().RunTicks(1);
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");

	// Life spans: 5 seconds by default, -1 until replaced, 0 removes.
	const struct
	{
		const char* keys;
		float after;
		bool showing;
	} rows[] = {
		{"MessageText Hello", 4.9f, true},
		{"MessageText Hello", 5.1f, false},
		{"MessageText Stay LifeSpan -1", 1000.0f, true},
		{"MessageText Gone LifeSpan 0", 0.0f, false},
		{"MessageText %s%s%n LifeSpan 2", 1.0f, true},
	};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(row.keys);
		// The message starts at the client's time when the event arrives.
		ClientTestHost().RunTicks(1);
		Console(std::string("host_fireevent QV_SetTextMessage ") + row.keys);
		ClientTestHost().RunTicks(1);
		AdvanceClock(row.after);
		EXPECT_EQ(ui.IsMessageShowing(), row.showing);
	}
	EXPECT_EQ(Narrow(ui.MessageText()), "%s%s%n") << "map text is shown, never a format";
}

TEST_F(UIControllerTest, ARegisteredNameStaysAndAnUnknownOneChangesNothing)
{
	CQVNoInputState other;
	EXPECT_FALSE(GetUIController()->RegisterState("rotateinput", &other));
	EXPECT_FALSE(GetUIController()->SwitchState("no_such_state"));
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
	Console("qv_keycardinal");
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "cardinalinput");
	Console("qv_keyfps");
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "cardinalinput");
	Console("qv_keyrotate");

	// Hiding the clickable UI takes the mouse and the cursor; toggling brings them back.
	Console("qv_ui");
	EXPECT_FALSE(Controller().IsUIShown());
	EXPECT_FALSE(GetUIController()->HasMouse());
	Console("qv_ui");
	EXPECT_TRUE(Controller().IsUIShown());
	EXPECT_TRUE(GetUIController()->HasMouse());
}

TEST_F(UIControllerTest, ReachRulesWaitAndTheCursorFollowWhatLiesUnderIt)
{
	LocalPlayer player;
	LookAlongX();
	CQV_UIController& ui = Controller();
	const struct
	{
		int type;
		float distance;
		bool npc;
		const char* refusal; // null: accepted
		const char* cursor;
	} rows[] = {
		{3, 199.0f, true, nullptr, "UI/talk"},
		{3, 200.0f, true, "You don't want to shout.", "UI/talk"},
		{1, 149.0f, false, nullptr, "UI/hand"},
		{1, 150.0f, false, "You can't reach this!", "UI/hand"},
		{4, 149.0f, false, nullptr, "UI/hand"},
		{2, 150.0f, false, "You can't reach this!", "UI/hand"},
		{7, 100.0f, false, nullptr, "UI/pointer"},
	};
	// The dialogue panel's part: a conversation is only asked for when someone listens.
	struct Counter final : IGameEventListener2
	{
		int count = 0;
		void FireGameEvent(IGameEvent*) override { ++count; }
	} talks;
	CHostGameEventManager& events = ClientTestHost().GameEvents();
	ASSERT_TRUE(events.AddListener(&talks, "QV_NPCClicked", false));
	for (const auto& row : rows)
	{
		SCOPED_TRACE(std::to_string(row.type) + " at " + std::to_string(row.distance));
		C_BaseEntity* entity;
		if (row.npc)
		{
			CQVNpc* npc = Place<CQVNpc>(row.type, row.distance);
			npc->SetDialogue("Receptionist.txt", "Ana");
			entity = npc;
		}
		else
		{
			entity = Place<CQVItem>(row.type, row.distance);
		}
		GetUIController()->ResetInputState();
		ui.ShowBoxMessage("", 0.0f);
		AdvanceClock(2.0f); // past any refusal's "UI/no"
		int talksBefore = talks.count;
		Frame();
		EXPECT_EQ(input->GetPickedEntity(), row.type == 7 ? nullptr : entity) << "only the game layer's kinds";
		EXPECT_STREQ(ui.LastCursorImage(), row.cursor);

		ui.OnMousePressed(panex::MOUSE_LEFT);
		if (row.type == 3)
		{
			EXPECT_EQ(talks.count - talksBefore, row.refusal ? 0 : 1);
		}
		if (row.refusal)
		{
			EXPECT_EQ(Narrow(ui.MessageText()), row.refusal);
			EXPECT_TRUE(ui.IsMessageShowing());
			EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
		}
		else if (row.type == 3)
		{
			EXPECT_FALSE(ui.IsClickPending()) << "talking starts at once";
			EXPECT_STREQ(GetUIController()->CurrentStateName(), "FrozenInputState")
				<< "the receptionist's speaker is not this character";
			EXPECT_TRUE(ui.Dialogue()->IsOpen());
			ui.Dialogue()->UnloadAllTrees();
		}
		else if (row.type == 7)
		{
			EXPECT_FALSE(ui.IsClickPending()) << "not a clickable kind";
		}
		else
		{
			EXPECT_TRUE(ui.IsClickPending());
			EXPECT_STREQ(GetUIController()->CurrentStateName(), "FrozenInputState");
			AdvanceClock(1.1f);
			ui.OnTick();
			EXPECT_TRUE(ui.IsClickPending()) << "the wait is 1.2 seconds";
			AdvanceClock(0.2f);
			ui.OnTick();
			EXPECT_FALSE(ui.IsClickPending());
			EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
		}
		entity->Release();
	}
	events.RemoveListener(&talks);
}

TEST_F(UIControllerTest, ACharacterWithoutBothNamesFiresNothingAndSpawningAnnouncesIt)
{
	LocalPlayer player;
	LookAlongX();
	ClientTestHost().GameEvents();
	int clicked = 0, spawned = 0;
	struct Counter final : IGameEventListener2
	{
		int* count;
		void FireGameEvent(IGameEvent*) override { ++*count; }
	} onClick, onSpawn;
	onClick.count = &clicked;
	onSpawn.count = &spawned;
	CHostGameEventManager& events = ClientTestHost().GameEvents();
	ASSERT_TRUE(events.AddListener(&onClick, "QV_NPCClicked", false));
	ASSERT_TRUE(events.AddListener(&onSpawn, "QV_NPCSpawned", false));
	CQVNpc* npc = Place<CQVNpc>(3, 50.0f);
	EXPECT_EQ(spawned, 1);
	npc->SetDialogue("Receptionist.txt", "");
	Frame();
	EXPECT_EQ(Controller().HoverKind(), 0) << "no proper name: nothing to talk to";
	EXPECT_FALSE(npc->OnClicked());
	npc->SetDialogue("Receptionist.txt", "Ana");
	EXPECT_TRUE(npc->OnClicked());
	EXPECT_EQ(clicked, 1);
	events.RemoveListener(&onClick);
	events.RemoveListener(&onSpawn);
	npc->Release();
}

TEST_F(UIControllerTest, ASecondClickDuringTheWaitIsFrozenOutAndAnEntityGoneMeanwhileOnlyEndsIt)
{
	LocalPlayer player;
	LookAlongX();
	CQV_UIController& ui = Controller();
	CQVItem* first = Place<CQVItem>(1, 100.0f);
	Frame();
	ui.OnMousePressed(panex::MOUSE_LEFT);
	ASSERT_EQ(ui.PendingEntity(), first);
	AdvanceClock(1.0f);
	CQVItem* second = Place<CQVItem>(4, 60.0f);
	Frame();
	ui.OnMousePressed(panex::MOUSE_LEFT);
	EXPECT_EQ(ui.PendingEntity(), first) << "the freeze takes the press";
	first->Release();
	EXPECT_EQ(ui.PendingEntity(), nullptr) << "held by handle";
	AdvanceClock(0.5f);
	ui.OnTick();
	EXPECT_FALSE(ui.IsClickPending()) << "the wait ran from the first click";
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
	second->Release();
}

TEST_F(UIControllerTest, PicturesOfTheCursorMessagesAndTheLogoScreen)
{
	LocalPlayer player;
	LookAlongX();
	CQV_UIController& ui = Controller();
	CQVNpc* npc = Place<CQVNpc>(3, 120.0f);
	npc->SetDialogue("Receptionist.txt", "Ana");
	Console("qv_print");
	Frame();
	EXPECT_STREQ(ui.LastCursorImage(), "UI/talk");
	Shot("uicontroller_talk.png");

	Console("host_fireevent QV_SetTextMessage MessageText \"The copier is jammed again.\" Centered 0");
	ClientTestHost().RunTicks(1);
	Frame();
	Shot("uicontroller_band.png");

	ClientTestHost().EngineClient().m_gameMenuVisible = true;
	Frame();
	std::vector<std::string> images = DrawnImages();
	ASSERT_GE(images.size(), 2u);
	EXPECT_EQ(std::vector<std::string>(images.end() - 2, images.end()), (std::vector<std::string>{"logo", "tarnhouse"}))
		<< "the logo screen last, and no cursor behind the menu";
	Shot("uicontroller_logo.png");
	ClientTestHost().EngineClient().m_gameMenuVisible = false;
	npc->Release();
}
} // namespace

namespace
{
TEST_F(UIControllerTest, TheDialogueStateLeavesThirdPersonWhileItLastsAndShowsTheTalkCursor)
{
	// The conversation window registers the state.
	CQVDialogState other;
	EXPECT_FALSE(GetUIController()->RegisterState("dialoginput", &other));
	EXPECT_TRUE(input->IsThirdPerson());
	ASSERT_TRUE(GetUIController()->SwitchState("dialoginput"));
	EXPECT_FALSE(input->IsThirdPerson());
	for (const auto& panel : Controller().Panels())
		EXPECT_FALSE(panel.first->IsVisible()) << "its mask shows no panel by itself";
	Frame();
	EXPECT_STREQ(Controller().LastCursorImage(), "UI/talk");
	GetUIController()->ResetInputState();
	EXPECT_TRUE(input->IsThirdPerson());
}

TEST_F(UIControllerTest, ClicksOnTheWorldDoNothingWhileFrozenOrScriptedAndARightClickWithNothingHeldIsNothing)
{
	LocalPlayer player;
	LookAlongX();
	CQV_UIController& ui = Controller();
	CQVItem* item = Place<CQVItem>(1, 50.0f);
	Frame();
	for (const char* state : {"FrozenInputState", "ScriptedInputState", "nouserinput"})
	{
		SCOPED_TRACE(state);
		ASSERT_TRUE(GetUIController()->SwitchState(state));
		ui.OnMousePressed(panex::MOUSE_LEFT);
		EXPECT_FALSE(ui.IsClickPending());
		EXPECT_STREQ(GetUIController()->CurrentStateName(), state);
	}
	GetUIController()->ResetInputState();
	size_t sounds = ClientTestHost().Gui().Surface().Sounds().size();
	ui.OnMousePressed(panex::MOUSE_RIGHT);
	EXPECT_FALSE(ui.IsClickPending());
	EXPECT_EQ(ClientTestHost().Gui().Surface().Sounds().size(), sounds) << "nothing held, nothing put back";
	item->Release();
}
} // namespace
