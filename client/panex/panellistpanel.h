#pragma once
// PanelListPanel: the owner's own panels stacked vertically, each with an
// optional label panel in a first column, in a container that scrolls by
// pixels under a vertical scroll bar.
#include "brodel1/containers/utlvector.h"
#include "client/panex/panel.h"

namespace panex
{
class EditablePanel;
class ScrollBar;

class PanelListPanel : public Panel
{
	PANEX_DECLARE_CLASS(PanelListPanel, Panel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<PanelListPanel>& map);

	PanelListPanel(Panel* parent, const char* panelName);
	~PanelListPanel() override;

	// Both panels move into the list's container; the answer is the item's ID.
	virtual int AddItem(Panel* labelPanel, Panel* panel);
	virtual int GetItemCount();
	virtual Panel* GetItemLabelPanel(int itemID);
	virtual Panel* GetItemPanel(int itemID);
	// The item's panels are marked for deletion.
	virtual void RemoveItem(int itemID);
	virtual void DeleteAllItems();
	virtual Panel* GetPanelAtRow(int row);
	virtual void OnSliderMoved(int position);

	// Forgets every item but leaves the panels to their owner.
	void RemoveAll();
	void ScrollToTop();
	void SetLabelColumnWidth(int width) { m_iLabelColumnWidth = width; }
	int GetLabelColumnWidth() const { return m_iLabelColumnWidth; }
	Panel* GetSelectedPanel();
	// The old selection hears "PanelSelected" 0, the new one 1.
	void SetSelectedPanel(Panel* panel);
	int ComputeContentHeight();
	void SetItemGap(int gap) { m_iItemGap = gap; }
	ScrollBar* GetScrollBar() { return m_pScrollBar; }
	EditablePanel* GetContainer() { return m_pContainer; }

	void OnSizeChanged(int newWide, int newTall) override;
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void OnMouseWheeled(int delta) override;
	void PerformLayout() override;

private:
	struct PanelListItem_t
	{
		Panel* m_pPanel;
		Panel* m_pLabelPanel;
		bool m_bUsed; // false once removed: the slot waits on the free list
	};
	bool IsValidItem(int itemID) const;

	CUtlVector<PanelListItem_t> m_Items;
	CUtlVector<int> m_FreeItems;
	CUtlVector<int> m_SortedItems;
	ScrollBar* m_pScrollBar;
	EditablePanel* m_pContainer;
	HPanel m_hSelectedPanel;
	int m_iLabelColumnWidth;
	int m_iItemGap;
};
} // namespace panex
