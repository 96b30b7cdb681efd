// Health kits and vials touched by a connected player, and the two wall
// chargers drawn on with a held use, on the host's clock.
#include "server/items/items_test_util.h"

#include <cmath>
#include <string>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/combat_test_util.h"
#include "server/items/items_health.h"
#include "shared/entry/usercmd.h"

namespace
{
// Gives both chargers one set of helpers, so most cases can run the same steps on each class and
// expect the same numbers.
class HealthItemsTest : public ItemsTest
{
protected:
	void SetUp() override
	{
		ItemsTest::SetUp();
		// The settings default to 0, so they are fixed here after the base set-up; the amounts
		// expected below, such as a store of 20, come from these three lines.
		SetSkill("sk_healthkit", "25");
		SetSkill("sk_healthvial", "10");
		SetSkill("sk_healthcharger", "20");
	}

	static void SetSkill(const char* name, const char* value)
	{
		ConVar* var = cvar->FindVar(name);
		// A failed assertion leaves only this helper, not the test that called it.
		ASSERT_NE(var, nullptr) << name;
		var->SetValueString(value);
	}

	// A charger of either kind, reporting to the probe.
	CBaseEntity* Charger(const char* className)
	{
		// The brush charger has no brush here.
		qv::LogCapture quiet;
		// The first output sends the word "use". The second has no parameter of its own, so the
		// probe hears the number the charger sent.
		return Spawn(className, {{"OnPlayerUse", "probe,Hear,use,0,-1"}, {"OutRemainingHealth", "probe,Hear,,0,-1"}},
					 Vector(300, 0, 0));
	}

	// Use held down for that long: the player's use reaches the charger every tick.
	void Hold(CBaseEntity* charger, float seconds)
	{
		// Rounded to the nearest tick: with a tick of 0.015 s, 0.1 s is 6.67 ticks and becomes 7.
		const int ticks = static_cast<int>(seconds / g_engineGlobals->interval_per_tick + 0.5f);
		for (int i = 0; i < ticks; ++i)
		{
			// Use comes before the tick, so each one postpones Off before the charger's thinks can
			// run.
			charger->Use(player, player, USEMODE_SET, 0.0f);
			RunTicks(1);
		}
	}

	// The two classes share no base that holds the store, hence the two casts. The second is not
	// checked, so pass nothing but a charger.
	int Juice(CBaseEntity* charger)
	{
		if (CWallHealth* brush = dynamic_cast<CWallHealth*>(charger))
			return brush->m_iJuice;
		return dynamic_cast<CNewWallHealth*>(charger)->m_iJuice;
	}
};

TEST_F(HealthItemsTest, KitsAndVialsHealByTheirSkillAmountAndStayForAHealthyPlayer)
{
	const struct
	{
		const char* className;
		int amount;
		const char* sound;
	} cases[] = {{"item_healthkit", 25, "HealthKit.Touch"}, {"item_healthvial", 10, "HealthVial.Touch"}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.className);
		Sounds().clear();
		Clients().Messages().clear();
		// Low enough for the whole amount to fit: 50 becomes 75 with the kit and 60 with the vial.
		player->SetHealth(50);
		CItem* item = dynamic_cast<CItem*>(Spawn(c.className));
		ASSERT_NE(item, nullptr);
		item->Touch(player);
		EXPECT_EQ(player->GetHealth(), 50 + c.amount);
		EXPECT_TRUE(Removed(item));
		EXPECT_EQ(Played(c.sound), 1);
		RunTicks(1);
		const std::vector<HostUserMessage> pickups = Sent("ItemPickup");
		ASSERT_EQ(pickups.size(), 1u);
		EXPECT_TRUE(pickups[0].reliable);
		// The message goes to the toucher alone, client 1, and holds the class name with its
		// closing zero.
		EXPECT_EQ(pickups[0].recipients, std::vector<int>{1});
		EXPECT_EQ(std::string(pickups[0].bytes.begin(), pickups[0].bytes.end()), std::string(c.className) + '\0');

		player->SetHealth(player->GetMaxHealth());
		CItem* spare = dynamic_cast<CItem*>(Spawn(c.className));
		spare->Touch(player);
		EXPECT_FALSE(Removed(spare)) << "a healthy player leaves it";
		// The count stays at one from the first item: a refused touch makes no sound.
		EXPECT_EQ(Played(c.sound), 1);
		UTIL_Remove(spare);
	}
}

TEST_F(HealthItemsTest, AChargerStartsLoopsPausesAndRunsDryOnTheClock)
{
	for (const char* className : {"func_healthcharger", "item_healthcharger"})
	{
		SCOPED_TRACE(className);
		Sounds().clear();
		Heard().clear();
		// With 10 health and a store of 20 he ends at 30, below his maximum, so it is the store
		// that runs out first.
		player->SetHealth(10);
		CBaseEntity* charger = Charger(className);
		ASSERT_NE(charger, nullptr);
		ASSERT_EQ(Juice(charger), 20);

		// The start sound, then the loop 0.56 s later; a point every 0.1 s.
		Hold(charger, 0.5f);
		EXPECT_EQ(Played("WallHealth.Start"), 1);
		EXPECT_EQ(Played("WallHealth.LoopingContinueCharge"), 0);
		Hold(charger, 0.2f);
		EXPECT_EQ(Played("WallHealth.LoopingContinueCharge"), 1);
		EXPECT_EQ(player->GetHealth(), 10 + (20 - Juice(charger)));
		// About 0.7 s at a point every 0.1 s gives some 7 points, or 17 health; one either way
		// allows for steps falling on whole ticks.
		EXPECT_GE(player->GetHealth(), 16);
		EXPECT_LE(player->GetHealth(), 18);

		// A pause shorter than 0.25 s keeps it going; a longer one stops the loop.
		RunFor(0.15f);
		Hold(charger, 0.1f);
		EXPECT_EQ(Played("WallHealth.Start"), 1);
		// Past the 0.25 s limit Off runs and m_iOn returns to 0, so the next hold counts as a new
		// start and fires OnPlayerUse a second time.
		RunFor(0.4f);
		EXPECT_EQ(Played("stop "), 1) << "the loop stopped";
		Hold(charger, 0.1f);
		EXPECT_EQ(Played("WallHealth.Start"), 2);

		// Dry: the last value out is 0, with the last point.
		Hold(charger, 3.0f);
		EXPECT_EQ(Juice(charger), 0);
		EXPECT_EQ(player->GetHealth(), 30);
		ASSERT_FALSE(Heard().empty());
		EXPECT_EQ(Heard().back(), "0");
		EXPECT_EQ(std::count(Heard().begin(), Heard().end(), "use"), 2);
		// Uses on the empty store return before the output, so the zero is heard only once.
		EXPECT_EQ(std::count(Heard().begin(), Heard().end(), "0"), 1);

		// Single-player rules never recharge it; the deny repeats at most every 0.62 s.
		RunFor(1.0f);
		Sounds().clear();
		Hold(charger, 1.0f);
		EXPECT_EQ(Played("WallHealth.Deny"), 2);
		RunFor(70.0f);
		EXPECT_EQ(Juice(charger), 0);
		EXPECT_EQ(Played("WallHealth.Recharge"), 0);
		EXPECT_EQ(player->GetHealth(), 30);
		UTIL_Remove(charger);
	}
}

TEST_F(HealthItemsTest, AHealthyPlayerIsDeniedOnEachPressOnlyByTheModelCharger)
{
	const struct
	{
		const char* className;
		int denies;
	} cases[] = {{"func_healthcharger", 0}, {"item_healthcharger", 2}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.className);
		Sounds().clear();
		player->SetHealth(player->GetMaxHealth());
		CBaseEntity* charger = Charger(c.className);
		for (int press = 0; press < 2; ++press)
		{
			// Sets the press by hand, since the charger clears it each time; without this the
			// second round would not be a new press.
			player->m_afButtonPressed = BUTTON_USE;
			charger->Use(player, player, USEMODE_SET, 0.0f);
			EXPECT_EQ(player->m_afButtonPressed & BUTTON_USE, 0) << "he must press again";
			// At full health only the single-press mode may remain, so holding the key doesn't go
			// on calling the charger.
			EXPECT_EQ(charger->ObjectCaps() & (CAPS_IMPULSE_USE | CAPS_CONTINUOUS_USE), CAPS_IMPULSE_USE);
			RunTicks(1);
		}
		EXPECT_EQ(Played("WallHealth.Deny"), c.denies);
		EXPECT_EQ(Juice(charger), 20);
		UTIL_Remove(charger);
	}
}

// The two kinds share their use routine but not their bodies, so move type and solidity are
// checked for each class.
TEST_F(HealthItemsTest, TheBrushChargerIsAPusherAndTheModelChargerAStaticBody)
{
	const struct
	{
		const char* className;
		int moveType;
		int solid;
	} cases[] = {{"func_healthcharger", MOVETYPE_PUSH, SHAPE_BSP}, {"item_healthcharger", MOVETYPE_NONE, SHAPE_VPHYSICS}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.className);
		CBaseEntity* charger = Charger(c.className);
		ASSERT_NE(charger, nullptr);
		EXPECT_EQ(charger->GetMoveType(), c.moveType);
		EXPECT_EQ(charger->GetSolid(), c.solid);
		UTIL_Remove(charger);
	}
}

TEST_F(HealthItemsTest, AChargerWithoutAStoreOnlyDenies)
{
	// Has to come before the spawn, because that is when a charger reads its store.
	SetSkill("sk_healthcharger", "0");
	for (const char* className : {"func_healthcharger", "item_healthcharger"})
	{
		SCOPED_TRACE(className);
		Sounds().clear();
		Heard().clear();
		player->SetHealth(40);
		CBaseEntity* charger = Charger(className);
		if (CNewWallHealth* model = dynamic_cast<CNewWallHealth*>(charger))
		{
			EXPECT_EQ(model->GetCycle(), 1.0f) << "drained, not a division by zero";
		}
		// Shorter than the 0.62 s between denies, so exactly one is heard.
		Hold(charger, 0.5f);
		EXPECT_EQ(player->GetHealth(), 40);
		EXPECT_EQ(Played("WallHealth.Deny"), 1);
		EXPECT_EQ(Played("WallHealth.Start"), 0);
		// An empty store is refused before either output can fire.
		EXPECT_TRUE(Heard().empty());
		if (CNewWallHealth* model = dynamic_cast<CNewWallHealth*>(charger))
		{
			// The click sequence is set on each use, and Off must still leave the cycle at the
			// drained end.
			EXPECT_EQ(model->GetCycle(), 1.0f);
			EXPECT_TRUE(std::isfinite(model->m_flJuice));
		}
		UTIL_Remove(charger);
	}
}

TEST_F(HealthItemsTest, ACharacterFindsAHealthItemInItsBoxOnly)
{
	CTestCharacter* medic = CreateTestCharacter(0, Vector(-300, 0, 0));
	// Only 40 units away and well inside the reach, so it can be passed over only for its kind.
	CBaseEntity* battery = Spawn("item_battery", {}, Vector(-260, 0, 8));
	ASSERT_NE(battery, nullptr);
	const Vector reach(120, 120, 120);
	EXPECT_EQ(medic->FindHealthItem(medic->GetAbsOrigin(), reach), nullptr) << "a battery is no health item";
	CBaseEntity* vial = Spawn("item_healthvial", {}, Vector(-240, 40, 8));
	EXPECT_EQ(medic->FindHealthItem(medic->GetAbsOrigin(), reach), vial);
	// The vial lies 60 units along one axis and 40 along the other: inside a reach of 120, outside
	// one of 30.
	EXPECT_EQ(medic->FindHealthItem(medic->GetAbsOrigin(), Vector(30, 30, 30)), nullptr) << "out of the box";
}
} // namespace
