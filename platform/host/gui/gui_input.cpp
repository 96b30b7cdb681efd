#include "platform/host/gui/gui_input.h"

#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/panex/iclientpanel.h"
#include "platform/host/gui/gui_core.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/gui_tree.h"
#include "platform/host/gui/host_gui.h"

using panex::kNoPanel;
using panex::PanelHandle;

CGuiInput::CGuiInput(CHostGui& gui) : m_gui(gui) {}

void CGuiInput::Post(PanelHandle target, KeyValues* message)
{
	if (target)
		m_gui.Core().PostMessage(target, message, 0.0f);
	else
		message->deleteThis();
}

void CGuiInput::SetFocus(PanelHandle panel)
{
	if (!m_gui.Tree().IsAlive(panel))
		panel = kNoPanel;
	if (panel == m_focus)
		return;
	PanelHandle old = m_focus;
	m_focus = panel;
	CGuiPanelTree& tree = m_gui.Tree();
	if (CGuiPanelRecord* rec = tree.Find(old); rec && rec->client)
		rec->client->InternalFocusChanged(true);
	if (CGuiPanelRecord* rec = tree.Find(panel); rec && rec->client)
		rec->client->InternalFocusChanged(false);
	Post(old, new KeyValues("KillFocus"));
	Post(panel, new KeyValues("SetFocus"));
}

void CGuiInput::GetCursorPos(int& x, int& y)
{
	x = m_cursorX;
	y = m_cursorY;
}

void CGuiInput::SetCursorPos(int x, int y) { InjectCursorPos(x, y); }

bool CGuiInput::IsKeyDown(panex::KeyCode code) { return code >= 0 && code < panex::KEY_COUNT && m_keys.test(code); }

bool CGuiInput::IsMouseDown(panex::MouseCode code)
{
	return code >= 0 && code < panex::MOUSE_COUNT && m_buttons.test(code);
}

bool CGuiInput::WasKeyPressed(panex::KeyCode code)
{
	return code >= 0 && code < panex::KEY_COUNT && m_keysPressed.test(code);
}

bool CGuiInput::WasMousePressed(panex::MouseCode code)
{
	return code >= 0 && code < panex::MOUSE_COUNT && m_buttonsPressed.test(code);
}

bool CGuiInput::WasMouseReleased(panex::MouseCode code)
{
	return code >= 0 && code < panex::MOUSE_COUNT && m_buttonsReleased.test(code);
}

void CGuiInput::SetMouseCapture(PanelHandle panel)
{
	if (!m_gui.Tree().IsAlive(panel))
		panel = kNoPanel;
	if (panel == m_capture)
		return;
	PanelHandle old = m_capture;
	m_capture = panel;
	Post(old, new KeyValues("MouseCaptureLost"));
}

void CGuiInput::SetModalPanel(PanelHandle panel) { m_modal = m_gui.Tree().IsAlive(panel) ? panel : kNoPanel; }

void CGuiInput::SetAppModalSurface(PanelHandle panel) { m_appModal = m_gui.Tree().IsAlive(panel) ? panel : kNoPanel; }

bool CGuiInput::InsideModal(PanelHandle panel)
{
	const PanelHandle gate = Gate();
	return !gate || panel == gate || m_gui.Tree().HasParent(panel, gate);
}

PanelHandle CGuiInput::HitTest()
{
	CGuiPanelTree& tree = m_gui.Tree();
	CGuiSurface& surface = m_gui.Surface();
	if (auto context = m_contexts.find(m_context); context != m_contexts.end())
		return tree.IsAlive(context->second.root)
				   ? tree.IsWithinTraverse(context->second.root, m_cursorX, m_cursorY, false)
				   : kNoPanel;
	PanelHandle hit = kNoPanel;
	for (int i = surface.GetPopupCount() - 1; i >= 0 && !hit; --i)
	{
		PanelHandle popup = surface.GetPopup(i);
		if (tree.IsFullyVisible(popup))
			hit = tree.IsWithinTraverse(popup, m_cursorX, m_cursorY, false);
	}
	if (!hit)
		hit = tree.IsWithinTraverse(surface.GetEmbeddedPanel(), m_cursorX, m_cursorY, false);
	return InsideModal(hit) ? hit : kNoPanel;
}

panex::InputContextHandle CGuiInput::CreateInputContext()
{
	const panex::InputContextHandle context = m_nextContext++;
	m_contexts[context] = InputContext();
	return context;
}

void CGuiInput::DestroyInputContext(panex::InputContextHandle context)
{
	if (context == m_context)
		ActivateInputContext(panex::kDefaultInputContext);
	m_contexts.erase(context);
}

void CGuiInput::AssociatePanelWithInputContext(panex::InputContextHandle context, PanelHandle root)
{
	if (auto found = m_contexts.find(context); found != m_contexts.end())
		found->second.root = root;
}

void CGuiInput::ActivateInputContext(panex::InputContextHandle context)
{
	if (!m_contexts.count(context))
		context = panex::kDefaultInputContext;
	if (context == m_context)
		return;
	InputContext& leaving = m_context == panex::kDefaultInputContext ? m_defaultContext : m_contexts[m_context];
	leaving.cursorX = m_cursorX;
	leaving.cursorY = m_cursorY;
	const InputContext& entering = context == panex::kDefaultInputContext ? m_defaultContext : m_contexts[context];
	m_cursorX = entering.cursorX;
	m_cursorY = entering.cursorY;
	m_context = context;
	UpdateMouseOver();
}

void CGuiInput::UpdateMouseOver()
{
	PanelHandle over = m_capture ? m_capture : HitTest();
	if (over == m_mouseOver)
		return;
	PanelHandle old = m_mouseOver;
	m_mouseOver = over;
	Post(old, new KeyValues("CursorExited"));
	Post(over, new KeyValues("CursorEntered"));
}

PanelHandle CGuiInput::MouseTarget()
{
	UpdateMouseOver();
	return m_capture ? m_capture : m_mouseOver;
}

PanelHandle CGuiInput::KeyTarget()
{
	// Keys meant for a panel outside the modal panel go to the modal panel.
	if (Gate() && !InsideModal(m_focus))
		return Gate();
	return VisibleFocus();
}

PanelHandle CGuiInput::VisibleFocus()
{
	if (!m_focus)
		return kNoPanel;
	// Asked many times a frame (every label, button and frame that paints or thinks asks it),
	// while the focus and the panels' visibility mostly stay as they were.
	CGuiPanelTree& tree = m_gui.Tree();
	if (m_keptFocus != m_focus || m_keptVisibility != tree.VisibilityChanges())
	{
		m_keptFocus = m_focus;
		m_keptVisibility = tree.VisibilityChanges();
		m_keptFocusVisible = tree.IsFullyVisible(m_focus);
	}
	return m_keptFocusVisible ? m_focus : kNoPanel;
}

void CGuiInput::InjectCursorPos(int x, int y)
{
	m_cursorX = x;
	m_cursorY = y;
	Post(MouseTarget(), new KeyValues("CursorMoved", "xpos", x, "ypos", y));
}

void CGuiInput::PostMouse(const char* name, panex::MouseCode code)
{
	PanelHandle target = MouseTarget();
	Post(target, new KeyValues(name, "code", code));
}

void CGuiInput::ReportContextClick(panex::MouseCode code, const char* what)
{
	auto context = m_contexts.find(m_context);
	if (context == m_contexts.end())
		return;
	// Developer 2 watches a panel in the world take a click, as it watches the screen.
	CGuiPanelTree& tree = m_gui.Tree();
	const PanelHandle target = MouseTarget();
	std::string path = tree.IsAlive(context->second.root) ? tree.GetName(context->second.root) : "";
	if (target && target != context->second.root && tree.IsAlive(target))
		path += std::string("/") + tree.GetName(target);
	DevMsg(2, "gui: in-world panel %s: %s button %s at %d %d\n", path.c_str(), code == 0 ? "left" : "right", what,
		   m_cursorX, m_cursorY);
}

void CGuiInput::InjectMousePressed(panex::MouseCode code)
{
	ReportContextClick(code, "pressed");
	if (code >= 0 && code < panex::MOUSE_COUNT)
	{
		m_buttons.set(code);
		m_buttonsPressedNext.set(code);
	}
	PanelHandle target = MouseTarget();
	// A click inside a popup brings it to the front, as it would a window.
	if (PanelHandle popup = m_gui.Tree().PopupOf(target))
		m_gui.Surface().MovePopupToFront(popup);
	Post(target, new KeyValues("MousePressed", "code", code));
}

void CGuiInput::InjectMouseDoublePressed(panex::MouseCode code)
{
	if (code >= 0 && code < panex::MOUSE_COUNT)
		m_buttonsPressedNext.set(code);
	PostMouse("MouseDoublePressed", code);
}

void CGuiInput::InjectMouseReleased(panex::MouseCode code)
{
	ReportContextClick(code, "released");
	if (code >= 0 && code < panex::MOUSE_COUNT)
	{
		m_buttons.reset(code);
		m_buttonsReleasedNext.set(code);
	}
	PostMouse("MouseReleased", code);
}

void CGuiInput::InjectMouseWheeled(int delta) { Post(MouseTarget(), new KeyValues("MouseWheeled", "delta", delta)); }

void CGuiInput::InjectKeyPressed(panex::KeyCode code)
{
	if (code >= 0 && code < panex::KEY_COUNT)
	{
		m_keys.set(code);
		m_keysPressedNext.set(code);
	}
	Post(KeyTarget(), new KeyValues("KeyCodePressed", "code", code));
	InjectKeyCodeTyped(code);
}

void CGuiInput::InjectKeyCodeTyped(panex::KeyCode code)
{
	Post(KeyTarget(), new KeyValues("KeyCodeTyped", "code", code));
}

void CGuiInput::InjectKeyReleased(panex::KeyCode code)
{
	if (code >= 0 && code < panex::KEY_COUNT)
		m_keys.reset(code);
	Post(KeyTarget(), new KeyValues("KeyCodeReleased", "code", code));
}

void CGuiInput::InjectKeyTyped(char16_t unichar)
{
	Post(KeyTarget(), new KeyValues("KeyTyped", "unichar", static_cast<int>(unichar)));
}

void CGuiInput::RunFrame()
{
	m_keysPressed = m_keysPressedNext;
	m_buttonsPressed = m_buttonsPressedNext;
	m_buttonsReleased = m_buttonsReleasedNext;
	m_keysPressedNext.reset();
	m_buttonsPressedNext.reset();
	m_buttonsReleasedNext.reset();
	UpdateMouseOver();
	// Made only for a panel to hear them (most frames nothing holds the key focus).
	if (m_focus)
		Post(m_focus, new KeyValues("KeyFocusTicked"));
	if (m_mouseOver)
		Post(m_mouseOver, new KeyValues("MouseFocusTicked"));
}

void CGuiInput::OnPanelFreed(PanelHandle panel)
{
	if (m_focus == panel)
		m_focus = kNoPanel;
	if (m_mouseOver == panel)
		m_mouseOver = kNoPanel;
	if (m_capture == panel)
		m_capture = kNoPanel;
	if (m_modal == panel)
		m_modal = kNoPanel;
	if (m_appModal == panel)
		m_appModal = kNoPanel;
}
