// Prediction against the server's player, through the host: client 1 walks
// movement_demo by joystick (maps/movement_demo.input) with its packets held
// back, and the client's predicted player must agree with every acknowledgement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "client/entry/predictablelist.h"
#include "client/player/c_baseplayer.h"
#include "client/player/prediction.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/quenlib/commandline.h"
#include "platform/testing/qv_testing.h"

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
