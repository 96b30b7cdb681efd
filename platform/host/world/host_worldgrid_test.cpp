#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/engine/tracelist.h"
#include "platform/host/world/host_trace.h"
#include "platform/host/world/host_worldgrid.h"

namespace
{
// Coordinates on a 16-unit lattice, so boxes share faces and rays meet several
// at the same fraction: the cases where the order boxes are tried in shows.
float Lattice(std::mt19937& rng, int lo, int hi)
{
	return 16.0f * static_cast<float>(std::uniform_int_distribution<int>(lo, hi)(rng));
}

// A map-like mix: a floor under everything, crates, long walls, flat plates,
// a few boxes far outside the rest, and some of other contents.
std::vector<HostWorldBox> RandomWorld(std::mt19937& rng, int count)
{
	std::vector<HostWorldBox> boxes;
	boxes.push_back({Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1});
	for (int n = 1; n < count; ++n)
	{
		HostWorldBox box;
		box.mins = Vector(Lattice(rng, -100, 100), Lattice(rng, -100, 100), Lattice(rng, -2, 8));
		Vector size(Lattice(rng, 0, 6), Lattice(rng, 0, 6), Lattice(rng, 0, 8));
		switch (n % 7)
		{
		case 0:
			size.x = Lattice(rng, 20, 80); // a wall along x
			break;
		case 1:
			size.y = Lattice(rng, 20, 80);
			break;
		case 2:
			box.mins *= 8.0f; // far out: held by the grid's edge cells
			break;
		case 3:
			size.z = 0.0f; // a plate
			break;
		default:
			break;
		}
		box.maxs = box.mins + size;
		box.contents = n % 5 == 0 ? 0x20 : (n % 11 == 0 ? 0x4000 : 1);
		boxes.push_back(box);
	}
	return boxes;
}

std::vector<int> BruteForce(const std::vector<HostWorldBox>& boxes, const Vector& lo, const Vector& hi)
{
	std::vector<int> found;
	for (size_t n = 0; n < boxes.size(); ++n)
		if (BoxesOverlap(boxes[n].mins, boxes[n].maxs, lo, hi))
			found.push_back(static_cast<int>(n));
	return found;
}

Vector RandomPoint(std::mt19937& rng, float spread)
{
	std::uniform_real_distribution<float> d(-spread, spread);
	return Vector(d(rng), d(rng), std::uniform_real_distribution<float>(-40.0f, 160.0f)(rng));
}

std::string WorldText(const std::vector<HostWorldBox>& boxes)
{
	std::string text;
	for (const HostWorldBox& b : boxes)
		text += std::to_string(b.mins.x) + " " + std::to_string(b.mins.y) + " " + std::to_string(b.mins.z) + " " +
				std::to_string(b.maxs.x) + " " + std::to_string(b.maxs.y) + " " + std::to_string(b.maxs.z) + " " +
				std::to_string(b.contents) + "\n";
	return text;
}

void ExpectSameTrace(const TraceResult& grid, const TraceResult& scan, const std::string& what)
{
	EXPECT_EQ(grid.fraction, scan.fraction) << what;
	EXPECT_EQ(grid.startsolid, scan.startsolid) << what;
	EXPECT_EQ(grid.allsolid, scan.allsolid) << what;
	EXPECT_EQ(grid.contents, scan.contents) << what;
	EXPECT_EQ(grid.endpos, scan.endpos) << what;
	EXPECT_EQ(grid.plane.normal, scan.plane.normal) << what;
	EXPECT_EQ(grid.plane.dist, scan.plane.dist) << what;
	EXPECT_EQ(grid.m_pEnt, scan.m_pEnt) << what;
}
} // namespace

TEST(HostWorldGrid, GathersAndPointContentsMatchABruteForceScan)
{
	std::mt19937 rng(37);
	for (int count : {5, 16, 300})
	{
		const std::vector<HostWorldBox> boxes = RandomWorld(rng, count);
		CHostWorldGrid grid;
		grid.Build(boxes);
		if (count >= CHostWorldGrid::kMinBoxes)
		{
			EXPECT_GT(grid.CellsX() * grid.CellsY(), 1) << count;
			EXPECT_GE(grid.LargeCount(), 1) << "the floor fills too many cells to be listed in each";
		}
		std::vector<int> found;
		for (int q = 0; q < 2000; ++q)
		{
			// Points, short sweeps, long sweeps, regions beyond every box, faces exactly touching.
			Vector lo = RandomPoint(rng, q % 4 == 0 ? 20000.0f : 1800.0f);
			Vector size = q % 5 == 0
							  ? Vector()
							  : Vector(Lattice(rng, 0, q % 3 == 0 ? 200 : 4), Lattice(rng, 0, 4), Lattice(rng, 0, 6));
			// Corners shared with a box: the query starts at its maximum, or ends at its minimum.
			const HostWorldBox& touched = boxes[static_cast<size_t>(q) % boxes.size()];
			if (q % 7 == 0)
				lo = touched.maxs;
			else if (q % 7 == 1)
				lo = touched.mins - size;
			const Vector hi = lo + size;
			grid.Gather(lo, hi, found);
			ASSERT_EQ(found, BruteForce(boxes, lo, hi)) << count << " boxes, query " << q;
			// The point query of each corner: the contents of every box holding it, faces included.
			for (const Vector& point : {lo, hi})
			{
				int contents = 0;
				for (int n : BruteForce(boxes, point, point))
					contents |= boxes[static_cast<size_t>(n)].contents;
				ASSERT_EQ(grid.PointContents(point), contents) << count << " boxes, query " << q;
			}
		}
	}
}

// Every trace service answers the same with the grid as with a scan of every box,
// field for field, also after boxes are added, and after the world is replaced.
TEST(HostWorldGrid, TracesMatchAScanOfEveryBox)
{
	std::mt19937 rng(3701);
	CHostEngineTrace grid, scan;
	scan.SetWorldGridEnabled(false);
	std::vector<HostWorldBox> boxes = RandomWorld(rng, 250);
	const std::string text = WorldText(boxes);
	ASSERT_EQ(grid.LoadWorld("maps/grid.world", text.c_str()), 250);
	ASSERT_EQ(scan.LoadWorld("maps/grid.world", text.c_str()), 250);

	auto compareAll = [&](const char* stage)
	{
		CTraceListData gridList, scanList;
		for (int q = 0; q < 1500; ++q)
		{
			const std::string what = std::string(stage) + " query " + std::to_string(q);
			const Vector start = RandomPoint(rng, 1700.0f);
			// Along the lattice (to meet faces head on) or any way; short probes and long sight lines.
			const float reach = q % 4 == 0 ? 2500.0f : 120.0f;
			Vector end = start + (q % 2 ? Vector(reach, 0, 0) : RandomPoint(rng, reach) * 0.5f);
			Ray ray;
			if (q % 3 == 0)
				ray.Init(start, end);
			else
				ray.Init(start, end, Vector(-16, -16, 0), Vector(16, 16, q % 3 == 1 ? 72.0f : 0.0f));
			const unsigned int mask = q % 6 == 0 ? 0x21u : 1u;
			TraceResult a, b;
			grid.TraceRay(ray, mask, nullptr, &a);
			scan.TraceRay(ray, mask, nullptr, &b);
			ExpectSameTrace(a, b, what + " TraceRay");

			grid.SetupLeafAndEntityListRay(ray, &gridList);
			scan.SetupLeafAndEntityListRay(ray, &scanList);
			ASSERT_EQ(gridList.m_nLeafCount, scanList.m_nLeafCount) << what;
			for (int n = 0; n < gridList.m_nLeafCount; ++n)
				ASSERT_EQ(gridList.m_aLeafList[n], scanList.m_aLeafList[n]) << what;
			grid.TraceRayAgainstLeafAndEntityList(ray, &gridList, mask, nullptr, &a);
			ExpectSameTrace(a, b, what + " against the gathered list");

			EXPECT_EQ(grid.GetPointContents(start, nullptr), scan.GetPointContents(start, nullptr)) << what;
		}
	};
	compareAll("loaded");

	// Boxes added one at a time, some beyond the bounds the grid was built for.
	for (int n = 0; n < 40; ++n)
	{
		const Vector mins = RandomPoint(rng, n % 4 == 0 ? 6000.0f : 1500.0f);
		const Vector maxs = mins + Vector(Lattice(rng, 0, 8), Lattice(rng, 0, 8), Lattice(rng, 1, 8));
		grid.AddWorldBox(mins, maxs, 1);
		scan.AddWorldBox(mins, maxs, 1);
		Ray ray;
		ray.Init(mins - Vector(40, 0, -1), maxs + Vector(40, 0, -1), Vector(-8, -8, 0), Vector(8, 8, 8));
		TraceResult a, b;
		grid.TraceRay(ray, 1, nullptr, &a);
		scan.TraceRay(ray, 1, nullptr, &b);
		ExpectSameTrace(a, b, "just added box " + std::to_string(n));
		EXPECT_LT(a.fraction, 1.0f) << "the trace toward a box added a moment ago meets it";
	}
	compareAll("added");

	// A new world replaces the old one: no box of the old world is still hit.
	boxes = RandomWorld(rng, 120);
	const std::string second = WorldText(boxes);
	grid.LoadWorld("maps/grid2.world", second.c_str());
	scan.LoadWorld("maps/grid2.world", second.c_str());
	compareAll("reloaded");
	grid.ClearWorld();
	scan.ClearWorld();
	compareAll("cleared");
}

// Boxes far larger than the rest of the map, up to the whole coordinate range,
// added after the world was loaded: a line or a swept box aimed at one stops on
// its face, with the grid as without it, whichever side it comes from.
TEST(HostWorldGrid, BoxesOfAnySizeAddedAfterLoadingAreHit)
{
	std::mt19937 rng(4000);
	const std::string text = WorldText(RandomWorld(rng, 40));
	struct Row
	{
		float side;
		Vector centre;
	} rows[] = {{1200, Vector(0, 0, 600)},		   {4000, Vector(0, 0, 600)},		 {4000, Vector(-4000, 4000, 4000)},
				{16000, Vector(8000, -8000, 300)}, {32768, Vector(0, 0, -1000)}};
	for (const Row& row : rows)
	{
		CHostEngineTrace grid, scan;
		scan.SetWorldGridEnabled(false);
		ASSERT_EQ(grid.LoadWorld("maps/big.world", text.c_str()), 40);
		ASSERT_EQ(scan.LoadWorld("maps/big.world", text.c_str()), 40);
		// A slab 16 units thick across x and y, its top face at centre.z.
		const Vector half(row.side * 0.5f, row.side * 0.5f, 0.0f);
		grid.AddWorldBox(row.centre - half - Vector(0, 0, 16), row.centre + half, 1);
		scan.AddWorldBox(row.centre - half - Vector(0, 0, 16), row.centre + half, 1);
		for (int q = 0; q < 60; ++q)
		{
			const std::string what = std::to_string(row.side) + " slab, shot " + std::to_string(q);
			// From above the slab, down onto a random point of its top, from near or far.
			const float u = std::uniform_real_distribution<float>(-0.49f, 0.49f)(rng) * row.side;
			const float v = std::uniform_real_distribution<float>(-0.49f, 0.49f)(rng) * row.side;
			const Vector target = row.centre + Vector(u, v, 0);
			const Vector start = target + Vector(q % 5 * 100.0f - 200.0f, 150.0f, q % 2 ? 3000.0f : 200.0f);
			const Vector end = start + (target - start) * 2.0f;
			Ray ray;
			if (q % 3 == 0)
				ray.Init(start, end, Vector(-16, -16, 0), Vector(16, 16, 72));
			else
				ray.Init(start, end);
			TraceResult a, b;
			grid.TraceRay(ray, 1, nullptr, &a);
			scan.TraceRay(ray, 1, nullptr, &b);
			ExpectSameTrace(a, b, what);
			// Other boxes may stand in the way above the slab; the slab itself is never passed.
			EXPECT_LE(a.fraction, 0.5f + 1e-3f) << what;
			EXPECT_GE(a.endpos.z, row.centre.z - 0.01f) << what;
		}
	}
}

// Worlds of too few boxes for a grid, or sweeps over more cells than there are boxes, are
// traced through every box in order: the same answers as a scan, list for list.
TEST(HostWorldGrid, SmallWorldsAndWideSweepsMatchAScanOfEveryBox)
{
	std::mt19937 rng(5113);
	for (int count : {1, 6, CHostWorldGrid::kMinBoxes - 1, CHostWorldGrid::kMinBoxes, 40})
	{
		CHostEngineTrace grid, scan;
		scan.SetWorldGridEnabled(false);
		const std::string text = WorldText(RandomWorld(rng, count));
		ASSERT_EQ(grid.LoadWorld("maps/small.world", text.c_str()), count);
		ASSERT_EQ(scan.LoadWorld("maps/small.world", text.c_str()), count);
		CTraceListData gridList, scanList;
		for (int q = 0; q < 400; ++q)
		{
			const std::string what = std::to_string(count) + " boxes, query " + std::to_string(q);
			const Vector start = RandomPoint(rng, 1700.0f);
			const Vector end = q % 4 == 0 ? start : start + RandomPoint(rng, q % 2 ? 3000.0f : 150.0f);
			Ray ray;
			if (q % 3 == 0)
				ray.Init(start, end);
			else
				ray.Init(start, end, Vector(-16, -16, 0), Vector(16, 16, 72));
			TraceResult a, b;
			grid.TraceRay(ray, q % 5 == 0 ? 0x20u : 1u, nullptr, &a);
			scan.TraceRay(ray, q % 5 == 0 ? 0x20u : 1u, nullptr, &b);
			ExpectSameTrace(a, b, what);
			grid.SetupLeafAndEntityListRay(ray, &gridList);
			scan.SetupLeafAndEntityListRay(ray, &scanList);
			ASSERT_EQ(gridList.m_nLeafCount, scanList.m_nLeafCount) << what;
			for (int n = 0; n < gridList.m_nLeafCount; ++n)
				ASSERT_EQ(gridList.m_aLeafList[n], scanList.m_aLeafList[n]) << what;
		}
	}
}
