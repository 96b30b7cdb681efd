// The server's client interface: connections, client commands and settings,
// each client's visibility, and the user commands of each packet.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_clients.h"
#include "platform/quenlib/qstrings.h"
#include "server/sound/soundemittersystem.h"
#include "shared/sound/soundenvelope.h"
#include "server/entity/entitylist.h"
#include "server/entry/client.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "shared/physics/entity_links.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/scenes/scenecache.h"
#include "server/scenes/scenemanager.h"
#include "server/world/func_areaportalbase.h"
#include "shared/entry/usercmd.h"

namespace
{
ConVar replaydelay("replaydelay", "0");

// A packet never holds more commands than this.
constexpr int kMaxUsercmdsPerPacket = 28;
// Room for a full packet and the two commands around it.
constexpr int kUsercmdSlots = kMaxUsercmdsPerPacket + 2;

// Game flags a leaving client's player takes so that nothing touches or notices it.
constexpr int kFlagDontTouch = 0x400000;

// A client's console value as an integer; text that is no number is 0 and
// numbers past the int range stop at its ends.
int ClientValueInt(const char* text)
{
	if (!text)
		return 0;
	long value = strtol(text, nullptr, 10);
	return value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : static_cast<int>(value));
}

// A client's console value as a float; a client cannot make it infinite or NaN.
float ClientValueFloat(const char* text)
{
	float value = text ? strtof(text, nullptr) : 0.0f;
	return std::isfinite(value) ? value : 0.0f;
}

CBasePlayer* PlayerOfEdict(EdictSlot* edict) { return ToBasePlayer(CBaseEntity::FromEdict(edict)); }

class CServerGameClients final : public IServerGameClients
{
public:
	void GetPlayerLimits(int& minPlayers, int& maxPlayers, int& defaultMaxPlayers) const override
	{
		// Per-player tables are sized for entity indices 1 to 32.
		minPlayers = 1;
		maxPlayers = 32;
		defaultMaxPlayers = 1;
	}

	bool ClientConnect(EdictSlot* edict, const char* name, const char* address, char* reject,
					   int maxRejectLength) override
	{
		return g_gameRules && g_gameRules->ClientConnected(edict, name, address, reject, maxRejectLength);
	}

	void ClientActive(EdictSlot* edict, bool loadGame) override
	{
		::ClientActive(edict, loadGame);
		CServerGameDLL::EndRestoreEntities();
		gEntList.SimThink_ListSort();
		CBaseEntity* entity = CBaseEntity::FromEdict(edict);
		CSoundEnvelopeController::GetController().AddPlayerToPatches(ToBasePlayer(entity));
		ReplayRestoredSceneSounds(entity);
	}

	void ClientDisconnect(EdictSlot* edict) override
	{
		CBaseEntity* entity = CBaseEntity::FromEdict(edict);
		if (!entity)
			return;
		if (!g_fGameOver)
		{
			if (CBasePlayer* player = ToBasePlayer(entity))
				player->NetworkSet(player->m_flMaxspeed, 0.0f);
			if (CSound* sound = CSoundEnt::SoundPointerForIndex(entity->entindex() - 1))
				sound->Reset();
			// The edict stays: its entity must no longer draw aim, touch or be noticed.
			entity->RemoveFlag(FL_AIMTARGET);
			entity->AddFlag(kFlagDontTouch | FL_NOTARGET);
			entity->AddSolidFlags(SOLIDF_NOT_SOLID);
			if (g_gameRules)
				g_gameRules->ClientDisconnected(edict);
		}
		CBaseEntity::PhysicsRemoveAllTouchLinks(entity);
		CBaseEntity::PhysicsRemoveAllGroundLinks(entity);
		// What the leaving client predicted is simulated by the server again.
		if (CBasePlayer* player = ToBasePlayer(entity))
			player->ClearPlayerSimulationList();
	}

	void ClientPutInServer(EdictSlot* edict, const char* playerName) override
	{
		if (ClientPutInServerOverrideFn override = GetClientPutInServerOverride())
			override(edict, playerName);
		else
			::ClientPutInServer(edict, playerName);
	}

	void ClientCommand(EdictSlot* edict) override { HandleClientCommand(PlayerOfEdict(edict)); }

	void SetCommandClient(int index) override { SetCommandClientIndex(index); }

	void ClientSettingsChanged(EdictSlot* edict) override
	{
		CBasePlayer* player = PlayerOfEdict(edict);
		if (!player || !engine)
			return;
		int client = engine->IndexOfEdict(edict);
		auto value = [&](const char* name) { return engine->GetClientConVarValue(client, name); };
		player->m_nUpdateRate = ClientValueInt(value("cl_updaterate"));
		player->m_fLerpTime = ClientValueFloat(value("cl_interp"));
		bool predicts = ClientValueInt(value("cl_predict")) != 0;
		player->m_bPredictWeapons = predicts && ClientValueInt(value("cl_predictweapons")) != 0;
		player->m_bLagCompensation = predicts && ClientValueInt(value("cl_lagcompensation")) != 0;
		if (g_gameRules)
			g_gameRules->ClientSettingsChanged(player);
	}

	void ClientSetupVisibility(EdictSlot* viewEntity, EdictSlot* client, unsigned char* pvs, int pvsSize) override
	{
		engine->ResetPVS(pvs, pvsSize);
		CBaseEntity* view = viewEntity ? CBaseEntity::FromEdict(viewEntity) : nullptr;
		if (view)
			engine->AddOriginToPVS(view->EyePosition());

		CBasePlayer* player = client ? PlayerOfEdict(client) : nullptr;
		Vector origin;
		float fovFactor = 1.0f;
		if (player)
		{
			origin = player->EyePosition();
			player->SetupVisibility(view, pvs, pvsSize);
			UTIL_SetClientVisibilityPVS(client, pvs, pvsSize);
			fovFactor = player->GetFOVDistanceAdjustFactor();
		}
		UpdateAllAreaPortalVisibility(origin, fovFactor);
		if (player)
			player->UpdateAreaBits();
	}

	float ProcessUsercmds(EdictSlot* edict, CBitBufferReader* buffer, int newCommands, int totalCommands,
						  int droppedPackets, bool ignore, bool paused) override
	{
		CUserCmd commands[kUsercmdSlots];
		const CUserCmd zero;
		CBasePlayer* player = PlayerOfEdict(edict);

		if (totalCommands < 0 || totalCommands > kMaxUsercmdsPerPacket)
		{
			const char* name = player ? player->GetPlayerName() : "unknown";
			Msg("CBasePlayer::ProcessUsercmds: too many cmds %i sent for player %s\n", totalCommands, name ? name : "");
			buffer->SetOverflowFlag();
			return 0.0f;
		}

		// Oldest first on the wire, each against the one before: the newest lands in slot 0.
		const CUserCmd* from = &zero;
		for (int i = totalCommands - 1; i >= 0; --i)
		{
			ReadUsercmd(buffer, &commands[i], from);
			from = &commands[i];
		}
		if (ignore || !player)
			return 0.0f;

		// The counts come from the engine's view of the client's packet: keep them within what was read.
		if (newCommands < 0)
			newCommands = 0;
		else if (newCommands > totalCommands)
			newCommands = totalCommands;
		if (droppedPackets < 0)
			droppedPackets = 0;
		player->ProcessUsercmds(commands, newCommands, totalCommands, droppedPackets, paused);
		return g_engineGlobals->interval_per_tick;
	}

	void PostClient() override
	{
		QV_PROFILE_BUDGET("CServerGameClients::PostClient", QV_BUDGET_OTHER);
		gEntList.PostClientMessagesSent();
	}

	CPlayerState* GetPlayerState(EdictSlot* edict) override
	{
		CBasePlayer* player = PlayerOfEdict(edict);
		return player ? player->PlayerData() : nullptr;
	}

	void ClientEarPosition(EdictSlot* edict, Vector* out) override
	{
		CBaseEntity* entity = CBaseEntity::FromEdict(edict);
		*out = entity ? entity->EarPosition() : Vector(0, 0, 0);
	}

	int GetReplayDelay(EdictSlot*, int&) override { return replaydelay.GetInt(); }

	void GetBugReportInfo(char* buffer, int size) override
	{
		if (!buffer || size <= 0)
			return;
		buffer[0] = 0;
		if (!g_engineGlobals || g_engineGlobals->maxClients != 1)
			return;
		CBaseEntity* picked = FindEntityPlayerLooksAt(ToBasePlayer(UTIL_PlayerByIndex(1)));
		if (!picked)
			return;
		const char* name = STRING(picked->GetEntityName());
		Q_snprintf(buffer, size, "Picker %i/%s - ent %s model %s\n", picked->entindex(), picked->GetClassname(), name,
				   STRING(picked->GetModelName()));
	}
};

CServerGameClients g_ServerGameClients;
} // namespace

QV_INTERFACE_GLOBAL(CServerGameClients, IServerGameClients, QV_VERSION_SERVER_GAME_CLIENTS,
								  g_ServerGameClients);
