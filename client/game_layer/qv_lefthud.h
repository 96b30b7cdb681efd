#pragma once
// The framed panel at the bottom left: the minimap, a button for the game's
// main menu and one that shows or hides the task note.
#include "client/game_layer/qv_frame.h"
#include "client/panex/label.h"

class CQVInvButton;
class CQVMinimap;

// The minimap's backing: only something to click on; it draws nothing itself.
class CQV_MinimapBack : public panex::Label
{
public:
	explicit CQV_MinimapBack(panex::Panel* parent);
	virtual void OnMinimapBackAction() {}
	void Paint() override {}
	void PaintBackground() override {}
	void MoveToFront() override {}
	void OnMousePressed(panex::MouseCode) override {}
	void OnMouseReleased(panex::MouseCode) override {}

private:
	int m_iTexture = -1;
};

class CQVLeftHUD : public QVFrame
{
public:
	explicit CQVLeftHUD(panex::Panel* parent);

	CQVMinimap* Minimap() const { return m_pMinimap; }
	CQVInvButton* MenuButton() const { return m_pMenuButton; }
	CQVInvButton* TaskButton() const { return m_pTaskButton; }
	CQV_MinimapBack* MinimapBack() const { return m_pMinimapBack; }

	// QVFrame
	bool IsFrameActive() override { return true; }
	bool IsWithin(int x, int y) override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void Paint() override;
	void PaintBackground() override {}
	void OnCommand(const char* command) override;
	void OnMousePressed(panex::MouseCode code) override;
	void OnMouseReleased(panex::MouseCode code) override;
	void OnCursorMoved(int x, int y) override;
	void OnCursorExited() override;
	void OnRequestFocus(panex::PanelHandle, panex::PanelHandle) override {}
	void OnKeyCodePressed(panex::KeyCode) override {}
	void OnKeyCodeReleased(panex::KeyCode) override {}
	void OnTick() override {}

private:
	panex::Panel* ChildUnderCursor(bool buttonsOnly);

	int m_iFrameTexture = -1;
	int m_Picture[4] = {}; // x0, y0, x1, y1
	CQV_MinimapBack* m_pMinimapBack = nullptr;
	CQVInvButton* m_pMenuButton = nullptr;
	CQVInvButton* m_pTaskButton = nullptr;
	CQVMinimap* m_pMinimap = nullptr;
};
