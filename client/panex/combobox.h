#pragma once
// A text entry with a drop-down list of choices behind an arrow button:
// choosing an item puts its text in and signals "TextChanged" with "text";
// up and down step through the items, and a read-only box picks by letter.
#include "client/panex/button.h"
#include "client/panex/textentry.h"

namespace panex
{
class Menu;

// The arrow: a symbol glyph without a border; leaving it is leaving the combo box.
class ComboBoxButton : public Button
{
	PANEX_DECLARE_CLASS(ComboBoxButton, Button);

public:
	ComboBoxButton(Panel* parent, const char* panelName, const char* text);

	void ApplySchemeSettings(ISchemeData* scheme) override;
	Color GetButtonBgColor() override;
	using Button::GetBorder;
	IBorder* GetBorder(bool depressed, bool armed, bool selected, bool keyFocus) override { return nullptr; }
	void OnCursorExited() override;

private:
	Color m_DisabledBgColor;
};

class ComboBox : public TextEntry
{
	PANEX_DECLARE_CLASS(ComboBox, TextEntry);

public:
	static void DeclareMessages(PanelMessageMapBuilder<ComboBox>& map);

	ComboBox(Panel* parent, const char* panelName, int numLines, bool allowEdit);

	virtual void OnShowMenu(Menu* menu) {}
	virtual void OnHideMenu(Menu* menu) {}
	virtual void SetNumberOfVisibleItems(int count);
	// Answer the new item's id; choosing the item sets its text.
	virtual int AddItem(const char16_t* itemText, const KeyValues* userData);
	virtual int AddItem(const char* itemText, const KeyValues* userData);
	virtual int GetItemCount();
	virtual bool UpdateItem(int itemID, const char16_t* itemText, const KeyValues* userData);
	virtual bool UpdateItem(int itemID, const char* itemText, const KeyValues* userData);
	virtual bool IsItemIDValid(int itemID);
	virtual void SetItemEnabled(int itemID, bool state);
	virtual void SetItemEnabled(const char* itemName, bool state);
	virtual void DeleteAllItems();
	virtual void RemoveAll() { DeleteAllItems(); }
	// An operation that does nothing, kept in its place among the item operations.
	virtual void Reserved() {}
	virtual void SetDropdownButtonVisible(bool state);
	virtual bool IsDropdownVisible();
	virtual void ActivateItem(int itemID);
	virtual void ActivateItemByRow(int row);
	virtual int GetActiveItem();
	virtual KeyValues* GetActiveItemUserData();
	virtual KeyValues* GetItemUserData(int itemID);
	virtual void GetItemText(int itemID, char16_t* text, int bufferBytes);
	// The old list is deleted; the new one becomes the box's.
	virtual void SetMenu(Menu* menu);
	virtual Menu* GetMenu();
	virtual void ReopenMenu();
	virtual void HideMenu();
	virtual void OnMenuClose();
	// Opens the list, or closes it when open.
	virtual void ShowMenu();
	virtual void SetOpenDirection(int direction) { m_iDirection = direction; }
	virtual void OnMenuItemSelected();

	// A '#' token is localised; a change posts "TextChanged"; the list closes.
	void SetText(const char16_t* text) override;
	using TextEntry::SetText;
	void OnSizeChanged(int wide, int tall) override;
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void OnCommand(const char* command) override;
	void OnSetFocus() override;
	void OnKillFocus() override;
	void OnCursorEntered() override;
	void OnCursorExited() override;
	void OnMousePressed(MouseCode code) override;
	void OnMouseDoublePressed(MouseCode code) override;
	void OnKeyCodeTyped(KeyCode code) override;
	void OnKeyTyped(char16_t unichar) override;
	void PerformLayout() override;

	ComboBoxButton* GetButton() { return m_pButton; }

private:
	void PositionMenu();
	// The row whose item shows this text, or -1.
	int RowOfText(const char16_t* text);
	// Sets the row's item text, selects it all and activates the item.
	void ChooseRow(int row);

	PanelPtr<Menu> m_pDropDown;
	ComboBoxButton* m_pButton;
	bool m_bPreventTextChangeMessage;
	int m_iDirection;
	int m_iOpenOffsetY;
};
} // namespace panex
