// Bullet impacts under the host in the office: the burst each material
// character raises on the east wall, what switches chips off, the impact trace
// with its decal, the sound, and values from the network outside the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_explosion.h"
#include "client/effects/fx_impact.h"
#include "client/effects/particles_test_util.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/host/host_client_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/effects/effect_data.h"

// Defined elsewhere and shared by the whole program, so a test that changes it has to put it back.
extern ConVar r_drawflecks;

namespace
{
// The office's east wall faces -x at x = 496.
const Vector kStart(0, 0, 64);
const Vector kHit(496, 0, 64);
const Vector kWallNormal(-1, 0, 0);

// A new level for each test, with no particles left from the start of the level or from an earlier
// test. If the level does not start, the fatal check in SetUp keeps the test body from running,
// though TearDown still runs.
class ImpactTest : public ::testing::Test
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
		// The particles go while the level they were raised in still exists.
		ClearParticles();
		m_level.reset();
	}
	// A hit on the wall filled in by hand, so the effects can be tested without tracing. The shot
	// runs along +x, which is why the callers pass Vector(1, 0, 0) as its direction. Entity 0 is
	// the world.
	static TraceResult WallTrace(unsigned short surfaceFlags = 0)
	{
		TraceResult trace;
		trace.startpos = kStart;
		trace.endpos = kHit;
		// Anything below 1 counts as a hit; the sound test uses 1 for a miss.
		trace.fraction = 0.5f;
		trace.plane.normal = kWallNormal;
		trace.surface.flags = surfaceFlags;
		trace.m_pEnt = ClientEntityList().GetBaseEntity(0);
		return trace;
	}
	// Counts the dust that goes to the shared emitter rather than to an emitter of the burst's
	// own.
	static size_t Shared() { return LiveParticlesNamed("Simple Particle Singleton").size(); }

	std::unique_ptr<ClientLevel> m_level;
};

TEST_F(ImpactTest, EachMaterialCharacterRaisesItsBurst)
{
	struct Row
	{
		int material;
		const char* emitter; // null: nothing anywhere
		const char* look;	 // a material every particle of the emitter... or at least one has
		// Both bounds are inclusive, because the number of flecks or sparks is drawn at random;
		// equal bounds ask for an exact count.
		size_t least, most;
		size_t sharedDust;
	};
	// The last three rows are not material letters at all. 1000 is beyond a byte and -67 is 'C'
	// negated, so an implementation that truncated the value or dropped its sign could raise a
	// burst here.
	const Row rows[] = {
		{'C', "FX_DebrisFlecks", "effects/fleck_cement1", 4, 16, 7},
		{'T', "FX_DebrisFlecks", "effects/fleck_cement1", 4, 16, 7},
		{'W', "FX_DebrisFlecks", "effects/fleck_wood1", 4, 16, 7},
		{'D', "dust", "particle/particle_smokegrenade", 12, 12, 0},
		{'N', "dust", "effects/blood", 12, 12, 0},
		{'M', "FX_MetalSpark 1", "effects/spark", 8, 16, 0},
		{'V', "FX_MetalSpark 1", "effects/spark", 8, 16, 0},
		{'P', "FX_ElectricSpark 1", nullptr, 2, 4, 0},
		{'A', "FX_Blood", "effects/blood", 64, 64, 0},
		{'Y', nullptr, nullptr, 0, 0, 0},
		{'X', nullptr, nullptr, 0, 0, 0},
		{0, nullptr, nullptr, 0, 0, 0},
		{1000, nullptr, nullptr, 0, 0, 0},
		{-67, nullptr, nullptr, 0, 0, 0},
	};
	for (const Row& row : rows)
	{
		ClearParticles();
		// The same draws whatever ran before: a burst of few flecks could otherwise take one look only.
		enginerandom->SetSeed(2024);
		PerformImpactEffects(kHit, WallTrace(), Vector(1, 0, 0), row.material, 1);
		// Only a label for failures: 1000 is cut to its low byte and 0 becomes a NUL character.
		const std::string what(1, static_cast<char>(row.material));
		EXPECT_EQ(Shared(), row.sharedDust) << what;
		if (!row.emitter)
		{
			// Stronger than the shared dust check above: no emitter of whatever name may hold a
			// particle.
			EXPECT_EQ(AllLiveParticles(), 0u) << what;
			continue;
		}
		const Found found = EffectParticles(row.emitter);
		EXPECT_GE(found.particles.size(), row.least) << what;
		EXPECT_LE(found.particles.size(), row.most) << what;
		if (row.look)
		{
			EXPECT_GT(CountOf(found, row.look), 0u) << what << " " << row.look;
		}
	}
	// Wood never shows cement, nor cement wood.
	ClearParticles();
	// No seed is needed here, since each fleck must have one of the two wood looks whatever is
	// drawn.
	PerformImpactEffects(kHit, WallTrace(), Vector(1, 0, 0), 'W', 1);
	const Found wood = EffectParticles("FX_DebrisFlecks");
	EXPECT_EQ(CountOf(wood, "effects/fleck_wood1") + CountOf(wood, "effects/fleck_wood2"), wood.particles.size());
}

TEST_F(ImpactTest, SkyLikeSurfacesAndSwitchedOffChipsMakeLess)
{
	// Each flag is tried alone and must be enough to stop the dust as well as the chips.
	for (unsigned short flag : {0x4, 0x80, 0x100, 0x200})
	{
		ClearParticles();
		PerformImpactEffects(kHit, WallTrace(flag), Vector(1, 0, 0), 'C', 1);
		EXPECT_EQ(AllLiveParticles(), 0u) << flag;
	}
	ClearParticles();
	PerformImpactEffects(kHit, WallTrace(0x2), Vector(1, 0, 0), 'C', 1);
	EXPECT_GT(AllLiveParticles(), 0u) << "another flag changes nothing";

	struct Row
	{
		int drawFlecks;
		int flags;
	} noChips[] = {{0, 0}, {1, FLAGS_CUSTIOM_EFFECTS_NOFLECKS}};
	// Two separate ways to lose the chips: the variable at 0 without a flag, and the flag while
	// the variable is still 1.
	for (const Row& row : noChips)
	{
		ClearParticles();
		r_drawflecks.SetValueInt(row.drawFlecks);
		PerformImpactEffects(kHit, WallTrace(), Vector(1, 0, 0), 'W', 1, row.flags);
		// Put back before the checks, so the later tests see chips again.
		r_drawflecks.SetValueInt(1);
		EXPECT_TRUE(LiveParticlesNamed("FX_DebrisFlecks").empty()) << row.drawFlecks << " " << row.flags;
		EXPECT_EQ(Shared(), 7u) << "the dust all the same";
	}
}

TEST_F(ImpactTest, ScaleTwoOnConcreteThrowsMoreFasterTighterChips)
{
	// The draws are not seeded, so the shots are repeated to cover more of the random range; the
	// bounds must hold for each of them.
	for (int shot = 0; shot < 20; ++shot)
	{
		ClearParticles();
		PerformImpactEffects(kHit, WallTrace(), Vector(1, 0, 0), 'C', 2);
		const std::vector<const Particle*> chips = LiveParticlesNamed("FX_DebrisFlecks");
		// Twice the 4 to 16 chips of scale 1.
		ASSERT_GE(chips.size(), 8u);
		ASSERT_LE(chips.size(), 32u);
		for (const Particle* p : chips)
		{
			const FleckParticle* chip = static_cast<const FleckParticle*>(p);
			// Born one unit off the wall, at (495, 0, 64).
			EXPECT_EQ(chip->m_Pos, kHit + kWallNormal);
			// Along -x at 0.8 to 1.2, across by 0.2 at most: spread 0.2.
			const Vector& v = chip->m_vecVelocity;
			// Fatal, because the next two checks divide by v.x.
			ASSERT_LT(v.x, 0.0f);
			EXPECT_LE(std::fabs(v.y / v.x), 0.2f / 0.8f + 1e-4f);
			EXPECT_LE(std::fabs(v.z / v.x), 0.2f / 0.8f + 1e-4f);
			// At most 256 × (3 - size) along the largest direction of 1.2 and two of 0.2.
			EXPECT_LE(v.Length(), 256.0f * (3 - chip->m_uchSize) * std::sqrt(1.2f * 1.2f + 0.08f) + 1e-2f);
		}
	}
}

TEST_F(ImpactTest, TheSurfaceColourIsTheLitBaseColourAndAnUnknownEntityIsWhite)
{
	Vector colour;
	GetColorForSurface(WallTrace(), &colour);
	// The host lights everything at 0.75 and its surfaces are white.
	const float lit = std::pow(0.75f, 1.0f / 2.2f);
	EXPECT_NEAR(colour.x, lit, 1e-4f);
	EXPECT_NEAR(colour.z, lit, 1e-4f);

	TraceResult nobody = WallTrace();
	nobody.m_pEnt = nullptr;
	qv::LogCapture log;
	GetColorForSurface(nobody, &colour);
	EXPECT_EQ(colour, Vector(255, 255, 255));
	// Copied before the impact below, so a message logged by that impact is not counted.
	const std::string text = log.Text();
	const std::string message = "Couldn't find surface in GetColorForSurface()\n";
	// Must be fatal: with no match, npos + 1 wraps to 0, and the search for a second message would
	// pass for the wrong reason.
	ASSERT_NE(text.find(message), std::string::npos);
	EXPECT_EQ(text.find(message, text.find(message) + 1), std::string::npos) << "once";

	// Chips off an unknown entity are white whatever their weight.
	PerformImpactEffects(kHit, nobody, Vector(1, 0, 0), 'C', 1);
	for (const Particle* p : LiveParticlesNamed("FX_DebrisFlecks"))
		EXPECT_EQ(static_cast<const FleckParticle*>(p)->m_uchColor[0], 255);
}

TEST_F(ImpactTest, TheFirstCloudOfADustImpactStaysWhereItIsBorn)
{
	FX_DustImpact(kHit, WallTrace(), 1);
	const std::vector<const Particle*> dust = LiveParticlesNamed("dust");
	ASSERT_EQ(dust.size(), 12u);
	// Counts exact zeros: a particle given even a small velocity is not still.
	size_t still = 0;
	for (const Particle* p : dust)
		still += static_cast<const SimpleParticle*>(p)->m_vecVelocity == Vector(0, 0, 0);
	EXPECT_EQ(still, 2u) << "the first cloud and the first speck";
	// The emitter's damping keeps a slow cloud moving at 32 along its way and a still one still.
	g_ParticleMgr.Simulate(0.05f);
	g_ParticleMgr.Simulate(0.05f);
	// Fetched again after the two steps instead of going through the pointers taken before them.
	for (const Particle* p : LiveParticlesNamed("dust"))
	{
		const float speed = static_cast<const SimpleParticle*>(p)->m_vecVelocity.Length();
		EXPECT_TRUE(speed == 0.0f || speed >= 32.0f - 1e-3f) << speed;
	}
}

TEST_F(ImpactTest, TheImpactTracePlacesTheDecalAndAnswersWhetherItHit)
{
	CHostClientRenderServices& render = ClientTestHost().ClientRender();
	// Emptied so that the count of one below belongs to this shot alone.
	render.effects.shots.clear();
	C_BaseEntity* world = ClientEntityList().GetBaseEntity(0);
	ASSERT_NE(world, nullptr);
	TraceResult trace;
	// The shot ends exactly on the wall's plane and must still count as a hit.
	EXPECT_TRUE(Impact(kHit, kStart, 'C', 2, 0, world, trace));
	EXPECT_NEAR(trace.endpos.x, 496.0f, 0.1f);
	ASSERT_EQ(render.effects.shots.size(), 1u) << "the decal";
	EXPECT_NEAR(render.effects.shots[0].position.x, 496.0f, 1e-3f);

	// No decal: the trace alone.
	render.effects.shots.clear();
	EXPECT_TRUE(Impact(kHit, kStart, 'C', 2, 0, world, trace, IMPACT_NODECAL));
	EXPECT_TRUE(render.effects.shots.empty());

	// A shot stopping short of every surface hits nothing.
	EXPECT_FALSE(Impact(Vector(100, 0, 64), kStart, 'C', 2, 0, world, trace));
	EXPECT_FALSE(Impact(Vector(100, 0, 64), kStart, 'C', 2, 0, world, trace, IMPACT_REPORT_RAGDOLL_IMPACTS));
	EXPECT_GE(trace.fraction, 1.0f);

	// Without an entity the name follows from the material character.
	EXPECT_STREQ(ImpactDecalName(nullptr, 'W', 2), "Impact.Wood");
	EXPECT_STREQ(ImpactDecalName(nullptr, 'C', 2), "Impact.Concrete");
}

// Kept at file level because Route has no object to store its calls in. The sound name is copied
// into a string, so it need not outlive the call.
std::vector<std::pair<std::string, Vector>> g_routed;
void Route(const char* sound, const Vector& at) { g_routed.emplace_back(sound, at); }

TEST_F(ImpactTest, TheImpactSoundIsTheSurfacesAndMayBeRouted)
{
	ASSERT_NE(g_SurfaceProps, nullptr);
	const int concrete = g_SurfaceProps->GetSurfaceIndex("concrete");
	const int wood = g_SurfaceProps->GetSurfaceIndex("wood");
	ASSERT_GE(concrete, 0);
	g_routed.clear();
	SetImpactSoundRoute(Route);
	TraceResult trace = WallTrace();
	trace.surface.surfaceProps = static_cast<int16_t>(concrete);
	// The trace and the arguments disagree on purpose, concrete at kHit against wood at (1, 2, 3),
	// so the record shows which of them was used.
	PlayImpactSound(nullptr, trace, Vector(1, 2, 3), wood);
	TraceResult missed;
	missed.fraction = 1.0f;
	PlayImpactSound(nullptr, missed, Vector(1, 2, 3), wood);
	PlayImpactSound(nullptr, missed, Vector(1, 2, 3), 0); // the default surface has no bullet sound
	// Taken away before the fatal check below, which would otherwise leave the route in place for
	// later tests when it fails. Three calls were made, but the last has no sound to route.
	SetImpactSoundRoute(nullptr);
	ASSERT_EQ(g_routed.size(), 2u);
	EXPECT_EQ(g_routed[0], std::make_pair(std::string("Concrete.BulletImpact"), kHit)) << "the trace's surface";
	EXPECT_EQ(g_routed[1], std::make_pair(std::string("Wood.BulletImpact"), Vector(1, 2, 3))) << "a miss: the given one";

	// Compared with the count before the call, since earlier sounds may already be in the list.
	const size_t plays = ClientTestHost().ClientEngineSound().m_plays.size();
	PlayImpactSound(nullptr, trace, kHit, wood);
	EXPECT_EQ(ClientTestHost().ClientEngineSound().m_plays.size(), plays + 1) << "played when not routed";
}

TEST_F(ImpactTest, NetworkValuesOutsideTheTablesFallBackOrMakeNothing)
{
	const int fallback = SurfaceMaterialCharacter(0);
	// The ends of the 16-bit range, -1, and the count itself, which is the first index past the
	// table.
	for (int prop : {-1, -32768, 32767, g_SurfaceProps->SurfacePropCount()})
		EXPECT_EQ(SurfaceMaterialCharacter(prop), fallback) << prop;
	EXPECT_EQ(SurfaceMaterialCharacter(g_SurfaceProps->GetSurfaceIndex("wood")), 'W');

	CEffectData data;
	data.m_vOrigin = kHit;
	data.m_vStart = kStart;
	data.m_nSurfaceProp = 32767;
	data.m_nEntIndex = 4095;
	data.m_nHitBox = -5;
	Vector origin, start, direction;
	short prop = 0;
	int material = 0, damage = 0, hitbox = 0;
	// The null result says there is no such entity, yet the material and direction are filled in
	// all the same. The direction is (496, 0, 0) made unit length.
	EXPECT_EQ(ParseImpactData(data, &origin, &start, &direction, prop, material, damage, hitbox), nullptr);
	EXPECT_EQ(material, fallback);
	EXPECT_EQ(direction, Vector(1, 0, 0));
	// The whole impact of such a record does nothing and does not fail.
	DispatchEffectToCallback("Impact", data);
	// Now the entity exists, so the bad surface and hit box go on past the entity lookup.
	data.m_nEntIndex = 0;
	DispatchEffectToCallback("Impact", data);
}
} // namespace
