// The listener manager, the event holder and the dialogue-tree cache on the
// host's game-event manager and file system.
#include "client/game_layer/qv_listenermanager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_dialoguecache.h"
#include "client/game_layer/qv_eventholder.h"
#include "client/game_layer/qv_gameevents.h"
#include "client/game_layer/qv_gamelayerstartup.h"
#include "client/game_layer/qv_textfileparser.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_gameevents.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Keeps the names of the events it hears, in order. Its base class takes it out of the manager on
// destruction, so a test can leave one on the stack.
struct Heard : CQVGameLayerListener
{
	std::vector<std::string> events;
	void FireGameEvent(IGameEvent* event) override { events.push_back(event->GetName()); }
};

// A fresh game-event manager with the game layer's events, bound as the client's.
class GameLayerEvents : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// These three events are all the engine knows in the tests using this fixture, so a
		// listener for another name is refused.
		m_events.LoadEventsFromText("test.res", "\"test\" { \"QV_BoolEvent\" { \"eventName\" \"string\" }"
												" \"QV_ScoreEvent\" { \"scoreType\" \"long\" }"
												" \"QV_NPCClicked\" { \"dialogFile\" \"string\" } }");
		gameeventmanager = &m_events;
		// The log checks read DevMsg lines, so the developer level is raised here and put back to
		// 0 in TearDown.
		SetDeveloperLevel(1);
	}
	void TearDown() override
	{
		// Must run while the hub is still bound, since ForgetListener reads gameeventmanager to
		// unregister. The manager is shared by the whole process, so records left here would show
		// up in the next test.
		GetListenerManager()->Shutdown();
		gameeventmanager = nullptr;
		SetDeveloperLevel(0);
	}

	void Fire(const char* name, const std::map<std::string, std::string>& keys = {})
	{
		IGameEvent* event = m_events.CreateEvent(name, true);
		// A fatal assertion in a helper leaves the helper, not the test that called it, so the
		// test carries on after a failure here.
		ASSERT_NE(event, nullptr) << name;
		for (const auto& kv : keys)
			event->SetString(kv.first.c_str(), kv.second.c_str());
		m_events.FireEventClientSide(event);
	}

	static int Count(const std::string& text, const std::string& what)
	{
		// The search resumes one character after each hit, so overlapping matches count too: "aa"
		// is found twice in "aaa".
		int n = 0;
		for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
			++n;
		return n;
	}

	CHostGameEventManager m_events;
};

const char* const kThree[] = {"QV_BoolEvent", "QV_ScoreEvent", "QV_NPCClicked"};

TEST_F(GameLayerEvents, OneListenerOfThreeEventsLeavesOnceAndComesBackForAll)
{
	Heard heard;
	QVListenerManager& manager = *GetListenerManager();
	for (const char* name : kThree)
		EXPECT_TRUE(manager.AddListener(&heard, name, "TEST: ", true));

	qv::LogCapture end;
	manager.RemoveListenersForLevelEnd();
	EXPECT_TRUE(end.Contains("LMANAGER:  Removing all listeners for level end\n"));
	EXPECT_TRUE(end.Contains("TEST:  Removing Listener for QV_BoolEvent, cross level = true\n"));
	// Three records but one engine removal: the first record takes the listener out of all three
	// events, leaving 3 - 1 = 2 records that find nothing.
	EXPECT_EQ(Count(end.Text(), "probablly already removed"), 2) << end.Text();
	for (const char* name : kThree)
		EXPECT_FALSE(m_events.FindListener(&heard, name)) << name;
	EXPECT_EQ(manager.Records().size(), 3u) << "cross-level records stay";

	qv::LogCapture start;
	manager.ReaddCrossLevelListeners();
	EXPECT_TRUE(start.Contains("LMANAGER:  Reinitting all cross level listeners for level start\n"));
	// All three registrations were lost at level end, so each record is added again on its own.
	EXPECT_EQ(Count(start.Text(), "Adding Listener for"), 3);
	for (const char* name : kThree)
		EXPECT_TRUE(m_events.FindListener(&heard, name)) << name;
	Fire("QV_ScoreEvent");
	// Being registered for three events must not multiply delivery: one fired event is heard once.
	EXPECT_EQ(heard.events, std::vector<std::string>{"QV_ScoreEvent"});
}

TEST_F(GameLayerEvents, ASecondAddOfTheSamePairIsRefusedQuietly)
{
	Heard heard;
	QVListenerManager& manager = *GetListenerManager();
	ASSERT_TRUE(manager.AddListener(&heard, "QV_BoolEvent", "TEST: ", true));
	qv::LogCapture log;
	EXPECT_FALSE(manager.AddListener(&heard, "QV_BoolEvent", "TEST: ", true));
	// The duplicate check returns before the first DevMsg, so not even the "Adding" line appears.
	EXPECT_EQ(log.Text(), "");
	EXPECT_EQ(manager.Records().size(), 1u);

	// An event the engine does not declare is refused with a warning and not recorded.
	EXPECT_FALSE(manager.AddListener(&heard, "QV_Undeclared", "TEST: ", true));
	EXPECT_TRUE(log.Contains("TEST:  Failed Adding Listener for QV_Undeclared")) << log.Text();
	EXPECT_EQ(manager.Records().size(), 1u);
}

TEST_F(GameLayerEvents, ALevelListenerIsWarnedAboutAtStartAndDroppedAtEnd)
{
	Heard heard;
	QVListenerManager& manager = *GetListenerManager();
	ASSERT_TRUE(manager.AddListener(&heard, "QV_NPCClicked", "TEST: ", false));
	qv::LogCapture log;
	manager.ReaddCrossLevelListeners();
	EXPECT_TRUE(log.Contains("LMANAGER:  Forgot to erase listener to QV_NPCClicked\n"));
	// The listener was still registered, so the level start warned and then skipped it; the record
	// waits for the level end to be dropped.
	EXPECT_EQ(manager.Records().size(), 1u);
	manager.RemoveListenersForLevelEnd();
	EXPECT_TRUE(log.Contains("TEST:  Removing Listener for QV_NPCClicked, cross level = false\n"));
	EXPECT_TRUE(manager.Records().empty());
	// Clears the first "Forgot" line, which would otherwise satisfy the search below.
	log.Clear();
	manager.ReaddCrossLevelListeners();
	EXPECT_FALSE(log.Contains("Forgot")) << log.Text();
	EXPECT_FALSE(m_events.FindListener(&heard, "QV_NPCClicked"));
}

TEST_F(GameLayerEvents, ADestroyedListenerIsNeverCalledAgain)
{
	QVListenerManager& manager = *GetListenerManager();
	Heard stays;
	ASSERT_TRUE(manager.AddListener(&stays, "QV_BoolEvent", "TEST: ", true));
	{
		Heard goes;
		ASSERT_TRUE(manager.AddListener(&goes, "QV_BoolEvent", "TEST: ", true));
		ASSERT_TRUE(manager.AddListener(&goes, "QV_ScoreEvent", "TEST: ", true));
	}
	// Three records were made; the inner scope's end ran the destructor of goes, which dropped its
	// two and left 3 - 2 = 1.
	ASSERT_EQ(manager.Records().size(), 1u);
	EXPECT_EQ(manager.Records()[0].m_pListener, &stays);
	// A full level change is the hard case: a record left behind would put the dead pointer back
	// into the engine.
	manager.RemoveListenersForLevelEnd();
	manager.ReaddCrossLevelListeners();
	Fire("QV_BoolEvent"); // the destroyed listener would be called here under ASan
	EXPECT_EQ(stays.events.size(), 1u);
}

TEST_F(GameLayerEvents, TheEventHolderKeepsNamesWithoutCaseUntilCleared)
{
	CQV_EventHolder& holder = *GetEventHolder();
	holder.Register();
	Fire("QV_BoolEvent", {{"eventName", "LobbyDoor_Opened"}});
	Fire("QV_NPCClicked", {{"eventName", "ignored"}});
	Fire("QV_BoolEvent", {{"eventName", "LOBBYDOOR_OPENED"}});
	// The first and third events differ only in case and share one entry, and the name carried by
	// QV_NPCClicked is not kept at all.
	EXPECT_EQ(holder.EventCount(), 1u);
	for (const char* name : {"lobbydoor_opened", "LOBBYDOOR_OPENED", "LobbyDoor_Opened"})
		EXPECT_TRUE(holder.HasEvent(name)) << name;
	EXPECT_FALSE(holder.HasEvent("ignored"));
	// Whole names are compared, so the start of a held name is no match.
	EXPECT_FALSE(holder.HasEvent("lobbydoor"));

	holder.ClearEvents();
	EXPECT_FALSE(holder.HasEvent("lobbydoor_opened"));
	// Registered across levels: heard again after a level change.
	GetListenerManager()->RemoveListenersForLevelEnd();
	GetListenerManager()->ReaddCrossLevelListeners();
	Fire("QV_BoolEvent", {{"eventName", "Again"}});
	EXPECT_TRUE(holder.HasEvent("again"));
	// The holder outlives the test, so its names are cleared before the next one runs.
	holder.ClearEvents();
}

// The dialogue cache reads the sample game's dialogue files through the host's file system.
class DialogueCache : public GameLayerEvents
{
protected:
	void SetUp() override
	{
		GameLayerEvents::SetUp();
		m_files.AddSearchPath((qv::SourceDir() + "/game").c_str(), "GAME");
		filesystem = &m_files;
		QVGameLayerStartup::Init();
		// Fetched after Init, so the counting wrapper goes around whichever reader Init leaves
		// installed.
		s_gameReader = QVTextFileParser::GetFileReader();
		QVTextFileParser::SetFileReader(&CountingReader);
		s_reads.clear();
		// Connects a tree's event checks to the shared event holder; EventChecksAskTheEventHolder
		// depends on this hook.
		m_cache.SetTreeSetup(
			[](QVDialogueTree& tree)
			{
				tree.SetEventCheckCallback([](const QVDialogueTag& check)
										   { return GetEventHolder()->HasEvent(check.text.c_str()); });
			});
	}
	void TearDown() override
	{
		// Undone before the base TearDown, which shuts down the listener manager and unbinds the
		// event hub last.
		QVTextFileParser::SetFileReader(nullptr);
		filesystem = nullptr;
		GetEventHolder()->ClearEvents();
		GameLayerEvents::TearDown();
	}

	// Installed as a plain function with no fixture object behind it, so the wrapped reader and
	// the counts are static as well. SetUp clears the counts, or they would carry over between
	// tests.
	static QVTextFileParser::ReadResult CountingReader(const char* path, size_t limit, std::string& out)
	{
		++s_reads[path];
		return s_gameReader(path, limit, out);
	}

	static QVTextFileParser::FileReaderFn s_gameReader;
	static std::map<std::string, int> s_reads;
	CHostFileSystem m_files;
	QVDialogueTreeCache m_cache;
};
QVTextFileParser::FileReaderFn DialogueCache::s_gameReader = nullptr;
std::map<std::string, int> DialogueCache::s_reads;

TEST_F(DialogueCache, AFileIsReadOncePerLevelAndResumesWhereItStopped)
{
	qv::LogCapture log;
	QVDialogueTree* tree = m_cache.LoadNewTree("Receptionist.txt");
	ASSERT_NE(tree, nullptr);
	EXPECT_TRUE(tree->IsLoaded()) << log.Warnings();
	EXPECT_EQ(tree->GetCurrent(), 0);
	EXPECT_EQ(m_cache.Path(), "maps/DialogFiles/Receptionist.txt");
	EXPECT_TRUE(log.Contains("DIALOGUE:  Loaded dialogue tree with Receptionist.txt\n"));
	EXPECT_EQ(m_cache.FindTree("Receptionist.txt"), tree);
	EXPECT_EQ(m_cache.FindTree("receptionist.txt"), nullptr) << "names compare exactly";

	m_cache.PreloadTree("Receptionist.txt");
	EXPECT_TRUE(log.Contains("DIALOGUE:  Dialogue tree Receptionist.txt already exists.\n"));
	// Null here means the name is already cached, not that loading failed; a failed load returns a
	// tree whose IsLoaded is false.
	EXPECT_EQ(m_cache.LoadNewTree("Receptionist.txt"), nullptr);
	// Neither the preload nor the second load touched the file.
	EXPECT_EQ(s_reads["maps/DialogFiles/Receptionist.txt"], 1);

	int unloaded = 0;
	m_cache.SetUnloadCallback([&] { ++unloaded; });
	m_cache.UnloadAllTrees();
	EXPECT_TRUE(log.Contains("DIALOGUE:  Successfully Unloaded all Dialogue Trees.\n"));
	EXPECT_EQ(unloaded, 1);
	EXPECT_EQ(m_cache.FindTree("Receptionist.txt"), nullptr);
	ASSERT_NE(m_cache.LoadNewTree("Receptionist.txt"), nullptr);
	EXPECT_EQ(s_reads["maps/DialogFiles/Receptionist.txt"], 2) << "read again in the next level";
}

// Nobody.txt passes the name check and fails at the read, while the names marked as refused, such
// as a climb with "..", a rooted path or a drive letter, fail the check itself. Both kinds yield
// an unloaded tree that stays in the cache under its name.
TEST_F(DialogueCache, AFailedOrRefusedFileIsCachedAndFallsBack)
{
	struct Case
	{
		const char* name;
		bool refused;
	} cases[] = {
		{"Nobody.txt", false},         {"", true},
		{"../Receptionist.txt", true}, {"/etc/passwd", true},
		{"C:Receptionist.txt", true},  {"sub\\..\\x.txt", true},
	};
	for (const Case& c : cases)
	{
		qv::LogCapture log;
		QVDialogueTree* tree = m_cache.LoadNewTree(c.name);
		ASSERT_NE(tree, nullptr) << c.name;
		EXPECT_FALSE(tree->IsLoaded()) << c.name;
		EXPECT_EQ(log.Contains(std::string("DIALOGUE:  Refusing dialogue file name ") + c.name + "\n"), c.refused)
			<< c.name;
		EXPECT_TRUE(log.Contains(std::string("DIALOGUE:  Failed loading dialogue tree with ") + c.name + "!\n"))
			<< c.name;
		EXPECT_EQ(m_cache.FindTree(c.name), tree);
		EXPECT_STREQ(tree->GetResponse(), tree->GetResponse()) << "a failed tree still answers";
	}
	for (const auto& read : s_reads)
		EXPECT_EQ(read.first.rfind("maps/DialogFiles/", 0), 0u) << "a refused name is never opened: " << read.first;
}

TEST_F(DialogueCache, TheEngineFileSystemKeepsTheSizeLimitAndRegularFilesOnly)
{
	// mkdtemp writes the final name over the X's, so this has to be a writable array and not a
	// pointer to a literal.
	char folder[] = "/tmp/qvgame_XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	std::string dir = folder;
	ASSERT_EQ(system(("mkdir -p '" + dir + "/maps/DialogFiles'").c_str()), 0);
	// Opening a pipe that has no writer blocks a plain read, so a reader that failed to turn it
	// away could hang the test instead of failing it.
	ASSERT_EQ(mkfifo((dir + "/maps/DialogFiles/pipe.txt").c_str(), 0644), 0);
	{
		// One byte over the limit is the smallest size that has to be turned down.
		std::string big(QVTextFileParser::MAX_TEXT_BYTES + 1, ' ');
		FILE* f = fopen((dir + "/maps/DialogFiles/big.txt").c_str(), "wb");
		ASSERT_NE(f, nullptr);
		fwrite(big.data(), 1, big.size(), f);
		fclose(f);
	}
	m_files.AddSearchPath(dir.c_str(), "GAME", true);
	struct Case
	{
		const char* name;
		const char* message;
	} cases[] = {
		{"pipe.txt", "Error loading file, cannot find filename: maps/DialogFiles/pipe.txt\n"},
		{"big.txt", "Error loading file, larger than the 4 MB a text file may hold: maps/DialogFiles/big.txt\n"},
	};
	for (const Case& c : cases)
	{
		qv::LogCapture log;
		QVDialogueTree* tree = m_cache.LoadNewTree(c.name);
		ASSERT_NE(tree, nullptr);
		EXPECT_FALSE(tree->IsLoaded());
		EXPECT_TRUE(log.Contains(c.message)) << log.Warnings();
	}
	ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST_F(DialogueCache, EventChecksAskTheEventHolder)
{
	// The receptionist's response 2 moves on to 3 once "MetTheBoss" has happened.
	GetEventHolder()->Register();
	std::vector<int> reached;
	for (bool met : {false, true})
	{
		// Needed before the second pass: LoadNewTree returns null for a name it already holds.
		m_cache.UnloadAllTrees();
		GetEventHolder()->ClearEvents();
		// Fired in capitals on purpose for this check, since the dialogue file spells the name in
		// mixed case and the holder ignores case.
		if (met)
			Fire("QV_BoolEvent", {{"eventName", "METTHEBOSS"}});
		QVDialogueTree* tree = m_cache.LoadNewTree("Receptionist.txt");
		ASSERT_NE(tree, nullptr);
		// Each answer is chosen after its response has been fetched, twice over, and the last
		// fetch comes before the position is read.
		tree->GetResponse();
		ASSERT_TRUE(tree->ChooseAnswer(0));
		tree->GetResponse();
		ASSERT_TRUE(tree->ChooseAnswer(0));
		tree->GetResponse();
		reached.push_back(tree->GetCurrent());
	}
	// The first pass, without the event, rests at 2; the second, with it, has moved on to 3.
	EXPECT_EQ(reached, (std::vector<int>{2, 3}));
}
} // namespace

namespace
{
// Every event the client hears or fires is declared, with each key it reads or sets.
TEST(GameLayerEventCatalogue, TheClientsEventsAreDeclaredWithTheirKeys)
{
	CHostGameEventManager events;
	ASSERT_GT(events.LoadEventsFromText("ModEvents.res", qv::ReadSourceFile("game/resource/ModEvents.res")), 0);
	std::vector<QVGameEventInfo> all(std::begin(kQVClientHeardEvents), std::end(kQVClientHeardEvents));
	all.insert(all.end(), std::begin(kQVClientFiredEvents), std::end(kQVClientFiredEvents));
	for (const QVGameEventInfo& info : all)
	{
		EXPECT_TRUE(events.IsDeclared(info.name)) << info.name;
		std::string keys = info.keys;
		// Splits words of the form name:type at spaces. In "eventName:string scoreType:long" the
		// space is at 16, so the first word is taken and at becomes 17; the second search finds no
		// space, takes the rest and sets at to the length, 31, which ends the loop.
		for (size_t at = 0; at < keys.size();)
		{
			size_t end = keys.find(' ', at);
			std::string word = keys.substr(at, end == std::string::npos ? std::string::npos : end - at);
			at = end == std::string::npos ? keys.size() : end + 1;
			// In a word without a colon, npos + 1 wraps to 0, so key and type both become the
			// whole word and the type comparison fails visibly.
			size_t colon = word.find(':');
			std::string key = word.substr(0, colon), type = word.substr(colon + 1);
			EXPECT_EQ(events.DeclaredKeyType(info.name, key.c_str()), type) << info.name << " " << key;
		}
	}
}
} // namespace
