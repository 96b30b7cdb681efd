// The view renderer under the host: the frame's view setup, the scene passes
// in order with their counters, the passes' draw flags, render targets, the
// view's material proxies and the saved-game picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/containers/utlmemory.h"
#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "client/entities/world.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/effects/smoke_fog_overlay.h"
#include "client/entry/engine_interfaces.h"
#include "client/image/tga.h"
#include "client/player/c_baseplayer.h"
#include "client/view/clientleafsystem.h"
#include "client/view/fake_material_test_util.h"
#include "client/view/rendertexture.h"
#include "client/view/viewrender.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/viewsetup.h"
#include "platform/engine/material_system.h"
#include "platform/engine/material_proxy.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_materials.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
ConVar& Var(const char* name)
{
	ConVar* var = cvar->FindVar(name);
	EXPECT_NE(var, nullptr) << name;
	return *var;
}

// Sets a console variable for the test's length.
class ScopedVar
{
public:
	// The initialisers run in member order: the reference is bound first, then the old text is
	// copied through it, and the new value is written last. The copy has to be taken before the
	// write, because the destructor puts that text back.
	ScopedVar(const char* name, const char* value) : m_var(Var(name)), m_old(m_var.GetString())
	{
		m_var.SetValueString(value);
	}
	~ScopedVar() { m_var.SetValueString(m_old.c_str()); }

private:
	// Must stay declared ahead of m_old, whose initialiser reads through this reference.
	ConVar& m_var;
	std::string m_old;
};

// Gives the index of the first event at or after "from" that begins with the word, or npos. rfind
// with position 0 tests the start of the string and nothing further in. A "from" of npos skips the
// loop and gives npos again, so in a chain of searches one missing step makes every later one
// missing too.
size_t Find(const std::vector<std::string>& events, const std::string& word, size_t from = 0)
{
	for (size_t i = from; i < events.size(); ++i)
		if (events[i].rfind(word, 0) == 0)
			return i;
	return std::string::npos;
}

TEST(ViewSetup, FarPlaneAndWidenedFieldsOfView)
{
	// A far plane below 1 falls back to the player's fog distance if there is one, otherwise to
	// the map's extents times the square root of 3: 16384 * 1.73205 = 28377.9. A far plane that is
	// set wins over the fog, as 2000 does over 3000 in the last row.
	struct FarRow
	{
		float farz, extents, fog, expected;
	} farRows[] = {
		{-1.0f, 16384.0f, -1.0f, 28377.9f}, // unset
		{0.5f, 16384.0f, -1.0f, 28377.9f},	// below 1 counts as unset
		{0.5f, 16384.0f, 3000.0f, 3000.0f}, // the player's fog
		{2000.0f, 16384.0f, 3000.0f, 2000.0f},
	};
	for (const FarRow& row : farRows)
		EXPECT_NEAR(ComputeViewFarZ(row.farz, row.extents, row.fog), row.expected, 0.1f) << row.farz;
	// The field of view is given for a 4:3 screen and widened through its half-angle tangent. For
	// 75 degrees at 16:9: tan(37.5) = 0.7673, times (16/9)/(4/3) = 1.3333 gives 1.0231, whose
	// arctangent is 45.65 degrees, so the whole angle is 91.3.
	struct FovRow
	{
		float fov, aspect, expected;
	} fovRows[] = {
		{75.0f, 4.0f / 3.0f, 75.0f}, // a 4:3 screen keeps it
		{75.0f, 16.0f / 9.0f, 91.3f},
		{54.0f, 4.0f / 3.0f, 54.0f},
	};
	for (const FovRow& row : fovRows)
		EXPECT_NEAR(ScaleFOVByWidthRatio(row.fov, row.aspect), row.expected, 0.05f) << row.aspect;
}

TEST(ViewSetup, EngineWorldFlagsComeFromTheDrawFlags)
{
	// The two builders mostly agree, but the sky box flag and the top bit reach the world list
	// alone: their translucent column is 0. The last row combines several draw flags in one value
	// and expects their engine bits together.
	struct Row
	{
		int drawFlags;
		unsigned int world, translucent;
	} rows[] = {
		{DF_DRAWSKYBOX, 0x10, 0},
		{DF_RENDER_ABOVEWATER, 0x5, 0x5},
		{DF_RENDER_UNDERWATER, 0x6, 0x6},
		{DF_RENDER_WATER, 0x8, 0x8},
		{DF_RENDER_PASSED_BIT5, 0x20, 0x20},
		{DF_RENDER_PASSED_TOP, 0x80000000u, 0},
		{0x2530, 0x7, 0x7},
	};
	for (const Row& row : rows)
	{
		EXPECT_EQ(BuildEngineDrawWorldListFlags(row.drawFlags), row.world) << std::hex << row.drawFlags;
		EXPECT_EQ(BuildEngineTranslucentFlags(row.drawFlags), row.translucent) << std::hex << row.drawFlags;
	}
}

class ViewFrameTest : public ::testing::Test
{
protected:
	// gtest builds a new fixture for each test, so the level is constructed before this runs. A
	// fatal failure here keeps the test body from running against a level that did not start.
	void SetUp() override { ASSERT_TRUE(m_level.Started()); }
	CQvHost& Host() { return ClientTestHost(); }
	// The host's record of what the client asked the renderer to draw: the views and the event
	// strings that the tests below read back.
	CHostClientRenderServices::RenderView& Record() { return Host().ClientRender().renderView; }
	ClientLevel m_level{"view_demo"};
};

TEST_F(ViewFrameTest, OneMainViewAFrameInPassOrderWithItsCounters)
{
	CViewRender& renderer = ViewRender();
	qv::LogCapture log;
	Host().RunTicks(3);
	// The counters are read after some frames have already run and then compared as differences,
	// so the checks cover exactly the one tick that follows and do not depend on what the level
	// start counted.
	const int views = renderer.GetViewsRendered();
	const int worldLists = renderer.GetWorldListsBuilt();
	const int renderLists = renderer.GetRenderListsBuilt();
	const int overrides = Host().EngineClient().m_viewOverrides;
	Host().RunTicks(1);
	EXPECT_EQ(renderer.GetViewsRendered(), views + 1);
	// The engine hears of the view once the client mode has had its say: the frame's main view.
	EXPECT_EQ(Host().EngineClient().m_viewOverrides, overrides + 1);
	EXPECT_EQ(Host().EngineClient().m_overriddenOrigin, MainViewOrigin());
	EXPECT_EQ(renderer.GetWorldListsBuilt(), worldLists + 1);
	EXPECT_EQ(renderer.GetRenderListsBuilt(), renderLists + 1);

	ASSERT_EQ(Record().views.size(), 1u);
	const HostViewRecord& main = Record().views[0];
	EXPECT_EQ(main.id, 0);
	EXPECT_EQ(main.flags, 0x2D20) << "no water in view: the world above water, with the 2-D sky box";
	EXPECT_NEAR(main.fov, 75.0f, 0.01f);
	EXPECT_GT(main.leaves, 0);
	const std::vector<std::string>& events = Record().events;
	// Each search starts from the previous step's index, so a step that happened too early is not
	// found and comes back as npos. The strict comparisons further down then make sure that no two
	// steps share one event.
	const size_t scene = Find(events, "scene");
	const size_t view = Find(events, "view 0", scene);
	const size_t list = Find(events, "world-list", view);
	// The trailing space matters: without it the word would also match the "world-list" event,
	// where this search begins.
	const size_t world = Find(events, "world ", list);
	const size_t end = Find(events, "scene-end-lights", world);
	const size_t twoD = Find(events, "2d", end);
	for (size_t step : {scene, view, list, world, end, twoD})
		EXPECT_NE(step, std::string::npos) << ::testing::PrintToString(events);
	EXPECT_TRUE(scene < view && view < list && list < world && world < end && end < twoD)
		<< ::testing::PrintToString(events);

	// The desk's chairs draw opaque and its glass screen translucent, all in front of the player.
	auto drawnAt = [&main](const Vector& origin, int group)
	{
		// A renderable counts as drawn when the wanted group holds an entry within one unit of the
		// given origin. Group 0 is the opaque one and group 1 the translucent one, so the glass
		// screen must be found in 1 and missing from 0.
		for (const HostViewRecord::Drawn& drawn : main.drawn)
			if (drawn.group == group && (drawn.origin - origin).Length() < 1.0f)
				return true;
		return false;
	};
	EXPECT_TRUE(drawnAt(Vector(0, 40, 0), 0) && drawnAt(Vector(0, -40, 0), 0)) << "the chairs";
	EXPECT_TRUE(drawnAt(Vector(64, 0, 30), 1)) << "the glass screen";
	EXPECT_FALSE(drawnAt(Vector(64, 0, 30), 0));

	// A level start zeroes the counters.
	renderer.LevelInit();
	EXPECT_EQ(renderer.GetViewsRendered(), 0);
	EXPECT_EQ(renderer.GetWorldListsBuilt(), 0);
	EXPECT_EQ(renderer.GetRenderListsBuilt(), 0);
}

TEST_F(ViewFrameTest, TheWorldListFollowsTheViewItIsBuiltFor)
{
	Host().RunTicks(1);
	CHostClientRenderServices::RenderView& render = Record();
	// The leaves of one view, as a frame builds them: a view set up, then its world list.
	auto leavesOf = [&render](float yaw)
	{
		// A hand-made view at the player's side of the desk. Only the yaw changes between calls,
		// so a difference between two leaf lists can come from nothing but the direction looked
		// in.
		viewsetup_t view;
		view.width = 640;
		view.height = 480;
		view.fov = 75.0f;
		view.zFar = 1000.0f;
		view.origin = Vector(-64, 0, 40);
		view.angles = QAngle(0, yaw, 0);
		render.SetCurrentView(view, 0, 0x2D20);
		WorldLeafList list;
		render.BuildWorldLists(&list, false, -1);
		// The leaves are copied into a vector because the list object is local to this call, and
		// the results of several views are compared afterwards.
		return std::vector<uint16_t>(list.m_pLeafList, list.m_pLeafList + list.m_LeafCount);
	};
	// The declarators are evaluated from left to right, so the view looking back is the last one
	// built. The first repeat below therefore rebuilds for an unchanged view, and the second
	// returns to an earlier one after a change.
	const std::vector<uint16_t> ahead = leavesOf(0.0f), behind = leavesOf(180.0f);
	// Two empty lists would also pass the later equality checks, so the forward view has to see
	// something first.
	ASSERT_FALSE(ahead.empty());
	EXPECT_NE(ahead, behind);
	// Built again for a view that stands still, or back for the first one, the list is the same.
	EXPECT_EQ(leavesOf(180.0f), behind);
	EXPECT_EQ(leavesOf(0.0f), ahead);
}

TEST_F(ViewFrameTest, PassesDrawOnlyWhatTheirFlagsAsk)
{
	CViewRender& renderer = ViewRender();
	Host().RunTicks(1);
	// A copy by value: the test can hand it on or change it without touching the renderer's own
	// setup.
	viewsetup_t view = *renderer.GetViewSetup();
	WorldLeafList info;
	// Renderables need two things at once: the entities flag and a side of the water to draw. The
	// first row lacks the side, the last lacks the entities flag, and only the middle row has
	// both.
	struct Row
	{
		const char* what;
		int flags;
		bool renderables;
	} rows[] = {
		{"neither above nor under water", DF_BUILDWORLDLISTS | DF_CLEARDEPTH | DF_DRAW_ENTITITES, false},
		{"above water", DF_BUILDWORLDLISTS | DF_CLEARDEPTH | DF_DRAW_ENTITITES | DF_RENDER_ABOVEWATER, true},
		{"above water, no entities", DF_BUILDWORLDLISTS | DF_CLEARDEPTH | DF_RENDER_ABOVEWATER, false},
	};
	for (const Row& row : rows)
	{
		// Starts the record afresh for each row, so the single view asserted below is the one this
		// pass made.
		Record().BeginFrame();
		renderer.DrawSceneWithFlags(view, info, renderer.RenderList(), 0.0f, row.flags, 0, 0.0f, -1);
		ASSERT_EQ(Record().views.size(), 1u) << row.what;
		EXPECT_EQ(!Record().views[0].drawn.empty(), row.renderables) << row.what;
		EXPECT_EQ(Find(Record().events, "translucent-world"), std::string::npos) << row.what;
	}
	// A distance limit of 0 reaches the leaf system as 0.
	{
		// Lives in its own block so that the variable is back at its former value before the next
		// list is set up.
		ScopedVar dist("cl_maxrenderable_dist", "0");
		renderer.SetupRenderList(&view, info, renderer.RenderList());
		EXPECT_EQ(renderer.LastRenderDistanceLimit(), 0.0f);
	}
	renderer.SetupRenderList(&view, info, renderer.RenderList());
	// The limit is kept as a squared distance: 3000 units become 9,000,000. Anyone comparing
	// against it must square their distance as well.
	EXPECT_EQ(renderer.LastRenderDistanceLimit(), 3000.0f * 3000.0f);
	renderer.SetupRenderList(nullptr, info, renderer.RenderList());
	EXPECT_EQ(renderer.LastRenderDistanceLimit(), 0.0f) << "no view, no limit";
}

// A monitor's scene is asked for under its own identifier, but the scene's passes draw as the
// main view's: the monitor's identifier lasts only until the first pass.
TEST_F(ViewFrameTest, AMonitorsSceneDrawsItsPassesAsTheMainView)
{
	CViewRender& renderer = ViewRender();
	Host().RunTicks(1);
	viewsetup_t view = *renderer.GetViewSetup();
	Record().BeginFrame();
	renderer.ViewDrawScene(false, true, view, VIEW_ID_MONITOR, 0);
	// With no views recorded the loop below would check nothing and still pass.
	ASSERT_FALSE(Record().views.empty());
	for (const HostViewRecord& pass : Record().views)
		EXPECT_EQ(pass.id, VIEW_ID_MAIN) << std::hex << pass.flags;
}

TEST_F(ViewFrameTest, ACameraInsideTheDeskClearsTheScreen)
{
	CViewRender& renderer = ViewRender();
	Host().RunTicks(1);
	viewsetup_t view = *renderer.GetViewSetup();
	// With the view's own colour clear turned off, a clear in the log has to come from where the
	// camera stands. The second half renders the same setup and moves only the origin, which must
	// make that clear disappear.
	view.clearColor = false;
	CHostMaterialSystem& materials = Host().Materials();
	materials.m_targetLog.clear();
	view.origin = Vector(64, 0, 10); // in the desk
	renderer.RenderView(view, false);
	EXPECT_NE(std::find(materials.m_targetLog.begin(), materials.m_targetLog.end(), "clear 1 1"),
			  materials.m_targetLog.end())
		<< ::testing::PrintToString(materials.m_targetLog);
	materials.m_targetLog.clear();
	view.origin = Vector(-300, 0, 64); // in the open
	renderer.RenderView(view, false);
	EXPECT_EQ(std::find(materials.m_targetLog.begin(), materials.m_targetLog.end(), "clear 1 1"),
			  materials.m_targetLog.end());
}

TEST_F(ViewFrameTest, TranslucentEntriesOfOneLeafSortAlongTheView)
{
	CViewRender& renderer = ViewRender();
	Host().RunTicks(1);
	viewsetup_t view = *renderer.GetViewSetup();
	struct Glass final : IClientRenderable
	{
		// Only the x coordinate differs between the panes, so their order along a view that looks
		// down the x axis is simply the order of x.
		explicit Glass(float x) : origin(x, 0, 0) {}
		IClientUnknown* GetIClientUnknown() override { return nullptr; }
		const Vector& GetRenderOrigin() override { return origin; }
		const QAngle& GetRenderAngles() override { return angles; }
		bool ShouldDraw() override { return true; }
		IPVSNotifier* GetVisibilityNotifier() override { return nullptr; }
		unsigned short& RenderHandle() override { return handle; }
		int DrawModel(int) override { return 1; }
		bool SetupBones(Matrix3x4*, int, int, float) override { return false; }
		bool IsTransparent() override { return true; }
		void ComputeFxBlend() override {}
		// A blend below 255 together with IsTransparent puts the pane among the translucent
		// entries, which is the group read back below.
		int GetFxBlend() override { return 100; }
		void GetRenderBounds(Vector& mins, Vector& maxs) override
		{
			mins = Vector(-4, -4, 0);
			maxs = Vector(4, 4, 8);
		}
		Vector origin;
		QAngle angles;
		// Holds no valid entry until CreateEngineRenderable fills it through RenderHandle(). The
		// later calls on the leaf system use this field, so the panes must be created before they
		// are inserted into a leaf.
		unsigned short handle = 0xFFFF;
	} far(150.0f), near(-150.0f), middle(0.0f);
	CClientLeafSystem* leaves = ClientLeafSystem();
	// Deliberately out of order: x runs -150, 150, 0. A list that merely kept the order of
	// insertion would fail the sorted check.
	Glass* panes[3] = {&near, &far, &middle};
	for (Glass* pane : panes)
		leaves->CreateEngineRenderable(pane, false);
	// All three in one leaf of a one-leaf list.
	const uint16_t leaf = 0;
	for (Glass* pane : panes)
		leaves->InsertRenderableInLeaves(pane->handle, 1, &leaf);
	// From x = -400, looking along the positive x axis, the panes lie 250, 400 and 550 units away,
	// so sorting by distance along the view gives rising x values.
	view.origin = Vector(-400, 0, 4);
	view.angles = QAngle(0, 0, 0);
	WorldLeafList info;
	const int16_t fog = -1;
	info.m_LeafCount = 1;
	info.m_pLeafList = &leaf;
	info.m_pLeafFogVolume = &fog;
	// The engine client holds a view origin and cull angles of its own. They are set to the same
	// values so that the engine and the view setup describe one camera.
	Host().EngineClient().m_viewOrigin = view.origin;
	Host().EngineClient().m_cullAngles = view.angles;
	renderer.BuildRenderableRenderLists(&view, info, renderer.RenderList());
	CRenderList& list = renderer.RenderList();
	std::vector<float> order;
	for (int i = 0; i < list.m_RenderGroupCounts[RENDER_GROUP_TRANSLUCENT]; ++i)
		order.push_back(list.m_RenderGroups[RENDER_GROUP_TRANSLUCENT][i].m_pRenderable->GetRenderOrigin().x);
	EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << ::testing::PrintToString(order);
	// At least three rather than exactly three, since the leaf may hold other translucent things
	// of the level. Those have to fit into the sorted order as well.
	EXPECT_GE(order.size(), 3u);
	// The panes are locals of this test, so they must leave the leaf system before they go out of
	// scope. The checks above are all non-fatal, which means this loop is reached even when one of
	// them fails.
	for (Glass* pane : panes)
		leaves->DestroyRenderable(pane->handle);
}

TEST_F(ViewFrameTest, DebugSquaresSitWhereAndAsLargeAsTheirVariablesSay)
{
	// Named differently from the global "materials" because the next line still needs that one for
	// its lookup.
	CHostMaterialSystem& materialSystem = Host().Materials();
	IMaterial* drawn = materials->LookupMaterial("debug/debugspritewireframe", TEXTURE_GROUP_OTHER, true);
	ASSERT_NE(drawn, nullptr);
	ScopedVar material("cl_drawmaterial", "debug/debugspritewireframe");
	ScopedVar water("mat_showwatertextures", "1");
	ScopedVar size("mat_wateroverlaysize", "64");
	Host().RunTicks(1);
	// Holds pointers into the host's list of draws, so no further frame may run while they are in
	// use.
	std::vector<const HostMeshDraw*> squares; // of the last frame's draws
	for (size_t i = 0; i < materialSystem.Draws().size(); ++i)
		if (materialSystem.Draws()[i].vertices.size() == 4 &&
			(materialSystem.Draws()[i].material == drawn->GetName() ||
			 materialSystem.Draws()[i].material.rfind("debug/debugref", 0) == 0))
			squares.push_back(&materialSystem.Draws()[i]);
	ASSERT_EQ(squares.size(), 3u) << "the material, then reflection and refraction";
	const HostMeshDraw& chosen = *squares[0];
	EXPECT_EQ(chosen.vertices[0].position.x, 100.0f);
	EXPECT_EQ(chosen.vertices[0].position.y, 100.0f);
	// Vertex 0 is the corner at the square's position and vertex 2 the one diagonally opposite, so
	// their difference is the square's size: here the material's own mapping size, and for the two
	// water squares the overlay size of 64.
	EXPECT_EQ(chosen.vertices[2].position.x, 100.0f + drawn->GetMappingWidth());
	EXPECT_EQ(chosen.vertices[2].position.y, 100.0f + drawn->GetMappingHeight());
	const HostMeshDraw& reflect = *squares[1];
	const HostMeshDraw& refract = *squares[2];
	EXPECT_EQ(reflect.vertices[0].position.x, 0.0f);
	EXPECT_EQ(reflect.vertices[2].position.x, 64.0f);
	EXPECT_EQ(reflect.vertices[2].position.y, 64.0f);
	EXPECT_EQ(refract.vertices[0].position.x, 64.0f) << "to the reflection's right";
	EXPECT_EQ(refract.vertices[2].position.x, 128.0f);
	EXPECT_FLOAT_EQ(refract.vertices[0].u, 1.0f / 512.0f);
	EXPECT_FLOAT_EQ(refract.vertices[2].u, 513.0f / 512.0f);
	EXPECT_FLOAT_EQ(refract.vertices[0].v, 1.0f / 512.0f);
	// At vertex 0 the refraction starts at v = 1/512 while the reflection starts at 513/512, so
	// its picture runs the other way down the square.
	EXPECT_FLOAT_EQ(reflect.vertices[0].v, 513.0f / 512.0f) << "the reflection stands upside down";
}

TEST_F(ViewFrameTest, StaticPropsFadeFromTheViewWithTheZoomOrNotAtAllInTheOverview)
{
	auto& props = Host().ClientRender().staticProps;
	// Taken before the tick, because the pass count carries on from earlier frames and only its
	// growth shows that this frame set the opacity.
	const int passes = props.opacityPasses;
	Host().RunTicks(1);
	EXPECT_GT(props.opacityPasses, passes);
	EXPECT_TRUE((props.lastOpacityOrigin - MainViewOrigin()).Length() < 0.01f);
	EXPECT_FLOAT_EQ(props.lastOpacityFactor, 1.0f) << "the default field of view";
	ScopedVar overview("cl_leveloverview", "2");
	Host().RunTicks(1);
	// In the overview the factor is a fixed -1 instead of one derived from the field of view.
	EXPECT_FLOAT_EQ(props.lastOpacityFactor, -1.0f);
}

TEST_F(ViewFrameTest, OverviewPitchDriftOverlayAndVisOrigins)
{
	CViewRender& renderer = ViewRender();
	{
		// A scale of its own: the last place reported is kept from test to test, level to level.
		ScopedVar overview("cl_leveloverview", "2.5");
		qv::LogCapture log;
		std::vector<std::string>& targetLog = Host().Materials().m_targetLog;
		targetLog.clear();
		Host().RunTicks(2);
		EXPECT_TRUE(log.Contains("Overview: scale 2.50, pos_x")) << log.Text();
		EXPECT_NE(std::find(targetLog.begin(), targetLog.end(), "clear-colour 0 255 0 255"), targetLog.end())
			<< "the overview clears to green";
		// A missing view yields -1, which fails the comparison, so a frame without any view is not
		// mistaken for one that drew no view models.
		EXPECT_EQ(Record().views.empty() ? -1 : Record().views[0].Count(3), 0) << "no view model in the overview";
		log.Clear();
		Host().RunTicks(1);
		EXPECT_FALSE(log.Contains("Overview:")) << "the same place is not told again";
		renderer.LevelInit();
		Host().RunTicks(1);
		EXPECT_FALSE(log.Contains("Overview:")) << "nor after a level start";
	}
	// Playing a demo, the free-fly camera starts where the view was while it was off.
	{
		Host().EngineClient().m_playingDemo = true;
		Host().RunTicks(1);
		// Taken while the override is still off: this is the place from which the free-fly camera
		// has to start. The length check rules out a starting point so near the world's origin
		// that a jump there would go unnoticed.
		const Vector before = MainViewOrigin();
		ASSERT_GT(before.Length(), 1.0f) << "the player's eyes are away from the world's origin";
		ScopedVar freeFly("cl_demoviewoverride", "1");
		Host().RunTicks(1);
		EXPECT_LT((MainViewOrigin() - before).Length(), 1.0f) << "no jump to the world's origin";
		// Set by hand above, so it has to be cleared by hand; the console variable restores itself
		// at the end of the block.
		Host().EngineClient().m_playingDemo = false;
	}
	// A drift started in the frame it was stopped does nothing; in a later frame it starts.
	renderer.StopPitchDrift();
	renderer.StartPitchDrift();
	EXPECT_EQ(renderer.PitchDriftVelocity(), 0.0f);
	Host().RunTicks(1);
	renderer.StartPitchDrift();
	EXPECT_EQ(renderer.PitchDriftVelocity(), 500.0f);
	// Ends the drift that was just started, so that the part below begins with none running.
	renderer.StopPitchDrift();

	// "centerview" eases a tilted player back to level over the following frames, faster each frame.
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	ASSERT_NE(player->GetGroundEntity(), nullptr) << "the drift waits for the ground";
	// A start is ignored in the frame of a stop, and the drift was stopped just above. Without a
	// frame in between, "centerview" would do nothing.
	Host().RunTicks(1);
	player->SetLocalAngles(QAngle(30, 0, 0));
	HostConsole().ExecuteLine("centerview");
	std::vector<float> pitches;
	for (int frame = 0; frame < 8; ++frame)
	{
		Host().RunTicks(1);
		pitches.push_back(player->GetLocalAngles().x);
	}
	EXPECT_LT(pitches[0], 30.0f) << "the first frame already turns";
	for (size_t i = 1; i < pitches.size(); ++i)
		EXPECT_LE(pitches[i], pitches[i - 1]) << "frame " << i;
	// Compares the turn of the third frame with that of the second, allowing a thousandth of a
	// degree for rounding. Later frames are left out because the last step is cut short when the
	// pitch reaches level.
	EXPECT_GT(pitches[1] - pitches[2], pitches[0] - pitches[1] - 1e-3f) << "the drift speeds up";
	EXPECT_NEAR(pitches.back(), 0.0f, 1e-3f) << "and stops at level";
	EXPECT_EQ(renderer.PitchDriftVelocity(), 0.0f);
	// A finished drift is not running: the frame's drift step leaves a later tilt alone until
	// something starts the drift again.
	player->SetLocalAngles(QAngle(20, 0, 0));
	// A drift step scaled by a frame time of zero would leave the angle alone in any case, and the
	// check below would then prove nothing.
	ASSERT_GT(g_engineGlobals->frametime, 0.0f);
	// The drift step is called directly instead of running whole ticks, so nothing else in a frame
	// can alter the player's angles.
	for (int frame = 0; frame < 3; ++frame)
		renderer.DriftPitch();
	EXPECT_FLOAT_EQ(player->GetLocalAngles().x, 20.0f) << "no drift without a start";
	EXPECT_EQ(renderer.PitchDriftVelocity(), 0.0f);
	player->SetLocalAngles(QAngle(0, 0, 0));

	// "r_screenoverlay OFF" clears the overlay however it is written.
	HostConsole().ExecuteLine("r_screenoverlay debug/yuv");
	// The overlay must really be set first, or finding none after the "OFF" command would say
	// nothing about the command.
	ASSERT_NE(renderer.GetScreenOverlayMaterial(), nullptr);
	HostConsole().ExecuteLine("r_screenoverlay OFF");
	EXPECT_EQ(renderer.GetScreenOverlayMaterial(), nullptr);

	// More than 32 extra origins in a frame: the rest are ignored, with one developer warning.
	ScopedVar developer("developer", "1");
	qv::LogCapture log;
	vrect_t rect;
	rect.width = 640;
	rect.height = 480;
	renderer.Render(&rect);
	// Forty origins are offered after one Render call: 32 are kept and the remaining 8 are
	// dropped, yet those 8 must share a single warning.
	for (int i = 0; i < 40; ++i)
		renderer.AddVisOrigin(Vector(static_cast<float>(i), 0, 0));
	EXPECT_EQ(renderer.VisOriginCount(), CViewRender::MAX_VIS_ORIGINS);
	const std::string& text = log.Text();
	const std::string warning = "more than 32 visibility origins";
	const size_t first = text.find(warning);
	EXPECT_NE(first, std::string::npos) << text;
	// Searching again from one past the first hit finds a second copy of the warning if there is
	// one.
	EXPECT_EQ(text.find(warning, first + 1), std::string::npos) << "once a frame";
}

namespace
{
// An overlay material that samples the full frame, its power-of-two copy or neither.
class CFakeOverlay final : public CFakeMaterial
{
public:
	CFakeOverlay(bool fullFrame, bool powerOfTwo)
		: CFakeMaterial("overlay/test"), m_bFullFrame(fullFrame), m_bPowerOfTwo(powerOfTwo)
	{
	}
	bool NeedsFrameBufferTexture() const override { return m_bPowerOfTwo; }
	bool NeedsFullFrameBufferTexture() const override { return m_bFullFrame; }

private:
	bool m_bFullFrame, m_bPowerOfTwo;
};
} // namespace

// The screen overlay copies the frame it samples first: the full frame, or the power-of-two copy
// (unless "r_updaterefracttexture" is 0); one that samples neither is drawn as a white fade.
TEST_F(ViewFrameTest, TheScreenOverlayCopiesTheFrameItSamples)
{
	CViewRender& renderer = ViewRender();
	std::vector<std::string>& targetLog = Host().Materials().m_targetLog;
	// Compares whole log entries, so a copy to "_rt_FullFrameFB1" is not taken for one to
	// "_rt_FullFrameFB".
	const auto copied = [&targetLog](const char* texture)
	{ return std::find(targetLog.begin(), targetLog.end(), std::string("copy ") + texture) != targetLog.end(); };
	// In the first row the material asks for both textures and only the full frame is copied: that
	// request takes precedence. The second and third rows differ in the console variable alone,
	// which governs the power-of-two copy.
	const struct
	{
		bool fullFrame, powerOfTwo;
		const char* update;
		bool full, refract;
	} rows[] = {
		{true, true, "1", true, false},
		{false, true, "1", false, true},
		{false, true, "0", false, false},
		{false, false, "1", false, false},
	};
	for (const auto& row : rows)
	{
		CFakeOverlay overlay(row.fullFrame, row.powerOfTwo);
		ScopedVar update("r_updaterefracttexture", row.update);
		renderer.SetScreenOverlayMaterial(&overlay);
		targetLog.clear();
		renderer.PerformScreenOverlay(*renderer.GetViewSetup());
		EXPECT_EQ(copied("_rt_FullFrameFB"), row.full) << row.fullFrame << row.powerOfTwo << row.update;
		EXPECT_EQ(copied("_rt_PowerOfTwoFB"), row.refract) << row.fullFrame << row.powerOfTwo << row.update;
		// The overlay is a local of this loop pass, so the renderer must let go of its pointer
		// before the pass ends.
		renderer.SetScreenOverlayMaterial(nullptr);
	}
}

// The fill-rate test lays forty faint screens of the smoke overlay over the view, then leaves
// the overlay clear.
TEST_F(ViewFrameTest, TheOverdrawTestLaysFortyFaintScreens)
{
	ScopedVar overdraw("cl_overdraw_test", "1");
	CHostMaterialSystem& materialSystem = Host().Materials();
	Host().RunTicks(1);
	int layers = 0;
	for (const HostMeshDraw& draw : materialSystem.Draws())
		if (draw.material == "particle/screenspace_fog")
		{
			++layers;
			// Fatal, because the next line reads the first vertex.
			ASSERT_FALSE(draw.vertices.empty());
			EXPECT_EQ(draw.vertices[0].color[3], 20) << "alpha 20 of 255";
		}
	EXPECT_EQ(layers, 40);
	EXPECT_EQ(g_SmokeFogOverlay.m_flFogAmount, 0.0f);
}

TEST_F(ViewFrameTest, RenderTargetsAreFoundOnceAndHeld)
{
	CHostMaterialSystem& materials = Host().Materials();
	// The index becomes a suffix of the texture's name, except that index 0 has none: 1 gives
	// "_rt_FullFrameFB1" and 0 gives "_rt_FullFrameFB".
	ITexture* first = GetFullFrameFrameBufferTexture(1);
	ASSERT_NE(first, nullptr);
	EXPECT_STREQ(first->GetName(), "_rt_FullFrameFB1");
	ASSERT_NE(GetFullFrameFrameBufferTexture(0), nullptr);
	EXPECT_STREQ(GetFullFrameFrameBufferTexture(0)->GetName(), "_rt_FullFrameFB");
	// Emptied after the first fetches, so the counts below cover only the repeated calls.
	materials.m_textureLookups.clear();
	EXPECT_EQ(GetFullFrameFrameBufferTexture(1), first);
	EXPECT_EQ(GetCameraTexture(), GetCameraTexture());
	EXPECT_EQ(std::count(materials.m_textureLookups.begin(), materials.m_textureLookups.end(),
						 std::string("RenderTargets:_rt_Camera")),
			  materials.TextureReferences("_rt_Camera") == 1 ? 1 : 0);
	EXPECT_EQ(std::count(materials.m_textureLookups.begin(), materials.m_textureLookups.end(),
						 std::string("RenderTargets:_rt_FullFrameFB1")),
			  0)
		<< "held since the first lookup";
	// Fetching the texture again hands out the held pointer and adds no further reference.
	EXPECT_EQ(materials.TextureReferences("_rt_FullFrameFB1"), 1);
}

// A material of those variables in a game folder of the test's own, searched after the sample game's.
IMaterial* WriteMaterial(CHostMaterialSystem& materials, const std::string& name, const std::string& variables)
{
	// A static local, so the folder is added to the search path once per process however many
	// materials are written.
	static const std::string root = [] {
		const std::string path = qv::BinaryDir() + "/bin/view_test_game";
		HostFileSystem().AddSearchPath(path.c_str(), "GAME");
		return path;
	}();
	const std::string folder = root + "/materials/viewtest";
	EXPECT_EQ(std::system(("mkdir -p " + folder).c_str()), 0);
	// The stream is a temporary and closes at the end of this statement. That puts the text on
	// disk before the lookup below reads it; a named stream would still be open, with its text
	// perhaps unwritten.
	std::ofstream(folder + "/" + name + ".vmt") << "\"Water\"\n{\n" << variables << "\n}\n";
	return materials.LookupMaterial(("viewtest/" + name).c_str(), "Other textures");
}

TEST_F(ViewFrameTest, TheWaterProxyNeedsBothDistancesAndTakesTheViewsOnes)
{
	CHostMaterialSystem& materials = Host().Materials();
	// Proxies are created by interface name: "WaterLOD" becomes "WaterLOD_IMaterialProxy003". Each
	// one made here is handed back with Release().
	auto make = [](const char* name)
	{ return static_cast<IMaterialProxy*>(CreateInterface((std::string(name) + "_IMaterialProxy003").c_str(), nullptr)); };
	IMaterial* half = WriteMaterial(materials, "half_water", "\"$CHEAPWATERSTARTDISTANCE\" \"0\"");
	IMaterialProxy* proxy = make("WaterLOD");
	ASSERT_NE(proxy, nullptr);
	EXPECT_FALSE(proxy->Init(half, nullptr)) << "no end distance, no proxy";
	// Released even though Init refused the material; a new proxy is then made for the complete
	// one.
	proxy->Release();

	IMaterial* water =
		WriteMaterial(materials, "cheap_water", "\"$CHEAPWATERSTARTDISTANCE\" \"0\" \"$CHEAPWATERENDDISTANCE\" \"0\"");
	proxy = make("WaterLOD");
	ASSERT_TRUE(proxy->Init(water, nullptr));
	// The material's own distances are both 0, so the 300 and 900 read back can only have been
	// written by OnBind from the view.
	ViewRender().SetCheapWaterStartDistance(300.0f);
	ViewRender().SetCheapWaterEndDistance(900.0f);
	proxy->OnBind(nullptr);
	bool found = false;
	EXPECT_EQ(water->FindMaterialVariable("$CHEAPWATERSTARTDISTANCE", &found)->GetFloat(), 300.0f);
	EXPECT_EQ(water->FindMaterialVariable("$CHEAPWATERENDDISTANCE", &found)->GetFloat(), 900.0f);
	proxy->Release();

	// The world's size: the map's bounds once the world is there; a material without them is left alone.
	IMaterial* dims = WriteMaterial(materials, "dims", "\"$world_mins\" \"[7 7 7]\" \"$world_maxs\" \"[7 7 7]\"");
	proxy = make("WorldDims");
	ASSERT_TRUE(proxy->Init(dims, nullptr));
	proxy->OnBind(nullptr);
	// The material starts with 7 in each component and this array with 0, so the world's corner
	// found in it must have gone through the proxy and the variable.
	float maxs[3] = {0, 0, 0};
	dims->FindMaterialVariable("$world_maxs", &found)->GetVector(maxs, 3);
	ASSERT_NE(GetClientWorldEntity(), nullptr);
	EXPECT_EQ(maxs[0], GetClientWorldEntity()->m_WorldMaxs.x) << "the world entity's corner";
	EXPECT_EQ(maxs[2], GetClientWorldEntity()->m_WorldMaxs.z);
	proxy->Release();
	IMaterial* plain = WriteMaterial(materials, "plain", "\"$alpha\" \"1\"");
	proxy = make("WorldDims");
	// Init accepts a material that has neither variable, so OnBind has to cope with both being
	// absent.
	EXPECT_TRUE(proxy->Init(plain, nullptr));
	proxy->OnBind(nullptr);
	proxy->Release();
}

TEST_F(ViewFrameTest, TheSavedGamePictureIsA180By100Targa)
{
	CViewRender& renderer = ViewRender();
	Host().RunTicks(1);
	qv::LogCapture log;
	renderer.WriteSaveGameScreenshot("view_test_shot.tga");
	const std::string path = qv::OwnBinDir() + "/mod/view_test_shot.tga";
	std::ifstream file(path, std::ios::binary);
	std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	// An 18-byte header followed by three bytes for each pixel, uncompressed: 18 + 180 * 100 * 3 =
	// 54018 bytes.
	ASSERT_EQ(bytes.size(), 18u + 180u * 100u * 3u) << log.Text();
	CByteBuffer buffer(bytes.data(), static_cast<int>(bytes.size()), false, static_cast<int>(bytes.size()));
	CUtlMemory<uint8_t> pixels;
	int width = 0, height = 0;
	ASSERT_TRUE(ReadTgaPixels(buffer, pixels, &width, &height));
	EXPECT_EQ(width, 180);
	EXPECT_EQ(height, 100);
	EXPECT_EQ(pixels[0], 64);
	// The mark that a saved-game picture is being drawn must be off again once the file is
	// written, or later frames would be taken for one.
	EXPECT_FALSE(IsRenderingSaveGameScreenshot());
	// Removed so that a later run cannot pass by reading this run's picture.
	std::remove(path.c_str());

	// Names that would leave the mod's folder are refused.
	for (const char* name : {"/tmp/escape.tga", "../escape.tga", "saves/../../escape.tga", ""})
	{
		// Cleared for each name, so that one refusal cannot stand in for the next. The third name
		// goes down one folder and up two, so it ends outside although it begins with an ordinary
		// folder; the empty name is refused as well.
		log.Clear();
		renderer.WriteSaveGameScreenshot(name);
		EXPECT_TRUE(log.Contains("refusing the file name")) << name;
	}
}
} // namespace
