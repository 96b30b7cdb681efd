// The thumper's dust under the host: the ring laid on the ground around the
// blow and the column over it, the traces it shows when asked, and the dust's
// own rules for slowing and spinning down.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "brodel1/convar/convar.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/particles_test_util.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_thumper_dust.h"
#include "platform/engine/convar_registry.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "shared/effects/effect_data.h"

namespace
{
class ThumperDustTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level = std::make_unique<ClientLevel>("jeep_demo"); // a floor whose top is at 0
		ASSERT_TRUE(m_level->Started());
		ClearParticles();
	}
	void TearDown() override
	{
		cvar->FindVar("r_visualizetraces")->SetValueInt(0);
		ClearParticles();
		m_level.reset();
	}
	std::unique_ptr<ClientLevel> m_level;
};
} // namespace

// Dispatched by name: 32 on the ground in a ring of 128 thrown outward and up,
// 32 over the blow rising straight up; with traces shown, a red line for each.
TEST_F(ThumperDustTest, RingOnTheGroundAndAColumn)
{
	cvar->FindVar("r_visualizetraces")->SetValueInt(1);
	const std::vector<std::string>& log = ClientTestHost().DebugOverlay().m_log;
	const size_t mark = log.size();
	CEffectData data;
	data.m_vOrigin = Vector(200, 0, 40);
	data.m_flScale = 256.0f;
	DispatchEffectToCallback("ThumperDust", data);

	int red = 0;
	for (size_t i = mark; i < log.size(); ++i)
		red += log[i].rfind("line ", 0) == 0 && log[i].find(" rgb 255 0 0 nodepth -1") != std::string::npos;
	EXPECT_EQ(red, 64);

	const Found dust = EffectParticles("thumperdust");
	ASSERT_EQ(dust.particles.size(), 64u);
	EXPECT_EQ(CountOf(dust, "particle/particle_smokegrenade") + CountOf(dust, "particle/particle_noisesphere"), 64u);
	int ring = 0, column = 0;
	for (const Particle* particle : dust.particles)
	{
		const auto* p = static_cast<const SimpleParticle*>(particle);
		EXPECT_GE(p->m_flDieTime, 4.0f) << "life 2 to 4, plus 2";
		EXPECT_LE(p->m_flDieTime, 6.0f);
		EXPECT_EQ(p->m_uchEndAlpha, 0);
		const float out = Vector(p->m_Pos.x - 200.0f, p->m_Pos.y, 0.0f).Length();
		if (p->m_Pos.z == 40.0f)
		{
			++column;
			EXPECT_LE(out, 256.0f * std::sqrt(2.0f) + 1e-3f);
			EXPECT_EQ(p->m_vecVelocity, Vector(0, 0, 64));
			EXPECT_EQ(p->m_uchEndSize, 255) << "20 x 2 + 256, held at a byte";
		}
		else
		{
			++ring;
			EXPECT_NEAR(p->m_Pos.z, 0.0f, 0.05f) << "on the floor (the trace stops a hair short)";
			EXPECT_NEAR(out, 128.0f, 6.0f);
			EXPECT_NEAR(p->m_vecVelocity.x, 2.0f * (p->m_Pos.x - 200.0f), 1e-3f);
			EXPECT_NEAR(p->m_vecVelocity.z, 256.0f / 3.0f, 1e-3f);
			// Lighting moved half way toward the dust colour: between the two.
			EXPECT_GE(p->m_uchColor[0], p->m_uchColor[2]);
		}
		// The scale over 3 or 4 plus the base life of 2.
		EXPECT_TRUE(p->m_uchStartSize == 51 || p->m_uchStartSize == 42) << int(p->m_uchStartSize);
	}
	EXPECT_EQ(ring, 32);
	EXPECT_EQ(column, 32);
}

TEST_F(ThumperDustTest, NoTraceLinesUnlessAsked)
{
	const size_t mark = ClientTestHost().DebugOverlay().m_log.size();
	FX_ThumperDust(Vector(0, 0, 10), 128.0f);
	EXPECT_EQ(ClientTestHost().DebugOverlay().m_log.size(), mark);
	EXPECT_EQ(EffectParticles("thumperdust").particles.size(), 64u);
}

// Sinking by 8 a second and losing a tenth every 0.03 s; the spin slows by 2 x dt
// and never falls below 0.5 (a stopped spin turns backwards).
TEST_F(ThumperDustTest, EmitterSlowsAndSpinsDown)
{
	ThumperDustEmitter emitter("thumperdust_rules");
	SimpleParticle p{};
	p.m_vecVelocity = Vector(100, 0, 10);
	emitter.UpdateVelocity(&p, 0.03f);
	EXPECT_NEAR(p.m_vecVelocity.x, 90.0f, 1e-3f);
	EXPECT_NEAR(p.m_vecVelocity.z, (10.0f - 0.24f) * 0.9f, 1e-3f);

	struct Row
	{
		float rollSpeed, dt, expectRollSpeed, expectRoll;
	} rows[] = {
		{8.0f, 0.1f, 6.4f, 0.8f},	{-8.0f, 0.1f, -6.4f, -0.8f}, {0.55f, 0.1f, 0.5f, 0.055f},
		{-0.3f, 0.1f, -0.5f, -0.03f}, {0.0f, 0.1f, -0.5f, 0.0f},
	};
	for (const Row& row : rows)
	{
		p.m_flRoll = 0.0f;
		p.m_flRollDelta = row.rollSpeed;
		EXPECT_NEAR(emitter.UpdateRoll(&p, row.dt), row.expectRoll, 1e-5f) << row.rollSpeed;
		EXPECT_NEAR(p.m_flRollDelta, row.expectRollSpeed, 1e-5f) << row.rollSpeed;
	}
}
