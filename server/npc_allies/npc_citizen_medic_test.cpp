// Medics and ammunition givers: who they go to and when, what a delivery
// gives, and a medic in a running level walking up to a hurt player.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/globalvars.h"
#include "server/ai/ai_squad.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/animation/basecombatweapon.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/npc_allies/npc_citizen_test_util.h"
#include "server/player/player.h"
#include "shared/gameplay/ammodef.h"

namespace
{
class MedicTest : public PlayerSquadTest
{
protected:
	void SetUp() override
	{
		PlayerSquadTest::SetUp();
		m_player->SetMaxHealth(100);
		m_player->SetHealth(100);
	}
	CNPC_Citizen* Medic(const char* name, const Vector& origin, const char* flags = "131072")
	{
		CNPC_Citizen* medic =
			Townsman(name, origin, {{"spawnflags", flags}, {"additionalequipment", "weapon_testgun"}});
		medic->AddRelationship("npc_citizen D_LI 0", nullptr);
		return medic;
	}
	static float Now() { return g_engineGlobals->curtime; }
};

TEST_F(MedicTest, WhoAMedicGoesToByHealthRechargeAndAsking)
{
	CNPC_Citizen* medic = Medic("doc", Vector(100, 0, 0));
	CNPC_Citizen* mate = Townsman("mate", Vector(0, 100, 0), {});
	medic->AddToSquad("clinic");
	mate->AddToSquad("clinic");
	mate->SetMaxHealth(100);
	RunTicks(1); // out of the tick it spawned and spoke in
	const struct
	{
		bool player; // else the squad mate
		int health;
		float rechargedIn; // seconds until the heal is fully recharged
		bool asked;
		bool wanted;
	} cases[] = {
		{true, 76, 0, false, false}, // 24 missing: less than a heal
		{true, 75, 0, false, true},
		{true, 75, 1, false, false}, // not yet recharged
		{true, 50, 14.9f, true, true}, // ten seconds after a heal: 10 recharged, the forced minimum
		{true, 50, 16, true, false}, // 9 recharged
		{true, 92, 0, true, false},	 // only 8 missing
		{true, 99, -100, true, false},
		{false, 61, 0, false, false},
		{false, 60, 0, false, true},
		{false, 0, 0, false, false}, // the dead are not healed
	};
	for (const auto& c : cases)
	{
		CBaseEntity* target = c.player ? static_cast<CBaseEntity*>(m_player) : mate;
		target->SetHealth(c.health);
		medic->m_flPlayerHealTime = Now() + c.rechargedIn;
		medic->m_flAllyHealTime = Now() + c.rechargedIn;
		EXPECT_EQ(medic->WantsToHealTarget(target, c.asked), c.wanted)
			<< (c.player ? "player" : "mate") << " at " << c.health << ", recharged in " << c.rechargedIn
			<< (c.asked ? ", asked" : "");
	}
}

TEST_F(MedicTest, OnlyArmedFreeMedicsAndGiversCanHeal)
{
	const struct
	{
		const char* flags;
		bool armed;
		bool able;
	} cases[] = {
		{"131072", true, true}, {"131072", false, false}, {"655360", false, false}, // an unarmed medic that also gives
		{"524288", false, true},                                                    // a giver needs no gun
		{"0", true, false},
	};
	int n = 0;
	for (const auto& c : cases)
	{
		const std::string name = "healer" + std::to_string(n++);
		CNPC_Citizen* citizen = c.armed ? Medic(name.c_str(), Vector(100, 0, 0), c.flags)
										: Townsman(name.c_str(), Vector(100, 0, 0), {{"spawnflags", c.flags}});
		EXPECT_EQ(citizen->IsAbleToHeal(), c.able) << c.flags << (c.armed ? " armed" : " unarmed");
		citizen->SetState(NPC_STATE_SCRIPT);
		EXPECT_FALSE(citizen->IsAbleToHeal()) << "not while scripted";
		UTIL_Remove(citizen);
		RunTicks(1);
	}
}

TEST_F(MedicTest, ADeliveryHealsByWhatHasRechargedAndRestartsTheRecharge)
{
	CNPC_Citizen* medic = Medic("doc", Vector(100, 0, 0));
	CNPC_Citizen* mate = Townsman("mate", Vector(0, 100, 0), {});
	mate->SetMaxHealth(100);
	const struct
	{
		bool player;
		int before;
		float rechargedIn;
		int after;
		float delay;
	} cases[] = {
		{true, 75, 0, 100, 25},	 // a full heal
		{true, 50, 15, 60, 25},	 // ten seconds into the recharge
		{true, 90, -50, 100, 25}, // long recharged: a full heal, not more, and no more than the maximum
		{false, 60, 0, 90, 20},
	};
	for (const auto& c : cases)
	{
		CBaseEntity* target = c.player ? static_cast<CBaseEntity*>(m_player) : mate;
		target->SetHealth(c.before);
		medic->m_flPlayerHealTime = Now() + c.rechargedIn;
		medic->m_flAllyHealTime = Now() + c.rechargedIn;
		medic->SetTarget(target);
		medic->DeliverHealOrAmmo();
		EXPECT_EQ(target->GetHealth(), c.after) << c.before << " recharged in " << c.rechargedIn;
		const float recharged = c.player ? medic->m_flPlayerHealTime : medic->m_flAllyHealTime;
		EXPECT_FLOAT_EQ(recharged, Now() + c.delay);
	}

	// Too far away to hand anything over.
	m_player->SetHealth(50);
	medic->m_flPlayerHealTime = 0.0f;
	medic->SetAbsOrigin(kCentre + Vector(250, 0, 0));
	medic->SetTarget(m_player);
	medic->DeliverHealOrAmmo();
	EXPECT_EQ(m_player->GetHealth(), 50);
	EXPECT_FLOAT_EQ(medic->m_flPlayerHealTime, 0.0f);
}

TEST_F(MedicTest, AnAmmunitionGiverHandsRoundsThatFitAWeaponThePlayerCarries)
{
	ConVarValue maxCarry("sk_max_smg1", "225");
	m_player->GiveNamedItem("weapon_smg1");
	const int smg1 = GetAmmoDef()->Index("SMG1");
	ASSERT_GE(smg1, 0);
	const struct
	{
		const char* supply;
		int amount;
		int carried;
		bool wanted;
		int after; // rounds after a delivery, when wanted
	} cases[] = {
		{"SMG1", 300, 0, true, 225}, // none carried: goes anyway, the player takes what fits
		{"SMG1", 150, 100, false, 0},
		{"SMG1", 125, 100, true, 225},
		{"Pistol", 10, 0, false, 0}, // no weapon for it
		{"Bogus", 10, 0, false, 0},
	};
	int n = 0;
	for (const auto& c : cases)
	{
		const std::string name = "giver" + std::to_string(n++);
		CNPC_Citizen* giver = Townsman(name.c_str(), Vector(100, 0, 0),
									   {{"spawnflags", "524288"},
										{"ammosupply", c.supply},
										{"ammoamount", std::to_string(c.amount).c_str()}});
		m_player->SetAmmoCount(c.carried, smg1);
		RunTicks(1);
		DeveloperLevel developer(2);
		qv::LogCapture log;
		EXPECT_EQ(giver->WantsToHealTarget(m_player, false), c.wanted) << c.supply << " " << c.amount;
		if (std::string(c.supply) == "Bogus")
		{
			EXPECT_NE(log.Text().find("ERROR: Citizen attempting to give unknown ammo type (Bogus)\n"), std::string::npos)
				<< log.Text();
		}
		if (c.wanted)
		{
			giver->SetTarget(m_player);
			giver->DeliverHealOrAmmo();
			EXPECT_EQ(m_player->GetAmmoCount(smg1), c.after) << c.amount;
			EXPECT_FLOAT_EQ(giver->m_flPlayerGiveAmmoTime, Now() + 10.0f);
			EXPECT_FALSE(giver->WantsToHealTarget(m_player, false)) << "the next gift waits";
		}
		UTIL_Remove(giver);
		RunTicks(1);
	}
}

TEST_F(MedicTest, AMedicWalksUpToAHurtPlayerAndHealsHimUnasked)
{
	for (const int health : {76, 75})
	{
		m_player->SetHealth(health);
		CNPC_Citizen* medic = Medic(("doc" + std::to_string(health)).c_str(), Vector(200, 0, 0));
		RunTicks(400);
		EXPECT_EQ(m_player->GetHealth(), health == 75 ? 100 : 76) << "from " << health;
		UTIL_Remove(medic);
		RunTicks(1);
	}
}

// The walk to a patient is a route to the patient himself, to his eyes: it goes with him as he steps aside, not
// to the spot where he stood when the medic set out.
TEST_F(MedicTest, AMedicsRouteToAPatientFollowsHim)
{
	m_player->SetHealth(75);
	CNPC_Citizen* medic = Medic("doc", Vector(200, 0, 0));
	bool routed = false;
	for (int tick = 0; tick < 400 && !routed; ++tick)
	{
		RunTicks(1);
		routed = medic->IsCurSchedule(CNPC_Citizen::SCHED_CITIZEN_HEAL) && medic->GetNavigator()->IsGoalSet();
	}
	ASSERT_TRUE(routed) << "the medic sets out for the player";
	EXPECT_EQ(medic->GetNavigator()->GetGoalType(), GOALTYPE_TARGETENT);
	EXPECT_EQ(medic->GetNavigator()->GetNavTargetEntity(), m_player);
	const Vector offset = medic->GetNavigator()->GetGoalPos() - m_player->GetAbsOrigin();
	EXPECT_NEAR(offset.z, m_player->EyePosition().z - m_player->GetAbsOrigin().z, 0.5f) << "to his eyes";
	m_player->SetAbsOrigin(m_player->GetAbsOrigin() + Vector(0, 120, 0));
	RunTicks(400);
	EXPECT_EQ(m_player->GetHealth(), 100) << "healed where he stepped to";
}

TEST_F(MedicTest, ALookOfASecondCloseByAsksForAHeal)
{
	// 90 of 100 is too little hurt to be healed unasked, enough to ask.
	ConVarValue noAuto("npc_citizen_auto_player_squad", "0");
	for (const float distance : {80.0f, 60.0f})
	{
		m_player->SetHealth(90);
		m_player->SnapEyeAngles(QAngle(0, 0, 0));
		CNPC_Citizen* medic = Medic(("doc" + std::to_string(static_cast<int>(distance))).c_str(), Vector(distance, 0, 0));
		RunTicks(800);
		EXPECT_EQ(m_player->GetHealth(), distance < 72.0f ? 100 : 90) << distance << " units away";
		if (distance < 72.0f)
		{
			EXPECT_GT(medic->m_flTimeNextHealStare, Now() - 10.0f) << "asking again waits after the delivery";
		}
		UTIL_Remove(medic);
		RunTicks(1);
	}
}
} // namespace
