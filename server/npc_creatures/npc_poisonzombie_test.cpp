// The poison zombie under the in-process host: the crabs it starts with, its
// near and far throws, a hard hit making it ready to throw, the throw itself,
// and the crabs that leap off when it dies.
#include "server/npc_creatures/npc_poisonzombie.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_test_util.h"
#include "server/npc_creatures/creature_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/npc_creatures/npc_headcrab.h"
#include "server/world/world.h"
#include "shared/animation/studio_queries.h"

namespace
{
// Puts zombies into a bare level, calls their conditions, damage and animation-event methods
// directly, and reads the result back from fields, body groups and entity counts. The fixture
// holds the health settings in `vars` for the length of a test, so the damage numbers below are
// fractions of a known 100. No test waits for a schedule to run: the throw timer is written by
// hand and events are handed in, in the order an animation would fire them. The last test sends
// its creatures through a save and looks them up again by name.
float PoisonTestNow() { return g_engineGlobals->curtime; }

class PoisonZombieTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// With 100 health the limits fall on round numbers: a fifth is 20, and one hit of 150
		// kills.
		vars.emplace_back(std::make_unique<ConVarValue>("sk_zombie_poison_health", "100"));
		vars.emplace_back(std::make_unique<ConVarValue>("sk_headcrab_poison_health", "35"));
	}
	void TearDown() override
	{
		// The settings are released before the level comes down, the reverse of the order in
		// SetUp.
		vars.clear();
		EntityLevelTest::TearDown();
	}
	CNPC_PoisonZombie* MakePoisonZombie(const Vector& origin, const char* crabCount = nullptr)
	{
		// A null count spawns with no "crabcount" key at all, which is a different case from the
		// key "0".
		if (!crabCount)
			return SpawnCreature<CNPC_PoisonZombie>("npc_poisonzombie", origin);
		return SpawnCreature<CNPC_PoisonZombie>("npc_poisonzombie", origin, {{"crabcount", crabCount}});
	}

	static int BackCrabsShown(CNPC_PoisonZombie* zombie)
	{
		int shown = 0;
		// Groups 2 to 4 show one back crab each as 0 or 1, so their sum is the number shown. Group
		// 5, the crab in the hand, is left out.
		for (int group = 2; group <= 4; ++group)
			shown += zombie->GetBodygroup(group);
		return shown;
	}
	std::vector<std::unique_ptr<ConVarValue>> vars;
};
} // namespace

TEST_F(PoisonZombieTest, CrabCountKeyGivesTheCrabsOnItsBack)
{
	const struct
	{
		const char* key;
		// Counts outside 1 to 3 are not clamped to the nearest end: "-2" gives three crabs, not
		// one.
		int crabs;
	} cases[] = {{nullptr, 3}, {"0", 3}, {"5", 3}, {"-2", 3}, {"3", 3}, {"2", 2}, {"1", 1}};
	// The step is added before use, so the seven zombies stand 80 units apart from x = -220 to x =
	// 260.
	float x = -300.0f;
	for (const auto& c : cases)
	{
		CNPC_PoisonZombie* zombie = MakePoisonZombie(Vector(x += 80.0f, -300, 0), c.key);
		ASSERT_NE(zombie, nullptr);
		EXPECT_EQ(zombie->m_nCrabCount, c.crabs) << (c.key ? c.key : "no key");
		EXPECT_EQ(BackCrabsShown(zombie), c.crabs) << "one body group a crab";
		// Counted from the flags rather than taken from m_nCrabCount, so that count, flags and
		// body groups are each shown to agree.
		int held = 0;
		for (bool crab : zombie->m_bCrabs)
			held += crab ? 1 : 0;
		EXPECT_EQ(held, c.crabs);
	}
	// Two of three, chosen at random: every pair turns up.
	int seen = 0;
	// Each mask drawn sets the bit of its own number: positions 0 and 1 give mask 3 and set bit 3.
	// The exact comparison also fails on a mask with one or three crabs. If the pairs are equally
	// likely, 60 draws miss one about once in ten billion runs.
	for (int i = 0; i < 60; ++i)
		seen |= 1 << PoisonZombieCrabMask(2);
	EXPECT_EQ(seen, (1 << 3) | (1 << 5) | (1 << 6));
}

TEST_F(PoisonZombieTest, NearAndFarThrowsByDistance)
{
	CNPC_PoisonZombie* zombie = MakePoisonZombie(Vector(0, -300, 0));
	ASSERT_NE(zombie, nullptr);
	const struct
	{
		float distance;
		float dot;
		// The last row fixes the order of the checks: at 200 units and a dot of 0.5 the far throw
		// answers too close, not badly facing, so distance is judged first.
		int nearThrow, farThrow;
	} cases[] = {
		{200.0f, 0.9f, COND_CAN_RANGE_ATTACK1, COND_TOO_CLOSE_TO_ATTACK},
		{260.0f, 0.9f, COND_TOO_FAR_TO_ATTACK, COND_CAN_RANGE_ATTACK2},
		{10.0f, 0.9f, COND_TOO_CLOSE_TO_ATTACK, COND_TOO_CLOSE_TO_ATTACK},
		{900.0f, 0.9f, COND_TOO_FAR_TO_ATTACK, COND_TOO_FAR_TO_ATTACK},
		{200.0f, 0.5f, COND_NOT_FACING_ATTACK, COND_TOO_CLOSE_TO_ATTACK},
	};
	for (const auto& c : cases)
	{
		// Zeroed for each row, so that a pending throw time cannot turn the expected answer into
		// 0.
		zombie->m_flNextCrabThrowTime = 0.0f;
		EXPECT_EQ(zombie->RangeAttack1Conditions(c.dot, c.distance), c.nearThrow) << c.distance;
		EXPECT_EQ(zombie->RangeAttack2Conditions(c.dot, c.distance), c.farThrow) << c.distance;
	}
	zombie->m_flNextCrabThrowTime = PoisonTestNow() + 5.0f;
	EXPECT_EQ(zombie->RangeAttack1Conditions(0.9f, 200.0f), 0) << "not before the next throw time";

	// A hit of a fifth of its health makes it ready at once; a smaller one does not.
	CBaseEntity* world = GetWorldEntity();
	zombie->TakeDamage(CTakeDamageInfo(world, world, 19.0f, DMG_SLASH));
	EXPECT_GT(zombie->m_flNextCrabThrowTime, PoisonTestNow());
	// 20 is exactly a fifth of 100, so the limit itself counts as a hard hit.
	zombie->TakeDamage(CTakeDamageInfo(world, world, 20.0f, DMG_SLASH));
	EXPECT_FLOAT_EQ(zombie->m_flNextCrabThrowTime, PoisonTestNow());

	// With every crab thrown it must close in, and a failed chase is the base's answer again.
	for (int i = 0; i < 3; ++i)
		zombie->EnableCrab(i, false);
	EXPECT_EQ(zombie->m_nCrabCount, 0);
	EXPECT_TRUE(zombie->MustCloseToAttack());
	// With the timer out of the way, the 0 below can only come from the empty back.
	zombie->m_flNextCrabThrowTime = 0.0f;
	EXPECT_EQ(zombie->RangeAttack1Conditions(0.9f, 200.0f), 0);
	EXPECT_NE(zombie->SelectFailSchedule(SCHED_CHASE_ENEMY, 0, FAIL_NO_ROUTE), SCHED_ESTABLISH_LINE_OF_FIRE);

	// A count that claims a crab no position holds (a damaged save) throws nothing rather than hanging.
	zombie->m_nCrabCount = 1;
	EXPECT_EQ(zombie->RangeAttack1Conditions(0.9f, 200.0f), 0);
}

TEST_F(PoisonZombieTest, PickupAndThrowSendACrabLeapingAtTheEnemy)
{
	// A single crab makes the pickup empty the back, so the count must reach 0.
	CNPC_PoisonZombie* zombie = MakePoisonZombie(Vector(-200, -300, 0), "1");
	ASSERT_NE(zombie, nullptr);
	// The enemy stands 200 units along +x, which suits the near throw and is why the velocity
	// check below reads x.
	CAI_BaseNPC* enemy = SpawnGenericNPC(nullptr, zombie->GetAbsOrigin() + Vector(200, 0, 0));
	zombie->SetEnemy(enemy);
	zombie->m_flNextCrabThrowTime = 0.0f;
	ASSERT_EQ(zombie->RangeAttack1Conditions(0.9f, 200.0f), COND_CAN_RANGE_ATTACK1);

	animevent_t event{};
	event.event = CNPC_PoisonZombie::AE_ZOMBIE_POISON_PICKUP_CRAB;
	zombie->HandleAnimEvent(&event);
	// The count drops at the pickup, before the crab exists as an entity of its own.
	EXPECT_EQ(zombie->m_nCrabCount, 0);
	EXPECT_EQ(zombie->GetBodygroup(5), 1) << "the crab is in its hand";

	// Taken between the two events, so the difference is what the throw alone adds.
	const int before = CountEntitiesOfClass("npc_headcrab_poison");
	event.event = CNPC_PoisonZombie::AE_ZOMBIE_POISON_THROW_CRAB;
	zombie->HandleAnimEvent(&event);
	EXPECT_EQ(zombie->GetBodygroup(5), 0);
	ASSERT_EQ(CountEntitiesOfClass("npc_headcrab_poison"), before + 1);
	CBaseHeadcrab* thrown = nullptr;
	// The loop keeps the last match. The test places no other poison headcrab, so that is the
	// thrown one.
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "npc_headcrab_poison"); e;
		 e = gEntList.FindEntityByClassname(e, "npc_headcrab_poison"))
		thrown = dynamic_cast<CBaseHeadcrab*>(e);
	ASSERT_NE(thrown, nullptr);
	EXPECT_TRUE(thrown->IsMidJump());
	EXPECT_GT(thrown->GetAbsVelocity().x, 100.0f) << "towards the enemy";
	EXPECT_GE(zombie->m_flNextCrabThrowTime, PoisonTestNow() + 4.0f);
	EXPECT_LE(zombie->m_flNextCrabThrowTime, PoisonTestNow() + 10.0f);
}

TEST_F(PoisonZombieTest, DeathEjectsTheBackCrabsAndNeverMakesATorso)
{
	EXPECT_FLOAT_EQ(PoisonZombieEjectScale(true, 50.0f), 5.0f);
	EXPECT_FLOAT_EQ(PoisonZombieEjectScale(true, 8.0f), 2.0f);
	EXPECT_FLOAT_EQ(PoisonZombieEjectScale(false, 50.0f), 2.0f);

	CNPC_PoisonZombie* zombie = MakePoisonZombie(Vector(0, -300, 0));
	ASSERT_NE(zombie, nullptr);
	ASSERT_EQ(zombie->m_nCrabCount, 3);
	// Both counts are taken after the spawn, so the differences below come from the death alone.
	const int crabs = CountEntitiesOfClass("npc_headcrab_poison");
	const int gibs = CountEntitiesOfClass("raggib");
	CBaseEntity* world = GetWorldEntity();
	qv::LogCapture quiet;
	zombie->TakeDamage(CTakeDamageInfo(world, world, 150.0f, DMG_BLAST));
	EXPECT_LE(zombie->GetHealth(), 0);
	EXPECT_FALSE(zombie->IsTorso());
	// The crab on the head is not among these three; it shows up as the one ragdoll counted below.
	EXPECT_EQ(CountEntitiesOfClass("npc_headcrab_poison") - crabs, 3) << "the back crabs leap off";
	EXPECT_EQ(zombie->m_nCrabCount, 0);
	EXPECT_EQ(BackCrabsShown(zombie), 0);
	EXPECT_EQ(CountEntitiesOfClass("raggib") - gibs, 1) << "only the head crab's ragdoll: no legs, no torso";
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "npc_headcrab_poison"); e;
		 e = gEntList.FindEntityByClassname(e, "npc_headcrab_poison"))
	{
		auto* crab = dynamic_cast<CBlackHeadcrab*>(e);
		ASSERT_NE(crab, nullptr);
		EXPECT_EQ(crab->GetOwnerEntity(), zombie);
		EXPECT_GT(crab->GetAbsVelocity().z, 0.0f) << "flung upward";
	}
}

TEST_F(PoisonZombieTest, CreaturesKeepTheirStateAcrossASave)
{
	CNPC_PoisonZombie* zombie = MakePoisonZombie(Vector(0, -300, 0), "2");
	ASSERT_NE(zombie, nullptr);
	zombie->KeyValue("targetname", "carrier");
	const float nextThrow = zombie->m_flNextCrabThrowTime = PoisonTestNow() + 7.0f;
	bool crabs[3];
	// Which two positions are filled is random, so the flags are copied before the reload for
	// comparison.
	std::copy(std::begin(zombie->m_bCrabs), std::end(zombie->m_bCrabs), crabs);
	auto* buried = SpawnCreature<CBaseHeadcrab>("npc_headcrab", Vector(-200, 200, 0),
												{{"targetname", "buried"}, {"startburrowed", "1"}});
	ASSERT_NE(buried, nullptr);
	auto* leaper = SpawnCreature<CBaseHeadcrab>("npc_headcrab_fast", Vector(200, 200, 0), {{"targetname", "leaper"}});
	ASSERT_NE(leaper, nullptr);
	leaper->JumpAttack(false, leaper->GetAbsOrigin() + Vector(100, 0, 0));
	ASSERT_TRUE(leaper->IsMidJump());

	// The old pointers are not used past this point. Each creature is found again by its
	// targetname, which is why all three were given one.
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	auto* restored = dynamic_cast<CNPC_PoisonZombie*>(gEntList.FindEntityByName(nullptr, "carrier"));
	auto* restoredBuried = dynamic_cast<CBaseHeadcrab*>(gEntList.FindEntityByName(nullptr, "buried"));
	auto* restoredLeaper = dynamic_cast<CBaseHeadcrab*>(gEntList.FindEntityByName(nullptr, "leaper"));
	ASSERT_TRUE(restored && restoredBuried && restoredLeaper);
	EXPECT_EQ(restored->m_nCrabCount, 2);
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(restored->m_bCrabs[i], crabs[i]) << i;
	EXPECT_FLOAT_EQ(restored->m_flNextCrabThrowTime, nextThrow);
	EXPECT_NE(restored->m_pSlowBreathSound, nullptr) << "the breathing goes on";
	EXPECT_TRUE(restoredBuried->IsBurrowed());
	EXPECT_TRUE(restoredLeaper->IsMidJump());
	// Being in mid jump does not prove that the touch handler was restored, so the function
	// pointer is compared too.
	EXPECT_EQ(restoredLeaper->m_pfnTouch, static_cast<ENTITYFUNCPTR>(&CBaseHeadcrab::LeapTouch));
}
