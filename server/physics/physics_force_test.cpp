// Thrusters, torques, motors and keep-upright controllers under the host.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/server_game.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/physics/physics_force.h"
#include "server/physics/physics_hook.h"
#include "server/physics/props_test_util.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Builds boxes that move only by what a test applies to them.
class ForceTest : public PropLogicTest
{
protected:
	CBaseEntity* Crate(const char* name, const Vector& origin, float mass = 10.0f)
	{
		CBaseEntity* crate = CreateEntityByName("test_entity");
		crate->KeyValue("targetname", name);
		DispatchSpawn(crate);
		crate->SetSolid(SHAPE_VPHYSICS);
		crate->SetCollisionBounds(Vector(-8, -8, -8), Vector(8, 8, 8));
		crate->SetAbsOrigin(origin);
		IPhysicsObject* object = PhysModelCreateBox(crate, Vector(-8, -8, -8), Vector(8, 8, 8), origin, false);
		object->SetMass(mass);
		// Without gravity, a change in velocity comes from the force under test and not from
		// falling.
		object->EnableGravity(false);
		crate->VPhysicsSetObject(object);
		// The motor accepts only objects with this move type.
		crate->SetMoveType(MOVETYPE_VPHYSICS);
		object->Wake();
		return crate;
	}
};
} // namespace

TEST_F(ForceTest, AThrusterStopsItsForceTimeAfterEachActivation)
{
	Crate("rocket", Vector(0, 0, 200));
	// Spawn flags 2 ask for the linear push alone and leave out start-active, so the thruster
	// waits for its input. It stands at the crate's centre and so has no lever arm.
	auto* thruster = static_cast<CPhysForce*>(Make(
		"phys_thruster", "thrust",
		{{"attach1", "rocket"}, {"force", "100"}, {"forcetime", "2"}, {"spawnflags", "2"}, {"origin", "0 0 200"}}));
	ASSERT_NE(thruster, nullptr);
	EXPECT_FALSE(thruster->IsOn());
	RunTicks(2);
	// The second round shows that the timer is armed anew and that nothing is left over from the
	// first.
	for (int round = 0; round < 2; ++round)
	{
		SCOPED_TRACE(round);
		Fire(thruster, "Activate");
		EXPECT_TRUE(thruster->IsOn());
		// 1.9 and then 0.2 seconds put one check on each side of the force time of 2.
		RunFor(1.9f);
		EXPECT_TRUE(thruster->IsOn());
		RunFor(0.2f);
		EXPECT_FALSE(thruster->IsOn());
	}
	// "scale" switches it on and scales what it computed then, without computing anew.
	Fire(thruster, "scale", "0.5");
	ASSERT_TRUE(thruster->IsOn());
	const CConstantForceController& integrator = thruster->Integrator();
	EXPECT_NEAR(integrator.m_linear.x, integrator.m_linearSave.x * 0.5f, 1e-4f);
	EXPECT_NEAR(integrator.m_linearSave.x, 100.0f, 1e-3f) << "facing +x, pushed from its centre";
	EXPECT_EQ(integrator.m_angular, vec3_origin) << "without spawn flag 4 it does not turn";
}

TEST_F(ForceTest, StartOnForcesBeginAtActivationOnceTheirObjectIsKnown)
{
	struct Case
	{
		const char* className;
		const char* spawnflags;
		int controlType;
	};
	// Flags 3 are start-active and force; 11 adds the local orientation bit, 8, which changes the
	// control type from 3 to 1.
	const Case cases[] = {{"phys_thruster", "3", 3}, {"phys_thruster", "11", 1}, {"phys_torque", "1", 3}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.className);
		CBaseEntity* crate = Crate("pushed", Vector(0, 0, 300));
		auto* force = static_cast<CPhysForce*>(Make(
			c.className, "force", {{"attach1", "pushed"}, {"force", "10"}, {"axis", "0 0 1"}, {"spawnflags", c.spawnflags}}));
		EXPECT_TRUE(force->IsOn());
		EXPECT_EQ(force->Integrator().m_controlType, c.controlType);
		// Removed at once because the next case uses the same names, and a lookup by name would
		// find the old pair.
		UTIL_RemoveImmediate(force);
		UTIL_RemoveImmediate(crate);
	}
}

TEST_F(ForceTest, ARunningThrusterRunsOnAfterALoadWithItsScaleAndAStoppedOneStaysOff)
{
	Crate("rocket", Vector(0, 0, 200));
	Crate("parked", Vector(0, 300, 200));
	auto* running = static_cast<CPhysForce*>(Make(
		"phys_thruster", "running", {{"attach1", "rocket"}, {"force", "100"}, {"spawnflags", "2"}, {"origin", "0 0 200"}}));
	// Start-on, then switched off: a load must not start it again.
	auto* stopped = static_cast<CPhysForce*>(Make("phys_thruster", "stopped",
												  {{"attach1", "parked"},
												   {"force", "100"},
												   {"spawnflags", "3"},
												   {"origin", "0 300 200"}}));
	RunTicks(2);
	// The scale is changed before saving, so that the scaled push of 50 and its base of 100 differ
	// and both can be checked after the load.
	Fire(running, "scale", "0.5");
	Fire(stopped, "Deactivate");
	ASSERT_TRUE(running->IsOn());
	ASSERT_FALSE(stopped->IsOn());
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("thruster_roundtrip")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("thruster_roundtrip")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// Looked up by name again, since the pointers from before the load no longer serve.
	auto* thrust = dynamic_cast<CPhysForce*>(gEntList.FindEntityByName(nullptr, "running"));
	auto* parked = dynamic_cast<CPhysForce*>(gEntList.FindEntityByName(nullptr, "stopped"));
	ASSERT_NE(thrust, nullptr);
	ASSERT_NE(parked, nullptr);
	EXPECT_TRUE(thrust->IsOn());
	EXPECT_FALSE(parked->IsOn());
	EXPECT_NEAR(thrust->Integrator().m_linear.x, 50.0f, 1e-3f) << "the scale it had";
	EXPECT_NEAR(thrust->Integrator().m_linearSave.x, 100.0f, 1e-3f);
	CBaseEntity* rocket = gEntList.FindEntityByName(nullptr, "rocket");
	ASSERT_NE(rocket, nullptr);
	ASSERT_NE(rocket->VPhysicsGetObject(), nullptr);
	Vector before, after;
	rocket->VPhysicsGetObject()->GetVelocity(&before, nullptr);
	// Comparing two velocities shows that the restored controller really pushes, not merely that
	// it exists.
	RunFor(0.3f);
	rocket->VPhysicsGetObject()->GetVelocity(&after, nullptr);
	EXPECT_GT(after.x, before.x + 1.0f) << "still pushed along +x";
}

TEST_F(ForceTest, AMotorSpinsUpAtItsAcceleration)
{
	struct Case
	{
		const char* spinup;
		float after, speed;
	};
	// Without a spin-up time the speed itself is the rate: a second to full speed.
	const Case cases[] = {{"2", 1.0f, 180.0f}, {"2", 2.5f, 360.0f}, {"0", 0.5f, 180.0f}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.after);
		RunTicks(2); // off the level's first instant, which no think can be scheduled at
		CBaseEntity* wheel = Crate("wheel", Vector(0, 0, 200));
		auto* motor = static_cast<CPhysMotor*>(Make("phys_motor", "motor",
													{{"attach1", "wheel"},
													 {"speed", "360"},
													 {"spinup", c.spinup},
													 {"axis", "0 0 1"},
													 {"inertiafactor", "1"},
													 {"spawnflags", "1"}}));
		ASSERT_NE(motor, nullptr);
		EXPECT_FLOAT_EQ(motor->m_angularAcceleration, std::string(c.spinup) == "2" ? 180.0f : 360.0f);
		RunFor(c.after);
		// The tolerance leaves room for a tick more or less: at a rate of 180 and a tick of 0.015
		// one tick is worth 2.7.
		EXPECT_NEAR(motor->m_motor.m_speed, c.speed, 4.0f);
		Vector angular;
		wheel->VPhysicsGetObject()->GetVelocity(nullptr, &angular);
		EXPECT_GT(angular.z, 0.0f) << "the wheel turns about the motor's axis";
		Fire(motor, "TurnOff");
		EXPECT_EQ(motor->m_motor.m_speed, 0.0f);
		UTIL_RemoveImmediate(motor);
		UTIL_RemoveImmediate(wheel);
	}
}

TEST_F(ForceTest, AMotorWithoutAnAxisGivesNoTorque)
{
	CBaseEntity* wheel = Crate("wheel", Vector(0, 0, 200));
	// The controller is used directly, without a motor entity, so that the axis can be set to
	// exactly zero.
	CMotorController motor;
	motor.m_speed = 90.0f;
	motor.m_inertiaFactor = 1.0f;
	motor.m_axis = vec3_origin;
	Vector linear, angular;
	EXPECT_EQ(motor.Simulate(nullptr, wheel->VPhysicsGetObject(), 0.015f, linear, angular), SIM_NOTHING);
	EXPECT_EQ(angular, vec3_origin);
	// A division by the zero inertia would show up here and spoil the following steps.
	EXPECT_TRUE(std::isfinite(motor.m_lastAcceleration));
}

TEST_F(ForceTest, KeepUprightNeverCommandsMoreThanItsLimit)
{
	CBaseEntity* boat = Crate("boat", Vector(0, 0, 200));
	// Rolled by 90 degrees while the goal stays straight up, so the correction is far over the
	// limit at both step lengths.
	boat->VPhysicsGetObject()->SetPosition(Vector(0, 0, 200), QAngle(0, 0, 90), true);
	CKeepUpright* upright = CreateKeepUpright(Vector(0, 0, 200), QAngle(0, 0, 0), boat, 15.0f, true);
	ASSERT_NE(upright, nullptr);
	struct Case
	{
		float dt;
	};
	// Two step lengths show that the limit scales with time: 15 / 0.015 is 1000 and 15 / 0.03 is
	// 500.
	for (const Case& c : {Case{0.015f}, Case{0.03f}})
	{
		Vector linear, angular;
		EXPECT_EQ(upright->Simulate(nullptr, boat->VPhysicsGetObject(), c.dt, linear, angular),
				  SIM_LOCAL_ACCELERATION);
		EXPECT_NEAR(angular.Length(), 15.0f / c.dt, 0.01f) << "a quarter turn off asks for all it may";
	}
	// The same call that gave a push before must now give none, so only the active flag makes the
	// difference.
	Fire(upright, "TurnOff");
	Vector linear, angular;
	EXPECT_EQ(upright->Simulate(nullptr, boat->VPhysicsGetObject(), 0.015f, linear, angular), SIM_NOTHING);
	CKeepUpright* idle = CreateKeepUpright(Vector(0, 0, 200), QAngle(0, 0, 0), boat, 8.0f, false);
	EXPECT_EQ(idle->Simulate(nullptr, boat->VPhysicsGetObject(), 0.015f, linear, angular), SIM_NOTHING)
		<< "created inactive, as vehicles make them";
	// Nothing to steady: it goes.
	EHANDLE lonely = Make("phys_keepupright", "lonely", {{"attach1", "nosuch"}});
	RunTicks(1);
	EXPECT_EQ(lonely.Get(), nullptr);
}
