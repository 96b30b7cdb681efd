#pragma once
// The host files names it looks up without regard to case (console variables,
// sounds, materials) under their lower-case form.
#include <cctype>
#include <string>

inline std::string HostLowerCase(const char* text)
{
	std::string lower(text ? text : "");
	for (char& c : lower)
		c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
	return lower;
}
