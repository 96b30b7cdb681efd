/*
 * Runs ParseScriptToken over short texts and compares the full list of tokens, including whether
 * each was quoted. The Tokens helper feeds each returned position back in until null, so a
 * tokenizer that stops early or loses its place shows up as a wrong list.
 */
#include "brodel1/keyvalues/scripttoken.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
struct Token
{
	std::string text;
	bool quoted;
	bool operator==(const Token& o) const { return text == o.text && quoted == o.quoted; }
	// Prints quoted tokens in quotes and others in angle brackets, so a failure that differs only
	// in the flag can be seen.
	friend std::ostream& operator<<(std::ostream& os, const Token& t)
	{
		return os << (t.quoted ? "\"" : "<") << t.text << (t.quoted ? "\"" : ">");
	}
};

// The buffer is exactly tokenSize bytes, so a small size tests cutting.
std::vector<Token> Tokens(const char* text, int tokenSize = 64, const characterset_t* breaks = nullptr)
{
	std::vector<Token> out;
	std::vector<char> token(tokenSize);
	bool quoted = false;
	while ((text = ParseScriptToken(text, token.data(), tokenSize, &quoted, breaks)) != nullptr)
		out.push_back({token.data(), quoted});
	return out;
}

TEST(ParseScriptToken, SplitsOnBreakCharactersAndQuotes)
{
	// The empty string at the end must still count as a token, told apart from the end of the text
	// by the non-null return.
	std::vector<Token> expected = {{"a", false}, {":", false}, {"b", false}, {"a b", true}, {"(", false},
								   {"x", false}, {")", false}, {"caf", false}, {"", true}};
	EXPECT_EQ(Tokens("a:b \"a b\" (x) caf\xC3\xA9 \"\""), expected);
}

// Bytes of 128 or more are skipped like white space and end an unquoted token; quoted, they stay.
TEST(ParseScriptToken, BytesAbove127SeparateUnquotedTokens)
{
	std::vector<Token> expected = {{"ab", false}, {"cd", false}, {"\xE9t\xE9", true}, {"x", false}};
	// The literals are split because a hex escape takes in all hex digits that follow: "\xBFab"
	// would be read as one oversized escape.
	EXPECT_EQ(Tokens("\xEF\xBB\xBF" "ab\xC3\xA9" "cd \"\xE9t\xE9\" \x80x\xFF"), expected);
}

TEST(ParseScriptToken, SkipsBothCommentForms)
{
	std::vector<Token> expected = {{"one", false}, {"two", false}, {"three", false}};
	EXPECT_EQ(Tokens("one // rest of line\n/* block\n comment */ two /**/three /* unterminated"), expected);
	EXPECT_TRUE(Tokens("   // only a comment").empty());
	EXPECT_EQ(ParseScriptToken(nullptr, nullptr, 0), nullptr);
}

TEST(ParseScriptToken, QuotedTextSpansLinesAndMayBeUnterminated)
{
	std::vector<Token> expected = {{"line1\nline2", true}, {"open end", true}};
	EXPECT_EQ(Tokens("\"line1\nline2\" \"open end"), expected);
}

TEST(ParseScriptToken, LongTokensAreCutButReadWhole)
{
	// A size of 4 leaves three characters and the terminator. The token after "abc" is "xyz" and
	// not "def", so the cut part was skipped.
	std::vector<Token> expected = {{"abc", false}, {"xyz", true}, {"nex", false}};
	EXPECT_EQ(Tokens("abcdefgh \"xyzxyz\" next", 4), expected);
}

TEST(ParseScriptToken, CallerBreakSets)
{
	characterset_t breaks;
	BuildCharacterSet(&breaks, ",;");
	EXPECT_TRUE(IN_CHARACTERSET(breaks, ','));
	EXPECT_FALSE(IN_CHARACTERSET(breaks, ':'));
	// A caller's set replaces the default one, so the colon stays inside "a:b".
	std::vector<Token> expected = {{"a:b", false}, {",", false}, {"c", false}, {";", false}};
	EXPECT_EQ(Tokens("a:b,c;", 64, &breaks), expected);
}
} // namespace
