// Ammunition boxes, the battery and the ammo crate, touched and used by a
// connected player.
#include "server/items/items_test_util.h"

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/host/host_savefile.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/combat_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/items/items_ammo.h"
#include "server/items/items_health.h"
#include "server/world/item.h"
#include "shared/gameplay/ammodef.h"

namespace
{
// The crate's weapon, and the one weapon whose hit opens a crate.
QV_ENTITY_FACTORY(weapon_frag, CTestWeapon);
QV_ENTITY_FACTORY(weapon_crowbar, CTestWeapon);

// Fixture for crates and ammo boxes: counts are read and set by ammunition name, so a case never
// depends on a type's index in the table.
class AmmoItemsTest : public ItemsTest
{
protected:
	int Ammo(const char* name) { return player->GetAmmoCount(name); }
	void SetAmmo(const char* name, int count) { player->SetAmmoCount(count, GetAmmoDef()->Index(name)); }
	int MaxCarry(const char* name) { return GetAmmoDef()->MaxCarry(GetAmmoDef()->Index(name)); }

	// Spawns a crate through its AmmoType key, as a map would, so the kind passes through the
	// crate's own key handling and checks. Answers null if the spawn or the cast fails. The text
	// lives in a local because the key list only points at its characters.
	CItem_AmmoCrate* Crate(int kind, const Vector& origin = Vector(200, 0, 0))
	{
		const std::string text = std::to_string(kind);
		return dynamic_cast<CItem_AmmoCrate*>(Spawn("item_ammo_crate", {{"AmmoType", text.c_str()}}, origin));
	}

	// Compares sequence numbers, so it tells which animation is set, not how far it has run.
	bool IsPlaying(CItem_AmmoCrate* crate, const char* sequence)
	{
		return crate->GetSequence() == crate->LookupSequence(sequence);
	}
};

// Touches every box class with an empty and with a full player, at two skill levels. Classes come
// in pairs where two names stand for the same box, and both names must give the same amount.
TEST_F(AmmoItemsTest, EveryBoxGivesItsTypeScaledAndStaysForAFullPlayer)
{
	const struct
	{
		const char* className;
		const char* ammo;
		int amount;
	} cases[] = {
		{"item_box_srounds", "Pistol", 20},
		{"item_ammo_pistol", "Pistol", 20},
		{"item_large_box_srounds", "Pistol", 100},
		{"item_ammo_pistol_large", "Pistol", 100},
		{"item_box_mrounds", "SMG1", 45},
		{"item_ammo_smg1", "SMG1", 45},
		{"item_large_box_mrounds", "SMG1", 225},
		{"item_ammo_smg1_large", "SMG1", 225},
		{"item_box_lrounds", "AR2", 20},
		{"item_ammo_ar2", "AR2", 20},
		{"item_large_box_lrounds", "AR2", 100},
		{"item_ammo_ar2_large", "AR2", 100},
		{"item_ammo_357", "357", 6},
		{"item_ammo_357_large", "357", 20},
		{"item_ammo_crossbow", "XBowBolt", 6},
		{"item_ml_grenade", "RPG_Round", 1},
		{"item_rpg_round", "RPG_Round", 1},
		{"item_ar2_grenade", "SMG1_Grenade", 1},
		{"item_ammo_smg1_grenade", "SMG1_Grenade", 1},
		{"item_box_sniper_rounds", "SniperRound", 10},
		{"item_box_buckshot", "Buckshot", 20},
		{"item_ammo_ar2_altfire", "AR2AltFire", 1},
	};
	// Hard skill scales every amount to 0.6, never below one round.
	const int skills[] = {SKILL_MEDIUM, SKILL_HARD};
	for (int skill : skills)
	{
		g_gameRules->SetSkillLevel(skill);
		// The scale is read once, for pistol rounds, and applied to every row, so this holds only
		// while the rules scale all these types alike.
		const float scale = g_gameRules->GetAmmoQuantityScale(GetAmmoDef()->Index("Pistol"));
		for (const auto& c : cases)
		{
			SCOPED_TRACE(std::string(c.className) + " at skill " + std::to_string(skill));
			// Starting from none makes the count after the touch equal to what the box gave.
			SetAmmo(c.ammo, 0);
			CItem* item = dynamic_cast<CItem*>(Spawn(c.className));
			ASSERT_NE(item, nullptr);
			item->Touch(player);
			// Truncated, then raised to one, then capped by what he can carry. At a scale of 0.6,
			// 45 rounds give 27, 6 give 3 (3.6 cut down), and a single grenade gives 1 rather than
			// 0.
			const int expected = std::min(std::max(1, static_cast<int>(c.amount * scale)), MaxCarry(c.ammo));
			EXPECT_EQ(Ammo(c.ammo), expected);
			EXPECT_TRUE(Removed(item));

			// Full: the box stays and tells nobody.
			CItem* another = dynamic_cast<CItem*>(Spawn(c.className));
			SetAmmo(c.ammo, MaxCarry(c.ammo));
			another->Touch(player);
			EXPECT_FALSE(Removed(another)) << "a taken item is removed before anything is told";
			// Nobody took this one, so it has to be removed by hand before the next row spawns its
			// own.
			UTIL_Remove(another);
		}
	}
}

TEST_F(AmmoItemsTest, AnUnknownAmmoTypeIsReportedAndTheItemStays)
{
	// The flares name a type the game's ammunition table does not hold.
	for (const char* className : {"item_flare_round", "item_box_flare_rounds"})
	{
		// A fresh capture for each class, so the second class must report its own error and can't
		// pass on the first one's.
		qv::LogCapture log;
		CItem* item = dynamic_cast<CItem*>(Spawn(className));
		ASSERT_NE(item, nullptr);
		item->Touch(player);
		EXPECT_TRUE(log.Contains("ERROR: Attempting to give unknown ammo type (FlareRound)\n")) << log.Text();
		EXPECT_FALSE(Removed(item));
	}
	// The helper called directly, without an item: it answers 0, which is what leaves a box lying
	// when nothing was taken.
	EXPECT_EQ(GiveScaledAmmo(player, 5.0f, "NoSuchRounds"), 0);
}

TEST_F(AmmoItemsTest, OnlyASuitedGamePlayerTakesABattery)
{
	ConVar* battery = cvar->FindVar("sk_battery");
	ASSERT_NE(battery, nullptr);
	// Fixes the battery's worth at 15, so the armour below must go from 10 to 25 whatever the
	// skill settings hold.
	battery->SetValueString("15");
	player->SetArmorValue(10);
	CItem* item = dynamic_cast<CItem*>(Spawn("item_battery"));
	ASSERT_NE(item, nullptr);
	item->Touch(player);
	EXPECT_EQ(player->ArmorValue(), 25);
	EXPECT_TRUE(Removed(item));
	EXPECT_EQ(Played("ItemBattery.Touch"), 1);
	EXPECT_EQ(Sent("ItemPickup").size(), 1u);

	CItem* second = dynamic_cast<CItem*>(Spawn("item_battery"));
	player->SetArmorValue(100);
	second->Touch(player);
	EXPECT_FALSE(Removed(second)) << "full armour";
}

// Follows one crate through open, refill, close and idle. Uses fall at 0, 1 and 2 s; the lid is
// still open at 3.3 s and closing at 3.7 s. Had the later uses not pushed the close back, it would
// have begun well before 3.3 s.
TEST_F(AmmoItemsTest, ACrateStaysOpenUntilAMomentAfterTheLastUseAndServesTheOpener)
{
	CItem_AmmoCrate* crate = Crate(1);
	ASSERT_NE(crate, nullptr);
	// The output's parts are target, input, parameter, delay and number of firings; -1 keeps it
	// firing without limit, which the count of three below relies on.
	crate->KeyValue("OnUsed", "probe,Hear,used,0,-1");
	ASSERT_TRUE(IsPlaying(crate, "Idle"));
	EXPECT_EQ(crate->GetBodygroup(1), 1) << "contents shown";
	SetAmmo("SMG1", 0);

	crate->Use(player, player, USEMODE_TOGGLE, 0.0f);
	EXPECT_TRUE(IsPlaying(crate, "Open"));
	EXPECT_EQ(Played("AmmoCrate.Open"), 1);
	// The ammunition comes from an event in the opening animation and not from the use itself, so
	// the clock has to run before the count is read.
	RunFor(1.0f);
	EXPECT_EQ(Ammo("SMG1"), MaxCarry("SMG1")) << "the pickup event serves the opener, unscaled";
	EXPECT_EQ(crate->GetBodygroup(1), 0) << "emptied until it has closed";

	// Uses while open only push the close back.
	crate->Use(player, player, USEMODE_TOGGLE, 0.0f);
	RunFor(1.0f);
	crate->Use(player, player, USEMODE_TOGGLE, 0.0f);
	RunFor(1.3f);
	EXPECT_TRUE(IsPlaying(crate, "Open")) << "1.3 s after the last use";
	// Still one: a use on an open crate must not restart the animation or its sound.
	EXPECT_EQ(Played("AmmoCrate.Open"), 1);
	RunFor(0.4f);
	EXPECT_TRUE(IsPlaying(crate, "Close"));
	// Long enough for the closing animation to end, after which the crate returns to idle and
	// shows its contents again.
	RunFor(1.5f);
	EXPECT_TRUE(IsPlaying(crate, "Idle"));
	EXPECT_EQ(Played("AmmoCrate.Close"), 1);
	EXPECT_EQ(crate->GetBodygroup(1), 1);
	// Counted before the fourth use below; the two uses made while the lid was up are included.
	EXPECT_EQ(Heard().size(), 3u) << "every use fires";

	// It never runs out.
	SetAmmo("SMG1", 0);
	crate->Use(player, player, USEMODE_TOGGLE, 0.0f);
	RunFor(1.0f);
	EXPECT_EQ(Ammo("SMG1"), MaxCarry("SMG1"));
}

// A crate that can't open must leave its state alone, yet still fire its output for the map.
TEST_F(AmmoItemsTest, ABlockedLidStaysShutButTheUseIsReported)
{
	CItem_AmmoCrate* crate = Crate(1);
	crate->KeyValue("OnUsed", "probe,Hear,used,0,-1");
	// A second crate stands on the first's lid.
	CItem_AmmoCrate* load = Crate(1, crate->GetAbsOrigin() + Vector(0, 0, 33));
	ASSERT_NE(load, nullptr);
	// Kept to show that a refused use doesn't even move the closing time.
	const float closeTime = crate->m_flCloseTime;
	crate->Use(player, player, USEMODE_TOGGLE, 0.0f);
	EXPECT_TRUE(IsPlaying(crate, "Idle"));
	EXPECT_EQ(crate->m_flCloseTime, closeTime);
	EXPECT_EQ(Played("AmmoCrate.Open"), 0);
	// Lets a little time pass so that the output can reach the probe before it is counted.
	RunFor(0.1f);
	EXPECT_EQ(Heard().size(), 1u);
}

TEST_F(AmmoItemsTest, TheGrenadeCrateHandsAGrenadeOnlyToAPlayerWithoutOne)
{
	// The test weapons have neither a script nor a model.
	qv::LogCapture quiet;
	CItem_AmmoCrate* crate = Crate(5);
	ASSERT_NE(crate, nullptr);
	// Two short of full, so the refill to the maximum shows that ammunition was given as well as
	// the weapon.
	SetAmmo("Grenade", MaxCarry("Grenade") - 2);
	// The weapon is handed over only to a player who lacks it, so this must hold before the first
	// use.
	ASSERT_EQ(player->Weapon_OwnsThisType("weapon_frag"), nullptr);
	crate->Use(player, player, USEMODE_TOGGLE, 0.0f);
	RunFor(1.0f);
	CBaseCombatWeapon* frag = player->Weapon_OwnsThisType("weapon_frag");
	EXPECT_NE(frag, nullptr);
	EXPECT_EQ(Ammo("Grenade"), MaxCarry("Grenade")) << "as many as he can carry";
	EXPECT_EQ(crate->GetBodygroup(1), 0);

	// The crate must have closed and gone idle again; otherwise the next use would only extend the
	// first opening and no new pickup event would come.
	RunFor(3.0f);
	ASSERT_TRUE(IsPlaying(crate, "Idle"));
	SetAmmo("Grenade", 0);
	crate->Use(player, player, USEMODE_TOGGLE, 0.0f);
	RunFor(1.0f);
	EXPECT_EQ(player->Weapon_OwnsThisType("weapon_frag"), frag) << "no second grenade weapon";
	// From zero, one opening gives five grenades, or fewer where he can't carry five.
	EXPECT_EQ(Ammo("Grenade"), std::min(5, MaxCarry("Grenade")));
}

TEST_F(AmmoItemsTest, OnlyACrowbarHitOpensACrate)
{
	// The test weapons have neither a script nor a model.
	qv::LogCapture quiet;
	CItem_AmmoCrate* crate = Crate(0);
	// The order matters: the hit that must not open comes first, while the crate is shut. The
	// crowbar's turn is last, because the lid would stay up for anything after it.
	const struct
	{
		const char* weapon;
		bool opens;
	} cases[] = {{"weapon_smg1", false}, {"weapon_crowbar", true}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.weapon);
		CBaseCombatWeapon* weapon = dynamic_cast<CBaseCombatWeapon*>(player->GiveNamedItem(c.weapon));
		ASSERT_NE(weapon, nullptr);
		// The damage below names the player but no weapon, so the crate can judge the hit only by
		// what he holds. The switch must therefore have taken effect, which the next check
		// confirms.
		player->Weapon_Switch(weapon);
		ASSERT_EQ(player->GetActiveWeapon(), weapon);
		const int health = crate->GetHealth();
		// The answer is 0 for both weapons: the hit that opens the crate is no more damage to it
		// than the one that doesn't.
		EXPECT_EQ(crate->OnTakeDamage(CTakeDamageInfo(player, player, 20.0f, 0x80)), 0);
		EXPECT_EQ(crate->GetHealth(), health) << "a crate takes no damage";
		EXPECT_EQ(IsPlaying(crate, "Open"), c.opens);
		EXPECT_EQ(Played("KR2Player.Use"), c.opens ? 1 : 0);
	}
}

// A kind outside the table is read as the first; the map's own line is named (see the designer-numbers map test).
TEST_F(AmmoItemsTest, ACrateKindOutsideTheTableHoldsPistolRounds)
{
	// Rows run from 0 to 8, so these are one below the table, one past its end, and a number far
	// outside it.
	for (int kind : {-1, 9, 1000000})
	{
		CItem_AmmoCrate* crate = Crate(kind);
		ASSERT_NE(crate, nullptr);
		// The stored kind itself is put back to 0, so the model and the ammunition index below are
		// taken from the same row.
		EXPECT_EQ(crate->m_nAmmoType, 0);
		EXPECT_STREQ(STRING(crate->GetModelName()), "models/items/ammocrate_bullets.mdl");
		EXPECT_EQ(crate->m_nAmmoIndex, GetAmmoDef()->Index("Pistol"));
	}
}

TEST_F(AmmoItemsTest, ACrateAndAChargerComeBackFromASave)
{
	// Kind 6 differs from the field's default of 0, so a crate that lost its kind on the way would
	// be noticed.
	CItem_AmmoCrate* crate = Crate(6);
	crate->KeyValue("targetname", "crate");
	CBaseEntity* charger = Spawn("item_healthcharger", {{"targetname", "charger"}}, Vector(300, 0, 0));
	// Set by hand, away from the field's default, so that the number has to come back out of the
	// save.
	dynamic_cast<CNewWallHealth*>(charger)->m_iJuice = 7;
	HostSaveFile save;
	ASSERT_TRUE(ClientsTestHost().CaptureSave(save)) << ClientsTestHost().LastError();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().LoadGameFrom(WriteHostSaveFile(save), "items")) << ClientsTestHost().LastError();
		RunTicks(1); // the client comes back and the restore ends
	}
	// Loading replaces the entities, so pointers from before it must not be used again. The player
	// is looked up by his edict index, and the crate and the charger by the names they were given
	// above.
	player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	auto* back = dynamic_cast<CItem_AmmoCrate*>(gEntList.FindEntityByName(nullptr, "crate"));
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(back->m_nAmmoType, 6);
	EXPECT_EQ(back->m_nAmmoIndex, GetAmmoDef()->Index("357")) << "worked out again, not saved";
	EXPECT_STREQ(STRING(back->GetModelName()), "models/items/ammocrate_357.mdl");
	auto* juice = dynamic_cast<CNewWallHealth*>(gEntList.FindEntityByName(nullptr, "charger"));
	ASSERT_NE(juice, nullptr);
	EXPECT_EQ(juice->m_iJuice, 7);
}
} // namespace
