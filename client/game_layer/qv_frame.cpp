#include "client/game_layer/qv_frame.h"

#include <algorithm>

#include "client/player/c_baseplayer.h"
#include "client/player/qv_itemlist.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/isurface.h"

QVFrame::QVFrame(panex::Panel* parent, const char* name) : panex::EditablePanel(parent, name)
{
	SetPaintBackgroundEnabled(false);
}

namespace
{
void PlayInventorySound(const char* file)
{
	if (panex::GetSurface())
		panex::GetSurface()->PlaySound(file);
}
}  // namespace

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
	if (!item)
	{
		PlayInventorySound("officesfx/item_pickup.wav");
		player->PickUpItem(target);
		return false;
	}
	if (!player->UseItemOn(target, item->Name().c_str()))
		return false;
	m_HeldItem.clear();
	return true;
}

void CQVInventoryPANEX::Refresh()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	const int count = player->NumItems();
	m_iCurrentItem = count == 0 ? 0 : std::clamp(m_iCurrentItem, 0, count - 1);
	HeldItem();
}

void CQVInventoryPANEX::ScrollNext()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	if (++m_iCurrentItem < player->NumItems())
		PlayInventorySound("officesfx/inventory_scroll.wav");
	Refresh();
}

void CQVInventoryPANEX::ScrollPrevious()
{
	if (!C_BasePlayer::GetLocalPlayer())
		return;
	if (m_iCurrentItem > 0)
		PlayInventorySound("officesfx/inventory_scroll.wav");
	--m_iCurrentItem;
	Refresh();
}

void CQVInventoryPANEX::TakeOutOrPutBack()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	const QVItemRecord* shown = player->GetItem(m_iCurrentItem);
	if (shown == HeldItem())
	{
		PlayInventorySound("officesfx/inventory_putback.wav");
		m_HeldItem.clear();
		return;
	}
	PlayInventorySound("officesfx/inventory_takeout.wav");
	if (shown)
		m_HeldItem = shown->Name();
}

const char* CQVInventoryPANEX::GetItemDisplayName(int index)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	const QVItemRecord* item = player ? player->GetItem(index) : nullptr;
	return item ? item->DisplayName().c_str() : nullptr;
}
