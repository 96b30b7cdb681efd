#pragma once
// The server's side of the shared weapon item frames: its weapon and player
// classes, its clock, and how it switches a player away from an empty weapon
// (the game rules choose the next best one).
#include "platform/engine/globalvars.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/engine_interfaces.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"

using CSharedCombatWeapon = CBaseCombatWeapon;
using CSharedWeaponPlayer = CBasePlayer;

// A held trigger on an empty weapon stays remembered through each reload or switch
// attempt: it goes on trying them, without clicking again.
constexpr bool kFireOnEmptyOutlastsReloadAttempt = true;

inline float WeaponCurTime() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }
inline float WeaponFrameTime() { return g_engineGlobals ? g_engineGlobals->frametime : 0.0f; }
inline bool SwitchAwayFromEmptyWeapon(CSharedCombatWeapon* weapon)
{
	return g_gameRules && g_gameRules->SwitchToNextBestWeapon(weapon->GetOwner(), weapon);
}
