// The client's own panels under the host: textured images, bitmap panels and
// buttons, tiled backgrounds, the centre print on the client's clock, the debug
// overlay's texts, the frame-rate readout and the timed and character texts.
// The last test draws build/bin/shots/client_panels.png.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/vector.h"
#include "client/entry/engine_interfaces.h"
#include "client/panex/panel.h"
#include "client/panex/toolkit.h"
#include "client/view/bitmappanels.h"
#include "client/view/centerprint.h"
#include "client/view/client_panels_test_util.h"
#include "client/view/globalpanels.h"
#include "client/view/textpanels.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/ienginepanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/gui_tree.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"

namespace
{
CGuiSurface& Surface() { return PanelsHost().Gui().Surface(); }

// A panel under the client's root, painted each frame.
panex::Panel* RootedPanel(panex::Panel* panel, int x, int y, int wide, int tall)
{
	// The panel is attached to a host that outlives the test, so the caller keeps ownership and
	// deletes the panel before the test ends.
	panel->SetParent(PanelsHost().Gui().GetRootPanel(PANEX_ROOT_CLIENT));
	panel->SetBounds(x, y, wide, tall);
	panel->SetVisible(true);
	return panel;
}

// The draw commands a panel made in the last frame.
std::vector<CGuiDrawCommand> DrawsOf(panex::Panel* panel)
{
	// Each call runs a whole frame, so painting has its effects again: a text that lasts for one
	// paint is found by the first call and gone by the next.
	PanelsHost().Gui().RunFrame();
	std::vector<CGuiDrawCommand> found;
	for (const CGuiDrawCommand& command : Surface().DrawLog())
		if (command.panel == panel->GetPanelHandle())
			found.push_back(command);
	return found;
}

// Runs a frame through DrawsOf and keeps the panel's text commands, in the order they were drawn.
std::vector<std::string> TextsOf(panex::Panel* panel)
{
	std::vector<std::string> texts;
	for (const CGuiDrawCommand& command : DrawsOf(panel))
		if (command.kind == CGuiDrawCommand::kText)
		{
			std::string narrow;
			// The cast keeps only the low byte of a character, which is enough for the ASCII texts
			// compared here.
			for (char16_t c : Surface().TextOf(command))
				narrow.push_back(static_cast<char>(c));
			texts.push_back(narrow);
		}
	return texts;
}

// Gives a texture name its size in the surface. The sizes and rectangles expected below are worked
// out from it, so it comes before the image is loaded or drawn.
void Describe(const char* file, int wide, int tall)
{
	CGuiTextureDesc desc;
	desc.wide = wide;
	desc.tall = tall;
	Surface().DescribeTexture(file, desc);
}

// An image painted inside its own panel.
class ImagePanel final : public panex::Panel
{
public:
	// With the background off, the image is the panel's only draw command, which the tests count
	// on when they expect exactly one.
	ImagePanel() : panex::Panel(nullptr, "ImageUnderTest") { SetPaintBackgroundEnabled(false); }
	void Paint() override { image.DrawImage(panelForSize, rotation, alphaFactor); }
	BitmapImage image;
	// With kNoPanel the image is drawn at its own size; with a panel's handle it takes that
	// panel's size.
	panex::PanelHandle panelForSize = panex::kNoPanel;
	float rotation = 0.0f;
	float alphaFactor = 1.0f;
};
} // namespace

// A rotated image is checked as a polygon of four corners, an unrotated one as a textured
// rectangle.
TEST(ClientPanels, ImagesDrawRotatedCutOrWholeWithTheirAlphaScaled)
{
	PanelsHost();
	Describe("test/image100x50", 100, 50);
	ImagePanel* panel = static_cast<ImagePanel*>(RootedPanel(new ImagePanel, 0, 0, 300, 200));
	ASSERT_TRUE(panel->image.LoadMaterial(panex::kNoPanel, "test/image100x50"));
	int wide, tall;
	panel->image.GetSize(wide, tall);
	EXPECT_EQ(wide, 100);
	EXPECT_EQ(tall, 50);

	// Rotated: the corners turn about the centre (50, 25), in the fixed order.
	panel->rotation = 90.0f;
	panel->alphaFactor = 0.5f;
	std::vector<CGuiDrawCommand> draws = DrawsOf(panel);
	ASSERT_EQ(draws.size(), 1u);
	EXPECT_EQ(draws[0].color.a(), 127) << "255 x 0.5, truncated";
	std::vector<panex::SurfaceVertex> corners;
	// No new frame is run here: the log still holds the one that DrawsOf has just painted.
	for (const CGuiDrawCommand& command : Surface().DrawLog())
		if (command.panel == panel->GetPanelHandle())
			corners = Surface().PolygonOf(command);
	ASSERT_EQ(corners.size(), 4u);
	// Each row is x, y, s, t. The top left corner lies (-50, -25) from the centre; a quarter turn
	// anticlockwise on the screen makes that (-25, 50), so it lands at (25, 75). The texture
	// coordinates stay with their corner.
	const float expected[4][4] = {{25, 75, 0, 0}, {25, -25, 1, 0}, {75, -25, 1, 1}, {75, 75, 0, 1}};
	for (int i = 0; i < 4; ++i)
	{
		// The positions come out of a rotation in floating point and need a tolerance; the texture
		// coordinates are expected exactly.
		EXPECT_NEAR(corners[i].x, expected[i][0], 1e-3) << i;
		EXPECT_NEAR(corners[i].y, expected[i][1], 1e-3) << i;
		EXPECT_EQ(corners[i].s, expected[i][2]) << i;
		EXPECT_EQ(corners[i].t, expected[i][3]) << i;
	}

	// Unrotated: part of the texture, or all of it, at the image's place; a panel gives the size.
	struct Row
	{
		// The cut changes only the texture coordinates: at (10, 20) the 100 x 50 image still ends
		// at (110, 70). Taking the panel's 300 x 200 moves the end to (310, 220).
		bool subRect;
		bool panelSize;
		int rect[4];
		float tex[4];
	} rows[] = {
		{false, false, {10, 20, 110, 70}, {0, 0, 1, 1}},
		{true, false, {10, 20, 110, 70}, {0.25f, 0.5f, 0.75f, 1}},
		{false, true, {10, 20, 310, 220}, {0, 0, 1, 1}},
	};
	panel->rotation = 0.0f;
	panel->alphaFactor = 1.0f;
	panel->image.SetPos(10, 20);
	for (const Row& row : rows)
	{
		// The four numbers are the same for each row, so the flag alone decides. The last row
		// follows one with the cut on and shows that false brings the whole texture back.
		panel->image.SetSubRect(row.subRect, 0.25f, 0.5f, 0.75f, 1.0f);
		panel->panelForSize = row.panelSize ? panel->GetPanelHandle() : panex::kNoPanel;
		draws = DrawsOf(panel);
		ASSERT_EQ(draws.size(), 1u);
		EXPECT_EQ(draws[0].kind, CGuiDrawCommand::kTexturedRect);
		EXPECT_EQ(draws[0].color.a(), 255);
		EXPECT_EQ((std::vector<int>{draws[0].x0, draws[0].y0, draws[0].x1, draws[0].y1}),
				  (std::vector<int>{row.rect[0], row.rect[1], row.rect[2], row.rect[3]}));
		for (int i = 0; i < 4; ++i)
			EXPECT_EQ(draws[0].tex[i], row.tex[i]) << row.subRect << " " << i;
	}
	delete panel;
}

// A missing block or a block without a material makes the call fail and leaves the image alone. A
// missing or unreadable colour does not: the image then becomes white.
TEST(ClientPanels, ImageSettingsNeedAMaterialAndSizedOnesSitCentred)
{
	PanelsHost();
	Describe("test/icon", 16, 16);
	panex::Panel owner(nullptr, "Owner");
	owner.SetSize(100, 50);
	KeyValues* settings = new KeyValues("settings");
	settings->LoadFromBuffer("settings", R"("settings" {
		"plain" { "material" "test/icon" }
		"tinted" { "material" "test/icon" "color" "10 20 30 40" "size" "20" }
		"badcolour" { "material" "test/icon" "color" "nonsense" }
		"nomaterial" { "color" "1 2 3 4" } })");
	BitmapImage image;
	// An unusual colour, so that an image reset to white by a failed call would be noticed.
	image.SetColor(Color(9, 9, 9, 9));
	EXPECT_FALSE(InitializeImage(settings, "nomaterial", &owner, &image));
	EXPECT_FALSE(InitializeImage(settings, "absent", &owner, &image));
	EXPECT_EQ(image.GetTextureId(), -1) << "nothing changed";
	EXPECT_EQ(image.GetColor(), Color(9, 9, 9, 9));

	ASSERT_TRUE(InitializeSizedImage(settings, "plain", &owner, &image));
	int x, y, wide, tall;
	image.GetPos(x, y);
	image.GetSize(wide, tall);
	// Without a "size" the image is 32 x 32, although the texture is 16 x 16. Centred in the 100 x
	// 50 owner it stands at ((100 - 32) / 2, (50 - 32) / 2) = (34, 9); the size of 20 below gives
	// (40, 15) in the same way.
	EXPECT_EQ((std::vector<int>{x, y, wide, tall}), (std::vector<int>{34, 9, 32, 32}));
	EXPECT_EQ(image.GetColor(), Color(255, 255, 255, 255));
	EXPECT_EQ(image.GetPanel(), owner.GetPanelHandle());

	ASSERT_TRUE(InitializeSizedImage(settings, "tinted", &owner, &image));
	image.GetPos(x, y);
	EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{40, 15}));
	EXPECT_EQ(image.GetColor(), Color(10, 20, 30, 40));
	{
		qv::LogCapture log;
		// The call still succeeds, and the colour goes to white instead of staying at the 10 20 30
		// 40 of the block before.
		ASSERT_TRUE(InitializeImage(settings, "badcolour", &owner, &image));
		EXPECT_EQ(image.GetColor(), Color(255, 255, 255, 255));
		EXPECT_TRUE(log.Contains("Couldn't scan four color values from nonsense"));
	}
	// A texture name past 255 characters is cut.
	const std::string longName(400, 'n');
	image.SetTextureFile(longName.c_str());
	// Larger than the expected 255 characters, so the cut that is measured is not made by this
	// buffer.
	char bound[512] = {};
	Surface().GetTextureFile(image.GetTextureId(), bound, sizeof(bound));
	EXPECT_EQ(std::string(bound).size(), 255u);
	settings->deleteThis();
}

// The same settings are applied to a panel that loads its own image and later to one that was
// handed an image by its caller.
TEST(ClientPanels, BitmapPanelsTakeTheirColourAndMaterialFromSettings)
{
	PanelsHost();
	Describe("test/screen_logo", 64, 32);
	// The panel's 80 x 40 differs from the texture's 64 x 32, so the drawn width tells which of
	// the two sizes was used.
	CBitmapPanel* panel = static_cast<CBitmapPanel*>(RootedPanel(new CBitmapPanel(nullptr, "Logo"), 5, 5, 80, 40));
	EXPECT_TRUE(DrawsOf(panel).empty()) << "no image, nothing drawn";
	KeyValues* settings = new KeyValues("Logo", "material", "test/screen_logo", "color", "200 100 50 25");
	panel->ApplySettings(settings);
	std::vector<CGuiDrawCommand> draws = DrawsOf(panel);
	ASSERT_EQ(draws.size(), 1u);
	EXPECT_EQ(draws[0].color, Color(200, 100, 50, 25));
	EXPECT_EQ(draws[0].x1 - draws[0].x0, 80) << "drawn at the panel's size";
	{
		qv::LogCapture log;
		// Two numbers out of four count as no colour at all: the panel turns white rather than
		// taking 1 and 2 and keeping the rest.
		KeyValues* bad = new KeyValues("Logo", "material", "test/screen_logo", "color", "1 2");
		panel->ApplySettings(bad);
		bad->deleteThis();
		EXPECT_TRUE(log.Contains("Couldn't scan four color values from 1 2"));
		EXPECT_EQ(DrawsOf(panel).at(0).color, Color(255, 255, 255, 255));
	}
	// An image given from outside stays, whatever the settings say; its colour becomes the panel's.
	BitmapImage outside(panex::kNoPanel, "test/screen_logo");
	outside.SetColor(Color(1, 2, 3, 4));
	panel->SetImage(&outside);
	panel->ApplySettings(settings);
	EXPECT_EQ(panel->GetImage(), &outside);
	// The image belongs to this test and lives on its stack, so the panel lets go of it before
	// either is destroyed.
	panel->SetImage(nullptr);
	settings->deleteThis();
	delete panel;
}

// Disabled, pressed, mouse over and enabled each have an image slot, and a slot may stay empty.
TEST(ClientPanels, ABitmapButtonDrawsTheImageOfItsState)
{
	PanelsHost();
	CBitmapButton* button =
		static_cast<CBitmapButton*>(RootedPanel(new CBitmapButton(nullptr, "Go", ""), 10, 10, 60, 30));
	const char* files[] = {"test/btn_enabled", "test/btn_over", "test/btn_pressed", "test/btn_disabled"};
	KeyValues* settings = new KeyValues("Go");
	settings->LoadFromBuffer("Go", R"("Go" { "enabledImage" { "material" "test/btn_enabled" }
		"mouseOverImage" { "material" "test/btn_over" } "pressedImage" { "material" "test/btn_pressed" } })");
	button->ApplySettings(settings);
	settings->deleteThis();
	EXPECT_FALSE(button->IsStateImageLoaded(CBitmapButton::BUTTON_DISABLED));
	struct Row
	{
		bool armed, depressed, enabled;
		// Also the index into files. The first row is armed and depressed at once and expects the
		// pressed image, so pressed goes before mouse over.
		int state; // -1: no image drawn
	} rows[] = {{true, true, true, 2}, {true, false, true, 1}, {false, false, true, 0}, {false, false, false, -1}};
	for (const Row& row : rows)
	{
		button->SetEnabled(row.enabled);
		button->SetArmed(row.armed);
		button->ForceDepressed(row.depressed);
		std::vector<std::string> drawn;
		// The button may draw other things of its own; only textured rectangles are taken for
		// state images.
		for (const CGuiDrawCommand& command : DrawsOf(button))
			if (command.kind == CGuiDrawCommand::kTexturedRect)
				drawn.push_back(Surface().TextureFile(command.texture));
		if (row.state < 0)
			EXPECT_TRUE(drawn.empty()) << "a state without an image shows only the button";
		else
			EXPECT_EQ(drawn, std::vector<std::string>{files[row.state]}) << row.armed << row.depressed;
	}
	// A slot left empty by the settings can be filled later, with its file and colour given
	// directly.
	button->SetStateImage(CBitmapButton::BUTTON_DISABLED, files[3], Color(1, 1, 1, 255));
	EXPECT_TRUE(button->IsStateImageLoaded(CBitmapButton::BUTTON_DISABLED));
	delete button;
}

TEST(ClientPanels, TiledBackgroundsCoverThePanelTileByTile)
{
	PanelsHost();
	Describe("test/tile64", 64, 64);
	Describe("test/tile0", 0, 0);
	struct Row
	{
		const char* file;
		bool tile;
		// A 100 x 100 panel needs two tiles of 64 each way. They run left to right and then down,
		// and the outer ones are logged whole, up to 128, past the panel's edge. A texture of size
		// 0 gives no step to tile by, so it is stretched once over the panel like an untiled one.
		std::vector<std::vector<int>> rects;
	} rows[] = {
		{"test/tile64", true, {{0, 0, 64, 64}, {64, 0, 128, 64}, {0, 64, 64, 128}, {64, 64, 128, 128}}},
		{"test/tile64", false, {{0, 0, 100, 100}}},
		{"test/tile0", true, {{0, 0, 100, 100}}},
	};
	for (const Row& row : rows)
	{
		CBasePanel* panel = static_cast<CBasePanel*>(RootedPanel(new CBasePanel(nullptr, "Tiled"), 0, 0, 100, 100));
		panel->SetPaintBackgroundEnabled(true);
		panel->SetBackgroundTexture(row.file, row.tile);
		std::vector<std::vector<int>> rects;
		for (const CGuiDrawCommand& command : DrawsOf(panel))
			if (command.kind == CGuiDrawCommand::kTexturedRect)
				rects.push_back({command.x0, command.y0, command.x1, command.y1});
		EXPECT_EQ(rects, row.rects) << row.file << " " << row.tile;
		delete panel;
	}
}

TEST(ClientPanels, TheCentrePrintLabelSpansTheUpperMiddleOfTheScreen)
{
	PanelsHost();
	struct Row
	{
		int wide, tall;
		// These agree with three tenths and one fifth of the screen's height, cut to whole
		// numbers: 768 gives 230.4 and 153.6, so 230 and 153.
		int labelTall, labelY;
	} rows[] = {{1024, 768, 230, 153}, {800, 600, 180, 120}};
	for (const Row& row : rows)
	{
		// The size must be set before CreateLabel: the bounds are read straight after it, with no
		// frame in between to lay the label out again.
		ScopedScreenSize screen(row.wide, row.tall);
		internalCenterPrint->CreateLabel(PanelsHost().Gui().GetRootPanel(PANEX_ROOT_CLIENT));
		CCenterStringLabel* label = internalCenterPrint->GetLabel();
		ASSERT_NE(label, nullptr);
		int x, y, wide, tall;
		label->GetBounds(x, y, wide, tall);
		EXPECT_EQ((std::vector<int>{x, y, wide, tall}), (std::vector<int>{0, row.labelY, row.wide, row.labelTall}));
	}
	// Each pass has put the screen back to its former size on leaving its scope. This makes a
	// label for that size, which later tests get from GetLabel.
	internalCenterPrint->CreateLabel(PanelsHost().Gui().GetRootPanel(PANEX_ROOT_CLIENT));
	EXPECT_NE(CreateInterface(QV_VERSION_CENTER_PRINT, nullptr), nullptr);
}

// A message printed at time 10 expires at 12. The loading picture hides it before then without
// touching the expiry.
TEST(ClientPanels, ACentreMessageShowsForItsTimeUnlessTheLoadingPictureIsUp)
{
	CQvHost& host = PanelsHost();
	CCenterStringLabel* label = internalCenterPrint->GetLabel();
	ASSERT_NE(label, nullptr);
	// The globals are shared by all tests in the process, so they are copied here and written back
	// at the end.
	const ClientGlobals saved = *g_engineGlobals;
	g_engineGlobals->curtime = 10.0f;
	// Red is set first to show that ShowText puts its own white over it.
	internalCenterPrint->SetMessageColor(255, 0, 0, 255);
	internalCenterPrint->ShowText("Hello there");
	EXPECT_EQ(label->GetFgColor(), Color(255, 255, 255, 255)) << "plain prints are white";
	struct Row
	{
		float time;
		bool loading;
		// The expiry itself is already too late: shown at 11.99, hidden at 12.0.
		bool shown;
	} rows[] = {{10.0f, false, true}, {11.99f, false, true}, {11.99f, true, false}, {12.0f, false, false}};
	for (const Row& row : rows)
	{
		g_engineGlobals->curtime = row.time;
		host.EngineClient().m_loading = row.loading;
		EXPECT_EQ(label->ShouldShow(), row.shown) << row.time << " " << row.loading;
		// ShouldShow only gives the answer; it is the tick that turns it into the label's
		// visibility.
		label->OnTick();
		EXPECT_EQ(label->IsVisible(), row.shown);
	}
	// The loading flag belongs to the engine client, so restoring the saved globals would not
	// reset it.
	host.EngineClient().m_loading = false;
	g_engineGlobals->curtime = 20.0f;
	internalCenterPrint->ShowTextColored(0, 255, 0, 128, "Green");
	EXPECT_EQ(label->GetFgColor(), Color(0, 255, 0, 128));
	EXPECT_FLOAT_EQ(label->ExpiryTime(), 22.0f);
	// Clearing a label sets its expiry to 0, which is long past at time 20.
	internalCenterPrint->ClearMessage();
	EXPECT_FALSE(label->ShouldShow());
	*g_engineGlobals = saved;
}

// Text positions are fractions of the screen, and the overlay's texts expire by its own m_time
// rather than by the client's globals.
TEST(ClientPanels, DebugTextsStandBelowTheirPointsAndTheOverlayHidesWithoutThem)
{
	CQvHost& host = PanelsHost();
	CHostDebugOverlay& overlay = host.DebugOverlay();
	CDebugOverlay* panel = debugoverlaypanel->GetPanel();
	ASSERT_NE(panel, nullptr);
	overlay.ClearAllOverlays();
	overlay.m_time = 5.0f;
	overlay.AddScreenTextOverlay(0.5f, 0.25f, 1.0f, 255, 255, 0, 255, "second line");
	// Done while this text is the only one, so that GetFirst can mean no other.
	static_cast<IDebugOverlay&>(overlay).GetFirst()->lineOffset = 2;
	// 2.0 is twice the screen's width. If this text were drawn, it would fail the position check
	// in the loop below.
	overlay.AddScreenTextOverlay(2.0f, 0.5f, 1.0f, 255, 255, 255, 255, "off the screen");
	panel->OnTick();
	EXPECT_TRUE(panel->IsVisible());
	int wide, tall;
	host.Gui().GetScreenSize(wide, tall);
	// Without this flag the loop would also pass when no text was drawn.
	bool found = false;
	PanelsHost().Gui().RunFrame();
	for (const CGuiDrawCommand& command : Surface().DrawLog())
	{
		if (command.kind != CGuiDrawCommand::kText || command.panel != panel->GetPanelHandle())
			continue;
		EXPECT_EQ(command.x0, wide / 2);
		EXPECT_EQ(command.y0, tall / 4 + 26) << "two lines of 13 below its point";
		EXPECT_EQ(command.color, Color(255, 255, 0, 255));
		found = true;
	}
	EXPECT_TRUE(found);
	// Both texts were added at 5 for one second, so at 7 they are dead. They have to be cleared
	// out before the tick, which hides the panel once there are none.
	overlay.m_time = 7.0f;
	overlay.ClearDeadOverlays();
	panel->OnTick();
	EXPECT_FALSE(panel->IsVisible()) << "no texts left";

	overlay.m_log.clear();
	DebugDrawLine(Vector(0, 0, 0), Vector(10, 0, 0), 255, 0, 0, true, 2.0f);
	ASSERT_EQ(overlay.m_log.size(), 1u);
	EXPECT_NE(overlay.m_log[0].find("0 0 0.1"), std::string::npos) << overlay.m_log[0];
	EXPECT_NE(overlay.m_log[0].find("10 0 0.1"), std::string::npos) << overlay.m_log[0];
	EXPECT_NE(overlay.m_log[0].find("rgb 255 0 0 nodepth 2"), std::string::npos) << overlay.m_log[0];
}

namespace
{
CFPSPanel* FpsPanel() { return RootChild<CFPSPanel>(PANEX_ROOT_TOOLS, "CFPSPanel"); }

// Fails when the variable does not exist instead of creating it. The assertion leaves only this
// function, so the calling test goes on.
void SetExistingVar(const char* name, const char* value)
{
	ConVar* var = cvar->FindVar(name);
	ASSERT_NE(var, nullptr) << name;
	var->SetValueString(value);
}
} // namespace

// The rate comes from the time between two paints, so each row moves realtime on and then paints
// exactly once.
TEST(ClientPanels, TheFrameRateReadoutSaysTheRateInTheColourOfTheHardware)
{
	CQvHost& host = PanelsHost();
	ClientLevel level("office1");
	CFPSPanel* panel = FpsPanel();
	ASSERT_NE(panel, nullptr);
	const ClientGlobals saved = *g_engineGlobals;
	CHostMaterialSystem& hardware = host.Materials();
	struct Row
	{
		// "1" shows the rate of the last frame; "2" shows a smoothed rate with the lowest and
		// highest in brackets.
		const char* mode;
		// The colour depends on this as well as on the rate: 16 fps is yellow at level 70, while
		// 24 fps is red at 85 and 44 fps is red at 95.
		int supportLevel;
		// The half in each rate keeps the result clear of a whole number, where a small rounding
		// error could change the digits shown.
		float frameTime;
		// The smoothed 44 agrees with nine tenths of the old value and one tenth of the new: 40.5
		// x 0.9 + 80.5 x 0.1 = 44.5, shown without its fraction.
		std::string text;
		Color color;
	} rows[] = {
		{"1", 85, 1.0f / 27.5f, " 27 fps on maps/office1.bsp", Color(255, 255, 0, 255)},
		{"1", 85, 1.0f / 24.5f, " 24 fps on maps/office1.bsp", Color(255, 0, 0, 255)},
		{"1", 95, 1.0f / 64.5f, " 64 fps on maps/office1.bsp", Color(0, 255, 0, 255)},
		{"1", 70, 1.0f / 16.5f, " 16 fps on maps/office1.bsp", Color(255, 255, 0, 255)},
		// Smoothing restarts on the switch: lowest and highest are the first rate.
		{"2", 95, 1.0f / 40.5f, " 40 fps ( 40,  40) on maps/office1.bsp", Color(255, 0, 0, 255)},
		{"2", 95, 1.0f / 80.5f, " 44 fps ( 40,  80) on maps/office1.bsp", Color(255, 0, 0, 255)},
	};
	SetExistingVar("cl_showpos", "0");
	// The smoothing state is static and would carry over from earlier paints.
	CFPSPanel::Reset();
	g_engineGlobals->realtime = 1.0f;
	g_engineGlobals->absoluteframetime = 0.02f;
	SetExistingVar("cl_showfps", "1");
	panel->OnTick();
	ASSERT_TRUE(panel->IsVisible());
	TextsOf(panel); // the first paint only notes the time
	for (const Row& row : rows)
	{
		SetExistingVar("cl_showfps", row.mode);
		hardware.m_supportLevel = row.supportLevel;
		// absoluteframetime stays at 0.02, which would read as 50 fps, so the expected texts also
		// show that realtime is what counts.
		g_engineGlobals->realtime += row.frameTime;
		std::vector<CGuiDrawCommand> draws = DrawsOf(panel);
		ASSERT_EQ(draws.size(), 1u) << row.text;
		std::string text;
		for (char16_t c : Surface().TextOf(draws[0]))
			text.push_back(static_cast<char>(c));
		EXPECT_EQ(text, row.text);
		EXPECT_EQ(draws[0].color, row.color) << row.text << " level " << row.supportLevel;
	}
	// The position lines follow the rate's line, or stand alone.
	SetExistingVar("cl_showpos", "1");
	g_engineGlobals->realtime += 0.02f;
	std::vector<std::string> texts = TextsOf(panel);
	ASSERT_EQ(texts.size(), 4u);
	// rfind with position 0 can match only at the start, so this asks whether the text begins with
	// the prefix.
	EXPECT_EQ(texts[1].rfind("pos:  ", 0), 0u) << texts[1];
	EXPECT_EQ(texts[2].rfind("ang:  ", 0), 0u) << texts[2];
	EXPECT_EQ(texts[3].rfind("vel:  ", 0), 0u) << texts[3];
	SetExistingVar("cl_showfps", "0");
	EXPECT_EQ(TextsOf(panel).size(), 3u);
	// Either variable keeps the panel visible; it hides only when a tick finds both at 0.
	panel->OnTick();
	EXPECT_TRUE(panel->IsVisible());
	SetExistingVar("cl_showpos", "0");
	panel->OnTick();
	EXPECT_FALSE(panel->IsVisible());
	// The support level is the host's and not part of the saved globals, so it is set back
	// separately.
	hardware.m_supportLevel = 90;
	*g_engineGlobals = saved;
}

// DrawString gives a text one paint, DrawStringForTime gives it until an expiry on curtime. Both
// take their places from one pool of fixed size.
TEST(ClientPanels, TimedStringsLastTheirTimeAndFullPoolsDropQuietly)
{
	PanelsHost();
	const ClientGlobals saved = *g_engineGlobals;
	g_engineGlobals->curtime = 50.0f;
	messagechars->Clear();
	CMessageCharsPanel* panel = RootChild<CMessageCharsPanel>(PANEX_ROOT_CLIENT, "CMessageCharsPanel");
	ASSERT_NE(panel, nullptr);
	// A format's own conversions are expanded once; the text is then drawn as it stands.
	const int end = messagechars->DrawString(0, 10, 10, "once %s", 1, "%s%n");
	// The return value is the x where the text ends, from which a caller can go on drawing.
	EXPECT_GT(end, 10);
	messagechars->DrawStringForTime(2.0f, 0, 10, 30, "two seconds", 2);
	messagechars->DrawStringForTime(2.0f, 0, 10, 50, 255, 0, 0, 255, "removed", 3);
	// Removal does not take the text away at once: the next paint still draws it, and the one
	// after does not.
	messagechars->RemoveStringsByID(3);
	EXPECT_EQ(TextsOf(panel), (std::vector<std::string>{"removed", "two seconds", "once %s%n"})) << "newest first";
	EXPECT_EQ(TextsOf(panel), std::vector<std::string>{"two seconds"});
	g_engineGlobals->curtime = 51.99f;
	EXPECT_EQ(TextsOf(panel), std::vector<std::string>{"two seconds"});
	g_engineGlobals->curtime = 52.0f;
	// The paint at 52 = 50 + 2 draws the text a last time and then frees its place, hence the
	// count of 0 after it.
	EXPECT_EQ(TextsOf(panel), std::vector<std::string>{"two seconds"}) << "drawn until the paint at its expiry";
	EXPECT_EQ(panel->ActiveCount(), 0);

	for (int i = 0; i < CMessageCharsPanel::kMaxMessages + 5; ++i)
		messagechars->DrawString(0, 0, 0, "x", i);
	EXPECT_EQ(panel->ActiveCount(), CMessageCharsPanel::kMaxMessages);
	// The x passed in comes back unchanged, as if the text had no width.
	EXPECT_EQ(messagechars->DrawString(0, 7, 0, "dropped", 0), 7) << "a full pool adds nothing";
	const std::string longText(3000, 'w');
	// The pool is still full from the loop above and would drop the long text.
	messagechars->Clear();
	messagechars->DrawString(0, 0, 0, longText.c_str(), 0);
	ASSERT_EQ(TextsOf(panel).size(), 1u);
	// The check above ran a frame and used the text up, so it has to be added again before its
	// length can be read.
	messagechars->DrawString(0, 0, 0, longText.c_str(), 0);
	EXPECT_EQ(TextsOf(panel)[0].size(), 1023u);
	int wide = 0, tall = 0;
	messagechars->GetStringLength(0, &wide, &tall, "%d", 1234);
	EXPECT_GT(wide, 0);
	EXPECT_GT(tall, 0);
	messagechars->Clear();
	*g_engineGlobals = saved;
}

// Characters are queued one by one from the set position, each moving the next one on by its
// width, and a paint empties the queue.
TEST(ClientPanels, TextMessagesDrawCharactersButSpacesOnlyTakeTheirRoom)
{
	PanelsHost();
	CTextMessagePanel* panel = RootChild<CTextMessagePanel>(PANEX_ROOT_CLIENT, "CTextMessagePanel");
	ASSERT_NE(panel, nullptr);
	ASSERT_NE(panel->CurrentFont(), 0);
	// The HUD's own "CenterPrintText", the proportional one, until a message sets another.
	panex::IScheme* schemes = panex::GetSchemeManager();
	EXPECT_EQ(panel->DefaultFont(),
			  schemes->GetSchemeData(schemes->GetScheme("ClientScheme"))->GetFont("CenterPrintText", true));
	textmessage->SetPosition(100, 200);
	// The literal is split because a hex escape takes in all hex digits that follow: "\x01B" would
	// be the single character 0x1B.
	for (char16_t c : std::u16string(u"A \x01"
									 u"B"))
		textmessage->AddChar(255, 128, 0, 255, c);
	EXPECT_TRUE(panel->IsVisible());
	GlyphWidths widths[256];
	const int fontTall = textmessage->GetFontInfo(widths, 0);
	EXPECT_GT(fontTall, 0);
	std::vector<int> xs;
	for (const CGuiDrawCommand& command : DrawsOf(panel))
		if (command.kind == CGuiDrawCommand::kText)
			xs.push_back(command.x0);
	ASSERT_EQ(xs.size(), 2u) << "the space and the control character draw nothing";
	EXPECT_EQ(xs[0], 100);
	// B is moved on by the full widths of A, the space and the control character, though the last
	// two drew nothing.
	EXPECT_EQ(xs[1], 100 + widths['A'].total + widths[' '].total + widths[1].total);
	EXPECT_FALSE(panel->IsVisible()) << "the queue is drawn once";
	EXPECT_EQ(panel->QueuedCount(), 0);
	for (int i = 0; i < CTextMessagePanel::kMaxCommands + 10; ++i)
		textmessage->AddChar(255, 255, 255, 255, u'x');
	// The ten characters over the limit are dropped, and those already queued stay.
	EXPECT_EQ(panel->QueuedCount(), CTextMessagePanel::kMaxCommands);
	// Paints once to empty the queue, so that no characters are left for a later test.
	DrawsOf(panel);
	int wide = 0, tall = 0;
	textmessage->GetTextSize(&wide, &tall, "abc");
	EXPECT_EQ(tall, fontTall);
	EXPECT_GT(wide, 0);
}

namespace
{
// Notes the messages it receives: name and integers.
class RecordingParent final : public panex::Panel
{
public:
	RecordingParent() : panex::Panel(nullptr, "RecordingParent") {}
	// Writes each message as one line, such as "CursorMoved xpos=105 ypos=205", and then passes it
	// on so that the normal handling still takes place.
	void OnMessage(KeyValues* params, panex::PanelHandle fromPanel) override
	{
		std::string line = params->GetNameString();
		for (KeyValues* key = params->GetFirstSubKey(); key; key = key->GetNextKey())
			line += std::string(" ") + key->GetNameString() + "=" + std::to_string(key->GetInt());
		received.push_back(line);
		panex::Panel::OnMessage(params, fromPanel);
	}
	std::vector<std::string> received;
};
} // namespace

TEST(ClientPanels, ABasePanelHandsItsMouseToItsParentOnlyWhenAsked)
{
	CQvHost& host = PanelsHost();
	RecordingParent* parent = static_cast<RecordingParent*>(RootedPanel(new RecordingParent, 100, 200, 300, 300));
	CBasePanel* child = new CBasePanel(parent, "Forwarding", 0, 0, 50, 50);
	// Messages to the parent are expected only after a frame has run, so each check of received
	// comes after a call of this.
	auto deliver = [&host]
	{
		host.Gui().AdvanceTime(0.01);
		host.Gui().RunFrame();
	};
	child->OnCursorMoved(5, 5);
	child->OnMousePressed(panex::MOUSE_LEFT);
	deliver();
	EXPECT_TRUE(parent->received.empty()) << "nothing before forwarding is switched on";
	child->EnableMouseForwarding();
	EXPECT_TRUE(child->ShouldDraw());
	// The position is sent on in screen coordinates: (5, 5) in a child at the corner of a parent
	// at (100, 200) arrives as (105, 205).
	child->OnCursorMoved(5, 5);
	child->OnMousePressed(panex::MOUSE_LEFT);
	child->OnMouseDoublePressed(panex::MOUSE_RIGHT);
	child->OnMouseReleased(panex::MOUSE_LEFT);
	child->OnMouseWheeled(-2);
	deliver();
	// The whole list is compared, so the order of the messages and the absence of extra ones are
	// checked too.
	EXPECT_EQ(parent->received,
			  (std::vector<std::string>{"CursorMoved xpos=105 ypos=205", "MousePressed code=" + std::to_string(panex::MOUSE_LEFT),
										"MouseDoublePressed code=" + std::to_string(panex::MOUSE_RIGHT),
										"MouseReleased code=" + std::to_string(panex::MOUSE_LEFT),
										"MouseWheeled delta=-2"}));
	// Without a parent there is no one to tell.
	CBasePanel* orphan = new CBasePanel(nullptr, "Orphan");
	orphan->EnableMouseForwarding();
	// There is no result to compare; the call only has to return.
	orphan->OnMousePressed(panex::MOUSE_LEFT);
	delete orphan;
	delete parent;
}
