// Ropes on the client under the host: how many nodes and strip segments they
// get, how they hang, collide, wake and shake, and how the rope manager
// batches them into the draw record.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/animation/c_baseanimating.h"
#include "client/entities/c_rope.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_console.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/effects/effect_data.h"

namespace
{
struct SetRopeVar
{
	SetRopeVar(const char* name, const char* value) : m_var(cvar->FindVar(name)), m_saved(m_var->GetString())
	{
		m_var->SetValueString(value);
	}
	~SetRopeVar() { m_var->SetValueString(m_saved.c_str()); }
	ConVar* m_var;
	std::string m_saved;
};

// Two plain client entities for a rope to hang between, and the ropes made in a test.
class ClientRopes : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_level.reset(new ClientLevel("office1"));
		m_savedGlobals = *g_engineGlobals;
		SetMainViewOrigin(Vector(0, -2000, 100));
		SetMainViewAngles(QAngle(0, 90, 0));
	}
	void TearDown() override
	{
		for (C_BaseEntity* entity : m_entities)
			entity->Release();
		ClientTestHost().Materials().m_limitsFillRate = false;
		SetMainViewOrigin(Vector(0, 0, 0));
		SetMainViewAngles(QAngle(0, 0, 0));
		*g_engineGlobals = m_savedGlobals;
		m_level.reset();
	}
	C_BaseEntity* Anchor(const Vector& at)
	{
		auto* entity = new C_BaseEntity;
		entity->InitializeAsClientEntity(nullptr, 0);
		entity->SetLocalOrigin(at);
		m_entities.push_back(entity);
		return entity;
	}
	C_RopeKeyframe* Rope(const Vector& from, const Vector& to, int segments, int32_t flags,
						 const char* material = "cable/rope")
	{
		C_RopeKeyframe* rope =
			C_RopeKeyframe::CreateClientRope(Anchor(from), Anchor(to), 0, 0, 2.0f, material, segments, flags);
		m_entities.push_back(rope);
		return rope;
	}
	// Frames of the rope's own think at 60 a second.
	void Think(C_RopeKeyframe* rope, int frames)
	{
		g_engineGlobals->frametime = 1.0f / 60.0f;
		for (int i = 0; i < frames; ++i)
		{
			g_engineGlobals->curtime += g_engineGlobals->frametime;
			rope->ClientThink();
		}
	}
	// Draws the manager's batch into a fresh draw record.
	const std::vector<HostMeshDraw>& DrawBatch(const std::vector<C_RopeKeyframe*>& ropes)
	{
		CHostMaterialSystem& record = ClientTestHost().Materials();
		record.BeginFrame(record.Frame() + 1);
		RopeManager()->ResetRenderCache();
		for (C_RopeKeyframe* rope : ropes)
			RopeManager()->AddToRenderCache(rope);
		RopeManager()->DrawRenderCache();
		return record.Draws();
	}

	std::unique_ptr<ClientLevel> m_level;
	std::vector<C_BaseEntity*> m_entities;
	ClientGlobals m_savedGlobals;
};
} // namespace

TEST_F(ClientRopes, SegmentsAndSubdivisionsMakeTheStrip)
{
	struct Row
	{
		int segments;
		int subdiv;
		int32_t flags;
		int nodes, stripSegments;
	} rows[] = {
		{1, 2, 0, 2, 4},              // one segment from the server still makes two nodes
		{25, 2, 0, 10, 28},           // more than ten: ten
		{10, 8, 0, 10, 82},           // the most a record holds
		{10, 0, 0, 10, 10},           // no subdivisions: the nodes alone
		{10, 2, ROPE_BARBED, 10, 37}, // barbed: always three per span
		{10, 255, 0, 10, 28},         // 255: "rope_subdiv", 2 by default
	};
	for (const Row& row : rows)
	{
		C_RopeKeyframe* rope = Rope(Vector(-100, 0, 100), Vector(100, 0, 100), row.segments, ROPE_SIMULATE | row.flags);
		rope->m_Subdiv = static_cast<uint8_t>(row.subdiv);
		ASSERT_TRUE(rope->PrepareSimulation());
		EXPECT_EQ(rope->NodeCount(), row.nodes) << row.segments;
		RopeStrip record;
		rope->BuildRopeSegments(&record);
		EXPECT_EQ(record.m_nSegments, row.stripSegments) << row.segments << " segments, subdiv " << row.subdiv;
		// The batch draws two vertices a segment in the back and the front pass.
		const std::vector<HostMeshDraw>& draws = DrawBatch({rope});
		ASSERT_EQ(draws.size(), 2u);
		EXPECT_EQ(draws[0].material, "cable/rope_back");
		EXPECT_EQ(draws[1].material, "cable/rope");
		EXPECT_EQ(draws[1].vertices.size(), 2u * row.stripSegments);
		EXPECT_EQ(draws[1].indices.size(), 6u * row.stripSegments - 6);
	}
	SetRopeVar subdiv("rope_subdiv", "5");
	C_RopeKeyframe* rope = Rope(Vector(-100, 0, 100), Vector(100, 0, 100), 10, ROPE_SIMULATE);
	rope->m_Subdiv = 255;
	rope->PrepareSimulation();
	RopeStrip record;
	rope->BuildRopeSegments(&record);
	EXPECT_EQ(record.m_nSegments, 10 + 9 * 5);
}

TEST_F(ClientRopes, GravitySagsARopeAndWithoutItTheRopeHangsStraight)
{
	SetRopeVar collide("rope_collide", "0");
	C_RopeKeyframe* sagging = Rope(Vector(-100, 0, 100), Vector(100, 0, 100), 5, ROPE_SIMULATE);
	sagging->m_RopeLength = 400;
	C_RopeKeyframe* straight =
		Rope(Vector(-100, 0, 100), Vector(100, 0, 100), 5, ROPE_SIMULATE | ROPE_NO_GRAVITY | ROPE_NO_WIND);
	straight->m_RopeLength = 340;
	for (C_RopeKeyframe* rope : {sagging, straight})
		rope->RecomputeSpringLength();
	Think(sagging, 120);
	Think(straight, 120);
	EXPECT_LT(sagging->Node(2).position.z, 60.0f) << "the middle of a slack rope hangs low";
	for (int i = 0; i < straight->NodeCount(); ++i)
		EXPECT_NEAR(straight->Node(i).position.z, 100.0f, 0.01f) << "node " << i;
	EXPECT_FLOAT_EQ(straight->Node(0).position.x, -100.0f) << "the ends stay locked";
	EXPECT_FLOAT_EQ(straight->Node(4).position.x, 100.0f);

	// A side view of what the manager drew, the world's x across and z up, 2 pixels a unit:
	// build/bin/shots/client_ropes.png. The slack rope sags between its ends, the other one is
	// drawn straight 20 units below it (moved down only in the picture); four points of the spline
	// between each two nodes round the slack rope's bends.
	for (C_RopeKeyframe* rope : {sagging, straight})
		rope->m_Subdiv = 4;
	const std::vector<HostMeshDraw>& draws = DrawBatch({sagging});
	std::vector<HostMeshDraw> drawn(draws.begin(), draws.end());
	for (const HostMeshDraw& draw : DrawBatch({straight}))
	{
		drawn.push_back(draw);
		for (HostDrawVertex& v : drawn.back().vertices)
			v.position.z -= 20.0f;
	}
	const Color background(24, 26, 30, 255);
	CGuiRaster picture(480, 360, background);
	auto toPixel = [](const Vector& p)
	{ return std::make_pair(static_cast<int>(240 + 2 * p.x), static_cast<int>(300 - 2 * p.z)); };
	for (const HostMeshDraw& draw : drawn)
	{
		const Color colour = draw.material == "cable/rope" ? Color(230, 200, 120, 255) : Color(110, 90, 60, 255);
		for (size_t i = 0; i + 2 < draw.indices.size(); i += 3)
			for (int edge = 0; edge < 3; ++edge)
			{
				const auto a = toPixel(draw.vertices[draw.indices[i + edge]].position);
				const auto b = toPixel(draw.vertices[draw.indices[i + (edge + 1) % 3]].position);
				picture.DrawLine(a.first, a.second, b.first, b.second, colour, 255);
			}
	}
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/client_ropes.png").c_str()));
	// Below the ends' row (z 100, y 100) only the slack rope's middle is drawn; the straight one
	// lies on its own row (z 80, y 140) from end to end.
	auto drawnAt = [&](int x, int y) { return picture.Pixel(x, y).r() != background.r(); };
	bool middleLow = false;
	for (int y = 200; y < 360 && !middleLow; ++y)
		middleLow = drawnAt(240, y);
	EXPECT_TRUE(middleLow) << "the slack rope's middle hangs more than 50 units down";
	for (int x : {50, 240, 430})
		EXPECT_TRUE(drawnAt(x, 140)) << "the straight rope at x pixel " << x;

	// An impulse still moves the rope that has no gravity.
	straight->m_vShakeImpulse = Vector(0, 0, 50);
	straight->StepSimulation(0.2f);
	EXPECT_GT(straight->Node(2).position.z, 100.5f);
}

TEST_F(ClientRopes, ALockedEndWhoseEntityGoesHoldsWhereItWasLast)
{
	SetRopeVar collide("rope_collide", "0");
	C_RopeKeyframe* rope = Rope(Vector(-100, 0, 100), Vector(100, 0, 100), 5, ROPE_SIMULATE);
	rope->m_RopeLength = 400;
	rope->RecomputeSpringLength();
	Think(rope, 60);
	ASSERT_FLOAT_EQ(rope->Node(4).position.x, 100.0f);
	// The end's anchor is freed: the end stays at its last place, the middle still hangs.
	C_BaseEntity* anchor = ClientEntityList().GetBaseEntityFromHandle(rope->m_hEndPoint);
	ASSERT_NE(anchor, nullptr);
	m_entities.erase(std::find(m_entities.begin(), m_entities.end(), anchor));
	anchor->Release();
	Think(rope, 120);
	Vector at;
	QAngle angles;
	ASSERT_FALSE(rope->GetEndPoint(1, at, angles)) << "the end is no longer found";
	EXPECT_NEAR(rope->Node(4).position.x, 100.0f, 1e-3f);
	EXPECT_NEAR(rope->Node(4).position.z, 100.0f, 1e-3f) << "the end does not fall";
	EXPECT_FLOAT_EQ(rope->Node(0).position.x, -100.0f);
	EXPECT_LT(rope->Node(2).position.z, 60.0f);
}

TEST_F(ClientRopes, RopeCollisionFollowsTheSetting)
{
	// A long rope hung just above the office floor falls through it unless it collides.
	struct Row
	{
		const char* setting;
		int32_t flags;
		bool collides;
	} rows[] = {
		{"1", ROPE_COLLIDE, true},
		{"1", 0, false},
		{"2", 0, true},
		{"0", ROPE_COLLIDE, false},
	};
	for (const Row& row : rows)
	{
		SetRopeVar collide("rope_collide", row.setting);
		C_RopeKeyframe* rope = Rope(Vector(-60, 0, 20), Vector(60, 0, 20), 6, ROPE_SIMULATE | ROPE_NO_WIND | row.flags);
		rope->m_RopeLength = 400;
		rope->RecomputeSpringLength();
		Think(rope, 90);
		float lowest = 1e9f;
		for (int i = 0; i < rope->NodeCount(); ++i)
			lowest = std::min(lowest, rope->Node(i).position.z);
		if (row.collides)
		{
			EXPECT_GE(lowest, 1.9f) << "rope_collide " << row.setting << " flags " << row.flags;
			EXPECT_LT(lowest, 5.0f) << "it lies on the floor";
		}
		else
			EXPECT_LT(lowest, -20.0f) << "rope_collide " << row.setting << " flags " << row.flags;
	}
}

TEST_F(ClientRopes, ALockChangeWakesTheRopeForTenFrames)
{
	C_RopeKeyframe* rope =
		Rope(Vector(-50, 0, 100), Vector(50, 0, 100), 4, ROPE_SIMULATE | ROPE_NO_WIND | ROPE_NO_GRAVITY);
	rope->m_RopeLength = 200;
	rope->RecomputeSpringLength();
	Think(rope, 60);
	ASSERT_TRUE(rope->IsAtRest()) << "a straight rope without wind settles";

	rope->m_fLockedPoints = ROPE_LOCK_START_POINT;
	int awake = 0;
	while (!rope->IsAtRest() && awake < 100)
		++awake;
	EXPECT_EQ(awake, 11) << "the change itself and ten forced steps";

	// A locked end that moves wakes it too.
	rope->m_fLockedPoints = ROPE_LOCK_START_POINT | ROPE_LOCK_END_POINT;
	while (!rope->IsAtRest())
	{
	}
	m_entities[m_entities.size() - 2]->SetLocalOrigin(Vector(50, 0, 120));
	rope->m_bEndPointsStale = true;
	EXPECT_FALSE(rope->IsAtRest());
}

TEST_F(ClientRopes, ShakesPushNodesByTheirNearness)
{
	C_RopeKeyframe* rope = Rope(Vector(0, 0, 100), Vector(100, 0, 100), 2, ROPE_SIMULATE | ROPE_NO_WIND);
	rope->m_RopeLength = 200;
	ASSERT_TRUE(rope->PrepareSimulation());
	struct Row
	{
		Vector centre;
		float radius, magnitude, impulse;
	} rows[] = {
		{Vector(0, 0, 100), 100, 40, 40},  // full at node 0, nothing for node 1 100 away
		{Vector(50, 0, 100), 100, 40, 40}, // each node half
		{Vector(0, 0, 300), 100, 40, 0},   // out of reach
		{Vector(0, 0, 100), 0, 40, 0},     // a radius of nothing shakes nothing
		{Vector(0, 0, 100), -10, 40, 0},
	};
	for (const Row& row : rows)
	{
		rope->m_vShakeImpulse = Vector(0, 0, 0);
		CEffectData data;
		data.m_vOrigin = row.centre;
		data.m_flRadius = row.radius;
		data.m_flMagnitude = row.magnitude;
		ShakeRopesCallback(data);
		EXPECT_FLOAT_EQ(rope->ShakeImpulse().z, row.impulse) << row.centre.z << " radius " << row.radius;
	}
}

TEST_F(ClientRopes, AFarRopeDrawsOnlyItsFadedStrip)
{
	C_RopeKeyframe* rope = Rope(Vector(-100, 0, 100), Vector(100, 0, 100), 2, ROPE_SIMULATE);
	rope->m_Width = 1.0f;
	rope->m_Subdiv = 0;
	ASSERT_TRUE(rope->PrepareSimulation());
	int wide = 0, tall = 0;
	engine->GetScreenSize(wide, tall);
	ASSERT_LT(wide, 4000);
	// At depth 8000 a unit-wide rope covers less than 0.3 pixels.
	SetMainViewOrigin(Vector(0, -8000, 100));
	RopeStrip record;
	rope->BuildRopeSegments(&record);
	ASSERT_EQ(record.m_nSegments, 2);
	EXPECT_FLOAT_EQ(record.m_Segments[0].m_flAlpha, 0.2f);
	EXPECT_NEAR(record.m_Segments[0].m_flWidth, 8000.0f / (wide / 2) * 0.3f, 1e-3f) << "0.3 pixels at that depth";
	EXPECT_EQ(record.m_flFrontWidths[0], 0.0f);

	const std::vector<HostMeshDraw>& draws = DrawBatch({rope});
	ASSERT_EQ(draws.size(), 2u);
	EXPECT_EQ(draws[0].vertices[0].color[3], 51) << "the back strip at alpha 0.2";
	const std::vector<HostDrawVertex>& front = draws[1].vertices;
	EXPECT_EQ(front[0].position, front[1].position) << "the front strip has no width";

	// Near, the back strip is the rope's width and the front one narrower.
	SetMainViewOrigin(Vector(0, -100, 100));
	rope->BuildRopeSegments(&record);
	EXPECT_FLOAT_EQ(record.m_Segments[0].m_flWidth, 1.0f);
	EXPECT_FLOAT_EQ(record.m_Segments[0].m_flAlpha, 0.5f);
	EXPECT_NEAR(record.m_flFrontWidths[0], 1.0f - 100.0f * 1.4f / wide, 1e-4f);

	// Hardware that limits fill rate draws no back strip at all.
	ClientTestHost().Materials().m_limitsFillRate = true;
	rope->BuildRopeSegments(&record);
	EXPECT_FLOAT_EQ(record.m_Segments[0].m_flAlpha, 0.3f);
	EXPECT_EQ(DrawBatch({rope}).size(), 1u);
}

// A light up and to one side of the rope's first node: the plain lighting takes it whole, the
// strongest-direction lighting only as much as the brightest of the six directions sees of it.
TEST_F(ClientRopes, NodeLightingTakesTheBrightestDirectionWhenNotAveraged)
{
	CHostEngineClient& host = ClientTestHost().EngineClient();
	const float savedAmbient = host.m_light;
	const std::vector<HostPointLight> savedLights = host.m_pointLights;
	const Vector start(-100, 0, 100);
	host.m_light = 0.1f;
	// 100 units off, at 45 degrees between +x and +z: the +x and +z directions see 0.7071 of it.
	host.m_pointLights = {{start + Vector(70.7107f, 0.0f, 70.7107f), Vector(0.4f, 0.2f, 0.0f)}};
	struct Row
	{
		const char* average;
		Vector lighting;
	};
	const Row rows[] = {
		{"1", Vector(0.5f, 0.3f, 0.1f)},
		// (0.5, 0.3, 0.1) in direction, as long as the +x sample (0.3828, 0.2414, 0.1): 0.4635.
		{"0", Vector(0.5f, 0.3f, 0.1f) * (0.46350f / 0.59161f)},
	};
	for (const Row& row : rows)
	{
		SetRopeVar average("rope_averagelight", row.average);
		C_RopeKeyframe* rope = Rope(start, Vector(100, 0, 100), 2, ROPE_SIMULATE);
		ASSERT_TRUE(rope->PrepareSimulation());
		ASSERT_EQ(rope->Node(0).position, start);
		for (int axis = 0; axis < 3; ++axis)
			EXPECT_NEAR(rope->NodeLighting(0)[axis], row.lighting[axis], 1e-3f) << "averaged " << row.average;
	}
	host.m_light = savedAmbient;
	host.m_pointLights = savedLights;
}

TEST_F(ClientRopes, TheManagerBatchesByMaterialPairAndCapsEachAt128)
{
	ClientTestHost().Materials().SetMissing("cable/plain_back");
	std::vector<C_RopeKeyframe*> ropes;
	for (int i = 0; i < 130; ++i)
		ropes.push_back(Rope(Vector(-50, i, 100), Vector(50, i, 100), 2, ROPE_SIMULATE));
	C_RopeKeyframe* plain = Rope(Vector(-50, 0, 50), Vector(50, 0, 50), 2, ROPE_SIMULATE, "cable/plain");
	EXPECT_EQ(plain->GetBackMaterial(), nullptr) << "no companion: no smoothing";
	for (C_RopeKeyframe* rope : ropes)
		rope->PrepareSimulation();
	plain->PrepareSimulation();
	ropes.push_back(plain);

	qv::LogCapture log;
	const std::vector<HostMeshDraw>& draws = DrawBatch(ropes);
	EXPECT_TRUE(log.Contains("CRopeManager::AddToRenderCache count to large for cache!")) << log.Text();
	ASSERT_EQ(draws.size(), 3u) << "back and front of the batch, the plain rope's front alone";
	EXPECT_EQ(draws[1].vertices.size(), 128u * 2 * 2) << "two ropes past the cap are skipped";
	EXPECT_EQ(draws[2].material, "cable/plain");
}

TEST_F(ClientRopes, ModelKeysMakeARope)
{
	KeyValues* keys = new KeyValues("rope");
	keys->SetInt("NumSegments", 4);
	keys->SetString("Material", "cable/rope");
	keys->SetInt("Gravity", 0);
	keys->SetInt("Length", 120);
	C_RopeKeyframe* rope = C_RopeKeyframe::CreateRopeFromKeys(Anchor(Vector(0, 0, 50)), keys);
	keys->deleteThis();
	ASSERT_NE(rope, nullptr);
	m_entities.push_back(rope);
	EXPECT_EQ(rope->m_RopeFlags, ROPE_SIMULATE | ROPE_NO_GRAVITY);
	EXPECT_FLOAT_EQ(rope->m_Width, 0.5f);
	EXPECT_FLOAT_EQ(rope->SpringLength(), 20.0f / 3.0f) << "(length + slack - 100) over three links";
	EXPECT_EQ(rope->m_fLockedPoints, ROPE_LOCK_START_POINT | ROPE_LOCK_END_POINT);
}

namespace
{
// The tests' own models and maps, found beside the game's.
void AddWorldTestGame()
{
	static bool added = false;
	if (!added)
	{
		HostFileSystem().AddSearchPath((qv::SourceDir() + "/client/entities/testdata/world").c_str(), "GAME");
		added = true;
	}
}
} // namespace

TEST(ClientRopesInLevel, TheTanksDemoRopesHangAndDraw)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level("tanks_demo");
	host.RunTicks(3);
	int ropes = 0, hanging = 0;
	for (C_RopeKeyframe* rope = C_RopeKeyframe::First(); rope; rope = rope->Next())
	{
		++ropes;
		// The chain's last point has no segment of its own to simulate.
		EXPECT_EQ(rope->IsPhysicsReady(), (rope->m_RopeFlags & ROPE_SIMULATE) != 0);
		hanging += rope->IsPhysicsReady() ? 1 : 0;
		EXPECT_EQ(rope->NodeCount(), rope->m_nSegments);
	}
	EXPECT_EQ(ropes, 3);
	EXPECT_EQ(hanging, 2);
	// The frame's count of simulated rope nodes starts again with each frame.
	int simulating = 0;
	for (C_RopeKeyframe* rope = C_RopeKeyframe::First(); rope; rope = rope->Next())
		simulating += rope->IsPhysicsReady() ? rope->NodeCount() : 0;
	host.RunTicks(1);
	EXPECT_GT(RopeManager()->SimulatedNodes(), 0);
	EXPECT_LE(RopeManager()->SimulatedNodes(), simulating);
	bool drawn = false;
	for (const HostMeshDraw& draw : host.Materials().Draws())
		drawn = drawn || draw.material == "cable/rope";
	EXPECT_TRUE(drawn);
}

TEST(ClientRopesInLevel, AModelsCablesHangAsRopesWhileTheModelStays)
{
	CQvHost& host = ClientTestHost();
	AddWorldTestGame();
	ClientLevel level;
	host.Engine().PrecacheModel("models/tests/cabled.mdl", true);
	auto* post = new C_BaseAnimating;
	ASSERT_TRUE(post->InitializeAsClientEntity(nullptr, 0));
	ASSERT_TRUE(post->SetModel("models/tests/cabled.mdl"));
	ASSERT_EQ(post->ModelRopes().size(), 1u);
	ASSERT_EQ(post->ModelRopeEntities().size(), 1u);
	auto* rope =
		dynamic_cast<C_RopeKeyframe*>(ClientEntityList().GetBaseEntityFromHandle(post->ModelRopeEntities()[0]));
	ASSERT_NE(rope, nullptr);
	EXPECT_EQ(rope->NodeCount(), 4);
	EXPECT_EQ(rope->m_RopeFlags, ROPE_SIMULATE | ROPE_NO_GRAVITY);
	const CHandleBase handle = post->ModelRopeEntities()[0];
	post->Release();
	EXPECT_EQ(ClientEntityList().GetBaseEntityFromHandle(handle), nullptr) << "the rope goes with its model";
}

TEST_F(ClientRopes, WithoutBatchingARopeDrawsItselfAndScrollsOnlyWithASpeed)
{
	SetRopeVar batch("r_ropebatch", "0");
	SetRopeVar lines("rope_drawlines", "1");
	C_RopeKeyframe* rope = Rope(Vector(-100, 0, 100), Vector(100, 0, 100), 4, ROPE_SIMULATE);
	rope->m_Subdiv = 1;
	ClientTestHost().Engine().PrecacheModel("cable/rope.vmt", true);
	rope->SetModelPointer(modelinfo->GetModel(modelinfo->GetModelIndex("cable/rope.vmt")));
	ASSERT_NE(rope->GetModel(), nullptr);
	CHostMaterialSystem& record = ClientTestHost().Materials();
	g_engineGlobals->frametime = 0.5f;
	struct Row
	{
		float speed, offsetAfter;
	} rows[] = {{0.0f, 0.0f}, {2.0f, 1.0f}};
	for (const Row& row : rows)
	{
		rope->m_flScrollSpeed = row.speed;
		rope->m_flScrollOffset = 0.0f;
		record.BeginFrame(record.Frame() + 1);
		EXPECT_EQ(rope->DrawModel(1), 1);
		ASSERT_EQ(record.Draws().size(), 3u) << "back strip, front strip, the links as lines";
		EXPECT_EQ(record.Draws()[0].material, "cable/rope_back");
		EXPECT_EQ(record.Draws()[0].primitive, MATERIAL_TRIANGLE_STRIP);
		EXPECT_EQ(record.Draws()[1].material, "cable/rope");
		EXPECT_EQ(record.Draws()[1].vertices.size(), 2u * (4 + 3)) << "four nodes and one point between each pair";
		EXPECT_EQ(record.Draws()[2].material, "panex/white");
		EXPECT_EQ(record.Draws()[2].vertices.size(), 6u) << "three links";
		EXPECT_FLOAT_EQ(rope->m_flScrollOffset, row.offsetAfter) << "speed " << row.speed;
	}
}

TEST(ClientRopesInLevel, TheServersShakeReachesTheRopesNearIt)
{
	CQvHost& host = ClientTestHost();
	AddWorldTestGame();
	ClientLevel level("tests/rope_shake");
	ASSERT_TRUE(level.Started());
	host.RunTicks(3);
	C_RopeKeyframe* rope = C_RopeKeyframe::First();
	ASSERT_NE(rope, nullptr) << "the map's rope arrives";
	EXPECT_EQ(rope->ShakeImpulse().z, 0.0f) << "nothing shook it yet";
	// The server's shake sends the named effect; the client's rope takes the push.
	HostConsole().ExecuteLine("cmd ent_fire quake StartShake");
	host.RunTicks(2);
	EXPECT_GT(rope->ShakeImpulse().z, 0.0f);
}
