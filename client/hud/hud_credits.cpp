/*
 * Plays one of three credit sequences, chosen by the first byte of a network message: a fading
 * logo, names in waves of three, or a scroll up the screen. The message handler sets the start
 * state, and from then on the animation advances inside Paint, so fades and the scroll move only
 * while the element is drawn. Both name sequences fill the same line list, so preparing one first
 * clears what the last left. The logo and the waves end by switching the element off, while the
 * scroll ends by sending a console command.
 */
#include "client/hud/hud_credits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/math/remap.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "client/panex/toolkit.h"
#include "client/view/clientmode.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

QV_HUD_ELEMENT(CHudCredits)

bool g_bCreditsRolling = false;
int g_iOutroCreditsHeight = 0;

namespace
{
constexpr float kDefaultScrollTime = 57.0f;

void HookCreditsMsg(CBitBufferReader& message)
{
	if (auto* credits = static_cast<CHudCredits*>(gHUD.FindElement("CHudCredits")))
		credits->MsgFunc_CreditsMsg(message);
}

// 0..1: fade in, hold, fade out.
float FadeBlend(float fadeIn, float fadeOut, float hold, float t)
{
	if (t < 0.0f)
		return 0.0f;
	// With fades of 1 second and a hold of 2, t = 0.5 gives 0.5, t = 3.5 gives 0.5 again and t = 5
	// gives -1, which the last line raises to 0. A fade-in of zero never divides, as no t that
	// gets here is below it.
	float blend;
	if (t < fadeIn)
		blend = 1.0f - (fadeIn - t) / fadeIn;
	else if (t <= fadeIn + hold)
		blend = 1.0f;
	else
		blend = fadeOut > 0.0f ? 1.0f - (t - fadeIn - hold) / fadeOut : 0.0f;
	return std::max(blend, 0.0f);
}

panex::ISchemeData* CreditsScheme()
{
	panex::IScheme* schemes = panex::GetSchemeManager();
	return schemes ? schemes->GetSchemeData(schemes->GetScheme("ClientScheme")) : nullptr;
}

panex::HFont SchemeFont(const char* name, bool proportional)
{
	panex::ISchemeData* scheme = CreditsScheme();
	return scheme ? scheme->GetFont(name, proportional) : panex::kInvalidFont;
}

void ScreenSize(int& wide, int& tall)
{
	wide = tall = 0;
	if (panex::ISurface* surface = panex::GetSurface())
		surface->GetScreenSize(wide, tall);
}

void DrawWide(const char16_t* text, panex::HFont font, Color colour, int x, int y)
{
	panex::ISurface* surface = panex::GetSurface();
	int length = 0;
	while (text[length])
		++length;
	surface->SetTextFont(font);
	surface->SetTextColor(colour);
	surface->SetTextPos(x, y);
	surface->PrintText(text, length);
}

int WideWidth(const char16_t* text, panex::HFont font)
{
	int wide = 0, tall = 0;
	panex::GetSurface()->GetTextSize(font, text, wide, tall);
	return wide;
}
} // namespace

CHudCredits::CHudCredits(const char* elementName) : CHudElement(elementName), panex::Panel(nullptr, "HudCredits")
{
	panex::RegisterPanelClass<CHudCredits>();
	if (g_pClientMode && g_pClientMode->GetViewport())
		SetParent(g_pClientMode->GetViewport());
	m_iLogoState = 3;
}

void CHudCredits::DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudCredits>& vars)
{
	vars.Add<&CHudCredits::m_hTextFont>("TextFont", "m_hTextFont", "panex::HFont", "Default");
	vars.Add<&CHudCredits::m_TextColor>("TextColor", "m_TextColor", "Color", "FgColor");
}

void CHudCredits::Init()
{
	if (usermessages)
		usermessages->HookMessage("CreditsMsg", HookCreditsMsg);
	SetActive(false);
}

void CHudCredits::Clear()
{
	SetActive(false);
	m_CreditLines.clear();
	m_bLastOneInPlace = false;
	m_iAlpha = m_TextColor.a();
	m_iLogoState = 3;
}

bool CHudCredits::ShouldDraw()
{
	// Asking whether to draw also updates the global flag; the intro names of type 2 do not count
	// as rolling.
	g_bCreditsRolling = IsActive() && m_iCreditsType != 2;
	return IsActive();
}

void CHudCredits::MsgFunc_CreditsMsg(CBitBufferReader& message)
{
	m_iCreditsType = message.ReadByte();
	switch (m_iCreditsType)
	{
	case 1:
		m_iAlpha = 0;
		m_iLogoState = 0;
		m_flFadeTime = ClientCurTime() + 5.0f;
		SetActive(true);
		break;
	case 2:
		PrepareIntroCredits();
		break;
	case 3:
		PrepareOutroCredits();
		break;
	}
}

void CHudCredits::PrepareCredits(const char* section)
{
	// Clearing comes before the load, so a file that fails to load leaves an empty list; the
	// parameters keep their earlier values.
	Clear();
	KeyValues* file = new KeyValues("CreditsFile");
	if (file->LoadFromFile(filesystem, "scripts/credits.txt", "GAME"))
	{
		ReadCreditLines(FindCreditsSection(file, section), m_CreditLines);
		ReadCreditsParams(file, m_params);
	}
	file->deleteThis();
}

void CHudCredits::PrepareIntroCredits()
{
	PrepareCredits("IntroCreditsNames");
	panex::ISurface* surface = panex::GetSurface();
	const float now = ClientCurTime();
	int slot = 0;
	for (size_t i = 0; i < m_CreditLines.size(); ++i)
	{
		CreditLine& line = m_CreditLines[i];
		const panex::HFont font = SchemeFont(line.fontName, false);
		line.y = m_params.m_flY + slot * (surface ? surface->GetFontTall(font) : 0);
		line.x = m_params.m_flX;
		if (i < 3)
		{
			line.active = true;
			line.slot = slot;
			line.endTime = now + m_params.m_flFadeInTime + m_params.m_flFadeOutTime + m_params.m_flFadeHoldTime;
			line.startTime = now;
			m_flLogoTime = line.endTime + m_params.m_flLogoTimeOffset;
		}
		else
		{
			line.active = false;
			// An end time of zero marks a line that has not started, which DrawIntroCredits tests
			// to start it just once.
			line.endTime = 0.0f;
		}
		slot = (slot + 1) % 3;
	}
	SetActive(true);
}

void CHudCredits::PrepareOutroCredits()
{
	PrepareCredits("OutroCreditsNames");
	if (m_CreditLines.empty())
		return;
	int wide, tall;
	ScreenSize(wide, tall);
	SetSize(wide, tall);
	panex::ISurface* surface = panex::GetSurface();
	// The first line starts just below the screen. On a screen 480 tall, with a font of 20 and a
	// separation of 5, the lines start at 480, 505 and 530, and three of them give a height of
	// 555, from which the scroll speed follows.
	int height = tall;
	for (CreditLine& line : m_CreditLines)
	{
		const panex::HFont font = SchemeFont(line.fontName, true);
		line.active = false;
		line.y = static_cast<float>(height);
		height = static_cast<int>(height + (surface ? surface->GetFontTall(font) : 0) + m_params.m_flSeparation);
	}
	SetActive(true);
	g_iOutroCreditsHeight = height;
}

void CHudCredits::Paint()
{
	SetBgColor(Color(0, 0, 0, 0));
	switch (m_iCreditsType)
	{
	case 1:
		DrawLogo();
		break;
	case 2:
		DrawIntroCredits();
		break;
	case 3:
		DrawOutroCredits();
		break;
	}
}

void CHudCredits::DrawLogo()
{
	const float now = ClientCurTime();
	// States 0 to 2 fade in for 5 seconds, hold for 1 and fade out for 2, each reusing
	// m_flFadeTime as its deadline; 3 is the end.
	switch (m_iLogoState)
	{
	case 3:
		SetActive(false);
		return;
	case 0:
	{
		const float left = m_flFadeTime - now;
		// The range starts at -128 so that the logo stays invisible for the first 5 * 128 / 383 =
		// 1.67 seconds or so, negative values being raised to 0.
		m_iAlpha = std::max(0, static_cast<int>(RemapValClamped(left, 5.0f, 0.0f, -128.0f, 255.0f)));
		if (left <= 0.0f)
		{
			m_iLogoState = 1;
			m_flFadeTime = now + 1.0f;
		}
		break;
	}
	case 1:
		if (m_flFadeTime <= now)
		{
			m_iLogoState = 2;
			m_flFadeTime = now + 2.0f;
		}
		break;
	case 2:
	{
		const float left = m_flFadeTime - now;
		m_iAlpha = static_cast<int>(RemapValClamped(left, 0.0f, 2.0f, 0.0f, 255.0f));
		if (left <= 0.0f)
		{
			m_iLogoState = 3;
			SetActive(false);
		}
		break;
	}
	}
	int wide, tall;
	ScreenSize(wide, tall);
	SetSize(wide, tall);
	const panex::HFont font = SchemeFont("WeaponIcons", false);
	const char16_t* logo = u"KESTRUNE'";
	const int fontTall = panex::GetSurface()->GetFontTall(font);
	DrawWide(logo, font, Color(m_TextColor.r(), m_TextColor.g(), m_TextColor.b(), m_iAlpha),
			 wide / 2 - WideWidth(logo, font) / 2, tall / 2 - fontTall / 2);
}

void CHudCredits::DrawIntroCredits()
{
	if (m_CreditLines.empty())
		return;
	int wide, tall;
	ScreenSize(wide, tall);
	SetSize(wide, tall);
	const float now = ClientCurTime();
	panex::ILocalize* localize = panex::GetLocalize();
	for (size_t i = 0; i < m_CreditLines.size(); ++i)
	{
		CreditLine& line = m_CreditLines[i];
		if (!line.active)
			continue;
		const float local = now - line.startTime;
		const int alpha = static_cast<int>(FadeBlend(m_params.m_flFadeInTime, m_params.m_flFadeOutTime,
													 m_params.m_flFadeHoldTime + line.extraHold, local) *
										   m_params.m_cColor.a());
		char16_t text[256];
		if (localize)
			localize->ConvertNarrowToWide(line.text, text, sizeof(text));
		else
			text[0] = 0;
		DrawWide(text, SchemeFont(line.fontName, false),
				 Color(m_params.m_cColor.r(), m_params.m_cColor.g(), m_params.m_cColor.b(), alpha),
				 static_cast<int>(wide * line.x / 640.0f), static_cast<int>(tall * line.y / 480.0f));

		if (m_flLogoTime > now)
			continue;
		if (line.endTime - m_params.m_flNextStartTime <= now && i + 3 < m_CreditLines.size() &&
			m_CreditLines[i + 3].endTime == 0.0f)
		{
			CreditLine& next = m_CreditLines[i + 3];
			next.active = true;
			next.extraHold = i < 3 ? static_cast<float>(i + 1) : m_params.m_flPauseBetweenWaves;
			next.endTime = now + m_params.m_flFadeInTime + m_params.m_flFadeOutTime + m_params.m_flFadeHoldTime + next.extraHold;
			next.startTime = now;
			next.slot = line.slot;
		}
		if (line.endTime <= now)
		{
			line.active = false;
			if (i + 1 == m_CreditLines.size())
			{
				// Clear empties the list that line refers into, so the loop has to be left at
				// once.
				Clear();
				return;
			}
		}
	}
}

void CHudCredits::DrawOutroCredits()
{
	if (m_CreditLines.empty())
		return;
	int wide, tall;
	ScreenSize(wide, tall);
	SetSize(wide, tall);
	// A file without a scroll time (or none read yet) would stop the scroll dead
	// or divide by zero: it scrolls in the usual time.
	const float scrollTime = m_params.m_flScrollTime > 0.0f ? m_params.m_flScrollTime : kDefaultScrollTime;
	// The whole height passes in the scroll time: 5700 pixels in 57 seconds make 100 a second.
	const float speed = g_iOutroCreditsHeight / scrollTime;
	const float now = ClientCurTime();
	panex::ISurface* surface = panex::GetSurface();
	panex::ILocalize* localize = panex::GetLocalize();
	for (size_t i = 0; i < m_CreditLines.size(); ++i)
	{
		CreditLine& line = m_CreditLines[i];
		const panex::HFont font = SchemeFont(line.fontName, true);
		const int fontTall = surface->GetFontTall(font);
		line.active = -fontTall <= line.y && line.y <= tall;
		Color colour = m_TextColor;
		if (i + 1 < m_CreditLines.size())
			line.y -= speed * ClientFrameTime();
		else
		{
			if (!m_bLastOneInPlace)
			{
				line.y -= speed * ClientFrameTime();
				// The last line stops when its middle reaches the screen's, waits 10 seconds and
				// then fades.
				if (static_cast<int>(line.y) + fontTall / 2 <= tall / 2)
				{
					m_bLastOneInPlace = true;
					m_flFadeTime = now + 10.0f;
				}
			}
			else
			{
				if (m_flFadeTime <= now && m_iAlpha > 0)
				{
					// Falls by twice the scroll time per second, 114 for 57 seconds, and the cast
					// drops the fraction each frame. The test for an alpha above 0 lets the
					// command go out just once.
					m_iAlpha = static_cast<int>(static_cast<float>(m_iAlpha) - scrollTime * 2.0f * ClientFrameTime());
					if (m_iAlpha <= 0)
					{
						line.active = false;
						if (engine)
							engine->ClientCmd("creditsdone");
					}
				}
				colour = Color(colour.r(), colour.g(), colour.b(), std::max(0, m_iAlpha));
			}
		}
		if (!line.active)
			continue;
		char16_t text[256] = {};
		if (line.text[0] == '#')
		{
			if (const char16_t* found = localize ? localize->Find(line.text) : nullptr)
			{
				size_t k = 0;
				// Leaves room for the terminator, so a longer text is cut to 255 units; a token
				// that is not found draws as empty text.
				for (; found[k] && k + 1 < 256; ++k)
					text[k] = found[k];
				text[k] = 0;
			}
		}
		else if (localize)
			localize->ConvertNarrowToWide(line.text, text, sizeof(text));
		DrawWide(text, font, colour, wide / 2 - WideWidth(text, font) / 2, static_cast<int>(line.y));
	}
}
