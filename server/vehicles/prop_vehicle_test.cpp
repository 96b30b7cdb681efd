// Four-wheel cars in a yard under the host: the driver's keys turned into
// throttle, brakes and steering, the view, and the driveable prop's rules for
// getting in and out, its outputs, locks, righting and crash damage.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_physics.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/baseentity.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/ai/ai_basenpc.h"
#include "server/player/player.h"
#include "server/vehicles/apc_controller.h"
#include "server/vehicles/prop_vehicle.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// Records the inputs it is sent, with their values, in order.
class CInputLog : public CBaseEntity
{
public:
	QV_CLASS(CInputLog, CBaseEntity);
	bool AcceptInput(const char* inputName, CBaseEntity* activator, CBaseEntity*, variant_t value, int) override
	{
		Lines().push_back(std::string(inputName) + ":" + value.String() +
						  (activator ? std::string("@") + (activator->IsPlayer() ? std::to_string(activator->entindex())
																			   : activator->GetDebugName())
								   : std::string()));
		return true;
	}
	static std::vector<std::string>& Lines()
	{
		static std::vector<std::string> lines;
		return lines;
	}
};
QV_ENTITY_FACTORY(test_vehicle_log, CInputLog);

class CarTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		static bool added = false;
		if (!added)
		{
			ClientsTestHost();
			HostFileSystem().AddSearchPath((qv::SourceDir() + "/server/vehicles/testdata/game").c_str(), "GAME", true);
			added = true;
		}
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().StartLevel("tests/car_yard")) << ClientsTestHost().LastError();
		CInputLog::Lines().clear();
	}

	CPropVehicleDriveable* SpawnCar(const Vector& origin, const char* name = "car",
									const char* script = "scripts/vehicles/test_car.txt")
	{
		auto* car = static_cast<CPropVehicleDriveable*>(CreateEntityByName("prop_vehicle_driveable"));
		EXPECT_NE(car, nullptr);
		car->KeyValue("targetname", name);
		car->KeyValue("model", "models/test_car.mdl");
		car->KeyValue("VehicleScript", script);
		car->SetAbsOrigin(origin);
		qv::LogCapture latePrecache;
		DispatchSpawn(car);
		return car;
	}
	static CHostVehicleController& Controller(CPropVehicle* car)
	{
		return *static_cast<CHostVehicleController*>(car->GetPhysics().GetVehicle());
	}
	static void ConnectOutput(CBaseEntity* entity, const char* output, const char* input)
	{
		std::string target = std::string("log,") + input + ",,0,-1";
		entity->KeyValue(output, target.c_str());
	}
	void SpawnLog()
	{
		CBaseEntity* log = CreateEntityByName("test_vehicle_log");
		log->KeyValue("targetname", "log");
		DispatchSpawn(log);
	}
	static float& FrameTimeNow() { return g_engineGlobals->frametime; }
};

// Forward while rolling back brakes at twice the brake rate, back while rolling
// forward (or standing) at the plain rate; the throttle limits never fall below
// 0.1 however much they are reduced; jump holds the handbrake.
TEST_F(CarTest, ThrottleAndBrakeFromTheKeys)
{
	CPropVehicleDriveable* car = SpawnCar(Vector(0, 0, 0));
	ASSERT_NE(car->GetPhysics().GetVehicle(), nullptr);
	struct Row
	{
		const char* what;
		float speed;
		int buttons;
		float reduction;
		int updates;
		float throttle, brake;
		bool brakePedal, handbrake;
	} rows[] = {
		{"forward from standing", 0, BUTTON_FORWARD, 0, 1, 0.2f, 0, false, false},
		{"forward held", 0, BUTTON_FORWARD, 0, 10, 1.0f, 0, false, false},
		{"forward rolling back", -100, BUTTON_FORWARD, 0, 1, 0, 0.3f, true, false},
		{"back when standing", 0, BUTTON_BACK, 0, 1, 0, 0.15f, true, false},
		{"back rolling forward", 200, BUTTON_BACK, 0, 2, 0, 0.3f, true, false},
		{"back rolling back", -50, BUTTON_BACK, 0, 1, -0.2f, 0, false, false},
		{"forward reduced", 0, BUTTON_FORWARD, 0.95f, 10, 0.1f, 0, false, false},
		{"back reduced", -50, BUTTON_BACK, 0.95f, 10, -0.1f, 0, false, false},
		{"no keys", 300, 0, 0, 1, 0, 0, false, false},
		{"jump", 300, BUTTON_FORWARD | BUTTON_JUMP, 0, 1, 0.2f, 0, false, true},
	};
	CFourWheelVehiclePhysics& physics = car->GetPhysics();
	for (const Row& row : rows)
	{
		physics.TurnOff();
		physics.SetThrottleReduction(row.reduction);
		Controller(car).m_state.speed = row.speed;
		CUserCmd command;
		command.buttons = row.buttons;
		for (int i = 0; i < row.updates; ++i)
			physics.UpdateDriverControls(&command, 0.1f);
		EXPECT_NEAR(physics.GetControls().throttle, row.throttle, 1e-5f) << row.what;
		EXPECT_NEAR(physics.GetControls().brake, row.brake, 1e-5f) << row.what;
		EXPECT_EQ(physics.GetControls().brakepedal, row.brakePedal) << row.what;
		EXPECT_EQ(physics.GetControls().handbrake, row.handbrake) << row.what;
	}
	// A disabled engine gives no throttle and holds the handbrake.
	physics.SetDisableEngine(true);
	CUserCmd forward;
	forward.buttons = BUTTON_FORWARD;
	physics.UpdateDriverControls(&forward, 0.1f);
	EXPECT_EQ(physics.GetControls().throttle, 0.0f);
	EXPECT_TRUE(physics.GetControls().handbrake);
}

// A held key steers by 2 ln(count) x frame time, the count rising from 2 to 30;
// released keys halve the steering each update and snap it to 0 under 0.001;
// a stick pushed under 1/30 of the way turns the wheels away from where it points.
TEST_F(CarTest, SteeringFromKeysAndStick)
{
	CPropVehicleDriveable* car = SpawnCar(Vector(0, 0, 0));
	CFourWheelVehiclePhysics& physics = car->GetPhysics();
	FrameTimeNow() = 0.001f;
	CUserCmd left;
	left.buttons = BUTTON_MOVELEFT;
	float previous = 0.0f;
	for (int update = 1; update <= 32; ++update)
	{
		physics.UpdateDriverControls(&left, 0.1f);
		const float step = previous - physics.GetSteering();
		const float count = static_cast<float>(std::min(update + 1, 30));
		EXPECT_NEAR(step, 2.0f * std::log(count) * 0.001f, 1e-6f) << "update " << update;
		previous = physics.GetSteering();
	}
	EXPECT_EQ(physics.GetTurnCount(false), 2);
	CUserCmd none;
	const float held = physics.GetSteering();
	physics.UpdateDriverControls(&none, 0.1f);
	EXPECT_NEAR(physics.GetSteering(), held * 0.5f, 1e-6f);
	for (int i = 0; i < 20; ++i)
		physics.UpdateDriverControls(&none, 0.1f);
	EXPECT_EQ(physics.GetSteering(), 0.0f);

	CUserCmd stick;
	stick.sideMove = -400.0f; // full left on the stick steers toward +1
	physics.UpdateDriverControls(&stick, 0.1f);
	EXPECT_NEAR(physics.GetSteering(), 2.0f * std::log(30.0f) * 0.1f, 1e-5f);
	const float before = physics.GetSteering();
	stick.sideMove = 4.0f; // 0.01 of the way, under 1/30: the step is below 0 and moves away from -1
	physics.UpdateDriverControls(&stick, 0.1f);
	EXPECT_NEAR(physics.GetSteering(), before - 2.0f * std::log(0.3f) * 0.1f, 1e-5f);
	for (int i = 0; i < 50; ++i)
		physics.UpdateDriverControls(&stick, 0.1f);
	EXPECT_EQ(physics.GetSteering(), 1.0f) << "held within -1..1";
}

// The gauge shows the speed in hundredths of 100 miles per hour while the engine
// runs and stays where it was when it is off; a wheel whose height pose does not
// move it gets height pose 0 rather than a division by zero.
TEST_F(CarTest, GaugeAndWheelPoses)
{
	CPropVehicleDriveable* car = SpawnCar(Vector(0, 0, 0));
	CFourWheelVehiclePhysics& physics = car->GetPhysics();
	const int gauge = car->LookupPoseParameter("vehicle_guage");
	ASSERT_GE(gauge, 0);
	physics.TurnOn();
	Controller(car).m_state.speed = 30.5f / 0.0568182f; // truncated to 30
	physics.Think();
	EXPECT_EQ(physics.GetSpeedMPH(), 30);
	EXPECT_NEAR(car->GetPoseParameter(gauge), 0.3f, 1e-4f);
	physics.TurnOff();
	Controller(car).m_state.speed = 10.0f / 0.0568182f;
	physics.Think();
	EXPECT_NEAR(car->GetPoseParameter(gauge), 0.3f, 1e-4f) << "left as it was with the engine off";

	IPhysicsObject* wheel = physics.m_pWheels[0];
	ASSERT_NE(wheel, nullptr);
	EXPECT_FALSE(physics.VPhysicsUpdate(wheel));
	const float height = car->GetPoseParameter(car->LookupPoseParameter("vehicle_wheel_fl_height"));
	EXPECT_TRUE(std::isfinite(height));
	EXPECT_EQ(height, 0.0f);
	EXPECT_TRUE(physics.VPhysicsUpdate(car->VPhysicsGetObject())) << "the body is the entity's own";
}

// A skid with the engine on plays "skid_normalfriction" once when it begins and
// stops it when it ends.
TEST_F(CarTest, SkidSoundStartsAndStopsWithTheSkid)
{
	CPropVehicleDriveable* car = SpawnCar(Vector(0, 0, 0));
	CFourWheelVehiclePhysics& physics = car->GetPhysics();
	physics.TurnOn();
	car->VPhysicsGetObject()->Wake();
	std::vector<std::string>& log = ClientsTestHost().EngineSound().m_log;
	auto count = [&](const char* what)
	{ return std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.find(what) != std::string::npos; }); };
	log.clear();
	FrameTimeNow() = 0.015f;
	physics.SetHandbrake(true);
	for (int i = 0; i < 3; ++i)
	{
		Controller(car).m_state.speed = 400.0f;
		physics.Think();
	}
	EXPECT_TRUE(Controller(car).GetOperatingParams().isSkidding);
	EXPECT_EQ(count("car_skid.wav"), 1) << "once, when the skid begins";
	physics.ReleaseHandbrake();
	Controller(car).m_state.speed = 0.0f;
	physics.Think();
	EXPECT_EQ(count("stop "), 1);
}

// The driver's view ignores the car's pitch under 10 degrees and roll under 5,
// and follows both fully from 45.
TEST_F(CarTest, TheViewIgnoresSmallTilts)
{
	CPropVehicleDriveable* car = SpawnCar(Vector(0, 0, 0));
	struct Row
	{
		QAngle car;
		QAngle view;
	} rows[] = {
		{QAngle(8, 0, 0), QAngle(0, 0, 0)},	  {QAngle(0, 0, 4), QAngle(0, 0, 0)},
		{QAngle(50, 0, 0), QAngle(50, 0, 0)}, {QAngle(0, 0, -50), QAngle(0, 0, -50)},
		{QAngle(0, 30, 0), QAngle(0, 30, 0)},
	};
	for (const Row& row : rows)
	{
		car->SetAbsAngles(row.car);
		car->InvalidateBoneCache();
		Vector origin;
		QAngle angles = row.car; // the driver looks straight along the car
		car->GetPhysics().GetVehicleViewPosition("vehicle_driver_eyes", 1.0f, &origin, &angles);
		for (int axis = 0; axis < 3; ++axis)
			EXPECT_NEAR(AngleNormalize(angles[axis] - row.view[axis]), 0.0f, 0.05f)
				<< row.car.x << " " << row.car.y << " " << row.car.z << " axis " << axis;
	}
}

TEST(RemapAngleRangeTest, SmallTiltsAreIgnoredLargeOnesFollowed)
{
	struct Row
	{
		float start, end, angle, expected;
	} rows[] = {
		{10, 45, 8, 0},		 {10, 45, -9.9f, 0},   {10, 45, 27.5f, 22.5f}, {10, 45, -27.5f, -22.5f},
		{10, 45, 45, 45},	 {10, 45, 60, 60},	   {5, 45, 4, 0},		   {10, 45, 350, 0},
		{10, 45, 300, -60},
	};
	for (const Row& row : rows)
		EXPECT_NEAR(RemapAngleRange(row.start, row.end, row.angle), row.expected, 1e-4f) << row.angle;
}

// The driveable prop's own rules: networked RPM in 0..4095, no getting in or
// out while rolling faster than allowed, none into a car on its roof, and a
// locked engine that only holds the handbrake until "TurnOn".
TEST_F(CarTest, EnteringLeavingAndTheEngineLock)
{
	CPropVehicleDriveable* car = SpawnCar(Vector(0, 0, 0));
	CUserCmd command;
	for (float rpm : {5000.0f, -10.0f})
	{
		Controller(car).m_state.engineRPM = rpm;
		car->GetPhysics().Think();
		car->DriveVehicle(0.015f, &command, 0, 0);
		EXPECT_EQ(car->GetNetworkedRPM(), rpm > 0 ? 4095 : 0);
	}

	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	EXPECT_TRUE(car->CanEnterVehicle(player));
	Controller(car).m_state.speed = 1.0f / 0.0568182f; // 1 mile per hour
	car->GetPhysics().Think();
	car->DriveVehicle(0.015f, &command, 0, 0);
	EXPECT_EQ(car->GetNetworkedSpeed(), 1);
	EXPECT_FALSE(car->CanEnterVehicle(player));
	EXPECT_FALSE(car->CanExitVehicle(player));
	Controller(car).m_state.speed = 0.0f;
	car->GetPhysics().Think();
	car->DriveVehicle(0.015f, &command, 0, 0);
	EXPECT_TRUE(car->CanEnterVehicle(player));

	car->SetAbsAngles(QAngle(0, 0, 180));
	EXPECT_TRUE(car->IsOverturned());
	EXPECT_FALSE(car->CanEnterVehicle(player));
	EXPECT_FALSE(car->GetServerVehicle()->IsVehicleUpright());
	car->SetAbsAngles(QAngle(0, 0, 0));

	variant_t nothing;
	car->AcceptInput("TurnOff", nullptr, nullptr, nothing, 0);
	car->EnterVehicle(player);
	EXPECT_FALSE(car->GetPhysics().IsOn());
	EXPECT_TRUE(car->GetPhysics().GetControls().handbrake);
	car->AcceptInput("TurnOn", nullptr, nullptr, nothing, 0);
	EXPECT_TRUE(car->GetPhysics().IsOn());
	car->AcceptInput("Lock", nullptr, nullptr, nothing, 0);
	EXPECT_FALSE(car->CanExitVehicle(player));
	car->AcceptInput("Unlock", nullptr, nullptr, nothing, 0);
	EXPECT_TRUE(car->CanExitVehicle(player));
}

// Outputs: a second driver puts the first out ("PlayerOff" before "PlayerOn");
// an NPC's fire button gives one "PressedAttack" and the axis 1 for one step.
TEST_F(CarTest, DriversAndAttackOutputs)
{
	SpawnLog();
	CPropVehicleDriveable* car = SpawnCar(Vector(0, 0, 0));
	ConnectOutput(car, "PlayerOn", "On");
	ConnectOutput(car, "PlayerOff", "Off");
	ConnectOutput(car, "PressedAttack", "Pressed");
	ConnectOutput(car, "AttackAxis", "Axis");
	CBasePlayer* first = Connect(1, "First");
	CBasePlayer* second = Connect(2, "Second");
	ASSERT_TRUE(first && second);
	car->EnterVehicle(first);
	car->EnterVehicle(second);
	RunTicks(1);
	EXPECT_EQ(CInputLog::Lines(), (std::vector<std::string>{"On:@1", "Off:@1", "Axis:0@1", "On:@2"}));
	car->ExitVehicle(VEHICLE_ROLE_DRIVER);
	RunTicks(1);
	CInputLog::Lines().clear();

	IServerVehicle* vehicle = car->GetServerVehicle();
	CBaseEntity* npc = CreateEntityByName("npc_sample");
	ASSERT_NE(npc, nullptr);
	npc->KeyValue("model", "models/npc_sample.mdl");
	{
		qv::LogCapture latePrecache;
		DispatchSpawn(npc);
	}
	vehicle->NPC_SetDriver(static_cast<CAI_BaseNPC*>(npc));
	EXPECT_EQ(car->GetDriver(), npc);
	EXPECT_TRUE(car->GetPhysics().IsOn());
	vehicle->NPC_TurnLeft(30);
	vehicle->NPC_ThrottleForward();
	vehicle->NPC_PrimaryFire();
	for (int i = 0; i < 3; ++i)
	{
		vehicle->NPC_DriveVehicle();
		RunTicks(1);
	}
	std::vector<std::string> lines = CInputLog::Lines();
	ASSERT_GE(lines.size(), 4u);
	EXPECT_EQ(lines[0], "Pressed:@car");
	EXPECT_EQ(lines[1], "Axis:1@car");
	EXPECT_EQ(std::count(lines.begin(), lines.end(), "Pressed:@car"), 1);
	EXPECT_EQ(std::count(lines.begin(), lines.end(), "Axis:1@car"), 1);
	EXPECT_FLOAT_EQ(car->GetPhysics().GetSteering(), -30.0f) << "the NPC's turn value replaces the keys' steering";
	vehicle->NPC_SetDriver(nullptr);
	EXPECT_FALSE(car->GetPhysics().IsOn());
	EXPECT_EQ(car->GetDriver(), nullptr);
}

// Damage that rights the car keeps a keep-upright controller on until five
// seconds after the last such hit; collisions hurt no driver for five seconds
// after a load.
TEST_F(CarTest, RightingAfterSpecialDamage)
{
	CPropVehicleDriveable* car = SpawnCar(Vector(0, 0, 0));
	CTakeDamageInfo hit(car, car, 10.0f, 0x800000);
	TraceResult trace;
	car->TraceAttack(hit, Vector(0, 0, 1), &trace);
	ASSERT_NE(car->GetKeepUpright(), nullptr);
	CBaseEntity* upright = car->GetKeepUpright();
	RunTicks(static_cast<int>(3.0f / g_engineGlobals->interval_per_tick));
	car->TraceAttack(hit, Vector(0, 0, 1), &trace);
	EXPECT_EQ(car->GetKeepUpright(), upright) << "the same controller is turned on again";
	RunTicks(static_cast<int>(4.5f / g_engineGlobals->interval_per_tick));
	EXPECT_NE(car->GetKeepUpright(), nullptr) << "still within five seconds of the second hit";
	RunTicks(static_cast<int>(1.0f / g_engineGlobals->interval_per_tick));
	EXPECT_EQ(car->GetKeepUpright(), nullptr);

	car->OnRestore();
	EXPECT_FLOAT_EQ(car->GetCrashDamageStartTime(), g_engineGlobals->curtime + 5.0f);
}

// A player uses the car, drives it forward with the keys, turns right, brakes
// with the back key and leaves it with the use key; the engine stops when he is
// out. The drive is drawn from above into build/bin/shots/vehicle_path.png: the
// car's path yellow, where it started white, where the driver got out red.
TEST_F(CarTest, APlayerGetsInDrivesAndGetsOut)
{
	CPropVehicleDriveable* car = SpawnCar(Vector(0, 0, 0));
	CBasePlayer* player = Connect(1, "Driver");
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(-80, 0, 0));
	RunTicks(210); // past the first 3 s of a new game, in which nobody acts
	const Vector start = car->GetAbsOrigin();
	car->Use(player, player, USEMODE_TOGGLE, 1.0f);
	ASSERT_EQ(car->GetDriver(), player);
	EXPECT_TRUE(player->IsInAVehicle());
	EXPECT_TRUE(car->GetPhysics().IsOn());
	std::vector<Vector> path;
	auto drive = [&](int buttons, int ticks)
	{
		for (int i = 0; i < ticks; ++i)
		{
			Clients().NextCommand(1).buttons = buttons;
			RunTicks(1);
			path.push_back(car->GetAbsOrigin());
		}
	};
	drive(BUTTON_FORWARD, 100);
	EXPECT_GT(car->GetAbsOrigin().y - start.y, 100.0f) << "the car drives along its +y";
	EXPECT_NEAR(car->GetAbsOrigin().x, start.x, 1.0f);
	EXPECT_GT(car->GetNetworkedSpeed(), 5);
	drive(BUTTON_FORWARD | BUTTON_MOVERIGHT, 40);
	EXPECT_GT(car->GetAbsOrigin().x - start.x, 20.0f) << "steering right turns the car toward +x";
	EXPECT_LT(car->GetAbsAngles().y, -20.0f);
	for (int i = 0; i < 300 && car->GetNetworkedSpeed() > 0; ++i)
		drive(BUTTON_BACK, 1);
	EXPECT_EQ(car->GetNetworkedSpeed(), 0) << "back brakes a car rolling forward";
	drive(0, 2);
	drive(BUTTON_USE, 1);
	drive(0, 1);
	EXPECT_FALSE(player->IsInAVehicle());
	EXPECT_EQ(car->GetDriver(), nullptr);
	EXPECT_FALSE(car->GetPhysics().IsOn());
	EXPECT_EQ(player->GetHealth(), 100) << "driving on flat ground hurts nobody";
	const Vector exit = player->GetAbsOrigin();
	EXPECT_GT((exit - car->GetAbsOrigin()).Length2D(), 40.0f) << "the driver stands beside the car";

	// One pixel is two units; the picture is centred on the drive.
	constexpr int kSize = 512;
	Vector middle = start;
	for (const Vector& point : path)
		middle += point;
	middle *= 1.0f / static_cast<float>(path.size() + 1);
	auto px = [&](float x) { return static_cast<int>(std::lround((x - middle.x) * 0.5f)) + kSize / 2; };
	auto py = [&](float y) { return kSize / 2 - static_cast<int>(std::lround((y - middle.y) * 0.5f)); };
	CGuiRaster picture(kSize, kSize);
	for (size_t i = 1; i < path.size(); ++i)
		picture.DrawLine(px(path[i - 1].x), py(path[i - 1].y), px(path[i].x), py(path[i].y), Color(250, 230, 80, 255),
						 255);
	picture.Dot(px(start.x), py(start.y), 4, Color(255, 255, 255, 255), 255);
	picture.Dot(px(exit.x), py(exit.y), 4, Color(230, 40, 40, 255), 255);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/vehicle_path.png").c_str()));
}

// A game saved while the player drives comes back with him in the seat, the
// engine running with its sound lists, a controller and its four wheels, and no
// crash damage for five seconds; he drives on.
TEST_F(CarTest, SavedWhileDriving)
{
	CPropVehicleDriveable* car = SpawnCar(Vector(0, 0, 0));
	CBasePlayer* player = Connect(1, "Driver");
	ASSERT_NE(player, nullptr);
	RunTicks(210);
	ASSERT_TRUE(player->GetInVehicle(car->GetServerVehicle(), VEHICLE_ROLE_DRIVER));
	for (int i = 0; i < 60; ++i)
	{
		Clients().NextCommand(1).buttons = BUTTON_FORWARD;
		RunTicks(1);
	}
	const Vector where = car->GetAbsOrigin();
	const int soundState = car->GetFourWheelServerVehicle()->GetSoundState();
	EXPECT_NE(soundState, SS_NONE);
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().SaveGame("car_roundtrip")) << ClientsTestHost().LastError();
		ASSERT_TRUE(ClientsTestHost().LoadGame("car_roundtrip")) << ClientsTestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	auto* restored = static_cast<CPropVehicleDriveable*>(gEntList.FindEntityByName(nullptr, "car"));
	ASSERT_NE(restored, nullptr);
	CBasePlayer* driver = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(driver, nullptr);
	EXPECT_EQ(restored->GetDriver(), driver);
	EXPECT_TRUE(driver->IsInAVehicle());
	EXPECT_LT((restored->GetAbsOrigin() - where).Length(), 1.0f);
	EXPECT_TRUE(restored->GetPhysics().IsOn());
	EXPECT_EQ(restored->GetFourWheelServerVehicle()->GetSoundState(), soundState);
	EXPECT_EQ(restored->GetFourWheelServerVehicle()->GetVehicleSounds().pGears.Count(), 3);
	ASSERT_NE(restored->GetPhysics().GetVehicle(), nullptr);
	IPhysicsObject* objects[8];
	EXPECT_EQ(restored->VPhysicsGetObjectList(objects, 8), 5) << "the body and four wheels";
	EXPECT_FLOAT_EQ(restored->GetCrashDamageStartTime(), g_engineGlobals->curtime + 5.0f);
	for (int i = 0; i < 30; ++i)
	{
		Clients().NextCommand(1).buttons = BUTTON_FORWARD;
		RunTicks(1);
	}
	EXPECT_GT(restored->GetAbsOrigin().y, where.y + 20.0f);
}

// A plain "prop_vehicle" runs its physics think once and takes its controls from inputs.
TEST_F(CarTest, APlainPropVehicleFollowsItsInputs)
{
	auto* car = static_cast<CPropVehicle*>(CreateEntityByName("prop_vehicle"));
	car->KeyValue("model", "models/test_car.mdl");
	car->KeyValue("VehicleScript", "scripts/vehicles/test_car.txt");
	{
		qv::LogCapture latePrecache;
		DispatchSpawn(car);
	}
	ASSERT_NE(car->GetPhysics().GetVehicle(), nullptr);
	EXPECT_EQ(car->GetServerVehicle(), nullptr);
	// Only a driveable vehicle hands its wheels to those who list its physics objects.
	IPhysicsObject* objects[8];
	ASSERT_EQ(car->VPhysicsGetObjectList(objects, 8), 1) << "the body alone";
	EXPECT_EQ(objects[0], car->VPhysicsGetObject());
	variant_t one;
	one.SetFloat(1.0f);
	FrameTimeNow() = 0.015f;
	car->AcceptInput("Steer", nullptr, nullptr, one, 0);
	EXPECT_NEAR(car->GetPhysics().GetSteering(), 0.03f, 1e-6f) << "at most twice the frame time";
	car->AcceptInput("Throttle", nullptr, nullptr, one, 0);
	EXPECT_EQ(car->GetPhysics().GetThrottle(), 1.0f);
	variant_t text;
	text.SetString(AllocPooledString("fast"));
	car->AcceptInput("Throttle", nullptr, nullptr, text, 0);
	EXPECT_EQ(car->GetPhysics().GetThrottle(), 0.0f) << "a value that is no number counts as 0";
	car->AcceptInput("HandBrakeOn", nullptr, nullptr, variant_t(), 0);
	EXPECT_TRUE(car->GetPhysics().GetControls().handbrake);
	car->AcceptInput("HandBrakeOff", nullptr, nullptr, variant_t(), 0);
	EXPECT_FALSE(car->GetPhysics().GetControls().handbrake);
}

// A script the map names outside the game folder, or one that cannot be read,
// removes the vehicle; the refused name is warned about (once by each reader of
// the script), a missing file is not.
TEST_F(CarTest, UnreadableOrUnsafeScriptsRemoveTheVehicle)
{
	struct Row
	{
		const char* script;
		int warnings;
	} rows[] = {{"scripts/vehicles/none.txt", 0}, {"/etc/passwd", 2}, {"../scripts/vehicles/test_car.txt", 2}};
	for (const Row& row : rows)
	{
		auto* car = static_cast<CPropVehicleDriveable*>(CreateEntityByName("prop_vehicle_driveable"));
		car->KeyValue("targetname", "lost");
		car->KeyValue("model", "models/test_car.mdl");
		car->KeyValue("VehicleScript", row.script);
		qv::LogCapture log;
		DispatchSpawn(car);
		EXPECT_TRUE(car->IsMarkedForDeletion()) << row.script;
		int warned = 0;
		for (size_t at = log.Warnings().find("lost"); at != std::string::npos; at = log.Warnings().find("lost", at + 1))
			++warned;
		EXPECT_EQ(warned, row.warnings) << row.script << ": " << log.Warnings();
		EXPECT_EQ(car->GetPhysics().GetVehicle(), nullptr);
	}
}
} // namespace

namespace
{
class ApcControllerTest : public CarTest
{
protected:
	CAPCController* SpawnController(const Vector& origin, std::vector<std::pair<const char*, const char*>> keys)
	{
		auto* controller = static_cast<CAPCController*>(CreateEntityByName("point_apc_controller"));
		EXPECT_NE(controller, nullptr);
		controller->KeyValue("targetname", "gun");
		for (const auto& [key, value] : keys)
			controller->KeyValue(key, value);
		controller->SetAbsOrigin(origin);
		DispatchSpawn(controller);
		return controller;
	}
	static int Fired()
	{
		return static_cast<int>(std::count_if(CInputLog::Lines().begin(), CInputLog::Lines().end(),
											  [](const std::string& line) { return line.rfind("Fire:", 0) == 0; }));
	}
};

TEST_F(ApcControllerTest, RangeAndAim)
{
	CAPCController* gun = SpawnController(Vector(0, 0, 0), {{"minRange", "100"}});
	struct Range
	{
		float maxRange, distance;
		bool inRange;
	} ranges[] = {{0, 50, false}, {0, 100, true}, {0, 1e6f, true}, {500, 500, true}, {500, 500.5f, false}};
	for (const Range& row : ranges)
	{
		gun->KeyValue("maxRange", std::to_string(row.maxRange).c_str());
		EXPECT_EQ(gun->IsInRange(row.distance), row.inRange) << row.maxRange << " " << row.distance;
	}

	struct Aim
	{
		float barrelY, barrelZ;
		Vector target;
		bool reachable;
		float yaw, pitch;
	} aims[] = {
		{0, 0, Vector(100, 0, 0), true, 0, 0},
		{0, 0, Vector(0, 100, 0), true, 90, 0},
		{0, 0, Vector(100, 0, 100), true, 0, -45},
		{10, 0, Vector(100, 0, 0), true, 5.7392f, 0},
		{0, 20, Vector(100, 0, 0), true, 0, 11.537f},
		{10, 0, Vector(5, 0, 0), false, 0, 0}, // nearer than the barrel: no aim
		{0, 20, Vector(0, 0, 10), false, 0, 0},
	};
	for (const Aim& row : aims)
	{
		gun->KeyValue("barrely", std::to_string(row.barrelY).c_str());
		gun->KeyValue("barrelz", std::to_string(row.barrelZ).c_str());
		QAngle angles;
		ASSERT_EQ(gun->AnglesToTarget(row.target, &angles), row.reachable) << row.target.x;
		if (!row.reachable)
			continue;
		EXPECT_NEAR(angles.y, row.yaw, 1e-3f) << row.barrelY << " " << row.target.x;
		EXPECT_NEAR(angles.x, row.pitch, 1e-3f) << row.barrelZ << " " << row.target.x;
	}
}

// The turn rates are limits in degrees a second: an offset of 4 degrees asks for
// 40 degrees a second, which a limit of 30 cuts.
TEST_F(ApcControllerTest, TurnRatesAreTenTimesTheOffsetWithinTheLimit)
{
	CBaseEntity* mark = CreateEntityByName("info_target");
	mark->KeyValue("targetname", "mark");
	const float radians = 4.0f / 57.29578f;
	mark->SetAbsOrigin(Vector(200.0f * std::cos(radians), 200.0f * std::sin(radians), 0));
	DispatchSpawn(mark);
	for (float limit : {100.0f, 30.0f})
	{
		CAPCController* gun = SpawnController(
			Vector(0, 0, 0), {{"targetentityname", "mark"}, {"yawrate", std::to_string(limit).c_str()},
							  {"pitchrate", "100"}, {"spawnflags", "1"}});
		gun->TrackAndFire(); // finds the mark
		ASSERT_EQ(gun->GetTarget(), mark);
		gun->TrackAndFire();
		EXPECT_NEAR(gun->GetLocalAngularVelocity().y, std::min(limit, 40.0f), 0.05f) << limit;
		UTIL_Remove(gun);
	}
}

// The gun turns toward a player on foot but never fires; a player in a car is
// fired at 1.5 s after it first sees him, then every think (0.1 s); a player
// with "notarget" is dropped.
TEST_F(ApcControllerTest, FiresOnlyAtAPlayerInAVehicle)
{
	SpawnLog();
	CBasePlayer* player = Connect(1, "Target");
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(400, 40, 0));
	CPropVehicleDriveable* car = SpawnCar(Vector(400, -200, 0));
	CAPCController* gun = SpawnController(
		Vector(0, 0, 60), {{"targetentityname", "player"}, {"yawrate", "30"}, {"pitchrate", "30"}, {"spawnflags", "1"}});
	ConnectOutput(gun, "OnFireAtTarget", "Fire");
	const int tick = static_cast<int>(std::lround(0.1f / g_engineGlobals->interval_per_tick));
	RunTicks(tick * 40);
	EXPECT_EQ(gun->GetTarget(), player);
	EXPECT_EQ(Fired(), 0) << "a player on foot is tracked, never fired at";
	EXPECT_FALSE(gun->IsFireDelayed());
	EXPECT_GT(gun->GetLocalAngles().y, 0.0f) << "turned toward the player";
	EXPECT_LE(std::fabs(gun->GetLocalAngularVelocity().y), 30.0f);

	ASSERT_TRUE(player->GetInVehicle(car->GetServerVehicle(), VEHICLE_ROLE_DRIVER));
	int ticks = 0;
	while (Fired() == 0 && ticks < tick * 40)
	{
		RunTicks(1);
		++ticks;
	}
	EXPECT_NEAR(ticks * g_engineGlobals->interval_per_tick, 1.6f, 0.2f) << "first shot after 1.5 s";
	const int first = Fired();
	RunTicks(tick * 10);
	EXPECT_NEAR(Fired() - first, 10, 1) << "one shot a think";

	player->AddFlag(FL_NOTARGET);
	RunTicks(tick * 2);
	const int before = Fired();
	RunTicks(tick * 30);
	EXPECT_EQ(Fired(), before) << "a notarget player is not fired at";
}
} // namespace
