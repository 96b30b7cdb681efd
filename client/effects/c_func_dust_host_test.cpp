// Dust volumes under the host: a frozen volume's motes all at once and still, a
// rate's motes a second, a long frame holding back to a tenth of a second, and a
// volume with no rate at all.
#include <gtest/gtest.h>

#include <memory>

#include "client/effects/c_func_dust.h"
#include "client/effects/particles_test_util.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientnetworkable.h"

namespace
{
class DustVolumeTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level = std::make_unique<ClientLevel>("office1");
		ASSERT_TRUE(m_level->Started());
		ClearParticles();
	}
	void TearDown() override
	{
		m_dust.reset();
		ClearParticles();
		m_level.reset();
	}
	C_Func_Dust& Volume(int rate, unsigned char flags)
	{
		m_dust = std::make_unique<C_Func_Dust>();
		m_dust->CollisionProp()->m_vecMins = Vector(-100, -100, 0);
		m_dust->CollisionProp()->m_vecMaxs = Vector(100, 100, 100);
		m_dust->m_SpawnRate = rate;
		m_dust->m_DustFlags = flags;
		m_dust->m_LifetimeMin = 5;
		m_dust->m_LifetimeMax = 8;
		m_dust->m_SpeedMax = 10;
		m_dust->m_flSizeMin = 1.0f;
		m_dust->m_flSizeMax = 3.0f;
		m_dust->m_DistMax = 1024;
		m_dust->OnDataChanged(DATA_UPDATE_CREATED);
		return *m_dust;
	}
	int Think(float frameTime)
	{
		g_engineGlobals->frametime = frameTime;
		const int before = m_dust->MoteCount();
		m_dust->ClientThink();
		return m_dust->MoteCount() - before;
	}
	std::unique_ptr<ClientLevel> m_level;
	std::unique_ptr<C_Func_Dust> m_dust;
};

TEST_F(DustVolumeTest, AFrozenVolumeShowsAllItsMotesAtOnceAndStill)
{
	C_Func_Dust& dust = Volume(10, DUSTFLAGS_ON | DUSTFLAGS_FROZEN);
	ASSERT_EQ(dust.MoteCount(), 10);
	const std::vector<const Particle*> before = LiveParticlesNamed("C_Func_Dust");
	std::vector<Vector> at;
	for (const Particle* p : before)
		at.push_back(p->m_Pos);
	EXPECT_EQ(Think(0.1f), 0);
	for (int frame = 0; frame < 3; ++frame)
		g_ParticleMgr.Simulate(0.1f);
	const std::vector<const Particle*> after = LiveParticlesNamed("C_Func_Dust");
	ASSERT_EQ(after.size(), 10u);
	for (size_t i = 0; i < after.size(); ++i)
	{
		EXPECT_EQ(after[i]->m_Pos, at[i]);
		EXPECT_EQ(static_cast<const DustParticle*>(after[i])->m_flLifetime, 0.0f);
	}
}

TEST_F(DustVolumeTest, ARateEmitsItsMotesASecondAndALongFrameOnlyATenth)
{
	Volume(10, DUSTFLAGS_ON);
	EXPECT_EQ(m_dust->MoteCount(), 0);
	EXPECT_EQ(Think(0.1f), 2) << "the first frame starts with an empty timer";
	int second = 0;
	for (int frame = 0; frame < 10; ++frame)
		second += Think(0.1f);
	EXPECT_EQ(second, 10);
	EXPECT_EQ(Think(0.5f), 1) << "half a second counts as a tenth";
	for (const Particle* p : LiveParticlesNamed("C_Func_Dust"))
	{
		EXPECT_GE(p->m_Pos.x, -100.0f);
		EXPECT_LE(p->m_Pos.z, 100.0f);
	}
}

TEST_F(DustVolumeTest, NoRateOrSwitchedOffMakesNoMotes)
{
	Volume(0, DUSTFLAGS_ON);
	EXPECT_EQ(Think(0.1f), 0);
	Volume(-5, DUSTFLAGS_ON | DUSTFLAGS_FROZEN);
	EXPECT_EQ(m_dust->MoteCount(), 0);
	Volume(10, 0);
	EXPECT_EQ(Think(0.1f), 0);
}
} // namespace
