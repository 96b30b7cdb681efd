#pragma once
// A button that opens its menu below (or above, or at the cursor) when
// pressed, and closes it when pressed again or when the menu closes.
#include "client/panex/button.h"
#include "client/panex/panelptr.h"

namespace panex
{
class Menu;

class MenuButton : public Button
{
	PANEX_DECLARE_CLASS(MenuButton, Button);

public:
	// Where the menu opens.
	enum
	{
		kOpenAbove = 2,
		kOpenBelow = 3, // aligned to the left edge
		kOpenAtCursor = 4,
		kOpenFromParent = 5, // below, placed by the parent's coordinates
	};

	static void DeclareMessages(PanelMessageMapBuilder<MenuButton>& map);

	MenuButton(Panel* parent, const char* panelName, const char* text);

	virtual void OnShowMenu(Menu* menu) {}
	virtual void OnHideMenu(Menu* menu) {}
	// The menu becomes a child of the button, hidden, and tells it what happens.
	virtual void SetMenu(Menu* menu);
	virtual void HideMenu();
	virtual void OnMenuClose();
	virtual void SetOpenOffsetY(int offset) { m_iOpenOffsetY = offset; }
	virtual void SetOpenDirection(int direction) { m_iDirection = direction; }

	void DoClick() override;
	bool CanBeDefaultButton() override { return false; }
	void DrawFocusBorder(int x0, int y0, int x1, int y1) override {}
	void OnKillFocus() override;
	void OnCursorEntered() override;
	void OnKeyCodePressed(KeyCode code) override;
	void OnKeyCodeTyped(KeyCode code) override;

	// The menu, or null (also once it is gone).
	Menu* GetMenu();

private:
	PanelPtr<Menu> m_pMenu;
	int m_iDirection;
	int m_iOpenOffsetY;
};

// Where a drop-down opens for the owner (w x h) in the given direction: the
// menu's top-left corner on the screen.
void DropDownPosition(Panel* owner, Menu* menu, int direction, int openOffsetY, int& x, int& y);
} // namespace panex
