// Track chains under the host: linking, branches, the walk along the chain,
// the nearest track and the orientation of a track.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/world/logic_test_util.h"
#include "server/world/pathtrack.h"

namespace
{
class PathTest : public LogicTest
{
protected:
	// Creates and keys a track without activating it, so a chain links as a map's would.
	CPathTrack* Track(const char* name, const Vector& origin, const char* target, KeyList keys = {})
	{
		auto* track = static_cast<CPathTrack*>(CreateEntityByName("path_track"));
		if (name)
			track->KeyValue("targetname", name);
		if (target)
			track->KeyValue("target", target);
		for (const auto& key : keys)
			track->KeyValue(key.first, key.second);
		DispatchSpawn(track);
		track->SetLocalOrigin(origin);
		m_pending.push_back(track);
		return track;
	}
	void ActivateAll()
	{
		for (CPathTrack* track : m_pending)
			track->Activate();
		m_pending.clear();
	}
	// a(0,0,0) -> b(100,0,0) -> c(100,100,0) -> d(100,100,0), open at both ends.
	void Line()
	{
		a = Track("a", Vector(0, 0, 0), "b");
		b = Track("b", Vector(100, 0, 0), "c");
		c = Track("c", Vector(100, 100, 0), "d");
		d = Track("d", Vector(100, 200, 0), nullptr);
		ActivateAll();
	}

	std::vector<CPathTrack*> m_pending;
	CPathTrack *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};
} // namespace

TEST_F(PathTest, TracksLinkBothWaysAndBranchesRerouteAtOnce)
{
	Line();
	CPathTrack* side = Track("side", Vector(200, 0, 0), nullptr);
	// b's alternate branch; a branch entered from the side keeps its own previous link.
	b->KeyValue("altpath", "side");
	side->KeyValue("altpath", "b");
	ActivateAll();
	b->LinkTracks();
	EXPECT_EQ(a->m_pnext, b);
	EXPECT_EQ(b->m_pprevious, a);
	EXPECT_EQ(d->m_pnext, nullptr);
	EXPECT_EQ(b->m_paltpath, side);
	EXPECT_EQ(side->m_pprevious, nullptr);

	EXPECT_EQ(b->NextTrack(), c);
	Fire(b, "EnableAlternatePath");
	EXPECT_EQ(b->NextTrack(), side);
	Fire(b, "ToggleAlternatePath");
	EXPECT_EQ(b->NextTrack(), c);
	// No branch: the alternate inputs do nothing.
	Fire(c, "EnableAlternatePath");
	EXPECT_EQ(c->m_spawnflags & CPathTrack::SF_PATH_ALTERNATE, 0);
	Fire(c, "DisablePath");
	EXPECT_FALSE(c->IsEnabled());
	Fire(c, "TogglePath");
	EXPECT_TRUE(c->IsEnabled());
}

TEST_F(PathTest, UnnamedAndSelfTargetingTracksDoNotLink)
{
	CPathTrack* unnamed = Track(nullptr, Vector(0, 0, 0), "x");
	CPathTrack* x = Track("x", Vector(50, 0, 0), "x");
	ActivateAll();
	EXPECT_EQ(unnamed->m_pnext, nullptr);
	EXPECT_EQ(x->m_pnext, nullptr);
	EXPECT_EQ(x->m_pprevious, nullptr);
}

TEST_F(PathTest, AdvanceAlongPathTable)
{
	Line();
	struct Row
	{
		const char* what;
		float distance;
		bool moving;
		const char* disable; // a track to disable first
		const char* result;  // name, or "-" for none
		Vector origin;
	};
	const Row rows[] = {
		{"within the first leg", 50, true, nullptr, "a", Vector(50, 0, 0)},
		{"across a corner", 150, true, nullptr, "b", Vector(100, 50, 0)},
		{"exactly onto a track", 100, true, nullptr, "b", Vector(100, 0, 0)},
		{"zero", 0, true, nullptr, "a", Vector(0, 0, 0)},
		{"moving stops before a disabled track", 150, true, "c", "-", Vector(100, 0, 0)},
		{"still walks over a disabled track", 150, false, "c", "b", Vector(100, 50, 0)},
		{"still extends past the end", 400, false, nullptr, "-", Vector(100, 300, 0)},
		{"moving stops at the end", 400, true, nullptr, "-", Vector(100, 200, 0)},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.what);
		if (row.disable)
			Fire(gEntList.FindEntityByName(nullptr, row.disable), "DisablePath");
		Vector origin = a->GetLocalOrigin();
		CPathTrack* next = reinterpret_cast<CPathTrack*>(1);
		CPathTrack* result = a->AdvanceAlongPath(origin, row.distance, row.moving, &next);
		EXPECT_STREQ(result ? STRING(result->GetEntityName()) : "-", row.result);
		EXPECT_NEAR((origin - row.origin).Length(), 0.0f, 0.01f);
		if (result)
		{
			EXPECT_EQ(next, result->NextTrack());
		}
		if (row.disable)
			Fire(gEntList.FindEntityByName(nullptr, row.disable), "EnablePath");
	}
	// Backwards from d by 150 lies half-way between b and c.
	Vector origin = d->GetLocalOrigin();
	EXPECT_EQ(d->AdvanceAlongPath(origin, -150, true), c);
	EXPECT_NEAR((origin - Vector(100, 50, 0)).Length(), 0.0f, 0.01f);
}

TEST_F(PathTest, AZeroLengthLegGoesOnOnlyWithATrackBeyond)
{
	CPathTrack* p = Track("p", Vector(0, 0, 0), "q");
	CPathTrack* q = Track("q", Vector(0, 0, 0), "r");
	Track("r", Vector(0, 100, 0), nullptr);
	ActivateAll();
	Vector origin = p->GetLocalOrigin();
	EXPECT_EQ(p->AdvanceAlongPath(origin, 50, true), q);
	EXPECT_NEAR(origin.y, 50.0f, 0.01f);
	// q's twin at the end with nothing beyond.
	CPathTrack* end = Track("end", Vector(0, 100, 0), nullptr);
	CPathTrack* r = static_cast<CPathTrack*>(gEntList.FindEntityByName(nullptr, "r"));
	r->m_target = AllocPooledString("end");
	ActivateAll();
	r->LinkTracks();
	origin = q->GetLocalOrigin();
	CPathTrack* next = q;
	// Stopped on the twin, the walk answers the track it stands on.
	EXPECT_EQ(q->AdvanceAlongPath(origin, 150, true, &next), end);
	EXPECT_EQ(next, nullptr);
	EXPECT_EQ(end->m_pprevious, r);
}

TEST_F(PathTest, NearestTrackIgnoresHeightAndGivesUpOnEndlessChains)
{
	Line();
	// c is far below but horizontally nearest.
	c->SetLocalOrigin(Vector(100, 100, -5000));
	EXPECT_EQ(a->NearestTrack(Vector(110, 90, 0)), c);
	EXPECT_EQ(a->NearestTrack(Vector(-50, 0, 0)), a);

	// A loop that never comes back to its start: b -> c -> d -> b, walked from a.
	d->m_pnext = b;
	qv::LogCapture log;
	EXPECT_EQ(a->NearestTrack(Vector(0, 0, 0)), nullptr);
	EXPECT_TRUE(log.Contains("Bad sequence of path_tracks from a"));
	d->m_pnext = nullptr;
}

TEST_F(PathTest, TrackAnglesFaceAlongTheSegment)
{
	Line();
	EXPECT_NEAR(a->TrackAngles(true).y, 0.0f, 0.01f);
	EXPECT_NEAR(b->TrackAngles(true).y, 90.0f, 0.01f);
	// The last track faces along the segment that reaches it.
	EXPECT_NEAR(d->TrackAngles(true).y, 90.0f, 0.01f);
	// Backwards from b looks towards a.
	EXPECT_NEAR(std::fmod(b->TrackAngles(false).y + 360.0f, 360.0f), 180.0f, 0.01f);
	d->m_eOrientationType = 2;
	d->SetLocalAngles(QAngle(0, 33, 0));
	EXPECT_NEAR(d->TrackAngles(true).y, 33.0f, 0.01f);
	// A lone track has no segment: its own angles.
	CPathTrack* lone = Track("lone", Vector(0, 0, 0), nullptr);
	ActivateAll();
	lone->SetLocalAngles(QAngle(0, 12, 0));
	EXPECT_NEAR(lone->TrackAngles(true).y, 12.0f, 0.01f);
}

TEST_F(PathTest, RemovingATrackClearsEveryLinkToIt)
{
	Line();
	UTIL_RemoveImmediate(b);
	EXPECT_EQ(a->m_pnext, nullptr);
	EXPECT_EQ(c->m_pprevious, nullptr);
	Vector origin = a->GetLocalOrigin();
	EXPECT_EQ(a->AdvanceAlongPath(origin, 50, true), nullptr);
}

TEST_F(PathTest, AnEntityRenamedPathTrackIsNoTrack)
{
	// A map's second "classname" key renames an entity of another class.
	CBaseEntity* renamed = CreateEntityByName("env_global");
	ASSERT_NE(renamed, nullptr);
	renamed->KeyValue("classname", "path_track");
	DispatchSpawn(renamed);
	ASSERT_TRUE(renamed->ClassMatches("path_track"));
	EXPECT_EQ(CPathTrack::Instance(renamed), nullptr);
	// Removing a track looks at every entity of that name for links to it.
	Line();
	UTIL_RemoveImmediate(b);
	EXPECT_EQ(a->m_pnext, nullptr);
	EXPECT_TRUE(renamed->ClassMatches("path_track"));
	UTIL_RemoveImmediate(renamed);
}

TEST_F(PathTest, CornerInputs)
{
	CBaseEntity* corner = Make("path_corner", "c1", {{"target", "c2"}, {"wait", "2.5"}, {"OnPass", "probe,Hear,passed,0"}});
	EXPECT_FLOAT_EQ(corner->GetDelay(), 2.5f);
	Fire(corner, "SetNextPathCorner", "c3");
	EXPECT_STREQ(STRING(corner->m_target), "c3");
	Fire(corner, "InPass");
	RunTicks(1);
	EXPECT_EQ(Heard(), std::vector<std::string>{"c1:passed"});
}
