#include "platform/host/world/host_worldgrid.h"

#include <algorithm>
#include <cmath>

void CHostWorldGrid::Build(const std::vector<HostWorldBox>& boxes)
{
	const int count = static_cast<int>(boxes.size());
	m_bounds.resize(boxes.size());
	for (int n = 0; n < count; ++n)
	{
		const HostWorldBox& box = boxes[static_cast<size_t>(n)];
		m_bounds[static_cast<size_t>(n)] = {box.mins, box.maxs, box.contents};
	}
	m_cellStart.clear();
	m_cellBoxes.clear();
	m_large.clear();
	m_seen.assign(boxes.size(), 0);
	m_query = 0;
	m_cellsX = m_cellsY = 0;
	m_pointGroups.clear();
	// Without a grid a point is tested against every box.
	auto groupAll = [this, count]
	{
		for (int n = 0; n < count; ++n)
			AddToGroups(m_pointGroups, n, m_bounds[static_cast<size_t>(n)]);
	};
	if (count < kMinBoxes)
	{
		groupAll();
		return;
	}

	Vector lo = m_bounds[0].mins, hi = m_bounds[0].maxs;
	for (const Bounds& b : m_bounds)
		for (int i = 0; i < 2; ++i)
		{
			lo[i] = std::min(lo[i], b.mins[i]);
			hi[i] = std::max(hi[i], b.maxs[i]);
		}
	const float extent = std::max(hi.x - lo.x, hi.y - lo.y);
	if (!std::isfinite(extent))
	{
		groupAll();
		return;
	}
	m_cellSize = std::max(kMinCellSize, extent / static_cast<float>(kMaxCellsPerAxis));
	m_originX = lo.x;
	m_originY = lo.y;
	m_cellsX = std::min(kMaxCellsPerAxis, static_cast<int>((hi.x - lo.x) / m_cellSize) + 1);
	m_cellsY = std::min(kMaxCellsPerAxis, static_cast<int>((hi.y - lo.y) / m_cellSize) + 1);

	// Two passes over the boxes: count each cell's boxes, then place them, in index order.
	const size_t cells = static_cast<size_t>(m_cellsX) * static_cast<size_t>(m_cellsY);
	m_cellStart.assign(cells + 1, 0);
	std::vector<char> large(boxes.size(), 0);
	for (int pass = 0; pass < 2; ++pass)
	{
		std::vector<int> fill;
		if (pass == 1)
		{
			for (size_t c = 0; c < cells; ++c)
				m_cellStart[c + 1] += m_cellStart[c];
			m_cellBoxes.resize(static_cast<size_t>(m_cellStart[cells]));
			fill.assign(m_cellStart.begin(), m_cellStart.end() - 1);
		}
		for (int n = 0; n < count; ++n)
		{
			const Bounds& b = m_bounds[static_cast<size_t>(n)];
			const int x0 = CellX(b.mins.x), x1 = CellX(b.maxs.x), y0 = CellY(b.mins.y), y1 = CellY(b.maxs.y);
			if (pass == 0 && (x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerBox)
			{
				large[static_cast<size_t>(n)] = 1;
				AddToGroups(m_pointGroups, static_cast<int>(m_large.size()), b);
				m_large.push_back(n);
			}
			if (large[static_cast<size_t>(n)])
				continue;
			for (int y = y0; y <= y1; ++y)
				for (int x = x0; x <= x1; ++x)
				{
					const size_t cell = static_cast<size_t>(y) * static_cast<size_t>(m_cellsX) + static_cast<size_t>(x);
					if (pass == 0)
						++m_cellStart[cell + 1];
					else
						m_cellBoxes[static_cast<size_t>(fill[cell]++)] = n;
				}
		}
	}
}

int CHostWorldGrid::CellX(float x) const
{
	// At or above the grid's start truncation is the floor; below it (or not a number) the first cell.
	const float cell = (x - m_originX) / m_cellSize;
	if (!(cell >= 0.0f))
		return 0;
	return cell >= static_cast<float>(m_cellsX) ? m_cellsX - 1 : static_cast<int>(cell);
}

int CHostWorldGrid::CellY(float y) const
{
	// At or above the grid's start truncation is the floor; below it (or not a number) the first cell.
	const float cell = (y - m_originY) / m_cellSize;
	if (!(cell >= 0.0f))
		return 0;
	return cell >= static_cast<float>(m_cellsY) ? m_cellsY - 1 : static_cast<int>(cell);
}

void CHostWorldGrid::ScanAll(const Vector& lo, const Vector& hi, std::vector<int>& out) const
{
	const int count = static_cast<int>(m_bounds.size());
	for (int n = 0; n < count; ++n)
		if (m_bounds[static_cast<size_t>(n)].Meets(lo, hi))
			out.push_back(n);
}

void CHostWorldGrid::Gather(const Vector& lo, const Vector& hi, std::vector<int>& out)
{
	out.clear();
	if (m_cellsX == 0)
	{
		ScanAll(lo, hi, out);
		return;
	}
	const int x0 = CellX(lo.x), x1 = CellX(hi.x), y0 = CellY(lo.y), y1 = CellY(hi.y);
	// A sweep across much of the map meets most boxes anyway: one pass in order is cheaper.
	if (!Narrows(lo, hi))
	{
		ScanAll(lo, hi, out);
		return;
	}
	for (int n : m_large)
		if (m_bounds[static_cast<size_t>(n)].Meets(lo, hi))
			out.push_back(n);
	if (++m_query == 0)
	{
		std::fill(m_seen.begin(), m_seen.end(), 0);
		m_query = 1;
	}
	const bool oneCell = x0 == x1 && y0 == y1;
	for (int y = y0; y <= y1; ++y)
		for (int x = x0; x <= x1; ++x)
		{
			const size_t cell = static_cast<size_t>(y) * static_cast<size_t>(m_cellsX) + static_cast<size_t>(x);
			for (int k = m_cellStart[cell]; k < m_cellStart[cell + 1]; ++k)
			{
				const int n = m_cellBoxes[static_cast<size_t>(k)];
				if (!oneCell)
				{
					if (m_seen[static_cast<size_t>(n)] == m_query)
						continue;
					m_seen[static_cast<size_t>(n)] = m_query;
				}
				if (m_bounds[static_cast<size_t>(n)].Meets(lo, hi))
					out.push_back(n);
			}
		}
	if (!oneCell || !m_large.empty())
		std::sort(out.begin(), out.end());
}

void CHostWorldGrid::AddToGroups(std::vector<PointGroup>& groups, int place, const Bounds& box)
{
	const int k = place % 4;
	if (k == 0)
		groups.push_back(PointGroup{});
	PointGroup& g = groups.back();
	g.minX[k] = box.mins.x;
	g.minY[k] = box.mins.y;
	g.minZ[k] = box.mins.z;
	g.maxX[k] = box.maxs.x;
	g.maxY[k] = box.maxs.y;
	g.maxZ[k] = box.maxs.z;
	g.contents[k] = box.contents;
}

// A point lies in one cell: no box comes twice and the order does not matter to an or, so it
// needs neither the marks nor the sort a Gather does. The grouped boxes have every comparison
// made, not cut short: a point's boxes hold or miss it at random, and branches on them
// mispredict. A comparison of four gives -1 in each place that holds.
int CHostWorldGrid::PointContents(const Vector& point) const
{
	const Float4 x = {point.x, point.x, point.x, point.x};
	const Float4 y = {point.y, point.y, point.y, point.y};
	const Float4 z = {point.z, point.z, point.z, point.z};
	Int4 found = {0, 0, 0, 0};
	for (const PointGroup& g : m_pointGroups)
		found |=
			g.contents & (g.minX <= x) & (g.maxX >= x) & (g.minY <= y) & (g.maxY >= y) & (g.minZ <= z) & (g.maxZ >= z);
	int contents = found[0] | found[1] | found[2] | found[3];
	if (m_cellsX == 0)
		return contents;
	const size_t cell =
		static_cast<size_t>(CellY(point.y)) * static_cast<size_t>(m_cellsX) + static_cast<size_t>(CellX(point.x));
	for (int k = m_cellStart[cell]; k < m_cellStart[cell + 1]; ++k)
		contents |= m_bounds[static_cast<size_t>(m_cellBoxes[static_cast<size_t>(k)])].ContentsAt(point);
	return contents;
}
