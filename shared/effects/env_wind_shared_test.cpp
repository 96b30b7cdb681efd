// The wind record: the same wind from the same seed whatever the steps, the
// gust and calm lengths, the direction wrap and the speed's approach.
#include "shared/effects/env_wind_shared.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
CEnvWindShared MakeWind(int seed = 7)
{
	CEnvWindShared wind;
	wind.SetMinWind(20);
	wind.SetMaxWind(60);
	wind.SetMinGust(100);
	wind.SetMaxGust(250);
	wind.SetMinGustDelay(3.0f);
	wind.SetMaxGustDelay(5.0f);
	wind.SetGustDirChange(30);
	wind.Init(1, seed, 0.0f, 45, 0.0f);
	return wind;
}

class CountingWind : public CEnvWindShared
{
public:
	void NetworkStateChanged() override { ++changes; }
	int changes = 0;
};
} // namespace

TEST(EnvWindShared, SameSeedAgreesWhateverTheSteps)
{
	CEnvWindShared fine = MakeWind();
	CEnvWindShared coarse = MakeWind();
	// Mixed step sizes: some fall exactly on wobble times, some span whole gusts.
	const float sizes[] = {0.015f, 0.1f, 0.003f, 0.25f, 1.7f, 0.015f, 12.0f, 0.05f};
	float fineTime = 0.0f;
	float coarseTime = 0.0f;
	Vector fineWind;
	Vector coarseWind;
	for (int i = 0; i < 10000; ++i)
	{
		fineTime += sizes[i % 8];
		fine.WindThinkAt(fineTime, fineTime);
		GetCurrentWindVelocity(0.0f, fineWind);
		if (i % 13 == 12 || i == 9999)
		{
			coarseTime = fineTime;
			coarse.WindThinkAt(coarseTime, coarseTime);
			GetCurrentWindVelocity(0.0f, coarseWind);
			ASSERT_EQ(coarse.m_iWindDir, fine.m_iWindDir) << "step " << i;
			ASSERT_FLOAT_EQ(coarse.m_flDirVariation, fine.m_flDirVariation) << "step " << i;
			ASSERT_FLOAT_EQ(coarse.m_flSpeedVariation, fine.m_flSpeedVariation) << "step " << i;
			ASSERT_EQ(coarse.m_bInGust, fine.m_bInGust) << "step " << i;
			ASSERT_FLOAT_EQ(coarse.m_flTargetWindSpeed, fine.m_flTargetWindSpeed) << "step " << i;
			ASSERT_FLOAT_EQ(coarse.m_flNextSwitchTime, fine.m_flNextSwitchTime) << "step " << i;
		}
	}
	// The gusts did come and go and turned the wind.
	EXPECT_GT(fineTime, 1000.0f);
	CEnvWindShared other = MakeWind(8);
	other.WindThinkAt(fineTime, fineTime);
	EXPECT_NE(other.m_flNextSwitchTime, fine.m_flNextSwitchTime);
}

TEST(EnvWindShared, GustsLastTenSecondsAndCalmsTheDrawnDelay)
{
	CEnvWindShared wind = MakeWind();
	wind.SetMinWind(40);
	wind.SetMaxWind(40);
	wind.SetMinGust(180);
	wind.SetMaxGust(180);
	std::vector<float> switches;
	bool inGust = wind.m_bInGust;
	float switchAt = wind.m_flNextSwitchTime;
	for (float t = 0.01f; t < 200.0f; t += 0.01f)
	{
		wind.WindThinkAt(t, t);
		if (wind.m_bInGust != inGust)
		{
			// Equal range ends draw that value every time.
			EXPECT_FLOAT_EQ(wind.m_flTargetWindSpeed, wind.m_bInGust ? 180.0f : 40.0f);
			const float length = wind.m_flNextSwitchTime - switchAt;
			if (wind.m_bInGust)
				EXPECT_FLOAT_EQ(length, 10.0f);
			else
			{
				EXPECT_GE(length, 3.0f);
				EXPECT_LE(length, 8.0f);
			}
			inGust = wind.m_bInGust;
			switchAt = wind.m_flNextSwitchTime;
			switches.push_back(t);
		}
	}
	EXPECT_GT(switches.size(), 20u);
}

TEST(EnvWindShared, DirectionsWrapThroughSixteenBitAngles)
{
	const struct
	{
		int in;
		int out;
	} cases[] = {{90, 90}, {0, 0}, {45, 45}, {315, 315}, {359, 358}, {370, 9}, {-15, 345}, {1, 0}, {360, 0}};
	for (const auto& c : cases)
		EXPECT_EQ(CEnvWindShared::WrapDirection(c.in), c.out) << c.in;

	// A gust's start passes the direction through the wrap even with no change:
	// 350 turned by 20 and 5 turned by -20 arrive as 370 and -15.
	for (const auto& turn : {std::pair<int, int>{370, 9}, {-15, 345}, {359, 358}, {90, 90}})
	{
		CEnvWindShared wind;
		wind.Init(1, 3, 0.0f, turn.first, 0.0f);
		// Ends the initial gust; the calm has length 0, so the next gust starts too.
		wind.WindThinkAt(0.01f, 0.01f);
		ASSERT_TRUE(wind.m_bInGust);
		EXPECT_EQ(wind.m_iWindDir, turn.second) << turn.first;
	}
}

TEST(EnvWindShared, SpeedApproachesTheTargetWithoutPassingIt)
{
	CEnvWindShared wind = MakeWind();
	float previousTarget = wind.m_flTargetWindSpeed;
	float previous = wind.m_flWindSpeed;
	for (float t = 0.0f; t < 120.0f; t += 0.37f)
	{
		wind.WindThinkAt(t, t);
		if (wind.m_flTargetWindSpeed == previousTarget)
		{
			// Never crosses the target, and never moves faster than the rates allow.
			if (previous <= previousTarget)
				EXPECT_LE(wind.m_flWindSpeed, previousTarget);
			else
				EXPECT_GE(wind.m_flWindSpeed, previousTarget);
			EXPECT_LE(wind.m_flWindSpeed - previous, 150.0f * 0.37f + 0.01f);
			EXPECT_LE(previous - wind.m_flWindSpeed, 500.0f * 0.37f + 0.01f);
		}
		previousTarget = wind.m_flTargetWindSpeed;
		previous = wind.m_flWindSpeed;
	}
}

TEST(EnvWindShared, WobbleIsOneUntilTheFirstStepAndVelocityFollowsTheRecord)
{
	CountingWind wind;
	wind.Init(4, 11, 2.0f, 90, 50.0f);
	EXPECT_EQ(wind.m_flDirVariation, 1.0f);
	EXPECT_EQ(wind.m_flSpeedVariation, 1.0f);
	EXPECT_EQ(wind.m_iOwnerIndex, 4);
	EXPECT_TRUE(wind.m_bInGust);
	// Seed, start, direction and speed changed; setting them again tells nobody.
	EXPECT_EQ(wind.changes, 4);
	wind.SetMinWind(0);
	EXPECT_EQ(wind.changes, 4);
	wind.SetMinWind(5);
	EXPECT_EQ(wind.changes, 5);

	const float wait = wind.WindThinkAt(2.0f, 2.0f);
	EXPECT_NEAR(wait, 0.01f, 1e-5f);
	EXPECT_GE(wind.m_flDirVariation, -10.0f);
	EXPECT_LE(wind.m_flDirVariation, 10.0f);
	EXPECT_GE(wind.m_flSpeedVariation, 0.8f);
	EXPECT_LE(wind.m_flSpeedVariation, 1.2f);
	Vector velocity;
	GetCurrentWindVelocity(0.0f, velocity);
	EXPECT_FLOAT_EQ(velocity.z, 0.0f);
	EXPECT_NEAR(velocity.Length(), wind.m_flSpeedVariation * wind.m_flWindSpeed, 0.01f);
	ResetWindVelocity();
	GetCurrentWindVelocity(0.0f, velocity);
	EXPECT_EQ(velocity.Length(), 0.0f);
}

TEST(EnvWindShared, NegativeCalmDelaysStillLetTimeAdvance)
{
	// A calm that would take back its whole gust counts as none, so catching up always ends.
	CEnvWindShared wind = MakeWind();
	wind.SetMinGustDelay(-30.0f);
	wind.SetMaxGustDelay(-5.0f);
	wind.WindThinkAt(500.0f, 500.0f);
	EXPECT_GE(wind.m_flNextSwitchTime, 500.0f);
	EXPECT_EQ(wind.m_flSimulatedTime, 500.0f);

	// A shorter negative calm is added as drawn: the gust after it starts 4 s before the last one ended.
	CEnvWindShared brief;
	brief.SetMinGustDelay(-4.0f);
	brief.SetMaxGustDelay(0.0f);
	brief.Init(1, 7, 0.0f, 0, 0.0f);
	brief.WindThinkAt(0.01f, 0.01f);
	EXPECT_TRUE(brief.m_bInGust);
	EXPECT_FLOAT_EQ(brief.m_flNextSwitchTime, 6.0f);
}
