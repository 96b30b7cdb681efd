#include "client/view/globalpanels.h"

#include "client/panex/panel.h"
#include "client/panex/toolkit.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/panex/isurface.h"

void CGlobalPanel::Create(panex::PanelHandle parent)
{
	if (!m_panel)
	{
		m_panel = new panex::Panel(nullptr, m_name);
		m_panel->SetPaintBackgroundEnabled(false);
	}
	m_panel->SetParent(parent);
}

void CGlobalPanel::Destroy()
{
	delete m_panel;
	m_panel = nullptr;
}

void CLoadingDisc::Create(panex::PanelHandle parent)
{
	CGlobalPanel::Create(parent);
	UpdateVisibility();
}

void CLoadingDisc::SetLoadingVisible(bool visible)
{
	m_loading = visible;
	UpdateVisibility();
}

void CLoadingDisc::SetPausedVisible(bool visible)
{
	m_paused = visible;
	UpdateVisibility();
}

void CLoadingDisc::UpdateVisibility()
{
	if (m_panel)
		m_panel->SetVisible(m_loading || m_paused);
}

void CTextMessage::SetPosition(int x, int y)
{
	m_x = x;
	m_y = y;
}

void CTextMessage::AddChar(int r, int g, int b, int a, char16_t ch)
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	surface->SetTextFont(m_font);
	surface->SetTextColor(r, g, b, a);
	surface->SetTextPos(m_x, m_y);
	surface->PrintChar(ch);
	m_x += surface->GetCharacterWidth(m_font, ch);
}

void CCenterPrint::Print(const char* text)
{
	m_text = text ? text : "";
	if (m_printed.size() >= 64)
		m_printed.erase(m_printed.begin());
	m_printed.push_back(m_text);
	DevMsg(2, "centre print: %s\n", m_text.c_str());
}

namespace
{
CTextMessage g_TextMessage;
CCenterPrint g_CenterPrint;
CLoadingDisc g_LoadingDisc;
CMessageChars g_MessageChars;
CFPS g_FPS;
CNetGraphPanelInterface g_NetGraphPanel;
CDebugOverlayPanel g_DebugOverlayPanel;
} // namespace

CTextMessage* textmessage = &g_TextMessage;
CCenterPrint* internalCenterPrint = &g_CenterPrint;
CLoadingDisc* loadingdisc = &g_LoadingDisc;
CMessageChars* messagechars = &g_MessageChars;
CFPS* fps = &g_FPS;
CNetGraphPanelInterface* netgraphpanel = &g_NetGraphPanel;
CDebugOverlayPanel* debugoverlaypanel = &g_DebugOverlayPanel;
