#include "server/scenes/scenetokenprocessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/qv_testing.h"

namespace
{

std::vector<std::string> Tokens(const std::string& text)
{
	CSceneTokenProcessor tok;
	tok.SetBuffer(text.data(), text.size());
	std::vector<std::string> out;
	while (tok.GetToken(true))
		out.push_back(tok.CurrentToken());
	EXPECT_STREQ("", tok.CurrentToken());
	EXPECT_FALSE(tok.GetToken(true));
	return out;
}

using List = std::vector<std::string>;

TEST(SceneTokenProcessor, CutsWordsBracesAndQuotedStrings)
{
	EXPECT_EQ((List{"event", "speak", "hello world", "{", "time", "1.5", "-1", "}"}),
			  Tokens("event speak \"hello world\"\n{\n\ttime 1.5 -1\n}"));
	EXPECT_EQ((List{"a", "{", "b", "}", "c", "d e"}), Tokens("a{b}c\"d e\""));
	EXPECT_EQ((List{"x", "", "y"}), Tokens("x \"\" y"));
	EXPECT_EQ((List{"x", "y//z"}), Tokens("// Choreo version 1\r\nx // note\r\n//\ny//z"));
	EXPECT_EQ((List{"a/b", "c"}), Tokens("a/b c"));
	EXPECT_EQ((List{"open to the end"}), Tokens("\"open to the end"));
	EXPECT_EQ((List{}), Tokens(""));
	EXPECT_EQ((List{}), Tokens(" \t\r\n // only a comment"));
}

TEST(SceneTokenProcessor, StopsAtTheGivenLength)
{
	const char text[] = "alpha beta";
	CSceneTokenProcessor tok;
	tok.SetBuffer(text, 7); // "alpha b"
	EXPECT_TRUE(tok.GetToken(true));
	EXPECT_TRUE(tok.GetToken(true));
	EXPECT_STREQ("b", tok.CurrentToken());
	EXPECT_FALSE(tok.GetToken(true));

	CSceneTokenProcessor none;
	EXPECT_FALSE(none.GetToken(true));
	EXPECT_FALSE(none.TokenAvailable());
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
		tok.SetBuffer(c.text);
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
