// The base game's rules on the client under the host: made by the name the
// server sends, fed by the server through the rules proxy, and answering the
// game's own collision pairs.
#include <gtest/gtest.h>

#include <memory>

#include "client/entry/c_gamerules.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/gameplay/c_kr2_gamerules.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The host first: a rules object made before the client starts would sit in the
// game systems' start-up list after it is gone.
class KR2GameRulesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		// The search path belongs to the host, which is shared by the tests, so it is added once
		// per process.
		static bool added = false;
		if (!added)
			HostFileSystem().AddSearchPath((qv::SourceDir() + "/client/gameplay/testdata/game").c_str(), "GAME", true);
		added = true;
	}
};
} // namespace

TEST_F(KR2GameRulesTest, TheGamesPairsAndWhatTheyLeaveToTheBaseTable)
{
	// Starts from no rules, whatever ran before.
	DestroyGameRules();
	ASSERT_NE(CreateKestrune2Rules(), nullptr);
	// Fetched through the current rules rather than from the pointer just made, which also shows
	// that creating the object put it in force. The reference is good until DestroyGameRules
	// below.
	C_Kestrune2& rules = *KR2GameRules();
	struct Case
	{
		int a, b;
		bool mega;
		bool collides;
		const char* why;
	} cases[] = {
		{21, 1, false, true, "the game's debris group meets plain debris"},
		{1, 21, false, true, "in either order"},
		{8, 21, false, false, "8 acts as 5, and 5 passes through 21"},
		{21, 5, false, false, "5 and 21"},
		{21, 21, false, false, "21 and 21"},
		{11, 21, false, false, "11 and 21"},
		{13, 21, false, false, "13 and 21"},
		{5, 3, true, false, "the strong cannon's throws pass through the player"},
		{3, 8, true, false, "also its movement hull"},
		{5, 3, false, true, "only while the strong mode is on"},
		{23, 23, false, false, "23 alone"},
		{20, 20, false, false, "20 alone"},
		{24, 9, false, false, "24 and 9"},
		{24, 24, false, false, "24 and 24"},
		{26, 26, false, false, "26 and 26"},
		{11, 22, false, false, "11 and 22..29"},
		{29, 11, false, false, "11 and 29"},
	};
	// Each row sets the mode itself, so no row depends on the one before it. The pair 5 and 3
	// appears with the mode on and off, and only the mode changes the answer.
	for (const Case& c : cases)
	{
		rules.m_bMegaPhysgun = c.mega;
		EXPECT_EQ(rules.ShouldCollide(c.a, c.b), c.collides) << c.a << " and " << c.b << ": " << c.why;
	}
	// What the game leaves open goes to the base table, on the mapped and ordered pair.
	for (auto pair : {std::pair<int, int>{11, 30}, {30, 11}, {8, 11}, {1, 2}, {0, 4}, {5, 15}})
	{
		// Group 8 is turned into 5 before the base is asked, so the pair 8 and 11 must answer as 5
		// and 11 does. The qualified call below goes past the override to the base table itself.
		const int a = pair.first == 8 ? 5 : pair.first, b = pair.second == 8 ? 5 : pair.second;
		EXPECT_EQ(rules.ShouldCollide(pair.first, pair.second), rules.C_GameRules::ShouldCollide(a, b))
			<< pair.first << " and " << pair.second;
	}
	EXPECT_FALSE(rules.AnswersExtraQuery(0));
	EXPECT_EQ(sizeof(rules.m_bMegaPhysgun), 1u);
	DestroyGameRules();
}

TEST_F(KR2GameRulesTest, TheRulesNameMakesTheBaseGamesRulesAndTheOldOnesGo)
{
	// Plays the part of the server sending the name of its rules class.
	OnGameRulesCreationStringChanged(nullptr, nullptr, 0, "classname", "CKestrune2");
	C_Kestrune2* rules = KR2GameRules();
	ASSERT_NE(rules, nullptr);
	EXPECT_EQ(GameRules(), rules);
	EXPECT_FALSE(rules->m_bMegaPhysgun);
	// The earlier pointer is not used from here on, because this call puts new rules in the place
	// of the old.
	OnGameRulesCreationStringChanged(nullptr, nullptr, 0, "classname", "ckestrune2");
	EXPECT_NE(KR2GameRules(), nullptr) << "names compare without regard to case";
	DestroyGameRules();
	EXPECT_EQ(GameRules(), nullptr);
}

TEST_F(KR2GameRulesTest, TheProxyIsMadeByItsNetworkAndMapNames)
{
	ClientClass* clientClass = FindClientClass("CKestrune2Proxy");
	ASSERT_NE(clientClass, nullptr);
	EXPECT_STREQ(clientClass->m_pRecvTable->m_pNetTableName, "DT_Kestrune2Proxy");
	C_BaseEntity* made = GetClassMap().CreateEntity("kr2_gamerules");
	// The cast also gives null for a null entity, so this covers both a missing factory and a
	// wrong class.
	ASSERT_NE(dynamic_cast<C_Kestrune2Proxy*>(made), nullptr);
	// Making the proxy is enough to make it the current one, and deleting it clears that again.
	EXPECT_EQ(C_GameRulesProxy::Current(), made);
	delete made;
	EXPECT_EQ(C_GameRulesProxy::Current(), nullptr);
}

TEST_F(KR2GameRulesTest, TheServersStrongModeArrivesInTheRulesThroughTheProxy)
{
	auto level = std::make_unique<ClientLevel>("tests/kr2_rules");
	// The level stays loaded to the end of the test, since the rules and the proxy come from its
	// server.
	ClientTestHost().RunTicks(2);
	C_Kestrune2* rules = KR2GameRules();
	ASSERT_NE(rules, nullptr) << "the server names CKestrune2";
	ASSERT_NE(dynamic_cast<C_Kestrune2Proxy*>(C_GameRulesProxy::Current()), nullptr);
	EXPECT_FALSE(rules->m_bMegaPhysgun);
	// The same pair is asked again after the switch, so the flag is checked by its effect as well
	// as by its value.
	EXPECT_TRUE(rules->ShouldCollide(3, 5));

	HostConsole().ExecuteLine("cmd ent_fire charged TurnOn");
	// The change is made on the server and needs some ticks to travel to the client.
	ClientTestHost().RunTicks(4);
	// The same object must still be in force: this guards the pointer used below and shows that
	// the value was written into the existing rules.
	ASSERT_EQ(KR2GameRules(), rules);
	EXPECT_TRUE(rules->m_bMegaPhysgun) << "the proxy's nested table is decoded into the rules object";
	EXPECT_FALSE(rules->ShouldCollide(3, 5));
}
