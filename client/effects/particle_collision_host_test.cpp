// Particles that bounce off the planes found around them, debris that settles,
// and smoke lit by nearby lights, in a level with a floor and four walls.
#include <gtest/gtest.h>

#include <cmath>

#include "brodel1/math/collision.h"
#include "client/effects/particle_collision.h"
#include "client/effects/particles_3d.h"
#include "client/effects/particles_litsmoke.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_client_services.h"
#include "platform/host/qvhost.h"

namespace
{
// Every test gets a level of its own, started before its body and released after it.
class ParticleCollisionTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level.reset(new ClientLevel("office1")); // floor top at z 0, walls at +-496
		// A fatal failure in SetUp makes gtest skip the test body, so no test runs in a level that
		// did not start.
		ASSERT_TRUE(m_level->Started());
	}
	void TearDown() override { m_level.reset(); }
	std::unique_ptr<ClientLevel> m_level;
};

Plane MakePlane(const Vector& normal, float dist)
{
	Plane plane;
	plane.normal = normal;
	plane.dist = dist;
	return plane;
}

bool HasPlane(const CBaseSimpleCollision& collision, const Vector& normal, float dist)
{
	// The normal must match exactly, but the distance may be off by just under 0.01, as a traced
	// plane's distance can carry rounding.
	for (int i = 0; i < collision.ActivePlaneCount(); ++i)
		if (collision.ActivePlane(i).normal == normal && std::fabs(collision.ActivePlane(i).dist - dist) < 0.01f)
			return true;
	return false;
}
} // namespace

TEST_F(ParticleCollisionTest, ParticlesRestOnOrBounceOffTheFloorByTheirSpeed)
{
	struct Case
	{
		float fallSpeed;
		bool bounces;
	};
	// 48 is the last speed that rests, because the limit in MoveParticle includes it; 60 is
	// clearly beyond it.
	const Case cases[] = {{40.0f, false}, {48.0f, false}, {60.0f, true}, {300.0f, true}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.fallSpeed);
		CParticleCollision collision;
		// The probes travel at 200, the mean of 100 and 300. The gravity given here bends the
		// probes and is taken away again before the particle moves.
		collision.Setup(Vector(0, 0, 8), nullptr, 0.0f, 100.0f, 300.0f, 800.0f, 0.5f);
		ASSERT_TRUE(HasPlane(collision, Vector(0, 0, 1), 0.0f)) << "the probe down finds the floor";
		collision.SetGravity(0.0f); // the speed at impact is the one given
		// One unit above the floor, even the slowest case falls 4 units in the 0.1 step and so
		// reaches it.
		Vector position(0, 0, 1), velocity(10, 0, -c.fallSpeed);
		float roll = 100.0f;
		TraceResult trace;
		const bool bounced = collision.MoveParticle(position, velocity, &roll, 0.1f, &trace);
		EXPECT_EQ(bounced, c.bounces);
		EXPECT_GE(position.z, 0.0f) << "never below the floor";
		if (c.bounces)
		{
			// Reflected and damped by 0.5 +- 0.1.
			EXPECT_GE(velocity.z, 0.4f * c.fallSpeed - 1e-3f);
			EXPECT_LE(velocity.z, 0.6f * c.fallSpeed + 1e-3f);
			// The sideways speed is damped by the same factor as the vertical one, so 10 ends
			// between 4 and 6 and keeps its sign.
			EXPECT_GT(velocity.x, 0.0f);
			// An exact value can be expected because the random damping does not touch the roll:
			// 100 times -0.25.
			EXPECT_FLOAT_EQ(roll, -25.0f);
		}
		else
		{
			EXPECT_EQ(velocity, Vector(0, 0, 0));
			EXPECT_EQ(roll, 0.0f);
		}
	}
}

TEST_F(ParticleCollisionTest, PlanesAreKeptOnceAndAtMostSix)
{
	CBaseSimpleCollision collision;
	collision.ConsiderPlane(MakePlane(Vector(1, 0, 0), 496.0f));
	// The same plane again, which must not take a second place.
	collision.ConsiderPlane(MakePlane(Vector(1, 0, 0), 496.0f));
	EXPECT_EQ(collision.ActivePlaneCount(), 1);
	// Distances 0 to 4 fill the five places left beside the wall plane, so 5 is the first to be
	// turned away.
	for (int i = 0; i < 10; ++i)
		collision.ConsiderPlane(MakePlane(Vector(0, 0, 1), static_cast<float>(i)));
	EXPECT_EQ(collision.ActivePlaneCount(), CBaseSimpleCollision::kMaxPlanes);
	EXPECT_FALSE(HasPlane(collision, Vector(0, 0, 1), 5.0f)) << "the seventh distinct plane is ignored";

	// Probing twice from the same place finds the same planes once.
	CParticleCollision probed;
	// The qualified name picks the base Setup, which keeps the planes of an earlier call. The
	// second probing therefore has to recognise its hits as duplicates.
	probed.CBaseSimpleCollision::Setup(Vector(0, 0, 8), 300.0f, 800.0f);
	const int once = probed.ActivePlaneCount();
	probed.CBaseSimpleCollision::Setup(Vector(0, 0, 8), 300.0f, 800.0f);
	EXPECT_EQ(probed.ActivePlaneCount(), once);
	// Without this, probes that found nothing at all would pass the comparison above with 0 on
	// both sides.
	EXPECT_GE(once, 1);
}

TEST_F(ParticleCollisionTest, WithoutPlanesAParticleFallsThroughUntraced)
{
	CParticleCollision collision; // no Setup: no planes
	Vector position(0, 0, 1), velocity(0, 0, -100);
	TraceResult trace;
	EXPECT_FALSE(collision.MoveParticle(position, velocity, nullptr, 0.1f, &trace));
	EXPECT_NEAR(velocity.z, -180.0f, 1e-3f); // gravity 800 for 0.1 s
	// The new speed is used for the whole step: 1 - 180 × 0.1 = -17, straight through the floor at
	// 0.
	EXPECT_NEAR(position.z, -17.0f, 1e-3f);
	// A particle at rest stays at rest: gravity does not start it.
	Vector still(0, 0, 0);
	// The velocity is zero on entry, so the move returns before gravity is added.
	EXPECT_FALSE(collision.MoveParticle(position, still, nullptr, 0.1f, &trace));
	EXPECT_EQ(still, Vector(0, 0, 0));
}

TEST_F(ParticleCollisionTest, CoarseTracesAnswerFromThePlanesAlone)
{
	CBaseSimpleCollision collision;
	// The plane is handed in directly, without a probe, so the answer rests on this one entry.
	collision.ConsiderPlane(MakePlane(Vector(0, 0, 1), 0.0f));
	TraceResult trace;
	collision.TraceLine(Vector(0, 0, 10), Vector(0, 0, -10), &trace, true);
	// The crossing lies halfway, and the reported fraction is 0.01 less than that.
	EXPECT_NEAR(trace.fraction, 0.49f, 1e-4f);
	EXPECT_EQ(trace.plane.normal, Vector(0, 0, 1));
	// Moving along the plane's front side crosses nothing.
	collision.TraceLine(Vector(0, 0, 10), Vector(50, 0, 5), &trace, true);
	// Both ends are in front of the plane, at 10 and 5 units, so the cleared trace comes back.
	EXPECT_EQ(trace.fraction, 1.0f);
}

TEST_F(ParticleCollisionTest, DebrisThatStopsSpinningLiesFlat)
{
	struct Case
	{
		Vector angles, settled;
	};
	// The last row traces as 0 / 2 + 46 = 46 for the pitch and 40 / 2 = 20 for the yaw, with the
	// roll unchanged; 460 wraps to 100 and then settles like the first row.
	const Case cases[] = {
		{Vector(100, 0, 0), Vector(96, 0, 0)},    // pitch / 2 + 46
		{Vector(90.2f, 0, 0), Vector(90.2f, 0, 0)}, // within half a degree of on edge: kept
		{Vector(200, 0, 0), Vector(235, 0, 0)},   // pitch / 2 + 135
		{Vector(460, 0, 0), Vector(96, 0, 0)},    // wrapped into 0..360 first
		{Vector(0, 30, 40), Vector(46, 20, 40)},  // a turned yaw becomes half the roll
	};
	for (const Case& c : cases)
	{
		Vector angles = c.angles;
		SettleParticleAngles(angles);
		for (int i = 0; i < 3; ++i)
			EXPECT_NEAR(angles[i], c.settled[i], 0.02f) << c.angles.x << " " << c.angles.y << " axis " << i;
	}

	// A 3D emitter settles a particle whose spin is 0, and builds its quads in world space.
	CSmartPtr<CSimple3DEmitter> emitter = CSimple3DEmitter::Create("ParticleCollisionTest");
	EXPECT_FALSE(emitter->GetBinding().HasFlag(EFFECT_DRAW_IN_VIEW_SPACE));
	emitter->m_ParticleCollision.Setup(Vector(0, 0, 40), nullptr, 0.0f, 100.0f, 100.0f, 800.0f, 0.5f);
	Particle3D* p = emitter->AddParticle3D(emitter->GetPMaterial("effects/fleck_glass1"), Vector(0, 0, 40));
	ASSERT_NE(p, nullptr);
	// The pitch of the first case above, so the emitter must arrive at the same 96.
	p->m_vAngles = Vector(100, 0, 0);
	p->m_vecVelocity = Vector(0, 0, 1);
	p->m_flLifeRemaining = 5.0f;
	emitter->GetBinding().SimulateParticles(0.05f);
	EXPECT_NEAR(p->m_vAngles.x, 96.0f, 0.02f);
	// The simulated 0.05 is taken off the 5 units of life.
	EXPECT_NEAR(p->m_flLifeRemaining, 4.95f, 1e-4f);
}

TEST_F(ParticleCollisionTest, LitSmokeTakesTheColourOfNearbyLights)
{
	ParticleLight light;
	light.m_vPos = Vector(0, 0, 50);
	light.m_vColor = Vector(1.0f, 0.5f, 0.0f);
	light.m_flIntensity = 100.0f;
	Vector colour(0, 0, 0);
	AddParticleLight(light, Vector(0, 0, 50), colour);
	// The light and the point coincide, where dividing by the squared distance has no answer, so a
	// fixed factor is expected.
	EXPECT_EQ(colour, Vector(1000.0f, 500.0f, 0.0f)) << "at the light itself: its colour x 1000";
	// Cleared before each call, because AddParticleLight adds to the colour it is given.
	colour = Vector(0, 0, 0);
	AddParticleLight(light, Vector(0, 0, 40), colour);
	EXPECT_NEAR(colour.x, 1.0f, 1e-5f); // 100 / 10^2
	light.m_flIntensity = 0.0f;
	colour = Vector(0, 0, 0);
	AddParticleLight(light, Vector(0, 0, 50), colour);
	EXPECT_EQ(colour, Vector(0, 0, 0)) << "a light of intensity 0 adds nothing";

	// The second light counts on the processor only when the material does not light in its shader.
	CLitSmokeEmitter smoke("ParticleCollisionTest smoke");
	smoke.Init("particle/SmokeStack", Vector(0, 0, 0));
	EXPECT_TRUE(smoke.m_bInitted);
	// One light is red and the other blue, so each shows in a channel of its own. Both are 10
	// units from the lit point with intensity 100, which adds 100 / 10² = 1 to the base of 0.1.
	smoke.SetLight(Vector(0, 0, 10), Vector(1, 0, 0), 100.0f);
	smoke.SetDirectionalLight(Vector(0, 0, -10), Vector(0, 0, 1), 100.0f);
	const Vector lit = smoke.LitColour(Vector(0, 0, 0), Vector(0.1f, 0.1f, 0.1f));
	EXPECT_NEAR(lit.x, 1.1f, 1e-5f);
	EXPECT_NEAR(lit.z, smoke.m_Light.m_bUsingPixelShader ? 0.1f : 1.1f, 1e-5f);
	VMatrix identity;
	identity.Identity();
	// Starting the render hands the directional light over to the particle manager, where the two
	// checks below look for it.
	smoke.StartRender(identity);
	EXPECT_EQ(g_ParticleMgr.m_vDirectionalLightPos, Vector(0, 0, -10));
	EXPECT_FLOAT_EQ(g_ParticleMgr.m_flDirectionalLightIntensity, 100.0f);
}

TEST_F(ParticleCollisionTest, TheHostLightsAPointFromTheMapsLights)
{
	CHostEngineClient& host = ClientTestHost().EngineClient();
	// The lights are set on the host object but read through the engine pointer, so both must be
	// the same object for the test to mean anything.
	ASSERT_EQ(static_cast<IEngineClient*>(&host), engine);
	// Read from the host instead of assumed, so the expectations hold for whatever ambient level
	// it has.
	const float ambient = host.m_light;
	host.m_pointLights = {{Vector(0, 0, 164), Vector(1.0f, 0.5f, 0.0f)}};
	float lit[3];
	Vector samples[6];
	engine->LightingAtPoint(Vector(0, 0, 64), nullptr, false, lit, samples);
	EXPECT_NEAR(lit[0], ambient + 1.0f, 1e-5f) << "100 units below a light: its full colour over the ambient";
	EXPECT_NEAR(lit[1], ambient + 0.5f, 1e-5f);
	EXPECT_NEAR(samples[4].x, ambient + 1.0f, 1e-5f) << "facing up, towards the light";
	EXPECT_NEAR(samples[5].x, ambient, 1e-5f) << "facing down, away from it";
	// With a normal given, a surface that faces away from the light keeps just the ambient level.
	const Vector down(0, 0, -1);
	engine->LightingAtPoint(Vector(0, 0, 64), &down, false, lit, nullptr);
	EXPECT_NEAR(lit[0], ambient, 1e-5f);
	float clamped[3];
	engine->GetLightForPoint(Vector(0, 0, 64), true, clamped);
	// Ambient plus the light's red of 1 would go past 1 for an ambient above zero; the clamped
	// query stops there.
	EXPECT_FLOAT_EQ(clamped[0], 1.0f);
	// The lights belong to the host and not to the fixture, so TearDown does not remove them for
	// the next test.
	host.m_pointLights.clear();
}

// Lit smoke and 3D particles sort by their depth as it is, not by its whole units: two
// particles within one unit of each other still find their order.
TEST_F(ParticleCollisionTest, LitSmokeAndDebrisSortByTheirExactDepth)
{
	VMatrix identity;
	identity.Identity();
	// With an identity matrix, view space equals world space, and a particle's z is its view
	// depth.
	g_ParticleMgr.m_mModelView = identity;
	auto firstKey = [](CParticleEffectBinding& binding, PMaterialHandle material, IParticleEffect& effect)
	{
		ParticleDraw draw; // no mesh builder: nothing is drawn, the keys are still recorded
		CParticleRenderIterator iterator(&binding, binding.GetMaterialList(material->m_pPageCell), &draw, nullptr,
										 nullptr, true);
		effect.RenderParticles(&iterator);
		// Anything but exactly one key gives 0, which fails the comparisons with -10.7 below.
		return iterator.SortKeyCount() == 1 ? iterator.SortKeys()[0] : 0.0f;
	};

	CLitSmokeEmitter smoke("ParticleCollisionTest sort smoke");
	smoke.Init("particle/SmokeStack", Vector(0, 0, 0));
	// A depth with a fraction: a key cut to whole units would read -10 and fail.
	LitSmokeParticle* puff = smoke.AddLitSmokeParticle(Vector(0, 0, -10.7f));
	ASSERT_NE(puff, nullptr);
	puff->m_flLifetime = 0.5f;
	EXPECT_FLOAT_EQ(firstKey(smoke.GetBinding(), smoke.m_hMaterial, smoke), -10.7f) << "the view z as it is";

	CSmartPtr<CSimple3DEmitter> debris = CSimple3DEmitter::Create("ParticleCollisionTest sort debris");
	PMaterialHandle glass = debris->GetPMaterial("effects/fleck_glass1");
	Particle3D* fleck = debris->AddParticle3D(glass, Vector(10.7f, 0, 0));
	ASSERT_NE(fleck, nullptr);
	fleck->m_flLifeRemaining = 5.0f;
	// At angles 0 the view looks along +x, so a fleck 10.7 ahead has the key (0 - 10.7) × 1. The
	// view opens after the last ASSERT, so an early return cannot leave it open.
	BeginCurrentView(VIEW_ID_MAIN, Vector(0, 0, 0), QAngle(0, 0, 0));
	EXPECT_FLOAT_EQ(firstKey(debris->GetBinding(), glass, *debris), -10.7f)
		<< "(view origin - position) . forward as it is";
	EndCurrentView();
}
