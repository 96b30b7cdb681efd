#pragma once
// The game rules: one object per level that the rest of the server asks how
// the game is played. It is made by name at every level start (the world's
// precache installs it) and reached through g_gameRules, which is null
// between levels.
//
// Operations whose answer needs only what every entity has take CBaseEntity;
// those that need a player's, character's, weapon's or item's own state take
// that class.
#include "brodel1/math/vector.h"
#include "shared/entry/gamesystem.h"
#include "shared/movement/view_vectors.h"

class CBaseEntity;
class CBasePlayer;
class CBaseCombatCharacter;
class CBaseCombatWeapon;
class CItem;
class CTakeDamageInfo;
class IStringTable;
struct TraceResult;
struct EdictSlot;

// Answers of WeaponShouldRespawn, ItemShouldRespawn, DeadPlayerWeapons and DeadPlayerAmmo.
enum
{
	GR_WEAPON_RESPAWN_YES = 1,
	GR_WEAPON_RESPAWN_NO = 2,
	GR_ITEM_RESPAWN_YES = 5,
	GR_ITEM_RESPAWN_NO = 6,
	GR_PLR_DROP_GUN_ALL = 7,
	GR_PLR_DROP_GUN_ACTIVE = 8,
	GR_PLR_DROP_GUN_NO = 9,
	GR_PLR_DROP_AMMO_ALL = 10,
	GR_PLR_DROP_AMMO_ACTIVE = 11,
	GR_PLR_DROP_AMMO_NO = 12,
};

// Answers of PlayerRelationship.
enum
{
	GR_NOTTEAMMATE = 0,
	GR_TEAMMATE = 1,
};

enum
{
	SKILL_EASY = 1,
	SKILL_MEDIUM = 2,
	SKILL_HARD = 3,
};

class CGameRules : public CAutoGameSystem
{
public:
	CGameRules();
	~CGameRules() override;

	void FrameUpdatePostEntityThink() override;

	virtual bool SwitchToNextBestWeapon(CBaseCombatCharacter* player, CBaseCombatWeapon* current);
	virtual CBaseCombatWeapon* GetNextBestWeapon(CBaseCombatCharacter* character, CBaseCombatWeapon* current);
	virtual bool ShouldCollide(int collisionGroup0, int collisionGroup1);
	virtual int DefaultFOV();
	virtual const ViewVectors* GetViewVectors() const;
	virtual float GetAmmoDamage(CBaseEntity* attacker, CBaseEntity* victim, int ammoIndex);
	virtual bool IsMultiplayer() = 0;
	virtual const char* GetWeaponScriptKey();
	virtual void LevelShutdown();
	virtual void Precache();
	virtual void RefreshSkillData(bool force);
	virtual void Think() = 0;
	virtual bool AcceptsEntity(CBaseEntity* entity) = 0;
	virtual void EndGameFrame();
	virtual bool IsSkillLevel(int level);
	virtual int GetSkillLevel();
	virtual void OnSkillLevelChanged(int level);
	virtual void SetSkillLevel(int level);
	virtual bool AllowFlashlight() = 0;
	virtual bool ShouldSwitchWeapon(CBaseCombatCharacter* player, CBaseCombatWeapon* weapon) = 0;
	virtual bool IsDeathmatch() = 0;
	virtual bool TeamplayActive();
	virtual bool IsCoOp() = 0;
	virtual const char* GetGameDescription();
	virtual bool ClientConnected(EdictSlot* edict, const char* name, const char* address, char* rejectReason,
								 int rejectLength) = 0;
	virtual void InitHUD(CBasePlayer* player) = 0;
	virtual void ClientDisconnected(EdictSlot* edict) = 0;
	virtual float PlayerFallDamage(CBasePlayer* player) = 0;
	virtual bool PlayerCanTakeDamage(CBasePlayer* player, CBaseEntity* attacker);
	virtual bool ShouldAutoAim(CBasePlayer* player, EdictSlot* target);
	virtual float GetAutoAimScale(CBasePlayer* player);
	virtual bool ShouldUseRobustRadiusDamage(CBaseEntity* entity);
	// Area damage (gamerules_radiusdamage.cpp): falls off with distance; walls
	// and doors stop it and what stands in between soaks part of it.
	virtual void RadiusDamage(const CTakeDamageInfo& info, const Vector& source, float radius, int classIgnore,
							  CBaseEntity* ignore);
	virtual bool FallDeathFadesScreen(CBasePlayer* player);
	virtual void PlayerSpawn(CBasePlayer* player) = 0;
	virtual void PlayerThink(CBasePlayer* player) = 0;
	virtual bool PlayerCanRespawn(CBasePlayer* player) = 0;
	virtual float PlayerSpawnTime(CBasePlayer* player) = 0;
	virtual CBaseEntity* GetPlayerSpawnSpot(CBasePlayer* player);
	virtual bool IsSpawnPointValid(CBaseEntity* spot, CBaseEntity* player);
	virtual bool AllowAutoTargetCrosshair();
	virtual bool ClientCommand(const char* command, CBaseEntity* player);
	virtual void ClientSettingsChanged(CBasePlayer* player);
	virtual int PointsForKill(CBasePlayer* attacker, CBasePlayer* victim) = 0;
	virtual void PlayerKilled(CBasePlayer* victim, const CTakeDamageInfo& info) = 0;
	virtual void DeathNotice(CBasePlayer* victim, const CTakeDamageInfo& info) = 0;
	virtual const char* GetCustomKillText(const CTakeDamageInfo& info);
	virtual float AdjustPlayerDamageInflicted(float damage);
	virtual void AdjustPlayerDamageTaken(CTakeDamageInfo* info);
	virtual bool CanHavePlayerItem(CBasePlayer* player, CBaseCombatWeapon* weapon);
	virtual int WeaponShouldRespawn(CBaseCombatWeapon* weapon) = 0;
	virtual float WeaponRespawnTime(CBaseCombatWeapon* weapon) = 0;
	virtual float WeaponTryRespawn(CBaseCombatWeapon* weapon) = 0;
	virtual Vector WeaponRespawnSpot(CBaseCombatWeapon* weapon) = 0;
	virtual bool CanHaveItem(CBasePlayer* player, CItem* item) = 0;
	virtual void PlayerGotItem(CBasePlayer* player, CItem* item) = 0;
	virtual int ItemShouldRespawn(CItem* item) = 0;
	virtual float ItemRespawnTime(CItem* item) = 0;
	virtual Vector ItemRespawnSpot(CItem* item) = 0;
	virtual bool CanHaveAmmo(CBaseCombatCharacter* character, const char* ammoName);
	virtual bool CanHaveAmmo(CBaseCombatCharacter* character, int ammoIndex);
	virtual void PlayerGotAmmo(CBaseCombatCharacter* character, char* ammoName, int count) = 0;
	virtual float GetAmmoQuantityScale(int ammoIndex);
	virtual void InitDefaultAIRelationships();
	virtual const char* AIClassText(int classType);
	virtual float HealthChargerRechargeTime() = 0;
	virtual float SuitChargerRechargeTime();
	virtual int DeadPlayerWeapons(CBasePlayer* player) = 0;
	virtual int DeadPlayerAmmo(CBasePlayer* player) = 0;
	virtual const char* GetTeamID(CBaseEntity* entity) = 0;
	virtual int PlayerRelationship(CBaseEntity* player, CBaseEntity* target) = 0;
	virtual bool PlayersAreTeammates(CBaseEntity* player, CBaseEntity* target) = 0;
	virtual int GetTeamIndex(const char* teamName);
	virtual const char* GetIndexedTeamName(int teamIndex);
	virtual bool IsValidTeam(const char* teamName);
	virtual void ChangePlayerTeam(CBasePlayer* player, const char* teamName, bool kill, bool gib);
	virtual const char* SetDefaultPlayerTeam(CBasePlayer* player);
	virtual void UpdateClientData(CBasePlayer* player);
	virtual bool OffInMultiplayer();
	virtual bool PlayFootstepSounds(CBasePlayer* player);
	virtual bool AllowNPCs() = 0;
	virtual void EndMultiplayerGame();
	virtual float TraceNPCMove(CBaseEntity* entity, const Vector& start, const Vector& end, unsigned int mask,
							   TraceResult* trace);
	virtual void CreateStandardEntities();
	virtual const char* GetChatPrefix(bool teamOnly, CBasePlayer* player);
	virtual const char* GetChatLocation(bool teamOnly, CBasePlayer* player);
	virtual const char* GetChatFormat(bool teamOnly, CBasePlayer* player);

protected:
	// Takes the client's new "name", announcing the change in every chat area when asked.
	void ChangePlayerName(CBasePlayer* player, bool announceInChat);
};

extern CGameRules* g_gameRules;
// Set once the multiplayer rules end the game or change the level.
extern bool g_fGameOver;

// The record through which a rules class is made by name; each class has one static instance.
class GameRulesFactory
{
public:
	typedef void (*CreateGameRulesFn)();
	GameRulesFactory(const char* className, CreateGameRulesFn fn);
	// The record of that class name (case-insensitive), or null.
	static GameRulesFactory* FindByName(const char* name);

	const char* m_pClassName;
	CreateGameRulesFn m_pFn;
	GameRulesFactory* m_pNext;
};

// The constructor of a rules class makes it the rules singleton.
#define QV_GAME_RULES_CLASS(className)                                                                                 \
	static void CreateGameRules_##className() { new className; }                                                       \
	static GameRulesFactory g_GameRulesFactory_##className(#className, CreateGameRules_##className)

// Deletes the rules of the last level, makes the named class and publishes its
// name for the clients; a name without a record is fatal.
void InitGameRules(const char* className);
// Chooses the rules class for the level from the engine's game-mode flags and makes it.
void InstallGameRules();
// The rules' step at the start of every server frame.
void GameStartFrame();
// The game's own models and script sounds, precached at the end of every level's common list.
void ClientGamePrecache();
// The rules changed a networked field: their proxy entity must be sent again.
void NotifyRulesProxyChanged();
// Made at every level start; holds the installed rules class's name for the clients.
void CreateGameRulesStringTable();
extern IStringTable* g_pStringTableGameRulesCreation;
// The blast's line stopped at the world or at a door.
bool IsExplosionTraceBlocked(const TraceResult& trace);
