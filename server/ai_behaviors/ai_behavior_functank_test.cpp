// The gunner's behaviour on a sample NPC: which schedule it picks, how far from
// the man point it may stand to take the gun, who it turns its gun on, and what
// makes it get off.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_behavior_functank.h"
#include "server/animation/relationships.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/weapons/func_tank.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
class FuncTankBehaviorTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
	// A gun at (100, 0, 40) facing +x that turns 45 degrees each way, its man point at the origin.
	CFuncTank* MannedGun(const char* ammo = "-1")
	{
		CBaseEntity* point = CreateEntityByName("info_target");
		point->KeyValue("targetname", "seat");
		point->KeyValue("origin", "0 0 0");
		DispatchSpawn(point);
		auto* gun = static_cast<CFuncTank*>(CreateEntityByName("func_tank"));
		const std::pair<const char*, const char*> keys[] = {
			{"targetname", "gun"}, {"origin", "100 0 40"},	{"spawnflags", "1024"}, {"npc_man_point", "seat"},
			{"yawrange", "45"},	   {"pitchrange", "30"},	{"yawrate", "90"},		{"pitchrate", "90"},
			{"firerate", "5"},	   {"ammo_count", ammo},	{"bullet", "0"}};
		for (const auto& key : keys)
			gun->KeyValue(key.first, key.second);
		DispatchSpawn(gun);
		gun->Activate();
		return gun;
	}
	static CAI_BaseNPC* Gunner(const Vector& origin)
	{
		return SpawnGenericNPC("gunner", origin, {}, "npc_behavior_sample");
	}
	static void Start(CAI_FuncTankBehavior* crew, int task)
	{
		const ScheduleTask record = {task, 0.0f};
		crew->StartTask(&record);
	}
	static void Hate(CAI_BaseNPC* npc, CBaseEntity* enemy)
	{
		npc->AddEntityRelationship(enemy, D_HT, 0);
		npc->GetEnemies()->UpdateRecord(nullptr, enemy, enemy->GetAbsOrigin(), 0.0f, true);
	}
};
} // namespace

TEST_F(FuncTankBehaviorTest, TheGunnerTakesTheGunOnlyFromNearTheManPoint)
{
	struct Row
	{
		Vector at;
		bool accepted;
	} rows[] = {
		{Vector(16, 0, 0), true}, {Vector(0, -16, 1), true}, {Vector(0, 16.5f, 0), false}, {Vector(-16.5f, 0, 0), false},
	};
	for (const Row& row : rows)
	{
		CFuncTank* gun = MannedGun();
		CAI_BaseNPC* npc = Gunner(row.at);
		CAI_FuncTankBehavior* crew = FindFuncTankBehavior(npc);
		ASSERT_NE(crew, nullptr);
		crew->SetFuncTank(gun);
		gun->m_hController = npc;
		gun->m_bNPCInRoute = true;
		npc->ClearCondition(COND_TASK_FAILED);
		Start(crew, CAI_FuncTankBehavior::TASK_FACE_FUNCTANK);
		EXPECT_EQ(!npc->HasCondition(COND_TASK_FAILED), row.accepted) << row.at.x << " " << row.at.y;
		// A refused gunner's route is called off: the gun looks for another.
		EXPECT_EQ(gun->HasController(), row.accepted);
		UTIL_Remove(npc);
		UTIL_Remove(gun);
		RunTicks(1);
	}
}

TEST_F(FuncTankBehaviorTest, SchedulesFollowTheMountTheEnemyAndTheAmmunition)
{
	CFuncTank* gun = MannedGun();
	CAI_BaseNPC* npc = Gunner(Vector(0, 0, 0));
	CAI_FuncTankBehavior* crew = FindFuncTankBehavior(npc);
	crew->SetFuncTank(gun);
	EXPECT_TRUE(crew->CanSelectSchedule());
	EXPECT_EQ(crew->SelectSchedule(), CAI_FuncTankBehavior::SCHED_MOVE_TO_FUNCTANK);
	ASSERT_TRUE(gun->BeginControl(npc));
	crew->m_bMounted = true;
	EXPECT_EQ(crew->SelectSchedule(), CAI_FuncTankBehavior::SCHED_SCAN_WITH_FUNCTANK);
	EXPECT_EQ(crew->NPC_TranslateActivity(ACT_WALK), ACT_IDLE_MANNEDGUN);
	CAI_BaseNPC* enemy = SpawnGenericNPC("raider", Vector(400, 0, 0));
	npc->SetEnemy(enemy);
	npc->ClearCondition(COND_NEW_ENEMY);
	EXPECT_EQ(crew->SelectSchedule(), CAI_FuncTankBehavior::SCHED_FIRE_FUNCTANK);
	// Out of ammunition: it gets off and the NPC chooses for itself.
	gun->m_iAmmoCount = 0;
	const int chosen = crew->SelectSchedule();
	EXPECT_LT(chosen, CAI_FuncTankBehavior::SCHED_MOVE_TO_FUNCTANK);
	EXPECT_FALSE(crew->IsMounted());
	EXPECT_FALSE(gun->HasController());
	EXPECT_TRUE(crew->IsBusy());
}

TEST_F(FuncTankBehaviorTest, OnlyClearingTheGunMakesTheGunnerBusy)
{
	CFuncTank* first = MannedGun();
	CFuncTank* second = MannedGun();
	CAI_BaseNPC* npc = Gunner(Vector(0, 0, 0));
	CAI_FuncTankBehavior* crew = FindFuncTankBehavior(npc);
	crew->SetFuncTank(first);
	crew->SetFuncTank(second);
	EXPECT_FALSE(crew->IsBusy()) << "a new gun for an old one";
	EXPECT_FALSE(npc->HasCondition(
		crew->GetClassScheduleIdSpace()->ConditionLocalToGlobal(CAI_FuncTankBehavior::COND_FUNCTANK_DISMOUNT)));
	crew->SetFuncTank(nullptr);
	EXPECT_TRUE(crew->IsBusy());
}

TEST_F(FuncTankBehaviorTest, AMountedGunnerChoosesOnlyEnemiesTheGunCanReach)
{
	CFuncTank* gun = MannedGun();
	CAI_BaseNPC* npc = Gunner(Vector(0, 0, 0));
	CAI_FuncTankBehavior* crew = FindFuncTankBehavior(npc);
	crew->SetFuncTank(gun);
	ASSERT_TRUE(gun->BeginControl(npc));
	crew->m_bMounted = true;
	CAI_BaseNPC* aside = SpawnGenericNPC("aside", Vector(100, 400, 0)); // 90 degrees off the gun
	Hate(npc, aside);
	EXPECT_EQ(crew->BestEnemy(), nullptr) << "the only enemy is out of the gun's reach";
	CAI_BaseNPC* ahead = SpawnGenericNPC("ahead", Vector(400, 30, 0)); // inside the office's walls
	Hate(npc, ahead);
	EXPECT_EQ(crew->BestEnemy(), ahead);

	// A player's shot from outside the gun's reach makes it get off; an NPC's does not.
	const int dismount =
		crew->GetClassScheduleIdSpace()->ConditionLocalToGlobal(CAI_FuncTankBehavior::COND_FUNCTANK_DISMOUNT);
	npc->ClearCondition(dismount);
	CTakeDamageInfo fromNpc(aside, aside, 1.0f, 2);
	crew->OnTakeDamage_Alive(fromNpc);
	EXPECT_FALSE(npc->HasCondition(dismount));
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().Clients().Connect(1, "One"));
	}
	CBaseEntity* player = UTIL_PlayerByIndex(1);
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(100, -400, 0));
	CTakeDamageInfo fromPlayer(player, player, 1.0f, 2);
	crew->OnTakeDamage_Alive(fromPlayer);
	EXPECT_TRUE(npc->HasCondition(dismount));
	qv::LogCapture quiet;
	TestHost().Clients().DisconnectAll("done");
}

TEST_F(FuncTankBehaviorTest, AChosenGunnerWalksToTheManPointAndTakesTheGun)
{
	CFuncTank* gun = MannedGun();
	CAI_BaseNPC* npc = Gunner(Vector(-150, -150, 0));
	CAI_FuncTankBehavior* crew = FindFuncTankBehavior(npc);
	RunTicks(2);
	// As the gun's search would: the gun holds the NPC and tells its behaviour.
	gun->m_hController = npc;
	gun->m_bNPCInRoute = true;
	crew->SetFuncTank(gun);
	for (int i = 0; i < 1000 && !crew->IsMounted(); ++i)
		RunTicks(1);
	ASSERT_TRUE(crew->IsMounted()) << "at " << npc->GetAbsOrigin().x << " " << npc->GetAbsOrigin().y;
	EXPECT_LT((npc->GetAbsOrigin() - Vector(0, 0, 0)).Length2D(), 16.0f);
	EXPECT_TRUE(gun->IsNpcControlled());
	EXPECT_FALSE(gun->IsNpcOnRoute());

	// Told to get off, it leaves the gun to be manned again later.
	crew->Dismount();
	EXPECT_FALSE(gun->HasController());
	EXPECT_FALSE(crew->IsMounted());
}
