// The ichthyosaur under the in-process host, in a pool of water: its bite and
// what it does to a player, what it sees, its steering limits, speed caps and
// the pushes off the floor and the surface, and a hold whose victim vanishes.
#include "server/npc_creatures/npc_ichthyosaur.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/takedamageinfo.h"
#include "server/npc_creatures/creature_test_util.h"
#include "server/player/player.h"
#include "server/world/triggers.h"
#include "server/world/world.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"
#include "shared/physics/contents.h"

namespace
{
// Puts a live fish through its public methods in the in-process host and reads the outcome from
// entity state, the sound log and the effect lines. The fixture lays out the pool, overrides the
// health convar and spawns a fish already marked as submerged. The static helpers are checked as
// plain values, while the movement and bite tests first set position, velocity, activity or water
// level by hand and then call one method directly. Few ticks run, so the clock mostly stands still
// between a call and its checks. The last test swaps the pool for a world of its own with a
// trigger volume and a wall.
constexpr float kPoolTop = -64.0f;

// Owns what a test adds to the host, the convar override and the one client, and gives both back
// before the base class tears the level down.
class IchthyosaurTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// Held by the fixture, so the override lasts through the whole test; a ConVarValue local
		// to a test ends with that test's body.
		vars.emplace_back(std::make_unique<ConVarValue>("sk_ichthyosaur_health", "200"));
		// A deep pool under the office floor, its surface at -64.
		TestHost().EngineTrace().AddWorldBox(Vector(-2000, -2000, -1024), Vector(2000, 2000, kPoolTop),
											 CONTAINS_WATER);
	}
	void TearDown() override
	{
		if (connected)
			TestHost().Clients().Disconnect(1, "done");
		vars.clear();
		EntityLevelTest::TearDown();
	}
	CNPC_Ichthyosaur* MakeFish(const Vector& origin = Vector(0, 0, -400))
	{
		CNPC_Ichthyosaur* fish = SpawnCreature<CNPC_Ichthyosaur>("npc_ichthyosaur", origin);
		// The level is written by hand because no tick has run since the spawn. A failed spawn is
		// passed on as null for the test to assert on.
		if (fish)
			fish->SetWaterLevel(3);
		return fish;
	}
	CBasePlayer* ConnectPlayer(const Vector& origin)
	{
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Swimmer"));
		// Set before the lookup, so TearDown disconnects slot 1 even when no player entity is
		// found there.
		connected = true;
		CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		if (player)
			player->SetAbsOrigin(origin);
		return player;
	}
	// Counts log lines that contain the text, so a prefix takes in longer names too:
	// "NPC_Ichthyosaur.Bite" also matches "NPC_Ichthyosaur.BiteMiss". Clear the log before the
	// call under test.
	static int Played(const char* sound)
	{
		int count = 0;
		for (const std::string& line : TestHost().EngineSound().m_log)
			count += line.find(sound) != std::string::npos;
		return count;
	}
	std::vector<std::unique_ptr<ConVarValue>> vars;
	bool connected = false;
};
} // namespace

TEST_F(IchthyosaurTest, APlayerInWaterTakesTripleDamageWhileHeldOrAtHalfHealthAndMore)
{
	// The base damage is 10 and full health is 100. Health 50 gives 30 and 49 gives 10, so the
	// half-health edge is inclusive. Holding lifts the health condition (10 health still gives 30)
	// but not the water one: at level 0 a held player takes the plain 10.
	struct
	{
		int waterLevel;
		bool holding;
		int health;
		float damage;
	} rows[] = {
		{0, false, 100, 10.0f}, {0, true, 100, 10.0f}, {1, false, 100, 30.0f}, {3, false, 50, 30.0f},
		{3, false, 49, 10.0f},	{3, true, 10, 30.0f},  {2, false, 51, 30.0f},
	};
	for (const auto& r : rows)
		EXPECT_FLOAT_EQ(CNPC_Ichthyosaur::PlayerBiteDamage(10.0f, r.waterLevel, r.holding, r.health, 100), r.damage)
			<< "water " << r.waterLevel << " holding " << r.holding << " health " << r.health;
}

TEST_F(IchthyosaurTest, ABiteOfNoDamageStillJoltsThePlayerAndAMissLeavesTheNextBiteTime)
{
	// With no damage the health check can be exact, and the jolt, the bubbles and the new bite
	// time must come from the contact alone.
	ConVarValue damage("sk_ichthyosaur_melee_dmg", "0");
	CNPC_Ichthyosaur* fish = MakeFish();
	ASSERT_NE(fish, nullptr);
	fish->SetAbsAngles(QAngle(0, 0, 0));

	// Nobody in front: a miss, and the next event may bite at once.
	const float before = fish->m_flNextBiteTime;
	TestHost().EngineSound().m_log.clear();
	fish->Bite();
	EXPECT_FLOAT_EQ(fish->m_flNextBiteTime, before);
	EXPECT_EQ(Played("NPC_Ichthyosaur.BiteMiss"), 1);

	// At yaw 0 the fish faces along +x, so this puts the player 90 units in front of it.
	CBasePlayer* player = ConnectPlayer(fish->GetAbsOrigin() + Vector(90, 0, -36));
	ASSERT_NE(player, nullptr);
	player->SetWaterLevel(3);
	const int health = player->GetHealth();
	const QAngle angles = player->GetLocalAngles();
	ClearEffectLines();
	TestHost().EngineSound().m_log.clear();
	fish->Bite();
	EXPECT_EQ(player->GetHealth(), health);
	// No tick runs after the bite, so curtime is still the bite's own time and the wait must lie
	// within 2 to 4 seconds.
	EXPECT_GE(fish->m_flNextBiteTime, g_engineGlobals->curtime + 2.0f);
	EXPECT_LE(fish->m_flNextBiteTime, g_engineGlobals->curtime + 4.0f);
	EXPECT_EQ(Played("NPC_Ichthyosaur.Bite"), 1);
	const QAngle jolted = player->GetLocalAngles();
	// The jolt is checked as a range of yaw change. The subtraction does not wrap at a full turn,
	// so it needs a starting yaw well clear of the wrap.
	EXPECT_GE(jolted.y - angles.y, 25.0f);
	EXPECT_LE(jolted.y - angles.y, 60.0f);
	EXPECT_FALSE(TempEntLines("te Bubbles").empty());

	// Gated until then.
	const float next = fish->m_flNextBiteTime;
	fish->Bite();
	EXPECT_FLOAT_EQ(fish->m_flNextBiteTime, next);
}

TEST_F(IchthyosaurTest, ABullseyeEnemyIsBittenWhereverItIs)
{
	ConVarValue damage("sk_ichthyosaur_melee_dmg", "7");
	CNPC_Ichthyosaur* fish = MakeFish();
	CBaseEntity* bullseye = CreateEntityByName("npc_bullseye");
	// From the fish at (0, 0, -400) this is over 700 units away, far beyond the 90 at which the
	// player is bitten.
	bullseye->SetAbsOrigin(Vector(-700, 300, -300));
	{
		qv::LogCapture quiet;
		DispatchSpawn(bullseye);
	}
	// Set after the spawn, so the count surely starts at 100. 100 - 7 = 93: the plain damage, as
	// the tripling is for players.
	bullseye->SetHealth(100);
	// Pins the class number first, so a change to it fails here and not as a puzzling health value
	// below.
	ASSERT_EQ(bullseye->Classify(), 6);
	fish->SetEnemy(bullseye);
	fish->Bite();
	EXPECT_EQ(bullseye->GetHealth(), 93);
}

TEST_F(IchthyosaurTest, ItSeesOnlyWhatIsAsDeepInWaterAsItself)
{
	CNPC_Ichthyosaur* fish = MakeFish();
	CAI_BaseNPC* other = SpawnGenericNPC(nullptr, fish->GetAbsOrigin() + Vector(300, 0, 0));
	// The fish stays at level 3 and only the other's level moves, so the first three rounds must
	// be unseen and the last one seen.
	for (int level : {0, 1, 2, 3})
	{
		other->SetWaterLevel(level);
		EXPECT_EQ(fish->FVisible(other), level == 3) << level;
	}
}

TEST_F(IchthyosaurTest, SteeringStaysWithinItsLimitsAndBrakesNearItsTarget)
{
	CNPC_Ichthyosaur* fish = MakeFish();
	const Vector forward(1, 0, 0), right(0, -1, 0), up(0, 0, 1);
	// Each axis is clamped by itself, so 9000 on all three becomes 256, -1024 and 512 and the
	// direction changes. Right points along -y, which is why a world y of 5000 comes out as -1024
	// in the local frame, and -200 as 200.
	struct
	{
		Vector steering;
		Vector local;
	} rows[] = {
		{Vector(5000, 0, 0), Vector(256, 0, 0)},		 {Vector(-5000, 0, 0), Vector(-256, 0, 0)},
		{Vector(0, 5000, 0), Vector(0, -1024, 0)},	 {Vector(0, 0, -5000), Vector(0, 0, -512)},
		{Vector(100, -200, 300), Vector(100, 200, 300)}, {Vector(9000, 9000, 9000), Vector(256, -1024, 512)},
	};
	for (const auto& r : rows)
	{
		Vector steering = r.steering, local;
		fish->ClampSteer(steering, local, forward, right, up);
		EXPECT_NEAR((local - r.local).Length(), 0.0f, 0.001f);
		// The world vector must be the clamped local parts put back together, so both outputs
		// describe the same steering.
		EXPECT_NEAR((steering - (forward * r.local.x + right * r.local.y + up * r.local.z)).Length(), 0.0f, 0.001f);
	}

	// Within 64 units the wanted velocity is none: the steering only takes away the velocity it has.
	fish->SetAbsVelocity(Vector(40, -30, 5));
	Vector steering;
	fish->SteerArrive(fish->GetLocalOrigin() + Vector(60, 0, 0), steering);
	EXPECT_NEAR((steering - Vector(-40, 30, -5)).Length(), 0.0f, 0.001f);
	// At 128 units the wanted speed is already the full ground speed, so the steering along x is
	// 500 - 40 = 460.
	fish->m_flGroundSpeed = 500.0f;
	fish->SteerArrive(fish->GetLocalOrigin() + Vector(128, 0, 0), steering);
	EXPECT_NEAR(steering.x, 500.0f - 40.0f, 0.01f);
}

TEST_F(IchthyosaurTest, PushesAndPitchStayFiniteAndSpeedStaysUnderItsCap)
{
	// The values fit 512 over a fraction held at 0.01 or more: 512 / 0.5 = 1024, while 0 and -0.25
	// both give 512 / 0.01 = 51200.
	EXPECT_FLOAT_EQ(CNPC_Ichthyosaur::ProbePush(0.5f), 1024.0f);
	EXPECT_FLOAT_EQ(CNPC_Ichthyosaur::ProbePush(0.0f), 51200.0f);
	EXPECT_FLOAT_EQ(CNPC_Ichthyosaur::ProbePush(-0.25f), 51200.0f);
	EXPECT_FLOAT_EQ(CNPC_Ichthyosaur::PitchForVelocity(0.0f, 0.0f), 0.0f);
	// 700 over 500 is past what an arcsine takes, so the ratio must be held at 1, giving -90.
	// Climbing is negative pitch; sinking at half the speed gives +30.
	EXPECT_FLOAT_EQ(CNPC_Ichthyosaur::PitchForVelocity(700.0f, 500.0f), -90.0f);
	EXPECT_NEAR(CNPC_Ichthyosaur::PitchForVelocity(-250.0f, 500.0f), 30.0f, 0.001f);

	CNPC_Ichthyosaur* fish = MakeFish();
	// Just under the surface: the surface push; on dry ground every probe starts at 0.
	fish->SetAbsOrigin(Vector(0, 0, kPoolTop - 4.0f));
	Vector correction;
	ASSERT_TRUE(fish->SteerAvoidObstacles(vec3_origin, Vector(1, 0, 0), Vector(0, -1, 0), Vector(0, 0, 1), correction));
	// Half the band is dry: about twice the push, found as closely as the surface search gets it.
	EXPECT_LT(correction.z, -512.0f);
	// A half-dry band would give ProbePush(0.5) = 1024 downward, so the bounds allow from half to
	// double that.
	EXPECT_GT(correction.z, -2048.0f);
	fish->SetAbsOrigin(Vector(0, 0, 300));
	ASSERT_TRUE(fish->SteerAvoidObstacles(vec3_origin, Vector(1, 0, 0), Vector(0, -1, 0), Vector(0, 0, 1), correction));
	EXPECT_TRUE(std::isfinite(correction.z));

	struct
	{
		int idealActivity;
		float cap;
	} caps[] = {{ACT_IDLE, 500.0f}, {ACT_WALK, 150.0f}, {CNPC_Ichthyosaur::ACT_ICH_THRASH, 150.0f}};
	for (const auto& c : caps)
	{
		// Position and velocity are set anew each round because OverrideMove changes both. The
		// starting speed is about 3742, above each cap in the table, so the cap has to act.
		fish->SetAbsOrigin(Vector(0, 0, -400));
		fish->SetIdealActivity(c.idealActivity);
		fish->SetAbsVelocity(Vector(3000, 2000, -1000));
		fish->OverrideMove(0.1f);
		EXPECT_LE(fish->GetAbsVelocity().Length(), c.cap + 0.01f) << c.idealActivity;
		EXPECT_TRUE(std::isfinite(fish->GetLocalAngles().x));
	}
	fish->SetIdealActivity(ACT_IDLE);
	fish->SetAbsVelocity(vec3_origin);
	EXPECT_FLOAT_EQ(fish->MaxYawSpeed(), 4.0f);
	fish->SetIdealActivity(ACT_MELEE_ATTACK1);
	EXPECT_FLOAT_EQ(fish->MaxYawSpeed(), 16.0f);
}

TEST_F(IchthyosaurTest, AHoldEndsWhenItsVictimIsGoneAndEventsOtherThanTheBiteAndGrowlDoNothing)
{
	CNPC_Ichthyosaur* fish = MakeFish();
	CAI_BaseNPC* victim = SpawnGenericNPC(nullptr, fish->GetAbsOrigin() + Vector(200, 0, 0));
	// The hold takes a grab id, which a barnacle's class hands out.
	{
		qv::LogCapture quiet;
		CBaseEntity* barnacle = CreateEntityByName("npc_barnacle");
		// Creating the barnacle is enough; it is removed without being spawned, and the assertion
		// below stops the test if there is no id.
		UTIL_Remove(barnacle);
	}
	ASSERT_GT(g_interactionBarnacleGrab, 0);
	fish->EnsnareVictim(victim);
	ASSERT_EQ(fish->Victim(), victim);
	EXPECT_GT(fish->m_flHoldTime, g_engineGlobals->curtime);
	// The victim loses its solidity for the length of the hold, and the release has to give it
	// back.
	EXPECT_TRUE(victim->GetSolidFlags() & SOLIDF_NOT_SOLID);

	// Holding, it swims at 75 at most; a hurt lets go, and the next bite waits 2 s.
	fish->SetAbsVelocity(Vector(400, 0, 0));
	fish->OverrideMove(0.1f);
	EXPECT_FLOAT_EQ(fish->m_flGroundSpeed, 75.0f);
	EXPECT_LE(fish->GetAbsVelocity().Length(), 75.01f);
	fish->TakeDamage(CTakeDamageInfo(GetWorldEntity(), GetWorldEntity(), 1.0f, DMG_GENERIC));
	EXPECT_EQ(fish->Victim(), nullptr);
	EXPECT_FALSE(victim->GetSolidFlags() & SOLIDF_NOT_SOLID);
	EXPECT_NEAR(fish->m_flNextBiteTime, g_engineGlobals->curtime + 2.0f, 0.001f);

	// The next bite is still 2 seconds off here, so starting a hold does not wait for the bite
	// time.
	fish->EnsnareVictim(victim);
	ASSERT_EQ(fish->Victim(), victim);
	UTIL_Remove(victim);
	// The tick lets the removal finish before the fish is asked to think.
	RunTicks(1);
	fish->PrescheduleThink();
	EXPECT_EQ(fish->Victim(), nullptr);
	// The handle alone would make Victim() null. A hold time in the past shows that the fish ended
	// the hold itself.
	EXPECT_LT(fish->m_flHoldTime, g_engineGlobals->curtime);

	const float next = fish->m_flNextBiteTime;
	TestHost().EngineSound().m_log.clear();
	animevent_t other;
	// Neither the bite (11) nor the growl (12).
	other.event = 13;
	fish->HandleAnimEvent(&other);
	animevent_t growl;
	growl.event = CNPC_Ichthyosaur::ICH_AE_GROWL;
	fish->HandleAnimEvent(&growl);
	EXPECT_FLOAT_EQ(fish->m_flNextBiteTime, next);
	EXPECT_EQ(Played("NPC_Ichthyosaur.AttackGrowl"), 1);
	// The bare prefix matches each of the fish's own sounds, so a count of one shows that event 13
	// was silent.
	EXPECT_EQ(Played("NPC_Ichthyosaur"), 1);
}

// Its own strokes move it as the NPC base's walk move does: into a trigger volume it touches the
// trigger, against a wall it stays where it is.
TEST_F(IchthyosaurTest, ItsStrokesTouchTheTriggersItSwimsIntoAndStopAtWalls)
{
	// The pool again, with a volume *1 in the water and a wall beyond it.
	TestHost().EngineTrace().LoadWorld("maps/ichthyosaur_pool.world",
									   "-2000 -2000 -1024 2000 2000 -64 32\n"
									   "*1 100 -100 -500 300 100 -300 0\n"
									   "600 -2000 -1024 640 2000 -64 1\n");
	CBaseEntity* volume = CreateEntityByName("trigger_multiple");
	ASSERT_NE(volume, nullptr);
	volume->KeyValue("model", "*1");
	volume->KeyValue("spawnflags", "2");
	{
		qv::LogCapture quiet;
		DispatchSpawn(volume);
		volume->Activate();
	}
	auto* trigger = dynamic_cast<CBaseTrigger*>(volume);
	ASSERT_NE(trigger, nullptr);
	CNPC_Ichthyosaur* fish = MakeFish(Vector(-100, 0, -400));
	ASSERT_NE(fish, nullptr);
	// From x = -100 a stroke of 300 ends at 200, inside the volume's span of 100 to 300.
	EXPECT_TRUE(fish->WalkStepMove(Vector(300, 0, 0), 0x202400b));
	EXPECT_NEAR(fish->GetAbsOrigin().x, 200.0f, 0.01f);
	EXPECT_TRUE(trigger->IsTouching(fish)) << "the stroke ends inside the volume";
	// From 200 this stroke would end at 800, beyond the wall at 600 to 640. It is refused whole:
	// the fish does not advance as far as the wall.
	EXPECT_FALSE(fish->WalkStepMove(Vector(600, 0, 0), 0x202400b)) << "the wall is in the way";
	EXPECT_NEAR(fish->GetAbsOrigin().x, 200.0f, 0.01f);
}
