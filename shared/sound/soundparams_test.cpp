// The sound-parameter words read and written both ways, and the entry's setters.
#include "shared/sound/soundparams.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/brodel0/dbg.h"
#include "platform/testing/qv_testing.h"

namespace
{
class SoundParamsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level = GetDeveloperLevel();
		SetDeveloperLevel(1);
	}
	void TearDown() override { SetDeveloperLevel(m_level); }
	int m_level = 0;
};
} // namespace

TEST_F(SoundParamsTest, ReadersTakeNamesNumbersAndReportWhatTheyCannotRead)
{
	struct Case
	{
		const char* text;
		bool soundLevel; // else a channel
		int value;
		const char* message;
	};
	const Case cases[] = {
		{"SNDLVL_72dB", true, 72, ""},
		{"SNDLVL_0dB", true, 75, "CSoundEmitterSystem:  Unknown sound level SNDLVL_0dB\n"},
		{"SNDLVL_200dB", true, 75, "CSoundEmitterSystem:  Unknown sound level SNDLVL_200dB\n"},
		{"snd_lvl_norm", true, 75, "CSoundEmitterSystem:  Unknown sound level snd_lvl_norm\n"},
		{"sndlvl_norm", true, 75, ""},
		{"SNDLVL_TALKING", true, 80, ""},
		{"sndlvl_gunfire", true, 140, ""},
		{"SNDLVL_180dB", true, 180, ""},
		{"90", true, 75, "CSoundEmitterSystem:  Unknown sound level 90\n"},
		{nullptr, true, 75, ""},
		{"chan_voice", false, 2, ""},
		{"CHAN_STATIC", false, 6, ""},
		{"3", false, 3, ""},
		{"CHAN_SHOUT", false, 0, "CSoundEmitterSystem:  Warning, unknown channel type in sounds.txt (CHAN_SHOUT)\n"},
		{nullptr, false, 0, ""},
	};
	for (const Case& c : cases)
	{
		qv::LogCapture log;
		int value = c.soundLevel ? TextToSoundLevel(c.text) : TextToChannel(c.text);
		EXPECT_EQ(value, c.value) << (c.text ? c.text : "(none)");
		EXPECT_EQ(log.Text(), c.message) << (c.text ? c.text : "(none)");
	}
}

TEST_F(SoundParamsTest, WritersNameTheFirstRowAndFallBackToNumbers)
{
	struct Case
	{
		std::string text;
		const char* expected;
	};
	const Case cases[] = {
		{SoundLevelToText(60), "SNDLVL_IDLE"},
		{SoundLevelToText(80), "SNDLVL_TALKING"},
		{SoundLevelToText(140), "SNDLVL_GUNFIRE"},
		{SoundLevelToText(75), "SNDLVL_NORM"},
		{SoundLevelToText(72), "72"},
		{ChannelToText(2), "CHAN_VOICE"},
		{ChannelToText(9), "9"},
		{VolumeToText(1.0f), "VOL_NORM"},
		{VolumeToText(0.5f), "0.500"},
		{PitchToText(95.0f), "PITCH_LOW"},
		{PitchToText(101.0f), "101.000"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.text, c.expected);
}

TEST_F(SoundParamsTest, EntrySettersReadRangesAndWriteThemBack)
{
	SoundScriptEntry entry;
	EXPECT_STREQ(entry.GetVolumeText(), "VOL_NORM");
	EXPECT_STREQ(entry.GetPitchText(), "PITCH_NORM");
	EXPECT_STREQ(entry.GetSoundLevelText(), "SNDLVL_NORM");

	entry.SetVolume("0.5, 0.75");
	EXPECT_FLOAT_EQ(entry.volume.start, 0.5f);
	EXPECT_FLOAT_EQ(entry.volume.range, 0.25f);
	EXPECT_STREQ(entry.GetVolumeText(), "0.500, 0.750");
	EXPECT_STREQ(entry.volumeText, "0.5, 0.75");

	entry.SetPitch("95,105");
	EXPECT_STREQ(entry.GetPitchText(), "95, 105");
	entry.SetPitch("pitch_high");
	EXPECT_EQ(entry.pitch.start, 120.0f);
	EXPECT_STREQ(entry.GetPitchText(), "PITCH_HIGH");

	entry.SetSoundLevel("sndlvl_80db");
	EXPECT_EQ(entry.soundlevel.start, 80.0f);
	EXPECT_STREQ(entry.GetSoundLevelText(), "SNDLVL_TALKING");
	entry.SetSoundLevel("70, 90");
	EXPECT_STREQ(entry.GetSoundLevelText(), "70, 90");

	entry.SetVolume("vol_norm");
	EXPECT_EQ(entry.volume.start, 1.0f);
	EXPECT_EQ(entry.volume.range, 0.0f);

	// A range is read as every value interval is: from the first 127 characters only.
	const std::string padded = "0.5" + std::string(125, ' ') + ",0.75";
	entry.SetVolume(padded.c_str());
	EXPECT_FLOAT_EQ(entry.volume.start, 0.5f);
	EXPECT_EQ(entry.volume.range, 0.0f) << "the second number lies past the 127th character";

	entry.SetChannel("chan_body");
	EXPECT_EQ(entry.channel, 4);
	EXPECT_STREQ(entry.channelText, "chan_body");

	// A text longer than the field is cut, never overrun.
	qv::LogCapture log;
	entry.SetChannel("CHAN_WEAPON_WITH_A_NAME_FAR_TOO_LONG_FOR_ITS_FIELD");
	EXPECT_EQ(std::string(entry.channelText).size(), static_cast<size_t>(kSoundParamTextSize - 1));
}

TEST_F(SoundParamsTest, EntriesCompareTextsWithoutCaseAndIgnoreTheFlags)
{
	SoundScriptEntry a;
	a.SetChannel("CHAN_ITEM");
	a.waves.push_back({3, 0, 0});
	SoundScriptEntry b = a;
	EXPECT_TRUE(a == b);
	b.SetChannel("chan_item");
	b.flagA = true;
	b.alternateWaves.push_back({9, 0, 0});
	EXPECT_TRUE(a == b);
	b.waves[0].symbol = 4;
	EXPECT_FALSE(a == b);
	b = a;
	b.delayMsec = 10;
	EXPECT_FALSE(a == b);
}

TEST(SoundIntervalTest, DrawsStartWithoutRangeAndAddsTheRandomPartWithOne)
{
	auto top = [](float, float high) { return high; };
	EXPECT_EQ((SoundInterval{0.5f, 0.0f}.Draw(top)), 0.5f);
	EXPECT_EQ((SoundInterval{0.5f, 0.25f}.Draw(top)), 0.75f);
	EXPECT_EQ((SoundInterval{0.5f, 0.25f}.Draw(nullptr)), 0.5f);
}
