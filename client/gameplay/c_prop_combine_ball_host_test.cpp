// The energy ball and the plasma node under the host: the ball's drawing (its
// flicker, the blur trail by how far it moved, the pulsing glow) and its two
// impact effects, and the node's spray that a blocked path turns off for good.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/effects/clienteffectdispatch.h"
#include "client/effects/clientsideeffects.h"
#include "client/effects/fx_line.h"
#include "client/effects/particles_test_util.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_prop_combine_ball.h"
#include "client/gameplay/kr2_effects_test_util.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/host_materials.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/effects/effect_data.h"

namespace
{
class EnergyBallTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level = std::make_unique<ClientLevel>("office1");
		ASSERT_TRUE(m_level->Started());
		m_ball = new C_PropCombineBall;
		ASSERT_TRUE(m_ball->InitializeAsClientEntity(nullptr, 0));
		m_ball->SetAbsOrigin(Vector(200, 0, 64));
		m_ball->m_bEmit = true;
		m_ball->m_flRadius = 10.0f;
		m_ball->OnDataChanged(UPDATE_KIND_CREATED);
		BeginCurrentView(VIEW_ID_MAIN, Vector(0, 0, 64), QAngle(0, 0, 0));
		g_engineGlobals->curtime = 0.0f;
	}
	void TearDown() override
	{
		EndCurrentView();
		m_ball->Release();
		ClearParticles();
		static_cast<CEffectsList*>(g_pEffectsList)->Flush();
		m_level.reset();
	}
	static CHostMaterialSystem& Host() { return ClientTestHost().Materials(); }
	// One draw of the ball in a fresh record; the draws it made.
	const std::vector<HostMeshDraw>& Draw(int* result = nullptr)
	{
		Host().BeginFrame(Host().Frame() + 1);
		const int drawn = m_ball->DrawModel(1);
		if (result)
			*result = drawn;
		return Host().Draws();
	}
	static Vector Centre(const HostMeshDraw& d)
	{
		Vector sum(0, 0, 0);
		for (const HostDrawVertex& v : d.vertices)
			sum += v.position;
		return sum * (1.0f / static_cast<float>(d.vertices.size()));
	}
	static float HalfSize(const HostMeshDraw& d)
	{
		return (d.vertices[0].position - Centre(d)).Length() / std::sqrt(2.0f);
	}

	std::unique_ptr<ClientLevel> m_level;
	C_PropCombineBall* m_ball = nullptr;
};

TEST_F(EnergyBallTest, ABallThatHasNotMovedDrawsItsBlurUnlitOnItself)
{
	m_ball->m_bLaunched = true;
	int drawn = 0;
	const std::vector<HostMeshDraw>& draws = Draw(&drawn);
	EXPECT_EQ(drawn, 1);
	// Flicker core, eight blur sprites, the glow.
	ASSERT_EQ(draws.size(), 10u);
	EXPECT_EQ(draws[0].material, "effects/combinemuzzle1");
	for (size_t i = 1; i <= 8; ++i)
	{
		EXPECT_EQ(draws[i].material, "effects/ar2_altfire1b");
		const Vector c = Centre(draws[i]);
		EXPECT_NEAR((c - Vector(200, 0, 64)).Length(), 0.0f, 1e-3f) << i;
		EXPECT_NEAR(HalfSize(draws[i]), 10.0f, 1e-3f) << i;
		for (const HostDrawVertex& v : draws[i].vertices)
			EXPECT_EQ(v.color[0], 0) << i;
	}
	EXPECT_EQ(draws[9].material, "effects/ar2_altfire1");
}

TEST_F(EnergyBallTest, AMovingBallsTrailStepsBackAlongItsPath)
{
	m_ball->m_bHeld = false;
	m_ball->m_bLaunched = true;
	m_ball->m_vecLastOrigin = Vector(180, 0, 64); // 20 units: steps of 4, brightness 16 / 28
	const std::vector<HostMeshDraw>& draws = Draw();
	ASSERT_EQ(draws.size(), 10u);
	for (int i = 0; i < 8; ++i)
	{
		const HostMeshDraw& blur = draws[1 + i];
		EXPECT_NEAR(Centre(blur).x, 200.0f - 4.0f * (i + 1), 1e-3f) << i;
		const float grey = (1.0f - i / 12.0f) * (16.0f / 28.0f);
		EXPECT_NEAR(blur.vertices[0].color[0], static_cast<int>(grey * 255.0f), 1) << i;
	}
	EXPECT_EQ(m_ball->m_vecLastOrigin, Vector(200, 0, 64));
	// Neither held nor launched: no trail; not emitting: nothing at all.
	m_ball->m_bLaunched = false;
	EXPECT_EQ(Draw().size(), 2u);
	m_ball->m_bEmit = false;
	int drawn = -1;
	EXPECT_TRUE(Draw(&drawn).empty());
	EXPECT_EQ(drawn, 0);
}

// The picture build/bin/shots/client_energy_ball.png: a ball flying right at 20 units a draw,
// seen from the side, 4 pixels a unit. Its eight blur sprites trail behind it, fading, each
// the ball's size; the flicker core and the glow sit on it.
TEST_F(EnergyBallTest, APictureOfAFlyingBall)
{
	m_ball->m_bLaunched = true;
	// The view looks along +x: its right is -y, so the picture's x runs along -y.
	m_ball->m_vecLastOrigin = Vector(200, 20, 64);
	const std::vector<HostMeshDraw> draws = Draw();
	ASSERT_EQ(draws.size(), 10u);
	// Each sprite as a soft round spot, brightest at its centre; 3 pixels a unit.
	CGuiRaster picture(360, 140);
	auto spot = [&picture](float cx, float cy, float radius, Color colour, int alpha)
	{
		for (int y = static_cast<int>(cy - radius); y <= static_cast<int>(cy + radius); ++y)
			for (int x = static_cast<int>(cx - radius); x <= static_cast<int>(cx + radius); ++x)
			{
				const float r = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) / radius;
				if (r < 1.0f && x >= 0 && y >= 0 && x < 360 && y < 140)
					picture.Dot(x, y, 0, colour, static_cast<int>(alpha * (1.0f - r)));
			}
	};
	for (const HostMeshDraw& d : draws)
	{
		const Vector c = Centre(d);
		const float x = 290.0f - 3.0f * c.y;
		const float y = 70.0f - 3.0f * (c.z - 64.0f);
		const float radius = 3.0f * HalfSize(d);
		const int alpha = d.vertices[0].color[0];
		if (d.material == "effects/ar2_altfire1b")
			spot(x, y, radius, Color(120, 170, 255, 255), alpha);
		else if (d.material == "effects/combinemuzzle1")
			spot(x, y, radius, Color(255, 230, 180, 255), alpha);
		else
			spot(x, y, radius, Color(235, 245, 255, 255), 200);
	}
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/client_energy_ball.png").c_str()));
	// The trail runs back along the flight, 4 units (16 pixels) a sprite.
	EXPECT_NEAR(Centre(draws[8]).y, 32.0f, 1e-3f);
}

TEST_F(EnergyBallTest, TheGlowPulsesAboutFourTimesASecond)
{
	const float pi = 3.14159265f;
	struct Row
	{
		float time;
		float halfSize;
	};
	// sin(25 t): a period of 2π / 25 ≈ 0.251 s.
	for (const Row row : {Row{0.0f, 10.0f}, Row{pi / 50.0f, 11.0f}, Row{3.0f * pi / 50.0f, 9.0f},
						  Row{pi / 50.0f + 2.0f * pi / 25.0f, 11.0f}})
	{
		g_engineGlobals->curtime = row.time;
		const std::vector<HostMeshDraw>& draws = Draw();
		ASSERT_EQ(draws.size(), 2u);
		EXPECT_NEAR(HalfSize(draws[1]), row.halfSize, 1e-3f) << row.time;
	}
}

TEST_F(EnergyBallTest, BounceAndExplosionEffects)
{
	CEffectsList& list = *static_cast<CEffectsList*>(g_pEffectsList);
	list.Flush();
	CEffectData data;
	data.m_vOrigin = Vector(0, 0, 10);
	data.m_vNormal = Vector(0, 0, 1);
	data.m_flRadius = 3.0f;
	DispatchEffectToCallback("cball_bounce", data);
	ASSERT_EQ(list.Count(), 2);
	auto* first = dynamic_cast<CFXQuad*>(list.EffectAt(0));
	auto* second = dynamic_cast<CFXQuad*>(list.EffectAt(1));
	ASSERT_TRUE(first && second);
	EXPECT_EQ(first->m_FXData.m_flStartScale, 30.0f);
	EXPECT_EQ(first->m_FXData.m_flDieTime, 0.25f);
	EXPECT_EQ(second->m_FXData.m_flStartScale, 6.0f);
	EXPECT_EQ(second->m_FXData.m_flEndScale, 12.0f);
	EXPECT_EQ(second->m_FXData.m_flDieTime, 0.5f);
	const size_t sparks = AllLiveParticles();
	EXPECT_GT(sparks, 0u);
	DispatchEffectToCallback("cball_explode", data);
	EXPECT_GT(AllLiveParticles(), sparks);
	EXPECT_EQ(list.Count(), 2);
}

TEST(PlasmaBeamNode, ABlockedPathTurnsTheSprayOffForGood)
{
	ClientLevel level("office1");
	ASSERT_TRUE(level.Started());
	ClearParticles();
	auto* node = new C_PlasmaBeamNode;
	ASSERT_TRUE(node->InitializeAsClientEntity(nullptr, 0));
	// Well inside the office, away from the player, drifting slowly: its path is clear.
	node->SetAbsOrigin(Vector(300, -300, 64));
	node->SetLocalVelocity(Vector(10, 0, 0));
	node->m_bSprayOn = true;
	node->OnDataChanged(UPDATE_KIND_CREATED);
	{
		CFixedRandom random(0.0f); // every try makes an ember
		node->ClientThink();
	}
	EXPECT_TRUE(node->m_bSprayOn);
	EXPECT_EQ(LiveParticlesNamed("C_PlasmaBeamNode").size(), 12u);
	// Embers lie on the line of travel, 60 behind with the lowest draw.
	for (const Particle* p : LiveParticlesNamed("C_PlasmaBeamNode"))
		EXPECT_NEAR(p->m_Pos.x, 240.0f, 1e-3f);

	// Heading fast into a wall: the next think finds the path blocked.
	node->SetLocalVelocity(Vector(1.0e6f, 0, 0));
	node->ClientThink();
	EXPECT_FALSE(node->m_bSprayOn);
	node->SetLocalVelocity(Vector(10, 0, 0));
	node->ClientThink();
	EXPECT_FALSE(node->m_bSprayOn);
	// With the spray off its embers go at the next simulation.
	g_ParticleMgr.Simulate(0.01f);
	g_ParticleMgr.Simulate(0.01f);
	EXPECT_TRUE(LiveParticlesNamed("C_PlasmaBeamNode").empty());
	node->Release();
	ClearParticles();
}
} // namespace
