#pragma once
// The rules of a deathmatch game: weapons and items come back, a dead player
// drops what he held, kills are counted, and the game ends on a time or frag
// limit and moves on to the next map of the map cycle.
#include "server/player/gamerules.h"

// What a kill credits when the killer is not a player itself (a turret names its owner).
class IScorer
{
public:
	virtual ~IScorer() = default;
	virtual CBaseEntity* GetScorer() = 0;
};

class CMultiplayRules : public CGameRules
{
public:
	typedef CGameRules BaseClass;

	CMultiplayRules();

	bool SwitchToNextBestWeapon(CBaseCombatCharacter* player, CBaseCombatWeapon* current) override;
	CBaseCombatWeapon* GetNextBestWeapon(CBaseCombatCharacter* character, CBaseCombatWeapon* current) override;
	bool IsMultiplayer() override { return true; }
	void RefreshSkillData(bool force) override;
	void Think() override;
	bool AcceptsEntity(CBaseEntity*) override { return true; }
	bool AllowFlashlight() override;
	bool ShouldSwitchWeapon(CBaseCombatCharacter* player, CBaseCombatWeapon* weapon) override;
	bool IsDeathmatch() override { return true; }
	bool IsCoOp() override { return false; }
	bool ClientConnected(EdictSlot* edict, const char* name, const char* address, char* rejectReason,
						 int rejectLength) override;
	void InitHUD(CBasePlayer*) override {}
	void ClientDisconnected(EdictSlot* edict) override;
	float PlayerFallDamage(CBasePlayer* player) override;
	bool PlayerCanTakeDamage(CBasePlayer*, CBaseEntity*) override { return true; }
	void PlayerSpawn(CBasePlayer* player) override;
	void PlayerThink(CBasePlayer* player) override;
	bool PlayerCanRespawn(CBasePlayer*) override { return true; }
	float PlayerSpawnTime(CBasePlayer* player) override;
	bool AllowAutoTargetCrosshair() override;
	int PointsForKill(CBasePlayer*, CBasePlayer*) override { return 1; }
	void PlayerKilled(CBasePlayer* victim, const CTakeDamageInfo& info) override;
	void DeathNotice(CBasePlayer* victim, const CTakeDamageInfo& info) override;
	bool CanHavePlayerItem(CBasePlayer* player, CBaseCombatWeapon* weapon) override;
	int WeaponShouldRespawn(CBaseCombatWeapon* weapon) override;
	float WeaponRespawnTime(CBaseCombatWeapon* weapon) override;
	float WeaponTryRespawn(CBaseCombatWeapon* weapon) override;
	Vector WeaponRespawnSpot(CBaseCombatWeapon* weapon) override;
	bool CanHaveItem(CBasePlayer*, CItem*) override { return true; }
	void PlayerGotItem(CBasePlayer*, CItem*) override {}
	int ItemShouldRespawn(CItem* item) override;
	float ItemRespawnTime(CItem* item) override;
	Vector ItemRespawnSpot(CItem* item) override;
	void PlayerGotAmmo(CBaseCombatCharacter*, char*, int) override {}
	float HealthChargerRechargeTime() override { return 60.0f; }
	float SuitChargerRechargeTime() override { return 30.0f; }
	int DeadPlayerWeapons(CBasePlayer*) override { return GR_PLR_DROP_GUN_ACTIVE; }
	int DeadPlayerAmmo(CBasePlayer*) override { return GR_PLR_DROP_AMMO_ACTIVE; }
	const char* GetTeamID(CBaseEntity*) override { return ""; }
	int PlayerRelationship(CBaseEntity*, CBaseEntity*) override { return GR_NOTTEAMMATE; }
	bool PlayersAreTeammates(CBaseEntity* player, CBaseEntity* target) override
	{
		return PlayerRelationship(player, target) == GR_TEAMMATE;
	}
	bool OffInMultiplayer() override { return false; }
	bool PlayFootstepSounds(CBasePlayer* player) override;
	bool AllowNPCs() override { return true; }
	void EndMultiplayerGame() override { GoToIntermission(); }

	// Writes the level after this one (nextLength characters, terminated).
	virtual void GetNextLevelName(char* next, int nextLength);
	virtual void ChangeLevel();
	virtual void GoToIntermission();

	// Who a kill is credited to: the killer when it is a player, else whom it
	// or the inflictor names; null when nobody.
	CBaseEntity* GetDeathScorer(CBaseEntity* killer, CBaseEntity* inflictor);
	float IntermissionEndTime() const { return m_flIntermissionEndTime; }

protected:
	// The frame step every rules class shares: the voice relay and the skill level.
	void VoiceAndSkillThink();

	float m_flIntermissionEndTime = 0.0f;
};
