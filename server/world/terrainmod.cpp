/*
 * Moves players clear of a terrain change in three ordered passes: sweep each one upward, let the
 * engine alter the ground, then sweep each one back toward the height it had. The heights array,
 * indexed by player slot, links the two player passes, so the ground change has to sit between
 * them.
 */
#include "server/world/terrainmod.h"

#include "brodel1/math/collision.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/terrainmod.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"

namespace
{
constexpr int kMaxPlayers = 32;
// Solid, window, grate, player clip and the monster-only solid bits.
constexpr unsigned int kLiftMask = 0x1 | 0x2 | 0x8 | 0x4000 | 0x2000000;
} // namespace

void TerrainMod_Apply(int32_t type, const CTerrainModParams& record)
{
	int players = g_engineGlobals ? g_engineGlobals->maxClients : 1;
	if (players > kMaxPlayers)
		players = kMaxPlayers;
	// Player indices start at 1, so 32 players need 33 slots and slot 0 stays unused.
	float heights[kMaxPlayers + 1] = {};
	for (int i = 1; i <= players; ++i)
	{
		CBaseEntity* player = UTIL_PlayerByIndex(i);
		if (!player)
			continue;
		const Vector start = player->GetAbsOrigin();
		heights[i] = start.z;
		TraceResult trace;
		// A ceiling cuts the lift short; otherwise radius 100 raises the player 200.
		UTIL_TraceEntity(player, start, start + Vector(0, 0, record.m_flRadius * 2.0f), kLiftMask, &trace);
		player->SetLocalOrigin(trace.endpos);
	}
	if (engine)
		engine->ApplyTerrainMod(type, record);
	for (int i = 1; i <= players; ++i)
	{
		CBaseEntity* player = UTIL_PlayerByIndex(i);
		if (!player)
			continue;
		const Vector start = player->GetAbsOrigin();
		TraceResult trace;
		UTIL_TraceEntity(player, start, Vector(start.x, start.y, heights[i]), kLiftMask, &trace);
		player->SetLocalOrigin(trace.endpos);
	}
}
