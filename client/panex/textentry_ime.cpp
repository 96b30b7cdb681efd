// TextEntry: the edit menu on the right button, and the input method's
// languages, modes, composition and candidate list.
#include <algorithm>
#include <cstdio>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/menu.h"
#include "client/panex/textentry.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
namespace
{
constexpr int kMaxImeItems = 128;

// A menu name from the input method; one beginning with '#' is a token.
void AddImeItem(Menu* menu, const char16_t* menuName, KeyValues* message, Panel* target, bool checkable, bool checked)
{
	const char16_t* text = menuName;
	if (menuName[0] == u'#')
	{
		char token[256];
		GetLocalize()->ConvertWideToNarrow(menuName, token, sizeof(token));
		if (const char16_t* localised = GetLocalize()->Find(token))
			text = localised;
	}
	if (!checkable)
	{
		menu->AddMenuItem("", text, message, target);
		return;
	}
	const int id = menu->AddCheckableMenuItem("", text, message, target);
	menu->SetMenuItemChecked(id, checked);
}

// Places a popup at (x, y), flipped left or up where it would leave the screen.
void PlaceOnScreen(Panel* popup, int x, int y, int flipX, int flipY)
{
	int screenWide, screenTall;
	GetSurface()->GetScreenSize(screenWide, screenTall);
	if (x + popup->GetWide() > screenWide)
		x = flipX;
	if (y + popup->GetTall() > screenTall)
		y = flipY;
	popup->SetPos(x, y);
}
} // namespace

// ---- the edit menu

void TextEntry::CreateEditMenu()
{
	if (Menu* old = GetEditMenu())
		old->MarkForDeletion();
	Menu* menu = new Menu(this, "EditMenu");
	m_pEditMenu = menu;
	menu->AddActionSignalTarget(this);
	if (IsEditable() && !m_bHideText)
		menu->AddMenuItem("#TextEntry_Cut", new KeyValues("DoCutSelected"), this);
	if (!m_bHideText)
		menu->AddMenuItem("#TextEntry_Copy", new KeyValues("DoCopySelected"), this);
	if (IsEditable())
		menu->AddMenuItem("#TextEntry_Paste", new KeyValues("DoPaste"), this);
	if (m_bAllowNonAsciiCharacters)
	{
		IInput* input = GetInput();
		ImeLanguageItem languages[kMaxImeItems];
		const int languageCount = std::min(input->GetIMELanguageList(languages, kMaxImeItems), kMaxImeItems);
		if (languageCount > 0)
		{
			Menu* submenu = new Menu(nullptr, "LanguageMenu");
			for (int i = 0; i < languageCount; ++i)
				AddImeItem(submenu, languages[i].menuName,
						   new KeyValues("DoLanguageChanged", "handle", languages[i].handle), this, true,
						   languages[i].active);
			menu->AddCascadingMenuItem("Language", "#TextEntry_Language", static_cast<KeyValues*>(nullptr), this,
									   submenu);
		}
		const struct
		{
			int (IInput::*list)(ImeModeItem*, int);
			const char* menuName;
			const char* itemName;
			const char* token;
			const char* message;
		} modes[] = {
			{&IInput::GetIMEConversionModes, "ConversionModeMenu", "ConversionMode", "#TextEntry_ConversionMode",
			 "DoConversionModeChanged"},
			{&IInput::GetIMESentenceModes, "SentenceModeMenu", "SentenceMode", "#TextEntry_SentenceMode",
			 "DoSentenceModeChanged"},
		};
		for (const auto& mode : modes)
		{
			ImeModeItem items[kMaxImeItems];
			const int count = std::min((input->*mode.list)(items, kMaxImeItems), kMaxImeItems);
			if (count < 1)
				continue;
			Menu* submenu = new Menu(nullptr, mode.menuName);
			for (int i = 0; i < count; ++i)
				AddImeItem(submenu, items[i].menuName, new KeyValues(mode.message, "handle", items[i].handle), this,
						   false, false);
			menu->AddCascadingMenuItem(mode.itemName, mode.token, static_cast<KeyValues*>(nullptr), this, submenu);
		}
	}
}

void TextEntry::OpenEditMenu()
{
	Menu* menu = GetEditMenu();
	if (!menu)
		return;
	int start, end;
	const bool selection = GetSelectedRange(start, end);
	menu->SetItemEnabled("#TextEntry_Cut", selection);
	menu->SetItemEnabled("#TextEntry_Copy", selection);
	menu->SetVisible(true);
	menu->RequestFocus();
	menu->InvalidateLayout(true, false);
	int x, y;
	GetInput()->GetCursorPos(x, y);
	PlaceOnScreen(menu, x, y, x - menu->GetWide(), y - menu->GetTall());
}

// ---- the input method

void TextEntry::OnLanguageChanged(int handle) { GetInput()->OnChangeIMEByHandle(handle); }
void TextEntry::OnConversionModeChanged(int handle) { GetInput()->OnChangeIMEConversionModeByHandle(handle); }
void TextEntry::OnSentenceModeChanged(int handle) { GetInput()->OnChangeIMESentenceModeByHandle(handle); }

void TextEntry::OnCompositionString(const char16_t* compString)
{
	int n = 0;
	for (; compString && n < 255 && compString[n]; ++n)
		m_szComposition[n] = compString[n];
	m_szComposition[n] = 0;
	Repaint();
}

bool TextEntry::CandidatePage(int& pageStart, int& pageSize, int& selected)
{
	IInput* input = GetInput();
	pageStart = input->GetCandidateListPageStart();
	pageSize = input->GetCandidateListPageSize();
	selected = input->GetCandidateListSelectedItem();
	// An empty page has no candidates to show (and no page to find the selection on).
	if (pageSize <= 0)
		return false;
	if (selected < pageStart || selected >= pageStart + pageSize)
	{
		pageStart = selected / pageSize * pageSize;
		input->SetCandidateListPageStart(pageStart);
	}
	return true;
}

void TextEntry::LabelCandidate(int itemID, int pageIndex, int candidate)
{
	IInput* input = GetInput();
	// "%i %s": the number on the page, then the candidate; at most 63 characters.
	char number[16];
	snprintf(number, sizeof(number), "%i ", pageIndex + (input->CandidateListStartsAtOne() ? 1 : 0));
	char16_t label[64];
	int n = 0;
	for (const char* p = number; *p; ++p)
		label[n++] = static_cast<char16_t>(*p);
	char16_t text[32];
	input->GetCandidate(candidate, text, sizeof(text));
	for (const char16_t* p = text; *p && n < 63; ++p)
		label[n++] = *p;
	label[n] = 0;
	if (Menu* menu = GetIMECandidatesMenu())
		menu->UpdateMenuItem(itemID, label, nullptr);
}

void TextEntry::ShowIMECandidates()
{
	HideIMECandidates();
	IInput* input = GetInput();
	const int count = input->GetCandidateListCount();
	int pageStart, pageSize, selected;
	if (count <= 0 || !CandidatePage(pageStart, pageSize, selected))
		return;
	Menu* menu = new Menu(this, "IMECandidatesMenu");
	m_pIMECandidates = menu;
	menu->AddActionSignalTarget(this);
	// The list shows beside the text; the keys stay with the entry.
	menu->SetKeyboardInputEnabled(false);
	for (int i = 0; i < pageSize && pageStart + i < count; ++i)
	{
		const int id = menu->AddMenuItem("Candidate", u"", static_cast<KeyValues*>(nullptr), this);
		LabelCandidate(id, i, pageStart + i);
		if (pageStart + i == selected)
		{
			menu->SetCurrentlyHighlightedItem(id);
			menu->GetMenuItem(id)->SetArmed(true);
		}
	}
	menu->SetVisible(true);
	menu->InvalidateLayout(true, false);
	int caretX, caretY;
	CursorToPixelSpace(m_nCursorPos, caretX, caretY);
	int x = caretX, y = GetTall(), top = 0, left = 0;
	LocalToScreen(x, y);
	LocalToScreen(left, top);
	PlaceOnScreen(menu, x, y, x - menu->GetWide(), top - menu->GetTall());
}

void TextEntry::HideIMECandidates()
{
	if (Menu* menu = GetIMECandidatesMenu())
	{
		menu->SetVisible(false);
		menu->MarkForDeletion();
	}
	m_pIMECandidates = nullptr;
}

void TextEntry::UpdateIMECandidates()
{
	Menu* menu = GetIMECandidatesMenu();
	if (!menu)
		return;
	IInput* input = GetInput();
	const int count = input->GetCandidateListCount();
	if (count <= 0)
	{
		HideIMECandidates();
		return;
	}
	if (menu->GetItemCount() != input->GetCandidateListPageSize())
	{
		ShowIMECandidates();
		return;
	}
	int pageStart, pageSize, selected;
	if (!CandidatePage(pageStart, pageSize, selected))
	{
		HideIMECandidates();
		return;
	}
	for (int i = 0; i < menu->GetItemCount(); ++i)
	{
		const int id = menu->GetMenuID(i);
		MenuItem* item = menu->GetMenuItem(id);
		if (!item)
			continue;
		const bool shown = pageStart + i < count;
		item->SetVisible(shown);
		if (shown)
			LabelCandidate(id, i, pageStart + i);
		if (pageStart + i == selected)
		{
			menu->SetCurrentlyHighlightedItem(id);
			item->SetArmed(true);
		}
	}
}
} // namespace panex
