// The SMG1 fired by a player the host drives and by a test NPC on its event:
// recoil by shot count, the launcher's timing, water and failures, and the
// NPC's range by its class.
#include <gtest/gtest.h>

#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_shot.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/basegrenade.h"
#include "server/animation/relationships.h"
#include "server/entry/entityfactory.h"
#include "server/player/player.h"
#include "server/weapons/hand_weapons_test_util.h"
#include "server/weapons/weapon_smg1.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"

namespace
{
// A factory whose entities never come to be.
class CFailingFactory : public IEntityFactory
{
public:
	// Returning null plays the part of a grenade that could not be made, which sends the launcher
	// down its failure path.
	IServerNetworkable* Create(const char*) override { return nullptr; }
	void Destroy(IServerNetworkable*) override {}
};

// Puts a factory in place of the launcher grenade's for one scope.
class GrenadeFactory
{
public:
	// The initialiser list looks up the installed factory before the body replaces it, and the
	// destructor puts that one back. Because it is tied to the scope, a failed ASSERT that leaves
	// the test early restores it too.
	explicit GrenadeFactory(IEntityFactory* factory) : m_old(EntityFactoryDictionary()->FindFactory("grenade_ar2"))
	{
		EntityFactoryDictionary()->InstallFactory(factory, "grenade_ar2");
	}
	~GrenadeFactory() { EntityFactoryDictionary()->InstallFactory(m_old, "grenade_ar2"); }

private:
	IEntityFactory* m_old;
};

class SMG1Test : public HandWeaponTest
{
protected:
	void SetUp() override
	{
		HandWeaponTest::SetUp();
		smg = dynamic_cast<CWeaponSMG1*>(GiveActive("weapon_smg1"));
		// A fatal failure in SetUp keeps the test body from running, so the tests use smg without
		// checking it again.
		ASSERT_NE(smg, nullptr);
		grenades = GetAmmoDef()->Index("SMG1_Grenade");
		player->SetAmmoCount(90, GetAmmoDef()->Index("SMG1"));
		player->SetAmmoCount(3, grenades);
		RunPastTheStart();
	}
	CWeaponSMG1* smg = nullptr;
	int grenades = -1;
};

TEST_F(SMG1Test, AHeldTriggerRecoilsByTheShotCount)
{
	// The base counts each shot before it asks for the activity.
	const int expected[] = {ACT_VM_PRIMARYATTACK, ACT_VM_RECOIL1, ACT_VM_RECOIL2, ACT_VM_RECOIL3, ACT_VM_RECOIL3,
							ACT_VM_RECOIL3};
	Hold(BUTTON_ATTACK);
	int seen = 0;
	for (int tick = 0; tick < 200 && seen < 6; ++tick)
	{
		// Comparing the clip before and after one tick finds the ticks in which a shot was fired,
		// and the activity is read before another tick can change it. The limit of 200 ticks ends
		// the loop if the gun stops firing; the count below then fails.
		const int clip = smg->m_iClip1;
		RunTicks(1);
		if (smg->m_iClip1 == clip)
			continue;
		EXPECT_EQ(smg->m_IdealActivity, expected[seen]) << "shot " << seen + 1;
		++seen;
	}
	EXPECT_EQ(seen, 6);
	Hold(0);
	RunTicks(2);
	EXPECT_EQ(smg->m_nShotsFired, 0) << "a released trigger ends the burst";
}

TEST_F(SMG1Test, TheLauncherKeepsItsOwnTimeThroughAReloadAndCancelsIt)
{
	// The order of these two matters: launched is destroyed first and puts the old factory back
	// while contact still exists.
	CEntityFactory<CBaseGrenadeContact> contact("test_launcher_grenade");
	GrenadeFactory launched(&contact);
	const float t = Now();
	smg->SecondaryAttack();
	EXPECT_EQ(player->GetAmmoCount(grenades), 2);
	EXPECT_EQ(Played("SMG1.Launch"), 1);
	EXPECT_EQ(smg->m_IdealActivity, ACT_VM_SECONDARYATTACK);
	EXPECT_NEAR(smg->m_flNextPrimaryAttack, t + 0.5f, 1e-4f);
	EXPECT_NEAR(smg->m_flNextSecondaryAttack, t + 1.0f, 1e-4f);
	EXPECT_NEAR(player->m_flFlashTime, t + 0.5f, 1e-4f);

	// At t + 0.2 the launcher still has 0.8 s to wait. Ten rounds leave the clip short, so the
	// reload has something to take from the 90 carried.
	RunSeconds(0.2f);
	smg->m_iClip1 = 10;
	ASSERT_TRUE(smg->Reload());
	EXPECT_TRUE(smg->m_bInReload);
	EXPECT_NEAR(smg->m_flNextSecondaryAttack, t + 1.0f, 1e-4f) << "not pushed back";
	// The player's own wait must end with the launcher's, at t + 1.0, and not with the reload.
	// Otherwise the grenade below could not interrupt it.
	EXPECT_NEAR(player->m_flNextAttack, t + 1.0f, 1e-4f);
	EXPECT_GT(smg->m_flNextPrimaryAttack, t + 0.5f) << "bullets wait for the reload";

	// Runs out what is left of the launcher's second, counted from the launch and not from the
	// reload.
	RunSeconds(t + 1.0f - Now());
	smg->SecondaryAttack();
	EXPECT_FALSE(smg->m_bInReload) << "a grenade cancels the reload";
	EXPECT_EQ(player->GetAmmoCount(grenades), 1);
}

TEST_F(SMG1Test, TheLauncherDryFiresUnderWaterOrEmptyAndFiresNothingItCannotMake)
{
	CEntityFactory<CBaseGrenadeContact> contact("test_launcher_grenade");
	struct Row
	{
		const char* what;
		int water, carried;
		IEntityFactory* factory;
		bool launches, dryFires;
	} rows[] = {
		{"waist deep", 2, 3, &contact, true, false},
		{"submerged", 3, 3, &contact, false, true},
		{"no grenades", 0, 0, &contact, false, true},
		{"the grenade cannot be made", 0, 3, nullptr, false, false},
	};
	CFailingFactory failing;
	for (const Row& row : rows)
	{
		// Built anew for each row and undone at the end of the pass, so a row's factory does not
		// leak into the next. A null in the table selects the failing factory.
		GrenadeFactory factory(row.factory ? row.factory : &failing);
		player->SetWaterLevel(row.water);
		player->SetAmmoCount(row.carried, grenades);
		// Each row starts with no wait, a reload under way and the idle animation, so a difference
		// seen afterwards comes from this one call.
		smg->m_flNextSecondaryAttack = smg->m_flNextPrimaryAttack = 0.0f;
		smg->m_bInReload = true;
		smg->SendWeaponAnim(ACT_VM_IDLE);
		ClearSounds();
		smg->SecondaryAttack();
		EXPECT_EQ(player->GetAmmoCount(grenades), row.carried - (row.launches ? 1 : 0)) << row.what;
		EXPECT_EQ(Played("SMG1.Launch"), row.launches ? 1 : 0) << row.what;
		EXPECT_EQ(Played("SMG1.Click"), row.dryFires ? 1 : 0) << row.what;
		EXPECT_EQ(smg->m_IdealActivity,
				  row.launches ? ACT_VM_SECONDARYATTACK : (row.dryFires ? ACT_VM_DRYFIRE : ACT_VM_IDLE))
			<< row.what;
		EXPECT_EQ(smg->m_bInReload, !row.launches) << row.what;
		// A launch waits a second and a dry fire half a second. A grenade that cannot be made
		// leaves the time at the 0 set above, along with the ammunition, the animation and the
		// reload.
		const float due = row.launches ? Now() + 1.0f : (row.dryFires ? Now() + 0.5f : 0.0f);
		EXPECT_NEAR(smg->m_flNextSecondaryAttack, due, 1e-4f) << row.what;
	}
	player->SetWaterLevel(0);
}

TEST_F(SMG1Test, AnNPCsRangeFollowsItsClassAndItsEventFiresOneBullet)
{
	AddBackstopRoom();
	ConVarValue stats("ai_shot_stats", "1");
	auto* held = static_cast<CWeaponSMG1*>(CBaseEntity::Create("weapon_smg1", Vector(0, 0, 0), QAngle()));
	CWeaponTestNPC* ally = SpawnNPC(Vector(0, 0, 0));
	ally->m_class = 2;
	ally->Weapon_Equip(held);
	EXPECT_EQ(held->m_fMaxRange1, 3000.0f);
	// The same gun changes hands, which shows that the range is set anew on equipping: 3000 for
	// the NPC of class 2, then 1400 for the other.
	ally->Weapon_Drop(held);
	CWeaponTestNPC* other = SpawnNPC(Vector(0, 100, 0));
	other->Weapon_Equip(held);
	EXPECT_EQ(held->m_fMaxRange1, 1400.0f);

	player->SetAbsOrigin(Vector(300, 100, 0));
	other->AddEntityRelationship(player, D_HT, 0);
	other->GetEnemies()->UpdateRecord(nullptr, player, player->GetAbsOrigin(), 0.0f, true);
	other->SetEnemy(player);
	// The shot sounds follow the weapon's last animation step.
	held->m_flPrevAnimTime = Now() - 0.1f;
	held->m_flAnimTime = Now();
	const int clip = held->m_iClip1;
	// The named attachment does not exist on the model, so the shot has to start from the NPC's
	// shoot position.
	NPCEvent(other, 3002, "no_such_attachment");
	EXPECT_EQ(other->m_nTotalShots, 1) << "from the shoot position";
	EXPECT_EQ(held->m_iClip1, clip - 1);
	EXPECT_GE(Played("SMG1.RattleFar"), 1);
	for (float distance : {10.0f, 500.0f, 5000.0f})
		EXPECT_EQ(held->WeaponRangeAttack2Condition(1.0f, distance), COND_NONE) << distance;
	// Factors on the base spread, from the poorest level to perfect: 7 x 0.04362 is about 0.305,
	// and the last is 0.04362 itself. The loop indexes this array by level, so a new level needs a
	// new entry.
	const float expected[] = {7.0f, 5.0f, 10.0f / 3.0f, 5.0f / 3.0f, 1.0f};
	for (int level = 0; level <= WEAPON_PROFICIENCY_PERFECT; ++level)
		EXPECT_NEAR(held->GetBulletSpreadForProficiency(level).x, 0.04362f * expected[level], 1e-5f) << level;
}
} // namespace
