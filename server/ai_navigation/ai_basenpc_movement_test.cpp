// The NPC's own movement answers under the host: jump limits, how far a chased goal may drift, doors in the way,
// chases that follow a moved enemy or target, places to stand, moves without a route, players it lets through
// and what its move probe looks through.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_physics.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solver.h"
#include "server/physics/props_door.h"
#include "server/player/player.h"
#include "server/world/doors.h"
#include "server/world/logic_test_util.h"
#include "server/world/world.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"
#include "shared/physics/contents.h"

extern ConVar ai_auto_contact_solver;

namespace
{
// An NPC whose script state, prop-door answer and contact flag a test can set and read.
class CHookNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CHookNPC, CAI_BaseNPC);
	void Spawn() override
	{
		Precache();
		GiveSampleBody(this);
		SetHealth(8);
		CapabilitiesAdd(bits_CAP_MOVE_GROUND_BIT);
		m_spawnflags |= SF_NPC_START_EFFICIENT;
		InitializeNPC();
	}
	bool IsInScriptOrScene() const override { return inScene; }
	bool OnUpcomingPropDoor(AILocalMoveGoal_t*, CBasePropDoor* door, float, AIMoveOutcome* result) override
	{
		propDoorAsked = door;
		*result = MOVE_STATUS_CHANGE_TYPE;
		return true;
	}
	bool ChecksContacts() const { return m_bCheckContacts; }
	void SetChecksContacts(bool check) { m_bCheckContacts = check; }
	float MoveWaitFinished() const { return m_flMoveWaitFinished; }

	void OnChangeHintGroup(string_t, string_t) override { ++hintGroupChanges; }

	bool inScene = false;
	CBasePropDoor* propDoorAsked = nullptr;
	int hintGroupChanges = 0;
};
} // namespace
QV_ENTITY_FACTORY(test_hook_npc, CHookNPC);

namespace
{
constexpr unsigned int kNPCMask = 0x0201400B;

// Open ground with a brush model for doors and walls: *1 a slab across x at 100.
const char* kWorld = "-1000 -1000 -16   1000 1000 0   1\n"
					 "*1 96 -64 0   104 64 128   1\n";

class MoveHooksTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		TestHost().EngineTrace().LoadWorld("maps/movehooks.world", kWorld);
	}
	void TearDown() override
	{
		if (m_player)
			TestHost().Clients().Disconnect(1, "done");
		LogicTest::TearDown();
	}
	CHookNPC* SpawnNPC(const Vector& origin)
	{
		auto* npc = static_cast<CHookNPC*>(CreateEntityByName("test_hook_npc"));
		npc->SetAbsOrigin(origin);
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
		RunTicks(2);
		return npc;
	}
	// Brush entities and props load their model late; that complaint stays out of the output.
	CBaseEntity* Brush(const char* className, const char* name, const KeyList& keys)
	{
		qv::LogCapture latePrecache;
		return Make(className, name, keys);
	}
	CBasePlayer* ConnectPlayer(const Vector& origin)
	{
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Walker"));
		m_player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		m_player->SetAbsOrigin(origin);
		return m_player;
	}
	static void AddBox(const Vector& mins, const Vector& maxs) { TestHost().EngineTrace().AddWorldBox(mins, maxs, 1); }

	CBasePlayer* m_player = nullptr;
};
} // namespace

TEST_F(MoveHooksTest, JumpsStayWithinTheRiseDropApexAndDistanceLimits)
{
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	struct Case
	{
		Vector end;
		float apexZ;
		bool legal;
	} cases[] = {
		{Vector(100, 0, 80.1f), 90.0f, true},	  {Vector(100, 0, 80.2f), 90.0f, false},
		{Vector(100, 0, -192.1f), 10.0f, true},	  {Vector(100, 0, -192.2f), 10.0f, false},
		{Vector(100, 0, 50.0f), 100.0f, true},	  {Vector(100, 0, 50.0f), 100.2f, false},
		{Vector(250.0f, 0, 0), 20.0f, true},	  {Vector(250.2f, 0, 0), 20.0f, false},
		{Vector(200, 0, -150.0f), 10.0f, true}, // 250 along the slope
		{Vector(200, 0, -151.0f), 10.0f, false},
	};
	for (const Case& c : cases)
		EXPECT_EQ(npc->IsJumpLegal(Vector(0, 0, 0), Vector(c.end.x / 2, 0, c.apexZ), c.end), c.legal)
			<< "to " << c.end.x << "," << c.end.z << " over " << c.apexZ;
}

TEST_F(MoveHooksTest, RepathToleranceShrinksAsTheNPCNearsAndIsWiderForNonPlayers)
{
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	CBaseEntity* crate = CreateTestEntity("crate");
	CBasePlayer* player = ConnectPlayer(Vector(-500, 0, 0));
	struct Case
	{
		float speed, distance, pathTolerance;
		bool toPlayer;
		float expected;
	} cases[] = {
		{0, 300, 0, false, 144},	// standing still: the widest
		{0, 300, 0, true, 120},		// a player goal is chased closer
		{100, 50, 0, false, 72},	// half a second away
		{100, 50, 30, true, 24},	// the path's own tolerance is already near
		{50, 500, 0, false, 144},	// far off: capped
		{100, 20, 30, false, 0},	// inside the path's tolerance
	};
	for (const Case& c : cases)
	{
		npc->GetNavigator()->SetNavType(NAV_GROUND);
		npc->GetMotor()->SetMoveVel(Vector(c.speed, 0, 0));
		npc->GetNavigator()->SetGoalTolerance(c.pathTolerance);
		CBaseEntity* goal = c.toPlayer ? static_cast<CBaseEntity*>(player) : crate;
		const Vector target(c.distance, 0, 0);
		EXPECT_NEAR(npc->GetGoalRepathTolerance(goal, GOALTYPE_TARGETENT, target, target), c.expected, 1e-3f)
			<< c.speed << " u/s, " << c.distance << " away";
	}
	// Jumping, the motor's velocity is not the NPC's: the entity's is.
	npc->GetNavigator()->SetNavType(NAV_JUMP);
	npc->SetAbsVelocity(Vector(0, 0, 0));
	npc->GetMotor()->SetMoveVel(Vector(100, 0, 0));
	EXPECT_EQ(npc->GetSmoothedVelocity(), Vector(0, 0, 0));
}

// A closed or closing brush door ahead cuts the move short of it, and stops it when there is no room left;
// an open one, or one further off than the move goes, is left to the other handlers. Prop doors go to the
// NPC's own prop-door hook.
TEST_F(MoveHooksTest, DoorsInTheWayEndTheMoveShortOfThem)
{
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	auto* door = static_cast<CBaseDoor*>(Brush("func_door", "door", {{"model", "*1"}, {"movedir", "0 90 0"}}));
	ASSERT_NE(door, nullptr);
	struct Case
	{
		int toggleState;
		float maxDist, distClear;
		bool handled;
		int result;
		float maxDistAfter;
	} cases[] = {
		{TS_AT_BOTTOM, 100, 60, true, MOVE_STATUS_OK, 60},
		{TS_GOING_DOWN, 100, 60, true, MOVE_STATUS_OK, 60},
		{TS_AT_BOTTOM, 100, 0.05f, true, MOVE_STATUS_BLOCKED_ENTITY, 100},
		{TS_AT_TOP, 100, 60, false, 99, 100},
		{TS_GOING_UP, 100, 60, false, 99, 100},
		{TS_AT_BOTTOM, 40, 60, false, 99, 40},
	};
	for (const Case& c : cases)
	{
		door->m_toggle_state = c.toggleState;
		AILocalMoveGoal_t goal;
		goal.flMaxDist = c.maxDist;
		goal.directTrace.pObstruction = door;
		AIMoveOutcome result = 99;
		EXPECT_EQ(npc->OnObstructionPreSteer(&goal, c.distClear, &result), c.handled) << c.toggleState;
		EXPECT_EQ(result, c.result) << c.toggleState << " " << c.distClear;
		EXPECT_FLOAT_EQ(goal.flMaxDist, c.maxDistAfter);
		result = 99;
		EXPECT_FALSE(npc->OnCalcBaseMove(&goal, c.distClear, &result)) << "a brush door is no prop door";
	}

	AILocalMoveGoal_t goal;
	goal.directTrace.pObstruction = npc;
	AIMoveOutcome result = 99;
	EXPECT_FALSE(npc->OnObstructionPreSteer(&goal, 10, &result));
	EXPECT_FALSE(npc->OnCalcBaseMove(&goal, 10, &result));

	auto* prop = static_cast<CBasePropDoor*>(CreateEntityByName("prop_door_rotating"));
	ASSERT_NE(prop, nullptr);
	goal.directTrace.pObstruction = prop;
	EXPECT_TRUE(npc->OnCalcBaseMove(&goal, 10, &result));
	EXPECT_EQ(npc->propDoorAsked, prop);
	EXPECT_EQ(result, MOVE_STATUS_CHANGE_TYPE);
	UTIL_Remove(prop);
}

// Opening a door holds the NPC's movement for the door's wait, through the navigator's door waypoints and the
// door animation event alike.
TEST_F(MoveHooksTest, OpeningADoorHoldsMovementForTheDoorsWait)
{
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	auto* door = static_cast<CBaseDoor*>(
		Brush("func_door", "door", {{"model", "*1"}, {"movedir", "0 90 0"}, {"speed", "100"}, {"wait", "2"}}));
	ASSERT_EQ(door->m_toggle_state, TS_AT_BOTTOM);
	const float start = g_engineGlobals->curtime;
	npc->OpenDoorAndWait(door);
	EXPECT_EQ(door->m_toggle_state, TS_GOING_UP) << "used by the NPC";
	EXPECT_FLOAT_EQ(npc->MoveWaitFinished(), start + 2.0f);
	EXPECT_TRUE(npc->IsMoveWaitActive());
	RunFor(2.1f);
	EXPECT_FALSE(npc->IsMoveWaitActive());
	npc->OpenDoorAndWait(nullptr); // a door gone meanwhile: nothing happens
	EXPECT_FALSE(npc->IsMoveWaitActive());

	// The door event opens the door of the waypoint ahead.
	RunFor(3.0f);
	ASSERT_EQ(door->m_toggle_state, TS_AT_BOTTOM) << "closed again after its wait";
	AI_Waypoint_t* waypoint = AI_Waypoint_t::New(Vector(90, 0, 0), 0.0f, NAV_GROUND, bits_WP_TO_DOOR);
	waypoint->m_hData = door;
	waypoint->SetNext(AI_Waypoint_t::New(Vector(200, 0, 0), 0.0f, NAV_GROUND, bits_WP_TO_GOAL));
	npc->GetNavigator()->GetPath()->SetWaypoints(waypoint, true);
	animevent_t event{};
	event.event = 2060;
	npc->HandleAnimEvent(&event);
	EXPECT_EQ(door->m_toggle_state, TS_GOING_UP);
	EXPECT_TRUE(npc->IsMoveWaitActive());
	npc->GetNavigator()->ClearGoal();
}

// A chase whose goal target is the quarry itself finds its route again to wherever the quarry now is; one whose
// goal target is someone else (the enemy or target changed) keeps its route until the new quarry drifts past the
// repath tolerance, for an enemy measured from its last known place.
TEST_F(MoveHooksTest, ChasesFollowTheirOwnQuarryAndRebuildForAnotherOnlyPastTheTolerance)
{
	CHookNPC* chaser = SpawnNPC(Vector(0, 0, 0));
	CHookNPC* enemy = SpawnNPC(Vector(400, 0, 0));
	CHookNPC* other = SpawnNPC(Vector(-400, 300, 0));
	chaser->SetSchedule(SCHED_IDLE_WALK);
	chaser->SetEnemy(enemy);
	chaser->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
	ASSERT_TRUE(chaser->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_ENEMY, ACT_WALK, 0.1f)));
	ASSERT_EQ(chaser->GetNavigator()->GetGoalTarget(), enemy);
	EXPECT_LT((chaser->GetNavigator()->GetGoalPos() - enemy->GetAbsOrigin()).Length2D(), 1.0f);

	// Standing, the chaser allows 144 units of drift for an NPC.
	chaser->GetMotor()->SetMoveVel(Vector(0, 0, 0));

	// Its own enemy moved 50 units, well within the tolerance: the chase still goes where it is now.
	RunFor(0.15f);
	chaser->SetEnemy(enemy, false); // an efficient NPC drops its enemy as it thinks
	enemy->SetAbsOrigin(Vector(400, 50, 0));
	chaser->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
	chaser->UpdateEnemyChaseGoal();
	EXPECT_LT((chaser->GetNavigator()->GetGoalPos() - enemy->GetAbsOrigin()).Length2D(), 1.0f);
	EXPECT_EQ(chaser->GetNavigator()->GetGoalTarget(), enemy);

	// Another enemy, last seen at places measured from where the goal stands (400, 50).
	struct Step
	{
		Vector otherAt;
		bool rebuilt;
	} steps[] = {{Vector(400, 140, 0), false}, {Vector(400, 200, 0), true}, {Vector(450, 200, 0), false}};
	for (const Step& step : steps)
	{
		RunFor(0.15f); // past the shared repath pause
		chaser->SetEnemy(other, false);
		const Vector before = chaser->GetNavigator()->GetGoalPos();
		chaser->UpdateEnemyMemory(other, step.otherAt);
		chaser->UpdateEnemyChaseGoal();
		const Vector after = chaser->GetNavigator()->GetGoalPos();
		if (step.rebuilt)
			EXPECT_LT((after - step.otherAt).Length2D(), 1.0f) << step.otherAt.y;
		else
			EXPECT_EQ(after, before) << step.otherAt.y;
		EXPECT_TRUE(chaser->GetNavigator()->IsGoalActive());
		EXPECT_EQ(chaser->GetNavigator()->GetGoalTarget(), enemy) << "the goal target stays";
	}

	// A target chased with position updates: its own target is followed at once.
	chaser->SetEnemy(nullptr);
	chaser->SetTarget(enemy);
	ASSERT_TRUE(chaser->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_TARGETENT, ACT_WALK, 0.1f, AIN_UPDATE_TARGET_POS)));
	enemy->SetAbsOrigin(enemy->GetAbsOrigin() + Vector(0, 50, 0));
	chaser->UpdateTargetChaseGoal();
	EXPECT_LT((chaser->GetNavigator()->GetGoalPos() - enemy->GetAbsOrigin()).Length2D(), 1.0f);

	// Another target: nothing within the tolerance (the route's own target may move meanwhile), a route found
	// again past it.
	const Vector targetGoal = chaser->GetNavigator()->GetGoalPos();
	enemy->SetAbsOrigin(enemy->GetAbsOrigin() + Vector(30, 0, 0));
	chaser->SetTarget(other);
	other->SetAbsOrigin(targetGoal + Vector(0, 100, 0));
	chaser->UpdateTargetChaseGoal();
	EXPECT_EQ(chaser->GetNavigator()->GetGoalPos(), targetGoal) << "100 units is within the 144";
	other->SetAbsOrigin(targetGoal + Vector(0, 200, 0));
	chaser->UpdateTargetChaseGoal();
	EXPECT_NE(chaser->GetNavigator()->GetGoalPos(), targetGoal) << "rebuilt";
	EXPECT_TRUE(chaser->GetNavigator()->IsGoalActive());
	chaser->GetNavigator()->ClearGoal();
}

// Setting a schedule starts its movement afresh: whatever route the NPC had is dropped.
TEST_F(MoveHooksTest, SettingAScheduleDropsTheNavigatorsGoal)
{
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	npc->SetSchedule(SCHED_IDLE_WALK);
	ASSERT_TRUE(npc->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, Vector(0, 300, 0), ACT_WALK, 0.1f)));
	ASSERT_TRUE(npc->GetNavigator()->IsGoalSet());
	ASSERT_TRUE(npc->SetSchedule(SCHED_IDLE_STAND));
	EXPECT_FALSE(npc->GetNavigator()->IsGoalSet());
	EXPECT_FALSE(npc->GetNavigator()->IsGoalActive());
}

// On the way to cover the NPC checks that the spot still sees its enemy: a spot walled off from it fails the move.
TEST_F(MoveHooksTest, ACoverSpotThatNoLongerSeesTheEnemyFailsTheMove)
{
	CHookNPC* npc = SpawnNPC(Vector(-300, 0, 0));
	CHookNPC* enemy = SpawnNPC(Vector(500, 300, 0));
	npc->SetSchedule(SCHED_IDLE_WALK);
	npc->SetEnemy(enemy);
	npc->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
	ASSERT_TRUE(npc->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_COVER, Vector(-300, 300, 0), ACT_WALK, 0.1f)));
	EXPECT_TRUE(npc->IsMovingToHintWithEnemy()) << "an open line from the spot";
	EXPECT_FALSE(npc->HasCondition(COND_TASK_FAILED));

	AddBox(Vector(0, 200, 0), Vector(10, 400, 200)); // a wall between the spot and the enemy
	EXPECT_FALSE(npc->IsMovingToHintWithEnemy());
	EXPECT_TRUE(npc->HasCondition(COND_TASK_FAILED));
	EXPECT_EQ(npc->ScheduleState().taskFailureCode, FAIL_BAD_PATH_GOAL);
	npc->GetNavigator()->ClearGoal();
}

TEST_F(MoveHooksTest, ASpotInRadiusIsTheFirstYawWithGroundAndRoom)
{
	CHookNPC* npc = SpawnNPC(Vector(-500, -500, 0));
	Vector spot;
	ASSERT_TRUE(FindSpotForNPCInRadius(&spot, Vector(0, 0, 50), npc, 200));
	EXPECT_NEAR(spot.x, 200, 0.01f);
	EXPECT_NEAR(spot.y, 0, 0.01f);
	EXPECT_NEAR(spot.z, 0, 0.1f) << "put down on the floor";

	// A pillar on the first yaw: the next, 18 degrees on.
	AddBox(Vector(180, -20, 0), Vector(220, 20, 100));
	ASSERT_TRUE(FindSpotForNPCInRadius(&spot, Vector(0, 0, 50), npc, 200));
	EXPECT_NEAR(spot.x, 200 * std::cos(18 * M_PI / 180), 0.01f);
	EXPECT_NEAR(spot.y, 200 * std::sin(18 * M_PI / 180), 0.01f);

	// Only in the player's view: a player at the centre looking along -x gets a spot behind the centre.
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	player->SetAbsAngles(QAngle(0, 180, 0));
	player->SnapEyeAngles(QAngle(0, 180, 0));
	ASSERT_TRUE(FindSpotForNPCInRadius(&spot, Vector(0, 0, 50), npc, 200, true));
	EXPECT_LT(spot.x, 0.0f);

	// Over a pit deeper than the search: nothing anywhere.
	EXPECT_FALSE(FindSpotForNPCInRadius(&spot, Vector(0, 0, 20000), npc, 200) &&
				 FindSpotForNPCInRadius(&spot, Vector(5000, 5000, 50), npc, 200));
	EXPECT_FALSE(FindSpotForNPCInRadius(&spot, Vector(5000, 5000, 50), npc, 200));
}

TEST_F(MoveHooksTest, ANearbyStandPositionIsThePointItselfOrWhereTheWayThereEnds)
{
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	Vector out;
	ASSERT_TRUE(npc->FindNearbyStandPosition(Vector(200, 50, 0), &out));
	EXPECT_EQ(out, Vector(200, 50, 0));

	// Inside a crate: no graph to ask, so as far as the NPC gets toward it.
	AddBox(Vector(180, -40, 0), Vector(260, 40, 60));
	ASSERT_TRUE(npc->FindNearbyStandPosition(Vector(220, 0, 0), &out));
	EXPECT_GT(out.x, 100.0f);
	EXPECT_LT(out.x, 180.0f - 16.0f + 0.5f) << "short of the crate";
	EXPECT_TRUE(npc->GetMoveProbe()->CheckStandPosition(out, 0x400B));

	// With a graph of the test's own (the point inside the crate sees no node): a node near the NPC, with room,
	// comes before that; one the player stands on does not.
	CAI_Network network;
	npc->GetNavigator()->Init(&network);
	npc->GetPathfinder()->Init(&network);
	network.AddNode(Vector(-400, 400, 0), 0.0f); // too far from the NPC
	network.AddNode(Vector(30, 30, 0), 0.0f);
	ASSERT_TRUE(npc->FindNearbyStandPosition(Vector(220, 0, 0), &out));
	EXPECT_LT((out - Vector(30, 30, 0)).Length2D(), 1.0f);
	ConnectPlayer(Vector(30, 30, 0));
	ASSERT_TRUE(npc->FindNearbyStandPosition(Vector(220, 0, 0), &out));
	EXPECT_GT((out - Vector(30, 30, 0)).Length2D(), 1.0f);
	UTIL_Remove(npc);
	RunTicks(1);
}

// Moves without a route, from the middle of a floor with a step, a wall and a ledge round it.
TEST_F(MoveHooksTest, StepMovesFollowTheGroundAndRefuseWallsAndDrops)
{
	AddBox(Vector(-1000, -1000, -16), Vector(1000, 1000, 0));
	AddBox(Vector(40, -100, 0), Vector(200, 100, 12));		// a step up along +x
	AddBox(Vector(-100, -60, 0), Vector(-40, 60, 200));		// a wall along -x
	TestHost().EngineTrace().LoadWorld("maps/steps.world", "-300 -300 -16  300 300 0  1\n"
														   "40 -100 0  200 100 12  1\n"
														   "-100 -60 0  -40 60 200  1\n");
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	struct Case
	{
		const char* what;
		int flags;
		Vector from, offset;
		bool moves;
		Vector end;
	} cases[] = {
		{"level", FL_ONGROUND, Vector(0, 0, 0), Vector(0, 10, 0), true, Vector(0, 10, 0)},
		{"up the step", FL_ONGROUND, Vector(20, 0, 0), Vector(30, 0, 0), true, Vector(50, 0, 12)},
		{"into the wall", FL_ONGROUND, Vector(0, 0, 0), Vector(-30, 0, 0), false, Vector(0, 0, 0)},
		{"off the floor", FL_ONGROUND, Vector(0, 280, 0), Vector(0, 40, 0), false, Vector(0, 280, 0)},
		{"off the floor, partly", FL_ONGROUND | FL_PARTIALGROUND, Vector(0, 280, 0), Vector(0, 40, 0), true,
		 Vector(0, 320, 0)},
		{"in the air", 0, Vector(0, 0, 50), Vector(0, 10, 0), false, Vector(0, 0, 50)},
		{"flying", FL_FLY, Vector(0, 0, 50), Vector(0, 10, 30), true, Vector(0, 10, 80)},
		{"flying into the wall", FL_FLY, Vector(0, 0, 50), Vector(-30, 0, 0), false, Vector(0, 0, 50)},
		{"swimming out of water", FL_SWIM, Vector(0, 0, 50), Vector(0, 10, 0), false, Vector(0, 0, 50)},
	};
	for (const Case& c : cases)
	{
		npc->RemoveFlag(FL_ONGROUND | FL_PARTIALGROUND | FL_FLY | FL_SWIM);
		npc->AddFlag(c.flags);
		npc->SetAbsOrigin(c.from);
		EXPECT_EQ(npc->WalkStepMove(c.offset, kNPCMask), c.moves) << c.what;
		EXPECT_LT((npc->GetAbsOrigin() - c.end).Length(), 0.05f) << c.what;
	}
	npc->RemoveFlag(FL_PARTIALGROUND | FL_FLY | FL_SWIM);
	npc->AddFlag(FL_ONGROUND);
	npc->SetAbsOrigin(Vector(0, 0, 0));
	ASSERT_TRUE(npc->WalkStepMove(Vector(10, 0, 0), kNPCMask));
	EXPECT_EQ(npc->GetGroundEntity(), static_cast<CBaseEntity*>(GetWorldEntity())) << "stands on what it stepped onto";
	EXPECT_FALSE(npc->GetFlags() & FL_PARTIALGROUND);
}

// A player moving into an NPC that avoids players passes through it while they overlap; an NPC avoids
// players while in a script, and keeps avoiding one it still overlaps after the script.
TEST_F(MoveHooksTest, AnAvoidingNPCLetsAnOverlappingPlayerThrough)
{
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	CBasePlayer* player = ConnectPlayer(Vector(20, 0, 0));
	const int kPlayerMovement = 8;
	EXPECT_TRUE(npc->ShouldCollide(kPlayerMovement, HITS_PLAYERSOLID)) << "not avoiding";

	npc->inScene = true;
	npc->UpdatePerformAvoidance();
	EXPECT_TRUE(npc->IsPerformingAvoidance());
	EXPECT_FALSE(npc->ShouldCollide(kPlayerMovement, HITS_PLAYERSOLID)) << "overlapping: through";
	EXPECT_FALSE(npc->ShouldCollide(5, HITS_PLAYERSOLID));
	EXPECT_TRUE(npc->ShouldCollide(0, kNPCMask)) << "other groups as any entity";

	npc->inScene = false;
	npc->UpdatePerformAvoidance();
	EXPECT_TRUE(npc->IsPerformingAvoidance()) << "still overlapping after the scene";
	player->SetAbsOrigin(Vector(200, 0, 0));
	EXPECT_TRUE(npc->ShouldCollide(kPlayerMovement, HITS_PLAYERSOLID)) << "apart: solid again";
	npc->UpdatePerformAvoidance();
	EXPECT_FALSE(npc->IsPerformingAvoidance());
}

TEST_F(MoveHooksTest, TouchingAPhysicsDrivenEntityStartsAContactCheck)
{
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	CBaseEntity* still = CreateTestEntity("still");
	CBaseEntity* driven = CreateTestEntity("driven");
	driven->SetMoveType(MOVETYPE_VPHYSICS);
	npc->SetChecksContacts(false);
	npc->StartTouch(still);
	EXPECT_FALSE(npc->ChecksContacts());
	npc->StartTouch(driven);
	EXPECT_TRUE(npc->ChecksContacts());
}

// What the NPC's moves look through: a brush that names the NPC's class, and entities the physics keeps
// apart from the NPC; a player's vehicle in the way counts as reaching the player.
TEST_F(MoveHooksTest, TheMoveProbeLooksThroughExcludedBrushesAndPairsThatDoNotCollide)
{
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	CAI_MoveProbe* probe = npc->GetMoveProbe();
	const Vector goal(200, 0, 0);
	auto moves = [&](CBaseEntity* target = nullptr) {
		AIMoveTrace_t trace;
		return probe->TestMoveByNavType(NAV_GROUND, npc->GetAbsOrigin(), goal, kNPCMask, target, &trace);
	};
	CBaseEntity* wall = Brush("func_brush", "wall", {{"model", "*1"}, {"Solidity", "2"}, {"excludednpc", "npc_other"}});
	ASSERT_NE(wall, nullptr);
	EXPECT_FALSE(moves()) << "another class's brush";
	UTIL_Remove(wall);
	RunTicks(1);
	wall = Brush("func_brush", "wall", {{"model", "*1"}, {"Solidity", "2"}, {"excludednpc", "test_hook_npc"}});
	EXPECT_TRUE(moves()) << "this class walks through";
	UTIL_Remove(wall);
	RunTicks(1);

	wall = Brush("func_brush", "wall", {{"model", "*1"}, {"Solidity", "2"}});
	EXPECT_FALSE(moves());
	PhysDisableEntityCollisions(npc, wall);
	EXPECT_TRUE(moves()) << "the pair does not collide";
	PhysEnableEntityCollisions(npc, wall);
	EXPECT_FALSE(moves());

	CBasePlayer* player = ConnectPlayer(Vector(300, 0, 0));
	EXPECT_FALSE(moves(player));
	player->m_hVehicle = wall;
	EXPECT_TRUE(moves(player)) << "the player's vehicle is in the way";
	player->m_hVehicle = nullptr;
}

// The NPC's own line tests: the clear distance ahead looks past what does not block sight unless the plain
// sight mode ("ai_LOS_mode") is on, and a line to the eyes of an enemy player at the wheel passes the vehicle
// around him.
TEST_F(MoveHooksTest, TheClearDistanceLooksPastSeeThroughThingsAndSightPassesTheEnemysVehicle)
{
	CHookNPC* npc = SpawnNPC(Vector(-200, 0, 0));
	CBaseEntity* pane = Brush("func_brush", "pane", {{"model", "*1"}, {"Solidity", "2"}});
	ASSERT_NE(pane, nullptr);
	pane->SetBlocksLineOfSight(false); // a see-through slab
	EXPECT_GT(npc->GetObstacleDistance(Vector(1, 0, 0), 36.0f), 1000.0f) << "past the slab";
	{
		ConVarValue plain("ai_LOS_mode", "1");
		EXPECT_NEAR(npc->GetObstacleDistance(Vector(1, 0, 0), 36.0f), 296.0f, 1.0f) << "the plain mode stops at it";
	}
	UTIL_Remove(pane);
	RunTicks(1);

	CBasePlayer* player = ConnectPlayer(Vector(-100, 0, 0));
	player->SetAbsOrigin(Vector(150, 0, 0));
	CBaseEntity* car = Brush("func_brush", "car", {{"model", "*1"}, {"Solidity", "2"}});
	ASSERT_NE(car, nullptr);
	npc->SetEnemy(player, false);
	const Vector eyes = player->EyePosition();
	EXPECT_TRUE(npc->CanSeeFrom(npc->EyePosition(), eyes)) << "the slab is in the way";
	player->m_hVehicle = car;
	EXPECT_FALSE(npc->CanSeeFrom(npc->EyePosition(), eyes)) << "the enemy's own vehicle is looked through";
	EXPECT_TRUE(npc->CanSeeFrom(npc->EyePosition(), eyes + Vector(0, 0, 2))) << "only on the line to his eyes";
	player->m_hVehicle = nullptr;
}

// Asked to draw, a ground test shows each step's end with the NPC's box, green where it can stand, and a red
// cross where a wall stopped it.
TEST_F(MoveHooksTest, GroundTestsDrawTheirStepsWhenAsked)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
	auto count = [&](const std::string& head, const std::string& tail) {
		int n = 0;
		for (const std::string& line : log)
			n += line.compare(0, head.size(), head) == 0 && line.size() >= tail.size() &&
				 line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
		return n;
	};
	log.clear();
	AIMoveTrace_t trace;
	ASSERT_TRUE(npc->GetMoveProbe()->TestMoveByNavType(NAV_GROUND, Vector(0, 0, 0), Vector(40, 0, 0), kNPCMask,
													  nullptr, 100.0f, PROBE_DRAW_RESULTS, &trace));
	EXPECT_EQ(count("box ", "rgba 0 255 0 0 0.1"), 3) << "steps of 16, 16 and 8";
	EXPECT_EQ(count("line ", "rgb 0 255 0 nodepth 0.1"), 9);
	EXPECT_EQ(count("line ", "rgb 255 0 0 nodepth 0.5"), 0);

	log.clear();
	AddBox(Vector(60, -100, 0), Vector(80, 100, 200));
	EXPECT_FALSE(npc->GetMoveProbe()->TestMoveByNavType(NAV_GROUND, Vector(0, 0, 0), Vector(140, 0, 0), kNPCMask,
													   nullptr, 100.0f, PROBE_DRAW_RESULTS, &trace));
	EXPECT_EQ(count("line ", "rgb 255 0 0 nodepth 0.5"), 3) << "the cross where it stopped";

	log.clear();
	npc->GetMoveProbe()->TestMoveByNavType(NAV_GROUND, Vector(0, 0, 0), Vector(40, 0, 0), kNPCMask, nullptr, 100.0f,
										   0, &trace);
	EXPECT_TRUE(log.empty()) << "nothing unless asked";
}

// The animation's own movement over an interval: walked on the ground through the motor, turned into a velocity
// for a flier, refused for other move types.
TEST_F(MoveHooksTest, AutomaticMovementTakesTheAnimationsOwnMovement)
{
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	const int walk = npc->SelectWeightedSequence(ACT_WALK);
	const int idle = npc->SelectWeightedSequence(ACT_IDLE);
	ASSERT_GE(walk, 0);
	struct Case
	{
		const char* what;
		int moveType, sequence;
		float interval;
		bool succeeds;
		Vector end, velocity;
	} cases[] = {
		{"walking", MOVETYPE_STEP, walk, 0.1f, true, Vector(6, 0, 0), Vector(0, 0, 0)},
		{"no time", MOVETYPE_STEP, walk, 0.0f, true, Vector(0, 0, 0), Vector(0, 0, 0)},
		{"flying", MOVETYPE_FLY, walk, 0.1f, true, Vector(0, 0, 0), Vector(60, 0, 0)},
		{"standing still", MOVETYPE_STEP, idle, 0.1f, true, Vector(0, 0, 0), Vector(0, 0, 0)},
		{"no move type", MOVETYPE_NONE, walk, 0.1f, false, Vector(0, 0, 0), Vector(0, 0, 0)},
	};
	for (const Case& c : cases)
	{
		npc->SetMoveType(static_cast<MoveType_t>(c.moveType));
		npc->SetAbsOrigin(Vector(0, 0, 0));
		npc->SetAbsAngles(QAngle(0, 0, 0));
		npc->SetAbsVelocity(Vector(0, 0, 0));
		npc->ResetSequence(c.sequence);
		npc->SetCycle(0.0f);
		EXPECT_EQ(npc->AutomaticMovement(c.interval), c.succeeds) << c.what;
		EXPECT_LT((npc->GetAbsOrigin() - c.end).Length(), 0.5f) << c.what << " at " << npc->GetAbsOrigin().x;
		EXPECT_LT((npc->GetAbsVelocity() - c.velocity).Length(), 0.5f) << c.what;
	}
	npc->SetMoveType(MOVETYPE_STEP);
}

// A light, moving physics object touching the NPC from above or below gets a solver with it; one at its side
// only keeps the check going; heavy, resting or stood-on objects are left alone.
TEST_F(MoveHooksTest, PhysicsContactsAboveOrBelowGetASolver)
{
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	auto* shadow = static_cast<CHostPhysicsObject*>(npc->VPhysicsGetObject());
	ASSERT_NE(shadow, nullptr);
	struct Case
	{
		const char* what;
		Vector contact;
		float mass;
		bool asleep, standsOn, solver, checkAgain;
	} cases[] = {
		{"on its head", Vector(0, 0, 72), 20, false, false, true, true},
		{"under its feet", Vector(2, 0, 0), 20, false, false, true, true},
		{"at its side", Vector(16, 0, 36), 20, false, false, false, true},
		{"heavy", Vector(0, 0, 72), 600, false, false, false, false},
		{"resting", Vector(0, 0, 72), 20, true, false, false, false},
		{"stood on", Vector(2, 0, 0), 20, false, true, false, false},
	};
	for (const Case& c : cases)
	{
		CBaseEntity* cube = Brush("prop_physics", "cube", {{"model", "models/props/crate.mdl"}, {"origin", "0 0 120"}});
		ASSERT_NE(cube, nullptr);
		IPhysicsObject* object = cube->VPhysicsGetObject();
		ASSERT_NE(object, nullptr);
		object->SetMass(c.mass);
		if (c.asleep)
			object->Sleep();
		else
			object->Wake();
		npc->SetGroundEntity(c.standsOn ? cube : nullptr);
		shadow->AddContact({object, c.contact, Vector(0, 0, 1), 1.0f});
		npc->SetChecksContacts(true);
		npc->CheckPhysicsContacts();
		EXPECT_EQ(PhysicsNPCSolverExists(npc, cube), c.solver) << c.what;
		EXPECT_EQ(npc->ChecksContacts(), c.checkAgain) << c.what;
		shadow->ForgetContactsWith(object);
		npc->SetGroundEntity(nullptr);
		UTIL_Remove(cube);
		RunTicks(1);
	}

	// Switched off, the check waits.
	ai_auto_contact_solver.SetValueInt(0);
	npc->SetChecksContacts(true);
	npc->CheckPhysicsContacts();
	EXPECT_TRUE(npc->ChecksContacts());
	ai_auto_contact_solver.SetValueInt(1);
}

TEST_F(MoveHooksTest, WaitsYawsActivitiesAndStandability)
{
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	npc->WaitIndefinitely();
	EXPECT_FALSE(npc->IsWaitSet());
	EXPECT_FALSE(npc->IsWaitFinished());
	npc->SetWait(0.0f);
	EXPECT_TRUE(npc->IsWaitSet());
	EXPECT_TRUE(npc->IsWaitFinished()) << "a wait of 0 is over at once";

	npc->SetLocalAngles(QAngle(0, 30, 0));
	EXPECT_FLOAT_EQ(npc->VecToYawOrCurrent(Vector(0, 5, 0)), 90.0f);
	EXPECT_FLOAT_EQ(npc->VecToYawOrCurrent(Vector(0, 0, 0)), 30.0f);
	// Strafing toward a point ahead, the NPC faces across the way: the way it goes is at its side.
	for (const auto& [activity, yaw] : {std::pair<int, float>{ACT_WALK, 0.0f}, {ACT_STRAFE_LEFT, 270.0f},
										{ACT_STRAFE_RIGHT, 90.0f}})
	{
		npc->GetNavigator()->SetMovementActivity(activity);
		EXPECT_NEAR(npc->CalcIdealYaw(Vector(100, 0, 0)), yaw, 0.01f) << activity;
	}
	npc->GetNavigator()->SetMovementActivity(ACT_IDLE);

	for (int activity : {int(ACT_IDLE), int(ACT_WALK), int(ACT_RUN_PROTECTED), ACT_RUN_PROTECTED + 1})
		EXPECT_EQ(npc->IsActivityInMoveRange(activity), activity == ACT_WALK || activity == ACT_RUN_PROTECTED)
			<< activity;

	// Nothing stands on what it is walking to.
	CBaseEntity* crate = CreateTestEntity("crate");
	crate->SetSolid(SHAPE_BBOX);
	crate->SetAbsOrigin(Vector(200, 0, 0));
	ASSERT_TRUE(npc->CanStandOn(crate));
	npc->SetTarget(crate);
	ASSERT_TRUE(npc->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_TARGETENT, ACT_WALK, 0.1f)));
	EXPECT_EQ(npc->GetNavTargetEntity(), crate);
	EXPECT_FALSE(npc->CanStandOn(crate));
	EXPECT_TRUE(npc->CanStandOn(nullptr));
	EXPECT_TRUE(npc->CanStandOn(GetWorldEntity()));
	npc->GetNavigator()->ClearGoal();
	EXPECT_EQ(npc->GetNavTargetEntity(), nullptr);
	EXPECT_TRUE(npc->CanStandOn(crate));
}

// Ordered to an entity or along a path, the NPC takes the schedule, the entity as its goal and a route there.
TEST_F(MoveHooksTest, ScheduledMovesSetScheduleGoalEntityAndRoute)
{
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	CBaseEntity* mark = CreateTestEntity("mark");
	mark->SetAbsOrigin(Vector(200, 50, 0));
	ASSERT_TRUE(npc->ScheduledMoveToGoalEntity(SCHED_IDLE_WALK, mark, ACT_WALK));
	EXPECT_TRUE(npc->IsCurSchedule(SCHED_IDLE_WALK));
	EXPECT_EQ(npc->GetGoalEnt(), mark);
	EXPECT_EQ(npc->GetNavigator()->GetGoalType(), GOALTYPE_LOCATION);
	EXPECT_LT((npc->GetNavigator()->GetGoalPos() - mark->GetAbsOrigin()).Length2D(), 1.0f);
	EXPECT_EQ(npc->GetNavigator()->GetMovementActivity(), ACT_WALK);
	EXPECT_TRUE(npc->IsFreeOfScriptedMove(true));

	CBaseEntity* corner = Make("path_corner", "corner", {{"origin", "-150 80 0"}});
	ASSERT_TRUE(npc->ScheduledFollowPath(SCHED_SCRIPTED_WALK, corner, ACT_WALK));
	EXPECT_EQ(npc->GetGoalEnt(), corner);
	EXPECT_EQ(npc->GetNavigator()->GetGoalType(), GOALTYPE_PATHCORNER);
	EXPECT_FALSE(npc->IsFreeOfScriptedMove(true)) << "walking a script";
	EXPECT_TRUE(npc->IsFreeOfScriptedMove(false));
	EXPECT_TRUE(npc->IsFreeOfForcedGo());
	EXPECT_FALSE(npc->ScheduledMoveToGoalEntity(SCHED_IDLE_WALK, nullptr, ACT_WALK)) << "nowhere to go";

	npc->SetHintGroup(AllocPooledString("north"));
	npc->SetHintGroup(AllocPooledString("north"), true);
	npc->SetHintGroup(AllocPooledString("south"));
	EXPECT_EQ(npc->hintGroupChanges, 2) << "only real changes are told";
}

TEST_F(MoveHooksTest, HintGroupsLimitNavigationOnlyWhenAsked)
{
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 0));
	CTestHint north(0, Vector(0, 0, 0)), south(0, Vector(0, 0, 0));
	north.SetGroup(AllocPooledString("north"));
	south.SetGroup(AllocPooledString("south"));
	struct Case
	{
		const char* group;
		bool limiting;
		CAI_Hint* hint;
		bool outside;
	} cases[] = {
		{"north", true, &north, false}, {"north", true, &south, true}, {"north", true, nullptr, true},
		{"north", false, &south, false}, {"", true, &south, false},
	};
	for (const Case& c : cases)
	{
		npc->SetHintGroup(AllocPooledString(c.group), c.limiting);
		EXPECT_EQ(npc->IsNodeOutsideHintGroup(0, c.hint), c.outside) << c.group << " " << c.limiting;
	}
}

// Standing on the player it is pressed against, the NPC's steps reach ten times as far down: it can walk off a
// ledge that is otherwise too high.
TEST_F(MoveHooksTest, ABigStepOffThePlayerReachesFurtherDown)
{
	AddBox(Vector(-200, -100, 0), Vector(40, 100, 60));
	CHookNPC* npc = SpawnNPC(Vector(0, 0, 60));
	AIMoveTrace_t trace;
	auto descends = [&]() {
		return npc->GetMoveProbe()->TestMoveByNavType(NAV_GROUND, Vector(0, 0, 60), Vector(100, 0, 0), kNPCMask,
													  nullptr, 0.0f, 0, &trace);
	};
	EXPECT_FALSE(descends()) << "60 units is more than a step";

	CBasePlayer* player = ConnectPlayer(Vector(0, 0, -200));
	npc->SetGroundEntity(player);
	AILocalMoveGoal_t goal;
	goal.flags = MOVE_GOAL_TARGET_IS_TRANSITION;
	goal.directTrace.pObstruction = player;
	AIMoveOutcome result = MOVE_STATUS_OK;
	ASSERT_TRUE(npc->GetNavigator()->OnObstructionPreSteer(&goal, 10.0f, &result));
	EXPECT_EQ(npc->GetNavigator()->GetStepHeightFactor(), 10.0f);
	EXPECT_TRUE(descends()) << trace.status << " at " << trace.vecEndPosition.x << "," << trace.vecEndPosition.z;
	npc->SetGroundEntity(nullptr);
}
