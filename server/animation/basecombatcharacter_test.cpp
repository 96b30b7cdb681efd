// Combat characters: carried ammunition against carry limits, weapon slots,
// equipping, switching and dropping, what goes to which client, and the
// perception and aiming questions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/dt_send.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/host_savefile.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/animation_test_util.h"
#include "server/animation/combat_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/eventqueue.h"
#include "server/entity/sendprop.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"

namespace
{
// The name must belong to a registered variable, because the result is dereferenced to give a
// reference the tests can set in one line.
ConVar& Var(const char* name)
{
	ConVar* var = HostCvar().FindVar(name);
	EXPECT_NE(var, nullptr) << name;
	return *var;
}

int Ammo(const char* name) { return GetAmmoDef()->Index(name); }

// Every test starts with an NPC at the default place and a second character 200 units along x,
// both made afresh in a level of their own. Tests change the public fields of these characters
// directly to choose how they answer.
class CombatCharacterTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		AnimationTestHost();
		EntityLevelTest::SetUp();
		// The expected numbers below rest on these values: 30 rounds of SMG1 and 150 of Pistol at
		// most, and 3 damage for an NPC's SMG round. They are set before each test, so a test may
		// change them freely.
		Var("sk_max_smg1").SetValueInt(30);
		Var("sk_max_pistol").SetValueInt(150);
		Var("sk_npc_dmg_smg1").SetValueInt(3);
		npc = CreateTestCharacter(9);
		npc->m_bNPC = true;
		npc->AddFlag(FL_NPC);
		// A character that answers as a player where a test says so: it is no CBasePlayer, so never
		// while a player's own state (its vehicle, when a weapon switch asks) is looked at.
		player = CreateTestCharacter(1, Vector(200, 0, 0));
		// Cleared last, so that PickupSounds counts only what the test itself causes.
		TestHost().EngineSound().m_log.clear();
	}

	int PickupSounds() const
	{
		// Each log line adds 1 or 0, the value of the comparison, so a line counts once however
		// often it holds the name.
		int count = 0;
		for (const std::string& line : TestHost().EngineSound().m_log)
			count += line.find("BaseCombatCharacter.AmmoPickup") != std::string::npos;
		return count;
	}

	CTestCharacter* npc = nullptr;
	CTestCharacter* player = nullptr;
};
} // namespace

TEST_F(CombatCharacterTest, GivingAmmunitionStopsAtTheCarryLimitWithOneSound)
{
	const int smg = Ammo("SMG1");
	ASSERT_GT(smg, 0);
	// 20 carried against a limit of 30 leaves room for 10, so of the 50 offered only 10 are taken,
	// and the return value reports the 10.
	player->SetAmmoCount(20, smg);
	// Read after SetAmmoCount, so that only the change made by GiveAmmo is counted.
	int changes = player->m_ammoChanges;
	EXPECT_EQ(player->GiveAmmo(50, smg), 10);
	EXPECT_EQ(player->GetAmmoCount(smg), 30);
	EXPECT_EQ(player->GetAmmoCount("SMG1"), 30);
	EXPECT_EQ(PickupSounds(), 1);
	EXPECT_EQ(player->m_ammoChanges, changes + 1) << "the entity hears of every change";

	EXPECT_EQ(player->GiveAmmo(5, smg), 0) << "full";
	EXPECT_EQ(player->GiveAmmo(5, "SMG1", true), 0);
	EXPECT_EQ(PickupSounds(), 1) << "nothing given, nothing heard";

	// Emptied first: with a full reserve nothing would be given, and the silence would prove
	// nothing about the suppress argument.
	player->SetAmmoCount(0, smg);
	EXPECT_EQ(player->GiveAmmo(4, smg, true), 4);
	EXPECT_EQ(PickupSounds(), 1) << "suppressed";
	// Zero and negative amounts give nothing. A negative one must not take rounds away either: the
	// removal of 3 below leaves 1, which shows that the count was still 4.
	EXPECT_EQ(player->GiveAmmo(0, smg), 0);
	EXPECT_EQ(player->GiveAmmo(-3, smg), 0);

	player->RemoveAmmo(3, smg);
	EXPECT_EQ(player->GetAmmoCount(smg), 1);
	player->RemoveAmmo(10, "SMG1");
	EXPECT_EQ(player->GetAmmoCount(smg), 0) << "never below 0";
	// Nothing is checked here; removing an unknown type only has to return without harm.
	player->RemoveAmmo(1, "NoSuchAmmo");

	qv::LogCapture log;
	EXPECT_EQ(player->GiveAmmo(5, "NoSuchAmmo"), 0);
	EXPECT_TRUE(log.Contains("ERROR: Attempting to give unknown ammo type (NoSuchAmmo)\n")) << log.Text();
	EXPECT_EQ(player->GetAmmoCount("NoSuchAmmo"), 0);
}

TEST_F(CombatCharacterTest, UnlimitedAndOutOfRangeAmmunition)
{
	const int smg = Ammo("SMG1");
	// With an unlimited type the count is answered as 999 without being stored. Giving therefore
	// adds nothing, and removing must leave the stored 0 alone instead of driving it to -10.
	Var("sk_max_smg1").SetValueInt(AMMO_UNLIMITED_CARRY);
	EXPECT_EQ(player->GetAmmoCount(smg), 999);
	EXPECT_EQ(player->GiveAmmo(10, smg), 0);
	player->RemoveAmmo(10, smg);
	EXPECT_EQ(player->m_iAmmo[smg], 0);
	EXPECT_FALSE(g_gameRules->CanHaveAmmo(player, smg));

	// Counts exist for the 32 slots only; any other index reads 0 and changes nothing.
	int changes = player->m_ammoChanges;
	// Both sides of the range: just below it, further below, the first index past the end, and far
	// past it.
	for (int index : {-1, -7, MAX_AMMO_SLOTS, 1000})
	{
		player->SetAmmoCount(5, index);
		player->RemoveAmmo(1, index);
		EXPECT_EQ(player->GiveAmmo(5, index), 0) << index;
		EXPECT_EQ(player->GetAmmoCount(index), 0) << index;
	}
	EXPECT_EQ(player->m_ammoChanges, changes);

	// Puts something into another slot, so that RemoveAllAmmo has a count to clear.
	player->SetAmmoCount(7, 1);
	player->RemoveAllAmmo();
	// Reads the stored array directly, because GetAmmoCount would still answer 999 for the
	// unlimited type.
	for (int count : player->m_iAmmo)
		EXPECT_EQ(count, 0);
}

TEST_F(CombatCharacterTest, RulesAllowAmmunitionBelowTheCarryLimitOnly)
{
	const int smg = Ammo("SMG1");
	EXPECT_TRUE(g_gameRules->CanHaveAmmo(player, smg));
	// Exactly at the limit counts as full, so one round fewer is the highest count that still
	// allows more.
	player->SetAmmoCount(30, smg);
	EXPECT_FALSE(g_gameRules->CanHaveAmmo(player, smg));
	EXPECT_FALSE(g_gameRules->CanHaveAmmo(player, -1));
	EXPECT_TRUE(g_gameRules->CanHaveAmmo(player, "Pistol"));
}

TEST_F(CombatCharacterTest, FortyEightSlotsAndTheFortyNinthWeaponStillEquips)
{
	const int pistol = Ammo("Pistol");
	// One more than the 48 slots, so the last weapon finds none free.
	CTestWeapon* weapons[49];
	for (CTestWeapon*& weapon : weapons)
	{
		weapon = CreateTestWeapon(pistol);
		weapon->m_defaultClip1 = 1; // no clip: one round to the reserve each
		// Set before the equip, since the character must already answer as a player for its active
		// weapon to stay unset.
		player->m_bPlayer = true;
		player->Weapon_Equip(weapon);
	}
	for (int i = 0; i < CBaseCombatCharacter::WeaponCount(); ++i)
		EXPECT_EQ(player->GetWeapon(i), weapons[i]) << i;
	EXPECT_EQ(player->GetWeapon(48), nullptr);
	EXPECT_EQ(player->GetWeapon(-1), nullptr);
	EXPECT_EQ(weapons[48]->GetOwner(), player) << "the rest of the equip ran";
	// 49 rounds, one from each weapon, so the weapon without a slot handed over its load as well.
	// The limit of 150 is far enough away not to interfere.
	EXPECT_EQ(player->GetAmmoCount(pistol), 49);
	EXPECT_EQ(player->GetActiveWeapon(), nullptr) << "a player's active weapon does not change on equip";

	// A slot whose weapon is gone is free again.
	UTIL_RemoveImmediate(weapons[5]);
	CTestWeapon* late = CreateTestWeapon();
	player->Weapon_Equip(late);
	EXPECT_EQ(player->GetWeapon(5), late);
}

TEST_F(CombatCharacterTest, EquipMovesTheDefaultLoadIntoClipsAndReserve)
{
	const int smg = Ammo("SMG1");
	const int pistol = Ammo("Pistol");
	struct
	{
		// A clip size of -1 means the weapon has no clip. The default load is split between clip
		// and reserve: with a clip of 6 and a load of 10, 6 stay and 4 go to the reserve.
		int maxClip, defaultClip;
		int clipAfter, reserve;
	} cases[] = {
		{-1, 3, -1, 3},   // no clip: all of it to the reserve
		{6, 10, 6, 4},    // a full clip and the rest in reserve
		{6, 4, 4, 0},     // a default load that fits stays in the clip
		{-1, 50, -1, 30}, // the reserve stops at the carry limit
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.defaultClip);
		// The player keeps the weapons of earlier cases, so the reserve has to be emptied or their
		// rounds would add up.
		player->RemoveAllAmmo();
		CTestWeapon* weapon = CreateTestWeapon(smg);
		weapon->m_maxClip1 = c.maxClip;
		weapon->m_defaultClip1 = c.defaultClip;
		// The clip starts with the whole default load, even above its size, as with 10 in a clip
		// of 6. Trimming it is the equip's work, which is what the case checks.
		weapon->m_iClip1 = c.maxClip == -1 ? -1 : c.defaultClip;
		weapon->m_iSecondaryAmmoType = pistol;
		// The second clip is the same in each case: a load of 5 in a clip of 2 leaves 2 there and
		// sends 3 to the other reserve.
		weapon->m_maxClip2 = 2;
		weapon->m_defaultClip2 = 5;
		weapon->m_iClip2 = 5;
		player->Weapon_Equip(weapon);
		EXPECT_EQ(weapon->m_iClip1, c.clipAfter);
		EXPECT_EQ(player->GetAmmoCount(smg), c.reserve);
		EXPECT_EQ(weapon->m_iClip2, 2);
		EXPECT_EQ(player->GetAmmoCount(pistol), 3);
		EXPECT_EQ(player->GetCurrentWeaponProficiency(), WEAPON_PROFICIENCY_AVERAGE);
	}
}

// Unlike a player, an NPC takes each newly equipped weapon in hand at once. The old one must be
// holstered and hidden, or both would be drawn on the character.
TEST_F(CombatCharacterTest, AnNPCHolstersAndHidesItsOldWeaponOnEquip)
{
	CTestWeapon* first = CreateTestWeapon();
	CTestWeapon* second = CreateTestWeapon();
	npc->Weapon_Equip(first);
	EXPECT_EQ(npc->GetActiveWeapon(), first);
	EXPECT_FALSE(first->IsEffectActive(EFFECTF_NODRAW));
	npc->Weapon_Equip(second);
	EXPECT_EQ(npc->GetActiveWeapon(), second);
	EXPECT_EQ(first->m_holsters, 1);
	EXPECT_TRUE(first->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_FALSE(second->IsEffectActive(EFFECTF_NODRAW));
	// One change call for each of the two equips so far.
	EXPECT_EQ(npc->m_activeChanges, 2);
	// The weapon's own range, before the spawn flag set below replaces it.
	EXPECT_FLOAT_EQ(second->m_fMaxRange1, 1024.0f);

	// With the long-range spawn flag the new weapon reaches any distance.
	npc->m_spawnflags |= 0x100;
	CTestWeapon* third = CreateTestWeapon();
	npc->Weapon_Equip(third);
	EXPECT_FLOAT_EQ(third->m_fMaxRange1, 1.0e9f);
	EXPECT_FLOAT_EQ(third->m_fMaxRange2, 1.0e9f);

	qv::LogCapture log;
	// Switched on for this one equip and off again right after, so that no other equip writes the
	// line.
	Var("weapon_showproficiency").SetValueInt(1);
	npc->Weapon_Equip(CreateTestWeapon());
	Var("weapon_showproficiency").SetValueInt(0);
	EXPECT_TRUE(log.Contains("test_character equipped with test_weapon, proficiency is Average\n")) << log.Text();
}

TEST_F(CombatCharacterTest, SwitchingWeapons)
{
	CTestWeapon* pistol = CreateTestWeapon();
	CTestWeapon* rifle = CreateTestWeapon();
	player->Weapon_Equip(pistol);
	player->Weapon_Equip(rifle);

	// A null weapon is refused, not taken as a request to put the current one away.
	EXPECT_FALSE(player->Weapon_Switch(nullptr));
	EXPECT_TRUE(player->Weapon_Switch(pistol));
	EXPECT_EQ(player->GetActiveWeapon(), pistol);
	// Only a player's view model shows a weapon drawn: a character without one draws its active weapon again.
	EXPECT_FALSE(pistol->IsWeaponVisible());
	int deploys = pistol->m_deploys;
	EXPECT_TRUE(player->Weapon_Switch(pistol)) << "an active weapon nobody sees drawn is drawn again";
	EXPECT_EQ(pistol->m_deploys, deploys + 1);

	// Weapon_CanSwitchTo only asks whether the active weapon may be holstered; the refusal comes
	// from the holstering itself. Weapon_Switch has to notice that late refusal and leave the
	// pistol active.
	pistol->m_bRefuseHolster = true;
	EXPECT_TRUE(player->Weapon_CanSwitchTo(rifle)) << "it may holster, but then refuses";
	EXPECT_FALSE(player->Weapon_Switch(rifle));
	EXPECT_EQ(player->GetActiveWeapon(), pistol);
	pistol->m_bRefuseHolster = false;
	EXPECT_TRUE(player->Weapon_Switch(rifle));
	EXPECT_EQ(player->GetActiveWeapon(), rifle);
	EXPECT_FALSE(pistol->IsWeaponVisible());

	// A weapon with nothing to fire: refused unless its ammunition is unlimited.
	const int smg = Ammo("SMG1");
	CTestWeapon* empty = CreateTestWeapon(smg);
	// A clip of 10 with nothing in it and no reserve gives the weapon nothing to fire.
	empty->m_maxClip1 = 10;
	empty->m_iClip1 = 0;
	player->Weapon_Equip(empty);
	EXPECT_FALSE(player->Weapon_CanSwitchTo(empty));
	// One round in the reserve is enough, even with the clip still empty.
	player->SetAmmoCount(1, smg);
	EXPECT_TRUE(player->Weapon_CanSwitchTo(empty));
	player->SetAmmoCount(0, smg);
	// The stored count is still 0. The switch is allowed because an unlimited type reads as 999.
	Var("sk_max_smg1").SetValueInt(AMMO_UNLIMITED_CARRY);
	EXPECT_TRUE(player->Weapon_CanSwitchTo(empty));

	// All three weigh the same: the rules take the first slot's, here the pistol.
	EXPECT_TRUE(player->SwitchToNextBestWeapon(rifle));
	EXPECT_EQ(player->GetActiveWeapon(), pistol);
}

// First the search through the carried weapons by weight, with each reason to pass one over, then
// the separate question of whether a weapon just picked up should replace the one in hand.
TEST_F(CombatCharacterTest, TheRulesPreferTheHeaviestWeaponThatCanFire)
{
	const int smg = Ammo("SMG1");
	CTestWeapon* pistol = CreateTestWeapon();
	CTestWeapon* rifle = CreateTestWeapon();
	CTestWeapon* smg1 = CreateTestWeapon(smg);
	pistol->m_weight = 5;
	rifle->m_weight = 10;
	smg1->m_weight = 20;
	smg1->m_maxClip1 = 10;
	smg1->m_iClip1 = 0;
	for (CTestWeapon* weapon : {pistol, rifle, smg1})
		player->Weapon_Equip(weapon);
	ASSERT_TRUE(player->Weapon_Switch(rifle));

	// The SMG weighs 20 but has nothing to fire, so the rifle's 10 wins over the pistol's 5. The
	// search may return the current weapon itself, and SwitchToNextBestWeapon treats that as
	// nothing to do.
	EXPECT_EQ(g_gameRules->GetNextBestWeapon(player, rifle), rifle) << "an empty clip without reserve is passed over";
	EXPECT_FALSE(player->SwitchToNextBestWeapon(rifle)) << "the best is the one in hand";
	// Rounds in the reserve are enough for the SMG to count, and its weight of 20 now wins. They
	// stay for the table of cases below, where the SMG has to be able to fire.
	player->SetAmmoCount(5, smg);
	EXPECT_TRUE(player->SwitchToNextBestWeapon(rifle));
	EXPECT_EQ(player->GetActiveWeapon(), smg1);

	smg1->m_bAutoSwitchTo = false;
	EXPECT_EQ(g_gameRules->GetNextBestWeapon(player, rifle), rifle) << "it refuses to be switched to";
	EXPECT_EQ(g_gameRules->GetNextBestWeapon(player, nullptr), smg1) << "asked without a current weapon, it counts";
	smg1->m_bAutoSwitchTo = true;
	// Now level with the SMG at 20. The pistol was equipped first and sits in the earlier slot, so
	// it wins the tie.
	pistol->m_weight = 20;
	EXPECT_EQ(g_gameRules->GetNextBestWeapon(player, rifle), pistol) << "the first of equal weights";
	// Here the answer is null, not the current weapon, though the pistol is heavier and could
	// fire.
	rifle->m_bAutoSwitchFrom = false;
	EXPECT_EQ(g_gameRules->GetNextBestWeapon(player, rifle), nullptr) << "the current weapon will not be left";
	rifle->m_bAutoSwitchFrom = true;

	// Picking a weapon up: switch to it or keep the one in hand.
	ASSERT_TRUE(player->Weapon_Switch(rifle));
	pistol->m_weight = 5;
	// Never equipped, and heavier than all the others, so that only the lack of ammunition can
	// explain its refusal. It uses Pistol rounds, of which the player has none.
	CTestWeapon* dry = CreateTestWeapon(Ammo("Pistol"));
	dry->m_maxClip1 = 10;
	dry->m_iClip1 = 0;
	dry->m_weight = 50;
	struct
	{
		const char* what;
		CTestWeapon* weapon;
		// Runs just before the question is asked and changes one flag on top of the common state.
		std::function<void()> setUp;
		bool expected;
	} cases[] = {
		{"a heavier weapon", smg1, [] {}, true},
		{"a lighter weapon", pistol, [] {}, false},
		{"the one in hand", rifle, [] {}, true},
		{"nothing to fire", dry, [] {}, false},
		{"the new weapon refuses", smg1, [&] { smg1->m_bAutoSwitchTo = false; }, false},
		{"the active weapon will not be left", smg1, [&] { rifle->m_bAutoSwitchFrom = false; }, false},
		{"the active weapon cannot be holstered now", smg1, [&] { rifle->m_bCanHolster = false; }, false},
	};
	for (const auto& c : cases)
	{
		c.setUp();
		EXPECT_EQ(g_gameRules->ShouldSwitchWeapon(player, c.weapon), c.expected) << c.what;
		// Back to the common state, whichever flag the case changed, so that no case affects the
		// next.
		smg1->m_bAutoSwitchTo = true;
		rifle->m_bAutoSwitchFrom = true;
		rifle->m_bCanHolster = true;
	}
}

// The two carried weapons differ in class, slot, subtype and in which ammunition they use, so each
// lookup has one right answer.
TEST_F(CombatCharacterTest, FindingCarriedWeapons)
{
	const int smg = Ammo("SMG1");
	const int pistol = Ammo("Pistol");
	CTestWeapon* a = CreateTestWeapon(smg);
	a->m_slot = 2;
	CTestWeapon* b = CreateTestWeapon(-1, Vector(0, 0, 0), "weapon_smg1");
	// Only the secondary ammunition of this weapon is Pistol, so finding it by that type shows
	// that both types are searched.
	b->m_iSecondaryAmmoType = pistol;
	b->m_slot = 3;
	b->SetSubType(1);
	player->Weapon_Equip(a);
	player->Weapon_Equip(b);

	EXPECT_EQ(player->Weapon_GetSlot(3), b);
	EXPECT_EQ(player->Weapon_GetSlot(4), nullptr);
	EXPECT_TRUE(player->Weapon_SlotOccupied(a));
	EXPECT_FALSE(player->Weapon_SlotOccupied(nullptr));
	EXPECT_EQ(player->Weapon_FindByAmmo(smg), a);
	EXPECT_EQ(player->Weapon_FindByAmmo(pistol), b);
	EXPECT_EQ(player->Weapon_FindByAmmo(Ammo("357")), nullptr);
	EXPECT_EQ(player->Weapon_OwnsThisType("weapon_smg1", 1), b);
	// The name may end in a star, which matches any ending. The subtype must still agree, as the
	// next check with subtype 0 shows.
	EXPECT_EQ(player->Weapon_OwnsThisType("weapon_*", 1), b);
	EXPECT_EQ(player->Weapon_OwnsThisType("weapon_smg1", 0), nullptr);
	EXPECT_EQ(player->Weapon_OwnsThisType("test_weapon"), a);

	// Touching a second weapon of a carried class takes only its ammunition.
	CTestWeapon* spare = CreateTestWeapon(smg);
	// 45 rounds against an empty reserve with a limit of 30: 30 are taken and 15 stay behind.
	spare->m_iPrimaryAmmoCount = 45;
	// Cleared beforehand, so that finding the flag set afterwards can only be due to the transfer.
	spare->edict()->m_fStateFlags &= ~FL_EDICT_CHANGED;
	EXPECT_TRUE(player->Weapon_EquipAmmoOnly(spare));
	EXPECT_EQ(player->GetAmmoCount(smg), 30);
	EXPECT_EQ(spare->m_iPrimaryAmmoCount, 15) << "what did not fit stays in the weapon";
	EXPECT_TRUE(spare->edict()->m_fStateFlags & FL_EDICT_CHANGED) << "the clients see the lower count";
	// The answer tells whether any round was taken, so a full reserve gives false although a
	// weapon of the class is carried.
	EXPECT_FALSE(player->Weapon_EquipAmmoOnly(spare)) << "full";
	EXPECT_FALSE(npc->Weapon_EquipAmmoOnly(spare)) << "carries no such weapon";
}

// Each table entry holds a base activity, the weapon's activity in its place, and whether the
// character must be able to play it. Weapon_CanUse looks at the required entries and
// Weapon_TranslateActivity maps by all of them.
TEST_F(CombatCharacterTest, WeaponsUsableByTheirActivityTables)
{
	CBaseEntity::PrecacheModel("models/walker.mdl");
	npc->SetModel("models/walker.mdl"); // plays ACT_IDLE but no weapon activity
	CTestWeapon* weapon = CreateTestWeapon();
	EXPECT_FALSE(npc->Weapon_CanUse(weapon)) << "no activity table";
	weapon->m_acts[0] = {ACT_IDLE, ACT_IDLE_SMG1, false};
	weapon->m_actCount = 1;
	EXPECT_TRUE(npc->Weapon_CanUse(weapon)) << "nothing required";
	// The model is asked for the second activity of the entry, the weapon's own. ACT_IDLE has a
	// sequence, so the entry passes.
	weapon->m_acts[1] = {ACT_WALK, ACT_IDLE, true};
	weapon->m_actCount = 2;
	EXPECT_TRUE(npc->Weapon_CanUse(weapon)) << "the model plays the required activity";
	weapon->m_acts[1] = {ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK_SMG1, true};
	EXPECT_FALSE(npc->Weapon_CanUse(weapon)) << "the model has no sequence for a required activity";

	// Starts as true, so that the false below must have been written by the call.
	bool required = true;
	EXPECT_EQ(npc->Weapon_TranslateActivity(ACT_IDLE, &required), ACT_IDLE);
	EXPECT_FALSE(required) << "no weapon";
	// Equipping does not ask Weapon_CanUse, which has just refused this weapon. Translation too
	// goes by the table alone, whether or not the model has a sequence for the result.
	npc->Weapon_Equip(weapon);
	EXPECT_EQ(npc->Weapon_TranslateActivity(ACT_RANGE_ATTACK1, &required), ACT_RANGE_ATTACK_SMG1);
	EXPECT_TRUE(required);
	// The walk entry was overwritten above, and an activity without an entry comes back unchanged.
	EXPECT_EQ(npc->Weapon_TranslateActivity(ACT_WALK, &required), ACT_WALK);
}

TEST_F(CombatCharacterTest, DroppingAWeapon)
{
	CTestWeapon* weapon = CreateTestWeapon();
	player->Weapon_Equip(weapon);
	player->Weapon_Switch(weapon);
	player->m_bPlayer = true;
	player->SetAbsAngles(QAngle(0, 90, 0));

	// Taken after the equip and the switch, which may count changes of their own.
	const int changes = player->m_activeChanges;
	// Faster than a drop allows: the speed of 1000 is cut to 400 while the direction along x is
	// kept, although the body faces +y.
	Vector fast(1000, 0, 0);
	player->Weapon_Drop(weapon, nullptr, &fast);
	EXPECT_EQ(player->m_activeChanges, changes) << "dropping clears the active weapon without a change call";
	EXPECT_NEAR(weapon->GetAbsVelocity().Length(), 400.0f, 0.01f);
	EXPECT_NEAR(weapon->GetAbsVelocity().x, 400.0f, 0.01f);
	EXPECT_EQ(player->GetActiveWeapon(), nullptr);
	EXPECT_EQ(player->GetWeapon(0), nullptr);
	EXPECT_EQ(weapon->GetOwner(), nullptr);
	EXPECT_TRUE(weapon->IsRemoveable());
	// A player lets go 12 units below its gun, facing its body's way.
	EXPECT_EQ(weapon->GetAbsOrigin(), player->Weapon_ShootPosition() - Vector(0, 0, 12));
	EXPECT_NEAR(weapon->GetAbsAngles().y, 90.0f, 0.01f);

	// Without a given velocity the body's direction decides, here +y at a yaw of 90.
	player->Weapon_Equip(weapon);
	player->Weapon_Drop(weapon);
	EXPECT_NEAR(weapon->GetAbsVelocity().y, 400.0f, 0.01f) << "along the body at 400";

	// An NPC throws it along its body at 64 to 128 units per second.
	npc->SetAbsAngles(QAngle(0, 180, 0));
	npc->Weapon_Equip(weapon);
	npc->Weapon_Drop(weapon);
	float speed = weapon->GetAbsVelocity().Length();
	EXPECT_GE(speed, 64.0f);
	EXPECT_LE(speed, 128.0f);
	// A yaw of 180 faces -x, so the whole speed shows up there as a negative x.
	EXPECT_NEAR(weapon->GetAbsVelocity().x, -speed, 0.01f);
	// 10 units ahead of the gun, which is -10 on x for this facing.
	EXPECT_NEAR(weapon->GetAbsOrigin().DistTo(npc->Weapon_ShootPosition() + Vector(-10, 0, 0)), 0.0f, 1e-4f);

	// Toward a target: lobbed up and over toward it.
	npc->Weapon_Equip(weapon);
	Vector target(100, 0, 0);
	npc->Weapon_Drop(weapon, &target);
	const Vector lob = weapon->GetAbsVelocity();
	EXPECT_GT(lob.z, 0.0f);
	// Only the direction is checked, not the landing point: upward, and with a positive dot
	// product against the horizontal way to the target.
	const Vector toTarget = target - weapon->GetAbsOrigin();
	EXPECT_GT(lob.x * toTarget.x + lob.y * toTarget.y, 0.0f);

	EXPECT_FALSE(npc->Weapon_Detach(weapon)) << "no longer carried";
	// Dropping nothing only has to return.
	npc->Weapon_Drop(nullptr);
}

// A weapon made for a character starts where the character stands in the world, also when it rides
// on a parent.
TEST_F(CombatCharacterTest, AMadeWeaponStartsAtTheCharactersPlaceInTheWorld)
{
	CTestCharacter* carrier = CreateTestCharacter(0, Vector(300, 40, 0));
	carrier->SetAbsAngles(QAngle(0, 30, 0));
	npc->SetAbsOrigin(Vector(10, 0, 0));
	npc->SetParent(carrier);
	// Guards the test itself: if local and world origin were equal, a weapon wrongly placed by the
	// local one would pass unnoticed.
	ASSERT_NE(npc->GetLocalOrigin(), npc->GetAbsOrigin());
	CBaseEntity* made = npc->Weapon_Create("test_weapon");
	ASSERT_NE(made, nullptr);
	EXPECT_NEAR(made->GetAbsOrigin().DistTo(npc->GetAbsOrigin()), 0.0f, 1e-3f);
	EXPECT_NEAR(made->GetAbsAngles().y, npc->GetAbsAngles().y, 1e-3f);
	EXPECT_EQ(made->GetOwnerEntity(), npc);
	npc->SetParent(nullptr);
	UTIL_Remove(made);
}

// Covers both placements of an NPC's drop: by a bone that the character's and the weapon's models
// share, and the fallback ahead of the gun.
TEST_F(CombatCharacterTest, AnNPCLetsGoWhereItsBoneMeetsTheWeaponsBone)
{
	CBaseEntity::PrecacheModel("models/walker.mdl");
	npc->SetModel("models/walker.mdl");
	npc->SetAbsOrigin(Vector(10, 20, 0));
	npc->SetAbsAngles(QAngle(0, 90, 0));
	npc->InvalidateBoneCache(); // moved within the tick its bones were set up in
	CTestWeapon* weapon = CreateTestWeapon();
	// The same model as the character's, which is what gives the two a bone in common.
	weapon->SetModel("models/walker.mdl");
	npc->Weapon_Equip(weapon);
	npc->Weapon_Drop(weapon);
	// The two models share their first bone, so the weapon lands where the character stands.
	EXPECT_NEAR(weapon->GetAbsOrigin().DistTo(Vector(10, 20, 0)), 0.0f, 1e-3f);
	EXPECT_NEAR(weapon->GetAbsAngles().y, 90.0f, 1e-3f);
	// The drop also ends the parenting to the character, or the weapon would go on following it.
	EXPECT_EQ(weapon->GetMoveParent(), nullptr);

	// Without a shared bone name (nor the character's weapon bone) it goes 10 units ahead of the gun.
	CTestWeapon* plain = CreateTestWeapon();
	npc->Weapon_Equip(plain);
	npc->Weapon_Drop(plain);
	EXPECT_NEAR(plain->GetAbsOrigin().DistTo(npc->Weapon_ShootPosition() + Vector(0, 10, 0)), 0.0f, 1e-3f);
}

TEST_F(CombatCharacterTest, AnNPCsDroppedClipsAndItsSMG)
{
	const int smg = Ammo("SMG1");
	// The SMG figures further down rest on this 30, which doubles to 60.
	npc->SetMaxHealth(30);
	CTestWeapon* rifle = CreateTestWeapon(smg);
	rifle->m_maxClip1 = 30;
	rifle->m_defaultClip1 = 30;
	// Nearly empty, so that a refill to 30 can be told from a clip left as it was.
	rifle->m_iClip1 = 2;
	npc->Weapon_Equip(rifle);
	npc->Weapon_Drop(rifle);
	EXPECT_EQ(rifle->m_iClip1, 30) << "back to the default clip";

	struct
	{
		// Worked from 60: 60 / 3 = 20 rounds, and 60 / 7 = 8.57, cut to 8. With 0 or a negative
		// damage there is nothing to divide by, and the clip stays at its default 45.
		int damage, clip;
	} cases[] = {{3, 20}, {7, 8}, {0, 45}, {-2, 45}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.damage);
		Var("sk_npc_dmg_smg1").SetValueInt(c.damage);
		// The class name is what sets this weapon apart from the rifle above, which uses the same
		// ammunition but went back to its default clip.
		CTestWeapon* smg1 = CreateTestWeapon(smg, Vector(0, 0, 0), "weapon_smg1");
		smg1->m_maxClip1 = 45;
		smg1->m_defaultClip1 = 45;
		npc->Weapon_Equip(smg1);
		npc->Weapon_Drop(smg1);
		// Twice the dropper's health in rounds of that damage; no damage keeps the default.
		EXPECT_EQ(smg1->m_iClip1, c.clip);
	}

	// With this spawn flag a dropped weapon is marked for deletion at once instead of being left
	// to pick up.
	npc->m_spawnflags |= 0x2000;
	CTestWeapon* vanishing = CreateTestWeapon();
	npc->Weapon_Equip(vanishing);
	npc->Weapon_Drop(vanishing);
	EXPECT_TRUE(vanishing->IsMarkedForDeletion());
}

// The active weapon and the holstered ones are thrown in different ways, so the middle one of
// three is made active and the outer two are checked apart from it. The argument of true also has
// to leave the weapons not removeable and without their trigger.
TEST_F(CombatCharacterTest, DroppingAll)
{
	CTestWeapon* carried[3];
	for (CTestWeapon*& weapon : carried)
	{
		weapon = CreateTestWeapon();
		player->Weapon_Equip(weapon);
	}
	player->Weapon_Switch(carried[1]);
	player->Weapon_DropAll(true);
	for (CTestWeapon* weapon : carried)
	{
		EXPECT_EQ(weapon->GetOwner(), nullptr);
		EXPECT_FALSE(weapon->IsRemoveable());
		EXPECT_FALSE(weapon->GetSolidFlags() & SOLIDF_TRIGGER);
	}
	float activeSpeed = carried[1]->GetAbsVelocity().Length();
	EXPECT_NEAR(activeSpeed, 400.0f, 0.01f) << "the active one goes through the drop, at most 400";
	for (int i : {0, 2})
	{
		// The speed and height of the holstered ones vary, so only their ranges can be checked. x
		// stays at 200 and y at 0, where the player stands.
		float speed = carried[i]->GetAbsVelocity().Length();
		EXPECT_GE(speed, 400.0f);
		EXPECT_LE(speed, 600.0f);
		// Launched from the upper half of the player's box, on its vertical axis.
		const Vector& from = carried[i]->GetAbsOrigin();
		EXPECT_NEAR(from.x, 200.0f, 1e-3f);
		EXPECT_NEAR(from.y, 0.0f, 1e-3f);
		EXPECT_GE(from.z, 16.0f);
		EXPECT_LE(from.z, 32.0f);
	}
	EXPECT_EQ(player->GetActiveWeapon(), nullptr);

	// The same three weapons again, now free because the player has let them go. This call uses
	// the default argument.
	for (CTestWeapon*& weapon : carried)
		npc->Weapon_Equip(weapon);
	npc->Weapon_DropAll();
	for (int i = 0; i < CBaseCombatCharacter::WeaponCount(); ++i)
		EXPECT_EQ(npc->GetWeapon(i), nullptr);

	npc->Weapon_Equip(carried[0]);
	// A handle reads null once its entity is gone, where a plain pointer would be left dangling.
	EHANDLE removed = carried[0];
	npc->RemoveAllWeapons();
	EXPECT_EQ(npc->GetWeapon(0), nullptr);
	EXPECT_EQ(npc->GetActiveWeapon(), nullptr);
	// Taken from the character at once, but the entity itself lives on until the ticks below have
	// run.
	EXPECT_NE(removed.Get(), nullptr);
	RunTicks(10);
	EXPECT_EQ(removed.Get(), nullptr) << "killed a moment later";
}

// SetTransmit marks in a bit set what one client is to be sent. The same character is asked for
// its own client and then for another, with a fresh set each time so that earlier marks cannot
// count.
TEST_F(CombatCharacterTest, CarriedWeaponsGoToTheCharactersOwnClientOnly)
{
	CTestWeapon* held = CreateTestWeapon();
	CTestWeapon* holstered = CreateTestWeapon();
	player->Weapon_Equip(held);
	player->Weapon_Equip(holstered);
	// Both weapons have been switched to once, and the last switch decides: one ends up in hand
	// and visible, the other holstered and hidden.
	player->Weapon_Switch(holstered);
	player->Weapon_Switch(held);

	CEdictBitSet sent;
	TransmitCheck info;
	info.m_pTransmitEdict = &sent;
	info.m_pClientEnt = player->edict();
	player->SetTransmit(&info, false);
	EXPECT_TRUE(sent.Get(held->entindex()));
	EXPECT_TRUE(sent.Get(holstered->entindex()));

	CEdictBitSet other;
	info.m_pTransmitEdict = &other;
	info.m_pClientEnt = npc->edict();
	player->SetTransmit(&info, false);
	EXPECT_TRUE(other.Get(player->entindex()));
	EXPECT_TRUE(other.Get(held->entindex()));
	EXPECT_FALSE(other.Get(holstered->entindex()));

	CEdictBitSet hidden;
	info.m_pTransmitEdict = &hidden;
	// The client asked about is still the other one. The weapon remains the active one, so
	// visibility alone makes the difference.
	held->SetWeaponVisible(false);
	player->SetTransmit(&info, false);
	EXPECT_FALSE(hidden.Get(held->entindex())) << "a hidden active weapon is not sent to others";
}

TEST_F(CombatCharacterTest, SendTables)
{
	ServerClass* serverClass = FindServerClass("CBaseCombatCharacter");
	ASSERT_NE(serverClass, nullptr);
	SendTable* table = serverClass->m_pTable;
	EXPECT_STREQ(table->GetName(), "DT_BaseCombatCharacter");
	// Number and order of the properties are checked along with the names: base class, the owner's
	// private table, then the active weapon. Inserting a property would shift the indices used
	// here.
	ASSERT_EQ(table->GetNumProps(), 3);
	EXPECT_STREQ(table->GetProp(0)->GetName(), "baseclass");
	EXPECT_STREQ(table->GetProp(0)->m_pDataTable->GetName(), "DT_BaseFlex");
	EXPECT_STREQ(table->GetProp(2)->GetName(), "m_hActiveWeapon");
	EXPECT_EQ(table->GetProp(2)->m_nBits, 21);

	const SendProp* local = table->GetProp(1);
	EXPECT_STREQ(local->GetName(), "bcc_localdata");
	SendTable* localTable = local->m_pDataTable;
	EXPECT_STREQ(localTable->GetName(), "DT_BCCLocalPlayerExclusive");
	ASSERT_EQ(localTable->GetNumProps(), 2);
	EXPECT_STREQ(localTable->GetProp(0)->GetName(), "m_flNextAttack");
	EXPECT_STREQ(localTable->GetProp(1)->GetName(), "m_hMyWeapons");
	// One element for each weapon slot, so the count has to follow the number of slots. Index 47
	// is the last.
	ASSERT_EQ(localTable->GetProp(1)->m_pDataTable->GetNumProps(), 48);
	EXPECT_EQ(localTable->GetProp(1)->m_pDataTable->GetProp(47)->m_nBits, 21);

	// The local table goes to the player itself, and to nobody for an NPC.
	player->m_bPlayer = true;
	// The proxy cuts down the recipients it is handed, so the set starts out full. Client slots
	// count from 0 and entity indices from 1, hence the minus 1.
	CSendProxyRecipients recipients;
	recipients.SetAllRecipients();
	local->m_DataTableProxyFn(local, player, player, &recipients, 0);
	for (int slot = 0; slot < CSendProxyRecipients::kMaxRecipients; ++slot)
		EXPECT_EQ(recipients.IsSet(slot), slot == player->entindex() - 1) << slot;
	// Filled again, so that an empty set can only come from the call for the NPC and not from the
	// one before.
	recipients.SetAllRecipients();
	local->m_DataTableProxyFn(local, npc, npc, &recipients, 0);
	for (int slot = 0; slot < CSendProxyRecipients::kMaxRecipients; ++slot)
		EXPECT_FALSE(recipients.IsSet(slot)) << slot;
}

namespace
{
// A weapon whose spread and bias tell its proficiency level apart.
class CProficientWeapon : public CTestWeapon
{
public:
	QV_CLASS(CProficientWeapon, CTestWeapon);
	// Level 3 gives 0.03 on x and, below, a bias of 0.75, so the results show which level was
	// passed on.
	Vector GetBulletSpreadForProficiency(int level) override { return Vector(0.01f * level, 0.02f, 0.03f); }
	float GetSpreadBias(int level) override { return 0.25f * level; }
};
// Registers the class under this name, so that CreateTestWeapon can make one by class name.
QV_ENTITY_FACTORY(test_proficient_weapon, CProficientWeapon);
} // namespace

TEST_F(CombatCharacterTest, TheAttackSpreadIsTheWeaponsAtTheProficiencyOrAFifteenDegreeCone)
{
	// 0.13053 is the sine of 7.5 degrees, half the angle of the cone. Without a weapon there is
	// nothing to ask, so this spread and a bias of 1 are used.
	EXPECT_EQ(npc->GetAttackSpread(nullptr, player), Vector(0.13053f, 0.13053f, 0.13053f));
	EXPECT_FLOAT_EQ(npc->GetSpreadBias(nullptr, player), 1.0f);
	CTestWeapon* weapon = CreateTestWeapon(-1, Vector(0, 0, 0), "test_proficient_weapon");
	// Set on the character directly, since no equip runs here to choose a level.
	npc->m_CurrentWeaponProficiency = WEAPON_PROFICIENCY_VERY_GOOD;
	EXPECT_EQ(npc->GetAttackSpread(weapon, player), Vector(0.03f, 0.02f, 0.03f));
	EXPECT_FLOAT_EQ(npc->GetSpreadBias(weapon, player), 0.75f);
}

TEST_F(CombatCharacterTest, FacingConesAndTheGun)
{
	npc->SetAbsOrigin(Vector(0, 0, 0));
	npc->SetViewOffset(Vector(0, 0, 64));
	npc->SetAbsAngles(QAngle(-60, 90, 0)); // looking up and to +y

	// The flat direction drops the upward pitch and is still of length 1. The full one keeps it:
	// looking 60 degrees up gives z = sin 60 = 0.866.
	EXPECT_NEAR(npc->BodyDirection2D().y, 1.0f, 1e-5f);
	EXPECT_NEAR(npc->BodyDirection2D().z, 0.0f, 1e-5f);
	EXPECT_NEAR(npc->BodyDirection3D().z, 0.866f, 1e-3f);
	// This character turns neither eyes nor head on its own, so both answer with the flat
	// direction of the body, even the head's three-dimensional one.
	EXPECT_EQ(npc->EyeDirection2D(), npc->BodyDirection2D());
	EXPECT_EQ(npc->HeadDirection3D(), npc->BodyDirection2D());

	// The field of view is a cosine compared with the horizontal direction to the point. (100,
	// 100) lies at 45 degrees, 0.707, and is seen but not aimed at. (100, 50) gives 50 / 111.8 =
	// 0.447 and is out of view.
	npc->m_flFieldOfView = 0.5f; // 60 degrees to either side
	struct
	{
		Vector point;
		bool inView;
		bool inAim;
	} cases[] =
		{
			{Vector(0, 100, 64), true, true},    {Vector(0, 100, 5000), true, true}, // height does not count
			{Vector(100, 100, 64), true, false}, {Vector(100, 50, 64), false, false},
			{Vector(0, -100, 64), false, false}, {Vector(6, 1000, 0), true, true},
			{Vector(0, 0, 500), false, false}, // straight above: no horizontal direction
		};
	for (const auto& c : cases)
	{
		EXPECT_EQ(npc->FInViewCone(c.point), c.inView) << c.point.x << " " << c.point.y << " " << c.point.z;
		EXPECT_EQ(npc->FInAimCone(c.point), c.inAim) << c.point.x << " " << c.point.y << " " << c.point.z;
	}
	// Straight above, the flat direction is zero and so is the product. 0 is not above 0.5, which
	// failed in the table, but it is above -0.1.
	npc->m_flFieldOfView = -0.1f;
	EXPECT_TRUE(npc->FInViewCone(Vector(0, 0, 500))) << "a cone wider than half the world takes it";

	player->SetAbsOrigin(Vector(0, 300, 0));
	EXPECT_TRUE(npc->FInViewConeEntity(player));
	EXPECT_TRUE(npc->FInAimConeEntity(player));

	// An offset with height only must not move when the character turns, so each yaw gives the
	// same point.
	npc->m_HackedGunPos = Vector(0, 0, 36);
	for (float yaw : {0.0f, 45.0f, 200.0f})
	{
		npc->SetAbsAngles(QAngle(0, yaw, 0));
		Vector gun = npc->Weapon_ShootPosition();
		EXPECT_NEAR(gun.x, 0.0f, 1e-4f);
		EXPECT_NEAR(gun.y, 0.0f, 1e-4f);
		EXPECT_NEAR(gun.z, 36.0f, 1e-4f);
	}
	npc->m_HackedGunPos = Vector(2, 10, 30); // right, forward, up
	npc->SetAbsAngles(QAngle(0, 90, 0));
	Vector gun = npc->Weapon_ShootPosition();
	EXPECT_NEAR(gun.x, 2.0f, 1e-4f) << "right of a character facing +y is +x";
	EXPECT_NEAR(gun.y, 10.0f, 1e-4f);
	EXPECT_NEAR(gun.z, 30.0f, 1e-4f);
}

TEST_F(CombatCharacterTest, MissTargetsInteractionsAndThingsLyingAbout)
{
	EXPECT_EQ(npc->FindMissTarget(), nullptr) << "no prop within 100 units";
	// Leaves the default class name when none is given, which is how the third entity below
	// becomes something near that is no prop.
	auto place = [](const char* className, const Vector& origin) {
		CTestEntity* entity = CreateTestEntity();
		if (className)
			entity->SetClassname(className);
		UTIL_SetSize(entity, Vector(-4, -4, -4), Vector(4, 4, 4));
		UTIL_SetOrigin(entity, origin);
		return entity;
	};
	place("prop_physics", Vector(300, 0, 0)); // too far
	CTestEntity* crate = place("prop_physics", Vector(50, 0, 0));
	place(nullptr, Vector(-50, 0, 0)); // near, but no prop
	// Asked several times, so that a pick varying between calls would show up.
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(npc->FindMissTarget(), crate);

	// The numbers start at 1 or above and go up by one with each call, so 0 stays free to mean no
	// interaction.
	int first = CBaseCombatCharacter::NewInteractionId();
	EXPECT_GE(first, 1);
	EXPECT_EQ(CBaseCombatCharacter::NewInteractionId(), first + 1);
	EXPECT_EQ(CBaseCombatCharacter::NewInteractionId(), first + 2);
	for (int type : {0, first, first + 1})
		EXPECT_FALSE(npc->HandleInteraction(type, nullptr, player)) << "no barnacle lets go of anybody yet";
	EXPECT_FALSE(npc->IsMarkedForDeletion());

	// 5 units above the character's origin counts as lying on the ground, while 40 is out of
	// reach.
	CTestWeapon* lying = CreateTestWeapon(-1, Vector(20, 0, 5));
	EXPECT_TRUE(npc->Weapon_IsOnGround(lying));
	UTIL_SetOrigin(lying, Vector(20, 0, 40));
	EXPECT_FALSE(npc->Weapon_IsOnGround(lying));
	EXPECT_EQ(npc->Weapon_FindUsable(Vector(500, 500, 100)), nullptr) << "no weapon list yet";

	// The lock keeps out everyone but the one it was made for.
	lying->Lock(2.0f, npc);
	EXPECT_TRUE(lying->IsLocked(player));
	EXPECT_FALSE(lying->IsLocked(npc));
}

TEST_F(CombatCharacterTest, InteractionsReachTheHandlerOnlyWithARealType)
{
	const int type = CBaseCombatCharacter::NewInteractionId();
	const struct
	{
		// The first two rows answer 1 and still expect false: the handler would accept, so only a
		// check of the type ahead of it can refuse. The last row reaches the handler and is
		// refused by its answer.
		int type;
		int answer;
		bool handled;
		bool reaches;
	} cases[] = {
		{0, 1, false, false},
		{-1, 1, false, false},
		{type, 1, true, true},
		{type, 0, false, true},
	};
	for (const auto& c : cases)
	{
		npc->m_interactionsHandled.clear();
		npc->m_interactionAnswer = c.answer;
		EXPECT_EQ(npc->DispatchInteraction(c.type, nullptr, player), c.handled) << c.type;
		EXPECT_EQ(npc->m_interactionsHandled.size(), c.reaches ? 1u : 0u) << c.type;
	}
	// A plain entity is given a real type here, so the kind of entity is the only reason left for
	// false.
	EXPECT_FALSE(CreateTestEntity()->DispatchInteraction(type, nullptr, player)) << "only a combat character handles one";
}

TEST_F(CombatCharacterTest, HealthOnlyForWhatTakesDamageAndTheKilledNPCInput)
{
	npc->AcceptInput("KilledNPC", player, player, variant_t(), 0);
	EXPECT_EQ(npc->m_lastKilled, player);
	CTestEntity* prop = CreateTestEntity();
	npc->AcceptInput("KilledNPC", prop, prop, variant_t(), 0);
	// The earlier value is overwritten with null instead of being kept, so an entity of the wrong
	// kind clears it.
	EXPECT_EQ(npc->m_lastKilled, nullptr) << "only a combat character counts";

	npc->SetMaxHealth(100);
	npc->SetHealth(50);
	// Something that takes no damage cannot be healed either; the 10 points are refused until the
	// setting changes below.
	npc->SetTakeDamage(0);
	EXPECT_EQ(npc->TakeHealth(10, 0), 0);
	EXPECT_EQ(npc->GetHealth(), 50);
	npc->SetTakeDamage(2);
	EXPECT_NE(npc->TakeHealth(10, 0), 0);
	EXPECT_EQ(npc->GetHealth(), 60);
}

TEST_F(CombatCharacterTest, WeaponsAmmunitionAndRelationshipsAreSaved)
{
	const int smg = Ammo("SMG1");
	CTestWeapon* carried = CreateTestWeapon(smg);
	CTestWeapon* active = CreateTestWeapon();
	// The order matters for the checks after loading: the first weapon goes to slot 0, and the
	// second goes to slot 1 and becomes the active one.
	npc->Weapon_Equip(carried);
	npc->Weapon_Equip(active);
	npc->SetAmmoCount(17, smg);
	npc->AddEntityRelationship(player, D_HT, 6);
	npc->AddClassRelationship(3, D_FR, 2);
	npc->m_flFieldOfView = 0.25f;
	npc->m_HackedGunPos = Vector(1, 2, 3);
	npc->KeyValue("physdamagescale", "0.5");
	npc->KeyValue("Relationship", "player D_HT 5");
	// Loading makes the entities anew, so pointers from before it are no use. The indices are kept
	// to find their successors.
	const int npcIndex = npc->entindex(), playerIndex = player->entindex();
	const int carriedIndex = carried->entindex(), activeIndex = active->entindex();
	{
		qv::LogCapture log;
		HostSaveFile save;
		ASSERT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "office1")) << TestHost().LastError();
		// Called by the test itself after the load, before any restored entity is looked at.
		CServerGameDLL::EndRestoreEntities();
	}
	auto* restored = dynamic_cast<CBaseCombatCharacter*>(CBaseEntity::FromEdictIndex(npcIndex));
	ASSERT_NE(restored, nullptr);
	CBaseEntity* target = CBaseEntity::FromEdictIndex(playerIndex);
	ASSERT_NE(target, nullptr);
	EXPECT_EQ(restored->GetWeapon(0), CBaseEntity::FromEdictIndex(carriedIndex));
	EXPECT_EQ(restored->GetWeapon(1), CBaseEntity::FromEdictIndex(activeIndex));
	EXPECT_EQ(restored->GetActiveWeapon(), CBaseEntity::FromEdictIndex(activeIndex));
	EXPECT_EQ(restored->m_iAmmo[smg], 17);
	EXPECT_EQ(restored->GetRelationshipDisposition(target), D_HT);
	// 6 is the priority given in code. The key value asked for 5 and is only kept as a string, so
	// it has neither changed this entry nor added a third to the list.
	EXPECT_EQ(restored->GetRelationshipPriority(target), 6);
	ASSERT_EQ(restored->m_Relationship.Count(), 2);
	EXPECT_EQ(restored->m_Relationship[1].classType, 3);
	EXPECT_FLOAT_EQ(restored->m_flFieldOfView, 0.25f);
	EXPECT_EQ(restored->m_HackedGunPos, Vector(1, 2, 3));
	EXPECT_FLOAT_EQ(restored->m_impactEnergyScale, 0.5f);
	EXPECT_STREQ(STRING(restored->m_RelationshipString), "player D_HT 5");
}

namespace
{
// Each hit lands in turn on a character with 100 health; the health after each is expected.
struct DamageCarryCase
{
	const char* name;
	int takeDamage;
	// One expected health per hit: the test walks both lists with the same index, so they must be
	// equally long.
	std::vector<float> hits;
	std::vector<int> healthAfter;
};
} // namespace

TEST_F(CombatCharacterTest, DamageKeepsTheFractionsOfHitsWhileAlive)
{
	// Fractions add up until they make a whole point. 0.4 three times is 1.2, which takes 1. A hit
	// of 5.7 takes 5 and keeps 0.7, and with the next 5.4 that makes 6.1, so 6 more are lost: 100,
	// 95, 89.
	const DamageCarryCase cases[] = {
		{"three small hits make one", 2, {0.4f, 0.4f, 0.4f}, {100, 100, 99}},
		{"fractions carry into the next hit", 2, {5.7f, 5.4f}, {95, 89}},
		{"events only changes nothing", 1, {5.7f, 0.9f}, {100, 100}},
	};
	for (const DamageCarryCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		// A new character for each case, so that no fraction is carried over from the one before.
		CTestCharacter* target = CreateTestCharacter(9, Vector(0, 300, 0));
		target->SetMaxHealth(100);
		target->SetHealth(100);
		target->SetTakeDamage(c.takeDamage);
		for (size_t i = 0; i < c.hits.size(); ++i)
		{
			target->OnTakeDamage(CTakeDamageInfo(player, player, c.hits[i], DMG_BULLET));
			EXPECT_EQ(target->GetHealth(), c.healthAfter[i]) << "after hit " << i;
		}
		EXPECT_EQ(target->GetLifeState(), LIFESTATE_ALIVE);
	}
}

TEST_F(CombatCharacterTest, TheAttackDirectionPointsAtTheInflictorEvenForEventsOnly)
{
	// With this setting a hit costs no health, but the direction must be recorded all the same.
	npc->SetHealth(100);
	npc->SetTakeDamage(1);
	npc->OnTakeDamage(CTakeDamageInfo(player, player, 10.0f, DMG_BULLET));
	// Shared by all entities, so it always tells of the latest hit on anyone and has to be read
	// straight after it.
	const Vector& direction = CBaseEntity::GetLastAttackDirection();
	EXPECT_GT(direction.x, 0.99f) << "the player stands to the east";
	npc->OnTakeDamage(CTakeDamageInfo(nullptr, nullptr, 10.0f, DMG_BULLET));
	EXPECT_EQ(CBaseEntity::GetLastAttackDirection(), vec3_origin) << "no inflictor, no direction";
	EXPECT_EQ(npc->GetHealth(), 100);
}

TEST_F(CombatCharacterTest, DeathDropsTheWeaponAndTellsTheKillerLater)
{
	CTestWeapon* weapon = CreateTestWeapon();
	npc->Weapon_Equip(weapon);
	ASSERT_EQ(npc->GetActiveWeapon(), weapon);
	// 5 health against a hit of 7.5, enough to kill in one blow.
	npc->SetHealth(5);
	npc->SetTakeDamage(2);
	EXPECT_EQ(npc->OnTakeDamage(CTakeDamageInfo(player, player, 7.5f, DMG_BULLET)), 1);
	EXPECT_NE(npc->GetLifeState(), LIFESTATE_ALIVE);
	EXPECT_EQ(weapon->GetOwner(), nullptr) << "the weapon is dropped";

	// The killer is told through the event queue, not during the damage call. Time is moved and
	// the queue served by hand: at 0.2 s the event is still waiting, and at 0.4 s it has been
	// delivered.
	EXPECT_EQ(player->m_lastKilled, nullptr);
	g_engineGlobals->curtime += 0.2f;
	g_EventQueue.Service();
	EXPECT_EQ(player->m_lastKilled, nullptr) << "not before 0.3 s";
	g_engineGlobals->curtime += 0.2f;
	g_EventQueue.Service();
	EXPECT_EQ(player->m_lastKilled, npc);
}

TEST_F(CombatCharacterTest, TheDeadLoseWholePointsWithoutTheCarry)
{
	npc->SetHealth(0);
	npc->SetLifeState(LIFESTATE_DEAD);
	npc->SetTakeDamage(2);
	// A leftover that would show if it were used: 3.5 + 0.9 = 4.4 would cost 4 points, while 3.5
	// alone costs 3. It must also remain as it was afterwards.
	npc->m_flDamageAccumulator = 0.9f;
	EXPECT_EQ(npc->OnTakeDamage(CTakeDamageInfo(player, player, 3.5f, DMG_BULLET)), 1);
	EXPECT_EQ(npc->GetHealth(), -3);
	EXPECT_FLOAT_EQ(npc->m_flDamageAccumulator, 0.9f);

	npc->SetLifeState(LIFESTATE_DYING);
	// The call still answers 1 for a dying character, so the return value does not tell whether
	// health was lost.
	EXPECT_EQ(npc->OnTakeDamage(CTakeDamageInfo(player, player, 50.0f, DMG_BULLET)), 1);
	EXPECT_EQ(npc->GetHealth(), -3) << "the dying take nothing";
}

TEST_F(CombatCharacterTest, DeathForceOfTheKillingBlow)
{
	// Anything but a blast hands its force on unchanged, with no random part.
	Vector push(3000, 0, 0);
	EXPECT_EQ(npc->CalcDeathForceVector(CTakeDamageInfo(player, player, push, vec3_origin, 10, DMG_BULLET)), push);
	Vector blast(1000, 1000, 500);
	Vector force = npc->CalcDeathForceVector(CTakeDamageInfo(player, player, blast, vec3_origin, 10, DMG_BLAST));
	// 500 * 1.15 = 575. The horizontal 1000 is scaled by a random factor from 0.85 to 1.15, so
	// only its range can be checked, and x must equal y because the two share the factor.
	EXPECT_FLOAT_EQ(force.z, 575.0f) << "an upward blast lifts by 1.15";
	EXPECT_FLOAT_EQ(force.x, force.y) << "one random factor for both horizontal components";
	EXPECT_GE(force.x, 850.0f);
	EXPECT_LE(force.x, 1150.0f);
}
