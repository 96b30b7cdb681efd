#pragma once
// The words sound scripts and response rules write sound parameters in:
// channel, volume, pitch and sound-level names and numbers, ranges of two
// numbers, and the record of one script sound that keeps each parameter as a
// value and as the text it was given in. The server, the client and the host's
// sound emitter all read scripts through these.
#include <cstdint>
#include <vector>

// A value drawn afresh on each play: start, or start plus up to range.
struct SoundInterval
{
	float start = 0.0f;
	float range = 0.0f;
	// random(low, high) gives a float in that span; unused when range is 0.
	float Draw(float (*random)(float low, float high)) const
	{
		return range == 0.0f || !random ? start : start + random(0.0f, range);
	}
};

// One wave of an entry: the sound emitter's symbol of its name, and what the
// emitter keeps beside it.
struct SoundWaveEntry
{
	uint16_t symbol = 0;
	int32_t value = 0;
	uint8_t flags = 0;
};

constexpr int kSoundParamTextSize = 32;

struct SoundScriptEntry
{
	int channel = 0;
	SoundInterval volume{1.0f, 0.0f};
	SoundInterval pitch{100.0f, 0.0f};
	SoundInterval soundlevel{75.0f, 0.0f};
	int delayMsec = 0;
	bool playToOwnerOnly = false;
	std::vector<SoundWaveEntry> waves;
	std::vector<SoundWaveEntry> alternateWaves;
	bool flagA = false;
	bool flagB = false;
	char volumeText[kSoundParamTextSize] = "VOL_NORM";
	char channelText[kSoundParamTextSize] = "CHAN_AUTO";
	char soundlevelText[kSoundParamTextSize] = "SNDLVL_NORM";
	char pitchText[kSoundParamTextSize] = "PITCH_NORM";

	void SetChannel(const char* text);
	void SetVolume(const char* text);
	void SetPitch(const char* text);
	void SetSoundLevel(const char* text);

	// Each writer's text lives until its next call.
	const char* GetVolumeText() const;
	const char* GetSoundLevelText() const;
	const char* GetPitchText() const;

	// Same channel, ranges, delay, texts (any case), owner flag and wave symbols.
	bool operator==(const SoundScriptEntry& other) const;
	bool operator!=(const SoundScriptEntry& other) const { return !(*this == other); }
};

// An entry as the sound-emitter interface hands it out: with the flag that has
// its waves precached at every level start.
struct SoundScriptEntryInfo : SoundScriptEntry
{
	bool precache = false;
};

// What the sound scripts give one emission of a script sound.
struct SoundScriptParameters
{
	int channel = 0;
	float volume = 1.0f;
	int pitch = 100;
	int pitchlow = 100;
	int pitchhigh = 100;
	int soundlevel = 75;
	bool play_to_owner_only = false;
	int count = 0;
	char soundname[128] = "";
	int delay_msec = 0;
};

// The channels of "CHAN_VOICE", "CHAN_STREAM" and "CHAN_STATIC".
constexpr int kSoundChannelVoice = 2;
constexpr int kSoundChannelStream = 5;
constexpr int kSoundChannelStatic = 6;

// No text gives 0; a text not starting "chan_" (any case) is a number; an
// unknown name warns and gives 0.
int TextToChannel(const char* text);
// No text gives 75; names first, then "SNDLVL_" and a number 1..180; anything
// else warns and gives 75.
int TextToSoundLevel(const char* text);

// The first table name holding the value, else the number. The text lives
// until the writer's next call.
const char* ChannelToText(int channel);
const char* SoundLevelToText(int soundlevel);
// "VOL_NORM" for exactly 1, else "%.3f".
const char* VolumeToText(float volume);
// A pitch name for its value, else "%.3f".
const char* PitchToText(float pitch);
// Truncated toward zero; a value no int holds saturates, and not-a-number gives 0.
int SoundValueToInt(float value);
