// The darts and trashball minigames through the UI controller in the client
// under the host: the server's start and score events, scripted presses and
// releases, and the user commands they make. Pictures of each game's screen go
// to build/bin/shots/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "client/entry/client_host_test_util.h"
#include "client/game_layer/qv_golfball.h"
#include "client/game_layer/qv_minigamehelp.h"
#include "client/game_layer/qv_minigames.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/image.h"
#include "client/player/input.h"
#include "client/player/qv_inputschemes.h"
#include "platform/engine/game_events.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/entry/usercmd.h"

namespace
{
CQV_UIController& UI() { return *GetUIController()->Get(); }

void ConsoleLine(const std::string& line)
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

std::string TextOf(panex::TextImage* image) { return Narrow(image->GetTextPointer()); }

std::vector<std::string> ImagesDrawn()
{
	CGuiSurface& surface = ClientTestHost().Gui().Surface();
	std::vector<std::string> images;
	for (const CGuiDrawCommand& command : surface.DrawLog())
		if (command.kind == CGuiDrawCommand::kTexturedRect)
			images.push_back(surface.TextureFile(command.texture) ? surface.TextureFile(command.texture) : "");
	return images;
}

bool Drew(const std::vector<std::string>& images, const char* file)
{
	return std::find(images.begin(), images.end(), file) != images.end();
}

class MinigameTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_level.reset(new ClientLevel("gamelayer_bridges"));
		// The level's first drawn frame takes the loading picture away.
		ClientTestHost().RunClientFrame();
		GetUIController()->ResetInputState();
		m_fired.clear();
		ClientTestHost().GameEvents().m_onFired = [this](const std::string& line)
		{
			if (line.rfind("QV_EndMinigame", 0) == 0)
				m_fired.push_back(line);
		};
		static float s_base = 0.0f;
		s_base += 10000.0f;
		Clock() = s_base;
	}
	void TearDown() override
	{
		GetUIController()->ResetInputState();
		ClientTestHost().GameEvents().m_onFired = nullptr;
		input->ClearCameraOverride();
		m_level.reset();
	}
	static float& Clock() { return ClientTestHost().EngineClient().m_time; }
	// Fires a server event ("NAME KEY VALUE ...") straight to the listeners, on the test's clock.
	void FromServer(const std::string& line)
	{
		std::vector<std::string> words;
		for (size_t start = 0, end; start < line.size(); start = end + 1)
		{
			end = line.find(' ', start);
			if (end == std::string::npos)
				end = line.size();
			words.push_back(line.substr(start, end - start));
		}
		CHostGameEventManager& events = ClientTestHost().GameEvents();
		IGameEvent* event = events.CreateEvent(words[0].c_str(), true);
		ASSERT_NE(event, nullptr) << words[0];
		for (size_t i = 1; i + 1 < words.size(); i += 2)
			event->SetString(words[i].c_str(), words[i + 1].c_str());
		events.FireEvent(event, false);
	}
	void Advance(float seconds)
	{
		Clock() += seconds;
		ClientTestHost().Gui().AdvanceTime(seconds);
	}
	void Paint() { ClientTestHost().Gui().RunFrame(); }
	CUserCmd Command()
	{
		CUserCmd cmd;
		QAngle angles(0, 0, 0); // the engine's view angles
		UI().AddMoveFromKeys(&cmd, angles);
		cmd.viewAngles = angles;
		return cmd;
	}
	void Press() { UI().OnMousePressed(panex::MOUSE_LEFT); }
	void Release() { UI().OnMouseReleased(panex::MOUSE_LEFT); }
	CQVMinigameHelp& Help() { return *FindMinigameHelp(); }

	std::unique_ptr<ClientLevel> m_level;
	std::vector<std::string> m_fired;
};

void Shot(const char* name)
{
	std::string dir = qv::BinaryDir() + "/bin/shots";
	ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
	EXPECT_TRUE(ClientTestHost().Gui().WriteScreenshot((dir + "/" + name).c_str()));
}
} // namespace

TEST_F(MinigameTest, TheControllerRegistersTheGamesAndTheHelpPanel)
{
	ASSERT_NE(FindMinigameHelp(), nullptr);
	EXPECT_STREQ(Help().GetName(), "minigame_help");
	EXPECT_FALSE(Help().IsWithin(10, 10)) << "never takes the mouse";
	EXPECT_EQ(GetInputStateManager()->FindState("dart_minigame"), &DartMinigame());
	EXPECT_EQ(GetInputStateManager()->FindState("trash_minigame"), &TrashMinigame());
	for (CQVInputState* game : {static_cast<CQVInputState*>(&DartMinigame()), static_cast<CQVInputState*>(&TrashMinigame())})
	{
		EXPECT_EQ(game->PanelMask(), kQVPanelMinigameHelp);
		EXPECT_FALSE(game->PressesFirst());
		EXPECT_TRUE(game->MouseSteersView());
	}
}

TEST_F(MinigameTest, DartsFromTheServerThrowScoreAndEnd)
{
	FromServer("QV_DartMiniGameEvent TriggerName board OriginX 10 OriginY 20 OriginZ 30 AnglesY 90 RangeY 30 Limit 2 "
			   "GoalScoreMin 1 GoalScoreMax 1 TempViewOriginZ 500 TempViewFOV 0");
	ASSERT_STREQ(GetUIController()->CurrentStateName(), "dart_minigame");
	CQVDartMinigame& darts = DartMinigame();
	EXPECT_EQ(darts.DartsLeft(), 2);
	EXPECT_EQ(darts.OpponentScore(), 1);
	EXPECT_EQ(darts.FOV(), 90.0f) << "FOV missing: 90";
	EXPECT_TRUE(darts.IsHelpShown());
	EXPECT_TRUE(Help().IsHelpShown());
	EXPECT_TRUE(Help().IsVisible());
	EXPECT_FALSE(input->IsThirdPerson());
	// The view is placed at the next mouse read.
	UI().SetInputContext(0.0f, 0.0f);
	EXPECT_EQ(input->GetCameraOrigin().z, 500.0f) << "the introductory view";
	EXPECT_NE(TextOf(Help().HelpText()).find("Throw darts"), std::string::npos);
	EXPECT_EQ(TextOf(Help().FooterText()), "Press the spacebar to forfeit.");
	Paint();
	Shot("minigame_darts_help.png");
	EXPECT_FALSE(Drew(ImagesDrawn(), "UI/CrossHair")) << "no cross-hair while the help shows";

	// The aim stays within 30 degrees of the start.
	for (int i = 0; i < 100; ++i)
		UI().SetInputContext(-100.0f, 0.0f);
	EXPECT_FLOAT_EQ(darts.Aim().view.y, 120.0f);

	// No throw while the help shows, nor for three seconds after it goes.
	Press();
	Release();
	EXPECT_FALSE(darts.IsHelpShown());
	EXPECT_FALSE(Help().IsHelpShown());
	EXPECT_FALSE(darts.IsThrowPending());
	Advance(2.9f);
	Press();
	Release();
	EXPECT_FALSE(darts.IsThrowPending()) << "the introductory view lasts three seconds";
	EXPECT_EQ(Command().buttons & BUTTON_DART_THROW, 0);
	Advance(0.2f);
	UI().SetInputContext(0.0f, 0.0f);
	EXPECT_EQ(input->GetCameraOrigin().z, 30.0f) << "the game's own view";

	// A full charge: the meter turns at 1 after 1/0.7 s.
	Paint();
	Press();
	Advance(1.5f); // past 1/0.7 s: the meter stops at 1 and turns
	Paint();
	EXPECT_EQ(darts.Meter().m_flCharge, 1.0f);
	Shot("minigame_darts_aim.png");
	const std::vector<std::string> images = ImagesDrawn();
	EXPECT_TRUE(Drew(images, "UI/voodoodarts/title.vtf"));
	EXPECT_TRUE(Drew(images, "UI/trashball/meter.vtf"));
	EXPECT_TRUE(Drew(images, "UI/CrossHair"));
	EXPECT_TRUE(Drew(images, "UI/trashball/score_box.vtf"));
	Release();
	CUserCmd cmd = Command();
	EXPECT_NE(cmd.buttons & BUTTON_DART_THROW, 0);
	EXPECT_FLOAT_EQ(cmd.throwStrength, 2048.0f);
	EXPECT_EQ(cmd.throwOrigin.x, 10.0f);
	EXPECT_EQ(cmd.throwOrigin.z, 30.0f);
	EXPECT_FLOAT_EQ(cmd.viewAngles.y, 120.0f);
	EXPECT_EQ(Command().buttons & BUTTON_DART_THROW, 0) << "one throw, one command";
	EXPECT_EQ(darts.DartsLeft(), 1);

	// A throw without charge.
	Press();
	Release();
	cmd = Command();
	EXPECT_FLOAT_EQ(cmd.throwStrength, std::pow(2.0f, 7.25f));
	EXPECT_EQ(darts.DartsLeft(), 0);
	Press();
	Release();
	EXPECT_FALSE(darts.IsThrowPending()) << "no darts left";

	// Score events: the player reaches 2 against 1 and wins.
	FromServer("QV_DartsAddScore");
	FromServer("QV_DartsAddScore");
	FromServer("QV_DartsAddScore");
	FromServer("QV_DartsSubtractScore");
	EXPECT_EQ(darts.PlayerScore(), 2);
	Paint();
	EXPECT_EQ(TextOf(Help().ScoreText()), "Score: 2\nMr. Quillam's Score: 1\nDarts Left: 0");
	Advance(2.9f);
	Paint();
	EXPECT_TRUE(m_fired.empty());
	Advance(0.2f);
	Paint();
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
	EXPECT_EQ(m_fired, (std::vector<std::string>{"QV_EndMinigame TriggerName=board ExitCode=2",
												  "QV_EndMinigame TriggerName=board"}));
	EXPECT_TRUE(input->IsThirdPerson());
	EXPECT_FALSE(darts.IsRunning());
}

namespace
{
// An event as another sender might name it: its name in letters of other case, its keys empty.
class CRecasedEvent final : public IGameEvent
{
public:
	explicit CRecasedEvent(const char* name) : m_name(name) {}
	const char* GetName() const override { return m_name.c_str(); }
	bool IsEmpty(const char*) override { return true; }
	bool GetBool(const char*, bool fallback) override { return fallback; }
	int GetInt(const char*, int fallback) override { return fallback; }
	float GetFloat(const char*, float fallback) override { return fallback; }
	const char* GetString(const char*, const char* fallback) override { return fallback; }
	void SetBool(const char*, bool) override {}
	void SetInt(const char*, int) override {}
	void SetFloat(const char*, float) override {}
	void SetString(const char*, const char*) override {}

private:
	std::string m_name;
};
} // namespace

TEST_F(MinigameTest, ScoreEventsAreKnownInLettersOfAnyCase)
{
	FromServer("QV_DartsResetScore");
	FromServer("QV_TrashResetScore");
	FromServer("QV_GolfResetScore");
	for (const char* name : {"qv_dartsaddscore", "QV_DARTSADDSCORE"})
	{
		CRecasedEvent event(name);
		DartMinigame().FireGameEvent(&event);
	}
	EXPECT_EQ(DartMinigame().PlayerScore(), 2);
	CRecasedEvent trash("qv_trashaddscore");
	TrashMinigame().FireGameEvent(&trash);
	EXPECT_EQ(TrashMinigame().PlayerScore(), 1);
	CRecasedEvent golf("qv_golfaddscore");
	GolfMinigame().FireGameEvent(&golf);
	EXPECT_EQ(GolfMinigame().PlayerTotal(), 1);
	FromServer("QV_DartsResetScore");
	FromServer("QV_TrashResetScore");
	FromServer("QV_GolfResetScore");
}

TEST_F(MinigameTest, DartsResultsForfeitAndTheConsoleGame)
{
	const struct
	{
		const char* name;
		const char* scoreEvents;
		const char* expect;
	} rows[] = {
		{"a tie loses", "QV_DartsAddScore", "QV_EndMinigame TriggerName=t ExitCode=3"},
		{"never below 0", "QV_DartsSubtractScore", "QV_EndMinigame TriggerName=t ExitCode=3"},
	};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(row.name);
		m_fired.clear();
		FromServer("QV_DartMiniGameEvent TriggerName t Limit 1 GoalScoreMin 1 GoalScoreMax 1");
		FromServer(row.scoreEvents);
		Release(); // the help goes
		Advance(3.1f);
		Press();
		Release();
		Command();
		Paint();
		Advance(3.1f);
		Paint();
		ASSERT_EQ(m_fired.size(), 2u);
		EXPECT_EQ(m_fired[0], row.expect);
	}
	EXPECT_EQ(DartMinigame().PlayerScore(), 0) << "subtracting at 0 stays at 0";

	// "Limit" 0 gives ten darts; the reset zeroes both scores.
	FromServer("QV_DartMiniGameEvent TriggerName t Limit 0 GoalScoreMin 5 GoalScoreMax 9");
	EXPECT_EQ(DartMinigame().DartsLeft(), 10);
	EXPECT_GE(DartMinigame().OpponentScore(), 5);
	EXPECT_LT(DartMinigame().OpponentScore(), 9);
	FromServer("QV_DartsResetScore");
	EXPECT_EQ(DartMinigame().OpponentScore(), 0);

	// The space bar forfeits with code 3, then the leaving sends the code-less event.
	m_fired.clear();
	ConsoleLine("+space");
	Command(); // the key reads one half in the command it went down in, which truncates to 0
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "dart_minigame");
	Command();
	ConsoleLine("-space");
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
	EXPECT_EQ(m_fired, (std::vector<std::string>{"QV_EndMinigame TriggerName=t ExitCode=3",
												  "QV_EndMinigame TriggerName=t"}));

	// The console's game: no trigger and no end event, ten darts, 125 above the player, level,
	// and the scores the last game left.
	FromServer("QV_DartsAddScore");
	m_fired.clear();
	ConsoleLine("sv_cheats 1");
	ConsoleLine("qv_darts");
	ASSERT_STREQ(GetUIController()->CurrentStateName(), "dart_minigame");
	EXPECT_EQ(DartMinigame().PlayerScore(), 1);
	EXPECT_TRUE(DartMinigame().TriggerName().empty());
	EXPECT_EQ(DartMinigame().DartsLeft(), 10);
	Vector player;
	ASSERT_TRUE(CQVSchemeServices::Get().GetLocalPlayerOrigin(player));
	EXPECT_EQ(DartMinigame().Origin().z, player.z + 125.0f);
	EXPECT_EQ(DartMinigame().Aim().view.x, 0.0f);
	GetUIController()->ResetInputState();
	EXPECT_TRUE(m_fired.empty());
}

TEST_F(MinigameTest, TrashballRunsOnTheClock)
{
	// Missing keys take the defaults: 30 seconds.
	FromServer("QV_TrashMiniGameEvent TriggerName bins GoalScoreMin 0 GoalScoreMax 0");
	ASSERT_STREQ(GetUIController()->CurrentStateName(), "trash_minigame");
	CQVTrashMinigame& trash = TrashMinigame();
	EXPECT_EQ(trash.TimeLeft(), 30.0f);
	EXPECT_NE(TextOf(Help().HelpText()).find("Beat Vusk's score!!"), std::string::npos);

	// The clock stops while the help shows.
	Paint();
	Advance(5.0f);
	Paint();
	EXPECT_EQ(trash.TimeLeft(), 30.0f);
	Release();
	EXPECT_FALSE(trash.IsHelpShown());
	EXPECT_FALSE(trash.IsThrowPending()) << "dismissing the help throws nothing";
	Advance(1.0f);
	Paint();
	EXPECT_NEAR(trash.TimeLeft(), 29.0f, 1e-3f);
	Shot("minigame_trash_aim.png");
	EXPECT_TRUE(Drew(ImagesDrawn(), "UI/trashball/title.vtf"));

	Press();
	Advance(0.5f);
	Paint();
	Release();
	CUserCmd cmd = Command();
	EXPECT_NE(cmd.buttons & BUTTON_TRASH_THROW, 0);
	EXPECT_FLOAT_EQ(cmd.throwStrength, QVThrowForce(0.35f));
	FromServer("QV_TrashAddScore");
	FromServer("QV_TrashResetScore");
	FromServer("QV_TrashAddScore");
	EXPECT_EQ(trash.PlayerScore(), 1) << "the reset zeroes the scores, the clock runs on";

	// With a second or less left nothing starts or releases.
	Advance(trash.TimeLeft() - 0.9f);
	Paint();
	Press();
	EXPECT_FALSE(trash.Meter().m_bCharging);
	Release();
	EXPECT_FALSE(trash.IsThrowPending());

	// At zero, three seconds, then the result: 1 against 0 wins.
	Advance(2.0f);
	Paint();
	EXPECT_EQ(trash.TimeLeft(), 0.0f);
	Command();
	Advance(2.9f);
	Command();
	EXPECT_TRUE(m_fired.empty());
	Advance(0.2f);
	Command();
	EXPECT_EQ(m_fired, (std::vector<std::string>{"QV_EndMinigame TriggerName=bins ExitCode=2",
												  "QV_EndMinigame TriggerName=bins"}));
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
}

TEST(TrashballClock, ScoreTextReadsMinutesAndSeconds)
{
	const struct
	{
		float time;
		const char* expect;
	} rows[] = {
		{65.0f, "Score: 1\nVusk's Score: 2\nTime Left: 1:05"},
		{75.0f, "Score: 1\nVusk's Score: 2\nTime Left: 1:15"},
		{30.0f, "Score: 1\nVusk's Score: 2\nTime Left: 0:30"},
		{10.0f, "Score: 1\nVusk's Score: 2\nTime Left: 0:10"},
		{9.0f, "Score: 1\nVusk's Score: 2\nTime Left: %r 0:09"},
		{0.0f, "Score: 1\nVusk's Score: 2\nTime Left: %r 0:00"},
	};
	for (const auto& row : rows)
		EXPECT_EQ(CQVTrashMinigame::ScoreText(1, 2, row.time), row.expect) << row.time;
}

namespace
{
// A golf ball the client holds as if the server had sent it.
CQVGolfBall* MakeBall(const Vector& origin, bool asleep)
{
	CQVGolfBall* ball = new CQVGolfBall;
	EXPECT_TRUE(ball->InitializeAsClientEntity(nullptr, 0));
	ball->SetAbsOrigin(origin);
	ball->m_ballIsAsleep = asleep;
	return ball;
}

// The cursor at (x, y) in 640 x 480 units.
void CursorAt(float x, float y)
{
	int wide, tall;
	ClientTestHost().Gui().GetScreenSize(wide, tall);
	ClientTestHost().Gui().Input().SetCursorPos(static_cast<int>(x * wide / 640.0f),
												static_cast<int>(y * tall / 480.0f));
}
} // namespace

TEST_F(MinigameTest, GolfPlacesTheBallAimsStrokesAndEndsAtTheLimit)
{
	EXPECT_EQ(GetInputStateManager()->FindState("golf_minigame"), &GolfMinigame());
	FromServer("QV_GolfResetScore");
	FromServer("QV_GolfMiniGameEvent TriggerName hole OriginX 100 OriginY 0 OriginZ 0 FlagX 100 FlagY 200 FlagZ 0 "
			   "GoalScoreMin 2 GoalScoreMax 2");
	ASSERT_STREQ(GetUIController()->CurrentStateName(), "golf_minigame");
	CQVGolfMinigame& golf = GolfMinigame();
	EXPECT_EQ(golf.StrokeLimit(), 2);
	EXPECT_EQ(golf.OpponentTotal(), 2);
	EXPECT_TRUE(Help().IsHelpShown());
	EXPECT_FALSE(Help().IsFooterShown()) << "the controls line is hidden until the ball rests";
	EXPECT_FALSE(golf.MouseSteersView());

	// The first release dismisses the help and places the ball at the tee, 40 up.
	Press();
	EXPECT_FALSE(golf.IsAiming()) << "no aim while the help shows";
	Release();
	EXPECT_FALSE(Help().IsHelpShown());
	CUserCmd cmd = Command();
	EXPECT_EQ(cmd.buttons & (BUTTON_GOLF_SWING | BUTTON_GOLF_STROKE), BUTTON_GOLF_SWING);
	EXPECT_EQ(cmd.throwStrength, 0.0f);
	EXPECT_EQ(cmd.throwOrigin.x, 100.0f);
	EXPECT_EQ(cmd.throwOrigin.z, 40.0f);
	EXPECT_EQ(Command().buttons & BUTTON_GOLF_SWING, 0);

	// The ball arrives at rest: the camera sits above it looking down, the flag marker points at the flag.
	CQVGolfBall* ball = MakeBall(Vector(100, 0, 0), true);
	Paint();
	ASSERT_EQ(golf.Ball(), ball);
	EXPECT_TRUE(Help().IsFooterShown());
	EXPECT_EQ(golf.Camera().z, 125.0f);
	EXPECT_NEAR(golf.View().x, 90.0f, 1e-3f) << "straight down";
	EXPECT_EQ(Command().viewAngles.x, 0.0f) << "the camera looks down; the command keeps the engine's angles";
	EXPECT_NEAR(golf.FlagDirection().x, -1.0f, 1e-4f) << "the flag lies along +y: left of a view facing +x";
	EXPECT_NEAR(golf.FlagDirection().y, 0.0f, 1e-4f);
	EXPECT_NE(TextOf(Help().ScoreText()).find("Strokes Left: 2"), std::string::npos);
	Shot("minigame_golf.png");
	const std::vector<std::string> images = ImagesDrawn();
	EXPECT_TRUE(Drew(images, "UI/officegolf/flag.vtf"));
	EXPECT_TRUE(Drew(images, "UI/officegolf/arrow.vtf"));
	EXPECT_TRUE(Drew(images, "UI/officegolf/title.vtf"));

	// The wheel zooms 30..300 in steps of 10 and keeps the wheel.
	const struct
	{
		int delta;
		float height;
	} zooms[] = {{3, 95.0f}, {-100, 300.0f}, {100, 30.0f}, {-2, 50.0f}};
	for (const auto& zoom : zooms)
	{
		UI().OnMouseWheeled(zoom.delta);
		EXPECT_EQ(golf.CameraHeight(), zoom.height) << zoom.delta;
	}

	// Aiming: the cursor 100 units above the centre strokes along the saved yaw + 90.
	Press();
	ASSERT_TRUE(golf.IsAiming());
	CursorAt(320, 140);
	Paint();
	Release();
	cmd = Command();
	EXPECT_EQ(cmd.buttons & (BUTTON_GOLF_SWING | BUTTON_GOLF_STROKE), BUTTON_GOLF_STROKE);
	int wide, tall;
	ClientTestHost().Gui().GetScreenSize(wide, tall);
	EXPECT_NEAR(cmd.strikeVector.x, -100.0f * tall / 480.0f, 1.0f);
	EXPECT_NEAR(cmd.strikeVector.y, 0.0f, 1e-3f);
	EXPECT_EQ(golf.Strokes(), 1);
	EXPECT_EQ(golf.PlayerTotal(), 1);

	// While the ball rolls, no aim and no look; a longer drag makes a longer stroke.
	ball->m_ballIsAsleep = false;
	Paint();
	EXPECT_FALSE(Help().IsFooterShown());
	Press();
	EXPECT_FALSE(golf.IsAiming());
	UI().OnMousePressed(panex::MOUSE_RIGHT);
	EXPECT_FALSE(golf.IsLooking());
	EXPECT_GT(CQVGolfMinigame::StrokeFor(320, 40, 640, 480, 0).Length(),
			  CQVGolfMinigame::StrokeFor(320, 140, 640, 480, 0).Length());

	// The server removes the ball and makes another: the handle lets go and the new one is found.
	ball->Release();
	CQVGolfBall* second = MakeBall(Vector(150, 0, 0), true);
	Paint();
	EXPECT_EQ(golf.Ball(), second);

	// The last stroke; the hole ends once the ball rests.
	Press();
	Release();
	Command();
	EXPECT_EQ(golf.Strokes(), 2);
	Command();
	EXPECT_TRUE(m_fired.empty()) << "the ball still reads at rest from before the stroke reached the server";
	second->m_ballIsAsleep = false;
	Command();
	EXPECT_TRUE(m_fired.empty()) << "not while the ball rolls";
	second->m_ballIsAsleep = true;
	Command();
	EXPECT_EQ(m_fired, (std::vector<std::string>{"QV_EndMinigame TriggerName=hole ExitCode=3",
												  "QV_EndMinigame TriggerName=hole"}));
	EXPECT_STREQ(GetUIController()->CurrentStateName(), "rotateinput");
	second->Release();
}

// The next hole's event may come while golf is still current: the game is left and entered again,
// and the new hole keeps the trigger, limit and tee its event gave, not the console's defaults.
TEST_F(MinigameTest, AHoleStartedWhileGolfIsCurrentPlaysTheHoleItsEventGave)
{
	FromServer("QV_GolfResetScore");
	FromServer("QV_GolfMiniGameEvent TriggerName first GoalScoreMin 3 GoalScoreMax 3 OriginX 5");
	ASSERT_STREQ(GetUIController()->CurrentStateName(), "golf_minigame");
	m_fired.clear();
	FromServer("QV_GolfMiniGameEvent TriggerName second GoalScoreMin 4 GoalScoreMax 4 OriginX 7");
	ASSERT_STREQ(GetUIController()->CurrentStateName(), "golf_minigame");
	// The event names its trigger before the switch, so leaving the game sends that name.
	EXPECT_EQ(m_fired, (std::vector<std::string>{"QV_EndMinigame TriggerName=second"})) << "the game is left";
	CQVGolfMinigame& golf = GolfMinigame();
	EXPECT_EQ(golf.TriggerName(), "second");
	EXPECT_EQ(golf.StrokeLimit(), 4);
	EXPECT_EQ(golf.OpponentTotal(), 7) << "both holes' limits";
	Release();
	EXPECT_EQ(Command().throwOrigin.x, 7.0f) << "the ball goes to this hole's tee";
	m_fired.clear();
	GetUIController()->ResetInputState();
	EXPECT_EQ(m_fired, (std::vector<std::string>{"QV_EndMinigame TriggerName=second"}));
}

TEST_F(MinigameTest, GolfWithoutALimitNeverRunsOutOfStrokesAndTotalsAddUntilReset)
{
	FromServer("QV_GolfResetScore");
	CQVGolfBall* ball = MakeBall(Vector(0, 0, 0), true);
	for (int hole = 1; hole <= 2; ++hole)
	{
		SCOPED_TRACE(hole);
		m_fired.clear();
		// No "GoalScoreMin": a limit of 0, which the first stroke has already passed.
		FromServer("QV_GolfMiniGameEvent TriggerName hole FlagX 10");
		ASSERT_STREQ(GetUIController()->CurrentStateName(), "golf_minigame");
		Release();
		Command();
		Paint();
		Press();
		Release();
		Command();
		Advance(1.1f);
		Command();
		EXPECT_TRUE(m_fired.empty()) << "the strokes never equal the limit";
		EXPECT_STREQ(GetUIController()->CurrentStateName(), "golf_minigame");
		EXPECT_EQ(GolfMinigame().PlayerTotal(), hole) << "totals add over holes";
		GetUIController()->ResetInputState();
		EXPECT_EQ(m_fired, (std::vector<std::string>{"QV_EndMinigame TriggerName=hole"}));
	}
	FromServer("QV_GolfResetScore");
	EXPECT_EQ(GolfMinigame().PlayerTotal(), 0);

	// The console's game: ten strokes, the flag at the world's origin, no trigger and no end event.
	m_fired.clear();
	ConsoleLine("sv_cheats 1");
	ConsoleLine("qv_golf");
	ASSERT_STREQ(GetUIController()->CurrentStateName(), "golf_minigame");
	EXPECT_EQ(GolfMinigame().StrokeLimit(), 10);
	EXPECT_TRUE(GolfMinigame().TriggerName().empty());
	GetUIController()->ResetInputState();
	EXPECT_TRUE(m_fired.empty());
	ball->Release();
}

TEST_F(MinigameTest, TheHelpPanelDrawsItsScoreBoxAndOnlyTheTextsShown)
{
	CQVMinigameHelp& help = Help();
	ASSERT_TRUE(GetUIController()->SwitchState("trash_minigame"));
	CGuiSurface& surface = ClientTestHost().Gui().Surface();
	const struct
	{
		bool helpShown;
		const char* footer;
		bool helpDrawn, footerDrawn;
	} rows[] = {
		{true, "Footer line", true, true},
		{false, "Footer line", false, true},
		{true, "", true, false},
		{false, "", false, false},
	};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(std::string(row.helpShown ? "help" : "no help") + ", footer \"" + row.footer + "\"");
		help.SetScoreText("Score line");
		help.SetHelpText("Help line");
		help.SetFooterText(row.footer);
		help.SetHelpShown(row.helpShown);
		EXPECT_EQ(help.IsFooterShown(), *row.footer != 0);
		surface.BeginFrame();
		help.DrawHelp();
		std::string texts;
		bool box = false;
		for (const CGuiDrawCommand& command : surface.DrawLog())
		{
			if (command.kind == CGuiDrawCommand::kText)
				texts += Narrow(surface.TextOf(command).c_str());
			if (command.kind == CGuiDrawCommand::kTexturedRect &&
				std::string(surface.TextureFile(command.texture)) == "UI/trashball/score_box.vtf")
			{
				box = true;
				EXPECT_EQ(command.tex[0], 0.0f);
				EXPECT_EQ(command.tex[1], 0.0f);
				EXPECT_EQ(command.tex[2], 0.9921875f);
				EXPECT_EQ(command.tex[3], 0.65234375f);
			}
		}
		auto has = [&texts](const char* text)
		{
			std::string spaced(text), compact;
			for (char c : spaced)
				if (c != ' ')
					compact += c;
			std::string all;
			for (char c : texts)
				if (c != ' ')
					all += c;
			return all.find(compact) != std::string::npos;
		};
		EXPECT_TRUE(box);
		EXPECT_TRUE(has("Score line"));
		EXPECT_EQ(has("Help line"), row.helpDrawn);
		EXPECT_EQ(has("Footer line"), row.footerDrawn);
	}
}
