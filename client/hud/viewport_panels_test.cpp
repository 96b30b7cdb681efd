// The player resource, the teams, the voice status and the death notices of a
// team game: a host of three players runs players_demo (player 1 red, players
// 2 and 3 blue; player 3 takes his own life twice). The game makes no team of
// its own, so the client's side of the teams is made here as a server with
// teams would have sent it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/client_util.h"
#include "client/hud/baseviewport.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/hud/clientscoreboarddialog.h"
#include "client/hud/commandmenu.h"
#include "client/hud/hud.h"
#include "client/hud/hud_deathnotice.h"
#include "client/hud/hud_text_test_util.h"
#include "client/hud/mapoverview.h"
#include "client/hud/spectatorgui.h"
#include "client/hud/teammenu.h"
#include "client/hud/viewport_files.h"
#include "client/hud/voice_status.h"
#include "client/panex/imagelist.h"
#include "client/panex/richtext.h"
#include "client/panex/sectionedlistpanel.h"
#include "client/panex/textentry.h"
#include "client/player/c_baseplayer.h"
#include "client/view/krtvcamera.h"
#include "client/player/c_playerresource.h"
#include "client/player/c_team.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/stringtable.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/host_materials.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Team 0 for nobody, 1 the spectators, red (2) with player 1, blue (3) with players 2 and 3,
// blue's score its players' scores.
// The teams MakeClientTeams made, released once the tests that use them are done.
std::vector<C_Team*>& MadeTeams()
{
	// A function-local static is built on the first call and then shared, so MakeClientTeams and
	// the suite's teardown see one list. It holds bare pointers: clearing it frees no team, so
	// each must be released first.
	static std::vector<C_Team*> teams;
	return teams;
}

// Reads the player resource and the entities as they stand at the moment of the call, so the
// players must already be in the level with their final scores. It appends without looking for
// earlier teams, so a second call would add a second set of four.
void MakeClientTeams()
{
	const struct
	{
		// The order of the rows is the order in which the teams are made, and FindTeamOfPlayer
		// depends on it when two teams list the same player. Members are player slots counted from
		// 1, the same numbers as the entity indices.
		int number;
		const char* name;
		std::vector<int> members;
	} teams[] = {{0, "Unassigned", {}}, {1, "Spectator", {}}, {2, "red", {1}}, {3, "blue", {2, 3}}};
	for (const auto& t : teams)
	{
		auto* team = new C_Team;
		MadeTeams().push_back(team);
		team->m_iTeamNum = t.number;
		std::snprintf(team->m_szTeamname, sizeof(team->m_szTeamname), "%s", t.name);
		for (int member : t.members)
		{
			team->m_aPlayers.AddToTail(member);
			// The sum is taken once and does not follow later kills. Blue adds the scores of
			// players 2 and 3 and ends at -2, the value the resource test expects from
			// GetTeamScore(3). Without a player resource each member adds 0.
			team->m_iScore += g_PR ? g_PR->m_iScore[member] : 0;
			if (g_PR)
				g_PR->m_iTeam[member] = t.number;
			// A member's team is recorded in three places: the team's own list, the player
			// resource and the entity. They must agree, since lookups by slot and by entity are
			// both tested. A slot without an entity is skipped.
			if (C_BaseEntity* player = ClientEntityList().GetBaseEntity(member))
				player->m_iTeamNum = t.number;
		}
	}
}

CQvHost& Host()
{
	// The lambda runs once per process, on the first call, and later calls return the same running
	// host. Console variables, panels and voice state therefore carry over from test to test,
	// which is why the tests below put back what they change.
	static CQvHost* host = []
	{
		// The player count is set before the host is fetched. MakeClientTeams and the tests rely
		// on slots 1 to 3 being filled.
		SetClientTestHostPlayers(3);
		CQvHost* made = &ClientTestHost();
		qv::LogCapture quiet;
		// Both variables are set before StartLevel, so the level begins with them in force.
		cvar->FindVar("deathmatch")->SetValueInt(1);
		cvar->FindVar("mp_teamplay")->SetValueInt(1);
		// EXPECT and not ASSERT, because a fatal gtest assertion needs a function that returns
		// void, and this lambda returns the host.
		EXPECT_TRUE(made->StartLevel("players_demo")) << made->LastError();
		// The demo needs this time for player 3 to take his life twice. The teams are made after
		// it because their scores are copied and not updated; made earlier, blue would miss some
		// or all of the -2.
		made->RunTicks(800);
		MakeClientTeams();
		return made;
	}();
	return *host;
}

// SetUp runs before each test, but the work behind Host() is done by the first one alone. A test
// run by itself therefore gets the same started level as the whole suite.
class PlayersDemo : public ::testing::Test
{
protected:
	void SetUp() override { Host(); }
	// Being static, this runs once after the suite's last test, so the teams survive between
	// tests. The list is emptied after the releases so that no released pointer stays in it.
	static void TearDownTestSuite()
	{
		for (C_Team* team : MadeTeams())
			team->Release();
		MadeTeams().clear();
	}
};
} // namespace

// --- the player resource and the teams ---------------------------------------------------

TEST_F(PlayersDemo, TheResourceAnswersEachSlotAndGuardsTheEnds)
{
	// The slots run from 0 to 32. Slot 0 is inside the range but empty and answers "unconnected",
	// while -1 and 33 lie just past the ends and answer "ERRORNAME". The two cases must stay
	// distinct.
	IGameResources* resources = GetGameResources();
	ASSERT_NE(resources, nullptr);
	EXPECT_STREQ(resources->GetPlayerName(0), "unconnected") << "slot 0 never holds a player";
	EXPECT_STREQ(resources->GetPlayerName(33), "ERRORNAME");
	EXPECT_STREQ(resources->GetPlayerName(-1), "ERRORNAME");
	EXPECT_STREQ(resources->GetPlayerName(2), "Player2");
	EXPECT_EQ(resources->GetFrags(2), 666);
	EXPECT_EQ(resources->GetPlayerScore(3), -2) << "two suicides";
	EXPECT_EQ(resources->GetDeaths(3), 2);
	// The team numbers here are the ones MakeClientTeams wrote into the resource, not something
	// the game sent.
	EXPECT_EQ(resources->GetTeam(1), 2);
	EXPECT_EQ(resources->GetTeam(3), 3);
	EXPECT_EQ(resources->GetHealth(1), 100);
	EXPECT_TRUE(resources->IsLocalPlayer(1));
	EXPECT_FALSE(resources->IsLocalPlayer(2));
	EXPECT_FALSE(resources->IsConnected(33));
	EXPECT_FALSE(resources->IsFakePlayer(2));
	EXPECT_EQ(resources->GetPing(0), 0) << "unconnected slots answer 0";

	// Both references are held before either is compared. If GetTeamColor answered through one
	// shared variable, the second call would overwrite the first result and one of the two checks
	// would fail.
	const Color& none = resources->GetTeamColor(32);
	const Color& first = resources->GetTeamColor(0);
	EXPECT_EQ(none, Color(0, 0, 0, 0));
	EXPECT_EQ(first, Color(204, 204, 204, 255));

	EXPECT_STREQ(resources->GetTeamName(3), "blue");
	EXPECT_STREQ(resources->GetTeamName(9), "Unknown");
	EXPECT_EQ(resources->GetTeamScore(3), -2);
	EXPECT_EQ(resources->GetTeamScore(9), 0);
}

TEST_F(PlayersDemo, TeamLookupsFollowTheOrderTheTeamsWereMade)
{
	// Unassigned, spectators, red and blue.
	EXPECT_EQ(CountTeams(), 5);
	ASSERT_NE(FindTeamByNumber(2), nullptr);
	EXPECT_STREQ(FindTeamByNumber(2)->GetTeamNameText(), "red");
	EXPECT_EQ(FindTeamByNumber(7), nullptr);
	// FindTeamOfPlayer takes either a slot number or an entity. The slot form searches the teams'
	// member lists, so player 3 is found through blue's list of 2 and 3.
	ASSERT_NE(FindTeamOfPlayer(3), nullptr);
	EXPECT_EQ(FindTeamOfPlayer(3)->GetTeamNumber(), 3);
	EXPECT_EQ(FindTeamOfPlayer(3)->GetMemberCount(), 2);
	EXPECT_EQ(FindTeamOfPlayer(FindTeamByNumber(3)->GetMember(0)), FindTeamByNumber(3)) << "by the entity's index";
	// The cast picks the entity overload for a null pointer, which must answer with no team and
	// not read the entity.
	EXPECT_EQ(FindTeamOfPlayer(static_cast<C_BaseEntity*>(nullptr)), nullptr);
	EXPECT_TRUE(ShareTeam(2, 3));
	EXPECT_FALSE(ShareTeam(1, 2));
	ASSERT_NE(FindLocalTeam(), nullptr);
	EXPECT_EQ(FindLocalTeam()->GetTeamNumber(), 2);
	// GetMember turns a position in the list into an entity: position 0 of blue is player 2. Blue
	// holds two members, so position 2 is the first one past the end and gives null.
	ASSERT_NE(FindTeamByNumber(3)->GetMember(0), nullptr);
	EXPECT_EQ(FindTeamByNumber(3)->GetMember(0)->entindex(), 2);
	EXPECT_EQ(FindTeamByNumber(3)->GetMember(2), nullptr);

	// Listed by two teams, a player belongs to the one made first.
	C_Team* blue = FindTeamByNumber(3);
	// Player 1 is now listed by red and by blue. Red was made before blue, so the search stops at
	// red and answers 2.
	blue->m_aPlayers.AddToTail(1);
	EXPECT_EQ(FindTeamOfPlayer(1)->GetTeamNumber(), 2);
	// Takes off the entry added above, which is the last one. The team is shared by the whole
	// suite, and a left-over member would change blue's count for later tests.
	blue->m_aPlayers.Remove(blue->m_aPlayers.Count() - 1);
}

// --- voice: the ban file ----------------------------------------------------------------

namespace
{
// Builds the bytes of a ban file: a four-byte version, one 32-byte record for each name, then
// filler that makes no whole record as long as extra is below 32. BanFile(1, {"A", "B"}, 17) gives
// 4 + 64 + 17 = 85 bytes.
std::vector<uint8_t> BanFile(int32_t version, const std::vector<std::string>& ids, size_t extra = 0)
{
	// Each cast keeps the low eight bits, lowest byte first, so version 1 becomes 1, 0, 0, 0
	// whatever the machine's own byte order.
	std::vector<uint8_t> bytes = {uint8_t(version), uint8_t(version >> 8), uint8_t(version >> 16),
								  uint8_t(version >> 24)};
	for (const std::string& id : ids)
	{
		CVoiceMuteList::Identity record = CVoiceMuteList::FromText(id.c_str());
		bytes.insert(bytes.end(), record.begin(), record.end());
	}
	bytes.resize(bytes.size() + extra, 0x5A);
	return bytes;
}
} // namespace

TEST(VoiceBanFile, DamagedOrShortFilesGiveWhatWholeRecordsTheyHold)
{
	const struct
	{
		const char* what;
		std::vector<uint8_t> bytes;
		// The expected count comes from whole records: of 85 bytes, 81 follow the version, which
		// makes two records of 32 and a rest of 17 that is dropped. Versions other than 1 give no
		// bans even when their records are whole.
		int bans;
	} cases[] = {
		{"empty", {}, 0},
		{"shorter than the version", {1, 0, 0}, 0},
		{"version alone", BanFile(1, {}), 0},
		{"two records and a part", BanFile(1, {"A", "B"}, 17), 2},
		{"another version", BanFile(2, {"A", "B"}), 0},
		{"a negative version", BanFile(-1, {"A"}), 0},
	};
	for (const auto& c : cases)
	{
		CVoiceMuteList bans;
		// A ban is put in before loading, so a count of 0 shows that loading first empties the
		// list, also when it then refuses the file. Without it the refused cases would pass even
		// if old bans stayed.
		bans.SetPlayerBan(CVoiceMuteList::FromText("stale"), true);
		// For the empty case data() may be null and the size is 0, so the loader has to look at
		// the size before it reads the version.
		bans.LoadFromBytes(c.bytes.data(), c.bytes.size());
		EXPECT_EQ(bans.Count(), c.bans) << c.what;
	}
}

TEST(VoiceBanFile, SavingAndLoadingKeepsEveryIdentityDuplicatesAndBucketMatesIncluded)
{
	// "AB" and "BA" add up to the same byte sum: one bucket holds both.
	const CVoiceMuteList::Identity ab = CVoiceMuteList::FromText("AB"), ba = CVoiceMuteList::FromText("BA");
	// The byte values are 65 + 66 and 66 + 65, both 131. This is an ASSERT because the rest of the
	// test is about two identities in one bucket and would show nothing if they fell into
	// different ones.
	ASSERT_EQ(CVoiceMuteList::Bucket(ab), CVoiceMuteList::Bucket(ba));
	const std::vector<uint8_t> file = BanFile(1, {"AB", "BA", "AB", "QV:7"});
	CVoiceMuteList bans;
	bans.LoadFromBytes(file.data(), file.size());
	EXPECT_EQ(bans.Count(), 4) << "a file's duplicate stays";
	EXPECT_TRUE(bans.GetPlayerBan(ab));
	EXPECT_TRUE(bans.GetPlayerBan(ba));

	// Written bucket by bucket, each in the order its identities came.
	const std::vector<uint8_t> saved = bans.SaveToBytes();
	// Four version bytes and four records of 32 make 132: the duplicate "AB" is written out as
	// well.
	ASSERT_EQ(saved.size(), 4u + 4 * 32);
	EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 4), (std::vector<uint8_t>{1, 0, 0, 0}));
	CVoiceMuteList again;
	again.LoadFromBytes(saved.data(), saved.size());
	// The second save is compared with the first and not with the hand-made file, because saving
	// goes bucket by bucket and may order the records differently from the file. Once in bucket
	// order, another load and save must change nothing.
	EXPECT_EQ(again.SaveToBytes(), saved);

	// The file held "AB" twice, so after one removal the second copy still bans that identity.
	// "BA" sits in the same bucket and must not be taken in its place.
	bans.SetPlayerBan(ab, false);
	EXPECT_TRUE(bans.GetPlayerBan(ab)) << "one copy of the duplicate goes at a time";
	EXPECT_TRUE(bans.GetPlayerBan(ba));
}

// --- voice: talking, masks and bans through the host --------------------------------------------

namespace
{
// Packs two 32-bit masks, low byte first, and one enabling byte into nine bytes and hands them
// straight to the handler. Bit n - 1 stands for player n: 0x7 means players 1 to 3 and 0x2 means
// player 2 alone.
void SendVoiceMask(uint32_t audible, uint32_t serverBanned, uint8_t enabled)
{
	uint8_t payload[9] = {uint8_t(audible),		 uint8_t(audible >> 8),		 uint8_t(audible >> 16),
						  uint8_t(audible >> 24),	 uint8_t(serverBanned), uint8_t(serverBanned >> 8),
						  uint8_t(serverBanned >> 16), uint8_t(serverBanned >> 24), enabled};
	CBitBufferReader message("VoiceMask", payload, sizeof(payload));
	GetVoiceStatus()->HandleVoiceMaskMsg(message);
}

// A file that cannot be opened gives an empty vector, so a missing file shows up as a failed
// comparison with the expected bytes.
std::vector<uint8_t> ReadFile(const std::string& path)
{
	std::vector<uint8_t> bytes;
	if (FILE* file = std::fopen(path.c_str(), "rb"))
	{
		// The character is kept in an int so that a byte of 0xFF is not mistaken for EOF, which
		// would end the reading early.
		for (int c; (c = std::fgetc(file)) != EOF;)
			bytes.push_back(static_cast<uint8_t>(c));
		std::fclose(file);
	}
	return bytes;
}

// Returns a copy of the commands sent after the mark, so commands sent later do not alter it. The
// mark is a size taken beforehand; limiting it to the present size keeps the start inside the
// list.
std::vector<std::string> ServerCommandsSince(size_t mark)
{
	const std::vector<std::string>& all = Host().EngineClient().m_serverCommands;
	return std::vector<std::string>(all.begin() + static_cast<long>(std::min(mark, all.size())), all.end());
}
} // namespace

TEST_F(PlayersDemo, MutingNeedsAnAudiblePlayerAndTellsTheServerTheNewMask)
{
	CVoiceStatus* voice = GetVoiceStatus();
	voice->BanMgr().Term(); // whatever an earlier run left in the ban file
	qv::LogCapture log;
	SendVoiceMask(0, 0, 1);
	// The mark is taken after the mask message, so the comparisons below see what blocking sends
	// and not what the message itself may have caused.
	const size_t mark = Host().EngineClient().m_serverCommands.size();
	voice->SetPlayerBlockedState(2, true);
	EXPECT_FALSE(voice->IsPlayerBlocked(2)) << "player 2 is not audible";
	EXPECT_TRUE(ServerCommandsSince(mark).empty());

	// All three players become audible. The same call that was refused above now succeeds and
	// sends the whole ban mask as a number.
	SendVoiceMask(0x7, 0, 1);
	EXPECT_TRUE(voice->IsPlayerAudible(3));
	voice->SetPlayerBlockedState(2, true);
	EXPECT_TRUE(voice->IsPlayerBlocked(2));
	EXPECT_EQ(ServerCommandsSince(mark), (std::vector<std::string>{"vban 2"})) << "bit 1 stands for player 2";

	// The server now knows; nothing more is sent unless forced.
	SendVoiceMask(0x7, 0x2, 1);
	// The server's mask of 0x2 now equals the client's own, so an unforced update finds no
	// difference. A request for the state sends both the enabling and the mask whether or not they
	// changed.
	size_t later = Host().EngineClient().m_serverCommands.size();
	voice->UpdateServerState(false);
	EXPECT_TRUE(ServerCommandsSince(later).empty());
	voice->HandleReqStateMsg();
	EXPECT_EQ(ServerCommandsSince(later), (std::vector<std::string>{"VModEnable 1", "vban 2"}));

	// The ban outlives the run through the file beside the binaries: version 1, then the identity.
	ASSERT_TRUE(voice->BanMgr().SaveState(filesystem));
	// The identity is the text "QVHOST:2", eight bytes, filled up with zeros to 32. With the
	// version the file is 36 bytes long.
	std::vector<uint8_t> expected = {1, 0, 0, 0, 'Q', 'V', 'H', 'O', 'S', 'T', ':', '2'};
	expected.resize(4 + 32, 0);
	EXPECT_EQ(ReadFile(qv::OwnBinDir() + "/mod/voice_ban.dt"), expected);
	// Term drops the list in memory and Init reads the file again, as a new run would, so the ban
	// found next has come from the file.
	voice->BanMgr().Term();
	voice->BanMgr().Init(filesystem);
	EXPECT_TRUE(voice->IsPlayerBlocked(2));

	voice->SetPlayerBlockedState(2, false);
	EXPECT_FALSE(voice->IsPlayerBlocked(2));
	// Saving after the unblocking takes the ban out of the file too. The file outlives the
	// process, and a later run would otherwise start with player 2 blocked.
	EXPECT_TRUE(voice->BanMgr().SaveState(filesystem));
	SendVoiceMask(0x7, 0, 1);
	later = Host().EngineClient().m_serverCommands.size();
	voice->UpdateServerState(false);
	EXPECT_TRUE(ServerCommandsSince(later).empty()) << "no bans on either side: nothing to send";
	voice->UpdateServerState(true);
	EXPECT_EQ(ServerCommandsSince(later), (std::vector<std::string>{"VModEnable 1", "vban 0"}));
	EXPECT_FALSE(voice->IsPlayerBlocked(9)) << "no engine record, never blocked";
}

TEST_F(PlayersDemo, TalkingNoticesMarkPlayersOneToThirtyTwoAndTheLocalVoice)
{
	CVoiceStatus* voice = GetVoiceStatus();
	// 0 and 33 are the first numbers outside the player range on either side. They must be dropped
	// without marking a neighbour. -1 is not an error but means the local voice, as used further
	// down.
	for (int outside : {0, 33})
		voice->UpdateSpeakerStatus(outside, true);
	EXPECT_FALSE(voice->IsPlayerSpeaking(1));
	voice->UpdateSpeakerStatus(2, true);
	EXPECT_TRUE(voice->IsPlayerSpeaking(2));
	voice->UpdateSpeakerStatus(2, false);
	EXPECT_FALSE(voice->IsPlayerSpeaking(2));
	// Having talked is remembered separately from talking now, so it stays true after the notice
	// that player 2 stopped.
	EXPECT_TRUE(voice->HasPlayerTalked(2));

	CHostEngineClient& engineClient = Host().EngineClient();
	const size_t mark = engineClient.m_commands.size();
	voice->UpdateSpeakerStatus(-1, true);
	EXPECT_TRUE(voice->IsLocalPlayerTalking());
	// This makes sure the command is a new one, and that the list is not empty before back() is
	// called on it.
	ASSERT_GT(engineClient.m_commands.size(), mark);
	EXPECT_EQ(engineClient.m_commands.back(), "voice_modenable 1");
	// The voice status is shared by the suite, so the local voice is switched off again.
	voice->UpdateSpeakerStatus(-1, false);
}

// The view draws the speaking icon above each talking player's head, facing the view, while he talks.
TEST_F(PlayersDemo, TalkingPlayersWearTheSpeakingIconAboveTheirHeads)
{
	CVoiceStatus* voice = GetVoiceStatus();
	C_BaseEntity* talker = ClientEntityList().GetBaseEntity(2);
	ASSERT_NE(talker, nullptr);
	// Collects the draws of the speaking icon that belong to the world, leaving out those marked
	// as screen draws. The draws are copied, so the result of one frame can still be examined
	// after the next has been drawn.
	auto icons = []
	{
		std::vector<HostMeshDraw> found;
		for (const HostMeshDraw& draw : Host().Materials().Draws())
			if (draw.material == "voice/icntlk_pl" && !draw.screen)
				found.push_back(draw);
		return found;
	};
	Host().RunTicks(1);
	EXPECT_TRUE(icons().empty()) << "nobody talks";
	voice->UpdateSpeakerStatus(2, true);
	Host().RunTicks(1);
	const std::vector<HostMeshDraw> shown = icons();
	// The talking ends before the first ASSERT. A failed ASSERT leaves the test at once, and
	// player 2 would otherwise go on talking in the tests that follow.
	voice->UpdateSpeakerStatus(2, false);
	ASSERT_EQ(shown.size(), 1u);
	ASSERT_EQ(shown[0].vertices.size(), 4u);
	// Each of the four corners counts a quarter, so the sum is the middle of the icon whatever
	// order the corners come in. That is why the count of exactly four is checked first.
	Vector centre;
	for (const HostDrawVertex& corner : shown[0].vertices)
		centre += corner.position * 0.25f;
	Vector mins, maxs;
	talker->WorldSpaceAABB(&mins, &maxs);
	EXPECT_NEAR(centre.x, talker->GetAbsOrigin().x, 0.01f);
	EXPECT_NEAR(centre.y, talker->GetAbsOrigin().y, 0.01f);
	EXPECT_GT(centre.z, maxs.z) << "above the head";
	Host().RunTicks(1);
	EXPECT_TRUE(icons().empty()) << "gone when he stops";
}

// --- death notices -----------------------------------------------------------------------

namespace
{
// Builds the message the notices read, passes it on and frees it. Killer 0 means that no player
// did it, and equal numbers for killer and victim mean a suicide.
void AddKill(CHudDeathNotice* notices, int killer, int victim, const char* weapon)
{
	KeyValues* data = new KeyValues("kill");
	data->SetInt("killer", killer);
	data->SetInt("victim", victim);
	data->SetString("weapon", weapon);
	notices->AddNotice(data);
	data->deleteThis();
}
} // namespace

TEST_F(PlayersDemo, DeathNoticesKeepTheFourNewestAndEchoEachKill)
{
	auto* notices = dynamic_cast<CHudDeathNotice*>(gHUD.FindElement("CHudDeathNotice"));
	ASSERT_NE(notices, nullptr);
	// Init empties the list, so notices left by other tests do not count towards the four.
	notices->Init();
	const struct
	{
		int killer, victim;
		const char* weapon;
		// The rows cover the wordings in turn: a plain kill, a death without a killer, a suicide,
		// a team kill chosen by the weapon name "teammate", and two weapons whose names are
		// replaced by "gluon gun" and "tau cannon".
		const char* echo;
	} kills[] = {
		{1, 2, "pistol", "Player killed Player2 with pistol\n"},
		{0, 3, "world", "Player3 died\n"},
		{3, 3, "grenade", "Player3 killed self with grenade\n"},
		{2, 3, "teammate", "Player2 killed his teammate Player3\n"},
		{1, 3, "egon", "Player killed Player3 with gluon gun\n"},
		{1, 2, "gauss", "Player killed Player2 with tau cannon\n"},
	};
	for (const auto& kill : kills)
	{
		// A new capture for each kill, so that its text is this kill's echo alone and can be
		// compared whole.
		qv::LogCapture log;
		AddKill(notices, kill.killer, kill.victim, kill.weapon);
		EXPECT_EQ(log.Text(), kill.echo);
	}
	// Six kills into four places drop the first two. Position 0 is then the third row, position 1
	// the team kill and position 3 the last row. The ASSERT protects the reads by position below.
	ASSERT_EQ(notices->NoticeCount(), 4) << "the two oldest made room";
	EXPECT_STREQ(notices->Notice(0).szVictim, "Player3") << "the grenade is now the oldest";
	EXPECT_EQ(notices->Notice(0).iSuicide, 1);
	EXPECT_EQ(notices->Notice(1).iTeamKill, 1);
	EXPECT_STREQ(notices->Notice(3).szKiller, "Player");
	EXPECT_EQ(notices->Notice(0).iconDeath, gHUD.GetIcon("d_skull")) << "no \"d_grenade\" icon";

	notices->Init();
	qv::LogCapture quiet;
	AddKill(notices, 0, 2, "world");
	EXPECT_EQ(notices->Notice(0).iSuicide, 1) << "no killer counts as a suicide";
	EXPECT_STREQ(notices->Notice(0).szKiller, "");
}

TEST_F(PlayersDemo, LoweringTheDisplayTimeShortensNoticesAlreadyShown)
{
	auto* notices = dynamic_cast<CHudDeathNotice*>(gHUD.FindElement("CHudDeathNotice"));
	ASSERT_NE(notices, nullptr);
	notices->Init();
	ConVar* time = cvar->FindVar("hud_deathnotice_time");
	qv::LogCapture quiet;
	AddKill(notices, 1, 2, "pistol");
	// No ticks run in this test, so the clock stands still and both notices are made at this same
	// time. The first gets now + 6 from the default display time.
	const float now = g_engineGlobals->curtime;
	EXPECT_FLOAT_EQ(notices->Notice(0).flDisplayTime, now + 6.0f);
	time->SetValueInt(2);
	AddKill(notices, 1, 3, "pistol");
	// The limit is applied while painting, not when the variable changes: Paint pulls the first
	// notice from now + 6 back to now + 2.
	notices->Paint();
	EXPECT_FLOAT_EQ(notices->Notice(0).flDisplayTime, now + 2.0f);
	// Three seconds on is past now + 2, so the next Paint removes both. The clock belongs to the
	// shared host and is turned back afterwards, as is the variable.
	g_engineGlobals->curtime += 3.0f;
	notices->Paint();
	EXPECT_EQ(notices->NoticeCount(), 0) << "both expired";
	g_engineGlobals->curtime -= 3.0f;
	time->SetValueInt(6);
}

// --- the viewport's panels ----------------------------------------------------------------------

namespace
{
// Returns the viewport's panel of that name, making and adding it if there is none yet. The panel
// then stays with the viewport, so later tests meet it in the state the last one left. The result
// is null when there is no viewport or the panel is not a T, so callers check it first.
template <class T> T* MakePanel(const char* name)
{
	auto* viewport = dynamic_cast<CBaseViewport*>(g_pViewportInterface);
	if (!viewport)
		return nullptr;
	if (IViewPortPanel* existing = viewport->FindPanelByName(name))
		return dynamic_cast<T*>(existing);
	IViewPortPanel* panel = viewport->CreatePanelByName(name);
	EXPECT_TRUE(viewport->AddNewPanel(panel)) << name;
	return dynamic_cast<T*>(panel);
}

// A folder the test fills, searched as part of the game's "GAME" path for the test's length.
class GameFolder
{
public:
	// A folder left by a run that broke off is removed first, so old files cannot be found. The
	// folder exists before it becomes a search path.
	GameFolder() : m_root(qv::BinaryDir() + "/bin/panels_fixture")
	{
		std::filesystem::remove_all(m_root);
		std::filesystem::create_directories(m_root + "/maps");
		HostFileSystem().AddSearchPath(m_root.c_str(), "GAME", true);
	}
	// Runs also when a failed ASSERT leaves the test early. The search path goes before the folder
	// does, so the file system is not left searching a folder that is gone.
	~GameFolder()
	{
		HostFileSystem().RemoveSearchPath(m_root.c_str(), "GAME");
		std::filesystem::remove_all(m_root);
	}
	// Makes the folders in the name as needed. The binary mode and the string's own length let
	// zero bytes and line ends through unchanged, and the temporary stream closes at the end of
	// the statement, so the file is complete when the call returns.
	void Write(const std::string& name, const std::string& bytes)
	{
		std::filesystem::create_directories(std::filesystem::path(m_root + "/" + name).parent_path());
		std::ofstream(m_root + "/" + name, std::ios::binary) << bytes;
	}

private:
	std::string m_root;
};

// Executes the line at once, so callers can check its effect straight after; console output is
// captured and dropped.
void RunClientCommand(const char* line)
{
	qv::LogCapture quiet;
	HostConsole().ExecuteLine(line);
}
} // namespace

TEST_F(PlayersDemo, TheViewportMakesEveryPanelByItsExactName)
{
	auto* viewport = dynamic_cast<CBaseViewport*>(g_pViewportInterface);
	ASSERT_NE(viewport, nullptr);
	for (const char* name : {"scores", "info", "overview", "team", "specmenu", "specgui", "nav_progress"})
	{
		IViewPortPanel* panel = viewport->CreatePanelByName(name);
		ASSERT_NE(panel, nullptr) << name;
		EXPECT_STREQ(panel->GetName(), name);
		// The viewport's windows have no title bar: their layout files say so.
		if (auto* frame = dynamic_cast<panex::Frame*>(panel))
		{
			EXPECT_FALSE(frame->IsTitleBarVisible()) << name;
		}
		// These panels are made but not added to the viewport, so the test has to dispose of them
		// itself.
		if (auto* made = dynamic_cast<panex::Panel*>(panel))
			made->MarkForDeletion();
	}
	EXPECT_EQ(viewport->CreatePanelByName("Scores"), nullptr) << "names are matched exactly";
}

// --- scoreboard ---------------------------------------------------------------------------------

TEST_F(PlayersDemo, TheScoreboardListsEachConnectedPlayerByFragsThenDeathsThenRow)
{
	auto* scores = MakePanel<CClientScoreBoardDialog>("scores");
	ASSERT_NE(scores, nullptr);
	panex::SectionedListPanel* list = scores->PlayerList();
	scores->Reset();
	// The second number is the section, which is also the team number, so the rows below go into
	// blue's section.
	scores->AddHeader(1, 3);
	const struct
	{
		// The row with 4 frags leads in spite of its 9 deaths. Among those with 2 frags, 1 death
		// comes before 5. The last two rows are equal and must keep the order in which they were
		// added.
		int frags, deaths;
	} rows[] = {{2, 5}, {4, 9}, {2, 1}, {2, 1}};
	std::vector<int> ids;
	for (const auto& row : rows)
	{
		KeyValues* data = new KeyValues("data");
		data->SetInt("frags", row.frags);
		data->SetInt("deaths", row.deaths);
		ids.push_back(list->AddItem(3, data));
		data->deleteThis();
	}
	int contentWide = 0, contentTall = 0;
	list->GetContentSize(contentWide, contentTall); // lays the rows out in order
	std::vector<int> order;
	for (int row = 0; row < list->GetItemCount(); ++row)
		order.push_back(list->GetItemIDAt(row));
	EXPECT_EQ(order, (std::vector<int>{ids[1], ids[2], ids[3], ids[0]}))
		<< "most frags first, then fewer deaths, then the earlier row";

	// Through the player resource: one row per connected player in its team's section (this
	// scoreboard makes none itself), the local one selected.
	scores->Reset();
	// Reset has dropped the four hand-made rows and the section. Both teams get a section before
	// Update, so there is a place for player 1 as well as for players 2 and 3.
	scores->AddHeader(1, 2);
	scores->AddHeader(1, 3);
	scores->Update();
	EXPECT_EQ(list->GetItemCount(), 3);
	int switched = 0;
	for (int i = 0; i < list->GetChildCount(); ++i)
		switched += ClientTestHost().Gui().Surface().SurfaceSwitch(list->GetChild(i)->GetPanelHandle()) ? 1 : 0;
	EXPECT_GE(switched, 3) << "the surface draws the list's rows as its own";
	// -1 means that nothing is selected, and it is no valid id for GetItemData.
	const int selected = list->GetSelectedItem();
	ASSERT_NE(selected, -1);
	EXPECT_EQ(list->GetItemData(selected)->GetInt("playerIndex"), 1);
	EXPECT_FALSE(scores->NeedsUpdate()) << "the next refresh is a second away";

	// Once the frames have given the board its scheme, its list names pictures from an empty image list.
	Host().RunTicks(1);
	ImageList* images = list->GetImageList();
	ASSERT_NE(images, nullptr);
	EXPECT_EQ(images->GetImageCount(), 1) << "only the blank entry: no row shows a picture";
}

TEST_F(PlayersDemo, TheScoreboardShowsNamesSafelyAndCountsRelaySpectators)
{
	char safe[32];
	// '#' and '%' each become '*', and '&' is doubled, so six characters turn into seven. The
	// result can be longer than the name, which the size of the buffer has to allow for.
	UTIL_MakeSafeDisplayString("#a%b&c", safe, sizeof(safe));
	EXPECT_STREQ(safe, "*a*b&&c");

	auto* scores = MakePanel<CClientScoreBoardDialog>("scores");
	ASSERT_NE(scores, nullptr);
	IGameEvent* event = gameeventmanager->CreateEvent("krtv_status", true);
	ASSERT_NE(event, nullptr);
	// The proxies are counted among the clients but are not viewers, so 5 clients with 1 proxy
	// leave 4 spectators.
	event->SetInt("clients", 5);
	event->SetInt("proxies", 1);
	scores->FireGameEvent(event);
	// The event goes straight to the panel and not through the manager's firing, so the test frees
	// it.
	gameeventmanager->FreeEvent(event);
	EXPECT_EQ(scores->SpectatorCount(), 4);
}

// --- command menu ---------------------------------------------------------------------------------

TEST_F(PlayersDemo, CommandMenuEntriesFollowTheirRulesTogglesAndCommands)
{
	CommandMenu menu(nullptr, "test_menu", g_pViewportInterface);
	// Five entries stand at the top level. "blue_only" fails its team rule, and "more" counts as
	// one entry whatever its submenu holds, which leaves 4. The rule contexts are the local
	// player's team and the current map, both kept as text.
	KeyValues* description = new KeyValues("menu");
	description->LoadFromBuffer("menu", R"(
		"menu"
		{
			"red_only"  { "label" "Red"  "command" "say red"  "rule" "team" "ruledata" "2" }
			"blue_only" { "label" "Blue" "command" "say blue" "rule" "team" "ruledata" "3" }
			"here"      { "label" "Here" "command" "say here" "rule" "map"  "ruledata" "players_demo" }
			"tracks"    { "label" "Tracks" "toggle" "overview_tracks" "command" "say toggled" }
			"more"      { "label" "More" "name" "more_menu" "deep" { "label" "Deep" "command" "say deep" } }
		})");
	ASSERT_TRUE(menu.LoadFromKeyValues(description));
	EXPECT_STREQ(menu.TeamRuleContext(), "2");
	EXPECT_STREQ(menu.MapRuleContext(), "players_demo");
	EXPECT_EQ(menu.GetItemCount(), 4) << "the blue entry is not for player 1 of team 2";
	description->deleteThis();

	// A variable of 5 toggles to 0; the same entry's command also runs.
	ConVar* tracks = cvar->FindVar("overview_tracks");
	tracks->SetValueInt(5);
	CHostEngineClient& engineClient = Host().EngineClient();
	const size_t mark = engineClient.m_commands.size();
	KeyValues* chosen = new KeyValues("entry", "toggle", "overview_tracks");
	chosen->SetString("command", "say toggled");
	// The message an entry sends when chosen is delivered by hand, without a sending panel. One
	// message carries both a toggle and a command, and both must take effect.
	menu.OnMessage(chosen, panex::kNoPanel);
	chosen->deleteThis();
	EXPECT_EQ(tracks->GetInt(), 0);
	ASSERT_GT(engineClient.m_commands.size(), mark);
	EXPECT_EQ(engineClient.m_commands.back(), "say toggled");
	// The overview uses this variable too, so it gets its value of 1 back for the later tests.
	tracks->SetValueInt(1);
}

TEST_F(PlayersDemo, ACommandMenuNestedTooDeepStopsWithTheDepthMessage)
{
	std::string text = "\"menu\" { ";
	// 102 nested submenus go past the menu's limit of 100. The second loop closes exactly as many
	// braces as this one opens.
	for (int i = 0; i < 102; ++i)
		text += "\"sub\" { \"label\" \"x\" ";
	text += "\"leaf\" { \"label\" \"y\" \"command\" \"say y\" }";
	for (int i = 0; i < 102; ++i)
		text += " }";
	text += " }";
	KeyValues* description = new KeyValues("menu");
	// The parser has to accept the text, so that the message looked for below can come from the
	// menu's own limit and not from a failed parse.
	ASSERT_TRUE(description->LoadFromBuffer("deep", text.c_str()));
	CommandMenu menu(nullptr, "deep_menu", g_pViewportInterface);
	qv::LogCapture log;
	menu.LoadFromKeyValues(description);
	description->deleteThis();
	EXPECT_TRUE(log.Contains("CommandMenu::LoadFromKeyValueInternal: depth > 100.\n"));
}

// --- map overview ------------------------------------------------------------------------------------

TEST_F(PlayersDemo, OverviewZoomIsClampedAndTheFullMapStaysCentred)
{
	auto* overview = MakePanel<CMapOverview>("overview");
	ASSERT_NE(overview, nullptr);
	const struct
	{
		float zoom;
		// Zooms are held between 0.5 and 5. A negative zoom is not clamped to 0.5 but stands for
		// the zoom that shows the full map, 1 here.
		float expected;
	} zooms[] = {{0.1f, 0.5f}, {10.0f, 5.0f}, {2.0f, 2.0f}, {-1.0f, 1.0f}};
	for (const auto& z : zooms)
	{
		overview->SetZoom(z.zoom, 0.0f);
		EXPECT_FLOAT_EQ(overview->GetZoom(), z.expected) << z.zoom;
	}

	// At the zoom that shows the whole map the view stays in the middle, wherever the watched player is.
	overview->SetZoom(1.0f, 0.0f);
	overview->SetCenter(Vector2D(100.0f, 900.0f));
	EXPECT_EQ(overview->ClampedCenter(), Vector2D(512.0f, 512.0f));
	// At zoom z the view covers 1024 / z of the map, so its middle must stay 512 / z from each
	// edge. At zoom 1 that leaves 512 alone. At zoom 4 the range is 128 to 896, which turns 10
	// into 128 and 900 into 896.
	overview->SetZoom(4.0f, 0.0f);
	overview->SetCenter(Vector2D(10.0f, 900.0f));
	EXPECT_EQ(overview->ClampedCenter(), Vector2D(128.0f, 896.0f)) << "a margin of 1024 / 8 on every side";

	// A timed zoom moves a step each frame and never passes its target.
	overview->SetZoom(2.0f, 0.0f);
	// The second argument is the time in seconds, with 0 meaning at once. Going from 2 to 4 in one
	// second, half a second gives 3; a further 5 seconds would overshoot and stop at 4.
	overview->SetZoom(4.0f, 1.0f);
	overview->UpdateZoom(0.5f);
	EXPECT_FLOAT_EQ(overview->CurrentZoom(), 3.0f);
	overview->UpdateZoom(5.0f);
	EXPECT_FLOAT_EQ(overview->CurrentZoom(), 4.0f);
}

TEST_F(PlayersDemo, OverviewMapsLoadOnceMustBeSquareAndNeverLeaveTheGameFolders)
{
	auto* overview = MakePanel<CMapOverview>("overview");
	ASSERT_NE(overview, nullptr);
	CGuiSurface& surface = Host().Gui().Surface();
	// The surface is told the size of the picture beforehand, because the overview accepts or
	// refuses a map by the shape of its image.
	CGuiTextureDesc square;
	square.wide = square.tall = 256;
	surface.DescribeTexture("overviews/players_demo", square);

	qv::LogCapture log;
	const int loads = overview->MapLoads();
	overview->SetMap("players_demo");
	overview->SetMap("players_demo");
	EXPECT_EQ(overview->MapLoads(), loads + 1) << "the same name is read once";
	EXPECT_NE(overview->MapTexture(), -1);
	// The two points fix the mapping: two world units make one map unit, and the vertical axis is
	// turned over. World x of 0 gives (0 + 1024) / 2 = 512, and world y of 1024 gives the top
	// edge, 0.
	EXPECT_EQ(overview->WorldToMap(Vector(-1024, 1024, 0)), Vector2D(0, 0));
	EXPECT_EQ(overview->WorldToMap(Vector(0, 0, 0)), Vector2D(512, 512));
	overview->SetZoom(-1.0f, 0.0f);
	EXPECT_FLOAT_EQ(overview->GetZoom(), 1.0f) << "the file's full-map zoom";

	GameFolder folder;
	folder.Write("resource/overviews/oblong.txt", "\"oblong\" { \"material\" \"overviews/oblong\" \"scale\" \"0\" }");
	CGuiTextureDesc oblong;
	oblong.wide = 256;
	oblong.tall = 128;
	surface.DescribeTexture("overviews/oblong", oblong);
	// The description file is found and names a material, so the shape of the image, 256 by 128,
	// is what rules the map out.
	overview->SetMap("oblong");
	EXPECT_EQ(overview->MapTexture(), -1) << "no map from an image that is not square";

	// Three ways out of the game folders: climbing at the start of the name, an absolute path, and
	// a climb hidden behind a harmless first folder.
	for (const char* outside : {"../players_demo", "/etc/passwd", "maps/../../x"})
	{
		overview->SetMap(outside);
		EXPECT_EQ(overview->MapTexture(), -1) << outside;
	}
	// Other tests use this shared panel, so the demo's own map is put back.
	overview->SetMap("players_demo");
}

TEST_F(PlayersDemo, OverviewModesCycleThroughTheConsoleCommand)
{
	auto* overview = MakePanel<CMapOverview>("overview");
	ASSERT_NE(overview, nullptr);
	// A known start makes the sequence predictable: off is 0, and four commands give 1, 2, 0, 1.
	// Ending on 1 matters, as the checks below expect the small map to be showing.
	overview->SetMode(CMapOverview::MAP_MODE_OFF);
	std::vector<int> modes;
	for (int i = 0; i < 4; ++i)
	{
		RunClientCommand("overview_mode");
		modes.push_back(overview->GetMode());
	}
	EXPECT_EQ(modes, (std::vector<int>{1, 2, 0, 1}));
	EXPECT_TRUE(overview->IsVisible());
	int x = 0, y = 0, wide = 0, tall = 0;
	overview->GetBounds(x, y, wide, tall);
	EXPECT_EQ(wide, ScreenWidth() / 4) << "the small map takes a quarter of the screen's width";
	overview->SetMode(CMapOverview::MAP_MODE_OFF);
	EXPECT_FALSE(overview->IsVisible());
}

TEST_F(PlayersDemo, TracksKeepThirtyPointsFadeAndSkipJumps)
{
	auto* overview = MakePanel<CMapOverview>("overview");
	ASSERT_NE(overview, nullptr);
	overview->SetMap("players_demo");
	overview->SetZoom(1.0f, 0.0f);
	overview->SetFollowAngle(false);
	// Panel size, zoom and a fixed angle settle how many pixels a step covers. A step of 20 world
	// units is 10 on the map, far below the 128 pixels at which points are no longer joined.
	overview->SetSize(768, 768);
	// Player() counts from 0, so this is the record of player 2. It is a reference, and the
	// changes below act on the overview itself.
	CMapOverview::MapPlayer& player = overview->Player(1);
	player.team = 3;
	player.health = 100;
	for (int step = 0; step < 40; ++step)
	{
		player.position = Vector(static_cast<float>(step * 20), 0, 0);
		// Time moves on a second with each step, so every update adds a point. After 40 steps the
		// newest is 39 * 20 = 780, and the thirtieth back is 10 * 20 = 200; the first ten have
		// dropped off.
		overview->SetTime(100.0f + step);
		overview->UpdateTracks();
	}
	EXPECT_EQ(player.trail[0], overview->WorldToMap(Vector(780, 0, 0))) << "the newest point first";
	EXPECT_EQ(player.trail[29], overview->WorldToMap(Vector(200, 0, 0))) << "thirty points kept";

	// A jump of far more than 128 pixels on screen is not joined.
	player.trail[10] = Vector2D(1000, 1000);
	// Thirty points make 29 segments. Moving point 10 breaks segments 9 and 10, so the list holds
	// 0 to 8 and then 11 onwards: its entry 9 is segment 11, with 255 - 93.5 = 161.5 cut to 161.
	const std::vector<CMapOverview::TrackSegment> segments = overview->TrackSegments(player);
	ASSERT_EQ(segments.size(), 27u) << "29 segments less the two into and out of the jump";
	EXPECT_EQ(segments[0].alpha, 255);
	EXPECT_EQ(segments[1].alpha, 246) << "255 less 8.5, truncated";
	EXPECT_EQ(segments[8].alpha, static_cast<int>(255 - 8.5f * 8));
	EXPECT_EQ(segments[9].alpha, static_cast<int>(255 - 8.5f * 11)) << "the gap keeps its segment numbers";
}

TEST_F(PlayersDemo, ForcedCamerasShowOnlyTheLocalTeamOnTheOverview)
{
	auto* overview = MakePanel<CMapOverview>("overview");
	ASSERT_NE(overview, nullptr);
	// These records are built on the spot and are not in the overview's table. Index 1 is the
	// local player, and the other two share red with him or belong to blue.
	CMapOverview::MapPlayer red, blue, self;
	red.index = 5;
	red.team = 2;
	blue.index = 6;
	blue.team = 3;
	self.index = 1;
	self.team = 2;
	ConVar* force = cvar->FindVar("mp_forcecamera");
	const struct
	{
		int force;
		// 0 shows both teams, 1 shows the local player's team, and 2 shows nobody. Blue's health
		// follows the same cases as blue's visibility.
		bool red, blue, blueHealth;
	} cases[] = {{0, true, true, true}, {1, true, false, false}, {2, false, false, false}};
	for (const auto& c : cases)
	{
		force->SetValueInt(c.force);
		EXPECT_EQ(overview->CanPlayerBeSeen(red), c.red) << c.force;
		EXPECT_EQ(overview->CanPlayerBeSeen(blue), c.blue) << c.force;
		EXPECT_EQ(overview->CanPlayerHealthBeSeen(blue), c.blueHealth) << c.force;
		EXPECT_FALSE(overview->CanPlayerBeSeen(self)) << "never the local player himself";
	}
	// The variable is shared by the whole host, so it goes back to 0.
	force->SetValueInt(0);
}

// --- spectator panels ---------------------------------------------------------------------------------

TEST_F(PlayersDemo, SpectatorCommandsNeedAnObserverAndForwardOneQuotedName)
{
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(local, nullptr);
	CHostEngineClient& engineClient = Host().EngineClient();
	const int savedMode = local->m_iObserverMode;
	const struct
	{
		// Outside observer mode nothing is sent. An argument is forwarded in quotes, a missing one
		// leaves the bare command, and two arguments where one is expected send nothing at all.
		const char* line;
		bool observing;
		std::vector<std::string> sent;
	} cases[] = {
		{"spec_next", false, {}},
		{"spec_next", true, {"spec_next"}},
		{"spec_player Player2", true, {"spec_player \"Player2\""}},
		{"spec_player", true, {"spec_player"}},
		{"spec_player a b", true, {}},
		{"spec_mode 4", true, {"spec_mode \"4\""}},
	};
	for (const auto& c : cases)
	{
		local->m_iObserverMode = c.observing ? 4 : 0;
		const size_t mark = engineClient.m_serverCommands.size();
		RunClientCommand(c.line);
		std::vector<std::string> sent(engineClient.m_serverCommands.begin() + static_cast<long>(mark),
									  engineClient.m_serverCommands.end());
		// Other parts of the client may send commands of their own, so those not beginning with
		// "spec_" are left out. rfind with position 0 tests the beginning alone and does not
		// search the rest of the text.
		sent.erase(std::remove_if(sent.begin(), sent.end(),
								  [](const std::string& s) { return s.rfind("spec_", 0) != 0; }),
				   sent.end());
		EXPECT_EQ(sent, c.sent) << c.line;
	}
	EXPECT_EQ(NextRelaySpectatorMode(5), 3);
	EXPECT_EQ(NextRelaySpectatorMode(3), 4);

	// The chooser's line for a player's name: the name stays one quoted argument.
	const struct
	{
		// Each double quote in a name becomes a single one, so it cannot end the argument and let
		// the rest run as commands of its own. An empty name still gives a quoted, empty argument.
		const char* name;
		const char* line;
	} names[] = {{"Player2", "spec_player \"Player2\""},
				 {"a\"; kill; \"", "spec_player \"a'; kill; '\""},
				 {"", "spec_player \"\""}};
	for (const auto& n : names)
	{
		char line[128];
		SpectatePlayerCommand(n.name, line, sizeof(line));
		EXPECT_STREQ(line, n.line) << n.name;
	}

	// Watching a relayed broadcast, the commands steer the relay camera and send nothing.
	engineClient.m_broadcastRelay = true;
	engineClient.m_playingDemo = true;
	local->m_iObserverMode = 4;
	// Starting at 5, a bare spec_mode has to wrap round to 3; with a number it takes that mode
	// directly. The count of server commands must not change through either.
	KRTVCamera()->ChangeMode(5);
	const size_t mark = engineClient.m_serverCommands.size();
	RunClientCommand("spec_mode");
	EXPECT_EQ(KRTVCamera()->CurrentMode(), 3) << "from 5 the mode wraps to 3";
	RunClientCommand("spec_mode 4");
	EXPECT_EQ(KRTVCamera()->CurrentMode(), 4);
	EXPECT_EQ(engineClient.m_serverCommands.size(), mark);
	// While these flags are set, spectator commands go to the relay camera. They are cleared, and
	// the observer mode restored, so that later tests have an ordinary player again.
	engineClient.m_broadcastRelay = false;
	engineClient.m_playingDemo = false;
	local->m_iObserverMode = savedMode;
}

TEST_F(PlayersDemo, NavigationProgressKeepsItsBarWithinTheWindow)
{
	auto* progress = MakePanel<CNavProgress>("nav_progress");
	ASSERT_NE(progress, nullptr);
	const struct
	{
		int total, current;
		// The total is kept at 1 or more, so the share done can be worked out, and the current
		// value is held between 0 and the total: 15 of 10 becomes 10, and -3 becomes 0.
		int32_t keptTotal, keptCurrent;
	} cases[] = {{0, 0, 1, 0}, {10, 4, 10, 4}, {10, 15, 10, 10}, {10, -3, 10, 0}};
	for (const auto& c : cases)
	{
		KeyValues* data = new KeyValues("data");
		data->SetString("msg", "Analysing the map");
		data->SetInt("total", c.total);
		data->SetInt("current", c.current);
		progress->SetData(data);
		data->deleteThis();
		EXPECT_EQ(progress->Total(), c.keptTotal) << c.total << " " << c.current;
		EXPECT_EQ(progress->Current(), c.keptCurrent) << c.total << " " << c.current;
	}
}

TEST_F(PlayersDemo, TheSpectatorBarLeavesTheScoresAloneWhileAnInputPanelIsUp)
{
	auto* bar = MakePanel<CSpectatorGUI>("specgui");
	auto* menu = MakePanel<CSpectatorMenu>("specmenu");
	auto* scores = MakePanel<CClientScoreBoardDialog>("scores");
	ASSERT_TRUE(bar && menu && scores);
	// The menu is the panel that takes input. With it up, the bar's think must not open the scores
	// even though spec_scoreboard asks for them.
	g_pViewportInterface->ShowPanel(bar, true);
	g_pViewportInterface->ShowPanel(menu, true);
	ConVar* specScores = cvar->FindVar("spec_scoreboard");
	specScores->SetValueInt(1);
	bar->OnThink();
	EXPECT_FALSE(scores->IsVisible());
	g_pViewportInterface->ShowPanel(menu, false);
	// Set to 0 before the last think, so that the bar has no request to open the scores once the
	// menu is gone.
	specScores->SetValueInt(0);
	bar->OnThink();
	g_pViewportInterface->ShowPanel(bar, false);
}

// --- team menu and information window ------------------------------------------------------------------

TEST_F(PlayersDemo, TheTeamMenuShowsTheMapsDescriptionOrTheDefaultOne)
{
	auto* team = MakePanel<CTeamMenu>("team");
	ASSERT_NE(team, nullptr);
	char16_t text[256];
	team->LoadMapPage("players_demo");
	team->MapInfo()->GetText(0, text, sizeof(text));
	EXPECT_EQ(std::u16string(text), u"Players demo: an open floor for three players, red against blue.\n");
	team->LoadMapPage("no_such_map");
	team->MapInfo()->GetText(0, text, sizeof(text));
	EXPECT_EQ(std::u16string(text), u"No description for this map.\n");

	// Little-endian UTF-16 with its mark shows as wide text, without the mark.
	GameFolder folder;
	// The length is given because the text contains zero bytes, at the first of which the
	// constructor would otherwise stop. Two bytes of mark and four characters of two bytes make
	// 10.
	folder.Write("maps/wide_map.txt", std::string("\xFF\xFE" "W\0i\0d\0e\0", 10));
	team->LoadMapPage("wide_map");
	team->MapInfo()->GetText(0, text, sizeof(text));
	EXPECT_EQ(std::u16string(text), u"Wide");
}

TEST_F(PlayersDemo, TheInformationWindowShowsTextFilesPagesAndTableEntries)
{
	auto* window = MakePanel<CTextWindow>("info");
	ASSERT_NE(window, nullptr);
	GameFolder folder;
	folder.Write("long.txt", std::string(3000, 'x'));
	window->SetData(CTextWindow::TYPE_FILE, "Long", "long.txt", nullptr);
	// Larger than the 3000 characters written, so a text cut at 2047 was cut by the window and not
	// by this buffer.
	char text[4096];
	window->TextMessage()->GetText(text, sizeof(text));
	EXPECT_EQ(std::strlen(text), 2047u) << "a file shows its first 2047 bytes";

	window->SetData(CTextWindow::TYPE_URL, "Page", "http://example.invalid/", nullptr);
	EXPECT_EQ(window->OpenedURL(), "http://example.invalid/");
	for (const char* outside : {"../secret.txt", "/etc/passwd"})
	{
		// The text is emptied before each try, so whatever shows afterwards would have come from
		// the outside file.
		window->SetData(CTextWindow::TYPE_TEXT, "Clear", "", nullptr);
		window->SetData(CTextWindow::TYPE_FILE, "Outside", outside, nullptr);
		window->TextMessage()->GetText(text, sizeof(text));
		EXPECT_STREQ(text, "") << outside;
	}

	// String-table entries: a page goes through the temporary file beside the binaries, an address opens directly.
	IStringTable* table = networkstringtable->FindTable("InfoPanel");
	ASSERT_NE(table, nullptr);
	const char page[] = "<html>hello</html>";
	// sizeof counts the closing zero, so the table's data is a complete C string.
	table->AddString("test_page", sizeof(page), page);
	const char address[] = "http://example.invalid/motd";
	table->AddString("test_address", sizeof(address), address);
	// TYPE_INDEX names a table entry, and the entry's content decides what is opened: markup is
	// written to a file whose path becomes the address, while text that is itself an address is
	// used as it stands.
	window->SetData(CTextWindow::TYPE_INDEX, "Entry", "test_page", nullptr);
	EXPECT_NE(window->OpenedURL().find("textwindow_temp.html"), std::string::npos) << window->OpenedURL();
	EXPECT_NE(window->OpenedURL().find(qv::OwnBinDir() + "/mod/"), std::string::npos) << "never written into the game folder";
	window->SetData(CTextWindow::TYPE_INDEX, "Entry", "test_address", nullptr);
	EXPECT_EQ(window->OpenedURL(), "http://example.invalid/motd");

	// "okay" without a command only closes; with one it runs it first.
	CHostEngineClient& engineClient = Host().EngineClient();
	g_pViewportInterface->ShowPanel(window, true);
	size_t mark = engineClient.m_commands.size();
	window->OnCommand("okay");
	EXPECT_FALSE(window->IsVisible());
	EXPECT_EQ(engineClient.m_commands.size(), mark);
	// The last argument is the command that "okay" runs. The earlier calls passed null, which is
	// why closing the window then added nothing to the command list.
	window->SetData(CTextWindow::TYPE_TEXT, "Done", "bye", "jointeam 2");
	g_pViewportInterface->ShowPanel(window, true);
	window->OnCommand("okay");
	ASSERT_GT(engineClient.m_commands.size(), mark);
	EXPECT_EQ(engineClient.m_commands.back(), "jointeam 2");
	EXPECT_FALSE(window->IsVisible());
}

// --- pictures ------------------------------------------------------------------------------------------

namespace
{
// A team game's scoreboard: one sorted section per playing team, as a derived scoreboard makes them.
class TeamScoreBoard : public CClientScoreBoardDialog
{
public:
	using CClientScoreBoardDialog::CClientScoreBoardDialog;
	// The sections carry the numbers of red and blue. Teams 0 and 1 get none, so no heading
	// appears for the unassigned or the spectators.
	void InitScoreboardSections() override
	{
		AddHeader(1, 2);
		AddHeader(1, 3);
	}
};

// Draws a fresh frame before writing, so that the picture shows the panels as the test has just
// set them. Returns false if the file could not be written.
bool WritePicture(const char* name)
{
	Host().Gui().RunFrame();
	const std::string path = qv::BinaryDir() + "/bin/shots/" + name;
	return Host().Gui().WriteScreenshot(path.c_str());
}
} // namespace

// build/bin/shots/scoreboard.png: red's player 1 alone, blue's players 2 and 3 (player 3 with -2 after two suicides).
TEST_F(PlayersDemo, PictureOfTheScoreboard)
{
	auto* viewport = dynamic_cast<CBaseViewport*>(g_pViewportInterface);
	ASSERT_NE(viewport, nullptr);
	// This board is not added to the viewport's panels and so does not replace the one MakePanel
	// returns for "scores". The test therefore gives it a parent, and hides and deletes it at the
	// end.
	auto* scores = new TeamScoreBoard(viewport);
	scores->SetParent(viewport->GetPanelHandle());
	scores->ShowPanel(true);
	ASSERT_EQ(scores->PlayerList()->GetItemCount(), 3);
	// Each section is headed by its team's name.
	const std::string drawn = JoinedText(TextsDrawnBy([] { Host().Gui().RunFrame(); }));
	EXPECT_NE(drawn.find("red"), std::string::npos) << drawn;
	EXPECT_NE(drawn.find("blue"), std::string::npos) << drawn;
	EXPECT_TRUE(WritePicture("scoreboard.png"));
	scores->ShowPanel(false);
	scores->MarkForDeletion();
}

// build/bin/shots/spectator_panels.png: the spectator bar's two strips, the small overview in the top
// right with three players' tracks, and the navigation progress window at 40 %.
TEST_F(PlayersDemo, PictureOfTheSpectatorPanels)
{
	auto* bar = MakePanel<CSpectatorGUI>("specgui");
	auto* overview = MakePanel<CMapOverview>("overview");
	auto* progress = MakePanel<CNavProgress>("nav_progress");
	ASSERT_TRUE(bar && overview && progress);
	CGuiTextureDesc square;
	square.wide = square.tall = 256;
	// A dull ground colour, far from the red and blue of the tracks, so that the pixel counts
	// below cannot mistake the map for a track.
	square.color = Color(60, 70, 60, 255);
	Host().Gui().Surface().DescribeTexture("overviews/players_demo", square);
	overview->SetMap("players_demo");
	overview->SetTeamColor(2, Color(230, 60, 50, 255));
	overview->SetTeamColor(3, Color(70, 120, 240, 255));
	overview->SetTeamColor(1, Color(200, 200, 200, 255));

	// The spectator's screen: the office game's score strip, which stands where the bar names the
	// map, gives way for the picture.
	panex::Panel* scoreStrip = GetUIController()->Get()->FindChildByName("scorePanel");
	ASSERT_NE(scoreStrip, nullptr);
	scoreStrip->SetVisible(false);
	g_pViewportInterface->ShowPanel(bar, true);
	overview->SetMode(CMapOverview::MAP_MODE_SMALL);
	overview->SetZoom(2.5f, 0.0f);
	bar->Update();
	KeyValues* data = new KeyValues("data", "msg", "Analysing the map");
	data->SetInt("total", 10);
	data->SetInt("current", 4);
	progress->SetData(data);
	data->deleteThis();
	progress->SetVisible(true);

	// Three tracks of 30 points, each ending where its player stands: two blue players and a red
	// visitor the map knows only by its record.
	overview->SetZoom(1.5f, 0.0f);
	const struct
	{
		int slot;
		Vector at;
		float radius;
		int team;
	} walkers[] = {{2, Vector(0, 400, 0), 40, 3}, {3, Vector(300, 0, 0), 30, 3}, {4, Vector(-150, -300, 0), 25, 2}};
	for (const auto& w : walkers)
	{
		// The table counts from 0, so player 2 is entry 1. The host has three players, so slot 4
		// belongs to nobody, and its name, team and place come from this record alone.
		CMapOverview::MapPlayer& player = overview->Player(w.slot - 1);
		player.team = w.team;
		player.health = 100;
		player.position = w.at;
		std::snprintf(player.name, sizeof(player.name), "%s", w.slot == 4 ? "Visitor" : "");
		player.color = w.team == 2 ? Color(230, 60, 50, 255) : Color(70, 120, 240, 255);
		const Vector2D end = overview->WorldToMap(w.at);
		for (int i = 0; i < CMapOverview::kMaxTrail; ++i)
		{
			// The points run round a circle that passes through the player's place. Point 0 has
			// cosine 1 and sine 0 and falls exactly on it; 30 points at 0.2 reach 5.8 radians,
			// just short of a full turn. Neighbours are at most 8 map units apart, so the track is
			// not broken as a jump.
			const float a = i * 0.2f;
			player.trail[i] = Vector2D(end.x + w.radius * (std::cos(a) - 1.0f), end.y + w.radius * std::sin(a));
		}
	}
	// The window's bar takes its colour from the scheme in its layout: laid out again once the
	// first frame has given the new window its scheme.
	Host().Gui().RunFrame();
	progress->InvalidateLayout();
	EXPECT_TRUE(WritePicture("spectator_panels.png"));
	const CGuiRaster picture = Host().Gui().Screenshot();
	EXPECT_GT(picture.CountNear(Color(255, 155, 0, 255), 12), 2000) << "the bar filled to 40 % in the scheme's colour";
	// The last four numbers confine the count to the top right, where the small overview stands,
	// so the same colour elsewhere cannot pass for a track.
	EXPECT_GT(picture.CountNear(Color(230, 60, 50, 255), 40, 765, 79, 1024, 271), 5) << "a red track on the overview";
	EXPECT_GT(picture.CountNear(Color(70, 120, 240, 255), 40, 765, 79, 1024, 271), 5) << "blue tracks on the overview";
	// The strip, the progress window, the overview and the bar are all shared, so each is put back
	// as other tests expect it.
	scoreStrip->SetVisible(true);
	progress->SetVisible(false);
	overview->SetMode(CMapOverview::MAP_MODE_OFF);
	g_pViewportInterface->ShowPanel(bar, false);
}

TEST(OverviewFile, ScalesThatCannotDivideAndZoomsBelowZeroTakeTheirDefaults)
{
	const struct
	{
		const char* text;
		// A scale must be able to divide: 0 and "nan" become 1, but -4 is kept. A zoom must also
		// be positive and finite, so "inf" and -2 become 1. Missing keys give 1, 1 and no
		// rotation.
		float scale, zoom;
		bool rotate;
	} cases[] = {
		{R"("m" { "scale" "2.5" "zoom" "1.5" "rotate" "1" })", 2.5f, 1.5f, true},
		{R"("m" { "scale" "0" })", 1.0f, 1.0f, false},
		{R"("m" { "scale" "nan" "zoom" "inf" })", 1.0f, 1.0f, false},
		{R"("m" { "scale" "-4" "zoom" "-2" })", -4.0f, 1.0f, false},
		{R"("m" { })", 1.0f, 1.0f, false},
	};
	for (const auto& c : cases)
	{
		KeyValues* file = new KeyValues("m");
		file->LoadFromBuffer("m.txt", c.text);
		// The description is a value of its own, so the parsed file can be freed before the
		// checks.
		const OverviewDescription description = ReadOverviewDescription(file);
		file->deleteThis();
		EXPECT_FLOAT_EQ(description.scale, c.scale) << c.text;
		EXPECT_FLOAT_EQ(description.zoom, c.zoom) << c.text;
		EXPECT_EQ(description.rotate, c.rotate) << c.text;
	}
}

TEST_F(PlayersDemo, OverviewEventsOutsideThePlayerSlotsAreIgnored)
{
	auto* overview = MakePanel<CMapOverview>("overview");
	ASSERT_NE(overview, nullptr);
	// The slots here run from 0 to 31, so 32 is the first number past the end, and -1 the first
	// before the start.
	for (int index : {-1, 32, 1000})
	{
		IGameEvent* event = gameeventmanager->CreateEvent("player_connect", true);
		ASSERT_NE(event, nullptr);
		event->SetInt("index", index);
		// An id that serves as a mark: if an event were written to a wrong slot, the search
		// through the whole table below would find 77 there.
		event->SetInt("userid", 77);
		event->SetString("name", "Nobody");
		overview->FireGameEvent(event);
		gameeventmanager->FreeEvent(event);
	}
	for (int slot = 0; slot < CMapOverview::kMaxPlayers; ++slot)
		EXPECT_NE(overview->Player(slot).userid, 77) << slot;
}
