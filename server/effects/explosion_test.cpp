// The explosion entity under the host: the fireball's scale and flags as the
// clients decode them, where it goes off, whom its blast hurts and in whose name.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/explosion_shake.h"
#include "server/entity/damage_test_util.h"
#include "server/entity/entitylist.h"

namespace
{
// Far from the office's own geometry: open air unless a test adds a wall.
const Vector kSpot(4000, 4000, 4000);

// Each test sets off explosions and reads back the effect lines the host recorded for its viewers.
// The world's boxes are shared between tests, so the fixture puts them back.
class ExplosionTest : public EffectEntityTest
{
protected:
	// The lines are cleared last, so whatever connecting the viewers recorded is not taken for a
	// test's own.
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		ConnectViewers();
		ClearEffectLines();
	}
	void TearDown() override
	{
		// The office's own boxes come back for the next test.
		TestHost().EngineTrace().ClearWorld();
		for (const auto& box : m_world)
			TestHost().EngineTrace().AddWorldBox(box.mins, box.maxs, box.contents);
		EffectEntityTest::TearDown();
	}
	// Reads the lines sent to the first viewer and expects exactly one since the last clear. With
	// none it returns an empty string, so the test fails on its checks instead of reading past the
	// end.
	std::string Blast()
	{
		std::vector<std::string> lines = Lines("te Explosion to=1 ");
		EXPECT_EQ(lines.size(), 1u);
		return lines.empty() ? std::string() : lines.back();
	}
	// A copy taken while the fixture is built, before a test can add its own boxes.
	const std::vector<HostWorldBox> m_world = TestHost().EngineTrace().World();
};

// The rows fit (magnitude - 50) x 0.06: 100 gives 3.0, and 60 gives 0.6 once 0x800 lifts the lower
// bound of 1. A magnitude of 1000 would give 57 and is held at 5, or at 20 with 0x1000. Flag 0x4
// takes the fireball away, hence a scale of 0.
TEST_F(ExplosionTest, SpriteScaleFollowsTheMagnitudeWithinItsBounds)
{
	struct Row
	{
		int magnitude, flags;
		float scale;
	} rows[] = {{100, 0, 3.0f},    {50, 0, 1.0f},     {1000, 0, 5.0f},    {1000, 0x1000, 20.0f},
				{60, 0x800, 0.6f}, {0, 0x800, 0.1f},  {100, 0x4, 0.0f}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.magnitude);
		ClearEffectLines();
		ExplosionCreate(kSpot, QAngle(0, 0, 0), nullptr, row.magnitude, 0, row.flags | SF_ENVEXPLOSION_NODAMAGE);
		const std::string line = Blast();
		// The margin grows with the scale, from 0.015 at 1 to 0.11 at 20.
		EXPECT_NEAR(TempEntValue(line, "m_fScale"), row.scale, 0.01f + row.scale * 0.005f) << "the wire rounds the scale: " << line;
		EXPECT_EQ(TempEntValue(line, "m_nMagnitude"), row.magnitude);
	}
}

TEST_F(ExplosionTest, WhereItGoesOffAndWhatItMarks)
{
	// In the open: at its origin, no scorch.
	ExplosionCreate(kSpot, QAngle(0, 0, 0), nullptr, 100, 0, SF_ENVEXPLOSION_NODAMAGE);
	std::string line = Blast();
	EXPECT_FLOAT_EQ(TempEntValue(line, "m_vecOrigin[2]"), kSpot.z) << line;
	EXPECT_TRUE(Lines("te Decal").empty() && Lines("te WorldDecal").empty() && Lines("te BSPDecal").empty());

	// Above a floor 20 units down: 24 units out from its surface.
	TestHost().EngineTrace().AddWorldBox(kSpot - Vector(64, 64, 40), kSpot - Vector(-64, -64, 20), 1);
	// Without this Blast would find the first explosion's line as well and fail its count of one.
	ClearEffectLines();
	ExplosionCreate(kSpot, QAngle(0, 0, 0), nullptr, 100, 0, SF_ENVEXPLOSION_NODAMAGE);
	line = Blast();
	EXPECT_FLOAT_EQ(TempEntValue(line, "m_vecOrigin[0]"), kSpot.x) << line;
	// 4000 - 20 + 24 is 4004, so the blast ends up 4 units above the point asked for.
	EXPECT_NEAR(TempEntValue(line, "m_vecOrigin[2]"), kSpot.z - 20 + 24, 0.1f) << line;
}

TEST_F(ExplosionTest, ABlastWithoutDamageStillSendsItsFlags)
{
	// At 50 units the target is well within the 250 that magnitude 100 reaches, so an empty list
	// can only come from the missing damage.
	CDamageTarget* target = CreateDamageTarget("near", kSpot + Vector(50, 0, 0));
	ExplosionCreateByOptions(kSpot, QAngle(0, 0, 0), nullptr, 100, 0, false);
	const std::string line = Blast();
	EXPECT_TRUE(target->m_taken.empty());
	EXPECT_EQ(static_cast<int>(TempEntValue(line, "m_nFlags")) & 0x2, 0x2) << line;
	EXPECT_EQ(static_cast<int>(TempEntValue(line, "m_nFlags")) & 0x1, 0) << "render mode 5 is additive: " << line;
}

TEST_F(ExplosionTest, RadiusAndTheNamesOfTheBlast)
{
	// Magnitude 40 reaches 100 units: one target just inside, one just outside.
	CDamageTarget* inside = CreateDamageTarget("inside", kSpot + Vector(80, 0, -36));
	CDamageTarget* outside = CreateDamageTarget("outside", kSpot + Vector(0, 140, -36));
	CBaseEntity* owner = CreateTestEntity("owner");
	ExplosionCreate(kSpot, QAngle(0, 0, 0), owner, 40, 0, 0);
	EXPECT_EQ(TempEntValue(Blast(), "m_nRadius"), 100.0f);
	// An assert, not an expect, because the lines below index the first entry.
	ASSERT_EQ(inside->m_taken.size(), 1u);
	EXPECT_TRUE(outside->m_taken.empty());
	EXPECT_EQ(inside->m_taken[0].GetAttacker(), owner);
	EXPECT_EQ(inside->m_taken[0].GetInflictor()->GetClassname(), std::string("env_explosion"));
	EXPECT_EQ(inside->m_taken[0].GetDamageType() & 0x40, 0x40);

	// Without an owner the explosion stands as attacker too.
	inside->m_taken.clear();
	ExplosionCreate(kSpot, QAngle(0, 0, 0), nullptr, 40, 0, 0);
	ASSERT_EQ(inside->m_taken.size(), 1u);
	EXPECT_EQ(inside->m_taken[0].GetAttacker()->GetClassname(), std::string("env_explosion"));
}

TEST_F(ExplosionTest, NoListenerStillHurts)
{
	// With nobody left to receive the effect, the damage must still be dealt.
	Clients().DisconnectAll("gone");
	CDamageTarget* target = CreateDamageTarget("near", kSpot + Vector(50, 0, -36));
	ExplosionCreate(kSpot, QAngle(0, 0, 0), nullptr, 100, 0, 0);
	EXPECT_TRUE(Lines("te Explosion to=1").empty() && Lines("te Explosion to=2").empty());
	EXPECT_EQ(target->m_taken.size(), 1u);
}

TEST_F(ExplosionTest, SparksOnlyUnderWaterAndTheEntityGoesAfterItsSmoke)
{
	// Air has to come first: the water box added in the second round stays until TearDown.
	for (bool water : {false, true})
	{
		SCOPED_TRACE(water ? "water" : "air");
		if (water)
			TestHost().EngineTrace().AddWorldBox(kSpot - Vector(64, 64, 64), kSpot + Vector(64, 64, 64), 0x20);
		int showers = 0;
		// The check is on the sum of 40 blasts: at least one shower in water and none in air, not
		// a fixed number for each blast.
		for (int i = 0; i < 40; ++i)
			ExplosionCreate(kSpot, QAngle(0, 0, 0), nullptr, 100, 0, SF_ENVEXPLOSION_NODAMAGE);
		for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
			showers += e->ClassMatches("spark_shower") ? 1 : 0;
		EXPECT_EQ(showers > 0, water);
		EXPECT_NE(gEntList.FindEntityByClassname(nullptr, "env_explosion"), nullptr);
		RunFor(2.0f);
		EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "env_explosion"), nullptr);
		EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "spark_shower"), nullptr) << "showers burn out within 1.5 s";
	}
}
} // namespace
