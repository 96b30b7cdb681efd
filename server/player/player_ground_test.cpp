// Every sample map gives its player a start and ground to stand on: through the
// real server library (server.so) under the host, the player of each map has come
// to rest on something solid a few seconds in, and the run never warns of a player
// left falling or of a level without a start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The sample game's maps, by name, in order.
std::vector<std::string> SampleMaps()
{
	std::vector<std::string> maps;
	for (const auto& entry : std::filesystem::directory_iterator(qv::SourceDir() + "/game/maps"))
		if (entry.path().extension() == ".ent")
			maps.push_back(entry.path().stem().string());
	std::sort(maps.begin(), maps.end());
	return maps;
}

// What the run of a map shows of its player.
struct Landing
{
	bool read = false;
	float z = 0.0f, zLater = 0.0f;
	float speedZ = 0.0f, speedZLater = 0.0f;
	int floorContents = 0; // what lies just under his feet
	std::string log;
};

constexpr int kSettleTicks = 400; // past the 3 s in which nobody acts, and time to drop onto the ground
constexpr int kWatchTicks = 60;   // then still where he stood, a second later

Landing RunMap(CQvHost& host, const std::string& map)
{
	Landing landing;
	qv::LogCapture log;
	HostConsole().ExecuteLine("developer 2");
	if (!host.StartLevel(map))
	{
		landing.log = host.LastError();
		return landing;
	}
	// Left to himself: a map's command script would walk him onto a ladder or into a car.
	host.SetCommandScript("", "none");
	host.RunTicks(kSettleTicks);
	HostPlayerReading first, later;
	landing.read = host.ReadPlayer(1, first);
	host.RunTicks(kWatchTicks);
	landing.read = landing.read && host.ReadPlayer(1, later);
	landing.z = first.origin[2];
	landing.zLater = later.origin[2];
	landing.speedZ = first.velocity[2];
	landing.speedZLater = later.velocity[2];
	// A resting player's feet float a trace's 1/32 over the ground.
	landing.floorContents =
		host.EngineTrace().GetPointContents(Vector(later.origin[0], later.origin[1], later.origin[2] - 1.0f), nullptr);
	host.EndLevel();
	HostConsole().ExecuteLine("developer 0");
	landing.log = log.Text();
	return landing;
}
} // namespace

TEST(PlayerGround, ThePlayerOfEverySampleMapStandsOnTheGround)
{
	HostOptions options;
	options.binDir = qv::OwnBinDir();
	options.gameDir = qv::SourceDir() + "/game";
	options.serverOnly = true;
	options.connectClients = true;
	CQvHost host;
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(host.Load(options) && host.StartGame()) << host.LastError();
	}
	const std::vector<std::string> maps = SampleMaps();
	ASSERT_GT(maps.size(), 50u);
	for (const std::string& map : maps)
	{
		SCOPED_TRACE(map);
		const Landing landing = RunMap(host, map);
		ASSERT_TRUE(landing.read) << "no player: " << landing.log.substr(0, 2000);
		EXPECT_EQ(landing.log.find("PutClientInServer: no info_player_start"), std::string::npos);
		EXPECT_EQ(landing.log.find("Got a velocity too low"), std::string::npos) << "he fell";
		EXPECT_EQ(landing.log.find("stuck on object"), std::string::npos) << "he started inside something";
		EXPECT_EQ(landing.speedZ, 0.0f);
		EXPECT_EQ(landing.speedZLater, 0.0f);
		EXPECT_NEAR(landing.zLater, landing.z, 0.001f) << "he moved up or down while standing";
		EXPECT_NE(landing.floorContents & 1, 0) << "nothing solid under his feet at z " << landing.zLater;
	}
	qv::LogCapture quiet;
	host.Shutdown();
}
