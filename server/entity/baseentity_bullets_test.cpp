// FireBullets from a test shooter through air, water and glass: multi-damage,
// pellets, tracers, splashes and bubbles, as the stand-ins record them.
#include <gtest/gtest.h>

#include <cmath>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "server/ai/ai_shot.h"
#include "shared/gameplay/ammodef.h"
#include "shared/entity/bulletinfo.h"
#include "server/entity/damage_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"

// Fires bullets from a damage target across a simulated level and checks what the host recorded.
// The fixture lines up a shooter, a target and one connected client, and prepares a firing record
// that each test alters before it shoots. Results are read from two places: the hits stored in the
// target's m_taken, and the text lines of effects, sounds and temporary entities. Both pile up
// from shot to shot, so a test that fires again either clears them or counts on from the earlier
// total. Water and glass are boxes added to the world.
extern ConVar r_visualizetraces;

namespace
{
// Registers the type the first time and afterwards just finds it, so each test's SetUp can call
// this without adding the name twice. Its push of 100 per bullet is what the summed force of the
// pellet test rests on.
int TestAmmo()
{
	CAmmoDef* ammo = GetAmmoDef();
	if (ammo->Index("test_bullets") < 0)
		ammo->AddAmmoTypeByValue("test_bullets", DMG_BULLET, 1, 0, 0, 100, 100.0f, 0);
	return ammo->Index("test_bullets");
}

// A damage target that is also a vehicle with a chosen first passenger.
class CRiddenTarget : public CDamageTarget
{
public:
	QV_CLASS(CRiddenTarget, CDamageTarget);
	// Hands out the address of a member, so the pointer is good only as long as the entity lives.
	IServerVehicle* GetServerVehicle() override { return &m_seat; }
	struct Seat : CBaseServerVehicle
	{
		// Ignores the seat asked for: each one reports the same rider, and null means an empty
		// car.
		CBasePlayer* GetPassenger(int) override { return rider; }
		CBasePlayer* rider = nullptr;
	} m_seat;
};
QV_ENTITY_FACTORY(test_ridden_target, CRiddenTarget);

class BulletTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// Lines left by earlier tests would spoil the exact counts below.
		ClearEffectLines();
		shooter = CreateDamageTarget("shooter", Vector(-300, 0, 0));
		target = CreateDamageTarget("target", Vector(200, 0, 0));
		info.m_vecSrc = Vector(-250, 0, 36);
		info.m_vecDirShooting = Vector(1, 0, 0);
		info.m_iAmmoType = TestAmmo();
		// A damage given here wins over the ammunition's own, which is 0 for this type.
		info.m_iDamage = 5;
		// No tracers unless a test asks for them.
		info.m_iTracerFreq = 0;
		// Temporary entities go to the clients there are.
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Watcher"));
		// Moved well to the side, because the shots run along y 0 and would otherwise meet the
		// player.
		CBaseEntity::FromEdictIndex(1)->SetAbsOrigin(Vector(0, -400, 0));
	}
	void TearDown() override
	{
		TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	void AddWorldBox(const Vector& mins, const Vector& maxs, int contents)
	{
		TestHost().EngineTrace().AddWorldBox(mins, maxs, contents);
	}
	CDamageTarget* shooter = nullptr;
	CDamageTarget* target = nullptr;
	BulletFireInfo_t info;
};
} // namespace

// Six pellets of damage 5 arrive as one record of 30, and six pushes of 100 add up to about 600.
// The force is compared with a tolerance because each pellet flies in a slightly different
// direction. Impacts and sounds are not merged: there is one of each per pellet.
TEST_F(BulletTest, PelletsOnOneTargetAreOneHitWithTheirSummedPush)
{
	info.m_iShots = 6;
	// Small enough that no pellet misses: over the 450 units to the target, 0.01 moves it at most
	// about 4.5 units aside.
	info.m_vecSpread = Vector(0.01f, 0.01f, 0);
	shooter->FireBullets(info);
	ASSERT_EQ(target->m_taken.size(), 1u);
	const CTakeDamageInfo& hit = target->m_taken[0];
	EXPECT_EQ(hit.GetDamage(), 30.0f);
	EXPECT_EQ(hit.GetAttacker(), shooter);
	EXPECT_NEAR(hit.GetDamageForce().x, 600.0f, 1.0f);
	EXPECT_EQ(hit.GetAmmoType(), info.m_iAmmoType);
	EXPECT_TRUE(hit.GetDamageType() & DMG_BULLET);
	EXPECT_EQ(EffectLines("effect Impact").size(), 6u);
	EXPECT_EQ(EffectLines("sound type=16").size(), 6u);

	// Damage 0 asks the rules; an undefined ammunition type ends the call before any damage.
	target->m_taken.clear();
	info.m_iShots = 1;
	info.m_iAmmoType = -1;
	shooter->FireBullets(info);
	EXPECT_TRUE(target->m_taken.empty());
}

TEST_F(BulletTest, APlayersPelletsAlternateLinesAndBoxes)
{
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(-300, 0, 0));
	player->SetSolid(SHAPE_NONE);
	r_visualizetraces.SetValueInt(1);
	std::vector<std::string>& overlay = TestHost().DebugOverlay().m_log;
	overlay.clear();
	info.m_iShots = 6;
	// Keeps pellet 0 exactly on the aim in spite of the wide spread, so the end points of its
	// drawn line can be compared as text.
	info.m_nFlags = FIRE_BULLETS_FIRST_SHOT_ACCURATE;
	info.m_vecSpread = Vector(0.2f, 0.2f, 0);
	player->FireBullets(info);
	// The convar and the player's solidity are put back before the assertions, since a failed
	// ASSERT leaves the test at once and would carry the changed convar into later tests.
	r_visualizetraces.SetValueInt(0);
	player->SetSolid(SHAPE_BBOX);
	// Pellets 0, 2 and 4 are line traces (drawn); 1, 3 and 5 are boxes.
	ASSERT_EQ(overlay.size(), 3u);
	// Pellet 0 flies straight along the aim, raised by 0.1 when drawn.
	EXPECT_EQ(overlay[0].rfind("line (-250 0 36.1) (183.969 0 36.1)", 0), 0u) << overlay[0];
	EXPECT_NE(overlay[1].find("rgb 255 0 0 depth -1"), std::string::npos);
}

// Two shooters take turns for six bullets in all. At a frequency of 2, a shared counter gives
// three tracers whatever it held beforehand, so nothing has to be reset. A counter for each
// shooter, both starting alike, would give an even total such as 2 or 4.
TEST_F(BulletTest, TheTracerCounterIsSharedByEveryShooter)
{
	CDamageTarget* second = CreateDamageTarget("second", Vector(-300, 100, 0));
	info.m_iTracerFreq = 2;
	// Copied after the frequency is set, so both shooters ask for tracers; only the starting point
	// differs.
	BulletFireInfo_t other = info;
	other.m_vecSrc = Vector(-250, 100, 36);
	for (int i = 0; i < 3; ++i)
	{
		shooter->FireBullets(info);
		second->FireBullets(other);
	}
	std::vector<std::string> tracers = EffectLines("effect Tracer");
	ASSERT_EQ(tracers.size(), 3u);
	// Every second bullet fired in the world: always the same shooter here.
	for (const std::string& line : tracers)
		EXPECT_NEAR(TempEntValue(line, "m_EffectData.m_vStart[0]"), -250.0f, 0.25f) << line;
}

TEST_F(BulletTest, AShotIntoWaterSplashesAndCanStopThere)
{
	// A pool in front of the target, its surface at z 20.
	AddWorldBox(Vector(-100, -64, 0), Vector(400, 64, 20), CONTAINS_WATER);
	info.m_vecSrc = Vector(-250, 0, 100);
	// The path drops 90 over 450 units. It falls from z 100 to the surface at z 20 after 400
	// units, at x 150, and so meets the water before it reaches the target at x 200.
	info.m_vecDirShooting = Vector(450, 0, -90);
	NormalizeVector(info.m_vecDirShooting);
	// With this flag the bullet ends at the surface: one splash, no damage and no impact.
	info.m_nFlags = FIRE_BULLETS_DONT_HIT_UNDERWATER;
	shooter->FireBullets(info);
	ASSERT_EQ(EffectLines("effect gunshotsplash").size(), 1u);
	EXPECT_NEAR(TempEntValue(EffectLines("effect gunshotsplash")[0], "m_EffectData.m_vOrigin[2]"), 20.0f, 0.25f);
	EXPECT_TRUE(target->m_taken.empty());
	EXPECT_TRUE(EffectLines("effect Impact").empty());

	ClearEffectLines();
	// The same shot without the flag carries on through the water and hurts the target.
	info.m_nFlags = 0;
	shooter->FireBullets(info);
	EXPECT_EQ(target->m_taken.size(), 1u);
	// Stopped by the water, the bullet makes a ragdoll impact instead of its own.
	EXPECT_EQ(EffectLines("effect RagdollImpact").size(), 1u);
}

// The whole trail lies inside the water box. A trail of 200 units carries 9 bubbles, while one of
// 450 units is cut off at x 400 and carries 20.
TEST_F(BulletTest, ShotsUnderWaterLeaveBubbleTrails)
{
	AddWorldBox(Vector(-512, -512, 0), Vector(512, 512, 100), CONTAINS_WATER);
	shooter->UnderwaterShotTrail(Vector(0, 0, 50), Vector(200, 0, 50), Vector(1, 0, 0));
	std::vector<std::string> trails = EffectLines("te BubbleTrail");
	ASSERT_EQ(trails.size(), 1u);
	EXPECT_EQ(TempEntValue(trails[0], "m_nCount"), 9.0f) << trails[0];
	shooter->UnderwaterShotTrail(Vector(0, 0, 50), Vector(450, 0, 50), Vector(1, 0, 0));
	trails = EffectLines("te BubbleTrail");
	// The lines were not cleared in between, so the second trail is at index 1.
	ASSERT_EQ(trails.size(), 2u);
	EXPECT_EQ(TempEntValue(trails[1], "m_vecMaxs", 0), 400.0f) << trails[1];
	EXPECT_EQ(TempEntValue(trails[1], "m_vecMaxs", 2), 50.0f) << trails[1];
	EXPECT_EQ(TempEntValue(trails[1], "m_nCount"), 20.0f) << trails[1];
}

// A pane 4 units thick lets the shot through to the target and shows two glass impacts; one of 32
// units stops it and shows a single impact. The trace is made here because ShootThroughGlass
// starts from a hit already found.
TEST_F(BulletTest, GlassLetsAShotThroughWhenThinEnough)
{
	for (float thickness : {4.0f, 32.0f})
	{
		SCOPED_TRACE(thickness);
		ClearEffectLines();
		target->m_taken.clear();
		AddWorldBox(Vector(0, -64, 0), Vector(thickness, 64, 100), CONTAINS_WINDOW);
		TraceResult hit;
		CTraceFilterSimple filter(shooter, 0);
		UTIL_TraceLine(info.m_vecSrc, info.m_vecSrc + Vector(8192, 0, 0), HITS_SHOT, &filter, &hit);
		// Makes sure the trace met something before its result is passed on. The pane is 250 units
		// away on a trace of 8192, a fraction of about 0.03.
		ASSERT_LT(hit.fraction, 1.0f);
		shooter->ShootThroughGlass(info, hit, Vector(1, 0, 0), &filter);
		for (const std::string& impact : EffectLines("effect GlassImpact"))
		{
			for (const char* zero : {"m_EffectData.m_vStart[0]", "m_EffectData.m_vStart[1]", "m_EffectData.m_vStart[2]",
									 "m_EffectData.m_fFlags", "m_EffectData.m_nEntIndex", "m_EffectData.m_flMagnitude",
									 "m_EffectData.m_nAttachmentIndex", "m_EffectData.m_nDamageType",
									 "m_EffectData.m_nHitBox", "m_EffectData.m_nColor"})
				EXPECT_NEAR(TempEntValue(impact, zero), 0.0f, 0.25f) << zero << ": " << impact;
			EXPECT_EQ(TempEntValue(impact, "m_EffectData.m_flScale"), 1.0f)
				<< "only the place, the surface and the scale are set: " << impact;
		}
		// Any limit between the two thicknesses would do here; it only tells the two cases apart.
		if (thickness < 16.0f)
		{
			EXPECT_EQ(EffectLines("effect GlassImpact").size(), 2u);
			EXPECT_EQ(target->m_taken.size(), 1u);
		}
		else
		{
			EXPECT_EQ(EffectLines("effect GlassImpact").size(), 1u);
			EXPECT_TRUE(target->m_taken.empty());
		}
		// Without this the next pane would be added to the one before it.
		TestHost().EngineTrace().ClearWorld();
	}

	// A shot that met the pane where it started makes one impact and goes no further.
	ClearEffectLines();
	target->m_taken.clear();
	AddWorldBox(Vector(0, -64, 0), Vector(4, 64, 100), CONTAINS_WINDOW);
	TraceResult hit;
	CTraceFilterSimple filter(shooter, 0);
	UTIL_TraceLine(info.m_vecSrc, info.m_vecSrc + Vector(8192, 0, 0), HITS_SHOT, &filter, &hit);
	// Set by hand on an otherwise ordinary hit. The pane is as thin as the one that let the shot
	// through above, so the zero fraction alone must be what stops it.
	hit.fraction = 0.0f;
	shooter->ShootThroughGlass(info, hit, Vector(1, 0, 0), &filter);
	EXPECT_EQ(EffectLines("effect GlassImpact").size(), 1u);
	EXPECT_TRUE(target->m_taken.empty());
	TestHost().EngineTrace().ClearWorld();
}

// Tries biases inside and outside the range 0 to 1, as well as a NaN, for which every ordered
// comparison is false and a plain clamp may not work. Each sample must stay within the cone: for a
// spread of 0.1 the squared sideways offset is at most 0.01, plus a little for rounding. The
// forward part stays exactly 1, so the result is not a unit vector.
TEST(ShotSpread, BiasShapesTheCone)
{
	// There is no fixture in this test, so the host is reached for here before the spread is used.
	ASSERT_TRUE(&TestHost());
	CShotSpread spread(Vector(1, 0, 0));
	const Vector cone(0.1f, 0.1f, 0);
	for (float bias : {0.0f, 0.5f, 1.0f, std::nanf(""), 5.0f})
	{
		for (int i = 0; i < 200; ++i)
		{
			const Vector& d = spread.ApplySpread(cone, bias);
			ASSERT_EQ(d.x, 1.0f);
			ASSERT_LE(d.y * d.y + d.z * d.z, 0.01f + 1e-6f) << bias;
		}
	}
	// No spread: the aim itself.
	EXPECT_EQ(spread.ApplySpread(vec3_origin, 1.0f), Vector(1, 0, 0));
}

TEST_F(BulletTest, ABleedingTargetSpraysTheWallBehindIt)
{
	target->SetAbsOrigin(Vector(400, 0, 0));
	target->m_bloodColor = 247;
	// Falls in the highest band of TraceBleed, which starts at 25 and sends out four drops.
	info.m_iDamage = 30;
	shooter->FireBullets(info);
	ASSERT_EQ(target->m_taken.size(), 1u);
	EXPECT_EQ(EffectLines("effect bloodimpact").size(), 1u);
	// Damage 30 sprays four drops 172 units on; the office's east wall is 80 units behind, and the world
	// takes its marks as world decals.
	std::vector<std::string> decals = EffectLines("te WorldDecal");
	// The drops scatter at random, so the number of marks is given as a range.
	EXPECT_GE(decals.size(), 1u);
	EXPECT_LE(decals.size(), 4u);
	// The trailing space keeps the search from matching longer names that begin the same way.
	EXPECT_TRUE(EffectLines("te Decal ").empty());
}

namespace
{
// Keeps the record it is asked to fire instead of firing it.
class CRecordingShooter : public CDamageTarget
{
public:
	QV_CLASS(CRecordingShooter, CDamageTarget);
	// Stored by value, so the test can still read the record after the call that built it has
	// returned.
	void FireBullets(const BulletFireInfo_t& fired) override { m_fired.push_back(fired); }
	std::vector<BulletFireInfo_t> m_fired;
};
} // namespace
QV_ENTITY_FACTORY(test_recording_shooter, CRecordingShooter);

// Checks the translation from arguments to record without firing anything. The values differ from
// one another so that swapped arguments would show up.
TEST_F(BulletTest, FiringFromArgumentsFillsTheRecordItsOwnFireBulletsGets)
{
	auto* recorder = static_cast<CRecordingShooter*>(CreateTestEntity("recorder", "test_recording_shooter"));
	struct Case
	{
		// The two unused values vary widely from case to case, and none of the checked fields may
		// change with them.
		int shots, damage, unused1, unused2;
		CBaseEntity* attacker;
		bool accurate;
		int flags;
	} cases[] = {
		{1, 0, 0, 0, nullptr, false, 0},
		{6, 12, 77, -3, shooter, true, FIRE_BULLETS_FIRST_SHOT_ACCURATE},
		{3, 0, 1 << 30, 1, target, false, 0},
	};
	for (const Case& c : cases)
	{
		recorder->m_fired.clear();
		recorder->FireBulletsFromArgs(c.shots, Vector(1, 2, 3), Vector(0, 1, 0), Vector(0.05f, 0.1f, 0), 2048.0f,
									  info.m_iAmmoType, 2, c.unused1, c.unused2, c.damage, c.attacker, c.accurate);
		ASSERT_EQ(recorder->m_fired.size(), 1u);
		const BulletFireInfo_t& got = recorder->m_fired[0];
		EXPECT_EQ(got.m_iShots, c.shots);
		EXPECT_EQ(got.m_vecSrc, Vector(1, 2, 3));
		EXPECT_EQ(got.m_vecDirShooting, Vector(0, 1, 0));
		EXPECT_EQ(got.m_vecSpread, Vector(0.05f, 0.1f, 0));
		EXPECT_EQ(got.m_flDistance, 2048.0f);
		EXPECT_EQ(got.m_iAmmoType, info.m_iAmmoType);
		EXPECT_EQ(got.m_iTracerFreq, 2);
		EXPECT_EQ(got.m_iDamage, c.damage);
		EXPECT_EQ(got.m_iPlayerDamage, 0);
		EXPECT_EQ(got.m_nFlags, c.flags);
		EXPECT_EQ(got.m_flDamageForceScale, 1.0f);
		// A null attacker stays null in the record; the shooter takes its place later, when the
		// shot hits.
		EXPECT_EQ(got.m_pAttacker, c.attacker);
		EXPECT_EQ(got.m_pAdditionalIgnoreEnt, nullptr);
	}
}

// Fires the same bullet by both routes and expects equal damage. Each call delivers its own hit,
// so the record's is at index 0 and the arguments' at index 1.
TEST_F(BulletTest, FiringFromArgumentsHitsAsTheRecordDoes)
{
	CAmmoDef* ammo = GetAmmoDef();
	if (ammo->Index("test_npc_bullets") < 0)
		ammo->AddAmmoTypeByValue("test_npc_bullets", DMG_BULLET, 1, 0, 7, 100, 100.0f, 0);
	info.m_iAmmoType = ammo->Index("test_npc_bullets");
	// Damage 0 leaves it to the ammunition (7 for a non-player); a damage given overrides it.
	for (int damage : {0, 9})
	{
		target->m_taken.clear();
		info.m_iDamage = damage;
		shooter->FireBullets(info);
		shooter->FireBulletsFromArgs(1, info.m_vecSrc, info.m_vecDirShooting, vec3_origin, info.m_flDistance,
									 info.m_iAmmoType, 0, 5, 5, damage, nullptr, false);
		ASSERT_EQ(target->m_taken.size(), 2u) << damage;
		EXPECT_EQ(target->m_taken[0].GetDamage(), damage ? 9.0f : 7.0f);
		EXPECT_EQ(target->m_taken[1].GetDamage(), target->m_taken[0].GetDamage()) << damage;
		// No attacker was named, so the hit is credited to the shooter.
		EXPECT_EQ(target->m_taken[1].GetAttacker(), shooter);
	}
}

TEST_F(BulletTest, AVehicleCarryingAPlayerTakesThePlayerDamage)
{
	// Clears the line of fire, as the car takes the very place of the target.
	UTIL_Remove(target);
	auto* car = static_cast<CRiddenTarget*>(CreateTestEntity("car", "test_ridden_target"));
	car->SetSolid(SHAPE_BBOX);
	car->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
	car->SetAbsOrigin(Vector(200, 0, 0));
	car->SetTakeDamage(DAMAGEABLE_YES);
	car->SetMaxHealth(100);
	car->SetHealth(100);
	// Differs from the ordinary damage of 5, so the hit shows which of the two was used.
	info.m_iPlayerDamage = 11;
	for (bool ridden : {false, true})
	{
		// Only the seat's answer changes; the player stays where the fixture put him, away from
		// the car.
		car->m_seat.rider = ridden ? ToBasePlayer(CBaseEntity::FromEdictIndex(1)) : nullptr;
		car->m_taken.clear();
		shooter->FireBullets(info);
		ASSERT_EQ(car->m_taken.size(), 1u) << ridden;
		EXPECT_EQ(car->m_taken[0].GetDamage(), ridden ? 11.0f : 5.0f);
	}
}

// With the one player of a one-slot game under water, a shot that meets the water sends a water bullet on
// along the shot from where it met it; the bullet is nobody's, so it can come back at its shooter.
TEST_F(BulletTest, AShotIntoWaterWithThePlayerUnderItSendsAWaterBulletOn)
{
	AddWorldBox(Vector(-100, -64, 0), Vector(400, 64, 20), CONTAINS_WATER);
	const int slots = g_engineGlobals->maxClients;
	// The water bullet needs a one-slot game, so the real count is kept and put back after the
	// shot.
	g_engineGlobals->maxClients = 1;
	CBasePlayer* watcher = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(watcher, nullptr);
	// Set by hand, since the player stands outside the pool, which reaches only to y -64.
	watcher->SetWaterLevel(3);
	info.m_vecSrc = Vector(-250, 0, 100);
	info.m_vecDirShooting = Vector(450, 0, -90);
	NormalizeVector(info.m_vecDirShooting);
	info.m_nFlags = FIRE_BULLETS_DONT_HIT_UNDERWATER;
	shooter->FireBullets(info);
	g_engineGlobals->maxClients = slots;
	watcher->SetWaterLevel(0);
	CBaseEntity* bullet = gEntList.FindEntityByClassname(nullptr, "waterbullet");
	ASSERT_NE(bullet, nullptr);
	EXPECT_EQ(bullet->GetOwnerEntity(), nullptr);
	EXPECT_NEAR(bullet->GetAbsOrigin().z, 20.0f, 0.25f) << "where the shot met the water";
	// The unit direction is about (0.981, 0, -0.196), so at speed 1500 the bullet should move at
	// about (1471, 0, -294).
	const Vector along = info.m_vecDirShooting * 1500.0f;
	EXPECT_NEAR((bullet->GetAbsVelocity() - along).Length(), 0.0f, 1e-3f);
	EXPECT_EQ(EffectLines("effect TracerSound").size(), 1u);
	// Removed at once, so the bullet does not linger in the entity list after this test.
	UTIL_RemoveImmediate(bullet);
	TestHost().EngineTrace().ClearWorld();
}
