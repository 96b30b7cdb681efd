#pragma once
// A vertical list of rows grouped into sections, as the scoreboard shows its
// players: each section has a header row with its column titles and a sort
// function; each item shows a KeyValues record in the section's columns, as
// text or as a picture from an image list. One item can be selected; the list
// scrolls by pixels; an owner can lay its own panel over one cell to edit it.
//
// Signals (posted, with "panel" = the list): "ItemSelected" int "itemID" (-1
// when the selection became empty), "ItemLeftClick", "ItemContextMenu" (with
// pointer "SubPanel" = the item's row), "ItemDoubleLeftClick". While a cell is
// edited, "MouseWheeled" and "KeyCodeTyped" go to the parent at once instead.
#include <cstdint>

#include "brodel1/containers/utllinkedlist.h"
#include "client/panex/label.h"

class ImageList;

namespace panex
{
class ScrollBar;
class SectionedListPanel;
class TextImage;

// True when item 1 is shown before item 2.
typedef bool (*ItemSortFunc_t)(SectionedListPanel* list, int itemID1, int itemID2);

// Column flags.
enum
{
	COLUMN_HIDDEN_TITLE = 0x01, // the header shows no title
	COLUMN_IMAGE = 0x02,        // the item's int under the column name is an image list index
	COLUMN_BRIGHT = 0x04,       // the bright text colour
	COLUMN_CENTER = 0x08,       // placed by half its content width
	COLUMN_RIGHT = 0x10,        // against the column's right edge
};

// One section's header row: its titles as text images, a divider line under them.
class CSectionHeader : public Label
{
	PANEX_DECLARE_CLASS(CSectionHeader, Label);

public:
	CSectionHeader(SectionedListPanel* parent, const char* name, int sectionID);
	CSectionHeader(SectionedListPanel* parent, const char16_t* name, int sectionID);
	~CSectionHeader() override;

	void SetColor(Color color);
	Color GetDividerColor() const { return m_SectionDividerColor; }

	void ApplySchemeSettings(ISchemeData* scheme) override;
	void Paint() override;
	void PerformLayout() override;

private:
	void Init();
	void DeleteTitles();

	int m_iSectionID;
	Color m_SectionDividerColor;
	SectionedListPanel* m_pListPanel;
	CUtlVector<TextImage*> m_Titles;
};

// One item's row.
class CItemButton : public Label
{
	PANEX_DECLARE_CLASS(CItemButton, Label);

public:
	CItemButton(SectionedListPanel* parent, int itemID);
	~CItemButton() override;

	virtual void SetOverrideColors(bool state) { m_bOverrideColors = state; }

	void SetID(int itemID) { m_iID = itemID; }
	int GetID() const { return m_iID; }
	// A new section drops the row's cells, so the next layout rebuilds them.
	void SetSectionID(int sectionID);
	int GetSectionID() const { return m_iSectionID; }
	// Keeps a copy; the caller keeps its own.
	void SetData(KeyValues* data);
	KeyValues* GetData() { return m_pData; }
	void SetSelected(bool state) { m_bSelected = state; }
	bool IsSelected() const { return m_bSelected; }
	// The row as it was made: not selected, no section, no cells.
	void Reset();

	void ApplySchemeSettings(ISchemeData* scheme) override;
	void PerformLayout() override;
	void PaintBackground() override;
	void OnMousePressed(MouseCode code) override;
	void OnMouseDoublePressed(MouseCode code) override;
	void OnSetFocus() override;
	void OnKillFocus() override;

private:
	void DeleteCells();
	// The row, or the panel holding the keyboard focus, lies inside the list.
	bool IsFocusedInList();

	SectionedListPanel* m_pListPanel;
	int m_iID;
	int m_iSectionID;
	KeyValues* m_pData;
	Color m_TextColor;
	Color m_BrightTextColor;
	Color m_SelectedTextColor;
	Color m_OutOfFocusSelectedTextColor;
	Color m_SelectedBgColor;
	Color m_OutOfFocusSelectedBgColor;
	CUtlVector<TextImage*> m_TextImages;
	bool m_bSelected;
	bool m_bOverrideColors;
};

class SectionedListPanel : public Panel
{
	PANEX_DECLARE_CLASS(SectionedListPanel, Panel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<SectionedListPanel>& map);

	SectionedListPanel(Panel* parent, const char* panelName);
	~SectionedListPanel() override;

	virtual void AddSection(int sectionID, const char16_t* name, ItemSortFunc_t sortFunc = nullptr);
	virtual void AddSection(int sectionID, const char* name, ItemSortFunc_t sortFunc = nullptr);
	virtual void RemoveAllSections();
	// By position among the sections, not by ID.
	virtual void SetSectionColor(int index, Color color);
	virtual void SetSectionAlwaysVisible(int index, bool state);
	virtual bool AddSectionColumn(int sectionID, const char* columnName, const char16_t* columnText, int flags,
								  int width);
	// The text is a localisation token when one of that name is known.
	virtual bool AddSectionColumn(int sectionID, const char* columnName, const char* columnText, int flags, int width);
	virtual bool SetSectionColumnText(int sectionID, const char* columnName, const char16_t* columnText);
	virtual int AddItem(int sectionID, KeyValues* data);
	virtual bool ModifyItem(int itemID, int sectionID, KeyValues* data);
	virtual bool RemoveItem(int itemID);
	virtual void RemoveAll() { DeleteAllItems(); }
	// Rows are hidden and kept for the next items; every ID becomes invalid.
	virtual void DeleteAllItems();
	virtual void SetItemColor(int itemID, Color color);
	virtual int GetSectionColumnCount(int sectionID);
	virtual const char* GetSectionColumnName(int sectionID, int column);
	virtual const char16_t* GetSectionColumnText(int sectionID, int column);
	virtual int GetSectionColumnFlags(int sectionID, int column);
	virtual int GetSectionColumnWidth(int sectionID, int column);
	virtual int GetSelectedItem();
	virtual void SetSelectedItem(int itemID);
	virtual KeyValues* GetItemData(int itemID);
	virtual int GetItemSection(int itemID);
	virtual void RefreshItem(int itemID);
	virtual bool IsItemIDValid(int itemID);
	virtual int GetItemIDLimit();
	virtual int GetItemCount();
	virtual int GetItemIDAt(int row);
	virtual bool GetCellBounds(int itemID, int column, int& x, int& y, int& wide, int& tall);
	virtual void BeginCellEdit(int itemID, int column, Panel* editPanel);
	virtual void EndCellEdit();
	virtual bool IsEditingCell();
	virtual void SetVerticalScrollbar(bool state) { m_bScrollBarAllowed = state; }
	virtual void GetContentSize(int& wide, int& tall);
	// Not owned; the boolean is accepted for the callers' sake and means nothing.
	virtual void SetImageList(ImageList* imageList, bool deleteImageListWhenDone);
	// An invalid ID does nothing.
	virtual void ScrollToItem(int itemID);
	virtual void OnSliderMoved();

	void OnSizeChanged(int newWide, int newTall) override;
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void ApplySettings(KeyValues* inResourceData) override;
	void OnSetFocus() override;
	void OnMousePressed(MouseCode code) override;
	void OnMouseWheeled(int delta) override;
	void OnKeyCodeTyped(KeyCode code) override;
	void PerformLayout() override;
	void SetProportional(bool state) override;

	// For the rows.
	ImageList* GetImageList() { return m_pImageList; }
	void SetSelectedButton(CItemButton* item);
	int GetHeaderHeight();
	int GetLineSpacing() const { return m_iLineSpacing; }
	int GetContentHeight() const { return m_iContentHeight; }
	ScrollBar* GetScrollBar() { return m_pScrollBar; }

private:
	struct ListColumn_t
	{
		char m_szColumnName[32];
		char16_t m_wszColumnText[64];
		int m_iColumnFlags;
		int m_iWidth;
	};
	struct ListSection_t
	{
		int m_iID;
		bool m_bAlwaysVisible;
		CSectionHeader* m_pHeader;
		CUtlVector<ListColumn_t> m_Columns;
		ItemSortFunc_t m_pSortFunc;
	};

	ListSection_t* FindSection(int sectionID);
	ListColumn_t* FindColumn(int sectionID, int column);
	void AppendSection(int sectionID, CSectionHeader* header, ItemSortFunc_t sortFunc);
	CItemButton* TakeItemButton(int itemID);
	void SortItems();
	void LayoutRows();
	CItemButton* SelectedButton();
	int SortedPosition(CItemButton* item);
	// Forwards an event to the parent at once, while a cell is edited.
	void SendToParent(KeyValues* message);

	HPanel m_hSelectedItem;
	CUtlVector<ListSection_t*> m_Sections;
	CUtlLinkedList<CItemButton*> m_Items;
	CUtlLinkedList<CItemButton*> m_FreeItems;
	CUtlVector<CItemButton*> m_SortedItems;
	HPanel m_hEditPanel;
	int32_t m_iEditItemID;
	int32_t m_iEditColumn;
	int32_t m_iContentHeight;
	int32_t m_iLineSpacing;
	ScrollBar* m_pScrollBar;
	ImageList* m_pImageList;
	bool m_bSortNeeded;
	bool m_bScrollBarAllowed;
};
} // namespace panex
