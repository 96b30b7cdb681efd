/*
 * Runs a deathmatch game from its config file to the change of map. Think checks the time and frag
 * limits each frame; reaching one calls GoToIntermission, which sets g_fGameOver, and the next
 * Think sees that flag and calls ChangeLevel with the name GetNextLevelName takes from the map
 * cycle. Deaths enter through PlayerKilled, which sends the notice and then scores by whomever
 * GetDeathScorer names. The other methods answer the game's questions about respawning, damage,
 * footsteps and which weapon to hold, mostly from the console variables below.
 */
#include "server/entry/server_clock.h"
#include "server/world/item.h"
#include "server/player/multiplay_gamerules.h"

#include <cstdio>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/game_events.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/krtv.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/krtv_director.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/player/kr2_classes.h"
#include "server/player/mapcycle.h"
#include "server/player/player.h"
#include "server/player/singleplay_gamerules.h"
#include "server/player/voice_gamemgr.h"
#include "server/world/basetoggle.h"

QV_GAME_RULES_CLASS(CMultiplayRules);

namespace
{
ConVar mapcyclefile("mapcyclefile", "mapcycle.txt");
ConVar servercfgfile("servercfgfile", "server.cfg");
ConVar lservercfgfile("lservercfgfile", "listenserver.cfg");
ConVar mp_teamplay("mp_teamplay", "0", 0x100);
ConVar mp_fraglimit("mp_fraglimit", "0", 0x100);
ConVar mp_falldamage("mp_falldamage", "0", 0x100);
ConVar mp_weaponstay("mp_weaponstay", "0", 0x100);
ConVar mp_forcerespawn("mp_forcerespawn", "1", 0x100);
ConVar mp_footsteps("mp_footsteps", "1", 0x100);
ConVar mp_flashlight("mp_flashlight", "0", 0x100);
ConVar mp_autocrosshair("mp_autocrosshair", "1", 0x100);
ConVar mp_teamlist("mp_teamlist", "hgrunt;scientist", 0x100);
ConVar mp_teamoverride("mp_teamoverride", "1");
ConVar mp_defaultteam("mp_defaultteam", "0");
ConVar mp_allowNPCs("mp_allowNPCs", "1", 0x100);
ConVar mp_chattime("mp_chattime", "10", 0x2000, "amount of time players can chat after the game is over", true, 1.0f,
				   true, 120.0f);
ConVar mp_timelimit("mp_timelimit", "0", 0x2100, "game time per map in minutes");
ConVar tv_delaymapchange("tv_delaymapchange", "0", 0, "Delays map change until broadcast is complete");

// Weapons that stay where they lie, under "mp_weaponstay", unless they are the kind that must respawn.
const int kWeaponFlagLimitInWorld = 8;
const int kSpawnFlagNoRespawn = 0x40000000;

int MaxClients() { return g_engineGlobals ? g_engineGlobals->maxClients : 1; }

bool WeaponStays(CBaseCombatWeapon* weapon)
{
	return mp_weaponstay.GetInt() > 0 && !(weapon->GetWeaponFlags() & kWeaponFlagLimitInWorld);
}

// Has the plain signature MapCycle_NextLevel wants for its callback. With no engine no name is
// valid, and the cycle then answers with the current map.
bool EngineMapValid(const char* name) { return engine && engine->IsMapValid(name); }

void ExecConfig(const char* message, ConVar& file)
{
	const char* name = file.GetString();
	// An empty file name turns the step off without printing the message.
	if (!name || !name[0] || !engine)
		return;
	Msg("%s", message);
	char command[256];
	snprintf(command, sizeof(command), "exec %s\n", name);
	engine->ServerCommand(command);
}
} // namespace

CMultiplayRules::CMultiplayRules()
{
	CGameRules::RefreshSkillData(true);
	// Has to follow the refresh above, so that 30 is the value that stands whatever the refresh
	// sets. RefreshSkillData repeats the pair in the same order.
	if (ConVar* charger = cvar ? cvar->FindVar("sk_suitcharger") : nullptr)
		charger->SetValueInt(30);
	if (engine && engine->IsDedicatedServer())
		ExecConfig("Executing dedicated server config file\n", servercfgfile);
	else
		ExecConfig("Executing listen server config file\n", lservercfgfile);
}

void CMultiplayRules::RefreshSkillData(bool force)
{
	CGameRules::RefreshSkillData(force);
	if (ConVar* charger = cvar ? cvar->FindVar("sk_suitcharger") : nullptr)
		charger->SetValueInt(30);
}

void CMultiplayRules::VoiceAndSkillThink()
{
	GetVoiceGameMgr()->Update(g_engineGlobals ? g_engineGlobals->frametime : 0.0f);
	ConVar* level = cvar ? cvar->FindVar("skill") : nullptr;
	// Set again on every frame, so a change of "skill" takes effect on the next one; a missing
	// variable counts as 0.
	SetSkillLevel(level ? level->GetInt() : 0);
}

// The level changes on the frame after the game ended; the intermission end
// time is kept for the clients' scoreboard only.
void CMultiplayRules::Think()
{
	VoiceAndSkillThink();
	if (g_fGameOver)
	{
		ChangeLevel();
		return;
	}
	const float timeLimit = mp_timelimit.GetFloat() * 60.0f;
	// The limit is given in minutes and 0 turns it off. With "20" the game goes on at 1199.9 s and
	// ends at 1200 s.
	if (timeLimit != 0.0f && Now() >= timeLimit)
	{
		GoToIntermission();
		return;
	}
	const int fragLimit = mp_fraglimit.GetInt();
	if (fragLimit == 0)
		return;
	// Player indices start at 1; index 0 is the world.
	for (int i = 1; i <= MaxClients(); ++i)
	{
		CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i));
		if (player && player->FragCount() >= fragLimit)
		{
			GoToIntermission();
			return;
		}
	}
}

void CMultiplayRules::GoToIntermission()
{
	// A second call must not push the end time back or show the panel again.
	if (g_fGameOver)
		return;
	g_fGameOver = true;
	// GetInt drops a fraction: a chat time of 10.7 waits 10 seconds.
	float wait = static_cast<float>(mp_chattime.GetInt());
	// A broadcast shown behind the game keeps the level until its watchers have seen the end.
	IKRTVDirector* director = KRTVDirector();
	// The longer of the two waits wins. With a chat time of 10, a broadcast delay of 30 gives 30
	// and a delay of 5 leaves 10.
	if (tv_delaymapchange.GetBool() && director && director->HasRelayServer() && director->GetDelaySeconds() > wait)
		wait = director->GetDelaySeconds();
	m_flIntermissionEndTime = Now() + wait;
	// Walks all 32 slots whatever maxClients says; the null test passes over the empty ones.
	for (int i = 1; i <= 32; ++i)
	{
		if (CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i)))
			player->ShowViewPortPanel("scores");
	}
}

void CMultiplayRules::GetNextLevelName(char* next, int nextLength)
{
	const char* current = g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : "";
	int length = 0;
	unsigned char* text = UTIL_LoadFileForMe(mapcyclefile.GetString(), &length);
	// A missing or empty cycle file is passed as null, which makes the current map the next one.
	MapCycle_NextLevel(text && length > 0 ? reinterpret_cast<const char*>(text) : nullptr, current, EngineMapValid,
					   next, nextLength);
	// The text can go only now: the chosen name has been copied into next by the call above.
	if (text)
		UTIL_FreeFile(text);
}

void CMultiplayRules::ChangeLevel()
{
	// Room for the 31 characters the cycle keeps of a name and the terminator.
	char next[32];
	GetNextLevelName(next, sizeof(next));
	// Marks the game as over for callers that come here without an intermission first.
	g_fGameOver = true;
	Msg("CHANGE LEVEL: %s\n", next);
	// The engine refuses a name that is not a level name, so a cycle file cannot smuggle commands in.
	if (engine)
		engine->ChangeLevel(next, nullptr);
}

CBaseEntity* CMultiplayRules::GetDeathScorer(CBaseEntity* killer, CBaseEntity* inflictor)
{
	// Without a killer the inflictor is not asked at all.
	if (!killer)
		return nullptr;
	if (killer->Classify() == CLASS_PLAYER)
		return killer;
	if (IScorer* scorer = dynamic_cast<IScorer*>(killer))
	{
		if (CBaseEntity* named = scorer->GetScorer())
			return named;
	}
	// Reached when the killer names nobody. A null inflictor is fine here, as dynamic_cast of null
	// gives null.
	if (IScorer* scorer = dynamic_cast<IScorer*>(inflictor))
		return scorer->GetScorer();
	return nullptr;
}

void CMultiplayRules::PlayerKilled(CBasePlayer* victim, const CTakeDamageInfo& info)
{
	// The notice goes out before any count changes or map target fires.
	DeathNotice(victim, info);
	CBaseEntity* scorer = GetDeathScorer(info.GetAttacker(), info.GetInflictor());
	victim->IncrementDeathCount(1);
	FireTargetsByName("game_playerdie", victim, victim, USEMODE_TOGGLE, 0.0f);
	CBasePlayer* scoringPlayer = ToBasePlayer(scorer);
	// A suicide, a death by the world and a death nobody is credited with all take the other
	// branch and cost the victim one frag.
	if (scorer && scorer != victim && scoringPlayer)
	{
		scoringPlayer->IncrementFragCount(PointsForKill(scoringPlayer, victim));
		scoringPlayer->ResetSprayDelay();
		FireTargetsByName("game_playerkill", scoringPlayer, scoringPlayer, USEMODE_TOGGLE, 0.0f);
	}
	else
	{
		victim->IncrementFragCount(-1);
	}
}

void CMultiplayRules::DeathNotice(CBasePlayer* victim, const CTakeDamageInfo& info)
{
	CBasePlayer* scorer = ToBasePlayer(GetDeathScorer(info.GetAttacker(), info.GetInflictor()));
	IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("player_death") : nullptr;
	if (!event)
		return;
	event->SetInt("userid", victim->GetUserID());
	// 0 stands for no player; a suicide carries the victim's own id.
	event->SetInt("attacker", scorer ? scorer->GetUserID() : 0);
	event->SetInt("priority", 7);
	gameeventmanager->FireEvent(event);
}

bool CMultiplayRules::ClientConnected(EdictSlot* edict, const char*, const char*, char*, int)
{
	GetVoiceGameMgr()->ClientConnected(edict);
	return true;
}

void CMultiplayRules::ClientDisconnected(EdictSlot* edict)
{
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdict(edict));
	if (!player)
		return;
	// Fired while the player still has his items, which are removed right after.
	FireTargetsByName("game_playerleave", player, player, USEMODE_TOGGLE, 0.0f);
	player->RemoveAllItems(true);
	player->DestroyViewModels();
	player->m_iConnectionState = 2;
}

float CMultiplayRules::PlayerFallDamage(CBasePlayer* player)
{
	// The fraction is dropped before the test: "1.7" counts as 1 and goes by speed, while "0" and
	// "2" give the flat 10.
	if (static_cast<int>(mp_falldamage.GetFloat()) != 1)
		return 10.0f;
	return FallDamageBySpeed(player);
}

void CMultiplayRules::PlayerSpawn(CBasePlayer* player)
{
	player->EquipSuit();
	// Each found entity is the starting point of the next search, so every equip entity on the map
	// gets to touch the player.
	for (CBaseEntity* equip = gEntList.FindEntityByClassname(nullptr, "game_player_equip"); equip;
		 equip = gEntList.FindEntityByClassname(equip, "game_player_equip"))
	{
		equip->Touch(player);
	}
}

void CMultiplayRules::PlayerThink(CBasePlayer* player)
{
	if (!g_fGameOver)
		return;
	player->m_nButtons = 0;
	player->m_afButtonPressed = 0;
	player->m_afButtonReleased = 0;
}

float CMultiplayRules::PlayerSpawnTime(CBasePlayer*) { return Now(); }
bool CMultiplayRules::AllowFlashlight() { return mp_flashlight.GetInt() != 0; }
bool CMultiplayRules::AllowAutoTargetCrosshair() { return mp_autocrosshair.GetInt() != 0; }

bool CMultiplayRules::PlayFootstepSounds(CBasePlayer* player)
{
	if (mp_footsteps.GetInt() == 0)
		return false;
	const Vector& velocity = player->GetAbsVelocity();
	// Compares squares to spare the root and leaves vertical speed out. Exactly 220 units per
	// second is still silent; on a ladder speed does not matter.
	return player->IsOnLadder() || velocity.x * velocity.x + velocity.y * velocity.y > 220.0f * 220.0f;
}

bool CMultiplayRules::CanHavePlayerItem(CBasePlayer* player, CBaseCombatWeapon* weapon)
{
	if (WeaponStays(weapon))
	{
		for (int i = 0; i < CBaseCombatCharacter::WeaponCount(); ++i)
		{
			if (player->GetWeapon(i) == weapon)
				return false;
		}
	}
	return CGameRules::CanHavePlayerItem(player, weapon);
}

int CMultiplayRules::WeaponShouldRespawn(CBaseCombatWeapon* weapon)
{
	return (weapon->m_spawnflags & kSpawnFlagNoRespawn) ? GR_WEAPON_RESPAWN_NO : GR_WEAPON_RESPAWN_YES;
}

float CMultiplayRules::WeaponRespawnTime(CBaseCombatWeapon* weapon)
{
	return WeaponStays(weapon) ? Now() : Now() + 20.0f;
}

float CMultiplayRules::WeaponTryRespawn(CBaseCombatWeapon* weapon)
{
	// Only limited weapons are held back, once fewer than about 100 entity slots are left: with
	// room for 2048 that starts at 1948. WeaponStays is false for them, so the time returned is 20
	// s ahead. 0 means respawn now.
	if ((weapon->GetWeaponFlags() & kWeaponFlagLimitInWorld) && g_engineGlobals &&
		gEntList.NumberOfEntities() >= g_engineGlobals->maxEntities - 100)
		return WeaponRespawnTime(weapon);
	return 0.0f;
}

Vector CMultiplayRules::WeaponRespawnSpot(CBaseCombatWeapon* weapon) { return weapon->GetAbsOrigin(); }

int CMultiplayRules::ItemShouldRespawn(CItem* item)
{
	return (item->m_spawnflags & CItem::SF_ITEM_NO_RESPAWN) ? GR_ITEM_RESPAWN_NO : GR_ITEM_RESPAWN_YES;
}
float CMultiplayRules::ItemRespawnTime(CItem*) { return Now() + 30.0f; }
Vector CMultiplayRules::ItemRespawnSpot(CItem* item) { return item->GetAbsOrigin(); }

// --- automatic weapon choice -------------------------------------------------------------------

bool CMultiplayRules::ShouldSwitchWeapon(CBaseCombatCharacter* player, CBaseCombatWeapon* weapon)
{
	if (!player->Weapon_CanSwitchTo(weapon))
		return false;
	CBaseCombatWeapon* active = player->GetActiveWeapon();
	// With empty hands any weapon he can switch to will do; the automatic switch settings count
	// only against a weapon in hand.
	if (!active)
		return true;
	if (!weapon->AllowsAutoSwitchTo() || !active->AllowsAutoSwitchFrom())
		return false;
	// Equal weight does not switch, so picking up a weapon of the same weight leaves the hands
	// alone.
	return weapon->GetWeight() > active->GetWeight();
}

bool CMultiplayRules::SwitchToNextBestWeapon(CBaseCombatCharacter* player, CBaseCombatWeapon* current)
{
	CBaseCombatWeapon* next = GetNextBestWeapon(player, current);
	return next ? player->Weapon_Switch(next) : false;
}

// A weapon as heavy as the current one is taken at once; otherwise the heaviest with ammunition.
CBaseCombatWeapon* CMultiplayRules::GetNextBestWeapon(CBaseCombatCharacter* character, CBaseCombatWeapon* current)
{
	// -1 marks that there is no current weapon, which keeps the equal weight rule below out of
	// play.
	int currentWeight = -1;
	if (current)
	{
		if (!current->AllowsAutoSwitchFrom() || !current->CanHolster())
			return nullptr;
		currentWeight = current->GetWeight();
	}
	CBaseCombatWeapon* best = nullptr;
	int bestWeight = -1;
	for (int i = 0; i < CBaseCombatCharacter::WeaponCount(); ++i)
	{
		CBaseCombatWeapon* weapon = character->GetWeapon(i);
		if (!weapon || weapon == current)
			continue;
		if (current && !weapon->AllowsAutoSwitchTo())
			continue;
		// Current weight 5 and others of 3, 7 and 5: the second 5 is returned although 7 is
		// heavier. Without it, or when it has no ammunition or cannot be switched to, 7 is the
		// answer.
		if (currentWeight > -1 && weapon->GetWeight() == currentWeight)
		{
			if (weapon->HasAnyAmmo() && character->Weapon_CanSwitchTo(weapon))
				return weapon;
			continue;
		}
		// Strictly heavier, so among equals the first slot wins. Weapon_CanSwitchTo is not asked
		// here; SwitchToNextBestWeapon returns what Weapon_Switch makes of the choice.
		if (weapon->GetWeight() > bestWeight && weapon->HasAnyAmmo())
		{
			best = weapon;
			bestWeight = weapon->GetWeight();
		}
	}
	return best;
}
