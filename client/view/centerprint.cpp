/*
 * Shows timed messages in the upper middle of the screen, paints the debug overlay's texts and
 * passes debug lines on to the overlay. CCenterPrint hands messages to its label and drops them
 * while it has none, so CreateLabel must come first. Printing stores an end time, and the label's
 * tick compares that with the client clock to show or hide it. The debug panel is also shown from
 * its tick, whenever the overlay has an entry, and walks the overlay's list when it paints.
 */
#include "client/view/centerprint.h"

#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "brodel1/math/vector.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/panex/image.h"
#include "client/panex/toolkit.h"
#include "client/view/globalpanels.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace
{
// Seconds a message stays up. It is read when a message is printed, so a change doesn't affect one
// already showing.
ConVar scr_centertime("scr_centertime", "2");
} // namespace

// --- the centre print's label --------------------------------------------------------------------

CCenterStringLabel::CCenterStringLabel(panex::PanelHandle parent) : panex::Label(nullptr, "CCenterStringLabel", " ")
{
	panex::RegisterPanelClass<CCenterStringLabel>();
	SetParent(parent);
	const int screenWide = ScreenWidth(), screenTall = ScreenHeight();
	const int tall = static_cast<int>(screenTall * 0.3f);
	GetTextImage()->SetSize(screenWide, tall);
	SetSize(screenWide, tall);
	// Centres the label at 35 percent of the screen height. On a screen 1000 high the label is 300
	// tall, so its top is at 350 - 150 = 200.
	SetPos(0, static_cast<int>(screenTall * 0.35f - tall / 2));
	SetVisible(false);
	SetKeyboardInputEnabled(false);
	// The label spans the whole screen width, so it must not take clicks meant for panels under
	// it.
	SetMouseInputEnabled(false);
	SetContentAlignment(a_center);
	SetFgColor(Color(255, 255, 255, 255));
	SetPaintBackgroundEnabled(false);
	RequestTicks(this, 100);
}

void CCenterStringLabel::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	m_hFont = scheme->GetFont("Trebuchet24", false);
	SetFont(m_hFont);
}

// A loading image hides the message but doesn't stop its time, so one that runs out meanwhile
// isn't seen again. At exactly the end time the label is already hidden.
bool CCenterStringLabel::ShouldShow()
{
	if (engine && engine->IsDrawingLoadingImage())
		return false;
	return ClientCurTime() < m_flCentertimeOff;
}

void CCenterStringLabel::SetTextColor(int r, int g, int b, int a) { SetFgColor(Color(r, g, b, a)); }

// Restarts the time rather than adding to it: a print at 10.0 with the default ends at 12.0, even
// if an earlier message was still up.
void CCenterStringLabel::StartTimer() { m_flCentertimeOff = ClientCurTime() + scr_centertime.GetFloat(); }

// Doesn't show the label itself; the next tick does, once it sees the new end time.
void CCenterStringLabel::Print(const char16_t* text)
{
	SetText(text);
	StartTimer();
}

void CCenterStringLabel::Print(const char* text)
{
	SetText(text);
	StartTimer();
}

// The colour stays set, so later plain Print calls use it too.
void CCenterStringLabel::ColorPrint(int r, int g, int b, int a, const char16_t* text)
{
	SetTextColor(r, g, b, a);
	Print(text);
}

void CCenterStringLabel::ColorPrint(int r, int g, int b, int a, const char* text)
{
	SetTextColor(r, g, b, a);
	Print(text);
}

void CCenterStringLabel::OnTick() { SetVisible(ShouldShow()); }

// --- the centre print service --------------------------------------------------------------------

void CCenterPrint::SetMessageColor(int r, int g, int b, int a)
{
	// The label exists only between CreateLabel and DestroyLabel; calls at other times do nothing.
	if (m_pCenterPrint)
		m_pCenterPrint->SetTextColor(r, g, b, a);
}

void CCenterPrint::ShowWideColored(int r, int g, int b, int a, const char16_t* text)
{
	if (m_pCenterPrint)
		m_pCenterPrint->ColorPrint(r, g, b, a, text);
}

void CCenterPrint::ShowTextColored(int r, int g, int b, int a, const char* text)
{
	if (m_pCenterPrint)
		m_pCenterPrint->ColorPrint(r, g, b, a, text);
}

void CCenterPrint::ClearMessage()
{
	if (m_pCenterPrint)
		m_pCenterPrint->Clear();
}

void CCenterPrint::CreateLabel(panex::PanelHandle parent)
{
	// Removes an earlier label first, so that creating twice doesn't leave two on the screen.
	DestroyLabel();
	m_pCenterPrint = new CCenterStringLabel(parent);
}

void CCenterPrint::DestroyLabel()
{
	DeleteGlobalPanel(m_pCenterPrint);
	// Nulled so that later messages stop at the null checks instead of reaching a deleted label.
	m_pCenterPrint = nullptr;
}

namespace
{
CCenterPrint g_CenterPrint;
}
QV_INTERFACE_GLOBAL(CCenterPrint, ICenterPrint, QV_VERSION_CENTER_PRINT, g_CenterPrint);

CCenterPrint* internalCenterPrint = &g_CenterPrint;

// --- the debug overlay's texts -------------------------------------------------------------------

CDebugOverlay::CDebugOverlay(panex::PanelHandle parent) : panex::Panel(nullptr, "CDebugOverlay")
{
	panex::RegisterPanelClass<CDebugOverlay>();
	SetParent(parent);
	SetBounds(0, 0, ScreenWidth(), ScreenHeight());
	SetVisible(false);
	SetFgColor(Color(0, 0, 0, 0));
	SetPaintBackgroundEnabled(false);
	UseClientScheme(this, "Client");
	RequestTicks(this, 250);
}

void CDebugOverlay::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	m_hFont = scheme->GetFont("DebugOverlay", false);
}

// Hides the panel when there is no overlay or its list is empty.
void CDebugOverlay::OnTick() { SetVisible(debugoverlay && debugoverlay->GetFirst() != nullptr); }

void CDebugOverlay::Paint()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!debugoverlay || !surface)
		return;
	constexpr int kLineHeight = 13;
	for (DebugTextLine* entry = debugoverlay->GetFirst(); entry; entry = debugoverlay->GetNext(entry))
	{
		float screen[3];
		// Entries with bUseOrigin are placed from their origin, the others from flXPos and flYPos.
		// A non-zero result means there is no place on the screen, and the entry is skipped.
		const int offScreen = entry->bUseOrigin ? debugoverlay->ScreenPosition(entry->origin, screen)
												: debugoverlay->ScreenPosition(entry->flXPos, entry->flYPos, screen);
		if (offScreen)
			continue;
		// Drawn as it stands: overlay texts are never formats.
		char16_t text[sizeof(entry->text)];
		int length = 0;
		// Stops one short of the array to leave room for the terminator, even if the entry's text
		// has none. The cast keeps bytes above 127 positive: 0xE9 becomes 0x00E9, not 0xFFE9.
		for (; length + 1 < static_cast<int>(sizeof(entry->text)) && entry->text[length]; ++length)
			text[length] = static_cast<unsigned char>(entry->text[length]);
		text[length] = 0;
		surface->SetTextFont(m_hFont);
		surface->SetTextColor(entry->r, entry->g, entry->b, entry->a);
		// Entries sharing a position are stacked by lineOffset: with screen y at 100, an offset of
		// 2 puts the text at 126.
		surface->SetTextPos(static_cast<int>(screen[0]), static_cast<int>(screen[1] + entry->lineOffset * kLineHeight));
		surface->PrintText(text, length);
	}
	// Left until the walk is over, because GetNext needs the current entry to be still there.
	debugoverlay->ClearDeadOverlays();
}

void CDebugOverlayPanel::CreateOverlayPanel(panex::PanelHandle parent)
{
	m_pDebugOverlay = new CDebugOverlay(parent);
}

void CDebugOverlayPanel::DestroyOverlayPanel()
{
	DeleteGlobalPanel(m_pDebugOverlay);
	m_pDebugOverlay = nullptr;
}

namespace
{
CDebugOverlayPanel g_DebugOverlayPanel;
}
CDebugOverlayPanel* debugoverlaypanel = &g_DebugOverlayPanel;

void DebugDrawLine(const Vector& start, const Vector& end, int r, int g, int b, bool noDepthTest, float duration)
{
	if (!debugoverlay)
		return;
	// Both ends are raised by 0.1, so a line given along a floor at z = 0 is drawn just above it.
	const float from[3] = {start.x, start.y, start.z + 0.1f};
	const float to[3] = {end.x, end.y, end.z + 0.1f};
	debugoverlay->OverlayLine(from, to, r, g, b, noDepthTest, duration);
}
