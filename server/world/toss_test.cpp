// Lobs and throws land where they were aimed and refuse what the world blocks;
// points seen on a target respect walls and the water's surface; intervals read
// from text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "brodel1/convar/convar.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/entity/baseentity.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/util.h"
#include "server/world/interval.h"
#include "server/world/toss.h"
#include "shared/movement/movement_vars.h"

namespace
{
// Every test starts with an empty trace world, so the boxes it adds itself are the only ones in
// the way.
class TossTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().ClearWorld();
	}
	static float Gravity() { return sv_gravity.GetFloat(); }
	// The last argument, 1, is a bit that each trace mask in toss.cpp carries, so a box added here
	// can stop any of those traces.
	static void Wall(const Vector& mins, const Vector& maxs) { TestHost().EngineTrace().AddWorldBox(mins, maxs, 1); }
	// Where a body launched from start with the velocity is after the time, under gravity.
	static Vector Flight(const Vector& start, const Vector& velocity, float time, float gravity)
	{
		return start + velocity * time - Vector(0, 0, 0.5f * gravity * time * time);
	}
	// The time a lob takes: up to its apex, then down to the target's height.
	static float LobTime(const Vector& start, const Vector& target, const Vector& velocity, float gravity)
	{
		// ComputeTossVelocity sets velocity.z to gravity times the rise time, so dividing by
		// gravity gives that time back.
		const float up = velocity.z / gravity;
		const float apex = start.z + 0.5f * gravity * up * up;
		// Falling a height h from rest takes sqrt(2h / g), with h measured from the apex down to
		// the target.
		return up + std::sqrt(2.0f * (apex - target.z) / gravity);
	}
};

void ExpectNear(const Vector& actual, const Vector& expected, const std::string& what)
{
	EXPECT_NEAR(actual.x, expected.x, 0.05f) << what;
	EXPECT_NEAR(actual.y, expected.y, 0.05f) << what;
	EXPECT_NEAR(actual.z, expected.z, 0.05f) << what;
}
} // namespace

// A null thrower and no randomising keep the aim exact, so the landing point can be compared with
// the target itself.
TEST_F(TossTest, LobsLandOnTheirTargetUnlessTooHighOrUnderALowCeiling)
{
	const Vector start(0, 0, 0);
	struct Case
	{
		const char* what;
		Vector target;
		float heightRatio;
		bool ceiling; // a slab from 50 to 60 over the whole throw
		bool fits;
		// Without a cap the apex is 300 over the midpoint. For a target 499 up, that is 249.5 +
		// 300 = 549.5, or 50.5 above the target. Under the slab it is 50 - 15 = 35, which suits a
		// target at 0 but lies below one at 40, so that lob is refused.
		float apexAboveHigherEnd; // 0: not checked
	} cases[] = {
		{"499 units up", Vector(400, 0, 499), -1.0f, false, true, 300.0f - 499.0f / 2.0f},
		{"501 units up", Vector(400, 0, 501), -1.0f, false, false, 0.0f},
		{"level ground, no cap: 300 over the midpoint", Vector(600, 200, 0), -1.0f, false, true, 300.0f},
		{"capped at a tenth of its length", Vector(600, 0, 0), 0.1f, false, true, 60.0f},
		{"downhill", Vector(300, 0, -200), -1.0f, false, true, 0.0f},
		{"under a ceiling, below both ends' needs", Vector(400, 0, 40), -1.0f, true, false, 0.0f},
		{"under a ceiling, low target", Vector(400, 0, 0), -1.0f, true, true, 35.0f},
	};
	for (const Case& c : cases)
	{
		TestHost().EngineTrace().ClearWorld();
		if (c.ceiling)
			Wall(Vector(-100, -100, 50), Vector(500, 100, 60));
		const Vector velocity = ComputeTossVelocity(nullptr, start, c.target, c.heightRatio, 1.0f, false);
		if (!c.fits)
		{
			// A refusal returns vec3_origin itself, so exact comparison is right here.
			EXPECT_EQ(velocity, vec3_origin) << c.what;
			continue;
		}
		// Stops the test before LobTime sees a zero velocity, where a raised target would put a
		// negative number under the square root.
		ASSERT_NE(velocity, vec3_origin) << c.what;
		const float time = LobTime(start, c.target, velocity, Gravity());
		ExpectNear(Flight(start, velocity, time, Gravity()), c.target, c.what);
		if (c.apexAboveHigherEnd != 0.0f)
		{
			// v * v / (2g) is the rise above the start, and the start is at height 0, so this is
			// also the apex's absolute height.
			const float apex = velocity.z * velocity.z / (2.0f * Gravity());
			EXPECT_NEAR(apex - std::max(start.z, c.target.z), c.apexAboveHigherEnd, 0.05f) << c.what;
		}
	}
}

TEST_F(TossTest, WallsOnTheWayUpOrDownRefuseALobAndAHullThatWouldHitOne)
{
	const Vector start(0, 0, 0), target(400, 0, 0);
	// A lob from start to target under no ceiling peaks 300 up at x 200.
	Wall(Vector(100, -50, 100), Vector(110, 50, 400));
	// The check follows straight lines to the apex, not the curve. At x 100 the line from the
	// start is 150 high, inside the wall's 100 to 400.
	EXPECT_EQ(ComputeTossVelocity(nullptr, start, target, -1.0f, 1.0f, false), vec3_origin) << "on the way up";
	TestHost().EngineTrace().ClearWorld();
	// Only the trace from the target meets this wall: at x 300 its line is 150 high, while the
	// trace from the start ends at x 200.
	Wall(Vector(290, -50, 100), Vector(300, 50, 400));
	EXPECT_EQ(ComputeTossVelocity(nullptr, start, target, -1.0f, 1.0f, false), vec3_origin) << "on the way down";
	TestHost().EngineTrace().ClearWorld();
	// Beside the line, clear of it; a wide hull brushes it.
	Wall(Vector(90, 20, 100), Vector(110, 40, 200));
	// The line runs along y 0 and the box begins at y 20, so the thin traces miss it. The hull
	// below reaches out to y 30 and hits it.
	EXPECT_NE(ComputeTossVelocity(nullptr, start, target, -1.0f, 1.0f, false), vec3_origin);
	const Vector mins(-30, -30, -30), maxs(30, 30, 30);
	EXPECT_EQ(ComputeTossVelocity(nullptr, start, target, -1.0f, 1.0f, false, &mins, &maxs), vec3_origin);
}

TEST_F(TossTest, ThrowsArriveAtTheirSpeedAndRefuseWhatCannotFly)
{
	const Vector start(0, 0, 0), target(500, 0, 100);
	const Vector velocity = ComputeThrowVelocity(nullptr, start, target, 250.0f, 1.0f);
	ASSERT_NE(velocity, vec3_origin);
	// The flight time comes from the straight distance alone: about 509.9 / 250 = 2.04 seconds,
	// whatever the gravity.
	const float time = (target - start).Length() / 250.0f;
	ExpectNear(Flight(start, velocity, time, Gravity()), target, "lands after distance / speed");

	struct Case
	{
		// Zero speed, backward speed and a target at the start all end up with a time of 0. The
		// NaN scale instead makes the gravity fail its finite check.
		const char* what;
		Vector target;
		float speed;
		float gravityScale;
	} refused[] = {
		{"no speed", target, 0.0f, 1.0f},
		{"backward speed", target, -10.0f, 1.0f},
		{"gravity that is no number", target, 250.0f, std::nanf("")},
		{"nowhere to go", start, 250.0f, 1.0f},
	};
	for (const Case& c : refused)
		EXPECT_EQ(ComputeThrowVelocity(nullptr, start, c.target, c.speed, c.gravityScale), vec3_origin) << c.what;
	// Without gravity ("sv_gravity" 0) the throw goes straight at the target at its speed.
	const Vector straight = ComputeThrowVelocity(nullptr, start, target, 250.0f, 0.0f);
	// With zero gravity no upward correction is added, so the velocity is just the direction times
	// the speed.
	ExpectNear(straight, (target - start) * (250.0f / (target - start).Length()), "straight without gravity");
	EXPECT_EQ(ComputeTossVelocity(nullptr, start, target, -1.0f, 0.0f, false), vec3_origin) << "a lob without gravity";

	// The wall straddles x 250, the midpoint over which the apex is placed.
	Wall(Vector(240, -50, 0), Vector(260, 50, 1000));
	EXPECT_EQ(ComputeThrowVelocity(nullptr, start, target, 250.0f, 1.0f), vec3_origin) << "a wall in between";
}

TEST_F(TossTest, VisiblePointsStayInsideTheInsetBoxAndRespectWallsAndWater)
{
	CBaseEntity* viewer = CreateTestEntity("viewer");
	viewer->SetAbsOrigin(Vector(0, 0, 0));
	viewer->SetViewOffset(Vector(0, 0, 64));
	CBaseEntity* target = CreateTestEntity("target");
	target->SetAbsOrigin(Vector(300, 0, 0));
	UTIL_SetSize(target, Vector(-16, -16, 0), Vector(16, 16, 72));

	Vector point;
	// The point is random, so only its bounds can be checked: with an inset of 4, x stays within
	// 288 to 312 and z within 4 to 68.
	ASSERT_TRUE(FindVisiblePointOnEntity(viewer, target, &point, 4.0f));
	for (int axis = 0; axis < 3; ++axis)
	{
		EXPECT_GE(point[axis], target->GetAbsOrigin()[axis] + target->CollisionProp()->OBBMins()[axis] + 4.0f);
		EXPECT_LE(point[axis], target->GetAbsOrigin()[axis] + target->CollisionProp()->OBBMaxs()[axis] - 4.0f);
	}

	struct Case
	{
		int viewerWater;
		int targetWater;
		// Only level 3 counts as being under. A viewer at 3 sees targets at level 1 or more, and a
		// viewer at 0 to 2 sees targets below 3.
		bool sees;
	} water[] = {{0, 0, true}, {0, 2, true}, {0, 3, false}, {3, 0, false}, {3, 1, true}, {3, 3, true}, {2, 3, false}};
	for (const Case& c : water)
	{
		viewer->SetWaterLevel(c.viewerWater);
		target->SetWaterLevel(c.targetWater);
		EXPECT_EQ(FindVisiblePointOnEntity(viewer, target, &point), c.sees)
			<< "viewer water " << c.viewerWater << ", target water " << c.targetWater;
	}
	// The last table row leaves a pair that the water rule refuses, so both levels go back to 0 to
	// let the wall alone decide the next check.
	viewer->SetWaterLevel(0);
	target->SetWaterLevel(0);

	Wall(Vector(150, -200, -100), Vector(160, 200, 400));
	EXPECT_FALSE(FindVisiblePointOnEntity(viewer, target, &point)) << "behind a wall";
}

// The range is the second number minus the first, so "3,1" reads as start 3 and range -2. A
// missing or unreadable first number counts as 0, and a lone number has range 0.
TEST(IntervalTest, TextReadsAsStartAndRange)
{
	// "1," and 125 spaces fill 127 characters, which leaves the 9 just past the cut. The second
	// number then reads as 0, and the range becomes 0 - 1 = -1.
	const std::string longText = "1," + std::string(125, ' ') + "9";
	struct Case
	{
		const char* text;
		float start;
		float range;
	} cases[] = {
		{"0.5,1.5", 0.5f, 1.0f},
		{"2", 2.0f, 0.0f},
		{"3,1", 3.0f, -2.0f},
		{"3,5,9", 3.0f, 2.0f},
		{",5", 0.0f, 5.0f},
		{"", 0.0f, 0.0f},
		{"loud,soft", 0.0f, 0.0f},
		{nullptr, 0.0f, 0.0f},
		// Cut at 127 characters: the 9 at the 128th is not read.
		{longText.c_str(), 1.0f, -1.0f},
	};
	for (const Case& c : cases)
	{
		const interval_t interval = ReadInterval(c.text);
		EXPECT_FLOAT_EQ(interval.start, c.start) << (c.text ? c.text : "(null)");
		EXPECT_FLOAT_EQ(interval.range, c.range) << (c.text ? c.text : "(null)");
	}
}

TEST_F(TossTest, RandomDrawsStayWithinTheInterval)
{
	// A range of 0 leaves one possible value, so the draw must equal the start exactly.
	EXPECT_EQ(RandomInterval(ReadInterval("7")), 7.0f);
	for (const char* text : {"0.5,1.5", "3,1"})
	{
		const interval_t interval = ReadInterval(text);
		// A negative range puts the start at the upper end: "3,1" has to draw between 1 and 3,
		// hence the min and max.
		const float low = std::min(interval.start, interval.start + interval.range);
		const float high = std::max(interval.start, interval.start + interval.range);
		for (int i = 0; i < 200; ++i)
		{
			const float value = RandomInterval(interval);
			EXPECT_GE(value, low) << text;
			EXPECT_LE(value, high) << text;
		}
	}
}
