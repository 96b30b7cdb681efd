/*
 * Lays a grid of equal cubes over the world boxes and finds the cells that a point, box or sphere
 * touches. Build sets the bounds, cell size and counts that the queries read, then uses the box
 * query itself to mark water. Leaf numbers run along x first, then y, then z, and the lookups must
 * all agree on that order.
 */
#include "platform/host/world/host_leafgrid.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kWaterContents = 0x20;
}

void CHostLeafGrid::Build(const std::vector<HostWorldBox>& boxes)
{
	static uint32_t s_builds = 0;
	m_buildId = ++s_builds;
	if (boxes.empty())
	{
		m_mins = Vector(-kCellSize * 0.5f, -kCellSize * 0.5f, -kCellSize * 0.5f);
		m_maxs = Vector(kCellSize * 0.5f, kCellSize * 0.5f, kCellSize * 0.5f);
	}
	else
	{
		m_mins = boxes[0].mins;
		m_maxs = boxes[0].maxs;
		for (const HostWorldBox& box : boxes)
			for (int axis = 0; axis < 3; ++axis)
			{
				m_mins[axis] = std::min(m_mins[axis], box.mins[axis]);
				m_maxs[axis] = std::max(m_maxs[axis], box.maxs[axis]);
			}
	}
	m_cellSize = kCellSize;
	for (;;)
	{
		// At least one cell per axis, even where the bounds are flat.
		auto count = [&](int axis)
		{ return std::max(1, static_cast<int>(std::ceil((m_maxs[axis] - m_mins[axis]) / m_cellSize))); };
		m_countX = count(0);
		m_countY = count(1);
		m_countZ = count(2);
		// A world of 16384 x 16384 x 4096 needs 64 * 64 * 16 = 65536 cells, too many; doubling the
		// size to 512 leaves 8192. The wide product avoids int overflow.
		if (static_cast<long long>(m_countX) * m_countY * m_countZ <= kMaxLeaves)
			break;
		m_cellSize *= 2.0f;
	}
	m_water.assign(LeafCount(), -1);
	m_waterBoxes.clear();
	int waterIndex = 0;
	std::vector<int> touched;
	for (const HostWorldBox& box : boxes)
	{
		if (!(box.contents & kWaterContents))
			continue;
		m_waterBoxes.push_back(box);
		// Needs the final counts and the sized water table. A leaf already marked keeps its
		// earlier box.
		LeavesInBox(box.mins, box.maxs, touched);
		for (int leaf : touched)
			if (m_water[leaf] < 0)
				m_water[leaf] = static_cast<int16_t>(std::min(waterIndex, 32767));
		++waterIndex;
	}
}

void CHostLeafGrid::LeafBounds(int leaf, Vector& mins, Vector& maxs) const
{
	// Undoes the numbering: with counts 4 and 3, leaf 17 is x 1, y 1, z 1.
	const int x = leaf % m_countX;
	const int y = (leaf / m_countX) % m_countY;
	const int z = leaf / (m_countX * m_countY);
	mins = m_mins + Vector(x * m_cellSize, y * m_cellSize, z * m_cellSize);
	maxs = mins + Vector(m_cellSize, m_cellSize, m_cellSize);
}

void CHostLeafGrid::LeavesInBox(const Vector& mins, const Vector& maxs, std::vector<int>& out) const
{
	out.clear();
	VisitLeavesInBox(mins, maxs,
					 [&out](int leaf)
					 {
						 out.push_back(leaf);
						 return true;
					 });
}

void CHostLeafGrid::LeavesInSphere(const Vector& centre, float radius, std::vector<int>& out) const
{
	out.clear();
	// Written this way round so that a NaN radius is refused along with negative ones.
	if (!(radius >= 0.0f))
		return;
	const Vector reach(radius, radius, radius);
	std::vector<int> inBox;
	LeavesInBox(centre - reach, centre + reach, inBox);
	const int counts[3] = {m_countX, m_countY, m_countZ};
	for (int leaf : inBox)
	{
		const int cell[3] = {leaf % m_countX, (leaf / m_countX) % m_countY, leaf / (m_countX * m_countY)};
		Vector mins, maxs;
		LeafBounds(leaf, mins, maxs);
		double distanceSquared = 0.0;
		for (int axis = 0; axis < 3; ++axis)
		{
			double gap = 0.0;
			// An edge cell has no gap on its outer side, since it also stands for everything
			// beyond the grid there.
			if (centre[axis] < mins[axis] && cell[axis] > 0)
				gap = mins[axis] - centre[axis];
			else if (centre[axis] > maxs[axis] && cell[axis] < counts[axis] - 1)
				gap = centre[axis] - maxs[axis];
			distanceSquared += gap * gap;
		}
		if (distanceSquared <= static_cast<double>(radius) * radius)
			out.push_back(leaf);
	}
}

int CHostLeafGrid::LeafAt(const Vector& point) const
{
	return Cell(point.x, 0) + m_countX * (Cell(point.y, 1) + m_countY * Cell(point.z, 2));
}
