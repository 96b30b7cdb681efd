/*
 * Checks the dialogue tree from file text to finished walk, mostly with tables of small texts run
 * under both revisions. A Recorder stands in for the host: the tree's callbacks and owner events
 * write to one log, and its yes and no replies come from a script, so a test compares the order of
 * events as well as their content. Dump turns the loaded tables into lines for comparing a whole
 * parse. Texts go to temporary files named after the process id, while the longer dialogues come
 * from the fixture folder. Callbacks must be attached before Load, since parse errors are reported
 * during it.
 */
#include "client/game_layer/qv_dialoguetree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/qv_testing.h"

namespace
{
using Lines = std::vector<std::string>;

std::string FixtureDir() { return qv::SourceDir() + "/client/game_layer/testdata/"; }

// The process id keeps test runs in parallel apart. A second call with the same name overwrites
// the file, and removing it is left to the caller.
std::string WriteTemp(const std::string& name, const std::string& text)
{
	std::string path = testing::TempDir() + "qv_dialogue_" + std::to_string(getpid()) + "_" + name;
	// The unnamed stream closes at the end of the statement, so the text is complete on disk when
	// the path is returned.
	std::ofstream(path, std::ios::binary) << text;
	return path;
}

// Reads in binary so that line ends arrive unchanged. A missing file gives an empty string.
std::string ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

// The first line of a message, without the error report's "ERROR: " lead.
std::string Headline(const char* text)
{
	std::string s = text;
	// rfind with position 0 tests only the start of the text, and 7 is the length of the lead it
	// removes.
	if (s.rfind("ERROR: ", 0) == 0)
		s = s.substr(7);
	// Without a line break find returns npos, and substr then keeps the whole text.
	return s.substr(0, s.find('\n'));
}

// Plays the host: logs everything the tree asks of it and answers checks from a script.
struct Recorder : IQVDialogueOwner
{
	// One log for every callback, so the order between errors, checks, gifts and owner events is
	// tested too.
	Lines log;
	// Replies for the checks in the order the walk meets them: 1 is yes and anything else is no.
	std::deque<int> checks;

	// Takes one reply off the script. An exhausted script keeps answering no, so a test lists
	// replies only as far as it needs a yes.
	bool NextCheck()
	{
		bool yes = !checks.empty() && checks.front() == 1;
		if (!checks.empty())
			checks.pop_front();
		return yes;
	}

	void HandleDialogEvent(int kind, const char* text) override
	{
		// A null text adds nothing, which is why the end of a dialogue is logged as plain "owner
		// 0".
		log.push_back("owner " + std::to_string(kind) + (text ? " " + std::string(text) : ""));
	}

	// The callbacks hold this recorder's address, so it must not move or be destroyed while the
	// tree can still call it.
	void Attach(QVDialogueTree& tree)
	{
		tree.SetOwner(this);
		tree.SetErrorCallback([this](const char* text) { log.push_back("error " + Headline(text)); });
		tree.SetEventCheckCallback(
			[this](const QVDialogueTag& check)
			{
				bool yes = NextCheck();
				log.push_back("event " + check.text + (yes ? " yes" : " no"));
				return yes;
			});
		tree.SetTagCheckCallback(
			[this](const QVDialogueTag& tag, int kind)
			{
				// Minigames and outputs reach this callback as actions in the tester's revision.
				// They are always accepted and take no reply from the script, so a script counts
				// only event and item checks.
				if (kind == QV_DIALOGUE_ACTION_MINIGAME || kind == QV_DIALOGUE_ACTION_OUTPUT)
				{
					log.push_back(std::string(kind == QV_DIALOGUE_ACTION_MINIGAME ? "minigame " : "output ") +
								  tag.text);
					return true;
				}
				bool yes = NextCheck();
				log.push_back("check " + std::to_string(kind) + " " + tag.text + (yes ? " yes" : " no"));
				return yes;
			});
		tree.SetGiveCallback([this](const char* a, const char* b, const char* c)
							 { log.push_back("give " + std::string(a) + " " + b + " " + c); });
	}
};

QVDialogueRevision Revision(bool tester)
{
	return tester ? QVDialogueRevision::Tester() : QVDialogueRevision::Client();
}

// Writes a tag as kind, text, next response and closing mark: a remove tag for Stapler that leads
// to 2 and closes gives "[1,Stapler,2,!]". Event checks leave the kind out, since it has no
// meaning for them.
std::string TagText(const QVDialogueTag& t, bool withKind)
{
	return "[" + (withKind ? std::to_string(t.kind) + "," : std::string()) + t.text.c_str() + "," +
		   std::to_string(t.next) + (t.close ? ",!" : "") + "]";
}

// One line per table entry, so a whole parse compares at once.
Lines Dump(const QVDialogueTree& tree)
{
	Lines out;
	char view[96];
	// %g prints whole numbers without decimals, so the defaults read "view 0,0,0 fov 25". snprintf
	// cuts a line that does not fit the buffer instead of writing past it.
	snprintf(view, sizeof(view), "speaker %s view %g,%g,%g fov %g", tree.GetSpeaker(), tree.GetCameraOffset()[0],
			 tree.GetCameraOffset()[1], tree.GetCameraOffset()[2], tree.GetFOV());
	out.push_back(view);
	// Numbers skipped in the file are listed too, as lines with no text such as "1:".
	for (int n = 0; n < tree.GetResponseCount(); ++n)
	{
		const QVDialogueTree::Response& r = *tree.GetResponseRecord(n);
		// c_str ends the text at a NUL, which an empty string in a dialogue file may be read as.
		// Without it such a line would not equal the expected literal.
		std::string line = std::to_string(n) + ":" + r.text.c_str();
		if (!r.chorFile.empty())
			line += " (" + r.chorFile + ")";
		// An index of -1 yields a null record, so a response without an event check or tag adds
		// nothing to its line.
		if (const QVDialogueTag* e = tree.GetEventCheckRecord(r.eventCheck))
			line += " e" + TagText(*e, false);
		if (const QVDialogueTag* t = tree.GetTagRecord(r.tag))
			line += " t" + TagText(*t, true);
		// Lists only the answers attached to this response. Answers that lost their owner stay in
		// the tree's table but do not show here.
		for (int i = 0; i < r.answerCount; ++i)
		{
			const QVDialogueTree::Answer* a = tree.GetAnswerRecord(r.answers[static_cast<size_t>(i)]);
			// A closing answer has no text of its own, so the word "close" takes its place.
			line += " a[" + (a->closing ? std::string("close") : std::string(a->text.c_str())) + "->" +
					std::to_string(a->target) + "]";
		}
		out.push_back(line);
	}
	for (int i = 0; i < tree.GetGiveItemCount(); ++i)
	{
		const QVDialogueTree::GiveItem* g = tree.GetGiveItem(i);
		out.push_back("give " + std::to_string(i) + ": " + g->item + " " + g->image + " " + g->image2);
	}
	return out;
}

// Loads one small text per case and compares the tables, the result and the errors. Several cases
// expect errors together with a successful load, because most faults cost one entry and not the
// file.
TEST(QVDialogueTree, LoadTable)
{
	struct Case
	{
		const char* name;
		const char* text;
		bool tester;
		// Expected both as the result of Load and as the state IsLoaded gives afterwards.
		bool loads;
		Lines dump; // without the speaker line unless it is the point
		// First lines of the messages in the order they are raised, with repeats written out.
		Lines errors;
	};
	// In the tags case the second event check replaces the first, so only B is dumped, and <ir
	// "Stapler" 2!> becomes t[1,Stapler,2,!]. In the case with the too large number, 99999999999
	// is read as 2147483647 and refused against 9999. The answer after it then has no owner, so
	// the dump stays empty.
	const Case cases[] = {
		{"speaker only", "\"Solo\"", false, true, {}, {}},
		{"gap in numbering", "\"S\" 0. \"a\" 2. \"c\"", false, true, {"0:a", "1:", "2:c"}, {}},
		{"number written twice",
		 "\"S\" 0. \"first\" a) \"x\" <0> 0. \"second\" b) \"y\" <0>",
		 false,
		 true,
		 {"0:second a[y->0]"},
		 {}},
		{"fifth answer",
		 "\"S\" 0.\"q\" a)\"1\"<0> b)\"2\"<0> c)\"3\"<0> d)\"4\"<0> e)\"5\"<0>",
		 false,
		 true,
		 {"0:q a[1->0] a[2->0] a[3->0] a[4->0]"},
		 {"Attempt to Add too many answers to response at"}},
		{"tags, note and closing answer",
		 "\"S\" 0. \"q\" <e \"A\" 1> <e \"B\" 1!> (\"scene.vcd\") <ir \"Stapler\" 2!> --<1> 1. \"r\" <o \"Out\" -1>",
		 false,
		 true,
		 {"0:q (scene.vcd) e[B,1,!] t[1,Stapler,2,!] a[close->1]", "1:r t[4,Out,-1]"},
		 {}},
		{"newest tag of a group wins, unknown kinds are read and dropped",
		 "\"S\" 0. \"q\" <ig \"0\" -1> <ix \"Pen\" 3> <z \"what\" 1>",
		 false,
		 true,
		 {"0:q t[0,Pen,3]"},
		 {}},
		{"tag without its next response", "\"S\" 0. \"q\" <i \"Pen\">", false, true, {"0:q t[0,Pen,-1]"}, {}},
		{"give list numbered 0, 1, 3",
		 "\"S\" 0.\"q\" * 0. \"a\" \"b\" \"c\" 1. \"d\" \"e\" \"f.tga\" 3. \"g\" \"h\" \"i\"",
		 false,
		 true,
		 {"0:q", "give 0: a b c", "give 1: d e f.tga"},
		 {"Give Item List has bad number"}},
		{"non-digit give identifier is stored anyway",
		 "\"S\" 0. \"q\" <ig \"key\" -1>",
		 false,
		 true,
		 {"0:q t[2,key,-1]"},
		 {"Item Give Tag given with non-digit identifier"}},
		{"missing speaker",
		 "0. \"q\"",
		 false,
		 true,
		 {"0:q"},
		 {"PARSER:  Attempting to digest string starting at non \"",
		  "Failed parsing name of speaker at start of file"}},
		{"unterminated string stops at the end of the text",
		 "\"S\" 0. \"Halt! Who goes there?",
		 false,
		 true,
		 {"0:"},
		 {"Error Digesting string for response"}},
		{"answer without target and closing answer without target",
		 "\"S\" 0. \"q\" a) \"x\" <> --<>",
		 false,
		 true,
		 {"0:q a[x->-1] a[close->-1]"},
		 {"Error digesting response index for answer", "Error digesting response index for closing answer"}},
		{"response number too large",
		 "\"S\" 99999999999. \"big\" a) \"x\" <0>",
		 false,
		 true,
		 {},
		 {"Response number 2147483647 is too large, responses are numbered 0 to 9999"}},
		{"unrecognised character fails the load",
		 "\"S\" 0. \"q\" # 1. \"r\"",
		 false,
		 false,
		 {"0:q"},
		 {"Unrecognnized character digested"}},
		{"a carriage return of its own between items fails the load",
		 "\"S\" 0. \"q\"\r1. \"r\"",
		 false,
		 false,
		 {"0:q"},
		 {"Unrecognnized character digested"}},
		{"wrong fixed character is reported and stepped over",
		 "\"S\" 0. \"q\" (\"note\"] a) \"x\" <0]",
		 false,
		 true,
		 {"0:q (note) a[x->0]"},
		 {"Unrecognnized character digested", "Unrecognnized character digested"}},
		{"missing minigame file drops the response",
		 "\"S\" 0. \"q\" <m \"nothere.txt\" -1> a) \"x\" <0> 1. \"r\"",
		 false,
		 true,
		 {"0:", "1:r"},
		 {"Error loading file, cannot find filename: " + testing::TempDir() + "nothere.txt",
		  "Error loading minigame file"}},
		{"tester: missing minigame file keeps the response",
		 "\"S\" 0. \"q\" <m \"nothere.txt\" -1> a) \"x\" <0> 1. \"r\"",
		 true,
		 true,
		 {"0:q t[3,nothere.txt,-1] a[x->0]", "1:r"},
		 {"Error loading file, cannot find filename: " + testing::TempDir() + "nothere.txt"}},
		{"'<' ends a string in the game's revision",
		 "\"S\" 0. \"a<b\"",
		 false,
		 true,
		 {"0:"},
		 {"TEXTFILE:  Found < in parse string, invalid character, you are likely missing a quotation mark",
		  "Error Digesting string for response",
		  "Unrecognnized character digested"}},
		{"tester: '<' is allowed in strings", "\"S\" 0. \"a<b\"", true, true, {"0:a<b"}, {}},
		{"tester: responses must be numbered from 0",
		 "\"S\" 1. \"one\" a) \"x\" <0> 0. \"zero\" 2. \"two\" 1. \"one\"",
		 true,
		 true,
		 {"0:zero", "1:one"},
		 {"Response numbering off, check if you are starting responses with 0",
		  "Response numbering off, check if you are starting responses with 0"}},
		{"tester: no camera header, 'ca' reads as an answer",
		 "\"S\" ca \"hello\" <0> 0. \"q\"",
		 true,
		 true,
		 {"speaker S view 0,0,0 fov 25", "0:q"},
		 {}},
		{"camera and field-of-view headers",
		 "\"S\" camera<1,2,3> fov<40> 0. \"q\"",
		 false,
		 true,
		 {"speaker S view 1,2,3 fov 40", "0:q"},
		 {}},
	};
	int index = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		QVDialogueTree tree(Revision(c.tester));
		Recorder host;
		host.Attach(tree);
		// The index gives each case its own file name, whatever characters its title holds.
		std::string path = WriteTemp("load" + std::to_string(index++) + ".txt", c.text);
		EXPECT_EQ(tree.Load(path.c_str()), c.loads);
		EXPECT_EQ(tree.IsLoaded(), c.loads);
		Lines dump = Dump(tree);
		// Only cases about the headers list the speaker line. For the others it is taken off the
		// dump, where it is always the first entry.
		bool wantsSpeaker = !c.dump.empty() && c.dump[0].rfind("speaker ", 0) == 0;
		if (!wantsSpeaker)
			dump.erase(dump.begin());
		EXPECT_EQ(dump, c.dump);
		Lines errors;
		// Load writes nothing but errors to the log, so each line starts with the six characters
		// "error " that are cut here.
		for (const std::string& line : host.log)
			errors.push_back(line.substr(6));
		EXPECT_EQ(errors, c.errors);
		unlink(path.c_str());
	}
}

// The same fixture walked by the game's revision and the tester's: the game follows
// chains of jumps and hands minigames and outputs to its owner; the tester moves one
// step and reports them as actions.
TEST(QVDialogueTree, WalkFixturesInBothRevisions)
{
	struct Case
	{
		const char* fixture;
		bool tester;
		// Used up by event and item checks alike, in the order the walk reaches them.
		std::deque<int> checks;
		// One answer index per step. The response is shown before each choice and once more after
		// the last, so three choices give four "show" lines.
		std::vector<int> choices;
		Lines expected;
	};
	// Both revisions share this log, because the walk meets no check, gift or action they would
	// treat differently. The third choice is a closing answer: it ends the dialogue and leads back
	// to the first response.
	const Lines walkLog = {"show Good morning. Can I help you? (clerk_hello.vcd)",
						   "show Down the hall, next to the plant.", "show Have a nice day.", "owner 0",
						   "show Good morning. Can I help you? (clerk_hello.vcd)"};
	// In checks.txt the four replies go to ReportDone, Stapler, ReportDone and Stapler. Once the
	// stapler is accepted the game runs on through minigame and output with nothing shown between,
	// while the tester stops at "Now go throw out the trash." and needs one more choice. When
	// ReportDone passes, the game also runs the give tag of the response it lands on. The tester's
	// single step shows that response without the gift.
	const Case cases[] = {
		{"walk.txt", false, {}, {0, 0, 0}, walkLog},
		{"walk.txt", true, {}, {0, 0, 0}, walkLog},
		{"checks.txt",
		 false,
		 {0, 0, 1, 1},
		 {1, 0, 1, 0, 0},
		 {"event ReportDone no", "show Did you finish the report?", "give OfficeKey key.tga key_selected.tga",
		  "show Good work. Take this key.", "check 1 Stapler no", "show Bring me my stapler.", "owner 1",
		  "owner 2 BossDone", "owner 0", "show Report back when you are done.", "owner 0", "event ReportDone yes",
		  "give OfficeKey key.tga key_selected.tga", "show Good work. Take this key.", "check 1 Stapler yes", "owner 1",
		  "owner 2 BossDone", "owner 0", "show Report back when you are done."}},
		{"checks.txt",
		 true,
		 {0, 0, 1, 1},
		 {1, 0, 1, 0, 0, 0},
		 {"event ReportDone no", "show Did you finish the report?", "give OfficeKey key.tga key_selected.tga",
		  "show Good work. Take this key.", "check 1 Stapler no", "show Bring me my stapler.", "minigame TrashGame.txt",
		  "show Now go throw out the trash.", "output BossDone", "owner 0", "show Report back when you are done.",
		  "owner 0", "event ReportDone yes", "show Good work. Take this key.", "check 1 Stapler yes",
		  "show Now go throw out the trash."}},
		{"numbering.txt", false, {}, {}, {"show "}},
		{"numbering.txt",
		 true,
		 {},
		 {},
		 {"error Response numbering off, check if you are starting responses with 0",
		  "error Response numbering off, check if you are starting responses with 0", "show "}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.fixture) + (c.tester ? " (tester)" : " (game)"));
		QVDialogueTree tree(Revision(c.tester));
		Recorder host;
		host.Attach(tree);
		host.checks = c.checks;
		ASSERT_TRUE(tree.Load((FixtureDir() + c.fixture).c_str()));
		// Puts the walk at its start. It succeeds only on a loaded tree.
		ASSERT_TRUE(tree.Reset());
		auto show = [&]
		{
			// GetResponse runs the checks and tags and may move to another response. It is
			// therefore called before the note is read, and the line is pushed last so that it
			// follows whatever the walk logged.
			std::string line = "show " + std::string(tree.GetResponse());
			if (const char* chor = tree.GetChorFile())
				line += " (" + std::string(chor) + ")";
			host.log.push_back(line);
		};
		for (int choice : c.choices)
		{
			show();
			EXPECT_TRUE(tree.ChooseAnswer(choice));
		}
		// The response reached by the last choice has not been shown yet, and its checks and tags
		// run only when it is asked for.
		show();
		EXPECT_EQ(host.log, c.expected);
	}
}

TEST(QVDialogueTree, CarriageReturnsLoadLikeLineFeeds)
{
	// Every fixture, the minigame file included, copied with Windows line ends.
	std::string folder = testing::TempDir() + "qv_crlf_" + std::to_string(getpid());
	ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	// The minigame file goes along because checks.txt names it and it is looked up beside the
	// dialogue. Without it the game's revision would drop a response and the dumps would differ.
	for (const char* fixture : {"walk.txt", "checks.txt", "TrashGame.txt"})
	{
		std::string crlf;
		// Both branches build a std::string, so the conditional has one type whether it yields two
		// characters or one.
		for (char c : ReadFile(FixtureDir() + fixture))
			crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
		// Binary mode keeps the written line ends exactly as built.
		std::ofstream(folder + "/" + fixture, std::ios::binary) << crlf;
	}
	for (bool tester : {false, true})
	{
		for (const char* fixture : {"walk.txt", "checks.txt"})
		{
			QVDialogueTree a(Revision(tester));
			QVDialogueTree b(Revision(tester));
			ASSERT_TRUE(a.Load((FixtureDir() + fixture).c_str()));
			ASSERT_TRUE(b.Load((folder + "/" + fixture).c_str()));
			// The dump holds no file paths, so the two folders do not make equal dialogues look
			// different.
			EXPECT_EQ(Dump(a), Dump(b)) << fixture;
			// Two empty tables would also compare equal, so a minimum size shows that something
			// was loaded.
			EXPECT_GT(a.GetResponseCount(), 2);
		}
	}
	EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

// Checks how a minigame file is read: name first, then pairs of key and value, with the trigger
// name as a text among the numbers.
TEST(QVDialogueTree, MinigameFileEntries)
{
	QVDialogueTree tree(Revision(false));
	ASSERT_TRUE(tree.Load((FixtureDir() + "checks.txt").c_str()));
	// The stored path is the dialogue's folder followed by the name from the tag, not the bare
	// name.
	EXPECT_STREQ(tree.GetMinigameFile(), (FixtureDir() + "TrashGame.txt").c_str());
	EXPECT_STREQ(tree.GetMinigameName(), "TrashMiniGame");
	EXPECT_STREQ(tree.GetMinigameTrigger(), "trash_trigger");
	EXPECT_FLOAT_EQ(tree.GetMinigameParam("OriginX"), 10.5f) << "the first entry of a key wins";
	EXPECT_FLOAT_EQ(tree.GetMinigameParam("OriginY"), -4.0f);
	EXPECT_FLOAT_EQ(tree.GetMinigameParam("fov"), 60.0f);
	// FLT_MAX is the reply for a key the file does not have.
	EXPECT_EQ(tree.GetMinigameParam("RangeP"), FLT_MAX);

	// Reading stops at the first entry it cannot read; a non-numeric value is skipped.
	std::string mg = WriteTemp("mg.txt", "\"Other\" \"OriginX\" \"far\" \"OriginY\" 2 junk \"OriginZ\" 3");
	// The tag gets only the part after the last slash. Both files lie in the same folder, and a
	// full path would be refused.
	std::string dialog = WriteTemp("mgdialog.txt", "\"S\" 0. \"q\" <m \"" + mg.substr(mg.rfind('/') + 1) + "\" -1>");
	QVDialogueTree other(Revision(false));
	Recorder host;
	host.Attach(other);
	// OriginX has the text "far" where a number belongs, so the pair is skipped. OriginY is stored
	// as 2. The word junk is not a quoted key, so reading stops there and OriginZ is not reached.
	ASSERT_TRUE(other.Load(dialog.c_str()));
	EXPECT_STREQ(other.GetMinigameName(), "Other");
	EXPECT_EQ(other.GetMinigameParam("OriginX"), FLT_MAX);
	EXPECT_FLOAT_EQ(other.GetMinigameParam("OriginY"), 2.0f);
	EXPECT_EQ(other.GetMinigameParam("OriginZ"), FLT_MAX);
	// The one error comes from the unquoted word. Skipping a value that is not a number is silent.
	EXPECT_EQ(host.log, Lines{"error PARSER:  Attempting to digest string starting at non \""});
	unlink(mg.c_str());
	unlink(dialog.c_str());
}

// A dialogue file names minigame files in its own folder or below; any other name is
// refused as though the file were missing, before anything is opened.
TEST(QVDialogueTree, MinigameNamesLeavingTheDialogueFolderAreRefused)
{
	std::string folder = testing::TempDir() + "qv_minigame_" + std::to_string(getpid());
	ASSERT_EQ(system(("mkdir -p '" + folder + "/sub'").c_str()), 0);
	std::ofstream(folder + "/sub/mg.txt", std::ios::binary) << "\"Inner\" \"fov\" 30";
	// This file really exists, so the refusal of "../outside.txt" cannot be mistaken for a failure
	// to find it.
	std::ofstream(folder + "/outside.txt", std::ios::binary) << "\"Outside\"";
	// Covers an empty name, absolute and network paths, drive letters with and without a slash,
	// and steps to the parent folder with either separator. Names that leave and come back, or end
	// at the folder itself, are refused as well.
	const char* refused[] = {"",          "/dev/zero",      "\\\\server\\x.txt",     "C:x.txt",
							 "c:\\x.txt", "../outside.txt", "sub/../../outside.txt", "sub\\..\\mg.txt",
							 "..",        "sub/.."};
	for (bool tester : {false, true})
	{
		for (const char* name : refused)
		{
			SCOPED_TRACE(std::string(tester ? "tester: " : "game: ") + name);
			// The same file is rewritten for each name. The second response is there so that the
			// table still has an entry 0 when the game drops the first.
			std::ofstream(folder + "/sub/d.txt", std::ios::binary | std::ios::trunc)
				<< "\"S\" 0. \"q\" <m \"" << name << "\" -1> 1. \"r\"";
			QVDialogueTree tree(Revision(tester));
			Recorder host;
			host.Attach(tree);
			// A refused minigame does not fail the load in either revision.
			ASSERT_TRUE(tree.Load((folder + "/sub/d.txt").c_str()));
			Lines expected{"error Minigame file name \"" + std::string(name) +
						   "\" refused: it must name a file in the dialogue file's folder"};
			// The tester returns before this second message, since it goes on without the
			// minigame.
			if (!tester)
				expected.push_back("error Error loading minigame file");
			EXPECT_EQ(host.log, expected);
			// The path is recorded only once the file has been opened, so a refusal leaves it
			// empty.
			EXPECT_STREQ(tree.GetMinigameFile(), "");
			// As for a missing file: the game drops the response, the tester keeps it.
			EXPECT_STREQ(tree.GetResponseRecord(0)->text.c_str(), tester ? "q" : "");
		}
	}
	// A folder below the dialogue's is allowed.
	std::ofstream(folder + "/d.txt", std::ios::binary) << "\"S\" 0. \"q\" <m \"sub/mg.txt\" -1>";
	QVDialogueTree tree;
	Recorder host;
	host.Attach(tree);
	ASSERT_TRUE(tree.Load((folder + "/d.txt").c_str()));
	EXPECT_EQ(host.log, Lines{});
	EXPECT_STREQ(tree.GetMinigameName(), "Inner");

	// The game reads a dialogue file below its folder of dialogue files, and the minigame
	// files its tags name from that folder, not from the dialogue file's own.
	std::ofstream(folder + "/sub/inner.txt", std::ios::binary) << "\"S\" 0. \"q\" <m \"outside.txt\" -1>";
	QVDialogueTree game;
	Recorder gameHost;
	gameHost.Attach(game);
	// Must be set before Load, which reads the minigame files while it parses the tags. The final
	// slash matters because the name is appended as it is.
	game.SetMinigameFolder((folder + "/").c_str());
	ASSERT_TRUE(game.Load((folder + "/sub/inner.txt").c_str()));
	EXPECT_EQ(gameHost.log, Lines{});
	// outside.txt lies in the upper folder and not beside inner.txt, so this name can only come
	// from the folder that was set.
	EXPECT_STREQ(game.GetMinigameName(), "Outside");
	EXPECT_STREQ(game.GetMinigameFile(), (folder + "/outside.txt").c_str());
	EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

TEST(QVDialogueTree, ChainRules)
{
	// An event check that passes without a next response shows the same response and still runs its tag.
	std::string path = WriteTemp("chain1.txt", "\"S\" 0. \"stay\" <e \"E\" -1> <o \"Out\" -1>");
	QVDialogueTree tree;
	Recorder host;
	host.Attach(tree);
	// One yes, for the event check. The output tag asks for no reply.
	host.checks = {1};
	ASSERT_TRUE(tree.Load(path.c_str()));
	tree.Reset();
	EXPECT_STREQ(tree.GetResponse(), "stay");
	// The order is fixed: the event check is asked first, and the tag runs after it.
	EXPECT_EQ(host.log, (Lines{"event E yes", "owner 2 Out"}));

	// A response whose passing event check jumps to itself is cut after ten steps.
	std::string loop = WriteTemp("chain2.txt", "\"S\" 0. \"start\" a) \"go\" <1> 1. \"again\" <e \"E\" 1>");
	QVDialogueTree looping;
	Recorder loopHost;
	loopHost.Attach(looping);
	// More replies than the ten steps allowed. With a shorter script the check would fail and the
	// chain would end by itself, without reaching the limit.
	loopHost.checks = std::deque<int>(20, 1);
	ASSERT_TRUE(looping.Load(loop.c_str()));
	looping.Reset();
	EXPECT_STREQ(looping.GetResponse(), "start");
	ASSERT_TRUE(looping.ChooseAnswer(0));
	// After the cut the walk is back at response 0 and does not stay in the loop.
	EXPECT_STREQ(looping.GetResponse(), "start");
	EXPECT_EQ(looping.GetCurrent(), 0);
	// Ten event checks and the one error. Response 0 has neither check nor tag and logs nothing.
	EXPECT_EQ(loopHost.log.size(), 11u);
	EXPECT_EQ(loopHost.log.back(), "error DIALOGUE:  Infinite Loop detected in getResponse update...fix me!!!");
	unlink(path.c_str());
	unlink(loop.c_str());
}

// Faults in a file's references are reported when the walk meets them; the tree stays put.
TEST(QVDialogueTree, BadReferencesDuringTheWalk)
{
	struct Case
	{
		const char* name;
		const char* text;
		bool tester;
		std::deque<int> checks;
		int choice; // -1: none
		// Compared only when a choice is made. Cases with a choice of -1 fill it in without
		// effect.
		bool chooseResult;
		Lines log;
		int current;
	};
	// The closing answer shows an order: the owner hears of the end before the missing target is
	// reported. An index out of range is turned down without any message. For the tag " 1" the
	// load complains because the first character is a blank, yet the walk reads the number 1 and
	// gives the second entry, d e f.
	const Case cases[] = {
		{"answer names a missing response",
		 "\"S\" 0. \"q\" a) \"go\" <7>",
		 false,
		 {},
		 0,
		 false,
		 {"show q", "error Response 7 does not exist, staying at response 0"},
		 0},
		{"closing answer names a missing response",
		 "\"S\" 0. \"q\" --<7>",
		 true,
		 {},
		 0,
		 false,
		 {"show q", "owner 0", "error Response 7 does not exist, staying at response 0"},
		 0},
		{"answer index out of range", "\"S\" 0. \"q\" a) \"go\" <0>", false, {}, 4, false, {"show q"}, 0},
		{"tag jumps to a missing response",
		 "\"S\" 0. \"q\" <i \"Pen\" 9>",
		 false,
		 {1},
		 -1,
		 true,
		 {"check 0 Pen yes", "error Response 9 does not exist, staying at response 0", "show q"},
		 0},
		{"give tag names a missing entry",
		 "\"S\" 0. \"q\" <ig \"3\" -1> * 0. \"a\" \"b\" \"c\"",
		 false,
		 {},
		 -1,
		 true,
		 {"error Item give tag names \"3\", which is not an entry of the give list", "show q"},
		 0},
		// The tag's text is read as a decimal number: no leading digit reads as 0, blanks before
		// the digits are passed over, a negative number names no entry.
		{"give tag with a non-digit identifier gives entry 0",
		 "\"S\" 0. \"q\" <ig \"key\" -1> * 0. \"a\" \"b\" \"c\"",
		 true,
		 {},
		 -1,
		 true,
		 {"error Item Give Tag given with non-digit identifier", "give a b c", "show q"},
		 0},
		{"give tag with blanks before its number",
		 "\"S\" 0. \"q\" <ig \" 1\" -1> * 0. \"a\" \"b\" \"c\" 1. \"d\" \"e\" \"f\"",
		 false,
		 {},
		 -1,
		 true,
		 {"error Item Give Tag given with non-digit identifier", "give d e f", "show q"},
		 0},
		{"give tag with a negative number",
		 "\"S\" 0. \"q\" <ig \"-1\" -1> * 0. \"a\" \"b\" \"c\"",
		 false,
		 {},
		 -1,
		 true,
		 {"error Item Give Tag given with non-digit identifier",
		  "error Item give tag names \"-1\", which is not an entry of the give list", "show q"},
		 0},
		{"tester: passing event check without a target",
		 "\"S\" 0. \"q\" <e \"Fire\" -1>",
		 true,
		 {1},
		 -1,
		 true,
		 {"event Fire yes", "error Event check \"Fire\" passed but names no response to go to", "show q"},
		 0},
		{"tester: passing event check that closes",
		 "\"S\" 0. \"q\" <e \"Fire\" -1!>",
		 true,
		 {1},
		 -1,
		 true,
		 {"event Fire yes", "owner 0", "show q"},
		 0},
	};
	int index = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string path = WriteTemp("bad" + std::to_string(index++) + ".txt", c.text);
		QVDialogueTree tree(Revision(c.tester));
		Recorder host;
		host.Attach(tree);
		host.checks = c.checks;
		ASSERT_TRUE(tree.Load(path.c_str()));
		tree.Reset();
		// The response is fetched before the line is added, so errors and gifts from the walk
		// stand ahead of "show" in the log.
		host.log.push_back("show " + std::string(tree.GetResponse()));
		if (c.choice >= 0)
		{
			EXPECT_EQ(tree.ChooseAnswer(c.choice), c.chooseResult);
		}
		EXPECT_EQ(host.log, c.log);
		// A reference that leads nowhere must leave the position as it was, and the next step then
		// starts from a response that exists.
		EXPECT_EQ(tree.GetCurrent(), c.current);
		unlink(path.c_str());
	}
}

// Compares the full report, which the other tests shorten to its first line.
TEST(QVDialogueTree, ErrorReportText)
{
	std::string path = WriteTemp("report.txt", "\"S\" 0. \"q\" # xyz");
	for (bool tester : {false, true})
	{
		std::string text;
		QVDialogueTree tree(Revision(tester));
		// Appending instead of assigning makes an unexpected second message show up in the
		// comparison.
		tree.SetErrorCallback([&](const char* t) { text += t; });
		EXPECT_FALSE(tree.Load(path.c_str()));
		// The only difference between the two reports is the tester's missing last line break.
		std::string end = tester ? "" : "\n";
		// Blanks outside strings are gone from the kept text, and counting starts at 0: "S" takes
		// places 0 to 2, the number and dot 3 and 4, "q" 5 to 7, so '#' is character 8. With fewer
		// than ten characters before it, the excerpt begins at the start of the text.
		EXPECT_EQ(
			text,
			"ERROR: Unrecognnized character digested\n\nOn Character: #\nCharacter Number: 8Nearby:  \"S\"0.\"q\"#xyz" +
				end);

		text.clear();
		// The failed load left the parser where it stopped, so this report names the same
		// character and place.
		EXPECT_FALSE(tree.Reset());
		EXPECT_EQ(text, "ERROR: Attempting to reset a dialoguetree which is not loaded\n\nOn Character: #\n"
						"Character Number: 8Nearby:  \"S\"0.\"q\"#xyz" +
							end);
	}

	// Near the middle of a longer text the report shows ten characters before and nine after.
	std::string longer = WriteTemp("report2.txt", "\"Speaker\" 0. \"abcdefghij\" $ \"klmnopqrstuvwxyz\"");
	std::string text;
	QVDialogueTree tree;
	tree.SetErrorCallback([&](const char* t) { text += t; });
	EXPECT_FALSE(tree.Load(longer.c_str()));
	// The speaker fills places 0 to 8, the number and dot 9 and 10, the quoted text 11 to 22, and
	// '$' is 23. The excerpt runs from 13 to 32.
	EXPECT_EQ(text, "ERROR: Unrecognnized character digested\n\nOn Character: $\nCharacter Number: 23"
					"Nearby:  bcdefghij\"$\"klmnopqr\n");

	// A missing dialogue file: the game reports it; the tester's parser already did.
	for (bool tester : {false, true})
	{
		Recorder host;
		QVDialogueTree missing(Revision(tester));
		host.Attach(missing);
		EXPECT_FALSE(missing.Load((path + ".none").c_str()));
		EXPECT_FALSE(missing.DidOpenFile());
		// The parser reports the missing file in both revisions, and the game adds a message of
		// its own after it.
		Lines expected{"error Error loading file, cannot find filename: " + path + ".none"};
		if (!tester)
			expected.push_back("error DIALOGUE:  Unable to load dialogue file");
		EXPECT_EQ(host.log, expected);
	}
	unlink(path.c_str());
	unlink(longer.c_str());
}

TEST(QVDialogueTree, UnloadedTreeWarnsAndFallsBack)
{
	// The warning goes to the log and not to the error callback, so the capture has to exist
	// before the first call.
	qv::LogCapture log;
	QVDialogueTree tree;
	EXPECT_STREQ(tree.GetResponse(), "");
	EXPECT_EQ(tree.GetCurrent(), 0);
	EXPECT_EQ(log.Warnings(), "DIALOGUE:  Attempting to get a response without a dialog file loaded, it is likely "
							  "that the dialogue file failed loading.\n");
	// Without a current response the count is 0 and the text and note are null, while GetResponse
	// still returns an empty string that can be printed.
	EXPECT_EQ(tree.GetAnswerCount(), 0);
	EXPECT_EQ(tree.GetAnswerText(0), nullptr);
	EXPECT_EQ(tree.GetChorFile(), nullptr);
	EXPECT_FALSE(tree.ChooseAnswer(0));
}

TEST(QVDialogueTree, CopiesAreDeepAndIndependent)
{
	// Declared outside the block so that it outlives every tree it was copied from.
	QVDialogueTree copy;
	{
		auto original = std::make_unique<QVDialogueTree>(Revision(false));
		ASSERT_TRUE(original->Load((FixtureDir() + "walk.txt").c_str()));
		original->Reset();
		// The copy constructor is used here, the assignment on the next line and the move
		// constructor further down, so each way of duplicating or handing over a tree gets
		// exercised.
		QVDialogueTree second(*original);
		copy = second;
		// Emptied after the copies were made. A table shared between the trees would be lost to
		// them as well.
		original->Clear();
		EXPECT_EQ(original->GetResponseCount(), 0);
		QVDialogueTree moved(std::move(second));
		EXPECT_EQ(moved.GetResponseCount(), 3);
	}
	// The originals are gone; the copy still holds the whole dialogue.
	ASSERT_TRUE(copy.IsLoaded());
	EXPECT_STREQ(copy.GetSpeaker(), "Clerk");
	EXPECT_STREQ(copy.GetResponse(), "Good morning. Can I help you?");
	EXPECT_STREQ(copy.GetAnswerText(1), "Nothing, thanks.");
	// The copy must be able to move and look up responses with its own tables, not just hold the
	// text.
	ASSERT_TRUE(copy.ChooseAnswer(1));
	EXPECT_STREQ(copy.GetResponse(), "Have a nice day.");
	EXPECT_EQ(copy.GetAnswerText(0), nullptr) << "a closing answer has no text";

	copy.Clear();
	EXPECT_FALSE(copy.IsLoaded());
	EXPECT_EQ(copy.GetCurrent(), 0);
}
} // namespace

namespace
{
// Every truncation of a good file is a bad file: each must load or fail without reading
// past its text, and a walk over whatever was read must stay inside the tables.
TEST(QVDialogueTree, EveryTruncatedFixtureIsSafe)
{
	for (const char* fixture : {"walk.txt", "checks.txt"})
	{
		std::string text = ReadFile(FixtureDir() + fixture);
		// Runs from the empty file up to and including the complete text, one character more each
		// time.
		for (size_t length = 0; length <= text.size(); ++length)
		{
			std::string path = WriteTemp("cut.txt", text.substr(0, length));
			for (bool tester : {false, true})
			{
				qv::LogCapture quiet;
				QVDialogueTree tree(Revision(tester));
				Recorder host;
				host.Attach(tree);
				// A long run of yes replies makes checks pass, so the walk follows their jumps,
				// including those to responses the cut removed.
				host.checks = std::deque<int>(64, 1);
				// Either result is fine here, as many cuts end inside an entry. The walk goes
				// ahead in both cases.
				tree.Load(path.c_str());
				tree.Reset();
				for (int step = 0; step < 6; ++step)
				{
					tree.GetResponse();
					// Without this test an empty answer list would mean a remainder by zero.
					// Otherwise the remainder keeps the index inside the list and varies it from
					// step to step.
					if (tree.GetAnswerCount() > 0)
						tree.ChooseAnswer(step % tree.GetAnswerCount());
				}
				// An empty table counts as one entry, so position 0 passes when the cut left no
				// response at all.
				ASSERT_LT(tree.GetCurrent(), std::max(tree.GetResponseCount(), 1)) << fixture << " cut at " << length;
			}
			unlink(path.c_str());
		}
	}
}
} // namespace
