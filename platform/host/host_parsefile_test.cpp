// The engine's token reader, as schedule texts, effect scripts and scene files
// are cut with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host_services.h"

namespace
{

// Feeds the pointer ParseFile returns back into it until it returns null. maxLen is the size of
// the token buffer with its terminating zero, so 4 leaves room for three characters.
std::vector<std::string> Tokens(const char* text, int32_t maxLen = 1024)
{
	CHostEngineServer engine;
	std::vector<std::string> out;
	std::vector<char> token(maxLen);
	const char* data = text;
	while ((data = engine.ParseFile(data, token.data(), maxLen)))
		out.push_back(token.data());
	EXPECT_STREQ("", token.data()) << "the end of the data gives an empty token";
	return out;
}

using List = std::vector<std::string>;

TEST(HostParseFile, CutsWordsBreaksQuotesAndComments)
{
	// A colon or brace is a token of its own outside quotes but plain text inside them, and "//"
	// begins a comment only where a token would start, so a//b stays whole.
	struct
	{
		const char* text;
		List tokens;
	} cases[] = {
		{"Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_IDLE", {"Tasks", "TASK_SET_FAIL_SCHEDULE", "SCHEDULE", ":", "SCHED_IDLE"}},
		{"effect \"a b\"{type trail}", {"effect", "a b", "{", "type", "trail", "}"}},
		{"\"x:{y}\" z", {"x:{y}", "z"}},
		{"// Choreo version 1\nfps 30 // frames\n\t//\n//last", {"fps", "30"}},
		{"a//b c", {"a//b", "c"}},
		{"a /b", {"a", "/b"}},
		{"\"unclosed to the end", {"unclosed to the end"}},
		{"", {}},
		{"  \r\n\t", {}},
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.tokens, Tokens(c.text)) << c.text;
}

TEST(HostParseFile, CutsLongTokensAndSkipsTheirRest)
{
	EXPECT_EQ((List{"abc", "de", "fgh"}), Tokens("abcdef de \"fghij\"", 4));
	CHostEngineServer engine;
	// Starts out filled, so that the check below shows the call on null data emptied it.
	char token[4] = "xyz";
	EXPECT_EQ(nullptr, engine.ParseFile(nullptr, token, 4));
	EXPECT_STREQ("", token);
}

} // namespace
