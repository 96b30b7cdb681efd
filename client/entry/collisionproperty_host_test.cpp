// The collision property of a client entity under the host: the surrounding
// box and its cache, the kinds, the trigger bounds, conversions and the
// partition entry's lazy refresh.
#include <gtest/gtest.h>

#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/collisionproperty.h"
#include "shared/entity/dirty_partition_list.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_partition.h"

namespace
{
// Compares within 0.01 on each axis, since turned boxes carry rounding from sines and cosines. The
// text names the case in a failure.
void ExpectBox(const Vector& mins, const Vector& maxs, const Vector& wantMins, const Vector& wantMaxs,
			   const char* what)
{
	for (int axis = 0; axis < 3; ++axis)
	{
		EXPECT_NEAR(mins[axis], wantMins[axis], 0.01f) << what << " axis " << axis;
		EXPECT_NEAR(maxs[axis], wantMaxs[axis], 0.01f) << what << " axis " << axis;
	}
}

// Gives each test a running level and a fresh entity. TearDown releases the entity before the
// level member is destroyed, so the entity never outlives its level.
class CollisionPropertyTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(m_level.Started());
		m_entity = new C_BaseEntity;
		m_entity->InitializeAsClientEntity(nullptr, 0);
	}
	void TearDown() override { m_entity->Release(); }
	CCollisionProperty& Box() { return *m_entity->CollisionProp(); }
	// Reads the flag that WorldSpaceSurroundingBounds clears, so it tells whether the next
	// question would rebuild the box.
	bool Dirty() const { return m_entity->IsEFlagSet(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS); }

	ClientLevel m_level{"view_demo"};
	C_BaseEntity* m_entity = nullptr;
};

TEST_F(CollisionPropertyTest, TheSurroundingBoxIsCachedAndFollowsMoves)
{
	Box().SetSolid(2);
	Box().SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
	EXPECT_TRUE(Dirty());
	EXPECT_NEAR(Box().BoundingRadius(), 0.5f * Vector(32, 32, 72).Length(), 0.01f);
	Vector mins, maxs;
	Box().WorldSpaceSurroundingBounds(&mins, &maxs);
	EXPECT_FALSE(Dirty());
	// The origin moves but the cached offsets stay: -16 and 16 on x must come back as -6 and 26,
	// with the flag still clear.
	m_entity->SetAbsOrigin(Vector(10, 0, 0));
	Box().WorldSpaceSurroundingBounds(&mins, &maxs);
	EXPECT_FALSE(Dirty()) << "a move needs no rebuild";
	ExpectBox(mins, maxs, Vector(-6, -16, 0), Vector(26, 16, 72), "moved by 10");
	// The same bounds again mark nothing.
	Box().SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
	// The early return in SetCollisionBounds is what keeps the flag clear here.
	EXPECT_FALSE(Dirty());
}

TEST_F(CollisionPropertyTest, TurningRebuildsTheSurroundingBoxOfTheKindsThatTurnWithTheEntity)
{
	const struct
	{
		SurroundKind kind;
		int solid;
		// Whether a quarter turn must leave the box stale, as DoesRotationInvalidateSurroundingBox
		// decides from the kind and solid type.
		bool rebuilt;
	} rows[] = {
		{SURROUND_OBB, 3, true},               // the turned box's bounds
		{SURROUND_OBB_NO_PHYSICS, 3, true},
		{SURROUND_OBB, 2, false},              // an axis-aligned box never turns
		{SURROUND_GAME_CODE, 3, true},
		{SURROUND_SPECIFIED, 3, false},
		{SURROUND_ROTATION_EXPANDED, 3, false},
	};
	for (const auto& row : rows)
	{
		// The previous row left the entity turned, so the angles go back to zero; otherwise the
		// turn below would be no change.
		m_entity->SetAbsAngles(QAngle(0, 0, 0));
		Box().SetSolid(row.solid);
		Box().SetCollisionBounds(Vector(-32, -8, 0), Vector(32, 8, 16));
		Box().SetSurroundingBoundsType(row.kind);
		Vector mins, maxs;
		// Asking for the box clears the flag set by the setters above, so whatever is set
		// afterwards comes from the turn.
		Box().WorldSpaceSurroundingBounds(&mins, &maxs);
		ASSERT_FALSE(Dirty());
		m_entity->SetAbsAngles(QAngle(0, 90, 0));
		EXPECT_EQ(Dirty(), row.rebuilt) << "kind " << row.kind << " solid " << row.solid;
	}
	// A long box turned a quarter lies along the other axis.
	Box().SetSurroundingBoundsType(SURROUND_OBB);
	m_entity->SetAbsAngles(QAngle(0, 0, 0));
	Box().SetSolid(3);
	Vector mins, maxs;
	// Caches the unturned box first. Had the turn not made it stale, the next question would give
	// x from -32 to 32 instead of -8 to 8.
	Box().WorldSpaceSurroundingBounds(&mins, &maxs);
	m_entity->SetAbsAngles(QAngle(0, 90, 0));
	Box().WorldSpaceSurroundingBounds(&mins, &maxs);
	ExpectBox(mins, maxs, Vector(-8, -32, 0), Vector(8, 32, 16), "turned a quarter");
}

// The rows share one entity, so each sets its origin, angles, solid type, bounds and kind anew.
TEST_F(CollisionPropertyTest, EachKindGivesItsBox)
{
	struct Row
	{
		const char* what;
		int solid;
		int kind;
		QAngle angles;
		Vector origin;
		Vector mins, maxs;
		// The wanted box is in world space: the specified row's -1 to 1 around an origin at 5
		// becomes 4 to 6.
		Vector wantMins, wantMaxs;
	} rows[] = {
		{"specified", 2, SURROUND_SPECIFIED, QAngle(0, 0, 0), Vector(5, 5, 5), Vector(-1, -1, -1), Vector(1, 1, 1),
		 Vector(4, 4, 4), Vector(6, 6, 6)},
		{"rotation expanded", 3, SURROUND_ROTATION_EXPANDED, QAngle(0, 90, 0), Vector(0, 0, 0), Vector(-20, -4, 0),
		 Vector(10, 8, 30), Vector(-20, -8, -30), Vector(20, 8, 30)},
		{"rotation expanded, not rotatable", 2, SURROUND_ROTATION_EXPANDED, QAngle(0, 90, 0), Vector(0, 0, 0),
		 Vector(-20, -4, 0), Vector(10, 8, 30), Vector(-20, -4, 0), Vector(10, 8, 30)},
		{"point solid", 5, SURROUND_OBB, QAngle(0, 0, 0), Vector(3, 4, 5), Vector(-8, -8, -8), Vector(8, 8, 8),
		 Vector(3, 4, 5), Vector(3, 4, 5)},
		// Kinds an entity cannot fill give the trigger bounds rather than nothing.
		{"hitboxes of an entity without a model", 2, SURROUND_HITBOXES, QAngle(0, 0, 0), Vector(0, 0, 0),
		 Vector(-2, -2, 0), Vector(2, 2, 4), Vector(-2, -2, 0), Vector(2, 2, 4)},
		{"game code that fills nothing", 5, SURROUND_GAME_CODE, QAngle(0, 0, 0), Vector(0, 0, 0), Vector(-2, -2, 0),
		 Vector(2, 2, 4), Vector(-2, -2, 0), Vector(2, 2, 4)},
		{"no physics", 2, SURROUND_OBB_NO_PHYSICS, QAngle(0, 0, 0), Vector(0, 0, 10), Vector(-2, -2, 0),
		 Vector(2, 2, 4), Vector(-2, -2, 10), Vector(2, 2, 14)},
	};
	for (const Row& row : rows)
	{
		m_entity->SetAbsOrigin(row.origin);
		m_entity->SetAbsAngles(row.angles);
		Box().SetSolid(row.solid);
		Box().SetCollisionBounds(row.mins, row.maxs);
		Vector before, beforeMax;
		Box().WorldSpaceSurroundingBounds(&before, &beforeMax); // whatever was cached is rebuilt now
		// The specified kind reads its own pair of vectors and not the collision bounds, so the
		// row's box has to be handed over. The flag was cleared by the question just above, and
		// this path does not set it again.
		if (row.kind == SURROUND_SPECIFIED)
		{
			Box().SetSurroundingBoundsType(SURROUND_SPECIFIED, &row.mins, &row.maxs);
			EXPECT_FALSE(Dirty()) << "specified: cached at once";
		}
		else
		{
			Box().SetSurroundingBoundsType(static_cast<SurroundKind>(row.kind));
		}
		Vector mins, maxs;
		Box().WorldSpaceSurroundingBounds(&mins, &maxs);
		ExpectBox(mins, maxs, row.wantMins, row.wantMaxs, row.what);
	}
}

TEST_F(CollisionPropertyTest, TriggerBoundsConversionsAndThePartition)
{
	Box().SetSolid(2);
	Box().SetCollisionBounds(Vector(-10, -10, 0), Vector(10, 10, 20));
	Box().UseTriggerBounds(true, 8.0f);
	Vector mins, maxs;
	Box().WorldSpaceTriggerBounds(&mins, &maxs);
	ExpectBox(mins, maxs, Vector(-18, -18, 0), Vector(18, 18, 24), "bloat 8: sides by 8, the top by 4");
	// The bloat falls back to its default of 0 along with the flag, so the boxes further down are
	// the plain bounds.
	Box().UseTriggerBounds(false);

	// A flat box is half way up at any height.
	Box().SetCollisionBounds(Vector(-10, -10, 5), Vector(10, 10, 5));
	// The box has no height to divide by, so z gives the middle, while x and y still run from 0 at
	// mins to 1 at maxs.
	EXPECT_EQ(Box().LocalToNormalized(Vector(0, 0, 5)).z, 0.5f);
	EXPECT_EQ(Box().LocalToNormalized(Vector(-10, 10, 5)).x, 0.0f);
	EXPECT_EQ(Box().LocalToNormalized(Vector(-10, 10, 5)).y, 1.0f);
	// The box now spans x 90 to 110. A point on the face at 110 counts as inside, 111 is outside,
	// and 120 lies 10 from the nearest face.
	m_entity->SetAbsOrigin(Vector(100, 0, 0));
	EXPECT_TRUE(Box().ContainsWorldPoint(Vector(110, 10, 5)));
	EXPECT_FALSE(Box().ContainsWorldPoint(Vector(111, 0, 5)));
	EXPECT_NEAR(Box().DistanceFromPoint(Vector(120, 0, 5)), 10.0f, 0.001f);

	// The refresh moves a solid entity's entry; a non-solid one keeps its old entry.
	CHostSpatialPartition& hostPartition = ClientTestHost().Partition();
	Box().AcquirePartitionEntry();
	Box().SetCollisionBounds(Vector(-4, -4, 0), Vector(4, 4, 8));
	// The setter has merely queued the entity; the flush is what moves the entry. On x the box is
	// 96 to 104, and one unit more on each side gives 95 to 105.
	DirtyPartitionList_Flush();
	Vector placedMins, placedMaxs;
	ASSERT_TRUE(hostPartition.GetBounds(Box().m_hPartitionHandle, placedMins, placedMaxs));
	ExpectBox(placedMins, placedMaxs, Vector(95, -5, -1), Vector(105, 5, 9), "the surrounding box and 1 unit");
	Box().SetSolid(0);
	// Cleared so that nothing but the solid type decides whether the entry follows.
	m_entity->RemoveEFlags(EFLAG_USE_PARTITION_WHEN_NOT_SOLID);
	// Made far larger than the old box, so an entry that moved by mistake, to about 39 to 161 on
	// x, could not pass for the old one.
	Box().SetCollisionBounds(Vector(-60, -60, 0), Vector(60, 60, 8));
	DirtyPartitionList_Flush();
	ASSERT_TRUE(hostPartition.GetBounds(Box().m_hPartitionHandle, placedMins, placedMaxs));
	ExpectBox(placedMins, placedMaxs, Vector(95, -5, -1), Vector(105, 5, 9), "not solid: the old entry stays");
	// The queue flag must be cleared even when the entry stays put, or the change below would not
	// be listed again.
	EXPECT_FALSE(m_entity->IsEFlagSet(EFLAG_DIRTY_SPATIAL_PARTITION));
	// Kept current on request, though not solid.
	m_entity->AddEFlags(EFLAG_USE_PARTITION_WHEN_NOT_SOLID);
	// Bounds of 6 around x 100 give 94 to 106, and the extra unit makes 93 to 107.
	Box().SetCollisionBounds(Vector(-6, -6, 0), Vector(6, 6, 8));
	DirtyPartitionList_Flush();
	ASSERT_TRUE(hostPartition.GetBounds(Box().m_hPartitionHandle, placedMins, placedMaxs));
	ExpectBox(placedMins, placedMaxs, Vector(93, -7, -1), Vector(107, 7, 9), "kept current");
}
} // namespace
