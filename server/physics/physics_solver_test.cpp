// The NPC solver under the host: the navigation-ignore mark of the touch mode,
// the push of the penetration mode, and what removal gives back.
#include <gtest/gtest.h>

#include <cfloat>

#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_services.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solver.h"
#include "server/physics/props_test_util.h"

namespace
{
// Gives each test a level with one NPC in it. The NPC starts without a physics object, so a test
// that needs real contacts has to make one.
class NPCSolverTest : public PropLogicTest
{
protected:
	void SetUp() override
	{
		PropLogicTest::SetUp();
		RunTicks(2);
		// A 32 x 32 x 72 NPC at the origin.
		m_npc = Make("npc_sample", "npc", {{"origin", "0 0 0"}});
		ASSERT_NE(m_npc, nullptr);
	}
	CBaseEntity* Cube(const char* origin)
	{
		return Make("prop_physics", "cube", {{"model", "models/tests/cube20.mdl"}, {"origin", origin}});
	}
	// Counts by class name, so solvers of any pair are included.
	static int Solvers()
	{
		int count = 0;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "physics_npc_solver"); e;
			 e = gEntList.FindEntityByClassname(e, "physics_npc_solver"))
			++count;
		return count;
	}
	// Sets the velocity to zero too, so an earlier push doesn't carry the object on from its new
	// place.
	static void MoveTo(CBaseEntity* entity, const Vector& origin) { entity->Teleport(&origin, nullptr, &vec3_origin); }

	CBaseEntity* m_npc = nullptr;
};
} // namespace

TEST_F(NPCSolverTest, TouchModeMarksTheObjectIgnoredUntilTheContactEnds)
{
	CBaseEntity* cube = Cube("60 0 0");
	ASSERT_NE(cube, nullptr);
	// The duration sets the first check at half a second; the run of 0.6 seconds further down is
	// just long enough to include it.
	CBaseEntity* solver = CreatePhysicsNPCSolver(m_npc, cube, false, 0.5f);
	ASSERT_NE(solver, nullptr);
	EXPECT_EQ(cube->m_flNavIgnoreUntilTime, FLT_MAX);
	EXPECT_TRUE(PhysicsNPCSolverExists(m_npc, cube));
	EXPECT_FALSE(PhysicsNPCSolverExists(cube, m_npc)) << "the pair is ordered";
	EXPECT_EQ(CreatePhysicsNPCSolver(m_npc, cube, false, 0.5f), nullptr) << "one solver a pair";
	EXPECT_FALSE(PhysEntityCollisionsAreDisabled(m_npc, cube)) << "touch mode leaves collisions alone";

	// The NPC has no physics object: no contact, so the first check ends it.
	RunFor(0.6f);
	EXPECT_EQ(Solvers(), 0);
	EXPECT_EQ(cube->m_flNavIgnoreUntilTime, 0.0f);
	EXPECT_FALSE(PhysicsNPCSolverExists(m_npc, cube));
}

TEST_F(NPCSolverTest, AnObjectRestingOnTheHeadTurnsTheSolverIntoAPenetrationSolver)
{
	// Without a shadow object CheckTouching would find no contact and end the solver at its first
	// check, as in the test above.
	m_npc->VPhysicsInitShadow(false, false);
	ASSERT_NE(m_npc->VPhysicsGetObject(), nullptr);
	CBaseEntity* cube = Cube("0 0 72");
	ASSERT_NE(cube, nullptr);
	RunFor(0.2f); // the cube settles on the NPC's head
	// One check falls within the 0.3 seconds that follow. It finds the slow contact at head
	// height, changes the mode and lets the solver live on.
	ASSERT_NE(CreatePhysicsNPCSolver(m_npc, cube, false, 0.25f), nullptr);
	RunFor(0.3f);
	EXPECT_EQ(Solvers(), 1);
	EXPECT_TRUE(PhysEntityCollisionsAreDisabled(m_npc, cube)) << "penetration mode";
	// The mark is lifted at the change of mode, not at removal: the solver is still there.
	EXPECT_EQ(cube->m_flNavIgnoreUntilTime, 0.0f);
}

TEST_F(NPCSolverTest, APenetrationSolverPushesTheObjectOutAndGivesCollisionsBack)
{
	// Ten units along x from the NPC's origin and none along y, so the push must show in x alone.
	CBaseEntity* cube = Cube("10 0 30");
	ASSERT_NE(cube, nullptr);
	ASSERT_NE(CreatePhysicsNPCSolver(m_npc, cube, true, 0.5f), nullptr);
	EXPECT_TRUE(PhysEntityCollisionsAreDisabled(m_npc, cube));
	EXPECT_EQ(CreatePhysicsNPCSolver(m_npc, cube, true, 0.5f), nullptr) << "collisions are already off";

	IPhysicsObject* object = cube->VPhysicsGetObject();
	ASSERT_NE(object, nullptr);
	// With gravity off, the solver's push is what sets the object moving.
	object->EnableGravity(false);
	RunFor(0.3f);
	Vector velocity;
	object->GetVelocity(&velocity, nullptr);
	EXPECT_GT(velocity.x, 0.0f) << "pushed away from the NPC's centre";
	EXPECT_NEAR(velocity.y, 0.0f, 0.01f);
	EXPECT_EQ(Solvers(), 1) << "still inside: each push extends its life";

	// Far outside the NPC's box. The pushes stop, and the check due within half a second finds no
	// overlap.
	MoveTo(cube, Vector(200, 0, 30));
	RunFor(0.6f);
	EXPECT_EQ(Solvers(), 0);
	EXPECT_FALSE(PhysEntityCollisionsAreDisabled(m_npc, cube));
}

TEST_F(NPCSolverTest, ARestoredPenetrationSolverKeepsPushingWithItsSavedController)
{
	CBaseEntity* cube = Cube("10 0 30");
	ASSERT_NE(cube, nullptr);
	ASSERT_NE(CreatePhysicsNPCSolver(m_npc, cube, true, 0.5f), nullptr);
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	// The reload makes new entities, so both are looked up by name again and the old pointers are
	// not used.
	CBaseEntity* npc = gEntList.FindEntityByName(nullptr, "npc");
	cube = gEntList.FindEntityByName(nullptr, "cube");
	ASSERT_TRUE(npc && cube);
	EXPECT_EQ(Solvers(), 1);
	EXPECT_TRUE(PhysEntityCollisionsAreDisabled(npc, cube)) << "switched off again on restore";
	IPhysicsObject* object = cube->VPhysicsGetObject();
	ASSERT_NE(object, nullptr);
	object->EnableGravity(false);
	RunFor(0.3f);
	Vector velocity;
	object->GetVelocity(&velocity, nullptr);
	// The push needs the saved controller to have the restored solver as its handler; collisions
	// being off would not show that.
	EXPECT_GT(velocity.x, 0.0f) << "the restored controller still calls the solver";
}

TEST_F(NPCSolverTest, ASolverWhoseNPCIsGoneRemovesItself)
{
	CBaseEntity* cube = Cube("10 0 30");
	ASSERT_NE(CreatePhysicsNPCSolver(m_npc, cube, true, 0.5f), nullptr);
	// With the NPC gone, the overlap test answers false, so the solver ends at its next check
	// without touching the lost pair's collisions.
	UTIL_Remove(m_npc);
	RunFor(0.6f);
	EXPECT_EQ(Solvers(), 0);
	ASSERT_NE(cube->VPhysicsGetObject(), nullptr) << "the object outlives the solver";
}

TEST_F(NPCSolverTest, AnNPCStandingInALightObjectGetsASolverFromItsGroundCheck)
{
	auto* npc = dynamic_cast<CAI_BaseNPC*>(m_npc);
	ASSERT_NE(npc, nullptr);
	CBaseEntity* cube = Cube("0 0 2");
	ASSERT_NE(cube->VPhysicsGetObject(), nullptr);
	// Guards the setup: the test is about an object light enough for a solver, so a heavier model
	// should fail here and not further down.
	ASSERT_LT(cube->VPhysicsGetObject()->GetMass(), 500.0f);
	// Called directly, with no ticks run in between, so the solver found next comes from this
	// check.
	npc->CheckOnGround();
	EXPECT_TRUE(PhysicsNPCSolverExists(npc, cube));
	EXPECT_FALSE(npc->HasCondition(COND_FLOATING_OFF_GROUND));
}
