// The rotor wash under the host: which objects a search lists, how hard and
// how often they are pushed, the airboat's tilt, the switch that turns the
// wash off and the blast sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/physics_engine.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/effects/gib_shooter.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_world.h"
#include "server/npc_machines/basehelicopter_test_util.h"
#include "server/physics/props.h"
#include "server/player/player.h"
#include "shared/sound/soundenvelope.h"

namespace
{
// A push as the pushed entity received it.
struct Push
{
	Vector force, position;
	float damage;
	int damageType;
};

// Shared by both recording classes and kept for the whole run, so a test clears it before the push
// it wants to count.
std::vector<Push>& Pushes()
{
	static std::vector<Push> pushes;
	return pushes;
}

void Record(const CTakeDamageInfo& info)
{
	Pushes().push_back({info.GetDamageForce(), info.GetDamagePosition(), info.GetDamage(), info.GetDamageType()});
}

// A crate that notes every push it gets.
class CWashRecordingCrate : public CPhysicsProp
{
public:
	QV_CLASS(CWashRecordingCrate, CPhysicsProp);
	int VPhysicsTakeDamage(const CTakeDamageInfo& info) override
	{
		Record(info);
		// Still hands the push to the real prop, so the crate reacts as an ordinary one would.
		return BaseClass::VPhysicsTakeDamage(info);
	}
};

// Stands for an airboat: only its class name and facing count for the wash.
class CWashRecordingBoat : public CBaseEntity
{
public:
	QV_CLASS(CWashRecordingBoat, CBaseEntity);
	int VPhysicsTakeDamage(const CTakeDamageInfo& info) override
	{
		Record(info);
		// Does not call the base: the boat has no physics object, and the test needs only the
		// recorded push.
		return 1;
	}
};
} // namespace

QV_ENTITY_FACTORY(test_wash_crate, CWashRecordingCrate);
QV_ENTITY_FACTORY(test_wash_boat, CWashRecordingBoat);

namespace
{
// A helicopter 300 above the floor of "office1": its wash point is (0, 0, 64).
const Vector kRotor(0, 0, 300);
// The trace from the rotor meets the floor at z = 0, and the wash adds 64.
const Vector kWashPoint(0, 0, 64);

// Drives single wash steps by hand on a helicopter that waits for input, or lets a started one run
// by its own think. Crates are frozen, so they stay where a test puts them however often they are
// pushed.
class RotorWashTest : public HelicopterTest
{
protected:
	// A waiting helicopter, so that the test drives the wash itself.
	CTestHelicopter* Waiting(int flags = 0) { return MakeHelicopter(kRotor, CBaseHelicopter::SF_AWAITINPUT | flags); }
	// A crate whose centre lies at the point, with that mass; it does not move by itself.
	CPhysicsProp* CrateCentredAt(const Vector& centre, float mass, const char* className = "prop_physics")
	{
		qv::LogCapture latePrecache;
		auto* prop = dynamic_cast<CPhysicsProp*>(CreateEntityByName(className));
		prop->KeyValue("model", "models/props/crate.mdl");
		// The crate's origin lies 16 below its centre, and the wash measures to the body, not the
		// origin.
		prop->SetAbsOrigin(centre - Vector(0, 0, 16));
		if (DispatchSpawn(prop) < 0)
			return nullptr;
		prop->Activate();
		IPhysicsObject* physics = prop->VPhysicsGetObject();
		physics->SetMass(mass);
		// Set after the spawn, when the physics object exists. Without it the pushes could carry a
		// crate out of the circle in the middle of a test.
		physics->EnableMotion(false);
		return prop;
	}
	static std::vector<CBaseEntity*> Listed(CTestHelicopter* heli)
	{
		std::vector<CBaseEntity*> listed;
		for (int i = 0; i < heli->WashList().Count(); ++i)
			listed.push_back(heli->WashList()[i].hEntity.Get());
		return listed;
	}
	static void Search(CTestHelicopter* heli)
	{
		// Makes a search due right now. PushWashObjects does not move this time itself, so calling
		// it directly searches every time, as long as the list has room.
		heli->m_flRotorWashEntitySearchTime = Now();
		heli->PushWashObjects(kRotor, 1024.0f);
	}
};
} // namespace

// The mass rule depends on the order in which the query returns entities, which the test does not
// control. It therefore asks the query for that order first and then hands out masses and places
// to match it.
TEST_F(RotorWashTest, ASearchListsLightObjectsInTheBandUnderTheRotorInFallingMass)
{
	// Crates are numbered in the order the search meets them.
	struct Crate
	{
		Vector offset; // of the centre from the wash point
		float mass;
		bool listed;
	};
	struct Row
	{
		const char* what;
		std::vector<Crate> crates;
	} rows[] = {
		{"a heavier one met after a lighter one is skipped",
		 {{Vector(100, 0, 0), 20, true}, {Vector(-100, 0, 0), 50, false}}},
		{"a lighter one after a heavier one is taken", {{Vector(100, 0, 0), 50, true}, {Vector(-100, 0, 0), 20, true}}},
		{"equal masses are both taken", {{Vector(100, 0, 0), 20, true}, {Vector(-100, 0, 0), 20, true}}},
		{"over 300 never", {{Vector(100, 0, 0), 301, false}, {Vector(-100, 0, 0), 300, true}}},
		{"96 above is in the band, 97 not", {{Vector(60, 0, 96), 10, true}, {Vector(-60, 0, 97), 10, false}}},
		{"below, in the band", {{Vector(0, 60, -48), 10, true}}},
	};
	CTestHelicopter* heli = Waiting();
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.what);
		std::vector<CPhysicsProp*> props;
		for (const Crate& crate : row.crates)
			props.push_back(CrateCentredAt(kWashPoint + crate.offset, 1.0f));
		// The order the search meets them in: the entity query's own.
		CBaseEntity* found[64];
		// Uses the same centre, radius and mask as the search, so both meet the crates in the same
		// order.
		const int count = UTIL_EntitiesInSphere(found, 64, kWashPoint, 256.0f, 0);
		std::vector<CPhysicsProp*> met;
		for (int i = 0; i < count; ++i)
			if (std::find(props.begin(), props.end(), found[i]) != props.end())
				met.push_back(static_cast<CPhysicsProp*>(found[i]));
		// Props the query missed would leave the rows below without a crate to check.
		ASSERT_EQ(met.size(), row.crates.size());
		std::vector<CBaseEntity*> expected;
		for (size_t i = 0; i < met.size(); ++i)
		{
			// Same places in the met order, so that the heights follow the numbering.
			met[i]->SetAbsOrigin(kWashPoint + row.crates[i].offset - Vector(0, 0, 16));
			// Masses come only now, since a crate's number in the row is its place in the met
			// order, not its creation order.
			met[i]->VPhysicsGetObject()->SetMass(row.crates[i].mass);
			if (row.crates[i].listed)
				expected.push_back(met[i]);
		}
		// The list outlives a row and would otherwise still hold the previous row's crates.
		heli->m_hEntitiesPushedByWash.RemoveAll();
		Search(heli);
		EXPECT_EQ(Listed(heli), expected);
		for (CPhysicsProp* prop : props)
			UTIL_Remove(prop);
		// Removal takes effect with the tick; without it the old crates would turn up in the next
		// row's query.
		RunTicks(1);
	}
}

TEST_F(RotorWashTest, MarkedObjectsAndPlayersThatDoNotMoveByPhysicsStayUnpushed)
{
	ConnectViewers();
	CTestHelicopter* heli = Waiting();
	CBasePlayer* player = UTIL_PlayerByIndex(1) ? static_cast<CBasePlayer*>(UTIL_PlayerByIndex(1)) : nullptr;
	ASSERT_NE(player, nullptr);
	// Well inside the circle and the height band, so only the move type can keep the player off
	// the list.
	player->SetAbsOrigin(Vector(0, -120, 28));
	ASSERT_NE(player->VPhysicsGetObject(), nullptr) << "a player has a physics shadow";
	CPhysicsProp* marked = CrateCentredAt(kWashPoint + Vector(120, 0, 0), 10);
	marked->AddEFlags(EFLAG_NO_ROTORWASH_PUSH);
	Search(heli);
	EXPECT_TRUE(Listed(heli).empty());

	// The same player in the same place now qualifies, which shows that the move type alone made
	// the difference.
	player->SetMoveType(MOVETYPE_VPHYSICS);
	Search(heli);
	EXPECT_EQ(Listed(heli), std::vector<CBaseEntity*>{player});
	// Puts walking back so the player leaves the test as it came.
	player->SetMoveType(MOVETYPE_WALK);
}

// Calls PushWashEntry directly with made-up start times, so each point of the ramp is reached
// without waiting. The last row starts two seconds in the future and must still give 30.
TEST_F(RotorWashTest, ThePushGrowsFrom30To40OverTheFirstSecondAlongTheGroundAwayFromTheWash)
{
	struct Row
	{
		float age; // seconds since the wash found the crate
		float washAmount;
	} rows[] = {{0.0f, 30.0f}, {0.5f, 35.0f}, {1.0f, 40.0f}, {3.0f, 40.0f}, {-2.0f, 30.0f}};
	CTestHelicopter* heli = Waiting();
	// The offset (30, 40) is 50 long on the ground, which gives the direction (0.6, 0.8); the 20
	// in height must not show up in the force.
	CPhysicsProp* crate = CrateCentredAt(kWashPoint + Vector(30, 40, 20), 20, "test_wash_crate");
	for (const Row& row : rows)
	{
		Pushes().clear();
		washentity_t entry;
		entry.hEntity = crate;
		entry.flWashStartTime = Now() - row.age;
		EXPECT_TRUE(heli->PushWashEntry(&entry, kWashPoint));
		ASSERT_EQ(Pushes().size(), 1u);
		const Push& push = Pushes()[0];
		EXPECT_FLOAT_EQ(push.damage, row.washAmount) << row.age;
		EXPECT_EQ(push.damageType, DMG_BLAST);
		EXPECT_EQ(push.position, kWashPoint);
		// Mass x wash amount x 0.15 along (0.6, 0.8, 0): the height difference does not count.
		const float strength = 20.0f * row.washAmount * 0.15f;
		// At age 0 the strength is 20 x 30 x 0.15 = 90, so the force is (54, 72, 0); from one
		// second on it is 120, so (72, 96, 0).
		EXPECT_NEAR(push.force.x, 0.6f * strength, 0.01f);
		EXPECT_NEAR(push.force.y, 0.8f * strength, 0.01f);
		EXPECT_EQ(push.force.z, 0.0f);
	}

	// An entry leaves once its entity is out of range, marked, without physics or gone.
	washentity_t entry;
	entry.hEntity = crate;
	// One unit past the radius of 256; the -16 puts the crate's centre level with the wash point.
	crate->SetAbsOrigin(kWashPoint + Vector(257, 0, -16));
	EXPECT_FALSE(heli->PushWashEntry(&entry, kWashPoint));
	crate->SetAbsOrigin(kWashPoint + Vector(200, 0, -16));
	EXPECT_TRUE(heli->PushWashEntry(&entry, kWashPoint));
	crate->AddEFlags(EFLAG_NO_ROTORWASH_PUSH);
	EXPECT_FALSE(heli->PushWashEntry(&entry, kWashPoint));
	// In range and unmarked, so the missing physics object is the only reason left to drop it.
	entry.hEntity = CreateTestEntity("bare");
	entry.hEntity->SetAbsOrigin(kWashPoint + Vector(10, 0, 0));
	EXPECT_FALSE(heli->PushWashEntry(&entry, kWashPoint));
	UTIL_Remove(entry.hEntity.Get());
	// After this tick the handle no longer resolves, which covers the entry whose entity is gone.
	RunTicks(1);
	EXPECT_FALSE(heli->PushWashEntry(&entry, kWashPoint));
}

// The strength is a static calculation, so this needs no fixture, entity or world.
TEST(RotorWashAirboat, ALevelBoatTakesTheFullTiltAndOneAtTheReferenceAngleNone)
{
	const float kPi = 3.14159265f;
	// The boat's up vector leaning by the angle toward the wash, which lies along -x (the push goes along +x).
	auto leaning = [&](float degrees)
	{ return Vector(-std::sin(degrees * kPi / 180.0f), 0.0f, std::cos(degrees * kPi / 180.0f)); };
	struct Row
	{
		const char* what;
		Vector up;
		float strength; // for a wash amount of 30
	} rows[] = {
		{"level", Vector(0, 0, 1), 360.0f},
		{"at the reference", leaning(20.0f), 0.0f},
		{"halfway", leaning(10.0f), 180.0f},
		{"leaning away", leaning(-10.0f), 360.0f},
		{"past 30 degrees", leaning(31.0f), 0.0f},
		{"sideways lean does not count", Vector(0, std::sin(0.3f), std::cos(0.3f)), 360.0f},
	};
	// With a push along +x the reference leans 20 degrees toward -x. A boat leaning 10 degrees the
	// other way is 30 from it, which is clamped to 20 and gives the full 360. At 31 degrees up.z
	// is about 0.857, under the 0.866 limit.
	for (const Row& row : rows)
		EXPECT_NEAR(CBaseHelicopter::AirboatTiltStrength(row.up, Vector(1, 0, 0), 30.0f), row.strength, 0.5f)
			<< row.what;
}

TEST_F(RotorWashTest, AnAirboatIsPressedDownOnTheSideNearTheWash)
{
	CTestHelicopter* heli = Waiting();
	CBaseEntity* boat = CreateEntityByName("test_wash_boat");
	boat->SetClassname("prop_vehicle_airboat");
	DispatchSpawn(boat);
	boat->SetAbsOrigin(kWashPoint + Vector(0, 150, 0));
	Pushes().clear();
	washentity_t entry;
	entry.hEntity = boat;
	// One second old, so the wash amount has reached its top of 40.
	entry.flWashStartTime = Now() - 1.0f;
	EXPECT_TRUE(heli->PushWashEntry(&entry, kWashPoint)) << "kept without a physics object";
	ASSERT_EQ(Pushes().size(), 1u);
	EXPECT_EQ(Pushes()[0].force, Vector(0, 0, -480)) << "40 x 12";
	EXPECT_EQ(Pushes()[0].position, kWashPoint + Vector(0, -50, 0)) << "200 back toward the wash";
	EXPECT_FLOAT_EQ(Pushes()[0].damage, 40.0f);

	// A roll of 45 degrees brings up.z down to about 0.71. The entry still returns true, so the
	// boat stays listed and can be pressed again once it levels out.
	boat->SetAbsAngles(QAngle(0, 0, 45));
	Pushes().clear();
	EXPECT_TRUE(heli->PushWashEntry(&entry, kWashPoint));
	EXPECT_TRUE(Pushes().empty()) << "tilted past 30 degrees";
}

// The first call only lists the shooter, because pushing comes before searching; the second call
// pushes it and makes it throw.
TEST_F(RotorWashTest, AGibShooterInTheWashAddsEachGibItThrows)
{
	CTestHelicopter* heli = Waiting();
	qv::LogCapture latePrecache;
	CBaseEntity* shooter = Make("env_rotorshooter", "rotor",
								{{"origin", "80 0 64"},
								 {"shootmodel", "models/crate.mdl"},
								 {"m_iGibs", "5"},
								 {"rotortime", "1"},
								 {"rotortimevariance", "0"},
								 {"m_flVelocity", "100"}});
	Search(heli);
	EXPECT_EQ(Listed(heli), std::vector<CBaseEntity*>{shooter});
	// Puts the next search out of reach, so the second entry can only have come from the push.
	heli->m_flRotorWashEntitySearchTime = Now() + 10.0f;
	heli->PushWashObjects(kRotor, 1024.0f);
	const std::vector<CBaseEntity*> listed = Listed(heli);
	ASSERT_EQ(listed.size(), 2u);
	EXPECT_EQ(listed[0], shooter);
	ASSERT_NE(listed[1], nullptr);
	EXPECT_STRNE(listed[1]->GetClassname(), "env_rotorshooter") << "the gib";
	EXPECT_EQ(heli->WashList()[1].flWashStartTime, heli->WashList()[0].flWashStartTime);
}

// Eight crates of equal mass stand in a ring, so neither mass nor distance rules any out and only
// the limit of six does.
TEST_F(RotorWashTest, TheSearchRunsTwiceASecondAndOnlyUnderSixListed)
{
	ConnectViewers();
	std::vector<CPhysicsProp*> crates;
	for (int i = 0; i < 8; ++i)
	{
		const float angle = i * 0.785f;
		crates.push_back(CrateCentredAt(kWashPoint + Vector(150 * std::cos(angle), 150 * std::sin(angle), 0), 10));
	}
	CTestHelicopter* heli = MakeHelicopter(kRotor);
	RunTicks(2);
	EXPECT_EQ(heli->WashList().Count(), 6);
	RunFor(1.0f);
	EXPECT_EQ(heli->WashList().Count(), 6) << "no search while six are listed";

	// With room again the two unlisted crates wait for the next search, at most half a second.
	const float searchTime = heli->m_flRotorWashEntitySearchTime;
	// The time moves on even while the list is full. Waiting for that moment lines the test up
	// with the start of a fresh half second.
	while (heli->m_flRotorWashEntitySearchTime == searchTime)
		RunTicks(1);
	EXPECT_NEAR(heli->m_flRotorWashEntitySearchTime, Now() + 0.5f, 0.02f);
	std::vector<CBaseEntity*> listed = Listed(heli);
	UTIL_Remove(listed[0]);
	UTIL_Remove(listed[1]);
	// The two removed crates drop out at the next push, leaving four. At 0.4 seconds no search is
	// due yet; by 0.55 one has run and taken the two crates left over.
	RunFor(0.4f);
	EXPECT_EQ(heli->WashList().Count(), 4);
	RunFor(0.15f);
	EXPECT_EQ(heli->WashList().Count(), 6);
}

// Runs the helicopter's own think with and without the flag. Rope shakes must appear in both rows,
// while the list and the blast volume follow the flag.
TEST_F(RotorWashTest, WithTheWashOffRopesStillShakeButNothingIsPushedAndTheBlastStaysSilent)
{
	ConnectViewers();
	struct Row
	{
		int flags;
		bool pushes;
	} rows[] = {{CBaseHelicopter::SF_NOWASH, false}, {0, true}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.flags);
		CTestHelicopter* heli = MakeHelicopter(kRotor, row.flags);
		// The sounds start with the first hunt, a second after start-up; the crate comes after.
		RunFor(1.2f);
		CPhysicsProp* crate = CrateCentredAt(kWashPoint + Vector(100, 0, 0), 10);
		ClearEffectLines();
		// Long enough for up to half a second until the next search and then the one-second fade
		// of the blast to full volume.
		RunFor(1.6f);
		const size_t shakes = TempEntLines("effect ShakeRopes to=1").size();
		const float ticks = 1.6f / g_engineGlobals->interval_per_tick;
		EXPECT_GT(shakes, ticks * 0.15f) << "about one think in three";
		// The chance is one in three, so the bounds are wide enough for the spread of the random
		// draws.
		EXPECT_LT(shakes, ticks * 0.55f);
		EXPECT_EQ(heli->WashList().Count() > 0, row.pushes);
		ASSERT_NE(heli->GetRotorBlast(), nullptr);
		EXPECT_NEAR(CSoundEnvelopeController::GetController().GetVolume(heli->GetRotorBlast()),
					row.pushes ? 1.0f : 0.0f, 0.01f);
		// Both go before the next row, whose helicopter would otherwise share the ropes and the
		// crate.
		UTIL_Remove(heli);
		UTIL_Remove(crate);
		RunTicks(1);
	}
}

// Entities are new objects after a load, so entries are compared by target name and start time, in
// list order.
TEST_F(RotorWashTest, TheWashListKeepsItsObjectsAndTimesAcrossASave)
{
	ConnectViewers();
	for (int i = 0; i < 3; ++i)
	{
		// Three crates in a row at x = -100, 0 and 100, of equal mass, so one search can take them
		// all.
		CPhysicsProp* crate = CrateCentredAt(kWashPoint + Vector(-100.0f + 100.0f * i, 80, 0), 10);
		crate->KeyValue("targetname", ("crate" + std::to_string(i)).c_str());
	}
	CTestHelicopter* heli = MakeHelicopter(kRotor);
	RunFor(1.5f);
	ASSERT_EQ(heli->WashList().Count(), 3);
	std::vector<std::pair<std::string, float>> before;
	for (int i = 0; i < heli->WashList().Count(); ++i)
		before.emplace_back(STRING(heli->WashList()[i].hEntity->GetEntityName()), heli->WashList()[i].flWashStartTime);

	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	auto* restored = dynamic_cast<CTestHelicopter*>(gEntList.FindEntityByName(nullptr, "chopper"));
	ASSERT_NE(restored, nullptr);
	std::vector<std::pair<std::string, float>> after;
	for (int i = 0; i < restored->WashList().Count(); ++i)
	{
		CBaseEntity* entity = restored->WashList()[i].hEntity.Get();
		ASSERT_NE(entity, nullptr);
		after.emplace_back(STRING(entity->GetEntityName()), restored->WashList()[i].flWashStartTime);
	}
	ASSERT_EQ(after.size(), before.size());
	for (size_t i = 0; i < after.size(); ++i)
	{
		EXPECT_EQ(after[i].first, before[i].first);
		EXPECT_NEAR(after[i].second, before[i].second, 0.001f);
	}
	ASSERT_NE(restored->GetRotorSound(), nullptr);

	// The wash goes on pushing them after the load (the loaded level has no player yet).
	qv::LogCapture noPlayer;
	// Long enough for many pushes: an entry whose handle or physics had not come back would have
	// been dropped by then.
	RunFor(0.5f);
	EXPECT_EQ(restored->WashList().Count(), 3);
}

TEST_F(RotorWashTest, AVehicleIsListedOnlyWhenItSeesTheWashPoint)
{
	CTestHelicopter* heli = Waiting();
	qv::LogCapture quiet;
	CBaseEntity* car = CreateEntityByName("prop_vehicle_driveable");
	car->KeyValue("model", "models/test_car.mdl");
	car->KeyValue("VehicleScript", "scripts/vehicles/chauffeur_car.txt");
	// On the floor, 150 to the side; the mass of 100 set below is under the limit, so only the
	// line of sight decides.
	car->SetAbsOrigin(kWashPoint + Vector(150, 0, -64));
	ASSERT_GE(DispatchSpawn(car), 0);
	ASSERT_NE(car->GetServerVehicle(), nullptr);
	ASSERT_NE(car->VPhysicsGetObject(), nullptr);
	car->VPhysicsGetObject()->SetMass(100);
	car->VPhysicsGetObject()->EnableMotion(false);
	struct Row
	{
		const char* world;
		bool listed;
	} rows[] = {
		{"-512 -512 -16 512 512 0 1\n", true},
		// A wall between the car and the point under the rotor.
		{"-512 -512 -16 512 512 0 1\n 60 -100 0 70 100 200 1\n", false},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.world);
		// Both worlds keep the floor's top at z = 0, so the wash point stays the same. The second
		// adds a wall from x = 60 to 70 and 200 high, across the line from the car to that point.
		TestHost().EngineTrace().LoadWorld("maps/wash_vehicle.world", row.world);
		// A car listed in the first row would stay listed behind the wall, since sight is checked
		// only when an object is found.
		heli->m_hEntitiesPushedByWash.RemoveAll();
		Search(heli);
		EXPECT_EQ(Listed(heli) == std::vector<CBaseEntity*>{car}, row.listed);
	}
}
