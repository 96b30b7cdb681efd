// Physics brushes, springs, magnets and radial pushes under the host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/physics_engine.h"
#include "platform/quenlib/random.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "platform/host/qvhost.h"
#include "server/player/player.h"
#include "brodel1/math/collision.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/physics/physbox.h"
#include "server/physics/physics_cannister.h"
#include "server/physics/physics_pushaway.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/props_test_util.h"
#include "shared/entity/entity_consts.h"

namespace
{
// An animated thing the physics moves, of any model.
class CMagnetTarget : public CBaseAnimating
{
public:
	QV_CLASS(CMagnetTarget, CBaseAnimating);
};

// A contact that is only a point.
class CPointContact final : public IPhysicsCollisionData
{
public:
	// The normal and the speed are fixed, so the point is the one thing a test can vary.
	void GetSurfaceNormal(Vector& out) override { out = Vector(0, 0, 1); }
	void GetContactPoint(Vector& out) override { out = point; }
	void GetContactSpeed(Vector& out) override { out = vec3_origin; }
	Vector point;
};
} // namespace

// Thing and the conversion test create the class by this name.
QV_ENTITY_FACTORY(test_magnet_target, CMagnetTarget);

namespace
{
// Gives the tests two tools: Thing makes a floating physics object of a chosen model, and Touch
// hands a magnet a made-up collision without anything having to move. Tests that need a collision
// with other values fill in their own event but share the contact member.
class PhysBoxTest : public PropLogicTest
{
protected:
	void SetUp() override
	{
		// The base set-up has to come first; the two ticks then let the world run before a test
		// adds its entities.
		PropLogicTest::SetUp();
		RunTicks(2);
	}
	CBaseEntity* Thing(const char* name, const char* model, const Vector& origin)
	{
		auto* thing = static_cast<CMagnetTarget*>(CreateEntityByName("test_magnet_target"));
		thing->KeyValue("targetname", name);
		DispatchSpawn(thing);
		CBaseEntity::PrecacheModel(model);
		// The model, place and solid type are set before the physics object is made, because the
		// object takes its shape and position from them.
		thing->SetModel(model);
		thing->SetAbsOrigin(origin);
		thing->SetSolid(SHAPE_VPHYSICS);
		IPhysicsObject* object = thing->VPhysicsInitNormal(SHAPE_VPHYSICS, 0, false);
		thing->SetMoveType(MOVETYPE_VPHYSICS);
		// Without gravity, a velocity read later comes from the push being tested and not from
		// falling. Waking the object lets it respond right away.
		object->EnableGravity(false);
		object->Wake();
		return thing;
	}
	// The magnet touched by other on a surface of that name.
	void Touch(CPhysMagnet* magnet, CBaseEntity* other, const char* surface)
	{
		gamevcollisionevent_t event;
		// The magnet takes slot 0 in each pair, matching the index 0 passed to VPhysicsCollision
		// below. Swapping the slots without changing that index would make the magnet treat itself
		// as the other object.
		event.pObjects[0] = magnet->VPhysicsGetObject();
		event.pObjects[1] = other->VPhysicsGetObject();
		event.pEntities[0] = magnet;
		event.pEntities[1] = other;
		// The magnet's own side stays metal in every call, so a different outcome can come only
		// from the other object or its surface.
		event.surfaceProps[0] = physprops->GetSurfaceIndex("metal");
		event.surfaceProps[1] = physprops->GetSurfaceIndex(surface);
		event.isCollision = true;
		// The contact is shared by the whole fixture, so its point has to be set again before each
		// collision.
		contact.point = other->GetAbsOrigin();
		event.pInternalData = &contact;
		magnet->VPhysicsCollision(0, &event);
	}
	CPointContact contact;
};
} // namespace

TEST_F(PhysBoxTest, ASpringMeetsTheNearerObjectAtEachEnd)
{
	CBaseEntity* left = Thing("left", "models/tests/metalbox.mdl", Vector(0, 0, 200));
	CBaseEntity* right = Thing("right", "models/tests/metalbox.mdl", Vector(200, 0, 200));
	(void)left;
	// Placed backwards: its origin by the second object, its axis point by the first.
	auto* spring = static_cast<CPhysicsSpring*>(Make(
		"phys_spring", "spring", {{"attach1", "left"}, {"attach2", "right"}, {"origin", "190 0 200"}, {"springaxis", "10 0 200"}}));
	ASSERT_NE(spring, nullptr);
	ASSERT_NE(spring->GetSpring(), nullptr);
	EXPECT_NEAR(spring->m_tempLength, 180.0f, 0.01f) << "its length measured at spawn";
	Vector start, end;
	spring->GetSpring()->GetEndpoints(&start, &end);
	EXPECT_NEAR(start.x, 10.0f, 0.01f) << "the start went to the first object's side";
	EXPECT_NEAR(end.x, 190.0f, 0.01f);
	// Stretched, it pulls the two together.
	right->VPhysicsGetObject()->SetPosition(Vector(300, 0, 200), vec3_angle, true);
	// The right object went from x 200 to 300, which takes its spring end from 190 to 290. The
	// spring now spans 280 against a rest length of 180 and pulls back towards smaller x.
	RunFor(0.2f);
	Vector velocity;
	right->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
	EXPECT_LT(velocity.x, 0.0f);

	// This setting outlives the test, so it is put back to 0 at the end. The checks in between are
	// EXPECTs, which carry on after a failure; an ASSERT would return early and skip the reset.
	cvar->FindVar("developer")->SetValueInt(1);
	qv::LogCapture log;
	// Held by handle because the spring removes itself when it finds neither object, and a plain
	// pointer could not show that.
	EHANDLE lonely = Make("phys_spring", "lonely", {{"attach1", "nosuch"}, {"attach2", "nothing"}});
	RunTicks(1);
	EXPECT_EQ(lonely.Get(), nullptr);
	EXPECT_TRUE(log.Contains("ERROR: Can't init spring lonely from \"nosuch\" to \"nothing\"\n")) << log.Text();
	cvar->FindVar("developer")->SetValueInt(0);
}

TEST_F(PhysBoxTest, AMagnetTakesOnlyMetalUpToItsLimit)
{
	auto* magnet = static_cast<CPhysMagnet*>(Make(
		"phys_magnet", "magnet",
		{{"model", "models/tests/magnet.mdl"}, {"maxobjects", "2"}, {"origin", "0 0 300"}, {"spawnflags", "2"},
		 {"OnAttach", "probe,Hear,attached,0,-1"}}));
	ASSERT_NE(magnet, nullptr);
	ASSERT_NE(magnet->VPhysicsGetObject(), nullptr);
	struct Case
	{
		const char* name;
		const char* model;
		const char* surface;
		int attachedAfter;
	};
	// The rows build on one another, as they share one magnet. Either a metal surface or a metal
	// model is enough to be caught, which gives 1 and then 2; the last row would qualify on both
	// counts but meets maxobjects 2.
	const Case cases[] = {
		{"wood on wood", "models/tests/physbrush.mdl", "wood", 0},
		{"touched on metal", "models/tests/physbrush.mdl", "metal", 1},
		{"a metal model on wood", "models/tests/metalbox.mdl", "wood", 2},
		{"a third metal object", "models/tests/metalbox.mdl", "metal", 2},
	};
	int index = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		char name[32];
		snprintf(name, sizeof(name), "thing%d", index);
		// The name above uses index before it is raised here, so thing0 stands at x 0 and thing3
		// at x 300, clear of each other.
		CBaseEntity* thing = Thing(name, c.model, Vector(static_cast<float>(100 * index++), 0, 280));
		Touch(magnet, thing, c.surface);
		EXPECT_EQ(magnet->GetAttachedObjectCount(), c.attachedAfter);
	}
	// The metal box weighs 10, so the brush model accounts for the other 20. The refused third
	// object must add nothing.
	EXPECT_NEAR(magnet->GetTotalMassAttachedObjects(), 30.0f, 0.01f);
	// Off lets go of everything; on again catches only what touches it anew.
	Fire(magnet, "TurnOff");
	// No tick runs between the input and this check, so letting go has to happen within the input
	// itself. Count and mass are stored separately and are both checked.
	EXPECT_EQ(magnet->GetAttachedObjectCount(), 0);
	EXPECT_EQ(magnet->GetTotalMassAttachedObjects(), 0.0f);
	Fire(magnet, "TurnOn");
	EXPECT_EQ(magnet->GetAttachedObjectCount(), 0);
}

TEST_F(PhysBoxTest, ADestroyingMagnetRemovesWhatCannotBeHurt)
{
	auto* magnet = static_cast<CPhysMagnet*>(Make(
		"phys_magnet", "magnet", {{"model", "models/tests/magnet.mdl"}, {"origin", "0 0 300"}, {"spawnflags", "18"}}));
	// The magnet's spawnflags 18 are 16 and 2 together; the magnet of the test before has 2 alone
	// and keeps what it catches.
	CBaseEntity* thing = Thing("thing", "models/tests/metalbox.mdl", Vector(0, 0, 280));
	thing->SetTakeDamage(0);
	EHANDLE handle = thing;
	Touch(magnet, thing, "metal");
	// Removal is complete only after a tick, which is why the object is followed by handle from
	// here on.
	RunTicks(1);
	EXPECT_EQ(handle.Get(), nullptr);
	EXPECT_EQ(magnet->GetAttachedObjectCount(), 0);
}

TEST_F(PhysBoxTest, ABrushStartsMovingWhenItsHealthFallsBelowTheMark)
{
	auto* box = static_cast<CPhysBox*>(Make("func_physbox", "box",
											{{"model", "models/tests/physbrush.mdl"},
											 {"health", "100"},
											 {"damagetoenablemotion", "20"},
											 {"origin", "0 0 200"},
											 {"OnMotionEnabled", "probe,Hear,moving,0,-1"}}));
	ASSERT_NE(box, nullptr);
	IPhysicsObject* physics = box->VPhysicsGetObject();
	ASSERT_NE(physics, nullptr);
	EXPECT_FALSE(physics->IsMotionEnabled());
	// Leaves 100 - 70 = 30, still above the mark of 20. The next blow leaves 30 - 15 = 15 and
	// crosses it.
	box->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 70.0f, 0));
	EXPECT_FALSE(physics->IsMotionEnabled()) << "health 30 is not below 20";
	box->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 15.0f, 0));
	EXPECT_TRUE(physics->IsMotionEnabled());
	EXPECT_EQ(box->m_damageToEnableMotion, 0) << "it happens once";
	// The output reaches the probe through the event queue, so a tick has to pass before Heard is
	// read.
	RunTicks(1);
	int moving = 0;
	for (const std::string& h : Heard())
		moving += h == "box:moving" ? 1 : 0;
	EXPECT_EQ(moving, 1);

	auto* still = static_cast<CPhysBox*>(
		Make("func_physbox", "still", {{"model", "models/tests/physbrush.mdl"}, {"health", "0"}, {"origin", "0 200 200"}}));
	EXPECT_EQ(still->GetTakeDamage(), 1) << "no health: damage events only";
	// The map values above set no spawnflags, so the box sets this bit itself.
	EXPECT_TRUE(still->m_spawnflags & 0x400);
}

TEST_F(PhysBoxTest, ARadialPushFallsOffWithDistance)
{
	struct Case
	{
		float x;
		int health;
	};
	// Magnitude 100, no radius: 250 units reach; 100 units away takes 60.
	const Case cases[] = {{100.0f, 40}, {200.0f, 80}, {300.0f, 100}};
	// Damage falls in a straight line to 0 at the reach of 250: at 100 units it is 100 * (1 -
	// 100/250) = 60, at 200 units 20, and at 300 units nothing.
	auto* blast = Make("env_physexplosion", "blast", {{"magnitude", "100"}, {"origin", "0 0 200"}});
	std::vector<CBaseEntity*> things;
	for (const Case& c : cases)
	{
		CBaseEntity* thing = Thing("pushed", "models/tests/metalbox.mdl", Vector(c.x, 0, 200));
		thing->SetTakeDamage(2);
		// Starting from 100, whatever is missing afterwards is the damage dealt. Even the nearest
		// object keeps 40, so no pointer in the list goes stale.
		thing->SetHealth(100);
		things.push_back(thing);
	}
	Fire(blast, "Explode");
	for (size_t i = 0; i < things.size(); ++i)
		EXPECT_EQ(things[i]->GetHealth(), cases[i].health) << cases[i].x;
}

TEST_F(PhysBoxTest, ACannisterThrustsOnceWhileItHasFuel)
{
	// Each cannister made here reports its activation to the same probe, so the tests of the empty
	// and the full one can be counted together.
	auto make = [this](const char* name, const char* fuel)
	{
		return static_cast<CPhysicsCannister*>(Make("physics_cannister", name,
													{{"model", "models/tests/metalbox.mdl"},
													 {"fuel", fuel},
													 {"thrust", "1000"},
													 {"origin", "0 0 300"},
													 {"OnActivate", "probe,Hear,on,0,-1"}}));
	};
	CPhysicsCannister* empty = make("empty", "0");
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ(empty->GetHealth(), 25) << "no health in the map becomes 25";
	EXPECT_EQ(empty->BloodColor(), -1);
	Fire(empty, "Activate");
	EXPECT_FALSE(empty->IsActive());

	CPhysicsCannister* full = make("full", "2");
	Fire(full, "Activate");
	EXPECT_TRUE(full->IsActive());
	Fire(full, "Activate");
	RunTicks(1);
	int on = 0;
	// Looks for the ending alone, whatever the cannister's name, so an output from the empty one
	// would raise the count as well.
	for (const std::string& h : Heard())
		on += h.find(":on") != std::string::npos ? 1 : 0;
	EXPECT_EQ(on, 1) << "the empty one and the second activation fire nothing";

	// The jet: thrust 1000 is a fifth of full strength; it goes out as the nozzle closes.
	CBaseEntity* jet = full->Jet();
	ASSERT_NE(jet, nullptr);
	EXPECT_STREQ(jet->GetClassname(), "env_steam");
	// Finds a field by name through the entity's data description, going from its own class down
	// the chain of base maps. The field's type is not checked, so ask only for four-byte floats;
	// any other type would come back as meaningless bits.
	auto field = [jet](const char* name)
	{
		for (datadesc_t* map = jet->GetDataDescMap(); map; map = map->baseMap)
			for (int i = 0; i < map->dataNumFields; ++i)
				if (map->dataDesc[i].fieldName && !std::strcmp(map->dataDesc[i].fieldName, name))
				{
					float value;
					// Copying the bytes avoids reading a float through a pointer of another type.
					std::memcpy(&value, reinterpret_cast<const char*>(jet) + map->dataDesc[i].fieldOffset, 4);
					return value;
				}
		// ADD_FAILURE records the miss and goes on, so a value must still be returned. An ASSERT
		// would not compile here, because it returns nothing from a lambda that returns a float.
		ADD_FAILURE() << name;
		return 0.0f;
	};
	EXPECT_FLOAT_EQ(field("m_SpreadSpeed"), 15.0f);
	EXPECT_FLOAT_EQ(field("m_Speed"), 148.0f);
	EXPECT_FLOAT_EQ(field("m_Rate"), 52.0f);
	EXPECT_FLOAT_EQ(field("m_JetLength"), 64.0f);
	EXPECT_FLOAT_EQ(field("m_StartSize"), 10.0f);
	EXPECT_FLOAT_EQ(field("m_EndSize"), 25.0f);

	// Bullets within a tenth of a second of opening do nothing; later they burst it.
	EHANDLE handle = full;
	// Only one tick has run since the nozzle opened, so this shot falls within the tenth of a
	// second. Running more ticks before it would turn it into the bursting shot below.
	full->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 5.0f, 0x2));
	EXPECT_NE(handle.Get(), nullptr);
	EXPECT_TRUE(full->IsActive());
	RunFor(0.2f);
	full->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 5.0f, 0x2));
	RunTicks(1);
	EXPECT_EQ(handle.Get(), nullptr);

	// The fuel runs out: the nozzle closes for good.
	CPhysicsCannister* brief = make("brief", "0.5");
	Fire(brief, "Activate");
	ASSERT_NE(brief->Jet(), nullptr);
	// Fuel is spent in seconds of thrust: 0.5 is gone before the 0.7 seconds are over.
	RunFor(0.7f);
	EXPECT_FALSE(brief->IsActive());
	EXPECT_EQ(brief->Jet(), nullptr) << "the closed nozzle lets its jet go";
	Fire(brief, "Activate");
	EXPECT_FALSE(brief->IsActive());
}

TEST_F(PhysBoxTest, OnlyAFiredCannisterBurstsOnAHardHit)
{
	struct Case
	{
		bool fired;
		bool softFirst; // a gentle knock on the wall just before
		bool ownHit;	// the hard hit is a touch of its own
		bool bursts;
	};
	// Right after another hit, only a touch of its own is no hit.
	for (const Case& c : {Case{false, false, false, false}, Case{true, false, false, true}, Case{true, true, false, true},
						  Case{true, true, true, false}})
	{
		// Message prints a bool as a word, so the row with a soft hit and no touch of its own
		// shows as truetruefalse.
		SCOPED_TRACE(::testing::Message() << c.fired << c.softFirst << c.ownHit);
		auto* cannister = static_cast<CPhysicsCannister*>(Make(
			"physics_cannister", "can", {{"model", "models/tests/metalbox.mdl"}, {"fuel", "5"}, {"origin", "0 0 300"}}));
		// LaunchFired marks the cannister as fired, while the input merely opens the nozzle. The
		// first row shows that an open nozzle alone does not make a hard hit burst it.
		if (c.fired)
			cannister->LaunchFired(m_probe);
		else
			Fire(cannister, "Activate");
		CBaseEntity* wall = Thing("wall", "models/tests/metalbox.mdl", Vector(0, 0, 400));
		gamevcollisionevent_t event;
		event.pObjects[0] = cannister->VPhysicsGetObject();
		event.pObjects[1] = wall->VPhysicsGetObject();
		event.pEntities[0] = cannister;
		event.pEntities[1] = wall;
		event.collisionSpeed = 1200.0f;
		contact.point = cannister->GetAbsOrigin();
		event.pInternalData = &contact;
		EHANDLE handle = cannister;
		if (c.softFirst)
		{
			// At 500 even a fired cannister stays whole, while 1200 bursts it, so the limit lies
			// somewhere between the two.
			event.collisionSpeed = 500.0f;
			cannister->VPhysicsCollision(0, &event);
			// Ends the test if the soft knock burst it, since the cannister is used again below.
			ASSERT_NE(handle.Get(), nullptr);
			event.collisionSpeed = 1200.0f;
		}
		// Only the entity slot changes; the physics object in slot 1 is still the wall's.
		if (c.ownHit)
			event.pEntities[1] = cannister;
		cannister->VPhysicsCollision(0, &event);
		RunTicks(1);
		EXPECT_EQ(handle.Get() == nullptr, c.bursts);
		// A survivor and the wall are removed at once, because the next row puts its own pair in
		// the same two places.
		if (handle.Get())
			UTIL_RemoveImmediate(handle.Get());
		UTIL_RemoveImmediate(wall);
	}
}

// Its blast deals the damage: what stands next to it is hurt.
TEST_F(PhysBoxTest, ABlownUpCannisterHurtsWhatStandsNextToIt)
{
	CBaseEntity* cannister =
		Make("physics_cannister", "can",
			 {{"model", "models/tests/metalbox.mdl"}, {"expdamage", "100"}, {"origin", "0 0 300"}});
	CBaseEntity* crate = Thing("crate", "models/tests/metalbox.mdl", Vector(60, 0, 300));
	crate->SetTakeDamage(DAMAGEABLE_YES);
	// Ten times the blast's damage, so the crate outlives it and its pointer can still be read.
	crate->SetHealth(1000);
	{
		// Keeps the blast's log output out of the test run; its text is not checked.
		qv::LogCapture quiet;
		Fire(cannister, "Explode");
		RunTicks(1);
	}
	EXPECT_LT(crate->GetHealth(), 1000);
	UTIL_RemoveImmediate(crate);
}

// The even chance that a blow opens the nozzle is the engine's draw, not the library's.
TEST_F(PhysBoxTest, ABlowOpensTheNozzleByTheEnginesDraw)
{
	auto* cannister = static_cast<CPhysicsCannister*>(Make(
		"physics_cannister", "can", {{"model", "models/tests/metalbox.mdl"}, {"fuel", "5"}, {"origin", "0 0 300"}}));
	// The first draw after the seed is noted and the seed set again. If the blow took even one
	// number from this stream, the draw after it would be the second one and would differ.
	RandomSeed(5);
	const float untouched = RandomFloat(0.0f, 1.0f);
	RandomSeed(5);
	CTakeDamageInfo blow(m_probe, m_probe, 1.0f, 0x80);
	cannister->OnTakeDamage(blow);
	EXPECT_EQ(RandomFloat(0.0f, 1.0f), untouched) << "the cannister drew from the library's stream";
	UTIL_RemoveImmediate(cannister);
}

TEST_F(PhysBoxTest, ALinePushReachesAlongItsDistance)
{
	struct Case
	{
		const char* spawnflags;
		float x;
		bool pushed;
		float speed; // of the 10 kg box, from a magnitude of 1000
	};
	// Distance 0 means 256: a box 200 along is hit 3/4 of the way, one 300 along is not reached.
	const Case cases[] = {{"0", 200.0f, true, 1000.0f * (1.0f - 192.0f / 256.0f) / 10.0f},
						  {"0", 300.0f, false, 0.0f},
						  {"2", 300.0f, true, 100.0f}};
	// Flag 2 lifts both the limit and the falloff: the box at 300 gets the full 1000 / 10 = 100.
	// In the first row the box's near face is met at 192, which leaves 1000 / 4 / 10 = 25.
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.x);
		CBaseEntity* target = Thing("target", "models/tests/metalbox.mdl", Vector(c.x, 0, 200));
		// No angles are given, so the push runs along positive x, where the box stands.
		CBaseEntity* impact = Make("env_physimpact", "impact",
								   {{"magnitude", "1000"}, {"origin", "0 0 200"}, {"spawnflags", c.spawnflags}});
		Fire(impact, "Impact");
		// Read before any tick runs, so the velocity is the push alone.
		Vector velocity;
		target->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
		EXPECT_EQ(velocity.x > 0.0f, c.pushed);
		if (c.pushed)
		{
			EXPECT_NEAR(velocity.x, c.speed, 1.0f);
		}
		// Both go before the next row; a box left at 200 would stand in the way of the one at 300.
		UTIL_RemoveImmediate(impact);
		UTIL_RemoveImmediate(target);
	}
}

TEST_F(PhysBoxTest, ConversionHandsAnEntityToThePhysics)
{
	// Made by hand and not with Thing, which would give it physics movement and so make the
	// conversion refuse it.
	auto* statue = static_cast<CMagnetTarget*>(CreateEntityByName("test_magnet_target"));
	statue->KeyValue("targetname", "statue");
	DispatchSpawn(statue);
	CBaseEntity::PrecacheModel("models/tests/metalbox.mdl");
	statue->SetModel("models/tests/metalbox.mdl");
	statue->SetAbsOrigin(Vector(0, 0, 300));
	EHANDLE old = statue;
	CBaseEntity* moving = Thing("moving", "models/tests/metalbox.mdl", Vector(100, 0, 300));
	CBaseEntity* convert = Make("phys_convert", "convert", {{"target", "statue"}, {"OnConvert", "probe,Hear,converted,0,-1"}});
	Fire(convert, "ConvertTarget");
	RunTicks(1);
	EXPECT_EQ(old.Get(), nullptr);
	// The old entity is gone by now, so the name can lead only to its replacement.
	CBaseEntity* converted = gEntList.FindEntityByName(nullptr, "statue");
	ASSERT_NE(converted, nullptr);
	EXPECT_STREQ(converted->GetClassname(), "simple_physics_prop");
	EXPECT_EQ(converted->GetMoveType(), MOVETYPE_VPHYSICS);
	ASSERT_NE(converted->VPhysicsGetObject(), nullptr);
	// The tolerance leaves room for the tick it has already spent under the physics.
	EXPECT_NEAR(converted->GetAbsOrigin().z, 300.0f, 1.0f);

	qv::LogCapture log;
	CBaseEntity* again = Make("phys_convert", "again", {{"target", "moving"}});
	Fire(again, "ConvertTarget");
	EXPECT_TRUE(log.Contains("ERROR phys_convert test_magnet_target ! Already MOVETYPE_VPHYSICS\n")) << log.Text();
	// The same pointer under the same name shows that the refused entity was not replaced.
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "moving"), moving);
}

TEST_F(PhysBoxTest, ABrushStartedAsleepAnnouncesOnlyItsFirstWake)
{
	auto* box = static_cast<CPhysBox*>(Make("func_physbox", "sleeper",
											{{"model", "models/tests/physbrush.mdl"},
											 {"health", "50"},
											 {"origin", "0 0 300"},
											 {"spawnflags", "4096"},
											 {"OnAwakened", "probe,Hear,awake,0,-1"}}));
	ASSERT_NE(box, nullptr);
	IPhysicsObject* physics = box->VPhysicsGetObject();
	EXPECT_TRUE(physics->IsAsleep());
	// Half a second goes by with no output, so being spawned and simulated does not count as
	// waking.
	RunFor(0.5f);
	EXPECT_TRUE(Heard().empty());
	Fire(box, "Wake");
	RunFor(0.2f);
	Fire(box, "Sleep");
	Fire(box, "Wake");
	RunFor(0.2f);
	int awake = 0;
	for (const std::string& h : Heard())
		awake += h == "sleeper:awake" ? 1 : 0;
	EXPECT_EQ(awake, 1);
	// 4096 in the map is this bit, 0x1000. It is gone after the first wake, and the wake that
	// follows the Sleep input announces nothing.
	EXPECT_FALSE(box->m_spawnflags & 0x1000);
}

TEST_F(PhysBoxTest, AMultiplayerBrushTellsThePushAwayItsModeMassAndSleep)
{
	CBaseEntity* box = Make("func_physbox_multiplayer", "networked",
							{{"model", "models/tests/physbrush.mdl"}, {"origin", "0 0 300"}, {"spawnflags", "4096"}});
	ASSERT_NE(box, nullptr);
	box->Activate();
	// The interface is a second base with no relation to CBaseEntity, so the cast has to look at
	// the real object. A null result would mean the box does not implement it.
	auto* networked = dynamic_cast<IMultiplayerPhysics*>(box);
	ASSERT_NE(networked, nullptr);
	EXPECT_EQ(networked->GetNetworkPhysicsMode(), 1) << "solid";
	EXPECT_FLOAT_EQ(networked->GetNetworkMass(), box->VPhysicsGetObject()->GetMass());
	EXPECT_EQ(box->GetCollisionGroup(), 17);
	EXPECT_TRUE(networked->IsNetworkAsleep()) << "started asleep";
	Fire(box, "Wake");
	// No tick runs after the input, so the answer has to change as soon as the box wakes.
	EXPECT_FALSE(networked->IsNetworkAsleep());
}

TEST_F(PhysBoxTest, APullingMagnetDrawsNearbyObjectsUpOnceInTwoSeconds)
{
	auto* magnet = static_cast<CPhysMagnet*>(Make(
		"phys_magnet", "magnet", {{"model", "models/tests/magnet.mdl"}, {"origin", "0 0 300"}, {"spawnflags", "6"}}));
	// The point of the pull lies at z 300 - 64 = 236. From (40, 0, 204) that is 40 back along x
	// and 32 up, hence the signs expected below.
	CBaseEntity* near = Thing("near", "models/tests/metalbox.mdl", Vector(40, 0, 204));
	CBaseEntity* far = Thing("far", "models/tests/metalbox.mdl", Vector(400, 0, 204));
	CBaseEntity* toucher = Thing("toucher", "models/tests/metalbox.mdl", Vector(0, 100, 280));
	Touch(magnet, toucher, "wood");
	Vector nearVelocity, farVelocity;
	near->VPhysicsGetObject()->GetVelocity(&nearVelocity, nullptr);
	far->VPhysicsGetObject()->GetVelocity(&farVelocity, nullptr);
	EXPECT_GT(nearVelocity.z, 0.0f) << "pulled up towards the point 64 below the magnet";
	EXPECT_LT(nearVelocity.x, 0.0f);
	EXPECT_EQ(farVelocity, vec3_origin) << "outside the sphere";
	Vector toucherVelocity;
	toucher->VPhysicsGetObject()->GetVelocity(&toucherVelocity, nullptr);
	EXPECT_EQ(toucherVelocity, vec3_origin) << "the object that touched is not pulled";
	// Again at once: nothing more until two seconds have passed.
	Touch(magnet, toucher, "wood");
	Vector again;
	near->VPhysicsGetObject()->GetVelocity(&again, nullptr);
	// Exact equality holds because no tick runs between the two readings: a second pull would be
	// the only thing able to change the velocity.
	EXPECT_EQ(again, nearVelocity);
}

// The pull spares only the entity that touched: a magnet reaching into its own pull is drawn as well.
TEST_F(PhysBoxTest, APullingMagnetReachingIntoItsOwnPullIsDrawnToo)
{
	auto* magnet = static_cast<CPhysMagnet*>(Make(
		"phys_magnet", "magnet", {{"model", "models/tests/deepmagnet.mdl"}, {"origin", "0 0 300"}, {"spawnflags", "4"}}));
	ASSERT_NE(magnet, nullptr);
	IPhysicsObject* physics = magnet->VPhysicsGetObject();
	ASSERT_NE(physics, nullptr);
	// The magnet would otherwise fall by itself. With gravity off and its velocity cleared,
	// whatever is read after the contact comes from the pull.
	physics->EnableGravity(false);
	physics->SetVelocity(&vec3_origin, &vec3_origin);
	CBaseEntity* toucher = Thing("toucher", "models/tests/metalbox.mdl", Vector(0, 100, 280));
	Touch(magnet, toucher, "wood");
	Vector velocity;
	physics->GetVelocity(&velocity, nullptr);
	// Its mass, 200, times 5 along the way to the point 64 below its origin: straight down.
	EXPECT_NEAR(velocity.z, -1000.0f, 1.0f);
	EXPECT_NEAR(velocity.x, 0.0f, 1e-3f);
}

TEST_F(PhysBoxTest, AnOpenCannisterKeepsThrustingAfterALoad)
{
	auto* cannister = static_cast<CPhysicsCannister*>(
		Make("physics_cannister", "can",
			 {{"model", "models/tests/metalbox.mdl"}, {"fuel", "5"}, {"thrust", "1000"}, {"origin", "0 0 300"}}));
	ASSERT_NE(cannister, nullptr);
	Fire(cannister, "Activate");
	ASSERT_TRUE(cannister->IsActive());
	// Lets the thrust get going first, so the save holds a cannister at work.
	RunTicks(2);
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("cannister_roundtrip")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("cannister_roundtrip")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// Loading replaces the entities, so the old pointer must not be used any more and the
	// cannister is looked up by name.
	auto* restored = dynamic_cast<CPhysicsCannister*>(gEntList.FindEntityByName(nullptr, "can"));
	ASSERT_NE(restored, nullptr);
	ASSERT_TRUE(restored->IsActive());
	ASSERT_NE(restored->m_pController, nullptr) << "the thrust's controller comes back with the game";
	IPhysicsObject* physics = restored->VPhysicsGetObject();
	ASSERT_NE(physics, nullptr);
	// Clears the speed it had when saved and stops it falling, so any speed after 0.3 seconds
	// comes from the restored thrust.
	physics->EnableGravity(false);
	physics->SetVelocity(&vec3_origin, &vec3_origin);
	RunFor(0.3f);
	Vector velocity;
	physics->GetVelocity(&velocity, nullptr);
	EXPECT_GT(velocity.Length(), 10.0f) << "still pushed along its nozzle";
	Fire(restored, "Deactivate");
}

TEST_F(PhysBoxTest, AShotOnAHitGroupOpensTheCannisterAndACarrierIsRemembered)
{
	auto* cannister = static_cast<CPhysicsCannister*>(
		Make("physics_cannister", "can",
			 {{"model", "models/tests/metalbox.mdl"}, {"fuel", "5"}, {"thrust", "1000"}, {"origin", "0 0 300"}}));
	ASSERT_NE(cannister, nullptr);
	TraceResult trace;
	trace.endpos = cannister->GetAbsOrigin();
	trace.hitgroup = 0;
	const CTakeDamageInfo shot(m_probe, m_probe, 1.0f, 0x2);
	// Both shots are the same but for the hit group, so that alone decides whether the nozzle
	// opens.
	cannister->TraceAttack(shot, Vector(1, 0, 0), &trace);
	EXPECT_FALSE(cannister->IsActive()) << "the generic group does nothing";
	trace.hitgroup = 1;
	cannister->TraceAttack(shot, Vector(1, 0, 0), &trace);
	EXPECT_TRUE(cannister->IsActive());
	Fire(cannister, "Deactivate");

	// A ray that misses its box misses it, whatever its hit boxes.
	Ray away;
	// The ray runs from x 500 to 600 at y 500, far from the cannister at x 0 and y 0.
	away.Init(Vector(500, 500, 500), Vector(600, 500, 500));
	TraceResult missed;
	EXPECT_FALSE(cannister->TestCollision(away, 0xFFFFFFFF, missed));

	// Who carried it is its attacker for a while after.
	auto* player = static_cast<CBasePlayer*>(CBaseEntity::Create("player", Vector(0, 200, 0), vec3_angle));
	ASSERT_NE(player, nullptr);
	EXPECT_EQ(cannister->HasPhysicsAttacker(5.0f), nullptr);
	cannister->OnPhysGunPickup(player, 0);
	// Dropping it does not clear the memory; the checks below all come after the drop.
	cannister->OnPhysGunDrop(player, 0);
	EXPECT_EQ(cannister->HasPhysicsAttacker(2.0f), player);
	RunFor(1.0f);
	// The argument is how many seconds back a carrier still counts: one second after the drop, a
	// window of 0.5 has passed and one of 2 has not.
	EXPECT_EQ(cannister->HasPhysicsAttacker(0.5f), nullptr);
	EXPECT_EQ(cannister->HasPhysicsAttacker(2.0f), player);
}
