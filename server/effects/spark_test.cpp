// The spark emitter under the host: its timing, sparking once, and a silent,
// glowing, directional spark's temporary entities.
#include <gtest/gtest.h>

#include <string>

#include "server/effects/effect_entities_test_util.h"
#include "server/entry/util.h"

namespace
{
class SparkTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		ConnectViewers();
		ClearEffectLines();
	}
	// Counts only the lines addressed to 1, so a spark sent to several viewers is not counted more
	// than once.
	size_t Sparks() { return Lines("te Sparks to=1").size(); }
};

TEST_F(SparkTest, NoExtraDelaySparksEveryTenthOfASecond)
{
	// A negative delay is taken as none.
	for (const char* delay : {"0", "-3"})
	{
		SCOPED_TRACE(delay);
		CBaseEntity* spark = Make("env_spark", "spark", {{"MaxDelay", delay}, {"spawnflags", "64"}});
		RunFor(1.7f); // past the random first spark
		ClearEffectLines();
		RunFor(1.0f);
		// A spark every 0.1 s makes ten in one second; the tolerance of one allows for where the
		// window begins and ends.
		EXPECT_NEAR(static_cast<float>(Sparks()), 10.0f, 1.0f);
		UTIL_Remove(spark);
		RunTicks(1);
	}
}

TEST_F(SparkTest, SparkOnceStopsARunningSpark)
{
	CBaseEntity* spark = Make("env_spark", "spark", {{"MaxDelay", "0"}, {"spawnflags", "64"}});
	RunFor(1.7f);
	ClearEffectLines();
	Fire(spark, "SparkOnce");
	EXPECT_EQ(Sparks(), 1u);
	// -1 means that no think is pending, so SparkOnce has also cancelled the running timer.
	EXPECT_EQ(spark->GetNextThinkTick(), -1);
	RunFor(1.0f);
	EXPECT_EQ(Sparks(), 1u);

	// Toggle goes by whether a spark is due: off now, so it starts.
	Fire(spark, "ToggleSpark");
	RunFor(0.55f);
	// 0.55 s holds five intervals of a tenth.
	EXPECT_GE(Sparks(), 5u);
	Fire(spark, "ToggleSpark");
	// Cleared after the second toggle, so that only sparks sent while it is off would count.
	ClearEffectLines();
	RunFor(0.5f);
	EXPECT_EQ(Sparks(), 0u);
}

TEST_F(SparkTest, SilentGlowingDirectionalSpark)
{
	// 896 is 128 + 256 + 512: three flags set together. The emitter stays idle until SparkOnce, so
	// exactly one spark is expected.
	CBaseEntity* spark = Make("env_spark", "spark",
							  {{"spawnflags", "896"}, {"angles", "0 90 0"}, {"Magnitude", "2"}, {"TrailLength", "3"}});
	Fire(spark, "SparkOnce");
	const std::vector<std::string> sparks = Lines("te Sparks to=1");
	ASSERT_EQ(sparks.size(), 1u);
	// A yaw of 90 degrees points along +y, so the direction is about (0, 1, 0).
	EXPECT_NEAR(TempEntValue(sparks[0], "m_vecDir", 1), 1.0f, 0.01f) << sparks[0];
	EXPECT_NEAR(TempEntValue(sparks[0], "m_vecDir", 0), 0.0f, 0.01f) << sparks[0];
	EXPECT_EQ(TempEntValue(sparks[0], "m_nMagnitude"), 2.0f) << sparks[0];
	EXPECT_EQ(TempEntValue(sparks[0], "m_nTrailLength"), 3.0f) << sparks[0];
	const std::vector<std::string> glows = Lines("te GlowSprite to=1");
	ASSERT_EQ(glows.size(), 1u);
	EXPECT_EQ(TempEntValue(glows[0], "m_nBrightness"), 25.0f) << glows[0];
	EXPECT_NEAR(TempEntValue(glows[0], "m_fScale"), 1.5f, 0.05f) << glows[0];
	EXPECT_NEAR(TempEntValue(glows[0], "m_fLife"), 0.2f, 0.05f) << glows[0];
	EXPECT_EQ(TempEntValue(glows[0], "m_nModelIndex"), static_cast<float>(CBaseEntity::PrecacheModel("sprites/glow01.vmt")));
}
} // namespace
