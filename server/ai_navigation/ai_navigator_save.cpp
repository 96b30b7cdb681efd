// The navigator's own block in a saved game: the stopping path of a climb or
// jump in progress, so that an NPC restored halfway up a ladder or in the air
// finishes that move before it follows any new route.
#include <cmath>
#include <cstdint>

#include "brodel1/containers/utlvector.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_navigator.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/entry/engine_interfaces.h"

namespace
{
constexpr int16_t kNavigatorSaveVersion = 1;
// A restored stopping path is kept for the first route found after the restore, however late that is.
constexpr float kRestoredClippedRouteLife = 1000.0f;
// The flags a restored waypoint may carry: it stands on no node, and no path corner hears it.
constexpr int kRestoredWaypointFlags = bits_WP_TO_DETOUR | bits_WP_TO_GOAL | bits_WP_TO_DOOR | bits_WP_DONT_SIMPLIFY;
// Far beyond any map: a waypoint out there did not come from a route.
constexpr float kMaxCoordinate = 65536.0f;

using WaypointVector = CUtlVector<AI_Waypoint_t>;

fielddesc_t* ElemsField()
{
	static fielddesc_t field = {FIELD_CUSTOM,
								"elems",
								0,
								0,
								1,
								FDESC_SAVE,
								nullptr,
								GetUtlVectorDataOps<WaypointVector, FIELD_EMBEDDED>(),
								nullptr,
								nullptr,
								static_cast<int32_t>(sizeof(WaypointVector)),
								nullptr,
								0,
								0.0f};
	return &field;
}

bool PlausibleLocation(const Vector& v)
{
	for (float c : {v.x, v.y, v.z})
		if (!std::isfinite(c) || std::fabs(c) > kMaxCoordinate)
			return false;
	return true;
}
} // namespace

void CAI_Navigator::Save(ISave& save)
{
	int16_t version = kNavigatorSaveVersion;
	save.WriteShort(&version);

	// Last waypoint first: the restore puts each in front of the ones before it.
	WaypointVector elems;
	AI_Waypoint_t* current = m_pPath->GetCurWaypoint();
	AI_Waypoint_t* stopping = nullptr;
	if (current && (current->NavType() == NAV_CLIMB || current->NavType() == NAV_JUMP) && GetStoppingPath(&stopping))
	{
		for (AI_Waypoint_t* w = GetLastWaypoint(stopping); w; w = w->GetPrev())
			elems.AddToTail(*w);
		DeleteAllWaypoints(stopping);
	}
	save.WriteFields("elems", &elems, nullptr, ElemsField(), 1);
}

void CAI_Navigator::Restore(IRestore& restore)
{
	DeleteAllWaypoints(m_ClippedRoute);
	m_ClippedRoute = nullptr;
	const int16_t version = restore.ReadShort();
	if (version != kNavigatorSaveVersion)
	{
		Warning("%s: navigator save data of version %d ignored (expected %d)\n", GetOuter()->GetDebugName(), version,
				kNavigatorSaveVersion);
		return;
	}
	WaypointVector elems;
	restore.ReadFields("elems", &elems, nullptr, ElemsField(), 1);
	for (int i = 0; i < elems.Count(); ++i)
	{
		const AI_Waypoint_t& saved = elems[i];
		const int type = saved.m_iWPType;
		if (type < NAV_GROUND || type > NAV_CLIMB || !PlausibleLocation(saved.vecLocation))
		{
			Warning("%s: saved stopping path: waypoint %d of %d (type %d at %g %g %g) is not a route point; the "
					"path is dropped\n",
					GetOuter()->GetDebugName(), i, elems.Count(), type, saved.vecLocation.x, saved.vecLocation.y,
					saved.vecLocation.z);
			DeleteAllWaypoints(m_ClippedRoute);
			m_ClippedRoute = nullptr;
			return;
		}
		AI_Waypoint_t* waypoint = AI_Waypoint_t::New(saved.vecLocation, 0.0f, static_cast<NavigationKind>(type),
													 saved.m_fWaypointFlags & kRestoredWaypointFlags);
		if (m_ClippedRoute)
			AddWaypointLists(waypoint, m_ClippedRoute);
		else
			waypoint->ModifyFlags(bits_WP_TO_GOAL, true);
		m_ClippedRoute = waypoint;
	}
	if (m_ClippedRoute)
		m_flClippedRouteTime = (g_engineGlobals ? g_engineGlobals->curtime : 0.0f) + kRestoredClippedRouteLife;
}
