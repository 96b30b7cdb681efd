// The player resource, the teams, the voice status and the death notices of a
// team game: a host of three players runs players_demo (player 1 red, players
// 2 and 3 blue; player 3 takes his own life twice).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hud_deathnotice.h"
#include "client/hud/voice_status.h"
#include "client/player/c_playerresource.h"
#include "client/player/c_team.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_client_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
CQvHost& Host()
{
	static CQvHost* host = []
	{
		SetClientTestHostPlayers(3);
		CQvHost* made = &ClientTestHost();
		qv::LogCapture quiet;
		cvar->FindVar("deathmatch")->SetValueInt(1);
		cvar->FindVar("mp_teamplay")->SetValueInt(1);
		EXPECT_TRUE(made->StartLevel("players_demo")) << made->LastError();
		made->RunTicks(800);
		return made;
	}();
	return *host;
}

class PlayersDemo : public ::testing::Test
{
protected:
	void SetUp() override { Host(); }
};
} // namespace

// --- the player resource and the teams ---------------------------------------------------

TEST_F(PlayersDemo, TheResourceAnswersEachSlotAndGuardsTheEnds)
{
	IGameResources* resources = GetGameResources();
	ASSERT_NE(resources, nullptr);
	EXPECT_STREQ(resources->GetPlayerName(0), "unconnected") << "slot 0 never holds a player";
	EXPECT_STREQ(resources->GetPlayerName(33), "ERRORNAME");
	EXPECT_STREQ(resources->GetPlayerName(-1), "ERRORNAME");
	EXPECT_STREQ(resources->GetPlayerName(2), "Player2");
	EXPECT_EQ(resources->GetFrags(2), 666);
	EXPECT_EQ(resources->GetPlayerScore(3), -2) << "two suicides";
	EXPECT_EQ(resources->GetDeaths(3), 2);
	EXPECT_EQ(resources->GetTeam(1), 2);
	EXPECT_EQ(resources->GetTeam(3), 3);
	EXPECT_EQ(resources->GetHealth(1), 100);
	EXPECT_TRUE(resources->IsLocalPlayer(1));
	EXPECT_FALSE(resources->IsLocalPlayer(2));
	EXPECT_FALSE(resources->IsConnected(33));
	EXPECT_FALSE(resources->IsFakePlayer(2));
	EXPECT_EQ(resources->GetPing(0), 0) << "unconnected slots answer 0";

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
	ASSERT_NE(FindTeamOfPlayer(3), nullptr);
	EXPECT_EQ(FindTeamOfPlayer(3)->GetTeamNumber(), 3);
	EXPECT_EQ(FindTeamOfPlayer(3)->GetMemberCount(), 2);
	EXPECT_TRUE(ShareTeam(2, 3));
	EXPECT_FALSE(ShareTeam(1, 2));
	ASSERT_NE(FindLocalTeam(), nullptr);
	EXPECT_EQ(FindLocalTeam()->GetTeamNumber(), 2);
	ASSERT_NE(FindTeamByNumber(3)->GetMember(0), nullptr);
	EXPECT_EQ(FindTeamByNumber(3)->GetMember(0)->entindex(), 2);
	EXPECT_EQ(FindTeamByNumber(3)->GetMember(2), nullptr);

	// Listed by two teams, a player belongs to the one made first.
	C_Team* blue = FindTeamByNumber(3);
	blue->m_aPlayers.AddToTail(1);
	EXPECT_EQ(FindTeamOfPlayer(1)->GetTeamNumber(), 2);
	blue->m_aPlayers.Remove(blue->m_aPlayers.Count() - 1);
}

// --- voice: the ban file ----------------------------------------------------------------

namespace
{
std::vector<uint8_t> BanFile(int32_t version, const std::vector<std::string>& ids, size_t extra = 0)
{
	std::vector<uint8_t> bytes = {uint8_t(version), uint8_t(version >> 8), uint8_t(version >> 16),
								  uint8_t(version >> 24)};
	for (const std::string& id : ids)
	{
		CVoiceBanMgr::Identity record = CVoiceBanMgr::FromText(id.c_str());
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
		CVoiceBanMgr bans;
		bans.SetPlayerBan(CVoiceBanMgr::FromText("stale"), true);
		bans.LoadFromBytes(c.bytes.data(), c.bytes.size());
		EXPECT_EQ(bans.Count(), c.bans) << c.what;
	}
}

TEST(VoiceBanFile, SavingAndLoadingKeepsEveryIdentityDuplicatesAndBucketMatesIncluded)
{
	// "AB" and "BA" add up to the same byte sum: one bucket holds both.
	const CVoiceBanMgr::Identity ab = CVoiceBanMgr::FromText("AB"), ba = CVoiceBanMgr::FromText("BA");
	ASSERT_EQ(CVoiceBanMgr::Bucket(ab), CVoiceBanMgr::Bucket(ba));
	const std::vector<uint8_t> file = BanFile(1, {"AB", "BA", "AB", "QV:7"});
	CVoiceBanMgr bans;
	bans.LoadFromBytes(file.data(), file.size());
	EXPECT_EQ(bans.Count(), 4) << "a file's duplicate stays";
	EXPECT_TRUE(bans.GetPlayerBan(ab));
	EXPECT_TRUE(bans.GetPlayerBan(ba));

	// Written bucket by bucket, each in the order its identities came.
	const std::vector<uint8_t> saved = bans.SaveToBytes();
	ASSERT_EQ(saved.size(), 4u + 4 * 32);
	EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 4), (std::vector<uint8_t>{1, 0, 0, 0}));
	CVoiceBanMgr again;
	again.LoadFromBytes(saved.data(), saved.size());
	EXPECT_EQ(again.SaveToBytes(), saved);

	bans.SetPlayerBan(ab, false);
	EXPECT_TRUE(bans.GetPlayerBan(ab)) << "one copy of the duplicate goes at a time";
	EXPECT_TRUE(bans.GetPlayerBan(ba));
}

// --- voice: talking, masks and bans through the host --------------------------------------------

namespace
{
void SendVoiceMask(uint32_t audible, uint32_t serverBanned, uint8_t enabled)
{
	uint8_t payload[9] = {uint8_t(audible),		 uint8_t(audible >> 8),		 uint8_t(audible >> 16),
						  uint8_t(audible >> 24),	 uint8_t(serverBanned), uint8_t(serverBanned >> 8),
						  uint8_t(serverBanned >> 16), uint8_t(serverBanned >> 24), enabled};
	CBitBufferReader message("VoiceMask", payload, sizeof(payload));
	GetVoiceStatus()->HandleVoiceMaskMsg(message);
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
	std::vector<uint8_t> bytes;
	if (FILE* file = std::fopen(path.c_str(), "rb"))
	{
		for (int c; (c = std::fgetc(file)) != EOF;)
			bytes.push_back(static_cast<uint8_t>(c));
		std::fclose(file);
	}
	return bytes;
}

std::vector<std::string> CommandsSince(size_t mark)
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
	const size_t mark = Host().EngineClient().m_serverCommands.size();
	voice->SetPlayerBlockedState(2, true);
	EXPECT_FALSE(voice->IsPlayerBlocked(2)) << "player 2 is not audible";
	EXPECT_TRUE(CommandsSince(mark).empty());

	SendVoiceMask(0x7, 0, 1);
	EXPECT_TRUE(voice->IsPlayerAudible(3));
	voice->SetPlayerBlockedState(2, true);
	EXPECT_TRUE(voice->IsPlayerBlocked(2));
	EXPECT_EQ(CommandsSince(mark), (std::vector<std::string>{"vban 2"})) << "bit 1 stands for player 2";

	// The server now knows; nothing more is sent unless forced.
	SendVoiceMask(0x7, 0x2, 1);
	size_t later = Host().EngineClient().m_serverCommands.size();
	voice->UpdateServerState(false);
	EXPECT_TRUE(CommandsSince(later).empty());
	voice->HandleReqStateMsg();
	EXPECT_EQ(CommandsSince(later), (std::vector<std::string>{"VModEnable 1", "vban 2"}));

	// The ban outlives the run through the file beside the binaries: version 1, then the identity.
	ASSERT_TRUE(voice->BanMgr().SaveState(filesystem));
	std::vector<uint8_t> expected = {1, 0, 0, 0, 'Q', 'V', 'H', 'O', 'S', 'T', ':', '2'};
	expected.resize(4 + 32, 0);
	EXPECT_EQ(ReadFile(qv::BinaryDir() + "/bin/mod/voice_ban.dt"), expected);
	voice->BanMgr().Term();
	voice->BanMgr().Init(filesystem);
	EXPECT_TRUE(voice->IsPlayerBlocked(2));

	voice->SetPlayerBlockedState(2, false);
	EXPECT_FALSE(voice->IsPlayerBlocked(2));
	EXPECT_TRUE(voice->BanMgr().SaveState(filesystem));
	SendVoiceMask(0x7, 0, 1);
	later = Host().EngineClient().m_serverCommands.size();
	voice->UpdateServerState(false);
	EXPECT_TRUE(CommandsSince(later).empty()) << "no bans on either side: nothing to send";
	voice->UpdateServerState(true);
	EXPECT_EQ(CommandsSince(later), (std::vector<std::string>{"VModEnable 1", "vban 0"}));
	EXPECT_FALSE(voice->IsPlayerBlocked(9)) << "no engine record, never blocked";
}

TEST_F(PlayersDemo, TalkingNoticesMarkPlayersOneToThirtyTwoAndTheLocalVoice)
{
	CVoiceStatus* voice = GetVoiceStatus();
	for (int outside : {0, 33})
		voice->UpdateSpeakerStatus(outside, true);
	EXPECT_FALSE(voice->IsPlayerSpeaking(1));
	voice->UpdateSpeakerStatus(2, true);
	EXPECT_TRUE(voice->IsPlayerSpeaking(2));
	voice->UpdateSpeakerStatus(2, false);
	EXPECT_FALSE(voice->IsPlayerSpeaking(2));
	EXPECT_TRUE(voice->HasPlayerTalked(2));

	CHostEngineClient& engineClient = Host().EngineClient();
	const size_t mark = engineClient.m_commands.size();
	voice->UpdateSpeakerStatus(-1, true);
	EXPECT_TRUE(voice->IsLocalPlayerTalking());
	ASSERT_GT(engineClient.m_commands.size(), mark);
	EXPECT_EQ(engineClient.m_commands.back(), "voice_modenable 1");
	voice->UpdateSpeakerStatus(-1, false);
}

// --- death notices -----------------------------------------------------------------------

namespace
{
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
	notices->Init();
	const struct
	{
		int killer, victim;
		const char* weapon;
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
		qv::LogCapture log;
		AddKill(notices, kill.killer, kill.victim, kill.weapon);
		EXPECT_EQ(log.Text(), kill.echo);
	}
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
	const float now = g_engineGlobals->curtime;
	EXPECT_FLOAT_EQ(notices->Notice(0).flDisplayTime, now + 6.0f);
	time->SetValueInt(2);
	AddKill(notices, 1, 3, "pistol");
	notices->Paint();
	EXPECT_FLOAT_EQ(notices->Notice(0).flDisplayTime, now + 2.0f);
	g_engineGlobals->curtime += 3.0f;
	notices->Paint();
	EXPECT_EQ(notices->NoticeCount(), 0) << "both expired";
	g_engineGlobals->curtime -= 3.0f;
	time->SetValueInt(6);
}
