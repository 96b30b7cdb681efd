// The ragdoll limit: the ragdolls that count towards it, least recently used
// first; once a frame those beyond the maximum start to fade, the ones the
// player cannot see before the rest. A map entity can set the level's maximum.
#include <vector>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "server/entity/ehandle.h"
#include "platform/engine/engine_server.h"
#include "server/entity/sendprop.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/physics/ragdoll_prop.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "shared/entry/gamesystem.h"

ConVar g_ragdoll_maxcount("g_ragdoll_maxcount", "8", 0x2000);
ConVar g_debug_ragdoll_removal("g_debug_ragdoll_removal", "0", 0x2000 | 0x4000);

CRagdollLRURetirement s_RagdollLRU;
// Set by LevelInit. While true it brings the limit to 0 and lets even a ragdoll in plain view
// retire.
bool g_RagdollLowViolence = false;

namespace
{
constexpr int kMaxEntries = 65535;
std::vector<EHANDLE> g_lru; // the head (index 0) is the least recently used

// Only starts the fade, without delay. Update takes the entry off the list first, so a fading
// ragdoll no longer counts towards the limit.
void Retire(CBaseEntity* ragdoll) { ragdoll->SUB_StartFadeOut(0.0f, true); }

class CRagdollLRUSystem final : public CAutoGameSystem
{
public:
	void LevelInitPreEntity() override { s_RagdollLRU.LevelInitPreEntity(); }
	void FrameUpdatePostEntityThink() override { s_RagdollLRU.Update(); }
};
CRagdollLRUSystem g_RagdollLRUSystem;

void DebugLine(CBaseEntity* ragdoll, int r, int g, int b)
{
	if (!g_debug_ragdoll_removal.GetBool())
		return;
	const Vector origin = ragdoll->GetAbsOrigin();
	DebugOverlay_Line(origin, origin + Vector(0, 0, 64), r, g, b, true, 5.0f);
}
} // namespace

// Moves a ragdoll to the recent end, adding it if it is new: marking A in A, B, C gives B, C, A.
// The order of the list is the order of retirement.
void CRagdollLRURetirement::MarkRecent(CBaseEntity* ragdoll)
{
	if (ragdoll)
	{
		for (size_t i = 0; i < g_lru.size(); ++i)
		{
			if (g_lru[i].Get() == ragdoll)
			{
				g_lru.erase(g_lru.begin() + static_cast<std::ptrdiff_t>(i));
				break;
			}
		}
	}
	// Tested after the erase, so marking a listed ragdoll again cannot overflow a full list.
	if (g_lru.size() >= static_cast<size_t>(kMaxEntries))
		Error("CUtlLinkedList overflow!\n");
	// Held by handle, so a ragdoll deleted elsewhere reads as null and Update drops its entry.
	g_lru.push_back(EHANDLE(ragdoll));
}

int CRagdollLRURetirement::Count() const { return static_cast<int>(g_lru.size()); }
void CRagdollLRURetirement::Clear() { g_lru.clear(); }

// Works in two passes. The first retires at most one ragdoll that may go and ends the frame's
// work; the second runs only when none could be retired that way.
void CRagdollLRURetirement::Update()
{
	QV_PROFILE_BUDGET("CRagdollLRURetirement::Update", "Unaccounted");
	// -1 means that the level sets no limit, and the console variable decides.
	int maxCount = m_nLevelMaxRagdolls == -1 ? g_ragdoll_maxcount.GetInt() : m_nLevelMaxRagdolls;
	if (g_RagdollLowViolence)
		maxCount = 0;
	for (size_t i = 0; i < g_lru.size();)
	{
		CBaseEntity* ragdoll = g_lru[i].Get();
		if (!ragdoll)
		{
			// The next entry slides into this place, so the index stays where it is.
			g_lru.erase(g_lru.begin() + static_cast<std::ptrdiff_t>(i));
			continue;
		}
		// The size is read anew because dropped entries lower it: ten entries with two dead ones
		// at the head are eight by now, and a limit of 8 retires nobody.
		if (static_cast<int>(g_lru.size()) > maxCount && Ragdoll_MayRetire(ragdoll))
		{
			g_lru.erase(g_lru.begin() + static_cast<std::ptrdiff_t>(i));
			Retire(ragdoll);
			return;
		}
		++i;
	}
	// An empty list ends the loop even under a negative limit, which every count exceeds.
	while (!g_lru.empty() && static_cast<int>(g_lru.size()) > maxCount)
	{
		// Here the ragdolls still over the limit are all in the player's view, so the oldest go
		// without being asked, and all in one frame: 11 under a limit of 8 lose 3.
		CBaseEntity* ragdoll = g_lru.front().Get();
		g_lru.erase(g_lru.begin());
		if (ragdoll)
			Retire(ragdoll);
	}
}

// Refuses only a ragdoll that is both in a client's potentially visible set and inside the local
// player's view cone. Without a local player it may go.
bool Ragdoll_MayRetire(CBaseEntity* ragdoll)
{
	if (g_RagdollLowViolence)
		return true;
	if (UTIL_FindClientInPVS(ragdoll->edict()))
	{
		CBasePlayer* player = UTIL_GetLocalPlayer();
		if (player && player->FInViewConeEntity(ragdoll))
			return false;
		// With the debug variable on, blue marks one that is potentially visible but outside the
		// view, and green one that is not potentially visible at all.
		DebugLine(ragdoll, 0, 0, 255);
		return true;
	}
	DebugLine(ragdoll, 0, 255, 0);
	return true;
}

DATA_BEGIN(CRagdollManager)
DATA_KEYFIELD(m_iMaxRagdollCount, FIELD_INTEGER, "MaxRagdollCount")
DATA_INPUTFUNC(FIELD_INTEGER, "SetMaxRagdollCount", InputSetMaxRagdollCount)
DATA_END()

// Only the limit goes to the clients: the manager has no place or model to send.
QV_SERVER_CLASS_IMPL(CRagdollManager, DT_RagdollManager)
SEND_TABLE_BEGIN(CRagdollManager, DT_RagdollManager)
SendPropInt(SEND_MEMBER(m_iMaxRagdollCount), 6),
SEND_TABLE_END()

QV_ENTITY_FACTORY(game_ragdoll_manager, CRagdollManager);

// Every client learns the level's limit.
int CRagdollManager::UpdateTransmitState() { return SetTransmitState(FL_EDICT_ALWAYS); }

void CRagdollManager::Activate()
{
	BaseClass::Activate();
	// The limit reaches the list only through this call and the input below; changing the field
	// alone has no effect on it.
	s_RagdollLRU.SetLevelMaxRagdolls(m_iMaxRagdollCount);
}

void CRagdollManager::InputSetMaxRagdollCount(InputData& data)
{
	m_iMaxRagdollCount = data.value.Int();
	NetworkStateChanged();
	s_RagdollLRU.SetLevelMaxRagdolls(m_iMaxRagdollCount);
}

void CRagdollManager::LevelInit(const char* mapName)
{
	g_RagdollLowViolence = UTIL_IsViolenceReduced();
	// The steps after the first can only clear the flag, so the violence setting has to be read
	// before them.
	if (g_gameRules && g_gameRules->IsMultiplayer())
		g_RagdollLowViolence = false;
	static const char* const kKeepViolence[] = {"d3_citadel_03", "d3_citadel_04", "d3_citadel_05", "d3_marsk_01"};
	for (const char* map : kKeepViolence)
	{
		// Letter case does not matter, and a null map name matches none of them.
		if (mapName && !strcasecmp(mapName, map))
			g_RagdollLowViolence = false;
	}
}
