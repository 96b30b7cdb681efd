#pragma once
// The game rules on the client. The server names its rules class in the string
// table "GameRulesCreation"; the client makes the rules object of that name and
// makes it again whenever the name arrives. The rules answer what shared code
// asks on the client: which collision groups meet, the player's hulls and eye
// heights, ammunition damage, single or multiplayer.
#include "brodel1/math/vector.h"
#include "client/entry/c_baseentity.h"
#include "shared/entry/gamesystem.h"
#include "shared/movement/view_vectors.h"

class C_BaseCombatCharacter;
class C_BasePlayer;
class C_BaseCombatWeapon;
class IStringTable;

// The player's hulls and eye offsets.
using PlayerViewVectors = ViewVectors;

class C_GameRules : public CAutoGameSystem
{
public:
	C_GameRules();
	~C_GameRules() override;

	// A weapon never switches itself in on the client.
	virtual bool FShouldSwitchWeapon(C_BasePlayer* player, C_BaseCombatWeapon* weapon) { return false; }
	virtual C_BaseCombatWeapon* GetNextBestWeapon(C_BaseCombatCharacter* character, C_BaseCombatWeapon* current)
	{
		return nullptr;
	}
	virtual bool ShouldCollide(int group0, int group1);
	virtual int DefaultFOV() { return 90; }
	virtual const PlayerViewVectors* GetViewVectors() const;
	// The ammunition table's player damage for a player attacker, else its NPC damage.
	virtual float GetAmmoDamage(C_BaseEntity* attacker, C_BaseEntity* victim, int ammoType);
	virtual bool IsMultiplayer() = 0;
	// The key of enciphered weapon scripts; this game's scripts are plain text.
	virtual const unsigned char* GetScriptKey() { return nullptr; }
};

class C_SingleplayRules : public C_GameRules
{
public:
	bool IsMultiplayer() override { return false; }
};

class C_MultiplayRules : public C_GameRules
{
public:
	bool IsMultiplayer() override { return true; }
};

// Null until the server's rules class name arrives.
C_GameRules* GameRules();

// A rules class the client can make by name.
class CGameRulesRegister
{
public:
	typedef void (*CreateFn)();
	CGameRulesRegister(const char* className, CreateFn create);
	// Names compare without regard to case.
	static CGameRulesRegister* FindByName(const char* name);

	const char* m_pClassName;
	CreateFn m_pFn;
	CGameRulesRegister* m_pNext;
};

// Watches "GameRulesCreation" (the client entry calls it for every table).
void InstallGameRulesStringTableCallback(const char* tableName);
// The rules object lives from one "GameRulesCreation" change to the next; the
// library frees the last one when it shuts down.
void DestroyGameRules();
// What the table's change makes of the class name in its user data; fatal when the client lacks it.
void OnGameRulesCreationStringChanged(void* object, IStringTable* table, int32_t stringNumber,
									  const char* newString, const void* newData);

// The rules in the entity list: one networked entity with no fields of its own.
class C_GameRulesProxy : public C_BaseEntity
{
public:
	QV_CLIENT_CLASS();
	C_GameRulesProxy();
	~C_GameRulesProxy() override;
	int GetClassFlags() const override { return C_BaseEntity::GetClassFlags() & ~0x2; }
	static C_GameRulesProxy* Current();
};
