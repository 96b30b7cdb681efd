/*
 * Turns a start and an end position into a linked list of waypoints for an NPC, or null when no
 * route is found. BuildRoute first tries a local route straight to the goal, with a sidestep round
 * an obstacle if needed, then falls back to the node graph. A node route joins up to three lists:
 * position to a near node, a search from that node to one near the goal, and that node to the
 * goal. The NPC's move probe judges local legs, and stale links are re-tested during searches. The
 * random and radial builders reuse the same link checks and local legs.
 */
#include "server/ai_navigation/ai_pathfinder.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_dynamiclink.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"

ConVar ai_debug_nav("ai_debug_nav", "0");

namespace
{
// Nonzero skips the local attempt in BuildRoute, so routes come from the node graph alone.
ConVar ai_no_local_paths("ai_no_local_paths", "0");

// The distance limits for a local leg: BuildSimpleRoute refuses a longer one before it runs any
// move test.
constexpr float kMaxLocalGround = 600.0f;
constexpr float kMaxLocalFly = 9000.0f;
constexpr float kMaxTriangulation = 384.0f;
constexpr unsigned int kMaskNPCSolid = HITS_NPCSOLID_NAV;
constexpr unsigned int kMaskNoNPCs = 0x0002400B;
constexpr int kDispositionLike = 3;
constexpr int kHintJumpDown = 901;
constexpr int kMaxRandomCandidates = 30;
constexpr int kMaxRandomNodes = 21;
constexpr int SF_NPC_NO_TRIANGULATE = 0x10;
constexpr int kCapMoveGround = 0x1, kCapMoveJump = 0x2, kCapMoveFly = 0x4, kCapMoveClimb = 0x8, kCapMoveFlyLike = 0x10;
constexpr int kCapSkipStandChecks = 0x80;

// Gives an index from 0 to count - 1, so count must be at least 1; the callers check that their
// list is not empty. Without the engine's random source it picks the first entry.
int RandomIndex(int count)
{
	return enginerandom ? enginerandom->RandomInt(0, count - 1) : 0;
}

// Compares the whole mask rather than testing bits: 0x1 gives NAV_GROUND, while 0x3, ground plus
// jump, matches no case and gives NAV_NONE.
NavigationKind MoveBitsToNavType(int bits)
{
	switch (bits)
	{
	case kCapMoveGround:
		return NAV_GROUND;
	case kCapMoveJump:
		return NAV_JUMP;
	case kCapMoveFly:
		return NAV_FLY;
	case kCapMoveClimb:
		return NAV_CLIMB;
	default:
		return NAV_NONE;
	}
}
} // namespace

void AI_NavDebugMsgV(const CAI_BaseNPC* npc, const char* format, va_list args)
{
	if (!ai_debug_nav.GetBool() || !npc)
		return;
	// vsnprintf cuts longer messages to 511 characters and still terminates them.
	char text[512];
	std::vsnprintf(text, sizeof(text), format, args);
	// The finished text goes through "%s" so that a percent sign in it is not read as another
	// format specifier.
	const_cast<CAI_BaseNPC*>(npc)->DebugMsgIfOverlay("[Nav] %s", text);
}

void AI_NavDebugMsg(const CAI_BaseNPC* npc, const char* format, ...)
{
	va_list args;
	va_start(args, format);
	AI_NavDebugMsgV(npc, format, args);
	va_end(args);
}

namespace
{
constexpr int kTriangulationLineCount = 50;
constexpr int kOverlayBypassBit = 0x8000;
// One ring position for every NPC's lines: the most recent searches overwrite the oldest.
int s_iNextTriangulationLine = 0;
} // namespace

// One tested leg kept for the debug overlay. Slots start inactive, so those never written are not
// drawn.
struct CAI_Pathfinder::TriangulationLine
{
	Vector start, end;
	int r = 0, g = 0, b = 0;
	bool ignoreDepth = false;
	bool active = false;
};

// Has to stay below the struct, since delete[] needs the complete type. The buffer exists only
// once a leg has been recorded, and delete[] on null does nothing.
CAI_Pathfinder::~CAI_Pathfinder() { delete[] m_pTriangulationLines; }

void CAI_Pathfinder::RecordTriangulationLeg(const Vector& start, const Vector& end, bool passed)
{
	if (!(GetOuter()->m_debugOverlays & kOverlayBypassBit))
		return;
	if (!m_pTriangulationLines)
		m_pTriangulationLines = new TriangulationLine[kTriangulationLineCount];
	TriangulationLine& line = m_pTriangulationLines[s_iNextTriangulationLine];
	// The position is shared by all pathfinders but each has its own array, so legs recorded by
	// other NPCs leave slots here untouched, and older lines can survive in them.
	s_iNextTriangulationLine = (s_iNextTriangulationLine + 1) % kTriangulationLineCount;
	line.start = start;
	line.end = end;
	line.r = passed ? 0 : 255;
	line.g = passed ? 255 : 0;
	line.b = 0;
	line.ignoreDepth = true;
	line.active = true;
}

// Triangulate calls this before it records new legs, so older searches fade. A full 255 goes 127,
// 63, 31 and so on, and reaches 0 after eight halvings.
void CAI_Pathfinder::DimTriangulationLines()
{
	if (!(GetOuter()->m_debugOverlays & kOverlayBypassBit) || !m_pTriangulationLines)
		return;
	for (int i = 0; i < kTriangulationLineCount; ++i)
	{
		TriangulationLine& line = m_pTriangulationLines[i];
		line.r /= 2;
		line.g /= 2;
		line.b /= 2;
	}
}

void CAI_Pathfinder::DrawTriangulationLines(float duration)
{
	if (!m_pTriangulationLines)
		return;
	for (int i = 0; i < kTriangulationLineCount; ++i)
	{
		TriangulationLine& line = m_pTriangulationLines[i];
		// The sign of the duration is a switch, not a time: negative draws the active lines, while
		// zero or more retires them, so that turning the overlay off and on does not bring back
		// old legs.
		if (duration >= 0.0f)
			line.active = false;
		else if (line.active)
			DebugOverlay_Line(line.start, line.end, line.r, line.g, line.b, line.ignoreDepth, 0.0f);
	}
}

void CAI_Pathfinder::DrawDebugGeometryOverlays(int overlays)
{
	DrawTriangulationLines((overlays & kOverlayBypassBit) ? -1.0f : 0.0f);
}

DATA_BEGIN_PLAIN(CAI_Pathfinder)
DATA_FIELD(m_flLastStaleLinkCheckTime, FIELD_TIME)
DATA_END()

// One end of a node route: the nearest node the NPC can reach from the position (or the position from the node).
class CPathfindNearestNodeFilter : public INearestNodeFilter
{
public:
	// toNode picks the direction of the leg: true builds from the position to the node, for the
	// start of a route, and false from the node to the position, for its end.
	CPathfindNearestNodeFilter(CAI_Pathfinder* pathfinder, const Vector& position, bool toNode, float tolerance)
		: m_pPathfinder(pathfinder), m_vTarget(position), m_bToNode(toNode), m_flTolerance(tolerance)
	{
	}

	// A node is accepted only if a route to or from it can be built, and that route is kept for
	// the caller. A node whose links are all marked stale is refused before any move test, as the
	// search could hardly leave it; a node with no links at all is still tried.
	bool Accepts(int nodeId) override
	{
		CAI_Node* node = m_pPathfinder->GetNetwork()->GetNode(nodeId);
		if (!m_pPathfinder->IgnoresStaleLinks() && node->NumLinks() > 0)
		{
			bool allStale = true;
			for (int i = 0; i < node->NumLinks() && allStale; ++i)
				allStale = (node->GetLinkByIndex(i)->m_LinkInfo & bits_LINK_STALE_SUGGESTED) != 0;
			if (allStale)
				return false;
		}
		// Detours only for the nearest two: further nodes are tried for a straight move alone.
		const int flags = m_nTried < 2 ? (BuildIgnoreNPCs | BuildTriangulate) : BuildIgnoreNPCs;
		m_pRoute = m_bToNode ? m_pPathfinder->BuildRouteToNode(m_vTarget, flags, nodeId, m_flTolerance)
							 : m_pPathfinder->BuildRouteFromNode(m_vTarget, flags, nodeId, m_flTolerance);
		++m_nTried;
		return m_pRoute != nullptr;
	}
	// Ends the search once a route exists or four builds have failed, which bounds the cost of the
	// move tests. Nodes refused for stale links do not count as tries.
	bool KeepSearching() override { return !m_pRoute && m_nTried <= 3; }

	// The filter has no destructor that frees the list, so whoever reads the route must join it to
	// another or delete it.
	AI_Waypoint_t* Route() const { return m_pRoute; }
	int Tried() const { return m_nTried; }

private:
	CAI_Pathfinder* m_pPathfinder;
	Vector m_vTarget;
	bool m_bToNode;
	float m_flTolerance;
	int m_nTried = 0;
	AI_Waypoint_t* m_pRoute = nullptr;
};

// Picks the move kinds for a leg that touches the node graph. Climbing applies only when the
// position is exactly the NPC's own origin and it is climbing now; otherwise flying wins over
// walking, and jumping is added only to walking. An NPC with none of these gets 0, and then no
// local leg is tried unless the caller adds a move kind.
int CAI_Pathfinder::GetBuildFlags(const Vector& position) const
{
	CAI_BaseNPC* npc = GetOuter();
	const int caps = npc->CapabilitiesGet();
	if (position == npc->GetAbsOrigin() && npc->GetNavigator() && npc->GetNavType() == NAV_CLIMB)
		return BuildClimb;
	if (caps & kCapMoveFly)
		return BuildFly | BuildGiveWay;
	if (caps & kCapMoveGround)
		return (caps & kCapMoveJump) ? (BuildGround | BuildGiveWay | BuildJump)
									 : (BuildGround | BuildGiveWay);
	return 0;
}

AI_Waypoint_t* CAI_Pathfinder::BuildRoute(const Vector& start, const Vector& end, CBaseEntity* target,
										  float goalTolerance, NavigationKind curNavType, bool succeedWithinTolerance)
{
	AI_Waypoint_t* route = nullptr;
	// A climbing NPC goes directly to the node graph.
	if (curNavType != NAV_CLIMB && !ai_no_local_paths.GetBool())
	{
		const int caps = GetOuter()->CapabilitiesGet();
		int flags = 0;
		if (caps & (kCapMoveFly | kCapMoveFlyLike))
			flags = BuildFly | BuildGiveWay | BuildTriangulate;
		else if (caps & kCapMoveGround)
			flags = BuildGround | BuildGiveWay | BuildTriangulate | ((caps & kCapMoveJump) ? BuildJump : 0);
		if (succeedWithinTolerance)
			flags |= BuildSucceedWithinTolerance;
		if (CanUseLocalNavigation())
			route = BuildLocalRoute(start, end, target, bits_WP_TO_GOAL, -1, flags, goalTolerance);
	}
	if (!route)
		route = BuildNodeRoute(start, end, goalTolerance);
	// Ignoring stale links lasts for one BuildRoute call, whether it succeeds or not, so it has to
	// be requested again before the next.
	m_bIgnoreStaleLinks = false;
	return route;
}

bool CAI_Pathfinder::TestMove(NavigationKind navType, const Vector& start, const Vector& end, unsigned int mask,
							  CBaseEntity* target) const
{
	return GetOuter()->GetMoveProbe()->TestMoveByNavType(navType, start, end, mask, target, 100.0f, 0, nullptr);
}

// Tries ground, fly, jump and climb in that order and returns the first that works. Each kind
// needs its build flag; jump and climb also need the capability and, if there is a node, one of
// the matching type. Only ground and fly go through BuildSimpleRoute, so jumps and climbs get no
// detour, tolerance or give-way handling.
AI_Waypoint_t* CAI_Pathfinder::BuildLocalRoute(const Vector& start, const Vector& end, CBaseEntity* target,
											   int endFlags, int nodeId, int buildFlags, float goalTolerance)
{
	const float yaw = (nodeId != -1 && m_pNetwork) ? m_pNetwork->NodeYaw(nodeId) : 0.0f;
	CAI_Node* node = m_pNetwork ? m_pNetwork->GetNode(nodeId) : nullptr;
	const int caps = GetOuter()->CapabilitiesGet();
	AI_Waypoint_t* route = nullptr;
	if (buildFlags & BuildGround)
		route = BuildSimpleRoute(NAV_GROUND, start, end, target, endFlags, nodeId, buildFlags, yaw, goalTolerance,
								 kMaxLocalGround);
	if (!route && (buildFlags & BuildFly))
		route = BuildSimpleRoute(NAV_FLY, start, end, target, endFlags, nodeId, buildFlags, yaw, goalTolerance,
								 kMaxLocalFly);
	auto single = [&](NavigationKind navType) -> AI_Waypoint_t* {
		if (!GetOuter()->GetMoveProbe()->TestMoveByNavType(navType, start, end, kMaskNPCSolid, target, 100.0f, 0,
														   nullptr))
			return nullptr;
		return AI_Waypoint_t::New(end, yaw, navType, endFlags, nodeId);
	};
	if (!route && (buildFlags & BuildJump) && (caps & kCapMoveJump) && (!node || node->GetType() == NODE_GROUND))
		route = single(NAV_JUMP);
	if (!route && (buildFlags & BuildClimb) && (caps & kCapMoveClimb) && (!node || node->GetType() == NODE_CLIMB))
		route = single(NAV_CLIMB);
	return route;
}

// Tries a clear move, then a stop within tolerance, then a detour, then a friendly NPC expected to
// make way. The order matters: the later steps use the trace left by the first failed test.
AI_Waypoint_t* CAI_Pathfinder::BuildSimpleRoute(NavigationKind navType, const Vector& start, const Vector& end,
												CBaseEntity* target, int endFlags, int nodeId, int buildFlags,
												float yaw, float goalTolerance, float maxDistance)
{
	const float distance = ComputePathDistance(navType, start, end);
	// Start and end are practically the same point, so the waypoint is made without a move test.
	if (distance < 0.0625f)
		return AI_Waypoint_t::New(end, yaw, navType, endFlags, nodeId);
	if (distance > maxDistance)
		return nullptr;

	CAI_BaseNPC* npc = GetOuter();
	unsigned int mask = kMaskNPCSolid;
	if (buildFlags & BuildIgnoreNPCs)
		mask &= ~0x02000000u;
	const float standChecks =
		(test_nav_opt.GetBool() && (npc->CapabilitiesGet() & kCapSkipStandChecks)) ? 0.0f : 100.0f;
	AIMoveTrace_t trace;
	CAI_MoveProbe* probe = npc->GetMoveProbe();
	if (probe->TestMoveByNavType(navType, start, end, mask, target, standChecks, 0, &trace))
		return AI_Waypoint_t::New(end, yaw, navType, endFlags, nodeId);

	// flDistObstructed is the part of the path that was not covered. On a 200 unit path with 30
	// left over, a tolerance of 40 accepts the goal as it stands. Only the final goal gets this
	// leeway, not a leg that ends at a node.
	if ((buildFlags & BuildSucceedWithinTolerance) && (endFlags & bits_WP_TO_GOAL) && trace.flDistObstructed <= goalTolerance)
		return AI_Waypoint_t::New(end, yaw, navType, endFlags, nodeId);

	if (buildFlags & BuildTriangulate)
	{
		// Turns the uncovered rest into the distance that was free: 200 units with 30 left over
		// gives 170, which is where the detour starts to look for a way round.
		const float clear = ComputePathDistance(navType, start, end) - trace.flDistObstructed;
		if (AI_Waypoint_t* route =
				BuildTriangulationRoute(start, end, target, endFlags, nodeId, yaw, clear, navType))
			return route;
	}

	if (trace.status == MOVE_STATUS_BLOCKED_NPC && (buildFlags & BuildGiveWay))
	{
		AIMoveTrace_t second;
		// The second test leaves NPCs out, to learn whether the blocker is the sole obstacle. The
		// path is then accepted only if that blocker is an NPC that likes this one.
		if (probe->TestMoveByNavType(navType, start, end, kMaskNoNPCs, target, standChecks, 0, &second))
		{
			CBaseEntity* blocker = trace.pObstruction;
			if (blocker && blocker->IsNPC() && blocker->edict() &&
				static_cast<CAI_BaseNPC*>(blocker)->GetRelationshipDisposition(npc) == kDispositionLike)
				return AI_Waypoint_t::New(end, yaw, navType, endFlags, nodeId);
		}
	}
	return nullptr;
}

AI_Waypoint_t* CAI_Pathfinder::BuildTriangulationRoute(const Vector& start, const Vector& end, CBaseEntity* target,
													   int endFlags, int nodeId, float yaw, float clearDistance,
													   NavigationKind navType)
{
	Vector detour;
	if (!Triangulate(navType, start, end, clearDistance, target, &detour))
		return nullptr;
	// The detour point carries no node and no goal flag. The end waypoint keeps the caller's flags
	// and node, so the route still finishes as a direct one would.
	AI_Waypoint_t* first = AI_Waypoint_t::New(detour, 0.0f, navType, bits_WP_TO_DETOUR, -1);
	first->SetNext(AI_Waypoint_t::New(end, yaw, navType, endFlags, nodeId));
	return first;
}

// Looks for one point beside the blocked path from which both legs are free: start to point, and
// point to goal. It tries each candidate twice, the second time further out, and writes detour
// only on success.
bool CAI_Pathfinder::Triangulate(NavigationKind navType, const Vector& start, const Vector& goal, float clearDistance,
								 CBaseEntity* target, Vector* detour)
{
	CAI_BaseNPC* npc = GetOuter();
	if (npc->m_spawnflags & SF_NPC_NO_TRIANGULATE)
		return false;
	DimTriangulationLines();

	Vector dir = goal - start;
	float length = NormalizeVector(dir);
	Vector workingGoal = goal;
	// Ground detours are searched within the first 384 units. For a goal 500 units away the last
	// 116 must already be clear, otherwise no detour near the start could help and the search ends
	// here.
	if (navType != NAV_FLY && length > kMaxTriangulation)
	{
		workingGoal = start + dir * kMaxTriangulation;
		length = kMaxTriangulation;
		const bool rest = TestMove(navType, workingGoal, goal, kMaskNPCSolid, target);
		RecordTriangulationLeg(workingGoal, goal, rest);
		if (!rest)
			return false;
	}

	Vector side, up;
	// For a nearly vertical direction the horizontal perpendicular shrinks towards zero length, so
	// fixed axes are used to keep the candidates apart.
	if (std::fabs(1.0f - std::fabs(dir.z)) > 0.001f)
	{
		side.Init(dir.y, -dir.x, 0.0f);
		up.Init(0.0f, 0.0f, 1.0f);
	}
	else
	{
		side.Init(1.0f, 0.0f, 0.0f);
		up.Init(0.0f, 1.0f, 0.0f);
	}

	const int hull = npc->GetHullType();
	const float h = AI_HullWidth(hull) * 0.5f;
	const float v = AI_HullHeight(hull) * 0.5f;
	// Places the candidates half a hull beyond the blocked point, but not past the goal. With a
	// hull 32 wide, 100 units clear and a length of 300, that is 116 units along the path.
	const float along = h + clearDistance < length ? h + clearDistance : length;
	const Vector probePoint = start + dir * along;

	// The first pair lies half a hull width to either side, the second three half heights below
	// and above. The second pair is used only in flight, and as the loop counts down, a flier
	// tries up, down and then the sides.
	Vector candidates[4] = {probePoint - side * h, probePoint + side * h, probePoint - up * (3.0f * v),
							probePoint + up * (3.0f * v)};
	const int count = navType == NAV_FLY ? 4 : 2;
	CAI_MoveProbe* probe = npc->GetMoveProbe();
	for (int pass = 0; pass < 2; ++pass)
	{
		for (int i = count - 1; i >= 0; --i)
		{
			AIMoveTrace_t first;
			const bool firstLeg =
				probe->TestMoveByNavType(navType, start, candidates[i], kMaskNPCSolid, nullptr, 100.0f, 0, &first);
			RecordTriangulationLeg(start, candidates[i], firstLeg);
			if (firstLeg)
			{
				const bool secondLeg = TestMove(navType, candidates[i], workingGoal, kMaskNPCSolid, target);
				RecordTriangulationLeg(candidates[i], workingGoal, secondLeg);
				if (secondLeg)
				{
					*detour = candidates[i];
					return true;
				}
			}
			else
			{
				// Pull the candidate back to where its first leg stopped before it moves outward.
				const float blockedAlong = DotProduct(first.vecEndPosition - start, dir);
				// Both distances are measured along the path, so the pull-back leaves the sideways
				// offset as it is.
				const float candidateAlong = DotProduct(candidates[i] - start, dir);
				if (blockedAlong < candidateAlong)
					candidates[i] -= dir * (candidateAlong - blockedAlong);
			}
			// Each failure widens the offset for the next pass. With a half width of 16 on level
			// ground, a side candidate is tried at 16 units and then at 48.
			const bool sidePair = i < 2;
			const bool even = (i % 2) == 0;
			if (sidePair)
				candidates[i] += side * (even ? -2.0f * h : 2.0f * h);
			else
				candidates[i] += up * (even ? -3.0f * v : 3.0f * v);
		}
	}
	return false;
}

AI_Waypoint_t* CAI_Pathfinder::BuildRouteToNode(const Vector& position, int buildFlags, int nodeId,
												float goalTolerance)
{
	// The tolerance flag is removed because the route goes on from this node, so stopping short of
	// it is not good enough.
	const int flags = (GetBuildFlags(position) | buildFlags) & ~BuildSucceedWithinTolerance;
	const Vector nodePosition = m_pNetwork->NodePosition(GetOuter()->GetHullType(), nodeId);
	if (nodePosition == position)
		return MakeNodeWaypoint(GetOuter()->GetHullType(), nodeId, bits_WP_TO_GOAL);
	AI_Waypoint_t* route =
		BuildLocalRoute(position, nodePosition, nullptr, bits_WP_TO_NODE, nodeId, flags, goalTolerance);
	// When the leg has a detour, its first waypoint was made with node -1; this ties it to the
	// node it leads to.
	if (route)
		route->iNode = nodeId;
	return route;
}

AI_Waypoint_t* CAI_Pathfinder::BuildRouteFromNode(const Vector& position, int buildFlags, int nodeId,
												  float goalTolerance)
{
	const int flags = GetBuildFlags(position) | BuildSucceedWithinTolerance | buildFlags;
	const int hull = GetOuter()->GetHullType();
	const Vector nodePosition = m_pNetwork->NodePosition(hull, nodeId);
	if (nodePosition == position)
		return MakeNodeWaypoint(hull, nodeId, bits_WP_TO_GOAL);
	AI_Waypoint_t* route = BuildLocalRoute(nodePosition, position, nullptr, bits_WP_TO_GOAL, -1, flags, goalTolerance);
	CAI_Node* node = m_pNetwork->GetNode(nodeId);
	// Leaving a climb node often fails the ordinary test. A goal less than 32 units away
	// horizontally (32 squared is 1024) is then accepted as a walk, provided the NPC can stand at
	// the node: an offset of 20 by 24 gives 976 and passes, 24 by 24 gives 1152 and does not.
	if (!route && node && node->GetType() == NODE_CLIMB && (nodePosition - position).Length2DSqr() < 1024.0f &&
		GetOuter()->GetMoveProbe()->CheckStandPosition(nodePosition, kMaskNoNPCs))
		route = AI_Waypoint_t::New(position, 0.0f, NAV_GROUND, bits_WP_TO_GOAL, nodeId);
	return route;
}

// Owns up to three waypoint lists while it works. Each early return must free those built so far;
// on success they are joined into startRoute, which passes to the caller.
AI_Waypoint_t* CAI_Pathfinder::BuildNodeRoute(const Vector& start, const Vector& end, float goalTolerance)
{
	if (!m_pNetwork || m_pNetwork->NumNodes() == 0)
		return nullptr;
	CAI_BaseNPC* npc = GetOuter();

	CPathfindNearestNodeFilter startFilter(this, start, true, goalTolerance);
	const int startNode = m_pNetwork->FindNearestNode(npc, start, true, &startFilter);
	AI_Waypoint_t* startRoute = startNode != -1 ? startFilter.Route() : nullptr;
	if (!startRoute)
	{
		// The filter may hold a route even when no node was returned, so the list is freed through
		// the filter rather than through startRoute, which is null here.
		DeleteAllWaypoints(startFilter.Route());
		AI_NavDebugMsg(npc, "Node pathfind failed, no route to source %d\n", startNode);
		return nullptr;
	}

	CPathfindNearestNodeFilter endFilter(this, end, false, goalTolerance);
	const int endNode = m_pNetwork->FindNearestNode(npc, end, true, &endFilter);
	AI_Waypoint_t* endRoute = endNode != -1 ? endFilter.Route() : nullptr;
	if (!endRoute)
	{
		DeleteAllWaypoints(endFilter.Route());
		DeleteAllWaypoints(startRoute);
		AI_NavDebugMsg(npc, "Node pathfind failed, no route to dest %d\n", endNode);
		return nullptr;
	}

	// Both ends chose the same node, so the two legs already meet there and no graph search is
	// needed.
	if (startNode == endNode)
	{
		AddWaypointLists(startRoute, endRoute);
		AI_NavDebugMsg(npc, "Node pathfind succeeded: dest == source\n");
		return startRoute;
	}
	// Rejects nodes in separate parts of the graph before the search, which would otherwise visit
	// all it could reach before failing.
	if (!m_pNetwork->IsConnected(startNode, endNode))
	{
		DeleteAllWaypoints(startRoute);
		DeleteAllWaypoints(endRoute);
		return nullptr;
	}
	AI_Waypoint_t* nodeRoute = FindBestPath(startNode, endNode);
	if (!nodeRoute)
	{
		DeleteAllWaypoints(startRoute);
		DeleteAllWaypoints(endRoute);
		AI_NavDebugMsg(npc, "Node pathfind failed, no route between %d and %d\n", startNode, endNode);
		return nullptr;
	}
	AddWaypointLists(startRoute, nodeRoute);
	AddWaypointLists(startRoute, endRoute);
	AI_NavDebugMsg(npc, "Node pathfind succeeded\n");
	return startRoute;
}

// Tells how the NPC crosses from one node to the next. It is not a pure query: a jump-down link
// locks the target node for a short time.
NavigationKind CAI_Pathfinder::LinkNavType(int fromId, int toId)
{
	CAI_BaseNPC* npc = GetOuter();
	const int hull = npc->GetHullType();
	const int caps = npc->CapabilitiesGet();
	CAI_Node* from = m_pNetwork->GetNode(fromId);
	if (CAI_Link* link = from->FindLink(toId))
	{
		const int accepted = link->m_iAcceptedMoveTypes[hull];
		const int bits = accepted & caps;
		// The NPC cannot jump by itself, but IsLinkUsable lets such a link through when its hints
		// allow a jump down. The brief lock marks the landing node as taken.
		if (bits == 0 && accepted == kCapMoveJump)
		{
			m_pNetwork->GetNode(toId)->Lock(0.3f);
			return NAV_JUMP;
		}
		const NavigationKind type = MoveBitsToNavType(bits);
		if (type != NAV_NONE)
			return type;
	}
	if (CAI_Link* back = m_pNetwork->GetNode(toId)->FindLink(fromId))
	{
		DevMsg("Note: Strange link found between nodes in AI node graph\n");
		return MoveBitsToNavType(back->m_iAcceptedMoveTypes[hull] & caps);
	}
	return NAV_NONE;
}

// Collects the chain from end to start, then puts each waypoint in front of the last, so the list
// comes out in walking order. A chain of one node has no link to ask and stays NAV_GROUND.
AI_Waypoint_t* CAI_Pathfinder::MakeRouteFromParents(const std::vector<int>& parents, int startId, int endId)
{
	std::vector<int> chain;
	// Stops at startId without reading its parent, so the entry for the start does not matter.
	for (int node = endId; node != -1; node = node == startId ? -1 : parents[static_cast<size_t>(node)])
		chain.push_back(node);
	const int hull = GetOuter()->GetHullType();
	AI_Waypoint_t* route = nullptr;
	// Walked back from the end: each waypoint is reached over the link from its parent; the start over the link
	// to the node after it.
	for (size_t i = 0; i < chain.size(); ++i)
	{
		const int node = chain[i];
		NavigationKind type = NAV_GROUND;
		if (i + 1 < chain.size())
			type = LinkNavType(chain[i + 1], node);
		else if (i > 0)
			type = LinkNavType(node, chain[i - 1]);
		AI_Waypoint_t* waypoint = AI_Waypoint_t::New(m_pNetwork->NodePosition(hull, node), m_pNetwork->NodeYaw(node),
													 type, bits_WP_TO_NODE, node);
		waypoint->SetNext(route);
		route = waypoint;
	}
	return route;
}

// A best-first search: g is the cost from the start, f adds the straight distance to the end, and
// the open node with the lowest f is expanded next. Returns null when no open node is left.
AI_Waypoint_t* CAI_Pathfinder::FindBestPath(int startId, int endId)
{
	const int count = m_pNetwork ? m_pNetwork->NumNodes() : 0;
	if (count == 0 || !m_pNetwork->GetNode(startId) || !m_pNetwork->GetNode(endId))
		return nullptr;
	CAI_BaseNPC* npc = GetOuter();
	const int hull = npc->GetHullType();
	const int caps = npc->CapabilitiesGet();

	std::vector<float> g(static_cast<size_t>(count), FLT_MAX);
	std::vector<float> f(static_cast<size_t>(count), FLT_MAX);
	std::vector<int> parent(static_cast<size_t>(count), -1);
	// One bit per node, rounded up to whole words: 70 nodes need 2 words, and node 65 is bit 1 of
	// the second.
	const size_t words = (static_cast<size_t>(count) + 63) / 64;
	std::vector<uint64_t> open(words, 0), seen(words, 0);
	auto set = [](std::vector<uint64_t>& bits, int i) { bits[static_cast<size_t>(i) / 64] |= 1ull << (i % 64); };
	auto clear = [](std::vector<uint64_t>& bits, int i) { bits[static_cast<size_t>(i) / 64] &= ~(1ull << (i % 64)); };
	auto has = [](const std::vector<uint64_t>& bits, int i) { return (bits[static_cast<size_t>(i) / 64] >> (i % 64)) & 1; };

	const Vector endPosition = m_pNetwork->NodePosition(hull, endId);
	g[static_cast<size_t>(startId)] = 0.0f;
	// The start is the only open node at first, so its estimate has no effect on the order.
	f[static_cast<size_t>(startId)] = 0.1f * (m_pNetwork->NodePosition(hull, startId) - endPosition).Length();
	set(open, startId);
	set(seen, startId);

	for (;;)
	{
		const int current = CAI_Network::FindLowestMember(open, f.data(), count);
		if (current == -1)
			return nullptr;
		clear(open, current);
		CAI_Node* node = m_pNetwork->GetNode(current);
		// IsLinkUsable already checks the far node of each link, so this mainly catches a start
		// node outside the hint group, which leaves nothing open and ends in null.
		if (npc->IsNodeOutsideHintGroup(current, node->GetHint()))
			continue;
		if (current == endId)
			return MakeRouteFromParents(parent, startId, endId);

		const Vector position = node->GetPosition(hull);
		for (int l = 0; l < node->NumLinks(); ++l)
		{
			CAI_Link* link = node->GetLinkByIndex(l);
			if (!IsLinkUsable(link, current))
				continue;
			const int other = link->OtherEnd(current);
			const Vector otherPosition = m_pNetwork->NodePosition(hull, other);
			const int kinds = caps & link->m_iAcceptedMoveTypes[hull];
			const float cost = npc->GetNavigator() ? npc->GetNavigator()->MovementCost(kinds, position, otherPosition)
												   : (otherPosition - position).Length();
			// FLT_MAX is treated as a forbidden move; adding it to g would only produce a
			// meaningless total.
			if (cost == FLT_MAX)
				continue;
			const float newG = g[static_cast<size_t>(current)] + cost;
			// A node already expanded is opened again if a cheaper way to it turns up, and its
			// parent then changes with its cost.
			if (!has(seen, other) || newG < g[static_cast<size_t>(other)])
			{
				parent[static_cast<size_t>(other)] = current;
				g[static_cast<size_t>(other)] = newG;
				f[static_cast<size_t>(other)] = newG + (otherPosition - endPosition).Length();
				set(seen, other);
				set(open, other);
			}
		}
	}
}

bool CAI_Pathfinder::IsLinkUsable(CAI_Link* link, int fromId)
{
	CAI_BaseNPC* npc = GetOuter();
	// A link that is switched off can still be used if its dynamic link makes an exception for
	// this NPC.
	if ((link->m_LinkInfo & bits_LINK_OFF) && !(link->m_pDynamicLink && link->m_pDynamicLink->AllowsUseBy(npc)))
		return false;
	const int hull = npc->GetHullType();
	const int accepted = link->m_iAcceptedMoveTypes[hull];
	int kinds = accepted & npc->CapabilitiesGet();
	const int otherId = link->OtherEnd(fromId);
	CAI_Node* from = m_pNetwork->GetNode(fromId);
	CAI_Node* other = m_pNetwork->GetNode(otherId);
	// An NPC without a shared move kind may still jump down. Both nodes need the jump-down hint,
	// the start must be higher and not locked, and its hint must name this target or none.
	if ((accepted & kCapMoveJump) && kinds == 0)
	{
		CAI_Hint* fromHint = from->GetHint();
		CAI_Hint* otherHint = other->GetHint();
		if (!fromHint || !otherHint || fromHint->HintType() != kHintJumpDown || otherHint->HintType() != kHintJumpDown ||
			fromHint->GetAbsOrigin().z <= otherHint->GetAbsOrigin().z || from->IsLocked() ||
			(fromHint->GetTargetNode() != -1 && fromHint->GetTargetNode() != otherId))
			return false;
		kinds = kCapMoveJump;
	}
	else if (kinds == 0)
	{
		return false;
	}
	if (npc->IsNodeOutsideHintGroup(otherId, other->GetHint()))
		return false;
	// Applies only when jumping is the sole choice; if the link can also be walked, the jump need
	// not be legal.
	if (kinds == kCapMoveJump)
	{
		const Vector start = from->GetPosition(hull);
		const Vector end = other->GetPosition(hull);
		if (!npc->IsJumpLegal(start, end, end))
			return false;
	}
	return !IsLinkStillStale(kinds, link);
}

// Decides whether a link marked stale must still be avoided, and may run a new move test to find
// out. The verdict is stored on the link itself, so later searches see it too.
bool CAI_Pathfinder::IsLinkStillStale(int moveKinds, CAI_Link* link)
{
	if (m_bIgnoreStaleLinks || !(link->m_LinkInfo & bits_LINK_STALE_SUGGESTED))
		return false;
	const float now = Now();
	// One re-test per pathfinder and time value keeps a search over many stale links affordable.
	// The others count as stale until a later time.
	if (now < link->m_timeStaleExpires || m_flLastStaleLinkCheckTime == now)
		return true;
	m_flLastStaleLinkCheckTime = now;

	const int hull = GetOuter()->GetHullType();
	const Vector a = m_pNetwork->NodePosition(hull, link->m_iSrcID);
	const Vector b = m_pNetwork->NodePosition(hull, link->m_iDestID);
	CAI_MoveProbe* probe = GetOuter()->GetMoveProbe();
	// Mirrors what a local leg would accept: a clear move, a detour, or a path blocked by nothing
	// but an NPC.
	auto passes = [&](NavigationKind type) {
		AIMoveTrace_t trace;
		if (probe->TestMoveByNavType(type, a, b, kMaskNPCSolid, nullptr, 100.0f, 0, &trace))
			return true;
		const float clear = ComputePathDistance(type, a, b) - trace.flDistObstructed;
		Vector detour;
		if (Triangulate(type, a, b, clear, nullptr, &detour))
			return true;
		return trace.status == MOVE_STATUS_BLOCKED_NPC && TestMove(type, a, b, kMaskNoNPCs, nullptr);
	};
	bool usable = false;
	if (moveKinds & kCapMoveGround)
		usable = passes(NAV_GROUND);
	if (!usable && (moveKinds & kCapMoveFly))
		usable = passes(NAV_FLY);
	// A jump that works in either direction is enough to clear the mark.
	if (!usable && (moveKinds & kCapMoveJump))
		usable = TestMove(NAV_JUMP, a, b, kMaskNPCSolid, nullptr) || TestMove(NAV_JUMP, b, a, kMaskNPCSolid, nullptr);
	if (!usable && (moveKinds & kCapMoveClimb))
		usable = TestMove(NAV_CLIMB, a, b, kMaskNPCSolid, nullptr);
	if (usable)
	{
		link->m_LinkInfo &= ~bits_LINK_STALE_SUGGESTED;
		return false;
	}
	// A failed test at time 50 keeps the link closed until 51, with no move tests on it in
	// between.
	link->m_timeStaleExpires = now + 1.0f;
	return true;
}

// Walks from node to node at random, or guided by a direction, until the path is long enough. No
// node is visited twice, so the parent chain cannot loop.
AI_Waypoint_t* CAI_Pathfinder::FindShortRandomPath(int startId, float minPathLength, const Vector& directionIn)
{
	CAI_Node* start = m_pNetwork ? m_pNetwork->GetNode(startId) : nullptr;
	if (!start || start->NumLinks() == 0)
		return nullptr;
	const int count = m_pNetwork->NumNodes();
	const int hull = GetOuter()->GetHullType();
	std::vector<int> parent(static_cast<size_t>(count), -1);
	std::vector<bool> onWalk(static_cast<size_t>(count), false);
	Vector direction = directionIn;
	const bool useDirection = !(direction == Vector());

	int current = startId;
	int previous = -1;
	int taken = 1;
	float length = 0.0f;
	onWalk[static_cast<size_t>(startId)] = true;
	for (;;)
	{
		CAI_Node* node = m_pNetwork->GetNode(current);
		// A climb node is no place to stop, so the walk goes on past the limits until it leaves
		// it. With a minimum of 500 and nodes 200 apart, it stops after three links, at 600.
		if (node->GetType() != NODE_CLIMB && (length >= minPathLength || taken >= kMaxRandomNodes))
			break;
		std::vector<int> free, busy;
		for (int l = 0; l < node->NumLinks(); ++l)
		{
			CAI_Link* link = node->GetLinkByIndex(l);
			const int other = link->OtherEnd(current);
			if (onWalk[static_cast<size_t>(other)] || other == previous || !IsLinkUsable(link, current))
				continue;
			(m_pNetwork->GetNode(other)->IsLocked() ? busy : free).push_back(other);
			if (static_cast<int>(free.size()) >= kMaxRandomCandidates ||
				static_cast<int>(busy.size()) >= kMaxRandomCandidates)
				return nullptr;
		}
		if (free.empty() && busy.empty())
		{
			// A dead end on a climb node spoils the walk; anywhere else the shorter path is
			// returned, even if it is the start node alone.
			if (node->GetType() == NODE_CLIMB)
				return nullptr;
			break;
		}
		const Vector here = node->GetPosition(hull);
		int chosen = -1;
		if (useDirection && !free.empty())
		{
			float best = -1.0f;
			for (int candidate : free)
			{
				// Measured from the candidate back to the current node, so the walk heads against
				// the given direction: with the current node at the origin, a candidate at x = 100
				// scores 1 for the direction (-1, 0, 0).
				Vector toHere = here - m_pNetwork->NodePosition(hull, candidate);
				NormalizeVector(toHere);
				const float dot = DotProduct(toHere, direction);
				if (dot > best)
				{
					best = dot;
					chosen = candidate;
				}
			}
		}
		// Reached without a direction, or when the free candidates score no better than -1. Locked
		// nodes are used only when there is no free one.
		if (chosen == -1 && !free.empty())
			chosen = free[static_cast<size_t>(RandomIndex(static_cast<int>(free.size())))];
		else if (chosen == -1)
			chosen = busy[static_cast<size_t>(RandomIndex(static_cast<int>(busy.size())))];

		parent[static_cast<size_t>(chosen)] = current;
		onWalk[static_cast<size_t>(chosen)] = true;
		const Vector there = m_pNetwork->NodePosition(hull, chosen);
		length += (there - here).Length();
		if (useDirection)
		{
			// Keeps the same backward sense as the comparison above, so each further step favours
			// going straight on.
			direction = here - there;
			NormalizeVector(direction);
		}
		previous = current;
		current = chosen;
		++taken;
	}
	return MakeRouteFromParents(parent, startId, current);
}

AI_Waypoint_t* CAI_Pathfinder::BuildRadialRoute(const Vector& start, const Vector& center, float radius, float arc,
												float stepDist, bool clockwise, float goalTolerance, bool fly)
{
	const Vector offset = start - center;
	const float startAngle = std::atan2(offset.y, offset.x);
	const float arcRadians = arc * 0.017453292f;
	const float endAngle = clockwise ? startAngle - arcRadians : startAngle + arcRadians;
	// The angle that covers about stepDist at this radius. A radius of 100 and a step of 100 give
	// 2 * atan(0.5), or 53.1 degrees; an arc of 180 then has points at 53.1, 106.3 and 159.4,
	// since the next would pass the end.
	float step = 2.0f * std::atan(stepDist / 2.0f / radius);
	if (clockwise)
		step = -step;
	const int flags = fly ? BuildFly : BuildGround;

	AI_Waypoint_t* route = nullptr;
	AI_Waypoint_t* lastLeg = nullptr;
	Vector previous = start;
	for (float angle = startAngle + step; clockwise ? angle >= endAngle : angle <= endAngle; angle += step)
	{
		const Vector point(center.x + radius * std::cos(angle), center.y + radius * std::sin(angle), center.z);
		// No detour is allowed here, so each leg is a single waypoint and the flag set below
		// covers all of it. A blocked leg ends the arc early, and the part built so far is still
		// returned.
		AI_Waypoint_t* leg = BuildLocalRoute(previous, point, nullptr, 0, -1, flags, goalTolerance);
		if (!leg)
			break;
		leg->ModifyFlags(bits_WP_DONT_SIMPLIFY, true);
		if (route)
			AddWaypointLists(route, leg);
		else
			route = leg;
		lastLeg = leg;
		previous = point;
	}
	if (!lastLeg)
		return nullptr;
	// Legs are built without the goal flag because the last one is known only after the loop.
	lastLeg->ModifyFlags(bits_WP_TO_GOAL, true);
	return route;
}

int CAI_Pathfinder::GetNearestNode(const Vector& position)
{
	// Passes no filter, so unlike BuildNodeRoute it does not try to build a leg to the node.
	return m_pNetwork ? m_pNetwork->FindNearestNode(GetOuter(), position, true, nullptr) : -1;
}

int CAI_Pathfinder::GetNearestNodeToNPC() { return GetNearestNode(GetOuter()->GetAbsOrigin()); }

// Derives the move kind from the node's type rather than from a link, for callers that already
// stand exactly on the node.
AI_Waypoint_t* CAI_Pathfinder::MakeNodeWaypoint(int hull, int nodeId, int flags)
{
	CAI_Node* node = m_pNetwork ? m_pNetwork->GetNode(nodeId) : nullptr;
	if (!node)
		return nullptr;
	const NavigationKind type =
		node->GetType() == NODE_AIR ? NAV_FLY : (node->GetType() == NODE_CLIMB ? NAV_CLIMB : NAV_GROUND);
	return AI_Waypoint_t::New(node->GetPosition(hull), node->GetYaw(), type, flags | bits_WP_TO_NODE, nodeId);
}

// Unlocks the nodes along a route, such as a landing node locked by LinkNavType. The waypoints
// themselves are not freed.
void CAI_Pathfinder::ReleaseRouteNodes(AI_Waypoint_t* first)
{
	for (; first; first = first->pNext)
		if (CAI_Node* node = m_pNetwork ? m_pNetwork->GetNode(first->iNode) : nullptr)
			if (node->IsLocked())
				node->Unlock();
}
