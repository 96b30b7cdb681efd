#include "client/hud/weapon_hud_seams.h"

namespace
{
CBaseHudWeaponSelection* g_selection = nullptr;
} // namespace

CBaseHudWeaponSelection* GetHudWeaponSelection() { return g_selection; }

void SetHudWeaponSelection(CBaseHudWeaponSelection* selection) { g_selection = selection; }
