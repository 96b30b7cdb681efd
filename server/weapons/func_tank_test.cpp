// Mounted guns under the host: the rate clock, tracking and its grace times,
// turning limits, spread and bullet kinds, then the gunners: the player in
// the control volume with its ammunition, aim assistance, and the NPC search.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_los.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_behavior_functank.h"
#include "server/animation/relationships.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/sprite.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/physics/props.h"
#include "server/player/player.h"
#include "server/weapons/func_tank_guns.h"
#include "shared/entity/bulletinfo.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"

namespace
{
// A bullet gun that keeps what it was asked to fire instead of tracing it.
class CRecordingTank : public CFuncTankGun
{
public:
	QV_CLASS(CRecordingTank, CFuncTankGun);
	void Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker) override
	{
		volleys.push_back(shots);
		lastForward = forward;
		BaseClass::Fire(shots, barrelEnd, forward, attacker);
	}
	void FireBullets(const BulletFireInfo_t& info) override { bullets.push_back(info); }
	std::vector<int> volleys;
	std::vector<BulletFireInfo_t> bullets;
	Vector lastForward;
};
QV_ENTITY_FACTORY(test_recording_tank, CRecordingTank);

// The control volume is the brush model *1 around the origin.
const char* kWorld = "-2048 -2048 -16 2048 2048 0 1\n"
					 "*1 -64 -64 0 64 64 128 0\n";

int Count(const std::vector<std::string>& lines, const std::string& text)
{
	int count = 0;
	for (const std::string& line : lines)
		count += line.find(text) != std::string::npos ? 1 : 0;
	return count;
}

class FuncTankTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		TestHost().EngineTrace().LoadWorld("maps/tanks.world", kWorld);
	}

	CRecordingTank* Gun(KeyList keys, const char* name = "gun")
	{
		KeyList all = {{"origin", "0 0 40"}, {"yawrate", "360"},	   {"yawrange", "180"},	  {"yawtolerance", "5"},
					   {"pitchrate", "360"}, {"pitchrange", "60"}, {"pitchtolerance", "5"}, {"firerate", "10"},
					   {"persistence", "1"}, {"bullet", "1"},	   {"OnFire", "probe,Hear,fire"}};
		all.insert(all.end(), keys.begin(), keys.end());
		return static_cast<CRecordingTank*>(Make("test_recording_tank", name, all));
	}

	static int Shots(const CRecordingTank* gun)
	{
		int shots = 0;
		for (int volley : gun->volleys)
			shots += volley;
		return shots;
	}

	CBaseEntity* Mark(const Vector& origin, const char* name = "mark") { return MakeVisible(name, origin); }

	CBasePlayer* Player(const Vector& origin)
	{
		ConnectViewers();
		auto* player = static_cast<CBasePlayer*>(UTIL_PlayerByIndex(1));
		player->SetAbsOrigin(origin);
		player->TouchTriggersAfterMove();
		return player;
	}

	CBaseEntity* Volume() { return Make("trigger_multiple", "volume", {{"model", "*1"}, {"spawnflags", "1"}}); }

	// An NPC that carries the gunner's behaviour.
	static CAI_BaseNPC* Npc(const char* name, const Vector& origin)
	{
		return SpawnGenericNPC(name, origin, {}, "npc_behavior_sample");
	}
	static CAI_FuncTankBehavior* Crew(CAI_BaseNPC* npc) { return FindFuncTankBehavior(npc); }
};
} // namespace

TEST_F(FuncTankTest, TheRateClockStartsOnTheFirstCallAndFiresWhatTheTimeAllows)
{
	struct Row
	{
		float rate, gap;
		std::vector<int> volleys; // after the first call, one entry a call that fired
	} rows[] = {
		{10.0f, 0.25f, {2, 2, 2}},
		{4.0f, 0.15f, {1}}, // 0.15 s is not yet a shot; the time adds up until it is
		{20.0f, 0.105f, {2, 2, 2}},
	};
	for (const Row& row : rows)
	{
		CRecordingTank* gun = Gun({{"firerate", std::to_string(row.rate).c_str()}});
		gun->TryFire(Vector(0, 0, 40), Vector(1, 0, 0), gun);
		EXPECT_TRUE(gun->volleys.empty()) << "the first call only starts the clock";
		EXPECT_FLOAT_EQ(gun->m_fireLast, Now());
		for (int i = 0; i < 3; ++i)
		{
			RunFor(row.gap);
			gun->TryFire(Vector(0, 0, 40), Vector(1, 0, 0), gun);
		}
		EXPECT_EQ(gun->volleys, row.volleys) << "rate " << row.rate << " every " << row.gap << " s";
		UTIL_Remove(gun);
		RunTicks(1);
	}
}

TEST_F(FuncTankTest, AnActiveGunTracksFiresAndAnswersToItsOutputs)
{
	CBaseEntity* mark = Mark(Vector(300, 100, 40));
	CRecordingTank* gun = Gun({{"spawnflags", "1"},
							   {"OnAquireTarget", "probe,Hear,acquire"},
							   {"OnLoseTarget", "probe,Hear,lose"}});
	Fire(gun, "SetTargetEntityName", "mark");
	EXPECT_EQ(gun->m_hTarget.Get(), mark);
	RunFor(2.0f);
	// Turned onto the target's body.
	const float yaw = std::atan2(100.0f, 300.0f) * 57.29578f;
	EXPECT_NEAR(gun->GetLocalAngles().y, yaw, 1.0f);
	EXPECT_GT(Shots(gun), 5) << "ten a second once turned onto the target";
	ASSERT_GE(Heard().size(), 2u);
	EXPECT_EQ(Heard().front(), "gun:acquire");
	EXPECT_EQ(Count(Heard(), "gun:fire"), static_cast<int>(gun->volleys.size()));

	// Out of sight the gun lets go once; persistence 1 s keeps it firing that long.
	mark->AddFlag(0x8000);
	RunFor(0.2f);
	EXPECT_EQ(Count(Heard(), "gun:lose"), 1);
	const size_t before = gun->volleys.size();
	RunFor(0.2f);
	EXPECT_EQ(gun->volleys.size(), before);

	// Back after less than a second: no added delay; after more, half a second.
	mark->RemoveFlag(0x8000);
	const float lostFor = Now() - gun->m_lastSightTime;
	ASSERT_LT(lostFor, 1.0f);
	const float nextAttack = gun->m_flNextAttack;
	RunFor(0.2f);
	EXPECT_FLOAT_EQ(gun->m_flNextAttack, nextAttack) << "lost for " << lostFor << " s";
	mark->AddFlag(0x8000);
	RunFor(1.5f);
	mark->RemoveFlag(0x8000);
	RunTicks(1);
	while (gun->m_lastSightTime < Now() - 0.15f)
		RunTicks(1);
	EXPECT_NEAR(gun->m_flNextAttack, gun->m_lastSightTime + 0.5f, 1e-3f) << "a target found again after a second";
}

TEST_F(FuncTankTest, AGoalBeyondTheLimitsIsClampedAndLineOfSightFiresWhileTurning)
{
	struct Row
	{
		const char* flags;
		const char* range;
		float yaw;		   // after 2 s at 30 degrees a second
		bool sighted, fires;
	} rows[] = {
		// 90 degrees off a gun that turns 30 each way: held at the limit, never a sighting.
		{"1", "30", 30.0f, false, false},
		{"17", "30", 30.0f, false, false},
		// Within the limits but far off the aim: only a line-of-sight gun fires while it turns.
		{"1", "180", 30.0f, true, false},
		{"17", "180", 30.0f, true, true},
	};
	for (const Row& row : rows)
	{
		CBaseEntity* mark = Mark(Vector(0, 300, 40));
		CRecordingTank* gun =
			Gun({{"spawnflags", row.flags}, {"yawrange", row.range}, {"yawrate", "30"}, {"persistence", "3"}});
		Fire(gun, "SetTargetEntityName", "mark");
		RunFor(2.0f);
		const std::string what = std::string("flags ") + row.flags + " range " + row.range;
		EXPECT_NEAR(gun->GetLocalAngles().y, row.yaw, 1.5f) << what;
		EXPECT_EQ(gun->m_lastSightTime != 0.0f, row.sighted) << what;
		EXPECT_EQ(!gun->volleys.empty(), row.fires) << what;
		UTIL_Remove(gun);
		UTIL_Remove(mark);
		RunTicks(1);
	}
}

// A line-of-sight gun traces the AI's sight: a solid box between gun and target
// hides it, a character (which never blocks sight) does not, and "ai_LOS_mode"
// asks for the plain line that only brushes stop.
TEST_F(FuncTankTest, WhatBlocksSightHidesTheTarget)
{
	enum Between
	{
		kNothing,
		kBox,
		kCharacter
	};
	struct Row
	{
		Between between;
		int losMode;
		bool seen;
	} rows[] = {{kNothing, 0, true}, {kBox, 0, false}, {kCharacter, 0, true}, {kBox, 1, true}};
	int round = 0;
	for (const Row& row : rows)
	{
		const std::string suffix = std::to_string(round++);
		CBaseEntity* mark = Mark(Vector(400, 0, 40), ("mark" + suffix).c_str());
		CBaseEntity* between = nullptr;
		if (row.between == kBox)
		{
			between = CreateTestEntity(("box" + suffix).c_str());
			between->SetAbsOrigin(Vector(200, 0, 0));
			between->SetSolid(SHAPE_BBOX);
			between->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 80));
		}
		else if (row.between == kCharacter)
		{
			between = Npc(("blocker" + suffix).c_str(), Vector(200, 0, 0));
		}
		ai_LOS_mode.SetValueInt(row.losMode);
		CRecordingTank* gun = Gun({{"spawnflags", "17"}, {"persistence", "3"}}, ("gun" + suffix).c_str());
		Fire(gun, "SetTargetEntityName", ("mark" + suffix).c_str());
		RunFor(2.0f);
		const char* names[] = {"nothing", "a solid box", "a character"};
		const std::string what = std::string(names[row.between]) + " between, ai_LOS_mode " + std::to_string(row.losMode);
		EXPECT_EQ(gun->m_hFuncTankTarget.Get() == mark, row.seen) << what;
		EXPECT_EQ(gun->m_lastSightTime != 0.0f, row.seen) << what;
		UTIL_Remove(gun);
		UTIL_Remove(mark);
		if (between)
			UTIL_Remove(between);
		RunTicks(1);
	}
	ai_LOS_mode.SetValueInt(0);
}

// Each shot's smoke puff animates at a rate drawn before the speed it rises at.
TEST_F(FuncTankTest, TheSmokePuffDrawsItsFrameRateBeforeItsRise)
{
	CRecordingTank* gun = Gun({{"spritesmoke", "sprites/single.vmt"}});
	enginerandom->SetSeed(4321);
	CHostRandom replay;
	replay.SetSeed(4321);
	const float frameRate = replay.RandomFloat(15.0f, 20.0f);
	const float rise = replay.RandomFloat(40.0f, 80.0f);
	gun->Fire(1, Vector(16, 0, 40), Vector(1, 0, 0), gun);
	CSprite* puff = static_cast<CSprite*>(gEntList.FindEntityByClassname(nullptr, "env_sprite"));
	ASSERT_NE(puff, nullptr);
	EXPECT_FLOAT_EQ(puff->m_flSpriteFramerate, frameRate);
	EXPECT_FLOAT_EQ(puff->GetLocalVelocity().z, rise);
}

TEST_F(FuncTankTest, ABarrelLongerThanTheDistanceKeepsTheAngles)
{
	CRecordingTank* gun = Gun({{"barrel", "100"}, {"angles", "0 20 0"}});
	const QAngle kept = gun->GetLocalAngles();
	const QAngle near = gun->ComputeAimAngles(gun->GetLocalOrigin() + Vector(50, 50, 0));
	EXPECT_EQ(near.y, kept.y);
	EXPECT_EQ(near.x, kept.x);
	// Beyond the barrel the muzzle, not the pivot, is put on the target.
	const QAngle far = gun->ComputeAimAngles(gun->GetLocalOrigin() + Vector(1000, 0, 0));
	EXPECT_NEAR(far.y, 0.0f, 1e-3f);
}

TEST_F(FuncTankTest, SpreadAndBulletKindsComeFromTheKeys)
{
	struct SpreadRow
	{
		const char* key;
		int index;
		float spread;
	} spreads[] = {{"0", 0, 0.0f}, {"3", 3, 0.1f}, {"4", 4, 0.25f}, {"5", 0, 0.0f}, {"-1", 0, 0.0f}, {"x", 0, 0.0f}};
	for (const SpreadRow& row : spreads)
	{
		CRecordingTank* gun = Gun({{"firespread", row.key}});
		EXPECT_EQ(gun->m_spread, row.index) << row.key;
		EXPECT_EQ(gun->SpreadVector().x, row.spread) << row.key;
		UTIL_Remove(gun);
	}
	struct BulletRow
	{
		const char* bullet;
		const char* ammo;
	} bullets[] = {{"0", nullptr}, {"1", "Pistol"}, {"2", "SMG1"}, {"3", "AR2"}, {"4", nullptr}};
	for (const BulletRow& row : bullets)
	{
		CRecordingTank* gun = Gun({{"bullet", row.bullet}, {"bullet_damage", "7"}});
		Heard().clear();
		gun->Fire(3, Vector(0, 0, 40), Vector(1, 0, 0), gun);
		RunTicks(1);
		EXPECT_EQ(Count(Heard(), "gun:fire"), 1) << "the effects and output whatever the bullet";
		if (!row.ammo)
		{
			EXPECT_TRUE(gun->bullets.empty()) << row.bullet;
		}
		else
		{
			ASSERT_EQ(gun->bullets.size(), 3u) << row.bullet;
			EXPECT_EQ(gun->bullets[0].m_iAmmoType, GetAmmoDef()->Index(row.ammo));
			EXPECT_EQ(gun->bullets[0].m_iDamage, 7);
			EXPECT_EQ(gun->bullets[0].m_iTracerFreq, 1);
		}
		UTIL_Remove(gun);
	}
}

TEST_F(FuncTankTest, TheAmmunitionCountUnderAPlayer)
{
	struct Row
	{
		int ammo;
		int pulls;
		std::vector<std::string> messages;
		bool released;	// control ends (and the gun can no longer be taken) on the last shot
		int left;
	} rows[] = {
		{1, 5, {}, true, 0},
		{-1, 30, {}, false, -1},
		{25, 30, {"Ammo Remaining: 20", "Ammo Remaining: 10"}, true, 0},
		{0, 3, {"Ammo Remaining: 0"}, false, -3},
	};
	CBasePlayer* player = Player(Vector(0, 0, 0));
	for (const Row& row : rows)
	{
		CRecordingTank* gun = Gun({{"spawnflags", "32"}, {"ammo_count", std::to_string(row.ammo).c_str()}});
		// Driven by hand below: the player stands outside the control volume, so as his use entity the
		// gun would be let go at his next think.
		ASSERT_TRUE(gun->BeginControl(player));
		player->m_nButtons = BUTTON_ATTACK;
		qv::LogCapture log;
		int fired = 0;
		for (int i = 0; i < row.pulls && gun->IsPlayerControlled(); ++i)
		{
			player->m_nButtons = BUTTON_ATTACK;
			gun->Use(player, player, USEMODE_SET, 2.0f);
			fired = static_cast<int>(gun->volleys.size());
			RunFor(0.1f);
		}
		std::vector<std::string> messages;
		for (const char* text : {"Ammo Remaining: 25", "Ammo Remaining: 20", "Ammo Remaining: 10",
								 "Ammo Remaining: 0"})
			if (log.Contains(text))
				messages.push_back(text);
		EXPECT_EQ(messages, row.messages) << row.ammo;
		EXPECT_EQ(!gun->IsPlayerControlled(), row.released) << row.ammo;
		EXPECT_EQ((gun->m_spawnflags & SF_TANK_CANCONTROL) == 0, row.released) << row.ammo;
		if (row.ammo > 0)
		{
			EXPECT_EQ(fired, row.ammo);
		}
		// A count of 0 prints once and then runs below zero, which means "unlimited".
		if (row.ammo == 0)
		{
			EXPECT_LT(gun->GetAmmoCount(), 0);
		}
		else
		{
			EXPECT_EQ(gun->GetAmmoCount(), row.left) << row.ammo;
		}
		gun->EndControl();
		UTIL_Remove(gun);
		RunTicks(1);
	}
	player->m_nButtons = 0;
}

// Each pull of a player's trigger counts the shots of one interval of the rate, and at least one; a
// negative rate sets its last shot ahead as its inverse gives it, a rate of 0 (no interval) leaves it.
TEST_F(FuncTankTest, APlayersPullFiresAtLeastOneShotWhateverTheRate)
{
	const struct
	{
		const char* rate;
		int shots;
	} cases[] = {{"10", 1}, {"250", 3}, {"-4", 1}, {"-400", 1}, {"0", 1}};
	CBasePlayer* player = Player(Vector(0, 0, 0));
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.rate);
		CRecordingTank* gun = Gun({{"spawnflags", "32"}, {"firerate", c.rate}});
		ASSERT_TRUE(gun->BeginControl(player));
		const float before = gun->m_fireLast;
		player->m_nButtons = BUTTON_ATTACK;
		gun->Use(player, player, USEMODE_SET, 2.0f);
		ASSERT_EQ(gun->volleys.size(), 1u);
		EXPECT_EQ(gun->volleys[0], c.shots);
		const float rate = static_cast<float>(std::atof(c.rate));
		if (rate != 0.0f)
			EXPECT_NEAR(gun->m_fireLast, Now() - 1.0f / rate - 0.01f, 1e-3f);
		else
			EXPECT_EQ(gun->m_fireLast, before);
		gun->EndControl();
		UTIL_Remove(gun);
		RunTicks(1);
	}
	player->m_nButtons = 0;
}

TEST_F(FuncTankTest, AimAssistanceBendsOnlyTowardDamageableAimTargets)
{
	struct Row
	{
		int takeDamage, flags;
		bool bends;
	} rows[] = {{2, 0x10000, true}, {0, 0x10000, false}, {2, 0, false}};
	CBasePlayer* player = Player(Vector(0, 0, 0));
	for (const Row& row : rows)
	{
		CBaseEntity* mark = Mark(Vector(400, 4, 40));
		mark->SetSolid(SHAPE_BBOX);
		mark->SetCollisionBounds(Vector(-16, -16, -16), Vector(16, 16, 16));
		mark->SetTakeDamage(row.takeDamage);
		mark->AddFlag(row.flags);
		CRecordingTank* gun = Gun({{"spawnflags", "288"}, {"ammo_count", "-1"}});
		ASSERT_TRUE(gun->BeginControl(player));
		player->m_nButtons = BUTTON_ATTACK;
		gun->Use(player, player, USEMODE_SET, 2.0f);
		ASSERT_EQ(gun->volleys.size(), 1u);
		Vector toMark = mark->WorldSpaceCenter() - gun->GetBarrelWorldPosition();
		NormalizeVector(toMark);
		EXPECT_EQ(DotProduct(gun->lastForward, toMark) > 0.99999f, row.bends) << row.takeDamage << " " << row.flags;
		gun->EndControl();
		UTIL_Remove(gun);
		UTIL_Remove(mark);
		RunTicks(1);
	}
	player->m_nButtons = 0;
}

TEST_F(FuncTankTest, TheUseKeyTakesTheGunOnlyInsideTheControlVolume)
{
	Volume();
	CRecordingTank* gun = Gun({{"spawnflags", "32"}, {"control_volume", "volume"},
							   {"OnGotPlayerController", "probe,Hear,got"}, {"OnLostPlayerController", "probe,Hear,lost"}});
	CBasePlayer* player = Player(Vector(300, 300, 0));
	gun->Use(player, player, USEMODE_TOGGLE, 0.0f);
	EXPECT_FALSE(gun->HasController()) << "outside the volume";

	player->SetAbsOrigin(Vector(0, 0, 0));
	player->TouchTriggersAfterMove();
	RunTicks(1);
	gun->Use(player, player, USEMODE_TOGGLE, 0.0f);
	EXPECT_TRUE(gun->IsPlayerControlled());
	EXPECT_EQ(player->m_hUseEntity.Get(), gun);
	EXPECT_TRUE(player->m_Local.m_iHideHUD & 0x1) << "no weapon selection while on the gun";
	gun->Use(player, player, USEMODE_OFF, 0.0f);
	EXPECT_FALSE(gun->HasController());
	EXPECT_FALSE(player->m_Local.m_iHideHUD & 0x1);
	RunTicks(1);
	EXPECT_EQ(Count(Heard(), "gun:got"), 1);
	EXPECT_EQ(Count(Heard(), "gun:lost"), 1);

	// A volume that names nothing refuses, and says so.
	CRecordingTank* lost = Gun({{"spawnflags", "32"}, {"control_volume", "nowhere"}}, "lonely");
	qv::LogCapture log;
	lost->Use(player, player, USEMODE_TOGGLE, 0.0f);
	EXPECT_FALSE(lost->HasController());
	EXPECT_TRUE(log.Contains("ERROR: Couldn't find control volume for player-controllable func_tank lonely.")) << log.Text();
}

TEST_F(FuncTankTest, APlayerDisplacesAnNPCGunnerOnlyWhenItIsAnAlly)
{
	Volume();
	CBasePlayer* player = Player(Vector(0, 0, 0));
	RunTicks(1);
	for (int disposition : {D_HT, D_LI})
	{
		CRecordingTank* gun = Gun({{"spawnflags", std::to_string(32 | 0x400 | 0x800).c_str()},
								   {"control_volume", "volume"}});
		CAI_BaseNPC* npc = Npc("gunner", Vector(200, 0, 0));
		npc->AddEntityRelationship(player, disposition, 0);
		ASSERT_NE(Crew(npc), nullptr);
		Crew(npc)->SetFuncTank(gun);
		ASSERT_TRUE(gun->BeginControl(npc));
		EXPECT_TRUE(gun->IsNpcControlled());
		gun->Use(player, player, USEMODE_TOGGLE, 0.0f);
		if (disposition == D_LI)
		{
			EXPECT_TRUE(gun->IsPlayerControlled());
			EXPECT_FALSE(Crew(npc)->HasFuncTank()) << "the ally got off";
			EXPECT_TRUE(Crew(npc)->IsBusy());
		}
		else
		{
			EXPECT_TRUE(gun->IsNpcControlled()) << "an NPC that is no ally keeps the gun";
			EXPECT_EQ(Crew(npc)->GetFuncTank(), gun);
		}
		gun->EndControl();
		UTIL_Remove(gun);
		UTIL_Remove(npc);
		RunTicks(1);
	}
}

TEST_F(FuncTankTest, TheNPCSearchPicksTheNearestFreeNPCWithinRange)
{
	Make("info_target", "manpoint", {{"origin", "0 -200 1"}});
	CRecordingTank* gun = Gun({{"spawnflags", std::to_string(32 | 0x400).c_str()}, {"npc_man_point", "manpoint"}});
	CAI_BaseNPC* far = Npc("far", Vector(0, -1400, 0));			  // 1200 from the man point: not within
	CAI_BaseNPC* busyNear = Npc("threatened", Vector(100, -200, 0)); // its enemy stands beside it
	CAI_BaseNPC* near = Npc("near", Vector(-300, -200, 0));
	SpawnGenericNPC("stranger", Vector(20, -150, 0)); // nearest, but without the gunner's behaviour
	CBaseEntity* enemy = Mark(Vector(100, -100, 0), "enemy");
	busyNear->SetEnemy(enemy);
	RunTicks(1);
	static_cast<void>(far);

	gun->SearchForNpcController();
	EXPECT_EQ(gun->m_hController.Get(), near);
	EXPECT_TRUE(gun->IsNpcOnRoute());
	EXPECT_FALSE(gun->IsNpcControlled()) << "walking there is not yet control";
	EXPECT_EQ(Crew(near)->GetFuncTank(), gun);

	// Arrived: its behaviour takes the gun; "ForceNPCOff" sends it away again.
	ASSERT_TRUE(gun->BeginControl(near));
	EXPECT_FALSE(gun->IsNpcOnRoute());
	Fire(gun, "ForceNPCOff");
	EXPECT_FALSE(gun->HasController());
	EXPECT_FALSE(Crew(near)->HasFuncTank());
	EXPECT_TRUE(Crew(near)->IsBusy()) << "no gun picks it for a while";
	gun->SearchForNpcController();
	EXPECT_FALSE(gun->HasController()) << "the busy one is passed over, the others are out of reach";

}

TEST_F(FuncTankTest, ASavedGunKeepsItsTargetAndItsClock)
{
	Mark(Vector(300, 100, 40));
	CRecordingTank* gun = Gun({{"spawnflags", "1"}, {"firespread", "2"}});
	Fire(gun, "SetTargetEntityName", "mark");
	RunFor(2.0f);
	ASSERT_FALSE(gun->volleys.empty());
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	auto* restored = static_cast<CRecordingTank*>(gEntList.FindEntityByName(nullptr, "gun"));
	ASSERT_NE(restored, nullptr);
	ASSERT_NE(restored->m_hTarget.Get(), nullptr);
	EXPECT_STREQ(STRING(restored->m_hTarget.Get()->GetEntityName()), "mark");
	EXPECT_EQ(restored->m_spread, 2);
	EXPECT_GT(restored->m_fireLast, 0.0f) << "still engaged";
	RunFor(1.0f);
	EXPECT_GE(Shots(restored), 8) << "firing on at its rate";
}

TEST_F(FuncTankTest, AnNPCGunnerFiresInBurstsUntilItsAmmunitionIsSpent)
{
	CRecordingTank* gun = Gun({{"spawnflags", std::to_string(32 | 0x400 | 0x800).c_str()}, {"firerate", "5"},
							   {"ammo_count", "12"}, {"OnLostController", "probe,Hear,lost"}});
	CAI_BaseNPC* npc = Npc("gunner", Vector(200, 0, 0));
	Crew(npc)->SetFuncTank(gun);
	ASSERT_TRUE(gun->BeginControl(npc));
	Crew(npc)->m_bMounted = true; // as its arrival at the man point would
	gun->NpcFire();
	ASSERT_EQ(gun->volleys.size(), 1u);
	// A burst of 3 to 7 shots (the rate give or take 2), each 0.05 to 0.1 s after the last.
	const int burst = gun->m_nBulletCount + 1;
	EXPECT_GE(burst, 3);
	EXPECT_LE(burst, 7);
	EXPECT_GE(gun->GetNextAttack() - Now(), 0.05f - 1e-4f);
	EXPECT_LE(gun->GetNextAttack() - Now(), 0.1f + 1e-4f);
	gun->NpcFire();
	EXPECT_EQ(gun->volleys.size(), 1u) << "not before the next attack";
	for (int i = 0; i < 2000 && gun->IsNpcControlled(); ++i)
	{
		RunTicks(1);
		gun->NpcFire();
	}
	EXPECT_EQ(gun->volleys.size(), 12u) << "the twelfth shot spends the last round";
	EXPECT_FALSE(gun->HasController());
	EXPECT_FALSE(gun->m_spawnflags & SF_TANK_CANCONTROL);
	RunTicks(1);
	EXPECT_EQ(Count(Heard(), "gun:lost"), 1);
}

// A gunner never fires through a squad mate, nor through a player it does not
// hate unless the gun allows player hits; each check needs its capability.
TEST_F(FuncTankTest, AnNPCGunnerHoldsFireWhileAFriendStandsInTheLineOfFire)
{
	constexpr int kSquadCheck = 0x40000000;
	constexpr int kPlayerCheck = 0x10000000;
	struct Case
	{
		const char* what;
		int capabilities;
		int spawnflags;
		bool mateInFront;
		bool playerInFront;
		int disposition;
		bool fires;
	};
	const Case cases[] = {
		{"nobody in front", kSquadCheck | kPlayerCheck, 0, false, false, D_LI, true},
		{"squad mate in front", kSquadCheck, 0, true, false, D_LI, false},
		{"squad mate, no squad check", 0, 0, true, false, D_LI, true},
		{"liked player in front", kPlayerCheck, 0, false, true, D_LI, false},
		{"liked player, no player check", kSquadCheck, 0, false, true, D_LI, true},
		{"liked player, player hits allowed", kPlayerCheck, 0x1000, false, true, D_LI, true},
		{"hated player in front", kPlayerCheck, 0, false, true, D_HT, true},
	};
	CBasePlayer* player = Player(Vector(0, 1500, 0));
	int index = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		const std::string suffix = std::to_string(index++);
		CRecordingTank* gun =
			Gun({{"spawnflags", std::to_string(32 | 0x400 | 0x800 | c.spawnflags).c_str()}}, ("gun" + suffix).c_str());
		CAI_BaseNPC* npc = Npc(("gunner" + suffix).c_str(), Vector(-60, 0, 0));
		CAI_BaseNPC* mate = Npc(("mate" + suffix).c_str(), c.mateInFront ? Vector(400, 0, 0) : Vector(-400, 300, 0));
		npc->AddToSquad(("crew" + suffix).c_str());
		mate->AddToSquad(("crew" + suffix).c_str());
		npc->CapabilitiesAdd(c.capabilities);
		npc->AddEntityRelationship(player, c.disposition, 0);
		player->SetAbsOrigin(c.playerInFront ? Vector(600, 0, 0) : Vector(0, 1500, 0));
		Crew(npc)->SetFuncTank(gun);
		ASSERT_TRUE(gun->BeginControl(npc));
		gun->NpcFire();
		EXPECT_EQ(!gun->volleys.empty(), c.fires);
		gun->EndControl();
		UTIL_RemoveImmediate(gun);
		UTIL_RemoveImmediate(npc);
		UTIL_RemoveImmediate(mate);
	}
}

// A rate that is not a number, or one no gun could keep, would turn into a
// shot count beyond an int; it is refused and the gun keeps its old rate.
TEST_F(FuncTankTest, AFireRateThatIsNotANumberOrBeyondAnyGunIsRefused)
{
	for (const char* rate : {"1e30", "nan", "inf", "-1e30", "1001"})
	{
		SCOPED_TRACE(rate);
		qv::LogCapture log;
		CRecordingTank* gun = Gun({{"firerate", rate}}, "wild");
		EXPECT_EQ(gun->m_fireRate, 10.0f) << "the rate before it stays";
		EXPECT_TRUE(log.Contains("wild: fire rate")) << log.Text();
		UTIL_Remove(gun);
		RunTicks(1);
	}

	CRecordingTank* gun = Gun({{"spawnflags", "1"}});
	qv::LogCapture log;
	Fire(gun, "SetFireRate", "1e30");
	EXPECT_EQ(gun->m_fireRate, 10.0f);
	EXPECT_TRUE(log.Contains("gun: fire rate")) << log.Text();
	Fire(gun, "SetFireRate", "1000");
	EXPECT_EQ(gun->m_fireRate, 1000.0f) << "the largest rate a gun may have";

	gun->TryFire(Vector(0, 0, 40), Vector(1, 0, 0), gun);
	RunFor(0.25f);
	gun->TryFire(Vector(0, 0, 40), Vector(1, 0, 0), gun);
	ASSERT_EQ(gun->volleys.size(), 1u);
	EXPECT_NEAR(gun->volleys[0], 250, 20) << "a quarter second at the largest rate";
}

// A gun drawn by the pose of the model it is mounted on.
TEST_F(FuncTankTest, APosedGunHidesItselfAndItsDynamicMountDrawsByHitboxes)
{
	ConnectViewers();
	CBaseEntity* mount =
		Make("prop_dynamic", "mount", {{"model", "models/props_combine/combine_cannon.mdl"}, {"origin", "0 0 0"}});
	ASSERT_NE(mount, nullptr);
	RunTicks(1);
	CBaseEntity* gun = CreateEntityByName("test_recording_tank");
	for (const auto& key : KeyList{{"targetname", "posed"},
								   {"yawrate", "360"},
								   {"yawrange", "180"},
								   {"gun_yaw_pose_param", "armextensionpose"},
								   {"gun_pitch_pose_param", "armextensionpose"},
								   {"gun_barrel_attach", "cable_tip"}})
		gun->KeyValue(key.first, key.second);
	gun->SetParent(mount, -1);
	ASSERT_GE(DispatchSpawn(gun), 0);
	gun->Activate();
	RunTicks(2);

	auto* tank = static_cast<CRecordingTank*>(gun);
	EXPECT_TRUE(tank->m_bUsePoseParameters);
	EXPECT_TRUE(tank->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_GT(tank->m_nBarrelAttachmentIndex, 0);
	EXPECT_TRUE(static_cast<CDynamicProp*>(mount)->m_bUseHitboxesForRenderBox);
	EXPECT_EQ(Clients().Value(1, mount->entindex(), "m_bUseHitboxesForRenderBox"), "1")
		<< "the mount is drawn by its hitboxes on the clients too";
}

TEST_F(FuncTankTest, ATargetNameIsSearchedFromWhereACarriedGunStands)
{
	// The gun rides on a carrier far from the world's origin: its own origin
	// is near the carrier, its local origin near the world's origin.
	CBaseEntity* carrier = Make("info_target", "carrier", {{"origin", "1000 0 0"}});
	ASSERT_NE(carrier, nullptr);
	CBaseEntity* nearWorldOrigin = Mark(Vector(40, 0, 40));
	CBaseEntity* nearGun = Mark(Vector(1200, 0, 40));
	CBaseEntity* gun = CreateEntityByName("test_recording_tank");
	for (const auto& key : KeyList{{"targetname", "carried"}, {"yawrate", "360"}, {"yawrange", "180"}})
		gun->KeyValue(key.first, key.second);
	gun->SetParent(carrier, -1);
	gun->SetLocalOrigin(Vector(0, 0, 40));
	ASSERT_GE(DispatchSpawn(gun), 0);
	ASSERT_NEAR(gun->GetAbsOrigin().x, 1000.0f, 0.01f);

	Fire(gun, "SetTargetEntityName", "mark");
	RunTicks(1);
	auto* tank = static_cast<CRecordingTank*>(gun);
	EXPECT_EQ(tank->m_hTarget.Get(), nearGun) << "the nearest to the gun, not to its local origin";
	EXPECT_NE(tank->m_hTarget.Get(), nearWorldOrigin);
}
