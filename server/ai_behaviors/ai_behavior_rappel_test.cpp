// Rappelling: descent speeds, a slide down to touchdown, and a death on the cable.
#include <gtest/gtest.h>

#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_behavior_rappel.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "server/entry/takedamageinfo.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Gives each test a floor whose top lies at z 0, so an NPC's spawn height is also its drop.
class RappelTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
	// Finds the behavior by its dynamic type and gives null when the NPC has none. The tests use
	// the result unchecked, so they need an NPC class that carries it.
	static CAI_RappelBehavior* Rappel(CAI_BaseNPC* npc)
	{
		CAI_BehaviorBase** behaviors = npc->AccessBehaviors();
		for (int i = 0; i < npc->NumBehaviors(); ++i)
		{
			if (auto* rappel = dynamic_cast<CAI_RappelBehavior*>(behaviors[i]))
				return rappel;
		}
		return nullptr;
	}
	static int Count(const char* className)
	{
		int count = 0;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, className); e;
			 e = gEntList.FindEntityByClassname(e, className))
			++count;
		return count;
	}
};
} // namespace

TEST(RappelSpeed, SlowsDownOnlyOverTheLast240Units)
{
	const struct
	{
		// 24 is the greatest height that still gives the minimum (24 * 2.5 = 60), and 240 and 241
		// lie on either side of the switch to constant speed.
		float height;
		float speed;
	} cases[] = {{0, 60}, {24, 60}, {120, 300}, {240, 600}, {241, 600}, {1000, 600}};
	for (const auto& c : cases)
		EXPECT_FLOAT_EQ(CAI_RappelBehavior::DescentSpeed(c.height), c.speed) << c.height;
}

TEST_F(RappelTest, WaitingToRappelKeyDecidesWhetherTheBehaviorRuns)
{
	const struct
	{
		const char* value;
		bool waiting;
		bool runs;
	} cases[] = {{"1", true, true}, {"0", false, false}, {"7", true, true}};
	for (const auto& c : cases)
	{
		// The key is spelled with capitals here and without them in the other tests, so both
		// spellings are covered. The NPC stands on the floor, which shows that height plays no
		// part in the choice.
		CAI_BaseNPC* npc = SpawnGenericNPC("hanger", Vector(0, 0, 0), {{"WaitingToRappel", c.value}}, "npc_behavior_sample");
		EXPECT_EQ(Rappel(npc)->m_bWaitingToRappel, c.waiting) << c.value;
		EXPECT_EQ(Rappel(npc)->CanSelectSchedule(), c.runs) << c.value;
		UTIL_Remove(npc);
		RunTicks(1);
	}
}

TEST_F(RappelTest, ARappellerSlidesDownLandsAndWalksAway)
{
	CreateTestEntity("touchdown");
	CAI_BaseNPC* npc = SpawnGenericNPC("hanger", Vector(0, 0, 300), {{"waitingtorappel", "1"}, {"OnRappelTouchdown", "touchdown,Kill,,0,-1"}},
									   "npc_behavior_sample");
	qv::LogCapture quiet; // the sample model has no rappel sequences
	RunTicks(30);
	EXPECT_GT(npc->GetAbsOrigin().z, 290.0f) << "it hangs until told to begin";
	npc->AcceptInput("BeginRappel", nullptr, nullptr, variant_t(), 0);
	CAI_RappelBehavior* rappel = Rappel(npc);
	// By the speed rule, a 300-unit drop takes about 1.4 seconds: 0.1 at full speed, 0.9 slowing
	// down to 24 units, and 0.4 at the minimum. The 600 ticks, 9 seconds, are only an upper bound.
	for (int tick = 0; tick < 600 && !rappel->m_bOnGround; ++tick)
		RunTicks(1);
	ASSERT_TRUE(rappel->m_bOnGround);
	EXPECT_LT(npc->GetAbsOrigin().z, 1.0f);
	EXPECT_FALSE(npc->GetFlags() & 0x400);
	// Leaves time for the output to reach its target and for the Kill to take effect.
	RunTicks(2);
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "touchdown"), nullptr) << "OnRappelTouchdown did not fire";
	EXPECT_EQ(Count("rope_anchor"), 1) << "no zipline on this model, yet the anchor drops a rope";
	EXPECT_EQ(Count("keyframe_rope"), 1);

	const Vector landed = npc->GetAbsOrigin();
	// 4.5 seconds outlast the anchor, which lives 0.2 seconds before it falls and 3 more before it
	// is removed.
	RunTicks(300);
	EXPECT_GT((npc->GetAbsOrigin() - landed).Length2D(), 60.0f) << "it walks away from the landing spot";
	EXPECT_EQ(Count("rope_anchor"), 0) << "the dropped rope is gone after a few seconds";
	EXPECT_EQ(Count("keyframe_rope"), 0);
	EXPECT_FALSE(rappel->CanSelectSchedule());
}

TEST_F(RappelTest, ARappellerKilledOnTheCableDropsItsRope)
{
	CAI_BaseNPC* npc = SpawnGenericNPC("hanger", Vector(0, 0, 600), {{"waitingtorappel", "1"}}, "npc_behavior_sample");
	CBaseEntity* shooter = CreateTestEntity("shooter");
	qv::LogCapture quiet;
	RunTicks(5);
	npc->AcceptInput("BeginRappel", nullptr, nullptr, variant_t(), 0);
	// After 0.3 seconds at 600 units per second the NPC has dropped about 180 of its 600 units, so
	// it is killed well above the floor.
	RunTicks(20);
	CAI_RappelBehavior* rappel = Rappel(npc);
	ASSERT_FALSE(rappel->m_bOnGround);
	// The sample model has no "zipline" attachment, so a stand-in entity plays the cable.
	CBaseEntity* cable = CreateTestEntity("cable");
	// CleanupOnDeath cuts only when this handle is set; left empty, no rope would drop.
	rappel->m_hLine = cable;
	npc->TakeDamage(CTakeDamageInfo(shooter, shooter, 1000.0f, DMG_BULLET));
	RunTicks(1);
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "cable"), nullptr) << "the cable is cut";
	EXPECT_EQ(Count("rope_anchor"), 1);
	EXPECT_EQ(Count("keyframe_rope"), 1);
	// With the tick above this makes 3.015 seconds, just short of the anchor's 3.2; the next 30
	// ticks pass it.
	RunTicks(200); // 3 s
	EXPECT_EQ(Count("rope_anchor"), 1) << "still falling";
	RunTicks(30); // 3.45 s
	EXPECT_EQ(Count("rope_anchor"), 0);
	EXPECT_EQ(Count("keyframe_rope"), 0);
}

TEST_F(RappelTest, ARappellerFiringDownSetsItsWeaponToTheAttackActivity)
{
	AddAITestGameFolder();
	CAI_BaseNPC* npc = SpawnGenericNPC("hanger", Vector(0, 0, 400),
									   {{"waitingtorappel", "1"}, {"additionalequipment", "weapon_testgun"}},
									   "npc_behavior_sample");
	// The target is 400 units below the start, so the 36-unit height condition holds for most of
	// the slide.
	CAI_BaseNPC* enemy = SpawnGenericNPC("target", Vector(300, 0, 0), {}, "npc_behavior_sample");
	npc->AddEntityRelationship(enemy, 1, 0); // hates it
	npc->CapabilitiesAdd(bits_CAP_WEAPON_RANGE_ATTACK1); // the sample's range attack comes from its weapon
	qv::LogCapture quiet;
	RunTicks(5);
	CBaseCombatWeapon* weapon = npc->GetActiveWeapon();
	ASSERT_NE(weapon, nullptr);
	const int firing = npc->Weapon_TranslateActivity(ACT_RANGE_ATTACK1);
	npc->AcceptInput("BeginRappel", nullptr, nullptr, variant_t(), 0);
	bool fired = false;
	for (int tick = 0; tick < 300 && !Rappel(npc)->m_bOnGround && !fired; ++tick)
	{
		// Set again before every tick, so the test doesn't hang on the NPC's own choice of enemy.
		npc->SetEnemy(enemy);
		RunTicks(1);
		fired = weapon->GetActivity() == firing;
	}
	EXPECT_TRUE(fired) << "hanging above its enemy, it fires down";
}
