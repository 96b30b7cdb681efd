// The particle trails in a running level: each frame's simulation pass runs
// their emission, and the host records what the view drew.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "client/effects/c_entityparticletrail.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/c_smoketrail.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_materials.h"
#include "platform/host/qvhost.h"

namespace
{
// The caller owns the trail and ends it with Release. The origin is set before the creation
// update, so distance-based trails start measuring from there: a rocket that stays put makes no
// puffs.
template <class T> T* StartTrail(const Vector& origin)
{
	T* trail = new T;
	EXPECT_TRUE(trail->InitializeAsClientEntity(nullptr, 0));
	trail->SetAbsOrigin(origin);
	trail->OnDataChanged(UPDATE_KIND_CREATED);
	return trail;
}

// The particles of every live effect with that debug name.
int ParticlesOf(const char* name)
{
	int count = 0;
	g_ParticleMgr.ForEachBinding(
		[&](CParticleEffectBinding* binding)
		{
			// A binding's effect may be some other IParticleEffect without a debug name, so the
			// cast can give null and such effects are passed over.
			auto* effect = dynamic_cast<CParticleEffect*>(binding->GetEffect());
			if (effect && effect->GetDebugName() && std::string(effect->GetDebugName()) == name)
				count += binding->GetNumActiveParticles();
		});
	return count;
}

// Runs each test in a freshly started level. m_time starts at the engine's clock and advances only
// through Frame, so tests that call Update directly leave it where it is.
class ParticleTrailsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level.reset(new ClientLevel("office1"));
		ASSERT_TRUE(m_level->Started());
		m_time = g_engineGlobals->curtime;
	}
	void TearDown() override { m_level.reset(); }
	// One client frame of the given length without a packet.
	void Frame(float frameTime)
	{
		m_time += frameTime;
		ClientTestHost().RunClientFrame(m_time, frameTime, false);
	}
	std::unique_ptr<ClientLevel> m_level;
	float m_time = 0.0f;
};
} // namespace

TEST_F(ParticleTrailsTest, ASmokeTrailAtRateTenEmitsEverySecondFrameOfFiftyMilliseconds)
{
	C_SmokeTrail* trail = StartTrail<C_SmokeTrail>(Vector(100, 0, 64));
	ASSERT_NE(trail->TrailEmitter(), nullptr);
	CParticleEffectBinding& binding = trail->TrailEmitter()->GetBinding();
	std::vector<int> counts;
	for (int frame = 0; frame < 8; ++frame)
	{
		Frame(0.05f);
		// The expected counts never fall, so they also show that no puff expires within these 0.4
		// seconds.
		counts.push_back(binding.GetNumActiveParticles());
	}
	// The clock starts empty: the first frame emits at once, then one every 0.1 s.
	EXPECT_EQ(counts, (std::vector<int>{1, 2, 2, 3, 3, 4, 4, 5}));
	trail->Release();
}

TEST_F(ParticleTrailsTest, StopTimeAndLifetimeZeroNeverStop)
{
	struct Row
	{
		float stopAt; // seconds from now, 0 for never
		bool emits;
	} rows[] = {{0.0f, true}, {1000.0f, true}, {-1.0f, false}};
	for (const Row& row : rows)
	{
		C_SmokeTrail* smoke = StartTrail<C_SmokeTrail>(Vector(100, 0, 64));
		// Zero is stored as a plain 0; adding it to the current time would mean "stop now" instead
		// of "never".
		smoke->m_StopEmitTime = row.stopAt == 0.0f ? 0.0f : g_engineGlobals->curtime + row.stopAt;
		// Update is called directly, with no client frame, so the current time stays put and the
		// row's offset from it still holds.
		smoke->Update(0.05f);
		EXPECT_EQ(smoke->TrailEmitter()->GetBinding().GetNumActiveParticles() > 0, row.emits) << row.stopAt;
		smoke->Release();

		C_FireTrail* fire = StartTrail<C_FireTrail>(Vector(100, 0, 64));
		// Here the lifetime is a moment on the clock, like the smoke's stop time, and not a
		// duration.
		fire->m_flLifetime = row.stopAt == 0.0f ? 0.0f : g_engineGlobals->curtime + row.stopAt;
		fire->Update(0.05f);
		EXPECT_EQ(fire->TrailEmitter()->GetBinding().GetNumActiveParticles() > 0, row.emits) << row.stopAt;
		fire->Release();
	}
}

TEST_F(ParticleTrailsTest, RocketPuffsFollowTheDistanceUpToFifty)
{
	// The rows fit a spacing of half the start size: 35 units at size 35 is 35 / 17.5 = 2 puffs,
	// and 1000 / 17.5 is 57, cut to 50. A size of zero reaches the cap as soon as the rocket
	// moves, while a negative size makes none.
	struct Row
	{
		float moved;
		float startSize;
		int puffs;
	} rows[] = {{0.0f, 35.0f, 0}, {35.0f, 35.0f, 2}, {1000.0f, 35.0f, 50}, {10.0f, 0.0f, 50}, {0.0f, 0.0f, 0},
				{10.0f, -4.0f, 0}};
	for (const Row& row : rows)
	{
		C_RocketTrail* rocket = StartTrail<C_RocketTrail>(Vector(0, 0, 64));
		rocket->m_StartSize = row.startSize;
		// Flashes from earlier rows may still be alive, since no frame runs between rows, so the
		// flare is measured as a difference.
		const int flares = ParticlesOf("MuzzleFlash");
		rocket->SetAbsOrigin(Vector(row.moved, 0, 64));
		rocket->Update(0.05f);
		EXPECT_EQ(rocket->PuffEmitter()->GetBinding().GetNumActiveParticles(), row.puffs)
			<< row.moved << " units at size " << row.startSize;
		EXPECT_EQ(ParticlesOf("MuzzleFlash") - flares, 8) << "the flare draws every frame";
		rocket->Release();
	}
}

TEST_F(ParticleTrailsTest, ASmokeTrailOfRateZeroEmitsOnceThenNeverAgain)
{
	C_SmokeTrail* smoke = StartTrail<C_SmokeTrail>(Vector(100, 0, 64));
	smoke->SetSpawnRate(0.0f);
	CParticleEffectBinding& binding = smoke->TrailEmitter()->GetBinding();
	smoke->Update(0.05f);
	EXPECT_EQ(binding.GetNumActiveParticles(), 1) << "the empty clock lets the first one out";
	// Half a second in all, enough for five more puffs at rate ten.
	for (int i = 0; i < 10; ++i)
		smoke->Update(0.05f);
	EXPECT_EQ(binding.GetNumActiveParticles(), 1);
	smoke->SetSpawnRate(-5.0f);
	smoke->Update(0.05f);
	EXPECT_EQ(binding.GetNumActiveParticles(), 1) << "a negative rate emits nothing";
	smoke->Release();
}

TEST_F(ParticleTrailsTest, AFireTrailThatDidNotMoveStillAddsAFlameAndAPuff)
{
	C_FireTrail* fire = StartTrail<C_FireTrail>(Vector(0, 0, 64));
	fire->Update(0.05f);
	// One flame and one puff, even with no distance covered.
	EXPECT_EQ(fire->TrailEmitter()->GetBinding().GetNumActiveParticles(), 2);
	fire->SetAbsOrigin(Vector(400, 0, 64));
	fire->Update(0.05f);
	EXPECT_EQ(fire->TrailEmitter()->GetBinding().GetNumActiveParticles(), 2 + 32 + 1) << "flames capped at 32";
	fire->SetEmitRate(20.0f);
	// The interval is 1 / 20 s. Setting the rate also empties the accumulated time left by the two
	// updates.
	EXPECT_FLOAT_EQ(fire->EmitInterval(), 0.05f);
	EXPECT_EQ(fire->EmitAccumulated(), 0.0f);
	fire->Release();
}

TEST_F(ParticleTrailsTest, SporesFreezeAndHideWhileNotEmitting)
{
	C_SporeTrail* spores = StartTrail<C_SporeTrail>(Vector(0, 0, 64));
	CParticleEffectBinding& binding = spores->ParticleBinding();
	Frame(0.05f);
	const int made = binding.GetNumActiveParticles();
	// The first spore comes at once and the others 1/64 s apart, at about 0.016, 0.031 and 0.047,
	// so four fit into 0.05 s.
	EXPECT_EQ(made, 4) << "64 a second";
	spores->m_bEmit = false;
	// A full second switched off: the count would change if spores were still emitted or if old
	// ones ran out.
	for (int i = 0; i < 20; ++i)
		Frame(0.05f);
	EXPECT_EQ(binding.GetNumActiveParticles(), made) << "nothing ages while off";
	spores->Release();
}

TEST_F(ParticleTrailsTest, TheViewDrawsTrailParticlesAndTheHostRecordsThem)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	Vector forward;
	AnglesToForward(player->EyeAngles(), forward);
	// Placed 200 units along the player's line of sight so that the view has it in front of the
	// camera.
	C_SmokeTrail* trail = StartTrail<C_SmokeTrail>(player->EyePosition() + forward * 200.0f);
	for (int frame = 0; frame < 4; ++frame)
		Frame(0.05f);
	const CHostMaterialSystem& materials = ClientTestHost().Materials();
	bool drawn = false;
	for (const HostMeshDraw& draw : materials.Draws())
	{
		// The frame also records meshes that are not smoke; these two names are the ones accepted
		// as the trail's puffs.
		if (draw.material != "particle/particle_smokegrenade" && draw.material != "particle/particle_noisesphere")
			continue;
		drawn = true;
		// Particles are quads, so a mesh holds four vertices for each.
		EXPECT_EQ(draw.vertices.size() % 4, 0u);
		EXPECT_LT((draw.centre - trail->GetAbsOrigin()).Length(), 40.0f) << "placed back in the world";
	}
	EXPECT_TRUE(drawn);
	bool printed = false;
	for (const std::string& line : materials.DrawLines())
		printed = printed || line.find("mesh particle/particle_") != std::string::npos;
	EXPECT_TRUE(printed);
	trail->Release();
}

TEST_F(ParticleTrailsTest, AnEntityTrailSprinklesItsParentsBoxAtOneHundredFiftyASecond)
{
	C_BaseEntity* parent = new C_BaseEntity;
	ASSERT_TRUE(parent->InitializeAsClientEntity(nullptr, 0));
	parent->SetAbsOrigin(Vector(100, 200, 50));
	// With the parent at (100, 200, 50) this box covers x from 92 to 108 and z from 50 to 82 in
	// the world, the limits checked below.
	parent->CollisionProp()->m_vecMins = Vector(-8, -8, 0);
	parent->CollisionProp()->m_vecMaxs = Vector(8, 8, 32);
	C_EntityParticleTrail* trail = new C_EntityParticleTrail;
	ASSERT_TRUE(trail->InitializeAsClientEntity(nullptr, 0));
	trail->m_iMaterialName = 9999; // names nothing: the default material
	trail->OnDataChanged(UPDATE_KIND_CREATED);
	CParticleEffectBinding& binding = trail->ParticleBinding();
	trail->Update(0.05f);
	EXPECT_EQ(binding.GetNumActiveParticles(), 0) << "nothing without a parent";

	trail->SetParent(parent);
	trail->Update(0.02f); // at once, then every 1/150 s
	const int first = binding.GetNumActiveParticles();
	EXPECT_EQ(first, 3);
	trail->Update(0.02f);
	EXPECT_EQ(binding.GetNumActiveParticles() - first, 3);
	// Room for more than the six particles made so far, so none is left unchecked.
	Particle* all[16];
	const int count = binding.GetParticles(16, all);
	for (int i = 0; i < count; ++i)
	{
		const SimpleParticle* p = static_cast<const SimpleParticle*>(all[i]);
		EXPECT_TRUE(p->m_Pos.x >= 92 && p->m_Pos.x <= 108 && p->m_Pos.z >= 50 && p->m_Pos.z <= 82) << i;
		EXPECT_EQ(p->m_pSubTexture, &g_ParticleMgr.m_DefaultMaterial);
		EXPECT_EQ(p->m_flDieTime, trail->m_Info.m_flLifetime);
		// This holds for the first batch as well, because direct updates emit without running the
		// simulation that ages particles.
		EXPECT_LE(p->m_flLifetime, 0.02f) << "older the earlier in the frame";
	}
	// Half a second of frames of any length makes 75.
	const int before = binding.GetNumActiveParticles();
	// Fifteen steps of 0.02 s and fifteen of 0.0133333 s add up to 0.5 s, and 150 a second makes
	// 75. The margin of one allows for an emission falling on either side of the last step through
	// rounding.
	for (int i = 0; i < 30; ++i)
		trail->Update(i % 2 ? 0.02f : 0.0133333f);
	const int made = binding.GetNumActiveParticles() - before;
	EXPECT_GE(made, 74);
	EXPECT_LE(made, 76);
	// The trail goes first, while the parent it is attached to still exists.
	trail->Release();
	parent->Release();
}

// --- recipient filters -------------------------------------------------------------------

TEST_F(ParticleTrailsTest, FiltersHoldTheLocalPlayerOnly)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	CLocalPlayerFilter local;
	// A point far out in space still yields the local player: the filter holds it wherever the
	// sound is.
	CPASFilter pas(Vector(5000, 5000, 5000));
	CBroadcastRecipientFilter all;
	CSingleUserRecipientFilter single(player);
	for (const C_RecipientFilter* filter : {static_cast<const C_RecipientFilter*>(&local),
											static_cast<const C_RecipientFilter*>(&pas),
											static_cast<const C_RecipientFilter*>(&all),
											static_cast<const C_RecipientFilter*>(&single)})
	{
		ASSERT_EQ(filter->GetRecipientCount(), 1);
		EXPECT_EQ(filter->GetRecipientIndex(0), player->entindex());
		// An index past the end gives -1 instead of reading beyond the list.
		EXPECT_EQ(filter->GetRecipientIndex(1), -1);
	}
	C_RecipientFilter twice;
	twice.AddRecipient(player);
	twice.AddRecipient(player);
	// Adding the same player twice keeps one entry, so nobody receives a message twice.
	EXPECT_EQ(twice.GetRecipientCount(), 1);
	uint32_t mask[1] = {0};
	C_RecipientFilter none;
	none.AddPlayersFromBitMask(mask);
	EXPECT_EQ(none.GetRecipientCount(), 0);
	// Bit n stands for entity index n + 1, so player 1 is bit 0. The single word covers indices 1
	// to 32.
	mask[0] = 1u << (player->entindex() - 1);
	none.AddPlayersFromBitMask(mask);
	EXPECT_EQ(none.GetRecipientCount(), 1);
	C_RecipientFilter copy;
	// Made reliable first, so the check below can tell a copied flag from one that was never set.
	copy.MakeReliable();
	copy.CopyFrom(local);
	EXPECT_FALSE(copy.IsReliable()) << "the flags come with the copy";
	EXPECT_EQ(copy.GetRecipientCount(), 1);
}

// Uses no fixture, because it needs the state without a level. The assertion on the local player
// depends on earlier tests having closed theirs, as TearDown does. The single-user filter is left
// out, since it is built from a player.
TEST(RecipientFiltersWithoutALevel, AreEmptyWithoutALocalPlayer)
{
	ClientTestHost();
	ASSERT_EQ(C_BasePlayer::GetLocalPlayer(), nullptr);
	CLocalPlayerFilter local;
	CPVSFilter pvs(Vector(0, 0, 0));
	CBroadcastRecipientFilter all;
	EXPECT_EQ(local.GetRecipientCount(), 0);
	EXPECT_EQ(pvs.GetRecipientCount(), 0);
	EXPECT_EQ(all.GetRecipientCount(), 0);
}

TEST_F(ParticleTrailsTest, BrokenSettingsMakeSmallParticlesNotCrashes)
{
	const float nan = std::nanf("");
	C_RocketTrail* rocket = StartTrail<C_RocketTrail>(Vector(0, 0, 64));
	rocket->m_StartSize = 1e-30f; // 1000 units would be puffs beyond counting
	rocket->m_EndSize = nan;
	// Far above full opacity; the alpha must stop at 255, the most a byte holds, and the size that
	// is no number must become 0.
	rocket->m_Opacity = 1e30f;
	rocket->SetAbsOrigin(Vector(1000, 0, 64));
	rocket->Update(0.05f);
	CParticleEffectBinding& puffs = rocket->PuffEmitter()->GetBinding();
	// Stops the test here if no puffs were made, since the pointer fetched next would stay null.
	ASSERT_EQ(puffs.GetNumActiveParticles(), 50);
	Particle* first = nullptr;
	puffs.GetParticles(1, &first);
	const SimpleParticle* p = static_cast<const SimpleParticle*>(first);
	EXPECT_EQ(p->m_uchEndSize, 0);
	EXPECT_EQ(p->m_uchStartAlpha, 255);
	rocket->Release();

	C_SmokeTrail* smoke = StartTrail<C_SmokeTrail>(Vector(0, 0, 64));
	smoke->m_StartSize = 1e9f;
	// One channel is no number, one is too high and one too low. Only the low one has its value
	// checked; the others just have to pass through without a crash.
	smoke->m_StartColor = Vector(nan, 2.0f, -1.0f);
	smoke->Update(0.05f);
	Particle* puff = nullptr;
	// Asks for a single particle, and the assertion ensures the pointer was filled before it is
	// read.
	ASSERT_EQ(smoke->TrailEmitter()->GetBinding().GetParticles(1, &puff), 1);
	const SimpleParticle* s = static_cast<const SimpleParticle*>(puff);
	EXPECT_EQ(s->m_uchStartSize, 255);
	EXPECT_EQ(s->m_uchColor[2], 0);
	smoke->Release();
}
