#pragma once
// The host's stand-in for the world's tree of leaves: a grid of 256-unit
// cubes over the bounds of the map's world boxes. Every cell is a leaf of area
// 0; a leaf's water volume is the index (among the water boxes) of the first
// water box it touches, -1 for none. Shapes outside the grid are held by its
// edge cells, so every renderable gets leaves.
#include <cmath>
#include <cstdint>
#include <vector>

#include "brodel1/math/vector.h"
#include "platform/host/world/host_worldgrid.h"

class CHostLeafGrid
{
public:
	static constexpr float kCellSize = 256.0f;
	// Leaf numbers are 16-bit; a map whose grid would hold more cells gets larger ones.
	static constexpr int kMaxLeaves = 32768;

	// Covers these boxes; with none, one cell around the origin.
	void Build(const std::vector<HostWorldBox>& boxes);
	// Names the grid's contents: each build takes a number no other build in the process takes
	// (0: never built).
	uint32_t BuildId() const { return m_buildId; }
	int LeafCount() const { return m_countX * m_countY * m_countZ; }
	float CellSize() const { return m_cellSize; }
	void LeafBounds(int leaf, Vector& mins, Vector& maxs) const;
	int WaterVolume(int leaf) const { return leaf >= 0 && leaf < LeafCount() ? m_water[leaf] : -1; }
	// The water boxes in world-file order: a water volume's index is its place here.
	const std::vector<HostWorldBox>& WaterBoxes() const { return m_waterBoxes; }
	const Vector& Mins() const { return m_mins; }
	const Vector& Maxs() const { return m_maxs; }

	// The leaves touching the box, in leaf order.
	void LeavesInBox(const Vector& mins, const Vector& maxs, std::vector<int>& out) const;
	// The same leaves, in the same order, handed to visit (leaf) one by one until it answers false;
	// false then. Nothing is gathered aside.
	template <class Visit> bool VisitLeavesInBox(const Vector& mins, const Vector& maxs, Visit&& visit) const
	{
		const int x0 = Cell(mins.x, 0), x1 = Cell(maxs.x, 0);
		const int y0 = Cell(mins.y, 1), y1 = Cell(maxs.y, 1);
		const int z0 = Cell(mins.z, 2), z1 = Cell(maxs.z, 2);
		for (int z = z0; z <= z1; ++z)
			for (int y = y0; y <= y1; ++y)
				for (int x = x0; x <= x1; ++x)
					if (!visit(x + m_countX * (y + m_countY * z)))
						return false;
		return true;
	}
	// The leaves the sphere touches, in leaf order; the outer cells reach on beyond the grid's edge,
	// as the point lookup has it.
	void LeavesInSphere(const Vector& centre, float radius, std::vector<int>& out) const;
	// The leaf holding the point (clamped into the grid).
	int LeafAt(const Vector& point) const;

private:
	// Inline, and without the library's floor: every renderable that moves asks for its cells.
	// For a value at or above the grid's start, truncation is the floor.
	int Cell(float value, int axis) const
	{
		const int count = axis == 0 ? m_countX : (axis == 1 ? m_countY : m_countZ);
		if (!std::isfinite(value))
			return value > 0.0f ? count - 1 : 0;
		const float cell = (value - m_mins[axis]) / m_cellSize;
		if (cell < 0.0f)
			return 0;
		if (cell >= static_cast<float>(count))
			return count - 1;
		return static_cast<int>(cell);
	}
	Vector m_mins, m_maxs;
	float m_cellSize = kCellSize;
	int m_countX = 1, m_countY = 1, m_countZ = 1;
	std::vector<int16_t> m_water;
	std::vector<HostWorldBox> m_waterBoxes;
	uint32_t m_buildId = 0;
};
