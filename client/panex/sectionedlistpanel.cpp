// The sectioned list: sections with their header rows, item rows, sorting,
// layout, selection, scrolling and cell editing.
#include "client/panex/sectionedlistpanel.h"

#include <strings.h>

#include <cstring>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/image.h"
#include "client/panex/imagelist.h"
#include "client/panex/listutil.h"
#include "client/panex/scrollbar.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
namespace
{
// Draws a scrolling list whose rows are grouped into sections, each with a header row of column
// titles. The list owns the section and column records; headers and rows are child panels that ask
// it, by section ID, for column flags, widths and texts whenever they lay themselves out. Changes
// to items mark the order stale and invalidate the layout, and the next layout sorts the rows,
// places them and then decides whether the scroll bar is needed. Selection and the cell editor are
// held as handles, not pointers, so a panel deleted elsewhere simply stops resolving. While a cell
// is being edited, wheel and key input goes to the list's parent instead.
constexpr int kDefaultLineSpacing = 20;
constexpr int kRowInset = 5;
constexpr int kSectionGap = 8;
constexpr int kWheelPixels = 60;

// Turns a stored handle back into a panel in two steps, either of which may come back empty.
// Callers must expect nullptr for a panel that has gone as well as for a handle never set.
Panel* PanelOf(HPanel handle)
{
	if (handle == kInvalidHPanel)
		return nullptr;
	PanelHandle panel = GetCore()->HPanelToPanel(handle);
	return panel ? GetPanelInterface()->GetPanel(panel, GetControlsModuleName()) : nullptr;
}

HPanel HandleOf(Panel* panel) { return panel ? GetCore()->PanelToHPanel(panel->GetPanelHandle()) : kInvalidHPanel; }
} // namespace

bool IsFocusInList(PanelHandle row, PanelHandle list)
{
	PanelHandle focus = GetInput()->GetFocus();
	if (!focus)
		return false;
	// Focus counts when it is on the row, on the list, or on anything below the list, such as
	// another row or a cell editor.
	return focus == row || focus == list || GetPanelInterface()->HasParent(focus, list);
}

// ---- the header row

CSectionHeader::CSectionHeader(SectionedListPanel* parent, const char* name, int sectionID)
	: Label(parent, name, ""), m_iSectionID(sectionID), m_pListPanel(parent)
{
	Init();
	SetPaintBackgroundEnabled(false);
}

CSectionHeader::CSectionHeader(SectionedListPanel* parent, const char16_t* name, int sectionID)
	: Label(parent, "SectionHeader", name), m_iSectionID(sectionID), m_pListPanel(parent)
{
	Init();
	SetVisible(false);
}

void CSectionHeader::Init()
{
	RegisterPanelClass<CSectionHeader>();
	// The label's own text is not among the images shown; the titles built in PerformLayout take
	// the image slots from index 0.
	SetTextImageIndex(-1);
	ClearImages();
}

CSectionHeader::~CSectionHeader() { DeleteTitles(); }

void CSectionHeader::DeleteTitles()
{
	// The label holds bare pointers to the titles, so its image slots are emptied before the
	// titles are deleted. An empty slot list also makes the next PerformLayout build them again.
	ClearImages();
	m_Titles.PurgeAndDeleteElements();
}

// Sets both the divider line and the title colour. It lasts until the header's scheme settings are
// applied again, which read both colours from the scheme.
void CSectionHeader::SetColor(Color color)
{
	m_SectionDividerColor = color;
	SetFgColor(color);
}

void CSectionHeader::ApplySchemeSettings(ISchemeData* scheme)
{
	Label::ApplySchemeSettings(scheme);
	SetFgColor(GetSchemeColor("SectionedListPanel.HeaderTextColor", scheme));
	m_SectionDividerColor = GetSchemeColor("SectionedListPanel.DividerColor", scheme);
	SetBgColor(GetSchemeColor("SectionedListPanelHeader.BgColor", GetBgColor(), scheme));
	SetFont(scheme->GetFont("DefaultVerySmall", IsProportional()));
	// The next layout makes the titles again with this font and colour.
	DeleteTitles();
}

void CSectionHeader::PerformLayout()
{
	Label::PerformLayout();
	const int columns = m_pListPanel->GetSectionColumnCount(m_iSectionID);
	// Titles are rebuilt when the number of slots differs from the number of columns, which covers
	// both a column added since the last layout and a scheme change that emptied the slots.
	if (GetImageCount() != columns)
	{
		DeleteTitles();
		for (int i = 0; i < columns; ++i)
		{
			if (m_pListPanel->GetSectionColumnFlags(m_iSectionID, i) & COLUMN_HIDDEN_TITLE)
			{
				// A hidden title still takes a slot, though an empty one, so that slot numbers
				// match column numbers and the count test above holds.
				SetImageAtIndex(i, nullptr, 0);
				continue;
			}
			TextImage* title = new TextImage("");
			title->SetFont(GetFont());
			title->SetColor(GetFgColor());
			m_Titles.AddToTail(title);
			SetImageAtIndex(i, title, 0);
		}
	}

	// The first pass sets the texts, the second places them by their real widths.
	for (int pass = 0; pass < 2; ++pass)
	{
		int x = 0;
		for (int i = 0; i < columns; ++i)
		{
			const int width = m_pListPanel->GetSectionColumnWidth(m_iSectionID, i);
			const int flags = m_pListPanel->GetSectionColumnFlags(m_iSectionID, i);
			IImage* image = GetImageAtIndex(i);
			if (!image)
			{
				x += width;
				continue;
			}
			int contentWide, contentTall;
			image->GetContentSize(contentWide, contentTall);
			// With columns 100 and 50 wide and the second title hidden, the first title's span is
			// 100 + 50 = 150 and its bounds run from 0 to 148. In the first pass a later title may
			// still hold old or empty text, so its width, and with it this span, is settled only
			// in the second.
			int span = width;
			// A title may run on over later columns that show nothing.
			if (!(flags & COLUMN_RIGHT))
				for (int j = i + 1; j < columns; ++j)
				{
					IImage* next = GetImageAtIndex(j);
					int nextWide = 0, nextTall;
					if (next)
						next->GetContentSize(nextWide, nextTall);
					if (!next || nextWide == 0)
						span += m_pListPanel->GetSectionColumnWidth(m_iSectionID, j);
				}
			// A negative width means the column is as wide as its content.
			const int s = span >= 0 ? span : contentWide;
			if (flags & COLUMN_RIGHT)
				SetImageBounds(i, x + s - contentWide, contentWide + x - 2);
			else
				SetImageBounds(i, x, s + x - 2);
			x += width;
			if (!(flags & COLUMN_HIDDEN_TITLE))
			{
				// The cast holds because each column without COLUMN_HIDDEN_TITLE was given a
				// TextImage when the slots were filled.
				TextImage* title = static_cast<TextImage*>(image);
				const char16_t* text = m_pListPanel->GetSectionColumnText(m_iSectionID, i);
				title->SetText(text ? text : u"");
				title->GetContentSize(contentWide, contentTall);
				title->SetSize(contentWide, contentTall);
			}
		}
	}
}

void CSectionHeader::Paint()
{
	Label::Paint();
	int wide, tall;
	GetPaintSize(wide, tall);
	GetSurface()->SetDrawColor(m_SectionDividerColor);
	// A line one pixel high, just above the bottom row of pixels and inset by a pixel or two at
	// the sides.
	GetSurface()->FillRect(1, tall - 2, wide - 2, tall - 1);
}

// ---- the item row

CItemButton::CItemButton(SectionedListPanel* parent, int itemID)
	: Label(parent, nullptr, "< item >"), m_pListPanel(parent), m_iID(itemID), m_iSectionID(-1), m_pData(nullptr),
	  m_TextColor(0, 0, 0, 0), m_BrightTextColor(0, 0, 0, 0), m_SelectedTextColor(0, 0, 0, 0),
	  m_OutOfFocusSelectedTextColor(0, 0, 0, 0), m_SelectedBgColor(0, 0, 0, 0), m_OutOfFocusSelectedBgColor(0, 0, 0, 0),
	  m_bSelected(false), m_bOverrideColors(false)
{
	RegisterPanelClass<CItemButton>();
	SetTextImageIndex(-1);
	SetPaintBackgroundEnabled(false);
}

CItemButton::~CItemButton()
{
	// The cells are deleted by the row itself, while images taken from the image list are just
	// dropped from the slots. The data is the row's own copy and is freed with it.
	DeleteCells();
	if (m_pData)
		m_pData->deleteThis();
}

void CItemButton::DeleteCells()
{
	ClearImages();
	m_TextImages.PurgeAndDeleteElements();
}

void CItemButton::SetSectionID(int sectionID)
{
	// Cells belong to the columns of one section. Two sections may have the same number of
	// columns, which the count test in PerformLayout would not notice, so a change of section
	// drops the cells here.
	if (sectionID != m_iSectionID)
	{
		DeleteCells();
		InvalidateLayout();
	}
	m_iSectionID = sectionID;
}

// Keeps a copy, so the caller still owns what it passed in. Null leaves the row without data, and
// PerformLayout then shows the unset text.
void CItemButton::SetData(KeyValues* data)
{
	if (m_pData)
		m_pData->deleteThis();
	m_pData = data ? data->MakeCopy() : nullptr;
}

// Prepares a row for the reuse list. Section -1 and the cleared flags remove what the last item
// left on show; the old data stays until the next SetData replaces it.
void CItemButton::Reset()
{
	m_bSelected = false;
	m_bOverrideColors = false;
	SetSectionID(-1);
	SetPaintBackgroundEnabled(false);
	SetTextImageIndex(-1);
	DeleteCells();
}

void CItemButton::ApplySchemeSettings(ISchemeData* scheme)
{
	Label::ApplySchemeSettings(scheme);
	m_TextColor = GetSchemeColor("SectionedListPanel.TextColor", scheme);
	m_BrightTextColor = GetSchemeColor("SectionedListPanel.BrightTextColor", scheme);
	m_SelectedTextColor = GetSchemeColor("SectionedListPanel.SelectedTextColor", scheme);
	m_OutOfFocusSelectedTextColor = GetSchemeColor("SectionedListPanel.OutOfFocusSelectedTextColor", scheme);
	m_SelectedBgColor = GetSchemeColor("SectionedListPanel.SelectedBgColor", scheme);
	m_OutOfFocusSelectedBgColor = GetSchemeColor("SectionedListPanel.OutOfFocusSelectedBgColor", scheme);
	// The next layout makes the cells again with the new font and colours.
	DeleteCells();
}

// The row itself, or a panel the list is an ancestor of.
bool CItemButton::IsFocusedInList()
{
	const PanelHandle focus = GetInput()->GetFocus();
	return focus &&
		   (focus == GetPanelHandle() || GetPanelInterface()->HasParent(focus, m_pListPanel->GetPanelHandle()));
}

void CItemButton::PerformLayout()
{
	const int columns = m_pListPanel->GetSectionColumnCount(m_iSectionID);
	// A section ID the list does not know yields a column count of 0, so a row whose section was
	// removed ends up here too.
	if (!m_pData || columns < 1)
	{
		SetText("< unset >");
		Label::PerformLayout();
		return;
	}
	if (GetImageCount() != columns)
	{
		DeleteCells();
		for (int i = 0; i < columns; ++i)
		{
			// Image columns get no TextImage; their slot is filled further down from the image
			// list.
			if (m_pListPanel->GetSectionColumnFlags(m_iSectionID, i) & COLUMN_IMAGE)
				continue;
			TextImage* cell = new TextImage("");
			m_TextImages.AddToTail(cell);
			cell->SetFont(GetFont());
			SetImageAtIndex(i, cell, 0);
		}
		// If the last columns are images, the loop above set nothing at their indexes. Asking for
		// the slot at columns - 1 covers them, since the rebuild test compares the slot count with
		// the column count.
		EnsureImageCapacity(columns - 1);
	}

	const bool editing = m_pListPanel->IsEditingCell();
	int x = 0;
	for (int i = 0; i < columns; ++i)
	{
		const char* name = m_pListPanel->GetSectionColumnName(m_iSectionID, i);
		const int flags = m_pListPanel->GetSectionColumnFlags(m_iSectionID, i);
		int width = m_pListPanel->GetSectionColumnWidth(m_iSectionID, i);
		if (flags & COLUMN_IMAGE)
		{
			if (ImageList* images = m_pListPanel->GetImageList())
			{
				// The item's data holds an index into the image list under the column's name. A
				// missing value reads as 0, and 0 or an index the list does not know sets no
				// image.
				const int index = m_pData->GetInt(name, 0);
				if (index > 0 && images->IsValidIndex(index))
					SetImageAtIndex(i, images->GetImage(index), 0);
			}
		}
		else
		{
			// Only the row's own cells are text images: the others came from the image list.
			IImage* image = GetImageAtIndex(i);
			TextImage* cell = nullptr;
			for (int t = 0; t < m_TextImages.Count() && !cell; ++t)
				if (m_TextImages[t] == image)
					cell = m_TextImages[t];
			if (cell)
			{
				cell->SetText(m_pData->GetString(name, ""));
				int contentWide, contentTall;
				cell->GetContentSize(contentWide, contentTall);
				cell->SetSize(contentWide, contentTall);
				Color color;
				// While a cell is edited a selected row takes its ordinary text colours, matching
				// PaintBackground. A row with an override colour keeps it unless it is selected
				// and the focus is in the list.
				if (!m_bOverrideColors)
				{
					if (m_bSelected && !editing)
						color = IsFocusedInList() ? m_SelectedTextColor : m_OutOfFocusSelectedTextColor;
					else
						color = (flags & COLUMN_BRIGHT) ? m_BrightTextColor : m_TextColor;
				}
				else
					color = m_bSelected && IsFocusedInList() ? m_SelectedTextColor : GetFgColor();
				cell->SetColor(color);
			}
		}
		int contentWide = 0, contentTall;
		if (IImage* image = GetImageAtIndex(i))
			image->GetContentSize(contentWide, contentTall);
		if (width < 0)
			width = contentWide;
		// Text in the first column is set in from the row's edge: at x = 0 and width 100 its
		// bounds run from 6 to 92. A right-aligned cell ends at the column's edge: with x = 100,
		// width 80 and content 30 wide it runs from 150 to 178.
		if (i == 0 && !(flags & COLUMN_IMAGE))
			SetImageBounds(0, x + 6, x + width - 8);
		else if (flags & COLUMN_CENTER)
			SetImageBounds(i, x + contentWide / 2, x + width - contentWide / 2 - 2);
		else if (flags & COLUMN_RIGHT)
			SetImageBounds(i, x + width - contentWide, x + width - 2);
		else
			SetImageBounds(i, x, x + width - 2);
		x += width;
	}
	Label::PerformLayout();
}

// SetSelectedButton turns background painting on for the selected row and off again when it loses
// the selection, so other rows normally show the list behind them.
void CItemButton::PaintBackground()
{
	ISurface* surface = GetSurface();
	if (m_bSelected && !m_pListPanel->IsEditingCell())
		surface->SetDrawColor(IsFocusedInList() ? m_SelectedBgColor : m_OutOfFocusSelectedBgColor);
	else
		surface->SetDrawColor(GetBgColor());
	int wide, tall;
	GetPaintSize(wide, tall);
	surface->FillRect(0, 0, wide, tall);
}

// The click message is posted before the selection changes, so it goes out ahead of the
// ItemSelected message that SetSelectedButton posts. A right click selects the row as well.
void CItemButton::OnMousePressed(MouseCode code)
{
	if (code == MOUSE_LEFT)
		m_pListPanel->PostActionSignal(new KeyValues("ItemLeftClick", "itemID", m_iID));
	else if (code == MOUSE_RIGHT)
	{
		KeyValues* message = new KeyValues("ItemContextMenu", "itemID", m_iID);
		message->SetPtr("SubPanel", this);
		m_pListPanel->PostActionSignal(message);
	}
	m_pListPanel->SetSelectedButton(this);
}

void CItemButton::OnMouseDoublePressed(MouseCode code)
{
	if (code == MOUSE_LEFT)
	{
		m_pListPanel->PostActionSignal(new KeyValues("ItemDoubleLeftClick", "itemID", m_iID));
		// A double click also acts as Enter on the list. OnKeyCodeTyped handles that key in its
		// default case, or hands it to the parent during a cell edit.
		m_pListPanel->OnKeyCodeTyped(KEY_ENTER);
	}
	else
		OnMousePressed(code);
	// After the OnMousePressed branch the row is already selected and this call returns early, so
	// ItemSelected is not posted twice.
	m_pListPanel->SetSelectedButton(this);
}

void CItemButton::OnSetFocus()
{
	// The text colours depend on focus and are chosen in PerformLayout, so a repaint alone would
	// show the new background with the old text colour.
	InvalidateLayout();
	Repaint();
}

void CItemButton::OnKillFocus()
{
	InvalidateLayout();
	Repaint();
}

// ---- the list

void SectionedListPanel::DeclareMessages(PanelMessageMapBuilder<SectionedListPanel>& map)
{
	// The scroll bar sends this message to its action targets; the constructor makes the list one
	// of them.
	map.Add<&SectionedListPanel::OnSliderMoved>("ScrollBarSliderMoved");
}

SectionedListPanel::SectionedListPanel(Panel* parent, const char* panelName)
	: Panel(parent, panelName), m_hSelectedItem(kInvalidHPanel), m_hEditPanel(kInvalidHPanel), m_iEditItemID(0),
	  m_iEditColumn(0), m_iContentHeight(0), m_iLineSpacing(kDefaultLineSpacing), m_pScrollBar(nullptr),
	  m_pImageList(nullptr), m_bSortNeeded(false), m_bScrollBarAllowed(true)
{
	RegisterPanelClass<SectionedListPanel>();
	m_pScrollBar = new ScrollBar(this, "SectionedScrollBar", true);
	m_pScrollBar->SetVisible(false);
	m_pScrollBar->AddActionSignalTarget(this);
}

SectionedListPanel::~SectionedListPanel()
{
	// The rows and headers go with the panel tree; the reusable rows are children too.
	m_Sections.PurgeAndDeleteElements();
}

// ---- sections and columns

void SectionedListPanel::AppendSection(int sectionID, CSectionHeader* header, ItemSortFunc_t sortFunc)
{
	// Its scheme settings take effect at once.
	header->InvalidateLayout(false, true);
	// The list owns this record and deletes it in RemoveAllSections or its destructor. The header
	// is a child panel and is not deleted with the record.
	ListSection_t* section = new ListSection_t;
	section->m_iID = sectionID;
	section->m_bAlwaysVisible = false;
	section->m_pHeader = header;
	section->m_pSortFunc = sortFunc;
	m_Sections.AddToTail(section);
}

void SectionedListPanel::AddSection(int sectionID, const char16_t* name, ItemSortFunc_t sortFunc)
{
	AppendSection(sectionID, new CSectionHeader(this, name ? name : u"", sectionID), sortFunc);
}

void SectionedListPanel::AddSection(int sectionID, const char* name, ItemSortFunc_t sortFunc)
{
	AppendSection(sectionID, new CSectionHeader(this, name, sectionID), sortFunc);
}

// Headers live on until they are actually deleted, and a layout in that time finds no section and
// so no columns. The items themselves stay in m_Items, but with no section to sort into,
// GetItemCount returns 0.
void SectionedListPanel::RemoveAllSections()
{
	for (int i = 0; i < m_Sections.Count(); ++i)
	{
		m_Sections[i]->m_pHeader->SetVisible(false);
		m_Sections[i]->m_pHeader->MarkForDeletion();
	}
	m_Sections.PurgeAndDeleteElements();
	m_SortedItems.RemoveAll();
	InvalidateLayout();
	SortItems();
}

// Takes the section's position in the order of adding, not its ID; a position out of range is
// ignored. SetSectionAlwaysVisible counts the same way.
void SectionedListPanel::SetSectionColor(int index, Color color)
{
	if (index >= 0 && index < m_Sections.Count())
		m_Sections[index]->m_pHeader->SetColor(color);
}

void SectionedListPanel::SetSectionAlwaysVisible(int index, bool state)
{
	if (index >= 0 && index < m_Sections.Count())
		m_Sections[index]->m_bAlwaysVisible = state;
}

// If two sections share an ID the first one added is found.
SectionedListPanel::ListSection_t* SectionedListPanel::FindSection(int sectionID)
{
	for (int i = 0; i < m_Sections.Count(); ++i)
		if (m_Sections[i]->m_iID == sectionID)
			return m_Sections[i];
	return nullptr;
}

// Returns nullptr for an unknown section or a column out of range, which the getters below turn
// into nullptr or 0. The pointer leads into the section's column array, so don't hold it while
// columns are added.
SectionedListPanel::ListColumn_t* SectionedListPanel::FindColumn(int sectionID, int column)
{
	ListSection_t* section = FindSection(sectionID);
	if (!section || column < 0 || column >= section->m_Columns.Count())
		return nullptr;
	return &section->m_Columns[column];
}

bool SectionedListPanel::AddSectionColumn(int sectionID, const char* columnName, const char16_t* columnText, int flags,
										  int width)
{
	ListSection_t* section = FindSection(sectionID);
	if (!section)
		return false;
	ListColumn_t column;
	// Zeroing the whole record is what ends both strings: the name copy leaves the last byte alone
	// and the text copy stops after 63 characters. Longer names and titles are cut.
	memset(&column, 0, sizeof(column));
	strncpy(column.m_szColumnName, columnName ? columnName : "", sizeof(column.m_szColumnName) - 1);
	for (int i = 0; columnText && columnText[i] && i < 63; ++i)
		column.m_wszColumnText[i] = columnText[i];
	column.m_iColumnFlags = flags;
	column.m_iWidth = width;
	section->m_Columns.AddToTail(column);
	return true;
}

bool SectionedListPanel::AddSectionColumn(int sectionID, const char* columnName, const char* columnText, int flags,
										  int width)
{
	// The text is first looked up as a localisation token; when nothing is found it is converted
	// and used as it stands. Null becomes an empty title.
	const char16_t* localised = columnText ? GetLocalize()->Find(columnText) : nullptr;
	if (localised)
		return AddSectionColumn(sectionID, columnName, localised, flags, width);
	char16_t wide[64];
	GetLocalize()->ConvertNarrowToWide(columnText ? columnText : "", wide, sizeof(wide));
	return AddSectionColumn(sectionID, columnName, wide, flags, width);
}

bool SectionedListPanel::SetSectionColumnText(int sectionID, const char* columnName, const char16_t* columnText)
{
	ListSection_t* section = FindSection(sectionID);
	if (!section || !columnName)
		return false;
	for (int i = 0; i < section->m_Columns.Count(); ++i)
	{
		ListColumn_t& column = section->m_Columns[i];
		// Names match regardless of case and the first match wins. Null text blanks the title.
		if (strcasecmp(column.m_szColumnName, columnName) != 0)
			continue;
		memset(column.m_wszColumnText, 0, sizeof(column.m_wszColumnText));
		for (int c = 0; columnText && columnText[c] && c < 63; ++c)
			column.m_wszColumnText[c] = columnText[c];
		// The header copies column texts into its titles when it lays out, so the new text shows
		// after that.
		section->m_pHeader->InvalidateLayout();
		return true;
	}
	return false;
}

int SectionedListPanel::GetSectionColumnCount(int sectionID)
{
	ListSection_t* section = FindSection(sectionID);
	return section ? section->m_Columns.Count() : 0;
}

const char* SectionedListPanel::GetSectionColumnName(int sectionID, int column)
{
	ListColumn_t* found = FindColumn(sectionID, column);
	return found ? found->m_szColumnName : nullptr;
}

const char16_t* SectionedListPanel::GetSectionColumnText(int sectionID, int column)
{
	ListColumn_t* found = FindColumn(sectionID, column);
	return found ? found->m_wszColumnText : nullptr;
}

int SectionedListPanel::GetSectionColumnFlags(int sectionID, int column)
{
	ListColumn_t* found = FindColumn(sectionID, column);
	return found ? found->m_iColumnFlags : 0;
}

int SectionedListPanel::GetSectionColumnWidth(int sectionID, int column)
{
	ListColumn_t* found = FindColumn(sectionID, column);
	return found ? found->m_iWidth : 0;
}

// ---- items

CItemButton* SectionedListPanel::TakeItemButton(int itemID)
{
	// Rows set aside by DeleteAllItems are used before new ones are made. The caller must still
	// give the row its section and data through ModifyItem.
	const auto free = m_FreeItems.Head();
	if (free != m_FreeItems.InvalidIndex())
	{
		CItemButton* item = m_FreeItems[free];
		m_FreeItems.Remove(free);
		item->SetID(itemID);
		item->SetVisible(true);
		return item;
	}
	CItemButton* item = new CItemButton(this, itemID);
	item->MarkSurfacePanel();
	// Applies the scheme at once, so a new row has its font and colours before its first layout
	// builds the cells.
	item->InvalidateLayout(false, true);
	return item;
}

int SectionedListPanel::AddItem(int sectionID, KeyValues* data)
{
	// A full list is fatal: "CUtlLinkedList overflow!".
	const int itemID = m_Items.AddToTail(nullptr);
	// The slot is added empty first because its index is the item's ID, which the row needs when
	// it is made.
	m_Items[itemID] = TakeItemButton(itemID);
	ModifyItem(itemID, sectionID, data);
	// Appending here keeps GetItemCount right until the next layout sorts the list. Until then the
	// new item is last, whatever its section.
	m_SortedItems.AddToTail(m_Items[itemID]);
	m_bSortNeeded = true;
	return itemID;
}

// Replaces the item's section and data together; an unknown ID changes nothing and returns false.
bool SectionedListPanel::ModifyItem(int itemID, int sectionID, KeyValues* data)
{
	if (!IsItemIDValid(itemID))
		return false;
	InvalidateLayout();
	CItemButton* item = m_Items[itemID];
	item->SetSectionID(sectionID);
	item->SetData(data);
	item->InvalidateLayout();
	m_bSortNeeded = true;
	return true;
}

bool SectionedListPanel::RemoveItem(int itemID)
{
	if (!IsItemIDValid(itemID))
		return false;
	CItemButton* item = m_Items[itemID];
	// The order holds bare row pointers, so the row is taken out now rather than left for the next
	// sort.
	m_SortedItems.FindAndRemove(item);
	m_bSortNeeded = true;
	// The row lives on until the frame ends: the selection must not point at it.
	if (SelectedButton() == item)
		m_hSelectedItem = kInvalidHPanel;
	item->MarkForDeletion();
	m_Items.Remove(itemID);
	InvalidateLayout();
	return true;
}

// Rows are hidden, reset and kept for TakeItemButton instead of being deleted, which spares
// building panels when a list is refilled. Because they stay alive, a selection handle left in
// place would still resolve to one of them. No ItemSelected message is posted.
void SectionedListPanel::DeleteAllItems()
{
	for (auto i = m_Items.Head(); i != m_Items.InvalidIndex(); i = m_Items.Next(i))
	{
		CItemButton* item = m_Items[i];
		item->SetVisible(false);
		item->Reset();
		m_FreeItems.AddToTail(item);
	}
	m_Items.RemoveAll();
	m_SortedItems.RemoveAll();
	m_hSelectedItem = kInvalidHPanel;
	InvalidateLayout();
	m_bSortNeeded = true;
}

void SectionedListPanel::SetItemColor(int itemID, Color color)
{
	if (!IsItemIDValid(itemID))
		return;
	CItemButton* item = m_Items[itemID];
	item->SetFgColor(color);
	// Makes the row's layout use its foreground colour in place of the scheme's text colours until
	// Reset clears the flag.
	item->SetOverrideColors(true);
	item->InvalidateLayout();
}

KeyValues* SectionedListPanel::GetItemData(int itemID)
{
	return IsItemIDValid(itemID) ? m_Items[itemID]->GetData() : nullptr;
}

int SectionedListPanel::GetItemSection(int itemID)
{
	return IsItemIDValid(itemID) ? m_Items[itemID]->GetSectionID() : -1;
}

void SectionedListPanel::RefreshItem(int itemID)
{
	if (!IsItemIDValid(itemID))
		return;
	m_Items[itemID]->InvalidateLayout();
	m_Items[itemID]->Repaint();
}

bool SectionedListPanel::IsItemIDValid(int itemID) { return IsLiveItemID(m_Items, itemID); }

// Item IDs can have gaps after removals, so a loop up to this limit must test each one with
// IsItemIDValid.
int SectionedListPanel::GetItemIDLimit() { return m_Items.MaxElementIndex(); }

// Counts the rows in display order. Once sorted, items whose section does not exist are not
// counted.
int SectionedListPanel::GetItemCount() { return m_SortedItems.Count(); }

int SectionedListPanel::GetItemIDAt(int row)
{
	return row >= 0 && row < m_SortedItems.Count() ? m_SortedItems[row]->GetID() : -1;
}

void SectionedListPanel::SetImageList(ImageList* imageList, bool deleteImageListWhenDone)
{
	(void)deleteImageListWhenDone;
	// The list is not deleted here or in the destructor; it must outlive its use by the rows,
	// which read it at each layout.
	m_pImageList = imageList;
}

// ---- cells

bool SectionedListPanel::GetCellBounds(int itemID, int column, int& x, int& y, int& wide, int& tall)
{
	x = y = wide = tall = 0;
	// A row that is hidden or does not exist gives false, with all four results set to 0.
	if (!IsItemIDValid(itemID) || !m_Items[itemID]->IsVisible())
		return false;
	CItemButton* item = m_Items[itemID];
	int itemX;
	item->GetBounds(itemX, y, wide, tall);
	const int section = item->GetSectionID();
	auto widthOf = [&](int i)
	{
		int width = GetSectionColumnWidth(section, i);
		if (width < 0)
		{
			int contentWide = 0, contentTall;
			if (IImage* image = item->GetImageAtIndex(i))
				image->GetContentSize(contentWide, contentTall);
			width = contentWide;
		}
		return width;
	};
	for (int i = 0; i < column; ++i)
		if (item->GetImageAtIndex(i))
			x += widthOf(i);
	wide = item->GetImageAtIndex(column) ? widthOf(column) : 0;
	return true;
}

void SectionedListPanel::BeginCellEdit(int itemID, int column, Panel* editPanel)
{
	if (!editPanel)
		return;
	// Keeping a handle means that IsEditingCell turns false by itself if the editor is deleted.
	// LayoutRows gives the editor its place, hence the invalidated layout below.
	m_hEditPanel = HandleOf(editPanel);
	m_iEditItemID = itemID;
	m_iEditColumn = column;
	editPanel->SetParent(this);
	editPanel->SetVisible(true);
	editPanel->RequestFocus();
	editPanel->MoveToFront();
	InvalidateLayout();
}

void SectionedListPanel::EndCellEdit()
{
	Panel* editPanel = PanelOf(m_hEditPanel);
	if (!editPanel)
		return;
	// The item may have been removed during the edit; RefreshItem checks the ID before using it.
	RefreshItem(m_iEditItemID);
	editPanel->SetVisible(false);
	// The editor is hidden and detached, not deleted, so whoever made it still has to dispose of
	// it.
	editPanel->SetParent(static_cast<Panel*>(nullptr));
	m_hEditPanel = kInvalidHPanel;
}

bool SectionedListPanel::IsEditingCell() { return PanelOf(m_hEditPanel) != nullptr; }

// ---- order and layout

void SectionedListPanel::SortItems()
{
	m_SortedItems.RemoveAll();
	for (int s = 0; s < m_Sections.Count(); ++s)
	{
		const ListSection_t& section = *m_Sections[s];
		const int start = m_SortedItems.Count();
		// An insertion sort within the section: the item goes before the first row that the sort
		// function says it precedes, otherwise at the end. Equal items therefore keep their order
		// in m_Items. With values 5, 3, 5 and a "less than" function, 3 goes before the first 5
		// and the second 5 is appended. Without a function the order of m_Items stands.
		for (auto i = m_Items.Head(); i != m_Items.InvalidIndex(); i = m_Items.Next(i))
		{
			CItemButton* item = m_Items[i];
			if (item->GetSectionID() != section.m_iID)
				continue;
			int at = m_SortedItems.Count();
			if (section.m_pSortFunc)
				for (int p = start; p < m_SortedItems.Count(); ++p)
					if (section.m_pSortFunc(this, item->GetID(), m_SortedItems[p]->GetID()))
					{
						at = p;
						break;
					}
			m_SortedItems.InsertBefore(at, item);
		}
	}
}

// Uses the first section's font for all headers. The result is above zero in practice, which the
// page keys rely on when they divide by it.
int SectionedListPanel::GetHeaderHeight()
{
	if (m_Sections.Count() > 0)
	{
		const HFont font = m_Sections[0]->m_pHeader->GetFont();
		if (font != kInvalidFont)
			return GetSurface()->GetFontTall(font) + 7;
	}
	return 20;
}

// Places headers and rows from top to bottom, shifted up by the scroll value. The order must
// already be sorted: rows of a section are taken as one unbroken run from first to last, so both
// callers sort first.
void SectionedListPanel::LayoutRows()
{
	int wide, tall;
	GetSize(wide, tall);
	int rowWide = wide - 2 * kRowInset;
	int y = kRowInset;
	const bool scrolling = m_pScrollBar->IsVisible();
	if (scrolling)
	{
		y -= m_pScrollBar->GetValue();
		rowWide -= m_pScrollBar->GetWide();
	}
	const int headerHeight = GetHeaderHeight();
	for (int s = 0; s < m_Sections.Count(); ++s)
	{
		ListSection_t& section = *m_Sections[s];
		int first = -1, last = -1;
		for (int p = 0; p < m_SortedItems.Count(); ++p)
			if (m_SortedItems[p]->GetSectionID() == section.m_iID)
			{
				if (first < 0)
					first = p;
				last = p;
			}
		if (first < 0 && !section.m_bAlwaysVisible)
		{
			section.m_pHeader->SetVisible(false);
			continue;
		}
		section.m_pHeader->SetBounds(kRowInset, y, rowWide, headerHeight);
		section.m_pHeader->SetVisible(true);
		y += headerHeight;
		// A section that is always visible may have no rows; first is then -1 and the loop does
		// not run.
		for (int p = first; first >= 0 && p <= last; ++p)
		{
			CItemButton* item = m_SortedItems[p];
			item->SetBounds(kRowInset, y, rowWide, m_iLineSpacing);
			if (IsEditingCell() && item->GetID() == m_iEditItemID)
			{
				int cellX, cellY, cellWide, cellTall;
				GetCellBounds(m_iEditItemID, m_iEditColumn, cellX, cellY, cellWide, cellTall);
				if (Panel* editPanel = PanelOf(m_hEditPanel))
					editPanel->SetBounds(cellX, y, cellWide, headerHeight);
			}
			y += m_iLineSpacing;
		}
		y += kSectionGap;
	}
	// Adding the scroll value back makes the height independent of scrolling. One section with a
	// header of 20 and three rows of 20 gives 5 + 20 + 60 + 8 = 93; scrolled by 30, y runs from
	// -25 to 63, and 63 + 30 is 93 again.
	m_iContentHeight = y + (scrolling ? m_pScrollBar->GetValue() : 0);
}

void SectionedListPanel::PerformLayout()
{
	if (m_bSortNeeded)
	{
		SortItems();
		m_bSortNeeded = false;
	}
	LayoutRows();
	int wide, tall;
	GetSize(wide, tall);
	if (m_iContentHeight > tall && m_bScrollBarAllowed)
	{
		m_pScrollBar->SetVisible(true);
		m_pScrollBar->MoveToFront();
		m_pScrollBar->SetBounds(wide - m_pScrollBar->GetWide() - 2, 0, m_pScrollBar->GetWide(), tall - 2);
		// The window must be set before the range, because setting the window alone does not clamp
		// the value and setting the range does. With content 500 high and a list 200 high, a value
		// of 400 becomes 300.
		m_pScrollBar->SetRangeWindow(tall);
		m_pScrollBar->SetRange(0, m_iContentHeight);
		m_pScrollBar->InvalidateLayout();
		m_pScrollBar->Repaint();
		// A second pass is needed because the bar has just taken width from the rows, and the new
		// range may have changed its value.
		LayoutRows();
	}
	else
	{
		m_pScrollBar->SetValue(0);
		m_pScrollBar->SetVisible(false);
	}
}

void SectionedListPanel::GetContentSize(int& wide, int& tall)
{
	// Brings the height up to date without waiting for the layout. The layout stays marked
	// invalid, so PerformLayout still runs and settles the scroll bar.
	if (IsLayoutInvalid())
	{
		if (m_bSortNeeded)
		{
			SortItems();
			m_bSortNeeded = false;
		}
		LayoutRows();
	}
	wide = GetWide();
	tall = m_iContentHeight;
}

void SectionedListPanel::OnSizeChanged(int newWide, int newTall)
{
	InvalidateLayout();
	// A change of size scrolls the list back to the top.
	m_pScrollBar->SetValue(0);
	InvalidateLayout();
	Repaint();
}

void SectionedListPanel::OnSliderMoved()
{
	InvalidateLayout();
	Repaint();
}

void SectionedListPanel::SetProportional(bool state)
{
	Panel::SetProportional(state);
	for (int s = 0; s < m_Sections.Count(); ++s)
		m_Sections[s]->m_pHeader->SetProportional(state);
	for (auto i = m_Items.Head(); i != m_Items.InvalidIndex(); i = m_Items.Next(i))
		m_Items[i]->SetProportional(state);
}

void SectionedListPanel::ApplySchemeSettings(ISchemeData* scheme)
{
	Panel::ApplySchemeSettings(scheme);
	SetBgColor(GetSchemeColor("SectionedListPanel.BgColor", GetBgColor(), scheme));
	SetBorder(scheme->GetBorder("ButtonDepressedBorder"));
}

void SectionedListPanel::ApplySettings(KeyValues* inResourceData)
{
	Panel::ApplySettings(inResourceData);
	m_iLineSpacing = inResourceData->GetInt("linespacing", 0);
	// A missing or zero line spacing falls back to the default, which is then scaled like any
	// other value on a proportional panel.
	if (m_iLineSpacing == 0)
		m_iLineSpacing = kDefaultLineSpacing;
	if (IsProportional())
		m_iLineSpacing = GetSchemeManager()->ScaleProportional(m_iLineSpacing);
}

// ---- selection and scrolling

CItemButton* SectionedListPanel::SelectedButton() { return dynamic_cast<CItemButton*>(PanelOf(m_hSelectedItem)); }

int SectionedListPanel::SortedPosition(CItemButton* item)
{
	for (int p = 0; p < m_SortedItems.Count(); ++p)
		if (m_SortedItems[p] == item)
			return p;
	return -1;
}

void SectionedListPanel::SetSelectedButton(CItemButton* item)
{
	// Comes back null if the selected panel has been deleted, in which case there is no old row to
	// restore.
	CItemButton* previous = SelectedButton();
	if (previous == item)
		return;
	if (previous && previous->IsSelected())
	{
		previous->SetSelected(false);
		previous->SetPaintBackgroundEnabled(false);
		previous->InvalidateLayout();
		previous->Repaint();
	}
	// The handle is stored before focus is requested, so a focus handler that asks for the
	// selection gets the new row. A null item clears the selection and is reported as item -1.
	m_hSelectedItem = HandleOf(item);
	if (item && !item->IsSelected())
	{
		item->RequestFocus();
		item->SetSelected(true);
		item->SetPaintBackgroundEnabled(true);
		item->InvalidateLayout();
		item->Repaint();
	}
	Repaint();
	PostActionSignal(new KeyValues("ItemSelected", "itemID", item ? item->GetID() : -1));
}

int SectionedListPanel::GetSelectedItem()
{
	CItemButton* item = SelectedButton();
	return item ? item->GetID() : -1;
}

void SectionedListPanel::SetSelectedItem(int itemID)
{
	if (IsItemIDValid(itemID))
		SetSelectedButton(m_Items[itemID]);
}

void SectionedListPanel::ScrollToItem(int itemID)
{
	if (!IsItemIDValid(itemID))
		return;
	const int value = m_pScrollBar->GetValue();
	int itemX, itemY;
	m_Items[itemID]->GetPos(itemX, itemY);
	// Row positions come from the last layout and include the scroll shift; adding the value gives
	// the row's place in the whole content.
	const int y = itemY + value;
	const int headerHeight = GetHeaderHeight();
	const int tall = GetTall();
	// Scrolls no further than needed. With a list 200 high, a header height of 20 and value 0, a
	// row at 250 gives 250 - 200 + 20 = 70, which puts its top at 180. The header height stands
	// for the room kept for the row.
	if (m_iContentHeight <= tall)
		m_pScrollBar->SetValue(0);
	else if (y < value)
		m_pScrollBar->SetValue(y);
	else if (y > tall - headerHeight + value)
		m_pScrollBar->SetValue(y - tall + headerHeight);
	Repaint();
}

// ---- input

void SectionedListPanel::SendToParent(KeyValues* message)
{
	if (PanelHandle parent = GetVParent())
		GetPanelInterface()->SendMessage(parent, message, GetPanelHandle());
	// The message still belongs to this method after sending, and is freed here whether or not
	// there is a parent.
	message->deleteThis();
}

void SectionedListPanel::OnSetFocus()
{
	// Focus given to the list is passed to the selected row, where OnSetFocus refreshes the
	// colours.
	if (CItemButton* item = SelectedButton())
		item->RequestFocus();
	else
		Repaint();
}

// Rows handle their own presses, so a press that reaches the list itself clears the selection.
void SectionedListPanel::OnMousePressed(MouseCode code) { SetSelectedButton(nullptr); }

void SectionedListPanel::OnMouseWheeled(int delta)
{
	if (IsEditingCell())
	{
		SendToParent(new KeyValues("MouseWheeled", "delta", delta));
		return;
	}
	// Worked out in 64 bits because delta times the step could overflow an int; the result is
	// limited to the int range and the scroll bar then clamps it to its own. A delta of 1 from
	// value 100 gives 40.
	const long long value =
		static_cast<long long>(m_pScrollBar->GetValue()) - static_cast<long long>(delta) * kWheelPixels;
	m_pScrollBar->SetValue(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int>(value));
}

void SectionedListPanel::OnKeyCodeTyped(KeyCode code)
{
	if (IsEditingCell())
	{
		SendToParent(new KeyValues("KeyCodeTyped", "code", static_cast<int>(code)));
		return;
	}
	const int count = m_SortedItems.Count();
	CItemButton* selected = SelectedButton();
	// Is -1 when nothing is selected or the selected row is not in the sorted order. Down and the
	// page keys then do nothing.
	const int position = selected ? SortedPosition(selected) : -1;
	switch (code)
	{
	case KEY_UP:
	{
		if (count == 0)
			return;
		// With nothing selected the last item is.
		const int target = position < 0 ? count - 1 : position - 1;
		if (target < 0)
			return;
		SetSelectedItem(m_SortedItems[target]->GetID());
		ScrollToItem(m_SortedItems[target]->GetID());
		return;
	}
	case KEY_DOWN:
	{
		if (position < 0 || position + 1 >= count)
			return;
		SetSelectedItem(m_SortedItems[position + 1]->GetID());
		ScrollToItem(m_SortedItems[position + 1]->GetID());
		return;
	}
	case KEY_PAGEDOWN:
	case KEY_PAGEUP:
	{
		if (position < 0)
			return;
		const int page = GetTall() / GetHeaderHeight();
		const int step = code == KEY_PAGEDOWN ? 1 : -1;
		int p = position, counted = 0;
		while (counted < page && p + step >= 0 && p + step < count)
		{
			const int previousSection = m_SortedItems[p]->GetSectionID();
			p += step;
			// Entering another section counts as two, since its header takes up room as well. With
			// a page of 10, eight moves within sections and one across a boundary fill it.
			counted += 1 + (m_SortedItems[p]->GetSectionID() != previousSection ? 1 : 0);
		}
		SetSelectedItem(m_SortedItems[p]->GetID());
		// Page Up that runs out of rows before a full page scrolls right to the top, so the header
		// above the first row shows too; ScrollToItem would stop at the row.
		if (code == KEY_PAGEDOWN || counted >= page)
			ScrollToItem(m_SortedItems[p]->GetID());
		else
			m_pScrollBar->SetValue(0);
		return;
	}
	case KEY_LEFT:
	case KEY_RIGHT:
		// Left and right are swallowed here and do not reach the base panel's handling.
		return;
	default:
		Panel::OnKeyCodeTyped(code);
	}
}
} // namespace panex
