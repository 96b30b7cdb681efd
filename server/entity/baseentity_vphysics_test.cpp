/*
 * Runs the binding between entities and their physics objects through creation, read back,
 * impulses, overlap tests and pusher updates. Two kinds of object serve: a fake whose placement
 * the test dictates, for values a simulation would not give on demand, and the host's own objects,
 * for shapes, velocities and contacts. Most tests build their entities with BoxEntity, so the
 * expected numbers follow from one box of 16 units a side. Several tests reuse an entity from step
 * to step, so the order of their checks matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/engine/physics_engine.h"
#include "platform/host/world/host_physics.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/hierarchy.h"
#include "server/entry/createentity.h"
#include "server/physics/physics_hook.h"
#include "shared/physics/entity_links.h"
#include "server/physics/physics_pushrecord.h"

namespace
{
class VPhysicsBindingTest : public EntityLevelTest
{
};

// A physics object that reports whatever placement the test gives it.
class CFakePhysicsObject final : public IPhysicsObject
{
public:
	Vector position;
	QAngle angles;
	bool asleep = false;
	Vector shadowTarget;
	QAngle shadowAngles;
	// Starts below zero, so an object whose shadow was never updated differs from one updated with
	// a time of 0.
	float shadowTime = -1.0f;

	bool IsStatic() const override { return false; }
	bool IsAsleep() const override { return asleep; }
	bool IsTrigger() const override { return false; }
	void BecomeTrigger() override {}
	void RemoveTrigger() override {}
	bool IsFluid() const override { return false; }
	bool IsMoveable() const override { return true; }
	bool IsCollisionEnabled() const override { return true; }
	bool IsGravityEnabled() const override { return true; }
	bool IsHinged() const override { return false; }
	void BecomeHinged(int) override {}
	void SetDragCoefficient(const float*, const float*) override {}
	void SetShadowPhysicallyControlled(bool) override {}
	bool IsShadowPhysicallyControlled() const override { return false; }
	void RemoveHinged() override {}
	bool IsMotionEnabled() const override { return true; }
	void EnableCollisions(bool) override {}
	void EnableGravity(bool) override {}
	void EnableDrag(bool) override {}
	void EnableMotion(bool) override {}
	void SetGameData(void*) override {}
	// No owner is reported, so code that looks up an entity through this object finds none.
	void* GetGameData() const override { return nullptr; }
	void SetGameFlags(uint16_t) override {}
	uint16_t GetGameFlags() const override { return 0; }
	void SetGameIndex(uint16_t) override {}
	uint16_t GetGameIndex() const override { return 0; }
	void SetCallbackFlags(uint16_t) override {}
	uint16_t GetCallbackFlags() const override { return 0; }
	void Wake() override {}
	void Sleep() override {}
	void RecheckCollisionFilter() override {}
	void RecheckContactPoints() override {}
	void SetMass(float) override {}
	float GetMass() const override { return 1.0f; }
	float GetInvMass() const override { return 1.0f; }
	Vector GetInertia() const override { return Vector(1, 1, 1); }
	Vector GetInvInertia() const override { return Vector(1, 1, 1); }
	void SetInertia(const Vector&) override {}
	void SetDamping(const float*, const float*) override {}
	void GetDamping(float*, float*) const override {}
	int GetMaterialIndex() const override { return 0; }
	void SetMaterialIndex(int) override {}
	unsigned int GetContents() const override { return 1; }
	void SetContents(unsigned int) override {}
	float GetSphereRadius() const override { return 0.0f; }
	float CalculateLinearDrag(const Vector&) const override { return 0.0f; }
	float CalculateAngularDrag(const Vector&) const override { return 0.0f; }
	const PhysicsShape* GetCollide() const override { return nullptr; }
	const char* GetName() const override { return "fake"; }
	void SetPosition(const Vector&, const QAngle&, bool) override {}
	void SetPositionMatrix(const Matrix3x4&, bool) override {}
	// Hands out the placement unchecked, NaN and infinity included, which is what the read back
	// test relies on. Both pointers must be valid, as they are in VPhysicsUpdate.
	void GetPosition(Vector* worldPosition, QAngle* outAngles) const override
	{
		*worldPosition = position;
		*outAngles = angles;
	}
	void GetPositionMatrix(Matrix3x4*) const override {}
	void SetVelocity(const Vector*, const Vector*) override {}
	void AddVelocity(const Vector*, const Vector*) override {}
	void GetVelocity(Vector*, Vector*) const override {}
	void GetVelocityAtPoint(const Vector&, Vector*) const override {}
	void GetImplicitVelocity(Vector*, Vector*) const override {}
	void LocalToWorld(Vector*, const Vector&) const override {}
	void WorldToLocal(Vector*, const Vector&) const override {}
	void LocalToWorldVector(Vector*, const Vector&) const override {}
	void WorldToLocalVector(Vector*, const Vector&) const override {}
	void ApplyForceCenter(const Vector&) override {}
	void ApplyForceOffset(const Vector&, const Vector&) override {}
	void ApplyTorqueCenter(const Vector&) override {}
	void SetShadow(float, float, bool, bool) override {}
	// Keeps the last target given, and does not copy it to position: a later read back still
	// returns what the test set.
	void UpdateShadow(const Vector& target, const QAngle& targetAngles, bool, float timeOffset) override
	{
		shadowTarget = target;
		shadowAngles = targetAngles;
		shadowTime = timeOffset;
	}
	// Answering 0 makes VPhysicsUpdatePusher skip its whole lag and blocking part, so a pusher
	// with this object only gets its times updated and its MoveDone run.
	int GetShadowPosition(Vector*, QAngle*) const override { return 0; }
	float GetShadowDrivingSpeed() const override { return 0.0f; }
	void StepUpShadow(float) override {}
	void RemoveShadowController() override {}
	void SetShadowCatchUpDistance(float) override {}
	float SteerShadow(const physshadowsteer_t&, float, float) override { return 0.0f; }
	bool GetContactPoint(Vector*, IPhysicsObject**) const override { return false; }
	// With null here FindPhysicsBlocker returns null before it walks any contact.
	IPhysicsContactWalk* CreateFrictionSnapshot() override { return nullptr; }
	void DestroyFrictionSnapshot(IPhysicsContactWalk*) override {}
	void OutputDebugInfo() const override {}
};

// For positions that went through a parent's transform, where rounding rules out an exact
// comparison.
void ExpectNear(const Vector& a, const Vector& b, float tolerance = 1e-3f)
{
	EXPECT_NEAR(a.x, b.x, tolerance);
	EXPECT_NEAR(a.y, b.y, tolerance);
	EXPECT_NEAR(a.z, b.z, tolerance);
}

// The box reaches 8 units to each side of the origin and from 0 to 16 in height. Two such boxes at
// the same height therefore overlap along x when their origins are less than 16 apart.
CTestEntity* BoxEntity(const char* name, const Vector& origin, int solid = SHAPE_BBOX)
{
	CTestEntity* e = CreateTestEntity(name);
	e->SetSolid(solid);
	e->SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 16));
	e->SetAbsOrigin(origin);
	return e;
}

// Gives access to the contact list that only the host's class has; the result is null for any
// other object, such as the fake.
CHostPhysicsObject* HostObject(IPhysicsObject* object) { return dynamic_cast<CHostPhysicsObject*>(object); }
} // namespace

TEST_F(VPhysicsBindingTest, NonFiniteValuesFromThePhysicsObjectAreReportedAndNeverApplied)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	CTestEntity* e = BoxEntity("e", Vector(1, 2, 3));
	// Placed 10 units above its parent, an offset the last check of this test looks for again.
	CTestEntity* child = BoxEntity("child", Vector(1, 2, 13));
	child->SetParent(e);
	e->SetMoveType(MOVETYPE_VPHYSICS);
	CFakePhysicsObject fake;

	// The rows run in order on one entity, so a refused origin leaves the value of the row before:
	// rows three and four expect (11, 20, 30) from row two. Row two also shows that a single NaN
	// angle clears the valid yaw of 90.
	struct Case
	{
		Vector position;
		QAngle angles;
		Vector expectOrigin;
		QAngle expectAngles;
		int warnings;
	} cases[] = {
		{Vector(10, 20, 30), QAngle(0, 90, 0), Vector(10, 20, 30), QAngle(0, 90, 0), 0},
		{Vector(11, 20, 30), QAngle(0, 90, nan), Vector(11, 20, 30), QAngle(0, 0, 0), 1},
		{Vector(inf, 0, 0), QAngle(0, 45, 0), Vector(11, 20, 30), QAngle(0, 45, 0), 1},
		{Vector(0, nan, 0), QAngle(-inf, 0, 0), Vector(11, 20, 30), QAngle(0, 0, 0), 2},
	};
	for (const Case& c : cases)
	{
		fake.position = c.position;
		fake.angles = c.angles;
		// A new capture for each row, so the text holds only what that one update printed.
		qv::LogCapture log;
		e->VPhysicsUpdate(&fake);
		std::string expected;
		// Origin and angles are reported separately, so the last row, where both are bad, expects
		// the line twice.
		for (int i = 0; i < c.warnings; ++i)
			expected += "Infinite values from vphysics!\n";
		EXPECT_EQ(log.Text(), expected);
		EXPECT_EQ(e->GetAbsOrigin(), c.expectOrigin);
		EXPECT_EQ(e->GetAbsAngles(), c.expectAngles);
		// The child follows, and its shadow is driven (it is not physics-driven).
		const Vector childOrigin = child->GetAbsOrigin();
		EXPECT_TRUE(std::isfinite(childOrigin.x) && std::isfinite(childOrigin.y) && std::isfinite(childOrigin.z));
	}
	// The last row left the parent at (11, 20, 30) with zero angles, so the child must be straight
	// above it again, 10 units up, after all the turns in between.
	ExpectNear(child->GetAbsOrigin(), Vector(11, 20, 40));
}

TEST_F(VPhysicsBindingTest, VPhysicsUpdateTouchesTriggersAndSettlesTheCollisionGroup)
{
	CTestEntity* e = BoxEntity("e", Vector(0, 0, 0));
	e->SetMoveType(MOVETYPE_VPHYSICS);
	e->SetCollisionGroup(3);
	CFakePhysicsObject fake;
	fake.position = Vector(5, 0, 0);
	// The stamp is compared with its value before the update, since setting up the entity may
	// already have changed it.
	const int stamp = e->touchStamp;
	e->VPhysicsUpdate(&fake);
	EXPECT_EQ(e->touchStamp, stamp + 1);
	EXPECT_TRUE(e->IsEFlagSet(EFLAG_CHECK_UNTOUCH));
	// The object is still awake, so the group must stay; only the second update, with the object
	// asleep, may change it.
	EXPECT_EQ(e->GetCollisionGroup(), 3);
	fake.asleep = true;
	e->VPhysicsUpdate(&fake);
	EXPECT_EQ(e->GetCollisionGroup(), 1);

	// Other move types ignore the object.
	e->SetMoveType(MOVETYPE_NONE);
	fake.position = Vector(50, 0, 0);
	e->VPhysicsUpdate(&fake);
	// Still the origin of the earlier updates: the fake's new position at 50 was never read.
	EXPECT_EQ(e->GetAbsOrigin(), Vector(5, 0, 0));
}

TEST_F(VPhysicsBindingTest, CreationForms)
{
	ASSERT_NE(physenv, nullptr);
	// A shadow box is shrunk a little on every side and follows the entity.
	CTestEntity* box = BoxEntity("box", Vector(10, 0, 0));
	// Both flags false: physics may neither move nor turn the object itself, it only follows the
	// entity.
	IPhysicsObject* shadow = box->VPhysicsInitShadow(false, false);
	ASSERT_NE(shadow, nullptr);
	EXPECT_EQ(box->VPhysicsGetObject(), shadow);
	// The shrink applies to the bottom as well, so the lower z is 0.21875 and not 0. These
	// fractions are exact in binary, which allows EXPECT_EQ on floats.
	EXPECT_EQ(shadow->GetCollide()->mins, Vector(-8 + 0.21875f, -8 + 0.21875f, 0.21875f));
	EXPECT_EQ(shadow->GetCollide()->maxs, Vector(8 - 0.21875f, 8 - 0.21875f, 16 - 0.21875f));
	Vector target;
	QAngle targetAngles;
	EXPECT_TRUE(shadow->GetShadowPosition(&target, &targetAngles));
	// The target was already set during creation by the first UpdateShadow call, with no later
	// update needed.
	EXPECT_EQ(target, Vector(10, 0, 0));
	EXPECT_FALSE(shadow->IsStatic());

	// Static: a parented entity gets a shadow instead, an unparented box a static object.
	CTestEntity* parent = BoxEntity("parent", Vector(0, 0, 0));
	CTestEntity* fixed = BoxEntity("fixed", Vector(0, 0, 50));
	fixed->SetParent(parent);
	IPhysicsObject* parented = fixed->VPhysicsInitStatic();
	ASSERT_NE(parented, nullptr);
	// Not static, and with a shadow position to report: together these show that
	// VPhysicsInitStatic took its branch for parented entities.
	EXPECT_FALSE(parented->IsStatic());
	EXPECT_TRUE(parented->GetShadowPosition(nullptr, nullptr));
	IPhysicsObject* unparented = parent->VPhysicsInitStatic();
	ASSERT_NE(unparented, nullptr);
	EXPECT_TRUE(unparented->IsStatic());

	// Normal with solid type none drops the old object and answers null; so does a model
	// without collision data, after the solid settings were applied.
	EXPECT_EQ(box->VPhysicsInitNormal(SHAPE_NONE, 0, false), nullptr);
	// The shadow made above is gone as well, because the setup step destroys it before the solid
	// type is looked at.
	EXPECT_EQ(box->VPhysicsGetObject(), nullptr);
	EXPECT_EQ(box->VPhysicsInitNormal(SHAPE_VPHYSICS, SOLIDF_TRIGGER, false), nullptr);
	// The call failed at the model, yet both settings hold, since they are applied ahead of it.
	EXPECT_EQ(box->GetSolid(), SHAPE_VPHYSICS);
	EXPECT_EQ(box->GetSolidFlags(), SOLIDF_TRIGGER);

	// Entities about to go get nothing.
	CTestEntity* doomed = BoxEntity("doomed", Vector(0, 0, 0));
	doomed->AddEFlags(EFLAG_KILLME);
	EXPECT_EQ(doomed->VPhysicsInitShadow(true, true), nullptr);
	EXPECT_EQ(doomed->VPhysicsInitStatic(), nullptr);
	EXPECT_FALSE(doomed->VPhysicsInitSetup());
	// The mark was only needed for the three refusals; the entity is used again below as one
	// without an object.
	doomed->RemoveEFlags(EFLAG_KILLME);

	qv::LogCapture log;
	CFakePhysicsObject fake;
	// This entity still holds the static object made above, which is what triggers the warning.
	parent->VPhysicsSetObject(&fake);
	EXPECT_EQ(log.Warnings(), "Overwriting physics object for test_entity\n");
	// Detaches the fake without destroying it. It lives on the stack, so the entity must not keep
	// a pointer to it past this test.
	parent->VPhysicsSwapObject(nullptr);
	// Confirms the condition for the next warning: a swap on an entity that has no object.
	EXPECT_EQ(doomed->VPhysicsGetObject(), nullptr);
	log.Clear();
	doomed->VPhysicsSwapObject(nullptr);
	EXPECT_EQ(log.Warnings(), "Bad vphysics swap for test_entity\n");
	// Setting the fake made the entity drop its pointer to the static object without destroying
	// it, so the test has to do that itself.
	PhysDestroyObject(unparented);
}

TEST_F(VPhysicsBindingTest, ImpulsesGoToTheObjectOfPhysicsDrivenEntities)
{
	CTestEntity* e = BoxEntity("e", Vector(0, 0, 0));
	IPhysicsObject* object = e->VPhysicsInitShadow(true, true);
	ASSERT_NE(object, nullptr);
	// The impulse methods choose by move type and not by whether an object exists, so the shadow
	// alone would not send the impulse there.
	e->SetMoveType(MOVETYPE_VPHYSICS);
	e->ApplyAbsVelocityImpulse(Vector(0, 0, 100));
	// The entity's stored velocity stays zero; the impulse shows up in the object, and GetVelocity
	// on the entity reads it from there.
	EXPECT_EQ(e->GetAbsVelocity(), Vector(0, 0, 0));
	Vector velocity, angular;
	object->GetVelocity(&velocity, &angular);
	EXPECT_EQ(velocity, Vector(0, 0, 100));
	Vector entityVelocity;
	e->GetVelocity(&entityVelocity, nullptr);
	EXPECT_EQ(entityVelocity, Vector(0, 0, 100));

	CTestEntity* plain = BoxEntity("plain", Vector(0, 0, 0));
	plain->SetAbsVelocity(Vector(1, 0, 0));
	plain->ApplyAbsVelocityImpulse(Vector(0, 2, 0));
	// With no physics move type the impulse is added to the velocity already there: (1, 0, 0) plus
	// (0, 2, 0).
	EXPECT_EQ(plain->GetAbsVelocity(), Vector(1, 2, 0));
	plain->ApplyLocalAngularVelocityImpulse(Vector(1, 2, 3)); // x is roll, y pitch, z yaw
	EXPECT_EQ(plain->GetLocalAngularVelocity(), QAngle(2, 3, 1));
}

TEST_F(VPhysicsBindingTest, IntersectsNeedsEdictsAndOverlappingBoxes)
{
	CTestEntity* a = BoxEntity("a", Vector(0, 0, 0));
	// Box a ends at x = 8. This one starts at 15 - 8 = 7 and overlaps it by one unit, while the
	// next starts at 17 - 8 = 9 and misses by one.
	CTestEntity* b = BoxEntity("b", Vector(15, 0, 0));
	CTestEntity* far = BoxEntity("far", Vector(17, 0, 0));
	EXPECT_TRUE(a->Intersects(b));
	EXPECT_FALSE(a->Intersects(far));
	// An entity without an edict. It gets real bounds so that the missing edict, and not an empty
	// box, is what refuses the test, and it is tried from both sides because Intersects checks
	// both entities.
	CBaseEntity* logical = CreateEntityByName("test_logical");
	logical->SetSolid(SHAPE_BBOX);
	logical->SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 16));
	EXPECT_FALSE(a->Intersects(logical));
	EXPECT_FALSE(logical->Intersects(a));
}

TEST_F(VPhysicsBindingTest, FindPhysicsBlockerPrefersTheHardestUnpushedContact)
{
	CTestEntity* pusher = BoxEntity("pusher", Vector(0, 0, 0));
	CTestEntity* pushed = BoxEntity("pushed", Vector(20, 0, 0));
	CTestEntity* wall = BoxEntity("wall", Vector(-20, 0, 0));
	IPhysicsObject* objects[3];
	CTestEntity* owners[3] = {pusher, pushed, wall};
	for (int i = 0; i < 3; ++i)
	{
		objects[i] = owners[i]->VPhysicsInitShadow(false, false);
		ASSERT_NE(objects[i], nullptr);
		// FindPhysicsBlocker gets from a contact's object to its entity through the game data, so
		// each object must name its owner.
		objects[i]->SetGameData(owners[i]);
	}
	physicspushlist_t list = {};
	list.pushedCount = 1;
	list.pushedEnts[0] = pushed;
	const Vector direction(1, 0, 0);

	struct Case
	{
		float wallWeight;
		CBaseEntity* expected;
	} cases[] = {{0.5f, wall}, {-1.0f, pushed}};
	for (const Case& c : cases)
	{
		CHostPhysicsObject* host = HostObject(objects[0]);
		ASSERT_NE(host, nullptr);
		// Removes the contacts of the row before, which would otherwise be weighed along with the
		// new ones.
		host->ForgetContactsWith(objects[1]);
		host->ForgetContactsWith(objects[2]);
		host->AddContact({objects[1], Vector(10, 0, 0), Vector(1, 0, 0), 1.0f});
		host->AddContact({objects[2], Vector(-10, 0, 0), Vector(1, 0, 0), c.wallWeight});
		EXPECT_EQ(FindPhysicsBlocker(objects[0], list, direction), c.expected) << c.wallWeight;
	}
	HostObject(objects[0])->ForgetContactsWith(objects[1]);
	HostObject(objects[0])->ForgetContactsWith(objects[2]);
	// With no contacts left there is no fallback either, so the answer is null.
	EXPECT_EQ(FindPhysicsBlocker(objects[0], list, direction), nullptr);
}

TEST_F(VPhysicsBindingTest, PusherUpdateRunsMoveDoneOnceItsTimeHasCome)
{
	CTestEntity* door = BoxEntity("door", Vector(0, 0, 0));
	door->SetMoveType(MOVETYPE_PUSH);
	// ThinkA stands in as the move's end callback, so m_thinks counts how often MoveDone ran.
	door->SetMoveDone(&CTestEntity::ThinkA);
	CFakePhysicsObject fake;
	// Half a second has passed since the last update, enough to get past the early return, but the
	// end time of 2 lies ahead, so only the update time may advance.
	door->m_flLocalTime = 1.0f;
	door->m_flVPhysicsUpdateLocalTime = 0.5f;
	door->m_flMoveDoneTime = 2.0f;
	door->VPhysicsUpdate(&fake);
	EXPECT_EQ(door->m_thinks, 0);
	EXPECT_EQ(door->m_flVPhysicsUpdateLocalTime, 1.0f);

	// Exactly the end time: reaching it is enough, it need not be passed.
	door->m_flLocalTime = 2.0f;
	door->VPhysicsUpdate(&fake);
	EXPECT_EQ(door->m_thinks, 1);
	// A negative time means no end is pending, so later updates cannot run the callback a second
	// time.
	EXPECT_LT(door->m_flMoveDoneTime, 0.0f);
	door->VPhysicsUpdate(&fake); // no time passed: nothing
	EXPECT_EQ(door->m_thinks, 1);
}
