/*
 * Turns a "HintText" message into a small panel of labels. Init hooks the message, and each
 * arrival finds the element by name and hands it the reader. SetHintText then looks up the
 * localised text, splits it at percent signs, builds one label for each piece and sizes the panel
 * around two columns. Its result decides whether the show or the hide sequence starts. The labels
 * are shared state: every SetHintText call discards the old set, and OnThink keeps the current set
 * in the panel's colour.
 */
#include "client/hud/hud_hintdisplay.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "brodel1/bitbuf/bitbuf.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "client/panex/label.h"
#include "client/panex/toolkit.h"
#include "client/view/clientmode.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

QV_HUD_ELEMENT(CHudHintDisplay)

namespace
{
// The element is looked up again for each message, so no pointer is kept between messages. The
// cast is unchecked and relies on this name being registered for this class alone.
void HookHintText(CBitBufferReader& message)
{
	if (auto* hint = static_cast<CHudHintDisplay*>(gHUD.FindElement("CHudHintDisplay")))
		hint->MsgFunc_HintText(message);
}
} // namespace

CHudHintDisplay::CHudHintDisplay(const char* elementName)
	: panex::Panel(nullptr, "HudHintDisplay"), CHudElement(elementName)
{
	panex::RegisterPanelClass<CHudHintDisplay>();
	if (g_pClientMode && g_pClientMode->GetViewport())
		SetParent(g_pClientMode->GetViewport());
	// The panel starts hidden and fully transparent; the first hint that has text makes it
	// visible.
	SetVisible(false);
	m_szHintText[0] = '\0';
	SetAlpha(0);
}

void CHudHintDisplay::DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudHintDisplay>& vars)
{
	vars.Add<&CHudHintDisplay::m_iTextX>("text_xpos", "m_iTextX", "proportional_float", "8");
	vars.Add<&CHudHintDisplay::m_iTextY>("text_ypos", "m_iTextY", "proportional_float", "8");
	vars.Add<&CHudHintDisplay::m_iTextGapX>("text_xgap", "m_iTextGapX", "proportional_float", "8");
	vars.Add<&CHudHintDisplay::m_iTextGapY>("text_ygap", "m_iTextGapY", "proportional_float", "8");
}

void CHudHintDisplay::Init()
{
	if (usermessages)
		usermessages->HookMessage("HintText", HookHintText);
}

void CHudHintDisplay::Reset()
{
	SetHintText(nullptr);
	SetAlpha(0);
}

void CHudHintDisplay::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	// SetHintText reads these handles when it builds labels, so labels that already exist are not
	// given the new fonts here.
	m_hSmallFont = scheme->GetFont("HudHintTextSmall", true);
	m_hLargeFont = scheme->GetFont("HudHintTextLarge", true);
	BaseClass::ApplySchemeSettings(scheme);
}

void CHudHintDisplay::OnThink()
{
	// Labels hold their own colour, so a change to the panel's colour reaches them only through
	// this copy.
	for (panex::Label* label : m_Labels)
		label->SetFgColor(GetFgColor());
}

void CHudHintDisplay::MsgFunc_HintText(CBitBufferReader& message)
{
	// The message is a count byte followed by that many strings, and only a count of one is
	// handled. Any other count leaves the present hint as it is.
	const int count = message.ReadByte();
	if (count != 1)
	{
		DevMsg("CHudHintDisplay::MsgFunc_HintText: string count != 1.\n");
		return;
	}
	char text[2048];
	message.ReadString(text, sizeof(text));
	if (SetHintText(text))
	{
		SetVisible(true);
		StartHudAnimation("HintMessageShow");
	}
	else
		StartHudAnimation("HintMessageHide");
}

bool CHudHintDisplay::SetHintText(const char* token)
{
	// The toolkit deletes marked labels later, so the list is emptied at once to keep OnThink and
	// the layout away from them.
	for (panex::Label* label : m_Labels)
		label->MarkForDeletion();
	m_Labels.clear();
	if (!token)
	{
		m_szHintText[0] = '\0';
		return false;
	}
	// Longer strings than a token are cut to the 127 characters kept.
	std::snprintf(m_szHintText, sizeof(m_szHintText), "%s", token);
	panex::ILocalize* localize = panex::GetLocalize();
	const char16_t* text = localize ? localize->Find(m_szHintText) : nullptr;
	if (!text || !*text)
		return false;

	panex::ISurface* surface = panex::GetSurface();
	// "Press %+use% to open" gives three labels: "Press " in the small font, the key bound to
	// "use" in the large font, and " to open" in the small font.
	for (const char16_t* c = text; *c;)
	{
		const bool binding = *c == u'%';
		if (binding)
			++c;
		std::u16string piece;
		while (*c && *c != u'%')
			piece += *c++;
		// Only a command piece swallows its closing percent sign. A text piece stops in front of
		// one, so the next round sees it as the start of a command. A command that is never closed
		// runs to the end of the text.
		if (binding && *c == u'%')
			++c;

		auto* label = new panex::Label(this, nullptr, u"");
		if (binding)
		{
			label->SetFont(m_hLargeFont);
			char command[64];
			localize->ConvertWideToNarrow(piece.c_str(), command, sizeof(command));
			const char* name = command[0] == '+' ? command + 1 : command;
			char key[256];
			const char* bound = engine ? engine->Key_LookupBinding(name) : nullptr;
			std::snprintf(key, sizeof(key), "%s", bound ? bound : "< not bound >");
			// The cast to unsigned char is needed because toupper is undefined for negative values
			// other than EOF. The note for an unbound command is put in capitals too.
			for (char* k = key; *k; ++k)
				*k = static_cast<char>(std::toupper(static_cast<unsigned char>(*k)));
			label->SetText(key);
		}
		else
		{
			label->SetFont(m_hSmallFont);
			label->SetText(piece.c_str());
		}
		label->SetPaintBackgroundEnabled(false);
		label->SetPaintBorderEnabled(false);
		label->SizeToContents();
		label->SetContentAlignment(panex::Label::a_west);
		label->SetFgColor(GetFgColor());
		m_Labels.push_back(label);
	}

	int widths[2] = {0, 0};
	// The column follows from the position in the list: even labels go left, odd ones right, and
	// each column is as wide as its widest label.
	for (size_t i = 0; i < m_Labels.size(); ++i)
		widths[i % 2] = std::max(widths[i % 2], m_Labels[i]->GetWide());
	const int tallLarge = surface ? surface->GetFontTall(m_hLargeFont) : 0;
	const int tallSmall = surface ? surface->GetFontTall(m_hSmallFont) : 0;
	// The scaled margins need not be whole: places are summed as they are and cut where set.
	const float x0 = m_iTextX;
	// With margin 8, gap 8 and a left column of 60, the right column starts at 76.
	const float x1 = widths[0] + m_iTextGapX + m_iTextX;
	float y = m_iTextY;
	for (size_t i = 0; i < m_Labels.size(); ++i)
	{
		if (i % 2 == 0)
			m_Labels[i]->SetPos(static_cast<int>(x0), static_cast<int>(y));
		else
		{
			m_Labels[i]->SetPos(static_cast<int>(x1), static_cast<int>(y + (tallLarge - tallSmall) / 2));
			y += tallLarge + m_iTextGapY;
		}
	}
	// An odd piece at the end starts a row of its own: it counts in the height, or
	// the panel would end above it and cut it off.
	if (m_Labels.size() % 2 == 1)
		y += tallLarge + m_iTextGapY;
	// The panel grows to fit; a panel pinned right or bottom keeps that edge.
	const int wide = static_cast<int>(x1 + widths[1] + m_iTextX);
	const int tall = static_cast<int>(y);
	int x, py, oldWide, oldTall;
	GetPos(x, py);
	GetSize(oldWide, oldTall);
	// A panel 200 wide at x 400 that shrinks to 150 moves to x 450, so its right edge stays at
	// 600.
	if (IsRightAligned())
		x += oldWide - wide;
	if (IsBottomAligned())
		py += oldTall - tall;
	SetPos(x, py);
	SetSize(wide, tall);
	return true;
}
