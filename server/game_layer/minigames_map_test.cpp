// The games room sample through server.so, as the engine runs it: the player's
// scripted client (maps/office_minigames.cmds) throws darts and trash, places and
// strikes the golf ball and walks into the minimap volume; the map plays the
// client's inventory clicks and clears the props at 12.5 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
using Lines = std::vector<std::string>;

// One "net:" line: a property a client received.
struct NetLine
{
	int tick = 0;
	int entity = 0;
	std::string className, property, value;
};

class MinigamesMapTest : public ::testing::Test
{
protected:
	void Start(const std::vector<std::string>& commands = {})
	{
		HostOptions options;
		options.binDir = qv::OwnBinDir();
		options.gameDir = qv::SourceDir() + "/game";
		options.serverOnly = true;
		options.observeEvents = true;
		options.printNet = true;
		options.commands = commands;
		qv::LogCapture quiet;
		ASSERT_TRUE(m_host.Load(options) && m_host.StartGame() && m_host.StartLevel("office_minigames"))
			<< m_host.LastError();
		m_host.Clients().Connect(1, "Player");
		Console("developer 2");
		m_host.GameEvents().m_firedLog.clear();
		m_host.Clients().Messages().clear();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		m_host.Shutdown();
	}
	void Console(const std::string& line)
	{
		HostConsole().AddText((line + "\n").c_str());
		HostConsole().Execute();
	}
	// Runs until the tick, keeping the log.
	void RunTo(int tick)
	{
		qv::LogCapture log;
		m_host.RunTicks(tick - m_tick);
		m_tick = tick;
		m_log += log.Text();
	}
	std::map<std::string, int> Census()
	{
		qv::LogCapture log;
		Console("report_entities");
		std::map<std::string, int> counts;
		std::istringstream in(log.Text());
		std::string line;
		char name[128];
		int count = 0;
		while (std::getline(in, line))
			if (sscanf(line.c_str(), "Class: %127s (%d)", name, &count) == 2)
				counts[name] = count;
		return counts;
	}
	std::vector<NetLine> Net() const
	{
		std::vector<NetLine> lines;
		std::istringstream in(m_log);
		std::string line;
		while (std::getline(in, line))
		{
			NetLine n;
			char className[64], property[128];
			int consumed = 0;
			if (sscanf(line.c_str(), "net: tick %d client 1 entity %d %63s %127s %n", &n.tick, &n.entity, className,
					   property, &consumed) != 4)
				continue;
			n.className = className;
			n.property = property;
			n.value = line.substr(static_cast<size_t>(consumed));
			lines.push_back(n);
		}
		return lines;
	}
	int Count(const std::string& text) const
	{
		int count = 0;
		for (size_t at = m_log.find(text); at != std::string::npos; at = m_log.find(text, at + 1))
			++count;
		return count;
	}

	CQvHost m_host;
	int m_tick = 0;
	std::string m_log;
};
} // namespace

TEST_F(MinigamesMapTest, DartsStickAndTheLastRidesTheCartUntilTheGameClearsThem)
{
	Start();
	RunTo(700);
	std::map<std::string, int> counts = Census();
	EXPECT_EQ(counts["QV_DartProp"], 21) << "25 darts leave the newest 21";
	// The thrown ball was the oldest prop and went first; the ball lying on the floor is the map's.
	EXPECT_EQ(counts["QV_TrashProp"] + counts["QV_TrashPropDisabled"], 1) << "the oldest prop went first";
	EXPECT_EQ(counts["QV_GolfBall"], 1);

	// The 25th dart's parent is the cart, which then carries it 128 units.
	int cart = 0, rider = 0;
	std::vector<float> cartX;
	for (const NetLine& n : Net())
	{
		if (n.property == "moveparent" && n.value != "2097151")
		{
			rider = n.entity;
			cart = std::stoi(n.value) & 0x7FF;
		}
		if (cart && n.entity == cart && n.property == "m_vecOrigin")
			cartX.push_back(std::stof(n.value));
	}
	ASSERT_NE(rider, 0) << "a dart took a parent";
	ASSERT_GE(cartX.size(), 2u);
	EXPECT_EQ(cartX.back(), 128.0f);
	EXPECT_GT(cartX.back() - cartX.front(), 120.0f) << "it moved after the dart stuck";

	RunTo(900);
	counts = Census();
	EXPECT_EQ(counts["QV_DartProp"], 0) << "\"DestroyMinigameObjects\" removed them";
	EXPECT_EQ(counts["QV_GolfBall"], 1) << "the ball stays";
	EXPECT_EQ(Count("output: (logic_relay,clear_games) -> (darts_game,DestroyMinigameObjects)"), 1);
}

TEST_F(MinigamesMapTest, TheBallIsPlacedMovedStruckAndFallsAsleep)
{
	Start();
	RunTo(900);
	Lines origins;
	int asleepAt = 0, ball = 0;
	for (const NetLine& n : Net())
	{
		if (n.className != "QVGolfBall")
			continue;
		EXPECT_TRUE(ball == 0 || ball == n.entity) << "one ball";
		ball = n.entity;
		if (n.property == "m_vecOrigin" && (n.tick == 100 || n.tick == 130))
			origins.push_back(n.value);
		if (n.property == "m_ballIsAsleep" && n.value == "1" && !asleepAt)
			asleepAt = n.tick;
	}
	EXPECT_EQ(origins, (Lines{"0 -150 3", "-100 -150 3"}));
	EXPECT_GT(asleepAt, 160) << "asleep after the strike at tick 160";
	EXPECT_LE(asleepAt, 160 + 12 * 67) << "eleven awake seconds at most";
}

TEST_F(MinigamesMapTest, ABallWhoseSphereIsRefusedIsPlacedButNeverStruck)
{
	Start();
	Console("host_physics_refuse_spheres 1");
	RunTo(400);
	Lines origins;
	for (const NetLine& n : Net())
		if (n.className == "QVGolfBall" && n.property == "m_vecOrigin")
			origins.push_back(n.value);
	EXPECT_EQ(origins, (Lines{"0 -150 3", "-100 -150 3"})) << "placed again, then not struck";
	EXPECT_EQ(Census()["QV_GolfBall"], 1);
}

TEST_F(MinigamesMapTest, TheItemsTheMinimapTheTrashAndTheHammer)
{
	Start();
	RunTo(560);
	const Lines kMinimap(3, "minimap_trigger imagepath=minimap/games_room mapA_x=0 mapA_y=0 mapB_x=256 mapB_y=256 "
							"worldA_x=-512 worldA_y=512 worldB_x=512 worldB_y=-512");
	Lines minimap;
	for (const std::string& line : m_host.GameEvents().m_firedLog)
		if (line.rfind("minimap_trigger", 0) == 0)
			minimap.push_back(line);
	EXPECT_EQ(minimap, kMinimap) << "the crate falling through, and the player's two walks in";

	// The bin's mouth renamed the trash ball as it fell in.
	EXPECT_EQ(Count("output: (trigger_multiple,bin) -> (!activator,ChangeClassName)"), 1);

	// The map's inventory line, as the client receives it.
	const std::vector<HostUserMessage>& sent = m_host.Clients().Messages();
	auto add = std::find_if(sent.begin(), sent.end(), [](const HostUserMessage& m) { return m.name == "QVAddItemData"; });
	ASSERT_NE(add, sent.end());
	EXPECT_EQ(std::string(add->bytes.begin(), add->bytes.end()), std::string("Paper:ui/paper:ui/paper_big", 28));
	EXPECT_TRUE(add->reliable);
	EXPECT_EQ(add->recipients, std::vector<int>{1});

	// 8 s: the client asked for the hammer swing; one second later it is gone.
	EXPECT_EQ(Census()["QV_HammerProp"], 1);
	RunTo(700);
	EXPECT_EQ(Census()["QV_HammerProp"], 0);

	// What the client knows of the clickable things without any event (names
	// share the letter case of their first spelling in the string pool).
	std::map<std::string, std::string> known;
	for (const NetLine& n : Net())
		if (n.className.rfind("QV", 0) == 0)
			known[n.className + " " + n.property] = n.value;
	EXPECT_EQ(known["QVItem qv_Icons.000"], "\"ui/stapler\"");
	EXPECT_EQ(known["QVItem qv_Icons.003"], "\"A red stapler\"");
	EXPECT_EQ(known["QVItem cqvType"], "1");
	EXPECT_EQ(known["QVItem qvEnabled"], "1");
	EXPECT_EQ(strcasecmp(known["QVItemTrig qv_ItemEntNames.002"].c_str(), "\"Stapler\""), 0);
	EXPECT_EQ(known["QVItemTrig cqvType"], "2");
	EXPECT_EQ(known["QVTrigger cqvType"], "4");
	EXPECT_EQ(known["QVMinimapMarker m_text"], "\"Waste paper bin\"");

	// The client's clicks, fired at 6, 7 and 7.5 s, reach the outputs of the entities they name.
	EXPECT_EQ(Count("output: (logic_relay,desk) -> (desk,Trigger)"), 1);
	EXPECT_EQ(Count("output: (logic_relay,copier_logic) -> (copier_logic,Trigger)"), 1);
	EXPECT_EQ(Count("output: (logic_relay,lights) -> (lights,Trigger)"), 1);
}
