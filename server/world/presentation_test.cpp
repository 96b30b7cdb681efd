// The world's level-wide settings, light styles, decals and switchable lights
// under the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "server/entry/engine_interfaces.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/world/ambient_generic.h"
#include "server/world/lights.h"
#include "shared/sound/emitsound.h"
#include "server/world/logic_test_util.h"
#include "server/world/world.h"

namespace
{
// Developer level 2 for one scope, set the way the console sets it.
class Developer2
{
public:
	Developer2() : m_var((TestHost(), cvar->FindVar("developer"))), m_old(m_var->GetInt()) { m_var->SetValueInt(2); }
	~Developer2() { m_var->SetValueInt(m_old); }
	Developer2(const Developer2&) = delete;
	Developer2& operator=(const Developer2&) = delete;

private:
	ConVar* m_var;
	int m_old;
};

class PresentationLevelTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		// Thinks due at time 0 wait for the clock to start.
		RunTicks(1);
	}
	CHostEngineServer& Engine() { return TestHost().Engine(); }
	// The styles set since the log was last cleared, "N pattern" each.
	std::vector<std::string> StyleChanges(int style)
	{
		std::vector<std::string> out;
		const std::string prefix = std::to_string(style) + " ";
		for (const std::string& line : Engine().m_lightStyleLog)
		{
			if (line.compare(0, prefix.size(), prefix) == 0)
				out.push_back(line.substr(prefix.size()));
		}
		return out;
	}
};

class WorldMapTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
};

TEST_F(WorldMapTest, TheWorldSetsItsStylesTitleBoundsAndDecalsAtLevelStart)
{
	qv::LogCapture log;
	{
		Developer2 developer;
		ASSERT_TRUE(TestHost().StartLevel("tests/presentation")) << TestHost().LastError();
	}
	CHostEngineServer& engine = TestHost().Engine();

	// The built-in styles, each set once at level start; 13 and above read "m", 63 is dark.
	EXPECT_EQ(engine.LightStyleOf(0), "m");
	EXPECT_EQ(engine.LightStyleOf(4), "mamamamamama");
	EXPECT_EQ(engine.LightStyleOf(12), "mmnnmmnnnmmnn");
	EXPECT_EQ(engine.LightStyleOf(63), "a");
	EXPECT_EQ(engine.LightStyleOf(13), "");
	EXPECT_STREQ(GetDefaultLightstyleString(13), "m");
	EXPECT_STREQ(GetDefaultLightstyleString(200), "m");
	EXPECT_STREQ(GetDefaultLightstyleString(63), "a");

	// Lights: the unnamed one is gone and never set its style; the named ones set theirs.
	EXPECT_EQ(engine.LightStyleOf(40), "");
	EXPECT_EQ(engine.LightStyleOf(33), "mamamamamama");
	EXPECT_EQ(engine.LightStyleOf(34), "a");
	EXPECT_NE(gEntList.FindEntityByName(nullptr, "baked"), nullptr);
	int lights = 0;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "light"); e;
		 e = gEntList.FindEntityByClassname(e, "light"))
		++lights;
	EXPECT_EQ(lights, 3);

	// The title is announced, cleared for a restore, and no message entity exists to show it.
	EXPECT_TRUE(log.Contains("Chapter title: CHAPTER_TWO\n"));
	CWorld* world = GetWorldEntity();
	ASSERT_NE(world, nullptr);
	EXPECT_FALSE(world->m_iszChapterTitle);
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "env_message"), nullptr);

	// Bounds read as many numbers as given.
	EXPECT_EQ(world->WorldMins(), Vector(-256, -128, 0));
	EXPECT_EQ(world->WorldMaxs(), Vector(256, 256, 128));

	// The unnamed decals went onto the shelf and left; the named one waits.
	ASSERT_EQ(engine.m_staticDecals.size(), 2u);
	EXPECT_EQ(engine.m_staticDecals[0], "decal decals/floor_mark ent=0 model=0 at=(11.0 21.0 64.0) low=0");
	EXPECT_EQ(engine.m_staticDecals[1], "decal decals/floor_mark ent=0 model=0 at=(51.0 21.0 64.0) low=1");
	EXPECT_TRUE(engine.IsDecalPrecached("decals/floor_mark"));
	TestHost().RunTicks(1);
	CBaseEntity* later = gEntList.FindEntityByName(nullptr, "later");
	ASSERT_NE(later, nullptr);
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "infodecal"), later);
}

TEST_F(WorldMapTest, AMapWithoutATitleAnnouncesNone)
{
	qv::LogCapture log;
	Developer2 developer;
	ASSERT_TRUE(TestHost().StartLevel("office1"));
	EXPECT_FALSE(log.Contains("Chapter title"));
}

TEST_F(PresentationLevelTest, ANamedDecalWaitsForItsTriggerThenLeaves)
{
	CBaseEntity* decal = Make("infodecal", "mark", {{"texture", "decals/floor_mark"}, {"origin", "0 0 1"}});
	ASSERT_NE(decal, nullptr);
	ClearEffectLines();
	RunFor(0.5f);
	EXPECT_TRUE(TempEntLines("te BSPDecal").empty());
	const EHANDLE handle = decal;
	Fire(decal, "Activate");
	EXPECT_EQ(TempEntLines("te BSPDecal").size(), 1u);
	RunFor(0.3f);
	EXPECT_EQ(handle.Get(), nullptr);
	EXPECT_TRUE(Engine().m_staticDecals.empty());

	// A decal the engine cannot find removes itself.
	qv::LogCapture log;
	EXPECT_EQ(Make("infodecal", nullptr, {{"texture", ""}}), nullptr);
}

TEST_F(PresentationLevelTest, LightsSwitchAndFadeTheirStyle)
{
	auto* lamp = static_cast<CLight*>(Make("light", "lamp", {{"style", "32"}}));
	ASSERT_NE(lamp, nullptr);
	EXPECT_EQ(Engine().LightStyleOf(32), "m");
	Fire(lamp, "TurnOff");
	EXPECT_EQ(Engine().LightStyleOf(32), "a");
	Fire(lamp, "TurnOn");
	EXPECT_EQ(Engine().LightStyleOf(32), "m");
	lamp->Use(m_probe, m_probe, USE_ON, 0.0f); // already on: nothing
	lamp->Use(m_probe, m_probe, USE_TOGGLE, 0.0f);
	EXPECT_EQ(Engine().LightStyleOf(32), "a");

	// A fade from "a" to "mmnmm": one letter every tenth of a second, then the whole pattern.
	Fire(lamp, "SetPattern", "a");
	Engine().m_lightStyleLog.clear();
	Fire(lamp, "FadeToPattern", "mmnmm");
	RunFor(2.0f);
	const std::vector<std::string> expected = {"b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "mmnmm"};
	EXPECT_EQ(StyleChanges(32), expected);

	// A fade to the same first letter sets the pattern on the first think.
	Engine().m_lightStyleLog.clear();
	Fire(lamp, "FadeToPattern", "mzzz");
	RunFor(0.5f);
	EXPECT_EQ(StyleChanges(32), std::vector<std::string>{"mzzz"});

	// A baked style ignores use but its inputs still set it.
	auto* baked = static_cast<CLight*>(Make("light", "baked", {{"style", "0"}}));
	ASSERT_NE(baked, nullptr);
	Engine().m_lightStyleLog.clear();
	baked->Use(m_probe, m_probe, USE_TOGGLE, 0.0f);
	EXPECT_TRUE(StyleChanges(0).empty());
	Fire(baked, "TurnOff");
	EXPECT_EQ(StyleChanges(0), std::vector<std::string>{"a"});

	EXPECT_EQ(Make("light", nullptr, {{"style", "35"}}), nullptr);
}

TEST_F(PresentationLevelTest, LightGlowsClampTheirDistances)
{
	qv::LogCapture log;
	CBaseEntity* glow = Make("env_lightglow", "glow", {{"MaxDist", "70000"}, {"OuterMaxDist", "100"}});
	ASSERT_NE(glow, nullptr);
	EXPECT_TRUE(log.Contains("env_lightglow maxdist too large (70000 should be 65535).\n"));
	EXPECT_FALSE(log.Contains("outermaxdist"));
	variant_t colour;
	colour.SetColor32(10, 20, 30, 255);
	FireValue(glow, "Color", colour);
	EXPECT_EQ(glow->m_clrRender.r, 10);
}
} // namespace

namespace
{
class AmbientTest : public PresentationLevelTest
{
protected:
	CAmbientGeneric* MakeAmbient(const char* name, const KeyList& keys)
	{
		KeyList all = {{"message", "ambient/hum.wav"}};
		all.insert(all.end(), keys.begin(), keys.end());
		return static_cast<CAmbientGeneric*>(Make("ambient_generic", name, all));
	}
	std::vector<CHostEngineServer::AmbientMessage>& Messages() { return Engine().m_ambientMessages; }
};

TEST_F(AmbientTest, KeysBecomeLevelsAndRates)
{
	struct Case
	{
		KeyList keys;
		int soundLevel;
		int spinup;
		int fadeout;
		int volstart;
	};
	const Case cases[] = {
		{{{"radius", "1250"}}, 70, 0, 0, 0},
		{{{"radius", "36"}, {"spinup", "100"}}, 40, 64, 0, 0},
		{{{"radius", "1250"}, {"spawnflags", "1"}, {"spinup", "1"}}, 0, 6400, 0, 0},
		{{{"radius", "0"}, {"spinup", "150"}, {"fadeout", "-3"}, {"volstart", "4"}}, 0, 64, 0, 40},
		{{{"radius", "500"}, {"fadeout", "50"}, {"volstart", "30"}}, 62, 0, 3264, 100},
	};
	for (const Case& c : cases)
	{
		CAmbientGeneric* ambient = MakeAmbient(nullptr, c.keys);
		ASSERT_NE(ambient, nullptr);
		EXPECT_EQ(ambient->SoundLevel(), c.soundLevel) << c.keys[0].second;
		EXPECT_EQ(ambient->Modulation().spinupsav, c.spinup) << c.keys.size();
		EXPECT_EQ(ambient->Modulation().fadeoutsav, c.fadeout);
		EXPECT_EQ(ambient->Modulation().volstart, c.volstart);
	}
	// Without a level the sound carries everywhere; with one it carries past its radius.
	EXPECT_EQ(MakeAmbient(nullptr, {{"radius", "0"}})->MaxRadius(), -1.0f);
	EXPECT_GT(MakeAmbient(nullptr, {{"radius", "300"}})->MaxRadius(), 300.0f);

	qv::LogCapture log;
	EXPECT_EQ(Make("ambient_generic", "mute", {{"origin", "1 2 3"}}), nullptr);
	EXPECT_TRUE(log.Contains("Empty ambient_generic (mute) at 1.00, 2.00, 3.00\n"));
}

TEST_F(AmbientTest, ACyclicSpinUpClimbsWithEachToggleThenHolds)
{
	CAmbientGeneric* ambient = MakeAmbient("motor", {{"preset", "23"}, {"health", "10"}});
	ASSERT_NE(ambient, nullptr);
	EXPECT_TRUE(ambient->IsActive());
	EXPECT_EQ(ambient->Modulation().pitchrun, 111);
	EXPECT_EQ(ambient->Modulation().pitch, 75);
	const int expected[] = {147, 183, 219, 255, 255, 255, 255};
	for (int step : expected)
	{
		Fire(ambient, "ToggleSound");
		EXPECT_EQ(ambient->Modulation().pitchrun, step);
		EXPECT_TRUE(ambient->IsActive());
	}
	Fire(ambient, "StopSound");
	EXPECT_TRUE(ambient->IsActive());

	// The spin-up climbs a quarter-step of 832/256 per think up to the running pitch.
	RunFor(30.0f);
	EXPECT_EQ(ambient->Modulation().pitch, 255);
	ASSERT_FALSE(Messages().empty());
	EXPECT_EQ(Messages().back().pitch, 255);
	EXPECT_EQ(Messages().back().flags & SND_CHANGE_PITCH, SND_CHANGE_PITCH);
}

TEST_F(AmbientTest, AFadingSoundWindsDownAndStops)
{
	CAmbientGeneric* ambient =
		MakeAmbient("fan", {{"health", "10"}, {"volstart", "2"}, {"fadein", "1"}, {"fadeout", "60"}});
	ASSERT_NE(ambient, nullptr);
	RunFor(1.0f);
	Messages().clear();
	RunFor(20.0f);
	EXPECT_EQ(ambient->Modulation().vol, 100);
	Messages().clear();

	Fire(ambient, "ToggleSound");
	EXPECT_FALSE(ambient->IsActive());
	EXPECT_TRUE(Messages().empty()); // no stop yet: the volume winds down first
	RunFor(20.0f);
	ASSERT_GE(Messages().size(), 2u);
	EXPECT_LT(Messages()[Messages().size() - 2].volume, 0.3f);
	EXPECT_EQ(Messages().back().flags, SND_STOP);

	// "Volume" is clamped to 10, then counted in percent.
	Fire(ambient, "PlaySound");
	EXPECT_TRUE(ambient->IsActive());
	variant_t loud;
	loud.SetFloat(12.0f);
	FireValue(ambient, "Volume", loud);
	EXPECT_EQ(ambient->Modulation().vol, 100);
	EXPECT_EQ(Messages().back().flags, SND_CHANGE_VOL);
	EXPECT_FLOAT_EQ(Messages().back().volume, 1.0f);

	// A client that lost its sounds hears every playing ambient sound again.
	Messages().clear();
	RestartAmbientSounds();
	ASSERT_EQ(Messages().size(), 1u);
	EXPECT_EQ(Messages()[0].flags, SND_CHANGE_VOL);
	EXPECT_EQ(Messages()[0].sample, "ambient/hum.wav");
}

TEST_F(AmbientTest, TheOscillatorBendsPitchAroundItsBase)
{
	CAmbientGeneric* ambient = MakeAmbient("wobble", {{"health", "10"}, {"pitch", "100"}, {"lfotype", "1"},
													 {"lforate", "100"}, {"lfomodpitch", "50"}});
	ASSERT_NE(ambient, nullptr);
	EXPECT_EQ(ambient->Modulation().pitch, 101); // a pitch that will bend is never sent as 100
	Messages().clear();
	RunFor(3.0f);
	int high = 0, low = 0;
	for (const auto& m : Messages())
	{
		high += m.pitch == 164;
		low += m.pitch == 37;
	}
	EXPECT_GT(high, 0);
	EXPECT_GT(low, 0);
	EXPECT_EQ(ambient->Modulation().pitch, 101);
}
} // namespace
