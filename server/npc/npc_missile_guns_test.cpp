// The missile launcher and the missile defence under the in-process host: the
// launcher's range band and homing clamp, path missiles fired without an enemy,
// the defence's damage by distance, its reload, its gun's travel and what hurts it.
#include "server/npc/npc_missile_guns.h"

#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/npc/defences_test_util.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// Gives each test a bare level with one large floor. Tests place guns and targets on it and call
// the guns' methods directly or let ticks run.
class MissileGunsTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// Open ground: these guns reach past the office's walls.
		TestHost().EngineTrace().ClearWorld();
		// The top of the floor is at z = 0, the height at which most of the guns here are placed.
		TestHost().EngineTrace().AddWorldBox(Vector(-8192, -8192, -16), Vector(8192, 8192, 0), 1);
	}
	// Position and keys are set before the spawn, which reads them. The cast is unchecked, so T
	// has to be the class registered under the name given.
	template <class T> T* Make(const char* className, const Vector& origin, NPCKeys keys = {})
	{
		auto* entity = static_cast<T*>(CreateEntityByName(className));
		entity->SetAbsOrigin(origin);
		for (const auto& key : keys)
			entity->KeyValue(key.first, key.second);
		qv::LogCapture quiet;
		DispatchSpawn(entity);
		entity->Activate();
		return entity;
	}
	static bool Input(CBaseEntity* entity, const char* name)
	{
		// The value is left empty, so this suits inputs that take no parameter.
		variant_t none;
		return entity->AcceptInput(name, nullptr, nullptr, none, 0);
	}
};
} // namespace

TEST_F(MissileGunsTest, TheLauncherKeepsToItsRangeBandAndClampsItsHomingWithOneWarning)
{
	qv::LogCapture log;
	// Built by hand because Make captures the log for itself, and this test has to read the
	// warning.
	auto* launcher = static_cast<CNPC_Launcher*>(CreateEntityByName("npc_launcher"));
	launcher->KeyValue("MinRange", "500");
	launcher->KeyValue("MaxRange", "3000");
	launcher->KeyValue("HomingStrength", "150");
	DispatchSpawn(launcher);
	EXPECT_EQ(launcher->HomingStrength(), 100);
	const std::string text = log.Text(), warning = "WARNING: NPC_Launcher Homing Strength must be between 0 and 100\n";
	ASSERT_NE(text.find(warning), std::string::npos) << text;
	// Searches again from one character past the first match; finding nothing proves there was no
	// second warning.
	EXPECT_EQ(text.find(warning, text.find(warning) + 1), std::string::npos) << "warned once";
	struct Case
	{
		// The launcher is at the world origin, so the target's x is its distance. 500 checks that
		// the near edge counts as inside.
		float distance;
		bool valid;
	} cases[] = {{400.0f, false}, {500.0f, true}, {2999.0f, true}, {3001.0f, false}};
	for (const Case& c : cases)
	{
		CAI_BaseNPC* target = SpawnGenericNPC(nullptr, Vector(c.distance, 0, 0));
		EXPECT_EQ(launcher->IsValidEnemy(target), c.valid) << c.distance;
		UTIL_Remove(target);
	}
	// With the line-of-sight check, a wall between them makes a target in range invalid.
	CAI_BaseNPC* hidden = SpawnGenericNPC(nullptr, Vector(1000, 0, 0));
	// The wall crosses the straight line from x = 0 to x = 1000. The same target is judged before
	// and after the input, so only the flag can change the answer.
	TestHost().EngineTrace().AddWorldBox(Vector(700, -200, -16), Vector(716, 200, 2000), 1);
	EXPECT_TRUE(launcher->IsValidEnemy(hidden));
	Input(launcher, "LOSCheckOn");
	EXPECT_FALSE(launcher->IsValidEnemy(hidden));
}

TEST_F(MissileGunsTest, FireOnceLaunchesAPathMissileWithoutAnEnemyButAHomingLauncherWaitsForOne)
{
	CBaseEntity* corner = CreateEntityByName("path_corner");
	corner->KeyValue("targetname", "silo_top");
	corner->SetAbsOrigin(Vector(0, 0, 800));
	DispatchSpawn(corner);
	CDefenceTally* tally = MakeDefenceTally();
	auto* path = Make<CNPC_Launcher>("npc_launcher", Vector(0, 0, 10),
									 {{"PathCornerName", "silo_top"}, {"LaunchSpeed", "400"}, {"MaxRange", "3000"}});
	auto* homing = Make<CNPC_Launcher>("npc_launcher", Vector(200, 0, 10), {{"MaxRange", "3000"}, {"LaunchDelay", "5"}});
	NoteOutput(path, "OnLaunch");
	NoteOutput(homing, "OnLaunch");
	// Counts are taken beforehand, so the checks measure what the inputs added.
	const int paths = CountEntitiesOfClass("grenade_pathfollower"), homers = CountEntitiesOfClass("grenade_homer");
	{
		qv::LogCapture quiet;
		Input(path, "FireOnce");
		Input(homing, "FireOnce");
		RunTicks(3);
	}
	EXPECT_EQ(CountEntitiesOfClass("grenade_pathfollower"), paths + 1);
	EXPECT_EQ(CountEntitiesOfClass("grenade_homer"), homers) << "nothing to home on";
	// The launch came straight from InputFireOnce, which does not go through the think that fires
	// the output.
	EXPECT_EQ(tally->m_log, "") << "a path missile fired once reports nothing";

	// Turned on with an enemy in its band, the homing launcher fires and reports it.
	CAI_BaseNPC* target = SpawnGenericNPC("target", Vector(1200, 0, 0));
	// The hatred makes the target an enemy the launcher can choose; it stands about 1000 units
	// away, inside the band.
	homing->AddEntityRelationship(target, D_HT, 0);
	{
		qv::LogCapture quiet;
		Input(homing, "TurnOn");
		// The launch delay of 5 seconds has to outlast these ticks, or a second missile would
		// spoil the counts below.
		RunTicks(50);
	}
	EXPECT_EQ(CountEntitiesOfClass("grenade_homer"), homers + 1);
	EXPECT_EQ(tally->Count("OnLaunch"), 1);

	// The path missile is an object NPCs see coming, listed once; the homing missile is no such object.
	int pathsSeen = 0, homersSeen = 0, iterator = 0;
	for (CBaseEntity* object = g_AI_SensedObjectsManager.FirstObject(&iterator); object;
		 object = g_AI_SensedObjectsManager.NextObject(&iterator))
	{
		pathsSeen += object->ClassMatches("grenade_pathfollower");
		homersSeen += object->ClassMatches("grenade_homer");
	}
	// Equal counts mean every path missile is on the list and none is on it twice.
	EXPECT_EQ(pathsSeen, CountEntitiesOfClass("grenade_pathfollower"));
	EXPECT_EQ(homersSeen, 0);
}

namespace
{
// A missile defence whose enemy is a sturdy target d units straight ahead of its first muzzle.
struct Range
{
	CNPC_MissileDefense* gun;
	CAI_BaseNPC* target;
};
} // namespace

TEST_F(MissileGunsTest, EachHitPairDealsLessWithDistanceAndTheTwentyFifthPairReloads)
{
	// Worked from the damage rule: 1400 units gives 2.6 x 2 = 5.2, and health drops by 5; 2000
	// units is past the doubling and gives 2; 4000 gives nothing.
	struct Case
	{
		float distance;
		int damage;
	} cases[] = {{1000.0f, 6}, {1400.0f, 5}, {2000.0f, 2}, {3000.0f, 1}, {4000.0f, 0}};
	for (const Case& c : cases)
	{
		auto* gun = Make<CNPC_MissileDefense>("npc_missiledefense", Vector(0, 0, 0));
		Vector muzzle;
		QAngle unused;
		// The gun is levelled before the muzzle is read, so a target offset along x is straight
		// ahead of it.
		gun->SetGunAngles(0.0f, 0.0f);
		gun->GetAttachment(2, muzzle, unused);
		CAI_BaseNPC* target = SpawnGenericNPC(nullptr, muzzle + Vector(c.distance, 0, 0), {{"health", "1000"}});
		target->SetHealth(1000);
		gun->AddEntityRelationship(target, D_HT, 0);
		// Finding the enemy also loads 50 rounds, without which FireGuns would return at once.
		ASSERT_TRUE(RunTicksUntil([&] { return gun->GetEnemy() == target; }, 1.0f)) << c.distance;
		// The gun's own thinks have turned it meanwhile, so it is levelled again. Health is read
		// only after them, so that just the one pair is measured.
		gun->SetGunAngles(0.0f, 0.0f);
		const int before = target->GetHealth();
		gun->FireGuns();
		EXPECT_EQ(before - target->GetHealth(), c.damage) << c.distance;
		UTIL_Remove(gun);
		UTIL_Remove(target);
		// A tick lets the removals take effect before the next pair is built on the same spot.
		RunTicks(1);
	}

	auto* gun = Make<CNPC_MissileDefense>("npc_missiledefense", Vector(0, 0, 0));
	gun->SetGunAngles(0.0f, 0.0f);
	Vector muzzle;
	QAngle unused;
	gun->GetAttachment(2, muzzle, unused);
	CAI_BaseNPC* target = SpawnGenericNPC(nullptr, muzzle + Vector(1000, 0, 0));
	target->SetHealth(1000);
	gun->AddEntityRelationship(target, D_HT, 0);
	ASSERT_TRUE(RunTicksUntil([&] { return gun->GetEnemy() == target; }, 1.0f));
	// Its own thinks stop here; every pair from now on is fired by the test.
	gun->SetThink(nullptr);
	gun->SetGunAngles(0.0f, 0.0f);
	// Stops with 2 rounds left, just before the pair that reloads. The limit of 30 ends the loop
	// even if the ammunition did not go down.
	for (int pair = 0; pair < 30 && gun->AmmoLoaded() >= 3; ++pair)
		gun->FireGuns();
	// A pair fired by its own think while still turning may land a fraction short of 6.
	const int afterLoad = target->GetHealth();
	EXPECT_NEAR(afterLoad, 1000 - 24 * 6, 1) << "a load of 50 makes 24 hitting pairs";
	EXPECT_EQ(gun->AmmoLoaded(), 2);
	const int reloads = SoundsPlayed("missiledefense/reload");
	gun->FireGuns();
	EXPECT_EQ(target->GetHealth(), afterLoad) << "the reload pair deals nothing";
	EXPECT_EQ(SoundsPlayed("missiledefense/reload"), reloads + 1);
	const float reloaded = gun->ReloadedTime();
	EXPECT_NEAR(reloaded, TestNow() + 0.3f, 0.001f);
	// The refill happens in RunAI, so the gun gets its think back.
	gun->SetThink(&CAI_BaseNPC::CallNPCThink);
	gun->SetNextThink(TestNow());
	// The think that refills to 50 may fire a pair straight away, so 48 already proves the reload.
	ASSERT_TRUE(RunTicksUntil([&] { return gun->AmmoLoaded() >= 48; }, 0.6f));
	EXPECT_GE(TestNow() + 0.001f, reloaded);
}

TEST_F(MissileGunsTest, TheGunTurnsTheLongWayRoundItsStopsTwentyFourDegreesAThink)
{
	auto* gun = Make<CNPC_MissileDefense>("npc_missiledefense", Vector(0, 0, 0));
	// From 170 to -170 is 20 degrees across 180 but 340 the other way, so the first step tells
	// which way the gun turns.
	gun->SetGunAngles(0.0f, 170.0f);
	ASSERT_FLOAT_EQ(gun->GunAngles().y, 170.0f);
	Vector muzzle;
	QAngle unused;
	gun->GetAttachment(2, muzzle, unused);
	Vector toward;
	AnglesToForward(QAngle(0, -170, 0), toward);
	CAI_BaseNPC* target = SpawnGenericNPC(nullptr, muzzle + toward * 1500.0f);
	gun->AddEntityRelationship(target, D_HT, 0);
	gun->SetEnemy(target);
	std::vector<float> yaws;
	for (int i = 0; i < 5; ++i)
	{
		gun->AimGuns();
		yaws.push_back(gun->GunAngles().y);
	}
	// Each step takes 24 off the yaw, starting at 170 - 24 = 146.
	const std::vector<float> expected = {146, 122, 98, 74, 50};
	for (size_t i = 0; i < expected.size(); ++i)
		EXPECT_NEAR(yaws[i], expected[i], 0.5f) << i;
}

TEST_F(MissileGunsTest, OnlyBlastsHurtTheDefence)
{
	// The gun has 10 health and each hit is worth 4. Only the type with the blast bit, 0x40, gets
	// through and leaves 6.
	struct Case
	{
		int type;
		int healthAfter;
	} cases[] = {{0x2, 10}, {0x1, 10}, {0x80, 10}, {0x40, 6}};
	for (const Case& c : cases)
	{
		auto* gun = Make<CNPC_MissileDefense>("npc_missiledefense", Vector(0, 0, 0));
		CTakeDamageInfo hit(gun, gun, 4.0f, c.type);
		gun->TakeDamage(hit);
		EXPECT_EQ(gun->GetHealth(), c.healthAfter) << c.type;
	}
	auto* doomed = Make<CNPC_MissileDefense>("npc_missiledefense", Vector(0, 0, 0));
	const int gibs = CountEntitiesOfClass("gib");
	// 50 points of blast exceed the 10 health, so the gun is killed and Gib throws its four
	// pieces.
	CTakeDamageInfo blast(doomed, doomed, 50.0f, 0x40);
	{
		qv::LogCapture quiet;
		doomed->TakeDamage(blast);
	}
	EXPECT_EQ(doomed->GetTakeDamage(), DAMAGEABLE_NO);
	EXPECT_EQ(CountEntitiesOfClass("gib"), gibs + 4);
}

TEST_F(MissileGunsTest, ARemovedDefenceStopsItsTurningSound)
{
	auto* gun = Make<CNPC_MissileDefense>("npc_missiledefense", Vector(0, 0, 0));
	const std::string index = std::to_string(gun->entindex());
	// Cleared after the gun is built, so a stop found below can only come from what follows.
	TestHost().EngineSound().m_log.clear();
	UTIL_Remove(gun);
	// The tick gives a removal that is put off to the end of a frame time to happen.
	RunTicks(1);
	bool stopped = false;
	for (const std::string& line : TestHost().EngineSound().m_log)
		stopped |= line.rfind("stop " + index + " ", 0) == 0 && line.find("missiledefense/turn.wav") != std::string::npos;
	EXPECT_TRUE(stopped);
}
