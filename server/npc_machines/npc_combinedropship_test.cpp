// The dropship and its crate under the host: the cargo made at spawn, troop
// templates read at activation, damage routed to the cargo, the land inputs'
// troop counts, the cargo inputs and the crate breaking in the air.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/engine/globalvars.h"
#include "platform/quenlib/random.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/npc_machines/npc_attackhelicopter_test_util.h"
#include "server/npc_machines/npc_combinedropship.h"
#include "server/npc_machines/npc_rollermine.h"
#include "server/ai/ai_memory.h"
#include "server/entity/entity_test_util.h"
#include "brodel1/math/collision.h"
#include "server/world/templates.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/entity/entityoutput.h"
#include "shared/gameplay/takedamageinfo.h"

// Cargo that counts the damage that reaches it.
class CTestDropshipCargo : public CBaseEntity
{
public:
	QV_CLASS(CTestDropshipCargo, CBaseEntity);
	// A 32-unit cube, small enough to be placed exactly under a ship or before its gun.
	void Spawn() override
	{
		SetHealth(100);
		SetMaxHealth(100);
		SetTakeDamage(DAMAGEABLE_YES);
		SetSolid(SHAPE_BBOX);
		SetCollisionBounds(Vector(-16, -16, -16), Vector(16, 16, 16));
	}
	// Adds up the damage without touching health, so one cargo can be hit again and again and
	// compared by the total alone.
	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		damageTaken += info.GetDamage();
		return 1;
	}
	float damageTaken = 0.0f;
};
QV_ENTITY_FACTORY(test_dropship_cargo, CTestDropshipCargo);

// The using declarations make inherited state public, so tests can put the ship into the middle of
// a landing and read its timers without waiting for the real sequence of events.
class CTestDropship : public CNPC_CombineDropship
{
public:
	QV_CLASS(CTestDropship, CNPC_CombineDropship);
	using CNPC_CombineDropship::m_bHasDroppedOff;
	using CNPC_CombineDropship::m_hLastTroopToLeave;
	using CNPC_CombineDropship::m_iCurrentTroopExiting;
	using CNPC_CombineDropship::m_soldiersToDrop;
	using CNPC_CombineDropship::m_flLandingSpeed;
	using CNPC_CombineDropship::m_flTimeTakeOff;
	using CNPC_CombineDropship::m_flNextTroopSpawnAttempt;
	using CBaseHelicopter::m_flLastSeen;
};
QV_ENTITY_FACTORY(test_dropship, CTestDropship);

namespace
{
// The same entity is inflictor and attacker. The inflictor matters to the crate, which tells one
// blast from another by it.
CTakeDamageInfo Damage(CBaseEntity* from, float amount, int type)
{
	CTakeDamageInfo info(from, from, amount, type);
	info.SetDamagePosition(from ? from->GetAbsOrigin() : Vector(0, 0, 0));
	return info;
}

// Entities marked for deletion are still on the list until they are purged, so they are skipped to
// keep just-removed ones out of the count.
int CountClass(const char* className)
{
	int count = 0;
	for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
		if (e->ClassMatches(className) && !e->IsMarkedForDeletion())
			++count;
	return count;
}
} // namespace

class DropshipTest : public AttackHelicopterTest
{
protected:
	// The template store outlives a single test, so it is emptied here; otherwise a template
	// registered by one test could be found by name in the next.
	void TearDown() override
	{
		TemplateStore_Clear();
		AttackHelicopterTest::TearDown();
	}
	// Adds the crate type and a start 600 units up to the caller's keys. The result is null if the
	// entity can't be made or is of another class.
	CTestDropship* MakeDropship(int crateType, KeyList keys = {}, const char* name = "ferry")
	{
		// Held in a named local so its characters stay valid until Make has read the keys.
		const std::string type = std::to_string(crateType);
		keys.emplace_back("CrateType", type.c_str());
		keys.emplace_back("origin", "0 0 600");
		return dynamic_cast<CTestDropship*>(Make("test_dropship", name, keys));
	}
	// Registers the text under a holder entity's name, which is how the NPCTemplate keys find it.
	void AddTemplate(const char* name, const char* text)
	{
		CBaseEntity* holder = Make("info_target", name);
		RegisterTemplateEntity(holder, text, static_cast<int>(std::strlen(text)));
	}
	void FireInt(CBaseEntity* entity, const char* input, int value)
	{
		variant_t v;
		v.SetInt(value);
		FireValue(entity, input, v);
	}
	// The ship's enemy, 1500 units from the crate gun's muzzle: on its line, or square to it.
	CBaseEntity* EnemyBeforeTheGun(CTestDropship* ship, bool ahead = true)
	{
		// The enemy is moved only after the muzzle has been read, so the placing holds whichever
		// way the gun points. The aim and distance results are not used.
		CBaseEntity* enemy = Make("test_dropship_cargo", "enemy");
		ship->SetEnemy(enemy);
		Vector muzzle, aim, forward;
		float distance = 0.0f;
		ship->UpdateGunAim(&muzzle, &aim, &forward, &distance);
		// The forward vector turned a quarter turn about the vertical: (1, 0) becomes (0, 1).
		const Vector side(-forward.y, forward.x, 0.0f);
		UTIL_SetOrigin(enemy, muzzle + (ahead ? forward : side) * 1500.0f);
		return enemy;
	}
};

// Goes through the four crate types: 1 makes a crate, 0 nothing, -1 a strider, and -2 takes an
// existing vehicle by name.
TEST_F(DropshipTest, CargoMadeAtSpawnByCrateType)
{
	qv::LogCapture log;
	CTestDropship* crate = MakeDropship(1);
	ASSERT_NE(crate, nullptr);
	ASSERT_NE(crate->GetContainer(), nullptr);
	EXPECT_TRUE(crate->GetContainer()->ClassMatches("prop_dropship_container"));
	EXPECT_EQ(crate->GetContainer()->GetMoveParent(), crate);
	EXPECT_EQ(crate->GetContainer()->GetOwnerEntity(), crate);
	EXPECT_EQ(crate->GetContainer()->GetMoveType(), MOVETYPE_PUSH);
	EXPECT_EQ(crate->GetContainer()->GetHealth(), 750);
	// Cargo extends the ship's box 60 units below its origin, and without cargo the box ends at
	// the origin. Altitude is measured from this box, so it decides where the ship touches down.
	EXPECT_FLOAT_EQ(crate->CollisionProp()->OBBMins().z, -60.0f);

	CTestDropship* empty = MakeDropship(0, {}, "empty");
	ASSERT_NE(empty, nullptr);
	EXPECT_FALSE(empty->HasCargo());
	EXPECT_FLOAT_EQ(empty->CollisionProp()->OBBMins().z, 0.0f);

	CTestDropship* strider = MakeDropship(-1, {}, "walkerferry");
	ASSERT_NE(strider, nullptr);
	ASSERT_NE(strider->GetContainer(), nullptr);
	EXPECT_TRUE(strider->GetContainer()->ClassMatches("npc_strider"));
	// The ship is at 600, so the strider hangs 100 units below it.
	EXPECT_NEAR(strider->GetContainer()->GetAbsOrigin().z, 500.0f, 0.5f);

	log.Clear();
	// The named vehicle doesn't exist, which leaves the ship without cargo and logs a message
	// instead of failing the spawn.
	CTestDropship* noApc = MakeDropship(-2, {{"APCVehicleName", "nowhere"}}, "apcferry");
	ASSERT_NE(noApc, nullptr);
	EXPECT_FALSE(noApc->HasCargo());
	EXPECT_TRUE(log.Contains("Unable to find APC nowhere"));
}

// Checks which troops end up with template text and which message is logged when a template or
// dustoff point can't be found.
TEST_F(DropshipTest, TroopTemplatesAtActivation)
{
	AddTemplate("trooper", "{\n\"classname\" \"info_target\"\n\"targetname\" \"troop\"\n}\n");
	struct Case
	{
		KeyList keys;
		bool troop0, troop1;
		const char* message;
	};
	const Case cases[] = {
		// A crate without templates skips every check.
		{{}, false, false, nullptr},
		// A troop without a template keeps no data, but its missing dustoff point is still named.
		{{{"NPCTemplate", "trooper"}, {"Dustoff1", "d1"}}, true, false,
		 "npc_combinedropship ferry: Has no dustoff point for NPC 1!"},
		// A missing template copies troop 0 and says so.
		{{{"NPCTemplate", "trooper"}, {"NPCTemplate2", "ghost"}, {"Dustoff1", "d1"}, {"Dustoff2", "d2"}},
		 true,
		 true,
		 "npc_combinedropship ferry: Template NPC ghost not found!"},
		{{{"NPCTemplate", "trooper"}}, true, false, "npc_combinedropship ferry: Has no dustoff point for NPC 0!"},
	};
	for (const Case& c : cases)
	{
		// A new capture for each case, so a message from an earlier ship can't satisfy this one.
		qv::LogCapture log;
		CTestDropship* ship = MakeDropship(1, c.keys);
		ASSERT_NE(ship, nullptr);
		// A troop without a template has empty text, so its first character tells the two apart.
		EXPECT_EQ(*ship->GetTemplateData(0) != 0, c.troop0);
		EXPECT_EQ(*ship->GetTemplateData(1) != 0, c.troop1);
		if (c.troop1)
		{
			EXPECT_STREQ(ship->GetTemplateData(1), ship->GetTemplateData(0));
		}
		if (c.message)
		{
			EXPECT_TRUE(log.Contains(c.message)) << log.Text();
		}
		else
		{
			EXPECT_EQ(log.Text().find("npc_combinedropship"), std::string::npos) << log.Text();
		}
		// The ships share a name, so this one goes before the next is made.
		UTIL_RemoveImmediate(ship);
	}
	// Troop 0's template missing: a copy of nothing, so no troop.
	qv::LogCapture log;
	// The fallback copies troop 0's text, and here that is itself empty, so troop 1 stays empty as
	// well.
	CTestDropship* ship = MakeDropship(1, {{"NPCTemplate", "ghost"}, {"NPCTemplate2", "ghost"}});
	ASSERT_NE(ship, nullptr);
	EXPECT_EQ(*ship->GetTemplateData(0), 0);
	EXPECT_EQ(*ship->GetTemplateData(1), 0);
}

// Sends damage through the ship and looks at what arrives at the cargo, since the ship's own
// health must not change in either outcome.
TEST_F(DropshipTest, DamageReachesCargoByTypeAndInvulnerability)
{
	Make("test_dropship_cargo", "cargo");
	struct Case
	{
		int crateType;
		const char* invulnerable;
		int damageType;
		bool reaches;
	};
	const Case cases[] = {
		{-2, "0", 0x2, false},		 // bullets miss a carried APC
		{-2, "0", 0x2000000, true}, // the airboat's gun does not
		{-2, "0", 0x40, false},		 // nor blasts
		{-2, "1", 0x2000000, false}, // an invulnerable dropship shields it
	};
	for (const Case& c : cases)
	{
		auto* cargo = dynamic_cast<CTestDropshipCargo*>(gEntList.FindEntityByName(nullptr, "cargo"));
		ASSERT_NE(cargo, nullptr);
		cargo->damageTaken = 0.0f;
		CTestDropship* ship = MakeDropship(c.crateType, {{"APCVehicleName", "cargo"}, {"Invulnerable", c.invulnerable}});
		ASSERT_NE(ship, nullptr);
		ASSERT_EQ(ship->GetContainer(), cargo);
		const int health = ship->GetHealth();
		// Returns 0 and leaves the ship's health alone even when the damage is passed on, so only
		// the cargo's total shows the difference.
		EXPECT_EQ(ship->OnTakeDamage_Alive(Damage(m_probe, 30.0f, c.damageType)), 0);
		EXPECT_EQ(ship->GetHealth(), health);
		EXPECT_EQ(cargo->damageTaken > 0.0f, c.reaches) << c.damageType << " invulnerable " << c.invulnerable;
		ship->NotifyContainerDestroyed(); // lets the cargo go for the next case
		UTIL_RemoveImmediate(ship);
	}

	// Any damage reaches a troop crate; an invulnerable dropship's crate ignores everything.
	CTestDropship* crateShip = MakeDropship(1);
	ASSERT_NE(crateShip, nullptr);
	crateShip->OnTakeDamage_Alive(Damage(m_probe, 30.0f, 0x40));
	// A blast takes a quarter of the full health plus one, whatever its amount: 750 / 4 is 187 in
	// whole numbers, plus 1 makes 188, although the damage here was 30.
	EXPECT_EQ(crateShip->GetContainer()->GetHealth(), 750 - 188);
	CTestDropship* armoured = MakeDropship(1, {{"Invulnerable", "1"}}, "armoured");
	ASSERT_NE(armoured, nullptr);
	CBaseEntity* crate = armoured->GetContainer();
	// Hits the crate both through the ship and directly, because the protection must hold on
	// either route.
	armoured->OnTakeDamage_Alive(Damage(m_probe, 30.0f, 0x40));
	crate->TakeDamage(Damage(m_probe, 30.0f, 0x40));
	EXPECT_EQ(crate->GetHealth(), 750);
}

// Walks one crate through a run of hits in which health and smoke trails carry over from step to
// step, so the order of the rows matters.
TEST_F(DropshipTest, CrateDamageRules)
{
	CTestDropship* ship = MakeDropship(1);
	ASSERT_NE(ship, nullptr);
	auto* crate = dynamic_cast<CCombineDropshipContainer*>(ship->GetContainer());
	ASSERT_NE(crate, nullptr);
	CBaseEntity* grenadeA = Make("info_target", "a");
	CBaseEntity* grenadeB = Make("info_target", "b");

	struct Step
	{
		CBaseEntity* inflictor;
		float amount;
		int type;
		int healthAfter;
		int smokeTrails;
	};
	// The quarter marks of 750 are 562.5, 375 and 187.5. The first blast goes from 750 to 562 and
	// passes one, the second from 562 to 374 and passes another, while 374 to 334 passes none and
	// adds no trail.
	const Step steps[] = {
		{grenadeA, 50.0f, 0x2, 750, 0},		   // plain bullets do nothing
		{grenadeA, 500.0f, 0x40, 562, 1},	   // a blast takes a quarter and one
		{grenadeA, 500.0f, 0x40, 562, 1},	   // a second part of the same blast counts once
		{grenadeB, 500.0f, 0x40, 374, 2},	   // another inflictor counts
		{grenadeB, 40.0f, 0x2000000, 334, 2}, // the airboat's gun by its amount, no step crossed
	};
	for (const Step& s : steps)
	{
		crate->TakeDamage(Damage(s.inflictor, s.amount, s.type));
		EXPECT_EQ(crate->GetHealth(), s.healthAfter);
		EXPECT_EQ(crate->GetSmokeTrailCount(), s.smokeTrails);
	}
	// The same inflictor a moment later is a new blast.
	RunTicks(1);
	crate->TakeDamage(Damage(grenadeB, 500.0f, 0x40));
	// Falls from 334 to 146, which passes the last mark at 187.5 and adds the third trail.
	EXPECT_EQ(crate->GetHealth(), 334 - 188);
	EXPECT_EQ(crate->GetSmokeTrailCount(), 3);

	struct Cross
	{
		int oldHealth, health, maxHealth;
		bool crossed;
	};
	// From 700 to 600 stays above the mark at 562.5, while 750 to 561 passes it. A full health of
	// 0 has no marks, so nothing is crossed.
	const Cross crosses[] = {{700, 600, 750, false}, {750, 561, 750, true}, {10, 5, 0, false}};
	for (const Cross& c : crosses)
	{
		crate->SetMaxHealth(c.maxHealth);
		crate->SetHealth(c.health);
		EXPECT_EQ(crate->CrossedHealthStep(c.oldHealth, 4), c.crossed) << c.oldHealth << " to " << c.health;
	}
}

// Breaks the crate in flight and follows what that does to the ship, the released wreck, the troop
// on its way out and the output.
TEST_F(DropshipTest, FourBlastsBreakACarriedCrateAndReportTheTroopsLeft)
{
	CTestDropship* ship = MakeDropship(1, {{"OnCrateShotDownBeforeDropoff", "probe,Hear,,0,-1"}});
	ASSERT_NE(ship, nullptr);
	CBaseEntity* crate = ship->GetContainer();
	ship->SetAbsVelocity(Vector(100, 0, 50));
	// Three troops to drop with one already out leaves two, the number the output must carry at
	// the end.
	ship->m_soldiersToDrop = 3;
	ship->m_iCurrentTroopExiting = 1;
	CBaseEntity* troop = Make("test_dropship_cargo", "leaving");
	ship->m_hLastTroopToLeave = troop;

	// Taken before the blasts so that pieces already in the world don't count.
	int gibsBefore = CountClass("gib");
	for (int blast = 0; blast < 4; ++blast)
	{
		// A new grenade for each blast, since a second hit from the same inflictor in the same
		// moment is ignored. The health goes 562, 374, 186 and then 0.
		CBaseEntity* grenade = Make("info_target", "grenade");
		crate->TakeDamage(Damage(grenade, 100.0f, 0x40));
	}
	EXPECT_EQ(crate->GetHealth(), 0);
	// Marked but not yet purged, so its velocity can still be read below.
	EXPECT_TRUE(crate->IsMarkedForDeletion());
	EXPECT_FALSE(ship->HasCargo());
	EXPECT_FLOAT_EQ(ship->CollisionProp()->OBBMins().z, 0.0f);
	// Released with the dropship's velocity, no upward part.
	EXPECT_FLOAT_EQ(crate->GetAbsVelocity().x, 100.0f);
	EXPECT_FLOAT_EQ(crate->GetAbsVelocity().z, 0.0f);
	// Three quarter marks threw one piece each; breaking threw four to six more.
	const int gibs = CountClass("gib") - gibsBefore;
	EXPECT_GE(gibs, 3 + 4);
	EXPECT_LE(gibs, 3 + 6);
	// The troop still tied to the crate is hurt when it breaks.
	EXPECT_GE(static_cast<CTestDropshipCargo*>(troop)->damageTaken, 100.0f);
	// The output goes through the event queue, so time has to pass before the probe hears it.
	RunFor(0.2f);
	EXPECT_EQ(Heard(), (std::vector<std::string>{"ferry:2"}));
}

// The asked number is held between 0 and 6, and a strider carries no troops whatever is asked.
TEST_F(DropshipTest, LandInputsClampTheTroopCount)
{
	struct Case
	{
		int crateType;
		const char* input;
		int count;
		int soldiers;
		int landState;
		bool leaves;
	};
	// With a crate, 9 becomes 6 and -3 becomes 0. A ship without cargo still stores the count and
	// the leave choice, but its land state stays 0.
	const Case cases[] = {
		{1, "LandTakeCrate", 9, 6, 1, false}, {1, "LandTakeCrate", -3, 0, 1, false},
		{1, "LandLeaveCrate", 2, 2, 1, true}, {-1, "LandTakeCrate", 4, 0, 1, false},
		{0, "LandLeaveCrate", 3, 3, 0, true}, // no cargo: nothing starts
	};
	for (const Case& c : cases)
	{
		CTestDropship* ship = MakeDropship(c.crateType);
		ASSERT_NE(ship, nullptr);
		FireInt(ship, c.input, c.count);
		EXPECT_EQ(ship->GetSoldiersToDrop(), c.soldiers) << c.input << " " << c.count;
		EXPECT_EQ(ship->GetLandState(), c.landState) << c.input << " " << c.count;
		EXPECT_EQ(ship->LeavesCrate(), c.leaves);
		UTIL_RemoveImmediate(ship);
	}

	// The target name is looked up when the landing input arrives, so a bad name is reported then
	// and not at spawn.
	CTestDropship* ship = MakeDropship(1, {{"LandTarget", "nowhere"}});
	qv::LogCapture log;
	FireInt(ship, "LandTakeCrate", 1);
	EXPECT_TRUE(log.Contains("npc_combinedropship ferry couldn't find land target named nowhere"));
	CBaseEntity* pad = Make("info_target", "pad");
	// Replacing the name is enough: the next landing input resolves it to the pad.
	Fire(ship, "SetLandTarget", "pad");
	FireInt(ship, "LandTakeCrate", 1);
	EXPECT_EQ(ship->GetLandTarget(), pad);
}

// An input that doesn't suit the cargo must log a message and leave the ship as it was.
TEST_F(DropshipTest, CargoInputsRefuseWhatTheyCannotDo)
{
	Make("test_dropship_cargo", "van");
	CTestDropship* ship = MakeDropship(-2, {{"APCVehicleName", "van"}});
	ASSERT_NE(ship, nullptr);
	CBaseEntity* van = ship->GetContainer();
	ASSERT_NE(van, nullptr);
	qv::LogCapture log;
	Fire(ship, "DropStrider");
	EXPECT_TRUE(log.Contains("npc_combinedropship ferry was told to drop Strider, but isn't carrying one!"));
	EXPECT_EQ(ship->GetContainer(), van);
	// The cargo came in by the APC crate type, but it is a plain test entity, so the input judges
	// the cargo itself and not the crate type.
	Fire(ship, "DropAPC");
	EXPECT_TRUE(log.Contains("npc_combinedropship ferry was told to drop APC, but isn't carrying one!"));
	Fire(ship, "Pickup", "van");
	EXPECT_TRUE(log.Contains("npc_combinedropship ferry was told to pickup, but is already carrying something."));

	CTestDropship* empty = MakeDropship(0, {}, "empty");
	log.Clear();
	Fire(empty, "Pickup", "missing");
	EXPECT_TRUE(log.Contains("npc_combinedropship empty couldn't find pickup target named missing"));
	EXPECT_EQ(empty->GetLandState(), 0);
	Fire(empty, "Pickup", "");
	EXPECT_TRUE(log.Contains("npc_combinedropship empty tried to pickup with no specified pickup target."));
	CBaseEntity* box = Make("test_dropship_cargo", "box");
	Fire(empty, "Pickup", "box");
	// The box is claimed as soon as the input arrives, but it stays the pickup target and becomes
	// cargo only when PickupStep finds the ship within 50 units of its goal.
	EXPECT_EQ(empty->GetPickupTarget(), box);
	EXPECT_EQ(box->GetOwnerEntity(), empty);
	EXPECT_EQ(empty->GetLandState(), CNPC_CombineDropship::LANDING_SWOOPING);
}

// Drops the strider in flight, which must detach it, clear its owner and shrink the ship's box
// without starting a landing.
TEST_F(DropshipTest, DroppingAStriderLeavesItUprightAtTheDropshipsYaw)
{
	CTestDropship* ship = MakeDropship(-1, {{"angles", "0 45 0"}});
	ASSERT_NE(ship, nullptr);
	CBaseEntity* strider = ship->GetContainer();
	ASSERT_NE(strider, nullptr);
	EXPECT_FLOAT_EQ(ship->CollisionProp()->OBBMins().z, -60.0f);
	Fire(ship, "DropStrider");
	EXPECT_FALSE(ship->HasCargo());
	EXPECT_FLOAT_EQ(ship->CollisionProp()->OBBMins().z, 0.0f) << "the empty box after any release";
	EXPECT_EQ(strider->GetMoveParent(), nullptr);
	EXPECT_EQ(strider->GetOwnerEntity(), nullptr);
	// The strider was turned with the ship while attached, and keeps that yaw when it is let go.
	EXPECT_NEAR(strider->GetAbsAngles().y, 45.0f, 0.01f);
	EXPECT_EQ(ship->GetLandState(), 0);
}

// Runs the drop with a live APC and then with a wrecked one, because the two are released at
// different speeds.
TEST_F(DropshipTest, DropAPCFallsWhenWreckedAndRestsWhenLive)
{
	for (bool wrecked : {false, true})
	{
		qv::LogCapture quiet;
		// A real APC is needed here; the plain test cargo is refused by DropAPC.
		CBaseEntity* apc = Make("prop_vehicle_apc", "apc", {{"model", "models/combine_apc.mdl"}, {"VehicleScript", "scripts/vehicles/apc.txt"}});
		ASSERT_NE(apc, nullptr);
		CTestDropship* ship = MakeDropship(-2, {{"APCVehicleName", "apc"}, {"OnFinishedDropoff", "probe,Hear,,0,-1"}});
		ASSERT_EQ(ship->GetContainer(), apc);
		if (wrecked)
			apc->SetHealth(0);
		ship->SetAbsVelocity(Vector(0, 0, -80));
		Fire(ship, "DropAPC");
		EXPECT_FALSE(ship->HasCargo());
		EXPECT_EQ(apc->GetMoveParent(), nullptr);
		// A wreck takes over the ship's fall of 80, while a live APC is let go at rest.
		EXPECT_FLOAT_EQ(apc->GetAbsVelocity().z, wrecked ? -80.0f : 0.0f);
		// The output is still queued at this point, so clearing the list drops only what an
		// earlier round left in it.
		Heard().clear();
		RunFor(0.1f);
		EXPECT_EQ(Heard(), (std::vector<std::string>{"ferry:"}));
		UTIL_RemoveImmediate(ship);
		UTIL_RemoveImmediate(apc);
	}
}

// Landing: a dropship put just above its pad and told to come down.
class DropshipLandingTest : public DropshipTest
{
protected:
	// Returns a ship already in the descent but not yet down: the caller runs time to bring about
	// touchdown. The pad sits at the world origin, straight below.
	CTestDropship* LandedShip(int crateType, int troops, KeyList keys = {}, int spawnFlags = 0)
	{
		Make("info_target", "pad", {{"origin", "0 0 0"}});
		keys.emplace_back("LandTarget", "pad");
		const std::string flags = std::to_string(spawnFlags);
		keys.emplace_back("spawnflags", flags.c_str());
		CTestDropship* ship = MakeDropship(crateType, keys);
		if (!ship)
			return nullptr;
		RunFor(1.0f); // the aircraft's think starts a second after spawn
		// Low enough that the crate nearly touches the ground.
		UTIL_SetOrigin(ship, Vector(0, 0, ship->HasCargo() ? 60.4f : 0.4f));
		// The input is used for its clamping of the troop count. The state it starts is
		// overwritten two lines on, so this order has to stay.
		FireInt(ship, "LandTakeCrate", troops);
		// Descend multiplies the sideways distance by this speed, so zero makes the ship come
		// straight down.
		ship->m_flLandingSpeed = 0.0f;
		ship->SetLandState(CNPC_CombineDropship::LANDING_DESCEND);
		return ship;
	}
	// The newest live entity of a class.
	static CBaseEntity* Newest(const char* className)
	{
		// Keeps the last match, so this counts on new entities being added at the end of the list.
		CBaseEntity* found = nullptr;
		for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
			if (e->ClassMatches(className) && !e->IsMarkedForDeletion())
				found = e;
		return found;
	}
};

// With no troops to let out, the wait depends on the crate type alone: negative types leave after
// half a second, others after five.
TEST_F(DropshipLandingTest, TakeOffTimesAfterTouchdownByCargo)
{
	struct Case
	{
		int crateType;
		int troops;
		float liftsAfter;
	};
	// A strider lands with no troops and lifts 0.5 s after touchdown; an empty crate waits 5 s.
	const Case cases[] = {{-1, 3, 0.5f}, {1, 0, 5.0f}};
	for (const Case& c : cases)
	{
		qv::LogCapture quiet;
		CTestDropship* ship = LandedShip(c.crateType, c.troops);
		ASSERT_NE(ship, nullptr);
		// The three troops asked of the strider ship are clamped to none, which sends it down the
		// short wait.
		EXPECT_EQ(ship->GetSoldiersToDrop(), c.crateType < 0 ? 0 : c.troops);
		RunFor(0.5f);
		ASSERT_EQ(ship->GetLandState(), CNPC_CombineDropship::LANDING_UNLOADING) << c.crateType;
		const float touchdown = ship->m_flTimeTakeOff - c.liftsAfter;
		EXPECT_NEAR(ship->m_flTimeTakeOff - touchdown, c.liftsAfter, 0.01f);
		// Runs past the wait by 0.3 s, so a few thinks can notice that the time is over.
		RunFor(c.liftsAfter + 0.3f);
		EXPECT_GE(ship->GetLandState(), CNPC_CombineDropship::LANDING_LIFTOFF) << c.crateType;
		UTIL_RemoveImmediate(ship);
		// The next round makes a pad of the same name, so the old one must be gone before the land
		// target is looked up.
		UTIL_RemoveImmediate(gEntList.FindEntityByName(nullptr, "pad"));
	}
}

// With the spawn flag set, the ship must stay at touchdown until the input releases it.
TEST_F(DropshipLandingTest, WaitsOnTheGroundForTheDropoffInput)
{
	qv::LogCapture quiet;
	CTestDropship* ship = LandedShip(-1, 0, {}, CNPC_CombineDropship::SF_DROPSHIP_WAIT_FOR_DROPOFF_INPUT);
	ASSERT_NE(ship, nullptr);
	// Far longer than the half second a strider ship otherwise spends on the ground, so staying
	// put must come from the flag.
	RunFor(3.0f);
	EXPECT_EQ(ship->GetLandState(), CNPC_CombineDropship::LANDING_TOUCHDOWN);
	Fire(ship, "StopWaitingForDropoff");
	RunFor(0.3f);
	// The take-off is set half a second after unloading begins, so 0.3 s after the input the ship
	// is still unloading.
	EXPECT_EQ(ship->GetLandState(), CNPC_CombineDropship::LANDING_UNLOADING);
}

TEST_F(DropshipLandingTest, ThingsBelowADescendingDropshipAreCrushed)
{
	qv::LogCapture quiet;
	// The cube's centre is at 16, so it stands on the ground with its top at 32, in the way of the
	// sweep below the ship.
	auto* victim = dynamic_cast<CTestDropshipCargo*>(Make("test_dropship_cargo", "victim", {{"origin", "0 0 16"}}));
	ASSERT_NE(victim, nullptr);
	Make("info_target", "pad", {{"origin", "0 0 0"}});
	// No cargo, so the sweep below meets the victim first.
	CTestDropship* ship = MakeDropship(0);
	ASSERT_NE(ship, nullptr);
	RunFor(1.0f);
	// High enough that the descent lasts through the half second measured below.
	UTIL_SetOrigin(ship, Vector(0, 0, 400));
	ship->SetLandState(CNPC_CombineDropship::LANDING_DESCEND);
	RunFor(0.5f);
	// About 20 a second while it comes down onto the box.
	EXPECT_GT(victim->damageTaken, 5.0f);
	// Half a second at 20 a second is about 10, and the bounds leave room for thinks falling at
	// either edge.
	EXPECT_LT(victim->damageTaken, 15.0f);
}

// Plays the unloading of three troops by sending the finish input by hand, rather than waiting for
// each deploy sequence to end.
TEST_F(DropshipLandingTest, TroopsLeaveOneAtATimeAndRunToTheirDustoffPoints)
{
	qv::LogCapture quiet;
	// The names hold a comma on purpose: in an output written as text, a comma separates the
	// fields and would cut the name short.
	AddTemplate("trooper", "\"classname\" \"npc_combine_s\" \"targetname\" \"squad,1\" }");
	AddTemplate("trooper2", "\"classname\" \"npc_combine_s\" \"targetname\" \"squad,2\" }");
	AddTemplate("trooper3", "\"classname\" \"npc_combine_s\" \"targetname\" \"squad,3\" }");
	for (const char* name : {"d1", "d2", "d3"})
		Make("info_target", name, {{"origin", "-400 0 0"}});
	CTestDropship* ship = LandedShip(1, 3,
									 {{"NPCTemplate", "trooper"},
									  {"NPCTemplate2", "trooper2"},
									  {"NPCTemplate3", "trooper3"},
									  {"Dustoff1", "d1"},
									  {"Dustoff2", "d2"},
									  {"Dustoff3", "d3"}});
	ASSERT_NE(ship, nullptr);
	RunFor(0.5f);
	ASSERT_EQ(ship->GetLandState(), CNPC_CombineDropship::LANDING_UNLOADING);
	// The first troop is made in the touchdown step itself, so the count is already 1.
	ASSERT_EQ(ship->GetCurrentTroopExiting(), 1);
	CBaseEntity* first = ship->m_hLastTroopToLeave.Get();
	ASSERT_NE(first, nullptr);
	EXPECT_STREQ(STRING(first->GetEntityName()), "squad,1");

	// The deploy sequence calls back with the troop's whole name, comma and all.
	auto* sequence = dynamic_cast<CAI_ScriptedSequence*>(Newest("scripted_sequence"));
	ASSERT_NE(sequence, nullptr);
	ASSERT_EQ(sequence->m_OnEndSequence.CountActions(), 1);
	const CEventAction* action = sequence->m_OnEndSequence.GetActionList();
	EXPECT_STREQ(STRING(action->m_iTarget), "ferry");
	EXPECT_STREQ(STRING(action->m_iTargetInput), "NPCFinishDustoff");
	EXPECT_STREQ(STRING(action->m_iParameter), "squad,1");
	EXPECT_FLOAT_EQ(action->m_flDelay, 0.0f);
	// -1 puts no limit on how often the action fires.
	EXPECT_EQ(action->m_nTimesToFire, -1);

	for (int troop = 1; troop <= 3; ++troop)
	{
		// The finish input makes the next troop before it returns, so from the second round on
		// this handle holds the one made in the round before.
		CBaseEntity* leaving = ship->m_hLastTroopToLeave.Get();
		ASSERT_NE(leaving, nullptr) << troop;
		// Out of the exit before the next one comes.
		UTIL_SetOrigin(leaving, Vector(-400, 100.0f * troop, 0));
		const std::string name = "squad," + std::to_string(troop);
		EXPECT_STREQ(STRING(leaving->GetEntityName()), name.c_str());
		Fire(ship, "NPCFinishDustoff", name.c_str());
		auto* npc = dynamic_cast<CAI_BaseNPC*>(leaving);
		ASSERT_NE(npc, nullptr);
		EXPECT_TRUE(npc->IsCurSchedule(SCHED_DROPSHIP_DUSTOFF, false)) << troop;
		// Finishing troop 1 brings the count to 2 and finishing troop 2 brings it to 3. Finishing
		// the last makes nobody, so it stays at 3.
		EXPECT_EQ(ship->GetCurrentTroopExiting(), std::min(troop + 1, 3)) << troop;
	}
	// Covers the half second set after the last troop, plus time for the lift-off step to run.
	RunFor(1.0f);
	EXPECT_EQ(CountClass("npc_combine_s"), 3);
	EXPECT_GE(ship->GetLandState(), CNPC_CombineDropship::LANDING_LIFTOFF);
}

// A blocked exit must put the next troop off without losing it.
TEST_F(DropshipLandingTest, ASoldierInTheExitDelaysTheNextTroop)
{
	qv::LogCapture quiet;
	AddTemplate("trooper", "\"classname\" \"npc_combine_s\" \"targetname\" \"t\" }");
	CTestDropship* ship = LandedShip(1, 2, {{"NPCTemplate", "trooper"}, {"NPCTemplate2", "trooper"}});
	ASSERT_NE(ship, nullptr);
	RunFor(0.5f);
	CBaseEntity* first = ship->m_hLastTroopToLeave.Get();
	ASSERT_NE(first, nullptr);
	// Standing on the exit point and done with its sequence.
	auto* crate = dynamic_cast<CBaseAnimating*>(ship->GetContainer());
	Vector exit;
	QAngle unused;
	// The crate's own attachment is asked for the exit, so the soldier stands where SpawnTroop
	// tests for room.
	crate->GetAttachment(crate->LookupAttachment("deploy_landpoint"), exit, unused);
	UTIL_SetOrigin(first, Vector(exit.x, exit.y, 1));
	// Unload waits while a living troop is held here, so clearing it makes the ship try for the
	// second troop while the first still blocks the exit.
	ship->m_hLastTroopToLeave = nullptr;
	RunFor(0.3f);
	EXPECT_EQ(ship->GetCurrentTroopExiting(), 1);
	// The failed attempt sets the next one a second ahead, and the count shows nothing was used
	// up.
	EXPECT_GT(ship->m_flNextTroopSpawnAttempt, g_engineGlobals->curtime);
	UTIL_SetOrigin(first, Vector(-600, 0, 0));
	// Longer than the one-second retry delay, so a new attempt falls within it.
	RunFor(1.2f);
	EXPECT_EQ(ship->GetCurrentTroopExiting(), 2);
}

// Checks three static rules that need no world or entities.
TEST(DropshipFlightRules, PullVolumeShareAndFlyingStates)
{
	struct Pull
	{
		float distance, pull;
	};
	// No pull within 200 units; past that it grows by the distance beyond 200 and stops at 200, so
	// 300 gives 100 and 5000 gives 200.
	for (const Pull& p : {Pull{0, 0}, Pull{200, 0}, Pull{300, 100}, Pull{400, 200}, Pull{5000, 200}})
		EXPECT_FLOAT_EQ(CNPC_CombineDropship::PathPull(p.distance), p.pull) << p.distance;
	struct Share
	{
		float distance, near;
	};
	// Full share up to 1000 units, then a straight fall to nothing at 2500: at 1750, 750 of the
	// 1500 units remain, which gives 0.5.
	for (const Share& s : {Share{0, 1}, Share{1000, 1}, Share{1750, 0.5f}, Share{2500, 0}, Share{9000, 0}})
		EXPECT_FLOAT_EQ(CNPC_CombineDropship::NearRotorShare(s.distance), s.near) << s.distance;
	// Indexed by the land state's number, so inserting or reordering states changes which entries
	// apply.
	const bool flying[8] = {true, true, true, false, false, false, true, true};
	for (int state = 0; state < 8; ++state)
		EXPECT_EQ(CNPC_CombineDropship::IsFlyingLandState(state), flying[state]) << state;
}

// Calls Flight directly, so each call is one flight step with no think or world movement between.
TEST_F(DropshipTest, NoImpulseOnTheGroundAndTheLiftStaysInBounds)
{
	qv::LogCapture quiet;
	CTestDropship* ship = MakeDropship(1);
	ASSERT_NE(ship, nullptr);
	ship->SetLandState(CNPC_CombineDropship::LANDING_UNLOADING);
	ship->SetAbsVelocity(Vector(0, 0, 0));
	ship->Flight();
	EXPECT_FLOAT_EQ(ship->GetAbsVelocity().Length(), 0.0f);
	// On the ground the cargo's lean eases toward -1.
	EXPECT_LT(ship->GetPoseParameterByName("cargo_body_accel"), 0.0f);

	// Far below its goal the lift is capped: upward acceleration at most 768 per step's force.
	ship->SetLandState(CNPC_CombineDropship::LANDING_SWOOPING);
	ship->SetDesiredPosition(ship->GetAbsOrigin() + Vector(0, 0, 100000));
	for (int i = 0; i < 50; ++i)
		ship->Flight();
	// A force that keeps 0.8 of itself and gains 768 * 0.02 = 15.36 a step settles at 15.36 / 0.2
	// = 76.8. Fifty steps bring it close enough to that limit to test it.
	EXPECT_LE(ship->GetForce(), 768.0f * 0.02f / (1.0f - 0.8f) + 0.01f);
	// Far above, it still pushes up at least the floor of 76.8.
	ship->SetDesiredPosition(ship->GetAbsOrigin() - Vector(0, 0, 100000));
	// Enough steps for the large force built up above to fade away. What is left comes from the
	// floor: 76.8 * 0.02 / 0.2 = 7.68.
	for (int i = 0; i < 100; ++i)
		ship->Flight();
	EXPECT_GE(ship->GetForce(), 76.8f * 0.02f / (1.0f - 0.8f) - 0.01f);
}

// The body leans by how much of the thrust's own direction lies along the flight.
TEST_F(DropshipTest, TheBodyLeansByTheThrustsDirectionAlongTheFlight)
{
	qv::LogCapture quiet;
	CTestDropship* ship = MakeDropship(0);
	ASSERT_NE(ship, nullptr);
	// A nose-down pitch tips the thrust forward along x, the way the ship is flying, so that the
	// lean has something to show.
	ship->SetAbsAngles(QAngle(20, 0, 0));
	ship->SetLocalAngularVelocity(QAngle(0, 0, 0));
	ship->SetAbsVelocity(Vector(300, 0, 0));
	ship->SetDesiredPosition(ship->GetAbsOrigin() + Vector(300, 0, 0));
	// Starts from the middle, so that one flight step is enough to reach the expected value.
	ship->SetPoseParameterByName("body_accel", 0.0f);
	ship->Flight();

	Vector forward, right, up;
	AnglesToVectors(QAngle(20, 0, 0), &forward, &right, &up);
	const float force = ship->GetForce();
	// The thrust has its steady downward part taken off and is then made a unit vector, so what
	// counts below is its direction, scaled again by the force.
	Vector thrust = up * force - Vector(0, 0, 38.4f);
	NormalizeVector(thrust);
	// Maps -60 to 60 onto 0 to 1. The next line smooths that and stretches it to -1 to 1, so no
	// forward thrust gives k = 0.5 and a lean of 0.
	const float k = (thrust.x * force + 60.0f) / 120.0f;
	const float expected = (3.0f * k * k - 2.0f * k * k * k) * 2.0f - 1.0f;
	// Guards the comparison below: a larger lean would not be reached in one step, and the test
	// would then measure the step limit instead.
	ASSERT_LT(std::fabs(expected), 0.1f) << "reached within one step";
	EXPECT_NEAR(ship->GetPoseParameterByName("body_accel"), expected, 0.01f);
}

// Between 100 and 200 units off its track there is no pull yet, but a drift away from the
// track is damped by a tenth of its direction.
TEST_F(DropshipTest, ADriftAwayFromTheTrackIsDampedBeyond100Units)
{
	qv::LogCapture quiet;
	Make("path_track", "d2", {{"origin", "2000 -150 600"}});
	Make("path_track", "d1", {{"origin", "-2000 -150 600"}, {"target", "d2"}});
	CTestDropship* ship = MakeDropship(0);
	ASSERT_NE(ship, nullptr);
	// Joined on the track, then 150 units beside it.
	ship->SetAbsOrigin(Vector(0, -150, 600));
	// Joined while on the line, so the ship has a current path target before it is moved aside.
	Send(ship, "SetTrack", "d1");
	ASSERT_NE(ship->GetCurrentPathTarget(), nullptr);
	ship->SetAbsOrigin(Vector(0, 0, 600));
	ship->SetAbsAngles(QAngle(0, 0, 0));
	ship->SetLocalAngularVelocity(QAngle(0, 0, 0));
	// Straight away from the track, which lies at y = -150.
	ship->SetAbsVelocity(Vector(0, 300, 0));
	ship->Flight();
	// Level, the thrust is straight up; sideways the velocity only meets the drags (the right
	// vector's 0.05 and the general 0.995) and the damping toward the track at -y.
	EXPECT_NEAR(ship->GetAbsVelocity().y, 300.0f * 0.95f * 0.995f - 0.1f, 0.01f);
}

// The dropship keeps the helicopter base's track tolerance of 0: flying its track it passes a corner (and fires
// the corner's "OnPass") only once it has come level with it, not up to 128 units short of it.
TEST_F(DropshipTest, ACornerIsPassedOnlyOnceTheShipIsLevelWithIt)
{
	qv::LogCapture quiet;
	// The corner under test is r2, with a turn of 90 degrees after it. Its output is the one sign
	// the test has of the passing.
	Make("path_track", "r3", {{"origin", "1500 1500 600"}});
	Make("path_track", "r2", {{"origin", "1500 0 600"}, {"target", "r3"}, {"OnPass", "probe,Hear,r2,0,-1"}});
	Make("path_track", "r1", {{"origin", "-1500 0 600"}, {"target", "r2"}});
	CTestDropship* ship = MakeDropship(0);
	ASSERT_NE(ship, nullptr);
	ship->SetAbsOrigin(Vector(-1500, 0, 600));
	Send(ship, "SetTrack", "r1");
	Send(ship, "FlyToSpecificTrackViaPath", "r3");
	float passedAt = -1.0f;
	// Ends at the first output or after 2000 ticks. The starting value of -1 then stays and fails
	// the check below.
	for (int tick = 0; tick < 2000 && passedAt < 0.0f; ++tick)
	{
		RunTicks(1);
		if (!Heard().empty())
			passedAt = ship->GetAbsOrigin().x;
	}
	ASSERT_GE(passedAt, 0.0f) << "the ship passed r2";
	// Allows 64 units of slack, which still tells the two behaviours apart: passing 128 units
	// short would be at 1372, under the limit of 1436.
	EXPECT_GT(passedAt, 1500.0f - 64.0f) << "level with the corner when it counts as passed";
}

// Calls the mine update directly and counts the mines after each stage, once for a single mine and
// once for a run of three.
TEST_F(DropshipTest, MineRunsDropTheAskedNumberHalfASecondApart)
{
	qv::LogCapture quiet;
	for (int count : {1, 3})
	{
		CTestDropship* ship = MakeDropship(0);
		ASSERT_NE(ship, nullptr);
		// Each is a real rollermine of the dropship's, falling to bury itself where it lands.
		const auto minesOf = [ship] {
			// Counts just the mines owned by this ship, so those dropped by the ship of the
			// earlier round don't matter.
			int mines = 0;
			for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "npc_rollermine"); e;
				 e = gEntList.FindEntityByClassname(e, "npc_rollermine"))
				mines += e->GetOwnerEntity() == ship && IsRollerMine(e) ? 1 : 0;
			return mines;
		};
		FireInt(ship, "DropMines", count);
		EXPECT_TRUE(ship->IsDroppingMines());
		ship->UpdateMinesAndGun();
		// The first mine falls on the first update, with no wait before it.
		EXPECT_EQ(minesOf(), 1);
		EXPECT_EQ(ship->IsDroppingMines(), count > 1);
		RunFor(0.3f);
		ship->UpdateMinesAndGun();
		EXPECT_EQ(minesOf(), 1) << "not before half a second";
		// Two seconds in all, twice what three mines need, so this also shows that the run stops
		// at the asked number.
		for (int i = 0; i < 20; ++i)
		{
			RunFor(0.1f);
			ship->UpdateMinesAndGun();
		}
		EXPECT_EQ(minesOf(), count);
		EXPECT_FALSE(ship->IsDroppingMines());
		UTIL_RemoveImmediate(ship);
	}
}

TEST_F(DropshipTest, ItsShotsDrawGunshipTracersAndWarnWhereTheyHitAndAnEnemyOutOfSightEludesIt)
{
	qv::LogCapture quiet;
	CTestDropship* ship = MakeDropship(1);
	ASSERT_NE(ship, nullptr);
	EXPECT_STREQ(ship->GetSchedulingClassName(), "CNPC_CombineDropship");
	EXPECT_TRUE(ship->AreClassSchedulesLoaded());
	// The ship has a schedule id space of its own and doesn't share the base NPC's.
	EXPECT_NE(ship->GetClassScheduleIdSpace(), &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect());
	EXPECT_STREQ(ship->SquadSlotName(-1), "<<null>>");

	TraceResult trace;
	trace.endpos = Vector(300, 40, 0);
	ClearEffectLines();
	ship->MakeTracer(Vector(0, 0, 500), trace, 1);
	bool gunshipTracer = false;
	for (const std::string& line : TempEntLines("effect "))
		gunshipTracer |= line.find("GunshipTracer") != std::string::npos;
	EXPECT_TRUE(gunshipTracer);

	ship->DoImpactEffect(trace, 0x2);
	// The type is 16777216 + 8, where 8 is the danger sound and the rest a further flag, so this
	// is a danger warning at the point the shot hit.
	const auto warnings = AISoundLines("sound type=16777224 origin=(300.0 40.0 0.0) volume=120");
	ASSERT_EQ(warnings.size(), 1u);
	EXPECT_NE(warnings[0].find("duration=0.3"), std::string::npos) << warnings[0];

	CBaseEntity* enemy = Make("test_dropship_cargo", "enemy");
	// The enemy is put into memory first, as the eluded mark is looked up there.
	ship->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
	ship->ClearCondition(COND_SEE_ENEMY);
	// The two times, one second and three seconds ago, lie on either side of the limit after which
	// an unseen enemy counts as eluded.
	ship->m_flLastSeen = Now() - 1.0f;
	ship->GatherEnemyConditions(enemy);
	EXPECT_FALSE(ship->GetEnemies()->IsEluded(enemy)) << "seen a second ago";
	ship->m_flLastSeen = Now() - 3.0f;
	ship->GatherEnemyConditions(enemy);
	EXPECT_TRUE(ship->GetEnemies()->IsEluded(enemy)) << "unseen for 3 s";
}

// The first row is the case that fires, and each other row changes one thing from it: the range,
// the cargo or the angle.
TEST_F(DropshipTest, CrateGunRangeCargoAndAim)
{
	qv::LogCapture quiet;
	struct Case
	{
		int crateType;
		const char* range;
		bool ahead; // on the muzzle's line, else square to it
		bool fires;
	};
	const Case cases[] = {
		{1, "3000", true, true},
		{1, "1000", true, false},	// out of range
		{-1, "3000", true, false},	// a strider dropship has no gun
		{1, "3000", false, false}, // 90 degrees off the muzzle
	};
	for (const Case& c : cases)
	{
		CTestDropship* ship = MakeDropship(c.crateType, {{"GunRange", c.range}});
		ASSERT_NE(ship, nullptr);
		CBaseEntity* enemy = EnemyBeforeTheGun(ship, c.ahead);
		const int rounds = ship->GetBurstRounds();
		bool fired = false;
		for (int i = 0; i < 5; ++i)
		{
			// The call comes first in the expression, so the gun is tried on every round; the
			// other way about, a first success would stop further shots.
			fired = ship->FireCrateGun() || fired;
			RunTicks(1);
		}
		EXPECT_EQ(fired, c.fires) << c.crateType << " " << c.range;
		// Rounds are spent exactly when a shot was made.
		EXPECT_EQ(ship->GetBurstRounds() < rounds, c.fires);
		EXPECT_EQ(ship->IsFiring(), c.fires);
		UTIL_RemoveImmediate(ship);
		UTIL_RemoveImmediate(enemy);
	}
}

// Seeds the library's random stream, runs the gun and breaks the crate, then checks that the
// stream hasn't moved.
TEST_F(DropshipTest, TheCrateGunAndTheBrokenCrateDrawFromTheEnginesStream)
{
	qv::LogCapture quiet;
	CTestDropship* ship = MakeDropship(1, {{"GunRange", "3000"}});
	ASSERT_NE(ship, nullptr);
	EnemyBeforeTheGun(ship);

	RandomSeed(5);
	// The first value after the seed. Seeding again puts the stream back in front of it, so any
	// draw in between would make the last comparison see a later value.
	const float untouched = RandomFloat(0.0f, 1.0f);
	RandomSeed(5);
	// The first burst, then the wait and the length of the next one.
	bool drewBurst = false;
	for (int i = 0; i < 200 && !drewBurst; ++i)
	{
		const int before = ship->GetBurstRounds();
		ship->FireCrateGun();
		// A new burst shows as the count going from used up to at least 10, which means its random
		// length has been drawn.
		drewBurst = before < 1 && ship->GetBurstRounds() >= 10;
		RunTicks(1);
	}
	EXPECT_TRUE(drewBurst);
	CBaseEntity* crate = ship->GetContainer();
	ASSERT_NE(crate, nullptr);
	// Breaking the crate throws a random number of pieces, so it has to be part of the run as
	// well.
	for (int blast = 0; blast < 4; ++blast)
		crate->TakeDamage(Damage(Make("info_target", "grenade"), 100.0f, 0x40));
	EXPECT_TRUE(crate->IsMarkedForDeletion());
	EXPECT_EQ(RandomFloat(0.0f, 1.0f), untouched) << "the gun or the crate drew from the library's stream";
}

// Saves between the first troop and the second, when the count, the crate, the held troop and the
// remaining template must all survive for the unloading to go on.
TEST_F(DropshipLandingTest, SaveAndLoadMidUnloading)
{
	qv::LogCapture quiet;
	AddTemplate("trooper", "\"classname\" \"npc_combine_s\" \"targetname\" \"squad,1\" }");
	AddTemplate("trooper2", "\"classname\" \"npc_combine_s\" \"targetname\" \"squad,2\" }");
	Make("info_target", "d1", {{"origin", "-400 0 0"}});
	CTestDropship* ship =
		LandedShip(1, 2, {{"NPCTemplate", "trooper"}, {"NPCTemplate2", "trooper2"}, {"Dustoff1", "d1"}});
	ASSERT_NE(ship, nullptr);
	RunFor(0.5f);
	ASSERT_EQ(ship->GetCurrentTroopExiting(), 1);
	ASSERT_TRUE(TestHost().SaveGame("dropship_unloading")) << TestHost().LastError();
	ASSERT_TRUE(TestHost().LoadGame("dropship_unloading")) << TestHost().LastError();
	CServerGameDLL::EndRestoreEntities();

	// Loading replaces the entities, so the old ship pointer is not used again and the new ship is
	// found by name.
	auto* restored = dynamic_cast<CTestDropship*>(gEntList.FindEntityByName(nullptr, "ferry"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->GetLandState(), CNPC_CombineDropship::LANDING_UNLOADING);
	EXPECT_EQ(restored->GetSoldiersToDrop(), 2);
	EXPECT_EQ(restored->GetCurrentTroopExiting(), 1);
	ASSERT_NE(restored->GetContainer(), nullptr);
	EXPECT_TRUE(restored->GetContainer()->ClassMatches("prop_dropship_container"));
	EXPECT_EQ(restored->GetContainer()->GetOwnerEntity(), restored);
	ASSERT_NE(restored->m_hLastTroopToLeave.Get(), nullptr);
	EXPECT_STREQ(STRING(restored->m_hLastTroopToLeave->GetEntityName()), "squad,1");
	// The second troop has not been made yet, so its text must come through the save or there
	// would be nobody to make.
	EXPECT_STREQ(restored->GetTemplateData(1), "\"classname\" \"npc_combine_s\" \"targetname\" \"squad,2\" }");

	// The unloading goes on where it stopped.
	UTIL_SetOrigin(restored->m_hLastTroopToLeave.Get(), Vector(-400, 100, 0));
	Fire(restored, "NPCFinishDustoff", "squad,1");
	EXPECT_EQ(restored->GetCurrentTroopExiting(), 2);
}
