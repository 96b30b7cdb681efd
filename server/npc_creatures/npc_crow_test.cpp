// The birds under the in-process host: what makes them fly, walk or run off by
// the distance to their enemy and by the time of the last scare, the hop, the
// "FlyAway" order, and the sounds each kind makes.
#include "server/npc_creatures/npc_crow.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/npc_creatures/creature_test_util.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Builds birds and named targets in the test level and counts the sounds that the host has logged.
class CrowTest : public EntityLevelTest
{
protected:
	// The ground flag is set by hand because no tick has run to settle the bird, and
	// SelectSchedule treats a bird off the ground differently. The result is null if the creature
	// couldn't be made.
	CNPC_Crow* MakeBird(const char* className = "npc_crow", const Vector& origin = Vector(0, 0, 0))
	{
		CNPC_Crow* bird = SpawnCreature<CNPC_Crow>(className, origin);
		if (bird)
			bird->AddFlag(FL_ONGROUND);
		return bird;
	}
	CBaseEntity* MakeTarget(const char* name, const Vector& origin)
	{
		CBaseEntity* target = CreateEntityByName("info_target");
		// Name and place are given before the spawn, so the entity is complete when it enters the
		// level.
		target->KeyValue("targetname", name);
		target->SetAbsOrigin(origin);
		DispatchSpawn(target);
		return target;
	}
	static float Now() { return g_engineGlobals->curtime; }
	static int Played(const char* sound)
	{
		// Counts log lines that contain the name anywhere. A line counts once even if the name is
		// in it twice, and a longer sound name that starts the same way would count too.
		int count = 0;
		for (const std::string& line : TestHost().EngineSound().m_log)
			count += line.find(sound) != std::string::npos;
		return count;
	}
};
} // namespace

TEST_F(CrowTest, AHopReachesItsSpotUnlessThatIsFasterThanAllowedAndAHopOfNoLengthGoesStraightUp)
{
	// The clamped rows are those whose exact hop would be faster than 650. For 400 units under
	// gravity 600 the parts are about 693 forward and 346 up, together about 775, so the speed is
	// cut.
	struct
	{
		Vector to;
		float gravity;
		bool clamped;
	} hops[] = {
		{Vector(0, 0, 0), 600.0f, false},	{Vector(48, 0, 0), 600.0f, false}, {Vector(0, 64, 0), 600.0f, false},
		{Vector(400, 0, 0), 600.0f, true},	{Vector(48, 0, 0), 0.0f, false},   {Vector(2000, 0, 0), 600.0f, true},
	};
	for (const auto& h : hops)
	{
		const Vector v = CNPC_Crow::HopVelocity(Vector(0, 0, 0), h.to, h.gravity);
		ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << h.to.x;
		// Gravity below 1 is taken as 1. The row with zero gravity thus still gets a finite hop:
		// about 4.9 up and 9.8 forward for 48 units.
		const float g = std::max(h.gravity, 1.0f);
		// The hop rises a quarter of its length. For 48 units under gravity 600 that is 12 high,
		// which needs 120 upward; the top is reached after 0.2 seconds, so 240 forward covers the
		// 48 by then.
		const float up = std::sqrt(2.0f * g * 0.25f * h.to.Length());
		if (h.clamped)
		{
			EXPECT_NEAR(v.Length(), 650.0f, 0.01f) << h.to.x;
		}
		else
		{
			EXPECT_NEAR(v.z, up, 0.01f) << h.to.x;
			// A hop of no length has no upward speed, and the expected forward speed would divide
			// by it.
			if (up > 0.0f)
			{
				EXPECT_NEAR(v.x, h.to.x * g / up, 0.01f) << h.to.x;
			}
			EXPECT_LE(v.Length(), 650.0f);
		}
	}
	// Checked away from the world's origin too, so that a velocity taken from the position instead
	// of the difference would show.
	EXPECT_EQ(CNPC_Crow::HopVelocity(Vector(5, 5, 5), Vector(5, 5, 5), 600.0f), Vector(0, 0, 0));
}

TEST_F(CrowTest, AnEnemyCloseByMakesItFlyFartherOffWalkAwayUnlessAScareIsFresh)
{
	// Rows come in two sorts: a fresh look at an enemy at the given distance, or a condition put
	// in by hand as if left from before. A schedule of -1 means that none of the three ways of
	// leaving may be chosen.
	struct
	{
		const char* what;
		float distance;
		bool freshScare;			// a danger sound made it fly less than ten seconds ago
		bool staleTooClose;			// only the too-close condition, left from an earlier look
		int schedule;
		int morale; // -1: unchanged
	} rows[] = {
		{"way too close", 300.0f, false, false, CNPC_Crow::SCHED_CROW_FLY_AWAY, 0},
		{"way too close after a scare", 500.0f, true, false, CNPC_Crow::SCHED_CROW_FLY_AWAY, 0},
		{"too close", 700.0f, false, false, CNPC_Crow::SCHED_CROW_WALK_AWAY, -1},
		{"too close after a scare", 700.0f, true, false, -1, -1},
		{"left over, 350 away", 350.0f, false, true, CNPC_Crow::SCHED_CROW_RUN_AWAY, 4},
		{"left over, 250 away", 250.0f, false, true, -1, -1},
	};
	for (const auto& r : rows)
	{
		CNPC_Crow* bird = MakeBird();
		ASSERT_NE(bird, nullptr);
		CAI_BaseNPC* enemy = SpawnGenericNPC(nullptr, Vector(r.distance, 0, 0));
		bird->m_nMorale = 5;
		// A scare sets the time ten seconds ahead, so five seconds left stands for a scare five
		// seconds ago. The current time stands for no scare in force.
		bird->m_flDangerSoundTime = r.freshScare ? Now() + 5.0f : Now();
		if (r.staleTooClose)
		{
			// Distance and condition are set directly because gathering them at 350 or 250 would
			// also raise the way-too-close condition, and that one leads to flying off.
			bird->m_flEnemyDist = r.distance;
			bird->SetCondition(CNPC_Crow::COND_CROW_ENEMY_TOO_CLOSE);
		}
		else
		{
			bird->GatherEnemyConditions(enemy);
			EXPECT_NEAR(bird->m_flEnemyDist, r.distance, 0.01f) << r.what;
		}
		const int schedule = bird->SelectSchedule();
		if (r.schedule >= 0)
			EXPECT_EQ(schedule, r.schedule) << r.what;
		else
			EXPECT_TRUE(schedule != CNPC_Crow::SCHED_CROW_FLY_AWAY && schedule != CNPC_Crow::SCHED_CROW_WALK_AWAY &&
						schedule != CNPC_Crow::SCHED_CROW_RUN_AWAY)
				<< r.what;
		// Morale starts at 5 in each row, so a row that expects no change must still find 5, not
		// 0.
		EXPECT_EQ(bird->m_nMorale, r.morale < 0 ? 5 : r.morale) << r.what;
		// Both are removed before the next row, so that the next bird is judged by its own enemy
		// alone.
		UTIL_Remove(bird);
		UTIL_Remove(enemy);
		RunTicks(1);
	}
}

TEST_F(CrowTest, ADangerSoundScaresItOnceInTenSecondsAndMidAirItFliesOnlyAfterTwoSeconds)
{
	CNPC_Crow* bird = MakeBird();
	bird->SetCondition(COND_HEAR_DANGER);
	EXPECT_EQ(bird->SelectSchedule(), CNPC_Crow::SCHED_CROW_FLY_AWAY);
	EXPECT_NEAR(bird->m_flDangerSoundTime, Now() + 10.0f, 0.001f);
	// The clock hasn't moved since the first scare, so this second noise falls within the ten
	// seconds and must not make it fly.
	bird->SetCondition(COND_HEAR_COMBAT);
	EXPECT_NE(bird->SelectSchedule(), CNPC_Crow::SCHED_CROW_FLY_AWAY);

	CNPC_Crow* aloft = MakeBird("npc_crow", Vector(200, 0, 100));
	aloft->RemoveFlag(FL_ONGROUND);
	// How far the clock has got by now depends on the setup, so the early half is checked just
	// when two seconds haven't yet passed.
	if (Now() <= 2.0f)
	{
		EXPECT_NE(aloft->SelectSchedule(), CNPC_Crow::SCHED_CROW_FLY_AWAY);
	}
	while (Now() <= 2.0f)
		RunTicks(10);
	// The ticks may have put the bird back on the ground, so the flag is taken off again before
	// the choice.
	aloft->RemoveFlag(FL_ONGROUND);
	EXPECT_EQ(aloft->SelectSchedule(), CNPC_Crow::SCHED_CROW_FLY_AWAY);
}

TEST_F(CrowTest, FlyAwayGoesToAVisibleEntityIgnoresOneBehindAWallAndWithoutANameSeeksAPerch)
{
	CNPC_Crow* bird = MakeBird();
	CBaseEntity* open = MakeTarget("open_perch", Vector(300, 0, 64));
	MakeTarget("walled_perch", Vector(-300, 0, 64));
	// The box stands across the straight line from the bird at the origin to the target at x -300,
	// and leaves the side toward x 300 open.
	TestHost().EngineTrace().AddWorldBox(Vector(-150, -100, 0), Vector(-140, 100, 200), 1);

	auto fly = [&](const char* name) {
		// The condition is cleared first, so what is found after the call comes from this order
		// and not from the one before.
		bird->ClearCondition(CNPC_Crow::COND_CROW_FORCED_FLY);
		InputData data;
		data.value.SetString(AllocPooledString(name));
		bird->InputFlyAway(data);
	};
	// The walled target goes first, while the bird has no goal yet; a goal left by the open one
	// would hide a wrong answer.
	fly("walled_perch");
	EXPECT_FALSE(bird->HasCondition(CNPC_Crow::COND_CROW_FORCED_FLY));
	EXPECT_EQ(bird->GetGoalEnt(), nullptr);
	fly("open_perch");
	EXPECT_TRUE(bird->HasCondition(CNPC_Crow::COND_CROW_FORCED_FLY));
	EXPECT_EQ(bird->GetGoalEnt(), open);
	fly("");
	EXPECT_TRUE(bird->HasCondition(CNPC_Crow::COND_CROW_FORCED_FLY));
	EXPECT_EQ(bird->GetGoalEnt(), nullptr);
	// Ordered off, it flies away even with nothing near it.
	EXPECT_EQ(bird->SelectSchedule(), CNPC_Crow::SCHED_CROW_FLY_AWAY);
	// Choosing the schedule uses up the order; otherwise the bird would be sent off again at the
	// next choice.
	EXPECT_FALSE(bird->HasCondition(CNPC_Crow::COND_CROW_FORCED_FLY));
}

TEST_F(CrowTest, OnlyTheCrowCawsAndThePigeonAndSeagullKeepTheirOwnVoices)
{
	struct
	{
		const char* className;
		int birdType;
		const char* idle;
	} kinds[] = {
		{"npc_crow", CNPC_Crow::BIRDTYPE_CROW, "NPC_Crow.Idle"},
		{"npc_pigeon", CNPC_Crow::BIRDTYPE_PIGEON, "NPC_Pigeon.Idle"},
		{"npc_seagull", CNPC_Crow::BIRDTYPE_SEAGULL, "NPC_Seagull.Idle"},
	};
	for (const auto& k : kinds)
	{
		CNPC_Crow* bird = MakeBird(k.className);
		ASSERT_NE(bird, nullptr) << k.className;
		EXPECT_EQ(bird->m_iBirdType, k.birdType);
		EXPECT_EQ(bird->Classify(), 23);
		// Sounds logged by the spawn or by the bird before are dropped, so the counts cover just
		// the two calls that follow.
		TestHost().EngineSound().m_log.clear();
		bird->AlertSound();
		bird->IdleSound();
		EXPECT_EQ(Played("NPC_Crow.Alert"), k.birdType == CNPC_Crow::BIRDTYPE_CROW ? 1 : 0) << k.className;
		EXPECT_EQ(Played(k.idle), 1) << k.className;
		UTIL_Remove(bird);
		RunTicks(1);
	}
}

TEST_F(CrowTest, OrderedOffWithoutANameItTakesOffFliesToAPerchAndLands)
{
	// The perch lies 100 units to the side on both axes and 100 up, so the bird can't get there by
	// walking.
	CNPC_Crow* bird = MakeBird("npc_crow", Vector(-300, -300, 0));
	CBaseEntity* hint = CreateEntityByName("info_node_hint");
	hint->KeyValue("hinttype", "700");
	hint->SetAbsOrigin(Vector(-400, -400, 100));
	DispatchSpawn(hint);
	RunTicks(5);
	InputData data;
	data.value.SetString(AllocPooledString(""));
	bird->InputFlyAway(data);
	bool flew = false;
	float highest = 0.0f;
	for (int i = 0; i < 400; ++i)
	{
		RunTicks(1);
		// Remembers a flight seen at any tick, since by the end of the run the bird should have
		// landed and the flag be gone.
		flew = flew || bird->IsFlying();
		highest = std::max(highest, bird->GetAbsOrigin().z);
	}
	EXPECT_TRUE(flew);
	EXPECT_GT(highest, 60.0f);
	// With the two checks above, this shows a whole flight: up in the air at some tick, well off
	// the ground, and down again at the last.
	EXPECT_FALSE(bird->IsFlying());
	EXPECT_EQ(bird->GetLifeState(), LIFESTATE_ALIVE);
	const Vector landed = bird->GetAbsOrigin();
	EXPECT_LT(std::hypot(landed.x + 400.0f, landed.y + 400.0f), 150.0f);
}

// Evading needs someone to evade: without an enemy the task fails with its own words.
TEST_F(CrowTest, EvadingWithoutAnEnemyFailsWithNoEnemy)
{
	CNPC_Crow* bird = MakeBird();
	ASSERT_NE(bird, nullptr);
	bird->SetEnemy(nullptr);
	// The task is started directly, without a schedule around it, so the failure can come from
	// this task alone.
	const ScheduleTask evade{CNPC_Crow::TASK_CROW_PICK_EVADE_GOAL, 0.0f};
	bird->StartTask(&evade);
	EXPECT_TRUE(bird->HasCondition(COND_TASK_FAILED));
	ASSERT_NE(bird->ScheduleState().taskFailureText, nullptr);
	EXPECT_STREQ(bird->ScheduleState().taskFailureText, "No enemy");
}

// The enemy's distance is between the two positions in the world: a rider far off in a vehicle is far off, though
// his place relative to the vehicle is near nothing.
TEST_F(CrowTest, ARiderIsAsFarAsHisVehicle)
{
	CNPC_Crow* bird = MakeBird();
	ASSERT_NE(bird, nullptr);
	CBaseEntity* carrier = CreateTestEntity("carrier");
	carrier->SetAbsOrigin(bird->GetAbsOrigin() + Vector(3000, 0, 0));
	CAI_BaseNPC* rider = SpawnGenericNPC(nullptr, carrier->GetAbsOrigin());
	rider->SetParent(carrier);
	// The rider sits exactly at the carrier's origin. His local position is then zero, as is the
	// bird's place in the world, and a distance taken from local positions would be 0 instead of
	// 3000.
	rider->SetLocalOrigin(Vector(0, 0, 0));
	bird->GatherEnemyConditions(rider);
	EXPECT_NEAR(bird->m_flEnemyDist, (rider->GetAbsOrigin() - bird->GetAbsOrigin()).Length(), 0.01f);
	EXPECT_FALSE(bird->HasCondition(CNPC_Crow::COND_CROW_ENEMY_TOO_CLOSE));
}
