// Dust volumes under the host: a frozen volume's motes all at once and still, a
// rate's motes a second, a long frame holding back to a tenth of a second, and a
// volume with a rate of 0 or less.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "client/effects/c_func_dust.h"
#include "client/effects/particles_test_util.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/iclientnetworkable.h"

namespace
{
// Each test gets its own started level and an empty particle system. Tests build a volume with
// Volume and drive it by hand with Think, so no mote ages unless a test simulates the particles
// itself.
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
		// The volume goes first, while the level and the particle system it was made under are
		// still there.
		m_dust.reset();
		ClearParticles();
		m_level.reset();
	}
	// Makes a volume with a 200 by 200 by 100 box and sends it through the creation update. Fields
	// must be set before that call, since a frozen volume spawns its motes inside it. A second
	// call in the same test replaces the earlier volume, and counts then refer to the new one.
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
		m_dust->OnDataChanged(UPDATE_KIND_CREATED);
		return *m_dust;
	}
	// Runs one think with the given frame length and returns how many motes it added. Nothing is
	// simulated in between, so no mote can die and lower the difference.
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
	// Places are copied out as values, because the particles themselves are what the simulation
	// could move.
	const std::vector<const Particle*> before = LiveParticlesNamed("C_Func_Dust");
	std::vector<Vector> at;
	for (const Particle* p : before)
		at.push_back(p->m_Pos);
	EXPECT_EQ(Think(0.1f), 0);
	// Simulated directly, as the think alone would not move or age a mote.
	for (int frame = 0; frame < 3; ++frame)
		g_ParticleMgr.Simulate(0.1f);
	const std::vector<const Particle*> after = LiveParticlesNamed("C_Func_Dust");
	ASSERT_EQ(after.size(), 10u);
	// Compares by index, which relies on both lists giving the motes in the same order.
	for (size_t i = 0; i < after.size(); ++i)
	{
		EXPECT_EQ(after[i]->m_Pos, at[i]);
		EXPECT_EQ(static_cast<const DustParticle*>(after[i])->m_flLifetime, 0.0f);
	}
}

TEST_F(DustVolumeTest, AMoteTakesItsPlaceLifeAndSizeFromTheCLibraryAndItsDriftFromTheEngine)
{
	for (unsigned seed : {5u, 321u, 99999u})
	{
		// What the two streams give from these seeds, in the mote's order.
		std::srand(seed);
		float place[3];
		for (float& unit : place)
			unit = static_cast<float>(std::rand() % 32768) / 32767.0f;
		const float life = static_cast<float>(std::rand() % 32768) / 32767.0f;
		const float size = static_cast<float>(std::rand() % 32768) / 32767.0f;
		// The drift has its own stream, so its draws may be taken here after the others without
		// shifting them.
		enginerandom->SetSeed(static_cast<int>(seed));
		float drift[3];
		for (float& component : drift)
			component = enginerandom->RandomFloat(-10.0f, 10.0f);

		ClearParticles();
		// Both streams are rewound right before the volume is built, so that the creation update
		// sees the same numbers as the prediction.
		std::srand(seed);
		enginerandom->SetSeed(static_cast<int>(seed));
		// Frozen with a rate of 1 gives exactly one mote during creation, with no think needed.
		Volume(1, DUSTFLAGS_ON | DUSTFLAGS_FROZEN);
		const std::vector<const Particle*> motes = LiveParticlesNamed("C_Func_Dust");
		ASSERT_EQ(motes.size(), 1u) << seed;
		const DustParticle& mote = *static_cast<const DustParticle*>(motes[0]);
		// The box runs from -100 to 100, so a draw of 0.25 lands at -50.
		EXPECT_NEAR(mote.m_Pos.x, -100.0f + place[0] * 200.0f, 1e-3f) << seed;
		EXPECT_NEAR(mote.m_Pos.y, -100.0f + place[1] * 200.0f, 1e-3f) << seed;
		EXPECT_NEAR(mote.m_Pos.z, place[2] * 100.0f, 1e-3f) << seed;
		EXPECT_NEAR(mote.m_flDieTime, 5.0f + life * 3.0f, 1e-4f) << seed;
		EXPECT_NEAR(mote.m_flSize, 1.0f + size * 2.0f, 1e-4f) << seed;
		// Compared exactly, unlike the others: the same engine call with the same bounds is
		// repeated, with no arithmetic after it.
		EXPECT_EQ(mote.m_vVelocity, Vector(drift[0], drift[1], drift[2])) << seed;
	}
}

TEST_F(DustVolumeTest, ARateEmitsItsMotesASecondAndALongFrameOnlyATenth)
{
	// Not frozen, so creation itself makes no motes; they come from the thinks.
	Volume(10, DUSTFLAGS_ON);
	EXPECT_EQ(m_dust->MoteCount(), 0);
	EXPECT_EQ(Think(0.1f), 2) << "the first frame starts with an empty timer";
	int second = 0;
	// After the first frame the timer stands at one full interval of 0.1 s, so each frame of that
	// length pays for one mote.
	for (int frame = 0; frame < 10; ++frame)
		second += Think(0.1f);
	EXPECT_EQ(second, 10);
	// Without the cap, half a second at this rate would give about five motes.
	EXPECT_EQ(Think(0.5f), 1) << "half a second counts as a tenth";
	for (const Particle* p : LiveParticlesNamed("C_Func_Dust"))
	{
		EXPECT_GE(p->m_Pos.x, -100.0f);
		EXPECT_LE(p->m_Pos.z, 100.0f);
	}
}

namespace
{
// The engine's traces, but with no solid point inside any shape.
class CHollowShapes final : public IEngineTrace
{
public:
	explicit CHollowShapes(IEngineTrace* real) : m_real(real) {}
	int GetPointContents(const Vector& p, IHandleEntity** e) override { return m_real->GetPointContents(p, e); }
	// Returns contents without the solid bit, which makes SpawnMote reject each point, and counts
	// the tries. The other calls go on to the real traces.
	int GetPointContents_Collideable(ICollideable*, const Vector&) override
	{
		++asked;
		return 0;
	}
	void ClipRayToEntity(const Ray& r, unsigned int m, IHandleEntity* e, TraceResult* t) override
	{
		m_real->ClipRayToEntity(r, m, e, t);
	}
	void ClipRayToCollideable(const Ray& r, unsigned int m, ICollideable* c, TraceResult* t) override
	{
		m_real->ClipRayToCollideable(r, m, c, t);
	}
	void TraceRay(const Ray& r, unsigned int m, ITraceFilter* f, TraceResult* t) override { m_real->TraceRay(r, m, f, t); }
	void SetupLeafAndEntityListRay(const Ray& r, CTraceListData* d) override { m_real->SetupLeafAndEntityListRay(r, d); }
	void TraceRayAgainstLeafAndEntityList(const Ray& r, CTraceListData* d, unsigned int m, ITraceFilter* f,
										  TraceResult* t) override
	{
		m_real->TraceRayAgainstLeafAndEntityList(r, d, m, f, t);
	}
	void SweepCollideable(ICollideable* c, const Vector& s, const Vector& e, const QAngle& a, unsigned int m,
						  ITraceFilter* f, TraceResult* t) override
	{
		m_real->SweepCollideable(c, s, e, a, m, f, t);
	}
	int GetStatByIndex(int i, bool c) override { return m_real->GetStatByIndex(i, c); }
	int asked = 0;

private:
	// Borrowed, not owned: the test puts the same pointer back afterwards.
	IEngineTrace* m_real;
};
} // namespace

TEST_F(DustVolumeTest, AVolumeWithoutASolidPointInItsModelShowsNoMoteAfterTenTries)
{
	IEngineTrace* real = enginetrace;
	CHollowShapes hollow(real);
	enginetrace = &hollow;
	Volume(3, DUSTFLAGS_ON | DUSTFLAGS_FROZEN);
	enginetrace = real;
	EXPECT_EQ(m_dust->MoteCount(), 0);
	EXPECT_EQ(hollow.asked, 30) << "ten points tried for each of the three motes";
}

TEST_F(DustVolumeTest, RateZeroMakesOneMoteAfterEachUpdateANegativeOneOrSwitchedOffNone)
{
	// The endless interval of a rate of 0 lets the emptied timer spawn once, then never.
	Volume(0, DUSTFLAGS_ON);
	// The empty timer is due at once and is then set to infinity; taking frame time from infinity
	// leaves it infinite, so later thinks add nothing.
	EXPECT_EQ(Think(0.1f), 1);
	EXPECT_EQ(Think(0.1f), 0);
	EXPECT_EQ(Think(0.1f), 0);
	// A change update skips the creation block and only resets the timer and interval.
	m_dust->OnDataChanged(UPDATE_KIND_CHANGED);
	EXPECT_EQ(Think(0.1f), 1) << "each update empties the timer again";
	// The creation loop counts up to the rate, so a negative one ends it before its first pass.
	Volume(-5, DUSTFLAGS_ON | DUSTFLAGS_FROZEN);
	EXPECT_EQ(m_dust->MoteCount(), 0);
	Volume(-5, DUSTFLAGS_ON);
	EXPECT_EQ(Think(0.1f), 0);
	// The rate is good here, but without the on flag the think never reaches its spawn loop.
	Volume(10, 0);
	EXPECT_EQ(Think(0.1f), 0);
}
// Checks the shading function alone, so it needs neither a level nor a volume.
TEST(DustMoteShading, FarMotesHideAndHalfwayOnesHaveHalfTheirAlpha)
{
	DustParticle mote = {};
	mote.m_Color.a = 200;
	mote.m_flDieTime = 4.0f;
	mote.m_flLifetime = 2.0f; // mid-life: the pulse at its height
	struct Row
	{
		float viewZ;
		bool frozen;
		bool shown;
		// Ignored where shown is false. The far distance itself still counts as shown: at -1024 of
		// 1024 the fade is 1 - 1, an alpha of 0, while one unit further is refused.
		float alpha;
	} rows[] = {{-1025.0f, true, false, 0}, {-1024.0f, true, true, 0.0f}, {-512.0f, true, true, 100.0f},
				{-512.0f, false, true, 100.0f}, {0.0f, true, true, 200.0f}};
	for (const Row& row : rows)
	{
		float alpha = -1.0f;
		EXPECT_EQ(DustMoteAlpha(mote, row.frozen, row.viewZ, 1024.0f, &alpha), row.shown) << row.viewZ;
		// A hidden mote leaves the output untouched, so its alpha is not checked.
		if (row.shown)
		{
			EXPECT_NEAR(alpha, row.alpha, 1e-3f) << row.viewZ;
		}
	}
	// Born and dying motes of a live volume are dark; a frozen one never pulses.
	mote.m_flLifetime = 0.0f;
	float alpha = -1.0f;
	ASSERT_TRUE(DustMoteAlpha(mote, false, -512.0f, 1024.0f, &alpha));
	EXPECT_NEAR(alpha, 0.0f, 1e-3f);
	ASSERT_TRUE(DustMoteAlpha(mote, true, -512.0f, 1024.0f, &alpha));
	// Frozen holds the pulse at 1, so only the distance counts: 200 times a half is 100.
	EXPECT_NEAR(alpha, 100.0f, 1e-3f);
	// Refused before the division by the far distance.
	EXPECT_FALSE(DustMoteAlpha(mote, true, -1.0f, 0.0f, &alpha)) << "no far distance";
}
} // namespace
