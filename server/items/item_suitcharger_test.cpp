// The two suit chargers drawn on with a held use, on the host's clock: the
// store's outputs, the citadel charger's bigger steps, the refusals and refills.
#include "server/items/items_test_util.h"

#include <string>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/testing/qv_testing.h"
#include "server/items/item_suitcharger.h"

namespace
{
// Fixture that spawns either charger with its outputs wired to a listener, and reads the store
// back whichever class it is.
class SuitChargerTest : public ItemsTest
{
protected:
	void SetUp() override
	{
		ItemsTest::SetUp();
		// These must be set before a charger spawns, since Spawn copies the store size into
		// m_iJuice once.
		SetVar("sk_suitcharger", "30");
		SetVar("sk_suitcharger_citadel", "200");
		SetVar("sk_suitcharger_citadel_maxarmor", "150");
		player->SetArmorValue(0);
		Heard().clear();
	}

	static void SetVar(const char* name, const char* value)
	{
		ConVar* var = cvar->FindVar(name);
		// A failed ASSERT leaves only this helper; the calling test carries on with the variable
		// unchanged.
		ASSERT_NE(var, nullptr) << name;
		var->SetValueString(value);
	}

	// The words half, empty and full are what the probe passes on to Heard(), and Count compares
	// against them.
	CBaseEntity* Charger(const char* className, const char* spawnFlags = "0")
	{
		qv::LogCapture quiet; // the brush charger has no brush here
		return Spawn(className,
					 {{"spawnflags", spawnFlags},
					  {"OnHalfEmpty", "probe,Hear,half,0,-1"},
					  {"OnEmpty", "probe,Hear,empty,0,-1"},
					  {"OnFull", "probe,Hear,full,0,-1"}},
					 Vector(300, 0, 0));
	}

	void Hold(CBaseEntity* charger, float seconds)
	{
		// Adding 0.5 rounds to the nearest tick: with an interval of 0.015 s, 0.1 s is 6.67 ticks
		// and becomes 7.
		const int ticks = static_cast<int>(seconds / g_engineGlobals->interval_per_tick + 0.5f);
		for (int i = 0; i < ticks; ++i)
		{
			// Use comes before the tick, so the first call happens at the current time and a hold
			// of 0.1 s makes one charge step.
			charger->Use(player, player, USEMODE_SET, 0.0f);
			RunTicks(1);
		}
	}

	// The caller must pass one of the two charger classes, since the result of the second cast is
	// used directly.
	static int Juice(CBaseEntity* charger)
	{
		if (auto* brush = dynamic_cast<CRecharge*>(charger))
			return brush->m_iJuice;
		return dynamic_cast<CNewRecharge*>(charger)->m_iJuice;
	}
	int Count(const char* value) { return static_cast<int>(std::count(Heard().begin(), Heard().end(), value)); }
};
} // namespace

TEST_F(SuitChargerTest, DrainingAStoreOf30FiresHalfEmptyAt15AndEmptyAt0OnceEach)
{
	for (const char* className : {"func_recharge", "item_suitcharger"})
	{
		SCOPED_TRACE(className);
		// Both passes share one player and one record, so each has to start from no armour and
		// nothing heard.
		Heard().clear();
		player->SetArmorValue(0);
		CBaseEntity* charger = Charger(className);
		ASSERT_NE(charger, nullptr);
		ASSERT_EQ(Juice(charger), 30);
		bool halfAt15 = false;
		// Thirty steps should drain the store; the limit of 60 ends the loop if the juice stops
		// falling.
		for (int step = 0; step < 60 && Juice(charger) > 0; ++step)
		{
			const size_t before = Heard().size();
			Hold(charger, 0.1f);
			// The output has to arrive in the same hold that brings the store to 15, which ties it
			// to that value and not just to the drain as a whole.
			if (Heard().size() > before && Heard().back() == "half")
				halfAt15 = Juice(charger) == 15;
		}
		EXPECT_EQ(Juice(charger), 0);
		EXPECT_EQ(player->ArmorValue(), 30);
		EXPECT_EQ(Count("half"), 1);
		EXPECT_TRUE(halfAt15);
		EXPECT_EQ(Count("empty"), 1);
		EXPECT_EQ(Count("full"), 0);
		// Use does not call UpdateJuice once the store is at 0, so another second of holding has
		// nothing to report.
		Hold(charger, 1.0f);
		EXPECT_EQ(Count("empty"), 1) << "once, however long he holds on";

		// The single-player rules never refill it; the input does, and it says so.
		RunFor(2.0f);
		EXPECT_EQ(Juice(charger), 0);
		charger->AcceptInput("Recharge", player, player, variant_t(), 0);
		EXPECT_EQ(Juice(charger), 30);
		RunTicks(1);
		EXPECT_EQ(Count("full"), std::string(className) == "func_recharge" ? 1 : 0)
			<< "only the brush charger refills through the juice update";
		// The next class spawns at the same place, so this charger is removed and given a tick to
		// go.
		UTIL_Remove(charger);
		RunTicks(1);
	}
}

// Deny sounds again once 0.62 s have passed. A hold of 1.3 s leaves room for three; a fourth would
// be due at 1.86 s.
TEST_F(SuitChargerTest, WithoutTheSuitOnlyTheDenySoundAtMostEvery062Seconds)
{
	player->m_Local.m_bWearingSuit = false;
	CBaseEntity* charger = Charger("item_suitcharger");
	Sounds().clear();
	Hold(charger, 1.3f);
	EXPECT_EQ(Juice(charger), 30);
	EXPECT_EQ(player->ArmorValue(), 0);
	EXPECT_EQ(Played("SuitRecharge.Start"), 0);
	EXPECT_EQ(Played("SuitRecharge.Deny"), 3) << "at 0, 0.62 and 1.24 s";
}

TEST_F(SuitChargerTest, TheCitadelChargerGivesTenArmourAStepUpToItsCeilingAndHealth)
{
	// 8192 is 0x2000, the citadel flag.
	CBaseEntity* charger = Charger("func_recharge", "8192");
	ASSERT_EQ(Juice(charger), 200);
	player->SetHealth(50);
	Hold(charger, 0.1f);
	EXPECT_EQ(player->ArmorValue(), 10);
	EXPECT_EQ(player->GetHealth(), 55);
	EXPECT_EQ(Juice(charger), 190);
	EXPECT_EQ(dynamic_cast<CRecharge*>(charger)->m_hActivator.Get(), player) << "the charging player is kept";
	player->SetArmorValue(145);
	player->SetHealth(player->GetMaxHealth());
	// The first step takes 10 juice for the last 5 points of armour, 190 to 180. The later steps
	// find the suit full and spend nothing.
	Hold(charger, 0.3f);
	EXPECT_EQ(player->ArmorValue(), 150) << "capped by sk_suitcharger_citadel_maxarmor";
	EXPECT_EQ(player->GetHealth(), player->GetMaxHealth());
	EXPECT_EQ(Juice(charger), 180) << "nothing spent on a full suit";
}

TEST_F(SuitChargerTest, TheSmallModelChargerHolds25AndAZeroStoreIsNeverDividedBy)
{
	// 16384 is 0x4000, the flag for the small fixed store.
	CNewRecharge* small = dynamic_cast<CNewRecharge*>(Charger("item_suitcharger", "16384"));
	ASSERT_NE(small, nullptr);
	EXPECT_EQ(small->m_iJuice, 25) << "whatever the variables say";
	EXPECT_FLOAT_EQ(small->MaxJuice(), 25.0f);

	// Changed before the second charger spawns, so that one starts with an empty store and a
	// maximum of 0.
	SetVar("sk_suitcharger", "0");
	CNewRecharge* none = dynamic_cast<CNewRecharge*>(Spawn(
		"item_suitcharger", {{"OutRemainingCharge", "probe,Hear,,0,-1"}}, Vector(0, 300, 0)));
	ASSERT_NE(none, nullptr);
	EXPECT_EQ(none->m_iJuice, 0);
	EXPECT_FLOAT_EQ(none->GetCycle(), 1.0f) << "drained, not a division by zero";
	none->StudioFrameAdvance();
	EXPECT_FLOAT_EQ(none->GetCycle(), 1.0f);
	// The store is empty from the start, so the first use goes straight to the empty branch and
	// sets the state to 1.
	Hold(none, 0.2f);
	EXPECT_EQ(player->ArmorValue(), 0);
	EXPECT_EQ(none->m_nState, 1);
}

TEST_F(SuitChargerTest, AFullSuitMakesTheModelChargerWaitForANewPress)
{
	CNewRecharge* charger = dynamic_cast<CNewRecharge*>(Charger("item_suitcharger"));
	player->SetArmorValue(100);
	// Set by hand, so that the check below can see the charger clear it.
	player->m_afButtonPressed = BUTTON_USE;
	Sounds().clear();
	charger->Use(player, player, USEMODE_SET, 0.0f);
	EXPECT_EQ(player->m_afButtonPressed & BUTTON_USE, 0);
	// 48 covers both use bits, 32 and 16; a result of 16 shows that continuous use is off as well
	// as single-press use on.
	EXPECT_EQ(charger->ObjectCaps() & 48, 16) << "single-press use while it refuses";
	EXPECT_EQ(Played("SuitRecharge.Deny"), 1);
	EXPECT_EQ(charger->m_iJuice, 30);
}

// The citadel model charger gives its 5 health before it asks whether the suit and the health are full:
// a player it tops up to full health, his armour at the ceiling, is refused on that same use.
TEST_F(SuitChargerTest, TheCitadelModelChargerHealsFirstAndThenRefusesAFullPlayer)
{
	CNewRecharge* charger = dynamic_cast<CNewRecharge*>(Charger("item_suitcharger", "8192"));
	ASSERT_NE(charger, nullptr);
	player->SetArmorValue(150);
	// Three short of full, so the 5 points fill him up. Were fullness tested before the healing,
	// he would count as not full, and the charger would start up instead of refusing.
	player->SetHealth(player->GetMaxHealth() - 3);
	player->m_afButtonPressed = BUTTON_USE;
	Sounds().clear();
	charger->Use(player, player, USEMODE_SET, 0.0f);
	EXPECT_EQ(player->GetHealth(), player->GetMaxHealth());
	EXPECT_EQ(player->m_afButtonPressed & BUTTON_USE, 0);
	EXPECT_EQ(charger->ObjectCaps() & 48, 16);
	EXPECT_EQ(Played("SuitRecharge.Deny"), 1);
	EXPECT_EQ(Played("SuitRecharge.Start"), 0) << "no charging step";
	EXPECT_EQ(charger->m_iOn, 0);
	EXPECT_EQ(charger->m_iJuice, 200);
}
