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
#include "server/ai/ai_senses.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/effects/soundent.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "shared/entity/entity_consts.h"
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
	QV_CLASS(COutputTally, CBaseEntity);
	DATA_DECLARE();
	void InputFound(InputData&) { m_log += "found;"; }
	void InputLost(InputData&) { m_log += "lost;"; }
	std::string m_log;
};
} // namespace

DATA_BEGIN(COutputTally)
DATA_INPUTFUNC(FIELD_VOID, "Found", InputFound)
DATA_INPUTFUNC(FIELD_VOID, "Lost", InputLost)
DATA_END()
QV_ENTITY_FACTORY(test_output_tally, COutputTally);

namespace
{
// A sample NPC that smells carcasses too.
class CNoseNPC : public CTestSampleNPC
{
public:
	QV_CLASS(CNoseNPC, CTestSampleNPC);
	int GetSoundInterests() override { return CAI_BaseNPC::GetSoundInterests() | SOUND_CARCASS; }
};
} // namespace
QV_ENTITY_FACTORY(test_nose_npc, CNoseNPC);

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
		return SpawnGenericNPC(name, origin,
							   {{"spawnflags", spawnflags},
								{"OnFoundEnemy", "tally,Found,,0,-1"},
								{"OnLostEnemyLOS", "tally,Lost,,0,-1"}});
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
	watcher->GetEnemies()->UpdateRecord(nullptr, enemy, enemy->GetAbsOrigin(), 0.0f, true);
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
	QV_CLASS(CTestSequence, CAI_ScriptedSequence);
};
} // namespace
QV_ENTITY_FACTORY(test_scripted_sequence, CTestSequence);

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
	cine->m_hTargetEnt = npc;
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

// With "ai_debug_nav" a forced stop says so, but only for an NPC chosen for debugging.
TEST_F(ConditionTest, AForcedStopIsReportedOnlyForTheSelectedNPC)
{
	CAI_BaseNPC* npc = Spawn("stopper", Vector(40, 0, 0));
	TestHost().RunTicks(3);
	ConVarValue debugNav("ai_debug_nav", "1");
	DeveloperLevel developer(1);
	const char* line = "[Nav] NPC stopper failed to stop properly, slamming activity";
	{
		qv::LogCapture log;
		npc->ForceStopMoving();
		EXPECT_FALSE(log.Contains(line)) << log.Text();
	}
	npc->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;
	qv::LogCapture log;
	npc->ForceStopMoving();
	npc->m_debugOverlays &= ~OVERLAY_NPC_SELECTED_BIT;
	EXPECT_TRUE(log.Contains(line)) << log.Text();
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

TEST_F(ConditionTest, SeenCharactersRaiseConditionsByDispositionAndPriority)
{
	CAI_BaseNPC* watcher = Spawn("watcher", Vector(0, 0, 0));
	CAI_BaseNPC* seen = Spawn("seen", Vector(200, 0, 0));
	TestHost().RunTicks(3);
	watcher->GetSenses()->Look(1000);
	ASSERT_TRUE(watcher->GetSenses()->HasSeen(seen));
	struct Case
	{
		const char* relationship;
		int raised; // COND_NONE: none of the five
		bool remembered;
	} cases[] = {
		{"seen D_HT -1", COND_SEE_DISLIKE, true}, {"seen D_HT 0", COND_SEE_HATE, true},
		{"seen D_HT 10", COND_SEE_HATE, true},    {"seen D_HT 11", COND_SEE_NEMESIS, true},
		{"seen D_FR 0", COND_SEE_FEAR, true},     {"seen D_LI 0", COND_NONE, false},
		{"seen D_NU 0", COND_NONE, false},
	};
	for (const Case& c : cases)
	{
		watcher->GetEnemies()->RemoveAll();
		watcher->AddRelationship(c.relationship, nullptr);
		watcher->ProcessSeenEntities(1000);
		for (int condition : {COND_SEE_DISLIKE, COND_SEE_HATE, COND_SEE_NEMESIS, COND_SEE_FEAR})
			EXPECT_EQ(watcher->HasCondition(condition), condition == c.raised)
				<< c.relationship << ": " << watcher->ConditionName(condition);
		EXPECT_EQ(watcher->GetEnemies()->Knows(seen), c.remembered) << c.relationship;
	}
}

TEST_F(ConditionTest, AttackConditionsNeedALineOfFireButAlwaysTellWhereTheEnemyIsNotFaced)
{
	CAI_BaseNPC* shooter = Spawn("shooter", Vector(0, 0, 0));
	CAI_BaseNPC* enemy = Spawn("enemy", Vector(300, 0, 0));
	Spawn("friend", Vector(0, 300, 0));
	TestHost().RunTicks(3);
	shooter->AddRelationship("enemy D_HT 0 friend D_LI 0", nullptr);
	shooter->SetEnemy(enemy);
	TestHost().EngineTrace().AddWorldBox(Vector(-320, -64, 0), Vector(-300, 64, 128), 1);

	const auto gather = [&](const Vector& where) {
		enemy->SetAbsOrigin(where);
		shooter->GatherAttackConditions(enemy, shooter->EnemyDistance(enemy));
	};
	gather(Vector(300, 0, 0));
	EXPECT_TRUE(shooter->HasCondition(COND_NO_WEAPON)) << "neither a weapon nor an attack of its own";
	EXPECT_FALSE(shooter->HasCondition(COND_CAN_RANGE_ATTACK1));

	shooter->CapabilitiesAdd(bits_CAP_INNATE_RANGE_ATTACK1);
	struct Case
	{
		const char* what;
		Vector from;
		float yaw;
		Vector where;
		int set;   // COND_NONE: no range-attack condition at all
		int cause; // why there is no line of fire, COND_NONE when there is one
	} cases[] = {
		{"ahead, in range", Vector(0, 0, 0), 0, Vector(300, 0, 0), COND_CAN_RANGE_ATTACK1, COND_NONE},
		{"too close", Vector(0, 0, 0), 0, Vector(40, 0, 0), COND_TOO_CLOSE_TO_ATTACK, COND_NONE},
		{"too far", Vector(-450, -450, 0), 45, Vector(450, 450, 0), COND_TOO_FAR_TO_ATTACK, COND_NONE},
		{"behind a friend", Vector(0, 0, 0), 90, Vector(0, 400, 0), COND_NONE, COND_WEAPON_BLOCKED_BY_FRIEND},
		{"behind a wall, not faced", Vector(0, 0, 0), 0, Vector(-400, 0, 0), COND_NOT_FACING_ATTACK,
		 COND_WEAPON_SIGHT_OCCLUDED},
		{"in the open, not faced", Vector(0, 0, 0), 0, Vector(-200, 100, 0), COND_NOT_FACING_ATTACK, COND_NONE},
	};
	for (const Case& c : cases)
	{
		shooter->SetAbsOrigin(c.from);
		shooter->SetAbsAngles(QAngle(0, c.yaw, 0));
		gather(c.where);
		for (int condition : {COND_CAN_RANGE_ATTACK1, COND_TOO_CLOSE_TO_ATTACK, COND_TOO_FAR_TO_ATTACK,
							  COND_NOT_FACING_ATTACK})
			EXPECT_EQ(shooter->HasCondition(condition), condition == c.set)
				<< c.what << ": " << shooter->ConditionName(condition);
		for (int condition : {COND_WEAPON_BLOCKED_BY_FRIEND, COND_WEAPON_SIGHT_OCCLUDED})
			EXPECT_EQ(shooter->HasCondition(condition), condition == c.cause)
				<< c.what << ": " << shooter->ConditionName(condition);
		shooter->ClearCondition(COND_TOO_CLOSE_TO_ATTACK);
		shooter->ClearCondition(COND_TOO_FAR_TO_ATTACK);
		shooter->ClearCondition(COND_NOT_FACING_ATTACK);
	}
}

TEST_F(ConditionTest, EnemyDistanceCountsOnlyTheVerticalGapBetweenTheBoxes)
{
	CAI_BaseNPC* npc = Spawn("npc", Vector(0, 0, 0));
	CAI_BaseNPC* other = Spawn("other", Vector(100, 0, 0));
	const float height = npc->CollisionProp()->OBBMaxs().z - npc->CollisionProp()->OBBMins().z;
	ASSERT_GT(height, 0.0f);
	struct Case
	{
		Vector offset;
		float distance;
	} cases[] = {
		{Vector(0, 0, 50), 0.0f},
		{Vector(0, 0, -50), 0.0f},
		{Vector(30, 40, 0), 50.0f},
		{Vector(0, 0, height + 30), 30.0f},
		{Vector(30, 0, -(height + 40)), 50.0f},
	};
	for (const Case& c : cases)
	{
		other->SetAbsOrigin(c.offset);
		EXPECT_NEAR(npc->EnemyDistance(other), c.distance, 0.01f) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
	}
}

TEST_F(ConditionTest, AnIdleNPCTurnsToWhatItHearsAndFeelsAndOnlyDangerAlertsIt)
{
	CAI_BaseNPC* npc = Spawn("listener", Vector(0, 0, 0));
	TestHost().RunTicks(3);
	ASSERT_EQ(npc->GetState(), NPC_STATE_IDLE);
	const auto hear = [&](int type, const Vector& where) {
		CSoundEnt::InsertSound(type, where, 500, 5.0f);
		npc->GetSenses()->Listen();
		npc->ProcessHeardSounds();
	};
	hear(SOUND_WORLD, Vector(0, 200, 0));
	EXPECT_EQ(npc->SelectIdealState(), NPC_STATE_IDLE) << "a world sound only turns it";
	EXPECT_NEAR(npc->GetMotor()->GetIdealYaw(), 90.0f, 1.0f);
	hear(SOUND_COMBAT, Vector(-100, 0, 0));
	EXPECT_EQ(npc->SelectIdealState(), NPC_STATE_ALERT);
	EXPECT_NEAR(npc->GetMotor()->GetIdealYaw(), 180.0f, 1.0f);

	npc->SetState(NPC_STATE_ALERT);
	hear(SOUND_COMBAT, Vector(0, -50, 0));
	EXPECT_EQ(npc->SelectIdealState(), NPC_STATE_ALERT);
	EXPECT_NEAR(npc->GetMotor()->GetIdealYaw(), 270.0f, 1.0f) << "alert, it turns to the nearest fighting";

	// Danger felt a moment ago from no one the NPC knows: alert, facing where the last attack came from.
	CAI_BaseNPC* quiet = Spawn("quiet", Vector(0, 400, 0));
	TestHost().RunTicks(3);
	ASSERT_EQ(quiet->GetState(), NPC_STATE_IDLE);
	quiet->GetEnemies()->UpdateRecord(nullptr, nullptr, Vector(0, 0, 0), 0.0f, true);
	EXPECT_EQ(quiet->SelectIdealState(), NPC_STATE_ALERT);
	g_engineGlobals->curtime += 3.1f;
	EXPECT_EQ(quiet->SelectIdealState(), NPC_STATE_IDLE) << "3 s later it is forgotten";
}

// An idle NPC that hears something yet has no best sound to turn to (the one it hears lies beyond the 16384 units
// a best sound is sought within) still goes by its nose: a smell its schedule is interrupted by alerts it.
TEST_F(ConditionTest, AnIdleNPCWithNothingWorthHearingGoesByWhatItSmells)
{
	CAI_BaseNPC* npc = SpawnGenericNPC("nose", Vector(0, 0, 0), {}, "test_nose_npc");
	TestHost().RunTicks(3);
	ASSERT_EQ(npc->GetState(), NPC_STATE_IDLE);
	ASSERT_TRUE(npc->IsCurSchedule(SCHED_IDLE_STAND)) << "its schedule is interrupted by a smell";
	CSoundEnt::InsertSound(SOUND_WORLD, Vector(0, 17000, 0), 20000, 5.0f);
	CSoundEnt::InsertSound(SOUND_CARCASS, Vector(0, -200, 0), 500, 5.0f);
	npc->GetSenses()->Listen();
	ASSERT_TRUE(npc->HasCondition(COND_HEAR_WORLD));
	ASSERT_TRUE(npc->HasCondition(COND_SMELL));
	EXPECT_EQ(npc->GetBestSound(0xFFF1F), nullptr) << "the one sound heard is too far to be the best";
	EXPECT_EQ(npc->SelectIdealState(), NPC_STATE_ALERT);
}

TEST_F(ConditionTest, AnEnemyLongUnseenWhereItWasLastKnownHasGotAway)
{
	CAI_BaseNPC* hunter = Spawn("hunter", Vector(0, 0, 0));
	CAI_BaseNPC* quarry = Spawn("quarry", Vector(-300, 0, 0));
	TestHost().RunTicks(3);
	TestHost().EngineTrace().AddWorldBox(Vector(-120, -64, 0), Vector(-100, 64, 128), 1);
	hunter->AddRelationship("quarry D_HT 0", nullptr);
	hunter->GetEnemies()->UpdateRecord(nullptr, quarry, Vector(20, 0, 0), 0.0f, true);
	hunter->SetEnemy(quarry);
	g_engineGlobals->curtime += 7.9f;
	hunter->GatherEnemyConditions(quarry);
	EXPECT_FALSE(hunter->HasEnemyEludedMe()) << "unseen for less than 8 s";
	g_engineGlobals->curtime += 0.2f;
	hunter->GatherEnemyConditions(quarry);
	EXPECT_TRUE(hunter->HasEnemyEludedMe()) << "the hunter stands where the quarry was last known";
}

TEST_F(ConditionTest, AnNPCHoldsFireWhileAPlayerOrASquadMateItMustNotHitStandsInTheCone)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Bystander"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	CAI_BaseNPC* shooter = Spawn("shooter", Vector(0, 0, 0));
	CAI_BaseNPC* mate = Spawn("mate", Vector(0, -300, 0));
	CAI_BaseNPC* enemy = Spawn("enemy", Vector(400, 0, 0));
	TestHost().RunTicks(3);
	shooter->AddToSquad("office");
	mate->AddToSquad("office");
	shooter->AddRelationship("enemy D_HT 0 player D_LI 0", nullptr);
	shooter->SetEnemy(enemy);
	shooter->SetAbsAngles(QAngle(0, 0, 0));
	shooter->CapabilitiesAdd(bits_CAP_INNATE_RANGE_ATTACK1 | bits_CAP_NO_HIT_PLAYER | bits_CAP_NO_HIT_SQUADMATES);
	// Beside the line of fire, not on it: no trace is blocked, only the cone tells.
	const Vector inCone(200, 40, 0), aside(200, 300, 0);
	struct Case
	{
		const char* what;
		Vector playerAt, mateAt;
		bool canAttack, playerInSpread;
	} cases[] = {
		{"nobody near the line", aside, Vector(0, -300, 0), true, false},
		{"the player in the cone", inCone, Vector(0, -300, 0), false, true},
		{"a squad mate in the cone", aside, inCone, false, false},
	};
	for (const Case& c : cases)
	{
		player->SetAbsOrigin(c.playerAt);
		mate->SetAbsOrigin(c.mateAt);
		shooter->GatherAttackConditions(enemy, shooter->EnemyDistance(enemy));
		EXPECT_EQ(shooter->HasCondition(COND_CAN_RANGE_ATTACK1), c.canAttack) << c.what;
		EXPECT_EQ(shooter->HasCondition(COND_WEAPON_PLAYER_IN_SPREAD), c.playerInSpread) << c.what;
	}
	TestHost().Clients().Disconnect(1, "done");
}

TEST_F(ConditionTest, APlayerWalkingIntoViewHidingAndReturningIsFoundAndLostOnceEach)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Walker"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	// A pillar to hide behind, well ahead of the guard.
	TestHost().EngineTrace().AddWorldBox(Vector(250, -64, 0), Vector(270, 64, 128), 1);
	const Vector hidden(400, 0, 0), inView(200, 150, 0);
	player->SetAbsOrigin(hidden);
	auto* guard = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
	guard->KeyValue("targetname", "guard");
	guard->KeyValue("model", "models/npc_sample.mdl");
	guard->KeyValue("Relationship", "player D_HT 0");
	guard->KeyValue("OnFoundPlayer", "tally,Found,,0,-1");
	guard->KeyValue("OnLostPlayerLOS", "tally,Lost,,0,-1");
	guard->SetAbsOrigin(Vector(0, 0, 0));
	{
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(guard);
	}
	// The player must stay where put; the guard may turn but not walk off.
	const auto hold = [&](const Vector& where, int ticks) {
		for (int i = 0; i < ticks; ++i)
		{
			player->SetAbsOrigin(where);
			player->SetAbsVelocity(vec3_origin);
			guard->SetAbsOrigin(Vector(0, 0, 0));
			TestHost().RunTicks(1);
		}
	};
	hold(hidden, 40);
	EXPECT_EQ(guard->GetEnemy(), nullptr) << "never seen";
	hold(inView, 60);
	EXPECT_EQ(guard->GetEnemy(), player);
	hold(hidden, 30);
	hold(inView, 30);
	EXPECT_EQ(tally->m_log, "found;lost;found;");
	TestHost().Clients().Disconnect(1, "done");
}

TEST_F(ConditionTest, TheIdealStateInAScriptAndTheStatesThatKeepIt)
{
	CAI_BaseNPC* npc = Spawn("actor", Vector(0, 0, 0));
	TestHost().RunTicks(3);
	auto* cine = static_cast<CAI_ScriptedSequence*>(CreateEntityByName("scripted_sequence"));
	cine->KeyValue("m_iszPlay", "wave");
	DispatchSpawn(cine);
	npc->SetCine(cine);

	// The sequence's cancelling says so at developer 1.
	DeveloperLevel developer(1);
	const auto cancels = [](const qv::LogCapture& log)
	{
		int count = 0;
		for (size_t at = log.Text().find("Cancelling script: wave\n"); at != std::string::npos;
			 at = log.Text().find("Cancelling script: wave\n", at + 1))
			++count;
		return count;
	};
	qv::LogCapture log;
	npc->SetState(NPC_STATE_SCRIPT);
	EXPECT_EQ(npc->SelectIdealState(), NPC_STATE_SCRIPT);
	EXPECT_EQ(cancels(log), 0);
	npc->SetCondition(COND_TASK_FAILED);
	EXPECT_EQ(npc->SelectIdealState(), NPC_STATE_SCRIPT);
	EXPECT_EQ(cancels(log), 1) << "a failed task ends the script";
	npc->ClearCondition(COND_TASK_FAILED);

	// Released to idle, it chooses as an idle NPC would and stays in the script meanwhile.
	npc->m_IdealNPCState = NPC_STATE_IDLE;
	npc->SetCondition(COND_SEE_ENEMY);
	EXPECT_EQ(npc->SelectIdealState(), NPC_STATE_COMBAT);
	EXPECT_EQ(npc->GetState(), NPC_STATE_SCRIPT);
	npc->ClearCondition(COND_SEE_ENEMY);

	for (NPC_STATE state : {NPC_STATE_NONE, NPC_STATE_PLAYDEAD, NPC_STATE_PRONE})
	{
		npc->SetState(state);
		npc->m_IdealNPCState = NPC_STATE_ALERT;
		npc->SetCondition(COND_NEW_ENEMY);
		EXPECT_EQ(npc->SelectIdealState(), NPC_STATE_ALERT) << "state " << state;
	}
	npc->SetState(NPC_STATE_DEAD);
	npc->m_IdealNPCState = NPC_STATE_IDLE;
	EXPECT_EQ(npc->SelectIdealState(), NPC_STATE_DEAD);
}
