#pragma once
// The sound scripts as the host's sound emitter reads them: the game folder's
// "scripts/game_sounds_manifest.txt" names the script files ("precache_file"
// entries in one block), and each script holds blocks of the form
//   "Entry.Name" { "channel" "CHAN_BODY" "soundlevel" "SNDLVL_80dB" "wave" "path.wav" ... }
// Each entry keeps "channel", "volume", "pitch" and "soundlevel" as the game's
// sound-parameter readers take them (a bad value gets their message and
// default), "delay_msec", its waves ("wave", or a "rndwave" block of "wave"
// keys to choose from), gender variants ("wave_male", "wave_female", also
// inside "rndwave") and the host's own "duration" (seconds one play lasts, a
// positive number; none otherwise). Quoted or bare words, braces and "//"
// comments; a malformed block ends the file's entries there.
#include <string>
#include <vector>

#include "shared/sound/soundparams.h"

struct HostSoundEntry
{
	std::string name;
	SoundScriptEntry params; // channel, volume, pitch, sound level and delay; its wave lists stay empty
	std::vector<std::string> waves;
	std::vector<std::string> maleWaves;
	std::vector<std::string> femaleWaves;
	float duration = 0.0f; // "duration" in seconds (there are no wave files to measure); 0 when not given
};

// The entries of one script, in file order (a name given twice keeps its first entry).
std::vector<HostSoundEntry> HostSoundScripts_Parse(const char* text);
// The script files a manifest names, in order; absolute paths and ".." parts are refused.
std::vector<std::string> HostSoundScripts_ParseManifest(const char* text);
