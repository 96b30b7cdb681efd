// The jeep on a firing range under the host: its charged shot, shots through a
// thin wall, the cannon's aim limits, the damage that reaches its driver, the
// ammunition crate, the exit speed, the key hint and a game saved while driving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/damage_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "server/npc_creatures/npc_crow.h"
#include "server/physics/physics_collision.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_jeep.h"
#include "server/vehicles/vehicle_test_util.h"
#include "server/world/filters.h"
#include "server/world/triggers.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/physics_setup.h"

namespace
{
// A character that keeps the last damage it took.
class CStruckCharacter : public CBaseCombatCharacter
{
public:
	QV_CLASS(CStruckCharacter, CBaseCombatCharacter);
	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		lastType = info.GetDamageType();
		lastForce = info.GetDamageForce();
		++hits;
		return 0;
	}
	int lastType = 0;
	Vector lastForce;
	int hits = 0;
};
QV_ENTITY_FACTORY(test_struck_character, CStruckCharacter);

class JeepTest : public VehicleYardTest
{
protected:
	const char* MapName() const override { return "tests/jeep_range"; }
	CPropJeep* SpawnJeep(const Vector& origin, const char* name = "jeep")
	{
		auto* jeep = static_cast<CPropJeep*>(SpawnVehicle(
			"prop_vehicle_jeep", origin,
			{{"targetname", name}, {"model", "models/buggy.mdl"}, {"VehicleScript", "scripts/vehicles/jeep_test.txt"}}));
		return jeep;
	}
	static Vector Velocity(CBaseEntity* entity)
	{
		Vector velocity;
		entity->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
		return velocity;
	}
	static int DecalLines()
	{
		int count = 0;
		for (const std::string& line : TempEntLines("te "))
			if (line.find("Decal") != std::string::npos)
				++count;
		return count;
	}
};
} // namespace

// A charged shot grows from 15 damage released at once to 250 after 3 s, and
// pushes the jeep back with 500 times its damage.
TEST_F(JeepTest, TheChargedShotGrowsForThreeSeconds)
{
	CPropJeep* jeep = SpawnJeep(Vector(1200, 0, 0));
	RunTicks(2);
	struct Row
	{
		float charge, damage;
	} rows[] = {{0.0f, 15.0f}, {1.5f, 132.5f}, {3.0f, 250.0f}, {5.0f, 250.0f}};
	const Vector home = jeep->GetAbsOrigin();
	for (const Row& row : rows)
	{
		// Back in place and still after the last recoil.
		const Vector still(0, 0, 0);
		const QAngle level(0, 0, 0);
		jeep->Teleport(&home, &level, &still);
		Vector aim;
		jeep->CreateDangerSounds(); // places the muzzle
		jeep->GetCannonAim(&aim);
		CDamageTarget* target = CreateDamageTarget("mark", jeep->GetGunOrigin() + aim * 300.0f - Vector(0, 0, 36));
		target->SetMaxHealth(100000);
		target->SetHealth(100000);
		jeep->ChargeCannon();
		ASSERT_TRUE(jeep->IsCannonCharging()) << row.charge;
		jeep->SetCannonChargeStartTime(Now() - row.charge);
		const Vector before = Velocity(jeep);
		jeep->FireChargedCannon();
		ASSERT_EQ(target->m_taken.size(), 1u) << row.charge;
		EXPECT_NEAR(target->m_taken[0].GetDamage(), row.damage, 0.01f) << row.charge;
		EXPECT_EQ(target->m_taken[0].GetDamageType(), 0x100);
		const Vector push = (Velocity(jeep) - before) * jeep->VPhysicsGetObject()->GetMass();
		EXPECT_NEAR(push.Length(), 500.0f * row.damage, 1.0f) << row.charge;
		EXPECT_LT(DotProduct(push, aim), 0.0f) << "the recoil pushes back";
		UTIL_Remove(target);
		RunTicks(40);
	}
}

// Through a wall thinner than 48 units the shot marks both sides and blasts what
// is behind; a thicker wall stops it.
TEST_F(JeepTest, AChargedShotGoesThroughAThinWallOnly)
{
	struct Row
	{
		const char* what;
		float x;
		bool through;
	} rows[] = {{"32-unit wall", 0.0f, true}, {"64-unit wall", 600.0f, false}};
	for (const Row& row : rows)
	{
		CPropJeep* jeep = SpawnJeep(Vector(row.x, 0, 0));
		Connect(1, "Watcher");
		RunTicks(2);
		CDamageTarget* behind = CreateDamageTarget("behind", Vector(row.x, 450, 0));
		behind->SetMaxHealth(100000);
		behind->SetHealth(100000);
		jeep->CreateDangerSounds();
		ClearEffectLines();
		jeep->ChargeCannon();
		jeep->SetCannonChargeStartTime(Now() - 3.0f);
		jeep->FireChargedCannon();
		EXPECT_EQ(behind->m_taken.empty(), !row.through) << row.what;
		RunTicks(1);
		EXPECT_EQ(DecalLines(), row.through ? 2 : 1) << row.what;
		UTIL_Remove(jeep);
		UTIL_Remove(behind);
		RunTicks(1);
	}
}

// The cannon turns at most 8 degrees a step and no further than 90 degrees
// either side: a point behind the jeep leaves it at the limit, unable to fire.
TEST_F(JeepTest, AimBehindClampsTheCannon)
{
	CPropJeep* jeep = SpawnJeep(Vector(1200, 0, 0));
	RunTicks(2);
	const Vector ahead = jeep->GetAbsOrigin() + Vector(300, 800, 60);
	jeep->AimGunAt(ahead);
	EXPECT_NEAR(jeep->GetAimYaw(), -8.0f, 0.01f) << "a right turn of more than 8 degrees goes 8 degrees at first";
	for (int i = 0; i < 10; ++i)
		jeep->AimGunAt(ahead);
	// The model's blend of the gun's turn is close to, not exactly, linear.
	EXPECT_NEAR(jeep->GetAimYaw(), -20.56f, 1.5f) << "then it settles on the point";
	RunTicks(1);
	EXPECT_FALSE(jeep->IsUnableToFire()) << "the think clears the flag";

	const Vector behind = jeep->GetAbsOrigin() + Vector(-100, -800, 60);
	for (int i = 0; i < 20; ++i)
		jeep->AimGunAt(behind);
	EXPECT_NEAR(std::fabs(jeep->GetAimYaw()), 90.0f, 0.01f);
	EXPECT_TRUE(jeep->IsUnableToFire());
}

// What reaches the driver: weak energy damage at a tenth (and the throttle is
// locked for 2 s), anything else in full but crush; the jeep itself never breaks.
TEST_F(JeepTest, DamageReachingTheDriver)
{
	CPropJeep* jeep = SpawnJeep(Vector(1200, 0, 0));
	CBasePlayer* driver = SeatDriver(jeep);
	struct Row
	{
		const char* what;
		int type;
		float amount, reaches;
		bool locksThrottle;
	} rows[] = {
		{"weak energy", 0x100, 10.0f, 1.0f, true},
		{"energy of 11", 0x100, 11.0f, 11.0f, false},
		{"energy with another bit", 0x102, 5.0f, 5.0f, false},
		{"crush", 0x1, 50.0f, 0.0f, false},
		{"blast", 0x40, 20.0f, 20.0f, false},
	};
	for (const Row& row : rows)
	{
		driver->SetHealth(100);
		const float lockBefore = jeep->GetThrottleDisableTime();
		CTakeDamageInfo info(nullptr, nullptr, row.amount, row.type);
		EXPECT_EQ(jeep->OnTakeDamage(info), 0) << row.what;
		EXPECT_EQ(100 - driver->GetHealth(), static_cast<int>(row.reaches)) << row.what;
		EXPECT_EQ(jeep->GetThrottleDisableTime() > lockBefore, row.locksThrottle) << row.what;
		if (row.locksThrottle)
		{
			EXPECT_FLOAT_EQ(jeep->GetThrottleDisableTime(), Now() + 2.0f);
		}
	}
	// Bullets count in full on hit box 1 only.
	for (int hitbox : {0, 1, 2})
	{
		ClearMultiDamage();
		TraceResult trace;
		trace.hitbox = hitbox;
		trace.endpos = jeep->WorldSpaceCenter();
		trace.m_pEnt = jeep;
		CTakeDamageInfo bullet(nullptr, nullptr, 100.0f, 0x2);
		jeep->TraceAttack(bullet, Vector(0, 1, 0), &trace);
		EXPECT_NEAR(g_MultiDamage.GetDamage(), hitbox == 1 ? 100.0f : 0.01f, 1e-4f) << "hit box " << hitbox;
		ClearMultiDamage();
	}
}

// Using the crate gives 300 "SMG1" each time and keeps it open; it closes 2 s
// after the last use.
TEST_F(JeepTest, TheAmmunitionCrate)
{
	CPropJeep* jeep = SpawnJeep(Vector(1200, 0, 0));
	CBasePlayer* player = Connect(1, "Gunner");
	RunTicks(210);
	player->SetAbsOrigin(Vector(1200, -150, 0));
	const Vector crate(1200, -37, 25);
	QAngle look;
	VectorToAngles(crate - player->EyePosition(), look);
	player->SnapEyeAngles(look);
	const int smg1 = GetAmmoDef()->Index("SMG1");
	const int before = player->GetAmmoCount(smg1);
	jeep->Use(player, player, USEMODE_TOGGLE, 1.0f);
	const int most = GetAmmoDef()->MaxCarry(smg1);
	EXPECT_EQ(player->GetAmmoCount(smg1), std::min(before + 300, most));
	EXPECT_EQ(jeep->GetSequence(), jeep->LookupSequence("ammo_open"));
	RunTicks(67); // one second
	player->SnapEyeAngles(look); // the player's own commands have turned his view back
	jeep->Use(player, player, USEMODE_TOGGLE, 1.0f);
	EXPECT_EQ(player->GetAmmoCount(smg1), std::min(before + 600, most));
	EXPECT_FLOAT_EQ(jeep->GetAmmoCrateCloseTime(), Now() + 2.0f);
	RunTicks(127);
	EXPECT_EQ(jeep->GetSequence(), jeep->LookupSequence("ammo_open")) << "1.9 s after the last use";
	RunTicks(30);
	EXPECT_NE(jeep->GetSequence(), jeep->LookupSequence("ammo_open")) << "closed 2 s after the last use";
	EXPECT_EQ(jeep->GetDriver(), nullptr) << "using the crate is not getting in";

	// A look at the bonnet gets the player in instead.
	player->SetAbsOrigin(Vector(1200, 60, 0));
	VectorToAngles(jeep->WorldSpaceCenter() - player->EyePosition(), look);
	player->SnapEyeAngles(look);
	jeep->Use(player, player, USEMODE_TOGGLE, 1.0f);
	EXPECT_EQ(jeep->GetDriver(), player);
}

// A scripted driver drives off and fires: faster than "g_jeepexitspeed" he may
// not leave; the key hint shows on his first entries only.
TEST_F(JeepTest, DrivingFiringAndLeaving)
{
	CPropJeep* jeep = SpawnJeep(Vector(1200, -600, 0));
	CBasePlayer* driver = SeatDriver(jeep);
	EXPECT_TRUE(jeep->CanExitVehicle(driver));
	for (int i = 0; i < 100; ++i)
	{
		Clients().NextCommand(1).buttons = BUTTON_FORWARD;
		RunTicks(1);
	}
	ASSERT_GT(jeep->GetNetworkedSpeed(), 3);
	// The wheels lock less the faster the jeep goes, out of a top speed of 60 miles an hour.
	const float mph = static_cast<float>(jeep->GetPhysics().GetSpeedMPH());
	const float lock = jeep->GetPhysics().GetVehicle()->GetVehicleParams().steering.degrees;
	EXPECT_NEAR(lock, std::clamp((1.0f - mph / 60.0f) * 35.0f + 15.0f, 15.0f, 50.0f), 1.2f) << mph << " mph";
	EXPECT_GT(lock, 15.0f);
	SetConVar("g_jeepexitspeed", "2");
	EXPECT_FALSE(jeep->CanExitVehicle(driver)) << "too fast to get out";
	SetConVar("g_jeepexitspeed", "100");
	EXPECT_TRUE(jeep->CanExitVehicle(driver));

	// Looking down at the ground ahead, within the cannon's reach.
	for (int i = 0; i < 10; ++i)
	{
		CUserCmd& command = Clients().NextCommand(1);
		command.viewAngles = QAngle(20.0f, 90.0f, 0.0f);
		command.buttons = i == 9 ? BUTTON_ATTACK : 0;
		RunTicks(1);
	}
	EXPECT_NE(jeep->GetGunCrosshair(), Vector(0, 0, 0)) << "the cannon follows the driver's view";
	EXPECT_GT(driver->m_flFlashTime, Now()) << "a plain shot flashes";

	// Entries through the entry animation count toward the hint.
	SetConVar("hud_jeephint_numentries", "2");
	for (int entry = 0; entry < 3; ++entry)
	{
		for (int i = 0; i < 200 && jeep->GetNetworkedSpeed() > 0; ++i)
		{
			Clients().NextCommand(1).buttons = BUTTON_BACK;
			RunTicks(1);
		}
		RunTicks(5);
		ASSERT_TRUE(jeep->GetServerVehicle()->HandlePassengerExit(driver)) << entry;
		RunTicks(30);
		ASSERT_EQ(jeep->GetDriver(), nullptr) << entry;
		jeep->GetServerVehicle()->HandlePassengerEntry(driver, true);
		RunTicks(30);
		ASSERT_EQ(jeep->GetDriver(), driver) << entry;
	}
	EXPECT_EQ(jeep->GetNumberOfEntries(), 2);
	SetConVar("hud_jeephint_numentries", "10");
}

// The jeep aims its cannon only while neither animation runs, and ends its entry animation after
// the aim: on the tick the animation ends the cannon still holds its old aim, and takes the
// driver's view on the next.
TEST_F(JeepTest, TheCannonTakesTheViewOnlyAfterTheTickTheEntryAnimationEnds)
{
	CPropJeep* jeep = SpawnJeep(Vector(1200, -600, 0));
	CBasePlayer* driver = SeatDriver(jeep);
	// The cannon turned well off to one side, at the ground; the driver, out, then looks ahead.
	for (int i = 0; i < 20; ++i)
	{
		Clients().NextCommand(1).viewAngles = QAngle(20.0f, 150.0f, 0.0f);
		RunTicks(1);
	}
	ASSERT_TRUE(jeep->GetServerVehicle()->HandlePassengerExit(driver));
	for (int i = 0; i < 30; ++i)
	{
		Clients().NextCommand(1).viewAngles = QAngle(20.0f, 90.0f, 0.0f);
		RunTicks(1);
	}
	ASSERT_EQ(jeep->GetDriver(), nullptr);
	jeep->GetServerVehicle()->HandlePassengerEntry(driver, true);
	ASSERT_TRUE(jeep->IsEnterAnimOn());
	const Vector held = jeep->GetGunCrosshair();
	ASSERT_NE(held, Vector(0, 0, 0));
	for (int tick = 0; tick < 200 && jeep->IsEnterAnimOn(); ++tick)
	{
		Clients().NextCommand(1).viewAngles = QAngle(20.0f, 90.0f, 0.0f);
		RunTicks(1);
		EXPECT_EQ(jeep->GetGunCrosshair(), held) << "no aim while the animation runs, nor on the tick it ends";
	}
	ASSERT_FALSE(jeep->IsEnterAnimOn());
	Clients().NextCommand(1).viewAngles = QAngle(20.0f, 90.0f, 0.0f);
	RunTicks(1);
	EXPECT_NE(jeep->GetGunCrosshair(), held) << "the next tick aims";
}

// A trigger only players in vehicles may touch (0x20) admits the jeep's driver and not the same
// player on foot; one only for players on foot (0x200) the other way round.
TEST_F(JeepTest, VehicleTriggersTellDriversFromPlayersOnFoot)
{
	auto* inVehicles = static_cast<CBaseTrigger*>(SpawnVehicle("trigger_multiple", Vector(0, 0, 0), {{"spawnflags", "32"}}));
	auto* onFoot = static_cast<CBaseTrigger*>(SpawnVehicle("trigger_multiple", Vector(0, 0, 0), {{"spawnflags", "512"}}));
	ASSERT_TRUE(inVehicles && onFoot);
	CPropJeep* jeep = SpawnJeep(Vector(1200, -600, 0));
	CBasePlayer* player = SeatDriver(jeep);
	ASSERT_EQ(jeep->GetDriver(), player);
	EXPECT_TRUE(inVehicles->PassesTriggerFilters(player));
	EXPECT_FALSE(onFoot->PassesTriggerFilters(player));

	RunTicks(5);
	ASSERT_TRUE(jeep->GetServerVehicle()->HandlePassengerExit(player));
	RunTicks(30);
	ASSERT_EQ(jeep->GetDriver(), nullptr);
	EXPECT_FALSE(inVehicles->PassesTriggerFilters(player));
	EXPECT_TRUE(onFoot->PassesTriggerFilters(player));
}

// A jeep with a driver that runs into a character hurts it as a vehicle does and
// throws it upward by "phys_upimpactforcescale" of the push; the empty jeep only pushes.
TEST_F(JeepTest, ADrivenJeepThrowsWhatItHitsUpward)
{
	CPropJeep* jeep = SpawnJeep(Vector(1200, -600, 0));
	auto* victim = static_cast<CStruckCharacter*>(SpawnVehicle("test_struck_character", Vector(1200, -400, 0), {}));
	ASSERT_NE(victim, nullptr);
	victim->SetTakeDamage(DAMAGEABLE_YES);
	victim->SetHealth(100);
	IPhysicsObject* body = PhysModelCreateBox(victim, Vector(-16, -16, 0), Vector(16, 16, 72), victim->GetAbsOrigin(), false);
	victim->VPhysicsSetObject(body);

	auto hit = [&]()
	{
		victim->hits = 0;
		gamevcollisionevent_t event;
		event.pObjects[0] = body;
		event.pObjects[1] = jeep->VPhysicsGetObject();
		event.pEntities[0] = victim;
		event.pEntities[1] = jeep;
		event.isCollision = true;
		event.preVelocity[1] = Vector(0, 800, 0);
		event.postVelocity[0] = Vector(0, 400, 0);
		victim->VPhysicsShadowCollision(0, &event);
		g_Collisions.PostSimulationFrame();
	};

	hit();
	ASSERT_EQ(victim->hits, 1);
	EXPECT_EQ(victim->lastType & 0x10, 0) << "nobody drives";
	EXPECT_FLOAT_EQ(victim->lastForce.z, 0.0f);

	SeatDriver(jeep);
	hit();
	ASSERT_EQ(victim->hits, 1);
	EXPECT_EQ(victim->lastType & 0x10, 0x10);
	const float push = 400.0f * body->GetMass();
	EXPECT_NEAR(victim->lastForce.y, push, push * 1e-4f);
	EXPECT_NEAR(victim->lastForce.z, push * 0.375f, push * 1e-4f);
}

// A look trigger that follows where players move sees where a driver goes by his
// jeep's motion, as the driver himself does not move.
TEST_F(JeepTest, ALookTriggerFollowsTheJeepOfAStillDriver)
{
	CPropJeep* jeep = SpawnJeep(Vector(1200, -600, 0));
	CBasePlayer* player = SeatDriver(jeep);
	for (int i = 0; i < 40; ++i)
	{
		Clients().NextCommand(1).buttons = BUTTON_FORWARD;
		RunTicks(1);
	}
	const Vector heading = jeep->GetSmoothedVelocity();
	ASSERT_GT(heading.Length(), 1.0f);
	// A billboard far along the way he drives, one far off to his side.
	const Vector ahead = jeep->GetAbsOrigin() + heading * (2000.0f / heading.Length());
	const Vector aside = jeep->GetAbsOrigin() + Vector(-heading.y, heading.x, 0) * (2000.0f / heading.Length());
	SpawnVehicle("info_target", ahead, {{"targetname", "billboard"}});
	SpawnVehicle("info_target", aside, {{"targetname", "shop"}});
	auto sees = [&](const char* target) {
		auto* look = static_cast<CBaseTrigger*>(SpawnVehicle(
			"trigger_look", Vector(0, 0, 0),
			{{"spawnflags", "257"}, {"target", target}, {"FieldOfView", "0.5"}, {"LookTime", "0"}, {"OnTrigger", "!self,Kill,,0,-1"}}));
		const EHANDLE handle(look);
		player->SetAbsVelocity(vec3_origin);
		look->Touch(player);
		RunTicks(1);
		const bool seen = handle.Get() == nullptr;
		if (handle.Get())
			UTIL_Remove(handle.Get());
		return seen;
	};
	EXPECT_TRUE(sees("billboard"));
	EXPECT_FALSE(sees("shop"));
}

// The "!player" name filter stands for the player on foot only: a trigger that asks it
// ignores him while he drives.
TEST_F(JeepTest, ThePlayerFilterFailsADriver)
{
	auto* filter = dynamic_cast<CBaseFilter*>(SpawnVehicle("filter_activator_name", Vector(0, 0, 0), {{"targetname", "walker"}, {"filtername", "!player"}}));
	auto* trigger = static_cast<CBaseTrigger*>(SpawnVehicle("trigger_multiple", Vector(0, 0, 0), {{"spawnflags", "1"}, {"filtername", "walker"}}));
	ASSERT_TRUE(filter && trigger);
	CPropJeep* jeep = SpawnJeep(Vector(1200, -600, 0));
	CBasePlayer* player = SeatDriver(jeep);
	ASSERT_EQ(jeep->GetDriver(), player);
	EXPECT_FALSE(filter->PassesFilter(player));
	EXPECT_FALSE(trigger->PassesTriggerFilters(player));

	RunTicks(5);
	ASSERT_TRUE(jeep->GetServerVehicle()->HandlePassengerExit(player));
	RunTicks(30);
	ASSERT_EQ(jeep->GetDriver(), nullptr);
	EXPECT_TRUE(filter->PassesFilter(player));
	EXPECT_TRUE(trigger->PassesTriggerFilters(player));
	EXPECT_FALSE(filter->PassesFilter(jeep)) << "nor is the jeep the player";
}

// A game saved while the cannon charges comes back with the driver in the seat
// and the charge running; attack then fires it.
TEST_F(JeepTest, SavedWhileDriving)
{
	CPropJeep* jeep = SpawnJeep(Vector(1200, -600, 0));
	CBasePlayer* driver = SeatDriver(jeep);
	Clients().NextCommand(1).buttons = BUTTON_ATTACK2;
	RunTicks(1);
	ASSERT_TRUE(jeep->IsCannonCharging());
	const float chargeStart = jeep->GetCannonChargeStartTime();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().SaveGame("jeep_roundtrip")) << ClientsTestHost().LastError();
		ASSERT_TRUE(ClientsTestHost().LoadGame("jeep_roundtrip")) << ClientsTestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	auto* restored = dynamic_cast<CPropJeep*>(Named("jeep"));
	ASSERT_NE(restored, nullptr);
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	EXPECT_EQ(restored->GetDriver(), player);
	EXPECT_TRUE(restored->IsCannonCharging());
	EXPECT_FLOAT_EQ(restored->GetCannonChargeStartTime(), chargeStart);
	static_cast<void>(driver);
	// Attack while charging fires the charge. (The host does not hand a restored
	// client's commands to his vehicle, so the step is driven here.)
	CUserCmd attack;
	attack.buttons = BUTTON_ATTACK;
	restored->DriveVehicle(0.015f, &attack, BUTTON_ATTACK, 0);
	EXPECT_FALSE(restored->IsCannonCharging());
}

// A seagull perched on an abandoned jeep: droppings every 45 s while it stays alive on the bonnet, the
// watch again once it has flown, and no more watching for something that is no seagull.
TEST_F(JeepTest, ASeagullPerchesDropsAndIsWatchedForAfterItFlies)
{
	CPropJeep* jeep = SpawnJeep(Vector(1200, 0, 0));
	RunTicks(2);
	CBaseEntity* driver = CreateDamageTarget("driver", Vector(1200, 2000, 0));
	jeep->SetLastDriver(driver);
	jeep->SpawnPerchedSeagull();
	auto* bird = dynamic_cast<CNPC_Seagull*>(jeep->PerchedSeagull());
	ASSERT_NE(bird, nullptr) << "a seagull on one of the two perches";
	EXPECT_TRUE(bird->m_bOnJeep);
	const float now = g_engineGlobals->curtime;

	jeep->JeepSeagullThink();
	EXPECT_NEAR(jeep->GetNextThink("JeepSeagullThink"), now + 45.0f, 0.01f) << "perched: back in 45 s";
	bird->m_bOnJeep = false;
	jeep->JeepSeagullThink();
	EXPECT_EQ(jeep->PerchedSeagull(), nullptr) << "flown: forgotten";
	EXPECT_NEAR(jeep->GetNextThink("JeepSeagullThink"), now + 10.0f, 0.01f);

	jeep->SetPerchedSeagull(driver);
	jeep->SetNextThink(-1.0f, "JeepSeagullThink");
	jeep->JeepSeagullThink();
	EXPECT_LT(jeep->GetNextThink("JeepSeagullThink"), now) << "no seagull: the watch ends";
}

// Taking the cannon off is seen by every client: the gun flag is sent, not left
// for some other change to carry.
TEST_F(JeepTest, TheCannonTakenOffReachesTheClients)
{
	CPropJeep* jeep = SpawnJeep(Vector(1200, 600, 0));
	SeatDriver(jeep);
	ASSERT_EQ(Clients().Value(1, jeep->entindex(), "m_bHasGun"), "1");
	jeep->AcceptInput("FinishRemoveTauCannon", jeep, jeep, variant_t(), 0);
	RunTicks(1);
	EXPECT_EQ(Clients().Value(1, jeep->entindex(), "m_bHasGun"), "0");
}

// Driven into deep water the jeep's engine stalls, its driver is waist deep and
// its wheels splash as they go in; back on dry land the engine runs again.
TEST_F(JeepTest, DeepWaterStallsTheEngineAndTheWheelsSplash)
{
	CPropJeep* jeep = SpawnJeep(Vector(-1500, -1500, 0));
	CBasePlayer* driver = SeatDriver(jeep);
	ClearEffectLines();
	const Vector inPool = jeep->GetAbsOrigin();
	const Vector still(0, 0, 0);
	const QAngle level(0, 0, 0);
	const Vector dry(-600, -1500, 0);
	jeep->Teleport(&dry, &level, &still);
	RunTicks(5);
	EXPECT_FALSE(jeep->IsVehicleBodyInWater());
	EXPECT_FALSE(jeep->GetPhysics().IsEngineDisabled());
	EXPECT_EQ(driver->GetWaterLevel(), 0);
	EXPECT_TRUE(TempEntLines("effect watersplash").empty()) << "dry wheels";

	jeep->Teleport(&inPool, &level, &still);
	RunTicks(5);
	EXPECT_TRUE(jeep->IsVehicleBodyInWater());
	EXPECT_TRUE(jeep->GetPhysics().IsEngineDisabled());
	EXPECT_EQ(driver->GetWaterLevel(), 2) << "the body under water, the eyes above it";
	EXPECT_EQ(TempEntLines("effect watersplash").size(), 4u) << "each wheel once, as it goes in";
	EXPECT_GE(TempEntLines("effect waterripple").size(), 4u);

	jeep->Teleport(&dry, &level, &still);
	RunTicks(5);
	EXPECT_FALSE(jeep->IsVehicleBodyInWater());
	EXPECT_FALSE(jeep->GetPhysics().IsEngineDisabled()) << "out of the water the engine runs again";
}

// Left by its driver, the jeep watches for a seagull only with a seagull hint
// (type 700) within 4500 units, and never while "no_seagulls_on_jeep" is on.
TEST_F(JeepTest, AnAbandonedJeepWatchesForASeagullOnlyNearAHintAndWithoutTheBan)
{
	CPropJeep* jeep = SpawnJeep(Vector(1200, -600, 0));
	CBasePlayer* driver = SeatDriver(jeep);
	const int ban = GlobalEntity_Add("no_seagulls_on_jeep", "tests/jeep_range", GLOBAL_OFF);
	auto addHint = [&](const Vector& at) {
		CBaseEntity* hint = CreateEntityByName("info_hint");
		char origin[64];
		std::snprintf(origin, sizeof(origin), "%g %g %g", at.x, at.y, at.z);
		hint->KeyValue("origin", origin);
		hint->KeyValue("hinttype", "700");
		DispatchSpawn(hint);
	};
	struct Row
	{
		const char* what;
		Vector hint;
		GLOBALESTATE banned;
		bool watches;
	} rows[] = {
		{"no hint", Vector(0, 0, 0), GLOBAL_OFF, false},
		{"a hint 4600 units away", Vector(1200 + 4600, -600, 0), GLOBAL_OFF, false},
		{"a hint near, seagulls banned", Vector(1200, -300, 0), GLOBAL_ON, false},
		{"a hint near", Vector(0, 0, 0), GLOBAL_OFF, true},
	};
	for (const Row& row : rows)
	{
		if (row.hint != Vector(0, 0, 0))
			addHint(row.hint);
		GlobalEntity_SetState(ban, row.banned);
		if (jeep->GetDriver() != driver)
		{
			jeep->GetServerVehicle()->HandlePassengerEntry(driver, true);
			RunTicks(30);
		}
		ASSERT_EQ(jeep->GetDriver(), driver) << row.what;
		EXPECT_LT(jeep->GetNextThink("JeepSeagullThink"), Now()) << "a driven jeep watches for nothing";
		ASSERT_TRUE(jeep->GetServerVehicle()->HandlePassengerExit(driver)) << row.what;
		for (int i = 0; i < 60 && jeep->GetDriver(); ++i)
			RunTicks(1);
		ASSERT_EQ(jeep->GetDriver(), nullptr) << row.what;
		const float next = jeep->GetNextThink("JeepSeagullThink");
		if (row.watches)
			EXPECT_NEAR(next, Now() + 10.0f, 1.0f) << row.what;
		else
			EXPECT_LT(next, Now()) << row.what;
	}
	GlobalEntity_SetState(ban, GLOBAL_OFF);
}

// Upside down the jeep holds its fire, and once it has been so for 2 s a
// movement key gets the driver out; before that the keys do nothing of the kind.
TEST_F(JeepTest, AnOverturnedJeepLetsItsDriverOutWithTheMovementKeys)
{
	CPropJeep* jeep = SpawnJeep(Vector(1200, -600, 0));
	CBasePlayer* driver = SeatDriver(jeep);
	const Vector above(1200, -600, 60);
	const QAngle upsideDown(0, 0, 180);
	const Vector still(0, 0, 0);
	jeep->Teleport(&above, &upsideDown, &still);
	const float start = Now();
	while (Now() < start + 1.8f)
	{
		Clients().NextCommand(1).buttons = BUTTON_FORWARD;
		RunTicks(1);
		ASSERT_TRUE(jeep->IsOverturned());
		ASSERT_EQ(jeep->GetDriver(), driver) << "not yet: " << Now() - start << " s upside down";
		EXPECT_TRUE(jeep->IsUnableToFire());
	}
	Clients().NextCommand(1).buttons = 0;
	RunTicks(40);
	ASSERT_EQ(jeep->GetDriver(), driver) << "no key, no exit";
	Clients().NextCommand(1).buttons = BUTTON_MOVELEFT;
	RunTicks(1);
	EXPECT_EQ(jeep->GetDriver(), nullptr) << "a movement key after 2 s upside down";
}
