// The gunship under the host: ground attacks and omniscience, rockets as
// enemies, pings, the cannon's wind-up, range and pauses, the belly blast, the
// hit-count damage rule by skill, and the crash onto a visible target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_default_ids.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/npc_machines/npc_attackhelicopter_test_util.h"
#include "server/npc_machines/npc_combinegunship.h"
#include "server/player/gamerules.h"
#include "shared/sound/soundenvelope.h"

// Opens protected state so a test can set a burst, a wind-up or a pause directly instead of flying
// the gunship into it, and adds an enemy of the test's choosing. Everything else runs as in the
// real class.
class CTestGunship : public CNPC_CombineGunship
{
public:
	QV_CLASS(CTestGunship, CNPC_CombineGunship);
	using CBaseHelicopter::m_flLastSeen;
	using CNPC_CombineGunship::m_bIsFiring;
	using CNPC_CombineGunship::m_bPreFire;
	using CNPC_CombineGunship::m_flTimeNextAttack;
	using CNPC_CombineGunship::m_iBurstSize;
	// Returns the forced enemy for as long as its handle resolves. Once that entity is gone, or
	// the handle is cleared, the choice falls back to the base class.
	CBaseEntity* BestEnemy() override { return m_hForcedEnemy.Get() ? m_hForcedEnemy.Get() : BaseClass::BestEnemy(); }
	EHANDLE m_hForcedEnemy;
};
// Registered under a class name of its own so that Make() can build it by name, with key values
// and spawning like a map entity.
QV_ENTITY_FACTORY(test_gunship, CTestGunship);

namespace
{
// Counts over the whole sound log, which keeps growing. Callers therefore take a count first and
// compare against it later.
int SoundsWith(const char* wave)
{
	const auto& log = TestHost().EngineSound().m_log;
	return static_cast<int>(std::count_if(log.begin(), log.end(), [wave](const std::string& line) {
		// A line that begins with the five characters "stop " names the wave too, but records its
		// end, so it must not count as a sound played.
		return line.compare(0, 5, "stop ") != 0 && line.find(wave) != std::string::npos;
	}));
}

// Sets the skill level for one block. The old level is read in the initialiser, before the body
// overwrites it, and comes back in the destructor, so an ASSERT that returns early still leaves
// the shared rules as they were.
struct SkillScope
{
	explicit SkillScope(int skill) : old(g_gameRules->GetSkillLevel()) { g_gameRules->SetSkillLevel(skill); }
	~SkillScope() { g_gameRules->SetSkillLevel(old); }
	int old;
};

} // namespace

class GunshipTest : public AttackHelicopterTest
{
protected:
	// Spawns a gunship through the factory. The result is null if Make() gave nothing or another
	// type, so tests check it before use.
	CTestGunship* MakeGunship(const Vector& origin, int spawnFlags = 0)
	{
		// The key values hold bare character pointers, so both strings are named locals that
		// outlive the Make() call.
		const std::string flags = std::to_string(spawnFlags);
		const std::string at = std::to_string(origin.x) + " " + std::to_string(origin.y) + " " + std::to_string(origin.z);
		qv::LogCapture quiet;
		return dynamic_cast<CTestGunship*>(
			Make("test_gunship", "gunship", {{"spawnflags", flags.c_str()}, {"origin", at.c_str()}}));
	}
	// Builds a hit with the same entity as inflictor and attacker. The default type is the one
	// that counts as a heavy blast when the amount is 50 or more.
	CTakeDamageInfo Blast(CBaseEntity* from, float amount, int type = 0x40)
	{
		CTakeDamageInfo info(from, from, amount, type);
		info.SetDamageForce(Vector(0, 0, 1000));
		return info;
	}
};

// An aircraft told to wait for "Activate" has no think at all until then: it hangs where the map put it.
TEST_F(GunshipTest, AWaitingAircraftHasNoThinkUntilActivated)
{
	for (const char* className : {"npc_combinegunship", "npc_helicopter", "npc_combinedropship"})
	{
		SCOPED_TRACE(className);
		CBaseEntity* aircraft = nullptr;
		{
			qv::LogCapture quiet;
			aircraft = Make(className, "waiting", {{"spawnflags", "64"}, {"origin", "0 0 600"}});
		}
		ASSERT_NE(aircraft, nullptr);
		RunFor(1.0f);
		EXPECT_EQ(aircraft->GetThink(), nullptr);
		EXPECT_NEAR(aircraft->GetAbsOrigin().z, 600.0f, 0.01f) << "not dropped to the floor";
		Send(aircraft, "Activate");
		// The think is stored as a pointer to a base class member, so the helicopter's must be
		// cast to that type before the two can be compared.
		EXPECT_EQ(aircraft->GetThink(), static_cast<BASEPTR>(&CBaseHelicopter::HelicopterThink));
		UTIL_Remove(aircraft);
		// One tick lets the removal finish before the next class is spawned at the same spot.
		RunTicks(1);
	}
}

TEST_F(GunshipTest, GroundAttackFlagOmniscienceAndRocketsAsEnemies)
{
	CTestGunship* held = MakeGunship(Vector(0, 0, 600), CNPC_CombineGunship::SF_GUNSHIP_NO_GROUND_ATTACK);
	ASSERT_NE(held, nullptr);
	EXPECT_TRUE(held->GetEFlags() & EFLAG_NO_DISSOLVE);
	EXPECT_FALSE(held->GetFlags() & (FL_ONFIRE | FL_DISSOLVING)) << "entity flags, not game flags";
	EXPECT_FALSE(held->CanGroundAttack());
	Send(held, "EnableGroundAttack");
	EXPECT_TRUE(held->CanGroundAttack());
	// Turned off again before the attack is ordered: the input starts a charge even while the
	// gunship may not begin ground attacks by itself.
	Send(held, "DisableGroundAttack");
	Send(held, "DoGroundAttack", "nobody");
	EXPECT_TRUE(held->IsGroundAttacking()) << "a missing target: the charge starts where it hovers";

	// Omniscient: a target behind a wall counts as seen, and the occlusion is still told.
	CTestGunship* gunship = MakeGunship(Vector(-300, 0, 64));
	CBaseEntity* hidden = Make("info_target", "hidden", {{"origin", "-800 0 64"}});
	// Looking has a side effect as well as a result: a blocked view also raises the occluded
	// condition, which the next line reads.
	EXPECT_FALSE(gunship->FVisible(hidden));
	EXPECT_TRUE(gunship->HasCondition(COND_ENEMY_OCCLUDED));
	Send(gunship, "OmniscientOn");
	EXPECT_TRUE(gunship->FVisible(hidden));
	EXPECT_TRUE(gunship->HasCondition(COND_ENEMY_OCCLUDED));

	// Mid-burst only the current enemy is valid, except a rocket.
	CBaseEntity* rocket = Make("rpg_missile", "rocket", {{"origin", "300 0 300"}});
	CBasePlayer* player = ConnectPlayer(Vector(200, 0, 0));
	gunship->SetEnemy(player);
	// Set by hand, so the enemy rule is tested without the timing of a real burst. It is cleared
	// again below, as no burst was ever started.
	gunship->m_bIsFiring = true;
	EXPECT_TRUE(gunship->IsValidEnemy(rocket));
	EXPECT_FALSE(gunship->IsValidEnemy(hidden));
	gunship->m_bIsFiring = false;
}

TEST_F(GunshipTest, PingsOnlyOutOfViewThreeSecondsApartAndNotBefore2s)
{
	// No player is connected, so nobody has the gunship in view and only the timing decides.
	const int before = SoundsWith("patrol_ping.wav");
	CTestGunship* gunship = MakeGunship(Vector(0, 0, 600));
	ASSERT_NE(gunship, nullptr);
	RunFor(1.8f);
	EXPECT_EQ(SoundsWith("patrol_ping.wav"), before) << "not in the first 2 s";
	// Now 2.2 s in, so the first ping fell between 1.8 and 2.2 s.
	RunFor(0.4f);
	EXPECT_EQ(SoundsWith("patrol_ping.wav"), before + 1);
	// Now 4.9 s in. With the first ping no earlier than 2 s, the second is not due before 5 s.
	RunFor(2.7f);
	EXPECT_EQ(SoundsWith("patrol_ping.wav"), before + 1) << "3 s apart";
	// Now 5.3 s in, past the latest moment for the second ping, 2.2 + 3 = 5.2 s.
	RunFor(0.4f);
	EXPECT_EQ(SoundsWith("patrol_ping.wav"), before + 2);
}

TEST(GunshipRules, TrackPullBurstPausesBlastAndHitsBySkill)
{
	struct Pull
	{
		float distance, pull;
	};
	// No pull up to 800 units, then one unit of pull for each unit beyond, held at 200 from 1000
	// on: 900 gives 100, and 3000 still gives 200.
	for (const Pull& p : {Pull{0, 0}, Pull{800, 0}, Pull{900, 100}, Pull{1000, 200}, Pull{3000, 200}})
		EXPECT_NEAR(CNPC_CombineGunship::PathPull(p.distance), p.pull, 0.01f) << p.distance;

	struct Pause
	{
		float health, roundsLeft, pause;
	};
	// The rows fit delay x health x share of rounds fired, with health held at a quarter or more.
	// At a tenth of its health it still waits 2 x 0.25 = 0.5 s, and a burst cut off halfway costs
	// 2 x 0.5 = 1 s.
	for (const Pause& p : {Pause{1, 0, 2}, Pause{0.25f, 0, 0.5f}, Pause{0.1f, 0, 0.5f}, Pause{1, 0.5f, 1}})
		EXPECT_NEAR(CNPC_CombineGunship::BurstPause(2.0f, p.health, p.roundsLeft), p.pause, 0.001f)
			<< p.health << " " << p.roundsLeft;

	struct Blast
	{
		bool player;
		float distance, damage;
	};
	// For a player the damage falls evenly from 150 to nothing at 200 units and stays at zero
	// beyond, never negative. Others take the full 150 whatever the distance, as the last row
	// shows at 250.
	for (const Blast& b : {Blast{true, 0, 150}, Blast{true, 100, 75}, Blast{true, 200, 0}, Blast{true, 250, 0},
						   Blast{false, 250, 150}})
		EXPECT_NEAR(CNPC_CombineGunship::GroundBlastDamage(b.player, b.distance), b.damage, 0.01f) << b.distance;

	struct Hits
	{
		int increments, skill, hits;
	};
	// With 5 increments, easy gives 2.5 rounded up to 3 and hard 7.5 rounded down to 7. Zero stays
	// zero here, so whoever uses the result must cope with it.
	for (const Hits& h : {Hits{5, 2, 5}, Hits{5, 1, 3}, Hits{5, 3, 7}, Hits{0, 2, 0}, Hits{4, 1, 2}})
		EXPECT_EQ(CNPC_CombineGunship::HitsToKill(h.increments, h.skill), h.hits) << h.increments << "/" << h.skill;
}

// A burst's aim point starts aside of where the enemy will be, along the way up to the
// gunship swung by 15..30 degrees: from high above it starts nearer, and sweeps down.
TEST_F(GunshipTest, ABurstStartsAsideAlongTheWayUpToTheGunship)
{
	CBasePlayer* player = ConnectPlayer(Vector(1000, 0, 0));
	ASSERT_NE(player, nullptr);
	CTestGunship* gunship = MakeGunship(Vector(0, 0, 1000));
	ASSERT_NE(gunship, nullptr);
	// The burst is aimed at where the enemy will be. With no velocity that is its origin, so
	// offsets can be measured from there.
	player->SetAbsVelocity(Vector(0, 0, 0));
	gunship->SetEnemy(player);
	Vector up = gunship->WorldSpaceCenter() - player->GetAbsOrigin();
	// The sine of the slope from the player up to the gunship, with the cosine below it. The two
	// stand about 1000 apart both across and in height, so each is near 0.7: the start lies some
	// 360 units aside and the sweep falls at about 566 a second.
	const float rise = up.z / up.Length();
	const float flat = std::sqrt(1.0f - rise * rise);
	// The sideways swing differs from burst to burst, so several are tried. The checks use the
	// horizontal length and the height, which a turn about the vertical leaves alone.
	for (int i = 0; i < 8; ++i)
	{
		gunship->StartCannonBurst(15);
		const Vector start = gunship->GetAttackPosition() - player->GetAbsOrigin();
		// Nearer than the sweep's 512 (it is closer than 768 + 512 horizontally) by the way's slope.
		EXPECT_NEAR(std::sqrt(start.x * start.x + start.y * start.y), 512.0f * flat, 1.0f);
		EXPECT_NEAR(start.z, 0.0f, 0.01f) << "at the enemy's height";
		EXPECT_NEAR(gunship->GetAttackVelocity().z, -800.0f * rise, 1.0f) << "the sweep heads down the way";
		gunship->StopCannonBurst();
	}
}

TEST_F(GunshipTest, TheCannonWindsUpExceptForRocketsAndSparesTheNear)
{
	CBasePlayer* player = ConnectPlayer(Vector(400, 0, 0));
	ASSERT_NE(player, nullptr);
	CTestGunship* gunship = MakeGunship(Vector(-400, 0, 100));
	ASSERT_NE(gunship, nullptr);
	// Forced through BestEnemy(), so the gunship's own thinking keeps the player as its enemy
	// while the ticks run.
	gunship->m_hForcedEnemy = player;
	const int windUps = SoundsWith("cannon_start.wav");
	float woundUp = -1.0f, fired = -1.0f;
	// Ends at the first tick with a burst, or after 400 ticks, in which case the time stays
	// negative and the checks below fail instead of the loop hanging.
	for (int i = 0; i < 400 && fired < 0.0f; ++i)
	{
		RunTicks(1);
		// Only the first wind-up is timed. It is looked for before the burst, so both in one tick
		// would give a gap of zero and fail.
		if (woundUp < 0.0f && SoundsWith("cannon_start.wav") > windUps)
			woundUp = Now();
		if (gunship->IsFiring())
			fired = Now();
	}
	ASSERT_GE(woundUp, 0.0f) << "the wind-up sound";
	ASSERT_GE(fired, 0.0f) << "then the burst";
	EXPECT_GE(fired - woundUp, 0.5f - 0.001f);

	// Too close horizontally: no burst, though wound up and aimed.
	gunship->m_hForcedEnemy = nullptr;
	// The burst from the first part must end, or the gunship would still count as firing in the
	// check below.
	gunship->StopCannonBurst();
	gunship->SetEnemy(player);
	player->SetAbsOrigin(gunship->GetAbsOrigin() + Vector(300, 0, -100));
	// Marks the wind-up as done, and the next line ends the pause. That leaves the 300 units
	// across as the reason to hold fire.
	gunship->m_bPreFire = true;
	gunship->m_flTimeNextAttack = 0.0f;
	EXPECT_FALSE(gunship->FireGun());
	EXPECT_FALSE(gunship->IsFiring());

	// A rocket straight ahead is fired at at once.
	CTestGunship* other = MakeGunship(Vector(-400, 200, 100));
	CBaseEntity* rocket = Make("rpg_missile", "rocket", {{"origin", "300 200 100"}});
	other->SetEnemy(rocket);
	other->m_flTimeNextAttack = 0.0f;
	EXPECT_TRUE(other->FireGun());
	EXPECT_TRUE(other->IsFiring());
}

TEST_F(GunshipTest, OnlyHeavyBlastsCountAndTheHitsKillBySkill)
{
	CTestGunship* gunship = MakeGunship(Vector(0, 0, 2000));
	ASSERT_NE(gunship, nullptr);
	CBaseEntity* rocket = Make("rpg_missile", "rocket", {{"origin", "0 0 300"}});
	struct Case
	{
		const char* what;
		float amount;
		int type;
		bool counts;
	};
	// Each refused row fails one test alone: the bullet and the burn are strong enough but of the
	// wrong type, and the small blast is the right type but one point short of 50.
	const Case cases[] = {{"a rifle bullet", 500, 0x2, false}, {"a small blast", 49, 0x40, false},
						  {"a burn", 100, 0x8, false}, {"a heavy blast", 50, 0x40, true}};
	VarScope increments("sk_gunship_health_increments", "5");
	for (const Case& c : cases)
	{
		// Read anew for each row, so an earlier loss of health cannot pass for this one.
		const int before = gunship->GetHealth();
		CTakeDamageInfo info = Blast(rocket, c.amount, c.type);
		gunship->TakeDamage(info);
		EXPECT_EQ(gunship->GetHealth() < before, c.counts) << c.what;
	}

	struct Skill
	{
		int skill, hits;
	};
	for (const Skill& s : {Skill{1, 3}, Skill{2, 5}, Skill{3, 7}})
	{
		// Set before the gunship spawns, so spawning and every hit see the same skill.
		SkillScope scope(s.skill);
		CTestGunship* target = MakeGunship(Vector(500, 0, 2000));
		int hits = 0;
		// The limit of 20 ends the loop if hits stop counting, and then shows up as a wrong
		// number.
		while (target->GetLifeState() == LIFESTATE_ALIVE && hits < 20)
		{
			CTakeDamageInfo info = Blast(rocket, 100);
			target->TakeDamage(info);
			++hits;
		}
		EXPECT_EQ(hits, s.hits) << "skill " << s.skill;
		UTIL_Remove(target);
		RunTicks(1);
	}
}

TEST_F(GunshipTest, EasySecondHitFiresTheRemainingOutputsAndZeroIncrementsKillsAtOnce)
{
	CBaseEntity* rocket = Make("rpg_missile", "rocket", {{"origin", "0 0 300"}});
	{
		// Easy with 5 increments means 3 hits to kill, fewer than the four outputs. The second
		// hit, the last it survives, therefore fires the three that are left.
		SkillScope easy(1);
		VarScope increments("sk_gunship_health_increments", "5");
		CTestGunship* gunship = MakeGunship(Vector(0, 0, 2000));
		CTakeDamageInfo first = Blast(rocket, 100);
		gunship->TakeDamage(first);
		EXPECT_TRUE(gunship->DamageOutputFired(0));
		EXPECT_FALSE(gunship->DamageOutputFired(1));
		CTakeDamageInfo second = Blast(rocket, 100);
		gunship->TakeDamage(second);
		for (int i = 0; i < 4; ++i)
			EXPECT_TRUE(gunship->DamageOutputFired(i)) << i;
	}
	{
		// With no increments the number of hits to kill is zero. The first counted hit must still
		// fire its own output, and only that one, and then kill.
		VarScope increments("sk_gunship_health_increments", "0");
		CTestGunship* gunship = MakeGunship(Vector(600, 0, 2000));
		CTakeDamageInfo hit = Blast(rocket, 60);
		gunship->TakeDamage(hit);
		EXPECT_TRUE(gunship->DamageOutputFired(0));
		EXPECT_FALSE(gunship->DamageOutputFired(1));
		EXPECT_NE(gunship->GetLifeState(), LIFESTATE_ALIVE) << "one counted hit kills";
	}
}

TEST_F(GunshipTest, CrashTargetsDisabledOrHiddenAreNotChosenAndAChargeDiesWithIt)
{
	// The west wall of "office1" stands between the gunship and the nearer target.
	CTestGunship* gunship = MakeGunship(Vector(-400, -400, 64));
	ASSERT_NE(gunship, nullptr);
	Make("info_target_gunshipcrash", "behind_wall", {{"origin", "-700 -400 64"}});
	// The nearest of the three at about 141 units, with the walled-off one 300 away and the
	// visible one over 1100. The farthest is chosen, so the other two are ruled out and not merely
	// outranked.
	CBaseEntity* disabled = Make("info_target_gunshipcrash", "disabled", {{"origin", "-300 -300 64"}});
	Send(disabled, "Disable");
	CBaseEntity* visible = Make("info_target_gunshipcrash", "visible", {{"origin", "400 400 64"}});
	EXPECT_TRUE(gunship->FindNearestGunshipCrash());
	EXPECT_EQ(gunship->GetCrashTarget(), visible);

	// Killed while charging: the belly gun never fires.
	const int shots = SoundsWith("strider/cannon.wav");
	gunship->StartGroundAttack();
	ASSERT_TRUE(gunship->IsGroundAttacking());
	CBaseEntity* rocket = Make("rpg_missile", "rocket", {{"origin", "0 0 300"}});
	// One increment comes to one hit at any of the three skills: 0.5 rounds up and 1.5 rounds down
	// to 1. The single blast below is enough whatever the skill.
	VarScope increments("sk_gunship_health_increments", "1");
	CTakeDamageInfo kill = Blast(rocket, 100);
	gunship->TakeDamage(kill);
	EXPECT_EQ(gunship->GetLifeState(), LIFESTATE_DYING);
	EXPECT_FALSE(gunship->IsGroundAttacking());
	RunFor(4.0f);
	EXPECT_EQ(SoundsWith("strider/cannon.wav"), shots);
}

// Shot down while its track points far away, the gunship turns toward its crash target on its next hunt step: the
// first dying step still measures from the track's point, so even a pad right below does not make it a ragdoll
// before that step has aimed it at the pad.
TEST_F(GunshipTest, TheFirstDyingStepMeasuresFromTheTracksPoint)
{
	Make("path_track", "far", {{"origin", "3000 0 600"}});
	CTestGunship* gunship = MakeGunship(Vector(0, 0, 600));
	ASSERT_NE(gunship, nullptr);
	Send(gunship, "SetTrack", "far");
	RunFor(1.3f); // its first think comes a second after it spawned
	// 384 is the distance to the desired position within which a dying gunship turns into a
	// ragdoll. The test starts with that position well outside it.
	ASSERT_GT((gunship->GetDesiredPosition() - gunship->GetAbsOrigin()).Length(), 384.0f);
	// About 224 units from the gunship, so within reach as soon as the desired position moves
	// there. It is made only after the track has set that position far away.
	Make("info_target_gunshipcrash", "pad", {{"origin", "100 0 400"}});
	Send(gunship, "SelfDestruct");
	ASSERT_NE(gunship->GetCrashTarget(), nullptr);
	const auto toDesired = [gunship] { return (gunship->GetDesiredPosition() - gunship->GetAbsOrigin()).Length(); };
	EXPECT_GT(toDesired(), 384.0f) << "dying changes nothing until the next hunt step";
	// Stops on the very tick the desired position comes within reach, so the next check sees the
	// state between the two dying steps.
	for (int tick = 0; tick < 20 && toDesired() > 384.0f; ++tick)
		RunTicks(1);
	ASSERT_LT(toDesired(), 384.0f) << "the hunt step aimed it at the pad";
	EXPECT_EQ(gunship->GetRagdoll(), nullptr) << "the dying step before it still had the track's point";
	// Long enough for another hunt step, whose dying step now measures from the pad.
	RunFor(0.15f);
	EXPECT_NE(gunship->GetRagdoll(), nullptr) << "then the pad, within reach";
}

TEST_F(GunshipTest, ADyingGunshipCrashesOntoTheVisibleTargetAndExplodes)
{
	CTestGunship* gunship = MakeGunship(Vector(0, 0, 600));
	ASSERT_NE(gunship, nullptr);
	CBaseEntity* target = Make("info_target_gunshipcrash", "pad", {{"origin", "300 0 64"}});
	// The gunship deletes itself in this test. The handle then reads null, while the plain pointer
	// would dangle.
	const EHANDLE handle = gunship;
	Send(gunship, "SelfDestruct");
	EXPECT_EQ(gunship->GetCrashTarget(), target);
	bool ragdolled = false;
	for (int i = 0; i < 150 && handle.Get(); ++i)
	{
		RunFor(0.1f);
		// The handle is asked first, as the gunship may have gone during the 0.1 s just run. The
		// ragdoll is noted while it lasts, because it cannot be asked for afterwards.
		if (handle.Get() && gunship->GetRagdoll())
			ragdolled = true;
	}
	EXPECT_TRUE(ragdolled) << "it turns into a ragdoll near the target";
	EXPECT_EQ(handle.Get(), nullptr) << "and explodes 3 s later";
	EXPECT_GE(CountEntitiesOfClass("ar2explosion"), 1);
}

TEST_F(GunshipTest, WithoutACrashTargetItBurstsInTheAirAfterThreeSeconds)
{
	CTestGunship* gunship = MakeGunship(Vector(0, 0, 600));
	ASSERT_NE(gunship, nullptr);
	const EHANDLE handle = gunship;
	Send(gunship, "SelfDestruct");
	EXPECT_NEAR(gunship->GetEndDestructTime(), Now() + 3.0f, 0.001f);
	// 2.8 s is just short of the end time and the 0.4 s below carry it to 3.2 s, so the burst is
	// pinned between the two.
	RunFor(2.8f);
	EXPECT_NE(handle.Get(), nullptr);
	RunFor(0.4f);
	EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(GunshipTest, ShootsDownARocketFlyingAtIt)
{
	CTestGunship* gunship = MakeGunship(Vector(-400, 0, 100));
	ASSERT_NE(gunship, nullptr);
	CBaseEntity* rocket = Make("rpg_missile", "rocket", {{"origin", "300 0 100"}, {"angles", "0 180 0"}});
	ASSERT_NE(rocket, nullptr);
	rocket->SetAbsAngles(QAngle(0, 180, 0));
	const EHANDLE handle = rocket;
	// SetEnemy() makes the rocket the enemy now, and the forced choice keeps it so when the
	// gunship next looks for one.
	gunship->m_hForcedEnemy = rocket;
	gunship->SetEnemy(rocket);
	const int before = rocket->GetHealth();
	bool hurt = false;
	for (int i = 0; i < 300 && handle.Get() && !hurt; ++i)
	{
		// Put back and stopped on each tick, so the rocket cannot close in, and the gunship has a
		// steady target 700 units ahead.
		rocket->SetAbsOrigin(Vector(300, 0, 100));
		rocket->SetAbsVelocity(Vector(0, 0, 0));
		RunTicks(1);
		// A rocket that is gone counts as hurt. The handle must be tested first, since the other
		// two checks read through the pointer.
		hurt = !handle.Get() || rocket->GetHealth() < before || rocket->GetLifeState() != LIFESTATE_ALIVE;
	}
	EXPECT_TRUE(hurt) << "a rocket aimed at it is hit before it lands";
}

TEST_F(GunshipTest, TheRotorBlastIsSilentForAPlayerBeyond700Horizontally)
{
	CBasePlayer* player = ConnectPlayer(Vector(300, 0, 0));
	ASSERT_NE(player, nullptr);
	CTestGunship* gunship = MakeGunship(Vector(0, 0, 1500));
	ASSERT_NE(gunship, nullptr);
	struct Case
	{
		float x;
		bool heard;
	};
	for (const Case& c : {Case{300, true}, Case{1200, false}})
	{
		player->SetAbsOrigin(Vector(c.x, 0, 0));
		// The gunship drifts while time runs, so it is put back for each case. Only the player's
		// distance then differs, 300 against 1200.
		gunship->SetAbsOrigin(Vector(0, 0, 1500));
		RunFor(1.5f);
		ASSERT_NE(gunship->GetBlastSound(), nullptr);
		const float volume = CSoundEnvelopeController::GetController().GetVolume(gunship->GetBlastSound());
		EXPECT_EQ(volume > 0.5f, c.heard) << "at " << c.x << " the volume is " << volume;
	}
}

// The two gun aircraft schedule under names and id spaces of their own, apart from the NPC base's and each
// other's.
TEST_F(GunshipTest, TheHelicopterAndTheGunshipEachHaveTheirOwnSchedulingClass)
{
	// Held as base pointers, so the names and id spaces come from the virtual calls, as they would
	// for the AI code.
	CAI_BaseNPC* gunship = MakeGunship(Vector(0, 0, 600));
	CAI_BaseNPC* helicopter = MakeChopper(Vector(0, 400, 600));
	ASSERT_NE(gunship, nullptr);
	ASSERT_NE(helicopter, nullptr);
	EXPECT_STREQ(gunship->GetSchedulingClassName(), "CNPC_CombineGunship");
	EXPECT_STREQ(helicopter->GetSchedulingClassName(), "CNPC_AttackHelicopter");
	for (CAI_BaseNPC* aircraft : {gunship, helicopter})
	{
		EXPECT_TRUE(aircraft->AreClassSchedulesLoaded()) << aircraft->GetSchedulingClassName();
		EXPECT_NE(aircraft->GetClassScheduleIdSpace(), &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect());
	}
	// Both could differ from the base's space and still share one with each other, so that is
	// checked as well.
	EXPECT_NE(gunship->GetClassScheduleIdSpace(), helicopter->GetClassScheduleIdSpace());
	// The schedules they run are still the NPC base's, found through their own spaces.
	EXPECT_NE(gunship->GetSchedule(SCHED_IDLE_STAND), nullptr);
	EXPECT_NE(helicopter->GetSchedule(SCHED_IDLE_STAND), nullptr);
}

// The tail fins lean by how much of the thrust's own direction lies along the flight: a
// pitched gunship pushing mostly upward leans them only a little.
TEST_F(GunshipTest, TheFinsLeanByTheThrustsDirectionAlongTheFlight)
{
	CTestGunship* gunship = MakeGunship(Vector(0, 0, 2000));
	ASSERT_NE(gunship, nullptr);
	gunship->SetAbsAngles(QAngle(20, 0, 0));
	gunship->SetLocalAngularVelocity(QAngle(0, 0, 0));
	gunship->SetAbsVelocity(Vector(300, 0, 0));
	gunship->SetDesiredPosition(gunship->GetAbsOrigin() + Vector(300, 0, 0));
	gunship->SetPoseParameterByName("fin_accel", 0.0f);
	// Called directly for a single step, so no other thinking changes the velocity or angles the
	// expected value is worked out from.
	gunship->Flight();

	Vector forward, right, up;
	AnglesToVectors(QAngle(20, 0, 0), &forward, &right, &up);
	// Read after the step, because Flight() is what settles the force.
	const float force = gunship->GetForce();
	Vector thrust = up * force - Vector(0, 0, 38.4f);
	NormalizeVector(thrust);
	// The flight is along x, so the thrust's x is its share along the flight. Times the force, the
	// range -60 to 60 becomes 0 to 1, with no push along the flight at 0.5.
	const float k = (thrust.x * force + 60.0f) / 120.0f;
	// A smooth curve from 0 to 1, stretched to -1 to 1: k = 0.5 gives 0.5 and so no lean, k = 1
	// gives a full lean of 1.
	const float expected = (3.0f * k * k - 2.0f * k * k * k) * 2.0f - 1.0f;
	ASSERT_LT(std::fabs(expected), 0.5f) << "reached within one step";
	EXPECT_NEAR(gunship->GetPoseParameterByName("fin_accel"), expected, 0.01f);
}

// Every field of the gunship is saved, in the table's order, even those it only keeps.
TEST_F(GunshipTest, SavesEveryFieldInTheTablesOrder)
{
	// Names and order must both match the table, so a field added, renamed or moved there has to
	// be changed here too. m_flPreviousThinkTime is absent because it is not saved.
	const char* const expected[] = {
		"m_flNextGroundAttack", "m_bIsGroundAttacking", "m_bCanGroundAttack", "m_flGroundAttackTime",
		"m_pRotorWashModel", "m_pSmokeTrail", "m_hGroundAttackTarget", "m_pAirExhaustSound", "m_pAirBlastSound",
		"m_pCannonSound", "m_vecAngAcceleration", "m_flDeltaT", "m_flTimeNextAttack", "m_flNextSeeEnemySound",
		"m_flEndDestructTime", "m_flNextRocket", "m_iDoSmokePuff", "m_iAmmoType", "m_iBurstSize", "m_flBurstDelay",
		"m_fBlindfire", "m_fOmniscient", "m_bIsFiring", "m_iBurstHits", "m_flTimeNextPing", "m_flPenetrationDepth",
		"m_vecAttackPosition", "m_vecAttackVelocity", "m_pCrashingController", "m_crashCallback", "m_hRagdoll",
		"m_hCrashTarget", "m_vecHitPos", "m_fPatrolLoopPlaying", "m_bPreFire", "m_bInvulnerable",
		"m_flNextGunshipCrashFind", "m_bDamageOutputsFired"};
	CTestGunship* gunship = MakeGunship(Vector(0, 0, 600));
	ASSERT_NE(gunship, nullptr);
	// Named through BaseClass to get the gunship's own table and not that of the test class
	// derived from it.
	const datadesc_t* map = gunship->BaseClass::GetDataDescMap();
	std::vector<std::string> fields;
	for (int i = 0; i < map->dataNumFields; ++i)
	{
		const fielddesc_t& field = map->dataDesc[i];
		// Keeps the plain fields. Outputs begin with "m_On", and entries with no name or one
		// without "m_" are left out as well.
		if (field.fieldName && std::string(field.fieldName).compare(0, 2, "m_") == 0 &&
			std::string(field.fieldName).compare(0, 4, "m_On") != 0)
			fields.emplace_back(field.fieldName);
	}
	EXPECT_EQ(fields, std::vector<std::string>(std::begin(expected), std::end(expected)));
}

// Past a path corner that has a speed of its own, the gunship flies, and fires, no faster than that speed.
TEST_F(GunshipTest, APathCornersSpeedLimitsTheGunship)
{
	Make("path_track", "far", {{"origin", "8000 0 600"}});
	// Placed where the gunship spawns, so it passes this corner at once and then heads for the far
	// one under the corner's speed.
	Make("path_track", "slow", {{"origin", "0 0 600"}, {"speed", "200"}, {"target", "far"}});
	CTestGunship* gunship = MakeGunship(Vector(0, 0, 600));
	ASSERT_NE(gunship, nullptr);
	Send(gunship, "SetTrack", "slow");
	RunFor(2.0f);
	ASSERT_EQ(gunship->GetPathMaxSpeed(), 200.0f) << "it has passed the corner";
	EXPECT_EQ(gunship->GetMaxSpeed(), 200.0f);
	EXPECT_EQ(gunship->GetMaxSpeedFiring(), 200.0f);
	float fastest = 0.0f;
	// Six seconds at about 200 a second cover some 1200 units of the 8000, so the far corner is
	// not reached while the speed is measured.
	for (int i = 0; i < 60; ++i)
	{
		RunFor(0.1f);
		fastest = std::max(fastest, gunship->GetAbsVelocity().Length());
	}
	// Without this lower bound a gunship that merely hovered would pass the speed limit below.
	EXPECT_GT(fastest, 100.0f) << "it flies on toward the far corner";
	// A tenth of leeway, 220 in all, as the flight model may overshoot its limit a little.
	EXPECT_LE(fastest, 200.0f * 1.1f);
}
