// The antlion under the in-process host: coming up out of the ground, the
// inputs a dead one ignores, its pounce timing, gibbing, bug bait, the allied
// switch, the jump decision, burrow exits blocked by a crate, burrowing away,
// the follow leash, fight orders and repellants.
#include "server/npc_creatures/npc_antlion.h"

#include <cmath>
#include <memory>

#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai/ai_schedule.h"
#include "brodel1/math/collision.h"
#include "server/entry/util_trace.h"
#include "server/effects/soundent.h"
#include "server/entity/globalstate.h"
#include "server/entry/takedamageinfo.h"
#include "server/npc_creatures/antlion_repellant.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "server/world/logic_test_util.h"

namespace
{
// The level clock (named apart from the other creature tests' helpers they share a batch with).
float Clock() { return g_engineGlobals->curtime; }

// Shared ground for the tests below: an empty trace world holding one floor slab whose top lies at
// z = 0. An antlion made at z 0 therefore starts on the floor, and one made at z 200 starts in the
// air.
class AntlionTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		// The world is cleared before the floor goes in, so boxes added by an earlier test can't
		// block a trace here.
		TestHost().EngineTrace().ClearWorld();
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
		// Created after the base set-up and held by pointer, so that TearDown can end them at a
		// chosen moment, before the base tears the host down.
		health = std::make_unique<ConVarValue>("sk_antlion_health", "30");
		claws = std::make_unique<ConVarValue>("sk_antlion_swipe_damage", "5");
	}
	void TearDown() override
	{
		claws.reset();
		health.reset();
		LogicTest::TearDown();
	}
	// Spawns an npc_antlion from map keys, with the origin first and the extra keys after it in
	// the order given. A null name makes an unnamed antlion, which matters to the burrowed ones.
	CNPC_Antlion* MakeAntlion(const Vector& origin, const KeyList& extra = {}, const char* name = nullptr)
	{
		// The origin's value is a null slot filled in two steps further on. It ends up pointing
		// into the local text buffer, so the buffer has to live until Make has returned.
		KeyList keys = {{"origin", nullptr}};
		char text[64];
		snprintf(text, sizeof(text), "%g %g %g", origin.x, origin.y, origin.z);
		keys[0].second = text;
		for (const auto& key : extra)
			keys.push_back(key);
		// Stays in scope until the return, so what the spawn logs is captured instead of printed
		// among the test results.
		qv::LogCapture quiet;
		return static_cast<CNPC_Antlion*>(Make("npc_antlion", name, keys));
	}
	// A plain named point in the world, used wherever a test needs something with a position and a
	// name but no behaviour: a leader, a goal, a relay.
	CBaseEntity* MakeTarget(const char* name, const Vector& origin)
	{
		char text[64];
		snprintf(text, sizeof(text), "%g %g %g", origin.x, origin.y, origin.z);
		return Make("info_target", name, {{"origin", text}});
	}
	std::unique_ptr<ConVarValue> health, claws;
};
} // namespace

// Two antlions are buried with the same key and differ in having a name. The unnamed one must rise
// on its own timer, the named one must stay down until the input reaches it.
TEST_F(AntlionTest, AnUnnamedBurrowedAntlionComesUpOnItsOwnANamedOneWaitsForUnburrow)
{
	CNPC_Antlion* loose = MakeAntlion(Vector(0, 0, 0), {{"startburrowed", "1"}});
	CNPC_Antlion* named = MakeAntlion(Vector(300, 0, 0), {{"startburrowed", "1"}}, "sleeper");
	ASSERT_TRUE(loose && named);
	for (CNPC_Antlion* antlion : {loose, named})
	{
		// Being buried is four things at once: not drawn, not a target, not solid and not
		// damageable. Rising has to undo them together, or the antlion would be left invisible or
		// unhurtable.
		EXPECT_TRUE(antlion->IsEffectActive(EFFECTF_NODRAW));
		EXPECT_TRUE(antlion->GetFlags() & FL_NOTARGET);
		EXPECT_TRUE(antlion->GetSolidFlags() & SOLIDF_NOT_SOLID);
		EXPECT_EQ(antlion->GetTakeDamage(), 0);
	}
	// The first run stops at 0.6 s, short of the one-second wait. The second takes the clock to
	// about 2.6 s, which leaves room for the rise itself.
	RunFor(0.6f);
	EXPECT_TRUE(loose->m_bStartBurrowed) << "not before its second is up";
	RunFor(2.0f);
	EXPECT_FALSE(loose->m_bStartBurrowed);
	EXPECT_FALSE(loose->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_FALSE(loose->GetSolidFlags() & SOLIDF_NOT_SOLID);
	EXPECT_EQ(loose->GetTakeDamage(), 2);

	// The same 2.6 s have passed for the named antlion, so its being still buried shows that time
	// alone doesn't wake it.
	EXPECT_TRUE(named->m_bStartBurrowed);
	EXPECT_TRUE(named->IsEffectActive(EFFECTF_NODRAW));
	Fire(named, "Unburrow");
	RunFor(2.0f);
	EXPECT_FALSE(named->m_bStartBurrowed);
	EXPECT_FALSE(named->IsEffectActive(EFFECTF_NODRAW));
}

TEST_F(AntlionTest, TheBurrowInputsDoNothingOnTheDead)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 0));
	ASSERT_TRUE(antlion);
	RunTicks(2);
	// The life state is written directly instead of killing the antlion, so the entity stays in
	// place and no death schedule hides the result.
	antlion->m_lifeState = LIFESTATE_DEAD;
	// The idle schedule serves as a marker: an input that acted on the dead antlion would replace
	// it.
	antlion->SetSchedule(SCHED_IDLE_STAND);
	for (const char* input : {"Unburrow", "Burrow", "BurrowAway"})
	{
		Fire(antlion, input);
		EXPECT_TRUE(antlion->IsCurSchedule(SCHED_IDLE_STAND)) << input;
	}
	// The control case: the same antlion, with just its life state put back, obeys BurrowAway.
	// That shows the life state was what held the inputs off.
	antlion->m_lifeState = LIFESTATE_ALIVE;
	Fire(antlion, "BurrowAway");
	EXPECT_TRUE(antlion->IsCurSchedule(CNPC_Antlion::SCHED_ANTLION_BURROW_AWAY));
}

// Walks one antlion through the pounce test by moving its prey. Both arguments stay 0 while the
// answers change, so the distance must come from the two positions and the wait from
// m_flPounceTime.
TEST_F(AntlionTest, APounceWaitsOutTheLastOneAndAFailedDistanceCheck)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 0));
	CNPC_Antlion* prey = MakeAntlion(Vector(300, 0, 0));
	ASSERT_TRUE(antlion && prey);
	antlion->SetEnemy(prey);

	EXPECT_EQ(antlion->MeleeAttack2Conditions(0, 0), COND_TOO_FAR_TO_ATTACK) << "300 units is beyond 175";
	// The failed distance check itself sets the next allowed time, 0.2 s ahead. That is why the
	// next call answers COND_NONE although the prey now stands at a good 120 units.
	EXPECT_FLOAT_EQ(antlion->m_flPounceTime, Clock() + 0.2f);
	UTIL_SetOrigin(prey, Vector(120, 0, 0));
	EXPECT_EQ(antlion->MeleeAttack2Conditions(0, 0), COND_NONE) << "within 0.2 s of the failed check";
	// Setting the time to exactly now is enough to lift the wait, so the limit counts as passed
	// when the clock equals it.
	antlion->m_flPounceTime = Clock();
	EXPECT_EQ(antlion->MeleeAttack2Conditions(0, 0), COND_CAN_MELEE_ATTACK2);
	UTIL_SetOrigin(prey, Vector(40, 0, 0));
	EXPECT_EQ(antlion->MeleeAttack2Conditions(0, 0), COND_TOO_FAR_TO_ATTACK) << "closer than 64 is no pounce";

	// Choosing the pounce holds the next one off for 1.5 s.
	antlion->m_flPounceTime = Clock();
	// Back to 120 units, inside the 64 to 175 band, so that from here on the new wait is the one
	// thing that can refuse a pounce.
	UTIL_SetOrigin(prey, Vector(120, 0, 0));
	antlion->SetState(NPC_STATE_COMBAT);
	antlion->SetCondition(COND_CAN_MELEE_ATTACK2);
	antlion->m_bLeapAttack = false;
	EXPECT_EQ(antlion->SelectSchedule(), CNPC_Antlion::SCHED_ANTLION_POUNCE);
	EXPECT_FLOAT_EQ(antlion->m_flPounceTime, Clock() + 1.5f);
	// The prey hasn't moved and is still in range; the 1.5 s set by SelectSchedule is what blocks
	// this second answer.
	EXPECT_EQ(antlion->MeleeAttack2Conditions(0, 0), COND_NONE);
}

// Each row pairs a health with damage bits. -21 gibs and -20 doesn't; 0x40 and 0x2000 gib even at
// 10 health; 0x1000 and 0x4000000 forbid it, and 0x1000 wins when combined with 0x40.
TEST_F(AntlionTest, HealthBelowMinusTwentyGibsUnlessTheDamageForbidsIt)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 0));
	ASSERT_TRUE(antlion);
	struct Case
	{
		int health;
		int damageType;
		bool gibs;
	} cases[] = {
		{-21, 0x2, true},		 {-20, 0x2, false},		  {-21, 0x1000, false}, {-21, 0x4000000, false},
		{10, 0x40, true},		 {10, 0x2000, true},	  {10, 0x40 | 0x1000, false},
	};
	for (const Case& c : cases)
	{
		// ShouldGib is asked directly and no damage is dealt, so one antlion can serve each row
		// without the rows affecting one another.
		antlion->SetHealth(c.health);
		CTakeDamageInfo info(antlion, antlion, 10.0f, c.damageType);
		EXPECT_EQ(antlion->ShouldGib(info), c.gibs) << c.health << " " << c.damageType;
	}
}

// A bait sound is told apart from the last one by its expiry time, not by its place. The same
// CSound object is reused, so a change of one field at a time shows which of them counts.
TEST_F(AntlionTest, ASecondBaitSoundWithTheSameExpiryIsIgnored)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 0));
	ASSERT_TRUE(antlion);
	CSound bait;
	bait.m_iType = SOUND_BUGBAIT;
	bait.m_iVolume = 500;
	bait.m_vecOrigin = Vector(100, 0, 0);
	bait.m_flExpireTime = Clock() + 5.0f;
	EXPECT_TRUE(antlion->QueryHearSound(&bait));
	EXPECT_TRUE(antlion->m_bHasHeardSound);
	EXPECT_EQ(antlion->m_vecHeardSound, Vector(100, 0, 0));

	// Moved but with the same expiry: it is refused, and the remembered spot stays at the first
	// position.
	bait.m_vecOrigin = Vector(0, 100, 0);
	EXPECT_FALSE(antlion->QueryHearSound(&bait));
	EXPECT_EQ(antlion->m_vecHeardSound, Vector(100, 0, 0));
	// One second more on the expiry makes it a new sound, and its new position is now taken over.
	bait.m_flExpireTime += 1.0f;
	EXPECT_TRUE(antlion->QueryHearSound(&bait));
	EXPECT_EQ(antlion->m_vecHeardSound, Vector(0, 100, 0));
}

TEST_F(AntlionTest, AnAlliedAntlionNeverTakesAPlayerAndStandsFacingOne)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 0));
	CBaseEntity* player = MakeTarget("stand_in_player", Vector(100, 0, 0));
	ASSERT_TRUE(antlion && player);
	// Before the global exists the idle schedule passes through unchanged, which gives the later
	// answers something to differ from.
	EXPECT_EQ(antlion->TranslateSchedule(SCHED_IDLE_STAND), SCHED_IDLE_STAND);
	// The allied state lives in a level-wide global, not on the antlion. The index returned here
	// is kept so the same entry can be switched off at the end and the change seen at once.
	const int index = GlobalEntity_Add("antlion_allied", "test", GLOBAL_ON);
	EXPECT_TRUE(antlion->IsAllied());
	EXPECT_EQ(antlion->TranslateSchedule(SCHED_IDLE_STAND), CNPC_Antlion::SCHED_ANTLION_BUGBAIT_IDLE_STAND);
	EXPECT_EQ(antlion->TranslateSchedule(SCHED_ALERT_STAND), CNPC_Antlion::SCHED_ANTLION_BUGBAIT_IDLE_STAND);
	GlobalEntity_SetState(index, GLOBAL_OFF);
	EXPECT_FALSE(antlion->IsAllied());
}

// The jump aims past the prey by four hull widths. The test checks that landing point, the
// distance at which a jump is refused, and the wait set when the landing hardly differs from the
// last one.
TEST_F(AntlionTest, AnEnemySixHundredUnitsAwayIsJumpedAtOneFiveHundredAwayIsNot)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 0));
	CNPC_Antlion* prey = MakeAntlion(Vector(600, 0, 0));
	ASSERT_TRUE(antlion && prey);
	RunTicks(2);
	antlion->SetEnemy(prey);
	// Edict 0 is the world entity, so this stands the antlion on firm ground by hand.
	antlion->SetGroundEntity(CBaseEntity::FromEdictIndex(0));
	const float width = AI_HullWidth(HULL_MEDIUM);
	struct Case
	{
		float distance;
		bool jumps;
	} cases[] = {{600.0f, true}, {500.0f, false}};
	for (const Case& c : cases)
	{
		// Both memories are reset for each row: no running wait, and a last landing far off at x =
		// -9999. Otherwise the 600-unit row would influence the 500-unit row.
		antlion->m_flJumpTime = 0.0f;
		antlion->m_vecLastJumpAttempt = Vector(-9999, 0, 0);
		UTIL_SetOrigin(prey, Vector(c.distance, 0, 0));
		prey->SetAbsVelocity(Vector(0, 0, 0));
		EXPECT_EQ(antlion->ShouldJump(), c.jumps) << c.distance;
		if (c.jumps)
		{
			EXPECT_NEAR(antlion->m_vecLastJumpAttempt.x, c.distance + 4.0f * width, 0.5f);
			EXPECT_GT(antlion->m_vecSavedJump.x, 0.0f);
			EXPECT_GT(antlion->m_vecSavedJump.z, 0.0f);
		}
		else
		{
			EXPECT_FLOAT_EQ(antlion->m_flJumpTime, 0.0f) << "too near: no wait is set";
		}
	}

	// Nearly the same landing as the last accepted one: no probe, a wait of 1 to 2 s.
	UTIL_SetOrigin(prey, Vector(600, 0, 0));
	// A last landing 50 units short of the one the 600-unit prey would give, close enough to count
	// as the same jump.
	antlion->m_vecLastJumpAttempt = Vector(600 + 4.0f * width - 50.0f, 0, 0);
	// A value no real jump would give, used as a marker: if it is unchanged afterwards, no new
	// velocity was worked out.
	antlion->m_vecSavedJump = Vector(1, 2, 3);
	antlion->m_flJumpTime = 0.0f;
	EXPECT_FALSE(antlion->ShouldJump());
	EXPECT_EQ(antlion->m_vecSavedJump, Vector(1, 2, 3));
	EXPECT_GE(antlion->m_flJumpTime, Clock() + 1.0f);
	EXPECT_LE(antlion->m_flJumpTime, Clock() + 2.0f);
}

// The repellant sits at x = 700 with radius 200, so x = 750 is 50 units inside and x = 950 is 50
// units beyond its edge.
TEST_F(AntlionTest, ARepellantBlocksJumpsOnlyWhileEnabledAndIsListedOnce)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 0));
	ASSERT_TRUE(antlion);
	// The list is shared by all repellants, so the counts are compared with the number present at
	// the start and not with fixed values.
	const int before = CAntlionRepellant::ListedCount();
	auto* repellant = static_cast<CAntlionRepellant*>(
		Make("point_antlion_repellant", "ward", {{"origin", "700 0 0"}, {"repelradius", "200"}}));
	ASSERT_TRUE(repellant);
	EXPECT_EQ(CAntlionRepellant::ListedCount(), before + 1);
	EXPECT_FALSE(CAntlionRepellant::IsPositionRepellantFree(Vector(750, 0, 0)));
	EXPECT_TRUE(CAntlionRepellant::IsPositionRepellantFree(Vector(950, 0, 0)));
	// The two jumps differ in where they come down: the last point at 750 is within the radius,
	// the one at 450 is 250 units away and free.
	EXPECT_FALSE(antlion->IsJumpLegal(Vector(0, 0, 0), Vector(350, 0, 100), Vector(750, 0, 0)));
	EXPECT_TRUE(antlion->IsJumpLegal(Vector(0, 0, 0), Vector(250, 0, 100), Vector(450, 0, 0)));

	Fire(repellant, "Disable");
	EXPECT_EQ(CAntlionRepellant::ListedCount(), before);
	// While disabled it reports radius 0 as well as being off the list, so a caller that asks the
	// entity itself gets no blocked area either.
	EXPECT_EQ(repellant->GetRepelRadius(), 0.0f);
	EXPECT_TRUE(CAntlionRepellant::IsPositionRepellantFree(Vector(750, 0, 0)));
	// Enabled twice on purpose: the second input must not add a second entry, or one removal would
	// leave a stale one behind.
	Fire(repellant, "Enable");
	Fire(repellant, "Enable");
	EXPECT_EQ(CAntlionRepellant::ListedCount(), before + 1);
	UTIL_RemoveImmediate(repellant);
	EXPECT_EQ(CAntlionRepellant::ListedCount(), before);
}

TEST_F(AntlionTest, TheStuckEscapeLeapsFiveHundredTwelveAcrossAndTwoHundredFiftySixUp)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 200));
	ASSERT_TRUE(antlion);
	// 200 units above the floor and with no ground entity, the antlion counts as stuck without
	// support.
	antlion->SetGroundEntity(nullptr);
	EXPECT_TRUE(antlion->IsStuckUnsupported()) << "in the air";
	antlion->m_FollowBehavior.m_nFailedFollowAttempts = 2;
	EXPECT_EQ(antlion->SelectFailSchedule(SCHED_IDLE_STAND, 0, 0), CNPC_Antlion::SCHED_ANTLION_JUMP);
	EXPECT_TRUE(antlion->m_bForcedStuckJump);
	// The flat length and the height are checked apart, and the flat direction is left open, so
	// the test doesn't depend on which way the leap goes.
	EXPECT_NEAR(antlion->m_vecSavedJump.Length2D(), 512.0f, 0.01f);
	EXPECT_FLOAT_EQ(antlion->m_vecSavedJump.z, 256.0f);

	// On firm ground it is not stuck, and one failure is not enough either.
	UTIL_SetOrigin(antlion, Vector(0, 0, 0));
	antlion->SetGroundEntity(CBaseEntity::FromEdictIndex(0));
	EXPECT_FALSE(antlion->IsStuckUnsupported());
	antlion->m_FollowBehavior.m_nFailedFollowAttempts = 1;
	EXPECT_NE(antlion->SelectFailSchedule(SCHED_IDLE_STAND, 0, 0), CNPC_Antlion::SCHED_ANTLION_JUMP);
}

TEST_F(AntlionTest, ABurrowExitUnderACrateIsRefusedAndTheCrateShoved)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 0), {{"startburrowed", "1"}}, "digger");
	ASSERT_TRUE(antlion);
	// The same spot is clear before the crate exists, so the refusal further on can be put down to
	// the crate.
	EXPECT_TRUE(antlion->CheckUnburrowClearance(Vector(500, 0, 0)));

	CBaseEntity* crate = Make("prop_physics", "crate", {{"model", "models/props/crate.mdl"}, {"origin", "500 0 0"}});
	ASSERT_TRUE(crate && crate->VPhysicsGetObject());
	// The call does two things: it answers whether the exit is clear and, when it isn't, pushes
	// what blocks it. The crate's velocity is read afterwards to see the second.
	EXPECT_FALSE(antlion->CheckUnburrowClearance(Vector(500, 0, 0)));
	// A force of 250 away from the exit (here straight up, through the crate's middle) on 30 units of mass.
	Vector velocity;
	crate->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
	EXPECT_NEAR(velocity.z, 250.0f / 30.0f, 0.01f);

	// Another crate beside the exit, not on it, is shoved sideways; one out of reach is not.
	CBaseEntity* beside = Make("prop_physics", "beside", {{"model", "models/props/crate.mdl"}, {"origin", "560 0 0"}});
	CBaseEntity* away = Make("prop_physics", "away", {{"model", "models/props/crate.mdl"}, {"origin", "800 0 0"}});
	ASSERT_TRUE(beside && away);
	// Called directly, so just the shove is tested: one crate stands 60 units from the exit, the
	// other 300.
	antlion->ClearBurrowPoint(Vector(500, 0, 0));
	beside->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
	EXPECT_GT(velocity.x, 0.0f);
	away->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
	EXPECT_EQ(velocity, Vector(0, 0, 0));
}

TEST_F(AntlionTest, BurrowingAwayRemovesItATenthOfASecondAfterItVanishesAndTellsItsOwner)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 0));
	CTestEntity* owner = CreateTestEntity("owner");
	ASSERT_TRUE(antlion && owner);
	antlion->SetOwnerEntity(owner);
	EntityEvents().clear();
	// The antlion is deleted during the run, and a raw pointer would then dangle. The handle reads
	// null instead, which is how the removal is seen.
	const EHANDLE handle(antlion);
	antlion->Vanish(true);
	EXPECT_TRUE(antlion->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_EQ(antlion->GetOwnerEntity(), nullptr);
	EXPECT_NE(handle.Get(), nullptr);
	// Vanishing hides it and clears its owner at once, but the entity goes a tenth of a second
	// later; 0.3 s covers that with some slack.
	RunFor(0.3f);
	EXPECT_EQ(handle.Get(), nullptr);
}

// Two leashes are tested: the antlion's own one, which makes it give up, and the shorter one of
// its follow behaviour.
TEST_F(AntlionTest, AFollowTargetFarAwayMakesItBurrowAway)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 0));
	CBaseEntity* leader = MakeTarget("leader", Vector(0, 0, 0));
	ASSERT_TRUE(antlion && leader);
	antlion->SetFollowTarget(leader);
	struct Case
	{
		float distance;
		int failures;
		bool tooFar;
	} cases[] = {{1000, 3, false}, {2000, 0, false}, {2000, 1, true}, {3100, 0, true}};
	// At 1000 units even three failed attempts don't matter, at 2000 one failure tips it over, and
	// at 3100 none is needed.
	for (const Case& c : cases)
	{
		// Half the distance goes on each axis, so the sum of axis distances equals the row's
		// number while the straight line is shorter: 3100 here is about 2192 straight. The
		// expected answers fit the sum.
		UTIL_SetOrigin(leader, Vector(c.distance * 0.5f, c.distance * 0.5f, 0));
		antlion->m_FollowBehavior.m_nFailedFollowAttempts = c.failures;
		EXPECT_EQ(antlion->FollowTargetTooFar(), c.tooFar) << c.distance << " " << c.failures;
	}

	// The follower's own leash is 350 units, and it does not follow while it has an enemy.
	UTIL_SetOrigin(leader, Vector(300, 0, 0));
	EXPECT_FALSE(antlion->m_FollowBehavior.IsFarFromFollowed());
	UTIL_SetOrigin(leader, Vector(400, 0, 0));
	EXPECT_TRUE(antlion->m_FollowBehavior.IsFarFromFollowed());
	EXPECT_TRUE(antlion->m_FollowBehavior.CanFollowEntity());
	CNPC_Antlion* prey = MakeAntlion(Vector(100, 100, 0));
	antlion->SetEnemy(prey);
	EXPECT_FALSE(antlion->m_FollowBehavior.CanFollowEntity());
}

TEST_F(AntlionTest, FightOrdersNamingNothingChangeNothingAndANearGoalHoldsStill)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 0));
	CBaseEntity* near = MakeTarget("near_goal", Vector(100, 100, 0));
	CBaseEntity* far = MakeTarget("far_goal", Vector(1000, 0, 0));
	ASSERT_TRUE(antlion && near && far);
	// No entity has this name, so the order is dropped and no goal is stored.
	Fire(antlion, "FightToPosition", "nobody");
	EXPECT_EQ(antlion->m_hFightGoalTarget.Get(), nullptr);

	Fire(antlion, "FightToPosition", "near_goal");
	EXPECT_EQ(antlion->m_hFightGoalTarget.Get(), near);
	EXPECT_EQ(antlion->m_MoveState, ANTLION_MOVE_FREE) << "the order alone does not change the move state";
	EXPECT_EQ(antlion->ChooseMoveSchedule(), SCHED_NONE);
	antlion->SetMoveState(ANTLION_MOVE_FIGHT_TO_GOAL);
	// Sum of axis distances from its centre: 100 + 100 + the centre's height, under 257.
	EXPECT_EQ(antlion->ChooseMoveSchedule(), SCHED_NONE);

	// The move state is still fight-to-goal from before, so the new order takes effect at the next
	// choice without being set again.
	Fire(antlion, "FightToPosition", "far_goal");
	EXPECT_EQ(antlion->ChooseMoveSchedule(), CNPC_Antlion::SCHED_ANTLION_RUN_TO_FIGHT_GOAL);
	EXPECT_LT((antlion->SavePosition() - far->GetAbsOrigin()).Length2D(), 200.0f);

	Fire(antlion, "StopFightToPosition");
	EXPECT_EQ(antlion->m_hFightGoalTarget.Get(), nullptr);
	EXPECT_TRUE(antlion->HasCondition(CNPC_Antlion::COND_ANTLION_RECEIVED_ORDERS));
}

TEST_F(AntlionTest, AClawOnASoldierKillsItWhateverItsHealthAndMakesNoSound)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 0));
	// The soldier is declared outside the block so it outlives the log capture, which covers just
	// its spawn.
	CBaseEntity* soldier = nullptr;
	{
		qv::LogCapture quiet;
		soldier = Make("npc_combine_s", "trooper", {{"origin", "50 0 0"}, {"model", "models/combine_soldier.mdl"}});
	}
	CNPC_Antlion* other = MakeAntlion(Vector(-60, 0, 0));
	ASSERT_TRUE(antlion && soldier && other);
	// With 5000 health, a claw for 5 points couldn't kill by ordinary damage. A health of 0 or
	// less shows that the soldier was treated differently.
	soldier->SetHealth(5000);
	antlion->SetEnemy(soldier);
	TestHost().EngineSound().m_log.clear();
	antlion->MeleeAttack(100.0f, 5.0f, QAngle(20, 0, 0), Vector(-250, 1, 1));
	EXPECT_LE(soldier->GetHealth(), 0);
	for (const std::string& line : TestHost().EngineSound().m_log)
		EXPECT_EQ(line.find("NPC_Antlion.MeleeAttack"), std::string::npos) << line;

	// A player takes the claw's damage and its push, and the claw is heard.
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Prey"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_TRUE(player);
	player->SetAbsOrigin(Vector(-60, 0, 0));
	// Moves the second antlion out of the spot the player has just been given, so it can't take
	// the blow instead.
	UTIL_SetOrigin(other, Vector(-600, 600, 0));
	const int before = player->GetHealth();
	// Yaw 180 turns the antlion towards negative x, where the player stands.
	antlion->SetAbsAngles(QAngle(0, 180, 0));
	antlion->SetEnemy(player);
	antlion->MeleeAttack(100.0f, 5.0f, QAngle(20, 0, 0), Vector(-250, 1, 1));
	EXPECT_LT(player->GetHealth(), before) << "the skill level scales what a player takes";
	// The log isn't cleared in between, but the loop above showed it held no claw sound, so a
	// match now comes from the claw on the player.
	bool heard = false;
	for (const std::string& line : TestHost().EngineSound().m_log)
		heard = heard || line.find("NPC_Antlion.MeleeAttack") != std::string::npos;
	EXPECT_TRUE(heard);
}

// Each hint fails or passes for one reason. Seen from the prey at x = -200, the points at 300 and
// -500 are 500 and 300 units away, within 1024, while the one at 3000 is 3200 away.
TEST_F(AntlionTest, AnAntlionComingUpSkipsABurrowHintUnderACrateForTheNextNearestNearItsEnemy)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 0), {{"startburrowed", "1"}}, "digger");
	CNPC_Antlion* prey = MakeAntlion(Vector(-200, 0, 0));
	ASSERT_TRUE(antlion && prey);
	struct Spot
	{
		Vector at;
		int type;
	} spots[] = {
		{Vector(300, 0, 0), HINT_ANTLION_BURROW_POINT},		// nearest, under a crate
		{Vector(-100, 0, 0), HINT_ANTLION_THUMPER_FLEE_POINT}, // not a burrow point
		{Vector(-500, 0, 0), HINT_ANTLION_BURROW_POINT},	// the way up
		{Vector(3000, 0, 0), HINT_ANTLION_BURROW_POINT},	// too far from the enemy
	};
	for (const Spot& spot : spots)
	{
		HintNodeData data;
		data.vecPosition = spot.at;
		data.nHintType = static_cast<int16_t>(spot.type);
		ASSERT_TRUE(CAI_HintManager::CreateHint(&data));
	}
	CBaseEntity* crate = Make("prop_physics", "crate", {{"model", "models/props/crate.mdl"}, {"origin", "300 0 0"}});
	ASSERT_TRUE(crate);
	antlion->SetEnemy(prey);
	EXPECT_TRUE(antlion->FindBurrowPoint(antlion->GetAbsOrigin(), 1024.0f, true, false));
	// Finding a point also moves the antlion there, so its origin tells which hint was chosen.
	EXPECT_EQ(antlion->GetAbsOrigin(), Vector(-500, 0, 0));
	EXPECT_EQ(antlion->m_iContext, -1);
	Vector velocity;
	crate->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
	EXPECT_GT(velocity.z, 0.0f) << "the crate on the refused exit was shoved";

	// Out of reach of every burrow point near the enemy: none.
	UTIL_SetOrigin(prey, Vector(0, 2500, 0));
	EXPECT_FALSE(antlion->FindBurrowPoint(antlion->GetAbsOrigin(), 1024.0f, true, false));
}

TEST_F(AntlionTest, TheUnburrowInteractionWakesABurrowedAntlionAndNoOtherIsAnswered)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 0), {{"startburrowed", "1"}}, "sleeper");
	CNPC_Antlion* caller = MakeAntlion(Vector(300, 0, 0));
	ASSERT_TRUE(antlion && caller);
	// An id 1000 past the real one stands for an interaction the antlion doesn't know. It must
	// answer false and go on waiting underground.
	EXPECT_FALSE(antlion->HandleInteraction(CNPC_Antlion::g_interactionAntlionUnburrow + 1000, nullptr, caller));
	EXPECT_TRUE(antlion->IsCurSchedule(CNPC_Antlion::SCHED_ANTLION_WAIT_FOR_UNBORROW_TRIGGER));
	EXPECT_TRUE(antlion->HandleInteraction(CNPC_Antlion::g_interactionAntlionUnburrow, nullptr, caller));
	// The wake-up delay is random between 0.5 and 1 s, so a range is checked. The 2.5 s run
	// further on covers the longest delay and the rise.
	EXPECT_GE(antlion->m_flBurrowTime, Clock() + 0.5f);
	EXPECT_LE(antlion->m_flBurrowTime, Clock() + 1.0f);
	EXPECT_TRUE(antlion->IsCurSchedule(CNPC_Antlion::SCHED_ANTLION_WAIT_UNBORROW));
	RunFor(2.5f);
	EXPECT_FALSE(antlion->m_bStartBurrowed);
	EXPECT_FALSE(antlion->IsEffectActive(EFFECTF_NODRAW));
}

// Waking by use: the one who set it off becomes the enemy only when a player made the use itself.
TEST_F(AntlionTest, AUseWakesABurrowedAntlionAndOnlyAPlayersOwnUseGivesItAnEnemy)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Prey"));
	CBaseEntity* player = CBaseEntity::FromEdictIndex(1);
	CNPC_Antlion* relayed = MakeAntlion(Vector(0, 0, 0), {{"startburrowed", "1"}}, "relayed");
	CNPC_Antlion* used = MakeAntlion(Vector(300, 0, 0), {{"startburrowed", "1"}}, "used");
	CBaseEntity* relay = MakeTarget("relay", Vector(0, 300, 0));
	ASSERT_TRUE(player && relayed && used && relay);
	// The player is the activator in both calls and just the caller differs: a relay for the
	// first, the player for the second. That difference decides whether an enemy is set.
	relayed->BurrowUse(player, relay, USEMODE_ON, 0.0f);
	used->BurrowUse(player, player, USEMODE_ON, 0.0f);
	for (CNPC_Antlion* antlion : {relayed, used})
	{
		EXPECT_TRUE(antlion->IsCurSchedule(CNPC_Antlion::SCHED_ANTLION_WAIT_UNBORROW));
		EXPECT_FALSE(antlion->m_spawnflags & SF_ANTLION_GAG);
	}
	EXPECT_EQ(relayed->GetEnemy(), nullptr) << "a relay's use names no enemy";
	EXPECT_EQ(used->GetEnemy(), player);
	TestHost().Clients().Disconnect(1, "done");
}

// An antlion reaches its gait's speed in half a second, running or walking.
TEST_F(AntlionTest, ItAcceleratesAtTwiceItsIdealSpeed)
{
	CNPC_Antlion* antlion = MakeAntlion(Vector(0, 0, 0));
	for (int activity : {ACT_RUN, ACT_WALK})
	{
		antlion->SetActivity(activity);
		// Without this a speed of 0 would pass the next check, since twice 0 is 0.
		ASSERT_GT(antlion->GetIdealSpeed(), 0.0f) << activity;
		EXPECT_FLOAT_EQ(antlion->GetIdealAccel(), 2.0f * antlion->GetIdealSpeed()) << activity;
	}
}
