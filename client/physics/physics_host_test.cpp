// The client's own physics world under the host: its environment per level,
// the pairs it lets collide, the impacts, scrapes and splashes it sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/effects/particles_test_util.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/world/host_physics.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_services.h"
#include "platform/host/host_soundscripts.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/physics/physics_flags.h"
#include "shared/sound/soundenvelope.h"
#include "shared/physics/physics_setup.h"

namespace
{
// Tests of the client's physics that feed it chosen values and read back what it did. The fixture
// starts a level, which brings up the physics environment, and lends entities and small spheres
// that it destroys afterwards. Most cases call the collision solver, the event handler or the
// scrape functions directly, so a threshold can be hit exactly; a few run real ticks. Results are
// read from the impact queue, the friction volumes, the pending log and the host's recorded sound
// plays. The globals, console variables and surface table are shared by the process, so cases
// restore what they change or add things once.
class CPhysBox : public C_BaseEntity
{
public:
	CPhysBox() { InitializeAsClientEntity(nullptr, 0); }
};

// The name must belong to a registered variable, because the lookup's result is used at once. The
// value outlives the test, so whoever changes a variable has to set it back.
void SetWorldVar(const char* name, const char* value) { cvar->FindVar(name)->SetValueString(value); }

// A pool surface at a given height, as a water volume's controller reports it.
class CFakeFluid final : public IPhysicsFluidController
{
public:
	explicit CFakeFluid(float height) : m_height(height) {}
	void SetGameData(void*) override {}
	void* GetGameData() const override { return nullptr; }
	// An upward normal with the height as distance describes the plane z = m_height. With 48 the
	// splash lines must report z 48.0, although the bodies in those tests sit at z 40.
	void GetSurfacePlane(Vector* normal, float* dist) const override
	{
		*normal = Vector(0, 0, 1);
		*dist = m_height;
	}
	float GetDensity() const override { return 1000.0f; }
	int GetContents() const override { return 0x20; }
	void WakeAllSleepingObjects() override {}

private:
	float m_height;
};

class ClientPhysicsWorld : public ::testing::Test
{
protected:
	// Tests overwrite curtime and frametime, so the globals are kept whole for TearDown. The
	// pending log is shared by the process and has to start empty, since tests count its lines
	// from zero.
	void SetUp() override
	{
		m_saved = *g_engineGlobals;
		PhysicsPendingLog().clear();
	}
	void TearDown() override
	{
		// The spheres go before the boxes they name as owner, so no sphere here outlives a box
		// still on the list. A test that attaches one of these spheres to an entity must detach it
		// before this point, or the entity is left holding a destroyed object.
		for (IPhysicsObject* object : m_objects)
			g_PhysicsEnvironment->DestroyObject(object);
		for (CPhysBox* box : m_boxes)
			box->Release();
		*g_engineGlobals = m_saved;
		// Both variables return to the values the other tests expect. It is done here rather than
		// in the tests because a failed ASSERT leaves the test body early.
		SetWorldVar("cl_ragdoll_collide", "0");
		SetWorldVar("cl_phys_timescale", "1");
	}
	// The fixture keeps the entity until TearDown and releases it there, so a test must not
	// release a box it got from here.
	CPhysBox* Box()
	{
		m_boxes.push_back(new CPhysBox);
		return m_boxes.back();
	}
	// Makes a moving sphere of radius 4 that names the owner as its game data. The entity itself
	// is not told of the object: tests that need the entity to follow it call VPhysicsSetObject as
	// well, and Wake when it has to be stepped.
	IPhysicsObject* Sphere(C_BaseEntity* owner, const Vector& origin, int flags = 0, const char* surface = "default")
	{
		objectparams_t params = g_PhysDefaultObjectParams;
		params.pGameData = owner;
		IPhysicsObject* object = g_PhysicsEnvironment->CreateSphereObject(
			4.0f, g_SurfaceProps->GetSurfaceIndex(surface), origin, QAngle(0, 0, 0), &params, false);
		object->SetGameFlags(static_cast<uint16_t>(flags));
		m_objects.push_back(object);
		return object;
	}

	// Metal that sounds as it scrapes: the sample game's metal has no scrape sound of its own.
	static int ScrapingMetal()
	{
		// The surface table and the host's sound scripts outlast a single test, so the surface and
		// its sound are added once for the process. The sound named in the surface text and the
		// script entry's name must stay the same.
		static bool added = false;
		if (!added)
		{
			added = true;
			g_SurfaceProps->ParseSurfaceData("test", "scrapingmetal\n{\n\tbase metal\n\tscraperough Test.MetalScrape\n}\n");
			HostSoundEntry scrape;
			scrape.name = "Test.MetalScrape";
			scrape.params.SetChannel("CHAN_BODY");
			scrape.waves = {"test/metal_scrape.wav"};
			ClientTestHost().SoundEmitter().AddScriptEntry(scrape);
		}
		return g_SurfaceProps->GetSurfaceIndex("scrapingmetal");
	}

	// As the first of these members it is built before SetUp and destroyed after TearDown has run,
	// so the environment is there for both.
	ClientLevel m_level{"damage_demo"};
	std::vector<CPhysBox*> m_boxes;
	std::vector<IPhysicsObject*> m_objects;
	ClientGlobals m_saved;
};
} // namespace

TEST_F(ClientPhysicsWorld, EachLevelHasItsOwnEnvironmentWithTheWorldInIt)
{
	ASSERT_NE(g_PhysicsEnvironment, nullptr);
	ASSERT_NE(GetPhysicsWorldObject(), nullptr);
	EXPECT_TRUE(GetPhysicsWorldObject()->IsStatic());
	Vector gravity;
	g_PhysicsEnvironment->GetGravity(&gravity);
	EXPECT_EQ(gravity, Vector(0, 0, -cvar->FindVar("sv_gravity")->GetFloat())) << "the one shared sv_gravity";
	EXPECT_FLOAT_EQ(g_PhysicsEnvironment->GetSimulationTimestep(), 0.015f);
}

// The engine's HUD reset sets the environment's clock back to its start.
TEST_F(ClientPhysicsWorld, AHudResetSetsThePhysicsClockBack)
{
	ASSERT_NE(g_PhysicsEnvironment, nullptr);
	// Steps the environment itself, past the game system, because a clock above zero is all the
	// reset needs to prove itself. The reset then comes in through the client's HudReset, which
	// checks the whole path and not just PhysicsReset.
	g_PhysicsEnvironment->Simulate(0.1f);
	ASSERT_GT(g_PhysicsEnvironment->GetSimulationTime(), 0.0f);
	ClientTestHost().Client()->HudReset();
	EXPECT_EQ(0.0f, g_PhysicsEnvironment->GetSimulationTime());
}

TEST_F(ClientPhysicsWorld, VehicleTracesSeeTheFloorAndThePoolsWater)
{
	IPhysicsGameTrace* trace = PhysGetGameTrace();
	ASSERT_NE(trace, nullptr);
	// Both points are at height 24. The first lies in the pool, between its floor at 0 and its
	// surface at 48; the second is at the same height away from the pool, so height alone cannot
	// give the answer.
	EXPECT_TRUE(trace->VehiclePointInWater(Vector(0, 300, 24)));
	EXPECT_FALSE(trace->VehiclePointInWater(Vector(0, -200, 24)));
	// Straight down into the pool: only the ray that stops at water stops at its surface.
	Ray ray;
	// The ray ends at -8, below the floor, so the dry trace has a floor to hit. Both traces share
	// this ray, and the difference between 0 and 48 comes from the water alone.
	ray.Init(Vector(0, 300, 100), Vector(0, 300, -8));
	TraceResult dry, wet;
	trace->VehicleTraceRay(ray, nullptr, &dry);
	trace->VehicleTraceRayWithWater(ray, nullptr, &wet);
	EXPECT_NEAR(dry.endpos.z, 0.0f, 0.1f) << "the pool's floor";
	EXPECT_NEAR(wet.endpos.z, 48.0f, 0.1f) << "the water's surface";
}

TEST_F(ClientPhysicsWorld, PairsSetApartNeverCollide)
{
	IPhysicsCollisionSolver* solver = ClientCollisionSolver();
	CPhysBox* a = Box();
	CPhysBox* b = Box();
	IPhysicsObject* first = Sphere(a, Vector(0, -200, 100));
	IPhysicsObject* second = Sphere(b, Vector(20, -200, 100));
	// A baseline: without ragdoll flags or a shared owner the pair collides, so a later 0 can come
	// only from the pair set. The spheres are 20 apart with radius 4 and never need to touch,
	// since the solver is asked directly.
	ASSERT_EQ(solver->ShouldCollide(first, second, a, b), 1);
	// One signature for the three ways of naming a pair, so a single loop can run them. Each
	// lambda uses the two arguments its way needs and ignores the others.
	const struct
	{
		const char* what;
		void (*disable)(CPhysBox*, CPhysBox*, IPhysicsObject*, IPhysicsObject*);
		void (*enable)(CPhysBox*, CPhysBox*, IPhysicsObject*, IPhysicsObject*);
	} ways[] = {
		{"objects", [](CPhysBox*, CPhysBox*, IPhysicsObject* o0, IPhysicsObject* o1) { PhysObjectsDisableCollisions(o0, o1); },
		 [](CPhysBox*, CPhysBox*, IPhysicsObject* o0, IPhysicsObject* o1) { PhysObjectsEnableCollisions(o0, o1); }},
		{"owners", [](CPhysBox*, CPhysBox*, IPhysicsObject* o0, IPhysicsObject* o1) { PhysOwnersDisableCollisions(o0, o1); },
		 [](CPhysBox*, CPhysBox*, IPhysicsObject* o0, IPhysicsObject* o1) { PhysOwnersEnableCollisions(o0, o1); }},
		{"entities", [](CPhysBox* e0, CPhysBox* e1, IPhysicsObject*, IPhysicsObject*) { PhysEntitiesDisableCollisions(e0, e1); },
		 [](CPhysBox* e0, CPhysBox* e1, IPhysicsObject*, IPhysicsObject*) { PhysEntitiesEnableCollisions(e0, e1); }},
	};
	for (const auto& way : ways)
	{
		way.disable(a, b, first, second);
		EXPECT_EQ(solver->ShouldCollide(first, second, a, b), 0) << way.what;
		// The pair must collide again before the next way is tried, or a leftover entry would make
		// that way's disable look as if it worked.
		way.enable(a, b, first, second);
		EXPECT_EQ(solver->ShouldCollide(first, second, a, b), 1) << way.what;
	}
	PhysEntitiesDisableCollisions(a, b);
	// Disabled as (a, b) but asked as (b, a), and later enabled as (b, a) too: both the lookup and
	// the removal must ignore the order.
	EXPECT_TRUE(PhysEntitiesCollisionDisabled(b, a)) << "a pair has no order";
	PhysEntitiesEnableCollisions(a, nullptr); // nothing without both
	EXPECT_TRUE(PhysEntitiesCollisionDisabled(a, b));
	PhysEntitiesEnableCollisions(b, a);
	EXPECT_FALSE(PhysEntitiesCollisionDisabled(a, b));
}

TEST_F(ClientPhysicsWorld, ATurningBodysSurroundingBoxTurnsWithItFrameByFrame)
{
	CPhysBox* body = Box();
	body->SetSolid(SHAPE_VPHYSICS);
	body->SetMoveType(MOVETYPE_VPHYSICS);
	// A cube reaching 8 units each way, so its box is 16 wide while it stands on its axes. The
	// entity and the object both depend on it, and it is destroyed last.
	PhysicsShape* cube = g_PhysicsCollision->BBoxToCollide(Vector(-8, -8, -8), Vector(8, 8, 8));
	objectparams_t params = g_PhysDefaultObjectParams;
	params.pGameData = body;
	IPhysicsObject* object = g_PhysicsEnvironment->CreatePolyObject(cube, g_SurfaceProps->GetSurfaceIndex("default"),
																	Vector(0, -200, 300), QAngle(0, 0, 0), &params);
	ASSERT_NE(object, nullptr);
	body->VPhysicsSetObject(object);
	object->EnableGravity(false);
	const Vector spin(0, 0, 200); // degrees a second about the vertical
	object->SetVelocity(nullptr, &spin);
	object->Wake();
	Vector mins, maxs;
	body->CollisionProp()->WorldSpaceSurroundingBounds(&mins, &maxs);
	EXPECT_NEAR(maxs.x - mins.x, 16.0f, 0.01f);

	ClientTestHost().RunTicks(10);
	const float yaw = body->GetAbsAngles().y * static_cast<float>(M_PI) / 180.0f;
	// At a multiple of 90 degrees the turned cube's box is 16 wide again and a box that never
	// turned would pass. The width is 16 * sqrt(1 + |sin 2yaw|), so a sine above 0.2 means at
	// least 17.5, well beyond the 0.5 tolerance.
	ASSERT_GT(std::fabs(std::sin(2.0f * yaw)), 0.2f) << "it turned well off its axes";
	body->CollisionProp()->WorldSpaceSurroundingBounds(&mins, &maxs);
	// A square of side 16 turned by yaw spans 16 * (|cos| + |sin|). At 30 degrees that is 16 *
	// (0.866 + 0.5), about 21.9.
	EXPECT_NEAR(maxs.x - mins.x, 16.0f * (std::fabs(std::cos(yaw)) + std::fabs(std::sin(yaw))), 0.5f)
		<< "the box is the turned cube's";
	// This object is not on the fixture's list, so the entity destroys it here, before the shape
	// it was made from goes.
	body->VPhysicsDestroyObject();
	g_PhysicsCollision->DestroyCollide(cube);
}

TEST_F(ClientPhysicsWorld, WhichPairsCollide)
{
	IPhysicsCollisionSolver* solver = ClientCollisionSolver();
	CPhysBox* a = Box();
	CPhysBox* b = Box();
	IPhysicsObject* limbA = Sphere(a, Vector(0, -200, 100), PHYSF_PART_OF_RAGDOLL);
	IPhysicsObject* limbB = Sphere(b, Vector(0, -200, 120), PHYSF_PART_OF_RAGDOLL);
	// Shares its owner with limbA, which gives the one-entity cases their pair. It carries no
	// flags, so a refusal must come from the other object.
	IPhysicsObject* plainA = Sphere(a, Vector(0, -200, 140));
	IPhysicsObject* selfish = Sphere(a, Vector(0, -200, 160), PHYSF_NO_SELF_COLLISIONS);

	// Ragdoll parts of different entities pass through each other unless asked otherwise.
	EXPECT_EQ(solver->ShouldCollide(limbA, limbB, a, b), 0);
	SetWorldVar("cl_ragdoll_collide", "1");
	EXPECT_EQ(solver->ShouldCollide(limbA, limbB, a, b), 1);
	// One entity's parts: no model set, so they collide, unless one refuses its own.
	EXPECT_EQ(solver->ShouldCollide(limbA, plainA, a, a), 1);
	// The no-self-collision flag on one of the two is enough: selfish has it and plainA does not.
	EXPECT_EQ(solver->ShouldCollide(selfish, plainA, a, a), 0);
	// Without an entity on a side: always.
	EXPECT_EQ(solver->ShouldCollide(limbA, limbB, a, nullptr), 1);
	// A pair in the pair set never collides.
	g_PhysicsPairHash->AddObjectPair(a, b);
	// cl_ragdoll_collide is still 1 here and this pair collided above, so the 0 can come only from
	// the pair set. The entry is then removed so that it does not answer for the collision group
	// check that follows.
	EXPECT_EQ(solver->ShouldCollide(limbA, limbB, a, b), 0);
	g_PhysicsPairHash->RemoveObjectPair(a, b);
	// Debris against debris is the game rules' no.
	b->SetCollisionGroup(1);
	a->SetCollisionGroup(1);
	EXPECT_EQ(solver->ShouldCollide(limbA, limbB, a, b), 0);
}

TEST_F(ClientPhysicsWorld, ImpactsOnOneSurfaceMakeOneSoundAtTheLouderPlace)
{
	IPhysicsCollisionEvent* events = ClientCollisionEvents();
	CPhysBox* a = Box();
	CPhysBox* b = Box();
	const int wood = g_SurfaceProps->GetSurfaceIndex("wood");
	IPhysicsObject* quiet = Sphere(a, Vector(10, -200, 100), 0, "wood");
	IPhysicsObject* loud = Sphere(b, Vector(20, -200, 100), 0, "wood");
	// An impact must pass both gates, and the limits themselves are refused: speed 70 is too slow
	// even after a full second, 71 is too soon after 0.1 s, and 71 after 0.11 s makes a record.
	const struct
	{
		float speed, sinceLast;
		int records;
	} gates[] = {{70.0f, 1.0f, 0}, {71.0f, 0.1f, 0}, {71.0f, 0.11f, 1}};
	for (const auto& g : gates)
	{
		vcollisionevent_t event;
		event.pObjects[0] = quiet;
		event.surfaceProps[0] = wood;
		event.surfaceProps[1] = -1;
		event.collisionSpeed = g.speed;
		event.deltaCollisionTime = g.sinceLast;
		events->PostCollision(&event);
		EXPECT_EQ(g_PhysicsSystem.ImpactSounds().Count(), g.records) << g.speed << " " << g.sinceLast;
		g_PhysicsSystem.LevelInitPreEntity(); // empties the queue
	}

	vcollisionevent_t first;
	first.pObjects[0] = quiet;
	first.surfaceProps[0] = wood;
	// Both volumes fit (speed / 320) squared: 160 / 320 = 0.5 gives 0.25, and 240 / 320 = 0.75
	// gives 0.5625.
	first.collisionSpeed = 160.0f; // volume 0.25
	first.deltaCollisionTime = 1.0f;
	vcollisionevent_t second = first;
	second.pObjects[0] = loud;
	second.collisionSpeed = 240.0f; // volume 0.5625
	events->PostCollision(&first);
	events->PostCollision(&second);
	ASSERT_EQ(g_PhysicsSystem.ImpactSounds().Count(), 1);
	const ImpactSoundRecord& record = g_PhysicsSystem.ImpactSounds()[0];
	EXPECT_EQ(record.entity, b);
	EXPECT_NEAR(record.position.x, 20.0f, 1e-3f);
	// The volumes add up, 0.25 + 0.5625 = 0.8125, while the entity, the place and the squared
	// speed come from the louder impact alone.
	EXPECT_NEAR(record.volume, 0.8125f, 1e-4f);
	EXPECT_NEAR(record.speedSquared, 240.0f * 240.0f + 0.0001f, 1e-2f);
	// A third impact takes the sum to 0.8125 + 0.5625 = 1.375. The volume of 1 checked below
	// therefore shows the clamp and not a sum that happened to fit.
	events->PostCollision(&second);
	CHostEngineSound& sound = ClientTestHost().ClientEngineSound();
	// The host's list of plays keeps growing, so the checks compare against its length from before
	// the step.
	const size_t plays = sound.m_plays.size();
	g_PhysicsSystem.PhysicsSimulate();
	// Played once, from the world, the summed volume clamped to 1; the queue is empty after.
	ASSERT_EQ(sound.m_plays.size(), plays + 1);
	const CHostEngineSound::Play& play = sound.m_plays.back();
	EXPECT_EQ(play.wave, "qvsfx/physics/wood/wood_box_impact_hard1.wav");
	EXPECT_EQ(play.entity, 0);
	EXPECT_EQ(play.channel, 6);
	EXPECT_FLOAT_EQ(play.volume, 1.0f);
	EXPECT_EQ(play.soundLevel, 75);
	EXPECT_EQ(play.flags, 0);
	EXPECT_EQ(g_PhysicsSystem.ImpactSounds().Count(), 0);

	// A sound the scripts do not know ends the frame's impact sounds: the rest are dropped.
	g_SurfaceProps->ParseSurfaceData("test", "unscripted\n{\n\timpacthard No.Such.Impact\n}\n");
	const int unscripted = g_SurfaceProps->GetSurfaceIndex("unscripted");
	ASSERT_GE(unscripted, 0);
	// Records merge by surface, so the two different surfaces make two records. The queue is
	// played from its newest end: the unknown sound comes up first and stops the loop before the
	// wood is reached.
	vcollisionevent_t wooden = first;
	vcollisionevent_t silent = first;
	silent.pObjects[0] = Sphere(Box(), Vector(30, -200, 100), 0, "unscripted");
	silent.surfaceProps[0] = unscripted;
	events->PostCollision(&wooden); // older: played after the newer one
	events->PostCollision(&silent);
	g_PhysicsSystem.PhysicsSimulate();
	EXPECT_EQ(sound.m_plays.size(), plays + 1);
	EXPECT_EQ(g_PhysicsSystem.ImpactSounds().Count(), 0);
}

TEST_F(ClientPhysicsWorld, AFallingBodysImpactIsHeardThroughTheFrames)
{
	// A wooden ball dropped onto the floor: the level's frames step it, and it sounds as it lands.
	CPhysBox* box = Box();
	box->SetAbsOrigin(Vector(0, -200, 120));
	IPhysicsObject* ball = Sphere(box, Vector(0, -200, 120), 0, "wood");
	ball->Wake();
	CHostEngineSound& sound = ClientTestHost().ClientEngineSound();
	const size_t plays = sound.m_plays.size();
	bool heard = false;
	for (int tick = 0; tick < 120 && !heard; ++tick)
	{
		ClientTestHost().RunTicks(1);
		// Looks only at plays made since the drop began. It matches a part of the wave's name,
		// because the sound may pick one of several variants.
		for (size_t i = plays; i < sound.m_plays.size(); ++i)
			heard = heard || sound.m_plays[i].wave.find("wood_box_impact") != std::string::npos;
	}
	EXPECT_TRUE(heard);
}

TEST_F(ClientPhysicsWorld, TheLevelStartAsksForTheStaticPropsObjectsInItsEnvironment)
{
	const auto& props = ClientTestHost().ClientRender().staticProps;
	// The host notes the arguments of the request. Comparing the environment's address shows that
	// the request was made for this level's environment and not for an earlier one.
	EXPECT_EQ(props.physicsEnvironment, g_PhysicsEnvironment);
	EXPECT_EQ(props.physicsKeys, &g_SolidSetDefaults);
	EXPECT_GE(props.physicsRequests, 1);
}

TEST_F(ClientPhysicsWorld, ScrapesAreSilentBelow75AndFullAt15500AndDieAfterATenthOfASecond)
{
	const int metal = ScrapingMetal();
	const int concrete = g_SurfaceProps->GetSurfaceIndex("concrete");
	// The volume is (energy / 15500) squared, at most 1: 7750 gives 0.25 and 40000 stays at 1.
	// Energy 4000 is above 75, but its volume of about 0.067 is too quiet, so it stays silent as
	// well.
	const struct
	{
		float energy;
		float volume; // -1 silent
	} cases[] = {{74.9f, -1.0f}, {4000.0f, -1.0f}, {7750.0f, 0.25f}, {15500.0f, 1.0f}, {40000.0f, 1.0f}};
	for (const auto& c : cases)
	{
		CPhysBox* box = Box();
		const int patches = SoundPatchCount();
		PhysPlayScrapeSound(box, nullptr, c.energy, metal, concrete);
		EXPECT_NEAR(FrictionSoundVolume(box), c.volume, 1e-4f) << c.energy;
		EXPECT_EQ(SoundPatchCount(), patches + (c.volume > 0.0f ? 1 : 0)) << c.energy << ": a loop while it scrapes";
		// Called for the silent cases too, where it must change nothing. For the others it takes
		// the looping sound away, and the patch count returns to what it was.
		StopFrictionSound(box);
		EXPECT_EQ(SoundPatchCount(), patches) << c.energy << ": the loop goes with the scrape";
	}

	// Dust on concrete from 7840, sparks off metal only above 25000.
	const struct
	{
		float energy;
		bool dust, sparks;
	} effects[] = {{7839.0f, false, false}, {7840.0f, true, false}, {25000.0f, true, false}, {25001.0f, true, true}};
	for (const auto& e : effects)
	{
		ClearParticles();
		// Metal and concrete go in together so that one energy tests both effects: 7839 shows
		// neither, 7840 dust, 25000 still dust alone, and 25001 sparks as well. The limit counts
		// as enough for dust but not for sparks.
		PhysScrapeEffect(Vector(0, 0, 0), Vector(10, 0, 0), e.energy, metal, concrete);
		EXPECT_EQ(!EffectParticles("dust").particles.empty(), e.dust) << e.energy;
		EXPECT_EQ(!EffectParticles("FX_MetalSpark 1").particles.empty(), e.sparks) << e.energy;
	}
	ClearParticles();

	// A scrape whose sound the scripts do not know is silent.
	CPhysBox* unscripted = Box();
	UpdateFrictionSound(unscripted, nullptr, "No.Such.Scrape", 0.5f);
	EXPECT_FLOAT_EQ(FrictionSoundVolume(unscripted), -1.0f);

	// A friction sound whose updates stop dies 0.1 seconds after the last one.
	CPhysBox* scraper = Box();
	UpdateFrictionSound(scraper, nullptr, "Test.MetalScrape", 0.5f);
	EXPECT_FLOAT_EQ(FrictionSoundVolume(scraper), 0.5f);
	// With a frame time of zero the physics does not advance, yet the call still looks for stale
	// friction sounds. The clock is moved by hand instead: the sound lives at 0.1 s after its
	// update and is gone at 0.11 s.
	g_engineGlobals->frametime = 0.0f;
	g_engineGlobals->curtime += 0.1f;
	g_PhysicsSystem.PhysicsSimulate();
	EXPECT_FLOAT_EQ(FrictionSoundVolume(scraper), 0.5f) << "0.1 s is not yet stale";
	g_engineGlobals->curtime += 0.01f;
	g_PhysicsSystem.PhysicsSimulate();
	EXPECT_FLOAT_EQ(FrictionSoundVolume(scraper), -1.0f);
}

namespace
{
// A clock for splashes that only moves on, 3 s a step, past every time the other tests use.
float SplashClock()
{
	static float clock = 10000.0f;
	return clock += 3.0f;
}
} // namespace

TEST_F(ClientPhysicsWorld, RagdollPartsSplashOnlyFastEnoughAndOncePerHalfSecond)
{
	IPhysicsCollisionEvent* events = ClientCollisionEvents();
	CFakeFluid pool(48.0f);
	// Two cases must stay silent, one for being too slow and one for not being a ragdoll part. The
	// other two make five lines whatever their kind: a fast entry splashes and a slower one
	// ripples.
	const struct
	{
		float speed;
		int flags;
		size_t lines;
		const char* first; // how the first line begins
	} cases[] = {{24.0f, PHYSF_PART_OF_RAGDOLL, 0, ""},
				 {200.0f, 0, 0, ""},
				 {200.0f, PHYSF_PART_OF_RAGDOLL, 5, "splash at 0.0 300.0 48.0 scale "},
				 {100.0f, PHYSF_PART_OF_RAGDOLL, 5, "ripple at 0.0 300.0 48.0 scale 1.50 colour "}};
	for (const auto& c : cases)
	{
		// Past the gate of any splash an earlier entity at the same address left, in this test or
		// an earlier one that started from the same clock.
		g_engineGlobals->curtime = SplashClock();
		PhysicsPendingLog().clear();
		CPhysBox* body = Box();
		body->SetAbsOrigin(Vector(0, 300, 40));
		IPhysicsObject* part = Sphere(body, Vector(0, 300, 40), c.flags);
		Vector velocity(0, 0, -c.speed);
		part->SetVelocity(&velocity, nullptr);
		events->FluidStartTouch(part, &pool);
		ASSERT_EQ(PhysicsPendingLog().size(), c.lines) << c.speed;
		if (c.lines)
		{
			// Searching backwards from position 0 can match only at the very start, so this tests
			// a prefix. The scale after it is partly random for splashes and is left out.
			EXPECT_EQ(PhysicsPendingLog()[0].rfind(c.first, 0), 0u) << PhysicsPendingLog()[0];
		}
		// Again at once: the gate holds for half a second.
		PhysicsPendingLog().clear();
		events->FluidStartTouch(part, &pool);
		EXPECT_TRUE(PhysicsPendingLog().empty()) << c.speed;
	}
}

TEST_F(ClientPhysicsWorld, ASplashFromAClockSetBackSinceGatesNothing)
{
	IPhysicsCollisionEvent* events = ClientCollisionEvents();
	CFakeFluid pool(48.0f);
	CPhysBox* body = Box();
	body->SetAbsOrigin(Vector(0, 300, 40));
	IPhysicsObject* part = Sphere(body, Vector(0, 300, 40), PHYSF_PART_OF_RAGDOLL);
	Vector velocity(0, 0, -200);
	part->SetVelocity(&velocity, nullptr);
	g_engineGlobals->curtime = 500.0f;
	events->FluidStartTouch(part, &pool);
	// This splash leaves its time, 500, with the entity. A gate that only waited for 500.5 would
	// silence the entity for minutes once the clock is back at 1, so a time in the future must not
	// count.
	ASSERT_EQ(PhysicsPendingLog().size(), 5u);
	// A new level's clock starts again near 0: the splash of the later time is no gate.
	g_engineGlobals->curtime = 1.0f;
	PhysicsPendingLog().clear();
	events->FluidStartTouch(part, &pool);
	EXPECT_EQ(PhysicsPendingLog().size(), 5u);
	PhysicsPendingLog().clear();
	events->FluidStartTouch(part, &pool);
	EXPECT_TRUE(PhysicsPendingLog().empty()) << "the gate holds from the new time on";
}

TEST_F(ClientPhysicsWorld, SplashesScaleAtTheCentreAndRipplesWanderToTheLitCorners)
{
	IPhysicsCollisionEvent* events = ClientCollisionEvents();
	CFakeFluid pool(48.0f);
	// The first of the five lines is the centre and is the largest. A splash has 8 to 10 there and
	// 4 to 6 in the rest; a ripple has exactly 1.5 and then 0.25 to 0.5.
	const struct
	{
		float speed;
		const char* kind;
		float centreMin, centreMax; // the first line's scale
		float restMin, restMax;		// the other four's
	} cases[] = {{200.0f, "splash", 8.0f, 10.0f, 4.0f, 6.0f}, {100.0f, "ripple", 1.5f, 1.5f, 0.25f, 0.5f}};
	for (const auto& c : cases)
	{
		// Past the gate of any splash an earlier entity at the same address left, in this test or
		// an earlier one that started from the same clock.
		g_engineGlobals->curtime = SplashClock();
		PhysicsPendingLog().clear();
		CPhysBox* body = Box();
		body->SetAbsOrigin(Vector(0, 300, 40));
		IPhysicsObject* part = Sphere(body, Vector(0, 300, 40), PHYSF_PART_OF_RAGDOLL);
		Vector velocity(0, 0, -c.speed);
		part->SetVelocity(&velocity, nullptr);
		events->FluidStartTouch(part, &pool);
		ASSERT_EQ(PhysicsPendingLog().size(), 5u) << c.kind;
		for (size_t i = 0; i < 5; ++i)
		{
			char kind[16] = "";
			float x = 0, y = 0, z = 0, scale = 0;
			float colour[3] = {0, 0, 0};
			float luminosity = 0;
			const std::string& line = PhysicsPendingLog()[i];
			// The kind, the place and the scale are the five values a line must have. Colour and
			// luminosity keep their zeros when a line lacks them, and the number between them is
			// skipped without being counted.
			ASSERT_GE(sscanf(line.c_str(), "%15s at %f %f %f scale %f colour %f %f %f %*f %f", kind, &x, &y, &z, &scale,
							 &colour[0], &colour[1], &colour[2], &luminosity),
					  5)
				<< line;
			EXPECT_STREQ(kind, c.kind);
			EXPECT_FLOAT_EQ(z, 48.0f) << "on the surface";
			const bool centre = i == 0;
			EXPECT_GE(scale, centre ? c.centreMin : c.restMin) << line;
			EXPECT_LE(scale, centre ? c.centreMax : c.restMax) << line;
			// Splashes stay at the centre; the four ripples after the first wander up to 32 units.
			const float wander = std::max(fabsf(x - 0.0f), fabsf(y - 300.0f));
			if (centre || c.speed > 150.0f)
				EXPECT_FLOAT_EQ(wander, 0.0f) << line;
			else
				EXPECT_LE(wander, 32.0f) << line;
			if (c.speed <= 150.0f && centre)
			{
				// The host's light is 0.75 everywhere: colour 0.75 + 0.75 / 4, luminosity 3 kept at 1.
				EXPECT_NEAR(colour[0], 0.9375f, 0.01f) << line;
				EXPECT_NEAR(colour[2], 0.9375f, 0.01f) << line;
				EXPECT_FLOAT_EQ(luminosity, 1.0f) << line;
			}
		}
	}
}

TEST_F(ClientPhysicsWorld, TimescaleZeroStillCopiesAwakeObjectsIntoTheirEntities)
{
	SetWorldVar("cl_phys_timescale", "0");
	CPhysBox* box = Box();
	box->SetMoveType(MOVETYPE_VPHYSICS);
	IPhysicsObject* object = Sphere(box, Vector(0, -200, 100));
	box->VPhysicsSetObject(object);
	object->Wake();
	// Moves the object alone, so the entity reaches the new place and angle only if the frame's
	// call copies them. The object must be awake, since sleeping ones are not copied.
	object->SetPosition(Vector(5, -200, 100), QAngle(0, 30, 0), true);
	g_engineGlobals->frametime = 0.015f;
	const float before = g_PhysicsEnvironment->GetSimulationTime();
	g_PhysicsSystem.PhysicsSimulate();
	EXPECT_FLOAT_EQ(g_PhysicsEnvironment->GetSimulationTime(), before);
	EXPECT_EQ(box->GetAbsOrigin(), Vector(5, -200, 100));
	EXPECT_NEAR(box->GetAbsAngles().y, 30.0f, 1e-3f);
	// The fixture destroys this sphere itself, so the entity has to let go of it first.
	box->VPhysicsSetObject(nullptr);
}

TEST_F(ClientPhysicsWorld, AddedVelocityGoesToAPhysicsDrivenEntitysObject)
{
	CPhysBox* box = Box();
	IPhysicsObject* object = Sphere(box, Vector(0, -200, 100));
	box->VPhysicsSetObject(object);
	object->Wake();
	box->AddVelocity(Vector(0, 0, 50));
	EXPECT_EQ(box->GetLocalVelocity(), Vector(0, 0, 50)) << "not physics-driven: its own velocity";
	// The entity and the object stay as they were and only the move type changes, which shows that
	// it decides where the velocity goes. Having a physics object is not enough.
	box->SetMoveType(MOVETYPE_VPHYSICS);
	box->AddVelocity(Vector(30, 0, 0));
	Vector velocity;
	object->GetVelocity(&velocity, nullptr);
	EXPECT_NEAR(velocity.x, 30.0f, 1e-3f) << "the object takes the change";
	EXPECT_EQ(box->GetLocalVelocity(), Vector(0, 0, 50)) << "the entity's own velocity stays";
	box->VPhysicsSetObject(nullptr);
}

TEST_F(ClientPhysicsWorld, SolidsComeFromCollisionKeyTextByIndex)
{
	char text[] = "solid { \"index\" \"0\" \"mass\" \"5\" } solid { \"index\" \"1\" \"mass\" \"7\" \"surfaceprop\" \"metal\" }";
	PhysModelCollide_t collide{};
	collide.solidCount = 2;
	collide.pKeyValues = text;
	CPhysBox* owner = Box();
	owner->SetModelName("models/tests/pair.mdl");
	const struct
	{
		int index;
		bool found;
		// Index -1 takes the first solid, mass 5. Index 5 matches no block, so the mass stays at
		// the default of 1, yet the owner, the name and the collision setting are still filled in.
		float mass;
	} cases[] = {{-1, true, 5.0f}, {0, true, 5.0f}, {1, true, 7.0f}, {5, false, 1.0f}};
	for (const auto& c : cases)
	{
		solid_t solid;
		EXPECT_EQ(PhysModelParseSolidByIndex(solid, owner, &collide, c.index), c.found) << c.index;
		EXPECT_FLOAT_EQ(solid.params.mass, c.mass) << c.index;
		EXPECT_TRUE(solid.params.enableCollisions);
		EXPECT_EQ(solid.params.pGameData, owner);
		EXPECT_STREQ(solid.params.pName, "models/tests/pair.mdl");
	}
}

TEST_F(ClientPhysicsWorld, WorldBlocksTakeTheirOwnContentsAndIndicesOutsideTheSetMakeNothing)
{
	// Three boxes; the key text's first solid (piece 0, which the world object is made of too)
	// makes its own object, the second asks for contents 2, the third says nothing, a fourth
	// names a model the set does not have, and a fluid of index 0 makes nothing.
	std::vector<PhysicsShape*> boxes;
	for (int i = 0; i < 3; ++i)
		boxes.push_back(g_PhysicsCollision->BBoxToCollide(Vector(0, 0, 0), Vector(8, 8, 8)));
	char text[] = "solid { \"index\" \"0\" } solid { \"index\" \"1\" \"contents\" \"2\" } solid { \"index\" \"2\" } "
				  "solid { \"index\" \"9\" } fluid { \"index\" \"0\" \"surfaceprop\" \"water\" }";
	PhysModelCollide_t collide{};
	collide.solidCount = 3;
	collide.solids = boxes.data();
	collide.pKeyValues = text;
	// The list of objects belongs to the host's environment and is not part of the engine
	// interface, hence the cast.
	auto* environment = dynamic_cast<CHostPhysicsEnvironment*>(g_PhysicsEnvironment);
	ASSERT_NE(environment, nullptr);
	const size_t before = environment->Objects().size();
	SetWorldVar("developer", "1");
	qv::LogCapture log;
	IPhysicsObject* world = PhysCreateWorld_Shared(nullptr, &collide, g_PhysDefaultObjectParams);
	SetWorldVar("developer", "0");
	ASSERT_NE(world, nullptr);
	std::vector<IPhysicsObject*> made = environment->Objects();
	// New objects are added at the end, so made[before] is the world object and solids 0, 1 and 2
	// follow in the order of their blocks. The contents checks below rely on that order.
	ASSERT_EQ(made.size(), before + 4) << "the world and solids 0, 1 and 2; nothing for 9 or the fluid";
	EXPECT_EQ(made[before + 1]->GetContents(), 1u);
	EXPECT_EQ(made[before + 2]->GetContents(), 2u);
	EXPECT_EQ(made[before + 3]->GetContents(), 1u) << "the contents do not carry to the next block";
	EXPECT_TRUE(log.Contains("solid 9 is outside the 3 collision models of the world")) << log.Text();
	// The objects made here are unknown to the fixture, so the test destroys them, and before the
	// shapes they were built from.
	for (size_t i = before; i < made.size(); ++i)
		g_PhysicsEnvironment->DestroyObject(made[i]);
	for (PhysicsShape* box : boxes)
		g_PhysicsCollision->DestroyCollide(box);
}

// A brush model of water: a moving object made from it is solid water, a static one keeps
// the engine's contents.
TEST(ClientBrushWater, AMovingObjectOfBrushWaterIsSolidAndAStaticOneKeepsTheEnginesContents)
{
	// The host must be up before its file system can take the search path. The path is added once,
	// as it lasts for the whole process.
	ClientTestHost();
	static bool added = false;
	if (!added)
	{
		HostFileSystem().AddSearchPath((qv::SourceDir() + "/client/physics/testdata/game").c_str(), "GAME", true);
		added = true;
	}
	ClientLevel level("tests/brush_pool");
	ASSERT_TRUE(level.Started());
	const int pool = modelinfo->GetModelIndex("*1");
	ASSERT_GT(pool, 0) << "the server's brush entity precached its model";
	ASSERT_EQ(modelinfo->GetModelContents(pool), 0x20);
	CPhysBox* holder = new CPhysBox;
	holder->SetModelIndex(pool);
	IPhysicsObject* moving = PhysModelCreate(holder, pool, Vector(0, 0, 0), QAngle(0, 0, 0), nullptr);
	IPhysicsObject* fixed = PhysModelCreateUnmoveable(holder, pool, Vector(0, 0, 0), QAngle(0, 0, 0));
	ASSERT_NE(moving, nullptr);
	ASSERT_NE(fixed, nullptr);
	// The moving object gets the solid bit on top of the model's own contents: 0x20 | 0x01 = 0x21.
	// The static one keeps 0x20.
	EXPECT_EQ(moving->GetContents(), 0x21u);
	EXPECT_EQ(fixed->GetContents(), 0x20u);
	// There is no fixture here, so the test cleans up itself: the objects first, then their
	// entity, with the level still running until the end of the scope.
	g_PhysicsEnvironment->DestroyObject(moving);
	g_PhysicsEnvironment->DestroyObject(fixed);
	holder->Release();
}

namespace
{
// Notes whether a touch reached it while the environment was still stepping.
class CTouchedBox final : public C_BaseEntity
{
public:
	CTouchedBox()
	{
		InitializeAsClientEntity(nullptr, 0);
		m_Collision.m_Solid = SHAPE_VPHYSICS;
	}
	void StartTouch(C_BaseEntity*) override
	{
		++starts;
		// Once set it stays set, so a single touch delivered in the middle of a step is still seen
		// after later ones.
		duringStep = duringStep || g_PhysicsEnvironment->IsInSimulation();
	}
	int starts = 0;
	bool duringStep = false;
};
} // namespace

TEST_F(ClientPhysicsWorld, TouchesReportedDuringTheStepReachTheEntitiesAfterIt)
{
	CTouchedBox* a = new CTouchedBox;
	CTouchedBox* b = new CTouchedBox;
	// The centres are 5 apart and the radii add up to 8, so the spheres overlap from the start and
	// the single step below is enough to report the touch.
	IPhysicsObject* lower = Sphere(a, Vector(0, -200, 50));
	IPhysicsObject* upper = Sphere(b, Vector(0, -200, 55));
	lower->Wake();
	upper->Wake();
	g_engineGlobals->frametime = 0.015f;
	g_PhysicsSystem.PhysicsSimulate();
	EXPECT_EQ(a->starts, 1);
	EXPECT_EQ(b->starts, 1);
	EXPECT_FALSE(a->duringStep || b->duringStep);
	// A touch the physics keeps (stamp -1) survives the untouch check.
	a->SetCheckUntouch(true);
	a->PhysicsCheckUntouch();
	EXPECT_TRUE(a->IsCurrentlyTouching());
	a->Release();
	b->Release();
}

TEST_F(ClientPhysicsWorld, ImpulsesGoToThePhysicsObjectOfAPhysicsMovedEntityElseToItsVelocity)
{
	CPhysBox* moved = Box();
	moved->SetMoveType(MOVETYPE_VPHYSICS);
	IPhysicsObject* object = Sphere(moved, Vector(0, -200, 100));
	moved->VPhysicsSetObject(object);
	// The object's velocity becomes exactly 50, so the impulse is a change of speed and is not
	// divided by mass. The entity's own velocity must stay zero, or the push would be counted
	// twice.
	moved->AddVelocityImpulse(Vector(0, 0, 50));
	moved->AddAngularImpulse(QAngle(0, 0, 30));
	Vector velocity, spin;
	object->GetVelocity(&velocity, &spin);
	EXPECT_EQ(velocity, Vector(0, 0, 50));
	EXPECT_EQ(spin, Vector(0, 0, 30));
	EXPECT_EQ(moved->GetAbsVelocity(), Vector(0, 0, 0));
	moved->VPhysicsSetObject(nullptr);

	CPhysBox* flying = Box();
	flying->SetMoveType(MOVETYPE_FLY);
	flying->SetAbsVelocity(Vector(1, 0, 0));
	flying->AddVelocityImpulse(Vector(0, 2, 0));
	flying->AddAngularImpulse(QAngle(0, 5, 0));
	EXPECT_EQ(flying->GetAbsVelocity(), Vector(1, 2, 0));
	EXPECT_EQ(flying->GetLocalAngularVelocity(), QAngle(0, 5, 0));
}

TEST_F(ClientPhysicsWorld, EntitiesMakeStaticShadowAndNoObjectsByTheirSolid)
{
	CPhysBox* box = Box();
	box->SetAbsOrigin(Vector(0, -200, 40));
	box->CollisionProp()->m_vecMins = Vector(-8, -8, 0);
	box->CollisionProp()->m_vecMaxs = Vector(8, 8, 16);
	// The box already has bounds, so the missing solid type is the one reason for getting no
	// object.
	EXPECT_EQ(box->VPhysicsInitStatic(), nullptr) << "no solid, no object";
	box->CollisionProp()->m_Solid = SHAPE_BBOX;
	IPhysicsObject* still = box->VPhysicsInitStatic();
	ASSERT_NE(still, nullptr);
	EXPECT_TRUE(still->IsStatic());
	EXPECT_EQ(still->GetGameData(), box);
	EXPECT_EQ(box->VPhysicsGetObject(), still);

	// A shadow replaces it and follows the entity.
	IPhysicsObject* shadow = box->VPhysicsInitShadow(false, false);
	ASSERT_NE(shadow, nullptr);
	EXPECT_FALSE(shadow->IsStatic());
	// The entity drops the static object when it takes the shadow. The failed normal init below
	// drops the shadow in turn, so nothing is left for the test to destroy.
	EXPECT_EQ(box->VPhysicsGetObject(), shadow);

	// A normal object of no solid: none, and the solid is taken as given.
	EXPECT_EQ(box->VPhysicsInitNormal(SHAPE_NONE, SOLIDF_NOT_SOLID, false), nullptr);
	EXPECT_EQ(box->VPhysicsGetObject(), nullptr);
	EXPECT_EQ(box->GetSolidFlags(), SOLIDF_NOT_SOLID);
}

TEST_F(ClientPhysicsWorld, AnEntitysOwnRemovalStepLetsItsObjectAndItsGroundGo)
{
	// What a class that removes more of its own finds once the base step has run.
	struct Seen
	{
		bool ran = false;
		IPhysicsObject* object = nullptr;
		C_BaseEntity* ground = nullptr;
	} seen;
	class CLeaving final : public CPhysBox
	{
	public:
		explicit CLeaving(Seen* seen) : m_seen(seen) {}
		// The base step runs first and the fields are read after it, so they show what a derived
		// class would still find. They go to a struct outside the entity, which is gone once
		// Release returns.
		void UpdateOnRemove() override
		{
			C_BaseEntity::UpdateOnRemove();
			m_seen->ran = true;
			m_seen->object = VPhysicsGetObject();
			m_seen->ground = GetGroundEntity();
		}
		Seen* m_seen;
	};
	CPhysBox* floor = Box();
	auto* leaving = new CLeaving(&seen);
	leaving->SetAbsOrigin(Vector(0, -200, 40));
	leaving->CollisionProp()->m_vecMins = Vector(-8, -8, 0);
	leaving->CollisionProp()->m_vecMaxs = Vector(8, 8, 16);
	leaving->CollisionProp()->m_Solid = SHAPE_BBOX;
	ASSERT_NE(leaving->VPhysicsInitStatic(), nullptr);
	leaving->SetGroundEntity(floor);
	ASSERT_EQ(leaving->GetGroundEntity(), floor);
	leaving->Release();
	// Both pointers start out null, so the two checks after this one would pass even if the
	// removal step had never run.
	ASSERT_TRUE(seen.ran);
	EXPECT_EQ(seen.object, nullptr);
	EXPECT_EQ(seen.ground, nullptr);
}

TEST_F(ClientPhysicsWorld, EightScrapingEntitiesHoldTheFrictionSlotsAndANinthWaits)
{
	IPhysicsCollisionEvent* events = ClientCollisionEvents();
	const int metal = ScrapingMetal();
	const int concrete = g_SurfaceProps->GetSurfaceIndex("concrete");
	std::vector<CPhysBox*> scrapers;
	// A slot belongs to an entity, so filling all eight takes separate boxes. Energy 15500 plays
	// at full volume, which makes a held slot easy to tell from the -1 of none.
	for (int i = 0; i < 9; ++i)
	{
		CPhysBox* box = Box();
		IPhysicsObject* object = Sphere(box, Vector(16.0f * i, -200, 100), 0, "metal");
		events->Friction(object, 15500.0f, metal, concrete, nullptr);
		scrapers.push_back(box);
	}
	for (int i = 0; i < 8; ++i)
		EXPECT_FLOAT_EQ(FrictionSoundVolume(scrapers[i]), 1.0f) << i;
	EXPECT_FLOAT_EQ(FrictionSoundVolume(scrapers[8]), -1.0f) << "no slot for a ninth";
	// Too little energy to scrape is not even looked at; a freed slot takes the next scraper.
	events->Friction(nullptr, 0.01f, metal, concrete, nullptr);
	StopFrictionSound(scrapers[0]);
	PhysPlayScrapeSound(scrapers[8], nullptr, 7750.0f, metal, concrete);
	EXPECT_FLOAT_EQ(FrictionSoundVolume(scrapers[8]), 0.25f);
	// Frees the slots and their loops, which would otherwise still be held when the next test
	// starts. Stopping an entity without a slot does nothing.
	for (CPhysBox* box : scrapers)
		StopFrictionSound(box);
}

TEST_F(ClientPhysicsWorld, ASurfaceWithoutAHardImpactSoundNeverSounds)
{
	g_SurfaceProps->ParseSurfaceData("test", "softonly\n{\n\timpactsoft Soft.Only\n}\n");
	const int soft = g_SurfaceProps->GetSurfaceIndex("softonly");
	ASSERT_GE(soft, 0);
	CPhysBox* box = Box();
	vcollisionevent_t event;
	event.pObjects[0] = Sphere(box, Vector(0, -200, 100), 0, "softonly");
	event.surfaceProps[0] = soft;
	event.surfaceProps[1] = g_SurfaceProps->GetSurfaceIndex("wood");
	// Fast enough to pass the gate and loud enough to hear, as (300 / 320) squared is about 0.88.
	// The silence below therefore comes from the missing hard impact sound.
	event.collisionSpeed = 300.0f;
	event.deltaCollisionTime = 1.0f;
	ClientCollisionEvents()->PostCollision(&event);
	// The impact is queued without looking at the surface's sounds. The missing one is noticed
	// when the queue is played, which makes no sound but still empties it.
	EXPECT_EQ(g_PhysicsSystem.ImpactSounds().Count(), 1);
	const size_t plays = ClientTestHost().ClientEngineSound().m_plays.size();
	g_PhysicsSystem.PhysicsSimulate();
	EXPECT_EQ(ClientTestHost().ClientEngineSound().m_plays.size(), plays);
	EXPECT_EQ(g_PhysicsSystem.ImpactSounds().Count(), 0);
}
