// NPC attack ranges, the spread draw and its focus on a new enemy, and where the
// shots go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai/ai_test_util.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_shot.h"
#include "server/animation/relationships.h"
#include "shared/entity/bulletinfo.h"
#include "server/entity/entity_test_util.h"
#include "shared/entity/entity_consts.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/weapons/weapon_testgun_test_util.h"
#include "shared/gameplay/ammodef.h"

namespace
{
// The test gun with capabilities of its own and no spread.
class CCapableGun : public CWeaponTestGun
{
public:
	QV_CLASS(CCapableGun, CWeaponTestGun);
	int CapabilitiesGet() override { return 0x2000 | 0x40; }
	Vector GetBulletSpread() override { return vec3_origin; }
};

class NPCCombatTest : public EntityLevelTest
{
protected:
	void TearDown() override
	{
		if (player)
			TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	CBasePlayer* ConnectPlayer(const Vector& origin)
	{
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Target"));
		player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		player->SetAbsOrigin(origin);
		return player;
	}
	// The capable gun has no weapon script: its complaint stays out of the output.
	static CBaseCombatWeapon* CapableGun()
	{
		qv::LogCapture noScript;
		auto* gun = static_cast<CBaseCombatWeapon*>(CreateEntityByName("test_capable_gun"));
		DispatchSpawn(gun);
		return gun;
	}
	CBasePlayer* player = nullptr;
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		npc = Spawn("shooter", Vector(0, 0, 0));
		enemy = Spawn("enemy", Vector(500, 0, 0));
		RunTicks(2);
	}
	CAI_BaseNPC* Spawn(const char* name, const Vector& origin)
	{
		auto* spawned = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
		spawned->KeyValue("targetname", name);
		spawned->KeyValue("model", "models/npc_sample.mdl");
		spawned->SetAbsOrigin(origin);
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(spawned);
		return spawned;
	}
	CAI_BaseNPC* npc = nullptr;
	CAI_BaseNPC* enemy = nullptr;
};
} // namespace

QV_ENTITY_FACTORY(test_capable_gun, CCapableGun);

TEST_F(NPCCombatTest, AttackRangeTestsApplyTooCloseThenTooFarThenFacing)
{
	struct Case
	{
		int test; // 0 range 1, 1 range 2, 2 melee 1, 3 melee 2
		float dot, distance;
		int expected;
	};
	const Case cases[] = {
		{0, 1.0f, 63.9f, COND_TOO_CLOSE_TO_ATTACK}, {0, 0.0f, 64.0f, COND_NOT_FACING_ATTACK},
		{0, 0.5f, 784.0f, COND_CAN_RANGE_ATTACK1},  {0, 0.0f, 784.1f, COND_TOO_FAR_TO_ATTACK},
		{0, 0.49f, 300.0f, COND_NOT_FACING_ATTACK}, {1, 1.0f, 512.0f, COND_CAN_RANGE_ATTACK2},
		{1, 1.0f, 512.5f, COND_TOO_FAR_TO_ATTACK},  {1, 1.0f, 10.0f, COND_TOO_CLOSE_TO_ATTACK},
		{2, 1.0f, 64.5f, COND_TOO_FAR_TO_ATTACK},   {2, 0.69f, 10.0f, COND_NONE},
		{2, 0.7f, 10.0f, COND_CAN_MELEE_ATTACK1},   {3, 0.7f, 64.0f, COND_CAN_MELEE_ATTACK2},
		{3, 0.69f, 64.0f, COND_NONE},               {3, 1.0f, 65.0f, COND_TOO_FAR_TO_ATTACK},
	};
	npc->SetEnemy(enemy);
	enemy->AddFlag(FL_ONGROUND);
	for (const Case& c : cases)
	{
		int got = 0;
		switch (c.test)
		{
		case 0: got = npc->RangeAttack1Conditions(c.dot, c.distance); break;
		case 1: got = npc->RangeAttack2Conditions(c.dot, c.distance); break;
		case 2: got = npc->MeleeAttack1Conditions(c.dot, c.distance); break;
		default: got = npc->MeleeAttack2Conditions(c.dot, c.distance); break;
		}
		EXPECT_EQ(got, c.expected) << "test " << c.test << " dot " << c.dot << " distance " << c.distance;
	}
	enemy->RemoveFlag(FL_ONGROUND);
	EXPECT_EQ(npc->MeleeAttack1Conditions(1.0f, 10.0f), COND_NONE) << "an enemy in the air is not clawed";
	npc->SetEnemy(nullptr);
	EXPECT_EQ(npc->MeleeAttack1Conditions(1.0f, 10.0f), COND_NONE);
}

TEST_F(NPCCombatTest, SpreadBiasShapesTheDrawAndBadNumbersNeverHangIt)
{
	CShotSpread spread(Vector(1, 0, 0));
	const Vector cone(1.0f, 1.0f, 0.0f);
	// Mean squared radius over the unit disc: 1/2 for a uniform draw, less when pulled to the middle.
	auto meanSquaredRadius = [&](float bias) {
		double sum = 0.0;
		int quadrant[4] = {};
		constexpr int kDraws = 20000;
		for (int i = 0; i < kDraws; ++i)
		{
			const Vector d = spread.ApplySpread(cone, bias);
			EXPECT_LE(d.y * d.y + d.z * d.z, 1.0f + 1e-5f);
			sum += d.y * d.y + d.z * d.z;
			++quadrant[(d.y >= 0 ? 1 : 0) + (d.z >= 0 ? 2 : 0)];
		}
		for (int q : quadrant)
			EXPECT_NEAR(q, kDraws / 4, kDraws / 20) << "bias " << bias;
		return sum / kDraws;
	};
	EXPECT_NEAR(meanSquaredRadius(0.5f), 0.5, 0.02) << "bias 0.5 maps to none: uniform in the disc";
	EXPECT_LT(meanSquaredRadius(1.0f), 0.4) << "full bias pulls towards the middle";
	EXPECT_GT(meanSquaredRadius(0.0f), 0.6) << "no bias pushes towards the rim";

	{
		ConVarValue badLimit("ai_shot_bias_min", "nan");
		const Vector d = spread.ApplySpread(cone, 0.3f);
		EXPECT_LE(d.y * d.y + d.z * d.z, 1.0f + 1e-5f) << "a limit that is not a number counts as no bias";
	}
	const float nan = std::nanf("");
	EXPECT_EQ(spread.ApplySpread(Vector(nan, nan, 0), 1.0f), Vector(1, 0, 0)) << "a spread that is not a number";
	EXPECT_EQ(spread.ApplySpread(Vector(1, 1, 0), nan).x, 1.0f);
}

TEST_F(NPCCombatTest, ANewEnemyGetsALooseWideConeThatFocusesOverTime)
{
	ConVarValue weaponBias("ai_shot_bias", "0.5");
	EXPECT_FLOAT_EQ(npc->GetSpreadBias(nullptr, enemy), 0.5f) << "no record: the bias itself";
	npc->GetEnemies()->UpdateRecord(nullptr, enemy, enemy->GetAbsOrigin(), 0.0f, true);
	npc->GetEnemies()->SetValidTime(enemy, g_engineGlobals->curtime - 0.4f);
	EXPECT_NEAR(npc->GetSpreadBias(nullptr, enemy), 0.25f, 1e-4f) << "0.4 s of the 0.8 s focus";
	npc->GetEnemies()->SetValidTime(enemy, g_engineGlobals->curtime + 5.0f);
	EXPECT_FLOAT_EQ(npc->GetSpreadBias(nullptr, enemy), 0.0f) << "a validity still to come counts from 0";
	npc->GetEnemies()->SetValidTime(enemy, g_engineGlobals->curtime - 10.0f);
	EXPECT_FLOAT_EQ(npc->GetSpreadBias(nullptr, enemy), 0.5f * std::min(1.0f, (g_engineGlobals->curtime -
		npc->GetEnemies()->TimeLastReacquired(enemy)) / 0.8f)) << "then the reacquisition time rules";
}

TEST_F(NPCCombatTest, WithoutSpreadTheShotGoesToTheEnemysBodyAndWithoutAnEnemyAhead)
{
	npc->Weapon_Equip(CapableGun()); // without a gun the shots scatter in a fifteen-degree cone
	npc->SetAbsAngles(QAngle(0, 90, 0));
	const Vector origin = npc->EyePosition();
	const Vector ahead = npc->GetActualShootTrajectory(origin);
	EXPECT_NEAR(ahead.y, 1.0f, 1e-4f) << "no enemy: along the NPC's facing";

	npc->GetEnemies()->UpdateRecord(nullptr, enemy, enemy->GetAbsOrigin(), 0.0f, true);
	npc->SetEnemy(enemy);
	for (int i = 0; i < 20; ++i)
	{
		const Vector d = npc->GetActualShootTrajectory(origin);
		EXPECT_NEAR(d.Length(), 1.0f, 1e-3f);
		// The body target lies between the enemy's lowered centre and its eyes.
		const Vector point = origin + d * ((enemy->GetAbsOrigin() - origin).x / d.x);
		EXPECT_NEAR(point.y, 0.0f, 1.0f);
		EXPECT_GE(point.z, 0.0f);
		EXPECT_LE(point.z, 72.0f);
	}
}

// Shots at a bullseye set for perfect accuracy take no spread (the gunless NPC's fifteen-degree cone scatters them
// at any other enemy); at a plain bullseye they scatter.
TEST_F(NPCCombatTest, APerfectAccuracyBullseyeTakesEveryShotWithoutSpread)
{
	const Vector origin = npc->EyePosition();
	auto scatter = [&](int spawnFlags)
	{
		auto* bullseye = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_bullseye"));
		bullseye->KeyValue("spawnflags", std::to_string(spawnFlags).c_str());
		bullseye->SetAbsOrigin(Vector(300, 0, 40));
		{
			qv::LogCapture quiet;
			DispatchSpawn(bullseye);
			bullseye->Activate();
		}
		npc->GetEnemies()->UpdateRecord(nullptr, bullseye, bullseye->GetAbsOrigin(), 0.0f, true);
		npc->SetEnemy(bullseye);
		const Vector first = npc->GetActualShootTrajectory(origin);
		float widest = 0.0f;
		for (int i = 0; i < 20; ++i)
			widest = std::max(widest, (npc->GetActualShootTrajectory(origin) - first).Length());
		npc->SetEnemy(nullptr);
		UTIL_Remove(bullseye);
		return widest;
	};
	EXPECT_GT(scatter(0), 0.01f) << "a plain bullseye takes the cone";
	EXPECT_EQ(scatter(0x100000), 0.0f) << "perfect accuracy: every shot the same";
}

// The NPC's animation step advances the weapon in its hands each think.
TEST_F(NPCCombatTest, TheWeaponInHandAnimatesWithTheNPC)
{
	CBaseCombatWeapon* gun = CapableGun();
	npc->Weapon_Equip(gun);
	TestHost().RunTicks(40);
	const float before = gun->m_flAnimTime;
	TestHost().RunTicks(20);
	EXPECT_GT(gun->m_flAnimTime, before) << "advanced by the NPC's thinks";
	EXPECT_NEAR(gun->m_flAnimTime, g_engineGlobals->curtime, 0.21f);
}

TEST_F(NPCCombatTest, TheBodyTargetSpansTheLowerBodyToTheEyes)
{
	const Vector centre = npc->WorldSpaceCenter();
	const Vector low = centre - (centre - npc->GetAbsOrigin()) * 0.25f;
	const Vector eyes = npc->EyePosition();
	ASSERT_GT(eyes.z, low.z + 1.0f);
	const Vector middle = npc->BodyTarget(Vector(500, 0, 0), false);
	EXPECT_NEAR((middle - (low + eyes) * 0.5f).Length(), 0.0f, 1e-3f) << "not noisy: halfway";
	double sum = 0.0;
	constexpr int kDraws = 2000;
	for (int i = 0; i < kDraws; ++i)
	{
		const Vector noisy = npc->BodyTarget(Vector(500, 0, 0), true);
		EXPECT_GE(noisy.z, low.z - 1e-3f);
		EXPECT_LE(noisy.z, eyes.z + 1e-3f);
		sum += noisy.z;
	}
	EXPECT_NEAR(sum / kDraws, middle.z, 0.05 * (eyes.z - low.z)) << "two half draws centre on the middle";
}

TEST_F(NPCCombatTest, PointsInTheSpreadByConeDistanceAndTheTestedHull)
{
	struct Case
	{
		Vector point;
		bool withEntity;
		bool expected;
		const char* why;
	};
	// From the origin toward (1000, 0, 0), cone cosine 0.99, within 96 units; the human hull is 26 wide.
	const Case cases[] = {
		{{500, 0, 0}, false, true, "on the line"},
		{{500, 0, 90}, false, true, "above the line: the cone is horizontal"},
		{{500, 80, 0}, true, false, "outside the cone and beyond 1.414 hulls of the line"},
		{{100, 30, 0}, false, false, "outside the cone, no hull to widen it"},
		{{100, 30, 0}, true, true, "outside the cone but within 1.414 hulls of the line"},
		{{500, 100, 0}, false, false, "not within the distance of the segment"},
		{{1001, 0, 0}, false, false, "beyond the end"},
		{{-10, 0, 0}, true, false, "behind the start"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(npc->PointInSpread(c.withEntity ? enemy : nullptr, Vector(0, 0, 0), Vector(1000, 0, 0), c.point,
									 0.99f, 96.0f),
				  c.expected)
			<< c.why;
}

TEST_F(NPCCombatTest, APlayerInTheLineOfFireUnlessHatedAndAsked)
{
	ConnectPlayer(Vector(300, 0, 0));
	const Vector start = npc->EyePosition();
	const Vector end = start + Vector(1000, 0, 0);
	EXPECT_TRUE(npc->PlayerInSpread(start, end, 0.99f, 96.0f));
	npc->AddEntityRelationship(player, D_HT, 0);
	EXPECT_FALSE(npc->PlayerInSpread(start, end, 0.99f, 96.0f, true)) << "a hated player may be shot";
	EXPECT_TRUE(npc->PlayerInSpread(start, end, 0.99f, 96.0f, false));
	player->SetAbsOrigin(Vector(300, 200, 0));
	EXPECT_FALSE(npc->PlayerInSpread(start, end, 0.99f, 96.0f, false));
}

TEST_F(NPCCombatTest, TheActiveWeaponAddsItsCapabilities)
{
	npc->CapabilitiesClear();
	npc->CapabilitiesAdd(bits_CAP_SQUAD);
	EXPECT_FALSE(npc->HasCapabilityBit6());
	CBaseCombatWeapon* gun = CapableGun();
	npc->Weapon_Equip(gun);
	ASSERT_EQ(npc->GetActiveWeapon(), gun);
	EXPECT_EQ(npc->CapabilitiesGet(), bits_CAP_SQUAD | 0x2000 | 0x40);
	EXPECT_TRUE(npc->HasCapabilityBit6());
	EXPECT_EQ(npc->CapabilitiesRemove(0x2000), bits_CAP_SQUAD) << "only the NPC's own bits change";
	EXPECT_EQ(npc->CapabilitiesGet() & 0x2000, 0x2000);
}

TEST_F(NPCCombatTest, ShotStatisticsSimulateShotsAtAPlayerAndCountRealBullets)
{
	ConnectPlayer(Vector(300, 0, 0));
	npc->Weapon_Equip(CapableGun()); // no spread
	npc->GetEnemies()->UpdateRecord(nullptr, player, player->GetAbsOrigin(), 0.0f, true);
	npc->SetEnemy(player);
	const Vector origin = npc->EyePosition();
	npc->GetActualShootTrajectory(origin);
	EXPECT_EQ(npc->GetShotHitPercent(), -1.0f) << "statistics are off";

	ConVarValue on("ai_shot_stats", "1");
	ConVarValue term("ai_shot_stats_term", "50");
	npc->GetActualShootTrajectory(origin);
	EXPECT_EQ(npc->GetShotHitPercent(), 100.0f) << "a gun without spread: every simulated shot hits";

	TestHost().EngineTrace().AddWorldBox(Vector(150, -100, 0), Vector(160, 100, 200), 1);
	npc->GetActualShootTrajectory(origin);
	EXPECT_EQ(npc->GetShotHitPercent(), 0.0f) << "a wall between takes every shot";

	npc->SetEnemy(enemy);
	npc->GetActualShootTrajectory(origin);
	EXPECT_EQ(npc->GetShotHitPercent(), -1.0f) << "only a player enemy is measured";

	// Real bullets: each one counts, a hit only when it strikes the enemy.
	npc->SetEnemy(player);
	player->SetAbsOrigin(Vector(-300, 0, 0));
	BulletFireInfo_t info;
	info.m_vecSrc = origin;
	info.m_iAmmoType = GetAmmoDef()->Index("SMG1");
	ASSERT_GE(info.m_iAmmoType, 0);
	info.m_iDamage = 1;
	info.m_iTracerFreq = 0;
	info.m_vecDirShooting = Vector(-1, 0, 0);
	npc->FireBullets(info);
	info.m_vecDirShooting = Vector(0, 0, 1);
	npc->FireBullets(info);
	EXPECT_EQ(npc->m_nTotalShots, 1) << "a bullet into the open sky hits nothing and is not counted";
	EXPECT_EQ(npc->m_nTotalHits, 1);
}

TEST_F(NPCCombatTest, ASwimmingPlayerIsShotInTheWaterAheadThreeTimesInFive)
{
	ConnectPlayer(Vector(400, 0, 0));
	npc->Weapon_Equip(CapableGun()); // no spread
	player->SetAbsAngles(QAngle(0, 90, 0));
	// The smoothed velocity leads the shot, not a kick of this tick.
	player->SetAbsVelocity(Vector(0, 0, -300));
	player->m_vecSmoothedVelocity = Vector(0, 100, 0);
	player->SetWaterLevel(3);
	npc->GetEnemies()->UpdateRecord(nullptr, player, player->GetAbsOrigin(), 0.0f, true);
	npc->SetEnemy(player);
	const Vector origin = npc->EyePosition();
	// Eyes, 48 ahead, and the velocity in full as the swimmer heads where it looks.
	Vector splash = player->EyePosition() + Vector(0, 48, 0) + Vector(0, 100, 0) - origin;
	NormalizeVector(splash);
	int splashes = 0;
	constexpr int kShots = 2000;
	for (int i = 0; i < kShots; ++i)
		if (DotProduct(npc->GetActualShootTrajectory(origin), splash) > 0.99999f)
			++splashes;
	EXPECT_NEAR(splashes, kShots * 3 / 5, kShots / 20);

	npc->SetWaterLevel(3);
	splashes = 0;
	for (int i = 0; i < 200; ++i)
		if (DotProduct(npc->GetActualShootTrajectory(origin), splash) > 0.99999f)
			++splashes;
	EXPECT_EQ(splashes, 0) << "a shooter under water aims as usual";
}

TEST_F(NPCCombatTest, TheShotLeadsTheEnemyByItsSmoothedVelocity)
{
	ConnectPlayer(Vector(400, 0, 0));
	player->SetAbsVelocity(Vector(300, 0, 0));
	player->m_vecSmoothedVelocity = Vector(0, 100, 0);
	npc->GetEnemies()->UpdateRecord(nullptr, player, player->GetAbsOrigin(), 0.0f, true);
	npc->SetEnemy(player);
	ConVarValue lead("ai_lead_time", "0.5");
	const Vector aim = npc->GetActualShootPosition(npc->EyePosition());
	EXPECT_NEAR(aim.x, player->GetAbsOrigin().x, 0.01f) << "this tick's kick is no lead";
	EXPECT_NEAR(aim.y, player->GetAbsOrigin().y + 50.0f, 0.01f) << "half a second of the smoothed velocity";
}

TEST_F(NPCCombatTest, ACrouchingNPCShootsFromLowCoverAt24Units)
{
	struct Case
	{
		bool crouches;
		int activity;
		bool low;
	};
	const Case cases[] = {{true, ACT_COVER_LOW, true},
						  {true, ACT_RELOAD_LOW, true},
						  {true, ACT_IDLE, false},
						  {false, ACT_COVER_LOW, false}};
	for (const Case& c : cases)
	{
		npc->CapabilitiesClear();
		if (c.crouches)
			npc->CapabilitiesAdd(bits_CAP_DUCK);
		EXPECT_EQ(npc->GetShootOffset(c.activity), c.low ? Vector(0, 0, 24) : npc->GetDefaultEyeOffset())
			<< npc->GetActivityName(c.activity) << (c.crouches ? " crouching" : "");
	}
}

TEST_F(NPCCombatTest, AnNPCLooksForABetterWeaponOnlyWhenFreeToUseOne)
{
	npc->CapabilitiesAdd(bits_CAP_USE_WEAPONS);
	EXPECT_TRUE(npc->ShouldLookForBetterWeapon()) << "unarmed and free";
	npc->CapabilitiesRemove(bits_CAP_USE_WEAPONS);
	EXPECT_FALSE(npc->ShouldLookForBetterWeapon()) << "cannot use weapons";
	npc->CapabilitiesAdd(bits_CAP_USE_WEAPONS);
	npc->AcceptInput("StartScripting", nullptr, nullptr, variant_t(), 0);
	EXPECT_FALSE(npc->ShouldLookForBetterWeapon()) << "a script runs it";
	npc->AcceptInput("StopScripting", nullptr, nullptr, variant_t(), 0);

	CBaseCombatWeapon* gun = CapableGun();
	npc->Weapon_Equip(gun);
	ASSERT_EQ(npc->GetActiveWeapon(), gun);
	EXPECT_TRUE(npc->ShouldLookForBetterWeapon()) << "armed, but an ally while there is no player";
	npc->SetState(NPC_STATE_COMBAT);
	EXPECT_FALSE(npc->ShouldLookForBetterWeapon()) << "armed in combat";
	npc->SetState(NPC_STATE_IDLE);
	ConnectPlayer(Vector(-500, 0, 0));
	EXPECT_FALSE(npc->ShouldLookForBetterWeapon()) << "armed and no ally of the player";
	npc->AddEntityRelationship(player, D_LI, 0);
	EXPECT_TRUE(npc->ShouldLookForBetterWeapon()) << "armed, but the player's ally";
}

TEST_F(NPCCombatTest, ANewWeaponSetsTheBurstsAndAllowsAShotAtOnce)
{
	CBaseCombatWeapon* gun = CapableGun();
	RestShotRegulatorUntil(npc->GetShotRegulator(), g_engineGlobals->curtime + 100.0f);
	npc->Weapon_Equip(gun);
	ASSERT_EQ(npc->GetActiveWeapon(), gun);
	EXPECT_LE(npc->GetShotRegulator().NextShotTime(), g_engineGlobals->curtime);
	EXPECT_FALSE(npc->GetShotRegulator().IsInRestInterval());
	EXPECT_EQ(npc->GetShotRegulator().GetBurstShotsRemaining(), gun->GetMinBurst()) << "the test gun fires single shots";
}

TEST_F(NPCCombatTest, EachRangeAttackCountsAShotOfTheBurstAndTheLastStartsARest)
{
	CBaseCombatWeapon* gun = CapableGun();
	npc->Weapon_Equip(gun);
	CAI_ShotRegulator& regulator = npc->GetShotRegulator();
	regulator.SetBurstShotCountRange(3, 3);
	regulator.SetRestInterval(5.0f, 5.0f);
	regulator.SetBurstInterval(0.25f, 0.25f);
	regulator.Reset(true);
	regulator.SetBurstShotsRemaining(2);
	const float now = g_engineGlobals->curtime;

	npc->OnRangeAttack1();
	EXPECT_EQ(regulator.GetBurstShotsRemaining(), 1);
	EXPECT_FALSE(regulator.IsInRestInterval());
	EXPECT_FLOAT_EQ(npc->m_flNextAttack, regulator.NextShotTime()) << "the client learns the next shot";

	npc->OnRangeAttack1();
	EXPECT_TRUE(regulator.IsInRestInterval()) << "the burst's last shot";
	EXPECT_FLOAT_EQ(regulator.NextShotTime(), now + 5.0f);
	EXPECT_EQ(regulator.GetBurstShotsRemaining(), 3) << "a new burst is drawn";
	EXPECT_FLOAT_EQ(npc->m_flNextAttack, now + 5.0f);
}

TEST_F(NPCCombatTest, AFacingTargetEntityGoesToTheMotor)
{
	EXPECT_EQ(npc->GetMotor()->FacingTargetCount(), 0);
	npc->AddFacingTargetEntity(enemy, 1.0f, 2.0f);
	ASSERT_EQ(npc->GetMotor()->FacingTargetCount(), 1);
	Vector direction;
	EXPECT_GT(npc->GetMotor()->GetFacingDirection(&direction), 0.0f);
	EXPECT_GT(direction.x, 0.9f) << "toward the enemy along +x";
	npc->AddFacingTargetEntity(nullptr, 1.0f, 2.0f);
	EXPECT_EQ(npc->GetMotor()->FacingTargetCount(), 1) << "no entity, no target";
}

TEST_F(NPCCombatTest, TracersStartAtTheActiveWeaponsFirstAttachment)
{
	const Vector source(0, 0, 60);
	Vector start;
	npc->ComputeTracerStartPosition(source, &start);
	EXPECT_EQ(start, source) << "no weapon: the shot's own source";

	CBaseCombatWeapon* gun = CapableGun();
	npc->Weapon_Equip(gun);
	ASSERT_EQ(npc->GetActiveWeapon(), gun);
	{
		qv::LogCapture lateModelPrecache;
		CBaseEntity::PrecacheModel("models/npc_sample.mdl");
		gun->SetModel("models/npc_sample.mdl"); // its attachment 1 sits forward of the head
	}
	Vector muzzle;
	QAngle angles;
	ASSERT_TRUE(gun->GetAttachment(1, muzzle, angles));
	npc->ComputeTracerStartPosition(source, &start);
	EXPECT_EQ(start, muzzle);
	EXPECT_NE(start, source);
}
