// The strider's guns and hide under the in-process host: a minigun burst that
// sweeps onto its target, where the sweep starts on a player, forced bursts,
// the cannon's target rules, shot and blast, and which hits count.
#include "server/npc_machines/npc_strider_test_util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/gui/gui_raster.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_memory.h"
#include "server/energy/combine_ball.h"
#include "server/physics/physics_collision.h"
#include "server/physics/ragdoll_prop.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"
#include "shared/gameplay/takedamageinfo.h"
#include "brodel1/math/collision.h"

namespace
{
// Serves a minigun from a strider, but keeps the bullets: each shot's time and aim point are recorded.
class RecordingHost : public IMinigunHost
{
public:
	// The strider is borrowed and must outlive the host.
	explicit RecordingHost(CNPC_Strider* strider) : m_strider(strider) {}
	void FireAt(const Vector* position, float, const Vector&) override
	{
		// A call without an aim point is not recorded, so the shot counts cover aimed bullets
		// only.
		if (position)
			shots.push_back({StriderNow(), *position});
	}
	void ApplyGunPose(float& yaw, float& pitch) override { m_strider->ApplyGunPose(yaw, pitch); }
	void GetSightCone(MinigunSightCone_t& cone) override { m_strider->GetSightCone(cone); }
	// The burst callbacks do nothing, so a burst in these tests cannot change the strider's
	// relationships or its acquired time.
	void OnTargetAcquired() override {}
	void OnBurstBegin(CBaseEntity*) override {}
	void OnBurstEnd(CBaseEntity*) override {}
	CAI_BaseNPC* HostEntity() override { return m_strider; }
	bool HostFreePassActive() override { return false; }
	bool HostWeaponLOS(const Vector& from, const Vector& to) override { return m_strider->HostWeaponLOS(from, to); }
	Vector HostEyePosition() override { return m_strider->EyePosition(); }
	Vector HostAdjustedOrigin() override { return m_strider->GetAdjustedOrigin(); }
	bool HostGunBaseFrame(Vector& origin, QAngle& angles) override
	{
		return m_strider->HostGunBaseFrame(origin, angles);
	}

	struct Shot
	{
		float time;
		Vector aim;
	};
	std::vector<Shot> shots;

private:
	CNPC_Strider* m_strider;
};

// Rounds to the nearest whole tick: with a tick of 0.015 s, 0.1 s is 6.67 ticks and becomes 7.
// Times in the tests are therefore close to the asked ones but not exact.
int TicksFor(float seconds) { return static_cast<int>(std::lround(seconds / g_engineGlobals->interval_per_tick)); }
} // namespace

class StriderWeaponsTest : public StriderTest
{
protected:
	void SetUp() override
	{
		StriderTest::SetUp();
		// The striders' own guns stay quiet; the tests drive a gun of their own.
		idle = std::make_unique<ConVarValue>("strider_idle_test", "1");
	}
	void TearDown() override
	{
		// Dropped before the base tears down, the reverse of the order in SetUp.
		idle.reset();
		StriderTest::TearDown();
	}
	std::unique_ptr<ConVarValue> idle;
};

// Drives a gun by hand through a whole burst and checks the recorded aim points against the line
// from the anchor to the body.
TEST_F(StriderWeaponsTest, AThreeSecondBurstSweepsOntoTheBodyAndEndsOnIt)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	CAI_BaseNPC* mark = SpawnGenericNPC("mark", Vector(700, 100, 0));
	strider->SetEnemy(mark);
	RecordingHost host(strider);
	CStriderMinigun gun;
	gun.PrepareForSpawn();
	gun.ChooseTarget(&host, mark, false);
	ClearEffectLines();
	// Taken before the burst begins, so a shot's time minus this is its age within the burst.
	const float start = StriderNow();
	gun.BeginBurst(&host, mark, 3.0f);
	const Vector anchor = gun.m_vecAnchor;
	EXPECT_GT((anchor - mark->WorldSpaceCenter()).Length(), 60.0f) << "the sweep starts off the target";
	// Current and target are set together; with only one of them changed the gun would still have
	// a swing to make.
	gun.m_yaw.current = gun.m_yaw.target = 0.0f;
	gun.m_pitch.current = gun.m_pitch.target = 0.0f;
	int onTarget = 0;
	size_t warnings = 0;
	// 35 steps of 0.1 s make about 3.5 s, enough to outlast the 3 s burst and see it end.
	for (int step = 0; step < 35; ++step)
	{
		// The gun is the subject here, not the strider's choice of enemy: it keeps the mark.
		strider->SetEnemy(mark);
		gun.Tick(&host, 0.1f);
		// The highest value is kept, since the count may have dropped again by the time the loop
		// is over.
		onTarget = std::max(onTarget, gun.m_iOnTargetShots);
		warnings = std::max(warnings, AISoundLines("sound type=16777224").size());
		// Keep the gun off its stops: this test is about where the sweep puts the bullets.
		gun.m_pitch.current = gun.m_pitch.target = std::max(-40.0f, std::min(40.0f, gun.m_pitch.current));
		RunTicks(TicksFor(0.1f));
	}
	// The checks below read the first shot and compare the later ones, so too few bullets must end
	// the test here.
	ASSERT_GE(host.shots.size(), 12u);
	const Vector body = mark->BodyTarget(strider->GetAdjustedOrigin(), false);
	// The sweep runs from the anchor and reaches the body half a second before the burst ends.
	EXPECT_LT((host.shots.front().aim - (body + (anchor - body) * (2.5f / 3.0f))).Length(), 16.0f)
		<< "the first bullet is five sixths of the way out toward the anchor";
	float previous = 1e9f;
	int late = 0;
	for (const auto& shot : host.shots)
	{
		// Height is left out: the closing in is judged on the ground plane, with 16 units of slack
		// from one shot to the next.
		const float off = (shot.aim - body).Length2D();
		EXPECT_LE(off, previous + 16.0f) << "the sweep closes in";
		previous = off;
		if (shot.time - start >= 2.5f)
		{
			EXPECT_LT(off, 16.0f) << "the last half second is on the body at " << shot.time - start;
			// Counts the shots from 2.5 s on, to be matched below with the gun's own count of
			// shots on target.
			++late;
		}
	}
	EXPECT_GE(late, 2);
	EXPECT_EQ(onTarget, late) << "the shots of the last half second count as on target";
	EXPECT_FALSE(gun.IsShooting()) << "the burst has ended";
	EXPECT_EQ(warnings, 1u) << "one warning per burst";
}

// A gun turned against the end of its travel must not fire, and must fire again once it is off it.
TEST_F(StriderWeaponsTest, APeggedGunHoldsItsBullets)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	CAI_BaseNPC* mark = SpawnGenericNPC("mark", Vector(700, 0, 0));
	strider->SetEnemy(mark);
	RecordingHost host(strider);
	CStriderMinigun gun;
	gun.PrepareForSpawn();
	gun.ChooseTarget(&host, mark, false);
	gun.BeginBurst(&host, mark, 3.0f);
	// Both values are 90 and the rate is 0, so the tick cannot swing the gun back before the limit
	// is tested.
	gun.m_yaw.current = gun.m_yaw.target = 90.0f;
	gun.m_yaw.rate = 0.0f;
	gun.Tick(&host, 0.1f);
	EXPECT_TRUE(gun.AtPoseLimit(4));
	EXPECT_TRUE(host.shots.empty());
	gun.m_yaw.current = gun.m_yaw.target = 10.0f;
	gun.m_yaw.rate = 0.0f;
	// Makes a bullet due at once; otherwise a delay left from the first tick could explain a
	// missing shot.
	gun.m_nextBulletTime = StriderNow();
	gun.Tick(&host, 0.1f);
	EXPECT_EQ(host.shots.size(), 1u) << "off the stop it fires again";
}

// The strider stands at the origin and the player at x 600, so yaw 0 looks straight away from it.
// At 0 and 10 degrees the sweep starts above the head, at 90 and -60 at a point in the player's
// view.
TEST_F(StriderWeaponsTest, AnUnawarePlayerIsShotOverTheHeadOrWhereHeLooks)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	CBasePlayer* player = ConnectPlayer(Vector(600, 0, 0));
	ASSERT_NE(player, nullptr);
	RecordingHost host(strider);
	CStriderMinigun gun;
	gun.PrepareForSpawn();
	struct Case
	{
		float viewYaw;
		bool overHead;
	} cases[] = {{0.0f, true}, {10.0f, true}, {90.0f, false}, {-60.0f, false}};
	for (const Case& c : cases)
	{
		player->SnapEyeAngles(QAngle(0, c.viewYaw, 0));
		// Each case begins a new burst on the same gun, which picks a new anchor for the view just
		// set.
		gun.BeginBurst(&host, player, 3.0f);
		const Vector eyes = player->EyePosition();
		const Vector offset = gun.m_vecAnchor - eyes;
		if (c.overHead)
		{
			// The start over the head has a range, 160 to 240 units above the eyes, so only its
			// bounds can be checked.
			EXPECT_GE(offset.z, 160.0f) << c.viewYaw;
			EXPECT_LE(offset.z, 240.0f) << c.viewYaw;
		}
		else
		{
			Vector view;
			AnglesToVectors(QAngle(0, c.viewYaw, 0), &view, nullptr, nullptr);
			// The start in view is exact: 320 units from the eyes along the view direction.
			EXPECT_LT((offset - view * 320.0f).Length(), 0.5f) << c.viewYaw;
		}
	}
}

// Works through the strider's own gun and its inputs, unlike the tests that use a recording host.
TEST_F(StriderWeaponsTest, ForcedBurstsLastFourToEightSecondsOrTheSetTimeOnce)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	SpawnGenericNPC("mark", Vector(700, 0, 0));
	Input(strider, "SetMinigunTarget", "mark");
	EXPECT_TRUE(strider->Minigun().IsShooting());
	EXPECT_TRUE(strider->Minigun().m_bOverrideEnemy);
	EXPECT_GE(strider->Minigun().m_shootDuration, 4.0f);
	EXPECT_LE(strider->Minigun().m_shootDuration, 8.0f);

	// The time must be set before the target, because the forced burst reads it as it begins.
	Input(strider, "SetMinigunTime", "3");
	Input(strider, "SetMinigunTarget", "mark");
	EXPECT_FLOAT_EQ(strider->Minigun().m_shootDuration, 3.0f);
	EXPECT_FLOAT_EQ(strider->m_miniGunShootDuration, 0.0f) << "used once";
	// With the set time spent, the next burst is back in the range from 4 to 8 seconds.
	Input(strider, "SetMinigunTarget", "mark");
	EXPECT_GE(strider->Minigun().m_shootDuration, 4.0f);

	// The burst from the step before is still running here, which is what makes the stop visible.
	Input(strider, "SetMinigunTarget", "nobody");
	EXPECT_FALSE(strider->Minigun().IsShooting()) << "a missing target only stops the burst";
}

// Two striders share the candidates, so a refusal because of another strider can be told from a
// refusal of the target itself.
TEST_F(StriderWeaponsTest, OneCannonTargetPerStriderAndOnlyLiveFighters)
{
	CNPC_Strider* first = MakeStrider(Vector(0, 0, 0), "first");
	CNPC_Strider* second = MakeStrider(Vector(0, 600, 0), "second");
	CAI_BaseNPC* mark = SpawnGenericNPC("mark", Vector(900, 0, 0));
	Input(first, "SetCannonTarget", "mark");
	EXPECT_EQ(first->ResolveCannonTarget(), mark);
	Input(second, "SetCannonTarget", "mark");
	EXPECT_EQ(second->ResolveCannonTarget(), nullptr) << "the first strider already has it";
	EXPECT_TRUE(first->IsValidEnemy(mark));
	// Even the other strider is turned down, since only the cannon target passes while one is set.
	EXPECT_FALSE(first->IsValidEnemy(second)) << "with a cannon target nothing else is an enemy";
	EXPECT_EQ(first->GetRelationshipDisposition(mark), D_HT);

	CreateTestEntity("crate");
	// The first strider still holds the mark, so this also shows that a refused prop clears the
	// earlier target.
	Input(first, "SetCannonTarget", "crate");
	EXPECT_EQ(first->ResolveCannonTarget(), nullptr) << "a prop is no target";
	CAI_BaseNPC* dead = SpawnGenericNPC("dead", Vector(900, 300, 0));
	// The life state is set by hand, so the entity still exists and is found by name; only the
	// check for life turns it down.
	dead->m_lifeState = LIFESTATE_DEAD;
	Input(second, "SetCannonTarget", "dead");
	EXPECT_EQ(second->ResolveCannonTarget(), nullptr);
}

// With 0.1 s the step is 1.6 times the error: 60 gives 96 for either sign, while 2 gives 3.2 and 0
// gives 0, both raised to 5.
TEST_F(StriderWeaponsTest, CannonAimStepsAtLeastFiveDegrees)
{
	struct Case
	{
		float error, step;
	} cases[] = {{2.0f, 5.0f}, {-2.0f, 5.0f}, {60.0f, 96.0f}, {-60.0f, 96.0f}, {0.0f, 5.0f}};
	for (const Case& c : cases)
		EXPECT_FLOAT_EQ(CNPC_Strider::CannonAimStep(c.error, 0.1f), c.step) << c.error;
}

// Fires without aiming first, moves the target out of the blast, and follows the messages through
// the direct kill to the empty target.
TEST_F(StriderWeaponsTest, TheBlastGoesWhereTheShotHitAndASurvivorDiesAnyway)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	CAI_BaseNPC* mark = SpawnGenericNPC("mark", Vector(900, 0, 0));
	// Far more health than the blast should take, so the mark's death has to come from the direct
	// kill.
	mark->SetHealth(100000);
	Input(strider, "SetCannonTarget", "mark");
	ASSERT_EQ(strider->ResolveCannonTarget(), mark);
	// Developer messages are part of what is checked, so the level is raised before the log is
	// captured.
	DeveloperLevel developer(2);
	qv::LogCapture log;
	strider->DischargeCannon();
	const Vector hit = strider->m_blastHit;
	// The shot comes from the origin along +x, so the face it strikes points back along -x.
	EXPECT_NEAR(strider->m_blastNormal.x, -1.0f, 0.01f) << "the shot struck the near face";
	// If the mark's box began 13 units before its centre, the struck face would be at 887 and the
	// blast at 871.
	EXPECT_NEAR(hit.x, mark->GetAbsOrigin().x + mark->CollisionProp()->OBBMins().x - 16.0f, 0.1f)
		<< "16 off the struck surface";
	// No tick has run since the first shot, so its blast is still pending and this call must be
	// refused.
	strider->DischargeCannon();
	EXPECT_TRUE(log.Contains("Strider refiring cannon?\n"));

	// Moved sideways while the blast is pending; the blast still goes off at the stored point.
	mark->SetAbsOrigin(Vector(900, 400, 0));
	// 0.3 s is enough for the blast 0.2 s after the shot.
	RunTicks(TicksFor(0.3f));
	EXPECT_TRUE(log.Contains("NASTYGRAM: STRIDER failed to kill its cannon target. Killing directly...\n"));
	EXPECT_NE(mark->GetLifeState(), LIFESTATE_ALIVE);
	EXPECT_EQ(strider->ResolveCannonTarget(), nullptr);
	// The blast has cleared the target and is no longer pending, so this call reaches the message
	// for a missing target.
	strider->DischargeCannon();
	EXPECT_TRUE(log.Contains("Strider firing cannon at NULL target\n"));
}

// Each row changes the kind, size, distance or source of one hit and gives the health it should
// cost.
TEST_F(StriderWeaponsTest, OnlyBigCloseBlastsCountAndPlayersRocketsCountMore)
{
	CBasePlayer* player = ConnectPlayer(Vector(-600, 0, 0));
	ASSERT_NE(player, nullptr);
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	CBaseEntity* rocket = CreateTestEntity("rocket");
	CBaseEntity* own = CreateTestEntity("own");
	own->SetOwnerEntity(strider);
	// The skill level belongs to the game rules and outlives this test, so it is kept and put back
	// at the end.
	const int skill = g_gameRules->GetSkillLevel();
	// A hit counts only as type 0x40, above size 50 and less than 200 units out: 50 costs nothing
	// and 51 costs 20, 200 costs nothing and 199 costs 20. A player's rocket costs 100 or 71 by
	// skill instead of 20, and the strider's own blast costs nothing.
	struct Case
	{
		const char* what;
		CBaseEntity* inflictor;
		bool byPlayer;
		int type;
		float size;
		float offset; // from the body target, outward along x
		int skill;
		int taken;
	} cases[] = {
		{"bullet", rocket, true, 0x2, 100, 0, 2, 0},
		{"club", rocket, false, 0x80, 100, 0, 2, 0},
		{"small blast", rocket, false, 0x40, 50, 0, 2, 0},
		{"big enough blast", rocket, false, 0x40, 51, 0, 2, 20},
		{"far blast", rocket, false, 0x40, 300, 238, 2, 0},
		{"near blast", rocket, false, 0x40, 300, 199, 2, 20},
		{"blast at 200", rocket, false, 0x40, 300, 200, 2, 0},
		{"rocket on skill 2", rocket, true, 0x40, 150, 0, 2, 71},
		{"rocket on skill 1", rocket, true, 0x40, 150, 0, 1, 100},
		{"rocket on skill 3", rocket, true, 0x40, 150, 0, 3, 71},
		{"own blast", own, false, 0x40, 300, 0, 2, 0},
	};
	for (const Case& c : cases)
	{
		g_gameRules->SetSkillLevel(c.skill);
		// Every row starts from the same health, so the costs do not add up from row to row.
		strider->SetHealth(400);
		CTakeDamageInfo info(c.inflictor, c.byPlayer ? static_cast<CBaseEntity*>(player) : c.inflictor, c.size, c.type);
		const Vector body = strider->BodyTarget(strider->GetAbsOrigin(), false);
		// The offset begins at the side of the box: with a box reaching 40 units out, an offset of
		// 199 puts the blast 239 units from the body point.
		info.SetDamagePosition(body + Vector(strider->CollisionProp()->OBBMaxs().x + c.offset, 0, 0));
		EXPECT_EQ(strider->OnTakeDamage_Alive(info), c.taken) << c.what;
		EXPECT_EQ(strider->GetHealth(), 400 - c.taken) << c.what;
	}
	g_gameRules->SetSkillLevel(skill);
}

// Each blast costs 20, so the health after every call is known: 290 goes to 270, 250 and 230, and
// later 190 goes to 170.
TEST_F(StriderWeaponsTest, HalfHealthIsToldOnEveryCountedHitAndSmokeStartsOnce)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0), "walker");
	// The output names a target that does not exist; its line in the log is all the test needs.
	// The -1 lets it fire any number of times.
	strider->KeyValue("OnHalfHealth", "nobody,Use,,0,-1");
	CBaseEntity* rocket = CreateTestEntity("rocket");
	DeveloperLevel developer(2);
	qv::LogCapture log;
	const Vector body = strider->BodyTarget(strider->GetAbsOrigin(), false);
	const auto hit = [&]
	{
		CTakeDamageInfo info(rocket, rocket, 100.0f, 0x40);
		info.SetDamagePosition(body);
		return strider->OnTakeDamage_Alive(info);
	};
	strider->SetHealth(290);
	hit();
	EXPECT_FALSE(log.Contains("-> (nobody,Use)")) << "270 is not yet half";
	hit();
	hit();
	std::string text = log.Text();
	size_t told = 0;
	// The search goes on one character past each find, so every line is counted once and the loop
	// ends when none is left.
	for (size_t at = text.find("-> (nobody,Use)"); at != std::string::npos; at = text.find("-> (nobody,Use)", at + 1))
		++told;
	EXPECT_EQ(told, 2u) << "at 250 and at 230";
	EXPECT_FALSE(strider->HasSmokeTrail()) << "smoke starts at 175";

	// One hit from here gives 170, the first value in this test below the 175 at which smoke
	// starts.
	strider->SetHealth(190);
	hit();
	EXPECT_TRUE(strider->HasSmokeTrail());
	// Held as a handle so that the next hit can be shown to keep the same trail and not put a new
	// one in its place.
	const EHANDLE smoke = strider->m_hSmoke;
	hit();
	EXPECT_EQ(strider->m_hSmoke.Get(), smoke.Get()) << "one trail at most";
}

// 500 is split over the number of missiles and the fraction dropped: 500 / 7 is 71.4 and gives 71.
// A count of 0 or -3 acts as one missile and gives the whole 500.
TEST_F(StriderWeaponsTest, CountsOfMissilesAndRagdollBudgetsByLevel)
{
	struct Missiles
	{
		const char* count;
		int skill, damage;
	} missiles[] = {{"5", 1, 100}, {"7", 2, 71}, {"0", 2, 500}, {"-3", 2, 500}};
	for (const Missiles& m : missiles)
	{
		// Both settings get the same count, so the result does not depend on which of them the
		// skill level reads.
		ConVarValue one("sk_strider_num_missiles1", m.count);
		ConVarValue two("sk_strider_num_missiles2", m.count);
		EXPECT_EQ(CNPC_Strider::PlayerBlastDamage(500, m.skill), m.damage) << m.count;
	}
	// The budget steps at 90 and at 80: 90 gives 2, 89 and 80 give 1, and 79 gives 0.
	struct Budget
	{
		int level, budget;
	} budgets[] = {{95, 2}, {90, 2}, {89, 1}, {85, 1}, {80, 1}, {79, 0}, {70, 0}};
	for (const Budget& b : budgets)
		EXPECT_EQ(CNPC_Strider::RagdollBudget(b.level), b.budget) << b.level;
}

TEST_F(StriderWeaponsTest, TheFirstPlayerToShootItIsForgottenOnce)
{
	CBasePlayer* player = ConnectPlayer(Vector(-600, 0, 0));
	ASSERT_NE(player, nullptr);
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	// The player has to be known first, or there would be nothing to forget.
	strider->GetEnemies()->UpdateRecord(nullptr, player, player->GetAbsOrigin(), 0.0f, true);
	TraceResult trace{};
	trace.hitgroup = 0;
	CTakeDamageInfo info(player, player, 10.0f, 0x2);
	strider->TraceAttack(info, Vector(1, 0, 0), &trace);
	EXPECT_FALSE(strider->GetEnemies()->Knows(player));
	// Recorded again, so the second shot has something it could wrongly remove.
	strider->GetEnemies()->UpdateRecord(nullptr, player, player->GetAbsOrigin(), 0.0f, true);
	strider->TraceAttack(info, Vector(1, 0, 0), &trace);
	EXPECT_TRUE(strider->GetEnemies()->Knows(player)) << "only once";
	// Two shots of 10 each have been traced and the health is still the full 350.
	EXPECT_EQ(strider->GetHealth(), 350) << "bullets do nothing";
}

// Covers a ball launched by a weapon, a loose ball, and a loose ball that kills.
TEST_F(StriderWeaponsTest, EnergyBallsHurtByTheirOwnRulesAndABallKillBlowsItApart)
{
	CBasePlayer* player = ConnectPlayer(Vector(-600, 0, 0));
	ASSERT_NE(player, nullptr);
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	const auto makeBall = [](bool weaponLaunched)
	{
		// The entity is created but not spawned; the tests need it only as the source of damage.
		auto* ball = static_cast<CPropCombineBall*>(CreateEntityByName("prop_combine_ball"));
		ball->m_bWeaponLaunched = weaponLaunched;
		ball->SetCollisionGroup(21);
		return ball;
	};
	const int skill = g_gameRules->GetSkillLevel();
	g_gameRules->SetSkillLevel(1);
	CPropCombineBall* launched = makeBall(true);
	// Raised to 400 so that both balls leave the strider alive: 400 - 37 is 363 and 363 - 60 is
	// 303.
	strider->SetHealth(400);
	// The 999 passed in is ignored, as a launched ball has a damage of its own.
	EXPECT_EQ(strider->OnTakeDamage_Alive(CTakeDamageInfo(launched, player, 999.0f, 0x40)), 37)
		<< "25 scaled by the player's skill and truncated";
	EXPECT_FALSE(strider->HasSmokeTrail());
	EXPECT_EQ(strider->GetHealth(), 363);

	CPropCombineBall* loose = makeBall(false);
	EXPECT_EQ(strider->OnTakeDamage_Alive(CTakeDamageInfo(loose, loose, 60.0f, 0x40)), 60) << "its own damage";
	// The health is 303 here, far above 175, so it is the ball that starts the smoke and not low
	// health.
	EXPECT_TRUE(strider->HasSmokeTrail()) << "a ball from elsewhere starts the smoke";
	g_gameRules->SetSkillLevel(skill);

	// Counted beforehand, so ragdolls from elsewhere do not disturb the comparison.
	const int ragdollsBefore = CountEntitiesOfClass("prop_ragdoll");
	ClearEffectLines();
	// The strider is removed below; the handle then gives null, where the plain pointer could not
	// be used any more.
	const EHANDLE handle(strider);
	strider->SetHealth(10);
	strider->TakeDamage(CTakeDamageInfo(loose, loose, 60.0f, 0x40));
	// Gives the removal some ticks to happen before the handle is read.
	RunTicks(TicksFor(0.2f));
	EXPECT_EQ(handle.Get(), nullptr) << "blown apart and gone";
	EXPECT_EQ(CountEntitiesOfClass("prop_ragdoll"), ragdollsBefore) << "no ragdoll";
	EXPECT_EQ(TempEntLines("effect StriderBlood").size(), 1u);
}

// An energy ball that strikes the strider's shadow queues its impact with the collision it came
// from: the ball's object and its velocity before the hit go with the damage, which arrives after
// the physics step, and no "no recovery info" warning is given.
TEST_F(StriderWeaponsTest, AnEnergyBallsStrikeIsQueuedWithItsCollision)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	auto* ball = static_cast<CPropCombineBall*>(CreateEntityByName("prop_combine_ball"));
	ball->SetCollisionGroup(21);
	strider->SetHealth(strider->GetMaxHealth());
	// Filled by hand with the strider at index 0 and the ball at index 1; the 0 passed to the
	// collision call is the strider's index.
	gamevcollisionevent_t event;
	event.pEntities[0] = strider;
	event.pEntities[1] = ball;
	event.pObjects[0] = strider->VPhysicsGetObject();
	// The velocity stands at the ball's index, since it is the ball's speed before the hit that
	// goes with the damage.
	event.preVelocity[1] = Vector(400, 0, 0);
	qv::LogCapture log;
	const int pending = g_Collisions.PendingDamageEvents();
	strider->VPhysicsShadowCollision(0, &event);
	EXPECT_EQ(g_Collisions.PendingDamageEvents(), pending + 1);
	EXPECT_EQ(strider->GetHealth(), strider->GetMaxHealth()) << "not before the physics step";
	// Delivers what the collision queued, in place of the end of a physics step.
	g_Collisions.FrameUpdate();
	// Whole-number division: a maximum of 350 gives 116 + 1, so 117 is taken and 233 is left.
	EXPECT_EQ(strider->GetHealth(), strider->GetMaxHealth() - (strider->GetMaxHealth() / 3 + 1));
	EXPECT_EQ(log.Text().find("no recovery info"), std::string::npos) << log.Text();
	UTIL_Remove(ball);
}

// A picture from above: build/bin/shots/strider_sweep.png. The walker (white)
// stands at the left; a 3 s burst sweeps from its anchor (blue) onto the mark
// (red), each bullet's aim point a yellow dot; then the walker steps east and
// every footfall it puts down is a green dot (left, right and back feet).
TEST_F(StriderWeaponsTest, PictureOfTheSweepAndTheFootfalls)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	CAI_BaseNPC* mark = SpawnGenericNPC("mark", Vector(700, 250, 0));
	strider->SetEnemy(mark);
	RecordingHost host(strider);
	CStriderMinigun gun;
	gun.PrepareForSpawn();
	gun.ChooseTarget(&host, mark, false);
	gun.BeginBurst(&host, mark, 3.0f);
	const Vector anchor = gun.m_vecAnchor;
	// 32 steps of 0.1 s cover the 3 s burst with a little to spare.
	for (int step = 0; step < 32; ++step)
	{
		strider->SetEnemy(mark);
		gun.Tick(&host, 0.1f);
		gun.m_pitch.current = gun.m_pitch.target = std::max(-40.0f, std::min(40.0f, gun.m_pitch.current));
		RunTicks(TicksFor(0.1f));
	}
	ASSERT_GE(host.shots.size(), 12u);

	std::vector<Vector> feet;
	const Vector start = strider->GetAbsOrigin();
	static const char* const kFeet[] = {"left foot", "right foot", "back foot"};
	for (int step = 0; step < 12; ++step)
	{
		strider->SetAbsOrigin(start + Vector(40.0f * static_cast<float>(step), 0, 0));
		// The strider was moved by hand, so its old bone positions must be dropped or the foot
		// would land where it stood before.
		strider->InvalidateBoneCache();
		ClearEffectLines();
		// The feet take turns, so twelve steps use each of the three four times.
		strider->FootFall(kFeet[step % 3], 0.0f);
		for (const std::string& line : AISoundLines("sound type=67108872"))
		{
			Vector at;
			// The starred field is read but not counted, so 3 means that all three coordinates
			// were found.
			if (std::sscanf(line.c_str(), "sound type=%*d origin=(%f %f %f)", &at.x, &at.y, &at.z) == 3)
				feet.push_back(at);
		}
	}
	EXPECT_EQ(feet.size(), 12u);

	// World x -300..900 and y -600..600, half a pixel a unit, +y up.
	constexpr int kSize = 600;
	// x -300 falls on column 0 and x 900 on 600; in the line below, y 600 falls on row 0, because
	// rows count downward.
	const auto px = [](float x) { return static_cast<int>(std::lround((x + 300.0f) * 0.5f)); };
	const auto py = [](float y) { return static_cast<int>(std::lround((600.0f - y) * 0.5f)); };
	CGuiRaster picture(kSize, kSize);
	picture.Dot(px(start.x), py(start.y), 8, Color(255, 255, 255, 255), 255);
	picture.Dot(px(mark->GetAbsOrigin().x), py(mark->GetAbsOrigin().y), 6, Color(230, 50, 50, 255), 255);
	picture.Dot(px(anchor.x), py(anchor.y), 5, Color(80, 120, 255, 255), 255);
	// Starts at 1 because each line joins a shot to the one before. The lines are drawn before the
	// dots so that the dots stay on top.
	for (size_t i = 1; i < host.shots.size(); ++i)
		picture.DrawLine(px(host.shots[i - 1].aim.x), py(host.shots[i - 1].aim.y), px(host.shots[i].aim.x),
						 py(host.shots[i].aim.y), Color(200, 200, 60, 255), 160);
	for (const auto& shot : host.shots)
		picture.Dot(px(shot.aim.x), py(shot.aim.y), 2, Color(240, 230, 60, 255), 255);
	for (const Vector& foot : feet)
		picture.Dot(px(foot.x), py(foot.y), 3, Color(60, 220, 60, 255), 255);
	// The picture is for the eye; the test itself checks only that it was written, along with the
	// counts above.
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/strider_sweep.png").c_str()));
}

// Every minigun round flashes at the gun, draws its tracer, rings and splashes where it lands, and marks the
// far side of a wall thin enough to go through.
TEST_F(StriderWeaponsTest, EachMinigunRoundFlashesTracesAndMarksBothSidesOfAThinWall)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	// This wall is 8 units thick and the one behind the strider is 100, which puts one on each
	// side of the limit for an exit mark.
	TestHost().EngineTrace().AddWorldBox(Vector(600, -200, 0), Vector(608, 200, 600), 1);
	TestHost().EngineTrace().AddWorldBox(Vector(-700, -200, 0), Vector(-600, 200, 600), 1);
	const struct
	{
		Vector aim;
		// A shot at the first wall enters at 600, and 12 units on it is in the open at about 612,
		// so it marks both sides. At the second it is still inside the wall at about -612 and
		// marks one.
		int impacts; // the base's impact marks: the hit, and for a thin wall the far side too
	} shots[] = {
		{Vector(604, 0, 100), 2},
		{Vector(-650, 0, 100), 1},
	};
	for (const auto& shot : shots)
	{
		// Cleared for each shot, so the counts below belong to one round.
		ClearEffectLines();
		strider->FireAt(&shot.aim, 0.0f, Vector(0, 0, 0));
		const std::vector<std::string> flashes = TempEntLines("effect StriderMuzzleFlash");
		ASSERT_EQ(flashes.size(), 1u) << shot.aim.x;
		EXPECT_EQ(TempEntValue(flashes[0], "m_EffectData.m_nEntIndex"), strider->entindex()) << flashes[0];
		const std::vector<std::string> tracers = TempEntLines("effect StriderTracer");
		ASSERT_EQ(tracers.size(), 1u);
		EXPECT_EQ(TempEntValue(tracers[0], "m_EffectData.m_flScale"), 5000.0f) << "its speed: " << tracers[0];
		const std::vector<std::string> rings = TempEntLines("te BeamRingPoint");
		ASSERT_EQ(rings.size(), 1u);
		EXPECT_EQ(TempEntValue(rings[0], "m_flEndRadius"), 64.0f) << rings[0];
		EXPECT_EQ(TempEntLines("te EnergySplash").size(), 1u);
		EXPECT_EQ(TempEntLines("effect Impact").size(), static_cast<size_t>(shot.impacts)) << shot.aim.x;
	}
}
