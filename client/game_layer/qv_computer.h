#pragma once
// The office computer's desktop and the how-to-play screen: two full-screen
// panels that the server's map logic opens and that hold the player's input
// while they are open (each registers an input state under its panel name).
#include "client/game_layer/qv_frame.h"
#include "client/game_layer/qv_inputstate.h"
#include "client/game_layer/qv_listenermanager.h"

class CQVEmailFrame;
class CQVInvButton;

// The input state of a full-screen panel: the view does not turn, the keys
// move nothing, and the mouse deltas pile up.
class CQVScreenInputState : public CQVInputState
{
public:
	explicit CQVScreenInputState(int panelMask, bool* open, bool pressResets)
		: m_pOpen(open), m_bPressResets(pressResets)
	{
		m_iPanelMask = panelMask;
	}
	void Enter() override { *m_pOpen = true; }
	void Exit() override { *m_pOpen = false; }
	void OnMousePressed(int code) override;
	void OnMouseReleased(int) override {}
	void SetInputContext(float x, float y) override
	{
		m_flMouseX += x;
		m_flMouseY += y;
	}
	void AddMoveFromKeys(CUserCmd*, QAngle&) override { m_flMouseX = m_flMouseY = 0.0f; }
	void AdjustView(float) override {}

private:
	bool* m_pOpen;
	bool m_bPressResets;
};

class CQVComputerPANEX : public QVFrame, public CQVGameLayerListener
{
public:
	explicit CQVComputerPANEX(panex::Panel* parent);

	bool IsOpen() const { return m_bOpen; }
	CQVEmailFrame* Email() const { return m_pEmail; }
	CQVInvButton* EmailButton() const { return m_pEmailButton; }
	CQVInvButton* ShutdownButton() const { return m_pShutdownButton; }
	CQVInputState* State() { return &m_State; }

	// QVFrame
	bool IsFrameActive() override { return m_bOpen && IsVisible(); }
	void Activate() override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void PaintBackground() override;
	void OnTick() override;
	void OnCommand(const char* command) override;
	void OnMousePressed(panex::MouseCode code) override;

	// IGameEventListener2
	void FireGameEvent(IGameEvent* event) override;

private:
	panex::Panel* ButtonUnderCursor();

	bool m_bOpen = false;
	CQVScreenInputState m_State{16, &m_bOpen, false};
	int m_iBorderTexture = -1;
	int m_iDesktopTexture = -1;
	CQVInvButton* m_pEmailButton = nullptr;
	CQVInvButton* m_pShutdownButton = nullptr;
	CQVEmailFrame* m_pEmail = nullptr;
};

class CQVClickScreen : public QVFrame, public CQVGameLayerListener
{
public:
	explicit CQVClickScreen(panex::Panel* parent);
	bool IsOpen() const { return m_bOpen; }

	// QVFrame
	bool IsFrameActive() override { return m_bOpen; }
	void Activate() override;
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void PaintBackground() override;
	void OnMousePressed(panex::MouseCode code) override;

	// IGameEventListener2
	void FireGameEvent(IGameEvent* event) override;

private:
	bool m_bOpen = false;
	CQVScreenInputState m_State{256, &m_bOpen, true};
	int m_iTexture = -1;
};
