/*
 * Shows help texts through a single popup text entry that every Tooltip reuses. The first Tooltip
 * creates the window and the last one destroyed deletes it, with a shared count deciding when.
 * ShowTooltip loads its own text into the window and attaches it to the panel, then PerformLayout
 * waits for the delay, sizes the window and places it by the cursor. Until the delay has passed
 * PerformLayout returns early, so it has to be called again for the text to appear.
 */
#include "client/panex/tooltip.h"

#include <cmath>
#include <cstring>
#include <string>

#include "client/panex/textentry.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/engine/panex/isystem.h"

namespace panex
{
namespace
{
// The window all tooltips share, and how many tooltips there are.
HPanel s_hWindow = kInvalidHPanel;
int s_nTooltips = 0;
// What the window was last sized for: sizing refits the text many times, so
// it runs again only when the text, font or mode changed.
struct SizedFor
{
	std::string text;
	HFont font = kInvalidFont;
	bool oneLine = false;
} s_sized;
} // namespace

TextEntry* Tooltip::GetSharedWindow()
{
	// Looked up through the handle on each call instead of keeping a pointer, so callers must
	// expect null.
	PanelHandle window = GetCore() ? GetCore()->HPanelToPanel(s_hWindow) : kNoPanel;
	return window ? static_cast<TextEntry*>(GetPanelInterface()->GetPanel(window, GetControlsModuleName())) : nullptr;
}

Tooltip::Tooltip(const char* text)
{
	TextEntry* window = GetSharedWindow();
	if (!window)
	{
		window = new TextEntry(nullptr, "tooltip");
		GetSurface()->MakePopup(window->GetPanelHandle(), false, false, true, true, true);
		// It moves from panel to panel; a panel deleted while showing it lets it go.
		window->SetAutoDelete(false);
		s_hWindow = GetCore()->PanelToHPanel(window->GetPanelHandle());
		// A new window has no fitted size yet, so the record of the last sizing is dropped.
		s_sized = SizedFor();
	}
	++s_nTooltips;
	SetText(text);
	window->SetText(GetText());
	window->SetEditable(false);
	window->SetMultiline(true);
	window->SetVisible(false);
}

Tooltip::~Tooltip()
{
	if (--s_nTooltips >= 1)
		return;
	if (TextEntry* window = GetSharedWindow())
		delete window;
	s_hWindow = kInvalidHPanel;
}

void Tooltip::SetText(const char* text)
{
	if (!text)
		text = "";
	const int length = static_cast<int>(strlen(text));
	// The count includes the terminator, so GetText gives a C string even for null or empty text.
	m_Text.SetCount(length + 1);
	memcpy(m_Text.Base(), text, static_cast<size_t>(length) + 1);
	if (TextEntry* window = GetSharedWindow())
		window->SetText(GetText());
}

void Tooltip::ResetDelay()
{
	// At time 10000 with the default delay of 500, the text may show from 10500 on.
	if (ISystem* system = GetSystem())
		m_nShowTime = system->GetTimeMillis() + m_nDelay;
}

void Tooltip::ShowTooltip(Panel* currentPanel)
{
	if (TextEntry* window = GetSharedWindow())
	{
		window->SetText(GetText());
		window->SetParent(currentPanel);
	}
	m_bVisibleRequested = true;
	PerformLayout();
}

void Tooltip::HideTooltip()
{
	if (TextEntry* window = GetSharedWindow())
		window->SetVisible(false);
	m_bVisibleRequested = false;
}

void Tooltip::ApplySchemeSettings(ISchemeData* scheme)
{
	if (TextEntry* window = GetSharedWindow())
		window->SetFont(scheme->GetFont("DefaultSmall", window->IsProportional()));
}

void Tooltip::PerformLayout()
{
	if (!m_bVisibleRequested || GetSystem()->GetTimeMillis() < m_nShowTime)
		return;
	TextEntry* window = GetSharedWindow();
	if (!window)
		return;
	window->SetVisible(true);
	if (ISchemeData* scheme = GetSchemeManager()->GetSchemeData(window->GetScheme()))
	{
		window->SetBgColor(scheme->GetColor("Tooltip.BgColor", window->GetBgColor()));
		window->SetFgColor(scheme->GetColor("Tooltip.TextColor", window->GetFgColor()));
		window->SetBorder(scheme->GetBorder("ToolTipBorder"));
	}
	int cx, cy;
	GetInput()->GetCursorPos(cx, cy);
	// Sizing comes before placement, which needs the final width and height.
	SizeWindow(window);

	int screenWide, screenTall;
	GetSurface()->GetScreenSize(screenWide, screenTall);
	const int wide = window->GetWide(), tall = window->GetTall();
	// The window opens right of the cursor if it fits, else left, and below if it fits, else
	// above. On a 1280x720 screen, a 200x60 window with the cursor at (1200, 700) goes to (1000,
	// 620).
	if (screenWide - wide > cx)
		window->SetPos(cx, screenTall - tall > cy + 20 ? cy + 20 : cy - tall);
	else
		window->SetPos(cx - wide, screenTall - tall > cy ? cy : cy - tall - 20);
}

void Tooltip::SizeWindow(TextEntry* window)
{
	if (s_sized.text == GetText() && s_sized.font == window->GetFont() && s_sized.oneLine == m_bOneLine)
		return;
	s_sized = SizedFor{GetText(), window->GetFont(), m_bOneLine};
	window->SetMultiline(false);
	window->SetToFullWidth();
	if (m_bOneLine)
		return;
	const int oneLineWide = window->GetWide(), oneLineTall = window->GetTall();
	window->SetMultiline(true);
	// Keeps the one-line area but aims for a width twice the height. A line of 800x16 covers 12800
	// pixels, so the width becomes sqrt(25600) = 160, which would pair with a height of 80.
	window->SetSize(static_cast<int>(std::sqrt(2.0 * oneLineWide * oneLineTall)), 0);
	window->SetToFullHeight();
	int wide = window->GetWide(), tall = window->GetTall();
	// A short text that would wrap into two lines is shown on one.
	if (wide < 100 && window->GetNumLines() == 2)
	{
		window->SetMultiline(false);
		window->SetToFullWidth();
		return;
	}
	// Wrapping at words can make the text taller than estimated, so the window widens a pixel at a
	// time and refits. At 160x96 the ratio is 1.67; if the height stayed at 96, it would stop at
	// 192. The check on tall avoids dividing by zero.
	while (tall > 0 && static_cast<double>(wide) / tall < 2.0)
	{
		window->SetSize(++wide, tall);
		window->SetToFullHeight();
		tall = window->GetTall();
	}
}
} // namespace panex
