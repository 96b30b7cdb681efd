// Hitboxes on the client: rays traced against them, their bounds, their debug
// boxes and colours, and a hitbox set number from the network that the model
// does not have.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/box_recording_overlay.h"
#include "brodel1/math/collision.h"
#include "client/animation/c_animation_test_util.h"
#include "client/animation/c_baseanimating.h"
#include "client/effects/viewrenderbeams.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "platform/host/world/host_physics.h"
#include "platform/engine/debug_overlay.h"

namespace
{
// An arm along x with a box round it and one round the hand; a second set holds four boxes of odd groups.
const char* const kBoxes = R"(
bone root -1 0 0 0 0 0 0
bone arm root 10 0 0 0 0 0 surfaceprop flesh
bone hand arm 10 0 0 0 0 0 surfaceprop metal
hitboxset default
hitbox arm 2 -1 -1 -1 1 1 1
hitbox hand 3 -2 -2 -2 2 2 2
hitboxset groups
hitbox hand 0 -1 -1 -1 1 1 1
hitbox hand 1 -1 -1 -1 1 1 1
hitbox hand -3 -1 -1 -1 1 1 1
hitbox hand 9 -1 -1 -1 1 1 1
animation still frames 1
sequence idle loop
anim still
)";

// Gives the tests a way to write m_nHitboxSet directly, so they can set a number the model has no
// set for.
class CBoxed final : public C_BaseAnimating
{
public:
	CBoxed() { InitializeAsClientEntity(nullptr, 0); }
	void UseSet(int set) { m_nHitboxSet = set; }
};

// Each test starts with the kBoxes model and with the global debugoverlay pointing at a recorder,
// so drawn boxes can be read back instead of shown.
class ClientHitboxes : public ClientModelTest
{
protected:
	void SetUp() override
	{
		ClientModelTest::SetUp();
		UseModel(kBoxes);
		m_globals.curtime = 5.0f;
		// The recorder is a member and dies with the fixture, so the old pointer is kept here for
		// TearDown to put back. Otherwise the global would point at a destroyed object.
		m_savedOverlay = debugoverlay;
		debugoverlay = &overlay;
	}
	void TearDown() override
	{
		debugoverlay = m_savedOverlay;
		ClientModelTest::TearDown();
	}
	CBoxed* Spawn(const Vector& origin)
	{
		auto* entity = new CBoxed;
		PlaceModel(entity, origin);
		return entity;
	}
	CBoxRecordingOverlay overlay;

private:
	IDebugOverlay* m_savedOverlay = nullptr;
};
} // namespace

TEST_F(ClientHitboxes, RaysHitTheBoxesWhereTheBonesAre)
{
	CBoxed* entity = Spawn(Vector(100, 0, 0));
	Ray across;
	// The arm bone stands at 100 + 10 = 110 and its box reaches one unit each way, so this ray
	// along y passes through the middle of it.
	across.Init(Vector(110, -20, 0), Vector(110, 20, 0));
	TraceResult trace;
	EXPECT_FALSE(entity->TestHitboxes(across, 0xFFFFFFFF, trace)) << "no custom ray test asked for";

	// The same ray is refused until this bit is set; after that TestHitboxes traces the boxes.
	entity->CollisionProp()->m_usSolidFlags = 0x1;
	trace = TraceResult();
	ASSERT_TRUE(entity->TestHitboxes(across, 0xFFFFFFFF, trace));
	// The ray runs from y = -20 to 20 and enters the box at y = -1, which is 19 of its 40 units, a
	// fraction of 0.475.
	EXPECT_NEAR(trace.fraction, 19.0f / 40.0f, 1e-3f);
	EXPECT_EQ(trace.hitbox, 0);
	EXPECT_STREQ(trace.surface.name, "**studio**");
	EXPECT_EQ(trace.surface.flags, 0x8000);

	Ray past;
	// The hand's box ends at x = 122, so a ray at 150 misses both boxes.
	past.Init(Vector(150, -20, 0), Vector(150, 20, 0));
	trace = TraceResult();
	EXPECT_FALSE(entity->TestHitboxes(past, 0xFFFFFFFF, trace)) << "traced, and nothing was hit";

	// A swept box is not traced, but a custom box test answers for it.
	Ray box;
	box.Init(Vector(110, -20, 0), Vector(110, 20, 0), Vector(-1, -1, -1), Vector(1, 1, 1));
	EXPECT_FALSE(entity->TestHitboxes(box, 0xFFFFFFFF, trace));
	entity->CollisionProp()->m_usSolidFlags = 0x2;
	EXPECT_TRUE(entity->TestHitboxes(box, 0xFFFFFFFF, trace));
	// With the same flag and the same swept box, TestCollision still says no: the yes above
	// belongs to TestHitboxes alone.
	EXPECT_FALSE(entity->TestCollision(box, 0xFFFFFFFF, trace));
}

TEST_F(ClientHitboxes, AHitTakesTheSurfaceOfTheHitBoxesBone)
{
	CHostPhysics props;
	ASSERT_EQ(props.ParseSurfaceData("test", "flesh { }\nmetal { }\n"), 2);
	IPhysicsSurfaceTable* const saved = std::exchange(g_SurfaceProps, &props);
	CBoxed* entity = Spawn(Vector(100, 0, 0));
	const struct
	{
		// The x to shoot at: 110 crosses only the arm's box (109 to 111), 120 only the hand's (118
		// to 122). Each bone names a different surface, so a mixed-up bone shows.
		float x;
		const char* surface;
	} rows[] = {{110, "flesh"}, {120, "metal"}};
	for (const auto& row : rows)
	{
		Ray across;
		across.Init(Vector(row.x, -20, 0), Vector(row.x, 20, 0));
		TraceResult trace;
		// No solid flag is set in this test, yet TestCollision traces the ray, where TestHitboxes
		// refused one in the first test.
		ASSERT_TRUE(entity->TestCollision(across, 0xFFFFFFFF, trace));
		ASSERT_LT(trace.fraction, 1.0f) << row.surface;
		EXPECT_EQ(trace.surface.surfaceProps, props.GetSurfaceIndex(row.surface)) << row.surface;
	}
	g_SurfaceProps = saved;
	Vector origin;
	QAngle angles;
	// Bones count from 0 in the order of the model text: root 0, arm 1, hand 2.
	ASSERT_TRUE(entity->GetCachedBoneOrigin(2, origin, angles));
	EXPECT_TRUE(Near(origin, Vector(120, 0, 0)));
}

TEST_F(ClientHitboxes, BoundsEncloseEveryBoxOfTheSet)
{
	CBoxed* entity = Spawn(Vector(100, 0, 0));
	Vector mins, maxs;
	// The arm's box covers x 109 to 111 and the hand's 118 to 122, so together they span 109 to
	// 122; the wider hand box sets y and z. The local bounds below are the same less the origin's
	// 100.
	ASSERT_TRUE(entity->GetHitboxWorldBounds(mins, maxs));
	EXPECT_TRUE(Near(mins, Vector(109, -2, -2)));
	EXPECT_TRUE(Near(maxs, Vector(122, 2, 2)));
	ASSERT_TRUE(entity->GetHitboxLocalBounds(mins, maxs));
	EXPECT_TRUE(Near(mins, Vector(9, -2, -2)));
	EXPECT_TRUE(Near(maxs, Vector(22, 2, 2)));

	Matrix3x4 hand;
	ASSERT_TRUE(entity->GetCachedBoneMatrix(2, hand));
	// The fourth column of the matrix holds the bone's position.
	EXPECT_TRUE(Near(Vector(hand[0][3], hand[1][3], hand[2][3]), Vector(120, 0, 0)));
	EXPECT_FALSE(entity->GetCachedBoneMatrix(3, hand));
}

TEST_F(ClientHitboxes, ABeamEndsAtTheCentreOfTheHitboxItNames)
{
	CBoxed* entity = Spawn(Vector(100, 0, 0));
	struct Row
	{
		int number;
		bool useHitboxes;
		Vector point;
	} rows[] = {
		{1, true, Vector(110, 0, 0)},  // the arm's box sits on the arm bone
		{2, true, Vector(120, 0, 0)},  // the hand's
		{0, true, Vector(100, 0, 0)},  // numbers count from 1: the render origin
		{3, true, Vector(100, 0, 0)},  // past the set's two boxes
		{-1, true, Vector(100, 0, 0)}, // a negative number
		{2, false, Vector(100, 0, 0)}, // not asked to use hitboxes
	};
	for (const Row& row : rows)
	{
		Vector point;
		// The call succeeds for all the rows: a number that names no box falls back to the render
		// origin instead of failing.
		ASSERT_TRUE(BeamGetAttachmentPoint(entity, row.number, row.useHitboxes, point));
		EXPECT_TRUE(Near(point, row.point)) << row.number << " " << row.useHitboxes;
	}
	entity->UseSet(7);
	Vector point;
	ASSERT_TRUE(BeamGetAttachmentPoint(entity, 1, true, point));
	EXPECT_TRUE(Near(point, Vector(100, 0, 0))) << "a set the model lacks has no boxes";
	// Only the missing entity makes the call fail here.
	EXPECT_FALSE(BeamGetAttachmentPoint(nullptr, 1, true, point));
}

TEST_F(ClientHitboxes, OverlayColoursComeFromTheGroupsLowBits)
{
	CBoxed* entity = Spawn(Vector());
	entity->UseSet(1);
	entity->DrawHitboxOverlays(1.0f, false);
	// Groups 0, 1, -3 and 9.
	const int kExpected[][3] = {{255, 255, 255}, {255, 127, 127}, {255, 127, 255}, {255, 127, 127}};
	ASSERT_EQ(overlay.boxes.size(), 4u);
	// Three low bits choose the colour. 9 is binary 1001, which leaves 1, so it matches group 1.
	// -3 ends in 101 in two's complement, which leaves 5 and a colour of its own.
	for (size_t i = 0; i < 4; ++i)
	{
		EXPECT_EQ(overlay.boxes[i].r, kExpected[i][0]) << i;
		EXPECT_EQ(overlay.boxes[i].g, kExpected[i][1]) << i;
		EXPECT_EQ(overlay.boxes[i].b, kExpected[i][2]) << i;
		EXPECT_TRUE(Near(overlay.boxes[i].origin, Vector(20, 0, 0)));
	}
	// Emptied so that the next count covers the second draw alone.
	overlay.boxes.clear();
	entity->DrawHitboxOverlays(1.0f, true);
	ASSERT_EQ(overlay.boxes.size(), 4u);
	// Box 2 was 255, 127, 255 in the first draw, so plain red here shows that the true argument
	// overrides the group's colour.
	EXPECT_EQ(overlay.boxes[2].r, 255);
	EXPECT_EQ(overlay.boxes[2].g, 0);
	EXPECT_EQ(overlay.boxes[2].b, 0);
}

TEST_F(ClientHitboxes, ASetTheModelDoesNotHaveIsNoSet)
{
	CBoxed* entity = Spawn(Vector());
	entity->CollisionProp()->m_usSolidFlags = 0x1;
	// The model has sets 0 and 1, so 2 is the first number past the end; the others are negative
	// and far out of range.
	for (int set : {2, -1, 1000000})
	{
		entity->UseSet(set);
		Ray across;
		// This ray would cross the arm's box of set 0 (x 9 to 11), so quietly falling back to the
		// first set would show up as a hit.
		across.Init(Vector(10, -20, 0), Vector(10, 20, 0));
		TraceResult trace;
		EXPECT_FALSE(entity->TestCollision(across, 0xFFFFFFFF, trace)) << set;
		Vector mins, maxs;
		EXPECT_FALSE(entity->GetHitboxWorldBounds(mins, maxs)) << set;
		entity->DrawHitboxOverlays(1.0f, false);
		EXPECT_TRUE(overlay.boxes.empty()) << set;
	}
}
