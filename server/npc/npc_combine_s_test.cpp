// The soldier maps place under the in-process host: elite by model name,
// skill values, heavy damage and head shots, and what a kill leaves behind.
#include "server/npc/npc_combine_s.h"

#include "platform/host/host_clients.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/damage_test_util.h"
#include "server/entry/takedamageinfo.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/gameplay/ammodef.h"

namespace
{
// Spawns soldiers in a test level and checks them from outside, through their getters, their
// answers to damage and the items left in the world. Skill values are set before MakeSoldier
// because Spawn reads them once, and the model key is set before DispatchSpawn because Precache
// decides from it whether the soldier is an elite. Kills go through TakeDamage with 50 damage
// against 10 health, so the whole path from the hit to the drops runs. Item tests compare with a
// count taken beforehand, so entities already in the level do not matter.
class SoldierVariantTest : public EntityLevelTest
{
protected:
	CNPC_CombineS* MakeSoldier(const char* model = nullptr)
	{
		auto* soldier = static_cast<CNPC_CombineS*>(CreateEntityByName("npc_combine_s"));
		// Without a model the key stays unset, which sends Precache down its default-model path.
		if (model)
			soldier->KeyValue("model", model);
		soldier->SetAbsOrigin(Vector(0, 0, 0));
		qv::LogCapture quiet;
		DispatchSpawn(soldier);
		return soldier;
	}
};
} // namespace

TEST_F(SoldierVariantTest, TheModelDecidesEliteAndSkillDecidesHealthAndKick)
{
	{
		// The inner block ends the zero settings before the next values are made. Zero also shows
		// that Spawn takes the variable as it is, with no minimum.
		ConVarValue noHealth("sk_combine_s_health", "0");
		ConVarValue noKick("sk_combine_s_kick", "0");
		CNPC_CombineS* plain = MakeSoldier();
		EXPECT_FALSE(plain->IsElite());
		EXPECT_STREQ(STRING(plain->GetModelName()), "models/combine_soldier.mdl");
		EXPECT_EQ(plain->GetHealth(), 0);
		EXPECT_EQ(plain->GetKickDamage(), 0);
		EXPECT_TRUE(plain->IsSpecialCreature());
	}

	ConVarValue health("sk_combine_s_health", "40");
	// A fraction is used on purpose: 10.7 must come out as 10, which tells cutting from rounding.
	ConVarValue kick("sk_combine_s_kick", "10.7");
	ConVarValue eliteHealth("sk_combine_guard_health", "70");
	ConVarValue eliteKick("sk_combine_guard_kick", "15");
	struct Case
	{
		const char* model;
		bool elite;
		int health, kick;
	} cases[] = {
		{"models/combine_soldier.mdl", false, 40, 10},
		{"models/combine_super_soldier.mdl", true, 70, 15},
		{"MODELS/Combine_Super_Soldier.MDL", true, 70, 15},
	};
	for (const Case& c : cases)
	{
		CNPC_CombineS* soldier = MakeSoldier(c.model);
		EXPECT_EQ(soldier->IsElite(), c.elite) << c.model;
		EXPECT_EQ(soldier->GetHealth(), c.health) << c.model;
		EXPECT_EQ(soldier->GetMaxHealth(), c.health) << c.model;
		EXPECT_EQ(soldier->GetKickDamage(), c.kick) << c.model;
	}
}

TEST_F(SoldierVariantTest, HeavyWeaponsAndHalfAShotgunBlastCountAsHeavy)
{
	// 7 pellets of 8 make a blast of 56, so the 28 in the first row sits exactly on the half that
	// still counts. The rows with 20 and 21 carry neither pellets nor a heavy ammo type and so
	// show the base's own limit.
	ConVarValue pellets("sk_plr_num_shotgun_pellets", "7");
	ConVarValue buckshot("sk_plr_dmg_buckshot", "8");
	CNPC_CombineS* soldier = MakeSoldier();
	CAmmoDef* ammo = GetAmmoDef();
	struct Case
	{
		const char* what;
		float damage;
		int type;
		int ammoType;
		bool heavy;
	} cases[] = {
		{"half the blast", 28.0f, 0x20000000 | DMG_BULLET, -1, true},
		{"just under half", 19.0f, 0x20000000 | DMG_BULLET, -1, false},
		{"a rifle round", 5.0f, DMG_BULLET, ammo->Index("AR2"), true},
		{"a plain big hit", 21.0f, DMG_BULLET, -1, true},
		{"a plain small hit", 20.0f, DMG_BULLET, -1, false},
	};
	for (const Case& c : cases)
	{
		// The damage is only asked about and never dealt, so one soldier can serve every row.
		CTakeDamageInfo info(soldier, soldier, c.damage, c.type);
		info.SetAmmoType(c.ammoType);
		EXPECT_EQ(soldier->IsHeavyDamage(info), c.heavy) << c.what;
	}
	CTakeDamageInfo hit(soldier, soldier, 10.0f, DMG_BULLET);
	EXPECT_EQ(soldier->GetHitgroupDamageMultiplier(HITZONE_HEAD, hit), 2.0f);
}

TEST_F(SoldierVariantTest, OnlyAPlayersKillLeavesItemsAndNeverAVialAtFullHealth)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Killer"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(0, -300, 0));
	ConVarValue health("sk_combine_s_health", "10");
	ConVarValue eliteHealth("sk_combine_guard_health", "10");
	CDamageTarget* npcKiller = CreateDamageTarget("rival", Vector(0, 300, 0));
	npcKiller->m_isNPC = true;

	const int vials = CountEntitiesOfClass("item_healthvial");
	const int balls = CountEntitiesOfClass("item_ammo_ar2_altfire");
	CNPC_CombineS* elite = MakeSoldier("models/combine_super_soldier.mdl");
	// The player is already connected here, so the missing ball is due to who the attacker was and
	// not to the lack of a player.
	elite->TakeDamage(CTakeDamageInfo(npcKiller, npcKiller, 50.0f, DMG_BULLET));
	EXPECT_EQ(CountEntitiesOfClass("item_ammo_ar2_altfire"), balls) << "an NPC's kill";

	for (int i = 0; i < 5; ++i)
	{
		CNPC_CombineS* soldier = MakeSoldier("models/combine_super_soldier.mdl");
		soldier->TakeDamage(CTakeDamageInfo(player, player, 50.0f, DMG_BULLET));
	}
	// Elites are used because their ball does not hang on the game rules' answer: five kills by
	// the player must give exactly five.
	EXPECT_EQ(CountEntitiesOfClass("item_ammo_ar2_altfire"), balls + 5);
	EXPECT_EQ(CountEntitiesOfClass("item_healthvial"), vials) << "the player is at full health";
	TestHost().Clients().Disconnect(1, "done");
}

// The killer is an NPC, so DropForPlayer leaves nothing and any new weapon_frag must come from the
// throw that was cut short. The idle soldier shows that death alone adds none.
TEST_F(SoldierVariantTest, DyingMidThrowDropsTheGrenadeInHand)
{
	ConVarValue health("sk_combine_s_health", "10");
	CDamageTarget* rival = CreateDamageTarget("rival", Vector(0, 300, 0));
	rival->m_isNPC = true;
	const int before = CountEntitiesOfClass("weapon_frag");

	CNPC_CombineS* idle = MakeSoldier();
	idle->TakeDamage(CTakeDamageInfo(rival, rival, 50.0f, DMG_BULLET));
	EXPECT_EQ(CountEntitiesOfClass("weapon_frag"), before) << "no grenade in hand";

	CNPC_CombineS* thrower = MakeSoldier();
	thrower->SetActivity(ACT_RANGE_ATTACK2);
	// Stops the test if the activity did not take, since the count below would then fail for the
	// wrong reason.
	ASSERT_EQ(thrower->GetActivity(), ACT_RANGE_ATTACK2);
	thrower->TakeDamage(CTakeDamageInfo(rival, rival, 50.0f, DMG_BULLET));
	EXPECT_EQ(CountEntitiesOfClass("weapon_frag"), before + 1);
}

TEST_F(SoldierVariantTest, AGrenadeChanceOutlivesTheClearingOfAttackConditions)
{
	CNPC_CombineS* soldier = MakeSoldier();
	// The second round guards the other direction: clearing must not create a grenade chance that
	// was not there.
	for (bool couldThrow : {true, false})
	{
		soldier->SetCondition(COND_CAN_RANGE_ATTACK1);
		soldier->SetCondition(COND_CAN_MELEE_ATTACK1);
		if (couldThrow)
			soldier->SetCondition(COND_CAN_RANGE_ATTACK2);
		else
			soldier->ClearCondition(COND_CAN_RANGE_ATTACK2);
		soldier->ClearAttackConditions();
		EXPECT_FALSE(soldier->HasCondition(COND_CAN_RANGE_ATTACK1));
		EXPECT_FALSE(soldier->HasCondition(COND_CAN_MELEE_ATTACK1));
		EXPECT_EQ(soldier->HasCondition(COND_CAN_RANGE_ATTACK2), couldThrow);
	}
}
