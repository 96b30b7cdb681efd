// Menu: its items, layout, scroll bar, keyboard and mouse, showing and hiding.
#include "client/panex/menu.h"

#include <strings.h>

#include <algorithm>
#include <cwctype>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/saturate.h"
#include "client/panex/scrollbar.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
namespace
{
constexpr int kDefaultItemHeight = 22;
// A layout brings in the scroll bar only when there are more rows than this, so by default from
// the hundredth item on.
constexpr int kDefaultVisibleLines = 99;
// The room an item's content is given beyond its own width.
constexpr int kWidthPadding = 8;
} // namespace

// The quoted names after the message names are the keys the values are read from, so they must
// match what senders write: OnMenuItemSelected itself posts "MenuItemSelected" with the pointer
// under "panel".
void Menu::DeclareMessages(PanelMessageMapBuilder<Menu>& map)
{
	map.Add<&Menu::OnMenuItemSelected>("MenuItemSelected", "panel");
	map.Add<&Menu::OnSliderMoved>("ScrollBarSliderMoved");
	map.Add<&Menu::OnKeyModeSet>("KeyModeSet");
	map.Add<&Menu::OnCursorEnteredMenuItem>("CursorEnteredMenuItem", "VPanel");
	map.Add<&Menu::OnCursorExitedMenuItem>("CursorExitedMenuItem", "VPanel");
}

Menu::Menu(Panel* parent, const char* panelName)
	: Panel(nullptr, panelName), m_iMenuItemHeight(kDefaultItemHeight), m_iFixedWidth(0), m_iMinimumWidth(0),
	  m_iNumVisibleLines(kDefaultVisibleLines), m_pScrollBar(nullptr), m_bUseScrollBar(false), m_iMenuWide(0),
	  m_bRecalculateWidth(true), m_iCurrentlySelectedItemID(-1), m_bKeyMode(false), m_iCheckImageWidth(0),
	  m_SeparatorColor(0, 0, 0, 0), m_iActivatedItem(0)
{
	RegisterPanelClass<Menu>();
	if (IsProportional())
		m_iMenuItemHeight = GetSchemeManager()->ScaleProportional(kDefaultItemHeight);
	m_pScrollBar = new ScrollBar(this, "MenuScrollBar", true);
	m_pScrollBar->SetVisible(false);
	// Slider movement comes back to the menu as "ScrollBarSliderMoved" and so reaches
	// OnSliderMoved.
	m_pScrollBar->AddActionSignalTarget(this);
	SetZPos(1);
	// The base version is called on purpose: Menu::SetVisible would announce a "MenuClose" for a
	// menu that has not been opened yet.
	Panel::SetVisible(false);
	MakePopup(false, false);
	// A menu without a parent stays where the popup went: on the screen's root.
	if (parent)
		SetParent(parent);
}

Menu::~Menu() = default;

// ---- items

int Menu::AddMenuItem(MenuItem* item)
{
	// The ID is the index in m_MenuItems and stays fixed until DeleteAllItems. m_SortedItems lists
	// the IDs in display order, so code that deals with rows goes through it, and RowOf leads back
	// from an ID to its row.
	item->SetParent(this);
	// A handle is stored rather than a pointer, so an item deleted elsewhere resolves to null in
	// GetMenuItem instead of leaving a dangling pointer.
	const int id = m_MenuItems.AddToTail(GetCore()->PanelToHPanel(item->GetPanelHandle()));
	m_SortedItems.AddToTail(id);
	InvalidateLayout(false, false);
	// ComputeWidth keeps its last result until this flag is set, so without it a longer item would
	// not widen the menu.
	m_bRecalculateWidth = true;
	return id;
}

// The text-taking overloads for plain, checkable and cascading items all end here. A wide text,
// when given, decides the constructor and the narrow one is ignored. The name is what
// SetItemEnabled looks items up by. The message is handed on to the item, and without a target the
// item gets no extra receiver for its signals.
int Menu::AddItemOf(const char* name, const char* text, const char16_t* wideText, KeyValues* message, Panel* target,
					const KeyValues* userData, Menu* cascadeMenu, bool checkable)
{
	MenuItem* item = wideText ? new MenuItem(this, name, wideText, cascadeMenu, checkable)
							  : new MenuItem(this, name, text, cascadeMenu, checkable);
	item->SetCommand(message);
	if (target)
		item->AddActionSignalTarget(target);
	item->SetUserData(userData);
	return AddMenuItem(item);
}

namespace
{
// Wraps a command string in a new "Command" message with the string under "command". It goes to
// the item through SetCommand, so the callers do not free it.
KeyValues* CommandOf(const char* command) { return new KeyValues("Command", "command", command); }
} // namespace

// With nothing but a text, the text serves as the item's name, its label and its command.
int Menu::AddMenuItem(const char* itemText, Panel* target, const KeyValues* userData)
{
	return AddItemOf(itemText, itemText, nullptr, CommandOf(itemText), target, userData, nullptr, false);
}
int Menu::AddMenuItem(const char* itemText, KeyValues* message, Panel* target, const KeyValues* userData)
{
	return AddItemOf(itemText, itemText, nullptr, message, target, userData, nullptr, false);
}
int Menu::AddMenuItem(const char* itemText, const char* command, Panel* target, const KeyValues* userData)
{
	return AddItemOf(itemText, itemText, nullptr, CommandOf(command), target, userData, nullptr, false);
}
int Menu::AddMenuItem(const char* itemName, const char16_t* wideText, KeyValues* message, Panel* target,
					  const KeyValues* userData)
{
	return AddItemOf(itemName, nullptr, wideText, message, target, userData, nullptr, false);
}
int Menu::AddMenuItem(const char* itemName, const char* itemText, KeyValues* message, Panel* target,
					  const KeyValues* userData)
{
	return AddItemOf(itemName, itemText, nullptr, message, target, userData, nullptr, false);
}
int Menu::AddMenuItem(const char* itemName, const char16_t* wideText, const char* command, Panel* target,
					  const KeyValues* userData)
{
	return AddItemOf(itemName, nullptr, wideText, CommandOf(command), target, userData, nullptr, false);
}
int Menu::AddMenuItem(const char* itemName, const char* itemText, const char* command, Panel* target,
					  const KeyValues* userData)
{
	return AddItemOf(itemName, itemText, nullptr, CommandOf(command), target, userData, nullptr, false);
}

// The checkable overloads differ from the plain ones only in the last flag, which also makes
// PerformLayout leave the item's text without the indent that other items get.
int Menu::AddCheckableMenuItem(const char* itemText, Panel* target, const KeyValues* userData)
{
	return AddItemOf(itemText, itemText, nullptr, CommandOf(itemText), target, userData, nullptr, true);
}
int Menu::AddCheckableMenuItem(const char* itemText, KeyValues* message, Panel* target, const KeyValues* userData)
{
	return AddItemOf(itemText, itemText, nullptr, message, target, userData, nullptr, true);
}
int Menu::AddCheckableMenuItem(const char* itemText, const char* command, Panel* target, const KeyValues* userData)
{
	return AddItemOf(itemText, itemText, nullptr, CommandOf(command), target, userData, nullptr, true);
}
int Menu::AddCheckableMenuItem(const char* itemName, const char16_t* wideText, KeyValues* message, Panel* target,
							   const KeyValues* userData)
{
	return AddItemOf(itemName, nullptr, wideText, message, target, userData, nullptr, true);
}
int Menu::AddCheckableMenuItem(const char* itemName, const char* itemText, KeyValues* message, Panel* target,
							   const KeyValues* userData)
{
	return AddItemOf(itemName, itemText, nullptr, message, target, userData, nullptr, true);
}
int Menu::AddCheckableMenuItem(const char* itemName, const char16_t* wideText, const char* command, Panel* target,
							   const KeyValues* userData)
{
	return AddItemOf(itemName, nullptr, wideText, CommandOf(command), target, userData, nullptr, true);
}
int Menu::AddCheckableMenuItem(const char* itemName, const char* itemText, const char* command, Panel* target,
							   const KeyValues* userData)
{
	return AddItemOf(itemName, itemText, nullptr, CommandOf(command), target, userData, nullptr, true);
}

// The cascading overloads pass the submenu on to the item, which from then on returns it from
// GetMenu.
int Menu::AddCascadingMenuItem(const char* itemText, Panel* target, Menu* cascadeMenu, const KeyValues* userData)
{
	return AddItemOf(itemText, itemText, nullptr, CommandOf(itemText), target, userData, cascadeMenu, false);
}
int Menu::AddCascadingMenuItem(const char* itemText, KeyValues* message, Panel* target, Menu* cascadeMenu,
							   const KeyValues* userData)
{
	return AddItemOf(itemText, itemText, nullptr, message, target, userData, cascadeMenu, false);
}
int Menu::AddCascadingMenuItem(const char* itemText, const char* command, Panel* target, Menu* cascadeMenu,
							   const KeyValues* userData)
{
	return AddItemOf(itemText, itemText, nullptr, CommandOf(command), target, userData, cascadeMenu, false);
}
int Menu::AddCascadingMenuItem(const char* itemName, const char16_t* wideText, KeyValues* message, Panel* target,
							   Menu* cascadeMenu, const KeyValues* userData)
{
	return AddItemOf(itemName, nullptr, wideText, message, target, userData, cascadeMenu, false);
}
int Menu::AddCascadingMenuItem(const char* itemName, const char* itemText, KeyValues* message, Panel* target,
							   Menu* cascadeMenu, const KeyValues* userData)
{
	return AddItemOf(itemName, itemText, nullptr, message, target, userData, cascadeMenu, false);
}
int Menu::AddCascadingMenuItem(const char* itemName, const char16_t* wideText, const char* command, Panel* target,
							   Menu* cascadeMenu, const KeyValues* userData)
{
	return AddItemOf(itemName, nullptr, wideText, CommandOf(command), target, userData, cascadeMenu, false);
}
int Menu::AddCascadingMenuItem(const char* itemName, const char* itemText, const char* command, Panel* target,
							   Menu* cascadeMenu, const KeyValues* userData)
{
	return AddItemOf(itemName, itemText, nullptr, CommandOf(command), target, userData, cascadeMenu, false);
}

// The message belongs to the menu whatever the outcome: a valid item takes it over, and for an
// invalid ID it is freed here. A null userData leaves the item's present data in place.
void Menu::UpdateMenuItem(int itemID, const char16_t* wideText, KeyValues* message, const KeyValues* userData)
{
	MenuItem* item = GetMenuItem(itemID);
	if (!item)
	{
		if (message)
			message->deleteThis();
		return;
	}
	item->SetText(wideText);
	item->SetCommand(message);
	if (userData)
		item->SetUserData(userData);
}

void Menu::UpdateMenuItem(int itemID, const char* itemText, KeyValues* message, const KeyValues* userData)
{
	MenuItem* item = GetMenuItem(itemID);
	if (!item)
	{
		if (message)
			message->deleteThis();
		return;
	}
	item->SetText(itemText);
	item->SetCommand(message);
	if (userData)
		item->SetUserData(userData);
}

// The common way from an ID to an item. It gives null both for an ID out of range and for an item
// whose panel no longer exists, so callers have to test the result even for IDs below the item
// count.
MenuItem* Menu::GetMenuItem(int itemID)
{
	if (itemID < 0 || itemID >= m_MenuItems.Count())
		return nullptr;
	PanelHandle item = GetCore()->HPanelToPanel(m_MenuItems[itemID]);
	return item ? static_cast<MenuItem*>(GetPanelInterface()->GetPanel(item, GetControlsModuleName())) : nullptr;
}

bool Menu::IsValidMenuID(int itemID) { return GetMenuItem(itemID) != nullptr; }

// For an item with a submenu the answer comes from the submenu's active item, and so on down the
// chain. A disabled item at any level ends the search with null.
KeyValues* Menu::GetItemUserData(int itemID)
{
	MenuItem* item = GetMenuItem(itemID);
	if (!item || !item->IsEnabled())
		return nullptr;
	if (Menu* submenu = item->GetMenu())
		return submenu->GetItemUserData(submenu->GetActiveItem());
	return item->GetUserData();
}

// The size is in bytes, not characters, and a buffer that cannot hold even one char16_t is left
// untouched. An unknown ID gives an empty string, so the caller need not clear the buffer first.
void Menu::GetItemText(int itemID, char16_t* text, int bufferBytes)
{
	if (!text || bufferBytes < static_cast<int>(sizeof(char16_t)))
		return;
	if (MenuItem* item = GetMenuItem(itemID))
		item->GetText(text, bufferBytes);
	else
		text[0] = 0;
}

void Menu::SetItemEnabled(int itemID, bool state)
{
	if (MenuItem* item = GetMenuItem(itemID))
		item->SetEnabled(state);
}

// Names are compared without regard to case, and the loop does not stop at the first hit: items
// sharing a name are all switched. A null name does nothing.
void Menu::SetItemEnabled(const char* itemName, bool state)
{
	for (int id = 0; itemName && id < m_MenuItems.Count(); ++id)
		if (MenuItem* item = GetMenuItem(id); item && strcasecmp(item->GetName(), itemName) == 0)
			item->SetEnabled(state);
}

void Menu::DeleteAllItems()
{
	// Items are marked rather than deleted on the spot, so an item whose own message led here is
	// not destroyed while its code still runs.
	for (int id = 0; id < m_MenuItems.Count(); ++id)
		if (MenuItem* item = GetMenuItem(id))
			item->MarkForDeletion();
	m_MenuItems.RemoveAll();
	m_SortedItems.RemoveAll();
	// Ids start again from 0: an old highlight would name a new item.
	m_iCurrentlySelectedItemID = -1;
	InvalidateLayout();
}

void Menu::SetFixedWidth(int width)
{
	m_iFixedWidth = width;
	InvalidateLayout();
}

void Menu::SetNumberOfVisibleItems(int count)
{
	m_iNumVisibleLines = count;
	InvalidateLayout();
}

// The signal goes out first and the ID is recorded after it. An unknown or disabled item neither
// fires nor changes the active item.
void Menu::ActivateItem(int itemID)
{
	MenuItem* item = GetMenuItem(itemID);
	if (!item || !item->IsEnabled())
		return;
	item->FireActionSignal();
	m_iActivatedItem = itemID;
}

// Turns a display row into an ID before activating. A row outside the list is ignored.
void Menu::ActivateItemByRow(int row)
{
	if (row >= 0 && row < m_SortedItems.Count())
		ActivateItem(m_SortedItems[row]);
}

int Menu::GetItemCount() { return m_MenuItems.Count(); }

int Menu::GetMenuID(int row) { return row >= 0 && row < m_SortedItems.Count() ? m_SortedItems[row] : -1; }

// The reverse of GetMenuID, by linear search. It gives -1 for an ID that is not in the list, which
// MoveAlongMenuItemList uses to start from outside the rows.
int Menu::RowOf(int itemID)
{
	for (int row = 0; row < m_SortedItems.Count(); ++row)
		if (m_SortedItems[row] == itemID)
			return row;
	return -1;
}

void Menu::SetMenuItemChecked(int itemID, bool state)
{
	if (MenuItem* item = GetMenuItem(itemID))
		item->SetChecked(state);
}

bool Menu::IsChecked(int itemID)
{
	MenuItem* item = GetMenuItem(itemID);
	return item && item->IsChecked();
}

// A submenu is a child of the item that opens it, so the type of the parent tells a submenu from a
// top-level menu, for which this is null.
MenuItem* Menu::GetParentMenuItem() { return dynamic_cast<MenuItem*>(GetParent()); }

// ---- choosing, highlighting, showing

void Menu::OnMenuItemSelected(Panel* panel)
{
	// Hiding also posts "MenuClose", closes open submenus and clears the highlight.
	SetVisible(false);
	m_pScrollBar->SetVisible(false);
	// A submenu closes the chain of open menus above it.
	if (MenuItem* parentItem = GetParentMenuItem())
		if (Menu* parentMenu = parentItem->GetParentMenu())
		{
			KeyValues* message = new KeyValues("MenuItemSelected");
			// The item chosen at the bottom of the chain is passed on unchanged, so every menu
			// above learns the real choice rather than the submenu it came through.
			message->SetPtr("panel", panel);
			PostMessage(parentMenu, message);
		}
	for (int id = 0; id < m_MenuItems.Count(); ++id)
		if (GetMenuItem(id) == panel)
			m_iActivatedItem = id;
	if (PanelHandle parent = GetVParent())
	{
		KeyValues* message = new KeyValues("MenuItemSelected");
		message->SetPtr("panel", panel);
		PostMessage(parent, message);
	}
}

void Menu::SetCurrentlyHighlightedItem(int itemID)
{
	// Returning early keeps a repeated call from disarming the item that is still highlighted and
	// from posting the signal again. Arming the new item is left to the callers; -1 only clears
	// the highlight.
	if (itemID == m_iCurrentlySelectedItemID)
		return;
	if (MenuItem* previous = GetMenuItem(m_iCurrentlySelectedItemID))
		previous->DisarmItem();
	PostActionSignal(new KeyValues("MenuItemHighlight", "itemID", itemID));
	m_iCurrentlySelectedItemID = itemID;
}

// Null spares no item, so every submenu is closed; hiding the menu and moving the slider use it
// that way.
void Menu::CloseOtherMenus(MenuItem* item)
{
	for (int id = 0; id < m_MenuItems.Count(); ++id)
	{
		MenuItem* other = GetMenuItem(id);
		if (other && other != item)
			other->CloseCascadeMenu();
	}
}

void Menu::SetVisible(bool state)
{
	// A call that changes nothing must have no effect, or hiding a hidden menu would post
	// "MenuClose" again.
	if (state == IsVisible())
		return;
	if (!state)
	{
		PostActionSignal(new KeyValues("MenuClose"));
		CloseOtherMenus(nullptr);
		SetCurrentlyHighlightedItem(-1);
	}
	else
	{
		// The focus is what later closes the menu: losing it runs OnKillFocus.
		MoveToFront();
		RequestFocus();
	}
	Panel::SetVisible(state);
	m_bUseScrollBar = false;
}

void Menu::OnKillFocus()
{
	// Focus that moved to the menu itself or to a panel inside it, which includes a submenu
	// hanging from one of its items, does not count as lost.
	const PanelHandle focus = GetInput()->GetFocus();
	if (focus && (focus == GetPanelHandle() || GetPanelInterface()->HasParent(focus, GetPanelHandle())))
		return;
	if (!IsKeyboardInputEnabled() && !focus)
		return;
	MenuItem* parentItem = GetParentMenuItem();
	Menu* parentMenu = parentItem ? parentItem->GetParentMenu() : nullptr;
	// Moving the mouse over the parent menu makes that menu request the focus in OnCursorMoved.
	// The submenu must survive this, so it comes back to the front and stays open. In key mode the
	// same change of focus closes it.
	if (parentMenu && focus == parentMenu->GetPanelHandle() && !m_bKeyMode)
	{
		MoveToFront();
		return;
	}
	// Hiding a visible menu tells "MenuClose" again: its targets hear it twice.
	PostActionSignal(new KeyValues("MenuClose"));
	SetVisible(false);
}

// ---- colours and scheme

void Menu::SetBgColor(Color color)
{
	// The colour also goes to the submenus, whose own SetBgColor passes it further down, so a
	// whole tree of menus takes one colour.
	Panel::SetBgColor(color);
	for (int id = 0; id < m_MenuItems.Count(); ++id)
		if (MenuItem* item = GetMenuItem(id))
			if (Menu* submenu = item->GetMenu())
				submenu->SetBgColor(color);
}

void Menu::SetFgColor(Color color)
{
	Panel::SetFgColor(color);
	for (int id = 0; id < m_MenuItems.Count(); ++id)
		if (MenuItem* item = GetMenuItem(id))
			if (Menu* submenu = item->GetMenu())
				submenu->SetFgColor(color);
}

void Menu::ApplySchemeSettings(ISchemeData* scheme)
{
	Panel::ApplySchemeSettings(scheme);
	SetFgColor(GetSchemeColor("Menu.TextColor", scheme));
	SetBgColor(GetSchemeColor("Menu.BgColor", scheme));
	m_SeparatorColor = GetSchemeColor("BorderDark", Color(255, 255, 255, 0), scheme);
	// The widest check picture sets the indent that PerformLayout gives to the items without one,
	// so that all texts line up. The width only grows here: pictures 12 and 16 wide give 16.
	for (int id = 0; id < m_MenuItems.Count(); ++id)
	{
		MenuItem* item = GetMenuItem(id);
		if (!item || !item->IsCheckable())
			continue;
		int wide, tall;
		item->GetCheckImageSize(wide, tall);
		m_iCheckImageWidth = std::max<int>(m_iCheckImageWidth, wide);
	}
	m_bRecalculateWidth = true;
	InvalidateLayout();
}

void Menu::SetBorderFromScheme()
{
	ISchemeData* scheme = GetSchemeManager()->GetSchemeData(GetScheme());
	if (IBorder* border = scheme ? scheme->GetBorder("MenuBorder") : nullptr)
		SetBorder(border);
}

void Menu::OnCommand(const char* command) { PostActionSignal(new KeyValues("Command", "command", command)); }

// ---- layout

void Menu::ComputeWidth()
{
	// Reading the size of every item's content is skipped while nothing has changed. The result is
	// the widest content plus the padding, and at least the minimum width: contents 60 and 65 wide
	// give 68 and then 73. The comparison is made in long long so that an extreme width cannot
	// overflow it.
	if (!m_bRecalculateWidth)
		return;
	int width = 0;
	for (int id = 0; id < m_MenuItems.Count(); ++id)
	{
		MenuItem* item = GetMenuItem(id);
		if (!item)
			continue;
		int wide, tall;
		item->GetContentSize(wide, tall);
		if (static_cast<long long>(wide) > static_cast<long long>(width) - kWidthPadding)
			width = SatAdd(wide, kWidthPadding);
	}
	m_iMenuWide = std::max<int>(width, m_iMinimumWidth);
	m_bRecalculateWidth = false;
}

// The order matters. The scroll bar is settled first because it decides which rows are visible and
// how much width is left, then the rows are stacked, then the width is found, and only then can
// the items and the menu get their sizes. Placing a submenu and the bar comes last, as both read
// the menu's final size.
void Menu::PerformLayout()
{
	int left, top, right, bottom;
	GetInset(left, top, right, bottom);
	if (m_SortedItems.Count() > m_iNumVisibleLines)
	{
		AddScrollBar();
		MakeItemsVisibleInScrollRange();
	}
	else
		RemoveScrollBar();
	SetBorderFromScheme();
	// Read again because the border has just been set, and the sizes below must use the inset that
	// goes with it.
	GetInset(left, top, right, bottom);

	long long y = 0;
	for (int row = 0; row < m_SortedItems.Count(); ++row)
	{
		MenuItem* item = GetMenuItem(m_SortedItems[row]);
		// Rows scrolled out of view are hidden and take no space, so the first row in view always
		// lands at y = 0.
		if (!item || !item->IsVisible())
			continue;
		item->SetPos(0, Saturate(y));
		y += m_iMenuItemHeight;
		if (item->IsCheckable())
			item->SetTextInset(0, 0);
		else if (m_iCheckImageWidth > 0)
			item->SetTextInset(m_iCheckImageWidth, 0);
	}
	const int scrollWide = m_bUseScrollBar ? m_pScrollBar->GetWide() : 0;
	// A fixed width covers the whole menu with its bar: 200 with a bar 17 wide leaves 183 for the
	// items, and the bar is added back when the menu is sized. The value is widened before it is
	// negated, since negating the smallest int would overflow.
	if (m_iFixedWidth)
		m_iMenuWide = SatAdd(m_iFixedWidth, -static_cast<long long>(scrollWide));
	else
		ComputeWidth();
	const int itemWide = SatAdd(m_iMenuWide, -static_cast<long long>(left) - right);
	for (int id = 0; id < m_MenuItems.Count(); ++id)
		if (MenuItem* item = GetMenuItem(id))
			item->SetSize(itemWide, m_iMenuItemHeight);
	// The height follows from the rows in view: three items of 22 with an inset of 1 above and
	// below give 66 + 2 = 68.
	Panel::SetSize(SatAdd(m_iMenuWide, scrollWide), Saturate(static_cast<long long>(top) + y + bottom));
	if (GetParentMenuItem())
		PositionCascadingMenu();
	if (m_bUseScrollBar)
		LayoutScrollBar();
	for (int id = 0; id < m_MenuItems.Count(); ++id)
		if (MenuItem* item = GetMenuItem(id))
			item->InvalidateLayout();
	Repaint();
}

void Menu::AddScrollBar()
{
	m_bUseScrollBar = true;
	m_pScrollBar->SetVisible(true);
}

void Menu::RemoveScrollBar()
{
	m_bUseScrollBar = false;
	m_pScrollBar->SetVisible(false);
}

void Menu::LayoutScrollBar()
{
	int left, top, right, bottom;
	GetInset(left, top, right, bottom);
	m_pScrollBar->SetEnabled(false);
	// The range counts rows and the window is the number of rows in view, so the bar's value can
	// be read as the first row shown.
	m_pScrollBar->SetRangeWindow(m_iNumVisibleLines);
	m_pScrollBar->SetRange(0, m_SortedItems.Count());
	m_pScrollBar->SetButtonStep(1);
	const int scrollWide = m_pScrollBar->GetWide();
	m_pScrollBar->SetPos(SatAdd(GetWide(), -static_cast<long long>(right) - scrollWide), 1);
	m_pScrollBar->SetSize(scrollWide, SatAdd(GetTall(), -static_cast<long long>(top) - bottom));
}

void Menu::MakeItemsVisibleInScrollRange()
{
	const int rows = m_SortedItems.Count();
	// When fewer rows remain than fit, the window starts earlier so that it is full.
	const int start = std::max(0, std::min(m_pScrollBar->GetValue(), rows - m_iNumVisibleLines));
	for (int row = 0; row < rows; ++row)
		if (MenuItem* item = GetMenuItem(m_SortedItems[row]))
			item->SetVisible(row >= start && row - start < m_iNumVisibleLines);
}

// Scrolls by the least amount that brings the row into view: above the window it becomes the first
// row, below it the last. With 5 lines and a value of 0, row 7 sets the value to 3 and shows rows
// 3 to 7. Without a scroll bar, or for the -1 that RowOf gives, nothing happens.
void Menu::ScrollToRow(int row)
{
	if (!m_bUseScrollBar || row < 0)
		return;
	const int value = m_pScrollBar->GetValue();
	if (row < value)
		m_pScrollBar->SetValue(row);
	else if (row >= value + m_iNumVisibleLines)
		m_pScrollBar->SetValue(row - m_iNumVisibleLines + 1);
	MakeItemsVisibleInScrollRange();
}

void Menu::PositionCascadingMenu()
{
	MenuItem* item = GetParentMenuItem();
	int x = 0, y = 0, localX, localY;
	item->LocalToScreen(x, y);
	item->GetPos(localX, localY);
	x = Saturate(static_cast<long long>(x) + localX + item->GetWide());
	int workX, workY, workWide, workTall;
	GetSurface()->GetWorkspaceBounds(workX, workY, workWide, workTall);
	const int wide = GetWide();
	// At this point x is the item's right edge. If the submenu would pass the right end of the
	// workspace, it opens on the left instead: an edge at 500, an item 100 wide and a menu 80 wide
	// give 500 - 80 - 100 - 2 = 318, so the menu ends 2 pixels before the item starts at 400.
	if (static_cast<long long>(x) + wide > static_cast<long long>(workX) + workWide)
		x = Saturate(static_cast<long long>(x) - wide - item->GetWide() - 2);
	else
		x = SatAdd(x, 1);
	SetPos(x, SatAdd(y, -1));
	MoveToFront();
}

void Menu::Paint()
{
	if (!m_bUseScrollBar)
		return;
	int left, top, right, bottom;
	GetInset(left, top, right, bottom);
	int x, y;
	m_pScrollBar->GetPos(x, y);
	GetSurface()->SetDrawColor(m_SeparatorColor);
	// A line one pixel wide down the menu's height, which separates the items from the scroll bar.
	GetSurface()->FillRect(x - left, -1, x - left + 1, GetTall());
}

// ---- keyboard

void Menu::OnKeyCodePressed(KeyCode code)
{
	// Key mode makes the menu ignore items entering and leaving the cursor. Scrolling by key moves
	// items under a mouse at rest, and without this they would take the highlight away from the
	// keyboard. OnCursorMoved ends it once the mouse really moves.
	m_bKeyMode = true;
	if (PanelHandle parent = GetVParent())
		PostMessage(parent, new KeyValues("KeyModeSet"));
}

// Steps one row up or down from the highlight and goes on by recursion past rows that are missing,
// hidden or without text. The depth bounds this, so a menu with nothing but such rows ends after
// one call more than it has rows.
void Menu::MoveAlongMenuItemList(int direction, int depth)
{
	const int rows = m_SortedItems.Count();
	if (rows == 0)
		return;
	// With no highlight RowOf gives -1, so down starts at row 0. Up gives -2, which the checks
	// below turn into the last row, or with a scroll bar into the first row in view.
	int row = RowOf(m_iCurrentlySelectedItemID) + direction;
	// A short menu wraps around at its ends, while one with a scroll bar stops there.
	if (row >= rows)
		row = m_bUseScrollBar ? rows - 1 : 0;
	if (row < 0)
		row = m_bUseScrollBar ? m_pScrollBar->GetValue() : rows - 1;
	if (m_bUseScrollBar)
	{
		const int value = m_pScrollBar->GetValue();
		if (row < value || row >= value + m_iNumVisibleLines)
		{
			// One step is usually enough: with 5 lines and a value of 0, moving to row 5 sets the
			// value to 1. If the view had been scrolled away from the highlight, the row is still
			// outside after the step, and the bar jumps straight to it.
			m_pScrollBar->SetValue(value + direction);
			const int moved = m_pScrollBar->GetValue();
			if (row < moved || row >= moved + m_iNumVisibleLines)
				m_pScrollBar->SetValue(row);
			// The rows in view change now, so the row just scrolled to counts as shown.
			MakeItemsVisibleInScrollRange();
		}
	}
	// Set before the recursion, which takes its starting row from the highlight; each skipped row
	// is therefore highlighted for a moment and signalled.
	SetCurrentlyHighlightedItem(m_SortedItems[row]);
	MenuItem* item = GetMenuItem(m_SortedItems[row]);
	// Room for one character and the terminator, enough to tell whether the item has a text at
	// all.
	char16_t text[2] = {0, 0};
	if (item)
		item->GetText(text, sizeof(text));
	if ((!item || !text[0] || !item->IsVisible()) && depth < rows)
		MoveAlongMenuItemList(direction, depth + 1);
}

void Menu::OnKeyCodeTyped(KeyCode code)
{
	IInput* input = GetInput();
	if (input->IsKeyDown(KEY_LALT) || input->IsKeyDown(KEY_RALT))
	{
		Panel::OnKeyCodeTyped(code);
		PostActionSignal(new KeyValues("MenuClose"));
	}
	switch (code)
	{
	case KEY_ENTER:
		if (IsValidMenuID(m_iCurrentlySelectedItemID))
			ActivateItem(m_iCurrentlySelectedItemID);
		else
			Panel::OnKeyCodeTyped(code);
		break;
	case KEY_ESCAPE:
		SetVisible(false);
		break;
	case KEY_UP:
	case KEY_DOWN:
		MoveAlongMenuItemList(code == KEY_UP ? -1 : 1, 0);
		if (MenuItem* item = GetMenuItem(m_iCurrentlySelectedItemID))
			item->ArmItem();
		break;
	case KEY_LEFT:
		// Left closes a submenu only; a top-level menu leaves the key to the base class.
		if (GetParentMenuItem())
			SetVisible(false);
		else
			Panel::OnKeyCodeTyped(code);
		break;
	case KEY_RIGHT:
	{
		MenuItem* item = GetMenuItem(m_iCurrentlySelectedItemID);
		// Right is for entering submenus, so on any other item the key goes to the base class and
		// does not trigger the item.
		if (item && item->HasMenu())
			ActivateItem(m_iCurrentlySelectedItemID);
		else
			Panel::OnKeyCodeTyped(code);
		break;
	}
	default:
		break;
	}
}

void Menu::OnKeyTyped(char16_t unichar)
{
	const int count = m_MenuItems.Count();
	if (count == 0)
		return;
	// The search compares first letters without regard to case, in ID order starting after the
	// highlighted item and wrapping at the end, so typing a letter again moves on to the next
	// match. From item 2 of 5 it tries 3, 4, 0 and 1. When none matches, the starting item is the
	// one chosen.
	const wint_t wanted = std::towlower(unichar);
	const int start = IsValidMenuID(m_iCurrentlySelectedItemID) ? m_iCurrentlySelectedItemID : 0;
	int chosen = start;
	for (int step = 1; step < count; ++step)
	{
		const int id = (start + step) % count;
		MenuItem* item = GetMenuItem(id);
		char16_t text[2] = {0, 0};
		if (item)
			item->GetText(text, sizeof(text));
		if (text[0] && std::towlower(text[0]) == wanted)
		{
			chosen = id;
			break;
		}
	}
	SetCurrentlyHighlightedItem(chosen);
	// The search works with IDs but the scroll bar with rows, hence the conversion.
	ScrollToRow(RowOf(chosen));
	MenuItem* item = GetMenuItem(chosen);
	if (item && !item->IsArmed())
		item->ArmItem();
	InvalidateLayout();
}

// ---- mouse

void Menu::OnCursorEnteredMenuItem(int vpanel)
{
	// In key mode the keyboard owns the highlight, and an item that merely slid under the cursor
	// must not take it.
	if (m_bKeyMode)
		return;
	Panel* panel = GetPanelInterface()->GetPanel(static_cast<PanelHandle>(vpanel), GetControlsModuleName());
	for (int id = 0; panel && id < m_MenuItems.Count(); ++id)
	{
		MenuItem* item = GetMenuItem(id);
		if (item != panel)
			continue;
		// Only a panel found among this menu's own items is acted on. The item is armed first, and
		// the highlight call then disarms the previous one.
		item->ArmItem();
		if (item->HasMenu())
			item->OpenCascadeMenu();
		SetCurrentlyHighlightedItem(id);
		return;
	}
}

void Menu::OnCursorExitedMenuItem(int vpanel)
{
	// Leaving an item only disarms it. The highlight ID is kept, so a following arrow key
	// continues from the last item the mouse was on.
	if (m_bKeyMode)
		return;
	Panel* panel = GetPanelInterface()->GetPanel(static_cast<PanelHandle>(vpanel), GetControlsModuleName());
	for (int id = 0; panel && id < m_MenuItems.Count(); ++id)
		if (GetMenuItem(id) == panel)
			static_cast<MenuItem*>(panel)->DisarmItem();
}

void Menu::OnCursorMoved(int x, int y)
{
	// A real movement hands control back to the mouse after key mode.
	m_bKeyMode = false;
	if (PanelHandle parent = GetVParent())
	{
		KeyValues* message = new KeyValues("OnCursorMoved", "x", x, "y", y);
		GetPanelInterface()->SendMessage(parent, message, GetPanelHandle());
		// SendMessage delivers at once and leaves the message with the sender, unlike the posted
		// messages elsewhere, so it is freed here.
		message->deleteThis();
	}
	// Taking the focus lets keys go to the menu under the mouse; an open submenu that loses it
	// this way stays open through the check in OnKillFocus.
	RequestFocus();
	InvalidateLayout();
}

void Menu::OnMouseWheeled(int delta)
{
	// Wheeling up gives a positive delta and lowers the value, so one notch at value 5 leads to 4.
	// The layout that follows picks the visible rows from the new value.
	m_pScrollBar->SetValue(SatAdd(m_pScrollBar->GetValue(), -static_cast<long long>(delta)));
	InvalidateLayout();
}

void Menu::OnSliderMoved()
{
	// The items are about to move, and an open submenu would be left beside the wrong row, so
	// submenus are closed before the new layout.
	CloseOtherMenus(nullptr);
	InvalidateLayout();
	Repaint();
}
} // namespace panex
