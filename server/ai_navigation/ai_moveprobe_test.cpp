// The move probe on a small world of boxes: ground steps, walls, ledges, other NPCs, jumps and the other ways of
// moving.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/world/world.h"

namespace
{
class MoveProbeTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		auto& trace = TestHost().EngineTrace();
		trace.AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		// North of the walker (+y): a wall at y = 30. East (+x): a 16-unit step at x = 100 and a 40-unit ledge at x = 300.
		trace.AddWorldBox(Vector(-200, 30, 0), Vector(-100, 60, 100), 1);
		trace.AddWorldBox(Vector(100, -40, 0), Vector(200, 40, 16), 1);
		trace.AddWorldBox(Vector(300, -40, 0), Vector(400, 40, 40), 1);
		walker = Spawn("walker", Vector(-150, 0, 0));
	}
	CAI_BaseNPC* Spawn(const char* name, const Vector& origin)
	{
		CAI_BaseNPC* npc = SpawnGenericNPC(name, origin);
		RunTicks(2);
		return npc;
	}
	CAI_MoveProbe* Probe() const { return walker->GetMoveProbe(); }
	bool Ground(const Vector& from, const Vector& to, AIMoveTrace_t* trace, unsigned flags = 0)
	{
		return Probe()->TestMoveByNavType(NAV_GROUND, from, to, HITS_NPCSOLID_NAV, nullptr, 100.0f, flags, trace);
	}

	CAI_BaseNPC* walker = nullptr;
};
} // namespace

TEST_F(MoveProbeTest, GroundMovesStepUpAndStopAtWhatIsInTheWay)
{
	const Vector at = walker->GetAbsOrigin();
	ASSERT_NEAR(at.z, 0.0f, 0.1f);
	struct Case
	{
		const char* what;
		Vector from, to;
		int status;
		float obstructed, stepUp;
	};
	const float half = walker->CollisionProp()->OBBMaxs().y;
	const Case cases[] = {
		{"open ground", at, at + Vector(0, -40, 0), MOVE_STATUS_OK, 0, 0},
		// The wall at y = 30 stops the hull at 30 - half: the first 16-unit step is clear, the second is not.
		{"a wall", at, at + Vector(0, 40, 0), MOVE_STATUS_BLOCKED_WORLD, 40.0f - (30.0f - half), 0},
		{"up a 16-unit step", Vector(40, 0, 0), Vector(160, 0, 16), MOVE_STATUS_OK, 0, 16},
		{"a 40-unit ledge", Vector(200, 0, 0), Vector(350, 0, 40), MOVE_STATUS_BLOCKED_WORLD, -1, 0},
		{"no move at all", at, at, MOVE_STATUS_OK, 0, 0},
	};
	for (const Case& c : cases)
	{
		AIMoveTrace_t trace;
		EXPECT_EQ(Ground(c.from, c.to, &trace), c.status == MOVE_STATUS_OK) << c.what;
		EXPECT_EQ(trace.status, c.status) << c.what;
		if (c.obstructed >= 0.0f)
		{
			EXPECT_NEAR(trace.flDistObstructed, c.obstructed, 0.1f) << c.what;
		}
		EXPECT_NEAR(trace.flStepUpDistance, c.stepUp, 0.2f) << c.what;
		if (c.status == MOVE_STATUS_OK)
		{
			EXPECT_NEAR((trace.vecEndPosition - c.to).Length2D(), 0.0f, 0.01f) << c.what;
		}
	}
}

TEST_F(MoveProbeTest, TheEndMustBeWithinReachOfWhereTheWalkEnds)
{
	// Step height 18, hull height 72: up to 36 units between the reached point and the end pass, unless the test is flat.
	struct Case
	{
		float endHeight;
		unsigned flags;
		bool passes;
	};
	const Case cases[] = {
		{30.0f, 0, true},
		{40.0f, 0, false},
		{40.0f, GROUND_TEST_2D, true},
	};
	const Vector at = walker->GetAbsOrigin();
	for (const Case& c : cases)
	{
		AIMoveTrace_t trace;
		const bool passed = Probe()->TestGroundMove(at, at + Vector(0, -64, c.endHeight), HITS_NPCSOLID_NAV, 100.0f,
													c.flags, &trace);
		EXPECT_EQ(passed, c.passes) << c.endHeight << " flags " << c.flags;
		if (!c.passes)
		{
			EXPECT_EQ(trace.status, MOVE_STATUS_BLOCKED_WORLD);
			EXPECT_EQ(trace.pObstruction, GetWorldEntity());
		}
	}
}

TEST_F(MoveProbeTest, NPCsBlockButOneStoodInsideIsWalkedAwayFrom)
{
	CAI_BaseNPC* ahead = Spawn("ahead", walker->GetAbsOrigin() + Vector(0, -80, 0));
	AIMoveTrace_t trace;
	EXPECT_FALSE(Ground(walker->GetAbsOrigin(), walker->GetAbsOrigin() + Vector(0, -160, 0), &trace));
	EXPECT_EQ(trace.status, MOVE_STATUS_BLOCKED_NPC);
	EXPECT_EQ(trace.pObstruction, ahead);
	EXPECT_TRUE(Ground(walker->GetAbsOrigin(), walker->GetAbsOrigin() + Vector(0, -160, 0), &trace,
					   PROBE_IGNORE_TRANSIENTS))
		<< "NPCs are looked past when asked";

	// Another NPC overlapping the walker: walking off it is allowed, and the other NPC keeps the ignore time it had.
	ahead->SetAbsOrigin(walker->GetAbsOrigin() + Vector(0, -10, 0));
	const float earlier = g_engineGlobals->curtime - 0.5f;
	ahead->m_flNavIgnoreUntilTime = earlier;
	EXPECT_TRUE(Ground(walker->GetAbsOrigin(), walker->GetAbsOrigin() + Vector(-100, 0, 0), &trace))
		<< trace.status;
	EXPECT_EQ(ahead->m_flNavIgnoreUntilTime, earlier);
	UTIL_Remove(ahead);
}

TEST_F(MoveProbeTest, OtherWaysOfMoving)
{
	AIMoveTrace_t trace;
	EXPECT_FALSE(Probe()->TestMoveByNavType(static_cast<NavigationKind>(5), Vector(), Vector(10, 0, 0),
											HITS_NPCSOLID_NAV, nullptr, &trace));
	EXPECT_EQ(trace.status, MOVE_STATUS_ILLEGAL);
	EXPECT_EQ(trace.flDistObstructed, 10.0f);

	// Flying through the wall is stopped at it; climbing clear air is fine.
	EXPECT_FALSE(Probe()->TestMoveByNavType(NAV_FLY, Vector(-150, 0, 10), Vector(-150, 100, 10), HITS_NPCSOLID_NAV,
											nullptr, &trace));
	EXPECT_EQ(trace.status, MOVE_STATUS_BLOCKED_WORLD);
	EXPECT_NEAR(trace.vecEndPosition.y, 30.0f - walker->CollisionProp()->OBBMaxs().y, 0.1f);
	EXPECT_TRUE(Probe()->TestMoveByNavType(NAV_CLIMB, Vector(0, -200, 10), Vector(0, -200, 90), HITS_NPCSOLID_NAV,
										   nullptr, &trace));

	// A jump onto the ledge finds a launch velocity; without gravity no jump is legal.
	EXPECT_TRUE(Probe()->TestMoveByNavType(NAV_JUMP, Vector(200, 0, 0), Vector(330, 0, 40), HITS_NPCSOLID_NAV,
										   nullptr, &trace))
		<< trace.status;
	EXPECT_GT(trace.vecJumpVelocity.z, 0.0f);
	EXPECT_GT(trace.vecJumpVelocity.x, 0.0f);
	const float gravity = walker->GetGravity();
	walker->SetGravity(0.0f);
	EXPECT_FALSE(Probe()->TestMoveByNavType(NAV_JUMP, Vector(200, 0, 0), Vector(330, 0, 40), HITS_NPCSOLID_NAV,
											nullptr, &trace));
	EXPECT_EQ(trace.status, MOVE_STATUS_ILLEGAL);
	walker->SetGravity(gravity);
}

TEST(MoveProbeMathTest, JumpLaunchVelocityReachesTheLanding)
{
	const Vector start(0, 0, 0), end(200, 0, 40);
	const float gravity = 800.0f;
	float height = 0.0f;
	Vector apex;
	const Vector velocity = CAI_MoveProbe::CalcJumpLaunchVelocity(start, end, gravity, &height, 350.0f, &apex);
	EXPECT_GE(height, 40.0f);
	EXPECT_FLOAT_EQ(apex.z, height);
	// Up and down again take the time the horizontal speed needs to cover the distance.
	const float time = velocity.z / gravity + std::sqrt(2.0f * (height - 40.0f) / gravity);
	EXPECT_NEAR(velocity.x * time, 200.0f, 0.01f);
}

TEST_F(MoveProbeTest, TheHeightEpsilonCommandTakesOnlyValuesBelowOne)
{
	struct Case
	{
		const char* command;
		float epsilon;
	};
	const Case cases[] = {
		{"ai_set_move_height_epsilon 0.5\n", 0.5f},
		{"ai_set_move_height_epsilon 1.5\n", 0.5f},
		{"ai_set_move_height_epsilon -0.1\n", 0.5f},
		{"ai_set_move_height_epsilon 0.0625\n", 0.0625f},
	};
	for (const Case& c : cases)
	{
		qv::LogCapture log;
		HostConsole().AddText(c.command);
		HostConsole().Execute();
		EXPECT_EQ(g_AIMoveHeightEpsilon, c.epsilon) << c.command;
		char expected[64];
		std::snprintf(expected, sizeof(expected), "Epsilon now %f\n", c.epsilon);
		EXPECT_TRUE(log.Contains(expected)) << log.Text();
	}
}

TEST_F(MoveProbeTest, VisualizedTracesShowEveryProbeHull)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
	auto yellow = [&] {
		int n = 0;
		for (const std::string& line : log)
			n += line.compare(0, 5, "line ") == 0 && line.find("rgb 255 255 0 nodepth -1") != std::string::npos;
		return n;
	};
	AIMoveTrace_t trace;
	log.clear();
	Ground(walker->GetAbsOrigin(), walker->GetAbsOrigin() + Vector(40, 0, 0), &trace);
	EXPECT_EQ(yellow(), 0);
	ConVarValue visualize("r_visualizetraces", "1");
	log.clear();
	ASSERT_TRUE(Ground(walker->GetAbsOrigin(), walker->GetAbsOrigin() + Vector(40, 0, 0), &trace));
	// Three steps of forward and down traces, and the floor traces of both ends.
	EXPECT_GE(yellow(), 6);
}

// Gathering the world and entities along each step once must change no answer of a ground test, whatever stops it:
// a wall, a step, a ledge, another NPC.
TEST_F(MoveProbeTest, TheTraceListChangesNoAnswer)
{
	CAI_BaseNPC* ahead = Spawn("ahead", walker->GetAbsOrigin() + Vector(0, -80, 0));
	const Vector at = walker->GetAbsOrigin();
	struct Case
	{
		const char* what;
		Vector from, to;
		unsigned flags;
	};
	const Case cases[] = {
		{"open ground", at, at + Vector(-40, -40, 0), 0},
		{"a wall", at, at + Vector(0, 40, 0), 0},
		{"up a 16-unit step", Vector(40, 0, 0), Vector(160, 0, 16), 0},
		{"a 40-unit ledge", Vector(200, 0, 0), Vector(350, 0, 40), 0},
		{"another NPC", at, at + Vector(0, -160, 0), 0},
		{"past another NPC", at, at + Vector(0, -160, 0), PROBE_IGNORE_TRANSIENTS},
		{"along 2-D", at, at + Vector(200, 0, 30), PROBE_2D},
	};
	ConVar* useList = cvar->FindVar("ai_moveprobe_usetracelist");
	ASSERT_NE(useList, nullptr);
	for (const Case& c : cases)
	{
		AIMoveTrace_t plain, listed;
		useList->SetValueString("0");
		const bool plainOk = Ground(c.from, c.to, &plain, c.flags);
		useList->SetValueString("1");
		const bool listedOk = Ground(c.from, c.to, &listed, c.flags);
		useList->SetValueString("0");
		EXPECT_EQ(listedOk, plainOk) << c.what;
		EXPECT_EQ(listed.status, plain.status) << c.what;
		EXPECT_EQ(listed.pObstruction, plain.pObstruction) << c.what;
		EXPECT_EQ(listed.vecEndPosition, plain.vecEndPosition) << c.what;
		EXPECT_EQ(listed.flDistObstructed, plain.flDistObstructed) << c.what;
		EXPECT_EQ(listed.flStepUpDistance, plain.flStepUpDistance) << c.what;
	}
	UTIL_Remove(ahead);
}
