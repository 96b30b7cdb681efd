// The airboat's water under the host: what the water level, the speed and the
// driver let it draw, the spray quads' layout and alpha, the splash stream's
// side and pace, and the wake strip's width and fade.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/effects/particles_test_util.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_prop_airboat.h"
#include "client/gameplay/kr2_effects_test_util.h"
#include "client/player/c_baseplayer.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"

extern ConVar cl_draw_airboat_wake;

namespace
{
class AirboatWaterTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level = std::make_unique<ClientLevel>("jeep_demo");
		ASSERT_TRUE(m_level->Started());
		ClientTestHost().RunTicks(2);
		m_player = C_BasePlayer::GetLocalPlayer();
		ASSERT_NE(m_player, nullptr);
		ClientTestHost().Engine().PrecacheModel("models/airboat.mdl", true);
		m_boat = new C_PropAirboat;
		ASSERT_TRUE(m_boat->InitializeAsClientEntity(nullptr, 0));
		ASSERT_TRUE(m_boat->SetModel("models/airboat.mdl"));
		m_boat->SetAbsOrigin(Vector(0, 0, 40));
		m_boat->SetAbsAngles(QAngle(0, 0, 0));
		m_boat->m_nExactWaterLevel = 10;
		m_boat->SetWaterLevel(1);
		m_boat->m_hPlayer = m_player->GetRefEHandle();
		m_globals = g_engineGlobals;
		m_savedTime = m_globals->curtime;
		m_savedFrame = m_globals->frametime;
		m_globals->curtime = 0.0f;
		// Less than a sixtieth: the splash clock's first call emits its one particle alone.
		m_globals->frametime = 0.01f;
		ClearParticles();
	}
	void TearDown() override
	{
		cl_draw_airboat_wake.SetValueInt(1);
		if (m_boat)
		{
			m_boat->m_hPlayer.Term();
			m_boat->Release();
		}
		ClearParticles();
		if (m_globals)
		{
			m_globals->curtime = m_savedTime;
			m_globals->frametime = m_savedFrame;
		}
		m_level.reset();
	}
	static CHostMaterialSystem& Host() { return ClientTestHost().Materials(); }
	// One draw of the water in a fresh record.
	const std::vector<HostMeshDraw>& Draw()
	{
		Host().BeginFrame(Host().Frame() + 1);
		m_boat->DrawWaterEffects();
		return Host().Draws();
	}
	// Two wake points 50 apart behind the boat, both fresh.
	void LayTwoWakePoints()
	{
		m_boat->m_nWakeHead = 0;
		m_boat->m_nWakeCount = 2;
		m_boat->m_WakePoints[0] = {Vector(0, -100, 12), 0.5f, 0.0f, 0.0f};
		m_boat->m_WakePoints[1] = {Vector(0, -50, 12), 0.5f, 0.5f, 4.0f};
	}
	static int Count(const std::vector<HostMeshDraw>& draws, const char* material)
	{
		int n = 0;
		for (const HostMeshDraw& d : draws)
			n += d.material == material;
		return n;
	}
	static Vector Centre(const HostDrawVertex* v)
	{
		return (v[0].position + v[1].position + v[2].position + v[3].position) * 0.25f;
	}

	std::unique_ptr<ClientLevel> m_level;
	C_BasePlayer* m_player = nullptr;
	C_PropAirboat* m_boat = nullptr;
	ClientGlobals* m_globals = nullptr;
	float m_savedTime = 0.0f;
	float m_savedFrame = 0.0f;
};
} // namespace

// Water level, speed, slide and driver decide which of spray, splashes and wake draw.
TEST_F(AirboatWaterTest, WaterSpeedAndDriverDecideWhatDraws)
{
	struct Row
	{
		const char* what;
		int waterLevel;
		bool driven;
		bool wakeOn;
		Vector velocity;
		int sprays;
		bool splashes;
		bool wake;
	} rows[] = {
		{"dry land", 0, true, true, Vector(-100, 300, 0), 0, false, false},
		{"slime", 2, true, true, Vector(-100, 300, 0), 0, false, false},
		{"switched off", 1, true, false, Vector(-100, 300, 0), 0, false, false},
		{"at 128 only the wake", 1, true, true, Vector(0, 128, 0), 0, false, true},
		{"fast, sliding left", 1, true, true, Vector(-100, 300, 0), 2, true, true},
		{"fast, sliding right", 1, true, true, Vector(100, 300, 0), 2, true, true},
		{"fast, straight on", 1, true, true, Vector(0, 300, 0), 2, false, true},
		{"fast backwards sliding", 1, true, true, Vector(-100, -300, 0), 2, false, true},
		{"fast without a driver", 1, false, true, Vector(-100, 300, 0), 0, false, true},
	};
	for (const Row& row : rows)
	{
		ClearParticles();
		m_boat->SetWaterLevel(row.waterLevel);
		cl_draw_airboat_wake.SetValueInt(row.wakeOn ? 1 : 0);
		if (row.driven)
			m_boat->m_hPlayer = m_player->GetRefEHandle();
		else
			m_boat->m_hPlayer.Term();
		m_boat->m_vecPhysVelocity = row.velocity;
		m_boat->m_flSplashTimeLeft = 0.0f;
		LayTwoWakePoints();
		const std::vector<HostMeshDraw>& draws = Draw();
		EXPECT_EQ(Count(draws, "effects/splashwake1"), row.sprays) << row.what;
		EXPECT_EQ(Count(draws, "effects/splashwake4"), row.wake ? 1 : 0) << row.what;
		EXPECT_EQ(LiveParticlesNamed("splish").size(), row.splashes ? 1u : 0u) << row.what;
	}

	// A model without the four float points has nowhere to throw spray from: only the wake.
	cl_draw_airboat_wake.SetValueInt(1);
	C_PropAirboat* bare = new C_PropAirboat;
	ASSERT_TRUE(bare->InitializeAsClientEntity(nullptr, 0));
	std::swap(bare, m_boat);
	m_boat->SetWaterLevel(1);
	m_boat->m_nExactWaterLevel = 10;
	m_boat->m_hPlayer = m_player->GetRefEHandle();
	m_boat->m_vecPhysVelocity = Vector(-100, 300, 0);
	LayTwoWakePoints();
	ClearParticles();
	const std::vector<HostMeshDraw>& draws = Draw();
	EXPECT_EQ(Count(draws, "effects/splashwake1"), 0);
	EXPECT_EQ(Count(draws, "effects/splashwake4"), 1);
	EXPECT_TRUE(LiveParticlesNamed("splish").empty());
	std::swap(bare, m_boat);
	bare->m_hPlayer.Term();
	bare->Release();
}

// Six quads along each float at the water's height + 2, growing 6.4 a step from 32,
// their alpha 0.05 + 0.2 x (speed - 128) / 472.
TEST_F(AirboatWaterTest, SprayQuadsLineTheFloats)
{
	CFixedRandom middle(0.5f); // no jitter, every quad turned half a turn
	m_boat->m_vecPhysVelocity = Vector(0, 364, 0);
	const std::vector<HostMeshDraw>& draws = Draw();
	ASSERT_GE(draws.size(), 2u);
	const Vector starts[2] = {Vector(-30, 20, 10), Vector(30, 20, 10)};
	for (int side = 0; side < 2; ++side)
	{
		const HostMeshDraw& spray = draws[static_cast<size_t>(side)];
		ASSERT_EQ(spray.material, "effects/splashwake1");
		ASSERT_EQ(spray.vertices.size(), 24u);
		EXPECT_EQ(spray.indices.size(), 36u);
		for (int j = 0; j < 6; ++j)
		{
			const HostDrawVertex* quad = &spray.vertices[static_cast<size_t>(4 * j)];
			const Vector centre = Centre(quad);
			const Vector expect = starts[side] + Vector(0, -40.0f / 6.0f * static_cast<float>(j), 2);
			EXPECT_NEAR((centre - expect).Length(), 0.0f, 1e-3f) << side << " " << j;
			const float half = 32.0f + 6.4f * static_cast<float>(j); // the clock stands at 0: no swell
			EXPECT_NEAR((quad[0].position - centre).Length(), half * std::sqrt(2.0f), 1e-3f) << j;
			EXPECT_EQ(quad[0].u, 0.0f);
			EXPECT_EQ(quad[0].v, 1.0f);
			EXPECT_EQ(quad[2].u, 1.0f);
			EXPECT_EQ(quad[2].v, 0.0f);
			for (int k = 0; k < 4; ++k)
			{
				EXPECT_EQ(quad[k].color[0], 255);
				EXPECT_EQ(quad[k].color[3], 38) << "alpha 0.15";
			}
		}
	}
}

// The splash stream comes from the float the boat slides toward, one particle at
// once and then one every sixtieth of a second of frame time.
TEST_F(AirboatWaterTest, SplashStreamPacesAndSides)
{
	m_boat->m_vecPhysVelocity = Vector(-100, 300, 0);
	Draw();
	std::vector<const Particle*> splashes = LiveParticlesNamed("splish");
	ASSERT_EQ(splashes.size(), 1u);
	// One unit back from the front left float, within 8 x 1.052 of it.
	const float d = (300.0f - 64.0f) / 768.0f + 0.75f;
	EXPECT_NEAR(splashes[0]->m_Pos.x, -30.0f, 8.0f * d + 1e-3f);
	EXPECT_NEAR(splashes[0]->m_Pos.y, 19.0f, 8.0f * d + 1e-3f);
	EXPECT_EQ(splashes[0]->m_Pos.z, 10.0f);
	const auto* first = static_cast<const SimpleParticle*>(splashes[0]);
	EXPECT_EQ(first->m_flDieTime, 0.25f);
	EXPECT_EQ(first->m_uchEndSize, 2 * first->m_uchStartSize);

	m_globals->frametime = 0.05f;
	Draw();
	EXPECT_EQ(LiveParticlesNamed("splish").size(), 4u) << "three more in 0.05 s";

	ClearParticles();
	m_boat->m_vecPhysVelocity = Vector(100, 300, 0);
	m_boat->m_flSplashTimeLeft = 0.0f;
	m_globals->frametime = 0.01f;
	Draw();
	splashes = LiveParticlesNamed("splish");
	ASSERT_EQ(splashes.size(), 1u);
	EXPECT_NEAR(splashes[0]->m_Pos.x, 30.0f, 8.0f * d + 1e-3f) << "the right float";
}

// The strip: two vertices a point after the first, across the step from the point
// before, the width growing six-fold and the alpha falling to 0 as a point expires.
TEST_F(AirboatWaterTest, WakeStripWidensAsItFades)
{
	m_boat->m_vecPhysVelocity = Vector(0, 364, 0); // half way: alpha 0.5, base width 40
	m_boat->m_hPlayer.Term();
	struct Row
	{
		const char* what;
		float expire;
		float expectWidth;
		int expectAlpha;
	} rows[] = {
		{"fresh", 0.5f, 44.0f, 32},		   // 40 + jitter 4; 0.5 x 1 x 0.25
		{"half gone", 0.25f, 144.0f, 16}, // 40 x 3.5 + 4; 0.5 x 0.5 x 0.25
		{"expired", 0.0f, 244.0f, 0},	   // 40 x 6 + 4
	};
	for (const Row& row : rows)
	{
		LayTwoWakePoints();
		m_boat->m_WakePoints[1].flExpireTime = row.expire;
		const std::vector<HostMeshDraw>& draws = Draw();
		ASSERT_EQ(draws.size(), 1u) << row.what;
		const HostMeshDraw& wake = draws[0];
		EXPECT_EQ(wake.material, "effects/splashwake4");
		EXPECT_EQ(wake.primitive, MATERIAL_TRIANGLE_STRIP);
		ASSERT_EQ(wake.vertices.size(), 4u) << "two a point after the first";
		const HostDrawVertex& left = wake.vertices[0];
		const HostDrawVertex& right = wake.vertices[1];
		EXPECT_NEAR(left.position.x, -row.expectWidth / 2.0f, 1e-3f) << row.what;
		EXPECT_NEAR(right.position.x, row.expectWidth / 2.0f, 1e-3f) << row.what;
		EXPECT_EQ(left.position.y, -50.0f);
		EXPECT_EQ(left.color[3], row.expectAlpha) << row.what;
		EXPECT_EQ(left.u, 0.0f);
		EXPECT_EQ(right.u, 1.0f);
		EXPECT_EQ(left.v, 0.5f);
		// The boat's own point ends the strip 16 above the water, fresh and unjittered.
		EXPECT_NEAR(wake.vertices[2].position.y, 0.0f, 1e-3f);
		EXPECT_EQ(wake.vertices[2].position.z, 26.0f);
	}
	// One point only: no strip.
	m_boat->m_nWakeCount = 1;
	EXPECT_TRUE(Draw().empty());
}
