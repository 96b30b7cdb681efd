// The antlion guard under the in-process host: when a charge may start, what an
// impact does to it, its shove, the shock that rattles props, the prop search
// and where it stands to swat one, the throw, summoning, its inputs, lying
// buried, heavy hits and its death.
#include "server/npc_creatures/npc_antlionguard.h"

#include <cmath>
#include <memory>
#include <string>

#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_senses.h"
#include "server/entity/collisionproperty.h"
#include "server/ai/ai_test_util.h"
#include "server/ai/ai_schedule.h"
#include "server/entity/eventqueue.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/npc_creatures/npc_antlion.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"
#include "server/world/logic_test_util.h"
#include "shared/animation/activities.h"

namespace
{
// Read afresh at each call, so a bound such as GuardClock() + 4 is measured from the game time at
// the moment of the check, which RunFor and RunTicks move on.
float GuardClock() { return g_engineGlobals->curtime; }

// Fixture for the guard's tests. It gives them one dirt floor whose top lies at z 0, so things
// made at height 0 stand on it, plus fixed health and damage figures. The helpers may hand back
// null, and the tests assert on what they return before using it.
class AntlionGuardTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		dirt = physprops->GetSurfaceIndex("dirt");
		// The summoning test lays a floor with index 0 as its ground without antlions, so dirt has
		// to resolve to some other index or the two floors would be the same.
		ASSERT_GT(dirt, 0);
		// The world is emptied first, so this floor is the one piece of world geometry unless a
		// test adds its own walls.
		TestHost().EngineTrace().ClearWorld();
		TestHost().EngineTrace().AddWorldBox(Vector(-8192, -8192, -16), Vector(8192, 8192, 0), 1, dirt);
		// Set before a test makes its guard, so health starts at 500 however the host is
		// configured. The blasts of 40 in the stagger test are small against that.
		vars.push_back(std::make_unique<ConVarValue>("sk_antlionguard_health", "500"));
		vars.push_back(std::make_unique<ConVarValue>("sk_antlionguard_dmg_charge", "20"));
		vars.push_back(std::make_unique<ConVarValue>("sk_antlionguard_dmg_shove", "10"));
		vars.push_back(std::make_unique<ConVarValue>("sk_antlion_health", "30"));
	}
	void TearDown() override
	{
		// Released while the base fixture is still up. Left to the destructor, these holders would
		// go after LogicTest::TearDown had already run.
		vars.clear();
		LogicTest::TearDown();
	}
	// Writes a position the way an origin key spells it: Vector(0, -5000, 0) becomes "0 -5000 0".
	// %g keeps six significant digits, enough for the whole-number positions used here.
	static std::string At(const Vector& v)
	{
		char text[64];
		snprintf(text, sizeof(text), "%g %g %g", v.x, v.y, v.z);
		return text;
	}
	// Extra keys are appended after the origin, and a null name makes an unnamed guard, which the
	// table tests use because they build several. The cast is unchecked and relies on the class
	// name passed to Make.
	CNPC_AntlionGuard* MakeGuard(const Vector& origin, const KeyList& extra = {}, const char* name = "guard")
	{
		// Kept in a named local because the key list holds a pointer into it, which must stay
		// valid until Make has returned.
		const std::string where = At(origin);
		KeyList keys = {{"origin", where.c_str()}};
		for (const auto& key : extra)
			keys.push_back(key);
		qv::LogCapture quiet;
		return static_cast<CNPC_AntlionGuard*>(Make("npc_antlionguard", name, keys));
	}
	// A 32-unit wooden crate of the given mass.
	CBaseEntity* MakeCrate(const Vector& origin, float mass, const char* name = nullptr)
	{
		const std::string where = At(origin);
		CBaseEntity* crate = nullptr;
		{
			qv::LogCapture quiet;
			crate = Make("prop_physics", name, {{"model", "models/props/crate.mdl"}, {"origin", where.c_str()}});
		}
		// The mass is put on after spawning, so it replaces whatever the model gave. A crate
		// without a physics object is still returned, with no mass set.
		if (crate && crate->VPhysicsGetObject())
			crate->VPhysicsGetObject()->SetMass(mass);
		return crate;
	}
	CBaseEntity* MakeTarget(const char* name, const Vector& origin)
	{
		const std::string where = At(origin);
		return Make("info_target", name, {{"origin", where.c_str()}});
	}
	// Takes client slot 1, so a test calls this at most once. A failed connection is recorded as a
	// test failure and may still return null, which the callers assert against.
	CBasePlayer* ConnectPlayer(const Vector& origin)
	{
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Prey"));
		CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		if (player)
			UTIL_SetOrigin(player, origin);
		return player;
	}
	// Asks the physics object rather than the entity, since that is where a shove on a prop shows
	// up. An entity without a physics object reads as zero.
	static Vector Velocity(CBaseEntity* entity)
	{
		Vector velocity(0, 0, 0);
		if (IPhysicsObject* physics = entity->VPhysicsGetObject())
			physics->GetVelocity(&velocity, nullptr);
		return velocity;
	}
	int dirt = 0;
	std::vector<std::unique_ptr<ConVarValue>> vars;
};
} // namespace

// Runs ShouldCharge over distances and obstacles. 200 and 2100 units are refused and 700 is
// accepted; at 700 a wall refuses it, while a crate of 50 or even 400 does not, because weight is
// judged at the impact and not here.
TEST_F(AntlionGuardTest, AChargeStartsOnlyAtAFairDistanceDownALaneItCanRun)
{
	enum Obstacle
	{
		NONE,
		WALL,
		LIGHT_PROP,
		HEAVY_PROP
	};
	struct Case
	{
		const char* what;
		float distance;
		Obstacle obstacle;
		bool charges;
	} cases[] = {
		{"too near, open ground", 200, NONE, false},
		{"too far, open ground", 2100, NONE, false},
		{"fair distance, open ground", 700, NONE, true},
		{"a wall across the lane", 700, WALL, false},
		{"a light crate in the lane", 700, LIGHT_PROP, true},
		{"a heavy crate in the lane", 700, HEAVY_PROP, true},
	};
	// Raised by 1000 before use, so the lanes run from y -5000 to 0. The wall reaches 300 to
	// either side of its own lane and so stays 700 clear of the next one, which matters because
	// nothing is removed between cases.
	float y = -6000.0f;
	for (const Case& c : cases)
	{
		y += 1000.0f;
		CNPC_AntlionGuard* guard = MakeGuard(Vector(0, y, 0), {}, nullptr);
		CBaseEntity* enemy = MakeTarget(nullptr, Vector(c.distance, y, 0));
		ASSERT_TRUE(guard && enemy) << c.what;
		if (c.obstacle == WALL)
			TestHost().EngineTrace().AddWorldBox(Vector(340, y - 300, 0), Vector(360, y + 300, 400), 1);
		else if (c.obstacle != NONE)
			MakeCrate(Vector(350, y, 0), c.obstacle == LIGHT_PROP ? 50.0f : 400.0f);
		guard->SetEnemy(enemy);
		// Zero lets the charge timer stand in no one's way, and it also makes a refused charge
		// recognisable: the value must still be exactly 0 afterwards.
		guard->m_flChargeTime = 0.0f;
		const bool charges = guard->ShouldCharge(guard->GetAbsOrigin(), enemy->GetAbsOrigin(), true, false);
		EXPECT_EQ(charges, c.charges) << c.what;
		// Saying yes has a side effect: ShouldCharge itself moves the next allowed charge 4
		// seconds ahead. A refusal must leave the timer alone, so the guard can ask again at once.
		if (c.charges)
			EXPECT_NEAR(guard->m_flChargeTime, GuardClock() + 4.0f, 0.01f) << c.what;
		else
			EXPECT_EQ(guard->m_flChargeTime, 0.0f) << c.what;
	}
}

// HandleChargeImpact returns true when the charge ends in a crash and false when the guard pushes
// on or has struck its enemy. The props are chosen so that one property decides each result.
TEST_F(AntlionGuardTest, AnImpactCrashesOnWallsHeavyOrFixedThingsAndPushesThroughTheRest)
{
	CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0));
	ASSERT_TRUE(guard);
	// Half the guard's own mass is the limit and still counts as light: a crate of exactly half is
	// pushed through, one 50 heavier stops the charge.
	const float half = guard->OwnMass() * 0.5f;
	CBaseEntity* light = MakeCrate(Vector(-400, 400, 0), half);
	CBaseEntity* heavy = MakeCrate(Vector(-400, -400, 0), half + 50.0f);
	CBaseEntity* held = MakeCrate(Vector(400, 400, 0), half + 50.0f);
	CBaseEntity* fixed = MakeCrate(Vector(400, -400, 0), 10.0f);
	CNPC_Antlion* antlion = nullptr;
	{
		qv::LogCapture quiet;
		antlion = static_cast<CNPC_Antlion*>(Make("npc_antlion", nullptr, {{"origin", "0 900 0"}}));
	}
	ASSERT_TRUE(light && heavy && held && fixed && antlion);
	// This crate weighs the same as the heavy one, so the added flag alone accounts for the
	// different result. It is or-ed in to keep the game flags already set.
	held->VPhysicsGetObject()->SetGameFlags(held->VPhysicsGetObject()->GetGameFlags() | 0x4);
	// At a mass of 10 this crate would be pushed aside; being unable to move is what makes it a
	// crash.
	fixed->VPhysicsGetObject()->EnableMotion(false);
	struct Case
	{
		const char* what;
		CBaseEntity* hit;
		bool crashes;
	} cases[] = {
		{"a prop of half its mass", light, false}, {"a heavier prop", heavy, true},
		{"a heavy prop the player holds", held, false}, {"a prop that cannot move", fixed, true},
		{"an antlion", antlion, false},				 {"the world", nullptr, true},
	};
	for (const Case& c : cases)
	{
		// Reset for each case because hitting the world, passed as a null entity, adds a miss.
		// Crashing into a prop, even a heavy or fixed one, adds none.
		guard->m_iChargeMisses = 0;
		EXPECT_EQ(guard->HandleChargeImpact(Vector(0, 0, 0), c.hit), c.crashes) << c.what;
		EXPECT_EQ(guard->m_iChargeMisses, c.hit ? 0 : 1) << c.what;
	}

	// An enemy it hates is struck: damage, a knock away, the stop, and the misses forgotten.
	CBasePlayer* player = ConnectPlayer(Vector(120, 0, 0));
	ASSERT_TRUE(player);
	// The hatred has to be in place before the impact: a living body the guard does not hate is
	// merely pushed against, as a later test shows with a zombie.
	guard->AddEntityRelationship(player, D_HT, 99);
	guard->SetEnemy(player);
	RunFor(0.1f);
	// Starts above zero so that the reset is visible; beginning at 0, the check below would pass
	// without one. The attack time is zeroed for the same reason.
	guard->m_iChargeMisses = 3;
	guard->m_flNextAttack = 0.0f;
	const int before = player->GetHealth();
	// False although the guard comes to a stop: striking the enemy plays the charge's stop
	// activity and is not reported as a crash.
	EXPECT_FALSE(guard->HandleChargeImpact(player->GetAbsOrigin(), player));
	EXPECT_LT(player->GetHealth(), before);
	// The player stands at positive x from a guard at the origin, so a knock away from it shows as
	// a positive x speed.
	EXPECT_GT(player->GetAbsVelocity().x, 0.0f);
	EXPECT_EQ(guard->m_iChargeMisses, 0);
	EXPECT_EQ(guard->GetActivity(), CNPC_AntlionGuard::ACT_ANTLIONGUARD_CHARGE_STOP);
	EXPECT_GT(guard->m_flNextAttack, GuardClock());
}

TEST_F(AntlionGuardTest, AChargeStepIntoAWallFailsAtTheStartCrashesOnTheRunAndALightCrateLetsItOn)
{
	// The table holds a flag for the run and not the activity itself, because it is built before
	// the first guard exists and the activity ids are given out when the guard's class registers.
	struct Case
	{
		const char* what;
		bool running;
		bool wall;
		bool fails;
		bool crashes;
	} cases[] = {
		{"a wall before its first step", false, true, true, false},
		{"a wall in mid-run", true, true, false, true},
		{"a light crate in mid-run", true, false, false, false},
	};
	float y = -3000.0f;
	for (const Case& c : cases)
	{
		y += 1000.0f;
		CNPC_AntlionGuard* guard = MakeGuard(Vector(0, y, 0), {}, nullptr);
		CBaseEntity* enemy = MakeTarget(nullptr, Vector(900, y, 0));
		ASSERT_TRUE(guard && enemy) << c.what;
		// Obstacles are placed from the front of the guard's own box, so the wall begins 2 units
		// ahead of it whatever the size of the model.
		const float front = guard->CollisionProp()->OBBMaxs().x;
		if (c.wall)
			TestHost().EngineTrace().AddWorldBox(Vector(front + 2, y - 200, 0), Vector(front + 40, y + 200, 300), 1);
		else
			MakeCrate(Vector(front + 20, y, 0), 20.0f);
		// Yaw 0 faces positive x, where both the obstacle and the enemy are, so the step runs
		// straight into the obstacle.
		guard->SetAbsAngles(QAngle(0, 0, 0));
		guard->SetEnemy(enemy, false);
		guard->ClearCondition(COND_NEW_ENEMY);
		const int running = CNPC_AntlionGuard::ACT_ANTLIONGUARD_CHARGE_RUN;
		guard->SetActivity(c.running ? running : CNPC_AntlionGuard::ACT_ANTLIONGUARD_CHARGE_START);
		// Dated 0.2 s back to give the task elapsed animation time to move by. With no time passed
		// there would be no step to block.
		guard->m_flAnimTime = GuardClock() - 0.2f;
		guard->m_iChargeMisses = 0;
		guard->RunChargeTask();
		EXPECT_EQ(guard->HasCondition(COND_TASK_FAILED), c.fails) << c.what;
		if (c.fails)
		{
			EXPECT_STREQ(guard->ScheduleState().taskFailureText, "Unable to make initial movement of charge\n");
		}
		EXPECT_EQ(guard->GetActivity() == CNPC_AntlionGuard::ACT_ANTLIONGUARD_CHARGE_CRASH, c.crashes) << c.what;
		// Both walls count as a miss, the one that fails the task before the first step as well as
		// the one that causes a crash in mid-run. The light crate costs nothing and leaves the run
		// activity in place.
		EXPECT_EQ(guard->m_iChargeMisses, c.wall ? 1 : 0) << c.what;
		if (!c.wall)
		{
			EXPECT_EQ(guard->GetActivity(), running) << c.what;
		}
	}
}

// A living body it does not hate is pushed against and the run goes on; a dying one in the way, as the
// antlions it runs down are, will neither move nor be stepped onto, so the guard pulls up.
TEST_F(AntlionGuardTest, AChargePushesOnAgainstTheLivingAndPullsUpAtADyingBody)
{
	// The two passes differ in whether the zombie has been killed. They use lanes 2000 units
	// apart, so the living zombie of the first pass cannot get into the second.
	for (const bool killed : {false, true})
	{
		const float y = killed ? 5000.0f : 3000.0f;
		const char* what = killed ? "a zombie killed in its way" : "a living zombie it does not hate";
		CNPC_AntlionGuard* guard = MakeGuard(Vector(0, y, 0), {}, nullptr);
		CBaseEntity* enemy = MakeTarget(nullptr, Vector(900, y, 0));
		ASSERT_TRUE(guard && enemy) << what;
		// The guard's activities are named when its class first registers, in this level.
		const int running = CNPC_AntlionGuard::ACT_ANTLIONGUARD_CHARGE_RUN;
		const int stopping = CNPC_AntlionGuard::ACT_ANTLIONGUARD_CHARGE_STOP;
		// Were these ids equal, the activity check at the end could not tell pulling up from
		// running on.
		ASSERT_NE(running, stopping);
		const float front = guard->CollisionProp()->OBBMaxs().x;
		CBaseEntity* body = nullptr;
		{
			qv::LogCapture quiet;
			// The temporary string from At lives until the end of this full statement, so its
			// pointer is valid for the whole of the Make call.
			body = Make("npc_zombie", nullptr, {{"origin", At(Vector(front + 14, y, 0)).c_str()}});
			// Settled on the ground, where the guard's steps meet it.
			RunTicks(1);
		}
		ASSERT_TRUE(body) << what;
		if (killed)
		{
			qv::LogCapture quiet;
			CTakeDamageInfo kill(enemy, enemy, 1000.0f, 0x80);
			body->TakeDamage(kill);
		}
		// The case depends on a body that is dying and not yet dead. No tick is run between the
		// kill and the charge step, so it is still in that state when the guard meets it.
		ASSERT_EQ(body->GetLifeState(), killed ? LIFESTATE_DYING : LIFESTATE_ALIVE) << what;
		// Made neutral so the impact does not take the path for a hated enemy, which would deal
		// damage and play the same stop activity for a different reason.
		guard->AddEntityRelationship(body, D_NU, 0);
		guard->SetAbsAngles(QAngle(0, 0, 0));
		guard->SetEnemy(enemy, false);
		guard->ClearCondition(COND_NEW_ENEMY);
		guard->SetActivity(running);
		guard->m_flAnimTime = GuardClock() - 0.2f;
		guard->m_iChargeMisses = 0;
		const Vector start = guard->GetAbsOrigin();
		guard->RunChargeTask();
		// The zombie's origin is 14 units ahead of the guard's front, so moving that far would
		// mean the guard had entered or passed it.
		EXPECT_LT(guard->GetAbsOrigin().x - start.x, 14.0f) << what << ": the body is in its way";
		EXPECT_EQ(guard->GetActivity(), killed ? stopping : running) << what;
		EXPECT_EQ(guard->m_iChargeMisses, 0) << what << ": no miss";
		EXPECT_FALSE(guard->HasCondition(COND_TASK_FAILED)) << what;
	}
}

// Sends the charge's hull down two lanes with the filter the charge uses: an antlion at y 0 and a
// light crate at y 300, each 200 units along a 400-unit trace. A fraction of 1 means the hull
// reached the end.
TEST_F(AntlionGuardTest, TheChargeProbesRunAntlionsDownAndPassOverLightProps)
{
	CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0));
	CNPC_Antlion* antlion = nullptr;
	{
		qv::LogCapture quiet;
		antlion = static_cast<CNPC_Antlion*>(Make("npc_antlion", nullptr, {{"origin", "200 0 0"}}));
	}
	CBaseEntity* light = MakeCrate(Vector(200, 300, 0), 20.0f);
	ASSERT_TRUE(guard && antlion && light);
	// This filter does more than choose what blocks. Letting the trace through an antlion also
	// kills it, so a trace made with it changes the world and is not a mere query. The last
	// argument is the same half-mass limit the impact uses.
	CTraceFilterSkipPhysics filter(guard, 0, guard->OwnMass() * 0.5f);
	Vector mins, maxs;
	guard->RaisedHullBox(&mins, &maxs);
	TraceResult trace;
	UTIL_TraceHull(Vector(0, 0, 0), Vector(400, 0, 0), mins, maxs, 0x600400B, &filter, &trace);
	EXPECT_EQ(trace.fraction, 1.0f) << "an antlion never blocks the probe";
	EXPECT_LE(antlion->GetHealth(), 0) << "it is run down instead";
	UTIL_TraceHull(Vector(0, 300, 0), Vector(400, 300, 0), mins, maxs, 0x600400B, &filter, &trace);
	EXPECT_EQ(trace.fraction, 1.0f) << "a light prop is passed over";
}

// Calls Shove twice against the same target, first at 600 units and then at 90. A miss keeps the
// target so the guard can try again; a hit clears it and hurts the player.
TEST_F(AntlionGuardTest, AShoveThatReachesNothingKeepsItsTargetOneThatHitsClearsIt)
{
	CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0));
	CBasePlayer* player = ConnectPlayer(Vector(600, 0, 0));
	ASSERT_TRUE(guard && player);
	guard->SetAbsAngles(QAngle(0, 0, 0));
	guard->m_hShoveTarget = player;
	guard->m_flNextAttack = 0.0f;
	const int before = player->GetHealth();
	guard->Shove();
	EXPECT_EQ(guard->m_hShoveTarget.Get(), player) << "out of reach";
	EXPECT_EQ(player->GetHealth(), before);

	UTIL_SetOrigin(player, Vector(90, 0, 0));
	guard->Shove();
	EXPECT_EQ(guard->m_hShoveTarget.Get(), nullptr);
	EXPECT_LT(player->GetHealth(), before);
}

TEST_F(AntlionGuardTest, AnImpactShockMeasuresFromTheGuardWhereverItIsCentred)
{
	CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0));
	CBaseEntity* near = MakeCrate(Vector(0, 150, 0), 20.0f);
	CBaseEntity* far = MakeCrate(Vector(300, 0, 0), 20.0f);
	ASSERT_TRUE(guard && near && far);
	// Centred right on the far crate, so a distance taken from the centre would be 0 and push it
	// hard. Measured from the guard it is 300 against a radius of 200, and the crate must not
	// move.
	guard->ImpactShock(far->WorldSpaceCenter(), 200.0f, 500.0f);
	EXPECT_EQ(Velocity(far).Length(), 0.0f) << "300 from the guard is beyond the radius, though at the centre";
	guard->ImpactShock(near->WorldSpaceCenter(), 200.0f, 500.0f);
	EXPECT_GT(Velocity(near).y, 0.0f) << "pushed along the line from the guard";
	// The near crate shares the guard's x, so a push along the line between them has almost no x
	// part.
	EXPECT_NEAR(Velocity(near).x, 0.0f, 1.0f);
}

TEST_F(AntlionGuardTest, ThePropSearchSkipsLowFailedAndBlindPropsAndStandsBehindTheOneItPicks)
{
	CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0));
	CBaseEntity* enemy = MakeTarget("prey", Vector(800, 0, 0));
	CBaseEntity* nearCrate = MakeCrate(Vector(200, 0, 0), 30.0f);
	CBaseEntity* sideCrate = MakeCrate(Vector(260, 180, 0), 30.0f);
	ASSERT_TRUE(guard && enemy && nearCrate && sideCrate);
	// Order matters here: the crates exist before Activate, and Look runs before the search. The
	// other search test keeps the same order.
	guard->Activate();
	guard->SetEnemy(enemy);
	guard->GetSenses()->Look(2048);

	// The near crate is 200 units from the guard and the side crate about 316, the root of 260
	// squared plus 180 squared, so the choice between them is clear.
	CBaseEntity* found = guard->FindPhysicsObjectTarget(enemy, 1024.0f, 0.7f, true);
	EXPECT_EQ(found, nearCrate) << "distance mode keeps the nearest";
	const Vector hit = guard->m_vecPhysicsHitPosition;
	// 184 is the crate's near face: its centre at 200 less half of its 32 units. The guard must
	// stand outside the crate, on the side away from the enemy.
	EXPECT_LT(hit.x, 200.0f - 16.0f) << "it stands on its own side of the prop";
	// Guard, crate and enemy all lie on y 0, so a spot on the line from the enemy through the
	// crate stays there too.
	EXPECT_NEAR(hit.y, 0.0f, 0.5f);
	EXPECT_TRUE(std::isfinite(hit.x) && std::isfinite(hit.z));

	guard->m_hLastFailedPhysicsTarget = nearCrate;
	EXPECT_EQ(guard->FindPhysicsObjectTarget(enemy, 1024.0f, 0.7f, true), sideCrate) << "the failed one is skipped";
	// The near crate is still marked as failed, which leaves the side crate, and at about 316
	// units that is well past a limit of 100.
	EXPECT_EQ(guard->FindPhysicsObjectTarget(enemy, 100.0f, 0.7f, true), nullptr) << "beyond the limit";

	// A wall between the props and the enemy: none of them can be thrown at it.
	guard->m_hLastFailedPhysicsTarget = nullptr;
	// The failed mark is cleared first, so the wall alone explains the empty result. It stands at
	// x 500, beyond both crates and short of the enemy at 800, and is too wide and tall to see
	// past.
	TestHost().EngineTrace().AddWorldBox(Vector(500, -2000, 0), Vector(520, 2000, 600), 1);
	EXPECT_EQ(guard->FindPhysicsObjectTarget(enemy, 1024.0f, 0.7f, true), nullptr);
}

// With the enemy directly overhead, the direction from prop to enemy has no length once its height
// is dropped. Normalizing that would give no usable direction, hence the checks for finite
// numbers.
TEST_F(AntlionGuardTest, AHitPositionWithTheEnemyStraightAboveThePropUsesTheGuardsForward)
{
	CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0));
	CBaseEntity* crate = MakeCrate(Vector(200, 0, 0), 30.0f);
	CBaseEntity* above = MakeTarget("above", Vector(200, 0, 300));
	ASSERT_TRUE(guard && crate && above);
	// Yaw 90 turns the guard's forward to positive y. The direction must then be close to (0, 1,
	// 0) and the spot must lie behind the crate at negative y, which the default facing could not
	// show.
	guard->SetAbsAngles(QAngle(0, 90, 0));
	Vector direction;
	float distance = 0.0f;
	const Vector spot = guard->GetPhysicsHitPosition(crate, above, &direction, &distance);
	ASSERT_TRUE(std::isfinite(spot.x) && std::isfinite(spot.y) && std::isfinite(spot.z));
	EXPECT_NEAR(direction.y, 1.0f, 1e-3f);
	EXPECT_GT(distance, 32.0f);
	EXPECT_LT(spot.y, 0.0f);
}

// The direction to the enemy only loses its height, it is not made whole again: an enemy above
// the prop brings the guard's spot nearer the prop and lines every prop up less well.
TEST_F(AntlionGuardTest, AnEnemyAboveThePropShortensTheDirectionToIt)
{
	CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0));
	CBaseEntity* crate = MakeCrate(Vector(200, 0, 0), 30.0f);
	CBaseEntity* enemy = MakeTarget("high", Vector(400, 0, 600));
	ASSERT_TRUE(guard && crate && enemy);
	Vector direction;
	float distance = 0.0f;
	const Vector centre = crate->WorldSpaceCenter();
	const Vector spot = guard->GetPhysicsHitPosition(crate, enemy, &direction, &distance);
	// The expected value is worked out separately: the full direction is normalized with its
	// height, and then its x alone is compared. For 200 across and roughly 600 up, x is about
	// 0.32, so the spot lies at about a third of the distance.
	Vector full = enemy->WorldSpaceCenter() - centre;
	NormalizeVector(full);
	EXPECT_NEAR(direction.x, full.x, 1e-3f);
	EXPECT_FLOAT_EQ(direction.z, 0.0f);
	EXPECT_NEAR(centre.x - spot.x, full.x * distance, 0.01f) << "the spot lies that much nearer";

	// Seen from the guard the crate lies straight toward the enemy, but the enemy is so high that
	// the shortened direction's dot stays below 0.7.
	guard->Activate();
	guard->SetEnemy(enemy);
	guard->GetSenses()->Look(2048);
	EXPECT_EQ(guard->FindPhysicsObjectTarget(enemy, 4096.0f, 0.7f, false), nullptr);
	// At a height of 100 the shortened direction is about 0.9 long, above the 0.7 asked for, and
	// the same crate is accepted. The enemy has moved since Look, and the search uses its new
	// position.
	enemy->SetAbsOrigin(Vector(400, 0, 100));
	EXPECT_EQ(guard->FindPhysicsObjectTarget(enemy, 4096.0f, 0.7f, false), crate);
}

// ShoveObject checks the reach at the moment of the swat, not when the prop was chosen. The target
// is given up either way, so a prop that got away does not hold the guard.
TEST_F(AntlionGuardTest, AThrowFiresOnlyAtAPropStillWithinReach)
{
	CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0));
	CBaseEntity* enemy = MakeTarget("prey", Vector(900, 0, 0));
	CBaseEntity* farCrate = MakeCrate(Vector(0, 400, 0), 30.0f);
	CBaseEntity* nearCrate = MakeCrate(Vector(120, 0, 0), 30.0f);
	ASSERT_TRUE(guard && enemy && farCrate && nearCrate);
	guard->SetEnemy(enemy);
	guard->m_hPhysicsTarget = farCrate;
	guard->ShoveObject();
	EXPECT_EQ(guard->m_hPhysicsTarget.Get(), nullptr);
	EXPECT_EQ(Velocity(farCrate).Length(), 0.0f) << "more than 300 away when the swat lands";

	guard->m_hPhysicsTarget = nearCrate;
	// Set by hand so that its removal can be seen: the throw has to drop the condition together
	// with the handle.
	guard->SetCondition(CNPC_AntlionGuard::COND_ANTLIONGUARD_PHYSICS_TARGET);
	guard->ShoveObject();
	EXPECT_EQ(guard->m_hPhysicsTarget.Get(), nullptr);
	EXPECT_FALSE(guard->HasCondition(CNPC_AntlionGuard::COND_ANTLIONGUARD_PHYSICS_TARGET));
	EXPECT_GT(Velocity(nearCrate).x, 500.0f) << "hurled at the enemy";
	EXPECT_GT(Velocity(nearCrate).z, 0.0f);
}

TEST_F(AntlionGuardTest, APhysicsTargetThatMovedFarFromWhereItStoodBecomesInvalid)
{
	CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0));
	CBaseEntity* enemy = MakeTarget("prey", Vector(900, 0, 0));
	CBaseEntity* crate = MakeCrate(Vector(200, 0, 0), 30.0f);
	ASSERT_TRUE(guard && enemy && crate);
	guard->SetEnemy(enemy);
	guard->m_hPhysicsTarget = crate;
	guard->m_vecPhysicsTargetStartPos = crate->WorldSpaceCenter();
	guard->UpdatePhysicsTarget(true, 350.0f);
	EXPECT_TRUE(guard->HasCondition(CNPC_AntlionGuard::COND_ANTLIONGUARD_PHYSICS_TARGET));
	// The remembered start is moved and the crate stays where it is, which has the same effect as
	// the crate having drifted about 224 units. The target condition must give way to the invalid
	// one.
	guard->m_vecPhysicsTargetStartPos = crate->WorldSpaceCenter() + Vector(200, 100, 0);
	guard->UpdatePhysicsTarget(true, 350.0f);
	EXPECT_FALSE(guard->HasCondition(CNPC_AntlionGuard::COND_ANTLIONGUARD_PHYSICS_TARGET));
	EXPECT_TRUE(guard->HasCondition(CNPC_AntlionGuard::COND_ANTLIONGUARD_PHYSICS_TARGET_INVALID));
}

// SummonAntlions creates three less the number alive, so two alive leads to one more. On ground
// that yields none the next try comes sooner, after 10 to 15 seconds and not 15 to 20.
TEST_F(AntlionGuardTest, SummoningFillsUpToThreeOnSoftGroundAndNoneOnRock)
{
	struct Case
	{
		const char* what;
		int alive;
		bool soft;
		int created;
		float nextLow, nextHigh;
	} cases[] = {
		{"none alive on dirt", 0, true, 3, 15.0f, 20.0f},
		{"two alive on dirt", 2, true, 1, 15.0f, 20.0f},
		{"none alive on rock", 0, false, 0, 10.0f, 15.0f},
	};
	for (const Case& c : cases)
	{
		// The world is rebuilt for each case because the surface of the floor is what decides
		// whether antlions can come up.
		TestHost().EngineTrace().ClearWorld();
		TestHost().EngineTrace().AddWorldBox(Vector(-8192, -8192, -16), Vector(8192, 8192, 0), 1, c.soft ? dirt : 0);
		CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0), {}, "summoner");
		ASSERT_TRUE(guard) << c.what;
		// The count is set by hand and no real antlions stand behind it. Antlions may also be left
		// from earlier cases, so the test compares the number in the level before and after.
		guard->m_iNumLiveAntlions = c.alive;
		int before = 0;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "npc_antlion"); e;
			 e = gEntList.FindEntityByClassname(e, "npc_antlion"))
			++before;
		guard->SummonAntlions();
		int after = 0;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "npc_antlion"); e;
			 e = gEntList.FindEntityByClassname(e, "npc_antlion"))
			++after;
		EXPECT_EQ(after - before, c.created) << c.what;
		EXPECT_EQ(guard->m_iNumLiveAntlions, c.alive + c.created) << c.what;
		EXPECT_GE(guard->m_flNextSummonTime, GuardClock() + c.nextLow) << c.what;
		EXPECT_LE(guard->m_flNextSummonTime, GuardClock() + c.nextHigh) << c.what;
		UTIL_Remove(guard);
		// Removal takes effect at the end of a frame; one tick clears the old guard before the
		// next is made on the same spot.
		RunTicks(1);
	}
}

TEST_F(AntlionGuardTest, ASummonedAntlionsDeathIsCountedAndTheSummonConditionFollowsTheRules)
{
	CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0), {{"allowbark", "1"}}, "summoner");
	ASSERT_TRUE(guard);
	guard->SummonAntlions();
	ASSERT_EQ(guard->m_iNumLiveAntlions, 3);
	CBaseEntity* antlion = gEntList.FindEntityByClassname(nullptr, "npc_antlion");
	ASSERT_TRUE(antlion);
	// At this level the guard logs its count when a summoned antlion dies, and that message is
	// what the test looks for below.
	ConVarValue debug("g_debug_antlionguard", "2");
	RunFor(1.5f);
	{
		qv::LogCapture log;
		CTakeDamageInfo kill(guard, guard, 1000.0f, 0x80);
		antlion->TakeDamage(kill);
		RunFor(0.5f);
		EXPECT_TRUE(log.Contains("Guard summoned antlion count: 2")) << log.Text();
	}
	EXPECT_EQ(guard->m_iNumLiveAntlions, 2);

	// The condition is stricter than the summoning itself: two alive block it, though
	// SummonAntlions would still add a third. The refusals have few antlions except where the
	// number is the point, so one rule explains each.
	struct Case
	{
		const char* what;
		bool bark;
		int alive;
		float nextSummon;
		bool canSummon;
	} cases[] = {
		{"all clear", true, 1, 0.0f, true},
		{"bark disabled", false, 0, 0.0f, false},
		{"two alive", true, 2, 0.0f, false},
		{"too soon", true, 0, 1000.0f, false},
	};
	for (const Case& c : cases)
	{
		guard->m_bBarkEnabled = c.bark;
		guard->m_iNumLiveAntlions = c.alive;
		guard->m_flNextSummonTime = c.nextSummon;
		// The first case leaves the condition set, so the refusal after it also shows that
		// gathering takes the condition off again.
		guard->GatherConditions();
		EXPECT_EQ(guard->HasCondition(CNPC_AntlionGuard::COND_ANTLIONGUARD_CAN_SUMMON), c.canSummon) << c.what;
	}
}

TEST_F(AntlionGuardTest, TheInputsWarnAboutNamesTheyCannotFindAndChangeNothing)
{
	CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0));
	CBaseEntity* a = MakeTarget("target_a", Vector(600, 0, 0));
	CBaseEntity* spot = MakeTarget("spot_b", Vector(300, 0, 0));
	ASSERT_TRUE(guard && a && spot);
	// Given a value first, to show what a failed lookup does: the old shove target is not kept,
	// and the handle ends up null.
	guard->m_hShoveTarget = a;
	{
		qv::LogCapture log;
		Fire(guard, "SetShoveTarget", "nobody");
		EXPECT_NE(log.Warnings().find("**Guard guard cannot find shove target nobody\n"), std::string::npos)
			<< log.Warnings();
	}
	EXPECT_EQ(guard->m_hShoveTarget.Get(), nullptr);
	{
		qv::LogCapture log;
		// The parameter is a target name and a position name parted by a space. With the second
		// left out the position is looked up as an empty name, hence the empty quotes in the
		// warning.
		Fire(guard, "SetChargeTarget", "target_a");
		EXPECT_NE(log.Warnings().find("ERROR: Guard guard cannot find charge position ''"), std::string::npos)
			<< log.Warnings();
		Fire(guard, "SetChargeTarget", "ghost spot_b");
		EXPECT_NE(log.Warnings().find("ERROR: Guard guard cannot find charge target 'ghost'"), std::string::npos)
			<< log.Warnings();
	}
	EXPECT_EQ(guard->m_hChargeTarget.Get(), nullptr);
	EXPECT_FALSE(guard->HasCondition(CNPC_AntlionGuard::COND_ANTLIONGUARD_HAS_CHARGE_TARGET));

	Fire(guard, "SetChargeTarget", "target_a spot_b");
	EXPECT_EQ(guard->m_hChargeTarget.Get(), a);
	EXPECT_EQ(guard->m_hChargeTargetPosition.Get(), spot);
	EXPECT_TRUE(guard->HasCondition(CNPC_AntlionGuard::COND_ANTLIONGUARD_HAS_CHARGE_TARGET));
	Fire(guard, "ClearChargeTarget");
	EXPECT_EQ(guard->m_hChargeTarget.Get(), nullptr);
	// Clearing drops the target alone and leaves the position. When the target dies, as a later
	// test shows, both are dropped.
	EXPECT_EQ(guard->m_hChargeTargetPosition.Get(), spot);

	// A long parameter is cut to 255 characters before it is split.
	const std::string longName = "target_a " + std::string(400, 'x');
	qv::LogCapture log;
	Fire(guard, "SetChargeTarget", longName.c_str());
	// "target_a " takes 9 of the 255 characters, leaving 246 for the position name. The quotes on
	// both sides make the match exact, so a longer or shorter cut would fail.
	EXPECT_NE(log.Warnings().find("'" + std::string(255 - 9, 'x') + "'"), std::string::npos);
}

TEST_F(AntlionGuardTest, AChargeTargetThatDiesHandsTheGuardBackItsOldEnemyOrLeavesItAlert)
{
	CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0));
	CNPC_Antlion* victim = nullptr;
	{
		qv::LogCapture quiet;
		victim = static_cast<CNPC_Antlion*>(Make("npc_antlion", "victim", {{"origin", "700 0 0"}}));
	}
	CBaseEntity* old = MakeTarget("old", Vector(-600, 0, 0));
	CBaseEntity* spot = MakeTarget("spot_b", Vector(300, 0, 0));
	ASSERT_TRUE(guard && victim && old && spot);
	// The cast gives both entries the same type, without which the list's type could not be
	// deduced. The passes cover an old enemy to return to and none at all.
	for (CBaseEntity* previous : {old, static_cast<CBaseEntity*>(nullptr)})
	{
		guard->SetEnemy(previous);
		guard->m_hOldTarget = previous;
		guard->m_hChargeTarget = victim;
		guard->m_hChargeTargetPosition = spot;
		// The life state is set directly, so the victim stays in the level and its handle still
		// resolves. The guard has to notice the death itself and not a vanished entity.
		victim->m_lifeState = LIFESTATE_DEAD;
		guard->SetState(NPC_STATE_COMBAT);
		// Called for its side effects, with the chosen schedule ignored: this is where the dead
		// charge target is dropped and the old enemy, or the alert state, takes its place.
		guard->SelectSchedule();
		EXPECT_EQ(guard->m_hChargeTarget.Get(), nullptr);
		EXPECT_EQ(guard->m_hChargeTargetPosition.Get(), nullptr);
		EXPECT_EQ(guard->GetEnemy(), previous);
		if (!previous)
		{
			EXPECT_EQ(guard->GetState(), NPC_STATE_ALERT);
		}
		victim->m_lifeState = LIFESTATE_ALIVE;
	}
}

TEST_F(AntlionGuardTest, ABurrowedGuardIgnoresItsEnemyAndDamageUntilUnburrowed)
{
	CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0), {{"startburrowed", "1"}});
	CBasePlayer* player = ConnectPlayer(Vector(400, 0, 0));
	ASSERT_TRUE(guard && player);
	EXPECT_TRUE(guard->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_TRUE(guard->GetSolidFlags() & SOLIDF_NOT_SOLID);
	guard->SetEnemy(player);
	guard->SetState(NPC_STATE_COMBAT);
	// An enemy and the combat state would normally call for an attack; being buried comes before
	// both.
	EXPECT_EQ(guard->SelectSchedule(), SCHED_IDLE_STAND);
	const int health = guard->GetHealth();
	CTakeDamageInfo hit(player, player, 50.0f, 0x2);
	guard->TakeDamage(hit);
	EXPECT_EQ(guard->GetHealth(), health);

	Fire(guard, "Unburrow");
	EXPECT_FALSE(guard->m_bIsBurrowed);
	EXPECT_EQ(guard->GetTakeDamage(), 2);
	EXPECT_FALSE(guard->GetSolidFlags() & SOLIDF_NOT_SOLID);
	EXPECT_TRUE(guard->IsCurSchedule(CNPC_AntlionGuard::SCHED_ANTLIONGUARD_UNBURROW));
	// The guard is solid and can be hurt as soon as the input arrives, but it becomes visible
	// through its rising sequence, so that check needs game time to pass.
	RunFor(3.0f);
	EXPECT_FALSE(guard->IsEffectActive(EFFECTF_NODRAW)) << "the rising sequence shows it";

	// A second "Unburrow", or one on a dead guard, does nothing.
	guard->SetSchedule(SCHED_IDLE_STAND);
	Fire(guard, "Unburrow");
	EXPECT_TRUE(guard->IsCurSchedule(SCHED_IDLE_STAND));
	CNPC_AntlionGuard* dead = MakeGuard(Vector(0, 800, 0), {{"startburrowed", "1"}}, "dead");
	ASSERT_TRUE(dead);
	dead->m_lifeState = LIFESTATE_DEAD;
	Fire(dead, "Unburrow");
	EXPECT_TRUE(dead->m_bIsBurrowed);
}

TEST_F(AntlionGuardTest, HeavyHitsStaggerItOnceInEightSecondsAndACentreHitCountsAsFromTheFront)
{
	CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0));
	ASSERT_TRUE(guard);
	guard->SetAbsAngles(QAngle(0, 0, 0));
	// A hit at the very centre gives no direction to judge by, and the guard treats it as coming
	// from the front. Left and right are both accepted, as either is a front flinch.
	guard->SetHeavyDamageAnim(guard->WorldSpaceCenter());
	EXPECT_TRUE(guard->m_nFlinchActivity == CNPC_AntlionGuard::ACT_ANTLIONGUARD_PHYSHIT_FR ||
				guard->m_nFlinchActivity == CNPC_AntlionGuard::ACT_ANTLIONGUARD_PHYSHIT_FL);
	guard->SetHeavyDamageAnim(guard->WorldSpaceCenter() + Vector(-100, 0, 0));
	EXPECT_TRUE(guard->m_nFlinchActivity == CNPC_AntlionGuard::ACT_ANTLIONGUARD_PHYSHIT_RR ||
				guard->m_nFlinchActivity == CNPC_AntlionGuard::ACT_ANTLIONGUARD_PHYSHIT_RL);

	RunFor(0.5f);
	int staggers = 0;
	for (int i = 0; i < 2; ++i)
	{
		CTakeDamageInfo blast(guard, guard, 40.0f, 0x40);
		blast.SetDamagePosition(guard->WorldSpaceCenter() + Vector(100, 0, 0));
		guard->TakeDamage(blast);
		// Both blasts raise the heavy damage condition, so the missing second stagger comes from
		// the schedule choice and its eight-second wait, not from a hit that failed to register.
		// The second lands about one second after the first.
		EXPECT_TRUE(guard->HasCondition(COND_HEAVY_DAMAGE));
		if (guard->SelectSchedule() == CNPC_AntlionGuard::SCHED_ANTLIONGUARD_PHYSICS_DAMAGE_HEAVY)
			++staggers;
		RunFor(1.0f);
	}
	EXPECT_EQ(staggers, 1);

	// The run turns hurt at a quarter of its health.
	guard->SetMaxHealth(501);
	guard->SetHealth(125);
	EXPECT_EQ(guard->NPC_TranslateActivity(ACT_RUN), CNPC_AntlionGuard::ACT_ANTLIONGUARD_RUN_HURT);
	guard->SetHealth(126);
	EXPECT_EQ(guard->NPC_TranslateActivity(ACT_RUN), ACT_RUN);
}

// The count is set by hand and the stray belongs to no guard, so the two passes differ in that
// number alone: at 0 the stray stays, at 1 it is sent away.
TEST_F(AntlionGuardTest, ItsDeathSendsUnownedAntlionsHomeOnlyWhileOneOfItsOwnLives)
{
	for (int own : {0, 1})
	{
		CNPC_AntlionGuard* guard = MakeGuard(Vector(0, 0, 0), {}, own ? "mother" : "loner");
		CNPC_Antlion* stray = nullptr;
		{
			qv::LogCapture quiet;
			stray = static_cast<CNPC_Antlion*>(Make("npc_antlion", nullptr, {{"origin", "600 600 0"}}));
		}
		ASSERT_TRUE(guard && stray);
		guard->m_iNumLiveAntlions = own;
		{
			qv::LogCapture quiet;
			Fire(guard, "Ragdoll");
		}
		EXPECT_LE(guard->GetHealth(), 0) << "the ragdoll input kills it";
		// The stray may be removed while time runs, which would leave the plain pointer dangling.
		// The handle reads as null in that case, and that counts as having been sent.
		EHANDLE handle = stray;
		// The order comes up to 2 s late; the burrow sequence and the removal 0.1 s after it follow.
		RunFor(3.5f);
		// Burrowing away ends with the antlion gone; one that was never told stays and stays put.
		auto* left = static_cast<CNPC_Antlion*>(handle.Get());
		const bool sent = !left || left->IsCurSchedule(CNPC_Antlion::SCHED_ANTLION_BURROW_AWAY) ||
						  left->IsCurSchedule(CNPC_Antlion::SCHED_ANTLION_BURROW_IN);
		EXPECT_EQ(sent, own == 1) << own;
		// A stray that stayed is removed so that the next pass starts without it.
		if (left)
			UTIL_Remove(left);
		RunTicks(1);
	}
}
