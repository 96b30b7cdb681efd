// NPCs walking their routes under the host: round a crate, past the corners of a path, held up by another NPC,
// jumping onto a ledge; and the navigator's goal tolerances, retries and simplification limits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/activities.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/physics/physics_solver.h"

namespace
{
class NavigatorTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// Open ground east of the office.
		TestHost().EngineTrace().AddWorldBox(Vector(1000, -1000, -16), Vector(3000, 1000, 0), 1);
	}
	static Vector P(float x, float y, float z = 0.0f) { return Vector(x + 2000.0f, y, z); }
	CAI_BaseNPC* Spawn(const char* name, const Vector& origin)
	{
		auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("monster_generic"));
		npc->KeyValue("targetname", name);
		npc->KeyValue("model", "models/npc_sample.mdl");
		npc->SetAbsOrigin(origin);
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
		RunTicks(2);
		return npc;
	}
	// Runs until the NPC's goal is done or the time is up; the positions it passed, one a think.
	std::vector<Vector> Walk(CAI_BaseNPC* npc, float seconds)
	{
		std::vector<Vector> trail{npc->GetAbsOrigin()};
		const int ticks = static_cast<int>(seconds / gpGlobals->interval_per_tick);
		for (int i = 0; i < ticks && npc->GetNavigator()->IsGoalActive(); ++i)
		{
			RunTicks(1);
			if (!(npc->GetAbsOrigin() == trail.back()))
				trail.push_back(npc->GetAbsOrigin());
		}
		return trail;
	}
	// Gives the NPC a schedule that only waits for its movement, so nothing else clears its goal.
	void WaitForMovement(CAI_BaseNPC* npc) { npc->SetSchedule(SCHED_IDLE_WALK); }
};
} // namespace

TEST_F(NavigatorTest, AWalkerGoesRoundACrateToItsGoal)
{
	TestHost().EngineTrace().AddWorldBox(P(150, -10), P(170, 10, 40), 1);
	CAI_BaseNPC* walker = Spawn("walker", P(0, 0));
	WaitForMovement(walker);
	ASSERT_TRUE(walker->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, P(350, 0), ACT_WALK, 0.1f)));
	AI_Waypoint_t* first = walker->GetNavigator()->GetCurWaypoint();
	ASSERT_NE(first, nullptr);
	EXPECT_TRUE(first->Flags() & bits_WP_TO_DETOUR) << "the route steps round the crate";

	const std::vector<Vector> trail = Walk(walker, 10.0f);
	EXPECT_FALSE(walker->GetNavigator()->IsGoalActive());
	EXPECT_LT((walker->GetAbsOrigin() - P(350, 0)).Length2D(), 1.0f);
	for (const Vector& p : trail)
		EXPECT_FALSE(p.x > P(150, 0).x - 16 && p.x < P(170, 0).x + 16 && std::fabs(p.y) < 10 + 16)
			<< "inside the crate at " << p.x << "," << p.y;
	// 60 units a second over some 360 units: about six seconds.
	EXPECT_GT(trail.size(), 40u);
}

// With senses on, the walker hears no danger, as in any quiet world: that holds no failure back.
class BlockedWalkerTest : public NavigatorTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(BlockedWalkerTest, AnNPCInTheWayFailsTheRouteAsBlocked)
{
	const bool senses = GetParam();
	CAI_BaseNPC* walker = Spawn("walker", P(0, 0));
	walker->m_spawnflags |= senses ? SF_NPC_ALWAYSTHINK : SF_NPC_START_EFFICIENT;
	WaitForMovement(walker);
	// Nothing to steer round: a corridor just wide enough.
	TestHost().EngineTrace().AddWorldBox(P(60, 20), P(400, 60, 100), 1);
	TestHost().EngineTrace().AddWorldBox(P(60, -60), P(400, -20, 100), 1);
	ASSERT_TRUE(walker->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, P(350, 0), ACT_WALK, 0.1f),
												AIN_NO_PATH_TASK_FAIL));
	// Someone steps into the corridor once the route is made.
	CAI_BaseNPC* standing = Spawn("standing", P(200, 0));
	walker->m_debugOverlays |= OVERLAY_TASK_TEXT_BIT;
	DeveloperLevel developer(2);
	qv::LogCapture log;
	RunTicks(20);
	EXPECT_EQ(walker->HasCondition(COND_NO_HEAR_DANGER), senses) << "it listened, and heard no danger";
	Walk(walker, 8.0f);
	EXPECT_FALSE(walker->GetNavigator()->IsGoalActive());
	EXPECT_TRUE(log.Contains(std::string("TaskFail -> ") + TaskFailureText(FAIL_NO_ROUTE_BLOCKED))) << log.Text();
	EXPECT_LT(walker->GetAbsOrigin().x, standing->GetAbsOrigin().x - 20.0f);
	EXPECT_GT(walker->GetAbsOrigin().x, P(60, 0).x) << "it walked up to the other NPC";
}
INSTANTIATE_TEST_SUITE_P(NavigatorTest, BlockedWalkerTest, ::testing::Bool(),
						 [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Senses" : "NoSenses"; });

TEST_F(NavigatorTest, OnlyPassingConditionsHoldMovementFailuresBack)
{
	CAI_BaseNPC* npc = Spawn("npc", P(0, 0));
	const struct
	{
		int condition;
		bool free;
	} cases[] = {
		{-1, true},
		{COND_HEAR_PHYSICS_DANGER, false},
		{COND_HEAR_MOVE_AWAY, false},
		{COND_PLAYER_ADDED_TO_SQUAD, false},
		{COND_NO_HEAR_DANGER, true},
		{COND_HEAR_DANGER, true},
	};
	for (const auto& c : cases)
	{
		for (int condition : {COND_HEAR_PHYSICS_DANGER, COND_HEAR_MOVE_AWAY, COND_PLAYER_ADDED_TO_SQUAD,
							  COND_NO_HEAR_DANGER, COND_HEAR_DANGER})
			npc->ClearCondition(condition);
		if (c.condition != -1)
			npc->SetCondition(c.condition);
		EXPECT_EQ(npc->IsFreeOfMoveConditions(true), c.free) << c.condition;
		EXPECT_TRUE(npc->IsFreeOfMoveConditions(false)) << c.condition << ": only movement failures wait";
	}
}

TEST_F(NavigatorTest, AJumperJumpsOntoALedge)
{
	TestHost().EngineTrace().AddWorldBox(P(100, -100), P(300, 100, 40), 1);
	CAI_BaseNPC* jumper = Spawn("jumper", P(0, 0));
	jumper->CapabilitiesAdd(bits_CAP_MOVE_JUMP_BIT);
	WaitForMovement(jumper);
	ASSERT_TRUE(jumper->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, P(160, 0, 40), ACT_WALK, 0.1f)));
	ASSERT_EQ(jumper->GetNavigator()->GetCurWaypoint()->NavType(), NAV_JUMP);
	bool jumped = false;
	for (int i = 0; i < 400 && jumper->GetNavigator()->IsGoalActive(); ++i)
	{
		RunTicks(1);
		jumped = jumped || jumper->GetNavigator()->GetNavType() == NAV_JUMP;
	}
	EXPECT_TRUE(jumped);
	EXPECT_FALSE(jumper->GetNavigator()->IsGoalActive());
	EXPECT_NEAR(jumper->GetAbsOrigin().z, 40.0f, 1.0f) << "on the ledge";
	EXPECT_GT(jumper->GetAbsOrigin().x, P(100, 0).x);
}

TEST_F(NavigatorTest, AFailedRouteIsRetriedEachDelayUntilItsTimeIsUp)
{
	// A goal walled in on every side: no local route, no graph.
	TestHost().EngineTrace().AddWorldBox(P(300, -100), P(320, 100, 100), 1);
	TestHost().EngineTrace().AddWorldBox(P(480, -100), P(500, 100, 100), 1);
	TestHost().EngineTrace().AddWorldBox(P(300, -120), P(500, -100, 100), 1);
	TestHost().EngineTrace().AddWorldBox(P(300, 100), P(500, 120, 100), 1);
	CAI_BaseNPC* walker = Spawn("walker", P(0, 0));
	CAI_Navigator* navigator = walker->GetNavigator();
	navigator->SetRebuildTimes(3.0f, 1.0f);
	const AI_NavGoal_t goal(GOALTYPE_LOCATION, P(400, 0), ACT_WALK, 0.1f);
	const float start = gpGlobals->curtime;
	EXPECT_FALSE(navigator->SetGoal(goal, AIN_NO_PATH_TASK_FAIL));
	EXPECT_TRUE(walker->HasMemory(bits_MEMORY_PATH_FAILED)) << "a retry is pending";
	EXPECT_FALSE(navigator->LastNavFailed()) << "not given up yet";

	// Asked again at once, the retry is not due: no route search is made.
	walker->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;
	HostConsole().AddText("ai_debug_nav 1\n");
	HostConsole().Execute();
	DeveloperLevel developer(2);
	{
		qv::LogCapture log;
		EXPECT_FALSE(navigator->UpdateGoalPos(P(400, 0)));
		EXPECT_FALSE(log.Contains("Finding new path")) << log.Text();
	}
	int searches = 0;
	bool gaveUp = false;
	while (gpGlobals->curtime - start < 4.0f && !gaveUp)
	{
		RunTicks(7);
		qv::LogCapture log;
		navigator->UpdateGoalPos(P(400, 0));
		searches += log.Contains("Finding new path") ? 1 : 0;
		gaveUp = walker->HasMemory(bits_MEMORY_PATH_FAILED) && navigator->LastNavFailed();
	}
	HostConsole().AddText("ai_debug_nav 0\n");
	HostConsole().Execute();
	EXPECT_TRUE(gaveUp);
	EXPECT_NEAR(gpGlobals->curtime - start, 3.0f, 0.2f) << "given up once the rebuild time ran out";
	EXPECT_GE(searches, 2);
	EXPECT_LE(searches, 3) << "about one search a second";
}

// A stuck NPC is moved ahead along its route: past a waypoint inside a pillar, to the first one it fits and stands
// at, dropped to the floor; never to the goal itself, and not at all when only the goal is left.
TEST_F(NavigatorTest, UnstickByTeleportSkipsToTheFirstWaypointItFits)
{
	TestHost().EngineTrace().AddWorldBox(P(90, -20), P(110, 20, 100), 1); // a pillar over the first waypoint
	CAI_BaseNPC* npc = Spawn("stuck", P(0, 0));
	CAI_Navigator* navigator = npc->GetNavigator();
	auto route = [](std::initializer_list<Vector> points)
	{
		AI_Waypoint_t* head = nullptr;
		AI_Waypoint_t* tail = nullptr;
		for (const Vector& p : points)
		{
			AI_Waypoint_t* w = AI_Waypoint_t::New(p, 0.0f, NAV_GROUND, 0);
			if (tail)
				tail->SetNext(w);
			else
				head = w;
			tail = w;
		}
		tail->ModifyFlags(bits_WP_TO_GOAL, true);
		return head;
	};

	navigator->GetPath()->SetWaypoints(route({P(100, 0, 10), P(200, 0, 30), P(400, 0)}), true);
	ASSERT_TRUE(navigator->UnstickByTeleport());
	EXPECT_NEAR((npc->GetAbsOrigin() - P(200, 0)).Length(), 0.0f, 0.2f) << "dropped to the floor under the waypoint";
	EXPECT_EQ(npc->GetGroundEntity(), nullptr);
	EXPECT_TRUE(navigator->GetPath()->CurWaypointIsGoal());

	// Nothing but the goal (or blocked spots before it) left: the NPC stays where it is.
	const Vector before = npc->GetAbsOrigin();
	EXPECT_FALSE(navigator->UnstickByTeleport());
	navigator->GetPath()->SetWaypoints(route({P(100, 0, 10), P(400, 0)}), true);
	EXPECT_FALSE(navigator->UnstickByTeleport());
	navigator->GetPath()->SetWaypoints(route({P(300, 0, 200), P(400, 0)}), true);
	EXPECT_FALSE(navigator->UnstickByTeleport()) << "no floor within 64 units below";
	EXPECT_EQ(npc->GetAbsOrigin(), before);
}

namespace
{
// An NPC that tries to get unstuck when a move fails, as actors do (or, switched off, one that does not).
class CUnstickingNPC : public CAI_BaseNPC
{
public:
	DECLARE_CLASS(CUnstickingNPC, CAI_BaseNPC);
	void Spawn() override
	{
		Precache();
		PrecacheModel("models/npc_sample.mdl");
		SetModel("models/npc_sample.mdl");
		UTIL_SetSize(this, Vector(-16, -16, 0), Vector(16, 16, 72));
		SetSolid(SOLID_BBOX);
		SetMoveType(MOVETYPE_STEP);
		SetHealth(8);
		CapabilitiesAdd(bits_CAP_MOVE_GROUND_BIT);
		InitializeNPC();
	}
	bool IsSpecialMoveType() const override { return tries; }
	bool tries = true;
};
} // namespace
LINK_ENTITY_TO_CLASS(test_unsticking_npc, CUnstickingNPC);

namespace
{
class UnstickTest : public NavigatorTest
{
protected:
	CUnstickingNPC* SpawnUnsticking(bool tries)
	{
		auto* npc = static_cast<CUnstickingNPC*>(CreateEntityByName("test_unsticking_npc"));
		npc->tries = tries;
		npc->SetAbsOrigin(P(0, 0));
		npc->m_spawnflags |= SF_NPC_START_EFFICIENT;
		DispatchSpawn(npc);
		RunTicks(2);
		WaitForMovement(npc);
		// Its failures are held back while it is added to the player's squad.
		npc->SetCondition(COND_PLAYER_ADDED_TO_SQUAD);
		return npc;
	}
	// A corridor along x, a little wider than the NPC.
	void Corridor()
	{
		TestHost().EngineTrace().AddWorldBox(P(-100, 20), P(400, 60, 100), 1);
		TestHost().EngineTrace().AddWorldBox(P(-100, -60), P(400, -20, 100), 1);
	}
};
} // namespace

// Held up by another NPC, one that tries to get unstuck lets the two pass through each other for a while;
// one that does not only counts its failures. Neither fails its route while the failures are held back.
TEST_F(UnstickTest, AnNPCInTheWayGetsASolverForOneThatTriesToGetUnstuck)
{
	for (bool tries : {true, false})
	{
		Corridor();
		CUnstickingNPC* npc = SpawnUnsticking(tries);
		ASSERT_TRUE(npc->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, P(350, 0), ACT_WALK, 0.1f)));
		CAI_BaseNPC* standing = Spawn("standing", P(120, 0));
		standing->m_spawnflags |= SF_NPC_START_EFFICIENT;
		Walk(npc, 3.0f);
		EXPECT_TRUE(npc->HasCondition(COND_PLAYER_ADDED_TO_SQUAD));
		EXPECT_TRUE(npc->GetNavigator()->IsGoalActive()) << tries;
		EXPECT_EQ(npc->GetNavigator()->GetBlockingEntity(), standing) << tries;
		EXPECT_EQ(PhysicsNPCSolverExists(npc, standing), tries);
		if (tries)
			EXPECT_EQ(npc->GetNavigator()->NavFailCount(), 0);
		else
			EXPECT_GT(npc->GetNavigator()->NavFailCount(), 1);
		EXPECT_LT(npc->GetAbsOrigin().x, standing->GetAbsOrigin().x) << tries << ": no jump past it";
		UTIL_Remove(npc);
		UTIL_Remove(standing);
		RunTicks(1);
	}
}

// Stopped by a wall across its way, an NPC that tries to get unstuck is put down at the first waypoint past
// it where it fits and stands, and walks on from there to its goal.
TEST_F(UnstickTest, AnNPCStuckOnTheWorldIsPutDownFurtherAlongItsRoute)
{
	Corridor();
	CUnstickingNPC* npc = SpawnUnsticking(true);
	CAI_Navigator* navigator = npc->GetNavigator();
	ASSERT_TRUE(navigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, P(300, 0), ACT_WALK, 0.1f)));
	AI_Waypoint_t* route = AI_Waypoint_t::New(P(100, 0), 0.0f, NAV_GROUND, 0);
	route->SetNext(AI_Waypoint_t::New(P(200, 0), 0.0f, NAV_GROUND, 0));
	route->GetNext()->SetNext(AI_Waypoint_t::New(P(300, 0), 0.0f, NAV_GROUND, bits_WP_TO_GOAL));
	navigator->GetPath()->SetWaypoints(route, true);
	TestHost().EngineTrace().AddWorldBox(P(40, -20), P(50, 20, 100), 1);
	const std::vector<Vector> trail = Walk(npc, 8.0f);
	EXPECT_FALSE(navigator->IsGoalActive());
	EXPECT_LT((npc->GetAbsOrigin() - P(300, 0)).Length2D(), 1.0f);
	bool putDown = false;
	for (const Vector& p : trail)
		putDown = putDown || (p - P(100, 0)).Length() < 0.2f;
	EXPECT_TRUE(putDown) << "at the first waypoint past the wall";
}
