// The thumper under the in-process host: its wind-up from a random rate, what
// a blow does at different rates and dust scales, and its repellant following
// the inputs.
#include "server/npc_creatures/prop_thumper.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/npc_creatures/antlion_repellant.h"
#include "server/entry/util_messages.h"
#include "server/player/player.h"
#include "server/world/logic_test_util.h"

namespace
{
class ThumperTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		TestHost().EngineTrace().ClearWorld();
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
	}
	CPropThumper* MakeThumper(const KeyList& keys = {})
	{
		return static_cast<CPropThumper*>(Make("prop_thumper", "thumper", keys));
	}
	static int CountSounds(const char* name)
	{
		int count = 0;
		for (const std::string& line : TestHost().EngineSound().m_log)
			count += line.find(name) != std::string::npos;
		return count;
	}
	static float FloatAt(const std::vector<uint8_t>& bytes, size_t at)
	{
		float value = 0.0f;
		if (at + sizeof(value) <= bytes.size())
			std::memcpy(&value, bytes.data() + at, sizeof(value));
		return value;
	}
};
} // namespace

TEST_F(ThumperTest, ARandomStartingRateReachesFullSpeedWithinFiveSeconds)
{
	CPropThumper* thumper = MakeThumper();
	ASSERT_TRUE(thumper);
	const float start = thumper->GetPlaybackRate();
	EXPECT_GE(start, 0.0f);
	EXPECT_LE(start, 1.0f);
	EXPECT_EQ(thumper->m_iDustScale, 128) << "0 becomes 128";
	RunFor(1.05f); // the first think starts the motor
	// Fifty thinks of 0.1 s each; the host's tick rounds each interval up to a whole tick.
	RunFor(5.3f);
	EXPECT_FLOAT_EQ(thumper->GetPlaybackRate(), 1.0f);

	// "Disable" then "Enable" within a second turns the rate round without a jump; both sounds play.
	TestHost().EngineSound().m_log.clear();
	Fire(thumper, "Disable");
	RunFor(0.5f);
	const float down = thumper->GetPlaybackRate();
	EXPECT_LT(down, 1.0f);
	EXPECT_GT(down, 0.85f);
	Fire(thumper, "Enable");
	RunFor(0.2f);
	EXPECT_GT(thumper->GetPlaybackRate(), down);
	EXPECT_EQ(CountSounds("coast.thumper_shutdown"), 1);
	EXPECT_EQ(CountSounds("coast.thumper_startup"), 1);
}

TEST_F(ThumperTest, ABlowShakesHearsAndSoundsByRateAndDustScale)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Near"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_TRUE(player);
	player->SetAbsOrigin(Vector(0, 0, 0));
	// Standing: players in the air feel no shake.
	player->SetGroundEntity(CBaseEntity::FromEdictIndex(0));
	float shakeDistance = -1.0f;
	struct Case
	{
		const char* dustscale;
		float rate;
		const char* hit; // null: no hit sound
	} cases[] = {
		{"0", 0.5f, nullptr},
		{"0", 1.0f, "coast.thumper_hit"},
		{"256", 1.0f, "coast.thumper_large_hit"},
		{"256", 0.7f, "coast.thumper_large_hit"},
	};
	for (const Case& c : cases)
	{
		CPropThumper* thumper = MakeThumper({{"dustscale", c.dustscale}});
		ASSERT_TRUE(thumper);
		thumper->SetPlaybackRate(c.rate);
		TestHost().EngineSound().m_log.clear();
		TestHost().Clients().Messages().clear();
		ClearEffectLines();
		thumper->Thump();

		const std::string tag = std::string(c.dustscale) + "@" + std::to_string(c.rate);
		EXPECT_EQ(CountSounds("coast.thumper_dust"), 1) << tag;
		EXPECT_EQ(CountSounds("coast.thumper_hit"), c.hit && !std::strcmp(c.hit, "coast.thumper_hit")) << tag;
		EXPECT_EQ(CountSounds("coast.thumper_large_hit"), c.hit && !std::strcmp(c.hit, "coast.thumper_large_hit"))
			<< tag;
		const std::vector<std::string> heard = AISoundLines("sound type=256 ");
		ASSERT_EQ(heard.size(), 1u) << tag;
		EXPECT_NE(heard[0].find("volume=" + std::to_string(static_cast<int>(c.rate * 1000.0f)) + " duration=1.50"),
				  std::string::npos)
			<< heard[0];
		const std::vector<std::string> dust = TempEntLines("effect ThumperDust");
		ASSERT_EQ(dust.size(), 1u) << tag;
		const float scale = std::strcmp(c.dustscale, "0") == 0 ? 128.0f : 256.0f;
		EXPECT_FLOAT_EQ(TempEntValue(dust[0], "m_EffectData.m_flScale"), scale * c.rate) << dust[0];

		int shakes = 0;
		for (const HostUserMessage& message : TestHost().Clients().Messages())
		{
			if (message.name != "Shake")
				continue;
			++shakes;
			// Amplitude 10 x rate falling off over a radius of 1000 x rate: the distance the fall-off
			// implies is the player's own, the same at every rate.
			const float amplitude = FloatAt(message.bytes, 1);
			const float distance = (1.0f - amplitude / (c.rate * 10.0f)) * c.rate * 1000.0f;
			if (shakeDistance < 0.0f)
				shakeDistance = distance;
			EXPECT_NEAR(distance, shakeDistance, 0.5f) << tag;
			EXPECT_LT(distance, 100.0f) << tag;
			EXPECT_FLOAT_EQ(FloatAt(message.bytes, 9), c.rate * 0.5f) << tag << ": duration";
		}
		EXPECT_EQ(shakes, 1) << tag;
		UTIL_RemoveImmediate(thumper);
	}

	// At rate 0.5 the shake reaches 500 units: a player 600 away feels nothing.
	player->SetAbsOrigin(Vector(600, 0, 0));
	player->SetGroundEntity(CBaseEntity::FromEdictIndex(0));
	CPropThumper* thumper = MakeThumper();
	thumper->SetPlaybackRate(0.5f);
	TestHost().Clients().Messages().clear();
	thumper->Thump();
	for (const HostUserMessage& message : TestHost().Clients().Messages())
		EXPECT_NE(message.name, "Shake");
}

TEST_F(ThumperTest, ItsRepellantFollowsTheInputs)
{
	const int before = CAntlionRepellant::ListedCount();
	CPropThumper* thumper = MakeThumper({{"origin", "300 0 0"}});
	ASSERT_TRUE(thumper);
	auto* repellant = static_cast<CAntlionRepellant*>(thumper->m_hRepellantEnt.Get());
	ASSERT_TRUE(repellant);
	EXPECT_EQ(repellant->GetAbsOrigin(), Vector(300, 0, 0));
	EXPECT_FLOAT_EQ(repellant->GetRepelRadius(), 1000.0f);
	EXPECT_EQ(CAntlionRepellant::ListedCount(), before + 1);
	EXPECT_FALSE(CAntlionRepellant::IsPositionRepellantFree(Vector(1200, 0, 0)));
	Fire(thumper, "Disable");
	EXPECT_EQ(repellant->GetRepelRadius(), 0.0f);
	EXPECT_TRUE(CAntlionRepellant::IsPositionRepellantFree(Vector(1200, 0, 0)));
	Fire(thumper, "Enable");
	EXPECT_FALSE(CAntlionRepellant::IsPositionRepellantFree(Vector(1200, 0, 0)));
}
