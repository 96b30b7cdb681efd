// Segments of a driven route: their set-up from four points, the side the
// origin lies on, and arrival as a box across the end plane.
#include "server/ai_navigation/vehicle_path_segment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct SegmentCase
{
	const char* name;
	Vector before, start, end, after;
	float length;	// expected length (tolerance below); negative: not checked
	Vector normal;	// expected end-plane normal
	bool degenerate;
};
} // namespace

// A straight, evenly spaced segment is as long as its chord; a bent one is longer
// than its chord; two coincident points make a segment of no length and no direction.
TEST(VehiclePathSegmentTest, SetUpFromFourPoints)
{
	const SegmentCase cases[] = {
		{"straight", Vector(-100, 0, 0), Vector(0, 0, 0), Vector(100, 0, 0), Vector(200, 0, 0), 100.0f,
		 Vector(1, 0, 0), false},
		{"straight diagonal", Vector(0, 0, 0), Vector(30, 40, 0), Vector(60, 80, 0), Vector(90, 120, 0), 50.0f,
		 Vector(0.6f, 0.8f, 0), false},
		// The curve may still loop out and back between the two: only its direction is gone.
		{"coincident start and end", Vector(-100, 0, 0), Vector(50, 50, 0), Vector(50, 50, 0), Vector(50, 50, 0), -1.0f,
		 Vector(0, 0, 0), true},
		{"all four at one point", Vector(7, 7, 7), Vector(7, 7, 7), Vector(7, 7, 7), Vector(7, 7, 7), 0.0f,
		 Vector(0, 0, 0), true},
	};
	for (const SegmentCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		VehiclePathSegment segment(c.before, c.start, c.end, c.after);
		if (c.length >= 0.0f)
		{
			EXPECT_NEAR(segment.GetLength(), c.length, 0.01f);
		}
		EXPECT_NEAR(segment.GetEndPlane().normal.x, c.normal.x, 1e-5f);
		EXPECT_NEAR(segment.GetEndPlane().normal.y, c.normal.y, 1e-5f);
		EXPECT_NEAR(segment.GetEndPlane().normal.z, c.normal.z, 1e-5f);
		EXPECT_EQ(segment.IsDegenerate(), c.degenerate);
		EXPECT_EQ(segment.GetEndPlane().type, 5);
		EXPECT_TRUE(std::isfinite(segment.GetEndPlane().dist));
		EXPECT_EQ(segment.GetPoint(0.0f), c.start);
		EXPECT_EQ(segment.GetPoint(1.0f), c.end);
	}

	// A bend: the curve through a right angle is longer than the straight chord
	// but shorter than the way round the corner's two legs.
	VehiclePathSegment bent(Vector(0, -100, 0), Vector(0, 0, 0), Vector(100, 100, 0), Vector(200, 100, 0));
	const float chord = std::sqrt(2.0f) * 100.0f;
	EXPECT_GT(bent.GetLength(), chord);
	EXPECT_LT(bent.GetLength(), 200.0f);
	EXPECT_FALSE(bent.IsDegenerate());
}

// The end plane's sign bits follow the normal's negative components; the origin's
// box lies in front of a plane behind the origin, behind one far ahead, across one through it.
TEST(VehiclePathSegmentTest, SignBitsAndOriginSide)
{
	VehiclePathSegment farAhead(Vector(900, 0, 0), Vector(1000, 0, 0), Vector(2000, 0, 0), Vector(3000, 0, 0));
	EXPECT_EQ(farAhead.GetOriginSide(), 2) << "the box round the origin lies behind a plane far on its positive side";
	EXPECT_EQ(farAhead.GetEndPlane().signbits, 0);

	VehiclePathSegment backwards(Vector(0, 0, 0), Vector(-100, -100, -100), Vector(-200, -200, -200),
								 Vector(-300, -300, -300));
	EXPECT_EQ(backwards.GetEndPlane().signbits, 7);
	EXPECT_EQ(backwards.GetOriginSide(), 2) << "the origin lies behind an end plane it travels away from";

	VehiclePathSegment behind(Vector(-3000, 0, 0), Vector(-2000, 0, 0), Vector(-1000, 0, 0), Vector(0, 0, 0));
	EXPECT_EQ(behind.GetOriginSide(), 1) << "an end plane short of the origin has the origin in front";

	VehiclePathSegment throughOrigin(Vector(-200, 0, 0), Vector(-100, 0, 0), Vector(0, 0, 0), Vector(100, 0, 0));
	EXPECT_EQ(throughOrigin.GetOriginSide(), 3);

	VehiclePathSegment negativeY(Vector(0, 300, 0), Vector(0, 200, 0), Vector(0, 100, 0), Vector(0, 0, 0));
	EXPECT_EQ(negativeY.GetEndPlane().signbits, 2);
}

// Arrival is a box on both sides of the end plane: not short of it, not past it;
// a segment of no length counts as reached at once.
TEST(VehiclePathSegmentTest, ArrivalIsABoxAcrossTheEndPlane)
{
	VehiclePathSegment segment(Vector(-100, 0, 0), Vector(0, 0, 0), Vector(500, 0, 0), Vector(600, 0, 0));
	const Vector half(32, 32, 32);
	const struct
	{
		float x;
		bool reached;
	} cases[] = {{400.0f, false}, {467.0f, false}, {470.0f, true}, {500.0f, true}, {531.0f, true}, {533.0f, false}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.x);
		const Vector centre(c.x, 20, 5);
		EXPECT_EQ(segment.ReachedBy(centre - half, centre + half), c.reached);
	}
	VehiclePathSegment none(Vector(0, 0, 0), Vector(10, 10, 0), Vector(10, 10, 0), Vector(20, 20, 0));
	EXPECT_TRUE(none.ReachedBy(Vector(1000, 1000, 0), Vector(1010, 1010, 10)));
}
