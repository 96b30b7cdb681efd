// The headcrabs under the in-process host: the aimed leap, the bite and the
// black crab's poison, what a crab may stand on, hiding, drowning, the fast
// crab's squad slots and burst running, and the canister's crawl.
#include "server/npc_creatures/npc_headcrab.h"

#include <cmath>
#include <memory>

#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_squad.h"
#include "server/ai/ai_test_util.h"
#include "server/npc_creatures/creature_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/takedamageinfo.h"
#include "server/player/kr2_classes.h"
#include "server/world/world.h"
#include "shared/animation/activities.h"

namespace
{
// Reads the engine clock, so expected timer values are measured on the same time as those the crab
// stores.
float Now() { return g_engineGlobals->curtime; }

// One row of the leap table: the target as seen from the origin, the gravity, whether the crab is
// thrown, and the velocity that should come out.
struct LeapCase
{
	const char* what;
	Vector target;
	float gravity;
	bool thrown;
	Vector expected;
};

TEST(HeadcrabLeap, VelocityFollowsHeightGravityAndTheCaps)
{
	const Vector from(0, 0, 0);
	// h = 16 + 8 on the level: v = sqrt(2 g h), t = v / g + sqrt(2 e / g).
	const float levelUp = std::sqrt(2.0f * 600.0f * 24.0f);
	// Time up plus time down: 169.7 / 600 = 0.283 s to the top and sqrt(16 / 600) = 0.163 s for
	// the last 8 units, together 0.446 s.
	const float levelTime = levelUp / 600.0f + std::sqrt(16.0f / 600.0f);
	// About 379 units per second, from a height held to 120; the thrown limit of 400 below gives
	// about 693.
	const float cappedUp = std::sqrt(2.0f * 600.0f * 120.0f);
	const float thrownUp = std::sqrt(2.0f * 600.0f * 400.0f);
	// Targets at height 0 and 10 expect the same velocity, as both are raised to the minimum of 16
	// before the 8 is added. The two rows at 500 lie straight above, so just the upward part is
	// compared.
	const LeapCase cases[] = {
		{"level, 100 away", Vector(100, 0, 0), 600.0f, false, Vector(100.0f / levelTime, 0, levelUp)},
		{"10 above uses 16 + 8", Vector(100, 0, 10), 600.0f, false, Vector(100.0f / levelTime, 0, levelUp)},
		{"500 above capped at 120", Vector(0, 0, 500), 600.0f, false, Vector(0, 0, cappedUp)},
		{"thrown, capped at 400", Vector(0, 0, 500), 600.0f, true, Vector(0, 0, thrownUp)},
		{"no gravity is taken as 1", Vector(0, 0, 0), 0.0f, false, Vector(0, 0, std::sqrt(48.0f))},
	};
	for (const LeapCase& c : cases)
	{
		const Vector v = HeadcrabLeapVelocity(from, c.target, c.gravity, c.thrown);
		EXPECT_NEAR(v.x, c.expected.x, 0.05f) << c.what;
		EXPECT_NEAR(v.y, c.expected.y, 0.05f) << c.what;
		EXPECT_NEAR(v.z, c.expected.z, 0.05f) << c.what;
	}
	// Plain figures worked out by hand, so a slip in the formulas above, which the table relies
	// on, would show here.
	EXPECT_NEAR(levelUp, 169.7f, 0.05f);
	EXPECT_NEAR(levelTime, 0.446f, 0.001f);
	EXPECT_NEAR(100.0f / levelTime, 224.0f, 0.5f);

	// Far away the speed is capped: 650 for a jump, 1000 for a throw, direction kept.
	const Vector far(900.0f * levelTime, 0, 0);
	// The uncapped leap would be 900 forward and 169.7 up, about 916 in all: over the jump's 650
	// but under the throw's 1000, so one velocity tells the two limits apart.
	const Vector jumped = HeadcrabLeapVelocity(from, far, 600.0f, false);
	EXPECT_NEAR(jumped.Length(), 650.0f, 0.05f);
	const Vector thrown = HeadcrabLeapVelocity(from, far, 600.0f, true);
	EXPECT_NEAR(thrown.x, far.x / levelTime, 0.1f) << "a throw is not held to the jump's cap";
	// An equal ratio of up to forward shows that the cap shortens the whole vector instead of
	// cutting one part.
	EXPECT_NEAR(jumped.z / jumped.x, levelUp / (far.x / levelTime), 0.001f);
}

// Gives each test a level with a floor and fixed health, damage and gravity settings, so the
// expected numbers do not hang on the defaults.
class HeadcrabTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The floor's top is at height 0, the height at which the tests place their crabs.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		vars.emplace_back(std::make_unique<ConVarValue>("sk_headcrab_health", "10"));
		vars.emplace_back(std::make_unique<ConVarValue>("sk_headcrab_fast_health", "10"));
		vars.emplace_back(std::make_unique<ConVarValue>("sk_headcrab_poison_health", "35"));
		vars.emplace_back(std::make_unique<ConVarValue>("sk_headcrab_melee_dmg", "10"));
		vars.emplace_back(std::make_unique<ConVarValue>("sv_gravity", "600"));
	}
	void TearDown() override
	{
		// Destroys the setting overrides before the base fixture takes the level down.
		vars.clear();
		EntityLevelTest::TearDown();
	}
	template <class T = CBaseHeadcrab>
	T* MakeCrab(const char* className, const Vector& origin, NPCKeys keys = {}, int spawnFlags = 0)
	{
		return SpawnCreature<T>(className, origin, keys, spawnFlags);
	}

	// Sets the maximum health along with the current one, so the victim starts at full health
	// whatever its default is.
	CAI_BaseNPC* MakeVictim(const Vector& origin, int health)
	{
		CAI_BaseNPC* victim = SpawnGenericNPC(nullptr, origin);
		victim->SetHealth(health);
		victim->SetMaxHealth(health);
		return victim;
	}
	std::vector<std::unique_ptr<ConVarValue>> vars;
};
} // namespace

TEST_F(HeadcrabTest, KindsSpawnWithTheirModelsAndBothBlackNamesMakeOneClass)
{
	CBaseHeadcrab* classic = MakeCrab("npc_headcrab", Vector(0, 0, 0));
	CBaseHeadcrab* fast = MakeCrab("npc_headcrab_fast", Vector(100, 0, 0));
	CBaseHeadcrab* black = MakeCrab("npc_headcrab_black", Vector(200, 0, 0));
	CBaseHeadcrab* poison = MakeCrab("npc_headcrab_poison", Vector(300, 0, 0));
	ASSERT_TRUE(classic && fast && black && poison);
	EXPECT_NE(dynamic_cast<CHeadcrab*>(classic), nullptr);
	EXPECT_NE(dynamic_cast<CFastHeadcrab*>(fast), nullptr);
	EXPECT_NE(dynamic_cast<CBlackHeadcrab*>(black), nullptr);
	EXPECT_NE(dynamic_cast<CBlackHeadcrab*>(poison), nullptr);
	EXPECT_STREQ(STRING(classic->GetModelName()), "models/headcrabclassic.mdl");
	EXPECT_STREQ(STRING(fast->GetModelName()), "models/headcrab.mdl");
	EXPECT_STREQ(STRING(poison->GetModelName()), "models/headcrabblack.mdl");
	EXPECT_EQ(classic->GetHealth(), 10);
	EXPECT_EQ(poison->GetHealth(), 35);
	EXPECT_EQ(classic->GetCollisionGroup(), 25);
	EXPECT_EQ(classic->Classify(), CLASS_HEADCRAB);
	EXPECT_EQ(classic->BloodColor(), 195);
	// Loading the schedules is what registers the names, so it comes before the checks that the
	// ids have left their initial -1.
	EXPECT_TRUE(classic->AreClassSchedulesLoaded());
	EXPECT_GE(CBaseHeadcrab::AE_HEADCRAB_JUMPATTACK, 0);
	EXPECT_GE(CBaseHeadcrab::ACT_HEADCRAB_BURROW_IDLE, 0);
}

TEST_F(HeadcrabTest, AimedLeapLaunchesTheCrabAndItsBiteHurtsWhatItHates)
{
	CBaseHeadcrab* crab = MakeCrab("npc_headcrab", Vector(0, 0, 0));
	ASSERT_NE(crab, nullptr);
	const Vector start = crab->GetAbsOrigin();
	crab->JumpAttack(false, start + Vector(100, 0, 0));
	// The leap has to leave the crab in the air in three ways: marked as in mid-jump, flagged as
	// floating, and without a ground entity.
	EXPECT_TRUE(crab->IsMidJump());
	EXPECT_TRUE(crab->HasCondition(COND_FLOATING_OFF_GROUND));
	EXPECT_EQ(crab->GetGroundEntity(), nullptr);
	const Vector expected = HeadcrabLeapVelocity(start, start + Vector(100, 0, 0), 600.0f, false);
	EXPECT_NEAR(crab->GetAbsVelocity().x, expected.x, 0.1f);
	EXPECT_NEAR(crab->GetAbsVelocity().z, expected.z, 0.1f);

	// In the air, a hated victim is bitten for the melee damage.
	CAI_BaseNPC* victim = MakeVictim(Vector(300, 0, 0), 100);
	// The hatred is set before the touch, since the bite depends on how the crab regards what it
	// meets.
	crab->AddEntityRelationship(victim, D_HT, 0);
	// Called directly, so the bite does not depend on the flight reaching the victim.
	crab->LeapTouch(victim);
	EXPECT_FALSE(crab->IsMidJump());
	EXPECT_EQ(victim->GetHealth(), 90);
}

TEST_F(HeadcrabTest, BlackCrabBiteLeavesOnePointOfHealth)
{
	// The rows go down to a victim with a single point, the case in which there is nothing left to
	// take.
	struct Case
	{
		int health;
		int bite;
		int left;
	} cases[] = {
		{100, 10, 1}, // 10, then 89 poison
		{5, 10, 1},	  // the bite itself is held to 4
		{2, 10, 1},
		{1, 10, 1}, // nothing at all
	};
	auto* crab = MakeCrab<CBlackHeadcrab>("npc_headcrab_poison", Vector(0, 0, 0));
	ASSERT_NE(crab, nullptr);
	for (const Case& c : cases)
	{
		// Overrides the fixture's value for one pass of the loop, and must exist before the bite
		// that uses it.
		ConVarValue bite("sk_headcrab_melee_dmg", std::to_string(c.bite).c_str());
		CAI_BaseNPC* victim = MakeVictim(Vector(200, 0, 0), c.health);
		crab->TouchDamage(victim);
		EXPECT_EQ(victim->GetHealth(), c.left) << "health " << c.health;
		EXPECT_EQ(victim->GetLifeState(), LIFESTATE_ALIVE) << "health " << c.health;
		// The next victim is placed on the same spot, so this one is removed and a tick is run
		// first.
		UTIL_Remove(victim);
		RunTicks(1);
	}
}

TEST_F(HeadcrabTest, CrabOnSomeoneHopsOffAndAClubKillsInOneBlow)
{
	CAI_BaseNPC* carrier = MakeVictim(Vector(0, 0, 0), 100);
	CBaseHeadcrab* crab = MakeCrab("npc_headcrab", Vector(300, 0, 0));
	ASSERT_NE(crab, nullptr);
	// GatherConditions wants both a ground entity and the on-ground flag, so the test sets both by
	// hand.
	crab->SetGroundEntity(carrier);
	crab->AddFlag(FL_ONGROUND);
	crab->GatherConditions();
	EXPECT_TRUE(crab->HasCondition(CBaseHeadcrab::COND_HEADCRAB_ILLEGAL_GROUNDENT));
	EXPECT_EQ(crab->SelectSchedule(), CBaseHeadcrab::SCHED_HEADCRAB_HOP_RANDOMLY);

	// The flag stays set, so the ground entity alone accounts for the change.
	crab->SetGroundEntity(GetWorldEntity());
	crab->GatherConditions();
	EXPECT_FALSE(crab->HasCondition(CBaseHeadcrab::COND_HEADCRAB_ILLEGAL_GROUNDENT)) << "the world is fine";

	// Set before the spawn, because a crab takes its health from this setting when it is made.
	ConVarValue health("sk_headcrab_health", "1000");
	CBaseHeadcrab* tough = MakeCrab("npc_headcrab", Vector(400, 0, 0));
	ASSERT_EQ(tough->GetHealth(), 1000);
	// One point of club damage against 1000 health: the damage type decides, not the amount.
	tough->TakeDamage(CTakeDamageInfo(carrier, carrier, 1.0f, DMG_CLUB));
	EXPECT_NE(tough->GetLifeState(), LIFESTATE_ALIVE);
}

// Whichever way it becomes a ragdoll (the hook every client ragdoll asks), a crab's body is never
// thrown harder than 6000.
TEST_F(HeadcrabTest, ARagdollCrabIsNeverThrownHarderThanSixThousand)
{
	struct Case
	{
		Vector force;
		float length;
	} cases[] = {{Vector(10000, 0, 0), 6000.0f}, {Vector(0, 3000, 4000), 5000.0f}};
	float x = 0.0f;
	for (const Case& c : cases)
	{
		// Moves on by 100 for each case, so the second crab does not spawn inside the first.
		CBaseHeadcrab* crab = MakeCrab("npc_headcrab", Vector(x += 100.0f, 0, 0));
		ASSERT_NE(crab, nullptr);
		Vector applied;
		crab->ModifyRagdollForce(c.force, applied);
		EXPECT_NEAR(applied.Length(), c.length, 0.5f);
		// A positive product shows that the result still points to the force's side.
		EXPECT_GT(DotProduct(applied, c.force), 0.0f) << "the same way";
	}
}

TEST_F(HeadcrabTest, HiddenCrabIsNoHeadcrabUntilItsSpaceIsClear)
{
	// A box sits on the first one: it stays hidden, unseen and not a headcrab to anyone.
	TestHost().EngineTrace().AddWorldBox(Vector(-20, -20, 1), Vector(20, 20, 40), 1);
	CBaseHeadcrab* crab = MakeCrab("npc_headcrab", Vector(0, 0, 0), {}, SF_HEADCRAB_START_HIDDEN);
	ASSERT_NE(crab, nullptr);
	// Time enough for the hidden crab to test its space repeatedly and still find the box in the
	// way.
	RunTicks(30);
	EXPECT_TRUE(crab->IsHidden());
	EXPECT_EQ(crab->Classify(), CLASS_NONE);
	EXPECT_TRUE(crab->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_TRUE(crab->GetSolidFlags() & SOLIDF_NOT_SOLID);

	// In the open it comes out at its next thinks and fades in.
	CBaseHeadcrab* clear = MakeCrab("npc_headcrab", Vector(200, -200, 0), {}, SF_HEADCRAB_START_HIDDEN);
	ASSERT_NE(clear, nullptr);
	RunTicks(60);
	EXPECT_FALSE(clear->IsHidden());
	EXPECT_EQ(clear->Classify(), CLASS_HEADCRAB);
	EXPECT_FALSE(clear->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_FALSE(clear->GetSolidFlags() & SOLIDF_NOT_SOLID);
	EXPECT_TRUE(crab->IsHidden()) << "the blocked one still waits";
}

TEST_F(HeadcrabTest, DrowningSetsGravityScaleEvenWithoutGravity)
{
	CBaseHeadcrab* crab = MakeCrab("npc_headcrab", Vector(0, 0, 0));
	ASSERT_NE(crab, nullptr);
	// Built by hand so that StartTask can be called without running a whole schedule.
	const ScheduleTask drown{CBaseHeadcrab::TASK_HEADCRAB_DROWN, 0.0f};
	// The first two rows show that 80 is divided by the gravity; zero and a negative value must
	// give a scale of 0 and not an infinite or negative one.
	const struct
	{
		const char* gravity;
		float scale;
	} cases[] = {{"600", 80.0f / 600.0f}, {"800", 0.1f}, {"0", 0.0f}, {"-5", 0.0f}};
	for (const auto& c : cases)
	{
		ConVarValue gravity("sv_gravity", c.gravity);
		crab->StartTask(&drown);
		EXPECT_FLOAT_EQ(crab->GetGravity(), c.scale) << "sv_gravity " << c.gravity;
		EXPECT_TRUE(std::isfinite(crab->GetGravity()));
	}
	// No tick has run since the last StartTask, so the clock still shows the time at which the
	// limit was set.
	EXPECT_NEAR(crab->m_flTimeDrown, Now() + 4.0f, 0.001f);
}

TEST_F(HeadcrabTest, FastCrabNeedsSquadSlotsToChaseAndToLeap)
{
	CAI_BaseNPC* enemy = MakeVictim(Vector(400, -300, 0), 100);
	std::vector<CFastHeadcrab*> pack;
	// Seven crabs fill the squad exactly: four for the engage slots, two for the attack slots, and
	// one that is left without.
	for (int i = 0; i < 7; ++i)
	{
		auto* crab = MakeCrab<CFastHeadcrab>("npc_headcrab_fast", Vector(-200.0f + 40.0f * i, 300, 0),
											 {{"squadname", "pack"}});
		ASSERT_NE(crab, nullptr);
		crab->SetEnemy(enemy);
		pack.push_back(crab);
	}
	// Whatever the pack took while thinking is given back, so the test hands out the slots.
	for (CFastHeadcrab* crab : pack)
	{
		crab->SetEnemy(enemy);
		crab->VacateSquadSlot();
	}
	CFastHeadcrab* last = pack.back();
	EXPECT_EQ(last->TranslateSchedule(SCHED_CHASE_ENEMY), SCHED_CHASE_ENEMY) << "engage slots are free";
	// The successful chase took a slot. It has to be given back, or the four crabs below could not
	// all get one.
	last->VacateSquadSlot();
	for (int i = 0; i < 4; ++i)
		ASSERT_TRUE(pack[i]->OccupySquadSlotRange(CFastHeadcrab::SQUAD_SLOT_ENGAGE1, CFastHeadcrab::SQUAD_SLOT_ENGAGE4));
	EXPECT_EQ(last->TranslateSchedule(SCHED_CHASE_ENEMY), SCHED_PATROL_WALK) << "no engage slot: it patrols";

	for (int i = 4; i < 6; ++i)
		ASSERT_TRUE(pack[i]->OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2));
	// The leap is offered by hand. With both attack slots taken the crab must refuse it and also
	// drop the condition.
	last->SetCondition(COND_CAN_RANGE_ATTACK1);
	EXPECT_NE(last->SelectSchedule(), SCHED_RANGE_ATTACK1);
	EXPECT_FALSE(last->HasCondition(COND_CAN_RANGE_ATTACK1)) << "without an attack slot it never leaps";

	// One free attack slot is enough, but the condition has to be set again because the refusal
	// cleared it.
	pack[4]->VacateSquadSlot();
	last->SetCondition(COND_CAN_RANGE_ATTACK1);
	EXPECT_EQ(last->SelectSchedule(), SCHED_RANGE_ATTACK1);
	EXPECT_EQ(last->TranslateSchedule(SCHED_RANGE_ATTACK1), CBaseHeadcrab::SCHED_FAST_HEADCRAB_RANGE_ATTACK1);
}

TEST_F(HeadcrabTest, FastCrabRunsInBurstsAndPausesBetweenThem)
{
	auto* crab = MakeCrab<CFastHeadcrab>("npc_headcrab_fast", Vector(0, 0, 0));
	ASSERT_NE(crab, nullptr);
	EXPECT_EQ(crab->m_iRunMode, 2);
	crab->SetActivity(ACT_RUN);
	crab->StepRunMode();
	EXPECT_EQ(crab->m_iRunMode, 1);
	EXPECT_FLOAT_EQ(crab->GetPlaybackRate(), 0.5f);
	// Five more steps bring the rate from 0.5 to 1.0, and the mode moves on to 4.
	for (int i = 0; i < 5; ++i)
		crab->StepRunMode();
	EXPECT_EQ(crab->m_iRunMode, 4);
	EXPECT_FLOAT_EQ(crab->GetPlaybackRate(), 1.0f);

	// Slowing down from 0.55 reaches 0.45: it stops at 0.5 and pauses 0.2 .. 0.5 s.
	crab->m_iRunMode = 3;
	crab->SetPlaybackRate(0.55f);
	crab->StepRunMode();
	EXPECT_EQ(crab->m_iRunMode, 5);
	EXPECT_FLOAT_EQ(crab->GetPlaybackRate(), 0.5f);
	EXPECT_EQ(crab->GetActivity(), ACT_IDLE);
	EXPECT_EQ(crab->m_flRealGroundSpeed, 0.0f);
	EXPECT_GE(crab->m_flPauseTime, Now() + 0.2f - 0.001f);
	EXPECT_LE(crab->m_flPauseTime, Now() + 0.5f + 0.001f);
	crab->StepRunMode();
	EXPECT_EQ(crab->m_iRunMode, 5) << "still pausing";
	// Moves the end of the pause into the past instead of running the clock, so no other thinking
	// disturbs the state.
	crab->m_flPauseTime = Now() - 0.01f;
	crab->StepRunMode();
	EXPECT_EQ(crab->m_iRunMode, 2);
	EXPECT_EQ(crab->GetActivity(), ACT_RUN);

	qv::LogCapture log;
	// A number outside the modes used above, which has to be reported in the log.
	crab->m_iRunMode = 9;
	crab->StepRunMode();
	EXPECT_TRUE(log.Contains("BIG TIME HEADCRAB ERROR"));
}

TEST_F(HeadcrabTest, CanisterCrawlAndBurrowInputsChooseTheirSchedules)
{
	CBaseHeadcrab* crab = MakeCrab("npc_headcrab", Vector(0, 0, 0));
	ASSERT_NE(crab, nullptr);
	crab->CrawlFromCanister();
	EXPECT_EQ(crab->SelectSchedule(), CBaseHeadcrab::SCHED_HEADCRAB_CRAWL_FROM_CANISTER);
	// SelectSchedule clears the request while choosing, so the next choice is an ordinary one.
	EXPECT_FALSE(crab->m_bCrawlFromCanister) << "the climb is chosen once";

	CBaseHeadcrab* buried = MakeCrab("npc_headcrab", Vector(300, 0, 0), {{"startburrowed", "1"}});
	ASSERT_NE(buried, nullptr);
	EXPECT_TRUE(buried->IsBurrowed());
	EXPECT_TRUE(buried->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_EQ(buried->GetTakeDamage(), DAMAGEABLE_NO);
	EXPECT_EQ(buried->SelectSchedule(), CBaseHeadcrab::SCHED_HEADCRAB_BURROW_WAIT);
	// The same buried crab, now with an attack possible, changes from waiting to coming out.
	buried->SetCondition(COND_CAN_RANGE_ATTACK1);
	EXPECT_EQ(buried->SelectSchedule(), CBaseHeadcrab::SCHED_HEADCRAB_BURROW_OUT);
	// Surfacing has to undo what burrowing did: the crab can be seen and hurt again.
	buried->SetBurrowed(false);
	EXPECT_FALSE(buried->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_EQ(buried->GetTakeDamage(), DAMAGEABLE_YES);
}

// Going under, a crab throws up the ground's impact as well as dust; coming out it throws up dust only.
TEST_F(HeadcrabTest, OnlyBurrowingInMakesTheGroundsImpact)
{
	CBaseHeadcrab* crab = MakeCrab("npc_headcrab", Vector(0, 0, 0));
	ASSERT_NE(crab, nullptr);
	// Sends an animation event straight to the crab, with empty options, so no animation has to
	// play.
	const auto fire = [crab](int number) {
		animevent_t event;
		event.event = number;
		event.options[0] = '\0';
		event.pSource = crab;
		crab->HandleAnimEvent(&event);
	};
	// Drops effects recorded earlier, so that the count below belongs to this event alone.
	ClearEffectLines();
	fire(CBaseHeadcrab::AE_HEADCRAB_BURROW_IN);
	const size_t inImpacts = TempEntLines("effect Headcrab.Unburrow").size();
	ASSERT_EQ(inImpacts, 1u) << "the ground under the test level is one that takes the impact";
	// The crab has to be under the ground before the way out is tested, as the event itself is
	// expected to end that state.
	crab->SetBurrowed(true);
	ClearEffectLines();
	fire(CBaseHeadcrab::AE_HEADCRAB_BURROW_OUT);
	EXPECT_FALSE(crab->IsBurrowed());
	EXPECT_TRUE(TempEntLines("effect Headcrab.Unburrow").empty());
}
