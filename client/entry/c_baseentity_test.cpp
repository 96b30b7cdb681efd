// The entity base: the update hooks, dormancy, the hierarchy's caches and links,
// and the think list's order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/engine_client.h"
#include "platform/testing/qv_testing.h"
#include "shared/entity/datadesc.h"

namespace
{
// Counts what reaches it of its parent's invalidations.
class CCounting : public C_BaseEntity
{
public:
	// A client entity with no model, so the hierarchy tests need no server data.
	CCounting() { InitializeAsClientEntity(nullptr, 0); }
	// Tests the flag bits directly instead of calling a getter, because a getter would refresh the
	// cache and hide what is being measured. The result is the set of raised bits, so a test can
	// ask for one or for both.
	int Dirty() const { return m_iEFlags & (EFLAG_DIRTY_ABSTRANSFORM | EFLAG_DIRTY_ABSVELOCITY); }
	void Clean()
	{
		// The returned values are dropped on purpose: reading a stale cache recomputes it and
		// clears its dirty bit. Call Clean before the step under test, or an earlier invalidation
		// is counted as a new one.
		GetAbsOrigin();
		GetAbsVelocity();
	}
};

// Positions pass through rotation matrices, where a sine or cosine of 90 degrees is not exact, so
// they are compared by distance.
bool Near(const Vector& a, const Vector& b) { return (a - b).Length() < 1e-3f; }
bool Near(const QAngle& a, const QAngle& b)
{
	for (int i = 0; i < 3; ++i)
	{
		// The difference is taken round the circle, so 359.999 and 0 count as equal.
		if (std::fabs(AngleDifference(a[i], b[i])) > 1e-2f)
			return false;
	}
	return true;
}

class EntityBase : public ::testing::Test
{
protected:
	// The tests allocate entities with new and never delete them. Releasing the list here keeps
	// them from reaching the next test.
	void TearDown() override { g_EntityList.ReleaseAllEntities(); }
};
} // namespace

TEST_F(EntityBase, TheSameOriginTwiceInvalidatesOnce)
{
	CCounting* parent = new CCounting;
	CCounting* child = new CCounting;
	child->SetParent(parent);
	child->Clean();
	parent->SetLocalOrigin(Vector(1, 2, 3));
	EXPECT_NE(child->Dirty(), 0);
	// Besides resetting the child, this brings the parent's own cache to (1, 2, 3), the stale
	// value expected further down.
	child->Clean();
	parent->SetLocalOrigin(Vector(1, 2, 3));
	EXPECT_EQ(child->Dirty(), 0);
	// With recomputation off, the stale cache is answered.
	C_BaseEntity::EnableAbsRecomputations(false);
	parent->SetLocalOrigin(Vector(9, 9, 9));
	EXPECT_TRUE(Near(parent->GetAbsOrigin(), Vector(1, 2, 3)));
	// The switch is static and so shared by all entities; left off, it would give later tests
	// stale positions too.
	C_BaseEntity::EnableAbsRecomputations(true);
	EXPECT_TRUE(Near(parent->GetAbsOrigin(), Vector(9, 9, 9)));
}

TEST_F(EntityBase, SetParentKeepsTheWorldPlacementAndZeroAnglesFollowTheParent)
{
	CCounting* parent = new CCounting;
	CCounting* child = new CCounting;
	parent->SetLocalOrigin(Vector(100, 0, 0));
	parent->SetLocalAngles(QAngle(0, 90, 0));
	child->SetLocalOrigin(Vector(100, 50, 10));
	child->SetLocalAngles(QAngle(0, 30, 0));
	child->SetParent(parent);
	EXPECT_TRUE(Near(child->GetAbsOrigin(), Vector(100, 50, 10)));
	EXPECT_TRUE(Near(child->GetAbsAngles(), QAngle(0, 30, 0)));
	// The world offset is (0, 50, 10). A yaw of 90 turns the parent's x axis onto world y, so in
	// the parent's space the same offset is (50, 0, 10).
	EXPECT_TRUE(Near(child->GetLocalOrigin(), Vector(50, 0, 10))) << "the parent's yaw turns the offset";

	child->SetLocalAngles(QAngle(0, 0, 0));
	// Exact equality, unlike the checks around it: with zero local angles the child must report
	// the parent's angles unchanged, with no rounding from a matrix round trip.
	EXPECT_EQ(child->GetAbsAngles(), parent->GetAbsAngles());

	parent->SetLocalOrigin(Vector(0, 0, 0));
	// The local offset (50, 0, 10) has not changed; turned by 90 degrees about a parent at the
	// origin it gives (0, 50, 10).
	EXPECT_TRUE(Near(child->GetAbsOrigin(), Vector(0, 50, 10)));

	// Turning the parent moves the child and invalidates its velocity too.
	child->Clean();
	parent->SetLocalAngles(QAngle(0, 0, 0));
	EXPECT_EQ(child->Dirty(), EFLAG_DIRTY_ABSTRANSFORM | EFLAG_DIRTY_ABSVELOCITY);
}

TEST_F(EntityBase, AnAnimationChangeReachesOnlyAttachedOrFollowingChildren)
{
	CCounting* parent = new CCounting;
	CCounting* loose = new CCounting;
	CCounting* attached = new CCounting;
	CCounting* following = new CCounting;
	loose->SetParent(parent);
	// The second argument is the attachment, and it is all that separates this child from the
	// loose one.
	attached->SetParent(parent, 1);
	following->SetParent(parent);
	following->AddEffects(EFFECTF_BONEMERGE);
	// Whatever the set-up left dirty is cleared first, so the bits seen afterwards come from the
	// animation change alone.
	for (CCounting* c : {loose, attached, following})
		c->Clean();
	parent->InvalidatePhysicsRecursive(ANIMATION_CHANGED);
	EXPECT_EQ(loose->Dirty(), 0);
	EXPECT_NE(attached->Dirty(), 0);
	EXPECT_NE(following->Dirty(), 0);
}

TEST_F(EntityBase, AParentChainThatComesBackIsRefused)
{
	CCounting* a = new CCounting;
	CCounting* b = new CCounting;
	CCounting* c = new CCounting;
	// Builds the chain a, b, c from the top down; putting a under c would then close it into a
	// ring.
	b->ApplyNetworkParent(a);
	c->ApplyNetworkParent(b);
	qv::LogCapture log;
	a->ApplyNetworkParent(c);
	EXPECT_EQ(a->GetMoveParent(), nullptr);
	EXPECT_TRUE(log.Contains("would be its own ancestor"));
	a->SetParent(a);
	EXPECT_EQ(a->GetMoveParent(), nullptr);
	// The refused calls must leave the existing links alone, so c still finds a at the top.
	EXPECT_EQ(c->GetTopMoveParent(), a);
	a->SetLocalOrigin(Vector(1, 0, 0)); // an endless walk would hang here
	EXPECT_TRUE(Near(c->GetAbsOrigin(), Vector(1, 0, 0)));
	// The count is static and covers more than this test's entities, so only the difference is
	// checked. The root a has no parent and does not figure in it.
	const int parented = C_BaseEntity::ParentedCount();
	b->UnlinkFromHierarchy();
	EXPECT_EQ(C_BaseEntity::ParentedCount(), parented - 2) << "b and its child leave the parented list";
}

TEST_F(EntityBase, RagdollsTakeTheNetworkOriginOnlyWhenCreated)
{
	C_BaseEntity* entity = new C_BaseEntity;
	entity->Init(30, -1);
	// Set before the first update, since PostDataUpdate decides by it whether the network origin
	// is taken.
	entity->m_nRenderFX = kDrawFxRagdoll;
	entity->m_vecNetworkOrigin = Vector(1, 2, 3);
	entity->PostDataUpdate(UPDATE_KIND_CREATED);
	EXPECT_EQ(entity->GetLocalOrigin(), Vector(1, 2, 3));
	entity->m_vecNetworkOrigin = Vector(7, 8, 9);
	entity->PostDataUpdate(UPDATE_KIND_CHANGED);
	EXPECT_EQ(entity->GetLocalOrigin(), Vector(1, 2, 3));
}

TEST_F(EntityBase, OnlyTheChangedTimeLatchesItsVariables)
{
	class CTwoKinds final : public C_BaseEntity
	{
	public:
		CTwoKinds()
		{
			// Ties the cycle to the animation time, while the origin's history follows the
			// simulation time. The interpolated member is already constructed when its address is
			// registered here.
			RegisterInterpVar(&m_flCycle, &m_iv_flCycle, LATCH_ANIMATION_VAR);
			Init(31, -1);
		}
		float m_flCycle = 0.0f;
		CInterpolatedVar<float> m_iv_flCycle{"m_iv_flCycle"};
	};
	CTwoKinds* entity = new CTwoKinds;
	entity->PostDataUpdate(UPDATE_KIND_CREATED);
	// Taken after the creation update, which may itself add samples, so that later checks count
	// only what each update adds.
	const int cycles = entity->m_iv_flCycle.HistoryCount();
	const int origins = entity->OriginHistory().HistoryCount();

	// Each update is a bracket of PreDataUpdate, new field values and PostDataUpdate. Only one of
	// the two times moves inside each bracket, so exactly one history may grow.
	entity->PreDataUpdate(UPDATE_KIND_CHANGED);
	entity->m_flSimulationTime = 5.0f;
	entity->PostDataUpdate(UPDATE_KIND_CHANGED);
	EXPECT_EQ(entity->m_iv_flCycle.HistoryCount(), cycles);
	EXPECT_EQ(entity->OriginHistory().HistoryCount(), origins + 1);
	// Sample 0 is the newest one, and it carries the simulation time just set.
	EXPECT_FLOAT_EQ(entity->OriginHistory().SampleTime(0), 5.0f);

	entity->PreDataUpdate(UPDATE_KIND_CHANGED);
	entity->m_flAnimTime = 6.0f;
	entity->PostDataUpdate(UPDATE_KIND_CHANGED);
	EXPECT_EQ(entity->m_iv_flCycle.HistoryCount(), cycles + 1);
	EXPECT_EQ(entity->OriginHistory().HistoryCount(), origins + 1);
}

TEST_F(EntityBase, NetworkedEntitiesAreDormantUntilSentAndClientOnlyOnesNever)
{
	C_BaseEntity* networked = new C_BaseEntity;
	networked->Init(40, -1);
	EXPECT_TRUE(networked->IsDormant());
	networked->NotifyShouldTransmit(TRANSMIT_CHANGE_START);
	EXPECT_FALSE(networked->IsDormant());
	networked->NotifyShouldTransmit(TRANSMIT_CHANGE_END);
	EXPECT_TRUE(networked->IsDormant());
	C_BaseEntity* own = new C_BaseEntity;
	own->InitializeAsClientEntity(nullptr, 0);
	EXPECT_FALSE(own->IsDormant());
	own->NotifyShouldTransmit(TRANSMIT_CHANGE_END);
	EXPECT_FALSE(own->IsDormant()) << "an entity of the client's own ignores transmission";
}

namespace
{
// Names in the order they thought. It outlives a single test, so it is cleared before each pass
// that is checked.
std::vector<std::string> g_thinks;

class CThinker final : public C_BaseEntity
{
public:
	// With the default rethink the thinker runs once and does not schedule itself again.
	CThinker(const char* name, float rethink = CLIENT_THINK_REMOVE) : m_name(name), m_rethink(rethink)
	{
		InitializeAsClientEntity(nullptr, 0);
	}
	void ClientThink() override
	{
		g_thinks.push_back(m_name);
		if (m_rethink != CLIENT_THINK_REMOVE)
		{
			SetNextClientThink(m_rethink);
			// Read back at once, while the pass is still running, to show that the time just set
			// is not yet visible.
			m_seenDuringPass = ClientThinkList()->NextThinkTime(GetThinkHandle());
		}
	}
	std::string m_name;
	float m_rethink;
	float m_seenDuringPass = 0.0f;
};
} // namespace

TEST_F(EntityBase, AParentThinksBeforeItsChildAndTimesSetInsideApplyAfterThePass)
{
	g_thinks.clear();
	// The child is created first and scheduled first, so neither order could produce the expected
	// result; only the hierarchy can.
	CThinker* child = new CThinker("child");
	CThinker* parent = new CThinker("parent", 100.0f);
	CThinker* grandparent = new CThinker("grandparent");
	child->SetParent(parent);
	parent->SetParent(grandparent);
	// ALWAYS keeps the child due in the second pass as well, without another call.
	child->SetNextClientThink(CLIENT_THINK_ALWAYS);
	parent->SetNextClientThink(0.0f);
	grandparent->SetNextClientThink(0.0f);
	ClientThinkList()->RunDueThinks();
	EXPECT_EQ(g_thinks, (std::vector<std::string>{"grandparent", "parent", "child"}));
	EXPECT_EQ(parent->m_seenDuringPass, CLIENT_THINK_NEVER) << "the new time waits for the pass to end";
	EXPECT_EQ(ClientThinkList()->NextThinkTime(parent->GetThinkHandle()), 100.0f);
	EXPECT_EQ(ClientThinkList()->NextThinkTime(grandparent->GetThinkHandle()), CLIENT_THINK_NEVER);

	// A parent that is not due: the child still thinks after its due grandparent.
	g_thinks.clear();
	// The parent now waits for time 100, so the ordering has to look past it to the grandparent.
	grandparent->SetNextClientThink(0.0f);
	ClientThinkList()->RunDueThinks();
	EXPECT_EQ(g_thinks, (std::vector<std::string>{"grandparent", "child"}));

	// The three scheduled thinkers hold one entry each, the grandparent's included although its
	// time is now NEVER. The fourth never gets one, so its release must not change the count.
	const int entries = ClientThinkList()->Count();
	new CThinker("never scheduled");
	g_EntityList.ReleaseAllEntities();
	EXPECT_EQ(ClientThinkList()->Count(), entries - 3) << "released entities leave the list";
}

TEST_F(EntityBase, AThinkFunctionRunsThroughItsMemberPointer)
{
	class CCounter final : public C_BaseEntity
	{
	public:
		void Count() { ++m_count; }
		int m_count = 0;
	};
	CCounter counter;
	// With no function set this call must do nothing; the final count of 2 comes from the two
	// calls after SetThink.
	counter.Think();
	counter.SetThink(&CCounter::Count);
	counter.Think();
	counter.Think();
	EXPECT_EQ(counter.m_count, 2);
	counter.SetThink(nullptr);
	counter.Think();
	EXPECT_EQ(counter.m_count, 2);
}

TEST_F(EntityBase, AClearedEntityLastThoughtAtTheTickItWasMadeAndFadesItsCorpse)
{
	ClientGlobals globals;
	globals.tickcount = 321;
	// Swapped in before the entity exists, because its constructor reads the tick count. The inner
	// block destroys the entity before the old pointer returns, and the pointer must be restored
	// since globals is a local.
	ClientGlobals* const saved = std::exchange(g_engineGlobals, &globals);
	{
		C_BaseEntity entity;
		// Index -1 stands for the main think rather than a named context.
		EXPECT_EQ(entity.GetLastThinkTick(-1), 321);
		EXPECT_EQ(entity.GetNextThinkTick(-1), -1);
		EXPECT_TRUE(entity.ShouldFadeCorpse());
		EXPECT_FALSE(entity.OnClicked());
		EXPECT_FALSE(entity.IsPlayerSimulated());
		EXPECT_FLOAT_EQ(entity.GetAttackDamageScale(nullptr), 1.0f);
	}
	g_engineGlobals = saved;
}

TEST_F(EntityBase, TheDescriptionTablesListTheirFieldsInOrder)
{
	C_BaseEntity entity;
	EXPECT_STREQ(entity.GetClassname(), "C_BaseEntity") << "no map class for it: its run-time name";
	datadesc_t* prediction = entity.GetPredictionDescMap();
	// An assertion rather than an expectation, so that a shorter table ends the test before the
	// fixed indexes below read past its end.
	ASSERT_EQ(prediction->dataNumFields, 29);
	EXPECT_STREQ(prediction->dataClassName, "C_BaseEntity");
	EXPECT_STREQ(prediction->dataDesc[0].fieldName, "m_Collision");
	EXPECT_EQ(prediction->dataDesc[0].fieldType, FIELD_EMBEDDED);
	EXPECT_STREQ(prediction->dataDesc[9].fieldName, "m_nModelIndex");
	// 0x900 is FDESC_MODELINDEX, 0x800, together with the bit 0x100.
	EXPECT_EQ(prediction->dataDesc[9].flags, 0x900);
	EXPECT_FLOAT_EQ(prediction->dataDesc[14].fieldTolerance, 0.125f);
	EXPECT_STREQ(prediction->dataDesc[28].fieldName, "m_flProxyRandomValue");
	datadesc_t* save = entity.GetDataDescMap();
	ASSERT_EQ(save->dataNumFields, 5);
	EXPECT_EQ(save->dataDesc[1].fieldType, FIELD_POSITION_VECTOR);
	// fieldSize counts elements, not bytes, so this entry is an array of 12.
	EXPECT_EQ(save->dataDesc[3].fieldSize, 12);
	for (int i = 0; i < save->dataNumFields; ++i)
		EXPECT_EQ(save->dataDesc[i].flags, FDESC_SAVE) << i;
}

TEST_F(EntityBase, FollowingAttachesWithNoOffsetAndTheVectorsComeFromTheTransform)
{
	CCounting* leader = new CCounting;
	CCounting* follower = new CCounting;
	leader->SetLocalOrigin(Vector(10, 20, 30));
	leader->SetLocalAngles(QAngle(0, 90, 0));
	// Starts away from the leader, so the matching position below can only come from attaching.
	follower->SetLocalOrigin(Vector(-5, 0, 0));
	follower->StartFollowing(leader, true);
	EXPECT_TRUE(follower->IsFollowingEntity());
	EXPECT_EQ(follower->GetFollowedEntity(), leader);
	EXPECT_TRUE(Near(follower->GetAbsOrigin(), Vector(10, 20, 30)));
	EXPECT_NE(follower->CollisionProp()->m_usSolidFlags & SOLIDF_NOT_SOLID, 0);

	Vector forward, right, up;
	follower->GetVectors(&forward, &right, &up);
	// Yaw 90 turns forward from x to y and left from y to negative x; right, the opposite of left,
	// is therefore positive x.
	EXPECT_TRUE(Near(forward, Vector(0, 1, 0)));
	EXPECT_TRUE(Near(right, Vector(1, 0, 0))) << "right is the negated left column";
	EXPECT_TRUE(Near(up, Vector(0, 0, 1)));
	Vector world;
	follower->ParentSpacePointToWorld(Vector(1, 0, 0), world);
	// One unit along the leader's forward axis, world y, added to (10, 20, 30).
	EXPECT_TRUE(Near(world, Vector(10, 21, 30)));

	follower->StopFollowing();
	EXPECT_EQ(follower->GetMoveParent(), nullptr);
	EXPECT_FALSE(follower->IsEffectActive(EFFECTF_BONEMERGE));
	EXPECT_EQ(follower->CollisionProp()->m_usSolidFlags & SOLIDF_NOT_SOLID, 0);
	EXPECT_TRUE(Near(follower->GetAbsOrigin(), Vector(10, 20, 30))) << "it stays where it was";
	// Adding nothing must not invalidate the velocity cache.
	follower->AddVelocity(Vector(0, 0, 0));
	EXPECT_EQ(follower->Dirty() & EFLAG_DIRTY_ABSVELOCITY, 0);
	follower->AddVelocity(Vector(1, 2, 3));
	EXPECT_EQ(follower->GetAbsVelocity(), Vector(1, 2, 3));
}
