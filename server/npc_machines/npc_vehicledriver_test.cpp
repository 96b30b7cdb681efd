// The vehicle driver under the in-process host: finding its car, driving a
// loop of tracks with corner speeds and a teleport track, braking on "Stop",
// its relationship while the pre-criminal state holds, a save mid-curve, and
// a car with two guns that fires both in passing.
// The loop test also draws the driven curve and the tracks from above into
// build/bin/shots/drivers_path.png.
#include "server/ai/ai_test_util.h"
#include "server/npc_machines/driver_test_util.h"
#include "server/npc_machines/npc_vehicledriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai_navigation/vehicle_path_segment.h"
#include "server/animation/relationships.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/vehicles/prop_vehicle.h"
#include "server/world/pathtrack.h"

namespace
{

class VehicleDriverTest : public ::testing::Test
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
		ASSERT_TRUE(TestHost().StartLevel("tests/driver_loop")) << TestHost().LastError();
		// The NPCs' first think readies them (the driver takes its first corner as goal).
		TestHost().RunTicks(5);
		CDriverLog::Lines().clear();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
	static CNPC_VehicleDriver* Driver()
	{
		return dynamic_cast<CNPC_VehicleDriver*>(gEntList.FindEntityByName(nullptr, "chauffeur"));
	}
	static CPropVehicleDriveable* Car()
	{
		return dynamic_cast<CPropVehicleDriveable*>(gEntList.FindEntityByName(nullptr, "car"));
	}
	static CBaseEntity* Named(const char* name) { return gEntList.FindEntityByName(nullptr, name); }
	static void Send(CBaseEntity* target, const char* input, const variant_t& value = variant_t())
	{
		target->AcceptInput(input, nullptr, nullptr, value, 0);
	}
	static int Passes(const char* track)
	{
		const std::string line = std::string("Pass:") + track;
		return static_cast<int>(std::count(CDriverLog::Lines().begin(), CDriverLog::Lines().end(), line));
	}
	// Runs ticks until done() holds or the limit passes; whether it held.
	template <typename Done> bool RunUntil(Done done, int limit)
	{
		for (int i = 0; i < limit; ++i)
		{
			if (done())
				return true;
			TestHost().RunTicks(1);
		}
		return done();
	}
	static float CarSpeed()
	{
		Vector velocity(0, 0, 0);
		if (IPhysicsObject* body = Car()->VPhysicsGetObject())
			body->GetVelocity(&velocity, nullptr);
		return velocity.Length();
	}
};

// A car whose two guns reach alike and are always ready: it counts the shots of each.
class CTwoGunServerVehicle : public CFourWheelServerVehicle
{
public:
	bool NPC_HasPrimaryWeapon() override { return true; }
	bool NPC_HasSecondaryWeapon() override { return true; }
	void NPC_PrimaryFire() override { ++primaryShots; }
	void NPC_SecondaryFire() override { ++secondaryShots; }
	void Weapon_PrimaryRanges(float* minRange, float* maxRange) override
	{
		*minRange = 0.0f;
		*maxRange = 5000.0f;
	}
	void Weapon_SecondaryRanges(float* minRange, float* maxRange) override { Weapon_PrimaryRanges(minRange, maxRange); }
	float Weapon_PrimaryCanFireAt() override { return 0.0f; }
	float Weapon_SecondaryCanFireAt() override { return 0.0f; }
	int primaryShots = 0;
	int secondaryShots = 0;
};

class CTwoGunCar : public CPropVehicleDriveable
{
public:
	QV_CLASS(CTwoGunCar, CPropVehicleDriveable);
	void CreateServerVehicle() override
	{
		m_pServerVehicle = new CTwoGunServerVehicle();
		m_pServerVehicle->SetVehicle(this);
	}
	CTwoGunServerVehicle* Guns() { return static_cast<CTwoGunServerVehicle*>(m_pServerVehicle); }
};
QV_ENTITY_FACTORY(test_two_gun_car, CTwoGunCar);

variant_t Text(const char* text)
{
	variant_t value;
	value.SetString(AllocPooledString(text));
	return value;
}
} // namespace

// Driving its path, the driver shoots in passing with each gun that can fire: both,
// when both reach the enemy it sees.
TEST_F(VehicleDriverTest, BothGunsFireInPassingWhenBothCan)
{
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
		ASSERT_TRUE(TestHost().StartLevel("tests/driver_guns")) << TestHost().LastError();
		TestHost().RunTicks(5);
	}
	CNPC_VehicleDriver* driver = Driver();
	auto* car = dynamic_cast<CTwoGunCar*>(Named("car"));
	CBaseEntity* mark = Named("mark");
	ASSERT_TRUE(driver && car && mark);
	driver->AddEntityRelationship(mark, D_HT, 99);
	Send(driver, "StartFiring");
	Send(driver, "StartForward");
	CTwoGunServerVehicle* guns = car->Guns();
	ASSERT_TRUE(RunUntil([&]() { return guns->primaryShots > 0 && guns->secondaryShots > 0; }, 600))
		<< "gun A " << guns->primaryShots << ", gun B " << guns->secondaryShots;
	EXPECT_NE(driver->GetGoalEnt(), nullptr) << "still on its way: the shots were in passing";
}

// Without a usable vehicle the driver names what is wrong and removes itself.
TEST_F(VehicleDriverTest, WithoutAUsableVehicleItWarnsAndGoes)
{
	const struct
	{
		const char* vehicle;
		const char* warning;
	} cases[] = {
		{nullptr, "npc_vehicledriver lost has no vehicle to drive.\n"},
		{"nowhere", "npc_vehicledriver lost couldn't find his vehicle named nowhere.\n"},
		{"t1", "npc_vehicledriver lost doesn't know how to drive vehicle t1.\n"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.warning);
		CBaseEntity* driver = CreateEntityByName("npc_vehicledriver");
		ASSERT_NE(driver, nullptr);
		driver->KeyValue("targetname", "lost");
		if (c.vehicle)
			driver->KeyValue("vehicle", c.vehicle);
		qv::LogCapture log;
		DispatchSpawn(driver);
		driver->Activate();
		EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
		EHANDLE handle(driver);
		TestHost().RunTicks(1);
		EXPECT_EQ(handle.Get(), nullptr);
	}
	// The map's own driver found its car and took the wheel.
	ASSERT_NE(Driver(), nullptr);
	EXPECT_EQ(Driver()->GetVehicleEntity(), Car());
	EXPECT_EQ(Car()->GetDriver(), Driver());
	EXPECT_NEAR(Driver()->GetMaxSpeed(), 0.8f * 40.0f * 17.6f, 0.01f);
	EXPECT_FLOAT_EQ(Driver()->GetSteering(), 40.0f) << "the car's steering lock";
}

// Round the loop: each track reports its pass once; the half-speed corner halves
// the pace, the corner asking for twice the top speed warns and changes nothing;
// the teleport track puts the car on it at once, raised half its height + 8;
// in between the pace never drops below the minimum fraction.
TEST_F(VehicleDriverTest, DrivesTheLoopWithCornerSpeedsAndATeleport)
{
	CNPC_VehicleDriver* driver = Driver();
	ASSERT_NE(driver, nullptr);
	const float top = driver->VehicleTopSpeed();
	qv::LogCapture log;
	Send(driver, "StartForward");

	std::vector<Vector> driven;
	bool belowMinimum = false;
	Vector atTeleport;
	bool teleportSeen = false;
	const bool lapped = RunUntil(
		[&]()
		{
			driven.push_back(Car()->WorldSpaceCenter());
			const float wanted = driver->GetDesiredVelocity().Length();
			if (driver->GetMaxSpeed() > 0.0f && wanted > 0.0f && wanted < 0.3f * driver->GetMaxSpeed() - 0.01f)
				belowMinimum = true;
			if (!teleportSeen && Passes("t4") == 1)
			{
				teleportSeen = true;
				atTeleport = Car()->WorldSpaceCenter();
			}
			if (Passes("t2") == 1 && Passes("t3") == 0)
			{
				EXPECT_FLOAT_EQ(driver->GetDriversMaxSpeed(), 0.5f);
				EXPECT_NEAR(driver->GetMaxSpeed(), 0.5f * top, 0.01f);
			}
			return Passes("t1") >= 2 && Passes("t2") >= 2;
		},
		6000);
	ASSERT_TRUE(lapped) << "passes t1 " << Passes("t1") << " t2 " << Passes("t2") << " t3 " << Passes("t3") << " t4 "
						<< Passes("t4");
	EXPECT_EQ(std::vector<std::string>(CDriverLog::Lines().begin(), CDriverLog::Lines().begin() + 6),
			  (std::vector<std::string>{"Pass:t1", "Pass:t2", "Pass:t3", "Pass:t4", "Pass:t1", "Pass:t2"}));
	EXPECT_TRUE(log.Contains("path_track t3 tried to tell the npc_vehicledriver to set speed to 2.000. "
							 "npc_vehicledriver only accepts values between 0 and 1.\n"));
	EXPECT_FLOAT_EQ(driver->GetDriversMaxSpeed(), 0.5f) << "the corner asking for 2 changed nothing";
	EXPECT_FALSE(belowMinimum) << "curves slow the car to the minimum fraction at most";

	// The car stood on the teleport track the moment it became the goal.
	const float halfHeight = 0.5f * (Car()->CollisionProp()->OBBMaxs().z - Car()->CollisionProp()->OBBMins().z);
	const Vector t4 = Named("t4")->GetAbsOrigin();
	ASSERT_TRUE(teleportSeen);
	EXPECT_NEAR(atTeleport.x, t4.x, 12.0f);
	EXPECT_NEAR(atTeleport.y, t4.y, 12.0f);
	EXPECT_NEAR(atTeleport.z, t4.z + halfHeight + 8.0f, 12.0f);

	// The driven curve and the tracks from above.
	constexpr int kSize = 512;
	constexpr float kScale = 0.25f;
	auto toPicture = [&](const Vector& p, int* x, int* y)
	{
		*x = static_cast<int>(96 + p.x * kScale);
		*y = static_cast<int>(kSize - 96 - p.y * kScale);
	};
	CGuiRaster picture(kSize, kSize);
	for (const char* name : {"t1", "t2", "t3", "t4"})
	{
		int x, y;
		toPicture(Named(name)->GetAbsOrigin(), &x, &y);
		const bool teleport = (Named(name)->m_spawnflags & CPathTrack::SF_PATH_TELEPORT) != 0;
		picture.Dot(x, y, 6, teleport ? Color(255, 80, 80, 255) : Color(255, 220, 0, 255), 255);
	}
	for (size_t i = 1; i < driven.size(); ++i)
	{
		int x0, y0, x1, y1;
		toPicture(driven[i - 1], &x0, &y0);
		toPicture(driven[i], &x1, &y1);
		// A teleport is a jump, not a drive: no line across it.
		if ((driven[i] - driven[i - 1]).Length() < 100.0f)
			picture.DrawLine(x0, y0, x1, y1, Color(80, 200, 255, 255), 255);
	}
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/drivers_path.png").c_str()));
}

// "Stop" brakes the car to a standstill, which lasts until "StartForward".
TEST_F(VehicleDriverTest, StopBrakesUntilStartForward)
{
	CNPC_VehicleDriver* driver = Driver();
	ASSERT_NE(driver, nullptr);
	Send(driver, "StartForward");
	ASSERT_TRUE(RunUntil([&]() { return CarSpeed() > 200.0f; }, 600));
	Send(driver, "Stop");
	EXPECT_EQ(driver->GetMaxSpeed(), 0.0f);
	TestHost().RunTicks(10);
	EXPECT_TRUE(Car()->GetFourWheelServerVehicle()->GetNPCButtons() & 0x2) << "the brake is held";
	ASSERT_TRUE(RunUntil([&]() { return CarSpeed() < 1.0f; }, 600));
	const Vector stopped = Car()->GetAbsOrigin();
	TestHost().RunTicks(100);
	EXPECT_LT((Car()->GetAbsOrigin() - stopped).Length(), 2.0f);

	Send(driver, "StartForward");
	EXPECT_GT(driver->GetMaxSpeed(), 0.0f);
	TestHost().RunTicks(2);
	Vector forward;
	Car()->GetVectors(&forward, nullptr, nullptr);
	EXPECT_GT(DotProduct(forward, driver->GetDesiredVelocity()), 0.0f) << "the point it steers for is still ahead";
	EXPECT_TRUE(RunUntil([&]() { return CarSpeed() > 100.0f; }, 600));
}

// Inputs: fractions from any value (a text is 0), "GotoPathCorner" to a name
// nobody has warns; the firing capabilities come and go with the inputs only
// when the vehicle has guns (this car has none).
TEST_F(VehicleDriverTest, InputsSetTheFractionsAndTheGoal)
{
	CNPC_VehicleDriver* driver = Driver();
	ASSERT_NE(driver, nullptr);
	const float top = driver->VehicleTopSpeed();
	variant_t half;
	half.SetFloat(0.5f);
	Send(driver, "SetDriversMaxSpeed", half);
	EXPECT_NEAR(driver->GetMaxSpeed(), 0.5f * top, 0.01f);
	Send(driver, "SetDriversMaxSpeed", Text("fast"));
	EXPECT_EQ(driver->GetDriversMaxSpeed(), 0.0f);
	EXPECT_EQ(driver->GetMaxSpeed(), 0.0f);
	Send(driver, "SetDriversMinSpeed", Text("0.4"));
	EXPECT_FLOAT_EQ(driver->GetDriversMinSpeed(), 0.4f);

	{
		qv::LogCapture log;
		Send(driver, "GotoPathCorner", Text("nowhere"));
		EXPECT_TRUE(log.Contains("npc_vehicledriver chauffeur couldn't find entity named nowhere\n")) << log.Text();
	}
	EXPECT_EQ(driver->GetGoalEnt(), Named("t1")) << "a missing corner leaves the goal";
	Send(driver, "GotoPathCorner", Text("t3"));
	EXPECT_EQ(driver->GetGoalEnt(), Named("t3"));
	EXPECT_EQ(driver->m_spawnflags & CNPC_VehicleDriver::SF_VEHICLEDRIVER_INACTIVE, 0);
	EXPECT_NE(driver->GetState(), NPC_STATE_IDLE);

	Send(driver, "StartFiring");
	EXPECT_EQ(driver->CapabilitiesGet() & (bits_CAP_INNATE_RANGE_ATTACK1 | bits_CAP_INNATE_RANGE_ATTACK2), 0);
}

// While "tamber_precriminal" is on a player is nothing to the driver.
TEST_F(VehicleDriverTest, PlayersAreIgnoredWhilePreCriminal)
{
	CNPC_VehicleDriver* driver = Driver();
	ASSERT_NE(driver, nullptr);
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Walker"));
	CBaseEntity* player = CBaseEntity::FromEdictIndex(1);
	ASSERT_NE(player, nullptr);
	const int usual = driver->GetRelationshipDisposition(player);
	const int index = GlobalEntity_Add("tamber_precriminal", "driver_loop", GLOBAL_ON);
	EXPECT_EQ(driver->GetRelationshipDisposition(player), D_NU);
	GlobalEntity_SetState(index, GLOBAL_OFF);
	EXPECT_EQ(driver->GetRelationshipDisposition(player), usual);
	EXPECT_NE(usual, D_NU);
	EXPECT_EQ(driver->Classify(), 14);
	EXPECT_EQ(driver->BloodColor(), -1) << "nothing in the driver bleeds";
}

// A save mid-curve comes back with the same waypoints; the segments are not
// saved, so the next drive step starts the curve afresh from where the car
// stands, and the car goes on round the loop.
TEST_F(VehicleDriverTest, ASaveMidCurveDrivesOn)
{
	CNPC_VehicleDriver* driver = Driver();
	ASSERT_NE(driver, nullptr);
	Send(driver, "StartForward");
	ASSERT_TRUE(RunUntil([&]() { return Passes("t2") == 1; }, 3000));
	TestHost().RunTicks(20);
	ASSERT_NE(driver->GetCurrentSegment(), nullptr);
	const Vector desired = driver->GetDesiredPosition();

	HostSaveFile save;
	ASSERT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	SwitchTheAIBackOnAfterTheLoad();
	CNPC_VehicleDriver* restored = Driver();
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->GetVehicleEntity(), Car());
	EXPECT_NE(restored->GetVehicleInterface(), nullptr);
	EXPECT_EQ(restored->GetDesiredPosition(), desired);
	EXPECT_EQ(restored->GetCurrentSegment(), nullptr) << "no curve until the next drive step";
	ASSERT_TRUE(RunUntil([&]() { return restored->GetCurrentSegment() != nullptr; }, 300));
	EXPECT_EQ(restored->GetCurrentSegment()->GetEnd(), desired) << "the new curve heads for the same waypoint";
	EXPECT_FLOAT_EQ(restored->GetDistanceAlongSpline(), 0.2f) << "from its start";
	CDriverLog::Lines().clear();
	EXPECT_TRUE(RunUntil([&]() { return Passes("t3") == 1; }, 3000));
}

// Two teleport tracks in a row: the first puts the car on it and is passed at once,
// which makes the second the goal and puts the car there; nothing recurses without
// end, and the drive goes on to the loop.
TEST_F(VehicleDriverTest, TeleportTracksInARowTakeTheCarFromOneToTheNext)
{
	CNPC_VehicleDriver* driver = Driver();
	ASSERT_NE(driver, nullptr);
	CBaseEntity* first = CreateEntityByName("path_track");
	first->KeyValue("targetname", "jump1");
	first->KeyValue("target", "jump2");
	first->KeyValue("spawnflags", "16");
	first->KeyValue("speed", "0.8");
	first->KeyValue("OnPass", "log,Pass,jump1,0,-1");
	first->SetAbsOrigin(Vector(-2000, -2000, 8));
	CBaseEntity* second = CreateEntityByName("path_track");
	second->KeyValue("targetname", "jump2");
	second->KeyValue("target", "t1");
	second->KeyValue("spawnflags", "16");
	second->KeyValue("speed", "0.8");
	second->KeyValue("OnPass", "log,Pass,jump2,0,-1");
	second->SetAbsOrigin(Vector(-2000, 2000, 8));
	DispatchSpawn(first);
	DispatchSpawn(second);
	first->Activate();
	second->Activate();

	variant_t name;
	name.SetString(AllocPooledString("jump1"));
	driver->AcceptInput("GotoPathCorner", nullptr, nullptr, name, 0);
	bool atSecond = false;
	const bool onTheLoop = RunUntil(
		[&]()
		{
			atSecond = atSecond || (Car()->WorldSpaceCenter() - second->GetAbsOrigin()).Length2DSqr() < 100.0f;
			return Passes("t1") >= 1;
		},
		3000);
	EXPECT_EQ(Passes("jump1"), 1);
	EXPECT_EQ(Passes("jump2"), 1);
	EXPECT_TRUE(atSecond);
	EXPECT_TRUE(onTheLoop) << "after the jumps the car drives on to t1";
}

// A corner's "speed" sets the driver's pace fraction when it lies in [0, 1] (0 stops
// the driver there); one above 1 warns and leaves the pace.
TEST_F(VehicleDriverTest, CornerSpeedsSetThePaceFraction)
{
	const struct
	{
		float speed;
		float fraction;
		bool warns;
	} cases[] = {
		{0.5f, 0.5f, false}, {1.0f, 1.0f, false}, {0.25f, 0.25f, false}, {0.0f, 0.0f, false}, {2.0f, 0.8f, true}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.speed);
		{
			qv::LogCapture quiet;
			TestHost().EndLevel();
			ASSERT_TRUE(TestHost().StartLevel("tests/driver_loop")) << TestHost().LastError();
		}
		TestHost().RunTicks(5);
		CDriverLog::Lines().clear();
		CNPC_VehicleDriver* driver = Driver();
		ASSERT_NE(driver, nullptr);
		Named("t2")->m_flSpeed = c.speed;
		qv::LogCapture log;
		Send(driver, "StartForward");
		ASSERT_TRUE(RunUntil([&]() { return Passes("t2") == 1; }, 3000));
		EXPECT_FLOAT_EQ(driver->GetDriversMaxSpeed(), c.fraction);
		EXPECT_NEAR(driver->GetMaxSpeed(), c.fraction * driver->VehicleTopSpeed(), 0.01f);
		EXPECT_EQ(log.Contains("tried to tell the npc_vehicledriver to set speed"), c.warns);
	}
}
