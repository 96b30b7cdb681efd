#include "server/scenes/scenetokenprocessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/qv_testing.h"
#include "server/scenes/scenes_test_util.h"

namespace
{

// Every token up to the first empty one, which is where the reader stops too.
std::vector<std::string> Tokens(const std::string& text)
{
	CSceneTokenProcessor tok;
	tok.SetBuffer(scenetest::TextEngine(), text.data(), text.size());
	std::vector<std::string> out;
	for (size_t i = 0; i <= text.size(); ++i)
	{
		EXPECT_TRUE(tok.GetToken(true));
		if (!tok.CurrentToken()[0])
			break;
		out.push_back(tok.CurrentToken());
	}
	EXPECT_STREQ("", tok.CurrentToken());
	EXPECT_TRUE(tok.GetToken(true)) << "reading past the end still answers true";
	EXPECT_STREQ("", tok.CurrentToken());
	return out;
}

using List = std::vector<std::string>;

TEST(SceneTokenProcessor, CutsWordsBracesColonsAndQuotedStrings)
{
	EXPECT_EQ((List{"event", "speak", "hello world", "{", "time", "1.5", "-1", "}"}),
			  Tokens("event speak \"hello world\"\n{\n\ttime 1.5 -1\n}"));
	EXPECT_EQ((List{"a", "{", "b", "}", "c", "d e"}), Tokens("a{b}c\"d e\""));
	// A colon outside quotes is a token of its own, as the engine's reader cuts it.
	EXPECT_EQ((List{"param", "vo", ":", "line", "vo:line"}), Tokens("param vo:line \"vo:line\""));
	EXPECT_EQ((List{"x", "y//z"}), Tokens("// Choreo version 1\r\nx // note\r\n//\ny//z"));
	EXPECT_EQ((List{"a/b", "c"}), Tokens("a/b c"));
	EXPECT_EQ((List{"open to the end"}), Tokens("\"open to the end"));
	EXPECT_EQ((List{}), Tokens(""));
	EXPECT_EQ((List{}), Tokens(" \t\r\n // only a comment"));

	// An empty quoted string is an empty token, which the reader takes for the end.
	CSceneTokenProcessor tok;
	tok.SetBuffer(scenetest::TextEngine(), "x \"\" y");
	for (const char* expected : {"x", "", "y", ""})
	{
		EXPECT_TRUE(tok.GetToken(true));
		EXPECT_STREQ(expected, tok.CurrentToken());
	}
}

TEST(SceneTokenProcessor, ReadsACopyUpToTheGivenLengthOrTheFirstNul)
{
	std::string text = "alpha beta";
	CSceneTokenProcessor tok;
	tok.SetBuffer(scenetest::TextEngine(), text.data(), 7); // "alpha b"
	text.assign(text.size(), '#'); // the processor reads its own copy
	EXPECT_TRUE(tok.GetToken(true));
	EXPECT_STREQ("alpha", tok.CurrentToken());
	EXPECT_TRUE(tok.GetToken(true));
	EXPECT_STREQ("b", tok.CurrentToken());
	EXPECT_TRUE(tok.GetToken(true));
	EXPECT_STREQ("", tok.CurrentToken());

	EXPECT_EQ((List{"fps", "30"}), Tokens(std::string("fps 30\0snap on", 14)));

	CSceneTokenProcessor none;
	EXPECT_TRUE(none.GetToken(true));
	EXPECT_FALSE(none.TokenAvailable());
	EXPECT_STREQ("", none.CurrentToken());
	// Without an engine to cut it the text yields nothing.
	none.SetBuffer(nullptr, "fps 30");
	EXPECT_TRUE(none.GetToken(true));
	EXPECT_STREQ("", none.CurrentToken());
}

TEST(SceneTokenProcessor, LongTokensAreCut)
{
	const std::string word(3000, 'w');
	const std::vector<std::string> tokens = Tokens(word + " next \"" + word + "\" last");
	ASSERT_EQ(4u, tokens.size());
	EXPECT_EQ(size_t(CSceneTokenProcessor::MAX_TOKEN - 1), tokens[0].size());
	EXPECT_EQ("next", tokens[1]);
	EXPECT_EQ(size_t(CSceneTokenProcessor::MAX_TOKEN - 1), tokens[2].size());
	EXPECT_EQ("last", tokens[3]);
}

TEST(SceneTokenProcessor, TokenAvailableLooksOnlyAtTheCharacterAfterTheToken)
{
	// Nothing is skipped: a blank before a line end, a carriage return or the end
	// of the text leaves a token available; a line feed, ";", "#" or "//" right
	// after the token does not (a quoted token ends before them).
	struct
	{
		const char* text;
		bool available;
	} cases[] = {
		{"time 1 2", true},       {"time 1\n2", false},
		{"time 1\r\n2", true},    {"time 1   \n2", true},
		{"time 1 \t\r\n2", true}, {"time \"1\"// comment\n2", false},
		{"time \"1\";2", false},  {"time \"1\"#2", false},
		{"time \"1\"/2", true},   {"time 1 // comment\n2", true},
		{"time 1 ; 2", true},     {"time 1", true},
		{"time 1   ", true},
	};
	for (const auto& c : cases)
	{
		CSceneTokenProcessor tok;
		tok.SetBuffer(scenetest::TextEngine(), c.text);
		tok.GetToken(true);
		tok.GetToken(false);
		EXPECT_EQ(c.available, tok.TokenAvailable()) << c.text;
	}
}

TEST(SceneTokenProcessor, ErrorsGoToTheWarningLog)
{
	qv::LogCapture log;
	CSceneTokenProcessor tok;
	tok.Error("unexpected token %s\n", "%s%s");
	EXPECT_EQ("unexpected token %s%s\n", log.Warnings());
}

} // namespace
