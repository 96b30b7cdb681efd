/*
 * Puts test entities through the server's collision code and checks the boxes, space conversions
 * and partition lists that result. Entities come from the level fixture, get their shape and place
 * through setters, and are then read back through their collision property or by a box query on
 * the partition. Setters mark an entity dirty and the next query does the refresh, so the tests
 * look at flags before a query and at places after it; swapping those steps would change what is
 * tested.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/spatial_partition.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_partition.h"
#include "server/entity/collisionproperty.h"
#include "shared/entity/dirty_partition_list.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/hierarchy.h"
#include "server/entry/engine_interfaces.h"

namespace
{
class CollisionPropertyTest : public EntityLevelTest
{
protected:
	// The cast down to the host's class gives a test the list mask held for one handle, without
	// going through a box query. It relies on the global being that implementation.
	CHostSpatialPartition& Partition() { return *dynamic_cast<CHostSpatialPartition*>(partition); }

	// Every entity the partition lists in mask inside the box (answering a query flushes the dirty list).
	std::vector<IHandleEntity*> InBox(int mask, const Vector& mins, const Vector& maxs)
	{
		struct Collect : IPartitionEnumerator
		{
			std::vector<IHandleEntity*> found;
			IterationReply EnumElement(IHandleEntity* e) override
			{
				// Asking to continue on each element makes the enumeration run to its end, so the
				// vector holds the full result and not just the first hit.
				found.push_back(e);
				return ITERATION_CONTINUE;
			}
		} collect;
		partition->EnumerateElementsInBox(mask, mins, maxs, false, &collect);
		return collect.found;
	}
	bool Contains(const std::vector<IHandleEntity*>& list, CBaseEntity* e)
	{
		for (IHandleEntity* h : list)
			if (h == e)
				return true;
		return false;
	}
};

void ExpectNear(const Vector& a, const Vector& b, float tolerance = 1e-3f)
{
	EXPECT_NEAR(a.x, b.x, tolerance);
	EXPECT_NEAR(a.y, b.y, tolerance);
	EXPECT_NEAR(a.z, b.z, tolerance);
}

const Vector kMins(-16, -16, 0), kMaxs(16, 16, 72);
} // namespace

TEST_F(CollisionPropertyTest, BoundsRadiusTriggerBoundsAndUnrotatedBoxes)
{
	CTestEntity* e = CreateTestEntity("e");
	CCollisionProperty* c = e->CollisionProp();
	e->SetSolid(SHAPE_BBOX);
	e->SetCollisionBounds(kMins, kMaxs);
	// The radius is half the box's diagonal, measured from the box's centre: sqrt(16² + 16² + 36²)
	// = 42.52. Measured from the origin at the feet it would be about 75.5.
	EXPECT_NEAR(c->BoundingRadius(), 42.52f, 0.01f);

	c->UseTriggerBounds(true, 10.0f);
	Vector mins, maxs;
	c->WorldSpaceTriggerBounds(&mins, &maxs);
	// The bloat of 10 widens x and y on both sides (16 + 10 = 26), but raises the top by half of
	// it (72 + 5 = 77) and leaves the bottom at 0.
	EXPECT_EQ(mins, Vector(-26, -26, 0));
	EXPECT_EQ(maxs, Vector(26, 26, 77));
	c->UseTriggerBounds(false, 10.0f);

	// An axis-aligned box ignores the entity's yaw.
	e->SetAbsOrigin(Vector(100, 0, 0));
	e->SetAbsAngles(QAngle(0, 90, 0));
	c->WorldSpaceAABB(&mins, &maxs);
	EXPECT_EQ(mins, Vector(84, -16, 0));
	EXPECT_EQ(maxs, Vector(116, 16, 72));
	c->WorldSpaceSurroundingBounds(&mins, &maxs);
	EXPECT_EQ(mins, Vector(84, -16, 0));

	// An oriented box turns with it, and so does its surrounding box.
	e->SetSolid(SHAPE_OBB);
	e->SetCollisionBounds(Vector(-10, -2, 0), Vector(10, 2, 4));
	c->WorldSpaceSurroundingBounds(&mins, &maxs);
	// A yaw of 90 puts the long side, 10 either way, along world y and the short one, 2 either
	// way, along x, so x runs from 98 to 102 around the origin at 100.
	ExpectNear(mins, Vector(98, -10, 0));
	ExpectNear(maxs, Vector(102, 10, 4));
	e->SetAbsAngles(QAngle(0, 0, 0));
	// Turning the entity marks its surrounding box and computes nothing yet; the query that
	// follows works out the new one.
	EXPECT_TRUE(e->IsEFlagSet(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS));
	c->WorldSpaceSurroundingBounds(&mins, &maxs);
	ExpectNear(mins, Vector(90, -2, 0));

	// A specified surrounding box answers at once, relative to the origin.
	Vector smins(-1, -2, -3), smaxs(4, 5, 6);
	c->SetSurroundingBoundsType(SURROUND_SPECIFIED, &smins, &smaxs);
	// With the dirty flag cleared, the answer has to come from what SetSurroundingBoundsType
	// stored in its own call, not from a later refresh. The x range is 100 - 1 = 99 to 100 + 4 =
	// 104.
	e->RemoveEFlags(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS);
	c->WorldSpaceSurroundingBounds(&mins, &maxs);
	EXPECT_EQ(mins, Vector(99, -2, -3));
	EXPECT_EQ(maxs, Vector(104, 5, 6));
}

TEST_F(CollisionPropertyTest, SpaceConversionsOnARotatedBox)
{
	CTestEntity* e = CreateTestEntity("e");
	CCollisionProperty* c = e->CollisionProp();
	e->SetSolid(SHAPE_OBB);
	e->SetCollisionBounds(Vector(-10, -2, 0), Vector(10, 2, 4));
	e->SetAbsOrigin(Vector(0, 0, 100));
	e->SetAbsAngles(QAngle(0, 90, 0)); // the box's long side lies along world y

	// In world space the turned box spans x -2 to 2, y -10 to 10 and z 100 to 104. The two points
	// would swap their answers if the yaw were ignored.
	EXPECT_TRUE(c->IsPointInBounds(Vector(0, 9, 101)));
	EXPECT_FALSE(c->IsPointInBounds(Vector(9, 0, 101)));
	Vector nearest;
	c->CalcNearestPoint(Vector(0, 20, 101), &nearest);
	ExpectNear(nearest, Vector(0, 10, 101));
	// The point lies level with the box, and its nearest face is at x = 2, so the distance is 5 -
	// 2 = 3.
	EXPECT_NEAR(c->CalcDistanceFromPoint(Vector(5, 0, 101)), 3.0f, 1e-4f);
	EXPECT_NEAR(c->ComputeSupportMap(Vector(0, 1, 0)), 10.0f, 1e-4f);
	// The support value is the largest dot product of the direction with a point of the box.
	// Downwards that is the bottom face at z = 100, which gives -100.
	EXPECT_NEAR(c->ComputeSupportMap(Vector(0, 0, -1)), -100.0f, 1e-4f);
	ExpectNear(c->WorldSpaceCenter(), Vector(0, 0, 102));

	Vector normalized;
	// World y = 10 is the box's own x = 10, its far end, hence 1; its own y is 0, the middle of -2
	// to 2, hence 0.5; z is 4 of 4, hence 1.
	c->WorldToNormalizedSpace(Vector(0, 10, 104), &normalized);
	ExpectNear(normalized, Vector(1, 0.5f, 1));

	// A flat box answers the middle on its flat axis.
	e->SetCollisionBounds(Vector(-1, -1, 3), Vector(1, 1, 3));
	// Both z bounds are 3, so the extent that would divide the offset is zero; 0.5 is the defined
	// answer in place of a division by zero.
	c->CollisionToNormalizedSpace(Vector(0, 0, 3), &normalized);
	EXPECT_FLOAT_EQ(normalized.z, 0.5f);
}

TEST_F(CollisionPropertyTest, UnchangedBoundsMarkNothingAndTheWorldIsNeverQueued)
{
	CTestEntity* e = CreateTestEntity("e");
	e->SetCollisionBounds(kMins, kMaxs);
	TestHost().RunTicks(1); // the dirty list is emptied by the next partition query at the latest
	// The query settles what creation and the first bounds left pending. Without it the flags and
	// the count below would not be a steady baseline.
	InBox(SPATIAL_ALL_LISTS, Vector(-1, -1, -1), Vector(1, 1, 1));
	e->RemoveEFlags(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS | EFLAG_DIRTY_PVS_INFORMATION);
	const int queued = DirtyPartitionList_Count();
	// Setting equal bounds again must neither raise a flag nor add to the queue.
	e->SetCollisionBounds(kMins, kMaxs);
	EXPECT_FALSE(e->IsEFlagSet(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS | EFLAG_DIRTY_SPATIAL_PARTITION));
	EXPECT_EQ(DirtyPartitionList_Count(), queued);

	// Edict 0 is the world entity; marking its bounds must leave it out of the dirty list.
	CBaseEntity* world = CBaseEntity::FromEdictIndex(0);
	ASSERT_NE(world, nullptr);
	world->CollisionProp()->MarkSurroundingBoundsDirty();
	EXPECT_FALSE(world->IsEFlagSet(EFLAG_DIRTY_SPATIAL_PARTITION));
	EXPECT_EQ(DirtyPartitionList_Count(), queued);
}

TEST_F(CollisionPropertyTest, PartitionListsFollowSolidityAndMoves)
{
	CTestEntity* e = CreateTestEntity("e");
	e->SetSolid(SHAPE_BBOX);
	e->SetCollisionBounds(Vector(-4, -4, -4), Vector(4, 4, 4));
	e->SetAbsOrigin(Vector(200, 200, 0));
	EXPECT_TRUE(e->IsEFlagSet(EFLAG_DIRTY_SPATIAL_PARTITION));

	const Vector big(1000, 1000, 1000);
	EXPECT_TRUE(Contains(InBox(SPATIAL_SERVER_SOLID_EDICTS, -big, big), e));
	EXPECT_FALSE(e->IsEFlagSet(EFLAG_DIRTY_SPATIAL_PARTITION));
	uint16_t handle = e->CollisionProp()->GetPartitionHandle();
	ASSERT_NE(handle, SPATIAL_INVALID_HANDLE);

	// A row is a solid type, its flags, whether the entity stays listed when not solid, and the
	// lists expected. A trigger that is not solid keeps its trigger list, a plain non-solid entity
	// stays in the non-static list through the entity flag, and SHAPE_NONE without that flag
	// leaves every list.
	struct Case
	{
		int solid, flags;
		bool keepWhenNotSolid;
		int lists;
	} cases[] = {
		{SHAPE_BBOX, 0, false, SPATIAL_SERVER_NON_STATIC_EDICTS | SPATIAL_SERVER_SOLID_EDICTS},
		{SHAPE_BBOX, SOLIDF_NOT_SOLID | SOLIDF_TRIGGER, false,
		 SPATIAL_SERVER_NON_STATIC_EDICTS | SPATIAL_SERVER_TRIGGER_EDICTS},
		{SHAPE_BBOX, SOLIDF_TRIGGER, false,
		 SPATIAL_SERVER_NON_STATIC_EDICTS | SPATIAL_SERVER_SOLID_EDICTS | SPATIAL_SERVER_TRIGGER_EDICTS},
		{SHAPE_BBOX, SOLIDF_NOT_SOLID, true, SPATIAL_SERVER_NON_STATIC_EDICTS},
		{SHAPE_NONE, 0, false, 0},
	};
	for (const Case& c : cases)
	{
		if (c.keepWhenNotSolid)
			e->AddEFlags(EFLAG_USE_PARTITION_WHEN_NOT_SOLID);
		else
			e->RemoveEFlags(EFLAG_USE_PARTITION_WHEN_NOT_SOLID);
		e->SetSolid(c.solid);
		e->SetSolidFlags(c.flags);
		// Updating the mask directly lets the lists be read at once, with no query in between.
		e->CollisionProp()->UpdateServerPartitionMask();
		EXPECT_EQ(Partition().GetLists(handle), c.lists) << c.solid << " " << c.flags;
	}

	// A move only marks the entity; the next query finds it at its new place.
	e->SetSolid(SHAPE_BBOX);
	// The last row left the entity without a shape, so it is made solid again before the solid
	// list is searched for it.
	e->SetSolidFlags(0);
	e->SetAbsOrigin(Vector(-300, 0, 0));
	EXPECT_TRUE(e->IsEFlagSet(EFLAG_DIRTY_SPATIAL_PARTITION));
	// The old box, 196 to 204 in x and y, lies inside this search box, so a stale entry would be
	// found here.
	EXPECT_FALSE(Contains(InBox(SPATIAL_SERVER_SOLID_EDICTS, Vector(190, 190, -10), Vector(210, 210, 10)), e));
	EXPECT_TRUE(Contains(InBox(SPATIAL_SERVER_SOLID_EDICTS, Vector(-310, -10, -10), Vector(-290, 10, 10)), e));
}

TEST_F(CollisionPropertyTest, BrushSolidityUnderAHierarchy)
{
	CTestEntity* model = CreateTestEntity("model");
	model->SetSolid(SHAPE_BBOX);
	CTestEntity* child = CreateTestEntity("child");
	child->SetParent(model);
	child->SetSolid(SHAPE_BSP);
	// The child's root parent is a plain box, so asking for SHAPE_BSP yields SHAPE_VPHYSICS.
	EXPECT_EQ(child->GetSolid(), SHAPE_VPHYSICS);

	CTestEntity* brush = CreateTestEntity("brush");
	CTestEntity* part = CreateTestEntity("part");
	part->SetParent(brush);
	brush->SetSolid(SHAPE_BSP);
	EXPECT_EQ(brush->GetSolid(), SHAPE_BSP);
	// The part was attached before the brush became SHAPE_BSP, so the parent's change has to reach
	// children it already has. The brush has no parent and so answers no root transform.
	EXPECT_TRUE(part->GetSolidFlags() & SOLIDF_ROOT_PARENT_ALIGNED);
	EXPECT_NE(part->CollisionProp()->GetRootParentToWorldTransform(), nullptr);
	EXPECT_EQ(brush->CollisionProp()->GetRootParentToWorldTransform(), nullptr);
}
