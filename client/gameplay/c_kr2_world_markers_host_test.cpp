// The starfield, the mortar shell's mark and the corpse under the host: streaks
// by density with the fraction carried over, the mark's size and strength through
// its warning and impact with its sparks' pace, and which corpses are drawn.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/effects/clientsideeffects.h"
#include "client/effects/fx_line.h"
#include "client/effects/particles_test_util.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_kr2_world_markers.h"
#include "client/player/c_baseplayer.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"

namespace
{
class WorldMarkersTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The level comes first, and the clock is set once it is running. The 20.0 here is the
		// start time that the mortar test expects.
		m_level = std::make_unique<ClientLevel>("office1");
		ASSERT_TRUE(m_level->Started());
		ClearParticles();
		List().Flush();
		g_engineGlobals->curtime = 20.0f;
		g_engineGlobals->frametime = 0.05f;
	}
	void TearDown() override
	{
		// Entities are released while the level still stands; the level itself goes last.
		for (C_BaseEntity* e : m_made)
			e->Release();
		List().Flush();
		ClearParticles();
		m_level.reset();
	}
	template <class T> T* Make()
	{
		T* entity = new T;
		// An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
		// value. The entity is recorded even on failure, so TearDown still releases it.
		EXPECT_TRUE(entity->InitializeAsClientEntity(nullptr, 0));
		m_made.push_back(entity);
		return entity;
	}
	static CEffectsList& List() { return *static_cast<CEffectsList*>(g_pEffectsList); }
	static size_t Live(const char* name) { return LiveParticlesNamed(name).size(); }

	std::unique_ptr<ClientLevel> m_level;
	std::vector<C_BaseEntity*> m_made;
};

TEST_F(WorldMarkersTest, StarfieldStreaksFollowTheDensityAndCarryTheFraction)
{
	struct Row
	{
		float density;
		std::vector<size_t> perFrame;
	};
	// The densities are exact in binary, so the carried fractions do not drift. At 2.5 the first
	// frame emits 2 and keeps 0.5, and the second reaches 3.0, emits 3 and keeps nothing.
	const Row rows[] = {{0.25f, {0, 0, 0, 1, 0, 0, 0, 1}}, {2.5f, {2, 3, 2, 3}}, {0.0f, {0, 0}}};
	for (const Row& row : rows)
	{
		ClearParticles();
		C_EnvStarfield* stars = Make<C_EnvStarfield>();
		// The fields are set by hand in place of a server update, then the created update makes
		// the emitter.
		stars->m_bOn = true;
		stars->m_flDensity = row.density;
		stars->OnDataChanged(UPDATE_KIND_CREATED);
		for (size_t frame = 0; frame < row.perFrame.size(); ++frame)
		{
			// Streaks of earlier frames are still alive, so each frame is judged by the
			// difference.
			const size_t before = Live("EnvStarfield");
			stars->ClientThink();
			EXPECT_EQ(Live("EnvStarfield") - before, row.perFrame[frame]) << row.density << " frame " << frame;
		}
		// Switched off it only stops new streaks.
		stars->m_bOn = false;
		const size_t before = Live("EnvStarfield");
		stars->ClientThink();
		EXPECT_EQ(Live("EnvStarfield"), before);
	}
}

TEST_F(WorldMarkersTest, TheMortarMarkGrowsThroughItsWarningAndFadesASecondAfter)
{
	C_MortarShell* shell = Make<C_MortarShell>();
	shell->m_flLifespan = 2.0f;
	shell->m_flRadius = 100.0f;
	shell->OnDataChanged(UPDATE_KIND_CREATED);
	EXPECT_EQ(shell->m_flStartTime, 20.0f);
	struct Row
	{
		float now;
		float size;
		float strength;
	};
	// The warning runs from 20 to 22. At 21 the fraction is 0.5, and the size is 10 + 90 × 0.5 =
	// 55. The row at exactly 22 already goes through the fade branch, and 30 shows that the fade
	// stays at zero.
	const Row rows[] = {
		{20.0f, 10.0f, 0.0f},  {21.0f, 55.0f, 0.5f},  // mid-warning: 0.55 × radius at strength 0.5
		{22.0f, 100.0f, 1.0f}, {22.5f, 100.0f, 0.5f}, // half a second after: gain(0.5, 0.75) = 0.5
		{23.0f, 100.0f, 0.0f}, {30.0f, 100.0f, 0.0f},
	};
	for (const Row& row : rows)
	{
		float size = -1.0f, strength = -1.0f;
		shell->MarkAt(row.now, &size, &strength);
		EXPECT_NEAR(size, row.size, 0.05f) << row.now;
		EXPECT_NEAR(strength, row.strength, 1e-3f) << row.now;
	}
}

TEST_F(WorldMarkersTest, TheMortarMarkDrawsAQuadAnd128SparksASecond)
{
	C_MortarShell* shell = Make<C_MortarShell>();
	shell->m_flLifespan = 10.0f;
	shell->m_flRadius = 100.0f;
	shell->OnDataChanged(UPDATE_KIND_CREATED);
	// Halfway through the ten-second warning. The clock then stands still, so every frame must
	// give the same quad size of 55.
	g_engineGlobals->curtime = 25.0f;
	size_t total = 0;
	for (int frame = 0; frame < 20; ++frame)
	{
		// Each draw adds its own quad; emptying the list first lets the count below stand for this
		// frame alone.
		List().Flush();
		const size_t before = Live("C_EntityDissolve");
		EXPECT_EQ(shell->DrawModel(0), 1);
		const size_t added = Live("C_EntityDissolve") - before;
		// A frame of 0.05 s at 128 a second is 6.4 sparks, so whole frames alternate between 6 and
		// 7.
		EXPECT_TRUE(added == 6 || added == 7) << frame << ": " << added;
		total += added;
		ASSERT_EQ(List().Count(), 1);
		auto* quad = dynamic_cast<CFXQuad*>(List().EffectAt(0));
		ASSERT_NE(quad, nullptr);
		EXPECT_NEAR(quad->m_FXData.m_flStartScale, 55.0f, 0.05f);
		EXPECT_EQ(quad->m_FXData.m_vecOrigin, shell->GetAbsOrigin() + shell->m_vecSurfaceNormal * 2.0f);
	}
	EXPECT_GE(total, 128u); // one second of frames
	// Twenty such frames make one second and 128 sparks; one more is allowed because the countdown
	// starts at zero.
	EXPECT_LE(total, 129u);
	// No frame time: nothing drawn, nothing added.
	g_engineGlobals->frametime = 0.0f;
	List().Flush();
	EXPECT_EQ(shell->DrawModel(0), 0);
	EXPECT_EQ(List().Count(), 0);
}

TEST_F(WorldMarkersTest, ACorpseIsDrawnOnlyAsAPlayer)
{
	C_Corpse* corpse = Make<C_Corpse>();
	ClientTestHost().Engine().PrecacheModel("models/headcrab.mdl", false);
	ASSERT_TRUE(corpse->SetModel("models/headcrab.mdl"));
	// Model and ready flag are in place before the loop, so a refusal there can only come from the
	// slot.
	corpse->m_bReadyToDraw = true;
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	// Slot 0 is the world, below it nothing, above the client count no player can be.
	for (int slot : {0, -3, engine->GetMaxClients() + 1})
	{
		corpse->m_nReferencePlayer = slot;
		EXPECT_EQ(corpse->DrawModel(1), 0) << slot;
	}
	corpse->m_nReferencePlayer = player->entindex();
	EXPECT_NE(corpse->DrawModel(1), 0);
	// Player and model are still good, so this flag alone must stop the draw.
	corpse->m_bReadyToDraw = false;
	EXPECT_EQ(corpse->DrawModel(1), 0);
}
} // namespace
