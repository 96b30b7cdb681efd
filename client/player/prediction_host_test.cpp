// Prediction against the server's player, through the host: client 1 walks
// movement_demo by joystick (maps/movement_demo.input) with its packets held
// back, and the client's predicted player must agree with every acknowledgement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/c_beam.h"
#include "client/effects/c_recipientfilter.h"
#include "client/entry/dt_recv.h"
#include "client/physics/physics.h"
#include "client/view/iviewrender.h"
#include "platform/engine/ifilesystem.h"
#include "platform/host/host_services.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/client_util.h"
#include "client/entry/predictablelist.h"
#include "client/player/c_baseplayer.h"
#include "client/player/iclientvehicle.h"
#include "shared/movement/gamemovement.h"
#include "client/player/prediction.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/dt_send.h"
#include "shared/effects/ieffects.h"
#include "client/player/input.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/physics_engine.h"
#include "client/player/c_basecombatweapon.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/world/host_trace.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/host_entityupdates.h"
#include "platform/host/qvhost.h"
#include "platform/quenlib/commandline.h"
#include "platform/quenlib/random.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"
#include "shared/movement/imovehelper.h"
#include "shared/gameplay/shared_random.h"
#include "shared/entry/usercmd.h"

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
		options.binDir = qv::OwnBinDir();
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
		// Tests turn client 1's view by hand, and the host keeps it from level to level:
		// the next level's route starts looking along the start's yaw again.
		g_host->EngineClient().m_viewAngles.Init();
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

TEST(PredictionThroughTheHost, WithPredictionOnTheMouseBetweenCommandsTurnsTheViewAtOnce)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	g_host->RunTicks(20);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	ASSERT_TRUE(player->GetPredictable());
	// A frame without a command: only the mouse sample reaches the client.
	g_host->EngineClient().m_viewAngles.Init(7, 123.5f, 0);
	input->ExtraMouseSample(0.005f, false);
	EXPECT_EQ(player->GetEyeAnglesPredicted().y, 123.5f);
	QAngle local;
	prediction->GetLocalViewAngles(local);
	EXPECT_EQ(local.y, 123.5f);
	Vector eyeOrigin;
	QAngle eyeAngles;
	float zNear = 7.0f, zFar = 0.0f, fov = 0.0f;
	player->ComputeView(eyeOrigin, eyeAngles, zNear, zFar, fov);
	EXPECT_NEAR(eyeAngles.y, 123.5f, 0.01f) << "the view the frame draws";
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
		ClientGlobals saved = *g_engineGlobals;
		g_engineGlobals->frametime = 0.015f;
		for (m_now = 0.0f; m_now < seconds - 1e-4f; m_now += 0.015f)
			UpdateStepSound(&m_surface, origin, velocity);
		*g_engineGlobals = saved;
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
		// Knee-deep in the pool: 600 ms apart, every fourth step skipped.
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
			player->steps.clear();
			player->Walk(c.origin, Vector(c.speed, 0, 0), 4.8f);
			// A skipped step (one of every four, counted over all players) takes no time: the next
			// plays a frame later, so the steps keep coming 600 ms apart, a frame more after a skip.
			ASSERT_EQ(player->steps.size(), 8u) << c.what;
			std::vector<size_t> skips;
			for (size_t i = 1; i < player->steps.size(); ++i)
			{
				const float gap = player->steps[i].time - player->steps[i - 1].time;
				EXPECT_TRUE(std::fabs(gap - 0.6f) < 1e-3f || std::fabs(gap - 0.615f) < 1e-3f) << gap;
				if (std::fabs(gap - 0.615f) < 1e-3f)
					skips.push_back(i);
			}
			ASSERT_GE(skips.size(), 2u);
			for (size_t i = 1; i < skips.size(); ++i)
				EXPECT_EQ(skips[i] - skips[i - 1], 3u) << "three steps between skips";
		}
		else
		{
			EXPECT_EQ(static_cast<int>(player->steps.size()), c.expectedSteps) << c.what;
		}
		for (size_t i = 0; i < player->steps.size(); ++i)
		{
			EXPECT_FLOAT_EQ(player->steps[i].volume, c.volume) << c.what;
			if (i > 0 && std::string(c.what) != "wading")
			{
				EXPECT_NEAR(player->steps[i].time - player->steps[i - 1].time, c.interval, 0.016f) << c.what;
			}
		}
		delete player;
	}
}

TEST(PlayerViewAndSounds, ZoomStairsChaseAndPunch)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	C_BasePlayer* player = new C_BasePlayer;
	ClientGlobals saved = *g_engineGlobals;

	// A 0.5 s zoom from 75 to 25 reads 50 halfway.
	player->m_Local.m_iFOV = 25;
	player->m_Local.m_iFOVStart = 75;
	player->m_Local.m_flFOVRate = 0.5f;
	player->m_Local.m_flFOVTime = 10.0f;
	const float times[][2] = {{10.0f, 75.0f}, {10.25f, 50.0f}, {10.5f, 25.0f}, {11.0f, 25.0f}};
	for (const auto& t : times)
	{
		g_engineGlobals->curtime = t[0];
		EXPECT_FLOAT_EQ(player->GetFOV(), t[1]) << t[0];
	}
	// The finished zoom moved its start: a clock that falls back before its end blends no more.
	EXPECT_EQ(player->m_Local.m_iFOVStart, 25);
	g_engineGlobals->curtime = 10.25f;
	EXPECT_FLOAT_EQ(player->GetFOV(), 25.0f);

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

	*g_engineGlobals = saved;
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
	EXPECT_TRUE(player->GetFlashlight()->IsOn());
	player->RemoveEffects(0x4);
	player->UpdateFlashlight();
	EXPECT_EQ(player->GetFlashlight(), nullptr);

	// Under water (level 3) one "splish" emitter is made and fed 32 particles a second.
	player->UpdateUnderWaterParticles(0.5f);
	EXPECT_EQ(player->GetUnderWaterEmitter(), nullptr) << "not under water";
	// The water level can say "under" while the eyes are still out of the water (a
	// teleport into the pool): nothing is sampled or spawned until they are in it.
	player->SetLocalOrigin(Vector(0, 850, 0));
	player->SetViewOffset(Vector(0, 0, 64));
	player->m_nWaterLevel = 3;
	player->UpdateUnderWaterParticles(0.5f);
	EXPECT_EQ(player->GetUnderWaterEmitter(), nullptr) << "the eyes are not in the water yet";
	player->SetLocalOrigin(Vector(1300, 0, 50));
	player->UpdateUnderWaterParticles(0.5f);
	CSimpleEmitter* emitter = player->GetUnderWaterEmitter();
	player->UpdateUnderWaterParticles(0.5f);
	ASSERT_NE(emitter, nullptr);
	EXPECT_EQ(player->GetUnderWaterEmitter(), emitter) << "made once and kept";
	EXPECT_STREQ(emitter->GetDebugName(), "splish");
	ASSERT_EQ(emitter->GetBinding().GetNumActiveParticles(), 32);
	Particle* particles[32];
	ASSERT_EQ(emitter->GetBinding().GetParticles(32, particles), 32);
	float highest = -1e9f;
	for (Particle* particle : particles)
		highest = std::max(highest, static_cast<const SimpleParticle*>(particle)->m_Pos.z);
	EXPECT_GT(highest, 150.0f) << "spread round the eyes at 114, not pinned under where they were";
	for (Particle* particle : particles)
	{
		const SimpleParticle* p = static_cast<const SimpleParticle*>(particle);
		EXPECT_LE(p->m_Pos.z, 300.0f - 8.0f) << "kept below the pool's surface";
		EXPECT_GE(p->m_flDieTime, 2.0f);
		EXPECT_LE(p->m_flDieTime, 4.0f);
		EXPECT_EQ(p->m_uchStartAlpha, 255);
		EXPECT_EQ(p->m_uchEndAlpha, 0);
	}
	delete player;
}

namespace
{
class CHolsterable : public C_BaseCombatWeapon
{
public:
	explicit CHolsterable(const char* name) { InitializeAsClientEntity(nullptr, 0), m_szClassName = name; }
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

	// A last weapon the client knows as no weapon at all is none: the last item stays put.
	auto* notAWeapon = new C_BaseEntity;
	notAWeapon->InitializeAsClientEntity(nullptr, 0);
	player->m_hLastWeapon = notAWeapon->GetRefEHandle();
	EXPECT_EQ(player->GetLastWeapon(), nullptr);
	player->SelectLastItem();
	EXPECT_EQ(player->GetActiveWeapon(), pistol);
	notAWeapon->Release();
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
	C_BasePlayer* target = new C_BasePlayer; // standing: watched at its 64-unit eye height
	target->InitializeAsClientEntity(nullptr, 0);
	player->m_iObserverMode = 4;
	player->m_hObserverTarget = target->GetRefEHandle();
	ClientGlobals saved = *g_engineGlobals;
	g_engineGlobals->frametime = 0.5f;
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
		float zNear = 7.0f, zFar = 0.0f, fov = 0.0f;
		for (int i = 0; i < c.frames; ++i)
			player->ComputeView(eye, angles, zNear, zFar, fov);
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
	*g_engineGlobals = saved;
	delete player;
	target->Release();
}

namespace
{
// A second player as the client sees it: alive, standing, looking somewhere.
C_BasePlayer* MakeOtherPlayer(const Vector& at, const QAngle& eyes)
{
	auto* other = new C_BasePlayer;
	other->InitializeAsClientEntity(nullptr, 0);
	other->SetAbsOrigin(at);
	other->SetViewOffset(Vector(0, 0, 64));
	other->SetEyeAngles(eyes);
	return other;
}

struct View
{
	Vector eye;
	QAngle angles;
	float fov = 0.0f;
};

View ComputeViewOf(C_BasePlayer* player)
{
	View view;
	float zNear = 7.0f, zFar = 0.0f;
	player->ComputeView(view.eye, view.angles, zNear, zFar, view.fov);
	return view;
}
} // namespace

TEST(PlayerViewAndSounds, ObserverViewsFollowTheirTarget)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	ClientGlobals saved = *g_engineGlobals;
	g_engineGlobals->frametime = 0.015f;
	C_BasePlayer* player = new C_BasePlayer;
	player->SetAbsOrigin(Vector(0, -800, 0));
	player->SetViewOffset(Vector(0, 0, 64));
	player->SetEyeAngles(QAngle(10, 90, 0));
	C_BasePlayer* other = MakeOtherPlayer(Vector(100, -800, 0), QAngle(5, 180, 0));
	other->m_Local.m_vecPunchAngle.Init(2, 0, 0);
	player->m_hObserverTarget = other->GetRefEHandle();
	CHostEngineClient& engine = g_host->EngineClient();

	// In the target's eyes: its eye point, its angles with its punch, handed to the engine.
	player->m_iObserverMode = 3;
	View inEye = ComputeViewOf(player);
	EXPECT_EQ(inEye.eye, Vector(100, -800, 64));
	EXPECT_EQ(inEye.angles, QAngle(7, 180, 0));
	EXPECT_EQ(engine.m_viewAngles, QAngle(7, 180, 0));
	EXPECT_EQ(player->GetChaseDistance(), 0.0f);
	// A dead target is watched from behind instead.
	other->m_lifeState = 2;
	View deadTarget = ComputeViewOf(player);
	EXPECT_EQ(player->GetChaseDistance(), 16.0f);
	EXPECT_NEAR((deadTarget.eye - Vector(100, -800, 14)).Length(), 16.0f, 0.01f);
	other->m_lifeState = 0;

	// Roaming with a target sees from its eyes; free roaming (5) ignores it and uses the player's own.
	player->m_iObserverMode = 2;
	View roaming = ComputeViewOf(player);
	EXPECT_EQ(roaming.eye, Vector(100, -800, 64));
	EXPECT_EQ(roaming.angles, QAngle(5, 180, 0));
	player->m_iObserverMode = 5;
	EXPECT_EQ(player->GetObserverTarget(), nullptr);
	View free = ComputeViewOf(player);
	EXPECT_EQ(free.eye, Vector(0, -800, 64));
	EXPECT_EQ(free.angles, QAngle(10, 90, 0));
	// "spec_track" turns the view to an entity, 54 units above its origin.
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(local, nullptr);
	local->SetAbsOrigin(Vector(0, -700, 10)); // 54 up is level with the roaming eye
	SetVar("spec_track", std::to_string(local->entindex()).c_str());
	View tracking = ComputeViewOf(player);
	SetVar("spec_track", "0");
	EXPECT_NEAR(tracking.angles.x, 0.0f, 1e-3f);
	EXPECT_NEAR(tracking.angles.y, 90.0f, 1e-3f);
	EXPECT_NEAR(engine.m_viewAngles.y, 90.0f, 1e-3f);

	// Dead: the camera backs away from the body and turns to the killer over three seconds.
	player->m_iObserverMode = 1;
	player->m_flDeathTime = 100.0f;
	player->m_flObserverChaseDistance = 0.0f;
	struct Case
	{
		float since; // seconds since death
		float yaw;	 // the view's yaw, from the player's 90 to the killer's direction 0
	} cases[] = {{0.0f, 90.0f}, {1.5f, 45.0f}, {3.0f, 0.0f}, {6.0f, 0.0f}};
	player->SetEyeAngles(QAngle(0, 90, 0));
	player->SetAbsOrigin(Vector(-500, -800, 0)); // in the open, away from the local player
	other->SetAbsOrigin(Vector(-200, -800, 0));	 // at eye height, straight along +x
	for (const Case& c : cases)
	{
		g_engineGlobals->curtime = 100.0f + c.since;
		View death = ComputeViewOf(player);
		EXPECT_NEAR(AngleNormalize(death.angles.y), c.yaw, 0.05f) << c.since;
		EXPECT_NEAR(death.angles.x, 0.0f, 0.05f) << c.since;
	}
	EXPECT_GT(player->GetChaseDistance(), 16.0f) << "grows frame by frame";
	EXPECT_LE(player->GetChaseDistance(), 96.0f);

	*g_engineGlobals = saved;
	delete player;
	other->Release();
}

namespace
{
// A shake that leans the view 3 units up and 1 degree of roll per unit of factor.
class CFixedShake final : public IViewEffects
{
public:
	void Init() override {}
	void LevelInit() override {}
	void Fade(const ScreenFade_t&) override {}
	void CalcShake() override { ++calculated; }
	void ApplyShake(Vector& origin, QAngle& angles, float factor) override
	{
		origin.z += 3.0f * factor;
		angles.z += factor;
	}
	int GetShakeCount() override { return 1; }
	int calculated = 0;
};
} // namespace

TEST(PlayerViewAndSounds, ThePlayersViewLeansIntoSidewaysMotionAndShakes)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	C_BasePlayer* player = new C_BasePlayer;
	player->SetAbsOrigin(Vector(0, -800, 0));
	player->SetViewOffset(Vector(0, 0, 64));
	SetVar("sv_rollangle", "2");
	struct Case
	{
		float sideways; // speed to the player's right
		int moveType;
		float roll;
	} cases[] = {
		{100.0f, 2, 1.0f},	 // half of "sv_rollspeed" 200: half the angle
		{400.0f, 2, 2.0f},	 // the full angle from 200 on
		{-400.0f, 2, -2.0f}, // leaning the other way
		{400.0f, 8, 0.0f},	 // noclip does not lean
	};
	for (const Case& c : cases)
	{
		player->SetMoveType(c.moveType);
		player->SetAbsVelocity(Vector(0, -c.sideways, 0)); // facing +x, right is -y
		EXPECT_NEAR(ComputeViewOf(player).angles.z, c.roll, 1e-4f) << c.sideways << " " << c.moveType;
	}
	SetVar("sv_rollangle", "0");

	// The view effects' shake moves the eye with the full factor.
	CFixedShake shake;
	IViewEffects* saved = vieweffects;
	vieweffects = &shake;
	player->SetAbsVelocity(Vector());
	View shaken = ComputeViewOf(player);
	vieweffects = saved;
	EXPECT_EQ(shake.calculated, 1);
	EXPECT_FLOAT_EQ(shaken.eye.z, 67.0f);
	EXPECT_FLOAT_EQ(shaken.angles.z, 1.0f);
	delete player;
}

namespace
{
// A surface whose steps are the wood's impact sounds (left hard, right soft).
surfacedata_t SteppingSurface(const char* material, bool withRightStep = true)
{
	surfacedata_t surface = *g_SurfaceProps->GetSurfaceData(g_SurfaceProps->GetSurfaceIndex(material));
	surface.sounds.stepleft = surface.sounds.impactHard;
	surface.sounds.stepright = withRightStep ? surface.sounds.impactSoft : 0;
	return surface;
}
} // namespace

// A step plays the wave its script chooses, at the script's level and pitch and the step's
// volume, on the body channel at the feet, to those who hear that place.
TEST(PlayerViewAndSounds, StepSoundsAlternateFeetOnTheBodyChannel)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	auto& plays = g_host->ClientEngineSound().m_plays;
	const std::string hard = "qvsfx/physics/wood/wood_box_impact_hard1.wav";
	const std::string soft = "qvsfx/physics/wood/wood_box_impact_soft1.wav";
	struct Case
	{
		const char* what;
		surfacedata_t surface;
		std::vector<std::string> heard; // over four steps
	} cases[] = {
		{"both feet", SteppingSurface("wood"), {soft, hard, soft, hard}},
		{"no right step", SteppingSurface("wood", false), {hard, hard}},
	};
	const Vector feet = player->GetAbsOrigin() + Vector(0, 0, 1);
	for (Case& c : cases)
	{
		player->m_Local.m_nStepside = 0;
		plays.clear();
		for (int i = 0; i < 4; ++i)
			player->PlayStepSound(feet, &c.surface, 0.5f, false);
		std::vector<std::string> heard;
		for (const auto& play : plays)
		{
			heard.push_back(play.wave);
			EXPECT_EQ(play.entity, player->entindex()) << c.what;
			EXPECT_EQ(play.channel, 4) << c.what;
			EXPECT_FLOAT_EQ(play.volume, 0.5f) << c.what;
			EXPECT_EQ(play.soundLevel, play.wave == hard ? 75 : 70) << "the script's level";
			EXPECT_EQ(play.pitch, 100) << c.what;
			EXPECT_TRUE(play.hasOrigin) << c.what;
			EXPECT_EQ(play.origin, feet) << c.what;
			EXPECT_EQ(play.recipients, std::vector<int>{player->entindex()}) << c.what;
		}
		EXPECT_EQ(heard, c.heard) << c.what;
	}
	plays.clear();
	player->PlayStepSound(feet, nullptr, 0.5f, false);
	EXPECT_TRUE(plays.empty()) << "no surface, no step";
}

TEST(PlayerViewAndSounds, MovementSoundsPlayTheirScriptsWavesAtTheirPlaceToTheLocalPlayer)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	auto& plays = g_host->ClientEngineSound().m_plays;
	plays.clear();
	MoveHelper()->StartSound(Vector(10, 20, 30), "Player.Swim");
	ASSERT_EQ(plays.size(), 1u);
	EXPECT_EQ(plays[0].wave, "qvsfx/player/swim.wav") << "the script's wave, not the script's name";
	EXPECT_EQ(plays[0].channel, 4) << "the script's body channel";
	EXPECT_EQ(plays[0].soundLevel, 70);
	EXPECT_EQ(plays[0].recipients, std::vector<int>{player->entindex()});

	plays.clear();
	MoveHelper()->StartSound(Vector(10, 20, 30), 2, "qvsfx/player/swim.wav", 0.5f, 80, 0x7, 110);
	ASSERT_EQ(plays.size(), 1u);
	EXPECT_EQ(plays[0].channel, 2);
	EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
	EXPECT_EQ(plays[0].soundLevel, 80);
	EXPECT_EQ(plays[0].pitch, 110);
	EXPECT_EQ(plays[0].flags, 0) << "the movement code's flags are not passed on";
	plays.clear();
	MoveHelper()->StartSound(Vector(), "");
	MoveHelper()->StartSound(Vector(), 0, nullptr, 1.0f, 75, 0, 100);
	EXPECT_TRUE(plays.empty());
}

TEST(PlayerViewAndSounds, ARemotePlayerIsHeardWalkingOnTheGroundUnderIt)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	CStepListener* other = new CStepListener;
	other->InitializeAsClientEntity(nullptr, 0);
	other->m_fFlags = 0x1;
	other->SetMoveType(2);
	other->SetViewOffset(Vector(0, 0, 64));
	other->SetAbsVelocity(Vector(250, 0, 0));
	ClientGlobals saved = *g_engineGlobals;
	g_engineGlobals->frametime = 0.015f;
	struct Case
	{
		float z;	   // above the floor
		size_t steps;  // in 80 frames (1.2 s)
	} cases[] = {{1.0f, 4}, {100.0f, 0}}; // on the floor a step every 300 ms; nothing under it within 64 units
	for (const Case& c : cases)
	{
		other->SetAbsOrigin(Vector(0, -800, c.z));
		other->steps.clear();
		other->m_flStepSoundTime = 0.0f;
		for (int frame = 0; frame < 80; ++frame)
			other->ClientThink();
		EXPECT_EQ(other->steps.size(), c.steps) << c.z;
	}
	*g_engineGlobals = saved;
	other->Release();
}

TEST(PlayerViewAndSounds, TheCustomSoundPlaysOnlyWhenEnabledAndPresent)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	CHostEngineClient& engine = g_host->EngineClient();
	std::vector<std::string>& sounds = g_host->ClientEngineSound().m_log;
	// The checksum's bytes, lowest first, name the file.
	const std::string played = std::to_string(player->entindex()) + " 2 temp/78563412.wav";
	filesystem->RemoveFile("sound/temp/78563412.wav", "MOD");
	filesystem->CreateDirHierarchy("downloads", "MOD");
	FileRef download = filesystem->Open("downloads/78563412.dat", "wb", "MOD");
	ASSERT_NE(download, nullptr);
	filesystem->Write("RIFF", 4, download);
	filesystem->Close(download);
	struct Case
	{
		const char* what;
		const char* enabled;
		uint32_t checksum;
		bool heard;
	} cases[] = {
		{"off", "0", 0x12345678u, false},
		{"no custom file", "1", 0u, false},
		{"copied from the download and played", "1", 0x12345678u, true},
		{"played from the copy", "1", 0x12345678u, true},
	};
	for (const Case& c : cases)
	{
		SetVar("cl_customsounds", c.enabled);
		engine.m_customSoundChecksum = c.checksum;
		sounds.clear();
		player->PlayCustomSound();
		EXPECT_EQ(sounds == std::vector<std::string>{played}, c.heard) << c.what;
	}
	EXPECT_TRUE(filesystem->FileExists("sound/temp/78563412.wav", "MOD"));
	const auto& plays = g_host->ClientEngineSound().m_plays;
	ASSERT_FALSE(plays.empty());
	EXPECT_EQ(plays.back().soundLevel, 75);
	EXPECT_EQ(plays.back().recipients, std::vector<int>{player->entindex()}) << "the local player only";
	// The entity message of the player's class with first byte 1 asks for it; other classes' do not.
	const int classID = player->GetClientClass()->m_ClassID;
	for (int kind : {1, 2})
	{
		uint8_t bytes[1] = {static_cast<uint8_t>(kind)};
		CBitBufferReader message("entity message", bytes, 1);
		sounds.clear();
		player->ReceiveMessage(classID, message);
		EXPECT_EQ(sounds.size(), kind == 1 ? 1u : 0u) << kind;
	}
	filesystem->RemoveFile("sound/temp/78563412.wav", "MOD");
	filesystem->RemoveFile("downloads/78563412.dat", "MOD");
	engine.m_customSoundChecksum = 0;
	SetVar("cl_customsounds", "0");
}

TEST(PredictionThroughTheHost, ARePredictedCommandsStepsAreHeardOnce)
{
	// The floor's surface steps with the wood's impact sounds, for the server's player and the client's.
	surfacedata_t* floor = g_SurfaceProps->GetSurfaceData(0);
	ASSERT_NE(floor, nullptr);
	const surfacesoundnames_t kept = floor->sounds;
	const surfacedata_t* wood = g_SurfaceProps->GetSurfaceData(g_SurfaceProps->GetSurfaceIndex("wood"));
	floor->sounds.stepleft = wood->sounds.impactHard;
	floor->sounds.stepright = wood->sounds.impactSoft;
	auto stepsHeard = [](const char* predict) {
		PredictionLevel level(3);
		g_host->RunTicks(20); // past the input script's own "cl_predict 1"
		SetVar("cl_predict", predict);
		SetVar("cl_pred_optimize", "0"); // every frame predicts every held command again
		std::vector<std::string>& server = g_host->EngineSound().m_log;
		std::vector<std::string>& client = g_host->ClientEngineSound().m_log;
		server.clear();
		client.clear();
		g_host->RunTicks(320); // the first lane's walk, from tick 200
		int steps = 0;
		for (const std::vector<std::string>* sounds : {&server, &client})
			for (const std::string& sound : *sounds)
				steps += sound.find("Wood.Impact") != std::string::npos;
		return steps;
	};
	const int serverOnly = stepsHeard("0");
	const int both = stepsHeard("1");
	floor->sounds = kept;
	EXPECT_GE(serverOnly, 4) << "the server's player walks the lane";
	// Each command is run 16 times at lag 3 (four frames, four held commands): once heard.
	EXPECT_NEAR(both, 2 * serverOnly, 2);
}

TEST(PredictionThroughTheHost, ThePlayerRunsItsPendingCommandOncePerFrame)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	g_host->RunTicks(5);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	CUserCmd cmd;
	cmd.forwardMove = 200.0f;
	cmd.buttons = 0x1;
	cmd.impulse = 100;
	struct Case
	{
		const char* what;
		int flags;
		float forward; // of the command the player ran
	} cases[] = {{"walking", 0x1, 200.0f}, {"frozen", 0x21, 0.0f}};
	for (const Case& c : cases)
	{
		player->m_fFlags = c.flags;
		player->SetPendingCommand(cmd, 42);
		const int tickBase = player->GetTickBase();
		player->m_nSimulationTick = -1;
		player->PhysicsSimulate();
		player->PhysicsSimulate(); // the same frame: nothing more to run
		EXPECT_EQ(player->GetTickBase(), tickBase + 1) << c.what;
		EXPECT_FALSE(player->GetCommandContext().needsProcessing) << c.what;
		EXPECT_EQ(player->GetCommandContext().cmd.forwardMove, c.forward) << c.what;
		EXPECT_EQ(player->GetCommandContext().cmd.buttons, c.forward ? 0x1 : 0) << c.what;
		EXPECT_EQ(player->m_nButtons, c.forward ? 0x1 : 0) << c.what;
	}
}

TEST(PredictionThroughTheHost, ThePredictionListShowsEachPredictedEntityWithItsSizes)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	g_host->RunTicks(3);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	const std::string index = std::to_string(player->entindex());
	for (const char* listLevel : {"1", "2"})
	{
		SetVar("cl_predictionlist", listLevel);
		qv::LogCapture log;
		g_host->RunTicks(1);
		SCOPED_TRACE(listLevel);
		EXPECT_TRUE(log.Contains("notify 0 (2.0 s, 0.80 1.00 1.00): ")) << log.Text();
		EXPECT_TRUE(log.Contains("notify 19 (2.0 s, 0.80 1.00 1.00): \n")) << "the rest are blanked";
		if (std::string(listLevel) == "1")
		{
			EXPECT_TRUE(log.Contains(std::string(15 - index.size(), ' ') + index)) << log.Text();
			EXPECT_TRUE(log.Contains(":       predicted\n")) << log.Text();
			EXPECT_FALSE(log.Contains("bytes")) << log.Text();
			continue;
		}
		char sizes[64];
		snprintf(sizes, sizeof(sizes), "(%5i / %5i bytes):       predicted",
				 static_cast<int>(ClientClassSize(player->GetClientClass())),
				 player->GetPredictionStorageSize() * 91);
		EXPECT_TRUE(log.Contains(sizes)) << log.Text();
		EXPECT_TRUE(log.Contains("notify 1 (2.0 s, 0.80 1.00 1.00):         totals: ")) << log.Text();
		EXPECT_TRUE(log.Contains(" KB)")) << log.Text();
	}
	SetVar("cl_predictionlist", "0");
	EXPECT_GT(ClientClassSize(player->GetClientClass()), sizeof(C_BaseEntity));
}

// A picture of the chase camera from above as its target walks up to the wall at x 300 on the
// y -600 lane while the observer turns 3 degrees a frame: build/bin/shots/chase_camera.png. The
// wall grey, the target white, the camera red, a grey line from the camera to the target every
// tenth frame. The camera backs off to 96 units and is pulled in where the wall is closer.
TEST(PlayerViewAndSounds, TheChaseCameraPathStopsAtTheWall)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	ClientGlobals saved = *g_engineGlobals;
	g_engineGlobals->frametime = 0.05f;
	C_BasePlayer* player = new C_BasePlayer;
	C_BasePlayer* target = MakeOtherPlayer(Vector(-100, -600, 0), QAngle());
	player->m_iObserverMode = 4;
	player->m_hObserverTarget = target->GetRefEHandle();
	std::vector<Vector> targetPath, cameraPath;
	for (int frame = 0; frame <= 130; ++frame)
	{
		// Looking back at the wall (yaw 180) as the target reaches it.
		player->SetEyeAngles(QAngle(0, 3.0f * static_cast<float>(frame) - 165.0f, 0));
		const float x = -100.0f + 3.0f * static_cast<float>(frame);
		target->SetAbsOrigin(Vector(x, -600, 0));
		targetPath.push_back(Vector(x, -600, 64));
		cameraPath.push_back(ComputeViewOf(player).eye);
	}
	float farthest = 0.0f, nearestLater = 96.0f;
	for (size_t i = 0; i < cameraPath.size(); ++i)
	{
		const float distance = (cameraPath[i] - targetPath[i]).Length();
		EXPECT_LE(cameraPath[i].x, 300.0f - 6.0f + 0.01f) << "the camera's box stays this side of the wall";
		EXPECT_LE(distance, 96.0f + 0.01f);
		farthest = std::max(farthest, distance);
		if (i >= 40) // grown to 96 by then
			nearestLater = std::min(nearestLater, distance);
	}
	EXPECT_NEAR(farthest, 96.0f, 0.01f) << "in the open it backs off all the way";
	EXPECT_LT(nearestLater, 40.0f) << "the wall pulls it in";

	// From above: world x -120..380 and y -700..-500, +y up.
	constexpr int kWide = 500, kTall = 200;
	auto px = [](float x) { return static_cast<int>(std::lround(x + 120.0f)); };
	auto py = [](float y) { return static_cast<int>(std::lround(-500.0f - y)); };
	CHostGui gui;
	gui.SetScreenSize(kWide, kTall);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	surface.SetDrawColor(120, 120, 120, 255);
	surface.FillRect(px(300), py(-500), px(316), py(-700));
	surface.SetDrawColor(90, 90, 90, 255);
	for (size_t i = 0; i < cameraPath.size(); i += 10)
		surface.DrawLine(px(cameraPath[i].x), py(cameraPath[i].y), px(targetPath[i].x), py(targetPath[i].y));
	surface.SetDrawColor(255, 255, 255, 255);
	for (const Vector& p : targetPath)
		surface.FillRect(px(p.x) - 1, py(p.y) - 3, px(p.x) + 2, py(p.y) - 1);
	surface.SetDrawColor(240, 60, 50, 255);
	for (const Vector& p : cameraPath)
		surface.FillRect(px(p.x) - 1, py(p.y) + 1, px(p.x) + 2, py(p.y) + 4);
	CGuiRaster picture(kWide, kTall);
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/chase_camera.png").c_str()));
	EXPECT_EQ(picture.Pixel(px(308), py(-650)), Color(120, 120, 120, 255)) << "the wall";

	*g_engineGlobals = saved;
	delete player;
	target->Release();
}

TEST(PlayerViewAndSounds, HullsDrawingAndTheWeaponInAnObservedPlayersHands)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	const int flags = player->m_fFlags;
	struct Hull
	{
		int observerMode;
		int flags;
		Vector mins, maxs;
	} hulls[] = {
		{0, 0x1, Vector(-16, -16, 0), Vector(16, 16, 72)},
		{0, 0x3, Vector(-16, -16, 0), Vector(16, 16, 36)},
		{4, 0x3, Vector(-10, -10, -10), Vector(10, 10, 10)},
	};
	for (const Hull& h : hulls)
	{
		player->m_iObserverMode = h.observerMode;
		player->m_fFlags = h.flags;
		EXPECT_EQ(player->GetPlayerMins(), h.mins) << h.observerMode << " " << h.flags;
		EXPECT_EQ(player->GetPlayerMaxs(), h.maxs) << h.observerMode << " " << h.flags;
	}
	player->m_fFlags = flags;

	// In first person the local player is drawn only from its death camera.
	struct Draw
	{
		bool thirdPerson;
		int observerMode;
		bool drawn;
	} draws[] = {{true, 0, true}, {false, 0, false}, {false, 1, true}, {false, 4, false}};
	for (const Draw& d : draws)
	{
		input->SetThirdPerson(d.thirdPerson);
		player->m_iObserverMode = d.observerMode;
		EXPECT_EQ(player->ShouldDraw(), d.drawn) << d.thirdPerson << " " << d.observerMode;
	}
	input->SetThirdPerson(true);

	// In another player's eyes the local player holds that player's weapon and cannot switch.
	auto* pistol = new CHolsterable("weapon_pistol");
	C_BasePlayer* other = MakeOtherPlayer(Vector(100, -800, 0), QAngle());
	other->m_hActiveWeapon = pistol->GetRefEHandle();
	player->m_hObserverTarget = other->GetRefEHandle();
	const CHandleBase own = player->m_hActiveWeapon;
	player->m_hActiveWeapon = CHandleBase();
	struct Held
	{
		int observerMode;
		C_BaseCombatWeapon* weapon;
		bool canSwitch;
	} held[] = {{3, pistol, false}, {4, nullptr, false}, {0, nullptr, true}};
	for (const Held& h : held)
	{
		player->m_iObserverMode = h.observerMode;
		EXPECT_EQ(player->GetActiveWeapon(), h.weapon) << h.observerMode;
		EXPECT_EQ(player->GetWeaponForSelection(), h.weapon) << h.observerMode;
		EXPECT_EQ(player->CanSwitchWeapons(), h.canSwitch) << h.observerMode;
	}
	player->m_hActiveWeapon = own;
	player->m_hObserverTarget = CHandleBase();
	other->Release();
	pistol->Release();
}

namespace
{
class CCountedSimulation : public C_BaseEntity
{
public:
	CCountedSimulation() { InitializeAsClientEntity(nullptr, 0); }
	void PhysicsSimulate() override { ++simulated; }
	int simulated = 0;
};
} // namespace

namespace
{
// Notes, at the end of each command it runs, the seed and a shared draw made with it.
class CSeedNotingPlayer : public C_BasePlayer
{
public:
	void PostThink() override
	{
		seeds.push_back(C_BaseEntity::GetPredictionRandomSeed());
		draws.push_back(SeededRandomInt("spread", 0, 1 << 30, 7));
		C_BasePlayer::PostThink();
	}
	std::vector<int> seeds, draws;
};
} // namespace

namespace
{
// A seat that notes what prediction asks of it and moves its rider a fixed step.
class CNotingSeat final : public C_BaseEntity, public IClientVehicle
{
public:
	CNotingSeat() { InitializeAsClientEntity(nullptr, 0); }
	IClientVehicle* GetClientVehicle() override { return this; }
	C_BasePlayer* PassengerForRole(int) override { return nullptr; }
	int RoleOfPassenger(C_BasePlayer*) override { return 0; }
	void SeatViewPosition(int, Vector*, QAngle*) override {}
	bool PassengerUsesOwnWeapons(int) override { return false; }
	void SetupMove(C_BasePlayer*, CUserCmd*, IMoveHelper* helper, PlayerMoveData*) override
	{
		steps.push_back("setup");
		helperGiven = helper;
	}
	void ProcessMovement(C_BasePlayer*, PlayerMoveData* move) override
	{
		steps.push_back("process");
		sprinting = move->m_bIsSprinting;
		move->m_vecAbsOrigin += Vector(5, 0, 0);
	}
	void FinishMove(C_BasePlayer*, CUserCmd*, PlayerMoveData*) override { steps.push_back("finish"); }
	void ItemPostFrame(C_BasePlayer*) override {}
	void SeatFieldOfView(float&) override {}
	void AdjustCommandView(int, CUserCmd*) override {}
	void DrawVehicleHud() override {}
	bool RunsItemPostFrame() override { return false; }
	C_BaseEntity* GetVehicleEntity() override { return this; }
	void GetClipPlanes(float&, float&) override {}
	int VehicleAmmoType() override { return -1; }
	int VehicleAmmoClip() override { return 0; }
	bool VehicleAmmoUsesClips() override { return false; }
	int VehicleAmmoCount() override { return 0; }
	std::vector<std::string> steps;
	IMoveHelper* helperGiven = nullptr;
	bool sprinting = false;
};

// A player whose suit runs the devices a test sets.
class CSuitedPlayer : public C_BasePlayer
{
public:
	int ActiveSuitDevices() const override { return devices; }
	int devices = 0;
};
} // namespace

TEST(PredictionThroughTheHost, ASeatedPlayerMovesAsItsVehicleSaysAndTheSuitsSprintReachesTheMovement)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	auto* player = new CSuitedPlayer;
	auto* seat = new CNotingSeat;
	player->m_hVehicle = seat->GetRefEHandle();
	player->m_vecNetworkOrigin = Vector(10, 20, 30);
	player->devices = 0x1;
	CUserCmd cmd;
	cmd.commandNumber = 5;
	cmd.forwardMove = 400.0f;
	prediction->RunCommand(player, &cmd, MoveHelper());
	EXPECT_EQ(seat->steps, (std::vector<std::string>{"setup", "process", "finish"}));
	EXPECT_EQ(seat->helperGiven, MoveHelper());
	EXPECT_TRUE(seat->sprinting) << "the suit's sprint device";
	EXPECT_TRUE((player->GetLocalOrigin() - Vector(15, 20, 30)).Length() < 0.01f)
		<< "the vehicle's movement, not the walking one";

	// Riding a turned parent, the absolute view turns with it.
	auto* ride = new CCountedSimulation;
	ride->SetAbsAngles(QAngle(0, 90, 0));
	player->m_hVehicle = CHandleBase();
	player->SetParent(ride);
	cmd.viewAngles = QAngle(0, 10, 0);
	PlayerMoveData move;
	prediction->SetupMove(player, &cmd, MoveHelper(), &move);
	EXPECT_NEAR(move.m_angAbsCmdView.y, 100.0f, 0.01f);
	EXPECT_NEAR(move.m_angView.y, 10.0f, 0.01f);
	player->SetParent(static_cast<C_BaseEntity*>(nullptr));
	ride->Release();
	seat->Release();
	player->Release();
}

TEST(PredictionThroughTheHost, ACommandRunsWithItsOwnRandomSeedAndClearsItAfter)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	auto* player = new CSeedNotingPlayer;
	CUserCmd first, second;
	first.commandNumber = 10;
	first.randomSeed = CommandRandomSeed(10);
	second.commandNumber = 11;
	second.randomSeed = CommandRandomSeed(11);
	for (CUserCmd* cmd : {&first, &second, &first})
		prediction->RunCommand(player, cmd, MoveHelper());
	EXPECT_EQ(C_BaseEntity::GetPredictionRandomSeed(), -1);
	ASSERT_EQ(player->seeds.size(), 3u);
	EXPECT_EQ(player->seeds[0], first.randomSeed);
	EXPECT_EQ(player->seeds[1], second.randomSeed);
	// Re-running a command draws what its first run drew, whatever ran between; the
	// server, seeding from the same command, draws it too.
	EXPECT_EQ(player->draws[2], player->draws[0]);
	EXPECT_NE(player->draws[1], player->draws[0]);
	RandomSeed(SharedRandomSeed(first.randomSeed, "spread", 7));
	EXPECT_EQ(player->draws[0], RandomInt(0, 1 << 30));
	delete player;
}

namespace
{
// Notes, each time the local player's command runs it, whether the run is the
// command's first and whether the effects interface holds effects back.
class CSuppressionNotingEntity : public C_BaseEntity
{
public:
	CSuppressionNotingEntity() { InitializeAsClientEntity(nullptr, 0); }
	void PhysicsSimulate() override
	{
		int rc = 0;
		auto* effects = static_cast<IEffects*>(CreateInterface(QV_VERSION_EFFECTS, &rc));
		runs.push_back({prediction->IsFirstTimePredicted(), effects && !effects->CanPredict()});
	}
	std::vector<std::pair<bool, bool>> runs; // first time, held back
};
} // namespace

TEST(PredictionThroughTheHost, EffectsOfACommandRunAgainAreHeldBack)
{
	PredictionLevel level(3);
	ASSERT_TRUE(level.Started());
	g_host->RunTicks(20);
	SetVar("cl_predict", "1");
	SetVar("cl_pred_optimize", "0"); // every frame predicts every held command again
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	auto* noting = new CSuppressionNotingEntity;
	noting->m_bIsPlayerSimulated = 1;
	player->AddToPlayerSimulationList(noting);
	g_host->RunTicks(40);
	player->RemoveFromPlayerSimulationList(noting);
	int firstRuns = 0, reruns = 0;
	for (const std::pair<bool, bool>& run : noting->runs)
	{
		(run.first ? firstRuns : reruns) += 1;
		EXPECT_NE(run.first, run.second) << "held back exactly when the command runs again";
	}
	EXPECT_GT(firstRuns, 0);
	EXPECT_GT(reruns, 0);
	int rc = 0;
	auto* effects = static_cast<IEffects*>(CreateInterface(QV_VERSION_EFFECTS, &rc));
	ASSERT_NE(effects, nullptr);
	EXPECT_TRUE(effects->CanPredict()) << "nothing held back between frames";
	noting->Release();
}

namespace
{
// A volume the player carries along, as a moving trigger: each command asks the player for
// a new touch pass and, while it reaches him, renews his touch with it.
class CReachingVolume : public C_BaseEntity
{
public:
	explicit CReachingVolume(C_BasePlayer* player) : m_player(player)
	{
		InitializeAsClientEntity(nullptr, 0);
		m_Collision.m_usSolidFlags |= SOLIDF_TRIGGER;
	}
	void PhysicsSimulate() override
	{
		m_player->SetCheckUntouch(true);
		if (reaches)
			m_player->PhysicsTouchPair(this, TraceResult());
	}
	void EndTouch(C_BaseEntity* other) override
	{
		if (other == m_player)
			++ends;
	}
	C_BasePlayer* m_player;
	bool reaches = true;
	int ends = 0;
};
} // namespace

TEST(PredictionThroughTheHost, ATouchTheCommandNoLongerRenewsEndsWithIt)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	g_host->RunTicks(20);
	SetVar("cl_predict", "1");
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	auto* volume = new CReachingVolume(player);
	volume->m_bIsPlayerSimulated = 1;
	player->AddToPlayerSimulationList(volume);
	g_host->RunTicks(10);
	EXPECT_TRUE(player->IsCurrentlyTouching());
	EXPECT_EQ(volume->ends, 0) << "renewed in every command";
	volume->reaches = false;
	g_host->RunTicks(2);
	EXPECT_EQ(volume->ends, 1) << "the first command that did not renew it ends it";
	EXPECT_FALSE(player->IsCurrentlyTouching());
	EXPECT_FALSE(player->NeedsUntouchCheck()) << "the check is done";
	player->RemoveFromPlayerSimulationList(volume);
	volume->Release();
}

namespace
{
// Notes, each time a command runs it, how many a filter with the prediction rules holds.
class CFilterNotingEntity : public C_BaseEntity
{
public:
	CFilterNotingEntity() { InitializeAsClientEntity(nullptr, 0); }
	void PhysicsSimulate() override
	{
		CPASFilter filter(GetAbsOrigin());
		filter.UsePredictionRules();
		runs.push_back({prediction->IsFirstTimePredicted(), filter.GetRecipientCount()});
	}
	std::vector<std::pair<bool, int>> runs; // first time, recipients
};
} // namespace

TEST(PredictionThroughTheHost, AFilterWithPredictionRulesHoldsNobodyWhileACommandRunsAgain)
{
	PredictionLevel level(3);
	ASSERT_TRUE(level.Started());
	g_host->RunTicks(20);
	SetVar("cl_predict", "1");
	SetVar("cl_pred_optimize", "0");
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	auto* noting = new CFilterNotingEntity;
	noting->m_bIsPlayerSimulated = 1;
	player->AddToPlayerSimulationList(noting);
	g_host->RunTicks(40);
	player->RemoveFromPlayerSimulationList(noting);
	int reruns = 0;
	for (const std::pair<bool, int>& run : noting->runs)
	{
		EXPECT_EQ(run.second, run.first ? 1 : 0);
		reruns += !run.first;
	}
	EXPECT_GT(reruns, 0);
	CPASFilter outside(Vector(0, 0, 0));
	outside.UsePredictionRules();
	EXPECT_FALSE(outside.IsUsingPredictionRules()) << "no prediction runs between frames";
	EXPECT_EQ(outside.GetRecipientCount(), 1);
	noting->Release();
}

TEST(PlayerViewAndSounds, EntitiesThePlayerSimulatesRunAfterItsThinkWhileTheyAreMarked)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	C_BasePlayer* player = new C_BasePlayer;
	auto* held = new CCountedSimulation;
	auto* dropped = new CCountedSimulation;
	auto* gone = new CCountedSimulation;
	for (CCountedSimulation* entity : {held, dropped, gone})
	{
		entity->m_bIsPlayerSimulated = 1;
		player->AddToPlayerSimulationList(entity);
	}
	player->AddToPlayerSimulationList(held); // once only
	EXPECT_EQ(player->NumPlayerSimulatedEntities(), 3);
	player->PostThink();
	EXPECT_EQ(held->simulated, 1);
	// No longer marked, or released: left out of the list at the next think.
	dropped->m_bIsPlayerSimulated = 0;
	gone->Release();
	player->PostThink();
	EXPECT_EQ(held->simulated, 2);
	EXPECT_EQ(dropped->simulated, 1);
	EXPECT_EQ(player->NumPlayerSimulatedEntities(), 1);
	player->RemoveFromPlayerSimulationList(held);
	EXPECT_EQ(player->NumPlayerSimulatedEntities(), 0);
	delete player;
	held->Release();
	dropped->Release();
}

TEST(PlayerViewAndSounds, AnArrivingEntityTheLocalPlayerSimulatesJoinsItsListUntilItGoes)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	const int before = player->NumPlayerSimulatedEntities();
	// As the server sends them: marked player-simulated, one owned by the local player, one by nobody.
	auto* owned = new CCountedSimulation;
	auto* unowned = new CCountedSimulation;
	for (CCountedSimulation* entity : {owned, unowned})
		entity->m_bIsPlayerSimulated = 1;
	owned->m_hOwnerEntity = player->GetRefEHandle();
	owned->PostDataUpdate(UPDATE_KIND_CREATED);
	unowned->PostDataUpdate(UPDATE_KIND_CREATED);
	EXPECT_EQ(player->NumPlayerSimulatedEntities(), before + 1) << "only the one the local player owns";
	owned->PostDataUpdate(UPDATE_KIND_CHANGED);
	EXPECT_EQ(player->NumPlayerSimulatedEntities(), before + 1) << "listed once";
	owned->Release();
	EXPECT_EQ(player->NumPlayerSimulatedEntities(), before) << "gone from the list with the entity";
	unowned->Release();
}

TEST(PredictionThroughTheHost, AWatchedFieldIsLoggedWithTheTickItRunsAt)
{
	PredictionLevel level(2);
	ASSERT_TRUE(level.Started());
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	g_host->RunTicks(20);
	SetVar("pwatchent", std::to_string(player->entindex()).c_str());
	SetVar("pwatchvar", "m_nTickBase");
	qv::LogCapture log;
	g_host->RunTicks(4);
	SetVar("pwatchent", "-1");
	SetVar("pwatchvar", "");
	// "TICK CLASS m_nTickBase : VALUE", the tick being the one the transfer belongs to.
	int lines = 0;
	std::istringstream text(log.Text());
	for (std::string line; std::getline(text, line);)
	{
		if (line.find(" m_nTickBase : ") == std::string::npos)
			continue;
		++lines;
		EXPECT_GT(std::atoi(line.c_str()), 0) << line;
	}
	EXPECT_GT(lines, 0) << log.Text();
}

// The server's side of a beam a command predicted, as the host carries it: the server makes
// no predicted beams in this game, so the test sends the entity's arrival with the command's id.
ServerClass::ServerClass(const char* networkName, SendTable* table)
	: m_pNetworkName(networkName), m_pTable(table), m_pNext(nullptr), m_ClassID(0), m_InstanceBaselineIndex(0)
{
}

namespace
{
// Runs Make once, the first time the next command of the local player runs.
class CFirstRunMaker : public C_BaseEntity
{
public:
	CFirstRunMaker() { InitializeAsClientEntity(nullptr, 0); }
	void PhysicsSimulate() override
	{
		if (!armed || !prediction->IsFirstTimePredicted())
			return;
		armed = false;
		Make(C_BasePlayer::GetLocalPlayer());
	}
	virtual void Make(C_BasePlayer* player) = 0;
	bool armed = true;
};

// One tick with the maker among the entities the player simulates; the caller releases it.
void RunTickWithMaker(C_BasePlayer* player, CFirstRunMaker* maker)
{
	maker->m_bIsPlayerSimulated = 1;
	player->AddToPlayerSimulationList(maker);
	g_host->RunTicks(1);
	player->RemoveFromPlayerSimulationList(maker);
}

// Makes one predicted beam.
class CPredictedBeamMaker final : public CFirstRunMaker
{
public:
	void Make(C_BasePlayer* player) override
	{
		beam = C_Beam::BeamCreatePredictable("prediction_host_test.cpp", 7, false, nullptr, 2.0f, player);
		command = player->GetCurrentCommand() ? player->GetCurrentCommand()->commandNumber : 0;
	}
	C_Beam* beam = nullptr;
	int command = 0;
};

// The server's beam as the next packet brings it: one property, the predictable id.
class CServerBeamArrival
{
public:
	CServerBeamArrival()
	{
		m_idProp.m_Type = DPT_Int;
		m_idProp.m_nBits = 32;
		m_idProp.m_Flags = PROPF_UNSIGNED;
	}
	void Enter(int index, uint32_t predictableId)
	{
		const uint32_t words[3] = {predictableId, 0, 0};
		g_host->EntityUpdates().EnterEntity(index, 1, &m_class, &m_paths, &m_props);
		g_host->EntityUpdates().ChangedProperty(index, 0, m_idProp, words, std::string());
	}
	void Delete(int index) { g_host->EntityUpdates().LeaveEntity(index, true); }

private:
	ServerClass m_class{"CBeam", nullptr};
	SendProp m_idProp;
	std::vector<std::string> m_paths{"beampredictable_id.m_PredictableID"};
	std::vector<const SendProp*> m_props{&m_idProp};
};

bool Acknowledged(int predictableId) { return (predictableId & 0x1) != 0; }
} // namespace

TEST(PredictionThroughTheHost, APredictedEntityGoesWhenTheServersCopyArrivesOrALaterPacketComes)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	g_host->RunTicks(20);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	constexpr int kServerIndex = 1900;
	CServerBeamArrival server;
	struct Case
	{
		const char* name;
		bool serverSends;
		bool copyBeingRemoved; // the predicted beam is on its way out when the server's arrives
		bool keptThroughArrival;
	} cases[] = {
		// Never confirmed: dropped once its command is acknowledged, and said so.
		{"no server copy", false, false, false},
		// The server's copy takes over at once.
		{"hand-over", true, false, false},
		// The server's beam keeps a copy on its way out: dormant for the rest of the packet's
		// frames, dropped with the next packet.
		{"kept a packet", true, true, true},
	};
	SetVar("cl_showerror", "1");
	for (const Case& c : cases)
	{
		auto* maker = new CPredictedBeamMaker;
		{
			qv::LogCapture quiet;
			RunTickWithMaker(player, maker);
		}
		C_Beam* copy = maker->beam;
		const int command = maker->command;
		maker->Release();
		ASSERT_NE(copy, nullptr) << c.name;
		ASSERT_TRUE(copy->IsClientCreated()) << c.name;
		// The player that made it simulates it, and owns it.
		EXPECT_TRUE(copy->m_bIsPlayerSimulated) << c.name;
		EXPECT_EQ(g_EntityList.GetBaseEntityFromHandle(copy->m_hPlayerSimulationOwner), player) << c.name;
		EXPECT_EQ(g_EntityList.GetBaseEntityFromHandle(copy->GetOwnerEntityHandle()), player) << c.name;
		const int id = copy->m_PredictableID;
		EXPECT_FALSE(Acknowledged(id)) << c.name;
		EXPECT_EQ(C_BaseEntity::FindPredictedByID(static_cast<uint32_t>(id)), copy) << c.name;
		if (c.copyBeingRemoved)
			copy->AddEFlags(EFLAG_KILLME);
		if (c.serverSends)
			server.Enter(kServerIndex, static_cast<uint32_t>(id));

		qv::LogCapture log;
		g_host->RunTicks(1);
		ASSERT_GE(g_host->Clients().LastQueuedCommandRun(1), command) << c.name << ": acknowledged";
		C_BaseEntity* arrived = g_EntityList.GetBaseEntity(kServerIndex);
		if (c.serverSends)
		{
			ASSERT_NE(arrived, nullptr) << c.name;
			EXPECT_TRUE(Acknowledged(arrived->m_PredictableID)) << c.name;
		}
		EXPECT_EQ(log.Contains("Removing unack'ed predicted entity:  C_Beam created prediction_host_test.cpp(7)"),
				  !c.serverSends)
			<< c.name << "\n"
			<< log.Text().substr(0, 2000);
		C_BaseEntity* kept = C_BaseEntity::FindPredictedByID(static_cast<uint32_t>(id));
		EXPECT_EQ(kept != nullptr, c.keptThroughArrival) << c.name;
		if (kept)
		{
			EXPECT_TRUE(Acknowledged(kept->m_PredictableID)) << c.name;
			EXPECT_TRUE(arrived->IsMarkedForDeletion()) << c.name << ": the server's beam goes with it";
			g_host->RunTicks(1);
			EXPECT_EQ(C_BaseEntity::FindPredictedByID(static_cast<uint32_t>(id)), nullptr)
				<< c.name << ": dropped with the next packet";
		}
		EXPECT_EQ(predictables()->CountPredictables(), 1) << c.name << ": only the local player is left";
		if (c.serverSends)
		{
			server.Delete(kServerIndex);
			g_host->RunTicks(1);
			EXPECT_EQ(g_EntityList.GetBaseEntity(kServerIndex), nullptr) << c.name;
		}
	}
}

namespace
{
// Asks for a predicted entity of a class the class map does not hold.
class CUnknownClassMaker final : public CFirstRunMaker
{
public:
	void Make(C_BasePlayer*) override
	{
		made = CreatePredictedEntity("qv_no_such_predicted_class", "prediction_host_test.cpp", 9, false);
	}
	C_BaseEntity* made = nullptr;
};
} // namespace

TEST(PredictionThroughTheHost, APredictedEntityOfAClassWithoutFactoryIsReportedOnceAndNotMade)
{
	PredictionLevel level(0);
	ASSERT_TRUE(level.Started());
	g_host->RunTicks(20);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	const int predictablesBefore = predictables()->CountPredictables();
	auto* maker = new CUnknownClassMaker;
	qv::LogCapture log;
	RunTickWithMaker(player, maker);
	EXPECT_FALSE(maker->armed) << "the command ran";
	EXPECT_EQ(maker->made, nullptr);
	maker->Release();
	const std::string warning = "Can't find factory for entity: qv_no_such_predicted_class\n";
	const std::string& text = log.Text();
	const size_t first = text.find(warning);
	ASSERT_NE(first, std::string::npos) << text.substr(0, 2000);
	EXPECT_EQ(text.find(warning, first + 1), std::string::npos) << "said once";
	EXPECT_EQ(predictables()->CountPredictables(), predictablesBefore);
}
