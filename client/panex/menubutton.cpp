// MenuButton, and where drop-downs open.
#include "client/panex/menubutton.h"

#include <algorithm>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/menu.h"
#include "client/panex/saturate.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/isurface.h"

namespace panex
{
// Starts from the owner's bottom-left corner, (0, tall) in its own coordinates, unless the cursor
// position replaces it. A direction that matches no named case opens below, one pixel right and
// down.
void DropDownPosition(Panel* owner, Menu* menu, int direction, int openOffsetY, int& x, int& y)
{
	const int tall = owner->GetTall();
	x = 0;
	y = tall;
	if (direction == MenuButton::kOpenAtCursor)
		GetInput()->GetCursorPos(x, y);
	else if (direction == MenuButton::kOpenFromParent && owner->GetVParent())
	{
		owner->ParentLocalToScreen(x, y);
		// Cancels the +1 that x gets at the end in this direction. openOffsetY counts in this
		// branch only.
		x = SatAdd(x, -1);
		y = SatAdd(y, openOffsetY);
	}
	else
		owner->LocalToScreen(x, y);
	// y is the owner's bottom edge here, so both heights come off it: with the bottom at 524, an
	// owner 24 tall and a menu 100 tall, y is 524 - 100 - 24 - 1 = 399, one pixel row clear of the
	// owner. The long long sum cannot overflow before Saturate.
	if (direction == MenuButton::kOpenAbove)
		y = Saturate(static_cast<long long>(y) - menu->GetTall() - tall - 1);
	else if (direction == MenuButton::kOpenBelow)
		y = SatAdd(y, 1);
	else
	{
		x = SatAdd(x, 1);
		y = SatAdd(y, 1);
	}
}

void MenuButton::DeclareMessages(PanelMessageMapBuilder<MenuButton>& map)
{
	map.Add<&MenuButton::OnMenuClose>("MenuClose");
}

MenuButton::MenuButton(Panel* parent, const char* panelName, const char* text)
	: Button(parent, panelName, text), m_iDirection(kOpenBelow), m_iOpenOffsetY(0)
{
	RegisterPanelClass<MenuButton>();
	SetUseCaptureMouse(false);
	SetButtonActivationType(ACTIVATE_ONPRESSED);
}

Menu* MenuButton::GetMenu() { return m_pMenu; }

void MenuButton::SetMenu(Menu* menu)
{
	m_pMenu = menu;
	if (!menu)
		return;
	menu->SetVisible(false);
	menu->AddActionSignalTarget(this);
	menu->SetParent(this);
}

void MenuButton::HideMenu()
{
	// The menu may be null, and OnHideMenu is called even then, so overrides must allow for it.
	Menu* menu = GetMenu();
	if (menu)
		menu->SetVisible(false);
	ForceDepressed(false);
	Repaint();
	OnHideMenu(menu);
}

void MenuButton::OnMenuClose()
{
	HideMenu();
	PostActionSignal(new KeyValues("MenuClose"));
}

void MenuButton::DoClick()
{
	Menu* menu = GetMenu();
	if (!menu)
		return;
	// Tested before IsEnabled, so an open menu can still be closed after it was disabled.
	if (menu->IsVisible())
	{
		HideMenu();
		return;
	}
	if (!menu->IsEnabled())
		return;
	// The menu's height and width are read below, so its layout is brought up to date first.
	menu->InvalidateLayout(true, false);
	int x, y;
	DropDownPosition(this, menu, m_iDirection, m_iOpenOffsetY, x, y);
	// Kept inside the workspace across, the right edge winning; never moved up.
	int workX, workY, workWide, workTall;
	GetSurface()->GetWorkspaceBounds(workX, workY, workWide, workTall);
	x = std::max(x, workX);
	// With a workspace from 0 to 1280, a menu 200 wide at x 1150 would end at 1350, so it moves to
	// 1080.
	if (static_cast<long long>(x) + menu->GetWide() > static_cast<long long>(workX) + workWide)
		x = Saturate(static_cast<long long>(workX) + workWide - menu->GetWide());
	menu->SetPos(x, y);
	MoveToFront();
	OnShowMenu(menu);
	ForceDepressed(true);
	menu->SetVisible(true);
	menu->RequestFocus();
}

void MenuButton::OnKillFocus()
{
	// Focus that went to the menu itself, as DoClick requests, must not close it.
	Menu* menu = GetMenu();
	if (menu && !menu->HasFocus())
		HideMenu();
	InvalidateLayout();
	Repaint();
}

void MenuButton::OnCursorEntered()
{
	Button::OnCursorEntered();
	if (PanelHandle parent = GetVParent())
		GetCore()->PostMessage(parent,
							   new KeyValues("CursorEnteredMenuButton", "VPanel", static_cast<int>(GetPanelHandle())),
							   0.0f, kNoPanel);
}

void MenuButton::OnKeyCodePressed(KeyCode code)
{
	// Enter opens the menu when it is typed; were the press to click too, the two would cancel.
	if (code == KEY_ENTER)
		return;
	Button::OnKeyCodePressed(code);
}

void MenuButton::OnKeyCodeTyped(KeyCode code)
{
	IInput* input = GetInput();
	// Enter with shift, control or alt held is left to the button's own handling.
	const bool modified = input->IsKeyDown(KEY_LSHIFT) || input->IsKeyDown(KEY_RSHIFT) ||
						  input->IsKeyDown(KEY_LCONTROL) || input->IsKeyDown(KEY_RCONTROL) ||
						  input->IsKeyDown(KEY_LALT) || input->IsKeyDown(KEY_RALT);
	if (code == KEY_ENTER && !modified)
	{
		// The enter that opened the menu is spent: passed on, it would press the dialog's default button too.
		DoClick();
		return;
	}
	Button::OnKeyCodeTyped(code);
}
} // namespace panex
