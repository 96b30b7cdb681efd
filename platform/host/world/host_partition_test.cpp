#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/host/world/host_partition.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The partition never looks inside a handle entity: any distinct address serves.
char g_entities[600];
IHandleEntity* Ent(int i) { return reinterpret_cast<IHandleEntity*>(&g_entities[i]); }
int IndexOf(IHandleEntity* e) { return static_cast<int>(reinterpret_cast<char*>(e) - g_entities); }

class CCollect final : public IPartitionEnumerator
{
public:
	IterationReply EnumElement(IHandleEntity* e) override
	{
		found.push_back(IndexOf(e));
		return stopAfter > 0 && static_cast<int>(found.size()) >= stopAfter ? ITERATION_STOP : ITERATION_CONTINUE;
	}
	std::string Sorted() const
	{
		std::vector<int> s = found;
		std::sort(s.begin(), s.end());
		std::string out;
		for (int i : s)
			out += std::string(out.empty() ? "" : " ") + static_cast<char>('A' + i);
		return out;
	}
	std::vector<int> found;
	int stopAfter = 0;
};

// A: small solid non-static box at the origin; B: trigger along +x; C: far away;
// D: a floor larger than the grid's limit for one element; E: never placed;
// F: placed but in no list.
struct PartitionFixture
{
	CHostSpatialPartition p;
	PartitionHandle h[6];
	PartitionFixture()
	{
		for (int i = 0; i < 6; ++i)
			h[i] = p.CreateHandle(Ent(i));
		Place(0, Vector(0, 0, 0), Vector(10, 10, 10),
			  SPATIAL_SERVER_SOLID_EDICTS | SPATIAL_SERVER_NON_STATIC_EDICTS);
		Place(1, Vector(100, 0, 0), Vector(110, 10, 10), SPATIAL_SERVER_TRIGGER_EDICTS);
		Place(2, Vector(1000, 1000, 0), Vector(1010, 1010, 10), SPATIAL_SERVER_NON_STATIC_EDICTS);
		Place(3, Vector(-5000, -5000, -10), Vector(5000, 5000, 0), SPATIAL_SERVER_SOLID_EDICTS);
		p.Insert(SPATIAL_SERVER_SOLID_EDICTS, h[4]);
		Place(5, Vector(0, 0, 0), Vector(1, 1, 1), 0);
	}
	void Place(int i, const Vector& mins, const Vector& maxs, int lists)
	{
		p.ElementMoved(h[i], mins, maxs);
		p.Insert(lists, h[i]);
	}
	std::string Box(int mask, const Vector& mins, const Vector& maxs)
	{
		CCollect c;
		p.EnumerateElementsInBox(mask, mins, maxs, false, &c);
		return c.Sorted();
	}
};
} // namespace

TEST(HostPartition, EnumeratesByShapeAndList)
{
	PartitionFixture f;
	const int all = SPATIAL_ALL_LISTS;
	Ray lineRay, boxRay;
	lineRay.Init(Vector(-50, 5, 5), Vector(200, 5, 5));
	boxRay.Init(Vector(-50, 5, 20), Vector(200, 5, 20), Vector(-2, -2, -12), Vector(2, 2, 2));
	struct Case
	{
		const char* name;
		char shape; // b box, s sphere, r ray, p point
		int mask;
		Vector a, b;
		float radius;
		const Ray* ray;
		const char* expected;
	} cases[] = {
		{"box at origin, all lists", 'b', all, Vector(-1, -1, -1), Vector(5, 5, 5), 0, nullptr, "A D"},
		{"box at origin, triggers only", 'b', SPATIAL_SERVER_TRIGGER_EDICTS, Vector(-1, -1, -1), Vector(5, 5, 5), 0,
		 nullptr, ""},
		{"box over the trigger", 'b', SPATIAL_SERVER_TRIGGER_EDICTS | SPATIAL_SERVER_NON_STATIC_EDICTS,
		 Vector(90, -5, 1), Vector(120, 5, 5), 0, nullptr, "B"},
		{"faces touching count", 'b', all, Vector(10, 10, 10), Vector(20, 20, 20), 0, nullptr, "A"},
		{"sphere far away", 's', SPATIAL_SERVER_NON_STATIC_EDICTS, Vector(1005, 1005, 5), Vector(), 3, nullptr, "C"},
		{"sphere just short of A", 's', SPATIAL_SERVER_SOLID_EDICTS, Vector(20, 5, 5), Vector(), 9.9f, nullptr, "D"},
		{"sphere reaching A", 's', SPATIAL_SERVER_SOLID_EDICTS, Vector(20, 5, 5), Vector(), 10.5f, nullptr, "A D"},
		{"line along x", 'r', all, Vector(), Vector(), 0, &lineRay, "A B"},
		{"swept box above, reaching down", 'r', all, Vector(), Vector(), 0, &boxRay, "A B"},
		{"point inside A", 'p', all, Vector(5, 5, 5), Vector(), 0, nullptr, "A"},
		{"point on the floor's far corner", 'p', all, Vector(5000, 5000, 0), Vector(), 0, nullptr, "D"},
		{"point outside the grid", 'p', all, Vector(-90000, 0, 0), Vector(), 0, nullptr, ""},
	};
	for (const Case& c : cases)
	{
		CCollect collect;
		switch (c.shape)
		{
		case 'b':
			f.p.EnumerateElementsInBox(c.mask, c.a, c.b, false, &collect);
			break;
		case 's':
			f.p.EnumerateElementsInSphere(c.mask, c.a, c.radius, false, &collect);
			break;
		case 'r':
			f.p.EnumerateElementsAlongRay(c.mask, *c.ray, false, &collect);
			break;
		default:
			f.p.EnumerateElementsAtPoint(c.mask, c.a, false, &collect);
			break;
		}
		EXPECT_EQ(collect.Sorted(), c.expected) << c.name;
	}
	EXPECT_EQ(f.p.ElementCount(), 6);
}

TEST(HostPartition, MovesListChangesAndRemoval)
{
	PartitionFixture f;
	const int all = SPATIAL_ALL_LISTS;
	// Across many cells and back.
	f.p.ElementMoved(f.h[0], Vector(1000, 1000, 0), Vector(1001, 1001, 1));
	EXPECT_EQ(f.Box(all, Vector(-1, -1, 1), Vector(5, 5, 5)), "");
	EXPECT_EQ(f.Box(all, Vector(990, 990, 1), Vector(1020, 1020, 5)), "A C");
	f.p.ElementMoved(f.h[0], Vector(0, 0, 0), Vector(10, 10, 10));
	EXPECT_EQ(f.Box(all, Vector(990, 990, 1), Vector(1020, 1020, 5)), "C");
	// From a single cell to the large list and back.
	f.p.ElementMoved(f.h[0], Vector(-8000, -8000, 0), Vector(8000, 8000, 10));
	EXPECT_EQ(f.Box(all, Vector(7000, -7000, 5), Vector(7001, -6999, 6)), "A");
	f.p.ElementMoved(f.h[0], Vector(0, 0, 0), Vector(10, 10, 10));
	EXPECT_EQ(f.Box(all, Vector(7000, -7000, 5), Vector(7001, -6999, 6)), "");

	f.p.Remove(SPATIAL_SERVER_SOLID_EDICTS, f.h[0]);
	EXPECT_EQ(f.p.GetLists(f.h[0]), SPATIAL_SERVER_NON_STATIC_EDICTS);
	EXPECT_EQ(f.Box(SPATIAL_SERVER_SOLID_EDICTS, Vector(1, 1, 1), Vector(2, 2, 2)), "");
	f.p.RemoveAndInsert(SPATIAL_SERVER_NON_STATIC_EDICTS, SPATIAL_SERVER_TRIGGER_EDICTS, f.h[0]);
	EXPECT_EQ(f.p.GetLists(f.h[0]), SPATIAL_SERVER_TRIGGER_EDICTS);
	f.p.Remove(f.h[0]);
	EXPECT_EQ(f.Box(all, Vector(1, 1, 1), Vector(2, 2, 2)), "");

	// A destroyed handle is gone and its slot is reused without old state.
	f.p.DestroyHandle(f.h[2]);
	EXPECT_EQ(f.Box(all, Vector(990, 990, 1), Vector(1020, 1020, 5)), "");
	PartitionHandle again = f.p.CreateHandle(Ent(7));
	EXPECT_EQ(again, f.h[2]);
	EXPECT_EQ(f.p.GetLists(again), 0);
	EXPECT_EQ(f.Box(all, Vector(990, 990, 1), Vector(1020, 1020, 5)), "");
	EXPECT_EQ(f.p.ElementCount(), 6);

	// Bad handles and bad bounds are refused without harm.
	qv::LogCapture log;
	f.p.DestroyHandle(f.h[2] + 100);
	f.p.Insert(all, SPATIAL_INVALID_HANDLE);
	f.p.ElementMoved(f.h[1], Vector(NAN, 0, 0), Vector(1, 1, 1));
	EXPECT_EQ(f.Box(all, Vector(-1e6f, -1e6f, -1e6f), Vector(1e6f, 1e6f, 1e6f)), "D");
	f.p.ElementMoved(f.h[1], Vector(5, 5, 5), Vector(4, 4, 4)); // minimum above maximum
	EXPECT_EQ(f.Box(all, Vector(-1e6f, -1e6f, -1e6f), Vector(1e6f, 1e6f, 1e6f)), "D");
}

TEST(HostPartition, SuppressionAndHiding)
{
	PartitionFixture f;
	const int all = SPATIAL_ALL_LISTS;
	f.p.SuppressLists(SPATIAL_SERVER_SOLID_EDICTS, true);
	EXPECT_EQ(f.p.GetSuppressedLists(), SPATIAL_SERVER_SOLID_EDICTS);
	// A is also in the non-static list, so it is still found; D is not.
	EXPECT_EQ(f.Box(all, Vector(-1, -1, -1), Vector(5, 5, 5)), "A");
	f.p.SuppressLists(SPATIAL_SERVER_SOLID_EDICTS, false);
	EXPECT_EQ(f.p.GetSuppressedLists(), 0);
	EXPECT_EQ(f.Box(all, Vector(-1, -1, -1), Vector(5, 5, 5)), "A D");

	int outer = f.p.HideElement(f.h[0]);
	int inner = f.p.HideElement(f.h[0]);
	EXPECT_EQ(f.Box(all, Vector(-1, -1, -1), Vector(5, 5, 5)), "D");
	f.p.UnhideElement(f.h[0], inner);
	EXPECT_EQ(f.Box(all, Vector(-1, -1, -1), Vector(5, 5, 5)), "D") << "the outer hide still holds";
	f.p.UnhideElement(f.h[0], outer);
	EXPECT_EQ(f.Box(all, Vector(-1, -1, -1), Vector(5, 5, 5)), "A D");
}

namespace
{
// Brings a queued element up to date the way the game's dirty list does.
class CMoveOnQuery final : public IPartitionQueryCallback
{
public:
	void OnPartitionQuery() override
	{
		++calls;
		if (partition && pending)
		{
			partition->ElementMoved(handle, Vector(0, 0, 0), Vector(1, 1, 1));
			pending = false;
		}
	}
	CHostSpatialPartition* partition = nullptr;
	PartitionHandle handle = 0;
	bool pending = false;
	int calls = 0;
};

// Removes and moves elements while it is being called, and queries again.
class CMeddler final : public IPartitionEnumerator
{
public:
	IterationReply EnumElement(IHandleEntity* e) override
	{
		seen.push_back(IndexOf(e));
		for (int i = 0; i < 6; ++i)
			if (i != IndexOf(e))
				partition->ElementMoved(f->h[i], Vector(3000, 3000, 0), Vector(3001, 3001, 1));
		CCollect inner;
		partition->EnumerateElementsAtPoint(SPATIAL_ALL_LISTS, Vector(3000, 3000, 0), false, &inner);
		innerCount = static_cast<int>(inner.found.size());
		return ITERATION_CONTINUE;
	}
	CHostSpatialPartition* partition = nullptr;
	PartitionFixture* f = nullptr;
	std::vector<int> seen;
	int innerCount = 0;
};
} // namespace

TEST(HostPartition, CallbacksRunBeforeQueriesAndEnumeratorsMayChangeThePartition)
{
	PartitionFixture f;
	CMoveOnQuery callback;
	callback.partition = &f.p;
	callback.handle = f.h[2];
	callback.pending = true;
	f.p.InstallQueryCallback(&callback);
	f.p.InstallQueryCallback(&callback); // installed once only
	// C was far away; the callback moves it to the origin before the query is answered.
	EXPECT_EQ(f.Box(SPATIAL_SERVER_NON_STATIC_EDICTS, Vector(0, 0, 0), Vector(2, 2, 2)), "A C");
	EXPECT_EQ(callback.calls, 1);
	f.p.RemoveQueryCallback(&callback);
	f.Box(SPATIAL_ALL_LISTS, Vector(0, 0, 0), Vector(2, 2, 2));
	EXPECT_EQ(callback.calls, 1);

	CCollect first;
	first.stopAfter = 1;
	f.p.EnumerateElementsInBox(SPATIAL_ALL_LISTS, Vector(-1, -1, -1), Vector(5, 5, 5), false, &first);
	EXPECT_EQ(first.found.size(), 1u);

	// The first element offered moves every other one out of the box: they are not offered afterwards.
	CMeddler meddler;
	meddler.partition = &f.p;
	meddler.f = &f;
	f.p.EnumerateElementsInBox(SPATIAL_ALL_LISTS, Vector(-1, -1, -1), Vector(5, 5, 5), false, &meddler);
	EXPECT_EQ(meddler.seen.size(), 1u);
	EXPECT_GT(meddler.innerCount, 0);
	EXPECT_GT(f.p.EnumerationCount(true), 0);
	EXPECT_EQ(f.p.EnumerationCount(false), 0);
}

namespace
{
// On the first element offered, changes the partition by change.
class CChangeOnFirst final : public IPartitionEnumerator
{
public:
	IterationReply EnumElement(IHandleEntity* e) override
	{
		seen.push_back(IndexOf(e));
		if (seen.size() == 1)
			change(IndexOf(e) == 0 ? 3 : 0);
		return ITERATION_CONTINUE;
	}
	std::function<void(int other)> change;
	std::vector<int> seen;
};
} // namespace

TEST(HostPartition, AnElementHiddenOrTakenOutOfTheListWhileOthersAreOfferedIsNotOffered)
{
	// A and D are both solid and both meet the box; whichever comes first changes the other.
	const std::pair<const char*, std::function<void(PartitionFixture&, int)>> changes[] = {
		{"hidden", [](PartitionFixture& f, int other) { f.p.HideElement(f.h[other]); }},
		{"out of the list", [](PartitionFixture& f, int other) { f.p.Remove(SPATIAL_SERVER_SOLID_EDICTS, f.h[other]); }},
		{"destroyed", [](PartitionFixture& f, int other) { f.p.DestroyHandle(f.h[other]); }},
	};
	PartitionFixture unchanged;
	EXPECT_EQ(unchanged.Box(SPATIAL_SERVER_SOLID_EDICTS, Vector(-1, -1, -1), Vector(5, 5, 5)), "A D");
	for (const auto& [what, change] : changes)
	{
		PartitionFixture f;
		CChangeOnFirst enumerator;
		enumerator.change = [&f, &change = change](int other) { change(f, other); };
		f.p.EnumerateElementsInBox(SPATIAL_SERVER_SOLID_EDICTS, Vector(-1, -1, -1), Vector(5, 5, 5), false, &enumerator);
		EXPECT_EQ(enumerator.seen.size(), 1u) << what;
	}
}

TEST(HostPartition, AgreesWithABruteForceSearch)
{
	CHostSpatialPartition p;
	const int count = 500;
	std::vector<PartitionHandle> handles;
	std::vector<Vector> mins(count), maxs(count);
	uint32_t seed = 12345;
	auto next = [&seed](float lo, float hi)
	{
		seed = seed * 1664525u + 1013904223u;
		return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
	};
	auto place = [&](int i)
	{
		Vector c(next(-20000, 20000), next(-20000, 20000), next(-500, 500));
		float size = next(0, 1) < 0.05f ? next(2000, 9000) : next(1, 300);
		mins[i] = c - Vector(size, size * 0.5f, 20);
		maxs[i] = c + Vector(size, size * 0.5f, 20);
		p.ElementMoved(handles[i], mins[i], maxs[i]);
	};
	for (int i = 0; i < count; ++i)
	{
		handles.push_back(p.CreateHandle(Ent(i)));
		p.Insert(SPATIAL_SERVER_NON_STATIC_EDICTS, handles[i]);
		place(i);
	}
	for (int round = 0; round < 40; ++round)
	{
		for (int k = 0; k < 50; ++k)
			place(static_cast<int>(next(0, count - 0.01f)));
		Vector q(next(-20000, 20000), next(-20000, 20000), next(-500, 500));
		float extent = next(10, 3000);
		Vector qmins = q - Vector(extent, extent, extent), qmaxs = q + Vector(extent, extent, extent);
		std::set<int> expected;
		for (int i = 0; i < count; ++i)
			if (BoxesOverlap(mins[i], maxs[i], qmins, qmaxs))
				expected.insert(i);
		CCollect c;
		p.EnumerateElementsInBox(SPATIAL_SERVER_NON_STATIC_EDICTS, qmins, qmaxs, false, &c);
		std::set<int> found(c.found.begin(), c.found.end());
		ASSERT_EQ(found.size(), c.found.size()) << "an element was offered twice";
		ASSERT_EQ(found, expected) << "round " << round;
	}
}

// A ray reads only the cells it crosses, yet offers what a search of its whole box of
// cells offers, in the same order: the elements of its bounding box that it hits. Long
// slanted rays, swept boxes, rays along a row or a column, and elements over many cells.
TEST(HostPartition, ARayOffersWhatItsBoxOffersThatItHitsInTheSameOrder)
{
	CHostSpatialPartition p;
	const int count = 600;
	std::vector<PartitionHandle> handles;
	uint32_t seed = 777;
	auto next = [&seed](float lo, float hi)
	{
		seed = seed * 1664525u + 1013904223u;
		return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
	};
	std::vector<Vector> mins(count), maxs(count);
	for (int i = 0; i < count; ++i)
	{
		handles.push_back(p.CreateHandle(Ent(i)));
		p.Insert(SPATIAL_SERVER_SOLID_EDICTS, handles[i]);
		const Vector c(next(-3000, 3000), next(-3000, 3000), next(-100, 100));
		const float size = next(0, 1) < 0.1f ? next(300, 2500) : next(4, 120);
		mins[i] = c - Vector(size, size * next(0.3f, 1.0f), 40);
		maxs[i] = c + Vector(size * next(0.3f, 1.0f), size, 40);
		p.ElementMoved(handles[i], mins[i], maxs[i]);
	}
	for (int round = 0; round < 300; ++round)
	{
		const Vector start(next(-3500, 3500), next(-3500, 3500), next(-50, 50));
		// Up to about ten cells each way, so that the box is searched cell by cell.
		Vector end = start + Vector(next(-2600, 2600), next(-2600, 2600), next(-50, 50));
		if (round % 5 == 1)
			end.y = start.y; // along a row
		if (round % 5 == 2)
			end.x = start.x; // along a column
		if (round % 5 == 3)
			end = start + Vector(next(-40, 40), next(-40, 40), 0); // within a cell or two
		Ray ray;
		const float e = round % 2 ? next(1, 48) : 0.0f;
		ray.Init(start, end, Vector(-e, -e, -e), Vector(e, e, e));
		Vector boxMins, boxMaxs;
		for (int k = 0; k < 3; ++k)
		{
			boxMins[k] = std::min(start[k], end[k]) - e;
			boxMaxs[k] = std::max(start[k], end[k]) + e;
		}
		CCollect inBox, alongRay;
		p.EnumerateElementsInBox(SPATIAL_SERVER_SOLID_EDICTS, boxMins, boxMaxs, false, &inBox);
		p.EnumerateElementsAlongRay(SPATIAL_SERVER_SOLID_EDICTS, ray, false, &alongRay);
		std::vector<int> expected;
		for (int i : inBox.found)
			if (IsBoxHitByRay(mins[i], maxs[i], ray, 0.0f))
				expected.push_back(i);
		ASSERT_EQ(alongRay.found, expected) << "round " << round;
	}
}

// Boxes that only graze a ray's end, or lie a hair beyond it, far from the origin and near
// it: the ray offers exactly those its slab test hits, however close the call.
TEST(HostPartition, ARayDecidesGrazingBoxesAsItsSlabTestDoes)
{
	CHostSpatialPartition p;
	PartitionHandle handle = p.CreateHandle(Ent(0));
	p.Insert(SPATIAL_SERVER_SOLID_EDICTS, handle);
	int hits = 0, misses = 0;
	for (float scale : {1.0f, 300.0f, 12000.0f})
		for (float e : {0.0f, 16.0f})
			for (int step = -3; step <= 3; ++step)
			{
				const Vector start(-0.37f * scale, 0.11f * scale, 3.0f), end(0.71f * scale, 0.53f * scale, -2.0f);
				Ray ray;
				ray.Init(start, end, Vector(-e, -e, -e), Vector(e, e, e));
				// The box's near face at the end's x (plus its extent), moved a few units in the last place.
				float face = end.x + e;
				for (int k = 0; k < std::abs(step); ++k)
					face = std::nextafter(face, step > 0 ? 1e30f : -1e30f);
				const Vector mins(face, end.y - 5.0f, end.z - 5.0f), maxs(face + 10.0f, end.y + 5.0f, end.z + 5.0f);
				p.ElementMoved(handle, mins, maxs);
				CCollect alongRay;
				p.EnumerateElementsAlongRay(SPATIAL_SERVER_SOLID_EDICTS, ray, false, &alongRay);
				const bool hit = IsBoxHitByRay(mins, maxs, ray, 0.0f);
				(hit ? hits : misses) += 1;
				EXPECT_EQ(alongRay.found.size(), hit ? 1u : 0u) << "scale " << scale << " extent " << e << " step " << step;
			}
	EXPECT_GT(hits, 0);
	EXPECT_GT(misses, 0);
}

namespace
{
// What the partition should hold, kept beside it: each element's bounds, lists and hiding.
struct ModelElement
{
	PartitionHandle handle = SPATIAL_INVALID_HANDLE;
	Vector mins, maxs;
	int lists = 0;
	bool placed = false, hidden = false;
};

// The elements of the model a shape touches, by the library's own tests, sorted.
std::vector<int> ModelFinds(const std::vector<ModelElement>& model, int mask,
							const std::function<bool(const Vector&, const Vector&)>& touches)
{
	std::vector<int> found;
	for (size_t i = 0; i < model.size(); ++i)
	{
		const ModelElement& m = model[i];
		if (m.handle != SPATIAL_INVALID_HANDLE && m.placed && !m.hidden && (m.lists & mask) && touches(m.mins, m.maxs))
			found.push_back(static_cast<int>(i));
	}
	return found;
}

std::vector<int> SortedFound(const CCollect& c)
{
	std::vector<int> s = c.found;
	std::sort(s.begin(), s.end());
	return s;
}

// Boxes, spheres, standing boxes and swept rays over the region: each finds what the model says.
void ExpectAgreesWithModel(CHostSpatialPartition& p, const std::vector<ModelElement>& model, float lo, float hi,
						   float step, const std::string& when)
{
	for (float x = lo; x <= hi; x += step)
		for (float y = lo; y <= hi; y += step)
		{
			const Vector c(x, y, 2);
			for (int mask : {int(SPATIAL_SERVER_SOLID_EDICTS), SPATIAL_SERVER_TRIGGER_EDICTS | SPATIAL_SERVER_NON_STATIC_EDICTS})
			{
				const Vector e(step * 0.4f, step * 0.3f, 4);
				CCollect box, sphere, standing, swept;
				p.EnumerateElementsInBox(mask, c - e, c + e, false, &box);
				ASSERT_EQ(SortedFound(box), ModelFinds(model, mask, [&](const Vector& a, const Vector& b)
														{ return BoxesOverlap(a, b, c - e, c + e); }))
					<< when << ": box at " << x << " " << y;
				p.EnumerateElementsInSphere(mask, c, step * 0.5f, false, &sphere);
				ASSERT_EQ(SortedFound(sphere), ModelFinds(model, mask, [&](const Vector& a, const Vector& b)
														   { return IsBoxTouchingSphere(a, b, c, step * 0.5f); }))
					<< when << ": sphere at " << x << " " << y;
				Ray still, ray;
				still.Init(c, c, -e, e);
				ray.Init(c, c + Vector(step * 2.5f, step * 1.5f, 1), -e * 0.5f, e * 0.5f);
				p.EnumerateElementsAlongRay(mask, still, false, &standing);
				ASSERT_EQ(SortedFound(standing), ModelFinds(model, mask, [&](const Vector& a, const Vector& b)
															 { return IsBoxHitByRay(a, b, still, 0.0f); }))
					<< when << ": standing box at " << x << " " << y;
				p.EnumerateElementsAlongRay(mask, ray, false, &swept);
				ASSERT_EQ(SortedFound(swept), ModelFinds(model, mask, [&](const Vector& a, const Vector& b)
														  { return IsBoxHitByRay(a, b, ray, 0.0f); }))
					<< when << ": swept box from " << x << " " << y;
			}
		}
}
} // namespace

// Each cell keeps what a query first tests of its elements (bounds, lists, hiding): an element
// moved within its cells, changed, hidden, or left where another's removal moved it in its cells'
// lists, is found where it now is and as it now is, never where or as it was.
TEST(HostPartition, ElementsSharingCellsAreFoundAsTheyNowAreAfterEachChange)
{
	CHostSpatialPartition p;
	std::vector<ModelElement> model(12);
	auto move = [&](int i, const Vector& mins, const Vector& maxs)
	{
		p.ElementMoved(model[i].handle, mins, maxs);
		model[i].mins = mins;
		model[i].maxs = maxs;
		model[i].placed = true;
	};
	auto lists = [&](int i, int to)
	{
		p.RemoveAndInsert(SPATIAL_ALL_LISTS, to, model[i].handle);
		model[i].lists = to;
	};
	for (int i = 0; i < 12; ++i)
	{
		model[i].handle = p.CreateHandle(Ent(i));
		lists(i, i % 3 ? SPATIAL_SERVER_SOLID_EDICTS : SPATIAL_SERVER_TRIGGER_EDICTS | SPATIAL_SERVER_SOLID_EDICTS);
	}
	// Eight in one cell, then four over the corner four cells meet at (256, 256).
	for (int i = 0; i < 8; ++i)
		move(i, Vector(10.0f + 28.0f * i, 20, 0), Vector(18.0f + 28.0f * i, 30, 8));
	for (int i = 8; i < 12; ++i)
		move(i, Vector(230.0f + 6.0f * (i - 8), 236, 0), Vector(270.0f + 6.0f * (i - 8), 280, 8));
	ExpectAgreesWithModel(p, model, 0, 320, 8, "placed");

	struct Step
	{
		const char* what;
		std::function<void()> change;
	} steps[] = {
		{"the second of the cell destroyed, the last filling its place",
		 [&]
		 {
			 p.DestroyHandle(model[1].handle);
			 model[1].handle = SPATIAL_INVALID_HANDLE;
		 }},
		{"the one that filled the place moved within the cell", [&] { move(7, Vector(40, 100, 0), Vector(52, 110, 8)); }},
		{"and moved again", [&] { move(7, Vector(120, 60, 2), Vector(125, 70, 6)); }},
		{"and hidden", [&] { p.HideElement(model[7].handle), model[7].hidden = true; }},
		{"and shown", [&] { p.UnhideElement(model[7].handle, 0), model[7].hidden = false; }},
		{"and moved to the triggers only", [&] { lists(7, SPATIAL_SERVER_TRIGGER_EDICTS); }},
		{"a new element takes the freed handle", [&]
		 {
			 model[1].handle = p.CreateHandle(Ent(1));
			 lists(1, SPATIAL_SERVER_SOLID_EDICTS);
			 move(1, Vector(200, 200, 0), Vector(210, 210, 8));
		 }},
		{"one over four cells destroyed", [&]
		 {
			 p.DestroyHandle(model[9].handle);
			 model[9].handle = SPATIAL_INVALID_HANDLE;
		 }},
		{"one over four cells moved within them", [&] { move(11, Vector(250, 240, 1), Vector(300, 300, 8)); }},
		{"and hidden while moved", [&]
		 {
			 p.HideElement(model[11].handle);
			 model[11].hidden = true;
			 move(11, Vector(240, 250, 1), Vector(290, 260, 3));
		 }},
		{"and moved to one cell, then shown", [&]
		 {
			 move(11, Vector(300, 300, 0), Vector(310, 310, 8));
			 p.UnhideElement(model[11].handle, 0);
			 model[11].hidden = false;
		 }},
		{"one over four cells out of every list and back in one", [&]
		 {
			 lists(8, 0);
			 lists(8, SPATIAL_SERVER_NON_STATIC_EDICTS);
		 }},
		{"one moved out to bad bounds", [&]
		 {
			 qv::LogCapture log;
			 p.ElementMoved(model[4].handle, Vector(5, 5, 5), Vector(4, 4, 4));
			 model[4].placed = false;
		 }},
	};
	for (const Step& s : steps)
	{
		s.change();
		ExpectAgreesWithModel(p, model, 0, 320, 8, s.what);
	}
}

// Many elements crowding few cells through moves of a few units, list changes, hiding and
// handles freed and taken again: every shape finds what the library's tests find.
TEST(HostPartition, AgreesWithTheShapeTestsThroughChurnInCrowdedCells)
{
	CHostSpatialPartition p;
	std::vector<ModelElement> model(160);
	uint32_t seed = 4242;
	auto next = [&seed](float lo, float hi)
	{
		seed = seed * 1664525u + 1013904223u;
		return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
	};
	auto place = [&](int i, const Vector& mins, const Vector& maxs)
	{
		p.ElementMoved(model[i].handle, mins, maxs);
		model[i].mins = mins;
		model[i].maxs = maxs;
		model[i].placed = true;
	};
	auto create = [&](int i)
	{
		model[i] = ModelElement();
		model[i].handle = p.CreateHandle(Ent(i));
		model[i].lists = SPATIAL_SERVER_SOLID_EDICTS;
		p.Insert(model[i].lists, model[i].handle);
		const Vector c(next(0, 700), next(0, 700), next(-4, 4));
		const float s = next(0, 1) < 0.1f ? next(100, 300) : next(2, 20);
		place(i, c - Vector(s, s * 0.6f, 4), c + Vector(s * 0.8f, s, 4));
	};
	for (int i = 0; i < 160; ++i)
		create(i);
	for (int round = 0; round < 40; ++round)
	{
		for (int k = 0; k < 120; ++k)
		{
			const int i = static_cast<int>(next(0, 159.99f));
			ModelElement& m = model[i];
			const float what = next(0, 1);
			if (m.handle == SPATIAL_INVALID_HANDLE)
				create(i);
			else if (what < 0.6f)
			{
				const Vector d(next(-5, 5), next(-5, 5), next(-1, 1));
				place(i, m.mins + d, m.maxs + d);
			}
			else if (what < 0.75f)
			{
				const int to = next(0, 1) < 0.5f ? SPATIAL_SERVER_SOLID_EDICTS
												 : next(0, 1) < 0.5f ? SPATIAL_SERVER_TRIGGER_EDICTS : 0;
				p.RemoveAndInsert(SPATIAL_ALL_LISTS, to, m.handle);
				m.lists = to;
			}
			else if (what < 0.9f)
			{
				if (m.hidden)
					p.UnhideElement(m.handle, 0);
				else
					p.HideElement(m.handle);
				m.hidden = !m.hidden;
			}
			else
			{
				p.DestroyHandle(m.handle);
				m.handle = SPATIAL_INVALID_HANDLE;
			}
		}
		ExpectAgreesWithModel(p, model, next(-40, 0), 740, 45, "round " + std::to_string(round));
		if (::testing::Test::HasFatalFailure())
			return;
	}
}
