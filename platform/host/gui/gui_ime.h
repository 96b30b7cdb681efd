#pragma once
// The GUI library's input methods. The host has no platform IME: it offers
// English alone and no candidates, and tests script the rest (languages,
// conversion and sentence modes, a candidate page) so the toolkit's IME paths
// run. Every switch the toolkit asks for is written down.
#include <string>
#include <vector>

#include "platform/engine/panex/iinput.h"

class CGuiIme
{
public:
	struct Language
	{
		std::u16string shortName; // at most 3 characters reach the toolkit
		std::u16string menuName;
		panex::ImeHandle handle;
	};
	struct Mode
	{
		std::u16string menuName;
		panex::ImeHandle handle;
		bool active;
	};

	CGuiIme();

	// The script. The active language is one of languages (else none is active).
	std::vector<Language> languages;
	panex::ImeHandle activeLanguage;
	panex::ImeHandle englishLanguage;
	std::vector<Mode> conversionModes;
	std::vector<Mode> sentenceModes;
	std::vector<std::u16string> candidates;
	int selectedCandidate = 0;
	int pageStart = 0;
	int pageSize = 0;
	bool startsAtOne = true;
	bool invertComposition = false;

	// What the toolkit asked for, in order: "language 2", "conversion 5",
	// "sentence 7", "next language", "previous language", "page start 9".
	std::vector<std::string> requests;
	// Where the toolkit last said the candidate window belongs; -1 before it said.
	int candidateWindowX = -1;
	int candidateWindowY = -1;

	panex::ImeHandle CurrentHandle() const { return activeLanguage; }
	void ShortCode(char16_t* buffer, int bufferBytes) const;
	void ChangeLanguage(bool forward);
	void ChangeLanguageByHandle(panex::ImeHandle handle);
	void ChangeConversionMode(panex::ImeHandle handle);
	void ChangeSentenceMode(panex::ImeHandle handle);
	int LanguageList(panex::ImeLanguageItem* items, int maxItems) const;
	static int ModeList(const std::vector<Mode>& modes, panex::ImeModeItem* items, int maxItems);
	void Candidate(int index, char16_t* buffer, int bufferBytes) const;
	void SetPageStart(int start);
	void SetCandidateWindowPos(int x, int y);
};
