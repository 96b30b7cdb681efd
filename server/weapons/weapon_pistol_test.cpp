// The pistol fired by a player the host drives tick by tick, and by a test NPC
// on its animation event: click and hold refire, the recoil series, the bullet
// cone's penalty and the dry fire.
#include <gtest/gtest.h>

#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "server/ai/ai_shot.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/relationships.h"
#include "server/player/player.h"
#include "server/weapons/hand_weapons_test_util.h"
#include "server/weapons/weapon_pistol.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"

namespace
{
// Gives each test a fresh active pistol, 100 spare rounds and a released trigger.
class PistolTest : public HandWeaponTest
{
protected:
	void SetUp() override
	{
		// The base fixture goes first, since the player used below comes from it.
		HandWeaponTest::SetUp();
		pistol = dynamic_cast<CWeaponPistol*>(GiveActive("weapon_pistol"));
		ASSERT_NE(pistol, nullptr);
		ammo = GetAmmoDef()->Index("Pistol");
		player->SetAmmoCount(100, ammo);
		Hold(0);
		RunPastTheStart();
	}
	void TearDown() override
	{
		// The trigger is let go before the base fixture takes the host down.
		Hold(0);
		HandWeaponTest::TearDown();
	}
	// Pulls the trigger for one tick and leaves it up for the rest of the period.
	int Clicks(int count, float period)
	{
		// Shots are counted as rounds gone from the clip, so the result holds only if no reload
		// happens during the clicks.
		const int before = pistol->m_iClip1;
		for (int i = 0; i < count; ++i)
		{
			const float start = Now();
			Hold(BUTTON_ATTACK);
			RunTicks(1);
			Hold(0);
			// The tick spent with the trigger down is taken off the period, which keeps clicks
			// evenly spaced from press to press.
			RunSeconds(period - (Now() - start));
		}
		return before - pistol->m_iClip1;
	}
	// One component is enough, because the spread has the same value on all three axes.
	float Cone() { return pistol->GetBulletSpread().x; }

	CWeaponPistol* pistol = nullptr;
	int ammo = -1;
};

TEST_F(PistolTest, EveryClickAtLeastATenthApartFiresAndAHeldTriggerEveryHalfSecond)
{
	// At 0.06 s apart every other click fires: the one at 0.06 falls inside the 0.1 s rest, the
	// one at 0.12 comes after it, and so on, giving three shots from six clicks.
	struct Row
	{
		const char* what;
		int clicks;
		float period;
		int shots;
	} rows[] = {
		{"clicks 0.15 s apart", 6, 0.15f, 6},
		{"clicks 0.3 s apart", 3, 0.3f, 3},
		{"clicks 0.06 s apart", 6, 0.06f, 3},
	};
	for (const Row& row : rows)
	{
		// A refilled clip gives every row enough rounds, so an empty pistol cannot hide a refire
		// error.
		pistol->m_iClip1 = 18;
		EXPECT_EQ(Clicks(row.clicks, row.period), row.shots) << row.what;
		// The pause ends the series and lets the row's last shot settle before the next one
		// starts.
		RunSeconds(1.0f);
	}
	pistol->m_iClip1 = 18;
	Hold(BUTTON_ATTACK);
	RunSeconds(1.6f); // 0, 0.5, 1.0, 1.5
	Hold(0);
	RunTicks(1);
	EXPECT_EQ(pistol->m_iClip1, 14) << "held";
}

TEST_F(PistolTest, AQuickSeriesRecoilsHarderUntilAPauseStartsAfresh)
{
	// Clicks 0.2 s apart stay within the 0.5 s gap, so the count runs 0 to 4; counts of 3 and
	// above share the last recoil.
	const int expected[] = {ACT_VM_PRIMARYATTACK, ACT_VM_RECOIL1, ACT_VM_RECOIL2, ACT_VM_RECOIL3, ACT_VM_RECOIL3};
	for (int activity : expected)
	{
		EXPECT_EQ(Clicks(1, 0.2f), 1);
		EXPECT_EQ(pistol->m_IdealActivity, activity) << pistol->m_nNumShotsFired;
	}
	// Together with the rest of the last click's period this exceeds 0.5 s, so the count returns
	// to 0.
	RunSeconds(0.6f);
	EXPECT_EQ(Clicks(1, 0.2f), 1);
	EXPECT_EQ(pistol->m_IdealActivity, ACT_VM_PRIMARYATTACK);
}

TEST_F(PistolTest, TheConeWidensWithEveryShotAndNarrowsWhileTheTriggerRests)
{
	EXPECT_NEAR(Cone(), 0.00873f, 1e-6f);
	Hold(BUTTON_ATTACK);
	RunSeconds(3.6f); // eight shots held
	// Eight shots at 0.2 each are stored as 1.6, above the 1.5 limit, while the cone below already
	// stands at its widest.
	EXPECT_NEAR(pistol->m_flAccuracyPenalty, 1.6f, 1e-4f);
	EXPECT_NEAR(Cone(), 0.05234f, 1e-6f);
	const float lastShot = pistol->m_flLastAttackTime;
	Hold(0);
	RunSeconds(lastShot + 0.09f - PlayerNow());
	EXPECT_NEAR(pistol->m_flAccuracyPenalty, 1.6f, 1e-4f) << "not before a tenth of a second";
	// The first draining frame brings 1.6 down to 1.5 and later ones take off about one unit per
	// second, leaving roughly 1.3 here.
	RunSeconds(0.2f);
	EXPECT_LT(pistol->m_flAccuracyPenalty, 1.5f) << "clamped, then falling";
	EXPECT_GT(Cone(), 0.04f);
	// The remaining penalty is below 1.5, so this long a rest empties it.
	RunSeconds(1.5f);
	EXPECT_NEAR(Cone(), 0.00873f, 1e-6f);

	// Half the limit gives the middle cone, twice the limit is clamped to the widest, and with the
	// convar at 0 the penalty has no effect.
	struct Row
	{
		const char* accuracy;
		float penalty, cone;
	} rows[] = {{"1", 0.75f, 0.030535f}, {"1", 3.0f, 0.05234f}, {"0", 0.0f, 0.0349f}, {"0", 1.5f, 0.0349f}};
	for (const Row& row : rows)
	{
		ConVarValue accuracy("pistol_use_new_accuracy", row.accuracy);
		pistol->m_flAccuracyPenalty = row.penalty;
		EXPECT_NEAR(Cone(), row.cone, 1e-5f) << row.accuracy << " " << row.penalty;
	}
}

TEST_F(PistolTest, AReloadClearsThePenaltyOnlyWhenItStarts)
{
	pistol->m_flAccuracyPenalty = 1.0f;
	// A full clip makes the reload refuse to start, which must leave the penalty alone.
	pistol->m_iClip1 = 18;
	EXPECT_FALSE(pistol->Reload()) << "full clip";
	EXPECT_EQ(pistol->m_flAccuracyPenalty, 1.0f);
	pistol->m_iClip1 = 3;
	ClearSounds();
	EXPECT_TRUE(pistol->Reload());
	EXPECT_EQ(pistol->m_flAccuracyPenalty, 0.0f);
	EXPECT_EQ(Played("Pistol.Magazine"), 1);
}

TEST_F(PistolTest, AHeldTriggerOnAnEmptyPistolClicksOncePerDryFire)
{
	pistol->m_iClip1 = 0;
	// Without spare rounds no reload can refill the clip and end the dry fire.
	player->SetAmmoCount(0, ammo);
	ClearSounds();
	Hold(BUTTON_ATTACK);
	RunSeconds(1.0f);
	Hold(0);
	// A dry fire lasts 0.3 s: clicks at 0, 0.3, 0.6 and 0.9.
	EXPECT_GE(Played("Pistol.Click"), 3);
	// The range leaves room for tick rounding around the expected four clicks.
	EXPECT_LE(Played("Pistol.Click"), 5);
	EXPECT_EQ(pistol->m_IdealActivity, ACT_VM_DRYFIRE);
}

TEST_F(PistolTest, AnNPCFiresOneExactBulletOnItsEventWithAWiderCone)
{
	AddBackstopRoom();
	ConVarValue stats("ai_shot_stats", "1");
	CWeaponTestNPC* npc = SpawnNPC(Vector(0, 0, 0));
	auto* held = static_cast<CWeaponPistol*>(CBaseEntity::Create("weapon_pistol", Vector(0, 0, 0), QAngle()));
	npc->Weapon_Equip(held);
	ASSERT_EQ(npc->GetActiveWeapon(), held);
	EXPECT_NEAR(held->GetBulletSpread().x, 0.04362f, 1e-6f);
	player->SetAbsOrigin(Vector(300, 0, 0));
	npc->AddEntityRelationship(player, D_HT, 0);
	npc->SetEnemy(player);
	const int clip = held->m_iClip1;
	// The event is sent directly, so the shot does not depend on an animation reaching its firing
	// frame.
	NPCEvent(npc, 3014);
	EXPECT_EQ(npc->m_nTotalShots, 1);
	EXPECT_EQ(held->m_iClip1, clip - 1);
	EXPECT_EQ(Played("Pistol.CrackFar"), 1);
	// Checks that the pistol's activity table is the one the weapon translates with.
	EXPECT_EQ(held->ActivityOverride(ACT_RANGE_ATTACK1, nullptr), ACT_RANGE_ATTACK_PISTOL);
}
} // namespace
