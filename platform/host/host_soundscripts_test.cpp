// The host's sound scripts: entries read through the game's sound-parameter
// words, waves to choose from and gender variants, and what one play resolves to.
#include "platform/host/host_soundscripts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "platform/brodel0/dbg.h"
#include "platform/host/host_services.h"
#include "platform/testing/qv_testing.h"
#include "shared/sound/soundparams.h"

// One script covers the parameter words, the wave lists, two unknown words and a repeated name in
// other case. The direct "wave_male" after the "rndwave" block shows that the parser returns to
// the outer level when the inner block closes.
TEST(HostSoundScripts, EntriesTakeTheGamesWordsRangesWavesAndGenders)
{
	const char* text = "\"Door.Open\" { \"channel\" \"chan_item\" \"volume\" \"0.5, 0.75\" \"pitch\" \"PITCH_LOW\"\n"
					   "  \"soundlevel\" \"SNDLVL_72dB\" \"delay_msec\" \"250\" \"duration\" \"1.5\"\n"
					   "  \"rndwave\" { \"wave\" \"a.wav\" \"wave\" \"b.wav\" \"wave_female\" \"f.wav\" }\n"
					   "  \"wave_male\" \"m.wav\" }\n"
					   "\"Bad.Words\" { \"channel\" \"CHAN_SHOUT\" \"soundlevel\" \"SNDLVL_500dB\" \"wave\" \"c.wav\" }\n"
					   "\"door.open\" { \"wave\" \"again.wav\" }\n";
	const int level = GetDeveloperLevel();
	SetDeveloperLevel(1);
	qv::LogCapture log;
	std::vector<HostSoundEntry> entries = HostSoundScripts_Parse(text);
	// Put back before the first ASSERT, which returns from the test on failure and would leave the
	// level raised for later tests.
	SetDeveloperLevel(level);
	ASSERT_EQ(entries.size(), 2u) << "a name given twice keeps its first entry";
	const HostSoundEntry& door = entries[0];
	EXPECT_EQ(door.params.channel, 3);
	EXPECT_FLOAT_EQ(door.params.volume.start, 0.5f);
	// A pair of numbers is kept as start and width: "0.5, 0.75" gives 0.5 and 0.75 - 0.5 = 0.25.
	EXPECT_FLOAT_EQ(door.params.volume.range, 0.25f);
	EXPECT_EQ(door.params.pitch.start, 95.0f);
	EXPECT_EQ(door.params.soundlevel.start, 72.0f);
	EXPECT_EQ(door.params.delayMsec, 250);
	EXPECT_FLOAT_EQ(door.duration, 1.5f);
	EXPECT_EQ(door.waves, (std::vector<std::string>{"a.wav", "b.wav"}));
	EXPECT_EQ(door.maleWaves, std::vector<std::string>{"m.wav"});
	EXPECT_EQ(door.femaleWaves, std::vector<std::string>{"f.wav"});
	// Unknown words do not drop the entry: the channel falls back to 0 and the sound level to 75,
	// with one message for each in the order of the pairs.
	EXPECT_EQ(entries[1].params.channel, 0);
	EXPECT_EQ(entries[1].params.soundlevel.start, 75.0f);
	EXPECT_EQ(log.Text(), "CSoundEmitterSystem:  Warning, unknown channel type in sounds.txt (CHAN_SHOUT)\n"
						  "CSoundEmitterSystem:  Unknown sound level SNDLVL_500dB\n");
}

// Follows one entry from script text through the emitter to the parameters of a play, asking in
// lower case for a name stored in mixed case.
TEST(HostSoundScripts, APlayPicksAWaveOfTheActorsGenderWithTheRandomStream)
{
	CHostSoundEmitter emitter;
	CHostRandom random;
	emitter.m_random = &random;
	std::vector<HostSoundEntry> entries = HostSoundScripts_Parse(
		"\"Guard.Hello\" { \"channel\" \"CHAN_VOICE\" \"pitch\" \"95, 105\" \"rndwave\" { \"wave\" \"a.wav\" "
		"\"wave\" \"b.wav\" } \"wave_female\" \"f.wav\" }");
	ASSERT_EQ(entries.size(), 1u);
	emitter.AddScriptEntry(entries[0]);
	struct Case
	{
		const char* model;
		std::set<std::string> waves;
	};
	// The entry has no male waves, so the male model gets the two common ones, as does the model
	// without a gender. The female model gets its own wave alone.
	for (const Case& c : {Case{"models/guard.mdl", {"a.wav", "b.wav"}}, Case{"models/Male_Guard.mdl", {"a.wav", "b.wav"}},
						  Case{"models/female_guard.mdl", {"f.wav"}}})
	{
		SCOPED_TRACE(c.model);
		std::set<std::string> seen;
		// With two waves and an even pick, 40 draws miss one of them about twice in 2^40 runs, so
		// the set comparison below is steady in practice.
		for (int i = 0; i < 40; ++i)
		{
			SoundScriptParameters params;
			ASSERT_TRUE(emitter.GetParametersForSound("guard.hello", params, emitter.GetActorGender(c.model), true));
			seen.insert(params.soundname);
			EXPECT_EQ(params.channel, 2);
			EXPECT_GE(params.pitch, 95);
			EXPECT_LE(params.pitch, 105);
			EXPECT_EQ(params.count, static_cast<int>(c.waves.size()));
		}
		EXPECT_EQ(seen, c.waves);
	}
	SoundScriptParameters params;
	EXPECT_FALSE(emitter.GetParametersForSound("Guard.Bye", params, 0, true));
	char out[32];
	emitter.GenderExpandString("models/female_guard.mdl", "vo/$gender/hello.wav", out, sizeof(out));
	EXPECT_STREQ(out, "vo/female/hello.wav");
	// Eight bytes hold seven characters and the terminator. This model has no gender, so "$gender"
	// becomes nothing and "vo//hello.wav" is cut to "vo//hel".
	emitter.GenderExpandString("models/guard.mdl", "vo/$gender/hello.wav", out, 8);
	EXPECT_STREQ(out, "vo//hel") << "cut to the buffer";
}

// Guards against answers that leak from one question into the next, first for genders and then for
// sound names of different length and case.
TEST(HostSoundScripts, RepeatedAsksAnswerAsTheFirstDid)
{
	CHostSoundEmitter emitter;
	// Three models in turn, each asked again: the answer is the model text's, not the last asker's,
	// and a caller's buffer that changes between asks is read anew.
	struct Case
	{
		const char* model;
		int32_t gender;
	};
	const Case cases[] = {{"models/guard.mdl", 0}, {"models/MALE_guard.mdl", 1}, {"models/Female_guard.mdl", 2}};
	for (int round = 0; round < 3; ++round)
		for (const Case& c : cases)
			EXPECT_EQ(emitter.GetActorGender(c.model), c.gender) << c.model << " round " << round;
	EXPECT_EQ(emitter.GetActorGender(nullptr), 0);
	char buffer[32] = "models/male_cook.mdl";
	EXPECT_EQ(emitter.GetActorGender(buffer), 1);
	// Same address, new text: an answer remembered by pointer alone would still be 1 here.
	snprintf(buffer, sizeof(buffer), "models/female_cook.mdl");
	EXPECT_EQ(emitter.GetActorGender(buffer), 2);

	// Names longer than a short string's room, asked in any case, and a wave longer than a play's name.
	const std::string wave = std::string(200, 'w') + ".wav";
	std::vector<HostSoundEntry> entries =
		HostSoundScripts_Parse(("\"Office.Printer.JammedAgainAndAgain\" { \"wave\" \"" + wave +
								"\" } \"Office.Short\" { \"wave\" \"s.wav\" }")
								   .c_str());
	ASSERT_EQ(entries.size(), 2u);
	for (const HostSoundEntry& entry : entries)
		emitter.AddScriptEntry(entry);
	// Indices follow the order in which the entries were added, so the long name is 0 and the
	// short one 1.
	for (const char* name : {"Office.Printer.JammedAgainAndAgain", "office.printer.jammedagainandagain",
							 "OFFICE.PRINTER.JAMMEDAGAINANDAGAIN"})
		EXPECT_EQ(emitter.GetSoundIndex(name), 0) << name;
	EXPECT_EQ(emitter.GetSoundIndex("office.SHORT"), 1);
	// The start of a stored name is no match, and an unknown name answers -1.
	EXPECT_EQ(emitter.GetSoundIndex("Office.Printer.Jammed"), -1);
	SoundScriptParameters params;
	ASSERT_TRUE(emitter.GetParametersForSound("Office.Printer.JammedAgainAndAgain", params, 0, true));
	// The 204-character wave keeps as many characters as fit before the terminator.
	EXPECT_EQ(std::string(params.soundname), wave.substr(0, sizeof(params.soundname) - 1)) << "cut, and ended";
	ASSERT_TRUE(emitter.GetParametersForSound("office.short", params, 0, true));
	EXPECT_STREQ(params.soundname, "s.wav");
}
