// Splashes, ripples and explosions under the host on the impacts demo's world:
// a floor with a wall, a pool a hand deep, a tank 300 deep and a water column
// higher than an explosion reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/clientsideeffects.h"
#include "client/effects/fx_explosion_effects.h"
#include "client/effects/fx_line.h"
#include "client/effects/fx_water.h"
#include "client/effects/particles_test_util.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/effects/effect_data.h"

// Declared outside the unnamed namespace, or it would name a different variable from the one
// fx_water.cpp defines.
extern ConVar cl_show_splashes;

namespace
{
const Vector kPool(300, -500, 32);		 // the pool's surface
const Vector kTank(-500, -500, 0);		 // the tank's floor; its surface is at 300
const Vector kColumn(-500, 500, 100);	 // inside water reaching 1000 up
const Vector kOpen(-200, 0, 128);		 // nothing within 100 on any side
const Vector kOnFloor(-200, 0, 16);	 // the floor 16 below

// Every test gets a freshly started level. The particles and the effects list are reached through
// globals, so they are emptied before and after each test to keep one test's leftovers out of the
// next one's counts.
class WaterTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level = std::make_unique<ClientLevel>("impacts_demo");
		ASSERT_TRUE(m_level->Started());
		ClearParticles();
		List().Flush();
	}
	void TearDown() override
	{
		// Particles and effects go first, while the level they were made in still exists.
		ClearParticles();
		List().Flush();
		m_level.reset();
	}
	// The global is cast to the concrete list to reach its count and its entries.
	CEffectsList& List() { return *static_cast<CEffectsList*>(g_pEffectsList); }
	// Names of the sounds the host has recorded so far, oldest first. The fixture does not empty
	// that record, so tests take its size beforehand and compare against it.
	std::vector<std::string> Waves() const
	{
		std::vector<std::string> waves;
		for (const auto& play : ClientTestHost().ClientEngineSound().m_plays)
			waves.push_back(play.wave);
		return waves;
	}
	std::unique_ptr<ClientLevel> m_level;
};

// Runs both effect names with the slime bit clear and set, which covers each path from the
// callbacks to the two splash functions.
TEST_F(WaterTest, SplashesShowNothingWhenSwitchedOff)
{
	CEffectData data;
	data.m_vOrigin = kPool;
	data.m_flScale = 16.0f;
	for (const char* name : {"watersplash", "gunshotsplash"})
		for (int flags : {0, 1})
		{
			data.m_fFlags = flags;
			const size_t sounds = Waves().size();
			cl_show_splashes.SetValueInt(0);
			DispatchEffectToCallback(name, data);
			// Switched back on before the checks, so the second dispatch and later tests find
			// splashes enabled.
			cl_show_splashes.SetValueInt(1);
			EXPECT_EQ(AllLiveParticles(), 0u) << name << flags;
			EXPECT_EQ(List().Count(), 0) << name << flags;
			EXPECT_EQ(Waves().size(), sounds) << name << flags;

			// The same record must now show something, which proves that the switch alone caused
			// the silence above.
			DispatchEffectToCallback(name, data);
			EXPECT_GT(AllLiveParticles(), 0u) << name << flags;
			EXPECT_EQ(Waves().size(), sounds + 1) << name << flags;
			EXPECT_EQ(Waves().back(), "qvsfx/physics/water_splash1.wav");
			ClearParticles();
			List().Flush();
		}
}

// Each row gives the k expected from scale / 8 and the recipe's limit: water at 64 would be 8 and
// is cut to 4, slime at 16 would be 2 and is cut to 1, slime at 4 stays at 0.5.
TEST_F(WaterTest, TheSplashSizeFollowsItsCappedScale)
{
	struct Row
	{
		bool slime;
		float scale;
		float k;
		size_t streaks;
	} rows[] = {{false, 64.0f, 4.0f, 16}, {false, 8.0f, 1.0f, 16}, {true, 16.0f, 1.0f, 24}, {true, 4.0f, 0.5f, 24}};
	for (const Row& row : rows)
	{
		ClearParticles();
		List().Flush();
		if (row.slime)
			FX_GunshotSlimeSplash(kPool, Vector(0, 0, 1), row.scale);
		else
			FX_GunshotSplash(kPool, Vector(0, 0, 1), row.scale);
		const std::vector<const Particle*> droplets = LiveParticlesNamed("splish");
		ASSERT_EQ(droplets.size(), 8u);
		int largest = 0;
		for (const Particle* p : droplets)
			largest = std::max<int>(largest, static_cast<const SimpleParticle*>(p)->m_uchStartSize);
		// The largest is the last droplet, whose start size is k × 24: 96, 24, 24 and 12 for the
		// rows in turn.
		EXPECT_EQ(largest, static_cast<int>(row.k * 24.0f)) << row.scale;
		const std::vector<const Particle*> spray = LiveParticlesNamed("splash");
		EXPECT_EQ(spray.size(), row.streaks);
		// The streaks' spread times k: 32, 8, 16 and 8 for the rows. Nothing has been simulated
		// yet, so the particles are still at their starting points, exactly at the pool's height.
		const float reach = (row.slime ? 16.0f : 8.0f) * row.k;
		for (const Particle* p : spray)
		{
			EXPECT_LE(std::fabs(p->m_Pos.x - kPool.x), reach + 1e-3f) << row.scale;
			EXPECT_EQ(p->m_Pos.z, kPool.z);
		}
		EXPECT_EQ(List().Count(), row.slime ? 0 : 1) << "a ripple on water, none on slime";
	}
}

// The droplets have size 2 and the line is at 100. The first starts on the line and falls through
// it. The second starts 3 above at rest and has only gravity to pull it down. The third starts
// with its top at 92, already under the line, but rises fast enough to clear it: undamped, one
// step lifts it (500 - 40) × 0.05 = 23. It survives because the test comes after the move.
TEST_F(WaterTest, ADropletGoesTheStepItsTopSinksBelowTheWaterLine)
{
	CSmartPtr<CSplashParticle> splash = CSplashParticle::Create("splish");
	splash->SetWaterLine(100.0f);
	const PMaterialHandle look = splash->GetPMaterial("effects/splash2");
	struct Row
	{
		float z, speed;
		bool stays;
	} rows[] = {{100.0f, -200.0f, false}, {103.0f, 0.0f, true}, {90.0f, 500.0f, true}};
	for (const Row& row : rows)
	{
		SimpleParticle* p = splash->AddSimpleParticle(look, Vector(0, 0, row.z), 2.0f, 2);
		p->m_vecVelocity = Vector(0, 0, row.speed);
	}
	// Two short steps, 0.1 s in all, so that the water line and not old age removes a droplet.
	for (int frame = 0; frame < 2; ++frame)
		g_ParticleMgr.Simulate(0.05f);
	const std::vector<const Particle*> left = LiveParticlesNamed("splish");
	ASSERT_EQ(left.size(), 2u);
	for (const Particle* p : left)
	{
		EXPECT_GT(p->m_Pos.z + 2.0f, 100.0f);
		// Ageing comes after the water line test in the simulation loop, so this shows that
		// survivors get that far.
		EXPECT_GT(static_cast<const SimpleParticle*>(p)->m_flLifetime, 0.0f) << "survivors age";
	}
}

TEST_F(WaterTest, ARippleNeedsWaterJustBelowAndGrowsByItsScale)
{
	FX_WaterRipple(Vector(0, 0, 32), 1.0f, nullptr, 1.5f, 1.0f);
	// The trace ends 64 below its origin, here still 6 above the pool.
	FX_WaterRipple(kPool + Vector(0, 0, 70), 1.0f, nullptr, 1.5f, 1.0f);
	EXPECT_EQ(List().Count(), 0) << "dry floor, and water more than 64 below";

	CEffectData data;
	data.m_vOrigin = kPool;
	// The callback divides by 8, so this is a ripple of scale 1, growing from 16 to 128.
	data.m_flScale = 8.0f;
	DispatchEffectToCallback("waterripple", data);
	ASSERT_EQ(List().Count(), 1);
	// Refers to data inside the listed effect, so it is only good until the list is flushed.
	const FXQuadData& ring = static_cast<CFXQuad*>(List().EffectAt(0))->m_FXData;
	EXPECT_FLOAT_EQ(ring.m_flStartScale, 16.0f);
	EXPECT_FLOAT_EQ(ring.m_flEndScale, 128.0f);
	EXPECT_FLOAT_EQ(ring.m_flDieTime, 1.5f);
	// The ring lies half a unit above the surface the trace hit.
	EXPECT_NEAR(ring.m_vecOrigin.z, kPool.z + 0.5f, 0.1f);
}

// The last row is brighter than 1: the tint is still scaled to a largest channel of 1, while the
// luminosity keeps the excess, 0.11 × 2 = 0.22.
TEST_F(WaterTest, TintAndLuminosityOfALightSample)
{
	struct Row
	{
		Vector colour;
		Vector tint;
		float luminosity;
	} rows[] = {
		{Vector(0, 0, 0), Vector(1, 1, 1), 0.0f}, // black: white, no division by zero
		{Vector(1, 1, 1), Vector(1, 1, 1), 1.0f},
		{Vector(0.5f, 0.25f, 0), Vector(1, 0.5f, 0), 0.3f * 0.5f + 0.59f * 0.25f},
		{Vector(0, 0, 2), Vector(0, 0, 1), 0.22f},
	};
	for (const Row& row : rows)
	{
		Vector tint;
		// Starts at a value no row expects, so an output left unwritten fails the check.
		float luminosity = -1.0f;
		SplitTintAndLuminosity(row.colour, &tint, &luminosity);
		EXPECT_NEAR((tint - row.tint).Length(), 0.0f, 1e-5f) << row.colour.x << " " << row.colour.y;
		EXPECT_NEAR(luminosity, row.luminosity, 1e-5f);
	}
	// Both outputs are optional; this call only has to return without touching them.
	SplitTintAndLuminosity(Vector(1, 1, 1), nullptr, nullptr);
	// The host's light of 0.75 everywhere: a level of 1 (4 × 0.75, at most 1), a white tint.
	Vector tint;
	float level;
	GetSurfaceLighting(kPool, &tint, &level);
	EXPECT_FLOAT_EQ(level, 1.0f);
	EXPECT_NEAR(tint.x, 1.0f, 1e-5f);
}

// In open space the direction falls back to straight up. In the corner the floor and the wall push
// equally, so the expected direction is halfway between up and away from the wall, scaled to
// length 1.
TEST_F(WaterTest, TheBlastPointsAwayFromWhatIsNear)
{
	struct Row
	{
		const char* what;
		Vector origin;
		float force;
		Vector direction;
		float strength;
	} rows[] = {
		{"open space", kOpen, 100.0f, Vector(0, 0, 1), 2.0f},
		{"on the floor", kOnFloor, 32.0f, Vector(0, 0, 1), 1.5f},
		{"in a corner of floor and wall", Vector(496, 0, 16), 32.0f, Vector(-1, 0, 1) * (1.0f / std::sqrt(2.0f)),
		 2.0f},
	};
	for (const Row& row : rows)
	{
		Vector direction;
		float strength = 0.0f;
		ComputeBlastDirection(row.origin, row.force, &direction, &strength);
		EXPECT_NEAR((direction - row.direction).Length(), 0.0f, 0.01f) << row.what;
		EXPECT_NEAR(strength, row.strength, 0.01f) << row.what;
	}
	// A zero direction is left at full scale. One pointing straight against the blast gets the
	// lowest scale, 0.5 here, and the optional value is multiplied by it: 10 becomes 5.
	EXPECT_FLOAT_EQ(DeviationScale(Vector(0, 0, 0), Vector(0, 0, 1), 0.7f), 1.0f);
	float value = 10.0f;
	EXPECT_FLOAT_EQ(DeviationScale(Vector(0, 0, -1), Vector(0, 0, 1), 0.5f, &value), 0.5f);
	EXPECT_FLOAT_EQ(value, 5.0f);
}

// The fire count of 48 is 16 embers plus 32 clouds. Scale 0 and the no-fireball flag both empty
// the fireball yet leave sound and debris, whereas the no-smoke flag takes away the noise spheres
// alone.
TEST_F(WaterTest, AnExplosionsPartsFollowItsScaleAndFlags)
{
	struct Row
	{
		const char* what;
		float scale;
		int flags;
		bool sound;
		size_t smoke, fire; // noise spheres; embers and fire clouds
		bool debris;
	} rows[] = {
		{"everything", 1.0f, 0, true, 44, 48, true},
		{"scale 0: no fireball", 0.0f, 0, true, 0, 0, true},
		{"no smoke in the fireball", 1.0f, EXPLOSION_NO_FIREBALL_SMOKE, true, 0, 48, true},
		{"silent, no debris", 1.0f, EXPLOSION_NO_SOUND | EXPLOSION_NO_DEBRIS, false, 44, 48, false},
		{"no fireball", 1.0f, EXPLOSION_NO_FIREBALL, true, 0, 0, true},
	};
	for (const Row& row : rows)
	{
		ClearParticles();
		const size_t sounds = Waves().size();
		SharedExplosionEffect().Emit(kOpen, 100.0f, row.scale, row.flags);
		const Found ball = EffectParticles("exp_smoke");
		EXPECT_EQ(CountOf(ball, "particle/particle_noisesphere"), row.smoke) << row.what;
		// Whatever in the ball is not a noise sphere counts as fire, so a particle of an
		// unexpected material would show up here.
		EXPECT_EQ(ball.particles.size() - CountOf(ball, "particle/particle_noisesphere"), row.fire) << row.what;
		EXPECT_EQ(Waves().size(), sounds + (row.sound ? 1 : 0)) << row.what;
		if (row.sound)
		{
			EXPECT_EQ(Waves().back(), "qvsfx/weapons/explode3.wav");
		}
		EXPECT_EQ(!LiveParticlesNamed("CreateDebris 1").empty(), row.debris) << row.what;
		EXPECT_EQ(!LiveParticlesNamed("CreateDebris 2").empty(), row.debris) << row.what;
	}

	// The named effect reads origin, magnitude, scale and flags from its record.
	ClearParticles();
	CEffectData data;
	data.m_vOrigin = kOpen;
	data.m_flMagnitude = 100.0f;
	data.m_flScale = 1.0f;
	// With the smoke off, the emitter should hold the 48 fire particles and nothing else, which
	// shows that the flags came through the record.
	data.m_fFlags = EXPLOSION_NO_FIREBALL_SMOKE;
	DispatchEffectToCallback("Explosion", data);
	EXPECT_EQ(LiveParticlesNamed("exp_smoke").size(), 48u);
}

// At a depth of 100 the ordinary explosion sound plays without bubbles; at 200 the underwater one
// plays with 16. In the column no surface is found, so the depth stays at 512 and the surface
// point is the origin itself. Above the pool the depth is 0 and the surface point lies on the
// water below.
TEST_F(WaterTest, UnderWaterTheDepthPicksTheSoundAndTheBubbles)
{
	struct Row
	{
		const char* what;
		Vector origin;
		float depth;
		Vector surface;
		const char* wave;
		size_t bubbles;
	} rows[] = {
		{"100 deep", kTank + Vector(0, 0, 200), 100.0f, kTank + Vector(0, 0, 300), "qvsfx/weapons/explode3.wav", 0},
		{"200 deep", kTank + Vector(0, 0, 100), 200.0f, kTank + Vector(0, 0, 300),
		 "qvsfx/weapons/underwater_explode3.wav", 16},
		{"open water, no surface in reach", kColumn, 512.0f, kColumn, "qvsfx/weapons/underwater_explode3.wav", 16},
		{"above the pool", kPool + Vector(0, 0, 100), 0.0f, kPool, "qvsfx/weapons/explode3.wav", 0},
	};
	for (const Row& row : rows)
	{
		ClearParticles();
		List().Flush();
		const size_t sounds = Waves().size();
		// One shared object serves every row, so its depth and surface point must be read before
		// the next Emit overwrites them.
		C_WaterExplosionEffect& water = SharedWaterExplosionEffect();
		water.Emit(row.origin, 100.0f, 1.0f, 0);
		EXPECT_NEAR(water.m_flWaterDepth, row.depth, 0.5f) << row.what;
		EXPECT_NEAR((water.m_vecSurfacePoint - row.surface).Length(), 0.0f, 0.5f) << row.what;
		// Exactly two sounds, in this order: the splash, then the explosion.
		ASSERT_EQ(Waves().size(), sounds + 2) << row.what;
		EXPECT_EQ(Waves()[sounds], "qvsfx/physics/water_splash1.wav") << row.what;
		EXPECT_EQ(Waves()[sounds + 1], row.wave) << row.what;
		EXPECT_EQ(LiveParticlesNamed("waterexp_bubbles").size(), row.bubbles) << row.what;
		// Twice the eight droplets of a single gunshot splash, though the splash sound is heard
		// once.
		EXPECT_EQ(LiveParticlesNamed("splish").size(), 16u) << row.what;
		EXPECT_EQ(List().Count(), 3) << "the wake and two columns: " << row.what;
	}
}

// The speed a fire cloud has for a scale d, over the part drawn between 400 and 800.
bool CloudSpeedFits(const Particle* p, float d)
{
	// Undoes the factor 8 × d × d to recover the random part of the speed. For d = 0.5 the factor
	// is 2, so speeds from 800 to 1600 fit.
	const float part = static_cast<const SimpleParticle*>(p)->m_vecVelocity.Length() / (8.0f * d * d);
	// A tenth of a percent of slack absorbs rounding at both ends.
	return part >= 400.0f * 0.999f && part <= 800.0f * 1.001f;
}

// The scale of a particle's own direction off the blast's (straight up in open space).
float OwnDeviation(const Particle* p)
{
	// A copy, because NormalizeVector works in place and the particle's speed is still needed.
	Vector dir = static_cast<const SimpleParticle*>(p)->m_vecVelocity;
	NormalizeVector(dir);
	return DeviationScale(dir, Vector(0, 0, 1), 0.7f);
}

TEST_F(WaterTest, AnExplosionsFireCloudsTakeItsLastEmbersScaleAndTheBombsEachTheirOwn)
{
	// Directions and speeds are random, so the check is repeated over several explosions.
	for (int round = 0; round < 4; ++round)
	{
		ClearParticles();
		SharedExplosionEffect().Emit(kOpen, 100.0f, 1.0f, EXPLOSION_NO_FIREBALL_SMOKE);
		const Found ball = EffectParticles("exp_smoke");
		std::vector<float> embers;
		std::vector<const Particle*> clouds;
		for (size_t i = 0; i < ball.particles.size(); ++i)
		{
			// Smoke is switched off, so the material alone tells clouds from the remaining
			// particles, the embers.
			if (ball.materials[i] == "effects/fire_cloud2")
				clouds.push_back(ball.particles[i]);
			else
				embers.push_back(OwnDeviation(ball.particles[i]));
		}
		ASSERT_EQ(embers.size(), 16u);
		ASSERT_EQ(clouds.size(), 32u);
		// One of the embers' scales moves every cloud; each cloud's own direction does not.
		bool oneFitsAll = false;
		// Looks for a single ember whose scale explains the speed of all 32 clouds. It does not
		// ask which ember, as the order of the collected particles is not relied on.
		for (float d : embers)
		{
			bool all = true;
			for (const Particle* cloud : clouds)
				all = all && CloudSpeedFits(cloud, d);
			oneFitsAll = oneFitsAll || all;
		}
		EXPECT_TRUE(oneFitsAll) << round;
		// Some clouds may fit their own direction by chance, since the speed range spans a factor
		// of two; only all 32 fitting would mean that each had used its own.
		int ownFits = 0;
		for (const Particle* cloud : clouds)
			ownFits += CloudSpeedFits(cloud, OwnDeviation(cloud));
		EXPECT_LT(ownFits, 32) << round;
	}

	// The bomb's clouds: each by its own direction.
	for (int round = 0; round < 4; ++round)
	{
		ClearParticles();
		// Only the origin is set; the bomb's effect is expected to work with the record's other
		// fields at their defaults.
		CEffectData data;
		data.m_vOrigin = kOpen;
		DispatchEffectToCallback("HelicopterMegaBomb", data);
		const Found ball = EffectParticles("exp_smoke");
		ASSERT_EQ(ball.particles.size(), 32u);
		for (const Particle* cloud : ball.particles)
			EXPECT_TRUE(CloudSpeedFits(cloud, OwnDeviation(cloud))) << round;
	}
}

// Its whole ball is the 32 clouds: no embers, no smoke, no debris, and the record of sounds does
// not grow.
TEST_F(WaterTest, TheMegaBombIsASilentBallOfFireClouds)
{
	const size_t sounds = Waves().size();
	CEffectData data;
	data.m_vOrigin = kOpen;
	DispatchEffectToCallback("HelicopterMegaBomb", data);
	const Found ball = EffectParticles("exp_smoke");
	EXPECT_EQ(ball.particles.size(), 32u);
	EXPECT_EQ(CountOf(ball, "effects/fire_cloud2"), 32u);
	EXPECT_EQ(Waves().size(), sounds);
	EXPECT_TRUE(LiveParticlesNamed("CreateDebris 1").empty());
}
} // namespace

// A player standing in a tank deep enough to cover his eyes sees specks drift past, each
// faint as it comes, full at the middle of its life and faint again as it goes.
TEST(UnderWaterSpecks, TheLocalPlayerUnderWaterSeesSpecksThatFadeInAndOutAgain)
{
	// The result is not used; the call makes sure the host is there before its file system gets
	// another search path.
	ClientTestHost();
	// Added before the level is created, so that the test's own game folder is already searched
	// when the level is loaded by name.
	HostFileSystem().AddSearchPath((qv::SourceDir() + "/client/effects/testdata/game").c_str(), "GAME", true);
	ClientLevel level("tests/underwater");
	ASSERT_TRUE(level.Started());
	// Gives the player time to be placed in the water and the emitter time to release some specks.
	ClientTestHost().RunTicks(20);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	// Level 3 means that the eyes are under water, the condition this test depends on.
	ASSERT_EQ(player->GetWaterLevel(), 3);
	CSimpleEmitter* specks = player->GetUnderWaterEmitter();
	ASSERT_NE(specks, nullptr);
	EXPECT_GT(specks->GetBinding().GetNumActiveParticles(), 0);

	// A loose particle that belongs to no emitter, which is enough because UpdateAlpha only reads
	// its age, die time and start alpha.
	SimpleParticle speck{};
	speck.m_uchStartAlpha = 255;
	speck.m_uchEndAlpha = 0;
	speck.m_flDieTime = 2.0f;
	// Follows sin(pi × age / 2) for a life of 2 s: an age of 0.5 is a quarter of the way, sin 45°
	// = 0.7071, and 1.5 mirrors it on the way out.
	const struct
	{
		float age, alpha;
	} rows[] = {{0.0f, 0.0f}, {0.5f, 0.7071f}, {1.0f, 1.0f}, {1.5f, 0.7071f}};
	for (const auto& row : rows)
	{
		speck.m_flLifetime = row.age;
		EXPECT_NEAR(specks->UpdateAlpha(&speck), row.alpha, 1e-3f) << row.age;
	}
}
