// Holstering: when the behavior claims an NPC, that it leaves the choice of
// schedule to the NPC, and that its two tasks put the weapon away and draw it.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/world/host_trace.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_behavior_holster.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Lays a floor whose top is at z = 0, the height at which the tests spawn their NPCs.
class HolsterTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
	static CAI_HolsterBehavior* Holster(CAI_BaseNPC* npc)
	{
		CAI_BehaviorBase** behaviors = npc->AccessBehaviors();
		for (int i = 0; i < npc->NumBehaviors(); ++i)
			if (auto* holster = dynamic_cast<CAI_HolsterBehavior*>(behaviors[i]))
				return holster;
		return nullptr;
	}
	// Sets up the hatred and the memory record before SetEnemy, so the enemy is one the NPC both
	// hates and remembers when it next thinks.
	static void GiveEnemy(CAI_BaseNPC* npc, CBaseEntity* enemy)
	{
		npc->AddEntityRelationship(enemy, 1, 0); // hates it
		npc->GetEnemies()->UpdateRecord(nullptr, enemy, enemy->GetAbsOrigin(), 0.0f, true);
		npc->SetEnemy(enemy);
	}
	// Calls StartTask alone and never RunTask, so whatever a test checks afterwards must have
	// happened as the task started.
	static void RunBehaviorTask(CAI_HolsterBehavior* holster, int task)
	{
		const ScheduleTask record = {task, 0.0f};
		holster->StartTask(&record);
	}
};
} // namespace

TEST_F(HolsterTest, ClaimsAnArmedNpcOnlyWithAnEnemyAndNoOrders)
{
	CAI_BaseNPC* npc = SpawnGenericNPC("guard", Vector(0, 0, 0), {{"holster", "1"}}, "npc_behavior_sample");
	CBaseEntity* enemy = SpawnGenericNPC("intruder", Vector(400, 0, 0));
	RunTicks(2);
	CAI_HolsterBehavior* holster = Holster(npc);
	ASSERT_NE(holster, nullptr);
	EXPECT_STREQ(holster->GetName(), "Holster");

	const struct
	{
		bool enemy;
		bool orders;
		bool weaponOut;
		// The first row is the one that claims. Each later row differs from it in a single input,
		// so a failure points at the condition that was misjudged.
		bool claims;
	} cases[] = {
		{true, false, false, true},
		{false, false, false, false},
		{true, true, false, false},
		{true, false, true, false},
	};
	for (const auto& c : cases)
	{
		// The cases share one NPC, so the enemy, the orders condition and the weapon flag are all
		// set afresh for each row.
		npc->SetEnemy(nullptr);
		if (c.enemy)
			GiveEnemy(npc, enemy);
		if (c.orders)
			npc->SetCondition(COND_RECEIVED_ORDERS);
		else
			npc->ClearCondition(COND_RECEIVED_ORDERS);
		holster->m_bWeaponOut = c.weaponOut;
		EXPECT_EQ(holster->CanSelectSchedule(), c.claims) << c.enemy << c.orders << c.weaponOut;
	}
}

TEST_F(HolsterTest, RunningUnderTheBehaviorChoosesWhatTheNpcWould)
{
	CAI_BaseNPC* npc = SpawnGenericNPC("guard", Vector(0, 0, 0), {{"holster", "1"}}, "npc_behavior_sample");
	CBaseEntity* enemy = SpawnGenericNPC("intruder", Vector(400, 0, 0));
	RunTicks(2);
	GiveEnemy(npc, enemy);
	// Dropping the schedule makes the NPC choose again now that it has an enemy, instead of
	// finishing what it picked before.
	npc->ClearSchedule();
	RunTicks(20);
	ASSERT_NE(npc->GetEnemy(), nullptr);
	EXPECT_TRUE(Holster(npc)->CanSelectSchedule());
	ASSERT_EQ(npc->GetRunningBehavior(), Holster(npc));
	ASSERT_NE(npc->GetCurSchedule(), nullptr);
	// Kept as a string of its own because the NPC's schedule is replaced before the comparison.
	const std::string underBehavior = npc->GetCurSchedule()->GetName();

	// The same moment without the behavior's claim.
	Holster(npc)->m_bWeaponOut = true;
	// With m_bWeaponOut set the behavior no longer claims the NPC, so this second choice is the
	// NPC's own and serves as the yardstick.
	npc->ClearSchedule();
	RunTicks(20);
	EXPECT_NE(npc->GetRunningBehavior(), Holster(npc));
	ASSERT_NE(npc->GetCurSchedule(), nullptr);
	EXPECT_EQ(underBehavior, npc->GetCurSchedule()->GetName());
	EXPECT_EQ(underBehavior.find("HOLSTER"), std::string::npos);
}

TEST_F(HolsterTest, TasksPutTheWeaponAwayAndDrawItAgain)
{
	CAI_BaseNPC* npc =
		SpawnGenericNPC("guard", Vector(0, 0, 0), {{"additionalequipment", "weapon_testgun"}, {"holster", "1"}}, "npc_behavior_sample");
	RunTicks(2);
	CAI_HolsterBehavior* holster = Holster(npc);
	CBaseCombatWeapon* weapon = npc->GetActiveWeapon();
	ASSERT_NE(weapon, nullptr);
	// Set by hand so that the holster task has a true flag to turn false; the flag starts out
	// false.
	holster->m_bWeaponOut = true;

	RunBehaviorTask(holster, CAI_HolsterBehavior::TASK_HOLSTER_WEAPON);
	EXPECT_EQ(npc->GetActiveWeapon(), nullptr);
	EXPECT_TRUE(weapon->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_FALSE(holster->m_bWeaponOut);

	RunBehaviorTask(holster, CAI_HolsterBehavior::TASK_DRAW_WEAPON);
	// The same weapon object must come back, not a new one of the same class.
	EXPECT_EQ(npc->GetActiveWeapon(), weapon);
	EXPECT_FALSE(weapon->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_TRUE(holster->m_bWeaponOut);

	// Unarmed, both finish at once and the weapon stays out of reach.
	CAI_BaseNPC* bare = SpawnGenericNPC("bare", Vector(200, 0, 0), {{"holster", "1"}}, "npc_behavior_sample");
	RunTicks(2);
	RunBehaviorTask(Holster(bare), CAI_HolsterBehavior::TASK_DRAW_WEAPON);
	// The flag was false from the start, so this shows that a draw without a weapon does not set
	// it.
	EXPECT_FALSE(Holster(bare)->m_bWeaponOut);
}
