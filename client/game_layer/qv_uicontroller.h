#pragma once
// The game layer's UI controller: it owns the game's screens (dialogue,
// inventory, computer, score, task list, side panel), switches between input
// states and decides who has the mouse. Until those screens land, its frame is
// an empty panel and it keeps only its input state and the mouse.
#include <string>

#include "brodel1/math/vector.h"

#include "platform/engine/panex/panex_types.h"

class CUserCmd;

class CQV_UIController
{
public:
	// The controller's frame under the game layer's root.
	void CreatePanels(panex::PanelHandle parent);
	void DestroyPanels();
	panex::Panel* GetFrame() const { return m_frame; }

	// Level start: the side panel and the task list start empty.
	void ResetSidePanelAndTaskList() {}
	void SwitchInputState(const char* stateName) { m_inputState = stateName ? stateName : ""; }
	const std::string& InputState() const { return m_inputState; }
	// Hides every input-state panel and lets the mouse go.
	void HideInputPanels() { m_hasMouse = false; }
	// Shows the panels the input state allows and takes the mouse.
	void ShowInputPanels() { m_hasMouse = true; }
	bool HasMouse() const { return m_hasMouse; }
	// Hides every window, the controller's own mouse input off.
	void HideWindows() { m_hasMouse = false; }

	// The active input state's share of a command. Until the input states land they
	// turn nothing and move nothing; the mouse's last motion is kept, and the mouse
	// never steers the view.
	void AdjustView(float frameTime) {}
	void AddMoveFromKeys(float frameTime, CUserCmd* cmd, QAngle& viewAngles) {}
	void SetInputContext(float mouseDx, float mouseDy)
	{
		m_mouseDx = mouseDx;
		m_mouseDy = mouseDy;
	}
	float InputContextX() const { return m_mouseDx; }
	float InputContextY() const { return m_mouseDy; }
	bool MouseSteersView() const { return false; }
	void OnMousePressed(int button) {}
	void OnMouseReleased(int button) {}

private:
	panex::Panel* m_frame = nullptr;
	std::string m_inputState;
	bool m_hasMouse = false;
	float m_mouseDx = 0.0f;
	float m_mouseDy = 0.0f;
};

CQV_UIController* GetUIController();
