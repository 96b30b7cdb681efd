/*
 * Splits script text into quoted strings, single break characters and plain words, skipping white
 * space and comments between them. ParseScriptToken keeps no state between calls: the caller
 * passes the returned position back in until it gets null. The default break sets are built once,
 * on first use.
 */
#include "brodel1/keyvalues/scripttoken.h"

#include <cstring>

namespace
{
struct BreakSets
{
	characterset_t withColon;
	characterset_t withoutColon;
	BreakSets()
	{
		BuildCharacterSet(&withColon, "{}()':");
		BuildCharacterSet(&withoutColon, "{}()'");
	}
};

const BreakSets& Sets()
{
	static BreakSets sets;
	return sets;
}

// Nothing in the game turns this on; it would let the colon into tokens.
bool g_bColonIsOrdinary = false;
} // namespace

void BuildCharacterSet(characterset_t* setBuffer, const char* chars)
{
	memset(setBuffer->set, 0, sizeof(setBuffer->set));
	// Unsigned bytes keep the index within 0 to 255 where char is signed. A null chars leaves the
	// set empty.
	for (const unsigned char* p = reinterpret_cast<const unsigned char*>(chars); p && *p; ++p)
		setBuffer->set[*p] = 1;
}

const char* ParseScriptToken(const char* text, char* token, int tokenSize, bool* wasQuoted,
							 const characterset_t* breaks)
{
	if (wasQuoted)
		*wasQuoted = false;
	if (token && tokenSize > 0)
		token[0] = 0;
	if (!text)
		return nullptr;
	if (!breaks)
		breaks = g_bColonIsOrdinary ? &Sets().withoutColon : &Sets().withColon;

	int len = 0;
	auto store = [&](char c)
	{
		// Keeps one byte for the terminator. Further characters are dropped here, but the caller's
		// pointer still moves past them.
		if (token && len < tokenSize - 1)
			token[len++] = c;
	};
	auto finish = [&]()
	{
		if (token && tokenSize > 0)
			token[len] = 0;
	};

	const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
	for (;;)
	{
		// Bytes of 128 and up count as separators, so a UTF-8 byte order mark is skipped as well.
		while (*p && (*p <= 32 || *p >= 128))
			++p;
		if (!*p)
			return nullptr;
		if (p[0] == '/' && p[1] == '/')
		{
			while (*p && *p != '\n')
				++p;
			continue;
		}
		if (p[0] == '/' && p[1] == '*')
		{
			p += 2;
			while (*p && !(p[0] == '*' && p[1] == '/'))
				++p;
			// An unterminated comment leaves p on the terminator, so the next round returns null.
			if (*p)
				p += 2;
			continue;
		}
		break;
	}

	if (*p == '"')
	{
		if (wasQuoted)
			*wasQuoted = true;
		++p;
		// A backslash has no special meaning here, so a quote after one still ends the token.
		while (*p && *p != '"')
			store(static_cast<char>(*p++));
		if (*p)
			++p;
		finish();
		return reinterpret_cast<const char*>(p);
	}
	if (breaks->set[*p])
	{
		store(static_cast<char>(*p++));
		finish();
		return reinterpret_cast<const char*>(p);
	}
	// Takes at least one character, since the checks above ruled out the rest. Quotes and slashes
	// inside a word do not end it: ab"c and a//b are single tokens.
	while (*p > 32 && *p < 128 && !breaks->set[*p])
		store(static_cast<char>(*p++));
	finish();
	return reinterpret_cast<const char*>(p);
}

const char* ParseScriptToken(const char* text, char* token, int tokenSize, bool* wasQuoted)
{
	return ParseScriptToken(text, token, tokenSize, wasQuoted, nullptr);
}
