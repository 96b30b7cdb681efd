// The aircraft sample from above: both flight paths over 45 s of
// "aircraft_demo", the avoidance sphere over the tower, the no-bomb yard and
// where bombs were made, drawn into build/bin/shots/aircraft_paths.png.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/engine_interfaces.h"
#include "server/npc_machines/npc_attackhelicopter.h"
#include "server/npc_machines/npc_heli_avoidance.h"

namespace
{
// Starts the level afresh for each test and puts one client in slot 1, which the test later reads
// back as edict 1. Ending the level in TearDown keeps its entities from reaching the next test.
class AircraftSampleTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel("aircraft_demo")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Walker"));
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
};
} // namespace

TEST_F(AircraftSampleTest, PictureOfBothFlightPathsTheVolumesAndTheBombs)
{
	// The aircraft are held by handle because either may be removed during the run, and a handle
	// then reads as null where a raw pointer would dangle. The sphere and the yard are plain
	// pointers used after the loop, so the level must keep both alive throughout.
	EHANDLE chopper = gEntList.FindEntityByName(nullptr, "chopper");
	EHANDLE gunship = gEntList.FindEntityByName(nullptr, "gunship");
	CBaseEntity* sphere = gEntList.FindEntityByName(nullptr, "tower_sphere");
	CBaseEntity* yard = gEntList.FindEntityByName(nullptr, "yard");
	ASSERT_NE(chopper.Get(), nullptr);
	ASSERT_NE(gunship.Get(), nullptr);
	ASSERT_NE(sphere, nullptr);
	ASSERT_NE(yard, nullptr);

	std::vector<Vector> chopperPath, gunshipPath, bombs, players;
	std::vector<EHANDLE> seenBombs;
	int bombsInYard = 0;
	{
		qv::LogCapture quiet;
		// 450 steps of 7 ticks make 3150 ticks, with one position sampled per step. A path simply
		// stops growing once its entity is gone.
		for (int step = 0; step < 450; ++step)
		{
			TestHost().RunTicks(7);
			if (CBaseEntity* c = chopper.Get())
				chopperPath.push_back(c->GetAbsOrigin());
			if (CBaseEntity* g = gunship.Get())
				gunshipPath.push_back(g->GetAbsOrigin());
			if (CBaseEntity* player = CBaseEntity::FromEdictIndex(1))
				players.push_back(player->GetAbsOrigin());
			for (CBaseEntity* b = gEntList.FindEntityByClassname(nullptr, "grenade_helicopter"); b;
				 b = gEntList.FindEntityByClassname(b, "grenade_helicopter"))
			{
				bool known = false;
				// The handle of a removed bomb reads as null and so never equals b, which lets a
				// later bomb count as new.
				for (const EHANDLE& h : seenBombs)
					known |= h.Get() == b;
				if (known)
					continue;
				seenBombs.emplace_back(b);
				// This is where the bomb was first seen, up to seven ticks after it was made.
				bombs.push_back(b->GetAbsOrigin());
				Vector above = b->GetAbsOrigin();
				// The bomb may already have dropped below the yard's volume, so a fixed height
				// makes the test turn on x and y. It needs a volume that spans z = 1000.
				above.z = 1000.0f;
				bombsInYard += yard->CollisionProp()->IsPointInBounds(above) ? 1 : 0;
			}
		}
	}
	EXPECT_GT(chopperPath.size(), 100u);
	EXPECT_FALSE(bombs.empty()) << "bombs outside the yard";
	EXPECT_EQ(bombsInYard, 0) << "none made over the yard";
	EXPECT_EQ(gunship.Get(), nullptr) << "the gunship crashed";

	// World x and y -4000..4000, a pixel per 10 units, +y up.
	constexpr int kSize = 800;
	const auto px = [](float x) { return static_cast<int>(std::lround((x + 4000.0f) * 0.1f)); };
	// The sign is turned because pixel rows grow downwards: y = 4000 gives row 0, y = 0 gives 400
	// and y = -3990 gives 799.
	const auto py = [](float y) { return static_cast<int>(std::lround((4000.0f - y) * 0.1f)); };
	CGuiRaster picture(kSize, kSize);
	const Vector ymin = yard->CollisionProp()->OBBMins() + yard->GetAbsOrigin();
	const Vector ymax = yard->CollisionProp()->OBBMaxs() + yard->GetAbsOrigin();
	for (int x = px(ymin.x); x <= px(ymax.x); x += 4)
		picture.DrawLine(x, py(ymax.y), x, py(ymin.y), Color(90, 90, 90, 255), 255);
	const float radius = static_cast<CAvoidSphere*>(sphere)->GetRadius();
	const Vector centre = sphere->GetAbsOrigin();
	for (int i = 0; i < 64; ++i)
	{
		// The end angle of one chord is the start angle of the next, so 64 chords of 5.625 degrees
		// close the circle.
		const float a0 = static_cast<float>(i) / 64.0f * 6.2831853f, a1 = static_cast<float>(i + 1) / 64.0f * 6.2831853f;
		picture.DrawLine(px(centre.x + radius * std::cos(a0)), py(centre.y + radius * std::sin(a0)),
						 px(centre.x + radius * std::cos(a1)), py(centre.y + radius * std::sin(a1)),
						 Color(80, 200, 230, 255), 255);
	}
	const auto path = [&](const std::vector<Vector>& points, Color color) {
		// Starting at 1 means an empty or one-point path draws nothing.
		for (size_t i = 1; i < points.size(); ++i)
			picture.DrawLine(px(points[i - 1].x), py(points[i - 1].y), px(points[i].x), py(points[i].y), color, 220);
	};
	path(chopperPath, Color(230, 60, 60, 255));
	path(gunshipPath, Color(80, 120, 255, 255));
	path(players, Color(60, 220, 60, 255));
	for (const Vector& b : bombs)
		picture.Dot(px(b.x), py(b.y), 3, Color(240, 230, 60, 255), 255);
	if (CBaseEntity* pad = gEntList.FindEntityByName(nullptr, "crashpad"))
		picture.Dot(px(pad->GetAbsOrigin().x), py(pad->GetAbsOrigin().y), 6, Color(255, 255, 255, 255), 255);
	// The checks above are EXPECTs, so the picture is still written when one of them fails, which
	// is when it helps most.
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/aircraft_paths.png").c_str()));
}
