// Panel: hit tests, focus, and the input wrappers the engine's input events reach.
#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/buildgroup.h"
#include "client/panex/panel.h"
#include "client/panex/toolkit.h"
#include "client/panex/tooltip.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/isurface.h"
#include "platform/engine/panex/isystem.h"

namespace panex
{
// Finds the panel under a point, passes focus requests up to the parent, and filters raw input
// before the overridable handlers see it. The Internal wrappers check the cursor, the enabled
// flags and build mode, then hand the event to the build group, to this panel's own handler or to
// nobody. The default wheel, key and focus tick handlers forward the event to the parent, so a
// class that overrides none of them stays transparent to it. m_pBuildGroup is used here only after
// IsBuildModeActive() has returned true.
PanelHandle Panel::IsWithinTraverse(int x, int y, bool traversePopups)
{
	// A hidden or mouse-disabled panel takes its whole subtree out of the hit test, popups
	// included.
	if (!IsVisible() || !IsMouseInputEnabled())
		return kNoPanel;
	IPanel* panels = GetPanelInterface();
	const int count = panels->GetChildCount(m_hPanel);
	if (traversePopups)
	{
		// Popups first, then the rest; each from the front (last) child back.
		for (int pass = 0; pass < 2; ++pass)
			if (PanelHandle hit = panels->IsWithinChildren(m_hPanel, count, x, y, true, pass == 0))
				return hit;
		return IsWithin(x, y) ? m_hPanel : kNoPanel;
	}
	// Without popups the panel's clip rectangle bounds its subtree. The popup branch asks the
	// children first, so a popup reaching outside this panel can still be hit.
	if (!IsWithin(x, y))
		return kNoPanel;
	if (PanelHandle hit = panels->IsWithinChildren(m_hPanel, count, x, y, false, false))
		return hit;
	return m_hPanel;
}

void Panel::RequestFocus(int direction) { OnRequestFocus(m_hPanel, kNoPanel); }

bool Panel::RequestFocusPrev(PanelHandle panel)
{
	// This panel's handle tells the parent where to search from; with no parent the result is
	// false.
	PanelHandle parent = GetVParent();
	return parent && GetPanelInterface()->RequestFocusPrev(parent, m_hPanel);
}

bool Panel::RequestFocusNext(PanelHandle panel)
{
	PanelHandle parent = GetVParent();
	return parent && GetPanelInterface()->RequestFocusNext(parent, m_hPanel);
}

void Panel::OnRequestFocus(PanelHandle subFocus, PanelHandle defaultPanel)
{
	KeyValues* message = new KeyValues("OnRequestFocus", "subFocus", static_cast<int>(subFocus), "defaultPanel",
									   static_cast<int>(defaultPanel));
	PanelHandle parent = GetVParent();
	if (parent)
		GetPanelInterface()->SendMessage(parent, message, m_hPanel);
	// The message is freed here after the send, and also when there was no parent to send it to.
	message->deleteThis();
}

void Panel::ForwardToParent(const char* messageName, const char* paramName, int value)
{
	// A null paramName gives a message without a value, as the focus ticks use.
	KeyValues* message = paramName ? new KeyValues(messageName, paramName, value) : new KeyValues(messageName);
	PanelHandle parent = GetVParent();
	// The parent's handler may delete this panel: nothing of it is touched after the send.
	if (parent)
		GetPanelInterface()->SendMessage(parent, message, m_hPanel);
	message->deleteThis();
}

void Panel::OnMouseWheeled(int delta) { ForwardToParent("MouseWheeled", "delta", delta); }
void Panel::OnKeyCodePressed(KeyCode code) { ForwardToParent("KeyCodePressed", "code", code); }
void Panel::OnKeyTyped(char16_t unichar) { ForwardToParent("KeyTyped", "unichar", unichar); }
void Panel::OnKeyCodeReleased(KeyCode code) { ForwardToParent("KeyCodeReleased", "code", code); }
void Panel::OnKeyFocusTicked() { ForwardToParent("KeyFocusTicked"); }
void Panel::OnMouseFocusTicked() { ForwardToParent("OnMouseFocusTicked"); }

void Panel::OnKeyCodeTyped(KeyCode code)
{
	// Tab is not forwarded: it moves the focus through the parent, backwards while either shift
	// key is down.
	if (code != KEY_TAB)
	{
		ForwardToParent("KeyCodeTyped", "code", code);
		return;
	}
	IInput* input = GetInput();
	if (input->IsKeyDown(KEY_LSHIFT) || input->IsKeyDown(KEY_RSHIFT))
		RequestFocusPrev(kNoPanel);
	else
		RequestFocusNext(kNoPanel);
}

void Panel::InternalCursorMoved(int xpos, int ypos)
{
	if (IsCursorNone() || !IsMouseInputEnabled())
		return;
	if (IsBuildModeActive())
	{
		// The build group gets the coordinates as they arrived; only the panel's own handler gets
		// them converted to local ones.
		m_pBuildGroup->CursorMoved(xpos, ypos, this);
		return;
	}
	if (m_pTooltips)
		m_pTooltips->ShowTooltip(this);
	ScreenToLocal(xpos, ypos);
	OnCursorMoved(xpos, ypos);
}

void Panel::InternalCursorEntered()
{
	if (IsCursorNone() || !IsMouseInputEnabled() || IsBuildModeActive())
		return;
	if (m_pTooltips)
	{
		// The delay restarts on entry only; later moves call ShowTooltip without resetting it.
		m_pTooltips->ResetDelay();
		m_pTooltips->ShowTooltip(this);
	}
	OnCursorEntered();
}

void Panel::InternalCursorExited()
{
	if (IsCursorNone() || !IsMouseInputEnabled() || IsBuildModeActive())
		return;
	if (m_pTooltips)
		m_pTooltips->HideTooltip();
	OnCursorExited();
}

// The handler pointers name Panel's virtual methods, so the call through them still reaches a
// derived class's override.
void Panel::RouteMouseButton(int code, void (BuildGroup::*buildMode)(MouseCode, Panel*),
							 void (Panel::*handler)(MouseCode))
{
	if (IsCursorNone() || !IsMouseInputEnabled())
		return;
	if (IsBuildModeActive())
		(m_pBuildGroup->*buildMode)(code, this);
	else
		(this->*handler)(code);
}

void Panel::InternalMousePressed(int code)
{
	RouteMouseButton(code, &BuildGroup::MousePressed, &Panel::OnMousePressed);
}

void Panel::InternalMouseDoublePressed(int code)
{
	RouteMouseButton(code, &BuildGroup::MouseDoublePressed, &Panel::OnMouseDoublePressed);
}

void Panel::InternalMouseReleased(int code)
{
	RouteMouseButton(code, &BuildGroup::MouseReleased, &Panel::OnMouseReleased);
}

void Panel::InternalMouseWheeled(int delta)
{
	// Unlike the buttons, the wheel also reaches a panel whose cursor is none. In build mode it is
	// dropped.
	if (IsBuildModeActive() || !IsMouseInputEnabled())
		return;
	OnMouseWheeled(delta);
}

void Panel::InternalKeyCodePressed(int code)
{
	// With keyboard input disabled the parent gets the key and this panel's override is not
	// called.
	if (IsKeyboardInputEnabled())
		OnKeyCodePressed(code);
	else
		ForwardToParent("KeyCodePressed", "code", code);
}

void Panel::InternalKeyCodeTyped(int code)
{
	if (!IsKeyboardInputEnabled())
		ForwardToParent("KeyCodeTyped", "code", code);
	else if (IsBuildModeActive())
		m_pBuildGroup->KeyCodeTyped(code, this);
	else
		OnKeyCodeTyped(code);
}

void Panel::InternalKeyTyped(int unichar)
{
	// In build mode typed characters are dropped, while typed key codes go to the build group.
	if (!IsKeyboardInputEnabled())
		ForwardToParent("KeyTyped", "unichar", unichar);
	else if (!IsBuildModeActive())
		OnKeyTyped(static_cast<char16_t>(unichar));
}

void Panel::InternalKeyCodeReleased(int code)
{
	if (IsKeyboardInputEnabled())
		OnKeyCodeReleased(code);
	else
		ForwardToParent("KeyCodeReleased", "code", code);
}

void Panel::InternalKeyFocusTicked()
{
	if (!IsBuildModeActive())
		OnKeyFocusTicked();
}

void Panel::InternalMouseFocusTicked()
{
	if (IsBuildModeActive())
	{
		// Rulers are drawn only by a repainting PaintTraverse, so each tick repaints while they
		// are on.
		if (m_pBuildGroup->HasRulersOn())
			PaintTraverse(true, true);
		return;
	}
	UpdateCursor();
	OnMouseFocusTicked();
}

void Panel::UpdateCursor()
{
	IPanel* panels = GetPanelInterface();
	PanelHandle root = GetSurface()->GetEmbeddedPanel();
	// Only a panel that shows on the screen decides the cursor.
	bool rooted = false;
	// The walk continues past the root to the top, so one hidden ancestor anywhere leaves the
	// cursor unchanged.
	for (PanelHandle at = m_hPanel; at; at = panels->GetParent(at))
	{
		if (!panels->IsVisible(at))
			return;
		if (at == root)
			rooted = true;
	}
	if (!rooted)
		return;
	// Later choices win: the panel's own cursor, then the build group's, then a nonzero override
	// from the input system.
	HCursor cursor = GetCursor();
	if (IsBuildModeActive())
		cursor = m_pBuildGroup->GetCursor(this);
	if (HCursor override = GetInput()->GetCursorOverride())
		cursor = override;
	GetSurface()->SetCursor(cursor);
}
} // namespace panex
