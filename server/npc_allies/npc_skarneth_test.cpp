// The Skarneth in a running level: when and how far it recharges the player's
// armour, a charge walked away from, what hits do to it, the player who shoots
// it twice, its beams and charged sounds, its orders by name, and what its
// stomp and kick do to a headcrab.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "brodel1/math/collision.h"
#include "server/ai/ai_default_ids.h"
#include "server/animation/basecombatcharacter.h"
#include "server/effects/beam.h"
#include "server/entity/entitylist.h"
#include "platform/host/world/host_trace.h"
#include "server/entity/variant.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/takedamageinfo.h"
#include "server/npc_allies/npc_skarneth.h"
#include "server/npc_allies/npc_talker_test_util.h"

namespace
{
// Puts a suited player with no armour into the running test level and gives the tests helpers to
// spawn a Skarneth and set it up. Some tests call one decision or attack directly and read its
// result at once; others let the level tick and wait for armour, speech or a fired output. Time,
// queued outputs and entity removal move on only with the ticks, so a check that depends on them
// has to come after RunTicks, RunSeconds or RunUntil.
class SkarnethTest : public TalkerLevelTest
{
protected:
	void SetUp() override
	{
		TalkerLevelTest::SetUp();
		// Needed for the charging tests: without the suit ShouldHealTarget refuses whatever the
		// armour is.
		m_player->EquipSuit();
		m_player->SetArmorValue(0);
	}
	// Spawns through key strings, as a level would: yaw 180 at (100, 0, 0) becomes angles "0 180
	// 0" and origin "100 0 0". Both are appended after the caller's keys, so a test passes only
	// its extra ones.
	CNPC_Skarneth* Skarneth(const char* name, const Vector& origin, float yaw, const KeyList& keys = {})
	{
		KeyList all = keys;
		char angles[32];
		std::snprintf(angles, sizeof(angles), "0 %g 0", yaw);
		char position[64];
		std::snprintf(position, sizeof(position), "%g %g %g", origin.x, origin.y, origin.z);
		all.push_back({"angles", angles});
		all.push_back({"origin", position});
		qv::LogCapture lateModelPrecache;
		return static_cast<CNPC_Skarneth*>(Make("npc_skarneth", name, all));
	}
	// Idle, seeing the player and free to heal: what the Skarneth's own decision needs.
	static void MakeReadyToHeal(CNPC_Skarneth* skarneth)
	{
		skarneth->SetState(NPC_STATE_IDLE);
		skarneth->SetCondition(COND_SEE_PLAYER);
		// Zero is a time already past, so no wait from an earlier charge holds the next one back.
		skarneth->m_flNextHealTime = 0.0f;
	}
	static bool Said(CNPC_Skarneth* skarneth, const char* concept)
	{
		return skarneth->GetExpresser()->HasSpokenConcept(concept);
	}
};

// The automatic charge starts only below one full charge, and its goal is the present armour plus
// that charge: 25 + 30 = 55. At exactly 30 it no longer starts.
TEST_F(SkarnethTest, ArmourBelowOneChargeIsToppedUpByACharge)
{
	CNPC_Skarneth* skarneth = Skarneth("healer", Vector(100, 0, 0), 180, {{"ArmorRechargeEnabled", "1"}});
	RunTicks(1);
	ConVarValue charge("sk_skarneth_armor_charge", "30");
	const struct
	{
		int armor;
		bool starts;
		int goal;
	} cases[] = {{0, true, 30}, {25, true, 55}, {29, true, 59}, {30, false, 0}, {80, false, 0}};
	for (const auto& c : cases)
	{
		m_player->SetArmorValue(c.armor);
		MakeReadyToHeal(skarneth);
		// Cleared so that a goal left by the previous case can't pass for this one's.
		skarneth->m_iCurrentRechargeGoal = 0;
		EXPECT_EQ(skarneth->ShouldHealTarget(), c.starts) << "armour " << c.armor;
		// The goal and target are compared only where a charge starts; the 0 in the refusing rows
		// is a filler.
		if (c.starts)
		{
			EXPECT_EQ(skarneth->m_iCurrentRechargeGoal, c.goal) << "armour " << c.armor;
			EXPECT_EQ(skarneth->GetTarget(), m_player);
		}
	}
}

TEST_F(SkarnethTest, ItTakesNoOrdersWhileHealingOrExtracting)
{
	CNPC_Skarneth* skarneth = Skarneth("healer", Vector(100, 0, 0), 180);
	ASSERT_NE(skarneth, nullptr);
	const struct
	{
		int schedule;
		bool free;
	} cases[] = {{CNPC_Skarneth::SCHED_SKARNETH_HEAL, false},
				 {CNPC_Skarneth::SCHED_SKARNETH_EXTRACT_BUGBAIT, false},
				 {CNPC_Skarneth::SCHED_SKARNETH_STAND, true}};
	for (const auto& c : cases)
	{
		skarneth->SetSchedule(c.schedule);
		EXPECT_EQ(skarneth->IsFreeOfForcedGo(), c.free) << c.schedule;
	}
}

// Each case starts from a state in which the charge is agreed to, then changes one thing and asks
// again. The assertion before the change shows that the refusal comes from what was arranged.
TEST_F(SkarnethTest, NoAutomaticChargeWhenSomethingForbidsIt)
{
	CNPC_Skarneth* skarneth = Skarneth("healer", Vector(100, 0, 0), 180, {{"ArmorRechargeEnabled", "1"}});
	RunTicks(1);
	const struct
	{
		const char* why;
		std::function<void()> arrange;
	} cases[] = {
		{"recharge disabled", [&] { skarneth->m_bArmorRechargeEnabled = false; }},
		{"healed lately", [&] { skarneth->m_flNextHealTime = Now() + 1.0f; }},
		{"in combat", [&] { skarneth->SetState(NPC_STATE_COMBAT); }},
		{"not seeing the player", [&] { skarneth->ClearCondition(COND_SEE_PLAYER); }},
		{"player beyond reach", [&] { Place(m_player, Vector(100, 258, 0), 0); }},
		{"player without the suit", [&] { m_player->SetLocal(m_player->m_Local.m_bWearingSuit, false); }},
		{"player not a target", [&] { m_player->AddFlag(0x8000); }},
	};
	for (const auto& c : cases)
	{
		// These lines undo whatever the previous case arranged: the suit taken off, the flag
		// added, the player moved, the recharge switched off, the state or condition changed. A
		// new case needs its own undoing here, or it will spoil those after it.
		m_player->SetArmorValue(10);
		m_player->EquipSuit();
		m_player->RemoveFlag(0x8000);
		Place(m_player, Vector(0, 0, 0), 0);
		skarneth->m_bArmorRechargeEnabled = true;
		MakeReadyToHeal(skarneth);
		ASSERT_TRUE(skarneth->ShouldHealTarget()) << "before: " << c.why;
		c.arrange();
		EXPECT_FALSE(skarneth->ShouldHealTarget()) << c.why;
	}
}

TEST_F(SkarnethTest, HealReachIs256UnitsEyeToEyeInsideItsConeAndInSight)
{
	CNPC_Skarneth* skarneth = Skarneth("healer", Vector(0, 0, 0), 0);
	RunTicks(1);
	// Both stand at height 0, so the gap is the player's eye height less the 64 units taken for
	// the Skarneth's own eyes.
	const float eyeGap = m_player->EyePosition().z - m_player->GetAbsOrigin().z - 64.0f; // his eyes over its eyes
	// The reach is a straight line between the eyes, so the level distance that just fits is the
	// other side of a right triangle. With a gap of 16 it would be the root of 65536 - 256, about
	// 255.5. The first two cases stand a hair inside and half a unit outside it.
	const float across = std::sqrt(256.0f * 256.0f - eyeGap * eyeGap);
	const struct
	{
		const char* where;
		Vector origin;
		bool inReach;
	} cases[] = {
		{"256 units ahead", Vector(across - 0.01f, 0, 0), true},
		{"just beyond", Vector(across + 0.5f, 0, 0), false},
		{"45 degrees aside", Vector(150, 150, 0), true},
		{"outside the cone", Vector(150, 160, 0), false},
		{"behind it", Vector(-100, 0, 0), false},
	};
	// The two cases aside are both well within 256 units (about 212 and 219), so only the angle
	// decides: 45 degrees is still in the cone, about 47 is not.
	for (const auto& c : cases)
	{
		Place(m_player, c.origin, 180);
		EXPECT_EQ(skarneth->IsPlayerInHealReach(), c.inReach) << c.where;
	}
	// Shown to be in reach first, so that the wall put up next, between x 100 and 110, is the only
	// reason for the refusal.
	Place(m_player, Vector(200, 0, 0), 180);
	ASSERT_TRUE(skarneth->IsPlayerInHealReach());
	TestHost().EngineTrace().AddWorldBox(Vector(100, -50, 0), Vector(110, 50, 200), 1);
	EXPECT_FALSE(skarneth->IsPlayerInHealReach()) << "behind a wall";
}

// An order ignores the one-charge limit of the automatic decision but stops at 100: 80 gives 100,
// not 110, while 25 gives 55. At 100 there is nothing to add, so no charge is forced and the
// finished output fires straight away.
TEST_F(SkarnethTest, AChargeOrderTopsUpAnyArmourAndAFullPlayerIsDoneAtOnce)
{
	CNPC_Skarneth* skarneth =
		Skarneth("healer", Vector(100, 0, 0), 180, {{"OnFinishedChargingTarget", "probe,Hear,charged"}});
	RunTicks(1);
	// The order looks its target up by name, so the player must have one.
	m_player->SetName(AllocPooledString("hero"));
	const struct
	{
		int armor;
		bool charges;
		int goal;
	} cases[] = {{80, true, 100}, {25, true, 55}, {99, true, 100}, {100, false, 0}};
	for (const auto& c : cases)
	{
		Heard().clear();
		// A case runs for one tick only, too short to finish a charge, so the flag from the last
		// order has to be lowered by hand.
		skarneth->m_bForceArmorRecharge = false;
		m_player->SetArmorValue(c.armor);
		Fire(skarneth, "ChargeTarget", "hero");
		EXPECT_EQ(skarneth->m_bForceArmorRecharge, c.charges) << "armour " << c.armor;
		if (c.charges)
		{
			EXPECT_EQ(skarneth->m_iCurrentRechargeGoal, c.goal) << "armour " << c.armor;
		}
		// The output reaches the probe only when the level runs, so one tick must pass before the
		// list is read.
		RunTicks(1);
		if (!c.charges)
		{
			EXPECT_EQ(Heard(), std::vector<std::string>{"healer:charged"}) << "a full player needs nothing";
		}
	}

	DeveloperLevel developer(2);
	qv::LogCapture log;
	Fire(skarneth, "ChargeTarget", "nobody");
	Fire(skarneth, "ExtractBugbait", "nobody");
	EXPECT_TRUE(log.Contains("Unable to charge from unknown entity: nobody!\n"));
	EXPECT_TRUE(log.Contains("Unable to extract bugbait from unknown entity nobody!\n"));
	// An order for an unknown name must leave no extraction pending.
	EXPECT_FALSE(skarneth->m_bExtractingBugbait);
}

TEST_F(SkarnethTest, ARunningLevelChargesThePlayerUntilWalkedAway)
{
	ConVarValue charge("sk_skarneth_armor_charge", "30");
	CNPC_Skarneth* skarneth = Skarneth("healer", Vector(100, 0, 0), 180,
									   {{"ArmorRechargeEnabled", "1"}, {"OnFinishedChargingTarget", "probe,Hear,charged"}});
	m_player->SetArmorValue(25);
	Place(m_player, Vector(0, 0, 0), 0);

	ASSERT_TRUE(RunUntil([&] { return m_player->ArmorValue() == 55; }, 30.0f))
		<< "armour " << m_player->ArmorValue();
	EXPECT_TRUE(RunUntil([&] { return !Heard().empty(); }, 1.0f));
	EXPECT_EQ(Heard(), std::vector<std::string>{"healer:charged"});
	EXPECT_TRUE(Said(skarneth, "TRAZ_CURE"));
	// Up to a second may have gone by waiting for the output, and more than 14 seconds of the
	// pause must still be left.
	EXPECT_GT(skarneth->m_flNextHealTime, Now() + 14.0f);
	RunSeconds(2.0f);
	EXPECT_EQ(m_player->ArmorValue(), 55) << "no more than one charge";

	// A second charge, this time walked away from half way.
	m_player->SetArmorValue(0);
	// The finished charge set a long pause; without clearing it the second charge would not start
	// in time.
	skarneth->m_flNextHealTime = 0.0f;
	// Armour rises step by step, so 5 out of a goal of 30 catches the charge while it is still
	// running.
	ASSERT_TRUE(RunUntil([&] { return m_player->ArmorValue() >= 5; }, 30.0f));
	// This is 400 units from the Skarneth, well past its reach of 256.
	Place(m_player, Vector(-300, 0, 0), 0);
	ASSERT_TRUE(RunUntil([&] { return Said(skarneth, "TRAZ_CURE_INTERRUPT"); }, 2.0f));
	const int armor = m_player->ArmorValue();
	EXPECT_LT(armor, 30);
	// Breaking off costs a shorter pause than finishing. The half second allows for the ticks
	// between the break and this check.
	EXPECT_NEAR(skarneth->m_flNextHealTime, Now() + 5.0f, 0.5f);
	Place(m_player, Vector(0, 0, 0), 0);
	// Back in reach and low on armour, but three seconds lie within the five-second pause, so the
	// armour must stay as it was.
	RunSeconds(3.0f);
	EXPECT_EQ(m_player->ArmorValue(), armor) << "healing blocked for five seconds";
	EXPECT_EQ(skarneth->LiveBeams(), 0);
}

// At 350 units the player is near enough to be greeted but outside the 256 units of the charge.
// Moved to x 250 he is 100 units away, and the charge starts by itself.
TEST_F(SkarnethTest, ItGreetsAPlayerAtADistanceAndChargesHimWhenHeComesClose)
{
	CNPC_Skarneth* skarneth = Skarneth("greeter", Vector(350, 0, 0), 180, {{"ArmorRechargeEnabled", "1"}});
	Place(m_player, Vector(0, 0, 0), 0);
	ASSERT_TRUE(RunUntil([&] { return Said(skarneth, "TLK_HELLO"); }, 10.0f));
	EXPECT_EQ(skarneth->m_hTalkTarget.Get(), m_player);
	EXPECT_EQ(m_player->ArmorValue(), 0) << "too far to charge";

	Place(m_player, Vector(250, 0, 0), 0);
	EXPECT_TRUE(RunUntil([&] { return m_player->ArmorValue() == 30; }, 30.0f)) << "armour " << m_player->ArmorValue();
	EXPECT_TRUE(Said(skarneth, "TRAZ_CURESTOP") || RunUntil([&] { return Said(skarneth, "TRAZ_CURESTOP"); }, 2.0f));
}

TEST_F(SkarnethTest, OrderedToExtractBugbaitItZapsTheTargetAndLeavesBaitBetween)
{
	CNPC_Skarneth* skarneth = Skarneth(
		"extractor", Vector(100, 0, 0), 0, {{"OnFinishedExtractingBugbait", "probe,Hear,extracted"}});
	Make("info_target", "hive", {{"origin", "200 0 40"}});
	Place(m_player, Vector(0, 0, 0), 0);
	RunTicks(1);
	Fire(skarneth, "ExtractBugbait", "hive");
	EXPECT_TRUE(skarneth->m_bExtractingBugbait);
	// Waits for the finished output rather than a fixed time; by then the extracting flag must be
	// down and exactly one bait made.
	ASSERT_TRUE(RunUntil([&] { return !Heard().empty(); }, 20.0f));
	EXPECT_EQ(Heard(), std::vector<std::string>{"extractor:extracted"});
	EXPECT_FALSE(skarneth->m_bExtractingBugbait);
	EXPECT_TRUE(Said(skarneth, "TRAZ_EXTRACT_START"));
	EXPECT_EQ(CountEntitiesOfClass("weapon_bugbait"), 1);
}

TEST_F(SkarnethTest, HitsOnItsGearAndZapsFromItsOwnKind)
{
	// With the body part factors at 1, any change in the damage comes from the Skarneth's own
	// rules.
	ConVarValue head("sk_npc_head", "1");
	ConVarValue chest("sk_npc_chest", "1");
	ConVarValue stomach("sk_npc_stomach", "1");
	CNPC_Skarneth* target = Skarneth("target", Vector(100, 0, 0), 180);
	CNPC_Skarneth* other = Skarneth("other", Vector(200, 0, 0), 180);
	// Far enough that a head hit is not the surprise shot that kills any humanoid outright.
	Place(m_player, Vector(-400, 0, 0), 0);
	RunTicks(1);
	const struct
	{
		const char* what;
		CBaseEntity* attacker;
		float damage;
		int type;
		int hitgroup;
		float dealt;
		int hitgroupAfter;
	} cases[] = {
		{"a zap from another Skarneth", other, 10, 0x100, 0, 0.01f, 0},
		{"a zap from the player", m_player, 10, 0x100, 0, 10, 0},
		{"a light bullet on the gear", m_player, 15, 0x2, 10, 0.01f, 1},
		{"a heavy bullet on the gear", m_player, 30, 0x2, 10, 10, 1},
		{"a crush on the gear", m_player, 30, 0x1, 10, 30, 1},
		{"a bullet to the chest", m_player, 20, 0x2, 2, 10, 2},
		{"a burn on the stomach", m_player, 20, 0x8, 3, 20, 3},
	};
	// TraceAttack only adds to the pending damage, so that sum is read and the target's health is
	// left alone. The expected figures fit 20 taken off a bullet on hit group 10: 30 leaves 10,
	// while 15 leaves nothing and becomes 0.01. A chest bullet is halved, 20 to 10; crush and burn
	// go through whole.
	for (const auto& c : cases)
	{
		// The pending damage is a running sum, so anything left from before would be added to this
		// case's figure.
		ClearMultiDamage();
		ClearEffectLines();
		TraceResult trace;
		trace.hitgroup = c.hitgroup;
		trace.endpos = target->WorldSpaceCenter();
		trace.m_pEnt = target;
		CTakeDamageInfo info(c.attacker, c.attacker, c.damage, c.type);
		target->TraceAttack(info, Vector(-1, 0, 0), &trace);
		EXPECT_FLOAT_EQ(g_MultiDamage.GetDamage(), c.dealt) << c.what;
		// The call rewrites the hit group in the trace itself, 10 becoming 1, which is why each
		// case builds a new trace.
		EXPECT_EQ(trace.hitgroup, c.hitgroupAfter) << c.what;
		ClearMultiDamage();
	}
}

TEST_F(SkarnethTest, ShotTwiceByThePlayerItGetsMadAndStopsFollowing)
{
	CNPC_Skarneth* skarneth = Skarneth("ally", Vector(100, 0, 0), 180);
	RunTicks(1);
	skarneth->StartFollowing(m_player);
	ASSERT_TRUE(skarneth->IsFollowing());
	CTakeDamageInfo hit(m_player, m_player, 1.0f, 0x2);
	// Given straight to the damage handler, past TraceAttack, so no hit group rule alters it. One
	// point leaves the Skarneth alive for the second shot.
	skarneth->OnTakeDamage_Alive(hit);
	EXPECT_TRUE(Said(skarneth, "TRAZ_SHOT"));
	EXPECT_FALSE(Said(skarneth, "TRAZ_MAD"));
	EXPECT_TRUE(skarneth->IsFollowing()) << "one shot may be an accident";
	skarneth->OnTakeDamage_Alive(hit);
	EXPECT_TRUE(Said(skarneth, "TRAZ_MAD"));
	EXPECT_TRUE(skarneth->HasMemory(bits_MEMORY_PROVOKED));
	EXPECT_FALSE(skarneth->IsFollowing());

	qv::LogCapture log;
	skarneth->FollowerUse(m_player, m_player, USEMODE_TOGGLE, 0.0f);
	EXPECT_TRUE(log.Contains("I'm not following you, you evil person!\n"));
	EXPECT_FALSE(skarneth->IsFollowing());
}

TEST_F(SkarnethTest, AtMostEightBeamsAndThePowerUpRisesWithThem)
{
	// High above the ground its charge arcs find nothing to strike.
	CNPC_Skarneth* skarneth = Skarneth("zapper", Vector(0, 0, 3000), 0);
	RunTicks(1);
	for (int i = 0; i < 3; ++i)
		ASSERT_NE(skarneth->AddBeam(3.0f), nullptr);
	// Forgets earlier sounds, so a power-up sound found below was played by this call.
	TestHost().EngineSound().m_plays.clear();
	skarneth->ZapPowerUp();
	EXPECT_EQ(skarneth->LiveBeams(), 3);
	bool played = false;
	for (const auto& play : TestHost().EngineSound().m_plays)
	{
		if (play.wave.find("zappowerup") != std::string::npos)
		{
			played = true;
			EXPECT_EQ(play.pitch, 130);
		}
	}
	EXPECT_TRUE(played);

	// Three beams are already up, so this fills places 3 to 7 and brings the count to eight.
	for (int i = 3; i < CNPC_Skarneth::MAX_BEAMS; ++i)
		ASSERT_NE(skarneth->AddBeam(3.0f), nullptr);
	EXPECT_EQ(skarneth->AddBeam(3.0f), nullptr) << "a ninth beam is not drawn";
	EXPECT_EQ(skarneth->LiveBeams(), 8);
	const int before = CountEntitiesOfClass("beam");
	skarneth->ClearBeams();
	// Removed entities leave the list when the level ticks, so the count is taken after one.
	RunTicks(1);
	EXPECT_EQ(skarneth->LiveBeams(), 0);
	EXPECT_EQ(CountEntitiesOfClass("beam"), before - 8);
}

TEST_F(SkarnethTest, ItsZapStrikesTheEnemyWithBothHands)
{
	ConVarValue zap("sk_skarneth_dmg_zap", "10");
	CNPC_Skarneth* skarneth = Skarneth("zapper", Vector(0, 0, 0), 0);
	CAI_BaseNPC* enemy = SpawnGenericNPC("foe", Vector(300, 0, 0));
	RunTicks(1);
	skarneth->SetEnemy(enemy);
	const int health = enemy->GetHealth();
	skarneth->ZapShoot();
	EXPECT_EQ(enemy->GetHealth(), health - 20) << "two beams of 10";
	EXPECT_EQ(skarneth->LiveBeams(), 2);
	EXPECT_GT(skarneth->m_flNextAttack, Now());
	EXPECT_EQ(CountEntitiesOfClass("weapon_bugbait"), 0) << "bait only comes with an extraction";

	// Far beyond a thousand units, still in its reach: open ground, the first foe gone.
	UTIL_Remove(enemy);
	// Replaces the world with one wide floor whose top is at height 0, so nothing stands in the
	// way of a zap 1500 units long.
	TestHost().EngineTrace().ClearWorld();
	TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
	CAI_BaseNPC* far = SpawnGenericNPC("far_foe", Vector(1500, 0, 0));
	RunTicks(1);
	// The former enemy has been removed, so the new one must be set before the next shot.
	skarneth->SetEnemy(far);
	const int farHealth = far->GetHealth();
	skarneth->ZapShoot();
	EXPECT_EQ(far->GetHealth(), farHealth - 20);
}

// A zap powered up again while the last one's hand glows are still dying away takes up those glows:
// no second pair beside them.
TEST_F(SkarnethTest, AZapPoweredUpDuringTheGlowsFadeTakesUpTheFadingGlows)
{
	CNPC_Skarneth* skarneth = Skarneth("zapper", Vector(0, 0, 0), 0);
	CAI_BaseNPC* enemy = SpawnGenericNPC("foe", Vector(300, 0, 0));
	RunTicks(1);
	skarneth->SetEnemy(enemy);
	const int before = CountEntitiesOfClass("env_sprite");
	skarneth->ZapPowerUp();
	EXPECT_EQ(CountEntitiesOfClass("env_sprite"), before + 2) << "a glow on each hand";
	RunTicks(2);
	skarneth->ZapShoot(); // the glows start to fade
	// Few enough ticks that the fade is still going on; once the glows were gone, the next
	// power-up would rightly make new ones and the test would show nothing.
	RunTicks(5);
	EXPECT_EQ(CountEntitiesOfClass("env_sprite"), before + 2) << "still fading";
	skarneth->ZapPowerUp();
	// A second pair would make this before + 4.
	EXPECT_EQ(CountEntitiesOfClass("env_sprite"), before + 2);
}

TEST_F(SkarnethTest, ABarnacleCatchesLiftsAndLetsGoOfIt)
{
	CNPC_Skarneth* skarneth = Skarneth("prey", Vector(0, 0, 0), 0);
	// A barnacle's class hands its interactions out when the first one is made.
	UTIL_Remove(CreateEntityByName("npc_barnacle"));
	RunTicks(1);
	ASSERT_NE(g_interactionBarnacleDangle, 0);
	skarneth->SetState(NPC_STATE_IDLE);
	EXPECT_TRUE(skarneth->HandleInteraction(g_interactionBarnacleDangle, nullptr, nullptr));
	EXPECT_TRUE(skarneth->m_bInBarnacleMouth);
	EXPECT_TRUE(skarneth->HandleInteraction(g_interactionBarnacleGrab, nullptr, nullptr));
	EXPECT_EQ(skarneth->m_IdealNPCState, NPC_STATE_PRONE);
	// No tick runs here, so the wanted state is put into force by hand; SelectSchedule goes by the
	// actual state.
	skarneth->SetState(NPC_STATE_PRONE);
	EXPECT_EQ(skarneth->SelectSchedule(), CNPC_Skarneth::SCHED_SKARNETH_BARNACLE_CHOMP);
	EXPECT_TRUE(skarneth->HandleInteraction(g_interactionBarnacleRelease, nullptr, nullptr));
	EXPECT_FALSE(skarneth->m_bInBarnacleMouth);
	EXPECT_EQ(skarneth->m_IdealNPCState, NPC_STATE_IDLE);
	// Release changed only the wanted state to idle. The actual one is still prone, so a barnacle
	// schedule is chosen again, and the lowered mouth flag turns chomp into hit.
	EXPECT_EQ(skarneth->SelectSchedule(), CNPC_Skarneth::SCHED_SKARNETH_BARNACLE_HIT) << "still held, not in its mouth";
}

TEST_F(SkarnethTest, ItsBeamsAndOrdersSurviveSaveAndRestore)
{
	CNPC_Skarneth* skarneth = Skarneth("keeper", Vector(0, 0, 0), 0, {{"ArmorRechargeEnabled", "1"}});
	RunTicks(1);
	CBeam* first = skarneth->AddBeam(3.0f);
	skarneth->AddBeam(5.0f);
	ASSERT_NE(first, nullptr);
	// Pointers from before the reload can't be compared with the restored entities, so a name lets
	// the test show that the first slot holds the same beam again.
	first->SetName(AllocPooledString("first_beam"));
	skarneth->m_iCurrentRechargeGoal = 77;
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	// The old pointer belongs to the level before the reload, so the Skarneth is looked up afresh.
	auto* restored = dynamic_cast<CNPC_Skarneth*>(gEntList.FindEntityByName(nullptr, "keeper"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->LiveBeams(), 2);
	EXPECT_EQ(restored->m_pBeam[0].Get(), gEntList.FindEntityByName(nullptr, "first_beam"));
	EXPECT_NE(restored->m_pBeam[1].Get(), nullptr);
	EXPECT_TRUE(restored->m_bArmorRechargeEnabled);
	EXPECT_EQ(restored->m_iCurrentRechargeGoal, 77);
}

// A count outside 0 to 8, here a huge one, a negative one and 9, must come back as 0. Powering up
// and adding a beam then show that the restored count can be used: one beam added, one alive.
TEST_F(SkarnethTest, ABeamCountASavedGameGivesOutOfRangeIsNone)
{
	for (const int beams : {1929379843, -5, CNPC_Skarneth::MAX_BEAMS + 1})
	{
		SCOPED_TRACE(beams);
		CNPC_Skarneth* skarneth = Skarneth("counter", Vector(0, 0, 3000), 0);
		RunTicks(1);
		skarneth->m_iBeams = beams;
		auto* restored = ReloadWithFieldOutOfRange<CNPC_Skarneth>("counter", "m_iBeams", beams, 0,
																  CNPC_Skarneth::MAX_BEAMS, 0);
		ASSERT_NE(restored, nullptr);
		restored->ZapPowerUp();
		ASSERT_NE(restored->AddBeam(3.0f), nullptr);
		EXPECT_EQ(restored->LiveBeams(), 1);
		restored->ClearBeams();
		// The next round makes another Skarneth named "counter", so this one has to be gone before
		// then.
		UTIL_Remove(restored);
		RunTicks(1);
	}
}

TEST_F(SkarnethTest, ItStompsAndKicksAHeadcrab)
{
	CNPC_Skarneth* skarneth = Skarneth("stomper", Vector(0, 0, 0), 0);
	auto* crab = static_cast<CAI_BaseNPC*>(Make("npc_headcrab", "crab", {{"origin", "30 0 0"}}));
	ASSERT_NE(crab, nullptr);
	RunTicks(1);
	skarneth->SetEnemy(crab);
	// CanStomp does more than look: it asks the crab, and a crab that agrees goes prone, as the
	// next check shows.
	EXPECT_TRUE(skarneth->CanStomp()) << "a headcrab within reach lets itself be pinned";
	EXPECT_EQ(crab->m_IdealNPCState, NPC_STATE_PRONE);
	crab->SetAbsOrigin(Vector(45, 0, 0));
	EXPECT_FALSE(skarneth->CanStomp()) << "41 units is too far";

	crab->SetAbsOrigin(Vector(40, 0, 0));
	skarneth->Kick();
	// Life state 0 means alive, so anything else will do for dead or dying.
	EXPECT_NE(crab->GetLifeState(), 0) << "a kicked headcrab dies";

	// A stomp that lands crushes the crab under it; one that misses lets it fight on.
	auto* second = static_cast<CAI_BaseNPC*>(Make("npc_headcrab", "second", {{"origin", "60 0 0"}}));
	RunTicks(1);
	skarneth->SetEnemy(second);
	// Set by hand because at 60 units CanStomp would not pin the crab; the miss then has a prone
	// state to lift.
	second->m_IdealNPCState = NPC_STATE_PRONE;
	skarneth->Stomp();
	EXPECT_EQ(second->m_IdealNPCState, NPC_STATE_COMBAT) << "60 units away: missed";
	EXPECT_EQ(second->GetLifeState(), 0);
	second->SetAbsOrigin(Vector(30, 0, 0));
	skarneth->Stomp();
	EXPECT_NE(second->GetLifeState(), 0) << "crushed";
}
} // namespace
