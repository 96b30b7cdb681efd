// The frag grenade in the hands of a player the host drives: the wind-up that
// waits for its hold point, throw, lob and roll, where the grenade starts and
// how fast, and the events an NPC operator cannot use.
#include <gtest/gtest.h>

#include <vector>

#include "brodel1/math/mathlib.h"
#include "server/animation/basegrenade.h"
#include "server/entity/entitylist.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/weapons/hand_weapons_test_util.h"
#include "server/weapons/weapon_frag.h"
#include "shared/animation/studio_queries.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"

namespace
{
class FragTest : public HandWeaponTest
{
protected:
	void SetUp() override
	{
		HandWeaponTest::SetUp();
		frag = dynamic_cast<CWeaponFrag*>(GiveActive("weapon_frag"));
		ASSERT_NE(frag, nullptr);
		grenades = GetAmmoDef()->Index("Grenade");
		player->SetAmmoCount(5, grenades);
		RunPastTheStart();
	}
	// Lists the grenades that exist now, so one that has gone off no longer counts. Collecting
	// them first also lets ClearThrown remove them without disturbing the search.
	std::vector<CBaseGrenade*> Thrown()
	{
		std::vector<CBaseGrenade*> found;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "npc_handgrenade"); e;
			 e = gEntList.FindEntityByClassname(e, "npc_handgrenade"))
			found.push_back(static_cast<CBaseGrenade*>(e));
		return found;
	}
	void ClearThrown()
	{
		for (CBaseGrenade* grenade : Thrown())
			UTIL_Remove(grenade);
		// Removal takes effect at the end of a frame, so a tick has to pass before Thrown stops
		// finding them.
		RunTicks(1);
	}
	// Hands the event straight to the weapon, with no wind-up or animation needed.
	void Event(int number, CBaseCombatCharacter* operatorCharacter)
	{
		animevent_t event;
		event.event = number;
		frag->Operator_HandleAnimEvent(&event, operatorCharacter);
	}

	CWeaponFrag* frag = nullptr;
	int grenades = -1;
};

TEST_F(FragTest, AnEarlyReleaseWaitsForTheHoldPointThenThrowsAtOnce)
{
	Hold(BUTTON_ATTACK);
	RunTicks(2);
	// Let go after two ticks, well before the hold point.
	Hold(0);
	EXPECT_EQ(frag->m_AttackPaused, CWeaponFrag::ATTACK_THROW);
	EXPECT_EQ(frag->m_IdealActivity, ACT_VM_PULLBACK_HIGH);
	int tick = 0;
	// The activity is checked as well because the flag can be set and cleared within one tick; the
	// limit of 100 ticks keeps a wind-up that never finishes from hanging the test.
	while (!frag->m_fDrawbackFinished && frag->m_IdealActivity == ACT_VM_PULLBACK_HIGH && tick++ < 100)
		RunTicks(1);
	EXPECT_GT(tick, 10) << "the early release threw nothing before the hold point";
	RunTicks(1);
	EXPECT_EQ(frag->m_IdealActivity, ACT_VM_THROW);
	ClearSounds();
	for (int i = 0; i < 100 && Thrown().empty(); ++i)
		RunTicks(1);
	ASSERT_EQ(Thrown().size(), 1u);
	// Of five grenades one is taken, by the event that released it.
	EXPECT_EQ(player->GetAmmoCount(grenades), 4);
	EXPECT_EQ(Played("Frag.Toss"), 1);
	EXPECT_TRUE(frag->m_bRedraw);
	RunSeconds(1.5f);
	EXPECT_FALSE(frag->m_bRedraw) << "drawn again";
	EXPECT_EQ(Thrown().size(), 1u);
	// Together with the 1.5 s above this makes 3.5 s, past the 3 s fuse.
	RunSeconds(2.0f);
	EXPECT_TRUE(Thrown().empty()) << "gone off three seconds after the throw";
}

TEST_F(FragTest, TheSecondButtonRollsWhenCrouchedAndLobsStanding)
{
	struct Row
	{
		// Buttons held along with the attack button. They stay down when it is released, because
		// that is when the weapon looks at the duck button.
		int extra;
		int activity;
		const char* sound;
	} rows[] = {{0, ACT_VM_HAULBACK, "Frag.Lob"}, {0x4, ACT_VM_SECONDARYATTACK, "Frag.Bowl"}};
	for (const Row& row : rows)
	{
		Hold(BUTTON_ATTACK2 | row.extra);
		// Long enough to pass the hold point; the button is still down, so the flag stays set.
		RunSeconds(0.7f);
		EXPECT_TRUE(frag->m_fDrawbackFinished);
		ClearSounds();
		Hold(row.extra);
		RunTicks(1);
		EXPECT_EQ(frag->m_IdealActivity, row.activity) << row.sound;
		RunSeconds(0.4f);
		EXPECT_EQ(Played(row.sound), 1);
		EXPECT_EQ(Thrown().size(), 1u) << row.sound;
		Hold(0);
		// Gives the next grenade time to be drawn, since a pending redraw would refuse the next
		// row's attack. The old grenade, still short of its 3 s fuse, is then removed so that the
		// next row counts only its own.
		RunSeconds(1.5f);
		ClearThrown();
	}
}

TEST_F(FragTest, AThrowStartsClearOfTheWallAndCarriesThePlayersVelocity)
{
	struct Row
	{
		const char* what;
		float eyeX;
		Vector velocity;
	} rows[] = {{"in the open", 800.0f, Vector(0, 0, 0)},
				{"running", 800.0f, Vector(200, 0, 0)},
				{"face to the wall", 980.0f, Vector(0, 0, 0)}};
	for (const Row& row : rows)
	{
		EyeAt(Vector(row.eyeX, 0, 64), QAngle(0, 0, 0));
		player->SetAbsVelocity(row.velocity);
		const float now = Now();
		// Called directly, so neither the pending redraw nor the ammunition count affects the
		// later rows.
		frag->ThrowGrenade(player);
		std::vector<CBaseGrenade*> thrown = Thrown();
		ASSERT_EQ(thrown.size(), 1u) << row.what;
		CBaseGrenade* grenade = thrown[0];
		// With the eye at 980 the unclamped start would be 998; 994 is the wall's 1000 less the
		// box's half width of 6, plus a little tolerance.
		EXPECT_LE(grenade->GetAbsOrigin().x, 994.1f) << row.what;
		if (row.eyeX < 900.0f)
		{
			EXPECT_NEAR(grenade->GetAbsOrigin().x, row.eyeX + 18.0f, 0.1f) << row.what;
		}
		// Being near the wall shortens only the start, not the speed: the last row still expects
		// the full 1200, and the running row 200 + 1200 = 1400.
		EXPECT_NEAR(grenade->GetAbsVelocity().x, row.velocity.x + 1200.0f, 1.0f) << row.what;
		EXPECT_NEAR(grenade->GetAbsVelocity().z, 120.0f, 1.0f) << row.what;
		EXPECT_NEAR(grenade->m_flDetonateTime, now + 3.0f, 0.001f) << row.what;
		EXPECT_EQ(grenade->GetThrower(), player) << row.what;
		ClearThrown();
	}
	player->SetAbsVelocity(Vector(0, 0, 0));
}

TEST_F(FragTest, OnlyAPlayerThrowsOnTheGrenadeEvents)
{
	CWeaponTestNPC* npc = SpawnNPC(Vector(0, 300, 0));
	npc->SetAmmoCount(3, grenades);
	for (int number : {3005, 3013, 3016})
	{
		// The handler gives up before it takes ammunition, so the NPC's three and the player's
		// five must both be untouched.
		Event(number, npc);
		EXPECT_TRUE(Thrown().empty()) << number;
		EXPECT_EQ(npc->GetAmmoCount(grenades), 3) << number;
		EXPECT_EQ(player->GetAmmoCount(grenades), 5) << number;
	}
	// The same event number works once the operator is a player, so it was the operator that made
	// the difference.
	Event(3016, player);
	EXPECT_EQ(Thrown().size(), 1u);
	EXPECT_EQ(player->GetAmmoCount(grenades), 4);
	EXPECT_EQ(frag->ActivityOverride(ACT_RANGE_ATTACK1, nullptr), ACT_RANGE_ATTACK_SLAM);
}

TEST_F(FragTest, WindingUpTheLastGrenadeSwitchesAwayButTheThrowStillHappens)
{
	CBaseCombatWeapon* crowbar = dynamic_cast<CBaseCombatWeapon*>(player->GiveNamedItem("weapon_crowbar"));
	ASSERT_NE(crowbar, nullptr);
	// Receiving the crowbar may have made it the active weapon.
	if (player->GetActiveWeapon() != frag)
	{
		ASSERT_TRUE(player->Weapon_Switch(frag));
	}
	// WindUp switches away when the count is zero, and PrimaryAttack does not check the count
	// itself.
	player->SetAmmoCount(0, grenades);
	frag->PrimaryAttack();
	EXPECT_EQ(frag->m_AttackPaused, CWeaponFrag::ATTACK_THROW);
	EXPECT_EQ(player->GetActiveWeapon(), crowbar) << "nothing is left to draw after this one";
	// The handler asks neither whether the weapon is active nor what the count is, so the grenade
	// still appears.
	Event(3005, player);
	EXPECT_EQ(Thrown().size(), 1u);
}
} // namespace
