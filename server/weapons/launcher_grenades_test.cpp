// The NPC launcher's grenades: the homing profile and its obstacle steering,
// the path follower's corners, silent exits into the sky, blasts that need
// their damage values, and the names and entities they must not lose hold of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/effects/particle_trails.h"
#include "server/effects/soundent.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/weapons/grenade_homer.h"
#include "server/weapons/grenade_pathfollower.h"
#include "server/weapons/hand_weapons_test_util.h"
#include "shared/entity/entity_consts.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// A solid box that keeps count of what hurts it.
class CLauncherTestBox : public CBaseEntity
{
public:
	QV_CLASS(CLauncherTestBox, CBaseEntity);
	void Spawn() override
	{
		SetSolid(SHAPE_BBOX);
		UTIL_SetSize(this, Vector(-16, -16, -16), Vector(16, 16, 16));
		// The health is never reduced, because OnTakeDamage below only adds up the damage; the box
		// therefore outlasts any number of blasts and tests read the sum.
		m_takedamage = DAMAGEABLE_YES;
		SetHealth(100000);
	}
	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		damage += info.GetDamage();
		return 1;
	}
	float damage = 0.0f;
};
QV_ENTITY_FACTORY(test_launcher_box, CLauncherTestBox);

// A brush whose every face is sky (world-like, so traces that look only for the
// world's kind of solid find it): it answers rays itself and marks the surface.
class CLauncherSkyBox : public CBaseEntity
{
public:
	QV_CLASS(CLauncherSkyBox, CBaseEntity);
	void Spawn() override
	{
		qv::LogCapture latePrecache;
		PrecacheModel("*1");
		SetModel("*1");
		SetSolid(SHAPE_BSP);
		AddSolidFlags(0x1);
		UTIL_SetSize(this, Vector(-64, -64, -64), Vector(64, 64, 64));
	}
	bool TestCollision(const Ray& ray, unsigned int, TraceResult& trace) override
	{
		// The box tested here repeats the bounds set in Spawn, so the two must change together. A
		// miss returns before the surface is marked.
		if (!TraceRayAgainstBox(ray, GetAbsOrigin() + Vector(-64, -64, -64), GetAbsOrigin() + Vector(64, 64, 64),
								0.03125f, trace))
			return false;
		trace.surface.flags = 0x4;
		trace.contents = 1;
		return true;
	}
};
QV_ENTITY_FACTORY(test_launcher_sky, CLauncherSkyBox);

// Shared by both grenades: SetUp precaches it, and the name tests compare against it.
constexpr char kFlySound[] = "Missile.Ignite";

// The angle in degrees, for vectors of any nonzero length; they are taken by value because they
// are normalized here. The clamp matters for parallel vectors, where rounding can push the dot
// product just past 1 and acos would give NaN.
float AngleBetween(Vector a, Vector b)
{
	NormalizeVector(a);
	NormalizeVector(b);
	return std::acos(std::clamp(DotProduct(a, b), -1.0f, 1.0f)) * 180.0f / 3.14159265f;
}

class LauncherGrenadeTest : public HandWeaponTest
{
protected:
	void SetUp() override
	{
		HandWeaponTest::SetUp();
		qv::LogCapture latePrecache;
		CBaseEntity::PrecacheModel("models/weapons/w_missile.mdl");
		CBaseEntity::PrecacheScriptSound(kFlySound);
	}
	void TearDown() override
	{
		// Many grenades here remove themselves during a test. Their handles then read null and are
		// skipped, where raw pointers would dangle.
		for (const EHANDLE& entity : made)
			if (entity.Get())
				UTIL_Remove(entity.Get());
		// Removal takes effect over a tick, so this one runs before the base fixture takes the
		// rest down.
		RunTicks(1);
		HandWeaponTest::TearDown();
	}
	// Creates an entity and registers it for TearDown. The cast is unchecked, so T must fit the
	// class behind className; callers with another class pass CBaseEntity.
	template <class T = CLauncherTestBox>
	T* Make(const char* className, const Vector& at)
	{
		CBaseEntity* entity = CBaseEntity::Create(className, at, QAngle());
		made.push_back(entity);
		return static_cast<T*>(entity);
	}
	// Name, target and position are set before the spawn. A null next makes this the last corner
	// of its chain.
	CBaseEntity* Corner(const char* name, const char* next, const Vector& at)
	{
		CBaseEntity* corner = CreateEntityByName("path_corner");
		corner->SetName(AllocPooledString(name));
		if (next)
			corner->m_target = AllocPooledString(next);
		corner->SetAbsOrigin(at);
		DispatchSpawn(corner);
		made.push_back(corner);
		return corner;
	}
	// A homer held where it is: no gravity, no spin, its think left to the test.
	CGrenadeHomer* Homer(const Vector& at, const Vector& velocity, CBaseEntity* target, float homingSpeed)
	{
		CGrenadeHomer* homer =
			CGrenadeHomer::Create("models/weapons/w_missile.mdl", kFlySound, at, QAngle(), player->edict());
		EXPECT_NE(homer, nullptr);
		DispatchSpawn(homer);
		made.push_back(homer);
		// Full strength at once, held for five seconds, with no delay or ramps. The arguments are
		// strength, delay, ramp up, duration and ramp down; tests that need another profile call
		// SetHoming again.
		homer->SetHoming(1.0f, 0.0f, 0.0f, 5.0f, 0.0f);
		homer->Launch(player, target, velocity, homingSpeed, 0.0f, 0);
		return homer;
	}
	CGrenadePathfollower* Follower(const Vector& at, const char* flySound = kFlySound)
	{
		// A null fly sound also drops the model, which gives the bare grenade of the copy test.
		// The grenade is returned unlaunched, unlike the one from Homer.
		CGrenadePathfollower* grenade = CGrenadePathfollower::Create(flySound ? "models/weapons/w_missile.mdl" : nullptr,
																	 flySound, at, QAngle(), player->edict());
		EXPECT_NE(grenade, nullptr);
		made.push_back(grenade);
		return grenade;
	}

	// Handles of what the helpers created, plus a few grenades that tests add themselves.
	std::vector<EHANDLE> made;
};

TEST_F(LauncherGrenadeTest, TheHomingProfileBendsTheFlightByItsStrengthAndNeverSlowsIt)
{
	ASSERT_GT(g_engineGlobals->frametime, 0.0f);
	// Flying along +x with the target straight to its side: the turn shows the strength.
	CBaseEntity* target = Make("test_launcher_box", Vector(0, 600, 200));
	struct Row
	{
		// The timing rows add up the phases. One second into a two-second ramp gives 0.5. In
		// "quarter way down" the ramp down starts at 1 + 1 = 2 seconds, so at 3.5 it is 1.5 of 2
		// through and 0.25 is left. In "profile over" the phases end at 3 seconds, before the 3.5
		// elapsed.
		const char* what;
		float strength, delay, rampUp, duration, rampDown;
		float elapsed; // since the launch
		float homingSpeed;
		float turned; // share of the way to the target's eyes, by strength
		// Homing can raise the launch speed of 500 but not lower it: 300 leaves 500 and 2000 gives
		// 2000. A homing speed of 800 still leaves 500 halfway up the ramp, yet is reached in full
		// on the way down.
		float speed;
	} rows[] = {
		{"hold at 1", 1.0f, 0.0f, 0.0f, 5.0f, 0.0f, 0.5f, 300.0f, 1.0f, 500.0f},
		{"hold at 0.5", 0.5f, 0.0f, 0.0f, 5.0f, 0.0f, 0.5f, 300.0f, 0.5f, 500.0f},
		{"halfway up the ramp", 1.0f, 0.0f, 2.0f, 5.0f, 0.0f, 1.0f, 800.0f, 0.5f, 500.0f},
		{"quarter way down", 1.0f, 0.0f, 1.0f, 1.0f, 2.0f, 3.5f, 800.0f, 0.25f, 800.0f},
		{"still in the delay", 1.0f, 1.0f, 0.0f, 5.0f, 0.0f, 0.5f, 800.0f, 0.0f, 500.0f},
		{"profile over", 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 3.5f, 800.0f, 0.0f, 500.0f},
		{"homing faster", 1.0f, 0.0f, 0.0f, 5.0f, 0.0f, 0.5f, 2000.0f, 1.0f, 2000.0f},
	};
	for (const Row& row : rows)
	{
		CGrenadeHomer* homer = Homer(Vector(0, 0, 200), Vector(500, 0, 0), nullptr, row.homingSpeed);
		// The target is handed over after a launch without one, and the velocity is set again, so
		// each row starts from exactly the same flight.
		homer->m_hTarget = target;
		homer->SetAbsVelocity(Vector(500, 0, 0));
		homer->SetHoming(row.strength, row.delay, row.rampUp, row.duration, row.rampDown);
		// Backdating the launch puts the grenade at the wanted point of the profile without
		// running the clock, so it has not moved when AimThink is called.
		homer->m_flHomingLaunchTime = Now() - row.elapsed;
		homer->AimThink();

		const Vector toEyes = target->EyePosition() - homer->GetAbsOrigin();
		// The turn is a linear mix of two unit vectors, not a share of the angle. With the eyes at
		// a right angle to the flight, 0.5 gives 45 degrees but 0.25 gives about 18.
		Vector blended = Vector(1, 0, 0) * (1.0f - row.turned);
		Vector eyes = toEyes;
		NormalizeVector(eyes);
		blended += eyes * row.turned;
		EXPECT_NEAR(AngleBetween(homer->GetAbsVelocity(), blended), 0.0f, 0.05f) << row.what;
		EXPECT_NEAR(homer->GetAbsVelocity().Length(), row.speed, 0.5f) << row.what;
		UTIL_Remove(homer);
	}
}

TEST_F(LauncherGrenadeTest, AHomerSteersAroundAWallAheadOnlyWhileFarFromItsTarget)
{
	// The wall's face is at x = 1000; the grenade is 40 units short of it, flying at it.
	struct Row
	{
		// The first target is about 603 units from the grenade, the second 150, so the rows fall
		// on either side of the distance at which steering stops.
		Vector target;
		bool steered;
	} rows[] = {{Vector(900, 600, 100), true}, {Vector(960, 150, 100), false}};
	for (const Row& row : rows)
	{
		CBaseEntity* target = Make("test_launcher_box", row.target);
		CGrenadeHomer* homer = Homer(Vector(960, 0, 100), Vector(500, 0, 0), target, 500.0f);
		// Position and velocity are set again after the launch, so AimThink starts from exactly
		// these values.
		homer->SetAbsOrigin(Vector(960, 0, 100));
		homer->SetAbsVelocity(Vector(500, 0, 0));
		homer->AimThink();
		Vector straight = target->EyePosition() - homer->GetAbsOrigin();
		NormalizeVector(straight);
		const Vector flight = homer->GetAbsVelocity();
		if (row.steered)
		{
			EXPECT_GT(AngleBetween(flight, straight), 10.0f);
			// Both sides are the x part of a unit vector. The straight line already leads slightly
			// back from the wall, at about -0.1, and steering must lead back further.
			EXPECT_LT(flight.x / flight.Length(), straight.x) << "turned away from the wall";
		}
		else
			EXPECT_NEAR(AngleBetween(flight, straight), 0.0f, 0.05f) << "no room to steer so close";
		UTIL_Remove(homer);
	}
}

TEST_F(LauncherGrenadeTest, TheTrailOfTypeTwoStartsWithHomingAndLivesByItsStrength)
{
	CBaseEntity* target = Make("test_launcher_box", Vector(2000, 0, 200));
	CGrenadeHomer* homer = Homer(Vector(0, 0, 200), Vector(500, 0, 0), target, 500.0f);
	// One second of delay, then full hold at 0.8. The first AimThink runs at 0 seconds, inside the
	// delay, and the second at 1.5, inside the hold.
	homer->SetHoming(0.8f, 1.0f, 0.0f, 5.0f, 0.0f);
	homer->m_nRocketTrailType = 2;
	homer->m_flHomingLaunchTime = Now();
	homer->AimThink();
	EXPECT_EQ(homer->m_hRocketTrail[0].Get(), nullptr) << "no homing yet, no trail";
	homer->m_flHomingLaunchTime = Now() - 1.5f;
	homer->AimThink();
	auto* trail = dynamic_cast<RocketTrail*>(homer->m_hRocketTrail[0].Get());
	ASSERT_NE(trail, nullptr);
	// A tenth of the homing strength of 0.8.
	EXPECT_FLOAT_EQ(trail->m_ParticleLifetime, 0.08f);
	// The raw pointer is of no use once the grenade has gone; the handle shows whether the trail
	// went with it.
	EHANDLE trailHandle = trail;
	homer->Detonate();
	RunTicks(1);
	EXPECT_EQ(trailHandle.Get(), nullptr);
}

TEST_F(LauncherGrenadeTest, TheDangerSoundLastsTheExpectedFlightAndAtLeastHalfASecond)
{
	struct Row
	{
		float speed;
		// Distance over speed, with a floor: 1000 / 100 is 10 seconds, while 1000 / 10000 is 0.1
		// and rises to 0.5. A grenade at rest has no flight time and gets the floor as well.
		float duration;
	} rows[] = {{0.0f, 0.5f}, {100.0f, 10.0f}, {10000.0f, 0.5f}};
	float x = 0.0f;
	for (const Row& row : rows)
	{
		// 1000 units from the grenade; each row's sound at its own point.
		const Vector at(x += 100.0f, 1000.0f, 32.0f);
		CBaseEntity* target = Make("test_launcher_box", at);
		// This first launch has no target. The grenade is then moved to exactly 1000 units from
		// the target and launched again, and that second launch makes the sound being measured.
		CGrenadeHomer* homer = Homer(Vector(0, 0, 32), Vector(row.speed, 0, 0), nullptr, 0.0f);
		homer->SetAbsOrigin(at - Vector(0, 1000, 0));
		homer->Launch(player, target, Vector(row.speed, 0, 0), 0.0f, 0.0f, 0);
		const CSound* found = nullptr;
		for (int i = CSoundEnt::ActiveList(); i != SOUNDLIST_EMPTY; i = CSoundEnt::SoundPointerForIndex(i)->NextSound())
		{
			const CSound* sound = CSoundEnt::SoundPointerForIndex(i);
			// The exact origin tells this row's sound from those of earlier rows, one of which
			// lasts ten seconds and is still in the list.
			if (sound->SoundType() == SOUND_DANGER && sound->GetSoundOrigin() == at)
				found = sound;
		}
		ASSERT_NE(found, nullptr) << row.speed;
		EXPECT_EQ(found->Volume(), 300);
		EXPECT_NEAR(found->m_flExpireTime - Now(), row.duration, 0.01f) << row.speed;
		UTIL_Remove(homer);
	}
}

TEST_F(LauncherGrenadeTest, BlastsHurtOnlyWithDamageValuesAndHomersSpareEachOther)
{
	struct Row
	{
		float damage, radius;
		bool hurts;
	} rows[] = {{0.0f, 0.0f, false}, {50.0f, 300.0f, true}};
	// A new homer takes its damage from this value, so the harmless row has to set zero
	// explicitly.
	ConVarValue skillDamage("sk_dmg_homer_grenade", "33");
	for (const Row& row : rows)
	{
		auto* box = Make("test_launcher_box", Vector(100, 0, 100));
		CGrenadeHomer* homer = Homer(Vector(0, 0, 100), Vector(0, 0, 0), nullptr, 0.0f);
		// 60 units away, well inside the blast radius of 300 in the second row.
		CGrenadeHomer* neighbour = Homer(Vector(0, 60, 100), Vector(0, 0, 0), nullptr, 0.0f);
		EXPECT_EQ(homer->m_flDamage, 33.0f) << "the skill value";
		homer->SetDamage(row.damage);
		homer->SetDamageRadius(row.radius);
		EHANDLE neighbourHandle = neighbour;
		// Clears the record so the counts of one below cover this row alone.
		ClearSounds();
		homer->Detonate();
		RunTicks(1);
		EXPECT_EQ(box->damage > 0.0f, row.hurts) << row.damage;
		EXPECT_EQ(Played("GrenadeHomer.StopSounds"), 1);
		EXPECT_NE(neighbourHandle.Get(), nullptr) << "one homer never sets off another";

		CGrenadePathfollower* follower = Follower(Vector(0, 0, 100));
		follower->SetDamage(row.damage);
		follower->SetDamageRadius(row.radius);
		// Without this reset the homer's damage would still be in the sum and hide a follower that
		// does none.
		box->damage = 0.0f;
		follower->Detonate();
		RunTicks(1);
		EXPECT_EQ(box->damage > 0.0f, row.hurts) << row.damage;
		EXPECT_EQ(Played("GrenadePathfollower.StopSounds"), 1);
	}
}

TEST_F(LauncherGrenadeTest, ATouchLookingIntoTheSkyRemovesEitherGrenadeWithoutABlast)
{
	// The second pass is the control: the same flight with an ordinary box ahead, where the touch
	// must set off a blast.
	for (bool sky : {true, false})
	{
		CBaseEntity* ahead = sky ? Make<CBaseEntity>("test_launcher_sky", Vector(500, 0, 200))
								 : Make<CBaseEntity>("test_launcher_box", Vector(500, 0, 200));
		// Placed far above the flight line. The touch functions are called directly with it, so
		// the outcome rests on what lies ahead and not on what was touched.
		CBaseEntity* touched = Make("test_launcher_box", Vector(0, 0, 500));
		RunTicks(1); // traces find the boxes from the next tick on
		ClearSounds();

		CGrenadeHomer* homer = Homer(Vector(300, 0, 200), Vector(800, 0, 0), nullptr, 0.0f);
		homer->m_nRocketTrailType = 1;
		homer->CreateRocketTrail();
		// Handles are taken before the touch, because both grenades and trails should be gone a
		// tick later.
		EHANDLE homerTrail = homer->m_hRocketTrail[0];
		ASSERT_NE(homerTrail.Get(), nullptr);
		EHANDLE homerHandle = homer;
		homer->GrenadeHomerTouch(touched);

		CBaseEntity* corner = Corner("sky_corner", nullptr, Vector(2000, 0, 200));
		CGrenadePathfollower* follower = Follower(Vector(300, 0, 200));
		follower->Launch(800.0f, "sky_corner");
		EHANDLE followerTrail = follower->m_hRocketTrail;
		ASSERT_NE(followerTrail.Get(), nullptr);
		EHANDLE followerHandle = follower;
		follower->GrenadeTouch(touched);
		RunTicks(1);

		// Sky or not, grenades and trails disappear; the two passes differ in the sound counts
		// that follow, which stand for the blast.
		for (const EHANDLE& gone : {homerHandle, homerTrail, followerHandle, followerTrail})
			EXPECT_EQ(gone.Get(), nullptr) << sky;
		EXPECT_EQ(Played("GrenadeHomer.StopSounds"), sky ? 0 : 1);
		EXPECT_EQ(Played("GrenadePathfollower.StopSounds"), sky ? 0 : 1);
		// Otherwise the sky brush would still be ahead in the control pass, and a second corner
		// would share the name.
		UTIL_Remove(ahead);
		UTIL_Remove(corner);
		RunTicks(1);
	}
}

TEST_F(LauncherGrenadeTest, AHomerIgnoresTouchesOfWhatIsNotSolidAndOfOtherHomers)
{
	CGrenadeHomer* homer = Homer(Vector(300, 0, 200), Vector(0, 0, 0), nullptr, 0.0f);
	CGrenadeHomer* other = Homer(Vector(300, 100, 200), Vector(0, 0, 0), nullptr, 0.0f);
	CBaseEntity* ghost = Make("test_launcher_box", Vector(0, 0, 500));
	ghost->AddSolidFlags(0x4);
	CBaseEntity* open = Make("test_launcher_box", Vector(0, 100, 500));
	// The ghost keeps its box and gains a flag, while this one has its solid type set to 0; the
	// homer has to ignore both kinds.
	open->SetSolid(0);
	EHANDLE handle = homer;
	for (CBaseEntity* touched : {static_cast<CBaseEntity*>(other), ghost, open})
		homer->GrenadeHomerTouch(touched);
	RunTicks(1);
	// One check serves all three touches, since a blast from any of them would have removed the
	// homer by now.
	EXPECT_NE(handle.Get(), nullptr);
}

TEST_F(LauncherGrenadeTest, APathFollowerDoublesItsSpeedTowardItsCornerAndSwitchesUnderThreeHundred)
{
	Corner("first", "second", Vector(-1500, 0, 400));
	CBaseEntity* second = Corner("second", nullptr, Vector(-1500, 1500, 400));
	CGrenadePathfollower* grenade = Follower(Vector(0, 0, 400));
	EXPECT_TRUE(grenade->IsEffectActive(EFFECTF_NODRAW)) << "hidden until launched";
	grenade->Launch(400.0f, "first");
	EXPECT_FALSE(grenade->IsEffectActive(EFFECTF_NODRAW));
	RunSeconds(0.15f);
	// Launched at 400, it is expected at twice that once it has begun to think.
	EXPECT_NEAR(grenade->GetAbsVelocity().Length(), 800.0f, 1.0f);

	struct Row
	{
		// The limit is strict: at exactly 300 units the grenade keeps its corner, at 299 it takes
		// the next.
		float distance;
		bool switched;
	} rows[] = {{300.0f, false}, {299.0f, true}};
	for (const Row& row : rows)
	{
		// Set back to the first corner in every row, so the result does not depend on the row
		// before.
		grenade->m_pPathTarget = gEntList.FindEntityByName(nullptr, "first");
		grenade->SetAbsOrigin(Vector(-1500.0f + row.distance, 0, 400));
		grenade->AimThink();
		EXPECT_EQ(grenade->m_pPathTarget.Get() == second, row.switched) << row.distance;
	}
	// Past the last corner the chain ends and it falls.
	grenade->SetAbsOrigin(Vector(-1500, 1400, 400));
	// The last row left the second corner as target. It is now 100 units away and has no
	// successor, so the target becomes null and gravity takes over.
	grenade->AimThink();
	EXPECT_EQ(grenade->m_pPathTarget.Get(), nullptr);
	EXPECT_EQ(grenade->GetGravity(), 1.0f);
}

TEST_F(LauncherGrenadeTest, APathFollowerWhoseCornerIsRemovedInFlightFalls)
{
	CBaseEntity* corner = Corner("doomed", nullptr, Vector(-2500, 0, 400));
	CGrenadePathfollower* grenade = Follower(Vector(0, 0, 400));
	grenade->Launch(400.0f, "doomed");
	EHANDLE handle = grenade;
	RunSeconds(0.15f);
	UTIL_Remove(corner);
	RunSeconds(0.3f);
	// The grenade itself must have survived the loss of its corner before its members can be read.
	ASSERT_NE(handle.Get(), nullptr);
	EXPECT_EQ(grenade->m_pPathTarget.Get(), nullptr);
	EXPECT_EQ(grenade->GetGravity(), 1.0f);
	EXPECT_LT(grenade->GetAbsVelocity().z, 0.0f) << "falling";
}

TEST_F(LauncherGrenadeTest, APathFollowerWithoutItsFirstCornerWarnsAndStaysInert)
{
	CGrenadePathfollower* grenade = Follower(Vector(0, 0, 400));
	// Has to exist before Launch so that the warning lands in it.
	qv::LogCapture log;
	grenade->Launch(400.0f, "nowhere");
	// The message is matched in two parts, leaving open what stands between the parentheses.
	EXPECT_NE(log.Text().find("ERROR: Grenade_Pathfollower ("), std::string::npos);
	EXPECT_NE(log.Text().find(") with no pathcorner!"), std::string::npos);
	EXPECT_TRUE(grenade->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_EQ(grenade->GetMoveType(), MOVETYPE_NONE);
	EXPECT_EQ(grenade->m_hRocketTrail.Get(), nullptr);
	RunSeconds(0.3f);
	// Not moved after 0.3 seconds: the failed launch started no flight.
	EXPECT_EQ(grenade->GetAbsOrigin(), Vector(0, 0, 400));
}

TEST_F(LauncherGrenadeTest, BothGrenadesKeepTheirOwnCopyOfTheFlySoundNameAndFlyWithoutNameOrModel)
{
	std::string name = kFlySound;
	CGrenadeHomer* homer =
		CGrenadeHomer::Create("models/weapons/w_missile.mdl", name.c_str(), Vector(0, 0, 200), QAngle(), nullptr);
	ASSERT_NE(homer, nullptr);
	made.push_back(homer);
	CGrenadePathfollower* follower = Follower(Vector(0, 0, 300), name.c_str());
	// Overwrites the characters in place at the same length, so a grenade that had kept the
	// caller's pointer would now read a row of x.
	name.assign(name.size(), 'x');
	EXPECT_STREQ(STRING(homer->m_sFlySound), kFlySound);
	EXPECT_STREQ(STRING(follower->m_sFlySound), kFlySound);
	EXPECT_EQ(homer->GetOwnerEntity(), UTIL_EntityByIndex(0)) << "no edict: the world";

	// Without a model or a fly sound both still fly, silently and unseen.
	CGrenadeHomer* bare = CGrenadeHomer::Create(nullptr, nullptr, Vector(0, 0, 200), QAngle(), nullptr);
	ASSERT_NE(bare, nullptr);
	made.push_back(bare);
	// Spawned by hand because this grenade bypasses the Homer helper.
	DispatchSpawn(bare);
	bare->Launch(player, nullptr, Vector(300, 0, 0), 300.0f, 0.0f, 0);
	CGrenadePathfollower* plain = Follower(Vector(0, 0, 300), nullptr);
	Corner("plain_corner", nullptr, Vector(1500, 0, 300));
	plain->Launch(300.0f, "plain_corner");
	RunSeconds(0.3f);
	EXPECT_EQ(bare->m_sFlySound, STRING_NONE);
	EXPECT_EQ(bare->GetModelName(), STRING_NONE);
	// At 300 units a second, 0.3 seconds covers about 90 units; 50 leaves room for tick rounding
	// and a late start.
	EXPECT_GT(bare->GetAbsOrigin().x, 50.0f);
	EXPECT_GT(plain->GetAbsOrigin().x, 50.0f);
}
TEST_F(LauncherGrenadeTest, FlyingGrenadesKeepTheirCornerTargetAndFlySoundAcrossASavedGame)
{
	Corner("far", nullptr, Vector(-2500, 0, 400));
	CGrenadePathfollower* follower = Follower(Vector(0, 0, 400));
	// Loading replaces the entities, so the names are the way to find them again afterwards.
	follower->SetName(AllocPooledString("flying_follower"));
	follower->Launch(400.0f, "far");
	CBaseEntity* target = Make("test_launcher_box", Vector(0, 600, 400));
	target->SetName(AllocPooledString("homed_on"));
	CGrenadeHomer* homer = Homer(Vector(0, 200, 400), Vector(0, 300, 0), target, 300.0f);
	homer->SetName(AllocPooledString("flying_homer"));
	// Both grenades are saved in mid-flight, after their thinks have run.
	RunSeconds(0.15f);

	HostSaveFile save;
	ASSERT_TRUE(ClientsTestHost().CaptureSave(save)) << ClientsTestHost().LastError();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().LoadGameFrom(WriteHostSaveFile(save), "launcher")) << ClientsTestHost().LastError();
	}
	made.clear(); // the level's entities are the save's now
	player = Connect(1); // the client's arrival ends the restore
	ASSERT_NE(player, nullptr);
	auto* back = dynamic_cast<CGrenadePathfollower*>(gEntList.FindEntityByName(nullptr, "flying_follower"));
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(back->m_pPathTarget.Get(), gEntList.FindEntityByName(nullptr, "far"));
	// Needed beside the comparison above, which would also hold if both sides were null.
	EXPECT_NE(back->m_pPathTarget.Get(), nullptr);
	EXPECT_STREQ(STRING(back->m_sFlySound), kFlySound);
	EXPECT_NE(back->GetThink(), nullptr) << "still flying";
	auto* homerBack = dynamic_cast<CGrenadeHomer*>(gEntList.FindEntityByName(nullptr, "flying_homer"));
	ASSERT_NE(homerBack, nullptr);
	EXPECT_EQ(homerBack->m_hTarget.Get(), gEntList.FindEntityByName(nullptr, "homed_on"));
	EXPECT_STREQ(STRING(homerBack->m_sFlySound), kFlySound);
	EXPECT_FLOAT_EQ(homerBack->m_flHomingSpeed, 300.0f);
	// The list that TearDown walks was emptied after the load, so the restored entities are
	// removed here by name.
	for (const char* name : {"flying_follower", "flying_homer", "far", "homed_on"})
		if (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, name))
			UTIL_Remove(entity);
}
} // namespace
