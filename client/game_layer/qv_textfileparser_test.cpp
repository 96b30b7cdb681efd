/*
 * Checks how the parser loads text, digests strings and numbers, handles markers and keeps its
 * cursor in range. ParserFixture gathers the parser's messages in one string, so a test can
 * compare the exact error output or show that there was none. Whitespace rules and digests are
 * tables of cases, each run on a parser of its own because a load appends to what is already
 * stored. Tests that need files create them under the temporary folder and unlink them afterwards,
 * and they read through the default plain-file reader.
 */
#include "client/game_layer/qv_textfileparser.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

namespace
{
struct ParserFixture
{
	QVTextFileParser parser;
	std::string errors;

	ParserFixture()
	{
		// The callback holds this fixture's address, so a fixture must not be copied: the copy's
		// parser would still write to the first one's errors.
		parser.SetErrorCallback([this](const char* text) { errors += text; });
	}
	// Blanks are dropped except inside quotes. The result is not checked, and a second call
	// without a Reset appends.
	void Load(const std::string& text) { parser.LoadText(text, true, true); }
};

// The stored length counts the NUL, hence the minus one. Something must be loaded: a length of 0
// would give -1, which turns into a huge size.
std::string Loaded(const QVTextFileParser& p) { return std::string(p.GetText(), p.GetLength() - 1); }

std::string TempPath(const std::string& name)
{
	// The process id keeps test runs going on at the same time off each other's files.
	return testing::TempDir() + "qv_parser_" + std::to_string(getpid()) + "_" + name;
}

TEST(QVTextFileParser, WhitespaceRulesOnLoad)
{
	struct Case
	{
		const char* source;
		// These two are passed to LoadText as skipWhitespace and keepWhitespaceInQuotes.
		bool skip;
		bool keep;
		const char* expected;
	};
	// Each quote mark flips the quoted state, so in the fourth row the blanks between the two
	// strings go while the one in "b c" stays. The last row shows that empty text still counts as
	// loaded.
	const Case cases[] = {
		{"a b", true, true, "ab"},
		{"\"a b\"", true, true, "\"a b\""},
		{"\"a b\"", true, false, "\"ab\""},
		{"\"a\" \t\n\"b c\" d", true, true, "\"a\"\"b c\"d"},
		{"a\tb\nc", false, false, "a\tb\nc"},
		// Line ends from other systems read as line feeds; a lone carriage return is no blank.
		{"\"x\"\r\n1.\"y z\"\r\n", true, true, "\"x\"1.\"y z\""},
		{"\"a\r\nb\"", true, true, "\"a\nb\""},
		{"a\rb", true, true, "a\rb"},
		{"a\r\nb", false, false, "a\nb"},
		{"", true, true, ""},
	};
	for (const Case& c : cases)
	{
		QVTextFileParser p;
		p.LoadText(c.source, c.skip, c.keep);
		EXPECT_TRUE(p.IsLoaded());
		EXPECT_EQ(Loaded(p), c.expected) << "source: " << c.source;
		EXPECT_EQ(p.GetPosition(), 0);
	}
}

TEST(QVTextFileParser, LoadFileAndOpenFailures)
{
	std::string path = TempPath("crlf.txt");
	{
		// Binary mode writes the line ends exactly as given, and the temporary stream closes at
		// the end of the statement, before the parser opens the file.
		std::ofstream(path, std::ios::binary) << "\"Speaker\"\r\n0. \"Hi there\"\r\n";
	}
	ParserFixture f;
	// Stops the test on failure, since Loaded needs a stored text.
	ASSERT_TRUE(f.parser.LoadFile(path.c_str(), true, true));
	EXPECT_EQ(Loaded(f.parser), "\"Speaker\"0.\"Hi there\"");
	EXPECT_EQ(f.errors, "");
	unlink(path.c_str());

	// A failed open names the file and leaves the text alone.
	std::string missing = TempPath("missing.txt");
	// The reader fills a separate string, so a failed read never reaches the parser's buffer.
	EXPECT_FALSE(f.parser.LoadFile(missing.c_str(), true, true));
	EXPECT_EQ(f.errors, "Error loading file, cannot find filename: " + missing + "\n");
	EXPECT_EQ(Loaded(f.parser), "\"Speaker\"0.\"Hi there\"");
}

// Only regular files up to the size limit are read: a device would be read without
// end and a pipe would block the open.
TEST(QVTextFileParser, RefusesWhatIsNotASmallRegularFile)
{
	std::string fifo = TempPath("fifo");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	std::string folder = testing::TempDir();
	// All three can be opened for reading and are then turned away by the file type check, which
	// is why they share one message.
	for (const std::string& path : {std::string("/dev/zero"), fifo, folder})
	{
		ParserFixture f;
		EXPECT_FALSE(f.parser.LoadFile(path.c_str(), true, true)) << path;
		EXPECT_EQ(f.errors, "Error loading file, not a regular file: " + path + "\n");
		EXPECT_FALSE(f.parser.IsLoaded());
	}
	unlink(fifo.c_str());

	std::string big = TempPath("big.txt");
	for (size_t size : {QVTextFileParser::MAX_TEXT_BYTES, QVTextFileParser::MAX_TEXT_BYTES + 1})
	{
		{
			std::ofstream out(big, std::ios::binary | std::ios::trunc);
			out << "\"S\"";
			// Seeking to size - 1 and writing one byte gives a file of exactly size bytes; the gap
			// reads back as zeros.
			out.seekp(static_cast<std::streamoff>(size) - 1);
			out.put('x');
		}
		ParserFixture f;
		bool fits = size == QVTextFileParser::MAX_TEXT_BYTES;
		EXPECT_EQ(f.parser.LoadFile(big.c_str(), false, false), fits) << size;
		EXPECT_EQ(f.errors, fits ? "" : "Error loading file, larger than the 4 MB a text file may hold: " + big + "\n");
		// With no blanks skipped, every byte is stored, zeros included, plus the NUL: 4194304 + 1.
		// A refused file leaves the length at 0.
		EXPECT_EQ(static_cast<size_t>(f.parser.GetLength()), fits ? size + 1 : 0u);
	}
	unlink(big.c_str());

	// Text read some other way keeps the same limit.
	ParserFixture f;
	// Skipping would drop every one of these spaces, so this shows that the limit applies to the
	// text as given, before blanks are removed.
	EXPECT_FALSE(f.parser.LoadText(std::string(QVTextFileParser::MAX_TEXT_BYTES + 1, ' '), true, true, "x.txt"));
	EXPECT_EQ(f.errors, "Error loading file, larger than the 4 MB a text file may hold: x.txt\n");
}

TEST(QVTextFileParser, Digests)
{
	enum Op
	{
		STRING,
		INT,
		FLOAT
	};
	struct Case
	{
		const char* text;
		Op op;
		bool consume;
		bool ok;
		std::string value; // string result, or the number printed
		// A failed digest that consumes leaves the cursor where it stopped: in "ab<c it has passed
		// the quote, a and b, so 3. Without consume the cursor returns to 0.
		int positionAfter;
		const char* error;
	};
	// Built by count, because a std::string made from the literal "\0" would be empty.
	const std::string nul(1, '\0');
	// A number needs a digit before its dot, so .5 fails at once, while 5. takes the dot and ends
	// on 2. In 1.5.2 the second dot ends the run. The oversized integer saturates, but all 11 of
	// its digits are consumed.
	const Case cases[] = {
		{"\"hello\"x", STRING, true, true, "hello", 7, ""},
		{"\"hello\"x", STRING, false, true, "hello", 0, ""},
		{"\"\"x", STRING, true, true, nul, 2, ""},
		{"x\"a\"", STRING, true, false, "", 0, "PARSER:  Attempting to digest string starting at non \"\n"},
		{"\"ab<c\"", STRING, true, false, "", 3,
		 "TEXTFILE:  Found < in parse string, invalid character, you are likely missing a quotation mark\n"},
		{"\"ab<c\"", STRING, false, false, "", 0,
		 "TEXTFILE:  Found < in parse string, invalid character, you are likely missing a quotation mark\n"},
		// The end of the text before the closing quote fails without a message of its own.
		{"\"abc", STRING, true, false, "", 4, ""},
		{"\"abc", STRING, false, false, "", 0, ""},
		{"-12x", INT, true, true, "-12", 3, ""},
		{"-12x", INT, false, true, "-12", 0, ""},
		{"-a", INT, true, false, "", 1, ""},
		{"-a", INT, false, false, "", 0, ""},
		{"99999999999>", INT, true, true, std::to_string(INT_MAX), 11, ""},
		{"1.5.2", FLOAT, true, true, "1.5", 3, ""},
		{"1.5.2", FLOAT, false, true, "1.5", 0, ""},
		{".5", FLOAT, true, false, "", 0, ""},
		{"5.", FLOAT, true, true, "5", 2, ""},
		{"-0.25>", FLOAT, true, true, "-0.25", 5, ""},
	};
	for (const Case& c : cases)
	{
		ParserFixture f;
		f.Load(c.text);
		std::string value;
		bool ok = false;
		if (c.op == STRING)
		{
			// DigestString clears its output on failure by itself; the number branches below must
			// blank the value to match the table.
			ok = f.parser.DigestString(value, c.consume);
		}
		else if (c.op == INT)
		{
			// No integer row yields 7, so finding it afterwards proves that nothing was written.
			int n = 7;
			ok = f.parser.DigestInt(n, c.consume);
			value = ok ? std::to_string(n) : "";
			if (!ok)
			{
				EXPECT_EQ(n, 7) << "a failed digest leaves its output alone";
			}
		}
		else
		{
			float x = 7.0f;
			ok = f.parser.DigestFloat(x, c.consume);
			char buffer[32];
			// The %g format drops trailing zeros, so 5.0 prints as the 5 the table expects.
			snprintf(buffer, sizeof(buffer), "%g", x);
			value = ok ? buffer : "";
		}
		EXPECT_EQ(ok, c.ok) << c.text;
		EXPECT_EQ(value, c.value) << c.text;
		EXPECT_EQ(f.parser.GetPosition(), c.positionAfter) << c.text;
		EXPECT_EQ(f.errors, c.error) << c.text;
		EXPECT_EQ(f.parser.GetMarkerCount(), 0) << "look-ahead leaves no marker behind: " << c.text;
	}
}

TEST(QVTextFileParser, LessThanAllowedInStringsForTheTester)
{
	ParserFixture f;
	// The flag is looked at while a string is digested, not while text is loaded.
	f.parser.SetAllowLessThanInStrings(true);
	f.Load("\"a<b\"");
	std::string out;
	EXPECT_TRUE(f.parser.DigestString(out, true));
	EXPECT_EQ(out, "a<b");
	EXPECT_EQ(f.errors, "");
}

TEST(QVTextFileParser, SkipToAndMarkers)
{
	ParserFixture f;
	f.Load("ab>cd>");
	// The marks sit at 2 and 5: consuming steps past the first to 3, and the next call stops on
	// the second at 5.
	EXPECT_TRUE(f.parser.SkipTo('>', true));
	EXPECT_EQ(f.parser.GetPosition(), 3);
	EXPECT_TRUE(f.parser.SkipTo('>', false));
	EXPECT_EQ(f.parser.GetPosition(), 5);
	f.parser.Advance(1);
	EXPECT_FALSE(f.parser.SkipTo('>', true)) << "nothing follows";
	EXPECT_EQ(f.parser.GetPosition(), 6);
	EXPECT_EQ(f.parser.GetMarkerCount(), 0);
	f.parser.Back(6);
	EXPECT_TRUE(f.parser.SkipTo('\0', false)) << "the terminating NUL is a character like any other";
	EXPECT_EQ(f.parser.GetPosition(), 6);

	f.parser.Back(6);
	int marker = f.parser.PushMarker();
	EXPECT_EQ(marker, 0);
	f.parser.Advance(4);
	// Only index 0 exists here, so the call reports an error and the cursor stays at 4.
	f.parser.RestoreMarker(3);
	EXPECT_EQ(f.errors, "Attempt to restore point outside of marker index\n");
	EXPECT_EQ(f.parser.GetPosition(), 4);
	f.parser.RestoreMarker(marker);
	EXPECT_EQ(f.parser.GetPosition(), 0);
	EXPECT_EQ(f.parser.GetMarkerCount(), 1) << "restoring keeps the marker";
	f.parser.PopMarker();
	// This pop finds the stack empty and does nothing.
	f.parser.PopMarker();
	EXPECT_EQ(f.parser.GetMarkerCount(), 0);
}

TEST(QVTextFileParser, CursorStaysInsideTheText)
{
	ParserFixture f;
	// A new parser already owns a zeroed buffer, so its text reads as an empty string before any
	// load.
	EXPECT_EQ(f.parser.GetCapacity(), 100);
	EXPECT_STREQ(f.parser.GetText(), "");
	// Nothing loaded yet: every operation is a safe no-op.
	std::string s;
	int n = 0;
	EXPECT_EQ(f.parser.PeekChar(0), '\0');
	EXPECT_FALSE(f.parser.SkipTo('x', true));
	EXPECT_FALSE(f.parser.DigestString(s, true));
	EXPECT_FALSE(f.parser.DigestInt(n, true));
	f.parser.Advance(5);
	EXPECT_EQ(f.parser.GetPosition(), 0);

	f.Load("abc");
	f.parser.Advance(100);
	EXPECT_EQ(f.parser.GetPosition(), 3) << "stops on the terminating NUL";
	EXPECT_EQ(f.parser.PeekChar(0), '\0');
	// Offset 1 is past the stored length of 4, so the NUL comes from the range check and not from
	// the buffer.
	EXPECT_EQ(f.parser.PeekChar(1), '\0');
	EXPECT_EQ(f.parser.PeekChar(-1), 'c');
	f.parser.Back(100);
	EXPECT_EQ(f.parser.GetPosition(), 0);
	EXPECT_EQ(f.parser.PeekChar(-1), '\0');

	f.parser.PushMarker();
	f.parser.Reset();
	EXPECT_FALSE(f.parser.IsLoaded());
	EXPECT_EQ(f.parser.GetLength(), 0);
	EXPECT_EQ(f.parser.GetMarkerCount(), 1) << "Reset leaves the marker stack alone";

	// A second load goes after what the buffer holds, the cursor back at the start: only a Reset
	// between them makes the second text the one read.
	f.Load("abc");
	f.Load("xy");
	EXPECT_EQ(f.parser.GetLength(), 7) << "abc, its NUL, xy and its NUL";
	EXPECT_EQ(f.parser.PeekChar(0), 'a');
	f.parser.Reset();
	f.Load("xy");
	EXPECT_EQ(f.parser.GetLength(), 3);
	EXPECT_EQ(f.parser.PeekChar(0), 'x');

	// The buffer grows in steps of a hundred bytes and starts again at a hundred on Reset.
	f.Load(std::string(250, 'z'));
	// The xy text and its NUL are still there: 3 + 250 + 1 = 254.
	EXPECT_EQ(f.parser.GetLength(), 254);
	// Going from 100 to 254 needs 154 more bytes, rounded up to two steps.
	EXPECT_EQ(f.parser.GetCapacity(), 300);
	EXPECT_EQ(f.parser.PeekChar(0), 'x');
	f.parser.Reset();
	EXPECT_EQ(f.parser.GetCapacity(), 100);
}
} // namespace
