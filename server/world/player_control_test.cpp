// The takeover controller under the host: what it keeps of the player and
// gives back, the Deactivate without a takeover, the inputs that do nothing,
// and the clip search's five directions.
#include <gtest/gtest.h>

#include "platform/engine/engine_server.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/physics/physics_test_util.h"
#include "server/player/kr2_player.h"
#include "server/world/logic_test_util.h"
#include "server/world/player_control.h"

// Maps cannot place the controller; the tests make it under a name of their own.
QV_ENTITY_FACTORY(test_player_control, CPlayer_Control);

namespace
{
// One player slot: the controller takes over the local player, which only a one-slot game has.
class PlayerControlTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		{
			qv::LogCapture quiet;
			ASSERT_TRUE(TestHost().Clients().Connect(1, "One"));
		}
		player = dynamic_cast<CKR2_Player*>(UTIL_PlayerByIndex(1));
		ASSERT_NE(player, nullptr);
		control = static_cast<CPlayer_Control*>(CreateEntityByName("test_player_control"));
		control->SetAbsOrigin(Vector(200, 100, 150));
		control->SetAbsAngles(QAngle(0, 90, 0));
		DispatchSpawn(control);
		player->SetLocalOrigin(Vector(-100, 50, 0));
		player->PlayerData()->v_angle = QAngle(5, 30, 0);
		player->SetViewOffset(Vector(0, 0, 64));
		player->SetFOV(player, 75);
		RunTicks(1);
		home = player->GetLocalOrigin();
	}

	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().Clients().DisconnectAll("done");
		LogicTest::TearDown();
	}

	CKR2_Player* player = nullptr;
	Vector home; // where the player stands before any takeover
	CPlayer_Control* control = nullptr;
};
} // namespace

TEST_F(PlayerControlTest, ActivateTakesThePlayerOverAndDeactivateGivesEverythingBack)
{
	const int moveType = player->GetMoveType();
	Fire(control, "Activate");
	EXPECT_TRUE(control->IsActive());
	EXPECT_TRUE(control->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_EQ(control->edict()->m_fStateFlags & FL_EDICT_ALWAYS, FL_EDICT_ALWAYS);
	EXPECT_TRUE(player->GetSolidFlags() & SOLIDF_NOT_SOLID);
	EXPECT_EQ(player->GetLocalOrigin(), Vector(200, 100, 150));
	EXPECT_EQ(player->PlayerData()->v_angle, QAngle(0, 90, 0));
	EXPECT_EQ(player->GetViewOffset(), Vector(0, 0, 0));

	player->m_nControlClass = 7;
	player->SetMoveType(MOVETYPE_NOCLIP);
	Fire(control, "Deactivate");
	EXPECT_FALSE(control->IsActive());
	EXPECT_FALSE(control->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_EQ(control->edict()->m_fStateFlags & FL_EDICT_ALWAYS, 0);
	EXPECT_FALSE(player->GetSolidFlags() & SOLIDF_NOT_SOLID);
	EXPECT_EQ(player->GetLocalOrigin(), home);
	EXPECT_EQ(player->PlayerData()->v_angle, QAngle(5, 30, 0));
	EXPECT_EQ(player->GetViewOffset(), Vector(0, 0, 64));
	EXPECT_EQ(player->GetMoveType(), moveType);
	EXPECT_EQ(player->GetFOV(), 75);
	EXPECT_EQ(player->m_nControlClass, 0);
}

TEST_F(PlayerControlTest, DeactivateGivesBackWhatWasSavedLastAndTheThrustInputsChangeNothing)
{
	// With no takeover before, what was saved last is what was there at first: nothing.
	Fire(control, "Deactivate");
	EXPECT_FALSE(control->IsActive());
	EXPECT_EQ(player->GetLocalOrigin(), Vector(0, 0, 0));
	EXPECT_EQ(player->GetMoveType(), 0);
	EXPECT_EQ(player->GetViewOffset(), Vector(0, 0, 0));
	EXPECT_EQ(player->m_nControlClass, 0);
	player->SetLocalOrigin(home);

	Fire(control, "Activate");
	const Vector origin = player->GetLocalOrigin();
	Fire(control, "SetThrust", "100");
	Fire(control, "SetSideThrust", "-50");
	RunTicks(3);
	EXPECT_LT(player->GetLocalOrigin().DistTo(origin), 1.0f);
	EXPECT_EQ(control->GetAbsOrigin(), Vector(200, 100, 150));
	EXPECT_TRUE(control->IsActive());
}

TEST_F(PlayerControlTest, FiveMeasurementsCoverFiveDirectionsAndTheSixthPublishesTheirMinimum)
{
	// Clip boxes (contents 0x40, surface "clip") around the controller at (200, 100, 150) facing +y:
	// left (-x) 500 away, right 400, up 300, down 200, ahead 100.
	LoadWorldBoxes("-301 90 140 -300 110 160 0x40 clip\n"
				   "600 90 140 601 110 160 0x40 clip\n"
				   "190 90 450 210 110 451 0x40 clip\n"
				   "190 90 -51 210 110 -50 0x40 clip\n"
				   "190 200 140 210 201 160 0x40 clip\n");
	Fire(control, "Activate");
	const float expected[] = {500, 400, 300, 200, 100, 100};
	int call = 0;
	for (float distance : expected)
	{
		SCOPED_TRACE(++call);
		EXPECT_NEAR(control->MeasureClipDistance(), distance, 0.5f);
		EXPECT_EQ(control->GetClipTraceDirection(), call == 6 ? 1 : call);
	}
	EXPECT_NEAR(control->GetLastMinClipDistance(), 100.0f, 0.5f);
	EXPECT_NEAR(control->GetCurrentMinClipDistance(), 500.0f, 0.5f) << "the new round's first direction";
}
