// The base game's player commanding "player_squad": the key's single press and
// double tap, sending allies where he looks, calling them back, refusals, the
// HUD figures and the automatic recall.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_squad.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/relationships.h"
#include "server/entity/entity_test_util.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/kr2_player.h"

namespace
{
// An ally that takes orders and counts them.
class CTestSquadAlly : public CTestSampleNPC
{
public:
	QV_CLASS(CTestSquadAlly, CTestSampleNPC);
	void Spawn() override
	{
		BaseClass::Spawn();
		CapabilitiesAdd(0x1); // walks where it is sent
	}
	bool IsCommandable() override { return true; }
	bool HasCommandSpawnFlag() override { return medic; }
	bool ShouldAutoSummon() override { return summon; }
	void ToggleCommandFollow() override
	{
		++toggles;
		ClearCommandGoal();
	}
	bool medic = false;
	bool summon = false;
	int toggles = 0;
};

// One player slot: allies obey only in a single-player game.
class KR2SquadCommandTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().ClearWorld();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Commander"));
		connected = true;
		player = dynamic_cast<CKR2_Player*>(CBaseEntity::FromEdictIndex(1));
		ASSERT_NE(player, nullptr);
		player->SetAbsOrigin(Vector(0, 0, 0));
		RunTicks(2);
		g_engineGlobals->realtime = 100.0f;
	}
	void TearDown() override
	{
		if (connected)
			TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	CTestSquadAlly* Ally(const char* name, const Vector& origin)
	{
		auto* ally = static_cast<CTestSquadAlly*>(CreateEntityByName("test_squad_ally"));
		ally->KeyValue("targetname", name);
		ally->SetAbsOrigin(origin);
		{
			qv::LogCapture lateModelPrecache;
			DispatchSpawn(ally);
		}
		ally->AddToSquad("player_squad");
		ally->AddEntityRelationship(player, D_LI, 0);
		return ally;
	}
	int Denied() const
	{
		const std::vector<std::string>& log = TestHost().EngineSound().m_log;
		return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& line) {
			return line.find("KR2Player.UseDeny") != std::string::npos;
		}));
	}
	// The key pressed at this real time, then the player's upkeep at the later one.
	void Press(float at) const
	{
		g_engineGlobals->realtime = at;
		player->SquadCommandKey();
	}
	void Update(float at) const
	{
		g_engineGlobals->realtime = at;
		player->CommanderUpdate();
	}
	CKR2_Player* player = nullptr;
	bool connected = false;
};
} // namespace
QV_ENTITY_FACTORY(test_squad_ally, CTestSquadAlly);

TEST_F(KR2SquadCommandTest, AnEmptySquadFollowsAndRefusesOrdersOnceTheyAct)
{
	Update(100.0f);
	EXPECT_EQ(player->m_KR2Local.m_iSquadMemberCount, 0);
	EXPECT_TRUE(player->m_KR2Local.m_fSquadInFollowMode) << "no squad: following";
	const int denied = Denied();
	Press(101.0f);
	Update(101.1f);
	EXPECT_EQ(Denied(), denied) << "a single press waits out the double-tap time";
	Update(101.3f);
	EXPECT_EQ(Denied(), denied + 1);
	Update(101.5f);
	EXPECT_EQ(Denied(), denied + 1) << "once";
}

TEST_F(KR2SquadCommandTest, APressSendsTheSquadWhereThePlayerLooksAndADoubleTapCallsItBack)
{
	CTestSquadAlly* medic = Ally("medic", Vector(-100, 50, 0));
	CTestSquadAlly* rifle = Ally("rifle", Vector(-100, -50, 0));
	medic->medic = true;
	Update(100.0f);
	EXPECT_EQ(player->m_KR2Local.m_iSquadMemberCount, 2);
	EXPECT_EQ(player->m_KR2Local.m_iSquadMedicCount, 1);
	EXPECT_TRUE(player->m_KR2Local.m_fSquadInFollowMode);

	// Looking down at the floor ahead: both are sent to the spot.
	player->SnapEyeAngles(QAngle(30, 0, 0));
	Press(101.0f);
	Update(101.3f);
	const Vector spot = medic->GetCommandGoal();
	ASSERT_NE(spot, AI_InvalidCommandGoal());
	EXPECT_NEAR(spot.z, 0.0f, 0.1f);
	EXPECT_GT(spot.x, 50.0f);
	EXPECT_EQ(rifle->GetCommandGoal(), spot);
	EXPECT_TRUE(rifle->HasCondition(COND_RECEIVED_ORDERS));
	Update(101.4f);
	EXPECT_FALSE(player->m_KR2Local.m_fSquadInFollowMode);

	// Two presses within 0.25 s: called back at once, every ally asked.
	Press(102.0f);
	Press(102.1f);
	Update(102.1f);
	EXPECT_EQ(medic->toggles, 1);
	EXPECT_EQ(rifle->toggles, 1);
	Update(102.2f);
	EXPECT_TRUE(player->m_KR2Local.m_fSquadInFollowMode);
	Press(103.0f);
	Press(103.1f);
	Update(103.1f);
	EXPECT_EQ(medic->toggles, 1) << "already following";
}

TEST_F(KR2SquadCommandTest, OrdersIntoTheSkyOrBeyondReachAreRefused)
{
	Ally("ally", Vector(-100, 0, 0));
	const int denied = Denied();
	player->SnapEyeAngles(QAngle(-60, 0, 0));
	Press(101.0f);
	Update(101.3f);
	EXPECT_EQ(Denied(), denied + 1) << "nothing within 16384 units";

	// The floor under a low slab: the ray passes beneath it, the ally's hull does not fit there.
	TestHost().EngineTrace().AddWorldBox(Vector(60, -400, 50), Vector(400, 400, 60), 1);
	player->SnapEyeAngles(QAngle(40, 0, 0));
	Press(102.0f);
	Update(102.3f);
	EXPECT_EQ(Denied(), denied + 2);
}

TEST_F(KR2SquadCommandTest, OrdersToASpotNoWayLeadsToAreRefused)
{
	CTestSquadAlly* ally = Ally("ally", Vector(-100, 0, 0));
	// A pen of walls too high to step over round the floor ahead; the look passes over its near wall.
	const float height = 36.0f;
	TestHost().EngineTrace().AddWorldBox(Vector(30, -300, 0), Vector(34, 300, height), 1);
	TestHost().EngineTrace().AddWorldBox(Vector(600, -300, 0), Vector(604, 300, height), 1);
	TestHost().EngineTrace().AddWorldBox(Vector(30, -304, 0), Vector(604, -300, height), 1);
	TestHost().EngineTrace().AddWorldBox(Vector(30, 300, 0), Vector(604, 304, height), 1);
	const int denied = Denied();
	player->SnapEyeAngles(QAngle(30, 0, 0));
	Press(101.0f);
	Update(101.3f);
	EXPECT_EQ(Denied(), denied + 1) << "the ally could stand there but never get there";
	EXPECT_EQ(ally->GetCommandGoal(), AI_InvalidCommandGoal());
}

TEST_F(KR2SquadCommandTest, ASquadSentAwayIsAskedEveryTwoAndAHalfSecondsToComeBack)
{
	CTestSquadAlly* ally = Ally("ally", Vector(-100, 0, 0));
	player->SnapEyeAngles(QAngle(30, 0, 0));
	Press(101.0f);
	Update(101.3f);
	ASSERT_NE(ally->GetCommandGoal(), AI_InvalidCommandGoal());
	Update(101.4f);
	EXPECT_EQ(ally->toggles, 0) << "it does not want to come back";
	ally->summon = true;
	Update(101.5f);
	EXPECT_EQ(ally->toggles, 0) << "not asked again before 2.5 s";
	RunTicks(static_cast<int>(2.6f / g_engineGlobals->interval_per_tick));
	Update(101.6f);
	EXPECT_GE(ally->toggles, 1);
	EXPECT_EQ(ally->GetCommandGoal(), AI_InvalidCommandGoal());
}
