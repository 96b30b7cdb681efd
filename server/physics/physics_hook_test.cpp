// The physics hook and the collision events, run in the server under the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_library.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/game_events.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_console.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/host_services.h"
#include "platform/host/host_soundscripts.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/takedamageinfo.h"
#include "server/entity/entitylist.h"
#include "server/entry/util.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solids.h"
#include "server/physics/physics_test_util.h"

namespace
{
// A box that falls under physics and dies from the first damage it takes.
class CTestPhysBox : public CMoverEntity
{
public:
	QV_CLASS(CTestPhysBox, CMoverEntity);
	// The damage is cut to a whole number for the log, so 30.0 is recorded as "victim:damage:30".
	// The entry is written before the other entity is removed, which keeps the log in the order
	// things happen.
	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		EntityEvents().push_back(m_tag + ":damage:" + std::to_string(static_cast<int>(info.GetDamage())));
		// Marks the box as dead before the caller goes on, since the damage test expects the
		// velocity handling that follows a victim's death.
		m_lifeState = 2;
		if (m_removeOther)
			UTIL_RemoveImmediate(m_removeOther);
		return 1;
	}
	// Another entity to delete from inside the damage handler, while the damage queue is still
	// being worked through. Null, the default, deletes nothing. The pointer is not owned and is
	// not cleared after the removal, so each box is meant to be damaged once in this role.
	CBaseEntity* m_removeOther = nullptr;
};
QV_ENTITY_FACTORY(test_physbox, CTestPhysBox);

// Shared set-up for these tests: it builds boxes with live physics objects and measures how far
// the environment's clock moves. Some tests run ticks, while others call the collision handler
// directly so that only the rule under test acts.
class PhysicsHookTest : public EntityLevelTest
{
protected:
	// A box entity with a moving physics object of the given mass, awake.
	CTestPhysBox* Box(const char* tag, const Vector& origin, float mass = 10.0f)
	{
		// The cast relies on the class name: "test_physbox" is the name the factory above
		// registers for CTestPhysBox.
		auto* box = static_cast<CTestPhysBox*>(CreateTestEntity(tag, "test_physbox"));
		box->SetSolid(SHAPE_VPHYSICS);
		box->SetCollisionBounds(Vector(-8, -8, -8), Vector(8, 8, 8));
		box->SetAbsOrigin(origin);
		box->SetTakeDamage(2);
		// The physics box gets the same bounds and origin as the entity, so both agree from the
		// start: a box resting on z 0 has its origin at 8.
		IPhysicsObject* object = PhysModelCreateBox(box, Vector(-8, -8, -8), Vector(8, 8, 8), origin, false);
		object->SetMass(mass);
		box->VPhysicsSetObject(object);
		box->SetMoveType(MOVETYPE_VPHYSICS);
		// Woken explicitly, so the object counts as active before the first tick; the report
		// command is tested without running one.
		object->Wake();
		return box;
	}
	// Returns the time the environment really simulated, not the time asked for. The difference of
	// the two clock readings is what makes a cut, reset or scaled step visible.
	float SimulatedBy(float dt)
	{
		float before = physenv->GetSimulationTime();
		PhysFrame(dt);
		return physenv->GetSimulationTime() - before;
	}
};
} // namespace

// Covers how PhysFrame treats its argument: too long a step is dropped, a long one is shortened, a
// negative one does nothing, and phys_timescale multiplies it.
TEST_F(PhysicsHookTest, StepsAreCutResetAndScaled)
{
	ASSERT_TRUE(PhysShouldSimulate());
	ASSERT_NE(g_PhysWorldObject, nullptr) << "the world's boxes are the world's physics";
	Box("crate", Vector(0, 0, 100));
	qv::LogCapture log;
	// A step of 1.5 s is not shortened but discarded whole, with a message that the clock was
	// reset.
	EXPECT_NEAR(SimulatedBy(1.5f), 0.0f, 1e-6f);
	EXPECT_TRUE(log.Contains("Reset physics clock\n"));
	// 0.25 s is below the reset threshold and is cut to the longest step, 0.1 s.
	EXPECT_NEAR(SimulatedBy(0.25f), 0.1f, 1e-5f);
	EXPECT_NEAR(SimulatedBy(-0.5f), 0.0f, 1e-6f);
	ConVar* timescale = cvar->FindVar("phys_timescale");
	timescale->SetValueFloat(10.0f);
	// 0.015 x 10 gives 0.15, yet 0.1 is simulated, so the limit applies after the scaling.
	EXPECT_NEAR(SimulatedBy(0.015f), 0.1f, 1e-5f);
	// Back to normal speed, so the scale does not carry over to later steps.
	timescale->SetValueFloat(1.0f);
}

TEST_F(PhysicsHookTest, CratesFallOntoTheWorldAndTheEntitiesFollow)
{
	CTestPhysBox* crate = Box("crate", Vector(0, 300, 60));
	CTestPhysBox* desk = Box("ondesk", Vector(0, 144, 100));
	RunTicks(200);
	// The office floor's top is z 0, the desk's 40; the boxes reach 8 below their origin.
	EXPECT_NEAR(crate->GetAbsOrigin().z, 8.0f, 0.5f);
	EXPECT_NEAR(desk->GetAbsOrigin().z, 48.0f, 0.5f);
	// Asleep, not merely slow: the object must come to rest on the floor within the 200 ticks.
	EXPECT_TRUE(crate->VPhysicsGetObject()->IsAsleep());
	// The landings were touches the entities heard of.
	bool touched = false;
	// The log also holds other entities' events, so the crate's landing is searched for instead of
	// comparing the whole list.
	for (const std::string& e : EntityEvents())
		touched = touched || e == "crate:start:worldspawn";
	EXPECT_TRUE(touched);
}

// Asks the collision filter directly about one pair, with no simulation in between. Each row puts
// the pair into one state, checks the answer and restores the plain pair.
TEST_F(PhysicsHookTest, ShouldCollideRulesInOrder)
{
	// The boxes are 16 wide and 100 apart, so they do not overlap and the answers come from their
	// flags and settings.
	CTestPhysBox* a = Box("a", Vector(0, 0, 200));
	CTestPhysBox* b = Box("b", Vector(100, 0, 200));
	IPhysicsObject* pa = a->VPhysicsGetObject();
	IPhysicsObject* pb = b->VPhysicsGetObject();
	struct Case
	{
		const char* what;
		// reset must undo everything set changed, or the next row starts from the wrong state.
		// Both capture the boxes by reference and are run while the boxes exist.
		std::function<void()> set, reset;
		int expected;
	};
	// Rows that look alike differ in one condition. Two objects fixed to the world do not collide,
	// but one fixed and one free do. A trigger meets a VPhysics box, but not one turned into a
	// plain bounding box without a move type.
	const Case cases[] = {
		{"plain pair", [] {}, [] {}, 1},
		{"both fixed to the world", [&] { pa->SetGameFlags(PHYSF_CONSTRAINT_STATIC), pb->SetGameFlags(PHYSF_CONSTRAINT_STATIC); },
		 [&] { pa->SetGameFlags(0), pb->SetGameFlags(0); }, 0},
		{"one fixed to the world", [&] { pa->SetGameFlags(PHYSF_CONSTRAINT_STATIC); }, [&] { pa->SetGameFlags(0); }, 1},
		{"owner", [&] { a->SetOwnerEntity(b); }, [&] { a->SetOwnerEntity(nullptr); }, 0},
		{"solid none", [&] { b->SetSolid(SHAPE_NONE); }, [&] { b->SetSolid(SHAPE_VPHYSICS); }, 0},
		{"not solid", [&] { b->AddSolidFlags(SOLIDF_NOT_SOLID); }, [&] { b->RemoveSolidFlags(SOLIDF_NOT_SOLID); }, 0},
		{"pushers never hit pushers", [&] { a->SetMoveType(MOVETYPE_PUSH), b->SetMoveType(MOVETYPE_PUSH); },
		 [&] { a->SetMoveType(MOVETYPE_VPHYSICS), b->SetMoveType(MOVETYPE_VPHYSICS); }, 0},
		{"a trigger and a physics object", [&] { a->AddSolidFlags(SOLIDF_TRIGGER); },
		 [&] { a->RemoveSolidFlags(SOLIDF_TRIGGER); }, 1},
		{"a trigger and a box", [&] { a->AddSolidFlags(SOLIDF_TRIGGER), b->SetSolid(SHAPE_BBOX), b->SetMoveType(MOVETYPE_NONE); },
		 [&] { a->RemoveSolidFlags(SOLIDF_TRIGGER), b->SetSolid(SHAPE_VPHYSICS), b->SetMoveType(MOVETYPE_VPHYSICS); }, 0},
		{"contents outside the mask", [&] { pa->SetContents(0x100); }, [&] { pa->SetContents(1); }, 0},
		{"disabled pair", [&] { PhysDisableEntityCollisions(a, b); }, [&] { PhysEnableEntityCollisions(a, b); }, 0},
		{"disabled object pair", [&] { PhysDisableObjectCollisions(pa, pb); }, [&] { PhysEnableObjectCollisions(pa, pb); }, 0},
	};
	for (const Case& c : cases)
	{
		c.set();
		// An EXPECT, not an ASSERT: after a wrong answer the loop still reaches reset, and the
		// remaining rows are checked from a plain pair.
		EXPECT_EQ(g_Collisions.ShouldCollide(pa, pb, a, b), c.expected) << c.what;
		c.reset();
	}
	EXPECT_EQ(g_Collisions.ShouldCollide(pa, pb, nullptr, b), 1) << "no game data";
	// One entity's own objects: the no-self-collision flag.
	pb->SetGameFlags(PHYSF_NO_SELF_COLLISIONS);
	// The same entity is passed for both objects, which selects the rule for an entity's own
	// parts, although pb was created for b. The flag on one of the two objects is enough to refuse
	// the collision.
	EXPECT_EQ(g_Collisions.ShouldCollide(pa, pb, a, a), 0);
	pb->SetGameFlags(0);
	EXPECT_EQ(g_Collisions.ShouldCollide(pa, pb, a, a), 1);
}

// Damage queued with a collision event must wait for FrameUpdate. When the victim dies, the
// inflictor regains part of its speed from before the impact, depending on how its mass compares
// with the victim's.
TEST_F(PhysicsHookTest, DamageWaitsForTheStepAndGivesTheInflictorItsVelocityBack)
{
	struct Case
	{
		float inflictorMass;
		float expectedSpeed; // of the inflictor after the victim died; it was moving at 100, now at 0
	};
	// The victim weighs 10: ten times as heavy comes back whole, a tenth not at all, equal by half.
	for (const Case& c : {Case{100.0f, 100.0f}, Case{1.0f, 0.0f}, Case{10.0f, 50.0f}})
	{
		// A new pair for each mass, since the victim is dead after its case.
		CTestPhysBox* victim = Box("victim", Vector(0, 0, 300), 10.0f);
		CTestPhysBox* inflictor = Box("inflictor", Vector(50, 0, 300), c.inflictorMass);
		inflictor->VPhysicsGetObject()->EnableGravity(false);
		// A hand-made collision: the inflictor had speed 100 before the hit, while its object was
		// never set moving. Any speed found later must therefore come from preVelocity.
		gamevcollisionevent_t event;
		event.pObjects[0] = victim->VPhysicsGetObject();
		event.pObjects[1] = inflictor->VPhysicsGetObject();
		event.preVelocity[1] = Vector(100, 0, 0);
		// Creating the boxes and removing the earlier pair may have logged events; cleared here,
		// the log shows just what the damage does.
		EntityEvents().clear();
		PhysCallbackDamage(victim, CTakeDamageInfo(inflictor, inflictor, 30.0f, 1), event, 0);
		EXPECT_TRUE(EntityEvents().empty()) << "nothing happens before the frame update";
		// Delivers the queued damage directly, without stepping the world, so gravity and contacts
		// cannot alter the velocity read below.
		g_Collisions.FrameUpdate();
		ASSERT_EQ(EntityEvents(), std::vector<std::string>{"victim:damage:30"});
		Vector velocity;
		inflictor->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
		// Checks the share given back: mass 100 against 10 keeps all of 100, 1 against 10 keeps 0,
		// and 10 against 10 keeps 50.
		EXPECT_NEAR(velocity.x, c.expectedSpeed, 0.01f) << "inflictor mass " << c.inflictorMass;
		UTIL_Remove(victim);
		UTIL_Remove(inflictor);
		// One tick lets the removal finish before the next pair is created at the same place.
		RunTicks(1);
	}
}

// Two damage records are queued, and delivering the first deletes the victim of the second. The
// queue must notice this instead of calling into a deleted entity.
TEST_F(PhysicsHookTest, AVictimRemovedByAnEarlierRecordIsSkipped)
{
	CTestPhysBox* first = Box("first", Vector(0, 0, 300));
	CTestPhysBox* second = Box("second", Vector(40, 0, 300));
	first->m_removeOther = second;
	gamevcollisionevent_t event;
	event.pObjects[0] = first->VPhysicsGetObject();
	event.pObjects[1] = second->VPhysicsGetObject();
	PhysCallbackDamage(first, CTakeDamageInfo(nullptr, nullptr, 5.0f, 1), event, 0);
	// The same pair seen from the other side, so that second is now the victim.
	event.pObjects[0] = second->VPhysicsGetObject();
	event.pObjects[1] = first->VPhysicsGetObject();
	PhysCallbackDamage(second, CTakeDamageInfo(nullptr, nullptr, 7.0f, 1), event, 0);
	// Two victims make two records; they are not merged.
	EXPECT_EQ(g_Collisions.PendingDamageEvents(), 2);
	// The first record's damage removes the second victim at once (outside the think pass).
	g_Collisions.FrameUpdate();
	// There is no "second:damage:7": the removal came between the two deliveries.
	EXPECT_EQ(EntityEvents(), (std::vector<std::string>{"first:damage:5", "second:remove", "second:destroyed"}));
	// The skipped record leaves the queue as well, so it cannot turn up in a later frame.
	EXPECT_EQ(g_Collisions.PendingDamageEvents(), 0);
}

TEST_F(PhysicsHookTest, ImpactSoundsMergePerSurfaceAndAnUnknownOneEndsTheFrame)
{
	// The script list is kept here and put back at the end, so the sounds added by this test do
	// not stay registered.
	const std::vector<std::string> scripted = TestHost().SoundEmitter().m_names;
	for (const char* name : {"Test.Clank", "Test.Thud"})
	{
		HostSoundEntry entry;
		entry.name = name;
		entry.params.SetChannel("CHAN_STATIC");
		entry.params.SetVolume("0.8");
		entry.params.SetSoundLevel("SNDLVL_80dB");
		entry.params.SetPitch("95");
		entry.waves = {std::string("qvsfx/test/") + name + ".wav"};
		TestHost().SoundEmitter().AddScriptEntry(entry);
	}
	// "mystery" names Test.Nowhere, which was not among the scripts added above. It is the sound
	// that cannot be found.
	physprops->ParseSurfaceData("test", "clank { impacthard Test.Clank }\n"
										"thud { impacthard Test.Thud }\n"
										"mystery { impacthard Test.Nowhere }\n");
	int clank = physprops->GetSurfaceIndex("clank");
	int thud = physprops->GetSurfaceIndex("thud");
	int mystery = physprops->GetSurfaceIndex("mystery");
	CTestPhysBox* box = Box("box", Vector(0, 0, 300));
	IPhysicsObject* object = box->VPhysicsGetObject();
	TestHost().EngineSound().m_log.clear();
	// Played last to first: the unknown sound comes first and nothing of the frame plays.
	PhysicsImpactSound(box, object, 6, clank, clank, 0.5f, 100.0f);
	PhysicsImpactSound(box, object, 6, mystery, mystery, 0.5f, 100.0f);
	TestHost().Server()->PreClientUpdate(true);
	EXPECT_TRUE(TestHost().EngineSound().m_log.empty());
	// A second update with nothing new queued: had the clank been kept after the failed frame, it
	// would play now.
	TestHost().Server()->PreClientUpdate(true);
	EXPECT_TRUE(TestHost().EngineSound().m_log.empty()) << "the queue is emptied all the same";

	std::vector<CHostEngineSound::Play>& plays = TestHost().EngineSound().m_plays;
	plays.clear();
	PhysicsImpactSound(box, object, 6, clank, clank, 0.5f, 100.0f);
	PhysicsImpactSound(box, object, 6, thud, thud, 0.25f, 100.0f);
	// The second clank joins the first record instead of adding a third, so the queue stays clank,
	// thud.
	PhysicsImpactSound(box, object, 6, clank, clank, 0.7f, 200.0f);
	TestHost().Server()->PreClientUpdate(true);
	// Played from the end of the queue, the thud comes before the clank, although a clank was
	// queued last.
	EXPECT_EQ(TestHost().EngineSound().m_log, (std::vector<std::string>{"0 6 qvsfx/test/Test.Thud.wav Test.Thud",
																		 "0 6 qvsfx/test/Test.Clank.wav Test.Clank"}));
	ASSERT_EQ(plays.size(), 2u);
	EXPECT_FLOAT_EQ(plays[0].volume, 0.8f * 0.25f) << "the script's volume times the impact's";
	// 0.5 + 0.7 = 1.2 is limited to 1 before the script's 0.8 is applied; without the limit it
	// would be 0.96.
	EXPECT_FLOAT_EQ(plays[1].volume, 0.8f) << "two clanks merged to 1.2, played at 1";
	EXPECT_EQ(plays[1].soundLevel, 80);
	EXPECT_EQ(plays[1].pitch, 95);
	ASSERT_TRUE(plays[1].hasOrigin);
	Vector where;
	object->GetPosition(&where, nullptr);
	EXPECT_EQ(plays[1].origin, where) << "at the sounding object";
	TestHost().SoundEmitter().m_names = scripted;
}

// Runs a whole sample level: two crates must settle on each other, and a falling bottle must break
// with its event, output, sound and pieces.
TEST_F(PhysicsHookTest, TheSampleCratesStackAndTheBottleBreaks)
{
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
		ASSERT_TRUE(TestHost().StartLevel("physics_demo")) << TestHost().LastError();
	}
	CBaseEntity* crate1 = gEntList.FindEntityByName(nullptr, "crate1");
	CBaseEntity* crate2 = gEntList.FindEntityByName(nullptr, "crate2");
	// A handle, because the bottle is deleted during the run: the handle then yields null, where a
	// plain pointer would dangle.
	EHANDLE bottle = gEntList.FindEntityByName(nullptr, "bottle");
	ASSERT_TRUE(crate1 && crate2 && bottle.Get());
	struct BreakListener : IGameEventListener2
	{
		void FireGameEvent(IGameEvent*) override { ++heard; }
		int heard = 0;
	} listener;
	// Registered before the ticks run, so the break cannot be missed.
	TestHost().GameEvents().AddListener(&listener, "break_prop", true);
	TestHost().EngineSound().m_log.clear();
	qv::LogCapture log;
	// The developer level is raised for the run because the check below looks for the entity
	// output in the log.
	cvar->FindVar("developer")->SetValueInt(2);
	RunTicks(300);
	cvar->FindVar("developer")->SetValueInt(0);
	// The listener lives on the stack, so it must be taken off the list before the test returns.
	TestHost().GameEvents().RemoveListener(&listener);
	EXPECT_EQ(listener.heard, 1);
	// The raised box's top is z 48; a crate is 32 high and stands on its origin.
	EXPECT_NEAR(crate1->GetAbsOrigin().z, 48.0f, 0.5f);
	// The upper crate stands on the lower one: 48 + 32 = 80.
	EXPECT_NEAR(crate2->GetAbsOrigin().z, 80.0f, 0.5f);
	EXPECT_TRUE(crate1->VPhysicsGetObject()->IsAsleep());
	EXPECT_TRUE(crate2->VPhysicsGetObject()->IsAsleep());
	EXPECT_EQ(bottle.Get(), nullptr) << "the bottle broke";
	// The crates' landings sound their surface once a frame; the bottle's break sounds glass.
	const std::vector<std::string>& sounds = TestHost().EngineSound().m_log;
	auto played = [&](const char* name)
	{ return std::any_of(sounds.begin(), sounds.end(), [&](const std::string& s) { return s.find(name) != std::string::npos; }); };
	EXPECT_TRUE(played("Wood.ImpactHard"));
	EXPECT_TRUE(played("Glass.Break"));
	const std::vector<std::string>& fired = TestHost().GameEvents().m_firedLog;
	// Searching backwards from position 0 can match only at the start, so this tests for a prefix;
	// the rest of the event line is free to vary.
	EXPECT_TRUE(std::any_of(fired.begin(), fired.end(),
							[](const std::string& line) { return line.rfind("break_prop userid=0", 0) == 0; }));
	EXPECT_TRUE(log.Contains("output: (prop_physics,bottle) -> (!self,FireUser1)")) << log.Text();
	int halves = 0;
	// The crates are prop_physics too, so the pieces are told apart by their model name.
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "prop_physics"); e;
		 e = gEntList.FindEntityByClassname(e, "prop_physics"))
		halves += strstr(STRING(e->GetModelName()), "bottle_gib") ? 1 : 0;
	EXPECT_EQ(halves, 2);
}

// Saves while a crate is in mid-air, loads, and checks that its physics object returns with the
// same state and goes on falling.
TEST_F(PhysicsHookTest, PhysicsObjectsSurviveASave)
{
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
		ASSERT_TRUE(TestHost().StartLevel("physics_demo")) << TestHost().LastError();
	}
	RunTicks(20);
	CBaseEntity* crate = gEntList.FindEntityByName(nullptr, "crate2");
	ASSERT_TRUE(crate && crate->VPhysicsGetObject());
	Vector position, velocity;
	crate->VPhysicsGetObject()->GetPosition(&position, nullptr);
	crate->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
	// Guards the test itself: a crate at rest would have a velocity near zero and prove little
	// about restoring it.
	ASSERT_LT(velocity.z, -100.0f) << "falling when saved";
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("physics_roundtrip")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("physics_roundtrip")) << TestHost().LastError();
		// A joining client would end the restore; this host has none.
		CServerGameDLL::EndRestoreEntities();
	}
	// Loading replaces the entities, so the crate is looked up again instead of using the old
	// pointer.
	crate = gEntList.FindEntityByName(nullptr, "crate2");
	ASSERT_TRUE(crate);
	IPhysicsObject* object = crate->VPhysicsGetObject();
	ASSERT_NE(object, nullptr) << "the object came back through the block";
	Vector restoredPosition, restoredVelocity;
	object->GetPosition(&restoredPosition, nullptr);
	object->GetVelocity(&restoredVelocity, nullptr);
	// Compared exactly, without a tolerance: no tick has run since the values were read, so the
	// save must not round them.
	EXPECT_EQ(restoredPosition, position);
	EXPECT_EQ(restoredVelocity, velocity);
	// The object must point back to the newly created entity, not to the one from before the load.
	EXPECT_EQ(object->GetGameData(), crate);
	EXPECT_NEAR(object->GetMass(), 30.0f, 1e-4f);
	EXPECT_TRUE(PhysShouldSimulate());
	EXPECT_FALSE(object->IsAsleep());
	EXPECT_EQ(crate->GetMoveType(), MOVETYPE_VPHYSICS);
	// With the 20 ticks before the save this makes 300, the same time the stacking test gives the
	// crates to settle.
	RunTicks(280);
	EXPECT_NEAR(crate->GetAbsOrigin().z, 80.0f, 0.5f) << "and it lands on the other crate";
}

// Follows one overlapping pair through its record's life: enabled, about to be disabled, asleep,
// enabled again and forgotten. The clock is set by hand, so no real ticks are needed.
TEST_F(PhysicsHookTest, PenetrationRecordsSleepStuckPairsAndForgetThem)
{
	CTestPhysBox* a = Box("a", Vector(0, 0, 300));
	// Only 4 units apart with boxes 16 wide, so they overlap by 12.
	CTestPhysBox* b = Box("b", Vector(4, 0, 300));
	IPhysicsObject* pa = a->VPhysicsGetObject();
	IPhysicsObject* pb = b->VPhysicsGetObject();
	ServerGlobals& globals = TestHost().Globals();
	const float start = globals.curtime;
	// Reports the pair as stuck at a chosen time after the start. Reporting just updates the
	// record; sleeping and forgetting happen in FrameUpdate.
	auto at = [&](float seconds)
	{
		globals.curtime = start + seconds;
		g_Collisions.ShouldSolvePenetration(pa, pb, a, b, 0.015f);
	};
	at(0.0f);
	ASSERT_EQ(g_Collisions.PenetrationRecords(), 1);
	EXPECT_TRUE(pa->GetGameFlags() & PHYSF_PENETRATING);
	at(2.0f);
	g_Collisions.FrameUpdate();
	EXPECT_FALSE(pa->IsAsleep()) << "not yet 3 s";
	// 3.5 s after the first report is past the 3 s limit. The report only marks the pair for
	// disabling, and the frame update that follows puts both objects to sleep.
	at(3.5f);
	EXPECT_EQ(g_Collisions.PenetrationState(0), CCollisionEvent::COLLSTATE_TRYDISABLE);
	g_Collisions.FrameUpdate();
	EXPECT_TRUE(pa->IsAsleep());
	EXPECT_TRUE(pb->IsAsleep());
	EXPECT_EQ(g_Collisions.PenetrationState(0), CCollisionEvent::COLLSTATE_DISABLED);
	// A second without reports: back to enabled; another: gone, and the flags with it.
	globals.curtime = start + 4.6f;
	// 4.6 is 1.1 s after the last report at 3.5. The record goes back to enabled but still exists.
	g_Collisions.FrameUpdate();
	ASSERT_EQ(g_Collisions.PenetrationRecords(), 1);
	EXPECT_EQ(g_Collisions.PenetrationState(0), CCollisionEvent::COLLSTATE_ENABLED);
	// Another 1.1 s later the record itself is dropped. It takes two quiet periods, not one, to
	// forget a pair.
	globals.curtime = start + 5.7f;
	g_Collisions.FrameUpdate();
	EXPECT_EQ(g_Collisions.PenetrationRecords(), 0);
	EXPECT_FALSE(pa->GetGameFlags() & PHYSF_PENETRATING);
	// Gives the shared clock its old time back, since it was moved without running ticks.
	globals.curtime = start;
}

TEST_F(PhysicsHookTest, CollisionCheckBudgetAndFrictionSlots)
{
	// The limit is 1200 checks in a tick: at 1199 one more is allowed, at 1200 none.
	EXPECT_EQ(g_Collisions.AdditionalCollisionChecksThisTick(1199), 1);
	EXPECT_EQ(g_Collisions.AdditionalCollisionChecksThisTick(1200), 0);

	const std::vector<std::string> scripted = TestHost().SoundEmitter().m_names;
	HostSoundEntry scrape;
	scrape.name = "Test.Scrape";
	scrape.params.SetVolume("0.5");
	scrape.params.SetPitch("90,110");
	scrape.waves = {"qvsfx/test/scrape.wav"};
	TestHost().SoundEmitter().AddScriptEntry(scrape);
	std::vector<CHostEngineSound::Play>& plays = TestHost().EngineSound().m_plays;
	plays.clear();
	std::vector<CTestPhysBox*> boxes;
	// Nine boxes for eight slots, 40 apart so that they do not touch each other.
	for (int i = 0; i < 9; ++i)
		boxes.push_back(Box("scraper", Vector(float(i) * 40.0f, 0, 300)));
	// A scrape starts only above a tenth of the script's loudness: 0.15 x 0.5 is too quiet.
	PhysFrictionSound(boxes[0], boxes[0]->VPhysicsGetObject(), "Test.Scrape", 0.15f);
	EXPECT_TRUE(plays.empty());
	// Eight slots, the ninth scrape finds none; each loop plays from its entity on the body channel.
	for (CTestPhysBox* box : boxes)
		PhysFrictionSound(box, box->VPhysicsGetObject(), "Test.Scrape", 0.5f);
	// Box 0 gets a slot this time: 0.5 x 0.5 = 0.25 is above the 0.1 needed, while its earlier
	// 0.075 was not.
	ASSERT_EQ(plays.size(), 8u);
	EXPECT_EQ(plays[0].entity, boxes[0]->entindex());
	EXPECT_EQ(plays[0].channel, 4);
	// Played at 0.5 x the script's 0.5, which the loop plays at its script's volume again.
	EXPECT_FLOAT_EQ(plays[0].volume, 0.125f);
	// Still scraping: the loop goes on, nothing starts again.
	PhysFrictionSound(boxes[0], boxes[0]->VPhysicsGetObject(), "Test.Scrape", 1.0f);
	// The count is unchanged even though the scrape is louder now: the running loop is kept for
	// the same entity.
	EXPECT_EQ(plays.size(), 8u);
	// A slot not refreshed for 0.1 s is freed and its loop stopped.
	ServerGlobals& globals = TestHost().Globals();
	float now = globals.curtime;
	// 0.2 s without a report is twice the 0.1 s a slot may go unrefreshed.
	globals.curtime = now + 0.2f;
	TestHost().EngineSound().m_log.clear();
	g_Collisions.FrameUpdate();
	EXPECT_EQ(TestHost().EngineSound().m_log.size(), 8u) << "eight loops stop";
	PhysFrictionSound(boxes[8], boxes[8]->VPhysicsGetObject(), "Test.Scrape", 0.5f);
	// The ninth box, refused before, now finds a free slot. The list was not cleared, so its start
	// is added to the earlier eight.
	EXPECT_EQ(plays.size(), 9u);
	// Releases the slot still held by this box; the other eight were freed by the frame update.
	PhysCleanupFrictionSounds(boxes[8]);
	globals.curtime = now;
	TestHost().SoundEmitter().m_names = scripted;
}

TEST_F(PhysicsHookTest, ABreakSoundsWhereItHappensWithItsScriptsLoudness)
{
	const std::vector<std::string> scripted = TestHost().SoundEmitter().m_names;
	HostSoundEntry shatter;
	shatter.name = "Test.Shatter";
	// Deliberately not the static channel, so the check for channel 6 shows that the script's
	// choice is overridden.
	shatter.params.SetChannel("CHAN_ITEM");
	shatter.params.SetVolume("0.6");
	shatter.params.SetSoundLevel("SNDLVL_85dB");
	shatter.params.SetPitch("110");
	shatter.waves = {"qvsfx/test/shatter.wav"};
	TestHost().SoundEmitter().AddScriptEntry(shatter);
	physprops->ParseSurfaceData("test", "brittle { break Test.Shatter }\nmute { }\n");
	CTestPhysBox* box = Box("vase", Vector(0, 0, 300));
	IPhysicsObject* object = box->VPhysicsGetObject();
	// Well away from the box at (0, 0, 300), so the position played can be traced to this argument
	// and not to the object.
	const Vector where(120, -40, 16);
	std::vector<CHostEngineSound::Play>& plays = TestHost().EngineSound().m_plays;
	plays.clear();
	object->SetMaterialIndex(physprops->GetSurfaceIndex("brittle"));
	PhysBreakSound(box, object, where);
	ASSERT_EQ(plays.size(), 1u);
	const CHostEngineSound::Play& play = plays[0];
	// The sound is played from entity 0, not from the vase that breaks.
	EXPECT_EQ(play.entity, 0);
	EXPECT_EQ(play.channel, 6) << "static, whatever the script says";
	EXPECT_EQ(play.wave, "qvsfx/test/shatter.wav");
	EXPECT_FLOAT_EQ(play.volume, 0.6f);
	EXPECT_EQ(play.soundLevel, 85);
	EXPECT_EQ(play.pitch, 110);
	ASSERT_TRUE(play.hasOrigin) << "placed at the break, not at the world's origin";
	EXPECT_EQ(play.origin, where);
	// A surface without a break sound plays nothing.
	plays.clear();
	// "mute" is a known surface with no break entry, which must be silent rather than fail.
	object->SetMaterialIndex(physprops->GetSurfaceIndex("mute"));
	PhysBreakSound(box, object, where);
	EXPECT_TRUE(plays.empty());
	TestHost().SoundEmitter().m_names = scripted;
}

TEST_F(PhysicsHookTest, TheDebuggingCommandsReportTheWorld)
{
	CTestPhysBox* crate = Box("reported", Vector(0, 0, 300));
	// The commands below find the crate by this name and print it in brackets after the class
	// name.
	crate->SetName(AllocPooledString("reported"));
	qv::LogCapture log;
	HostConsole().ExecuteLine("physics_report_active");
	EXPECT_TRUE(log.Contains("test_physbox\n")) << log.Text();
	log.Clear();
	// Without a value the command prints its usage and the current density; with one it sets the
	// density on the live environment.
	HostConsole().ExecuteLine("air_density");
	EXPECT_TRUE(log.Contains("air_density <value>\nCurrent air density is 2.00\n")) << log.Text();
	HostConsole().ExecuteLine("air_density 1.5");
	EXPECT_FLOAT_EQ(physenv->GetAirDensity(), 1.5f);
	// Restores the density reported at the start.
	HostConsole().ExecuteLine("air_density 2");
	log.Clear();
	HostConsole().ExecuteLine("physics_debug_entity reported");
	EXPECT_TRUE(log.Contains("Entity test_physbox (reported) ")) << log.Text();
	EXPECT_TRUE(log.Contains("mass 10.00")) << "the object's own report follows";
	HostConsole().ExecuteLine("physics_select reported");
	EXPECT_TRUE(crate->VPhysicsGetObject()->GetCallbackFlags() & CALLBACK_MARKED_FOR_TEST);
	HostConsole().ExecuteLine("physics_highlight_active");
	// Both bits of 0x28 must be set; a plain test for non-zero would pass with just one of them.
	EXPECT_EQ(crate->m_debugOverlays & 0x28, 0x28);
	crate->m_debugOverlays = 0;
	log.Clear();
	// The crate must be listed under its class and name, with its figure following the colon.
	HostConsole().ExecuteLine("physics_budget");
	EXPECT_TRUE(log.Contains("test_physbox (reported): ")) << log.Text();
}
