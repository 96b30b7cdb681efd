// The sample map of the game layer's bridges through server.so, as the engine runs
// it: the map's chain sends every bridge's event, and the client's events, fired
// with "host_fireevent", reach the outputs of the entities they name and no others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
using Lines = std::vector<std::string>;

// What "+cmd ent_fire start FireUser1" sends, in order.
const Lines kChainEvents = {
	"QV_NPCClicked dialogFile=Receptionist.txt",
	"QV_BoolEvent eventName=ClickWindow",
	"QV_AddTaskEntry TaskName=task_copier TaskText=Fix the copier on the first floor",
	"QV_HideHUD",
	"QV_SetTextMessage MessageText=The copier is jammed again. LifeSpan=4.5 Centered=1",
	"QV_ScoreEvent scoreType=5 scoreString=office1.txt",
	"QV_ScoreEvent scoreType=2 scoreNum=95",
	"QV_ScoreEvent scoreType=4 scoreString=darts scoreNum=7",
	"QV_DartMiniGameEvent TriggerName=darts_trigger OriginX=128 OriginY=-64 OriginZ=72 AnglesY=90 AnglesP=10 "
	"AnglesR=0 RangeY=30 RangeP=15 RangeR=0 FOV=75 GoalScoreMin=3 GoalScoreMax=5 Limit=10 TempViewOriginX=120 "
	"TempViewOriginY=-40 TempViewOriginZ=64 TempViewAngleY=80 TempViewAngleP=5 TempViewAngleR=0 TempViewFOV=60",
	"QV_ComputerBootUpEvent",
};

class BridgesMapTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		HostOptions options;
		options.binDir = qv::OwnBinDir();
		options.gameDir = qv::SourceDir() + "/game";
		options.serverOnly = true; // the host's observer stands for the client
		options.observeEvents = true;
		qv::LogCapture quiet;
		ASSERT_TRUE(m_host.Load(options) && m_host.StartGame() && m_host.StartLevel("gamelayer_bridges"))
			<< m_host.LastError();
		m_host.Clients().Connect(1, "Player");
		Console("developer 2");
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		m_host.Shutdown();
	}
	void Console(const std::string& line)
	{
		HostConsole().AddText((line + "\n").c_str());
		HostConsole().Execute();
	}
	// The game layer's events fired since the last call.
	Lines Fired()
	{
		Lines fired;
		for (const std::string& line : m_host.GameEvents().m_firedLog)
			if (line.rfind("QV_", 0) == 0)
				fired.push_back(line);
		m_host.GameEvents().m_firedLog.clear();
		return fired;
	}
	// The outputs the log shows, as "caller -> target,input".
	static Lines Outputs(const std::string& log)
	{
		Lines outputs;
		const std::string mark = "output: (";
		for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
		{
			size_t end = log.find('\n', at);
			std::string line = log.substr(at + mark.size(), end - at - mark.size());
			// "(class,name) -> (target,input)"
			size_t comma = line.find(',');
			size_t arrow = line.find(") -> (");
			outputs.push_back(line.substr(comma + 1, arrow - comma - 1) + " -> " +
							  line.substr(arrow + 6, line.size() - arrow - 7));
		}
		return outputs;
	}

	CQvHost m_host;
};
} // namespace

TEST_F(BridgesMapTest, TheChainSendsEveryBridgesEventInOrder)
{
	m_host.GameEvents().m_firedLog.clear();
	qv::LogCapture log;
	Console("cmd ent_fire start FireUser1");
	m_host.RunTicks(2);
	EXPECT_EQ(Fired(), kChainEvents);
	EXPECT_EQ(log.Warnings(), "");
}

TEST_F(BridgesMapTest, ClientEventsFireTheOutputsOfTheEntitiesTheyNameOnly)
{
	struct
	{
		const char* command;
		Lines outputs;
	} rows[] = {
		{"host_fireevent QV_DialogEventOut eventID Copier_Fixed",
		 {"copier_talk_loud -> copier_done,FireUser2", "copier_talk -> copier_done,FireUser1"}},
		{"host_fireevent QV_DialogEventOut eventID nobody", {}},
		{"host_fireevent QV_EndMinigame TriggerName darts_trigger ExitCode 2",
		 {"darts_trigger -> darts_won,FireUser1"}},
		{"host_fireevent QV_EndMinigame TriggerName GOLF_TRIGGER ExitCode 3", {"golf_trigger -> golf_lost,FireUser1"}},
		{"host_fireevent QV_EndMinigame TriggerName golf_trigger", {"golf_trigger -> golf_left,FireUser1"}},
		{"host_fireevent QV_EndMinigame TriggerName darts_trigger ExitCode 4", {}},
		{"host_fireevent QV_CheckEmail", {"computer -> mail_read,FireUser1"}},
		{"host_fireevent QV_DecryptEmail", {"computer -> mail_decrypted,FireUser1"}},
	};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(row.command);
		qv::LogCapture log;
		Console(row.command);
		EXPECT_EQ(Outputs(log.Text()), Lines{}) << "fired in the next tick, as the client's would be";
		m_host.RunTicks(1);
		Lines outputs = Outputs(log.Text());
		std::sort(outputs.begin(), outputs.end());
		Lines expected = row.outputs;
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(outputs, expected);
		EXPECT_EQ(log.Warnings(), "");
	}
}

TEST_F(BridgesMapTest, HostFireEventRefusesWhatItCannotFire)
{
	qv::LogCapture log;
	Console("host_fireevent QV_NoSuchEvent");
	Console("host_fireevent QV_EndMinigame TriggerName");
	Console("host_fireevent");
	m_host.RunTicks(1);
	EXPECT_EQ(log.Warnings(), "host_fireevent: no declaration file declares the event \"QV_NoSuchEvent\"\n"
							  "usage: host_fireevent NAME [KEY VALUE]...\n"
							  "usage: host_fireevent NAME [KEY VALUE]...\n");
	EXPECT_EQ(Fired(), Lines{});
}

// The README's sample, as a person runs it.
TEST(BridgesSample, PrintsTheBridgesEventsThenTheWinOutput)
{
	const std::string out = qv::BinaryDir() + "/gamelayer_bridges_sample.txt";
	const std::string command = "cd " + qv::SourceDir() + " && " + qv::BinaryDir() +
								"/bin/qvhost --map gamelayer_bridges --ticks 100 --events +developer 2 "
								"+cmd ent_fire start FireUser1 +host_fireevent QV_EndMinigame TriggerName darts_trigger "
								"ExitCode 2 > " +
								out + " 2>&1";
	ASSERT_EQ(system(command.c_str()), 0);
	FILE* file = fopen(out.c_str(), "r");
	ASSERT_NE(file, nullptr);
	Lines order;
	char line[4096];
	while (fgets(line, sizeof(line), file))
	{
		std::string text(line);
		if (text.rfind("event QV_", 0) == 0)
			order.push_back(text.substr(6, text.size() - 7));
		else if (text.find("output: (QV_MinigameTrigger,darts_trigger)") != std::string::npos)
			order.push_back(text.substr(0, text.size() - 1));
	}
	fclose(file);
	Lines expected = kChainEvents;
	// The client's conversation window opens the receptionist's file and asks for her greeting twice.
	expected.insert(expected.begin() + 1, 2, "QV_SpeakDialog speaker=Receptionist chorFile=scenes/office/receptionist_greet.vcd");
	// The client's darts game, started by the chain, is left as soon as the computer's boot takes the
	// input over, and says so; the chain's own end of the game follows.
	expected.push_back("QV_EndMinigame TriggerName=darts_trigger");
	expected.push_back("output: (QV_MinigameTrigger,darts_trigger) -> (darts_left,FireUser1)");
	expected.push_back("QV_EndMinigame TriggerName=darts_trigger ExitCode=2");
	expected.push_back("output: (QV_MinigameTrigger,darts_trigger) -> (darts_won,FireUser1)");
	EXPECT_EQ(order, expected);
}
