/*
 * Stacks rows, each an optional label beside an optional panel, in a container that moves up as a
 * scroll bar's value grows. An item's ID is its slot in m_Items and holds while the item lives;
 * its row is its place in m_SortedItems, and freed slots wait in m_FreeItems for reuse. Changes to
 * the items only invalidate the layout, and PerformLayout later places the bar, the container and
 * the rows together. Scrolling takes the same path: the slider's message asks for a new layout,
 * which reads the bar's value.
 */
#include "client/panex/panellistpanel.h"

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/editablepanel.h"
#include "client/panex/saturate.h"
#include "client/panex/scrollbar.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"

namespace panex
{
void PanelListPanel::DeclareMessages(PanelMessageMapBuilder<PanelListPanel>& map)
{
	map.Add<&PanelListPanel::OnSliderMoved>("ScrollBarSliderMoved", "position");
}

PanelListPanel::PanelListPanel(Panel* parent, const char* panelName)
	: Panel(parent, panelName), m_hSelectedPanel(kInvalidHPanel), m_iLabelColumnWidth(100), m_iItemGap(5)
{
	RegisterPanelClass<PanelListPanel>();
	SetBounds(0, 0, 100, 100);
	m_pScrollBar = new ScrollBar(this, "PanelListPanelVScroll", true);
	m_pScrollBar->SetVisible(false);
	// Without this the bar's ScrollBarSliderMoved message would not reach OnSliderMoved, and the
	// rows would stay put while the slider moves.
	m_pScrollBar->AddActionSignalTarget(this);
	m_pContainer = new EditablePanel(this, "PanelListEmbedded");
	m_pContainer->SetBounds(0, 0, 20, 20);
	// The container covers the list, so it paints neither background nor border and lets the
	// list's own show through.
	m_pContainer->SetPaintBackgroundEnabled(false);
	m_pContainer->SetPaintBorderEnabled(false);
	if (IsProportional() && GetSchemeManager())
		m_iItemGap = GetSchemeManager()->ScaleProportional(m_iItemGap);
}

PanelListPanel::~PanelListPanel() { DeleteAllItems(); }

bool PanelListPanel::IsValidItem(int itemID) const { return m_Items.IsValidIndex(itemID) && m_Items[itemID].m_bUsed; }

// Either panel may be null. Both are moved under the container, so they scroll with it, and from
// then on the list deletes them unless RemoveAll lets go of them first.
int PanelListPanel::AddItem(Panel* labelPanel, Panel* panel)
{
	if (panel)
		panel->SetParent(m_pContainer);
	if (labelPanel)
		labelPanel->SetParent(m_pContainer);
	int itemID;
	if (m_FreeItems.Count())
	{
		// Reuses the slot freed last. With items 0, 1 and 2, removing 1 and adding another gives
		// ID 1 again, but in the last row: the order becomes 0, 2, 1.
		itemID = m_FreeItems.Tail();
		m_FreeItems.Remove(m_FreeItems.Count() - 1);
	}
	else
		itemID = m_Items.AddToTail();
	m_Items[itemID] = {panel, labelPanel, true};
	m_SortedItems.AddToTail(itemID);
	InvalidateLayout();
	return itemID;
}

int PanelListPanel::GetItemCount() { return m_SortedItems.Count(); }

Panel* PanelListPanel::GetItemLabelPanel(int itemID)
{
	return IsValidItem(itemID) ? m_Items[itemID].m_pLabelPanel : nullptr;
}

Panel* PanelListPanel::GetItemPanel(int itemID) { return IsValidItem(itemID) ? m_Items[itemID].m_pPanel : nullptr; }

// The panels are only marked for deletion, so an item can be removed while one of its own panels
// is still handling a message. The ID may be handed out again by a later AddItem, so callers must
// drop it.
void PanelListPanel::RemoveItem(int itemID)
{
	if (!IsValidItem(itemID))
		return;
	PanelListItem_t& item = m_Items[itemID];
	if (item.m_pPanel)
		item.m_pPanel->MarkForDeletion();
	if (item.m_pLabelPanel)
		item.m_pLabelPanel->MarkForDeletion();
	item = {nullptr, nullptr, false};
	m_FreeItems.AddToTail(itemID);
	m_SortedItems.FindAndRemove(itemID);
	InvalidateLayout();
}

// Deletes the panels at once, unlike RemoveItem. Unused slots are skipped; their panels were
// already given up.
void PanelListPanel::DeleteAllItems()
{
	for (int i = 0; i < m_Items.Count(); ++i)
	{
		if (!m_Items[i].m_bUsed)
			continue;
		delete m_Items[i].m_pPanel;
		delete m_Items[i].m_pLabelPanel;
	}
	m_Items.RemoveAll();
	m_FreeItems.RemoveAll();
	m_SortedItems.RemoveAll();
	InvalidateLayout();
}

// Forgets the items without deleting their panels, which stay children of the container.
void PanelListPanel::RemoveAll()
{
	m_Items.RemoveAll();
	m_FreeItems.RemoveAll();
	m_SortedItems.RemoveAll();
	m_pScrollBar->SetValue(0);
	InvalidateLayout();
}

Panel* PanelListPanel::GetPanelAtRow(int row)
{
	return row >= 0 && row < m_SortedItems.Count() ? m_Items[m_SortedItems[row]].m_pPanel : nullptr;
}

void PanelListPanel::OnSliderMoved(int)
{
	InvalidateLayout();
	Repaint();
}

void PanelListPanel::ScrollToTop() { m_pScrollBar->SetValue(0); }

// The selection is kept as a handle and not as a pointer, so a selected panel that has since been
// destroyed gives null here.
Panel* PanelListPanel::GetSelectedPanel()
{
	if (m_hSelectedPanel == kInvalidHPanel)
		return nullptr;
	const PanelHandle handle = GetCore()->HPanelToPanel(m_hSelectedPanel);
	return handle ? GetPanelInterface()->GetPanel(handle, GetControlsModuleName()) : nullptr;
}

void PanelListPanel::SetSelectedPanel(Panel* panel)
{
	Panel* previous = GetSelectedPanel();
	// Null with a handle still set means that the selected panel is gone; that case goes on, so
	// the stale handle is cleared below.
	if (panel == previous && (panel || m_hSelectedPanel == kInvalidHPanel))
		return;
	if (previous)
	{
		KeyValues* message = new KeyValues("PanelSelected");
		message->SetInt("state", 0);
		PostMessage(previous, message);
	}
	if (panel)
	{
		KeyValues* message = new KeyValues("PanelSelected");
		message->SetInt("state", 1);
		PostMessage(panel, message);
		m_hSelectedPanel = GetCore()->PanelToHPanel(panel->GetPanelHandle());
	}
	else
		m_hSelectedPanel = kInvalidHPanel;
}

// One gap above the first row and one after each panel: with a gap of 5 and panels 20 and 30 tall,
// 5 + 25 + 35 = 65. The sum is kept in 64 bits and limited to an int only at the end.
int PanelListPanel::ComputeContentHeight()
{
	long long height = m_iItemGap;
	for (int i = 0; i < m_SortedItems.Count(); ++i)
		if (Panel* panel = m_Items[m_SortedItems[i]].m_pPanel)
			height += static_cast<long long>(panel->GetTall()) + m_iItemGap;
	return Saturate(height);
}

void PanelListPanel::OnSizeChanged(int, int)
{
	// Twice, as a size change may arrive while a layout is running.
	InvalidateLayout();
	InvalidateLayout();
}

void PanelListPanel::ApplySchemeSettings(ISchemeData* scheme)
{
	Panel::ApplySchemeSettings(scheme);
	SetBorder(scheme->GetBorder("ButtonDepressedBorder"));
	SetBgColor(GetSchemeColor("ListPanel.BgColor", GetBgColor(), scheme));
}

void PanelListPanel::OnMouseWheeled(int delta)
{
	// A positive delta lowers the value and so scrolls up, 24 pixels a step: from 100, a delta of
	// 2 gives 52.
	m_pScrollBar->SetValue(SatAdd(m_pScrollBar->GetValue(), -static_cast<long long>(delta) * 24));
}

void PanelListPanel::PerformLayout()
{
	int wide, tall;
	GetSize(wide, tall);
	const int content = ComputeContentHeight();
	const int barWide = m_pScrollBar->GetWide();
	m_pScrollBar->SetVisible(true);
	m_pScrollBar->SetRange(0, content);
	m_pScrollBar->SetRangeWindow(tall);
	m_pScrollBar->SetButtonStep(tall / 4);
	m_pScrollBar->SetBounds(SatAdd(wide, -static_cast<long long>(barWide) - 2), 0, barWide, SatAdd(tall, -2));

	// Read after the range and window are set, so any change they make to the value is taken into
	// account. A value of 30 puts the container at -30, which moves all rows up together.
	const int top = m_pScrollBar->GetValue();
	m_pContainer->SetBounds(1, -top, SatAdd(wide, -static_cast<long long>(barWide) - 2), content);

	long long y = 0, bottom = 0;
	// What remains beside the bar, the label column, the gap and a margin of 12: a list 300 wide
	// with a bar of 20, labels of 100 and a gap of 5 leaves 163.
	const int panelWide = Saturate(static_cast<long long>(wide) - barWide - m_iLabelColumnWidth - m_iItemGap - 12);
	for (int i = 0; i < m_SortedItems.Count(); ++i)
	{
		const PanelListItem_t& item = m_Items[m_SortedItems[i]];
		y += m_iItemGap;
		const int height = item.m_pPanel ? item.m_pPanel->GetTall() : 0;
		bottom += height;
		if (bottom >= top)
		{
			// The label takes its height from the panel beside it, so a row without a panel gives
			// its label a height of 0.
			if (item.m_pLabelPanel)
				item.m_pLabelPanel->SetBounds(0, Saturate(y), m_iLabelColumnWidth, height);
			if (item.m_pPanel)
				item.m_pPanel->SetBounds(SatAdd(m_iLabelColumnWidth, m_iItemGap), Saturate(y), panelWide, height);
		}
		y += height;
	}
}
} // namespace panex
