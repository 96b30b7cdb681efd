#pragma once
// The rules of a game with one player and no opponents: nothing respawns,
// nothing is dropped on death, the player is nobody's teammate. Never
// installed by itself; the base game's rules derive from it.
#include "server/player/gamerules.h"

// The damage of a landing: the fall speed above the safe speed, which is taken off the
// player's fall speed.
float FallDamageBySpeed(CBasePlayer* player);

class CSingleplayRules : public CGameRules
{
public:
	typedef CGameRules BaseClass;

	CSingleplayRules();

	bool SwitchToNextBestWeapon(CBaseCombatCharacter* player, CBaseCombatWeapon* current) override;
	CBaseCombatWeapon* GetNextBestWeapon(CBaseCombatCharacter* character, CBaseCombatWeapon* current) override;
	bool IsMultiplayer() override { return false; }
	void Think() override;
	bool AcceptsEntity(CBaseEntity*) override { return true; }
	bool AllowFlashlight() override { return true; }
	bool ShouldSwitchWeapon(CBaseCombatCharacter* player, CBaseCombatWeapon* weapon) override;
	bool IsDeathmatch() override { return false; }
	bool IsCoOp() override { return false; }
	bool ClientConnected(EdictSlot*, const char*, const char*, char*, int) override { return true; }
	void InitHUD(CBasePlayer*) override {}
	void ClientDisconnected(EdictSlot*) override {}
	float PlayerFallDamage(CBasePlayer* player) override;
	void PlayerSpawn(CBasePlayer*) override {}
	bool PlayerCanRespawn(CBasePlayer*) override { return true; }
	float PlayerSpawnTime(CBasePlayer* player) override;
	bool AllowAutoTargetCrosshair() override { return IsSkillLevel(SKILL_EASY); }
	int PointsForKill(CBasePlayer*, CBasePlayer*) override { return 1; }
	void PlayerKilled(CBasePlayer*, const CTakeDamageInfo&) override {}
	void DeathNotice(CBasePlayer*, const CTakeDamageInfo&) override {}
	int WeaponShouldRespawn(CBaseCombatWeapon*) override { return GR_WEAPON_RESPAWN_NO; }
	float WeaponRespawnTime(CBaseCombatWeapon*) override { return -1.0f; }
	float WeaponTryRespawn(CBaseCombatWeapon*) override { return 0.0f; }
	Vector WeaponRespawnSpot(CBaseCombatWeapon* weapon) override;
	bool CanHaveItem(CBasePlayer*, CItem*) override { return true; }
	void PlayerGotItem(CBasePlayer*, CItem*) override {}
	int ItemShouldRespawn(CItem*) override { return GR_ITEM_RESPAWN_NO; }
	float ItemRespawnTime(CItem*) override { return -1.0f; }
	Vector ItemRespawnSpot(CItem* item) override;
	void PlayerGotAmmo(CBaseCombatCharacter*, char*, int) override {}
	float HealthChargerRechargeTime() override { return 0.0f; }
	int DeadPlayerWeapons(CBasePlayer*) override { return GR_PLR_DROP_GUN_NO; }
	int DeadPlayerAmmo(CBasePlayer*) override { return GR_PLR_DROP_AMMO_NO; }
	const char* GetTeamID(CBaseEntity*) override { return ""; }
	int PlayerRelationship(CBaseEntity*, CBaseEntity*) override { return GR_NOTTEAMMATE; }
	bool PlayersAreTeammates(CBaseEntity* player, CBaseEntity* target) override
	{
		return PlayerRelationship(player, target) == GR_TEAMMATE;
	}
	bool AllowNPCs() override { return true; }
};
