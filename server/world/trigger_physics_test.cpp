// The physics-object triggers against the host's physics world: objects enter
// and leave the trigger object, the wind blows them along its yaw, and the
// motion trigger limits their speed, trails them and slows players; the water
// brushes hold objects in water.
#include <gtest/gtest.h>

#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "shared/physics/contents.h"
#include "server/effects/particle_entity.h"
#include "server/entity/baseentity.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "platform/testing/qv_testing.h"
#include "server/entry/server_game.h"
#include "server/entity/entitylist.h"
#include "server/player/player.h"
#include "server/world/doors.h"
#include "server/world/logic_test_util.h"

namespace
{
// One volume, x and y -1000..1000 (so that turning it changes nothing), z 0..400.
const char* kWorld = "*1 -1000 -1000 0  1000 1000 400  0\n";

class PhysicsTriggerTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		TestHost().EngineTrace().LoadWorld("maps/physics_triggers.world", kWorld);
	}

	// A weightless ball flying at that velocity.
	IPhysicsObject* Ball(const Vector& origin, const Vector& velocity, float mass = 1.0f)
	{
		char place[64];
		snprintf(place, sizeof(place), "%g %g %g", origin.x, origin.y, origin.z);
		CBaseEntity* ball = Make("prop_sphere", "ball", {{"origin", place}, {"model", "models/props/crate.mdl"}});
		EXPECT_NE(ball, nullptr);
		IPhysicsObject* physics = ball ? ball->VPhysicsGetObject() : nullptr;
		EXPECT_NE(physics, nullptr);
		if (!physics)
			return nullptr;
		physics->EnableGravity(false);
		physics->EnableDrag(false);
		physics->SetMass(mass);
		physics->SetVelocity(&velocity, nullptr);
		physics->Wake();
		return physics;
	}

	static Vector Velocity(IPhysicsObject* physics)
	{
		Vector velocity, spin;
		physics->GetVelocity(&velocity, &spin);
		return velocity;
	}
};
} // namespace

TEST_F(PhysicsTriggerTest, TheWindBlowsObjectsInsideAlongItsYawAndNotThoseOutside)
{
	Make("trigger_wind", "wind",
		 {{"model", "*1"}, {"spawnflags", "8"}, {"Speed", "100"}, {"angles", "0 90 0"}, {"HoldTime", "5"}});
	IPhysicsObject* inside = Ball(Vector(0, 0, 100), vec3_origin);
	IPhysicsObject* outside = Ball(Vector(0, 1500, 100), vec3_origin);
	RunFor(1.0f);
	Vector blown = Velocity(inside);
	EXPECT_GT(blown.y, 50.0f); // yaw 90: along +y
	EXPECT_GT(blown.z, 0.0f);
	EXPECT_EQ(Velocity(outside), vec3_origin);
}

TEST_F(PhysicsTriggerTest, ADisabledWindBlowsWithSpeedZero)
{
	Make("trigger_wind", "wind", {{"model", "*1"}, {"spawnflags", "8"}, {"Speed", "100"}, {"StartDisabled", "1"}});
	IPhysicsObject* ball = Ball(Vector(0, 0, 100), vec3_origin);
	RunFor(1.0f);
	EXPECT_EQ(Velocity(ball), vec3_origin);
}

TEST_F(PhysicsTriggerTest, MotionTriggerWithDefaultsLeavesObjectsAloneAndItsLimitSlowsThem)
{
	CBaseEntity* motion = Make("trigger_vphysics_motion", "slow", {{"model", "*1"}, {"spawnflags", "8"}});
	IPhysicsObject* ball = Ball(Vector(-900, 0, 100), Vector(400, 0, 0));
	IPhysicsObject* outside = Ball(Vector(-900, 1500, 100), Vector(400, 0, 0));
	RunFor(0.5f);
	EXPECT_NEAR(Velocity(ball).x, Velocity(outside).x, 0.01f);

	FireValue(motion, "SetVelocityLimit", [] { variant_t v; v.SetFloat(100.0f); return v; }());
	RunFor(0.5f);
	EXPECT_NEAR(Velocity(ball).Length(), 100.0f, 5.0f);

	// The limit moves from 100 to 300 over 2 seconds; it caps speeds and never raises them.
	Fire(motion, "SetVelocityLimitTime", "300 2");
	RunFor(1.0f);
	EXPECT_LT(Velocity(ball).Length(), 101.0f);
	Vector fast(350, 0, 0);
	ball->SetVelocity(&fast, nullptr);
	RunTicks(1);
	EXPECT_NEAR(Velocity(ball).Length(), 200.0f, 3.0f);
	RunFor(1.5f);
	ball->SetVelocity(&fast, nullptr);
	RunTicks(1);
	EXPECT_NEAR(Velocity(ball).Length(), 300.0f, 1.0f);
}

// The motion trigger answers accelerations and the wind a force: a heavy ball is slowed to the
// limit as quickly as a light one, but the wind that blows a light ball at once barely moves it.
TEST_F(PhysicsTriggerTest, MotionLimitsIgnoreMass)
{
	CBaseEntity* motion = Make("trigger_vphysics_motion", "slow", {{"model", "*1"}, {"spawnflags", "8"}});
	FireValue(motion, "SetVelocityLimit", [] { variant_t v; v.SetFloat(100.0f); return v; }());
	IPhysicsObject* light = Ball(Vector(-900, -200, 100), Vector(400, 0, 0));
	IPhysicsObject* heavy = Ball(Vector(-900, 200, 100), Vector(400, 0, 0), 50.0f);
	RunTicks(2);
	EXPECT_NEAR(Velocity(light).Length(), 100.0f, 5.0f);
	EXPECT_NEAR(Velocity(heavy).Length(), 100.0f, 5.0f);
}

// What flies through the motion trigger (above the office's walls) has the trail its keys describe
// while inside; a player inside moves slowly and is moved by the controller until the touch ends
// (here: the trigger is switched off).
TEST_F(PhysicsTriggerTest, TheMotionTriggerTrailsWhatEntersAndSlowsPlayers)
{
	CBaseEntity* motion = Make("trigger_vphysics_motion", "slow",
							   {{"model", "*1"}, {"spawnflags", "9"}, {"ParticleTrailMaterial", "sprites/smoke"},
								{"ParticleTrailLifetime", "1.5"}});
	ASSERT_NE(motion, nullptr);
	auto* ball = static_cast<CBaseEntity*>(Ball(Vector(-1050, 0, 300), Vector(2000, 0, 0))->GetGameData());
	auto trail = [](CBaseEntity* entity) -> CEntityParticleTrail* {
		for (CBaseEntity* child = entity->FirstMoveChild(); child; child = child->NextMovePeer())
			if (auto* found = dynamic_cast<CEntityParticleTrail*>(child))
				return found;
		return nullptr;
	};
	RunFor(0.2f);
	CEntityParticleTrail* made = trail(ball);
	ASSERT_NE(made, nullptr) << "inside";
	EXPECT_FLOAT_EQ(made->m_Info.m_flLifetime, 1.5f);
	RunFor(1.0f);
	ASSERT_GT(ball->GetAbsOrigin().x, 1000.0f);
	EXPECT_EQ(trail(ball), nullptr) << "gone out";

	auto* player = static_cast<CBasePlayer*>(CBaseEntity::Create("player", Vector(0, 0, 100), vec3_angle));
	ASSERT_TRUE(player && player->IsPlayer());
	RunFor(0.2f);
	EXPECT_TRUE(player->m_Local.m_bSlowMovement);
	EXPECT_TRUE(player->m_afPhysicsFlags & PLAYERF_VPHYSICS_MOTIONCONTROLLER);
	Fire(motion, "Disable");
	RunFor(0.2f);
	EXPECT_FALSE(player->m_Local.m_bSlowMovement);
	EXPECT_FALSE(player->m_afPhysicsFlags & PLAYERF_VPHYSICS_MOTIONCONTROLLER);
}

// "StartDisabled" keeps the motion trigger's controller idle, but its object reports
// touches from the start: only the inputs switch those, so a player who walks in is slowed.
TEST_F(PhysicsTriggerTest, AMotionTriggerThatStartsDisabledStillReportsWhoEnters)
{
	CBaseEntity* motion =
		Make("trigger_vphysics_motion", "slow", {{"model", "*1"}, {"spawnflags", "9"}, {"StartDisabled", "1"}});
	ASSERT_NE(motion, nullptr);
	ASSERT_NE(motion->VPhysicsGetObject(), nullptr);
	EXPECT_TRUE(motion->VPhysicsGetObject()->IsCollisionEnabled());
	auto* player = static_cast<CBasePlayer*>(CBaseEntity::Create("player", Vector(0, 0, 100), vec3_angle));
	ASSERT_TRUE(player && player->IsPlayer());
	RunFor(0.2f);
	EXPECT_TRUE(player->m_Local.m_bSlowMovement);
	EXPECT_TRUE(player->m_afPhysicsFlags & PLAYERF_VPHYSICS_MOTIONCONTROLLER);
	Fire(motion, "Enable");
	Fire(motion, "Disable");
	RunFor(0.2f);
	EXPECT_FALSE(motion->VPhysicsGetObject()->IsCollisionEnabled());
	EXPECT_FALSE(player->m_Local.m_bSlowMovement);
}

TEST_F(PhysicsTriggerTest, TheWindPushesHeavyObjectsLess)
{
	Make("trigger_wind", "wind", {{"model", "*1"}, {"spawnflags", "8"}, {"Speed", "100"}, {"angles", "0 90 0"}});
	IPhysicsObject* heavy = Ball(Vector(0, 0, 100), vec3_origin, 50.0f);
	RunTicks(5);
	// 300 units of force on 50 of mass for 0.075 s; as an acceleration it would be some 20 units a second.
	EXPECT_GT(Velocity(heavy).y, 0.0f);
	EXPECT_LT(Velocity(heavy).y, 1.0f);
}

// The water brushes: a door or a linear mover that is a water volume.
TEST_F(PhysicsTriggerTest, WaterBrushesHoldTheirObjectsInWater)
{
	struct
	{
		const char* className;
		KeyList keys;
	} waters[] = {
		{"func_water", {{"model", "*1"}, {"movedir", "-90 0 0"}, {"speed", "100"}}},
		{"func_water_analog", {{"model", "*1"}, {"movedir", "-90 0 0"}, {"speed", "100"}, {"MoveDistance", "100"}}},
	};
	for (const auto& w : waters)
	{
		SCOPED_TRACE(w.className);
		CBaseEntity* water = Make(w.className, "water", w.keys);
		ASSERT_NE(water, nullptr);
		ASSERT_NE(water->VPhysicsGetObject(), nullptr);
		EXPECT_TRUE(water->VPhysicsGetObject()->IsFluid());
		EXPECT_TRUE(water->CollisionProp()->IsSolidFlagSet(SOLIDF_VOLUME_CONTENTS));
		IPhysicsObject* inside = Ball(Vector(0, 0, 100), vec3_origin);
		IPhysicsObject* outside = Ball(Vector(0, 1500, 100), vec3_origin);
		RunFor(0.2f);
		auto* wet = static_cast<CBaseEntity*>(inside->GetGameData());
		auto* dry = static_cast<CBaseEntity*>(outside->GetGameData());
		EXPECT_TRUE(wet->IsEFlagSet(EFLAG_TOUCHING_FLUID));
		EXPECT_FALSE(dry->IsEFlagSet(EFLAG_TOUCHING_FLUID));
		UTIL_Remove(wet);
		UTIL_Remove(dry);
		UTIL_Remove(water);
		RunFor(0.1f);
	}
}

TEST_F(PhysicsTriggerTest, TheWaterDoorsSurfaceLiesJustBelowItsTop)
{
	auto* door = static_cast<CBaseDoor*>(Make("func_water", "water", {{"model", "*1"}, {"movedir", "-90 0 0"}}));
	ASSERT_NE(door, nullptr);
	IPhysicsFluidController* fluid = door->m_pFluidController;
	ASSERT_NE(fluid, nullptr);
	Vector normal;
	float height = 0.0f;
	fluid->GetSurfacePlane(&normal, &height);
	EXPECT_EQ(normal, Vector(0, 0, 1));
	EXPECT_FLOAT_EQ(height, 399.0f);
	EXPECT_EQ(fluid->GetContents(), CONTAINS_WATER);
	EXPECT_EQ(fluid->GetGameData(), door);
	EXPECT_TRUE(door->IsSilent()) << "water makes no door sounds";
}

TEST_F(PhysicsTriggerTest, AMovingWaterBrushWakesWhatSleepsInIt)
{
	CBaseEntity* water = Make("func_water_analog", "water",
							  {{"model", "*1"}, {"movedir", "-90 0 0"}, {"speed", "100"}, {"MoveDistance", "100"}});
	IPhysicsObject* inside = Ball(Vector(0, 0, 100), vec3_origin);
	IPhysicsObject* outside = Ball(Vector(0, 1500, 100), vec3_origin);
	RunFor(0.1f);
	inside->Sleep();
	outside->Sleep();
	Fire(water, "Open");
	EXPECT_FALSE(inside->IsAsleep()) << "the water it rests in moves";
	EXPECT_TRUE(outside->IsAsleep());
}

namespace
{
// The wind's controller comes back from a save with the objects it held.
TEST_F(PhysicsTriggerTest, TheWindStillBlowsAfterASavedGameIsLoaded)
{
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
		ASSERT_TRUE(TestHost().StartLevel("tests/wind")) << TestHost().LastError();
	}
	auto crate = [] {
		CBaseEntity* entity = gEntList.FindEntityByName(nullptr, "crate");
		IPhysicsObject* physics = entity ? entity->VPhysicsGetObject() : nullptr;
		if (physics)
		{
			physics->EnableGravity(false);
			physics->EnableDrag(false);
			physics->SetMass(1.0f);
			physics->SetVelocity(&vec3_origin, &vec3_origin);
			physics->Wake();
		}
		return physics;
	};
	IPhysicsObject* before = crate();
	ASSERT_NE(before, nullptr);
	RunFor(1.0f);
	EXPECT_GT(Velocity(before).y, 50.0f) << "blown before the save";
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("wind_roundtrip")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("wind_roundtrip")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	IPhysicsObject* restored = crate();
	ASSERT_NE(restored, nullptr);
	RunFor(1.0f);
	EXPECT_GT(Velocity(restored).y, 50.0f) << "blown after the load";
}
} // namespace
