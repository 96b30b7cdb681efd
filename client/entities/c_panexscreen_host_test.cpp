// In-world screens under the host: which screen a look finds, what a screen
// panel needs to be made, and the button release a screen sends when it loses
// the player's focus.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/mathlib.h"
#include "client/entities/c_panexscreen.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_materials.h"
#include "client/panex/button.h"
#include "client/panex/label.h"
#include "client/panex/toolkit.h"
#include "client/player/c_baseplayer.h"
#include "client/view/client_panels_test_util.h"
#include "client/view/clientthinklist.h"
#include "client/view/panelmetaclassmgr.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/panex/iinput.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
// A screen panel that keeps the commands its buttons send it.
class CommandRecordingScreenPanel final : public CPanexScreenPanel
{
public:
	CommandRecordingScreenPanel(panex::Panel* parent, const char* name) : CPanexScreenPanel(parent, name) {}
	void OnCommand(const char* command) override { commands.emplace_back(command); }
	std::vector<std::string> commands;
};
CPanelFactory<CommandRecordingScreenPanel, PanexScreenInitData_t> g_RecordingScreenFactory("recording_screen_panel");

// The tests' own meta classes: a plain screen panel without a layout, and one that keeps its commands.
void LoadTestScreenDefinitions()
{
	static bool loaded = false;
	if (loaded)
		return;
	WriteGameFile("scripts/test_panex_screens.txt", R"(
"plain_terminal" { "type" "panex_screen_panel" }
"small_terminal" { "type" "panex_screen_panel" "pixelswide" "64" "pixelshigh" "32" }
"recording_terminal" { "type" "recording_screen_panel" }
)");
	PanelMetaClassMgr()->LoadDefinitionFile("scripts/test_panex_screens.txt");
	loaded = true;
}

// Screens 64 wide and 48 high whose faces look down -x, toward a viewer standing at -x.
class ClientScreens : public ::testing::Test
{
protected:
	void TearDown() override
	{
		for (C_BaseEntity* entity : m_entities)
			entity->Release();
	}
	C_PanexScreen* Screen(float x, int flags = PANEX_SCREEN_ACTIVE)
	{
		auto* screen = new C_PanexScreen;
		screen->InitializeAsClientEntity(nullptr, 0);
		screen->m_flWidth = 64.0f;
		screen->m_flHeight = 48.0f;
		screen->m_fScreenFlags = flags;
		// Facing -x, turned on its side (its rows run up the world's z), its middle on the x axis.
		const QAngle angles(90, 180, 0);
		Vector forward, right, up;
		AnglesToVectors(angles, &forward, &right, &up);
		screen->SetAbsAngles(angles);
		screen->SetAbsOrigin(Vector(x, 0, 0) - forward * 32.0f + right * 24.0f);
		// Filed in the partition as a networked screen is once its first update is in.
		screen->EnterPartitionList();
		screen->CollisionProp()->SetCollisionBounds(Vector(-64, -64, -64), Vector(64, 64, 64));
		m_entities.push_back(screen);
		return screen;
	}
	C_BaseEntity* Owner(int team)
	{
		auto* owner = new C_BaseEntity;
		owner->InitializeAsClientEntity(nullptr, 0);
		owner->m_iTeamNum = team;
		m_entities.push_back(owner);
		return owner;
	}

	// The local player's eyes a couple of ticks into the level, looking along +x.
	static Vector LocalEye(CQvHost& host)
	{
		host.RunTicks(2);
		C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
		EXPECT_NE(player, nullptr);
		if (!player)
			return Vector(0, 0, 0);
		player->SetEyeAngles(QAngle(0, 0, 0));
		return player->EyePosition();
	}
	// The screen makes its panel of that meta class, as a name from the server makes it.
	template <class PanelType> static PanelType* MakePanel(C_PanexScreen* screen, const char* metaClass)
	{
		LoadTestScreenDefinitions();
		screen->CreateScreenPanel(metaClass);
		auto* panel = dynamic_cast<PanelType*>(screen->GetPanel());
		EXPECT_NE(panel, nullptr) << metaClass;
		return panel;
	}

	std::vector<C_BaseEntity*> m_entities;
};
} // namespace

TEST_F(ClientScreens, ALookFindsTheNearestUsableScreenInFront)
{
	ClientTestHost();
	C_PanexScreen* screen = Screen(0.0f);
	{
		Vector up;
		AnglesToVectors(screen->GetAbsAngles(), nullptr, nullptr, &up);
		ASSERT_LT(up.x, -0.99f) << "the fixture's screen faces -x";
	}
	struct Row
	{
		Vector eye;
		QAngle look;
		int team;
		bool found;
		const char* what;
	} rows[] = {
		{Vector(-40, 0, 0), QAngle(0, 0, 0), 0, true, "straight at its middle"},
		{Vector(-40, 0, 28), QAngle(0, 0, 0), 0, true, "near its lower edge"},
		{Vector(-40, 0, 36), QAngle(0, 0, 0), 0, false, "past its lower edge"},
		{Vector(-40, 40, 0), QAngle(0, 0, 0), 0, false, "past its side"},
		{Vector(40, 0, 0), QAngle(0, 180, 0), 0, false, "from behind"},
		{Vector(-90, 0, 0), QAngle(0, 0, 0), 0, false, "more than 80 units in front"},
		{Vector(-40, 0, 0), QAngle(0, 180, 0), 0, false, "looking away"},
	};
	for (const Row& row : rows)
		EXPECT_EQ(FindNearbyScreen(row.eye, row.look, row.team) == screen, row.found) << row.what;

	// Only the owner's team finds a team screen; without an owner every team does.
	screen->m_fScreenFlags |= PANEX_SCREEN_VISIBLE_TO_TEAMMATES;
	EXPECT_EQ(FindNearbyScreen(Vector(-40, 0, 0), QAngle(0, 0, 0), 2), screen) << "no owner";
	screen->m_hOwnerEntity = Owner(3)->GetRefEHandle();
	EXPECT_EQ(FindNearbyScreen(Vector(-40, 0, 0), QAngle(0, 0, 0), 2), nullptr);
	EXPECT_EQ(FindNearbyScreen(Vector(-40, 0, 0), QAngle(0, 0, 0), 3), screen);
	EXPECT_EQ(FindNearbyScreen(Vector(-40, 0, 0), QAngle(0, 0, 0), 0), screen) << "no team asks nothing";

	// An inactive screen, or one that takes no input, is passed over.
	screen->m_fScreenFlags &= ~PANEX_SCREEN_ACTIVE;
	EXPECT_EQ(FindNearbyScreen(Vector(-40, 0, 0), QAngle(0, 0, 0), 3), nullptr);
}

TEST_F(ClientScreens, OfTwoOverlappingScreensTheNearerWins)
{
	ClientTestHost();
	C_PanexScreen* far = Screen(10.0f);
	C_PanexScreen* near = Screen(0.0f);
	C_PanexScreen* farther = Screen(20.0f);
	EXPECT_EQ(FindNearbyScreen(Vector(-40, 0, 0), QAngle(0, 0, 0), 0), near);
	near->SetAcceptsInput(false);
	EXPECT_EQ(FindNearbyScreen(Vector(-40, 0, 0), QAngle(0, 0, 0), 0), far);
	(void)farther;
}

// The screen's holder keeps one panel, made by meta-class name: a new name releases the old panel first,
// and the pixel size is the new panel's, 0 when the name makes none.
TEST_F(ClientScreens, AScreenHoldsOnePanelOfTheNamedMetaClass)
{
	ClientTestHost();
	C_PanexScreen* screen = Screen(0.0f);
	auto* plain = MakePanel<CPanexScreenPanel>(screen, "plain_terminal");
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(screen->m_nPixelWidth, 240);
	EXPECT_EQ(screen->m_nPixelHeight, 160);
	EXPECT_EQ(plain->m_hEntity.ToInt(), screen->GetRefEHandle().ToInt()) << "made with the screen as its data";
	auto* small = MakePanel<CPanexScreenPanel>(screen, "small_terminal");
	ASSERT_NE(small, nullptr);
	EXPECT_EQ(screen->GetPanel(), small);
	EXPECT_EQ(screen->m_nPixelWidth, 64);
	EXPECT_EQ(screen->m_nPixelHeight, 32);
	screen->CreateScreenPanel("no_such_terminal");
	EXPECT_EQ(screen->GetPanel(), nullptr);
	EXPECT_EQ(screen->m_nPixelWidth, 0);
	EXPECT_EQ(screen->m_nPixelHeight, 0);
	screen->CreateScreenPanel(nullptr);
	EXPECT_EQ(screen->GetPanel(), nullptr) << "a name the string table lacks makes nothing";
}

TEST_F(ClientScreens, APanelTypeNeedsASizeAndItsLayoutFile)
{
	ClientTestHost();
	C_PanexScreen* screen = Screen(0.0f);
	struct Row
	{
		const char* keys;
		bool made;
		bool acceptsInput;
	} rows[] = {
		{"\"type\" \"panex_screen_panel\"", true, true},
		{"\"pixelswide\" \"0\"", false, true},
		{"\"pixelshigh\" \"-4\"", false, true},
		{"\"acceptsinput\" \"0\"", true, false},
		// A layout that does not load lays nothing out; the panel is made all the same.
		{"\"resfile\" \"resource/no_such_screen.res\"", true, true},
		{"\"resfile\" \"../outside.res\"", true, true},
	};
	for (const Row& row : rows)
	{
		screen->SetAcceptsInput(true);
		KeyValues* keys = new KeyValues("screen");
		keys->LoadFromBuffer("test", (std::string("\"screen\" { ") + row.keys + " }").c_str());
		auto* panel = new CPanexScreenPanel(nullptr, "screen");
		PanexScreenInitData_t init;
		init.m_pEntity = screen;
		qv::LogCapture log;
		EXPECT_EQ(panel->Init(keys, &init), row.made) << row.keys;
		EXPECT_EQ(screen->AcceptsInput(), row.acceptsInput) << row.keys;
		if (row.made)
		{
			int wide = 0, tall = 0;
			panel->GetSize(wide, tall);
			EXPECT_EQ(wide, 240);
			EXPECT_EQ(tall, 160);
			EXPECT_EQ(panel->m_hEntity.ToInt(), screen->GetRefEHandle().ToInt());
		}
		delete panel;
		keys->deleteThis();
	}
	FlushScreenResourceCache();
}

TEST_F(ClientScreens, ALostScreenReleasesTheLeftButtonOnceAndStopsThinking)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level;
	const Vector eye = LocalEye(host);
	C_PanexScreen* screen = Screen(0.0f);
	screen->SetAbsOrigin(screen->GetAbsOrigin() + eye + Vector(30, 0, 0));
	CPanexScreenPanel* panel = MakePanel<CPanexScreenPanel>(screen, "plain_terminal");
	ASSERT_NE(panel, nullptr);
	EXPECT_EQ(screen->m_nPixelWidth, 240);

	ActivateScreenInput(screen);
	SetScreenButtonState(screen, 0x1);
	screen->ClientThink();
	EXPECT_TRUE(panex::GetInput()->IsMouseDown(static_cast<panex::MouseCode>(0))) << "pressed";
	EXPECT_EQ(screen->m_nOldPx, 120) << "the middle of the panel";
	EXPECT_EQ(screen->m_nOldPy, 80);

	// Drawn, its overlay quad covers the rectangle exactly.
	SetMainViewOrigin(eye);
	BeginCurrentView(VIEW_ID_MAIN, eye, QAngle(0, 0, 0));
	CHostMaterialSystem& record = host.Materials();
	record.BeginFrame(record.Frame() + 1);
	EXPECT_EQ(screen->DrawModel(1), 1);
	ASSERT_EQ(record.Draws().size(), 1u);
	const HostMeshDraw& overlay = record.Draws()[0];
	EXPECT_EQ(overlay.material, "engine/writez");
	ASSERT_EQ(overlay.vertices.size(), 4u);
	Vector upperLeft, upperRight, lowerLeft;
	screen->ComputeEdges(&upperLeft, &upperRight, &lowerLeft);
	const Vector corners[4] = {upperLeft, upperRight, upperRight + (lowerLeft - upperLeft), lowerLeft};
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR((overlay.vertices[i].position - corners[i]).Length(), 0.0f, 1e-3f) << "corner " << i;
	// The panel itself goes to the surface on the same rectangle, pixel by pixel.
	CGuiSurface& surface = host.Gui().Surface();
	ASSERT_EQ(surface.WorldPanels().size(), 1u);
	const CGuiWorldPanelDraw& drawn = surface.WorldPanels()[0];
	EXPECT_EQ(drawn.panel, panel->GetPanelHandle());
	EXPECT_EQ(drawn.pixelWide, 240);
	EXPECT_EQ(drawn.pixelTall, 160);
	EXPECT_FLOAT_EQ(drawn.worldWide, 64.0f);
	EXPECT_FLOAT_EQ(drawn.worldTall, 48.0f);
	EXPECT_NEAR((CGuiSurface::WorldPoint(drawn, 0, 0) - upperLeft).Length(), 0.0f, 1e-3f);
	EXPECT_NEAR((CGuiSurface::WorldPoint(drawn, 240, 160) - corners[2]).Length(), 0.0f, 1e-3f);
	surface.BeginWorldFrame();
	// Seen from behind by the view being drawn it draws nothing, wherever the main view is.
	BeginCurrentView(VIEW_ID_MAIN, eye + Vector(60, 0, 0), QAngle(0, 180, 0));
	EXPECT_EQ(screen->DrawModel(1), 0);
	EXPECT_TRUE(surface.WorldPanels().empty());
	EndCurrentView();

	SetScreenButtonState(screen, 0x1);
	DeactivateScreenInput(screen);
	screen->ClientThink();
	EXPECT_FALSE(panex::GetInput()->IsMouseDown(static_cast<panex::MouseCode>(0))) << "released on losing focus";
	EXPECT_FALSE(screen->m_bLoseThinkNextFrame);
	const unsigned short think = screen->GetThinkHandle();
	EXPECT_TRUE(think == 0xFFFF || ClientThinkList()->NextThinkTime(think) == CLIENT_THINK_NEVER) << "thinking stops";
	// The level's end takes its entities along: these go first.
	TearDown();
	m_entities.clear();
}

// A picture of a screen seen from a little to its left: build/bin/shots/client_world_screen.png.
// The panel's blue face with its white title lies on the screen's rectangle, narrower at its far edge.
TEST_F(ClientScreens, APictureShowsThePanelOnItsRectangle)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level;
	const Vector eye = LocalEye(host);
	// Upright and facing the eye 60 units ahead: rows run down the world's z, pixels toward -y.
	C_PanexScreen* screen = Screen(0.0f);
	screen->SetAbsAngles(QAngle(0, 270, 90));
	screen->SetAbsOrigin(eye + Vector(60, 32, -24));
	CPanexScreenPanel* panel = MakePanel<CPanexScreenPanel>(screen, "plain_terminal");
	ASSERT_NE(panel, nullptr);
	auto* title = new panex::Label(panel, "title", "ARCHIVE TERMINAL");
	title->SetBounds(10, 20, 220, 40);

	BeginCurrentView(VIEW_ID_MAIN, eye, QAngle(0, 0, 0));
	CHostMaterialSystem& record = host.Materials();
	record.BeginFrame(record.Frame() + 1);
	host.Gui().Surface().BeginWorldFrame();
	ASSERT_EQ(screen->DrawModel(1), 1);
	EndCurrentView();
	ASSERT_EQ(host.Gui().Surface().WorldPanels().size(), 1u);
	// Drawn, the panels have their scheme; the picture's colours are set over it.
	panel->SetPaintBackgroundEnabled(true);
	panel->SetBgColor(Color(40, 80, 160, 255));
	title->SetFgColor(Color(255, 255, 255, 255));

	// The eye looks along +x from 40 units to the left (+y) of the middle line, turned 30 degrees
	// toward the screen: rows are right, up and backward, the origin moved to the eye.
	const Vector from = eye + Vector(0, 40, 0);
	const float yaw = -30.0f * static_cast<float>(M_PI) / 180.0f;
	const Vector forward(cosf(yaw), sinf(yaw), 0), up(0, 0, 1);
	const Vector right = CrossProduct(forward, up);
	const float view[16] = {right.x,	 right.y,	 right.z,	 -DotProduct(right, from),
							up.x,		 up.y,		 up.z,		 -DotProduct(up, from),
							-forward.x, -forward.y, -forward.z, DotProduct(forward, from),
							0,			 0,			 0,			 1};
	record.MatrixMode(MATERIAL_VIEW);
	record.LoadMatrix(view);
	const Color background(24, 26, 30, 255);
	CGuiRaster picture(320, 240, background);
	HostPaintWorldPanels(picture, record, host.Gui().Surface());
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/client_world_screen.png").c_str()));

	// The middle of the view is the panel's blue face; the picture's corners are not.
	auto same = [](Color a, Color b) { return a.r() == b.r() && a.g() == b.g() && a.b() == b.b(); };
	int blue = 0, white = 0;
	for (int y = 0; y < picture.Tall(); ++y)
		for (int x = 0; x < picture.Wide(); ++x)
		{
			blue += same(picture.Pixel(x, y), Color(40, 80, 160, 255));
			white += same(picture.Pixel(x, y), Color(255, 255, 255, 255));
		}
	EXPECT_GT(blue, 320 * 240 / 8) << "the face covers a good part of the view";
	EXPECT_GT(white, 20) << "the title's letters";
	EXPECT_TRUE(same(picture.Pixel(2, 2), background));
	EXPECT_TRUE(same(picture.Pixel(317, 237), background));
	TearDown();
	m_entities.clear();
}

// The player's fire button on a screen reaches the button under the look, in the panel's own
// pixels, however the screen's panels lie on the real screen; other clicks go to the screen's panels.
TEST_F(ClientScreens, AClickOnTheScreenPressesTheButtonUnderTheLook)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level;
	const Vector eye = LocalEye(host);
	C_PanexScreen* screen = Screen(0.0f);
	screen->SetAbsOrigin(screen->GetAbsOrigin() + eye + Vector(30, 0, 0));
	CommandRecordingScreenPanel* panel = MakePanel<CommandRecordingScreenPanel>(screen, "recording_terminal");
	ASSERT_NE(panel, nullptr);
	// The look meets the middle of the panel, pixel (120, 80): the button covers it.
	auto* button = new panex::Button(panel, "open", "Open", panel, "open_archive");
	button->SetBounds(100, 60, 40, 40);
	host.Gui().RunFrame();

	ActivateScreenInput(screen);
	cvar->FindVar("developer")->SetValueInt(2);
	qv::LogCapture log;
	SetScreenButtonState(screen, 0x1);
	screen->ClientThink();
	host.Gui().RunFrame();
	SetScreenButtonState(screen, 0);
	screen->ClientThink();
	host.Gui().RunFrame();
	cvar->FindVar("developer")->SetValueInt(0);
	EXPECT_EQ(panel->commands, std::vector<std::string>{"open_archive"});
	EXPECT_TRUE(log.Contains("gui: in-world panel recording_terminal/open: left button pressed at 120 80")) << log.Text();
	EXPECT_TRUE(log.Contains("gui: in-world panel recording_terminal/open: left button released at 120 80"));
	EXPECT_EQ(host.Gui().Input().ActiveInputContext(), panex::kDefaultInputContext)
		<< "the screen's panel has the mouse only while the screen thinks";

	// Off the button, a click presses nothing.
	button->SetBounds(0, 0, 40, 40);
	SetScreenButtonState(screen, 0x1);
	screen->ClientThink();
	SetScreenButtonState(screen, 0);
	screen->ClientThink();
	host.Gui().RunFrame();
	EXPECT_EQ(panel->commands.size(), 1u);
	DeactivateScreenInput(screen);
	screen->ClientThink();
	TearDown();
	m_entities.clear();
}

namespace
{
// Something a screen can follow, with its one attachment (number 2) off to its side.
class CScreenHolder final : public C_BaseEntity
{
public:
	bool GetAttachment(int number, Vector& origin, QAngle& angles) override
	{
		if (number != 2)
			return false;
		origin = GetAbsOrigin() + Vector(0, 40, 16);
		angles = QAngle(0, 90, 0);
		return true;
	}
};
} // namespace

TEST_F(ClientScreens, AScreenSitsOnTheAttachmentOfWhatItFollows)
{
	auto* holder = new CScreenHolder;
	holder->InitializeAsClientEntity(nullptr, 0);
	m_entities.push_back(holder);
	holder->SetAbsOrigin(Vector(200, 0, 0));
	holder->SetAbsAngles(QAngle(0, 30, 0));
	// A view along +x from the world's origin, the view model drawn at 54 degrees.
	BeginCurrentView(VIEW_ID_MAIN, Vector(0, 0, 0), QAngle(0, 0, 0), 28400.0f, 90.0f);
	const float savedFov = CurrentViewModelFov();
	SetCurrentViewModelFov(54.0f);
	// Outside a level the client holds followers where they are; in one it places them.
	const bool recomputing = C_BaseEntity::IsAbsRecomputationsEnabled();
	C_BaseEntity::EnableAbsRecomputations(true);
	const struct
	{
		int attachment;
		int flags;
		Vector origin;
		float yaw;
	} rows[] = {
		{0, PANEX_SCREEN_ACTIVE, Vector(200, 0, 0), 30.0f},  // no attachment: the holder's own place
		{2, PANEX_SCREEN_ACTIVE, Vector(200, 40, 16), 90.0f}, // the attachment's place and turn
		{5, PANEX_SCREEN_ACTIVE, Vector(200, 0, 0), 30.0f},  // one the holder lacks: its own place
		// On a view model: back into the view model's narrower view, 200 ahead stays, the side shrinks.
		{2, PANEX_SCREEN_ACTIVE | PANEX_SCREEN_ATTACHED_TO_VIEWMODEL,
		 Vector(200, 40 * std::tan(27.0f * 3.14159265f / 180.0f), 16 * std::tan(27.0f * 3.14159265f / 180.0f)),
		 90.0f},
	};
	for (const auto& row : rows)
	{
		C_PanexScreen* screen = Screen(0.0f, row.flags);
		screen->m_nAttachmentIndex = row.attachment;
		screen->StartFollowing(holder, true);
		screen->CalcAbsolutePosition();
		EXPECT_NEAR((screen->GetAbsOrigin() - row.origin).Length(), 0.0f, 1e-2f) << row.attachment << " " << row.flags;
		EXPECT_NEAR(screen->GetAbsAngles().y, row.yaw, 1e-3f) << row.attachment << " " << row.flags;
	}
	C_BaseEntity::EnableAbsRecomputations(recomputing);
	SetCurrentViewModelFov(savedFov);
	EndCurrentView();
}
