// Client ragdolls under the host: built in the client's physics world from a
// model's collision text at the poses they are given, pushed by the killing
// blow, read back into bones, and refreshed once a frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "client/physics/ragdoll.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "client/physics/ragdoll_test_util.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_physics.h"
#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Starts as a client entity with no model; the fixture's Owner sets the model afterwards and
// TearDown releases the entity.
class CRagdollOwner : public C_BaseEntity
{
public:
	CRagdollOwner() { InitializeAsClientEntity(nullptr, 0); }
};

// More than the 24 elements of the largest ragdoll built here, so each element's bone index lies
// inside a Column pose.
constexpr int kBones = 32;

// Every bone straight above the last, 16 units apart, starting at base.
std::vector<Matrix3x4> Column(const Vector& base, float spacing = 16.0f)
{
	// Rotations stay identity and only origins differ: with base (0, 0, 100) and the default
	// spacing, bones 0, 1 and 2 sit at z 100, 116 and 132.
	std::vector<Matrix3x4> bones(kBones);
	for (int i = 0; i < kBones; ++i)
	{
		MatrixSetIdentity(bones[i]);
		MatrixSetColumn(base + Vector(0, 0, spacing * static_cast<float>(i)), 3, bones[i]);
	}
	return bones;
}

// Linear velocity only; the angular output is declined with a null pointer.
Vector Velocity(const IPhysicsObject* object)
{
	Vector velocity;
	object->GetVelocity(&velocity, nullptr);
	return velocity;
}

void ExpectNear(const Vector& a, const Vector& b, float tolerance, const std::string& what)
{
	EXPECT_NEAR(a.x, b.x, tolerance) << what;
	EXPECT_NEAR(a.y, b.y, tolerance) << what;
	EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Holds the owners and ragdolls that a test makes, so TearDown can take them apart in a fixed
// order, and puts back the engine globals, which tests overwrite to set the time and tick.
class ClientRagdoll : public ::testing::Test
{
protected:
	// Runs once, before the first fixture object is constructed, so the host and the test models
	// are in place before m_level is.
	static void SetUpTestSuite()
	{
		ClientTestHost();
		AddRagdollTestGame();
	}
	void SetUp() override { m_saved = *g_engineGlobals; }
	void TearDown() override
	{
		// Ragdolls are destroyed first, while their owners still exist. An owner's physics object
		// was element 0 of its ragdoll, so the pointer is cleared before the owner is released.
		for (auto& ragdoll : m_ragdolls)
			ragdoll.reset();
		for (CRagdollOwner* owner : m_owners)
		{
			owner->VPhysicsSetObject(nullptr);
			owner->Release();
		}
		*g_engineGlobals = m_saved;
	}
	CRagdollOwner* Owner(const char* model)
	{
		// The server's precache gives the model its index, as it would for a networked entity.
		ClientTestHost().Engine().PrecacheModel(model, true);
		// Stored before the model is set, so TearDown releases the owner even when SetModel fails.
		m_owners.push_back(new CRagdollOwner);
		EXPECT_TRUE(m_owners.back()->SetModel(model)) << model;
		return m_owners.back();
	}
	static const StudioHdr* Header(const C_BaseEntity* owner) { return modelinfo->GetStudiomodel(owner->GetModel()); }
	// Uses the now pose for placement as well, so elements start where they were built. The
	// fixture takes the result even when it is null, which leaves an empty pointer that TearDown
	// can reset without effect.
	CRagdoll* Make(CRagdollOwner* owner, const Vector& force, int forceBone, const std::vector<Matrix3x4>& before,
				   const std::vector<Matrix3x4>& now, float interval)
	{
		CRagdoll* ragdoll =
			NewRagdollFromBones(owner, Header(owner), force, forceBone, before.data(), now.data(), now.data(), interval);
		m_ragdolls.emplace_back(ragdoll);
		return ragdoll;
	}

	ClientLevel m_level{"damage_demo"};
	std::vector<CRagdollOwner*> m_owners;
	std::vector<std::unique_ptr<CRagdoll>> m_ragdolls;
	ClientGlobals m_saved;
};

// 24 solids is the last count accepted. With 25 the whole ragdoll is refused instead of being cut
// down to 24, and the owner is left without a physics object.
TEST_F(ClientRagdoll, BuildsOneElementPerSolidUpToTheLimit)
{
	struct Case
	{
		const char* model;
		int elements;
	} cases[] = {
		{"models/tests/ragdoll3.mdl", 3},
		{"models/tests/ragdoll24.mdl", 24},
		{"models/tests/ragdoll25.mdl", 0},
	};
	// At 4 units apart the 24 elements span 23 * 4 = 92 units, against 368 at the default spacing.
	const std::vector<Matrix3x4> bones = Column(Vector(0, 0, 100), 4.0f);
	for (const Case& c : cases)
	{
		// A new capture for each case, so a refusal logged for one model cannot be counted against
		// the next.
		qv::LogCapture log;
		CRagdollOwner* owner = Owner(c.model);
		CRagdoll* ragdoll = Make(owner, Vector(), -1, bones, bones, 0.1f);
		const bool refused = log.Text().find("Bad ragdoll for ") != std::string::npos;
		EXPECT_EQ(refused, c.elements == 0) << c.model << ": " << log.Text();
		if (c.elements == 0)
		{
			EXPECT_EQ(ragdoll, nullptr) << c.model;
			EXPECT_EQ(owner->VPhysicsGetObject(), nullptr) << c.model;
			continue;
		}
		ASSERT_NE(ragdoll, nullptr) << c.model;
		EXPECT_EQ(ragdoll->GetElementCount(), c.elements) << c.model;
		EXPECT_EQ(owner->VPhysicsGetObject(), ragdoll->GetElementObject(0)) << c.model;
		for (int i = 0; i < c.elements; ++i)
		{
			// The models are plain chains: element i moves bone i and hangs on element i - 1,
			// which gives the root a parent of -1.
			EXPECT_EQ(ragdoll->Body().boneIndex[i], i) << c.model;
			EXPECT_EQ(ragdoll->Body().list[i].parentIndex, i - 1) << c.model;
			EXPECT_TRUE(ragdoll->GetElementObject(i)->GetGameFlags() & 0x10) << c.model;
			EXPECT_EQ(ragdoll->GetElementObject(i)->GetGameData(), owner) << c.model;
		}
	}
}

// The expected velocity is the pose difference over the interval plus the blow. Along x that is 2
// / 0.1 = 20. Along y the struck element takes the full force over its own mass, 1000 / 20 = 50
// for the pelvis or 1000 / 10 = 100 for the chest. Each other element takes a part of the force in
// proportion to its mass out of 40, so its mass cancels and it gains 1000 / 40 = 25.
TEST_F(ClientRagdoll, KillingBlowAndAnimationSetTheStartingMotion)
{
	// Pieces of 20, 10 and 10; the poses move every bone 2 units along x.
	struct Case
	{
		const char* what;
		int forceBone;
		float interval;
		Vector expected[3];
		// Whether game flag 0x8 is expected; it goes on all three elements or on none, depending
		// on whether the force bone names an element.
		bool pushed;
	} cases[] = {
		{"no force bone: animation only", -1, 0.1f, {{20, 0, 0}, {20, 0, 0}, {20, 0, 0}}, false},
		{"force bone past the elements", 3, 0.1f, {{20, 0, 0}, {20, 0, 0}, {20, 0, 0}}, false},
		{"pelvis takes it all, others their share", 0, 0.1f, {{20, 50, 0}, {20, 25, 0}, {20, 25, 0}}, true},
		{"chest takes it all", 1, 0.1f, {{20, 25, 0}, {20, 100, 0}, {20, 25, 0}}, true},
		{"no interval: undivided difference", -1, 0.0f, {{2, 0, 0}, {2, 0, 0}, {2, 0, 0}}, false},
	};
	const std::vector<Matrix3x4> now = Column(Vector(0, 0, 100));
	const std::vector<Matrix3x4> before = Column(Vector(-2, 0, 100));
	for (const Case& c : cases)
	{
		// The same force is passed in every case, so the rows with no y velocity show that a force
		// bone outside the elements drops the blow entirely.
		CRagdoll* ragdoll = Make(Owner("models/tests/ragdoll3.mdl"), Vector(0, 1000, 0), c.forceBone, before, now,
								 c.interval);
		ASSERT_NE(ragdoll, nullptr) << c.what;
		ASSERT_EQ(ragdoll->GetElementCount(), 3);
		for (int i = 0; i < 3; ++i)
		{
			IPhysicsObject* object = ragdoll->GetElementObject(i);
			ExpectNear(Velocity(object), c.expected[i], 1e-3f, std::string(c.what) + ", element " + std::to_string(i));
			EXPECT_EQ((object->GetGameFlags() & 0x8) != 0, c.pushed) << c.what << ", element " << i;
		}
	}
}

// The build pose and the placement differ by 50 along x. An element found at x 50 therefore got
// there by placement, while the parent-space offsets still have to match the build pose.
TEST_F(ClientRagdoll, PlacesElementsAtTheGivenBonesAndReadsThemBackWithoutGaps)
{
	CRagdollOwner* owner = Owner("models/tests/ragdoll3.mdl");
	const std::vector<Matrix3x4> pose = Column(Vector(0, 0, 100));
	const std::vector<Matrix3x4> place = Column(Vector(50, 0, 100));
	CRagdoll* ragdoll =
		NewRagdollFromBones(owner, Header(owner), Vector(), -1, pose.data(), pose.data(), place.data(), 0.1f);
	// Handed to the fixture before the assertion, which would otherwise leave the test with the
	// ragdoll unowned.
	m_ragdolls.emplace_back(ragdoll);
	ASSERT_NE(ragdoll, nullptr);
	ExpectNear(ragdoll->GetRootOrigin(), Vector(50, 0, 100), 1e-3f, "root placed at the place bones");
	for (int i = 0; i < 3; ++i)
		ExpectNear(ragdoll->Body().list[i].originParentSpace, i ? Vector(0, 0, 16) : Vector(), 1e-3f, "bind pose");

	// The head drifts 3 units off its joint: its bone still sits where the chest holds it.
	Matrix3x4 head;
	// The matrix is read first so that the rotation is kept and only the origin changes, from (50,
	// 0, 132) to (53, 0, 132).
	ragdoll->GetElementObject(2)->GetPositionMatrix(&head);
	MatrixSetColumn(Vector(53, 0, 132), 3, head);
	ragdoll->GetElementObject(2)->SetPositionMatrix(head, true);
	// The output starts with its bones in other places, bone 0 at z 0 instead of 100, so a bone
	// that is not written fails the check.
	std::vector<Matrix3x4> bones = Column(Vector());
	bool simulated[kBones] = {};
	ragdoll->SetupSimulatedBones(owner, nullptr, 0, simulated, bones.data());
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_TRUE(simulated[i]) << i;
		Vector origin;
		MatrixGetColumn(bones[i], 3, origin);
		// For the head this expects (50, 0, 132): the chest's (50, 0, 116) plus the offset (0, 0,
		// 16), not the x of 53 that its object was moved to.
		ExpectNear(origin, Vector(50, 0, 100 + 16.0f * static_cast<float>(i)), 1e-3f,
				   "bone " + std::to_string(i));
	}
	// No element drives bone 3, so its flag has to stay as it was passed in.
	EXPECT_FALSE(simulated[3]);
}

// The clock is moved by hand, since curtime is the stamp that decides whether a refresh does any
// work.
TEST_F(ClientRagdoll, RefreshRunsOncePerFrameAndSwitchesBoundsWithSleep)
{
	CRagdollOwner* owner = Owner("models/tests/ragdoll3.mdl");
	const std::vector<Matrix3x4> pose = Column(Vector(0, 0, 100));
	CRagdoll* ragdoll = Make(owner, Vector(), -1, pose, pose, 0.1f);
	ASSERT_NE(ragdoll, nullptr);
	// Render bounds -8..8, -8..8, 0..48: half extents 8, 8, 24.
	const float r = Vector(8, 8, 24).Length();
	// The length is sqrt(64 + 64 + 576), about 26.53, and the cube reaches that far from the root
	// on each axis.
	EXPECT_NEAR(ragdoll->BoundingRadius(), r, 1e-3f);

	Vector mins, maxs;
	g_engineGlobals->curtime = 5.0f;
	ragdoll->RefreshRagdollState(nullptr);
	EXPECT_FALSE(ragdoll->IsSleeping());
	ragdoll->GetLocalBounds(mins, maxs);
	ExpectNear(mins, Vector(-r, -r, -r), 1e-3f, "moving: radius cube");
	ExpectNear(maxs, Vector(r, r, r), 1e-3f, "moving: radius cube");

	for (int i = 0; i < 3; ++i)
		ragdoll->GetElementObject(i)->Sleep();
	// curtime is still 5.0 here, so the sleeping objects go unnoticed until the clock reaches 5.1.
	ragdoll->RefreshRagdollState(nullptr);
	EXPECT_FALSE(ragdoll->IsSleeping()) << "a second refresh in the same frame does nothing";

	g_engineGlobals->curtime = 5.1f;
	ragdoll->RefreshRagdollState(nullptr);
	EXPECT_TRUE(ragdoll->IsSleeping());
	ragdoll->GetLocalBounds(mins, maxs);
	// Pelvis box -6..6 x -6..6 x -4..4 at 100; head box -4..4 x -4..4 x 0..8 at 132.
	ExpectNear(mins, Vector(-6, -6, -4), 1e-3f, "asleep: exact bounds");
	// Bounds are relative to the root at z 100: the pelvis bottom at 96 gives -4 and the head top
	// at 132 + 8 = 140 gives 40.
	ExpectNear(maxs, Vector(6, 6, 40), 1e-3f, "asleep: exact bounds");

	// One element awake is enough to make the whole ragdoll count as moving.
	ragdoll->GetElementObject(1)->Wake();
	g_engineGlobals->curtime = 5.2f;
	ragdoll->RefreshRagdollState(nullptr);
	EXPECT_FALSE(ragdoll->IsSleeping());
	ragdoll->GetLocalBounds(mins, maxs);
	ExpectNear(maxs, Vector(r, r, r), 1e-3f, "one awake: radius cube again");
}

TEST_F(ClientRagdoll, CollisionRulesComeFromTheModelOrTheDefault)
{
	struct Case
	{
		const char* model;
		bool pelvisChest, chestHead, pelvisHead;
	} cases[] = {
		// Without a block: every pair but each element with its parent.
		{"models/tests/ragdoll3.mdl", false, false, true},
		// A new set enables no pair: a block's pairs are the only ones that collide; pairs naming
		// elements outside the three are ignored.
		{"models/tests/ragdoll3_rules_pair.mdl", false, false, true},
		// Self-collision switched off before the pair: no pair at all.
		{"models/tests/ragdoll3_rules_self.mdl", false, false, false},
	};
	const std::vector<Matrix3x4> pose = Column(Vector(0, 0, 100));
	for (const Case& c : cases)
	{
		CRagdollOwner* owner = Owner(c.model);
		ASSERT_NE(Make(owner, Vector(), -1, pose, pose, 0.1f), nullptr) << c.model;
		// The set is found by model index, not by ragdoll, so each case uses a model of its own to
		// keep its rules apart.
		const IPhysicsCollisionSet* set =
			g_PhysicsEngine->FindCollisionSet(static_cast<unsigned int>(owner->GetModelIndex()));
		ASSERT_NE(set, nullptr) << c.model;
		// Elements 0, 1 and 2 are the pelvis, chest and head.
		EXPECT_EQ(set->ShouldCollide(0, 1), c.pelvisChest) << c.model;
		EXPECT_EQ(set->ShouldCollide(1, 2), c.chestHead) << c.model;
		EXPECT_EQ(set->ShouldCollide(0, 2), c.pelvisHead) << c.model;
	}
}

TEST_F(ClientRagdoll, RefreshMendsOnlyJointsThatAreReallyOpen)
{
	CRagdollOwner* owner = Owner("models/tests/ragdoll3.mdl");
	const std::vector<Matrix3x4> pose = Column(Vector(0, 0, 100));
	CRagdoll* ragdoll = Make(owner, Vector(), -1, pose, pose, 0.1f);
	ASSERT_NE(ragdoll, nullptr);
	// The chest 0.9 units off its joint: within the unit allowed, so nothing moves.
	Matrix3x4 chest;
	ragdoll->GetElementObject(1)->GetPositionMatrix(&chest);
	MatrixSetColumn(Vector(0.9f, 0, 116), 3, chest);
	ragdoll->GetElementObject(1)->SetPositionMatrix(chest, true);
	auto* group = static_cast<CHostConstraintGroup*>(ragdoll->Body().pGroup);
	// Raised by hand, so the refresh takes its mending path without the solver having to pull a
	// joint apart.
	group->m_errorState = true;
	cvar->FindVar("developer")->SetValueInt(2);
	qv::LogCapture log;
	// A new time stamp, without which the refresh could be skipped as already done.
	g_engineGlobals->curtime = 9.0f;
	ragdoll->RefreshRagdollState(nullptr);
	// Put back before the checks, so later tests do not run with the raised level.
	cvar->FindVar("developer")->SetValueInt(0);
	EXPECT_NE(log.Text().find("Ragdoll separation flags: 0003 ("), std::string::npos) << log.Text();
	// The refresh clears the error state even though it finds no joint far enough open to move.
	EXPECT_FALSE(group->IsInErrorState());
	Vector position;
	ragdoll->GetElementObject(1)->GetPosition(&position, nullptr);
	ExpectNear(position, Vector(0.9f, 0, 116), 1e-3f, "the chest stays where it was");
}

TEST_F(ClientRagdoll, AnimatedFrictionIsReadAtBuildAndAgainOnRequest)
{
	CRagdollOwner* owner = Owner("models/tests/ragdoll3_rules_pair.mdl");
	const std::vector<Matrix3x4> pose = Column(Vector(0, 0, 100));
	CRagdoll* ragdoll = Make(owner, Vector(), -1, pose, pose, 0.1f);
	ASSERT_NE(ragdoll, nullptr);
	// Joins the five settings into one string for a single comparison; std::to_string prints
	// floats with six decimals, hence 0.500000.
	auto settings = [](const ragdollbody_t& body)
	{
		return std::to_string(body.m_iAnimFrictionMin) + " " + std::to_string(body.m_iAnimFrictionMax) + " " +
			   std::to_string(body.m_flAnimFrictionTimeIn) + " " + std::to_string(body.m_flAnimFrictionTimeOut) + " " +
			   std::to_string(body.m_flAnimFrictionTimeHold);
	};
	const std::string expected = "2 40 0.500000 1.500000 3.000000";
	EXPECT_EQ(settings(ragdoll->Body()), expected);
	ragdollbody_t& body = ragdoll->Body();
	// Zeroed so that the expected values can only come back through a new read.
	body.m_iAnimFrictionMin = body.m_iAnimFrictionMax = 0;
	body.m_flAnimFrictionTimeIn = body.m_flAnimFrictionTimeOut = body.m_flAnimFrictionTimeHold = 0.0f;
	ReadRagdollAnimatedFriction(g_PhysicsEnvironment, body, -1);
	EXPECT_EQ(settings(body), "0 0 0.000000 0.000000 0.000000") << "no collide: nothing read";
	ReadRagdollAnimatedFriction(g_PhysicsEnvironment, body, owner->GetModelIndex());
	EXPECT_EQ(settings(body), expected);
}

// A joint that cannot be made costs only the joint: all three elements remain, each without a
// parent or constraint.
TEST_F(ClientRagdoll, JointsThatCannotBeMadeAreSkipped)
{
	CRagdollOwner* owner = Owner("models/tests/ragdoll3_badjoints.mdl");
	const std::vector<Matrix3x4> pose = Column(Vector(0, 0, 100));
	cvar->FindVar("developer")->SetValueInt(1);
	qv::LogCapture log;
	CRagdoll* ragdoll = Make(owner, Vector(), -1, pose, pose, 0.1f);
	cvar->FindVar("developer")->SetValueInt(0);
	ASSERT_NE(ragdoll, nullptr);
	ASSERT_EQ(ragdoll->GetElementCount(), 3);
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(ragdoll->Body().list[i].parentIndex, -1) << i;
		EXPECT_EQ(ragdoll->Body().list[i].pConstraint, nullptr) << i;
	}
	EXPECT_NE(log.Text().find("Bogus constraint on ragdoll "), std::string::npos) << log.Text();
}

TEST_F(ClientRagdoll, NewThisTickForgetsEarlierTicks)
{
	CRagdollOwner* first = Owner("models/tests/ragdoll3.mdl");
	CRagdollOwner* second = Owner("models/tests/ragdoll3.mdl");
	// Ticks are set by hand, and TearDown restores the real count.
	g_engineGlobals->tickcount = 40;
	RecordNewRagdoll(first);
	EXPECT_TRUE(IsRagdollNewThisTick(first));
	EXPECT_FALSE(IsRagdollNewThisTick(second));
	g_engineGlobals->tickcount = 41;
	RecordNewRagdoll(second);
	EXPECT_FALSE(IsRagdollNewThisTick(first));
	EXPECT_TRUE(IsRagdollNewThisTick(second));
	// Nothing is recorded on this tick, so the query itself has to notice that the tick has moved
	// on.
	g_engineGlobals->tickcount = 42;
	EXPECT_FALSE(IsRagdollNewThisTick(second));
}
} // namespace
