// The temporary-entity kinds on the client under the host: every kind the
// server's tester sends is performed and drawn, the local routines through
// the client's temporary-entity system with and without suppression, and the
// particles, decals and lights the kinds make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "brodel1/convar/convar.h"
#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/math/collision.h"
#include "client/materialproxies/entity_proxies.h"
#include "client/effects/c_energy_effects.h"
#include "client/effects/c_localtempentity.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/c_tesla.h"
#include "client/effects/c_testtraceline.h"
#include "client/effects/fx_overlays.h"
#include "client/effects/fx_tesla.h"
#include "client/effects/c_te_kinds.h"
#include "client/effects/c_te_particlesystem.h"
#include "client/effects/c_tempentssystem.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/particles_test_util.h"
#include "client/effects/tempentsmgr.h"
#include "client/effects/viewrenderbeams.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/collisionproperty.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/kr2_effects_test_util.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/iclientrender.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/host_entityupdates.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/effects/effect_data.h"

namespace
{
// The particles of every live effect of that name.
int ParticlesOf(const char* name)
{
	// Sums over effects that share the name, so a test that counts exactly must remove older
	// effects first. Bindings whose effect is not a CParticleEffect, or has no debug name, are
	// passed over.
	int count = 0;
	g_ParticleMgr.ForEachBinding(
		[&](CParticleEffectBinding* binding)
		{
			auto* effect = dynamic_cast<CParticleEffect*>(binding->GetEffect());
			if (effect && effect->GetDebugName() && std::string(effect->GetDebugName()) == name)
				count += binding->GetNumActiveParticles();
		});
	return count;
}

int LegacyCount() { return static_cast<CTempEnts*>(g_pTempEnts)->LiveCount(); }

bool AnyParticles()
{
	// Unlike ParticlesOf this asks for no name, so it serves routines that may spread their
	// particles over several effects. One particle left from an earlier routine would satisfy it.
	bool any = false;
	g_ParticleMgr.ForEachBinding([&](CParticleEffectBinding* binding) { any = any || binding->GetNumActiveParticles() > 0; });
	return any;
}

// What one client frame left in the host's records.
struct Seen
{
	std::set<std::string> meshes;     // materials drawn
	std::vector<std::string> decals;  // "decal D ent E at X Y Z[ axis X Y Z] flags F"
	std::set<std::string> particles; // effects with particles
	// Beams and legacy objects are the highest counts seen after any one tick, not totals, and
	// light tells whether the light was there after at least one tick.
	int beams = 0;
	int legacy = 0;
	bool light = false;
	std::string log;
	std::vector<std::string> unmodelled;

	bool Mesh(const char* material) const { return meshes.count(material) != 0; }
};

class TempEntKindsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Each test gets a level of its own. The level is checked before the console lines, which
		// need a running server to act on.
		m_level.reset(new ClientLevel("tempents_demo"));
		ASSERT_TRUE(m_level->Started());
		HostConsole().ExecuteLine("sv_cheats 1");
		// The demo's timer sends effects by name every two seconds: quiet here.
		HostConsole().ExecuteLine("cmd ent_fire clock Disable");
	}
	void TearDown() override
	{
		// The cheat switch is put back while the level still runs; the host outlives the fixture
		// and would carry the setting into later tests.
		HostConsole().ExecuteLine("sv_cheats 0");
		m_level.reset();
	}
	// Has the server's tester send the kind named by the fragment once, and records what the
	// client made of it while the ticks ran and what two more frames drew.
	Seen Send(const char* fragment)
	{
		// The order matters here: capture the log, queue the commands, clear the old effects, then
		// run ticks. Clearing after the ticks would remove what is to be recorded, and not
		// clearing would credit this kind with the last one's effects.
		CQvHost& host = ClientTestHost();
		qv::LogCapture log;
		// Some rows are judged by developer messages, such as the beam spline's, so these must be
		// on before the first tick.
		cvar->FindVar("developer")->SetValueInt(1);
		// Earlier testers stop; what they left goes.
		const int tick = host.LevelTick();
		// The script is keyed by tick. From level tick 100 it stops the older testers at 101 and
		// sends the wanted kind at 102, so the seven ticks run below leave room for the effect to
		// arrive and be drawn.
		host.SetCommandScript(std::to_string(tick + 1) + " cmd te stop\n" + std::to_string(tick + 2) + " cmd te 1 \"" +
								  fragment + "\"\n",
							  "kinds.cmds");
		beams->ClearBeams();
		g_pTempEnts->Clear();
		g_ParticleMgr.RemoveAllEffects();
		host.ClientRender().effects.lights.clear();
		std::vector<std::string>& decalLog = host.ClientRender().effects.decals;
		// The decal log is not cleared, so its length is marked here and only the lines added
		// after it are copied into the result.
		const size_t decalsBefore = decalLog.size();
		Seen seen;
		// Tick by tick: a flash lasts a frame or two.
		for (int i = 0; i < 7; ++i)
		{
			host.RunTicks(1);
			// Maxima, because a short-lived beam or object may be gone again by the last tick; a
			// single count after the loop would miss it.
			seen.beams = std::max(seen.beams, ViewBeams_ActiveCount());
			seen.legacy = std::max(seen.legacy, LegacyCount());
			seen.light = seen.light || host.ClientRender().effects.Find(0x10000000) != nullptr;
			g_ParticleMgr.ForEachBinding(
				[&](CParticleEffectBinding* binding)
				{
					auto* effect = dynamic_cast<CParticleEffect*>(binding->GetEffect());
					if (effect && effect->GetDebugName() && binding->GetNumActiveParticles() > 0)
						seen.particles.insert(effect->GetDebugName());
				});
			// The draws are gathered into a set after each tick, so a material counts as seen even
			// if it was drawn in one frame only.
			for (const HostMeshDraw& draw : host.Materials().Draws())
				seen.meshes.insert(draw.material);
		}
		seen.decals.assign(decalLog.begin() + static_cast<long>(decalsBefore), decalLog.end());
		cvar->FindVar("developer")->SetValueInt(0);
		seen.log = log.Text();
		seen.unmodelled = host.EntityUpdates().Unmodelled();
		// An empty script under the same name replaces the queued commands, so nothing of this
		// kind is sent while a later one is measured.
		host.SetCommandScript("", "kinds.cmds");
		return seen;
	}

	std::unique_ptr<ClientLevel> m_level;
	float m_time = 0.0f;
};
} // namespace

// --- every kind the server sends -----------------------------------------------------------------------

TEST_F(TempEntKindsTest, EveryKindTheServersTesterSendsIsPerformedOnTheClient)
{
	// The fragment is the text handed to the tester, serverClass is the name searched for in the
	// host's notes, and shown decides from the record whether the client made the right thing.
	struct Row
	{
		const char* fragment;
		const char* serverClass;
		std::function<bool(const Seen&)> shown;
	};
	auto beam = [](const Seen& s) { return s.beams > 0; };
	auto legacy = [](const Seen& s) { return s.legacy > 0; };
	// The name is captured by value in the inner function, since the outer call has returned by
	// the time a row is judged.
	auto particles = [](const char* name) { return [name](const Seen& s) { return s.particles.count(name) != 0; }; };
	// One decal shot onto a brush model, with or without a surface axis and with these flags.
	auto brushDecal = [](bool axis, int flags)
	{
		return [axis, flags](const Seen& s)
		{
			const std::string tail = " flags " + std::to_string(flags);
			// With no decals this is an empty string, so the searches below stay valid and the
			// count check fails the row.
			const std::string& line = s.decals.empty() ? std::string() : s.decals[0];
			// The flags are compared at the very end of the line, so a wanted " flags 1" does not
			// match " flags 10". The length check comes first because the start position, size
			// minus tail, would wrap round on a shorter line.
			return s.decals.size() == 1 && (line.find(" axis ") != std::string::npos) == axis &&
				   line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
		};
	};
	// The tester has no event of its own for the explosion, the energy impact and the muzzle
	// flash; the routine table below covers them.
	const Row rows[] = {
		{"BeamEntPoint", "CTEBeamEntPoint", beam},
		{"BeamEnts", "CTEBeamEnts", beam},
		{"BeamLaser", "CTEBeamLaser", beam},
		{"BeamPoints", "CTEBeamPoints", beam},
		{"BeamRing", "CTEBeamRing", beam},
		{"BeamRingPoint", "CTEBeamRingPoint", beam},
		// A trail grows only behind a moving entity: the standing player gets none.
		{"BeamFollow", "CTEBeamFollow", [](const Seen& s) { return s.beams == 0; }},
		{"BeamSpline", "CTEBeamSpline",
		 [](const Seen& s) { return s.log.find("Beam spline with") != std::string::npos; }},
		{"BSP Decal", "CTEBSPDecal", brushDecal(false, 1)},
		{"World Decal", "CTEWorldDecal", brushDecal(false, 0)},
		{"Metal Sparks", "CTEMetalSparks", [](const Seen& s) { return s.Mesh("effects/spark"); }},
		{"Armor Ricochet", "CTEArmorRicochet", [](const Seen& s) { return s.Mesh("effects/yellowflare"); }},
		{"Energy Splash", "CTEEnergySplash", [](const Seen& s) { return s.Mesh("effects/combinemuzzle1_nocull"); }},
		{"Blood Sprite", "CTEBloodSprite", particles("FX_Blood")},
		{"Bubbles", "CTEBubbles", legacy},
		// Its water level lies below the trail: no bubble rises.
		{"Bubble Trail", "CTEBubbleTrail", [](const Seen& s) { return s.legacy == 0; }},
		{"Dynamic Light", "CTEDynamicLight", [](const Seen& s) { return s.light; }},
		{"GlowSprite", "CTEGlowSprite", legacy},
		{"Sprite Spray", "CTESpriteSpray", legacy},
		{"breakmodel", "CTEBreakModel", legacy},
		// The tester's model has no collision: the client says so as it makes the prop.
		{"physicsprop", "CTEPhysicsProp",
		 [](const Seen& s) { return s.legacy > 0 || s.log.find("PhysModelParseSolid failed") != std::string::npos; }},
		{"Smoke", "CTESmoke", particles("FX_Smoke")},
		{"Show Line", "CTEShowLine", particles("TEShowLine")},
		{"Blood Stream", "CTEBloodStream", particles("TEBloodStream")},
		{"Large Funnel", "CTELargeFunnel", particles("TELargeFunnel")},
		{"Surface Shatter", "CTEShatterSurface", particles("C_TEShatterSurface 1")},
		{"Entity Decal", "CTEDecal", [](const Seen& s) { return s.decals.size() == 1; }},
		{"Projected Decal", "CTEProjectedDecal", [](const Seen& s) { return s.decals.size() == 1; }},
		// Lined up along its direction.
		{"Footprint", "CTEFootprintDecal", brushDecal(true, 0)},
		// The host's player has no logo.
		{"Player Decal", "CTEPlayerDecal", [](const Seen& s) { return s.decals.empty(); }},
		{"Sparks", "CTESparks", [](const Seen& s) { return s.Mesh("effects/yellowflare_noz"); }},
		{"Fizz", "CTEFizz", legacy},
		// Changes nothing on the client.
		{"Impact", "CTEImpact", [](const Seen& s) { return s.meshes.empty() && s.particles.empty() && s.legacy == 0; }},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.fragment);
		// One send per row, judged on its own record. The names are joined below so that a failing
		// row shows what was drawn instead.
		const Seen seen = Send(row.fragment);
		std::string particleNames, meshNames;
		for (const std::string& n : seen.particles)
			particleNames += n + " ";
		for (const std::string& n : seen.meshes)
			meshNames += n + " ";
		EXPECT_TRUE(row.shown(seen)) << "meshes " << meshNames << "; particles " << particleNames << "; beams "
									 << seen.beams << " legacy " << seen.legacy << " decals " << seen.decals.size() << (seen.decals.empty() ? "" : " " + seen.decals[0])
									 << "\n"
									 << seen.log;
		// This check matters most for the rows that expect nothing, such as BeamFollow and Impact:
		// those would also pass if the kind never got through, but a note naming its server class
		// fails them here.
		for (const std::string& note : seen.unmodelled)
			EXPECT_EQ(note.find(row.serverClass), std::string::npos) << note;
	}
}

// --- classic particles ----------------------------------------------------------------------------------

namespace
{
ClassicParticle MakeClassic(int type, float life, const Vector& velocity)
{
	// The braces zero the position and the ramp, so a particle starts at the origin and on its
	// ramp's first step. Alpha is full, which lets the blob test see it change.
	ClassicParticle p{};
	p.m_nType = static_cast<uint8_t>(type);
	p.m_flLife = life;
	p.m_vecVelocity = velocity;
	p.m_Color[3] = 255;
	return p;
}

// Steps of dt until the particle dies (at most limit steps).
int StepsLived(ClassicParticle& p, float dt, float gravity, int limit)
{
	// The step that kills the particle is not counted, so a caller must allow one step of
	// difference. The limit ends the loop for a particle that would not die.
	int steps = 0;
	while (steps < limit && SimulateClassicParticle(&p, dt, gravity))
		++steps;
	return steps;
}
} // namespace

TEST_F(TempEntKindsTest, RampedParticlesDieWithTheirRampWhateverTheirLifetime)
{
	// The expected life is steps over ramp speed: 6 / 5 = 1.2 s for fire, 8 / 10 = 0.8 s and 8 /
	// 15 = 0.53 s for the explosions. The lifetime given is 100 s, so only the ramp can end them
	// that early.
	struct Case
	{
		int type;
		float ramp;  // steps a second
		int steps;   // of the ramp
	} cases[] = {{pt_fire, 5.0f, 6}, {pt_explode, 10.0f, 8}, {pt_explode2, 15.0f, 8}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.type);
		ClassicParticle p = MakeClassic(c.type, 100.0f, Vector(0, 0, 0));
		const int lived = StepsLived(p, 0.01f, 600.0f, 100000);
		// The upper bound leaves one step of 0.01 s for rounding, the lower one three, since the
		// killing step is not counted and the ramp may end between steps.
		EXPECT_LE(lived * 0.01f, c.steps / c.ramp + 0.011f);
		EXPECT_GE(lived * 0.01f, c.steps / c.ramp - 0.03f);
	}
	// The first fire colour is the ramp's first step, kept as bytes.
	ClassicParticle fire = MakeClassic(pt_fire, 1.0f, Vector(0, 0, 0));
	// One step moves the fire ramp by 5 x 0.01 = 0.05, so the colour is still that of its first
	// entry.
	ASSERT_TRUE(SimulateClassicParticle(&fire, 0.01f, 600.0f));
	EXPECT_EQ(fire.m_Color[0], 223);
	EXPECT_EQ(fire.m_Color[1], 171);
	EXPECT_EQ(fire.m_Color[2], 39);
	// A particle without a ramp lives its time.
	ClassicParticle plain = MakeClassic(pt_static, 0.5f, Vector(10, 0, 0));
	// Five steps of 0.1 s use up the 0.5 s, and at 10 units a second the particle ends 5 units
	// along x.
	EXPECT_EQ(StepsLived(plain, 0.1f, 600.0f, 100), 5);
	EXPECT_NEAR(plain.m_Pos.x, 5.0f, 1e-3f);
}

TEST_F(TempEntKindsTest, WithoutGravityTheGravityTypesFlyStraightAndSlowGravityStops)
{
	// Ten steps of 0.1 s are one second, so an untouched upward speed of 30 ends at z 30.
	// pt_slowgrav replaces the vertical speed by its gravity term, here 0, and so never leaves z
	// 0; the sideways speed stays for all four.
	for (int type : {pt_grav, pt_slowgrav, pt_vox_slowgrav, pt_vox_grav})
	{
		SCOPED_TRACE(type);
		ClassicParticle p = MakeClassic(type, 10.0f, Vector(20, 0, 30));
		p.m_Pos = Vector(0, 0, 0);
		for (int i = 0; i < 10; ++i)
			ASSERT_TRUE(SimulateClassicParticle(&p, 0.1f, 0.0f));
		EXPECT_EQ(p.m_vecVelocity.x, 20.0f);
		EXPECT_EQ(p.m_vecVelocity.z, type == pt_slowgrav ? 0.0f : 30.0f);
		EXPECT_NEAR(p.m_Pos.z, type == pt_slowgrav ? 0.0f : 30.0f, 1e-3f);
	}
	// With gravity each falls at its own rate: 20, 4 and 8 times dt x gravity x 0.05 a step.
	struct Case
	{
		int type;
		float perStep;
	} falls[] = {{pt_grav, 20.0f}, {pt_vox_slowgrav, 4.0f}, {pt_vox_grav, 8.0f}};
	for (const Case& c : falls)
	{
		ClassicParticle p = MakeClassic(c.type, 10.0f, Vector(0, 0, 0));
		ASSERT_TRUE(SimulateClassicParticle(&p, 0.1f, 600.0f));
		// For pt_grav one step takes 20 x 0.1 x 600 x 0.05 = 60 units a second off the vertical
		// speed; the other two lose 12 and 24.
		EXPECT_NEAR(p.m_vecVelocity.z, -c.perStep * 0.1f * 600.0f * 0.05f, 1e-3f) << c.type;
	}
	// The large downward start tells setting from adding: 0.1 x 600 x 0.05 = 3 is expected, where
	// adding would leave -497.
	ClassicParticle slow = MakeClassic(pt_slowgrav, 10.0f, Vector(0, 0, -500));
	ASSERT_TRUE(SimulateClassicParticle(&slow, 0.1f, 600.0f));
	EXPECT_NEAR(slow.m_vecVelocity.z, 3.0f, 1e-4f) << "set, not lowered";
}

TEST_F(TempEntKindsTest, BlobsShowAboutOneStepInFourAndCycleTheirRamp)
{
	// The lifetime far exceeds the 40 s simulated, so each step must return true and a false one
	// means the blob died of something else.
	ClassicParticle p = MakeClassic(pt_blob, 1000.0f, Vector(0, 0, 0));
	int shown = 0;
	const int steps = 4000;
	for (int i = 0; i < steps; ++i)
	{
		ASSERT_TRUE(SimulateClassicParticle(&p, 0.01f, 600.0f));
		// A step leaves the blob either shown at alpha 204, and then turned into pt_blob2, or
		// hidden at alpha 0; no value in between is accepted.
		if (p.m_Color[3] == 204)
		{
			++shown;
			EXPECT_EQ(p.m_nType, pt_blob2);
		}
		else
			EXPECT_EQ(p.m_Color[3], 0);
	}
	// About 1000 of the 4000 steps should show. The margin of 0.03 allows 880 to 1120, wide enough
	// for a random choice.
	EXPECT_NEAR(shown / static_cast<double>(steps), 0.25, 0.03);
	EXPECT_LT(p.m_nRamp, 9 * 1024) << "the ramp starts over";
}

// --- the show line -----------------------------------------------------------------------------------------

TEST_F(TempEntKindsTest, AShowLinePlacesADotEveryThreeUnits)
{
	// A dot is due for each started stretch of three units: 3.0 gives one and 3.1 gives two. A
	// line without length gives none.
	struct Case
	{
		float length;
		int dots;
	} cases[] = {{0.0f, 0}, {0.5f, 1}, {3.0f, 1}, {3.1f, 2}, {30.0f, 10}};
	for (const Case& c : cases)
	{
		// The counter adds up all effects of this name, so the previous length's dots have to go
		// first.
		g_ParticleMgr.RemoveAllEffects();
		CBroadcastRecipientFilter filter;
		const Vector start(10, 0, 40), end(10 + c.length, 0, 40);
		g_pTempEntsSystem->ShowLine(filter, 0.0f, &start, &end);
		EXPECT_EQ(ParticlesOf("TEShowLine"), c.dots) << c.length;
	}
}

// --- the client's temporary-entity system -------------------------------------------------------------------

namespace
{
// A filter that holds nobody.
class CNobodyFilter : public C_RecipientFilter
{
};

// The host adds up shots until somebody clears them, so tests clear the list right before the call
// they want to measure.
int DecalShots() { return static_cast<int>(ClientTestHost().ClientRender().effects.shots.size()); }
} // namespace

TEST_F(TempEntKindsTest, TheSystemRunsALocalRoutineOnlyForSomebodyAndWhileNothingIsHeldBack)
{
	// Each local routine leaves a mark: a light, a particle renderer, a beam, a legacy object, a message.
	const int smoke = ClientTestHost().Engine().PrecacheModel("sprites/steam1.vmt", false);
	// The filter is a parameter so that one entry can be raised for everyone and for nobody; shown
	// looks just for the mark this routine leaves.
	struct Routine
	{
		const char* what;
		std::function<void(IRecipientFilter&)> raise;
		std::function<bool()> shown;
	};
	const Vector at(64, 0, 40), there(64, 64, 40), up(0, 0, 1);
	const Routine routines[] = {
		{"DynamicLight", [&](IRecipientFilter& f) { g_pTempEntsSystem->DynamicLight(f, 0, &at, 255, 0, 0, 2, 100, 5, 0); },
		 [] { return ClientTestHost().ClientRender().effects.Find(0x10000000) != nullptr; }},
		{"BloodStream", [&](IRecipientFilter& f) { g_pTempEntsSystem->BloodStream(f, 0, &at, &up, 255, 0, 0, 255, 10); },
		 [] { return ParticlesOf("TEBloodStream") > 0; }},
		{"BeamPoints",
		 [&](IRecipientFilter& f)
		 { g_pTempEntsSystem->BeamPoints(f, 0, &at, &there, smoke, 0, 0, 10, 2.0f, 4, 4, 0, 0, 255, 255, 255, 255, 0); },
		 [] { return ViewBeams_ActiveCount() > 0; }},
		{"Smoke", [&](IRecipientFilter& f) { g_pTempEntsSystem->Smoke(f, 0, &at, smoke, 1.0f, 10); },
		 [] { return ParticlesOf("FX_Smoke") > 0; }},
		{"MuzzleFlash", [&](IRecipientFilter& f) { g_pTempEntsSystem->MuzzleFlash(f, 0, at, QAngle(0, 0, 0), 1.0f, 1); },
		 [] { return AnyParticles(); }},
		{"Explosion", [&](IRecipientFilter& f) { g_pTempEntsSystem->Explosion(f, 0, &at, 0, 1.0f, 15, 0, 0, 100); },
		 [] { return AnyParticles(); }},
		{"SpriteSpray", [&](IRecipientFilter& f) { g_pTempEntsSystem->SpriteSpray(f, 0, &at, &up, smoke, 4, 0.0f, 5); },
		 []
		 {
			 // Speed 4 goes as 0 (a fifth, truncated): without noise nothing moves.
			 bool still = LegacyCount() == 5;
			 static_cast<CTempEnts*>(g_pTempEnts)->ForEachLive(
				 [&](C_LocalTempEntity* temp) { still = still && temp->m_vecVelocity.Length() < 1e-3f; });
			 return still;
		 }},
		{"LargeFunnel", [&](IRecipientFilter& f) { g_pTempEntsSystem->LargeFunnel(f, 0, &at, 0, 0); },
		 [] { return ParticlesOf("TELargeFunnel") > 0; }},
		{"GaussExplosion", [&](IRecipientFilter& f) { g_pTempEntsSystem->GaussExplosion(f, 0, at, up, 0); },
		 [] { return ParticlesOf("FX_ElectricSpark") > 0; }},
		{"Dust", [&](IRecipientFilter& f) { g_pTempEntsSystem->Dust(f, 0, at, up, 16.0f, 50.0f); },
		 [] { return ParticlesOf("dust") > 0; }},
	};
	// Run before each routine, because the marks are shared: a beam or particle left by one
	// routine would answer for the next and hide that it did nothing.
	auto clear = []
	{
		beams->ClearBeams();
		g_pTempEnts->Clear();
		g_ParticleMgr.RemoveAllEffects();
		ClientTestHost().ClientRender().effects.lights.clear();
	};
	// NONE is the control in which the mark must appear. The others hold an effect back in three
	// separate ways: a filter without recipients, a push on the prediction system, and the
	// temporary-entity system's own flag.
	enum Hold
	{
		NONE,
		NOBODY,
		PUSHED,
		SUPPRESSED
	};
	for (Hold hold : {NONE, NOBODY, PUSHED, SUPPRESSED})
	{
		for (const Routine& r : routines)
		{
			SCOPED_TRACE(std::string(r.what) + " hold " + std::to_string(hold));
			clear();
			CBroadcastRecipientFilter everyone;
			CNobodyFilter nobody;
			// If the broadcast filter were empty, the held-back cases would pass for the wrong
			// reason, so its one recipient is checked first.
			ASSERT_EQ(everyone.GetRecipientCount(), 1) << "the local player";
			if (hold == PUSHED)
				IPredictionSystem::Push();
			if (hold == SUPPRESSED)
				g_pTempEntsSystem->SetSuppressEvent(true);
			r.raise(hold == NOBODY ? static_cast<IRecipientFilter&>(nobody) : everyone);
			if (hold == PUSHED)
				IPredictionSystem::Pop();
			// Push is matched by Pop and the flag is cleared before the check, as both are shared
			// state that would hold back the routines that follow.
			g_pTempEntsSystem->SetSuppressEvent(false);
			// Ten routines under four holds: the mark is required under NONE and must be missing
			// under the other three.
			EXPECT_EQ(r.shown(), hold == NONE);
		}
	}
	clear();

	// A name nobody registered is said only when the effect would have run.
	CEffectData data;
	// The message doubles as proof that the name was looked up at all. With suppression on, its
	// absence shows that the dispatch stopped before the lookup.
	for (bool suppressed : {false, true})
	{
		qv::LogCapture log;
		cvar->FindVar("developer")->SetValueInt(1);
		CBroadcastRecipientFilter everyone;
		g_pTempEntsSystem->SetSuppressEvent(suppressed);
		g_pTempEntsSystem->DispatchEffect(everyone, 0.0f, at, "NoSuchEffectHere", data);
		g_pTempEntsSystem->SetSuppressEvent(false);
		cvar->FindVar("developer")->SetValueInt(0);
		EXPECT_EQ(log.Contains("'NoSuchEffectHere' not found"), !suppressed);
	}
}

TEST_F(TempEntKindsTest, TwoLightsInAFrameLeaveOneWithTheSecondsValues)
{
	// The two lights differ in place, colour, radius, life and decay, so a mix of old and new
	// values would show in the checks below.
	CBroadcastRecipientFilter everyone;
	const Vector a(10, 0, 40), b(-10, 5, 40);
	g_pTempEntsSystem->DynamicLight(everyone, 0, &a, 255, 0, 0, 2, 100, 5, 0);
	g_pTempEntsSystem->DynamicLight(everyone, 0, &b, 0, 0, 255, 1, 50, 2, 10);
	const CHostClientRenderServices::Effects& effects = ClientTestHost().ClientRender().effects;
	int lights = 0;
	// Counts lights that have not yet expired by the host's clock, so a dead entry still in the
	// list does no harm.
	for (const DynamicLight& light : effects.lights)
		lights += light.key == 0x10000000 && light.dieTime > effects.time;
	EXPECT_EQ(lights, 1);
	const DynamicLight* light = effects.Find(0x10000000);
	ASSERT_NE(light, nullptr);
	EXPECT_EQ(light->origin, b);
	EXPECT_EQ(light->blue, 255);
	EXPECT_EQ(light->red, 0);
	EXPECT_EQ(light->radius, 50.0f);
	EXPECT_EQ(light->decay, 10.0f);
	// The life of 2 s counts from the current time, which has not moved since the call because no
	// tick was run.
	EXPECT_NEAR(light->dieTime, g_engineGlobals->curtime + 2.0f, 1e-4f);
}

// --- decals -------------------------------------------------------------------------------------------------

TEST_F(TempEntKindsTest, TheDecalSwitchStopsBrushFootprintWorldAndLogoDecalsButNotEntityDecals)
{
	ConVar* decals = cvar->FindVar("r_decals");
	ASSERT_NE(decals, nullptr) << "the engine's switch";
	// Precaching gives the received kinds their pointer to the switch, and the next line checks
	// that it is the same variable this test changes.
	C_BaseTempEntity::PrecacheAll();
	ASSERT_EQ(TEBSPDecal().m_pDecalSwitch, decals);
	const int index = effects->DecalIndexFromName("decals/concrete/shot1");
	ASSERT_GE(index, 0);
	const Vector wall(100, 0, 40), start(0, 0, 40), along(1, 0, 0);
	CBroadcastRecipientFilter everyone;
	// The first three kinds go through the system's routines and the next two through a received
	// update; switched tells whether "r_decals" 0 must stop the kind.
	struct Kind
	{
		const char* what;
		std::function<void()> raise;
		bool switched; // stopped by "r_decals" 0
	} kinds[] = {
		{"bsp", [&] { g_pTempEntsSystem->BSPDecal(everyone, 0, &wall, 0, index); }, true},
		{"footprint", [&] { g_pTempEntsSystem->FootprintDecal(everyone, 0, &wall, &along, 0, index, 'C'); }, true},
		{"world", [&] { g_pTempEntsSystem->WorldDecal(everyone, 0, &wall, index); }, true},
		{"received bsp",
		 [&]
		 {
			 TEBSPDecal().m_vecOrigin = wall;
			 TEBSPDecal().m_nEntity = 0;
			 TEBSPDecal().m_nIndex = index;
			 TEBSPDecal().PostDataUpdate(UPDATE_KIND_CREATED);
		 },
		 true},
		{"received world",
		 [&]
		 {
			 TEWorldDecal().m_vecOrigin = wall;
			 TEWorldDecal().m_nIndex = index;
			 TEWorldDecal().PostDataUpdate(UPDATE_KIND_CREATED);
		 },
		 true},
		// On a static prop of the world (hitbox n is prop n - 1): never switched.
		{"entity", [&] { g_pTempEntsSystem->Decal(everyone, 0, &wall, &start, 0, 3, index); }, false},
	};
	// The normal value runs first as a control: all six kinds must then shoot one decal, so the
	// missing shots at 0 can be laid to the switch.
	for (int value : {2048, 0})
	{
		decals->SetValueInt(value);
		for (const Kind& k : kinds)
		{
			SCOPED_TRACE(std::string(k.what) + " r_decals " + std::to_string(value));
			ClientTestHost().ClientRender().effects.shots.clear();
			k.raise();
			// The condition covers both tests before the choice: no shot for a switched kind at 0,
			// otherwise exactly one.
			EXPECT_EQ(DecalShots(), value == 0 && k.switched ? 0 : 1);
		}
	}
	// Back at 2048 the value itself would allow decals, so in the next part a missing shot comes
	// from the missing pointer.
	decals->SetValueInt(2048);

	// Without the switch the received world decal is never drawn; the others go on.
	TEWorldDecal().m_pDecalSwitch = nullptr;
	ClientTestHost().ClientRender().effects.shots.clear();
	TEWorldDecal().PostDataUpdate(UPDATE_KIND_CREATED);
	EXPECT_EQ(DecalShots(), 0);
	TEBSPDecal().m_pDecalSwitch = nullptr;
	TEBSPDecal().PostDataUpdate(UPDATE_KIND_CREATED);
	EXPECT_EQ(DecalShots(), 0) << "a brush decal needs the switch too";
	// The received kinds are shared objects that outlive this test; precaching again restores the
	// two pointers cleared above.
	C_BaseTempEntity::PrecacheAll();
}

TEST_F(TempEntKindsTest, ABrushDecalForAnEntityTheClientLacksSaysSoAndAFootprintSaysNothing)
{
	CBroadcastRecipientFilter everyone;
	const Vector wall(100, 0, 40), along(1, 0, 0);
	// The complaint about the missing entity is expected in the developer's log, so messages are
	// turned on for both halves and off again at the end.
	cvar->FindVar("developer")->SetValueInt(1);
	{
		qv::LogCapture log;
		ClientTestHost().ClientRender().effects.shots.clear();
		g_pTempEntsSystem->BSPDecal(everyone, 0, &wall, 1999, 3);
		// The whole captured text is compared, so an extra message fails the test just as a
		// missing one does.
		EXPECT_EQ(log.Text(), "Decal: entity = 1999");
		EXPECT_EQ(DecalShots(), 0);
	}
	{
		qv::LogCapture log;
		g_pTempEntsSystem->FootprintDecal(everyone, 0, &wall, &along, 1999, 3, 'C');
		EXPECT_EQ(log.Text(), "");
		EXPECT_EQ(DecalShots(), 0);
	}
	cvar->FindVar("developer")->SetValueInt(0);
}

TEST_F(TempEntKindsTest, APlayersLogoIsCopiedFromItsDownloadOnceAndOnlyForAPlayerWithOne)
{
	CHostEngineClient& engineClient = ClientTestHost().EngineClient();
	const Vector wall(100, 0, 40);
	CLocalPlayerFilter local;
	// Returns the logo shots since the last call and empties the list, so each step below is
	// counted alone. Shots with other materials are left out of the count.
	auto logoShots = [&]
	{
		int count = 0;
		for (const auto& shot : ClientTestHost().ClientRender().effects.shots)
			count += shot.material == "decals/playerlogo01";
		ClientTestHost().ClientRender().effects.shots.clear();
		return count;
	};
	// The identifier's bytes in memory order, as the logo's material proxy names the texture.
	const char* texture = "materials/temp/42eeffc0.vtf";
	const char* download = "downloads/42eeffc0.dat";
	char proxyName[32];
	// Ties the two file names above to the identifier: if the naming differed, the steps below
	// would prepare files that nobody looks for.
	PlayerLogoTextureName(0xC0FFEE42u, proxyName, sizeof(proxyName));
	EXPECT_STREQ(proxyName, "temp/42eeffc0");
	// Files left by an interrupted run would make the cases without a texture or a download pass
	// or fail by chance.
	filesystem->RemoveFile(texture, "MOD");
	filesystem->RemoveFile(download, "MOD");

	// No logo: nothing, whatever files there are.
	engineClient.m_customSoundChecksum = 0;
	g_pTempEntsSystem->PlayerDecal(local, 0, &wall, 1, 0);
	EXPECT_EQ(logoShots(), 0);

	engineClient.m_customSoundChecksum = 0xC0FFEE42u;
	// Neither the texture nor its download: nothing.
	g_pTempEntsSystem->PlayerDecal(local, 0, &wall, 1, 0);
	EXPECT_EQ(logoShots(), 0);

	filesystem->CreateDirHierarchy("downloads", "MOD");
	FileRef file = filesystem->Open(download, "wb", "MOD");
	ASSERT_NE(file, FILESYSTEM_INVALID_HANDLE);
	filesystem->Write("logo", 4, file);
	filesystem->Close(file);

	// The copy cannot be made (a folder stands where it would go): nothing.
	char local_path[1024];
	ASSERT_TRUE(filesystem->GetLocalPath(download, local_path, sizeof(local_path)));
	// Cutting the relative name off the end of the full path leaves the folder the game's files
	// are under, which the rmdir below needs since it takes a real path.
	const std::string root = std::string(local_path).substr(0, strlen(local_path) - strlen(download));
	filesystem->CreateDirHierarchy(texture, "MOD");
	g_pTempEntsSystem->PlayerDecal(local, 0, &wall, 1, 0);
	EXPECT_EQ(logoShots(), 0);
	// The folder in the way does not count as a file, so this shows that no copy was made. It must
	// then be removed, or the next attempt would fail on it too.
	EXPECT_FALSE(filesystem->FileExists(texture, "MOD"));
	ASSERT_EQ(rmdir((root + texture).c_str()), 0);

	// Copied, then used as it is.
	g_pTempEntsSystem->PlayerDecal(local, 0, &wall, 1, 0);
	EXPECT_EQ(logoShots(), 1);
	EXPECT_TRUE(filesystem->FileExists(texture, "MOD"));
	// With the download gone, the next shot can only come from the copy already made.
	filesystem->RemoveFile(download, "MOD");
	g_pTempEntsSystem->PlayerDecal(local, 0, &wall, 1, 0);
	EXPECT_EQ(logoShots(), 1) << "the copy serves without the download";

	// The received kind obeys the switch; the routine does not ask it.
	C_BaseTempEntity::PrecacheAll();
	// The fields are filled once and the same update is run with the switch off and then on, so
	// the switch alone makes the difference.
	cvar->FindVar("r_decals")->SetValueInt(0);
	TEPlayerDecal().m_nPlayer = 1;
	TEPlayerDecal().m_nEntity = 0;
	TEPlayerDecal().m_vecOrigin = wall;
	TEPlayerDecal().PostDataUpdate(UPDATE_KIND_CREATED);
	EXPECT_EQ(logoShots(), 0);
	cvar->FindVar("r_decals")->SetValueInt(2048);
	TEPlayerDecal().PostDataUpdate(UPDATE_KIND_CREATED);
	EXPECT_EQ(logoShots(), 1);

	// Neither the copy nor the identifier may stay, as the host is shared and later tests expect a
	// player without a logo.
	filesystem->RemoveFile(texture, "MOD");
	engineClient.m_customSoundChecksum = 0;
}

// --- particle-driven kinds ------------------------------------------------------------------------------------

TEST_F(TempEntKindsTest, AShatteringSurfaceCutsWholeShardsAndNoShardSizeLoopsForEver)
{
	// A shard must fit whole: 16 / 4 gives 4 by 4 = 16, while a width of 2 holds no shard of 3.
	// The tiny size asks for about 1e10 cells a side, more than a 32-bit integer holds, so the
	// pool has to end the work.
	struct Case
	{
		const char* what;
		float width, height, shard;
		int shards; // -1: at most the particle pool
	} cases[] = {
		{"four by four", 16, 16, 4, 16},
		{"narrower than a shard", 2, 16, 3, 0},
		{"no shard size", 16, 16, 0, 0},
		{"a negative shard size", 16, 16, -3, 0},
		{"no number", 16, 16, std::nanf(""), 0},
		{"a tiny shard", 1e6f, 1e6f, 1e-4f, -1},
		{"a tiny shard on a thin strip", 5, 1e6f, 1e-3f, -1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		g_ParticleMgr.RemoveAllEffects();
		C_TEShatterSurface surface;
		surface.m_vecOrigin = Vector(50, 0, 40);
		surface.m_vecForce = Vector(0, 100, 0);
		surface.m_vecForcePos = Vector(50, -10, 40);
		surface.m_flWidth = c.width;
		surface.m_flHeight = c.height;
		surface.m_flShardSize = c.shard;
		const ShatterSummary made = ShatterSurfaceShards(surface);
		if (c.shards >= 0)
			EXPECT_EQ(made.shards, c.shards);
		else
		{
			EXPECT_GT(made.shards, 0);
			EXPECT_LE(made.shards, MAX_TOTAL_PARTICLES);
		}
		if (made.shards == 0)
		{
			// The range starts at 1e10 and 0 and each shard narrows or widens it; without shards
			// both starting values must come back untouched.
			EXPECT_EQ(made.minSpeed, 1e10f) << "the collision is set up all the same";
			EXPECT_EQ(made.maxSpeed, 0.0f);
		}
	}

	// A pane of more cells than the pool holds fills whole columns, bottom to top, until the pool
	// refuses: its first shards reach the top row.
	g_ParticleMgr.RemoveAllEffects();
	C_TEShatterSurface pane;
	pane.m_vecOrigin = Vector(50, 0, 40);
	pane.m_vecForce = Vector(0, 100, 0);
	pane.m_vecForcePos = Vector(50, -10, 40);
	pane.m_flWidth = 256;
	pane.m_flHeight = 256;
	pane.m_flShardSize = 4;
	// The pane has 256 / 4 = 64 rows and 64 columns, so 4096 cells. More than 64 shards means that
	// the filling got past the first column.
	const ShatterSummary made = ShatterSurfaceShards(pane);
	EXPECT_GT(made.shards, 64);
	float top = -1e9f, right = -1e9f;
	for (const Particle* p : LiveParticlesNamed("C_TEShatterSurface 1"))
	{
		top = std::max(top, p->m_Pos.z);
		// The distance from the middle is taken without its sign, so the check does not depend on
		// which side the columns grow towards.
		right = std::max(right, std::fabs(p->m_Pos.y));
	}
	// A shard sits at its cell's centre: the base 40, half a cell of 2, then 63 cells of 4 give
	// 294 for the top row.
	EXPECT_NEAR(top, 40.0f + 2.0f + 63.0f * 4.0f, 1e-2f) << "the first column runs all 64 rows";
	EXPECT_LT(right, 256.0f - 4.0f) << "the pool runs out before the last column";
}

TEST_F(TempEntKindsTest, ABloodStreamMakesAStillJetWithoutAmountAndAGroupOfThreeForEveryFive)
{
	// The jet always has 100 particles, and each whole five of amount adds three: 4 adds none, 5
	// adds 3, and 12 holds two fives and adds 6.
	struct Case
	{
		int amount;
		int particles;
	} cases[] = {{0, 100}, {4, 100}, {5, 103}, {12, 106}};
	const Vector at(40, 0, 40), up(0, 0, 1);
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.amount);
		g_ParticleMgr.RemoveAllEffects();
		CBroadcastRecipientFilter everyone;
		g_pTempEntsSystem->BloodStream(everyone, 0.0f, &at, &up, 200, 10, 10, 255, c.amount);
		EXPECT_EQ(ParticlesOf("TEBloodStream"), c.particles);
		if (c.amount != 0)
			continue;
		g_ParticleMgr.ForEachBinding(
			[&](CParticleEffectBinding* binding)
			{
				// The array has room for the whole pool, so no particle is left out. The casts
				// below hold because the effects were removed just before and the stream's classic
				// particles are the ones left.
				Particle* all[MAX_TOTAL_PARTICLES];
				const int n = binding->GetParticles(MAX_TOTAL_PARTICLES, all);
				for (int i = 0; i < n; ++i)
					EXPECT_EQ(static_cast<ClassicParticle*>(all[i])->m_vecVelocity, Vector(0, 0, 0));
			});
	}
}

TEST_F(TempEntKindsTest, AFunnelDrawsSparksInAndAReversedOneThrowsThemOutAndFades)
{
	const Vector at(0, 0, 40);
	for (int reversed : {0, 1})
	{
		SCOPED_TRACE(reversed);
		g_ParticleMgr.RemoveAllEffects();
		CBroadcastRecipientFilter everyone;
		g_pTempEntsSystem->LargeFunnel(everyone, 0.0f, &at, 0, reversed);
		// The funnel is a grid of 22 by 22, so 484 particles. The exact count also guards the loop
		// below, which would pass without checking anything if there were none.
		ASSERT_EQ(ParticlesOf("TELargeFunnel"), 22 * 22);
		g_ParticleMgr.ForEachBinding(
			[&](CParticleEffectBinding* binding)
			{
				Particle* all[MAX_TOTAL_PARTICLES];
				const int n = binding->GetParticles(MAX_TOTAL_PARTICLES, all);
				for (int i = 0; i < n; ++i)
				{
					const SimpleParticle* p = static_cast<SimpleParticle*>(all[i]);
					// The offset points from the origin to the particle, so a negative product
					// with the speed means it flies inwards. A reversed particle starts at the
					// origin, where the offset is zero, and is judged by its upward speed.
					const Vector out = p->m_Pos - at;
					if (reversed)
					{
						EXPECT_EQ(p->m_Pos, at);
						EXPECT_GT(p->m_vecVelocity.z, 0.0f) << "outwards and up";
						EXPECT_EQ(p->m_uchStartAlpha, 255);
						EXPECT_EQ(p->m_uchEndAlpha, 0);
					}
					else
					{
						EXPECT_LT(p->m_vecVelocity.Dot(out), 0.0f) << "towards the origin";
						EXPECT_EQ(p->m_uchStartAlpha, 0);
						EXPECT_EQ(p->m_uchEndAlpha, 255);
					}
				}
			});
	}
}

TEST_F(TempEntKindsTest, AnExplosionsGlowGoesWithItsFireballFlag)
{
	const Vector air(40, 0, 60);
	for (int flags : {0, TE_EXPLFLAG_NOFIREBALL})
	{
		SCOPED_TRACE(flags);
		// The glow list is shared by the whole client, so it is emptied before each count and once
		// more at the end.
		CGlowOverlay::DeleteAllListed();
		CBroadcastRecipientFilter everyone;
		g_pTempEntsSystem->Explosion(everyone, 0.0f, &air, 0, 1.0f, 15, flags, 0, 100);
		EXPECT_EQ(CGlowOverlay::ListedCount(), flags ? 0 : 1);
		EXPECT_EQ(TEExplosion().m_nFlags, flags) << "the base effect still gets them";
	}
	CGlowOverlay::DeleteAllListed();
}

TEST_F(TempEntKindsTest, ExplosionGlowsGoOnceFadedAndNoneOutlivesTheLevel)
{
	CGlowOverlay::DeleteAllListed();
	CQvHost& host = ClientTestHost();
	CBroadcastRecipientFilter everyone;
	const Vector air(40, 0, 60);
	// An explosion a tick for two seconds: the frames that draw each glow free it once faded.
	for (int i = 0; i < 133; ++i)
	{
		g_pTempEntsSystem->Explosion(everyone, 0.0f, &air, 0, 1.0f, 15, 0, 0, 100);
		host.RunTicks(1);
	}
	// A glow lasts a tenth of a second, which is about 7 ticks when 133 make two seconds; 8 leaves
	// room for one more.
	EXPECT_LE(CGlowOverlay::ListedCount(), 8) << "those of the last tenth of a second";

	// More glows than the list holds before a frame draws them: the list holds what it can, and
	// a glow it cannot hold, which nothing would draw or free, is not made.
	int made = 0;
	// The bound of 70000 only ends the loop if the list never refuses. The list's length is
	// checked instead of made, because glows of the last ticks may still be listed and take up
	// places.
	while (made < 70000 && FX_ExplosionOverlay(air, 0.05f, 0.025f))
		++made;
	const int listed = CGlowOverlay::ListedCount();
	EXPECT_EQ(listed, 65535);
	EXPECT_EQ(FX_ExplosionOverlay(air, 0.05f, 0.025f), nullptr);
	// Both makers answer null when the list is full, so a caller has to check before using the
	// glow; the explosion raised next must get by without one.
	EXPECT_EQ(FX_GunshipImpact(air, Vector(0, 0, 1), 1.0f, 1.0f, 1.0f), nullptr);
	g_pTempEntsSystem->Explosion(everyone, 0.0f, &air, 0, 1.0f, 15, 0, 0, 100);
	EXPECT_EQ(CGlowOverlay::ListedCount(), listed);

	// The level's end frees every one still listed.
	m_level.reset();
	EXPECT_EQ(CGlowOverlay::ListedCount(), 0);
}

TEST_F(TempEntKindsTest, TheEnergyImpactAlwaysSpraysAtLeastSixteenSparks)
{
	const Vector at(40, 0, 40), up(0, 0, 1);
	for (int type : {0, 1, 2, 3})
	{
		g_ParticleMgr.RemoveAllEffects();
		CBroadcastRecipientFilter everyone;
		// The type is varied to show that the minimum of 16 sparks does not depend on it.
		g_pTempEntsSystem->GaussExplosion(everyone, 0.0f, at, up, type);
		EXPECT_GE(ParticlesOf("FX_ElectricSpark"), 16) << type;
	}
}

TEST_F(TempEntKindsTest, TheEnergyImpactDrawsItsSpreadAndCountFromTheEngineStream)
{
	const Vector at(40, 0, 40), up(0, 0, 1);
	for (int seed : {3, 77, 1234, 90001})
	{
		// The spread's three axes first, then the count.
		enginerandom->SetSeed(seed);
		// These draws are thrown away: they move the stream past the spread's three axes, so the
		// integer drawn next equals the effect's count.
		for (int axis = 0; axis < 3; ++axis)
			enginerandom->RandomFloat(-1.0f, 1.0f);
		const int expected = enginerandom->RandomInt(16, 32);
		g_ParticleMgr.RemoveAllEffects();
		// The same seed starts the stream again. A draw added to the effect before its count, or
		// one taken away, would shift the numbers and fail the test.
		enginerandom->SetSeed(seed);
		CBroadcastRecipientFilter everyone;
		g_pTempEntsSystem->GaussExplosion(everyone, 0.0f, at, up, 0);
		EXPECT_EQ(ParticlesOf("FX_ElectricSpark"), expected) << seed;
	}
}

// --- energy effects ---------------------------------------------------------------------------------------------

TEST_F(TempEntKindsTest, AMovieExplosionEmitsFifteenASecondFromFiftyEmittersForThreeSeconds)
{
	C_MovieExplosion* explosion = new C_MovieExplosion;
	ASSERT_TRUE(explosion->InitializeAsClientEntity(nullptr, 0));
	explosion->SetAbsOrigin(Vector(0, 0, 500));
	explosion->Start(&g_ParticleMgr, nullptr);
	ASSERT_NE(explosion->m_pParticleMgr, nullptr);
	float brightest = 0.0f, brightestAt = 0.0f;
	// At 60 frames a second the emission ends with frame 180, and the loop goes on to 240 to show
	// that the fourth second adds nothing.
	const float dt = 1.0f / 60.0f;
	for (int frame = 1; frame <= 240; ++frame)
	{
		explosion->Update(dt);
		if (explosion->m_flGlowAlpha > brightest)
		{
			brightest = explosion->m_flGlowAlpha;
			brightestAt = frame * dt;
		}
		if (frame == 180)
		{
			// 50 emitters at 15 a second for 3 s make 2250. The margin of 50 allows each emitter
			// to be one particle off at the end.
			EXPECT_NEAR(explosion->m_nEmitted, 50 * 15 * 3, 50);
		}
	}
	EXPECT_NEAR(explosion->m_nEmitted, 50 * 15 * 3, 50) << "nothing after three seconds";
	// The glow is brightest halfway through the three seconds, give or take a frame.
	EXPECT_NEAR(brightestAt, 1.5f, dt);
	explosion->Release();
}

TEST_F(TempEntKindsTest, AQuadraticBeamsBoundsHoldOnlyItsThreePoints)
{
	C_QuadraticBeam* beam = new C_QuadraticBeam;
	ASSERT_TRUE(beam->InitializeAsClientEntity(nullptr, 0));
	// The bounds are relative to the entity, giving the points (0, 0, 0), (10, -10, 40) and (30,
	// 0, -10). Being 5000 units out makes a point wrongly kept in world space, or a stray world
	// origin, show at once.
	beam->SetAbsOrigin(Vector(5000, 5000, 100));
	beam->m_controlPosition = Vector(5010, 4990, 140);
	beam->m_targetPosition = Vector(5030, 5000, 90);
	Vector mins, maxs;
	beam->GetRenderBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(0, -10, -10));
	EXPECT_EQ(maxs, Vector(30, 0, 40));
	beam->Release();
}

// --- arcs and glows --------------------------------------------------------------------------------------------

namespace
{
// The end points of the debug lines drawn since the mark.
std::vector<Vector> LineEnds(size_t from)
{
	std::vector<Vector> ends;
	const std::vector<std::string>& log = ClientTestHost().DebugOverlay().m_log;
	for (size_t i = from; i < log.size(); ++i)
	{
		Vector a, b;
		// Log lines that do not hold six numbers in this form are skipped. What is kept is the end
		// minus the start, so direction and length can be read without knowing where the arc
		// began.
		if (sscanf(log[i].c_str(), "line (%f %f %f) (%f %f %f)", &a.x, &a.y, &a.z, &b.x, &b.y, &b.z) == 6)
			ends.push_back(b - a);
	}
	return ends;
}
} // namespace

TEST_F(TempEntKindsTest, ATeslaOfThreeBeamsFansTwoArcsAThirdOfATurnApartAndOneAnywhere)
{
	cvar->FindVar("r_visualizetraces")->SetValueInt(1);
	// The debug log is not emptied, so lines are read from this mark on and those of earlier tests
	// do not count.
	const size_t mark = ClientTestHost().DebugOverlay().m_log.size();
	TeslaInfo info;
	info.m_vPos = Vector(0, 0, 2000); // nothing within reach: every attempt misses
	info.m_nBeams = 3;
	info.m_flRadius = 16.0f;
	info.m_pszSpriteName = "sprites/physbeam.vmt";
	info.m_flBeamWidth = 4.0f;
	info.m_vColor = Vector(1, 1, 1);
	info.m_flTimeVisible = 0.3f;
	beams->ClearBeams();
	FX_Tesla(info);
	cvar->FindVar("r_visualizetraces")->SetValueInt(0);
	const std::vector<Vector> ends = LineEnds(mark);
	// Three arcs with four tries each. Entries 0 to 3 belong to the first arc, 4 to 7 to the
	// second and 8 to 11 to the third.
	ASSERT_EQ(ends.size(), 12u) << "four tries an arc";
	auto yaw = [](const Vector& v) { return std::atan2(v.y, v.x) * 180.0f / 3.14159265f; };
	// The differences are wrapped to half a turn either way, so yaws of 179 and -181 degrees count
	// as equal. The third arc may point anywhere, so only its length is checked.
	for (int i = 1; i < 4; ++i)
	{
		EXPECT_NEAR(std::remainder(yaw(ends[i]) - yaw(ends[0]), 360.0f), 0.0f, 0.1f) << "one yaw per ring arc";
		EXPECT_NEAR(std::remainder(yaw(ends[4 + i]) - yaw(ends[4]), 360.0f), 0.0f, 0.1f);
	}
	EXPECT_NEAR(std::remainder(yaw(ends[4]) - yaw(ends[0]), 360.0f), 120.0f, 0.1f);
	for (const Vector& end : ends)
		EXPECT_NEAR(end.Length(), 16.0f, 0.05f);
}

TEST_F(TempEntKindsTest, AHitboxArcDrawsItsWidthNoiseAndLightFromTheEnginesRandomStream)
{
	C_BaseEntity* player = ClientEntityList().GetBaseEntity(1);
	ASSERT_NE(player, nullptr);
	// Entity lights from earlier tests go first, as the search below takes whatever light carries
	// the key.
	ClientTestHost().ClientRender().effects.entityLights.clear();
	beams->ClearBeams();
	CFixedRandom random(1.0f); // every engine draw answers its range's high end
	FX_BuildTeslaHitbox(player, 1, 2, 0.0f, Vector(1, 1, 1), 0.1f);
	EXPECT_GE(random.draws, 3) << "width, noise and light radius";
	const DynamicLight* light = nullptr;
	for (const DynamicLight& l : ClientTestHost().ClientRender().effects.entityLights)
		if (l.key == 1 + (1 << 28))
			light = &l;
	ASSERT_NE(light, nullptr);
	EXPECT_EQ(light->radius, 128.0f);
	// The light loses its full radius of 128 within the 0.1 s the arc is shown, hence 128 / 0.1 =
	// 1280.
	EXPECT_EQ(light->decay, 1280.0f);
}

TEST_F(TempEntKindsTest, ATeslaMessageIsReadWholeOrNotAtAllAndEveryBurstOfAnUpdateArcsInOneThink)
{
	// The fields must be written in the order and sizes the entity reads them. cutBytes shortens
	// the finished message from its end, which is where a broken message would stop.
	auto message = [](int alpha, int beamCount, int cutBytes)
	{
		std::vector<uint8_t> bytes(64);
		CBitBufferWriter out(bytes.data(), static_cast<int32_t>(bytes.size()));
		out.WriteBitVec3Coord(Vector(0, 0, 2000));
		out.WriteShort(0);
		out.WriteFloat(16.0f);
		out.WriteByte(255);
		out.WriteByte(128);
		out.WriteByte(0);
		out.WriteByte(alpha);
		out.WriteByte(beamCount);
		out.WriteFloat(4.0f);
		out.WriteFloat(0.5f);
		bytes.resize(static_cast<size_t>(out.GetNumBytesWritten() - cutBytes));
		return bytes;
	};
	C_Tesla* tesla = new C_Tesla;
	ASSERT_TRUE(tesla->InitializeAsClientEntity(nullptr, 0));
	// The sound and sprite names belong to the entity, not to the message, so they are set once
	// here and each burst takes them from there.
	strcpy(tesla->m_SoundName, "Player.FallDamage");
	strcpy(tesla->m_iszSpriteName, "sprites/physbeam.vmt");
	CHostEngineSound& sound = ClientTestHost().ClientEngineSound();

	// Every field counts, alpha aside; a message cut anywhere is dropped whole.
	for (int cut : {1, 4, 10})
	{
		std::vector<uint8_t> bytes = message(255, 6, cut);
		CBitBufferReader in(bytes.data(), static_cast<int32_t>(bytes.size()));
		tesla->ReceiveMessage(0, in);
		EXPECT_TRUE(tesla->PendingArcs().empty()) << cut;
	}
	const size_t played = sound.m_plays.size();
	// Two messages that differ in alpha alone arrive before any think, which tests both the
	// waiting list and that the alpha byte is ignored.
	for (int alpha : {0, 255})
	{
		std::vector<uint8_t> bytes = message(alpha, 6, 0);
		CBitBufferReader in(bytes.data(), static_cast<int32_t>(bytes.size()));
		tesla->ReceiveMessage(0, in);
	}
	ASSERT_EQ(tesla->PendingArcs().size(), 2u);
	EXPECT_EQ(sound.m_plays.size(), played + 2) << "a sound a burst";
	const TeslaInfo& a = tesla->PendingArcs()[0];
	const TeslaInfo& b = tesla->PendingArcs()[1];
	EXPECT_EQ(a.m_vColor, b.m_vColor) << "the alpha byte changes nothing";
	// Colour bytes become fractions of 255, so 128 arrives as about 0.502.
	EXPECT_EQ(a.m_vColor, Vector(1.0f, 128 / 255.0f, 0.0f));
	EXPECT_EQ(a.m_nBeams, 6);
	EXPECT_EQ(a.m_flTimeVisible, 0.5f);
	EXPECT_STREQ(a.m_pszSpriteName, "sprites/physbeam.vmt");

	beams->ClearBeams();
	tesla->ClientThink();
	EXPECT_TRUE(tesla->PendingArcs().empty());
	// Two bursts of six beams each; the list is empty after the think, so none of them arcs twice.
	EXPECT_EQ(ViewBeams_ActiveCount(), 12) << "both bursts in the one think";

	// A count byte beyond the pool meets the pool's limit.
	std::vector<uint8_t> bytes = message(255, 250, 0);
	CBitBufferReader in(bytes.data(), static_cast<int32_t>(bytes.size()));
	tesla->ReceiveMessage(0, in);
	ASSERT_EQ(tesla->PendingArcs().size(), 1u);
	// The count is kept as sent and is not limited on arrival; the beam pool limits it when the
	// arcs are made.
	EXPECT_EQ(tesla->PendingArcs()[0].m_nBeams, 250);
	// The twelve beams of the earlier think would take up places in the pool, so they go before
	// its limit is measured.
	beams->ClearBeams();
	tesla->ClientThink();
	EXPECT_EQ(ViewBeams_ActiveCount(), 128);
	beams->ClearBeams();
	tesla->Release();
}

TEST_F(TempEntKindsTest, AnImpactGlowFadesToBlackInATenthOfASecond)
{
	CGlowOverlay::DeleteAllListed();
	CImpactOverlay* glow = FX_GunshipImpact(Vector(0, 0, 40), Vector(0, 0, 1), 1.0f, 0.5f, 0.0f);
	ASSERT_EQ(CGlowOverlay::ListedCount(), 1);
	// The glow is placed one unit out along the surface's normal, from z 40 to 41.
	EXPECT_EQ(glow->m_vPos, Vector(0, 0, 41));
	// Each ShouldDraw call ages the glow by the frame time, so the test sets that by hand. After
	// 0.05 of 0.1 s half is left: red goes from 1 to 0.5 and green from 0.5 to 0.25.
	g_engineGlobals->frametime = 0.05f;
	ASSERT_TRUE(glow->ShouldDraw());
	EXPECT_NEAR(glow->m_Sprites[0].m_vColor.x, 0.5f, 1e-4f);
	EXPECT_NEAR(glow->m_Sprites[0].m_vColor.y, 0.25f, 1e-4f);
	EXPECT_NEAR(glow->m_Sprites[0].m_flHorzSize, 0.06f, 1e-4f);
	EXPECT_FALSE(glow->ShouldDraw()) << "gone at 0.1 s";
	CGlowOverlay::DeleteAllListed();

	// The command pointer knows four colours.
	for (int colour : {0, 3, 4, 7})
	{
		CEffectData data;
		data.m_nColor = static_cast<unsigned char>(colour);
		DispatchEffectToCallback("CommandPointer", data);
		// Colours 0 to 3 make one glow each; 4 and 7 lie beyond them and must make none.
		EXPECT_EQ(CGlowOverlay::ListedCount(), colour <= 3 ? 1 : 0) << colour;
		CGlowOverlay::DeleteAllListed();
	}
}

namespace
{
// A box in the partition's responsive list that keeps the blasts it is given.
class CBlastProbe : public C_BaseEntity
{
public:
	int GetPartitionCategory() override { return 2; }
	void ImpactTrace(const TraceResult& trace, int damageType, const char*) override
	{
		// The blast arrives as a trace, and its start-to-end vector carries both the direction and
		// the strength, so that is what is kept.
		pushes.push_back(trace.endpos - trace.startpos);
		damageTypes.push_back(damageType);
	}
	std::vector<Vector> pushes;
	std::vector<int> damageTypes;
};
} // namespace

TEST_F(TempEntKindsTest, AnExplosionPushesWhatItReachesByItsShareOfTheMagnitude)
{
	CBlastProbe* probe = new CBlastProbe;
	ASSERT_TRUE(probe->InitializeAsClientEntity(nullptr, 0));
	probe->CollisionProp()->SetCollisionBounds(Vector(-4, -4, -4), Vector(4, 4, 4));
	probe->SetSolid(2);
	probe->OnRestore();
	// Radius 100, magnitude 10: the share is 10 - d / 10, so nothing at 90 units or beyond.
	const Vector blast(0, 0, 60);
	struct Case
	{
		float distance;
		bool pushed;
	} cases[] = {{20.0f, true}, {80.0f, true}, {89.0f, true}, {90.0f, false}, {95.0f, false}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.distance);
		probe->SetAbsOrigin(blast + Vector(0, c.distance, 0));
		// The explosion finds entities through the partition, so the entry must follow each move;
		// otherwise the box would still be found at its last place.
		probe->CollisionProp()->RefreshPartitionEntry();
		probe->pushes.clear();
		CBroadcastRecipientFilter everyone;
		g_pTempEntsSystem->Explosion(everyone, 0.0f, &blast, 0, 1.0f, 15, TE_EXPLFLAG_NOFIREBALL, 100, 10);
		ASSERT_EQ(probe->pushes.size(), c.pushed ? 1u : 0u);
		if (!c.pushed)
			continue;
		EXPECT_EQ(probe->damageTypes.back(), 64) << "a blast";
		// Along the line from the blast, as long as the share, with the start lowered 32 more.
		const Vector push = probe->pushes.back();
		// At 20 units the push is 10 - 2 = 8 and at 89 it is 1.1. At 90 the share is 1 and nothing
		// is pushed, so a share has to be above 1 to count.
		EXPECT_NEAR(push.y, 10.0f - c.distance / 10.0f, 1e-3f);
		EXPECT_NEAR(push.z, 32.0f, 1e-3f);
	}
	// Without a radius or a magnitude nothing is pushed.
	probe->SetAbsOrigin(blast + Vector(0, 20, 0));
	probe->CollisionProp()->RefreshPartitionEntry();
	probe->pushes.clear();
	CBroadcastRecipientFilter everyone;
	// The box stands at 20 units, where the loop above saw a push, so the zero radius here and the
	// zero magnitude next are what stops it.
	g_pTempEntsSystem->Explosion(everyone, 0.0f, &blast, 0, 1.0f, 15, TE_EXPLFLAG_NOFIREBALL, 0, 10);
	g_pTempEntsSystem->Explosion(everyone, 0.0f, &blast, 0, 1.0f, 15, TE_EXPLFLAG_NOFIREBALL, 100, 0);
	EXPECT_TRUE(probe->pushes.empty());
	probe->Release();
}

// In the impacts demo's deep tank, off to the side of its targets.
TEST(TempEntExplosionWater, UnderWaterAnExplosionBubblesAndNeverGlowsWhateverItsFlags)
{
	// The fixture loads another map, so this test starts its own level and gets the client's state
	// without SetUp.
	ClientLevel level("impacts_demo");
	ASSERT_TRUE(level.Started());
	const Vector underwater(-500, -500, 50), air(-500, -500, 400);
	for (int flags : {0, TE_EXPLFLAG_NOFIREBALL})
	{
		SCOPED_TRACE(flags);
		g_ParticleMgr.RemoveAllEffects();
		CGlowOverlay::DeleteAllListed();
		CBroadcastRecipientFilter everyone;
		g_pTempEntsSystem->Explosion(everyone, 0.0f, &underwater, 0, 1.0f, 15, flags, 0, 100);
		// The list must stay empty with either flag value: under water it is the place of the
		// blast that decides, not the fireball flag.
		EXPECT_EQ(CGlowOverlay::ListedCount(), 0);
		EXPECT_GT(ParticlesOf("waterexp_bubbles"), 0);
		EXPECT_EQ(ParticlesOf("exp_smoke"), 0);
		// Above the water the same explosion is a fireball with its glow, unless the flag says no.
		g_ParticleMgr.RemoveAllEffects();
		g_pTempEntsSystem->Explosion(everyone, 0.0f, &air, 0, 1.0f, 15, flags, 0, 100);
		EXPECT_EQ(CGlowOverlay::ListedCount(), flags ? 0 : 1);
		// No bubbles in the air, though the underwater blast came just before: its particles were
		// removed in between, so a leftover cannot be counted.
		EXPECT_EQ(ParticlesOf("waterexp_bubbles"), 0);
	}
	CGlowOverlay::DeleteAllListed();
	g_ParticleMgr.RemoveAllEffects();
}

TEST_F(TempEntKindsTest, TheTraceLineEntityDrawsItsLineAndACubeWhereItHits)
{
	C_TestTraceline* probe = new C_TestTraceline;
	ASSERT_TRUE(probe->InitializeAsClientEntity(nullptr, 0));
	CHostMaterialSystem& hostMaterials = ClientTestHost().Materials();
	struct Case
	{
		const char* what;
		QAngle angles;
		// Two vertices a line: 2 for the traced line and 2 x 24 = 48 for the cube, so 50 on a hit.
		size_t vertices; // the line, and 24 edges of a cube on a hit
	} cases[] = {{"at the far wall", QAngle(0, 0, 0), 2 + 48}, {"up into the sky", QAngle(-90, 0, 0), 2}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		probe->SetAbsOrigin(Vector(0, 0, 64));
		probe->SetAbsAngles(c.angles);
		// A new frame is begun for each case, since the check below wants exactly one draw and
		// would otherwise count the case before.
		hostMaterials.BeginFrame(1);
		probe->DrawModel(1);
		ASSERT_EQ(hostMaterials.Draws().size(), 1u);
		const HostMeshDraw& draw = hostMaterials.Draws()[0];
		EXPECT_EQ(draw.material, "shadertest/wireframevertexcolor");
		EXPECT_EQ(draw.primitive, MATERIAL_LINES);
		// A trace that ends in the sky draws no cube, so the second case keeps the line's two
		// vertices alone.
		EXPECT_EQ(draw.vertices.size(), c.vertices);
	}
	probe->Release();
}
