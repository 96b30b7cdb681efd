/*
 * Pushes the sky camera and fog settings into every connected player's m_Local record, and answers
 * small questions about players for other systems. UpdateAllClientData walks the client slots and
 * sends each sky value through Copy or CopyFog, which call MarkChanged only on a difference, so
 * repeating equal sky values does not mark the record. The other functions hand out the event log
 * and read a player's time base and weapon prediction, with a fallback answer for an entity that
 * is not a player.
 */
#include "server/player/player_frame.h"

#include <cfloat>

#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/eventlog.h"
#include "platform/brodel0/profile.h"
#include "server/player/player.h"
#include "server/world/fog_controller.h"
#include "server/world/skycamera.h"

namespace
{
class CKR2EventLog final : public CEventLog
{
};
CKR2EventLog g_KR2EventLog;
} // namespace

namespace
{
// Assigns and marks the record changed only when the value differs.
template <class T> void Copy(CPlayerLocalData& local, T& to, const T& from)
{
	if (!(to == from))
	{
		to = from;
		local.MarkChanged();
	}
}

void CopyFog(CPlayerLocalData& local, fogparams_t& to, const fogparams_t& from)
{
	CopyChangedFogParams(to, from, [&local] { local.MarkChanged(); });
}
} // namespace

void UpdateAllClientData()
{
	QV_PROFILE("UpdateAllClientData");
	const int clients = g_engineGlobals ? g_engineGlobals->maxClients : 0;
	CSkyCamera* sky = GetCurrentSkyCamera();
	// Player entities take indices 1 to maxClients; index 0 is the world.
	for (int i = 1; i <= clients; ++i)
	{
		CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(i));
		if (!player)
			continue;
		CPlayerLocalData& local = player->m_Local;
		if (sky)
		{
			Copy(local, local.m_skybox3d.scale, sky->m_skyboxData.scale);
			Copy(local, local.m_skybox3d.origin, sky->m_skyboxData.origin);
			Copy(local, local.m_skybox3d.area, sky->m_skyboxData.area);
			CopyFog(local, local.m_skybox3d.fog, sky->m_skyboxData.fog);
		}
		else
		{
			// Without a sky camera only the area is reset; scale, origin and fog keep their last
			// values.
			Copy(local, local.m_skybox3d.area, 255);
		}
		FillFogParamsFromController(local.m_fog);
	}
}

IGameSystem* GameEventLogSystem() { return &g_KR2EventLog; }

float PlayerCommandTimeBase(CBaseEntity* player)
{
	const CBasePlayer* client = ToBasePlayer(player);
	return client ? client->GetTimeBase() : -FLT_MAX;
}

bool PlayerPredictsWeapons(CBaseEntity* player)
{
	CBasePlayer* client = ToBasePlayer(player);
	return client && client->m_bPredictWeapons;
}
