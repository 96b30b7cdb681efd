/*
 * Turns sound script text into entries and manifest text into a list of script paths. Both public
 * functions first run the text through one block parser, which reduces it to named blocks with
 * flat lists of pairs, so neither of them deals with tokens or braces. The entry parser then
 * matches keys without regard to case, hands the sound words to the entry's params and sorts the
 * waves by key. The manifest parser takes paths from the pairs and leaves the opening of those
 * files to its caller.
 */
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
	// The pairs one block deeper, their keys as "outer/inner".
	std::vector<std::pair<std::string, std::string>> nested;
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
		std::string outer;
		bool haveKey = false;
		while (tokens.Next(token, brace))
		{
			if (brace && token == "{")
			{
				// Only the step from depth 1 to 2 sets the prefix, so pairs that follow a closed
				// third-level block still get the right one. A block without a key before it gets
				// an empty prefix, and its pairs are skipped below.
				if (depth == 1)
					outer = haveKey ? key : std::string();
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
				// A key left without a value is dropped here; otherwise it would pair with the
				// first word after the brace.
				haveKey = false;
				continue;
			}
			if (depth > 2 || (depth == 2 && outer.empty()))
				continue;
			if (!haveKey)
			{
				key = token;
				haveKey = true;
			}
			else
			{
				if (depth == 1)
					block.values.emplace_back(key, token);
				else
					block.nested.emplace_back(outer + "/" + key, token);
				haveKey = false;
			}
		}
		// The text ended inside the block: it is dropped whole, while the blocks before it stay.
		if (!complete)
			break;
		blocks.push_back(std::move(block));
	}
	return blocks;
}

// Seconds; anything but a positive finite number is no duration.
float DurationOf(const std::string& text)
{
	char* end = nullptr;
	// "1.5s" reads as 1.5, and "abc" leaves end at the start and gives 0. The finite test is
	// needed because strtof also accepts "inf".
	float seconds = std::strtof(text.c_str(), &end);
	return end != text.c_str() && std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}
// A wave under its key, "wave" or a gender's; other keys are not the host's.
void AddWave(HostSoundEntry& entry, const char* key, const std::string& wave)
{
	if (wave.empty())
		return;
	if (!strcasecmp(key, "wave"))
		entry.waves.push_back(wave);
	else if (!strcasecmp(key, "wave_male"))
		entry.maleWaves.push_back(wave);
	else if (!strcasecmp(key, "wave_female"))
		entry.femaleWaves.push_back(wave);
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
			const char* key = value.first.c_str();
			const char* text = value.second.c_str();
			if (!strcasecmp(key, "channel"))
				entry.params.SetChannel(text);
			else if (!strcasecmp(key, "volume"))
				entry.params.SetVolume(text);
			else if (!strcasecmp(key, "pitch"))
				entry.params.SetPitch(text);
			else if (!strcasecmp(key, "soundlevel"))
				entry.params.SetSoundLevel(text);
			else if (!strcasecmp(key, "delay_msec"))
				entry.params.delayMsec = atoi(text);
			else if (!strcasecmp(key, "play_to_owner_only"))
				entry.params.playToOwnerOnly = atoi(text) != 0;
			else if (!strcasecmp(key, "duration"))
				entry.duration = DurationOf(value.second);
			else
				AddWave(entry, key, value.second);
		}
		// Runs after the block's own pairs, so direct waves precede the "rndwave" ones whatever
		// their order in the text.
		for (const auto& value : block.nested)
		{
			// The prefix is eight characters long, so "rndwave/wave_male" reaches AddWave as
			// "wave_male".
			if (!strncasecmp(value.first.c_str(), "rndwave/", 8))
				AddWave(entry, value.first.c_str() + 8, value.second);
		}
		entries.push_back(entry);
	}
	return entries;
}

std::vector<std::string> HostSoundScripts_ParseManifest(const char* text)
{
	std::vector<std::string> files;
	// Block names are not looked at; a "precache_file" pair counts in whichever block it stands.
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
