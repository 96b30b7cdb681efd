#pragma once
#include <string>

// Where a map's entity text stops making sense, read the way the server reads it.
struct HostMapTextFault
{
	std::string what; // empty when the text is sound
	int line = 0;     // 1-based
};

// Blocks of key-value pairs in braces, each with a "classname"; "//" starts a comment.
HostMapTextFault HostMapText_Check(const char* text);
