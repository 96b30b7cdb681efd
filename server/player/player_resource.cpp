/*
 * Keeps a networked table of each player's score, deaths, team, health and ping, indexed by player
 * slot. Spawn clears the table and starts a think that repeats every 0.1 s and copies the values
 * from the connected players. Writes go through SetElement, which marks the entity as changed only
 * when a value differs.
 */
#include "server/player/player_resource.h"

#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"

QV_ENTITY_FACTORY(player_manager, CPlayerResource);

CHandle<CPlayerResource> g_hPlayerResource;

DATA_BEGIN(CPlayerResource)
DATA_THINKFUNC(ResourceThink)
DATA_END()

#define SEND_RESOURCE_ARRAY(name, bits, flags)                                                                         \
	SendPropInt(SEND_MEMBER_ARRAY(name), bits, flags), SendPropArray(CPlayerResource::kSlots, sizeof(int), #name)

QV_SERVER_CLASS_IMPL(CPlayerResource, DT_PlayerResource)
SEND_TABLE_BEGIN(CPlayerResource, DT_PlayerResource)
SEND_RESOURCE_ARRAY(m_iPing, 10, PROPF_UNSIGNED), SEND_RESOURCE_ARRAY(m_iScore, 12, 0),
	SEND_RESOURCE_ARRAY(m_iDeaths, 12, 0), SEND_RESOURCE_ARRAY(m_bConnected, 1, PROPF_UNSIGNED),
	SEND_RESOURCE_ARRAY(m_iTeam, 4, 0), SEND_RESOURCE_ARRAY(m_bAlive, 1, PROPF_UNSIGNED),
	SEND_RESOURCE_ARRAY(m_iHealth, 8, PROPF_UNSIGNED), SEND_RESOURCE_ARRAY(m_intCameraZone, 8, PROPF_UNSIGNED),
	SEND_TABLE_END()

		int CPlayerResource::UpdateTransmitState()
{
	// The table goes to clients wherever they are, since it describes players they may not be able
	// to see.
	return SetTransmitState(FL_EDICT_ALWAYS);
}

void CPlayerResource::Spawn()
{
	for (int i = 0; i < kSlots; ++i)
	{
		SetElement(m_iPing, i, 0);
		SetElement(m_iScore, i, 0);
		SetElement(m_iDeaths, i, 0);
		SetElement(m_bConnected, i, 0);
		SetElement(m_iTeam, i, 0);
		SetElement(m_bAlive, i, 0);
	}
	SetThink(&CPlayerResource::ResourceThink);
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	const float tick = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f;
	// A think asked for at tick 0 never comes: at a new level's first instant the first refresh is
	// the first tick's.
	SetNextThink(now > 0.0f ? now : tick);
	m_nUpdateCounter = 0;
	UpdateTransmitState();
}

void CPlayerResource::ResourceThink()
{
	// Counting comes before the update, so the first refresh runs with 1 and the first ping sample
	// comes at the twentieth.
	++m_nUpdateCounter;
	UpdatePlayerData();
	SetNextThink((g_engineGlobals ? g_engineGlobals->curtime : 0.0f) + 0.1f);
}

// The index is not checked and must lie between 0 and kSlots - 1.
void CPlayerResource::SetElement(int (&array)[kSlots], int index, int value)
{
	if (array[index] == value)
		return;
	array[index] = value;
	NetworkStateChanged();
}

void CPlayerResource::UpdatePlayerData()
{
	// The arrays hold 32 players, whatever the engine's client count says.
	const int clients = g_engineGlobals ? g_engineGlobals->maxClients : 0;
	const int last = clients < kSlots - 1 ? clients : kSlots - 1;
	// Player indices start at 1, so slot 0 is never filled. With 4 clients, slots 1 to 4 are
	// visited.
	for (int i = 1; i <= last; ++i)
	{
		CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i));
		if (!player || !player->IsConnected())
		{
			// Only the connected flag is cleared. The slot's other values remain from its last
			// player, so they mean something only while the flag is 1.
			SetElement(m_bConnected, i, 0);
			continue;
		}
		SetElement(m_iScore, i, player->FragCount());
		SetElement(m_iDeaths, i, player->DeathCount());
		SetElement(m_bConnected, i, 1);
		SetElement(m_iTeam, i, player->GetTeamNumber());
		SetElement(m_bAlive, i, player->GetLifeState() == 0 ? 1 : 0);
		// The field is sent as unsigned, so health below zero is stored as 0.
		SetElement(m_iHealth, i, player->GetHealth() < 0 ? 0 : player->GetHealth());
		SetElement(m_intCameraZone, i, player->GetCameraZone() < 0 ? 0 : player->GetCameraZone());
		// At ten updates a second, the ping is sampled about every 2 seconds.
		if (m_nUpdateCounter % 20 == 0)
		{
			int ping = 0;
			int packetLoss = 0;
			UTIL_GetPlayerConnectionInfo(i, ping, packetLoss);
			// Each sample moves the shown ping a fifth of the way, which smooths out spikes: from
			// 50, a reading of 100 gives 40 + 20 = 60. A new slot climbs from 0, so its first
			// reading of 100 shows as 20.
			SetElement(m_iPing, i, static_cast<int>(0.8 * m_iPing[i] + 0.2 * ping));
		}
	}
}
