#include "client/game_layer/qv_uicontroller.h"

#include "client/panex/panel.h"

void CQV_UIController::CreatePanels(panex::PanelHandle parent)
{
	if (!m_frame)
	{
		m_frame = new panex::Panel(nullptr, "UIController");
		m_frame->SetPaintBackgroundEnabled(false);
	}
	m_frame->SetParent(parent);
}

void CQV_UIController::DestroyPanels()
{
	delete m_frame;
	m_frame = nullptr;
}

CQV_UIController* GetUIController()
{
	static CQV_UIController controller;
	return &controller;
}
