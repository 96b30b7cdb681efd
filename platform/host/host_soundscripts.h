#pragma once
// The sound scripts as the host's sound emitter reads them: the game folder's
// "scripts/game_sounds_manifest.txt" names the script files ("precache_file"
// entries in one block), and each script holds blocks of the form
//   "Entry.Name" { "soundlevel" "SNDLVL_80dB" "wave" "path.wav" ... }
// The host keeps each entry's name, sound level (the first number in its
// "soundlevel" value; 75 without one) and "duration" (seconds, a positive
// number; none otherwise), and plays nothing. Quoted or bare words,
// braces and "//" comments; a malformed block ends the file's entries there.
#include <string>
#include <vector>

struct HostSoundEntry
{
	std::string name;
	int soundLevel = 75;
	float duration = 0.0f; // "duration" in seconds (there are no wave files to measure); 0 when not given
};

// The entries of one script, in file order (a name given twice keeps its first entry).
std::vector<HostSoundEntry> HostSoundScripts_Parse(const char* text);
// The script files a manifest names, in order; absolute paths and ".." parts are refused.
std::vector<std::string> HostSoundScripts_ParseManifest(const char* text);
