#pragma once
// The task list: a sticky note at the top left that lists what the player still
// has to do. The server adds and removes tasks through game events; a task added
// while the note is closed pops it up for four seconds.
#include "client/game_layer/qv_frame.h"
#include "client/game_layer/qv_listenermanager.h"
#include "client/game_layer/qv_taskmap.h"

namespace panex
{
class Label;
}
class CQVInvButton;

class CQVTaskList : public QVFrame, public CQVGameLayerListener
{
public:
	explicit CQVTaskList(panex::Panel* parent);

	// The player's open state; the note shows, and comes to the front, while open.
	virtual void SetOpen(bool open);
	void ClearTasks();
	void UpdateText();

	bool IsOpen() const { return m_bOpen; }
	bool IsPoppedUp() const { return m_bPoppedUp; }
	panex::Label* TextLabel() const { return m_pText; }
	CQVInvButton* CloseButton() const { return m_pCloseButton; }

	// QVFrame
	bool IsFrameActive() override { return m_bOpen && IsVisible(); }
	void SetVisible(bool state) override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void PaintBackground() override;
	void Paint() override {}
	void OnTick() override;
	void OnCommand(const char* command) override;
	void OnMousePressed(panex::MouseCode code) override;
	void OnMouseReleased(panex::MouseCode code) override;
	bool IsWithin(int x, int y) override;
	void Close() override;

	// IGameEventListener2
	void FireGameEvent(IGameEvent* event) override;

private:
	void PopUp();
	bool OverCloseButton();

	QVTaskMap m_Tasks;
	bool m_bOpen = false;
	bool m_bPoppedUp = false;
	float m_flPopUpTime = 0.0f;
	int m_iTexture = -1;
	panex::Label* m_pText = nullptr;
	CQVInvButton* m_pCloseButton = nullptr;
};
