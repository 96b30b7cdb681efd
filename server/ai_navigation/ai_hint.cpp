#include "server/ai_navigation/ai_hint.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/brodel0/dbg.h"

int CAI_HintManager::GetFlags(const char* text)
{
	if (!text || !*text)
		return 0;
	std::string word(text);
	for (char& c : word)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	if (std::strstr("none", word.c_str()))
		return 0;
	int flags = 0;
	if (std::strstr("visible", word.c_str()))
		flags |= bits_HINT_NODE_VISIBLE;
	if (std::strstr("nearest", word.c_str()))
		flags |= bits_HINT_NODE_NEAREST;
	if (std::strstr("random", word.c_str()))
		flags |= bits_HINT_NODE_RANDOM;
	if ((flags & bits_HINT_NODE_NEAREST) && (flags & bits_HINT_NODE_RANDOM))
	{
		DevMsg("HINTFLAGS:%s, inconsistent, the nearest node is never a random hint node, treating as nearest "
			   "request!\n",
			   text);
		flags &= ~bits_HINT_NODE_RANDOM;
	}
	return flags;
}
