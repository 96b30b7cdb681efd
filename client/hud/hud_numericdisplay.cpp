/*
 * Draws a HUD number as up to three layers: the large digits, glow passes over them and a smaller
 * second number, followed by a text label. Setters and animation variables just store values;
 * Paint reads them afresh and hands its colour to DrawNumber through m_currentTextColor, which
 * therefore has to be set before each call. Labels are copied into a fixed buffer, from the
 * localisation or from a widened fallback. The free functions serve other HUD panels as well and
 * keep no state.
 */
#include "client/hud/hud_numericdisplay.h"

#include <cstdio>

#include "client/panex/toolkit.h"
#include "client/view/clientmode.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/isurface.h"

// A null text gives an empty one. The room counts the terminating zero and must be at least 1:
// with room 4, "abcdef" becomes "abc". Bytes are widened one by one through unsigned char, so
// those above 127 become 128 to 255 and not sign-extended values; UTF-8 sequences are not joined.
void HudWiden(const char* text, char16_t* out, int room)
{
	int i = 0;
	for (; text && text[i] && i < room - 1; ++i)
		out[i] = static_cast<unsigned char>(text[i]);
	out[i] = 0;
}

// The text must not be null and must end in zero, as its length is counted here.
void HudPrintText(const char16_t* text)
{
	int length = 0;
	while (text[length])
		++length;
	panex::GetSurface()->PrintText(text, length);
}

void HudPrintLocalized(const char* token, const char* fallback)
{
	const char16_t* text = panex::GetLocalize() ? panex::GetLocalize()->Find(token) : nullptr;
	// Declared outside the branch because text may point into it until the print below. A fallback
	// is cut to 63 characters.
	char16_t wide[64];
	if (!text)
	{
		HudWiden(fallback, wide, 64);
		text = wide;
	}
	HudPrintText(text);
}

CHudNumericDisplay::CHudNumericDisplay(panex::Panel* parent, const char* name) : panex::Panel(parent, name)
{
	panex::RegisterPanelClass<CHudNumericDisplay>();
	// The client mode's viewport, when there is one, replaces the parent passed to the
	// constructor.
	if (g_pClientMode && g_pClientMode->GetViewport())
		SetParent(g_pClientMode->GetViewport());
}

void CHudNumericDisplay::DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudNumericDisplay>& vars)
{
	vars.Add<&CHudNumericDisplay::m_flBlur>("Blur", "m_flBlur", "float", "0");
	vars.Add<&CHudNumericDisplay::m_TextColor>("TextColor", "m_TextColor", "Color", "FgColor");
	vars.Add<&CHudNumericDisplay::m_Ammo2Color>("Ammo2Color", "m_Ammo2Color", "Color", "FgColor");
	vars.Add<&CHudNumericDisplay::m_hNumberFont>("NumberFont", "m_hNumberFont", "panex::HFont", "HudNumbers");
	vars.Add<&CHudNumericDisplay::m_hNumberGlowFont>("NumberGlowFont", "m_hNumberGlowFont", "panex::HFont",
													 "HudNumbersGlow");
	vars.Add<&CHudNumericDisplay::m_hSmallNumberFont>("SmallNumberFont", "m_hSmallNumberFont", "panex::HFont",
													  "HudNumbersSmall");
	vars.Add<&CHudNumericDisplay::m_hTextFont>("TextFont", "m_hTextFont", "panex::HFont", "Default");
	vars.Add<&CHudNumericDisplay::text_xpos>("text_xpos", "text_xpos", "proportional_float", "8");
	vars.Add<&CHudNumericDisplay::text_ypos>("text_ypos", "text_ypos", "proportional_float", "20");
	vars.Add<&CHudNumericDisplay::digit_xpos>("digit_xpos", "digit_xpos", "proportional_float", "50");
	vars.Add<&CHudNumericDisplay::digit_ypos>("digit_ypos", "digit_ypos", "proportional_float", "2");
	vars.Add<&CHudNumericDisplay::digit2_xpos>("digit2_xpos", "digit2_xpos", "proportional_float", "98");
	vars.Add<&CHudNumericDisplay::digit2_ypos>("digit2_ypos", "digit2_ypos", "proportional_float", "16");
}

// Copies the text, so the caller may free its own afterwards. Null clears the label.
void CHudNumericDisplay::SetLabel(const char16_t* text)
{
	int i = 0;
	for (; text && text[i] && i < 31; ++i)
		m_wszLabel[i] = text[i];
	m_wszLabel[i] = 0;
}

void CHudNumericDisplay::SetLocalizedLabel(const char* token, const char* fallback)
{
	const char16_t* text = panex::GetLocalize() ? panex::GetLocalize()->Find(token) : nullptr;
	if (text)
	{
		SetLabel(text);
		return;
	}
	// As large as m_wszLabel, so a long fallback is cut here at the same 31 characters.
	char16_t wide[32];
	HudWiden(fallback, wide, 32);
	SetLabel(wide);
}

void CHudNumericDisplay::Paint()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	Color fg = GetFgColor();
	if (m_bShowNumber)
	{
		m_currentTextColor = fg;
		DrawNumber(m_hNumberFont, static_cast<int>(digit_xpos), static_cast<int>(digit_ypos), m_iNumber);
		// Each whole unit of blur is one glow pass at full alpha, and the remainder is a last,
		// fainter pass. A blur of 2.5 draws two full passes and one at half alpha; 0 draws none.
		for (float glow = m_flBlur; glow > 0.0f; glow -= 1.0f)
		{
			if (glow < 1.0f)
				m_currentTextColor = Color(fg.r(), fg.g(), fg.b(), static_cast<int>(fg.a() * glow));
			DrawNumber(m_hNumberGlowFont, static_cast<int>(digit_xpos), static_cast<int>(digit_ypos), m_iNumber);
		}
	}
	if (m_bShowSecondNumber)
	{
		// The last glow pass may have left a faded colour behind, so the full one is set again.
		m_currentTextColor = fg;
		DrawNumber(m_hSmallNumberFont, static_cast<int>(digit2_xpos), static_cast<int>(digit2_ypos),
				   m_iSecondNumber);
	}
	DrawLabel();
}

void CHudNumericDisplay::DrawNumber(panex::HFont font, int x, int y, int value)
{
	panex::ISurface* surface = panex::GetSurface();
	surface->SetTextFont(font);
	surface->SetTextColor(m_currentTextColor);
	// Room for any int: values past the usual five digits are drawn whole.
	char text[16];
	std::snprintf(text, sizeof(text), "%d", value);
	int width = surface->GetCharacterWidth(font, '0');
	// Keeps short numbers aligned to the right of a three-digit field: 7 moves two digit widths,
	// 42 one and 100 none. The width of '0' stands for every digit.
	if (m_bIndentSmall)
	{
		if (value < 100)
			x += width;
		if (value < 10)
			x += width;
	}
	surface->SetTextPos(x, y);
	for (const char* c = text; *c; ++c)
		surface->PrintChar(static_cast<unsigned char>(*c));
}

void CHudNumericDisplay::DrawLabel()
{
	panex::ISurface* surface = panex::GetSurface();
	surface->SetTextFont(m_hTextFont);
	surface->SetTextColor(GetFgColor());
	surface->SetTextPos(static_cast<int>(text_xpos), static_cast<int>(text_ypos));
	for (const char16_t* c = m_wszLabel; *c; ++c)
		surface->PrintChar(*c);
}

void HudSpanScreenBelow(panex::Panel* panel)
{
	int screenWide = 0, screenTall = 0;
	if (panex::ISurface* surface = panex::GetSurface())
		surface->GetScreenSize(screenWide, screenTall);
	// The position is read before the bounds change. Only y is kept: a panel at y 100 on a 768
	// high screen becomes 668 high from the left edge.
	int x, y;
	panel->GetPos(x, y);
	panel->SetBounds(0, y, screenWide, screenTall - y);
}
