// The client's effects interface under the host: what it shows with a local
// player, and what prediction holds back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/interface/interface.h"
#include "client/effects/clientsideeffects.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/particles_test_util.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/random.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/effects/decal_emitter.h"
#include "shared/effects/ieffects.h"

namespace
{
// Asks by version name, as another library would, instead of using g_pEffects; repeated calls must
// give the same object.
IEffects* ClientEffects()
{
	int rc = 0;
	return static_cast<IEffects*>(CreateInterface(QV_VERSION_EFFECTS, &rc));
}

// What the interface's stand-alone effects have shown so far: muzzle bursts, dust motes,
// lines and quads of the effects list, and sounds played.
struct EffectTally
{
	// Tests take one tally before a call and one after it and compare the two. Sparks and smoke
	// have no field here, so tests about them count those particles by name.
	size_t muzzle, dust, lines, sounds;
	bool operator==(const EffectTally& o) const
	{
		return muzzle == o.muzzle && dust == o.dust && lines == o.lines && sounds == o.sounds;
	}
};
EffectTally Tally()
{
	// Count belongs to CEffectsList and not to its interface, hence the cast; a list that does not
	// exist yet counts as empty.
	return {LiveParticlesNamed("MuzzleFlash").size(), LiveParticlesNamed("dust").size(),
			g_pEffectsList ? static_cast<size_t>(static_cast<CEffectsList*>(g_pEffectsList)->Count()) : 0u,
			ClientTestHost().ClientEngineSound().m_plays.size()};
}

// A filter that reports as many recipients as it is told to, so the suppression rule can be tried
// with nobody or with one player, wherever the effect would be.
class EmptyFilter final : public IRecipientFilter
{
public:
	explicit EmptyFilter(int count) : m_count(count) {}
	bool IsReliable() const override { return false; }
	bool IsInitMessage() const override { return false; }
	int GetRecipientCount() const override { return m_count; }
	int GetRecipientIndex(int slot) const override { return slot == 0 && m_count ? 1 : -1; }

private:
	int m_count;
};

class ClientEffectsTest : public ::testing::Test
{
protected:
	// A level must be running, since without a local player the filtered effects show nothing and
	// the counts below would stay the same.
	void SetUp() override
	{
		ClientTestHost();
		m_level.reset(new ClientLevel("gamelayer_bridges"));
		ASSERT_NE(C_BasePlayer::GetLocalPlayer(), nullptr);
		m_effects = ClientEffects();
		ASSERT_NE(m_effects, nullptr);
	}
	void TearDown() override
	{
		// The suppress flag lives in the one shared effects object, which outlasts the level.
		// Clearing it here keeps a test that stopped halfway from silencing the next one.
		m_effects->SetSuppressEvent(false);
		m_level.reset();
	}
	std::unique_ptr<ClientLevel> m_level;
	IEffects* m_effects = nullptr;
};

TEST_F(ClientEffectsTest, AnswersAsTheClient)
{
	EXPECT_FALSE(m_effects->IsServer());
	EXPECT_EQ(m_effects->Time(), g_engineGlobals->curtime);
	EXPECT_EQ(ClientEffects(), m_effects) << "one object";
}

TEST_F(ClientEffectsTest, EachOperationShowsItsEffectWithTheValuesGiven)
{
	const Vector at(10.0f, 20.0f, 30.0f);
	const Vector dir(0.0f, 0.0f, 1.0f);
	const EffectTally before = Tally();
	m_effects->Dust(at, dir, 20.0f, 40.0f);
	m_effects->Ricochet(at, dir);
	const EffectTally after = Tally();
	// A size of 20 gives 10 motes.
	EXPECT_EQ(after.dust, before.dust + 10) << "half the size in motes";
	EXPECT_EQ(after.sounds, before.sounds + 1) << "the ricochet";
	EXPECT_EQ(ClientTestHost().ClientEngineSound().m_plays.back().wave, "qvsfx/weapons/fx/ricochet1.wav");
	// The ricochet's sparks, then the metal sparks' and the energy splash's own, a spark's length off the surface.
	EXPECT_GE(LiveParticlesNamed("FX_MetalSpark 1").size(), 8u);
	m_effects->MetalSparks(at, dir);
	EXPECT_GE(LiveParticlesNamed("FX_MetalSpark 1").size(), 16u);
	// This covers the ricochet's sparks as well as the later ones: each starts at (10, 20, 30)
	// plus the direction, so at (10, 20, 31).
	for (const Particle* p : LiveParticlesNamed("FX_MetalSpark 1"))
		EXPECT_EQ(p->m_Pos, at + dir);
	const int quads = g_pEffectsList ? static_cast<CEffectsList*>(g_pEffectsList)->Count() : 0;
	m_effects->EnergySplash(at, dir, true);
	EXPECT_EQ(LiveParticlesNamed("C_EntityDissolve").size(), 8u);
	EXPECT_EQ(static_cast<CEffectsList*>(g_pEffectsList)->Count(), quads + 2) << "its two flashes";
}

// The test seeds the random stream, draws by hand the numbers a splash should use, then seeds it
// the same way and runs the real splash. One draw added, dropped or moved in the effect shifts the
// numbers after it, and the comparison fails.
TEST_F(ClientEffectsTest, AnEnergySplashDrawsEachSparksPlaceMotionSizeAndLifeInThatOrder)
{
	const Vector at(10.0f, 20.0f, 30.0f);
	const Vector dir(0.0f, 0.0f, 1.0f);
	struct Spark
	{
		Vector place, velocity;
		int size;
		float life, roll, spin;
	};
	for (int seed : {5, 4711})
	{
		// The two flashes' yaws, then per spark: place, motion, size, life, roll, spin.
		enginerandom->SetSeed(seed);
		// These two results are not needed, but they must be drawn so that the stream stands where
		// the first spark begins.
		enginerandom->RandomInt(0, 360);
		enginerandom->RandomInt(0, 360);
		std::vector<Spark> expected(8);
		for (Spark& e : expected)
		{
			// The splash points along z, so a spark starts 0 to 4 units out on that axis and up to
			// 8 to either side on the other two.
			for (int axis = 0; axis < 3; ++axis)
				e.place[axis] = enginerandom->RandomFloat(axis == 2 ? 0.0f : -8.0f, axis == 2 ? 4.0f : 8.0f);
			e.place += at;
			for (int axis = 0; axis < 3; ++axis)
				e.velocity[axis] = enginerandom->RandomFloat(axis == 2 ? 16.0f : -4.0f, axis == 2 ? 64.0f : 4.0f);
			// The size is cut to whole units, not rounded: a draw of 3.7 gives 3.
			e.size = static_cast<int>(enginerandom->RandomFloat(2.0f, 4.0f));
			e.life = enginerandom->RandomFloat(0.4f, 0.6f);
			e.roll = static_cast<float>(enginerandom->RandomInt(0, 360));
			e.spin = enginerandom->RandomFloat(-4.0f, 4.0f);
		}
		// The previous seed's sparks must go, or sixteen would be found instead of eight. Seeding
		// comes after that, right before the splash, so its first draw is the seed's first.
		g_ParticleMgr.RemoveAllEffects();
		enginerandom->SetSeed(seed);
		m_effects->EnergySplash(at, dir, false);
		const std::vector<const Particle*> sparks = LiveParticlesNamed("C_EntityDissolve");
		ASSERT_EQ(sparks.size(), expected.size()) << seed;
		for (const Spark& e : expected)
		{
			// Sparks are matched by their starting place, so the order in which the manager lists
			// them does not matter. Exact comparison works because both sides do the same
			// arithmetic on the same draws.
			const auto found = std::find_if(sparks.begin(), sparks.end(),
											[&](const Particle* p) { return p->m_Pos == e.place; });
			ASSERT_NE(found, sparks.end()) << seed;
			const SimpleParticle* p = static_cast<const SimpleParticle*>(*found);
			EXPECT_EQ(p->m_vecVelocity, e.velocity) << seed;
			EXPECT_EQ(p->m_uchStartSize, e.size) << seed;
			EXPECT_EQ(p->m_flDieTime, e.life) << seed;
			EXPECT_EQ(p->m_flRoll, e.roll) << seed;
			EXPECT_EQ(p->m_flRollDelta, e.spin) << seed;
		}
	}
}

TEST_F(ClientEffectsTest, SparksFlyFromThePointWithTheirMagnitude)
{
	const Vector at(10.0f, 20.0f, 30.0f);
	const Vector up(0.0f, 0.0f, 1.0f);
	ASSERT_TRUE(LiveParticlesNamed("FX_ElectricSpark 1").empty()) << "a new level starts without sparks";
	m_effects->Sparks(at, 3, 5, &up);
	// Two to four times the magnitude squared, all where the call put them, bent upwards.
	const std::vector<const Particle*> sparks = LiveParticlesNamed("FX_ElectricSpark 1");
	// With magnitude 3 the square is 9, so there are between 18 and 36 large sparks.
	ASSERT_GE(sparks.size(), 18u);
	ASSERT_LE(sparks.size(), 36u);
	for (const Particle* p : sparks)
	{
		const TrailParticle* spark = static_cast<const TrailParticle*>(p);
		EXPECT_EQ(spark->m_Pos, at);
		EXPECT_GT(spark->m_vecVelocity.z, 0.0f);
		EXPECT_GE(spark->m_flDieTime, 3.0f) << "one to two seconds a unit of magnitude";
	}
	// At least 16 for each of the 3 units of magnitude makes 48.
	EXPECT_GE(LiveParticlesNamed("FX_ElectricSpark 2").size(), 48u) << "16 to 32 fine ones a unit";
}

TEST_F(ClientEffectsTest, SmokeIsFourGreyPuffsAtATenthOfTheScale)
{
	ASSERT_TRUE(LiveParticlesNamed("FX_Smoke").empty());
	// Twenty calls of four puffs give the 80 expected below and try the random grey and size many
	// times. The client takes no notice of the 7 and the 11.9.
	for (int i = 0; i < 20; ++i)
		m_effects->Smoke(Vector(1.0f, 2.0f, 3.0f), 7, 25.0f, 11.9f);
	const std::vector<const Particle*> puffs = LiveParticlesNamed("FX_Smoke");
	ASSERT_EQ(puffs.size(), 80u);
	for (const Particle* p : puffs)
	{
		const SimpleParticle* puff = static_cast<const SimpleParticle*>(p);
		EXPECT_EQ(puff->m_Pos, Vector(1.0f, 2.0f, 3.0f));
		// One channel is enough to check the range, as the effect puts the same grey in all four.
		EXPECT_GE(puff->m_uchColor[0], 20);
		EXPECT_LE(puff->m_uchColor[0], 35);
		EXPECT_EQ(puff->m_uchStartAlpha, 255);
		// Four to eight times a tenth of the scale, whole units: 10 to 20.
		EXPECT_GE(puff->m_uchStartSize, 10);
		EXPECT_LE(puff->m_uchStartSize, 20);
		// The largest start size, 20, ends at 40, which still fits in the byte that holds it.
		EXPECT_EQ(puff->m_uchEndSize, 2 * puff->m_uchStartSize);
		EXPECT_GT(puff->m_vecVelocity.z, 0.0f) << "straight up, spread a little";
	}
}

TEST_F(ClientEffectsTest, MuzzleFlashTypes)
{
	struct Row
	{
		int type;
		size_t muzzle, lines; // what shows; neither: the message instead
	};
	// Each row gives a type, the muzzle particles and the list lines it adds. Types 1, 2 and 4
	// have an effect of their own; 0, 3 and 5 must add nothing and print the message.
	const Row rows[] = {
		{1, 8, 0}, {2, 1, 0}, {4, 0, 5}, {0, 0, 0}, {3, 0, 0}, {5, 0, 0},
	};
	for (const Row& row : rows)
	{
		// A capture for each row keeps one type's message from being taken for another's.
		qv::LogCapture log;
		const EffectTally before = Tally();
		m_effects->MuzzleFlash(Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 90.0f, 0.0f), 1.5f, row.type);
		const EffectTally after = Tally();
		// No frame runs between the two tallies, so nothing can die in between and the difference
		// is just what the call added.
		EXPECT_EQ(after.muzzle - before.muzzle, row.muzzle) << row.type;
		EXPECT_EQ(after.lines - before.lines, row.lines) << row.type;
		if (row.muzzle || row.lines)
			EXPECT_FALSE(log.Contains("No case")) << row.type;
		else
			EXPECT_TRUE(log.Contains("No case for Muzzleflash type: " + std::to_string(row.type) + "\n")) << log.Text();
	}
}

TEST_F(ClientEffectsTest, BeamShowsNothing)
{
	const EffectTally before = Tally();
	// The tally knows only certain particle names; the manager's effect count also catches a beam
	// made from some other particle effect.
	const int effects = g_ParticleMgr.EffectCount();
	m_effects->Beam(Vector(0, 0, 0), Vector(100, 0, 0), 1, 2, 0, 10, 1.0f, 3, 3, 0, 0, 255, 255, 255, 255, 0);
	EXPECT_TRUE(Tally() == before);
	EXPECT_EQ(g_ParticleMgr.EffectCount(), effects);
}

// On the client a push holds effects back (on the server it lets them out); a ricochet is not held.
TEST_F(ClientEffectsTest, PushedSuppressionOrARerunCommandHoldsEffectsBack)
{
	const Vector at(5.0f, 5.0f, 5.0f);
	EXPECT_TRUE(m_effects->CanPredict());
	// Push and Pop change state that outlives this test, so each Push needs its Pop.
	IPredictionSystem::Push();
	EXPECT_FALSE(m_effects->CanPredict());
	// The fine sparks are counted apart because the tally has no field for them.
	const size_t sparks = LiveParticlesNamed("FX_ElectricSpark 2").size();
	const EffectTally pushed = Tally();
	m_effects->Sparks(at);
	EXPECT_TRUE(Tally() == pushed);
	EXPECT_EQ(LiveParticlesNamed("FX_ElectricSpark 2").size(), sparks);
	m_effects->Ricochet(at, at);
	EXPECT_EQ(Tally().sounds, pushed.sounds + 1) << "a ricochet shows while pushed";
	IPredictionSystem::Pop();
	m_effects->Sparks(at);
	EXPECT_GT(LiveParticlesNamed("FX_ElectricSpark 2").size(), sparks);

	// The push has been popped by now, so from here on the suppress flag alone holds the effects
	// back.
	m_effects->SetSuppressEvent(true);
	EXPECT_FALSE(m_effects->CanPredict());
	const size_t popped = LiveParticlesNamed("FX_ElectricSpark 2").size();
	m_effects->Sparks(at);
	EXPECT_EQ(LiveParticlesNamed("FX_ElectricSpark 2").size(), popped);
	const EffectTally suppressed = Tally();
	m_effects->MuzzleFlash(at, QAngle(0, 0, 0), 1.0f, 1);
	m_effects->Dust(at, at, 20.0f, 1.0f);
	EXPECT_TRUE(Tally() == suppressed);
	m_effects->Ricochet(at, at);
	EXPECT_EQ(Tally().sounds, suppressed.sounds + 1) << "and while the event is suppressed";
	m_effects->SetSuppressEvent(false);
}

TEST_F(ClientEffectsTest, SuppressTempEntRules)
{
	struct Row
	{
		bool pushed;
		bool suppressEvent;
		int recipients;
		bool suppressed;
	};
	// One reason is enough to suppress: a push, the suppress flag or a filter without recipients.
	// Only the first row has none of them.
	const Row rows[] = {
		{false, false, 1, false}, {false, false, 0, true}, {true, false, 1, true},
		{false, true, 1, true},	  {true, true, 0, true},
	};
	for (const Row& row : rows)
	{
		if (row.pushed)
			IPredictionSystem::Push();
		m_effects->SetSuppressEvent(row.suppressEvent);
		// The rule is asked directly with the test's own filter, so the answer does not depend on
		// where the player stands.
		EXPECT_EQ(m_effects->SuppressTempEnt(EmptyFilter(row.recipients)), row.suppressed)
			<< row.pushed << row.suppressEvent << row.recipients;
		// Each row undoes its own changes before the next one starts; otherwise a later row could
		// pass for an earlier row's reason.
		m_effects->SetSuppressEvent(false);
		if (row.pushed)
			IPredictionSystem::Pop();
	}
}

TEST(ClientEffectsNoLevelTest, WithoutALocalPlayerNothingShows)
{
	ClientTestHost();
	ASSERT_EQ(C_BasePlayer::GetLocalPlayer(), nullptr) << "no level runs";
	IEffects* effects = ClientEffects();
	ASSERT_NE(effects, nullptr);
	const Vector at(1.0f, 1.0f, 1.0f);
	qv::LogCapture log;
	const EffectTally before = Tally();
	effects->Sparks(at);
	effects->Smoke(at, 0, 10.0f, 1.0f);
	effects->Dust(at, at, 20.0f, 1.0f);
	effects->MuzzleFlash(at, QAngle(0, 0, 0), 1.0f, 1);
	// Type 9 has no effect, yet its message must not appear either: the check for recipients comes
	// before the choice by type.
	effects->MuzzleFlash(at, QAngle(0, 0, 0), 1.0f, 9);
	EXPECT_TRUE(Tally() == before);
	EXPECT_FALSE(log.Contains("No case"));
	EXPECT_FALSE(effects->IsServer());
}
// The client's decal groups come from the same script and resolve to the engine's indices.
TEST_F(ClientEffectsTest, DecalGroupsResolveOnTheClient)
{
	ASSERT_NE(g_pDecalEmitterSystem, nullptr);
	const int scorch = g_pDecalEmitterSystem->GetDecalIndexForGroup("scorch");
	// Index 0 counts as a real decal; a group that yields none answers -1.
	EXPECT_GE(scorch, 0);
	EXPECT_EQ(g_pDecalEmitterSystem->GetDecalIndexForGroup("Impact.Glass"), -1);
	EXPECT_STREQ(g_pDecalEmitterSystem->TranslateGroupForMaterial("impact.concrete", 'W'), "Impact.Wood");
}
} // namespace
