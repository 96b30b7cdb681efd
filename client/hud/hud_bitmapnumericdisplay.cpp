#include "client/hud/hud_bitmapnumericdisplay.h"

#include <algorithm>
#include <cstdio>

#include "client/hud/hud.h"
#include "client/panex/panelanimationvar.h"
#include "client/panex/toolkit.h"
#include "client/view/clientmode.h"
#include "platform/engine/panex/isurface.h"

namespace
{
// The colour with its alpha scaled; the panel's own colour is left as it is,
// so that an alpha below 255 does not fade it further every frame.
Color ScaledAlpha(Color color, float scale)
{
	return Color(color.r(), color.g(), color.b(), static_cast<int>(color.a() * scale));
}

// Draws once, then once for each whole unit of blur, and once more with the
// alpha scaled by what is left of it.
template <class Draw> void DrawWithGlow(Color color, float blur, Draw draw)
{
	draw(color, false);
	for (float glow = blur; glow > 0.0f; glow -= 1.0f)
		draw(glow < 1.0f ? ScaledAlpha(color, glow) : color, true);
}
} // namespace

CHudBaseTimer::CHudBaseTimer(panex::Panel* parent, const char* name) : CHudNumericDisplay(parent, name)
{
	panex::RegisterPanelClass<CHudBaseTimer>();
	SetLabel(u"");
}

void CHudBaseTimer::DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudBaseTimer>& vars)
{
	// The numeric display's own, declared again for the timer with the timer's two.
	vars.Add<&CHudBaseTimer::m_flBlur>("Blur", "m_flBlur", "float", "0");
	vars.Add<&CHudBaseTimer::m_flAlphaOverride>("Alpha", "m_flAlphaOverride", "float", "255");
	vars.Add<&CHudBaseTimer::m_TextColor>("TextColor", "m_TextColor", "Color", "FgColor");
	vars.Add<&CHudBaseTimer::m_FlashColor>("SecondaryColor", "m_FlashColor", "Color", "FgColor");
	vars.Add<&CHudBaseTimer::m_hNumberFont>("NumberFont", "m_hNumberFont", "panex::HFont", "HudNumbers");
	vars.Add<&CHudBaseTimer::m_hNumberGlowFont>("NumberGlowFont", "m_hNumberGlowFont", "panex::HFont",
												 "HudNumbersGlow");
	vars.Add<&CHudBaseTimer::m_hSmallNumberFont>("SmallNumberFont", "m_hSmallNumberFont", "panex::HFont",
												  "HudNumbersSmall");
	vars.Add<&CHudBaseTimer::m_hTextFont>("TextFont", "m_hTextFont", "panex::HFont", "Default");
	vars.Add<&CHudBaseTimer::text_xpos>("text_xpos", "text_xpos", "proportional_float", "8");
	vars.Add<&CHudBaseTimer::text_ypos>("text_ypos", "text_ypos", "proportional_float", "20");
	vars.Add<&CHudBaseTimer::digit_xpos>("digit_xpos", "digit_xpos", "proportional_float", "50");
	vars.Add<&CHudBaseTimer::digit_ypos>("digit_ypos", "digit_ypos", "proportional_float", "2");
	vars.Add<&CHudBaseTimer::digit2_xpos>("digit2_xpos", "digit2_xpos", "proportional_float", "98");
	vars.Add<&CHudBaseTimer::digit2_ypos>("digit2_ypos", "digit2_ypos", "proportional_float", "16");
}

void CHudBaseTimer::Paint()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	char text[32];
	std::snprintf(text, sizeof(text), "%d:%.2d", m_iMinutes, m_iSeconds);
	// The scaled colour is the panel's for this paint, the label's too; the panel's own
	// comes back after it, so that the alpha does not fall again every frame.
	const Color own = GetFgColor();
	SetFgColor(ScaledAlpha(own, m_flAlphaOverride / 255.0f));
	DrawWithGlow(GetFgColor(), m_flBlur, [&](Color color, bool glow) {
		surface->SetTextFont(glow ? m_hNumberGlowFont : m_hNumberFont);
		surface->SetTextColor(color);
		surface->SetTextPos(static_cast<int>(digit_xpos), static_cast<int>(digit_ypos));
		for (const char* c = text; *c; ++c)
			surface->PrintChar(static_cast<unsigned char>(*c));
	});
	DrawLabel();
	SetFgColor(own);
}

CHudBitmapNumericDisplay::CHudBitmapNumericDisplay(panex::Panel* parent, const char* name)
	: panex::Panel(parent, name)
{
	panex::RegisterPanelClass<CHudBitmapNumericDisplay>();
	if (g_pClientMode && g_pClientMode->GetViewport())
		SetParent(g_pClientMode->GetViewport());
}

void CHudBitmapNumericDisplay::DeclareAnimationVariables(
	panex::PanelAnimationMapBuilder<CHudBitmapNumericDisplay>& vars)
{
	vars.Add<&CHudBitmapNumericDisplay::m_flAlphaOverride>("Alpha", "m_flAlphaOverride", "float", "255");
	vars.Add<&CHudBitmapNumericDisplay::m_TextColor>("TextColor", "m_TextColor", "Color", "FgColor");
	vars.Add<&CHudBitmapNumericDisplay::m_flBlur>("Blur", "m_flBlur", "float", "0");
	vars.Add<&CHudBitmapNumericDisplay::digit_xpos>("digit_xpos", "digit_xpos", "proportional_float", "0");
	vars.Add<&CHudBitmapNumericDisplay::digit_ypos>("digit_ypos", "digit_ypos", "proportional_float", "0");
	vars.Add<&CHudBitmapNumericDisplay::digit_height>("digit_height", "digit_height", "proportional_float", "16");
}

void CHudBitmapNumericDisplay::Paint()
{
	if (!m_bDisplayValue)
		return;
	const Color fg = ScaledAlpha(GetFgColor(), m_flAlphaOverride / 255.0f);
	DrawWithGlow(fg, m_flBlur, [&](Color color, bool) {
		PaintNumbers(static_cast<int>(digit_xpos), static_cast<int>(digit_ypos), m_iValue, color);
	});
}

void CHudBitmapNumericDisplay::PaintBackground()
{
	const Color bg = GetBgColor();
	SetBgColor(ScaledAlpha(bg, m_flAlphaOverride / 255.0f));
	BaseClass::PaintBackground();
	SetBgColor(bg);
}

void CHudBitmapNumericDisplay::PaintNumbers(int x, int y, int value, Color color, int minDigits)
{
	if (!m_pNumbers[0])
		for (int i = 0; i < 10; ++i)
		{
			char name[16];
			std::snprintf(name, sizeof(name), "number_%d", i);
			m_pNumbers[i] = gHUD.GetIcon(name);
		}
	if (!m_pNumbers[0] || m_pNumbers[0]->Height() <= 0)
		return;
	// Five places: the sixth digit of 100000 has none, and a digit below 0 no icon.
	value = std::clamp(value, 0, 99999);
	const float scale = digit_height / m_pNumbers[0]->Height();
	const int wide = static_cast<int>(m_pNumbers[0]->Width() * scale);
	const int tall = static_cast<int>(m_pNumbers[0]->Height() * scale);
	int digits = 1;
	for (int rest = value / 10; rest; rest /= 10)
		++digits;
	x -= wide * std::max(digits, minDigits);
	int place = 10000;
	for (int index = 5; index >= 1; --index, place /= 10)
	{
		if (value < place && index > minDigits && index > 1)
			continue;
		if (CHudTexture* icon = m_pNumbers[value / place % 10])
			icon->DrawSelf(x, y, wide, tall, color);
		x += wide;
	}
}
