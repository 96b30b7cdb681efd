/*
 * Implements the walkable rectangles of the navigation mesh, with the ladder and hiding-spot
 * bookkeeping around them and the grid nodes they are built from. Nodes link into a grid, an area
 * takes its corners from four of them and marks the ones it covers, and directed connections then
 * join areas into a graph. Path searches keep their state inside the areas: shared static markers
 * tell which marks are current, and a static list threaded through the areas holds the open set.
 * Because of that shared state, two searches cannot be interleaved. Ground probes depend on the
 * global mesh instance.
 */
#include "server/nav_mesh/nav_area.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/nav_mesh/nav_mesh.h"

// Ids start at 1. ResetAreaState draws from this counter and RenumberAreas rewinds it.
uint32_t CNavArea::s_nextAreaId = 1;
uint32_t CNavArea::s_masterMarker = 1;
CNavArea* CNavArea::s_openList = nullptr;
// While this is set, area destructors skip unlinking themselves from other areas, ladders and the
// mesh index.
bool CNavArea::s_meshBeingReset = false;
uint32_t HidingSpot::s_nextSpotId = 1;
uint32_t CNavLadderSpan::s_nextLadderId = 1;

// The list is a function-local static, so it is built on first use and can be reached during
// static initialisation. Area constructors do not add to it and the destructor does not remove
// from it; whoever creates or deletes an area keeps it in step.
std::vector<CNavArea*>& AllNavAreas()
{
	static std::vector<CNavArea*> areas;
	return areas;
}

void RemoveFromAllNavAreas(CNavArea* area)
{
	std::vector<CNavArea*>& areas = AllNavAreas();
	areas.erase(std::remove(areas.begin(), areas.end(), area), areas.end());
}

std::vector<HidingSpot*>& AllHidingSpots()
{
	static std::vector<HidingSpot*> spots;
	return spots;
}

// Each spot registers itself and its destructor takes it out again, so deleting spots while
// iterating AllHidingSpots() invalidates the iteration.
HidingSpot::HidingSpot() : m_spotId(s_nextSpotId++) { AllHidingSpots().push_back(this); }

HidingSpot::~HidingSpot()
{
	std::vector<HidingSpot*>& spots = AllHidingSpots();
	spots.erase(std::remove(spots.begin(), spots.end(), this), spots.end());
}

HidingSpot* FindHidingSpotById(uint32_t id)
{
	for (HidingSpot* spot : AllHidingSpots())
		if (spot->m_spotId == id)
			return spot;
	return nullptr;
}

int ReverseDirection(int direction)
{
	switch (direction)
	{
	case NAV_NORTH:
		return NAV_SOUTH;
	case NAV_EAST:
		return NAV_WEST;
	case NAV_WEST:
		return NAV_EAST;
	// South lands here, and so does any value outside the four directions.
	default:
		return NAV_NORTH;
	}
}

// North is towards smaller y and east towards larger x, which makes m_bounds[0] the north-west
// corner and m_bounds[1] the south-east one. An unknown direction leaves the point where it is.
void MovePointInDirection(int direction, float distance, Vector* point)
{
	switch (direction)
	{
	case NAV_NORTH:
		point->y -= distance;
		break;
	case NAV_EAST:
		point->x += distance;
		break;
	case NAV_SOUTH:
		point->y += distance;
		break;
	case NAV_WEST:
		point->x -= distance;
		break;
	default:
		break;
	}
}

Vector DirectionVector(int direction)
{
	Vector v(0, 0, 0);
	MovePointInDirection(direction, 1.0f, &v);
	return v;
}

// Rounds to the nearest multiple of the generation step. The integer cast truncates towards zero,
// so half a step is first added away from zero: 1.6 steps becomes 2.1 and ends at 2, and -1.6 ends
// at -2.
float SnapToGrid(float value)
{
	const float half = kNavGenerationStep / 2.0f;
	const float shifted = value >= 0.0f ? value + half : value - half;
	// Converting a float outside the int range is undefined, so NaN, infinity and huge values are
	// returned unsnapped.
	if (!std::isfinite(shifted) || std::fabs(shifted) > 2.0e9f)
		return value;
	const int cell = static_cast<int>(shifted) / static_cast<int>(kNavGenerationStep);
	return static_cast<float>(cell) * kNavGenerationStep;
}

// --- construction -------------------------------------------------------------------------------

CNavArea::CNavArea() { InitCommon(); }

CNavArea::CNavArea(const Vector& corner, const Vector& otherCorner)
{
	InitCommon();
	// Any two opposite corners will do, as x and y are sorted into low and high here.
	m_bounds[0] = Vector(std::min(corner.x, otherCorner.x), std::min(corner.y, otherCorner.y), corner.z);
	m_bounds[1] = Vector(std::max(corner.x, otherCorner.x), std::max(corner.y, otherCorner.y), corner.z);
	m_northEastZ = corner.z;
	m_southWestZ = otherCorner.z;
	RecomputeMidpoint();
}

CNavArea::CNavArea(const Vector& nwCorner, const Vector& neCorner, const Vector& seCorner, const Vector& swCorner)
{
	InitCommon();
	m_bounds[0] = nwCorner;
	m_bounds[1] = seCorner;
	m_northEastZ = neCorner.z;
	m_southWestZ = swCorner.z;
	RecomputeMidpoint();
}

CNavArea::CNavArea(CNavNode* nwNode, CNavNode* neNode, CNavNode* seNode, CNavNode* swNode)
	: CNavArea(nwNode->m_position, neNode->m_position, seNode->m_position, swNode->m_position)
{
	// The corner nodes must be stored before ClaimCoveredNodes, which reads them to find its rows.
	m_cornerNodes[NAV_CORNER_NW] = nwNode;
	m_cornerNodes[NAV_CORNER_NE] = neNode;
	m_cornerNodes[NAV_CORNER_SE] = seNode;
	m_cornerNodes[NAV_CORNER_SW] = swNode;
	ClaimCoveredNodes(this);
}

void CNavArea::InitCommon()
{
	for (auto& list : m_adjacent)
		list.clear();
	for (auto& list : m_ladderSpans)
		list.clear();
	ResetAreaState();
}

// Every call takes a fresh id, so running this on a live area also changes its identity.
void CNavArea::ResetAreaState()
{
	m_visitMark = 0;
	m_openMark = 0;
	m_searchParent = nullptr;
	m_searchParentHow = 0;
	m_attributeBits = 0;
	m_blocked = false;
	for (int team = 0; team < 2; ++team)
	{
		m_dangerLevel[team] = 0.0f;
		m_dangerUpdateTime[team] = 0.0f;
		m_firstArrivalTime[team] = 0.0f;
		m_occupantCount[team] = 0;
	}
	m_approachRecordCount = 0;
	m_hashPrev = m_hashNext = nullptr;
	m_placeIndex = NavMeshInstance ? NavMeshInstance->GetEditPlace() : 0;
	m_areaId = s_nextAreaId++;
}

CNavArea::~CNavArea()
{
	// Other areas and ladders hold raw pointers to this one, so each is told to drop them. During
	// a full reset that is skipped, since those objects are going away too and may already be
	// freed.
	if (!s_meshBeingReset)
	{
		for (CNavArea* other : AllNavAreas())
			if (other != this)
				other->ForgetDeleted(this);
		if (NavMeshInstance)
		{
			for (CNavLadderSpan* ladder : NavMeshInstance->Ladders())
				ladder->OnAreaDestroyed(this);
			NavMeshInstance->UnindexArea(this);
		}
	}
	// Encounter paths are owned by the area, unlike the hiding spots below.
	for (EncounterPath* path : m_encounterPaths)
		delete path;
	m_encounterPaths.clear();
	// The spots stay in the global list; they are the mesh's to delete.
	for (HidingSpot* spot : m_spotsInArea)
		if (spot->m_spotArea == this)
			spot->m_spotArea = nullptr;
}

// Leaving out the last row and column lets neighbouring areas share border nodes without both
// claiming them: corners spanning 3 by 3 nodes claim 4. Both row pointers move south together, and
// a missing link ends the walk early.
void CNavArea::ClaimCoveredNodes(CNavArea* area)
{
	// The corner nodes bound the area: its nodes are the rows from the north-west one
	// down to (not including) the south-west one, each up to (not including) its east end.
	CNavNode* rowStart = m_cornerNodes[NAV_CORNER_NW];
	CNavNode* rowEnd = m_cornerNodes[NAV_CORNER_NE];
	CNavNode* end = m_cornerNodes[NAV_CORNER_SW];
	while (rowStart && rowEnd && rowStart != end)
	{
		for (CNavNode* node = rowStart; node && node != rowEnd; node = node->Neighbour(NAV_EAST))
			node->m_builtArea = area;
		rowStart = rowStart->Neighbour(NAV_SOUTH);
		rowEnd = rowEnd->Neighbour(NAV_SOUTH);
	}
}

// --- geometry -----------------------------------------------------------------------------------

void CNavArea::RecomputeMidpoint()
{
	m_midpoint = Vector((m_bounds[0].x + m_bounds[1].x) / 2.0f, (m_bounds[0].y + m_bounds[1].y) / 2.0f,
						(m_bounds[0].z + m_bounds[1].z) / 2.0f);
}

// Accepts sides up to about three to one either way: 300 by 100 gives 3.0 and passes, 310 by 100
// gives 3.1 and fails.
bool CNavArea::HasSquarishShape() const
{
	const float ratio = Width() / Depth();
	return ratio >= 0.33222592f && ratio <= 3.01f;
}

// Edges count as inside, so a point on a shared border is contained by both areas.
bool CNavArea::ContainsPoint2D(const Vector& p) const
{
	return p.x >= m_bounds[0].x && p.x <= m_bounds[1].x && p.y >= m_bounds[0].y && p.y <= m_bounds[1].y;
}

// The comparison is strict, so areas that merely touch along an edge do not overlap.
bool CNavArea::OverlapsInX(const CNavArea* a) const
{
	return a->m_bounds[0].x < m_bounds[1].x && a->m_bounds[1].x > m_bounds[0].x;
}

bool CNavArea::OverlapsInY(const CNavArea* a) const
{
	return a->m_bounds[0].y < m_bounds[1].y && a->m_bounds[1].y > m_bounds[0].y;
}

bool CNavArea::OverlapsArea(const CNavArea* a) const { return OverlapsInX(a) && OverlapsInY(a); }

// Blends the four corner heights bilinearly: first along the north and south edges by x, then
// between those by y. With corners NW 0, NE 10, SW 20 and SE 30, the centre gives 5 on the north
// edge, 25 on the south, and so 15. Points outside are clamped to the nearest edge.
float RectHeightAt(const Vector& lo, const Vector& hi, float northEastZ, float southWestZ, float x, float y)
{
	const float width = hi.x - lo.x;
	const float length = hi.y - lo.y;
	// A rectangle with no width or length would divide by zero below.
	if (width == 0.0f || length == 0.0f)
		return northEastZ;
	const float u = std::min(1.0f, std::max(0.0f, (x - lo.x) / width));
	const float v = std::min(1.0f, std::max(0.0f, (y - lo.y) / length));
	const float north = lo.z + u * (northEastZ - lo.z);
	const float south = southWestZ + u * (hi.z - southWestZ);
	return north + v * (south - north);
}

float CNavArea::HeightAt(float x, float y) const
{
	return RectHeightAt(m_bounds[0], m_bounds[1], m_northEastZ, m_southWestZ, x, y);
}

Vector CNavArea::ClosestPointTo(const Vector& p) const
{
	Vector closest(std::min(m_bounds[1].x, std::max(m_bounds[0].x, p.x)),
				   std::min(m_bounds[1].y, std::max(m_bounds[0].y, p.y)), 0.0f);
	closest.z = HeightAt(closest.x, closest.y);
	return closest;
}

// Splits the plane into nine regions around the rectangle. Off a corner the full 3D distance to
// that corner is used; off an edge just the horizontal gap counts, so a point 10 units west gives
// 100 whatever its height; over the area the vertical gap to the surface is used.
float CNavArea::DistanceSquaredTo(const Vector& p) const
{
	const Vector& lo = m_bounds[0];
	const Vector& hi = m_bounds[1];
	if (p.x < lo.x)
	{
		if (p.y < lo.y)
			return p.DistToSqr(lo);
		if (p.y > hi.y)
			return p.DistToSqr(Vector(lo.x, hi.y, m_southWestZ));
		return (lo.x - p.x) * (lo.x - p.x);
	}
	if (p.x > hi.x)
	{
		if (p.y < lo.y)
			return p.DistToSqr(Vector(hi.x, lo.y, m_northEastZ));
		if (p.y > hi.y)
			return p.DistToSqr(hi);
		return (p.x - hi.x) * (p.x - hi.x);
	}
	if (p.y < lo.y)
		return (lo.y - p.y) * (lo.y - p.y);
	if (p.y > hi.y)
		return (p.y - hi.y) * (p.y - hi.y);
	const float dz = HeightAt(p.x, p.y) - p.z;
	return dz * dz;
}

// Finds the middle and half length of the border shared with a neighbour, measured on this area's
// edge; z is left at 0 for the caller to fill. If this area spans x 0 to 100 and its southern
// neighbour 50 to 200, the centre is x 75 and the half width 25.
void CNavArea::SharedEdge(const CNavArea* n, int direction, Vector* center, float* halfWidth) const
{
	const int axis = (direction == NAV_NORTH || direction == NAV_SOUTH) ? 0 : 1;
	float start = std::max(m_bounds[0][axis], n->m_bounds[0][axis]);
	// The clamps matter when the two do not overlap on this axis: a neighbour at 150 to 200 beside
	// an area at 0 to 100 yields a zero-width edge at 100 rather than a negative one.
	start = std::min(start, m_bounds[1][axis]);
	float end = std::min(m_bounds[1][axis], n->m_bounds[1][axis]);
	end = std::max(end, m_bounds[0][axis]);
	Vector c(0, 0, 0);
	c[axis] = (start + end) / 2.0f;
	switch (direction)
	{
	case NAV_NORTH:
		c.y = m_bounds[0].y;
		break;
	case NAV_SOUTH:
		c.y = m_bounds[1].y;
		break;
	case NAV_EAST:
		c.x = m_bounds[1].x;
		break;
	default:
		c.x = m_bounds[0].x;
		break;
	}
	if (center)
		*center = c;
	if (halfWidth)
		*halfWidth = (end - start) / 2.0f;
}

int CNavArea::SideOfPoint(const Vector& p) const
{
	if (p.x >= m_bounds[0].x && p.x <= m_bounds[1].x)
	{
		if (p.y < m_bounds[0].y)
			return NAV_NORTH;
		if (p.y > m_bounds[1].y)
			return NAV_SOUTH;
	}
	if (p.y >= m_bounds[0].y && p.y <= m_bounds[1].y)
	{
		if (p.x < m_bounds[0].x)
			return NAV_WEST;
		if (p.x > m_bounds[1].x)
			return NAV_EAST;
	}
	// Points diagonal to the area, and points inside it, are decided by the larger offset from the
	// midpoint; a tie goes to north or south.
	const Vector d = p - m_midpoint;
	if (std::fabs(d.x) > std::fabs(d.y))
		return d.x > 0.0f ? NAV_EAST : NAV_WEST;
	return d.y > 0.0f ? NAV_SOUTH : NAV_NORTH;
}

Vector CNavArea::CornerPosition(int corner) const
{
	switch (corner)
	{
	case NAV_CORNER_NE:
		return Vector(m_bounds[1].x, m_bounds[0].y, m_northEastZ);
	case NAV_CORNER_SE:
		return m_bounds[1];
	case NAV_CORNER_SW:
		return Vector(m_bounds[0].x, m_bounds[1].y, m_southWestZ);
	default:
		return m_bounds[0];
	}
}

// Picks a point a little inside the corner, trying smaller or centred offsets when the area is too
// narrow. In an area 10 wide and 100 deep, both 12.5 wide offsets fall outside, so the third, 5 by
// 12.5, is taken. The z is the corner's own, not the surface height at the new point.
Vector CNavArea::CornerHotspot(int corner) const
{
	float sx = 1.0f, sy = 1.0f;
	switch (corner)
	{
	case NAV_CORNER_NE:
		sx = -1.0f;
		break;
	case NAV_CORNER_SE:
		sx = -1.0f;
		sy = -1.0f;
		break;
	case NAV_CORNER_SW:
		sy = -1.0f;
		break;
	default:
		break;
	}
	const Vector c = CornerPosition(corner);
	const float halfWidth = Width() / 2.0f;
	const float halfLength = Depth() / 2.0f;
	const float offsets[5][2] = {
		{12.5f, 12.5f}, {12.5f, halfLength}, {halfWidth, 12.5f}, {halfWidth, halfLength}, {1.0f, 1.0f}};
	// Order is preference: the first candidate inside the area wins.
	for (const auto& offset : offsets)
	{
		const Vector candidate(c.x + sx * offset[0], c.y + sy * offset[1], c.z);
		if (ContainsPoint2D(candidate))
			return candidate;
	}
	return c;
}

void CNavArea::ShiftCornerHeight(int corner, int amount)
{
	switch (corner)
	{
	case NAV_CORNER_NW:
		m_bounds[0].z += amount;
		break;
	case NAV_CORNER_NE:
		m_northEastZ += amount;
		break;
	case NAV_CORNER_SE:
		m_bounds[1].z += amount;
		break;
	case NAV_CORNER_SW:
		m_southWestZ += amount;
		break;
	case NAV_CORNERS:
		m_bounds[0].z += amount;
		m_northEastZ += amount;
		m_bounds[1].z += amount;
		m_southWestZ += amount;
		break;
	default:
		break;
	}
	// The midpoint's z comes from the corner heights, and FileLadderByHeight and others read the
	// stored copy.
	RecomputeMidpoint();
}

// Decides whether this is the highest overlapping surface at or below the point. With floors at 0
// and 100, a point at z 120 belongs to the upper area and one at z 50 to the lower. Areas at
// exactly equal height both own it.
bool CNavArea::OwnsPoint(const Vector& p) const
{
	if (!ContainsPoint2D(p))
		return false;
	const float own = HeightAt(p.x, p.y);
	if (own > p.z)
		return false;
	for (const CNavArea* other : m_overlappingAreas)
	{
		if (other == this || !other->ContainsPoint2D(p))
			continue;
		const float theirs = other->HeightAt(p.x, p.y);
		if (theirs <= p.z && theirs > own)
			return false;
	}
	return true;
}

// Positive when the other area is higher than this one.
float CNavArea::HeightDifferenceTo(const CNavArea* area) const
{
	return area->HeightAt(area->m_midpoint) - HeightAt(m_midpoint);
}

// Built from the north and west edges, so the south-east corner's height has no influence. East
// cross south gives a z of width times depth, which points the normal up. An area without extent
// returns a zero vector.
Vector CNavArea::SurfaceNormal() const
{
	const Vector u(Width(), 0.0f, m_northEastZ - m_bounds[0].z);
	const Vector v(0.0f, Depth(), m_southWestZ - m_bounds[0].z);
	Vector normal = u.Cross(v);
	const float length = normal.Length();
	if (length > 0.0f)
		normal = normal / length;
	return normal;
}

bool CNavArea::IsSamePlaneAs(const CNavArea* area) const
{
	extern float NavCoplanarSlopeLimit();
	return SurfaceNormal().Dot(area->SurfaceNormal()) > NavCoplanarSlopeLimit();
}

// Moves one corner, or all of them with NAV_CORNERS, to the ground found by probing from its two
// neighbours. The inset pulls the probe points inwards, away from the area's border.
void CNavArea::FitCornersToGround(int corner, float inset)
{
	// The heights are copied up front, so shifting one corner does not alter the probes of the
	// corners after it.
	Vector corners[4] = {
		Vector(m_bounds[0].x + inset, m_bounds[0].y + inset, m_bounds[0].z),
		Vector(m_bounds[1].x - inset, m_bounds[0].y + inset, m_northEastZ),
		Vector(m_bounds[1].x - inset, m_bounds[1].y - inset, m_bounds[1].z),
		Vector(m_bounds[0].x + inset, m_bounds[1].y - inset, m_southWestZ),
	};
	// Each corner's two neighbours.
	const int neighbours[4][2] = {{NAV_CORNER_NE, NAV_CORNER_SW},
								  {NAV_CORNER_NW, NAV_CORNER_SE},
								  {NAV_CORNER_NE, NAV_CORNER_SW},
								  {NAV_CORNER_NW, NAV_CORNER_SE}};
	const int order[4] = {NAV_CORNER_NW, NAV_CORNER_NE, NAV_CORNER_SW, NAV_CORNER_SE};
	for (int c : order)
	{
		if (corner != NAV_CORNERS && corner != c)
			continue;
		const float ground = StepGroundHeight(corners[c], corners[neighbours[c][0]], corners[neighbours[c][1]]);
		// ShiftCornerHeight takes whole units, so the change is cut towards zero: 12.7 raises by
		// 12 and -3.9 lowers by 3.
		ShiftCornerHeight(c, std::trunc(ground - corners[c].z));
	}
}

void CNavArea::DrawDirectionMarker(int corner) const
{
	extern void EditDrawLine(const Vector& from, const Vector& to, EditPaletteIndex colour);
	Vector base;
	switch (corner)
	{
	case NAV_CORNER_NW:
		base = CornerPosition(NAV_CORNER_NW) + Vector(2, 2, 0);
		break;
	case NAV_CORNER_NE:
		base = CornerPosition(NAV_CORNER_NE) + Vector(-2, 2, 0);
		break;
	case NAV_CORNER_SE:
		base = CornerPosition(NAV_CORNER_SE) + Vector(-2, -2, 0);
		break;
	case NAV_CORNER_SW:
		base = CornerPosition(NAV_CORNER_SW) + Vector(2, -2, 0);
		break;
	default:
		return;
	}
	EditDrawLine(base, base + Vector(0, 0, 10), 8);
}

// --- danger -------------------------------------------------------------------------------------

void CNavArea::DecayDanger()
{
	const float now = Now();
	for (int team = 0; team < 2; ++team)
	{
		// The rate is 1/120, so a level of 1 fades to nothing in 120 units of Now(), and 0.5 in
		// 60.
		m_dangerLevel[team] -= (now - m_dangerUpdateTime[team]) * 0.008333334f;
		if (m_dangerLevel[team] < 0.0f)
			m_dangerLevel[team] = 0.0f;
		m_dangerUpdateTime[team] = now;
	}
}

// Decay runs first so that the time already passed is charged to the old level and not to the new
// amount. Teams map to slots by parity: 2 uses slot 0 and 3 uses slot 1.
void CNavArea::AddDanger(int team, float amount)
{
	DecayDanger();
	m_dangerLevel[team % 2] += amount;
	m_dangerUpdateTime[team % 2] = Now();
}

// Not const, because reading brings the stored levels up to date.
float CNavArea::DangerOf(int team)
{
	DecayDanger();
	return m_dangerLevel[team % 2];
}

// --- connections --------------------------------------------------------------------------------

void CNavArea::AddConnection(CNavArea* area, int direction)
{
	if (!area || area == this || direction < 0 || direction >= NAV_DIRECTIONS)
		return;
	std::vector<CNavArea*>& list = m_adjacent[direction];
	if (std::find(list.begin(), list.end(), area) == list.end())
		list.push_back(area);
}

// Clears the area from all four directions, since nothing stops it being linked in more than one.
void CNavArea::RemoveConnection(CNavArea* area)
{
	for (auto& list : m_adjacent)
		list.erase(std::remove(list.begin(), list.end(), area), list.end());
}

void CNavArea::RemoveLadderSpan(CNavLadderSpan* ladder)
{
	for (auto& list : m_ladderSpans)
		list.erase(std::remove(list.begin(), list.end(), ladder), list.end());
}

void CNavArea::ForgetDeleted(CNavArea* area)
{
	RemoveConnection(area);
	m_overlappingAreas.erase(std::remove(m_overlappingAreas.begin(), m_overlappingAreas.end(), area),
							 m_overlappingAreas.end());
}

void CNavArea::ForgetDeleted(CNavLadderSpan* ladder) { RemoveLadderSpan(ladder); }

void CNavArea::FileLadderByHeight(CNavLadderSpan* ladder)
{
	// Removing first keeps the ladder in a single list, and makes repeated filing harmless.
	RemoveLadderSpan(ladder);
	const float middle = (ladder->m_topPoint.z + ladder->m_bottomPoint.z) / 2.0f;
	// An area above the ladder's middle leads down it. For a ladder from 0 to 100, an area at 96
	// files it as down and one at 0 as up; exactly 50 counts as up.
	if (m_midpoint.z > middle)
		AppendDownLadder(ladder);
	else
		AppendUpLadder(ladder);
}

// A specific direction looks at that side's links alone, while NAV_DIRECTIONS means any way at
// all, ladders included. An area counts as connected to itself whatever the direction.
bool CNavArea::HasConnectionTo(const CNavArea* area, int direction) const
{
	if (area == this)
		return true;
	// A link to nothing (from a damaged file) connects to no area.
	if (!area)
		return false;
	if (direction >= 0 && direction < NAV_DIRECTIONS)
	{
		const auto& list = m_adjacent[direction];
		return std::find(list.begin(), list.end(), area) != list.end();
	}
	if (direction != NAV_DIRECTIONS)
		return false;
	for (const auto& list : m_adjacent)
		if (std::find(list.begin(), list.end(), area) != list.end())
			return true;
	// Ladders going up lead to one of the four areas at the top, ladders going down to the area at
	// the foot.
	for (const CNavLadderSpan* ladder : m_ladderSpans[NAV_LADDER_UP])
		if (ladder && (ladder->m_aheadTopArea == area || ladder->m_leftTopArea == area ||
					   ladder->m_rightTopArea == area || ladder->m_behindTopArea == area))
			return true;
	for (const CNavLadderSpan* ladder : m_ladderSpans[NAV_LADDER_DOWN])
		if (ladder && ladder->m_footArea == area)
			return true;
	return false;
}

// True also when there are no neighbours on that side. The direction indexes the array unchecked,
// so it must be one of the four.
bool CNavArea::HasNoTwoWayNeighbour(int direction) const
{
	for (const CNavArea* other : m_adjacent[direction])
		if (other && other->HasConnectionTo(this, ReverseDirection(direction)))
			return false;
	return true;
}

int CNavArea::ConnectionCount() const
{
	int count = 0;
	for (const auto& list : m_adjacent)
		count += static_cast<int>(list.size());
	return count;
}

CNavArea* CNavArea::NeighbourAt(int direction, int index) const
{
	if (direction < 0 || direction >= NAV_DIRECTIONS || index < 0 || index >= NeighbourCount(direction))
		return nullptr;
	return m_adjacent[direction][static_cast<size_t>(index)];
}

// Needs a valid direction, as only an empty list is handled here.
CNavArea* CNavArea::RandomNeighbour(int direction) const
{
	const int count = NeighbourCount(direction);
	if (count == 0)
		return nullptr;
	return m_adjacent[direction][static_cast<size_t>(EngineRandomInt(0, count - 1))];
}

EncounterPath* CNavArea::FindEncounterPath(const CNavArea* entry, const CNavArea* exit) const
{
	if (!entry || !exit)
		return nullptr;
	for (EncounterPath* path : m_encounterPaths)
		if (path->entryArea == entry && path->exitArea == exit)
			return path;
	return nullptr;
}

void CNavArea::DiscardApproachAndEncounters()
{
	m_approachRecordCount = 0;
	for (EncounterPath* path : m_encounterPaths)
		delete path;
	// Emptying the list keeps the destructor from deleting the same paths again.
	m_encounterPaths.clear();
}

// Team 0 asks for both teams together; other numbers pick a slot by parity, so 2 reads slot 0.
int CNavArea::GetTeamPlayerCount(int team) const
{
	if (team == 0)
		return m_occupantCount[0] + m_occupantCount[1];
	return m_occupantCount[team % 2];
}

// --- searches -----------------------------------------------------------------------------------

void CNavArea::NextVisitMark()
{
	++s_masterMarker;
	if (s_masterMarker == 0)
		s_masterMarker = 1;
}

// Drops the open list without unlinking its members. Their old links remain until OpenListInsert
// overwrites them.
void CNavArea::ResetSearchLists()
{
	NextVisitMark();
	s_openList = nullptr;
}

// The list is sorted by cost, so the head is the cheapest area. Returns null when the search has
// run out.
CNavArea* CNavArea::TakeOpenListHead()
{
	CNavArea* head = s_openList;
	if (head)
		head->OpenListRemove();
	return head;
}

// Keeps the list in ascending m_searchTotalCost, which must be set before the call. The area must
// not be listed already, as its links are overwritten.
void CNavArea::OpenListInsert()
{
	m_openMark = s_masterMarker;
	m_openPrev = m_openNext = nullptr;
	if (!s_openList)
	{
		s_openList = this;
		return;
	}
	CNavArea* last = nullptr;
	for (CNavArea* area = s_openList; area; area = area->m_openNext)
	{
		// Strictly greater puts equal costs in order of arrival: a 7 inserted into 5, 7, 9 goes
		// just before the 9.
		if (area->m_searchTotalCost > m_searchTotalCost)
		{
			m_openNext = area;
			m_openPrev = area->m_openPrev;
			if (area->m_openPrev)
				area->m_openPrev->m_openNext = this;
			else
				s_openList = this;
			area->m_openPrev = this;
			return;
		}
		last = area;
	}
	last->m_openNext = this;
	m_openPrev = last;
}

// Call after lowering the cost of a listed area. It moves towards the head by swapping with each
// dearer predecessor; a raised cost is not handled, as nothing moves towards the tail.
void CNavArea::OpenListRaise()
{
	while (m_openPrev && m_searchTotalCost < m_openPrev->m_searchTotalCost)
	{
		CNavArea* prev = m_openPrev;
		// Swap this with its predecessor.
		CNavArea* before = prev->m_openPrev;
		prev->m_openNext = m_openNext;
		if (m_openNext)
			m_openNext->m_openPrev = prev;
		prev->m_openPrev = this;
		m_openNext = prev;
		m_openPrev = before;
		if (before)
			before->m_openNext = this;
		else
			s_openList = this;
	}
}

void CNavArea::OpenListRemove()
{
	if (m_openPrev)
		m_openPrev->m_openNext = m_openNext;
	else if (s_openList == this)
		s_openList = m_openNext;
	if (m_openNext)
		m_openNext->m_openPrev = m_openPrev;
	m_openPrev = m_openNext = nullptr;
	m_openMark = 0;
}

// Gives listed areas consecutive ids from 1. Each is unindexed while it still has its old id and
// indexed again under the new one; the counter ends one past the last id given.
void CNavArea::RenumberAreas()
{
	s_nextAreaId = 1;
	for (CNavArea* area : AllNavAreas())
	{
		if (NavMeshInstance)
			NavMeshInstance->UnindexArea(area);
		area->m_areaId = s_nextAreaId++;
		if (NavMeshInstance)
			NavMeshInstance->IndexArea(area);
	}
}

// --- ground probes ------------------------------------------------------------------------------

float GroundHeightAlongLine(const Vector& from, const Vector& to)
{
	const Vector delta = from - to;
	Vector step(0, 0, 0);
	if (std::fabs(delta.x) > std::fabs(delta.y))
		step.x = delta.x > 0.0f ? kNavGenerationStep : -kNavGenerationStep;
	else
		step.y = delta.y > 0.0f ? kNavGenerationStep : -kNavGenerationStep;
	Vector position = to;
	float height = to.z;
	const CNavMesh* mesh = NavMeshInstance;
	// A bounded walk: a line longer than the world never finishes otherwise.
	for (int steps = 0; steps < 4096 && (position - from).Length2D() > kNavGenerationStep; ++steps)
	{
		position += step;
		// Each probe starts 18 above the last height, so the walk can climb gradually. When no
		// ground is found the last height is carried on.
		Vector probe(position.x, position.y, height + 18.0f);
		float ground;
		if (mesh && mesh->FindGroundHeight(probe, &ground))
			height = ground;
		else
			height = probe.z - 18.0f;
	}
	// The loop stops within a step of the target, so the exact position is probed separately.
	const Vector last(from.x, from.y, height + 18.0f);
	float ground;
	if (mesh && mesh->FindGroundHeight(last, &ground))
		return ground;
	return last.z - 18.0f;
}

// Walks in from both neighbours. If the results differ by more than 18, the one closer to the
// corner's present height wins: at z 100, results of 60 and 96 give 96. Otherwise the first is
// used.
float StepGroundHeight(const Vector& position, const Vector& first, const Vector& second)
{
	const float h1 = GroundHeightAlongLine(position, first);
	const float h2 = GroundHeightAlongLine(position, second);
	if (std::fabs(h1 - h2) > 18.0f)
		return std::fabs(h2 - position.z) < std::fabs(h1 - position.z) ? h2 : h1;
	return h1;
}

// --- generation nodes ---------------------------------------------------------------------------

CNavNode* CNavNode::s_list = nullptr;
uint32_t CNavNode::s_count = 0;
uint32_t CNavNode::s_nextNumber = 1;

// New nodes go to the front of the global list, so walks over it meet the newest first.
CNavNode::CNavNode(const Vector& position, const Vector& normal, CNavNode* reachedFrom)
	: m_position(position), m_groundNormal(normal), m_number(s_nextNumber++), m_nextNode(s_list),
	  m_reachedFrom(reachedFrom)
{
	s_list = this;
	++s_count;
}

// Tests whether this node is the north-west corner of a complete grid square. All four sides must
// be linked in both directions, so a one-way drop on any side rejects the cell.
bool CNavNode::ClosesCell() const
{
	const CNavNode* south = m_link[NAV_SOUTH];
	const CNavNode* east = m_link[NAV_EAST];
	if (!south || !east || south->m_link[NAV_NORTH] != this || east->m_link[NAV_WEST] != this)
		return false;
	const CNavNode* corner = east->m_link[NAV_SOUTH];
	return corner && corner == south->m_link[NAV_EAST] && corner->m_link[NAV_NORTH] == east &&
		   corner->m_link[NAV_WEST] == south;
}

// Matches within a box of 11.25 on each axis, not by distance. If several nodes qualify, the most
// recently created is returned.
CNavNode* CNavNode::FindNear(const Vector& p)
{
	for (CNavNode* node = s_list; node; node = node->m_nextNode)
		if (std::fabs(node->m_position.x - p.x) < 11.25f && std::fabs(node->m_position.y - p.y) < 11.25f &&
			std::fabs(node->m_position.z - p.z) < 11.25f)
			return node;
	return nullptr;
}

// Invalidates every node pointer, including the corner nodes that areas keep, so ClaimCoveredNodes
// must not run on those areas afterwards.
void CNavNode::DeleteAll()
{
	while (s_list)
	{
		// The link has to be read before the node holding it is deleted.
		CNavNode* next = s_list->m_nextNode;
		delete s_list;
		s_list = next;
	}
	s_count = 0;
	s_nextNumber = 1;
}
