// The canister's flight, point by point against its closed form, as the server
// builds it; the client's build differs only in the world phase's spin, which its
// host test checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "brodel1/math/mathlib.h"
#include "brodel1/math/vmatrix.h"
#include "shared/gameplay/env_headcrabcanister_shared.h"

namespace
{
void ExpectNear(const Vector& a, const Vector& b, float tolerance, const char* what, float t)
{
	EXPECT_NEAR(a.x, b.x, tolerance) << what << " at t=" << t;
	EXPECT_NEAR(a.y, b.y, tolerance) << what << " at t=" << t;
	EXPECT_NEAR(a.z, b.z, tolerance) << what << " at t=" << t;
}

Vector Forward(const QAngle& angles)
{
	Vector forward;
	AnglesToForward(angles, forward);
	return forward;
}

// A record that counts the network notifications it makes.
class CountingShared : public CEnvHeadcrabCanisterShared
{
public:
	void NetworkStateChanged() override { ++changes; }
	int changes = 0;
};

// Straight down and 45 degrees down toward +x; the canister points back up its path.
const Vector kImpact(100.0f, 50.0f, 0.0f);
const float kLaunch = 10.0f;

CountingShared Flight(float speed, float time, float height = 0.0f)
{
	CountingShared shared;
	shared.m_flFlightSpeed = speed;
	shared.m_flFlightTime = time;
	shared.m_flLaunchHeight = height;
	return shared;
}
} // namespace

TEST(HeadcrabCanisterFlight, AWorldFlightIsOneLineOfSpeedTimesTimeEndingAtTheImpact)
{
	CountingShared shared = Flight(400.0f, 3.0f);
	Vector direction(1.0f, 0.0f, -1.0f);
	NormalizeVector(direction);
	const Vector start = kImpact - direction * 5000.0f;
	shared.InitInWorld(kLaunch, start, QAngle(45, 0, 0), direction, kImpact);
	EXPECT_GT(shared.changes, 0) << "the owner hears of the new path";
	EXPECT_FALSE(shared.IsInSkybox());
	EXPECT_EQ(shared.GetEnterWorldTime(), 0.0f);
	ExpectNear(shared.m_vecStartPosition, kImpact - direction * 1200.0f, 1e-3f, "start", 0.0f);

	for (float t : {0.0f, 0.5f, 1.75f, 3.0f, 4.0f, 100.0f})
	{
		Vector position;
		QAngle angles;
		shared.GetPositionAtTime(kLaunch + t, position, angles);
		const float clamped = std::fmin(t, 3.0f);
		ExpectNear(position, shared.m_vecStartPosition + direction * (400.0f * clamped), 1e-2f, "position", t);
		// The canister keeps pointing along its start angles while it turns about that axis.
		ExpectNear(Forward(angles), Forward(QAngle(45, 0, 0)), 1e-3f, "axis", t);
		EXPECT_EQ(shared.DidImpact(kLaunch + t), t >= 3.0f) << t;
	}
	Vector end;
	QAngle angles;
	shared.GetPositionAtTime(kLaunch + 3.0f, end, angles);
	ExpectNear(end, kImpact, 1e-2f, "the impact", 3.0f);
}

TEST(HeadcrabCanisterFlight, TheSpinIsAQuarterTurnASecondAboutTheLongAxis)
{
	CountingShared shared = Flight(400.0f, 4.0f);
	shared.InitInWorld(kLaunch, kImpact + Vector(0, 0, 1000), QAngle(-60, 30, 0), Vector(0, 0, -1), kImpact);
	Vector position;
	QAngle start;
	shared.GetPositionAtTime(kLaunch, position, start);
	// At the launch of a world flight it sits at the entry point, unturned.
	ExpectNear(position, shared.m_vecEnterWorldPosition, 1e-3f, "the entry point", 0.0f);
	EXPECT_NEAR(start.x, -60.0f, 1e-3f);
	EXPECT_NEAR(start.y, 30.0f, 1e-3f);
	EXPECT_NEAR(start.z, 0.0f, 1e-3f);
	Vector axis0, right0, up0;
	AnglesToVectors(start, &axis0, &right0, &up0);
	struct Row
	{
		float t, degrees;
	} rows[] = {{0.5f, 45.0f}, {1.0f, 90.0f}, {1.5f, 135.0f}, {2.0f, 180.0f}};
	for (const Row& row : rows)
	{
		QAngle angles;
		shared.GetPositionAtTime(kLaunch + row.t, position, angles);
		Vector axis, up;
		AnglesToVectors(angles, &axis, nullptr, &up);
		ExpectNear(axis, axis0, 1e-3f, "the long axis stays", row.t);
		EXPECT_NEAR(DotProduct(up, up0), std::cos(row.degrees * 3.14159265f / 180.0f), 1e-3f) << row.t;
		if (row.degrees == 90.0f)
		{
			ExpectNear(up, right0, 1e-3f, "a quarter turn brings the top round to the right side", row.t);
		}
	}
}

TEST(HeadcrabCanisterFlight, ASkyboxPhaseMeetsTheWorldLineAtItsEntry)
{
	const Vector skyOrigin(-3000.0f, 200.0f, 500.0f);
	const float scale = 16.0f;
	CountingShared shared = Flight(500.0f, 8.0f, 2000.0f);
	Vector direction(3.0f, 0.0f, -1.0f);
	NormalizeVector(direction);
	const Vector entry = kImpact - direction * 1500.0f; // 3 s of world flight
	shared.InitInSkybox(kLaunch, entry, QAngle(18.4f, 0, 0), direction, kImpact, skyOrigin, scale);
	ASSERT_TRUE(shared.IsInSkybox());
	const float horizontal = 500.0f * std::sqrt(direction.x * direction.x + direction.y * direction.y);
	const float enter = 8.0f - (entry - kImpact).Length2D() / horizontal;
	EXPECT_NEAR(shared.GetEnterWorldTime(), enter, 1e-4f);

	// The parabola, point by point: horizontal motion at the sky speed, vertical
	// under constant acceleration.
	for (float t : {0.0f, 1.0f, 2.5f, enter})
	{
		Vector position;
		QAngle angles;
		shared.GetPositionAtTime(kLaunch + t, position, angles);
		Vector expected = shared.m_vecStartPosition + shared.m_vecParabolaDirection * (t * shared.m_flHorizSpeed);
		expected.z += t * shared.m_flInitialZSpeed + 0.5f * t * t * shared.m_flZAcceleration;
		ExpectNear(position, expected, 1e-2f, "sky position", t);
	}
	// At the entry the sky position is the image of the entry point, and the
	// vertical speed the world's over the scale.
	Vector atEntry;
	QAngle angles;
	shared.GetPositionAtTime(kLaunch + enter, atEntry, angles);
	ExpectNear(atEntry, skyOrigin + entry / scale, 2e-2f, "sky image of the entry", enter);
	EXPECT_NEAR(shared.m_flInitialZSpeed + enter * shared.m_flZAcceleration, direction.z * 500.0f / scale, 1e-3f);
	// The start lies the launch height (in sky units) above the line.
	EXPECT_NEAR(shared.m_vecStartPosition.z - (skyOrigin.z + entry.z / scale), 2000.0f / scale, 1e-3f);

	// The world phase: from the entry point, spin counted anew.
	shared.ConvertFromSkyboxToWorld();
	EXPECT_FALSE(shared.IsInSkybox());
	for (float t : {enter, enter + 1.0f, 8.0f, 9.0f})
	{
		Vector position;
		shared.GetPositionAtTime(kLaunch + t, position, angles);
		const float world = std::fmin(t, 8.0f) - enter;
		ExpectNear(position, entry + direction * (500.0f * world), 2e-2f, "world position", t);
	}
	Vector position;
	QAngle atWorldEntry;
	shared.GetPositionAtTime(kLaunch + enter, position, atWorldEntry);
	EXPECT_NEAR(AngleDelta(atWorldEntry.z, 0.0f), 0.0f, 1e-2f) << "no spin yet at the world entry";
	shared.GetPositionAtTime(kLaunch + 8.0f, position, angles);
	ExpectNear(position, kImpact, 2e-2f, "the impact", 8.0f);
}

TEST(HeadcrabCanisterFlight, FlightsWithoutRoomForASkyPhaseFlyTheWorldLine)
{
	struct Row
	{
		const char* what;
		Vector direction;
		float speed, time, scale;
	} rows[] = {
		// Horizontal speed x time (400 x 1) is short of the 1000 units apart.
		{"too short", Vector(1, 0, -1), 565.7f, 1.0f, 16.0f},
		{"straight down", Vector(0, 0, -1), 500.0f, 5.0f, 16.0f},
		{"a sky box without a scale", Vector(1, 0, -1), 500.0f, 10.0f, 0.0f},
	};
	for (const Row& row : rows)
	{
		Vector direction = row.direction;
		NormalizeVector(direction);
		CountingShared shared = Flight(row.speed, row.time);
		const Vector start = kImpact - Vector(1000.0f, 0.0f, 1000.0f);
		shared.InitInSkybox(kLaunch, start, QAngle(45, 0, 0), direction, kImpact, Vector(0, 0, 0), row.scale);
		EXPECT_FALSE(shared.IsInSkybox()) << row.what;
		EXPECT_EQ(shared.GetEnterWorldTime(), 0.0f) << row.what;
		Vector toStart = start - kImpact;
		NormalizeVector(toStart);
		ExpectNear(shared.m_vecStartPosition, kImpact + toStart * (row.speed * row.time), 1e-2f, row.what, 0.0f);
		// The horizontal heading and speed are worked out before the fall-back, and stay.
		Vector heading(direction.x, direction.y, 0.0f);
		const float h = heading.Length();
		NormalizeVector(heading);
		ExpectNear(shared.m_vecParabolaDirection, heading, 1e-5f, row.what, 0.0f);
		EXPECT_NEAR(shared.m_flHorizSpeed, h * row.speed, 1e-3f) << row.what;
	}
}

TEST(HeadcrabCanisterFlight, TheOwnerHearsOnlyOfFieldsThatReallyChange)
{
	CountingShared shared = Flight(400.0f, 3.0f);
	const Vector direction(0.0f, 0.0f, -1.0f);
	shared.InitInWorld(kLaunch, kImpact + Vector(0, 0, 5000), QAngle(90, 0, 0), direction, kImpact);
	EXPECT_GT(shared.changes, 0);
	struct Case
	{
		const char* what;
		void (*act)(CountingShared&);
		int changes;
	} cases[] = {
		{"the same world flight again",
		 [](CountingShared& s)
		 { s.InitInWorld(kLaunch, kImpact + Vector(0, 0, 5000), QAngle(90, 0, 0), Vector(0, 0, -1), kImpact); },
		 0},
		{"leaving a sky box it is not in", [](CountingShared& s) { s.ConvertFromSkyboxToWorld(); }, 0},
		{"the same flight launched later",
		 [](CountingShared& s)
		 { s.InitInWorld(kLaunch + 1, kImpact + Vector(0, 0, 5000), QAngle(90, 0, 0), Vector(0, 0, -1), kImpact); },
		 1},
	};
	for (const Case& c : cases)
	{
		shared.changes = 0;
		c.act(shared);
		EXPECT_EQ(shared.changes, c.changes) << c.what;
	}
}

TEST(HeadcrabCanisterFlight, TheRecordDescribesItsSixteenFieldsAndTheCanisterKeys)
{
	const datadesc_t& map = CEnvHeadcrabCanisterShared::m_DataMap;
	EXPECT_STREQ(map.dataClassName, "CEnvHeadcrabCanisterShared");
	ASSERT_EQ(map.dataNumFields, 16);
	std::string keys;
	for (int i = 0; i < map.dataNumFields; ++i)
	{
		const fielddesc_t& field = map.dataDesc[i];
		EXPECT_TRUE(field.flags & FDESC_SAVE) << field.fieldName;
		if (field.flags & FDESC_KEY)
			keys += std::string(field.fieldName) + "=" + field.externalName + " ";
	}
	EXPECT_EQ(keys, "m_flLaunchHeight=StartingHeight m_flFlightSpeed=FlightSpeed m_flFlightTime=FlightTime ");
}
