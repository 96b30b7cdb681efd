// The client mode's rules (keys, the camera's view, the "PANEXMenu" message, the
// new-map event), the relay viewer's camera, and the scripted intro's record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/entities/c_panexscreen.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_script_intro.h"
#include "client/hud/baseviewport.h"
#include "client/hud/iviewport.h"
#include "client/player/c_baseplayer.h"
#include "client/player/input.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientmode.h"
#include "client/view/krtvcamera.h"
#include "client/view/scriptintro.h"
#include "platform/engine/dt_recv.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/game_events.h"
#include "platform/engine/viewsetup.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
class ModeTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(m_level.Started());
		Host().RunTicks(2);
		m_player = C_BasePlayer::GetLocalPlayer();
		ASSERT_NE(m_player, nullptr);
	}
	void TearDown() override
	{
		if (m_player)
			m_player->m_iObserverMode = 0;
		Engine().m_consoleVisible = false;
		Engine().m_broadcastRelay = false;
		Engine().m_playingDemo = false;
	}
	CQvHost& Host() { return ClientTestHost(); }
	CHostEngineClient& Engine() { return Host().EngineClient(); }
	ClientLevel m_level{"view_demo"};
	C_BasePlayer* m_player = nullptr;
};

TEST_F(ModeTest, KeysGoToTheChatTheSpectatorControlsOrOnToTheGame)
{
	IClientMode* mode = g_pClientMode;
	ASSERT_NE(mode, nullptr);
	struct Row
	{
		const char* what;
		int observerMode;
		bool console;
		int down;
		const char* binding;
		int expected;
		const char* command; // sent to the engine, or null
	} rows[] = {
		{"say, single player: consumed, no chat", 0, false, 1, "say", 0, nullptr},
		{"say on key up: consumed", 0, false, 0, "messagemode", 0, nullptr},
		{"team say", 0, false, 1, "say_team", 0, nullptr},
		{"a trailing space is some other binding", 0, false, 1, "messagemode ", 1, nullptr},
		{"case counts", 0, false, 1, "Say", 1, nullptr},
		{"the console takes everything", 0, true, 1, "say", 1, nullptr},
		{"duck while playing", 0, false, 1, "+duck", 1, nullptr},
		{"duck while observing opens the spectator menu", 4, false, 1, "+duck", 0, nullptr},
		{"attack while observing", 4, false, 1, "+attack", 0, "spec_next"},
		{"attack2 while observing", 4, false, 1, "+attack2", 0, "spec_prev"},
		{"jump while observing", 4, false, 1, "+jump", 0, "spec_mode"},
		{"jump on key up while observing goes on", 4, false, 0, "+jump", 1, nullptr},
		{"a death cam is no observer's", 1, false, 1, "+attack", 1, nullptr},
	};
	for (const Row& row : rows)
	{
		m_player->m_iObserverMode = row.observerMode;
		Engine().m_consoleVisible = row.console;
		const size_t commands = Engine().m_commands.size();
		EXPECT_EQ(mode->KeyInput(row.down, 0, row.binding), row.expected) << row.what;
		if (row.command)
		{
			ASSERT_EQ(Engine().m_commands.size(), commands + 1) << row.what;
			EXPECT_EQ(Engine().m_commands.back(), row.command) << row.what;
		}
		else
		{
			EXPECT_EQ(Engine().m_commands.size(), commands) << row.what;
		}
		EXPECT_EQ(mode->GetMessagePanel(), nullptr) << row.what;
	}
}

TEST_F(ModeTest, TheViewIsTheCamerasWithASaneFieldOfView)
{
	IClientMode* mode = g_pClientMode;
	viewsetup_t view;
	view.fov = 10.0f;
	input->SetCamera(Vector(1, 2, 3), QAngle(4, 5, 6), 60.0f);
	mode->OverrideView(&view);
	EXPECT_EQ(view.origin, Vector(1, 2, 3));
	EXPECT_EQ(view.angles, QAngle(4, 5, 6));
	EXPECT_FLOAT_EQ(view.fov, 60.0f);
	input->SetCamera(Vector(1, 2, 3), QAngle(4, 5, 6), 250.0f);
	mode->OverrideView(&view);
	EXPECT_FLOAT_EQ(view.fov, 75.0f) << "outside 0..200";
	input->ReleaseCamera();
	// Without a camera file's camera or the fixed camera the view stays the player's.
	viewsetup_t own;
	own.origin = Vector(7, 8, 9);
	own.fov = 90.0f;
	mode->OverrideView(&own);
	EXPECT_EQ(own.origin, Vector(7, 8, 9));
	EXPECT_FLOAT_EQ(own.fov, 90.0f);

	// The player's own model draws unless the view looks from its eyes (no chase camera here).
	EXPECT_EQ(mode->ShouldDrawLocalPlayer(m_player), render->GetViewEntity() != m_player->entindex());
	EXPECT_FLOAT_EQ(mode->GetViewModelFOV(), 54.0f);
}

TEST_F(ModeTest, AMenuMessageForAnUnknownPanelReadsOnlyItsNameAndFlag)
{
	std::vector<uint8_t> bytes(4096);
	CBitBufferWriter writer(bytes.data(), static_cast<int>(bytes.size()));
	writer.WriteString("nosuchpanel");
	writer.WriteByte(1);
	writer.WriteByte(2);
	writer.WriteString("key");
	writer.WriteString("value");
	CBitBufferReader reader(bytes.data(), writer.GetNumBytesWritten());
	ClientModeShared::MsgFunc_PANEXMenu(reader);
	EXPECT_EQ(reader.GetNumBitsRead(), static_cast<int>((std::strlen("nosuchpanel") + 1 + 1) * 8));

	// A name longer than its buffer is cut, and the rest of it read past: the flag after it is read right.
	std::vector<uint8_t> longBytes(8192);
	CBitBufferWriter longWriter(longBytes.data(), static_cast<int>(longBytes.size()));
	const std::string longName(3000, 'x');
	longWriter.WriteString(longName.c_str());
	longWriter.WriteByte(1);
	CBitBufferReader longReader(longBytes.data(), longWriter.GetNumBytesWritten());
	ClientModeShared::MsgFunc_PANEXMenu(longReader);
	EXPECT_EQ(longReader.GetNumBitsRead(), static_cast<int>((longName.size() + 2) * 8));
	EXPECT_FALSE(longReader.IsOverflowed());
}

namespace
{
// A viewport panel that keeps the pairs each SetData handed it and shows by its own visibility.
class MenuRecordingPanel : public panex::Panel, public IViewPortPanel
{
public:
	explicit MenuRecordingPanel(const char* name) : panex::Panel(nullptr, name), m_name(name) { SetVisible(false); }
	const char* GetName() override { return m_name.c_str(); }
	void SetData(KeyValues* data) override
	{
		++dataCalls;
		blockName = data->GetNameString();
		pairs.clear();
		for (KeyValues* key = data->GetFirstSubKey(); key; key = key->GetNextKey())
			pairs.emplace_back(key->GetNameString(), key->GetString());
	}
	void Reset() override {}
	void Update() override {}
	bool NeedsUpdate() override { return false; }
	bool TakesInput() override { return false; }
	void ShowPanel(bool state) override
	{
		++shows;
		SetVisible(state);
	}
	panex::PanelHandle GetPanelHandle() override { return panex::Panel::GetPanelHandle(); }
	bool IsVisible() override { return panex::Panel::IsVisible(); }
	void SetParent(panex::PanelHandle parent) override { panex::Panel::SetParent(parent); }

	int dataCalls = 0;
	int shows = 0;
	std::string blockName;
	std::vector<std::pair<std::string, std::string>> pairs;

private:
	std::string m_name;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;
} // namespace

// A known panel: every text is cut to its buffer (2048 bytes for the name, 255 for a key or a
// value, terminator included) and the rest read past, so the texts after it still read right; a
// count beyond the pairs present stops at the message's end, and a pair the end cuts in two is
// dropped. Only the named panel gets the data, and it is shown or hidden by the flag.
TEST_F(ModeTest, AMenuMessageForAKnownPanelCutsItsTextsAndStopsAtTheEnd)
{
	auto* mode = dynamic_cast<ClientModeShared*>(g_pClientMode);
	ASSERT_NE(mode, nullptr);
	CBaseViewport* viewport = mode->GetBaseViewport();
	ASSERT_NE(viewport, nullptr);
	ASSERT_EQ(g_pViewportInterface, viewport);
	// Drops the test's panels and builds the background again, as after a new screen size.
	struct DropPanels
	{
		CBaseViewport* viewport;
		~DropPanels() { viewport->OnScreenSizeChanged(640, 480); }
	} drop{viewport};
	auto* named = new MenuRecordingPanel("menu_test_named");
	auto* other = new MenuRecordingPanel("menu_test_other");
	ASSERT_TRUE(viewport->AddNewPanel(named));
	ASSERT_TRUE(viewport->AddNewPanel(other));

	const std::string value300(300, 'v'), key300(300, 'k');
	const std::string cut254(254, 'v'), keyCut254(254, 'k');
	struct Row
	{
		const char* what;
		bool show;
		int count;
		Pairs sent;
		const char* trailingKey; // a key the message ends after, its value missing; or null
		Pairs expect;
	} rows[] = {
		{"a long value is cut and the next key reads right", true, 2, {{"title", value300}, {"next", "after"}},
		 nullptr, {{"title", cut254}, {"next", "after"}}},
		{"a long key is cut and its value reads right", true, 1, {{key300, "v"}}, nullptr, {{keyCut254, "v"}}},
		{"a count beyond the pairs present stops at the end", true, 9, {{"a", "1"}, {"b", "2"}}, nullptr,
		 {{"a", "1"}, {"b", "2"}}},
		{"a pair the end cuts in two is dropped", false, 3, {{"a", "1"}}, "b", {{"a", "1"}}},
	};
	for (const Row& row : rows)
	{
		std::vector<uint8_t> bytes(8192);
		CBitBufferWriter writer(bytes.data(), static_cast<int>(bytes.size()));
		writer.WriteString(named->GetName());
		writer.WriteByte(row.show ? 1 : 0);
		writer.WriteByte(row.count);
		for (const auto& pair : row.sent)
		{
			writer.WriteString(pair.first.c_str());
			writer.WriteString(pair.second.c_str());
		}
		if (row.trailingKey)
			writer.WriteString(row.trailingKey);
		ASSERT_FALSE(writer.IsOverflowed()) << row.what;

		named->dataCalls = named->shows = 0;
		named->pairs.clear();
		named->SetVisible(!row.show);
		CBitBufferReader reader(bytes.data(), writer.GetNumBytesWritten());
		ClientModeShared::MsgFunc_PANEXMenu(reader);
		EXPECT_EQ(named->dataCalls, 1) << row.what;
		EXPECT_EQ(named->blockName, "data") << row.what;
		EXPECT_EQ(named->pairs, row.expect) << row.what;
		EXPECT_EQ(named->shows, 1) << row.what;
		EXPECT_EQ(named->IsVisible(), row.show) << row.what;
		if (!row.trailingKey)
		{
			EXPECT_EQ(reader.GetNumBitsRead(), writer.GetNumBitsWritten()) << row.what << ": every byte read";
			EXPECT_FALSE(reader.IsOverflowed()) << row.what;
		}
	}
	EXPECT_EQ(other->dataCalls, 0) << "another panel hears nothing";
	EXPECT_EQ(other->shows, 0);
	EXPECT_FALSE(other->IsVisible());

	// A count of 0 hands the panel no block, but still shows it.
	std::vector<uint8_t> bytes(64);
	CBitBufferWriter writer(bytes.data(), static_cast<int>(bytes.size()));
	writer.WriteString(named->GetName());
	writer.WriteByte(1);
	writer.WriteByte(0);
	named->dataCalls = 0;
	named->SetVisible(false);
	CBitBufferReader reader(bytes.data(), writer.GetNumBytesWritten());
	ClientModeShared::MsgFunc_PANEXMenu(reader);
	EXPECT_EQ(named->dataCalls, 0);
	EXPECT_TRUE(named->IsVisible());
}

TEST_F(ModeTest, EnablingHidesTheCursorAndShowsTheViewport)
{
	auto* mode = dynamic_cast<ClientModeShared*>(g_pClientMode);
	ASSERT_NE(mode, nullptr);
	panex::Panel* viewport = mode->GetViewport();
	ASSERT_NE(viewport, nullptr);
	CGuiSurface& surface = Host().Gui().Surface();
	const panex::HCursor before = surface.CurrentCursor();
	surface.SetCursor(2);
	viewport->SetCursor(2);
	mode->Disable();
	EXPECT_FALSE(viewport->IsVisible());
	mode->Enable();
	EXPECT_TRUE(viewport->IsVisible());
	EXPECT_EQ(surface.CurrentCursor(), 1) << "the toolkit's code for no cursor";
	EXPECT_EQ(viewport->GetCursor(), 1);
	// It asks for the focus, but takes no keys: they stay the game's bindings'.
	EXPECT_NE(Host().Gui().Input().GetFocus(), viewport->GetPanelHandle());
	surface.SetCursor(before);
}

TEST_F(ModeTest, ReloadingTheSchemeMakesTheScreensReadTheirLayoutsAgain)
{
	qv::ScratchGame scratch;
	auto layout = [&](const char* control)
	{
		scratch.Write("resource/ui/mode_test_screen.res",
					  std::string("\"resource/ui/mode_test_screen.res\" { \"") + control + "\" { \"ControlName\" " +
						  "\"Label\" \"fieldName\" \"" + control + "\" \"wide\" \"40\" \"tall\" \"10\" } }");
	};
	layout("First");
	HostFileSystem().AddSearchPath(scratch.Path().c_str(), "GAME", true);
	// A screen made now shows the layout the file held when a screen first read it.
	auto made = [&](const char* control)
	{
		KeyValues* keys = new KeyValues("screen");
		keys->SetString("resfile", "resource/ui/mode_test_screen.res");
		auto* panel = new CPanexScreenPanel(nullptr, "screen");
		PanexScreenInitData_t init;
		const bool ok = panel->Init(keys, &init);
		const bool found = panel->FindChildByName(control) != nullptr;
		delete panel;
		keys->deleteThis();
		return ok && found;
	};
	EXPECT_TRUE(made("First"));
	layout("Second");
	EXPECT_TRUE(made("First")) << "kept from the first read";
	{
		qv::LogCapture quiet;
		g_pClientMode->ReloadScheme();
	}
	EXPECT_TRUE(made("Second")) << "read again after the reload";
	HostFileSystem().RemoveSearchPath(scratch.Path().c_str(), "GAME");
	FlushScreenResourceCache();
}

class NewMapListener final : public IGameEventListener2
{
public:
	void FireGameEvent(IGameEvent* event) override { maps.push_back(event->GetString("mapname")); }
	std::vector<std::string> maps;
};

TEST_F(ModeTest, LevelStartTellsTheNewMapsName)
{
	NewMapListener listener;
	ASSERT_TRUE(gameeventmanager->AddListener(&listener, "game_newmap", false));
	g_pClientMode->LevelInit("pool_demo");
	gameeventmanager->RemoveListener(&listener);
	ASSERT_EQ(listener.maps.size(), 1u);
	EXPECT_EQ(listener.maps[0], "pool_demo");
}

// --- the relay viewer's camera ---

IGameEvent* Event(const char* name) { return gameeventmanager->CreateEvent(name); }

TEST_F(ModeTest, RelayEventsCountOnlyOnARelayStream)
{
	C_KRTVCamera& camera = *KRTVCamera();
	camera.ResetState();
	IGameEvent* fixed = Event("krtv_fixed");
	ASSERT_NE(fixed, nullptr);
	fixed->SetInt("posx", 10);
	fixed->SetInt("posy", 20);
	fixed->SetInt("posz", 30);
	fixed->SetInt("theta", 15);
	fixed->SetInt("phi", 90);
	fixed->SetInt("target", 0);
	camera.FireGameEvent(fixed);
	EXPECT_EQ(camera.m_vecCameraOrigin, Vector(0, 0, 0)) << "no relay stream: ignored";

	Engine().m_broadcastRelay = true;
	camera.FireGameEvent(fixed);
	Vector origin;
	QAngle angles;
	float fov = 1.0f;
	camera.ComputeView(origin, angles, fov);
	EXPECT_EQ(origin, Vector(10, 20, 30));
	EXPECT_EQ(angles, QAngle(15, 90, 0));
	EXPECT_FLOAT_EQ(fov, 90.0f);

	// With a target the event's angles show first, the aim from the next view on.
	fixed->SetInt("target", m_player->entindex());
	camera.FireGameEvent(fixed);
	camera.ComputeView(origin, angles, fov);
	EXPECT_EQ(angles, QAngle(15, 90, 0));
	camera.ComputeView(origin, angles, fov);
	QAngle aim;
	VectorToAngles(m_player->GetAbsOrigin() - Vector(10, 20, 30), aim);
	EXPECT_NEAR(angles.x, aim.x, 0.01f);
	EXPECT_NEAR(angles.y, aim.y, 0.01f);
	gameeventmanager->FreeEvent(fixed);

	// A cameraman event that is not active roams without one; the two idle events change nothing.
	IGameEvent* cameraman = Event("krtv_cameraman");
	ASSERT_NE(cameraman, nullptr);
	cameraman->SetBool("active", false);
	cameraman->SetInt("index", 1);
	camera.FireGameEvent(cameraman);
	EXPECT_EQ(camera.m_iMode, KRTV_CAM_ROAMING);
	EXPECT_EQ(camera.m_iCameramanIndex, 0);
	gameeventmanager->FreeEvent(cameraman);
	const C_KRTVCamera before = camera;
	for (const char* name : {"krtv_fov", "krtv_inertia"})
	{
		IGameEvent* idle = Event(name);
		ASSERT_NE(idle, nullptr) << name;
		camera.FireGameEvent(idle);
		gameeventmanager->FreeEvent(idle);
		EXPECT_EQ(camera.m_iMode, before.m_iMode) << name;
		EXPECT_EQ(camera.m_flFieldOfView, before.m_flFieldOfView) << name;
		EXPECT_EQ(camera.m_flAngleInertia, before.m_flAngleInertia) << name;
	}
	camera.ResetState();
}

// Watching a relay stream, the local player observes as the director's camera does: its mode and
// target, which the client mode's spectator keys then follow. Off the stream, its own.
TEST_F(ModeTest, ARelayViewerObservesThroughTheDirectorsCamera)
{
	C_KRTVCamera& camera = *KRTVCamera();
	camera.ResetState();
	Engine().m_broadcastRelay = true;
	IGameEvent* chase = Event("krtv_chase");
	ASSERT_NE(chase, nullptr);
	chase->SetInt("target1", m_player->entindex());
	chase->SetInt("target2", 0);
	camera.FireGameEvent(chase);
	gameeventmanager->FreeEvent(chase);
	EXPECT_EQ(m_player->GetObserverMode(), KRTV_CAM_CHASE);
	EXPECT_EQ(m_player->GetObserverTarget(), m_player);
	EXPECT_EQ(m_player->m_iObserverMode, 0) << "its own mode stays as the server sent it";
	const size_t commands = Engine().m_commands.size();
	EXPECT_EQ(g_pClientMode->KeyInput(1, 0, "+attack"), 0) << "a spectator's key";
	ASSERT_EQ(Engine().m_commands.size(), commands + 1);
	EXPECT_EQ(Engine().m_commands.back(), "spec_next");

	// A cameraman who is the viewer himself answers with his own mode.
	IGameEvent* cameraman = Event("krtv_cameraman");
	ASSERT_NE(cameraman, nullptr);
	cameraman->SetBool("active", true);
	cameraman->SetInt("index", m_player->entindex());
	camera.FireGameEvent(cameraman);
	gameeventmanager->FreeEvent(cameraman);
	EXPECT_EQ(m_player->GetObserverMode(), 0);

	camera.ResetState();
	Engine().m_broadcastRelay = false;
	EXPECT_EQ(m_player->GetObserverMode(), 0);
	EXPECT_EQ(m_player->GetObserverTarget(), nullptr);
}

TEST_F(ModeTest, TheChaseCameraClimbsOverAWallBehindAndRegainsItsDistance)
{
	C_KRTVCamera& camera = *KRTVCamera();
	camera.ResetState();
	camera.m_iMode = KRTV_CAM_CHASE;
	camera.m_iPrimaryTarget = m_player->entindex();
	camera.m_flAngleInertia = 100.0f; // no easing: the angles are the aim at once
	camera.m_flChaseHeight = 40.0f;	  // clear of the floor
	const Vector pivot = m_player->GetRenderOrigin() + Vector(0, 0, 40);
	const float yaw = m_player->EyeAngles().y;
	Vector forward;
	AnglesToVectors(QAngle(0, yaw, 0), &forward, nullptr, nullptr);
	ClientGlobals* globals = g_engineGlobals;
	const float savedFrameTime = globals->frametime;

	// Nothing behind: the full distance, and a shortened one grows back at 32 units a second.
	Vector origin;
	QAngle angles;
	float fov = 90.0f;
	camera.ComputeView(origin, angles, fov);
	EXPECT_NEAR((origin - (pivot - forward * 96.0f)).Length(), 0.0f, 0.05f);
	camera.m_flCurrentDistance = 40.0f;
	globals->frametime = 0.5f;
	camera.ComputeView(origin, angles, fov);
	EXPECT_FLOAT_EQ(camera.m_flCurrentDistance, 56.0f);
	globals->frametime = 10.0f;
	camera.ComputeView(origin, angles, fov);
	EXPECT_FLOAT_EQ(camera.m_flCurrentDistance, 96.0f);

	// A wall whose face the camera's box meets 20 units behind the pivot, tall enough for every rise.
	const Vector face = pivot - forward * 26.0f;
	const Vector side(-forward.y, forward.x, 0.0f);
	Vector a = face - forward * 8.0f - side * 200.0f, b = face + side * 200.0f;
	Vector mins(std::fmin(a.x, b.x), std::fmin(a.y, b.y), pivot.z - 100.0f);
	Vector maxs(std::fmax(a.x, b.x), std::fmax(a.y, b.y), pivot.z + 400.0f);
	Host().EngineTrace().AddWorldBox(mins, maxs, 1);
	globals->frametime = 0.0f;
	camera.ComputeView(origin, angles, fov);
	// Three sweeps: the first two hit below 48 and rise 24 each, the third's hit is taken.
	const float third = 20.0f / 96.0f * std::sqrt(96.0f * 96.0f + 48.0f * 48.0f);
	EXPECT_NEAR(camera.m_flCurrentDistance, third, 0.5f);
	EXPECT_NEAR(origin.z - pivot.z, 10.0f, 0.5f);

	// In free look (a relay demo playing) one sweep is made and its hit taken even below 48; the pivot
	// is the eye then.
	Engine().m_playingDemo = true;
	Engine().m_viewAngles = QAngle(0, yaw, 0);
	camera.m_flCurrentDistance = 96.0f;
	camera.ComputeView(origin, angles, fov);
	EXPECT_NEAR(camera.m_flCurrentDistance, 20.0f, 0.5f);
	EXPECT_NEAR(origin.z, m_player->GetRenderOrigin().z + 64.0f, 0.5f);
	globals->frametime = savedFrameTime;
	camera.ResetState();
}

// The in-eye view is the watched player's, but it leaves the fixed camera's origin and field of
// view as they were: switching back to the fixed view shows them, not the player's.
TEST_F(ModeTest, AnInEyeViewLeavesTheFixedCamerasOriginAndFieldOfView)
{
	C_KRTVCamera& camera = *KRTVCamera();
	camera.ResetState();
	const int savedFov = m_player->m_Local.m_iFOV;
	m_player->m_Local.m_iFOV = 50;
	m_player->m_Local.m_iFOVStart = 50;
	camera.ChangeMode(KRTV_CAM_IN_EYE);
	camera.m_iPrimaryTarget = m_player->entindex();
	Vector origin;
	QAngle angles;
	float fov = 1.0f;
	camera.ComputeView(origin, angles, fov);
	EXPECT_FLOAT_EQ(fov, 50.0f);
	EXPECT_NEAR(origin.z, m_player->GetAbsOrigin().z + 64.0f, 0.01f);
	EXPECT_EQ(camera.m_angCameraAngles, m_player->EyeAngles());

	camera.m_iPrimaryTarget = 0;
	camera.ChangeMode(KRTV_CAM_FIXED);
	camera.ComputeView(origin, angles, fov);
	EXPECT_EQ(origin, Vector(0, 0, 0)) << "the fixed camera's own origin";
	EXPECT_FLOAT_EQ(fov, 90.0f) << "the fixed camera's own field of view";
	EXPECT_EQ(angles, m_player->EyeAngles()) << "the angles are the last in-eye view's";
	m_player->m_Local.m_iFOV = savedFov;
	m_player->m_Local.m_iFOVStart = savedFov;
	camera.ResetState();
}

// Watching a relay recording in eye, the eye stands at the rules' eye height above the target:
// a recording carries no view offset for anyone but the viewer.
TEST_F(ModeTest, ARelayRecordingsInEyeViewStandsAtTheRulesEyeHeight)
{
	C_KRTVCamera& camera = *KRTVCamera();
	camera.ResetState();
	camera.ChangeMode(KRTV_CAM_IN_EYE);
	camera.m_iPrimaryTarget = m_player->entindex();
	const Vector offset = m_player->GetViewOffset();
	m_player->SetViewOffset(Vector(0, 0, 0)); // as a remote player's, never received
	Vector origin;
	QAngle angles;
	float fov = 90.0f;
	for (bool recording : {false, true})
	{
		Engine().m_broadcastRelay = true;
		Engine().m_playingDemo = recording;
		ASSERT_EQ(m_player->GetObserverMode(), KRTV_CAM_IN_EYE);
		ASSERT_EQ(m_player->GetObserverTarget(), m_player);
		m_player->CalcObserverView(origin, angles, fov);
		EXPECT_NEAR(origin.z - m_player->GetAbsOrigin().z, recording ? 64.0f : 0.0f, 0.01f) << recording;
	}
	m_player->SetViewOffset(offset);
	camera.ResetState();
}

// The player's own rules as an entity: no shadow of its own, and player clips block it.
TEST_F(ModeTest, ThePlayerCastsNoShadowAndMeetsPlayerClips)
{
	EXPECT_EQ(m_player->GetShadowCastType(), SHADOW_CAST_NONE);
	EXPECT_EQ(m_player->PhysicsSolidMaskForEntity(), 0x201400Bu);
	EXPECT_NE(m_player->PhysicsSolidMaskForEntity() & 0x10000u, 0u) << "player clip";
}

TEST_F(ModeTest, CyclingAndNamingTargets)
{
	C_KRTVCamera& camera = *KRTVCamera();
	camera.ResetState();
	const int maxClients = engine->GetMaxClients();
	// From the highest index forwards: round to 1, the one player who plays.
	camera.m_iPrimaryTarget = maxClients;
	camera.CycleTarget(false);
	EXPECT_EQ(camera.m_iPrimaryTarget, 1);
	camera.m_iPrimaryTarget = 0;
	camera.CycleTarget(true);
	EXPECT_EQ(camera.m_iPrimaryTarget, 1);
	// Only observers: back at the start.
	m_player->m_iObserverMode = 4;
	camera.m_iPrimaryTarget = 1;
	camera.CycleTarget(false);
	EXPECT_EQ(camera.m_iPrimaryTarget, 1);
	m_player->m_iObserverMode = 0;

	camera.m_iPrimaryTarget = 0;
	camera.TargetPlayerByName("nobody");
	EXPECT_EQ(camera.m_iPrimaryTarget, 0);
	camera.TargetPlayerByName("pLAYER");
	EXPECT_EQ(camera.m_iPrimaryTarget, 1) << "names match in any letter case";
	camera.ResetState();
}

// --- the scripted intro's record ---

class IntroTest : public ModeTest
{
protected:
	C_ScriptIntro* Make()
	{
		auto* intro = new C_ScriptIntro;
		m_made.push_back(intro);
		return intro;
	}
	void TearDown() override
	{
		for (C_ScriptIntro* intro : m_made)
			delete intro;
		g_pScriptIntroData = nullptr;
		ModeTest::TearDown();
	}
	float Now() const { return g_engineGlobals->curtime; }
	std::vector<C_ScriptIntro*> m_made;
};

TEST_F(IntroTest, TheRecordFollowsTheServersSettings)
{
	C_ScriptIntro* intro = Make();
	intro->m_bActive = true;
	intro->PostDataUpdate(UPDATE_KIND_CREATED);
	EXPECT_EQ(g_pScriptIntroData, &intro->m_IntroData);
	EXPECT_FALSE(intro->m_IntroData.m_bDrawSecondaryView) << "a camera at the origin draws no world";
	EXPECT_TRUE(intro->m_IntroData.m_bDrawPrimaryView);
	ASSERT_EQ(intro->m_IntroData.m_BlendModes.size(), 1u);
	intro->m_vecCameraView = Vector(1, 0, 0);
	intro->PostDataUpdate(UPDATE_KIND_CHANGED);
	EXPECT_TRUE(intro->m_IntroData.m_bDrawSecondaryView);

	// A blend window under way: two entries, cross-fading; past it, the second alone at full weight.
	intro->m_iBlendMode = 1;
	intro->m_iNextBlendMode = 3;
	intro->m_flBlendStartTime = Now();
	intro->m_flNextBlendTime = Now() + 2.0f;
	intro->PostDataUpdate(UPDATE_KIND_CHANGED);
	ASSERT_EQ(intro->m_IntroData.m_BlendModes.size(), 2u);
	const float start = Now();
	g_engineGlobals->curtime = start + 0.5f;
	intro->ClientThink();
	EXPECT_FLOAT_EQ(intro->m_IntroData.m_BlendModes[0].weight, 0.75f);
	EXPECT_FLOAT_EQ(intro->m_IntroData.m_BlendModes[1].weight, 0.25f);
	g_engineGlobals->curtime = start + 3.0f;
	intro->ClientThink();
	ASSERT_EQ(intro->m_IntroData.m_BlendModes.size(), 1u);
	EXPECT_EQ(intro->m_IntroData.m_BlendModes[0].mode, 3);
	EXPECT_FLOAT_EQ(intro->m_IntroData.m_BlendModes[0].weight, 1.0f);
	// The window in the past at the update: one entry, which keeps weight 1.
	intro->PostDataUpdate(UPDATE_KIND_CHANGED);
	intro->ClientThink();
	ASSERT_EQ(intro->m_IntroData.m_BlendModes.size(), 1u);
	EXPECT_FLOAT_EQ(intro->m_IntroData.m_BlendModes[0].weight, 1.0f);
	g_engineGlobals->curtime = start;

	// The last to publish wins; any intro's destruction clears the pointer.
	C_ScriptIntro* second = Make();
	second->m_bActive = true;
	second->PostDataUpdate(UPDATE_KIND_CREATED);
	EXPECT_EQ(g_pScriptIntroData, &second->m_IntroData);
	intro->m_bActive = false;
	intro->PostDataUpdate(UPDATE_KIND_CHANGED);
	EXPECT_EQ(g_pScriptIntroData, &second->m_IntroData) << "withdrawing another's record leaves it";
	m_made.erase(m_made.begin());
	delete intro;
	EXPECT_EQ(g_pScriptIntroData, nullptr);
}

TEST_F(IntroTest, FadesAndTheFieldOfViewGlide)
{
	C_ScriptIntro* intro = Make();
	const float start = Now();
	// A fade of duration 0 is over in 0.01 s.
	intro->m_flFadeAlpha = 200.0f;
	intro->PostDataUpdate(UPDATE_KIND_CREATED);
	EXPECT_FLOAT_EQ(intro->m_flFadeDuration, 0.01f);
	g_engineGlobals->curtime = start + 0.01f;
	intro->ClientThink();
	EXPECT_FLOAT_EQ(intro->m_IntroData.m_flCurrentFadeAlpha, 200.0f);
	// A second fade starts from where the first got to.
	intro->m_flFadeAlpha = 0.0f;
	intro->m_flFadeDuration = 2.0f;
	intro->PostDataUpdate(UPDATE_KIND_CHANGED);
	g_engineGlobals->curtime = start + 1.01f;
	intro->ClientThink();
	EXPECT_NEAR(intro->m_IntroData.m_flCurrentFadeAlpha, 100.0f, 0.01f);
	intro->m_flFadeAlpha = 255.0f;
	intro->PostDataUpdate(UPDATE_KIND_CHANGED);
	EXPECT_NEAR(intro->m_flFadeStartAlpha, 100.0f, 0.01f);

	// The glide starts from the player's field of view while the record has none.
	RecvProxyInput data;
	data.m_Value.m_Float = start + 3.0f;
	RecvProxy_ScriptIntroFOVBlendTime(&data, intro, &intro->m_flNextFOVBlendTime);
	EXPECT_EQ(intro->m_iStartFOV, static_cast<int>(m_player->GetFOV()));
	intro->m_IntroData.m_flCameraFOV = 40.0f;
	data.m_Value.m_Float = start + 4.0f;
	RecvProxy_ScriptIntroFOVBlendTime(&data, intro, &intro->m_flNextFOVBlendTime);
	EXPECT_EQ(intro->m_iStartFOV, 40);
	intro->m_iNextFOV = 60;
	intro->m_flFOVBlendStartTime = start + 2.0f;
	g_engineGlobals->curtime = start + 3.0f;
	intro->ClientThink();
	EXPECT_FLOAT_EQ(intro->m_IntroData.m_flCameraFOV, 50.0f);
	g_engineGlobals->curtime = start;
}
} // namespace
