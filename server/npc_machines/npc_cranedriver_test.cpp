// The crane driver under the in-process host, working a real crane whose
// magnet hangs on its spring: its crane, the object search with its mass and
// distance bounds, the list of objects already lifted, the enemy's range, forced
// drops with their pause and outputs, and the chase a failed search falls back to.
#include "server/npc_machines/npc_cranedriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/physics_engine.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_schedule.h"
#include "server/animation/relationships.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/entry/util_world.h"
#include "server/npc_machines/driver_test_util.h"
#include "server/physics/physbox.h"
#include "shared/entry/usercmd.h"
#include "server/vehicles/vehicle_crane.h"

namespace
{
class CraneDriverTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		static bool added = false;
		if (!added)
		{
			TestHost();
			HostFileSystem().AddSearchPath((qv::SourceDir() + "/server/npc_machines/testdata/game").c_str(), "GAME",
										   true);
			added = true;
		}
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel("tests/crane_yard")) << TestHost().LastError();
		CDriverLog::Lines().clear();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
	static CNPC_CraneDriver* Operator()
	{
		return dynamic_cast<CNPC_CraneDriver*>(gEntList.FindEntityByName(nullptr, "operator"));
	}
	static CPropCrane* Crane() { return dynamic_cast<CPropCrane*>(gEntList.FindEntityByName(nullptr, "crane")); }
	// A steel crate of exactly this mass, standing at the point.
	static CBaseEntity* MakeCrate(const Vector& at, float mass, const char* name = "crate")
	{
		CBaseEntity* crate = CreateEntityByName("prop_physics");
		crate->KeyValue("targetname", name);
		crate->KeyValue("model", "models/props/metal_crate.mdl");
		crate->SetAbsOrigin(at);
		{
			qv::LogCapture quiet;
			DispatchSpawn(crate);
		}
		EXPECT_NE(crate->VPhysicsGetObject(), nullptr);
		if (IPhysicsObject* body = crate->VPhysicsGetObject())
			body->SetMass(mass);
		return crate;
	}
	// The crate set down under the magnet, and the magnet dropped onto it until it holds it.
	static bool Hold(CBaseEntity* crate)
	{
		CPropCrane* crane = Crane();
		Vector under = crane->GetMagnet()->GetAbsOrigin();
		under.z = 0.0f;
		Place(crate, under);
		TestHost().RunTicks(2); // no drop at the level's very first instant
		crane->UpdateControls(0, BUTTON_ATTACK2, 0.0f, 0.1f);
		for (int i = 0; i < 400 && crane->GetTotalMassAttached() <= 0.0f; ++i)
			TestHost().RunTicks(1);
		return crane->GetMagnet()->GetAttachedObject(0) == crate;
	}
	static void Place(CBaseEntity* entity, const Vector& at)
	{
		const Vector still(0, 0, 0);
		entity->Teleport(&at, nullptr, &still);
	}
	static void Remove(CBaseEntity* entity)
	{
		UTIL_Remove(entity);
		gEntList.CleanupDeleteList();
	}
	static void Send(CBaseEntity* target, const char* input, const char* text)
	{
		variant_t value;
		value.SetString(AllocPooledString(text));
		target->AcceptInput(input, nullptr, nullptr, value, 0);
	}
};
} // namespace

// Masses exactly 500 or 10000 are never lifted; distances exactly 700 or 1400 are in reach.
TEST_F(CraneDriverTest, PickupBoundsAreExclusiveForMassInclusiveForDistance)
{
	CNPC_CraneDriver* driver = Operator();
	ASSERT_NE(driver, nullptr);
	ASSERT_EQ(driver->GetCrane(), Crane());
	const struct
	{
		float mass;
		float distance;
		bool picked;
	} cases[] = {
		{500.0f, 1000.0f, false}, {10000.0f, 1000.0f, false}, {501.0f, 1000.0f, true},  {9999.0f, 1000.0f, true},
		{2000.0f, 700.0f, true},  {2000.0f, 1400.0f, true},   {2000.0f, 699.0f, false}, {2000.0f, 1401.0f, false},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::to_string(c.mass) + " at " + std::to_string(c.distance));
		CBaseEntity* crate = MakeCrate(Vector(0, c.distance, 0), c.mass);
		EXPECT_EQ(driver->FindObjectToPickup(), c.picked);
		if (c.picked)
		{
			EXPECT_EQ(driver->GetPickupTarget(), crate);
		}
		Remove(crate);
	}
}

// Of equal masses the first the box query gave wins; once every object was
// lifted the next search fails and forgets them, and the one after starts over.
TEST_F(CraneDriverTest, SearchOrderAndTheListOfLiftedObjects)
{
	CNPC_CraneDriver* driver = Operator();
	ASSERT_NE(driver, nullptr);
	driver->m_spawnflags &= ~CNPC_VehicleDriver::SF_VEHICLEDRIVER_INACTIVE;
	CBaseEntity* a = MakeCrate(Vector(1000, 0, 0), 2000.0f, "a");
	CBaseEntity* b = MakeCrate(Vector(0, -1000, 0), 2000.0f, "b");
	CBaseEntity* list[CNPC_CraneDriver::kMaxSearchEntities];
	const float r = driver->GetDistTooFar();
	const int count =
		UTIL_EntitiesInBox(list, CNPC_CraneDriver::kMaxSearchEntities, Vector(-r, -r, -2 * r), Vector(r, r, 2 * r), 0);
	CBaseEntity* first = nullptr;
	for (int i = 0; i < count && !first; ++i)
		if (list[i] == a || list[i] == b)
			first = list[i];
	ASSERT_NE(first, nullptr);
	CBaseEntity* second = first == a ? b : a;

	// The magnet takes each in turn (set down under it, then back where it stood once let go): the next
	// choice records it as lifted.
	const auto lift = [&](CBaseEntity* crate)
	{
		const Vector home = crate->GetAbsOrigin();
		ASSERT_TRUE(Hold(crate));
		driver->SelectSchedule();
		Crane()->SwitchMagnetOff();
		Place(crate, home);
	};
	ASSERT_TRUE(driver->FindObjectToPickup());
	EXPECT_EQ(driver->GetPickupTarget(), first);
	lift(first);
	EXPECT_EQ(driver->GetPickupTarget(), nullptr);
	ASSERT_EQ(driver->PreviouslyPickedUp().size(), 1u);

	ASSERT_TRUE(driver->FindObjectToPickup());
	EXPECT_EQ(driver->GetPickupTarget(), second);
	lift(second);
	EXPECT_EQ(driver->PreviouslyPickedUp().size(), 2u);

	EXPECT_FALSE(driver->FindObjectToPickup()) << "everything was lifted once";
	EXPECT_TRUE(driver->PreviouslyPickedUp().empty()) << "and is forgotten";
	EXPECT_TRUE(driver->FindObjectToPickup());
	EXPECT_EQ(driver->GetPickupTarget(), first);
}

// The enemy's horizontal distance from the crane decides: below 700 too close,
// above 1400 too far.
TEST_F(CraneDriverTest, EnemyRangeFromTheCrane)
{
	CNPC_CraneDriver* driver = Operator();
	ASSERT_NE(driver, nullptr);
	CBaseEntity* enemy = CreateEntityByName("info_target");
	DispatchSpawn(enemy);
	driver->SetEnemy(enemy);
	const struct
	{
		float distance;
		int condition;
	} cases[] = {{699.0f, COND_TOO_CLOSE_TO_ATTACK},
				 {700.0f, COND_CAN_RANGE_ATTACK1},
				 {1400.0f, COND_CAN_RANGE_ATTACK1},
				 {1401.0f, COND_TOO_FAR_TO_ATTACK}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.distance);
		enemy->SetAbsOrigin(Vector(0, c.distance, 300));
		driver->ClearCondition(COND_SEE_ENEMY);
		EXPECT_EQ(driver->RangeAttack1Conditions(1.0f, c.distance), 0) << "unseen: nothing";
		driver->SetCondition(COND_SEE_ENEMY);
		EXPECT_EQ(driver->RangeAttack1Conditions(1.0f, c.distance), c.condition);
	}
}

// A forced drop with a release pause of 2: "OnPausingBeforeDrop", two seconds
// over the spot, then "OnDroppedObject" and the load falls; a spot nobody has warns.
TEST_F(CraneDriverTest, AForcedDropPausesThenLetsGo)
{
	CNPC_CraneDriver* driver = Operator();
	ASSERT_NE(driver, nullptr);
	EXPECT_FLOAT_EQ(driver->GetReleasePause(), 2.0f);
	{
		qv::LogCapture log;
		Send(driver, "ForceDrop", "nowhere");
		EXPECT_TRUE(log.Contains("Crane couldn't find entity named nowhere\n")) << log.Text();
		EXPECT_FALSE(driver->IsForcedDropoff());
	}
	CBaseEntity* crate = MakeCrate(Vector(0, 0, 0), 2000.0f);
	ASSERT_TRUE(Hold(crate));
	Send(driver, "ForceDrop", "spot");
	EXPECT_TRUE(driver->IsForcedDropoff());

	float pausedAt = -1.0f, droppedAt = -1.0f;
	for (int i = 0; i < 1000 && droppedAt < 0.0f; ++i)
	{
		TestHost().RunTicks(1);
		const std::vector<std::string>& lines = CDriverLog::Lines();
		if (pausedAt < 0.0f && !lines.empty())
		{
			pausedAt = g_engineGlobals->curtime;
			EXPECT_EQ(Crane()->GetMagnet()->GetAttachedObject(0), crate) << "held through the pause";
		}
		if (lines.size() >= 2)
			droppedAt = g_engineGlobals->curtime;
	}
	ASSERT_GE(CDriverLog::Lines().size(), 2u);
	EXPECT_EQ(CDriverLog::Lines()[0], "Pausing:");
	EXPECT_EQ(CDriverLog::Lines()[1], "Dropped:");
	EXPECT_NEAR(droppedAt - pausedAt, 2.0f, 0.15f);
	EXPECT_EQ(Crane()->GetTotalMassAttached(), 0.0f);
	EXPECT_FALSE(Crane()->IsMagnetOn());
	TestHost().RunTicks(10);
	EXPECT_FALSE(driver->IsForcedDropoff());
}

// With an enemy in reach and nothing to lift the search fails, and the failed
// schedule goes to the crane's own chase.
TEST_F(CraneDriverTest, AFailedSearchChasesTheCranesWay)
{
	CNPC_CraneDriver* driver = Operator();
	ASSERT_NE(driver, nullptr);
	EXPECT_EQ(driver->TranslateSchedule(SCHED_CHASE_ENEMY), CNPC_CraneDriver::SCHED_CRANE_CHASE_ENEMY);
	EXPECT_EQ(driver->TranslateSchedule(SCHED_FORCED_GO), CNPC_CraneDriver::SCHED_CRANE_FORCED_GO);

	CBaseEntity* enemy = CreateEntityByName("npc_bullseye");
	enemy->KeyValue("spawnflags", "131072");
	// Ahead of the driver, who faces along the crane's frame (the arm runs out to its left).
	enemy->SetAbsOrigin(Vector(0, -1000, 40));
	DispatchSpawn(enemy);
	driver->m_spawnflags &= ~CNPC_VehicleDriver::SF_VEHICLEDRIVER_INACTIVE;
	driver->AddEntityRelationship(enemy, D_HT, 99);
	bool chased = false;
	for (int i = 0; i < 300 && !chased; ++i)
	{
		TestHost().RunTicks(1);
		chased = driver->IsCurSchedule(CNPC_CraneDriver::SCHED_CRANE_CHASE_ENEMY);
	}
	EXPECT_TRUE(chased);
}

// A driver whose vehicle is no crane warns and goes.
TEST_F(CraneDriverTest, ItNeedsACrane)
{
	CBaseEntity* driver = CreateEntityByName("npc_cranedriver");
	driver->KeyValue("targetname", "wrong");
	driver->KeyValue("vehicle", "car");
	qv::LogCapture log;
	DispatchSpawn(driver);
	driver->Activate();
	EXPECT_TRUE(log.Contains("npc_cranedriver wrong couldn't find his crane named car.\n")) << log.Text();
	EHANDLE handle(driver);
	TestHost().RunTicks(1);
	EXPECT_EQ(handle.Get(), nullptr);
}

// A forced pickup swings the crane over the object, lowers the magnet onto it
// and reports "OnPickedUpObject" once the magnet holds it; the driver then holds it.
TEST_F(CraneDriverTest, AForcedPickupLiftsTheObject)
{
	CNPC_CraneDriver* driver = Operator();
	ASSERT_NE(driver, nullptr);
	CBaseEntity* crate = MakeCrate(Vector(0, -1000, 0), 3000.0f, "heavy");
	Send(driver, "ForcePickup", "heavy");
	EXPECT_EQ(driver->GetPickupTarget(), crate);
	bool picked = false;
	for (int i = 0; i < 2000 && !picked; ++i)
	{
		TestHost().RunTicks(1);
		picked = !CDriverLog::Lines().empty();
	}
	ASSERT_TRUE(picked);
	EXPECT_EQ(CDriverLog::Lines()[0], "PickedUp:");
	EXPECT_EQ(Crane()->GetMagnet()->GetAttachedObject(0), crate);
	EXPECT_EQ(driver->GetPickupTarget(), nullptr);
	ASSERT_EQ(driver->PreviouslyPickedUp().size(), 1u);
	EXPECT_EQ(driver->PreviouslyPickedUp()[0].Get(), crate);

	// Then carried round to a spot the arm must swing and reach for, and dropped there.
	CBaseEntity* spot = CreateEntityByName("info_target");
	spot->KeyValue("targetname", "far_spot");
	spot->SetAbsOrigin(Vector(600, 600, 0));
	DispatchSpawn(spot);
	Send(driver, "ForceDrop", "far_spot");
	bool dropped = false;
	float highest = 0.0f;
	for (int i = 0; i < 3000 && !dropped; ++i)
	{
		TestHost().RunTicks(1);
		dropped = CDriverLog::Lines().size() >= 3;
		highest = std::max(highest, crate->GetAbsOrigin().z);
	}
	ASSERT_TRUE(dropped);
	EXPECT_GT(highest, 100.0f) << "carried well off the ground";
	EXPECT_EQ(CDriverLog::Lines()[1], "Pausing:");
	EXPECT_EQ(CDriverLog::Lines()[2], "Dropped:");
	EXPECT_LT((crate->GetAbsOrigin() - spot->GetAbsOrigin()).Length2D(), 40.0f) << "let go over the spot";
}

// The wait for the crane to settle ends once its turn rate is below 0.1, a rate that is negative while the
// crane swings right: over a still magnet at the target, a crane swinging right is done waiting, one swinging
// left is not.
TEST_F(CraneDriverTest, TheWaitForTheCraneEndsOnceItsSignedTurnRateIsBelowATenth)
{
	CNPC_CraneDriver* driver = Operator();
	ASSERT_NE(driver, nullptr);
	CPropCrane* crane = Crane();
	TestHost().RunTicks(20); // the magnet settles on its spring
	CBaseEntity* enemy = CreateEntityByName("npc_bullseye");
	enemy->KeyValue("spawnflags", "131072");
	Vector under = crane->GetCraneTipPosition();
	under.z = 40.0f;
	enemy->SetAbsOrigin(under);
	DispatchSpawn(enemy);
	driver->SetEnemy(enemy);
	const struct
	{
		int button;
		float turn;
		bool done;
	} cases[] = {{BUTTON_MOVERIGHT, -0.5f, true}, {BUTTON_MOVELEFT, 0.5f, false}};
	for (const auto& c : cases)
	{
		driver->DriveVehicle();
		ASSERT_LT(driver->GetDistanceToTarget(), 90.0f);
		crane->UpdateControls(c.button, 0, c.turn, 0.1f);
		ASSERT_EQ(crane->GetTurn(), c.turn);
		ASSERT_LT(crane->GetMagnet()->GetAbsVelocity().Length(), 100.0f);
		ASSERT_TRUE(driver->SetSchedule(SCHED_IDLE_STAND)); // a fresh task status
		ASSERT_FALSE(driver->TaskIsComplete());
		const ScheduleTask wait = {TASK_WAIT_FOR_MOVEMENT, 0.0f};
		driver->RunTask(&wait);
		EXPECT_EQ(driver->TaskIsComplete(), c.done) << c.turn;
	}
}
