// The view-control camera with connected players: the view, the camera zone,
// the wait, use types, button interrupts, freezing and flying a path.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/world/viewcontrol.h"

namespace
{
// Fixture for the tests below: a level with one player in slot 1 and an info_target named
// "subject" at (200, 0, 0), which a camera picks up through its "target" key.
class ViewControlTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		// The base set-up has to come first, because connecting a player and creating entities
		// need its running level. If the player is missing, the fatal assert also keeps the test
		// body from running.
		ClientsLevelTest::SetUp();
		m_player = Connect(1);
		ASSERT_NE(m_player, nullptr);
		CBaseEntity* target = CreateEntityByName("info_target");
		target->KeyValue("targetname", "subject");
		DispatchSpawn(target);
		target->SetAbsOrigin(Vector(200, 0, 0));
	}
	// Keys are applied before the spawn, so Spawn already sees them, and Activate follows as it
	// would at level start. An empty list gives a camera with its defaults.
	CTriggerCamera* Camera(std::initializer_list<std::pair<const char*, const char*>> keys)
	{
		auto* camera = static_cast<CTriggerCamera*>(CreateEntityByName("point_viewcontrol"));
		for (const auto& key : keys)
			camera->KeyValue(key.first, key.second);
		DispatchSpawn(camera);
		camera->Activate();
		return camera;
	}
	void Input(CBaseEntity* entity, const char* input, CBaseEntity* activator)
	{
		variant_t none;
		entity->AcceptInput(input, activator, activator, none, 0);
	}
	// Rounds to the nearest whole tick. At a tick of 0.015 s, 4.9 s is 326.67 ticks and runs 327;
	// plain truncation would run 326.
	void RunFor(float seconds) { RunTicks(static_cast<int>(seconds / g_engineGlobals->interval_per_tick + 0.5f)); }
	// The edict the engine shows this player from; the player's own edict means that no camera has
	// the view.
	EdictSlot* ViewOf(CBasePlayer* player) { return ClientsTestHost().Engine().ViewOf(player->edict()); }
	// Reads the flag stored on the edict instead of asking the camera, so it also proves that
	// switching the camera refreshed its transmit state.
	bool Transmitted(CBaseEntity* entity) { return (entity->edict()->m_fStateFlags & FL_EDICT_ALWAYS) != 0; }

	CBasePlayer* m_player = nullptr;
};

TEST_F(ViewControlTest, HoldsTheViewAndZoneForItsWaitThenGivesThemBack)
{
	// Both passes take the same steps; "8" is SF_CAMERA_PLAYER_INFINITE_WAIT, so only the "0"
	// camera may run out of time.
	for (const char* flags : {"0", "8"})
	{
		SCOPED_TRACE(flags);
		CTriggerCamera* camera = Camera({{"target", "subject"}, {"wait", "5"}, {"spawnflags", flags}});
		// Neither key was given, so 500 has to come from spawning: the members themselves start at
		// 0.
		EXPECT_FLOAT_EQ(camera->m_acceleration, 500.0f);
		EXPECT_FLOAT_EQ(camera->m_deceleration, 500.0f);
		EXPECT_FALSE(Transmitted(camera));
		// A zone other than -1 is set first, so that the check after release can tell a reset to
		// -1 from a return to the old zone 3.
		m_player->SetCameraZone(3); // inside a fixed-camera volume
		Input(camera, "Enable", m_player);
		EXPECT_TRUE(camera->IsOn());
		EXPECT_TRUE(Transmitted(camera));
		EXPECT_EQ(m_player->GetCameraZone(), -2);
		EXPECT_EQ(ViewOf(m_player), camera->edict());

		// The two runs straddle the 5 second wait: still on after 4.9 s, over by 5.2 s.
		RunFor(4.9f);
		EXPECT_TRUE(camera->IsOn());
		RunFor(0.3f);
		if (std::string(flags) == "8")
		{
			EXPECT_TRUE(camera->IsOn()) << "an infinite wait never ends on its own";
			Input(camera, "Disable", m_player);
		}
		EXPECT_FALSE(camera->IsOn());
		EXPECT_FALSE(Transmitted(camera));
		EXPECT_EQ(m_player->GetCameraZone(), -1) << "released, even inside a fixed-camera volume";
		EXPECT_EQ(ViewOf(m_player), m_player->edict());
		UTIL_RemoveImmediate(camera);
	}
	// Values given by the map are kept and not replaced by 500.
	CTriggerCamera* slow = Camera({{"acceleration", "50"}, {"deceleration", "20"}});
	EXPECT_FLOAT_EQ(slow->m_acceleration, 50.0f);
	EXPECT_FLOAT_EQ(slow->m_deceleration, 20.0f);
}

TEST_F(ViewControlTest, UseTypesSwitchOnlyWhenTheyAllow)
{
	CTriggerCamera* camera = Camera({});
	// The rows share one camera, so each starts from the state the row before left. ON twice stays
	// on, and SET with value 0 flips the state both times, like TOGGLE. No tick runs in between,
	// so nothing but Use can switch it.
	struct Row
	{
		UseMode use;
		bool on;
	} rows[] = {{USEMODE_OFF, false}, {USEMODE_ON, true}, {USEMODE_ON, true}, {USEMODE_TOGGLE, false},
				{USEMODE_SET, true},  {USEMODE_OFF, false}, {USEMODE_TOGGLE, true}, {USEMODE_SET, false}};
	for (const Row& row : rows)
	{
		camera->Use(m_player, m_player, row.use, 0);
		EXPECT_EQ(camera->IsOn(), row.on) << row.use;
	}
}

TEST_F(ViewControlTest, ButtonsInterruptAFreezingCameraAndADeadActivatorIsNoPlayer)
{
	// 0x40 interrupt, 0x4 freeze, 0x20 not solid, 0x8 infinite.
	CTriggerCamera* camera = Camera({{"target", "subject"}, {"spawnflags", "108"}});
	// Only a button that was up at enabling and is down at the move interrupts. Holding 1 and then
	// 3 adds bit 2 and ends the shot, while letting go of 1 leaves it running.
	struct Row
	{
		int held, now;
		bool stays;
	} rows[] = {{0, 0, true}, {0, 1, false}, {1, 0, true}, {1, 3, false}};
	for (const Row& row : rows)
	{
		m_player->m_nButtons = row.held;
		Input(camera, "Enable", m_player);
		EXPECT_TRUE(m_player->GetFlags() & FL_FROZEN);
		EXPECT_TRUE(m_player->GetSolidFlags() & SOLIDF_NOT_SOLID);
		// The camera looks at the buttons as it moves.
		m_player->m_nButtons = row.now;
		camera->Move();
		EXPECT_EQ(camera->IsOn(), row.stays) << row.held << " -> " << row.now;
		// A row that left the camera on is switched off by hand, so both ways of ending, by button
		// and by input, must unfreeze the player and make them solid again.
		if (camera->IsOn())
			Input(camera, "Disable", m_player);
		EXPECT_FALSE(m_player->GetFlags() & FL_FROZEN);
		EXPECT_FALSE(m_player->GetSolidFlags() & SOLIDF_NOT_SOLID);
	}

	m_player->m_nButtons = 0;
	CBasePlayer* dead = Connect(2, "Ghost");
	ASSERT_NE(dead, nullptr);
	dead->SetLifeState(LIFESTATE_DEAD);
	// Remembered before enabling, to show that the dead player's zone is not touched.
	const int zone = dead->GetCameraZone();
	// With four client slots there is no local player to fall back on: the
	// camera is on, without effect.
	Input(camera, "Enable", dead);
	EXPECT_TRUE(camera->IsOn());
	EXPECT_EQ(camera->GetPlayer(), nullptr);
	EXPECT_EQ(dead->GetCameraZone(), zone) << "the camera leaves the dead player's zone alone";
	EXPECT_EQ(ViewOf(dead), dead->edict());
}

TEST_F(ViewControlTest, FliesItsPathCornersFacingItsTarget)
{
	// c1 names c2 as its target and c2 names none, so the path is a single leg of 400 units along
	// x.
	for (const auto& corner : {std::make_pair("c1", Vector(0, 0, 0)), std::make_pair("c2", Vector(400, 0, 0))})
	{
		CBaseEntity* entity = CreateEntityByName("path_corner");
		entity->KeyValue("targetname", corner.first);
		if (std::string(corner.first) == "c1")
			entity->KeyValue("target", "c2");
		DispatchSpawn(entity);
		entity->SetAbsOrigin(corner.second);
	}
	CTriggerCamera* camera = Camera({{"target", "subject"}, {"moveto", "c1"}, {"speed", "100"}, {"spawnflags", "12"}});
	// Frozen (0x4), so that following does not damp the flight.
	Input(camera, "Enable", m_player);
	// At a steady 100 units per second, two seconds would cover 200 units; the bounds of 50 and
	// 250 leave room for speeding up.
	RunFor(2.0f);
	const float x = camera->GetAbsOrigin().x;
	EXPECT_GT(x, 50.0f) << "flying towards c2";
	EXPECT_LT(x, 250.0f);
	EXPECT_GT(camera->GetAbsVelocity().x, 0.0f);
	// Turned towards the subject straight ahead.
	EXPECT_NEAR(AngleNormalize(camera->GetLocalAngles().y), 0.0f, 5.0f);
}
} // namespace
