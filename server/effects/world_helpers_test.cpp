// The map's small player helpers under the host: surface triggers fed by the
// player's movement, the CD-track command a client is sent, and gravity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/player_surface_trigger.h"
#include "server/entity/entitylist.h"
#include "server/player/player.h"

namespace
{
class WorldHelpersTest : public EffectEntityTest
{
protected:
	CBasePlayer* Player(int index) { return ToBasePlayer(CBaseEntity::FromEdictIndex(index)); }
	CBaseEntity* SurfaceTrigger(const char* material)
	{
		return Make("env_player_surface_trigger", "surface",
					{{"gamematerial", material},
					 {"OnSurfaceChangedToTarget", "probe,Hear,to,0,-1"},
					 {"OnSurfaceChangedFromTarget", "probe,Hear,from,0,-1"}});
	}
};
} // namespace

TEST_F(WorldHelpersTest, SurfaceTriggersFireWhenThePlayerStepsOntoOrOffTheirMaterial)
{
	ConnectViewers();
	CBaseEntity* trigger = SurfaceTrigger("65");
	CBasePlayer* player = Player(1);
	struct Step
	{
		char material;
		std::vector<std::string> heard;
	} steps[] = {
		{'B', {}},          // neither onto nor off the watched material
		{'A', {"surface:to"}},
		{'A', {}},          // no change
		{0, {}},            // no material says nothing
		{'B', {"surface:from"}},
		{'C', {}},
	};
	for (const Step& step : steps)
	{
		Heard().clear();
		CEnvPlayerSurfaceTrigger::ReportPlayerSurface(player, step.material);
		RunTicks(2);
		EXPECT_EQ(Heard(), step.heard) << "material " << static_cast<int>(step.material);
	}

	// While disabled nothing is recorded, so after "Enable" the report is
	// compared with the material from before.
	CEnvPlayerSurfaceTrigger::ReportPlayerSurface(player, 'A');
	RunTicks(2);
	Fire(trigger, "Disable");
	CEnvPlayerSurfaceTrigger::ReportPlayerSurface(player, 'B');
	Fire(trigger, "Enable");
	Heard().clear();
	CEnvPlayerSurfaceTrigger::ReportPlayerSurface(player, 'A');
	RunTicks(2);
	EXPECT_TRUE(Heard().empty()) << "the trigger still stands on A";
	CEnvPlayerSurfaceTrigger::ReportPlayerSurface(player, 'D');
	RunTicks(2);
	EXPECT_EQ(Heard(), std::vector<std::string>{"surface:from"});

	// A removed trigger hears nothing more.
	UTIL_Remove(trigger);
	RunTicks(1);
	Heard().clear();
	CEnvPlayerSurfaceTrigger::ReportPlayerSurface(player, 'A');
	RunTicks(2);
	EXPECT_TRUE(Heard().empty());
}

TEST_F(WorldHelpersTest, ThePlayersMovementReportsTheGroundItLandsOn)
{
	ConnectViewers();
	// The host's floor is of the default surface, game material 'C'.
	SurfaceTrigger("67");
	CBasePlayer* player = Player(1);
	const float floor = player->GetAbsOrigin().z;
	// Apart from the second player, whom it would otherwise stand inside.
	Player(2)->SetAbsOrigin(player->GetAbsOrigin() + Vector(200, 0, 0));
	player->SetAbsOrigin(player->GetAbsOrigin() + Vector(0, 0, 64));
	player->SetGroundEntity(nullptr);
	// Past the first seconds of a new game, which hold every player still.
	ConVar* developer = cvar->FindVar("developer");
	ASSERT_NE(developer, nullptr);
	const int before = developer->GetInt();
	developer->SetValueInt(1);
	Heard().clear();
	RunFor(2.0f);
	developer->SetValueInt(before);
	EXPECT_EQ(Heard(), std::vector<std::string>{"surface:to"});
	EXPECT_LT(player->GetAbsOrigin().z, floor + 1.0f) << "the player fell back to the floor";
}

TEST_F(WorldHelpersTest, AStepOntoAnotherFloorIsReportedInTheSameCommand)
{
	// Concrete to the west of x 0, wood to the east.
	TestHost().EngineTrace().LoadWorld("maps/floors.world", "-512 -512 -16  0 512 0  1 concrete\n"
															"0 -512 -16  512 512 0  1 wood\n");
	ConnectViewers();
	SurfaceTrigger("87"); // 'W'
	CBasePlayer* player = Player(1);
	Player(2)->SetAbsOrigin(Vector(-300, 200, 0));
	player->SetAbsOrigin(Vector(-100, 0, 0));
	RunTicks(3);
	Heard().clear();
	ConVar* developer = cvar->FindVar("developer");
	const int before = developer->GetInt();
	developer->SetValueInt(2);
	// Moved onto the wood between two commands: the next one already tells the trigger.
	player->SetAbsOrigin(Vector(100, 0, 0));
	{
		qv::LogCapture log;
		RunTicks(1);
		EXPECT_TRUE(log.Contains("Player changed material to 87")) << log.Text();
	}
	developer->SetValueInt(before);
	RunFor(0.5f);
	EXPECT_EQ(Heard(), std::vector<std::string>{"surface:to"});
}

TEST_F(WorldHelpersTest, CDTracksGoToTheActivatingClientAsCommands)
{
	ConnectViewers();
	std::vector<std::string>& sent = TestHost().Engine().m_clientCommands;
	struct Case
	{
		const char* track;
		const char* command;
		const char* warning;
	} cases[] = {
		{"7", "1: cd play   7", nullptr},
		{"0", "1: cd play   0", nullptr},
		{"30", "1: cd play  30", nullptr},
		{"-1", "1: cd pause", nullptr},
		{"31", nullptr, "TargetCDAudio - Track 31 out of range"},
		{"-2", nullptr, "TargetCDAudio - Track -2 out of range"},
	};
	for (const Case& c : cases)
	{
		CBaseEntity* cd = Make("target_cdaudio", "cd", {{"track", c.track}});
		sent.clear();
		qv::LogCapture log;
		cd->AcceptInput("ChangeCDTrack", Player(1), Player(1), variant_t(), 0);
		const std::vector<std::string> expected = c.command ? std::vector<std::string>{c.command}
															: std::vector<std::string>{};
		EXPECT_EQ(sent, expected) << c.track;
		if (c.warning)
		{
			EXPECT_NE(log.Warnings().find(c.warning), std::string::npos) << log.Warnings();
		}
		UTIL_Remove(cd);
		RunTicks(1);
	}

	// With more than one player slot, only a player activator names a client.
	CBaseEntity* cd = Make("target_cdaudio", "cd", {{"track", "3"}});
	sent.clear();
	Fire(cd, "ChangeCDTrack");
	EXPECT_TRUE(sent.empty());
	cd->AcceptInput("ChangeCDTrack", Player(2), Player(2), variant_t(), 0);
	EXPECT_EQ(sent, std::vector<std::string>{"2: cd play   3"});
}

TEST_F(WorldHelpersTest, GravityChangesKeepThePlayersFirstGravity)
{
	ConnectViewers();
	CBasePlayer* player = Player(1);
	player->SetGravity(1.0f);
	CBaseEntity* gravity = Make("target_changegravity", "moon", {{"gravity", "3"}});
	gravity->AcceptInput("ChangeGrav", player, player, variant_t(), 0);
	EXPECT_EQ(player->GetGravity(), 3.0f);
	gravity->AcceptInput("ChangeGrav", player, player, variant_t(), 0);
	EXPECT_EQ(Field<int>(gravity, "m_iOldGrav"), 1) << "a second change keeps nothing new";
	Fire(gravity, "ResetGrav");
	EXPECT_EQ(player->GetGravity(), 3.0f) << "the probe is no player";
	gravity->AcceptInput("ResetGrav", player, player, variant_t(), 0);
	EXPECT_EQ(player->GetGravity(), 1.0f);
}
