// Drives the built speechwalk program the way an author does: a file on the command
// line, answers on standard input, the transcript on standard output.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"
#include "speechwalk/speechwalk_console.h"

namespace
{
qv::ProgramResult RunSpeechwalk(const std::vector<std::string>& args, const std::string& cwd, const std::string& input)
{
	return qv::RunProgram(qv::BuiltProgram("speechwalk"), args, cwd, input, 20);
}

std::string FixtureDir() { return qv::SourceDir() + "/client/game_layer/testdata"; }

std::string TempDir()
{
	std::string dir = testing::TempDir() + "speechwalk_" + std::to_string(getpid());
	mkdir(dir.c_str(), 0755);
	return dir;
}

std::string ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

size_t Count(const std::string& text, const std::string& part)
{
	size_t n = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		++n;
	return n;
}

const char kSampleTranscript[] = "Speaker: Receptionist\n"
								 "Welcome to Quorvane. Do you have an appointment? (scenes/office/receptionist_greet.vcd)\n"
								 "0) I start work here today.\n"
								 "1) Just looking around.\n"
								 "ITEMGIVE:  name: VisitorBadge\n"
								 "invFile: badge.tga\n"
								 "curFile: badge_selected.tga\n"
								 "Then you need this badge. Keep it on you at all times. (scenes/office/receptionist_badge.vcd)\n"
								 "0) Thanks. Anything else?\n"
								 "EVENTCHECK:  1 if set event MetTheBosstrue.  0 if false.\n"
								 "The boss wants to see you first. His office is upstairs. (scenes/office/receptionist_boss.vcd)\n"
								 "0) On my way.\n"
								 "1) Can I help with anything here?\n"
								 "ITEMCHECK:  1 if have item CoffeeMug.  0 if don't have.\n"
								 "Could you bring me a coffee? My mug is on the kitchen shelf. (scenes/office/receptionist_coffee.vcd)\n"
								 "0) Sure.\n"
								 "1) Not now.\n"
								 "MINIGAME:  Calling minigame with filename TrashMiniGame.txt\n"
								 "Wonderful, thank you! While you are at it, could you empty the bins? (scenes/office/receptionist_bins.vcd)\n"
								 "0) Sure, I'll toss the paper.\n"
								 "OUTPUT:  Calling output with eventID ReceptionDone\n"
								 "You are a natural. See you around. (scenes/office/receptionist_thanks.vcd)\n"
								 "0) <Close Dialogue>\n"
								 "Welcome to Quorvane. Do you have an appointment? (scenes/office/receptionist_greet.vcd)\n"
								 "0) I start work here today.\n"
								 "1) Just looking around.\n";

TEST(Speechwalk, Transcripts)
{
	struct Case
	{
		const char* name;
		std::string dir;
		const char* file;
		const char* input;
		const char* transcript;
	};
	const Case cases[] = {
		{"notes and closing answers", FixtureDir(), "walk.txt", "0 0 0 -1",
		 "Speaker: Clerk\n"
		 "Good morning. Can I help you? (clerk_hello.vcd)\n"
		 "0) Where is the copier?\n"
		 "1) Nothing, thanks.\n"
		 "Down the hall, next to the plant.\n"
		 "0) Thanks.\n"
		 "1) <Close Dialogue>\n"
		 "Have a nice day.\n"
		 "0) <Close Dialogue>\n"
		 "Good morning. Can I help you? (clerk_hello.vcd)\n"
		 "0) Where is the copier?\n"
		 "1) Nothing, thanks.\n"},
		// Entering 2 at an event check counts as false; a passing check moves one step only.
		{"checks, give, remove, minigame and output", FixtureDir(), "checks.txt", "2 1 0 0 1 0 0 1 0 1 -1",
		 "Speaker: Boss\n"
		 "EVENTCHECK:  1 if set event ReportDonetrue.  0 if false.\n"
		 "Did you finish the report?\n"
		 "0) Not yet.\n"
		 "1) Here it is.\n"
		 "ITEMGIVE:  name: OfficeKey\n"
		 "invFile: key.tga\n"
		 "curFile: key_selected.tga\n"
		 "Good work. Take this key.\n"
		 "0) Thanks.\n"
		 "ITEMCHECK:  1 if have item Stapler.  0 if don't have.\n"
		 "ITEMCHECK:  Remove Item\n"
		 "Bring me my stapler.\n"
		 "0) I will look for it.\n"
		 "1) Skip that.\n"
		 "MINIGAME:  Calling minigame with filename TrashGame.txt\n"
		 "Now go throw out the trash.\n"
		 "0) On it.\n"
		 "OUTPUT:  Calling output with eventID BossDone\n"
		 "Report back when you are done.\n"
		 "0) <Close Dialogue>\n"
		 "EVENTCHECK:  1 if set event ReportDonetrue.  0 if false.\n"
		 "Good work. Take this key.\n"
		 "0) Thanks.\n"
		 "ITEMCHECK:  1 if have item Stapler.  0 if don't have.\n"
		 "ITEMCHECK:  Remove Item\n"
		 "Now go throw out the trash.\n"
		 "0) On it.\n"},
		{"responses numbered from 1", FixtureDir(), "numbering.txt", "-1",
		 "ERROR: Response numbering off, check if you are starting responses with 0\n\n"
		 "On Character: a\n"
		 "Character Number: 30Nearby:  new here.\"a)\"Welcome\n"
		 "ERROR: Response numbering off, check if you are starting responses with 0\n\n"
		 "On Character: \n"
		 "Character Number: 56Nearby:  .\"Thanks!\"\n"
		 "Speaker: Intern\n"
		 "\n"},
		// Run as the README shows, from the repository root: the minigame file is found
		// beside the dialogue, not in the working folder.
		{"the sample dialogue from the repository root", qv::SourceDir(), "game/maps/DialogFiles/Receptionist.txt",
		 "0 0 0 1 0 0 0 0 -1", kSampleTranscript},
		{"the sample dialogue from its own folder", qv::SourceDir() + "/game/maps/DialogFiles", "Receptionist.txt",
		 "0 0 0 1 0 0 0 0 -1", kSampleTranscript},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		qv::ProgramResult r = RunSpeechwalk({c.file}, c.dir, c.input);
		EXPECT_EQ(r.out, c.transcript);
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
	}
}

TEST(Speechwalk, CarriageReturnLineEndsWalkTheSame)
{
	std::string dir = TempDir();
	std::string lf = ReadFile(FixtureDir() + "/checks.txt");
	std::string crlf;
	for (char ch : lf)
		crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
	std::ofstream(dir + "/checks_crlf.txt", std::ios::binary) << crlf;
	std::ofstream(dir + "/TrashGame.txt", std::ios::binary) << ReadFile(FixtureDir() + "/TrashGame.txt");

	const char* input = "2 1 0 0 1 0 0 1 0 1 -1";
	qv::ProgramResult a = RunSpeechwalk({"checks.txt"}, FixtureDir(), input);
	qv::ProgramResult b = RunSpeechwalk({"checks_crlf.txt"}, dir, input);
	EXPECT_EQ(a.out, b.out);
	EXPECT_EQ(Count(b.out, "\r"), 0u);
	unlink((dir + "/checks_crlf.txt").c_str());
	unlink((dir + "/TrashGame.txt").c_str());
	rmdir(dir.c_str());
}

TEST(Speechwalk, Errors)
{
	struct Case
	{
		const char* name;
		const char* dialog; // nullptr: no argument; "": a file that is not there
		const char* input;
		int status;
		std::vector<std::string> contains; // in the transcript on standard output
		std::vector<std::string> absent;
		std::vector<std::string> err = {}; // parts of standard error; none: it stays empty
	};
	const Case cases[] = {
		{"no file argument", nullptr, "", 2, {"No filename argument given\n"}, {"Speaker"}},
		// A file that cannot be read or does not parse is not walked; the reader's messages
		// and the reason go to standard error.
		{"file cannot be opened",
		 "",
		 "0 -1",
		 1,
		 {},
		 {"Speaker", "Error loading"},
		 {"Error loading file, cannot find filename: case.txt\n"}},
		{"string without its closing quote",
		 "\"Guard\" 0. \"Halt! Who goes there?",
		 "-1",
		 1,
		 {},
		 {"Speaker", "TEXTFILE", "Halt"},
		 {"ERROR: Error Digesting string for response\n",
		  "speechwalk: case.txt cannot be parsed as a dialogue file: ERROR: Error Digesting string for response"}},
		{"file of blank space",
		 "\n",
		 "-1",
		 1,
		 {},
		 {"Speaker"},
		 {"speechwalk: case.txt cannot be parsed as a dialogue file: ", "Failed parsing name of speaker",
		  "(at line 2); the file holds only blank space\n"}},
		{"answer cut after its text",
		 "\"Clerk\" 0. \"Hello.\" a) \"Bye\" <",
		 "0 -1",
		 1,
		 {},
		 {"Speaker", "Hello"},
		 {"speechwalk: case.txt cannot be parsed as a dialogue file: ERROR: Error digesting response index for "
		  "answer"}},
		{"give tag names a missing entry",
		 "\"Clerk\" 0. \"Here.\" <ig \"3\" -1> * 0. \"Key\" \"k.tga\" \"k2.tga\"",
		 "-1",
		 0,
		 {"ERROR: Item give tag names \"3\", which is not an entry of the give list\n", "\nHere.\n"},
		 {"ITEMGIVE"}},
		// Read as a decimal number, an id without a leading digit names entry 0.
		{"give tag with a non-digit id",
		 "\"Clerk\" 0. \"Here.\" <ig \"key\" -1> * 0. \"Key\" \"k.tga\" \"k2.tga\"",
		 "-1",
		 0,
		 {"ERROR: Item Give Tag given with non-digit identifier\n", "ITEMGIVE:  name: Key\n", "\nHere.\n"},
		 {"which is not an entry of the give list"}},
		{"answer names a response outside the table",
		 "\"Clerk\" 0. \"Hello.\" a) \"Bye\" <7>",
		 "0 -1",
		 0,
		 {"ERROR: Response 7 does not exist, staying at response 0\n"},
		 {}},
		{"response number too large",
		 "\"Clerk\" 99999999999. \"Big\" a) \"x\" <0>",
		 "-1",
		 0,
		 {"ERROR: Response number 2147483647 is too large, responses are numbered 0 to 9999\n"},
		 {"\nBig\n"}},
		{"passing event check without a target",
		 "\"Clerk\" 0. \"Hello.\" <e \"Fire\" -1>",
		 "1 -1",
		 0,
		 {"EVENTCHECK:  1 if set event Firetrue.  0 if false.\n",
		  "ERROR: Event check \"Fire\" passed but names no response to go to\n", "\nHello.\n"},
		 {}},
		{"answer number that is not shown",
		 "\"Clerk\" 0. \"Hello.\" a) \"Hi\" <0>",
		 "5 -7 -1",
		 0,
		 {"Hello.\n0) Hi\nHello.\n0) Hi\nHello.\n0) Hi\n"},
		 {"enter"},
		 {"speechwalk: answer 5 is not one of the answers shown; enter one of them, or -1 to stop\n",
		  "speechwalk: answer -7 is not one"}},
		{"end of input without -1", "\"Clerk\" 0. \"Hello.\" a) \"Again\" <0>", "0 0", 0, {"Hello.\n0) Again\n"}, {}},
		{"text that is not a number",
		 "\"Clerk\" 0. \"One\" a) \"x\" <1> 1. \"Two\" a) \"x\" <2> 2. \"Three\"",
		 "0 abc 0 0",
		 0,
		 {"One\n", "Two\n"},
		 {"Three"},
		 {"speechwalk: \"abc\" on standard input is not a whole number; the walk ends here\n"}},
		// Read as integer input reads it: the 1 of "1.5" answers the check, the ".5" is the next read.
		{"a decimal at a check",
		 "\"Clerk\" 0. \"Hello.\" <i \"Pen\" 1> 1. \"Pen\"",
		 "1.5 1",
		 0,
		 {"\nPen\n"},
		 {"Hello.\n"},
		 {"speechwalk: \".5\" on standard input is not a whole number; the walk ends here\n"}},
		// The file's text as written: a Latin-1 byte passes; a control byte is shown, not sent to the terminal.
		{"bytes of another character set",
		 "\"Caf\xE9\" 0. \"Un caf\xE9 \x1B[2J?\"",
		 "-1",
		 0,
		 {"Speaker: Caf\xE9\n", "Un caf\xE9 \\x1B[2J?\n"},
		 {"\\xE9", "\x1B"}},
		{"a number too large, and a sign",
		 "\"Clerk\" 0. \"One\" a) \"x\" <1> 1. \"Two\" a) \"x\" <2> 2. \"Three\"",
		 "+0 99999999999 0",
		 0,
		 {"One\n", "Two\n"},
		 {"Three"},
		 {"speechwalk: \"99999999999\" on standard input is too large a number; the walk ends here\n"}},
		{"end of input at a check",
		 "\"Clerk\" 0. \"Hello.\" <i \"Pen\" -1> a) \"x\" <0>",
		 "",
		 0,
		 {"ITEMCHECK:  1 if have item Pen.  0 if don't have.\n", "Hello.\n0) x\n"},
		 {}},
		// A file that does not parse is not walked at all.
		{"unrecognised character",
		 "\"Clerk\" 0. \"Hello.\" # 1. \"Lost\"",
		 "-1",
		 1,
		 {},
		 {"Hello.\n", "Speaker", "ERROR"},
		 {"speechwalk: case.txt cannot be parsed as a dialogue file: ERROR: Unrecognnized character digested "
		  "(at line 1)\n"}},
		// The report's character number counts what the reader keeps; the line is the file's.
		{"unrecognised character further down",
		 "\"Clerk\"\r\n0. \"Hello, you.\"\r\n\r\n  a) \"Bye\" <1>\r\n\t# 1. \"Lost\"",
		 "-1",
		 1,
		 {},
		 {"Hello"},
		 {"Character Number: 32Nearby:  ",
		  "speechwalk: case.txt cannot be parsed as a dialogue file: ERROR: Unrecognnized character digested "
		  "(at line 5)\n"}},
		// What the reader quotes of a file of bytes is shown as text.
		{"bytes that are not text",
		 "\x11\xF5\x91\xFB\x01 0. \xC3\xA9",
		 "0 -1",
		 1,
		 {},
		 {"Speaker", "\x11", "\xF5", "\x01"},
		 {"\\x11", "speechwalk: case.txt cannot be parsed as a dialogue file: "}},
		// Named from the dialogue file, a device would be read without end.
		{"minigame file outside the dialogue's folder",
		 "\"Clerk\" 0. \"Hi\" <m \"../../../../../../../../dev/zero\" -1>",
		 "-1",
		 0,
		 {"Minigame file name \"../../../../../../../../dev/zero\" refused: it must name a file in the dialogue "
		  "file's folder\n\n",
		  "MINIGAME:  Calling minigame with filename ../../../../../../../../dev/zero\nHi\n"},
		 {}},
		{"format directives in the file are plain text",
		 "\"%s%n%d\" 0. \"100% %x %n\" <o \"%s%s\" -1>",
		 "-1",
		 0,
		 {"Speaker: %s%n%d\n", "OUTPUT:  Calling output with eventID %s%s\n", "100% %x %n\n"},
		 {}},
	};
	std::string dir = TempDir();
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::vector<std::string> args;
		std::string path = dir + "/case.txt";
		if (c.dialog && *c.dialog)
			std::ofstream(path, std::ios::binary) << c.dialog;
		else
			unlink(path.c_str());
		if (c.dialog)
			args.push_back("case.txt");
		qv::ProgramResult r = RunSpeechwalk(args, dir, c.input);
		EXPECT_EQ(r.status, c.status) << r.out << r.err;
		for (const std::string& part : c.contains)
			EXPECT_NE(r.out.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << r.out;
		for (const std::string& part : c.absent)
			EXPECT_EQ(r.out.find(part), std::string::npos) << "unexpected: " << part << "\nin:\n" << r.out;
		for (const std::string& part : c.err)
			EXPECT_NE(r.err.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << r.err;
		if (c.err.empty())
		{
			EXPECT_EQ(r.err, "");
		}
	}
	unlink((dir + "/case.txt").c_str());

	// A directory named as the dialogue file cannot be read either.
	qv::ProgramResult r = RunSpeechwalk({"."}, dir, "");
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "Error loading file, not a regular file: .\n");
	EXPECT_EQ(r.status, 1);
	rmdir(dir.c_str());
}

// Text that is no dialogue at all makes the reader stumble on every character: the first
// report says where, and the many that follow from it are counted, not shown.
TEST(Speechwalk, AFileOfJunkGivesItsFirstFaultNotHundredsOfLines)
{
	std::string dir = TempDir();
	std::ofstream(dir + "/junk.txt", std::ios::binary) << "thisisnotadialoguefile at all, just some junk text!\n";
	qv::ProgramResult r = RunSpeechwalk({"junk.txt"}, dir, "-1");
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "PARSER:  Attempting to digest string starting at non \"\n"
					 "ERROR: Failed parsing name of speaker at start of file\n"
					 "On Character: t\n"
					 "Character Number: 0Nearby:  thisisnota\n"
					 "speechwalk: junk.txt cannot be parsed as a dialogue file: PARSER:  Attempting to digest string "
					 "starting at non \" (at line 1; 109 more reports of the reader after it, not shown)\n");
	unlink((dir + "/junk.txt").c_str());
	rmdir(dir.c_str());
}

// The reader's words for a file with nothing in it speak of a quote; the tester says what the file is.
TEST(Speechwalk, AnEmptyFileIsCalledEmpty)
{
	std::string dir = TempDir();
	std::ofstream(dir + "/empty.txt", std::ios::binary);
	qv::ProgramResult r = RunSpeechwalk({"empty.txt"}, dir, "-1");
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err.substr(r.err.rfind("speechwalk: ")),
			  "speechwalk: empty.txt cannot be parsed as a dialogue file: PARSER:  Attempting to digest string "
			  "starting at non \" (at line 1); the file is empty\n");
	unlink((dir + "/empty.txt").c_str());
	rmdir(dir.c_str());
}

// The first argument is the dialogue file whatever it looks like; the rest are not read.
TEST(Speechwalk, TheFirstArgumentIsTheFile)
{
	std::string dir = TempDir();
	for (const char* name : {"--help", "--version", "-x", "-"})
	{
		qv::ProgramResult r = RunSpeechwalk({name}, dir, "");
		EXPECT_EQ(r.status, 1) << name;
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, "Error loading file, cannot find filename: " + std::string(name) + "\n");
	}
	std::ofstream(dir + "/--help", std::ios::binary) << "\"Clerk\" 0. \"Hello.\"";
	qv::ProgramResult r = RunSpeechwalk({"--help", "--version", "more"}, dir, "-1");
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "Speaker: Clerk\nHello.\n");
	// Each name after the first is said to be ignored, on standard error beside the transcript.
	EXPECT_EQ(r.err, "speechwalk: \"--version\" is ignored: one dialogue file is walked, --help\n"
					 "speechwalk: \"more\" is ignored: one dialogue file is walked, --help\n");
	unlink((dir + "/--help").c_str());
	rmdir(dir.c_str());
}

// Choosing an answer fetches the response again, whether or not the tree could move: its check is asked again.
TEST(Speechwalk, AnAnswerThatLeadsNowhereAsksTheChecksAgain)
{
	std::string dir = TempDir();
	std::ofstream(dir + "/nowhere.txt", std::ios::binary) << "\"Clerk\" 0. \"Hello.\" <i \"Pen\" -1> a) \"Bye\" <7>";
	qv::ProgramResult r = RunSpeechwalk({"nowhere.txt"}, dir, "0 0 0 -1");
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "Speaker: Clerk\n"
					 "ITEMCHECK:  1 if have item Pen.  0 if don't have.\n"
					 "Hello.\n"
					 "0) Bye\n"
					 "ERROR: Response 7 does not exist, staying at response 0\n"
					 "\n"
					 "On Character: \n"
					 "Character Number: 0Nearby:  \n"
					 "ITEMCHECK:  1 if have item Pen.  0 if don't have.\n"
					 "Hello.\n"
					 "0) Bye\n");
	unlink((dir + "/nowhere.txt").c_str());
	rmdir(dir.c_str());
}

// At a keyboard, a slip is named and the question asked again; the walk goes on.
TEST(Speechwalk, InteractiveConsoleAsksAgain)
{
	std::string dir = TempDir();
	std::string path = dir + "/interactive.txt";
	std::ofstream(path, std::ios::binary) << "\"Clerk\" 0. \"One\" <i \"Pen\" -1> a) \"x\" <1> 1. \"Two\"";
	std::istringstream in("yes 0 abc 1.5 0 -1");
	std::ostringstream out;
	std::ostringstream err;
	SpeechwalkConsole console(in, out, err, true);
	const char* argv[] = {"speechwalk", path.c_str()};
	EXPECT_EQ(console.Run(2, argv), 0);
	// "1.5" is the answer 1 (not shown: asked again), then ".5", which is no number.
	EXPECT_EQ(out.str(), "Speaker: Clerk\n"
						 "ITEMCHECK:  1 if have item Pen.  0 if don't have.\n"
						 "One\n"
						 "0) x\n"
						 "One\n"
						 "0) x\n"
						 "Two\n");
	EXPECT_EQ(err.str(), "speechwalk: \"yes\" is not a whole number; enter a number\n"
						 "speechwalk: \"abc\" is not a whole number; enter a number\n"
						 "speechwalk: answer 1 is not one of the answers shown; enter one of them, or -1 to stop\n"
						 "speechwalk: \".5\" is not a whole number; enter a number\n");
	unlink(path.c_str());
	rmdir(dir.c_str());
}
} // namespace
