/*
 * Receives a text menu from the server, lays it out and draws it, and sends the player's choice
 * back as a console command. MsgFunc_ShowMenu gathers the text, which may come in several parts,
 * turns it into wide characters and has ProcessText split it into measured lines that Paint later
 * walks. Two flags carry the state: one says the menu is on screen, the other that it still takes
 * a choice, so a closing menu can stay visible while it ignores input. m_flShutoffTime ends the
 * display, and ShouldDraw is where that time is tested.
 */
#include "client/hud/hud_menu.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "brodel1/bitbuf/bitbuf.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "client/hud/hud_numericdisplay.h"
#include "client/hud/hud_textmessage.h"
#include "client/panex/toolkit.h"
#include "client/view/clientmode.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/isurface.h"

QV_HUD_ELEMENT(CHudMenu)

namespace
{
// Real time, or 0 while the engine globals are not there; the shutoff time is set and tested with
// this same clock.
float RealTime() { return g_engineGlobals ? g_engineGlobals->realtime : 0.0f; }

void HookShowMenu(CBitBufferReader& message)
{
	// The element is looked up for each message, so one that arrives while no menu element exists
	// is dropped.
	if (auto* menu = static_cast<CHudMenu*>(gHUD.FindElement("CHudMenu")))
		menu->MsgFunc_ShowMenu(message);
}

// A decimal number as a number reader takes it: blanks first, then a sign and the
// digits; 0 when there is none. The menu's text comes from the server, so the reader
// stays inside its room and a number too long for an int stops at the int's bounds.
int ReadItemNumber(const char16_t* text, int room)
{
	int k = 0;
	while (k < room && (text[k] == u' ' || (text[k] >= u'\t' && text[k] <= u'\r')))
		++k;
	bool negative = false;
	if (k < room && (text[k] == u'-' || text[k] == u'+'))
		negative = text[k++] == u'-';
	long long value = 0;
	// The cap at 2^31 inside the loop keeps value * 10 well inside a long long however many digits
	// follow. The cap is one above INT_MAX so that INT_MIN can still be reached with a minus sign;
	// the final clamp brings a positive 2147483648 down to 2147483647.
	for (; k < room && text[k] >= u'0' && text[k] <= u'9'; ++k)
		value = std::min(value * 10 + (text[k] - u'0'), 1LL << 31);
	if (negative)
		value = -value;
	return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Keeps the colour and scales its alpha: alpha 200 with factor 0.5 gives 100. The clamp holds the
// result in a byte's range when an animated factor goes below 0 or above 1.
Color ScaleAlpha(Color colour, float factor)
{
	return Color(colour.r(), colour.g(), colour.b(), std::clamp(static_cast<int>(colour.a() * factor), 0, 255));
}
} // namespace

CHudMenu::CHudMenu(const char* elementName) : CHudElement(elementName), panex::Panel(nullptr, "HudMenu")
{
	panex::RegisterPanelClass<CHudMenu>();
	if (g_pClientMode && g_pClientMode->GetViewport())
		SetParent(g_pClientMode->GetViewport());
	SetHiddenBits(HUD_HIDE_MISC);
	// A shutoff time of 0 or less means the menu has no time limit.
	m_flShutoffTime = -1.0f;
	// -1 means no item has been chosen; 0 would not do, as it marks a plain line.
	m_nSelectedItem = -1;
}

void CHudMenu::DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudMenu>& vars)
{
	vars.Add<&CHudMenu::m_flOpenCloseTime>("OpenCloseTime", "m_flOpenCloseTime", "float", "1");
	vars.Add<&CHudMenu::m_flBlur>("Blur", "m_flBlur", "float", "0");
	vars.Add<&CHudMenu::m_flTextScan>("TextScane", "m_flTextScan", "float", "1");
	vars.Add<&CHudMenu::m_flAlphaOverride>("Alpha", "m_flAlphaOverride", "float", "255.0");
	vars.Add<&CHudMenu::m_flSelectionAlphaOverride>("SelectionAlpha", "m_flSelectionAlphaOverride", "float",
													"255.0");
	vars.Add<&CHudMenu::m_hTextFont>("TextFont", "m_hTextFont", "panex::HFont", "MenuTextFont");
	vars.Add<&CHudMenu::m_hItemFont>("ItemFont", "m_hItemFont", "panex::HFont", "MenuItemFont");
	vars.Add<&CHudMenu::m_hItemFontPulsing>("ItemFontPulsing", "m_hItemFontPulsing", "panex::HFont",
											"MenuItemFontPulsing");
	vars.Add<&CHudMenu::m_MenuColor>("MenuColor", "m_MenuColor", "Color", "MenuColor");
	vars.Add<&CHudMenu::m_ItemColor>("MenuItemColor", "m_ItemColor", "Color", "ItemColor");
	vars.Add<&CHudMenu::m_BoxColor>("MenuBoxColor", "m_BoxColor", "Color", "MenuBoxBg");
}

// Reset leaves the display flags and the measured lines alone, so they are cleared here before it
// is called.
void CHudMenu::Init()
{
	if (usermessages)
		usermessages->HookMessage("ShowMenu", HookShowMenu);
	m_bMenuTakesInput = false;
	m_bMenuDisplayed = false;
	m_bitsValidSlots = 0;
	m_Processed.clear();
	m_nMaxPixels = 0;
	m_nHeight = 0;
	Reset();
}

// Drops the text gathered so far and the wait for further parts. A menu already on screen stays,
// because Paint reads the wide copy and the processed lines, which are not touched here.
void CHudMenu::Reset()
{
	m_szMenuString[0] = '\0';
	m_fWaitingForMore = false;
}

bool CHudMenu::ShouldDraw()
{
	if (!CHudElement::ShouldDraw() || !m_bMenuDisplayed)
		return false;
	// Asking whether to draw also closes an expired menu: the flag is cleared here, so later calls
	// stop at the first test until a new message sets it.
	if (m_flShutoffTime > 0.0f && m_flShutoffTime <= RealTime())
	{
		m_bMenuDisplayed = false;
		return false;
	}
	return true;
}

void CHudMenu::SelectMenuItem(int menuSlot)
{
	// Slot N is bit N - 1 of the mask: with a mask of 5, slots 1 and 3 are accepted and slot 2 is
	// ignored. The test for slots below 1 comes first, as it keeps the shift count from being
	// negative.
	if (menuSlot < 1 || !(m_bitsValidSlots & (1u << ((menuSlot - 1) % 32))))
		return;
	char command[32];
	std::snprintf(command, sizeof(command), "menuselect %d\n", menuSlot);
	if (engine)
		engine->ClientCmd(command);
	m_nSelectedItem = menuSlot;
	StartHudAnimation("MenuPulse");
	m_bMenuTakesInput = false;
	// The menu stops taking input at once but stays displayed for the length of the closing
	// animation. This replaces any display time the server gave.
	m_flShutoffTime = RealTime() + m_flOpenCloseTime;
	StartHudAnimation("MenuClose");
}

void CHudMenu::MsgFunc_ShowMenu(CBitBufferReader& message)
{
	m_bitsValidSlots = static_cast<int16_t>(message.ReadWord());
	// The byte is read as signed, so 255 becomes -1 and means no time limit. A time of 4 with
	// m_flOpenCloseTime at 1 ends the menu 5 seconds from now.
	const int displayTime = static_cast<int8_t>(message.ReadByte());
	const int needMore = message.ReadByte();
	m_flShutoffTime = displayTime < 1 ? -1.0f : RealTime() + displayTime + m_flOpenCloseTime;

	// A mask without any slot is the order to close, and no text is read from such a message.
	if (m_bitsValidSlots)
	{
		char text[2048];
		message.ReadString(text, sizeof(text));
		// A later part is appended, a first part replaces the old text. Both ways cut the text to
		// the array and keep room for the terminator.
		if (m_fWaitingForMore)
			std::strncat(m_szMenuString, text, sizeof(m_szMenuString) - std::strlen(m_szMenuString) - 1);
		else
			std::snprintf(m_szMenuString, sizeof(m_szMenuString), "%.*s", int(sizeof(m_szMenuString) - 1), text);
		// Localising, measuring and the opening animation wait for the last part, since a token or
		// a line may be split between two parts.
		if (!needMore)
		{
			StartHudAnimation("MenuOpen");
			m_nSelectedItem = -1;
			char localised[kMaxText];
			// Copied into a local array because the loop below changes characters in place.
			std::snprintf(localised, sizeof(localised), "%s",
						  hudtextmessage->BufferedLocaliseTextString(m_szMenuString));
			// With '\r' turned into '\n', a "\r\n" pair becomes two breaks; ProcessText skips the
			// empty line between them, so no gap appears.
			for (char* c = localised; *c; ++c)
				if (*c == '\r')
					*c = '\n';
			if (panex::ILocalize* localize = panex::GetLocalize())
				localize->ConvertNarrowToWide(localised, m_szPrelocalisedMenuString,
											  sizeof(m_szPrelocalisedMenuString));
			ProcessText();
		}
		m_fWaitingForMore = needMore != 0;
		m_bMenuDisplayed = true;
		m_bMenuTakesInput = true;
	}
	else
	{
		m_bMenuTakesInput = false;
		// The menu stays displayed until the closing animation has had its time; ShouldDraw then
		// takes it down.
		m_flShutoffTime = RealTime() + m_flOpenCloseTime;
		StartHudAnimation("MenuClose");
		m_fWaitingForMore = needMore != 0;
	}
}

// Lines hold offsets into m_szPrelocalisedMenuString, not copies, so this must run again whenever
// that text changes. "Pick" followed by a break and "->1. Yes" gives a plain line at 0 of length 4
// and item 1 at 7 of length 6, the arrow itself left out.
void CHudMenu::ProcessText()
{
	m_Processed.clear();
	m_nMaxPixels = 0;
	m_nHeight = 0;
	const char16_t* text = m_szPrelocalisedMenuString;
	int i = 0;
	int menuItem = 0;
	while (i < kMaxText && text[i])
	{
		if (text[i] == u'-' && text[i + 1] == u'>')
		{
			// "->N": the line is item N; the number stays in the shown text.
			menuItem = ReadItemNumber(text + i + 2, kMaxText - (i + 2));
			i += 2;
			continue;
		}
		const int start = i;
		while (i < kMaxText && text[i] && text[i] != u'\n')
			++i;
		// Empty lines are not stored and so take no height.
		if (i > start)
			m_Processed.push_back({menuItem, start, i - start, 0, 0});
		// The item number holds for one line; the next is plain unless it has its own arrow.
		menuItem = 0;
		if (i < kMaxText && text[i] == u'\n')
			++i;
	}
	panex::ISurface* surface = panex::GetSurface();
	for (ProcessedLine& line : m_Processed)
	{
		// Items and plain lines are measured with the fonts Paint draws them in; a different
		// choice here would make the box miss the text.
		const panex::HFont font = line.menuitem ? m_hItemFont : m_hTextFont;
		line.pixels = 0;
		for (int k = 0; k < line.length; ++k)
			line.pixels += surface ? surface->GetCharacterWidth(font, text[line.startchar + k]) : 0;
		line.height = surface ? surface->GetFontTall(font) : 0;
		m_nMaxPixels = std::max(m_nMaxPixels, line.pixels);
		m_nHeight += line.height;
	}
}

void CHudMenu::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	SetPaintBackgroundEnabled(false);
	HudSpanScreenBelow(this);
	// The stored widths and heights depend on the fonts, so the lines are measured again once the
	// base class has handled the scheme.
	ProcessText();
}

void CHudMenu::Paint()
{
	if (!m_bMenuDisplayed)
		return;
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	int screenWide = 0, screenTall = 0;
	surface->GetScreenSize(screenWide, screenTall);
	// y is the top of the first line. The box starts 10 pixels above and to the left of the text
	// and is 20 larger both ways, which leaves a margin of 10 on every side.
	int y = (screenTall - m_nHeight - 20) / 2;
	const float selection = m_flSelectionAlphaOverride / 255.0f;
	DrawBox(10, y - 10, m_nMaxPixels + 20, m_nHeight + 20, m_BoxColor, selection);
	const Color menuColour = ScaleAlpha(m_MenuColor, selection);
	const Color itemColour = ScaleAlpha(m_ItemColor, selection);
	const char16_t* text = m_szPrelocalisedMenuString;
	for (const ProcessedLine& line : m_Processed)
	{
		const bool item = line.menuitem != 0;
		// Item lines can be revealed from the left: at a scan of 0.5 a line of 12 characters shows
		// 6. The clamp below keeps an animated value outside 0 to 1 from asking for characters
		// beyond the line.
		const int drawn = item ? static_cast<int>(line.length * m_flTextScan) : line.length;
		surface->SetTextFont(item ? m_hItemFont : m_hTextFont);
		surface->SetTextColor(item ? itemColour : menuColour);
		surface->SetTextPos(20, y);
		surface->PrintText(text + line.startchar, std::clamp(drawn, 0, line.length));
		// The test against 0 matters because the item number comes from the text and may be -1,
		// which would otherwise match "nothing chosen".
		if (m_nSelectedItem >= 0 && line.menuitem == m_nSelectedItem)
		{
			// The chosen item glows: a pass per whole unit of blur, a faint one for the rest.
			surface->SetTextFont(m_hItemFontPulsing);
			// A blur of 2.5 gives two passes in the full item colour and a third at half its
			// alpha, all over the same spot.
			for (float blur = m_flBlur; blur > 0.0f; blur -= 1.0f)
			{
				surface->SetTextColor(blur >= 1.0f ? itemColour : ScaleAlpha(itemColour, blur));
				surface->SetTextPos(20, y);
				surface->PrintText(text + line.startchar, line.length);
			}
		}
		y += line.height;
	}
}
