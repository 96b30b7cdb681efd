// The sniper under the in-process host: switched off it is nothing; only fire or a
// close blast hurts it; patience, warning shots and leading; a group of 17 sweep
// targets; a chain of sweep targets with a shot on the way; and its bullet passing
// thin walls and stopping in thick ones, with "bulletspeed" 0 taken as the default.
#include "server/npc/npc_sniper.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/npc/defences_test_util.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "shared/movement/player_consts.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// Common ground for the sniper tests: a bare floor to stand on, and helpers that set an entity's
// keys before spawning it, so spawn code sees the finished key values.
class SniperTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// Clearing first leaves this floor as the world's one box. Its top is at z 0, so a z given
		// in a test is a height above the ground.
		TestHost().EngineTrace().ClearWorld();
		TestHost().EngineTrace().AddWorldBox(Vector(-8192, -8192, -16), Vector(8192, 8192, 0), 1);
	}
	// With quiet false, spawn messages reach whatever LogCapture the calling test already holds; a
	// test that checks those messages must pass it.
	CProtoSniper* MakeSniper(const Vector& origin, int flags = 0, NPCKeys keys = {}, bool quiet = true)
	{
		auto* sniper = static_cast<CProtoSniper*>(CreateEntityByName("npc_sniper"));
		sniper->SetAbsOrigin(origin);
		sniper->KeyValue("spawnflags", std::to_string(flags).c_str());
		for (const auto& key : keys)
			sniper->KeyValue(key.first, key.second);
		if (quiet)
		{
			qv::LogCapture capture;
			DispatchSpawn(sniper);
		}
		else
		{
			DispatchSpawn(sniper);
		}
		sniper->Activate();
		return sniper;
	}
	CBaseEntity* MakeTarget(const char* name, const Vector& origin, NPCKeys keys = {})
	{
		CBaseEntity* target = CreateEntityByName("info_snipertarget");
		target->KeyValue("targetname", name);
		for (const auto& key : keys)
			target->KeyValue(key.first, key.second);
		target->SetAbsOrigin(origin);
		DispatchSpawn(target);
		return target;
	}
	// Without a value the variant goes in as constructed, for inputs that take no parameter.
	// Activator and caller are null, so this suits only inputs that need neither.
	static bool Input(CBaseEntity* entity, const char* name, const char* value = nullptr)
	{
		variant_t variant;
		if (value)
			variant.SetString(MAKE_STRING(value));
		return entity->AcceptInput(name, nullptr, nullptr, variant, 0);
	}
};
} // namespace

TEST_F(SniperTest, ADisabledSniperIsNoClassHearsNothingTakesNoDamageAndWaits)
{
	CProtoSniper* sniper = MakeSniper(Vector(0, 0, 200), SF_SNIPER_STARTDISABLED);
	EXPECT_EQ(sniper->Classify(), CLASS_NONE);
	EXPECT_EQ(sniper->GetSoundInterests(), 0);
	// The blast is ten times the sniper's health and comes from 50 units away. An enabled sniper
	// dies of far less, as the next test shows, so surviving here comes from being disabled.
	CBaseEntity* grenade = CreateTestEntity(nullptr);
	grenade->SetAbsOrigin(Vector(0, 0, 250));
	CTakeDamageInfo blast(grenade, grenade, 100.0f, 0x40);
	sniper->TakeDamage(blast);
	EXPECT_EQ(sniper->GetHealth(), 10);
	RunTicks(20);
	EXPECT_TRUE(sniper->IsCurSchedule(CProtoSniper::SCHED_PSNIPER_DISABLEDWAIT));
	Input(sniper, "EnableSniper");
	EXPECT_EQ(sniper->Classify(), CLASS_PROTOSNIPER);
	EXPECT_EQ(sniper->GetSoundInterests(), 0x808);
	RunTicks(10);
	EXPECT_FALSE(sniper->IsCurSchedule(CProtoSniper::SCHED_PSNIPER_DISABLEDWAIT));
}

TEST_F(SniperTest, OnlyFireOrABlastOfItsWholeHealthFromCloseByHurtsIt)
{
	// The blast rows change one thing at a time from the one that kills, 10 damage at 50 units: 9
	// damage, 181 units, or no inflictor. The last row still passes an attacker, which shows that
	// the attacker alone is not enough.
	struct Case
	{
		int type;
		float damage;
		float inflictorDistance;
		bool withInflictor;
		bool dies;
	} cases[] = {
		{0x2, 100.0f, 50.0f, true, false},	// bullets never
		{0x40, 9.0f, 50.0f, true, false},	// a blast short of its health
		{0x40, 10.0f, 50.0f, true, true},	// a blast of its health from close by
		{0x40, 10.0f, 181.0f, true, false}, // from too far
		{0x8, 1.0f, 50.0f, true, true},		// fire kills outright
		{0x40, 50.0f, 50.0f, false, false}, // nothing threw it
	};
	for (const Case& c : cases)
	{
		// Each row gets a fresh sniper, since damage left over from one row would upset the
		// thresholds tested in the next.
		CProtoSniper* sniper = MakeSniper(Vector(0, 0, 200), SF_SNIPER_NOCORPSE);
		CBaseEntity* inflictor = CreateTestEntity(nullptr);
		inflictor->SetAbsOrigin(Vector(c.inflictorDistance, 0, 200));
		CTakeDamageInfo hit(c.withInflictor ? inflictor : nullptr, inflictor, c.damage, c.type);
		{
			qv::LogCapture quiet;
			sniper->TakeDamage(hit);
		}
		EXPECT_EQ(sniper->GetHealth() <= 0, c.dies) << c.type << " " << c.damage << " " << c.inflictorDistance;
		UTIL_Remove(inflictor);
		if (!c.dies)
			UTIL_Remove(sniper);
		// UTIL_Remove only marks an entity for deletion; the tick lets it go before the next row
		// puts a sniper in the same place.
		RunTicks(1);
	}
}

TEST_F(SniperTest, WarningShotsGoOverTheHeadThenItLeadsAMovingTargetEvenWithoutABulletSpeed)
{
	// Both speeds run through identical expectations, so "0" has to give the same lead as "6000".
	for (const char* speed : {"6000", "0"})
	{
		ConVarValue bullets("bulletspeed", speed);
		qv::LogCapture log;
		DeveloperLevel developer(2);
		// Spawned with quiet off, because the check below wants the "bulletspeed" message exactly
		// when the value is "0".
		CProtoSniper* sniper = MakeSniper(Vector(0, 0, 0), SF_SNIPER_HIDDEN, {{"misses", "2"}}, false);
		EXPECT_EQ(log.Contains("bulletspeed"), std::string(speed) == "0") << log.Text();
		// A flier 3000 units off, crossing the line of fire at 200 units a second.
		CAI_BaseNPC* target = SpawnGenericNPC(nullptr, Vector(3000, 0, 0));
		target->GetNavigator()->SetNavType(NAV_FLY);
		target->SetAbsVelocity(Vector(0, 200, 0));
		// Taken once and reused: no tick runs before the last prediction, so the target has not
		// moved from here despite its velocity.
		const Vector base = target->WorldSpaceCenter() + Vector(0, 0, 8);
		EXPECT_EQ(sniper->PredictAimPoint(target), base + Vector(0, 0, 16));
		// Not a needless repeat: each call uses up one of the two misses. Both must land exactly
		// 16 above the base with no sideways lead, although the target is moving.
		EXPECT_EQ(sniper->PredictAimPoint(target), base + Vector(0, 0, 16));
		EXPECT_EQ(sniper->Misses(), 0);
		// With the misses spent, the third call leads: 3000 units at 6000 a second is 0.5 s, and
		// 0.5 s at 200 units a second is 100 units along y.
		const Vector led = sniper->PredictAimPoint(target);
		EXPECT_NEAR(led.y - base.y, 100.0f, 1.0f) << "half a second of flight at 6000 units a second";
		EXPECT_NEAR(led.z, base.z, 0.01f);
		UTIL_Remove(sniper);
		UTIL_Remove(target);
		RunTicks(1);
	}
	// A bullseye is never given a warning shot.
	CProtoSniper* sniper = MakeSniper(Vector(0, 0, 0), SF_SNIPER_HIDDEN, {{"misses", "2"}});
	CBaseEntity* bullseye = CreateEntityByName("npc_bullseye");
	bullseye->SetAbsOrigin(Vector(1000, 0, 50));
	{
		qv::LogCapture quiet;
		DispatchSpawn(bullseye);
	}
	sniper->PredictAimPoint(bullseye);
	EXPECT_EQ(sniper->Misses(), 2);
}

TEST_F(SniperTest, APatientSniperHoldsFireBeyondItsRadiusUntilItsFirstShot)
{
	// The sniper stands 300 up, but the rows fall on the same sides of 512 however distance is
	// measured: 400 and 600 along the ground, or 500 and about 671 in a straight line.
	CProtoSniper* sniper = MakeSniper(Vector(0, 0, 300), 0, {{"radius", "512"}});
	ASSERT_TRUE(sniper->IsPatient());
	struct Case
	{
		float distance;
		int condition;
	} cases[] = {{400.0f, COND_CAN_RANGE_ATTACK1}, {600.0f, COND_NONE}};
	for (const Case& c : cases)
	{
		CAI_BaseNPC* target = SpawnGenericNPC(nullptr, Vector(c.distance, 0, 0));
		sniper->SetEnemy(target);
		// Set by hand, since no tick runs in which the sniper could notice the enemy for itself.
		sniper->SetCondition(COND_SEE_ENEMY);
		EXPECT_EQ(sniper->RangeAttack1Conditions(1.0f, c.distance), c.condition) << c.distance;
		UTIL_Remove(target);
	}
	// One shot, even at a bare point, ends the patience for good: the same 600 units that gave
	// COND_NONE above now allow the attack.
	ASSERT_TRUE(sniper->ShootAt(Vector(1000, 0, 0)));
	EXPECT_FALSE(sniper->IsPatient());
	CAI_BaseNPC* far = SpawnGenericNPC(nullptr, Vector(600, 0, 0));
	sniper->SetEnemy(far);
	sniper->SetCondition(COND_SEE_ENEMY);
	EXPECT_EQ(sniper->RangeAttack1Conditions(1.0f, 600.0f), COND_CAN_RANGE_ATTACK1);
}

TEST_F(SniperTest, AGroupOfSeventeenTargetsKeepsTheFirstSixteen)
{
	CProtoSniper* sniper = MakeSniper(Vector(0, 0, 300));
	CBaseEntity* seventeenth = nullptr;
	// The variable is overwritten on each pass, so after the loop it holds the last target made,
	// the one beyond the limit of 16.
	for (int i = 0; i < 17; ++i)
		seventeenth = MakeTarget(("mark" + std::to_string(i)).c_str(), Vector(500, i * 40.0f, 0), {{"groupname", "row"}});
	// This group name differs only in its capital; the exact comparison in the loop would show it
	// up if a draw returned this target.
	MakeTarget("other", Vector(500, -100, 0), {{"groupname", "Row"}});
	// The pick is random, so a single draw proves little. Forty even draws among seventeen targets
	// would hit the last one about nine times in ten.
	for (int draw = 0; draw < 40; ++draw)
	{
		Input(sniper, "SweepGroupRandomly", "row");
		EXPECT_EQ(sniper->NumGroupTargets(), 16);
		ASSERT_NE(sniper->SweepTarget(), nullptr);
		EXPECT_NE(sniper->SweepTarget(), seventeenth);
		EXPECT_STREQ(STRING(static_cast<CSniperTarget*>(sniper->SweepTarget())->m_iszGroupName), "row");
	}
	// An unknown group must clear the earlier result, not leave the last "row" target in place.
	Input(sniper, "SweepGroupRandomly", "nobody");
	EXPECT_EQ(sniper->NumGroupTargets(), 0);
	EXPECT_EQ(sniper->SweepTarget(), nullptr);
	qv::LogCapture log;
	DeveloperLevel developer(1);
	Input(sniper, "SweepTarget", "missing");
	EXPECT_TRUE(log.Contains("**Sniper  cannot find sweep target missing\n")) << log.Text();
}

TEST_F(SniperTest, ASweepChainShootsTheMarkedTargetAndMovesOnToTheNext)
{
	CProtoSniper* sniper = MakeSniper(Vector(0, 0, 300), SF_SNIPER_HIDDEN);
	// The chain runs a to b to c through the "target" keys, and only b carries the spawnflag that
	// asks for a shot. c names no successor.
	CBaseEntity* a = MakeTarget("a", Vector(800, -200, 0), {{"target", "b"}, {"speed", "0.3"}});
	CBaseEntity* b = MakeTarget("b", Vector(800, 0, 0), {{"target", "c"}, {"speed", "0.3"}, {"spawnflags", "1"}});
	CBaseEntity* c = MakeTarget("c", Vector(800, 200, 0), {{"speed", "0.3"}});
	RunTicks(5);
	Input(sniper, "SweepTarget", "a");
	EXPECT_EQ(sniper->SweepTarget(), a);
	// Counted before the sweep gets going, so that the later wait reacts to a new bullet and not
	// to one already there.
	const int bullets = CountEntitiesOfClass("sniperbullet");
	ASSERT_TRUE(RunTicksUntil([&] { return sniper->SweepTarget() == b; }, 2.0f));
	EXPECT_NE(sniper->Laser(), nullptr) << "the laser shows while it sweeps";
	ASSERT_TRUE(RunTicksUntil([&] { return CountEntitiesOfClass("sniperbullet") > bullets; }, 2.0f));
	EXPECT_EQ(sniper->PaintCursor(), b->GetAbsOrigin()) << "shot at B's origin";
	// When the new bullet is first seen, the sweep target is already c while the paint cursor
	// still rests on b: firing and moving on happen together.
	EXPECT_EQ(sniper->SweepTarget(), c);
}

TEST_F(SniperTest, TheBulletPassesThinWallsStopsAtTheThirdSurfaceAndInThickSolid)
{
	RunTicks(1); // a think due at time 0 would never come
	// The last two fields bracket the furthest x reached. With three walls the bullet must get
	// beyond 1003, the back of the second, yet end short of 1501, at the face of the third; 1e9
	// means no upper bound.
	struct Case
	{
		const char* name;
		std::vector<std::pair<float, float>> walls; // x from, x to
		int impacts;
		float stopsBefore; // the bullet ends short of this x
		float passes;	   // and beyond this one
	} cases[] = {
		{"one thin wall", {{500, 503}}, 1, 1e9f, 2000.0f},
		{"three thin walls", {{500, 503}, {1000, 1003}, {1500, 1503}}, 3, 1501.0f, 1003.0f},
		{"a thick wall", {{500, 516}}, 1, 501.0f, 0.0f},
	};
	for (const Case& c : cases)
	{
		// Rebuilt for each row, or walls from earlier rows would add impacts. Clearing takes the
		// floor away too, so it is put back.
		TestHost().EngineTrace().ClearWorld();
		TestHost().EngineTrace().AddWorldBox(Vector(-8192, -8192, -16), Vector(8192, 8192, 0), 1);
		for (const auto& wall : c.walls)
			TestHost().EngineTrace().AddWorldBox(Vector(wall.first, -100, 0), Vector(wall.second, 100, 200), 1);
		// The shooter stands aside: the bullet starts clear of it.
		CAI_BaseNPC* owner = SpawnGenericNPC(nullptr, Vector(0, -300, 0));
		auto* bullet = static_cast<CSniperBullet*>(
			CBaseEntity::Create("sniperbullet", Vector(0, 0, 50), QAngle(0, 0, 0), owner));
		ASSERT_NE(bullet, nullptr);
		ASSERT_TRUE(bullet->Launch(Vector(0, 0, 50), Vector(4000, 0, 50), owner));
		EXPECT_FALSE(bullet->Launch(Vector(0, 0, 50), Vector(4000, 0, 50), owner)) << "never launched twice";
		// The handle turns null if the bullet is deleted, while the raw pointer would dangle. The
		// lambda therefore tests the handle before it touches the bullet.
		EHANDLE handle = bullet;
		float furthest = 0.0f;
		RunTicksUntil(
			[&] {
				if (!handle.Get())
					return true;
				furthest = std::fmax(furthest, bullet->GetAbsOrigin().x);
				// Stops once the bullet has set itself to be removed but still exists, so its
				// impacts and position can be read afterwards.
				return bullet->GetThink() == static_cast<BASEPTR>(&CBaseEntity::SUB_Remove);
			},
			2.0f);
		ASSERT_NE(handle.Get(), nullptr) << c.name;
		EXPECT_EQ(bullet->Impacts(), c.impacts) << c.name;
		furthest = std::fmax(furthest, bullet->GetAbsOrigin().x);
		EXPECT_LT(furthest, c.stopsBefore) << c.name;
		EXPECT_GT(furthest, c.passes) << c.name;
		UTIL_Remove(bullet);
		UTIL_Remove(owner);
		RunTicks(1);
	}
	// Through a thin wall it comes out 4 units behind where it struck.
	TestHost().EngineTrace().ClearWorld();
	TestHost().EngineTrace().AddWorldBox(Vector(-8192, -8192, -16), Vector(8192, 8192, 0), 1);
	TestHost().EngineTrace().AddWorldBox(Vector(500, -100, 0), Vector(503, 100, 200), 1);
	CAI_BaseNPC* owner = SpawnGenericNPC(nullptr, Vector(0, -300, 0));
	auto* bullet =
		static_cast<CSniperBullet*>(CBaseEntity::Create("sniperbullet", Vector(200, 0, 50), QAngle(0, 0, 0), owner));
	ASSERT_TRUE(bullet->Launch(Vector(200, 0, 50), Vector(4000, 0, 50), owner));
	// Ends at the first tick that shows an impact. Struck at 500 plus 4 gives 504, one unit past
	// the back face at 503, before the bullet flies on.
	RunTicksUntil([&] { return bullet->Impacts() > 0; }, 1.0f);
	EXPECT_NEAR(bullet->GetAbsOrigin().x, 504.0f, 0.1f);
}

TEST_F(SniperTest, TheBulletFliesAtBulletSpeedAndKeepsItsLaunchTime)
{
	RunTicks(1);
	TestHost().EngineTrace().ClearWorld();
	TestHost().EngineTrace().AddWorldBox(Vector(-8192, -8192, -16), Vector(8192, 8192, 0), 1);
	CAI_BaseNPC* owner = SpawnGenericNPC(nullptr, Vector(0, -300, 0));
	auto* bullet =
		static_cast<CSniperBullet*>(CBaseEntity::Create("sniperbullet", Vector(0, 0, 50), QAngle(0, 0, 0), owner));
	const float launched = g_engineGlobals->curtime;
	// The end point is 8000 units off and nothing stands in the way; after half a second the
	// bullet is near 3000, so it is still in flight when measured.
	ASSERT_TRUE(bullet->Launch(Vector(0, 0, 50), Vector(8000, 0, 50), owner));
	RunTicksUntil([&] { return g_engineGlobals->curtime >= launched + 0.5f; }, 1.0f);
	// Each step covers the time since the last one: at 6000 units a second, within one step of 0.05 s.
	const float expected = 6000.0f * (g_engineGlobals->curtime - launched);
	EXPECT_NEAR(bullet->GetAbsOrigin().x, expected, 6000.0f * 0.05f + 1.0f);
	// Despite its name the field still holds the launch time after half a second of steps, so it
	// cannot be read as the time of the latest step.
	EXPECT_FLOAT_EQ(bullet->m_flLastThink, launched);
	UTIL_Remove(bullet);
	UTIL_Remove(owner);
	RunTicks(1);
}

TEST_F(SniperTest, APlayerDuckedBehindCoverIsSeenOnlyJustAfterHeFired)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Crouched"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	// Keeps the player where he is put, so the wall stays between him and the sniper.
	player->SetMoveType(MOVETYPE_NONE);
	player->SetAbsOrigin(Vector(800, 0, 0));
	CProtoSniper* sniper = MakeSniper(Vector(0, 0, 0));
	// A wall as high as his eyes, but not the 32 units above them.
	const float eyes = player->EyePosition().z;
	TestHost().EngineTrace().AddWorldBox(Vector(700, -200, 0), Vector(720, 200, eyes + 8.0f), 1);
	player->AddFlag(FL_DUCKING);
	struct Case
	{
		const char* what;
		// Seconds from now until the flash time: positive lies ahead, negative has already passed.
		float flashIn;
		bool ducking, seen;
	} cases[] = {
		{"ducked, fired a moment ago", 0.4f, true, true},
		{"ducked, fired long ago", -1.0f, true, false},
		{"standing, just fired", 0.4f, false, false},
	};
	// Only the row with both the duck flag and a flash time still ahead is seen; the others each
	// drop one of the two. No tick runs in between, so both stay as set.
	for (const Case& c : cases)
	{
		player->m_flFlashTime = g_engineGlobals->curtime + c.flashIn;
		if (c.ducking)
			player->AddFlag(FL_DUCKING);
		else
			player->RemoveFlag(FL_DUCKING);
		EXPECT_EQ(sniper->FVisible(player), c.seen) << c.what;
	}
	TestHost().Clients().Disconnect(1, "done");
}
