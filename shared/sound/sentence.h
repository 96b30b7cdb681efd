#pragma once
// The timing that goes with one spoken sound: the words said, their phonemes,
// an emphasis curve and two options. The engine builds it from a text file (or
// a compact cached form) and the client's faces read the run-time phonemes and
// the emphasis curve of the same object, so both sides compile this one layout.
#include <cstdint>

#include "brodel1/containers/utlvector.h"

class CByteBuffer;

struct PhonemeTiming_t
{
	float startTime = 0.0f;
	float endTime = 0.0f;
	uint16_t phonemeCode = 0;
};

struct EmphasisSample_t
{
	float time = 0.0f;
	float value = 0.0f; // 0 to 1
	bool selected = false;
};

class CSentencePhoneme
{
public:
	CSentencePhoneme() = default;
	CSentencePhoneme(const CSentencePhoneme& other);
	CSentencePhoneme& operator=(const CSentencePhoneme& other);
	~CSentencePhoneme();

	void SetText(const char* text);
	const char* GetText() const; // "" when none
	uint32_t ComputeDataCheckSum() const;

	float m_flStartTime = 0.0f;
	float m_flEndTime = 0.0f;
	uint16_t m_nPhonemeCode = 0;
	uint8_t m_padding[2] = {0, 0}; // zero, and part of the checksum
	bool m_bSelected = false;
	int32_t m_nUser1 = 0; // free for the tools; only zeroed and copied
	int32_t m_nUser2 = 0;

private:
	char* m_pszText = nullptr;
};

class CSentenceWord
{
public:
	CSentenceWord() = default;
	CSentenceWord(const CSentenceWord& other);
	CSentenceWord& operator=(const CSentenceWord& other);
	~CSentenceWord();

	void SetText(const char* text);
	const char* GetText() const; // "" when none
	int GetPhonemeCount() const { return m_Phonemes.Count(); }
	CSentencePhoneme* GetPhoneme(int i) const { return m_Phonemes.IsValidIndex(i) ? m_Phonemes[i] : nullptr; }
	void AddPhoneme(const CSentencePhoneme& phoneme);
	void ClearPhonemes();
	uint32_t ComputeDataCheckSum() const;

	float m_flStartTime = 0.0f;
	float m_flEndTime = 0.0f;
	CUtlVector<CSentencePhoneme*> m_Phonemes;
	bool m_bSelected = false;
	int32_t m_nUser1 = 0; // free for the tools; only zeroed and copied
	int32_t m_nUser2 = 0;

private:
	char* m_pszText = nullptr;
};

class CSentenceData
{
public:
	CSentenceData() = default;
	CSentenceData(const CSentenceData& other);
	CSentenceData& operator=(const CSentenceData& other);
	~CSentenceData();

	void Reset();
	void MarkNewPhraseBase();
	void ResetToBase();

	void SetText(const char* text);
	const char* GetText() const; // "" when none
	void SetTextFromWords();

	void SetDataCheckSum(uint32_t value);
	uint32_t GetDataCheckSum() const { return m_uCheckSum; }
	bool HasDataCheckSum() const { return m_bCheckSumPresent; }
	void SetVoiceDuck(bool duck) { m_bVoiceDuck = duck; }
	bool GetVoiceDuck() const { return m_bVoiceDuck; }
	bool IsValid() const { return m_bValid; }
	bool IsRunTimeOnly() const { return m_bRunTimeOnly; }

	int GetWordCount() const { return m_Words.Count(); }
	CSentenceWord* GetWord(int i) const { return m_Words.IsValidIndex(i) ? m_Words[i] : nullptr; }
	void AddWord(const CSentenceWord& word);
	CSentenceWord* GetWordForPhoneme(const CSentencePhoneme* phoneme) const;
	int CountPhonemes() const;
	CSentenceWord* GetWordForTime(float time) const;
	void GetEstimatedTimes(float& start, float& end) const;

	int GetSampleCount() const { return m_EmphasisSamples.Count(); }
	const EmphasisSample_t* GetSample(int i) const;
	void AddEmphasisSample(const EmphasisSample_t& sample);
	void SortEmphasisSamples();
	// Sample i with the two implied end points: 0.5 at time 0 below the list,
	// 0.5 at endTime past it.
	EmphasisSample_t GetBoundedSample(int i, float endTime) const;
	float GetIntensity(float time, float endTime) const;

	int GetRunTimePhonemeCount() const { return m_RunTimePhonemes.Count(); }
	const PhonemeTiming_t* GetRunTimePhoneme(int i) const;
	void AddRunTimePhoneme(const PhonemeTiming_t& phoneme);
	void ClearRunTimePhonemes();
	void MakeRunTimeOnly();

	void Append(float timeOffset, const CSentenceData& other);

	// The text form: from bytes in memory (need not end in a zero), from a text
	// buffer, or written to one.
	void InitFromDataChunk(const void* data, int length);
	void InitFromBuffer(CByteBuffer& buffer);
	void SaveToBuffer(CByteBuffer& buffer) const;
	// The compact cached form: run-time phonemes, emphasis and voice duck only.
	void CacheRestoreFromBuffer(CByteBuffer& buffer);
	void CacheSaveToBuffer(CByteBuffer& buffer) const;

	uint32_t ComputeDataCheckSum() const;

private:
	void CopyFrom(const CSentenceData& other);
	void ClearWords();
	void ReadPlainText(CByteBuffer& buffer);
	bool ReadWords(CByteBuffer& buffer);
	void ReadEmphasis(CByteBuffer& buffer);
	void SkipCloseCaption(CByteBuffer& buffer);
	void ReadOptions(CByteBuffer& buffer);

	char* m_pszText = nullptr;
	CUtlVector<CSentenceWord*> m_Words;
	CUtlVector<PhonemeTiming_t*> m_RunTimePhonemes;
	int m_nResetWordBase = 0;
	CUtlVector<EmphasisSample_t> m_EmphasisSamples;
	uint32_t m_uCheckSum = 0;
	bool m_bValid = false;
	bool m_bCheckSumPresent = false;
	bool m_bVoiceDuck = false;
	bool m_bRunTimeOnly = false;
};

// Caption languages, ids 0 to 11.
struct CaptionLanguage_t
{
	int id;
	const char* name;
	uint8_t red, green, blue;
};
const char* GetCaptionLanguageName(int id); // "unknown_language" outside the table
int GetCaptionLanguageId(const char* name); // by name, any case; -1 when unknown
void GetCaptionLanguageColour(int id, uint8_t& red, uint8_t& green, uint8_t& blue);
