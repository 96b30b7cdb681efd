// BuildGroup: build mode, the layout editor's input, snapping and rulers.
#include <algorithm>
#include <cstdio>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/buildgroup.h"
#include "client/panex/editablepanel.h"
#include "client/panex/label.h"
#include "client/panex/saturate.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
// Does nothing when the state is unchanged, so enabling twice does not activate the dialog again.
// Both switches forget the current panel; enabling then makes the parent panel current through
// ActivateBuildDialog, but only if a dialog could be had.
void BuildGroup::SetEnabled(bool state)
{
	if (state == m_bEnabled)
		return;
	m_bEnabled = state;
	m_hCurrentPanel = kInvalidHPanel;
	if (state)
	{
		ActivateBuildDialog();
		return;
	}
	// The handle is kept after the command, so a dialog that survives closing is shown again on
	// the next enable instead of being requested anew.
	if (Panel* dialog = Resolve(m_hBuildDialog))
		dialog->OnCommand("Close");
	m_pParentPanel->RequestFocus();
}

// Reuses the dialog while its handle still resolves, otherwise asks the context panel for one. The
// request carries this group out in "BuildGroupPtr" and the dialog back in "PanelPtr". If the
// panel declines, nothing becomes current and no message is sent.
void BuildGroup::ActivateBuildDialog()
{
	Panel* dialog = Resolve(m_hBuildDialog);
	if (!dialog)
	{
		KeyValues* request = new KeyValues("BuildDialog");
		request->SetPtr("BuildGroupPtr", this);
		if (m_pContextPanel->RequestInfo(request))
		{
			dialog = static_cast<Panel*>(request->GetPtr("PanelPtr"));
			GetInput()->ReleaseModalPanel();
		}
		// The request goes only after "PanelPtr" has been read out of it.
		request->deleteThis();
		m_hBuildDialog = dialog ? GetCore()->PanelToHPanel(dialog->GetPanelHandle()) : kInvalidHPanel;
	}
	if (!dialog)
		return;
	dialog->SetVisible(true);
	SetCurrentPanel(m_pParentPanel);
	KeyValues* message = new KeyValues("SetActiveControl");
	message->SetPtr("PanelPtr", GetCurrentPanel());
	PostToBuildDialog(message);
}

// Takes over the message: it is posted, or deleted here when no dialog is alive. Callers must not
// use or delete it afterwards.
void BuildGroup::PostToBuildDialog(KeyValues* message)
{
	Panel* dialog = Resolve(m_hBuildDialog);
	if (dialog)
		GetCore()->PostMessage(dialog->GetPanelHandle(), message, 0.0f);
	else
		message->deleteThis();
}

void BuildGroup::DeleteSelectedControls()
{
	// Runs backwards so that removing an entry does not shift those still to be visited. Controls
	// that no layout made are neither deleted nor deselected, while dead handles are dropped.
	for (int i = m_Selection.Count() - 1; i >= 0; --i)
	{
		Panel* panel = Resolve(m_Selection[i]);
		if (panel && !(panel->GetAlignmentFlags() & Panel::kDeletableByLayout))
			continue;
		if (panel)
			panel->DeletePanel();
		m_Selection.Remove(i);
	}
	// Deleting a control can take its children too, so the whole list is swept, not just the
	// selected handles.
	for (int i = m_PanelList.Count() - 1; i >= 0; --i)
		if (!Resolve(m_PanelList[i]))
			m_PanelList.Remove(i);
	SetCurrentPanel(m_pContextPanel);
	m_pContextPanel->InvalidateLayout();
	m_pContextPanel->Repaint();
}

// ---- editor input

void BuildGroup::MousePressed(MouseCode code, Panel* panel)
{
	Panel* dialog = Resolve(m_hBuildDialog);
	if (dialog && panel == dialog)
	{
		PostToBuildDialog(new KeyValues("HideNewControlMenu"));
		return;
	}
	if (!*panel->GetName())
		return;
	IInput* input = GetInput();
	// Without shift a press starts a new selection. This comes before the button checks, so a
	// right click clears the selection as well.
	if (!input->IsKeyDown(KEY_LSHIFT) && !input->IsKeyDown(KEY_RSHIFT))
		m_Selection.RemoveAll();
	if (code == MOUSE_RIGHT)
	{
		PostToBuildDialog(new KeyValues("ShowNewControlMenu"));
		return;
	}
	if (code != MOUSE_LEFT || (m_bShowRulers && IsRulerLabel(panel)))
		return;

	m_bDragging = true;
	PostToBuildDialog(new KeyValues("HideNewControlMenu"));
	input->GetCursorPos(m_iDragStartCursor[0], m_iDragStartCursor[1]);
	input->SetMouseCapture(panel->GetPanelHandle());
	const HPanel pressed = GetCore()->PanelToHPanel(panel->GetPanelHandle());
	if (!m_Selection.HasElement(pressed))
		m_Selection.AddToTail(pressed);
	panel->GetPos(m_iDragStartPosition[0], m_iDragStartPosition[1]);
	m_SelectionOffsetsX.RemoveAll();
	m_SelectionOffsetsY.RemoveAll();
	// The offsets run parallel to m_Selection and are relative to the pressed panel, whose own
	// offset is 0. With the pressed panel at (100, 50) and another at (130, 40), the other gets
	// (30, -10). A dead entry still adds a pair, which keeps the indexes in step.
	for (int i = 0; i < m_Selection.Count(); ++i)
	{
		int x = 0, y = 0;
		if (Panel* selected = Resolve(m_Selection[i]))
			selected->GetPos(x, y);
		m_SelectionOffsetsX.AddToTail(SatAdd(x, -static_cast<long long>(m_iDragStartPosition[0])));
		m_SelectionOffsetsY.AddToTail(SatAdd(y, -static_cast<long long>(m_iDragStartPosition[1])));
	}
	if (panel != GetCurrentPanel())
	{
		SetCurrentPanel(panel);
		KeyValues* message = new KeyValues("SetActiveControl");
		message->SetPtr("PanelPtr", panel);
		PostToBuildDialog(message);
	}
	// Sent on each left press that gets this far, before any movement, even if no drag follows.
	PostToBuildDialog(new KeyValues("StoreUndo"));
	panel->RequestFocus();
}

void BuildGroup::MouseReleased(MouseCode code, Panel* panel)
{
	m_bDragging = false;
	GetInput()->SetMouseCapture(kNoPanel);
}

// Ignores x and y and reads the cursor from the input system, as MousePressed did for the start
// point. Positions are worked out from the start of the drag, not from the last move, so snapping
// errors do not add up. A cursor going from (300, 300) to (305, 302) takes a panel that began at
// (130, 40) to (135, 42) before snapping.
void BuildGroup::CursorMoved(int x, int y, Panel* panel)
{
	if (!m_bDragging)
		return;
	int cursorX, cursorY;
	GetInput()->GetCursorPos(cursorX, cursorY);
	// The second bound matters because the selection can change without the offsets being rebuilt.
	for (int i = 0; i < m_Selection.Count() && i < m_SelectionOffsetsX.Count(); ++i)
	{
		Panel* selected = Resolve(m_Selection[i]);
		if (!selected)
			continue;
		selected->SetPos(Saturate(static_cast<long long>(m_iDragStartPosition[0]) + cursorX - m_iDragStartCursor[0] +
								  m_SelectionOffsetsX[i]),
						 Saturate(static_cast<long long>(m_iDragStartPosition[1]) + cursorY - m_iDragStartCursor[1] +
								  m_SelectionOffsetsY[i]));
		ApplySnap(selected);
	}
	if (Resolve(m_hBuildDialog))
	{
		KeyValues* message = new KeyValues("UpdateControlData");
		message->SetPtr("panel", GetCurrentPanel());
		PostToBuildDialog(message);
		PostToBuildDialog(new KeyValues("EnableSaveButton"));
	}
	panel->Repaint();
	if (PanelHandle parent = panel->GetVParent())
	{
		// The area the panel has left belongs to its parent, which must repaint too. Unlike a
		// posted message, one sent this way is still the sender's to delete.
		KeyValues* repaint = new KeyValues("Repaint");
		GetPanelInterface()->SendMessage(parent, repaint, panel->GetPanelHandle());
		repaint->deleteThis();
	}
}

// Arrow keys move the given panel, not the whole selection, by one grid step; with shift they
// change its size, right and down growing it. The other handled keys only post a request to the
// dialog, which has to do the work.
void BuildGroup::KeyCodeTyped(KeyCode code, Panel* panel)
{
	IInput* input = GetInput();
	const bool shift = input->IsKeyDown(KEY_LSHIFT) || input->IsKeyDown(KEY_RSHIFT);
	const bool control = input->IsKeyDown(KEY_LCONTROL) || input->IsKeyDown(KEY_RCONTROL);
	int dx = 0, dy = 0;
	switch (code)
	{
	case KEY_DELETE:
		PostToBuildDialog(new KeyValues("DeletePanel"));
		break;
	case KEY_UP:
		dy = -m_nSnapY;
		break;
	case KEY_LEFT:
		dx = -m_nSnapX;
		break;
	case KEY_DOWN:
		dy = m_nSnapY;
		break;
	case KEY_RIGHT:
		dx = m_nSnapX;
		break;
	case KEY_C:
	case KEY_V:
	case KEY_Z:
		if (control)
			PostToBuildDialog(new KeyValues(code == KEY_C ? "Copy" : code == KEY_V ? "Paste" : "Undo"));
		break;
	default:
		break;
	}
	if (!dx && !dy)
		return;
	int x, y, wide, tall;
	panel->GetBounds(x, y, wide, tall);
	if (shift)
		panel->SetSize(SatAdd(wide, dx), SatAdd(tall, dy));
	else
		panel->SetPos(SatAdd(x, dx), SatAdd(y, dy));
	ApplySnap(panel);
	panel->Repaint();
	if (PanelHandle parent = panel->GetVParent())
	{
		KeyValues* repaint = new KeyValues("Repaint");
		GetPanelInterface()->SendMessage(parent, repaint, panel->GetPanelHandle());
		repaint->deleteThis();
	}
	if (Resolve(m_hBuildDialog))
	{
		KeyValues* message = new KeyValues("SetActiveControl");
		message->SetPtr("PanelPtr", GetCurrentPanel());
		PostToBuildDialog(message);
		PostToBuildDialog(new KeyValues("PanelMoved"));
	}
}

// ---- snapping

void BuildGroup::SnapToGrid(int gridX, int gridY, int& x, int& y, int& wide, int& tall)
{
	// A step below 1 would divide by zero or flip the grid.
	gridX = std::max(gridX, 1);
	gridY = std::max(gridY, 1);
	x = gridX * (x / gridX);
	y = gridY * (y / gridY);
	// Uses the x snapped above, so the right edge lands on the grid, not the width. With a grid of
	// 8, x 13 and wide 30 become x 8 and wide 8 * (38 / 8) - 8 = 24, putting the edge at 32.
	// Division truncates toward zero, and a narrow panel can end up with width 0.
	wide = Saturate(gridX * ((static_cast<long long>(wide) + x) / gridX) - x);
	tall = Saturate(gridY * ((static_cast<long long>(tall) + y) / gridY) - y);
}

void BuildGroup::ApplySnap(Panel* panel)
{
	int x, y, wide, tall;
	panel->GetBounds(x, y, wide, tall);
	SnapToGrid(m_nSnapX, m_nSnapY, x, y, wide, tall);
	panel->SetBounds(x, y, wide, tall);
}

// ---- rulers

bool BuildGroup::IsRulerLabel(Panel* panel) const
{
	// Unmade rulers resolve to null, so without the test on panel a null argument would count as a
	// ruler.
	for (HPanel ruler : m_hRulers)
		if (panel && Resolve(ruler) == panel)
			return true;
	return false;
}

void BuildGroup::SetRulerLabelsVisible(bool state)
{
	for (HPanel ruler : m_hRulers)
		if (Panel* label = Resolve(ruler))
			label->SetVisible(state);
}

void BuildGroup::ToggleRulerDisplay()
{
	m_bShowRulers = !m_bShowRulers;
	// The labels are made on first use, or again once the first has died, and are hidden rather
	// than deleted when rulers go off.
	if (!Resolve(m_hRulers[0]))
		for (HPanel& ruler : m_hRulers)
		{
			Label* label = new Label(m_pContextPanel, nullptr, "");
			ruler = GetCore()->PanelToHPanel(label->GetPanelHandle());
		}
	SetRulerLabelsVisible(m_bShowRulers);
	m_pContextPanel->Repaint();
}

void BuildGroup::DrawRulers()
{
	if (!m_bShowRulers)
		return;
	Panel* current = GetCurrentPanel();
	if (!current || current == m_pContextPanel)
	{
		SetRulerLabelsVisible(false);
		return;
	}
	SetRulerLabelsVisible(true);
	// The current panel in the context panel's space, in 64 bits: sizes come from layout files.
	int screenX = 0, screenY = 0, contextX = 0, contextY = 0, w, h, cw, ch;
	current->LocalToScreen(screenX, screenY);
	m_pContextPanel->LocalToScreen(contextX, contextY);
	current->GetSize(w, h);
	m_pContextPanel->GetSize(cw, ch);
	const long long x = static_cast<long long>(screenX) - contextX, y = static_cast<long long>(screenY) - contextY;
	const long long wide = w, tall = h, contextWide = cw, contextTall = ch;
	auto fill = [](long long x0, long long y0, long long x1, long long y1)
	{ GetSurface()->FillRect(Saturate(x0), Saturate(y0), Saturate(x1), Saturate(y1)); };

	ISurface* surface = GetSurface();
	surface->PushDrawTarget(m_pContextPanel->GetPanelHandle(), false);
	surface->SetDrawColor(255, 255, 255, 255);
	// Eight one-pixel lines extend the panel's four edges outward to the context panel's borders,
	// leaving the panel itself uncovered.
	fill(0, y, x, y + 1);
	fill(0, y + tall - 1, x, y + tall);
	fill(x + wide, y, contextWide, y + 1);
	fill(x + wide, y + tall - 1, contextWide, y + tall);
	fill(x, 0, x + 1, y);
	fill(x + wide - 1, 0, x + wide, y);
	fill(x, y + tall, x + 1, contextTall);
	fill(x + wide - 1, y + tall, x + wide, contextTall);
	surface->PopDrawTarget(m_pContextPanel->GetPanelHandle());

	const long long right = contextWide - x - wide, bottom = contextTall - y - tall;
	// The order left, top, right, bottom must match the switch below. A 100 by 20 panel at (40,
	// 30) in a 300 by 200 context gives 40, 30, 160 and 150.
	const long long distances[4] = {x, y, right, bottom};
	for (int i = 0; i < 4; ++i)
	{
		Label* label = static_cast<Label*>(Resolve(m_hRulers[i]));
		if (!label)
			continue;
		char text[24];
		snprintf(text, sizeof(text), "%lld", distances[i]);
		label->SetText(text);
		label->SizeToContents();
		int t, u;
		// The qualified call runs Panel's own GetSize even where a derived class overrides it.
		label->Panel::GetSize(t, u);
		long long labelX, labelY;
		// Each label is centred along the gap it measures: with x 40 and a label 20 wide, the left
		// one starts at 20 - 10 = 10. The 3 makes the first three overlap their ruler line by
		// three pixels; the last starts right at the panel's right edge.
		switch (i)
		{
		case 0:
			labelX = x / 2 - t / 2;
			labelY = y - u + 3;
			break;
		case 1:
			labelX = x - t + 3;
			labelY = y / 2 - u / 2;
			break;
		case 2:
			labelX = x + wide + right / 2 - t / 2;
			labelY = y + tall - 3;
			break;
		default:
			labelX = x + wide;
			labelY = y + tall + bottom / 2 - u / 2;
			break;
		}
		label->SetPos(Saturate(labelX), Saturate(labelY));
	}
}
} // namespace panex
