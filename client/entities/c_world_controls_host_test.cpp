// The level's control and brush entities on the client: the list of point
// cameras, the ragdoll limit, the proxy test's check command and portal windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/entities/c_world_controls.h"
#include "client/entities/c_brush_entities.h"
#include "client/entities/world.h"
#include "client/entry/client_util.h"
#include "client/player/c_baseplayer.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/modelinfo.h"
#include "client/physics/ragdoll_retirement.h"
#include "platform/engine/iclientnetworkable.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
template <class T> T* MakeControl()
{
	T* entity = new T;
	entity->InitializeAsClientEntity(nullptr);
	return entity;
}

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
	EXPECT_EQ(CameraList(), (std::vector<C_PointCamera*>{last, middle, first})) << "newest first";
	middle->Release();
	EXPECT_EQ(CameraList(), (std::vector<C_PointCamera*>{last, first}));
	last->Release();
	EXPECT_EQ(CameraList(), (std::vector<C_PointCamera*>{first}));
	C_BaseEntityClassList::LevelShutdownAll();
	EXPECT_EQ(GetPointCameraList(), nullptr) << "the level's end empties the list";
	first->Release();
}

TEST(ClientWorldControls, TheRagdollManagerSetsTheLevelsLimit)
{
	ClientTestHost();
	const int saved = g_RagdollRetirement.m_maxRagdollsOverride;
	C_RagdollManager* manager = MakeControl<C_RagdollManager>();
	EXPECT_EQ(manager->m_iMaxRagdollCount, -1);
	manager->m_iMaxRagdollCount = 3;
	manager->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(g_RagdollRetirement.m_maxRagdollsOverride, 3);
	manager->Release();
	g_RagdollRetirement.m_maxRagdollsOverride = saved;
}

TEST(ClientWorldControls, TheProxyCheckWarnsOnAMistypedCommand)
{
	ClientTestHost();
	ASSERT_EQ(ProxyToggleInstance(), nullptr);
	{
		qv::LogCapture log;
		HostConsole().ExecuteLine("Test_ProxyToggle_EnsureValue");
		EXPECT_TRUE(log.Contains("Test_ProxyToggle_EnsureValue: requires value parameter.")) << log.Text();
		log.Clear();
		HostConsole().ExecuteLine("Test_ProxyToggle_EnsureValue 5");
		EXPECT_TRUE(log.Contains("Test_ProxyToggle_EnsureValue: object doesn't exist on the client.")) << log.Text();
	}
	C_Test_ProxyToggle_Networkable* test = MakeControl<C_Test_ProxyToggle_Networkable>();
	EXPECT_EQ(ProxyToggleInstance(), test);
	test->m_WithProxy = 5;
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
	EXPECT_GT(g_nFireballSprite, 0) << "the server precaches the explosion sprite for every level";
}

TEST(ClientWorldControls, ALevelsPointCameraArrivesWithItsSettings)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("presentation_demo");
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
		SetMainViewOrigin(Vector(row.viewX, 30, 0));
		EXPECT_FLOAT_EQ(window->GetTranslucency(), row.translucency)
			<< row.fadeStart << "-" << row.fadeEnd << " seen from " << row.viewX;
	}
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
		train->CollisionProp()->m_vecMins = row.size * -0.5f;
		train->CollisionProp()->m_vecMaxs = row.size * 0.5f;
		train->OnDataChanged(DATA_UPDATE_CREATED);
		EXPECT_EQ(train->m_nLongAxis, row.axis) << row.size.x << " " << row.size.y << " " << row.size.z;
		EXPECT_FLOAT_EQ(train->m_flLength, row.length);
		EXPECT_NEAR(train->m_flRadius, row.radius, 1e-3f);
		train->Release();
	}
}
