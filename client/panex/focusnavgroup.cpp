/*
 * Moves keyboard focus among the direct children of one panel by tab position and tracks its
 * default button. A request looks for the next stop with FindTabStop, offers the focus to the
 * enclosing panel through HandOver when there is none, and starts again from the other end if that
 * is refused. MoveFocusTo then focuses the chosen child and settles the current default button,
 * which is the one enter presses. Panels are kept as HPanel values and turned back into handles
 * when read. The depth of running forward requests is shared by all groups.
 */
#include "client/panex/focusnavgroup.h"

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/editablepanel.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
namespace
{
// How many RequestFocusNext calls are running, across all groups.
int g_focusNextDepth = 0;

// Lowers the count on whichever return ends RequestFocusNext. A request counts itself, so the
// outermost one runs at depth 1.
struct DepthGuard
{
	DepthGuard() { ++g_focusNextDepth; }
	~DepthGuard() { --g_focusNextDepth; }
};

HPanel ToHPanel(PanelHandle panel) { return panel ? GetCore()->PanelToHPanel(panel) : kInvalidHPanel; }

PanelHandle ToPanel(HPanel panel) { return panel == kInvalidHPanel ? kNoPanel : GetCore()->HPanelToPanel(panel); }

// Whether the panel says it can act as a dialog's default button.
bool CanBeDefaultButton(PanelHandle panel)
{
	// The panel has to answer the request and also set "result" to 1. The request is owned here
	// and freed after the answer is read.
	KeyValues* request = new KeyValues("CanBeDefaultButton");
	const bool can = GetPanelInterface()->RequestInfo(panel, request) && request->GetInt("result") == 1;
	request->deleteThis();
	return can;
}
} // namespace

FocusNavGroup::FocusNavGroup(EditablePanel* mainPanel)
	: m_hDefaultButton(kInvalidHPanel), m_hCurrentDefaultButton(kInvalidHPanel), m_hCurrentFocus(kInvalidHPanel),
	  m_pMainPanel(mainPanel), m_bTopLevelFocus(false)
{
}

Panel* FocusNavGroup::GetDefaultPanel()
{
	for (int i = 0; i < m_pMainPanel->GetChildCount(); ++i)
		if (Panel* child = m_pMainPanel->GetChild(i); child && child->GetTabPosition() == 1)
			return child;
	return nullptr;
}

PanelHandle FocusNavGroup::GetDefaultButton() { return ToPanel(m_hDefaultButton); }
PanelHandle FocusNavGroup::GetCurrentDefaultButton() { return ToPanel(m_hCurrentDefaultButton); }

Panel* FocusNavGroup::GetCurrentFocus()
{
	PanelHandle focus = ToPanel(m_hCurrentFocus);
	return focus ? GetPanelInterface()->GetPanel(focus, GetControlsModuleName()) : nullptr;
}

Panel* FocusNavGroup::HasHotkey(char16_t key)
{
	for (int i = 0; i < m_pMainPanel->GetChildCount(); ++i)
	{
		Panel* child = m_pMainPanel->GetChild(i);
		Panel* hot = child ? child->HasHotkey(key) : nullptr;
		if (hot && hot->IsVisible() && hot->IsEnabled())
			return hot;
	}
	return nullptr;
}

void FocusNavGroup::SetDefaultButton(PanelHandle panel)
{
	const PanelHandle existing = GetDefaultButton();
	if ((!panel && !existing) || panel == existing)
		return;
	m_hDefaultButton = ToHPanel(panel);
	// A new default button becomes the current one at once, even while another button has the
	// focus.
	SetCurrentDefaultButton(GetDefaultButton(), true);
}

void FocusNavGroup::SetCurrentDefaultButton(PanelHandle panel, bool sendMessage)
{
	const HPanel wanted = ToHPanel(panel);
	// Setting the same button again sends nothing, so buttons hear only real changes.
	if (wanted == m_hCurrentDefaultButton)
		return;
	IPanex* core = GetCore();
	if (sendMessage)
		if (PanelHandle old = GetCurrentDefaultButton())
			core->PostMessage(old, new KeyValues("SetAsCurrentDefaultButton", "state", 0), 0.0f);
	m_hCurrentDefaultButton = wanted;
	if (sendMessage)
		if (PanelHandle now = GetCurrentDefaultButton())
			core->PostMessage(now, new KeyValues("SetAsCurrentDefaultButton", "state", 1), 0.0f);
}

// A defaultPanel that is given is taken as it is. Otherwise the focused panel is used if it can be
// a default button, then the dialog's default button, and with neither the current default is
// cleared.
PanelHandle FocusNavGroup::SetCurrentFocus(PanelHandle focus, PanelHandle defaultPanel)
{
	m_hCurrentFocus = ToHPanel(focus);
	if (!defaultPanel)
	{
		if (focus && CanBeDefaultButton(focus))
			defaultPanel = focus;
		else if (PanelHandle button = GetDefaultButton())
			defaultPanel = button;
	}
	SetCurrentDefaultButton(defaultPanel, true);
	return defaultPanel;
}

// With stops at 1, 4 and 7 and wanted 3, direction +1 gives 4 and -1 gives 1. Position 0 keeps a
// child out of the tab order, and of children sharing a position the first one wins.
Panel* FocusNavGroup::FindTabStop(long long wanted, int direction)
{
	Panel* best = nullptr;
	int bestPosition = 0;
	for (int i = 0; i < m_pMainPanel->GetChildCount(); ++i)
	{
		Panel* child = m_pMainPanel->GetChild(i);
		if (!child || !child->IsVisible() || !child->IsEnabled())
			continue;
		const int position = child->GetTabPosition();
		if (position == 0)
			continue;
		if (position == wanted)
			return child;
		const bool beyond = direction > 0 ? position > wanted : position < wanted;
		const bool nearer = direction > 0 ? position < bestPosition : position > bestPosition;
		if (beyond && (!best || nearer))
		{
			best = child;
			bestPosition = position;
		}
	}
	return best;
}

bool FocusNavGroup::HandOver(bool forward)
{
	// A top-level group keeps the focus to itself, and the screen's root is not a dialog that
	// could take it.
	if (m_bTopLevelFocus)
		return false;
	const PanelHandle parent = m_pMainPanel->GetVParent();
	if (!parent || parent == GetSurface()->GetEmbeddedPanel())
		return false;
	if (forward && g_focusNextDepth >= kMaxHandOverDepth)
		return false;
	IPanel* panels = GetPanelInterface();
	const PanelHandle self = m_pMainPanel->GetPanelHandle();
	if (!(forward ? panels->RequestFocusNext(parent, self) : panels->RequestFocusPrev(parent, self)))
		return false;
	// The focus has left this dialog, so its button must stop looking like the one enter presses.
	SetCurrentDefaultButton(kNoPanel, true);
	return true;
}

void FocusNavGroup::MoveFocusTo(Panel* chosen, int direction)
{
	const PanelHandle handle = chosen->GetPanelHandle();
	m_hCurrentFocus = ToHPanel(handle);
	chosen->RequestFocus(direction);
	if (CanBeDefaultButton(handle))
		SetCurrentDefaultButton(handle, true);
	else if (PanelHandle button = GetDefaultButton())
		SetCurrentDefaultButton(button, true);
	else
	{
		// No button here can take enter, so the enclosing panel is asked to find one.
		SetCurrentDefaultButton(kNoPanel, true);
		if (PanelHandle parent = m_pMainPanel->GetVParent())
			m_pMainPanel->PostMessage(parent, new KeyValues("FindDefaultButton"));
	}
}

bool FocusNavGroup::RequestFocusNext(PanelHandle panel)
{
	DepthGuard depth;
	m_hCurrentFocus = kInvalidHPanel;
	// Without a panel the search starts at position 1. The wide type lets 2147483647 + 1 be
	// searched for without overflow.
	const long long from = panel ? GetPanelInterface()->GetTabPosition(panel) : 0;
	Panel* chosen = FindTabStop(from + 1, 1);
	if (!chosen)
	{
		if (HandOver(true))
			return true;
		// Round again from the lowest tab position.
		chosen = FindTabStop(1, 1);
		if (!chosen)
			return false;
	}
	MoveFocusTo(chosen, 1);
	return true;
}

bool FocusNavGroup::RequestFocusPrev(PanelHandle panel)
{
	if (!panel)
		return false;
	m_hCurrentFocus = kInvalidHPanel;
	const long long from = GetPanelInterface()->GetTabPosition(panel);
	// From position 1 nothing lower is searched; the request goes straight to handing over or
	// wrapping.
	Panel* chosen = from - 1 > 0 ? FindTabStop(from - 1, -1) : nullptr;
	if (!chosen)
	{
		if (HandOver(false))
			return true;
		// Round again from the highest tab position.
		chosen = FindTabStop(9999999 - 1, -1);
		if (!chosen)
			return false;
	}
	MoveFocusTo(chosen, -1);
	return true;
}
} // namespace panex
