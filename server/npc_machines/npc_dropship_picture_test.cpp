// The dropship sample from above: the dropship's flight around its loop, down
// onto the pad and away, the walks of the soldiers it let out and the rolls of
// the rollermines (the two buried by the road and the two it dropped), over 45 s
// of "dropship_demo", drawn into build/bin/shots/dropship_demo.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/host/gui/gui_raster.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/npc_machines/npc_combinedropship.h"

namespace
{
// Plays the level "dropship_demo" with one connected player and samples where the dropship, the
// player, the soldiers and the rollermines are after each short run of ticks. The sampled paths
// then serve twice: they are checked for a landing, for rolled distance and for arrival at the
// dustoff points, and they are drawn as coloured lines whose pixels are counted before the picture
// is written. The fixture starts the level before the test body and ends it afterwards, so the
// entities looked up by name exist only in between.
class DropshipSampleTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel("dropship_demo")) << TestHost().LastError();
		// The player joins in slot 1, the number under which the sampling loop later looks up its
		// entity.
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Walker"));
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
};
} // namespace

TEST_F(DropshipSampleTest, PictureOfTheFlightAndTheTroopsWalks)
{
	// Held by handle, not by pointer, because the ship may be removed while the ticks run; the
	// loop resolves it anew at each step.
	EHANDLE ferry = gEntList.FindEntityByName(nullptr, "ferry");
	ASSERT_NE(ferry.Get(), nullptr);
	std::vector<Vector> flight, players;
	// A key appears only once an entity has been found, so the map's size counts the distinct
	// indices seen over the whole run, including soldiers gone by its end.
	std::map<int, std::vector<Vector>> troops; // by entity index
	std::map<int, std::vector<Vector>> mines;  // by entity index
	int lowest = 100000;
	bool landed = false;
	{
		qv::LogCapture quiet;
		// 450 steps of 7 ticks make 3150 ticks, with one sample at the end of each step.
		for (int step = 0; step < 450; ++step)
		{
			TestHost().RunTicks(7);
			// A removed ship resolves to null, the cast then gives null too, and the sampling
			// stops for the troops and mines as well.
			auto* ship = dynamic_cast<CNPC_CombineDropship*>(ferry.Get());
			if (!ship)
				break;
			flight.push_back(ship->GetAbsOrigin());
			lowest = std::min(lowest, static_cast<int>(ship->GetAbsOrigin().z));
			// Latches: one sample in the unloading state is enough, whatever state the ship ends
			// in.
			landed |= ship->GetLandState() == CNPC_CombineDropship::LANDING_UNLOADING;
			if (CBaseEntity* player = CBaseEntity::FromEdictIndex(1))
				players.push_back(player->GetAbsOrigin());
			for (CBaseEntity* t = gEntList.FindEntityByClassname(nullptr, "npc_combine_s"); t;
				 t = gEntList.FindEntityByClassname(t, "npc_combine_s"))
				troops[t->entindex()].push_back(t->GetAbsOrigin());
			for (CBaseEntity* m = gEntList.FindEntityByClassname(nullptr, "npc_rollermine"); m;
				 m = gEntList.FindEntityByClassname(m, "npc_rollermine"))
				mines[m->entindex()].push_back(m->GetAbsOrigin());
		}
	}
	EXPECT_TRUE(landed) << "lowest at " << lowest;
	EXPECT_EQ(troops.size(), 3u);
	EXPECT_EQ(mines.size(), 4u) << "two by the road, two dropped";
	int rolled = 0;
	for (const auto& roll : mines)
	{
		// Measured from the mine's first sample and in plan only, so a dropped mine that falls
		// straight down scores 0.
		float farthest = 0.0f;
		for (const Vector& at : roll.second)
			farthest = std::max(farthest, (at - roll.second.front()).Length2D());
		rolled += farthest > 100.0f ? 1 : 0;
	}
	EXPECT_GE(rolled, 2) << "the road's mines roll at the player";
	// Each soldier walks out of the crate to a dustoff point.
	std::vector<Vector> dustoffs;
	for (const char* name : {"out1", "out2", "out3"})
		if (CBaseEntity* e = gEntList.FindEntityByName(nullptr, name))
			dustoffs.push_back(e->GetAbsOrigin());
	// Fatal, since the arrival check below has no meaning with a point missing.
	ASSERT_EQ(dustoffs.size(), 3u);
	int arrived = 0;
	for (const auto& walk : troops)
	{
		// The nearest approach over the whole walk to whichever point is closest; two soldiers may
		// share a point and both count.
		float nearest = 1e9f;
		for (const Vector& at : walk.second)
			for (const Vector& point : dustoffs)
				nearest = std::min(nearest, (at - point).Length2D());
		arrived += nearest < 48.0f ? 1 : 0;
	}
	EXPECT_EQ(arrived, 3) << "every soldier reaches a dustoff point";

	// World x and y -2000..2000, a pixel per 5 units, +y up.
	constexpr int kSize = 800;
	const auto px = [](float x) { return static_cast<int>(std::lround((x + 2000.0f) * 0.2f)); };
	// Flipped, because picture rows grow downward: y 2000 lands on row 0, y 0 on row 400 and y
	// -1000 on row 600.
	const auto py = [](float y) { return static_cast<int>(std::lround((2000.0f - y) * 0.2f)); };
	CGuiRaster picture(kSize, kSize);
	// Joins neighbouring samples, starting at index 1, so an empty or one-point path draws
	// nothing.
	const auto path = [&](const std::vector<Vector>& points, Color color) {
		for (size_t i = 1; i < points.size(); ++i)
			picture.DrawLine(px(points[i - 1].x), py(points[i - 1].y), px(points[i].x), py(points[i].y), color, 220);
	};
	path(flight, Color(230, 60, 60, 255));
	path(players, Color(60, 220, 60, 255));
	for (const auto& walk : troops)
	{
		path(walk.second, Color(240, 230, 60, 255));
		if (!walk.second.empty())
			picture.Dot(px(walk.second.back().x), py(walk.second.back().y), 3, Color(240, 230, 60, 255), 255);
	}
	for (const auto& roll : mines)
	{
		path(roll.second, Color(255, 140, 30, 255));
		if (!roll.second.empty())
		{
			picture.Dot(px(roll.second.front().x), py(roll.second.front().y), 4, Color(150, 80, 20, 255), 255);
			picture.Dot(px(roll.second.back().x), py(roll.second.back().y), 3, Color(255, 140, 30, 255), 255);
		}
	}
	for (const char* mark : {"pad", "out1", "out2", "out3"})
		if (CBaseEntity* e = gEntList.FindEntityByName(nullptr, mark))
			picture.Dot(px(e->GetAbsOrigin().x), py(e->GetAbsOrigin().y), 5, Color(255, 255, 255, 255), 255);
	// The counted colours must stay equal to the ones given to path above, or these checks look
	// for lines that were not drawn.
	EXPECT_GT(picture.CountNear(Color(240, 230, 60, 255), 40), 150) << "the soldiers' walks, yellow";
	EXPECT_GT(picture.CountNear(Color(230, 60, 60, 255), 40), 300) << "the dropship's flight, red";
	EXPECT_GT(picture.CountNear(Color(60, 220, 60, 255), 40), 100) << "the player's walk, green";
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/dropship_demo.png").c_str()));
}
