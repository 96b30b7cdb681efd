#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/keyvalues/kv_test_util.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/memalloc.h"
#include "platform/testing/qv_testing.h"

namespace
{
class KeyValuesRead : public testing::Test
{
protected:
	void SetUp() override { SetDeveloperLevel(1); }
	void TearDown() override { SetDeveloperLevel(0); }
	qv::LogCapture log;
};

size_t Count(const std::string& text, const std::string& what)
{
	size_t n = 0;
	for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
		++n;
	return n;
}

TEST_F(KeyValuesRead, QuotingDoesNotChangeTheTree)
{
	for (const char* text : {"a { b 1 }", "\"a\" { \"b\" \"1\" }", "a{b\"1\"}", "\n\t\"a\"\n{\n\tb\t1\n}\n"})
	{
		SCOPED_TRACE(text);
		KVPtr kv = ParseText(text);
		EXPECT_STREQ(kv->GetNameString(), "a");
		KeyValues* b = kv->GetFirstSubKey();
		ASSERT_NE(b, nullptr);
		EXPECT_STREQ(b->GetNameString(), "b");
		EXPECT_EQ(b->GetDataType(), KeyValues::TYPE_INT);
		EXPECT_EQ(b->GetInt(), 1);
		EXPECT_EQ(b->GetNextKey(), nullptr);
	}
	EXPECT_EQ(log.Text(), "");
}

TEST_F(KeyValuesRead, ValuesAreTypedByTheirText)
{
	struct Case
	{
		const char* text;
		KeyValues::types_t type;
		double value; // the int or float read
	} cases[] = {
		{"12", KeyValues::TYPE_INT, 12},
		{"007", KeyValues::TYPE_INT, 7},
		{"+5", KeyValues::TYPE_INT, 5},
		{" 12", KeyValues::TYPE_INT, 12},
		{"99999999999", KeyValues::TYPE_INT, INT32_MAX},
		{"-99999999999", KeyValues::TYPE_INT, INT32_MIN},
		{"-3.5", KeyValues::TYPE_FLOAT, -3.5},
		{"3.", KeyValues::TYPE_FLOAT, 3},
		{".5", KeyValues::TYPE_FLOAT, 0.5},
		{"1e5", KeyValues::TYPE_FLOAT, 1e5},
		{"2.5E-1", KeyValues::TYPE_FLOAT, 0.25},
		{"0x10", KeyValues::TYPE_STRING, 0},
		{"12abc", KeyValues::TYPE_STRING, 0},
		{"12 ", KeyValues::TYPE_STRING, 0},
		{"1e", KeyValues::TYPE_STRING, 0},
		{"-", KeyValues::TYPE_STRING, 0},
		{".", KeyValues::TYPE_STRING, 0},
		{"inf", KeyValues::TYPE_STRING, 0},
		{"nan", KeyValues::TYPE_STRING, 0},
		{"", KeyValues::TYPE_STRING, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.text);
		std::string text = std::string("a { v \"") + c.text + "\" }";
		KVPtr kv = ParseText(text.c_str());
		ASSERT_EQ(kv->GetDataType("v"), c.type);
		if (c.type == KeyValues::TYPE_INT)
			EXPECT_EQ(kv->GetInt("v"), static_cast<int>(c.value));
		else if (c.type == KeyValues::TYPE_FLOAT)
			EXPECT_FLOAT_EQ(kv->GetFloat("v"), static_cast<float>(c.value));
		else
			EXPECT_STREQ(kv->GetString("v"), c.text);
	}

	// A quoted 007 is the int 7, and reading it as text makes the child a string.
	KVPtr kv = ParseText("a { v \"007\" }");
	EXPECT_STREQ(kv->GetString("v"), "7");
	EXPECT_EQ(kv->GetDataType("v"), KeyValues::TYPE_STRING);
}

// Random number-like values against the typing rule evaluated with the C library:
// all decimal integer is an int (strtoll, clamped), all decimal number a float
// (strtod, then to float, bit for bit), anything else the text itself.
TEST_F(KeyValuesRead, NumbersReadAsTheCLibraryReadsThem)
{
	std::mt19937 rng(20240611);
	auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
	auto digits = [&](int count)
	{
		std::string d;
		for (int i = 0; i < count; ++i)
			d += static_cast<char>('0' + (pick(3) == 0 ? 0 : pick(10)));
		return d;
	};
	std::vector<std::string> values;
	for (int i = 0; i < 3000; ++i)
	{
		std::string v(static_cast<size_t>(pick(4) == 0 ? pick(3) : 0), pick(2) ? ' ' : '\t');
		v += pick(3) == 0 ? (pick(2) ? "-" : "+") : "";
		v += digits(pick(5) == 0 ? pick(26) : pick(8));
		if (pick(2))
			v += "." + digits(pick(5) == 0 ? pick(26) : pick(8));
		if (pick(3) == 0)
			v += std::string(pick(2) ? "e" : "E") + (pick(2) ? "-" : pick(2) ? "+" : "") + digits(pick(4));
		if (pick(20) == 0)
			v += pick(2) ? "x" : " ";
		values.push_back(v);
	}
	std::string text = "a {";
	for (size_t i = 0; i < values.size(); ++i)
		text += " v" + std::to_string(i) + " \"" + values[i] + "\"";
	text += " }";
	KVPtr kv = ParseText(text.c_str());

	const std::regex integer("[ \t]*[+-]?[0-9]+");
	const std::regex decimal("[ \t]*[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?");
	for (size_t i = 0; i < values.size(); ++i)
	{
		const std::string& v = values[i];
		SCOPED_TRACE("\"" + v + "\"");
		KeyValues* node = kv->FindKey(("v" + std::to_string(i)).c_str());
		ASSERT_NE(node, nullptr);
		if (std::regex_match(v, integer))
		{
			ASSERT_EQ(node->GetDataType(), KeyValues::TYPE_INT);
			long long expected = strtoll(v.c_str(), nullptr, 10);
			expected = std::min<long long>(std::max<long long>(expected, INT32_MIN), INT32_MAX);
			EXPECT_EQ(node->GetInt(), expected);
		}
		else if (std::regex_match(v, decimal))
		{
			ASSERT_EQ(node->GetDataType(), KeyValues::TYPE_FLOAT);
			float expected = static_cast<float>(strtod(v.c_str(), nullptr));
			float got = node->GetFloat();
			EXPECT_EQ(memcmp(&got, &expected, sizeof(float)), 0) << got << " vs " << expected;
		}
		else
		{
			ASSERT_EQ(node->GetDataType(), KeyValues::TYPE_STRING);
			EXPECT_EQ(node->GetString(), v);
		}
	}
}

TEST_F(KeyValuesRead, CommentsRepeatedKeysAndQuotedBraces)
{
	KVPtr kv = ParseText("// heading\n"
						 "a // after the name\n"
						 "{\n"
						 "  k x//y\n"
						 "  k \"second\"\n"
						 "  \"{\" \"}\"\n"
						 "}\n"
						 "// trailing comment without a line break");
	EXPECT_STREQ(kv->GetString("k"), "x//y");
	ASSERT_NE(kv->GetFirstSubKey()->GetNextKey(), nullptr);
	EXPECT_STREQ(kv->GetFirstSubKey()->GetNextKey()->GetString(), "second");
	EXPECT_STREQ(kv->GetString("{"), "}");
	EXPECT_EQ(log.Text(), "");
}

TEST_F(KeyValuesRead, EscapesDependOnTheEscapeMode)
{
	const char* text = "a { v \"x\\ny\\\\z\\\"w\" }";
	KVPtr off = ParseText(text, false);
	// Without escapes the backslash is ordinary and the quote after it ends the token.
	EXPECT_STREQ(off->GetString("v"), "x\\ny\\\\z\\");

	KVPtr on = ParseText(text, true);
	EXPECT_STREQ(on->GetString("v"), "x\ny\\z\"w");
	EXPECT_TRUE(on->FindKey("v")->GetEscapeMode());

	log.Clear();
	KVPtr illegal = ParseText("a { v \"\\q\" }", true);
	EXPECT_STREQ(illegal->GetString("v"), "q");
	EXPECT_TRUE(log.Contains("KeyValues Error: ReadToken illegal character after \\ in file test.txt\n"));
}

TEST_F(KeyValuesRead, OverlongTokensKeep1023BytesAndReportEachByteDropped)
{
	std::string value(1500, 'v');
	std::string text = "a { k \"" + value + "\" next 1 }";
	KVPtr kv = ParseText(text.c_str());
	EXPECT_EQ(std::string(kv->GetString("k")), std::string(1023, 'v'));
	EXPECT_EQ(kv->GetInt("next"), 1);
	EXPECT_EQ(Count(log.Text(), " ReadToken overflow"), 1500u - 1023u);

	// The same bound holds for unquoted tokens.
	std::string unquoted = "a { k " + value + " next 2 }";
	kv = ParseText(unquoted.c_str());
	EXPECT_EQ(strlen(kv->GetString("k")), 1023u);
	EXPECT_EQ(kv->GetInt("next"), 2);
}

// A byte of 128 or more ends an unquoted token, and a token that starts at one is empty: quoted,
// UTF-8 text reads whole; unquoted, it stops the key or the value, and an empty key ends the load.
TEST_F(KeyValuesRead, BytesAbove127EndUnquotedTokens)
{
	KVPtr kv = ParseText("\"\xE5\x90\x8D\" { \"\xE9\x8D\xB5\" \"caf\xC3\xA9\" plain 1 }\n"
						 "second { x 2 }");
	EXPECT_STREQ(kv->GetNameString(), "\xE5\x90\x8D");
	EXPECT_STREQ(kv->GetString("\xE9\x8D\xB5"), "caf\xC3\xA9");
	EXPECT_EQ(kv->GetInt("plain"), 1);
	ASSERT_NE(kv->GetNextKey(), nullptr);
	EXPECT_EQ(kv->GetNextKey()->GetInt("x"), 2);
	EXPECT_EQ(log.Text(), "");

	kv = ParseText("block { name caf\xC3\xA9 after 1 }");
	EXPECT_STREQ(kv->GetString("name"), "caf");
	EXPECT_EQ(kv->FindKey("after"), nullptr);
	EXPECT_TRUE(log.Contains("RecursiveLoadFromBuffer:  got empty keyname"));

	// A top-level name that starts with such a byte is an empty token: nothing loads.
	kv = ParseText("\xC3\xA9 { x 1 }");
	EXPECT_EQ(kv->GetFirstSubKey(), nullptr);

	// Inside a block too deep to keep, such a byte stops the skipping as it stops reading.
	std::string deep = "root { ";
	for (int i = 0; i < KeyValues::kMaxNesting + 2; ++i)
		deep += "k { ";
	deep += "\xC3\xA9 }";
	kv = ParseText(deep.c_str());
	EXPECT_TRUE(log.Contains("got empty keyname"));
}

TEST_F(KeyValuesRead, TopLevelBlocksFormASiblingChain)
{
	size_t before = g_pMemAlloc->BytesInUse();
	{
		KVPtr kv = ParseText("first { a 1 } second { b 2 } third { }");
		EXPECT_STREQ(kv->GetNameString(), "first");
		ASSERT_NE(kv->GetNextKey(), nullptr);
		EXPECT_STREQ(kv->GetNextKey()->GetNameString(), "second");
		EXPECT_EQ(kv->GetNextKey()->GetInt("b"), 2);
		ASSERT_NE(kv->GetNextKey()->GetNextKey(), nullptr);
		EXPECT_EQ(kv->GetNextKey()->GetNextKey()->GetNextKey(), nullptr);
	}
	EXPECT_EQ(g_pMemAlloc->BytesInUse(), before);
}

TEST_F(KeyValuesRead, ErrorReportNamesTheFileAndTheKeyPath)
{
	KVPtr kv = ParseText("a { b { c 1 } d }", false, nullptr, "scripts/x.txt");
	EXPECT_EQ(log.Text(), "KeyValues Error: RecursiveLoadFromBuffer:  got } in key in file scripts/x.txt\n"
						  "a, d, (*b*), (*c*), \n");
	EXPECT_EQ(kv->GetInt("b/c"), 1);
	EXPECT_NE(kv->FindKey("d"), nullptr);
}

// Malformed text loads what it can, reports, and never crashes.
TEST_F(KeyValuesRead, MalformedTextLoadsWhatItCan)
{
	struct Case
	{
		const char* name;
		const char* text;
		bool escapes;
		const char* message;
		const char* presentKey; // a key path that must have been read
	} cases[] = {
		{"unterminated quote", "a { b 1 c \"xyz", false, "ReadToken unexpected EOF in quoted string", "b"},
		{"missing closing brace", "a { b 1 c { d 2 }", false, "got EOF instead of keyname", "c/d"},
		{"stray closing brace", "x { b 1 } } a { d 2 }", false, "LoadFromBuffer: missing {", nullptr},
		{"brace at top level", "{ q 1 } x { b 1 }", false, "LoadFromBuffer: missing {", nullptr},
		{"key without value", "a { b }", false, "got } in key", "b"},
		{"value at end of text", "a { b", false, "got NULL key", "b"},
		{"missing opening brace", "a b", false, "LoadFromBuffer: missing {", nullptr},
		{"empty key", "a { k 1 \"\" 2 }", false, "got empty keyname", "k"},
		{"line break in string", "a { b \"x\ny\" }", false, "unexpected CR/LF in string", "b"},
		{"escape at end", "a { b \"x\\", true, "ReadToken unexpected EOF after \\", nullptr},
		{"include without name", "a { b 1 } #include", false, "#include is NULL ", "b"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		log.Clear();
		KVPtr kv(new KeyValues("root"));
		kv->SetEscapeMode(c.escapes);
		EXPECT_TRUE(kv->LoadFromBuffer("bad.txt", c.text, nullptr));
		EXPECT_TRUE(log.Contains(c.message)) << log.Text();
		EXPECT_TRUE(log.Contains("in file bad.txt"));
		if (c.presentKey)
		{
			EXPECT_NE(kv->FindKey(c.presentKey), nullptr);
		}
	}

	// A brace at the top level names a block like any other token: the name
	// after a stray one is taken for its missing opening brace.
	KVPtr stray = ParseText("x { b 1 } } a { d 2 }");
	std::string names;
	for (KeyValues* node = stray.get(); node; node = node->GetNextKey())
		names += std::string(node->GetNameString()) + " ";
	EXPECT_EQ(names, "x } { 2 ");
	EXPECT_EQ(stray->GetInt("b"), 1);
	KVPtr leading = ParseText("{ q 1 } x { b 1 }");
	EXPECT_EQ(leading->GetNextKey()->GetNextKey()->GetInt("b"), 1) << "blocks { 1 x";
}

// Once the text ends inside nested blocks, each open block reads again, finds the end and says so.
TEST_F(KeyValuesRead, TheEndInsideNestedBlocksIsReportedByEachOpenBlock)
{
	KVPtr kv = ParseText("a { b { c { d 1");
	EXPECT_EQ(Count(log.Text(), "RecursiveLoadFromBuffer:  got EOF instead of keyname"), 3u);
	EXPECT_EQ(kv->GetInt("b/c/d"), 1);
	log.Clear();
	kv = ParseText("a { b { \"\" 1 } c 2 }");
	EXPECT_EQ(Count(log.Text(), "got empty keyname"), 1u);
	EXPECT_EQ(Count(log.Text(), "got EOF instead of keyname"), 1u) << "the outer block reads on after the empty key";
	EXPECT_EQ(kv->FindKey("c"), nullptr);
}

TEST_F(KeyValuesRead, RandomBytesNeverCrash)
{
	std::mt19937 rng(1234);
	for (int round = 0; round < 20; ++round)
	{
		std::string text(4096, ' ');
		for (char& ch : text)
		{
			// Lean towards the bytes that drive the reader so the paths get exercised.
			static const char kSyntax[] = "{}\"\\/ \n\t#";
			unsigned r = rng();
			ch = (r & 3) ? kSyntax[(r >> 8) % (sizeof(kSyntax) - 1)] : static_cast<char>(1 + (r >> 8) % 255);
		}
		KVPtr kv(new KeyValues("root"));
		kv->SetEscapeMode(round & 1);
		EXPECT_TRUE(kv->LoadFromBuffer("random.txt", text.c_str(), nullptr));
	}
}

TEST_F(KeyValuesRead, DeepNestingIsBoundedAndTheRestStillLoads)
{
	const int levels = 100000;
	std::string text = "root { ";
	for (int i = 0; i < levels; ++i)
		text += "k{";
	for (int i = 0; i < levels; ++i)
		text += "}";
	text += " after 1 }";
	KVPtr kv = ParseText(text.c_str());
	EXPECT_EQ(kv->GetInt("after"), 1);
	EXPECT_EQ(Count(log.Text(), "nested too deep"), 1u);

	int depth = 0;
	for (KeyValues* node = kv->FindKey("k"); node; node = node->FindKey("k"))
		++depth;
	EXPECT_EQ(depth, KeyValues::kMaxNesting); // the last one is left empty

	// An unclosed deep file ends with the end-of-text error, not a crash.
	log.Clear();
	std::string unclosed(300000, '{');
	kv = ParseText(("a " + unclosed).c_str());
	EXPECT_TRUE(log.Contains("got EOF instead of keyname"));
}

TEST_F(KeyValuesRead, IncludesFollowAllBlocksOfTheIncludingFile)
{
	CMemoryFileSystem fs;
	fs.Add("scripts/main.txt", "#include \"inc.txt\"\nmain { m 1 }\n#include \"missing.txt\"\nmain2 { m 2 }");
	fs.Add("scripts/inc.txt", "inc { i 3 }\n#include \"inc2.txt\"");
	fs.Add("scripts/inc2.txt", "inc2 { j 4 }");

	KVPtr kv(new KeyValues("x"));
	ASSERT_TRUE(kv->LoadFromFile(&fs, "scripts\\main.txt"));
	std::string order;
	for (KeyValues* node = kv.get(); node; node = node->GetNextKey())
		order += std::string(node->GetNameString()) + " ";
	EXPECT_EQ(order, "main main2 inc inc2 ");
	EXPECT_EQ(kv->GetNextKey()->GetNextKey()->GetInt("i"), 3);
	EXPECT_EQ(log.Warnings(), "");
	EXPECT_TRUE(log.Contains("KeyValues::ParseIncludedKeys: Couldn't load included keyvalue file scripts\\missing.txt\n"))
		<< "a developer message";
	EXPECT_EQ(fs.openCount, 0);
}

TEST_F(KeyValuesRead, IncludeCyclesStop)
{
	CMemoryFileSystem fs;
	fs.Add("a.txt", "#include b.txt\nablock { v 1 }");
	fs.Add("b.txt", "#include a.txt\nbblock { v 2 } broken {");
	KVPtr kv(new KeyValues("x"));
	ASSERT_TRUE(kv->LoadFromFile(&fs, "a.txt"));
	EXPECT_STREQ(kv->GetNameString(), "ablock");
	ASSERT_NE(kv->GetNextKey(), nullptr);
	EXPECT_STREQ(kv->GetNextKey()->GetNameString(), "bblock");
	EXPECT_TRUE(log.Contains("already being loaded"));
	// Errors inside the included file name that file.
	EXPECT_TRUE(log.Contains("in file b.txt"));

	// Each load ends by clearing the name, so an error of the including file after its include names none.
	log.Clear();
	fs.Add("c.txt", "#include d.txt\nc { x }");
	fs.Add("d.txt", "d { }");
	ASSERT_TRUE(kv->LoadFromFile(&fs, "c.txt"));
	EXPECT_TRUE(log.Contains("RecursiveLoadFromBuffer:  got } in key in file \n"));
	EXPECT_FALSE(log.Contains("in file c.txt"));
}

TEST_F(KeyValuesRead, LoadFromFileFailuresAndZeroBytes)
{
	CMemoryFileSystem fs;
	KVPtr kv(new KeyValues("x"));
	EXPECT_FALSE(kv->LoadFromFile(&fs, "absent.txt"));
	EXPECT_FALSE(kv->LoadFromFile(nullptr, "absent.txt"));

	fs.Add("zero.txt", std::string("a { b 1 }\0c { d 2 }", 19));
	EXPECT_TRUE(kv->LoadFromFile(&fs, "zero.txt"));
	EXPECT_EQ(kv->GetInt("b"), 1);
	EXPECT_TRUE(log.Contains("zero.txt holds a zero byte at offset 9"));

	// Inside a block or a quoted text the reader itself reports the early end: no second word.
	struct Case
	{
		const char* name;
		std::string text;
		const char* readerError;
	} cases[] = {
		{"inblock.txt", std::string("a { b 1 \0 c 2 }", 15), "got EOF instead of keyname"},
		{"inquote.txt", std::string("a { b \"1\0\" }", 12), "unexpected EOF in quoted string"},
		{"afterName.txt", std::string("a { } c\0 { }", 12), "LoadFromBuffer: missing {"},
	};
	for (const Case& c : cases)
	{
		log.Clear();
		fs.Add(c.name, c.text);
		KVPtr other(new KeyValues("x"));
		EXPECT_TRUE(other->LoadFromFile(&fs, c.name));
		EXPECT_TRUE(log.Contains(c.readerError)) << c.name;
		EXPECT_FALSE(log.Contains("holds a zero byte")) << c.name;
	}
}
} // namespace
