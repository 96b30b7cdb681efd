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

#include "brodel1/convar/convar.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_clickables.h"
#include "client/game_layer/qv_dialogpanel.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/player/input.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientmode.h"
#include "platform/engine/convar_registry.h"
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

// The pointing room's clickables as the client holds them: the server's entities, which the
// client's traces see. Each stands in a row of its own (y) with its near face at x.
struct Clickable
{
	float y;
	float face;
};
const Clickable kClerk{0.0f, 187.0f}, kStapler{100.0f, 197.0f}, kCopier{200.0f, 200.0f},
	kLightSwitch{300.0f, 200.0f}, kMug{400.0f, 197.0f}, kNothing{50.0f, 480.0f};

class PointingTest : public UIControllerTest
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_level.reset(new ClientLevel("pointing_demo"));
		ClientTestHost().RunTicks(2);
		static float s_base = 0.0f;
		s_base += 10000.0f;
		ClientTestHost().EngineClient().m_time = 500000.0f + s_base;
	}
	// The camera 50 units before the clickable's face, low enough for the smallest, looking along +X;
	// the player the given distance before the face; the cursor in the middle of the screen.
	void AimAt(const Clickable& target, float distance, C_BaseEntity* player)
	{
		input->SetCameraOverride(target.face - 50.0f, target.y, 6.0f, 0, 0, 0, 75);
		player->SetAbsOrigin(Vector(target.face - distance, target.y, 6.0f));
		int wide, tall;
		ClientTestHost().Gui().GetScreenSize(wide, tall);
		ClientTestHost().Gui().Input().SetCursorPos(wide / 2, tall / 2);
	}
	// What the trace meets in that row: the server entity's replica of that kind.
	static C_BaseEntity* KindAt(const Clickable& target, int type)
	{
		const auto& entities = ClientEntityList().BaseEntities();
		for (unsigned short i = entities.Head(); i != entities.InvalidIndex(); i = entities.Next(i))
		{
			C_BaseEntity* entity = entities[i];
			const Vector mins = entity->GetAbsOrigin() + entity->CollisionProp()->m_vecMins;
			const Vector maxs = entity->GetAbsOrigin() + entity->CollisionProp()->m_vecMaxs;
			if (entity->cqvType == type && mins.y <= target.y && target.y <= maxs.y)
				return entity;
		}
		return nullptr;
	}
};

// (A trace stops a hair before what it hits: the distances on each side of a reach keep a unit
// clear of it.)
TEST_F(PointingTest, ReachRulesWaitAndTheCursorFollowWhatLiesUnderIt)
{
	LocalPlayer player;
	CQV_UIController& ui = Controller();
	const struct
	{
		const Clickable* target;
		int type; // 0: the world
		float distance;
		const char* refusal; // null: accepted
		const char* cursor;
	} rows[] = {
		{&kClerk, 3, 199.0f, nullptr, "UI/talk"},
		{&kClerk, 3, 201.0f, "You don't want to shout.", "UI/talk"},
		{&kStapler, 1, 151.0f, "You can't reach this!", "UI/hand"},
		{&kMug, 1, 149.0f, nullptr, "UI/hand"},
		{&kLightSwitch, 4, 149.0f, nullptr, "UI/hand"},
		{&kCopier, 2, 151.0f, "You can't reach this!", "UI/hand"},
		{&kNothing, 0, 100.0f, nullptr, "UI/pointer"},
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
		C_BaseEntity* entity = row.type ? KindAt(*row.target, row.type) : nullptr;
		ASSERT_TRUE(entity || !row.type);
		AimAt(*row.target, row.distance, player.Get());
		GetUIController()->ResetInputState();
		ui.ShowBoxMessage("", 0.0f);
		AdvanceClock(2.0f); // past any refusal's "UI/no"
		int talksBefore = talks.count;
		Frame();
		EXPECT_EQ(input->GetPickedEntity(), entity);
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
		else if (row.type == 0)
		{
			EXPECT_FALSE(ui.IsClickPending()) << "nothing to click";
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
	}
	events.RemoveListener(&talks);
}

// Only what the trace meets is picked: a clickable of the client's own that the world's traces do
// not see is not, and an item the server has made not solid (picked up) is looked through to the
// wall behind it.
TEST_F(PointingTest, OnlyWhatTheTraceMeetsIsPicked)
{
	LocalPlayer player;
	CQVItem* own = new CQVItem;
	ASSERT_TRUE(own->InitializeAsClientEntity(nullptr, 0));
	own->cqvType = 1;
	own->CollisionProp()->m_vecMins = Vector(0, -8, -8);
	own->CollisionProp()->m_vecMaxs = Vector(16, 8, 8);
	own->SetAbsOrigin(Vector(kStapler.face - 30.0f, kStapler.y, 6.0f));
	AimAt(kStapler, 100.0f, player.Get());
	Frame();
	EXPECT_EQ(input->GetPickedEntity(), KindAt(kStapler, 1)) << "the server's stapler behind the client's box";
	own->Release();

	C_BaseEntity* mug = KindAt(kMug, 1);
	ASSERT_NE(mug, nullptr);
	AimAt(kMug, 100.0f, player.Get());
	Frame();
	ASSERT_EQ(input->GetPickedEntity(), mug);
	// The player takes it: the client tells the server as a pick-up does.
	IGameEvent* taken = gameeventmanager->CreateEvent("QV_item_delete", false);
	ASSERT_NE(taken, nullptr);
	taken->SetString("myName", "Mug");
	gameeventmanager->FireEvent(taken);
	ClientTestHost().RunTicks(2);
	AimAt(kMug, 100.0f, player.Get());
	Frame();
	EXPECT_EQ(input->GetPickedEntity(), nullptr) << "picked up: not solid, not drawn";
	EXPECT_NEAR(input->GetCursorWorldPoint().x, 480.0f, 0.1f) << "the back wall behind it";
	EXPECT_STREQ(Controller().LastCursorImage(), "UI/pointer");
}

TEST_F(UIControllerTest, ACharacterWithoutBothNamesFiresNothingAndSpawningAnnouncesIt)
{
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
	EXPECT_FALSE(npc->OnClicked());
	npc->SetDialogue("Receptionist.txt", "Ana");
	EXPECT_TRUE(npc->OnClicked());
	EXPECT_EQ(clicked, 1);
	events.RemoveListener(&onClick);
	events.RemoveListener(&onSpawn);
	npc->Release();
}

TEST_F(PointingTest, ACharacterWithoutAProperNameIsNothingToTalkTo)
{
	LocalPlayer player;
	auto* clerk = dynamic_cast<CQVNpc*>(KindAt(kClerk, 3));
	ASSERT_NE(clerk, nullptr);
	AimAt(kClerk, 100.0f, player.Get());
	clerk->SetDialogue("Receptionist.txt", "");
	Frame();
	EXPECT_EQ(Controller().HoverKind(), 0) << "no proper name: nothing to talk to";
	clerk->SetDialogue("Receptionist.txt", "Ana");
	Frame();
	EXPECT_NE(Controller().HoverKind(), 0);
}

TEST_F(PointingTest, ASecondClickDuringTheWaitIsFrozenOutAndAnEntityGoneMeanwhileOnlyEndsIt)
{
	LocalPlayer player;
	CQV_UIController& ui = Controller();
	C_BaseEntity* first = KindAt(kStapler, 1);
	ASSERT_NE(first, nullptr);
	AimAt(kStapler, 100.0f, player.Get());
	Frame();
	ui.OnMousePressed(panex::MOUSE_LEFT);
	ASSERT_EQ(ui.PendingEntity(), first);
	AdvanceClock(1.0f);
	AimAt(kLightSwitch, 60.0f, player.Get());
	Frame();
	ASSERT_EQ(input->GetPickedEntity(), KindAt(kLightSwitch, 4));
	ui.OnMousePressed(panex::MOUSE_LEFT);
	EXPECT_EQ(ui.PendingEntity(), first) << "the freeze takes the press";
	// The server removes the stapler before the wait is over.
	Console("sv_cheats 1");
	Console("ent_remove stapler");
	Console("sv_cheats 0");
	const float now = ClientTestHost().EngineClient().m_time;
	ClientTestHost().RunTicks(1);
	ClientTestHost().EngineClient().m_time = now;
	EXPECT_EQ(ui.PendingEntity(), nullptr) << "held by handle";
	AdvanceClock(0.5f);
	ui.OnTick();
	EXPECT_FALSE(ui.IsClickPending()) << "the wait ran from the first click";
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
}

TEST_F(PointingTest, PicturesOfTheCursorMessagesAndTheLogoScreen)
{
	LocalPlayer player;
	CQV_UIController& ui = Controller();
	AimAt(kClerk, 120.0f, player.Get());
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

	// With the HUD switched off (the viewport and the controller hidden) the menu's logo screen
	// is still drawn.
	// The engine owns the variable; this host has none, so the test stands in for it.
	static ConVar* const drawHud =
		cvar->FindVar("cl_drawhud") ? cvar->FindVar("cl_drawhud") : new ConVar("cl_drawhud", "1", 0, "The HUD is drawn");
	ASSERT_EQ(cvar->FindVar("cl_drawhud"), drawHud);
	Console("cl_drawhud 0");
	ClientTestHost().RunTicks(1);
	Frame();
	ASSERT_NE(g_pClientMode->GetViewport(), nullptr);
	EXPECT_FALSE(g_pClientMode->GetViewport()->IsVisible());
	images = DrawnImages();
	ASSERT_GE(images.size(), 2u);
	EXPECT_EQ(std::vector<std::string>(images.end() - 2, images.end()), (std::vector<std::string>{"logo", "tarnhouse"}))
		<< "the logo screen without the HUD";
	Shot("uicontroller_logo_nohud.png");
	Console("cl_drawhud 1");
	ClientTestHost().RunTicks(1);
	ClientTestHost().EngineClient().m_gameMenuVisible = false;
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

TEST_F(PointingTest, ClicksOnTheWorldDoNothingWhileFrozenOrScriptedAndARightClickWithNothingHeldIsNothing)
{
	LocalPlayer player;
	CQV_UIController& ui = Controller();
	AimAt(kStapler, 50.0f, player.Get());
	Frame();
	ASSERT_NE(input->GetPickedEntity(), nullptr);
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
}
} // namespace
