// The HTML view: the engine's HTML window inside a panel, with scroll bars,
// custom protocols and the offline page.
#include "client/panex/html.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/scrollbar.h"
#include "client/panex/toolkit.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/engine/panex/isystem.h"

namespace panex
{
namespace
{
constexpr HCursor kHtmlHandCursor = 15;
// The change in scroll value for one notch of the wheel. The page keys use the larger step below.
constexpr int kWheelStep = 25;
constexpr int kPageStep = 200;
constexpr const char* kOfflineKey = "HKEY_CURRENT_USER\\Software\\Brixel\\Ostrel\\Offline";
// OpenURL completes this with "english.html" when the environment names no existing page.
constexpr const char* kOfflinePagePrefix = "Ostrel\\cached\\offline_";

// Paths are cut to their fixed buffers, as the window takes them.
void CopyCut(char* out, size_t size, const char* text)
{
	// The size must be at least 1, because size - 1 is unsigned and would wrap at 0. A text of 300
	// characters in a buffer of 260 keeps its first 259 and a terminator.
	const size_t length = std::min(strlen(text), size - 1);
	memcpy(out, text, length);
	out[length] = 0;
}
} // namespace

// The message has two sources: the scroll bars, which have this panel as their signal target, and
// BrowserResized, which posts it with a short delay when a bar appears.
void HTML::DeclareMessages(PanelMessageMapBuilder<HTML>& map) { map.Add<&HTML::OnSliderMoved>("ScrollBarSliderMoved"); }

HTML::HTML(Panel* parent, const char* name)
	: Panel(parent, name), m_pHTMLWindow(nullptr), m_pHorizScrollBar(nullptr), m_pVertScrollBar(nullptr),
	  m_bScrollBarEnabled(true), m_bContextMenuEnabled(true), m_bNewWindowsOnly(false), m_bShowOnLayout(false),
	  m_bNeedsPaint(true), m_iRefreshInterval(0), m_iNextRefresh(0), m_iMouseX(0), m_iMouseY(0), m_iScrollX(0),
	  m_iScrollY(0), m_iScrollBorderX(0), m_iScrollBorderY(0)
{
	RegisterPanelClass<HTML>();
	// The result can be null, which is why the other methods test the pointer before they use it.
	// The view then still works as a panel with no page in it.
	m_pHTMLWindow = GetSurface()->CreateHTMLWindow(this, GetPanelHandle());
	if (SurfacePaintsHTML())
		SetCursor(kHtmlHandCursor);
	// Both bars have to exist before BrowserResized runs below, since it uses them without a test.
	// They start hidden until a page proves larger than the view.
	m_pHorizScrollBar = new ScrollBar(this, "HorizScrollBar", false);
	m_pHorizScrollBar->SetVisible(false);
	m_pHorizScrollBar->AddActionSignalTarget(this);
	m_pVertScrollBar = new ScrollBar(this, "VertScrollBar", true);
	m_pVertScrollBar->SetVisible(false);
	m_pVertScrollBar->AddActionSignalTarget(this);
	if (!GetPanelInterface()->IsEnabled(GetPanelHandle()))
	{
		GetPanelInterface()->SetEnabled(GetPanelHandle(), true);
		InvalidateLayout();
		Repaint();
	}
	// Set on the panel interface, past this class's own SetVisible. The lines below then do the
	// same work: size the window and show it now, or leave that to PerformLayout when a layout is
	// still pending.
	GetPanelInterface()->SetVisible(GetPanelHandle(), true);
	BrowserResized(GetWide(), GetTall());
	if (IsLayoutInvalid())
		m_bShowOnLayout = true;
	else if (m_pHTMLWindow)
		m_pHTMLWindow->Show(true);
}

HTML::~HTML()
{
	// The window belongs to this view, and it is given back through the surface that created it.
	if (m_pHTMLWindow)
		GetSurface()->DeleteHTMLWindow(m_pHTMLWindow);
}

// When this holds, the view leaves the page to the surface: it draws no bitmap, and NeedsPaint
// asks for no repaint.
bool HTML::SurfacePaintsHTML() { return GetSurface()->SupportsFeature(SURFACE_FEATURE_DIRECT_HTML); }

void HTML::NeedsPaint()
{
	// PaintBackground clears the flag once it has rendered the page again, so several calls before
	// the next paint cost one rendering.
	m_bNeedsPaint = true;
	if (!SurfacePaintsHTML())
		Repaint();
}

// ---- navigation

void HTML::OpenURL(const char* url, bool forceOnline)
{
	if (!m_pHTMLWindow)
		return;
	int offline = 0;
	GetSystem()->GetRegistryInteger(kOfflineKey, offline);
	char offlineDir[260];
	// The offline page is used when the setting is 1, the caller does not force the network and
	// the environment variable exists. The tests run from left to right, so offlineDir is filled
	// whenever the code below is reached. The requested address is not used from there on.
	if (offline != 1 || forceOnline || !GetSystem()->GetEnvVariable("HTML_OFFLINE_DIR", offlineDir, sizeof(offlineDir)))
	{
		m_pHTMLWindow->OpenURL(url ? url : "");
		return;
	}
	char page[sizeof(offlineDir)];
	IFileSystem* files = GetFileSystem();
	// The variable counts as the path of the page itself when such a file exists. Otherwise the
	// page is the prefix completed with "english.html".
	if (files && files->FileExists(offlineDir))
		CopyCut(page, sizeof(page), offlineDir);
	else
		snprintf(page, 128, "%senglish.html", kOfflinePagePrefix);
	char localPath[260];
	if (files)
	{
		files->MakeLocal(page);
		files->GetLocalPath(page, localPath, sizeof(localPath));
	}
	else
		snprintf(localPath, sizeof(localPath), "%s", page);
	// Room for the scheme beside the longest local path, so the path is never cut.
	char address[sizeof("file://") + sizeof(localPath)];
	snprintf(address, sizeof(address), "file://%s", localPath);
	m_pHTMLWindow->OpenURL(address);
}

// This and the three methods below report false when there is no window.
bool HTML::StopLoading() { return m_pHTMLWindow && m_pHTMLWindow->StopLoading(); }
bool HTML::Refresh() { return m_pHTMLWindow && m_pHTMLWindow->Refresh(); }
bool HTML::GoBack() { return m_pHTMLWindow && m_pHTMLWindow->GoBack(); }
bool HTML::GoForward() { return m_pHTMLWindow && m_pHTMLWindow->GoForward(); }

void HTML::AddCustomURLHandler(const char* protocol, Panel* target)
{
	UrlSchemeHandler handler;
	// The target is kept as a handle, so it may be deleted while the handler stays in the list. A
	// null target gives a handler that holds back the navigation and sends no message.
	handler.m_hPanel = target ? GetCore()->PanelToHPanel(target->GetPanelHandle()) : kInvalidHPanel;
	// The protocol is given without "://" and is cut to the size of its field. An empty one
	// matches every address, because a comparison of zero characters succeeds.
	snprintf(handler.m_szProtocol, sizeof(handler.m_szProtocol), "%s", protocol ? protocol : "");
	m_CustomURLHandlers.AddToTail(handler);
}

// The result tells whether the page may load here. The list is searched to its end, so several
// handlers for one protocol each get their message, and a single match is enough to return false.
bool HTML::OnStartURL(const char* url, const char* target, bool first)
{
	if (!url)
		url = "";
	if (IsVisible() && !SurfacePaintsHTML())
		SetCursor(kHtmlHandCursor);
	const size_t urlLength = strlen(url);
	bool handled = false;
	for (int i = 0; i < m_CustomURLHandlers.Count(); ++i)
	{
		const UrlSchemeHandler& handler = m_CustomURLHandlers[i];
		const size_t length = strlen(handler.m_szProtocol);
		if (strncasecmp(url, handler.m_szProtocol, length) != 0)
			continue;
		// A handler whose panel is gone still keeps the page where it is.
		handled = true;
		PanelHandle panel = handler.m_hPanel == kInvalidHPanel ? kNoPanel : GetCore()->HPanelToPanel(handler.m_hPanel);
		if (!panel)
			continue;
		// The address after the protocol and its "://"; nothing when the address is shorter.
		const char* rest = urlLength >= length + 3 ? url + length + 3 : "";
		KeyValues* message = new KeyValues("CustomURL", "url", rest);
		message->SetString("protocol", handler.m_szProtocol);
		PostMessage(panel, message);
	}
	if (handled)
		return false;
	if (!m_bNewWindowsOnly)
		return true;
	// When restricted to new windows, the page loads just for these two targets. A null target
	// gives false.
	return target && (strcasecmp(target, "_blank") == 0 || strcasecmp(target, "_new") == 0);
}

void HTML::OnFinishURL(const char* url)
{
	// The new page starts at its top left corner. The offsets are cleared along with the bars, so
	// that OnResize below doesn't place the window by the old page's position.
	m_pHorizScrollBar->SetValue(0);
	m_pVertScrollBar->SetValue(0);
	m_iScrollX = m_iScrollY = 0;
	BrowserResized(GetWide(), GetTall());
	OnResize();
	NeedsPaint();
}

void HTML::OnUpdate()
{
	if (m_iRefreshInterval > 0)
	{
		const int32_t now = GetSystem()->GetTimeMillis();
		if (now >= m_iNextRefresh)
		{
			// The next refresh counts from now and not from the time that was missed, so a long
			// pause leads to one repaint and not to a series. With an interval of 1000 handled at
			// 5300 it is due at 6300.
			m_iNextRefresh = now + m_iRefreshInterval;
			NeedsPaint();
		}
	}
	// The size of the page may have changed since the last update, so the bars are worked out
	// again.
	BrowserResized(GetWide(), GetTall());
}

void HTML::OnLink()
{
	if (IsVisible() && !SurfacePaintsHTML())
		SetCursor(kHtmlHandCursor);
}

void HTML::OffLink()
{
	if (IsVisible() && !SurfacePaintsHTML())
		SetCursor(kHtmlHandCursor);
}

void HTML::OnTick()
{
	// Does the same as OnUpdate but for a visible view alone. The two share m_iNextRefresh, so a
	// refresh made by one also puts off the other.
	if (!IsVisible() || m_iRefreshInterval <= 0)
		return;
	const int32_t now = GetSystem()->GetTimeMillis();
	if (now >= m_iNextRefresh)
	{
		m_iNextRefresh = now + m_iRefreshInterval;
		NeedsPaint();
	}
}

// ---- size and scroll bars

void HTML::BrowserResized(int wide, int tall)
{
	// A size of -1 stands for not known. It remains when the bars are switched off or there is no
	// window, and both bars are then hidden.
	int pageWide = -1, pageTall = -1;
	if (m_bScrollBarEnabled && m_pHTMLWindow)
		m_pHTMLWindow->GetPageSize(pageWide, pageTall);
	if (!m_bScrollBarEnabled || pageWide < 0 || pageTall < 0)
	{
		m_pHorizScrollBar->SetVisible(false);
		m_pVertScrollBar->SetVisible(false);
		m_iScrollBorderX = m_iScrollBorderY = 0;
		OnResize();
		return;
	}
	const int barWide = m_pVertScrollBar->GetWide();
	const int barTall = m_pHorizScrollBar->GetTall();
	if (pageTall > tall)
	{
		// Posted just when the bar changes from hidden to shown. After the delay OnSliderMoved
		// takes the scroll offset from the bar, which counted as 0 while it was hidden.
		if (!m_pVertScrollBar->IsVisible())
		{
			m_pVertScrollBar->SetVisible(true);
			PostMessage(this, new KeyValues("ScrollBarSliderMoved"), 0.02f);
		}
		// The qualified name calls Panel's own version and passes by an override in ScrollBar.
		m_pVertScrollBar->Panel::SetEnabled(false);
		m_pVertScrollBar->SetRangeWindow(tall / 2 - 5);
		m_pVertScrollBar->SetRange(0, pageTall);
		m_pVertScrollBar->SetButtonStep(5);
		// The bar stands 1 pixel inside the right edge and is shorter when the horizontal bar
		// needs the corner. In a view of 300 by 200 with a bar 15 wide, x is 284 and the height
		// 183 with both bars or 198 with this one alone.
		m_pVertScrollBar->SetBounds(wide - barWide - 1, 1, barWide, pageWide > wide ? tall - barWide - 2 : tall - 2);
		m_iScrollBorderX = barWide + 1;
	}
	else
	{
		m_pVertScrollBar->SetVisible(false);
		m_iScrollBorderX = 0;
		OnResize();
	}
	if (pageWide > wide)
	{
		if (!m_pHorizScrollBar->IsVisible())
		{
			m_pHorizScrollBar->SetVisible(true);
			PostMessage(this, new KeyValues("ScrollBarSliderMoved"), 0.02f);
		}
		m_pHorizScrollBar->Panel::SetEnabled(false);
		m_pHorizScrollBar->SetRangeWindow(wide / 2 - 5);
		m_pHorizScrollBar->SetRange(0, pageWide);
		m_pHorizScrollBar->SetButtonStep(5);
		// The width depends on whether the vertical bar is visible, so that bar has to be settled
		// first.
		m_pHorizScrollBar->SetBounds(1, tall - barTall - 1,
									 m_pVertScrollBar->IsVisible() ? wide - barWide - 1 : wide - 1, barTall);
		m_iScrollBorderY = barTall + 2;
	}
	else
	{
		m_pHorizScrollBar->SetVisible(false);
		m_iScrollBorderY = 0;
		OnResize();
	}
	// Runs once both border widths are final, so the window gets the space that is really left
	// beside the bars.
	OnResize();
}

void HTML::OnResize()
{
	if (!m_pHTMLWindow)
		return;
	int left = 0, top = 0, right = 0, bottom = 0;
	if (IBorder* border = GetBorder())
		border->GetInset(left, top, right, bottom);
	// The scroll offsets travel as part of the window's position, and the strips taken by the bars
	// come off its size.
	m_pHTMLWindow->SetBounds(left + m_iScrollX, top + m_iScrollY, GetWide() - m_iScrollBorderX - right,
							 GetTall() - m_iScrollBorderY - bottom);
}

void HTML::OnSliderMoved()
{
	// A hidden bar counts as 0, so a page that fits again goes back to its start whatever value
	// the bar still holds.
	m_iScrollX = m_pHorizScrollBar->IsVisible() ? m_pHorizScrollBar->GetValue() : 0;
	m_iScrollY = m_pVertScrollBar->IsVisible() ? m_pVertScrollBar->GetValue() : 0;
	OnResize();
	NeedsPaint();
}

void HTML::OnSizeChanged(int newWide, int newTall)
{
	Panel::OnSizeChanged(newWide, newTall);
	// Uses the new size handed in. The bars may appear or vanish with it, and the page window is
	// resized in the same call.
	BrowserResized(newWide, newTall);
}

void HTML::SetVisible(bool state)
{
	Panel::SetVisible(state);
	BrowserResized(GetWide(), GetTall());
	// While a layout is pending the window stays as it is and PerformLayout shows it. Hiding
	// clears the request, or that later layout would bring up the window of a hidden view.
	if (state && IsLayoutInvalid())
	{
		m_bShowOnLayout = true;
		return;
	}
	if (!state)
		m_bShowOnLayout = false;
	if (m_pHTMLWindow)
		m_pHTMLWindow->Show(state);
}

void HTML::PerformLayout()
{
	Repaint();
	if (m_bShowOnLayout && m_pHTMLWindow)
	{
		m_pHTMLWindow->Show(true);
		m_bShowOnLayout = false;
	}
}

void HTML::ApplySchemeSettings(ISchemeData* scheme)
{
	Panel::ApplySchemeSettings(scheme);
	// The current colour is the fallback, so a scheme without this entry changes nothing.
	SetBgColor(GetSchemeColor("HTML.BgColor", GetBgColor(), scheme));
	SetBorder(scheme->GetBorder("BrowserBorder"));
	// The new border can have other insets, and those enter the bounds of the page window.
	OnResize();
}

void HTML::PaintBackground()
{
	Panel::PaintBackground();
	ISurface* surface = GetSurface();
	const bool surfacePaints = SurfacePaintsHTML();
	// Renders the page just when something has changed. Other paints draw the bitmap from the last
	// rendering again.
	if (m_bNeedsPaint)
	{
		if (!surfacePaints && m_pHTMLWindow)
			surface->PaintHTMLWindow(m_pHTMLWindow);
		m_bNeedsPaint = false;
		BrowserResized(GetWide(), GetTall());
	}
	int wide, tall;
	GetSize(wide, tall);
	if (!surfacePaints && m_pHTMLWindow)
	{
		const HTexture bitmap = m_pHTMLWindow->GetBitmap();
		if (bitmap != kInvalidTexture)
		{
			int bitmapWide = 0, bitmapTall = 0;
			surface->GetTextureSize(bitmap, bitmapWide, bitmapTall);
			surface->SetDrawColor(255, 255, 255, 255);
			surface->SetTexture(bitmap);
			// Drawn at the bitmap's own size from the panel's corner, so the page is not stretched
			// when the two sizes differ for a moment.
			surface->DrawTexturedRect(0, 0, bitmapWide, bitmapTall);
		}
	}
	int left = 0, top = 0, right = 0, bottom = 0;
	if (IBorder* border = GetBorder())
		border->GetInset(left, top, right, bottom);
	// The strips under the bars are filled after the page, so they cover what the bitmap drew
	// there. The vertical strip runs the full height and the horizontal one ends at its left side,
	// so the corner is filled once.
	surface->SetDrawColor(GetBgColor());
	if (m_iScrollBorderX)
		surface->FillRect(wide - m_iScrollBorderX - right, top, wide - right, tall - bottom);
	if (m_iScrollBorderY)
		surface->FillRect(left, tall - m_iScrollBorderY - bottom, wide - m_iScrollBorderX - right, tall - bottom);
}

// ---- input

void HTML::OnCursorMoved(int x, int y)
{
	// Presses and releases arrive without a position, so the last one is kept here for them.
	m_iMouseX = x;
	m_iMouseY = y;
	if (m_pHTMLWindow)
		m_pHTMLWindow->OnMouse(MOUSE_LEFT, IHTMLWindow::kMouseMoved, x, y);
	NeedsPaint();
}

void HTML::OnMousePressed(MouseCode code)
{
	RequestFocus();
	// The focus is taken before this test, so a right click that opens no menu still makes the
	// view active.
	if (code == MOUSE_RIGHT && !m_bContextMenuEnabled)
		return;
	if (m_pHTMLWindow)
		m_pHTMLWindow->OnMouse(code, IHTMLWindow::kMousePressed, m_iMouseX, m_iMouseY);
	NeedsPaint();
}

void HTML::OnMouseDoublePressed(MouseCode code) { OnMousePressed(code); }

void HTML::OnMouseReleased(MouseCode code)
{
	if (m_pHTMLWindow)
		m_pHTMLWindow->OnMouse(code, IHTMLWindow::kMouseReleased, m_iMouseX, m_iMouseY);
	NeedsPaint();
}

void HTML::SetBarValue(ScrollBar* bar, long long value)
{
	// The callers add and subtract in 64 bits, which can't overflow for int values. The result is
	// brought back into the int range here before it goes to the bar.
	bar->SetValue(static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX)));
}

void HTML::OnMouseWheeled(int delta)
{
	// Turning the wheel up gives a positive delta and lowers the value: from 100 a delta of 2
	// leads to 50.
	SetBarValue(m_pVertScrollBar, m_pVertScrollBar->GetValue() - static_cast<long long>(kWheelStep) * delta);
}

void HTML::OnKeyCodePressed(KeyCode code)
{
	RequestFocus();
	// The paging keys move the bar and are still passed on to the page below, like the other keys.
	if (code == KEY_SPACE || code == KEY_PAGEDOWN)
		SetBarValue(m_pVertScrollBar, static_cast<long long>(m_pVertScrollBar->GetValue()) + kPageStep);
	else if (code == KEY_PAGEUP)
		SetBarValue(m_pVertScrollBar, static_cast<long long>(m_pVertScrollBar->GetValue()) - kPageStep);
	if (m_pHTMLWindow)
		m_pHTMLWindow->OnKeyDown(code);
	Repaint();
}
} // namespace panex
