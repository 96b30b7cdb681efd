// Conditions an NPC gathers by itself each AI step, and the state they lead to.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/entitytypes.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/player/player.h"

namespace
{
// Counts the outputs that reach it, by input name.
class COutputTally : public CBaseEntity
{
public:
	DECLARE_CLASS(COutputTally, CBaseEntity);
	DECLARE_DATADESC();
	void InputFound(inputdata_t&) { m_log += "found;"; }
	void InputLost(inputdata_t&) { m_log += "lost;"; }
	std::string m_log;
};
} // namespace

BEGIN_DATADESC(COutputTally)
DEFINE_INPUTFUNC(FIELD_VOID, "Found", InputFound)
DEFINE_INPUTFUNC(FIELD_VOID, "Lost", InputLost)
END_DATADESC()
LINK_ENTITY_TO_CLASS(test_output_tally, COutputTally);

namespace
{
class ConditionTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		tally = static_cast<COutputTally*>(CreateEntityByName("test_output_tally"));
		tally->KeyValue("targetname", "tally");
		DispatchSpawn(tally);
	}
	CAI_BaseNPC* Spawn(const char* name, const Vector& origin, const char* spawnflags = "0")
	{
		auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("monster_generic"));
		npc->KeyValue("targetname", name);
		npc->KeyValue("model", "models/npc_sample.mdl");
		npc->KeyValue("spawnflags", spawnflags);
		npc->KeyValue("OnFoundEnemy", "tally,Found,,0,-1");
		npc->KeyValue("OnLostEnemyLOS", "tally,Lost,,0,-1");
		npc->SetAbsOrigin(origin);
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
		return npc;
	}
	COutputTally* tally = nullptr;
};
} // namespace

TEST_F(ConditionTest, LosingAndRegainingSightOfTheEnemyFireOnceEach)
{
	CAI_BaseNPC* watcher = Spawn("watcher", Vector(0, 0, 0));
	CAI_BaseNPC* enemy = Spawn("enemy", Vector(200, 0, 0));
	TestHost().RunTicks(3);
	watcher->AddRelationship("enemy D_HT 0", nullptr);
	watcher->GetEnemies()->UpdateMemory(enemy, enemy->GetAbsOrigin(), 0.0f, true);
	watcher->SetEnemy(enemy);
	watcher->GatherConditions();
	watcher->GatherConditions();
	EXPECT_TRUE(watcher->HasCondition(COND_HAVE_ENEMY_LOS));
	EXPECT_TRUE(watcher->HasCondition(COND_SEE_ENEMY)) << "facing yaw 0, the enemy ahead";

	enemy->SetAbsOrigin(Vector(-200, 0, 0));
	watcher->GatherConditions();
	EXPECT_TRUE(watcher->HasCondition(COND_HAVE_ENEMY_LOS));
	EXPECT_FALSE(watcher->HasCondition(COND_SEE_ENEMY)) << "behind the watcher: in sight, not seen";

	TestHost().EngineTrace().AddWorldBox(Vector(-120, -64, 0), Vector(-100, 64, 128), 1);
	watcher->GatherConditions();
	watcher->GatherConditions();
	EXPECT_TRUE(watcher->HasCondition(COND_ENEMY_OCCLUDED));
	enemy->SetAbsOrigin(Vector(200, 0, 0));
	watcher->GatherConditions();
	TestHost().RunTicks(1);
	EXPECT_EQ(tally->m_log, "found;lost;found;");
}

TEST_F(ConditionTest, TheIdealStateFollowsDamageEnemiesAndTheirAbsence)
{
	CAI_BaseNPC* npc = Spawn("npc", Vector(0, 0, 0));
	CAI_BaseNPC* other = Spawn("other", Vector(300, 0, 0));
	TestHost().RunTicks(3);
	ASSERT_EQ(npc->GetState(), NPC_STATE_IDLE);
	npc->SetCondition(COND_LIGHT_DAMAGE);
	EXPECT_EQ(npc->SelectIdealState(), NPC_STATE_ALERT);
	npc->ClearCondition(COND_LIGHT_DAMAGE);
	npc->SetCondition(COND_SEE_ENEMY);
	EXPECT_EQ(npc->SelectIdealState(), NPC_STATE_COMBAT);
	npc->ClearCondition(COND_SEE_ENEMY);

	npc->SetState(NPC_STATE_COMBAT);
	qv::LogCapture log;
	DeveloperLevel developer(2);
	EXPECT_EQ(npc->SelectIdealState(), NPC_STATE_ALERT);
	EXPECT_TRUE(log.Contains("***Combat state with no enemy!\n"));

	npc->SetEnemy(other);
	npc->SetState(NPC_STATE_IDLE);
	EXPECT_EQ(npc->GetEnemy(), nullptr) << "going idle drops the enemy";
	EXPECT_TRUE(log.Contains("Stripped\n"));
}

TEST_F(ConditionTest, AnEfficientNPCKeepsNoEnemyAndAFloatingOneNoticesIt)
{
	CAI_BaseNPC* efficient = Spawn("efficient", Vector(0, 0, 0), "16");
	CAI_BaseNPC* other = Spawn("other", Vector(300, 0, 0));
	TestHost().RunTicks(3);
	efficient->SetEnemy(other);
	efficient->GatherConditions();
	EXPECT_EQ(efficient->GetEnemy(), nullptr);

	// Placed in the air and not dropped to the floor; asked before its first think.
	CAI_BaseNPC* floater = Spawn("floater", Vector(0, 200, 60), "4");
	floater->SetState(NPC_STATE_IDLE);
	floater->SetCondition(COND_IN_PVS);
	floater->GatherConditions();
	EXPECT_TRUE(floater->HasCondition(COND_FLOATING_OFF_GROUND));
	floater->SetSchedule(SCHED_WAIT_FOR_SCRIPT);
	floater->GatherConditions();
	EXPECT_FALSE(floater->HasCondition(COND_FLOATING_OFF_GROUND)) << "a waiting script holds it in the air";
}

namespace
{
class CTestSequence : public CAI_ScriptedSequence
{
public:
	DECLARE_CLASS(CTestSequence, CAI_ScriptedSequence);
};
} // namespace
LINK_ENTITY_TO_CLASS(test_scripted_sequence, CTestSequence);

TEST_F(ConditionTest, AScriptMayTakeAnNPCOnlyWhenTheStateOrTheRunningScriptAllows)
{
	CAI_BaseNPC* npc = Spawn("actor", Vector(0, 0, 0));
	TestHost().RunTicks(3);
	EXPECT_EQ(npc->CanPlayScriptedSequence(false, 0), 1) << "idle";
	npc->SetState(NPC_STATE_ALERT);
	npc->m_IdealNPCState = NPC_STATE_ALERT;
	EXPECT_EQ(npc->CanPlayScriptedSequence(false, 0), 0) << "alert needs an interrupt level";
	EXPECT_EQ(npc->CanPlayScriptedSequence(false, 1), 1);

	auto* cine = static_cast<CTestSequence*>(CreateEntityByName("test_scripted_sequence"));
	DispatchSpawn(cine);
	npc->SetCine(cine);
	EXPECT_EQ(npc->CanPlayScriptedSequence(true, 0), 2) << "by interrupting the running script";
	cine->m_interruptable = false;
	EXPECT_EQ(npc->CanPlayScriptedSequence(true, 0), 0) << "a script that may not be interrupted refuses";
}

TEST_F(ConditionTest, APlayerPushesOnlyWhenMoving)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Pusher"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	CAI_BaseNPC* npc = Spawn("pushed", Vector(40, 0, 0));
	TestHost().RunTicks(3);
	player->SetAbsOrigin(Vector(0, 0, 0));
	player->SetAbsVelocity(Vector(0, 0, 0));
	player->m_nButtons = 0;
	npc->PlayerPushing(player);
	EXPECT_FALSE(npc->HasCondition(COND_PLAYER_PUSHING)) << "standing still";
	player->m_nButtons = 0x8; // forward
	npc->PlayerPushing(player);
	EXPECT_TRUE(npc->HasCondition(COND_PLAYER_PUSHING)) << "walking into it";
	TestHost().Clients().Disconnect(1, "done");
}

TEST_F(ConditionTest, ASceneTakesAnInterruptibleNPCAndLeavesAScriptedOneAlone)
{
	CAI_BaseNPC* free = Spawn("free", Vector(0, 0, 0));
	CAI_BaseNPC* scripted = Spawn("scripted", Vector(0, 100, 0));
	TestHost().RunTicks(5);
	ASSERT_TRUE(free->IsCurSchedule(SCHED_IDLE_STAND));
	EXPECT_TRUE(free->CanOverrideSceneAnimation());
	EXPECT_TRUE(free->IsCurSchedule(SCHED_SCENE_GENERIC)) << "the scene takes the NPC over";

	auto* cine = static_cast<CTestSequence*>(CreateEntityByName("test_scripted_sequence"));
	DispatchSpawn(cine);
	cine->m_interruptable = false;
	scripted->SetCine(cine);
	scripted->SetState(NPC_STATE_SCRIPT);
	EXPECT_FALSE(scripted->IsInterruptable());
	EXPECT_FALSE(scripted->CanOverrideSceneAnimation());
	EXPECT_FALSE(scripted->IsCurSchedule(SCHED_SCENE_GENERIC));
}
