// The signal flare on the client under the host: how it shrinks before it burns
// out, its light, smoke and two glows a frame, what an occluded flare still
// shows, and its model hiding while the server does not send it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/effects/particles_test_util.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_flare.h"
#include "client/gameplay/kr2_effects_test_util.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/host/host_client_services.h"
#include "platform/host/qvhost.h"
#include "shared/entity/entity_consts.h"

namespace
{
class FlareTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level = std::make_unique<ClientLevel>("jeep_demo");
		ASSERT_TRUE(m_level->Started());
		m_globals = g_engineGlobals;
		m_savedTime = m_globals->curtime;
		m_globals->curtime = 100.0f;
		Lights().clear();
		ClearParticles();
		m_flare = new C_Flare;
		ASSERT_TRUE(m_flare->InitializeAsClientEntity(nullptr, 0));
		m_flare->SetAbsOrigin(Vector(200, 0, 10));
		m_flare->OnDataChanged(UPDATE_KIND_CREATED);
		m_flare->m_flScale = 1.0f;
		m_flare->m_flTimeBurnOut = -1.0f;
	}
	void TearDown() override
	{
		if (m_flare)
			m_flare->Release();
		ClearParticles();
		Lights().clear();
		if (m_globals)
			m_globals->curtime = m_savedTime;
		m_level.reset();
	}
	static std::vector<DynamicLight>& Lights() { return ClientTestHost().ClientRender().effects.lights; }
	// The flare's light, renewed this frame; null without one.
	const DynamicLight* Light() const
	{
		for (const DynamicLight& light : Lights())
			if (light.key == m_flare->entindex() && light.dieTime == m_globals->curtime)
				return &light;
		return nullptr;
	}
	static size_t Smoke() { return CountOf(EffectParticles("C_Flare"), "particle/particle_noisesphere"); }

	std::unique_ptr<ClientLevel> m_level;
	ClientGlobals* m_globals = nullptr;
	float m_savedTime = 0.0f;
	C_Flare* m_flare = nullptr;
};
} // namespace

// Full size until ten seconds are left, then a tenth less each second; -1 never goes out.
TEST(FlareBurnOut, ShrinksOverTheLastTenSeconds)
{
	struct Row
	{
		float scale, burnOut, now, expect;
	} rows[] = {
		{1.0f, -1.0f, 1e6f, 1.0f}, {1.0f, 100.0f, 80.0f, 1.0f}, {1.0f, 100.0f, 90.0f, 1.0f},
		{1.0f, 100.0f, 95.0f, 0.5f}, {2.0f, 100.0f, 99.0f, 0.2f}, {1.0f, 100.0f, 100.0f, 0.0f},
		{1.0f, 100.0f, 101.0f, -0.1f},
	};
	for (const Row& row : rows)
		EXPECT_NEAR(C_Flare::BurnScale(row.scale, row.burnOut, row.now), row.expect, 1e-5f)
			<< row.scale << " " << row.burnOut << " " << row.now;
}

// Five seconds before burn-out at scale 1: a light of 55 to 64 units, a glow of 16 to 24.
TEST_F(FlareTest, FiveSecondsLeftHalvesLightAndGlow)
{
	m_flare->m_flTimeBurnOut = 105.0f;
	struct Row
	{
		float fraction;
		float radius;
		int glow;
		int green;
	} rows[] = {{0.0f, 55.0f, 16, 32}, {1.0f, 64.0f, 24, 64}};
	for (const Row& row : rows)
	{
		CFixedRandom random(row.fraction);
		m_flare->RefreshGlowParticles();
		m_flare->Burn(1.0f);
		const DynamicLight* light = Light();
		ASSERT_NE(light, nullptr);
		EXPECT_NEAR(light->radius, row.radius, 1e-3f);
		EXPECT_EQ(light->red, 255);
		EXPECT_EQ(light->green, row.green);
		EXPECT_EQ(light->blue, row.green);
		EXPECT_EQ(light->origin, Vector(200, 0, 10));
		ASSERT_NE(m_flare->m_pGlowParticles[0], nullptr);
		ASSERT_NE(m_flare->m_pGlowParticles[1], nullptr);
		EXPECT_EQ(m_flare->m_pGlowParticles[0]->m_uchStartSize, row.glow);
		EXPECT_EQ(m_flare->m_pGlowParticles[0]->m_uchEndSize, row.glow);
		EXPECT_EQ(m_flare->m_pGlowParticles[1]->m_uchEndSize, row.glow) << "the core swells to the glow";
		EXPECT_EQ(m_flare->m_pGlowParticles[0]->m_flDieTime, 2.0f);
	}
	EXPECT_EQ(Smoke(), 2u) << "a puff each frame";
}

// Nothing of the flare in sight: no glow, yet it lights and smokes. Burnt out: nothing at all.
TEST_F(FlareTest, OccludedStillLightsAndSmokesBurntOutShowsNothing)
{
	m_flare->RefreshGlowParticles();
	m_flare->Burn(0.0f);
	for (SimpleParticle* glow : m_flare->m_pGlowParticles)
	{
		ASSERT_NE(glow, nullptr);
		EXPECT_EQ(glow->m_uchStartSize, 0);
		EXPECT_EQ(glow->m_uchEndSize, 0);
		EXPECT_EQ(glow->m_uchColor[0], 0);
		EXPECT_EQ(glow->m_flDieTime, 100.0f) << "kept alive while hidden";
	}
	EXPECT_NE(Light(), nullptr);
	EXPECT_EQ(Smoke(), 1u);

	Lights().clear();
	m_flare->m_flTimeBurnOut = 100.0f;
	m_flare->Burn(1.0f);
	EXPECT_EQ(Light(), nullptr);
	EXPECT_EQ(Smoke(), 1u) << "no new puff";
	EXPECT_EQ(m_flare->m_pGlowParticles[0]->m_uchStartSize, 0);

	// Neither light nor smoke asked for: only the glow.
	m_flare->m_flTimeBurnOut = -1.0f;
	m_flare->m_bLight = false;
	m_flare->m_bSmoke = false;
	m_flare->Burn(1.0f);
	EXPECT_EQ(Light(), nullptr);
	EXPECT_EQ(Smoke(), 1u);
	EXPECT_GE(m_flare->m_pGlowParticles[0]->m_uchStartSize, 32);
}

// The particle system's frame makes the two glows once and again after it removed one.
TEST_F(FlareTest, UpdateKeepsTwoGlows)
{
	m_flare->Update(0.0f);
	const Found found = EffectParticles("C_Flare");
	EXPECT_EQ(found.particles.size(), 2u);
	EXPECT_EQ(CountOf(found, "effects/redflare"), 1u);
	EXPECT_EQ(CountOf(found, "effects/yellowflare_noz"), 1u);
	EXPECT_EQ(Light(), nullptr) << "no time passed: nothing burns";

	SimpleParticle* glow = m_flare->m_pGlowParticles[0];
	m_flare->GetBinding().RemoveParticle(glow);
	EXPECT_EQ(m_flare->m_pGlowParticles[0], nullptr);
	m_flare->Update(0.0f);
	EXPECT_NE(m_flare->m_pGlowParticles[0], nullptr);
	EXPECT_EQ(EffectParticles("C_Flare").particles.size(), 2u);

	m_flare->Update(0.02f);
	EXPECT_NE(Light(), nullptr);
	EXPECT_EQ(Smoke(), 1u);
}

// Out of the server's sending range the model hides; back in range it shows.
TEST_F(FlareTest, LeavingTransmissionHidesTheModel)
{
	m_flare->NotifyShouldTransmit(TRANSMIT_CHANGE_END);
	EXPECT_TRUE(m_flare->IsEffectActive(EFFECTF_NODRAW));
	m_flare->NotifyShouldTransmit(TRANSMIT_CHANGE_START);
	EXPECT_FALSE(m_flare->IsEffectActive(EFFECTF_NODRAW));
}
