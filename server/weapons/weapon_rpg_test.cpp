// The rocket launcher, its laser dot and its rocket: where a rocket steers,
// how hard it turns, when it is shot down, and the launcher held by a player
// the host drives and by an NPC.
#include <gtest/gtest.h>

#include <cmath>

#include "brodel1/math/mathlib.h"
#include "server/ai/ai_default_ids.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/weapons/hand_weapons_test_util.h"
#include "server/weapons/weapon_rpg.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// A box that takes damage, for the laser to rest on.
class CTestCrate : public CBaseEntity
{
public:
	QV_CLASS(CTestCrate, CBaseEntity);
	void Spawn() override
	{
		SetSolid(SHAPE_BBOX);
		UTIL_SetSize(this, Vector(-32, -32, 0), Vector(32, 32, 64));
		// Being damageable is what lets the laser take the crate as its target; the large health
		// keeps it standing.
		m_takedamage = DAMAGEABLE_YES;
		SetHealth(100000);
	}
};
QV_ENTITY_FACTORY(test_rocket_crate, CTestCrate);

// Tests missiles and dots without a launcher: Launch and Dot make them directly and note them in
// made for removal. The NPC shooter at the origin is the usual owner, and the player serves as the
// stranger whose dots must be ignored.
class RocketTest : public HandWeaponTest
{
protected:
	void SetUp() override
	{
		HandWeaponTest::SetUp();
		rockets = GetAmmoDef()->Index("RPG_Round");
		shooter = SpawnNPC(Vector(0, 0, 0));
	}
	void TearDown() override
	{
		// The handles read as null for missiles that blew up during the test, so those are
		// skipped.
		for (CBaseEntity* entity : made)
			if (entity)
				UTIL_Remove(entity);
		// Lets the removals finish before the base fixture takes the world down.
		RunTicks(1);
		HandWeaponTest::TearDown();
	}
	CMissile* Launch(const Vector& origin, float yaw, CBaseEntity* owner)
	{
		CMissile* missile = CMissile::Create(origin, QAngle(0, yaw, 0), owner ? owner->edict() : nullptr);
		EXPECT_NE(missile, nullptr);
		made.push_back(missile);
		return missile;
	}
	CLaserDot* Dot(const Vector& origin, CBaseEntity* owner, bool on = true)
	{
		auto* dot = static_cast<CLaserDot*>(CreateLaserDot(origin, owner, true));
		EXPECT_NE(dot, nullptr);
		// Sets the state explicitly both ways, so a test does not lean on how a new dot starts.
		EnableLaserDot(dot, on);
		made.push_back(dot);
		return dot;
	}
	static float Degrees(float radians) { return radians * 180.0f / 3.14159265f; }
	static float YawOf(const Vector& velocity) { return Degrees(std::atan2(velocity.y, velocity.x)); }

	int rockets = -1;
	CWeaponTestNPC* shooter = nullptr;
	std::vector<EHANDLE> made;
};

TEST_F(RocketTest, AMissileFallsThenFliesAtFullSpeedAndTurnsOnlyOnceItsOwnersDotIsOn)
{
	CMissile* missile = Launch(Vector(0, 0, 200), 0.0f, shooter);
	EXPECT_EQ(missile->GetMoveType(), MOVETYPE_FLYGRAVITY);
	// Read before any tick runs, since gravity would already have changed the vertical part.
	EXPECT_NEAR(missile->GetAbsVelocity().x, 300.0f, 0.01f);
	EXPECT_NEAR(missile->GetAbsVelocity().z, 128.0f, 0.01f);
	// Far to the left of a missile flying along x, so steering shows up as a positive y velocity.
	// It starts switched off.
	CLaserDot* dot = Dot(Vector(400, 2000, 200), shooter, false);
	Dot(Vector(400, -2000, 200), player); // another owner's dot never steers
	// Past the 0.3 second fall, so the missile has ignited and is seeking.
	RunSeconds(0.4f);
	EXPECT_EQ(missile->GetMoveType(), MOVETYPE_FLY);
	EXPECT_NEAR(missile->GetAbsVelocity().Length(), 1500.0f, 0.5f);
	EXPECT_NEAR(missile->GetAbsVelocity().y, 0.0f, 0.01f) << "straight on without a dot of its own";

	EnableLaserDot(dot, true);
	RunTicks(1);
	EXPECT_GT(missile->GetAbsVelocity().y, 1.0f) << "toward the dot from the next tick";
	EXPECT_NEAR(missile->GetAbsVelocity().Length(), 1500.0f, 0.5f) << "steering never changes the speed";
}

TEST_F(RocketTest, TheCloserOfTwoDotsOfTheSameOwnerSteers)
{
	// No tick runs here, so distances are from the launch point: about 424 to the near dot, 949 to
	// the shooter's other one and 300 to the player's. The player's is the closest of all and must
	// still lose.
	CMissile* missile = Launch(Vector(0, 0, 200), 0.0f, shooter);
	CLaserDot* near = Dot(Vector(300, 300, 200), shooter);
	Dot(Vector(300, -900, 200), shooter);
	Dot(Vector(300, 10, 200), player);
	EXPECT_EQ(missile->FindGuidingDot(), near);
	EnableLaserDot(near, false);
	EXPECT_NE(missile->FindGuidingDot(), near);
	EXPECT_NE(missile->FindGuidingDot(), nullptr);
}

TEST_F(RocketTest, TheSeekPointRidesTheLaserLineUntilTheMissileIsPastTheDot)
{
	// The shooter's centre is its world-space centre; the dot sits on a wall
	// facing the shooter, so its seek point is 10 units into the wall.
	const Vector shooterCentre = shooter->WorldSpaceCenter();
	const Vector wall = shooterCentre + Vector(2000, 0, 0);
	CLaserDot* dot = Dot(wall, shooter);
	dot->SetLaserPosition(wall, Vector(-1, 0, 0));
	const Vector seek = wall + Vector(10, 0, 0);
	struct Row
	{
		Vector offset; // from the shooter's centre
		Vector expected;
	} rows[] = {
		// Near the shooter, off the line: 256 ahead of its projection on the line.
		{Vector(500, 100, 0), shooterCentre + Vector(756, 0, 0)},
		// Within 512 of the dot: still on the line.
		{Vector(1700, 50, 0), shooterCentre + Vector(1956, 0, 0)},
		// Beyond the dot and more than 512 from it: straight at the seek point.
		{Vector(2000, 900, 0), seek},
		{Vector(2600, 0, 0), seek},
	};
	// The seek point is 2010 from the shooter. Row one is about 510 out, so it rides the line: 500
	// + 256 = 756. Row two is 314 from the seek point and gets 1700 + 256 = 1956. Rows three and
	// four are 2193 and 2600 out, and 900 and 590 from the seek point, so both conditions fail and
	// they aim straight at it.
	for (const Row& row : rows)
	{
		// A fresh missile for each row, queried before it moves, so its position is exactly the
		// offset.
		CMissile* missile = Launch(shooterCentre + row.offset, 0.0f, shooter);
		Vector point;
		float rate = 0.0f;
		missile->ComputeSeekPoint(dot, point, rate);
		EXPECT_FLOAT_EQ(rate, 0.125f);
		EXPECT_NEAR((point - row.expected).Length(), 0.0f, 0.05f) << row.offset.x << " " << row.offset.y;
	}
	// A damageable target under the dot: the seek point, wherever the missile is.
	dot->SetTargetEntity(shooter);
	// Same place as the first row, where the answer was 756 along the line; a target on the dot
	// overrides that. Any entity would do as the target, since it is just tested for null.
	CMissile* missile = Launch(shooterCentre + Vector(500, 100, 0), 0.0f, shooter);
	Vector point;
	float rate = 0.0f;
	missile->ComputeSeekPoint(dot, point, rate);
	EXPECT_NEAR((point - seek).Length(), 0.0f, 0.05f);
}

TEST_F(RocketTest, AMissileAtRightAnglesToItsTargetTurnsAboutEightDegreesAThink)
{
	CMissile* missile = Launch(Vector(0, 0, 200), 0.0f, shooter);
	RunSeconds(0.4f);
	const Vector at = missile->GetAbsOrigin();
	// A dot with a target: the missile aims at the seek point, straight to its left.
	CLaserDot* dot = Dot(at + Vector(0, 3000, 0), shooter);
	// Without a target the missile would ride the line from the shooter, and the aim would not be
	// at right angles.
	dot->SetTargetEntity(shooter);
	missile->SetAbsVelocity(Vector(1500, 0, 0));
	// Called directly, so exactly one steering step is measured: 0.875 forward and 0.125 sideways,
	// or about 8.13 degrees.
	missile->SeekThink();
	EXPECT_NEAR(YawOf(missile->GetAbsVelocity()), Degrees(std::atan(1.0f / 7.0f)), 0.05f);
	EXPECT_NEAR(missile->GetAbsVelocity().Length(), 1500.0f, 0.01f);
}

TEST_F(RocketTest, OnlyDefenceDamageShootsAMissileDownOnceItReachesTheThreshold)
{
	struct Row
	{
		// Health starts at 100 and the dive begins at 80. Hits of 20, of 19 then 1, and of 25 get
		// there; 19 alone stops at 81. The last two rows have damage types that are refused
		// whatever their size.
		int type;
		float first;
		float second; // 0: no second hit
		bool diving;
	} rows[] = {
		{static_cast<int>(0x80000000u), 20.0f, 0.0f, true},
		{static_cast<int>(0x80000000u), 19.0f, 0.0f, false},
		{static_cast<int>(0x80000000u), 19.0f, 1.0f, true},
		{0x02000000, 25.0f, 0.0f, true},
		{0x2, 500.0f, 0.0f, false}, // bullets never hurt it
		{0x40, 500.0f, 0.0f, false}, // nor blasts
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.first);
		CMissile* missile = Launch(Vector(0, 0, 200), 0.0f, shooter);
		RunSeconds(0.4f);
		missile->TakeDamage(CTakeDamageInfo(player, player, row.first, row.type));
		if (row.second > 0.0f)
			missile->TakeDamage(CTakeDamageInfo(player, player, row.second, row.type));
		// The dive deadline is 0 until ShotDown sets it, so it doubles as the sign that the
		// missile was shot down.
		const bool diving = missile->m_flAugerTime > 0.0f;
		EXPECT_EQ(diving, row.diving);
		if (diving)
		{
			EXPECT_NEAR(missile->m_flAugerTime - Now(), 1.5f, 0.02f);
		}
		else if (row.type == 0x2)
		{
			EXPECT_EQ(missile->m_iHealth, 100);
		}
	}
}

// Puts a real launcher in the player's hands with five rounds in reserve and drives it through
// held buttons, so the tests see the launcher, dot and rocket working together.
class RocketLauncherTest : public HandWeaponTest
{
protected:
	void SetUp() override
	{
		HandWeaponTest::SetUp();
		launcher = dynamic_cast<CWeaponRPG*>(GiveActive("weapon_rpg"));
		ASSERT_NE(launcher, nullptr);
		player->SetAmmoCount(5, GetAmmoDef()->Index("RPG_Round"));
		RunPastTheStart();
	}
	// Null when no rocket is in flight, since the launcher's handle is cleared or its missile is
	// gone.
	CMissile* Flying() const { return dynamic_cast<CMissile*>(launcher->m_hMissile.Get()); }
	void Fire()
	{
		// The button is released for a tick at the end, so two calls in a row are two separate
		// presses.
		Hold(BUTTON_ATTACK);
		RunTicks(2);
		Hold(0);
		RunTicks(1);
	}

	CWeaponRPG* launcher = nullptr;
};

TEST_F(RocketLauncherTest, OneRocketAtATimeAndTheLauncherIsFreeOnceItExplodes)
{
	EyeAt(Vector(0, 0, 100), QAngle(0, 180, 0)); // away from the wall: open space
	RunTicks(2);
	ASSERT_NE(launcher->LaserDot(), nullptr) << "a raised launcher guides";
	EXPECT_TRUE(launcher->LaserDot()->IsOn());
	Fire();
	CMissile* first = Flying();
	ASSERT_NE(first, nullptr);
	EXPECT_GT(first->m_flGracePeriodEndsAt, 0.0f) << "nothing within 128 units in front";
	EXPECT_EQ(player->GetAmmoCount(GetAmmoDef()->Index("RPG_Round")), 4);
	// The launcher refuses to be put away while its rocket is in flight.
	EXPECT_FALSE(launcher->Holster());
	Fire();
	EXPECT_EQ(Flying(), first) << "no second rocket while the first flies";
	EXPECT_EQ(player->GetAmmoCount(GetAmmoDef()->Index("RPG_Round")), 4);

	// Explode reports to the launcher within the call, so the handle is checked with no tick in
	// between.
	first->Explode();
	EXPECT_EQ(launcher->m_hMissile.Get(), nullptr);
	RunSeconds(1.2f);
	Fire();
	EXPECT_NE(Flying(), nullptr);
	EXPECT_EQ(player->GetAmmoCount(GetAmmoDef()->Index("RPG_Round")), 3);
}

TEST_F(RocketLauncherTest, AWallCloseInFrontGivesNoGracePeriod)
{
	EyeAt(Vector(920, 0, 100), QAngle(0, 0, 0)); // the wall is 80 units ahead
	RunTicks(2);
	Fire();
	CMissile* missile = Flying();
	ASSERT_NE(missile, nullptr);
	// Still the 0 that Spawn left: 80 units is inside the 128 the launcher wants clear, so the
	// rocket is solid from the start and can hit the wall.
	EXPECT_EQ(missile->m_flGracePeriodEndsAt, 0.0f);
	RunSeconds(0.5f);
	EXPECT_EQ(launcher->m_hMissile.Get(), nullptr) << "blown up on the wall";
}

TEST_F(RocketLauncherTest, TheDotRestsWhereTheLaserHitsAndTakesADamageableEntityAsItsTarget)
{
	EyeAt(Vector(0, 0, 100), QAngle(0, 0, 0));
	RunTicks(2);
	CLaserDot* dot = launcher->LaserDot();
	ASSERT_NE(dot, nullptr);
	EXPECT_NEAR(dot->GetAbsOrigin().x, 1000.0f, 1.0f) << "on the wall";
	EXPECT_EQ(dot->GetTargetEntity(), nullptr);

	// The crate spans z 60 to 124 and y -32 to 32, so the level beam at height 100 meets its face
	// at x = 468, well before the wall.
	CBaseEntity* crate = CBaseEntity::Create("test_rocket_crate", Vector(500, 0, 60), QAngle());
	RunTicks(2);
	EXPECT_EQ(dot->GetTargetEntity(), crate);
	UTIL_Remove(crate);
	RunTicks(2);
}

TEST_F(RocketLauncherTest, AFarDotIsDrawnLargerAndANearOneAtTheLowerLimit)
{
	struct Row
	{
		float distance;
		float low, high;
	} rows[] = {{1024.0f, 0.375f, 0.625f}, {32.0f, 0.1f, 0.1f}};
	for (const Row& row : rows)
	{
		auto* dot = static_cast<CLaserDot*>(CreateLaserDot(Vector(row.distance, 0, 0), player, true));
		// With the player at the origin and the dot on the x axis, the row's distance is the gap
		// between them.
		player->SetAbsOrigin(Vector(0, 0, 0));
		dot->LaserThink();
		EXPECT_GE(dot->GetScale(), row.low - 1e-4f) << row.distance;
		EXPECT_LE(dot->GetScale(), row.high + 1e-4f) << row.distance;
		UTIL_Remove(dot);
	}
}

TEST_F(RocketLauncherTest, ARemovedDotComesBackOnTheNextFrameWhileRaised)
{
	EyeAt(Vector(0, 0, 100), QAngle(0, 180, 0));
	RunTicks(2);
	ASSERT_NE(launcher->LaserDot(), nullptr);
	// The launcher keeps the dot by handle, so the removal leaves it with null rather than a stale
	// pointer.
	UTIL_Remove(launcher->LaserDot());
	RunTicks(3);
	EXPECT_NE(launcher->LaserDot(), nullptr);
}

TEST_F(RocketLauncherTest, AnNPCFiresOnItsEventOnlyWithoutARocketInFlightAndNotTooClose)
{
	CWeaponTestNPC* npc = SpawnNPC(Vector(-600, 300, 0));
	auto* held = static_cast<CWeaponRPG*>(CBaseEntity::Create("weapon_rpg", Vector(-600, 300, 0), QAngle()));
	npc->Weapon_Equip(held);
	ASSERT_EQ(npc->GetActiveWeapon(), held);
	npc->AddEntityRelationship(player, D_HT, 0);
	npc->SetEnemy(player);

	// The NPC is 300 units from the player here and 800 in the next step. The distance arguments,
	// 5000 and 10, say the opposite, which proves that the real gap to the enemy decides.
	player->SetAbsOrigin(Vector(-300, 300, 0));
	EXPECT_EQ(held->WeaponRangeAttack1Condition(1.0f, 5000.0f), COND_TOO_CLOSE_TO_ATTACK);
	player->SetAbsOrigin(Vector(200, 300, 0));
	EXPECT_NE(held->WeaponRangeAttack1Condition(1.0f, 10.0f), COND_TOO_CLOSE_TO_ATTACK);

	NPCEvent(npc, 3002);
	auto* missile = dynamic_cast<CMissile*>(held->m_hMissile.Get());
	ASSERT_NE(missile, nullptr);
	EXPECT_EQ(missile->GetOwnerEntity(), npc);
	EXPECT_NEAR(missile->m_flGracePeriodEndsAt - Now(), 0.5f, 0.02f);
	// The player is far enough away by now, so it is the rocket in flight that holds back the
	// attack.
	EXPECT_EQ(held->WeaponRangeAttack1Condition(1.0f, 5000.0f), COND_NONE);
	NPCEvent(npc, 3002);
	EXPECT_EQ(held->m_hMissile.Get(), missile) << "one rocket at a time";

	// Steered by the NPC's own laser.
	held->UpdateNPCLaserPosition(Vector(200, 900, 40));
	ASSERT_NE(held->LaserDot(), nullptr);
	// The match is by owner, so this also shows that the launcher gave its dot to the NPC and not
	// to itself.
	EXPECT_EQ(missile->FindGuidingDot(), held->LaserDot());
	missile->Explode();
	EXPECT_EQ(held->m_hMissile.Get(), nullptr);
}
} // namespace

namespace
{
TEST_F(RocketLauncherTest, ARocketWhoseLauncherIsGoneFliesOnAndExplodesWithoutIt)
{
	EyeAt(Vector(0, 0, 100), QAngle(0, 0, 0));
	RunTicks(2);
	Fire();
	// Held by handle because the rocket is removed inside the loop below, where a plain pointer
	// would dangle.
	EHANDLE rocket = Flying();
	ASSERT_NE(rocket.Get(), nullptr);
	player->Weapon_Drop(launcher, nullptr, nullptr);
	// The rocket's link to the launcher now reads as null, so NotifyLauncher has to pass over it
	// when the blast comes.
	UTIL_Remove(launcher);
	RunTicks(1);
	// The limit of 200 ticks keeps a rocket that fails to explode from hanging the test.
	for (int i = 0; i < 200 && rocket.Get(); ++i)
		RunTicks(1);
	EXPECT_EQ(rocket.Get(), nullptr) << "blown up on the wall, with nobody to tell";
}
} // namespace
