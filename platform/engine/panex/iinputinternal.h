#pragma once
// The engine's side of the GUI library's input, "PANEX_InputInternal001": the
// engine feeds it the events of its devices, and each becomes a message to the
// panel it concerns (the mouse capture, else the panel under the cursor; the
// key focus for keys).
#include "platform/engine/panex/iinput.h"

#define PANEX_INPUTINTERNAL_VERSION "PANEX_InputInternal001"

namespace panex
{
class IInputInternal : public IInput
{
public:
	virtual void InjectCursorPos(int x, int y) = 0;
	virtual void InjectMousePressed(MouseCode code) = 0;
	virtual void InjectMouseDoublePressed(MouseCode code) = 0;
	virtual void InjectMouseReleased(MouseCode code) = 0;
	virtual void InjectMouseWheeled(int delta) = 0;
	// A key going down is pressed and typed; InjectKeyCodeTyped repeats it while held.
	virtual void InjectKeyPressed(KeyCode code) = 0;
	virtual void InjectKeyCodeTyped(KeyCode code) = 0;
	virtual void InjectKeyReleased(KeyCode code) = 0;
	virtual void InjectKeyTyped(char16_t unichar) = 0;

protected:
	~IInputInternal() = default;
};
} // namespace panex
