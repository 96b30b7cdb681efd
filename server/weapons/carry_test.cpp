// Carrying things: the hold both carries share (lightening and restoring, the
// error grace, where the target goes, axis snapping, the speed limit on
// release), and the use-key carry under the host: pickup, carry, throw, every
// way of dropping, a held object removed outright, and a save while carrying.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_physics.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_impact.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_slide.h"
#include "server/physics/props.h"
#include "server/player/kr2_player.h"
#include "server/player/player.h"
#include "server/player/player_pickup.h"
#include "server/weapons/carry_test_util.h"
#include "server/weapons/grab_controller.h"
#include "server/weapons/player_pickup_controller.h"
#include "server/weapons/weapon_physcannon.h"
#include "shared/physics/physics_flags.h"

namespace
{
// These tests cover the hold, CGrabController, and the two carries built on it, the use key's and
// the gravity gun's, against the host's physics. The first group grabs, steers and releases a hold
// directly and reads the object's mass, damping, flags and shadow target; each such test releases
// the hold before it removes the prop. The second group works through the player, by buttons, Use
// or pickup calls, and so also checks his use entity, HUD bit and sprinting. The last group saves
// in the middle of a carry and checks that the loaded motion controller reports to the loaded
// hold.
constexpr int kButtonAttack = 0x1;
constexpr int kButtonUse = 0x20;
constexpr int kButtonAttack2 = 0x800;

// An entity of many physics objects, each of its own mass and spin damping.
class CManyBodies : public CBaseEntity
{
public:
	QV_CLASS(CManyBodies, CBaseEntity);

	// Mass and spin damping both follow from the index, so a value given back to the wrong body
	// shows: body 3 weighs 5 and is damped by 0.03. At least one body is needed, as the first
	// becomes the entity's own.
	void Make(int count)
	{
		SetMoveType(MOVETYPE_VPHYSICS);
		for (int i = 0; i < count; ++i)
		{
			objectparams_t params;
			params.mass = 2.0f + static_cast<float>(i);
			params.rotdamping = 0.01f * static_cast<float>(i);
			// Physics callbacks find the owning entity through this pointer.
			params.pGameData = this;
			// Spheres of radius 2 set 4 units apart touch without overlapping, so they do not
			// start out pushing each other away.
			IPhysicsObject* object = physenv->CreateSphereObject(2.0f, 0, GetAbsOrigin() + Vector(0, 0, 4.0f * i),
																 QAngle(), &params, false);
			m_bodies.push_back(object);
		}
		// From here on the base class owns body 0; the others remain this class's to destroy.
		VPhysicsSetObject(m_bodies[0]);
	}
	// Writes at most listMax entries and returns how many it wrote, so a caller with room for 32
	// gets the first 32 of 40 bodies.
	int VPhysicsGetObjectList(IPhysicsObject** list, int listMax) override
	{
		int count = 0;
		for (IPhysicsObject* body : m_bodies)
			if (count < listMax)
				list[count++] = body;
		return count;
	}
	void UpdateOnRemove() override
	{
		// Starts at 1 because the base class destroys body 0, and doing it here too would free it
		// twice. The list is then cut to that one, so that a later request for the objects cannot
		// hand out a freed pointer.
		for (size_t i = 1; i < m_bodies.size(); ++i)
			physenv->DestroyObject(m_bodies[i]);
		m_bodies.resize(1);
		BaseClass::UpdateOnRemove();
	}
	std::vector<IPhysicsObject*> m_bodies;
};
QV_ENTITY_FACTORY(test_many_bodies, CManyBodies);

float RotDamping(IPhysicsObject* object)
{
	float rot = 0.0f;
	// Null leaves out the linear damping, which no test here looks at.
	object->GetDamping(nullptr, &rot);
	return rot;
}

class GrabControllerTest : public CarryTest
{
};

TEST_F(GrabControllerTest, HeldEntitiesAreLightenedAndGivenBackWhatTheyHad)
{
	struct Row
	{
		// Each object but the held one is set to 7.5 divided by the number counted: 7.5 / 10 =
		// 0.75 for ten, and 7.5 / 32, about 0.234, for forty. The held one gets 1 in every row, so
		// the first row's lightMass is not read.
		int count;
		float lightMass; // of every object but the held one, among the first 32 (which are all it counts)
	} rows[] = {{1, 1.0f}, {10, 0.75f}, {40, 1.0f / (32.0f / 7.5f)}};
	for (const Row& row : rows)
	{
		auto* bodies = static_cast<CManyBodies*>(CreateEntityByName("test_many_bodies"));
		bodies->SetAbsOrigin(Vector(60, 0, 40));
		DispatchSpawn(bodies);
		bodies->Make(row.count);
		CGrabController grab;
		grab.GrabEntity(player, bodies, bodies->m_bodies[0], false, Vector(), false);
		float load = 0.0f;
		for (int i = 0; i < row.count; ++i)
		{
			IPhysicsObject* body = bodies->m_bodies[i];
			const float own = 2.0f + static_cast<float>(i);
			// Bodies past the limit keep their own mass and damping, and GetSavedMass answers 0
			// for them because the hold has no record of them.
			if (i >= CGrabController::kMaxObjects)
			{
				EXPECT_FLOAT_EQ(body->GetMass(), own) << row.count << " objects, past the 32nd: " << i;
				EXPECT_FLOAT_EQ(RotDamping(body), 0.01f * i) << row.count << ": " << i;
				EXPECT_FLOAT_EQ(grab.GetSavedMass(body), 0.0f);
				continue;
			}
			// The load adds up the masses from before the lightening, and only of the counted
			// bodies: 2 to 11 make 65 for ten, 2 to 33 make 560 for forty.
			load += own;
			EXPECT_FLOAT_EQ(body->GetMass(), i == 0 ? 1.0f : row.lightMass) << row.count << ": " << i;
			EXPECT_FLOAT_EQ(RotDamping(body), 10.0f) << row.count << ": " << i;
			EXPECT_FLOAT_EQ(grab.GetSavedMass(body), own) << row.count << ": " << i;
		}
		EXPECT_FLOAT_EQ(grab.GetLoadWeight(), load) << row.count;
		EXPECT_TRUE(bodies->m_bodies[0]->GetGameFlags() & PHYSF_PLAYER_HELD);
		EXPECT_EQ(grab.GetHeldEntity(), bodies);
		EXPECT_TRUE(grab.m_controller != nullptr);

		grab.ReleaseEntity(false);
		// This runs over all bodies, also those past the 32nd: the release must not write to what
		// the grab left alone.
		for (int i = 0; i < row.count; ++i)
		{
			EXPECT_FLOAT_EQ(bodies->m_bodies[i]->GetMass(), 2.0f + static_cast<float>(i)) << row.count << ": " << i;
			EXPECT_FLOAT_EQ(RotDamping(bodies->m_bodies[i]), 0.01f * i) << row.count << ": " << i;
		}
		EXPECT_FALSE(bodies->m_bodies[0]->GetGameFlags() & PHYSF_PLAYER_HELD);
		EXPECT_EQ(grab.GetHeldEntity(), nullptr);
		EXPECT_EQ(grab.m_controller, nullptr);
		grab.ReleaseEntity(false); // idle: nothing happens
		UTIL_Remove(bodies);
	}
}

TEST_F(GrabControllerTest, TheErrorCountsOnlyAfterTheGraceAndIsAveragedOverTime)
{
	struct Row
	{
		// An upgraded hold is forgiven its error for half a second longer.
		bool upgraded;
		float grace;
	} rows[] = {{false, 1.0f}, {true, 1.5f}};
	for (const Row& row : rows)
	{
		CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(80, 0, 200));
		CGrabController grab;
		grab.GrabEntity(player, crate, crate->VPhysicsGetObject(), row.upgraded, Vector(), false);
		RunSeconds(row.grace - 0.1f);
		// A target 500 units off would be a huge error, so a reading of 0 can only come from the
		// grace.
		grab.SetHoldTarget(crate->GetAbsOrigin() + Vector(0, 0, 500), crate->GetAbsAngles());
		EXPECT_FLOAT_EQ(grab.MeasureError(), 0.0f) << "still in the grace, upgraded " << row.upgraded;
		// Moves the clock from 0.1 seconds before the end of the grace to about 0.1 after it.
		RunSeconds(0.2f);
		// Set anew from where the crate is by now, so that the distance is 50 again whatever it
		// did meanwhile.
		grab.SetHoldTarget(crate->GetAbsOrigin() + Vector(0, 0, 50), crate->GetAbsAngles());
		// The first measurement weighs the error by the time since the grace ended (at most 1).
		const float error = grab.MeasureError();
		EXPECT_GT(error, 0.0f) << row.upgraded;
		// About 0.1 seconds have counted, so the reading should be near 50 x 0.1 = 5; the bound of
		// 10 leaves room for whole ticks.
		EXPECT_LT(error, 50.0f * 0.2f) << row.upgraded;
		// A second call at the same time returns 0, not the earlier average. Whoever asks twice in
		// a tick must not read the second answer as "on target".
		EXPECT_FLOAT_EQ(grab.MeasureError(), 0.0f) << "no time since the last measurement";
		grab.ReleaseEntity(false);
		UTIL_Remove(crate);
	}
}

TEST_F(GrabControllerTest, TheTargetStaysOutOfWallsAndThePlayerAndPitchStopsAtSeventyFive)
{
	CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(0, 0, 2000));
	CGrabController grab;
	grab.SetIgnoreRelativePitch(true);
	EyeAt(Vector(0, 0, 1000), QAngle(0, 0, 0));
	grab.GrabEntity(player, crate, crate->VPhysicsGetObject(), false, Vector(), false);
	// The crate's centre is 16 above its origin; its extent toward the player is 16.
	const float radius = player->CollisionProp()->OBBMaxs().Length2D() + 16.0f;
	const Vector centreOffset(0, 0, 16);
	// radius is the player's flat half diagonal plus the crate's half width, the nearest the
	// centre may come without overlap whichever way he faces. The full reach is 24 + 2 x radius,
	// so in the open the centre ends at 24 + radius. Near the wall the shortened reach would put
	// the crate inside the player, and it is moved out to radius.
	struct Row
	{
		const char* what;
		Vector eye;
		float pitch;
		float ahead; // how far ahead of the eye the crate's centre is held
	} rows[] = {
		{"in the open: the whole hold distance less a radius", Vector(0, 0, 1000), 0.0f, 24.0f + radius},
		{"a wall 20 units ahead: half a radius, then out of the player", Vector(980, 0, 100), 0.0f, radius},
	};
	for (const Row& row : rows)
	{
		EyeAt(row.eye, QAngle(row.pitch, 0, 0));
		ASSERT_TRUE(grab.UpdateHoldTarget(player, 12.0f)) << row.what;
		// The shadow steers the crate's origin, which lies 16 below its centre, while the eye is
		// compared with the centre.
		const Vector held = grab.m_shadow.targetPosition + centreOffset;
		EXPECT_NEAR(held.x - row.eye.x, row.ahead, 0.05f) << row.what;
		EXPECT_NEAR(held.z, row.eye.z, 0.05f) << row.what;
	}
	// Looking straight down holds the crate where looking 75 degrees down would.
	Vector targets[3];
	// 89 must land where 75 does. The 60 is there to differ, or a target that ignored the pitch
	// altogether would pass as well.
	const float pitches[3] = {89.0f, 75.0f, 60.0f};
	for (int i = 0; i < 3; ++i)
	{
		EyeAt(Vector(0, 0, 1000), QAngle(pitches[i], 0, 0));
		ASSERT_TRUE(grab.UpdateHoldTarget(player, 12.0f));
		targets[i] = grab.m_shadow.targetPosition;
	}
	EXPECT_LT((targets[0] - targets[1]).Length(), 0.01f);
	EXPECT_GT((targets[2] - targets[1]).Length(), 1.0f);

	// Frozen or stood upon: the owner must drop it.
	crate->VPhysicsGetObject()->EnableMotion(false);
	EXPECT_FALSE(grab.UpdateHoldTarget(player, 12.0f)) << "frozen";
	// Each cause is undone before the next is tried, so that every refusal has just one reason.
	crate->VPhysicsGetObject()->EnableMotion(true);
	player->SetGroundEntity(crate);
	EXPECT_FALSE(grab.UpdateHoldTarget(player, 12.0f)) << "stood upon";
	player->SetGroundEntity(nullptr);
	grab.ReleaseEntity(false);
	UTIL_Remove(crate);
}

TEST_F(GrabControllerTest, AHeldObjectSlidesAlongWhatIsFrozenOrHeavierThanItsLoad)
{
	CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(80, 0, 200));
	// The host's own type is needed to enter contacts by hand; no collision is simulated here.
	auto* held = static_cast<CHostPhysicsObject*>(crate->VPhysicsGetObject());
	objectparams_t light, heavy;
	light.mass = 1.0f;
	heavy.mass = 500.0f;
	// The wall weighs 1 like the feather, so when it counts as heavier, that is due to its being
	// static and not to its mass.
	IPhysicsObject* wall = physenv->CreateSphereObject(4.0f, 0, Vector(200, 0, 200), QAngle(), &light, true);
	IPhysicsObject* feather = physenv->CreateSphereObject(4.0f, 0, Vector(80, 200, 200), QAngle(), &light, false);
	IPhysicsObject* anvil = physenv->CreateSphereObject(4.0f, 0, Vector(80, -200, 200), QAngle(), &heavy, false);
	// The normal points from the held object toward the other one, so a velocity with a positive
	// dot product moves into the contact.
	const auto touch = [held](IPhysicsObject* other, const Vector& normal)
	{
		CHostPhysicsObject::Contact contact;
		contact.other = other;
		contact.normal = normal;
		held->AddContact(contact);
	};
	touch(feather, Vector(0, 1, 0));
	EXPECT_FALSE(IsTouchingHeavierObject(held, 30.0f)) << "a light object only";
	touch(wall, Vector(1, 0, 0));
	touch(anvil, Vector(0, -1, 0));
	EXPECT_TRUE(IsTouchingHeavierObject(held, 30.0f));
	EXPECT_TRUE(IsTouchingHeavierObject(held, 1000.0f)) << "the frozen wall counts at any load";
	struct Row
	{
		Vector in, out;
	} rows[] = {
		{Vector(100, 100, -100), Vector(0, 100, -100)}, // into the wall: gone; toward the feather: kept
		{Vector(-50, -80, 0), Vector(-50, 0, 0)},		 // into the anvil: gone
		{Vector(-10, 20, 30), Vector(-10, 20, 30)},		 // away from both
	};
	for (const Row& row : rows)
	{
		Vector out, spin;
		// With a load of 30 the anvil's 500 blocks and the feather's 1 does not. For (-50, -80, 0)
		// the dot product with the anvil's normal (0, -1, 0) is 80, and taking that part out
		// leaves (-50, 0, 0).
		PhysSlideAlongContacts(held, row.in, Vector(1, 2, 3), &out, &spin, 30.0f);
		EXPECT_LT((out - row.out).Length(), 1e-4f) << row.in.x << " " << row.in.y << " " << row.in.z;
		EXPECT_EQ(spin, Vector(1, 2, 3)) << "the spin is left alone";
	}
	for (IPhysicsObject* other : {wall, feather, anvil})
	{
		// The contacts keep plain pointers to the other objects, so they have to go before those
		// are destroyed.
		held->ForgetContactsWith(other);
		physenv->DestroyObject(other);
	}
	UTIL_Remove(crate);
}

TEST_F(GrabControllerTest, TheDebugSwitchDrawsTheTargetAndTheHeldObjectEachUpdate)
{
	CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(60, 0, 40));
	EyeAt(Vector(0, 0, 64), QAngle(0, 0, 0));
	CGrabController grab;
	grab.GrabEntity(player, crate, crate->VPhysicsGetObject(), false, Vector(), false);
	std::vector<std::string>& drawn = TestHost().DebugOverlay().m_log;
	const auto boxes = [&drawn](const char* colour)
	{
		int count = 0;
		// rfind at position 0 tests whether the line begins with "box "; each matching line adds
		// one.
		for (const std::string& line : drawn)
			count += line.rfind("box ", 0) == 0 && line.find(colour) != std::string::npos;
		return count;
	};
	for (const char* value : {"0", "1"})
	{
		ConVarValue debug("g_debug_physcannon", value);
		drawn.clear();
		for (int update = 0; update < 3; ++update)
			ASSERT_TRUE(grab.UpdateHoldTarget(player, 12.0f));
		// One box of each colour is drawn per update, so three updates give three with the switch
		// on and none with it off.
		const int expected = value[0] == '1' ? 3 : 0;
		EXPECT_EQ(boxes("rgba 0 255 0 1 0"), expected) << "the target, g_debug_physcannon " << value;
		EXPECT_EQ(boxes("rgba 255 0 0 1 0"), expected) << "the held object, g_debug_physcannon " << value;
	}
	grab.ReleaseEntity(false);
	UTIL_Remove(crate);
}

TEST(GrabMath, AnglesWithinThirtyDegreesOfAnAxisSnapOntoIt)
{
	struct Row
	{
		QAngle in, out;
	} rows[] = {
		{QAngle(0, 0, 0), QAngle(0, 0, 0)},	{QAngle(0, 20, 0), QAngle(0, 0, 0)},
		{QAngle(0, 40, 0), QAngle(0, 40, 0)},  {QAngle(10, 80, 0), QAngle(0, 90, 0)},
		{QAngle(0, 0, -25), QAngle(0, 0, 0)},  {QAngle(5, 170, 5), QAngle(0, 180, 0)},
		{QAngle(-85, 0, 0), QAngle(-90, 0, 0)},
	};
	for (const Row& row : rows)
	{
		// 0.8660254 is the cosine of 30 degrees. A yaw of 20 has a cosine of about 0.94 and snaps;
		// a yaw of 40 has about 0.77 and is left as it is.
		const QAngle snapped = SnapAnglesToAxes(row.in, 0.8660254f);
		// The axes are compared rather than the angles, because one orientation can be written as
		// several angle triples, above all when looking straight up or down.
		Matrix3x4 got, want;
		AnglesToMatrix(snapped, got);
		AnglesToMatrix(row.out, want);
		for (int column = 0; column < 3; ++column)
		{
			Vector a, b;
			MatrixGetColumn(got, column, a);
			MatrixGetColumn(want, column, b);
			EXPECT_LT((a - b).Length(), 1e-3f) << row.in.x << " " << row.in.y << " " << row.in.z << " column "
											   << column;
		}
	}
}

TEST_F(GrabControllerTest, AReleasedObjectLeavesNoFasterThanARunAndTwoTurnsASecond)
{
	CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(80, 0, 200));
	IPhysicsObject* physics = crate->VPhysicsGetObject();
	const float limit = kr2_normspeed.GetFloat() * 1.5f;
	struct Row
	{
		// The limits apply to the length, not to each axis: (-600, 800, 0) is 1000 long and must
		// come out shorter but still pointing the same way. The middle row stays under both limits
		// and is left alone.
		Vector velocity, spin;
		float speed, turn;
	} rows[] = {
		{Vector(0, 0, 1000), Vector(0, 0, 1000), limit, 720.0f},
		{Vector(100, 0, 0), Vector(100, 0, 0), 100.0f, 100.0f},
		{Vector(-600, 800, 0), Vector(0, 0, 0), limit, 0.0f},
	};
	for (const Row& row : rows)
	{
		CGrabController grab;
		grab.GrabEntity(player, crate, physics, false, Vector(), false);
		// Set after the grab and with no tick before the release, so the release meets exactly
		// these speeds and not what the hold would make of them.
		physics->SetVelocity(&row.velocity, &row.spin);
		grab.ReleaseEntity(false);
		Vector velocity, spin;
		physics->GetVelocity(&velocity, &spin);
		EXPECT_NEAR(velocity.Length(), row.speed, 0.01f);
		EXPECT_NEAR(spin.Length(), row.turn, 0.01f);
		Vector direction = row.velocity;
		NormalizeVector(direction);
		EXPECT_GT(DotProduct(velocity, direction), 0.0f) << "still the same way";
	}
	UTIL_Remove(crate);
}

// --- the use-key carry under the host ----------------------------------------------------------------

class UseCarryTest : public CarryTest
{
protected:
	// The player looks at a prop just in front of him and presses use.
	CPhysicsProp* PickUpInFront(const char* model = "models/props/crate.mdl")
	{
		EyeAt(Vector(0, 0, 64), QAngle(20, 0, 0));
		CPhysicsProp* prop = SpawnProp(model, Vector(50, 0, 0));
		PressUse();
		return prop;
	}
	// Press and release get a tick each. Without the tick with no buttons, a second call would
	// look like a key still held down and not like a new press.
	void PressUse()
	{
		Hold(kButtonUse);
		RunTicks(1);
		Hold(0);
		RunTicks(1);
	}
	// Null both when the player uses nothing and when his use entity is of another type.
	CPlayerPickupController* Carry() { return dynamic_cast<CPlayerPickupController*>(player->m_hUseEntity.Get()); }
	// What every drop gives back.
	void ExpectEverythingGivenBack(const char* what)
	{
		EXPECT_EQ(player->m_hUseEntity.Get(), nullptr) << what;
		EXPECT_EQ(player->m_Local.m_iHideHUD & 0x1, 0) << what;
		EXPECT_TRUE(static_cast<CKR2_Player*>(player)->m_bSprintEnabled) << what;
		// A removed carry can remain in the entity list until the end of the tick, so being marked
		// for deletion is enough.
		for (CBaseEntity* carry = gEntList.FindEntityByClassname(nullptr, "player_pickup"); carry;
			 carry = gEntList.FindEntityByClassname(carry, "player_pickup"))
			EXPECT_TRUE(carry->IsMarkedForDeletion()) << what;
	}
};

// A carried crate struck by something weighs, for its damage, what the hold says it weighs.
TEST_F(UseCarryTest, ACarriedCrateTakesImpactDamageByTheMassItsHoldReports)
{
	RunPastTheStart();
	CPhysicsProp* crate = PickUpInFront();
	ASSERT_NE(Carry(), nullptr);
	IPhysicsObject* held = crate->VPhysicsGetObject();
	ASSERT_TRUE(held->GetGameFlags() & PHYSF_PLAYER_HELD);
	// While carried the crate weighs only 1 in the engine, but the hold still reports 30. Reckoned
	// with the engine's 1, the energy further down would be 2700000 instead of 90000.
	ASSERT_FLOAT_EQ(player->GetHeldObjectMass(held), 30.0f);
	CPhysicsProp* rock = SpawnProp("models/props/crate.mdl", Vector(-200, 200, 0));
	ASSERT_NE(rock, nullptr);
	IPhysicsObject* striker = rock->VPhysicsGetObject();
	gamevcollisionevent_t event;
	event.pObjects[0] = held;
	event.pObjects[1] = striker;
	event.pEntities[0] = crate;
	event.pEntities[1] = rock;
	event.preVelocity[1] = Vector(300, 0, 0); // stopped dead by the crate
	event.collisionSpeed = 300.0f;
	int type = 0;
	// Index 0 asks for the damage to the crate, the struck side of the event.
	const float damage = PhysImpactDamage(0, &event, gDefaultNPCImpactDamageTable, 1.0f, true, type);
	// The striker's 30 kg losing 300 units a second: 30 x 90000, over the 30 kg the hold reports.
	const float energy = 30.0f * 300.0f * 300.0f / 30.0f;
	EXPECT_FLOAT_EQ(damage, DamageForEnergy(gDefaultNPCImpactDamageTable.linearTable,
											gDefaultNPCImpactDamageTable.linearCount, energy))
		<< "held mass " << held->GetMass() << " in the engine";
}

TEST_F(UseCarryTest, UsePicksUpCarriesAndAttackThrows)
{
	RunPastTheStart();
	CPhysicsProp* crate = PickUpInFront();
	CPlayerPickupController* carry = Carry();
	ASSERT_NE(carry, nullptr) << "use on a light crate picks it up";
	EXPECT_EQ(carry->GetGrabController().GetHeldEntity(), crate);
	EXPECT_TRUE(crate->VPhysicsGetObject()->GetGameFlags() & PHYSF_PLAYER_HELD);
	EXPECT_EQ(player->m_Local.m_iHideHUD & 0x1, 0x1);
	EXPECT_FALSE(static_cast<CKR2_Player*>(player)->m_bSprintEnabled);
	EXPECT_TRUE(static_cast<CKR2_Player*>(player)->IsHoldingEntity(crate));
	EXPECT_FLOAT_EQ(player->GetHeldObjectMass(crate->VPhysicsGetObject()), 30.0f);

	// Carried along as the player turns: it ends up in front of him again, snapped to the world's axes.
	Look(QAngle(0, 90, 0));
	// Time for the crate to swing round and come to rest before its place and angles are read.
	RunSeconds(1.5f);
	Vector toCrate = crate->WorldSpaceCenter() - player->EyePosition();
	// Only the bearing matters, so the height is dropped; a y part above 0.95 means within about
	// 18 degrees of straight left.
	toCrate.z = 0.0f;
	NormalizeVector(toCrate);
	EXPECT_GT(toCrate.y, 0.95f) << "carried round to the left";
	// Tests for a multiple of 90 degrees. The added half degree keeps small errors on either side
	// together: 89.9 gives 0.4 and 90.1 gives 0.6, where a bare remainder would give 89.9 and 0.1.
	EXPECT_NEAR(std::fmod(std::fabs(crate->GetAbsAngles().y) + 0.5f, 90.0f), 0.5f, 1.0f);

	Hold(kButtonAttack);
	RunTicks(1);
	Hold(0);
	RunTicks(1);
	ExpectEverythingGivenBack("thrown");
	Vector velocity;
	crate->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
	EXPECT_GT(velocity.y, 50.0f) << "thrown along the view";
	// A throw must give the mass back as well, not just a quiet drop.
	EXPECT_FLOAT_EQ(crate->VPhysicsGetObject()->GetMass(), 30.0f);
}

TEST_F(UseCarryTest, AThrowPushesByMassAndTakesPrecedenceOverCarrying)
{
	RunPastTheStart();
	struct Row
	{
		// The push rises in a line from 500 at 0.5 mass units and stops at 4000, which the line
		// reaches at 15. A mass of 5 gets 1000 x (4.5 x 0.2413793 + 0.5), about 1586; 0.3 and 20
		// lie beyond the two ends.
		float mass, force;
	} rows[] = {{0.3f, 500.0f}, {5.0f, 1000.0f * ((5.0f - 0.5f) * 0.2413793f + 0.5f)}, {20.0f, 4000.0f}};
	for (const Row& row : rows)
	{
		CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(50, 0, 0));
		crate->VPhysicsGetObject()->SetMass(row.mass);
		EyeAt(Vector(0, 0, 64), QAngle(0, 0, 0));
		PlayerPickupObject(player, crate);
		CPlayerPickupController* carry = Carry();
		ASSERT_NE(carry, nullptr);
		const Vector still(0, 0, 0);
		// With the crate at rest, whatever speed it has after the throw comes from the push alone.
		crate->VPhysicsGetObject()->SetVelocity(&still, &still);
		player->m_nButtons = kButtonAttack;
		carry->Use(player, player, USEMODE_SET, 2.0f); // attack held: a throw, though the use type is "set"
		player->m_nButtons = 0;
		Vector velocity;
		crate->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
		// Speed times mass gives back the push: 20 mass units should leave at 4000 / 20 = 200
		// units a second.
		EXPECT_NEAR(velocity.x * row.mass, row.force, row.force * 0.01f) << row.mass;
		ExpectEverythingGivenBack("thrown");
		UTIL_Remove(crate);
		RunTicks(1);
	}
}

TEST_F(UseCarryTest, EveryWayOfDroppingGivesThePlayerBackHisHands)
{
	RunPastTheStart();
	enum Way
	{
		SECONDARY,
		SECOND_USE,
		FROZEN,
		TOO_FAR,
		REMOVED,
	};
	struct Row
	{
		const char* what;
		Way way;
	} rows[] = {{"secondary attack", SECONDARY},
				{"a second use press", SECOND_USE},
				{"frozen while carried", FROZEN},
				{"held back far from its target", TOO_FAR},
				{"removed outright", REMOVED}};
	for (const Row& row : rows)
	{
		auto* physicsEnvironment = static_cast<CHostPhysicsEnvironment*>(physenv);
		// The count before the pickup. Each way of dropping has to come back to it, so a
		// controller left behind would show.
		const int controllers = physicsEnvironment->MotionControllerCount();
		CPhysicsProp* crate = PickUpInFront();
		ASSERT_NE(Carry(), nullptr) << row.what;
		EXPECT_EQ(physicsEnvironment->MotionControllerCount(), controllers + 1) << row.what;
		RunSeconds(0.5f);
		switch (row.way)
		{
		case SECONDARY:
			Hold(kButtonAttack2);
			RunTicks(2);
			Hold(0);
			break;
		case SECOND_USE:
			PressUse();
			break;
		case FROZEN:
			// UpdateHoldTarget refuses an object whose motion is off, and the carry ends without
			// any key.
			crate->VPhysicsGetObject()->EnableMotion(false);
			RunTicks(2);
			break;
		case TOO_FAR:
			// With the half second above, this makes 1.5 seconds of holding, more than the 1.0
			// during which errors are ignored.
			RunSeconds(1.0f); // past the grace
			crate->VPhysicsGetObject()->EnableMotion(false);
			// Switched back on before any tick runs, so that this row does not turn into the
			// frozen one.
			crate->VPhysicsGetObject()->EnableMotion(true);
			Carry()->GetGrabController().m_shadow.maxSpeed = 0.0f; // it cannot follow any more
			// Turning right round sends the target to the player's other side, far from a crate
			// that cannot move after it, and the measured error grows until the carry lets go.
			Look(QAngle(0, 180, 0));
			RunSeconds(1.0f);
			break;
		case REMOVED:
			UTIL_Remove(crate);
			// The entity is freed during the ticks that follow; the null makes the later checks
			// skip it.
			crate = nullptr;
			RunTicks(2);
			break;
		}
		RunTicks(1);
		ExpectEverythingGivenBack(row.what);
		EXPECT_EQ(physicsEnvironment->MotionControllerCount(), controllers) << row.what << ": destroyed once";
		if (crate)
		{
			EXPECT_FALSE(crate->VPhysicsGetObject()->GetGameFlags() & PHYSF_PLAYER_HELD) << row.what;
			EXPECT_FLOAT_EQ(crate->VPhysicsGetObject()->GetMass(), 30.0f) << row.what;
			crate->VPhysicsGetObject()->EnableMotion(true);
			UTIL_Remove(crate);
		}
		RunTicks(1);
	}
}

TEST_F(UseCarryTest, DebrisStaysInteractiveAndAWeaponThatCannotComeBackIsSwitchedAway)
{
	RunPastTheStart();
	// The crowbar comes first so that the pistol is the weapon in hand at the pickup and the
	// crowbar is there to fall back on.
	CBaseCombatWeapon* crowbar = GiveActive("weapon_crowbar");
	CBaseCombatWeapon* pistol = GiveActive("weapon_pistol");
	ASSERT_TRUE(crowbar && pistol);
	RunSeconds(1.0f);
	// Clip and reserve are both emptied; with rounds left in either the pistol could still be
	// drawn again.
	pistol->m_iClip1 = 0;
	player->RemoveAmmo(player->GetAmmoCount(pistol->m_iPrimaryAmmoType), pistol->m_iPrimaryAmmoType);

	CPhysicsProp* bottle = SpawnProp("models/props/bottle.mdl", Vector(40, 0, 0));
	bottle->SetCollisionGroup(1);
	EyeAt(Vector(0, 0, 64), QAngle(30, 0, 0));
	static_cast<CKR2_Player*>(player)->PickupObject(bottle, true);
	ASSERT_NE(Carry(), nullptr);
	EXPECT_EQ(bottle->GetCollisionGroup(), 3) << "debris becomes interactive debris";
	RunSeconds(1.0f);
	// With something in hand, a use press drops it.
	PressUse();
	RunTicks(2);
	ExpectEverythingGivenBack("dropped");
	EXPECT_EQ(bottle->GetCollisionGroup(), 3) << "and stays so";
	EXPECT_EQ(player->GetActiveWeapon(), crowbar) << "the empty pistol would not come back";
}

TEST_F(UseCarryTest, WhatThePlayerStandsOnOrCannotLiftStaysWhereItIs)
{
	RunPastTheStart();
	auto* kr2 = static_cast<CKR2_Player*>(player);
	CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(50, 0, 0));
	player->SetGroundEntity(crate);
	kr2->PickupObject(crate, true);
	EXPECT_EQ(Carry(), nullptr) << "stood upon";
	player->SetGroundEntity(nullptr);
	// Just over the limit of 35. The ground entity has been cleared by now, so the mass alone is
	// the reason for the refusal.
	crate->VPhysicsGetObject()->SetMass(36.0f);
	kr2->PickupObject(crate, true);
	EXPECT_EQ(Carry(), nullptr) << "heavier than 35";
	EXPECT_EQ(crate->ObjectCaps() & 0x10, 0) << "and so not usable";
	// The same crate at the same mass: only the second argument, which asks for the limits, has
	// changed.
	kr2->PickupObject(crate, false);
	EXPECT_NE(Carry(), nullptr) << "without the limits";
	kr2->ForceDropOfCarriedPhysObjects(nullptr);
	ExpectEverythingGivenBack("forced");
}

TEST_F(UseCarryTest, AGasCannisterIsUsableAndCarried)
{
	RunPastTheStart();
	qv::LogCapture late;
	CBaseEntity* can = CreateEntityByName("physics_cannister");
	ASSERT_NE(can, nullptr);
	can->KeyValue("model", "models/props/bottle.mdl");
	can->SetAbsOrigin(Vector(40, 0, 0));
	// A negative result would mean that the entity did not survive its spawning.
	ASSERT_GE(DispatchSpawn(can), 0);
	can->Activate();
	ASSERT_NE(can->VPhysicsGetObject(), nullptr);
	EXPECT_TRUE(can->ObjectCaps() & 0x10);
	EyeAt(Vector(0, 0, 64), QAngle(40, 0, 0));
	// Use is called on the entity itself, so the test does not depend on the player's aim finding
	// it.
	can->Use(player, player, USEMODE_TOGGLE, 0.0f);
	CPlayerPickupController* carry = Carry();
	ASSERT_NE(carry, nullptr);
	EXPECT_EQ(carry->GetGrabController().GetHeldEntity(), can);
	player->ForceDropOfCarriedPhysObjects(nullptr);
	ExpectEverythingGivenBack("cannister");
	UTIL_Remove(can);
	RunTicks(1);
}

TEST_F(UseCarryTest, TheMinigamePropsAreCarriedByUse)
{
	RunPastTheStart();
	for (const char* className : {"QV_TrashProp", "QV_DartProp", "QV_GolfBall"})
	{
		EyeAt(Vector(0, 0, 64), QAngle(40, 0, 0));
		CBaseEntity* prop = SpawnEntity(className, Vector(40, 0, 8));
		ASSERT_NE(prop, nullptr) << className;
		ASSERT_NE(prop->VPhysicsGetObject(), nullptr) << className;
		prop->Use(player, player, USEMODE_TOGGLE, 0.0f);
		CPlayerPickupController* carry = Carry();
		ASSERT_NE(carry, nullptr) << className;
		EXPECT_EQ(carry->GetGrabController().GetHeldEntity(), prop) << className;
		RunSeconds(0.5f);
		// Picked up by a direct Use, put down by a real key press, so the key's way to the carry
		// is covered for each class too.
		PressUse();
		ExpectEverythingGivenBack(className);
		UTIL_Remove(prop);
		RunTicks(1);
	}
}
} // namespace

namespace
{
class CarrySaveTest : public CarryTest
{
protected:
	void SaveAndLoad(const char* name)
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame(name)) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame(name)) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
		// Loading replaces the entities, so the player is fetched again from the first client
		// slot. Callers have to do the same for props, carries and weapons they took before the
		// load.
		player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	}
	// The restored motion controller reports to the hold it was saved with.
	static void ExpectBound(CGrabController& grab, const char* what)
	{
		auto* controller = static_cast<CHostMotionController*>(grab.m_controller);
		ASSERT_NE(controller, nullptr) << what;
		// The handler is a pointer into the carrying entity, so after a load it has to lead to the
		// new hold and not to the address that was saved.
		EXPECT_EQ(controller->m_handler, &grab) << what;
		ASSERT_EQ(controller->CountObjects(), 1) << what;
		EXPECT_EQ(controller->m_objects[0], grab.GetHeldEntity()->VPhysicsGetObject()) << what;
	}
};

TEST_F(CarrySaveTest, BothCarriesComeBackHoldingTheSameObject)
{
	RunPastTheStart();
	CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(50, 0, 0));
	// The name is what identifies the crate after each load, when its old pointer no longer holds.
	crate->SetName(AllocPooledString("carried"));
	EyeAt(Vector(0, 0, 64), QAngle(0, 0, 0));
	PlayerPickupObject(player, crate);
	RunSeconds(0.5f);
	SaveAndLoad("carry_use_roundtrip");
	ASSERT_NE(player, nullptr);
	auto* carry = dynamic_cast<CPlayerPickupController*>(player->m_hUseEntity.Get());
	ASSERT_NE(carry, nullptr) << "the carry came back as the player's use entity";
	EXPECT_EQ(carry->GetPlayer(), player);
	CBaseEntity* held = carry->GetGrabController().GetHeldEntity();
	ASSERT_NE(held, nullptr);
	EXPECT_STREQ(STRING(held->GetEntityName()), "carried");
	ExpectBound(carry->GetGrabController(), "use-key carry");
	// The mass from before the grab has to survive the save, or the drop below would leave the
	// crate at its lightened mass.
	EXPECT_FLOAT_EQ(carry->GetGrabController().GetSavedMass(held->VPhysicsGetObject()), 30.0f);
	// Running on shows that the loaded hold really steers the crate: one that did not would build
	// up error or drop it.
	RunSeconds(0.5f);
	EXPECT_EQ(player->m_hUseEntity.Get(), carry) << "still carried after the load";
	player->ForceDropOfCarriedPhysObjects(nullptr);
	RunTicks(1);
	EXPECT_FLOAT_EQ(held->VPhysicsGetObject()->GetMass(), 30.0f);

	CWeaponPhysCannon* cannon = nullptr;
	{
		qv::LogCapture latePrecache;
		cannon = dynamic_cast<CWeaponPhysCannon*>(GiveActive("weapon_physcannon"));
	}
	ASSERT_NE(cannon, nullptr);
	RunSeconds(1.0f);
	ASSERT_TRUE(cannon->HoldObject(held, held->WorldSpaceCenter()));
	RunSeconds(0.5f);
	// Noted before the save, to be compared with the state of the newly loaded weapon.
	const int effectState = cannon->m_EffectState;
	SaveAndLoad("carry_gun_roundtrip");
	cannon = dynamic_cast<CWeaponPhysCannon*>(player->GetActiveWeapon());
	ASSERT_NE(cannon, nullptr);
	EXPECT_TRUE(cannon->IsHolding());
	ASSERT_NE(cannon->GetHeldEntity(), nullptr);
	EXPECT_STREQ(STRING(cannon->GetHeldEntity()->GetEntityName()), "carried");
	ExpectBound(cannon->GetGrabController(), "gravity gun");
	EXPECT_EQ(cannon->m_EffectState, effectState) << "applied again";
	// The state could come back as a mere number with nothing drawn, so the sprite is looked for
	// as well.
	EXPECT_NE(cannon->m_hCenterSprite.Get(), nullptr);
	RunSeconds(0.5f);
	EXPECT_TRUE(cannon->IsHolding());
}

TEST_F(CarrySaveTest, APlayerWithoutAPhysicsShadowStillGrabs)
{
	RunPastTheStart();
	CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(50, 0, 0));
	EyeAt(Vector(0, 0, 64), QAngle(0, 0, 0));
	player->VPhysicsDestroyObject(); // as "sv_turbophysics" 1 leaves him
	ASSERT_EQ(player->VPhysicsGetObject(), nullptr);
	// A grab that went through the player's own physics object without checking for it would fail
	// here.
	PlayerPickupObject(player, crate);
	auto* carry = dynamic_cast<CPlayerPickupController*>(player->m_hUseEntity.Get());
	ASSERT_NE(carry, nullptr);
	EXPECT_EQ(carry->GetGrabController().GetHeldEntity(), crate);
	player->ForceDropOfCarriedPhysObjects(nullptr);
	// Gives the player his body back, so that what runs after the test finds him complete.
	player->InitVCollision();
}
} // namespace
