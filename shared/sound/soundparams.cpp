#include "shared/sound/soundparams.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "shared/sound/interval.h"

namespace
{
template <typename T>
struct NamedValue
{
	T value;
	const char* name;
};

const NamedValue<int> kChannels[] = {
	{0, "CHAN_AUTO"}, {1, "CHAN_WEAPON"}, {2, "CHAN_VOICE"},  {3, "CHAN_ITEM"},
	{4, "CHAN_BODY"}, {5, "CHAN_STREAM"}, {6, "CHAN_STATIC"},
};

const NamedValue<float> kPitches[] = {{100.0f, "PITCH_NORM"}, {95.0f, "PITCH_LOW"}, {120.0f, "PITCH_HIGH"}};

// Searched from the first row: the first row with a value names it.
const NamedValue<int> kSoundLevels[] = {
	{0, "SNDLVL_NONE"},	   {20, "SNDLVL_20dB"},	   {25, "SNDLVL_25dB"},	   {30, "SNDLVL_30dB"},
	{35, "SNDLVL_35dB"},   {40, "SNDLVL_40dB"},	   {45, "SNDLVL_45dB"},	   {50, "SNDLVL_50dB"},
	{55, "SNDLVL_55dB"},   {60, "SNDLVL_IDLE"},	   {80, "SNDLVL_TALKING"}, {60, "SNDLVL_60dB"},
	{65, "SNDLVL_65dB"},   {66, "SNDLVL_STATIC"},  {70, "SNDLVL_70dB"},	   {75, "SNDLVL_NORM"},
	{75, "SNDLVL_75dB"},   {80, "SNDLVL_80dB"},	   {85, "SNDLVL_85dB"},	   {90, "SNDLVL_90dB"},
	{95, "SNDLVL_95dB"},   {100, "SNDLVL_100dB"},  {105, "SNDLVL_105dB"},  {110, "SNDLVL_110dB"},
	{120, "SNDLVL_120dB"}, {130, "SNDLVL_130dB"},  {140, "SNDLVL_GUNFIRE"}, {140, "SNDLVL_140dB"},
	{150, "SNDLVL_150dB"}, {180, "SNDLVL_180dB"},
};

constexpr int kDefaultSoundLevel = 75;

} // namespace

int SoundValueToInt(float value)
{
	if (!(value == value))
		return 0;
	if (value >= 2147483520.0f)
		return 2147483520;
	if (value <= -2147483520.0f)
		return -2147483520;
	return static_cast<int>(value);
}

namespace
{
int ToInt(float value) { return SoundValueToInt(value); }

void SoundparamsCopyText(char (&dest)[kSoundParamTextSize], const char* text)
{
	snprintf(dest, sizeof(dest), "%s", text ? text : "");
}
} // namespace

int TextToChannel(const char* text)
{
	if (!text)
		return 0;
	if (strncasecmp(text, "chan_", 5) != 0)
		return atoi(text);
	for (const auto& row : kChannels)
	{
		if (!strcasecmp(text, row.name))
			return row.value;
	}
	DevMsg("CSoundEmitterSystem:  Warning, unknown channel type in sounds.txt (%s)\n", text);
	return 0;
}

int TextToSoundLevel(const char* text)
{
	if (!text)
		return kDefaultSoundLevel;
	for (const auto& row : kSoundLevels)
	{
		if (!strcasecmp(text, row.name))
			return row.value;
	}
	if (!strncasecmp(text, "SNDLVL_", 7))
	{
		int level = atoi(text + 7);
		if (level > 0 && level <= 180)
			return level;
	}
	DevMsg("CSoundEmitterSystem:  Unknown sound level %s\n", text);
	return kDefaultSoundLevel;
}

namespace
{
SoundInterval ReadRange(const char* text)
{
	const interval_t interval = ReadInterval(text);
	return SoundInterval{interval.start, interval.range};
}
} // namespace

const char* ChannelToText(int channel)
{
	for (const auto& row : kChannels)
	{
		if (row.value == channel)
			return row.name;
	}
	static char text[kSoundParamTextSize];
	snprintf(text, sizeof(text), "%i", channel);
	return text;
}

const char* SoundLevelToText(int soundlevel)
{
	for (const auto& row : kSoundLevels)
	{
		if (row.value == soundlevel)
			return row.name;
	}
	static char text[kSoundParamTextSize];
	snprintf(text, sizeof(text), "%i", soundlevel);
	return text;
}

const char* VolumeToText(float volume)
{
	if (volume == 1.0f)
		return "VOL_NORM";
	static char text[kSoundParamTextSize];
	snprintf(text, sizeof(text), "%.3f", volume);
	return text;
}

const char* PitchToText(float pitch)
{
	for (const auto& row : kPitches)
	{
		if (row.value == pitch)
			return row.name;
	}
	static char text[kSoundParamTextSize];
	snprintf(text, sizeof(text), "%.3f", pitch);
	return text;
}

void SoundScriptEntry::SetChannel(const char* text)
{
	SoundparamsCopyText(channelText, text);
	channel = TextToChannel(text);
}

void SoundScriptEntry::SetVolume(const char* text)
{
	SoundparamsCopyText(volumeText, text);
	if (text && !strcasecmp(text, "VOL_NORM"))
		volume = SoundInterval{1.0f, 0.0f};
	else
		volume = ReadRange(text);
}

void SoundScriptEntry::SetPitch(const char* text)
{
	SoundparamsCopyText(pitchText, text);
	for (const auto& row : kPitches)
	{
		if (text && !strcasecmp(text, row.name))
		{
			pitch = SoundInterval{row.value, 0.0f};
			return;
		}
	}
	pitch = ReadRange(text);
}

void SoundScriptEntry::SetSoundLevel(const char* text)
{
	SoundparamsCopyText(soundlevelText, text);
	if (text && !strncasecmp(text, "SNDLVL_", 7))
		soundlevel = SoundInterval{static_cast<float>(TextToSoundLevel(text)), 0.0f};
	else
		soundlevel = ReadRange(text);
}

const char* SoundScriptEntry::GetVolumeText() const
{
	if (volume.range == 0.0f)
		return VolumeToText(volume.start);
	static char text[64];
	snprintf(text, sizeof(text), "%.3f, %.3f", volume.start, volume.start + volume.range);
	return text;
}

const char* SoundScriptEntry::GetSoundLevelText() const
{
	if (soundlevel.range == 0.0f)
		return SoundLevelToText(ToInt(soundlevel.start));
	static char text[64];
	snprintf(text, sizeof(text), "%i, %i", ToInt(soundlevel.start), ToInt(soundlevel.start + soundlevel.range));
	return text;
}

const char* SoundScriptEntry::GetPitchText() const
{
	if (pitch.range == 0.0f)
		return PitchToText(static_cast<float>(ToInt(pitch.start)));
	static char text[64];
	snprintf(text, sizeof(text), "%i, %i", ToInt(pitch.start), ToInt(pitch.start + pitch.range));
	return text;
}

bool SoundScriptEntry::operator==(const SoundScriptEntry& other) const
{
	if (this == &other)
		return true;
	if (channel != other.channel || volume.start != other.volume.start || volume.range != other.volume.range ||
		pitch.start != other.pitch.start || pitch.range != other.pitch.range ||
		soundlevel.start != other.soundlevel.start || soundlevel.range != other.soundlevel.range ||
		delayMsec != other.delayMsec || playToOwnerOnly != other.playToOwnerOnly)
		return false;
	if (strcasecmp(volumeText, other.volumeText) || strcasecmp(channelText, other.channelText) ||
		strcasecmp(soundlevelText, other.soundlevelText) || strcasecmp(pitchText, other.pitchText))
		return false;
	if (waves.size() != other.waves.size())
		return false;
	for (size_t i = 0; i < waves.size(); ++i)
	{
		if (waves[i].symbol != other.waves[i].symbol)
			return false;
	}
	return true;
}
