#pragma once
// The game layer's UI controller: one full-screen, transparent window over the
// HUD that owns every game-layer panel, holds the current input state, draws
// the game's own cursor and the timed text messages, turns a left click in the
// world into the game's actions, and follows the server's input events.
#include <vector>

#include "client/game_layer/qv_controllerstates.h"
#include "client/game_layer/qv_frame.h"
#include "client/game_layer/qv_listenermanager.h"
#include "client/player/qv_inputschemes.h"
#include "platform/engine/handle_base.h"

namespace panex
{
class TextImage;
}
class C_BaseEntity;
class CQVDialogPANEX;
class CQVInventoryPANEX;
class CQVTaskList;

// Panel bits of the nine game-layer panels.
enum QVPanelBit
{
	kQVPanelCamera = 0,
	kQVPanelInventory = 1,
	kQVPanelLeftHUD = 2,
	kQVPanelDialogue = 4,
	kQVPanelComputer = 16,
	kQVPanelTaskList = 32,
	kQVPanelScore = 64,
	kQVPanelMinigameHelp = 128,
	kQVPanelClickScreen = 256,
};

// Where a timed message is drawn, in 640 x 480 units.
enum class QVMessageArea
{
	Box,    // (128, 350) 384 x 160: "qv_print", reach messages, pick-ups
	Band,   // (0, 350) 640 x 160
	Screen, // the whole screen
};

// The controller's own input part: nothing in any operation, every panel allowed.
// It is a member rather than a base: the panel's mouse handlers and the state's
// take the same arguments and would override each other.
class CQVEmptyInputState final : public CQVInputState
{
public:
	void AddMoveFromKeys(CUserCmd*, QAngle&) override {}
	void AdjustView(float) override {}
};

class CQV_UIController final : public QVFrame, public CQVGameLayerListener
{
public:
	// Under the client mode's viewport.
	explicit CQV_UIController(panex::PanelHandle parent);
	~CQV_UIController() override;

	// --- states ---
	bool SwitchState(const char* name);
	bool ResetInputState() { return SwitchState("rotateinput"); }
	void ShowUI();
	void HideUI();
	void ToggleUI();
	bool IsUIShown() const { return m_bUIShown; }
	void MarkUIShown() { m_bUIShown = true; }
	// The current state, or the controller's own empty one.
	CQVInputState* CurrentState();

	// --- messages ---
	void ShowBoxMessage(const char* text, float seconds) { ShowMessage(QVMessageArea::Box, text, seconds); }
	void ShowMessage(QVMessageArea area, const char* text, float seconds);
	// Whether a message would be drawn now (shown, not expired, no dialogue in front).
	bool IsMessageShowing();
	const char16_t* MessageText() const { return m_TextBuffer; }
	void OnItemAdded(int index);

	// --- painting outside the panel tree (the view's 2-D pass) ---
	void PaintLogoScreen();
	void PaintCursor();
	// The image PaintCursor drew last, "" before the first.
	const char* LastCursorImage() const { return m_pLastCursorImage; }
	int HoverKind() const { return m_iHoverKind; }

	// Level start: the panels' per-level state starts over.
	void ResetLevelPanels();
	bool IsTaskListShown();
	void ShowTaskList(bool show);

	// --- the input system's calls ---
	void AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles);
	void AdjustView(float frameTime);
	void SetInputContext(float x, float y);
	void OnMousePressedInState(int code);
	void OnMouseReleasedInState(int code);
	bool CapturesMouse();

	// --- panels ---
	QVFrame* LeftHUD() const { return m_pLeftHUD; }
	CQVInventoryPANEX* Inventory() const { return m_pInventory; }
	CQVDialogPANEX* Dialogue() const { return m_pDialogue; }
	QVFrame* Computer() const { return m_pComputer; }
	QVFrame* CameraPanel() const { return m_pCameraPanel; }
	CQVTaskList* TaskList() const { return m_pTaskList; }
	const std::vector<std::pair<QVFrame*, int>>& Panels() const { return m_Panels; }

	// The click waiting for its action, null when none or when its entity is gone.
	C_BaseEntity* PendingEntity() const;
	bool IsClickPending() const { return m_bClickPending; }

	// QVFrame
	const char* GetName() override { return "qv_uicontroller"; }
	bool IsFrameActive() override { return m_bUIShown; }
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void Paint() override;
	void PostChildPaint() override;
	void OnTick() override;
	void OnCursorMoved(int x, int y) override;
	void OnMousePressed(panex::MouseCode code) override;
	void OnMouseReleased(panex::MouseCode code) override;
	void OnMouseWheeled(int delta) override;
	void OnCommand(const char*) override {}

	// IGameEventListener2
	void FireGameEvent(IGameEvent* event) override;

private:
	// The entity a left click picked, after the reach checks.
	void ClickEntity(C_BaseEntity* entity);
	// The first visible panel under the cursor, null for none.
	QVFrame* PanelUnderCursor();
	float Now() const;

	std::vector<std::pair<QVFrame*, int>> m_Panels; // panel and bit, in creation order
	QVFrame* m_pLeftHUD = nullptr;
	QVFrame* m_pCameraPanel = nullptr;
	CQVInventoryPANEX* m_pInventory = nullptr;
	CQVDialogPANEX* m_pDialogue = nullptr;
	QVFrame* m_pComputer = nullptr;
	CQVTaskList* m_pTaskList = nullptr;
	QVFrame* m_pScorePanel = nullptr;
	QVFrame* m_pMinigameHelp = nullptr;
	QVFrame* m_pClickScreen = nullptr;

	CQVEmptyInputState m_OwnState;
	CQVNoInputState m_NoInputState;
	CQVNormalInput m_NormalInput;
	CQVMouseClickInput m_MouseClickInput;
	CQVAnalogInput m_AnalogInput;
	CQVRotateInput m_RotateInput;
	CQVCardinalInput m_CardinalInput;
	CQVScriptedInputState m_ScriptedState;
	CQVFreezeInputState m_FreezeState;
	CQVInputState* m_pDefaultScheme = &m_RotateInput;

	bool m_bUIShown = false;
	bool m_bCursorPending = false;
	int m_iCursorTexture = -1;
	int m_iCursorWide = 0, m_iCursorTall = 0;
	int m_iHoverKind = 0;
	float m_flNoCursorUntil = 0.0f;
	const char* m_pCursorImage = "UI/pointer";
	const char* m_pLastCursorImage = "";

	// Held by handle: the server may delete the entity during the wait.
	CHandleBase m_pPendingEntity;
	bool m_bClickPending = false;
	float m_flClickTime = 0.0f;

	panex::TextImage* m_pTextImage = nullptr;
	// Paints the logo screen and the cursor over everything of the client, also while the
	// viewport (and so the controller) is hidden.
	panex::Panel* m_pOverlay = nullptr;
	float m_flTextStart = 0.0f;
	float m_flTextLifeSpan = 0.0f;
	// 8192 bytes of 16-bit characters.
	char16_t m_TextBuffer[4096] = {};

	int m_iLogoTexture = -1, m_iLogoWide = 0, m_iLogoTall = 0;
	int m_iCornerTexture = -1, m_iCornerWide = 0, m_iCornerTall = 0;
	panex::HFont m_hTextFont = 0;
};

// What the rest of the client calls; every operation is safe, and does nothing,
// while there is no controller.
class QVUIControllerHandle
{
public:
	void CreateController(panex::PanelHandle parent);
	void ReleaseController();
	CQV_UIController* Get() const { return m_pController; }

	bool SwitchState(const char* name) { return m_pController && m_pController->SwitchState(name); }
	bool ResetInputState() { return m_pController && m_pController->ResetInputState(); }
	bool RegisterState(const char* name, CQVInputState* state);
	// At a level's start the clickable UI is marked shown again.
	void ShowUI(bool markShown = false);
	void HideUI();
	void ToggleUI();
	void ShowBoxMessage(const char* text, float seconds);
	void OnItemAdded(int index);
	bool IsGameMenuVisible();
	void PaintLogoScreen();
	void PaintCursor();
	// The view's 2-D pass ends with these two: the logo screen while the game menu is up, then the cursor.
	void PaintOverlay();
	void ResetLevelPanels();
	bool IsTaskListShown() { return m_pController && m_pController->IsTaskListShown(); }
	void ShowTaskList(bool show)
	{
		if (m_pController)
			m_pController->ShowTaskList(show);
	}
	// At a level's end: every conversation starts again from its file in the next level.
	void UnloadDialogueTrees();
	void AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles);
	void AdjustView(float frameTime);
	void SetInputContext(float x, float y);
	void OnMousePressedInState(int code);
	void OnMouseReleasedInState(int code);
	bool CapturesMouse();
	// The current state's name ("" before any).
	const char* CurrentStateName();
	// Whether the controller takes the mouse (its mouse input is on).
	bool HasMouse();

private:
	CQV_UIController* m_pController = nullptr;
};

QVUIControllerHandle* GetUIController();
