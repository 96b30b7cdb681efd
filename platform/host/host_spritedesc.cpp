/*
 * Reads a sprite description line by line, "frames N" or "size W H", into the caller's struct. A
 * bad line is warned about with its number and turns the result false, but reading goes on to the
 * end.
 */
#include "platform/host/host_spritedesc.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/brodel0/dbg.h"

namespace
{
constexpr int kMaxFrames = 4096;
constexpr float kMaxSize = 8192.0f;

// The whole word must be a number, so "12px" fails, and out keeps its value on failure. The finite
// test matters because a NaN would pass both range comparisons.
bool ReadNumber(std::istringstream& words, float low, float high, float& out)
{
	std::string word;
	if (!(words >> word))
		return false;
	char* end = nullptr;
	const float value = std::strtof(word.c_str(), &end);
	if (end == word.c_str() || *end || !std::isfinite(value) || value < low || value > high)
		return false;
	out = value;
	return true;
}
} // namespace

bool HostSpriteDesc_Parse(const char* fileName, const char* text, HostSpriteDesc& out)
{
	bool clean = true;
	std::istringstream lines(text ? text : "");
	std::string line;
	for (int number = 1; std::getline(lines, line); ++number)
	{
		const size_t comment = line.find("//");
		if (comment != std::string::npos)
			line.resize(comment);
		std::istringstream words(line);
		std::string record;
		if (!(words >> record))
			continue;
		const char* problem = nullptr;
		std::string rest;
		if (record == "frames")
		{
			float frames = 0.0f;
			// A count of 2.5 is in range, so the floor comparison is what refuses it.
			if (!ReadNumber(words, 1.0f, static_cast<float>(kMaxFrames), frames) || frames != std::floor(frames))
				problem = "expected frames N (1..4096)";
			else
				out.frames = static_cast<int>(frames);
		}
		else if (record == "size")
		{
			float width = 0.0f, height = 0.0f;
			// Both numbers go to locals first, so "size 64" leaves the old width and height in
			// place.
			if (!ReadNumber(words, 0.0f, kMaxSize, width) || !ReadNumber(words, 0.0f, kMaxSize, height))
				problem = "expected size W H (0..8192)";
			else
			{
				out.width = width;
				out.height = height;
			}
		}
		else
			problem = "unknown record";
		if (!problem && (words >> rest))
			problem = "unexpected text after the record";
		if (problem)
		{
			Warning("%s(%d): %s\n", fileName ? fileName : "?", number, problem);
			clean = false;
		}
	}
	return clean;
}
