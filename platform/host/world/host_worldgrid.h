#pragma once
// A broad phase over the host world's boxes, so a trace or a gather looks only
// at the boxes near it instead of every box of the map. A uniform grid over
// x-y: each cell lists the boxes over it; boxes that would fill too many cells
// (a floor under the whole map) sit in one list every query scans. Boxes
// outside the grid are held by its edge cells, so nothing is ever missed.
#include <cstdint>
#include <vector>

#include "brodel1/math/vector.h"

struct HostWorldBox
{
	Vector mins, maxs;
	int contents = 0;
	// The surface-property index its hits report (0, "default", unless the world file names one).
	int surfaceProps = 0;
};

class CHostWorldGrid
{
public:
	// Indexes these boxes, forgetting any indexed before.
	void Build(const std::vector<HostWorldBox>& boxes);

	// The indices of the indexed boxes whose bounds meet [lo, hi] (faces
	// touching count), in ascending order: callers that keep the first of
	// equal hits get the same answer as a scan of every box in order.
	void Gather(const Vector& lo, const Vector& hi, std::vector<int>& out);
	// False when a Gather over [lo, hi] would test every box in order (no grid, or more cells to
	// read than boxes): a caller testing each box against [lo, hi] itself may as well scan them all.
	bool Narrows(const Vector& lo, const Vector& hi) const
	{
		return m_cellsX != 0 &&
			   (CellX(hi.x) - CellX(lo.x) + 1) * (CellY(hi.y) - CellY(lo.y) + 1) <= static_cast<int>(m_bounds.size());
	}
	// The contents of every indexed box holding the point (faces count) or'd together: what a
	// Gather of the point would list, without the list.
	int PointContents(const Vector& point) const;

	int CellsX() const { return m_cellsX; }
	int CellsY() const { return m_cellsY; }
	int LargeCount() const { return static_cast<int>(m_large.size()); }

	// Fewer boxes than this are scanned in order: a grid would not pay for itself.
	static constexpr int kMinBoxes = 16;
	static constexpr float kMinCellSize = 64.0f;
	static constexpr int kMaxCellsPerAxis = 128;
	// A box over more cells than this is kept in the list every query scans.
	static constexpr int kMaxCellsPerBox = 64;

private:
	struct Bounds
	{
		Vector mins, maxs;
		int contents;
		bool Meets(const Vector& lo, const Vector& hi) const
		{
			return mins.x <= hi.x && maxs.x >= lo.x && mins.y <= hi.y && maxs.y >= lo.y && mins.z <= hi.z &&
				   maxs.z >= lo.z;
		}
		// Every comparison made, not cut short: a point query's boxes mostly hold or miss at
		// random, and branches on them mispredict.
		int ContentsAt(const Vector& p) const
		{
			const bool holds = (mins.x <= p.x) & (maxs.x >= p.x) & (mins.y <= p.y) & (maxs.y >= p.y) & (mins.z <= p.z) &
							   (maxs.z >= p.z);
			return contents & -static_cast<int>(holds);
		}
	};
	// Boxes for point queries, four at a time and coordinate by coordinate, so that the four are
	// tested together; unused places have no contents.
	using Float4 = float __attribute__((vector_size(16)));
	using Int4 = int __attribute__((vector_size(16)));
	struct PointGroup
	{
		Float4 minX, minY, minZ, maxX, maxY, maxZ;
		Int4 contents;
	};
	static void AddToGroups(std::vector<PointGroup>& groups, int place, const Bounds& box);
	int CellX(float x) const;
	int CellY(float y) const;
	void ScanAll(const Vector& lo, const Vector& hi, std::vector<int>& out) const;

	std::vector<Bounds> m_bounds;
	float m_originX = 0.0f, m_originY = 0.0f, m_cellSize = kMinCellSize;
	int m_cellsX = 0, m_cellsY = 0;
	// Cell c lists m_cellBoxes[m_cellStart[c] .. m_cellStart[c + 1]), in ascending order.
	std::vector<int> m_cellStart;
	std::vector<int> m_cellBoxes;
	std::vector<int> m_large;
	// Every box while there is no grid, else the large ones.
	std::vector<PointGroup> m_pointGroups;
	// Marks boxes already taken by the running query (a box may sit in several of its cells).
	std::vector<uint32_t> m_seen;
	uint32_t m_query = 0;
};
