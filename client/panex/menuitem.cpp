// MenuItem and its check image.
#include <cstdlib>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/menu.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"

namespace panex
{
namespace
{
// Pixels between the item's edge and its check box.
constexpr int kCheckOffset = 6;
} // namespace

// ---- the check image

MenuItemCheckImage::MenuItemCheckImage(MenuItem* item) : TextImage(u"g"), m_pMenuItem(item) { SetSize(20, 13); }

void MenuItemCheckImage::Paint()
{
	SetTextFont(GetFont());
	SetTextColor(m_pMenuItem->GetBgColor());
	PrintChar(0, 0, u'g');
	if (!m_pMenuItem->IsChecked())
		return;
	if (m_pMenuItem->IsEnabled())
	{
		SetTextColor(m_pMenuItem->GetButtonFgColor());
		PrintChar(0, 2, u'a');
		return;
	}
	// The disabled mark is drawn twice, the first copy one pixel right and down, so that the
	// second covers most of it and leaves an engraved edge. Swapping the two would put the wrong
	// colour on top.
	SetTextColor(m_pMenuItem->GetDisabledFgColor1());
	PrintChar(1, 3, u'a');
	SetTextColor(m_pMenuItem->GetDisabledFgColor2());
	PrintChar(0, 2, u'a');
}

// ---- the item

void MenuItem::DeclareMessages(PanelMessageMapBuilder<MenuItem>& map)
{
	// The closing of the cascade menu, which has this item as a signal target, is handled like a
	// loss of focus: it is passed on to the parent menu.
	map.Add<&MenuItem::OnKillFocus>("MenuClose");
	map.Add<&MenuItem::ArmItem>("ArmItem");
	map.Add<&MenuItem::DisarmItem>("DisarmItem");
	map.Add<&MenuItem::OnKeyModeSet>("KeyModeSet");
}

MenuItem::MenuItem(Menu* parent, const char* panelName, const char* text, Menu* cascadeMenu, bool checkable)
	: Button(parent, panelName, text)
{
	RegisterPanelClass<MenuItem>();
	MenuItem::Init(cascadeMenu, checkable);
}

MenuItem::MenuItem(Menu* parent, const char* panelName, const char16_t* text, Menu* cascadeMenu, bool checkable)
	: Button(parent, panelName, text)
{
	RegisterPanelClass<MenuItem>();
	MenuItem::Init(cascadeMenu, checkable);
}

// A cascade menu wins over checkable: an item given both gets the arrow and no check, and
// SetChecked then does nothing on it.
void MenuItem::Init(Menu* cascadeMenu, bool checkable)
{
	m_pCascadeMenu = nullptr;
	m_bCheckable = false;
	m_bChecked = false;
	m_pCascadeArrow = nullptr;
	// -1 means the arrow has no image slot yet; ApplySchemeSettings adds it and keeps the index.
	m_nCascadeArrowIndex = -1;
	m_pCheck = nullptr;
	m_pUserData = nullptr;
	SetButtonActivationType(ACTIVATE_ONRELEASED);
	if (cascadeMenu)
	{
		m_pCascadeMenu = cascadeMenu;
		cascadeMenu->SetParent(this);
		cascadeMenu->AddActionSignalTarget(this);
		m_pCascadeArrow = new TextImage(" 4");
	}
	else if (checkable)
	{
		m_bCheckable = true;
		// The text moves to slot 1 to leave slot 0, in front of it, for the check image.
		SetTextImageIndex(1);
		m_pCheck = new MenuItemCheckImage(this);
		SetImageAtIndex(0, m_pCheck, kCheckOffset);
	}
	SetButtonBorderEnabled(false);
	SetContentAlignment(a_west);
	SetUseCaptureMouse(false);
}

MenuItem::~MenuItem()
{
	// The cascade menu goes with its item, but is only marked for deletion here, while the images
	// and the user data are freed at once.
	if (Menu* menu = GetMenu())
		menu->MarkForDeletion();
	delete m_pCascadeArrow;
	delete m_pCheck;
	if (m_pUserData)
		m_pUserData->deleteThis();
}

Menu* MenuItem::GetMenu() { return m_pCascadeMenu; }

// Null when the item has no parent or the parent is not a Menu, which is why callers test the
// result.
Menu* MenuItem::GetParentMenu() { return dynamic_cast<Menu*>(GetParent()); }

void MenuItem::SetChecked(bool state)
{
	if (!m_bCheckable)
		return;
	m_bChecked = state;
	Repaint();
}

// Also resizes the check image to its content. The width returned includes the offset, so a glyph
// 13 wide gives 19; an item without a check gives 0 by 0.
void MenuItem::GetCheckImageSize(int& wide, int& tall)
{
	wide = tall = 0;
	if (!m_pCheck)
		return;
	m_pCheck->GetContentSize(wide, tall);
	m_pCheck->SetSize(wide, tall);
	wide += kCheckOffset;
}

// Keeps its own copy, so the caller still owns what it passed; null just clears the stored data.
void MenuItem::SetUserData(const KeyValues* userData)
{
	if (m_pUserData)
		m_pUserData->deleteThis();
	m_pUserData = userData ? userData->MakeCopy() : nullptr;
}

void MenuItem::OpenCascadeMenu()
{
	if (Menu* menu = GetMenu())
	{
		menu->InvalidateLayout(true, false);
		menu->SetVisible(true);
		ArmItem();
	}
}

void MenuItem::CloseCascadeMenu()
{
	Menu* menu = GetMenu();
	// An item whose menu is already hidden keeps its armed state.
	if (menu && menu->IsVisible())
	{
		menu->SetVisible(false);
		SetArmed(false);
	}
}

void MenuItem::ArmItem()
{
	Menu* menu = GetParentMenu();
	if (menu)
		menu->CloseOtherMenus(this);
	SetArmed(true);
	if (menu)
	{
		menu->ForceCalculateWidth();
		menu->InvalidateLayout();
	}
	Repaint();
}

void MenuItem::DisarmItem()
{
	// An item with a cascade menu stays armed when the cursor leaves; CloseCascadeMenu disarms it.
	if (!HasMenu() && !IsKeyActivated())
		SetArmed(false);
	if (Menu* menu = GetParentMenu())
	{
		menu->ForceCalculateWidth();
		menu->InvalidateLayout();
	}
	Repaint();
}

void MenuItem::OnKeyModeSet()
{
	if (Menu* menu = GetParentMenu())
		PostMessage(menu, new KeyValues("KeyModeSet"));
}

// An item without a cascade menu tells the parent menu first, then fires its own command, and
// flips its check last, so IsChecked still gives the old state during the base call. An item with
// one fires nothing and opens its menu here only in key mode.
void MenuItem::FireActionSignal()
{
	Menu* menu = GetParentMenu();
	if (!HasMenu())
	{
		if (menu)
		{
			KeyValues* message = new KeyValues("MenuItemSelected");
			message->SetPtr("panel", this);
			PostMessage(menu, message);
		}
		Button::FireActionSignal();
		if (m_bCheckable)
			SetChecked(!m_bChecked);
		return;
	}
	if (menu && menu->IsKeyMode())
		OpenCascadeMenu();
}

// Button's version is not called: the item only reports its handle to the parent menu and does not
// arm itself here.
void MenuItem::OnCursorEntered()
{
	if (Menu* menu = GetParentMenu())
		GetCore()->PostMessage(menu->GetPanelHandle(),
							   new KeyValues("CursorEnteredMenuItem", "VPanel", static_cast<int>(GetPanelHandle())),
							   0.0f, kNoPanel);
}

void MenuItem::OnCursorExited()
{
	if (Menu* menu = GetParentMenu())
		GetCore()->PostMessage(menu->GetPanelHandle(),
							   new KeyValues("CursorExitedMenuItem", "VPanel", static_cast<int>(GetPanelHandle())),
							   0.0f, kNoPanel);
}

void MenuItem::OnCursorMoved(int x, int y)
{
	Menu* menu = GetParentMenu();
	if (!menu)
		return;
	// In key mode the cursor may already rest on the item, with no new entry to come, so a move
	// counts as one.
	if (menu->IsKeyMode())
		OnCursorEntered();
	KeyValues* message = new KeyValues("OnCursorMoved", "x", x, "y", y);
	GetPanelInterface()->SendMessage(menu->GetPanelHandle(), message, GetPanelHandle());
	// The message was sent, not posted, so it is still this method's to free.
	message->deleteThis();
}

void MenuItem::OnKeyCodeReleased(KeyCode code)
{
	// Keys are the menu's: the button's enter and space handling would click the item twice.
	Panel::OnKeyCodeReleased(code);
}

void MenuItem::OnKillFocus()
{
	if (Menu* menu = GetParentMenu())
		menu->OnKillFocus();
}

void MenuItem::ApplySchemeSettings(ISchemeData* scheme)
{
	Button::ApplySchemeSettings(scheme);
	// Read after the base class has applied its scheme, these serve as the fallbacks for the menu
	// colours below.
	const Color currentFg = GetFgColor(), currentBg = GetBgColor();
	const Color fg = GetSchemeColor("Menu.TextColor", currentFg, scheme);
	const Color bg = GetSchemeColor("Menu.BgColor", currentBg, scheme);
	SetDefaultColor(fg, bg);
	const Color armedFg = GetSchemeColor("Menu.ArmedTextColor", currentFg, scheme);
	const Color armedBg = GetSchemeColor("Menu.ArmedBgColor", currentBg, scheme);
	SetArmedColor(armedFg, armedBg);
	SetDepressedColor(armedFg, armedBg);
	SetTextInset(atoi(scheme->GetResourceString("Menu.TextInset")), 0);
	const HFont marlett = scheme->GetFont("Marlett", IsProportional());
	int wide, tall;
	if (m_pCascadeArrow)
	{
		// The font is set before measuring, since the content size depends on it. The first pass
		// gets a slot from AddImage; later passes reuse that index, so a scheme reload does not
		// append a second arrow.
		m_pCascadeArrow->SetFont(marlett);
		m_pCascadeArrow->GetContentSize(wide, tall);
		m_pCascadeArrow->SetSize(wide, tall);
		// The label dropped its other images; the arrow goes back in its own slot.
		if (m_nCascadeArrowIndex < 0)
			m_nCascadeArrowIndex = AddImage(m_pCascadeArrow, 0);
		else
			SetImageAtIndex(m_nCascadeArrowIndex, m_pCascadeArrow, 0);
	}
	else if (m_pCheck)
	{
		m_pCheck->SetFont(marlett);
		SetImageAtIndex(0, m_pCheck, kCheckOffset);
		m_pCheck->GetContentSize(wide, tall);
		m_pCheck->SetSize(wide, tall);
	}
	if (Menu* menu = GetParentMenu())
	{
		menu->ForceCalculateWidth();
		menu->InvalidateLayout();
	}
}

void MenuItem::PerformLayout()
{
	Button::PerformLayout();
	// The arrow is an image of its own, so it has to be given the text's current colour, which
	// changes with the armed state.
	if (m_pCascadeArrow)
		m_pCascadeArrow->SetColor(GetButtonFgColor());
}
} // namespace panex
