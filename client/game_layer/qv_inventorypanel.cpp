/*
 * Shows one item of the local player's list and lets the user page through the list, take the item
 * in hand and use it on an entity. Button clicks come back as command strings, which change the
 * shown index or the held name. Refresh then brings both into line with the player's list and
 * updates the buttons; it runs on every tick as well as after paging. Mouse events that reach the
 * panel are tested against its visible parts in screen coordinates and passed on to them.
 */
#include "client/game_layer/qv_inventorypanel.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "client/game_layer/qv_invbutton.h"
#include "client/panex/toolkit.h"
#include "client/player/c_baseplayer.h"
#include "client/player/qv_itemlist.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

namespace
{
void PlayInventorySound(const char* file)
{
	if (panex::GetSurface())
		panex::GetSurface()->PlaySound(file);
}
} // namespace

// --- the background picture -----------------------------------------------------------------

CQV_InventoryBack::CQV_InventoryBack(panex::Panel* parent) : panex::Label(parent, "qv_inv_background", "")
{
	if (panex::ISurface* surface = panex::GetSurface())
	{
		m_iTexture = surface->CreateTextureId();
		surface->BindTextureFile(m_iTexture, "UI/inv_back_rectangle", 0, false);
	}
	SetKeyboardInputEnabled(false);
	SetMouseInputEnabled(false);
	SetProportional(false);
	SetVisible(true);
	SetPaintBackgroundEnabled(true);
}

void CQV_InventoryBack::PaintBackground()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface || m_iTexture < 0)
		return;
	int wide, tall;
	GetSize(wide, tall);
	surface->SetDrawColor(255, 255, 255, 255);
	surface->SetTexture(m_iTexture);
	// The upper half of the picture.
	surface->DrawTexturedSubRect(0, 0, wide, tall, 0.0f, 0.0f, 1.0f, 0.5f);
}

// --- the panel ----------------------------------------------------------------------------------

CQVInventoryPANEX::CQVInventoryPANEX(panex::Panel* parent) : QVFrame(parent, "qv_uiinventory")
{
	InitGameLayerPanel(1);
	// Sizeable and moveable, as a frame starts; the toolkit's frame keeps no byte options.
	SetVisible(true);
	SetPaintBackgroundEnabled(true);
	SetTitle("Items", false);

	m_pBackground = new CQV_InventoryBack(this);

	m_pLeftScroll = new CQVInvButton(this, "LeftScroll");
	m_pRightScroll = new CQVInvButton(this, "RightScroll");
	m_pSlot = new CQVInvButton(this, "Slot1");
	m_pSlot->SetDrawBorder(false);
	const struct
	{
		CQVInvButton* button;
		const char* image;
		const char* disabled;
		const char* command;
	} kArrows[] = {{m_pLeftScroll, "ui/inv_left_button", "ui/inv_left_disabled_button", "LeftScroll"},
				   {m_pRightScroll, "ui/inv_right_button", "ui/inv_right_disabled_button", "RightScroll"}};
	for (const auto& arrow : kArrows)
	{
		arrow.button->SetImage(arrow.image);
		arrow.button->SetDisabledImage(arrow.disabled);
		arrow.button->SetCommand(arrow.command);
		arrow.button->AddActionSignalTarget(this);
		// The arrow is the left part of each picture.
		arrow.button->SetImageRect(0.0f, 0.0f, 0.5f, 0.625f);
		// On a 64 by 64 texture this part would be 32 by 40 texels, the same proportions as the
		// arrow bounds set in ApplySchemeSettings.
		arrow.button->SetDisabledImageRect(0.0f, 0.0f, 0.5f, 0.625f);
		arrow.button->SetDrawBorder(false);
	}
	m_pSlot->SetCommand("Slot1");
	m_pSlot->AddActionSignalTarget(this);

	m_iCurrentItem = 0;
	m_HeldItem.clear();
	// Refresh uses the arrows and the slot without null checks, so it has to come after their
	// creation.
	Refresh();
}

void CQVInventoryPANEX::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	QVFrame::ApplySchemeSettings(scheme);
	int screenWide = 640, screenTall = 480;
	if (panex::ISurface* surface = panex::GetSurface())
		surface->GetScreenSize(screenWide, screenTall);
	const int wide = Scaled(192), tall = Scaled(128);
	// The divisions and multiplications cancel out, leaving the screen size minus the panel and a
	// right margin. If Scaled returned its numbers unchanged on a 640 by 480 screen, x would be
	// 640 - 192 - 10 = 438 and y 480 - 128 = 352.
	const int x = static_cast<int>(screenWide / 640.0 * 640.0 - wide - Scaled(10));
	const int y = static_cast<int>(screenTall / 480.0 * 480.0 - tall);
	SetBounds(x, y, wide, tall);
	// In unscaled units the arrows span 16 to 48 and 144 to 176, and the slot fills the gap from
	// 48 to 144. The background runs from 32 to 160, so it overlaps the inner half of each arrow.
	m_pLeftScroll->SetBounds(Scaled(16), Scaled(44), Scaled(32), Scaled(40));
	m_pRightScroll->SetBounds(Scaled(144), Scaled(44), Scaled(32), Scaled(40));
	m_pSlot->SetBounds(Scaled(48), Scaled(16), Scaled(96), Scaled(96));
	m_pBackground->SetBounds(Scaled(32), Scaled(32), Scaled(128), Scaled(64));
}

// --- items ----------------------------------------------------------------------------------------

const QVItemRecord* CQVInventoryPANEX::GetItem(int index)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	return player ? player->GetItem(index) : nullptr;
}

// Resolves the held name against the player's list on each call, and forgets the name when the
// item is gone, so even a plain query can empty the hand. Without a local player it returns null
// but keeps the name. Use the returned record at once rather than storing it.
const QVItemRecord* CQVInventoryPANEX::HeldItem()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (m_HeldItem.empty() || !player)
		return nullptr;
	const QVItemRecord* item = player->FindItem(m_HeldItem.c_str());
	if (!item)
		m_HeldItem.clear();
	return item;
}

const char* CQVInventoryPANEX::GetHeldItemCursor()
{
	const QVItemRecord* item = HeldItem();
	return item ? item->qv_Icons[1].c_str() : "";
}

bool CQVInventoryPANEX::HeldItemFits(C_BaseEntity* target)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	const QVItemRecord* item = HeldItem();
	return target && player && item && player->ItemFitsTarget(target, item->Name().c_str());
}

bool CQVInventoryPANEX::UseHeldItemOn(C_BaseEntity* target)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!target || !player)
		return false;
	const QVItemRecord* item = HeldItem();
	// With an empty hand the sound plays before the pick-up is tried, and the result is false
	// whether or not it works.
	if (!item)
	{
		PlayInventorySound("officesfx/item_pickup.wav");
		player->PickUpItem(target);
		return false;
	}
	// A use that fails leaves the item in the hand.
	if (!player->UseItemOn(target, item->Name().c_str()))
		return false;
	m_HeldItem.clear();
	return true;
}

const char* CQVInventoryPANEX::GetItemDisplayName(int index)
{
	const QVItemRecord* item = GetItem(index);
	return item ? item->DisplayName().c_str() : nullptr;
}

void CQVInventoryPANEX::SetCurrentItem(int index)
{
	// The index is stored unchecked; Refresh clamps it when there is a player.
	m_iCurrentItem = index;
	Refresh();
}

void CQVInventoryPANEX::Refresh()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	// Called for its side effect: it drops a held name that has left the list.
	HeldItem();
	const int count = player->NumItems();
	// An empty list must be handled before the clamp below, whose upper bound would be -1, under
	// its lower bound. Clearing the remembered image along with the picture makes the next item
	// bind again, even if it has the same icon.
	if (count == 0)
	{
		m_pLeftScroll->SetEnabled(false);
		m_pRightScroll->SetEnabled(false);
		m_pSlot->SetEnabled(false);
		m_pSlot->SetImage(nullptr);
		m_ShownImage.clear();
		m_iCurrentItem = 0;
		return;
	}
	m_pSlot->SetEnabled(true);
	// With three items, an index of 3 becomes 2 and the right arrow goes off; with a single item
	// both arrows are off.
	m_iCurrentItem = std::clamp(m_iCurrentItem, 0, count - 1);
	m_pLeftScroll->SetEnabled(m_iCurrentItem != 0);
	m_pRightScroll->SetEnabled(m_iCurrentItem != count - 1);
	const QVItemRecord* item = GetItem(m_iCurrentItem);
	// The picture is bound again only when it changes: Refresh runs every tick.
	const char* image = item ? item->qv_Icons[0].c_str() : "";
	// This compares the text, not the pointers, since m_ShownImage is a std::string.
	if (image != m_ShownImage)
	{
		m_pSlot->SetImage(image);
		m_ShownImage = image;
	}
	m_pSlot->SetEnabled(item != nullptr);
}

void CQVInventoryPANEX::ScrollNext()
{
	// With no local player there is no item to page to.
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	// Stepping past the end is allowed for a moment: with three items, 2 becomes 3, no sound
	// plays, and Refresh brings it back to 2.
	if (++m_iCurrentItem < (player ? player->NumItems() : 0))
		PlayInventorySound("officesfx/inventory_scroll.wav");
	Refresh();
}

void CQVInventoryPANEX::ScrollPrevious()
{
	if (m_iCurrentItem > 0)
		PlayInventorySound("officesfx/inventory_scroll.wav");
	// At index 0 this gives -1, which Refresh clamps to 0 again.
	--m_iCurrentItem;
	Refresh();
}

void CQVInventoryPANEX::TakeOutOrPutBack()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	const QVItemRecord* shown = player->GetItem(m_iCurrentItem);
	// Both pointers come from the player's list, so equality means the shown item is the held one.
	// Two nulls match as well: a click with an empty list and an empty hand plays the put-back
	// sound.
	if (shown == HeldItem())
	{
		PlayInventorySound("officesfx/inventory_putback.wav");
		m_HeldItem.clear();
		return;
	}
	PlayInventorySound("officesfx/inventory_takeout.wav");
	// Taking out another item overwrites the held name directly, with no put-back step first.
	if (shown)
		m_HeldItem = shown->Name();
}

void CQVInventoryPANEX::OnCommand(const char* command)
{
	if (!command || !C_BasePlayer::GetLocalPlayer())
		return;
	// These strings must match the commands set in the constructor, including case.
	if (!strcmp(command, "LeftScroll"))
		ScrollPrevious();
	else if (!strcmp(command, "RightScroll"))
		ScrollNext();
	else if (!strcmp(command, "Slot1"))
		TakeOutOrPutBack();
}

// --- input routing ----------------------------------------------------------------------------------

std::array<panex::Panel*, 4> CQVInventoryPANEX::Parts() const
{
	// The order matters to OnCursorMoved, which stops at the first hit: where the background
	// overlaps an arrow or the slot, the background gets the move.
	return {m_pBackground, m_pLeftScroll, m_pRightScroll, m_pSlot};
}

bool CQVInventoryPANEX::Hit(panex::Panel* child, int x, int y)
{
	return child && child->IsVisible() && child->IsWithin(x, y);
}

bool CQVInventoryPANEX::IsWithin(int x, int y)
{
	// The frame's rectangle is necessary but not enough: its top left corner lies inside it yet
	// touches no part, so the result there is false.
	if (!QVFrame::IsWithin(x, y))
		return false;
	for (panex::Panel* child : Parts())
		if (Hit(child, x, y))
			return true;
	return false;
}

namespace
{
void CursorOnScreen(int& x, int& y)
{
	x = y = 0;
	if (panex::IInput* input = panex::GetInput())
		input->GetCursorPos(x, y);
}
} // namespace

void CQVInventoryPANEX::OnMousePressed(panex::MouseCode code)
{
	int x, y;
	CursorOnScreen(x, y);
	// There is no early return, because the background is tested first and ignores presses;
	// stopping at it would keep clicks from the buttons above it.
	for (panex::Panel* child : Parts())
		if (Hit(child, x, y))
			child->OnMousePressed(code);
}

void CQVInventoryPANEX::OnMouseReleased(panex::MouseCode code)
{
	int x, y;
	CursorOnScreen(x, y);
	// The background is left out, so the first hit is a button and the loop can stop there. The
	// release goes to the button under the cursor now, whichever one took the press.
	for (CQVInvButton* button : {m_pSlot, m_pLeftScroll, m_pRightScroll})
		if (Hit(button, x, y))
		{
			button->OnMouseReleased(code);
			return;
		}
}

void CQVInventoryPANEX::OnCursorMoved(int x, int y)
{
	// Hit expects screen coordinates, while the event arrives in the panel's own; the child then
	// gets the point converted to its own space.
	LocalToScreen(x, y);
	for (panex::Panel* child : Parts())
		if (Hit(child, x, y))
		{
			int localX = x, localY = y;
			child->ScreenToLocal(localX, localY);
			child->OnCursorMoved(localX, localY);
			return;
		}
}

void CQVInventoryPANEX::OnCursorExited()
{
	// Asks for focus on the parent once the cursor leaves the strip.
	if (panex::Panel* parent = GetParent())
		parent->RequestFocus();
}
