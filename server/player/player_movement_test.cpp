// The player's movement through the real server library (server.so) under the
// host, driven by the movement sample's command script: each lane of
// game/maps/movement_demo.world is checked where its script prints a report.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "platform/host/qvhost.h"
#include "platform/host/host_console.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
class MovementDemoTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		qv::LogCapture log;
		HostOptions options;
		options.binDir = qv::OwnBinDir();
		options.gameDir = qv::SourceDir() + "/game";
		options.serverOnly = true;
		options.connectClients = true;
		s_host = new CQvHost;
		ASSERT_TRUE(s_host->Load(options) && s_host->StartGame() && s_host->StartLevel("movement_demo"))
			<< s_host->LastError();
		HostConsole().ExecuteLine("sv_cheats 1");
		// Every reading the script asks for, by tick, as the host reads the player after that tick.
		for (int tick = 1; tick <= 1400; ++tick)
		{
			s_host->RunTicks(1);
			HostPlayerReading reading;
			if (s_host->ReadPlayer(1, reading))
				s_readings[tick] = reading;
		}
		s_log = log.Text();
	}
	static void TearDownTestSuite()
	{
		qv::LogCapture quiet;
		s_host->Shutdown();
		delete s_host;
		s_host = nullptr;
	}
	static const HostPlayerReading& At(int tick) { return s_readings[tick]; }

	static CQvHost* s_host;
	static std::map<int, HostPlayerReading> s_readings;
	static std::string s_log;
};
CQvHost* MovementDemoTest::s_host = nullptr;
std::map<int, HostPlayerReading> MovementDemoTest::s_readings;
std::string MovementDemoTest::s_log;

// The host's traces stop 1/32 short of what they hit: a standing player rests that far above the floor.
constexpr float kGap = 0.03125f;

TEST_F(MovementDemoTest, NobodyMovesInTheFirstThreeSeconds)
{
	EXPECT_NEAR(At(10).origin[0], 0.0f, 0.001f);
	EXPECT_NEAR(At(199).origin[1], -800.0f, 0.001f);
	EXPECT_TRUE(s_log.find("report tick 333 player 1 origin") != std::string::npos) << s_log;
}

TEST_F(MovementDemoTest, TwoSecondsOfWalkingSettleAtTheMaximumSpeed)
{
	const HostPlayerReading& r = At(333);
	// 133 ticks: 2 s at the suit's normal 190 would be 379 units; the start's acceleration against
	// friction costs a little.
	EXPECT_GT(r.origin[0], 360.0f);
	EXPECT_LT(r.origin[0], 379.1f);
	EXPECT_NEAR(r.velocity[0], 190.0f, 0.01f);
	EXPECT_NEAR(r.origin[2], kGap, 0.001f);
	EXPECT_EQ(r.hull, 72.0f);
}

TEST_F(MovementDemoTest, AWallStopsTheHullAHalfWidthAndAThirtySecondShort)
{
	const HostPlayerReading& r = At(473);
	EXPECT_NEAR(r.origin[0], 300.0f - 16.0f - kGap, 0.001f);
	EXPECT_EQ(r.velocity[0], 0.0f);
}

TEST_F(MovementDemoTest, SixteenUnitStepsAreClimbedTwentyFourUnitOnesAreNot)
{
	EXPECT_NEAR(At(580).origin[2], 16.0f + kGap, 0.001f);
	EXPECT_GT(At(580).origin[0], 250.0f);
	EXPECT_NEAR(At(690).origin[0], 200.0f - 16.0f - kGap, 0.001f);
	EXPECT_NEAR(At(690).origin[2], kGap, 0.001f);
}

TEST_F(MovementDemoTest, AStandingJumpLandsOnTheTwentyUnitBox)
{
	// Up at 160 a second (plus half the forward move), over the box's edge and down onto it.
	EXPECT_GT(At(703).origin[2], 1.0f);
	EXPECT_NEAR(At(780).origin[2], 20.0f + kGap, 0.001f);
	EXPECT_GT(At(780).origin[0], 100.0f - 16.0f) << "the hull over the box's edge";
}

TEST_F(MovementDemoTest, OffTheLedgeTheFallEndsOnTheFloor)
{
	float fastest = 0.0f;
	for (int tick = 792; tick <= 900; ++tick)
		fastest = std::fmin(fastest, At(tick).velocity[2]);
	// sqrt(2 x 600 x 100): about 346 a second when the feet meet the floor.
	EXPECT_NEAR(-fastest, 346.0f, 12.0f);
	EXPECT_NEAR(At(900).origin[2], kGap, 0.001f);
	EXPECT_GT(At(900).origin[0], 200.0f + 16.0f);
}

TEST_F(MovementDemoTest, CrouchedThePlayerPassesUnderTheBeamAndCannotStandThere)
{
	EXPECT_NEAR(At(1000).origin[0], 200.0f - 16.0f - kGap, 0.001f);
	EXPECT_EQ(At(1000).hull, 72.0f);
	EXPECT_GT(At(1150).origin[0], 250.0f);
	EXPECT_EQ(At(1150).hull, 36.0f);
	// Crouched walking runs at a third of the speed.
	EXPECT_NEAR(At(1150).velocity[0], 190.0f / 3.0f, 0.1f);
	// Duck released under the beam: standing up is refused.
	EXPECT_EQ(At(1200).hull, 36.0f);
	EXPECT_LT(At(1200).origin[0], 600.0f);
}

TEST_F(MovementDemoTest, TheLadderIsClimbed)
{
	// At the ladder's face (climbing nudges the hull a little off it).
	EXPECT_NEAR(At(1300).origin[0], 200.0f - 16.0f, 2.0f);
	EXPECT_GT(At(1300).origin[2], 20.0f);
	EXPECT_NEAR(At(1300).velocity[2], 200.0f, 0.01f);
}

TEST_F(MovementDemoTest, WithNoKeysThePlayerSinksInThePool)
{
	EXPECT_LT(At(1400).origin[2], 200.0f - 40.0f);
	EXPECT_GT(At(1400).origin[2], 0.0f);
	EXPECT_LT(At(1400).velocity[2], -30.0f);
}
} // namespace
