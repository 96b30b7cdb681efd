// The leaf system under the host: records and their groups, placing
// renderables in the grid's leaves, collecting a view's render list and the
// shadows' links.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/effects/defaultclientrenderable.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientleafsystem.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_client_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"

namespace
{
// A renderable whose blend, translucency, level of detail and place a test sets.
class CTestRenderable final : public CDefaultClientRenderable
{
public:
	// The defaults give a fully opaque renderable, so a test names a blend or transparency only
	// when that is what it checks.
	explicit CTestRenderable(const Vector& origin, int blend = 255, bool transparent = false)
		: m_origin(origin), m_blend(blend), m_transparent(transparent)
	{
	}
	const Vector& GetRenderOrigin() override { return m_origin; }
	const QAngle& GetRenderAngles() override { return m_angles; }
	bool ShouldDraw() override { return true; }
	int DrawModel(int) override { return 1; }
	bool IsTransparent() override { return m_transparent; }
	// Counts the calls rather than computing a blend, so a test can tell how often the system
	// asked for one.
	void ComputeFxBlend() override { ++m_blendComputed; }
	int GetFxBlend() override { return m_blend; }
	void GetRenderBounds(Vector& mins, Vector& maxs) override
	{
		// A box 16 units wide whose base stands on the origin. Placed at x = 0 it covers -8 to 8
		// and touches two leaves of the test level; at x = 100 it covers 92 to 108.
		mins = Vector(-8, -8, 0);
		maxs = Vector(8, 8, 16);
	}
	bool PassesLODTest() override { return m_lod; }

	Vector m_origin;
	QAngle m_angles;
	int m_blend;
	bool m_transparent;
	bool m_lod = true;
	int m_blendComputed = 0;
};

// The engine looks from behind the desk along +x, so what stands near the origin is in view.
void LookAtTheOrigin()
{
	CHostEngineClient& engineClient = ClientTestHost().EngineClient();
	// With the eye at x = -300, a renderable at x = -600 lies 300 units behind it, which the
	// culling test relies on.
	engineClient.m_viewOrigin = Vector(-300, 0, 40);
	engineClient.m_cullAngles = QAngle(0, 0, 0);
}

class LeafSystemTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// A fatal assertion here makes gtest skip the test body, but TearDown still runs.
		ASSERT_TRUE(m_level.Started());
		LookAtTheOrigin();
		// The leaf records have to exist before anything is placed. More than one leaf is demanded
		// because some tests need a box or a shadow that spans two.
		m_system.LevelInitPreEntity();
		ASSERT_GT(m_system.LeafCount(), 1);
	}
	void TearDown() override { m_system.LevelShutdownPostEntity(); }

	// The fixture owns the renderable and the system gets only a raw pointer. Each object has its
	// own heap allocation, so the returned reference stays valid while the vector grows.
	CTestRenderable& Make(const Vector& origin, RenderGroup_t group, int blend = 255, bool transparent = false)
	{
		m_renderables.push_back(std::make_unique<CTestRenderable>(origin, blend, transparent));
		m_system.CreateRenderable(m_renderables.back().get(), group);
		return *m_renderables.back();
	}
	// Finds a leaf by experiment: places a temporary renderable at the point and reads back where
	// the system put it. The PreRender call does the placing, and it also places whatever else was
	// waiting in the queue.
	int LeafAt(const Vector& point)
	{
		CTestRenderable probe(point);
		m_system.CreateRenderable(&probe, RENDER_GROUP_OPAQUE);
		m_system.PreRender();
		int leaves[128];
		const int count = m_system.GetRenderableLeaves(probe.RenderHandle(), leaves);
		// A probe that touches several leaves yields the last one listed. New links go to the head
		// of a list, so that is the oldest link. No leaves gives -1.
		const int leaf = count > 0 ? leaves[count - 1] : -1;
		// The probe lives on the stack, so its record must go before the function returns or the
		// system would keep a dangling pointer. It also keeps the probe out of the entry counts
		// that callers check.
		m_system.DestroyRenderable(probe.RenderHandle());
		return leaf;
	}
	// Collects one leaf for a new view (render frame) and translucency key.
	void Collect(const std::vector<uint16_t>& order, int leaf, int frame)
	{
		// The leaf flags may be null because the system does not read them. The frame number
		// serves as both translucency key and render frame, so callers pass a fresh one for each
		// new view.
		m_system.ComputeTranslucentRenderLeaf(static_cast<int>(order.size()), order.data(), nullptr, frame);
		LeafRenderSetup_t setup;
		setup.m_pRenderList = m_list.get();
		setup.m_nRenderFrame = frame;
		m_system.CollectRenderablesInLeaf(leaf, 0, setup);
	}
	void ClearList()
	{
		// Only the counts are reset. Old entries stay in the arrays, so a test must check a
		// group's count before it reads slot 0.
		for (int32_t& count : m_list->m_RenderGroupCounts)
			count = 0;
	}

	// Members are destroyed in reverse order: the renderables go first, then the list and the
	// system, and the level last.
	ClientLevel m_level{"view_demo"};
	CClientLeafSystem m_system;
	std::unique_ptr<CRenderList> m_list{new CRenderList};
	std::vector<std::unique_ptr<CTestRenderable>> m_renderables;
};

// Each row creates one renderable, checks how its group was stored, collects one leaf and destroys
// the record, so the next row starts from an empty leaf. Blends 255 and 254 sit on either side of
// the limit for a two-pass renderable's opaque entry.
TEST_F(LeafSystemTest, GroupsAndTwoPassEntriesFollowGroupAndBlend)
{
	struct Row
	{
		RenderGroup_t created;
		int blend;
		int storedGroup;
		int storedFlags; // of 0x01 two-pass
		int opaqueEntries, translucentEntries;
		int translucentTwoPass;
	} rows[] = {
		{RENDER_GROUP_TWOPASS, 255, 1, 0x01, 1, 1, 1},	 // fully opaque two-pass: both passes
		{RENDER_GROUP_TWOPASS, 254, 1, 0x01, 0, 1, 0},	 // blended: the translucent pass only
		{RENDER_GROUP_TRANSLUCENT, 255, 1, 0, 0, 1, 0}, //
		{RENDER_GROUP_OPAQUE, 255, 0, 0, 1, 0, 0},		 //
		{RENDER_GROUP_OTHER, 200, 5, 0, 0, 0, 0},		 // its own group
	};
	int frame = 100;
	for (const Row& row : rows)
	{
		CTestRenderable& renderable = Make(Vector(0, 0, 0), row.created, row.blend);
		const RenderableHandle handle = renderable.RenderHandle();
		EXPECT_EQ(m_system.Group(handle), row.storedGroup) << row.created;
		EXPECT_EQ(m_system.Flags(handle) & 0x01, row.storedFlags) << row.created;
		m_system.PreRender();
		ClearList();
		const uint16_t leaf = static_cast<uint16_t>(LeafAt(Vector(0, 0, 0)));
		Collect({leaf}, leaf, ++frame);
		EXPECT_EQ(m_list->m_RenderGroupCounts[0], row.opaqueEntries) << row.created << " blend " << row.blend;
		EXPECT_EQ(m_list->m_RenderGroupCounts[1], row.translucentEntries) << row.created << " blend " << row.blend;
		// With no translucent entry, slot 0 could still hold one from an earlier row.
		if (row.translucentEntries)
		{
			EXPECT_EQ(m_list->m_RenderGroups[1][0].m_TwoPass, row.translucentTwoPass);
		}
		if (row.opaqueEntries && row.created == RENDER_GROUP_TWOPASS)
		{
			// The opaque half of a two-pass pair carries the flag as well, so either entry shows
			// that the other pass exists.
			EXPECT_EQ(m_list->m_RenderGroups[0][0].m_TwoPass, 1);
		}
		if (row.created == RENDER_GROUP_OTHER)
		{
			EXPECT_EQ(m_list->m_RenderGroupCounts[5], 1);
		}
		m_system.DestroyRenderable(handle);
		// Destroying the record also resets the handle kept in the renderable, which lets the same
		// object be registered again.
		EXPECT_EQ(renderable.RenderHandle(), INVALID_CLIENT_RENDER_HANDLE);
	}
}

TEST_F(LeafSystemTest, ATranslucentRenderableDrawsInTheFirstListedLeafThatHoldsIt)
{
	// The probe boxes cover x from -108 to -92 and from 92 to 108, well clear of each other, while
	// the glass at 0 reaches into both leaves.
	const int a = LeafAt(Vector(-100, 0, 8));
	const int b = LeafAt(Vector(100, 0, 8));
	ASSERT_NE(a, b);
	CTestRenderable& glass = Make(Vector(0, 0, 0), RENDER_GROUP_TRANSLUCENT, 128, true);
	m_system.PreRender(); // its box spans both leaves
	int placed[128];
	ASSERT_EQ(m_system.GetRenderableLeaves(glass.RenderHandle(), placed), 2);
	// B is listed first, so B is the leaf the glass must draw in, although A is collected first
	// below.
	const std::vector<uint16_t> order = {static_cast<uint16_t>(b), static_cast<uint16_t>(a)};
	ClearList();
	Collect(order, a, 7);
	EXPECT_EQ(m_list->m_RenderGroupCounts[1], 0) << "collected in A, listed after B";
	LeafRenderSetup_t setup;
	setup.m_pRenderList = m_list.get();
	setup.m_nRenderFrame = 7;
	// Called directly, not through Collect, so the render leaf computed for key 7 stays in force.
	// The frame is also still 7: being turned down in A must not count as the glass's one
	// collection in this view.
	m_system.CollectRenderablesInLeaf(b, 1, setup);
	ASSERT_EQ(m_list->m_RenderGroupCounts[1], 1);
	// The entry carries the list position the caller passed, 1, and not the leaf's own number.
	EXPECT_EQ(m_list->m_RenderGroups[1][0].m_iWorldListInfoLeaf, 1);
	EXPECT_EQ(glass.m_blendComputed, 1) << "blended once for the key";
}

TEST_F(LeafSystemTest, NothingInvisibleIsCollected)
{
	const uint16_t leaf = static_cast<uint16_t>(LeafAt(Vector(0, 0, 0)));
	struct Row
	{
		const char* what;
		int blend;
		bool lod;
		Vector origin;
		bool collected;
	} rows[] = {
		{"blend 0", 0, true, Vector(0, 0, 0), false},
		{"failed level of detail", 255, false, Vector(0, 0, 0), false},
		{"behind the eye", 255, true, Vector(-600, 0, 0), false},
		{"in view", 255, true, Vector(0, 0, 0), true},
	};
	int frame = 200;
	for (const Row& row : rows)
	{
		CTestRenderable& renderable = Make(row.origin, RENDER_GROUP_OPAQUE, row.blend);
		renderable.m_lod = row.lod;
		m_system.PreRender();
		const uint16_t one[1] = {leaf};
		// Links the renderable to the tested leaf by hand. The one at x = -600 would otherwise be
		// missing simply because it stands elsewhere, and the row would prove nothing about
		// culling. It comes after PreRender, when the placement queue has been worked off.
		m_system.InsertRenderableInLeaves(renderable.RenderHandle(), 1, one);
		ClearList();
		Collect({leaf}, leaf, ++frame);
		EXPECT_EQ(m_list->m_RenderGroupCounts[0], row.collected ? 1 : 0) << row.what;
		// Collected at most once a view, whatever leaves it is in.
		m_system.CollectRenderablesInLeaf(leaf, 0, LeafRenderSetup_t{m_list.get(), Vector(), frame, 0, 0.0f, false});
		EXPECT_EQ(m_list->m_RenderGroupCounts[0], row.collected ? 1 : 0) << row.what << ", twice in a view";
		m_system.DestroyRenderable(renderable.RenderHandle());
	}
}

TEST_F(LeafSystemTest, AFullGroupDropsTheRestWithAWarning)
{
	// One more than a group holds: 4097 renderables. At two leaves each they take 8194 links, well
	// below the relation's limit of 65534.
	for (int i = 0; i < CRenderList::MAX_GROUP_ENTITIES + 1; ++i)
		Make(Vector(0, 0, 0), RENDER_GROUP_OPAQUE);
	m_system.PreRender();
	const uint16_t leaf = static_cast<uint16_t>(LeafAt(Vector(0, 0, 0)));
	// The capture has to exist before the collection that logs the warning.
	qv::LogCapture log;
	ClearList();
	Collect({leaf}, leaf, 300);
	EXPECT_EQ(m_list->m_RenderGroupCounts[0], CRenderList::MAX_GROUP_ENTITIES);
	EXPECT_TRUE(log.Contains("notify 10: Warning: overflowed CRenderList group 0")) << log.Text();
}

TEST_F(LeafSystemTest, OnlyTheFirst128LeavesCountForTheAreaAndVisibility)
{
	ASSERT_GE(m_system.LeafCount(), 1);
	CTestRenderable& wide = Make(Vector(0, 0, 0), RENDER_GROUP_OPAQUE);
	m_system.PreRender();
	m_system.DestroyRenderable(wide.RenderHandle());
	// This is the same object as the one just destroyed. It is registered again through the
	// engine's interface, so its only links are the ones inserted below.
	CTestRenderable& many = *m_renderables.back();
	m_system.CreateEngineRenderable(&many, false);
	// 130 links over the level's leaves, the same leaves more than once when there are few.
	std::vector<uint16_t> leaves;
	// The modulo repeats leaves on purpose, since one renderable may be linked to a leaf more than
	// once. With 4 leaves, for example, leaf 1 would get links 1, 5 and so on up to 129, 33 in
	// all.
	for (int i = 0; i < 130; ++i)
		leaves.push_back(static_cast<uint16_t>(i % m_system.LeafCount()));
	EXPECT_EQ(m_system.InsertRenderableInLeaves(many.RenderHandle(), 130, leaves.data()), 0);
	int listed[128];
	EXPECT_EQ(m_system.GetRenderableLeaves(many.RenderHandle(), listed), 128);
	// It still draws from the last leaf, which only the 130 links reach first in the leaf's list.
	ClearList();
	Collect({leaves.back()}, leaves.back(), 400);
	// However many links join it to this leaf, the renderable is collected once per view.
	EXPECT_EQ(m_list->m_RenderGroupCounts[0], 1);
	// Visibility asks the render view about the leaves of the last world list: none built, none seen.
	ClientTestHost().ClientRender().renderView.worldLeaves.clear();
	EXPECT_FALSE(m_system.TestRenderableInPVS(&many));
	// A single leaf shared with the world list is enough to count as visible.
	ClientTestHost().ClientRender().renderView.worldLeaves.push_back(static_cast<uint16_t>(listed[0]));
	EXPECT_TRUE(m_system.TestRenderableInPVS(&many));
	// The list belongs to the host and not to the fixture, so it is emptied again here.
	ClientTestHost().ClientRender().renderView.worldLeaves.clear();
	CTestRenderable stranger(Vector(0, 0, 0));
	EXPECT_FALSE(m_system.TestRenderableInPVS(&stranger)) << "no record";
}

TEST_F(LeafSystemTest, DirtyRecordsQueueOnceAndLeaveTheQueueWhenDestroyed)
{
	CTestRenderable& first = Make(Vector(0, 0, 0), RENDER_GROUP_OPAQUE);
	CTestRenderable& second = Make(Vector(10, 0, 0), RENDER_GROUP_OPAQUE);
	CTestRenderable& third = Make(Vector(20, 0, 0), RENDER_GROUP_OPAQUE);
	// Works off the entries that creation queued, so the count below comes from the marks alone.
	m_system.PreRender();
	EXPECT_TRUE(m_system.PendingReinsert().empty());
	for (CTestRenderable* r : {&first, &second, &third, &first})
		m_system.MarkRenderableDirty(r->RenderHandle());
	ASSERT_EQ(m_system.PendingReinsert().size(), 3u) << "marked twice, queued once";
	m_system.DestroyRenderable(first.RenderHandle());
	const std::vector<RenderableHandle> expected = {third.RenderHandle(), second.RenderHandle()};
	// The queue was first, second, third. Removing the first moves the third into its slot, giving
	// third, second: removal does not keep the order.
	EXPECT_EQ(m_system.PendingReinsert(), expected) << "the last queued takes the destroyed one's place";
	m_system.DestroyRenderable(0xFFF0); // not a record: ignored
	m_system.PreRender();
	// Placement clears the changed flag, so a later mark can queue the record again.
	EXPECT_FALSE(m_system.IsDirty(second.RenderHandle()));
}

TEST_F(LeafSystemTest, AGroupChangedToTheOneItHasKeepsOneViewModelPlaceAndTheTwoPassFlagFollows)
{
	CTestRenderable& gun = Make(Vector(0, 0, 0), RENDER_GROUP_VIEWMODEL_OPAQUE);
	const RenderableHandle gunHandle = gun.RenderHandle();
	// Uses new vectors for each call, so results of an earlier collection cannot mix in.
	auto viewModels = [this]
	{
		std::vector<IClientRenderable*> opaque, translucent;
		m_system.CollectViewModelRenderables(opaque, translucent);
		return std::make_pair(opaque, translucent);
	};
	// Asking for the group it already has must not list the gun a second time, or it would be
	// collected twice.
	m_system.ChangeRenderGroup(gunHandle, RENDER_GROUP_VIEWMODEL_OPAQUE);
	m_system.ChangeRenderGroup(gunHandle, RENDER_GROUP_VIEWMODEL_OPAQUE);
	EXPECT_EQ(viewModels().first, std::vector<IClientRenderable*>{&gun});
	EXPECT_TRUE(viewModels().second.empty());
	m_system.ChangeRenderGroup(gunHandle, RENDER_GROUP_VIEWMODEL_TRANSLUCENT);
	EXPECT_TRUE(viewModels().first.empty());
	EXPECT_EQ(viewModels().second, std::vector<IClientRenderable*>{&gun});

	// Two-pass and translucent are stored as one group: only the flag tells them apart.
	struct Row
	{
		RenderGroup_t asked;
		int storedGroup, twoPassFlag;
	} rows[] = {
		{RENDER_GROUP_TRANSLUCENT, 1, 0}, {RENDER_GROUP_TWOPASS, 1, 0x01}, {RENDER_GROUP_TWOPASS, 1, 0x01},
		{RENDER_GROUP_TRANSLUCENT, 1, 0}, {RENDER_GROUP_OPAQUE, 0, 0},	   {RENDER_GROUP_TWOPASS, 1, 0x01},
		{RENDER_GROUP_OPAQUE, 0, 0},
	};
	const RenderableHandle glass = Make(Vector(0, 0, 0), RENDER_GROUP_TWOPASS).RenderHandle();
	for (const Row& row : rows)
	{
		// The rows run in sequence on one record, each starting from the state the previous one
		// left. The first goes from two-pass to translucent: the stored group stays 1, yet the
		// flag must drop from 0x01 to 0. Comparing stored groups alone would miss that change.
		m_system.ChangeRenderGroup(glass, row.asked);
		EXPECT_EQ(m_system.Group(glass), row.storedGroup) << row.asked;
		EXPECT_EQ(m_system.Flags(glass) & 0x01, row.twoPassFlag) << row.asked;
	}
	EXPECT_EQ(viewModels().second, std::vector<IClientRenderable*>{&gun}) << "the other records leave it alone";
}

TEST_F(LeafSystemTest, ViewModelsAreKeptApartAndShadowsVisitEachLeafOnce)
{
	CTestRenderable& gun = Make(Vector(0, 0, 0), RENDER_GROUP_VIEWMODEL_OPAQUE);
	CTestRenderable& sight = Make(Vector(0, 0, 0), RENDER_GROUP_VIEWMODEL_TRANSLUCENT);
	std::vector<IClientRenderable*> opaque, translucent;
	m_system.CollectViewModelRenderables(opaque, translucent);
	EXPECT_EQ(opaque, std::vector<IClientRenderable*>{&gun});
	EXPECT_EQ(translucent, std::vector<IClientRenderable*>{&sight});
	m_system.ChangeRenderGroup(sight.RenderHandle(), RENDER_GROUP_OPAQUE);
	// The same vectors are reused, so the earlier results are cleared before collecting again.
	opaque.clear();
	translucent.clear();
	m_system.CollectViewModelRenderables(opaque, translucent);
	EXPECT_EQ(opaque.size(), 1u) << "left the view models";

	// A shadow cast down over two leaves is visited once; a visitor that stops ends the visit.
	const LeafShadowRef shadow = m_system.RegisterShadow(42, 0);
	const float size[2] = {600.0f, 600.0f};
	// Cast straight down from z = 64 over 100 units, the shadow reaches z = -36, below the base of
	// the boxes. Even if 600 is the full width, it extends 300 units each way, past both probe
	// points at x = -100 and 100.
	m_system.ProjectShadowIntoLeaves(shadow, Vector(0, 0, 64), Vector(0, 0, -1), size, 100.0f);
	const uint16_t a = static_cast<uint16_t>(LeafAt(Vector(-100, 0, 8)));
	const uint16_t b = static_cast<uint16_t>(LeafAt(Vector(100, 0, 8)));
	const uint16_t leaves[2] = {a, b};
	struct Visitor final : IClientLeafShadowEnum
	{
		bool EnumShadow(ClientShadowRef shadow) override
		{
			seen.push_back(shadow);
			return answer;
		}
		std::vector<ClientShadowRef> seen;
		bool answer = true;
	} visitor;
	m_system.VisitShadowsInLeaves(2, leaves, &visitor);
	// The visitor receives 42, the shadow manager's handle given at registration, and not the
	// reference RegisterShadow returned.
	EXPECT_EQ(visitor.seen, std::vector<ClientShadowRef>{42});
	// Unregistering must also take the shadow's links out of the leaves, which the second visit
	// checks by finding nothing.
	m_system.UnregisterShadow(shadow);
	visitor.seen.clear();
	m_system.VisitShadowsInLeaves(2, leaves, &visitor);
	EXPECT_TRUE(visitor.seen.empty());
}
} // namespace
