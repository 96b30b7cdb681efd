#include "client/view/globalpanels.h"

#include "client/panex/panel.h"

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
