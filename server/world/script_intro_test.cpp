// The script intro under the host: its string inputs (cut, malformed and
// well-formed), the blend schedule, the camera it names and the player's
// visible set it widens while active; and, in this two-slot game, a takeover
// controller that finds no local player to take over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/world/cameras.h"
#include "server/world/player_control.h"
#include "server/world/script_intro.h"

namespace
{
class ScriptIntroTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		intro = static_cast<CScriptIntro*>(Make("script_intro", "intro"));
		ASSERT_NE(intro, nullptr);
	}
	bool InVisibleSet(const Vector& origin)
	{
		const std::vector<Vector>& origins = TestHost().Clients().PVSOrigins();
		return std::find(origins.begin(), origins.end(), origin) != origins.end();
	}

	CScriptIntro* intro = nullptr;
};

const char* const kNoAlpha = "script_intro (intro) received FadeTo input without an alpha. Syntax: <fade alpha> "
							 "<fade duration>\n";
const char* const kNoDuration = "script_intro (intro) received FadeTo input without a duration. Syntax: <fade alpha> "
								"<fade duration>\n";
const char* const kBadColour = "script_intro (intro) received SetFadeColor input without correct parameters. Syntax: "
							   "<Red> <Green> <Blue>>\n";
} // namespace

TEST_F(ScriptIntroTest, FadeInputsTakeNumbersFromTheFirst254CharactersAndWarnWhenAnyIsMissing)
{
	struct Row
	{
		const char* input;
		std::string value;
		const char* warning; // null: none
		float alpha, duration;
		float colour[3];
	} rows[] = {
		{"FadeTo", "128 2", nullptr, 128, 2, {0, 0, 0}},
		{"FadeTo", "255", kNoDuration, 128, 2, {0, 0, 0}},
		{"FadeTo", "", kNoAlpha, 128, 2, {0, 0, 0}},
		{"FadeTo", "  64   1.5 ", nullptr, 64, 1.5f, {0, 0, 0}},
		{"FadeTo", "bright slow", nullptr, 0, 0, {0, 0, 0}},
		{"FadeTo", std::string(249, ' ') + "10 20", nullptr, 10, 20, {0, 0, 0}},
		// One character more: the duration's last digit falls beyond the 254th.
		{"FadeTo", std::string(250, ' ') + "10 20", nullptr, 10, 2, {0, 0, 0}},
		{"FadeTo", std::string(300, ' ') + "10 20", kNoAlpha, 10, 2, {0, 0, 0}},
		{"SetFadeColor", "0 0", kBadColour, 10, 2, {0, 0, 0}},
		{"SetFadeColor", "1 0.5 0.25", nullptr, 10, 2, {1, 0.5f, 0.25f}},
		{"SetFadeColor", "0 0 0 9", nullptr, 10, 2, {0, 0, 0}},
		{"SetFadeColor", "red", kBadColour, 10, 2, {0, 0, 0}},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(std::string(row.input) + " \"" + row.value + "\"");
		qv::LogCapture log;
		Fire(intro, row.input, row.value.c_str());
		if (row.warning)
		{
			EXPECT_EQ(log.Text(), row.warning);
		}
		else
		{
			EXPECT_EQ(log.Text(), "");
		}
		EXPECT_FLOAT_EQ(intro->GetFadeAlpha(), row.alpha);
		EXPECT_FLOAT_EQ(intro->GetFadeDuration(), row.duration);
		for (int i = 0; i < 3; ++i)
			EXPECT_FLOAT_EQ(intro->GetFadeColor()[i], row.colour[i]) << i;
	}
}

TEST(ScriptIntroNumbers, TheReaderStopsAtTheMostItIsAskedForAndAtTheCut)
{
	float values[3] = {-1, -1, -1};
	EXPECT_EQ(ReadIntroNumbers("1 2 3 4", values, 2), 2);
	EXPECT_EQ(values[2], -1.0f) << "nothing written past the two asked for";
	EXPECT_EQ(ReadIntroNumbers(nullptr, values, 3), 0);
	EXPECT_EQ(ReadIntroNumbers((std::string(254, '7') + " 8").c_str(), values, 3), 1);
}

TEST_F(ScriptIntroTest, TheQueuedBlendModeBecomesCurrentWhenItsTimeIsUp)
{
	Fire(intro, "SetBlendMode", "1");
	Fire(intro, "SetNextBlendMode", "2");
	const float start = Now();
	Fire(intro, "SetNextBlendTime", "3");
	EXPECT_FLOAT_EQ(intro->GetBlendStartTime(), start);
	EXPECT_FLOAT_EQ(intro->GetNextBlendTime(), start + 3.0f);
	RunFor(1.0f);
	Fire(intro, "SetNextBlendMode", "5");
	RunFor(1.8f);
	EXPECT_EQ(intro->GetBlendMode(), 1);
	RunFor(0.3f);
	EXPECT_EQ(intro->GetBlendMode(), 2) << "the mode queued, not the one set later";
	EXPECT_EQ(intro->GetNextBlendMode(), 5);

	// The field of view blends on the same kind of schedule, but nothing advances it.
	Fire(intro, "SetFOV", "90");
	Fire(intro, "SetNextFOV", "40");
	Fire(intro, "SetFOVBlendTime", "2");
	EXPECT_FLOAT_EQ(intro->GetFOVBlendStartTime(), Now());
	EXPECT_FLOAT_EQ(intro->GetNextFOVBlendTime(), Now() + 2.0f);
	RunFor(2.5f);
	EXPECT_EQ(intro->GetFOV(), 90);
	EXPECT_EQ(intro->GetNextFOV(), 40);
	Fire(intro, "SetFOV", "many");
	EXPECT_EQ(intro->GetFOV(), 0) << "an integer input that is no number counts as 0";
}

TEST_F(ScriptIntroTest, TheCameraIsFoundByNameAndAMissingOneIsReported)
{
	CBaseEntity* camera = Make("point_camera", "intro_cam");
	camera->SetAbsOrigin(Vector(100, 200, 300));
	camera->SetAbsAngles(QAngle(15, 45, 0));
	{
		qv::LogCapture log;
		Fire(intro, "SetCameraViewEntity", "nowhere");
		EXPECT_EQ(log.Text(), "script_intro intro couldn't find SetCameraViewEntity named nowhere\n");
	}
	EXPECT_EQ(intro->GetCameraEntity(), nullptr);
	Fire(intro, "SetCameraViewEntity", "intro_cam");
	EXPECT_EQ(intro->GetCameraEntity(), camera);
	EXPECT_EQ(intro->GetCameraView(), Vector(100, 200, 300));
	EXPECT_EQ(intro->GetCameraViewAngles(), QAngle(15, 45, 0));
	{
		qv::LogCapture log;
		Fire(intro, "SetCameraViewEntity", "gone");
	}
	EXPECT_EQ(intro->GetCameraEntity(), camera) << "a miss leaves the camera as it was";
}

TEST_F(ScriptIntroTest, WhileActiveThePlayersVisibleSetHoldsTheCameraAndThePointCameraIsOn)
{
	ConnectViewers();
	auto* camera = static_cast<CPointCamera*>(Make("point_camera", "intro_cam"));
	camera->SetAbsOrigin(Vector(300, -200, 96));
	Fire(intro, "SetCameraViewEntity", "intro_cam");
	RunTicks(2);
	EXPECT_FALSE(InVisibleSet(Vector(300, -200, 96))) << "not before Activate";

	Fire(intro, "Activate");
	EXPECT_EQ(g_hCurrentScriptIntro.Get(), intro);
	RunTicks(2);
	EXPECT_TRUE(InVisibleSet(Vector(300, -200, 96)));
	EXPECT_TRUE(camera->IsActive());

	// The camera moved: the set follows it, not the position stored when it was named.
	camera->SetAbsOrigin(Vector(310, -200, 96));
	RunTicks(1);
	EXPECT_TRUE(InVisibleSet(Vector(310, -200, 96)));

	Fire(intro, "Deactivate");
	EXPECT_EQ(g_hCurrentScriptIntro.Get(), intro) << "the last activated intro stays named";
	RunTicks(2);
	EXPECT_FALSE(InVisibleSet(Vector(310, -200, 96)));

	Fire(intro, "Activate");
	UTIL_Remove(camera);
	RunTicks(2);
	Vector origin;
	CBaseEntity* found = nullptr;
	EXPECT_FALSE(intro->GetActiveCameraOrigin(&origin, &found));
	EXPECT_EQ(intro->edict()->m_fStateFlags & FL_EDICT_ALWAYS, FL_EDICT_ALWAYS);
}

// This program's game has two player slots, so there is no local player to take over.
QV_ENTITY_FACTORY(test_two_slot_control, CPlayer_Control);

TEST_F(ScriptIntroTest, WithTwoPlayerSlotsTheTakeoverControllerChangesOnlyItself)
{
	ConnectViewers();
	CBaseEntity* player = UTIL_PlayerByIndex(1);
	ASSERT_NE(player, nullptr);
	const Vector origin = player->GetLocalOrigin();
	auto* control = static_cast<CPlayer_Control*>(Make("test_two_slot_control", "control"));
	control->SetAbsOrigin(Vector(200, 0, 100));
	Fire(control, "Activate");
	EXPECT_TRUE(control->IsActive());
	EXPECT_TRUE(control->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_EQ(player->GetLocalOrigin(), origin);
	EXPECT_FALSE(player->GetSolidFlags() & SOLIDF_NOT_SOLID);
	Fire(control, "Deactivate");
	EXPECT_FALSE(control->IsActive());
	EXPECT_EQ(player->GetLocalOrigin(), origin);
}
