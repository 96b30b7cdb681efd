// The base choice of what an NPC does next, state by state: a table of
// conditions against the schedule they lead to.
#include <gtest/gtest.h>

#include <initializer_list>

#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_test_util.h"
#include "server/world/world.h"
#include "platform/host/world/host_trace.h"

namespace
{
class ScheduleChoiceTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		npc = SpawnGenericNPC("chooser", Vector(0, 0, 0));
		enemy = SpawnGenericNPC("foe", Vector(200, 0, 0));
		RunTicks(2);
	}

	// The choice in the given state with only these conditions, the enemy seen long ago.
	int Choose(NPC_STATE state, std::initializer_list<int> conditions, int capabilities = 0)
	{
		npc->SetState(state);
		for (int condition = 0; condition < LAST_SHARED_CONDITION; ++condition)
			npc->ClearCondition(condition);
		for (int condition : conditions)
			npc->SetCondition(condition);
		npc->CapabilitiesRemove(~0);
		npc->CapabilitiesAdd(capabilities);
		return npc->SelectSchedule();
	}

	CAI_BaseNPC* npc = nullptr;
	CAI_BaseNPC* enemy = nullptr;
};
} // namespace

TEST_F(ScheduleChoiceTest, CombatFollowsSightRangeAndTheNPCsOwnAttacks)
{
	npc->AddRelationship("foe D_HT 0", nullptr);
	npc->GetEnemies()->UpdateRecord(nullptr, enemy, enemy->GetAbsOrigin(), 0.0f, true);
	npc->SetEnemy(enemy, false);
	RunTicks(200); // the first sighting is old news: no angry waking

	struct Case
	{
		std::initializer_list<int> conditions;
		int capabilities;
		int expected;
	};
	const Case cases[] = {
		{{}, 0, SCHED_COMBAT_FACE},
		{{COND_NEW_ENEMY}, 0, SCHED_COMBAT_FACE},
		{{COND_NO_PRIMARY_AMMO, COND_SEE_ENEMY}, 0, SCHED_HIDE_AND_RELOAD},
		{{COND_SEE_ENEMY, COND_TOO_CLOSE_TO_ATTACK, COND_CAN_RANGE_ATTACK1}, 0, SCHED_BACK_AWAY_FROM_ENEMY},
		{{COND_SEE_ENEMY, COND_WEAPON_BLOCKED_BY_FRIEND, COND_CAN_RANGE_ATTACK1}, 0, SCHED_ESTABLISH_LINE_OF_FIRE},
		{{COND_SEE_ENEMY, COND_CAN_RANGE_ATTACK1, COND_CAN_MELEE_ATTACK1}, 0, SCHED_RANGE_ATTACK1},
		{{COND_SEE_ENEMY, COND_CAN_MELEE_ATTACK2}, 0, SCHED_MELEE_ATTACK2},
		{{COND_SEE_ENEMY, COND_NOT_FACING_ATTACK}, 0, SCHED_COMBAT_FACE},
		{{COND_SEE_ENEMY}, bits_CAP_INNATE_MELEE_ATTACK1, SCHED_CHASE_ENEMY},
		{{COND_SEE_ENEMY}, 0, SCHED_TAKE_COVER_FROM_ENEMY},
		{{COND_ENEMY_OCCLUDED}, bits_CAP_INNATE_RANGE_ATTACK2, SCHED_ESTABLISH_LINE_OF_FIRE},
		{{COND_ENEMY_OCCLUDED}, bits_CAP_INNATE_MELEE_ATTACK2, SCHED_CHASE_ENEMY},
		{{COND_ENEMY_OCCLUDED}, 0, SCHED_TAKE_COVER_FROM_ENEMY},
	};
	for (const Case& c : cases)
		EXPECT_EQ(Choose(NPC_STATE_COMBAT, c.conditions, c.capabilities), c.expected)
			<< "case " << (&c - cases);

	// Afraid of the enemy: it runs once it sees or feels it, and stands its ground only while the enemy is fresh.
	npc->AddRelationship("foe D_FR 0", nullptr);
	EXPECT_EQ(Choose(NPC_STATE_COMBAT, {COND_LIGHT_DAMAGE}), SCHED_RUN_FROM_ENEMY);
	EXPECT_EQ(Choose(NPC_STATE_COMBAT, {COND_SEE_ENEMY}), SCHED_RUN_FROM_ENEMY);
	npc->GetEnemies()->UpdateRecord(nullptr, enemy, enemy->GetAbsOrigin(), 0.0f, true);
	npc->SetAbsAngles(QAngle(0, 180, 0));
	EXPECT_EQ(Choose(NPC_STATE_COMBAT, {}), SCHED_FEAR_FACE) << "seen a moment ago, behind the NPC";
	npc->SetAbsAngles(QAngle(0, 0, 0));
	EXPECT_EQ(Choose(NPC_STATE_COMBAT, {}), SCHED_COMBAT_STAND) << "seen a moment ago, in the aim cone";
}

TEST_F(ScheduleChoiceTest, ANewEnemyFirstSeenWakesTheNPCAngryAndADeadOneSendsItToAlert)
{
	npc->AddRelationship("foe D_HT 0", nullptr);
	npc->GetEnemies()->UpdateRecord(nullptr, enemy, enemy->GetAbsOrigin(), 0.0f, true);
	npc->SetEnemy(enemy, false);
	EXPECT_EQ(Choose(NPC_STATE_COMBAT, {COND_NEW_ENEMY, COND_SEE_ENEMY}), SCHED_WAKE_ANGRY);

	// The only enemy gone: no other is chosen, so the NPC turns alert and chooses again.
	UTIL_Remove(enemy);
	RunTicks(1);
	EXPECT_EQ(Choose(NPC_STATE_COMBAT, {COND_ENEMY_DEAD}), SCHED_ALERT_STAND);
	EXPECT_EQ(npc->GetEnemy(), nullptr);
	EXPECT_EQ(npc->GetState(), NPC_STATE_ALERT);
}

TEST_F(ScheduleChoiceTest, IdleAndAlertListenWalkAndFlinch)
{
	EXPECT_EQ(Choose(NPC_STATE_IDLE, {}), SCHED_IDLE_STAND);
	EXPECT_EQ(Choose(NPC_STATE_IDLE, {COND_HEAR_PLAYER, COND_GIVE_WAY}), SCHED_ALERT_FACE_BESTSOUND);
	EXPECT_EQ(Choose(NPC_STATE_IDLE, {COND_GIVE_WAY}), SCHED_GIVE_WAY);
	// The sample model has a big flinch: heavy damage shows it once, until the NPC remembers flinching.
	EXPECT_EQ(Choose(NPC_STATE_IDLE, {COND_HEAVY_DAMAGE, COND_HEAR_PLAYER}), SCHED_BIG_FLINCH);
	EXPECT_EQ(Choose(NPC_STATE_ALERT, {COND_HEAVY_DAMAGE}), SCHED_BIG_FLINCH);
	npc->Remember(bits_MEMORY_FLINCHED);
	EXPECT_EQ(Choose(NPC_STATE_ALERT, {COND_HEAVY_DAMAGE}), SCHED_ALERT_STAND);
	EXPECT_EQ(Choose(NPC_STATE_ALERT, {COND_HEAR_COMBAT}), SCHED_ALERT_FACE_BESTSOUND);
}

// Floating off the ground comes before every state's choice: the NPC gets its weight back and falls.
TEST_F(ScheduleChoiceTest, AnNPCFloatingOffTheGroundFallsWhateverItsState)
{
	for (NPC_STATE state : {NPC_STATE_IDLE, NPC_STATE_ALERT, NPC_STATE_COMBAT, NPC_STATE_NONE})
	{
		npc->SetGravity(0.0f);
		npc->SetGroundEntity(GetWorldEntity());
		EXPECT_EQ(Choose(state, {COND_FLOATING_OFF_GROUND, COND_HEAVY_DAMAGE}), SCHED_FALL_TO_GROUND) << state;
		EXPECT_FLOAT_EQ(npc->GetGravity(), 1.0f);
		EXPECT_EQ(npc->GetGroundEntity(), nullptr);
	}
}

TEST_F(ScheduleChoiceTest, TheDeadDieOnceWithoutARagdollAndThenChooseNothing)
{
	npc->SetHealth(0);
	EXPECT_EQ(Choose(NPC_STATE_DEAD, {}), SCHED_DIE) << "the sample model has no ragdoll";
	{
		DeveloperLevel developer(1);
		qv::LogCapture log;
		npc->CleanupOnDeath();
		EXPECT_TRUE(log.Contains("Unexpected double-death-cleanup")) << "the choice cleaned up already";
		log.Clear();
		EXPECT_EQ(Choose(NPC_STATE_DEAD, {}), SCHED_DIE);
		EXPECT_TRUE(log.Contains("Unexpected double-death-cleanup")) << "every choice of dying cleans up";
	}
	npc->SetLifeState(LIFESTATE_DEAD);
	EXPECT_EQ(Choose(NPC_STATE_DEAD, {}), SCHED_NONE);
}
