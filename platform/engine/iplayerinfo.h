/*
 * Takes a plug-in from an edict to a player's state and, for bots, to the means of driving them. A
 * manager turns an EdictSlot into an IPlayerInfo to query or an IBotController to steer. CreateBot
 * yields the edict that GetBotController takes, and a filled CBotCmd then goes to RunPlayerMove.
 */
#pragma once
// What server plug-ins see of players and bots. Compiled plug-ins depend on
// these records field by field and on the interfaces slot by slot.
#include <cstdint>

#include "brodel1/math/vector.h"

class KeyValues;
struct ServerGlobals;
struct EdictSlot;

#define QV_VERSION_PLAYER_INFO_MANAGER "PlayerInfoManager002"
#define QV_VERSION_PLAYER_INFO_MANAGER_OLD "PlayerInfoManager001"
#define QV_VERSION_BOT_MANAGER "BotManager001"
#define QV_VERSION_PLUGIN_HELPERS_CHECK "PluginHelpersCheck001"

// A bot's command: the standard fields of a user command.
class CBotCmd
{
public:
	// Being virtual, it puts a table pointer in each command, ahead of the fields on the usual
	// ABIs; making it non-virtual would shift them all.
	virtual ~CBotCmd() = default;

	int32_t commandNumber = 0;
	int32_t tickCount = 0;
	QAngle viewAngles;
	float forwardMove = 0.0f;
	float sideMove = 0.0f;
	float upMove = 0.0f;
	int32_t buttons = 0;
	// Holds 0 to 255, so assigning 300 stores 44.
	uint8_t impulse = 0;
	int32_t weaponSelect = 0;
	int32_t weaponSubtype = 0;
	int32_t randomSeed = 0;
	// Signed 16 bits: a delta of 40000 would end up as -25536, so larger values need clamping
	// first.
	int16_t mouseDx = 0;
	int16_t mouseDy = 0;
	bool hasBeenPredicted = false;
};

class IPlayerInfo
{
public:
	virtual const char* GetName() = 0;
	virtual int GetUserID() = 0;
	virtual const char* GetNetworkIDString() = 0;
	virtual int GetTeamIndex() = 0;
	virtual void ChangeTeam(int team) = 0;
	virtual int GetFragCount() = 0;
	virtual int GetDeathCount() = 0;
	virtual bool IsConnected() = 0;
	virtual int GetArmorValue() = 0;
	virtual bool IsRelay() = 0;
	virtual bool IsPlayer() = 0;
	virtual bool IsFakeClient() = 0;
	virtual bool IsDead() = 0;
	virtual bool IsInAVehicle() = 0;
	virtual bool IsObserver() = 0;
	virtual const Vector GetAbsOrigin() = 0;
	virtual const QAngle GetAbsAngles() = 0;
	virtual const Vector GetPlayerMins() = 0;
	virtual const Vector GetPlayerMaxs() = 0;
	virtual const char* GetWeaponName() = 0;
	virtual const char* GetModelName() = 0;
	virtual int GetHealth() = 0;
	virtual int GetMaxHealth() = 0;
	// Returned by value: edits to the result stay in the caller's copy, and the size of CBotCmd is
	// part of the call's contract.
	virtual CBotCmd GetLastUserCommand() = 0;

protected:
	// Protected, so deleting through the interface does not compile; non-virtual, so it takes no
	// slot and GetName stays first.
	~IPlayerInfo() = default;
};

class IBotController
{
public:
	virtual void SetAbsOrigin(const Vector& origin) = 0;
	virtual void SetAbsAngles(const QAngle& angles) = 0;
	virtual void SetLocalOrigin(const Vector& origin) = 0;
	virtual const Vector GetLocalOrigin() = 0;
	virtual void SetLocalAngles(const QAngle& angles) = 0;
	virtual const QAngle GetLocalAngles() = 0;
	virtual void RemoveAllItems(bool removeSuit) = 0;
	virtual void SetActiveWeapon(const char* className) = 0;
	virtual void ClearNoInterpolationEffect() = 0;
	virtual bool IsEFlagSet(int mask) = 0;
	// The pointer is not const, so the command may be changed by the call, unlike in
	// SetLastUserCommand.
	virtual void RunPlayerMove(CBotCmd* command) = 0;
	virtual void SetLastUserCommand(const CBotCmd& command) = 0;

protected:
	~IBotController() = default;
};

class IPlayerInfoManager
{
public:
	virtual IPlayerInfo* GetPlayerInfo(EdictSlot* edict) = 0;
	virtual ServerGlobals* GetGlobalVars() = 0;

protected:
	~IPlayerInfoManager() = default;
};

// Not a base of IPlayerInfoManager, though the first slot has the same signature; there is no
// second slot to call here.
class IPlayerInfoManager_V1
{
public:
	virtual IPlayerInfo* GetPlayerInfo(EdictSlot* edict) = 0;

protected:
	~IPlayerInfoManager_V1() = default;
};

class IBotManager
{
public:
	virtual IBotController* GetBotController(EdictSlot* edict) = 0;
	virtual EdictSlot* CreateBot(const char* name) = 0;

protected:
	~IBotManager() = default;
};

class IPluginHelpersCheck
{
public:
	// Whether the game answers a plug-in's message of this kind to that client.
	virtual bool CreateMessage(const char* plugin, EdictSlot* entity, int type, KeyValues* data) = 0;

protected:
	~IPluginHelpersCheck() = default;
};
