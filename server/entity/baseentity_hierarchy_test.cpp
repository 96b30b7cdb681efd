/*
 * Checks the movement hierarchy on small chains of entities: parenting, dirty bits, child lists,
 * transfers, world limits and teleports. Entities are placed in world space first and linked
 * afterwards, so the expected local values follow from the parent's frame. Results that pass
 * through matrices are compared within a tolerance, while values that must be kept untouched are
 * compared exactly. Reading an absolute value refreshes the caches, so a test that expects a dirty
 * bit has to look at it before that read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/hierarchy.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"

namespace
{
class HierarchyTest : public EntityLevelTest
{
};

// The tolerance absorbs the rounding of frames that are inverted and multiplied in floats.
void ExpectNear(const Vector& a, const Vector& b, float tolerance = 1e-3f)
{
	EXPECT_NEAR(a.x, b.x, tolerance);
	EXPECT_NEAR(a.y, b.y, tolerance);
	EXPECT_NEAR(a.z, b.z, tolerance);
}

// The entity has no parent yet, so the values given are its local placement as well.
CTestEntity* Placed(const char* name, const Vector& origin, const QAngle& angles = QAngle(0, 0, 0))
{
	CTestEntity* e = CreateTestEntity(name);
	e->SetAbsOrigin(origin);
	e->SetAbsAngles(angles);
	return e;
}

// Hears a teleport and tries to teleport the teleported entity again from inside it.
class CTeleportWatcher : public CBaseEntity
{
public:
	QV_CLASS(CTeleportWatcher, CBaseEntity);
	void NotifySystemEvent(CBaseEntity* notifier, int eventType, const void* params) override
	{
		// The cast is right only for teleport events, whose parameter is this record.
		const TeleportSystemEvent_t* record = static_cast<const TeleportSystemEvent_t*>(params);
		m_events.push_back(eventType);
		m_prevOrigins.push_back(record->prevOrigin);
		Vector elsewhere(999, 999, 999);
		// If this call were let through, the entity would end up at (999, 999, 999) and report
		// another event, so both the position and the event count would show it.
		notifier->Teleport(&elsewhere, nullptr, nullptr);
	}
	// Both lists grow together, one entry for each event heard.
	std::vector<int> m_events;
	std::vector<Vector> m_prevOrigins;
};
} // namespace
QV_ENTITY_FACTORY(test_teleport_watcher, CTeleportWatcher);

TEST_F(HierarchyTest, ParentingKeepsTheWorldPlacementExactly)
{
	CTestEntity* parent = Placed("parent", Vector(100, 0, 0), QAngle(0, 90, 0));
	CTestEntity* child = Placed("child", Vector(110, 5, 3), QAngle(10, 45, 0));
	// Copied, because the getter returns a reference into a cache that parenting rewrites.
	const Vector origin = child->GetAbsOrigin();
	const QAngle angles = child->GetAbsAngles();

	child->SetParent(parent);
	EXPECT_EQ(child->GetMoveParent(), parent);
	// Exact comparison is possible because SetParent puts the saved world values back instead of
	// recomposing them.
	EXPECT_EQ(child->GetAbsOrigin(), origin);
	EXPECT_EQ(child->GetAbsAngles(), angles);
	// The old world origin, in the space of a parent that faces +y.
	ExpectNear(child->GetLocalOrigin(), Vector(5, -10, 3));

	// A later recompute from the local placement lands on the same place.
	child->AddEFlags(EFLAG_DIRTY_ABSTRANSFORM);
	// The forced bit discards the saved values, so this checks the local placement: (5, -10, 3)
	// turned by 90 degrees is (10, 5, 3), and the parent's (100, 0, 0) brings it to (110, 5, 3).
	// The trip through the matrices needs a tolerance.
	ExpectNear(child->GetAbsOrigin(), origin);

	child->SetParent(nullptr);
	EXPECT_EQ(child->GetMoveParent(), nullptr);
	ExpectNear(child->GetAbsOrigin(), origin);
	// Without a parent the local origin has to equal the world one again.
	ExpectNear(child->GetLocalOrigin(), origin);
}

TEST_F(HierarchyTest, EveryAbsoluteReadFollowsTheChainThroughAnyDepth)
{
	// root -> a -> b -> leaf, each offset along its parent's x.
	CTestEntity* root = Placed("root", Vector(0, 0, 0));
	CTestEntity* chain[3];
	CTestEntity* parent = root;
	for (int i = 0; i < 3; ++i)
	{
		// World x is 10, 20 and 30, so after linking each one sits 10 units from its parent.
		chain[i] = Placed(("c" + std::to_string(i)).c_str(), Vector(10.0f * (i + 1), 0, 0));
		chain[i]->SetParent(parent);
		parent = chain[i];
	}
	CTestEntity* leaf = chain[2];
	ExpectNear(leaf->GetAbsOrigin(), Vector(30, 0, 0));

	root->SetAbsOrigin(Vector(0, 0, 50));
	// Looked at before any read of the leaf, which shows that the mark travels down all three
	// links by itself.
	EXPECT_TRUE(leaf->IsEFlagSet(EFLAG_DIRTY_ABSTRANSFORM));
	ExpectNear(leaf->GetAbsOrigin(), Vector(30, 0, 50));

	// Turning the root swings the whole chain; a child with zero local angles has its parent's exactly.
	root->SetAbsAngles(QAngle(0, 90, 0));
	// The offsets add up to 30 along x, and the turn by 90 degrees moves them onto y; the height
	// of 50 stays.
	ExpectNear(leaf->GetAbsOrigin(), Vector(0, 30, 50));
	EXPECT_EQ(leaf->GetAbsAngles(), root->GetAbsAngles());
	// The reads just above have cleared the bit.
	EXPECT_FALSE(leaf->IsEFlagSet(EFLAG_DIRTY_ABSTRANSFORM));

	// Moving a middle link moves only what hangs below it.
	chain[0]->SetLocalOrigin(Vector(20, 0, 0));
	// The first link now stands 20 from the root, so along the turned axis the second is at 20 +
	// 10 = 30 and the leaf at 40.
	ExpectNear(chain[1]->GetAbsOrigin(), Vector(0, 30, 50));
	ExpectNear(leaf->GetAbsOrigin(), Vector(0, 40, 50));
	ExpectNear(root->GetAbsOrigin(), Vector(0, 0, 50));
}

TEST_F(HierarchyTest, SelfParentingAndCyclesAreRefusedWithAWarning)
{
	CTestEntity* a = Placed("a", Vector(1, 0, 0));
	CTestEntity* b = Placed("b", Vector(2, 0, 0));
	CTestEntity* c = Placed("c", Vector(3, 0, 0));
	b->SetParent(a);
	c->SetParent(b);

	// Capturing begins after the valid links are made, so only the refused ones are looked at.
	qv::LogCapture log;
	a->SetParent(a);
	EXPECT_EQ(a->GetMoveParent(), nullptr);
	EXPECT_TRUE(log.Warnings().find("own ancestor") != std::string::npos) << log.Warnings();

	log.Clear();
	a->SetParent(c); // c hangs below a
	EXPECT_NE(log.Warnings(), "");
	EXPECT_EQ(a->GetMoveParent(), nullptr);
	// A refusal also clears the parent handle, not just the move link.
	EXPECT_FALSE(a->GetParent());
	// The links below a survive the refusal, so c still leads up through b to a.
	EXPECT_EQ(GetRootMoveParent(c), a);
	ExpectNear(c->GetAbsOrigin(), Vector(3, 0, 0));
}

TEST_F(HierarchyTest, ChildVelocityIsRotatedByTheParentAndAddedToIt)
{
	CTestEntity* parent = Placed("parent", Vector(0, 0, 0), QAngle(0, 90, 0));
	CTestEntity* child = Placed("child", Vector(10, 0, 0));
	child->SetParent(parent);
	parent->SetAbsVelocity(Vector(0, 0, 5));
	child->SetLocalVelocity(Vector(1, 0, 0)); // along the parent's forward, +y
	ExpectNear(child->GetAbsVelocity(), Vector(0, 1, 5));

	child->SetAbsVelocity(Vector(3, 0, 5));
	// The parent's (0, 0, 5) is taken off first, leaving (3, 0, 0); turned back by 90 degrees that
	// is (0, -3, 0).
	ExpectNear(child->GetLocalVelocity(), Vector(0, -3, 0));
	ExpectNear(child->GetAbsVelocity(), Vector(3, 0, 5));
}

TEST_F(HierarchyTest, ChangeBitsFollowTheirRules)
{
	CTestEntity* parent = Placed("parent", Vector(0, 0, 0));
	CTestEntity* child = Placed("child", Vector(5, 0, 0));
	child->SetParent(parent);
	// These reads settle the caches, so bits found later come from the change under test.
	parent->GetAbsVelocity();
	child->GetAbsOrigin();
	child->GetAbsVelocity();
	parent->RemoveEFlags(EFLAG_DIRTY_PVS_INFORMATION | EFLAG_DIRTY_ABSVELOCITY);
	child->RemoveEFlags(EFLAG_DIRTY_PVS_INFORMATION | EFLAG_DIRTY_ABSVELOCITY);

	// An angle change alone leaves the entity's own velocity and visibility bits alone; its
	// children get position and velocity too.
	parent->SetLocalAngles(QAngle(0, 30, 0));
	EXPECT_TRUE(parent->IsEFlagSet(EFLAG_DIRTY_ABSTRANSFORM));
	EXPECT_FALSE(parent->IsEFlagSet(EFLAG_DIRTY_ABSVELOCITY | EFLAG_DIRTY_PVS_INFORMATION));
	EXPECT_TRUE(child->IsEFlagSet(EFLAG_DIRTY_ABSTRANSFORM | EFLAG_DIRTY_ABSVELOCITY));
	EXPECT_TRUE(child->IsEFlagSet(EFLAG_DIRTY_PVS_INFORMATION));

	// Setting the current value marks nothing.
	const Vector at = child->GetAbsOrigin();
	child->RemoveEFlags(EFLAG_DIRTY_PVS_INFORMATION);
	// A marker value: a setter that did not return early would overwrite it with the current time.
	float simTime = child->m_flSimulationTime = -5.0f;
	// The value is the cached one bit for bit, so the setter's equality test holds.
	child->SetAbsOrigin(at);
	child->SetLocalOrigin(child->GetLocalOrigin());
	EXPECT_FALSE(child->IsEFlagSet(EFLAG_DIRTY_ABSTRANSFORM | EFLAG_DIRTY_PVS_INFORMATION));
	EXPECT_EQ(child->m_flSimulationTime, simTime);

	// Non-finite local values never enter the hierarchy.
	const float inf = std::numeric_limits<float>::infinity();
	child->SetLocalOrigin(Vector(inf, 0, 0));
	child->SetLocalAngles(QAngle(0, std::numeric_limits<float>::quiet_NaN(), 0));
	// Still the old place, so the infinite origin was dropped whole and did not reach the matrix.
	ExpectNear(child->GetAbsOrigin(), at);
	EXPECT_TRUE(std::isfinite(child->GetAbsAngles().y));
}

TEST_F(HierarchyTest, ChildListsKeepNewestFirstAndChildrenComeDepthFirst)
{
	CTestEntity* a = Placed("a", Vector(0, 0, 0));
	CTestEntity* b = Placed("b", Vector(1, 0, 0));
	CTestEntity* c = Placed("c", Vector(2, 0, 0));
	CTestEntity* d = Placed("d", Vector(3, 0, 0));
	CTestEntity* grandchild = Placed("g", Vector(4, 0, 0));
	// LinkChild is called directly, since only the order of the lists matters here and not the
	// placement.
	LinkChild(a, b);
	LinkChild(a, c);
	LinkChild(a, d);
	LinkChild(c, grandchild);
	EXPECT_EQ(a->FirstMoveChild(), d);
	EXPECT_EQ(d->NextMovePeer(), c);
	EXPECT_EQ(c->NextMovePeer(), b);

	// The list's count, with what it held before.
	CUtlVector<CBaseEntity*> list;
	list.AddToTail(a);
	// The entry already in the list counts too: 1 + 4 descendants = 5.
	EXPECT_EQ(GetAllChildren(a, list), 5);
	const CBaseEntity* expected[] = {a, d, c, grandchild, b};
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(list[i], expected[i]) << i;
	// b has no children, so nothing is added and the full size comes back.
	EXPECT_EQ(GetAllChildren(b, list), 5);
	// Null gives 0 even though the list still holds five entries.
	EXPECT_EQ(GetAllChildren(nullptr, list), 0);

	// Out of the middle: the other two stay linked in order.
	UnlinkChild(a, c);
	EXPECT_EQ(c->GetMoveParent(), nullptr);
	EXPECT_EQ(c->NextMovePeer(), nullptr);
	EXPECT_EQ(a->FirstMoveChild(), d);
	EXPECT_EQ(d->NextMovePeer(), b);
	EXPECT_EQ(b->NextMovePeer(), nullptr);
	UnlinkChild(a, c); // not a child any more: left alone
	EXPECT_EQ(d->NextMovePeer(), b);
}

TEST_F(HierarchyTest, TransferChildrenKeepsEveryChildWhereItWas)
{
	// The two parents differ in position, yaw and roll, so local values left in the old parent's
	// space would put the children somewhere else.
	CTestEntity* oldParent = Placed("old", Vector(0, 0, 0), QAngle(0, 45, 0));
	CTestEntity* newParent = Placed("new", Vector(50, 20, 0), QAngle(0, -90, 10));
	CTestEntity* c1 = Placed("c1", Vector(10, 0, 0), QAngle(0, 10, 0));
	CTestEntity* c2 = Placed("c2", Vector(0, 10, 5), QAngle(5, 0, 0));
	c1->SetParent(oldParent);
	c2->SetParent(oldParent);
	c1->SetAbsVelocity(Vector(1, 2, 3));
	const Vector o1 = c1->GetAbsOrigin(), o2 = c2->GetAbsOrigin();
	const QAngle a1 = c1->GetAbsAngles();

	TransferChildren(oldParent, newParent);
	EXPECT_EQ(oldParent->FirstMoveChild(), nullptr);
	EXPECT_EQ(c1->GetMoveParent(), newParent);
	EXPECT_EQ(c2->GetMoveParent(), newParent);
	ExpectNear(c1->GetAbsOrigin(), o1);
	ExpectNear(c2->GetAbsOrigin(), o2);
	// The angles are packed into vectors only to use the same comparison.
	ExpectNear(Vector(c1->GetAbsAngles().x, c1->GetAbsAngles().y, c1->GetAbsAngles().z), Vector(a1.x, a1.y, a1.z));
	// Until here the reads could be answered from caches the transfer had just written. Marking
	// them dirty makes the next reads rebuild from the new local values.
	c1->AddEFlags(EFLAG_DIRTY_ABSTRANSFORM | EFLAG_DIRTY_ABSVELOCITY);
	ExpectNear(c1->GetAbsOrigin(), o1);
	ExpectNear(c1->GetAbsVelocity(), Vector(1, 2, 3));
}

TEST_F(HierarchyTest, IsInWorldLimits)
{
	struct Case
	{
		// The cases sit just inside a limit or exactly on it, with both signs, since the limit
		// itself counts as outside.
		Vector origin, velocity;
		bool inside;
	} cases[] = {
		{Vector(16383.9f, 0, 0), Vector(0, 0, 0), true},   {Vector(16384.0f, 0, 0), Vector(0, 0, 0), false},
		{Vector(0, 0, -16384.0f), Vector(0, 0, 0), false}, {Vector(0, 0, 0), Vector(0, 1999.0f, 0), true},
		{Vector(0, 0, 0), Vector(0, -2000.0f, 0), false},
	};
	CTestEntity* e = CreateTestEntity("e");
	for (const Case& c : cases)
	{
		// One entity serves all cases, so origin and velocity are both set each time and nothing
		// carries over.
		e->SetAbsOrigin(c.origin);
		e->SetAbsVelocity(c.velocity);
		EXPECT_EQ(e->IsInWorld(), c.inside) << c.origin.x << " " << c.origin.z << " " << c.velocity.y;
	}
	CBaseEntity* logical = CreateEntityByName("test_logical");
	logical->SetAbsOrigin(Vector(99999, 0, 0));
	// Far past the 16384 limit, yet inside, because an entity without an edict is not measured at
	// all.
	EXPECT_TRUE(logical->IsInWorld());
}

TEST_F(HierarchyTest, TeleportMovesTheHierarchyAndIgnoresATeleportFromItsOwnCallbacks)
{
	CTestEntity* root = Placed("root", Vector(0, 0, 0));
	CTestEntity* child = Placed("child", Vector(10, 0, 0));
	child->SetParent(root);
	// Gives the solid flags a value that can be recognised when they are restored.
	root->AddSolidFlags(SOLIDF_TRIGGER);
	CTeleportWatcher* watcher = static_cast<CTeleportWatcher*>(CreateEntityByName("test_teleport_watcher"));
	g_pNotify->AddEntity(watcher, root);

	const Vector target(100, 0, 0);
	const Vector velocity(0, 0, 7);
	// Must not be zero, or the reset by the teleport would not show.
	root->SetBaseVelocity(Vector(1, 1, 1));
	root->Teleport(&target, nullptr, &velocity);

	ExpectNear(root->GetAbsOrigin(), target);
	// The child keeps its offset of 10 from the root: 100 + 10 = 110.
	ExpectNear(child->GetAbsOrigin(), Vector(110, 0, 0));
	EXPECT_EQ(root->GetAbsVelocity(), velocity);
	EXPECT_EQ(root->GetBaseVelocity(), Vector(0, 0, 0));
	EXPECT_TRUE(root->IsEffectActive(EFFECTF_NOINTERP));
	EXPECT_EQ(root->GetSolidFlags(), SOLIDF_TRIGGER); // restored after the move
	// Exactly one event: the watcher listens to the root only, and its own teleport call was
	// ignored. The assertion stops the test here because the next line reads the first entry.
	ASSERT_EQ(watcher->m_events, (std::vector<int>{NOTIFY_EVENT_TELEPORT}));
	ExpectNear(watcher->m_prevOrigins[0], Vector(0, 0, 0));

	// Outside a teleport the same entity moves again.
	g_pNotify->RemoveEntity(watcher, root);
	// Uses the velocity vector as a position, (0, 0, 7). The move works only if the first teleport
	// took the root off its list again.
	root->Teleport(&velocity, nullptr, nullptr);
	ExpectNear(root->GetAbsOrigin(), velocity);
}

TEST_F(HierarchyTest, AnglesThatAreNotFiniteAreNotTakenLocalOrAbsolute)
{
	CTestEntity* e = CreateTestEntity("e");
	// Gives the entity angles that can be told from zero, so a rejected value and a reset to zero
	// look different.
	e->SetAbsAngles(QAngle(0, 30, 0));
	// A map's angles past a float's range read as infinite: the entity keeps the angles it had.
	e->KeyValue("angles", "0 4999999999999999999999999999999999999999999999999999999 0");
	EXPECT_EQ(e->GetAbsAngles(), QAngle(0, 30, 0));
	// One bad component is enough: the yaw of 0 that comes with it is not taken either, and 30
	// stays.
	e->SetLocalAngles(QAngle(std::nanf(""), 0, 0));
	EXPECT_EQ(e->GetLocalAngles(), QAngle(0, 30, 0));
}
