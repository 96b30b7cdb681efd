// ComboBox and its arrow button.
#include "client/panex/combobox.h"

#include <strings.h>

#include <algorithm>
#include <cwctype>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/menu.h"
#include "client/panex/menubutton.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"

namespace panex
{
namespace
{
// Item texts and the box's text are compared up to this many characters.
constexpr int kTextChars = 256;

// Compares exactly, case included, but at most 255 characters: what a buffer of kTextChars holds
// besides its end. A text that was cut when copied into such a buffer therefore still equals its
// full original, and two texts of 300 characters that differ after the 255th count as the same.
bool SameText(const char16_t* a, const char16_t* b)
{
	for (int i = 0; i < kTextChars - 1; ++i)
	{
		if (a[i] != b[i])
			return false;
		if (!a[i])
			return true;
	}
	return true;
}
} // namespace

// ---- the arrow button

ComboBoxButton::ComboBoxButton(Panel* parent, const char* panelName, const char* text) : Button(parent, panelName, text)
{
	RegisterPanelClass<ComboBoxButton>();
	SetButtonBorderEnabled(false);
}

void ComboBoxButton::ApplySchemeSettings(ISchemeData* scheme)
{
	// The base class goes first, so that the font, inset and colours set below replace its own.
	Button::ApplySchemeSettings(scheme);
	SetFont(scheme->GetFont("Marlett", IsProportional()));
	SetContentAlignment(a_west);
	SetTextInset(3, 0);
	const Color background = GetSchemeColor("ComboBoxButton.BgColor", scheme);
	// The three states share one background, so arming or pressing changes the arrow's colour
	// alone. The disabled background is kept apart and chosen in GetButtonBgColor.
	SetDefaultColor(GetSchemeColor("ComboBoxButton.ArrowColor", scheme), background);
	SetArmedColor(GetSchemeColor("ComboBoxButton.ArmedArrowColor", scheme), background);
	SetDepressedColor(GetSchemeColor("ComboBoxButton.ArmedArrowColor", scheme), background);
	m_DisabledBgColor = GetSchemeColor("ComboBoxButton.DisabledBgColor", scheme);
}

Color ComboBoxButton::GetButtonBgColor() { return IsEnabled() ? Button::GetButtonBgColor() : m_DisabledBgColor; }

void ComboBoxButton::OnCursorExited()
{
	// The box, not the arrow, decides when the arrow disarms.
	if (PanelHandle parent = GetVParent())
	{
		KeyValues* message = new KeyValues("CursorExited");
		GetPanelInterface()->SendMessage(parent, message, GetPanelHandle());
		// SendMessage leaves the message with the sender, so it is freed here.
		message->deleteThis();
	}
}

// ---- the box

void ComboBox::DeclareMessages(PanelMessageMapBuilder<ComboBox>& map)
{
	map.Add<&ComboBox::ActivateItem>("ActivateItem", "itemID");
	map.Add<&ComboBox::OnMenuClose>("MenuClose");
	map.Add<&ComboBox::OnMenuItemSelected>("MenuItemSelected");
}

ComboBox::ComboBox(Panel* parent, const char* panelName, int numLines, bool allowEdit)
	: TextEntry(parent, panelName), m_pButton(nullptr), m_bPreventTextChangeMessage(false),
	  m_iDirection(MenuButton::kOpenBelow), m_iOpenOffsetY(0)
{
	RegisterPanelClass<ComboBox>();
	SetEditable(allowEdit);
	// A text too long for the box ends in three dots instead of scrolling.
	SetHorizontalScrolling(false);
	Menu* menu = new Menu(this, nullptr);
	menu->SetNumberOfVisibleItems(numLines);
	// The list reports its closing and the choice of an item to the box, which handles them in
	// OnMenuClose and OnMenuItemSelected.
	menu->AddActionSignalTarget(this);
	m_pDropDown = menu;
	// In the Marlett font, which the button's ApplySchemeSettings sets, this letter is drawn as a
	// down arrow.
	m_pButton = new ComboBoxButton(this, nullptr, "u");
	// The click comes back as this command to OnCommand, which opens or closes the list.
	m_pButton->SetCommand("ButtonClicked");
	m_pButton->AddActionSignalTarget(this);
	// The list reacts when the mouse button goes down, not when it is released.
	m_pButton->SetButtonActivationType(Button::ACTIVATE_ONPRESSED);
}

Menu* ComboBox::GetMenu() { return m_pDropDown; }

// Replaces the list and deletes the old one later, not on the spot. Null is allowed and leaves the
// box without a list, which is why the other methods test GetMenu first.
void ComboBox::SetMenu(Menu* menu)
{
	if (Menu* old = GetMenu())
		old->MarkForDeletion();
	m_pDropDown = menu;
	if (menu)
		menu->SetParent(this);
}

// ---- items

void ComboBox::SetNumberOfVisibleItems(int count)
{
	if (Menu* menu = GetMenu())
		menu->SetNumberOfVisibleItems(count);
}

// Returns the new item's ID, or -1 without a list or a text. An ID is not a row: GetMenuID turns a
// row into an ID.
int ComboBox::AddItem(const char16_t* itemText, const KeyValues* userData)
{
	Menu* menu = GetMenu();
	if (!menu || !itemText)
		return -1;
	// The box is the target of this command, so choosing the item sets the box's text.
	KeyValues* command = new KeyValues("SetText");
	command->SetWString("text", itemText);
	char text[128];
	GetLocalize()->ConvertWideToNarrow(itemText, text, sizeof(text));
	return menu->AddMenuItem(text, command, this, userData);
}

int ComboBox::AddItem(const char* itemText, const KeyValues* userData)
{
	Menu* menu = GetMenu();
	if (!menu || !itemText)
		return -1;
	return menu->AddMenuItem(itemText, new KeyValues("SetText", "text", itemText), this, userData);
}

int ComboBox::GetItemCount()
{
	Menu* menu = GetMenu();
	return menu ? menu->GetItemCount() : 0;
}

bool ComboBox::UpdateItem(int itemID, const char16_t* itemText, const KeyValues* userData)
{
	Menu* menu = GetMenu();
	if (!menu || !menu->IsValidMenuID(itemID) || !itemText)
		return false;
	// The command has to change along with the label, otherwise choosing the item would still set
	// the old text. It is created after the checks above, so a refused update leaves nothing to
	// free.
	KeyValues* command = new KeyValues("SetText");
	command->SetWString("text", itemText);
	menu->UpdateMenuItem(itemID, itemText, command, userData);
	InvalidateLayout();
	return true;
}

bool ComboBox::UpdateItem(int itemID, const char* itemText, const KeyValues* userData)
{
	Menu* menu = GetMenu();
	if (!menu || !menu->IsValidMenuID(itemID) || !itemText)
		return false;
	menu->UpdateMenuItem(itemID, itemText, new KeyValues("SetText", "text", itemText), userData);
	InvalidateLayout();
	return true;
}

bool ComboBox::IsItemIDValid(int itemID)
{
	Menu* menu = GetMenu();
	return menu && menu->IsValidMenuID(itemID);
}

void ComboBox::SetItemEnabled(int itemID, bool state)
{
	if (Menu* menu = GetMenu())
		menu->SetItemEnabled(itemID, state);
}

void ComboBox::SetItemEnabled(const char* itemName, bool state)
{
	if (Menu* menu = GetMenu())
		menu->SetItemEnabled(itemName, state);
}

void ComboBox::DeleteAllItems()
{
	if (Menu* menu = GetMenu())
		menu->DeleteAllItems();
}

void ComboBox::SetDropdownButtonVisible(bool state) { m_pButton->SetVisible(state); }

bool ComboBox::IsDropdownVisible()
{
	Menu* menu = GetMenu();
	return menu && menu->IsVisible();
}

void ComboBox::ActivateItem(int itemID)
{
	if (Menu* menu = GetMenu())
		menu->ActivateItem(itemID);
}

void ComboBox::ActivateItemByRow(int row)
{
	if (Menu* menu = GetMenu())
		menu->ActivateItemByRow(row);
}

int ComboBox::GetActiveItem()
{
	Menu* menu = GetMenu();
	return menu ? menu->GetActiveItem() : -1;
}

// Without a list the active item is -1 and the result null.
KeyValues* ComboBox::GetActiveItemUserData() { return GetItemUserData(GetActiveItem()); }

KeyValues* ComboBox::GetItemUserData(int itemID)
{
	Menu* menu = GetMenu();
	return menu ? menu->GetItemUserData(itemID) : nullptr;
}

// The size counts bytes, not characters. Without a list the text comes back empty, provided that
// the buffer has the two bytes for its end.
void ComboBox::GetItemText(int itemID, char16_t* text, int bufferBytes)
{
	if (Menu* menu = GetMenu())
		menu->GetItemText(itemID, text, bufferBytes);
	else if (text && bufferBytes >= static_cast<int>(sizeof(char16_t)))
		text[0] = 0;
}

// Of several items with the same text the first row is found; -1 means no match or no list.
int ComboBox::RowOfText(const char16_t* text)
{
	Menu* menu = GetMenu();
	for (int row = 0; menu && row < menu->GetItemCount(); ++row)
	{
		char16_t itemText[kTextChars];
		menu->GetItemText(menu->GetMenuID(row), itemText, sizeof(itemText));
		if (SameText(itemText, text))
			return row;
	}
	return -1;
}

// ---- the text

void ComboBox::SetText(const char16_t* text)
{
	if (!text)
		text = u"";
	// A text that begins with # is looked up as a localisation token. When the lookup finds
	// nothing, the text is shown as it was given.
	if (text[0] == u'#')
	{
		char token[kTextChars];
		GetLocalize()->ConvertWideToNarrow(text, token, sizeof(token));
		if (const char16_t* localised = GetLocalize()->Find(token))
			text = localised;
	}
	char16_t current[kTextChars];
	CopyText(current, kTextChars);
	// Setting the text the box already shows posts no "TextChanged", but the list is closed either
	// way.
	if (!SameText(current, text))
	{
		// The text is set before the message is posted, so a listener that reads the box finds the
		// new one.
		TextEntry::SetText(text);
		KeyValues* changed = new KeyValues("TextChanged");
		changed->SetWString("text", text);
		PostActionSignal(changed);
		Repaint();
	}
	HideMenu();
}

// ---- the list

void ComboBox::PositionMenu()
{
	Menu* menu = GetMenu();
	if (!menu)
		return;
	int x, y;
	// Fills in x and y from the box, the list's direction and the offset. Layout calls this as
	// well as ShowMenu, so the list follows the box when it is resized.
	DropDownPosition(this, menu, m_iDirection, m_iOpenOffsetY, x, y);
	menu->SetPos(x, y);
	menu->SetFixedWidth(GetWide());
}

void ComboBox::ShowMenu()
{
	Menu* menu = GetMenu();
	if (!menu)
		return;
	// The method is a toggle: a call while the list is open closes it.
	if (menu->IsVisible())
	{
		HideMenu();
		return;
	}
	if (!menu->IsEnabled())
		return;
	// The layout is done now, because scrolling to the row and placing the list below depend on
	// its current size.
	menu->InvalidateLayout(true, false);
	char16_t text[kTextChars];
	CopyText(text, kTextChars);
	// The row is found from the box's text, not from the active item. In an editable box the text
	// may match no item, and then the list opens without a new highlight.
	const int row = RowOfText(text);
	if (row >= 0)
	{
		const int id = menu->GetMenuID(row);
		menu->SetCurrentlyHighlightedItem(id);
		if (MenuItem* item = menu->GetMenuItem(id))
			item->ArmItem();
		menu->ScrollToRow(row);
	}
	PositionMenu();
	MoveToFront();
	// The hook runs while the list is placed but still hidden, so its changes are there when the
	// list appears.
	OnShowMenu(menu);
	menu->SetVisible(true);
	menu->RequestFocus();
	SelectNone();
	m_pButton->SetArmed(true);
	Repaint();
}

// Also runs when the list is closed already, for example from SetText. OnHideMenu is called in
// that case too, and with null when there is no list, so an override must accept both.
void ComboBox::HideMenu()
{
	Menu* menu = GetMenu();
	if (menu)
		menu->SetVisible(false);
	Repaint();
	OnHideMenu(menu);
}

void ComboBox::ReopenMenu()
{
	// Hiding comes first because ShowMenu alone would close an open list. The second call then
	// finds the row and the position afresh.
	HideMenu();
	ShowMenu();
}

void ComboBox::OnMenuClose()
{
	// The cases are tried in order. A box that has the focus selects its text; a choice still
	// pending brings the focus back; a cursor over the box counts as entering it anew; otherwise
	// the arrow disarms.
	HideMenu();
	if (HasFocus())
		SelectAllText();
	else if (m_bPreventTextChangeMessage)
	{
		m_bPreventTextChangeMessage = false;
		RequestFocus();
	}
	else if (IsCursorOver())
	{
		SelectAllText();
		OnCursorEntered();
		RequestFocus();
	}
	else
		m_pButton->SetArmed(false);
}

void ComboBox::OnMenuItemSelected()
{
	// Marks a choice whose closing OnMenuClose has yet to handle. "TextChanged" is not held back
	// by it in this code.
	m_bPreventTextChangeMessage = true;
	// The list tells of its closing before of the choice: when it is closed
	// already, the focus comes back now.
	if (!IsDropdownVisible())
	{
		m_bPreventTextChangeMessage = false;
		RequestFocus();
	}
	Repaint();
}

void ComboBox::OnCommand(const char* command)
{
	if (strcasecmp(command, "ButtonClicked") == 0)
		ShowMenu();
}

// ---- input

void ComboBox::OnMousePressed(MouseCode code)
{
	if (!GetMenu() || !IsEnabled())
		return;
	// A press that reaches the box while the cursor is elsewhere closes the list.
	if (!IsCursorOver())
	{
		HideMenu();
		return;
	}
	// In an editable box a press goes to the text, and the arrow is what opens the list. A
	// read-only box opens it from a press anywhere on it.
	if (IsEditable())
	{
		TextEntry::OnMousePressed(code);
		HideMenu();
		return;
	}
	RequestFocus();
	ShowMenu();
}

void ComboBox::OnMouseDoublePressed(MouseCode code)
{
	// For a read-only box the second press is a press like the first, so it closes the list that
	// the first one opened.
	if (IsEditable())
		TextEntry::OnMouseDoublePressed(code);
	else
		OnMousePressed(code);
}

// The caller must have checked that there is a list and that the row exists.
void ComboBox::ChooseRow(int row)
{
	Menu* menu = GetMenu();
	const int id = menu->GetMenuID(row);
	char16_t text[kTextChars];
	menu->GetItemText(id, text, sizeof(text));
	// The text is set before the item is activated, so the item's own "SetText" command finds it
	// in place and "TextChanged" is not posted twice.
	SetText(text);
	SelectAllText();
	menu->ActivateItem(id);
}

void ComboBox::OnKeyCodeTyped(KeyCode code)
{
	Menu* menu = GetMenu();
	if (!menu || (code != KEY_UP && code != KEY_DOWN))
	{
		TextEntry::OnKeyCodeTyped(code);
		return;
	}
	char16_t text[kTextChars];
	CopyText(text, kTextChars);
	int row = RowOfText(text);
	// A typed text that matches no item gives no row to move from, so the key does nothing.
	if (row < 0)
		return;
	// The ends do not wrap: with five items, Up on row 0 gives -1 and is held at 0, and Down on
	// row 4 gives 5 and is held at 4. A row was found, so the upper bound is at least 0.
	row = std::clamp(row + (code == KEY_UP ? -1 : 1), 0, menu->GetItemCount() - 1);
	ChooseRow(row);
}

void ComboBox::OnKeyTyped(char16_t unichar)
{
	Menu* menu = GetMenu();
	// In a read-only box with items, a typed letter jumps to an item that begins with it;
	// otherwise the key is ordinary text input.
	if (IsEditable() || !menu || menu->GetItemCount() == 0)
	{
		TextEntry::OnKeyTyped(unichar);
		return;
	}
	const int rows = menu->GetItemCount();
	// Stays 0 when no item is active.
	int start = 0;
	for (int row = 0; row < rows; ++row)
		if (menu->GetMenuID(row) == menu->GetActiveItem())
			start = row;
	const wint_t wanted = std::towlower(unichar);
	int chosen = start;
	// Starts one row past the active item and wraps, so typing the same letter again moves to the
	// next match. With five rows and row 3 active it looks at 4, 0, 1 and 2. Without a match the
	// starting row is chosen.
	for (int step = 1; step < rows; ++step)
	{
		const int row = (start + step) % rows;
		// Room for the first letter and the end of the text, which is all the comparison needs.
		char16_t text[2] = {0, 0};
		menu->GetItemText(menu->GetMenuID(row), text, sizeof(text));
		if (text[0] && std::towlower(text[0]) == wanted)
		{
			chosen = row;
			break;
		}
	}
	ChooseRow(chosen);
}

void ComboBox::OnSetFocus()
{
	TextEntry::OnSetFocus();
	SelectAllText();
}

void ComboBox::OnKillFocus() { SelectNone(); }

void ComboBox::OnCursorEntered()
{
	TextEntry::OnCursorEntered();
	m_pButton->SetArmed(true);
}

void ComboBox::OnCursorExited()
{
	TextEntry::OnCursorExited();
	// An open list keeps the arrow armed; OnMenuClose settles it afterwards.
	if (!IsDropdownVisible())
		m_pButton->SetArmed(false);
}

// ---- layout and scheme

void ComboBox::PerformLayout()
{
	TextEntry::PerformLayout();
	int wide, tall;
	GetPaintSize(wide, tall);
	// The arrow is a square at the right end, sized by the height: a paint area of 100 by 20 puts
	// it at x 84, y 2, with sides of 18.
	m_pButton->SetBounds(wide - tall + 4, 2, tall - 2, tall - 2);
	SetCursor(15);
	m_pButton->SetEnabled(IsEnabled());
	PositionMenu();
}

void ComboBox::OnSizeChanged(int wide, int tall)
{
	TextEntry::OnSizeChanged(wide, tall);
	// The layout runs at once because the line below needs the arrow's new width: a box 100 wide
	// with an arrow of 18 leaves 82 for the text.
	PerformLayout();
	// The text ends where the arrow begins.
	SetDrawWidth(wide - m_pButton->GetWide());
}

void ComboBox::ApplySchemeSettings(ISchemeData* scheme)
{
	// The base class goes first, so that its border does not replace the one set here.
	TextEntry::ApplySchemeSettings(scheme);
	SetBorder(scheme->GetBorder("ComboBoxBorder"));
}
} // namespace panex
