// The local player's SMG1 fired by client 1's own input (maps/weapon_client_demo.input)
// on weapon_client_demo while the client predicts: the client predicts the player
// alone, so the weapon's shots, click and reload are the server's, and the client's
// copy shows each state the server acknowledges.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>
#include <string>

#include "brodel1/convar/convar.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_baseviewmodel.h"
#include "client/player/prediction.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/entry/usercmd.h"

namespace
{
std::unique_ptr<CQvHost> g_host;

class PredictedWeaponEnvironment : public ::testing::Environment
{
public:
	void SetUp() override { g_host.reset(NewClientHost("maps/weapon_client_demo.input", 1)); }
	void TearDown() override
	{
		qv::LogCapture quiet;
		if (g_host)
			g_host->Shutdown();
		g_host.reset();
	}
};
const bool g_envRegistered = (::testing::AddGlobalTestEnvironment(new PredictedWeaponEnvironment), true);

int CountLines(const std::string& log, const std::string& part)
{
	int count = 0;
	for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1))
		++count;
	return count;
}

int ClientPlays(size_t from, const char* wavePart)
{
	const auto& plays = g_host->ClientEngineSound().m_plays;
	int count = 0;
	for (size_t i = from; i < plays.size(); ++i)
		count += plays[i].wave.find(wavePart) != std::string::npos;
	return count;
}

// Plays of a wave (by part of its path) the server made for client 1 since the mark.
int ServerPlaysTo1(size_t from, const char* wavePart)
{
	const auto& plays = g_host->EngineSound().m_plays;
	int count = 0;
	for (size_t i = from; i < plays.size(); ++i)
		count += plays[i].wave.find(wavePart) != std::string::npos &&
				 std::find(plays[i].recipients.begin(), plays[i].recipients.end(), 1) != plays[i].recipients.end();
	return count;
}

TEST(LocalPlayersWeapon, BurstEmptyClickAndReloadFollowTheServer)
{
	ASSERT_TRUE(g_host);
	qv::LogCapture log;
	HostCvar().FindVar("cl_showerror")->SetValueString("2");
	// A new game holds its players still for 3 s unless developer is on; the script fires sooner.
	HostCvar().FindVar("developer")->SetValueString("1");
	ASSERT_TRUE(g_host->StartLevel("weapon_client_demo")) << g_host->LastError();

	// The gun is given on tick 8 and drawn for half a second.
	g_host->RunTicks(95);
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	C_BaseCombatWeapon* gun = player->GetActiveWeapon();
	ASSERT_NE(gun, nullptr);
	EXPECT_STREQ(gun->GetWeaponClassName(), "weapon_smg1");
	EXPECT_TRUE(player->GetPredictable());
	EXPECT_FALSE(gun->GetPredictable()) << "the client predicts its player, not what he carries";
	EXPECT_EQ(gun->m_iClip1, 45);
	EXPECT_EQ(gun->GetState(), WEAPON_IS_ACTIVE);
	const int carried = player->GetAmmoCount(gun->GetPrimaryAmmoType());
	EXPECT_GE(carried, 45) << "the box given on tick 10";
	log.Clear();

	// One second of held attack (ticks 100-166): thirteen rounds at 0.075 s, the
	// client's count the server's.
	const size_t mark = g_host->ClientEngineSound().m_plays.size();
	const size_t serverMark = g_host->EngineSound().m_plays.size();
	g_host->RunTicks(75);
	EXPECT_NEAR(gun->m_iClip1, 32, 1);
	const std::string server = g_host->Clients().Value(1, gun->entindex(), "LocalWeaponData.m_iClip1");
	EXPECT_EQ(server, std::to_string(gun->m_iClip1 + 1)) << "the wire carries the clip plus one";
	const int shots = ServerPlaysTo1(serverMark, "smg1/rattle");
	EXPECT_NEAR(shots, 13, 1) << "each shot the server's, heard by its shooter too";
	EXPECT_EQ(ClientPlays(mark, "smg1/rattle"), 0) << "the client fires nothing of its own";
	EXPECT_NEAR(ClientPlays(mark, "smg1/bolt"), shots, 1) << "the view model's sound event of each shot";
	C_BaseViewModel* viewModel = dynamic_cast<C_BaseViewModel*>(player->GetViewModel(0));
	ASSERT_NE(viewModel, nullptr);
	EXPECT_EQ(viewModel->GetShownWeapon(), gun);

	// The rest of the clip (ticks 330-560): a click on the empty gun and the reload
	// from the box given on tick 10, a second and a half.
	g_host->RunTicks(450);
	EXPECT_EQ(ServerPlaysTo1(serverMark, "smg1/click"), 1);
	EXPECT_EQ(ServerPlaysTo1(serverMark, "smg1/magazine"), 1);
	EXPECT_EQ(gun->m_iClip1, 45);
	EXPECT_EQ(std::to_string(gun->m_iClip1 + 1), g_host->Clients().Value(1, gun->entindex(), "LocalWeaponData.m_iClip1"));
	EXPECT_EQ(player->GetAmmoCount(gun->GetPrimaryAmmoType()), carried - 45) << "a full clip taken from what it carries";

	EXPECT_EQ(CountLines(log.Text(), "CBaseCombatWeapon::"), 0) << "no field of the weapon is compared";
	g_host->EndLevel();
	HostCvar().FindVar("cl_showerror")->ResetToDefault();
	HostCvar().FindVar("developer")->ResetToDefault();
}

// On camera_edit the player stands in the zone of a fixed camera: the client's camera step
// finds it changed, the next command of the client's own input carries where the camera
// stands, and the server adds that point to what its player sees.
TEST(FixedCameraOrigin, ReachesTheServerInOneCommandAndJoinsItsVisibility)
{
	ASSERT_TRUE(g_host);
	qv::LogCapture quiet;
	ASSERT_TRUE(g_host->StartLevel("camera_edit")) << g_host->LastError();
	g_host->Clients().KeepSentCommands(true);
	g_host->RunTicks(12);
	std::vector<CUserCmd> sent = g_host->Clients().TakeSentCommands(1);
	g_host->Clients().KeepSentCommands(false);
	// The first frame has no zone yet (the camera is the eye); the zone the server sends
	// switches to the map's camera; from then on the camera stands still and no command carries it.
	const Vector camera(-120, 0, 200);
	ASSERT_GE(sent.size(), 10u);
	int carrying = 0, last = -1;
	for (size_t i = 0; i < sent.size(); ++i)
		if (sent[i].buttons & BUTTON_CAMERA)
		{
			++carrying;
			last = static_cast<int>(i);
		}
	ASSERT_GE(last, 0) << "no command carried the camera";
	EXPECT_EQ(sent[last].cameraOrigin, camera);
	EXPECT_LE(carrying, 2);
	EXPECT_LT(last, static_cast<int>(sent.size()) - 5);
	const std::vector<Vector>& seen = g_host->Clients().PVSOrigins();
	EXPECT_NE(std::find(seen.begin(), seen.end(), camera), seen.end());
	g_host->EndLevel();
}
} // namespace
