#pragma once
// The pop-up list of commands: items stacked top-down, a scroll bar when there
// are more than it may show, keyboard navigation and hotkeys by first letter,
// cascading submenus, checkable items and per-item user data. It tells its
// owner through "MenuItemSelected", "MenuItemHighlight", "MenuClose" and the
// chosen item's own command.
#include <cstdint>

#include "client/panex/button.h"
#include "client/panex/image.h"
#include "client/panex/panelptr.h"

namespace panex
{
class Menu;
class MenuItem;
class ScrollBar;

// The check box of a checkable item: a box glyph, and a check mark while checked.
class MenuItemCheckImage : public TextImage
{
public:
	explicit MenuItemCheckImage(MenuItem* item);
	void Paint() override;

private:
	MenuItem* m_pMenuItem;
};

class MenuItem : public Button
{
	PANEX_DECLARE_CLASS(MenuItem, Button);

public:
	static void DeclareMessages(PanelMessageMapBuilder<MenuItem>& map);

	// The item opens cascadeMenu (which it adopts) when given; else it may be checkable.
	MenuItem(Menu* parent, const char* panelName, const char* text, Menu* cascadeMenu = nullptr,
			 bool checkable = false);
	MenuItem(Menu* parent, const char* panelName, const char16_t* text, Menu* cascadeMenu = nullptr,
			 bool checkable = false);
	~MenuItem() override;

	virtual void ArmItem();
	virtual void DisarmItem();
	virtual void OnKeyModeSet();
	// The set-up of the constructors: adopts a submenu and its arrow, or moves the text aside
	// for a check mark; then no focus border, content "west", no mouse capture.
	virtual void Init(Menu* cascadeMenu, bool checkable);

	// Without a submenu: tells the menu, fires the command, flips the check.
	// With one: opens it when the menu is driven by the keys.
	void FireActionSignal() override;
	bool CanBeDefaultButton() override { return false; }
	using Button::GetBorder;
	IBorder* GetBorder(bool depressed, bool armed, bool selected, bool keyFocus) override { return nullptr; }
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void PerformLayout() override;
	void OnCursorEntered() override;
	void OnCursorExited() override;
	void OnCursorMoved(int x, int y) override;
	void OnKeyCodeReleased(KeyCode code) override;
	// Also the item's "MenuClose": its menu's focus-loss rules.
	void OnKillFocus() override;

	void OpenCascadeMenu();
	void CloseCascadeMenu();
	bool HasMenu() { return GetMenu() != nullptr; }
	// The submenu, or null (also once it is gone).
	Menu* GetMenu();
	// The menu the item is in, or null.
	Menu* GetParentMenu();
	bool IsCheckable() const { return m_bCheckable; }
	bool IsChecked() const { return m_bChecked; }
	// Ignored unless the item is checkable.
	void SetChecked(bool state);
	void GetCheckImageSize(int& wide, int& tall);
	KeyValues* GetUserData() { return m_pUserData; }
	// Keeps a copy; null clears it.
	void SetUserData(const KeyValues* userData);

private:
	PanelPtr<Menu> m_pCascadeMenu;
	bool m_bCheckable;
	bool m_bChecked;
	TextImage* m_pCascadeArrow;
	int m_nCascadeArrowIndex;
	MenuItemCheckImage* m_pCheck;
	KeyValues* m_pUserData;
};

class Menu : public Panel
{
	PANEX_DECLARE_CLASS(Menu, Panel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<Menu>& map);

	Menu(Panel* parent, const char* panelName);
	~Menu() override;

	// The item becomes a child of the menu and its last row; answers its id.
	virtual int AddMenuItem(MenuItem* item);
	// Each maker answers the new item's id. A text given alone is also the
	// item's name (and, without a command, its command); a command string
	// becomes "Command" with "command"; the item keeps a copy of the user data.
	virtual int AddMenuItem(const char* itemText, Panel* target, const KeyValues* userData = nullptr);
	virtual int AddMenuItem(const char* itemText, KeyValues* message, Panel* target,
							const KeyValues* userData = nullptr);
	virtual int AddMenuItem(const char* itemText, const char* command, Panel* target,
							const KeyValues* userData = nullptr);
	virtual int AddMenuItem(const char* itemName, const char16_t* wideText, KeyValues* message, Panel* target,
							const KeyValues* userData = nullptr);
	virtual int AddMenuItem(const char* itemName, const char* itemText, KeyValues* message, Panel* target,
							const KeyValues* userData = nullptr);
	virtual int AddMenuItem(const char* itemName, const char16_t* wideText, const char* command, Panel* target,
							const KeyValues* userData = nullptr);
	virtual int AddMenuItem(const char* itemName, const char* itemText, const char* command, Panel* target,
							const KeyValues* userData = nullptr);
	virtual int AddCheckableMenuItem(const char* itemText, Panel* target, const KeyValues* userData = nullptr);
	virtual int AddCheckableMenuItem(const char* itemText, KeyValues* message, Panel* target,
									 const KeyValues* userData = nullptr);
	virtual int AddCheckableMenuItem(const char* itemText, const char* command, Panel* target,
									 const KeyValues* userData = nullptr);
	virtual int AddCheckableMenuItem(const char* itemName, const char16_t* wideText, KeyValues* message, Panel* target,
									 const KeyValues* userData = nullptr);
	virtual int AddCheckableMenuItem(const char* itemName, const char* itemText, KeyValues* message, Panel* target,
									 const KeyValues* userData = nullptr);
	virtual int AddCheckableMenuItem(const char* itemName, const char16_t* wideText, const char* command, Panel* target,
									 const KeyValues* userData = nullptr);
	virtual int AddCheckableMenuItem(const char* itemName, const char* itemText, const char* command, Panel* target,
									 const KeyValues* userData = nullptr);
	virtual int AddCascadingMenuItem(const char* itemText, Panel* target, Menu* cascadeMenu,
									 const KeyValues* userData = nullptr);
	virtual int AddCascadingMenuItem(const char* itemText, KeyValues* message, Panel* target, Menu* cascadeMenu,
									 const KeyValues* userData = nullptr);
	virtual int AddCascadingMenuItem(const char* itemText, const char* command, Panel* target, Menu* cascadeMenu,
									 const KeyValues* userData = nullptr);
	virtual int AddCascadingMenuItem(const char* itemName, const char16_t* wideText, KeyValues* message, Panel* target,
									 Menu* cascadeMenu, const KeyValues* userData = nullptr);
	virtual int AddCascadingMenuItem(const char* itemName, const char* itemText, KeyValues* message, Panel* target,
									 Menu* cascadeMenu, const KeyValues* userData = nullptr);
	virtual int AddCascadingMenuItem(const char* itemName, const char16_t* wideText, const char* command, Panel* target,
									 Menu* cascadeMenu, const KeyValues* userData = nullptr);
	virtual int AddCascadingMenuItem(const char* itemName, const char* itemText, const char* command, Panel* target,
									 Menu* cascadeMenu, const KeyValues* userData = nullptr);
	// Takes the message; a copy of the user data replaces the item's when given.
	virtual void UpdateMenuItem(int itemID, const char16_t* wideText, KeyValues* message,
								const KeyValues* userData = nullptr);
	virtual void UpdateMenuItem(int itemID, const char* itemText, KeyValues* message,
								const KeyValues* userData = nullptr);
	virtual bool IsValidMenuID(int itemID);
	virtual int GetInvalidMenuID() { return -1; }
	// An enabled item's user data; a cascading item answers its submenu's active item's.
	virtual KeyValues* GetItemUserData(int itemID);
	virtual void GetItemText(int itemID, char16_t* text, int bufferBytes);
	virtual void SetItemEnabled(int itemID, bool state);
	// Every item of that name, compared without case.
	virtual void SetItemEnabled(const char* itemName, bool state);
	virtual void DeleteAllItems();
	virtual void SetFixedWidth(int width);
	virtual void SetMenuItemHeight(int height) { m_iMenuItemHeight = height; }
	virtual void SetNumberOfVisibleItems(int count);
	virtual void ActivateItem(int itemID);
	virtual void ActivateItemByRow(int row);
	virtual int GetActiveItem() { return m_iActivatedItem; }
	virtual int GetItemCount();
	virtual int GetMenuID(int row);
	virtual void OnMenuItemSelected(Panel* panel);
	virtual void AddScrollBar();
	virtual void RemoveScrollBar();
	virtual void OnSliderMoved();
	virtual void SetBorderFromScheme();
	virtual void MakeItemsVisibleInScrollRange();
	virtual void OnKeyModeSet() { m_bKeyMode = true; }
	virtual void OnCursorEnteredMenuItem(int vpanel);
	virtual void OnCursorExitedMenuItem(int vpanel);

	void SetMinimumWidth(int width) { m_iMinimumWidth = width; }
	int GetMinimumWidth() const { return m_iMinimumWidth; }
	void SetMenuItemChecked(int itemID, bool state);
	bool IsChecked(int itemID);
	// The item behind an id, or null for an invalid one.
	MenuItem* GetMenuItem(int itemID);
	int GetCurrentlyHighlightedItem() const { return m_iCurrentlySelectedItemID; }
	void SetCurrentlyHighlightedItem(int itemID);
	bool IsKeyMode() const { return m_bKeyMode; }
	bool IsScrollBarInUse() const { return m_bUseScrollBar; }
	ScrollBar* GetScrollBar() { return m_pScrollBar; }
	// Closes every open submenu but that of the given item (null: all).
	void CloseOtherMenus(MenuItem* item);
	// The width must be found again at the next layout.
	void ForceCalculateWidth() { m_bRecalculateWidth = true; }
	// Its row scrolled into view.
	void ScrollToRow(int row);

	void SetVisible(bool state) override;
	void SetBgColor(Color color) override;
	void SetFgColor(Color color) override;
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void OnCommand(const char* command) override;
	void OnKillFocus() override;
	void OnCursorMoved(int x, int y) override;
	void OnMouseWheeled(int delta) override;
	void OnKeyCodePressed(KeyCode code) override;
	void OnKeyCodeTyped(KeyCode code) override;
	void OnKeyTyped(char16_t unichar) override;
	void Paint() override;
	void PerformLayout() override;

private:
	// One item made and added; the item takes the message.
	int AddItemOf(const char* name, const char* text, const char16_t* wideText, KeyValues* message, Panel* target,
				  const KeyValues* userData, Menu* cascadeMenu, bool checkable);
	int RowOf(int itemID);
	void MoveAlongMenuItemList(int direction, int depth);
	void ComputeWidth();
	void LayoutScrollBar();
	void PositionCascadingMenu();
	// The menu is a submenu: its parent is an item of another menu.
	MenuItem* GetParentMenuItem();

	int32_t m_iMenuItemHeight;
	int32_t m_iFixedWidth;
	int32_t m_iMinimumWidth;
	int32_t m_iNumVisibleLines;
	ScrollBar* m_pScrollBar;
	// Item ids index this list of serial handles: an item deleted elsewhere leaves an invalid id.
	CUtlVector<HPanel> m_MenuItems;
	CUtlVector<int> m_SortedItems;
	bool m_bUseScrollBar;
	int32_t m_iMenuWide;
	bool m_bRecalculateWidth;
	int32_t m_iCurrentlySelectedItemID;
	bool m_bKeyMode;
	int32_t m_iCheckImageWidth;
	Color m_SeparatorColor;
	int32_t m_iActivatedItem;
};
} // namespace panex
