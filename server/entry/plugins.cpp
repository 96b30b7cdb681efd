// What server plug-ins reach of the game: players' information, bots, and
// whether the game answers plug-in messages.
#include "brodel1/interface/interface.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/iplayerinfo.h"
#include "server/entry/engine_interfaces.h"
#include "server/player/player.h"

namespace
{
// A null edict stands for edict 0.
CBasePlayer* PlayerOfEdict(EdictSlot* edict)
{
	if (!edict && engine)
		edict = engine->PEntityOfEntIndex(0);
	// An edict whose entity has detached has a null m_pUnk, so it yields no player.
	if (!edict || !edict->m_pUnk)
		return nullptr;
	return ToBasePlayer(static_cast<IServerUnknown*>(edict->m_pUnk)->GetBaseEntity());
}

class CPlayerInfoManager final : public IPlayerInfoManager
{
public:
	IPlayerInfo* GetPlayerInfo(EdictSlot* edict) override
	{
		CBasePlayer* player = PlayerOfEdict(edict);
		return player ? player->GetPlayerInfo() : nullptr;
	}
	ServerGlobals* GetGlobalVars() override { return g_engineGlobals; }
};

// Offers the same lookup under the older version string, so a change to GetPlayerInfo above has to
// be repeated here for both sets of plug-ins to agree.
class CPlayerInfoManager_V1 final : public IPlayerInfoManager_V1
{
public:
	IPlayerInfo* GetPlayerInfo(EdictSlot* edict) override
	{
		CBasePlayer* player = PlayerOfEdict(edict);
		return player ? player->GetPlayerInfo() : nullptr;
	}
};

class CPluginBotManager final : public IBotManager
{
public:
	IBotController* GetBotController(EdictSlot* edict) override
	{
		CBasePlayer* player = PlayerOfEdict(edict);
		// A human player gives null, so a plug-in gets a controller only for players that report
		// themselves as bots.
		return player && player->IsBot() ? player->GetBotController() : nullptr;
	}

	EdictSlot* CreateBot(const char* name) override
	{
		EdictSlot* edict = engine ? engine->CreateFakeClient(name) : nullptr;
		// The null test must come before the lookup: PlayerOfEdict would turn a failed creation
		// into edict 0 instead of reporting failure.
		CBasePlayer* player = edict ? PlayerOfEdict(edict) : nullptr;
		if (!player)
		{
			Msg("Failed to create Bot.\n");
			return nullptr;
		}
		// Flags are wiped before the two client flags are set, since the other order would lose
		// them. Flags, team and items are all settled before Spawn, so it runs on a player already
		// marked as a fake client and stripped of items.
		player->ClearFlags();
		player->AddFlag(FL_CLIENT | FL_FAKECLIENT);
		player->ChangeTeam(0);
		player->RemoveAllItems(true);
		player->Spawn();
		return edict;
	}
};

class CPluginHelpersCheck final : public IPluginHelpersCheck
{
public:
	// Every message is accepted, whatever its text, target, type or data.
	bool CreateMessage(const char*, EdictSlot*, int, KeyValues*) override { return true; }
};
} // namespace

QV_INTERFACE_SINGLETON(CPlayerInfoManager, IPlayerInfoManager, QV_VERSION_PLAYER_INFO_MANAGER);
QV_INTERFACE_SINGLETON(CPlayerInfoManager_V1, IPlayerInfoManager_V1, QV_VERSION_PLAYER_INFO_MANAGER_OLD);
QV_INTERFACE_SINGLETON(CPluginBotManager, IBotManager, QV_VERSION_BOT_MANAGER);
QV_INTERFACE_SINGLETON(CPluginHelpersCheck, IPluginHelpersCheck, QV_VERSION_PLUGIN_HELPERS_CHECK);
