#include "server/player/singleplay_gamerules.h"

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "server/entry/engine_interfaces.h"
#include "server/player/player.h"
#include "server/player/voice_gamemgr.h"

CSingleplayRules::CSingleplayRules() { RefreshSkillData(true); }

void CSingleplayRules::Think()
{
	GetVoiceGameMgr()->Update(g_engineGlobals ? g_engineGlobals->frametime : 0.0f);
	ConVar* level = cvar ? cvar->FindVar("skill") : nullptr;
	SetSkillLevel(level ? level->GetInt() : 0);
}

float CSingleplayRules::PlayerSpawnTime(CBasePlayer*) { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }

// --- answers that wait for the player, combat characters, weapons and items ----------------
// Nothing can ask them before those classes exist; each answer below says what
// a caller would get from an empty world until then.

// No weapon to switch to: nobody carries one yet.
bool CSingleplayRules::SwitchToNextBestWeapon(CBaseCombatCharacter*, CBaseCombatWeapon*) { return false; }
CBaseCombatWeapon* CSingleplayRules::GetNextBestWeapon(CBaseCombatCharacter*, CBaseCombatWeapon*) { return nullptr; }
bool CSingleplayRules::ShouldSwitchWeapon(CBaseCombatCharacter*, CBaseCombatWeapon*) { return false; }

// What is left of the fall speed above the safe 526.5 hurts: 100 points at 922.5.
float CSingleplayRules::PlayerFallDamage(CBasePlayer* player)
{
	CPlayerLocalData& local = player->m_Local;
	float speed = local.m_flFallVelocity - 526.5f;
	if (speed != local.m_flFallVelocity)
	{
		local.m_flFallVelocity = speed;
		local.MarkChanged();
	}
	return speed * 0.25252524f;
}

Vector CSingleplayRules::WeaponRespawnSpot(CBaseCombatWeapon*) { return vec3_origin; }
Vector CSingleplayRules::ItemRespawnSpot(CItem*) { return vec3_origin; }
