// The prisoner pod and the view controller under the host: the pod's lock, its
// door and the events that lock it, the ways in and out, a ride along a train
// path and a save with a rider; the view controller's forced entries.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_game.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_prisoner_pod.h"
#include "server/vehicles/vehicle_test_util.h"
#include "shared/entry/usercmd.h"

namespace
{
class PodTest : public VehicleYardTest
{
protected:
	const char* MapName() const override { return "tests/pod_track"; }
	static CPropVehiclePrisonerPod* Pod() { return dynamic_cast<CPropVehiclePrisonerPod*>(Named("pod")); }
	static CPropVehicleViewController* Camera()
	{
		return dynamic_cast<CPropVehicleViewController*>(Named("camera"));
	}
	static void Send(CBaseEntity* target, const char* input, const char* value = nullptr,
					 CBaseEntity* activator = nullptr)
	{
		variant_t data;
		if (value)
			data.SetString(AllocPooledString(value));
		target->AcceptInput(input, activator, activator, data, 0);
	}
	CBasePlayer* Player()
	{
		CBasePlayer* player = Connect(1, "Rider");
		RunTicks(210);
		return player;
	}
	// The rider presses use for one command.
	void PressUse()
	{
		Clients().NextCommand(1).buttons = BUTTON_USE;
		RunTicks(1);
		Clients().NextCommand(1).buttons = 0;
		RunTicks(1);
	}
};
} // namespace

// "EnterVehicle" takes the player into a locked pod; a locked pod lets him out
// neither by use nor by "ExitVehicle"; unlocked, use does.
TEST_F(PodTest, ALockedPodKeepsItsRider)
{
	CPropVehiclePrisonerPod* pod = Pod();
	ASSERT_NE(pod, nullptr);
	CBasePlayer* player = Player();
	Send(pod, "Lock");
	EXPECT_FALSE(pod->CanEnterVehicle(player));
	Send(pod, "EnterVehicle");
	ASSERT_EQ(pod->GetDriver(), player) << "the input enters a locked pod";
	EXPECT_TRUE(pod->IsLocked()) << "and leaves the lock as it was";
	RunTicks(20);
	ASSERT_FALSE(pod->IsEnterAnimOn());
	PressUse();
	EXPECT_EQ(pod->GetDriver(), player) << "use does not open a locked pod";
	Send(pod, "ExitVehicle");
	RunTicks(2);
	EXPECT_EQ(pod->GetDriver(), player) << "nor does the input";
	Send(pod, "Unlock");
	Send(pod, "ExitVehicle");
	RunTicks(20); // through the exit animation
	EXPECT_EQ(pod->GetDriver(), nullptr) << "a refused forced exit is not retried, this one is new";
}

// Only the door's events change the lock: "open" ends with event 1 (unlocked,
// "OnOpen"), "close" with event 2 (locked, "OnClose"). "Close" is ignored
// during the entry animation and on a locked pod; "Open" never is.
TEST_F(PodTest, TheDoorLocksThePod)
{
	CPropVehiclePrisonerPod* pod = Pod();
	CBasePlayer* player = Player();
	Send(pod, "Close");
	EXPECT_EQ(pod->GetSequence(), pod->LookupSequence("close"));
	EXPECT_FALSE(pod->IsLocked()) << "not before the door's event";
	RunTicks(60);
	EXPECT_TRUE(pod->IsLocked());
	Send(pod, "Open");
	EXPECT_EQ(pod->GetSequence(), pod->LookupSequence("open")) << "Open ignores the lock";
	RunTicks(60);
	EXPECT_FALSE(pod->IsLocked());

	Send(pod, "EnterVehicle");
	ASSERT_TRUE(pod->IsEnterAnimOn());
	ASSERT_EQ(pod->GetDriver(), player);
	Send(pod, "Close");
	EXPECT_NE(pod->GetSequence(), pod->LookupSequence("close")) << "ignored while the rider climbs in";
	Send(pod, "Open");
	EXPECT_EQ(pod->GetSequence(), pod->LookupSequence("open"));
}

// A pod whose model has no door sequences says so and never locks by itself.
TEST_F(PodTest, APodWithoutADoor)
{
	auto* pod = static_cast<CPropVehiclePrisonerPod*>(SpawnVehicle(
		"prop_vehicle_prisoner_pod", Vector(600, 600, 0),
		{{"targetname", "plain"}, {"model", "models/test_car.mdl"}, {"spawnflags", "8"}}));
	qv::LogCapture log;
	Send(pod, "Open");
	Send(pod, "Close");
	EXPECT_TRUE(log.Contains("Prisoner pod plain: missing open sequence\n")) << log.Text();
	EXPECT_TRUE(log.Contains("Prisoner pod plain: missing close sequence\n")) << log.Text();
	RunTicks(60);
	EXPECT_FALSE(pod->IsLocked());
}

// The rider rides the pod along the train's path, the view with it; a game
// saved on the way comes back with him in the pod.
TEST_F(PodTest, ARideAlongTheTrainPath)
{
	CPropVehiclePrisonerPod* pod = Pod();
	CBasePlayer* player = Connect(1, "Rider");
	Send(pod, "EnterVehicleImmediate");
	ASSERT_EQ(pod->GetDriver(), player);
	EXPECT_FALSE(pod->IsEnterAnimOn()) << "in at once";
	EXPECT_EQ(pod->GetMoveParent(), Named("pod_train"));
	const Vector start = pod->GetAbsOrigin();
	RunTicks(100);
	EXPECT_GT(pod->GetAbsOrigin().x - start.x, 100.0f) << "carried along +x";
	Vector eye;
	QAngle angles;
	pod->GetServerVehicle()->GetVehicleViewPosition(VEHICLE_ROLE_DRIVER, &eye, &angles);
	// The seat's attachment is placed as the model was last drawn: at most one think behind, and a
	// think 0.1 s on comes at the tick after it, 7 ticks on.
	EXPECT_NEAR(eye.x, pod->GetAbsOrigin().x, 200.0f * 7 * g_engineGlobals->interval_per_tick) << "the view rides along";
	EXPECT_NEAR(eye.z, pod->GetAbsOrigin().z + 64.0f, 1.0f);
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().SaveGame("pod_roundtrip")) << ClientsTestHost().LastError();
		ASSERT_TRUE(ClientsTestHost().LoadGame("pod_roundtrip")) << ClientsTestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	ASSERT_NE(Pod(), nullptr);
	EXPECT_EQ(Pod()->GetDriver(), ToBasePlayer(CBaseEntity::FromEdictIndex(1)));
}

// "ForcePlayerIn" with an empty name puts the player in with no entry sequence,
// with a name it plays that sequence; a name the model lacks warns and leaves
// him out. The rider has no crosshair, and his keys drive nothing.
TEST_F(PodTest, TheViewControllerHoldsTheView)
{
	CPropVehicleViewController* camera = Camera();
	ASSERT_NE(camera, nullptr);
	CBasePlayer* player = Player();
	{
		qv::LogCapture log;
		Send(camera, "ForcePlayerIn", "dance");
		EXPECT_TRUE(log.Contains("vehicle_viewcontroller camera could not find specified entry animation dance\n"))
			<< log.Text();
	}
	EXPECT_EQ(camera->GetDriver(), nullptr);
	Send(camera, "ForcePlayerIn", "");
	ASSERT_EQ(camera->GetDriver(), player);
	EXPECT_TRUE(player->m_Local.m_iHideHUD & HIDEHUD_CROSSHAIR);
	const Vector where = camera->GetAbsOrigin();
	for (int i = 0; i < 20; ++i)
	{
		Clients().NextCommand(1).buttons = BUTTON_FORWARD | BUTTON_ATTACK;
		RunTicks(1);
	}
	EXPECT_LT((camera->GetAbsOrigin() - where).Length(), 0.1f) << "never driven";
	Send(camera, "ForcePlayerOut");
	RunTicks(2);
	EXPECT_EQ(camera->GetDriver(), nullptr);

	Send(camera, "ForcePlayerIn", "intro");
	ASSERT_EQ(camera->GetDriver(), player);
	EXPECT_EQ(camera->GetSequence(), camera->LookupSequence("intro"));
	EXPECT_TRUE(camera->IsEnterAnimOn());
	RunTicks(150);
	EXPECT_FALSE(camera->IsEnterAnimOn()) << "the entry sequence has played out";
	EXPECT_EQ(camera->GetDriver(), player);
	EXPECT_EQ(camera->GetSequence(), camera->LookupSequence("intro")) << "the view stays where the sequence ended";
	EXPECT_FALSE(camera->GetPhysics().IsOn()) << "a view controller never starts an engine";
}
