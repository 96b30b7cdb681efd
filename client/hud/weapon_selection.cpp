#include "client/hud/weapon_selection.h"

#include <strings.h>

#include <cstdio>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entry/c_gamerules.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/hud_history_resource.h"
#include "client/hud/hud_menu.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/player/input.h"
#include "platform/engine/engine_client.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/weapon_parse.h"

namespace
{
CBaseHudWeaponSelection* g_pHudWeaponSelection = nullptr;

void RunClientCommand(const char* text)
{
	if (engine)
		engine->ClientCmd(text);
}

CBaseHudWeaponSelection* SelectionElement()
{
	return dynamic_cast<CBaseHudWeaponSelection*>(gHUD.FindElement("CHudWeaponSelection"));
}

void Slot(int number)
{
	if (CBaseHudWeaponSelection* selection = SelectionElement())
		selection->SlotCommand(number);
}

// "invnext", "invprev" and "lastinv" act only when the element's hide bits allow
// it and no menu takes the keys.
CBaseHudWeaponSelection* CyclingElement()
{
	CBaseHudWeaponSelection* selection = SelectionElement();
	if (!selection || selection->IsHiddenByHideBits() || selection->IsMenuBlockingSelection())
		return nullptr;
	return selection;
}

void InvNext()
{
	if (CBaseHudWeaponSelection* selection = CyclingElement())
	{
		selection->SelectNextWeapon();
		selection->m_flSelectionTime = ClientCurTime();
	}
}

void InvPrev()
{
	if (CBaseHudWeaponSelection* selection = CyclingElement())
	{
		selection->SelectPreviousWeapon();
		selection->m_flSelectionTime = ClientCurTime();
	}
}

void LastInv()
{
	if (CBaseHudWeaponSelection* selection = CyclingElement())
		selection->SelectLastWeapon();
}

void CancelSelect()
{
	if (CBaseHudWeaponSelection* selection = SelectionElement())
		selection->CancelSelection();
}

ConCommand slot1("slot1", [] { Slot(1); }, "");
ConCommand slot2("slot2", [] { Slot(2); }, "");
ConCommand slot3("slot3", [] { Slot(3); }, "");
ConCommand slot4("slot4", [] { Slot(4); }, "");
ConCommand slot5("slot5", [] { Slot(5); }, "");
ConCommand slot6("slot6", [] { Slot(6); }, "");
ConCommand slot7("slot7", [] { Slot(7); }, "");
ConCommand slot8("slot8", [] { Slot(8); }, "");
ConCommand slot9("slot9", [] { Slot(9); }, "");
ConCommand slot0("slot0", [] { Slot(0); }, "");
ConCommand slot10("slot10", [] { Slot(10); }, "");
ConCommand invnext("invnext", InvNext, "");
ConCommand invprev("invprev", InvPrev, "");
ConCommand lastinv("lastinv", LastInv, "");
ConCommand cancelselect("cancelselect", CancelSelect, "");

// Walks the carried weapons for the lowest position of the bucket; a later weapon
// of an equal position replaces the earlier one.
template <class Qualifies> C_BaseCombatWeapon* LowestInBucket(Qualifies qualifies)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return nullptr;
	C_BaseCombatWeapon* best = nullptr;
	int bestPosition = CBaseHudWeaponSelection::kMaxBucketPositions;
	for (int i = 0; i < C_BaseCombatCharacter::MAX_WEAPONS; ++i)
	{
		C_BaseCombatWeapon* weapon = player->GetWeapon(i);
		if (!weapon || !qualifies(weapon))
			continue;
		if (weapon->GetPosition() <= bestPosition)
		{
			best = weapon;
			bestPosition = weapon->GetPosition();
		}
	}
	return best;
}
} // namespace

CBaseHudWeaponSelection* GetHudWeaponSelection() { return g_pHudWeaponSelection; }

CBaseHudWeaponSelection::CBaseHudWeaponSelection(const char* elementName) : CHudElement(elementName)
{
	m_hSelectedWeapon.Term();
	g_pHudWeaponSelection = this;
	SetHiddenBits(HUD_HIDE_WEAPONS | HUD_HIDE_PLAYERDEAD | HUD_HIDE_NEEDSUIT | HUD_HIDE_INVEHICLE);
}

CBaseHudWeaponSelection::~CBaseHudWeaponSelection()
{
	if (g_pHudWeaponSelection == this)
		g_pHudWeaponSelection = nullptr;
}

void CBaseHudWeaponSelection::Init()
{
	Reset();
	WeaponHudResource::Init();
	m_flSelectionTime = ClientCurTime();
}

void CBaseHudWeaponSelection::VidInit()
{
	WeaponHudResource::LoadAllWeaponIcons();
	Reset();
}

void CBaseHudWeaponSelection::Reset()
{
	WeaponHudResource::Reset();
	m_bSelectionVisible = false;
	m_flSelectionTime = ClientCurTime();
}

void CBaseHudWeaponSelection::ProcessInput()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	if (player->UsingInWorldPanel())
	{
		// On a panel screen only the primary attack cancels; the secondary one is the screen's.
		if (gHUD.m_iKeyBits & BUTTON_ATTACK)
		{
			gHUD.m_iKeyBits &= ~BUTTON_ATTACK;
			if (input)
				input->ClearInputButton(BUTTON_ATTACK);
			RunClientCommand("cancelselect\n");
		}
		return;
	}
	if ((gHUD.m_iKeyBits & (BUTTON_ATTACK | BUTTON_ATTACK2)) && CanConfirmSelection())
	{
		gHUD.m_iKeyBits &= ~(BUTTON_ATTACK | BUTTON_ATTACK2);
		if (input)
		{
			input->ClearInputButton(BUTTON_ATTACK);
			input->ClearInputButton(BUTTON_ATTACK2);
		}
		ConfirmSelection();
	}
}

bool CBaseHudWeaponSelection::ShouldDraw()
{
	if (IsMenuBlockingSelection())
	{
		HideSelection();
		return false;
	}
	return CHudElement::ShouldDraw();
}

void CBaseHudWeaponSelection::CancelSelection()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	if (ShouldDraw())
	{
		HideSelection();
		m_hSelectedWeapon.Term();
		player->EmitSound("Player.WeaponSelectionClose");
	}
	else
	{
		RunClientCommand("escape");
	}
}

void CBaseHudWeaponSelection::SelectLastWeapon()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (player && input)
		input->MakeWeaponSelection(player->GetLastWeapon());
}

C_BaseCombatWeapon* CBaseHudWeaponSelection::GetFirstInBucket(int bucket)
{
	return LowestInBucket([bucket](C_BaseCombatWeapon* weapon)
						  { return weapon->GetSlot() == bucket && weapon->VisibleInWeaponSelection(); });
}

C_BaseCombatWeapon* CBaseHudWeaponSelection::GetNextInBucket(int bucket, int position)
{
	if (position >= kMaxBucketPositions || bucket >= kMaxBuckets)
		return nullptr;
	return LowestInBucket(
		[bucket, position](C_BaseCombatWeapon* weapon)
		{ return weapon->CanBeSelected() && weapon->GetSlot() == bucket && weapon->GetPosition() >= position; });
}

void CBaseHudWeaponSelection::SendSelectedWeapon()
{
	if (input)
		input->MakeWeaponSelection(GetSelectedWeapon());
}

void CBaseHudWeaponSelection::ConfirmSelection()
{
	C_BaseCombatWeapon* selected = GetSelectedWeapon();
	if (!selected)
	{
		RunClientCommand("cancelselect\n");
		return;
	}
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	if (selected->CanBeSelected())
	{
		SendSelectedWeapon();
		m_hSelectedWeapon.Term();
		RunClientCommand("cancelselect\n");
		player->EmitSound("Player.WeaponSelected");
	}
	else
	{
		player->EmitSound("Player.DenyWeaponSelection");
	}
}

void CBaseHudWeaponSelection::OnWeaponPickup(C_BaseCombatWeapon* weapon)
{
	if (auto* history = dynamic_cast<CHudHistoryResource*>(gHUD.FindElement("CHudHistoryResource")))
		history->AddWeaponToHistory(weapon);
}

void CBaseHudWeaponSelection::SlotCommand(int slotNumber)
{
	if (IsMenuTakingInput())
	{
		if (auto* menu = dynamic_cast<CHudMenu*>(gHUD.FindElement("CHudMenu")))
			menu->SelectMenuItem(slotNumber);
		return;
	}
	if (!IsHiddenByHideBits())
	{
		SelectBucket(slotNumber);
		m_flSelectionTime = ClientCurTime();
	}
}

bool CBaseHudWeaponSelection::IsMenuTakingInput()
{
	auto* menu = dynamic_cast<CHudMenu*>(gHUD.FindElement("CHudMenu"));
	return menu && menu->IsMenuOpen();
}

int CBaseHudWeaponSelection::KeyInput(int, int, const char* currentBinding)
{
	if (IsSelectionOpen() && currentBinding && !strcasecmp(currentBinding, "cancelselect"))
	{
		HideSelection();
		return 0;
	}
	return 1;
}

// ---- the weapons' HUD icons ----

namespace WeaponHudResource
{
namespace
{
enum Icon
{
	kSelected,
	kWeapon,
	kAmmo,
	kAmmo2,
	kCrosshair,
	kAutoaim,
	kZoomedCrosshair,
	kZoomedAutoaim,
};
} // namespace

void Init() {}
void Reset() {}

void LoadWeaponIcons(uint16_t weaponInfoHandle)
{
	FileWeaponInfo_t* info = GetWeaponInfo(weaponInfoHandle);
	if (!info || weaponInfoHandle == GetInvalidWeaponInfoHandle() || info->m_bHudLoaded)
		return;
	info->m_bHudLoaded = true;
	for (int icon : {kSelected, kWeapon, kAmmo, kAmmo2, kCrosshair, kAutoaim})
		info->m_pIcons[icon] = nullptr;

	char baseName[128];
	std::snprintf(baseName, sizeof(baseName), "scripts/%s", info->m_szClassName);
	std::vector<CHudTexture> textures;
	C_GameRules* rules = GameRules();
	LoadHudTextures(textures, baseName, rules ? rules->GetScriptKey() : nullptr);
	if (textures.empty())
	{
		info->m_pIcons[kSelected] = gHUD.GetIcon("selection");
		info->m_pIcons[kWeapon] = gHUD.GetIcon("selection");
		info->m_pIcons[kAmmo] = gHUD.GetIcon("bucket1");
		return;
	}
	auto find = [&textures](const char* name) -> CHudTexture*
	{
		for (const CHudTexture& texture : textures)
			if (!strcasecmp(texture.szShortName, name))
				return gHUD.AddUnsearchableHudIcon(texture);
		return nullptr;
	};
	info->m_pIcons[kCrosshair] = find("crosshair");
	info->m_pIcons[kAutoaim] = find("autoaim");
	CHudTexture* zoom = find("zoom");
	info->m_pIcons[kZoomedCrosshair] = zoom ? static_cast<const void*>(zoom) : info->m_pIcons[kCrosshair];
	CHudTexture* zoomAutoaim = find("zoom_autoaim");
	info->m_pIcons[kZoomedAutoaim] =
		zoomAutoaim ? static_cast<const void*>(zoomAutoaim) : info->m_pIcons[kZoomedCrosshair];
	// Without the pickup history nothing shows these, so they are not made.
	if (auto* history = dynamic_cast<CHudHistoryResource*>(gHUD.FindElement("CHudHistoryResource")))
	{
		CHudTexture* weapon = find("weapon");
		info->m_pIcons[kWeapon] = weapon;
		// The rows keep the gap their layout gives, whatever the icon's height.
		if (weapon)
			history->SetHistoryGap(weapon->Height());
		info->m_pIcons[kSelected] = find("weapon_s");
		info->m_pIcons[kAmmo] = find("ammo");
		info->m_pIcons[kAmmo2] = find("ammo2");
	}
}

void LoadAllWeaponIcons()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	for (int i = 0; i < C_BaseCombatCharacter::MAX_WEAPONS; ++i)
		if (C_BaseCombatWeapon* weapon = player->GetWeapon(i))
			LoadWeaponIcons(weapon->GetWeaponFileInfoHandle());
}

const CHudTexture* GetAmmoIcon(int ammoType)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return nullptr;
	for (int i = 0; i < C_BaseCombatCharacter::MAX_WEAPONS; ++i)
	{
		C_BaseCombatWeapon* weapon = player->GetWeapon(i);
		if (!weapon)
			continue;
		if (weapon->GetPrimaryAmmoType() == ammoType)
			return weapon->GetIcon(kAmmo);
		if (weapon->GetSecondaryAmmoType() == ammoType)
			return weapon->GetIcon(kAmmo2);
	}
	return nullptr;
}

const FileWeaponInfo_t* GetWeaponInfoForAmmo(int ammoType)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return nullptr;
	for (int i = 0; i < C_BaseCombatCharacter::MAX_WEAPONS; ++i)
	{
		C_BaseCombatWeapon* weapon = player->GetWeapon(i);
		if (weapon && (weapon->GetPrimaryAmmoType() == ammoType || weapon->GetSecondaryAmmoType() == ammoType))
			return &weapon->GetWpnData();
	}
	return nullptr;
}
} // namespace WeaponHudResource
