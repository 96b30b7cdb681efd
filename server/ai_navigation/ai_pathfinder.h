#pragma once
// Turns a request to get from one point to another into a route: a straight
// move or one detour point first, then a route over the node graph from the
// node nearest the start to the node nearest the end. Also random walks over
// the graph, arcs round a point, and which graph links an NPC may use.
#include <cstdarg>
#include <cstdint>
#include <vector>

#include "brodel1/math/vector.h"
#include "server/ai/ai_component.h"
#include "server/ai_navigation/ai_navtype.h"
#include "shared/entity/datadesc.h"

class CAI_BaseNPC;
class CAI_Link;
class CAI_Network;
class CBaseEntity;
struct AI_Waypoint_t;

enum BuildRouteFlags
{
	BuildGround = 0x001,
	BuildFly = 0x002,
	BuildJump = 0x004,
	BuildClimb = 0x008,
	BuildGiveWay = 0x010,	   // a move blocked only by a friendly NPC counts as possible
	BuildTriangulate = 0x020, // a blocked straight move may take one detour point
	BuildIgnoreNPCs = 0x040,  // other NPCs do not block the tested moves
	BuildSucceedWithinTolerance = 0x100,
};

// Prints a "[Nav] " line for an NPC selected with npc_select while "ai_debug_nav" is on.
void AI_NavDebugMsg(const CAI_BaseNPC* npc, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AI_NavDebugMsgV(const CAI_BaseNPC* npc, const char* format, va_list args);

class CAI_Pathfinder : public CAI_Component
{
public:
	DATA_DECLARE_PLAIN();
	using CAI_Component::CAI_Component;
	~CAI_Pathfinder() override;

	void Init(CAI_Network* network) { m_pNetwork = network; }
	CAI_Network* GetNetwork() const { return m_pNetwork; }

	AI_Waypoint_t* BuildRoute(const Vector& start, const Vector& end, CBaseEntity* target, float goalTolerance,
							  NavigationKind curNavType = NAV_NONE, bool succeedWithinTolerance = false);
	virtual AI_Waypoint_t* BuildNodeRoute(const Vector& start, const Vector& end, float goalTolerance);
	virtual AI_Waypoint_t* BuildLocalRoute(const Vector& start, const Vector& end, CBaseEntity* target,
										   int endFlags, int nodeId, int buildFlags, float goalTolerance);
	virtual AI_Waypoint_t* BuildRadialRoute(const Vector& start, const Vector& center, float radius, float arc,
											float stepDist, bool clockwise, float goalTolerance, bool fly);
	virtual AI_Waypoint_t* BuildTriangulationRoute(const Vector& start, const Vector& end, CBaseEntity* target,
												   int endFlags, int nodeId, float yaw, float clearDistance,
												   NavigationKind navType);
	virtual bool CanUseLocalNavigation() { return true; }

	AI_Waypoint_t* BuildSimpleRoute(NavigationKind navType, const Vector& start, const Vector& end, CBaseEntity* target,
									int endFlags, int nodeId, int buildFlags, float yaw, float goalTolerance,
									float maxDistance);
	AI_Waypoint_t* BuildRouteToNode(const Vector& position, int buildFlags, int nodeId, float goalTolerance);
	AI_Waypoint_t* BuildRouteFromNode(const Vector& position, int buildFlags, int nodeId, float goalTolerance);
	bool Triangulate(NavigationKind navType, const Vector& start, const Vector& goal, float clearDistance,
					 CBaseEntity* target, Vector* detour);

	AI_Waypoint_t* FindBestPath(int startId, int endId);
	AI_Waypoint_t* FindShortRandomPath(int startId, float minPathLength, const Vector& direction = Vector());
	bool IsLinkUsable(CAI_Link* link, int fromId);
	bool IsLinkStillStale(int moveKinds, CAI_Link* link);

	int GetNearestNode(const Vector& position);
	int GetNearestNodeToNPC();
	AI_Waypoint_t* MakeNodeWaypoint(int hull, int nodeId, int flags);
	// Nodes of a route locked for someone's use are free again.
	void ReleaseRouteNodes(AI_Waypoint_t* first);

	// The detours tried while the NPC's bypass display (overlay 0x8000) is on: drawn while it stays on, dropped
	// once it is off.
	void DrawDebugGeometryOverlays(int overlays);
	// A negative duration draws the lines still held; any other clears them.
	void DrawTriangulationLines(float duration);

	void SetIgnoreStaleLinks(bool ignore) { m_bIgnoreStaleLinks = ignore; }
	bool IgnoresStaleLinks() const { return m_bIgnoreStaleLinks; }
	int GetBuildFlags(const Vector& position) const;

private:
	friend class CPathfindNearestNodeFilter;
	struct TriangulationLine;
	// One leg a detour search tested, green when it passed and red when not.
	void RecordTriangulationLeg(const Vector& start, const Vector& end, bool passed);
	void DimTriangulationLines();
	bool TestMove(NavigationKind navType, const Vector& start, const Vector& end, unsigned int mask,
				  CBaseEntity* target) const;
	// The route from the search's parents: walked back from the end node.
	AI_Waypoint_t* MakeRouteFromParents(const std::vector<int>& parents, int startId, int endId);
	NavigationKind LinkNavType(int fromId, int toId);

	TriangulationLine* m_pTriangulationLines = nullptr; // a ring, made on first use
	float m_flLastStaleLinkCheckTime = -1.0f;
	bool m_bIgnoreStaleLinks = false;
	CAI_Network* m_pNetwork = nullptr;
};
