// Which client sees what. One client at a time, taken in turn every 0.1 s, is
// the check client: NPCs ask whether it sees them, so a level whose players
// cannot see an NPC lets it sleep.
#include <cstring>

#include "brodel1/convar/convar.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "shared/entry/gamesystem.h"
#include "server/entry/util.h"
#include "server/player/player.h"

// Read only by FindableCheckClient. At 0 a check client with notarget can still be found.
ConVar sv_strict_notarget("sv_strict_notarget", "0", 0,
						  "If set, notarget will cause entities to never think they are in the pvs");

namespace
{
// A visible set holds one bit per cluster, so 8192 bytes cover 65536 clusters.
constexpr int kPVSBytes = 8192;

class CCheckClient final : public CAutoGameSystem
{
public:
	void LevelInitPreEntity() override
	{
		// A cluster number left from the previous level could equal one in the new level, and
		// NewCheckClient would then keep the old level's visible set.
		m_checkCluster = -1;
		m_lastCheck = 1;
		// With the clock at 0 the difference is already 1 s, so the first request picks a client
		// at once.
		m_lastCheckTime = -1.0f;
		m_bClientPVSIsExpanded = false;
	}

	int m_checkCluster = -1;
	int m_lastCheck = 1;
	float m_lastCheckTime = -1.0f;
	bool m_bClientPVSIsExpanded = false;
	unsigned char m_checkPVS[kPVSBytes] = {};
	unsigned char m_checkVisibilityPVS[kPVSBytes] = {};
};
CCheckClient g_CheckClient;

// The local player's second visible set, and the frame and player it was registered for.
struct ExtraPVS
{
	// No frame bears the number -1, so nothing counts as registered at the start.
	int frame = -1;
	EdictSlot* player = nullptr;
	unsigned char bits[kPVSBytes] = {};
};
ExtraPVS g_ExtraPVS;

bool IsUsableClient(EdictSlot* edict) { return edict && !edict->m_bFree && edict->m_pUnk; }

int NewCheckClient(int check)
{
	int maxClients = g_engineGlobals->maxClients;
	if (check < 1)
		check = 1;
	if (check > maxClients)
		check = maxClients;
	int i = check;
	for (;;)
	{
		// The search starts after the previous client and wraps. With 4 slots and check at 3 it
		// tries 4, 1 and 2.
		i = i >= maxClients ? 1 : i + 1;
		// Back at the start, the old slot is kept without being tested. That is how a lone player
		// with notarget stays the check client, and why the caller tests the edict again.
		if (i == check)
			break;
		EdictSlot* edict = engine->PEntityOfEntIndex(i);
		if (!IsUsableClient(edict))
			continue;
		CBaseEntity* entity = CBaseEntity::FromEdict(edict);
		if (!entity || (entity->GetFlags() & FL_NOTARGET))
			continue;
		break;
	}
	// The additional set belonged to the previous turn, so it is emptied until
	// UTIL_SetClientVisibilityPVS fills it again.
	memset(g_CheckClient.m_checkVisibilityPVS, 0, sizeof(g_CheckClient.m_checkVisibilityPVS));
	EdictSlot* edict = engine->PEntityOfEntIndex(i);
	if (CBaseEntity* entity = IsUsableClient(edict) ? CBaseEntity::FromEdict(edict) : nullptr)
	{
		int cluster = engine->GetClusterForOrigin(entity->EyePosition());
		// The visible set is the same throughout a cluster, so it is fetched again only when the
		// cluster changes.
		if (cluster != g_CheckClient.m_checkCluster)
		{
			g_CheckClient.m_checkCluster = cluster;
			engine->GetPVSForCluster(cluster, kPVSBytes, g_CheckClient.m_checkPVS);
		}
	}
	return i;
}

// The check client's edict when its entity may be found at all.
EdictSlot* FindableCheckClient()
{
	EdictSlot* client = UTIL_GetCurrentCheckClient();
	if (!client)
		return nullptr;
	CBaseEntity* entity = CBaseEntity::FromEdict(client);
	if (!entity || (sv_strict_notarget.GetBool() && (entity->GetFlags() & FL_NOTARGET)))
		return nullptr;
	return client;
}
} // namespace

EdictSlot* UTIL_GetCurrentCheckClient()
{
	if (!engine || !g_engineGlobals || g_engineGlobals->maxClients < 1)
		return nullptr;
	float now = g_engineGlobals->curtime;
	// The second test catches a clock that has gone back, which would otherwise hold up the next
	// turn until the old time was reached.
	if (now - g_CheckClient.m_lastCheckTime >= 0.1f || now < g_CheckClient.m_lastCheckTime)
	{
		g_CheckClient.m_lastCheck = NewCheckClient(g_CheckClient.m_lastCheck);
		g_CheckClient.m_lastCheckTime = now;
	}
	// The edict is looked up on each call because the client may leave between two turns.
	EdictSlot* edict = engine->PEntityOfEntIndex(g_CheckClient.m_lastCheck);
	return IsUsableClient(edict) ? edict : nullptr;
}

void UTIL_SetClientVisibilityPVS(EdictSlot* client, const unsigned char* pvs, int pvsSize)
{
	// The stored sets describe the current check client only, so those of other clients are
	// ignored.
	if (!client || !pvs || !engine || client != engine->PEntityOfEntIndex(g_CheckClient.m_lastCheck))
		return;
	int size = pvsSize < kPVSBytes ? pvsSize : kPVSBytes;
	bool anyBit = false;
	for (int i = 0; i < size; ++i)
	{
		// Only clusters the ordinary set lacks are kept: 0110 against an ordinary 0010 leaves
		// 0100.
		g_CheckClient.m_checkVisibilityPVS[i] = pvs[i] & ~g_CheckClient.m_checkPVS[i];
		anyBit = anyBit || pvs[i] != 0;
	}
	g_CheckClient.m_bClientPVSIsExpanded = anyBit;
}

EdictSlot* UTIL_FindClientInPVS(EdictSlot* edict)
{
	EdictSlot* client = FindableCheckClient();
	// Without an edict to test, the check client is returned whether or not it sees anything.
	if (!client || !edict)
		return client;
	CBaseEntity* entity = CBaseEntity::FromEdict(edict);
	if (!entity || !engine->CheckOriginInPVS(entity->EyePosition(), g_CheckClient.m_checkPVS, kPVSBytes))
		return nullptr;
	return client;
}

EdictSlot* UTIL_FindClientInVisibilityPVS(EdictSlot* edict)
{
	EdictSlot* client = FindableCheckClient();
	if (!client || !edict)
		return client;
	CBaseEntity* entity = CBaseEntity::FromEdict(edict);
	// This set holds only the additional clusters, so an entity in the ordinary visible set is not
	// found here.
	if (!entity ||
		!engine->CheckOriginInPVS(entity->EyePosition(), g_CheckClient.m_checkVisibilityPVS, kPVSBytes))
		return nullptr;
	return client;
}

bool UTIL_ClientPVSIsExpanded() { return g_CheckClient.m_bClientPVSIsExpanded; }

void UTIL_SetExtraPVS(const unsigned char* pvs, int pvsSize)
{
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (!player || !pvs || !g_engineGlobals)
		return;
	// A negative size must become 0 before the cast to size_t, where it would turn into a huge
	// count.
	const int size = pvsSize < kPVSBytes ? (pvsSize > 0 ? pvsSize : 0) : kPVSBytes;
	// Clearing first keeps a shorter set from leaving bits of the previous one behind its end.
	memset(g_ExtraPVS.bits, 0, sizeof(g_ExtraPVS.bits));
	memcpy(g_ExtraPVS.bits, pvs, static_cast<size_t>(size));
	g_ExtraPVS.frame = g_engineGlobals->framecount;
	g_ExtraPVS.player = player->edict();
}

bool UTIL_HasExtraPVS()
{
	CBasePlayer* player = UTIL_GetLocalPlayer();
	// The set expires by itself: once the frame count moves on or the local player is another, it
	// no longer matches.
	return player && g_engineGlobals && g_ExtraPVS.frame == g_engineGlobals->framecount &&
		   g_ExtraPVS.player == player->edict();
}

bool UTIL_FindClientInExtraPVS(EdictSlot* edict)
{
	CBaseEntity* entity = edict ? CBaseEntity::FromEdict(edict) : nullptr;
	return entity && engine && UTIL_HasExtraPVS() &&
		   engine->CheckOriginInPVS(entity->EyePosition(), g_ExtraPVS.bits, kPVSBytes);
}

CBaseEntity* UTIL_FindClientInBoxPVS(const Vector& mins, const Vector& maxs)
{
	// This asks for the check client directly, so sv_strict_notarget has no effect here.
	EdictSlot* client = UTIL_GetCurrentCheckClient();
	if (!client || !engine->CheckBoxInPVS(mins, maxs, g_CheckClient.m_checkPVS, kPVSBytes))
		return nullptr;
	return CBaseEntity::FromEdict(client);
}

CBaseEntity* UTIL_EntitiesInPVS(CBaseEntity* viewer, CBaseEntity* after)
{
	static unsigned char s_viewerPVS[kPVSBytes];
	if (!engine || !viewer)
		return nullptr;
	// The viewer's set is computed only when a walk starts with a null after. Later calls reuse
	// the static set, so walks for two viewers must not be interleaved.
	if (!after)
		engine->GetPVSForCluster(engine->GetClusterForOrigin(viewer->EyePosition()), kPVSBytes, s_viewerPVS);
	for (CBaseEntity* entity = gEntList.NextEnt(after); entity; entity = gEntList.NextEnt(entity))
	{
		if (!entity->edict())
			continue;
		Vector mins, maxs;
		entity->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
		if (engine->CheckBoxInPVS(mins, maxs, s_viewerPVS, kPVSBytes))
			return entity;
	}
	return nullptr;
}
