#pragma once
// The navigation mesh's records: rectangular areas with a height at each corner,
// their hiding spots, encounter paths and approach records, and ladders.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "brodel1/math/vector.h"
#include "server/nav_mesh/nav_mesh.h"

class CNavArea;
class CNavLadderSpan;
class CBaseEntity;
class CNavNode;
class HidingSpot;
class NavReader;
class NavWriter;

// Directions: 0 north (-y), 1 east (+x), 2 south (+y), 3 west (-x); 4 all.
enum NavDirType
{
	NAV_NORTH = 0,
	NAV_EAST = 1,
	NAV_SOUTH = 2,
	NAV_WEST = 3,
	NAV_DIRECTIONS = 4
};
// Corners: 0 north-west, 1 north-east, 2 south-east, 3 south-west; 4 all.
enum NavCornerType
{
	NAV_CORNER_NW = 0,
	NAV_CORNER_NE = 1,
	NAV_CORNER_SE = 2,
	NAV_CORNER_SW = 3,
	NAV_CORNERS = 4
};
enum NavLadderDir
{
	NAV_LADDER_UP = 0,
	NAV_LADDER_DOWN = 1
};

enum NavAttribute : uint16_t
{
	NAV_ATTR_CROUCH = 0x001,
	NAV_ATTR_JUMP = 0x002,
	NAV_ATTR_PRECISE = 0x004,
	NAV_ATTR_NO_JUMP = 0x008,
	NAV_ATTR_STOP = 0x010,
	NAV_ATTR_RUN = 0x020,
	NAV_ATTR_WALK = 0x040,
	NAV_ATTR_AVOID = 0x080,
	NAV_ATTR_TRANSIENT = 0x100,
	NAV_ATTR_DONT_HIDE = 0x200,
	NAV_ATTR_STAND = 0x400
};

// Grid step of generation; areas, cuts and snapped cursors lie on its multiples.
// A colour of the editor's 28-colour palette, by its place in the palette.
using EditPaletteIndex = int;

constexpr float kNavGenerationStep = 25.0f;
constexpr float kNavHalfHumanHeight = 36.0f;

int ReverseDirection(int direction);
inline int LeftOf(int direction) { return (direction + 3) % 4; }
inline int RightOf(int direction) { return (direction + 1) % 4; }
// Moves a point by distance in a direction (x or y only).
void MovePointInDirection(int direction, float distance, Vector* point);
// The unit vector of a direction.
Vector DirectionVector(int direction);
// The nearest multiple of the step, halves going away from zero.
float SnapToGrid(float value);

class HidingSpot
{
public:
	enum
	{
		SPOT_COVERED = 0x1,
		SPOT_GOOD_SNIPING = 0x2,
		SPOT_IDEAL_SNIPING = 0x4,
		SPOT_UNCOVERED = 0x8
	};
	// Appends the spot to the global list with the next id.
	HidingSpot();
	// Leaves the global list, so that nothing walks a freed spot.
	virtual ~HidingSpot();
	// The spot's file record: id, position and flags.
	void Save(NavWriter& file) const;
	void Load(NavReader& file, uint32_t version);

	Vector m_spotPos;
	uint32_t m_spotId = 0;
	uint32_t m_spotVisitMark = 0;
	CNavArea* m_spotArea = nullptr;
	uint8_t m_spotFlags = 0;

	static uint32_t s_nextSpotId;
};
HidingSpot* FindHidingSpotById(uint32_t id);
std::vector<HidingSpot*>& AllHidingSpots();

struct ApproachRecord
{
	CNavArea* area = nullptr;
	CNavArea* fromArea = nullptr;
	int32_t fromHow = 0;
	CNavArea* toArea = nullptr;
	int32_t toHow = 0;
};
constexpr int kMaxApproachRecords = 16;

struct EncounterSighting
{
	float fraction = 0.0f;
	HidingSpot* spot = nullptr;
};

struct EncounterPath
{
	CNavArea* entryArea = nullptr;
	int32_t entryDir = 0;
	CNavArea* exitArea = nullptr;
	int32_t exitDir = 0;
	Vector pathStart;
	Vector pathEnd;
	std::vector<EncounterSighting> sightings;
};

class CNavLadderSpan
{
public:
	CNavLadderSpan();
	// Sets the facing and its normal (a climbable wall behind the ladder gives its own normal).
	void SetDirection(int direction);
	void ConnectArea(CNavArea* area);
	void OnAreaSplit(CNavArea* split, CNavArea* first, CNavArea* second);
	void ForgetArea(CNavArea* area);
	void OnAreaDestroyed(CNavArea* area);
	bool IsConnectedTo(const CNavArea* area, int which) const;
	CNavArea* GetConnection(int index) const;
	// Replaces every link to from by to.
	void ReplaceArea(CNavArea* from, CNavArea* to);
	// False when a living player other than ignore stands at the ladder: within 50 units of its
	// bottom across, from 108 units below the bottom to 36 above the top.
	bool IsClearOfPlayers(const CBaseEntity* ignore) const;
	// The editor's drawing of the ladder, and of the areas it links.
	void Draw() const;
	void DrawLinkedAreas() const;
	// The ladder's file record; its five areas are found as it is read. False when the record is cut short or
	// lies out of the world.
	void Save(NavWriter& file) const;
	bool Load(NavReader& file, uint32_t version);

	Vector m_topPoint;
	Vector m_bottomPoint;
	float m_climbLength = 0.0f;
	float m_spanWidth = 0.0f;
	CNavArea* m_aheadTopArea = nullptr;
	CNavArea* m_leftTopArea = nullptr;
	CNavArea* m_rightTopArea = nullptr;
	CNavArea* m_behindTopArea = nullptr;
	CNavArea* m_footArea = nullptr;
	int32_t m_facing = NAV_NORTH;
	Vector m_facingNormal;
	uint32_t m_ladderId = 0;

	static uint32_t s_nextLadderId;
};

// The ids an area's file record names, kept until every area and ladder of the file exists.
struct NavStoredLinks
{
	std::vector<uint32_t> adjacent[4];
	std::vector<uint32_t> ladders[2];
	struct Approach
	{
		uint32_t here, prev, next;
		uint8_t fromHow, toHow;
	};
	std::vector<Approach> approaches;
	struct Encounter
	{
		uint32_t from, to;
		uint8_t entryDir, exitDir;
		std::vector<std::pair<uint32_t, uint8_t>> spots;
	};
	std::vector<Encounter> encounters;
};

class CNavArea
{
public:
	CNavArea();
	CNavArea(const Vector& corner, const Vector& otherCorner);
	CNavArea(const Vector& nwCorner, const Vector& neCorner, const Vector& seCorner, const Vector& swCorner);
	CNavArea(CNavNode* nwNode, CNavNode* neNode, CNavNode* seNode, CNavNode* swNode);
	// The caller takes the area out of the global list first.
	~CNavArea();
	CNavArea(const CNavArea&) = delete;
	CNavArea& operator=(const CNavArea&) = delete;

	void InitCommon();
	void ClaimCoveredNodes(CNavArea* area);

	// The area's file record. Load keeps the ids it names (false when the record is cut short or lies out of
	// the world); PostLoad turns them into the areas, ladders and spots they name.
	void Save(NavWriter& file) const;
	bool Load(NavReader& file, uint32_t version);
	NavResult PostLoad();

	// --- geometry ---
	bool HasSquarishShape() const;
	bool ContainsPoint2D(const Vector& point) const;
	bool OverlapsArea(const CNavArea* area) const;
	bool OverlapsInX(const CNavArea* area) const;
	bool OverlapsInY(const CNavArea* area) const;
	float HeightAt(float x, float y) const;
	float HeightAt(const Vector& point) const { return HeightAt(point.x, point.y); }
	Vector ClosestPointTo(const Vector& point) const;
	float DistanceSquaredTo(const Vector& point) const;
	void SharedEdge(const CNavArea* neighbour, int direction, Vector* center, float* halfWidth) const;
	int SideOfPoint(const Vector& point) const;
	Vector CornerPosition(int corner) const;
	Vector CornerHotspot(int corner) const;
	void DrawDirectionMarker(int corner) const;
	// The editor's drawing: the area's outline and glyphs, its hiding spots, and itself with its links.
	void DrawEditView() const;
	void DrawSpotMarks() const;
	void DrawWithNeighbours() const;
	void ShiftCornerHeight(int corner, int amount);
	bool OwnsPoint(const Vector& point) const;
	float HeightDifferenceTo(const CNavArea* area) const;
	bool IsSamePlaneAs(const CNavArea* area) const;
	void FitCornersToGround(int corner, float inset);
	Vector SurfaceNormal() const;
	void RecomputeMidpoint();
	bool IsDegenerate() const { return m_bounds[0].x >= m_bounds[1].x || m_bounds[0].y >= m_bounds[1].y; }
	const Vector& Lo() const { return m_bounds[0]; }
	const Vector& Hi() const { return m_bounds[1]; }
	float Width() const { return m_bounds[1].x - m_bounds[0].x; }
	float Depth() const { return m_bounds[1].y - m_bounds[0].y; }

	// --- danger ---
	void DecayDanger();
	void AddDanger(int team, float amount);
	float DangerOf(int team);

	// --- connections and ladders ---
	void AddConnection(CNavArea* area, int direction);
	void RemoveConnection(CNavArea* area);
	void RemoveLadderSpan(CNavLadderSpan* ladder);
	void ForgetDeleted(CNavArea* area);
	void ForgetDeleted(CNavLadderSpan* ladder);
	void AppendUpLadder(CNavLadderSpan* ladder) { m_ladderSpans[NAV_LADDER_UP].push_back(ladder); }
	void AppendDownLadder(CNavLadderSpan* ladder) { m_ladderSpans[NAV_LADDER_DOWN].push_back(ladder); }
	void FileLadderByHeight(CNavLadderSpan* ladder);
	bool HasConnectionTo(const CNavArea* area, int direction) const;
	bool HasNoTwoWayNeighbour(int direction) const;
	int NeighbourCount(int direction) const { return static_cast<int>(m_adjacent[direction].size()); }
	int ConnectionCount() const;
	CNavArea* NeighbourAt(int direction, int index) const;
	CNavArea* RandomNeighbour(int direction) const;
	const std::vector<CNavLadderSpan*>& LadderSpans(int direction) const { return m_ladderSpans[direction]; }
	const ApproachRecord& ApproachRecordAt(int index) const { return m_approachRecords[index]; }
	int ApproachRecordCount() const { return m_approachRecordCount; }
	EncounterPath* FindEncounterPath(const CNavArea* entry, const CNavArea* exit) const;
	void DiscardApproachAndEncounters();
	void ResetPlayerCounts() { m_occupantCount[0] = m_occupantCount[1] = 0; }
	int GetTeamPlayerCount(int team) const;

	// --- editing ---
	bool SplitAlongLine(bool alongX, float edge, CNavArea** first, CNavArea** second);
	bool AbsorbNeighbour(CNavArea* adjacent);
	void CompleteNodeMerge(CNavArea* other);
	void TakeOverLinks(CNavArea* other);
	bool BridgeTo(CNavArea* other);

	// --- searches ---
	// A new master marker: from the largest value on to 1, never 0.
	static void NextVisitMark();
	static void ResetSearchLists();
	static bool OpenListIsEmpty() { return s_openList == nullptr; }
	static CNavArea* TakeOpenListHead();
	void OpenListInsert();
	void OpenListRaise();
	void OpenListRemove();
	bool IsOnOpenList() const { return m_openMark == s_masterMarker; }
	void MarkVisited() { m_visitMark = s_masterMarker; }
	bool IsVisited() const { return m_visitMark == s_masterMarker; }
	void SetSearchParent(CNavArea* parent, int how)
	{
		m_searchParent = parent;
		m_searchParentHow = how;
	}
	void SetSearchTotalCost(float cost) { m_searchTotalCost = cost; }
	void SetSearchPathCost(float cost) { m_searchPathCost = cost; }
	float GetSearchPathCost() const { return m_searchPathCost; }

	// --- analysis (blocking, spots, approach areas) ---
	void RecheckBlocked();
	void TestFloorBelow(void* ignoreEntity);
	void PlaceHidingSpots();
	bool HasSpotNear(const Vector& position) const;
	void RateSniperSpots();
	void BuildEncounterPaths();
	void AddEncounterPath(CNavArea* from, int entryDir, CNavArea* to, int exitDir);
	void FindApproachAreas();
	bool IsVisibleFrom(const Vector& eye, Vector* visiblePoint = nullptr) const;

	static void RenumberAreas();

	uint32_t m_areaId = 0;
	Vector m_bounds[2];
	Vector m_midpoint;
	uint16_t m_attributeBits = 0;
	uint32_t m_placeIndex = 0;
	bool m_blocked = false;
	float m_northEastZ = 0.0f;
	float m_southWestZ = 0.0f;
	float m_dangerLevel[2] = {};
	float m_dangerUpdateTime[2] = {};
	std::vector<HidingSpot*> m_spotsInArea;
	std::vector<EncounterPath*> m_encounterPaths;
	ApproachRecord m_approachRecords[kMaxApproachRecords];
	uint8_t m_approachRecordCount = 0;
	float m_firstArrivalTime[2] = {};
	uint8_t m_occupantCount[2] = {};
	uint32_t m_visitMark = 0;
	CNavArea* m_searchParent = nullptr;
	int32_t m_searchParentHow = 0;
	float m_searchTotalCost = 0.0f;
	float m_searchPathCost = 0.0f;
	CNavArea* m_openNext = nullptr;
	CNavArea* m_openPrev = nullptr;
	uint32_t m_openMark = 0;
	std::vector<CNavArea*> m_adjacent[4];
	std::vector<CNavLadderSpan*> m_ladderSpans[2];
	CNavNode* m_cornerNodes[4] = {};
	std::vector<CNavArea*> m_overlappingAreas;
	CNavArea* m_hashPrev = nullptr;
	CNavArea* m_hashNext = nullptr;
	std::unique_ptr<NavStoredLinks> m_storedLinks; // between Load and PostLoad

	static uint32_t s_nextAreaId;
	static uint32_t s_masterMarker;
	static CNavArea* s_openList;
	static bool s_meshBeingReset;

private:
	void ResetAreaState();
	void CompleteSplitHalf(CNavArea* half, int ignoreEdge);
};

// Every area in creation or file order; it owns them.
std::vector<CNavArea*>& AllNavAreas();
// Removes an area from the global list (not deleting it).
void RemoveFromAllNavAreas(CNavArea* area);

// Height over a rectangle from its north-west (lo.z), north-east, south-east (hi.z) and south-west heights.
float RectHeightAt(const Vector& lo, const Vector& hi, float northEastZ, float southWestZ, float x, float y);
// Ground height along a line from to towards from, probing every 25 units.
float GroundHeightAlongLine(const Vector& from, const Vector& to);
float StepGroundHeight(const Vector& position, const Vector& first, const Vector& second);

// Best-first search over the areas from start towards goal. cost (area, from area or none, ladder used or none)
// gives the cost of reaching the area, or less than 0 where it may not be entered. The goal position, when
// given, stands for the goal area's centre in the remaining-distance estimate; with no goal area the search
// runs until every reachable area is taken. closest, when given, receives the area taken whose centre came
// nearest the goal position. True when the goal area is reached; its route follows the search parents back.
template <typename CostFunction>
bool NavAreaSearch(CNavArea* start, CNavArea* goal, const Vector* goalPosition, CostFunction& cost,
				   CNavArea** closest)
{
	if (closest)
		*closest = nullptr;
	if (!start || (!goal && !goalPosition))
		return false;
	const Vector target = goalPosition ? *goalPosition : goal->m_midpoint;
	CNavArea::ResetSearchLists();
	start->SetSearchParent(nullptr, 7);
	if (start == goal)
	{
		if (closest)
			*closest = start;
		return true;
	}
	start->SetSearchTotalCost(start->m_midpoint.DistTo(target));
	if (cost(start, nullptr, nullptr) < 0.0f)
		return false;
	start->SetSearchPathCost(0.0f);
	start->OpenListInsert();
	float closestDistance = 0.0f;
	while (!CNavArea::OpenListIsEmpty())
	{
		CNavArea* area = CNavArea::TakeOpenListHead();
		if (area->m_blocked)
			continue;
		if (closest)
		{
			const float distance = area->m_midpoint.DistTo(target);
			if (!*closest || distance < closestDistance)
			{
				*closest = area;
				closestDistance = distance;
			}
		}
		if (area == goal)
			return true;
		auto offer = [&](CNavArea* next, int how, const CNavLadderSpan* ladder)
		{
			if (!next || next == area || next->m_blocked)
				return;
			const float reached = cost(next, area, ladder);
			if (reached < 0.0f)
				return;
			if ((next->IsOnOpenList() || next->IsVisited()) && next->GetSearchPathCost() <= reached)
				return;
			next->SetSearchPathCost(reached);
			next->SetSearchTotalCost(reached + next->m_midpoint.DistTo(target));
			next->SetSearchParent(area, how);
			if (next->IsOnOpenList())
				next->OpenListRaise();
			else
				next->OpenListInsert();
		};
		for (int d = 0; d < NAV_DIRECTIONS; ++d)
			for (CNavArea* next : area->m_adjacent[d])
				offer(next, d, nullptr);
		for (const CNavLadderSpan* ladder : area->LadderSpans(NAV_LADDER_UP))
		{
			if (!ladder)
				continue;
			offer(ladder->m_aheadTopArea, 4, ladder);
			offer(ladder->m_leftTopArea, 4, ladder);
			offer(ladder->m_rightTopArea, 4, ladder);
		}
		for (const CNavLadderSpan* ladder : area->LadderSpans(NAV_LADDER_DOWN))
			if (ladder)
				offer(ladder->m_footArea, 5, ladder);
		area->MarkVisited();
	}
	return false;
}

template <typename CostFunction>
bool NavAreaSearch(CNavArea* start, CNavArea* goal, CostFunction& cost)
{
	return NavAreaSearch(start, goal, nullptr, cost, nullptr);
}

// Generation node: one sampled walkable point.
class CNavNode
{
public:
	CNavNode(const Vector& position, const Vector& normal, CNavNode* reachedFrom);
	bool ClosesCell() const;
	CNavNode* Neighbour(int direction) const { return m_link[direction]; }

	Vector m_position;
	Vector m_groundNormal;
	CNavNode* m_link[4] = {};
	uint32_t m_number = 0;
	uint8_t m_attributes = 0;
	CNavNode* m_nextNode = nullptr;
	uint8_t m_sampledDirs = 0;
	CNavNode* m_reachedFrom = nullptr;
	bool m_covered = false;
	CNavArea* m_builtArea = nullptr;

	static CNavNode* s_list;
	static uint32_t s_count;
	static uint32_t s_nextNumber;
	static CNavNode* FindNear(const Vector& position);
	static void DeleteAll();
};
