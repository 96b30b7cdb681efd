// Sentence data: the text form written and read back, the cached form, the
// emphasis curve, word lookups and the damaged texts a reader must survive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "brodel1/buffer/bytebuffer.h"
#include "shared/sound/sentence.h"

namespace
{
// Builds a word from a list of code, name, start and end. AddPhoneme and the return both copy, so
// the local objects can go.
CSentenceWord Word(const char* text, float start, float end,
				   std::initializer_list<std::tuple<int, const char*, float, float>> phonemes)
{
	CSentenceWord word;
	word.SetText(text);
	word.m_flStartTime = start;
	word.m_flEndTime = end;
	for (const auto& [code, name, from, to] : phonemes)
	{
		CSentencePhoneme phoneme;
		phoneme.m_nPhonemeCode = static_cast<uint16_t>(code);
		phoneme.SetText(name);
		phoneme.m_flStartTime = from;
		phoneme.m_flEndTime = to;
		word.AddPhoneme(phoneme);
	}
	return word;
}

// Shared starting point for several tests: two words with a gap from 0.4 to 0.45, three phonemes,
// one emphasis sample and voice duck on. Changing a number here shifts expectations further down.
CSentenceData Greeting()
{
	CSentenceData sentence;
	sentence.SetText("good morning");
	sentence.AddWord(Word("good", 0.1f, 0.4f, {{103, "g", 0.1f, 0.18f}, {117, "u", 0.18f, 0.3f}}));
	sentence.AddWord(Word("morning", 0.45f, 1.1234f, {{109, "m", 0.45f, 0.6f}}));
	sentence.AddEmphasisSample({0.5f, 0.9f, false});
	sentence.SetVoiceDuck(true);
	return sentence;
}

// Passes the exact length, so the reader gets no terminating zero from the string.
CSentenceData Read(const std::string& text)
{
	CSentenceData sentence;
	sentence.InitFromDataChunk(text.data(), static_cast<int>(text.size()));
	return sentence;
}

std::string Written(const CSentenceData& sentence)
{
	CByteBuffer buffer(0, 0, true);
	sentence.SaveToBuffer(buffer);
	// Takes the length from the write position, so the result does not depend on a terminating
	// zero in the buffer.
	return std::string(reinterpret_cast<const char*>(buffer.Base()), static_cast<size_t>(buffer.TellPut()));
}

TEST(SentenceData, TheTextFormReadsBackWhatWasWritten)
{
	for (bool withCheckSum : {true, false})
	{
		SCOPED_TRACE(withCheckSum ? "with a checksum" : "without one");
		CSentenceData sentence = Greeting();
		if (withCheckSum)
			sentence.SetDataCheckSum(sentence.ComputeDataCheckSum());
		CSentenceData back = Read(Written(sentence));
		ASSERT_TRUE(back.IsValid());
		// The reader puts a blank after each token of the plain text, the last one included.
		EXPECT_STREQ(back.GetText(), "good morning ") << "the text gains a trailing blank";
		ASSERT_EQ(back.GetWordCount(), 2);
		EXPECT_STREQ(back.GetWord(1)->GetText(), "morning");
		EXPECT_FLOAT_EQ(back.GetWord(1)->m_flEndTime, 1.123f) << "times keep three decimals";
		ASSERT_EQ(back.GetWord(0)->GetPhonemeCount(), 2);
		EXPECT_EQ(back.GetWord(0)->GetPhoneme(1)->m_nPhonemeCode, 117);
		EXPECT_STREQ(back.GetWord(0)->GetPhoneme(1)->GetText(), "u");
		EXPECT_FLOAT_EQ(back.GetWord(0)->GetPhoneme(1)->m_flStartTime, 0.18f);
		ASSERT_EQ(back.GetSampleCount(), 1);
		EXPECT_FLOAT_EQ(back.GetSample(0)->value, 0.9f);
		EXPECT_TRUE(back.GetVoiceDuck());
		EXPECT_EQ(back.HasDataCheckSum(), withCheckSum);
		// Compares the stored number only. Recomputing it on the sentence read back would not
		// match, since the text has gained a blank and 1.1234 has become 1.123.
		EXPECT_EQ(back.GetDataCheckSum(), withCheckSum ? sentence.GetDataCheckSum() : 0u);
		EXPECT_EQ(back.CountPhonemes(), 3);
	}
	// The checksum is written as a signed number and read back to the same bits.
	CSentenceData large = Greeting();
	large.SetDataCheckSum(0xFFFFFFFBu);
	EXPECT_NE(Written(large).find("checksum -5\n"), std::string::npos);
	EXPECT_EQ(Read(Written(large)).GetDataCheckSum(), 0xFFFFFFFBu);
}

TEST(SentenceData, DamagedTextsStopWhereTheyBreak)
{
	struct Case
	{
		const char* name;
		std::string text;
		bool valid;
		int words;
		const char* plain;
	};
	const std::string words = "WORDS { WORD hi 0 1 { 1 h 0 0.5 1 } }";
	// Valid means only that the version was accepted; the word count and plain text show how far
	// reading got. In the WERD case word a is kept but the PLAINTEXT section after it is never
	// reached.
	const Case cases[] = {
		{"no version", "PLAINTEXT { hi }", false, 0, ""},
		{"version 2", "VERSION 2 PLAINTEXT { hi }", false, 0, ""},
		{"lower-case names", "version 1 plaintext { hi there } " + words, true, 1, "hi there "},
		{"a section without its brace ends the reading", "VERSION 1.0 PLAINTEXT hi " + words, true, 0, ""},
		{"an entry that is not a word ends the reading",
		 "VERSION 1.0 WORDS { WORD a 0 1 { } WERD b 0 1 { } } PLAINTEXT { late }", true, 1, ""},
		{"a word without phonemes' brace is kept and ends only its section",
		 "VERSION 1.0 WORDS { WORD a 0 1 } PLAINTEXT { late }", true, 1, "late "},
		{"the token in the brace's place is taken with it", "VERSION 1.0 WORDS { WORD a 0 1 PLAINTEXT { late }", true,
		 1, ""},
		{"an unknown section's words become section names", "VERSION 1.0 EXTRA { " + words, true, 1, ""},
		{"cut short inside a word", "VERSION 1.0 WORDS { WORD hi 0 1 { 1 h", true, 1, ""},
		{"numbers that do not parse", "VERSION 1.0 WORDS { WORD hi x y { } }", true, 1, ""},
		{"an empty plain text leaves none", "VERSION 1.0 PLAINTEXT { }", true, 0, ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		CSentenceData sentence = Read(c.text);
		EXPECT_EQ(sentence.IsValid(), c.valid);
		EXPECT_EQ(sentence.GetWordCount(), c.words);
		EXPECT_STREQ(sentence.GetText(), c.plain);
	}
	// Neither x nor y starts a number, so both times become 0 and the word still counts.
	EXPECT_EQ(Read("VERSION 1.0 WORDS { WORD hi x y { } }").GetWord(0)->m_flEndTime, 0.0f);
}

TEST(SentenceData, CaptionSectionsLeaveNoTraceAndNeverReadPastTheData)
{
	// The second phrase is four raw control bytes, which get through only because the reader skips
	// by count. The empty french block checks that a language without phrases is accepted.
	CSentenceData sentence =
		Read("VERSION 1.0 CLOSECAPTION { english { PHRASE char 5 hello 0 1 PHRASE unicode 4 \x01\x02\x03\x04 1 2 } "
			 "french { } } OPTIONS { voice_duck 1 }");
	EXPECT_TRUE(sentence.IsValid());
	EXPECT_TRUE(sentence.GetVoiceDuck()) << "reading goes on after the captions";
	EXPECT_STREQ(sentence.GetText(), "");
	EXPECT_EQ(sentence.GetWordCount(), 0);

	// One count would move backwards, the other far beyond the two bytes left. Both make the
	// caption reader give up while the sentence stays valid.
	for (const char* count : {"-3", "999"})
	{
		SCOPED_TRACE(count);
		CSentenceData cut = Read(std::string("VERSION 1.0 CLOSECAPTION { english { PHRASE char ") + count + " ab");
		EXPECT_TRUE(cut.IsValid());
	}
}

TEST(SentenceData, TheCachedFormKeepsPhonemesEmphasisAndVoiceDuck)
{
	CSentenceData sentence = Greeting();
	sentence.MakeRunTimeOnly();
	EXPECT_EQ(sentence.GetWordCount(), 0);
	EXPECT_STREQ(sentence.GetText(), "");
	ASSERT_EQ(sentence.GetRunTimePhonemeCount(), 3);
	// Flattening follows word order, so index 2 is the only phoneme of the second word.
	EXPECT_EQ(sentence.GetRunTimePhoneme(2)->phonemeCode, 109);
	// These two, with the 0.9 from Greeting, cover an ordinary value, the top of the range and one
	// below it.
	sentence.AddEmphasisSample({0.7f, 1.0f, false});
	sentence.AddEmphasisSample({0.8f, -0.2f, false});

	CByteBuffer buffer;
	sentence.CacheSaveToBuffer(buffer);
	// version, 3 phonemes of 10 bytes, 3 samples of 6 bytes, voice duck
	ASSERT_EQ(buffer.TellPut(), 1 + 2 + 30 + 2 + 18 + 1);
	const unsigned char* bytes = buffer.Base();
	EXPECT_EQ(bytes[0], 1);
	// Sample 1 starts 6 bytes into the samples, and its value follows the four-byte time, low byte
	// first.
	EXPECT_EQ(bytes[35 + 6 + 4] | (bytes[35 + 6 + 5] << 8), 32767) << "1.0";
	EXPECT_EQ(bytes[35 + 12 + 4] | (bytes[35 + 12 + 5] << 8), 0) << "-0.2";

	CSentenceData back;
	back.CacheRestoreFromBuffer(buffer);
	ASSERT_TRUE(back.IsValid());
	EXPECT_TRUE(back.IsRunTimeOnly());
	ASSERT_EQ(back.GetRunTimePhonemeCount(), 3);
	EXPECT_EQ(back.GetRunTimePhoneme(1)->phonemeCode, 117);
	EXPECT_FLOAT_EQ(back.GetRunTimePhoneme(1)->endTime, 0.3f);
	ASSERT_EQ(back.GetSampleCount(), 3);
	EXPECT_FLOAT_EQ(back.GetSample(1)->value, 1.0f);
	// The negative value was clamped to 0 on saving, so it does not come back as -0.2.
	EXPECT_EQ(back.GetSample(2)->value, 0.0f);
	EXPECT_TRUE(back.GetVoiceDuck());

	// Another version is refused; a cut form reads its missing values as 0.
	unsigned char wrong[] = {2, 1, 0};
	CByteBuffer refused(wrong, sizeof(wrong), false, sizeof(wrong));
	back.CacheRestoreFromBuffer(refused);
	EXPECT_FALSE(back.IsValid());
	EXPECT_EQ(back.GetRunTimePhonemeCount(), 0);
	// Version 1, a count of two phonemes, then just the code 7. Everything after that reads as 0,
	// including the second phoneme and the sample count.
	unsigned char cut[] = {1, 2, 0, 7, 0};
	CByteBuffer shortForm(cut, sizeof(cut), false, sizeof(cut));
	back.CacheRestoreFromBuffer(shortForm);
	ASSERT_EQ(back.GetRunTimePhonemeCount(), 2);
	EXPECT_EQ(back.GetRunTimePhoneme(0)->phonemeCode, 7);
	EXPECT_EQ(back.GetRunTimePhoneme(1)->phonemeCode, 0);
	EXPECT_EQ(back.GetSampleCount(), 0);
}

TEST(SentenceData, IntensityFollowsTheEmphasisCurveBetweenItsImpliedEnds)
{
	CSentenceData flat;
	EXPECT_EQ(flat.GetIntensity(0.3f, 2.0f), 0.5f) << "no samples";
	CSentenceData one;
	one.AddEmphasisSample({1.0f, 1.0f, false});
	EXPECT_NEAR(one.GetIntensity(0.0f, 2.0f), 0.5f, 1e-5f);
	EXPECT_GT(one.GetIntensity(0.5f, 2.0f), 0.5f);
	EXPECT_LT(one.GetIntensity(0.5f, 2.0f), one.GetIntensity(0.9f, 2.0f)) << "rises towards the sample";
	// On the sample itself the spline passes through its value, so no smoothing error is expected
	// beyond rounding.
	EXPECT_NEAR(one.GetIntensity(1.0f, 2.0f), 1.0f, 1e-5f);
	EXPECT_GT(one.GetIntensity(1.5f, 2.0f), one.GetIntensity(1.9f, 2.0f)) << "and falls back";
	EXPECT_NEAR(one.GetIntensity(2.0f, 2.0f), 0.5f, 1e-5f);
	// The last segment runs from 1 to 2; t clamps to 1 and gives the implied end value.
	EXPECT_NEAR(one.GetIntensity(5.0f, 2.0f), 0.5f, 1e-5f) << "past the end: the last segment's end";
	CSentenceData high;
	// Two full values between implied ends of 0.5 push the spline over the top: halfway between
	// them it reaches 1.0625 before the clamp.
	high.AddEmphasisSample({0.1f, 1.0f, false});
	high.AddEmphasisSample({0.2f, 1.0f, false});
	for (float t = 0.0f; t <= 1.0f; t += 0.05f)
	{
		float value = high.GetIntensity(t, 1.0f);
		EXPECT_GE(value, 0.0f);
		EXPECT_LE(value, 1.0f) << "the spline overshoots; the result is clamped";
	}
}

TEST(SentenceData, WordsAreFoundByTimeAndPhoneme)
{
	CSentenceData sentence = Greeting();
	struct Case
	{
		float time;
		const char* word;
	};
	const Case cases[] = {
		{0.2f, "good"},	   // inside the first
		{0.05f, "morning"}, // before both: the later-starting word remembered last
		{0.42f, "morning"}, // between them
		{0.5f, "morning"},
		{3.0f, "morning"}, // after all: the last word
	};
	for (const Case& c : cases)
		EXPECT_STREQ(sentence.GetWordForTime(c.time)->GetText(), c.word) << c.time;
	// A sentence without words has no last word to fall back on, so the result is null.
	EXPECT_EQ(CSentenceData().GetWordForTime(1.0f), nullptr);

	float start, end;
	sentence.GetEstimatedTimes(start, end);
	EXPECT_FLOAT_EQ(start, 0.1f);
	EXPECT_FLOAT_EQ(end, 1.1234f);
	// Must be the sentence's own phoneme, since the lookup goes by address; the stranger below
	// belongs to no word.
	const CSentencePhoneme* m = sentence.GetWord(1)->GetPhoneme(0);
	EXPECT_EQ(sentence.GetWordForPhoneme(m), sentence.GetWord(1));
	CSentencePhoneme stranger;
	EXPECT_EQ(sentence.GetWordForPhoneme(&stranger), nullptr);
}

TEST(SentenceData, AppendShiftsTheOtherSentenceAndPhraseBasesUndo)
{
	CSentenceData sentence = Greeting();
	// Switched off so that the later check proves Append takes the flag over from the other
	// sentence.
	sentence.SetVoiceDuck(false);
	// Set before Append, with two words present, so ResetToBase can later remove just the appended
	// ones.
	sentence.MarkNewPhraseBase();
	CSentenceData tail = Greeting();
	sentence.Append(2.0f, tail);
	ASSERT_EQ(sentence.GetWordCount(), 4);
	EXPECT_FLOAT_EQ(sentence.GetWord(2)->m_flStartTime, 2.1f);
	// The second phoneme of "good" ends at 0.3, so phonemes must move by the same 2.0 as their
	// word.
	EXPECT_FLOAT_EQ(sentence.GetWord(2)->GetPhoneme(1)->m_flEndTime, 2.3f);
	EXPECT_STREQ(sentence.GetText(), "good morning good morning");
	EXPECT_FLOAT_EQ(sentence.GetSample(1)->time, 2.5f);
	EXPECT_TRUE(sentence.GetVoiceDuck());
	// Rebuilds the text from the four words; unlike the text Append joined, this one ends in a
	// blank.
	sentence.SetTextFromWords();
	EXPECT_STREQ(sentence.GetText(), "good morning good morning ");

	CSentenceData copy(sentence);
	EXPECT_EQ(copy.ComputeDataCheckSum(), sentence.ComputeDataCheckSum());
	// Changes one phoneme in the copy alone. Were the phonemes shared, both checksums would move
	// together and the next check would fail.
	copy.GetWord(3)->GetPhoneme(0)->m_flEndTime += 0.01f;
	EXPECT_NE(copy.ComputeDataCheckSum(), sentence.ComputeDataCheckSum()) << "a phoneme's time is part of it";

	sentence.ResetToBase();
	EXPECT_EQ(sentence.GetWordCount(), 2) << "the appended words go";
	EXPECT_EQ(copy.GetWordCount(), 4) << "the copy is deep";
}

TEST(SentenceData, CaptionLanguages)
{
	EXPECT_EQ(GetCaptionLanguageId("English"), 0);
	EXPECT_EQ(GetCaptionLanguageId("PORTUGUESE"), 11);
	EXPECT_EQ(GetCaptionLanguageId("klingon"), -1);
	EXPECT_STREQ(GetCaptionLanguageName(8), "japanese");
	EXPECT_STREQ(GetCaptionLanguageName(12), "unknown_language");
	EXPECT_STREQ(GetCaptionLanguageName(-1), "unknown_language");
	uint8_t r, g, b;
	GetCaptionLanguageColour(9, r, g, b);
	// Compared as three-character strings because the red part is 0, which would end a plain C
	// string at once. A failure then shows all three parts together.
	EXPECT_EQ(std::string({char(r), char(g), char(b)}), std::string({char(0), char(250), char(150)}));
	// An id outside the table must overwrite the colour left from the call before with zeros.
	GetCaptionLanguageColour(40, r, g, b);
	EXPECT_EQ(r + g + b, 0);
}
} // namespace
