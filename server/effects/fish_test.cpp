// The fish pool under the host: how many fish it makes, how they react to
// noise, to the dormant switch and to the pool's edge, and their heading on
// the wire.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/game_events.h"
#include "platform/host/host_services.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/fish.h"
#include "server/entity/variant.h"
#include "server/entry/util.h"
#include "server/player/player.h"

extern ConVar fish_dormant;
extern ConVar r_visualizetraces;

namespace
{
// An event as the game-event hub would deliver it.
class FakeEvent : public IGameEvent
{
public:
	FakeEvent(const char* name, int userId) : m_name(name), m_userId(userId) {}
	const char* GetName() const override { return m_name.c_str(); }
	bool IsEmpty(const char*) override { return false; }
	bool GetBool(const char*, bool value) override { return value; }
	int GetInt(const char* key, int value) override
	{
		return key && std::string(key) == "userid" ? m_userId : value;
	}
	float GetFloat(const char*, float value) override { return value; }
	const char* GetString(const char*, const char* value) override { return value; }
	void SetBool(const char*, bool) override {}
	void SetInt(const char*, int) override {}
	void SetFloat(const char*, float) override {}
	void SetString(const char*, const char*) override {}

private:
	std::string m_name;
	int m_userId;
};

class FishTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		ConnectViewers();
		fish_dormant.SetValueInt(0);
	}
	void TearDown() override
	{
		fish_dormant.SetValueInt(0);
		EffectEntityTest::TearDown();
	}
	CFishPool* Pool(const KeyList& keys)
	{
		return static_cast<CFishPool*>(Make("func_fish_pool", "pool", keys));
	}
	static bool Panicking(const CFish* fish) { return fish->m_desiredSpeed == fish->m_panicSpeed; }
};

TEST_F(FishTest, RangeAndCountFromKeys)
{
	const struct
	{
		const char* range;
		const char* count;
		float maxRange;
		size_t fish;
	} cases[] = {{"0.5", "0", 1.0f, 0}, {"300", "3", 255.0f, 3}, {"120", "-4", 120.0f, 0}, {"fish", "2", 1.0f, 2}};
	for (const auto& c : cases)
	{
		// Map keys are matched whatever their case.
		CFishPool* pool = Pool({{"Max_Range", c.range}, {"FISH_COUNT", c.count}});
		EXPECT_EQ(pool->m_maxRange, c.maxRange) << c.range;
		ASSERT_EQ(pool->m_fishes.size(), c.fish) << c.count;
		for (size_t i = 0; i < pool->m_fishes.size(); ++i)
		{
			EXPECT_EQ(pool->m_fishes[i]->m_id, static_cast<int>(i));
			EXPECT_EQ(pool->m_fishes[i]->m_pool, pool);
			EXPECT_EQ(pool->m_fishes[i]->GetOwnerEntity(), pool);
		}
		for (CFish* fish : std::vector<CFish*>(pool->m_fishes))
			UTIL_Remove(fish);
		UTIL_Remove(pool);
		RunTicks(1);
	}
}

// The pool's headings and every fish's speeds, feelers and timers come off the engine's stream, in
// the order the pool makes them.
TEST_F(FishTest, ThePoolAndItsFishDrawFromTheEnginesStream)
{
	CHostRandom replay;
	enginerandom->SetSeed(8642);
	replay.SetSeed(8642);
	CFishPool* pool = Pool({{"fish_count", "2"}});
	ASSERT_EQ(pool->m_fishes.size(), 2u);
	for (CFish* fish : pool->m_fishes)
	{
		EXPECT_NEAR(fish->GetAbsAngles().y, replay.RandomFloat(0.0f, 360.0f), 1e-3f) << "the pool's heading";
		EXPECT_NEAR(fish->m_angle, replay.RandomFloat(0.0f, 360.0f), 1e-3f);
		const float calm = replay.RandomFloat(10.0f, 20.0f);
		EXPECT_FLOAT_EQ(fish->m_calmSpeed, calm);
		EXPECT_FLOAT_EQ(fish->m_panicSpeed, calm * replay.RandomFloat(4.0f, 5.0f));
		EXPECT_EQ(fish->m_turnClockwise, replay.RandomInt(0, 100) < 50);
		EXPECT_FLOAT_EQ(fish->m_avoidRange, replay.RandomFloat(40.0f, 75.0f));
		replay.RandomFloat(0.0f, 10.0f);
		replay.RandomFloat(10.0f, 60.0f);
		replay.RandomFloat(2.0f, 10.0f);
	}
	EXPECT_EQ(enginerandom->RandomInt(0, 1 << 30), replay.RandomInt(0, 1 << 30)) << "nothing else was drawn";
	for (CFish* fish : std::vector<CFish*>(pool->m_fishes))
		UTIL_Remove(fish);
	UTIL_Remove(pool);
	RunTicks(1);
}

TEST_F(FishTest, NoiseScaresFishWithinItsReachAndEventsWithoutAPlayerScareAll)
{
	CFishPool* pool = Pool({{"fish_count", "1"}, {"origin", "0 0 0"}});
	ASSERT_EQ(pool->m_fishes.size(), 1u);
	CFish* fish = pool->m_fishes[0];
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	const int userId = player->GetUserID();
	const struct
	{
		const char* event;
		float distance;
		bool scared;
	} cases[] = {{"player_footstep", 80.0f, false}, {"player_footstep", 70.0f, true}, {"player_shoot", 400.0f, true},
				 {"weapon_fire", 520.0f, false}, {"bomb_exploded", 490.0f, true}};
	for (const auto& c : cases)
	{
		fish->m_desiredSpeed = fish->m_calmSpeed;
		fish->SetAbsOrigin(Vector(0.0f, 0.0f, 0.0f));
		player->SetAbsOrigin(Vector(c.distance, 0.0f, 0.0f));
		FakeEvent event(c.event, userId);
		pool->FireGameEvent(&event);
		EXPECT_EQ(Panicking(fish), c.scared) << c.event << " at " << c.distance;
	}
	fish->m_desiredSpeed = fish->m_calmSpeed;
	FakeEvent nobody("player_footstep", 9999);
	pool->FireGameEvent(&nobody);
	EXPECT_TRUE(Panicking(fish));
	UTIL_Remove(fish);
	UTIL_Remove(pool);
	RunTicks(1);
}

TEST_F(FishTest, DormantFishStopAtOnceAndResumeAtTheNextThink)
{
	CFishPool* pool = Pool({{"fish_count", "3"}});
	ASSERT_EQ(pool->m_fishes.size(), 3u);
	for (CFish* fish : pool->m_fishes)
		fish->Panic();
	RunFor(1.0f);
	fish_dormant.SetValueInt(1);
	RunFor(0.2f);
	EXPECT_TRUE(pool->m_isDormant);
	for (CFish* fish : pool->m_fishes)
		EXPECT_EQ(fish->GetAbsVelocity().Length(), 0.0f);
	const float angle = pool->m_fishes[0]->m_angle;
	RunFor(0.5f);
	EXPECT_EQ(pool->m_fishes[0]->m_angle, angle) << "no steering while dormant";
	fish_dormant.SetValueInt(0);
	RunFor(0.2f);
	EXPECT_FALSE(pool->m_isDormant);
	EXPECT_GT(pool->m_fishes[0]->GetAbsVelocity().Length(), 0.0f);
	for (CFish* fish : std::vector<CFish*>(pool->m_fishes))
		UTIL_Remove(fish);
	UTIL_Remove(pool);
	RunTicks(1);
}

TEST_F(FishTest, AFishKilledOnItsOwnLeavesThePoolAndAKilledPoolLeavesItsFish)
{
	CFishPool* pool = Pool({{"fish_count", "3"}, {"origin", "0 0 20"}});
	ASSERT_EQ(pool->m_fishes.size(), 3u);
	CFish* gone = pool->m_fishes[1];
	RunFor(0.6f); // the fish have looked at each other
	gone->AcceptInput("Kill", nullptr, nullptr, variant_t(), 0);
	RunTicks(1);
	ASSERT_EQ(pool->m_fishes.size(), 2u) << "the removed fish left the school";
	for (CFish* fish : pool->m_fishes)
		for (CFish* seen : fish->m_visible)
			EXPECT_NE(seen, gone) << "nobody still looks at it";
	pool->FireGameEvent(std::make_unique<FakeEvent>("weapon_fire", 9999).get());
	RunFor(1.0f); // steering and flocking go on over what is left

	const std::vector<CFish*> left = pool->m_fishes;
	pool->AcceptInput("Kill", nullptr, nullptr, variant_t(), 0);
	RunTicks(1);
	for (CFish* fish : left)
	{
		EXPECT_EQ(fish->m_pool, nullptr);
		UTIL_Remove(fish);
	}
	RunTicks(1);
}

TEST_F(FishTest, AFishAtTheEdgeLosesItsOutwardSpeedAndADeadOneStops)
{
	CFishPool* pool = Pool({{"fish_count", "1"}, {"origin", "0 0 0"}, {"max_range", "255"}});
	ASSERT_EQ(pool->m_fishes.size(), 1u);
	CFish* fish = pool->m_fishes[0];
	fish_dormant.SetValueInt(1); // the test steps the fish itself
	RunTicks(1);
	fish->SetAbsOrigin(Vector(252.0f, 0.0f, 0.0f)); // past the range less 5
	fish->m_angle = 0.0f; // straight out
	fish->m_speed = 50.0f;
	fish->m_desiredSpeed = 50.0f;
	fish->Update(0.1f);
	const Vector velocity = fish->GetAbsVelocity();
	EXPECT_NEAR(velocity.x, 0.0f, 1e-3f) << "no outward part";
	EXPECT_EQ(fish->m_x, 252.0f);

	fish->m_lifeState = 2;
	fish->SetAbsVelocity(Vector(10.0f, 0.0f, 0.0f));
	fish->Update(0.1f);
	EXPECT_EQ(fish->GetAbsVelocity().Length(), 0.0f);
	fish->SetAbsOrigin(Vector(0.0f, 0.0f, 0.0f));
	fish->SetAbsVelocity(Vector(10.0f, 0.0f, 0.0f));
	fish->Update(0.1f);
	EXPECT_FLOAT_EQ(fish->GetAbsVelocity().x, 9.0f) << "drifts to a stop";
	UTIL_Remove(fish);
	UTIL_Remove(pool);
	RunTicks(1);
}

TEST_F(FishTest, HeadingsAreTakenIntoZeroTo360ForTheWire)
{
	const struct
	{
		float in;
		float out;
	} cases[] = {{370.0f, 10.0f},
				 {-10.0f, 350.0f},
				 {720.0f, 360.0f}, // taken down 360 at a time, a positive heading stops at 360
				 {360.0f, 360.0f},
				 {90.0f, 90.0f},
				 {-1080.0f, 0.0f},
				 {3.6e9f, 360.0f}, // a whole number of turns
				 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
				 {std::numeric_limits<float>::infinity(), 0.0f},
				 {-std::numeric_limits<float>::infinity(), 0.0f}};
	for (const auto& c : cases)
	{
		const float wrapped = WrapFishHeading(c.in);
		EXPECT_NEAR(wrapped, c.out, 1e-3f) << c.in;
		EXPECT_GE(wrapped, 0.0f);
		EXPECT_LE(wrapped, 360.0f);
	}

	// The server keeps 370; the client receives about 10 (7 bits over 0..360).
	CFishPool* pool = Pool({{"fish_count", "1"}, {"model", "models/crate.mdl"}});
	CFish* fish = pool->m_fishes[0];
	fish_dormant.SetValueInt(1);
	fish->m_angle = 370.0f;
	fish->NetworkStateChanged();
	RunTicks(2);
	EXPECT_EQ(fish->m_angle, 370.0f);
	const std::string sent = Clients().Value(1, fish->entindex(), "m_angle");
	ASSERT_FALSE(sent.empty());
	EXPECT_NEAR(std::stof(sent), 10.0f, 360.0f / 127.0f);
	UTIL_Remove(fish);
	UTIL_Remove(pool);
	RunTicks(1);
}

TEST_F(FishTest, AWallBetweenTwoFishHidesThemFromEachOther)
{
	// The map's desk stands between y 128 and 160, 40 units high.
	CFishPool* pool = Pool({{"fish_count", "2"}, {"origin", "0 100 20"}});
	ASSERT_EQ(pool->m_fishes.size(), 2u);
	CFish* one = pool->m_fishes[0];
	CFish* two = pool->m_fishes[1];
	const struct
	{
		Vector second;
		bool see;
	} cases[] = {{Vector(0.0f, 180.0f, 20.0f), false}, {Vector(60.0f, 110.0f, 20.0f), true}};
	for (const auto& c : cases)
	{
		one->SetAbsOrigin(Vector(0.0f, 110.0f, 20.0f));
		two->SetAbsOrigin(c.second);
		pool->m_visTimer = CountdownTimer(); // due now
		pool->Update();
		EXPECT_EQ(one->m_visible.size(), c.see ? 1u : 0u);
		EXPECT_EQ(two->m_visible.size(), c.see ? 1u : 0u);
	}
	// With traces shown, the blocked look is drawn in red from the first fish
	// to the wall.
	r_visualizetraces.SetValueInt(1);
	std::vector<std::string>& overlay = TestHost().DebugOverlay().m_log;
	overlay.clear();
	two->SetAbsOrigin(cases[0].second);
	pool->m_visTimer = CountdownTimer();
	pool->Update();
	r_visualizetraces.SetValueInt(0);
	ASSERT_EQ(overlay.size(), 1u);
	EXPECT_NE(overlay[0].find("rgb 255 0 0"), std::string::npos) << overlay[0];
	// A dead fish is seen by nobody.
	two->m_lifeState = 2;
	pool->m_visTimer = CountdownTimer();
	pool->Update();
	EXPECT_TRUE(one->m_visible.empty());
	UTIL_Remove(one);
	UTIL_Remove(two);
	UTIL_Remove(pool);
	RunTicks(1);
}
} // namespace
