/*
 * Tests the score system against the sample score file and short rule texts, with in-process host
 * versions of the event manager and file system. The fixture sets those up behind the global
 * pointers, builds a fresh score system for each test and gathers its log text in g_log. Load puts
 * rules in directly, while Fire sends a real "QV_ScoreEvent" so that the listener path is covered
 * too. Messages sent through Warning are captured separately with qv::LogCapture.
 */
#include "client/game_layer/qv_scoresystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_gamelayerstartup.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_gameevents.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Shared by all tests because the log output is a plain function pointer with no room for an
// object. SetUp empties it, and tests clear it again before the step they examine.
std::string g_log;
void Collect(const char* text) { g_log += text; }

// The two globals point at members of this fixture, so they are set before the score system is
// built and cleared before the members go away.
class ScoreSystem : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Describes the event and its three keys to the manager, which later has to create it by
		// name.
		m_events.LoadEventsFromText("test.res", "\"test\" { \"QV_ScoreEvent\" { \"scoreType\" \"long\" "
												"\"scoreString\" \"string\" \"scoreNum\" \"long\" } }");
		gameeventmanager = &m_events;
		m_files.AddSearchPath((qv::SourceDir() + "/game").c_str(), "GAME");
		filesystem = &m_files;
		QVGameLayerStartup::Init();
		// Built after the globals are in place, because the constructor already registers with the
		// listener manager.
		m_score = std::make_unique<QVScoreSystem>();
		m_score->SetLogOutput(&Collect);
		g_log.clear();
	}
	void TearDown() override
	{
		// The score system goes first, while the event manager and file system it was built with
		// are still set.
		m_score.reset();
		QVTextFileParser::SetFileReader(nullptr);
		filesystem = nullptr;
		gameeventmanager = nullptr;
	}

	void Load(const std::string& text)
	{
		// LoadScoreText adds to the rules already held, so without this a second Load in one test
		// would mix two levels.
		m_score->Reset();
		ASSERT_TRUE(m_score->LoadScoreText(text, "test.txt"));
	}

	// Takes the same values the event carries: type 1 to 4 applies a score and 5 loads a file.
	// Text and number may be left out for types that ignore them.
	void Fire(int type, const char* text = "", int number = 0)
	{
		IGameEvent* event = m_events.CreateEvent("QV_ScoreEvent", true);
		ASSERT_NE(event, nullptr);
		event->SetInt("scoreType", type);
		event->SetString("scoreString", text);
		event->SetInt("scoreNum", number);
		m_events.FireEventClientSide(event);
	}

	QVScoreSystem& S() { return *m_score; }

	CHostGameEventManager m_events;
	CHostFileSystem m_files;
	std::unique_ptr<QVScoreSystem> m_score;
};

// Runs a whole level: load, one score of each kind, refusals, then a second load.
TEST_F(ScoreSystem, TheSampleFileThroughTheScoreEvents)
{
	qv::LogCapture log;
	Fire(5, "office1.txt");
	EXPECT_EQ(log.Warnings(), "");
	EXPECT_EQ(g_log, "");
	EXPECT_EQ(S().GetMaxScore(1), 500);
	EXPECT_EQ(S().StealthPenalty(), 50);
	ASSERT_EQ(S().LevelTimes().size(), 3u);
	// 270 seconds is the bound written as 4:30, and sorting puts the shortest first.
	EXPECT_EQ(S().LevelTimes()[0].seconds, 270.0f);
	EXPECT_EQ(S().GetMaxScore(2), 300);
	EXPECT_EQ(S().GetMaxScore(3), 300);
	EXPECT_EQ(S().GetMaxScore(4), 30);
	// 500 + 300 + 300 + 30.
	EXPECT_EQ(S().GetTotalMaxScore(), 1130);
	EXPECT_EQ(S().Missions().count("empty the bins"), 1u) << "quoted names keep their spaces";

	Fire(1);
	// 300 seconds is past the 270 bound, so the second bracket's 200 applies.
	Fire(2, "", 300);
	// The case differs from the file on purpose; the report below prints the file's spelling.
	Fire(3, "FETCH THE COFFEE");
	Fire(3, "meet the boss");
	Fire(4, "darts", 15);
	EXPECT_EQ(log.Warnings(), "");
	// 500 less one penalty of 50, the second time bracket, missions of 100 and 50, and the darts
	// result.
	EXPECT_EQ(S().GetTotalScore(), 450 + 200 + 150 + 15);
	EXPECT_EQ(S().GetReportText(), "Score:\n\n"
								   "Stealth:\n  450/500\n\n"
								   "Time:\n  200/300......300 seconds\n\n"
								   "Mission:\n  150/300\n\n  Fetch the coffee......100\n  Meet the boss......50\n\n\n"
								   "Minigames:\n  15/30\n\n  Darts......15/20\n\n\n");

	// Refusals, each with its warning and nothing changed.
	Fire(2, "", 10);
	// The mission was applied above, so its stored score is now negative and is refused.
	Fire(3, "Fetch the coffee");
	Fire(4, "Trash", 11);
	Fire(9);
	EXPECT_EQ(log.Warnings(), "SCORESYS:  Failed applying time score, value: 10\n"
							  "SCORESYS:  Failed applying mission completion, value: Fetch the coffee\n"
							  "SCORESYS:  Failed applying minigame score, string: Trash, value: 11\n"
							  "SCORESYS:  Invalid score type provided, type: 9");
	EXPECT_EQ(S().GetTotalScore(), 815);

	// Loading again starts from a reset.
	Fire(5, "office1.txt");
	EXPECT_EQ(S().GetTotalScore(), 500);
	// Only stealth shows, since it starts full while the other three categories are back at 0.
	EXPECT_EQ(S().GetReportText(), "Score:\n\nStealth:\n  500/500\n\n");
}

// Sits on and beside each bound: 269.5 seconds still earns 300, while exactly 270 falls into the
// next bracket and earns 200. Anything from 900 up keeps the last score.
TEST_F(ScoreSystem, TimeBracketsAreExclusiveAndTheLastCatchesTheRest)
{
	struct Case
	{
		float seconds;
		int32_t score;
	} cases[] = {{0, 300}, {269.5f, 300}, {270, 200}, {479, 200}, {480, 100}, {899, 100}, {900, 100}, {1e9f, 100}};
	for (const Case& c : cases)
	{
		// A level accepts one time score, so every case needs a fresh load. The entries are out of
		// order to prove the sorting.
		Load("<LevelTimes>-15:00:100-4:30:300-8:00:200");
		EXPECT_TRUE(S().ApplyTimeScore(c.seconds)) << c.seconds;
		EXPECT_EQ(S().GetCurrScore(2), c.score) << c.seconds;
		EXPECT_FALSE(S().ApplyTimeScore(c.seconds));
		EXPECT_EQ(S().GetCurrScore(2), c.score) << "one time score per level";
	}
	EXPECT_NE(g_log.find("Attempting to apply a time score when one is already applied\n"), std::string::npos);

	// Equal times keep their order of registration; the fastest gives the maximum.
	Load("<L>-1:00:5-1:00:7-0:30:9");
	// The 0:30 entry is last in the text but sorts to the front, and the front entry sets the
	// maximum.
	EXPECT_EQ(S().GetMaxScore(2), 9);
	ASSERT_TRUE(S().ApplyTimeScore(45));
	// 45 seconds passes the 30 second bound and meets two bounds of 60; the one written first,
	// worth 5, wins.
	EXPECT_EQ(S().GetCurrScore(2), 5);

	Load("<Stealth>:10:1");
	g_log.clear();
	// Without any registered time the call must be refused before a bracket is looked up.
	EXPECT_FALSE(S().ApplyTimeScore(5));
	EXPECT_EQ(g_log, "Attempting to apply a time score when no times have been registered");
	EXPECT_EQ(S().GetReportText().find("Time:"), std::string::npos);
}

TEST_F(ScoreSystem, MissionsAndMinigamesByNameWithoutCase)
{
	// The second "alpha" ends the missions section, so "Never" is not read. The second "DARTS" is
	// only logged, so "Golf" still is.
	Load("<Missions>-\"Alpha\",10-\"Zero\",0-\"alpha\",99-\"Never\",1"
		 "<Minigames>-\"Darts\",20-\"DARTS\",5-\"Golf\",30");
	EXPECT_EQ(g_log, "Attempting to add a mission that already exists\nFailed to register a mission\n"
					 "Attempting to add a minigame that already exists\n");
	EXPECT_EQ(S().Missions().size(), 2u) << "a duplicate ends the missions section";
	EXPECT_EQ(S().GetMaxScore(3), 10);
	// 20 + 5 + 30.
	EXPECT_EQ(S().GetMaxScore(4), 55) << "both maxima of a repeated minigame count";

	g_log.clear();
	EXPECT_TRUE(S().ApplyMissionScore("ALPHA"));
	EXPECT_FALSE(S().ApplyMissionScore("alpha"));
	// A mission worth 0 gets the same refusal as one already applied.
	EXPECT_FALSE(S().ApplyMissionScore("Zero"));
	EXPECT_FALSE(S().ApplyMissionScore("Nobody"));
	EXPECT_TRUE(S().ApplyMinigameScore("darts", 12));
	EXPECT_TRUE(S().ApplyMinigameScore("Darts", 18));
	EXPECT_FALSE(S().ApplyMinigameScore("Darts", 21));
	EXPECT_FALSE(S().ApplyMinigameScore("Chess", 1));
	EXPECT_EQ(g_log, "Applying mission score to zeroed out mission\n"
					 "Applying mission score to zeroed out mission\n"
					 "Can't find mission to apply score\n"
					 "Applying score to minigame greater then max score\n"
					 "Can't find minigame to apply score\n");
	// The minigame total is 12 + 18 = 30, while the Darts line shows the last result alone. "Zero"
	// is listed although it was never applied, because the report takes every mission at 0 or
	// below.
	EXPECT_EQ(S().GetReportText(), "Score:\n\n"
								   "Mission:\n  10/10\n\n  Alpha......10\n  Zero......0\n\n\n"
								   "Minigames:\n  30/55\n\n  Darts......18/20\n\n\n");
}

// Two results of 10 fill the total of 20 exactly, which is still accepted; one more point makes 21
// and is refused.
TEST_F(ScoreSystem, AResultPastTheMinigamesTotalIsRefusedButKeptAndTheReportStaysAsItWas)
{
	Load("<Minigames>-\"A\",10-\"B\",10");
	ASSERT_TRUE(S().ApplyMinigameScore("A", 10));
	ASSERT_TRUE(S().ApplyMinigameScore("A", 10));
	// A copy is needed: GetReportText returns a reference to the stored text, so holding the
	// reference would compare the report with itself.
	std::string report = S().GetReportText();
	g_log.clear();
	EXPECT_FALSE(S().ApplyMinigameScore("B", 1));
	EXPECT_EQ(g_log, "Curr minigame score exceeds max minigame score...somebody messed up\n");
	EXPECT_EQ(S().GetCurrScore(4), 21) << "the result is added all the same";
	EXPECT_EQ(S().Minigames().at("B").currScore, 1);
	EXPECT_EQ(S().GetReportText(), report) << "the report is not marked for rebuilding";
}

TEST_F(ScoreSystem, WhitespaceStealthAndTheFreshReport)
{
	EXPECT_EQ(S().GetReportText(), "Score:\n\n");
	// Blanks inside numbers and section names are ignored, so "1 0\t0" reads as 100 and "1 : 0 5"
	// as 65 seconds. Inside quotes they are kept.
	Load("< S tealth > : 1 0\t0 :\n 3 0\n< Level >- 1 : 0 5 : 4 2\n<Missions>-\" two  words \" , 7");
	EXPECT_EQ(S().GetMaxScore(1), 100);
	EXPECT_EQ(S().StealthPenalty(), 30);
	ASSERT_EQ(S().LevelTimes().size(), 1u);
	EXPECT_EQ(S().LevelTimes()[0].seconds, 65.0f);
	EXPECT_EQ(S().LevelTimes()[0].score, 42);
	EXPECT_EQ(S().Missions().count(" two  words "), 1u);
	for (int i = 0; i < 5; ++i)
		S().ApplyStealthPenalty();
	// Five penalties of 30 from 100 go 70, 40, 10, 0, 0.
	EXPECT_EQ(S().GetCurrScore(1), 0) << "never below 0";
	EXPECT_EQ(S().GetReportText(), "Score:\n\nStealth:\n  0/100\n\n");

	Load("<Stealth>:0:5");
	EXPECT_EQ(S().GetReportText(), "Score:\n\n") << "a stealth total of 0 shows no block";
	S().Reset();
	EXPECT_EQ(S().GetReportText(), "Score:\n\n");

	g_log.clear();
	// 6 is the first index past the score slots and -1 the last before them; both read as 0 with a
	// message.
	EXPECT_EQ(S().GetCurrScore(6), 0);
	EXPECT_EQ(S().GetMaxScore(-1), 0);
	EXPECT_EQ(g_log, "Attempting to access currScore out of index range\n"
					 "Attempting to access maxScore out of index range\n");
}

// Each damaged section is followed by a good one, which shows that the reader picks up again at
// the next '<'.
TEST_F(ScoreSystem, BadEntriesEndTheirSectionWithTheirMessage)
{
	struct Case
	{
		const char* text;
		const char* log;
	} cases[] = {
		{"<L>-x", "Failed to parse a minute value in Level time\n"},
		{"<L>-4:x", "Failed to parse a second value in Level time\n"},
		{"<L>-4:30:", "Failed to parse a score value in Level time\n"},
		{"<Missions>-x", "PARSER:  Attempting to digest string starting at non \"\nFailed to parse a mission name\n"},
		{"<Missions>-\"A\",", "Failed to parse a score value in missions\n"},
		{"<Minigames>-5", "PARSER:  Attempting to digest string starting at non \"\nFailed to parse a minigame name\n"},
		{"<Minigames>-\"A\",x", ""},
		{"<Stealth>x", "Failed to parse stealth score total\n"},
		{"<Stealth>:5", "Failed to parse stealth score penalty\n"},
		{"<Unknown>-\"A\",5", ""},
	};
	for (const Case& c : cases)
	{
		S().Reset();
		g_log.clear();
		// Loading still succeeds, because damage inside a section is only logged.
		EXPECT_TRUE(S().LoadScoreText(std::string(c.text) + "<Missions>-\"After\",3", "bad.txt")) << c.text;
		EXPECT_EQ(g_log, c.log) << c.text;
		// Stealth stays 0 even for ":5", since the total is stored only once the penalty has been
		// read too.
		EXPECT_EQ(S().GetMaxScore(1), 0) << c.text;
		EXPECT_EQ(S().Missions().count("After"), 1u) << "the next section is read: " << c.text;
	}
}

// With no further '-' (or ':') in the rest of the file, the entry is read where the cursor
// stands: an entry that lost its dash still counts, anything else ends the section aloud.
TEST_F(ScoreSystem, AnEntryWithoutItsDashIsReadAtTheCursor)
{
	// The counts give what should be stored after each text, so entries read before a failure are
	// checked along with the message.
	struct Case
	{
		const char* text;
		const char* log;
		size_t times, missions, minigames;
		int32_t stealth, penalty;
	} cases[] = {
		{"<L>-1:00:50,2:00:40", "Failed to parse a minute value in Level time\n", 1, 0, 0, 0, 0},
		{"<Missions>-\"A\",5\"B\",6", "", 0, 2, 0, 0, 0},
		{"<Missions>-\"A\",5 end",
		 "PARSER:  Attempting to digest string starting at non \"\nFailed to parse a mission name\n", 0, 1, 0, 0, 0},
		{"<Minigames>-\"A\",5\"B\",6", "", 0, 0, 2, 0, 0},
		{"<Minigames>-\"A\",5 end",
		 "PARSER:  Attempting to digest string starting at non \"\nFailed to parse a minigame name\n", 0, 0, 1, 0, 0},
		{"<Stealth>:100-5", "", 0, 0, 0, 100, -5},
	};
	for (const Case& c : cases)
	{
		S().Reset();
		g_log.clear();
		EXPECT_TRUE(S().LoadScoreText(c.text, "nodash.txt")) << c.text;
		EXPECT_EQ(g_log, c.log) << c.text;
		EXPECT_EQ(S().LevelTimes().size(), c.times) << c.text;
		EXPECT_EQ(S().Missions().size(), c.missions) << c.text;
		EXPECT_EQ(S().Minigames().size(), c.minigames) << c.text;
		EXPECT_EQ(S().GetMaxScore(1), c.stealth) << c.text;
		EXPECT_EQ(S().StealthPenalty(), c.penalty) << c.text;
	}

	// Through the output the score panel installs, the messages reach the host's warnings.
	qv::LogCapture log;
	// A lambda without captures converts to the plain function pointer that SetLogOutput takes.
	S().SetLogOutput([](const char* text) { Warning("%s", text); });
	ASSERT_TRUE(S().LoadScoreText("<Stealth>:10:1<L>-1:00:50 end", "nodash.txt"));
	EXPECT_EQ(log.Warnings(), "Failed to parse a minute value in Level time\n");
}

// Faults of the score file that earlier readers mishandled.
TEST_F(ScoreSystem, DamagedFilesKeepWhatWasRead)
{
	// Text after the last section with no further '<' ends the load (it used to spin).
	Load("<Missions>-\"A\",5 trailing text without a bracket");
	// "A" is complete, and the trailing words only make the search for the next dash fail.
	EXPECT_EQ(S().GetMaxScore(3), 5);
	Load("<Stealth>:5:1 junk-\"x\",3");
	EXPECT_EQ(S().GetMaxScore(1), 5);

	// An entry's skip to '-' (and the stealth section's to ':') looks past the next section: an
	// empty section takes the next one's first entry, and the rest of that section is still read.
	Load("<Missions><Minigames>-\"Trash\",10-\"Darts\",4");
	EXPECT_EQ(S().Missions().count("Trash"), 1u);
	EXPECT_EQ(S().Missions().count("Darts"), 1u);
	// 10 + 4: with the cursor inside the minigames section, both of its entries are stored as
	// missions.
	EXPECT_EQ(S().GetMaxScore(3), 14);
	EXPECT_TRUE(S().Minigames().empty());
	Load("<Stealth><Missions>-\"A\",5:7:2");
	// The first ':' lies after the mission's 5, so 7 becomes the total and 2 the penalty.
	EXPECT_EQ(S().GetMaxScore(1), 7);
	EXPECT_EQ(S().Missions().size(), 0u) << "the stealth skip passed the mission by";
	// Junk after a level time sends the skip into the missions, whose name is no minute value.
	Load("<LevelTimes>-1:00:50 oops <Missions>-\"A\",5-\"B\",6");
	EXPECT_EQ(S().LevelTimes().size(), 1u);
	// The minute failure leaves the cursor behind the missions' '<', and no further section
	// follows.
	EXPECT_EQ(S().Missions().size(), 0u);

	// Sums stay within 32 bits.
	Load("<Missions>-\"A\",2147483647-\"B\",2147483647<Minigames>-\"C\",2147483647-\"D\",-2147483648");
	EXPECT_EQ(S().GetMaxScore(3), INT32_MAX);
	// 2147483647 - 2147483648 is -1, which fits and is therefore not clamped.
	EXPECT_EQ(S().GetMaxScore(4), -1);
	ASSERT_TRUE(S().ApplyMissionScore("A"));
	ASSERT_TRUE(S().ApplyMissionScore("B"));
	EXPECT_EQ(S().GetCurrScore(3), INT32_MAX);
	EXPECT_EQ(S().GetTotalScore(), INT32_MAX);
	Load("<LevelTimes>-99999999:0:1");
	// 3e9 seconds is under the bound of 5999999940, so the entry's 1 point applies; the report
	// then caps the seconds at 2147483647.
	ASSERT_TRUE(S().ApplyTimeScore(3e9f));
	EXPECT_NE(S().GetReportText().find("1/1......2147483647 seconds"), std::string::npos) << S().GetReportText();
}

TEST_F(ScoreSystem, ScoreFileNamesStayInTheirFolder)
{
	qv::LogCapture log;
	Fire(5, "../ScoreFiles/office1.txt");
	Fire(5, "");
	Fire(5, "/etc/passwd");
	Fire(5, "missing.txt");
	// A refused name warns twice, once from the loader and once from the event handler. A missing
	// file warns once and leaves its details in the log output.
	EXPECT_EQ(log.Warnings(), "SCORESYS:  Refusing score file name ../ScoreFiles/office1.txt\n"
							  "SCORESYS:  Failed loading score file, value = ../ScoreFiles/office1.txt\n"
							  "SCORESYS:  Refusing score file name \n"
							  "SCORESYS:  Failed loading score file, value = \n"
							  "SCORESYS:  Refusing score file name /etc/passwd\n"
							  "SCORESYS:  Failed loading score file, value = /etc/passwd\n"
							  "SCORESYS:  Failed loading score file, value = missing.txt\n");
	// The first message comes from the parser through its error callback, the second from the
	// score system.
	EXPECT_EQ(g_log, "Error loading file, cannot find filename: maps/ScoreFiles/missing.txt\n"
					 "Failed loading file in QVScoreSystem\n");
	// The load event reset the score before it failed, so no rules remain.
	EXPECT_EQ(S().GetTotalMaxScore(), 0);
}
TEST_F(ScoreSystem, MissingKeysReadAsTheirDefaults)
{
	qv::LogCapture log;
	// Sends the event with no keys, then the type alone, then type and number; the name is absent
	// in all three.
	for (const char* keys : {"", "scoreType", "scoreType scoreNum"})
	{
		IGameEvent* event = m_events.CreateEvent("QV_ScoreEvent", true);
		ASSERT_NE(event, nullptr);
		std::string set = keys;
		if (set.find("scoreType") != std::string::npos)
			event->SetInt("scoreType", 4);
		if (set.find("scoreNum") != std::string::npos)
			event->SetInt("scoreNum", 3);
		m_events.FireEventClientSide(event);
	}
	// A missing type reads as 0, which is no valid type. A missing name reads as empty and matches
	// no minigame, whatever the number is.
	EXPECT_EQ(log.Warnings(), "SCORESYS:  Invalid score type provided, type: 0"
							  "SCORESYS:  Failed applying minigame score, string: , value: 0\n"
							  "SCORESYS:  Failed applying minigame score, string: , value: 3\n");
}
} // namespace
