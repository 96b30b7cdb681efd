#include "platform/host/world/host_partition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/world/host_worldmath.h"

struct CHostSpatialPartition::Query
{
	Shape shape = Shape::Box;
	Vector mins, maxs; // bounds of the whole shape, for the cells to visit
	Vector centre;
	float radius = 0.0f;
	const Ray* ray = nullptr;
	// A box no element clear of can touch the shape. For a box, and a ray that does not sweep,
	// the answer itself (the ray's box is its start grown by its extents); for a sphere and a
	// swept ray the shape's bounds widened by far more than the few units in the last place
	// their tests' sums and products can lose.
	Vector nearMins, nearMaxs;
	bool nearIsExact = true;
	// Of a swept ray, worked out once for all the boxes it is tested against: the inverse of
	// each axis's step, and which axes it does not move along.
	Vector invDelta;
	bool flat[3] = {false, false, false};

	static bool Overlaps(const Vector& elementMins, const Vector& elementMaxs, const Vector& lo, const Vector& hi)
	{
		return !(elementMins.x > hi.x || elementMaxs.x < lo.x || elementMins.y > hi.y || elementMaxs.y < lo.y ||
				 elementMins.z > hi.z || elementMaxs.z < lo.z);
	}
	bool Near(const Vector& elementMins, const Vector& elementMaxs) const
	{
		return Overlaps(elementMins, elementMaxs, nearMins, nearMaxs);
	}
	// Across the grid's axes only: what a swept ray's walk turns away unread. The slab test that
	// follows decides the rest exactly, height among it.
	static bool OverlapsAcross(const Vector& elementMins, const Vector& elementMaxs, const Vector& lo, const Vector& hi)
	{
		return !(elementMins.x > hi.x || elementMaxs.x < lo.x || elementMins.y > hi.y || elementMaxs.y < lo.y);
	}
	// The shape's own test, for a box Near let through.
	bool Exact(const Vector& elementMins, const Vector& elementMaxs) const
	{
		if (shape == Shape::Sphere)
			return IsBoxTouchingSphere(elementMins, elementMaxs, centre, radius);
		return SegmentHitsGrownBox(elementMins, elementMaxs);
	}
	bool Touches(const Vector& elementMins, const Vector& elementMaxs) const
	{
		return Near(elementMins, elementMaxs) && (nearIsExact || Exact(elementMins, elementMaxs));
	}
	// The slab test of the swept ray against the box grown by its extents, with no tolerance:
	// the library's test, each step as it takes it, with the per-ray values taken from above.
	// (Its zero tolerance added to a bound can only turn -0 into +0, which no comparison tells apart.)
	bool SegmentHitsGrownBox(const Vector& elementMins, const Vector& elementMaxs) const
	{
		const Vector boxMin = elementMins - ray->m_vecExtents, boxMax = elementMaxs + ray->m_vecExtents;
		const Vector& origin = ray->m_vecStart;
		float tmin = -3.4028235e38f, tmax = 3.4028235e38f;
		for (int i = 0; i < 3; ++i)
		{
			if (flat[i])
			{
				if (boxMin[i] > origin[i] || origin[i] > boxMax[i])
					return false;
				continue;
			}
			float a = (boxMin[i] - origin[i]) * invDelta[i];
			float b = (boxMax[i] - origin[i]) * invDelta[i];
			if (a > b)
				std::swap(a, b);
			if (a > tmin)
				tmin = a;
			if (b < tmax)
				tmax = b;
			if (tmin > tmax || tmax < 0.0f || tmin > 1.0f)
				return false;
		}
		return true;
	}
};

CHostSpatialPartition::CHostSpatialPartition() : m_cells(static_cast<size_t>(kGridCells) * kGridCells) {}

CHostSpatialPartition::Element* CHostSpatialPartition::Get(PartitionHandle handle, const char* operation)
{
	if (handle >= m_elements.size() || !m_elements[handle].inUse)
	{
		DevWarning("SpatialPartition: %s with bad handle %d\n", operation, static_cast<int>(handle));
		return nullptr;
	}
	return &m_elements[handle];
}

template <class Change>
void CHostSpatialPartition::ForEachEntry(PartitionHandle handle, const Element& e, const Change& change)
{
	const uint32_t* slot = m_slots[handle].data();
	for (int y = e.y0; y <= e.y1; ++y)
		for (int x = e.x0; x <= e.x1; ++x)
			change(m_cells[static_cast<size_t>(y) * kGridCells + x][*slot++]);
}

void CHostSpatialPartition::SetLists(PartitionHandle handle, Element& e, PartitionListMask lists)
{
	if (lists == e.lists)
		return;
	++m_changes;
	e.lists = lists;
	ForEachEntry(handle, e, [lists](CellEntry& entry) { entry.lists = lists; });
}

PartitionHandle CHostSpatialPartition::CreateHandle(IHandleEntity* handleEntity)
{
	PartitionHandle handle;
	if (!m_free.empty())
	{
		handle = m_free.back();
		m_free.pop_back();
	}
	else
	{
		if (m_elements.size() >= SPATIAL_INVALID_HANDLE)
		{
			Warning("SpatialPartition: out of handles (%d in use)\n", m_liveCount);
			return SPATIAL_INVALID_HANDLE;
		}
		handle = static_cast<PartitionHandle>(m_elements.size());
		m_elements.emplace_back();
		m_stamps.push_back(0);
		m_slots.emplace_back();
	}
	Element& e = m_elements[handle];
	e = Element();
	e.inUse = true;
	e.entity = handleEntity;
	++m_liveCount;
	return handle;
}

void CHostSpatialPartition::DestroyHandle(PartitionHandle handle)
{
	Element* e = Get(handle, "DestroyHandle");
	if (!e)
		return;
	++m_changes;
	Unplace(handle, *e);
	*e = Element();
	m_free.push_back(handle);
	--m_liveCount;
}

void CHostSpatialPartition::Insert(PartitionListMask listMask, PartitionHandle handle)
{
	if (Element* e = Get(handle, "Insert"))
		SetLists(handle, *e, e->lists | listMask);
}

void CHostSpatialPartition::Remove(PartitionListMask listMask, PartitionHandle handle)
{
	if (Element* e = Get(handle, "Remove"))
		SetLists(handle, *e, e->lists & ~listMask);
}

void CHostSpatialPartition::RemoveAndInsert(PartitionListMask removeMask,
											PartitionListMask insertMask, PartitionHandle handle)
{
	if (Element* e = Get(handle, "RemoveAndInsert"))
		SetLists(handle, *e, (e->lists & ~removeMask) | insertMask);
}

void CHostSpatialPartition::Remove(PartitionHandle handle)
{
	if (Element* e = Get(handle, "Remove"))
		SetLists(handle, *e, 0);
}

void CHostSpatialPartition::Unplace(PartitionHandle handle, Element& e)
{
	if (e.large)
	{
		auto it = std::find(m_large.begin(), m_large.end(), handle);
		if (it != m_large.end())
		{
			*it = m_large.back();
			m_large.pop_back();
		}
	}
	const uint32_t* slot = m_slots[handle].data();
	for (int y = e.y0; y <= e.y1; ++y)
		for (int x = e.x0; x <= e.x1; ++x)
		{
			// The last entry fills the gap, and its element learns its new place.
			std::vector<CellEntry>& cell = m_cells[static_cast<size_t>(y) * kGridCells + x];
			const uint32_t at = *slot++;
			if (at + 1 != cell.size())
			{
				cell[at] = cell.back();
				const PartitionHandle moved = cell[at].handle;
				m_slots[moved][SlotOf(m_elements[moved], x, y)] = at;
			}
			cell.pop_back();
		}
	e.large = false;
	e.x0 = e.y0 = 0;
	e.x1 = e.y1 = -1;
}

void CHostSpatialPartition::Place(PartitionHandle handle, Element& e)
{
	int x0 = CellOf(e.mins.x), x1 = CellOf(e.maxs.x);
	int y0 = CellOf(e.mins.y), y1 = CellOf(e.maxs.y);
	bool large = (x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerElement;
	if (!large && !e.large && x0 == e.x0 && x1 == e.x1 && y0 == e.y0 && y1 == e.y1)
	{
		// Still in the same cells (the common case for an entity moving a little each tick):
		// only the bounds its entries hold change.
		ForEachEntry(handle, e,
					 [&e](CellEntry& entry)
					 {
						 entry.mins = e.mins;
						 entry.maxs = e.maxs;
					 });
		return;
	}
	if (large && e.large)
		return;
	Unplace(handle, e);
	if (large)
	{
		e.large = true;
		m_large.push_back(handle);
		return;
	}
	e.x0 = x0;
	e.x1 = x1;
	e.y0 = y0;
	e.y1 = y1;
	std::vector<uint32_t>& slots = m_slots[handle];
	slots.resize(static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(y1 - y0 + 1));
	const CellEntry entry{e.mins, e.maxs, e.lists, handle, e.hidden != 0, x1 != x0 || y1 != y0};
	uint32_t* slot = slots.data();
	for (int y = y0; y <= y1; ++y)
		for (int x = x0; x <= x1; ++x)
		{
			std::vector<CellEntry>& cell = m_cells[static_cast<size_t>(y) * kGridCells + x];
			*slot++ = static_cast<uint32_t>(cell.size());
			cell.push_back(entry);
		}
}

void CHostSpatialPartition::ElementMoved(PartitionHandle handle, const Vector& mins, const Vector& maxs)
{
	Element* e = Get(handle, "ElementMoved");
	if (!e)
		return;
	++m_changes;
	if (!IsFiniteVector(mins) || !IsFiniteVector(maxs) || mins.x > maxs.x || mins.y > maxs.y || mins.z > maxs.z)
	{
		// An element whose bounds make no sense is kept out of every spatial query.
		DevWarning("SpatialPartition: element %d moved to bad bounds (%g %g %g)-(%g %g %g)\n", static_cast<int>(handle),
				   mins.x, mins.y, mins.z, maxs.x, maxs.y, maxs.z);
		Unplace(handle, *e);
		e->hasBounds = false;
		return;
	}
	e->mins = mins;
	e->maxs = maxs;
	e->hasBounds = true;
	Place(handle, *e);
}

int CHostSpatialPartition::HideElement(PartitionHandle handle)
{
	Element* e = Get(handle, "HideElement");
	if (!e)
		return 0;
	int state = e->hidden;
	e->hidden = 1;
	++m_changes;
	ForEachEntry(handle, *e, [](CellEntry& entry) { entry.hidden = true; });
	return state;
}

void CHostSpatialPartition::UnhideElement(PartitionHandle handle, int savedState)
{
	if (Element* e = Get(handle, "UnhideElement"))
	{
		e->hidden = savedState ? 1 : 0;
		++m_changes;
		ForEachEntry(handle, *e, [hidden = e->hidden != 0](CellEntry& entry) { entry.hidden = hidden; });
	}
}

void CHostSpatialPartition::InstallQueryCallback(IPartitionQueryCallback* callback)
{
	if (callback && std::find(m_callbacks.begin(), m_callbacks.end(), callback) == m_callbacks.end())
		m_callbacks.push_back(callback);
}

void CHostSpatialPartition::RemoveQueryCallback(IPartitionQueryCallback* callback)
{
	m_callbacks.erase(std::remove(m_callbacks.begin(), m_callbacks.end(), callback), m_callbacks.end());
}

void CHostSpatialPartition::SuppressLists(PartitionListMask listMask, bool suppress)
{
	if (suppress)
		m_suppressed |= listMask;
	else
		m_suppressed &= ~listMask;
}

PartitionListMask CHostSpatialPartition::GetLists(PartitionHandle handle) const
{
	return handle < m_elements.size() && m_elements[handle].inUse ? m_elements[handle].lists : 0;
}

bool CHostSpatialPartition::GetBounds(PartitionHandle handle, Vector& mins, Vector& maxs) const
{
	if (handle >= m_elements.size() || !m_elements[handle].inUse || !m_elements[handle].hasBounds)
		return false;
	mins = m_elements[handle].mins;
	maxs = m_elements[handle].maxs;
	return true;
}

int CHostSpatialPartition::EnumerationCount(bool clear)
{
	int count = m_enumerations;
	if (clear)
		m_enumerations = 0;
	return count;
}

// ---------------------------------------------------------------------------


void CHostSpatialPartition::Gather(const Query& query, PartitionListMask lists,
								   std::vector<PartitionHandle>& out)
{
	if (++m_stamp == 0)
	{
		// After four billion queries the marks start again, so that none is taken for this query's.
		std::fill(m_stamps.begin(), m_stamps.end(), 0);
		m_stamp = 1;
	}
	const uint32_t stamp = m_stamp;
	auto consider = [&](PartitionHandle handle)
	{
		if (m_stamps[handle] == stamp)
			return;
		m_stamps[handle] = stamp;
		const Element& e = m_elements[handle];
		if (Visible(e, lists) && query.Touches(e.mins, e.maxs))
			out.push_back(handle);
	};

	int x0 = CellOf(query.mins.x), x1 = CellOf(query.maxs.x);
	int y0 = CellOf(query.mins.y), y1 = CellOf(query.maxs.y);
	size_t cells = static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(y1 - y0 + 1);
	// A swept ray reads only the cells it crosses. One that does not sweep (a box tested where it
	// stands) crosses every cell of its bounds and is gathered as a box is: the same candidates in
	// the same order, without working out each row's span.
	const bool sweeps = query.shape == Shape::Ray && query.ray->m_bIsSwept;
	size_t crossed = cells;
	if (sweeps && cells * 4 > m_elements.size())
	{
		crossed = 0;
		for (int y = y0; y <= y1; ++y)
		{
			int first = x0, last = x1;
			RowSpan(*query.ray, y, x0, x1, first, last);
			crossed += last >= first ? static_cast<size_t>(last - first + 1) : 0;
			// Already too many to read cell by cell: the rest of the rows cannot change that.
			if (crossed * 4 > m_elements.size())
				break;
		}
	}
	if (cells * 4 > m_elements.size())
	{
		if (crossed * 4 <= m_elements.size())
		{
			// A long ray (a pick through the whole view) over a large box crossing few cells:
			// gathered from those cells, in the order one pass over the elements gives.
			const size_t start = out.size();
			GatherAlongRay(query, lists, stamp, y0, y1, x0, x1, out);
			for (PartitionHandle handle : m_large)
				consider(handle);
			std::sort(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
			return;
		}
		// A query over a large area is cheaper as one pass over the elements.
		for (size_t i = 0; i < m_elements.size(); ++i)
			consider(static_cast<PartitionHandle>(i));
		return;
	}
	if (sweeps)
	{
		// A long slanted ray crosses few of the cells of its box: only those are read. The
		// candidates keep the order a scan of the whole box gives (row by row, each where it
		// is first met), which decides among hits at the same distance.
		// The walk meets them in that order unless an element spanning cells is first met
		// past the cell that holds it first: only then is a sort needed.
		const size_t start = out.size();
		if (!GatherAlongRay(query, lists, stamp, y0, y1, x0, x1, out))
			SortInScanOrder(out, start, y0, x0);
	}
	else
	{
		// An element is listed in each of its cells: within one cell none comes twice.
		const bool oneCell = x0 == x1 && y0 == y1;
		const Vector nearMins = query.nearMins, nearMaxs = query.nearMaxs;
		for (int y = y0; y <= y1; ++y)
			for (int x = x0; x <= x1; ++x)
			{
				const std::vector<CellEntry>& cell = m_cells[static_cast<size_t>(y) * kGridCells + x];
				for (const CellEntry *entry = cell.data(), *end = entry + cell.size(); entry != end; ++entry)
				{
					if ((entry->lists & lists) == 0 || !Query::Overlaps(entry->mins, entry->maxs, nearMins, nearMaxs) ||
						entry->hidden)
						continue;
					if (!oneCell && entry->spans)
					{
						if (m_stamps[entry->handle] == stamp)
							continue;
						m_stamps[entry->handle] = stamp;
					}
					if (query.nearIsExact || query.Exact(entry->mins, entry->maxs))
						out.push_back(entry->handle);
				}
			}
	}
	for (PartitionHandle handle : m_large)
		consider(handle);
}

bool CHostSpatialPartition::GatherAlongRay(const Query& query, PartitionListMask lists, uint32_t stamp, int y0, int y1,
										   int x0, int x1, std::vector<PartitionHandle>& out)
{
	bool inOrder = true;
	uint64_t lastKey = 0;
	const Vector nearMins = query.nearMins, nearMaxs = query.nearMaxs;
	for (int y = y0; y <= y1; ++y)
	{
		int first = x0, last = x1;
		RowSpan(*query.ray, y, x0, x1, first, last);
		for (int x = first; x <= last; ++x)
		{
			const std::vector<CellEntry>& cell = m_cells[static_cast<size_t>(y) * kGridCells + x];
			const CellEntry* const begin = cell.data();
			for (const CellEntry *entry = begin, *end = begin + cell.size(); entry != end; ++entry)
			{
				if ((entry->lists & lists) == 0 || !Query::OverlapsAcross(entry->mins, entry->maxs, nearMins, nearMaxs) ||
					entry->hidden)
					continue;
				const PartitionHandle handle = entry->handle;
				if (entry->spans)
				{
					if (m_stamps[handle] == stamp)
						continue;
					m_stamps[handle] = stamp;
				}
				if (!query.SegmentHitsGrownBox(entry->mins, entry->maxs))
					continue;
				// Keys are distinct: each entry is one element's.
				uint64_t key = ScanKey(y, x, static_cast<uint32_t>(entry - begin));
				if (entry->spans)
				{
					const Element& e = m_elements[handle];
					if (std::max(e.y0, y0) != y || std::max(e.x0, x0) != x)
						key = ScanKeyOf(handle, y0, x0);
				}
				inOrder &= key >= lastKey;
				lastKey = key;
				out.push_back(handle);
			}
		}
	}
	return inOrder;
}

uint64_t CHostSpatialPartition::ScanKeyOf(PartitionHandle handle, int y0, int x0) const
{
	const Element& e = m_elements[handle];
	const int row = std::max(e.y0, y0), column = std::max(e.x0, x0);
	return ScanKey(row, column, m_slots[handle][SlotOf(e, column, row)]);
}

void CHostSpatialPartition::SortInScanOrder(std::vector<PartitionHandle>& out, size_t start, int y0, int x0)
{
	m_keyed.clear();
	for (size_t i = start; i < out.size(); ++i)
		m_keyed.emplace_back(ScanKeyOf(out[i], y0, x0), out[i]);
	std::sort(m_keyed.begin(), m_keyed.end());
	for (size_t i = start; i < out.size(); ++i)
		out[i] = m_keyed[i - start].second;
}

void CHostSpatialPartition::RowSpan(const Ray& ray, int y, int x0, int x1, int& first, int& last)
{
	first = x0;
	last = x1;
	// The edge rows also hold everything beyond the grid: they are read whole.
	if (y <= 0 || y >= kGridCells - 1)
		return;
	// A unit of slack on every side, so rounding never drops a cell the ray touches.
	constexpr float kSlack = 1.0f;
	const float rowLow = static_cast<float>(y - kGridCells / 2) * kCellSize - ray.m_vecExtents.y - kSlack;
	const float rowHigh = static_cast<float>(y + 1 - kGridCells / 2) * kCellSize + ray.m_vecExtents.y + kSlack;
	float tLow = 0.0f, tHigh = 1.0f;
	const float dy = ray.m_vecDelta.y;
	if (std::fabs(dy) > 1e-6f)
	{
		float a = (rowLow - ray.m_vecStart.y) / dy, b = (rowHigh - ray.m_vecStart.y) / dy;
		if (a > b)
			std::swap(a, b);
		tLow = std::max(tLow, a);
		tHigh = std::min(tHigh, b);
		if (tLow > tHigh)
		{
			first = x1 + 1; // the ray passes the row by
			return;
		}
	}
	const float xa = ray.m_vecStart.x + tLow * ray.m_vecDelta.x, xb = ray.m_vecStart.x + tHigh * ray.m_vecDelta.x;
	first = std::max(x0, CellOf(std::min(xa, xb) - ray.m_vecExtents.x - kSlack));
	last = std::min(x1, CellOf(std::max(xa, xb) + ray.m_vecExtents.x + kSlack));
}

void CHostSpatialPartition::Enumerate(PartitionListMask listMask, const Query& query,
									  IPartitionEnumerator* enumerator)
{
	++m_enumerations;
	if (!m_inCallbacks)
	{
		m_inCallbacks = true;
		for (size_t i = 0; i < m_callbacks.size(); ++i)
			m_callbacks[i]->OnPartitionQuery();
		m_inCallbacks = false;
	}
	PartitionListMask lists = listMask & ~m_suppressed;
	if (!enumerator || lists == 0 || !IsFiniteVector(query.mins) || !IsFiniteVector(query.maxs))
		return;

	if (m_scratch.size() <= static_cast<size_t>(m_depth))
		m_scratch.resize(m_depth + 1);
	std::vector<PartitionHandle>& candidates = m_scratch[m_depth];
	candidates.clear();
	Gather(query, lists, candidates);

	// The enumerator may move, hide or remove elements (or query again): once it has,
	// each candidate is tested once more just before it is offered.
	const uint32_t changes = m_changes;
	// A query the enumerator makes fills a buffer of its own; should it add a level, the levels move
	// but this one's handles stay where they are.
	const PartitionHandle* const found = candidates.data();
	const size_t count = candidates.size();
	++m_depth;
	for (size_t i = 0; i < count; ++i)
	{
		const Element& e = m_elements[found[i]];
		if (m_changes != changes && (!Visible(e, lists) || !query.Touches(e.mins, e.maxs)))
			continue;
		if (enumerator->EnumElement(e.entity) == ITERATION_STOP)
			break;
	}
	--m_depth;
}

namespace
{
// Far more than the few units in the last place a shape test's sums and products can lose, on
// the side of [lo, hi] along one axis.
float NearSlack(float lo, float hi) { return 1.0f + 1e-5f * (std::fabs(lo) + std::fabs(hi)); }
} // namespace

void CHostSpatialPartition::EnumerateElementsInBox(PartitionListMask listMask, const Vector& mins,
												   const Vector& maxs, bool, IPartitionEnumerator* enumerator)
{
	Query q;
	q.shape = Shape::Box;
	q.mins = q.nearMins = mins;
	q.maxs = q.nearMaxs = maxs;
	Enumerate(listMask, q, enumerator);
}

void CHostSpatialPartition::EnumerateElementsInSphere(PartitionListMask listMask, const Vector& origin,
													  float radius, bool, IPartitionEnumerator* enumerator)
{
	if (!(radius >= 0.0f))
	{
		++m_enumerations;
		return;
	}
	Query q;
	q.shape = Shape::Sphere;
	q.centre = origin;
	q.radius = radius;
	Vector r(radius, radius, radius);
	q.mins = origin - r;
	q.maxs = origin + r;
	q.nearIsExact = false;
	for (int i = 0; i < 3; ++i)
	{
		const float slack = NearSlack(q.mins[i], q.maxs[i]);
		q.nearMins[i] = q.mins[i] - slack;
		q.nearMaxs[i] = q.maxs[i] + slack;
	}
	Enumerate(listMask, q, enumerator);
}

void CHostSpatialPartition::EnumerateElementsAlongRay(PartitionListMask listMask, const Ray& ray, bool,
													  IPartitionEnumerator* enumerator)
{
	Query q;
	q.shape = Shape::Ray;
	q.ray = &ray;
	Vector end = ray.m_vecStart + ray.m_vecDelta;
	for (int i = 0; i < 3; ++i)
	{
		q.mins[i] = std::min(ray.m_vecStart[i], end[i]) - ray.m_vecExtents[i];
		q.maxs[i] = std::max(ray.m_vecStart[i], end[i]) + ray.m_vecExtents[i];
	}
	if (!ray.m_bIsSwept)
	{
		// Tested where it stands: the box of its extents about its start.
		q.nearMins = ray.m_vecStart - ray.m_vecExtents;
		q.nearMaxs = ray.m_vecStart + ray.m_vecExtents;
	}
	else
	{
		q.nearIsExact = false;
		for (int i = 0; i < 3; ++i)
		{
			q.flat[i] = std::fabs(ray.m_vecDelta[i]) < 1e-8f;
			q.invDelta[i] = q.flat[i] ? 0.0f : 1.0f / ray.m_vecDelta[i];
			const float slack = NearSlack(q.mins[i], q.maxs[i]);
			q.nearMins[i] = q.mins[i] - slack;
			q.nearMaxs[i] = q.maxs[i] + slack;
		}
	}
	Enumerate(listMask, q, enumerator);
}

void CHostSpatialPartition::EnumerateElementsAtPoint(PartitionListMask listMask, const Vector& point, bool,
													 IPartitionEnumerator* enumerator)
{
	Query q;
	q.shape = Shape::Box;
	q.mins = q.nearMins = point;
	q.maxs = q.nearMaxs = point;
	Enumerate(listMask, q, enumerator);
}

// --- debug drawing requests ------------------------------------------------------------------

namespace
{
std::string RenderLine(const char* what, const Vector* a, const Vector* b, float radius, float time)
{
	char text[192];
	int n = snprintf(text, sizeof(text), "%s", what);
	if (a)
		n += snprintf(text + n, sizeof(text) - n, " (%g %g %g)", a->x, a->y, a->z);
	if (b)
		n += snprintf(text + n, sizeof(text) - n, " (%g %g %g)", b->x, b->y, b->z);
	if (radius >= 0.0f)
		n += snprintf(text + n, sizeof(text) - n, " %g", radius);
	snprintf(text + n, sizeof(text) - n, " for %gs", time);
	return text;
}
} // namespace

void CHostSpatialPartition::RenderAllObjectsInTree(float time)
{
	m_renderLog.push_back(RenderLine("tree", nullptr, nullptr, -1.0f, time));
}

void CHostSpatialPartition::RenderObjectsInPlayerLeafs(const Vector& mins, const Vector& maxs, float time)
{
	m_renderLog.push_back(RenderLine("playerleafs", &mins, &maxs, -1.0f, time));
}

void CHostSpatialPartition::RenderObjectsInBox(const Vector& mins, const Vector& maxs, float time)
{
	m_renderLog.push_back(RenderLine("box", &mins, &maxs, -1.0f, time));
}

void CHostSpatialPartition::RenderObjectsInSphere(const Vector& centre, float radius, float time)
{
	m_renderLog.push_back(RenderLine("sphere", &centre, nullptr, radius, time));
}
