#pragma once
// The client's side of the shared weapon item frames, run while it predicts the
// local player: its weapon and player classes, its clock, and whether the game
// rules switch the owner away from an empty weapon (on the client they never do).
#include "client/entry/client_clock.h"
#include "client/player/c_basecombatcharacter.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"

using CSharedCombatWeapon = C_BaseCombatWeapon;
using CSharedWeaponPlayer = C_BasePlayer;

// A reload or switch attempt forgets the held trigger on an empty weapon: held on, it
// clicks again (when due) before the next attempt.
constexpr bool kFireOnEmptyOutlastsReloadAttempt = false;

inline float WeaponCurTime() { return ClientCurTime(); }
inline float WeaponFrameTime() { return ClientFrameTime(); }
inline bool SwitchAwayFromEmptyWeapon(CSharedCombatWeapon*) { return false; }
