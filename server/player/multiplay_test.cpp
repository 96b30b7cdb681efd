// Deathmatch and team play through the host with connected clients: kill
// scoring, the game's end and the next map, teams, the scoreboard resource and
// the voice relay.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/game_events.h"
#include "platform/engine/iplayerinfo.h"
#include "platform/engine/random.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/host_console.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/player/mapcycle.h"
#include "server/player/multiplay_gamerules.h"
#include "server/player/player.h"
#include "platform/engine/krtv.h"
#include "server/entry/krtv_director.h"
#include "server/player/player_resource.h"
#include "server/player/team.h"
#include "server/player/teamplay_gamerules.h"
#include "server/player/voice_gamemgr.h"

namespace
{
// Works both before and after the server library is loaded, which StartWith needs: it sets the
// mode before the level exists.
void SetVar(const char* name, const char* value)
{
	// Before the server library's first load its variables take the console's start-up values.
	if (ConVar* var = HostCvar().FindVar(name))
		var->SetValueString(value);
	else
		HostCvar().SetStartupValue(name, value);
}

// Records every "player_death" with the keys the rules give it.
struct DeathListener : IGameEventListener2
{
	void FireGameEvent(IGameEvent* event) override
	{
		// One record serves both modes: the deathmatch tests read userid and attacker, the team
		// play test reads killer and victim.
		deaths.push_back({event->GetInt("userid"), event->GetInt("attacker"), event->GetInt("killer"),
						  event->GetInt("victim"), event->GetInt("priority")});
	}
	struct Death
	{
		int userid, attacker, killer, victim, priority;
	};
	std::vector<Death> deaths;
};

// A level started with the console's "deathmatch" on (and "mp_teamplay" as the test asks).
class DeathmatchTest : public ClientsLevelTest
{
protected:
	void StartWith(const char* teamplay)
	{
		// The mode has to be set before SetUp, because the rules object is chosen while the level
		// starts.
		SetVar("deathmatch", "1");
		SetVar("mp_teamplay", teamplay);
		ClientsLevelTest::SetUp();
		// Put back at once, so that the next level start does not inherit the mode; the rules
		// already made stay in place.
		SetVar("deathmatch", "0");
		SetVar("mp_teamplay", "0");
		ClientsTestHost().GameEvents().AddListener(&m_deaths, "player_death", true);
	}
	void SetUp() override { StartWith("0"); }
	void TearDown() override
	{
		// The host keeps a pointer to this member, so it has to be taken off before the fixture is
		// destroyed.
		ClientsTestHost().GameEvents().RemoveListener(&m_deaths);
		// Console variables live in the host and outlast the level, so limits set by one test
		// would end the games of the next.
		for (const char* name : {"mp_timelimit", "mp_fraglimit", "mp_friendlyfire", "sv_alltalk"})
			SetVar(name, "0");
		ClientsLevelTest::TearDown();
	}
	// Null when other rules are installed, which is why tests assert on it first.
	CMultiplayRules* Rules() { return dynamic_cast<CMultiplayRules*>(g_gameRules); }
	ServerGlobals& Globals() { return ClientsTestHost().Globals(); }

	DeathListener m_deaths;
};

TEST_F(DeathmatchTest, KillsAreCreditedToThePlayerWhoKilledAndCostTheVictimOtherwise)
{
	ASSERT_NE(Rules(), nullptr) << "deathmatch installs the multiplayer rules";
	CBasePlayer* victim = Connect(1, "Victim");
	CBasePlayer* killer = Connect(2, "Killer");
	ASSERT_TRUE(victim && killer);
	CBaseEntity* world = CBaseEntity::FromEdictIndex(0);
	struct
	{
		// Each row gives the frags both players should have after one death, counted from 0, and
		// the attacker id the event should carry.
		const char* what;
		CBaseEntity* attacker;
		int victimFrags, killerFrags, attackerId;
	} cases[] = {
		{"another player", killer, 0, 1, killer->GetUserID()},
		{"the world", world, -1, 0, 0},
		{"his own hand", victim, -1, 0, 0},
		{"nobody", nullptr, -1, 0, 0},
	};
	// Runs on across the rows: the frag counts are reset for each row but the death count is not,
	// so it must read 1, 2, 3, 4.
	int deaths = 0;
	for (const auto& c : cases)
	{
		victim->ResetFragCount();
		killer->ResetFragCount();
		m_deaths.deaths.clear();
		// The rule is called directly and no damage is dealt, so the same victim can serve for all
		// rows.
		Rules()->PlayerKilled(victim, CTakeDamageInfo(c.attacker, c.attacker, 200.0f, DMG_BULLET));
		++deaths;
		EXPECT_EQ(victim->FragCount(), c.victimFrags) << c.what;
		EXPECT_EQ(killer->FragCount(), c.killerFrags) << c.what;
		EXPECT_EQ(victim->DeathCount(), deaths) << c.what;
		// Has to be an assertion that stops the test, since the next lines index the first record.
		ASSERT_EQ(m_deaths.deaths.size(), 1u) << c.what;
		EXPECT_EQ(m_deaths.deaths[0].userid, victim->GetUserID()) << c.what;
		EXPECT_EQ(m_deaths.deaths[0].priority, 7) << c.what;
		// A suicide names the victim as its own attacker: the event says so, the score does not reward it.
		const int attackerId = c.attacker == victim ? victim->GetUserID() : c.attackerId;
		EXPECT_EQ(m_deaths.deaths[0].attacker, attackerId) << c.what;
	}
	EXPECT_EQ(Rules()->GetDeathScorer(killer, world), killer);
	// The inflictor here is a player but not an IScorer, so it names nobody.
	EXPECT_EQ(Rules()->GetDeathScorer(world, killer), nullptr) << "only what the killer or inflictor names counts";
	EXPECT_EQ(Rules()->GetDeathScorer(nullptr, killer), nullptr);
}

TEST_F(DeathmatchTest, ATimeLimitEndsTheGameAndTheNextFrameChangesToTheNextMapOfTheCycle)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	SetVar("mp_timelimit", "20");
	// The clock is set by hand: 20 minutes are 1200 s, so this is just short of the limit.
	Globals().curtime = 1199.9f;
	Rules()->Think();
	EXPECT_FALSE(g_fGameOver);
	Globals().curtime = 1200.0f;
	// Cleared so that the panel message found below can only come from the frame that ends the
	// game.
	Clients().Messages().clear();
	Rules()->Think();
	EXPECT_TRUE(g_fGameOver);
	EXPECT_FLOAT_EQ(Rules()->IntermissionEndTime(), 1210.0f) << "mp_chattime 10";
	bool scores = false;
	for (const HostUserMessage& m : Clients().Messages())
		scores = scores || m.name == "PANEXMenu";
	EXPECT_TRUE(scores) << "the scores panel is shown";
	// The frame that ends the game must not also ask for the new level; that falls to the
	// following Think.
	EXPECT_TRUE(ClientsTestHost().Engine().m_levelChange.map.empty()) << "the level goes on for this frame";

	// Buttons are held still while the game is over.
	player->m_nButtons = 1;
	Rules()->PlayerThink(player);
	EXPECT_EQ(player->m_nButtons, 0);

	// The map chosen is printed with Msg, so the capture has to be in place before the frame that
	// changes the level.
	qv::LogCapture log;
	Rules()->Think();
	// net_demo is not in the cycle: its first valid map comes next.
	EXPECT_NE(log.Text().find("CHANGE LEVEL: dm_demo\n"), std::string::npos) << log.Text();
	EXPECT_EQ(ClientsTestHost().Engine().m_levelChange.map, "dm_demo");
	EXPECT_EQ(ClientsTestHost().Engine().m_levelChange.landmark, "");
	// Wipes the request so that no later step finds a level change pending.
	ClientsTestHost().Engine().m_levelChange = {};
}

TEST_F(DeathmatchTest, TheFirstPlayerToReachTheFragLimitEndsTheGame)
{
	CBasePlayer* first = Connect(1);
	CBasePlayer* second = Connect(2);
	ASSERT_TRUE(first && second);
	SetVar("mp_fraglimit", "10");
	// One short of the limit, and the other player is below zero: neither may end the game.
	first->IncrementFragCount(9);
	second->IncrementFragCount(-3);
	Rules()->Think();
	EXPECT_FALSE(g_fGameOver);
	// Brings the count to exactly 10, which is enough, as reaching the limit counts.
	first->IncrementFragCount(1);
	Rules()->Think();
	EXPECT_TRUE(g_fGameOver);
	// Keeps the printed line of the level change out of the test's output.
	qv::LogCapture quiet;
	Rules()->Think();
	ClientsTestHost().Engine().m_levelChange = {};
}

bool ValidIn(const char* name)
{
	// Compares with letter case, so a match of "BETA" with "beta" in the test below must come from
	// the search in the cycle and not from here.
	for (const char* valid : {"alpha", "beta", "gamma", "exactly_thirty_one_letters_long"})
		if (strcmp(name, valid) == 0)
			return true;
	return false;
}

TEST(MapCycle, TheNextValidMapAfterTheCurrentOneWrapsToTheFirstElseStays)
{
	struct
	{
		// In the fourth row "beta" is valid but not chosen: the wrap looks at the cycle's first
		// name alone and otherwise stays on the current map. The last row shows that a long name
		// is cut to 31 characters before it is checked, as only the cut form is in ValidIn's list.
		const char* cycle;
		const char* current;
		const char* next;
	} cases[] = {
		{"alpha beta gamma", "alpha", "beta"},
		{"alpha\nbeta\r\ngamma\n", "BETA", "gamma"},
		{"alpha beta gamma", "gamma", "alpha"},     // the last wraps to the first
		{"nothere beta gamma", "gamma", "gamma"},   // an invalid first map: the current one again
		{"alpha beta", "elsewhere", "alpha"},       // the current map is not in the cycle
		{"alpha missing beta", "alpha", "beta"},    // invalid names are passed over
		{"alpha beta \x01 gamma", "beta", "alpha"}, // a control character ends the cycle
		{"", "beta", "beta"},
		{nullptr, "beta", "beta"},
		{"alpha exactly_thirty_one_letters_long_and_more", "alpha", "exactly_thirty_one_letters_long"},
	};
	for (const auto& c : cases)
	{
		char next[32];
		MapCycle_NextLevel(c.cycle, c.current, ValidIn, next, sizeof(next));
		EXPECT_STREQ(next, c.next) << (c.cycle ? c.cycle : "(none)") << " after " << c.current;
	}
	// Four characters hold "bet" and the terminator, so the cut follows nextLength and not only
	// the 31 character limit.
	char small[4];
	MapCycle_NextLevel("alpha beta", "alpha", ValidIn, small, sizeof(small));
	EXPECT_STREQ(small, "bet") << "the answer fits the buffer it is given";
}

TEST_F(DeathmatchTest, FallDamageGoesBySpeedOnlyWithMpFalldamage1)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	struct
	{
		// By speed the damage is (922.5 - 526.5) * 0.25252524, which is 396 * 0.25252524 or about
		// 100. "1.7" belongs with "1" because the rule drops the fraction, and "2" falls back to
		// the flat 10.
		const char* setting;
		float damage;
	} cases[] = {
		{"1", (922.5f - 526.5f) * 0.25252524f}, {"0", 10.0f}, {"2", 10.0f}, {"1.7", (922.5f - 526.5f) * 0.25252524f}};
	for (const auto& c : cases)
	{
		SetVar("mp_falldamage", c.setting);
		// Set again for each row, so that no row depends on what the one before left in the
		// player.
		player->m_Local.m_flFallVelocity = 922.5f;
		EXPECT_NEAR(Rules()->PlayerFallDamage(player), c.damage, 1e-3f) << c.setting;
	}
	// TearDown does not reset this variable, so the test does it.
	SetVar("mp_falldamage", "0");
}

// Records every "player_changename".
struct NameListener : IGameEventListener2
{
	void FireGameEvent(IGameEvent* event) override
	{
		changes.push_back(std::string(event->GetString("oldname")) + " -> " + event->GetString("newname"));
	}
	std::vector<std::string> changes;
};

int TextMessages(CHostClients& clients)
{
	int count = 0;
	// The comparison adds 1 for a match and 0 otherwise.
	for (const HostUserMessage& m : clients.Messages())
		count += m.name == "TextMsg";
	return count;
}

TEST_F(DeathmatchTest, ANameChangeIsAnnouncedWithTheNamesAsTextOnly)
{
	CBasePlayer* player = Connect(1, "Alice");
	ASSERT_NE(player, nullptr);
	NameListener names;
	ClientsTestHost().GameEvents().AddListener(&names, "player_changename", true);
	Clients().Messages().clear();
	// The name holds printf conversions on purpose: were it ever used as a format, the text would
	// come out changed or the process could crash.
	Clients().SetConVar(1, "name", "%s%n Bob");
	Clients().SetConVar(1, "name", "%s%n Bob"); // the same again: nothing
	// The listener is a local object, so the host must let go of it before the test returns.
	ClientsTestHost().GameEvents().RemoveListener(&names);
	// A single entry proves two things: the name arrived letter for letter, and setting the same
	// name again raised no event.
	EXPECT_EQ(names.changes, std::vector<std::string>{"Alice -> %s%n Bob"});
	EXPECT_STREQ(player->GetPlayerName(), "%s%n Bob");
	EXPECT_EQ(TextMessages(Clients()), 1) << "the chat line";
}

TEST_F(DeathmatchTest, APlugInsBotMovesByItsCommandsAndIsHandedWeapons)
{
	// The bot manager is fetched by its interface name, the way a plug-in gets it, and not through
	// the server's own classes.
	auto* bots = static_cast<IBotManager*>(CreateInterface("BotManager001", nullptr));
	ASSERT_NE(bots, nullptr);
	EdictSlot* edict = bots->CreateBot("Bot01");
	ASSERT_NE(edict, nullptr);
	CBasePlayer* bot = ToBasePlayer(CBaseEntity::FromEdict(edict));
	IBotController* controller = bots->GetBotController(edict);
	ASSERT_TRUE(bot && controller);
	EXPECT_TRUE(Rules()->IsDeathmatch());

	// The bot has not been given this weapon by the test, so the call has to hand it over as well
	// as select it.
	controller->SetActiveWeapon("weapon_testgun");
	ASSERT_NE(bot->GetActiveWeapon(), nullptr);
	EXPECT_TRUE(bot->GetActiveWeapon()->ClassMatches("weapon_testgun"));

	bot->SetAbsOrigin(Vector(0, 0, 100));
	const Vector start = bot->GetAbsOrigin();
	CBotCmd command;
	// A yaw of 90 degrees looks along the positive y axis, so walking forward should raise y and
	// leave x alone.
	command.viewAngles = QAngle(0, 90, 0);
	command.forwardMove = 320.0f;
	// Nobody moves in the first 3 s of a new game; each command then runs with the bot's next think.
	RunTicks(210);
	// Back to the start point, as the bot may have dropped during the wait.
	bot->SetAbsOrigin(Vector(0, 0, 100));
	for (int i = 1; i <= 20; ++i)
	{
		// The numbers rise from 1 so that each command is a new one, and each gets a tick of its
		// own to run in.
		command.commandNumber = i;
		command.tickCount = Globals().tickcount;
		controller->RunPlayerMove(&command);
		RunTicks(1);
	}
	EXPECT_GT(bot->GetAbsOrigin().y - start.y, 5.0f) << "the bot walks where it looks";
	EXPECT_NEAR(bot->GetAbsOrigin().x, start.x, 1.0f);
}

// --- team play ---------------------------------------------------------------------------

class TeamplayTest : public DeathmatchTest
{
protected:
	// The same start as the deathmatch tests but with team play on, so the listener and the
	// clean-up are shared.
	void SetUp() override { StartWith("1"); }
	CTeamplayRules* Teamplay() { return dynamic_cast<CTeamplayRules*>(g_gameRules); }
	// A player whose client names a team, as its HUD starts.
	CBasePlayer* Join(int client, const char* team)
	{
		// The team's name doubles as the player's name.
		CBasePlayer* player = Connect(client, team);
		if (player)
		{
			// The client's setting has to be in place before InitHUD, the call in which the rules
			// greet the player.
			Clients().SetConVar(client, "cl_team", team);
			g_gameRules->InitHUD(player);
		}
		return player;
	}
	// The game makes no team; these tests make their own, after a team 0 for players of none.
	CTeam* Team(const char* name)
	{
		for (int i = 0; i < GetNumberOfTeams(); ++i)
			if (strcmp(GetGlobalTeam(i)->GetName(), name) == 0)
				return GetGlobalTeam(i);
		if (GetNumberOfTeams() == 0)
			CreateGlobalTeam("none");
		return CreateGlobalTeam(name);
	}
	void Put(CBasePlayer* player, const char* team) { player->ChangeTeam(Team(team)->GetTeamNumber()); }
};

TEST_F(TeamplayTest, WithoutTeamsNobodyIsATeammateWhateverTheirClientsName)
{
	ASSERT_NE(Teamplay(), nullptr);
	// Both clients name the same team, yet the rules must go by the teams players are really on,
	// and there are none.
	CBasePlayer* a = Join(1, "red");
	CBasePlayer* b = Join(2, "red");
	ASSERT_TRUE(a && b);
	EXPECT_EQ(GetNumberOfTeams(), 0) << "nothing makes a team";
	EXPECT_EQ(a->GetTeam(), nullptr);
	EXPECT_STREQ(Teamplay()->GetTeamID(a), "");
	EXPECT_EQ(Teamplay()->PlayerRelationship(a, b), GR_NOTTEAMMATE);
	// A known starting health, so that any damage let through shows as a value below 100.
	b->SetHealth(100);
	b->TakeDamage(CTakeDamageInfo(a, a, 10.0f, DMG_BULLET));
	EXPECT_LT(b->GetHealth(), 100) << "friendly fire needs friends";
	EXPECT_EQ(Teamplay()->PointsForKill(a, b), 1);
	EXPECT_EQ(Teamplay()->GetTeamIndex("red"), -1) << "and the team table holds only the teams players are on";
}

TEST_F(TeamplayTest, TeammatesSpareEachOtherUnlessFriendlyFireAndATeamKillCostsAFrag)
{
	ASSERT_NE(Teamplay(), nullptr);
	CBasePlayer* red1 = Join(1, "red");
	CBasePlayer* red2 = Join(2, "red");
	CBasePlayer* blue = Join(3, "blue");
	ASSERT_TRUE(red1 && red2 && blue);
	Put(red1, "red");
	// Team() finds no exact match and makes a second team, so the two reds share a name only when
	// letter case is ignored.
	Put(red2, "RED");
	Put(blue, "blue");
	EXPECT_EQ(Teamplay()->PlayerRelationship(red1, red2), GR_TEAMMATE) << "team names ignore letter case";
	EXPECT_EQ(Teamplay()->PlayerRelationship(red1, blue), GR_NOTTEAMMATE);
	// Refreshes the rules' own team table from the players before an index is looked up in it.
	Teamplay()->RecountTeams();
	EXPECT_GE(Teamplay()->GetTeamIndex("BLUE"), 0);

	struct
	{
		// Friendly fire decides only the first two rows: an enemy, and the player himself, are
		// hurt even with it off.
		const char* what;
		CBasePlayer* victim;
		CBasePlayer* attacker;
		const char* friendlyFire;
		bool hurt;
	} cases[] = {
		{"a teammate", red2, red1, "0", false},
		{"a teammate, friendly fire on", red2, red1, "1", true},
		{"an enemy", blue, red1, "0", true},
		{"oneself", red1, red1, "0", true},
	};
	for (const auto& c : cases)
	{
		SetVar("mp_friendlyfire", c.friendlyFire);
		// Health is restored for each row; 10 points of damage never kill, so nobody's frags move
		// before the kill below.
		c.victim->SetHealth(100);
		c.victim->TakeDamage(CTakeDamageInfo(c.attacker, c.attacker, 10.0f, DMG_BULLET));
		EXPECT_EQ(c.victim->GetHealth() < 100, c.hurt) << c.what;
	}
	SetVar("mp_friendlyfire", "0");

	m_deaths.deaths.clear();
	Teamplay()->PlayerKilled(red2, CTakeDamageInfo(red1, red1, 200.0f, DMG_BULLET));
	// The killer started from 0, so the team kill took one frag from him where an enemy would have
	// earned him one.
	EXPECT_EQ(red1->FragCount(), -1);
	ASSERT_EQ(m_deaths.deaths.size(), 1u);
	EXPECT_EQ(m_deaths.deaths[0].killer, red1->GetUserID());
	EXPECT_EQ(m_deaths.deaths[0].victim, red2->GetUserID());
	EXPECT_EQ(m_deaths.deaths[0].priority, 7);

	// Entity-level scoring reaches a player and its team, and nobody else.
	blue->AddTeamScoreIfPlayer(5, false);
	EXPECT_EQ(Team("blue")->GetScore(), 5);
	EXPECT_EQ(Team("blue")->GetNumPlayers(), 1);
	CBaseEntity::FromEdictIndex(0)->AddTeamScoreIfPlayer(5, false);
	blue->AddScoreIfPlayer(-10, false);
	EXPECT_EQ(blue->FragCount(), 0) << "without permission a score stops at 0";
}

TEST_F(TeamplayTest, MenuselectIsSwallowedAndANameChangesWithoutAChatLine)
{
	CBasePlayer* player = Join(1, "red");
	ASSERT_NE(player, nullptr);
	// Puts him on a real team, without which the last check, that a new cl_team does not move him,
	// would prove nothing.
	Put(player, "red");
	Clients().Messages().clear();
	Clients().SetConVar(1, "name", "Carol");
	EXPECT_STREQ(player->GetPlayerName(), "Carol");
	EXPECT_EQ(TextMessages(Clients()), 0) << "team play changes names without a chat line";
	// True means the rules have dealt with the command; false leaves "say" to whoever handles it
	// next.
	EXPECT_TRUE(g_gameRules->ClientCommand("menuselect", player));
	EXPECT_FALSE(g_gameRules->ClientCommand("say", player));
	Clients().SetConVar(1, "cl_team", "green");
	EXPECT_STREQ(player->GetTeamName(), "red") << "a new cl_team moves nobody";
}

TEST_F(TeamplayTest, SpawnPlayerWalksFromAfterTheLastPointAndWrapsIntoAnUntestedOne)
{
	CBasePlayer* player = Join(1, "red");
	CBasePlayer* blocker = Connect(2, "Blocker");
	ASSERT_TRUE(player && blocker);
	CTeam* team = Team("red");
	ASSERT_NE(team, nullptr);
	std::vector<CTeamSpawnPoint*> points;
	for (int i = 0; i < 3; ++i)
	{
		auto* point = static_cast<CTeamSpawnPoint*>(CreateEntityByName("info_player_teamspawn"));
		ASSERT_NE(point, nullptr);
		// The points stand at x 1000, 1040 and 1080, so a blocker at 1040 is at most 40 units from
		// each of them.
		point->SetAbsOrigin(Vector(1000.0f + 40.0f * i, 0, 0));
		team->AddSpawnpoint(point);
		points.push_back(point);
	}
	blocker->SetAbsOrigin(Vector(1040, 0, 0)); // within 128 of every point
	// The player who spawns is kept far away, so that only the blocker can occupy a point.
	player->SetAbsOrigin(Vector(-1000, 0, 0));
	// The walk starts 1 to 3 points after the one used last; the expected answers follow that draw.
	for (int last = 0; last < 9; ++last)
	{
		// The same seed is set twice: once for the test's own draw and once for the draw in
		// SpawnPlayer. The prediction holds only while SpawnPlayer's first draw asks for the same
		// range of 1 to 3.
		enginerandom->SetSeed(last + 7);
		const int start = [&]
		{
			int s = enginerandom->RandomInt(1, 3) + last;
			// The count is taken off once only, so a high last value stays past the end. With last
			// 0 a draw of 3 gives start 0; with last 8 a draw of 2 gives 10 and then 7.
			return s >= 3 ? s - 3 : s;
		}();
		enginerandom->SetSeed(last + 7);
		// Written before every call, since SpawnPlayer may move it on.
		team->m_iLastSpawn = last;
		CTeamSpawnPoint* taken = team->SpawnPlayer(player);
		// From 1 to the count the walk meets its start again; 0, or past the end, wraps four times.
		CTeamSpawnPoint* expected = (start >= 1 && start <= 3) ? nullptr : points[0];
		EXPECT_EQ(taken, expected) << "last " << last << " start " << start;
	}
	// With the blocker gone every point is free, so whatever the draw is, some point must be
	// returned.
	blocker->SetAbsOrigin(Vector(-2000, 0, 0));
	team->m_iLastSpawn = 0;
	EXPECT_NE(team->SpawnPlayer(player), nullptr) << "a free point is taken";
}

TEST_F(TeamplayTest, EachFrameTellsTheEngineOfTeamPlayUntilTheGameIsOver)
{
	SetVar("mp_teamplay", "1");
	// Starts from the opposite value, so that finding true afterwards proves the frame wrote it.
	Globals().teamplay = false;
	GameStartFrame();
	EXPECT_TRUE(Globals().teamplay);
	// An ended game keeps the mode it was played in.
	g_fGameOver = true;
	SetVar("mp_teamplay", "0");
	GameStartFrame();
	EXPECT_TRUE(Globals().teamplay);
	g_fGameOver = false;
	// With the game no longer over, the same setting that was ignored a moment ago takes effect.
	GameStartFrame();
	EXPECT_FALSE(Globals().teamplay);
}

TEST_F(TeamplayTest, SpawnPointsJoinTheirTeamAndOnesOfNoTeamAreDropped)
{
	ASSERT_NE(Join(1, "red"), nullptr);
	CTeam* red = Team("red");
	ASSERT_NE(red, nullptr);
	struct
	{
		// Two ways to fail are kept apart: a number outside the valid range removes the entity,
		// while a valid number with no team behind it leaves the entity alive but on no team's
		// list.
		const char* className;
		const char* teamNumber;
		bool removed, registered;
		const char* message;
	} cases[] = {
		{"info_player_teamspawn", "0", true, false, "info_player_teamspawn with invalid team number: 0\n"},
		{"info_vehicle_groundspawn", "33", true, false, "info_vehicle_groundspawn with invalid team number: 33\n"},
		// A team the game has not made: the point is left out, never handed to another team.
		{"info_player_teamspawn", "9", false, false, "which does not exist"},
		{"info_player_teamspawn", nullptr, false, true, nullptr}, // red's own number
	};
	for (const auto& c : cases)
	{
		CBaseEntity* point = CreateEntityByName(c.className);
		ASSERT_NE(point, nullptr) << c.className;
		const std::string number = c.teamNumber ? c.teamNumber : std::to_string(red->GetTeamNumber());
		// The team number goes in as a map key before the spawn, as it would from a level file.
		point->KeyValue("TeamNum", number.c_str());
		qv::LogCapture log;
		// Raised so that messages meant for developers reach the log the test reads, and lowered
		// again right after the spawn.
		SetDeveloperLevel(1);
		DispatchSpawn(point);
		// Spawning and activating are separate steps, and both must have run before the outcome is
		// checked.
		point->Activate();
		SetDeveloperLevel(0);
		EXPECT_EQ(point->IsMarkedForDeletion(), c.removed) << c.className << " " << number;
		// Find gives a negative index when the point is not on red's list.
		EXPECT_EQ(red->m_aSpawnPoints.Find(static_cast<CTeamSpawnPoint*>(point)) >= 0, c.registered) << number;
		if (c.message)
		{
			EXPECT_TRUE(log.Contains(c.message)) << log.Text();
		}
	}
}

// --- the scoreboard resource -----------------------------------------------------------

TEST_F(DeathmatchTest, TheResourceSamplesPingsWithinTheirBoundsAndNoneForABot)
{
	ASSERT_NE(Connect(1), nullptr);
	auto* bots = static_cast<IBotManager*>(CreateInterface("BotManager001", nullptr));
	ASSERT_NE(bots, nullptr);
	EdictSlot* bot = bots->CreateBot("Bot01");
	ASSERT_NE(bot, nullptr);
	const int botIndex = CBaseEntity::FromEdict(bot)->entindex();
	auto* resource = dynamic_cast<CPlayerResource*>(gEntList.FindEntityByClassname(nullptr, "player_manager"));
	ASSERT_NE(resource, nullptr);
	// A latency of 3 s is 3000 ms, far above the bound. Held to 1000 and blended into an old ping
	// of 0, it gives 0.8 * 0 + 0.2 * 1000 = 200.
	ClientsTestHost().Engine().SetClientChannel(1, 3.0f);
	// The bot gets a channel too, so a ping of 0 shows that bots are passed over and not merely
	// that there was nothing to read.
	ClientsTestHost().Engine().SetClientChannel(botIndex, 0.1f);
	// The table samples every 2 s of its own think: run to its first sample.
	const int limit = static_cast<int>(3.0f / Globals().interval_per_tick);
	// Stops at the first sample: a second one would blend again and give 0.8 * 200 + 200 = 360.
	// The limit of 3 s of ticks keeps a broken sampler from looping for ever.
	for (int i = 0; i < limit && resource->m_iPing[1] == 0; ++i)
		RunTicks(1);
	EXPECT_EQ(resource->m_iPing[1], 200) << "0.2 of a ping held to 1000 ms";
	EXPECT_EQ(resource->m_iPing[botIndex], 0) << "a bot has no connection to measure";
	// Channels belong to the host, which outlives the test, so both are taken away again.
	ClientsTestHost().Engine().RemoveClientChannel(1);
	ClientsTestHost().Engine().RemoveClientChannel(botIndex);
}

TEST_F(DeathmatchTest, TheResourceGathersEachSlotAndKeepsALeaversLastFigures)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	auto* resource = dynamic_cast<CPlayerResource*>(gEntList.FindEntityByClassname(nullptr, "player_manager"));
	ASSERT_NE(resource, nullptr) << "the rules make it at level start";
	player->IncrementFragCount(3);
	// Health and camera zone are both set below zero to show that the table holds them at 0.
	player->SetHealth(-20);
	player->SetCameraZone(-4);
	resource->UpdatePlayerData();
	EXPECT_EQ(resource->m_iScore[1], 3);
	EXPECT_EQ(resource->m_bConnected[1], 1);
	EXPECT_EQ(resource->m_iHealth[1], 0) << "negative health is sent as 0";
	EXPECT_EQ(resource->m_intCameraZone[1], 0);
	EXPECT_EQ(resource->m_iScore[0], 0) << "slot 0 is never written";

	// The ping is sampled every 20th refresh: 0.8 of the old value and 0.2 of the measured one.
	// A channel whose latency is 100 ms above half the command interval and one and a half ticks.
	const float interval = Globals().interval_per_tick;
	// The resource takes those two parts off again, leaving 100.5 ms; the odd half keeps rounding
	// from turning 100 into 99. One fifth of 100 is the 20 expected first.
	ClientsTestHost().Engine().SetClientChannel(1, 0.1005f + 0.5f / 30.0f + 1.5f * interval);
	// The counter is set by hand: 20 and 40 are multiples of 20 and sample, 21 does not.
	resource->m_nUpdateCounter = 20;
	resource->UpdatePlayerData();
	EXPECT_EQ(resource->m_iPing[1], 20);
	resource->m_nUpdateCounter = 21;
	resource->UpdatePlayerData();
	EXPECT_EQ(resource->m_iPing[1], 20) << "no sample between";
	resource->m_nUpdateCounter = 40;
	resource->UpdatePlayerData();
	// The second sample blends: 0.8 * 20 + 0.2 * 100 = 36.
	EXPECT_EQ(resource->m_iPing[1], 36);
	ClientsTestHost().Engine().RemoveClientChannel(1);

	{
		qv::LogCapture quiet;
		Clients().Disconnect(1, "gone");
	}
	// The refresh after the leave must clear the connected mark yet leave the other figures as
	// they were.
	resource->UpdatePlayerData();
	EXPECT_EQ(resource->m_bConnected[1], 0);
	EXPECT_EQ(resource->m_iScore[1], 3) << "a leaver's score stays on the board";

	// An engine that claims more clients than the arrays hold is walked only to 32.
	// (Past its 33 entries m_bConnected would run into m_iTeam, whose entry 0 nobody writes.)
	const int clients = Globals().maxClients;
	// A marker value: any write that runs past the end of m_bConnected would change it.
	resource->m_iTeam[0] = 7;
	Globals().maxClients = 64;
	resource->UpdatePlayerData();
	// Restored before the check, so that a failure does not leave the host with the wrong count.
	Globals().maxClients = clients;
	EXPECT_EQ(resource->m_iTeam[0], 7);
}

// --- the voice relay ---------------------------------------------------------------------

class VoiceTest : public DeathmatchTest
{
protected:
	int VoiceMasksSent(int client)
	{
		int count = 0;
		for (const HostUserMessage& m : Clients().Messages())
			count += m.name == "VoiceMask" && m.recipients == std::vector<int>{client};
		return count;
	}
	bool Hears(int receiver, int sender) { return ClientsTestHost().Voice().GetClientListening(receiver, sender); }
};

TEST_F(VoiceTest, BansAndVoiceStateDecideWhoHearsWhomAndMasksAreSentOnlyOnChange)
{
	CBasePlayer* first = Connect(1);
	CBasePlayer* second = Connect(2);
	ASSERT_TRUE(first && second);
	CVoiceGameMgr* voice = GetVoiceGameMgr();
	// Clients are numbered from 1, the voice tables from 0: client 1 is slot 0, and its bit in a
	// mask is bit 0.
	Clients().RunClientCommand(1, "VModEnable 1");
	Clients().RunClientCommand(2, "VModEnable 1");
	// A mask of 0 mutes nobody, which gives both clients a known start.
	Clients().RunClientCommand(1, "vban 0");
	Clients().RunClientCommand(2, "vban 0");
	// Called directly, so the test need not wait for the timed refresh.
	voice->UpdateMasks();
	EXPECT_TRUE(Hears(1, 2));
	EXPECT_TRUE(Hears(2, 1));
	EXPECT_TRUE(Hears(1, 1)) << "the receiver's own bit follows the same rule";

	// Client 1 mutes player 2 (bit 1); the extra value is reported and ignored.
	Clients().Messages().clear();
	{
		qv::LogCapture quiet;
		// The value is hexadecimal: 2 has only bit 1 set, which is slot 1 or client 2.
		Clients().RunClientCommand(1, "vban 2 ff");
	}
	EXPECT_EQ(voice->BanMask(0), 0x2u);
	voice->UpdateMasks();
	EXPECT_FALSE(Hears(1, 2));
	EXPECT_TRUE(Hears(2, 1));
	EXPECT_EQ(VoiceMasksSent(1), 1);
	EXPECT_EQ(VoiceMasksSent(2), 0) << "nothing changed for client 2";
	for (const HostUserMessage& m : Clients().Messages())
	{
		// The rules let client 1 hear slots 0 and 1; it mutes slot 1; its voice is on.
		if (m.name == "VoiceMask")
		{
			// Two 32-bit words with the low byte first, then one byte: 3 is slots 0 and 1, 2 is
			// slot 1 and 1 is the voice switch.
			EXPECT_EQ(m.bytes, (std::vector<uint8_t>{3, 0, 0, 0, 2, 0, 0, 0, 1}));
		}
	}
	voice->UpdateMasks();
	EXPECT_EQ(VoiceMasksSent(1), 1) << "an unchanged mask is not sent again";

	// Voice off: client 2 hears nobody, and still learns of its ban mask's change.
	Clients().RunClientCommand(2, "VModEnable 0");
	// Bit 0 is client 1. The ban mask changes from 0 to 1, which is what causes the one message
	// counted below.
	Clients().RunClientCommand(2, "vban 1");
	voice->UpdateMasks();
	EXPECT_FALSE(Hears(2, 1));
	EXPECT_FALSE(voice->VoiceEnabled(1));
	EXPECT_EQ(VoiceMasksSent(2), 1);

	// A top bit of the 32-bit word is held as such.
	Clients().RunClientCommand(1, "vban 80000001");
	// Bits 31 and 0: the value must be read as unsigned, or the top bit would be lost or clamped.
	EXPECT_EQ(voice->BanMask(0), 0x80000001u);

	// Every 0.3 s the table is refreshed for every pair.
	Clients().RunClientCommand(2, "VModEnable 1");
	Clients().RunClientCommand(2, "vban 0");
	// 0.2 s is short of the 0.3 s period; the 0.1 s below completes it, so the elapsed times must
	// add up across calls.
	voice->Update(0.2);
	EXPECT_FALSE(Hears(2, 1)) << "not yet";
	voice->Update(0.1);
	EXPECT_TRUE(Hears(2, 1));
}

TEST_F(VoiceTest, CommandsWithoutAValueAreLeftToOthers)
{
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	struct
	{
		// A command without its value must be reported as not handled. The lower case "vmodenable"
		// shows that letter case does not matter.
		const char* words;
		bool handled;
	} cases[] = {
		{"vban", false}, {"VModEnable", false}, {"vban 3", true}, {"vmodenable 1", true}, {"say hello", false}};
	for (const auto& c : cases)
	{
		// The command's name is the text up to the first blank, or all of it when there is none.
		std::string name(c.words, strcspn(c.words, " "));
		bool handled = false;
		// ClientCommand is given the name alone and reads the value from the console's current
		// arguments, so it has to run inside this call.
		HostConsole().RunWithArguments(c.words,
									   [&] { handled = GetVoiceGameMgr()->ClientCommand(player, name.c_str()); });
		EXPECT_EQ(handled, c.handled) << c.words;
	}
}
} // namespace

namespace
{
// A relay the director may be bound to; what it is sent does not matter here.
class SilentRelay final : public IKRTVRelayServer
{
public:
	int GetClientSlot() override { return 1; }
	void BroadcastEvent(IGameEvent*) override {}
};
} // namespace

TEST_F(DeathmatchTest, AnIntermissionWaitsForADelayedBroadcastOnlyWhenAsked)
{
	ASSERT_NE(Rules(), nullptr);
	ASSERT_NE(Connect(1), nullptr);
	CBasePlayer* relayPlayer = Connect(2, "Relay");
	ASSERT_NE(relayPlayer, nullptr);
	// Marks the second client as the broadcast's own player before the director is given the
	// relay.
	relayPlayer->PlayerData()->relay = true;
	SilentRelay relay;
	IKRTVDirector* director = KRTVDirector();
	ASSERT_NE(director, nullptr);
	director->SetRelayServer(&relay);
	SetVar("tv_delay", "30");
	// The director takes up a changed "tv_delay" while the server runs, so a tick has to pass
	// before the delay is read.
	RunTicks(1);
	ASSERT_FLOAT_EQ(director->GetDelaySeconds(), 30.0f);
	struct Case
	{
		// With the chat time at 10: the first row ignores the delay because the switch is off, the
		// second waits the longer 30, and the third keeps 10 because a delay of 5 is shorter.
		const char* delayMapChange;
		const char* delay;
		float wait;
	} cases[] = {{"0", "30", 10.0f}, {"1", "30", 30.0f}, {"1", "5", 10.0f}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.delayMapChange) + " " + c.delay);
		SetVar("tv_delaymapchange", c.delayMapChange);
		SetVar("tv_delay", c.delay);
		RunTicks(1);
		// GoToIntermission returns at once when the game is already over, and the end time of the
		// row before would then be read.
		g_fGameOver = false;
		ASSERT_NE(Rules(), nullptr);
		Rules()->GoToIntermission();
		EXPECT_FLOAT_EQ(Rules()->IntermissionEndTime(), Globals().curtime + c.wait);
		// Over, the next frame would change the level: this test only reads the wait.
		g_fGameOver = false;
	}
	// The relay is a local object, so the director must let go of it before the test returns.
	director->SetRelayServer(nullptr);
	// Neither broadcast variable is on TearDown's list, so both are put back here.
	SetVar("tv_delaymapchange", "0");
	SetVar("tv_delay", "10");
}
