// The debug-drawing helpers on the office level, with a connected player as the
// listen-server host the drawing is culled against.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/baseentity.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/debugoverlay.h"
#include "brodel1/scratchpad/scratchpad3d.h"
#include "server/entry/engine_interfaces.h"
#include "server/player/player.h"
#include "brodel1/convar/convar.h"
#include "server/entity/variant.h"
#include "platform/engine/convar_registry.h"

namespace
{
class DebugOverlayTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Viewer"));
		host = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		ASSERT_NE(host, nullptr);
		host->SetMoveType(MOVETYPE_NONE);
		Stand(Vector(0, 0, 0), QAngle(0, 0, 0));
		Log().clear();
	}
	void TearDown() override
	{
		TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	void Stand(const Vector& feet, const QAngle& eyes)
	{
		host->SetAbsOrigin(feet);
		host->SnapEyeAngles(eyes);
	}
	static std::vector<std::string>& Log() { return TestHost().DebugOverlay().m_log; }
	static std::vector<std::string> Taken()
	{
		std::vector<std::string> taken;
		taken.swap(Log());
		return taken;
	}
	CBasePlayer* host = nullptr;
};

TEST_F(DebugOverlayTest, LinesTrianglesAndTextsOutOfTheHostsSightAreNotSent)
{
	struct Case
	{
		const char* what;
		Vector a, b, c;
		bool drawn;
	};
	// The host stands at the origin looking along +x.
	const Case cases[] = {
		{"one end within the distance", Vector(9000, 0, 0), Vector(10000, 0, 0), Vector(10000, 0, 0), true},
		{"both ends beyond it", Vector(9500, 0, 0), Vector(10000, 0, 0), Vector(10000, 0, 0), false},
		{"both behind the view", Vector(-10, 0, 0), Vector(-200, 50, 0), Vector(-30, -50, 0), false},
		{"one end in front", Vector(-10, 0, 0), Vector(20, 0, 0), Vector(-30, 0, 0), true},
		{"straight across the view", Vector(0, -50, 0), Vector(0, 50, 0), Vector(0, 0, 50), true},
	};
	for (const Case& c : cases)
	{
		DebugOverlay_Line(c.a, c.b, 255, 0, 0, true, 0.0f);
		DebugOverlay_Triangle(c.a, c.b, c.c, 255, 0, 0, 255, true, 0.0f);
		std::vector<std::string> drawn = Taken();
		ASSERT_EQ(drawn.size(), c.drawn ? 2u : 0u) << c.what;
		if (c.drawn)
		{
			EXPECT_EQ(drawn[0].rfind("line ", 0), 0u) << c.what;
			EXPECT_EQ(drawn[1].rfind("triangle ", 0), 0u) << c.what;
		}
	}
	// A traced shot's raised line is that line 0.1 up, sent or culled as the line is.
	DebugOverlay_RaisedLine(Vector(10, 0, 0), Vector(20, 0, 0), 255, 0, 0, true, -1.0f);
	EXPECT_EQ(Taken(), (std::vector<std::string>{"line (10 0 0.1) (20 0 0.1) rgb 255 0 0 nodepth -1"}));
	DebugOverlay_RaisedLine(Vector(-10, 0, 0), Vector(-200, 50, 0), 255, 0, 0, true, -1.0f);
	EXPECT_TRUE(Taken().empty());
	// A triangle is kept while any corner is near, a line while either end is.
	DebugOverlay_Triangle(Vector(9500, 0, 0), Vector(9600, 0, 0), Vector(100, 0, 0), 1, 2, 3, 4, false, 1.0f);
	EXPECT_EQ(Taken().size(), 1u);

	struct TextCase
	{
		Vector where;
		bool viewCheck;
		bool drawn;
	};
	// A wall stands at x = 496; beyond it the eye does not reach.
	const TextCase texts[] = {
		{Vector(200, 0, 40), false, true},  {Vector(200, 0, 40), true, true},   {Vector(-200, 0, 40), false, false},
		{Vector(9600, 0, 0), false, false}, {Vector(600, 0, 40), false, true}, {Vector(600, 0, 40), true, false},
	};
	for (const TextCase& t : texts)
	{
		DebugOverlay_Text(t.where, "hello", t.viewCheck, 0.0f);
		EXPECT_EQ(Taken().size(), t.drawn ? 1u : 0u) << t.where.x << " check " << t.viewCheck;
	}
	// Turned round, what was behind is in front.
	Stand(Vector(0, 0, 0), QAngle(0, 180, 0));
	DebugOverlay_Line(Vector(-10, 0, 0), Vector(-200, 50, 0), 255, 0, 0, true, 0.0f);
	EXPECT_EQ(Taken().size(), 1u);
}

TEST_F(DebugOverlayTest, WithoutTheServiceNothingIsDrawnAndWithoutAHostNothingCulledIs)
{
	IDebugOverlay* saved = debugoverlay;
	debugoverlay = nullptr;
	const Vector a(10, 0, 0), b(20, 0, 0);
	DebugOverlay_Line(a, b, 1, 2, 3, true, 0.0f);
	DebugOverlay_RaisedLine(a, b, 1, 2, 3, true, 0.0f);
	DebugOverlay_Box(a, -a, b, 1, 2, 3, 4, 0.0f);
	DebugOverlay_BoxDirection(a, -a, b, b, 1, 2, 3, 4, 0.0f);
	DebugOverlay_EntityBounds(host, 1, 2, 3, 4, 0.0f);
	DebugOverlay_SweptBox(a, b, -a, a, QAngle(0, 0, 0), 1, 2, 3, 4, 0.0f);
	DebugOverlay_ScreenText(0.5f, 0.5f, "x", 1, 2, 3, 4, 0.0f);
	DebugOverlay_Text(a, "x", true, 0.0f);
	DebugOverlay_Cross3D(a, 4.0f, 1, 2, 3, true, 0.0f);
	DebugOverlay_HorzArrow(a, b, 4.0f, 1, 2, 3, 4, true, 0.0f);
	DebugOverlay_TickMarkedLine(a, b, 1.0f, 2, 1, 2, 3, true, 0.0f);
	DebugOverlay_GroundCrosshair();
	DebugOverlay_Grid(a);
	debugoverlay = saved;
	EXPECT_TRUE(Log().empty());

	// Without a host nobody sees what is culled: lines, triangles and world texts are not drawn;
	// boxes are.
	TestHost().Clients().Disconnect(1, "gone");
	ASSERT_EQ(DebugOverlay_HostPlayer(), nullptr);
	DebugOverlay_Line(Vector(10, 0, 0), Vector(20, 0, 0), 1, 2, 3, true, 0.0f);
	DebugOverlay_Triangle(Vector(10, 0, 0), Vector(20, 0, 0), Vector(10, 10, 0), 1, 2, 3, 4, true, 0.0f);
	DebugOverlay_Text(Vector(20, 0, 0), "near", false, 0.0f);
	DebugOverlay_Box(Vector(20, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1), 1, 2, 3, 4, 0.0f);
	// A raised line (a traced shot's) is a line like the others: culled too.
	DebugOverlay_RaisedLine(Vector(10, 0, 0), Vector(20, 0, 0), 255, 0, 0, true, -1.0f);
	std::vector<std::string> unhosted = Taken();
	ASSERT_EQ(unhosted.size(), 1u);
	EXPECT_EQ(unhosted[0].rfind("box ", 0), 0u);
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Viewer"));
}

TEST_F(DebugOverlayTest, ShapesAreMadeOfLines)
{
	Stand(Vector(-100, 0, 0), QAngle(0, 0, 0));
	DebugOverlay_Cross3D(Vector(100, 0, 10), 5.0f, 1, 2, 3, true, 2.0f);
	EXPECT_EQ(Taken(), (std::vector<std::string>{
						   "line (95 0 10) (105 0 10) rgb 1 2 3 nodepth 2",
						   "line (100 -5 10) (100 5 10) rgb 1 2 3 nodepth 2",
						   "line (100 0 5) (100 0 15) rgb 1 2 3 nodepth 2",
					   }));
	DebugOverlay_BoxDiagonals(Vector(100, 0, 0), Vector(-1, -2, -3), Vector(1, 2, 3), 9, 9, 9, false, 0.0f);
	EXPECT_EQ(Taken(), (std::vector<std::string>{
						   "line (99 -2 -3) (101 2 3) rgb 9 9 9 depth 0",
						   "line (101 -2 -3) (99 2 3) rgb 9 9 9 depth 0",
						   "line (101 2 -3) (99 -2 3) rgb 9 9 9 depth 0",
						   "line (99 2 -3) (101 -2 3) rgb 9 9 9 depth 0",
					   }));
	// A flat arrow along +x, ten units wide: the shaft is five wide and the head begins ten before the tip.
	DebugOverlay_HorzArrow(Vector(0, 0, 0), Vector(100, 0, 0), 10.0f, 0, 255, 0, 77, true, 0.0f);
	EXPECT_EQ(Taken(), (std::vector<std::string>{
						   "line (0 5 0) (90 5 0) rgb 0 255 0 nodepth 0",
						   "line (90 5 0) (90 10 0) rgb 0 255 0 nodepth 0",
						   "line (90 10 0) (100 0 0) rgb 0 255 0 nodepth 0",
						   "line (100 0 0) (90 -10 0) rgb 0 255 0 nodepth 0",
						   "line (90 -10 0) (90 -5 0) rgb 0 255 0 nodepth 0",
						   "line (90 -5 0) (0 -5 0) rgb 0 255 0 nodepth 0",
					   }));
	// The yaw arrow is the flat arrow along its yaw; the upright one stands in a vertical plane.
	DebugOverlay_YawArrow(Vector(0, 0, 0), 90.0f, 100.0f, 10.0f, 0, 255, 0, 77, true, 0.0f);
	std::vector<std::string> yaw = Taken();
	ASSERT_EQ(yaw.size(), 6u);
	EXPECT_NE(yaw[2].find(" 100 0) rgb"), std::string::npos) << yaw[2];
	DebugOverlay_VertArrow(Vector(0, 0, 0), Vector(100, 0, 0), 10.0f, 0, 255, 0, 77, true, 0.0f);
	std::vector<std::string> vertical = Taken();
	ASSERT_EQ(vertical.size(), 6u);
	EXPECT_EQ(vertical[0], "line (0 0 -5) (90 0 -5) rgb 0 255 0 nodepth 0");

	Matrix3x4 frame;
	AnglesToMatrixWithPosition(QAngle(0, 90, 0), Vector(100, 0, 0), frame);
	DebugOverlay_Cross3DOriented(frame, 2.0f, 200, false, 0.0f);
	std::vector<std::string> axes = Taken();
	ASSERT_EQ(axes.size(), 3u);
	EXPECT_NE(axes[0].find("rgb 0 200 0"), std::string::npos);
	EXPECT_NE(axes[1].find("rgb 200 0 0"), std::string::npos);
	EXPECT_EQ(axes[2], "line (100 0 -2) (100 0 2) rgb 0 0 200 depth 0");
}

TEST_F(DebugOverlayTest, BoxesTakeTheirTurnFromDirectionOrCollisionShape)
{
	DebugOverlay_BoxDirection(Vector(100, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1), Vector(0, -5, 0), 1, 2, 3, 4,
							  0.5f);
	DebugOverlay_SweptBox(Vector(100, 0, 0), Vector(200, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1),
						  QAngle(0, 45, 0), 5, 6, 7, 8, 1.0f);
	DebugOverlay_EntityBounds(host, 255, 255, 255, 0, 0.0f);
	std::vector<std::string> drawn = Taken();
	ASSERT_EQ(drawn.size(), 3u);
	EXPECT_EQ(drawn[0], "box (100 0 0) (-1 -1 -1) (1 1 1) (0 270 0) rgba 1 2 3 4 0.5");
	EXPECT_EQ(drawn[1], "sweptbox (100 0 0) (200 0 0) (-1 -1 -1) (1 1 1) (0 45 0) rgba 5 6 7 8 1");
	EXPECT_EQ(drawn[2].rfind("box (0 0 0) (-16 -16 0) (16 16 72)", 0), 0u) << drawn[2];
}

TEST_F(DebugOverlayTest, TickMarkedLinesTickAcrossTheViewAndNumberEveryNth)
{
	// Seen from the side, ticks stand four units either way of the line: at 0, 30, 60 and 90 units,
	// the second and the fourth white and numbered.
	Stand(Vector(150, -300, 0), QAngle(0, 90, 0));
	DebugOverlay_TickMarkedLine(Vector(100, 0, 0), Vector(200, 0, 0), 30.0f, 2, 255, 0, 0, true, 0.0f);
	EXPECT_EQ(Taken(), (std::vector<std::string>{
						   "line (100 0 0) (200 0 0) rgb 255 0 0 nodepth 0",
						   "line (100 0 -4) (100 0 4) rgb 255 0 0 nodepth 0",
						   "line (130 0 -4) (130 0 4) rgb 255 255 255 nodepth 0",
						   "text (130 0 4) 1",
						   "line (160 0 -4) (160 0 4) rgb 255 0 0 nodepth 0",
						   "line (190 0 -4) (190 0 4) rgb 255 255 255 nodepth 0",
						   "text (190 0 4) 3",
					   }));
	// Without a label interval every tick takes the line's colour.
	DebugOverlay_TickMarkedLine(Vector(100, 0, 0), Vector(200, 0, 0), 30.0f, 0, 1, 1, 1, true, 0.0f);
	std::vector<std::string> plain = Taken();
	ASSERT_EQ(plain.size(), 5u);
	EXPECT_EQ(std::count_if(plain.begin(), plain.end(),
							[](const std::string& line) { return line.find("rgb 1 1 1") != std::string::npos; }),
			  5);

	// No tick distance: the line alone. No length: the line and tick 0, numbered when every tick is.
	DebugOverlay_TickMarkedLine(Vector(100, 0, 0), Vector(200, 0, 0), 0.0f, 2, 1, 1, 1, true, 0.0f);
	EXPECT_EQ(Taken().size(), 1u);
	DebugOverlay_TickMarkedLine(Vector(100, 0, 0), Vector(100, 0, 0), 10.0f, 2, 1, 1, 1, true, 0.0f);
	EXPECT_EQ(Taken(), (std::vector<std::string>{
						   "line (100 0 0) (100 0 0) rgb 1 1 1 nodepth 0",
						   "line (100 0 0) (100 0 0) rgb 1 1 1 nodepth 0",
					   }));
	DebugOverlay_TickMarkedLine(Vector(100, 0, 0), Vector(100, 0, 0), 10.0f, 1, 1, 1, 1, true, 0.0f);
	EXPECT_EQ(Taken(), (std::vector<std::string>{
						   "line (100 0 0) (100 0 0) rgb 1 1 1 nodepth 0",
						   "line (100 0 0) (100 0 0) rgb 255 255 255 nodepth 0",
						   "text (100 0 8) 0",
					   }));
}

TEST_F(DebugOverlayTest, TheGroundCrosshairMarksTheFloorWhereThePlayerLooks)
{
	Stand(Vector(0, 0, 0), QAngle(45, 0, 0));
	DebugOverlay_GroundCrosshair();
	std::vector<std::string> cross = Taken();
	ASSERT_EQ(cross.size(), 2u);
	// Two red lines twelve units long, along x and along y, a unit above the floor the view meets.
	const float eyeHeight = host->EyePosition().z;
	float x1, y1, z1, x2, y2, z2;
	ASSERT_EQ(sscanf(cross[0].c_str(), "line (%f %f %f) (%f %f %f)", &x1, &y1, &z1, &x2, &y2, &z2), 6);
	EXPECT_NEAR(x1, eyeHeight - 6.0f, 0.1f);
	EXPECT_NEAR(x2, eyeHeight + 6.0f, 0.1f);
	EXPECT_NEAR(z1, 1.0f, 0.1f);
	EXPECT_EQ(y1, 0.0f);
	ASSERT_EQ(sscanf(cross[1].c_str(), "line (%f %f %f) (%f %f %f)", &x1, &y1, &z1, &x2, &y2, &z2), 6);
	EXPECT_EQ(y1, -6.0f);
	EXPECT_EQ(y2, 6.0f);
	EXPECT_NE(cross[1].find("rgb 255 0 0 depth 0"), std::string::npos);
	// Looking at a wall, or into the air, there is no floor to mark.
	Stand(Vector(0, 0, 0), QAngle(0, 0, 0));
	DebugOverlay_GroundCrosshair();
	Stand(Vector(0, 0, 0), QAngle(-45, 0, 0));
	DebugOverlay_GroundCrosshair();
	EXPECT_TRUE(Taken().empty());
}

TEST_F(DebugOverlayTest, ScreenTextsArePrintedWhenTheyAppear)
{
	TestHost().DebugOverlay().m_printTexts = true;
	qv::LogCapture log;
	DebugOverlay_ScreenText(0.25f, 0.5f, "hello there", 255, 255, 0, 255, 0.0f);
	TestHost().DebugOverlay().EndFrame(7);
	DebugOverlay_ScreenText(0.25f, 0.5f, "hello there", 255, 255, 0, 255, 0.0f);
	TestHost().DebugOverlay().EndFrame(8);
	TestHost().DebugOverlay().m_printTexts = false;
	EXPECT_EQ(log.Text(), "overlay 7 screen (0.25 0.5): hello there\n");
	EXPECT_EQ(Log().front(), "screentext (0.25 0.5) rgba 255 255 0 255 0 hello there");
}
} // namespace

namespace
{
TEST(ScratchPadFileTest, ThePadWritesBesideTheBinariesThroughTheHostsFileSystemModule)
{
	TestHost();
	const std::string path = qv::OwnBinDir() + "/qvtest_scratch.pad";
	IScratchPad3D* pad = OpenScratchPad3D("qvtest_scratch.pad");
	ASSERT_NE(pad, nullptr);
	pad->PlotLine(ScratchPadVertex(Vector(0, 0, 0), Vector(1, 0, 0)), ScratchPadVertex(Vector(1, 1, 1), Vector(1, 0, 0)));
	pad->PlotLine(ScratchPadVertex(Vector(0, 0, 0), Vector(0, 1, 0)), ScratchPadVertex(Vector(2, 2, 2), Vector(0, 1, 0)));
	pad->Release();
	struct stat written = {};
	ASSERT_EQ(stat(path.c_str(), &written), 0) << path;
	EXPECT_EQ(written.st_size, 2 * 57);
	// Opening the pad again starts the file afresh.
	pad = OpenScratchPad3D("qvtest_scratch.pad");
	ASSERT_NE(pad, nullptr);
	ASSERT_EQ(stat(path.c_str(), &written), 0);
	EXPECT_EQ(written.st_size, 0);
	pad->Release();
	remove(path.c_str());
}
} // namespace

namespace
{
TEST_F(DebugOverlayTest, InputsAreDrawnThroughTheHelpersAndCulledLikeThem)
{
	ConVar* draw = cvar->FindVar("ent_messages_draw");
	ASSERT_NE(draw, nullptr);
	draw->SetValueInt(1);
	CTestEntity* sender = CreateTestEntity("sender");
	CTestEntity* receiver = CreateTestEntity("receiver");
	sender->SetAbsOrigin(Vector(100, 0, 0));
	receiver->SetAbsOrigin(Vector(200, 0, 0));
	Log().clear();
	receiver->AcceptInput("Use", sender, sender, variant_t(), 0);
	std::vector<std::string> ahead = Taken();
	ASSERT_EQ(ahead.size(), 4u) << "line, caller box, name, receiver box";
	EXPECT_EQ(ahead[0].rfind("line (100 0 0) (200 0 0) rgb 255 255 255 depth 3", 0), 0u) << ahead[0];
	EXPECT_NE(ahead[2].find("Use"), std::string::npos) << ahead[2];

	// Behind the host the line and the name are not sent; the boxes are, as every box.
	Stand(Vector(0, 0, 0), QAngle(0, 180, 0));
	receiver->AcceptInput("Use", sender, sender, variant_t(), 0);
	std::vector<std::string> behind = Taken();
	draw->SetValueInt(0);
	ASSERT_EQ(behind.size(), 2u);
	EXPECT_EQ(behind[0].rfind("box", 0), 0u) << behind[0];
	EXPECT_EQ(behind[1].rfind("box", 0), 0u) << behind[1];
}
} // namespace
