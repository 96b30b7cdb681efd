// Step, fly and toss movement on a world of boxes under the host, and the
// movement primitives with the numbers their rules give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "shared/physics/entity_links.h"
#include "server/physics/physics_test_util.h"

namespace
{
// A floor with its top at z = 0, a wall whose face looks down -x at x = 100,
// a corner of two walls meeting at x = -100, y = 100, and a pool of water
// (with a current towards +x in its east half).
const char* kWorld = "-1000 -1000 -16   1000 1000 0     1   // floor\n"
					 "100 -1000 0       116 1000 200     1   // wall facing -x\n"
					 "-116 -1000 0      -100 1000 200    1   // wall facing +x\n"
					 "-1000 100 0       1000 116 200     1   // wall facing -y\n"
					 "300 -1000 0       500 -800 64      0x20\n"
					 "500 -1000 0       700 -800 64      0x40020\n";

float Tick() { return g_engineGlobals->interval_per_tick; }

class MovementTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		LoadWorldBoxes(kWorld);
	}

	// A falling or standing walker; friction 0 unless asked.
	CMoverEntity* Walker(const Vector& origin, float friction = 0.0f)
	{
		CMoverEntity* walker = CreateMover("walker", origin);
		walker->SetMoveType(MOVETYPE_STEP);
		walker->SetFriction(friction);
		return walker;
	}

	// A tossed box that bounces off what it hits with a total elasticity of
	// 0.45 (the default surface's 0.25 times the entity's 1.8).
	CMoverEntity* Tosser(const Vector& origin)
	{
		CMoverEntity* tosser = CreateMover("tosser", origin, 0, 4.0f);
		tosser->SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_BOUNCE);
		tosser->m_flElasticity = 1.8f;
		return tosser;
	}

	// A trace as a sweep that hit a surface of that normal halfway through would be.
	static TraceResult HitTrace(const Vector& normal)
	{
		TraceResult trace;
		trace.fraction = 0.5f;
		trace.plane.normal = normal;
		trace.m_pEnt = WorldEntity();
		return trace;
	}
};
} // namespace

TEST(MovementPrimitives, ClipVelocity)
{
	struct Row
	{
		Vector in, normal;
		float overbounce;
		Vector out;
		int blocked;
	};
	const Row rows[] = {
		{Vector(100, 0, -50), Vector(0, 0, 1), 1.0f, Vector(100, 0, 0), 1},
		{Vector(100, 20, 0), Vector(-1, 0, 0), 1.0f, Vector(0, 20, 0), 2},
		// What is left smaller than 0.1 becomes 0.
		{Vector(0.05f, 0, -10), Vector(0, 0, 1), 1.0f, Vector(0, 0, 0), 1},
		// An overbounce of 2 reflects.
		{Vector(0, 0, -400), Vector(0, 0, 1), 2.0f, Vector(0, 0, 400), 1},
		{Vector(0, 0, 400), Vector(0, 0, -1), 1.0f, Vector(0, 0, 0), 0},
	};
	for (const Row& row : rows)
	{
		Vector out;
		EXPECT_EQ(CBaseEntity::PhysicsClipVelocity(row.in, row.normal, out, row.overbounce), row.blocked);
		EXPECT_EQ(out, row.out);
	}
}

TEST_F(MovementTest, GroundFrictionAndGravityHalvesInOneStep)
{
	// Friction 1 on "sv_friction" 4: max(50, 100) x 4 x 0.1 = 40 comes off 50.
	struct Row
	{
		float speed, expected;
	};
	for (const Row& row : {Row{50, 10}, Row{20, 0}})
	{
		CMoverEntity* walker = Walker(Vector(0, 0, 0.03125f), 1.0f);
		walker->SetGroundEntity(WorldEntity());
		walker->SetAbsVelocity(Vector(row.speed, 0, 0));
		walker->PhysicsStepTimestep(0.1f);
		EXPECT_NEAR(walker->GetAbsVelocity().x, row.expected, 1e-4f) << row.speed;
		// The floor is found again under the walker.
		EXPECT_EQ(walker->GetGroundEntity(), WorldEntity());
		UTIL_Remove(walker);
	}

	// In the air with "sv_gravity" 600: 30 off before the move and 30 after.
	CMoverEntity* faller = Walker(Vector(0, 0, 100));
	faller->PhysicsStepTimestep(0.1f);
	EXPECT_NEAR(faller->GetAbsVelocity().z, -60.0f, 1e-4f);
	EXPECT_NEAR(faller->GetAbsOrigin().z, 97.0f, 1e-4f);
}

TEST_F(MovementTest, AStepWalkerLandsThenSlidesAlongAWall)
{
	CMoverEntity* walker = Walker(Vector(0, 0, 40));
	RunTicks(100);
	EXPECT_TRUE(walker->GetFlags() & FL_ONGROUND);
	EXPECT_EQ(walker->GetGroundEntity(), WorldEntity());
	EXPECT_NEAR(walker->GetAbsOrigin().z, 0.0f, 0.1f);
	EXPECT_GT(walker->GetGroundChangeTime(), 0.0f);
	EXPECT_LE(walker->GetGroundChangeTime(), g_engineGlobals->curtime);

	// Into the wall at 45 degrees: the part along the wall stays.
	walker->SetAbsVelocity(Vector(200, -200, 0));
	RunTicks(40);
	EXPECT_NEAR(walker->GetAbsOrigin().x, 100.0f - 8.0f, 0.1f);
	EXPECT_EQ(walker->GetAbsVelocity(), Vector(0, -200, 0));
}

TEST_F(MovementTest, TwoWallsLeaveTheirCreaseAndTheSweepsAreCounted)
{
	// In the corner of the walls facing +x and -y, moving into both and up.
	CMoverEntity* mover = CreateMover("mover", Vector(-91, 88, 50));
	mover->SetMoveType(MOVETYPE_STEP);
	mover->SetAbsVelocity(Vector(-100, 100, 50));
	CHostEngineTrace& trace = TestHost().EngineTrace();
	int before = trace.m_stats[0];
	int blocked = mover->PhysicsTryMove(1.0f, nullptr);
	EXPECT_LE(trace.m_stats[0] - before, 4);
	EXPECT_EQ(blocked, 2);
	EXPECT_EQ(mover->GetAbsVelocity(), Vector(0, 0, 50));
}

TEST_F(MovementTest, StepMoversMoveAtTheirThinkWhenOneIsDueSoon)
{
	// A think 0.6 s ahead: moved every tick; 0.3 s ahead: waits for the think.
	struct Row
	{
		float thinkIn;
		bool movesNow;
	};
	for (const Row& row : {Row{0.6f, true}, Row{0.3f, false}})
	{
		CMoverEntity* walker = Walker(Vector(0, 0, 100));
		walker->SetThink(&CTestEntity::ThinkA);
		walker->SetNextThink(g_engineGlobals->curtime + row.thinkIn);
		RunTicks(1);
		EXPECT_EQ(walker->GetAbsOrigin().z < 100.0f, row.movesNow) << row.thinkIn;
		UTIL_Remove(walker);
	}

	// At the think the whole time since the last one is integrated at once.
	CMoverEntity* walker = Walker(Vector(0, 0, 100));
	walker->SetAbsVelocity(Vector(0, 0, 0));
	walker->SetThink(&CTestEntity::ThinkA);
	walker->SetNextThink(g_engineGlobals->curtime + 0.3f);
	RunTicks(static_cast<int>(0.3f / Tick() + 0.5f));
	EXPECT_EQ(walker->m_thinks, 1);
	EXPECT_LT(walker->GetAbsOrigin().z, 100.0f);
}

TEST_F(MovementTest, AStepThatJumpsFarIsNotInterpolated)
{
	RunTicks(1); // a think at the level's time 0 would never be due
	CMoverEntity* walker = Walker(Vector(0, 0, 100));
	walker->SetThink(&CMoverEntity::ThinkJump);
	walker->SetNextThink(g_engineGlobals->curtime);
	walker->RunStepSimulation(0.1f);
	auto* step = static_cast<StepSimulationData*>(walker->GetDataObject(STEPSIMULATION));
	ASSERT_NE(step, nullptr);
	EXPECT_FALSE(step->m_bOriginActive);
	EXPECT_FALSE(step->m_bAnglesActive);
	EXPECT_NEAR(step->m_Next.vecOrigin.x - step->m_Previous.vecOrigin.x, 500.0f, 1e-3f);

	walker->SetThink(&CTestEntity::ThinkA);
	walker->SetNextThink(g_engineGlobals->curtime);
	walker->RunStepSimulation(0.1f);
	EXPECT_TRUE(step->m_bOriginActive);
}

TEST_F(MovementTest, BouncesKeepElasticityTimesSpeedAndComeToRest)
{
	struct Row
	{
		Vector velocity, normal;
		Vector expected;
		bool rests; // on what it hit
	};
	const Row rows[] = {
		{Vector(0, 0, -400), Vector(0, 0, 1), Vector(0, 0, 180), false},
		// Under 30 units a second on a floor: resting on it.
		{Vector(0, 0, -50), Vector(0, 0, 1), Vector(0, 0, 0), true},
		// Off a wall too slowly: stops dead in the air.
		{Vector(50, 0, 0), Vector(-1, 0, 0), Vector(0, 0, 0), false},
		{Vector(400, 0, 0), Vector(-1, 0, 0), Vector(-180, 0, 0), false},
	};
	for (const Row& row : rows)
	{
		CMoverEntity* tosser = Tosser(Vector(0, 0, 50));
		tosser->SetAbsVelocity(row.velocity);
		TraceResult trace = HitTrace(row.normal);
		Vector move;
		tosser->ResolveFlyCollisionBounce(trace, move);
		EXPECT_NEAR(tosser->GetAbsVelocity().x, row.expected.x, 1e-3f);
		EXPECT_NEAR(tosser->GetAbsVelocity().z, row.expected.z, 1e-3f);
		EXPECT_EQ(tosser->GetGroundEntity() == WorldEntity(), row.rests);
		UTIL_Remove(tosser);
	}
}

TEST_F(MovementTest, ADroppedTosserBouncesLowerEachTimeAndRestsOnTheFloor)
{
	CMoverEntity* tosser = Tosser(Vector(0, 0, 100));
	float lastPeak = 100.0f;
	float peak = 0.0f;
	int bounces = 0;
	bool rising = false;
	for (int i = 0; i < 400 && !(tosser->GetFlags() & FL_ONGROUND); ++i)
	{
		float before = tosser->GetAbsVelocity().z;
		RunTicks(1);
		float z = tosser->GetAbsOrigin().z;
		if (before < 0 && tosser->GetAbsVelocity().z > 0)
		{
			++bounces;
			rising = true;
			peak = 0.0f;
		}
		if (rising && z > peak)
			peak = z;
		if (rising && tosser->GetAbsVelocity().z < 0)
		{
			EXPECT_LT(peak, lastPeak);
			lastPeak = peak;
			rising = false;
		}
		EXPECT_GE(z, 0.0f);
	}
	EXPECT_GE(bounces, 2);
	EXPECT_TRUE(tosser->GetFlags() & FL_ONGROUND);
	EXPECT_EQ(tosser->GetGroundEntity(), WorldEntity());
	EXPECT_EQ(tosser->GetAbsVelocity(), Vector(0, 0, 0));
	// Resting costs nothing more: it stays where it is.
	Vector rest = tosser->GetAbsOrigin();
	RunTicks(5);
	EXPECT_EQ(tosser->GetAbsOrigin(), rest);
}

TEST_F(MovementTest, AFlyerWithTheFlyingFlagIgnoresGravity)
{
	CMoverEntity* flyer = CreateMover("flyer", Vector(0, 0, 100));
	flyer->SetMoveType(MOVETYPE_FLYGRAVITY);
	flyer->AddFlag(FL_FLY);
	flyer->SetAbsVelocity(Vector(100, 0, 0));
	RunTicks(10);
	EXPECT_FLOAT_EQ(flyer->GetAbsOrigin().z, 100.0f);
	EXPECT_NEAR(flyer->GetAbsOrigin().x, 100.0f * 10 * Tick(), 1e-3f);
}

TEST_F(MovementTest, WaterHalvesAFallCarriesWithItsCurrentAndSounds)
{
	CHostEngineSound& sounds = TestHost().EngineSound();
	sounds.m_log.clear();
	CMoverEntity* diver = CreateMover("diver", Vector(400, -900, 32));
	diver->SetAbsVelocity(Vector(0, 0, -400));
	diver->PhysicsCheckWaterTransition();
	EXPECT_FLOAT_EQ(diver->GetAbsVelocity().z, -200.0f);
	EXPECT_EQ(diver->m_nWaterLevel, 3);
	diver->SetAbsOrigin(Vector(400, -900, 100));
	diver->PhysicsCheckWaterTransition();
	EXPECT_EQ(diver->m_nWaterLevel, 0);
	ASSERT_EQ(sounds.m_log.size(), 2u);
	EXPECT_NE(sounds.m_log[0].find("BaseEntity.EnterWater"), std::string::npos);
	EXPECT_NE(sounds.m_log[1].find("BaseEntity.ExitWater"), std::string::npos);

	// Waist deep in the +x current: 50 x level 2 each time.
	CMoverEntity* wader = CreateMover("wader", Vector(600, -900, 32));
	wader->SetViewOffset(Vector(0, 0, 40));
	wader->UpdateWaterState();
	ASSERT_EQ(wader->m_nWaterLevel, 2);
	EXPECT_TRUE(wader->PhysicsCheckWater());
	EXPECT_EQ(wader->GetBaseVelocity(), Vector(100, 0, 0));
	wader->PhysicsCheckWater();
	EXPECT_EQ(wader->GetBaseVelocity(), Vector(200, 0, 0));
}
