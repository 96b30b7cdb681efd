#pragma once
// The host's spatial partition: a uniform grid over the x-y plane. Elements
// whose box spans many cells, or has no sensible extent, sit in a list of their
// own that every query scans.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "brodel1/math/vector.h"
#include "platform/engine/spatial_partition.h"

// Collects every element a walk visits.
class CHostCollectEnumerator final : public IPartitionEnumerator
{
public:
	IterationReply EnumElement(IHandleEntity* handleEntity) override
	{
		m_found.push_back(handleEntity);
		return ITERATION_CONTINUE;
	}
	std::vector<IHandleEntity*> m_found;
};

class CHostSpatialPartition final : public ISpatialPartition
{
public:
	CHostSpatialPartition();

	PartitionHandle CreateHandle(IHandleEntity* handleEntity) override;
	void DestroyHandle(PartitionHandle handle) override;
	void Insert(PartitionListMask listMask, PartitionHandle handle) override;
	void Remove(PartitionListMask listMask, PartitionHandle handle) override;
	void RemoveAndInsert(PartitionListMask removeMask, PartitionListMask insertMask,
						 PartitionHandle handle) override;
	void Remove(PartitionHandle handle) override;
	void ElementMoved(PartitionHandle handle, const Vector& mins, const Vector& maxs) override;
	int HideElement(PartitionHandle handle) override;
	void UnhideElement(PartitionHandle handle, int savedState) override;
	void InstallQueryCallback(IPartitionQueryCallback* callback) override;
	void RemoveQueryCallback(IPartitionQueryCallback* callback) override;
	void SuppressLists(PartitionListMask listMask, bool suppress) override;
	PartitionListMask GetSuppressedLists() override { return m_suppressed; }
	void EnumerateElementsInBox(PartitionListMask listMask, const Vector& mins, const Vector& maxs,
								bool coarseTest, IPartitionEnumerator* enumerator) override;
	void EnumerateElementsInSphere(PartitionListMask listMask, const Vector& origin, float radius,
								   bool coarseTest, IPartitionEnumerator* enumerator) override;
	void EnumerateElementsAlongRay(PartitionListMask listMask, const Ray& ray, bool coarseTest,
								   IPartitionEnumerator* enumerator) override;
	void EnumerateElementsAtPoint(PartitionListMask listMask, const Vector& point, bool coarseTest,
								  IPartitionEnumerator* enumerator) override;

	// The host draws nothing: it records each request, one line each, for tests to read.
	void RenderAllObjectsInTree(float time) override;
	void RenderObjectsInPlayerLeafs(const Vector& mins, const Vector& maxs, float time) override;
	void RenderObjectsInBox(const Vector& mins, const Vector& maxs, float time) override;
	void RenderObjectsInSphere(const Vector& centre, float radius, float time) override;
	std::vector<std::string> m_renderLog;

	// Host-side queries for tests and the trace service.
	int ElementCount() const { return m_liveCount; }
	PartitionListMask GetLists(PartitionHandle handle) const;
	// The bounds the element was last moved to; false for none.
	bool GetBounds(PartitionHandle handle, Vector& mins, Vector& maxs) const;
	int EnumerationCount(bool clear);

	static constexpr float kCellSize = 256.0f;
	static constexpr int kGridCells = 128; // per axis, centred on the origin
	static constexpr int kMaxCellsPerElement = 64;

private:
	// One cache line each, what a query tests first at its start: a query meets each
	// element it does not skip in one read.
	struct alignas(64) Element
	{
		Vector mins, maxs;
		PartitionListMask lists = 0;
		int hidden = 0;
		bool inUse = false;
		bool hasBounds = false;
		bool large = false;                   // in m_large rather than the grid
		IHandleEntity* entity = nullptr;
		int x0 = 0, y0 = 0, x1 = -1, y1 = -1; // grid cells held (x1 < x0: none)
	};
	enum class Shape
	{
		Box,
		Sphere,
		Ray,
	};
	struct Query;

	Element* Get(PartitionHandle handle, const char* operation);
	// Gives the element new lists, in its cells' entries too.
	void SetLists(PartitionHandle handle, Element& e, PartitionListMask lists);
	void Unplace(PartitionHandle handle, Element& e);
	void Place(PartitionHandle handle, Element& e);
	// Calls change(entry) for the element's entry in each of its cells.
	template <class Change>
	void ForEachEntry(PartitionHandle handle, const Element& e, const Change& change);
	// Where the element's entry for cell (x, y) is listed among its slots.
	static size_t SlotOf(const Element& e, int x, int y)
	{
		return static_cast<size_t>(y - e.y0) * static_cast<size_t>(e.x1 - e.x0 + 1) + static_cast<size_t>(x - e.x0);
	}
	static int CellOf(float coordinate)
	{
		// Every query asks this several times: a multiply (exact, the cell size being a power
		// of two) and a truncation stand in for the division and the library's floor.
		constexpr float kHalf = static_cast<float>(kGridCells / 2);
		const float scaled = coordinate * (1.0f / kCellSize);
		if (!(scaled >= -kHalf))
			return 0; // below the grid, or not a number
		if (scaled >= kHalf)
			return kGridCells - 1;
		int cell = static_cast<int>(scaled);
		if (static_cast<float>(cell) > scaled)
			--cell;
		return cell + kGridCells / 2;
	}
	void Enumerate(PartitionListMask listMask, const Query& query, IPartitionEnumerator* enumerator);
	void Gather(const Query& query, PartitionListMask lists, std::vector<PartitionHandle>& out);
	// The cells of row y (within x0..x1) that the ray's swept box can reach.
	static void RowSpan(const Ray& ray, int y, int x0, int x1, int& first, int& last);
	// The visible elements touching the ray from the cells of rows y0..y1 (columns x0..x1) it crosses,
	// each stamped and added once to out, where it is first met; false when they were not met in
	// the order a scan of the whole box of cells gives (see ScanKey).
	bool GatherAlongRay(const Query& query, PartitionListMask lists, uint32_t stamp, int y0, int y1, int x0, int x1,
						std::vector<PartitionHandle>& out);
	// Where a scan of the cells from row y0, column x0 first meets an element, as one number that
	// orders as the scan does: row by row, cell by cell, then by place in the cell's list.
	static uint64_t ScanKey(int row, int column, uint32_t at)
	{
		return static_cast<uint64_t>(row) << 40 | static_cast<uint64_t>(column) << 32 | at;
	}
	uint64_t ScanKeyOf(PartitionHandle handle, int y0, int x0) const;
	// Puts out[start..] in the scan's order.
	void SortInScanOrder(std::vector<PartitionHandle>& out, size_t start, int y0, int x0);
	bool Visible(const Element& e, PartitionListMask lists) const
	{
		return e.inUse && e.hasBounds && !e.hidden && (e.lists & lists) != 0;
	}

	std::vector<Element> m_elements;
	// By element: the query that last met it. Apart from the elements, so that the many an
	// element spanning several cells is met again cost a read of this small array only.
	std::vector<uint32_t> m_stamps;
	std::vector<PartitionHandle> m_free;
	// A cell's elements, each with its bounds, lists and hiding as the element holds them: a
	// query turns away those it cannot meet without reading the element.
	struct CellEntry
	{
		Vector mins, maxs;
		PartitionListMask lists;
		PartitionHandle handle;
		bool hidden;
		// The element is listed in other cells too: only such an element can be met twice, and
		// only such an element can be met first past the cell it is listed in first.
		bool spans;
	};
	std::vector<std::vector<CellEntry>> m_cells;
	// By element: the place of its entry in each of its cells' lists, row by row (see SlotOf),
	// so that a move, a list change or a removal finds its entries without a search.
	std::vector<std::vector<uint32_t>> m_slots;
	std::vector<PartitionHandle> m_large;
	std::vector<IPartitionQueryCallback*> m_callbacks;
	// One candidate buffer per nesting level: an enumerator may run a query of its own.
	std::vector<std::vector<PartitionHandle>> m_scratch;
	int m_depth = 0;
	bool m_inCallbacks = false;
	uint32_t m_stamp = 0;
	uint32_t m_changes = 0; // counts changes to elements: moves, lists, hiding, destruction
	// A ray's candidates with their scan keys, for the rare walk that meets them out of order.
	std::vector<std::pair<uint64_t, PartitionHandle>> m_keyed;
	int m_liveCount = 0;
	int m_enumerations = 0;
	PartitionListMask m_suppressed = 0;
};
