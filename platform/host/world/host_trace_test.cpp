#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/host/world/host_partition.h"
#include "platform/host/world/host_physics.h"
#include "platform/host/world/host_trace.h"
#include "platform/engine/tracelist.h"
#include "platform/testing/qv_testing.h"

namespace
{
// A floor 200 units square with its top at z = 0, and a pool of water beside it.
const char* kWorld = "// floor\n"
					 "-100 -100 -10   100 100 0   1\n"
					 "\n"
					 "200 -50 -50  300 50 0  0x20   // water\n";

struct TraceCase
{
	const char* name;
	Vector start, end;
	Vector mins, maxs; // zero: a line
	unsigned int mask;
	float fraction;
	Vector normal;
	bool startsolid, allsolid;
	int contents;
};

Ray MakeRay(const TraceCase& c)
{
	Ray ray;
	if (c.mins == Vector() && c.maxs == Vector())
		ray.Init(c.start, c.end);
	else
		ray.Init(c.start, c.end, c.mins, c.maxs);
	return ray;
}

class CWorldOnly final : public ITraceFilter
{
public:
	explicit CWorldOnly(int type) : m_type(type) {}
	bool ShouldHitEntity(IHandleEntity*, int) override { return true; }
	int GetTraceType() const override { return m_type; }

private:
	int m_type;
};
} // namespace

TEST(HostTrace, RaysAndSweptBoxesAgainstWorldBoxes)
{
	CHostEngineTrace trace;
	ASSERT_EQ(trace.LoadWorld("maps/test.world", kWorld), 2);
	const float eps = CHostEngineTrace::kSurfaceEpsilon;
	const Vector none;
	TraceCase cases[] = {
		// Down onto the floor from 50 above: stops 1/32 short of the surface.
		{"line down", Vector(0, 0, 50), Vector(0, 0, -50), none, none, 1, (50 - eps) / 100, Vector(0, 0, 1), false,
		 false, 1},
		// Into the floor's side along +x: the face at x = -100 faces -x.
		{"line into the side", Vector(-200, 0, -5), Vector(0, 0, -5), none, none, 1, (100 - eps) / 200,
		 Vector(-1, 0, 0), false, false, 1},
		{"line above the floor", Vector(0, 0, 50), Vector(50, 0, 50), none, none, 1, 1, none, false, false, 0},
		// A player-sized box dropped from 100: its bottom meets the floor halfway.
		{"box down", Vector(0, 0, 100), Vector(0, 0, -100), Vector(-16, -16, 0), Vector(16, 16, 72), 1,
		 (100 - eps) / 200, Vector(0, 0, 1), false, false, 1},
		// A box beside the floor whose edge just clears it.
		{"box clears the edge", Vector(117, 0, -5), Vector(117, 50, -5), Vector(-16, -16, 0), Vector(16, 16, 72), 1, 1,
		 none, false, false, 0},
		{"starts inside, leaves", Vector(0, 0, -5), Vector(0, 0, 50), none, none, 1, 1, none, true, false, 0},
		{"never leaves", Vector(0, 0, -5), Vector(10, 0, -5), none, none, 1, 0, none, true, true, 1},
		{"zero-length box in the floor", Vector(0, 0, -5), Vector(0, 0, -5), Vector(-1, -1, -1), Vector(1, 1, 1), 1, 0,
		 none, true, true, 1},
		{"water ignored by a solid mask", Vector(250, 0, 50), Vector(250, 0, -40), none, none, 1, 1, none, false, false,
		 0},
		{"water found by a water mask", Vector(250, 0, 50), Vector(250, 0, -40), none, none, 0x21, (50 - eps) / 90,
		 Vector(0, 0, 1), false, false, 0x20},
		// A player standing exactly on the floor touches it without being inside:
		// it may stay, slide along or lift off, and only pressing into the floor is blocked.
		{"box resting, still", Vector(0, 0, 0), Vector(0, 0, 0), Vector(-16, -16, 0), Vector(16, 16, 72), 1, 1, none,
		 false, false, 0},
		{"box resting, sliding", Vector(0, 0, 0), Vector(50, 0, 0), Vector(-16, -16, 0), Vector(16, 16, 72), 1, 1, none,
		 false, false, 0},
		{"box resting, lifting", Vector(0, 0, 0), Vector(0, 0, 20), Vector(-16, -16, 0), Vector(16, 16, 72), 1, 1, none,
		 false, false, 0},
		{"box resting, pressing", Vector(0, 0, 0), Vector(0, 0, -20), Vector(-16, -16, 0), Vector(16, 16, 72), 1, 0,
		 Vector(0, 0, 1), false, false, 1},
		{"box a unit inside", Vector(0, 0, -1), Vector(0, 0, -1), Vector(-16, -16, 0), Vector(16, 16, 72), 1, 0,
		 none, true, true, 1},
		// Over both: the nearer hit wins.
		{"nearest of two", Vector(400, 0, -5), Vector(-400, 0, -5), none, none, 0x21, (100 - eps) / 800,
		 Vector(1, 0, 0), false, false, 0x20},
	};
	for (const TraceCase& c : cases)
	{
		Ray ray = MakeRay(c);
		TraceResult tr;
		trace.TraceRay(ray, c.mask, nullptr, &tr);
		EXPECT_NEAR(tr.fraction, c.fraction, 1e-6f) << c.name;
		EXPECT_EQ(tr.startsolid, c.startsolid) << c.name;
		EXPECT_EQ(tr.allsolid, c.allsolid) << c.name;
		EXPECT_EQ(tr.contents, c.contents) << c.name;
		if (c.fraction < 1 && !c.allsolid)
		{
			EXPECT_EQ(tr.plane.normal, c.normal) << c.name;
			Vector expectedEnd = c.start + (c.end - c.start) * c.fraction;
			EXPECT_NEAR(tr.endpos.x, expectedEnd.x, 1e-3f) << c.name;
			EXPECT_NEAR(tr.endpos.y, expectedEnd.y, 1e-3f) << c.name;
			EXPECT_NEAR(tr.endpos.z, expectedEnd.z, 1e-3f) << c.name;
		}
		EXPECT_EQ(tr.startpos, c.start) << c.name;
	}

	// The end of a hit is free space: a second trace from there does not start solid.
	Ray down;
	down.Init(Vector(0, 0, 100), Vector(0, 0, -100), Vector(-16, -16, 0), Vector(16, 16, 72));
	TraceResult first, second;
	trace.TraceRay(down, 1, nullptr, &first);
	down.Init(first.endpos, first.endpos + Vector(50, 0, 0), Vector(-16, -16, 0), Vector(16, 16, 72));
	trace.TraceRay(down, 1, nullptr, &second);
	EXPECT_FALSE(second.startsolid);
	EXPECT_EQ(second.fraction, 1.0f);

	// World-only and entity-only filters: the latter never sees the world.
	CWorldOnly entitiesOnly(TRACE_ENTITIES_ONLY), worldOnly(TRACE_WORLD_ONLY);
	Ray line;
	line.Init(Vector(0, 0, 50), Vector(0, 0, -50));
	TraceResult tr;
	trace.TraceRay(line, 1, &entitiesOnly, &tr);
	EXPECT_EQ(tr.fraction, 1.0f);
	trace.TraceRay(line, 1, &worldOnly, &tr);
	EXPECT_LT(tr.fraction, 1.0f);

	// A ray that is not a number is treated as blocked, not as free.
	line.Init(Vector(NAN, 0, 0), Vector(0, 0, 0));
	qv::LogCapture log;
	trace.TraceRay(line, 1, nullptr, &tr);
	EXPECT_TRUE(tr.allsolid);
	EXPECT_EQ(tr.fraction, 0.0f);

	// So is one with any part infinite or not a number, in any of its start, step, extents and
	// offset; the same ray all finite is traced.
	Ray box;
	box.Init(Vector(0, 0, 50), Vector(0, 0, -50), Vector(-4, -4, 0), Vector(4, 4, 8));
	trace.TraceRay(box, 1, nullptr, &tr);
	EXPECT_FALSE(tr.allsolid);
	EXPECT_GT(tr.fraction, 0.0f);
	for (int part = 0; part < 4; ++part)
		for (int axis = 0; axis < 3; ++axis)
			for (float bad : {NAN, INFINITY, -INFINITY})
			{
				Ray ray = box;
				Vector* parts[] = {&ray.m_vecStart, &ray.m_vecDelta, &ray.m_vecExtents, &ray.m_vecStartOffset};
				(*parts[part])[axis] = bad;
				trace.TraceRay(ray, 1, nullptr, &tr);
				EXPECT_TRUE(tr.allsolid && tr.startsolid && tr.fraction == 0.0f)
					<< "part " << part << " axis " << axis << " value " << bad;
			}
}

TEST(HostTrace, PointContentsAndCounters)
{
	CHostEngineTrace trace;
	CHostSpatialPartition partition;
	trace.SetPartition(&partition);
	trace.LoadWorld("maps/test.world", kWorld);
	trace.AddWorldBox(Vector(-10, -10, -5), Vector(10, 10, 5), 0x4000);
	IHandleEntity* entity = reinterpret_cast<IHandleEntity*>(&trace);
	struct
	{
		Vector point;
		int contents;
	} cases[] = {
		{Vector(50, 50, -5), 1},    {Vector(0, 0, -1), 1 | 0x4000}, {Vector(0, 0, 3), 0x4000},
		{Vector(250, 0, -5), 0x20}, {Vector(0, 0, 50), 0},          {Vector(100, 100, 0), 1}, // on a corner
		{Vector(NAN, 0, 0), 0},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(trace.GetPointContents(c.point, &entity), c.contents);
		EXPECT_EQ(entity, nullptr);
	}
	trace.GetStatByIndex(0, true);
	Ray ray;
	ray.Init(Vector(), Vector(1, 0, 0));
	TraceResult tr;
	trace.TraceRay(ray, 1, nullptr, &tr);
	trace.TraceRay(ray, 1, nullptr, &tr);
	class CNothing final : public IPartitionEnumerator
	{
	public:
		IterationReply EnumElement(IHandleEntity*) override { return ITERATION_CONTINUE; }
	} nothing;
	partition.EnumerateElementsInBox(SPATIAL_ALL_LISTS, Vector(), Vector(1, 1, 1), false, &nothing);
	EXPECT_EQ(trace.GetStatByIndex(0, false), 2);
	EXPECT_EQ(trace.GetStatByIndex(0, true), 2);
	EXPECT_EQ(trace.GetStatByIndex(0, false), 0);
	EXPECT_EQ(trace.GetStatByIndex(1, true), 7);
	EXPECT_EQ(trace.GetStatByIndex(2, true), 1);
	EXPECT_EQ(trace.GetStatByIndex(2, false), 0);
	EXPECT_EQ(trace.GetStatByIndex(3, false), 0);
	EXPECT_EQ(trace.GetStatByIndex(-1, false), 0);
}

namespace
{
// Each candidate entity is a box of its own: the clipper knows them by address.
struct FakeEntity
{
	Vector mins, maxs;
	int contents;
};

class CBoxClipper final : public IHostEntityClipper
{
public:
	void ClipRayToEntity(const Ray& ray, unsigned int mask, IHandleEntity* entity, TraceResult& trace) override
	{
		const FakeEntity* e = reinterpret_cast<const FakeEntity*>(entity);
		clipped.push_back(e);
		if ((static_cast<unsigned int>(e->contents) & mask) && TraceRayAgainstBox(ray, e->mins, e->maxs, 0, trace))
			trace.contents = e->contents;
	}
	std::vector<const FakeEntity*> clipped;
};

class CSkipOne final : public ITraceFilter
{
public:
	bool ShouldHitEntity(IHandleEntity* entity, int) override
	{
		asked.push_back(entity);
		return entity != skip;
	}
	int GetTraceType() const override { return type; }
	IHandleEntity* skip = nullptr;
	int type = TRACE_EVERYTHING;
	std::vector<IHandleEntity*> asked;
};
} // namespace

TEST(HostTrace, EntitiesThroughThePartitionAndTheFilter)
{
	CHostEngineTrace trace;
	CHostSpatialPartition partition;
	CBoxClipper clipper;
	trace.SetPartition(&partition);
	trace.SetEntityClipper(&clipper);
	trace.LoadWorld("maps/test.world", kWorld);

	// Three crates standing on the floor along +x, and one far off the ray.
	FakeEntity crates[4] = {{Vector(20, -5, 0), Vector(30, 5, 10), 1},
							{Vector(40, -5, 0), Vector(50, 5, 10), 1},
							{Vector(60, -5, 0), Vector(70, 5, 10), 0x20},
							{Vector(20, 500, 0), Vector(30, 510, 10), 1}};
	IHandleEntity* handles[4];
	for (int i = 0; i < 4; ++i)
	{
		handles[i] = reinterpret_cast<IHandleEntity*>(&crates[i]);
		PartitionHandle h = partition.CreateHandle(handles[i]);
		partition.Insert(SPATIAL_SERVER_SOLID_EDICTS, h);
		partition.ElementMoved(h, crates[i].mins, crates[i].maxs);
	}

	Ray ray;
	ray.Init(Vector(0, 0, 5), Vector(100, 0, 5));
	CSkipOne filter;
	filter.skip = handles[0];
	TraceResult tr;
	trace.TraceRay(ray, 1, &filter, &tr);
	// The first crate is skipped by the filter; the second stops the ray at x = 40.
	EXPECT_EQ(filter.asked.size(), 3u);
	EXPECT_EQ(clipper.clipped.size(), 2u);
	EXPECT_NEAR(tr.fraction, 0.4f, 1e-6f);
	EXPECT_EQ(tr.plane.normal, Vector(-1, 0, 0));

	filter.type = TRACE_WORLD_ONLY;
	filter.asked.clear();
	trace.TraceRay(ray, 1, &filter, &tr);
	EXPECT_TRUE(filter.asked.empty());
	EXPECT_EQ(tr.fraction, 1.0f);

	// One entity alone, whatever lies in front of it.
	trace.ClipRayToEntity(ray, 0xFFFFFFFF, handles[2], &tr);
	EXPECT_NEAR(tr.fraction, 0.6f, 1e-6f);
	EXPECT_EQ(tr.contents, 0x20);
	trace.ClipRayToEntity(ray, 0xFFFFFFFF, handles[3], &tr);
	EXPECT_EQ(tr.fraction, 1.0f);
	trace.ClipRayToEntity(ray, 0xFFFFFFFF, nullptr, &tr);
	EXPECT_EQ(tr.fraction, 1.0f);
}

TEST(HostTrace, BadWorldLinesAreReportedAndSkipped)
{
	struct
	{
		const char* line;
		const char* warning; // empty: the line is good
	} cases[] = {
		{"0 0 0 1 1 1 1", ""},
		{"  -5.5 0 0   1 1 1   0x4000  // comment", ""},
		{"0 0 0 1 1 1", "expected 7 fields"},
		{"0 0 0 1 1 1 1 sand 9", "expected 7 fields"},
		{"0 0 zero 1 1 1 1", "not a finite number"},
		{"0 0 0 1 1 inf 1", "not a finite number"},
		{"0 0 0 1 1 1e39 1", "not a finite number"},
		{"0 0 0 1 1 1 -1", "not a 32-bit unsigned number"},
		{"0 0 0 1 1 1 0x100000000", "not a 32-bit unsigned number"},
		{"0 0 0 1 1 1 solid", "not a 32-bit unsigned number"},
		{"0 0 5 1 1 1 1", "minimum corner lies above"},
		{"*0 0 0 0 1 1 1 1", "is not *1..*4095"},
		{"*4096 0 0 0 1 1 1 1", "is not *1..*4095"},
		{"*x 0 0 0 1 1 1 1", "is not *1..*4095"},
		{"0 0 0 1 1 1 \x7F\x80", "contents \"\\x7F\\x80\" is not"},
		{"*2 0 0 5 1 1 1 1", "minimum corner lies above"},
	};
	for (const auto& c : cases)
	{
		CHostEngineTrace trace;
		std::string text = std::string("// header\n\n") + c.line + "\r\n1 1 1 2 2 2 1";
		qv::LogCapture log;
		int boxes = trace.LoadWorld("maps/bad.world", text.c_str());
		if (*c.warning)
		{
			EXPECT_EQ(boxes, 1) << c.line;
			EXPECT_EQ(log.Warnings().rfind("maps/bad.world:3: ", 0), 0u) << c.line << " -> " << log.Warnings();
			EXPECT_NE(log.Warnings().find(c.warning), std::string::npos) << c.line << " -> " << log.Warnings();
		}
		else
		{
			EXPECT_EQ(boxes, 2) << c.line;
			EXPECT_EQ(log.Warnings(), "") << c.line;
		}
	}
	CHostEngineTrace trace;
	EXPECT_EQ(trace.LoadWorld("maps/empty.world", ""), 0);
	EXPECT_EQ(trace.LoadWorld(nullptr, nullptr), 0);
	trace.LoadWorld("maps/a.world", "0 0 0 1 1 1 1\n");
	EXPECT_EQ(trace.LoadWorld("maps/b.world", "5 5 5 6 6 6 1\n"), 1) << "loading replaces the world";
	EXPECT_EQ(trace.World()[0].mins, Vector(5, 5, 5));

	// Brush-model boxes belong to their model, not to the static world the traces hit.
	int generation = trace.Generation();
	EXPECT_EQ(trace.LoadWorld("maps/c.world", "0 0 0 1 1 1 1\n*2 10 10 10 20 20 20 1\n*2 20 10 10 30 20 20 1\n"), 1);
	ASSERT_EQ(trace.BrushBoxes().size(), 2u);
	EXPECT_EQ(trace.BrushBoxes()[1].model, 2);
	EXPECT_EQ(trace.BrushBoxes()[1].box.mins, Vector(20, 10, 10));
	EXPECT_NE(trace.Generation(), generation);
	EXPECT_EQ(trace.GetPointContents(Vector(15, 15, 15), nullptr), 0);
}

// The trace list: gathering keeps the boxes and entities near the sweep only, and a trace against the list looks at
// nothing else, so a box gathered for one place cannot stop a trace somewhere it was not gathered for.
TEST(HostTrace, TraceListGathersAlongTheSweepAndTracesOnlyThat)
{
	CHostEngineTrace trace;
	CHostSpatialPartition partition;
	CBoxClipper clipper;
	trace.SetPartition(&partition);
	trace.SetEntityClipper(&clipper);
	trace.AddWorldBox(Vector(-100, -100, -10), Vector(100, 100, 0), 1); // 0: floor under the sweep
	trace.AddWorldBox(Vector(50, -20, 0), Vector(60, 20, 40), 1);		  // 1: wall across it
	trace.AddWorldBox(Vector(500, -20, 0), Vector(510, 20, 40), 1);	  // 2: far wall
	FakeEntity crates[2] = {{Vector(30, -5, 0), Vector(40, 5, 10), 1}, {Vector(30, 300, 0), Vector(40, 310, 10), 1}};
	IHandleEntity* handles[2];
	PartitionHandle h[2];
	for (int i = 0; i < 2; ++i)
	{
		handles[i] = reinterpret_cast<IHandleEntity*>(&crates[i]);
		h[i] = partition.CreateHandle(handles[i]);
		partition.Insert(SPATIAL_SERVER_SOLID_EDICTS, h[i]);
		partition.ElementMoved(h[i], crates[i].mins, crates[i].maxs);
	}

	CTraceListData list(1, 1); // room for one of each: both lists must grow
	Ray sweep;
	sweep.Init(Vector(0, 0, 1), Vector(70, 0, 1), Vector(-8, -8, -4), Vector(8, 8, 8));
	{
		qv::LogCapture log;
		trace.SetupLeafAndEntityListRay(sweep, &list);
		EXPECT_EQ(list.m_nEntityCount, 1);
		EXPECT_EQ(log.Text().find("CTraceListData: Max entity count along ray exceeded!"), std::string::npos);
	}
	ASSERT_EQ(list.m_nLeafCount, 2);
	EXPECT_EQ(list.m_aLeafList[0], 0);
	EXPECT_EQ(list.m_aLeafList[1], 1);
	EXPECT_EQ(list.m_aEntityList[0], handles[0]);

	// Within the gathered region the answer is the whole world's.
	Ray ray;
	ray.Init(Vector(0, 0, 20), Vector(70, 0, 20), Vector(-2, -2, -2), Vector(2, 2, 2));
	TraceResult whole, listed;
	trace.TraceRay(ray, 1, nullptr, &whole);
	trace.TraceRayAgainstLeafAndEntityList(ray, &list, 1, nullptr, &listed);
	EXPECT_NEAR(listed.fraction, whole.fraction, 1e-6f);
	EXPECT_NEAR(listed.fraction, 48.0f / 70.0f, 1e-3f);
	ray.Init(Vector(0, 0, 5), Vector(70, 0, 5), Vector(-2, -2, -2), Vector(2, 2, 2));
	trace.TraceRayAgainstLeafAndEntityList(ray, &list, 1, nullptr, &listed);
	EXPECT_NEAR(listed.fraction, 28.0f / 70.0f, 1e-3f) << "the gathered crate stops it";
	CSkipOne filter;
	filter.skip = handles[0];
	trace.TraceRayAgainstLeafAndEntityList(ray, &list, 1, &filter, &listed);
	EXPECT_NEAR(listed.fraction, 48.0f / 70.0f, 1e-3f) << "the filter still judges listed entities";

	// Outside it, only what was gathered: the far wall is not in the list.
	ray.Init(Vector(400, 0, 20), Vector(600, 0, 20));
	trace.TraceRayAgainstLeafAndEntityList(ray, &list, 1, nullptr, &listed);
	EXPECT_EQ(listed.fraction, 1.0f);

	// More entities than room: a warning, and the list grows.
	CTraceListData small(1, 1);
	crates[1].mins = Vector(10, -5, 0);
	crates[1].maxs = Vector(20, 5, 10);
	partition.ElementMoved(h[1], crates[1].mins, crates[1].maxs);
	{
		qv::LogCapture log;
		trace.SetupLeafAndEntityListRay(sweep, &small);
		EXPECT_EQ(small.m_nEntityCount, 2);
		EXPECT_NE(log.Text().find("CTraceListData: Max entity count along ray exceeded!"), std::string::npos);
	}
	// A world changed since the gathering: listed boxes no longer there are passed over.
	trace.ClearWorld();
	trace.TraceRayAgainstLeafAndEntityList(ray, &list, 1, nullptr, &listed);
	EXPECT_EQ(listed.fraction, 1.0f);
}

TEST(HostTrace, AWorldBoxNamesTheSurfaceItsHitsReport)
{
	CHostPhysics physics;
	physics.ParseSurfaceData("scripts/surfaceproperties.txt", "sand { gamematerial N }\n");
	const int sand = physics.GetSurfaceIndex("sand");
	ASSERT_GT(sand, 0);
	CHostEngineTrace trace;
	trace.SetSurfaceProps(&physics);
	qv::LogCapture log;
	ASSERT_EQ(trace.LoadWorld("maps/beach.world", "-100 -100 -10  0 100 0  1  sand\n"
												  "0 -100 -10  100 100 0  1\n"
												  "0 200 -10  100 300 0  1  lava\n"),
			  3);
	EXPECT_TRUE(log.Contains("maps/beach.world:3: unknown surface \"lava\"; the box is \"default\"")) << log.Text();
	struct Case
	{
		Vector at;
		int surface;
	} cases[] = {{Vector(-50, 0, 0), sand}, {Vector(50, 0, 0), 0}, {Vector(50, 250, 0), 0}};
	for (const Case& c : cases)
	{
		Ray ray;
		ray.Init(c.at + Vector(0, 0, 50), c.at - Vector(0, 0, 50));
		TraceResult result;
		CWorldOnly filter(TRACE_WORLD_ONLY);
		trace.TraceRay(ray, 1, &filter, &result);
		EXPECT_LT(result.fraction, 1.0f);
		EXPECT_EQ(result.surface.surfaceProps, c.surface) << c.at.x << " " << c.at.y;
	}
}
