// Prediction against the server's player, through the host: client 1 walks
// movement_demo by joystick (maps/movement_demo.input) with its packets held
// back, and the client's predicted player must agree with every acknowledgement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "client/entry/cdll_engine.h"
#include "client/entry/predictablelist.h"
#include "client/player/c_baseplayer.h"
#include "client/player/prediction.h"
#include "platform/engine/cdll_int.h"
#include "platform/engine/ivphysics.h"
#include "client/player/c_basecombatweapon.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/world/host_trace.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/quenlib/commandline.h"
#include "platform/testing/qv_testing.h"
#include "shared/usercmd.h"

namespace
{
std::unique_ptr<CQvHost> g_host;

class PredictionHostEnvironment : public ::testing::Environment
{
public:
	void SetUp() override
	{
		CommandLine()->CreateCmdLine("qvhost -textmode");
		g_host.reset(new CQvHost);
		HostOptions options;
		options.binDir = qv::BinaryDir() + "/bin";
		options.gameDir = qv::SourceDir() + "/game";
		options.clientFactory = CreateInterface;
		options.connectClients = true;
		options.inputScript = "maps/movement_demo.input";
		options.clientFrames = 4;
		qv::LogCapture quiet;
		if (!g_host->Load(options) || !g_host->StartGame())
			ADD_FAILURE() << "host: " << g_host->LastError();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		if (g_host)
			g_host->Shutdown();
		g_host.reset();
	}
};
const bool g_envRegistered = (::testing::AddGlobalTestEnvironment(new PredictionHostEnvironment), true);

void SetVar(const char* name, const char* value) { HostCvar().FindVar(name)->SetValueString(value); }

// A level of movement_demo with client 1's packets held lag ticks.
class PredictionLevel
{
public:
	explicit PredictionLevel(int lag)
	{
		qv::LogCapture quiet;
		g_host->Clients().SetQueuedLag(lag);
		m_started = g_host->StartLevel("movement_demo");
		EXPECT_TRUE(m_started) << g_host->LastError();
		prediction->ResetErrorStatistics();
	}
	~PredictionLevel()
	{
		qv::LogCapture quiet;
		g_host->EndLevel();
		for (const char* name : {"cl_showerror", "cl_pred_optimize", "cl_smoothtime", "cl_predict"})
			HostCvar().FindVar(name)->ResetToDefault();
	}
	PredictionLevel(const PredictionLevel&) = delete;
	PredictionLevel& operator=(const PredictionLevel&) = delete;
	bool Started() const { return m_started; }

private:
	bool m_started;
};

// Moves the server's player by an offset, as a cheat command of client 1.
void MoveServerPlayer(const Vector& offset)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	const Vector to = player->GetNetworkOrigin() + offset;
	char line[128];
	snprintf(line, sizeof(line), "cmd setpos %.4f %.4f %.4f", to.x, to.y, to.z);
	HostConsole().ExecuteLine(line);
}
} // namespace

TEST(PredictionThroughTheHost, AgreesWithTheServerAtEveryAcknowledgementAlongTheJoystickRoute)
{
	for (int lag : {0, 3})
	{
		PredictionLevel level(lag);
		ASSERT_TRUE(level.Started());
		SetVar("cl_showerror", "1");
		qv::LogCapture log;
		g_host->RunTicks(1400);
		C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
		ASSERT_NE(player, nullptr);
		EXPECT_TRUE(player->GetPredictable()) << "lag " << lag;
		EXPECT_EQ(predictables()->CountPredictables(), 1) << "only the local player is predicted";
		// Walls, the step, the ledge, the ladder and the pool on the way; teleports between the lanes.
		EXPECT_GT(prediction->ErrorChecks(), 1100) << "lag " << lag;
		EXPECT_EQ(prediction->ErrorsReported(), 0) << "lag " << lag;
		EXPECT_LE(prediction->LargestCheckedError(), 0.125f) << "lag " << lag;
		EXPECT_EQ(log.Text().find("pred error"), std::string::npos) << log.Text().substr(0, 2000);
		EXPECT_EQ(prediction->CommandsPredicted(), lag + 1) << "commands made but not yet acknowledged";
	}
}

TEST(PredictionThroughTheHost, AnErrorFreeAcknowledgementKeepsTheOtherPredictedCommands)
{
	PredictionLevel level(3);
	ASSERT_TRUE(level.Started());
	struct Case
	{
		const char* optimize;
		int runAtUpdate; // commands run in a frame that brings an update
		int runBetween;	 // in the frames between updates
	} cases[] = {
		{"2", 1, 1}, // three of four kept: only the new command runs; between, the newest again
		{"1", 4, 1}, // an update re-predicts everything
		{"0", 4, 4}, // every frame re-predicts everything
	};
	for (const Case& c : cases)
	{
		SetVar("cl_pred_optimize", c.optimize);
		g_host->RunTicks(30);
		EXPECT_EQ(prediction->CommandsRunAtLastUpdate(), c.runAtUpdate) << "cl_pred_optimize " << c.optimize;
		EXPECT_EQ(prediction->LastCommandsRun(), c.runBetween) << "cl_pred_optimize " << c.optimize;
		EXPECT_EQ(prediction->CommandsPredicted(), 4) << "three held back and the newest";
	}
}

TEST(PredictionThroughTheHost, ErrorsBetweenHalfAUnitAndATeleportAreReportedOnceAndSmoothed)
{
	PredictionLevel level(3);
	ASSERT_TRUE(level.Started());
	g_host->RunTicks(40); // standing at the start: the stick moves at tick 201
	SetVar("cl_showerror", "1");
	SetVar("cl_smoothtime", "1");
	struct Case
	{
		float offset;
		int reports;
	} cases[] = {{0.4f, 0}, {10.0f, 1}, {65.0f, 0}};
	for (const Case& c : cases)
	{
		prediction->ResetErrorStatistics();
		qv::LogCapture log;
		MoveServerPlayer(Vector(c.offset, 0, 0));
		g_host->RunTicks(10);
		EXPECT_EQ(prediction->ErrorsReported(), c.reports) << c.offset;
		EXPECT_EQ(log.Contains("pred error"), c.reports > 0) << log.Text();
		if (c.reports)
		{
			EXPECT_TRUE(log.Contains("pred error 10.000 units (-10.000  0.000  0.000)")) << log.Text();
			// A few ticks into a one-second smoothing, the view is still most of the way back.
			Vector smoothing = C_BasePlayer::GetLocalPlayer()->GetPredictionErrorSmoothingVector();
			EXPECT_LT(smoothing.x, -8.0f);
			EXPECT_GT(smoothing.x, -10.0f);
			g_host->RunTicks(70);
			EXPECT_EQ(C_BasePlayer::GetLocalPlayer()->GetPredictionErrorSmoothingVector().x, 0.0f)
				<< "smoothed away after cl_smoothtime";
		}
	}
}

TEST(PredictionThroughTheHost, WithPredictionOffNothingIsPredictedAndTheEyesFollowTheEngine)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	g_host->RunTicks(20);
	ASSERT_EQ(predictables()->CountPredictables(), 1);
	{
		qv::LogCapture log;
		SetVar("cl_predict", "0");
		g_host->RunTicks(2);
		EXPECT_TRUE(log.Contains("Shutdown 1 predictable entities and 0 client-created entities")) << log.Text();
	}
	EXPECT_EQ(predictables()->CountPredictables(), 0);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	EXPECT_FALSE(player->GetPredictable());
	g_host->EngineClient().m_viewAngles.Init(5, 40, 0);
	g_host->RunTicks(1);
	EXPECT_EQ(player->GetEyeAnglesPredicted().y, 40.0f);
	// Turned on again, the next packet makes the player predicted once more.
	qv::LogCapture log;
	SetVar("cl_predict", "1");
	g_host->RunTicks(2);
	EXPECT_TRUE(log.Contains("Reinitialized 1 predictable entities")) << log.Text();
	EXPECT_TRUE(player->GetPredictable());
}

namespace
{
// A player outside the entity list whose step sounds are only recorded.
class CStepListener : public C_BasePlayer
{
public:
	struct Step
	{
		float time;
		float volume;
	};
	void PlayStepSound(const Vector&, const surfacedata_t*, float volume, bool) override
	{
		steps.push_back(Step{m_now, volume});
	}
	// Walks for a while at a velocity, one 15 ms frame at a time.
	void Walk(const Vector& origin, const Vector& velocity, float seconds)
	{
		ClientGlobals saved = *gpGlobals;
		gpGlobals->frametime = 0.015f;
		for (m_now = 0.0f; m_now < seconds - 1e-4f; m_now += 0.015f)
			UpdateStepSound(&m_surface, origin, velocity);
		*gpGlobals = saved;
	}
	std::vector<Step> steps;
	surfacedata_t m_surface;

private:
	float m_now = 0.0f;
};
} // namespace

TEST(PlayerViewAndSounds, FootstepsFollowSpeedPostureAndWater)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	struct Case
	{
		const char* what;
		Vector origin;
		float speed;
		int flags;
		int expectedSteps; // in 1.2 s
		float interval;	   // seconds between steps
		float volume;
	} cases[] = {
		{"running", Vector(0, -800, 1), 250.0f, 0x1, 4, 0.3f, 0.5f},
		{"walking", Vector(0, -800, 1), 100.0f, 0x1, 3, 0.4f, 0.2f},
		{"running ducked", Vector(0, -800, 1), 250.0f, 0x3, 3, 0.4f, 0.5f * 0.65f},
		{"too slow", Vector(0, -800, 1), 80.0f, 0x1, 0, 0.0f, 0.0f},
		{"in the air", Vector(0, -800, 1), 250.0f, 0x0, 0, 0.0f, 0.0f},
		// Knee-deep in the pool: 600 ms apart, every fourth step silent.
		{"wading", Vector(1300, 0, 1), 250.0f, 0x1, 0, 0.6f, 0.65f},
	};
	for (const Case& c : cases)
	{
		CStepListener* player = new CStepListener;
		player->m_fFlags = c.flags;
		player->SetMoveType(2);
		player->SetViewOffset(Vector(0, 0, 64));
		player->m_surface.game.material = 'C';
		player->Walk(c.origin, Vector(c.speed, 0, 0), 1.2f);
		if (std::string(c.what) == "wading")
		{
			player->Walk(c.origin, Vector(c.speed, 0, 0), 4.8f - 1.2f);
			// 8 step times in 4.8 s; the first of each four is silent.
			EXPECT_EQ(player->steps.size(), 6u) << c.what;
		}
		else
		{
			EXPECT_EQ(static_cast<int>(player->steps.size()), c.expectedSteps) << c.what;
		}
		for (size_t i = 0; i < player->steps.size(); ++i)
		{
			EXPECT_FLOAT_EQ(player->steps[i].volume, c.volume) << c.what;
			if (i > 0 && std::string(c.what) != "wading")
				EXPECT_NEAR(player->steps[i].time - player->steps[i - 1].time, c.interval, 0.016f) << c.what;
		}
		delete player;
	}
}

TEST(PlayerViewAndSounds, ZoomStairsChaseAndPunch)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	C_BasePlayer* player = new C_BasePlayer;
	ClientGlobals saved = *gpGlobals;

	// A 0.5 s zoom from 75 to 25 reads 50 halfway.
	player->m_Local.m_iFOV = 25;
	player->m_Local.m_iFOVStart = 75;
	player->m_Local.m_flFOVRate = 0.5f;
	player->m_Local.m_flFOVTime = 10.0f;
	const float times[][2] = {{10.0f, 75.0f}, {10.25f, 50.0f}, {10.5f, 25.0f}, {11.0f, 25.0f}};
	for (const auto& t : times)
	{
		gpGlobals->curtime = t[0];
		EXPECT_FLOAT_EQ(player->GetFOV(), t[1]) << t[0];
	}

	// Stairs: the eye rises at most 150 units/s and never lags more than 18.
	player->m_fFlags = 0x1;
	player->SetViewOffset(Vector(0, 0, 64));
	player->SetLocalOrigin(Vector(0, 0, 0));
	player->SmoothStairsEyeZ(64.0f, 0.015f);
	struct Stair
	{
		float z;
		float eye;
	} stairs[] = {
		{16.0f, 64.0f + 2.25f}, // 16 up: 0.015 s × 150 = 2.25 of it shown
		{16.0f, 64.0f + 4.5f},
		{40.0f, 64.0f + 40.0f - 18.0f}, // far up at once: 18 behind
	};
	for (const Stair& s : stairs)
	{
		player->SetLocalOrigin(Vector(0, 0, s.z));
		EXPECT_FLOAT_EQ(player->SmoothStairsEyeZ(s.z + 64.0f, 0.015f), s.eye) << s.z;
	}

	// The chase distance grows 48 units/s between 16 and 96.
	EXPECT_FLOAT_EQ(player->GrowChaseDistance(0.1f), 16.0f);
	EXPECT_FLOAT_EQ(player->GrowChaseDistance(1.0f), 64.0f);
	EXPECT_FLOAT_EQ(player->GrowChaseDistance(5.0f), 96.0f);

	// A punch kicks the view unless suppressed.
	player->ViewPunch(QAngle(1, 0, 0));
	EXPECT_FLOAT_EQ(player->m_Local.m_vecPunchAngleVel.x, 20.0f);
	SetVar("sv_suppress_viewpunch", "1");
	player->ViewPunch(QAngle(1, 0, 0));
	EXPECT_FLOAT_EQ(player->m_Local.m_vecPunchAngleVel.x, 20.0f);
	SetVar("sv_suppress_viewpunch", "0");

	// Outside a vehicle no role is asked for.
	g_host->EngineClient().m_commands.clear();
	player->SetVehicleRole(0);
	player->SetVehicleRole(1);
	EXPECT_TRUE(g_host->EngineClient().m_commands.empty());

	*gpGlobals = saved;
	delete player;
}

TEST(PlayerViewAndSounds, FrozenViewFlashlightAndUnderwaterParticles)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	C_BasePlayer* player = new C_BasePlayer;

	// Frozen, the mouse does not turn the view; unfrozen, it does again.
	CUserCmd cmd;
	cmd.viewAngles.Init(0, 10, 0);
	player->CreateMove(0.015f, &cmd);
	player->m_fFlags = 0x20;
	for (float yaw : {20.0f, 30.0f})
	{
		cmd.viewAngles.Init(0, yaw, 0);
		player->CreateMove(0.015f, &cmd);
		EXPECT_EQ(cmd.viewAngles.y, 20.0f) << "the freeze began at the first frozen command";
	}
	EXPECT_EQ(g_host->EngineClient().m_viewAngles.y, 20.0f);
	player->m_fFlags = 0;
	cmd.viewAngles.Init(0, 40, 0);
	player->CreateMove(0.015f, &cmd);
	EXPECT_EQ(cmd.viewAngles.y, 40.0f);

	// The flashlight lives while effect bit 0x4 is on.
	player->AddEffects(0x4);
	player->UpdateFlashlight();
	ASSERT_NE(player->GetFlashlight(), nullptr);
	EXPECT_EQ(player->GetFlashlight()->Range(), 1000.0f);
	player->RemoveEffects(0x4);
	player->UpdateFlashlight();
	EXPECT_EQ(player->GetFlashlight(), nullptr);

	// Under water (level 3) one "splish" emitter is made and fed 32 particles a second.
	const int created = CSimpleEmitter::Created();
	player->UpdateUnderWaterParticles(0.5f);
	EXPECT_EQ(player->GetUnderWaterEmitter(), nullptr) << "not under water";
	player->SetLocalOrigin(Vector(1300, 0, 50));
	player->SetViewOffset(Vector(0, 0, 64));
	player->m_nWaterLevel = 3;
	player->UpdateUnderWaterParticles(0.5f);
	player->UpdateUnderWaterParticles(0.5f);
	ASSERT_NE(player->GetUnderWaterEmitter(), nullptr);
	EXPECT_EQ(CSimpleEmitter::Created(), created + 1);
	EXPECT_EQ(player->GetUnderWaterEmitter()->Name(), "splish");
	EXPECT_EQ(player->GetUnderWaterEmitter()->Particles(), 32);
	EXPECT_LE(player->GetUnderWaterEmitter()->LastParticle().z, 300.0f - 8.0f) << "kept below the pool's surface";
	delete player;
}

namespace
{
class CHolsterable : public C_BaseCombatWeapon
{
public:
	explicit CHolsterable(const char* name) { InitializeAsClientEntity(nullptr), m_szClassName = name; }
	bool CanHolster() override { return m_bCanHolster; }
	bool m_bCanHolster = true;
};
} // namespace

TEST(PlayerViewAndSounds, SelectingAWeaponSwitchesOnlyToAnotherOwnedOne)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	C_BasePlayer* player = new C_BasePlayer;
	auto* pistol = new CHolsterable("weapon_pistol");
	auto* crowbar = new CHolsterable("weapon_crowbar");
	player->m_hMyWeapons[0] = pistol->GetRefEHandle();
	player->m_hMyWeapons[1] = crowbar->GetRefEHandle();
	player->m_hActiveWeapon = pistol->GetRefEHandle();

	struct Case
	{
		const char* name;
		bool canHolster;
		C_BaseCombatWeapon* active;
	} cases[] = {
		{"weapon_pistol", true, pistol},	   // already active
		{"weapon_smg1", true, pistol},		   // not owned
		{"", true, pistol},					   // no name
		{"weapon_crowbar", false, pistol},	   // the pistol will not holster
		{"weapon_crowbar", true, crowbar},	   // switched, the pistol is the last weapon
	};
	for (const Case& c : cases)
	{
		pistol->m_bCanHolster = c.canHolster;
		player->SelectItem(c.name);
		EXPECT_EQ(player->GetActiveWeapon(), c.active) << c.name;
	}
	EXPECT_EQ(player->GetLastWeapon(), pistol);
	player->SelectLastItem();
	EXPECT_EQ(player->GetActiveWeapon(), pistol);
	EXPECT_EQ(player->GetLastWeapon(), crowbar);
	delete player;
	pistol->Release();
	crowbar->Release();
}

TEST(PlayerViewAndSounds, TheIdealPitchFollowsAStaircaseAhead)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	C_BasePlayer* player = new C_BasePlayer;
	player->m_fFlags = 0x1;
	// Stairs of 12-unit treads ahead of x = 1000, each one 8 units higher (or lower).
	struct Case
	{
		float rise;
		float pitch;
	} cases[] = {{8.0f, -8.0f * 0.8f}, {-8.0f, 8.0f * 0.8f}, {0.0f, 0.0f}};
	for (const Case& c : cases)
	{
		CHostEngineTrace& trace = g_host->EngineTrace();
		trace.ClearWorld();
		trace.AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
		for (int i = 0; i < 12; ++i)
		{
			const float x = 1000.0f + 12.0f * static_cast<float>(i);
			trace.AddWorldBox(Vector(x, -64, -16), Vector(x + 12, 64, 200.0f + c.rise * static_cast<float>(i)), 1);
		}
		prediction->CalcIdealPitch(player, Vector(970, 0, 200), QAngle(0, 0, 0), Vector(0, 0, 64));
		EXPECT_FLOAT_EQ(prediction->GetIdealPitch(), c.pitch) << c.rise;
	}
	delete player;
}

TEST(PlayerViewAndSounds, TheChaseCameraKeeps16To96UnitsUnlessAWallIsCloser)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	C_BasePlayer* player = new C_BasePlayer;
	C_BaseEntity* target = new C_BaseEntity;
	target->InitializeAsClientEntity(nullptr);
	target->SetViewOffset(Vector(0, 0, 64));
	player->m_iObserverMode = 4;
	player->m_hObserverTarget = target->GetRefEHandle();
	ClientGlobals saved = *gpGlobals;
	gpGlobals->frametime = 0.5f;
	struct Case
	{
		Vector at;
		float yaw;
		float frames;
		float distance;
	} cases[] = {
		{Vector(0, -800, 0), 0.0f, 1, 24.0f},	 // the open lane: 0 + 24 grows from 16
		{Vector(0, -800, 0), 0.0f, 5, 96.0f},	 // never farther than 96
		{Vector(280, -600, 0), 180.0f, 5, 0.0f}, // looking away from the wall 20 units behind
	};
	for (const Case& c : cases)
	{
		target->SetAbsOrigin(c.at);
		player->m_angEyeAngles.Init(0, c.yaw, 0);
		player->m_flObserverChaseDistance = 0.0f;
		Vector eye;
		QAngle angles;
		float fov = 0.0f;
		for (int i = 0; i < c.frames; ++i)
			player->ComputeView(eye, angles, fov);
		if (c.distance > 0.0f)
		{
			EXPECT_FLOAT_EQ(player->GetChaseDistance(), c.distance) << c.at.x;
			EXPECT_NEAR((eye - (c.at + Vector(0, 0, 64))).Length(), c.distance, 0.01f);
		}
		else
		{
			EXPECT_LT(player->GetChaseDistance(), 16.0f) << "the wall is closer";
			EXPECT_LT(eye.x, 300.0f) << "the camera stays this side of the wall";
		}
	}
	*gpGlobals = saved;
	delete player;
	target->Release();
}
