// The crowbar in a player's hands and in a test NPC's: the player's reach and
// swing rate, the NPC's decision to swing, and its blow on the animation event.
#include <gtest/gtest.h>

#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/relationships.h"
#include "server/player/player.h"
#include "server/weapons/hand_weapons_test_util.h"
#include "server/weapons/weapon_crowbar.h"

namespace
{
// Adds nothing to the shared fixture; it exists so these tests run under a suite name of their own
// with the inherited player, NPC and sound helpers.
class CrowbarTest : public HandWeaponTest
{
};

TEST_F(CrowbarTest, APlayerReachesSeventyFiveUnitsAndSwingsEveryPointFourSeconds)
{
	auto* crowbar = dynamic_cast<CWeaponCrowbar*>(GiveActive("weapon_crowbar"));
	ASSERT_NE(crowbar, nullptr);
	AddWall(Vector(1000, -500, 0), Vector(1100, 500, 300));
	// The gaps lie on both sides of the crowbar's 75 unit range: 74 must still connect and 110
	// must not.
	struct Row
	{
		float gap; // from the eye to the wall
		int activity;
	} rows[] = {{40.0f, ACT_VM_HITCENTER}, {74.0f, ACT_VM_HITCENTER}, {110.0f, ACT_VM_MISSCENTER}};
	for (const Row& row : rows)
	{
		// The view looks along +x at a wall whose near face is at x = 1000, so a gap of 40 puts
		// the eye at x = 960.
		EyeAt(Vector(1000 - row.gap, 0, 100), QAngle(0, 0, 0));
		// The attack is called directly, so the 0.4 s wait left by the row before does not hold
		// this swing back.
		crowbar->PrimaryAttack();
		EXPECT_EQ(crowbar->m_IdealActivity, row.activity) << row.gap;
		EXPECT_NEAR(crowbar->m_flNextPrimaryAttack, Now() + 0.4f, 0.001f);
	}
	EXPECT_EQ(Played("Crowbar.Whoosh"), 3) << "every swing is heard";
	// The second button does nothing.
	crowbar->m_flNextPrimaryAttack = crowbar->m_flNextSecondaryAttack = Now() - 1.0f;
	// Both attack times were set a second into the past, so a secondary attack that scheduled
	// anything would push its time up to now or later.
	crowbar->SecondaryAttack();
	EXPECT_LT(crowbar->m_flNextSecondaryAttack, Now());
	EXPECT_EQ(crowbar->WeaponMeleeAttack1Condition(1.0f, 10.0f), COND_NONE) << "a player's crowbar has no NPC";
	EXPECT_EQ(crowbar->ActivityOverride(ACT_MELEE_ATTACK1, nullptr), ACT_MELEE_ATTACK_SWING);
	EXPECT_FALSE(crowbar->CanLower()) << "its view model has no lowered pose";
	EXPECT_FALSE(crowbar->Lower());
}

TEST_F(CrowbarTest, AnNPCSwingsWhenTheEnemyIsOrWillBeWithinReach)
{
	ConVarValue lead("sk_crowbar_lead_time", "0.5"); // leads 0.2 to 0.7 s
	CWeaponTestNPC* npc = SpawnNPC(Vector(0, 0, 0));
	auto* crowbar = static_cast<CWeaponCrowbar*>(CBaseEntity::Create("weapon_crowbar", Vector(0, 0, 0), QAngle()));
	npc->Weapon_Equip(crowbar);
	ASSERT_EQ(npc->GetActiveWeapon(), crowbar);
	npc->SetEnemy(player);
	struct Row
	{
		const char* what;
		Vector at;		// the enemy's origin
		Vector velocity; // its smoothed velocity
		// These two are passed straight to the condition and need not agree with the positions:
		// "given as faced" stands behind the NPC yet passes on its dot of 0.7.
		float dot, distance;
		int condition;
	} rows[] = {
		{"close", Vector(40, 0, 0), Vector(0, 0, 0), 1.0f, 40.0f, COND_CAN_MELEE_ATTACK1},
		{"near but running off", Vector(60, 0, 0), Vector(150, 0, 0), 1.0f, 60.0f, COND_CAN_MELEE_ATTACK1},
		{"far and staying", Vector(90, 0, 0), Vector(0, 0, 0), 1.0f, 90.0f, COND_TOO_FAR_TO_ATTACK},
		{"far but coming", Vector(90, 0, 0), Vector(-150, 0, 0), 1.0f, 90.0f, COND_CAN_MELEE_ATTACK1},
		{"far above", Vector(10, 0, 80), Vector(0, 0, 0), 1.0f, 20.0f, COND_TOO_FAR_TO_ATTACK},
		{"behind", Vector(-40, 0, 0), Vector(0, 0, 0), 0.0f, 40.0f, COND_NOT_FACING_ATTACK},
		{"given as faced", Vector(-40, 0, 0), Vector(0, 0, 0), 0.7f, 40.0f, COND_CAN_MELEE_ATTACK1},
	};
	// The answer must not depend on the random lead. "Far but coming" is predicted between 90 -
	// 150 * 0.2 = 60 and 90 - 150 * 0.7 = -15, in reach for every draw; "near but running off" is
	// predicted at 90 or beyond, so its present 60 must earn the swing.
	for (const Row& row : rows)
	{
		player->SetAbsOrigin(row.at);
		player->m_vecSmoothedVelocity = row.velocity;
		for (int draw = 0; draw < 10; ++draw) // every lead the random draw may give
			EXPECT_EQ(crowbar->WeaponMeleeAttack1Condition(row.dot, row.distance), row.condition) << row.what;
	}
	player->m_vecSmoothedVelocity = Vector(0, 0, 0);
	npc->SetEnemy(nullptr);
	// Facing and distance would both allow a swing here, so only the missing enemy can produce
	// COND_NONE.
	EXPECT_EQ(crowbar->WeaponMeleeAttack1Condition(1.0f, 10.0f), COND_NONE);
}

TEST_F(CrowbarTest, AnNPCsBlowOnItsEventDealsTheTruncatedDamageOrMisses)
{
	// The fraction tells truncation from rounding: 7.9 becomes 7 and leaves 93 of 100 health,
	// where rounding would leave 92.
	ConVarValue damage("sk_npc_dmg_crowbar", "7.9");
	CWeaponTestNPC* npc = SpawnNPC(Vector(0, 0, 0));
	auto* crowbar = static_cast<CWeaponCrowbar*>(CBaseEntity::Create("weapon_crowbar", Vector(0, 0, 0), QAngle()));
	npc->Weapon_Equip(crowbar);
	// Another NPC takes the blow: a player's damage would go through the skill's scaling.
	CWeaponTestNPC* victim = SpawnNPC(Vector(40, 0, 0), 180.0f);
	victim->SetHealth(100);
	npc->AddEntityRelationship(victim, D_HT, 0);
	npc->SetEnemy(victim);
	NPCEvent(npc, 3001);
	EXPECT_EQ(victim->GetHealth(), 93);
	EXPECT_EQ(Played("Crowbar.Thud"), 1);
	EXPECT_EQ(Played("Crowbar.Whoosh"), 0);

	// At 300 units the same event must miss. Sounds are not cleared in between, so the single
	// whoosh counted below belongs to this blow.
	victim->SetAbsOrigin(Vector(300, 0, 0));
	NPCEvent(npc, 3001);
	EXPECT_EQ(victim->GetHealth(), 93);
	EXPECT_EQ(Played("Crowbar.Whoosh"), 1);
}

TEST_F(CrowbarTest, TheCubemapWeaponAlwaysSaysItHasAmmunition)
{
	CBaseCombatWeapon* cubemap = GiveActive("weapon_cubemap");
	ASSERT_NE(cubemap, nullptr);
	EXPECT_TRUE(cubemap->HasAnyAmmo());
}
} // namespace
