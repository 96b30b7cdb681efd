#pragma once
// Input state of the engine's GUI library, "PANEX_Input005".
#include "platform/engine/panex/keycode.h"
#include "platform/engine/panex/panex_types.h"

#define PANEX_INPUT_VERSION "PANEX_Input005"

namespace panex
{
class IInput
{
public:
	// The panel with the key focus; changing it tells both panels.
	virtual PanelHandle GetFocus() = 0;
	virtual void SetFocus(PanelHandle panel) = 0;
	// The panel under the cursor (or the capture).
	virtual PanelHandle GetMouseOver() = 0;

	virtual void GetCursorPos(int& x, int& y) = 0;
	virtual void SetCursorPos(int x, int y) = 0;

	virtual bool IsKeyDown(KeyCode code) = 0;
	virtual bool IsMouseDown(MouseCode code) = 0;

	// Every mouse event goes to the capturing panel; a panel that loses the
	// capture hears "MouseCaptureLost".
	virtual void SetMouseCapture(PanelHandle panel) = 0;
	virtual PanelHandle GetMouseCapture() = 0;

	// While set, only this panel's subtree (and popups above it) takes input.
	virtual void SetModalPanel(PanelHandle panel) = 0;
	virtual void ReleaseModalPanel() = 0;
	virtual PanelHandle GetModalPanel() = 0;

	// A cursor shown over every panel while non-zero.
	virtual void SetCursorOverride(HCursor cursor) = 0;
	virtual HCursor GetCursorOverride() = 0;

protected:
	~IInput() = default;
};
} // namespace panex
