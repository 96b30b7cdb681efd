/*
 * Supplies the working parts of the one-player rules: the voice and skill upkeep done in Think,
 * the automatic weapon choice and the fall damage. GetNextBestWeapon searches everything carried
 * and SwitchToNextBestWeapon acts on its answer, while ShouldSwitchWeapon weighs a single weapon
 * against the active one. Fall damage also writes to the player, as it lowers the stored fall
 * speed.
 */
#include "server/world/item.h"
#include "server/player/singleplay_gamerules.h"

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/engine_interfaces.h"
#include "server/player/player.h"
#include "server/player/voice_gamemgr.h"

CSingleplayRules::CSingleplayRules() { RefreshSkillData(true); }

void CSingleplayRules::Think()
{
	GetVoiceGameMgr()->Update(g_engineGlobals ? g_engineGlobals->frametime : 0.0f);
	// Read again at each think, so a change of "skill" takes effect without a restart; a missing
	// variable counts as 0.
	ConVar* level = cvar ? cvar->FindVar("skill") : nullptr;
	SetSkillLevel(level ? level->GetInt() : 0);
}

float CSingleplayRules::PlayerSpawnTime(CBasePlayer*) { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }

// --- automatic weapon choice -------------------------------------------------------------------
// Heavier weapons are the better ones.

bool CSingleplayRules::SwitchToNextBestWeapon(CBaseCombatCharacter* player, CBaseCombatWeapon* current)
{
	CBaseCombatWeapon* next = GetNextBestWeapon(player, current);
	return next ? player->Weapon_Switch(next) : false;
}

CBaseCombatWeapon* CSingleplayRules::GetNextBestWeapon(CBaseCombatCharacter* character, CBaseCombatWeapon* current)
{
	if (current && !current->AllowsAutoSwitchFrom())
		return nullptr;
	CBaseCombatWeapon* best = nullptr;
	// Starts below zero so that a weapon of weight 0 can still be chosen. Weights 2, 5, 5 give the
	// first 5.
	int bestWeight = -1;
	for (int i = 0; i < CBaseCombatCharacter::WeaponCount(); ++i)
	{
		CBaseCombatWeapon* weapon = character->GetWeapon(i);
		if (!weapon)
			continue;
		// With no current weapon this test is skipped, so even a weapon that refuses automatic
		// switching can be picked.
		if (current && !weapon->AllowsAutoSwitchTo())
			continue;
		if (!character->Weapon_CanSwitchTo(weapon))
			continue;
		// The first of equal weights wins.
		if (weapon->GetWeight() <= bestWeight)
			continue;
		// Only a weapon that uses clips is dropped here, and only when both its clip and the
		// carried reserve are empty.
		if (weapon->UsesClipsForAmmo1() && weapon->m_iClip1 <= 0 &&
			character->GetAmmoCount(weapon->m_iPrimaryAmmoType) <= 0)
			continue;
		best = weapon;
		bestWeight = weapon->GetWeight();
	}
	return best;
}

bool CSingleplayRules::ShouldSwitchWeapon(CBaseCombatCharacter* player, CBaseCombatWeapon* weapon)
{
	if (!weapon->HasAnyAmmo() && player->GetAmmoCount(weapon->m_iPrimaryAmmoType) <= 0)
		return false;
	CBaseCombatWeapon* active = player->GetActiveWeapon();
	if (!active)
		return true;
	if (!weapon->AllowsAutoSwitchTo() || !active->AllowsAutoSwitchFrom() || !active->CanHolster())
		return false;
	// Must come before the weight test, which would answer false for a weapon compared with
	// itself.
	if (weapon == active)
		return true;
	return weapon->GetWeight() > active->GetWeight();
}

float CSingleplayRules::PlayerFallDamage(CBasePlayer* player) { return FallDamageBySpeed(player); }

// What is left of the fall speed above the safe 526.5 hurts: 100 points at 922.5.
float FallDamageBySpeed(CBasePlayer* player)
{
	CPlayerLocalData& local = player->m_Local;
	// Not repeatable: the reduced speed is stored, so a second call for the same landing takes off
	// another 526.5. A fall at 724.5 leaves 198, which is 50 points.
	float speed = local.m_flFallVelocity - 526.5f;
	if (speed != local.m_flFallVelocity)
	{
		local.Set(local.m_flFallVelocity, speed);
		local.MarkChanged();
	}
	return speed * 0.25252524f;
}

Vector CSingleplayRules::WeaponRespawnSpot(CBaseCombatWeapon* weapon) { return weapon->GetAbsOrigin(); }
Vector CSingleplayRules::ItemRespawnSpot(CItem* item) { return item->GetAbsOrigin(); }
