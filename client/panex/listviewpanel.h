#pragma once
// Icons with text in columns that fill top to bottom, then left to right,
// scrolling sideways by whole columns. Each item is a KeyValues record with a
// "text" and picture indices "image" and "imageSelected" into an image list.
// Several items can be selected with shift and control; the keyboard moves
// through them and a typed letter finds the next item starting with it.
//
// Signals (posted, with "panel" = the list): "ListViewItemSelected" when an
// item joins the selection; "OpenContextMenu" int "itemID" (-1 on empty space)
// on a right click.
#include <cstdint>

#include "brodel1/containers/utllinkedlist.h"
#include "client/panex/label.h"

class ImageList;

namespace panex
{
class ListViewPanel;
class ScrollBar;

// True when the first record goes before the second.
typedef bool (*ListViewSortFunc_t)(KeyValues* data1, KeyValues* data2);

class ListViewItem : public Label
{
	PANEX_DECLARE_CLASS(ListViewItem, Label);

public:
	explicit ListViewItem(ListViewPanel* parent);
	~ListViewItem() override;

	// Keeps a copy; the caller keeps its own.
	void SetData(KeyValues* data);
	KeyValues* GetData() { return m_pData; }
	void SetSelected(bool state) { m_bSelected = state; }
	bool IsSelected() const { return m_bSelected; }
	// The picture at image 0 from the list's image list, by the selection state.
	void UpdateImage();

	// The text image is painted in this colour, which the layout picks by selection and focus.
	Color GetFgColor() override;
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void OnMousePressed(MouseCode code) override;
	void OnMouseDoublePressed(MouseCode code) override;
	void PaintBackground() override;
	void PerformLayout() override;

private:
	// The item, or the panel holding the keyboard focus, lies inside the list.
	bool IsFocusedInList();

	Color m_TextColor;
	Color m_OutOfFocusSelectedTextColor;
	Color m_TextBgColor;
	Color m_SelectedTextColor;
	Color m_SelectedBgColor;
	Color m_OutOfFocusSelectedBgColor;
	KeyValues* m_pData;
	ListViewPanel* m_pListPanel;
	bool m_bSelected;
	Color m_LaidOutTextColor;
};

class ListViewPanel : public Panel
{
	PANEX_DECLARE_CLASS(ListViewPanel, Panel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<ListViewPanel>& map);

	ListViewPanel(Panel* parent, const char* panelName);
	~ListViewPanel() override;

	virtual int AddItem(KeyValues* data, bool scrollToItem, bool sortAfterAdding);
	virtual int GetItemCount();
	virtual KeyValues* GetItemData(int itemID);
	// Owners call it after changing an item's data.
	virtual void RefreshItem(int itemID);
	virtual void RemoveItem(int itemID);
	virtual void DeleteAllItems();
	virtual int GetItemIDAt(int position);
	virtual int GetInvalidItemID() { return -1; }
	virtual bool IsItemIDValid(int itemID);
	virtual void ScrollToItem(int itemID);
	virtual void SetSortFunc(ListViewSortFunc_t func);
	virtual void SortList();
	virtual void SetImageList(ImageList* imageList, bool deleteImageListWhenDone);
	virtual void SetFont(HFont font);
	virtual int GetSelectionCount();
	virtual int GetSelectedItem(int selectionIndex);
	virtual void ClearSelection();
	// An invalid ID does nothing.
	virtual void AddToSelection(int itemID);
	virtual void SetSelectedItem(int itemID);
	virtual void OnSliderMoved();
	virtual int GetRowsPerColumn();

	void OnSizeChanged(int newWide, int newTall) override;
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void OnMousePressed(MouseCode code) override;
	void OnMouseDoublePressed(MouseCode code) override {}
	void OnMouseWheeled(int delta) override;
	void OnKeyCodeTyped(KeyCode code) override;
	void OnKeyTyped(char16_t unichar) override;
	void Paint() override {}
	void PerformLayout() override;

	// For the items.
	ImageList* GetImageList() { return m_pImageList; }
	void OnItemMousePressed(ListViewItem* item, MouseCode code);
	ScrollBar* GetScrollBar() { return m_pScrollBar; }
	int GetRowHeight() const { return m_iRowHeight; }
	// The widest item plus up to 25 pixels.
	int GetItemsMaxWidth();

private:
	int SortedPosition(int itemID);
	void SelectRangeTo(int itemID);
	void MoveToItem(int itemID);
	// The item's look as selected; the selection array is the caller's.
	void SelectItem(int itemID);
	void DeselectItem(int itemID);
	bool IsShiftDown();
	bool IsControlDown();

	ScrollBar* m_pScrollBar;
	CUtlLinkedList<ListViewItem*> m_Items;
	CUtlVector<int> m_SortedItems;
	ListViewSortFunc_t m_pSortFunc;
	int32_t m_iRowHeight;
	HFont m_hFont;
	CUtlVector<int> m_Selection;
	int m_iCurrentItemID;
	int m_iRangeAnchorID;
	bool m_bSortNeeded;
	bool m_bOwnsImageList;
	ImageList* m_pImageList;
};
} // namespace panex
