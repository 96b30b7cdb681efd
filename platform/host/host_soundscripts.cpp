#include "platform/host/host_soundscripts.h"

#include "platform/host/host_texttokens.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace
{
struct Block
{
	std::string name;
	std::vector<std::pair<std::string, std::string>> values; // the block's own key-value pairs
};

// The top-level blocks; nested blocks are skipped. Stops at the first block
// whose shape is wrong.
std::vector<Block> ParseBlocks(const char* text)
{
	std::vector<Block> blocks;
	CHostTextTokens tokens(text);
	std::string token;
	bool brace;
	while (tokens.Next(token, brace))
	{
		if (brace)
			break;
		Block block;
		block.name = token;
		if (!tokens.Next(token, brace) || token != "{")
			break;
		int depth = 1;
		bool complete = false;
		std::string key;
		bool haveKey = false;
		while (tokens.Next(token, brace))
		{
			if (brace && token == "{")
			{
				++depth;
				haveKey = false;
				continue;
			}
			if (brace && token == "}")
			{
				if (--depth == 0)
				{
					complete = true;
					break;
				}
				continue;
			}
			if (depth != 1)
				continue;
			if (!haveKey)
			{
				key = token;
				haveKey = true;
			}
			else
			{
				block.values.emplace_back(key, token);
				haveKey = false;
			}
		}
		if (!complete)
			break;
		blocks.push_back(std::move(block));
	}
	return blocks;
}

int SoundLevelOf(const std::string& value)
{
	for (size_t i = 0; i < value.size(); ++i)
	{
		if (isdigit(static_cast<unsigned char>(value[i])))
		{
			long level = strtol(value.c_str() + i, nullptr, 10);
			return level > 0 && level < 256 ? static_cast<int>(level) : 75;
		}
	}
	return 75;
}

// Seconds; anything but a positive finite number is no duration.
float DurationOf(const std::string& text)
{
	char* end = nullptr;
	float seconds = std::strtof(text.c_str(), &end);
	return end != text.c_str() && std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}
} // namespace

std::vector<HostSoundEntry> HostSoundScripts_Parse(const char* text)
{
	std::vector<HostSoundEntry> entries;
	for (const Block& block : ParseBlocks(text))
	{
		if (block.name.empty())
			continue;
		bool known = false;
		for (const HostSoundEntry& entry : entries)
			known = known || !strcasecmp(entry.name.c_str(), block.name.c_str());
		if (known)
			continue;
		HostSoundEntry entry;
		entry.name = block.name;
		for (const auto& value : block.values)
		{
			if (!strcasecmp(value.first.c_str(), "soundlevel"))
				entry.soundLevel = SoundLevelOf(value.second);
			else if (!strcasecmp(value.first.c_str(), "duration"))
				entry.duration = DurationOf(value.second);
		}
		entries.push_back(entry);
	}
	return entries;
}

std::vector<std::string> HostSoundScripts_ParseManifest(const char* text)
{
	std::vector<std::string> files;
	for (const Block& block : ParseBlocks(text))
	{
		for (const auto& value : block.values)
		{
			const std::string& path = value.second;
			if (strcasecmp(value.first.c_str(), "precache_file") != 0 || path.empty())
				continue;
			// Scripts come from inside the game folder.
			bool absolute = path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':');
			if (absolute || path.find("..") != std::string::npos)
				continue;
			files.push_back(path);
		}
	}
	return files;
}
