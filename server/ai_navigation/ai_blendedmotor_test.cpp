// The blended motor's plans: speeds along the route within the acceleration, pauses, the distance and yaw
// reached in a think, turns at the turn rate, and the layer cross-fade weights.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <initializer_list>
#include <random>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_blendinghost.h"
#include "server/ai_navigation/ai_blendedmotor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/nav_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/entityfactory.h"
#include "shared/animation/activities.h"

namespace
{
// One entry of a hand-written route: a position on the plane z = 0 and the speed wanted there,
// which becomes flMaxVelocity.
struct MovePoint
{
	float x, y, speed;
};

// Fills in locations, speeds and segment lengths only. The times stay zero, so
// FinishMoveScriptTimes has to run before anything that looks up the script by time.
AI_MoveScript MakeMoveScript(std::initializer_list<MovePoint> points)
{
	AI_MoveScript script;
	for (const MovePoint& p : points)
	{
		AI_MoveScript_t entry;
		entry.vecLocation = Vector(p.x, p.y, 0.0f);
		entry.flMaxVelocity = p.speed;
		script.AddToTail(entry);
	}
	// A length belongs to the entry its segment starts from, so the last entry keeps 0. With z at
	// 0 throughout, the 3-D length equals the 2-D one the planner expects.
	for (int i = 0; i + 1 < script.Count(); ++i)
		script[i].flDist = (script[i + 1].vecLocation - script[i].vecLocation).Length();
	return script;
}

// Runs the speed steps in the order they depend on each other. The cruise entries are worked out
// from speeds already within reach, and the times come last because they need the lengths and
// speeds of the inserted entries too.
void PlanSpeeds(AI_MoveScript& script, float idealSpeed, float accel)
{
	CAI_BlendedMotor::LimitMoveScriptSpeeds(script, accel);
	CAI_BlendedMotor::InsertCruiseEntries(script, idealSpeed, accel);
	CAI_BlendedMotor::FinishMoveScriptTimes(script);
}
} // namespace

TEST(BlendedMotorTest, StraightRouteAcceleratesCruisesAndStops)
{
	// 400 units from rest to rest at 200 u/s with 400 u/s²: 50 units to speed up, 50 to slow down.
	AI_MoveScript script = MakeMoveScript({{0, 0, 0}, {400, 0, 0}});
	PlanSpeeds(script, 200.0f, 400.0f);
	ASSERT_EQ(script.Count(), 4);
	// The ramps average 100 u/s, so their 50 units take 0.5 s each. The 300 units between them at
	// 200 u/s take 1.5 s, giving 0.5, 2.0 and 2.5.
	const float xs[] = {0, 50, 350, 400}, speeds[] = {0, 200, 200, 0}, elapsed[] = {0, 0.5f, 2.0f, 2.5f};
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_NEAR(script[i].vecLocation.x, xs[i], 0.01f) << i;
		EXPECT_NEAR(script[i].flMaxVelocity, speeds[i], 0.01f) << i;
		EXPECT_NEAR(script[i].flElapsedTime, elapsed[i], 0.001f) << i;
		EXPECT_EQ(script[i].pWaypoint, nullptr);
	}

	// Too short to reach the cruising speed: one peak entry halfway.
	AI_MoveScript shortRoute = MakeMoveScript({{0, 0, 0}, {40, 0, 0}});
	PlanSpeeds(shortRoute, 200.0f, 400.0f);
	ASSERT_EQ(shortRoute.Count(), 3);
	EXPECT_NEAR(shortRoute[1].vecLocation.x, 20.0f, 0.01f);
	// Speeding up over 20 units gives v² = 2 · 400 · 20 = 400 · 40, about 126.5 u/s, which is
	// below the cruising speed of 200.
	EXPECT_NEAR(shortRoute[1].flMaxVelocity, std::sqrt(400.0f * 40.0f), 0.05f);
}

TEST(BlendedMotorTest, TurnsSlowTheWaypoint)
{
	// The expected values fit 0.2 plus the cosine of the turn, held between 0 and 1. At 45 degrees
	// that is 0.2 + 0.7071 = 0.9071 of the speed; a reversal gives -0.8 and so 0.
	struct Case
	{
		Vector out;
		float expected;
	} cases[] = {
		{Vector(1, 0, 0), 100.0f},                                  // straight on
		{Vector(0, 1, 0), 20.0f},                                   // right angle: 0.2 of the speed
		{Vector(-1, 0, 0), 0.0f},                                   // reversal
		{Vector(std::sqrt(0.5f), std::sqrt(0.5f), 0), 90.7107f},    // 45 degrees
	};
	for (const Case& c : cases)
		EXPECT_NEAR(CAI_BlendedMotor::TurnSpeed(100.0f, Vector(1, 0, 0), c.out), c.expected, 0.01f) << c.out.y;
}

TEST(BlendedMotorTest, SpeedsStayWithinTheAcceleration)
{
	// Reaching 300 from rest in 50 units at 400 u/s² is not possible: 200 is.
	AI_MoveScript up = MakeMoveScript({{0, 0, 0}, {50, 0, 300}});
	CAI_BlendedMotor::LimitMoveScriptSpeeds(up, 400.0f);
	// From rest v² = 2 · 400 · 50 = 40000, hence 200. The start has to keep its 0, since the cap
	// is measured from it.
	EXPECT_NEAR(up[1].flMaxVelocity, 200.0f, 0.01f);
	// Nor is stopping from 300 in 50 units; the deceleration pass runs back from the goal.
	AI_MoveScript down = MakeMoveScript({{0, 0, 300}, {50, 0, 300}, {100, 0, 0}});
	CAI_BlendedMotor::LimitMoveScriptSpeeds(down, 400.0f);
	EXPECT_NEAR(down[1].flMaxVelocity, 200.0f, 0.01f);
	// The start is measured against the middle entry's lowered 200, not its planned 300:
	// sqrt(40000 + 40000) is about 282.8. Working from the start forwards would have left it at
	// 300.
	EXPECT_NEAR(down[0].flMaxVelocity, std::sqrt(200.0f * 200.0f + 2.0f * 400.0f * 50.0f), 0.05f);
}

TEST(BlendedMotorTest, PauseSplitsTheSegmentItFallsIn)
{
	// The segments are 100, 0 and 100 units long, so a distance of 150 has to be carried past the
	// empty one before it is used up.
	AI_MoveScript script = MakeMoveScript({{0, 0, 200}, {100, 0, 200}, {100, 0, 200}, {200, 0, 200}});
	CAI_BlendedMotor::InsertMoveScriptPause(script, 150.0f);
	// The zero-length segment is passed over; the pause lands 50 units into the last one.
	ASSERT_EQ(script.Count(), 5);
	EXPECT_NEAR(script[3].vecLocation.x, 150.0f, 0.01f);
	EXPECT_EQ(script[3].flMaxVelocity, 1.0f);
	// Both halves of the split need their own length: the old entry's is cut to 50 and the new
	// entry takes the rest. A stale 100 here would make the route longer and spoil the times.
	EXPECT_NEAR(script[2].flDist, 50.0f, 0.01f);
	EXPECT_NEAR(script[3].flDist, 50.0f, 0.01f);
	// The speeds before it fall off within the acceleration, and cannot jump across the zero-length segment.
	CAI_BlendedMotor::LimitMoveScriptSpeeds(script, 100.0f);
	// Slowing to the pause's speed of 1 over 50 units at 100 u/s² allows v² = 1 + 10000, about 100
	// u/s. Entries 1 and 2 share a location, so they have to share this speed; entry 0 has another
	// 100 units and may do about 173.
	const float atPause = std::sqrt(1.0f + 2.0f * 100.0f * 50.0f);
	EXPECT_NEAR(script[2].flMaxVelocity, atPause, 0.01f);
	EXPECT_NEAR(script[1].flMaxVelocity, atPause, 0.01f);
	EXPECT_NEAR(script[0].flMaxVelocity, std::sqrt(atPause * atPause + 2.0f * 100.0f * 100.0f), 0.05f);

	// A pause at the start, behind it or past the route's 200 units adds nothing, so the distance
	// needs no range check beforehand.
	for (float distance : {0.0f, -5.0f, 250.0f})
	{
		AI_MoveScript untouched = MakeMoveScript({{0, 0, 200}, {200, 0, 200}});
		CAI_BlendedMotor::InsertMoveScriptPause(untouched, distance);
		EXPECT_EQ(untouched.Count(), 2) << distance;
	}
}

TEST(BlendedMotorTest, NoAccelerationOrZeroLengthKeepsThePlannedSpeeds)
{
	// Without a positive acceleration there is nothing to limit by and no ramp to place. The
	// script keeps its three entries, and the middle speed stays at 300 although the ideal is 200.
	for (float accel : {0.0f, -50.0f})
	{
		AI_MoveScript script = MakeMoveScript({{0, 0, 0}, {100, 0, 300}, {200, 0, 0}});
		PlanSpeeds(script, 200.0f, accel);
		ASSERT_EQ(script.Count(), 3) << accel;
		EXPECT_EQ(script[1].flMaxVelocity, 300.0f);
	}
	// Two speeds at one spot: the zero length must not turn into an infinite or undefined speed or
	// time. Finiteness is the sole demand here, not particular values.
	AI_MoveScript stacked = MakeMoveScript({{0, 0, 50}, {0, 0, 300}, {100, 0, 0}});
	PlanSpeeds(stacked, 200.0f, 400.0f);
	for (int i = 0; i < stacked.Count(); ++i)
	{
		EXPECT_TRUE(std::isfinite(stacked[i].flMaxVelocity)) << i;
		EXPECT_TRUE(std::isfinite(stacked[i].flElapsedTime)) << i;
	}
}

TEST(BlendedMotorTest, AnyRouteGivesAFiniteScriptInTimeOrder)
{
	// The fixed seed repeats the same routes on each run of a build, so the round number printed
	// by a failure is enough to find its route again.
	std::mt19937 rng(62);
	// Planned speeds may be negative here, which is what gives the later check for speeds of at
	// least 0 something to catch.
	std::uniform_real_distribution<float> coord(-200.0f, 200.0f), speed(-50.0f, 300.0f), pick(0.0f, 1.0f);
	const float accels[] = {-1.0f, 0.0f, 50.0f, 400.0f};
	for (int round = 0; round < 400; ++round)
	{
		AI_MoveScript script;
		// Counts run from 1 to 6. A lone entry has no segment, so the steps must cope with a
		// script that has nothing to split or time.
		const int count = 1 + round % 6;
		for (int i = 0; i < count; ++i)
		{
			AI_MoveScript_t entry;
			// Some entries repeat the one before: zero-length segments.
			entry.vecLocation = i > 0 && pick(rng) < 0.3f ? script.Tail().vecLocation
														   : Vector(coord(rng), coord(rng), coord(rng) * 0.1f);
			entry.flMaxVelocity = speed(rng);
			script.AddToTail(entry);
		}
		for (int i = 0; i + 1 < script.Count(); ++i)
			script[i].flDist = (script[i + 1].vecLocation - script[i].vecLocation).Length2D();
		// The distance lies between 0 and 400, so on short routes it often falls past the end and
		// the script goes on without a pause.
		CAI_BlendedMotor::InsertMoveScriptPause(script, coord(rng) + 200.0f);
		PlanSpeeds(script, 200.0f, accels[round % 4]);
		for (int i = 0; i < script.Count(); ++i)
		{
			ASSERT_TRUE(std::isfinite(script[i].flMaxVelocity) && std::isfinite(script[i].flElapsedTime)) << round;
			ASSERT_GE(script[i].flMaxVelocity, 0.0f) << round;
			if (i > 0)
			{
				// Equal times are allowed, as a zero-length segment takes no time.
				ASSERT_GE(script[i].flElapsedTime, script[i - 1].flElapsedTime) << round;
			}
		}
		float reached = 0.0f;
		const float distance = CAI_BlendedMotor::GetMoveScriptDist(script, 0.1f, &reached);
		ASSERT_TRUE(std::isfinite(distance) && std::isfinite(reached)) << round;
		ASSERT_GE(distance, 0.0f) << round;
	}
}

TEST(BlendedMotorTest, DistanceAndSpeedWithinAnInterval)
{
	// 0 to 100 u/s over 50 units takes one second.
	AI_MoveScript script = MakeMoveScript({{0, 0, 0}, {50, 0, 100}, {150, 0, 100}});
	// The distance lookup walks the entries by their times, which MakeMoveScript leaves at zero.
	CAI_BlendedMotor::FinishMoveScriptTimes(script);
	struct Case
	{
		// The first segment speeds up at 100 u/s², so half a second covers 0.5 · 100 · 0.25 = 12.5
		// units and reaches 50 u/s. The script lasts 2 s; an interval of 5 s yields its whole
		// length and the last entry's speed.
		float interval, distance, speed;
	} cases[] = {{0.5f, 12.5f, 50.0f}, {1.0f, 50.0f, 100.0f}, {1.5f, 100.0f, 100.0f}, {5.0f, 150.0f, 100.0f}};
	for (const Case& c : cases)
	{
		float speed = -1.0f;
		EXPECT_NEAR(CAI_BlendedMotor::GetMoveScriptDist(script, c.interval, &speed), c.distance, 0.01f) << c.interval;
		EXPECT_NEAR(speed, c.speed, 0.01f) << c.interval;
	}
	// One entry has no segment to move along: the distance and the speed are both 0, even though
	// the entry itself plans 100. Starting from -1 shows that the speed is written in this case
	// too.
	AI_MoveScript single = MakeMoveScript({{0, 0, 100}});
	float speed = -1.0f;
	EXPECT_EQ(CAI_BlendedMotor::GetMoveScriptDist(single, 1.0f, &speed), 0.0f);
	EXPECT_EQ(speed, 0.0f);
}

TEST(BlendedMotorTest, TurnScriptTurnsAtTheTurnRate)
{
	// Facing 90 while the route runs along 0: the turn takes 90/150 s at the start, then the direction holds.
	AI_MoveScript script;
	// The times are set by hand because the shaping works from them and does not need speeds. The
	// travel direction comes from the two locations, here yaw 0.
	AI_MoveScript_t a, b;
	a.flYaw = 90.0f;
	a.flTime = 2.0f;
	b.vecLocation = Vector(300, 0, 0);
	b.flElapsedTime = 2.0f;
	script.AddToTail(a);
	script.AddToTail(b);
	CAI_BlendedMotor::ShapeTurnScript(script);
	ASSERT_EQ(script.Count(), 3);
	EXPECT_NEAR(script[1].flElapsedTime, 0.6f, 0.001f);
	// The split is placed by time: 0.6 s of 2 s along 300 units is x = 90.
	EXPECT_NEAR(script[1].vecLocation.x, 90.0f, 0.1f);
	EXPECT_NEAR(script[1].flYaw, 0.0f, 0.01f);
	// After 0.3 s at 150 degrees per second, 45 of the 90 degrees are turned. The script ends at 2
	// s, so asking for 3 s returns the fallback yaw.
	EXPECT_NEAR(CAI_BlendedMotor::GetMoveScriptYaw(script, 0.3f, -1.0f), 45.0f, 0.01f);
	EXPECT_EQ(CAI_BlendedMotor::GetMoveScriptYaw(script, 3.0f, 17.0f), 17.0f);

	// A corner 0.1 s before a 90-degree yaw can only be 15 degrees short of it.
	AI_MoveScript corner;
	// In the 0.1 s from p1 to p2 the NPC can turn 15 degrees, so p1's yaw of 0 is pulled up to 75.
	// That last turn fills its whole segment, which is why one entry is added and not two.
	AI_MoveScript_t p0, p1, p2;
	p0.flTime = 1.0f;
	p1.vecLocation = Vector(100, 0, 0);
	p1.flElapsedTime = 1.0f;
	p1.flTime = 0.1f;
	p2.vecLocation = Vector(100, 100, 0);
	p2.flElapsedTime = 1.1f;
	p2.flYaw = 90.0f;
	corner.AddToTail(p0);
	corner.AddToTail(p1);
	corner.AddToTail(p2);
	CAI_BlendedMotor::ShapeTurnScript(corner);
	ASSERT_EQ(corner.Count(), 4);
	EXPECT_NEAR(corner[1].flElapsedTime, 0.5f, 0.001f); // the turn towards 75 starts 75/150 s early
	EXPECT_NEAR(corner[2].flYaw, 75.0f, 0.01f);
	// The script ends at 1.1 s, so there is no segment to split 5 s after the first entry.
	EXPECT_EQ(CAI_BlendedMotor::SplitTurnScript(corner, 0, 5.0f), -1);
}

TEST(BlendedMotorTest, LayerWeights)
{
	struct Case
	{
		// While cross-fading, the secondary weighs a · w = 0.15 and the primary a · (1 - w) / (1 -
		// a · w) = 0.35 / 0.85. Laid under the secondary, the primary then contributes 0.85 · 0.41
		// = 0.35, and the two add up to a. Without a secondary the primary goes halfway from its
		// earlier weight to a.
		float a, w, before, primary, secondary;
	} cases[] = {
		{1.0f, -1.0f, 0.0f, 0.5f, 0.0f},                     // no secondary: primary eases towards a
		{0.5f, 0.3f, 0.0f, 0.35f / 0.85f, 0.15f},            // cross-fading
		{0.5f, 1.0f, 0.3f, 0.0f, 0.5f},                      // fully blended in
	};
	for (const Case& c : cases)
	{
		float primary = -1.0f, secondary = -1.0f;
		CAI_BlendedMotor::BlendLayerWeights(c.a, c.w, c.before, &primary, &secondary);
		EXPECT_NEAR(primary, c.primary, 0.0001f) << c.w;
		EXPECT_NEAR(secondary, c.secondary, 0.0001f) << c.w;
	}
}

namespace
{
// Installs the blended motor by hand, so the motor can be tested without the blending host around
// it.
class CBlendedWalker : public CNavTestNPC
{
public:
	QV_CLASS(CBlendedWalker, CNavTestNPC);
	CAI_Motor* CreateMotor() override { return new CAI_BlendedMotor(this); }
};
// Blends the way humanoids do: through the blending host.
class CBlendingHostWalker : public CAI_BlendingHost<CNavTestNPC>
{
public:
	QV_CLASS(CBlendingHostWalker, CAI_BlendingHost<CNavTestNPC>);
};
} // namespace
// The names registered here are the ones the tests pass to SpawnGenericNPC to choose between the
// two walkers.
QV_ENTITY_FACTORY(test_blended_walker, CBlendedWalker);
QV_ENTITY_FACTORY(test_blending_host_walker, CBlendingHostWalker);

namespace
{
// Adds a flat floor to the level, with its top at z = 0 and reaching 1000 units each way from
// At(0, 0). Test positions go through At, which shifts them onto it.
class BlendedWalkerTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(1000, -1000, -16), Vector(3000, 1000, 0), 1);
	}
	static Vector At(float x, float y) { return Vector(x + 2000.0f, y, 0.0f); }
};
} // namespace

TEST_F(BlendedWalkerTest, WalksItsRouteSpeedingUpAndSlowingDown)
{
	CAI_BaseNPC* walker = SpawnGenericNPC("walker", At(0, 0), {}, "test_blended_walker");
	RunTicks(2);
	walker->SetSchedule(SCHED_IDLE_WALK);
	ASSERT_TRUE(walker->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, At(300, 0), ACT_WALK, 0.1f)));
	auto* motor = dynamic_cast<CAI_BlendedMotor*>(walker->GetMotor());
	ASSERT_NE(motor, nullptr);

	std::vector<float> steps;
	bool planned = false;
	bool layered = false;
	Vector last = walker->GetAbsOrigin();
	// Gives the walk 15 seconds of game time, so a walker that never arrives fails the goal check
	// below and does not loop forever.
	const int ticks = static_cast<int>(15.0f / g_engineGlobals->interval_per_tick);
	for (int i = 0; i < ticks && walker->GetNavigator()->IsGoalActive(); ++i)
	{
		RunTicks(1);
		const float step = (walker->GetAbsOrigin() - last).Length2D();
		// Ticks without movement are left out; otherwise steps.front() could be a 0 from before
		// the walk began and the final comparison would prove nothing.
		if (step > 0.0f)
			steps.push_back(step);
		last = walker->GetAbsOrigin();
		// Collected with |= because the plan and the layer need not be there on every tick, and
		// neither is looked at again after arrival.
		planned |= motor->MoveScript().Count() >= 2;
		layered |= walker->IsValidLayer(motor->PrimaryLayer());
		for (int j = 0; j + 1 < motor->MoveScript().Count(); ++j)
			ASSERT_LE(motor->MoveScript()[j].flElapsedTime, motor->MoveScript()[j + 1].flElapsedTime);
	}
	EXPECT_FALSE(walker->GetNavigator()->IsGoalActive());
	EXPECT_LT((walker->GetAbsOrigin() - At(300, 0)).Length2D(), 2.0f);
	EXPECT_TRUE(planned);
	EXPECT_TRUE(layered) << "the movement plays over a standing layer";
	ASSERT_GT(steps.size(), 4u);
	// From rest: the first steps are shorter than the cruising ones.
	const float longest = *std::max_element(steps.begin(), steps.end());
	EXPECT_LT(steps.front(), longest);
}

TEST_F(BlendedWalkerTest, TimeToTheGoalFollowsThePlanOnceThereIsOne)
{
	CAI_BaseNPC* walker = SpawnGenericNPC("walker", At(0, 0), {}, "test_blending_host_walker");
	RunTicks(2);
	auto* motor = dynamic_cast<CAI_BlendedMotor*>(walker->GetMotor());
	ASSERT_NE(motor, nullptr) << "the blending host makes the blended motor";
	walker->SetSchedule(SCHED_IDLE_WALK);
	ASSERT_TRUE(walker->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, At(300, 0), ACT_WALK, 0.1f)));
	// No plan yet: the NPC's own estimate.
	ASSERT_EQ(motor->MoveScript().Count(), 0);
	// The qualified call skips any override and gives the base estimate. The comparison holds only
	// while the script is empty, so it has to come before the next tick.
	EXPECT_EQ(walker->GetTimeToNavGoal(), walker->CAI_BaseNPC::GetTimeToNavGoal());

	bool planned = false;
	for (int i = 0; i < 40 && !planned; ++i)
	{
		RunTicks(1);
		planned = motor->MoveScript().Count() >= 2;
	}
	ASSERT_TRUE(planned);
	// The tail's elapsed time is the length of the whole plan in seconds, the same value
	// GetMoveScriptTimeLeft returns.
	EXPECT_FLOAT_EQ(walker->GetTimeToNavGoal(), motor->MoveScript().Tail().flElapsedTime);
	EXPECT_GT(walker->GetTimeToNavGoal(), 0.0f);
}

// The blending host turns at its motor's speeds: slowly while it walks a route, faster standing or when the
// activity is a turn.
TEST_F(BlendedWalkerTest, TheHostTurnsAtItsMotorsYawSpeeds)
{
	CAI_BaseNPC* walker = SpawnGenericNPC("walker", At(0, 0), {}, "test_blending_host_walker");
	RunTicks(2);
	EXPECT_FLOAT_EQ(walker->MaxYawSpeed(), 45.0f) << "standing";
	walker->SetSchedule(SCHED_IDLE_WALK);
	ASSERT_TRUE(walker->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, At(300, 0), ACT_WALK, 0.1f)));
	// The slow speed applies to an NPC on a route, so the cases mean nothing unless the goal has
	// already made it count as moving.
	ASSERT_TRUE(walker->IsMoving());
	// No tick runs between the cases, so the activity is the one thing that changes: walking gives
	// 15, while a turn activity gives the standing 45 even with the route active.
	struct Case
	{
		Activity activity;
		float speed;
	} cases[] = {{ACT_WALK, 15.0f}, {ACT_TURN_LEFT, 45.0f}, {ACT_TURN_RIGHT, 45.0f}};
	for (const Case& c : cases)
	{
		walker->SetActivity(c.activity);
		EXPECT_FLOAT_EQ(walker->MaxYawSpeed(), c.speed) << c.activity;
	}
	walker->GetNavigator()->ClearGoal();
}

// Climbing a stair slows the planned speed by the slope, but the cruise entries of a long leg still plan
// the full ideal speed.
TEST_F(BlendedWalkerTest, OnAStairTheCruiseStillPlansTheIdealSpeed)
{
	// Forty steps, each 8 units deep and 4 high, rise to 160 at x = 420, where the landing below
	// takes over at the same height. The goal lies 120 units further on, leaving a long leg to
	// cruise along.
	for (int step = 0; step < 40; ++step)
		TestHost().EngineTrace().AddWorldBox(At(100.0f + 8.0f * static_cast<float>(step), -200),
											 At(100.0f + 8.0f * static_cast<float>(step) + 8.0f, 200) +
												 Vector(0, 0, 4.0f * static_cast<float>(step + 1)),
											 1);
	TestHost().EngineTrace().AddWorldBox(At(420, -200), At(1000, 200) + Vector(0, 0, 160), 1);
	CAI_BaseNPC* walker = SpawnGenericNPC("walker", At(0, 0), {}, "test_blended_walker");
	RunTicks(2);
	walker->SetSchedule(SCHED_IDLE_WALK);
	ASSERT_TRUE(walker->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, At(540, 0) + Vector(0, 0, 160), ACT_WALK, 1.0f)));
	auto* motor = dynamic_cast<CAI_BlendedMotor*>(walker->GetMotor());
	ASSERT_NE(motor, nullptr);
	float ideal = 0.0f;
	float fastestOnTheStair = 0.0f;
	for (int i = 0; i < 1000 && walker->GetNavigator()->IsGoalActive(); ++i)
	{
		RunTicks(1);
		// Counts only thinks made well up the stair, away from the flat floor at 0 and the landing
		// at 160, where no slope would slow the NPC.
		if (walker->GetAbsOrigin().z < 20.0f || walker->GetAbsOrigin().z > 140.0f)
			continue;
		ideal = std::max(ideal, walker->GetIdealSpeed());
		// The cruising speed sits in entries ahead of the NPC rather than in the first one, so the
		// whole script is searched.
		for (int j = 0; j < motor->MoveScript().Count(); ++j)
			fastestOnTheStair = std::max(fastestOnTheStair, motor->MoveScript()[j].flMaxVelocity);
	}
	// Had the walker never reached the stair, both maxima would be 0 and the comparison below
	// would pass without testing anything.
	ASSERT_GT(ideal, 0.0f);
	EXPECT_NEAR(fastestOnTheStair, ideal, 0.05f * ideal);
}

// Standing, the sequence blended towards is the one already playing: it is taken up as the secondary layer
// all the same, swapped in once blended, and taken up again.
TEST_F(BlendedWalkerTest, AStandingNPCBlendsIntoItsOwnSequenceAgainAndAgain)
{
	CAI_BaseNPC* npc = SpawnGenericNPC("stander", At(0, 0), {}, "test_blended_walker");
	RunTicks(2);
	auto* motor = static_cast<CAI_BlendedMotor*>(npc->GetMotor());
	for (int i = 0; i < 8; ++i)
	{
		motor->MovePaused();
		// Checked after each call, including one that has just swapped the blended layer in: a new
		// secondary has to be in place by the time that call returns.
		EXPECT_TRUE(npc->IsValidLayer(motor->SecondaryLayer())) << "step " << i;
		// The two weights are set separately, so both indices naming one layer would leave nothing
		// to fade between.
		EXPECT_NE(motor->SecondaryLayer(), motor->PrimaryLayer()) << "step " << i;
	}
}

TEST_F(BlendedWalkerTest, ADeadNPCLeavesItsLayersAlone)
{
	CAI_BaseNPC* npc = SpawnGenericNPC("corpse", At(0, 0), {}, "test_blended_walker");
	RunTicks(2);
	npc->SetLifeState(LIFESTATE_DEAD);
	const int layers = npc->GetNumAnimOverlays();
	npc->GetMotor()->MovePaused();
	// With the life state set to dead, a pause must neither add nor remove a layer; -1 is the
	// index the motor holds when it has none.
	EXPECT_EQ(npc->GetNumAnimOverlays(), layers);
	EXPECT_EQ(static_cast<CAI_BlendedMotor*>(npc->GetMotor())->PrimaryLayer(), -1);
	// Alive, it starts blending towards the sequence it stands in.
	npc->SetLifeState(LIFESTATE_ALIVE);
	npc->GetMotor()->MovePaused();
	const auto* motor = static_cast<CAI_BlendedMotor*>(npc->GetMotor());
	// Either index will do, since a blend can begin in the secondary layer before anything has
	// become primary.
	EXPECT_TRUE(npc->IsValidLayer(motor->PrimaryLayer()) || npc->IsValidLayer(motor->SecondaryLayer()));
}

TEST(BlendedMotorTest, TurnGestureByYawChange)
{
	// Negative changes turn right and positive ones left. Up to 45 degrees the smaller gesture is
	// used, beyond that the 90 one, and the weight is the change over the gesture's own angle: 60
	// degrees plays the 90 gesture at two thirds.
	struct Case
	{
		float x;
		int activity;
		float weight, share;
	} cases[] = {
		{-90.0f, ACT_GESTURE_TURN_RIGHT90, 1.0f, 0.36f}, {-30.0f, ACT_GESTURE_TURN_RIGHT45, 30.0f / 45.0f, 0.4f},
		{45.0f, ACT_GESTURE_TURN_LEFT45, 1.0f, 0.4f},    {60.0f, ACT_GESTURE_TURN_LEFT90, 60.0f / 90.0f, 0.36f},
	};
	for (const Case& c : cases)
	{
		float weight = 0.0f, share = 0.0f;
		EXPECT_EQ(CAI_BlendedMotor::TurnGestureFor(c.x, &weight, &share), c.activity) << c.x;
		EXPECT_NEAR(weight, c.weight, 0.0001f) << c.x;
		EXPECT_EQ(share, c.share) << c.x;
	}
}

TEST_F(BlendedWalkerTest, SmallTurnsAndMovingNPCsPlayNoTurnGesture)
{
	CAI_BaseNPC* npc = SpawnGenericNPC("turner", At(0, 0), {}, "test_blended_walker");
	RunTicks(2);
	const int layers = npc->GetNumAnimOverlays();
	// Changes this small are refused in both directions, and a refusal has to leave no trace: no
	// layer added and no turning memory set, or the NPC would be marked as turning with no gesture
	// playing.
	EXPECT_FALSE(npc->GetMotor()->AddTurnGesture(10.0f));
	EXPECT_FALSE(npc->GetMotor()->AddTurnGesture(-14.9f));
	EXPECT_EQ(npc->GetNumAnimOverlays(), layers);
	EXPECT_FALSE(npc->HasMemory(bits_MEMORY_TURNING));
}
