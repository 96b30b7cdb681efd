// The dynamic resupply choosing what a connected player lacks most.
#include "server/items/items_test_util.h"

#include <map>
#include <string>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/random.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/combat_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/items/item_crate.h"
#include "server/items/item_dynamic_resupply.h"
#include "shared/gameplay/ammodef.h"

namespace
{
QV_ENTITY_FACTORY(weapon_pistol, CTestWeapon);

class ResupplyTest : public ItemsTest
{
protected:
	void SetUp() override
	{
		// Starts each test with a player who needs nothing: full health, armour and ammunition.
		// Kits are fixed at 25 points and batteries at 15 so that the ratios can be worked out by
		// hand.
		ItemsTest::SetUp();
		Skill("sk_healthkit", "25");
		Skill("sk_battery", "15");
		player->SetHealth(player->GetMaxHealth());
		player->SetArmorValue(100);
		FillAmmo();
	}

	void FillAmmo()
	{
		const CAmmoDef* def = GetAmmoDef();
		// A type whose limit is zero or negative gets 0 rounds instead of a negative count.
		for (int i = 1; i < def->NumAmmoTypes(); ++i)
			player->SetAmmoCount(def->MaxCarry(i) > 0 ? def->MaxCarry(i) : 0, i);
	}

	void TearDown() override
	{
		// The variable outlives the fixture, and one test sets it to 0, which would leave later
		// tests without a pistol limit.
		Skill("sk_max_pistol", "150");
		ItemsTest::TearDown();
	}

	static void Skill(const char* name, const char* value)
	{
		ConVar* var = cvar->FindVar(name);
		ASSERT_NE(var, nullptr) << name;
		var->SetValueString(value);
	}

	// A weapon in the player's hands that fires that ammunition.
	void Carry(const char* className, const char* ammo)
	{
		// Swallows what giving the weapon may log, so it stays out of the test output.
		qv::LogCapture quiet;
		CBaseCombatWeapon* weapon = dynamic_cast<CBaseCombatWeapon*>(player->GiveNamedItem(className));
		ASSERT_NE(weapon, nullptr) << className;
		// Sets the ammunition directly, so a test class can stand for a weapon of that type. This
		// is what the search by ammunition type in the resupply has to match.
		weapon->m_iPrimaryAmmoType = GetAmmoDef()->Index(ammo);
	}

	CItem_DynamicResupply* Resupply(const ItemKeys& keys = {}, const Vector& origin = Vector(0, -200, 0))
	{
		return dynamic_cast<CItem_DynamicResupply*>(Spawn("item_dynamic_resupply", keys, origin));
	}

	// Evaluates for the player; answers the classes it made, in order.
	std::vector<CBaseEntity*> Evaluate(CItem_DynamicResupply* resupply)
	{
		// Finds the items by their owner, which the resupply sets to itself when it creates them.
		// The pointer is still good for comparing because the removed entity has not been cleaned
		// up by a tick yet.
		qv::LogCapture quiet;
		resupply->SpawnDynamicItem(player);
		EXPECT_TRUE(Removed(resupply));
		std::vector<CBaseEntity*> made;
		for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
			if (entity->GetOwnerEntity() == resupply)
				made.push_back(entity);
		return made;
	}

	static std::vector<std::string> ClassesOf(const std::vector<CBaseEntity*>& entities)
	{
		std::vector<std::string> names;
		for (CBaseEntity* entity : entities)
			names.push_back(entity->GetClassname());
		return names;
	}

	std::string EvaluateTraced(CItem_DynamicResupply* resupply)
	{
		ConVar* debug = cvar->FindVar("g_debug_dynamicresupplies");
		// Level 1 prints the evaluation without drawing lines. It goes back to 0 before returning,
		// or the following evaluations would print as well.
		debug->SetValueInt(1);
		qv::LogCapture log;
		resupply->SpawnDynamicItem(player);
		debug->SetValueInt(0);
		return log.Text();
	}
};

using NameList = std::vector<std::string>;

TEST_F(ResupplyTest, ThePlayersLargestShortfallOfEachTableIsSpawned)
{
	const struct
	{
		const char* what;
		int health;
		int armor;
		bool suit;
		ItemKeys keys;
		NameList made;
	} cases[] = {
		{"half health, some armour", 50, 20, true, {}, {"item_healthkit"}},
		{"no armour at all", 90, 0, true, {}, {"item_battery"}},
		{"a tie goes to the lower row",
		 0,
		 0,
		 true,
		 {{"DesiredHealth", "0.5"}, {"DesiredArmor", "0.5"}},
		 {"item_healthkit"}},
		{"no suit: armour counts as full", 100, 0, false, {}, {}},
		{"above its target", 95, 100, true, {{"DesiredHealth", "0.9"}}, {}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		player->SetHealth(c.health);
		player->SetArmorValue(c.armor);
		if (!c.suit)
			player->RemoveAllItems(true);
		else
			player->EquipSuit();
		// Refilled after RemoveAllItems, since the grenade row counts even without a weapon: with
		// no grenades it would fall below its target of 0.1 and add a weapon_frag to the result.
		FillAmmo();
		const std::vector<CBaseEntity*> made = Evaluate(Resupply(c.keys));
		EXPECT_EQ(ClassesOf(made), c.made);
		// Gone before the next case, which would count them as lying near.
		for (CBaseEntity* entity : made)
			UTIL_Remove(entity);
		RunTicks(1);
	}
}

TEST_F(ResupplyTest, AHealthAndAnAmmoItemStackTheSecondAboveTheFirst)
{
	// One shortfall in each table is needed for two items: health lacks 0.9, and SMG1 ammunition
	// lacks its whole target of 0.5.
	Carry("weapon_smg1", "SMG1");
	player->SetAmmoCount(0, GetAmmoDef()->Index("SMG1"));
	player->SetHealth(10);
	CItem_DynamicResupply* resupply = Resupply();
	const Vector origin = resupply->GetAbsOrigin();
	const std::vector<CBaseEntity*> made = Evaluate(resupply);
	ASSERT_EQ(ClassesOf(made), (NameList{"item_healthkit", "item_ammo_smg1"}));
	Vector kitMins, kitMaxs, boxMins, boxMaxs;
	made[0]->CollisionProp()->WorldSpaceAABB(&kitMins, &kitMaxs);
	made[1]->CollisionProp()->WorldSpaceAABB(&boxMins, &boxMaxs);
	EXPECT_GE(kitMins.z, origin.z - 0.01f) << "lifted out of the floor";
	EXPECT_NEAR(made[1]->GetAbsOrigin().z, kitMaxs.z + 6.0f, 0.01f);
	// The second item is shifted sideways by up to the stacking gap of 6 on each axis.
	EXPECT_LE(std::fabs(made[1]->GetAbsOrigin().x - origin.x), 6.0f);
	EXPECT_LE(std::fabs(made[1]->GetAbsOrigin().y - origin.y), 6.0f);
}

TEST_F(ResupplyTest, PickupsLyingNearbyCountAsAlreadyAvailable)
{
	// The resupply stands at y -200. The kits at y -300 are well inside the 1024 units, while
	// those at y 1000 are at least 1200 away. Only the near three count, so 25 + 3 * 25 makes
	// exactly 100 of 100; all six would give a ratio of 1.75.
	player->SetHealth(25);
	// Three kits (75 points) within reach fill him up; three more far off would not.
	for (int i = 0; i < 3; ++i)
		Spawn("item_healthkit", {}, Vector(40.0f * i, -300, 0));
	for (int i = 0; i < 3; ++i)
		Spawn("item_healthkit", {}, Vector(40.0f * i, 1000, 0));
	const std::string trace = EvaluateTraced(Resupply());
	EXPECT_NE(trace.find("   Found 3 'item_healthkit' in the PVS.\n"), std::string::npos) << trace;
	// One search a table, each reported under its own heading.
	EXPECT_NE(trace.find("Searching the PVS:\n   Found 3 'item_healthkit' in the PVS.\n   Found 0 'item_battery' in the "
						 "PVS.\nSearching the PVS:\n   Found 0 'item_ammo_pistol' in the PVS.\n"),
			  std::string::npos)
		<< trace;
	EXPECT_NE(trace.find("   item_healthkit Desired Ratio: 1.00, Current Ratio: 1.00 = Delta of 0.00\n"),
			  std::string::npos)
		<< trace;
}

TEST_F(ResupplyTest, LimitsOfNothingCountAsNothingNeeded)
{
	// A player without a maximum health, and a pistol whose carry limit is 0.
	Carry("weapon_pistol", "Pistol");
	// The pistol must be carried for this to test the limit, as a row without a weapon reads 1.00
	// anyway.
	Skill("sk_max_pistol", "0");
	player->SetMaxHealth(0);
	player->SetHealth(0);
	player->SetArmorValue(100);
	const std::string trace = EvaluateTraced(Resupply());
	EXPECT_NE(trace.find("   item_healthkit Desired Ratio: 1.00, Current Ratio: 1.00 = Delta of 0.00\n"),
			  std::string::npos)
		<< trace;
	EXPECT_NE(trace.find("   item_ammo_pistol Desired Ratio: 0.50, Current Ratio: 1.00 = Delta of 0.00\n"),
			  std::string::npos)
		<< trace;
	// The player gets his usual maximum back after the test has taken it away.
	player->SetMaxHealth(100);
}

TEST_F(ResupplyTest, AFullPlayerGetsNothingUnlessTheResupplyMustSpawn)
{
	// Flag 1 only follows a master, without the duty to spawn something.
	CItem_DynamicResupply* quiet = Resupply({{"spawnflags", "1"}});
	const std::string trace = EvaluateTraced(quiet);
	EXPECT_TRUE(Removed(quiet));
	EXPECT_EQ(trace.find("Player is full"), std::string::npos) << "only a resupply that must spawn says so: " << trace;

	// With only a pistol, the pistol row always wins.
	Carry("weapon_pistol", "Pistol");
	// Flags 5 combine following a master with always spawning. The pistol's 0.5 is then the whole
	// sum, so each draw between 0 and 0.5 lands on its row; repeating it would show a draw that
	// escapes.
	for (int run = 0; run < 20; ++run)
		EXPECT_EQ(ClassesOf(Evaluate(Resupply({{"spawnflags", "5"}}))), NameList{"item_ammo_pistol"});
}

TEST_F(ResupplyTest, AFullPlayerDrawsByTheRowWeightsOfWhatHeCarries)
{
	Carry("weapon_pistol", "Pistol");
	Carry("weapon_smg1", "SMG1");
	Carry("weapon_frag", "Grenade");
	Carry("test_weapon", "Buckshot"); // a weight of 0 never draws
	// A fixed seed makes the 300 draws the same on each run. The weights 0.5, 0.4 and 0.1 lead to
	// about 150, 120 and 30 draws, so the test compares only their order.
	enginerandom->SetSeed(86);
	std::map<std::string, int> drawn;
	for (int run = 0; run < 300; ++run)
	{
		const NameList made = ClassesOf(Evaluate(Resupply({{"spawnflags", "4"}})));
		ASSERT_EQ(made.size(), 1u);
		++drawn[made[0]];
	}
	// Three names and no fourth: buckshot is carried and has a target of 0.5, so its weight alone
	// keeps it out.
	EXPECT_EQ(drawn.size(), 3u);
	EXPECT_GT(drawn["item_ammo_pistol"], drawn["item_ammo_smg1"]);
	EXPECT_GT(drawn["item_ammo_smg1"], drawn["weapon_frag"]);
	EXPECT_GT(drawn["weapon_frag"], 0);
}

TEST_F(ResupplyTest, AResupplyTakesItsTargetsFromTheMaster)
{
	CItem_DynamicResupply* master =
		Resupply({{"spawnflags", "2"}, {"DesiredHealth", "0"}, {"DesiredArmor", "0"}}, Vector(500, 500, 0));
	// Activate is the step that enters the master in the shared handle; it has to come before the
	// follower evaluates.
	master->Activate();
	player->SetHealth(10);
	CItem_DynamicResupply* follower = Resupply();
	follower->Activate();
	EXPECT_EQ(ClassesOf(Evaluate(follower)), NameList{}) << "the master wants no health";
	// Without the flag the master's zero targets do not apply. The default health target of 1.0
	// against 0.1 leaves a need of 0.9.
	CItem_DynamicResupply* own = Resupply({{"spawnflags", "0"}});
	EXPECT_EQ(ClassesOf(Evaluate(own)), NameList{"item_healthkit"});
	master->SpawnDynamicItem(player);
	EXPECT_FALSE(Removed(master)) << "a master spawns nothing and stays";
}

TEST_F(ResupplyTest, AMissingMasterIsReportedOnlyInTheLevelsFirstSecond)
{
	const char* warning = "item_dynamic_resupply set to 'Use Master', but no item_dynamic_resupply master exists.\n";
	{
		qv::LogCapture log;
		Resupply()->Activate();
		// The clock may already be past the first second when this test starts, so the expected
		// answer depends on it.
		EXPECT_EQ(log.Warnings().find(warning) != std::string::npos, Now() < 1.0f);
	}
	// Moves the clock beyond the first second whatever it was at the start.
	RunFor(1.0f);
	qv::LogCapture log;
	Resupply()->Activate();
	EXPECT_EQ(log.Warnings().find(warning), std::string::npos);
}

TEST_F(ResupplyTest, ACrateOfResuppliesMakesOnlyTheFirstAlwaysSpawn)
{
	CBaseEntity* crate =
		Spawn("item_item_crate", {{"ItemClass", "item_dynamic_resupply"}, {"ItemCount", "3"}}, Vector(-200, 200, 0));
	ASSERT_NE(crate, nullptr);
	dynamic_cast<CItem_ItemCrate*>(crate)->Break(player, CTakeDamageInfo(player, player, 100.0f, 0x80));
	// Collected before any tick runs, while the three resupplies are still waiting for their first
	// think.
	std::vector<CItem_DynamicResupply*> made;
	for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "item_dynamic_resupply"); entity;
		 entity = gEntList.FindEntityByClassname(entity, "item_dynamic_resupply"))
		made.push_back(dynamic_cast<CItem_DynamicResupply*>(entity));
	ASSERT_EQ(made.size(), 3u);
	int always = 0;
	for (CItem_DynamicResupply* resupply : made)
	{
		always += (resupply->m_spawnflags & CItem_DynamicResupply::SF_DYNAMICRESUPPLY_ALWAYS_SPAWN) ? 1 : 0;
		// Shows that the crate has replaced the random delay of 0.2 to 0.4 seconds from Spawn.
		EXPECT_LE(resupply->GetNextThink(), Now()) << "it looks at once";
	}
	EXPECT_EQ(always, 1);
	// The full player gets one pick from the first and nothing from the others.
	RunTicks(2);
	// All three have evaluated and removed themselves. The player carries no weapon, so no row has
	// a weight and the one that must spawn falls back on pistol ammunition.
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "item_dynamic_resupply"), nullptr);
	EXPECT_NE(gEntList.FindEntityByClassname(nullptr, "item_ammo_pistol"), nullptr);
}
} // namespace
