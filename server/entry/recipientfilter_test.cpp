// Who a message or sound reaches.
#include "server/entry/recipientfilter.h"

#include <gtest/gtest.h>

#include "platform/engine/globalvars.h"
#include "server/sound/soundemittersystem.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/engine_interfaces.h"
#include "shared/effects/predictionsystem.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/sendprop.h"
#include "server/player/player.h"
#include "server/player/team.h"

namespace
{
// Connects three players at entity indices 1 to 3, so each test starts from the same full list {1,
// 2, 3} and states its expectation as plain indices.
class RecipientFilterTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		ClientsLevelTest::SetUp();
		for (int i = 1; i <= 3; ++i)
			players[i] = Connect(i);
	}
	void TearDown() override
	{
		// The suppressed host is static state and points at a player of this test, so it is
		// cleared before the base class takes the level down.
		IPredictionSystem::SuppressHostEvents(nullptr);
		ClientsLevelTest::TearDown();
	}
	// Reads the list through the interface, slot by slot, so the comparisons check the order of
	// recipients as well as who they are.
	static std::vector<int> Recipients(const IRecipientFilter& filter)
	{
		std::vector<int> out;
		for (int i = 0; i < filter.GetRecipientCount(); ++i)
			out.push_back(filter.GetRecipientIndex(i));
		return out;
	}
	// Places a player so that its ear is at that point.
	void PutEarAt(int player, const Vector& ear) { players[player]->SetAbsOrigin(ear - Vector(0, 0, 64)); }

	// Element 0 stays null so that players[i] is the player with entity index i.
	CBasePlayer* players[4] = {};
};

// Runs body with the game seen as a one-slot game.
template <class Body> void AsSinglePlayer(Body body)
{
	// maxClients is shared by the whole process, so it is put back after the body. The three
	// players stay connected meanwhile; only the slot count says one.
	int saved = g_engineGlobals->maxClients;
	g_engineGlobals->maxClients = 1;
	body();
	g_engineGlobals->maxClients = saved;
}
} // namespace

TEST_F(RecipientFilterTest, ListsHoldEachPlayerOnceInOrder)
{
	CRecipientFilter filter;
	filter.AddRecipient(players[2]);
	filter.AddRecipient(players[1]);
	// Adding player 2 again changes nothing: it keeps its first place and the list stays {2, 1}.
	filter.AddRecipient(players[2]);
	EXPECT_EQ(Recipients(filter), (std::vector<int>{2, 1}));
	// With two recipients the valid slots are 0 and 1, so -1 and 2 are the nearest slots outside
	// on either side; both read -1.
	EXPECT_EQ(filter.GetRecipientIndex(-1), -1);
	EXPECT_EQ(filter.GetRecipientIndex(2), -1);

	CRecipientFilter copy;
	copy.AddRecipient(players[1]);
	copy.CopyFrom(filter);
	EXPECT_EQ(Recipients(copy), (std::vector<int>{1, 2, 1})) << "a copy appends without checking";

	filter.AddRecipient(players[3]);
	filter.RemoveRecipient(players[2]);
	EXPECT_EQ(Recipients(filter), (std::vector<int>{1, 3}));
	// Sets a flag first so that Reset has both a flag and a list to clear.
	filter.MakeReliable();
	filter.Reset();
	EXPECT_FALSE(filter.IsReliable());
	EXPECT_EQ(filter.GetRecipientCount(), 0);

	CBroadcastRecipientFilter all;
	EXPECT_EQ(Recipients(all), (std::vector<int>{1, 2, 3}));
	CReliableBroadcastRecipientFilter reliable;
	EXPECT_TRUE(reliable.IsReliable());
	CSingleUserRecipientFilter one(players[3]);
	EXPECT_EQ(Recipients(one), std::vector<int>{3});
	// The qualified name runs the base class version directly, without virtual dispatch.
	players[2]->CBaseEntity::ChangeTeam(5); // no team entity exists to join
	CTeamRecipientFilter team(5, true);
	EXPECT_EQ(Recipients(team), std::vector<int>{2});
	EXPECT_TRUE(team.IsReliable());
}

TEST_F(RecipientFilterTest, PredictionRulesLeaveOutThePlayerWhoseCommandRuns)
{
	IPredictionSystem::SuppressHostEvents(players[2]);

	CRecipientFilter before;
	before.AddAllPlayers();
	// The host, player 2, is already in the list here, so starting the rules has to take it out
	// again.
	before.UsePredictionRules();
	EXPECT_EQ(Recipients(before), (std::vector<int>{1, 3})) << "removed when the rules start";

	CRecipientFilter after;
	after.UsePredictionRules();
	after.AddAllPlayers();
	EXPECT_EQ(Recipients(after), (std::vector<int>{1, 3})) << "screened when added";

	// While suppression is disabled the host is a player like any other.
	IPredictionSystem::Push();
	// Push and Pop act on static state, so they have to pair up or later filters would still see
	// suppression disabled.
	CRecipientFilter disabled;
	disabled.UsePredictionRules();
	disabled.AddAllPlayers();
	EXPECT_EQ(Recipients(disabled), (std::vector<int>{1, 2, 3}));
	IPredictionSystem::Pop();

	CRecipientFilter noRules;
	// Player 2 is the suppressed host again, yet a filter that never asked for the rules keeps all
	// three.
	noRules.AddAllPlayers();
	EXPECT_EQ(noRules.GetRecipientCount(), 3);
}

TEST_F(RecipientFilterTest, SeeingAndHearingFollowTheClientsViews)
{
	Clients().SetSeesWorld(2, false);
	CPVSFilter visible(Vector(100, 0, 0));
	EXPECT_EQ(Recipients(visible), (std::vector<int>{1, 3}));
	CPASFilter audible(Vector(100, 0, 0));
	EXPECT_EQ(Recipients(audible), (std::vector<int>{1, 3}));
	CRecipientFilter removing;
	removing.AddAllPlayers();
	// Players 1 and 3 see the point and are removed; player 2 sees nothing, so it is the one left.
	removing.RemoveRecipientsByPVS(Vector(0, 0, 0));
	EXPECT_EQ(Recipients(removing), std::vector<int>{2});

	// A one-slot game reaches its one player wherever the point is.
	AsSinglePlayer(
		[&]
		{
			CPVSFilter anywhere(Vector(1e6f, 0, 0));
			EXPECT_EQ(Recipients(anywhere), std::vector<int>{1});
			CRecipientFilter emptied;
			emptied.AddAllPlayers();
			emptied.RemoveRecipientsByPVS(Vector(0, 0, 0));
			EXPECT_EQ(emptied.GetRecipientCount(), 0);
		});

	// 0x5 is binary 101, bits 0 and 2, which are players 1 and 3. The top bit of word 7 is 7 * 32
	// + 31 = 255, one past the last slot bit, 254.
	ClientSetBits set = {0x5u, 0, 0, 0, 0, 0, 0, 0x80000000u};
	CRecipientFilter bySet;
	bySet.AddRecipientsByClientSet(set); // slots 0 and 2; bit 255 is beyond the slots
	EXPECT_EQ(Recipients(bySet), (std::vector<int>{1, 3}));
}

TEST_F(RecipientFilterTest, AttenuationKeepsThoseWithinItsReach)
{
	// At 0.8 a sound carries 2000 / 0.8 = 2500 units. Levels 50 and 20 share 4.0, which carries
	// 500.
	EXPECT_FLOAT_EQ(SoundLevelToAttenuation(75), 0.8f);
	EXPECT_FLOAT_EQ(SoundLevelToAttenuation(50), 4.0f);
	EXPECT_FLOAT_EQ(SoundLevelToAttenuation(20), 4.0f);

	// Distance is measured to the ear. Player 1 sits exactly on the 2500 limit and stays; player 2
	// is a tenth of a unit beyond it and goes.
	PutEarAt(1, Vector(2500.0f, 0, 0));
	PutEarAt(2, Vector(2500.1f, 0, 0));
	PutEarAt(3, Vector(0, 100, 0));
	CPASAttenuationFilter filter(Vector(0, 0, 0), 0.8f);
	EXPECT_EQ(Recipients(filter), (std::vector<int>{1, 3}));

	CPASAttenuationFilter byLevel(Vector(0, 0, 0), 50); // 4.0: 500 units
	EXPECT_EQ(Recipients(byLevel), std::vector<int>{3});
	// Zero has no finite reach under 2000 / attenuation, so it stands for no distance limit.
	CPASAttenuationFilter none(Vector(0, 0, 0), 0.0f);
	EXPECT_EQ(none.GetRecipientCount(), 3) << "no attenuation: everyone in the audible set";

	// A script sound plays at its own level; an unknown one at 75.
	CPASAttenuationFilter unknown(players[3], "No.Such.Sound");
	// Player 3's feet are at (0, 100, -64). From there player 1's ear is about 2503 units away, so
	// the player kept at exactly 2500 above drops out here.
	EXPECT_EQ(Recipients(unknown), std::vector<int>{3}) << "heard within 2500 units of its feet";

	AsSinglePlayer(
		[&]
		{
			CPASAttenuationFilter far(Vector(1e5f, 0, 0), 4.0f);
			EXPECT_EQ(Recipients(far), std::vector<int>{1}) << "nobody is removed in a one-slot game";
		});
}

TEST_F(RecipientFilterTest, ATeamOnlyTableGoesToTheEntitysTeamAndToNoOneWithoutATeam)
{
	qv::LogCapture quiet;
	// Tops the list up to two teams, so that numbers 0 and 1 both exist whatever was there before.
	while (GetNumberOfTeams() < 2)
		ASSERT_NE(CreateGlobalTeam(GetNumberOfTeams() == 0 ? "Unassigned" : "Red"), nullptr);
	players[1]->ChangeTeam(1);
	players[3]->ChangeTeam(1);
	int data = 7;
	CSendProxyRecipients recipients;
	// Every bit starts set, so the zeros checked below show that the proxy clears the players
	// outside the team.
	recipients.SetAllRecipients();
	EXPECT_EQ(SendProxy_TeamMembersOnly(nullptr, players[3], &data, &recipients, 0), &data);
	EXPECT_EQ(recipients.m_Bits[0], 0x5u) << "players 1 and 3: bits 0 and 2";
	for (int word = 1; word < CSendProxyRecipients::kMaxRecipients / 32; ++word)
		EXPECT_EQ(recipients.m_Bits[word], 0u);

	players[2]->CBaseEntity::ChangeTeam(5); // no team entity of that number
	recipients.SetAllRecipients();
	EXPECT_EQ(SendProxy_TeamMembersOnly(nullptr, players[2], &data, &recipients, 0), nullptr) << "nothing to send";
	EXPECT_EQ(recipients.m_Bits[0], 0u);
	players[1]->ChangeTeam(0);
	players[3]->ChangeTeam(0);
}
