#pragma once
#include <string>

// Where a map's entity text stops making sense, read the way the server reads it.
#include <vector>

struct HostMapTextNote
{
	int line = 0; // 1-based
	std::string text;
};

struct HostMapTextFault
{
	std::string what; // empty when the text is sound
	int line = 0;     // 1-based; 0 when the fault is the whole text's
	// Values the server will read other than they are written; the level still runs.
	std::vector<HostMapTextNote> notes;
};

// Blocks of key-value pairs in braces, each with a "classname"; "//" starts a comment.
// The first block is the world ("worldspawn").
HostMapTextFault HostMapText_Check(const char* text);
