// The base game's weapon base in a player's hands, in-process under the host:
// the aiming table, the lowered pose near friends and the holstered reload.
#include <gtest/gtest.h>

#include "platform/engine/globalvars.h"
#include "server/animation/basecombatcharacter.h"
#include "server/entity/globalstate.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/entityfactory.h"
#include "server/player/player.h"
#include "server/weapons/basekrcombatweapon.h"
#include "shared/gameplay/ammodef.h"

namespace
{
QV_ENTITY_FACTORY(weapon_krtest, CBaseKRCombatWeapon);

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
	kr->HolsteredFrame();
	EXPECT_EQ(kr->m_iClip1, 0) << "not yet the auto-reload time";

	kr->m_flHolsterTime = Now() - 3.1f;
	kr->HolsteredFrame();
	EXPECT_EQ(kr->m_iClip1, 6);
	EXPECT_EQ(player->GetAmmoCount(smg), 14);
	EXPECT_NEAR(kr->m_flHolsterTime, Now(), 0.001f);

	kr->m_iClip1 = 0;
	kr->HolsteredFrame();
	EXPECT_EQ(kr->m_iClip1, 0) << "again only a period later";

	// The weapon in hand never reloads this way.
	ASSERT_TRUE(player->Weapon_Switch(kr));
	kr->m_iClip1 = 0;
	kr->m_flHolsterTime = Now() - 10.0f;
	kr->HolsteredFrame();
	EXPECT_EQ(kr->m_iClip1, 0);
}
} // namespace
