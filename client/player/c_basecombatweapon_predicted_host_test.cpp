// The test gun predicted against the server's: client 1 fires by its own input
// (maps/weapon_client_demo.input) on weapon_client_demo, and its weapon must
// agree with every acknowledged command the server sends back.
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

TEST(PredictedTestGun, BurstEmptyClickAndReloadAgreeWithTheServer)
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
	EXPECT_STREQ(gun->GetWeaponClassName(), "weapon_testgun");
	EXPECT_TRUE(gun->GetPredictable()) << "the local player's test gun runs in his commands";
	EXPECT_EQ(gun->m_iClip1, 30);
	EXPECT_EQ(gun->GetState(), WEAPON_IS_ACTIVE);
	const int carried = player->GetAmmoCount(gun->GetPrimaryAmmoType());
	EXPECT_GE(carried, 45) << "the box given on tick 10";
	// What the weapon's first update compares is the state it was first predicted from.
	log.Clear();

	// One second of held attack (ticks 100-166): ten rounds, the client's count
	// the server's, and no field of the weapon predicted wrong.
	const size_t mark = g_host->ClientEngineSound().m_plays.size();
	g_host->RunTicks(75);
	EXPECT_NEAR(gun->m_iClip1, 20, 1);
	const std::string server = g_host->Clients().Value(1, gun->entindex(), "LocalWeaponData.m_iClip1");
	EXPECT_EQ(server, std::to_string(gun->m_iClip1 + 1)) << "the wire carries the clip plus one";
	EXPECT_NEAR(ClientPlays(mark, "testgun/fire"), 10, 1) << "each shot heard once, at once";
	EXPECT_NEAR(ClientPlays(mark, "testgun/bolt"), 10, 1) << "the view model's sound event";
	C_BaseViewModel* viewModel = dynamic_cast<C_BaseViewModel*>(player->GetViewModel(0));
	ASSERT_NE(viewModel, nullptr);
	EXPECT_EQ(viewModel->GetShownWeapon(), gun);

	// The rest of the clip (ticks 330-560): a click on the empty gun, the reload from
	// the box given on tick 10, and on firing.
	g_host->RunTicks(420);
	EXPECT_EQ(ClientPlays(mark, "testgun/empty"), 1);
	EXPECT_EQ(ClientPlays(mark, "testgun/reload"), 1);
	EXPECT_EQ(std::to_string(gun->m_iClip1 + 1), g_host->Clients().Value(1, gun->entindex(), "LocalWeaponData.m_iClip1"));
	EXPECT_LT(gun->m_iClip1, 30);
	EXPECT_EQ(player->GetAmmoCount(gun->GetPrimaryAmmoType()), carried - 30) << "a full clip taken from what it carries";

	EXPECT_EQ(CountLines(log.Text(), "CBaseCombatWeapon::"), 0) << log.Text();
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
