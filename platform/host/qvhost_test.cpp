// Runs the real server library in-process through the host, as the engine would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/server_game_library.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_factory.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/quenlib/commandline.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
HostOptions SampleOptions()
{
	HostOptions options;
	options.binDir = qv::OwnBinDir();
	options.gameDir = qv::SourceDir() + "/game";
	options.map = "office1";
	return options;
}

// The server without the client, for what the server alone must do.
HostOptions ServerOnlyOptions()
{
	HostOptions options = SampleOptions();
	options.serverOnly = true;
	return options;
}

std::vector<std::string> g_scopes;
void RecordScope(const char* name, const char*) { g_scopes.push_back(name); }

int CountOf(const std::vector<std::string>& v, const std::string& s)
{
	int n = 0;
	for (const std::string& x : v)
		n += x == s;
	return n;
}
} // namespace

TEST(QvHost, RunsTheSampleMapCleanly)
{
	qv::LogCapture log;
	CQvHost host;
	EXPECT_EQ(host.Run(
				  []
				  {
					  HostOptions o = SampleOptions();
					  o.ticks = 500;
					  return o;
				  }()),
			  0);
	EXPECT_EQ(log.Warnings(), "");
}

TEST(QvHost, EveryMandatoryInterfaceIsRequired)
{
	const char* mandatory[] = {
		"VEngineServer021",       "VoiceServer001",       "VEngineCvar002",         "VEngineServerStringTable001",
		"StaticPropMgrServer002", "VEngineRandom001",     "IEngineSoundServer003",  "SpatialPartition001",
		"VModelInfoServer001",    "EngineTraceServer003", "VFileSystem012",         "GAMEEVENTSMANAGER002",
		"VEngineCache001",        "VSoundEmitter001",     "ISERVERPLUGINHELPERS001"};
	qv::LogCapture log;
	for (const char* name : mandatory)
	{
		CQvHost host;
		ASSERT_TRUE(host.Load(ServerOnlyOptions())) << host.LastError();
		host.RemoveEngineInterface(name);
		EXPECT_FALSE(host.StartGame()) << name;
		host.Shutdown();
	}
	CQvHost host;
	ASSERT_TRUE(host.Load(ServerOnlyOptions()));
	host.RemoveEngineInterface("VDebugOverlay003");
	EXPECT_TRUE(host.StartGame());
	host.Shutdown();
}

TEST(QvHost, TheGuiLibraryIsOfferedThroughTheEngineFactory)
{
	CQvHost host;
	ASSERT_TRUE(host.Load(SampleOptions()));
	for (const char* version : {"PANEX_ipanex006", "PANEX_Panel009", "PANEX_Surface028", "PANEX_Scheme010",
								"PANEX_System010", "PANEX_Input005", "PANEX_Localize003"})
	{
		EXPECT_NE(nullptr, HostEngineFactory(version, nullptr)) << version;
		EXPECT_EQ(host.Gui().FindInterface(version), HostEngineFactory(version, nullptr)) << version;
	}
	EXPECT_EQ(nullptr, host.Gui().FindInterface("VEngineServer021"));
}

TEST(QvHost, ClientSlotsStayWithinTheServersPlayerLimits)
{
	qv::LogCapture log;
	for (int slots : {0, 33})
	{
		HostOptions o = SampleOptions();
		o.maxClients = slots;
		CQvHost host;
		ASSERT_TRUE(host.Load(o)) << host.LastError();
		EXPECT_FALSE(host.StartGame());
		EXPECT_EQ(host.LastError(), "the server takes 1 to 32 clients, not " + std::to_string(slots));
	}
	HostOptions o = SampleOptions();
	o.maxClients = 32;
	o.connectClients = true;
	CQvHost host;
	ASSERT_TRUE(host.Load(o) && host.StartGame() && host.StartLevel("office1")) << host.LastError();
	EXPECT_EQ(host.Clients().ConnectedCount(), 32);
	host.RunTicks(2);
	host.Shutdown();
	EXPECT_EQ(log.Warnings(), "");
}

TEST(QvHost, StartUpFailsWithoutSoundScriptsOrPhysicsOrRelayEvents)
{
	qv::LogCapture log;
	{
		CQvHost host;
		ASSERT_TRUE(host.Load(SampleOptions()));
		host.SoundEmitter().m_failInit = true;
		EXPECT_FALSE(host.StartGame());
	}
	{
		CQvHost host;
		ASSERT_TRUE(host.Load(SampleOptions()));
		host.RemoveEngineInterface("VPhysicsCollision007");
		EXPECT_FALSE(host.StartGame());
	}
	{
		// A game folder without the relay's event declarations.
		HostOptions o = SampleOptions();
		o.gameDir = qv::BinaryDir() + "/empty_game";
		qv::WriteGameManifests(o.gameDir);
		CQvHost host;
		ASSERT_TRUE(host.Load(o));
		EXPECT_FALSE(host.StartGame());
	}
}

TEST(QvHost, FrameRunsItsStepsInOrder)
{
	CQvHost host;
	ASSERT_TRUE(host.Load(ServerOnlyOptions()));
	ASSERT_TRUE(host.StartGame());
	ASSERT_TRUE(host.StartLevel("office1"));
	// The first tick also runs the node-graph manager's delayed start: in the frame that follows only the
	// player resource, waiting for its next refresh, is simulated.
	host.RunTicks(1);
	g_scopes.clear();
	ProfileSetListener(RecordScope);
	host.RunTicks(1);
	ProfileSetListener(nullptr);
	EXPECT_EQ(g_scopes, (std::vector<std::string>{
							"CServerGameDLL::GameFrame", "CGlobalEntityList::CleanupDeleteList", "GameStartFrame()",
							"CNavMesh::Update", "Physics_RunThinkFunctions", "CGlobalEntityList::CleanupDeleteList",
							"pEntity->PhysicsSimulate", "CBaseEntity::PhysicsSimulate", "CBaseEntity::PhysicsNone",
							"CPhysicsHook::FrameUpdatePostEntityThink",
							// Lag compensation's history of the players (kept only with more than one slot).
							"FrameUpdatePostEntityThink", "CRagdollLRURetirement::Update",
							"CEntityTouchManager::FrameUpdatePostEntityThink",
							"CGameRules::FrameUpdatePostEntityThink",
							"ServiceEventQueue()", "CGlobalEntityList::CleanupDeleteList", "UpdateAllClientData",
							"CTimedEventMgr::FireEvents",
							// Before the snapshots the looping sounds slide.
							"CSoundControllerImp::SystemUpdate", "CSoundControllerImp::SystemUpdate:processcommandlist",
							"CSoundControllerImp::SystemUpdate:removesounds",
							// After the frame the host sends the snapshots, then tells the server they went.
							"CServerGameClients::PostClient"}));
}

TEST(QvHost, AlternateTicksRunEverySecondFrameWithOneClient)
{
	for (int clients : {1, 2})
	{
		HostOptions o = SampleOptions();
		o.maxClients = clients;
		o.commands = {"sv_alternateticks 1"};
		CQvHost host;
		ASSERT_TRUE(host.Load(o));
		ASSERT_TRUE(host.StartGame());
		ASSERT_TRUE(host.StartLevel("office1"));
		g_scopes.clear();
		ProfileSetListener(RecordScope);
		host.RunTicks(10);
		ProfileSetListener(nullptr);
		EXPECT_EQ(CountOf(g_scopes, "CServerGameDLL::GameFrame"), 10);
		EXPECT_EQ(CountOf(g_scopes, "GameStartFrame()"), clients == 1 ? 5 : 10) << clients << " clients";
	}
}

TEST(QvHost, VariablesReachTheConsoleMarkedAndTakeItsValues)
{
	HostOptions o = SampleOptions();
	o.commands = {"sv_autosave 0", "motdfile ../../etc/passwd"};
	CQvHost host;
	ASSERT_TRUE(host.Load(o));
	ASSERT_TRUE(host.StartGame());
	ConVar* autosave = HostCvar().FindVar("sv_autosave");
	ASSERT_NE(autosave, nullptr);
	EXPECT_TRUE(autosave->IsFlagSet(0x4));
	EXPECT_EQ(autosave->GetInt(), 0);
	// A path leaving the game folder reverts to the default.
	EXPECT_STREQ(HostCvar().FindVar("motdfile")->GetString(), "motd.txt");
	// game.cfg ran at game start.
	host.Shutdown();
	EXPECT_EQ(HostCvar().FindVar("sv_autosave"), nullptr); // gone with the library
}

TEST(QvHost, TickIntervalFollowsTheTickrateSwitch)
{
	CQvHost host;
	ASSERT_TRUE(host.Load(SampleOptions()));
	struct
	{
		const char* rate;
		float interval;
	} cases[] = {{nullptr, 0.015f}, {"10", 0.015f}, {"66", 1.0f / 66.0f}, {"abc", 0.015f}};
	for (const auto& c : cases)
	{
		const char* argv[] = {"qvhost", "-tickrate", c.rate};
		CommandLine()->CreateCmdLine(c.rate ? 3 : 1, argv);
		EXPECT_FLOAT_EQ(host.Server()->GetTickInterval(), c.interval) << (c.rate ? c.rate : "none");
	}
	CommandLine()->CreateCmdLine(0, nullptr);
}

TEST(QvHost, SaveCommentAndChapterUnlocks)
{
	CQvHost host;
	ASSERT_TRUE(host.Load(SampleOptions()));
	ASSERT_TRUE(host.StartGame());
	ASSERT_TRUE(host.StartLevel("office1"));
	ConVar* unlocked = HostCvar().FindVar("sv_unlockedchapters");
	ASSERT_NE(unlocked, nullptr);
	EXPECT_STREQ(unlocked->GetString(), "1");

	char comment[128];
	host.Globals().mapname = "warehouse";
	host.Globals().curtime = 61 * 60 + 5.5f;
	host.Server()->GetSaveComment(comment, sizeof(comment));
	EXPECT_EQ(std::string(comment), std::string("warehouse") + std::string(55, ' ') + " 061:05");

	host.Globals().mapname = "OFFICE1_lobby";
	host.Server()->GetSaveComment(comment, sizeof(comment));
	EXPECT_EQ(std::string(comment).substr(0, 24), "#Quorvane_Chapter1_Title");

	host.Globals().curtime = 2000 * 60.0f;
	host.Server()->GetSaveComment(comment, sizeof(comment));
	EXPECT_EQ(std::string(comment).substr(65), "999:59");

	host.EndLevel();
	ASSERT_TRUE(host.StartLevel("office1")); // replaces mapname with the level's own
	unlocked->SetValueString("3");
	host.EndLevel();
	// A chapter-2 map never lowers what is unlocked.
	host.Globals().mapname = "city_street";
	host.Server()->LevelInit("city_street", "", nullptr, nullptr, false, false);
	EXPECT_STREQ(unlocked->GetString(), "3");
	host.Server()->LevelShutdown();
}

TEST(QvHost, ShutdownWritesTheStatisticsFile)
{
	// A folder of this test's alone: the other tests of the program write their
	// statistics and muted players into the program's own.
	const qv::BinFolder folder;
	ASSERT_FALSE(folder.Path().empty());
	HostOptions options = SampleOptions();
	options.binDir = folder.Path();

	const std::string path = folder.Path() + "/logs/stats.txt";
	CQvHost host;
	EXPECT_EQ(host.Run(options), 0);
	EXPECT_TRUE(std::ifstream(path).good());

	// A run whose level never starts leaves neither the statistics nor the muted players behind.
	const std::string bans = folder.Path() + "/mod/voice_ban.dt";
	std::remove(path.c_str());
	std::remove(bans.c_str());
	HostOptions missing = options;
	missing.map = "no_such_map";
	CQvHost failed;
	EXPECT_EQ(failed.Run(missing), 1);
	EXPECT_FALSE(std::ifstream(path).good());
	EXPECT_FALSE(std::ifstream(bans).good());

	// Nor the folders it would have kept them in, and the caches it would have written
	// are not reported as failing: nothing went wrong with the disk.
	const qv::BinFolder fresh;
	missing.binDir = fresh.Path();
	qv::LogCapture log;
	CQvHost again;
	EXPECT_EQ(again.Run(missing), 1);
	struct stat info;
	EXPECT_NE(stat((fresh.Path() + "/logs").c_str(), &info), 0);
	EXPECT_NE(stat((fresh.Path() + "/mod").c_str(), &info), 0);
	EXPECT_FALSE(log.Contains("Unable to persist")) << log.Text();
}

TEST(QvHost, APictureByABareNameIsWrittenWhereNoPicturesFolderYetExists)
{
	const qv::BinFolder folder;
	ASSERT_FALSE(folder.Path().empty());
	const std::string binDir = folder.Path();
	HostOptions options = SampleOptions();
	options.binDir = binDir;
	options.ticks = 2;
	options.shotPath = "first.png";
	options.topviewPath = "first_top.png";
	CQvHost host;
	EXPECT_EQ(host.Run(options), 0) << host.LastError();
	EXPECT_TRUE(std::ifstream(binDir + "/shots/first.png").good());
	EXPECT_TRUE(std::ifstream(binDir + "/shots/first_top.png").good());
}

TEST(QvHost, MessageOfTheDayIsPublished)
{
	CQvHost host;
	ASSERT_TRUE(host.Load(SampleOptions()));
	ASSERT_TRUE(host.StartGame());
	ASSERT_TRUE(host.StartLevel("office1"));
	IStringTable* info = host.StringTables().FindTable("InfoPanel");
	ASSERT_NE(info, nullptr);
	int index = info->FindStringIndex("motd");
	ASSERT_NE(index, INVALID_STRING_INDEX);
	int32_t length = 0;
	const char* text = static_cast<const char*>(info->GetStringUserData(index, &length));
	ASSERT_NE(text, nullptr);
	EXPECT_EQ(std::string(text, static_cast<size_t>(length) - 1).substr(0, 7), "Welcome");
	EXPECT_EQ(host.StringTables().FindTable("Materials")->FindStringIndex("debug/debugempty"), 0);
	// Every game-system call was bracketed by the engine cache.
	EXPECT_EQ(host.EngineCache().m_depth, 0);
	EXPECT_GT(host.EngineCache().m_lockCount, 0);

	// A message file that is not there has no size, which the developer is told of.
	ConVar* motd = HostCvar().FindVar("motdfile");
	ASSERT_NE(motd, nullptr);
	motd->SetValueString("absent.txt");
	SetDeveloperLevel(1);
	qv::LogCapture log;
	host.EndLevel();
	ASSERT_TRUE(host.StartLevel("office1"));
	SetDeveloperLevel(0);
	EXPECT_TRUE(log.Contains("Invalid file size for absent.txt\n")) << log.Text();
	motd->SetValueString("motd.txt");
}

TEST(QvHost, TheRulesSampleShowsTheInstalledRulesAndSkill)
{
	HostOptions o = SampleOptions();
	o.map = "rules_demo";
	o.ticks = 10;
	o.commands = {"skill 3"};
	qv::LogCapture log;
	CQvHost host;
	EXPECT_EQ(host.Run(o), 0);
	EXPECT_TRUE(log.Contains("qvhost: game rules CKestrune2, skill 3\n")) << log.Text();
	EXPECT_EQ(log.Warnings(), "");
}

TEST(QvHost, CommandScriptDrivesItsPlayersAndReportsThem)
{
	HostOptions o = ServerOnlyOptions();
	o.maxClients = 2;
	o.connectClients = true;
	o.printCommands = true;
	CQvHost host;
	ASSERT_TRUE(host.Load(o) && host.StartGame() && host.StartLevel("office1")) << host.LastError();
	qv::LogCapture log;
	host.SetCommandScript("1-2 forward 100 yaw 90 buttons jump,use\n"
						  "2 player 2 side -5 impulse 7\n"
						  "report 2\n"
						  "report 9\n"
						  "1 player 3 forward 1\n",
						  "maps/t.cmds");
	EXPECT_TRUE(log.Contains("maps/t.cmds:5: player 3 is above the 2 client slots (--maxclients); line skipped"));
	host.RunTicks(3);
	EXPECT_EQ(host.LevelTick(), 3);
	EXPECT_TRUE(log.Contains("cmd: tick 1 client Player number 1 angles 0 90 0 move 100 0 0 buttons 0x22 impulse 0"))
		<< log.Text();
	EXPECT_TRUE(log.Contains("cmd: tick 2 client Player2 number 2 angles 0 0 0 move 0 -5 0 buttons 0x0 impulse 7"))
		<< log.Text();
	// Angles stay; moves and buttons end with their lines.
	EXPECT_TRUE(log.Contains("cmd: tick 3 client Player number 3 angles 0 90 0 move 0 0 0 buttons 0x0 impulse 0"))
		<< log.Text();
	HostPlayerReading reading;
	ASSERT_TRUE(host.ReadPlayer(2, reading));
	char expected[160];
	snprintf(expected, sizeof(expected),
			 "report tick 2 player 2 origin %.2f %.2f %.2f velocity %.2f %.2f %.2f hull 72.00\n", reading.origin[0],
			 reading.origin[1], reading.origin[2], reading.velocity[0], reading.velocity[1], reading.velocity[2]);
	EXPECT_TRUE(log.Contains(expected)) << log.Text();
	EXPECT_TRUE(log.Contains("report tick 2 player 1 origin ")) << log.Text();
	EXPECT_FALSE(log.Contains("report tick 3")) << log.Text();
	EXPECT_FALSE(host.ReadPlayer(3, reading));
	host.Shutdown();
}

TEST(QvHost, OverlayTextsArePrintedWhenTheyAppearOrChange)
{
	CHostDebugOverlay overlay;
	const float at[3] = {1, 2, 3};
	const float elsewhere[3] = {4, 5, 6};
	qv::LogCapture quiet;
	overlay.AddEntityTextOverlay(5, 0, 0.0f, 255, 255, 255, 255, "Health: 8");
	overlay.EndFrame(1);
	EXPECT_EQ(quiet.Text(), "") << "printing is off unless asked for";

	overlay.m_printTexts = true;
	struct Frame
	{
		int tick;
		std::vector<const char*> entityTexts; // entity 5, lines from 0
		const float* worldAt;                 // "Current Enemy" there, or none
		const char* printed;
	};
	const Frame frames[] = {
		{2, {"Health: 8", "Squad:  - \n"}, at,
		 "overlay 2 entity 5 line 0: Health: 8\noverlay 2 entity 5 line 1: Squad:  -\n"
		 "overlay 2 at (1 2 3): Current Enemy\n"},
		{3, {"Health: 8", "Squad:  - \n"}, elsewhere, ""}, // the same words; the marker moved only
		{4, {"Health: 4", "Squad:  - \n"}, nullptr, "overlay 4 entity 5 line 0: Health: 4\n"},
		{5, {}, nullptr, ""},
		{6, {"Health: 4"}, nullptr, "overlay 6 entity 5 line 0: Health: 4\n"}, // gone a tick, so shown again
	};
	for (const Frame& frame : frames)
	{
		qv::LogCapture log;
		int line = 0;
		for (const char* text : frame.entityTexts)
			overlay.AddEntityTextOverlay(5, line++, 0.0f, 255, 255, 255, 255, text);
		if (frame.worldAt)
			overlay.AddTextOverlay(frame.worldAt, 0.0f, "Current Enemy");
		overlay.EndFrame(frame.tick);
		EXPECT_EQ(log.Text(), frame.printed) << "tick " << frame.tick;
	}
}

namespace
{
class CShotListener final : public IGameEventListener2
{
public:
	void FireGameEvent(IGameEvent* event) override { heard.push_back(CHostGameEventManager::EventLine(event)); }
	std::vector<std::string> heard;
};
} // namespace

TEST(QvHost, TheRelaysDirectorShotsReachTheClientLibrary)
{
	qv::LogCapture log;
	HostOptions options = SampleOptions();
	options.relay = true;
	CQvHost host;
	ASSERT_TRUE(host.Load(options));
	ASSERT_TRUE(host.StartGame());
	CShotListener client, server;
	host.GameEvents().AddListener(&client, "krtv_chase", false);
	host.GameEvents().AddListener(&server, "krtv_chase", true);
	ASSERT_TRUE(host.StartLevel("office1"));
	// The director's first chase comes once it has ranked a player, at one of its
	// random shots every 4 s: a third of those pick a camera, which office1 lacks, so
	// how many it takes depends on where the random stream stands. A minute of game
	// time leaves a chance of one in millions that none was a chase.
	for (int tick = 0; tick < 4000 && client.heard.empty(); ++tick)
		host.RunTicks(1);
	ASSERT_FALSE(client.heard.empty());
	EXPECT_EQ(client.heard[0].rfind("krtv_chase target1=", 0), 0u) << client.heard[0];
	EXPECT_TRUE(server.heard.empty()) << "the relay's stream goes to watchers only";
	EXPECT_EQ(CountOf(host.GameEvents().m_firedLog, client.heard[0]), 0) << "it was never fired on the server";
	host.GameEvents().RemoveListener(&client);
	host.GameEvents().RemoveListener(&server);
}

// A long run plays sounds every tick: the record tests read keeps its newest plays, not all.
TEST(QvHost, TheSoundRecordKeepsItsNewestPlaysOnly)
{
	CHostEngineSound sound;
	for (int i = 0; i < 20000; ++i)
		sound.EmitSound(1, 0, ("ambient/hum" + std::to_string(i) + ".wav").c_str(), 1.0f, 0.8f, 0, 100);
	EXPECT_LE(sound.m_log.size(), 4096u);
	EXPECT_GE(sound.m_log.size(), 2048u);
	EXPECT_EQ(sound.m_log.back(), "1 0 ambient/hum19999.wav");
	EXPECT_EQ(sound.m_log.front(), "1 0 ambient/hum" + std::to_string(20000 - sound.m_log.size()) + ".wav")
		<< "the oldest kept are the newest before them, in order";
}

// The program keeps no records: what the game plays through the host over a long run
// (tracers, captions, sounds) must leave nothing behind once it is handed on. The same
// ticks with records kept show the map does play each of them.
TEST(QvHost, ARunWithoutRecordsKeepsNothingOfWhatTheGamePlayed)
{
	qv::LogCapture log;
	for (const bool keep : {true, false})
	{
		SCOPED_TRACE(keep ? "records kept" : "no records");
		HostOptions options = SampleOptions();
		options.map = "defences_demo";
		options.connectClients = true;
		options.keepRecords = keep;
		CQvHost host;
		ASSERT_TRUE(host.Load(options)) << host.LastError();
		ASSERT_TRUE(host.StartGame());
		ASSERT_TRUE(host.StartLevel(options.map));
		host.RunTicks(600);
		const struct
		{
			const char* record;
			size_t size;
			bool played; // the map plays some in these ticks
		} rows[] = {
			{"temporary entities", host.Clients().TempEntities().size(), true},
			{"user messages", host.Clients().Messages().size(), true},
			{"server sounds", host.EngineSound().m_log.size(), true},
			{"server plays", host.EngineSound().m_plays.size(), true},
			{"client sounds", host.ClientEngineSound().m_log.size(), false},
			{"overlay lines", host.DebugOverlay().m_log.size(), false},
			{"log lines", host.Engine().m_log.size(), false},
			{"model decals", host.ModelRender().m_decals.size(), false},
			{"shadow draws", host.ModelRender().m_shadowDraws.size(), false},
			{"decal shots", host.ClientRender().effects.decals.size(), false},
		};
		for (const auto& row : rows)
		{
			if (!keep)
			{
				EXPECT_EQ(row.size, 0u) << row.record;
			}
			else if (row.played)
			{
				EXPECT_GT(row.size, 0u) << row.record;
			}
		}
	}
}
