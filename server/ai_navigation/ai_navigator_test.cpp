// NPCs walking their routes under the host: round a crate, past the corners of a path, held up by another NPC,
// jumping onto a ledge; and the navigator's goal tolerances, retries and simplification limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_console.h"
#include "platform/host/host_savefile.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/nav_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/world/world.h"
#include "server/physics/physics_solver.h"
#include "shared/animation/activities.h"

namespace
{
// A walker that takes every movement failure at once, whatever it hears.
class CImpatientWalker : public CNavTestNPC
{
public:
	QV_CLASS(CImpatientWalker, CNavTestNPC);
	bool IsFreeOfMoveConditions(bool) const override { return true; }
};

// Walks by running: its own translation of the walk is the run.
class CRunningWalker : public CNavTestNPC
{
public:
	QV_CLASS(CRunningWalker, CNavTestNPC);
	int NPC_TranslateActivity(int activity) override
	{
		return activity == ACT_WALK ? ACT_RUN : BaseClass::NPC_TranslateActivity(activity);
	}
};

// Carries a weapon that turns the walk into a run and the idle into a lean.
class CArmedWalker : public CNavTestNPC
{
public:
	QV_CLASS(CArmedWalker, CNavTestNPC);
	int Weapon_TranslateActivity(int activity, bool* required) override
	{
		if (required)
			*required = false;
		return activity == ACT_WALK ? ACT_RUN : activity == ACT_IDLE ? ACT_BUSY_LEAN_BACK : activity;
	}
};

struct RoutePoint
{
	Vector at;
	NavigationKind type;
	int flags;
};

AI_Waypoint_t* MakeRoute(const std::vector<RoutePoint>& points)
{
	AI_Waypoint_t* head = nullptr;
	AI_Waypoint_t* tail = nullptr;
	for (const RoutePoint& p : points)
	{
		AI_Waypoint_t* w = AI_Waypoint_t::New(p.at, 0.0f, p.type, p.flags);
		if (tail)
			tail->SetNext(w);
		else
			head = w;
		tail = w;
	}
	return head;
}

std::vector<RoutePoint> PointsOf(const AI_Waypoint_t* w)
{
	std::vector<RoutePoint> points;
	for (; w; w = w->GetNext())
		points.push_back({w->vecLocation, w->NavType(), w->Flags()});
	return points;
}
} // namespace
QV_ENTITY_FACTORY(test_impatient_walker, CImpatientWalker);
QV_ENTITY_FACTORY(test_running_walker, CRunningWalker);
QV_ENTITY_FACTORY(test_armed_walker, CArmedWalker);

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
	CAI_BaseNPC* Spawn(const char* name, const Vector& origin, const char* className = "npc_sample")
	{
		CAI_BaseNPC* npc = SpawnGenericNPC(name, origin, {}, className);
		RunTicks(2);
		return npc;
	}
	// Runs until the NPC's goal is done or the time is up; the positions it passed, one a think.
	std::vector<Vector> Walk(CAI_BaseNPC* npc, float seconds)
	{
		std::vector<Vector> trail{npc->GetAbsOrigin()};
		const int ticks = static_cast<int>(seconds / g_engineGlobals->interval_per_tick);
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

// The movement sequence is the NPC's own translation of the route's activity.
TEST_F(NavigatorTest, TheMovementSequenceFollowsTheNPCsTranslationOfTheActivity)
{
	CAI_BaseNPC* walker = Spawn("walker", P(0, 0), "test_running_walker");
	WaitForMovement(walker);
	const int run = walker->SelectWeightedSequence(ACT_RUN);
	ASSERT_NE(run, -1);
	ASSERT_NE(run, walker->SelectWeightedSequence(ACT_WALK));
	ASSERT_TRUE(walker->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, P(300, 0), ACT_WALK, 1.0f)));
	EXPECT_EQ(walker->GetNavigator()->GetMovementSequence(), run);
	walker->GetNavigator()->ClearGoal();
}

// The navigator resolves activities as the NPC plays them, its weapon's translation included: the walk it moves
// with, the idle it arrives in, and the walk a goal without an activity takes back from the route before it.
TEST_F(NavigatorTest, MovementAndArrivalFollowTheWeaponsTranslationToo)
{
	CAI_BaseNPC* walker = Spawn("walker", P(0, 0), "test_armed_walker");
	WaitForMovement(walker);
	const int run = walker->SelectWeightedSequence(ACT_RUN);
	const int lean = walker->SelectWeightedSequence(ACT_BUSY_LEAN_BACK);
	ASSERT_NE(run, -1);
	ASSERT_NE(lean, -1);
	ASSERT_NE(run, walker->SelectWeightedSequence(ACT_WALK));
	ASSERT_NE(lean, walker->SelectWeightedSequence(ACT_IDLE));
	CAI_Navigator* navigator = walker->GetNavigator();
	ASSERT_TRUE(navigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, P(300, 0), ACT_WALK, 1.0f)));
	EXPECT_EQ(navigator->GetMovementSequence(), run);
	EXPECT_EQ(navigator->GetArrivalSequence(walker->GetSequence()), lean) << "the idle it arrives in";

	// A direct goal names no activity: the walk saved from the route before comes back resolved.
	ASSERT_TRUE(navigator->SetDirectGoal(P(200, 0)));
	ASSERT_LT(navigator->GetMovementActivity(), 2);
	RunTicks(10); // its next think moves it
	EXPECT_EQ(navigator->GetMovementActivity(), ACT_RUN);
	navigator->ClearGoal();
}

// A path corner is reached within the NPC's reasonable distance: the raised tolerance stays with the last
// corner of a chain and is put back only when a next corner follows.
TEST_F(NavigatorTest, APathCornersRaisedToleranceIsPutBackOnlyWhenANextCornerFollows)
{
	CAI_BaseNPC* walker = Spawn("walker", P(0, 0));
	WaitForMovement(walker);
	auto corner = [](const char* name, const Vector& at, const char* next) {
		CBaseEntity* c = CreateEntityByName("path_corner");
		c->KeyValue("targetname", name);
		if (next)
			c->KeyValue("target", next);
		c->SetAbsOrigin(at);
		DispatchSpawn(c);
		return c;
	};
	CBaseEntity* last = corner("corner_b", P(300, 0), nullptr);
	CBaseEntity* first = corner("corner_a", P(150, 0), "corner_b");
	const float reasonable = walker->GetReasonableDistance();
	ASSERT_GT(reasonable, 1.0f);
	struct
	{
		CBaseEntity* goal;
		float tolerance;
	} cases[] = {{last, reasonable}, {first, 1.0f}};
	for (const auto& c : cases)
	{
		walker->SetGoalEnt(c.goal);
		ASSERT_TRUE(walker->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_PATHCORNER, c.goal->GetAbsOrigin(), ACT_WALK,
																 1.0f)))
			<< c.goal->GetDebugName();
		EXPECT_FLOAT_EQ(walker->GetNavigator()->GetGoalTolerance(), c.tolerance) << c.goal->GetDebugName();
		walker->GetNavigator()->ClearGoal();
	}
}

// Short of room to stop before something that is not an NPC moving along: the walker steps round it along
// the obstruction, two hull lengths to one side.
TEST_F(NavigatorTest, TooLittleRoomToStopSidestepsAlongTheObstruction)
{
	CAI_BaseNPC* walker = Spawn("walker", P(0, 0));
	WaitForMovement(walker);
	ASSERT_TRUE(walker->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, P(300, 300), ACT_WALK, 1.0f)));
	CAI_Navigator* navigator = walker->GetNavigator();
	AILocalMoveGoal_t goal;
	goal.vecDir = Vector(0.70710678f, 0.70710678f, 0);
	goal.vecTarget = P(300, 300);
	goal.flCurExpectedDist = 20.0f;
	goal.flMaxDist = 20.0f;
	// A wall met at an angle: the detour lies along it (here +y), two hull lengths from the walker.
	goal.directTrace.pObstruction = GetWorldEntity();
	goal.directTrace.vecHitNormal = Vector(-1, 0, 0);
	const int before = static_cast<int>(PointsOf(navigator->GetCurWaypoint()).size());
	AIMoveOutcome result = MOVE_STATUS_ILLEGAL;
	ASSERT_TRUE(navigator->OnInsufficientStopDist(&goal, 5.0f, &result));
	EXPECT_EQ(result, MOVE_STATUS_CHANGE_TYPE);
	const std::vector<RoutePoint> route = PointsOf(navigator->GetCurWaypoint());
	ASSERT_EQ(static_cast<int>(route.size()), before + 1);
	const Vector side = route.front().at - walker->GetAbsOrigin();
	EXPECT_NEAR(side.x, 0.0f, 1.0f);
	EXPECT_NEAR(std::fabs(side.y), 2.0f * AI_HullLength(walker->GetHullType()), 1.0f);
	EXPECT_TRUE(route.front().flags & bits_WP_TO_DETOUR);
	navigator->ClearGoal();
}

// An NPC in the way that stands still: the move goes on as far as is clear while most of the step is
// still clear, and is not taken for one moving along once it is not.
TEST_F(NavigatorTest, AnNPCStandingInTheWayLetsTheMoveOnOnlyWhileMostOfTheStepIsClear)
{
	CAI_BaseNPC* walker = Spawn("walker", P(0, 0));
	CAI_BaseNPC* other = Spawn("walker", P(-200, 0));
	WaitForMovement(walker);
	ASSERT_EQ(other->GetMotor()->GetCurVel().Length(), 0.0f);
	ASSERT_TRUE(walker->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, P(300, 300), ACT_WALK, 1.0f)));
	struct
	{
		float clear;
		bool goesOn;
	} cases[] = {{18.0f, true}, {5.0f, false}};
	for (const auto& c : cases)
	{
		AILocalMoveGoal_t goal;
		goal.vecDir = Vector(0.70710678f, 0.70710678f, 0);
		goal.vecTarget = P(300, 300);
		goal.flCurExpectedDist = 20.0f;
		goal.flMaxDist = 20.0f;
		goal.directTrace.pObstruction = other;
		goal.directTrace.vecHitNormal = Vector(-0.70710678f, -0.70710678f, 0);
		AIMoveOutcome result = MOVE_STATUS_ILLEGAL;
		const bool handled = walker->GetNavigator()->OnInsufficientStopDist(&goal, c.clear, &result);
		EXPECT_EQ(handled && result == MOVE_STATUS_OK && goal.flMaxDist == c.clear &&
					  (goal.flags & MOVE_GOAL_CONSUME_INTERVAL),
				  c.goesOn)
			<< c.clear;
	}
	walker->GetNavigator()->ClearGoal();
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
	DeveloperVariable developer(2);
	qv::LogCapture log;
	RunTicks(20);
	EXPECT_EQ(walker->HasCondition(COND_NO_HEAR_DANGER), senses) << "it listened, and heard no danger";
	Walk(walker, 8.0f);
	EXPECT_FALSE(walker->GetNavigator()->IsGoalActive());
	// Blocked, or, where the corridor leaves no sidestep along the other and the last move cannot be solved
	// short of it, an illegal move: the route fails either way.
	EXPECT_TRUE(log.Contains(std::string("TaskFail -> ") + TaskFailureText(FAIL_NO_ROUTE_BLOCKED)) ||
				log.Contains(std::string("TaskFail -> ") + TaskFailureText(FAIL_NO_ROUTE_ILLEGAL)))
		<< log.Text();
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
	const float start = g_engineGlobals->curtime;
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
	while (g_engineGlobals->curtime - start < 4.0f && !gaveUp)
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
	EXPECT_NEAR(g_engineGlobals->curtime - start, 3.0f, 0.2f) << "given up once the rebuild time ran out";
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
	auto route = [](std::initializer_list<Vector> points) {
		std::vector<RoutePoint> route;
		for (const Vector& p : points)
			route.push_back({p, NAV_GROUND, 0});
		route.back().flags = bits_WP_TO_GOAL;
		return MakeRoute(route);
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
	QV_CLASS(CUnstickingNPC, CAI_BaseNPC);
	void Spawn() override
	{
		Precache();
		GiveSampleBody(this);
		SetHealth(8);
		CapabilitiesAdd(bits_CAP_MOVE_GROUND_BIT);
		InitializeNPC();
	}
	bool IsSpecialMoveType() const override { return tries; }
	bool tries = true;
};
} // namespace
QV_ENTITY_FACTORY(test_unsticking_npc, CUnstickingNPC);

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

// Held up by another NPC, one that tries to get unstuck lets the two pass through each other for a while, and its
// moves no longer see the other: it walks on through. One that does not only counts its failures. Neither fails
// its route while the failures are held back.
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
		EXPECT_EQ(PhysicsNPCSolverExists(npc, standing), tries);
		if (tries)
		{
			EXPECT_EQ(npc->GetNavigator()->NavFailCount(), 0);
			EXPECT_GT(npc->GetAbsOrigin().x, standing->GetAbsOrigin().x) << "walked through the other";
		}
		else
		{
			EXPECT_EQ(npc->GetNavigator()->GetBlockingEntity(), standing);
			EXPECT_GT(npc->GetNavigator()->NavFailCount(), 1);
			EXPECT_LT(npc->GetAbsOrigin().x, standing->GetAbsOrigin().x) << "no jump past it";
		}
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

namespace
{
// The navigator's block as the NPC's save writes it.
std::vector<uint8_t> SaveNavigator(CAI_Navigator* navigator, CTestSaveRecord& record)
{
	CSave save(record.Get());
	navigator->Save(save);
	return record.Written();
}

void RestoreNavigator(CAI_Navigator* navigator, CTestSaveRecord& from, const std::vector<uint8_t>& bytes)
{
	CTestSaveRecord record(static_cast<int>(bytes.size()) + 16);
	record.CopySymbolsFrom(from);
	record.Load(bytes);
	CRestore restore(record.Get());
	navigator->Restore(restore);
}

class NavigatorSaveTest : public NavigatorTest
{
protected:
	void SetUp() override
	{
		NavigatorTest::SetUp();
		// A ladder at x = 0 up to a ledge at 150 that runs east.
		TestHost().EngineTrace().AddWorldBox(P(20, -100, 0), P(400, 100, 150), 1);
		climber = Spawn("climber", P(0, 0));
		navigator = climber->GetNavigator();
	}
	// Halfway up: the rest of the climb, a step onto the ledge and a walk along it.
	void StartClimbing()
	{
		climber->SetAbsOrigin(P(0, 0, 60));
		navigator->SetNavType(NAV_CLIMB);
		navigator->GetPath()->SetGoalType(GOALTYPE_LOCATION);
		navigator->GetPath()->SetGoalPosition(P(300, 0, 150));
		navigator->GetPath()->SetWaypoints(MakeRoute({{P(0, 0, 100), NAV_CLIMB, 0},
													  {P(0, 0, 151), NAV_CLIMB, bits_WP_TO_NODE},
													  {P(30, 0, 151), NAV_GROUND, bits_WP_TO_PATHCORNER},
													  {P(300, 0, 150), NAV_GROUND, bits_WP_TO_GOAL}}),
										   true);
	}
	// Drops the route as a restored NPC starts: nothing kept from it.
	void Forget()
	{
		navigator->GetPath()->Clear();
		navigator->SetNavType(NAV_GROUND);
	}
	CAI_BaseNPC* climber = nullptr;
	CAI_Navigator* navigator = nullptr;
};
} // namespace

// A climber saved halfway up keeps the rest of its climb: back in route order, with the goal flag on its last
// point, no node or corner flags, and kept in front of the first route found after the restore, however late.
TEST_F(NavigatorSaveTest, AClimbersStoppingPathSurvivesASavedGame)
{
	StartClimbing();
	AI_Waypoint_t* expected = nullptr;
	ASSERT_TRUE(navigator->GetStoppingPath(&expected));
	const std::vector<RoutePoint> stopping = PointsOf(expected);
	DeleteAllWaypoints(expected);
	ASSERT_GE(stopping.size(), 2u);
	ASSERT_EQ(stopping.front().type, NAV_CLIMB);

	CTestSaveRecord record;
	const std::vector<uint8_t> bytes = SaveNavigator(navigator, record);
	Forget();
	RestoreNavigator(navigator, record, bytes);

	const std::vector<RoutePoint> restored = PointsOf(navigator->GetClippedRoute());
	ASSERT_EQ(restored.size(), stopping.size());
	for (size_t i = 0; i < restored.size(); ++i)
	{
		EXPECT_EQ(restored[i].at, stopping[i].at) << i;
		EXPECT_EQ(restored[i].type, stopping[i].type) << i;
		const int goal = i + 1 == restored.size() ? bits_WP_TO_GOAL : 0;
		EXPECT_EQ(restored[i].flags, goal) << i;
	}

	// Long after the restore the new route still starts with the rest of the climb.
	RunTicks(100);
	navigator->SetNavType(NAV_GROUND);
	navigator->GetPath()->SetGoalType(GOALTYPE_LOCATION);
	navigator->GetPath()->SetGoalPosition(P(300, 0, 150));
	ASSERT_TRUE(navigator->RefindPathToGoal());
	const std::vector<RoutePoint> route = PointsOf(navigator->GetCurWaypoint());
	ASSERT_GT(route.size(), stopping.size());
	EXPECT_EQ(route.front().at, stopping.front().at);
	EXPECT_TRUE(route.front().flags & bits_WP_DONT_SIMPLIFY);
	EXPECT_EQ(navigator->GetClippedRoute(), nullptr) << "handed to the route";

	// On the ground nothing is committed: the block holds an empty list, and restores none.
	navigator->GetPath()->SetWaypoints(MakeRoute({{P(100, 0, 150), NAV_GROUND, 0}, {P(300, 0, 150), NAV_GROUND, 0}}),
									   true);
	climber->SetAbsOrigin(P(50, 0, 150));
	CTestSaveRecord walking;
	const std::vector<uint8_t> empty = SaveNavigator(navigator, walking);
	Forget();
	RestoreNavigator(navigator, walking, empty);
	EXPECT_EQ(navigator->GetClippedRoute(), nullptr);
}

// Damaged blocks restore nothing (or only what is whole) and say why; none reads past its bytes.
TEST_F(NavigatorSaveTest, ADamagedBlockRestoresNoRoutePoints)
{
	StartClimbing();
	CTestSaveRecord record;
	AI_Waypoint_t* stopping = nullptr;
	ASSERT_TRUE(navigator->GetStoppingPath(&stopping));
	const size_t saved = PointsOf(stopping).size();
	DeleteAllWaypoints(stopping);
	const std::vector<uint8_t> good = SaveNavigator(navigator, record);
	Forget();
	// Where the first waypoint's type and location lie: found by their saved values.
	auto find = [&](const void* value, size_t size) {
		for (size_t i = 0; i + size <= good.size(); ++i)
			if (memcmp(good.data() + i, value, size) == 0)
				return i;
		ADD_FAILURE() << "value not found in the block";
		return size_t(0);
	};
	const int32_t climb = NAV_CLIMB;
	const float firstZ = 151.0f;

	struct Case
	{
		const char* what;
		std::function<void(std::vector<uint8_t>&)> damage;
		const char* message;
	};
	const std::vector<Case> cases = {
		{"another version", [](std::vector<uint8_t>& b) { b[0] = 2; }, "version 2 ignored"},
		{"a type no route has",
		 [&](std::vector<uint8_t>& b) { b[find(&climb, sizeof(climb))] = 9; },
		 "is not a route point"},
		{"a location off any map",
		 [&](std::vector<uint8_t>& b) {
			 const float far = 1e30f;
			 memcpy(b.data() + find(&firstZ, sizeof(firstZ)), &far, sizeof(far));
		 },
		 "is not a route point"},
		{"an element count beyond the block",
		 [&](std::vector<uint8_t>& b) {
			 // The count is the first whole word holding it, ahead of the elements.
			 const int32_t count = static_cast<int32_t>(saved);
			 const int32_t huge = 1000000;
			 memcpy(b.data() + find(&count, sizeof(count)), &huge, sizeof(huge));
		 },
		 "cannot fit"},
	};
	for (const Case& c : cases)
	{
		std::vector<uint8_t> bytes = good;
		c.damage(bytes);
		qv::LogCapture log;
		RestoreNavigator(navigator, record, bytes);
		EXPECT_EQ(navigator->GetClippedRoute(), nullptr) << c.what;
		EXPECT_TRUE(log.Contains(c.message)) << c.what << ": " << log.Text();
	}

	// Cut short anywhere: never more points than were saved.
	for (size_t length = 0; length < good.size(); ++length)
	{
		qv::LogCapture quiet;
		RestoreNavigator(navigator, record, std::vector<uint8_t>(good.begin(), good.begin() + length));
		EXPECT_LE(PointsOf(navigator->GetClippedRoute()).size(), saved) << length;
	}
}

// Through the host's saved game: the climb in progress and the facing targets come back with the NPC.
TEST_F(NavigatorSaveTest, AClimberComesBackFromASavedGameWithItsClimbAndFacing)
{
	StartClimbing();
	climber->GetMotor()->AddFacingTarget(P(0, 300, 60), 0.5f, 5.0f);
	HostSaveFile save;
	ASSERT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	auto* restored = dynamic_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "climber"));
	ASSERT_NE(restored, nullptr);
	const AI_Waypoint_t* clipped = restored->GetNavigator()->GetClippedRoute();
	ASSERT_NE(clipped, nullptr);
	EXPECT_EQ(clipped->NavType(), NAV_CLIMB);
	EXPECT_EQ(clipped->vecLocation, P(0, 0, 100));

	CAI_Motor* motor = restored->GetMotor();
	ASSERT_EQ(motor->FacingTargetCount(), 1);
	RunTicks(1);
	Vector direction;
	EXPECT_FLOAT_EQ(motor->GetFacingDirection(&direction), 0.5f);
	EXPECT_NEAR(direction.y, 1.0f, 1e-4f) << "toward the saved position";
}

// A flier passes a waypoint within its tolerance only when the way to the next one is clear; kept waypoints use
// the simplification distance; a blocked way holds the route unless the block is within what is allowed; the goal
// completes within the larger of the two goal distances; skipping ahead happens at most every 0.3 s.
TEST_F(NavigatorTest, AFlierAdvancesItsRouteOnlyWhereTheWayIsClear)
{
	CAI_BaseNPC* flier = Spawn("flier", P(0, 0));
	CAI_Navigator* navigator = flier->GetNavigator();
	navigator->SetNavType(NAV_FLY);
	AI_ProgressFlyPathParams_t params;
	params.waypointTolerance = 20.0f;
	params.simplifyDist = 60.0f;
	params.goalTolerance = 10.0f;
	params.trySimplify = false;
	auto route = [&](int firstFlags) {
		navigator->GetPath()->SetGoalType(GOALTYPE_LOCATION);
		navigator->GetPath()->SetGoalTolerance(5.0f);
		navigator->GetPath()->SetWaypoints(MakeRoute({{P(100, 0, 100), NAV_FLY, firstFlags},
													  {P(200, 0, 100), NAV_FLY, 0},
													  {P(300, 0, 100), NAV_FLY, bits_WP_TO_GOAL}}),
										   true);
	};
	auto at = [&](float x, float z = 100.0f) { flier->SetAbsOrigin(P(x, 0, z)); };
	auto later = [&]() { g_engineGlobals->curtime += 0.31f; };

	struct Case
	{
		const char* what;
		float x;
		int flags;
		bool wall;
		float blockedTolerance;
		AI_NpcPathProgress_t expected;
	};
	const Case cases[] = {
		{"within tolerance, clear ahead", 85.0f, 0, false, 0.0f, AINPP_ADVANCED},
		{"far off", 30.0f, 0, false, 0.0f, AINPP_NO_CHANGE},
		{"kept waypoint within the simplification distance", 50.0f, bits_WP_DONT_SIMPLIFY, false, 0.0f,
		 AINPP_ADVANCED},
		{"kept waypoint beyond it", 30.0f, bits_WP_DONT_SIMPLIFY, false, 0.0f, AINPP_NO_CHANGE},
		{"within tolerance, a wall ahead", 85.0f, 0, true, 0.0f, AINPP_NO_CHANGE},
		{"within tolerance, a wall ahead but within the allowed block", 85.0f, 0, true, 200.0f, AINPP_ADVANCED},
	};
	const float start = g_engineGlobals->curtime;
	for (const Case& c : cases)
	{
		std::vector<CHostEngineTrace::WorldBox> saved = TestHost().EngineTrace().World();
		if (c.wall)
			TestHost().EngineTrace().AddWorldBox(P(150, -100, 0), P(160, 100, 300), 1);
		route(c.flags);
		at(c.x);
		params.blockedTolerance = c.blockedTolerance;
		later();
		EXPECT_EQ(navigator->AdvanceFlyRoute(params), c.expected) << c.what;
		if (c.expected == AINPP_ADVANCED)
		{
			EXPECT_EQ(navigator->GetCurWaypointPos(), P(200, 0, 100)) << c.what;
		}
		TestHost().EngineTrace().ClearWorld();
		for (const auto& box : saved)
			TestHost().EngineTrace().AddWorldBox(box.mins, box.maxs, box.contents);
	}

	// Skipping ahead from beyond the waypoint tolerance waits 0.3 s between tries.
	params.trySimplify = true;
	params.simplifyDist = 40.0f;
	route(0);
	at(70.0f);
	later();
	EXPECT_EQ(navigator->AdvanceFlyRoute(params), AINPP_ADVANCED);
	route(0);
	EXPECT_EQ(navigator->AdvanceFlyRoute(params), AINPP_NO_CHANGE) << "tried just now";
	later();
	EXPECT_EQ(navigator->AdvanceFlyRoute(params), AINPP_ADVANCED);

	// The goal: within max(10, 5) of it.
	route(0);
	navigator->GetPath()->Advance();
	navigator->GetPath()->Advance();
	ASSERT_TRUE(navigator->CurWaypointIsGoal());
	at(289.0f);
	EXPECT_EQ(navigator->AdvanceFlyRoute(params), AINPP_NO_CHANGE);
	at(291.0f);
	EXPECT_EQ(navigator->AdvanceFlyRoute(params), AINPP_COMPLETE);
	g_engineGlobals->curtime = start;
}

TEST_F(NavigatorTest, TheDebugRouteColoursWaypointsByTypeAndLegsByWhatTheyLeadTo)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	CAI_BaseNPC* npc = Spawn("drawn", P(0, 0));
	CAI_Navigator* navigator = npc->GetNavigator();
	navigator->GetPath()->SetWaypoints(MakeRoute({{P(10, 0), NAV_GROUND, bits_WP_TO_NODE},
												  {P(20, 0), NAV_JUMP, 0},
												  {P(30, 0), NAV_FLY, bits_WP_TO_DETOUR},
												  {P(40, 0), NAV_CLIMB, 0},
												  {P(50, 0), NAV_GROUND, bits_WP_TO_GOAL}}),
									   true);
	std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
	log.clear();
	navigator->DrawDebugRoute();
	std::vector<std::string> boxes, lines;
	for (const std::string& line : log)
	{
		const size_t colour = line.find(" rgb");
		(line.rfind("box", 0) == 0 ? boxes : lines).push_back(line.substr(colour + 1));
	}
	const std::vector<std::string> expectedBoxes = {"rgba 0 255 255 0 0",	"rgba 255 90 90 0 0", "rgba 90 90 255 0 0",
													"rgba 90 255 255 0 0", "rgba 0 255 255 0 0"};
	const std::vector<std::string> expectedLines = {"rgb 0 0 255 nodepth 0", "rgb 255 0 0 nodepth 0",
													"rgb 0 200 255 nodepth 0", "rgb 0 255 150 nodepth 0",
													"rgb 200 0 255 nodepth 0"};
	EXPECT_EQ(boxes, expectedBoxes);
	EXPECT_EQ(lines, expectedLines);
	ASSERT_GE(log.size(), 2u);
	const Vector at = npc->GetAbsOrigin();
	char from[96];
	snprintf(from, sizeof(from), "line (%g %g %g) (2010 0 0)", at.x, at.y, at.z);
	EXPECT_EQ(log[1].rfind(from, 0), 0u) << "the first leg starts at the NPC: " << log[1];
}

// A blocking NPC is waited for a quarter of a second (to the think), and then the route fails as blocked.
TEST_F(NavigatorTest, ABlockingPeerIsWaitedForAQuarterSecondThenTheRouteFails)
{
	TestHost().EngineTrace().AddWorldBox(P(60, 20), P(400, 60, 100), 1);
	TestHost().EngineTrace().AddWorldBox(P(60, -60), P(400, -20, 100), 1);
	CAI_BaseNPC* walker = Spawn("walker", P(0, 0), "test_impatient_walker");
	// Off the small hull, so its first AI step keeps the 32-unit box this corridor was measured for.
	walker->SetHullSizeNormal(true);
	UTIL_SetSize(walker, Vector(-16, -16, 0), Vector(16, 16, 72));
	WaitForMovement(walker);
	CAI_Navigator* navigator = walker->GetNavigator();
	ASSERT_TRUE(navigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, P(350, 0), ACT_WALK, 0.1f), AIN_NO_PATH_TASK_FAIL));
	Spawn("standing", P(200, 0));

	// One wait of a quarter second (to the think), then the route fails as blocked.
	float waitStart = -1.0f, waitEnd = -1.0f;
	DeveloperVariable developer(2);
	walker->m_debugOverlays |= OVERLAY_TASK_TEXT_BIT;
	qv::LogCapture log;
	for (int i = 0; i < 400 && navigator->IsGoalActive(); ++i)
	{
		RunTicks(1);
		if (waitStart < 0.0f && navigator->IsPeerWaiting())
			waitStart = g_engineGlobals->curtime;
		if (waitStart > 0.0f && waitEnd < 0.0f && !navigator->IsPeerWaiting())
			waitEnd = g_engineGlobals->curtime;
	}
	ASSERT_GT(waitStart, 0.0f) << "it waited for the other NPC";
	EXPECT_GE(waitEnd - waitStart, 0.25f - 0.001f);
	EXPECT_LE(waitEnd - waitStart, 0.25f + 0.11f);
	EXPECT_FALSE(navigator->IsGoalActive());
	EXPECT_TRUE(log.Contains(std::string("TaskFail -> ") + TaskFailureText(FAIL_NO_ROUTE_BLOCKED))) << log.Text();

}

// A route simplified with a maximum distance of 288 scans 768 units in 72-unit steps, and only that once: the
// next simplification without one scans 384 in 36-unit steps again. The cut lands on the farthest step in reach.
TEST_F(NavigatorTest, SimplifyingWithAMaximumDistanceScalesTheScanForThatCallOnly)
{
	CAI_BaseNPC* npc = Spawn("walker", P(0, 0));
	npc->SetCondition(COND_IN_PVS);
	CAI_Navigator* navigator = npc->GetNavigator();
	struct Case
	{
		float maxDist;
		float cutAt;
	};
	// Steps from the first waypoint at 10: 10 + 3 x 72 = 226 within 288; 10 + 3 x 36 = 118 within 144.
	const Case cases[] = {{288.0f, 226.0f}, {-1.0f, 118.0f}, {100.0f, 118.0f}, {288.0f, 226.0f}};
	for (const Case& c : cases)
	{
		navigator->GetPath()->SetWaypoints(MakeRoute({{P(10, 0), NAV_GROUND, 0},
													  {P(900, 0), NAV_GROUND, 0},
													  {P(900, 300), NAV_GROUND, bits_WP_TO_GOAL}}),
										   true);
		ASSERT_TRUE(navigator->SimplifyPath(true, c.maxDist)) << c.maxDist;
		EXPECT_EQ(navigator->GetCurWaypointPos(), P(c.cutAt, 0)) << c.maxDist;
		EXPECT_EQ(navigator->GetCurWaypoint()->GetNext()->vecLocation, P(900, 0)) << c.maxDist;
	}
}
