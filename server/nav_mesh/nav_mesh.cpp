/*
 * Keeps the navigation areas in a global list and files each one under two indexes: a grid of
 * square cells for lookups by position, and 256 hash chains for lookups by id. Position queries
 * clamp the point into a cell and test the areas filed there; the nearest-area search falls back
 * to finding the ground and scanning the whole list. Both indexes are worked out from an area's
 * bounds and id, so an area has to be unindexed before either changes and indexed again
 * afterwards. Teardown empties the lists and indexes together and restarts the numbering.
 */
#include "server/nav_mesh/nav_mesh.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/collision.h"
#include "platform/brodel0/profile.h"
#include "server/entity/baseentity.h"
#include "server/entry/util_trace.h"
#include "server/nav_mesh/nav_area.h"

CNavMesh* NavMeshInstance = nullptr;

namespace
{
constexpr unsigned int kGenerationMask = 0x1400B;

bool ClassIs(CBaseEntity* entity, const char* name) { return entity && entity->ClassMatches(name); }
} // namespace

CNavMesh::CNavMesh()
{
	LoadPlaceNames();
	Reset();
}

CNavMesh::~CNavMesh()
{
	DestroyAll();
	m_placeNameTable.clear();
	m_walkableMarks.clear();
	if (NavMeshInstance == this)
		NavMeshInstance = nullptr;
}

HidingSpot* CNavMesh::NewHidingSpot() { return new HidingSpot; }

void CNavMesh::Reset()
{
	DestroyAll();
	m_generating = false;
	m_fillNode = nullptr;
	m_walkableMarks.clear();
	m_nextMarkIndex = 0;
	m_matchesMapBuild = true;
	ResetEditState();
	m_spawnClassName.clear();
}

void CNavMesh::DestroyAll()
{
	CNavArea::s_meshBeingReset = true;
	// The global list is swapped empty before anything is deleted, so the list being walked cannot
	// change while area destructors run.
	std::vector<CNavArea*> areas;
	areas.swap(AllNavAreas());
	for (CNavArea* area : areas)
		delete area;
	CNavArea::s_meshBeingReset = false;
	// The area list is empty by now, so the per-ladder sweep over areas inside this call has
	// nothing to visit.
	DeleteAllLadders();
	DeleteAllHidingSpots();
	CNavNode::DeleteAll();
	m_fillNode = nullptr;
	m_cells.clear();
	m_cellCountX = m_cellCountY = 0;
	std::fill(std::begin(m_idBuckets), std::end(m_idBuckets), nullptr);
	m_indexedAreaCount = 0;
	CNavArea::RenumberAreas();
	RenumberLadders();
	m_loaded = false;
	ForgetEditMarks();
}

// Ids follow list order from 1, whatever they were before: ladders numbered 9 and 4 become 1 and
// 2, and the next new ladder gets 3.
void CNavMesh::RenumberLadders()
{
	CNavLadderSpan::s_nextLadderId = 1;
	for (CNavLadderSpan* ladder : m_allLadders)
		ladder->m_ladderId = CNavLadderSpan::s_nextLadderId++;
}

void CNavMesh::DeleteAllLadders()
{
	for (CNavLadderSpan* ladder : m_allLadders)
	{
		ForgetLadderEverywhere(ladder);
		ForgetEditObject(ladder);
		delete ladder;
	}
	m_allLadders.clear();
}

void CNavMesh::DeleteAllHidingSpots()
{
	// Areas drop their spot pointers first, so none is left pointing at a freed spot.
	for (CNavArea* area : AllNavAreas())
		area->m_spotsInArea.clear();
	HidingSpot::s_nextSpotId = 0;
	// The loop ends only because deleting a spot also takes it out of the global list.
	while (!AllHidingSpots().empty())
		delete AllHidingSpots().back();
}

// Starts with empty cells and does not refile existing areas, so build the grid before indexing.
// The extra cell gives the far edge a place: with 300-unit cells, a span of 600 makes 3 columns
// and a span of 100 makes 1.
void CNavMesh::CreateGrid(float minX, float maxX, float minY, float maxY)
{
	m_cells.clear();
	m_gridOriginX = minX;
	m_gridOriginY = minY;
	m_cellCountX = static_cast<int>((maxX - minX) / m_cellSize) + 1;
	m_cellCountY = static_cast<int>((maxY - minY) / m_cellSize) + 1;
	m_cells.resize(static_cast<size_t>(m_cellCountX) * static_cast<size_t>(m_cellCountY));
}

int CNavMesh::CellX(float x) const
{
	const float cell = (x - m_gridOriginX) / m_cellSize;
	// Written as a negated test so that NaN also lands in cell 0. Both clamps come before the
	// cast, because converting an out-of-range float to int is undefined. With the origin at 0, x
	// = 650 gives cell 2 and x = -5000 gives cell 0.
	if (!(cell > 0.0f))
		return 0;
	if (cell >= static_cast<float>(m_cellCountX - 1))
		return m_cellCountX - 1;
	return static_cast<int>(cell);
}

int CNavMesh::CellY(float y) const
{
	const float cell = (y - m_gridOriginY) / m_cellSize;
	if (!(cell > 0.0f))
		return 0;
	if (cell >= static_cast<float>(m_cellCountY - 1))
		return m_cellCountY - 1;
	return static_cast<int>(cell);
}

void CNavMesh::CellRange(const CNavArea* area, int* x0, int* y0, int* x1, int* y1) const
{
	*x0 = CellX(area->Lo().x);
	*y0 = CellY(area->Lo().y);
	*x1 = CellX(area->Hi().x);
	*y1 = CellY(area->Hi().y);
}

// Files the area in every cell its bounds touch, then pushes it on the front of its id's chain.
// Ids 5 and 261 share bucket 5. Indexing an area twice would duplicate its cell entries and
// corrupt the chain.
int CNavMesh::IndexArea(CNavArea* area)
{
	if (HasGrid())
	{
		int x0, y0, x1, y1;
		CellRange(area, &x0, &y0, &x1, &y1);
		for (int y = y0; y <= y1; ++y)
			for (int x = x0; x <= x1; ++x)
				m_cells[static_cast<size_t>(x + y * m_cellCountX)].push_back(area);
	}
	CNavArea*& head = m_idBuckets[area->m_areaId & 0xff];
	area->m_hashPrev = nullptr;
	area->m_hashNext = head;
	if (head)
		head->m_hashPrev = area;
	head = area;
	return ++m_indexedAreaCount;
}

bool CNavMesh::IsAreaIndexed(const CNavArea* area) const
{
	// The head of a chain has no predecessor, so it is recognised by comparing it with the bucket
	// itself.
	return area->m_hashPrev || m_idBuckets[area->m_areaId & 0xff] == area;
}

// Recomputes the cells and bucket from the current bounds and id, which must still be those the
// area was indexed with. An area that is not indexed is left alone.
void CNavMesh::UnindexArea(CNavArea* area)
{
	if (!IsAreaIndexed(area))
		return;
	if (HasGrid())
	{
		int x0, y0, x1, y1;
		CellRange(area, &x0, &y0, &x1, &y1);
		for (int y = y0; y <= y1; ++y)
			for (int x = x0; x <= x1; ++x)
			{
				auto& cell = m_cells[static_cast<size_t>(x + y * m_cellCountX)];
				cell.erase(std::remove(cell.begin(), cell.end(), area), cell.end());
			}
	}
	if (area->m_hashPrev)
		area->m_hashPrev->m_hashNext = area->m_hashNext;
	else
		m_idBuckets[area->m_areaId & 0xff] = area->m_hashNext;
	if (area->m_hashNext)
		area->m_hashNext->m_hashPrev = area->m_hashPrev;
	area->m_hashPrev = area->m_hashNext = nullptr;
	--m_indexedAreaCount;
}

void CNavMesh::AddArea(CNavArea* area)
{
	AllNavAreas().push_back(area);
	IndexArea(area);
}

void CNavMesh::DestroyArea(CNavArea* area)
{
	ForgetEditObject(area);
	RemoveFromAllNavAreas(area);
	delete area;
}

CNavArea* CNavMesh::FindAreaById(uint32_t id) const
{
	if (id == 0)
		return nullptr;
	for (CNavArea* area = m_idBuckets[id & 0xff]; area; area = area->m_hashNext)
		if (area->m_areaId == id)
			return area;
	return nullptr;
}

CNavLadderSpan* CNavMesh::FindLadderById(uint32_t id) const
{
	if (id == 0)
		return nullptr;
	for (CNavLadderSpan* ladder : m_allLadders)
		if (ladder->m_ladderId == id)
			return ladder;
	return nullptr;
}

// Returns the highest area whose surface lies between limitBelow under the point and 5 units over
// it. For a floor at 0, a point at -4 still finds it, while one at -6 does not.
CNavArea* CNavMesh::GetAreaAt(const Vector& p, float limitBelow) const
{
	if (!HasGrid())
		return nullptr;
	const auto& cell = m_cells[static_cast<size_t>(CellX(p.x) + CellY(p.y) * m_cellCountX)];
	const Vector test(p.x, p.y, p.z + 5.0f);
	CNavArea* best = nullptr;
	float bestZ = -1.0e8f - 1.0f;
	for (CNavArea* area : cell)
	{
		if (!area->ContainsPoint2D(p))
			continue;
		const float z = area->HeightAt(test);
		if (z > p.z + 5.0f || z < p.z - limitBelow)
			continue;
		if (z > bestZ)
		{
			bestZ = z;
			best = area;
		}
	}
	return best;
}

CNavArea* CNavMesh::GetNearestNavArea(const Vector& p, bool anyZ, float maxDistance) const
{
	QV_PROFILE("CNavMesh::GetNearestNavArea");
	if (!HasGrid())
		return nullptr;
	if (CNavArea* under = GetAreaAt(p, 120.0f))
		return under;
	float ground;
	if (!FindGroundHeight(p, &ground))
		return nullptr;
	// Distances are measured from half a human's height above the ground, not from the point
	// passed in.
	const Vector source(p.x, p.y, ground + kNavHalfHumanHeight);
	CNavArea* best = nullptr;
	float bestDistance = maxDistance * maxDistance;
	for (CNavArea* area : AllNavAreas())
	{
		const Vector closest = area->ClosestPointTo(source);
		const float d2 = closest.DistToSqr(source);
		// The cheap distance test comes first, so a trace is spent only on areas that would beat
		// the best so far.
		if (d2 >= bestDistance)
			continue;
		if (!anyZ)
		{
			TraceResult trace;
			UTIL_TraceLine(source, closest + Vector(0, 0, kNavHalfHumanHeight), kGenerationMask, nullptr, 0, &trace);
			if (trace.fraction != 1.0f)
				continue;
		}
		bestDistance = d2;
		best = area;
	}
	return best;
}

// Probes downwards from 1, 11, 21 and so on up to 91 units above the point, collecting surfaces in
// rising order. The lowest one with at least kNavHalfHumanHeight of room below the next is chosen,
// or the topmost if none has it. From a point at height 5, a floor under a 30-unit table yields
// the table top; under a 40-unit table it yields the floor.
bool CNavMesh::FindGroundHeight(const Vector& p, float* height, Vector* normal) const
{
	struct Layer
	{
		float height;
		Vector normal;
	};
	Layer layers[16];
	int count = 0;
	CBaseEntity* ignore = nullptr;
	for (float offset = 1.0f; offset < 100.0f && count < 16; offset += 10.0f)
	{
		TraceResult trace;
		UTIL_TraceLine(Vector(p.x, p.y, p.z + offset), Vector(p.x, p.y, p.z - 9999.9f), kGenerationMask, ignore, 0,
					   &trace);
		NavVisualizeTrace(Vector(p.x, p.y, p.z + offset), Vector(p.x, p.y, p.z - 9999.9f));
		CBaseEntity* hit = TraceHitEntity(trace);
		if (hit && (ClassIs(hit, "prop_door") || ClassIs(hit, "prop_door_rotating") || ClassIs(hit, "func_breakable")))
		{
			// Doors and breakables are not ground; the next probe, 10 units higher, passes through
			// this one.
			ignore = hit;
			continue;
		}
		if (trace.startsolid)
			continue;
		// Probes that land on the same surface again add nothing, which keeps the layers strictly
		// ascending.
		if (count == 0 || trace.endpos.z > layers[count - 1].height)
		{
			Vector n = trace.plane.normal;
			if (n.IsZero(0.01f))
				n = Vector(0, 0, 1);
			layers[count++] = Layer{trace.endpos.z, n};
		}
	}
	if (count == 0)
		return false;
	int chosen = count - 1;
	for (int i = 0; i < count - 1; ++i)
		if (layers[i + 1].height - layers[i].height >= kNavHalfHumanHeight)
		{
			chosen = i;
			break;
		}
	if (height)
		*height = layers[chosen].height;
	if (normal)
		*normal = layers[chosen].normal;
	return true;
}

// Takes one trace straight down from the point, with no check for headroom and no skipping of
// doors. On failure the outputs are left untouched.
bool CNavMesh::FindFirstGroundHeight(const Vector& p, float* height, Vector* normal) const
{
	TraceResult trace;
	UTIL_TraceLine(p, Vector(p.x, p.y, p.z - 9999.9f), kGenerationMask, nullptr, 0, &trace);
	if (trace.startsolid)
		return false;
	if (height)
		*height = trace.endpos.z;
	if (normal)
		*normal = trace.plane.normal;
	return true;
}

uint32_t CNavMesh::GetPlaceAt(const Vector& position) const
{
	// Any height is accepted here, so the fallback search does not require a clear line to the
	// area.
	const CNavArea* area = GetNearestNavArea(position, true, 10000.0f);
	return area ? area->m_placeIndex : 0;
}

void CNavMesh::StripAllAreas()
{
	for (CNavArea* area : AllNavAreas())
		area->DiscardApproachAndEncounters();
}

void CNavMesh::ResetPlayerCounts()
{
	for (CNavArea* area : AllNavAreas())
		area->ResetPlayerCounts();
}

void CNavMesh::ForgetLadderEverywhere(CNavLadderSpan* ladder)
{
	for (CNavArea* area : AllNavAreas())
		area->ForgetDeleted(ladder);
}

void CNavMesh::FillOverlapLists()
{
	// Overlapping areas share a grid cell, so only the cells' areas are compared.
	for (CNavArea* area : AllNavAreas())
	{
		area->m_overlappingAreas.clear();
		if (!HasGrid())
			continue;
		int x0, y0, x1, y1;
		CellRange(area, &x0, &y0, &x1, &y1);
		for (int y = y0; y <= y1; ++y)
			for (int x = x0; x <= x1; ++x)
				for (CNavArea* other : m_cells[static_cast<size_t>(x + y * m_cellCountX)])
				{
					auto& list = area->m_overlappingAreas;
					// Two areas that share several cells meet once per cell, so the list is
					// searched before adding.
					if (other != area && area->OverlapsArea(other) &&
						std::find(list.begin(), list.end(), other) == list.end())
						list.push_back(other);
				}
	}
}
