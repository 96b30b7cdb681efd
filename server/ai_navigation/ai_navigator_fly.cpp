// Flying NPCs steer themselves and only ask the navigator when a waypoint
// counts as passed; and the route drawn for the NPC's debug overlay.
#include <algorithm>

#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_trace.h"

namespace
{
constexpr float kFlySimplifyInterval = 0.3f;
constexpr float kFlySimplifyDist = 144.0f;
constexpr int kKeptOrCornerFlags = bits_WP_TO_PATHCORNER | bits_WP_DONT_SIMPLIFY;

struct Colour
{
	int r, g, b;
};

Colour WaypointColour(int navType)
{
	switch (navType)
	{
	case NAV_GROUND:
		return {0, 255, 255};
	case NAV_JUMP:
		return {255, 90, 90};
	case NAV_FLY:
		return {90, 90, 255};
	case NAV_CLIMB:
		return {90, 255, 255};
	default:
		return {255, 0, 0};
	}
}

// A leg takes the colour of the waypoint it leads to.
Colour LegColour(const AI_Waypoint_t& to)
{
	// The first match wins, so a jump leg that also leads to the goal is drawn red, not in the
	// goal's purple.
	if (to.NavType() == NAV_JUMP)
		return {255, 0, 0};
	if (to.Flags() & bits_WP_TO_GOAL)
		return {200, 0, 255};
	if (to.Flags() & bits_WP_TO_DETOUR)
		return {0, 200, 255};
	if (to.Flags() & bits_WP_TO_NODE)
		return {0, 0, 255};
	return {0, 255, 150};
}
} // namespace

// The goal completes by distance alone. Another waypoint is passed when the NPC is near it with a
// clear line to the one after, or failing that through SimplifyFlyRoute.
AI_NpcPathProgress_t CAI_Navigator::AdvanceFlyRoute(const AI_ProgressFlyPathParams_t& params)
{
	AI_Waypoint_t* current = m_pPath->GetCurWaypoint();
	if (!current)
		return AINPP_NO_CHANGE;
	CAI_BaseNPC* npc = GetOuter();
	const float distance = (current->vecLocation - npc->GetAbsOrigin()).Length();
	// The wider tolerance counts: with 10 from the caller and 24 on the path, the NPC is done 24
	// units out. Returning here also keeps the goal from being advanced past.
	if (CurWaypointIsGoal())
		return distance <= std::max(params.goalTolerance, GetGoalTolerance()) ? AINPP_COMPLETE : AINPP_NO_CHANGE;

	const float passDist = (current->Flags() & kKeptOrCornerFlags) ? params.simplifyDist : params.waypointTolerance;
	if (distance < passDist && current->GetNext())
	{
		// Passing early cuts the corner, so the straight line from the NPC to the next waypoint
		// must be clear. If it is not, the waypoint stays current and simplification gets its
		// turn.
		TraceResult trace;
		UTIL_TraceLine(npc->GetAbsOrigin(), current->GetNext()->vecLocation, HITS_NPCSOLID_NAV, npc, 0, &trace);
		if (trace.fraction >= 1.0f)
		{
			AdvancePath();
			return AINPP_ADVANCED;
		}
	}
	return SimplifyFlyRoute(params) ? AINPP_ADVANCED : AINPP_NO_CHANGE;
}

bool CAI_Navigator::SimplifyFlyRoute(const AI_ProgressFlyPathParams_t& params)
{
	if (!m_pPath->GetCurWaypoint() || m_flNextSimplifyTime > Now())
		return false;
	// Stamped before the attempts, so a failed try also waits out the interval before the next
	// probe.
	m_flNextSimplifyTime = Now() + kFlySimplifyInterval;
	if (params.trySimplify && SimplifyForward(kFlySimplifyDist))
		return true;

	AI_Waypoint_t* current = m_pPath->GetCurWaypoint();
	AI_Waypoint_t* next = current->GetNext();
	if (CurWaypointIsGoal() || !next)
		return false;
	CAI_BaseNPC* npc = GetOuter();
	// Path corners and kept waypoints have to be approached to within simplifyDist before they may
	// be skipped, and so does each waypoint when the caller does not ask to simplify.
	const bool strict = !params.trySimplify || (current->Flags() & kKeptOrCornerFlags);
	if (strict && (current->vecLocation - npc->GetAbsOrigin()).Length() > params.simplifyDist)
		return false;

	AIMoveTrace_t trace;
	m_pMoveProbe->TestMoveByNavType(NAV_FLY, npc->GetAbsOrigin(), next->vecLocation, params.collisionMask,
									params.target, 100.0f, 0, &trace);
	// An obstructed stretch no longer than the tolerance is accepted: 12 obstructed with a
	// tolerance of 12 leaves 0 and passes, 13 leaves 1 and counts as blocked.
	if (trace.flDistObstructed - params.blockedTolerance >= 0.01f)
	{
		const bool npcBlocks = trace.pObstruction && trace.pObstruction->IsNPC();
		if (!(params.triangulationMode == AIFT_IGNORE_NPCS && npcBlocks))
		{
			// The difference is the clear length before the obstruction. A detour added here still
			// returns false, because no waypoint has been passed.
			if (params.triangulationMode == AIFT_TRIANGULATE && trace.pObstruction)
				AvoidanceTriangulation(trace.flTotalDist - trace.flDistObstructed);
			return false;
		}
	}
	AdvancePath();
	return true;
}

void CAI_Navigator::DrawDebugRoute() const
{
	const AI_Waypoint_t* waypoint = m_pPath->GetCurWaypoint();
	if (!waypoint)
		return;
	const Vector half(3, 3, 3);
	// The first leg starts at the NPC, and each later one at the waypoint before it.
	Vector from = GetOuter()->GetAbsOrigin();
	for (; waypoint; waypoint = waypoint->GetNext())
	{
		const Colour box = WaypointColour(waypoint->NavType());
		DebugOverlay_Box(waypoint->vecLocation, -half, half, box.r, box.g, box.b, 0, 0.0f);
		const Colour leg = LegColour(*waypoint);
		DebugOverlay_Line(from, waypoint->vecLocation, leg.r, leg.g, leg.b, true, 0.0f);
		from = waypoint->vecLocation;
	}
}
