#pragma once
// The game layer's UI controller: it owns the game's screens (dialogue,
// inventory, computer, score, task list, side panel), switches between input
// states and decides who has the mouse. Until those screens land, its frame is
// an empty panel and it keeps only its input state and the mouse.
#include <string>

#include "platform/engine/panex/panex_types.h"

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

private:
	panex::Panel* m_frame = nullptr;
	std::string m_inputState;
	bool m_hasMouse = false;
};

CQV_UIController* GetUIController();
