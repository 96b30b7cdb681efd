#include "server/player/singleplay_gamerules.h"

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/icvar.h"
#include "server/entry/engine_interfaces.h"
#include "server/player/voice_gamemgr.h"

CSingleplayRules::CSingleplayRules() { RefreshSkillData(true); }

void CSingleplayRules::Think()
{
	GetVoiceGameMgr()->Update(gpGlobals ? gpGlobals->frametime : 0.0f);
	ConVar* level = cvar ? cvar->FindVar("skill") : nullptr;
	SetSkillLevel(level ? level->GetInt() : 0);
}

float CSingleplayRules::PlayerSpawnTime(CBasePlayer*) { return gpGlobals ? gpGlobals->curtime : 0.0f; }

// --- answers that wait for the player, combat characters, weapons and items ----------------
// Nothing can ask them before those classes exist; each answer below says what
// a caller would get from an empty world until then.

// No weapon to switch to: nobody carries one yet.
bool CSingleplayRules::SwitchToNextBestWeapon(CBaseCombatCharacter*, CBaseCombatWeapon*) { return false; }
CBaseCombatWeapon* CSingleplayRules::GetNextBestWeapon(CBaseCombatCharacter*, CBaseCombatWeapon*) { return nullptr; }
bool CSingleplayRules::ShouldSwitchWeapon(CBaseCombatCharacter*, CBaseCombatWeapon*) { return false; }

// The fall speed lives in the player's own data; no fall hurts before the player exists.
float CSingleplayRules::PlayerFallDamage(CBasePlayer*) { return 0.0f; }

Vector CSingleplayRules::WeaponRespawnSpot(CBaseCombatWeapon*) { return vec3_origin; }
Vector CSingleplayRules::ItemRespawnSpot(CItem*) { return vec3_origin; }
