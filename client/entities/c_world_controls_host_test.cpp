// The level's control and brush entities on the client: the list of point
// cameras, the ragdoll limit, the proxy test's check command and portal windows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entities/c_brush_entities.h"
#include "client/entities/c_world_controls.h"
#include "client/entities/world.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/ragdoll_retirement.h"
#include "client/physics/ragdoll_test_util.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "client/view/iviewrender.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/iclientnetworkable.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/animation/activitylist.h"

namespace
{
// Makes an entity on the client alone, without the server or a model. The caller has to end it
// with Release.
template <class T> T* MakeControl()
{
	T* entity = new T;
	entity->InitializeAsClientEntity(nullptr, 0);
	return entity;
}

// Copies the linked list into a vector, so that order and content can be compared in one step.
std::vector<C_PointCamera*> CameraList()
{
	std::vector<C_PointCamera*> cameras;
	for (C_PointCamera* camera = GetPointCameraList(); camera; camera = camera->m_pNext)
		cameras.push_back(camera);
	return cameras;
}
} // namespace

TEST(ClientWorldControls, PointCamerasLeaveTheListWhereverTheyStand)
{
	ClientTestHost();
	C_PointCamera* first = MakeControl<C_PointCamera>();
	C_PointCamera* middle = MakeControl<C_PointCamera>();
	C_PointCamera* last = MakeControl<C_PointCamera>();
	EXPECT_FALSE(middle->IsActive());
	EXPECT_FALSE(middle->IsFogEnabled());
	EXPECT_FALSE(middle->ShouldDraw());
	// Each constructor links at the head, so the third camera stands first. The releases below
	// therefore take out first the middle and then the head of the list.
	EXPECT_EQ(CameraList(), (std::vector<C_PointCamera*>{last, middle, first})) << "newest first";
	middle->Release();
	EXPECT_EQ(CameraList(), (std::vector<C_PointCamera*>{last, first}));
	last->Release();
	EXPECT_EQ(CameraList(), (std::vector<C_PointCamera*>{first}));
	// The level's end forgets the cameras while one of them is still alive. Its Release afterwards
	// must cope with a list it is no longer in.
	C_BaseEntityClassList::LevelShutdownAll();
	EXPECT_EQ(GetPointCameraList(), nullptr) << "the level's end empties the list";
	first->Release();
}

TEST(ClientWorldControls, TheRagdollManagerSetsTheLevelsLimit)
{
	ClientTestHost();
	// Releasing the manager leaves its limit in place, so the test keeps the old value and puts it
	// back itself.
	const int saved = g_RagdollRetirement.m_maxRagdollsOverride;
	C_RagdollManager* manager = MakeControl<C_RagdollManager>();
	EXPECT_EQ(manager->m_iMaxRagdollCount, -1);
	manager->m_iMaxRagdollCount = 3;
	// Called by hand in place of a network update; setting the member alone passes nothing on.
	manager->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(g_RagdollRetirement.m_maxRagdollsOverride, 3);
	manager->Release();
	g_RagdollRetirement.m_maxRagdollsOverride = saved;
}

TEST(ClientWorldControls, TheProxyCheckIsFatalWithoutAValueOrTheEntityAndQuietOnAMatch)
{
	ClientTestHost();
	// The second row below counts on there being no such entity.
	ASSERT_EQ(ProxyToggleInstance(), nullptr);
	// Without a value or without the entity the check is as fatal as a wrong value.
	const struct
	{
		const char* line;
		const char* error;
	} fatal[] = {
		{"Test_ProxyToggle_EnsureValue", "Test_ProxyToggle_EnsureValue: requires value parameter."},
		{"Test_ProxyToggle_EnsureValue 5", "Test_ProxyToggle_EnsureValue: object doesn't exist on the client."},
	};
	// The parameter is checked before the entity. The first row lacks both and must report the
	// parameter.
	for (const auto& row : fatal)
	{
		try
		{
			// Under the test host an Error throws, so the line after this one is reached only if
			// the command wrongly carries on.
			HostConsole().ExecuteLine(row.line);
			ADD_FAILURE() << row.line << " goes on";
		}
		catch (const qv::FatalError& error)
		{
			EXPECT_NE(std::string(error.what()).find(row.error), std::string::npos) << error.what();
		}
	}
	C_Test_ProxyToggle_Networkable* test = MakeControl<C_Test_ProxyToggle_Networkable>();
	EXPECT_EQ(ProxyToggleInstance(), test);
	test->m_WithProxy = 5;
	// The capture begins after the entity is made, so it holds the command's output alone.
	qv::LogCapture log;
	HostConsole().ExecuteLine("Test_ProxyToggle_EnsureValue 5");
	EXPECT_EQ(log.Text(), "") << "the value matches: nothing to say";
	test->Release();
	EXPECT_EQ(ProxyToggleInstance(), nullptr);
}

TEST(ClientWorldControls, AWrongProxyValueIsFatal)
{
	ClientTestHost();
	C_Test_ProxyToggle_Networkable* test = MakeControl<C_Test_ProxyToggle_Networkable>();
	test->m_WithProxy = 4;
	try
	{
		HostConsole().ExecuteLine("Test_ProxyToggle_EnsureValue 5");
		ADD_FAILURE() << "a mismatch goes on";
	}
	catch (const qv::FatalError& error)
	{
		EXPECT_NE(std::string(error.what()).find("value (4) doesn't match wanted value (5)."), std::string::npos)
			<< error.what();
	}
	// Stands after the try block, so the entity goes whether or not the command threw, and the
	// global pointer is clear for other tests.
	test->Release();
}

TEST(ClientWorldControls, TheWorldLearnsTheSharedSpriteIndices)
{
	ClientTestHost();
	ClientLevel level;
	ASSERT_NE(GetClientWorldEntity(), nullptr);
	GetClientWorldEntity()->Precache();
	const struct
	{
		int index;
		const char* name;
	} sprites[] = {{g_nFireballSprite, "sprites/zerogxplode.vmt"}, {g_nBubblesSprite, "sprites/bubble.vmt"},
				   {g_nLaserBeamSprite, "sprites/laserbeam.vmt"}, {g_nBloodDropSprite, "sprites/blood.vmt"}};
	for (const auto& sprite : sprites)
		EXPECT_EQ(sprite.index, modelinfo->GetModelIndex(sprite.name)) << sprite.name;
	// Two failed lookups could also be equal; a positive index rules that out for this sprite.
	EXPECT_GT(g_nFireballSprite, 0) << "the server precaches the explosion sprite for every level";
}

// The world numbers private activities afresh for each level, empties the registry when the
// level lets it go, and stays out of the partition's solid list.
TEST(ClientWorldControls, TheWorldOwnsTheActivityRegistryForTheLevel)
{
	ClientTestHost();
	{
		// The inner block ends the level before the last check, which looks at what is left of the
		// registry.
		ClientLevel level;
		C_World* world = GetClientWorldEntity();
		ASSERT_NE(world, nullptr);
		EXPECT_EQ(world->GetPartitionCategory(), 0) << "the world's model is index 1, yet it is not solid here";
		const int shared = ActivityList_HighestIndex();
		ASSERT_GT(shared, 0);
		// A private activity takes the next number after the shared ones.
		EXPECT_EQ(ActivityList_RegisterPrivateActivity("ACT_QV_WORLD_TEST"), shared + 1);
		world->Init(world->entindex(), 0);
		EXPECT_EQ(ActivityList_HighestIndex(), 0) << "Init resets the numbering";
		world->Precache();
		EXPECT_EQ(ActivityList_HighestIndex(), shared) << "the precache registers the shared ones again";
		// The highest index alone could hide a leftover entry, so the private name is looked up
		// too: Init dropped it and Precache brings back just the shared ones.
		EXPECT_EQ(ActivityList_EntryForName("ACT_QV_WORLD_TEST"), nullptr);
	}
	EXPECT_EQ(ActivityList_EntryForName("ACT_IDLE"), nullptr) << "the level's end frees the registry";
}

TEST(ClientWorldControls, ALevelsPointCameraArrivesWithItsSettings)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("presentation_demo");
	// The camera is made on the server and needs some ticks to reach the client.
	host.RunTicks(2);
	std::vector<C_PointCamera*> cameras = CameraList();
	ASSERT_EQ(cameras.size(), 1u);
	EXPECT_FLOAT_EQ(cameras[0]->GetFOV(), 75.0f);
	EXPECT_EQ(cameras[0]->GetAbsOrigin(), Vector(0, 300, 96));
}

TEST(ClientBrushEntities, AreaPortalWindowsTurnOpaqueWithDistance)
{
	ClientTestHost();
	ASSERT_EQ(C_BasePlayer::GetLocalPlayer(), nullptr) << "distances here are not scaled by a player's view";
	C_FuncAreaPortalWindow* window = MakeControl<C_FuncAreaPortalWindow>();
	window->CollisionProp()->m_vecMins = Vector(-8, -64, -64);
	window->CollisionProp()->m_vecMaxs = Vector(8, 64, 64);
	window->m_flTranslucencyLimit = 0.25f;
	struct Row
	{
		// The distance runs from the view to the nearest point of the box, not to its centre. The
		// view's y of 30 lies within the box's 64, so just the gap along x counts: from 58 it is
		// 58 - 8 = 50. From 158 it is 150, half way from 100 to 200, which gives 0.25 + 0.5 * 0.75
		// = 0.625.
		float fadeStart, fadeEnd, viewX, translucency;
	} rows[] = {
		{100, 200, 58, 0.25f},	// nearer than the start: the limit
		{100, 200, 158, 0.625f}, // half way through the band
		{100, 200, 308, 1.0f},	// beyond the fade distance: opaque
		{100, 100, 58, 0.25f},	// start and end equal: the limit before them,
		{100, 100, 108, 1.0f},	// opaque from them on
		{100, 100, 508, 1.0f},
	};
	for (const Row& row : rows)
	{
		window->m_flFadeStartDist = row.fadeStart;
		window->m_flFadeDist = row.fadeEnd;
		// The view being drawn counts, not the player's main view.
		SetMainViewOrigin(Vector(-1000, 0, 0));
		BeginCurrentView(VIEW_ID_MAIN, Vector(row.viewX, 30, 0), QAngle(0, 180, 0));
		EXPECT_FLOAT_EQ(window->GetTranslucency(), row.translucency)
			<< row.fadeStart << "-" << row.fadeEnd << " seen from " << row.viewX;
	}
	// A brush window turned a quarter round reaches 64 towards the view, no longer 8.
	window->m_flFadeStartDist = 100;
	window->m_flFadeDist = 200;
	// As a brush solid the window has a box that turns with its angles, which the quarter turn
	// below relies on.
	window->SetSolid(SHAPE_BSP);
	BeginCurrentView(VIEW_ID_MAIN, Vector(158, 0, 0), QAngle(0, 180, 0));
	EXPECT_FLOAT_EQ(window->GetTranslucency(), 0.625f);
	// The side of 64 now faces the view: 158 - 64 = 94, under the start of 100, so the window is
	// back at its limit.
	window->SetAbsAngles(QAngle(0, 90, 0));
	EXPECT_FLOAT_EQ(window->GetTranslucency(), 0.25f) << "94 from its turned box";
	EndCurrentView();
	SetMainViewOrigin(Vector(0, 0, 0));
	window->Release();
}

TEST(ClientBrushEntities, ATrackTrainTakesItsLongestSideAsItsAxis)
{
	ClientTestHost();
	struct Row
	{
		Vector size;
		int axis;
		// The radius is half the diagonal of the two sides across the axis. Sides of 60 and 80
		// give sqrt(3600 + 6400) / 2 = 50. Of equal longest sides the later axis wins, so 100 by
		// 100 by 40 takes y and leaves 100 and 40 for the radius, about 53.85.
		float length, radius;
	} rows[] = {
		{Vector(200, 60, 80), 0, 200, 50},
		{Vector(60, 200, 80), 1, 200, 50},
		{Vector(60, 80, 200), 2, 200, 50},
		{Vector(64, 64, 64), 2, 64, 45.254834f}, // a cube: z
		{Vector(100, 100, 40), 1, 100, 53.851648f},
	};
	for (const Row& row : rows)
	{
		C_FuncTrackTrain* train = MakeControl<C_FuncTrackTrain>();
		// The box is centred on the origin, so the train's ends lie half its length to either
		// side.
		train->CollisionProp()->m_vecMins = row.size * -0.5f;
		train->CollisionProp()->m_vecMaxs = row.size * 0.5f;
		train->OnDataChanged(UPDATE_KIND_CREATED);
		EXPECT_EQ(train->m_nLongAxis, row.axis) << row.size.x << " " << row.size.y << " " << row.size.z;
		EXPECT_FLOAT_EQ(train->m_flLength, row.length);
		EXPECT_NEAR(train->m_flRadius, row.radius, 1e-3f);
		// Its sound comes from the point along its length nearest the view, never past an end,
		// when the sound system asks it as it asks any entity.
		IClientEntity* asked = train;
		Vector origin;
		float radius = 0.0f;
		// The structure carries pointers to the caller's variables, and the call writes its answer
		// through them.
		SoundSpatialization info;
		info.origin = &origin;
		info.radius = &radius;
		Vector axis(0, 0, 0);
		axis[row.axis] = 1.0f;
		// Puts the view 30 along the train's axis and 500 out on both other axes, for x at (30,
		// 500, 500). The point 30 along the axis is then the nearest one, and it lies inside even
		// the shortest train, whose half length is 32.
		SetMainViewOrigin(axis * 30.0f + Vector(500, 500, 500) - axis * 500.0f);
		ASSERT_TRUE(asked->GetSoundSpatialization(info));
		EXPECT_FLOAT_EQ(radius, row.radius);
		EXPECT_NEAR((origin - axis * 30.0f).Length(), 0.0f, 1e-3f) << "beside the train";
		// Far past the end, so the sound has to stay at half the length, 100 for a train of 200.
		SetMainViewOrigin(axis * 1000.0f);
		// The radius is optional: a caller that passes null still gets the origin.
		info.radius = nullptr;
		asked->GetSoundSpatialization(info);
		EXPECT_NEAR((origin - axis * (row.length * 0.5f)).Length(), 0.0f, 1e-3f) << "beyond its end";
		train->Release();
	}
	SetMainViewOrigin(Vector(0, 0, 0));
}

namespace
{
// Keeps the fades the world starts.
class CFadeRecord final : public IViewEffects
{
public:
	void Init() override {}
	void LevelInit() override {}
	void Fade(const ScreenFade_t& fade) override { fades.push_back(fade); }
	void CalcShake() override {}
	void ApplyShake(Vector&, QAngle&, float) override {}
	int GetShakeCount() override { return 0; }
	std::vector<ScreenFade_t> fades;
};
} // namespace

// The sample's track train (48 by 48 by 32 units) reaches the client as a track
// train, so its sound runs along its length rather than from its centre.
TEST(ClientBrushEntities, ALevelsTrackTrainArrivesAsATrackTrain)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("trains_demo");
	ASSERT_TRUE(level.Started());
	host.RunTicks(2);
	const std::vector<C_FuncTrackTrain*> trains = ClientEntitiesOf<C_FuncTrackTrain>();
	ASSERT_EQ(trains.size(), 1u);
	// The world has index 0; a higher one belongs to another entity that came from the server.
	EXPECT_GT(trains[0]->entindex(), 0);
	EXPECT_EQ(trains[0]->m_nLongAxis, 1) << "of two longest sides, the later";
	EXPECT_FLOAT_EQ(trains[0]->m_flLength, 48.0f);
	// Half the diagonal of the 48 by 32 cross-section, about 28.84.
	EXPECT_NEAR(trains[0]->m_flRadius, 0.5f * sqrtf(48.0f * 48.0f + 32.0f * 32.0f), 1e-3f);
}

TEST(ClientWorldControls, ALevelThatStartsDarkFadesInOnlyWhenTheWorldFirstArrives)
{
	CQvHost& host = ClientTestHost();
	C_World* world = GetClientWorldEntity();
	ASSERT_NE(world, nullptr);
	CFadeRecord record;
	IViewEffects* saved = vieweffects;
	// The recorder is a local object, so the global has to be pointed back at the saved effects
	// before the test ends.
	vieweffects = &record;
	world->m_bStartDark = true;
	world->m_flMaxOccludeeArea = 0.4f;
	world->m_flMinOccluderArea = 5.0f;
	world->m_flMinPropScreenSpaceWidth = 10.0f;
	world->m_flMaxPropScreenSpaceWidth = 600.0f;
	world->OnDataChanged(UPDATE_KIND_CREATED);
	ASSERT_EQ(record.fades.size(), 1u);
	// Fade times are fixed-point numbers with 512 to the second, so 2560 is five seconds.
	EXPECT_EQ(record.fades[0].holdTime, 512) << "one second of black";
	EXPECT_EQ(record.fades[0].duration, 2560) << "then five seconds of fading";
	EXPECT_EQ(record.fades[0].fadeFlags, 0x11) << "a fade in that drops the fades running";
	// No channel can be negative, so a sum of 0 means that all three are 0.
	EXPECT_EQ(record.fades[0].r + record.fades[0].g + record.fades[0].b, 0);
	EXPECT_EQ(record.fades[0].a, 255);
	EXPECT_FLOAT_EQ(host.EngineClient().m_occlusionParameters[0], 0.4f);
	EXPECT_FLOAT_EQ(host.EngineClient().m_occlusionParameters[1], 5.0f);
	EXPECT_FLOAT_EQ(host.EngineClient().m_screenFadeRange[0], 10.0f);
	EXPECT_FLOAT_EQ(host.EngineClient().m_screenFadeRange[1], 600.0f);

	// The world is still marked to start dark here, so it is the kind of update that prevents a
	// second fade.
	world->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(record.fades.size(), 1u) << "later updates fade nothing";
	world->m_bStartDark = false;
	world->OnDataChanged(UPDATE_KIND_CREATED);
	EXPECT_EQ(record.fades.size(), 1u) << "a level that starts lit does not fade";
	vieweffects = saved;
}

TEST(ClientBrushEntities, ALODBrushChangesOnlyAcrossItsBand)
{
	ClientTestHost();
	ASSERT_EQ(C_BasePlayer::GetLocalPlayer(), nullptr);
	C_Func_LOD* brush = MakeControl<C_Func_LOD>();
	brush->CollisionProp()->m_vecMins = Vector(-16, -16, -16);
	brush->CollisionProp()->m_vecMaxs = Vector(16, 16, 16);
	brush->m_fDisappearDist = 1000.0f; // the band runs to 1800
	struct Row
	{
		// The rows form one sequence: the brush keeps its state from one to the next, so they
		// cannot be reordered. Entering the band from 1000 to 1800 with covert transitions on
		// switches the brush once, and it then holds until it leaves the band. That is why 1500 is
		// undrawn after 1200 in the third row but drawn after 2000 in the fifth.
		float distance;
		bool covert;
		bool drawn;
	} rows[] = {
		{500, true, true},	 // near
		{1200, true, false}, // into the band from near: gone at once
		{1500, true, false},
		{2000, true, false}, // far
		{1500, true, true},	 // into the band from far: back at once
		{1200, true, true},
		{500, true, true},
		{1200, false, true}, // "r_DoCovertTransitions" 0: in view it holds its state
		{2000, false, false},
		{1500, false, false},
	};
	ConVar* covert = cvar->FindVar("r_DoCovertTransitions");
	for (const Row& row : rows)
	{
		// With 0 the brush in view waits for the far side of the band: it is still drawn at 1200,
		// goes at 2000 and stays away at 1500.
		covert->SetValueInt(row.covert ? 1 : 0);
		// The view being drawn looks at the brush along x; the main view stands elsewhere.
		SetMainViewOrigin(Vector(0, 5000, 0));
		BeginCurrentView(VIEW_ID_MAIN, Vector(-row.distance, 0, 0), QAngle(0, 0, 0));
		// The leaf system asks the renderable's test; drawing itself is not switched off.
		EXPECT_EQ(brush->PassesLODTest(), row.drawn) << row.distance << (row.covert ? "" : " held in view");
	}
	covert->SetValueInt(1);
	cvar->FindVar("lod_Enable")->SetValueInt(0);
	// The last row left the brush undrawn, so a pass here comes from the switch and not from its
	// state.
	EXPECT_TRUE(brush->LODTest()) << "LOD off: always drawn";
	cvar->FindVar("lod_Enable")->SetValueInt(1);
	EndCurrentView();
	SetMainViewOrigin(Vector(0, 0, 0));
	brush->Release();
}

TEST(ClientBrushEntities, OccludersSwitchTheEnginesOccluderAndMonitorsAlwaysDraw)
{
	CQvHost& host = ClientTestHost();
	C_FuncOccluder* occluder = MakeControl<C_FuncOccluder>();
	// The entity's index selects which of the engine's occluders it switches.
	occluder->m_nOccluderIndex = 3;
	occluder->m_bActive = true;
	occluder->OnDataChanged(UPDATE_KIND_CREATED);
	EXPECT_TRUE(host.EngineClient().m_occluders[3]);
	occluder->m_bActive = false;
	occluder->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_FALSE(host.EngineClient().m_occluders[3]);
	EXPECT_FALSE(occluder->ShouldDraw());
	occluder->Release();

	C_FuncMonitor* monitor = MakeControl<C_FuncMonitor>();
	EXPECT_TRUE(monitor->ShouldDraw());
	monitor->Release();
}

TEST(ClientWorldControls, TheLevelsBoundsReachTheClientsWorld)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("world_demo");
	// The bounds are sent by the server, so the client's world has them only after some ticks.
	host.RunTicks(3);
	C_World* world = GetClientWorldEntity();
	ASSERT_NE(world, nullptr);
	// What a whole-level rain falls from: without them it has no height.
	EXPECT_EQ(world->m_WorldMins, Vector(-640, -192, -16));
	EXPECT_EQ(world->m_WorldMaxs, Vector(640, 192, 128));
}

TEST(ClientBrushEntities, AnAreaPortalWindowDrawsAtItsOpacityThenItsBackgroundOpaque)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("world_demo");
	host.RunTicks(3);
	C_FuncAreaPortalWindow* window = nullptr;
	const auto& list = ClientEntityList().BaseEntities();
	// Keeps the first window found and walks on through the rest of the list without replacing it.
	for (unsigned short i = list.Head(); i != list.InvalidIndex(); i = list.Next(i))
		window = window ? window : dynamic_cast<C_FuncAreaPortalWindow*>(list[i]);
	ASSERT_NE(window, nullptr);
	EXPECT_FLOAT_EQ(window->m_flTranslucencyLimit, 0.2f);
	// The second draw checked below uses this model, so a valid index is a precondition for the
	// rows.
	ASSERT_GE(window->m_iBackgroundModelIndex, 0);

	// The host's renderer records each brush draw with the blend in force, and the cast opens that
	// record. This local name hides the global view renderer.
	auto* view = static_cast<CHostClientRenderServices::RenderView*>(render);
	struct Row
	{
		Vector from;
		// From 500 the window is nearer than its fade band and shows its limit of 0.2; from -400
		// it is beyond the band and opaque.
		float blend;
	} rows[] = {{Vector(500, 0, 64), 0.2f}, {Vector(-400, 0, 64), 1.0f}};
	for (const Row& row : rows)
	{
		view->brushDraws.clear();
		BeginCurrentView(VIEW_ID_MAIN, row.from, QAngle(0, 0, 0));
		EXPECT_EQ(window->DrawModel(0), 1);
		ASSERT_EQ(view->brushDraws.size(), 2u) << "the window, then its background";
		EXPECT_NEAR(view->brushDraws[0].blend, row.blend, 1e-3f) << row.from.x;
		// The background must come out at full opacity even after a window drawn at 0.2, so the
		// window's blend may not carry over to it.
		EXPECT_FLOAT_EQ(view->brushDraws[1].blend, 1.0f);
		EXPECT_NE(view->brushDraws[0].model, view->brushDraws[1].model);
	}
	EndCurrentView();
}

TEST(ClientWorldControls, OfTwoWaterControlsTheLastUpdatedSetsTheDistances)
{
	ClientTestHost();
	// The control passes nothing on without a view renderer, so the checks below would have
	// nothing to read.
	ASSERT_NE(view, nullptr);
	C_WaterLODControl* first = MakeControl<C_WaterLODControl>();
	C_WaterLODControl* second = MakeControl<C_WaterLODControl>();
	first->m_flCheapWaterStartDistance = 100.0f;
	first->m_flCheapWaterEndDistance = 200.0f;
	second->m_flCheapWaterStartDistance = 300.0f;
	second->m_flCheapWaterEndDistance = 400.0f;
	float start = 0.0f, end = 0.0f;
	// The control made second is updated first. The distances end up as those of the control made
	// first, which shows that the order of updates decides and not the order of creation.
	for (C_WaterLODControl* control : {second, first})
	{
		control->OnDataChanged(UPDATE_KIND_CHANGED);
		view->GetWaterLODParams(start, end);
		EXPECT_FLOAT_EQ(start, control->m_flCheapWaterStartDistance);
		EXPECT_FLOAT_EQ(end, control->m_flCheapWaterEndDistance);
	}
	first->Release();
	second->Release();
}
