// The point emitters under the host: bubble timing on the host clock, the
// blood, spray and splash effects the clients receive, and the test beams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/ienginesound.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Drives each emitter the way a map would and reads back what the clients were sent. A test makes
// an entity from key values, clears the recorded effect lines, fires an input or Use, runs ticks,
// then picks its lines by prefix and compares the values in them. The clearing must come just
// before the firing, or older lines would be counted too. Loops remove their entity and run a tick
// so that the next case starts without it. A second fixture at the end loads a map of its own to
// check the warnings about unreadable keys.
class PointEmittersTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		ConnectViewers();
		ClearEffectLines();
	}
	// Keeps the lines addressed to player 1 alone, so an effect sent to several players is not
	// counted once for each. The space after the 1 matters: it shuts out "to=1,2 " and "to=12 ".
	std::vector<std::string> ToOne(const char* prefix)
	{
		std::vector<std::string> lines;
		for (const std::string& line : Lines(prefix))
			if (line.find("to=1 ") != std::string::npos)
				lines.push_back(line);
		return lines;
	}
	static int Count(const char* className)
	{
		int count = 0;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, className); e;
			 e = gEntList.FindEntityByClassname(e, className))
			++count;
		return count;
	}
};
} // namespace

TEST_F(PointEmittersTest, BubblesComeFasterWithTheirFrequency)
{
	struct Case
	{
		const char* frequency;
		// The expected seconds follow 2.5 - 0.1 * frequency: 10 gives 1.5 and 19 gives 0.6. From
		// 20 the floor of 0.5 holds; without it 35 would give -1.
		float interval;
	} cases[] = {{"0", 2.5f}, {"10", 1.5f}, {"19", 0.6f}, {"20", 0.5f}, {"35", 0.5f}};
	for (const Case& c : cases)
	{
		// Spawnflag 1 starts the bubbles off, so the first burst is timed from Activate and not
		// from the 2 s wait after spawn.
		CBaseEntity* bubbles = Make("env_bubbles", "bubbles",
									{{"origin", "0 0 40"}, {"frequency", c.frequency}, {"density", "4"}, {"spawnflags", "1"}});
		Fire(bubbles, "Activate");
		std::vector<float> times;
		// Long enough for two bursts: the first comes about 0.1 s after Activate and the second
		// one interval later. At frequency 0 the window is 0.2 + 2.2 * 2.5 = 5.7 s.
		const int ticks = static_cast<int>((0.2f + 2.2f * c.interval) / g_engineGlobals->interval_per_tick);
		for (int i = 0; i < ticks; ++i)
		{
			ClearEffectLines();
			RunTicks(1);
			if (!ToOne("te Fizz").empty())
				times.push_back(Now());
		}
		ASSERT_GE(times.size(), 2u) << c.frequency;
		// Bursts land on whole ticks, so the gap may be off by one tick.
		EXPECT_NEAR(times[1] - times[0], c.interval, g_engineGlobals->interval_per_tick + 1e-4f) << c.frequency;
		Fire(bubbles, "Deactivate");
		ClearEffectLines();
		// Longer than the slowest interval of 2.5 s, so a burst still booked would show up.
		RunFor(3.0f);
		EXPECT_TRUE(ToOne("te Fizz").empty());
		UTIL_Remove(bubbles);
		RunTicks(1);
	}
}

TEST_F(PointEmittersTest, BloodTakesItsColourAndSprayFlagsFromTheMap)
{
	// Spawnflags 80 are 0x50, cloud and gore, sent as 4 | 2 = 6; 112 is 0x70, all three, sent as
	// 7. Colour stays 247 both with no key and with "0", as only 1 changes it.
	struct Case
	{
		KeyList keys;
		int colour;
		int flags;
	} cases[] = {
		{{{"spawnflags", "80"}, {"color", "1"}}, 195, 6},
		{{{"spawnflags", "16"}}, 247, 4},
		{{{"spawnflags", "112"}, {"color", "0"}}, 247, 7},
	};
	for (const Case& c : cases)
	{
		KeyList keys = c.keys;
		keys.push_back({"origin", "0 0 40"});
		keys.push_back({"amount", "30"});
		keys.push_back({"spraydir", "0 90 0"});
		CBaseEntity* blood = Make("env_blood", "blood", keys);
		EXPECT_EQ(Field<int>(blood, "m_Color"), c.colour);
		ClearEffectLines();
		Fire(blood, "EmitBlood");
		RunTicks(1);
		const std::vector<std::string> sprays = ToOne("effect bloodspray");
		ASSERT_EQ(sprays.size(), 1u) << c.flags;
		EXPECT_EQ(TempEntValue(sprays[0], "m_EffectData.m_fFlags"), static_cast<float>(c.flags)) << sprays[0];
		EXPECT_EQ(TempEntValue(sprays[0], "m_EffectData.m_nColor"), static_cast<float>(c.colour)) << sprays[0];
		EXPECT_EQ(TempEntValue(sprays[0], "m_EffectData.m_flScale"), 30.0f) << sprays[0];
		// Index 1 is the y part of the normal: the yaw of 90 in spraydir has become the direction
		// (0, 1, 0).
		EXPECT_NEAR(TempEntValue(sprays[0], "m_EffectData.m_vNormal", 1), 1.0f, 0.01f) << "yaw 90 sprays along y";
		UTIL_Remove(blood);
		RunTicks(1);
	}
}

TEST_F(PointEmittersTest, BloodStreamsAreTheStreamOfBloodColour)
{
	// Spawnflag 2 asks for the stream alone, with no decal or spray. The amount of 300 is over the
	// limit on purpose, to show that it goes out as 255.
	CBaseEntity* blood = Make("env_blood", "blood",
							  {{"origin", "0 0 40"}, {"amount", "300"}, {"spraydir", "0 90 0"}, {"spawnflags", "2"}});
	ClearEffectLines();
	Fire(blood, "EmitBlood");
	RunTicks(1);
	const std::vector<std::string> streams = ToOne("te BloodStream");
	ASSERT_EQ(streams.size(), 1u);
	EXPECT_EQ(TempEntValue(streams[0], "r"), 247.0f) << streams[0];
	EXPECT_EQ(TempEntValue(streams[0], "g"), 63.0f) << streams[0];
	EXPECT_EQ(TempEntValue(streams[0], "b"), 14.0f) << streams[0];
	EXPECT_EQ(TempEntValue(streams[0], "a"), 255.0f) << streams[0];
	EXPECT_EQ(TempEntValue(streams[0], "m_nAmount"), 255.0f) << "the amount is held to 255";
	UTIL_Remove(blood);
	RunTicks(1);
}

TEST_F(PointEmittersTest, SplashesShrinkWithHeightAboveTheGround)
{
	struct Case
	{
		const char* origin;
		// A negative scale marks a height that must give no splash. At 60 units the factor is 1 -
		// 60 / 120, so 8 becomes 4; at 110 it is about 0.08, under the cutoff of 0.1; at 200 it is
		// below zero.
		float scale;
	} cases[] = {{"0 0 60", 4.0f}, {"0 0 0.5", 8.0f * (1.0f - 0.5f / 120.0f)}, {"0 0 110", -1.0f}, {"0 0 200", -1.0f}};
	for (const Case& c : cases)
	{
		CBaseEntity* splash = Make("env_splash", "splash", {{"origin", c.origin}, {"scale", "8"}, {"spawnflags", "2"}});
		ClearEffectLines();
		Fire(splash, "Splash");
		RunTicks(1);
		const std::vector<std::string> sent = ToOne("effect watersplash");
		if (c.scale < 0.0f)
		{
			EXPECT_TRUE(sent.empty()) << c.origin;
		}
		else
		{
			ASSERT_EQ(sent.size(), 1u) << c.origin;
			EXPECT_NEAR(TempEntValue(sent[0], "m_EffectData.m_flScale"), c.scale, 0.01f) << sent[0];
		}
		UTIL_Remove(splash);
		RunTicks(1);
	}
}

TEST_F(PointEmittersTest, TheTestEffectHoldsAtMost24BeamsAndClearsThemAfterThreeSeconds)
{
	CBaseEntity* effect = Make("test_effect", "lightning", {{"origin", "0 0 40"}});
	// Beams already in the level are subtracted, so the counts below are of this entity's beams.
	const int before = Count("beam");
	effect->Use(m_probe, m_probe, USEMODE_TOGGLE, 0.0f);
	RunFor(1.0f);
	// One beam comes per think, 0.1 s apart, so a second gives about ten; the range leaves room
	// for thinks that fall on later ticks.
	const int early = Count("beam") - before;
	EXPECT_GE(early, 8);
	EXPECT_LE(early, 10);
	// Now 2.9 s after the use: the 24 slots have filled, and the cycle has not yet ended at 3 s.
	RunFor(1.9f);
	EXPECT_EQ(Count("beam") - before, 24);
	RunFor(0.5f);
	EXPECT_EQ(Count("beam"), before) << "all cleared three seconds after use";
	RunFor(1.0f);
	EXPECT_EQ(Count("beam"), before) << "and no more until used again";
}

TEST_F(PointEmittersTest, AFunnelGoesOutOnceToEveryoneWithItsSpriteAndDirection)
{
	const int sprite = CBaseEntity::PrecacheModel("sprites/flare6.vmt"); // already precached: its index
	for (const char* flags : {"0", "1"})
	{
		CBaseEntity* funnel = Make("env_funnel", "funnel", {{"origin", "10 20 40"}, {"spawnflags", flags}});
		ASSERT_NE(funnel, nullptr);
		EXPECT_TRUE(funnel->IsEffectActive(EFFECTF_NODRAW));
		ClearEffectLines();
		funnel->Use(m_probe, m_probe, USEMODE_TOGGLE, 0.0f);
		RunTicks(1);
		// Uses Lines and not ToOne, because a broadcast is addressed to both players and ToOne
		// would drop it.
		const std::vector<std::string> sent = Lines("te LargeFunnel");
		ASSERT_EQ(sent.size(), 1u);
		EXPECT_NE(sent[0].find("to=1,2 "), std::string::npos)
			<< "to every player, whether it sees the spot or not: " << sent[0];
		EXPECT_GT(sprite, 0);
		EXPECT_EQ(TempEntValue(sent[0], "m_nModelIndex"), static_cast<float>(sprite)) << sent[0];
		EXPECT_EQ(TempEntValue(sent[0], "m_nReversed"), flags[0] == '1' ? 1.0f : 0.0f) << sent[0];
		EXPECT_EQ(TempEntValue(sent[0], "m_vecOrigin[1]"), 20.0f) << sent[0];
		EXPECT_EQ(Count("env_funnel"), 0) << "one funnel per entity";
	}
}

TEST_F(PointEmittersTest, AMuzzleFlashFiresFromItsParentsAttachmentWithItsScale)
{
	// The sample character's "eyes" sit 4 units ahead of its head, 64 above its feet.
	CBaseEntity* body = Make("prop_dynamic", "body", {{"origin", "100 0 0"}, {"model", "models/npc_sample.mdl"}});
	ASSERT_NE(body, nullptr);
	struct
	{
		const char* attachment;
		bool attached;
	} cases[] = {{"eyes", true}, {"no_such_attachment", false}};
	for (const auto& c : cases)
	{
		// Built by hand because the parent must be set before the spawn: Spawn looks the
		// attachment up on the parent and does not try again later.
		CBaseEntity* flash = CreateEntityByName("env_muzzleflash");
		flash->KeyValue("scale", "2.5");
		flash->KeyValue("parentattachment", c.attachment);
		flash->SetAbsOrigin(Vector(90, 0, 30));
		flash->SetParent(body);
		DispatchSpawn(flash);
		ClearEffectLines();
		Fire(flash, "Fire");
		RunTicks(1);
		const std::vector<std::string> sent = ToOne("te MuzzleFlash");
		ASSERT_EQ(sent.size(), 1u) << c.attachment;
		EXPECT_EQ(TempEntValue(sent[0], "m_flScale"), 2.5f) << sent[0];
		EXPECT_EQ(TempEntValue(sent[0], "m_nType"), 1.0f) << sent[0];
		// Height tells the cases apart. The body stands at 0, so its eyes are near 64, while a
		// flash whose attachment was not found keeps the 30 it was given.
		if (c.attached)
			EXPECT_GT(TempEntValue(sent[0], "m_vecOrigin", 2), 60.0f) << "at the eyes: " << sent[0];
		else
			EXPECT_NEAR(TempEntValue(sent[0], "m_vecOrigin", 2), 30.0f, 0.2f) << "where it was put: " << sent[0];
		UTIL_Remove(flash);
		RunTicks(1);
	}
}

TEST_F(PointEmittersTest, TheLevelPrecachesTheSoundsOfTheClientsImpactEffects)
{
	// Two player slots here, so the chat sound comes too.
	ASSERT_GT(g_engineGlobals->maxClients, 1);
	// The precache asks for script sound names; the check is on the wave files behind them. The
	// last one is the chat sound, which needs more than one player slot.
	for (const char* wave : {"qvsfx/weapons/fx/underwater_bullet1.wav", "qvsfx/weapons/fx/ricochet1.wav",
							 "qvsfx/physics/water_splash1.wav", "qvsfx/weapons/explode3.wav",
							 "qvsfx/physics/splash1.wav", "qvsfx/ui/chat_message.wav"})
		EXPECT_TRUE(enginesound->IsSoundPrecached(wave)) << wave;
}

namespace
{
// Stands on the plain test base because its test starts a level itself; TearDown ends that level
// even when an assertion has stopped the test early.
class EffectKeysMapTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
};

// Numbers the effect, weapon and vehicle entities read from a level's keys themselves are named with the
// map's file and line when they cannot be read whole; the game keeps what the key's reader gives (0 here).
TEST_F(EffectKeysMapTest, KeysWhoseNumbersCannotBeReadAreNamedWithTheMapsLine)
{
	// Must exist before the level starts, since the warnings come while the map's keys are read.
	qv::LogCapture log;
	ASSERT_TRUE(TestHost().StartLevel("tests/effect_numbers")) << TestHost().LastError();
	const std::string& warnings = log.Warnings();
	const std::string file = "maps/tests/effect_numbers.ent:";
	// Each text begins with the line number in the map file and ends with the newline, so joined
	// to the file name it matches from the file to the end of the warning.
	for (const char* said : {"12: the value of \"fish_count\" (\"lots\") is not a whole number; the game reads 0\n",
							 "13: the value of \"max_range\" (\"far\") is not a number; the game reads 0\n",
							 "18: the value of \"beveragetype\" (\"cola\") is not a whole number; the game reads 0\n",
							 "23: the value of \"WindAngle\" (\"north\") is not a whole number; the game reads 0\n",
							 "29: the value of \"shootsounds\" (\"glass\") is not a whole number; the game reads 0\n",
							 "35: the value of \"color\" (\"yellow\") is not a whole number; the game reads 0\n",
							 "40: the value of \"emittime\" (\"soon\") is not a number; the game reads 0\n",
							 "44: the value of \"fademindist\" (\"near\") is not a number; the game reads 0\n",
							 "50: the value of \"pitch\" (\"down\") is not a number; the game reads 0\n",
							 "51: the value of \"spawnflags\" (\"many\") is not a whole number; the game reads 0\n",
							 "56: the value of \"barrel\" (\"front\") is not a number; the game reads 0\n"})
		EXPECT_NE(warnings.find(file + said), std::string::npos) << said << warnings;
	// These two keys must not be named in any warning.
	EXPECT_EQ(warnings.find("WindSpeed"), std::string::npos) << warnings;
	EXPECT_EQ(warnings.find("fademaxdist"), std::string::npos) << warnings;

	CBaseEntity* pool = gEntList.FindEntityByName(nullptr, "pool");
	ASSERT_NE(pool, nullptr);
	// The unreadable "lots" was read as 0, so the pool itself exists but made no fish.
	EXPECT_TRUE(gEntList.FindEntityByClassname(nullptr, "fish") == nullptr) << "no fish for a count of 0";
}
} // namespace
