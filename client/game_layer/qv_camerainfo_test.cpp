// The camera system's math and its frame: rails and tracks, the two movers,
// zones, cuts and blends, look-at limits and the override.
#include "client/game_layer/qv_camerainfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/game_layer/qv_camera_test_util.h"
#include "platform/testing/qv_testing.h"

namespace
{
using namespace qvcam;

// Builds a camera from bare positions. The zeros given as t are placeholders that PrepareRail
// replaces, and when either list is empty they stay, which the test of an empty list relies on.
QVCameraRecord Prepared(const std::vector<Vector>& rail, const std::vector<Vector>& track)
{
	QVCameraRecord c;
	for (const Vector& p : rail)
		c.rail.push_back(QVCameraPoint{p, 0});
	for (const Vector& p : track)
		c.track.push_back(QVCameraPoint{p, 0});
	QVCameraInfo::PrepareRail(c);
	return c;
}

// Pulls out the parameters alone so that a whole list can be compared in one exact check.
std::vector<float> Ts(const std::vector<QVCameraPoint>& points)
{
	std::vector<float> t;
	for (const QVCameraPoint& p : points)
		t.push_back(p.t);
	return t;
}

// An angle in (-180, 180].
float Signed(float degrees)
{
	// fmod keeps the sign of its input and stays within 360 of zero, so one correction either way
	// is enough: 350 becomes -10, and -180 becomes 180.
	float a = std::fmod(degrees, 360.0f);
	if (a > 180.0f)
		a -= 360.0f;
	if (a <= -180.0f)
		a += 360.0f;
	return a;
}

// The track's segments are 10, 0 and 30 long, 40 in all, so its points lie at 0, 10/40 = 0.25,
// again 0.25, and 1.
TEST(CameraMath, RailsAndTracksGetTheirParameters)
{
	// A zero-length segment adds nothing and projects nothing.
	QVCameraRecord c = Prepared({Vector(0, 0, 0), Vector(0.05f, 0, 0)},
								{Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 0, 0), Vector(10, 30, 0)});
	EXPECT_EQ(Ts(c.track), (std::vector<float>{0, 0.25f, 0.25f, 1}));
	EXPECT_EQ(c.trackLength, 40);
	// Dividing by a squared length of zero would give values that are not numbers, so the repeated
	// point must leave a zero vector.
	EXPECT_EQ(c.trackSegments[1].vec, Vector());
	// (10, 0, 0) over 100 is (0.1, 0, 0). A dot product with an offset from the segment's start
	// then gives the fraction along it directly: 5 units along gives 0.5.
	EXPECT_FLOAT_EQ(c.trackSegments[0].vec.x, 0.1f) << "the segment over its squared length";
	EXPECT_EQ(c.railLength, 1.0f) << "a rail under 0.1 units counts as 1";
	// The last point still reads 1, not 0.05, although the length was replaced by 1.
	EXPECT_EQ(Ts(c.rail), (std::vector<float>{0, 1}));

	QVCameraRecord single = Prepared({Vector(1, 2, 3)}, {Vector(4, 5, 6)});
	EXPECT_EQ(Ts(single.rail), std::vector<float>{0});
	EXPECT_TRUE(single.railSegments.empty());
	// An empty list keeps what the camera had.
	QVCameraRecord empty = Prepared({}, {Vector(0, 0, 0), Vector(1, 0, 0)});
	// One empty list is enough to leave both untouched: the track here is 1 unit long, yet its
	// second point keeps t at 0.
	EXPECT_EQ(Ts(empty.track), (std::vector<float>{0, 0}));
}

TEST(CameraMath, TheEyeProjectsOnTheTrackAndTheRailGivesThePoint)
{
	// Rail and track are the same L shape, 200 units long with the corner given twice. Segment 0
	// covers t from 0 to 0.5, segment 1 has no length, and segment 2 covers 0.5 to 1. An eye at
	// (50, 10, 0) is halfway along segment 0, hence 0.25.
	QVCameraRecord c = Prepared({Vector(0, 0, 0), Vector(100, 0, 0), Vector(100, 0, 0), Vector(100, 100, 0)},
								{Vector(0, 0, 0), Vector(100, 0, 0), Vector(100, 0, 0), Vector(100, 100, 0)});
	struct Case
	{
		Vector eye;
		float param;
		int segment;
	} cases[] = {
		{Vector(50, 10, 0), 0.25f, 0},   {Vector(100, 50, 5), 0.75f, 2},
		{Vector(-20, -20, 0), 0.0f, 0},  // off every segment: the nearest point's t
		{Vector(150, -50, 0), 0.5f, 0},  // beside the corner: the corner's own t
		{Vector(100, 100, 40), 1.0f, 2}, // the track's end
	};
	for (const Case& k : cases)
	{
		// Starts at a value no case expects, so a call that fails to report its segment is caught.
		int segment = -1;
		EXPECT_FLOAT_EQ(QVCameraInfo::ProjectOnTrack(c, k.eye, &segment), k.param) << k.eye.x << "," << k.eye.y;
		EXPECT_EQ(segment, k.segment) << k.eye.x << "," << k.eye.y;
	}
	// A t of 0.25 on a 200 unit rail is 50 units along the first leg. Values below 0 or above 1
	// must hold at the rail's ends and not run on past them.
	struct Point
	{
		float t;
		Vector at;
	} points[] = {
		{0.25f, Vector(50, 0, 0)}, {0.5f, Vector(100, 0, 0)},   {0.75f, Vector(100, 50, 0)},
		{-1.0f, Vector(0, 0, 0)},  {2.0f, Vector(100, 100, 0)},
	};
	for (const Point& p : points)
		EXPECT_EQ(QVCameraInfo::RailPointAt(c, p.t), p.at) << p.t;

	// Short lists hold without reading past them.
	QVCameraRecord one = Prepared({Vector(7, 7, 7)}, {Vector(1, 1, 1)});
	EXPECT_EQ(QVCameraInfo::RailPointAt(one, 0.5f), Vector(7, 7, 7));
	EXPECT_EQ(QVCameraInfo::ProjectOnTrack(one, Vector(50, 0, 0)), 0.0f);
	// With no rail points at all, the camera's own position is the answer.
	QVCameraRecord none;
	none.position = Vector(3, 3, 3);
	EXPECT_EQ(QVCameraInfo::RailPointAt(none, 0.5f), Vector(3, 3, 3));
	EXPECT_EQ(QVCameraInfo::ProjectOnTrack(none, Vector(50, 0, 0)), 0.0f);
}

TEST(CameraMath, TransitionsRampCruiseAndLandOnTheirEnd)
{
	// With ramps of 600 and 100, a cruise speed of 800 needs about 308 units to speed up and 754
	// to slow down, 1062 together. So 1100 units keep 800, while 1000 units halve it once to 400,
	// whose ramps need only about 376.
	struct Case
	{
		float distance;
		float cruise; // after halving
	} cases[] = {{5000, 800}, {1100, 800}, {1000, 400}, {100, 100}, {1, 6.25f},
				   // Half a thousandth of a unit is still a move.
				   {0.0005f, 0.0244140625f}};
	for (const Case& c : cases)
	{
		CamVeloc move;
		move.Start(Vector(0, 0, 0), Vector(c.distance, 0, 0), 600, 100, 800);
		EXPECT_FALSE(move.Finished());
		EXPECT_EQ(move.CruiseSpeed(), c.cruise) << c.distance;
		float fastest = 0, lastX = 0, lastFraction = 0;
		int frames = 0;
		// The frame limit turns a move that never ends into a failed check instead of a hung test.
		while (!move.Finished() && frames < 100000)
		{
			move.Advance(0.01f);
			++frames;
			fastest = std::max(fastest, move.Speed());
			EXPECT_GE(move.Position().x, lastX - 1e-3f) << "never backwards: " << c.distance;
			EXPECT_GE(move.Fraction(), lastFraction);
			lastX = move.Position().x;
			lastFraction = move.Fraction();
		}
		EXPECT_TRUE(move.Finished()) << c.distance;
		// The small factor leaves room for rounding where a ramp meets the cruise speed.
		EXPECT_LE(fastest, c.cruise * 1.0001f) << c.distance;
		// An exact comparison works because the finishing step copies the end point and does not
		// add up distances.
		EXPECT_EQ(move.Position(), Vector(c.distance, 0, 0));
		EXPECT_EQ(move.Fraction(), 1.0f);
	}
	// Nothing to cover, or a distance that is not a number: finished at once.
	for (Vector to : {Vector(0, 0, 0), Vector(NAN, 0, 0), Vector(INFINITY, 0, 0)})
	{
		// The three ends take different ways out of Start: zero and NaN fail its test for a length
		// above 0, while infinity passes that and is stopped by the finite check.
		CamVeloc move;
		move.Start(Vector(0, 0, 0), to, 600, 100, 800);
		EXPECT_TRUE(move.Finished()) << to.x;
		EXPECT_EQ(move.Fraction(), 1.0f);
		move.Advance(0.1f);
		// For the NaN and infinite ends the position has to stay at the start point, since taking
		// over the end would put a non-finite value into the view.
		EXPECT_TRUE(std::isfinite(move.Position().x));
	}
}

TEST(CameraMath, ARailCameraLeftStandingSlowsAndStopsDead)
{
	std::vector<QVCameraPoint> rail = {{Vector(0, 0, 0), 0}, {Vector(1000, 0, 0), 1}};
	CamVeloc2 mover;
	// With the player at 0.5 and a lead of 0.1 the goal is x = 600. The spring of 5 pulls with
	// 3000 at first, so the first 0.02 s frame brings the speed to 60, and thirty frames bring it
	// well above the stopping speed.
	mover.Start(rail, Vector(0, 0, 0), 0.1f, 5, 10);
	for (int i = 0; i < 30; ++i)
		mover.makeMove(0.02f, 0.5f, true);
	ASSERT_GT(mover.Velocity().Length(), 100.0f);
	// Each standing frame takes a fifth of the speed away (drag 10 over 0.02 s) until it is
	// at most sqrt(2000), about 44.7; then it stops dead.
	std::vector<float> speeds = {mover.Velocity().Length()};
	// Collects one speed per standing frame, the final zero included; the size limit ends the loop
	// if the camera never stops.
	while (mover.Velocity().Length() > 0 && speeds.size() < 1000)
	{
		mover.makeMove(0.02f, 0.5f, false);
		speeds.push_back(mover.Velocity().Length());
	}
	// The checks below index back from the end by up to three, which would wrap around on a
	// shorter list.
	ASSERT_GE(speeds.size(), 3u);
	EXPECT_EQ(speeds.back(), 0.0f);
	for (size_t i = 1; i + 1 < speeds.size(); ++i)
		EXPECT_NEAR(speeds[i], speeds[i - 1] * 0.8f, 1e-3f);
	// The threshold is tested at the start of a frame, so one frame still moves at a speed below
	// 44.7 before the stop: 50 would go to 40, and then to 0.
	EXPECT_LE(speeds[speeds.size() - 2], std::sqrt(2000.0f));
	EXPECT_GT(speeds[speeds.size() - 3], std::sqrt(2000.0f));
	Vector stopped = mover.Position();
	// A further standing frame has no velocity left to apply, so the position must match exactly.
	mover.makeMove(0.02f, 0.5f, false);
	EXPECT_EQ(mover.Position(), stopped);

	// An empty rail warns and holds; a rail of one point holds quietly.
	for (size_t points : {0u, 1u})
	{
		CamVeloc2 short_rail;
		// The points are default ones at the origin, so a mover that wrongly used them would be
		// drawn away from (5, 5, 5).
		short_rail.Start(std::vector<QVCameraPoint>(points), Vector(5, 5, 5), 0.1f, 5, 10);
		qv::LogCapture log;
		short_rail.makeMove(0.02f, 0.5f, true);
		EXPECT_EQ(short_rail.Position(), Vector(5, 5, 5));
		EXPECT_EQ(log.Warnings(), points ? "" : "CAMVELOC2:  Vector index out of bounds in makeMove\n");
	}
}

// Runs one camera system frame by frame. The test framework builds a new fixture for each test, so
// cameras and zones do not carry over from one test to the next.
class CameraFrames : public ::testing::Test
{
protected:
	bool Frame(int zone, const Vector& eye = Vector(0, 0, 0), const QAngle& angles = QAngle(),
			   const Vector& velocity = Vector(), float dt = 0.02f)
	{
		// Cleared before each update, so a true value afterwards can only come from this frame.
		m_moved = false;
		return m_info.Update(dt, zone, eye, angles, velocity, m_moved);
	}
	QVCameraInfo m_info;
	bool m_moved = false;
};

TEST_F(CameraFrames, CutsAndBlendsFollowTheTwoFlags)
{
	// Either flag is enough for a blend: move2Next on the camera being left or moveFromPrev on the
	// one being entered. Only when both are off does the view cut.
	struct Case
	{
		bool move2Next, moveFromPrev, blends;
	} cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
	for (const Case& c : cases)
	{
		Look a, b;
		a.id = 0;
		a.move2Next = c.move2Next;
		b.id = 1;
		b.pos = Vector(2000, 0, 0);
		b.angles = QAngle(0, 90, 0);
		b.fov = 40;
		b.moveFromPrev = c.moveFromPrev;
		// All four cases share one instance, so each starts from a reset; otherwise the next
		// Frame(0) would be a change from zone 1 and not a first frame.
		m_info.Reset();
		m_info.ParseFile(File({Fixed(a), Fixed(b)}), "cams");
		Frame(0);
		EXPECT_TRUE(m_moved) << "the first frame cuts to the camera";
		EXPECT_EQ(m_info.GetViewOrigin(), Vector(0, 0, 0));
		Frame(1);
		EXPECT_TRUE(m_moved);
		EXPECT_EQ(m_info.IsBlending(), c.blends);
		if (c.blends)
		{
			EXPECT_GT(m_info.GetViewOrigin().x, 0.0f);
			EXPECT_LT(m_info.GetViewOrigin().x, 2000.0f);
			EXPECT_EQ(m_info.GetViewFOV(), 75) << "the field of view changes when the blend ends";
			int frames = 0;
			while (m_info.IsBlending() && frames++ < 1000)
				Frame(1);
			// When the limit stops the loop, the counter has already gone past 1000, so this check
			// fails as intended.
			EXPECT_LT(frames, 1000);
		}
		EXPECT_EQ(m_info.GetViewOrigin(), Vector(2000, 0, 0));
		EXPECT_EQ(m_info.GetViewAngles(), QAngle(0, 90, 0));
		EXPECT_EQ(m_info.GetViewFOV(), 40);
		Frame(1);
		EXPECT_FALSE(m_moved) << "a fixed camera that stays does not move the view";
	}
}

TEST_F(CameraFrames, ACutEndsATransitionStillRunning)
{
	Look a, b, c;
	a.id = 0;
	// Only the change from zone 0 to zone 1 asks for a blend, so the next change, to zone 2, is a
	// cut in the middle of it.
	a.move2Next = true;
	b.id = 1;
	b.pos = Vector(2000, 0, 0);
	c.id = 2;
	c.pos = Vector(0, 3000, 0);
	m_info.ParseFile(File({Fixed(a), Fixed(b), Fixed(c)}), "cams");
	Frame(0);
	Frame(1);
	ASSERT_TRUE(m_info.IsBlending());
	Frame(2);
	EXPECT_FALSE(m_info.IsBlending());
	// Looks at several frames, because a transition left running would pull the view away only on
	// a later update.
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(m_info.GetViewOrigin(), Vector(0, 3000, 0));
		Frame(2);
	}
}

TEST_F(CameraFrames, ZonesWithoutACameraGetOneAtTheEye)
{
	Look a;
	a.id = 0;
	a.pos = Vector(10, 0, 0);
	m_info.ParseFile(File({Fixed(a)}), "cams");
	Frame(0);
	// A negative zone leaves the current camera in place.
	Frame(-1, Vector(99, 99, 99));
	EXPECT_FALSE(m_moved);
	EXPECT_EQ(m_info.CurrentZone(), 0);
	EXPECT_EQ(m_info.GetViewOrigin(), Vector(10, 0, 0));

	// The file has no camera 7, so a fixed one is made from this frame's eye and angles.
	Frame(7, Vector(5, 6, 7), QAngle(10, 20, 0));
	QVCameraRecord seven = m_info.GetCamera(7);
	EXPECT_EQ(seven.type, QV_CAMERA_FIXED);
	EXPECT_EQ(seven.position, Vector(5, 6, 7));
	EXPECT_EQ(seven.angles, QAngle(10, 20, 0));
	EXPECT_EQ(seven.fov, 75);
	EXPECT_EQ(seven.spare, 400);
	EXPECT_EQ(m_info.GetViewOrigin(), Vector(5, 6, 7));
	EXPECT_EQ(m_info.GetViewFOV(), 75);
	Frame(0);
	// Comes back with a different eye, to show that the camera made on the first visit keeps its
	// place.
	Frame(7, Vector(50, 60, 70));
	EXPECT_EQ(m_info.Cameras().size(), 2u) << "re-entering zone 7 reuses its camera";
	EXPECT_EQ(m_info.GetViewOrigin(), Vector(5, 6, 7));
	EXPECT_EQ(m_info.GetCurrentCamera().id, 7);

	// Without any zone the view is the player's own, from the frame after the first: the first
	// frame's cut finds no camera and leaves the view at the (empty) target.
	QVCameraInfo eyes;
	bool moved = false;
	eyes.Update(0.02f, -1, Vector(1, 2, 3), QAngle(4, 5, 0), Vector(), moved);
	EXPECT_TRUE(moved);
	EXPECT_EQ(eyes.GetViewOrigin(), Vector(0, 0, 0));
	eyes.Update(0.02f, -1, Vector(1, 2, 3), QAngle(4, 5, 0), Vector(), moved);
	EXPECT_EQ(eyes.GetViewOrigin(), Vector(1, 2, 3));
	EXPECT_EQ(eyes.GetViewAngles(), QAngle(4, 5, 0));
	// An id of -1 is the record's default and stands for no current camera.
	EXPECT_EQ(eyes.GetCurrentCamera().id, -1);
	// Without a camera the view follows the eye and stops there, override or not.
	eyes.SetOverride(Vector(9, 9, 9), QAngle(0, 0, 0), 60);
	// This instance is updated directly, not through Frame, so the flag has to be cleared by hand.
	moved = false;
	EXPECT_TRUE(eyes.Update(0.02f, -1, Vector(1, 2, 3), QAngle(4, 5, 0), Vector(), moved));
	EXPECT_FALSE(moved);
}

TEST_F(CameraFrames, ALookAtCameraTurnsWithinItsLimits)
{
	// A base yaw of 90 with a limit of 30 allows 60 to 120, and pitch may go 20 either way. The
	// eyes circle the camera in steps of 15 degrees at four heights, so many lie far outside both
	// limits.
	Look look;
	look.id = 0;
	look.pos = Vector(0, 0, 0);
	look.angles = QAngle(0, 90, 0);
	look.maxYaw = 30;
	look.maxPitch = 20;
	m_info.ParseFile(File({LookAt(look)}), "cams");
	for (int degrees = 0; degrees < 360; degrees += 15)
		for (float height : {-500.0f, 0.0f, 40.0f, 500.0f})
		{
			float r = static_cast<float>(degrees) * 3.14159265f / 180.0f;
			Vector eye(200 * std::cos(r), 200 * std::sin(r), height);
			Frame(0, eye);
			// Brought into one signed range first, since a pitch of -20 may also be reported as
			// 340.
			float yaw = Signed(m_info.GetViewAngles().y);
			float pitch = Signed(m_info.GetViewAngles().x);
			EXPECT_GE(yaw, 60 - 1e-3f) << degrees << " " << height;
			EXPECT_LE(yaw, 120 + 1e-3f) << degrees << " " << height;
			EXPECT_GE(pitch, -20 - 1e-3f) << degrees << " " << height;
			EXPECT_LE(pitch, 20 + 1e-3f) << degrees << " " << height;
		}
	// A limit past north reads as the direction's own yaw: 350 + 30 is 20.
	QVCameraRecord north;
	north.angles = QAngle(0, 350, 0);
	north.maxYaw = 30;
	// Yaw 90 lies 100 degrees to one side of 350 and 250 lies 100 degrees to the other, so each
	// ends at a different limit: 380, read as 20, and 320.
	EXPECT_NEAR(QVCameraInfo::ClampLookAngle(north, 1, QAngle(0, 90, 0)), 20.0f, 1e-3f);
	EXPECT_NEAR(QVCameraInfo::ClampLookAngle(north, 1, QAngle(0, 250, 0)), 320.0f, 1e-3f);
	// Inside the limits the camera looks straight at the eye.
	Frame(0, Vector(0, 200, 0));
	EXPECT_NEAR(m_info.GetViewAngles().y, 90, 1e-3f);
	Frame(0, Vector(100, 200, 0));
	// This direction is about 63.4 degrees, just inside the lower limit of 60, so it must come
	// through unclamped.
	EXPECT_NEAR(m_info.GetViewAngles().y, std::atan2(200.0f, 100.0f) * 57.29578f, 1e-3f);
}

TEST_F(CameraFrames, TheOverridePinsTheViewAndAFieldOfViewOutOfRangeReadsAs75)
{
	Look a, b;
	a.id = 0;
	a.move2Next = true;
	b.id = 1;
	b.pos = Vector(2000, 0, 0);
	b.fov = 250;
	m_info.ParseFile(File({Fixed(a), Fixed(b)}), "cams");
	Frame(0);
	Frame(1);
	ASSERT_TRUE(m_info.IsBlending());
	// Remembers how far the blend had come, to compare with after the override is lifted.
	Vector during = m_info.GetViewOrigin();
	m_info.SetOverride(Vector(1, 2, 3), QAngle(4, 5, 6), 30);
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_TRUE(Frame(1));
		EXPECT_TRUE(m_moved);
		EXPECT_EQ(m_info.GetViewOrigin(), Vector(1, 2, 3));
		EXPECT_EQ(m_info.GetViewAngles(), QAngle(4, 5, 6));
		EXPECT_EQ(m_info.GetViewFOV(), 30);
	}
	m_info.SetOverride(Vector(), QAngle(), -5);
	// Read without an update in between: an override's field of view goes through the same range
	// check at once.
	EXPECT_EQ(m_info.GetViewFOV(), 75);
	m_info.ClearOverride();
	EXPECT_FALSE(Frame(1));
	EXPECT_GT(m_info.GetViewOrigin().x, during.x) << "the transition waited and goes on";
	// The upper bound shows that the blend resumed near where it stood and did not jump on towards
	// its end at 2000.
	EXPECT_LT(m_info.GetViewOrigin().x - during.x, 100.0f);
	EXPECT_EQ(m_info.GetViewFOV(), 75) << "a camera's field of view above 200 reads as 75";
}

TEST_F(CameraFrames, ARailCameraKeepsPaceWithThePlayer)
{
	// The rail runs parallel to the track, 300 units to the side and equally long, so a parameter
	// means the same x on both.
	RailCam rail;
	rail.id = 0;
	rail.pos = Vector(0, 300, 0);
	rail.rail = {Vector(0, 300, 0), Vector(1000, 300, 0)};
	rail.track = {Vector(0, 0, 0), Vector(1000, 0, 0)};
	rail.forceLead = 5; // out of range: 0.1
	// Both drags are out of range too; the checks at the end expect 5 and 10 in their place.
	rail.movingDrag = -1;
	rail.stillDrag = 1000;
	m_info.ParseFile(File({Rail(rail)}), "cams");
	float lastX = -1;
	for (int frame = 0; frame < 200; ++frame)
	{
		// Five units per 0.02 s frame is 250 units a second, which matches the velocity passed in.
		Vector eye(static_cast<float>(frame) * 5.0f, 0, 0);
		Frame(0, eye, QAngle(), Vector(250, 0, 0));
		EXPECT_TRUE(m_moved);
		EXPECT_GE(m_info.GetViewOrigin().x, lastX - 1e-3f);
		lastX = m_info.GetViewOrigin().x;
	}
	EXPECT_GT(lastX, 700.0f) << "the camera followed the player along its rail";
	QVCameraRecord stored = m_info.GetCurrentCamera();
	EXPECT_EQ(stored.position, m_info.GetViewOrigin()) << "the running camera keeps its place";
	EXPECT_EQ(stored.forceLead, 0.1f);
	EXPECT_EQ(stored.movingDrag, 5.0f);
	EXPECT_EQ(stored.stillDrag, 10.0f);
	// It looks at the player.
	Vector toEye = Vector(995, 0, 0) - m_info.GetViewOrigin();
	// The eye's last place was frame 199 times 5, which is 995.
	EXPECT_NEAR(Signed(m_info.GetViewAngles().y), std::atan2(toEye.y, toEye.x) * 57.29578f, 0.01f);
}
} // namespace
