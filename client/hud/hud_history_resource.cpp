/*
 * Keeps a column of timed entries for pickups and refused ammunition and draws them until they
 * expire. Server messages and the Add methods lead to AddToHistory, which picks the slot, fills it
 * and sets its end time; Paint fades the entries, clears them and draws them. A slot is also a row
 * on the screen, so entries stay where they are when others expire, and numbering restarts only
 * once the list is empty. After Reset nothing is accepted until Paint has run once.
 */
#include "client/hud/hud_history_resource.h"

#include <algorithm>
#include <cstdio>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "client/hud/hud_numericdisplay.h"
#include "client/hud/weapon_selection.h"
#include "client/panex/toolkit.h"
#include "client/player/c_basecombatweapon.h"
#include "client/view/clientmode.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/isurface.h"
#include "shared/gameplay/weapon_parse.h"

QV_HUD_ELEMENT(CHudHistoryResource)

namespace
{
// Seconds an entry stays; refusals get half of it.
ConVar hud_drawhistory_time("hud_drawhistory_time", "5", 0);

CHudHistoryResource* History()
{
	return dynamic_cast<CHudHistoryResource*>(gHUD.FindElement("CHudHistoryResource"));
}

void HookItemPickup(CBitBufferReader& message)
{
	if (CHudHistoryResource* history = History())
		history->MsgFunc_ItemPickup(message);
}

void HookAmmoDenied(CBitBufferReader& message)
{
	if (CHudHistoryResource* history = History())
		history->MsgFunc_AmmoDenied(message);
}

// Gives the clock time at which an entry ends, not a duration. At time 100 with the default 5
// seconds, a pickup ends at 105 and a refusal at 102.5.
float DisplayTimeFor(int type)
{
	const float seconds = hud_drawhistory_time.GetFloat();
	return ClientCurTime() + (type == CHudHistoryResource::HISTSLOT_AMMODENIED ? seconds * 0.5f : seconds);
}
} // namespace

CHudHistoryResource::CHudHistoryResource(const char* elementName)
	: CHudElement(elementName), panex::Panel(nullptr, "HudHistoryResource")
{
	panex::RegisterPanelClass<CHudHistoryResource>();
	if (g_pClientMode && g_pClientMode->GetViewport())
		SetParent(g_pClientMode->GetViewport());
	m_bSkipNextPaint = true;
	SetHiddenBits(HUD_HIDE_MISC);
}

void CHudHistoryResource::DeclareAnimationVariables(panex::PanelAnimationMapBuilder<CHudHistoryResource>& vars)
{
	vars.Add<&CHudHistoryResource::m_flHistoryGap>("history_gap", "m_flHistoryGap", "proportional_float", "42");
	vars.Add<&CHudHistoryResource::m_flIconInset>("icon_inset", "m_flIconInset", "proportional_float", "28");
	vars.Add<&CHudHistoryResource::m_flTextInset>("text_inset", "m_flTextInset", "proportional_float", "26");
	vars.Add<&CHudHistoryResource::m_hNumberFont>("NumberFont", "m_hNumberFont", "panex::HFont", "HudNumbersSmall");
	vars.Add<&CHudHistoryResource::m_hTextFont>("TextFont", "m_hTextFont", "panex::HFont", "Default");
}

void CHudHistoryResource::Init()
{
	if (usermessages)
	{
		usermessages->HookMessage("ItemPickup", HookItemPickup);
		usermessages->HookMessage("AmmoDenied", HookAmmoDenied);
	}
	// Leaves the list empty and the skip flag set, as after any later reset.
	Reset();
}

void CHudHistoryResource::Reset()
{
	m_PickupHistory.clear();
	m_iCurrentSlot = 0;
	m_bSkipNextPaint = true;
}

void CHudHistoryResource::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	SetPaintBackgroundEnabled(false);
	const char16_t* text = panex::GetLocalize() ? panex::GetLocalize()->Find("#kr2_AmmoFull") : nullptr;
	if (text)
	{
		int i = 0;
		// At most 15 characters are copied, which leaves room for the terminator in the array of
		// 16. Without a localised text the array keeps what it had.
		for (; text[i] && i < 15; ++i)
			m_wszAmmoFull[i] = text[i];
		m_wszAmmoFull[i] = 0;
	}
}

void CHudHistoryResource::AddWeaponToHistory(C_BaseCombatWeapon* weapon)
{
	if (!weapon || (weapon->GetWeaponFlags() & ITEM_FLAG_EXHAUSTIBLE))
		return;
	// Only a weapon entry can name the same weapon: the ids of other entries are
	// ammunition indexes, which may equal the weapon's entity index by chance.
	for (const HistoryItem& item : m_PickupHistory)
		if (item.type == HISTSLOT_WEAP && item.iId == weapon->entindex())
			return;
	AddToHistory(HISTSLOT_WEAP, weapon->entindex(), weapon, 0, nullptr);
}

// An amount replaces a refusal of the same ammunition, so the two never stand side by side. With
// the note in slot 2, the amount is written to slot 2 and the following entry goes to slot 3.
void CHudHistoryResource::AddAmmoToHistory(int ammoIndex, int amount)
{
	if (amount == 0)
		return;
	for (size_t i = 0; i < m_PickupHistory.size(); ++i)
	{
		HistoryItem& item = m_PickupHistory[i];
		if (item.type == HISTSLOT_AMMODENIED && item.iId == ammoIndex)
		{
			item.DisplayTime = 0.0f;
			m_iCurrentSlot = static_cast<int>(i);
			break;
		}
	}
	AddToHistory(HISTSLOT_AMMO, ammoIndex, nullptr, amount, nullptr);
}

void CHudHistoryResource::AddToHistory(int type, int id, C_BaseCombatWeapon* weapon, int amount, CHudTexture* icon)
{
	if (m_bSkipNextPaint)
		return;
	int slot = m_iCurrentSlot;
	// With a height of 200 and a gap of 42, slot 4 is still used (168), but slot 5 (210) starts
	// over at slot 0 and writes over the oldest row there.
	if (GetTall() < slot * m_flHistoryGap)
		slot = 0;
	// Slots added here are empty entries, which Paint passes over.
	if (static_cast<int>(m_PickupHistory.size()) < slot + 1)
		m_PickupHistory.resize(slot + 1);
	m_iCurrentSlot = slot + 1;
	// Taken after the resize, which may move the storage and would leave an earlier reference
	// dangling.
	HistoryItem& item = m_PickupHistory[slot];
	// A refusal never pushes a shown entry away.
	if (type == HISTSLOT_AMMODENIED && item.DisplayTime != 0.0f)
		return;
	item.type = type;
	item.iId = id;
	item.iCount = amount;
	// A handle is kept because the weapon may be gone before the entry expires. Term clears the
	// handle a former entry left in this slot.
	if (weapon)
		item.m_hWeapon = weapon->GetRefEHandle();
	else
		item.m_hWeapon.Term();
	item.icon = icon;
	item.DisplayTime = DisplayTimeFor(type);
}

void CHudHistoryResource::MsgFunc_ItemPickup(CBitBufferReader& message)
{
	char name[2048];
	message.ReadString(name, sizeof(name));
	// An unknown icon name adds nothing. The id 1 marks the entry as drawable, since Paint skips
	// an item whose id is 0.
	if (CHudTexture* icon = gHUD.GetIcon(name))
		AddToHistory(HISTSLOT_ITEM, 1, nullptr, 0, icon);
}

// Three cases, in this order: while an amount of this ammunition is shown the refusal is dropped,
// an existing note has its time renewed, and otherwise a new note is added. Repeated refusals
// therefore do not fill the column.
void CHudHistoryResource::MsgFunc_AmmoDenied(CBitBufferReader& message)
{
	const int ammoIndex = message.ReadShort();
	for (HistoryItem& item : m_PickupHistory)
	{
		if (item.type == HISTSLOT_AMMO && item.iId == ammoIndex && item.DisplayTime != 0.0f)
			return;
	}
	for (HistoryItem& item : m_PickupHistory)
	{
		if (item.type == HISTSLOT_AMMODENIED && item.iId == ammoIndex)
		{
			item.DisplayTime = DisplayTimeFor(HISTSLOT_AMMODENIED);
			return;
		}
	}
	AddToHistory(HISTSLOT_AMMODENIED, ammoIndex, nullptr, 0, nullptr);
}

void CHudHistoryResource::Paint()
{
	// Until this first paint AddToHistory drops everything, so the list is still empty and nothing
	// is lost by returning.
	if (m_bSkipNextPaint)
	{
		m_bSkipNextPaint = false;
		return;
	}
	if (m_iCurrentSlot == 0)
		return;
	panex::ISurface* surface = panex::GetSurface();
	const float now = ClientCurTime();
	const float lifetime = hud_drawhistory_time.GetFloat();
	const int wide = GetWide(), tall = GetTall();
	for (size_t i = 0; i < m_PickupHistory.size(); ++i)
	{
		HistoryItem& item = m_PickupHistory[i];
		if (item.type == HISTSLOT_EMPTY)
			continue;
		// Limits the time left if the variable was lowered or the clock went back: an entry with 8
		// seconds left is cut to 5 when the lifetime is now 5.
		item.DisplayTime = std::min(item.DisplayTime, now + lifetime);
		if (item.DisplayTime <= now)
		{
			// The slot is emptied, not erased, so the rows above do not drop down. When the last
			// entry goes, filling starts again from the bottom row.
			item = HistoryItem();
			const bool any = std::any_of(m_PickupHistory.begin(), m_PickupHistory.end(),
										 [](const HistoryItem& other) { return other.type != HISTSLOT_EMPTY; });
			if (!any)
				m_iCurrentSlot = 0;
			continue;
		}
		Color color = gHUD.m_clrNormal;
		// Alpha falls by 80 a second: an entry is opaque until about 3.2 seconds remain, and at 1
		// second it is at 80.
		color[3] = static_cast<unsigned char>(std::min((item.DisplayTime - now) * 80.0f, 255.0f));
		const CHudTexture* icon = nullptr;
		int amount = 0;
		bool refused = false;
		switch (item.type)
		{
		case HISTSLOT_AMMO:
			icon = WeaponHudResource::GetAmmoIcon(item.iId);
			amount = item.iCount;
			break;
		case HISTSLOT_WEAP:
		{
			auto* weapon = dynamic_cast<C_BaseCombatWeapon*>(ClientEntityFromHandle(item.m_hWeapon));
			if (!weapon)
				return; // the rest of the rows are drawn next frame
			// The caution colour takes over the faded alpha, so a weapon without ammunition fades
			// like the others.
			if (!weapon->HasAmmo())
				color = Color(gHUD.m_clrCaution.r(), gHUD.m_clrCaution.g(), gHUD.m_clrCaution.b(), color.a());
			icon = weapon->GetIcon(1);
			break;
		}
		case HISTSLOT_ITEM:
			if (item.iId)
				icon = item.icon;
			break;
		case HISTSLOT_AMMODENIED:
			icon = WeaponHudResource::GetAmmoIcon(item.iId);
			color = Color(gHUD.m_clrCaution.r(), gHUD.m_clrCaution.g(), gHUD.m_clrCaution.b(), color.a());
			refused = true;
			break;
		default:
			continue;
		}
		if (!icon)
			continue;
		// Slot 0 is the lowest row. With a height of 200 and a gap of 42 its top is at 158, and
		// that of slot 1 at 116.
		const float y = tall - (i + 1) * m_flHistoryGap;
		icon->DrawSelf(static_cast<int>(wide - icon->Width() - m_flIconInset), static_cast<int>(y), color);
		// Weapons and items have an amount of 0 and show the icon alone; a refusal also has 0 but
		// still needs its note.
		if (!surface || (!amount && !refused))
			continue;
		// The "full" note stands where an amount would: centred by the number font's height.
		surface->SetTextFont(refused ? m_hTextFont : m_hNumberFont);
		surface->SetTextColor(color);
		surface->SetTextPos(static_cast<int>(wide - m_flTextInset),
							static_cast<int>(y + (icon->Height() - surface->GetFontTall(m_hNumberFont)) / 2));
		if (refused)
		{
			HudPrintText(m_wszAmmoFull);
		}
		else
		{
			char digits[16];
			std::snprintf(digits, sizeof(digits), "%i", amount);
			char16_t text[16];
			HudWiden(digits, text, 16);
			HudPrintText(text);
		}
	}
}
