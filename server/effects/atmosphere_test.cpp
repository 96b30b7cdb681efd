// The level's wind and fog under the host: the wind entity keeps the global
// wind blowing and networks only its record; the first fog controller's fog
// reaches every player's own data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/testing/qv_testing.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/client_drawn.h"
#include "server/effects/oneshot_particles.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/world/fog_controller.h"
#include "server/world/skycamera.h"
#include "shared/effects/env_wind_shared.h"

namespace
{
// Each test makes entities from level keys, drives them with inputs and ticks, then checks the
// result either in the entity's own fields or as a connected client received it. Two viewers join
// during setup and are addressed as clients 1 and 2. Client 2 sees nothing of the world, so data
// that reaches it was sent regardless of visibility. The wind and the governing fog controller are
// shared by the whole level, not held per entity, so a test removes what it made and runs a tick
// before it ends.
class AtmosphereTest : public EffectEntityTest
{
protected:
	// The base fixture is set up first; the viewers then join as the clients the tests address by
	// number.
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		ConnectViewers();
	}
	// The client number is the player's edict index, so that client must already be connected: the
	// player is used without a null check. The result refers to the live data, so later ticks show
	// through a reference kept by the caller.
	CPlayerLocalData& Local(int client)
	{
		return ToBasePlayer(CBaseEntity::FromEdictIndex(client))->m_Local;
	}
};

TEST_F(AtmosphereTest, WindBlowsGustsAndIsSentToEveryClient)
{
	// The wind is global and outlives the entity that drives it, so it is reset before this test
	// reads it.
	ResetWindVelocity();
	// Equal minimum and maximum speeds leave no random range: calm is 30 and a gust is 120. The
	// gust delays are given with the minimum above the maximum, and gusts are still expected.
	CBaseEntity* wind = Make("env_wind", "wind",
							 {{"minwind", "30"}, {"maxwind", "30"}, {"mingust", "120"}, {"maxgust", "120"},
							  {"mingustdelay", "2"}, {"maxgustdelay", "1"}, {"gustdirchange", "0"}, {"angles", "0 90 0"}});
	ASSERT_NE(wind, nullptr);
	EXPECT_TRUE(wind->IsEffectActive(EFFECTF_NODRAW));
	RunFor(1.0f);
	Vector velocity;
	GetCurrentWindVelocity(0.0f, velocity);
	// Calm at 30 give or take the wobble, blowing along +y (yaw 90, wobble up to 10 degrees).
	EXPECT_NEAR(velocity.Length(), 30.0f, 30.0f * 0.2f + 0.01f);
	// Ten degrees off +y at speed 30 gives x about 5.2 and y about 29.5, so y stays the larger
	// even at the widest wobble.
	EXPECT_GT(velocity.y, std::fabs(velocity.x));
	// The peak is kept because a gust may have died down again by the last sample. A hundred steps
	// of 0.1 make the ten seconds. The threshold of 100 lies well above the calm ceiling of 36 (30
	// plus a fifth), so wobble alone cannot pass it.
	float strongest = 0.0f;
	for (int i = 0; i < 100; ++i)
	{
		RunFor(0.1f);
		GetCurrentWindVelocity(0.0f, velocity);
		strongest = std::fmax(strongest, velocity.Length());
	}
	EXPECT_GT(strongest, 100.0f) << "a gust came within ten seconds";
	// The wind is sent to both clients, even the one that sees nothing of the world.
	EXPECT_TRUE(Sent(1, wind));
	EXPECT_TRUE(Sent(2, wind));
	UTIL_Remove(wind);
	RunTicks(1);
}

TEST_F(AtmosphereTest, OnlyTheFirstFogControllerGovernsAndDeletingItTurnsFogOff)
{
	// Capturing starts before the first controller is made, so the check that a lone controller
	// gives no warning covers its creation.
	qv::LogCapture log;
	CBaseEntity* first = Make("env_fog_controller", "fog1",
							  {{"fogenable", "1"}, {"fogstart", "100"}, {"fogend", "900"}, {"farz", "2000"},
							   {"fogcolor", "10 20 30"}, {"fogcolor2", "40 50 60"}, {"fogblend", "1"}});
	EXPECT_EQ(log.Warnings().find("multiple fog controllers"), std::string::npos);
	CBaseEntity* second = Make("env_fog_controller", "fog2", {{"fogenable", "1"}, {"farz", "500"}});
	EXPECT_NE(log.Warnings().find("Found multiple fog controllers in the same level.\n"), std::string::npos);
	RunTicks(2);
	// Both players are checked because each holds a copy of the fog. A far clip of 2000 rather
	// than 500 shows that the second controller did not take over.
	for (int client : {1, 2})
	{
		const fogparams_t& fog = Local(client).m_fog;
		EXPECT_TRUE(fog.enable);
		EXPECT_TRUE(fog.blend);
		EXPECT_EQ(fog.farz, 2000.0f);
		EXPECT_EQ(fog.start, 100.0f);
		EXPECT_EQ(fog.end, 900.0f);
		EXPECT_EQ(fog.colorPrimary.g, 20);
		EXPECT_EQ(fog.colorSecondary.b, 60);
	}

	// Deleting the unregistered one warns again and leaves the first governing.
	log.Clear();
	// The log was just emptied, so the warning found below must come from this deletion and not
	// from the second controller's creation.
	UTIL_Remove(second);
	RunTicks(2);
	EXPECT_NE(log.Warnings().find("Found multiple fog controllers"), std::string::npos);
	EXPECT_EQ(Local(1).m_fog.farz, 2000.0f);

	Fire(first, "SetFarZ", "3000");
	// Yaw 90 faces +y, so the fog direction, which points against the facing, becomes (0, -1).
	Fire(first, "SetAngles", "0 90 0");
	RunTicks(1);
	EXPECT_EQ(Local(1).m_fog.farz, 3000.0f);
	EXPECT_NEAR(Local(1).m_fog.dirPrimary.x, 0.0f, 1e-5f);
	EXPECT_NEAR(Local(1).m_fog.dirPrimary.y, -1.0f, 1e-5f);

	// Deleting the registered one: fog off, no far clip, colours and distances kept.
	UTIL_Remove(first);
	RunTicks(2);
	const fogparams_t& fog = Local(1).m_fog;
	EXPECT_FALSE(fog.enable);
	EXPECT_EQ(fog.farz, -1.0f);
	EXPECT_EQ(fog.start, 100.0f);
	EXPECT_EQ(fog.colorPrimary.r, 10);

	// The next controller made registers itself.
	CBaseEntity* third = Make("env_fog_controller", "fog3", {{"fogenable", "1"}, {"farz", "700"}});
	RunTicks(1);
	// Reaching 700 shows that deleting the first controller freed its place. Had it stayed
	// registered, this one would have been turned away like the second.
	EXPECT_EQ(Local(1).m_fog.farz, 700.0f);
	UTIL_Remove(third);
	RunTicks(1);
}

TEST_F(AtmosphereTest, FogInputsChangeOnlyWhatDiffersAndUnchangedFogSendsNothing)
{
	// Yaw 180 faces -x, so the direction against it is the +1 on x checked below. No fogenable key
	// is given, so the switch keeps the value it was constructed with.
	CBaseEntity* fog = Make("env_fog_controller", "fog", {{"use_angles", "1"}, {"angles", "0 180 0"}});
	RunTicks(2);
	CPlayerLocalData& local = Local(1);
	// use_angles aims the direction against the entity's facing.
	EXPECT_NEAR(local.m_fog.dirPrimary.x, 1.0f, 1e-5f);
	EXPECT_FALSE(local.m_fog.enable) << "construction clears the fog's switch";

	Fire(fog, "TurnOn");
	Fire(fog, "SetStartDist", "250");
	// Text that is not a number leaves the end distance at 0 and does not disturb the inputs
	// around it.
	Fire(fog, "SetEndDist", "not a number");
	Fire(fog, "SetColor", "1 2 3");
	RunTicks(1);
	EXPECT_TRUE(local.m_fog.enable);
	EXPECT_EQ(local.m_fog.start, 250.0f);
	EXPECT_EQ(local.m_fog.end, 0.0f);
	EXPECT_EQ(local.m_fog.colorPrimary.b, 3);

	// Nothing differs: the player's data is not marked for sending.
	Fire(fog, "TurnOn");
	// The count is taken after the redundant TurnOn, and the fill is then called directly with no
	// tick between, so a change in the count can come only from that fill.
	const int before = local.m_nChanges;
	FillFogParamsFromController(local.m_fog);
	EXPECT_EQ(local.m_nChanges, before);
	Fire(fog, "SetFarZ", "3000");
	FillFogParamsFromController(local.m_fog);
	// One differing value raises the count by exactly one; the fields that match add nothing.
	EXPECT_EQ(local.m_nChanges, before + 1);
	EXPECT_EQ(local.m_fog.farz, 3000.0f);
	UTIL_Remove(fog);
	RunTicks(1);
}

TEST_F(AtmosphereTest, SunTakesItsDirectionFromAnglesOrItsTarget)
{
	// The first case puts the sun opposite its yaw and 45 degrees up: yaw 90 faces +y, so y is
	// -0.7071, and pitch -45 gives z of +0.7071. A target that is not found gives straight up, the
	// same as no keys at all. With a found target the offset is normalized: (300, 0, 0) becomes
	// (1, 0, 0).
	const struct
	{
		KeyList keys;
		Vector direction;
	} cases[] = {
		{{{"use_angles", "1"}, {"pitch", "-45"}, {"angle", "90"}}, Vector(0.0f, -0.7071f, 0.7071f)},
		{{{"target", "nowhere"}}, Vector(0.0f, 0.0f, 1.0f)},
		{{}, Vector(0.0f, 0.0f, 1.0f)},
		// Towards the sun from its target, whatever the distance.
		{{{"target", "sunmark"}, {"origin", "0 0 100"}}, Vector(0.0f, 0.0f, 1.0f)},
		{{{"target", "sunmark"}, {"origin", "300 0 0"}}, Vector(1.0f, 0.0f, 0.0f)},
	};
	// The mark must exist before the suns, since each sun's direction is read right after it is
	// made, with no tick in which to look the target up later.
	CBaseEntity* mark = Make("info_target", "sunmark", {{"origin", "0 0 0"}});
	for (const auto& c : cases)
	{
		CBaseEntity* sun = Make("env_sun", "sun", c.keys);
		const Vector direction = Field<Vector>(sun, "m_vDirection");
		EXPECT_NEAR(direction.x, c.direction.x, 1e-4f);
		EXPECT_NEAR(direction.y, c.direction.y, 1e-4f);
		EXPECT_NEAR(direction.z, c.direction.z, 1e-4f);
		EXPECT_EQ(Field<int>(sun, "m_nSize"), 16);
		RunTicks(1);
		EXPECT_TRUE(Sent(2, sun)) << "the sun is sent to everyone";
		UTIL_Remove(sun);
	}
	UTIL_Remove(mark);
	RunTicks(1);
}

TEST_F(AtmosphereTest, SunColourSetByInputReachesTheClients)
{
	CBaseEntity* sun = Make("env_sun", "sun", {{"rendercolor", "10 20 30"}});
	// The clients first receive the original colour, so the value checked later has to arrive as a
	// change and not as part of the sun's first update.
	RunTicks(1);
	Fire(sun, "SetColor", "200 100 50");
	RunTicks(1);
	const color32 colour = Field<color32>(sun, "m_clrRender");
	EXPECT_EQ(colour.r, 200);
	// The client's value is one number with red in the top byte: 200, 100 and 50 give 3362009600
	// plus the alpha. The casts matter because 200 shifted left by 24 does not fit a signed int.
	const uint32_t packed = static_cast<uint32_t>(colour.r) << 24 | static_cast<uint32_t>(colour.g) << 16 |
							static_cast<uint32_t>(colour.b) << 8 | static_cast<uint32_t>(colour.a);
	EXPECT_EQ(Clients().Value(2, sun->entindex(), "m_clrRender"), std::to_string(packed))
		<< "the new colour is sent, not left for some other change to carry";
	UTIL_Remove(sun);
	RunTicks(1);
}

TEST_F(AtmosphereTest, StarfieldSwitchesAndTakesItsDensity)
{
	CBaseEntity* stars = Make("env_starfield", "stars");
	EXPECT_FALSE(Field<bool>(stars, "m_bOn"));
	EXPECT_EQ(Field<float>(stars, "m_flDensity"), 1.0f);
	Fire(stars, "TurnOn");
	Fire(stars, "SetDensity", "2.5");
	EXPECT_TRUE(Field<bool>(stars, "m_bOn"));
	EXPECT_EQ(Field<float>(stars, "m_flDensity"), 2.5f);
	// Text that is not a number sets the density to 0; it does not keep the earlier 2.5.
	Fire(stars, "SetDensity", "thick");
	EXPECT_EQ(Field<float>(stars, "m_flDensity"), 0.0f);
	UTIL_Remove(stars);
	RunTicks(1);
}

TEST_F(AtmosphereTest, DynamicLightFlagsSwitchAndItAimsOnlyWithATarget)
{
	CBaseEntity* light = Make("light_dynamic", "lamp",
							  {{"spawnflags", "2"}, {"_light", "255 128 0"}, {"distance", "400"}, {"style", "5"},
							   {"pitch", "30"}, {"brightness", "3"}, {"_cone", "45"}});
	// The spawnflags value moves into the light's own flags, and the entity's spawnflags are left
	// at 0.
	EXPECT_EQ(Field<unsigned char>(light, "m_Flags"), 2);
	EXPECT_EQ(Field<unsigned char>(light, "m_ActualFlags"), 2);
	EXPECT_EQ(Field<unsigned char>(light, "m_LightStyle"), 5);
	EXPECT_EQ(Field<float>(light, "m_Radius"), 400.0f);
	EXPECT_EQ(Field<int>(light, "m_Exponent"), 3);
	EXPECT_EQ(light->m_spawnflags, 0) << "the flags are the light's own";
	EXPECT_EQ(light->m_clrRender.g, 128);
	// The pitch key is applied with its sign turned, so 30 becomes -30.
	EXPECT_FLOAT_EQ(light->GetAbsAngles().x, -30.0f);
	EXPECT_EQ(light->GetNextThinkTick(), -1) << "no target, no think";

	// Bit 1 means switched off, while the 2 from the spawnflags must survive each switch: off is 2
	// + 1 = 3, on is 2. The steps build on one another, so their order matters.
	const struct
	{
		const char* input;
		unsigned char flags;
	} steps[] = {{"TurnOff", 3}, {"TurnOn", 2}, {"Toggle", 3}, {"Toggle", 2}};
	for (const auto& step : steps)
	{
		Fire(light, step.input);
		EXPECT_EQ(Field<unsigned char>(light, "m_Flags"), step.flags) << step.input;
	}
	Fire(light, "distance", "120");
	EXPECT_EQ(Field<float>(light, "m_Radius"), 120.0f);

	CBaseEntity* mark = Make("info_target", "lampmark", {{"origin", "0 100 0"}});
	CBaseEntity* aimed = Make("light_dynamic", "aimed", {{"target", "lampmark"}, {"origin", "0 0 0"}});
	// Aiming happens in a think, so time has to pass before the angles are read. From the origin
	// to (0, 100, 0) is yaw 90.
	RunFor(0.3f);
	EXPECT_NEAR(aimed->GetAbsAngles().y, 90.0f, 0.01f);
	// The think stays scheduled after the light has aimed.
	EXPECT_NE(aimed->GetNextThinkTick(), -1);
	UTIL_Remove(mark);
	UTIL_Remove(aimed);
	UTIL_Remove(light);
	RunTicks(1);
}

TEST_F(AtmosphereTest, TextureToggleStepsEveryTargetTogether)
{
	// Two brushes share the targeted name and the third does not, so the third shows that the
	// toggle reaches no further than its target.
	CBaseEntity* panels[] = {Make("func_brush", "panel"), Make("func_brush", "panel"), Make("func_brush", "other")};
	panels[1]->m_iTextureFrameIndex = 255;
	CBaseEntity* untargeted = Make("env_texturetoggle", "idle");
	Fire(untargeted, "IncrementTextureIndex");
	Fire(untargeted, "SetTextureIndex", "7");
	EXPECT_EQ(panels[0]->m_iTextureFrameIndex, 0) << "no target changes nothing";

	CBaseEntity* toggle = Make("env_texturetoggle", "toggle", {{"target", "panel"}});
	Fire(toggle, "IncrementTextureIndex");
	EXPECT_EQ(panels[0]->m_iTextureFrameIndex, 1);
	// Each brush steps from its own index, 0 to 1 and 255 to 256; the toggle does not copy one
	// brush's index to the other.
	EXPECT_EQ(panels[1]->m_iTextureFrameIndex, 256) << "grows past 8 bits here; the wire keeps the low bits";
	EXPECT_EQ(panels[2]->m_iTextureFrameIndex, 0);
	Fire(toggle, "SetTextureIndex", "4");
	EXPECT_EQ(panels[0]->m_iTextureFrameIndex, 4);
	EXPECT_EQ(panels[1]->m_iTextureFrameIndex, 4);
	Fire(toggle, "SetTextureIndex", "four");
	// The word is not parsed as a number, so the index goes to 0 and does not stay at 4.
	EXPECT_EQ(panels[0]->m_iTextureFrameIndex, 0);
	for (CBaseEntity* entity : {panels[0], panels[1], panels[2], untargeted, toggle})
		UTIL_Remove(entity);
	RunTicks(1);
}

TEST_F(AtmosphereTest, DetailControllerTakesItsDistancesAndIgnoresOtherKeys)
{
	CBaseEntity* detail =
		Make("env_detail_controller", "detail", {{"fademindist", "400"}, {"fademaxdist", "1200"}, {"colour", "1"}});
	EXPECT_FALSE(detail->GetEntityName()) << "even its name is ignored";
	RunTicks(1);
	// Sent even to the client that sees nothing of the world.
	EXPECT_EQ(Clients().Value(2, detail->entindex(), "m_flFadeStartDist"), "400");
	EXPECT_EQ(Clients().Value(2, detail->entindex(), "m_flFadeEndDist"), "1200");
	UTIL_Remove(detail);
	RunTicks(1);
}

TEST_F(AtmosphereTest, DustFlagsColourAndLifetimesAsTheClientReceivesThem)
{
	// The expected numbers are sums of bits: 1 for switched on, 2 for motes, 4 for frozen. Motes
	// that start enabled are 1 + 2 = 3, and a frozen cloud is 1 + 4 = 5. StartDisabled counts by
	// its value, so "0" leaves the cloud on.
	const struct
	{
		const char* className;
		KeyList keys;
		const char* flags;
	} cases[] = {
		{"func_dustmotes", {}, "3"},
		{"func_dustmotes", {{"StartDisabled", "1"}}, "2"},
		{"func_dustcloud", {}, "1"},
		{"func_dustcloud", {{"Frozen", "1"}}, "5"},
		{"func_dustcloud", {{"Frozen", "1"}, {"StartDisabled", "0"}}, "5"},
	};
	for (const auto& c : cases)
	{
		// The case table is const, so its keys are copied before the model is added.
		KeyList keys = c.keys;
		keys.push_back({"model", "*1"}); // a volume the client is sent
		CBaseEntity* dust = Make(c.className, "dust", keys);
		RunTicks(1);
		EXPECT_EQ(Clients().Value(1, dust->entindex(), "m_DustFlags"), c.flags) << c.className;
		UTIL_Remove(dust);
	}

	CBaseEntity* motes = Make("func_dustmotes", "motes",
							  {{"model", "*1"}, {"StartDisabled", "1"}, {"Color", "255 0 0 255"}, {"Alpha", "128"},
							   {"LifetimeMin", "15"}, {"LifetimeMax", "15"}});
	Fire(motes, "TurnOn");
	RunTicks(1);
	// Switching on adds bit 1 to the 2 that marks motes, and TurnOff below takes it away again.
	EXPECT_EQ(Field<int>(motes, "m_DustFlags"), 3);
	EXPECT_EQ(Clients().Value(1, motes->entindex(), "m_DustFlags"), "3");
	const color32 colour = Field<color32>(motes, "m_Color");
	EXPECT_EQ(colour.r, 255);
	EXPECT_EQ(colour.a, 128) << "the Alpha key overrides the colour's alpha";
	// Four bits carry 15, the longest lifetime, whole.
	EXPECT_EQ(Clients().Value(1, motes->entindex(), "m_LifetimeMin"), "15");
	Fire(motes, "TurnOff");
	EXPECT_EQ(Field<int>(motes, "m_DustFlags"), 2);
	UTIL_Remove(motes);
	RunTicks(1);
}

TEST_F(AtmosphereTest, DustPuffSendsDustAlongItsFacing)
{
	CBaseEntity* puff =
		Make("env_dustpuff", "puff", {{"origin", "10 20 30"}, {"angles", "0 90 0"}, {"scale", "8"}, {"speed", "40"}});
	// Earlier effect lines are dropped so that exactly one line, from this input, is left to
	// count.
	ClearEffectLines();
	Fire(puff, "SpawnDust");
	const std::vector<std::string> lines = Lines("te Dust to=1 ");
	ASSERT_EQ(lines.size(), 1u);
	const std::string& line = lines[0];
	EXPECT_NE(line.find("m_vecOrigin[0]=10 m_vecOrigin[1]=20 m_vecOrigin[2]=30"), std::string::npos) << line;
	// Four bits a component: zero arrives as the nearest of the fifteen steps.
	float x = 9.0f, y = 9.0f, z = 9.0f;
	const size_t at = line.find("m_vecDirection=");
	ASSERT_NE(at, std::string::npos) << line;
	ASSERT_EQ(sscanf(line.c_str() + at, "m_vecDirection=%f %f %f", &x, &y, &z), 3) << line;
	// Fifteen steps from -1 to 1 are 2/15 apart, and zero falls midway between two of them, so it
	// arrives 1/15 off. The facing's y of 1 is the top step and arrives exact.
	EXPECT_NEAR(x, 0.0f, 1.0f / 15.0f + 1e-4f);
	EXPECT_FLOAT_EQ(y, 1.0f);
	EXPECT_NEAR(z, 0.0f, 1.0f / 15.0f + 1e-4f);
	// The trailing space keeps a size such as 80 from matching.
	EXPECT_NE(line.find("m_flSize=8 "), std::string::npos) << line;
	EXPECT_NE(line.find("m_flSpeed=40"), std::string::npos) << line;
	UTIL_Remove(puff);
	RunTicks(1);
}

TEST_F(AtmosphereTest, ClientDrawnEntitiesTakeTheirKeys)
{
	// A precipitation type outside the accepted range, above or below, becomes 0. The QV_Ember
	// rows without keys pin its defaults, and the last of its rows shows that a key still
	// overrides one.
	const struct
	{
		const char* className;
		KeyList keys;
		const char* field;
		int value;
	} cases[] = {
		{"func_precipitation", {{"preciptype", "2"}}, "m_nPrecipType", 2},
		{"func_precipitation", {{"preciptype", "5"}}, "m_nPrecipType", 0},
		{"func_precipitation", {{"preciptype", "-1"}}, "m_nPrecipType", 0},
		{"env_embers", {{"density", "30"}}, "m_nDensity", 30},
		{"env_embers", {{"lifetime", "4"}}, "m_nLifetime", 4},
		{"env_embers", {{"speed", "12"}}, "m_nSpeed", 12},
		{"QV_Ember", {}, "m_nDensity", 50},
		{"QV_Ember", {}, "m_nLifetime", 2},
		{"QV_Ember", {}, "m_nSpeed", 16},
		{"QV_Ember", {{"speed", "40"}}, "m_nSpeed", 40},
		{"env_physwire", {{"Density", "7"}}, "m_nDensity", 7},
	};
	for (const auto& c : cases)
	{
		CBaseEntity* entity = Make(c.className, "drawn", c.keys);
		EXPECT_EQ(Field<int>(entity, c.field), c.value) << c.className << " " << c.field;
		UTIL_Remove(entity);
	}
	RunTicks(1);
}

TEST_F(AtmosphereTest, EmbersStartAndAnswerUsesByTheirFlags)
{
	// Embers without a name start on, since no input could reach them by name; named ones start
	// off unless flag 1 is set.
	const struct
	{
		const char* name;
		const char* flags;
		bool startsOn;
	} starts[] = {{nullptr, "0", true}, {"named", "0", false}, {"named", "1", true}};
	for (const auto& s : starts)
	{
		CBaseEntity* embers = Make("env_embers", s.name, {{"spawnflags", s.flags}});
		EXPECT_EQ(Field<bool>(embers, "m_bEmit"), s.startsOn) << (s.name ? s.name : "unnamed") << " " << s.flags;
		UTIL_Remove(embers);
	}

	// Without the toggle flag only the first use counts.
	CBaseEntity* once = Make("env_embers", "once");
	once->Use(m_probe, m_probe, USEMODE_ON, 0.0f);
	once->Use(m_probe, m_probe, USEMODE_OFF, 0.0f);
	EXPECT_TRUE(Field<bool>(once, "m_bEmit"));
	CBaseEntity* toggle = Make("env_embers", "toggle", {{"spawnflags", "2"}});
	// With the toggle flag set, each use type is obeyed: SET turns on at 1.5 and off at 0.5, and
	// TOGGLE flips the state left by the row before, so the rows must run in this order.
	const struct
	{
		UseMode type;
		float value;
		bool emit;
	} uses[] = {{USEMODE_ON, 0.0f, true}, {USEMODE_OFF, 0.0f, false}, {USEMODE_SET, 1.5f, true}, {USEMODE_SET, 0.5f, false},
				{USEMODE_TOGGLE, 0.0f, true}, {USEMODE_TOGGLE, 0.0f, false}};
	for (const auto& u : uses)
	{
		toggle->Use(m_probe, m_probe, u.type, u.value);
		EXPECT_EQ(Field<bool>(toggle, "m_bEmit"), u.emit) << u.type << " " << u.value;
	}

	CBaseEntity* ember = Make("QV_Ember", "ember");
	Fire(ember, "Disable");
	EXPECT_FALSE(Field<bool>(ember, "m_bEmit"));
	Fire(ember, "Enable");
	EXPECT_TRUE(Field<bool>(ember, "m_bEmit"));
	// A pitch of -90 points straight up.
	EXPECT_FLOAT_EQ(ember->GetAbsAngles().x, -90.0f);
	for (CBaseEntity* e : {once, toggle, ember})
		UTIL_Remove(e);
	RunTicks(1);
}

TEST_F(AtmosphereTest, QuadraticBeamCarriesItsEndsToTheClient)
{
	// The points are passed as start, control, end. The client gets the third as m_targetPosition
	// and the second as m_controlPosition, so swapping the last two would fail both checks below.
	CEnvQuadraticBeam* beam = MakeQuadraticBeam("sprites/laserbeam.vmt", Vector(0.0f, 0.0f, 64.0f),
												Vector(50.0f, 0.0f, 128.0f), Vector(100.0f, 0.0f, 64.0f), 6.0f, nullptr);
	ASSERT_NE(beam, nullptr);
	EXPECT_EQ(beam->m_flWidth, 6.0f);
	EXPECT_EQ(beam->m_nRenderMode, 5);
	RunTicks(1);
	EXPECT_EQ(Clients().Value(1, beam->entindex(), "m_targetPosition"), "100 0 64");
	EXPECT_EQ(Clients().Value(1, beam->entindex(), "m_controlPosition"), "50 0 128");
	UTIL_Remove(beam);
	RunTicks(1);
}

TEST_F(AtmosphereTest, SteamJetsFaceLeftOnlyAsSteamJetsAndSwitch)
{
	// The class name alone decides the facing: both classes get the same keys, yet only
	// env_steamjet faces left. InitialState decides whether the jet emits from the start.
	const struct
	{
		const char* className;
		const char* initial;
		bool faceLeft;
		int emit;
	} cases[] = {{"env_steamjet", "0", true, 0}, {"env_steam", "0", false, 0}, {"env_steam", "1", false, 1}};
	for (const auto& c : cases)
	{
		CBaseEntity* jet = Make(c.className, "jet", {{"InitialState", c.initial}, {"JetLength", "80"}});
		EXPECT_EQ(Field<bool>(jet, "m_bFaceLeft"), c.faceLeft) << c.className;
		EXPECT_EQ(Field<int>(jet, "m_bEmit"), c.emit) << c.className << " " << c.initial;
		EXPECT_EQ(Field<float>(jet, "m_JetLength"), 80.0f);
		UTIL_Remove(jet);
	}
	CBaseEntity* jet = Make("env_steam", "jet");
	// Each step starts from the state the one before left, so the first Toggle turns the jet off
	// and the second turns it on.
	const struct
	{
		const char* input;
		int emit;
	} steps[] = {{"TurnOn", 1}, {"Toggle", 0}, {"Toggle", 1}, {"TurnOff", 0}};
	for (const auto& step : steps)
	{
		Fire(jet, step.input);
		EXPECT_EQ(Field<int>(jet, "m_bEmit"), step.emit) << step.input;
	}
	Fire(jet, "Rate", "25");
	EXPECT_EQ(Field<float>(jet, "m_Rate"), 25.0f);
	UTIL_Remove(jet);
	RunTicks(1);
}

TEST_F(AtmosphereTest, OneShotParticleEffects)
{
	// The cast is unchecked and relies on this class name creating a ParticleSmokeGrenade.
	auto* grenade = static_cast<ParticleSmokeGrenade*>(Make("env_particlesmokegrenade", "smoke"));
	EXPECT_EQ(grenade->m_CurrentStage, 0);
	EXPECT_EQ(grenade->m_FadeStartTime, 17.0f);
	EXPECT_EQ(grenade->m_FadeEndTime, 22.0f);
	// Filling moves the stage from 0 to 1, and the new window replaces the default fade times of
	// 17 and 22.
	grenade->BeginFill();
	grenade->SetFadeWindow(3.0f, 8.0f);
	EXPECT_EQ(grenade->m_CurrentStage, 1);
	EXPECT_EQ(grenade->m_FadeEndTime, 8.0f);
	EXPECT_EQ(grenade->CollisionProp()->OBBMaxs(), Vector(50.0f, 50.0f, 50.0f));

	MovieExplosion* explosion = MovieExplosion::CreateMovieExplosion(Vector(10.0f, 20.0f, 30.0f));
	ASSERT_NE(explosion, nullptr);
	EXPECT_EQ(explosion->GetAbsOrigin(), Vector(10.0f, 20.0f, 30.0f));
	UTIL_Remove(explosion);
	UTIL_Remove(grenade);
	RunTicks(1);
}
} // namespace
