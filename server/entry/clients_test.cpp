// Clients as the engine drives them: connecting, each packet's user commands,
// settings, client commands, plug-ins and the server log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/interface/interface.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/iplayerinfo.h"
#include "platform/engine/server_game_clients.h"
#include "platform/engine/server_game_entities.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "shared/physics/entity_links.h"
#include "server/player/player.h"
#include "shared/entry/usercmd_golden.h"

namespace
{
IServerGameClients* GameClients() { return ClientsTestHost().GameClients(); }

// A packet of commands as a client writes them: oldest first, each against the one before.
struct Packet
{
	// A fixed 4096 bytes, far more than the commands need. The reader is held to the bits really
	// written, not to the size of this buffer.
	std::vector<uint8_t> bytes = std::vector<uint8_t>(4096);
	// Tests may lower this after construction to cut the packet short.
	int bits = 0;

	// Taken by value because WriteUsercmd wants a pointer to a command that is not const, and the
	// caller's list should stay untouched.
	explicit Packet(std::vector<CUserCmd> commands)
	{
		CBitBufferWriter writer(bytes.data(), static_cast<int32_t>(bytes.size()));
		CUserCmd zero;
		// The first command is written against an empty one, as the server reads it. After that
		// from points into the vector, which is safe only because the vector does not grow during
		// the loop.
		const CUserCmd* from = &zero;
		for (CUserCmd& c : commands)
		{
			WriteUsercmd(&writer, &c, from);
			from = &c;
		}
		bits = writer.GetNumBitsWritten();
	}
};

// Number, tick and yaw go up by one per command, so neighbours differ in each of them and a test
// can tell from the number which command it holds. Commands(3) gives numbers 1 to 3, ticks 100 to
// 102 and yaws 0 to 2.
std::vector<CUserCmd> Commands(int count, int firstNumber = 1)
{
	std::vector<CUserCmd> out(static_cast<size_t>(count));
	for (int i = 0; i < count; ++i)
	{
		out[i].commandNumber = firstNumber + i;
		out[i].tickCount = 100 + i;
		out[i].viewAngles = QAngle(0, static_cast<float>(i), 0);
	}
	return out;
}

class ClientsTest : public ClientsLevelTest
{
protected:
	// Plays the engine's part: hands one packet to the server and returns its answer. A null
	// player becomes a null edict. The counts are passed on unchecked so that tests can lie about
	// them.
	float Process(CBasePlayer* player, const Packet& packet, int newCommands, int total, int dropped,
				  bool* overflow = nullptr)
	{
		// A new reader for each call, so the same packet can be processed again from its first
		// bit.
		CBitBufferReader reader(packet.bytes.data(), static_cast<int32_t>(packet.bytes.size()), packet.bits);
		float answer = GameClients()->ProcessUsercmds(player ? player->edict() : nullptr, &reader, newCommands, total,
													  dropped, false, false);
		// Tells whether the server read past the end or marked the reader as overflowed itself.
		if (overflow)
			*overflow = reader.IsOverflowed();
		return answer;
	}

	// Answers a copy, so a log saved by a test stays as it was when the host's own log is cleared.
	std::vector<std::string> ServerLog() const { return ClientsTestHost().Engine().m_log; }
};

} // namespace

// Follows one client from connecting to leaving: the player takes the edict with the client's
// number, and the engine's events come in order.
TEST_F(ClientsTest, ConnectingMakesAPlayerInTheClientsSlotWithTheEnginesEvents)
{
	ClientsTestHost().GameEvents().m_firedLog.clear();
	CBasePlayer* player = Connect(1, "Alice");
	ASSERT_NE(player, nullptr);
	EXPECT_EQ(player->entindex(), 1);
	EXPECT_STREQ(player->GetPlayerName(), "Alice");
	EXPECT_STREQ(player->GetClassname(), "player");
	EXPECT_EQ(player->GetHealth(), 100) << "spawned by the client's activation";
	// A reference to the host's live list, not a copy. That is why the check after the disconnect
	// finds the new event at its back.
	const std::vector<std::string>& fired = ClientsTestHost().GameEvents().m_firedLog;
	ASSERT_EQ(fired.size(), 2u);
	EXPECT_EQ(fired[0].rfind("player_connect", 0), 0u);
	EXPECT_NE(fired[0].find("name=Alice"), std::string::npos);
	EXPECT_EQ(fired[1].rfind("player_activate", 0), 0u);
	EXPECT_EQ(UTIL_PlayerByUserId(player->GetUserID()), player);
	EXPECT_EQ(UTIL_GetLocalPlayer(), nullptr) << "more than one slot: no local player";

	// No other entity ever takes a client slot.
	for (int i = 0; i < 50; ++i)
	{
		// None of the 50 may land at or below kSlots, although slots 2 and up have no player at
		// this time.
		CBaseEntity* e = CreateEntityByName("handle_dummy");
		ASSERT_NE(e, nullptr);
		EXPECT_GT(e->entindex(), kSlots);
	}

	Clients().Disconnect(1, "bye");
	EXPECT_EQ(CBaseEntity::FromEdictIndex(1), nullptr) << "the slot is free again";
	EXPECT_EQ(fired.back().rfind("player_disconnect", 0), 0u);
}

// Names and reasons come from clients and may hold line breaks. The log must turn these into
// spaces, because one event has to stay one line.
TEST_F(ClientsTest, TheServerLogWritesOneLinePerPlayerEvent)
{
	ClientsTestHost().Engine().m_log.clear();
	CBasePlayer* player = Connect(2, "Bob\nthe builder");
	ASSERT_NE(player, nullptr);
	const int userid = player->GetUserID();
	std::vector<std::string> log = ServerLog();
	ASSERT_EQ(log.size(), 2u);
	// The line break in "Bob\nthe builder" has become a space. The user id comes from the player
	// because the host gives it out.
	EXPECT_EQ(log[0],
			  "\"Bob the builder<" + std::to_string(userid) + "><QV_LOCAL><>\" connected, address \"loopback\"\n");
	EXPECT_EQ(log[1], "\"Bob the builder<" + std::to_string(userid) + "><QV_LOCAL><>\" entered the game\n");

	CHostGameEventManager& events = ClientsTestHost().GameEvents();
	// Builds an event from its integer and string fields and fires it, so that the cases below fit
	// on one line each.
	auto fire = [&](const char* name, std::vector<std::pair<const char*, int>> ints,
					std::vector<std::pair<const char*, const char*>> strings)
	{
		IGameEvent* event = events.CreateEvent(name, true);
		ASSERT_NE(event, nullptr) << name;
		for (auto& i : ints)
			event->SetInt(i.first, i.second);
		for (auto& s : strings)
			event->SetString(s.first, s.second);
		events.FireEvent(event, false);
	};
	ClientsTestHost().Engine().m_log.clear();
	// No player has user id 0, so this death counts as the victim's own, with "world" as the
	// weapon. The next one names the victim as attacker and gives "player" instead.
	fire("player_death", {{"userid", userid}, {"attacker", 0}}, {});
	fire("player_death", {{"userid", userid}, {"attacker", userid}}, {});
	fire("player_changename", {{"userid", userid}}, {{"oldname", "Bob\r\n"}, {"newname", "Rob\nert"}});
	fire("player_team", {{"userid", userid}, {"team", 2}, {"oldteam", 0}}, {});
	fire("player_team", {{"userid", userid}, {"team", 2}}, {});
	// Written out because the fire helper sets no boolean fields.
	IGameEvent* leaving = events.CreateEvent("player_team", true);
	leaving->SetInt("userid", userid);
	leaving->SetBool("disconnect", true);
	events.FireEvent(leaving, false);
	log = ServerLog();
	const std::string who = "\"Bob the builder<" + std::to_string(userid) + "><QV_LOCAL><>\"";
	// Six events were fired and five lines are expected: one of them leaves no line.
	ASSERT_EQ(log.size(), 5u);
	EXPECT_EQ(log[0], who + " committed suicide with \"world\"\n") << "killed by nothing that is a player";
	EXPECT_EQ(log[1], who + " committed suicide with \"player\"\n");
	// Each control character becomes one space and none are merged: "Bob\r\n" ends in two spaces.
	// The line shows the old name, taken from the event.
	EXPECT_EQ(log[2], "\"Bob  <" + std::to_string(userid) + "><QV_LOCAL><>\" changed name to \"Rob ert\"\n");
	EXPECT_EQ(log[3], who + " joined team \"\"\n") << "no teams yet: empty names";
	// The only line break allowed is the one that ends the line; a second would let a name forge a
	// log entry.
	for (const std::string& line : log)
		EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;

	// A player event for nobody writes nothing.
	ClientsTestHost().Engine().m_log.clear();
	// No player has user id 999, so there is nobody to write about.
	fire("player_activate", {{"userid", 999}}, {});
	EXPECT_TRUE(ServerLog().empty());
	Clients().Disconnect(2, "gone\nfor good");
	log = ServerLog();
	ASSERT_EQ(log.size(), 1u);
	EXPECT_EQ(log[0], who + " disconnected (reason \"gone for good\")\n");
}

// The limit guards the server's fixed room for commands: 28 pass, 29 or a negative total is
// refused as a whole, and smaller lies in the counts are clamped.
TEST_F(ClientsTest, APacketCarriesAtMost28CommandsNewestFirst)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);

	Packet full(Commands(28));
	// Starts as true so that the check below proves the call has set it to false.
	bool overflow = true;
	// An accepted packet answers the length of a tick, a refused one 0.
	EXPECT_EQ(Process(player, full, 28, 28, 0, &overflow), g_engineGlobals->interval_per_tick);
	EXPECT_FALSE(overflow);
	ASSERT_FALSE(player->GetPendingCommands().empty());
	const CBasePlayer::PlayerCommandBatch& context = player->GetPendingCommands().back();
	ASSERT_EQ(context.commands.size(), 28u);
	// The packet is written oldest first but stored the other way round: of numbers 1 to 28, slot
	// 0 holds 28 and slot 27 holds 1.
	EXPECT_EQ(context.commands[0].commandNumber, 28) << "the newest in slot 0";
	EXPECT_EQ(context.commands[27].commandNumber, 1);
	// Commands() sets no seed, so the value must come from the server's handling of the command.
	EXPECT_NE(context.commands[0].randomSeed, 0);

	// One past the limit, and a negative count. Both must be refused before a command is read into
	// the batch.
	for (int total : {29, -1})
	{
		qv::LogCapture log;
		size_t before = player->GetPendingCommands().size();
		Packet packet(Commands(28));
		EXPECT_EQ(Process(player, packet, 1, total, 0, &overflow), 0.0f);
		// The refusal marks the reader as overflowed, so the caller learns from it too that the
		// packet is bad.
		EXPECT_TRUE(overflow);
		EXPECT_TRUE(log.Contains("CBasePlayer::ProcessUsercmds: too many cmds " + std::to_string(total) +
								 " sent for player Player"))
			<< log.Text();
		EXPECT_EQ(player->GetPendingCommands().size(), before) << "nothing reaches the player";
	}
	{
		qv::LogCapture log;
		// With no player the refusal still has to name someone in its warning, without touching
		// the null player.
		EXPECT_EQ(Process(nullptr, full, 1, 40, 0), 0.0f);
		EXPECT_TRUE(log.Contains("too many cmds 40 sent for player unknown"));
	}

	// The engine's counts are kept within what was read.
	Packet three(Commands(3));
	// Claims 7 new commands where 3 were read, and -4 dropped packets. The batch keeps 3 and 0.
	Process(player, three, 7, 3, -4);
	EXPECT_EQ(player->GetPendingCommands().back().new_count, 3);
	EXPECT_EQ(player->GetPendingCommands().back().dropped_packets, 0);
	// A negative count of new commands becomes 0, while a sensible count of dropped packets is
	// kept as it is.
	Process(player, three, -2, 3, 1);
	EXPECT_EQ(player->GetPendingCommands().back().new_count, 0);
	EXPECT_EQ(player->GetPendingCommands().back().dropped_packets, 1);

	// A cut packet overflows; what it lacked reads as unchanged.
	Packet cut(Commands(2));
	// Ten bits end within the first command, so the reader runs out before the two promised
	// commands are read.
	cut.bits = 10;
	Process(player, cut, 2, 2, 0, &overflow);
	EXPECT_TRUE(overflow);
}

TEST_F(ClientsTest, TheHostSendsEachClientsCommandsEveryTick)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	// Past the first seconds of a new game, where nobody turns: the player looks where its last command looked.
	Console("developer 1");
	// NextCommand is the command the host will send at its next tick. What is set here shows up in
	// the player only after the ticks have run.
	Clients().NextCommand(1).viewAngles = QAngle(10, 20, 0);
	Clients().NextCommand(1).buttons = BUTTON_CAMERA;
	Clients().NextCommand(1).cameraOrigin = Vector(64, 32, 16);
	RunTicks(3);
	const CUserCmd& last = player->GetLastUserCommand();
	// One command per tick: after three ticks the last number is 3, and its tick is the server's
	// present one.
	EXPECT_EQ(last.commandNumber, 3);
	EXPECT_EQ(last.tickCount, g_engineGlobals->tickcount);
	EXPECT_NEAR(last.viewAngles.y, 20.0f, 0.01f);
	EXPECT_EQ(last.cameraOrigin, Vector(64, 32, 16));
	// The view reached the player itself, not just the stored command.
	EXPECT_NEAR(player->EyeAngles().x, 10.0f, 0.01f);
}

// Feeds damaged packets and wild counts to the server. No answer is checked, only that it survives
// and that what it stores keeps its limits.
TEST_F(ClientsTest, MutatedPacketsNeverHurtTheServer)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	Packet seed(Commands(5));
	// Bits are rounded up to whole bytes so that the last, partly used byte is part of the seed:
	// 41 bits make 6 bytes.
	std::string seedText(reinterpret_cast<const char*>(seed.bytes.data()), (seed.bits + 7) / 8);
	qvfuzz::Campaign campaign({seedText});
	qv::LogCapture quiet;
	campaign.Run(qvfuzz::Iterations(300),
				 [&](const std::string& input, qvfuzz::Rng& rng)
				 {
					 std::vector<uint8_t> bytes(input.begin(), input.end());
					 CBitBufferReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
					 // The total and the new count run from below zero to above the limit of 28,
					 // so refused, clamped and accepted packets all occur.
					 int total = static_cast<int>(rng.Below(40)) - 5;
					 int fresh = static_cast<int>(rng.Below(40)) - 5;
					 int dropped = static_cast<int>(rng.Below(10)) - 5;
					 GameClients()->ProcessUsercmds(player->edict(), &reader, fresh, total, dropped, false,
													rng.OneIn(4));
					 // Holds for the batches still pending from earlier rounds too: the new count
					 // lies between 0 and the number of commands, and the dropped count is not
					 // negative. Code that walks the batches relies on both.
					 for (const auto& context : player->GetPendingCommands())
					 {
						 ASSERT_GE(context.new_count, 0);
						 ASSERT_LE(context.new_count, static_cast<int>(context.commands.size()));
						 ASSERT_GE(context.dropped_packets, 0);
					 }
				 });
}

TEST_F(ClientsTest, SettingsAreReadFromTheClientsOwnValues)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	// The values a client has before it changes a setting, here the ones the host gives it.
	EXPECT_EQ(player->m_nUpdateRate, 20);
	EXPECT_FLOAT_EQ(player->m_fLerpTime, 0.1f);
	EXPECT_TRUE(player->m_bPredictWeapons);
	EXPECT_TRUE(player->m_bLagCompensation);

	struct Case
	{
		const char* interp;
		// The expected lerp time. What is not a finite float, or not a number, becomes 0; finite
		// values are kept even when they are odd, such as -0.5 and 1e30. "-1e40" is a number but
		// too large for a float, so it counts as not finite.
		float lerp;
	} cases[] = {{"0.05", 0.05f}, {"nan", 0.0f},	{"inf", 0.0f},		  {"-1e40", 0.0f},
				 {"-0.5", -0.5f}, {"1e30", 1e30f}, {"garbage", 0.0f}};
	for (const Case& c : cases)
	{
		Clients().SetConVar(1, "cl_interp", c.interp);
		EXPECT_FLOAT_EQ(player->m_fLerpTime, c.lerp) << c.interp;
	}
	Clients().SetConVar(1, "cl_updaterate", "99999999999999");
	// A whole number that does not fit is held at the largest int instead of wrapping round to a
	// small or negative rate.
	EXPECT_EQ(player->m_nUpdateRate, 2147483647);
	// Switching prediction off also switches off lag compensation, although only this one setting
	// was changed.
	Clients().SetConVar(1, "cl_predict", "0");
	EXPECT_FALSE(player->m_bPredictWeapons) << "no prediction: neither";
	EXPECT_FALSE(player->m_bLagCompensation);
}

// The ping is the channel's latency less half the client's command interval and one and a half
// ticks; the loss is the channel's, in percent. A client without a channel has neither.
TEST_F(ClientsTest, ConnectionInfoComesFromTheClientsChannel)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	const float tick = g_engineGlobals->interval_per_tick;
	int ping = -1, loss = -1;
	// Asked before a channel exists. The -1 values above prove that both zeros are written and not
	// left over.
	UTIL_GetPlayerConnectionInfo(1, ping, loss);
	EXPECT_EQ(ping, 0);
	EXPECT_EQ(loss, 0);

	// In the first row the added parts cancel out and leave 0.1005 s, which gives 100 ms; the
	// extra half millisecond keeps rounding errors from making it 99. In the last row a rate of 0
	// counts as 1, so half the interval is 0.5 s, and 0.6005 less 0.5 again gives 100.
	struct Case
	{
		const char* cmdRate;
		float latency, averageLoss;
		int ping, loss;
	} cases[] = {
		{"30", 0.1005f + 0.5f / 30.0f + 1.5f * tick, 0.25f, 100, 25},
		{"30", 0.0f, 0.0f, 5, 0},       // below 5 ms is 5
		{"30", 9.0f, 2.0f, 1000, 100},  // held to 1000 ms and 100 %
		{"0", 0.6005f + 1.5f * tick, 0.0f, 100, 0}, // a rate that is not positive counts as 1
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.latency);
		Clients().SetConVar(1, "cl_cmdrate", c.cmdRate);
		ClientsTestHost().Engine().SetClientChannel(1, c.latency, c.averageLoss);
		UTIL_GetPlayerConnectionInfo(1, ping, loss);
		EXPECT_EQ(ping, c.ping);
		EXPECT_EQ(loss, c.loss);
	}
	// Undoes what the cases set on the host: no channel, and a command rate of 30.
	ClientsTestHost().Engine().RemoveClientChannel(1);
	Clients().SetConVar(1, "cl_cmdrate", "30");
}

TEST_F(ClientsTest, ClientCommandsTheGameDoesNotKnowAreAnsweredToTheirSender)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	// The host's cmd sends the rest of the line as client 1's command. The answer names only its
	// first word, not the argument "now".
	Console("cmd frobnicate now");
	ASSERT_EQ(Clients().Messages().size(), 1u);
	const HostUserMessage& answer = Clients().Messages()[0];
	EXPECT_EQ(answer.name, "TextMsg");
	EXPECT_EQ(answer.recipients, std::vector<int>{1});
	EXPECT_TRUE(answer.reliable);
	// The message is one byte for where to print, then the text. They must be read in this order.
	CBitBufferReader reader(answer.bytes.data(), static_cast<int32_t>(answer.bytes.size()));
	EXPECT_EQ(reader.ReadByte(), PRINT_TO_CONSOLE);
	char text[64];
	reader.ReadString(text, sizeof(text));
	EXPECT_STREQ(text, "Unknown command: frobnicate\n");

	// A command the server registered runs as that client's: for client 2, not the host, its argument
	// error only warns.
	ASSERT_NE(Connect(2), nullptr);
	// Empties the list that answer refers into, so answer must not be used from here on. Clearing
	// it lets the later check prove that client 2 was sent nothing.
	Clients().Messages().clear();
	qv::LogCapture log;
	Clients().RunClientCommand(2, "Test_CreateEntity");
	EXPECT_TRUE(log.Contains("Test_CreateEntity: requires entity classname argument."));
	EXPECT_TRUE(Clients().Messages().empty());
	// The command client is set only while a command runs. Left set, it would make later server
	// console commands act as that player's.
	EXPECT_EQ(UTIL_GetCommandClient(), nullptr) << "no client's command runs any more";
}

// The engine may call these with an edict that has no player. They must answer something harmless
// and must not fail.
TEST_F(ClientsTest, ClientInterfaceAnswersWithoutAPlayer)
{
	int minPlayers = 0, maxPlayers = 0, defaultPlayers = 0;
	GameClients()->GetPlayerLimits(minPlayers, maxPlayers, defaultPlayers);
	EXPECT_EQ(minPlayers, 1);
	// The same limit of 32 makes qvhost refuse 33 clients in the program test below.
	EXPECT_EQ(maxPlayers, 32);
	EXPECT_EQ(defaultPlayers, 1);

	EXPECT_EQ(GameClients()->GetPlayerState(nullptr), nullptr);
	// Starts with other numbers so that the zeros afterwards prove the position was written.
	Vector ear(1, 2, 3);
	GameClients()->ClientEarPosition(nullptr, &ear);
	EXPECT_EQ(ear, Vector(0, 0, 0)) << "the world's ear is at its origin";
	// Nothing to compare: this call and the next pass if they return.
	GameClients()->ClientCommand(nullptr);
	GameClients()->ClientDisconnect(nullptr);
	char bug[128] = "stale";
	GameClients()->GetBugReportInfo(bug, sizeof(bug));
	EXPECT_STREQ(bug, "") << "more than one slot";
	int entity = 0;
	EXPECT_EQ(GameClients()->GetReplayDelay(nullptr, entity), 0);

	CBasePlayer* player = Connect(3);
	ASSERT_NE(player, nullptr);
	EXPECT_EQ(GameClients()->GetPlayerState(player->edict()), player->PlayerData());
	player->SetAbsOrigin(Vector(10, 0, 0));
	GameClients()->ClientEarPosition(player->edict(), &ear);
	// The ear is 64 units above the origin, so a player at (10, 0, 0) hears from (10, 0, 64).
	EXPECT_EQ(ear, Vector(10, 0, 64));
}

TEST_F(ClientsTest, PlugInsReachPlayersAndBotsByVersionString)
{
	// A plug-in asks for an interface by its exact version string, and both versions must go on
	// working. The older one hands out the same player object.
	auto* info = static_cast<IPlayerInfoManager*>(CreateInterface("PlayerInfoManager002", nullptr));
	auto* infoV1 = static_cast<IPlayerInfoManager_V1*>(CreateInterface("PlayerInfoManager001", nullptr));
	auto* bots = static_cast<IBotManager*>(CreateInterface("BotManager001", nullptr));
	auto* helpers = static_cast<IPluginHelpersCheck*>(CreateInterface("PluginHelpersCheck001", nullptr));
	ASSERT_TRUE(info && infoV1 && bots && helpers);
	EXPECT_TRUE(helpers->CreateMessage("plugin", nullptr, 0, nullptr));
	EXPECT_EQ(info->GetGlobalVars(), g_engineGlobals);

	CBasePlayer* human = Connect(1, "Carol");
	ASSERT_NE(human, nullptr);
	IPlayerInfo* carol = info->GetPlayerInfo(human->edict());
	ASSERT_NE(carol, nullptr);
	EXPECT_EQ(infoV1->GetPlayerInfo(human->edict()), carol);
	EXPECT_STREQ(carol->GetName(), "Carol");
	EXPECT_EQ(carol->GetUserID(), human->GetUserID());
	EXPECT_STREQ(carol->GetNetworkIDString(), "QV_LOCAL");
	EXPECT_FALSE(carol->IsFakeClient());
	EXPECT_TRUE(carol->IsConnected());
	EXPECT_EQ(carol->GetPlayerMaxs(), Vector(16, 16, 72));
	EXPECT_EQ(bots->GetBotController(human->edict()), nullptr) << "a human is not a bot";
	EXPECT_EQ(info->GetPlayerInfo(nullptr), nullptr) << "edict 0 is the world";

	EdictSlot* botEdict = bots->CreateBot("Bot01");
	ASSERT_NE(botEdict, nullptr);
	CBasePlayer* bot = ToBasePlayer(CBaseEntity::FromEdict(botEdict));
	ASSERT_NE(bot, nullptr);
	// A bot must carry both flags: it is a client like the others and also marked as a fake one.
	EXPECT_EQ(bot->GetFlags() & (FL_CLIENT | FL_FAKECLIENT), FL_CLIENT | FL_FAKECLIENT);
	IBotController* controller = bots->GetBotController(botEdict);
	ASSERT_NE(controller, nullptr);
	// Moves the real entity at once, with no tick in between.
	controller->SetAbsOrigin(Vector(5, 6, 7));
	EXPECT_EQ(bot->GetAbsOrigin(), Vector(5, 6, 7));
	EXPECT_STREQ(info->GetPlayerInfo(botEdict)->GetNetworkIDString(), "BOT");
	CBotCmd command;
	command.commandNumber = 42;
	command.buttons = BUTTON_ATTACK;
	// Only the stored command is checked here: number 42 comes back through the player info.
	controller->SetLastUserCommand(command);
	EXPECT_EQ(info->GetPlayerInfo(botEdict)->GetLastUserCommand().commandNumber, 42);

	// A human's controller answers zeros: it is not the plug-in's to move.
	static_cast<CPlayerInfo*>(carol)->SetAbsOrigin(Vector(1, 1, 1));
	EXPECT_NE(human->GetAbsOrigin(), Vector(1, 1, 1));

	// The human and Bot01 already hold two slots, and these two bots fill the rest. The next
	// request has to fail with a warning and a null edict.
	ASSERT_NE(bots->CreateBot("Bot02"), nullptr);
	ASSERT_NE(bots->CreateBot("Bot03"), nullptr);
	qv::LogCapture log;
	EXPECT_EQ(bots->CreateBot("Bot04"), nullptr) << "every slot is taken";
	EXPECT_TRUE(log.Contains("Failed to create Bot.\n"));
}

TEST_F(ClientsTest, SnapshotsFollowWhatEachClientSees)
{
	ASSERT_NE(Connect(1), nullptr);
	ASSERT_NE(Connect(2), nullptr);
	// Client 2 now gets only what is sent regardless of view, which separates the two kinds of
	// entities in the checks below.
	Clients().SetSeesWorld(2, false);
	CBaseEntity* crate = CreateEntityByName("handle_dummy");
	ASSERT_NE(crate, nullptr);
	// Precached first, since a model has to be known before an entity can be given it.
	CBaseEntity::PrecacheModel("models/crate.mdl");
	UTIL_SetModel(crate, "models/crate.mdl");
	CBaseEntity* hidden = CreateEntityByName("handle_dummy");
	hidden->SetModelIndex(crate->GetModelIndex()); // a model index but no model name: nothing to show
	RunTicks(1);

	EXPECT_TRUE(Clients().HasEntity(1, crate->entindex()));
	EXPECT_FALSE(Clients().HasEntity(2, crate->entindex())) << "sent by view, and client 2 sees nothing";
	EXPECT_FALSE(Clients().HasEntity(1, hidden->entindex()));
	for (int client : {1, 2})
	{
		EXPECT_TRUE(Clients().HasEntity(client, 0)) << "the world goes to everyone";
		EXPECT_TRUE(Clients().HasEntity(client, client)) << "a player's own client always has it";
	}
	EXPECT_TRUE(Clients().HasEntity(1, 2)) << "other players go by view";
	EXPECT_FALSE(Clients().HasEntity(2, 1));
	// The client's copy holds values as text, so numbers are turned into strings before they are
	// compared.
	EXPECT_EQ(Clients().Value(1, crate->entindex(), "m_nModelIndex"), std::to_string(crate->GetModelIndex()));

	// A change reaches the clients that receive the entity; then its mark is gone.
	crate->m_clrRender = color32{10, 20, 30, 255};
	crate->NetworkStateChanged();
	// The mark lives on the edict and stays until the next tick has sent the change.
	EXPECT_NE(crate->edict()->m_fStateFlags & FL_EDICT_CHANGED, 0);
	RunTicks(1);
	// The colour travels as one number with red in the lowest byte: 10, 20, 30 and 255 are 0x0A,
	// 0x14, 0x1E and 0xFF, which gives 0xFF1E140A.
	EXPECT_EQ(Clients().Value(1, crate->entindex(), "m_clrRender"), std::to_string(0xFF1E140Au));
	EXPECT_EQ(crate->edict()->m_fStateFlags & FL_EDICT_CHANGED, 0);

	crate->AddEffects(EFFECTF_NODRAW);
	RunTicks(1);
	// An entity that is no longer drawn leaves the client's snapshot, though it still exists on
	// the server.
	EXPECT_FALSE(Clients().HasEntity(1, crate->entindex()));
}

// Runs the built program on a real map and searches its output. The entity numbers follow the
// order in which the map and the server create entities, so an added or removed entity shifts
// them.
TEST(NetProgram, QvhostShowsTheNetworkSampleAndRefusesTooManyClients)
{
	const std::string qvhost = qv::BuiltProgram("qvhost");
	const std::string game = qv::SourceDir() + "/game";
	qv::ProgramResult r = qv::RunProgram(qvhost, {"--game", game, "--map", "net_demo", "--ticks", "20", "--net",
												  "--show-cmds", "+Test_EHandle", "+Test_EHandle", "+cmd hello"});
	EXPECT_EQ(r.status, 0) << r.err;
	for (const char* expected :
		 {"Created EHANDLE test entity.", "net: tick 0 client 1 enters 2 CPlayerResource",
		  // After the four unseen corpses, 3 to 6, and the level's node-graph manager, 7, which no client is sent.
		  "net: tick 0 client 1 enters 8 CTestTraceline",
		  "net: tick 0 client 1 enters 10 CBaseViewModel", // after the map's player start, 9
		  "net: tick 1 client 1 enters 11 CHandleTest", "net: tick 1 client 1 enters 12 CBaseEntity",
		  "net: tick 1 client 1 entity 11 CHandleTest m_bSendHandle 1",
		  "net: tick 20 client 1 entity 8 CTestTraceline m_angRotation[1] 3", "message TextMsg to 1 reliable",
		  "cmd: tick 20 client Player number 20"})
		EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out.substr(0, 4000);

	r = qv::RunProgram(qvhost, {"--game", game, "--map", "net_demo", "--ticks", "1", "--maxclients", "33"});
	// A status of 2 shows that the program refused to start the level, not that it crashed.
	EXPECT_EQ(r.status, 2) << "more slots than the server takes players";
}

TEST_F(ClientsTest, APredictedEntitysIdGoesOnlyToItsPlayer)
{
	ASSERT_NE(Connect(1), nullptr);
	ASSERT_NE(Connect(2), nullptr);
	CBaseEntity* made = CreateEntityByName("handle_dummy");
	ASSERT_NE(made, nullptr);
	made->AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);                               // sent by view although it has no model
	made->m_PredictableID.Init(0, 7, "handle_dummy", "clients_test.cpp", 1); // the command of player 1 (slot 0)
	made->NetworkStateChanged();
	RunTicks(1);
	// Both clients must have the entity first. Otherwise a value that client 2 lacks would prove
	// nothing about who gets the id.
	ASSERT_TRUE(Clients().HasEntity(1, made->entindex()));
	ASSERT_TRUE(Clients().HasEntity(2, made->entindex()));
	EXPECT_EQ(Clients().Value(1, made->entindex(), "predictable_id.m_PredictableID"),
			  std::to_string(made->m_PredictableID.GetRaw()));
	EXPECT_EQ(Clients().Value(2, made->entindex(), "predictable_id.m_PredictableID"), "");
	EXPECT_EQ(Clients().Value(1, made->entindex(), "AnimTimeMustBeFirst.m_flAnimTime"), "")
		<< "nothing animates on the server yet";
}

// The engine knows edicts and the server knows entities. The conversions must undo each other and
// pass null through.
TEST_F(ClientsTest, EntityInterfaceConvertsEdictsAndMarksTouching)
{
	IServerGameEntities* ents = ClientsTestHost().GameEnts();
	CBaseEntity* a = CreateEntityByName("handle_dummy");
	CBaseEntity* b = CreateEntityByName("handle_dummy");
	ASSERT_TRUE(a && b);
	EXPECT_EQ(ents->BaseEntityToEdict(a), a->edict());
	EXPECT_EQ(ents->EdictToBaseEntity(a->edict()), a);
	EXPECT_EQ(ents->BaseEntityToEdict(nullptr), nullptr);
	EXPECT_EQ(ents->EdictToBaseEntity(nullptr), nullptr);
	ents->MarkEntitiesAsTouching(a->edict(), b->edict());
	EXPECT_TRUE(a->IsCurrentlyTouching());
	EXPECT_TRUE(b->IsCurrentlyTouching());

	// Kept because b is gone after FreeContainingEntity and must not be used any more, while its
	// edict slot remains.
	EdictSlot* edict = b->edict();
	ents->FreeContainingEntity(edict);
	EXPECT_TRUE(edict->m_bFree) << "the entity went at once, and its edict with it";
	int links = 0;
	// The callback is a plain function pointer, so the lambda can't capture. The counter reaches
	// it through the void pointer.
	PhysicsForEachTouchLink(
		a, [](CBaseEntity* linked, void* count) { *static_cast<int*>(count) += linked != nullptr; }, &links);
	EXPECT_EQ(links, 0) << "nothing is left touching what went";
}

TEST_F(ClientsTest, APutInServerOverrideReplacesTheGamesStep)
{
	// Static because the override takes a function without captures. It is set to 0 again on the
	// next line so that a repeated run in the same process starts afresh.
	static int calls = 0;
	calls = 0;
	SetClientPutInServerOverride([](EdictSlot*, const char*) { ++calls; });
	EXPECT_EQ(Connect(1), nullptr) << "the override made no player";
	EXPECT_EQ(calls, 1);
	// The override is global. Left in place it would keep the later tests from getting players.
	SetClientPutInServerOverride(nullptr);
	// Frees slot 1, so that the second Connect goes through the game's own step.
	Clients().Disconnect(1, "");
	EXPECT_NE(Connect(1), nullptr);
}

// A class whose table uses every shape the walk must follow.
class CNetShapesTest : public CBaseEntity
{
public:
	QV_CLASS(CNetShapesTest, CBaseEntity);
	QV_SERVER_CLASS();

	// Sent always, so the test entity reaches the client without having a model.
	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_ALWAYS); }

	// Sent as an array whose length is asked for at run time, see UsedValues.
	int m_Values[4] = {10, 11, 12, 13};
	float m_Table[3] = {0.5f, 1.5f, 2.5f};
	CUtlVector<int> m_List;
	string_t m_Label;
	// How many of m_Values are sent. Static, because the proxy that answers it is given no typed
	// object.
	static int s_UsedValues;
};
int CNetShapesTest::s_UsedValues = 2;
QV_ENTITY_FACTORY(test_net_shapes, CNetShapesTest);

namespace
{
// Length proxy of m_Values. It ignores the object it is given and answers the same for all of
// them.
int UsedValues(const void*, int) { return CNetShapesTest::s_UsedValues; }
} // namespace

EXTERN_SEND_TABLE(DT_BaseEntity);
// One table with each shape: an inherited table with one property excluded, an array with a
// varying length, a fixed array of three floats, a growable list of up to 8 elements, and a pooled
// string. The SendPropInt just before SendPropArray describes one element of that array, so the
// two have to stay together.
QV_SERVER_CLASS_IMPL(CNetShapesTest, DT_NetShapesTest)
SEND_TABLE_BEGIN(CNetShapesTest, DT_NetShapesTest)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropExclude("DT_BaseEntity", "m_nModelIndex"), SendPropInt(SEND_MEMBER_ARRAY(m_Values), 8),
	SendPropArray(4, sizeof(int), "m_Values", UsedValues),
	SendPropArrayTable("m_Table", static_cast<int>(offsetof(CNetShapesTest, m_Table)), sizeof(float), 3,
					   SendPropFloat(nullptr, 0, 4, 32)),
	SendPropUtlVector("m_List", static_cast<int>(offsetof(CNetShapesTest, m_List)), sizeof(int),
					  UtlVector_EnsureCapacity<int>, 8, SendPropInt(nullptr, 0, 4, 10)),
	SendPropStringT("m_Label", static_cast<int>(offsetof(CNetShapesTest, m_Label))),
	SEND_TABLE_END()

		TEST_F(ClientsTest, TheWalkFollowsExclusionsArraysAndGrowableArrays)
{
	ASSERT_NE(Connect(1), nullptr);
	CNetShapesTest* shapes = static_cast<CNetShapesTest*>(CreateEntityByName("test_net_shapes"));
	ASSERT_NE(shapes, nullptr);
	// Three elements of the eight the table allows: index 2 holds 9, and indices 3 to 7 are past
	// the count.
	shapes->m_List.AddToTail(7);
	shapes->m_List.AddToTail(8);
	shapes->m_List.AddToTail(9);
	shapes->m_Label = AllocPooledString("crate");
	RunTicks(1);
	const int e = shapes->entindex();
	ASSERT_TRUE(Clients().HasEntity(1, e));
	auto value = [&](const char* path) { return Clients().Value(1, e, path); };

	std::vector<std::string> paths = Clients().PropertyPaths(1, e);
	EXPECT_EQ(std::count(paths.begin(), paths.end(), "m_nModelIndex"), 0) << "excluded from the base table";
	// The exclusion removes one property by name; the rest of the base table is still there, and
	// just once.
	EXPECT_EQ(std::count(paths.begin(), paths.end(), "m_flSimulationTime"), 1);
	EXPECT_EQ(value("m_Values.000"), "10");
	EXPECT_EQ(value("m_Values.001"), "11");
	EXPECT_EQ(value("m_Values.002"), "") << "past the length the array's proxy answers";
	EXPECT_EQ(value("m_Table.002"), "2.5");
	// The list sends its element count as a property of its own, and the 8 in that property's name
	// is the table's limit. The client needs the count to tell real elements from the zeros past
	// the end.
	EXPECT_EQ(value("m_List.lengthproxy.lengthprop8"), "3");
	EXPECT_EQ(value("m_List.002"), "9");
	EXPECT_EQ(value("m_List.005"), "0") << "an element past the count sends zero";
	EXPECT_EQ(value("m_Label"), "\"crate\"");

	// Lets all four values through. A static is no part of the entity, so without the mark below
	// the server would see no reason to send it again.
	CNetShapesTest::s_UsedValues = 4;
	shapes->m_List.RemoveAll();
	shapes->NetworkStateChanged();
	RunTicks(1);
	EXPECT_EQ(value("m_Values.003"), "13");
	EXPECT_EQ(value("m_List.lengthproxy.lengthprop8"), "0");
	// Index 2 held 9 before. After the list is emptied it is sent as zero and the old value does
	// not stay behind.
	EXPECT_EQ(value("m_List.002"), "0");
	// Set back because the static outlives this test.
	CNetShapesTest::s_UsedValues = 2;
}

// Takes recorded packets whose bytes are fixed and checks that their fields arrive in the right
// members of the stored command.
TEST_F(ClientsTest, TheGoldenCommandsReachThePlayerUnderTheServersNames)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	int read = 0;
	for (const UserCmdGoldenCase& c : UserCmdGoldenCases())
	{
		CUserCmd from, to;
		c.makeFrom(from);
		c.makeTo(to);
		// Cases written against a command other than the empty one can't be sent alone, since the
		// server would read their unchanged fields as zero.
		if (from.commandNumber != 0)
			continue; // a packet's first command is read against the empty one
		SCOPED_TRACE(c.name);
		CBitBufferReader reader(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.bits);
		GameClients()->ProcessUsercmds(player->edict(), &reader, 1, 1, 0, false, false);
		EXPECT_FALSE(reader.IsOverflowed());
		ASSERT_FALSE(player->GetPendingCommands().empty());
		// Slot 0 of the newest batch, which is the only command in this packet.
		const CUserCmd& last = player->GetPendingCommands().back().commands[0];
		EXPECT_EQ(last.commandNumber, to.commandNumber);
		EXPECT_EQ(last.viewAngles.z, to.viewAngles.z);
		EXPECT_EQ(last.forwardMove, to.forwardMove);
		EXPECT_EQ(last.buttons, to.buttons);
		EXPECT_EQ(last.weaponSelect, to.weaponSelect);
		EXPECT_EQ(last.auxByte, to.auxByte);
		EXPECT_EQ(last.throwStrength, to.throwStrength);
		EXPECT_EQ(last.throwOrigin, to.throwOrigin);
		++read;
	}
	// Makes sure the skip above has not quietly passed over the cases. Adding a golden case that
	// starts from the empty command changes this number.
	EXPECT_EQ(read, 7);
}

namespace
{
// The host's audit of the change marks (--net-audit): a sent value that changed without its
// mark is named once, what the game sends unmarked on purpose is not, and nothing the audit
// reads reaches a client.
class NetAuditTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		// The order matters: the crate must have reached the client before the audit is switched
		// on, because the audit compares with what was last sent.
		ClientsLevelTest::SetUp();
		ASSERT_NE(Connect(1), nullptr);
		crate = CreateEntityByName("handle_dummy");
		ASSERT_NE(crate, nullptr);
		CBaseEntity::PrecacheModel("models/crate.mdl");
		UTIL_SetModel(crate, "models/crate.mdl");
		RunTicks(1);
		ASSERT_TRUE(Clients().HasEntity(1, crate->entindex()));
		Clients().SetNetAudit(true);
		// Findings pile up on the host, so each test remembers how many there were and looks only
		// at the later ones.
		found = Clients().NetAuditFindings().size();
	}
	void TearDown() override
	{
		// Both ways to switch the audit on are undone, the direct one and the console variable,
		// before the level goes.
		Clients().SetNetAudit(false);
		Console("qvhost_net_audit 0");
		ClientsLevelTest::TearDown();
	}
	// What the audit named since the test began.
	std::vector<std::string> Found() const
	{
		// Held to the list's size, since a list that has become shorter would otherwise put the
		// start behind the end.
		const std::vector<std::string>& all = ClientsTestHost().Clients().NetAuditFindings();
		return std::vector<std::string>(all.begin() + static_cast<long>(std::min(found, all.size())), all.end());
	}
	CBaseEntity* crate = nullptr;
	size_t found = 0;
};

TEST_F(NetAuditTest, AnUnmarkedWriteIsNamedOnceAndTheClientKeepsItsOldValue)
{
	// Taken before the write, to prove later that the client's copy did not move.
	const std::string before = Clients().Value(1, crate->entindex(), "m_clrRender");
	qv::LogCapture log;
	crate->m_clrRender = color32{10, 20, 30, 255}; // no mark: the write the audit is for
	RunTicks(1);
	// The warning names the class, the property, the edict and the tick, which is enough to find
	// the write that lacks its mark.
	const std::string line = "qvhost: CBaseEntity.m_clrRender changed without a network mark (edict " +
							 std::to_string(crate->entindex()) + ", tick " +
							 std::to_string(g_engineGlobals->tickcount) + ")";
	EXPECT_NE(log.Warnings().find(line), std::string::npos) << log.Warnings();
	EXPECT_EQ(Found(), std::vector<std::string>{"CBaseEntity.m_clrRender"});
	EXPECT_EQ(Clients().Value(1, crate->entindex(), "m_clrRender"), before) << "the audit sends nothing";

	// Once per class and property; a marked change is sent and named by nobody.
	crate->m_clrRender = color32{40, 50, 60, 255};
	// The second unmarked write gives no new finding: this property of this class has been named
	// already.
	RunTicks(2);
	// NetworkSet writes the value and sets the mark in one step, so the audit has nothing to say
	// about it.
	crate->NetworkSet(crate->m_nRenderFX, 5);
	RunTicks(1);
	EXPECT_EQ(Found().size(), 1u);
	EXPECT_EQ(Clients().Value(1, crate->entindex(), "m_nRenderFX"), "5");
	// The mark belongs to the entity, not to one property, so the colour goes out with it. 40, 50,
	// 60 and 255 are 0x28, 0x32, 0x3C and 0xFF, which gives 0xFF3C3228.
	EXPECT_EQ(Clients().Value(1, crate->entindex(), "m_clrRender"), std::to_string(0xFF3C3228u))
		<< "the mark sends what changed before it too";
}

TEST_F(NetAuditTest, WhatTheGameSendsUnmarkedIsNotNamed)
{
	// A handle whose entity goes: the proxy answers "none" for a field that never changed.
	CBaseEntity* owner = CreateEntityByName("handle_dummy");
	ASSERT_NE(owner, nullptr);
	crate->SetOwnerEntity(owner);
	// A simulation time: the next block of 100 ticks sends another offset for the same time.
	crate->NetworkSet(crate->m_flSimulationTime, g_engineGlobals->curtime);
	RunTicks(1);
	// 0x1FFFFF is what a handle to nobody is sent as. The client must first have a real owner, or
	// the removal below would change nothing.
	ASSERT_NE(Clients().Value(1, crate->entindex(), "m_hOwnerEntity"), std::to_string(0x1FFFFF));
	UTIL_Remove(owner);
	// More than 100 ticks, so the run is sure to cross the start of a new block for the simulation
	// time, and to send "none" for the removed owner.
	RunTicks(110);
	EXPECT_EQ(Found(), std::vector<std::string>{});

	// The same field written unmarked within the block the client was last sent is named.
	crate->NetworkStateChanged();
	// Sends the crate again, so that the client's last value and the write below most likely fall
	// in the same block.
	RunTicks(1);
	// A plain assignment without a mark. Here the time itself has changed and not just the way it
	// is sent, so it must be named.
	crate->m_flSimulationTime = g_engineGlobals->curtime;
	RunTicks(1);
	EXPECT_EQ(Found(), std::vector<std::string>{"CBaseEntity.m_flSimulationTime"});
}

TEST_F(NetAuditTest, OffByDefaultAndTheConsoleVariableSwitchesItOn)
{
	// SetUp switched the audit on, so it is switched off first.
	Clients().SetNetAudit(false);
	crate->m_nRenderMode = 3;
	RunTicks(2);
	EXPECT_EQ(Found(), std::vector<std::string>{}) << "off, nothing is read";
	Console("qvhost_net_audit 1");
	// The write happened while the audit was off and is still found: the audit compares present
	// values with those last sent and does not watch the writes themselves.
	RunTicks(1);
	EXPECT_EQ(Found(), std::vector<std::string>{"CBaseEntity.m_nRenderMode"});
}
} // namespace
