// Constraint entities under the host: which objects a constraint joins, the
// limits it hands the engine, breaking by input and by force, and teleports
// that carry the other end along.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/physics_engine.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_physics.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/server_game.h"
#include "server/physics/physbox.h"
#include "server/physics/physconstraint.h"
#include "server/physics/physics_hook.h"
#include "server/physics/props_test_util.h"
#include "shared/entity/entity_consts.h"

namespace
{
// A named box the physics engine moves.
class CConstraintCrate : public CBaseEntity
{
public:
	QV_CLASS(CConstraintCrate, CBaseEntity);
};

// An entity that hears of its own broken joints directly.
class CJointOwner : public CBaseEntity, public IPhysicsConstraintEvent
{
public:
	// The second base lets the engine's break report reach this object. With two bases, a pointer
	// to it must become a CBaseEntity pointer before it is stored as untyped game data.
	QV_CLASS(CJointOwner, CBaseEntity);
	// Keeps the pointer and leaves the joint alone, so whoever made the joint can still compare it
	// and must still destroy it.
	void ConstraintBroken(IPhysicsConstraint* constraint) override { m_broken = constraint; }
	IPhysicsConstraint* m_broken = nullptr;
};
} // namespace

// CreateEntityByName finds the two test classes by these names, so the strings used in the tests
// must match them.
QV_ENTITY_FACTORY(test_constraint_crate, CConstraintCrate);
QV_ENTITY_FACTORY(test_joint_owner, CJointOwner);

namespace
{
// Gives the tests boxes with real physics objects, and ways to get from an engine object back to
// its entity and from a constraint entity to the host's own joint record.
class ConstraintTest : public PropLogicTest
{
protected:
	void TearDown() override
	{
		// The anchor list is static and outlives the entities of a test. Left over, the anchor "b"
		// of the first test would win over the crates named "b" in later ones, and their joints
		// would take hold of the wrong object.
		CAnchorList::Clear();
		PropLogicTest::TearDown();
	}
	// Makes a box 16 units on a side, centred on its origin, whose entity and physics object start
	// at the same place. Mass is in kilograms. A static crate gets no movement type, and the
	// physics engine does not move it.
	CBaseEntity* Crate(const char* name, const Vector& origin, float mass = 10.0f, bool isStatic = false)
	{
		CBaseEntity* crate = CreateEntityByName("test_constraint_crate");
		crate->KeyValue("targetname", name);
		DispatchSpawn(crate);
		crate->SetSolid(SHAPE_VPHYSICS);
		crate->SetCollisionBounds(Vector(-8, -8, -8), Vector(8, 8, 8));
		crate->SetAbsOrigin(origin);
		IPhysicsObject* object = PhysModelCreateBox(crate, Vector(-8, -8, -8), Vector(8, 8, 8), origin, isStatic);
		object->SetMass(mass);
		crate->VPhysicsSetObject(object);
		crate->SetMoveType(isStatic ? MOVETYPE_NONE : MOVETYPE_VPHYSICS);
		// A sleeping body is not simulated, so without this a crate could hang in the air and a
		// rope test would pass without the rope holding anything.
		object->Wake();
		return crate;
	}
	// Game data is untyped, so this is right only for objects whose game data was stored as a
	// CBaseEntity pointer. Null gives null; the tests compare the world's object with
	// g_PhysWorldObject before they come here.
	static CBaseEntity* EntityOf(IPhysicsObject* object)
	{
		return object ? static_cast<CBaseEntity*>(object->GetGameData()) : nullptr;
	}
	// The downcast holds because these tests run under the host, whose physics environment makes
	// the joints. A null entity and an entity without a joint both give null, so callers assert on
	// the result before using it.
	static CHostPhysicsConstraint* Host(CPhysConstraint* constraint)
	{
		return constraint ? static_cast<CHostPhysicsConstraint*>(constraint->GetConstraint()) : nullptr;
	}
};
} // namespace

// Each case makes a ball-and-socket joint from two names and reads back from the engine which
// object became the reference and which the attached one. The last part covers names that leave
// nothing to join.
TEST_F(ConstraintTest, FindsItsObjectsByAnchorThenByName)
{
	CBaseEntity* a = Crate("a", Vector(0, 0, 200));
	CBaseEntity* b = Crate("b", Vector(100, 0, 200));
	CBaseEntity* c = Crate("c", Vector(200, 0, 200));
	CBaseEntity* d = Crate("d", Vector(300, 0, 200));
	// Anchors register on their parents and go; the later of two names wins, in any case.
	for (auto [name, parent] : {std::pair<const char*, CBaseEntity*>{"pin", c}, {"PIN", d}, {"b", c}})
	{
		CBaseEntity* anchor = CreateEntityByName("info_constraint_anchor");
		anchor->KeyValue("targetname", name);
		anchor->SetParent(parent);
		// The anchor deletes itself after it registers, so a raw pointer would dangle. The handle
		// turns null instead, which is what the check after the tick reads.
		EHANDLE handle = anchor;
		DispatchSpawn(anchor);
		RunTicks(1);
		EXPECT_EQ(handle.Get(), nullptr) << "an anchor on a parent registers and goes";
	}
	struct Case
	{
		const char* name;
		const char* attach1;
		const char* attach2;
		// The first row leaves both pointers null as placeholders that are not compared; its real
		// expectation, a and c, stands in the branch below.
		CBaseEntity* reference; // null: the world
		CBaseEntity* attached;
	};
	const Case cases[] = {
		{"two names; \"b\" is also an anchor, which wins", "a", "b", nullptr, nullptr},
		{"only attach1: swapped against the world", "a", "", nullptr, a},
		{"only attach2", "", "a", nullptr, a},
		{"the later anchor wins, names in any case", "pin", "a", d, a},
	};
	for (const Case& k : cases)
	{
		SCOPED_TRACE(k.name);
		auto* joint = static_cast<CPhysConstraint*>(
			Make("phys_ballsocket", "joint", {{"attach1", k.attach1}, {"attach2", k.attach2}}));
		ASSERT_NE(joint, nullptr);
		ASSERT_NE(joint->GetConstraint(), nullptr);
		IPhysicsConstraint* engine = joint->GetConstraint();
		// Nine characters are the length of "two names", so this picks out the first row alone.
		// There "b" names both a crate and an anchor on c, and c must be the attached object.
		if (!strncmp(k.name, "two names", 9))
		{
			EXPECT_EQ(EntityOf(engine->GetReferenceObject()), a);
			EXPECT_EQ(EntityOf(engine->GetAttachedObject()), c);
		}
		else
		{
			// The world is turned into null before the comparison, to match the table. With a lone
			// "attach1" the name moves to the attached side, so "a" and an empty name give the
			// same pair as an empty name and "a": the world, then a.
			EXPECT_EQ(engine->GetReferenceObject() == g_PhysWorldObject ? nullptr
																		 : EntityOf(engine->GetReferenceObject()),
					  k.reference);
			EXPECT_EQ(EntityOf(engine->GetAttachedObject()), k.attached);
		}
		// The joint goes at once, so the next case does not start with its crates still tied
		// together by this one.
		UTIL_RemoveImmediate(joint);
	}
	(void)b;

	// Nothing to join, or two static objects: the constraint goes.
	Crate("statue", Vector(0, 400, 200), 10.0f, true);
	// Capturing starts before the joints are made, since the warning about two static objects
	// comes while the constraint looks for its objects.
	qv::LogCapture log;
	EHANDLE none = Make("phys_ballsocket", "nothing", {{"attach1", "nosuch"}});
	// One name leaves the world as the other side. The statue is static and so is the world, so
	// nothing could move and the constraint removes itself.
	EHANDLE statues = Make("phys_ballsocket", "statues", {{"attach1", "statue"}});
	RunTicks(1);
	EXPECT_EQ(none.Get(), nullptr);
	EXPECT_EQ(statues.Get(), nullptr);
	EXPECT_NE(log.Warnings().find("Constraint (statues) attached to two static objects (statue and world)!!!\n"),
			  std::string::npos)
		<< log.Warnings();
}

// The map gives limits in pounds and the engine record holds kilograms: 100 / 2.2 = 45.45 and 50 /
// 2.2 = 22.73. The table also pins which joints pass a limit on: the ball-and-socket hands over
// force but no torque, and the ragdoll joint neither.
TEST_F(ConstraintTest, LimitsReachTheEngineInKilograms)
{
	Crate("a", Vector(0, 0, 200));
	Crate("b", Vector(100, 0, 200));
	struct Case
	{
		const char* className;
		// The records differ by joint type, but all four contain a part named "constraint" of the
		// same type. Its byte offset lets one loop read it from any of them.
		size_t offset; // of the breakable part in the record
		float force, torque;
	};
	const Case cases[] = {
		{"phys_constraint", offsetof(constraint_fixedparams_t, constraint), 45.454544f, 22.727272f},
		{"phys_ballsocket", offsetof(constraint_ballsocketparams_t, constraint), 45.454544f, 0.0f},
		{"phys_ragdollconstraint", offsetof(constraint_ragdollparams_t, constraint), 0.0f, 0.0f},
		{"phys_lengthconstraint", offsetof(constraint_lengthparams_t, constraint), 45.454544f, 22.727272f},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.className);
		auto* joint = static_cast<CPhysConstraint*>(Make(
			c.className, "joint",
			{{"attach1", "a"}, {"attach2", "b"}, {"forcelimit", "100"}, {"torquelimit", "50"}, {"spawnflags", "4"}}));
		CHostPhysicsConstraint* host = Host(joint);
		ASSERT_NE(host, nullptr);
		constraint_breakableparams_t params;
		// The host keeps the record as plain bytes, so the part is copied out; a cast pointer into
		// the buffer might not be aligned for the struct.
		std::memcpy(&params, host->m_params.data() + c.offset, sizeof(params));
		EXPECT_FLOAT_EQ(params.forceLimit, c.force);
		EXPECT_FLOAT_EQ(params.torqueLimit, c.torque);
		// The ragdoll record's own flag is left out of the check, but its joint must still be
		// inactive in the engine, as the next check shows for every row.
		if (strcmp(c.className, "phys_ragdollconstraint"))
		{
			EXPECT_FALSE(params.isActive) << "spawn flag 4 starts it inactive";
		}
		EXPECT_FALSE(host->IsActive());
		UTIL_RemoveImmediate(joint);
	}
}

// The rope runs from its attach point at z 300 to the crate at z 200, so it is 100 units long and
// taut from the start. With "attach1" alone the world is the reference side.
TEST_F(ConstraintTest, ARopeHoldsItsCrateUntilItBreaks)
{
	CBaseEntity* crate = Crate("crate", Vector(0, 0, 200));
	auto* rope = static_cast<CPhysConstraint*>(Make("phys_lengthconstraint", "rope",
													{{"attach1", "crate"},
													 {"origin", "0 0 200"},
													 {"attachpoint", "0 0 300"},
													 {"breaksound", "qvsfx/physics/rope_snap.wav"},
													 {"OnBreak", "probe,Hear,snapped,0,-1"}}));
	ASSERT_NE(rope->GetConstraint(), nullptr);
	EXPECT_EQ(rope->GetConstraint()->GetReferenceObject(), g_PhysWorldObject);
	RunFor(1.0f);
	EXPECT_NEAR(crate->GetAbsOrigin().z, 200.0f, 1.0f) << "the rope holds the crate 100 units below its point";
	EHANDLE handle = rope;
	// Emptied so that the count of one below covers the break sound and nothing played earlier.
	TestHost().EngineSound().m_log.clear();
	Fire(rope, "Break");
	RunTicks(1);
	EXPECT_EQ(handle.Get(), nullptr);
	ASSERT_EQ(Heard().size(), 1u);
	// The text before the colon is cut off, so the check rests on the parameter that the output
	// passed.
	EXPECT_EQ(Heard()[0].substr(Heard()[0].find(':')), ":snapped");
	// The snap plays from the world (entity 0) on the static channel, at full volume and level 66.
	ASSERT_EQ(TestHost().EngineSound().m_log.size(), 1u);
	EXPECT_EQ(TestHost().EngineSound().m_log[0], "0 6 qvsfx/physics/rope_snap.wav");
	ASSERT_FALSE(TestHost().EngineSound().m_plays.empty());
	const CHostEngineSound::Play& snap = TestHost().EngineSound().m_plays.back();
	EXPECT_FLOAT_EQ(snap.volume, 1.0f);
	EXPECT_EQ(snap.soundLevel, 66);
	EXPECT_EQ(snap.pitch, 100);
	RunFor(1.0f);
	EXPECT_LT(crate->GetAbsOrigin().z, 150.0f) << "then it falls";
}

TEST_F(ConstraintTest, ASavedRopeAndSpringComeBackAsTheyHeldTheirCratesNotAsTheMapPlacedThem)
{
	CBaseEntity* crate = Crate("crate", Vector(0, 0, 200));
	Crate("bob", Vector(200, 0, 200));
	Make("phys_lengthconstraint", "rope", {{"attach1", "crate"}, {"origin", "0 0 200"}, {"attachpoint", "0 0 300"}});
	Make("phys_spring", "spring",
		 {{"attach1", "bob"}, {"origin", "200 0 200"}, {"springaxis", "200 0 300"}, {"constant", "50"}});
	RunTicks(2);
	// Moved since the map placed them: a joint made anew from the map's points would hold other points.
	crate->VPhysicsGetObject()->SetPosition(Vector(30, 0, 205), QAngle(0, 90, 0), true);
	// The crate now sits 30 units aside and 95 below the rope's upper point, which is about 99.6
	// away. That is inside the rope's 100, so the move itself does not stretch it.
	RunTicks(2);
	// Loading replaces the entities, so pointers taken before it are stale afterwards. Both
	// helpers look the entity up by name at every call and therefore work on either side of the
	// load.
	auto rope = [] { return static_cast<CPhysConstraint*>(gEntList.FindEntityByName(nullptr, "rope")); };
	auto spring = [] { return static_cast<CPhysicsSpring*>(gEntList.FindEntityByName(nullptr, "spring")); };
	ASSERT_NE(Host(rope()), nullptr);
	// Copied by value before the save, because the joint they come from does not survive the load.
	const Vector anchors[2] = {Host(rope())->m_anchor[0], Host(rope())->m_anchor[1]};
	Vector springEnds[2];
	spring()->GetSpring()->GetEndpoints(&springEnds[0], &springEnds[1]);
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("joints_roundtrip")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("joints_roundtrip")) << TestHost().LastError();
		// Ends the restore after the load; the joints are read after this step.
		CServerGameDLL::EndRestoreEntities();
	}
	CHostPhysicsConstraint* joint = Host(rope());
	ASSERT_NE(joint, nullptr);
	EXPECT_EQ(joint->GetReferenceObject(), g_PhysWorldObject);
	CBaseEntity* restoredCrate = gEntList.FindEntityByName(nullptr, "crate");
	ASSERT_NE(restoredCrate, nullptr);
	// The joint must hold the restored crate's new physics object, not merely some object at the
	// same place.
	EXPECT_EQ(joint->GetAttachedObject(), restoredCrate->VPhysicsGetObject());
	// Game data is read back as a CBaseEntity pointer, so the address compared is that of this
	// base, whatever the derived type.
	EXPECT_EQ(joint->GetGameData(), static_cast<void*>(static_cast<CBaseEntity*>(rope())));
	for (int i = 0; i < 2; ++i)
	{
		EXPECT_NEAR(joint->m_anchor[i].x, anchors[i].x, 1e-3f) << i;
		EXPECT_NEAR(joint->m_anchor[i].y, anchors[i].y, 1e-3f) << i;
		EXPECT_NEAR(joint->m_anchor[i].z, anchors[i].z, 1e-3f) << i;
	}
	ASSERT_NE(spring()->GetSpring(), nullptr);
	Vector ends[2];
	spring()->GetSpring()->GetEndpoints(&ends[0], &ends[1]);
	for (int i = 0; i < 2; ++i)
		EXPECT_LT((ends[i] - springEnds[i]).Length(), 0.01f) << "spring end " << i;
	// A spring restored from the save and then made again on activation would count as two and
	// pull twice as hard.
	EXPECT_EQ(static_cast<CHostPhysicsEnvironment*>(physenv)->SpringCount(), 1) << "not made twice";

	// It still holds, and still breaks.
	RunFor(1.0f);
	// The distance is measured from the rope's upper point; 105 allows its 100 units and a little
	// give in the solver.
	EXPECT_LT((restoredCrate->GetAbsOrigin() - Vector(0, 0, 300)).Length(), 105.0f);
	EHANDLE handle = rope();
	Fire(rope(), "Break");
	RunTicks(1);
	EXPECT_EQ(handle.Get(), nullptr);
}

// A spring between two objects hears of its ends' teleports from its first activation; a restored spring
// does nothing more when it activates, so after a load a teleported end moves alone.
TEST_F(ConstraintTest, ASpringCarriesATeleportedEndAlongOnlyUntilTheGameIsLoaded)
{
	Crate("left", Vector(0, 0, 200));
	Crate("right", Vector(200, 0, 200));
	Make("phys_spring", "spring",
		 {{"attach1", "left"}, {"attach2", "right"}, {"origin", "0 0 200"}, {"springaxis", "200 0 200"}});
	RunTicks(2);
	auto find = [](const char* name) { return gEntList.FindEntityByName(nullptr, name); };
	// Moves the left crate 500 units along y and returns how far the right one went along y in
	// that tick. It finds both by name, so the same helper serves before and after the load.
	auto teleportLeft = [&]
	{
		const float before = find("right")->GetAbsOrigin().y;
		const Vector to = find("left")->GetAbsOrigin() + Vector(0, 500, 0);
		find("left")->Teleport(&to, nullptr, nullptr);
		RunTicks(1);
		return find("right")->GetAbsOrigin().y - before;
	};
	// The bound is 450 and not 500 because the spring and gravity also act on the crate during the
	// tick.
	EXPECT_GT(teleportLeft(), 450.0f) << "the other end comes along";
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("spring_teleport")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("spring_teleport")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	auto* spring = static_cast<CPhysicsSpring*>(find("spring"));
	ASSERT_NE(spring, nullptr);
	ASSERT_NE(spring->GetSpring(), nullptr);
	// Not exactly zero, since the stretched spring may still pull the right crate a little within
	// the tick.
	EXPECT_LT(teleportLeft(), 50.0f) << "the restored spring no longer hears of it";
}

TEST_F(ConstraintTest, TooMuchForceBreaksAJoint)
{
	// 10 kg hangs from a rope that holds 50 lb (22.7 kg); 40 kg pulls it apart.
	struct Case
	{
		float mass;
		bool breaks;
	};
	const Case cases[] = {{10.0f, false}, {40.0f, true}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.mass);
		// The list would otherwise carry a break from one case into the count of the next.
		Heard().clear();
		CBaseEntity* crate = Crate("weight", Vector(0, 0, 200), c.mass);
		EHANDLE rope = Make("phys_lengthconstraint", "rope",
							{{"attach1", "weight"},
							 {"origin", "0 0 200"},
							 {"attachpoint", "0 0 300"},
							 {"forcelimit", "50"},
							 {"OnBreak", "probe,Hear,snapped,0,-1"}});
		RunFor(0.5f);
		// A broken rope removes its entity, so a null handle is the sign of a break. With 10 kg
		// the handle stays valid and nothing is heard; with 40 kg it is null and one output has
		// fired.
		EXPECT_EQ(rope.Get() == nullptr, c.breaks);
		EXPECT_EQ(Heard().size(), c.breaks ? 1u : 0u) << "the engine's report reaches the entity as an input";
		if (rope.Get())
		{
			UTIL_RemoveImmediate(rope.Get());
		}
		UTIL_RemoveImmediate(crate);
	}

	// An owner that handles its joints' breaks hears of them itself.
	CBaseEntity* weight = Crate("heavy", Vector(0, 200, 200), 40.0f);
	auto* owner = static_cast<CJointOwner*>(CreateEntityByName("test_joint_owner"));
	constraint_lengthparams_t length;
	length.objectPosition[0] = Vector(0, 200, 300);
	length.totalLength = 100.0f;
	// This record goes straight to the engine, so the limit is already in kilograms and is not
	// divided by 2.2. The 40 kg weight exceeds it fourfold.
	length.constraint.forceLimit = 10.0f;
	IPhysicsConstraint* joint =
		physenv->CreateLengthConstraint(g_PhysWorldObject, weight->VPhysicsGetObject(), nullptr, length);
	// The cast picks the CBaseEntity base before the pointer becomes untyped. The object has two
	// bases, and code that reads the game data back expects this one.
	joint->SetGameData(static_cast<CBaseEntity*>(owner));
	RunFor(0.5f);
	EXPECT_EQ(owner->m_broken, joint);
	// No constraint entity owns this joint, so the test that made it destroys it. The break itself
	// leaves it in place, which is why the pointer can still be compared above.
	physenv->DestroyConstraint(joint);
}

TEST_F(ConstraintTest, TeleportingOneEndCarriesTheOther)
{
	CBaseEntity* a = Crate("a", Vector(0, 0, 300));
	CBaseEntity* b = Crate("b", Vector(0, 0, 316));
	Make("phys_constraint", "weld", {{"attach1", "a"}, {"attach2", "b"}});
	// Both crates are frozen so that gravity and the solver add nothing; any change of place below
	// comes from the teleports.
	a->VPhysicsGetObject()->EnableMotion(false);
	b->VPhysicsGetObject()->EnableMotion(false);
	const Vector target(200, 0, 300);
	a->Teleport(&target, nullptr, nullptr);
	// The weld passes on the move itself, 200 along x, and not the target: b goes from x 0 to 200
	// and keeps its height of 316, 16 above a.
	EXPECT_NEAR(b->GetAbsOrigin().x, 200.0f, 0.01f);
	EXPECT_NEAR(b->GetAbsOrigin().z, 316.0f, 0.01f);
	// Once a tick: teleporting the other one in the same tick moves nothing back.
	const Vector again(200, 100, 316);
	b->Teleport(&again, nullptr, nullptr);
	EXPECT_NEAR(a->GetAbsOrigin().y, 0.0f, 0.01f);
	// A turn turns the other about the teleported one.
	RunTicks(1);
	const QAngle turned(0, 90, 0);
	// Here b is offset from a by (0, 100, 16), the y coming from its own teleport. A yaw of 90
	// degrees turns that into (-100, 0, 16), so b lands at x 200 - 100 = 100.
	a->Teleport(nullptr, &turned, nullptr);
	EXPECT_NEAR(b->GetAbsOrigin().x, 200.0f - 100.0f, 0.05f) << b->GetAbsOrigin().x;
}

TEST_F(ConstraintTest, AHingeToTheWorldHingesItsObjectAboutTheMatchingOwnAxisUntilTurnedOff)
{
	CBaseEntity* door = Crate("door", Vector(0, 0, 200));
	auto* hinge = static_cast<CPhysConstraint*>(Make("phys_hinge", "hinge",
													 {{"attach1", "door"},
													  {"origin", "0 0 200"},
													  {"hingeaxis", "0 0 300"},
													  {"spawnflags", "8"}}));
	ASSERT_NE(hinge->GetConstraint(), nullptr);
	auto* object = static_cast<CHostPhysicsObject*>(door->VPhysicsGetObject());
	EXPECT_EQ(object->HingedAxis(), 2) << "the world's up is the box's own z";
	Fire(hinge, "TurnOff");
	// -1 stands for no hinged axis. Turning the hinge off must release the object too, or the box
	// would go on turning about its z axis alone.
	EXPECT_EQ(object->HingedAxis(), -1);

	// A slanted axis matches none of the box's own: an ordinary hinge.
	CBaseEntity* flap = Crate("flap", Vector(100, 0, 200));
	// The axis runs from (100, 0, 200) to (200, 0, 300), 45 degrees between the box's x and z. The
	// joint is still made with the same spawn flag, but the object is not marked as hinged. A
	// fresh crate is used, so -1 is not left over from the hinge turned off above.
	Make("phys_hinge", "slant", {{"attach1", "flap"}, {"origin", "100 0 200"}, {"hingeaxis", "200 0 300"}, {"spawnflags", "8"}});
	EXPECT_EQ(static_cast<CHostPhysicsObject*>(flap->VPhysicsGetObject())->HingedAxis(), -1);
}

// The hinge's whole engine record comes back from a saved game: its friction torque and its
// break limits as well as its place and axis.
TEST_F(ConstraintTest, ASavedHingeKeepsItsWholeRecord)
{
	Crate("door", Vector(0, 0, 200));
	auto* hinge = static_cast<CPhysHinge*>(Make(
		"phys_hinge", "hinge",
		{{"attach1", "door"}, {"origin", "0 0 200"}, {"hingeaxis", "0 0 300"}, {"hingefriction", "2"}, {"forcelimit", "3"}}));
	ASSERT_NE(hinge, nullptr);
	// A copy and not a reference, because the load replaces the entity that holds the record.
	const constraint_hingeparams_t before = hinge->m_hinge;
	// Shows that the friction key reached the record. A value of zero would let the comparison
	// after the load pass even if the torque had not been saved.
	EXPECT_EQ(before.hingeAxis.torque, 2000.0f);
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("hinge_roundtrip")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("hinge_roundtrip")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// The dynamic cast gives null for a missing entity and for one of the wrong class, so the
	// assert below catches both.
	auto* restored = dynamic_cast<CPhysHinge*>(gEntList.FindEntityByName(nullptr, "hinge"));
	ASSERT_NE(restored, nullptr);
	const constraint_hingeparams_t& after = restored->m_hinge;
	EXPECT_EQ(after.hingeAxis.torque, before.hingeAxis.torque);
	EXPECT_EQ(after.hingeAxis.minRotation, before.hingeAxis.minRotation);
	EXPECT_EQ(after.constraint.forceLimit, before.constraint.forceLimit);
	EXPECT_EQ(after.constraint.strength, before.constraint.strength);
	EXPECT_EQ(after.constraint.bodyMassScale[1], before.constraint.bodyMassScale[1]);
	EXPECT_EQ(after.constraint.isActive, before.constraint.isActive);
}

TEST_F(ConstraintTest, ASavedSystemKeepsItsGroupAndItsConstraintsInIt)
{
	Crate("a", Vector(0, 0, 200));
	Crate("b", Vector(100, 0, 200));
	// The system is made before the joint, since the joint looks up its group by name when it
	// activates and would find none.
	Make("phys_constraintsystem", "machine", {{"additionaliterations", "3"}});
	Make("phys_ballsocket", "joint", {{"attach1", "a"}, {"attach2", "b"}, {"origin", "50 0 200"}, {"constraintsystem", "machine"}});
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("machine_roundtrip")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("machine_roundtrip")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	auto* system = dynamic_cast<CPhysConstraintSystem*>(gEntList.FindEntityByName(nullptr, "machine"));
	auto* joint = dynamic_cast<CPhysConstraint*>(gEntList.FindEntityByName(nullptr, "joint"));
	ASSERT_TRUE(system && joint);
	ASSERT_NE(system->GetVPhysicsGroup(), nullptr);
	ASSERT_NE(Host(joint), nullptr);
	// Both pointers are read after the load. A joint restored outside the group, or pointing at
	// another one, would still hold its crates, so the group itself has to be compared.
	EXPECT_EQ(Host(joint)->m_group, system->GetVPhysicsGroup()) << "the restored joint is in the restored group";
}

TEST_F(ConstraintTest, OverlaysDrawTheHingeAxisAndTheRope)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	Crate("door", Vector(0, 0, 200));
	auto* hinge = static_cast<CPhysConstraint*>(
		Make("phys_hinge", "hinge", {{"attach1", "door"}, {"origin", "0 0 200"}, {"hingeaxis", "0 0 300"}}));
	auto* rope = static_cast<CPhysConstraint*>(Make(
		"phys_lengthconstraint", "rope", {{"attach1", "door"}, {"origin", "0 0 208"}, {"attachpoint", "0 0 300"}}));
	std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
	// Drops whatever was drawn while the entities were made, so an empty log proves that the two
	// calls drew nothing.
	log.clear();
	hinge->DrawDebugGeometryOverlays();
	rope->DrawDebugGeometryOverlays();
	EXPECT_TRUE(log.empty()) << "nothing without an overlay bit";
	// The two entities get different bits, and each must draw with its own.
	hinge->m_debugOverlays |= 0x4;
	rope->m_debugOverlays |= 0x8;
	hinge->DrawDebugGeometryOverlays();
	rope->DrawDebugGeometryOverlays();
	std::string all;
	for (const std::string& line : log)
		all += line + "\n";
	// The axis is drawn 48 units long from the hinge's origin, 200 to 248, and not all the way to
	// the "hingeaxis" point at 300.
	EXPECT_NE(all.find("line (0 0 200) (0 0 248) rgb 0 255 0 depth 0"), std::string::npos) << all;
	// The rope is drawn from its attach point down to z 208, the top face of the crate, where its
	// origin key fixed it: 8 units above the crate's centre.
	EXPECT_NE(all.find("line (0 0 300) (0 0 208) rgb 0 255 0 depth 0"), std::string::npos) << all;
}
