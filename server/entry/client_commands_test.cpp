// A player's console commands through the real server library (server.so)
// under the host, on the damage sample's world of boxes.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/engine_server.h"
#include "platform/engine/iplayerinfo.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
class ClientCommandsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		qv::LogCapture quiet;
		HostOptions options;
		options.binDir = qv::OwnBinDir();
		options.gameDir = qv::SourceDir() + "/game";
		options.serverOnly = true;
		options.connectClients = true;
		ASSERT_TRUE(host.Load(options) && host.StartGame() && host.StartLevel("damage_demo")) << host.LastError();
		// The same library the host opened: its player-info interface shows the player's state.
		void* module = dlopen((options.binDir + "/server.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
		ASSERT_NE(module, nullptr);
		auto factory = reinterpret_cast<void* (*)(const char*, int*)>(dlsym(module, "CreateInterface"));
		auto* manager = static_cast<IPlayerInfoManager*>(factory("PlayerInfoManager002", nullptr));
		dlclose(module);
		ASSERT_NE(manager, nullptr);
		player = manager->GetPlayerInfo(host.Engine().PEntityOfEntIndex(1));
		ASSERT_NE(player, nullptr);
		Console("sv_cheats 1");
		host.Clients().Messages().clear();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		host.Shutdown();
	}
	void Console(const char* line) { HostConsole().ExecuteLine(line); }
	void Cmd(const char* text) { host.Clients().RunClientCommand(1, text); }
	std::vector<HostUserMessage> Sent(const char* name)
	{
		std::vector<HostUserMessage> found;
		for (const HostUserMessage& message : host.Clients().Messages())
			if (message.name == name)
				found.push_back(message);
		return found;
	}
	// The player's own chat lines (the map has the server console say one too).
	std::vector<HostUserMessage> PlayerChat()
	{
		std::vector<HostUserMessage> lines = Sent("SayText");
		lines.erase(std::remove_if(lines.begin(), lines.end(),
								   [](const HostUserMessage& line) { return Holds(line, "Console: "); }),
					lines.end());
		return lines;
	}
	static bool Holds(const HostUserMessage& message, const std::string& text)
	{
		std::string bytes(message.bytes.begin(), message.bytes.end());
		return bytes.find(text) != std::string::npos;
	}

	CQvHost host;
	IPlayerInfo* player = nullptr;
};
} // namespace

TEST_F(ClientCommandsTest, ChatGoesOutOncePerTwoThirdsOfASecond)
{
	qv::LogCapture log;
	Cmd("say hello");
	Cmd("say again");
	std::vector<HostUserMessage> lines = PlayerChat();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_TRUE(Holds(lines[0], ": hello\n"));
	EXPECT_EQ(lines[0].recipients, std::vector<int>{1});
	host.RunTicks(50);
	Cmd("say \"quoted\"");
	lines = PlayerChat();
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_TRUE(Holds(lines[1], ": quoted\n"));
	// The server's log has one line per chat line (the map's console line among them).
	int logged = static_cast<int>(std::count_if(host.Engine().m_log.begin(), host.Engine().m_log.end(),
												 [](const std::string& line)
												 { return line.find("\" say \"") != std::string::npos; }));
	EXPECT_EQ(logged, 3);
	// The map's point_servercommand has the server console chat, under the name "Console".
	std::vector<HostUserMessage> all = Sent("SayText");
	EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const HostUserMessage& line)
							{ return Holds(line, "Console: the crate stands 200 units ahead\n"); }));
	// A lone quote is no text at all.
	host.RunTicks(50);
	Cmd("say \"");
	EXPECT_EQ(PlayerChat().size(), 2u);
}

TEST_F(ClientCommandsTest, HurtKillAndCheats)
{
	Cmd("hurtme 25");
	EXPECT_EQ(player->GetHealth(), 75);
	Cmd("hurtme");
	EXPECT_EQ(player->GetHealth(), 65);
	Console("sv_cheats 0");
	Cmd("hurtme 25");
	EXPECT_EQ(player->GetHealth(), 65);
	Console("sv_cheats 1");
	// In single player a name fragment picks the players to kill.
	Cmd("kill nobody");
	EXPECT_FALSE(player->IsDead());
	Cmd(("kill " + std::string(player->GetName()).substr(0, 3)).c_str());
	// Dying, then dead once the death think runs, then waiting for a button to respawn.
	EXPECT_EQ(player->GetHealth(), 0);
}

TEST_F(ClientCommandsTest, SetposKeepsTheHeightUnlessGivenOne)
{
	// Spawned at the level's player start, the origin, 1 unit up.
	Cmd("setpos 10 20");
	EXPECT_EQ(player->GetAbsOrigin(), Vector(10, 20, 1));
	Cmd("setpos 10 20 30");
	EXPECT_EQ(player->GetAbsOrigin(), Vector(10, 20, 30));
	Cmd("setpos 10");
	EXPECT_TRUE(Holds(Sent("TextMsg").back(), "Usage:  setpos x y <z optional>\n"));
	// Into the crate: the player is told to fly out.
	Cmd("setpos 232 0 0");
	EXPECT_TRUE(Holds(Sent("TextMsg").back(), "setpos into world, use noclip to unstick yourself!\n"));
}

TEST_F(ClientCommandsTest, NoclipOffInsideAWallSlidesOutOrStays)
{
	Cmd("setpos 232 0 0");
	Cmd("noclip");
	EXPECT_TRUE(Holds(Sent("TextMsg").back(), "noclip ON\n"));
	Cmd("noclip");
	EXPECT_TRUE(Holds(Sent("TextMsg").back(), "noclip OFF\n"));
	// Looking along +x the first free place touches the crate's far side.
	Vector out = player->GetAbsOrigin();
	EXPECT_GE(out.x, 264.0f + 16.0f);
	EXPECT_LT(out.x, 264.0f + 16.0f + 2.0f);
	EXPECT_EQ(out.y, 0.0f);

	// Deep inside rock there is no way out: the player stays where it was.
	host.EngineTrace().AddWorldBox(Vector(1000, -1000, -1000), Vector(3000, 1000, 1000), 1);
	qv::LogCapture log;
	Cmd("setpos 2000 0 0");
	Cmd("noclip");
	Cmd("noclip");
	EXPECT_TRUE(log.Contains("Can't find the world\n"));
	EXPECT_EQ(player->GetAbsOrigin(), Vector(2000, 0, 0));
}

TEST_F(ClientCommandsTest, CastRayReportsWhatItHitAndDrawsIt)
{
	Console("developer 1");
	std::vector<std::string>& overlay = host.DebugOverlay().m_log;
	overlay.clear();
	qv::LogCapture log;
	Cmd("cast_ray");
	EXPECT_TRUE(log.Contains("Hit worldspawn\n")) << log.Text();
	EXPECT_TRUE(log.Contains("solid 1, surface")) << log.Text();
	ASSERT_EQ(overlay.size(), 2u);
	// Eye to the crate's near face in green, then the face's normal in yellow.
	EXPECT_EQ(overlay[0].rfind("line (0 0 65) (199.9", 0), 0u) << overlay[0];
	EXPECT_NE(overlay[0].find("rgb 0 255 0"), std::string::npos);
	EXPECT_NE(overlay[1].find("(187.9"), std::string::npos) << overlay[1];
	EXPECT_NE(overlay[1].find("rgb 255 255 0"), std::string::npos);
	Console("developer 0");
}

TEST_F(ClientCommandsTest, FadeAndUnknownCommands)
{
	Cmd("fade");
	std::vector<HostUserMessage> fades = Sent("Fade");
	ASSERT_EQ(fades.size(), 1u);
	// 3 s in 9-bit fixed point (1536) twice, fade-out, then the colour.
	const std::vector<uint8_t> expected = {0x00, 0x06, 0x00, 0x06, 0x02, 0x00, 32, 63, 100, 200};
	EXPECT_EQ(fades[0].bytes, expected);
	EXPECT_TRUE(fades[0].reliable);

	Cmd("no_such_command");
	EXPECT_TRUE(Holds(Sent("TextMsg").back(), "Unknown command: no_such_command\n"));
	Cmd(std::string(129, 'x').c_str());
	EXPECT_TRUE(Holds(Sent("TextMsg").back(), "Console command too long.\n"));
	// A model nobody precached is refused with a message, not a fatal error.
	Cmd("setmodel nothing_here");
	EXPECT_TRUE(Holds(Sent("TextMsg").back(), "models/nothing_here.mdl is not precached"));
}
