// The game layer's files and event state in the client under the host: the
// level steps move the listeners, the server's events reach the score system
// and the event holder, and a level's end resets them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "client/entry/client_host_test_util.h"
#include "client/game_layer/qv_dialogpanel.h"
#include "client/game_layer/qv_eventholder.h"
#include "client/game_layer/qv_gamelayerstartup.h"
#include "client/game_layer/qv_listenermanager.h"
#include "client/game_layer/qv_scoresystem.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/player/input.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/host_console.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
void FireServerEvent(const char* name, const char* key, const char* value, int type = 0)
{
	CHostGameEventManager& events = ClientTestHost().GameEvents();
	IGameEvent* event = events.CreateEvent(name, true);
	ASSERT_NE(event, nullptr) << name;
	event->SetString(key, value);
	if (type)
		event->SetInt("scoreType", type);
	events.FireEvent(event, false);
}

TEST(GameLayerLevels, ListenersMoveWithTheLevelsAndAnEndResetsTheLevelsState)
{
	ClientTestHost();
	QVScoreSystem* score = QVGameLayerStartup::ScoreSystem();
	ASSERT_NE(score, nullptr) << "made with the client's global panels";
	ASSERT_NE(GetUIController()->Get(), nullptr);
	QVDialogueTreeCache& trees = GetUIController()->Get()->Dialogue()->Trees();
	CHostGameEventManager& events = ClientTestHost().GameEvents();
	SetDeveloperLevel(1);
	for (int level = 0; level < 2; ++level)
	{
		qv::LogCapture log;
		{
			ASSERT_TRUE(ClientTestHost().StartLevel("office1")) << ClientTestHost().LastError();
			EXPECT_TRUE(log.Contains("LMANAGER:  Reinitting all cross level listeners for level start\n"));
			EXPECT_TRUE(events.FindListener(score, "QV_ScoreEvent"));
			EXPECT_TRUE(events.FindListener(GetEventHolder(), "QV_BoolEvent"));
			EXPECT_EQ(score->GetReportText(), "Score:\n\n") << "level " << level << " starts clean";
			EXPECT_FALSE(GetEventHolder()->HasEvent("lobbydoor"));

			FireServerEvent("QV_ScoreEvent", "scoreString", "office1.txt", 5);
			FireServerEvent("QV_BoolEvent", "eventName", "LobbyDoor");
			FireServerEvent("QV_ScoreEvent", "scoreString", "Meet the boss", 3);
			EXPECT_EQ(score->GetReportText(), "Score:\n\nStealth:\n  500/500\n\n"
											  "Mission:\n  50/300\n\n  Meet the boss......50\n\n\n");
			EXPECT_TRUE(GetEventHolder()->HasEvent("LOBBYDOOR"));
			trees.LoadNewTree("Receptionist.txt");
			EXPECT_NE(trees.FindTree("Receptionist.txt"), nullptr);
			EXPECT_EQ(log.Warnings(), "");
			ClientTestHost().EndLevel();
		}
		EXPECT_TRUE(log.Contains("LMANAGER:  Removing all listeners for level end\n"));
		EXPECT_TRUE(log.Contains("SCORESYS:  Removing Listener for QV_ScoreEvent, cross level = true\n"));
		EXPECT_FALSE(events.FindListener(score, "QV_ScoreEvent"));
		EXPECT_EQ(score->GetReportText(), "Score:\n\n");
		EXPECT_FALSE(GetEventHolder()->HasEvent("lobbydoor"));
		EXPECT_EQ(trees.TreeCount(), 0u);
	}
	SetDeveloperLevel(0);
}

static std::string CameraFileText(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream bytes;
	bytes << in.rdbuf();
	return bytes.str();
}

TEST(GameLayerLevels, ALevelLoadsItsCameraFileAndItsEndSavesAReplacedCamera)
{
	ClientTestHost();
	// The host's write folder comes before the game folder.
	const std::string written = qv::OwnBinDir() + "/mod/maps/office1_cameraInfo.binary";
	const std::string sample = qv::ReadSourceFile("game/maps/gamelayer_bridges_cameraInfo.binary");
	ASSERT_FALSE(sample.empty());
	ASSERT_EQ(system(("mkdir -p '" + qv::OwnBinDir() + "/mod/maps'").c_str()), 0);
	FILE* file = fopen(written.c_str(), "wb");
	ASSERT_NE(file, nullptr);
	fwrite(sample.data(), 1, sample.size(), file);
	fclose(file);

	QVCameraInfo& cameras = input->GetCameraInfo();
	{
		qv::LogCapture log;
		ASSERT_TRUE(ClientTestHost().StartLevel("office1"));
		EXPECT_TRUE(log.Contains("CAMERA: Loading Camera Info"));
		ASSERT_EQ(cameras.Cameras().size(), 4u);
		QVCameraRecord fixed = cameras.GetCamera(0);
		fixed.fov = 90;
		cameras.ReplaceCamera(fixed);
		HostConsole().AddText("qv_saveCameraInfo\n");
		HostConsole().Execute();
		EXPECT_NE(CameraFileText(written), sample) << "saved by the console command";
		EXPECT_TRUE(cameras.IsChanged()) << "a save leaves the flag set: later cameras are saved again";
		fixed.position = Vector(1, 2, 3);
		cameras.ReplaceCamera(fixed);
		ClientTestHost().EndLevel();
		EXPECT_EQ(log.Warnings(), "");
	}
	{
		qv::LogCapture log;
		ASSERT_TRUE(ClientTestHost().StartLevel("office1"));
		EXPECT_EQ(cameras.GetCamera(0).position, Vector(1, 2, 3)) << "saved at the level's end";
		EXPECT_EQ(cameras.GetCamera(0).fov, 90);
		ClientTestHost().EndLevel();
	}
	unlink(written.c_str());
	{
		qv::LogCapture log;
		ASSERT_TRUE(ClientTestHost().StartLevel("office1"));
		EXPECT_FALSE(log.Contains("CAMERA:")) << "no camera file, nothing said";
		EXPECT_TRUE(cameras.Cameras().empty());
		ClientTestHost().EndLevel();
	}
}
// End to end with the server's bridges: the sample map's chain sends the score
// trigger's events, and the client's score system reads them.
TEST(GameLayerBridges, TheServersScoreTriggerLoadsTheFileAndAppliesScores)
{
	ClientTestHost();
	QVScoreSystem* score = QVGameLayerStartup::ScoreSystem();
	ASSERT_NE(score, nullptr);
	SetDeveloperLevel(1);
	for (int level = 0; level < 2; ++level)
	{
		qv::LogCapture log;
		ASSERT_TRUE(ClientTestHost().StartLevel("gamelayer_bridges")) << ClientTestHost().LastError();
		EXPECT_TRUE(log.Contains("LMANAGER:  Reinitting all cross level listeners for level start\n"));
		EXPECT_TRUE(log.Contains("CAMERA: Loading Camera Info"));
		EXPECT_EQ(input->GetCameraInfo().Cameras().size(), 4u);
		EXPECT_EQ(score->GetReportText(), "Score:\n\n") << "level " << level << " starts clean";
		EXPECT_FALSE(GetEventHolder()->HasEvent("ClickWindow"));

		HostConsole().AddText("cmd ent_fire start FireUser1\n");
		HostConsole().Execute();
		ClientTestHost().RunTicks(2);
		EXPECT_EQ(score->GetReportText(), "Score:\n\n"
										  "Stealth:\n  500/500\n\n"
										  "Time:\n  300/300......95 seconds\n\n"
										  "Minigames:\n  7/30\n\n  Darts......7/20\n\n\n");
		EXPECT_TRUE(GetEventHolder()->HasEvent("clickwindow"));
		// The bridges whose client panels are still to come say nobody hears them; the score file loads quietly.
		EXPECT_EQ(log.Warnings().find("SCORESYS"), std::string::npos) << log.Warnings();
		EXPECT_EQ(log.Warnings().find("CAMERA"), std::string::npos) << log.Warnings();
		ClientTestHost().EndLevel();
		EXPECT_EQ(score->GetReportText(), "Score:\n\n");
		EXPECT_FALSE(GetEventHolder()->HasEvent("clickwindow"));
	}
	SetDeveloperLevel(0);
}
} // namespace
