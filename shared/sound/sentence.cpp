/*
 * Holds the timed transcript of a spoken sound and moves it between memory, a brace-delimited text
 * form and a compact binary form. A sentence owns heap copies of its words, and a word owns heap
 * copies of its phonemes, so assignment copies the whole tree. Text loading pulls blank-separated
 * tokens and hands each known section to its own reader; cached loading fills the flat phoneme
 * list, the emphasis samples and voice duck. Word phonemes reach the cache only after
 * MakeRunTimeOnly has flattened them, so that call comes before CacheSaveToBuffer. Checksums are
 * built bottom up, from phoneme to word to sentence.
 */
#include "shared/sound/sentence.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/checksum/checksum_crc.h"
#include "brodel1/math/mathlib.h"

namespace
{
// Tokens and texts longer than this are cut to fit.
const int kMaxText = 4096;
const int kMaxWordText = 256;

// The caller owns the result and frees it with delete[]. Null and empty text both give nullptr, so
// a text field is either null or holds at least one character.
char* CopyText(const char* text)
{
	if (!text || !text[0])
		return nullptr;
	size_t length = strlen(text);
	char* copy = new char[length + 1];
	memcpy(copy, text, length + 1);
	return copy;
}

void ReplaceText(char*& field, const char* text)
{
	// Copying before freeing lets text point into field itself, as in SetText(GetText()). The
	// field must be null or come from new[].
	char* copy = CopyText(text);
	delete[] field;
	field = copy;
}

// The next white-space separated token; "" at the end of the data.
std::string Token(CByteBuffer& buffer, int size = kMaxText)
{
	char text[kMaxText];
	// The smaller of the two limits applies, so no size argument can lead past the local array.
	buffer.GetString(text, std::min(size, kMaxText));
	return text;
}

bool Is(const std::string& token, const char* word) { return strcasecmp(token.c_str(), word) == 0; }
// With no end pointer passed, text that is no number gives 0 and trailing characters are ignored:
// "x" is 0, "1.5s" is 1.5.
float Number(const std::string& token) { return static_cast<float>(strtod(token.c_str(), nullptr)); }
int Integer(const std::string& token) { return static_cast<int>(strtol(token.c_str(), nullptr, 10)); }

// Appends word and a blank while the text stays below the limit.
void AppendWord(std::string& text, const std::string& word)
{
	std::string next = word + " ";
	// The strict comparison keeps the text at 4095 characters or fewer, blank included. A word
	// that does not fit is left out, yet a shorter one after it may still go in.
	if (text.size() + next.size() < static_cast<size_t>(kMaxText))
		text += next;
}

// Low byte first whatever the machine's own order: 0x1234 is stored as 34 12. GetShort must mirror
// this.
void PutShort(CByteBuffer& buffer, uint16_t value)
{
	unsigned char bytes[2] = {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)};
	buffer.Put(bytes, 2);
}

uint16_t GetShort(CByteBuffer& buffer)
{
	unsigned char bytes[2];
	buffer.Get(bytes, 2); // a short buffer reads as zeros
	return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Hashes the raw bytes of the float, not its printed value, so 0.0 and -0.0 give different
// checksums.
void CrcFloat(CrcValue* crc, float value) { Crc32_Update(crc, &value, sizeof(value)); }

// Each id equals its position, because the name and colour lookups index the table with the id
// directly. A new language goes at the end with the next number.
const CaptionLanguage_t kCaptionLanguages[] = {
	{0, "english", 0, 0, 0},		{1, "french", 150, 0, 0},		{2, "german", 0, 150, 0},
	{3, "italian", 0, 150, 150},	{4, "korean", 150, 0, 150},		{5, "schinese", 150, 0, 150},
	{6, "spanish", 0, 0, 150},		{7, "tchinese", 150, 0, 150},	{8, "japanese", 250, 150, 0},
	{9, "russian", 0, 250, 150},	{10, "thai", 0, 150, 250},		{11, "portuguese", 0, 0, 150},
};
const int kCaptionLanguageCount = static_cast<int>(sizeof(kCaptionLanguages) / sizeof(kCaptionLanguages[0]));
} // namespace

// --- phonemes ----------------------------------------------------------------------------------

CSentencePhoneme::CSentencePhoneme(const CSentencePhoneme& other) { *this = other; }

// The copy constructor runs this too; it works there because the member initialisers have already
// set m_pszText to null, which ReplaceText may free. The padding is zeroed, not copied.
CSentencePhoneme& CSentencePhoneme::operator=(const CSentencePhoneme& other)
{
	if (this == &other)
		return *this;
	m_flStartTime = other.m_flStartTime;
	m_flEndTime = other.m_flEndTime;
	m_nPhonemeCode = other.m_nPhonemeCode;
	m_padding[0] = m_padding[1] = 0;
	m_bSelected = other.m_bSelected;
	m_nUser1 = other.m_nUser1;
	m_nUser2 = other.m_nUser2;
	ReplaceText(m_pszText, other.m_pszText);
	return *this;
}

CSentencePhoneme::~CSentencePhoneme() { delete[] m_pszText; }

void CSentencePhoneme::SetText(const char* text) { ReplaceText(m_pszText, text); }
const char* CSentencePhoneme::GetText() const { return m_pszText ? m_pszText : ""; }

// Covers the text without its terminating zero, then code, start and end. Selection and the two
// user numbers stay out, so changing them leaves the checksum alone. The order of the updates is
// part of the result.
uint32_t CSentencePhoneme::ComputeDataCheckSum() const
{
	CrcValue crc;
	Crc32_Begin(&crc);
	if (m_pszText)
		Crc32_Update(&crc, m_pszText, static_cast<int>(strlen(m_pszText)));
	// The code and the two zero bytes after it, as the record holds them.
	unsigned char code[4] = {static_cast<unsigned char>(m_nPhonemeCode & 0xFF),
							 static_cast<unsigned char>(m_nPhonemeCode >> 8), m_padding[0], m_padding[1]};
	Crc32_Update(&crc, code, 4);
	CrcFloat(&crc, m_flStartTime);
	CrcFloat(&crc, m_flEndTime);
	Crc32_Finish(&crc);
	return crc;
}

// --- words -------------------------------------------------------------------------------------

CSentenceWord::CSentenceWord(const CSentenceWord& other) { *this = other; }

CSentenceWord& CSentenceWord::operator=(const CSentenceWord& other)
{
	// Without this test, self-assignment would delete the phonemes in ClearPhonemes before the
	// loop could copy them.
	if (this == &other)
		return *this;
	m_flStartTime = other.m_flStartTime;
	m_flEndTime = other.m_flEndTime;
	m_bSelected = other.m_bSelected;
	m_nUser1 = other.m_nUser1;
	m_nUser2 = other.m_nUser2;
	ReplaceText(m_pszText, other.m_pszText);
	ClearPhonemes();
	for (int i = 0; i < other.m_Phonemes.Count(); ++i)
		AddPhoneme(*other.m_Phonemes[i]);
	return *this;
}

CSentenceWord::~CSentenceWord()
{
	ClearPhonemes();
	delete[] m_pszText;
}

void CSentenceWord::SetText(const char* text) { ReplaceText(m_pszText, text); }
const char* CSentenceWord::GetText() const { return m_pszText ? m_pszText : ""; }

// Stores its own heap copy; the argument stays with the caller and may be a temporary.
void CSentenceWord::AddPhoneme(const CSentencePhoneme& phoneme) { m_Phonemes.AddToTail(new CSentencePhoneme(phoneme)); }

// Deletes the phoneme objects along with the list, so pointers obtained from GetPhoneme are dead
// afterwards.
void CSentenceWord::ClearPhonemes() { m_Phonemes.PurgeAndDeleteElements(); }

uint32_t CSentenceWord::ComputeDataCheckSum() const
{
	CrcValue crc;
	Crc32_Begin(&crc);
	if (m_pszText)
		Crc32_Update(&crc, m_pszText, static_cast<int>(strlen(m_pszText)));
	for (int i = 0; i < m_Phonemes.Count(); ++i)
	{
		// Each phoneme enters as its finished four-byte checksum. The order counts: the same
		// phonemes in another sequence give another word checksum.
		uint32_t phoneme = m_Phonemes[i]->ComputeDataCheckSum();
		Crc32_Update(&crc, &phoneme, sizeof(phoneme));
	}
	CrcFloat(&crc, m_flStartTime);
	CrcFloat(&crc, m_flEndTime);
	Crc32_Finish(&crc);
	return crc;
}

// --- the sentence ------------------------------------------------------------------------------

CSentenceData::CSentenceData(const CSentenceData& other) { CopyFrom(other); }

CSentenceData& CSentenceData::operator=(const CSentenceData& other)
{
	if (this != &other)
		CopyFrom(other);
	return *this;
}

CSentenceData::~CSentenceData()
{
	Reset();
	delete[] m_pszText;
}

// Must not be called with the object itself, since Reset would empty the source first; operator=
// tests for that. Reset also zeroes the phrase base, so the base is copied after it.
void CSentenceData::CopyFrom(const CSentenceData& other)
{
	Reset();
	for (int i = 0; i < other.m_Words.Count(); ++i)
		AddWord(*other.m_Words[i]);
	ReplaceText(m_pszText, other.m_pszText);
	m_nResetWordBase = other.m_nResetWordBase;
	for (int i = 0; i < other.m_EmphasisSamples.Count(); ++i)
		m_EmphasisSamples.AddToTail(other.m_EmphasisSamples[i]);
	m_bRunTimeOnly = other.m_bRunTimeOnly;
	for (int i = 0; i < other.m_RunTimePhonemes.Count(); ++i)
		AddRunTimePhoneme(*other.m_RunTimePhonemes[i]);
	m_bVoiceDuck = other.m_bVoiceDuck;
	m_uCheckSum = other.m_uCheckSum;
	m_bCheckSumPresent = other.m_bCheckSumPresent;
	m_bValid = other.m_bValid;
}

void CSentenceData::ClearWords() { m_Words.PurgeAndDeleteElements(); }

// Empties the three lists and the phrase base. Text, checksum, voice duck and the two state flags
// keep their values, which is why the destructor frees the text separately.
void CSentenceData::Reset()
{
	ClearWords();
	m_EmphasisSamples.Purge();
	ClearRunTimePhonemes();
	m_nResetWordBase = 0;
}

// Remembers the current word count as the point ResetToBase goes back to: with two words present,
// the words from index 2 on are the ones it removes.
void CSentenceData::MarkNewPhraseBase() { m_nResetWordBase = std::max(m_Words.Count(), 0); }

void CSentenceData::ResetToBase()
{
	// Runs from the tail down so that a removal never shifts a word still to be visited. With base
	// 2 and four words, indices 3 and 2 go. Text and emphasis samples are not rolled back, while
	// the run-time phonemes are dropped entirely.
	for (int i = m_Words.Count() - 1; i >= m_nResetWordBase && i >= 0; --i)
	{
		delete m_Words[i];
		m_Words.Remove(i);
	}
	ClearRunTimePhonemes();
}

void CSentenceData::SetText(const char* text) { ReplaceText(m_pszText, text); }
const char* CSentenceData::GetText() const { return m_pszText ? m_pszText : ""; }

void CSentenceData::SetTextFromWords()
{
	std::string text;
	for (int i = 0; i < m_Words.Count(); ++i)
	{
		std::string next = std::string(m_Words[i]->GetText()) + " ";
		// Stops at the first word that would take the text past 1023 characters, blank included;
		// unlike AppendWord it does not try later, shorter words. The finished text ends in a
		// blank.
		if (text.size() + next.size() > 1023)
			break;
		text += next;
	}
	SetText(text.c_str());
}

void CSentenceData::SetDataCheckSum(uint32_t value)
{
	m_uCheckSum = value;
	m_bCheckSumPresent = true;
}

void CSentenceData::AddWord(const CSentenceWord& word) { m_Words.AddToTail(new CSentenceWord(word)); }

// Compares addresses, not contents: a copy of a phoneme is not found, nor is one belonging to
// another sentence.
CSentenceWord* CSentenceData::GetWordForPhoneme(const CSentencePhoneme* phoneme) const
{
	for (int i = 0; i < m_Words.Count(); ++i)
		for (int k = 0; k < m_Words[i]->GetPhonemeCount(); ++k)
			if (m_Words[i]->GetPhoneme(k) == phoneme)
				return m_Words[i];
	return nullptr;
}

int CSentenceData::CountPhonemes() const
{
	int count = 0;
	for (int i = 0; i < m_Words.Count(); ++i)
		count += m_Words[i]->GetPhonemeCount();
	return count;
}

// A word whose span holds the time wins, both ends included. Otherwise the result is a word that
// starts after the time, and failing that the last word; null means there are no words. The
// returned pointer still belongs to the sentence.
CSentenceWord* CSentenceData::GetWordForTime(float time) const
{
	CSentenceWord* later = nullptr;
	for (int i = 0; i < m_Words.Count(); ++i)
	{
		CSentenceWord* word = m_Words[i];
		if (word->m_flStartTime <= time && time <= word->m_flEndTime)
			return word;
		// Overwritten by each later-starting word, so for words in time order it ends up as the
		// last of them, not the nearest. With words at 0.1-0.4 and 0.45-1.12, time 0.05 gives the
		// second.
		if (word->m_flStartTime > time)
			later = word;
		else if (time > word->m_flEndTime && later)
			return later;
	}
	if (later)
		return later;
	return m_Words.Count() ? m_Words.Tail() : nullptr;
}

void CSentenceData::GetEstimatedTimes(float& start, float& end) const
{
	if (m_Words.Count() == 0)
	{
		start = end = 0.0f;
		return;
	}
	// Sentinels outside the expected times. If no word lowers or raises them, the results fall
	// back to 0 and 1.
	float low = 999999.0f, high = -999999.0f;
	for (int i = 0; i < m_Words.Count(); ++i)
	{
		low = std::min(low, m_Words[i]->m_flStartTime);
		high = std::max(high, m_Words[i]->m_flEndTime);
	}
	start = low != 999999.0f ? low : 0.0f;
	end = high != -999999.0f ? high : 1.0f;
}

const EmphasisSample_t* CSentenceData::GetSample(int i) const
{
	return m_EmphasisSamples.IsValidIndex(i) ? &m_EmphasisSamples[i] : nullptr;
}

void CSentenceData::AddEmphasisSample(const EmphasisSample_t& sample) { m_EmphasisSamples.AddToTail(sample); }

// GetIntensity looks for neighbouring samples and so needs ascending times, which
// AddEmphasisSample does not arrange. Samples with equal times keep their relative order.
void CSentenceData::SortEmphasisSamples()
{
	std::stable_sort(m_EmphasisSamples.Base(), m_EmphasisSamples.Base() + m_EmphasisSamples.Count(),
					 [](const EmphasisSample_t& a, const EmphasisSample_t& b) { return a.time < b.time; });
}

// Lets the curve code ask for neighbours beyond either end without testing the index: -2 and -1
// both give 0.5 at time 0.
EmphasisSample_t CSentenceData::GetBoundedSample(int i, float endTime) const
{
	EmphasisSample_t sample;
	sample.value = 0.5f;
	if (i < 0)
		return sample;
	if (i >= m_EmphasisSamples.Count())
	{
		sample.time = endTime;
		return sample;
	}
	return m_EmphasisSamples[i];
}

// Finds the segment around the time and runs a Catmull-Rom spline through its two ends and one
// neighbour on each side. With one sample of 1.0 at time 1 and an end time of 2, time 0.5 lies in
// segment -1; the four values are 0.5, 0.5, 1.0, 0.5 and the result is about 0.78.
float CSentenceData::GetIntensity(float time, float endTime) const
{
	int count = m_EmphasisSamples.Count();
	if (count == 0)
		return 0.5f;
	// The segment that holds the time; past the end, the last one.
	int segment = count - 1;
	// Starts at -1 to include the stretch from time 0 to the first sample. Both ends count, so a
	// time exactly on a sample belongs to the segment before it, where t comes out as 1.
	for (int i = -1; i < count; ++i)
	{
		if (GetBoundedSample(i, endTime).time <= time && time <= GetBoundedSample(i + 1, endTime).time)
		{
			segment = i;
			break;
		}
	}
	// Negative times use the first segment, where t clamps to 0 and the result is the implied 0.5.
	if (time < 0.0f)
		segment = -1;
	EmphasisSample_t s0 = GetBoundedSample(segment - 1, endTime), s1 = GetBoundedSample(segment, endTime);
	EmphasisSample_t s2 = GetBoundedSample(segment + 1, endTime), s3 = GetBoundedSample(segment + 2, endTime);
	// The lower limit keeps the division sound when two samples share a time.
	float length = std::clamp(s2.time - s1.time, 0.01f, 1.0f);
	float t = std::clamp((time - s1.time) / length, 0.0f, 1.0f);
	Vector out;
	CatmullRomSpline(Vector(s0.time, s0.value, 0), Vector(s1.time, s1.value, 0), Vector(s2.time, s2.value, 0),
					 Vector(s3.time, s3.value, 0), t, out);
	// The spline can swing past its control values, so the result is brought back to 0 to 1.
	return std::clamp(out.y, 0.0f, 1.0f);
}

const PhonemeTiming_t* CSentenceData::GetRunTimePhoneme(int i) const
{
	return m_RunTimePhonemes.IsValidIndex(i) ? m_RunTimePhonemes[i] : nullptr;
}

void CSentenceData::AddRunTimePhoneme(const PhonemeTiming_t& phoneme)
{
	m_RunTimePhonemes.AddToTail(new PhonemeTiming_t(phoneme));
}

void CSentenceData::ClearRunTimePhonemes() { m_RunTimePhonemes.PurgeAndDeleteElements(); }

// Flattens the phonemes of the words, in word order, into the run-time list, adding to whatever is
// there. Words go only after their times have been copied; text and phoneme names are lost for
// good.
void CSentenceData::MakeRunTimeOnly()
{
	m_bRunTimeOnly = true;
	SetText(nullptr);
	for (int i = 0; i < m_Words.Count(); ++i)
	{
		for (int k = 0; k < m_Words[i]->GetPhonemeCount(); ++k)
		{
			const CSentencePhoneme* phoneme = m_Words[i]->GetPhoneme(k);
			PhonemeTiming_t timing;
			timing.startTime = phoneme->m_flStartTime;
			timing.endTime = phoneme->m_flEndTime;
			timing.phonemeCode = phoneme->m_nPhonemeCode;
			AddRunTimePhoneme(timing);
		}
	}
	ClearWords();
	m_bValid = true;
}

// Adds shifted copies of the other sentence's words and samples: a word at 0.1 with an offset of 2
// lands at 2.1. Samples go to the end unsorted. Run-time phonemes and the stored checksum are not
// touched.
void CSentenceData::Append(float timeOffset, const CSentenceData& other)
{
	for (int i = 0; i < other.m_Words.Count(); ++i)
	{
		CSentenceWord word(*other.m_Words[i]);
		word.m_flStartTime += timeOffset;
		word.m_flEndTime += timeOffset;
		for (int k = 0; k < word.GetPhonemeCount(); ++k)
		{
			word.GetPhoneme(k)->m_flStartTime += timeOffset;
			word.GetPhoneme(k)->m_flEndTime += timeOffset;
		}
		AddWord(word);
	}
	if (other.m_pszText)
	{
		// One blank joins the two texts, and the result is cut to 4095 characters.
		std::string text = m_pszText ? std::string(m_pszText) + " " + other.m_pszText : other.m_pszText;
		if (text.size() > static_cast<size_t>(kMaxText - 1))
			text.resize(kMaxText - 1);
		SetText(text.c_str());
	}
	for (int i = 0; i < other.m_EmphasisSamples.Count(); ++i)
	{
		EmphasisSample_t sample = other.m_EmphasisSamples[i];
		sample.time += timeOffset;
		AddEmphasisSample(sample);
	}
	m_bVoiceDuck = m_bVoiceDuck || other.m_bVoiceDuck;
}

// --- the text form -----------------------------------------------------------------------------

void CSentenceData::InitFromDataChunk(const void* data, int length)
{
	// The last argument asks for a text buffer, which token reading needs. With null data or no
	// length it stays empty, and the missing VERSION then leaves the sentence invalid.
	CByteBuffer buffer(0, 0, true);
	if (data && length > 0)
		buffer.Put(data, length);
	InitFromBuffer(buffer);
}

void CSentenceData::InitFromBuffer(CByteBuffer& buffer)
{
	Reset();
	m_bValid = false;
	// The number is compared by value, so "1", "1.0" and "1.00" all pass. On refusal the lists are
	// already empty.
	if (!Is(Token(buffer), "VERSION") || Number(Token(buffer)) != 1.0f)
		return;
	for (;;)
	{
		std::string section = Token(buffer);
		// Reads the name and its opening brace together. Anything but a brace ends the reading,
		// yet what was read so far counts and the sentence becomes valid.
		if (section.empty() || Token(buffer) != "{")
			break;
		if (Is(section, "PLAINTEXT"))
			ReadPlainText(buffer);
		else if (Is(section, "WORDS"))
		{
			if (!ReadWords(buffer))
				break;
		}
		else if (Is(section, "EMPHASIS"))
			ReadEmphasis(buffer);
		else if (Is(section, "CLOSECAPTION"))
			SkipCloseCaption(buffer);
		else if (Is(section, "OPTIONS"))
			ReadOptions(buffer);
	}
	m_bValid = true;
}

void CSentenceData::ReadPlainText(CByteBuffer& buffer)
{
	std::string text;
	for (std::string token = Token(buffer); !token.empty() && token != "}"; token = Token(buffer))
		AppendWord(text, token);
	SetText(text.c_str());
}

// False when an entry did not start with "WORD": reading ends there. A word that does not open its
// phonemes is kept and ends only the section.
bool CSentenceData::ReadWords(CByteBuffer& buffer)
{
	for (std::string token = Token(buffer); !token.empty() && token != "}"; token = Token(buffer))
	{
		if (!Is(token, "WORD"))
			return false;
		CSentenceWord word;
		word.SetText(Token(buffer, kMaxWordText).c_str());
		word.m_flStartTime = Number(Token(buffer));
		word.m_flEndTime = Number(Token(buffer));
		// The token is consumed even when it is no brace. In "WORDS { WORD a 0 1 }" it is the
		// section's own closing brace, so returning here leaves the buffer right at the next
		// section.
		if (Token(buffer) != "{")
		{
			AddWord(word);
			return true;
		}
		for (std::string code = Token(buffer); !code.empty() && code != "}"; code = Token(buffer))
		{
			CSentencePhoneme phoneme;
			// Only the low 16 bits are kept: 65537 becomes 1.
			phoneme.m_nPhonemeCode = static_cast<uint16_t>(Integer(code));
			phoneme.SetText(Token(buffer, kMaxWordText).c_str());
			phoneme.m_flStartTime = Number(Token(buffer));
			phoneme.m_flEndTime = Number(Token(buffer));
			// Has to be taken off the buffer all the same, or the 1 ending "103 g 0.1 0.18 1"
			// would be read as the next phoneme's code.
			Token(buffer); // the volume, not kept
			word.AddPhoneme(phoneme);
		}
		AddWord(word);
	}
	return true;
}

// Reads time and value pairs in file order without sorting; a value missing at the end of the data
// becomes 0.
void CSentenceData::ReadEmphasis(CByteBuffer& buffer)
{
	for (std::string time = Token(buffer); !time.empty() && time != "}"; time = Token(buffer))
	{
		EmphasisSample_t sample;
		sample.time = Number(time);
		sample.value = Number(Token(buffer));
		AddEmphasisSample(sample);
	}
}

// Captions live in their own files now; a sentence only skips what it finds.
void CSentenceData::SkipCloseCaption(CByteBuffer& buffer)
{
	for (std::string language = Token(buffer); !language.empty() && language != "}"; language = Token(buffer))
	{
		if (Token(buffer) != "{")
			return;
		for (std::string entry = Token(buffer); !entry.empty() && entry != "}"; entry = Token(buffer))
		{
			if (!Is(entry, "PHRASE"))
				return;
			Token(buffer); // "unicode" or "char"
			// The phrase is skipped by its length because it may contain blanks or braces that
			// token reading would trip over. For "PHRASE char 5 hello 0 1" the steps are the
			// separator, five bytes, the character after them, then the two times.
			int count = Integer(Token(buffer));
			buffer.GetUnsignedChar(); // the separator before the phrase
			// The count comes from the file: it may not lead outside the data.
			if (count < 0 || count > buffer.GetBytesRemaining())
				return;
			buffer.SeekGet(CByteBuffer::SEEK_CURRENT, count);
			buffer.GetUnsignedChar();
			Token(buffer);
			Token(buffer);
		}
	}
}

void CSentenceData::ReadOptions(CByteBuffer& buffer)
{
	for (std::string key = Token(buffer, kMaxWordText); !key.empty() && key != "}";
		 key = Token(buffer, kMaxWordText))
	{
		// The value is read before the key is looked at, so an unknown option is skipped together
		// with its value.
		std::string value = Token(buffer, kMaxWordText);
		if (Is(key, "voice_duck"))
			SetVoiceDuck(Integer(value) != 0);
		else if (Is(key, "checksum"))
			SetDataCheckSum(static_cast<uint32_t>(strtoul(value.c_str(), nullptr, 10)));
	}
}

// Writes the form InitFromBuffer reads. The 1 closing each phoneme line fills the volume column
// the reader discards. Run-time phonemes are not written, so after MakeRunTimeOnly the WORDS
// section is empty.
void CSentenceData::SaveToBuffer(CByteBuffer& buffer) const
{
	buffer.Printf("VERSION 1.0\n");
	buffer.Printf("PLAINTEXT\n{\n%s\n}\n", GetText());
	buffer.Printf("WORDS\n{\n");
	for (int i = 0; i < m_Words.Count(); ++i)
	{
		const CSentenceWord* word = m_Words[i];
		buffer.Printf("WORD %s %.3f %.3f\n{\n", word->GetText(), word->m_flStartTime, word->m_flEndTime);
		for (int k = 0; k < word->GetPhonemeCount(); ++k)
		{
			const CSentencePhoneme* phoneme = word->GetPhoneme(k);
			buffer.Printf("%i %s %.3f %.3f 1\n", phoneme->m_nPhonemeCode, phoneme->GetText(), phoneme->m_flStartTime,
						  phoneme->m_flEndTime);
		}
		buffer.Printf("}\n");
	}
	buffer.Printf("}\nEMPHASIS\n{\n");
	for (int i = 0; i < m_EmphasisSamples.Count(); ++i)
		buffer.Printf("%f %f\n", m_EmphasisSamples[i].time, m_EmphasisSamples[i].value);
	buffer.Printf("}\nOPTIONS\n{\nvoice_duck %d\n", m_bVoiceDuck ? 1 : 0);
	// Left out when none was set, so the reader's HasDataCheckSum stays false. A value above
	// 0x7FFFFFFF prints as negative, and strtoul with the cast to 32 bits in ReadOptions restores
	// the same bits.
	if (m_bCheckSumPresent)
		buffer.Printf("checksum %d\n", static_cast<int32_t>(m_uCheckSum));
	buffer.Printf("}\n");
}

// --- the cached form ---------------------------------------------------------------------------

void CSentenceData::CacheSaveToBuffer(CByteBuffer& buffer) const
{
	// The version byte, which CacheRestoreFromBuffer checks. No field carries a name or tag, so
	// both methods must keep the same order and widths.
	buffer.PutUnsignedChar(1);
	PutShort(buffer, static_cast<uint16_t>(std::min(m_RunTimePhonemes.Count(), 0xFFFF)));
	for (int i = 0; i < std::min(m_RunTimePhonemes.Count(), 0xFFFF); ++i)
	{
		PutShort(buffer, m_RunTimePhonemes[i]->phonemeCode);
		buffer.PutFloat(m_RunTimePhonemes[i]->startTime);
		buffer.PutFloat(m_RunTimePhonemes[i]->endTime);
	}
	// Capped at 0x7FFF because the reader takes this count as signed; the phoneme count is read
	// unsigned and may reach 0xFFFF.
	int samples = std::min(m_EmphasisSamples.Count(), 0x7FFF);
	PutShort(buffer, static_cast<uint16_t>(samples));
	for (int i = 0; i < samples; ++i)
	{
		buffer.PutFloat(m_EmphasisSamples[i].time);
		// Values are 0 to 1; anything outside is kept within what 16 bits hold.
		float scaled = std::clamp(m_EmphasisSamples[i].value * 32767.0f, 0.0f, 65535.0f);
		// The fraction is dropped: 0.9 becomes 29490 and reads back as about 0.89999, while 1.0
		// returns as 1.0.
		PutShort(buffer, static_cast<uint16_t>(scaled));
	}
	buffer.PutUnsignedChar(m_bVoiceDuck ? 1 : 0);
}

void CSentenceData::CacheRestoreFromBuffer(CByteBuffer& buffer)
{
	Reset();
	// Set before the version check, so a refused buffer also leaves the sentence marked run-time
	// only, with empty lists.
	m_bRunTimeOnly = true;
	m_bValid = false;
	if (buffer.GetUnsignedChar() != 1)
		return;
	int phonemes = GetShort(buffer);
	for (int i = 0; i < phonemes; ++i)
	{
		PhonemeTiming_t timing;
		timing.phonemeCode = GetShort(buffer);
		timing.startTime = buffer.GetFloat();
		timing.endTime = buffer.GetFloat();
		AddRunTimePhoneme(timing);
	}
	// A count with its top bit set turns negative and the loop does not run: 0xFFFF is -1, meaning
	// no samples.
	int samples = static_cast<int16_t>(GetShort(buffer));
	for (int i = 0; i < samples; ++i)
	{
		EmphasisSample_t sample;
		sample.time = buffer.GetFloat();
		sample.value = static_cast<float>(GetShort(buffer)) * (1.0f / 32767.0f);
		AddEmphasisSample(sample);
	}
	SetVoiceDuck(buffer.GetUnsignedChar() != 0);
	m_bValid = true;
}

// Covers text, words and emphasis, but not voice duck or run-time phonemes. It neither reads nor
// sets the stored checksum; a caller wanting it kept passes it to SetDataCheckSum.
uint32_t CSentenceData::ComputeDataCheckSum() const
{
	CrcValue crc;
	Crc32_Begin(&crc);
	if (m_pszText)
		Crc32_Update(&crc, m_pszText, static_cast<int>(strlen(m_pszText)));
	for (int i = 0; i < m_Words.Count(); ++i)
	{
		uint32_t word = m_Words[i]->ComputeDataCheckSum();
		Crc32_Update(&crc, &word, sizeof(word));
	}
	for (int i = 0; i < m_EmphasisSamples.Count(); ++i)
	{
		CrcFloat(&crc, m_EmphasisSamples[i].time);
		CrcFloat(&crc, m_EmphasisSamples[i].value);
	}
	Crc32_Finish(&crc);
	return crc;
}

// --- caption languages -------------------------------------------------------------------------

const char* GetCaptionLanguageName(int id)
{
	// The range test comes first because the id is used directly as an index.
	return id >= 0 && id < kCaptionLanguageCount ? kCaptionLanguages[id].name : "unknown_language";
}

int GetCaptionLanguageId(const char* name)
{
	for (const CaptionLanguage_t& language : kCaptionLanguages)
		if (name && strcasecmp(language.name, name) == 0)
			return language.id;
	return -1;
}

void GetCaptionLanguageColour(int id, uint8_t& red, uint8_t& green, uint8_t& blue)
{
	// Zeroed before the range test, so an unknown id yields black instead of leaving the caller's
	// variables unset.
	red = green = blue = 0;
	if (id < 0 || id >= kCaptionLanguageCount)
		return;
	red = kCaptionLanguages[id].red;
	green = kCaptionLanguages[id].green;
	blue = kCaptionLanguages[id].blue;
}
