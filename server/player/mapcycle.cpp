/*
 * Chooses the map to play after the current one from a whitespace-separated list, wrapping to the
 * first entry at the end. Words are read one at a time into fixed buffers, and a caller's callback
 * decides which names count as maps.
 */
#include "server/player/mapcycle.h"

#include <cstring>
#include <strings.h>

namespace
{
const int kMaxMapName = 32;

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the next word (cut to 31 characters) into word; answers where reading
// goes on, or null at the end of the text.
const char* NextWord(const char* text, char (&word)[kMaxMapName])
{
	word[0] = '\0';
	if (!text)
		return nullptr;
	while (*text && IsSpace(static_cast<unsigned char>(*text)))
		++text;
	if (!*text)
		return nullptr;
	int length = 0;
	while (*text && !IsSpace(static_cast<unsigned char>(*text)))
	{
		// Characters past the limit are skipped but still consumed, so the tail of a long name is
		// not read as another word.
		if (length < kMaxMapName - 1)
			word[length++] = *text;
		++text;
	}
	word[length] = '\0';
	return text;
}

// strncpy may leave the buffer unterminated, hence the explicit zero.
void CopyName(char* out, int outLength, const char* name)
{
	if (!out || outLength <= 0)
		return;
	strncpy(out, name, static_cast<size_t>(outLength - 1));
	out[outLength - 1] = '\0';
}
} // namespace

void MapCycle_NextLevel(const char* cycleText, const char* current, bool (*isValidMap)(const char* name), char* next,
						int nextLength)
{
	const char* currentName = current ? current : "";
	char fallback[kMaxMapName];
	CopyName(fallback, kMaxMapName, currentName);
	char answer[kMaxMapName];
	CopyName(answer, kMaxMapName, currentName);

	char word[kMaxMapName];
	const char* at = NextWord(cycleText, word);
	if (at)
	{
		if (static_cast<unsigned char>(word[0]) >= 13 && isValidMap(word))
		{
			// The first entry is the default: for "a b c" it answers "a" when the current map is
			// "c" or is not listed.
			CopyName(fallback, kMaxMapName, word);
			CopyName(answer, kMaxMapName, word);
		}
		bool afterCurrent = false;
		for (at = cycleText; (at = NextWord(at, word)) != nullptr;)
		{
			if (static_cast<unsigned char>(word[0]) < 13)
				break;
			// Tested before the name comparison, so the current map's own entry is not picked, and
			// invalid names after it are passed over.
			if (afterCurrent && isValidMap(word))
			{
				CopyName(answer, kMaxMapName, word);
				break;
			}
			if (strcasecmp(word, currentName) == 0)
				afterCurrent = true;
		}
	}
	if (!isValidMap(answer))
		CopyName(answer, kMaxMapName, fallback);
	CopyName(next, nextLength, answer);
}
