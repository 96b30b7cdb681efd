// The base game's weapon base in a player's hands, in-process under the host:
// the aiming table, the lowered pose near friends and the holstered reload.
#include <gtest/gtest.h>

#include "platform/engine/globalvars.h"
#include "server/animation/basecombatcharacter.h"
#include "server/entity/globalstate.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/entityfactory.h"
#include "server/player/kr2_player.h"
#include "server/player/player.h"
#include "server/weapons/basekrcombatweapon.h"
#include "server/weapons/krmachinegun.h"
#include "shared/gameplay/ammodef.h"

namespace
{
QV_ENTITY_FACTORY(weapon_krtest, CBaseKRCombatWeapon);

// A machine gun at ten rounds a second on the KR test script.
class CKRTestMachineGun : public CKRMachineGun
{
public:
	QV_CLASS(CKRTestMachineGun, CKRMachineGun);
	float GetFireRate() override { return 0.1f; }
};
QV_ENTITY_FACTORY(weapon_krtest_mg, CKRTestMachineGun);
QV_ENTITY_FACTORY(weapon_krtest_select, CKRSelectFireMachineGun);

class KRWeaponTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		ClientsLevelTest::SetUp();
		RunTicks(10);
		player = Connect(1);
		ASSERT_NE(player, nullptr);
		smg = GetAmmoDef()->Index("SMG1");
		kr = dynamic_cast<CBaseKRCombatWeapon*>(player->GiveNamedItem("weapon_krtest"));
		ASSERT_NE(kr, nullptr);
	}
	void TearDown() override
	{
		ResetGlobalState();
		ClientsLevelTest::TearDown();
	}

	float Now() const { return g_engineGlobals->curtime; }

	CBasePlayer* player = nullptr;
	CBaseKRCombatWeapon* kr = nullptr;
	int smg = -1;
};

TEST_F(KRWeaponTest, ProficiencyWidensTheSpreadByTheTableAndNamesOnlyItsRows)
{
	const float base = kr->GetBulletSpread().x;
	const float scales[] = {2.5f, 2.0f, 1.5f, 1.25f, 1.0f};
	const char* names[] = {"Poor", "Average", "Good", "Very Good", "Perfect"};
	for (int level = 0; level <= WEAPON_PROFICIENCY_PERFECT; ++level)
	{
		EXPECT_FLOAT_EQ(kr->GetBulletSpreadForProficiency(level).x, base * scales[level]) << level;
		EXPECT_FLOAT_EQ(kr->GetSpreadBias(level), 1.0f) << level;
		EXPECT_STREQ(GetWeaponProficiencyName(level), names[level]);
	}
	for (int level : {-1, 5})
		EXPECT_STREQ(GetWeaponProficiencyName(level), "<<Invalid>>") << level;
}

TEST_F(KRWeaponTest, AFriendlyEncounterAsksAnIdleWeaponToBeLowered)
{
	struct Row
	{
		int ideal;
		bool lowered, friendly, expected;
	} rows[] = {
		{ACT_VM_IDLE, false, false, false},		  {ACT_VM_IDLE, false, true, true},
		{ACT_VM_IDLE, true, false, true},		  {ACT_VM_LOWERED_TO_IDLE, false, true, true},
		{ACT_VM_PRIMARYATTACK, true, true, false}, {ACT_VM_RELOAD, false, true, false},
	};
	const int global = GlobalEntity_Add("friendly_encounter", "", GLOBAL_OFF);
	for (const Row& row : rows)
	{
		GlobalEntity_SetState(global, row.friendly ? GLOBAL_ON : GLOBAL_OFF);
		kr->m_IdealActivity = row.ideal;
		kr->m_bLowered = row.lowered;
		EXPECT_EQ(kr->ShouldBeLowered(), row.expected) << row.ideal << " " << row.lowered << " " << row.friendly;
	}
}

TEST_F(KRWeaponTest, ThePlayersLowerAndReadyAnswerTheWeaponsOwnLowerAndRaise)
{
	auto* kr2 = dynamic_cast<CKR2_Player*>(player);
	ASSERT_NE(kr2, nullptr);
	if (player->GetActiveWeapon() != kr)
	{
		ASSERT_TRUE(player->Weapon_Switch(kr));
	}
	// The test gun's view model has a lowered idle but no raise activity.
	EXPECT_TRUE(kr2->Weapon_Lower());
	EXPECT_TRUE(kr2->m_KR2Local.m_bWeaponLowered);
	EXPECT_TRUE(kr->m_bLowered);
	EXPECT_TRUE(kr2->Weapon_Lower()) << "already lowered";
	EXPECT_FALSE(kr2->Weapon_Ready());
	EXPECT_FALSE(kr2->m_KR2Local.m_bWeaponLowered);
	EXPECT_TRUE(kr2->Weapon_Ready()) << "already ready";

	// A weapon that is not a base-game one is lowered by the player alone.
	CBaseCombatWeapon* other = dynamic_cast<CBaseCombatWeapon*>(player->GiveNamedItem("weapon_testgun"));
	ASSERT_NE(other, nullptr);
	if (player->GetActiveWeapon() != other)
	{
		ASSERT_TRUE(player->Weapon_Switch(other));
	}
	kr->m_bLowered = false;
	EXPECT_FALSE(kr2->Weapon_Lower());
	EXPECT_TRUE(kr2->m_KR2Local.m_bWeaponLowered);
	EXPECT_FALSE(kr->m_bLowered);
}

TEST_F(KRWeaponTest, AHolsteredWeaponReloadsItselfOncePerPeriod)
{
	// Another weapon in hand, the KR weapon holstered with an empty clip.
	CBaseCombatWeapon* other = dynamic_cast<CBaseCombatWeapon*>(player->GiveNamedItem("weapon_testgun"));
	ASSERT_NE(other, nullptr);
	if (player->GetActiveWeapon() != other)
	{
		ASSERT_TRUE(player->Weapon_Switch(other));
	}
	ASSERT_NE(player->GetActiveWeapon(), kr);
	EXPECT_NEAR(kr->m_flHolsterTime, Now(), 0.001f);
	kr->m_iClip1 = 0;
	player->SetAmmoCount(20, smg);

	kr->m_flHolsterTime = Now() - 2.9f;
	kr->ItemHolsterFrame();
	EXPECT_EQ(kr->m_iClip1, 0) << "not yet the auto-reload time";

	kr->m_flHolsterTime = Now() - 3.1f;
	kr->ItemHolsterFrame();
	EXPECT_EQ(kr->m_iClip1, 6);
	EXPECT_EQ(player->GetAmmoCount(smg), 14);
	EXPECT_NEAR(kr->m_flHolsterTime, Now(), 0.001f);

	kr->m_iClip1 = 0;
	kr->ItemHolsterFrame();
	EXPECT_EQ(kr->m_iClip1, 0) << "again only a period later";

	// The weapon in hand never reloads this way.
	ASSERT_TRUE(player->Weapon_Switch(kr));
	kr->m_iClip1 = 0;
	kr->m_flHolsterTime = Now() - 10.0f;
	kr->ItemHolsterFrame();
	EXPECT_EQ(kr->m_iClip1, 0);
}
TEST_F(KRWeaponTest, AMachineGunFiresTheBulletsOfEveryIntervalPassedAndWarnsWhenDry)
{
	auto* gun = dynamic_cast<CKRMachineGun*>(player->GiveNamedItem("weapon_krtest_mg"));
	ASSERT_NE(gun, nullptr);
	if (player->GetActiveWeapon() != gun)
	{
		ASSERT_TRUE(player->Weapon_Switch(gun));
	}
	player->SetAmmoCount(0, smg);
	gun->m_iClip1 = 6;
	gun->m_flNextPrimaryAttack = Now() - 0.35f;
	gun->PrimaryAttack();
	EXPECT_EQ(gun->m_iClip1, 2) << "four bullets in one call";
	EXPECT_NEAR(gun->m_flNextPrimaryAttack, Now() + 0.05f, 0.001f);
	EXPECT_EQ(gun->m_nShotsFired, 1);
	EXPECT_NEAR(player->m_flFlashTime, Now() + 0.5f, 0.001f);

	// The shot that empties the clip with nothing in reserve is the one the suit speaks of.
	gun->m_flNextPrimaryAttack = Now() - 0.15f;
	gun->PrimaryAttack();
	EXPECT_EQ(gun->m_iClip1, 0);
	// An empty clip fires nothing and moves no time.
	const float next = gun->m_flNextPrimaryAttack;
	gun->PrimaryAttack();
	EXPECT_EQ(gun->m_nShotsFired, 2);
	EXPECT_EQ(gun->m_flNextPrimaryAttack, next);

	struct Row
	{
		int clip;
		float dot, distance;
		int condition;
	} rows[] = {
		{0, 1.0f, 100.0f, COND_NO_PRIMARY_AMMO},	 {5, 1.0f, -1.0f, COND_TOO_CLOSE_TO_ATTACK},
		{5, 1.0f, 1e9f, COND_TOO_FAR_TO_ATTACK},	 {5, 0.4f, 100.0f, COND_NOT_FACING_ATTACK},
		{5, 0.6f, 100.0f, COND_CAN_RANGE_ATTACK1},
	};
	gun->m_fMinRange1 = 0.0f;
	gun->m_fMaxRange1 = 1024.0f;
	for (const Row& row : rows)
	{
		gun->m_iClip1 = row.clip;
		EXPECT_EQ(gun->WeaponRangeAttack1Condition(row.dot, row.distance), row.condition) << row.distance;
	}
}

TEST_F(KRWeaponTest, MachineGunKickGrowsWithTheBurstAndStaysWithinItsLimits)
{
	// The pitch kick is -(0.2 + max * min(duration, slide) / slide), half of it punched;
	// an easy damping of 1 keeps the skill level out of it.
	struct Row
	{
		float duration, pitch;
	} rows[] = {{0.0f, -0.1f}, {0.5f, -0.6f}, {1.0f, -1.1f}, {4.0f, -1.1f}};
	for (const Row& row : rows)
	{
		player->m_Local.m_vecPunchAngle = QAngle(0, 0, 0);
		player->m_Local.m_vecPunchAngleVel = QAngle(0, 0, 0);
		CKRMachineGun::ApplyMachineGunKick(player, 1.0f, 2.0f, row.duration, 1.0f);
		EXPECT_NEAR(player->m_Local.m_vecPunchAngleVel.x, row.pitch * 20.0f, 0.01f) << row.duration;
	}
	// Near the limit only what is left of it is added.
	player->m_Local.m_vecPunchAngle = QAngle(-23.9f, 0, 0);
	player->m_Local.m_vecPunchAngleVel = QAngle(0, 0, 0);
	CKRMachineGun::ApplyMachineGunKick(player, 1.0f, 2.0f, 1.0f, 1.0f);
	EXPECT_GE(player->m_Local.m_vecPunchAngleVel.x, -0.1f * 0.5f * 20.0f - 0.01f);
}
TEST_F(KRWeaponTest, ABurstFiresOneRoundAStepAndTheToggleSwitchesModes)
{
	auto* gun = dynamic_cast<CKRSelectFireMachineGun*>(player->GiveNamedItem("weapon_krtest_select"));
	ASSERT_NE(gun, nullptr);
	if (player->GetActiveWeapon() != gun)
	{
		ASSERT_TRUE(player->Weapon_Switch(gun));
	}
	EXPECT_EQ(gun->m_iFireMode, 1);
	gun->SecondaryAttack();
	EXPECT_EQ(gun->m_iFireMode, 3);
	EXPECT_NEAR(gun->m_flNextSecondaryAttack, Now() + 0.3f, 0.001f);

	// Long behind on its next-attack time, a burst still fires one round a step.
	gun->m_iClip1 = 6;
	gun->m_flNextPrimaryAttack = Now() - 1.0f;
	gun->PrimaryAttack();
	EXPECT_EQ(gun->m_iClip1, 5);
	EXPECT_EQ(gun->m_iBurstSize, 2);
	EXPECT_NEAR(gun->m_flNextPrimaryAttack, Now() + 0.5f, 0.001f);
	gun->BurstThink();
	gun->BurstThink();
	EXPECT_EQ(gun->m_iClip1, 3);
	EXPECT_EQ(gun->m_iBurstSize, 0);
	EXPECT_NEAR(gun->m_flNextPrimaryAttack, Now() + 0.5f, 0.001f);

	gun->SecondaryAttack();
	EXPECT_EQ(gun->m_iFireMode, 1);
	gun->m_iFireMode = 2;
	gun->SecondaryAttack();
	EXPECT_EQ(gun->m_iFireMode, 2) << "an unknown mode stays";
}
TEST_F(KRWeaponTest, RealtimeShotSoundsCoverTheLastAnimationIntervalTwoAtMost)
{
	auto* gun = dynamic_cast<CKRMachineGun*>(player->GiveNamedItem("weapon_krtest_mg"));
	ASSERT_NE(gun, nullptr);
	struct Row
	{
		float interval, nextSoundAhead;
		int played;
		float nextAfter;
	} rows[] = {
		{0.15f, -1.0f, 2, 0.2f}, // a late schedule starts now; two rounds of 0.1 fall within 0.15
		{0.15f, 0.2f, 0, 0.2f},	 // nothing due yet
		{5.0f, 0.0f, 2, 0.2f},	 // the interval counts at most 0.2, and two sounds at most
		{0.05f, 0.0f, 1, 0.1f},
		{-1.0f, 0.0f, 0, 0.0f}, // a backwards interval counts as none
	};
	for (const Row& row : rows)
	{
		gun->m_flPrevAnimTime = 10.0f;
		gun->m_flAnimTime = 10.0f + row.interval;
		gun->m_flNextSoundTime = Now() + row.nextSoundAhead;
		EXPECT_EQ(gun->PlayRealtimeShotSounds(), row.played) << row.interval << " " << row.nextSoundAhead;
		EXPECT_NEAR(gun->m_flNextSoundTime, Now() + row.nextAfter, 0.001f) << row.interval;
	}
}
} // namespace
