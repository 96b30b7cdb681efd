// The energy core and the EMP tool's sparks under the host: what a frame adds by
// state and ramp, the spawn flag that keeps the attracted sparks away, and the
// EMP's steady 32 emissions a second at any frame rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/effects/particles_test_util.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_citadel_effects.h"
#include "platform/engine/engine_client.h"

namespace
{
class CitadelEffectsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level = std::make_unique<ClientLevel>("office1");
		ASSERT_TRUE(m_level->Started());
		ClearParticles();
		g_engineGlobals->curtime = 50.0f;
		g_engineGlobals->frametime = 1.0f / 60.0f;
	}
	void TearDown() override
	{
		for (C_BaseEntity* e : m_made)
			e->Release();
		ClearParticles();
		m_level.reset();
	}
	template <class T> T* Make()
	{
		T* entity = new T;
		EXPECT_TRUE(entity->InitializeAsClientEntity(nullptr, 0));
		entity->SetAbsOrigin(Vector(0, 0, 100));
		m_made.push_back(entity);
		return entity;
	}
	// What one think added: sparks of the attractor, particles of the core's emitter.
	static std::pair<size_t, size_t> Added(C_BaseEntity* entity)
	{
		const size_t sparks = LiveParticlesNamed("energyattractor").size();
		const size_t core = LiveParticlesNamed("energycore").size();
		entity->ClientThink();
		return {LiveParticlesNamed("energyattractor").size() - sparks, LiveParticlesNamed("energycore").size() - core};
	}

	std::unique_ptr<ClientLevel> m_level;
	std::vector<C_BaseEntity*> m_made;
};

TEST_F(CitadelEffectsTest, AStoppingCoreThinsItsSparksAsTheRampRuns)
{
	C_CitadelEnergyCore* core = Make<C_CitadelEnergyCore>();
	core->m_nState = C_CitadelEnergyCore::STATE_STOPPING;
	core->m_flScale = 1.0f;
	core->m_flStartTime = 50.0f;
	core->OnDataChanged(UPDATE_KIND_CREATED);
	// No ramp at all: strength 1, nothing drawn.
	core->m_flDuration = 0.0f;
	EXPECT_EQ(Added(core), std::make_pair(size_t{0}, size_t{0}));
	core->m_flDuration = 2.0f;
	struct Row
	{
		float since;
		size_t sparks;
	};
	for (const Row row : {Row{0.25f, 3}, Row{0.75f, 2}, Row{1.25f, 1}, Row{1.75f, 0}, Row{3.0f, 0}})
	{
		g_engineGlobals->curtime = 50.0f + row.since;
		EXPECT_EQ(Added(core), std::make_pair(row.sparks, size_t{0})) << row.since;
	}
	// No frame time: no think at all.
	g_engineGlobals->curtime = 50.25f;
	g_engineGlobals->frametime = 0.0f;
	EXPECT_EQ(Added(core), std::make_pair(size_t{0}, size_t{0}));
}

TEST_F(CitadelEffectsTest, AFullyChargedCoreAndItsSpawnFlag)
{
	C_CitadelEnergyCore* core = Make<C_CitadelEnergyCore>();
	core->m_nState = C_CitadelEnergyCore::STATE_CHARGING;
	core->m_flScale = 2.0f;
	core->m_flStartTime = 40.0f;
	core->m_flDuration = 5.0f; // ended: p = 1
	core->OnDataChanged(UPDATE_KIND_CREATED);
	EXPECT_EQ(Added(core), std::make_pair(size_t{4}, size_t{2}));
	std::vector<int> sizes;
	for (const Particle* p : LiveParticlesNamed("energycore"))
		sizes.push_back(static_cast<const SimpleParticle*>(p)->m_uchStartSize);
	std::sort(sizes.begin(), sizes.end());
	EXPECT_EQ(sizes, (std::vector<int>{8, 16}));

	// Bit 1 takes every attracted spark away and keeps the core's own, charging or discharging.
	core->m_spawnflags = C_CitadelEnergyCore::SF_NO_PARTICLES;
	EXPECT_EQ(Added(core), std::make_pair(size_t{0}, size_t{2}));
	core->m_nState = C_CitadelEnergyCore::STATE_DISCHARGING;
	EXPECT_EQ(Added(core), std::make_pair(size_t{0}, size_t{3}));
	core->m_spawnflags = 0;
	EXPECT_EQ(Added(core), std::make_pair(size_t{4}, size_t{3}));
	core->m_nState = 7;
	EXPECT_EQ(Added(core), std::make_pair(size_t{0}, size_t{0}));
}

TEST_F(CitadelEffectsTest, TheEmpEmits32TimesASecondAtAnyFrameRate)
{
	struct Row
	{
		int fps;
		int minPerFrame, maxPerFrame;
	};
	for (const Row row : {Row{10, 3, 4}, Row{60, 0, 1}, Row{100, 0, 1}})
	{
		ClearParticles();
		C_IlvaneEmpEffect* emp = Make<C_IlvaneEmpEffect>();
		emp->m_nState = 2;
		emp->m_flStartTime = 50.0f;
		emp->m_flDuration = 1.0f;
		emp->OnDataChanged(UPDATE_KIND_CREATED);
		g_engineGlobals->frametime = 1.0f / static_cast<float>(row.fps);
		size_t total = 0;
		int framesWithout = 0;
		for (int frame = 0; frame < row.fps; ++frame)
		{
			const size_t added = Added(emp).second;
			ASSERT_EQ(added % 3, 0u); // three particles an emission
			const int emissions = static_cast<int>(added / 3);
			EXPECT_GE(emissions, row.minPerFrame) << row.fps;
			EXPECT_LE(emissions, row.maxPerFrame) << row.fps;
			framesWithout += emissions == 0;
			total += added / 3;
		}
		// The first frame emits at once; a second holds 32 intervals.
		EXPECT_GE(total, 32u) << row.fps;
		EXPECT_LE(total, 33u) << row.fps;
		if (row.fps == 100)
		{
			EXPECT_GE(framesWithout, 60) << "about every third frame";
		}
	}

	// State 0 draws nothing however long it runs.
	ClearParticles();
	C_IlvaneEmpEffect* idle = Make<C_IlvaneEmpEffect>();
	idle->OnDataChanged(UPDATE_KIND_CREATED);
	for (int frame = 0; frame < 10; ++frame)
		EXPECT_EQ(Added(idle).second, 0u);
}

TEST(EmissionPacing, AnIntervalOfNothingNeverSpins)
{
	float countdown = 0.0f;
	int calls = 0;
	EXPECT_EQ(PaceEmissions(0.1f, -1.0f, countdown, [&] { return ++calls < 100; }), 0);
	EXPECT_EQ(PaceEmissions(0.1f, 0.0f, countdown, [&] { return ++calls < 100; }), 0);
	EXPECT_EQ(calls, 0);
}
} // namespace
