// The rifle's contact grenade and the timed hand grenade on the host clock:
// when they arm, what NPCs hear while they fly, the blips, and the blast.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/animation/combat_test_util.h"
#include "server/effects/sprite.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/weapons/grenade_ar2.h"
#include "server/world/world.h"
#include "server/weapons/grenade_frag.h"
#include "server/weapons/open_world_test_util.h"
#include "shared/physics/contents.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// Tests call a grenade's methods directly or move the clock with RunTicks, then read the outcome
// from the host's logs: temp-entity lines for blasts and decals, AI sound lines for danger sounds,
// the engine sound log for blips. A grenade can remove itself while ticks run, so a test that
// outlives one holds an EHANDLE and asks that, not the raw pointer, whether it is still there.
class GrenadesTest : public OpenWorldTest
{
protected:
	void SetUp() override
	{
		OpenWorldTest::SetUp();
		// The blast test expects these two values back as magnitude 50 and radius 250, so a change
		// here has to be matched there.
		SetVar("sk_npc_dmg_smg1_grenade", "50");
		SetVar("sk_smg1_grenade_radius", "250");
		SetVar("sk_npc_dmg_fraggrenade", "75");
		SetVar("sk_fraggrenade_radius", "250");
		// Cleared last, after the base set-up, so that counts in a test start from nothing.
		ClearEffectLines();
		TestHost().EngineSound().m_log.clear();
	}
	// ASSERT_NE leaves only this function: with a missing variable the failure is recorded but the
	// caller carries on.
	static void SetVar(const char* name, const char* value)
	{
		ConVar* var = cvar->FindVar(name);
		ASSERT_NE(var, nullptr) << name;
		var->SetValueString(value);
	}
	static float Now() { return g_engineGlobals->curtime; }

	// Position, velocity, owner and thrower are set before DispatchSpawn, so the spawn code
	// already finds them in place. The thrower may be null.
	CGrenadeAR2* RifleGrenade(CBaseCombatCharacter* thrower, const Vector& velocity)
	{
		auto* grenade = static_cast<CGrenadeAR2*>(CreateEntityByName("grenade_ar2"));
		grenade->SetAbsOrigin(Vector(0, 0, 500));
		grenade->SetAbsVelocity(velocity);
		grenade->SetOwnerEntity(thrower);
		grenade->SetThrower(thrower);
		DispatchSpawn(grenade);
		return grenade;
	}

	// Counts from the start of the test, since only SetUp clears the log; callers compare
	// successive results to notice a new blip.
	static int Blips()
	{
		int count = 0;
		for (const std::string& line : TestHost().EngineSound().m_log)
			count += line.find("Grenade.Blip") != std::string::npos;
		return count;
	}
};
} // namespace

TEST_F(GrenadesTest, ARifleGrenadeIgnoresItsThrowerAndAWallUntilArmedThenGoesOffAtRest)
{
	CTestCharacter* thrower = CreateTestCharacter(3, Vector(-200, 0, 500));
	CGrenadeAR2* grenade = RifleGrenade(thrower, Vector(600, 0, 0));
	EHANDLE handle = grenade;
	ASSERT_NE(grenade->m_hSmokeTrail.Get(), nullptr);
	EHANDLE trail = grenade->m_hSmokeTrail;
	grenade->m_bIsLive = false; // just launched

	// The touches are called by hand, so neither the thrower nor the wall has to stand in the
	// grenade's way.
	grenade->GrenadeAR2Touch(thrower);
	EXPECT_FALSE(grenade->m_bIsLive);
	grenade->GrenadeAR2Touch(GetWorldEntity());
	EXPECT_FALSE(grenade->m_bIsLive) << "a wall does not arm it";
	// One tick would carry out a removal or a blast that either touch had set going.
	RunTicks(1);
	EXPECT_NE(handle.Get(), nullptr);
	EXPECT_TRUE(TempEntLines("te Explosion").empty());

	// Armed by time, it goes off once it has stopped.
	grenade->SetAbsVelocity(vec3_origin);
	// Without a move type the grenade stays at rest where it is while the ticks run.
	grenade->SetMoveType(MOVETYPE_NONE);
	// The handle is asked first: once the grenade is gone, its spawn time can no longer be read
	// through the raw pointer.
	while (handle.Get() && Now() < grenade->m_fSpawnTime + 0.2f)
	{
		EXPECT_TRUE(TempEntLines("te Explosion").empty());
		RunTicks(1);
	}
	RunTicks(5);
	EXPECT_EQ(handle.Get(), nullptr);
	EXPECT_EQ(trail.Get(), nullptr) << "the trail goes with it";
	// The space after "to=1" keeps recipients such as 10 or 12 from matching.
	const std::vector<std::string> blasts = TempEntLines("te Explosion to=1 ");
	ASSERT_EQ(blasts.size(), 1u);
	EXPECT_EQ(TempEntValue(blasts[0], "m_nMagnitude"), 50.0f);
	EXPECT_EQ(TempEntValue(blasts[0], "m_nRadius"), 250.0f);
	EXPECT_NEAR(TempEntValue(blasts[0], "m_fScale"), 2.0f, 0.05f);
}

TEST_F(GrenadesTest, ARifleGrenadeTouchingAnotherFighterEarlyGoesOffAndHurtsThem)
{
	CTestCharacter* thrower = CreateTestCharacter(3, Vector(-300, 0, 500));
	CTestCharacter* other = CreateTestCharacter(3, Vector(40, 0, 500));
	// Solid and damageable so that the blast can hurt it, with health far above the 50 points of
	// damage so that it survives to be asked.
	other->SetSolid(SHAPE_BBOX);
	other->SetTakeDamage(DAMAGEABLE_YES);
	other->SetMaxHealth(500);
	other->SetHealth(500);
	CGrenadeAR2* grenade = RifleGrenade(thrower, Vector(600, 0, 0));
	grenade->m_bIsLive = false;
	grenade->GrenadeAR2Touch(other);
	// The flag is false before and after the touch; the lost health and the single blast line are
	// what show that the grenade went off.
	EXPECT_FALSE(grenade->m_bIsLive) << "spent";
	EXPECT_LT(other->GetHealth(), 500);
	EXPECT_EQ(TempEntLines("te Explosion to=1 ").size(), 1u);
	// Spent, a second touch does nothing more.
	grenade->GrenadeAR2Touch(other);
	EXPECT_EQ(TempEntLines("te Explosion to=1 ").size(), 1u);
}

TEST_F(GrenadesTest, ARifleGrenadeSlidingOnTheGroundGoesOffAndScorchesTheFloor)
{
	// The floor's top is at 497, three units under the grenade at 500, near enough for the scorch
	// to find it.
	TestHost().EngineTrace().AddWorldBox(Vector(-500, -500, 400), Vector(500, 500, 497), CONTAINS_SOLID);
	CGrenadeAR2* grenade = RifleGrenade(nullptr, Vector(0, 0, -300));
	EHANDLE handle = grenade;
	// The grenade keeps its downward speed of 300 but does not move, so it counts as flying until
	// the test gives it a ground entity.
	grenade->SetMoveType(MOVETYPE_NONE);
	RunTicks(1);
	EXPECT_NE(handle.Get(), nullptr) << "still moving, in the air";
	grenade->SetGroundEntity(GetWorldEntity());
	RunTicks(6);
	EXPECT_EQ(handle.Get(), nullptr);
	int decals = 0;
	for (const std::string& line : TempEntLines("te "))
		decals += line.find("Decal ") != std::string::npos;
	EXPECT_EQ(decals, 1) << "the scorch on the floor below";
}

TEST_F(GrenadesTest, ARifleGrenadeWarnsAheadWithADangerSoundThatGrowsTo310)
{
	CGrenadeAR2* grenade = RifleGrenade(nullptr, Vector(100, 0, 0));
	grenade->SetMoveType(MOVETYPE_NONE);
	// Two thinks more than the growth lasts, to see the volume hold at its limit. The clock stands
	// still because the think is called directly.
	for (int think = 1; think <= 16; ++think)
	{
		grenade->GrenadeAR2Think();
		const std::vector<std::string> heard = AISoundLines("sound type=8 ");
		ASSERT_EQ(heard.size(), 1u) << "one danger sound on its channel, replaced each think";
		// The first think gives 115 and the fourteenth 100 + 15 * 14 = 310; the fifteenth would
		// reach 325 but stays at 310.
		const int expected = think <= 14 ? 100 + 15 * think : 310;
		// The sound lies half a second ahead of the grenade: from x = 0 at 100 units a second that
		// is x = 50.
		EXPECT_NE(heard[0].find("origin=(50.0 0.0 500.0) volume=" + std::to_string(expected) + " "), std::string::npos)
			<< heard[0];
		EXPECT_NE(heard[0].find("channel=1"), std::string::npos) << heard[0];
	}
	EXPECT_NEAR(grenade->GetNextThink(), Now() + 0.05f, 0.01f);
}

// The think that sets the grenade off still puts its danger sound where it is,
// grown once more, in place of the last one.
TEST_F(GrenadesTest, ARifleGrenadeThatGoesOffInItsThinkStillLeavesItsDangerSound)
{
	// Flying (held in place, so only its velocity tells) until its second think, then at rest.
	CGrenadeAR2* grenade = RifleGrenade(nullptr, Vector(100, 0, 0));
	grenade->SetMoveType(MOVETYPE_NONE);
	const float spawned = Now();
	while (Now() < spawned + 0.16f)
		RunTicks(1);
	ASSERT_TRUE(TempEntLines("te Explosion to=1 ").empty());
	grenade->SetAbsVelocity(vec3_origin);
	// Skips the seven characters of "volume="; stoi then stops at the first character that is not
	// a digit.
	auto volume = [](const std::string& line) { return std::stoi(line.substr(line.find("volume=") + 7)); };
	std::string before;
	// The one-second limit makes a grenade that stays whole fail the assertion below instead of
	// looping forever.
	while (TempEntLines("te Explosion to=1 ").empty() && Now() < spawned + 1.0f)
	{
		// Read ahead of the tick, so when that tick sets the grenade off, before still holds the
		// last sound from ahead of the blast.
		const std::vector<std::string> heard = AISoundLines("sound type=8 ");
		ASSERT_LE(heard.size(), 1u) << "one danger sound, replaced in place";
		if (!heard.empty())
			before = heard[0];
		RunTicks(1);
	}
	ASSERT_EQ(TempEntLines("te Explosion to=1 ").size(), 1u) << "at rest and armed, it went off";
	ASSERT_FALSE(before.empty()) << "it warned while it armed";
	const std::vector<std::string> heard = AISoundLines("sound type=8 ");
	ASSERT_EQ(heard.size(), 1u);
	EXPECT_EQ(volume(heard[0]), volume(before) + 15) << before << " then " << heard[0];
	// At rest the point half a second ahead is the grenade's own position.
	EXPECT_NE(heard[0].find("origin=(0.0 0.0 500.0) "), std::string::npos) << heard[0];
	EXPECT_NE(heard[0].find(" channel=1"), std::string::npos) << heard[0];
}

TEST_F(GrenadesTest, AFragGrenadeWarnsAtHalfTimeAndBlipsFasterAfter)
{
	const float start = Now();
	CBaseGrenade* grenade = CreateFragGrenade(Vector(0, 0, 500), QAngle(0, 0, 0), vec3_origin, vec3_origin, nullptr, 3.0f);
	ASSERT_NE(grenade, nullptr);
	EHANDLE handle = grenade;
	auto* frag = static_cast<CGrenadeFrag*>(grenade);
	EXPECT_NE(frag->m_pMainGlow.Get(), nullptr);
	EXPECT_NE(frag->m_pGlowTrail.Get(), nullptr);
	EXPECT_EQ(grenade->GetTakeDamage(), DAMAGEABLE_EVENTS_ONLY);
	// Frozen in the air, so that falling plays no part in the timing.
	if (IPhysicsObject* physics = grenade->VPhysicsGetObject())
		physics->EnableMotion(false);
	EHANDLE glow = frag->m_pMainGlow;

	float warnedAt = -1.0f;
	// One zero entry for each blip already logged, so the list's length and Blips() can be
	// compared from here on.
	std::vector<float> blips(Blips(), 0.0f); // the one on spawning
	// Runs at most a second past the 3 s fuse, so a grenade that does not go off ends in a
	// failure, not a hang.
	while (handle.Get() && Now() - start < 4.0f)
	{
		RunTicks(1);
		if (warnedAt < 0.0f && !AISoundLines("sound type=8 ").empty())
			warnedAt = Now() - start;
		// A loop, not a single test, because the list must catch up even if one tick logged
		// several blips; they then share a time.
		while (static_cast<int>(blips.size()) < Blips())
			blips.push_back(Now() - start);
	}
	// Half of the 3 s fuse.
	EXPECT_NEAR(warnedAt, 1.5f, 0.11f);
	EXPECT_EQ(handle.Get(), nullptr) << "gone after its fuse";
	EXPECT_EQ(glow.Get(), nullptr) << "its glow with it";
	EXPECT_EQ(TempEntLines("te Explosion to=1 ").size(), 1u);

	ASSERT_GE(blips.size(), 5u);
	EXPECT_EQ(blips[0], 0.0f);
	// One on spawning, then a second apart until the warning, then 0.3 s apart.
	EXPECT_NEAR(blips[1] - blips[0], 1.0f, 0.15f);
	// Starts at the second blip, as the first gap has just been checked.
	for (size_t i = 1; i + 1 < blips.size(); ++i)
	{
		const float gap = blips[i + 1] - blips[i];
		// A gap that begins before the warning and ends at or after it is judged by neither
		// branch, since the rhythm changes inside it.
		if (blips[i] >= warnedAt)
		{
			EXPECT_NEAR(gap, 0.3f, 0.15f) << "after the warning, blip " << i;
		}
		else if (blips[i + 1] < warnedAt)
		{
			EXPECT_NEAR(gap, 1.0f, 0.15f) << "before the warning, blip " << i;
		}
	}
}

TEST_F(GrenadesTest, BulletsPushAFragGrenadeButOnlyABlastSetsItOff)
{
	CTestCharacter* thrower = CreateTestCharacter(3, Vector(-300, 0, 500));
	CBaseGrenade* grenade = CreateFragGrenade(Vector(0, 0, 500), QAngle(0, 0, 0), vec3_origin, vec3_origin, thrower, 3.0f);
	ASSERT_NE(grenade, nullptr);
	EXPECT_EQ(grenade->GetThrower(), thrower);
	// The grenade is made to take full damage, so the unchanged health below comes from how it
	// treats bullets.
	grenade->SetTakeDamage(DAMAGEABLE_YES);
	EHANDLE handle = grenade;

	CTakeDamageInfo bullet(thrower, thrower, Vector(5000, 0, 0), grenade->GetAbsOrigin(), 20.0f, DMG_BULLET);
	EXPECT_EQ(grenade->OnTakeDamage(bullet), 0);
	// Twenty points against a single point of health: the bullet's damage is dropped and only its
	// force counts.
	EXPECT_EQ(grenade->GetHealth(), 1);
	if (IPhysicsObject* physics = grenade->VPhysicsGetObject())
	{
		Vector velocity;
		physics->GetVelocity(&velocity, nullptr);
		EXPECT_GT(velocity.x, 0.0f) << "pushed along the shot";
	}
	CTakeDamageInfo blast(thrower, thrower, 20.0f, DMG_BLAST);
	grenade->OnTakeDamage(blast);
	RunTicks(2);
	EXPECT_EQ(handle.Get(), nullptr) << "the blast set it off";
	EXPECT_EQ(TempEntLines("te Explosion to=1 ").size(), 1u);
}

TEST_F(GrenadesTest, AFragGrenadeStuckInASolidBacksOutOnce)
{
	CBaseGrenade* grenade = CreateFragGrenade(Vector(0, 0, 500), QAngle(0, 0, 0), vec3_origin, vec3_origin, nullptr, 3.0f);
	ASSERT_NE(grenade, nullptr);
	IPhysicsObject* physics = grenade->VPhysicsGetObject();
	ASSERT_NE(physics, nullptr);
	// Added after the grenade exists, so the box closes around it at (0, 0, 500) and it finds
	// itself inside.
	TestHost().EngineTrace().AddWorldBox(Vector(-50, -50, 450), Vector(50, 50, 550), CONTAINS_SOLID);
	Vector velocity(100, 0, 0);
	physics->SetVelocity(&velocity, nullptr);
	auto* frag = static_cast<CGrenadeFrag*>(grenade);
	frag->VPhysicsUpdate(physics);
	Vector after;
	physics->GetVelocity(&after, nullptr);
	// Turned round and cut to a fifth: 100 * -0.2 = -20. A second reversal would give +4, which
	// the next update must not do; m_inSolid remembers that it was done.
	EXPECT_NEAR(after.x, -20.0f, 0.01f);
	EXPECT_TRUE(frag->m_inSolid);
	frag->VPhysicsUpdate(physics);
	physics->GetVelocity(&after, nullptr);
	EXPECT_NEAR(after.x, -20.0f, 0.01f) << "not reversed again while still inside";
}

TEST_F(GrenadesTest, AFragGrenadeAboutToHitAWallBouncesOffItSlowed)
{
	CBaseGrenade* grenade = CreateFragGrenade(Vector(0, 0, 500), QAngle(0, 0, 0), vec3_origin, vec3_origin, nullptr, 3.0f);
	ASSERT_NE(grenade, nullptr);
	IPhysicsObject* physics = grenade->VPhysicsGetObject();
	ASSERT_NE(physics, nullptr);
	TestHost().EngineTrace().AddWorldBox(Vector(40, -50, 450), Vector(80, 50, 550), CONTAINS_SOLID);
	const float frame = g_engineGlobals->frametime;
	// At 1000 units a second a frame of 0.1 s looks 100 units ahead, past the wall's near face at
	// x = 40. The global is put back right after the update because other code reads it too.
	g_engineGlobals->frametime = 0.1f;
	Vector velocity(1000, 0, 0);
	Vector spin(0, 0, 100);
	physics->SetVelocity(&velocity, &spin);
	static_cast<CGrenadeFrag*>(grenade)->VPhysicsUpdate(physics);
	g_engineGlobals->frametime = frame;
	Vector after, afterSpin;
	physics->GetVelocity(&after, &afterSpin);
	EXPECT_NEAR(after.x, -200.0f, 0.5f) << "reflected off the wall and kept a fifth";
	EXPECT_NEAR(afterSpin.z, -50.0f, 0.5f) << "the spin reversed and halved";
	EXPECT_FALSE(static_cast<CGrenadeFrag*>(grenade)->m_inSolid);
}

// Goes through CBaseEntity pointers only: the two weapons' projectiles give back the 40 they were
// set to, while an entity that deals no damage accepts the call and answers 0.
TEST_F(GrenadesTest, TheDamageAnEntityDealsIsAskedThroughTheEntityBase)
{
	struct Row
	{
		const char* className;
		float answer; // after SetDamage(40)
	} rows[] = {{"grenade_ar2", 40.0f}, {"rpg_missile", 40.0f}, {"info_target", 0.0f}};
	for (const Row& row : rows)
	{
		CBaseEntity* entity = CreateEntityByName(row.className);
		ASSERT_NE(entity, nullptr) << row.className;
		entity->SetDamage(40.0f);
		EXPECT_EQ(entity->GetDamage(), row.answer) << row.className;
		UTIL_RemoveImmediate(entity);
	}
}
