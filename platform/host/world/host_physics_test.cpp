/*
 * Checks the host physics engine through its public interfaces, with small scenes whose results
 * can be worked out by hand. PhysicsFixture supplies an environment with gravity -600, a 20-unit
 * cube shape and a maker of crates; ContactFixture builds on it with a finer step and a handler
 * that logs collisions. A case places objects, calls Simulate for some time, then reads back
 * positions, velocities, counts or the text log. The handlers and motion callbacks live on the
 * test's stack and hold the state that the engine's calls change. The restore cases pass saved
 * bytes from one environment to a second one, objects before the joints that refer to them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/host/world/host_physics.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The three components are compared one by one, so a failure names the axis that is off; the text
// in what tells apart several checks made in the same test.
void ExpectVector(const Vector& got, const Vector& want, float tolerance, const char* what)
{
	EXPECT_NEAR(got.x, want.x, tolerance) << what;
	EXPECT_NEAR(got.y, want.y, tolerance) << what;
	EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// One shape and one parameter block serve all crates of a test. A test may change params between
// two Crate calls to get bodies of different mass, as the spring test does.
struct PhysicsFixture
{
	CHostPhysics physics;
	CHostPhysicsEnvironment* env;
	PhysicsShape* box;
	objectparams_t params;
	PhysicsFixture()
	{
		env = static_cast<CHostPhysicsEnvironment*>(physics.CreateEnvironment());
		// Gravity of 600 and a step of 0.05 s give round numbers: a free body gains 30 units a
		// second in a step. Tests that need another step or no gravity override these after
		// construction.
		env->SetGravity(Vector(0, 0, -600));
		env->SetSimulationTimestep(0.05f);
		// Half size 10 on all axes, with the origin in the middle: a crate resting on a floor at
		// height 0 has its origin at 10, and two crates touch when their origins are 20 apart.
		box = physics.BBoxToCollide(Vector(-10, -10, -10), Vector(10, 10, 10));
		params.mass = 10.0f;
		params.damping = 0.0f;
		params.rotdamping = 0.0f;
		params.pName = "crate";
	}
	// A new object starts asleep, and a sleeping one is neither counted as active nor moved by
	// Simulate. The maker therefore wakes it unless the test wants a sleeper.
	IPhysicsObject* Crate(const Vector& at, bool awake = true)
	{
		IPhysicsObject* o = env->CreatePolyObject(box, 0, at, QAngle(), &params);
		if (awake)
			o->Wake();
		return o;
	}
};

// Writes wakes, sleeps and frame ends into one string, so a test can check their order as well as
// their number. The touch and fluid calls stay empty because this log is compared in full.
class CEvents final : public IPhysicsObjectEvent, public IPhysicsCollisionEvent
{
public:
	void ObjectWake(IPhysicsObject*) override { log += "wake "; }
	void ObjectSleep(IPhysicsObject*) override { log += "sleep "; }
	void PreCollision(vcollisionevent_t*) override {}
	void PostCollision(vcollisionevent_t*) override {}
	void Friction(IPhysicsObject*, float, int, int, IPhysicsCollisionData*) override {}
	void StartTouch(IPhysicsObject*, IPhysicsObject*, IPhysicsCollisionData*) override {}
	void EndTouch(IPhysicsObject*, IPhysicsObject*, IPhysicsCollisionData*) override {}
	void FluidStartTouch(IPhysicsObject*, IPhysicsFluidController*) override {}
	void FluidEndTouch(IPhysicsObject*, IPhysicsFluidController*) override {}
	void PostSimulationFrame() override { log += "frame "; }
	std::string log;
};
} // namespace

TEST(HostPhysics, IntegratesGravityAndVelocity)
{
	PhysicsFixture f;
	CEvents events;
	// Both handlers are set before the first crate is made; the wake calls made inside Crate would
	// otherwise be absent from the log.
	f.env->SetObjectEventHandler(&events);
	f.env->SetCollisionEventHandler(&events);
	IPhysicsObject* falling = f.Crate(Vector(0, 0, 100));
	IPhysicsObject* asleep = f.Crate(Vector(50, 0, 100), false);
	IPhysicsObject* frozen = f.Crate(Vector(100, 0, 100));
	frozen->EnableMotion(false);
	IPhysicsObject* floating = f.Crate(Vector(150, 0, 100));
	floating->EnableGravity(false);
	Vector drift(10, 0, 0), spin(0, 0, 90);
	floating->SetVelocity(&drift, &spin);
	IPhysicsObject* ground = f.env->CreatePolyObjectStatic(f.box, 0, Vector(0, 0, -20), QAngle(), &f.params);
	// Three wakes come from the falling, frozen and floating crates. The crate made with awake =
	// false and the static ground add none, and turning motion off does not log a sleep.
	EXPECT_EQ(events.log, "wake wake wake ");

	EXPECT_EQ(f.env->GetActiveObjectCount(), 2); // the frozen, the sleeping and the static one are not active
	// Two steps of 0.05 s: v = -30 then -60; z = 100 - 1.5 - 3.
	f.env->Simulate(0.1f);
	// Simulate(0.1f) ran two steps but logs a single "frame": the call comes once per Simulate,
	// not once per step.
	EXPECT_EQ(events.log, "wake wake wake frame ");
	Vector position, velocity;
	QAngle angles;
	falling->GetPosition(&position, &angles);
	falling->GetVelocity(&velocity, nullptr);
	ExpectVector(position, Vector(0, 0, 95.5f), 1e-4f, "falling position");
	ExpectVector(velocity, Vector(0, 0, -60), 1e-4f, "falling velocity");
	// The implicit velocity follows from the distance covered in the last step: 3 units down in
	// 0.05 s is -60, the same as the stored velocity here, as nothing else moved the crate.
	falling->GetImplicitVelocity(&velocity, nullptr);
	ExpectVector(velocity, Vector(0, 0, -60), 1e-3f, "implicit velocity of the last step");

	floating->GetPosition(&position, &angles);
	// 10 units a second for 0.1 s adds 1 to x, and with gravity off z stays at 100. The spin of 90
	// degrees a second about z shows up as yaw, angles.y, which reaches 9.
	ExpectVector(position, Vector(151, 0, 100), 1e-4f, "drifting position");
	EXPECT_NEAR(angles.y, 9.0f, 1e-4f);
	// Three reasons to stay put: asleep, motion disabled though woken, and static. The angles
	// argument may be null when only the position is wanted.
	for (IPhysicsObject* still : {asleep, frozen, ground})
	{
		still->GetPosition(&position, nullptr);
		EXPECT_EQ(position.z, still == ground ? -20.0f : 100.0f);
	}
	EXPECT_NEAR(f.env->GetSimulationTime(), 0.1f, 1e-6f);

	// Damping slows a free object; an impulse changes velocity by impulse / mass.
	falling->ApplyForceCenter(Vector(100, 0, 0));
	falling->GetVelocity(&velocity, nullptr);
	ExpectVector(velocity, Vector(10, 0, -60), 1e-4f, "after an impulse of 100 on mass 10");
	// A static body has no velocity to gain, so the same impulse leaves it at exactly zero.
	ground->ApplyForceCenter(Vector(100, 0, 0));
	ground->GetVelocity(&velocity, nullptr);
	EXPECT_EQ(velocity, Vector());

	// The caller supplies the array and must make it large enough for GetActiveObjectCount
	// entries; two of the eight places are filled here, in the order the crates were made.
	IPhysicsObject* active[8];
	f.env->GetActiveObjects(active);
	EXPECT_EQ(active[0], falling);
	EXPECT_EQ(active[1], floating);
	falling->Sleep();
	EXPECT_EQ(f.env->GetActiveObjectCount(), 1);
	EXPECT_EQ(events.log, "wake wake wake frame sleep ");
	EXPECT_TRUE(falling->IsAsleep());

	// Rest, paused and negative frames do nothing.
	floating->GetPosition(&position, nullptr);
	f.env->Simulate(0.0f);
	f.env->Simulate(-1.0f);
	// NAN needs its own case because each ordered comparison with it is false, so a plain test for
	// seconds <= 0 would let it through.
	f.env->Simulate(NAN);
	Vector after;
	floating->GetPosition(&after, nullptr);
	EXPECT_EQ(after, position);
}

TEST(HostPhysics, NonFiniteValuesNeverComeOut)
{
	PhysicsFixture f;
	IPhysicsObject* o = f.Crate(Vector(1, 2, 3));
	// Captured from here on, so the warnings searched below come from the refused calls and not
	// from the setup.
	qv::LogCapture log;
	// A bad part refuses the whole call: a valid position given with an infinite yaw is not
	// applied either, which is why the position is still (1, 2, 3) below.
	o->SetPosition(Vector(NAN, 0, 0), QAngle(), true);
	o->SetPosition(Vector(0, 0, 0), QAngle(0, INFINITY, 0), true);
	Vector bad(0, INFINITY, 0);
	o->SetVelocity(&bad, nullptr);
	o->AddVelocity(nullptr, &bad);
	o->ApplyForceCenter(bad);
	o->ApplyTorqueCenter(bad);
	// A mass of zero would make the inverse mass infinite and spread through each impulse; it is
	// replaced by 1.
	o->SetMass(0.0f);
	EXPECT_EQ(o->GetMass(), 1.0f);
	EXPECT_TRUE(std::isfinite(o->GetInvMass()));
	Vector position, velocity, angular;
	QAngle angles;
	o->GetPosition(&position, &angles);
	o->GetVelocity(&velocity, &angular);
	EXPECT_EQ(position, Vector(1, 2, 3));
	EXPECT_EQ(velocity, Vector());
	EXPECT_EQ(angular, Vector());
	EXPECT_NE(log.Warnings().find("non-finite"), std::string::npos);

	// A state that overflows in the step is not handed out: the object stops where it was.
	log.Clear();
	// A float ends near 3.4e38, so these values are themselves finite and accepted. A step of 0.05
	// s adds 1.5e37: x goes to 3.15e38, then 3.3e38, and the third step would pass the limit.
	Vector huge(3e38f, 0, 0);
	o->SetPosition(Vector(3e38f, 0, 0), QAngle(), true);
	o->SetVelocity(&huge, nullptr);
	f.env->Simulate(0.5f);
	o->GetPosition(&position, &angles);
	o->GetVelocity(&velocity, nullptr);
	EXPECT_TRUE(std::isfinite(position.x));
	// The steps that still fitted are kept, so x ends above its start of 3e38. The overflowing
	// step is dropped, the velocity is zeroed and the object is put to sleep.
	EXPECT_GT(position.x, 3e38f);
	EXPECT_EQ(velocity, Vector());
	EXPECT_TRUE(o->IsAsleep());
	EXPECT_NE(log.Warnings().find("non-finite state"), std::string::npos);

	// Creation with non-finite input answers null and makes nothing, whether the bad value is a
	// radius, a position or a corner of a box.
	EXPECT_EQ(f.env->CreateSphereObject(NAN, 0, Vector(), QAngle(), nullptr, false), nullptr);
	EXPECT_EQ(f.env->CreatePolyObject(f.box, 0, Vector(INFINITY, 0, 0), QAngle(), nullptr), nullptr);
	EXPECT_EQ(f.physics.BBoxToCollide(Vector(0, 0, 0), Vector(NAN, 1, 1)), nullptr);
}

namespace
{
// Holds its object up against gravity, or pushes it along its own x axis.
class CHover final : public IMotionEvent
{
public:
	// The engine calls this for an attached object in a step and reads linear according to the
	// returned kind: a world force, which mass divides, or an acceleration along the object's own
	// axes.
	simresult_e Simulate(IPhysicsMotionController*, IPhysicsObject* object, float, Vector& linear,
						 Vector& angular) override
	{
		++calls;
		if (destroyTarget)
		{
			env->DestroyObject(destroyTarget);
			// Cleared at once, so that later calls in this step or the next do not destroy the
			// same object a second time.
			destroyTarget = nullptr;
		}
		angular.Init();
		if (kind == SIM_GLOBAL_FORCE)
			linear = Vector(0, 0, 600) * object->GetMass();
		else
			linear = Vector(100, 0, 0);
		return kind;
	}
	simresult_e kind = SIM_GLOBAL_FORCE;
	int calls = 0;
	IPhysicsEnvironment* env = nullptr;
	IPhysicsObject* destroyTarget = nullptr;
};
} // namespace

TEST(HostPhysics, MotionControllersAndShadows)
{
	PhysicsFixture f;
	CHover hover;
	IPhysicsObject* held = f.Crate(Vector(0, 0, 100));
	IPhysicsMotionController* controller = f.env->CreateMotionController(&hover);
	controller->AttachObject(held, true);
	// Attaching twice keeps one entry. A second entry would call the handler twice per step and
	// double the force.
	controller->AttachObject(held, true);
	EXPECT_EQ(controller->CountObjects(), 1);
	f.env->Simulate(0.1f);
	// Two steps of 0.05 s with one attached object make two calls.
	EXPECT_EQ(hover.calls, 2);
	Vector position;
	held->GetPosition(&position, nullptr);
	ExpectVector(position, Vector(0, 0, 100), 1e-4f, "held against gravity");

	// A local acceleration follows the object's facing: yaw 90 turns local x into world y.
	hover.kind = SIM_LOCAL_ACCELERATION;
	// With gravity off and the crate held at rest until now, the velocity read below comes from
	// the controller alone: 100 x 0.05 s = 5, turned into +y by the yaw.
	held->EnableGravity(false);
	held->SetPosition(Vector(0, 0, 100), QAngle(0, 90, 0), true);
	f.env->Simulate(0.05f);
	Vector velocity;
	held->GetVelocity(&velocity, nullptr);
	ExpectVector(velocity, Vector(0, 5, 0), 1e-4f, "local acceleration");

	// An object destroyed from inside the callback is dropped safely.
	IPhysicsObject* victim = f.Crate(Vector(0, 0, 0));
	controller->AttachObject(victim, false);
	hover.env = f.env;
	hover.destroyTarget = victim;
	f.env->Simulate(0.05f);
	EXPECT_EQ(controller->CountObjects(), 1);
	// Nothing is left waiting: an object removed during a step is freed by the time Simulate
	// returns.
	EXPECT_EQ(f.env->PendingDeletions(), 0);
	// Removed here so that hover has no part in the shadow steps that follow; held itself stays
	// and serves below as an object without a shadow.
	f.env->DestroyMotionController(controller);

	// A shadow moves to its target over the given time, limited by its speed.
	IPhysicsObject* shadow = f.Crate(Vector(0, 0, 0));
	// The two numbers are the limits on speed and on turning. Here they are far above what is
	// needed: 10 units in 0.1 s asks for 100 units a second and the 90 degrees for 900 a second.
	shadow->SetShadow(10000, 10000, false, false);
	shadow->UpdateShadow(Vector(10, 0, 0), QAngle(0, 90, 0), false, 0.1f);
	QAngle angles;
	// Answers 1 for an object that has a shadow and 0 for one that has none, and gives the target
	// rather than the present position: no step has run yet.
	EXPECT_EQ(shadow->GetShadowPosition(&position, &angles), 1);
	EXPECT_EQ(position, Vector(10, 0, 0));
	f.env->Simulate(0.1f);
	shadow->GetPosition(&position, &angles);
	// z is still 0 although gravity was never turned off for this crate: the drive toward the
	// target decides the velocity, not gravity.
	ExpectVector(position, Vector(10, 0, 0), 1e-3f, "shadow at its target");
	EXPECT_NEAR(angles.y, 90.0f, 1e-3f);

	IPhysicsObject* slow = f.Crate(Vector(0, 0, 0));
	slow->SetShadow(50, 10000, false, false);
	// The target asks for 100 units a second but the limit is 50, so 0.1 s covers 5 of the 10
	// units.
	slow->UpdateShadow(Vector(10, 0, 0), QAngle(), false, 0.1f);
	f.env->Simulate(0.1f);
	slow->GetPosition(&position, nullptr);
	ExpectVector(position, Vector(5, 0, 0), 1e-3f, "shadow held to 50 units a second");
	EXPECT_EQ(held->GetShadowPosition(nullptr, nullptr), 0);

	// Farther behind than its catch-up distance, a shadow is placed on its target; within it, it chases.
	slow->SetShadowCatchUpDistance(8.0f);
	slow->UpdateShadow(Vector(11, 0, 0), QAngle(), false, 0.1f);
	f.env->Simulate(0.1f);
	slow->GetPosition(&position, nullptr);
	ExpectVector(position, Vector(10, 0, 0), 1e-3f, "6 units behind: chased at 50 units a second");
	slow->UpdateShadow(Vector(30, 0, 0), QAngle(), false, 0.1f);
	f.env->Simulate(0.1f);
	slow->GetPosition(&position, nullptr);
	ExpectVector(position, Vector(30, 0, 0), 1e-3f, "20 units behind: placed on the target");
}

namespace
{
// Steers its objects with the engine's steering step, as a hold would.
class CSteer final : public IMotionEvent
{
public:
	simresult_e Simulate(IPhysicsMotionController*, IPhysicsObject* object, float dt, Vector& linear,
						 Vector& angular) override
	{
		// SteerShadow returns what is left of the arrival time, and it must be kept for the next
		// step. Passing the full time each step would make the object slow down toward the target
		// without arriving on time.
		timeLeft = object->SteerShadow(params, timeLeft, dt);
		// The steering has already set the object's motion, so the controller's own result is
		// zero; any value here would be added on top of it.
		linear.Init();
		angular.Init();
		return SIM_LOCAL_ACCELERATION;
	}
	physshadowsteer_t params;
	float timeLeft = 0.0f;
};
} // namespace

TEST(HostPhysics, SteeringReachesItsTargetUnderItsLimitsAgainstGravity)
{
	PhysicsFixture f;
	// A step of 0.025 s splits the 0.1 s arrival into four steps, so the time left is carried over
	// several calls.
	f.env->SetSimulationTimestep(0.025f);
	CSteer steer;
	steer.params.targetPosition = Vector(20, 0, 100);
	steer.params.targetRotation = QAngle(0, 90, 0);
	steer.params.maxSpeed = 1000.0f;
	steer.params.maxDampSpeed = 2000.0f;
	steer.params.maxAngular = 3600.0f;
	IPhysicsObject* held = f.Crate(Vector(0, 0, 100));
	IPhysicsMotionController* controller = f.env->CreateMotionController(&steer);
	controller->AttachObject(held, true);
	// The rows run in order on the same crate, and each starts where the one before it ended. The
	// third begins at x = 20 and covers 100 x 0.05 s = 5 toward the new target, hence 25.
	struct Row
	{
		const char* what;
		float maxSpeed, timeLeft, seconds;
		Vector at;
	} rows[] = {
		{"arrives in the time given", 1000.0f, 0.1f, 0.1f, Vector(20, 0, 100)},
		{"stays there, gravity made up for", 1000.0f, 0.0f, 0.5f, Vector(20, 0, 100)},
		{"held to 100 units a second", 100.0f, 0.0f, 0.05f, Vector(25, 0, 100)},
	};
	for (const Row& row : rows)
	{
		// Only the row with the lower limit gets a farther target. With the old one the crate
		// would already be there and its speed limit would not show.
		if (row.maxSpeed < 1000.0f)
			steer.params.targetPosition = Vector(40, 0, 100);
		steer.params.maxSpeed = row.maxSpeed;
		steer.timeLeft = row.timeLeft;
		f.env->Simulate(row.seconds);
		Vector position;
		QAngle angles;
		held->GetPosition(&position, &angles);
		ExpectVector(position, row.at, 0.05f, row.what);
		// The time left stops at zero even when a step is longer than what remained; a negative
		// time would give the next step a meaningless speed.
		EXPECT_GE(steer.timeLeft, 0.0f) << row.what;
	}
	QAngle angles;
	held->GetPosition(nullptr, &angles);
	EXPECT_NEAR(angles.y, 90.0f, 0.01f) << "turned to the target rotation";

	// Beyond the teleport distance it is put there at once.
	steer.params.teleportDistance = 50.0f;
	steer.params.targetPosition = Vector(500, 0, 100);
	f.env->Simulate(0.025f);
	Vector position;
	held->GetPosition(&position, nullptr);
	ExpectVector(position, Vector(500, 0, 100), 0.1f, "teleported");

	// A frozen object is not steered; a non-finite target is ignored.
	held->EnableMotion(false);
	// The time still runs down for a frozen object, 1.0 - 0.25 = 0.75, so a hold does not start
	// over when motion is enabled again.
	EXPECT_FLOAT_EQ(held->SteerShadow(steer.params, 1.0f, 0.25f), 0.75f);
	held->EnableMotion(true);
	steer.params.targetPosition = Vector(NAN, 0, 0);
	f.env->Simulate(0.025f);
	held->GetPosition(&position, nullptr);
	EXPECT_TRUE(std::isfinite(position.x));
	f.env->DestroyMotionController(controller);
}

TEST(HostPhysics, DeletionRecordsAndContacts)
{
	PhysicsFixture f;
	IPhysicsObject* a = f.Crate(Vector(0, 0, 0));
	IPhysicsObject* b = f.Crate(Vector(30, 0, 0));
	constraint_hingeparams_t hinge;
	hinge.worldAxisDirection = Vector(0, 0, 1);
	hinge.hingeAxis.torque = 7;
	IPhysicsConstraintGroup* group = f.env->CreateConstraintGroup(constraint_groupparams_t());
	IPhysicsConstraint* c = f.env->CreateHingeConstraint(a, b, group, hinge);
	ASSERT_NE(c, nullptr);
	EXPECT_TRUE(c->IsActive());
	// The host class is needed to see the stored parameters, kept as raw bytes of whichever
	// parameter struct the constraint was made from.
	auto* record = static_cast<CHostPhysicsConstraint*>(c);
	// Checked with ASSERT because the next line reads those bytes as a hinge struct; with a
	// shorter block it would read past the end.
	ASSERT_EQ(record->m_params.size(), sizeof(hinge));
	EXPECT_EQ(reinterpret_cast<const constraint_hingeparams_t*>(record->m_params.data())->hingeAxis.torque, 7.0f);
	constraint_fixedparams_t fixed;
	// The flag in the parameters decides the starting state, so this constraint is made but does
	// not act. Its reference side is null, leaving b tied to no other object.
	fixed.constraint.isActive = false;
	EXPECT_FALSE(f.env->CreateFixedConstraint(nullptr, b, nullptr, fixed)->IsActive());

	// Contacts as a collision pass would report them.
	auto* hostA = static_cast<CHostPhysicsObject*>(a);
	// The entry holds the other object, the point, the normal and the normal force, in that order.
	// It is added by hand, so no step has to run for the queries below.
	hostA->AddContact({b, Vector(10, 0, 0), Vector(1, 0, 0), 2.0f});
	IPhysicsObject* other = nullptr;
	// Either output may be null. The return value alone tells whether there is a contact.
	EXPECT_TRUE(a->GetContactPoint(nullptr, &other));
	EXPECT_EQ(other, b);
	IPhysicsContactWalk* snapshot = a->CreateFrictionSnapshot();
	ASSERT_TRUE(snapshot->IsValid());
	EXPECT_EQ(snapshot->GetObject(0), a);
	EXPECT_EQ(snapshot->GetObject(1), b);
	EXPECT_EQ(snapshot->GetNormalForce(), 2.0f);
	// The walk had one contact, so one step forward ends it. Past the end it answers null for its
	// objects instead of repeating the last entry.
	snapshot->NextFrictionData();
	EXPECT_FALSE(snapshot->IsValid());
	EXPECT_EQ(snapshot->GetObject(1), nullptr);
	// A snapshot is given back to the object that made it; the caller does not delete it.
	a->DestroyFrictionSnapshot(snapshot);

	// Deferred deletion: out of every list at once, freed at clean-up.
	f.env->EnableDeleteQueue(true);
	f.env->DestroyObject(b);
	// The constraint outlives its object: the side that was b becomes null while a stays. The
	// contact on a goes too, so nothing keeps a pointer to memory that the clean-up will free.
	EXPECT_EQ(c->GetAttachedObject(), nullptr);
	EXPECT_EQ(c->GetReferenceObject(), a);
	EXPECT_FALSE(a->GetContactPoint(nullptr, nullptr));
	EXPECT_EQ(f.env->GetActiveObjectCount(), 1);
	EXPECT_EQ(f.env->PendingDeletions(), 1);
	qv::LogCapture log;
	// The queue still holds b, so a second request must be refused; queued twice, it would be
	// freed twice.
	f.env->DestroyObject(b); // twice: refused
	EXPECT_NE(log.Warnings().find("not a live object"), std::string::npos);
	f.env->CleanupDeleteList();
	EXPECT_EQ(f.env->PendingDeletions(), 0);
	// Quick deletion takes precedence over the queue, which is still enabled: a is freed at once
	// and nothing is pending.
	f.env->SetQuickDelete(true);
	f.env->DestroyObject(a);
	EXPECT_EQ(f.env->ObjectCount(), 0);
	EXPECT_EQ(f.env->PendingDeletions(), 0);
	// The pointer to a is stale by now. It is looked up among the live objects and refused, so no
	// constraint is made and the count below is not raised.
	EXPECT_EQ(f.env->CreateHingeConstraint(a, nullptr, nullptr, hinge), nullptr);
	f.env->DestroyConstraint(c);
	// Two constraints were made, the hinge and the inactive fixed one. Destroying the hinge leaves
	// the fixed one, although the object it held is gone.
	EXPECT_EQ(f.env->ConstraintCount(), 1);
	// The environment goes with what is left in it; f.env must not be used after this line.
	f.physics.DestroyEnvironment(f.env);
	EXPECT_EQ(f.physics.GetActiveEnvironmentCount(), 0);
}

TEST(HostPhysics, PairTablesAndCollisionSets)
{
	CHostPhysics physics;
	IPhysicsPairSet* hash = physics.CreateObjectPairHash();
	// Only the addresses serve as keys. The values are never read, so they need no initial value.
	int a, b, c;
	hash->AddObjectPair(&a, &b);
	hash->AddObjectPair(&b, &a); // the same unordered pair
	hash->AddObjectPair(&a, &c);
	EXPECT_TRUE(hash->IsObjectPairInHash(&b, &a));
	EXPECT_FALSE(hash->IsObjectPairInHash(&b, &c));
	EXPECT_EQ(hash->GetPairCountForObject(&a), 2);
	EXPECT_EQ(hash->GetPairCountForObject(&b), 1);
	void* partners[4] = {};
	// The second argument is the room in the array: with room for 1 only one partner is written
	// and 1 is returned, although a has two.
	EXPECT_EQ(hash->GetPairListForObject(&a, 1, partners), 1);
	EXPECT_EQ(hash->GetPairListForObject(&a, 4, partners), 2);
	// Both ends of a pair are cleared. b was paired only with a, so it leaves the table as well.
	hash->RemoveAllPairsForObject(&a);
	EXPECT_FALSE(hash->IsObjectInHash(&a));
	EXPECT_FALSE(hash->IsObjectInHash(&b));
	physics.DestroyObjectPairHash(hash);

	// Set 7 has four members, indices 0 to 3. Asking for an existing id returns the same set
	// rather than a fresh one.
	IPhysicsCollisionSet* set = physics.FindOrCreateCollisionSet(7, 4);
	EXPECT_EQ(physics.FindOrCreateCollisionSet(7, 4), set);
	EXPECT_EQ(physics.FindCollisionSet(8), nullptr);
	// A new set enables no pair.
	EXPECT_FALSE(set->ShouldCollide(1, 2));
	set->EnableCollisions(1, 3);
	set->EnableCollisions(1, 2);
	set->DisableCollisions(1, 3);
	// Pairs have no order: 1 with 3 was disabled and 3 with 1 answers the same. Disabling it
	// leaves the pair of 1 and 2 alone.
	EXPECT_FALSE(set->ShouldCollide(3, 1));
	EXPECT_TRUE(set->ShouldCollide(2, 1));
	qv::LogCapture log;
	set->DisableCollisions(1, 4); // out of range: refused
	// Index 4 is outside a set of four. A query for it answers true, so an unknown pair collides
	// rather than passing through.
	EXPECT_TRUE(set->ShouldCollide(1, 4));
	EXPECT_EQ(physics.FindOrCreateCollisionSet(9, 1 << 20), nullptr);
	physics.DestroyAllCollisionSets();
	EXPECT_EQ(physics.FindCollisionSet(7), nullptr);
}

TEST(HostPhysics, BoxCollisionModels)
{
	CHostPhysics physics;
	// Half sizes 10, 20 and 5 differ on purpose: a swapped axis after a turn changes the result,
	// which a cube would hide.
	PhysicsShape* box = physics.BBoxToCollide(Vector(-10, -20, -5), Vector(10, 20, 5));
	Vector mins, maxs;
	// Turned by 90 degrees of yaw the long side lies along x.
	physics.CollideGetAABB(&mins, &maxs, box, Vector(100, 0, 0), QAngle(0, 90, 0));
	ExpectVector(mins, Vector(80, -10, -5), 1e-4f, "rotated mins");
	ExpectVector(maxs, Vector(120, 10, 5), 1e-4f, "rotated maxs");
	// The extent is the point of the shape farthest along the direction. The signs of (1, -1, -1)
	// pick the corner (10, -20, -5).
	ExpectVector(physics.CollideGetExtent(box, Vector(), QAngle(), Vector(1, -1, -1)), Vector(10, -20, -5), 1e-4f,
				 "extent");
	Vector centre;
	physics.CollideGetMassCenter(box, &centre);
	EXPECT_EQ(centre, Vector());
	EXPECT_EQ(physics.CollideIndex(box), 0);

	Ray ray;
	ray.Init(Vector(100, -50, 0), Vector(100, 50, 0));
	TraceResult tr;
	// The ray runs 100 units from y = -50 and meets the turned box at y = -10, after 40 units, so
	// the fraction is 0.4. Without the turn it would hit at -20, giving 0.3.
	physics.TraceBox(ray, box, Vector(100, 0, 0), QAngle(0, 90, 0), &tr);
	EXPECT_NEAR(tr.fraction, 0.4f, 1e-3f); // the short side, 10 from the centre

	physics.DestroyCollide(box);
	qv::LogCapture log;
	// A destroyed shape is no longer in the table, so the pointer is looked up and not followed.
	// The bounds shrink to the given origin and the index is -1.
	physics.CollideGetAABB(&mins, &maxs, box, Vector(1, 2, 3), QAngle());
	EXPECT_EQ(mins, Vector(1, 2, 3));
	EXPECT_EQ(maxs, Vector(1, 2, 3));
	EXPECT_EQ(physics.CollideIndex(box), -1);
}

TEST(HostPhysics, SurfacePropertiesTable)
{
	CHostPhysics physics;
	// The table starts with a default surface at index 0. Lookups that fail and surfaces without a
	// base rely on that entry being there.
	ASSERT_EQ(physics.SurfacePropCount(), 1);
	EXPECT_STREQ(physics.GetPropName(0), "default");
	EXPECT_EQ(physics.GetSurfaceIndex("DEFAULT"), 0);

	// The script mixes the accepted forms: a comment line, quoted and bare words, several pairs on
	// a line and a whole block on one line. metal_box builds on metal, so metal has to come first.
	const char* script = "// metals\n"
						 "metal\n"
						 "{\n"
						 "  \"base\" \"default\"\n"
						 "  density 2700   friction 0.4\n"
						 "  gamematerial M\n"
						 "  impacthard \"Metal.ImpactHard\"\n"
						 "  impactsoft Metal.ImpactSoft\n"
						 "}\n"
						 "metal_box { base metal  density 500  breakit no }\n"
						 "default { elasticity 0.5 }\n";
	qv::LogCapture log;
	// Three blocks are read but the table grows by two, from 1 to 3: the block named default
	// changes the existing entry instead of adding one.
	EXPECT_EQ(physics.ParseSurfaceData("scripts/surfaceproperties.txt", script), 3);
	EXPECT_EQ(physics.SurfacePropCount(), 3);
	int metal = physics.GetSurfaceIndex("metal");
	int metalBox = physics.GetSurfaceIndex("metal_box");
	ASSERT_EQ(metal, 1);
	ASSERT_EQ(metalBox, 2);
	surfacedata_t* m = physics.GetSurfaceData(metalBox);
	EXPECT_EQ(m->physics.density, 500.0f);
	EXPECT_EQ(m->physics.friction, 0.4f); // from its base
	EXPECT_EQ(m->game.material, 'M');
	EXPECT_STREQ(physics.GetString(m->sounds.impactHard), "Metal.ImpactHard");
	EXPECT_STREQ(physics.GetString(m->sounds.impactSoft), "Metal.ImpactSoft");
	// A sound that neither the surface nor its base names is index 0, which reads as the empty
	// string. An index past the string table reads the same way.
	EXPECT_EQ(m->sounds.scrapeRough, 0);
	EXPECT_STREQ(physics.GetString(0), "");
	EXPECT_STREQ(physics.GetString(60000), "");
	float density = 0, elasticity = 0;
	physics.GetPhysicsProperties(0, &density, nullptr, nullptr, &elasticity);
	EXPECT_EQ(elasticity, 0.5f);
	// The default block set only elasticity, so the density keeps its earlier value. Outputs
	// passed as null are skipped.
	EXPECT_EQ(density, 2000.0f);
	// Out-of-range indices answer the default surface rather than reading past the table.
	EXPECT_EQ(physics.GetSurfaceData(-1), physics.GetSurfaceData(0));
	EXPECT_EQ(physics.GetSurfaceData(99), physics.GetSurfaceData(0));
	EXPECT_STREQ(physics.GetPropName(-1), "default");
	EXPECT_EQ(physics.GetSurfaceIndex("glass"), -1);
	EXPECT_EQ(physics.GetSurfaceIndex(nullptr), -1);

	// defined is the number of surfaces still made from the faulty text. A broken structure loses
	// the block it is in but keeps the earlier ones; a bad number or an unknown base only warns,
	// and its surface is still made.
	struct
	{
		const char* text;
		int defined;
		const char* warning;
	} bad[] = {
		{"glass { density 2500 }\nwood\n{ density \"12\n}", 1, "scripts/bad.txt:3: unterminated quoted text"},
		{"glass density 2500", 0, "scripts/bad.txt:1: expected { after the surface name"},
		{"glass { density 2500 }\n}", 1, "scripts/bad.txt:2: expected a surface name"},
		{"glass { density }", 0, "scripts/bad.txt:1: expected a value after the key"},
		{"glass {\n density 10\n", 0, "scripts/bad.txt:3: end of file inside a surface block"},
		{"glass { density lots }", 1, "scripts/bad.txt:1: \"density\" needs a number, not \"lots\""},
		{"glass { base nothing }", 1, "scripts/bad.txt:1: unknown base surface \"nothing\""},
	};
	for (const auto& c : bad)
	{
		// A new table per row keeps the glass of one row from being seen as already defined in the
		// next. The log is cleared for the same reason.
		CHostPhysics fresh;
		log.Clear();
		EXPECT_EQ(fresh.ParseSurfaceData("scripts/bad.txt", c.text), c.defined) << c.text;
		EXPECT_NE(log.Warnings().find(c.warning), std::string::npos) << c.text << " -> " << log.Warnings();
	}

	int table[200];
	for (int i = 0; i < 200; ++i)
		table[i] = i;
	physics.SetWorldMaterialIndexTable(table, 200);
	// The world table has 128 places. Of the 200 entries given, those past its end are dropped.
	EXPECT_EQ(physics.WorldMaterialTable().size(), 128u);
}

namespace
{
// Records what the engine reports, and refuses pairs the test names.
class CContactLog final : public IPhysicsCollisionEvent, public IPhysicsCollisionSolver, public IPhysicsObjectEvent
{
public:
	// Called before the hit is resolved, so it reads the incoming speed; PostCollision reads the
	// same object's velocity after the hit. The pair of numbers shows what the contact took away.
	void PreCollision(vcollisionevent_t* e) override
	{
		Vector v;
		e->pObjects[0]->GetVelocity(&v, nullptr);
		preSpeed = v.Length();
		log += "pre ";
	}
	void PostCollision(vcollisionevent_t* e) override
	{
		Vector v;
		e->pObjects[0]->GetVelocity(&v, nullptr);
		postSpeed = v.Length();
		collisionSpeed = e->collisionSpeed;
		// The normal is copied out here because the collision data belongs to the engine and is
		// handed over for this call.
		e->pInternalData->GetSurfaceNormal(normal);
		log += "post ";
	}
	void Friction(IPhysicsObject*, float, int, int, IPhysicsCollisionData*) override {}
	void StartTouch(IPhysicsObject*, IPhysicsObject*, IPhysicsCollisionData*) override { log += "start "; }
	void EndTouch(IPhysicsObject*, IPhysicsObject*, IPhysicsCollisionData*) override { log += "end "; }
	void FluidStartTouch(IPhysicsObject*, IPhysicsFluidController*) override { log += "fluidstart "; }
	void FluidEndTouch(IPhysicsObject*, IPhysicsFluidController*) override { log += "fluidend "; }
	void PostSimulationFrame() override {}
	// The object to refuse may come as either argument, so both are compared. While refused is
	// null, no live object matches and each pair is allowed.
	int ShouldCollide(IPhysicsObject* a, IPhysicsObject* b, void*, void*) override
	{
		return (a == refused || b == refused) ? 0 : 1;
	}
	int ShouldSolvePenetration(IPhysicsObject*, IPhysicsObject*, void*, void*, float) override { return 1; }
	bool ShouldFreezeObject(IPhysicsObject*) override { return true; }
	int AdditionalCollisionChecksThisTick(int) override { return 0; }
	// Wakes are left out of the log, so that a test can compare it with "end " or "" exactly even
	// when it moves or wakes a body.
	void ObjectWake(IPhysicsObject*) override {}
	void ObjectSleep(IPhysicsObject*) override { log += "sleep "; }

	std::string log;
	IPhysicsObject* refused = nullptr;
	float preSpeed = 0, postSpeed = 0, collisionSpeed = 0;
	Vector normal;
};

struct ContactFixture : PhysicsFixture
{
	CContactLog events;
	ContactFixture()
	{
		// The base constructor has already made the environment, so its step of 0.05 s is replaced
		// here. A smaller step moves a falling crate less before its contacts are looked for.
		env->SetSimulationTimestep(0.015f);
		env->SetCollisionEventHandler(&events);
		env->SetCollisionSolver(&events);
		env->SetObjectEventHandler(&events);
	}
	// One step per call, as a game would run its frames. The time is rounded up to whole steps:
	// 0.1 s takes seven of them, 0.105 s in all.
	void Run(float seconds)
	{
		for (float t = 0; t < seconds; t += 0.015f)
			env->Simulate(0.015f);
	}
	static float Z(IPhysicsObject* o)
	{
		Vector p;
		o->GetPosition(&p, nullptr);
		return p.z;
	}
};
} // namespace

TEST(HostPhysics, CratesFallRestOnTheWorldAndStack)
{
	ContactFixture f;
	// A floor and a raised box as one static collision model of two boxes.
	PhysicsShape* world = f.physics.BoxesToCollide(
		{{Vector(-500, -500, -10), Vector(500, 500, 0)}, {Vector(-50, -50, 0), Vector(50, 50, 40)}});
	ASSERT_NE(world, nullptr);
	f.env->CreatePolyObjectStatic(world, 0, Vector(), QAngle(), &f.params);
	IPhysicsObject* lower = f.Crate(Vector(0, 0, 100));
	// Moved 5 units in x, so the upper crate overlaps the lower one by 15 of 20 units and has to
	// stay there without sliding off.
	IPhysicsObject* upper = f.Crate(Vector(5, 0, 160));
	IPhysicsObject* beside = f.Crate(Vector(200, 0, 50));

	// Long enough to fall, settle and then lie still for the second it takes to fall asleep, which
	// the active count below needs.
	f.Run(3.0f);
	// Resting on their tops (half size 10), within a small settling error.
	EXPECT_NEAR(ContactFixture::Z(lower), 50.0f, 0.5f);
	EXPECT_NEAR(ContactFixture::Z(upper), 70.0f, 0.5f);
	EXPECT_NEAR(ContactFixture::Z(beside), 10.0f, 0.5f);
	EXPECT_NE(f.events.log.find("pre post "), std::string::npos) << "the landings are collisions";
	// Everything at rest for a second sleeps; the pile is quiet.
	EXPECT_EQ(f.env->GetActiveObjectCount(), 0) << f.events.log;
	for (IPhysicsObject* crate : {lower, upper, beside})
	{
		EXPECT_TRUE(crate->IsAsleep());
		IPhysicsObject* other = nullptr;
		EXPECT_TRUE(crate->GetContactPoint(nullptr, &other)) << "resting contacts stay for snapshots";
	}

	// Taking the lower crate away wakes the one on it, which falls onto the box.
	f.env->DestroyObject(lower);
	// Without this wake the upper crate would sleep on in the air: a sleeping body is not stepped
	// and so would not notice that its support is gone.
	EXPECT_FALSE(upper->IsAsleep());
	f.Run(2.0f);
	EXPECT_NEAR(ContactFixture::Z(upper), 50.0f, 0.5f);
}

// Contacts are found wherever bodies lie: on the lines and corners between the broad
// phase's cells, and against a floor too large for cells.
TEST(HostPhysics, StacksRestAcrossCellLinesAndOnAVastFloor)
{
	ContactFixture f;
	PhysicsShape* floor = f.physics.BoxesToCollide({{Vector(-8000, -8000, -10), Vector(8000, 8000, 0)}});
	ASSERT_NE(floor, nullptr);
	f.env->CreatePolyObjectStatic(floor, 0, Vector(), QAngle(), &f.params);
	// A crate reaches 10 units to each side of its base point. The third one spans x from 501.95
	// to 521.95 and y from -10.05 to 9.95, so it lies across a line on both axes.
	const Vector bases[] = {Vector(256, 256, 0), Vector(-256, 0, 0), Vector(511.95f, -0.05f, 0), Vector(3000, 3000, 0)};
	std::vector<std::pair<IPhysicsObject*, IPhysicsObject*>> stacks;
	for (const Vector& base : bases)
		stacks.emplace_back(f.Crate(base + Vector(0, 0, 100)), f.Crate(base + Vector(3, 0, 160)));
	f.Run(3.0f);
	for (size_t i = 0; i < stacks.size(); ++i)
	{
		EXPECT_NEAR(ContactFixture::Z(stacks[i].first), 10.0f, 0.5f) << "stack " << i;
		EXPECT_NEAR(ContactFixture::Z(stacks[i].second), 30.0f, 0.5f) << "stack " << i;
	}
	EXPECT_EQ(f.env->GetActiveObjectCount(), 0);
}

// A ball's spin and its travel along the floor become one rolling through the
// contact's friction: a spun ball sets off, a sliding one starts to turn, and a
// crate pushed the same way never turns.
TEST(HostPhysics, FrictionTurnsABallsSpinIntoRollingAndBackButNeverACrates)
{
	ContactFixture f;
	PhysicsShape* floor = f.physics.BBoxToCollide(Vector(-8000, -8000, -10), Vector(8000, 8000, 0));
	f.env->CreatePolyObjectStatic(floor, 0, Vector(), QAngle(), &f.params);
	const float radius = 16.0f;
	// The centre is one radius above the floor, so the ball touches from the first step and does
	// not bounce. The three bodies are 500 units apart in y and cannot meet.
	IPhysicsObject* spun = f.env->CreateSphereObject(radius, 0, Vector(0, 0, radius), QAngle(), &f.params, false);
	IPhysicsObject* slid = f.env->CreateSphereObject(radius, 0, Vector(0, 500, radius), QAngle(), &f.params, false);
	IPhysicsObject* crate = f.Crate(Vector(0, -500, 10));
	// Spinning about +y (degrees a second): its bottom moves toward -x, so it rolls toward +x.
	const Vector spin(0, 720, 0), still(0, 0, 0), slide(400, 0, 0);
	spun->SetVelocity(&still, &spin);
	slid->SetVelocity(&slide, &still);
	crate->SetVelocity(&slide, &still);
	f.Run(0.3f);

	Vector velocity, angular;
	spun->GetVelocity(&velocity, &angular);
	EXPECT_GT(velocity.x, 30.0f) << "the spin drives the ball forward";
	// Rolling without slipping: speed = spin (radians) x radius.
	EXPECT_NEAR(velocity.x, angular.y / 57.29578f * radius, 5.0f);
	EXPECT_NEAR(velocity.y, 0.0f, 1.0f);

	slid->GetVelocity(&velocity, &angular);
	EXPECT_GT(angular.y, 100.0f) << "the sliding ball starts to turn the rolling way";
	EXPECT_GT(velocity.x, 100.0f) << "and keeps much of its speed rolling";
	EXPECT_NEAR(velocity.x, angular.y / 57.29578f * radius, 5.0f);

	crate->GetVelocity(&velocity, &angular);
	// Exactly zero, not merely small: a contact may change a box's velocity but leaves its spin
	// alone.
	EXPECT_EQ(angular.Length(), 0.0f) << "boxes never turn from a contact";

	// Left alone, a rolling ball slows to a stop within a few seconds.
	f.Run(15.0f);
	slid->GetVelocity(&velocity, &angular);
	EXPECT_LT(velocity.Length(), 1.0f);
	Vector at;
	slid->GetPosition(&at, nullptr);
	EXPECT_LT(at.x, 1500.0f) << "within some hundreds of units";
}

TEST(HostPhysics, CollisionsTouchesAndTheGamesVeto)
{
	ContactFixture f;
	IPhysicsObject* floor = f.env->CreatePolyObjectStatic(
		f.physics.BBoxToCollide(Vector(-100, -100, -10), Vector(100, 100, 0)), 0, Vector(), QAngle(), &f.params);
	IPhysicsObject* crate = f.Crate(Vector(0, 0, 30));
	Vector down(0, 0, -300);
	// The crate's bottom is 20 above the floor, which takes about 0.067 s at 300 units a second,
	// so the hit falls within the 0.1 s that follow.
	crate->SetVelocity(&down, nullptr);
	f.Run(0.1f);
	// One hit: the velocity before and after, the speed and the normal from the crate to the floor.
	EXPECT_EQ(f.events.log.substr(0, 15), "pre post start ");
	// Above 300 because gravity speeds the crate up on its way down; the hit must then take away
	// at least half.
	EXPECT_GT(f.events.preSpeed, 300.0f);
	EXPECT_LT(f.events.postSpeed, f.events.preSpeed * 0.5f);
	EXPECT_GT(f.events.collisionSpeed, 300.0f);
	EXPECT_EQ(f.events.normal, Vector(0, 0, -1));

	// Settled, then lifted away: the touch ends.
	f.Run(1.0f);
	f.events.log.clear();
	crate->SetPosition(Vector(0, 0, 200), QAngle(), true);
	Vector still;
	crate->SetVelocity(&still, nullptr);
	f.Run(0.03f);
	EXPECT_EQ(f.events.log, "end ");

	// A pair the game refuses passes through.
	f.events.refused = floor;
	f.events.log.clear();
	f.Run(1.0f);
	// A fall from 200 covers about 300 units in a second, so the crate ends near -100, well below
	// the floor. The empty log shows that a refused pair reports nothing, neither hits nor
	// touches.
	EXPECT_LT(ContactFixture::Z(crate), -50.0f);
	EXPECT_EQ(f.events.log, "");
}

TEST(HostPhysics, FluidsReportObjectsWhoseCentreEnters)
{
	ContactFixture f;
	IPhysicsObject* pool = f.env->CreatePolyObjectStatic(
		f.physics.BBoxToCollide(Vector(-100, -100, -100), Vector(100, 100, 0)), 0, Vector(), QAngle(), &f.params);
	fluidparams_t water;
	// The plane is a normal and a distance: up and 0, the level of the box's top.
	water.surfacePlane = Vector4D(0, 0, 1, 0);
	ASSERT_NE(f.env->CreateFluidController(pool, &water), nullptr);
	// The crate spans -5 to 15 and already dips into the water, but its centre at 5 is above the
	// surface. One step lowers it by only 0.135, so nothing may be reported yet.
	IPhysicsObject* crate = f.Crate(Vector(0, 0, 5));
	f.Run(0.015f);
	EXPECT_EQ(f.events.log, "") << "the centre is still above the water";
	f.Run(0.2f);
	// Once a static body is made a fluid it no longer stops anything: the crate sinks through the
	// top face and only the entry is logged.
	EXPECT_EQ(f.events.log, "fluidstart ") << "no buoyancy, no contact with the water's box";
	f.events.log.clear();
	crate->SetPosition(Vector(0, 0, 50), QAngle(), true);
	f.Run(0.015f);
	EXPECT_EQ(f.events.log, "fluidend ");
}

// A model whose origin is at its base: the centre of its box decides, so a base
// that rests exactly on a pool's bottom face (or on its top face) and wavers by
// a rounding is told once, not at every waver.
TEST(HostPhysics, FluidsJudgeTheBoxCentreNotAnOriginAtTheBase)
{
	// The boat's box runs from 0 to 30 above its origin, so its centre is at 15: inside the pool
	// of 0 to 40 and outside the one of -40 to 0. Judged by the origin, both rows would flip at
	// each waver.
	struct Row
	{
		const char* what;
		float poolLow, poolHigh;
		const char* log;
	} rows[] = {{"the pool starts at the base", 0.0f, 40.0f, "fluidstart "},
				{"the pool ends at the base", -40.0f, 0.0f, ""}};
	for (const Row& row : rows)
	{
		ContactFixture f;
		IPhysicsObject* pool =
			f.env->CreatePolyObjectStatic(f.physics.BBoxToCollide(Vector(-100, -100, row.poolLow),
																  Vector(100, 100, row.poolHigh)),
										  0, Vector(), QAngle(), &f.params);
		fluidparams_t water;
		water.surfacePlane = Vector4D(0, 0, 1, row.poolHigh);
		ASSERT_NE(f.env->CreateFluidController(pool, &water), nullptr);
		IPhysicsObject* boat = f.env->CreatePolyObject(f.physics.BBoxToCollide(Vector(-10, -10, 0), Vector(10, 10, 30)),
													   0, Vector(), QAngle(), &f.params);
		// With gravity off the height is the waver and nothing more. The boat is woken again
		// before each step so that each new position is looked at.
		boat->EnableGravity(false);
		boat->Wake();
		for (float waver : {0.0f, 1e-5f, -1e-5f, 2e-6f, -3e-6f, 0.0f})
		{
			boat->SetPosition(Vector(0, 0, waver), QAngle(), true);
			boat->Wake();
			f.env->Simulate(0.015f);
		}
		EXPECT_EQ(f.events.log, row.log) << row.what;
	}
}

TEST(HostPhysics, PlayerControllersDriveTheirShadowAndCountSteps)
{
	PhysicsFixture f;
	IPhysicsObject* shadow = f.Crate(Vector(0, 0, 0));
	IPhysicsPlayerController* controller = f.env->CreatePlayerController(shadow);
	ASSERT_NE(controller, nullptr);
	EXPECT_EQ(controller->GetObject(), shadow);
	controller->SetPushMassLimit(350.0f);
	EXPECT_FLOAT_EQ(controller->GetPushMassLimit(), 350.0f);
	controller->Update(Vector(10, 0, 0), Vector(100, 0, 0), 0.1f, true, nullptr);
	f.env->Simulate(0.1f);
	Vector position;
	// Returns the steps run since it was last asked and starts the count again, which is why the
	// next call gives 0. Both outputs may be null.
	EXPECT_EQ(controller->GetShadowPosition(&position, nullptr), 2) << "two steps of 0.05 s";
	ExpectVector(position, Vector(10, 0, 0), 1e-3f, "the shadow arrived, gravity aside");
	EXPECT_EQ(controller->GetShadowPosition(nullptr, nullptr), 0) << "asking again: no step since";
	// The step up moves the shadow at once: no Simulate runs between this and the check.
	controller->StepUp(4.0f);
	controller->GetShadowPosition(&position, nullptr);
	EXPECT_NEAR(position.z, 4.0f, 1e-3f);
	// A bad target is refused; the shadow stays.
	controller->Update(Vector(NAN, 0, 0), Vector(), 0.1f, true, nullptr);
	f.env->Simulate(0.05f);
	controller->GetShadowPosition(&position, nullptr);
	ExpectVector(position, Vector(10, 0, 4), 1e-3f, "a non-finite target changes nothing");

	qv::LogCapture log;
	f.env->DestroyObject(shadow);
	// The controller outlives its shadow and must forget it; a later Update would otherwise drive
	// a freed object.
	EXPECT_EQ(controller->GetObject(), nullptr) << "a destroyed shadow is forgotten";
	f.env->DestroyPlayerController(controller);
	EXPECT_EQ(f.env->PlayerControllerCount(), 0);
	// The pointer is stale here. It is compared with the environment's list and refused with a
	// warning instead of being freed twice.
	f.env->DestroyPlayerController(controller);
	EXPECT_NE(log.Warnings().find("not a controller of this environment"), std::string::npos);
}

TEST(HostPhysics, APlayerControllersHandlerMayHoldTheShadow)
{
	// Stands for the game's say in the move: it notes what it was asked and answers with allow,
	// which starts at 0, so the first move is refused.
	struct Handler final : IPhysicsPlayerControllerEvent
	{
		int ShouldMoveTo(IPhysicsObject* object, const Vector& position) override
		{
			asked = object;
			to = position;
			return allow;
		}
		IPhysicsObject* asked = nullptr;
		Vector to;
		int allow = 0;
	} handler;
	PhysicsFixture f;
	// Without gravity a held shadow should stay exactly where it is, so a change of position could
	// only come from the move itself.
	f.env->SetGravity(Vector(0, 0, 0));
	IPhysicsObject* shadow = f.Crate(Vector(0, 0, 0));
	IPhysicsPlayerController* controller = f.env->CreatePlayerController(shadow);
	ASSERT_NE(controller, nullptr);
	controller->SetEventHandler(&handler);
	controller->Update(Vector(10, 0, 0), Vector(100, 0, 0), 0.1f, true, nullptr);
	f.env->Simulate(0.1f);
	EXPECT_EQ(handler.asked, shadow);
	ExpectVector(handler.to, Vector(10, 0, 0), 0.0f, "asked with the target");
	Vector position;
	controller->GetShadowPosition(&position, nullptr);
	ExpectVector(position, Vector(0, 0, 0), 1e-3f, "held where it was");

	handler.allow = 1;
	// The target is given again, now that the handler allows the move.
	controller->Update(Vector(10, 0, 0), Vector(100, 0, 0), 0.1f, true, nullptr);
	f.env->Simulate(0.1f);
	controller->GetShadowPosition(&position, nullptr);
	ExpectVector(position, Vector(10, 0, 0), 1e-3f, "let go");

	// The handler is taken away before allow is set to 0, so reaching 20 shows that it is no
	// longer asked.
	controller->SetEventHandler(nullptr);
	handler.allow = 0;
	controller->Update(Vector(20, 0, 0), Vector(100, 0, 0), 0.1f, true, nullptr);
	f.env->Simulate(0.1f);
	controller->GetShadowPosition(&position, nullptr);
	ExpectVector(position, Vector(20, 0, 0), 1e-3f, "no handler, no say");
	f.env->DestroyPlayerController(controller);
}

TEST(HostPhysics, APlayersShadowPushesWhatItWalksInto)
{
	PhysicsFixture f;
	f.env->SetGravity(Vector(0, 0, 0));
	IPhysicsObject* crate = f.Crate(Vector(30, 0, 0));
	IPhysicsObject* shadow = f.Crate(Vector(0, 0, 0));
	IPhysicsPlayerController* controller = f.env->CreatePlayerController(shadow);
	ASSERT_NE(controller, nullptr);
	// The target moves 5 units per step of 0.05 s, the 100 units a second given as velocity. The
	// shadow meets the crate at x = 10 and has 40 more units to push it.
	for (int step = 1; step <= 10; ++step)
	{
		controller->Update(Vector(5.0f * step, 0, 0), Vector(100, 0, 0), 0.05f, true, nullptr);
		f.env->Simulate(0.05f);
	}
	Vector shadowAt, crateAt;
	controller->GetShadowPosition(&shadowAt, nullptr);
	crate->GetPosition(&crateAt, nullptr);
	EXPECT_NEAR(shadowAt.x, 50.0f, 0.5f) << "the shadow goes where the player went";
	// Two touching crates have origins 20 apart; one unit is allowed for overlap while pushing.
	EXPECT_GE(crateAt.x - shadowAt.x, 19.0f) << "and the crate in its way was pushed ahead of it";

	// A crate resting against the still shadow is in contact with it.
	crate->SetPosition(shadowAt + Vector(20, 0, 0), QAngle(), true);
	// The crate still has the speed of the push and would slide out of contact during the step.
	crate->SetVelocity(&vec3_origin, nullptr);
	controller->Update(shadowAt, Vector(), 0.05f, true, nullptr);
	f.env->Simulate(0.05f);
	EXPECT_TRUE(controller->IsInContact());
}

namespace
{
// Saves and restores through one string, so a test can cut the bytes short or give them to another
// environment. Writing appends; reading starts at the front and moves at forward.
class CByteStream final : public IPhysicsSaveStream, public IPhysicsRestoreStream
{
public:
	void WriteData(const void* data, int size) override
	{
		bytes.append(static_cast<const char*>(data), static_cast<size_t>(size));
	}
	bool ReadData(void* data, int size) override
	{
		// A negative size is tested first, since cast to size_t it would become a huge number. A
		// read that does not fit copies nothing and leaves the position unchanged.
		if (size < 0 || at + static_cast<size_t>(size) > bytes.size())
			return false;
		std::memcpy(data, bytes.data() + at, static_cast<size_t>(size));
		at += static_cast<size_t>(size);
		return true;
	}
	std::string bytes;
	size_t at = 0;
};

// Saves one item into its own stream.
std::string SavedItem(CHostPhysicsEnvironment* env, void* item, PhysInterfaceId_t type)
{
	CByteStream stream;
	physsaveparams_t params;
	params.pSave = &stream;
	params.pObject = item;
	params.type = type;
	EXPECT_TRUE(env->Save(params));
	return stream.bytes;
}

// Restores one item from the bytes; null when it was not made.
void* RestoredItem(CHostPhysicsEnvironment* env, const std::string& bytes, PhysInterfaceId_t type,
				   const PhysicsShape* collide = nullptr)
{
	CByteStream stream;
	stream.bytes = bytes;
	void* made = nullptr;
	physrestoreparams_t params;
	params.pRestore = &stream;
	params.ppObject = &made;
	params.type = type;
	params.pCollisionModel = collide;
	qv::LogCapture quiet;
	env->Restore(params);
	return made;
}
} // namespace

TEST(HostPhysics, JointsSpringsAndControllersComeBackOnTheObjectsRestoredBeforeThem)
{
	PhysicsFixture saved;
	IPhysicsObject* a = saved.Crate(Vector(0, 0, 100));
	IPhysicsObject* b = saved.Crate(Vector(50, 0, 100));
	constraint_ballsocketparams_t socket;
	// The anchors are in each object's own space. The crates are 50 apart, so +25 from one and -25
	// from the other are the same point midway.
	socket.constraintPosition[0] = Vector(25, 0, 0);
	socket.constraintPosition[1] = Vector(-25, 0, 0);
	socket.constraint.forceLimit = 70.0f;
	IPhysicsConstraint* joint = saved.env->CreateBallsocketConstraint(a, b, nullptr, socket);
	springparams_t springParams;
	springParams.constant = 5.0f;
	springParams.naturalLength = 40.0f;
	springParams.startPosition = Vector(0, 0, 100);
	springParams.endPosition = Vector(50, 0, 100);
	IPhysicsSpring* spring = saved.env->CreateSpring(a, b, springParams);
	// A controller without a handler can be saved and stepped; its list of objects is what the
	// restore has to bring back.
	IPhysicsMotionController* controller = saved.env->CreateMotionController(nullptr);
	controller->AttachObject(b, true);
	controller->SetPriority(3);
	const std::string objectBytes[2] = {SavedItem(saved.env, a, PIID_IPHYSICSOBJECT),
										SavedItem(saved.env, b, PIID_IPHYSICSOBJECT)};
	const std::string jointBytes = SavedItem(saved.env, joint, PIID_IPHYSICSCONSTRAINT);
	const std::string springBytes = SavedItem(saved.env, spring, PIID_IPHYSICSSPRING);
	const std::string controllerBytes = SavedItem(saved.env, controller, PIID_IPHYSICSMOTIONCONTROLLER);

	// Before their objects, or with a record cut short: nothing is made.
	PhysicsFixture early;
	// Starts a load with no objects known yet, so the joint and the spring cannot find their ends
	// and are not made.
	early.env->PreRestore(physprerestoreparams_t());
	EXPECT_EQ(RestoredItem(early.env, jointBytes, PIID_IPHYSICSCONSTRAINT), nullptr);
	EXPECT_EQ(RestoredItem(early.env, springBytes, PIID_IPHYSICSSPRING), nullptr);
	EXPECT_EQ(early.env->ConstraintCount(), 0);
	EXPECT_EQ(early.env->SpringCount(), 0);
	// An empty record, one that ends near its start and one that lacks only its last byte: a
	// partial read must not leave a half-made joint.
	for (size_t cut : {size_t{0}, size_t{9}, jointBytes.size() - 1})
		EXPECT_EQ(RestoredItem(early.env, jointBytes.substr(0, cut), PIID_IPHYSICSCONSTRAINT), nullptr) << cut;

	PhysicsFixture loaded;
	loaded.env->PreRestore(physprerestoreparams_t());
	// The objects go first: the joint, spring and controller find them by the identity saved with
	// them, not by the old addresses, which mean nothing in this environment.
	auto* newA = static_cast<IPhysicsObject*>(RestoredItem(loaded.env, objectBytes[0], PIID_IPHYSICSOBJECT, loaded.box));
	auto* newB = static_cast<IPhysicsObject*>(RestoredItem(loaded.env, objectBytes[1], PIID_IPHYSICSOBJECT, loaded.box));
	ASSERT_NE(newA, nullptr);
	ASSERT_NE(newB, nullptr);
	auto* newJoint =
		static_cast<CHostPhysicsConstraint*>(RestoredItem(loaded.env, jointBytes, PIID_IPHYSICSCONSTRAINT));
	ASSERT_NE(newJoint, nullptr);
	EXPECT_EQ(newJoint->GetReferenceObject(), newA);
	EXPECT_EQ(newJoint->GetAttachedObject(), newB);
	EXPECT_EQ(newJoint->m_anchor[0], Vector(25, 0, 0));
	EXPECT_FLOAT_EQ(newJoint->m_breakable.forceLimit, 70.0f);
	auto* newSpring = static_cast<IPhysicsSpring*>(RestoredItem(loaded.env, springBytes, PIID_IPHYSICSSPRING));
	ASSERT_NE(newSpring, nullptr);
	Vector start, end;
	newSpring->GetEndpoints(&start, &end);
	ExpectVector(start, Vector(0, 0, 100), 1e-4f, "spring start");
	ExpectVector(end, Vector(50, 0, 100), 1e-4f, "spring end");
	auto* newController =
		static_cast<IPhysicsMotionController*>(RestoredItem(loaded.env, controllerBytes, PIID_IPHYSICSMOTIONCONTROLLER));
	ASSERT_NE(newController, nullptr);
	ASSERT_EQ(newController->CountObjects(), 1);
	IPhysicsObject* controlled = nullptr;
	newController->GetObjects(&controlled);
	EXPECT_EQ(controlled, newB);
	// Ends the load. The step after it runs the restored joint, spring and controller together on
	// the new objects.
	loaded.env->PostRestore();
	loaded.env->Simulate(0.1f);
}

namespace
{
class CBytesOut final : public IPhysicsSaveStream
{
public:
	// Writes go to the last block, so the caller must add an empty one before each item; with no
	// block at all, back() would be invalid.
	void WriteData(const void* data, int size) override
	{
		const auto* bytes = static_cast<const uint8_t*>(data);
		blocks.back().insert(blocks.back().end(), bytes, bytes + size);
	}
	std::vector<std::vector<uint8_t>> blocks;
};

class CBytesIn final : public IPhysicsRestoreStream
{
public:
	explicit CBytesIn(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
	bool ReadData(void* data, int size) override
	{
		if (size < 0 || m_at + static_cast<size_t>(size) > m_bytes.size())
			return false;
		std::memcpy(data, m_bytes.data() + m_at, static_cast<size_t>(size));
		m_at += static_cast<size_t>(size);
		return true;
	}

private:
	// A reference and not a copy: the vector must outlive the reader.
	const std::vector<uint8_t>& m_bytes;
	size_t m_at = 0;
};
} // namespace

TEST(HostPhysics, RagdollJointsAndTheirGroupComeBackBetweenTheObjectsALoadMade)
{
	PhysicsFixture f;
	IPhysicsObject* pelvis = f.Crate(Vector(0, 0, 100));
	IPhysicsObject* chest = f.Crate(Vector(0, 0, 116));
	constraint_groupparams_t groupParams;
	groupParams.minErrorTicks = 7;
	IPhysicsConstraintGroup* group = f.env->CreateConstraintGroup(groupParams);
	group->Activate();
	constraint_ragdollparams_t joint;
	joint.parentIndex = 0;
	joint.childIndex = 1;
	// The last column holds the offset, so this puts the chest 16 above the pelvis, as the two
	// crates stand at 100 and 116.
	joint.constraintToReference[2][3] = 16.0f;
	joint.axes[1].torque = 40.0f;
	IPhysicsConstraint* made = f.env->CreateRagdollConstraint(pelvis, chest, group, joint);
	// Turned off after it was made, so the saved state has to come from the constraint as it is
	// now and not from the parameters it began with.
	made->Deactivate();

	// Saved objects first, then the group and the joint, as the game's block orders them.
	CBytesOut out;
	const std::pair<void*, PhysInterfaceId_t> items[] = {{pelvis, PIID_IPHYSICSOBJECT},
														 {chest, PIID_IPHYSICSOBJECT},
														 {group, PIID_IPHYSICSCONSTRAINTGROUP},
														 {made, PIID_IPHYSICSCONSTRAINT}};
	for (const auto& item : items)
	{
		out.blocks.emplace_back();
		physsaveparams_t save;
		save.pSave = &out;
		save.pObject = item.first;
		save.type = item.second;
		ASSERT_TRUE(f.env->Save(save)) << item.second;
	}
	PhysicsFixture g;
	g.env->PreRestore(physprerestoreparams_t());
	void* restored[4] = {};
	for (int i = 0; i < 4; ++i)
	{
		CBytesIn in(out.blocks[static_cast<size_t>(i)]);
		physrestoreparams_t load;
		load.pRestore = &in;
		load.ppObject = &restored[i];
		load.type = items[i].second;
		load.pCollisionModel = g.box;
		load.pEnvironment = g.env;
		// ASSERT, because the later items refer to the earlier ones and the checks below read all
		// four results.
		ASSERT_TRUE(g.env->Restore(load)) << i;
	}
	g.env->PostRestore();
	auto* back = static_cast<CHostPhysicsConstraint*>(restored[3]);
	EXPECT_EQ(back->GetReferenceObject(), restored[0]);
	EXPECT_EQ(back->GetAttachedObject(), restored[1]);
	EXPECT_EQ(back->m_group, restored[2]);
	EXPECT_FALSE(back->IsActive());
	constraint_ragdollparams_t params;
	// The bytes are copied into a real struct instead of being read in place, which leaves
	// alignment out of the question.
	std::memcpy(static_cast<void*>(&params), back->m_params.data(), sizeof(params));
	EXPECT_EQ(params.childIndex, 1);
	EXPECT_EQ(params.constraintToReference[2][3], 16.0f);
	EXPECT_EQ(params.axes[1].torque, 40.0f);
	auto* groupBack = static_cast<CHostConstraintGroup*>(restored[2]);
	EXPECT_TRUE(groupBack->IsActive());
	EXPECT_EQ(groupBack->m_params.minErrorTicks, 7);

	// An object saved before objects carried their token still comes back.
	{
		// The token is the last 8 bytes of an object's record, so cutting them off gives a record
		// in the older form.
		std::vector<uint8_t> older(out.blocks[0].begin(), out.blocks[0].end() - 8);
		CBytesIn in(older);
		void* object = nullptr;
		physrestoreparams_t load;
		load.pRestore = &in;
		load.ppObject = &object;
		load.type = PIID_IPHYSICSOBJECT;
		load.pCollisionModel = g.box;
		EXPECT_TRUE(g.env->Restore(load));
		EXPECT_NE(object, nullptr);
	}

	// A joint whose objects this load did not make is not made either; a cut-short one neither.
	g.env->PreRestore(physprerestoreparams_t());
	// The full record fails for want of its objects, and the one without its last byte for being
	// short.
	for (size_t cut : {out.blocks[3].size(), out.blocks[3].size() - 1})
	{
		std::vector<uint8_t> bytes(out.blocks[3].begin(), out.blocks[3].begin() + static_cast<long>(cut));
		CBytesIn in(bytes);
		void* none = nullptr;
		physrestoreparams_t load;
		load.pRestore = &in;
		load.ppObject = &none;
		load.type = PIID_IPHYSICSCONSTRAINT;
		qv::LogCapture log;
		EXPECT_FALSE(g.env->Restore(load)) << cut;
		EXPECT_EQ(none, nullptr) << cut;
	}
}

// A crane's cable: a shadow holds one end where the game puts it, and no spring
// moves it. Very stiff and heavily damped, the spring holds a light load still
// just below its length, instead of ringing; softened, it damps no harder than
// it pulls and the load falls almost freely. Changing the constant wakes a
// sleeping load.
TEST(HostPhysics, AStiffDampedSpringHoldsItsLoadAndASoftenedOneLetsItFall)
{
	PhysicsFixture f;
	f.env->SetSimulationTimestep(0.015f);
	IPhysicsObject* tip = f.Crate(Vector(0, 0, 600));
	tip->SetShadow(10000, 10000, false, false);
	tip->UpdateShadow(Vector(0, 0, 600), QAngle(), true, 0.03f);
	// The parameters are shared, so this mass applies to crates made from here on; the tip was
	// made with 10.
	f.params.mass = 400.0f;
	IPhysicsObject* load = f.Crate(Vector(0, 0, 300));
	springparams_t cable;
	// Such a stiff and strongly damped spring would overshoot within a step of 0.015 s if its
	// force were simply added, which is what the check for rest guards against.
	cable.constant = 200000.0f;
	cable.naturalLength = 300.0f;
	cable.damping = 200000.0f;
	cable.relativeDamping = 2.0f;
	cable.startPosition = Vector(0, 0, 600);
	cable.endPosition = Vector(0, 0, 300);
	IPhysicsSpring* spring = f.env->CreateSpring(tip, load, cable);
	ASSERT_NE(spring, nullptr);
	Vector at, tipAt;
	// 200 steps of 0.015 s are 3 seconds, time enough for the load to settle.
	for (int i = 0; i < 200; ++i)
		f.env->Simulate(0.015f);
	load->GetPosition(&at, nullptr);
	tip->GetPosition(&tipAt, nullptr);
	ExpectVector(tipAt, Vector(0, 0, 600), 1e-3f, "the shadow end stays where it is sent");
	// The weight is 400 x 600 = 240000; over the constant of 200000 that is a sag of 1.2, so the
	// load rests near 298.8.
	EXPECT_NEAR(at.z, 300.0f - 400.0f * 600.0f / 200000.0f, 0.5f) << "sags by its weight over the constant";
	Vector velocity;
	load->GetVelocity(&velocity, nullptr);
	EXPECT_LT(velocity.Length(), 1.0f) << "and rests";

	// Put to sleep by hand first, so that being awake afterwards can only come from the change of
	// the constant.
	load->Sleep();
	spring->SetSpringConstant(30.0f);
	EXPECT_FALSE(load->IsAsleep()) << "a changed spring wakes its load";
	// 20 steps are 0.3 s, in which a free body drops about 27 units. The spring now pulls with
	// only 30 per unit against a weight of 240000, and the large damping must not hold the load
	// above the limit of 20.
	for (int i = 0; i < 20; ++i)
		f.env->Simulate(0.015f);
	load->GetPosition(&at, nullptr);
	EXPECT_LT(at.z, 300.0f - 20.0f) << "softened, it lets the load fall";
}
