// Fires under the host: the heat arithmetic, spreading between fires, their
// damage, how they burn out, the fire system's placement and the sensor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/fire.h"
#include "server/entity/damage_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/util.h"

namespace
{
// Far from the office's geometry, so that only the tests' own boxes are in the way.
const Vector kHearth(-4000, 4000, 4000);

// Gives the text form that an "origin" key takes. %g keeps six significant digits, enough for the
// whole-number places used here, such as -3910 4000 4000.
std::string At(const Vector& v)
{
	char text[96];
	snprintf(text, sizeof(text), "%g %g %g", v.x, v.y, v.z);
	return text;
}

// The host's trace world outlives a single test, so the fixture copies its boxes before the test
// body runs and puts them back afterwards. A test may therefore add floors and walls freely
// without later tests running into them.
class FireTest : public EffectEntityTest
{
protected:
	void TearDown() override
	{
		// Clearing first drops the boxes the test added; adding the copy back without it would
		// leave those in place and double the rest.
		TestHost().EngineTrace().ClearWorld();
		for (const auto& box : m_world)
			TestHost().EngineTrace().AddWorldBox(box.mins, box.maxs, box.contents);
		EffectEntityTest::TearDown();
	}
	// A fire that stays where it is put (no drop to the floor), 128 units tall: maximum heat 32.
	CFire* MakeFire(const char* name, const Vector& at, KeyList keys = {})
	{
		const std::string origin = At(at);
		// The defaults go in front of the caller's keys, so a key the caller repeats, such as
		// "firesize" 0, comes later in the list than its default.
		keys.insert(keys.begin(), {{"origin", origin.c_str()}, {"firesize", "128"}, {"fireattack", "4"}});
		bool flagged = false;
		for (const auto& key : keys)
			flagged = flagged || std::string(key.first) == "spawnflags";
		// 16 is SF_FIRE_DONT_DROP. It is added only when the caller gives no flags, and nothing is
		// merged, so a test with its own flags has to include the 16: 20 is 16 + 4 (start on), 28
		// adds 8 (start full), 17 is 16 + 1 (infinite).
		if (!flagged)
			keys.push_back({"spawnflags", "16"});
		return static_cast<CFire*>(Make("env_fire", name, keys));
	}
	const std::vector<HostWorldBox> m_world = TestHost().EngineTrace().World();
};

TEST_F(FireTest, AbsorbReserveAndIncomingHeat)
{
	// The huge attack time keeps the fire's own growth out of the sums, so the level moves only by
	// the heat the test adds.
	CFire* fire = MakeFire("cold", kHearth, {{"ignitionpoint", "100"}, {"fireattack", "1000000"}});
	EXPECT_EQ(fire->m_flHeatLevel, 0.0f);
	EXPECT_FLOAT_EQ(fire->m_flHeatAbsorb, 5.0f);

	// fire_absorbrate 3: 5 / 3 units of heat go to the reserve before the level moves.
	struct Step
	{
		float heat;
		bool self;
		float level, absorb;
		bool burning;
	} steps[] = {
		{1.0f, false, 0.0f, 2.0f, false},
		{0.5f, false, 0.0f, 0.5f, false},
		{0.5f, false, 0.5f - 0.5f / 3.0f, 0.0f, true},
	};
	// The steps build on one another. 1 unit takes 3 from the reserve of 5 and leaves 2; 0.5 takes
	// 1.5 and leaves 0.5. The last 0.5 would take 1.5 but finds 0.5, which uses up 0.1667 of the
	// heat, and the remaining 0.3333 becomes the level and lights the fire.
	for (const Step& step : steps)
	{
		fire->AddHeat(step.heat, step.self);
		EXPECT_NEAR(fire->m_flHeatLevel, step.level, 1e-4f);
		EXPECT_NEAR(fire->m_flHeatAbsorb, step.absorb, 1e-4f);
		// The effect entity has to exist from the step that ignites the fire and not before it.
		EXPECT_EQ(fire->m_hEffect.Get() != nullptr, step.burning);
	}
	// Burning: a tenth of outside heat, all of its own.
	const float before = fire->m_flHeatLevel;
	fire->AddHeat(5.0f, false);
	EXPECT_NEAR(fire->m_flHeatLevel, before + 0.5f, 1e-4f);
	fire->AddHeat(5.0f, true);
	EXPECT_NEAR(fire->m_flHeatLevel, before + 5.5f, 1e-4f);
	fire->AddHeat(1000.0f, true);
	EXPECT_FLOAT_EQ(fire->m_flHeatLevel, 32.0f) << "capped at the maximum";
}

TEST_F(FireTest, AFireWithoutHeightHasNoBox)
{
	CFire* fire = MakeFire("flat", kHearth, {{"firesize", "0"}});
	// The heat is written straight into the field, so this fire counts as burning and the missing
	// height alone makes the box fail. The boxes start at 1 to show that a failed call zeroes
	// them.
	fire->m_flHeatLevel = 5.0f;
	Vector mins(1, 1, 1), maxs(1, 1, 1);
	EXPECT_FALSE(FireSystem_GetFireDamageBox(fire, mins, maxs));
	EXPECT_EQ(mins, Vector(0, 0, 0));
	EXPECT_EQ(maxs, Vector(0, 0, 0));
	fire->m_flHeatLevel = 0.0f;
	// No expectation follows: the update just has to get through a fire that has no height and no
	// heat.
	fire->Update(0.1f);

	CFire* lit = MakeFire("lit", kHearth + Vector(500, 0, 0), {{"spawnflags", "28"}});
	ASSERT_TRUE(lit->IsBurning());
	ASSERT_TRUE(FireSystem_GetFireDamageBox(lit, mins, maxs));
	// Full heat: radius 64 and height 128, halved.
	EXPECT_NEAR(maxs.x, 32.0f, 0.5f);
	EXPECT_NEAR(maxs.z, 64.0f, 0.5f);
	// An entity that is not a fire gets the same answer as a fire that is out.
	EXPECT_FALSE(FireSystem_GetFireDamageBox(CreateTestEntity("plain"), mins, maxs));
}

TEST_F(FireTest, TwoFiresHeatEachOther)
{
	CFire* first = MakeFire("first", kHearth, {{"spawnflags", "20"}});
	CFire* second = MakeFire("second", kHearth + Vector(40, 0, 0));
	ASSERT_TRUE(first->IsBurning());
	EXPECT_FALSE(second->IsBurning());
	RunFor(3.0f);
	ASSERT_TRUE(second->IsBurning()) << "the first fire's box reaches 40 units";
	const float level = second->m_flHeatLevel;
	// The first fire is nearly put out and its own growth slowed to 32 / 1000 of a unit a second,
	// at most 0.016 in the half second that follows. A rise beyond that has to come from the
	// second fire.
	first->m_flHeatLevel = 1.0f;
	first->m_flAttackTime = 1000.0f;
	RunFor(0.5f);
	EXPECT_GT(first->m_flHeatLevel, 1.0f + 0.5f * 32.0f / 1000.0f) << "the second fire heats the first back";
	EXPECT_GE(second->m_flHeatLevel, level);
}

TEST_F(FireTest, AParentedFireIsPlacedWhereTheWorldPositionSays)
{
	CBaseEntity* cart = CreateTestEntity("cart");
	cart->SetAbsOrigin(kHearth + Vector(100, 0, 0));
	// The parent is both moved and turned, so local and world coordinates differ in offset and in
	// axes. Storing the world spot as a local one would put the fire far from where it was asked
	// for.
	cart->SetAbsAngles(QAngle(0, 90, 0));
	CFire* fire = MakeFire("riding", kHearth);
	fire->SetParent(cart);
	const Vector spot = kHearth + Vector(110, 20, 0);
	fire->Setup(spot, 64.0f, 1.0f, 0.0f, SF_FIRE_DONT_DROP, FIRE_NATURAL);
	EXPECT_LT((fire->GetAbsOrigin() - spot).Length(), 0.01f);
}

TEST_F(FireTest, AtMostSixteenNeighboursAreHeated)
{
	CFire* fire = MakeFire("centre", kHearth, {{"spawnflags", "20"}});
	std::vector<CFire*> around;
	for (int i = 0; i < 20; ++i)
	{
		const std::string name = "cold" + std::to_string(i);
		// An ignition point of 1000 gives a reserve of 50, so one update's heat lowers the reserve
		// without lighting the fire. A reserve under 50 is then the mark of a heated neighbour.
		around.push_back(MakeFire(name.c_str(), kHearth + Vector(2.0f * static_cast<float>(i), 10, 0),
								  {{"ignitionpoint", "1000"}}));
	}
	// A single direct update, with no time run, so the count shows what one pass heats.
	fire->Update(0.1f);
	int heated = 0;
	for (CFire* cold : around)
		heated += cold->m_flHeatAbsorb < 50.0f ? 1 : 0;
	EXPECT_EQ(heated, 16);
}

TEST_F(FireTest, DamageEveryIntervalAtLeastTheBase)
{
	CFire* fire = MakeFire("weak", kHearth, {{"spawnflags", "20"}});
	// Height follows heat: 0.5 of the maximum 32 on a 128-unit fire gives 128 * 0.5 / 32 = 2
	// units. The long attack time holds it there.
	fire->m_flHeatLevel = 0.5f;
	fire->m_flAttackTime = 1e6f;
	// Box radius 16 (the least), height 2: the halved box spans 8 units.
	CDamageTarget* inside = CreateDamageTarget("inside", kHearth + Vector(4, 0, 0), 2.0f, 8.0f);
	// 14 units out lies between the halved reach of 8 and the full reach of 16, so this target is
	// in the fire box but not in the box that hurts ordinary entities.
	CDamageTarget* touching = CreateDamageTarget("touching", kHearth + Vector(14, 0, 0), 2.0f, 8.0f);
	for (CDamageTarget* target : {inside, touching})
		target->SetMoveType(MOVETYPE_NONE);
	// The extra 0.05 seconds keeps the end of the run off an exact interval boundary; two or three
	// hits are accepted because the first one's moment is not fixed.
	RunFor(3.05f);
	ASSERT_GE(inside->m_taken.size(), 2u);
	EXPECT_FLOAT_EQ(inside->m_taken[0].GetDamage(), 1.0f);
	EXPECT_EQ(inside->m_taken[0].GetDamageType(), 8);
	EXPECT_EQ(inside->m_taken[0].GetAttacker(), fire);
	EXPECT_LE(inside->m_taken.size(), 3u) << "once per fire_dmginterval";
	EXPECT_TRUE(touching->m_taken.empty()) << "only players are hurt outside the halved box";
}

TEST_F(FireTest, APlayerInTheTouchBoxIsHurt)
{
	// The player looked up below comes from the connected viewers, so they have to join first.
	ConnectViewers();
	CBaseEntity* player = UTIL_PlayerByIndex(1);
	ASSERT_NE(player, nullptr);
	CFire* fire = MakeFire("hearth", kHearth, {{"spawnflags", "20"}, {"damagescale", "10"}});
	fire->m_flAttackTime = 1e6f;
	// Full heat: the fire box reaches 64 units, the halved box 32; the player stands at 50.
	player->SetAbsOrigin(kHearth + Vector(50, 0, 0));
	player->SetAbsVelocity(Vector(0, 0, 0));
	const int before = player->GetHealth();
	// Makes damage due at once, so that the one update below deals it instead of waiting for the
	// interval.
	fire->m_flDamageTime = 0.0f;
	fire->Update(0.1f);
	EXPECT_LT(player->GetHealth(), before) << "players are hurt anywhere in the fire box";
}

TEST_F(FireTest, FuelFlagsAndGoingOut)
{
	// Infinite: health does not become fuel, until "Extinguish" clears the flag.
	CFire* infinite = MakeFire("infinite", kHearth, {{"spawnflags", "17"}, {"health", "2"}});
	Fire(infinite, "StartFire");
	EXPECT_EQ(infinite->m_flFuel, 0.0f);
	EXPECT_EQ(infinite->m_spawnflags & SF_FIRE_DIE_PERMANENT, 0);
	Fire(infinite, "Extinguish");
	EXPECT_EQ(infinite->m_spawnflags & SF_FIRE_INFINITE, 0);
	RunTicks(2);
	EXPECT_FALSE(infinite->IsBurning()) << "no value: out at the next think";
	infinite->m_flHeatLevel = 0.0f;
	// The handle tells later whether the fire still exists; the raw pointer could not show that
	// the entity had been removed.
	const EHANDLE again = infinite;
	Fire(infinite, "StartFire");
	// One burn step of 0.1 second has already been paid for by the time the input returns.
	EXPECT_FLOAT_EQ(infinite->m_flFuel, 2.0f - 0.1f) << "the health is fuel now";
	EXPECT_EQ(infinite->m_spawnflags, 16) << "lit by hand, the placed fire keeps the flags it had";
	// Two seconds of fuel, then a one-second shrink; the placed fire then lies out where
	// it was, at its out size, and lights again.
	RunFor(2.0f);
	EXPECT_TRUE(infinite->IsBurning());
	// 3.2 seconds have now passed, a little over the 2 of fuel and 1 of shrinking, so the fire is
	// surely out.
	RunFor(1.2f);
	ASSERT_EQ(again.Get(), infinite);
	EXPECT_FALSE(infinite->IsBurning());
	EXPECT_EQ(infinite->CollisionProp()->OBBMins(), Vector(-8, -8, 0));
	EXPECT_EQ(infinite->CollisionProp()->OBBMaxs(), Vector(8, 8, 8));
	// A fire that is out may hold heat below zero, so the level is set to exactly 0 before
	// lighting it again.
	infinite->m_flHeatLevel = 0.0f;
	Fire(infinite, "StartFire");
	EXPECT_TRUE(infinite->IsBurning());
	EXPECT_FLOAT_EQ(infinite->m_flFuel, 2.0f - 0.1f);

	// "ExtinguishTemporary" keeps the infinite flag.
	CFire* temporary = MakeFire("temporary", kHearth + Vector(300, 0, 0), {{"spawnflags", "21"}});
	// Set 300 units from the first fire, so that neither heats the other during the check.
	Fire(temporary, "ExtinguishTemporary");
	RunTicks(2);
	EXPECT_FALSE(temporary->IsBurning());
	EXPECT_NE(temporary->m_spawnflags & SF_FIRE_INFINITE, 0);
	EXPECT_EQ(temporary->m_flHeatLevel, 0.0f) << "32 less 20 is still above 0: set to 0";
}

TEST_F(FireTest, TheFireSystemPlacesOrFeeds)
{
	CFire* burning = MakeFire("burning", kHearth, {{"spawnflags", "20"}});
	burning->m_flHeatLevel = 1.0f;
	burning->m_flAttackTime = 1e6f;
	// The spot is 10 units from a burning fire, so no new one is made: a tenth of the height 20
	// adds 2 to its level of 1.
	EXPECT_FALSE(FireSystem_StartFire(kHearth + Vector(10, 0, 0), 20.0f, 1.0f, 0.0f, SF_FIRE_DONT_DROP, nullptr));
	EXPECT_NEAR(burning->m_flHeatLevel, 1.0f + 2.0f, 1e-3f) << "fed a tenth of the height instead";

	// Open air without the don't-drop flag: no floor within 24 units, no fire.
	const Vector open = kHearth + Vector(400, 0, 0);
	EXPECT_FALSE(FireSystem_StartFire(open, 64.0f, 1.0f, 0.0f, 0, nullptr));
	// The top of this box is 8 units under the spot, within the 24 that the drop allows, so the
	// same place now takes a fire.
	TestHost().EngineTrace().AddWorldBox(open - Vector(64, 64, 16), open + Vector(64, 64, -8), 1);
	EXPECT_TRUE(FireSystem_StartFire(open, 64.0f, 1.0f, 5.0f, 0, nullptr));
	CFire* made = nullptr;
	ASSERT_EQ(FireSystem_FindFires(&made, 1, true, open, 4.0f), 1);
	// Fires made by the system are marked to die for good even when the caller passes no flags,
	// unlike the placed fire in the test above.
	EXPECT_NE(made->m_spawnflags & SF_FIRE_DIE_PERMANENT, 0);

	// A plasma fire against a wall moves one 10-unit step out, and no further.
	const Vector wall = kHearth + Vector(0, 600, 0);
	TestHost().EngineTrace().AddWorldBox(wall - Vector(100, 100, 0), wall + Vector(-15, 100, 50), 1);
	EXPECT_TRUE(FireSystem_StartFire(wall, 64.0f, 1.0f, 0.0f, SF_FIRE_DONT_DROP, nullptr, FIRE_PLASMA));
	// The search radius of 1 around the moved spot is what proves the step was 10 units.
	ASSERT_EQ(FireSystem_FindFires(&made, 1, true, wall + Vector(10, 0, 0), 1.0f), 1);
	EXPECT_EQ(made->m_nFireType, FIRE_PLASMA);
	const Vector deep = kHearth + Vector(0, 900, 0);
	// This box covers the spot and reaches 5 units past it. One 10-unit step ends 5 units clear of
	// the face, less than the 15 that was already too close to the wall above.
	TestHost().EngineTrace().AddWorldBox(deep - Vector(100, 100, 0), deep + Vector(5, 100, 50), 1);
	EXPECT_FALSE(FireSystem_StartFire(deep, 64.0f, 1.0f, 0.0f, SF_FIRE_DONT_DROP, nullptr, FIRE_PLASMA));
}

TEST_F(FireTest, HeatAndDouseInARadius)
{
	CFire* fires[3] = {MakeFire("a", kHearth), MakeFire("b", kHearth + Vector(30, 0, 0)),
					   MakeFire("c", kHearth + Vector(90, 0, 0))};
	// At 0, 30 and 90 units from the centre, two fires lie inside the radius of 50 and one
	// outside.
	FireSystem_AddHeatInRadius(kHearth, 50.0f, 4.0f);
	EXPECT_TRUE(fires[0]->IsBurning() && fires[1]->IsBurning());
	EXPECT_FALSE(fires[2]->IsBurning());
	FireSystem_DouseInRadius(kHearth, 50.0f, 0.0f);
	EXPECT_FALSE(fires[0]->IsBurning() || fires[1]->IsBurning()) << "a full douse takes 12 units";
}

TEST_F(FireTest, TheSensorReportsEachCrossingOnce)
{
	CFire* fire = MakeFire("watched", kHearth, {{"spawnflags", "16"}});
	CBaseEntity* sensor = Make("env_firesensor", "sensor",
							   {{"origin", At(kHearth).c_str()}, {"spawnflags", "1"}, {"fireradius", "64"},
								{"heatlevel", "10"}, {"heattime", "0.4"},
								{"OnHeatLevelStart", "probe,Hear,start,0,-1"},
								{"OnHeatLevelEnd", "probe,Hear,end,0,-1"}});
	ASSERT_NE(sensor, nullptr);
	// Such a short attack brings the fire past the sensor's level of 10 almost at once, leaving
	// most of the two seconds for the 0.4 second hold.
	fire->m_flAttackTime = 0.01f;
	Fire(fire, "StartFire");
	RunFor(2.0f);
	// 100 is more than the maximum of 32, so the heat is bound to fall below the sensor's level.
	fire->Extinguish(100.0f);
	RunFor(1.0f);
	int starts = 0, ends = 0;
	// Reports are counted, not just looked for, so a sensor that repeats itself while the heat
	// stays on one side fails the test.
	for (const std::string& heard : Heard())
	{
		starts += heard == "sensor:start";
		ends += heard == "sensor:end";
	}
	EXPECT_EQ(starts, 1);
	EXPECT_EQ(ends, 1);
}
} // namespace
