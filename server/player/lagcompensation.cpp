/*
 * Keeps a per-player list of timed snapshots and uses it to move other players back in time around
 * one user command. FrameUpdatePostEntityThink fills and trims the lists. StartLagCompensation
 * turns the client's tick and latency into a target time, and BacktrackPlayer moves each eligible
 * player there, noting both the old values and the ones it set. FinishLagCompensation compares
 * those notes with the live player to undo the move, so it must follow its Start before another
 * Start wipes them. Snapshot nodes come from a free list shared by all tracks.
 */
#include "server/player/lagcompensation.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/animation/baseanimating.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "shared/entry/usercmd.h"

namespace
{
ConVar sv_unlag("sv_unlag", "1", 0, "Enables player lag compensation");
ConVar sv_maxunlag("sv_maxunlag", "1.0", 0, "Maximum lag compensation in seconds", true, 0.0f, true, 1.0f);
ConVar sv_lagflushbonecache("sv_lagflushbonecache", "1", 0, "Flushes entity bone cache on lag compensation");
ConVar sv_unlag_debug("sv_unlag_debug", "0", 0x4);

const int kNodesPerBlock = 256;
// A player farther than this from the last place examined went there at once: a teleport.
const float kTeleportDistanceSqr = 64.0f * 64.0f;
const unsigned int kPlayerSolidMask = 0x0201400B;
const char* const kBudget = "CLagCompensationManager";

// Without engine globals this answers 1, which the callers treat as single player: no history is
// kept and nobody is rewound.
int PlayerSlots() { return g_engineGlobals ? g_engineGlobals->maxClients : 1; }

// Components are subtracted without wrapping, so yaw 359 and yaw 1 count as 358 apart. That suits
// the callers, which only ask whether two angles differ.
float AngleDistanceSqr(const QAngle& a, const QAngle& b)
{
	const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
	return x * x + y * y + z * z;
}

Vector Lerp(float t, const Vector& a, const Vector& b) { return a + (b - a) * t; }

CLagCompensationManager g_LagCompensationManager;
} // namespace

ILagCompensationManager* lagcompensation = &g_LagCompensationManager;
CLagCompensationManager& LagCompensationManager() { return g_LagCompensationManager; }

CLagCompensationManager::CLagCompensationManager() = default;
CLagCompensationManager::~CLagCompensationManager() = default;

// --- the record pool -----------------------------------------------------------------------

CLagCompensationManager::Node* CLagCompensationManager::AllocNode()
{
	// The pool grows by a whole block when the free list is empty. Blocks stay in m_Blocks for the
	// manager's lifetime, so node pointers held by the tracks remain valid as it grows.
	if (!m_pFree)
	{
		Node* block = new (std::nothrow) Node[kNodesPerBlock];
		if (!block)
		{
			Error("CUtlFixedLinkedList overflow!\n");
			return nullptr;
		}
		m_Blocks.emplace_back(block);
		for (int i = 0; i < kNodesPerBlock; ++i)
		{
			block[i].older = m_pFree;
			m_pFree = &block[i];
		}
	}
	Node* node = m_pFree;
	// The link has to be read before the node is reset, because the reset clears older and the
	// rest of the free list would be lost.
	m_pFree = node->older;
	*node = Node();
	return node;
}

void CLagCompensationManager::FreeNode(Node* node)
{
	// Free nodes are chained through older alone. The record keeps its old contents until
	// AllocNode resets the node.
	node->newer = nullptr;
	node->older = m_pFree;
	m_pFree = node;
}

// The track must not be empty, as oldest is dereferenced unchecked. Taking the last node sets both
// ends to null, which the recording code relies on to start a new list.
void CLagCompensationManager::RemoveOldest(Track& track)
{
	Node* oldest = track.oldest;
	track.oldest = oldest->newer;
	if (track.oldest)
		track.oldest->older = nullptr;
	else
		track.newest = nullptr;
	FreeNode(oldest);
}

void CLagCompensationManager::ClearTrack(Track& track)
{
	while (track.oldest)
		RemoveOldest(track);
}

void CLagCompensationManager::ClearHistory()
{
	for (Track& track : m_Tracks)
		ClearTrack(track);
}

// Returns copies, so the result stays usable after the track is trimmed. An index outside the
// range gives an empty list.
std::vector<LagRecord> CLagCompensationManager::History(int playerIndex) const
{
	std::vector<LagRecord> records;
	if (playerIndex < 1 || playerIndex > kMaxPlayers)
		return records;
	for (const Node* node = m_Tracks[playerIndex - 1].newest; node; node = node->older)
		records.push_back(node->record);
	return records;
}

// --- history -------------------------------------------------------------------------------

void CLagCompensationManager::FrameUpdatePostEntityThink()
{
	QV_PROFILE_BUDGET("FrameUpdatePostEntityThink", kBudget);
	// Dropping everything while compensation is off means that turning it on again starts from
	// fresh records, not from old positions.
	if (PlayerSlots() <= 1 || sv_unlag.GetInt() == 0)
	{
		ClearHistory();
		return;
	}
	// Whole seconds: each track keeps between "sv_maxunlag" and a second more.
	const float deadTime = std::trunc(Now() - sv_maxunlag.GetFloat());
	const int slots = PlayerSlots() < kMaxPlayers ? PlayerSlots() : kMaxPlayers;
	for (int i = 1; i <= slots; ++i)
	{
		Track& track = m_Tracks[i - 1];
		CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i));
		if (!player)
		{
			// An empty slot loses its history, so a player who takes the slot later cannot be
			// rewound to the previous one's places.
			ClearTrack(track);
			continue;
		}
		while (track.oldest && track.oldest->record.m_flSimulationTime < deadTime)
			RemoveOldest(track);
		// Times in a track must strictly rise from oldest to newest: BacktrackPlayer stops at the
		// first record old enough and divides by the gap between neighbours.
		if (track.newest && track.newest->record.m_flSimulationTime >= player->m_flSimulationTime)
			continue;
		Node* node = AllocNode();
		if (!node)
			return;
		LagRecord& record = node->record;
		// Dead players are recorded too, with no flag set. Such a record is what stops
		// BacktrackPlayer from reaching past a death.
		record.m_fFlags = player->GetLifeState() == LIFESTATE_ALIVE ? LagRecord::kAlive : 0;
		record.m_flSimulationTime = player->m_flSimulationTime;
		record.m_vecAngles = player->GetLocalAngles();
		record.m_vecOrigin = player->GetLocalOrigin();
		record.m_vecMins = player->CollisionProp()->OBBMins();
		record.m_vecMaxs = player->CollisionProp()->OBBMaxs();
		node->older = track.newest;
		if (track.newest)
			track.newest->newer = node;
		track.newest = node;
		if (!track.oldest)
			track.oldest = node;
	}
}

// --- one command ---------------------------------------------------------------------------

void CLagCompensationManager::StartLagCompensation(CBasePlayer* player, CUserCmd* command)
{
	// Cleared ahead of the early returns, so that a Finish after a skipped Start finds nothing to
	// restore.
	m_RestorePlayers = 0;
	m_bNeedToRestore = false;
	if (!player || !command || !player->m_bLagCompensation || PlayerSlots() <= 1 || sv_unlag.GetInt() == 0 ||
		player->IsBot() || player->IsObserver())
		return;
	QV_PROFILE_BUDGET("StartLagCompensation", kBudget);
	for (int i = 0; i < kMaxPlayers; ++i)
	{
		m_RestoreData[i] = LagRecord();
		m_ChangeData[i] = LagRecord();
	}
	const float interval = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f;
	const float maxUnlag = sv_maxunlag.GetFloat();
	// The client's interpolation is its own setting: a tick count no int holds is held to a million.
	const float lerpSteps = std::clamp(player->m_fLerpTime / interval + 0.5f, -1.0e6f, 1.0e6f);
	// The added 0.5 rounds to the nearest tick: 0.1 s at 0.015 s a tick is 7.17 after the
	// addition, so 7 ticks. With a latency of 0.1 s, correct becomes 0.1 + 0.105 = 0.205 s.
	const int lerpTicks = static_cast<int>(lerpSteps);
	float correct = (engine ? engine->GetClientLatency(player->entindex()) : 0.0f) + lerpTicks * interval;
	correct = correct < 0.0f ? 0.0f : (correct > maxUnlag ? maxUnlag : correct);

	const int tickCount = g_engineGlobals ? g_engineGlobals->tickcount : 0;
	// Continuing those numbers, server tick 1000 and command tick 990 give target 983, a rewind of
	// 0.255 s. That is 0.05 s from correct, so 983 stands. Had they differed by more than 0.2 s,
	// the target would be 1000 - 14 = 986.
	int targetTick = command->tickCount - lerpTicks;
	// A client whose clock is off by more than 0.2 s is rewound by what its connection says instead.
	const float delta = correct - static_cast<float>(tickCount - targetTick) * interval;
	if (std::fabs(delta) > 0.2f)
		targetTick = tickCount - static_cast<int>(correct / interval + 0.5f);

	const CEdictBitSet* transmitted = engine ? engine->GetEntityTransmitBitsForClient(player->entindex()) : nullptr;
	const int slots = PlayerSlots() < kMaxPlayers ? PlayerSlots() : kMaxPlayers;
	for (int i = 1; i <= slots; ++i)
	{
		CBasePlayer* other = ToBasePlayer(UTIL_PlayerByIndex(i));
		if (!other || other == player)
			continue;
		if (!player->WantsLagCompensationOnEntity(other, command, transmitted))
			continue;
		BacktrackPlayer(other, static_cast<float>(targetTick) * interval);
	}
}

// Walks from the newest record back to the first one at or before targetTime. A death, a jump
// between neighbouring places or running out of records leaves the player untouched.
void CLagCompensationManager::BacktrackPlayer(CBasePlayer* player, float targetTime)
{
	const int slot = player->entindex() - 1;
	if (slot < 0 || slot >= kMaxPlayers)
		return;
	const Node* found = nullptr;
	const Node* newer = nullptr;
	// Starting from the live position makes the first distance check cover a teleport made since
	// the newest record.
	Vector previous = player->GetLocalOrigin();
	for (const Node* node = m_Tracks[slot].newest; node; node = node->older)
	{
		const LagRecord& record = node->record;
		if (!(record.m_fFlags & LagRecord::kAlive))
			return;
		if ((record.m_vecOrigin - previous).LengthSqr() > kTeleportDistanceSqr)
			return;
		if (record.m_flSimulationTime <= targetTime)
		{
			found = node;
			break;
		}
		previous = record.m_vecOrigin;
		newer = node;
	}
	if (!found)
		return;

	const LagRecord& record = found->record;
	Vector origin = record.m_vecOrigin, mins = record.m_vecMins, maxs = record.m_vecMaxs;
	QAngle angles = record.m_vecAngles;
	// Blends only when the target lies strictly between two records, which also keeps the divisor
	// above zero. Records at 2.00 and 2.10 with target 2.04 give fraction 0.4, so x from 0 to 10
	// becomes 4. An exact hit, or a target past the newest record, uses the found record as it is.
	if (newer && newer->record.m_flSimulationTime > record.m_flSimulationTime &&
		targetTime > record.m_flSimulationTime && targetTime < newer->record.m_flSimulationTime)
	{
		const LagRecord& next = newer->record;
		const float fraction =
			(targetTime - record.m_flSimulationTime) / (next.m_flSimulationTime - record.m_flSimulationTime);
		// Angles are blended as rotations, since a plain lerp of yaw from 350 to 10 would swing
		// through 180.
		if (AngleDistanceSqr(record.m_vecAngles, next.m_vecAngles) > 0.0f)
		{
			Quaternion from, to, between;
			AnglesToQuaternion(record.m_vecAngles, from);
			AnglesToQuaternion(next.m_vecAngles, to);
			QuaternionSlerp(from, to, fraction, between);
			QuaternionToAngles(between, angles);
		}
		origin = Lerp(fraction, record.m_vecOrigin, next.m_vecOrigin);
		mins = Lerp(fraction, record.m_vecMins, next.m_vecMins);
		maxs = Lerp(fraction, record.m_vecMaxs, next.m_vecMaxs);
	}

	LagRecord& restore = m_RestoreData[slot];
	LagRecord& change = m_ChangeData[slot];
	restore.m_flSimulationTime = player->m_flSimulationTime;
	int flags = 0;
	// The limits here and for the origin are squared, so a change of 0.1 or less is not worth a
	// move or a restore.
	if (AngleDistanceSqr(angles, player->GetLocalAngles()) > 0.01f)
	{
		flags |= LagRecord::kAnglesChanged;
		restore.m_vecAngles = player->GetLocalAngles();
		player->SetLocalAngles(angles);
		change.m_vecAngles = angles;
	}
	const Vector& currentMins = player->CollisionProp()->OBBMins();
	const Vector& currentMaxs = player->CollisionProp()->OBBMaxs();
	if (mins != currentMins || maxs != currentMaxs)
	{
		flags |= LagRecord::kSizeChanged;
		// Saved before UTIL_SetSize, because currentMins and currentMaxs are references and could
		// show the new size afterwards.
		restore.m_vecMins = currentMins;
		restore.m_vecMaxs = currentMaxs;
		UTIL_SetSize(player, mins, maxs);
		change.m_vecMins = mins;
		change.m_vecMaxs = maxs;
	}
	if ((origin - player->GetLocalOrigin()).LengthSqr() > 0.01f)
	{
		flags |= LagRecord::kOriginChanged;
		restore.m_vecOrigin = player->GetLocalOrigin();
		player->SetLocalOrigin(origin);
		change.m_vecOrigin = origin;
	}
	if (!flags)
		return;
	if (sv_lagflushbonecache.GetInt())
	{
		if (CBaseAnimating* animating = player->GetBaseAnimating())
			animating->InvalidateBoneCache();
	}
	// One bit per slot: 32 players fill the mask exactly, so a larger kMaxPlayers needs a wider
	// type.
	m_RestorePlayers |= uint32_t(1) << slot;
	m_bNeedToRestore = true;
	restore.m_fFlags = flags;
	change.m_fFlags = flags;
}

// Works from the mask alone and ignores its argument. The mask is reset by the next Start, not
// here, so each Start takes one Finish.
void CLagCompensationManager::FinishLagCompensation(CBasePlayer*)
{
	QV_PROFILE_BUDGET("FinishLagCompensation", kBudget);
	if (!m_bNeedToRestore)
		return;
	for (int slot = 0; slot < kMaxPlayers; ++slot)
	{
		if (!(m_RestorePlayers & (uint32_t(1) << slot)))
			continue;
		CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(slot + 1));
		if (!player)
			continue;
		const LagRecord& restore = m_RestoreData[slot];
		const LagRecord& change = m_ChangeData[slot];
		// Only what lag compensation set is undone: another change made during the command stays.
		if ((restore.m_fFlags & LagRecord::kSizeChanged) && player->CollisionProp()->OBBMins() == change.m_vecMins &&
			player->CollisionProp()->OBBMaxs() == change.m_vecMaxs)
			UTIL_SetSize(player, restore.m_vecMins, restore.m_vecMaxs);
		if ((restore.m_fFlags & LagRecord::kAnglesChanged) && player->GetLocalAngles() == change.m_vecAngles)
			player->SetLocalAngles(restore.m_vecAngles);
		// A player saved at x 100, rewound to 80 and now at 83 has moved 3, so it goes to 103. One
		// that is 64 units or more from its rewound place stays where the command put it.
		if (restore.m_fFlags & LagRecord::kOriginChanged)
		{
			// What the command moved the player by is kept.
			const Vector delta = player->GetLocalOrigin() - change.m_vecOrigin;
			if (delta.LengthSqr() < kTeleportDistanceSqr)
				RestorePlayerTo(player, restore.m_vecOrigin + delta);
		}
		if (restore.m_fFlags)
			player->NetworkSet(player->m_flSimulationTime, restore.m_flSimulationTime);
	}
}

void CLagCompensationManager::RestorePlayerTo(CBasePlayer* player, const Vector& wanted)
{
	TraceResult trace;
	// Start and end are the same point, so this only asks whether the player fits there.
	UTIL_TraceEntity(player, wanted, wanted, kPlayerSolidMask, &trace);
	if (!trace.startsolid && !trace.allsolid)
	{
		UTIL_SetOrigin(player, wanted, true);
		return;
	}
	const bool debug = sv_unlag_debug.GetInt() != 0;
	if (debug)
		DevMsg("RestorePlayerTo() could not restore player position for client \"%s\" ( %.1f %.1f %.1f )\n",
			   player->GetPlayerName() ? player->GetPlayerName() : "", wanted.x, wanted.y, wanted.z);
	const Vector current = player->GetLocalOrigin();
	// The wanted place is blocked, so sweep towards it and stop at 95% of the free distance, short
	// of the obstacle. From 80 to 100 with fraction 0.5 that gives 89.5. If the sweep starts in
	// solid, the player is not moved.
	UTIL_TraceEntity(player, current, wanted, kPlayerSolidMask, &trace);
	const char* outcome = "restore failed entirely";
	if (!trace.startsolid && !trace.allsolid)
	{
		UTIL_SetOrigin(player, current + (wanted - current) * (trace.fraction * 0.95f), true);
		outcome = "restore got most of the way";
	}
	if (debug)
		DevMsg("%s\n", outcome);
}
