// The list view: items in columns, sorting, layout, selection by mouse and keys.
#include "client/panex/listviewpanel.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/image.h"
#include "client/panex/imagelist.h"
#include "client/panex/listutil.h"
#include "client/panex/scrollbar.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
namespace
{
// Shows items as labels in columns filled from top to bottom, with sorting, selection, scrolling
// and keyboard travel. An item's ID is its index in m_Items; m_SortedItems holds the IDs in
// display order and m_Selection the selected ones, so code that adds or removes items has to keep
// the three in step. Mouse and key handlers work out an ID and pass it to the selection methods,
// which also update the item's own flag. New positions appear on screen once PerformLayout has
// run, and it takes the first visible column from the scroll bar's value.
constexpr int kDefaultRowHeight = 20;
constexpr int kTextOffset = 5;
// Besides keeping columns usable, this keeps the divisor in PerformLayout above zero.
constexpr int kMinColumnWidth = 24;
constexpr HCursor kHandCursor = 15;

// A missing text sorts as an empty one. Texts that differ only in case compare as equal, and
// SortList then leaves them in their order in m_Items.
bool CompareText(KeyValues* data1, KeyValues* data2)
{
	return strcasecmp(data1->GetString("text", ""), data2->GetString("text", "")) < 0;
}
} // namespace

// ---- the item

ListViewItem::ListViewItem(ListViewPanel* parent)
	: Label(parent, nullptr, ""), m_TextColor(0, 0, 0, 0), m_OutOfFocusSelectedTextColor(0, 0, 0, 0),
	  m_TextBgColor(0, 0, 0, 0), m_SelectedTextColor(0, 0, 0, 0), m_SelectedBgColor(0, 0, 0, 0),
	  m_OutOfFocusSelectedBgColor(0, 0, 0, 0), m_pData(nullptr), m_pListPanel(parent), m_bSelected(false)
{
	RegisterPanelClass<ListViewItem>();
	SetPaintBackgroundEnabled(true);
	SetCursor(kHandCursor);
	// Image 0 is the picture, image 1 the text.
	SetTextImageIndex(1);
	// The offset belongs to slot 1, so it is set after the text has moved there. It leaves a gap
	// between picture and text.
	SetImagePreOffset(1, kTextOffset);
}

ListViewItem::~ListViewItem()
{
	if (m_pData)
		m_pData->deleteThis();
}

// The item keeps its own copy, so the caller's record stays the caller's. Null becomes an empty
// record, which is why GetData can be used without a check once this has run.
void ListViewItem::SetData(KeyValues* data)
{
	if (m_pData)
		m_pData->deleteThis();
	// Sorting and type-to-find read every item's record.
	m_pData = data ? data->MakeCopy() : new KeyValues("data");
}

// A selected item uses "imageSelected" and falls back to "image" when that is missing or 0. With
// imageSelected 3 and image 2 it shows 3 while selected and 2 otherwise.
void ListViewItem::UpdateImage()
{
	ImageList* images = m_pListPanel->GetImageList();
	if (!images || !m_pData)
		return;
	int index = m_bSelected ? m_pData->GetInt("imageSelected", 0) : 0;
	if (index == 0)
		index = m_pData->GetInt("image", 0);
	// An index the list lacks shows entry 1, or the blank entry when that is all there is.
	if (!images->IsValidIndex(index))
		index = images->IsValidIndex(1) ? 1 : 0;
	SetImageAtIndex(0, images->GetImage(index), 0);
	// Pictures can differ in width, and the list derives its column width from the items' widths.
	SizeToContents();
	InvalidateLayout();
}

bool ListViewItem::IsFocusedInList() { return IsFocusInList(GetPanelHandle(), m_pListPanel->GetPanelHandle()); }

// The selected colour is the one fixed by the last PerformLayout, so a change of focus reaches the
// text only with the next layout.
Color ListViewItem::GetFgColor() { return m_bSelected ? m_LaidOutTextColor : Label::GetFgColor(); }

// The base class runs first so that the list's colours set here replace the plain label's.
void ListViewItem::ApplySchemeSettings(ISchemeData* scheme)
{
	Label::ApplySchemeSettings(scheme);
	m_TextColor = GetSchemeColor("ListPanel.TextColor", scheme);
	SetFgColor(m_TextColor);
	m_SelectedTextColor = GetSchemeColor("ListPanel.SelectedTextColor", scheme);
	m_OutOfFocusSelectedTextColor = m_SelectedTextColor;
	const Color background = GetSchemeColor("ListPanel.BgColor", scheme);
	// The list's background is passed as the default for a scheme without a text background of its
	// own.
	m_TextBgColor = GetSchemeColor("ListPanel.TextBgColor", background, scheme);
	SetBgColor(m_TextBgColor);
	m_SelectedBgColor = GetSchemeColor("ListPanel.SelectedBgColor", scheme);
	m_OutOfFocusSelectedBgColor = GetSchemeColor("ListPanel.SelectedOutOfFocusBgColor", scheme);
	UpdateImage();
}

// Selection depends on the other items and on the modifier keys, so the list decides what a press
// means.
void ListViewItem::OnMousePressed(MouseCode code) { m_pListPanel->OnItemMousePressed(this, code); }

// Enter is not one of the keys the list handles itself, so a double click ends in
// Panel::OnKeyCodeTyped, as a typed Enter does.
void ListViewItem::OnMouseDoublePressed(MouseCode code)
{
	if (code == MOUSE_LEFT)
		m_pListPanel->OnKeyCodeTyped(KEY_ENTER);
}

void ListViewItem::PerformLayout()
{
	const bool focused = IsFocusedInList();
	// This has to be set before GetFgColor is called below, because a selected item returns
	// exactly this value.
	m_LaidOutTextColor = focused ? m_SelectedTextColor : m_OutOfFocusSelectedTextColor;
	if (TextImage* text = GetTextImage())
		text->SetColor(GetFgColor());
	Label::PerformLayout();
	Repaint();
}

void ListViewItem::PaintBackground()
{
	ISurface* surface = GetSurface();
	if (m_bSelected)
		surface->SetDrawColor(IsFocusedInList() ? m_SelectedBgColor : m_OutOfFocusSelectedBgColor);
	else
		surface->SetDrawColor(GetBgColor());
	int wide, tall;
	GetPaintSize(wide, tall);
	surface->FillRect(0, 0, wide, tall);
}

// ---- the list

void ListViewPanel::DeclareMessages(PanelMessageMapBuilder<ListViewPanel>& map)
{
	map.Add<&ListViewPanel::OnSliderMoved>("ScrollBarSliderMoved");
}

// -1 as current item or range anchor means that there is none.
ListViewPanel::ListViewPanel(Panel* parent, const char* panelName)
	: Panel(parent, panelName), m_pScrollBar(nullptr), m_pSortFunc(&CompareText), m_iRowHeight(kDefaultRowHeight),
	  m_hFont(kInvalidFont), m_iCurrentItemID(-1), m_iRangeAnchorID(-1), m_bSortNeeded(false), m_bOwnsImageList(false),
	  m_pImageList(nullptr)
{
	RegisterPanelClass<ListViewPanel>();
	m_pScrollBar = new ScrollBar(this, "HorizScrollBar", false);
	m_pScrollBar->SetVisible(false);
	// Without this the bar's slider messages would not reach OnSliderMoved, and dragging would not
	// move the items.
	m_pScrollBar->AddActionSignalTarget(this);
}

ListViewPanel::~ListViewPanel()
{
	// The items are deleted directly here, while RemoveItem and DeleteAllItems only mark them. The
	// image list is deleted only if ownership was handed over.
	for (auto i = m_Items.Head(); i != m_Items.InvalidIndex(); i = m_Items.Next(i))
		delete m_Items[i];
	m_Items.RemoveAll();
	delete m_pScrollBar;
	if (m_bOwnsImageList)
		delete m_pImageList;
}

// ---- items

bool ListViewPanel::IsItemIDValid(int itemID) { return IsLiveItemID(m_Items, itemID); }

// Returns the item's ID, which is not its display position. The new item stands last in display
// order until a sort, and a requested sort waits for the next layout.
int ListViewPanel::AddItem(KeyValues* data, bool scrollToItem, bool sortAfterAdding)
{
	ListViewItem* item = new ListViewItem(this);
	item->MarkSurfacePanel();
	item->SetData(data);
	if (m_hFont != kInvalidFont)
		item->SetFont(m_hFont);
	// A full list is fatal: "CUtlLinkedList overflow!".
	const int itemID = m_Items.AddToTail(item);
	// RefreshItem ignores unknown IDs, so it can run only after the item is in m_Items. The font
	// is set earlier because the text is measured here.
	RefreshItem(itemID);
	m_SortedItems.AddToTail(itemID);
	if (sortAfterAdding)
		m_bSortNeeded = true;
	InvalidateLayout();
	if (scrollToItem)
		ScrollToItem(itemID);
	return itemID;
}

int ListViewPanel::GetItemCount() { return m_Items.Count(); }

// The record still belongs to the item. After changing it, call RefreshItem to bring the label up
// to date.
KeyValues* ListViewPanel::GetItemData(int itemID)
{
	return IsItemIDValid(itemID) ? m_Items[itemID]->GetData() : nullptr;
}

void ListViewPanel::RefreshItem(int itemID)
{
	if (!IsItemIDValid(itemID))
		return;
	ListViewItem* item = m_Items[itemID];
	KeyValues* data = item->GetData();
	item->SetText(data ? data->GetString("text", "") : "");
	item->SetTextImageIndex(1);
	item->SetImagePreOffset(1, kTextOffset);
	if (TextImage* text = item->GetTextImage())
	{
		int wide, tall;
		text->GetContentSize(wide, tall);
		// The text image gets its new size first; otherwise SizeToContents below would measure the
		// item with the old one.
		text->SetSize(wide, tall);
	}
	item->UpdateImage();
	item->SizeToContents();
	item->InvalidateLayout();
}

void ListViewPanel::RemoveItem(int itemID)
{
	if (!IsItemIDValid(itemID))
		return;
	// Marking instead of deleting lets an item be removed while one of its own handlers is still
	// running. It has to happen before Remove, after which the ID no longer leads to the item.
	m_Items[itemID]->MarkForDeletion();
	m_Items.Remove(itemID);
	m_SortedItems.FindAndRemove(itemID);
	m_Selection.FindAndRemove(itemID);
	InvalidateLayout();
}

void ListViewPanel::DeleteAllItems()
{
	for (auto i = m_Items.Head(); i != m_Items.InvalidIndex(); i = m_Items.Next(i))
		m_Items[i]->MarkForDeletion();
	m_Items.RemoveAll();
	m_SortedItems.RemoveAll();
	m_Selection.RemoveAll();
}

// Turns a display position into an item ID, or -1 when the position is out of range.
int ListViewPanel::GetItemIDAt(int position)
{
	return position >= 0 && position < m_SortedItems.Count() ? m_SortedItems[position] : -1;
}

// Null is ignored and the previous function stays. The order changes at once, the places on screen
// with the next layout.
void ListViewPanel::SetSortFunc(ListViewSortFunc_t func)
{
	if (!func)
		return;
	m_pSortFunc = func;
	SortList();
}

// Rebuilds the display order by insertion: each item goes before the first one it sorts ahead of,
// or to the end. With the texts b, a, B the order grows from b to a b to a b B. The cost grows
// with the square of the item count.
void ListViewPanel::SortList()
{
	m_SortedItems.RemoveAll();
	for (auto i = m_Items.Head(); i != m_Items.InvalidIndex(); i = m_Items.Next(i))
	{
		int at = m_SortedItems.Count();
		if (m_pSortFunc)
			for (int p = 0; p < m_SortedItems.Count(); ++p)
				if (m_pSortFunc(m_Items[i]->GetData(), m_Items[m_SortedItems[p]]->GetData()))
				{
					at = p;
					break;
				}
		m_SortedItems.InsertBefore(at, static_cast<int>(i));
	}
}

void ListViewPanel::SetImageList(ImageList* imageList, bool deleteImageListWhenDone)
{
	// Passing the current list again must not delete it; such a call changes only who owns it.
	if (m_pImageList && m_bOwnsImageList && m_pImageList != imageList)
		delete m_pImageList;
	// Set before the loop, because UpdateImage asks the list for its current images.
	m_pImageList = imageList;
	m_bOwnsImageList = deleteImageListWhenDone;
	for (auto i = m_Items.Head(); i != m_Items.InvalidIndex(); i = m_Items.Next(i))
		m_Items[i]->UpdateImage();
}

void ListViewPanel::SetFont(HFont font)
{
	if (font == kInvalidFont)
		return;
	m_hFont = font;
	// One pixel separates the rows: a font 16 tall gives rows of 17.
	m_iRowHeight = GetSurface()->GetFontTall(font) + 1;
	for (auto i = m_Items.Head(); i != m_Items.InvalidIndex(); i = m_Items.Next(i))
	{
		ListViewItem* item = m_Items[i];
		item->SetFont(font);
		if (TextImage* text = item->GetTextImage())
		{
			int wide, tall;
			text->GetContentSize(wide, tall);
			text->SetSize(wide, tall);
		}
		item->SizeToContents();
	}
}

// ---- selection

int ListViewPanel::GetSelectionCount() { return m_Selection.Count(); }

int ListViewPanel::GetSelectedItem(int selectionIndex)
{
	return selectionIndex >= 0 && selectionIndex < m_Selection.Count() ? m_Selection[selectionIndex] : -1;
}

// Changes only the item, not m_Selection, which the callers maintain. The ID must be valid, since
// it is not checked here.
void ListViewPanel::DeselectItem(int itemID)
{
	ListViewItem* item = m_Items[itemID];
	item->SetSelected(false);
	item->UpdateImage();
	item->InvalidateLayout();
	item->Repaint();
}

// The counterpart of DeselectItem, under the same conditions. An item already selected is left as
// it is and does not take the focus again.
void ListViewPanel::SelectItem(int itemID)
{
	ListViewItem* item = m_Items[itemID];
	if (item->IsSelected())
		return;
	item->SetSelected(true);
	// The focused row receives the keys, and IsFocusedInList then picks the in-focus colours.
	item->RequestFocus();
	item->UpdateImage();
	item->InvalidateLayout();
	item->Repaint();
}

void ListViewPanel::ClearSelection()
{
	for (int i = 0; i < m_Selection.Count(); ++i)
		if (IsItemIDValid(m_Selection[i]))
			DeselectItem(m_Selection[i]);
	m_Selection.RemoveAll();
}

// Invalid and already selected IDs do nothing, so no signal goes out for them. The item becomes
// the anchor from which a later Shift selection extends.
void ListViewPanel::AddToSelection(int itemID)
{
	if (!IsItemIDValid(itemID) || m_Selection.Find(itemID) >= 0)
		return;
	m_Selection.AddToTail(itemID);
	SelectItem(itemID);
	m_iCurrentItemID = itemID;
	m_iRangeAnchorID = itemID;
	// Posted last, when the selection already includes the new item.
	PostActionSignal(new KeyValues("ListViewItemSelected"));
}

// An invalid ID such as -1 just clears the selection and sends no signal.
void ListViewPanel::SetSelectedItem(int itemID)
{
	ClearSelection();
	AddToSelection(itemID);
}

int ListViewPanel::SortedPosition(int itemID)
{
	for (int p = 0; p < m_SortedItems.Count(); ++p)
		if (m_SortedItems[p] == itemID)
			return p;
	return -1;
}

// Selects everything between the anchor and the item in display order, whichever comes first. With
// the order 7, 3, 5, 9, the anchor 9 and the item 3, first is 1 and last is 3, so 3, 5 and 9 are
// selected. The anchor stays, so the next Shift selection starts from the same item.
void ListViewPanel::SelectRangeTo(int itemID)
{
	// If the anchor has been removed, the first item in m_Items takes its place; that need not be
	// the first one displayed.
	if (!IsItemIDValid(m_iRangeAnchorID))
		m_iRangeAnchorID = m_Items.Head() == m_Items.InvalidIndex() ? -1 : m_Items.Head();
	int first = -1, last = -1;
	for (int p = 0; p < m_SortedItems.Count(); ++p)
	{
		const int id = m_SortedItems[p];
		if (id != m_iRangeAnchorID && id != itemID)
			continue;
		if (first < 0)
		{
			first = p;
			// When anchor and item are the same there is only one match, so it has to serve as
			// last too.
			if (m_iRangeAnchorID != itemID)
				continue;
		}
		last = p;
		break;
	}
	if (!IsControlDown())
		ClearSelection();
	// If either end was not found, nothing is selected.
	for (int p = first; first >= 0 && last >= 0 && p <= last; ++p)
	{
		SelectItem(m_SortedItems[p]);
		m_Selection.AddToTail(m_SortedItems[p]);
	}
	m_iCurrentItemID = itemID;
}

bool ListViewPanel::IsShiftDown() { return GetInput()->IsKeyDown(KEY_LSHIFT) || GetInput()->IsKeyDown(KEY_RSHIFT); }

bool ListViewPanel::IsControlDown()
{
	return GetInput()->IsKeyDown(KEY_LCONTROL) || GetInput()->IsKeyDown(KEY_RCONTROL);
}

// ---- layout and scrolling

int ListViewPanel::GetItemsMaxWidth()
{
	// Without items the result is 0, so callers have to guard before dividing by it.
	int widest = 0;
	for (auto i = m_Items.Head(); i != m_Items.InvalidIndex(); i = m_Items.Next(i))
	{
		const int wide = m_Items[i]->GetWide();
		if (wide > widest)
			widest = wide + 25;
	}
	return widest;
}

// The answer depends on whether the bar is visible at the moment of the call. With a height of 100
// and rows of 20 it is 5; a visible bar 18 tall leaves 82 and so 4 rows.
int ListViewPanel::GetRowsPerColumn()
{
	int tall = GetTall();
	if (m_pScrollBar->IsVisible())
		tall -= m_pScrollBar->GetTall();
	return m_iRowHeight > 0 ? tall / m_iRowHeight : 0;
}

void ListViewPanel::PerformLayout()
{
	if (m_bSortNeeded)
		SortList();
	const int count = m_SortedItems.Count();
	if (m_Items.Count() == 0)
		return;
	int wide, tall;
	GetSize(wide, tall);
	const int columnWidth = std::max(GetItemsMaxWidth(), kMinColumnWidth);
	// This counts whole columns and is 0 when the list is narrower than one.
	const int visibleColumns = wide / columnWidth;

	// Hidden first, so that the row count below uses the full height and the bar returns only if
	// the items still do not fit.
	m_pScrollBar->SetVisible(false);
	const int rows = std::max(GetRowsPerColumn(), 1);
	// Rounds up: 11 items in rows of 5 need (11 + 4) / 5 = 3 columns.
	const int columnsNeeded = (count + rows - 1) / rows;
	int rowsShown = rows;
	int first = 0;
	if (columnsNeeded > visibleColumns)
	{
		m_pScrollBar->SetVisible(true);
		// Naming Panel calls the base version directly and bypasses an override in ScrollBar.
		m_pScrollBar->Panel::SetEnabled(false);
		// A list lower than one row and the bar shows no item.
		rowsShown = GetRowsPerColumn();
		// The bar counts columns, not pixels or items: its window is the number of whole columns
		// in view.
		m_pScrollBar->SetRangeWindow(visibleColumns);
		m_pScrollBar->SetRange(0, (count + rowsShown - 1) / std::max(rowsShown, 1));
		m_pScrollBar->SetButtonStep(1);
		m_pScrollBar->SetBounds(0, tall - m_pScrollBar->GetTall() - 2, wide - 4, m_pScrollBar->GetTall());
		m_pScrollBar->InvalidateLayout();
		// The bar's value is the leftmost column, so value 2 with 4 rows starts at position 8.
		first = m_pScrollBar->GetValue() * rowsShown;
	}
	// One column beyond the whole ones is included, since part of it may show at the right edge.
	// With 3 columns, 4 rows and first 8, last is 4 * 4 + 8 - 1 = 23. The wide type keeps the
	// product from overflowing.
	const long long last = static_cast<long long>(visibleColumns + 1) * rowsShown + first - 1;
	int x = 0, y = 0, row = 0;
	for (int p = 0; p < count; ++p)
	{
		ListViewItem* item = m_Items[m_SortedItems[p]];
		if (p < first || p > last)
		{
			item->SetVisible(false);
			continue;
		}
		item->SetVisible(true);
		item->SetPos(x, y);
		// A full column moves on to the top of the next one.
		if (++row >= rowsShown)
		{
			x += columnWidth;
			y = 0;
			row = 0;
		}
		else
			y += m_iRowHeight;
	}
}

void ListViewPanel::ScrollToItem(int itemID)
{
	if (!m_pScrollBar->IsVisible())
		return;
	// Both divisors come from the items and the panel size: 0 counts as 1.
	const int visibleColumns = GetWide() / std::max(GetItemsMaxWidth(), 1);
	const int rows = std::max(GetRowsPerColumn(), 1);
	const int position = SortedPosition(itemID);
	// With 4 rows, position 13 is in column 3. If columns 0 to 2 are in view, the bar moves to 3
	// and that column becomes the leftmost.
	const int column = position / rows;
	const int firstColumn = m_pScrollBar->GetValue();
	if (column < firstColumn || column >= firstColumn + visibleColumns)
		m_pScrollBar->SetValue(column);
	InvalidateLayout();
}

void ListViewPanel::OnSliderMoved()
{
	InvalidateLayout();
	Repaint();
}

void ListViewPanel::OnSizeChanged(int newWide, int newTall)
{
	InvalidateLayout();
	InvalidateLayout();
	Repaint();
}

void ListViewPanel::ApplySchemeSettings(ISchemeData* scheme)
{
	Panel::ApplySchemeSettings(scheme);
	SetBgColor(GetSchemeColor("ListPanel.BgColor", scheme));
	SetBorder(scheme->GetBorder("ButtonDepressedBorder"));
	// Applying the scheme replaces a font given to SetFont earlier and sets the row height again.
	SetFont(scheme->GetFont("Default", IsProportional()));
}

// ---- input

void ListViewPanel::OnMousePressed(MouseCode code)
{
	// Items pass their own presses to OnItemMousePressed, so this one is for the space around
	// them. That is why the menu message carries -1 instead of an ID.
	if (code != MOUSE_LEFT && code != MOUSE_RIGHT)
		return;
	ClearSelection();
	RequestFocus();
	if (code == MOUSE_RIGHT)
		PostActionSignal(new KeyValues("OpenContextMenu", "itemID", -1));
}

void ListViewPanel::OnItemMousePressed(ListViewItem* item, MouseCode code)
{
	int itemID = -1;
	// An item does not know its ID, so it is found by comparing pointers.
	for (auto i = m_Items.Head(); i != m_Items.InvalidIndex(); i = m_Items.Next(i))
		if (m_Items[i] == item)
			itemID = i;
	if (itemID < 0)
		return;
	if (code == MOUSE_RIGHT)
	{
		// A right press on an item already selected keeps the whole selection, so that a menu can
		// apply to all of it.
		if (m_Selection.Find(itemID) < 0)
			SetSelectedItem(itemID);
		PostActionSignal(new KeyValues("OpenContextMenu", "itemID", itemID));
	}
	else if (IsShiftDown())
		SelectRangeTo(itemID);
	else if (IsControlDown())
	{
		// Control toggles the item. One that is taken out still becomes the anchor and the current
		// item, and it needs its own focus request because DeselectItem makes none.
		if (m_Selection.Find(itemID) >= 0)
		{
			m_Selection.FindAndRemove(itemID);
			DeselectItem(itemID);
			m_iRangeAnchorID = itemID;
			m_iCurrentItemID = itemID;
			item->RequestFocus();
		}
		else
			AddToSelection(itemID);
	}
	else
		SetSelectedItem(itemID);
}

void ListViewPanel::OnMouseWheeled(int delta)
{
	// A positive delta scrolls back: value 3 with delta 1 gives 2. The subtraction is done in 64
	// bits because an extreme delta would overflow an int.
	const long long value = static_cast<long long>(m_pScrollBar->GetValue()) - delta;
	m_pScrollBar->SetValue(static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX)));
}

void ListViewPanel::MoveToItem(int itemID)
{
	if (IsShiftDown())
		SelectRangeTo(itemID);
	else if (IsControlDown())
	{
		// Control alone moves the focus and the current item and leaves the selection unchanged.
		m_Items[itemID]->RequestFocus();
		m_iCurrentItemID = itemID;
	}
	else
		SetSelectedItem(itemID);
	ScrollToItem(itemID);
}

void ListViewPanel::OnKeyCodeTyped(KeyCode code)
{
	const int count = m_SortedItems.Count();
	if (m_Items.Count() == 0 || count == 0)
		return;
	// This is -1 when there is no current item or it has been removed.
	const int position = SortedPosition(m_iCurrentItemID);
	const int rows = GetRowsPerColumn();
	const int columnWidth = GetItemsMaxWidth();
	// A column width of 0 counts as the panel's width.
	const int pageColumns = columnWidth > 0 ? GetWide() / columnWidth : 1;
	// A page is every whole column in view: 4 rows and 3 columns make 12 items, so Page Down goes
	// from position 5 to 17.
	const long long page = static_cast<long long>(rows) * pageColumns;
	long long target;
	switch (code)
	{
	case KEY_HOME:
		target = 0;
		break;
	case KEY_END:
		target = count - 1;
		break;
	case KEY_PAGEUP:
		target = std::max<long long>(position - page, 0);
		break;
	case KEY_PAGEDOWN:
		target = std::min<long long>(position + page, count - 1);
		break;
	case KEY_UP:
		target = std::max(position - 1, 0);
		break;
	case KEY_LEFT:
		// One column to the left is one column's worth of rows back: with 4 rows, position 6 goes
		// to 2, and position 2 stops at 0.
		target = std::max(position - rows, 0);
		break;
	case KEY_DOWN:
		target = std::min(position + 1, count - 1);
		break;
	case KEY_RIGHT:
		target = std::min(position + rows, count - 1);
		break;
	default:
		Panel::OnKeyCodeTyped(code);
		return;
	}
	// Without a current item (its position -1) or with no whole row shown, a step can
	// land outside the list: it stops at the list's end.
	target = std::clamp<long long>(target, 0, count - 1);
	MoveToItem(m_SortedItems[static_cast<int>(target)]);
}

void ListViewPanel::OnKeyTyped(char16_t unichar)
{
	// Control characters and delete are not text to search for.
	if (unichar < 32 || unichar == 127)
	{
		Panel::OnKeyTyped(unichar);
		return;
	}
	const char16_t typed[2] = {unichar, 0};
	char narrow[8];
	GetLocalize()->ConvertWideToNarrow(typed, narrow, sizeof(narrow));
	// Only the first byte is compared. The cast matters because tolower is undefined for negative
	// values other than EOF.
	const int wanted = tolower(static_cast<unsigned char>(narrow[0]));
	const int count = m_SortedItems.Count();
	const int start = SortedPosition(m_iCurrentItemID);
	auto matches = [&](int p)
	{
		const char* text = m_Items[m_SortedItems[p]]->GetData()->GetString("text", "");
		return tolower(static_cast<unsigned char>(text[0])) == wanted && text[0] != 0;
	};
	int found = -1;
	// The search starts after the current item and wraps round to the beginning, so typing the
	// same letter again steps through the matches. With apple, avocado, banana and avocado
	// current, 'a' finds apple. Without a current item, start is -1 and this loop covers the whole
	// list.
	for (int p = start + 1; p < count && found < 0; ++p)
		if (matches(p))
			found = p;
	for (int p = 0; p < start && found < 0; ++p)
		if (matches(p))
			found = p;
	if (found < 0)
		return;
	SetSelectedItem(m_SortedItems[found]);
	ScrollToItem(m_SortedItems[found]);
}
} // namespace panex
