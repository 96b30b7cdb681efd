#include "platform/host/gui/gui_ime.h"

#include <algorithm>

namespace
{
// Copies at most the buffer's room less one unit and terminates; nothing for a buffer under one unit.
void CopyToImeBuffer(const std::u16string& text, char16_t* buffer, int bufferUnits)
{
	if (!buffer || bufferUnits < 1)
		return;
	const size_t n = std::min(text.size(), static_cast<size_t>(bufferUnits - 1));
	text.copy(buffer, n);
	buffer[n] = 0;
}
} // namespace

CGuiIme::CGuiIme() : languages{{u"EN", u"English", 1}}, activeLanguage(1), englishLanguage(1) {}

void CGuiIme::ShortCode(char16_t* buffer, int bufferBytes) const
{
	std::u16string code;
	for (const Language& language : languages)
		if (language.handle == activeLanguage)
			code = language.shortName;
	CopyToImeBuffer(code, buffer, bufferBytes / static_cast<int>(sizeof(char16_t)));
}

void CGuiIme::ChangeLanguage(bool forward)
{
	requests.push_back(forward ? "next language" : "previous language");
	if (languages.empty())
		return;
	const int count = static_cast<int>(languages.size());
	int at = 0;
	for (int i = 0; i < count; ++i)
		if (languages[i].handle == activeLanguage)
			at = i;
	activeLanguage = languages[(at + (forward ? 1 : count - 1)) % count].handle;
}

void CGuiIme::ChangeLanguageByHandle(panex::ImeHandle handle)
{
	requests.push_back("language " + std::to_string(handle));
	for (const Language& language : languages)
		if (language.handle == handle)
			activeLanguage = handle;
}

namespace
{
void Activate(std::vector<CGuiIme::Mode>& modes, panex::ImeHandle handle)
{
	if (std::none_of(modes.begin(), modes.end(), [&](const CGuiIme::Mode& mode) { return mode.handle == handle; }))
		return;
	for (CGuiIme::Mode& mode : modes)
		mode.active = mode.handle == handle;
}
} // namespace

void CGuiIme::ChangeConversionMode(panex::ImeHandle handle)
{
	requests.push_back("conversion " + std::to_string(handle));
	Activate(conversionModes, handle);
}

void CGuiIme::ChangeSentenceMode(panex::ImeHandle handle)
{
	requests.push_back("sentence " + std::to_string(handle));
	Activate(sentenceModes, handle);
}

int CGuiIme::LanguageList(panex::ImeLanguageItem* items, int maxItems) const
{
	const int count = static_cast<int>(languages.size());
	for (int i = 0; items && i < std::min(count, maxItems); ++i)
	{
		CopyToImeBuffer(languages[i].shortName, items[i].shortName, 4);
		CopyToImeBuffer(languages[i].menuName, items[i].menuName, 128);
		items[i].handle = languages[i].handle;
		items[i].active = languages[i].handle == activeLanguage;
	}
	return count;
}

int CGuiIme::ModeList(const std::vector<Mode>& modes, panex::ImeModeItem* items, int maxItems)
{
	const int count = static_cast<int>(modes.size());
	for (int i = 0; items && i < std::min(count, maxItems); ++i)
	{
		CopyToImeBuffer(modes[i].menuName, items[i].menuName, 128);
		items[i].handle = modes[i].handle;
		items[i].active = modes[i].active;
	}
	return count;
}

void CGuiIme::Candidate(int index, char16_t* buffer, int bufferBytes) const
{
	const bool known = index >= 0 && index < static_cast<int>(candidates.size());
	CopyToImeBuffer(known ? candidates[index] : std::u16string(), buffer,
					bufferBytes / static_cast<int>(sizeof(char16_t)));
}

void CGuiIme::SetPageStart(int start)
{
	requests.push_back("page start " + std::to_string(start));
	pageStart = start;
}

void CGuiIme::SetCandidateWindowPos(int x, int y)
{
	candidateWindowX = x;
	candidateWindowY = y;
}
