// Bug bait: which sensors a pod or a squeeze sets off, what the pod does where
// it lands, the throw on release, and a dropped pod that sticks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "server/animation/combat_test_util.h"
#include "server/effects/particle_trails.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/npc_creatures/antlion_maker_manager.h"
#include "server/npc_creatures/antlion_template_maker.h"
#include "server/weapons/weapon_bugbait.h"
#include "server/world/templates.h"
#include "server/world/world.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/entry/usercmd.h"

namespace
{
// Gives each test a connected player, an empty list of spawners and helpers that build sensors and
// spawners through their map keys, as a level would.
class BugBaitTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		ClientsLevelTest::SetUp();
		RunTicks(5);
		player = Connect(1);
		ASSERT_NE(player, nullptr);
		// The manager is global, so spawners listed by an earlier test would otherwise still
		// answer.
		g_AntlionMakerManager.m_Makers.clear();
		ClearEffectLines();
	}

	// An antlion spawner the maker manager lists, with a template to copy.
	CAntlionTemplateMaker* Spawner(const char* name, bool ignoreBugbait = false)
	{
		const char* text = "\"classname\" \"npc_antlion\" \"targetname\" \"bait_bug\" \"spawnflags\" \"2048\" }";
		// The template is registered once and shared by all spawners of a test; clearing the store
		// at the end lets the next test register it again.
		if (TemplateStore_FindMapDataByName("bait_bug") == STRING_NONE)
		{
			CBaseEntity* holder = CreateEntityByName("info_target");
			holder->KeyValue("targetname", "bait_bug");
			RegisterTemplateEntity(holder, text, static_cast<int>(strlen(text)));
		}
		auto* maker = static_cast<CAntlionTemplateMaker*>(CreateEntityByName("npc_antlion_template_maker"));
		maker->KeyValue("targetname", name);
		maker->KeyValue("TemplateName", "bait_bug");
		// Starts disabled so that no antlions appear by themselves; the tests look only at the
		// orders the spawner receives.
		maker->KeyValue("StartDisabled", "1");
		maker->KeyValue("ignorebugbait", ignoreBugbait ? "1" : "0");
		DispatchSpawn(maker);
		maker->Activate();
		// Has the manager gather the spawners anew. Calling it again for a second spawner does not
		// list the first one twice, as the count of 2 in a later test confirms.
		g_AntlionMakerManager.LevelInitPostEntity();
		return maker;
	}

	// killActivator: "OnBaited" removes whoever set it off, for a test to see.
	CBugBaitSensor* Sensor(const Vector& origin, const char* radius, int flags, bool enabled = true,
						   bool killActivator = false)
	{
		// Keys are set before the spawn, the same order in which a map entity gets them.
		auto* sensor = static_cast<CBugBaitSensor*>(CreateEntityByName("point_bugbait"));
		sensor->SetAbsOrigin(origin);
		sensor->KeyValue("radius", radius);
		sensor->KeyValue("Enabled", enabled ? "1" : "0");
		sensor->KeyValue("spawnflags", std::to_string(flags).c_str());
		// The fields are target, input, parameter, delay and number of firings, where -1 means no
		// limit. Removing the activator turns a fired output into something a test can check.
		if (killActivator)
			sensor->KeyValue("OnBaited", "!activator,Kill,,0,-1");
		DispatchSpawn(sensor);
		m_sensors.push_back(sensor);
		return sensor;
	}
	// Each test's sensors go at its end: the list is process-wide.
	void TearDown() override
	{
		TemplateStore_Clear();
		for (CBugBaitSensor* sensor : m_sensors)
			UTIL_Remove(sensor);
		RunTicks(1);
		ClientsLevelTest::TearDown();
	}

	// Pods marked for deletion are left out, since they stay in the entity list until the next
	// cleanup.
	static int Pods()
	{
		int count = 0;
		for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
			count += e->ClassMatches("npc_grenade_bugbait") && !e->IsMarkedForDeletion();
		return count;
	}

	CBasePlayer* player = nullptr;
	std::vector<CBugBaitSensor*> m_sensors;
};
} // namespace

TEST_F(BugBaitTest, SensorsAnswerByRadiusFlagsAndHowTheBaitCame)
{
	// Each row is one sensor and one bait at a distance along x. The fires column is checked
	// through the activator's death, the handled column through the return value, as a sensor can
	// fire without handling.
	struct Row
	{
		const char* name;
		const char* radius;
		int flags;
		bool enabled;
		float distance;
		bool squeezed;
		bool fires;
		bool handled;
	} rows[] = {
		{"radius 0 means 512: inside", "0", 0, true, 500.0f, false, true, false},
		{"radius 0 means 512: outside", "0", 0, true, 520.0f, false, false, false},
		{"own radius", "100", 0, true, 90.0f, false, true, false},
		{"flag 2 ignores a thrown pod", "100", 2, true, 10.0f, false, false, false},
		{"flag 2 reacts to a squeeze", "100", 2, true, 10.0f, true, true, false},
		{"flag 4 ignores a squeeze", "100", 4, true, 10.0f, true, false, false},
		{"flag 1 handles the bait", "100", 1, true, 10.0f, false, true, true},
		{"disabled", "100", 1, false, 10.0f, false, false, false},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.name);
		CBugBaitSensor* sensor = Sensor(Vector(1000, 1000, 64), row.radius, row.flags, row.enabled, true);
		CBaseEntity* probe = CreateEntityByName("info_target");
		DispatchSpawn(probe);
		// A handle, unlike a plain pointer, turns null when the entity is deleted, so it can be
		// read after the tick.
		EHANDLE alive = probe;
		EXPECT_EQ(ActivateBugbaitTargets(probe, Vector(1000 + row.distance, 1000, 64), row.squeezed), row.handled);
		// The output goes through the event queue, so the kill needs a tick to take effect.
		RunTicks(1);
		EXPECT_EQ(alive.Get() == nullptr, row.fires) << "OnBaited kills its activator here";
		// Removed within the row, or it would still answer at the same spot in the next one. The
		// vector is cleared as well, so TearDown does not remove a deleted sensor.
		UTIL_Remove(sensor);
		m_sensors.clear();
		if (alive.Get())
			UTIL_Remove(probe);
		RunTicks(1);
	}
}

TEST_F(BugBaitTest, APodInAHandlingSensorFiresItQuietlyButTheSpawnersStillHearOfIt)
{
	// Flag 1 makes this sensor handle the bait within 200 units.
	Sensor(Vector(0, 0, 64), "200", 1);
	CAntlionTemplateMaker* spawner = Spawner("hive");
	CAntlionTemplateMaker* deaf = Spawner("deaf_hive", true);
	ASSERT_EQ(g_AntlionMakerManager.m_Makers.size(), 2u);
	for (bool handled : {true, false})
	{
		SCOPED_TRACE(handled);
		ClearEffectLines();
		// The first spot lies 50 units from the sensor and is handled; the second lies 2000 away
		// and is not.
		const Vector at = handled ? Vector(50, 0, 64) : Vector(2000, 0, 64);
		CGrenadeBugBait* pod = CreateBugBaitGrenade(at, QAngle(0, 0, 0), Vector(0, 0, -100), QAngle(0, 0, 0), player);
		ASSERT_NE(pod, nullptr);
		EXPECT_EQ(pod->GetThrower(), player);
		// Calling the touch directly avoids simulating a flight, so the landing spot is exactly
		// the spawn position.
		pod->BugBaitTouch(GetWorldEntity());
		EXPECT_TRUE(pod->IsMarkedForDeletion());
		// Only bait sounds are picked out of the recorded effect lines; other sounds do not
		// disturb the count.
		const std::vector<std::string> bait = AISoundLines("sound type=512 ");
		if (handled)
			EXPECT_TRUE(bait.empty()) << bait.front();
		else
		{
			ASSERT_EQ(bait.size(), 1u);
			// Both numbers are the defaults of the hearing radius and distraction time variables.
			EXPECT_NE(bait[0].find("volume=2500 duration=5.00 owner=" + std::to_string(player->entindex())),
					  std::string::npos)
				<< bait[0];
		}
		// The spawner's stand-in fight target goes where the pod landed; its antlions are to fight there.
		ASSERT_NE(spawner->m_hProxyTarget.Get(), nullptr);
		EXPECT_EQ(spawner->m_hProxyTarget.Get()->GetAbsOrigin(), at);
		// State 2 is what the fight order leaves behind; the follow order in a later test leaves
		// 1.
		EXPECT_EQ(spawner->m_nChildMoveState, 2);
		// Reset so that the second pass has to set it again and cannot pass on the first one's
		// result.
		spawner->m_nChildMoveState = 0;
		RunTicks(1);
	}
	EXPECT_EQ(deaf->m_hProxyTarget.Get(), nullptr) << "a spawner that ignores bait hears nothing";
	EXPECT_EQ(deaf->m_nChildMoveState, 0);
}

TEST_F(BugBaitTest, SoldiersCloseByTheManhattanMeasureReactToAThrownPod)
{
	// The offsets add up to 100, inside the limit of 150. The far soldier's add up to 160, though
	// in a straight line it is only about 117 away, so a plain distance check would fail this
	// test.
	CTestCharacter* near = CreateTestCharacter(3, Vector(60, 40, 0));
	CTestCharacter* far = CreateTestCharacter(3, Vector(100, 60, 0));
	for (CTestCharacter* soldier : {near, far})
		soldier->m_iClassname = AllocPooledString("npc_combine_s");
	// Placed at the height of the soldier's centre, so height adds nothing and only the offsets of
	// 60 and 40 count.
	const Vector pod = near->WorldSpaceCenter() - Vector(60, 40, 0);
	ActivateBugbaitTargets(player, pod, false);
	EXPECT_TRUE(g_EventQueue.HasPendingEvent(near, "HitByBugbait"));
	EXPECT_FALSE(g_EventQueue.HasPendingEvent(far, "HitByBugbait")) << "Manhattan 160 is outside 150";
	ActivateBugbaitTargets(player, pod, true);
	// The event queued by the throw is still pending and has to go first, or it would be taken for
	// one caused by the squeeze.
	g_EventQueue.CancelEventsForTarget(near, "HitByBugbait");
	ActivateBugbaitTargets(player, pod, true);
	EXPECT_FALSE(g_EventQueue.HasPendingEvent(near, "HitByBugbait")) << "a squeeze alerts no soldier";
}

TEST_F(BugBaitTest, TheThrowWaitsForReleaseAfterTheWindUpAndASqueezeCallsTheSwarm)
{
	auto* bait = dynamic_cast<CWeaponBugBait*>(player->GiveNamedItem("weapon_bugbait"));
	ASSERT_NE(bait, nullptr);
	player->Weapon_Switch(bait);
	RunTicks(60); // drawn
	// Ten seconds ahead separates the two cases: the endless wait during a wind-up lies far beyond
	// it, the length of a throw animation well before it.
	const float later = g_engineGlobals->curtime + 10.0f;

	player->m_nButtons = BUTTON_ATTACK;
	bait->ItemPostFrame();
	EXPECT_GT(bait->m_flNextPrimaryAttack, later) << "winding up until released";
	animevent_t drawnBack;
	// The event that marks the wind-up as finished, sent by hand in place of the animation.
	drawnBack.event = 3900;
	bait->Operator_HandleAnimEvent(&drawnBack, player);
	EXPECT_TRUE(bait->m_bDrawBackFinished);
	// The button is still down, so a frame here must leave the finished wind-up waiting.
	bait->ItemPostFrame();
	EXPECT_TRUE(bait->m_bDrawBackFinished) << "held: no throw";
	player->m_nButtons = 0;
	bait->ItemPostFrame();
	EXPECT_FALSE(bait->m_bDrawBackFinished);
	EXPECT_LT(bait->m_flNextPrimaryAttack, later) << "thrown on release";

	animevent_t release;
	// Letting go only plays the animation; the pod appears with this second event.
	release.event = 3005;
	bait->Operator_HandleAnimEvent(&release, player);
	EXPECT_EQ(Pods(), 1);
	EXPECT_TRUE(bait->m_bRedraw);

	// A squeeze with no handling sensor in range brings the spawners after the player.
	CAntlionTemplateMaker* spawner = Spawner("hive");
	// With flags 0 the sensor fires but does not handle the squeeze, so the spawner is still
	// called.
	Sensor(player->GetAbsOrigin(), "200", 0);
	bait->SecondaryAttack();
	EXPECT_EQ(spawner->m_hFollowTarget.Get(), player);
	EXPECT_EQ(spawner->m_nChildMoveState, 1);
	// Cleared so that the second squeeze would have to set it again to be noticed.
	spawner->m_hFollowTarget = nullptr;
	// Both sensors are now in range, and one that handles the squeeze is enough to keep the
	// spawners from being called.
	Sensor(player->GetAbsOrigin(), "200", 1);
	bait->SecondaryAttack();
	EXPECT_EQ(spawner->m_hFollowTarget.Get(), nullptr) << "handled by the sensor";
}

TEST_F(BugBaitTest, ADroppedPodSticksWhereItTouchesTheWorldAndLosesItsCloudWhenTaken)
{
	auto* bait = dynamic_cast<CWeaponBugBait*>(CreateEntityByName("weapon_bugbait"));
	ASSERT_NE(bait, nullptr);
	bait->SetAbsOrigin(Vector(0, 0, 200));
	DispatchSpawn(bait);
	bait->Drop(Vector(100, 0, 0));
	// A copy of the handle, because the pickup clears the weapon's own. Only the copy can show
	// that the cloud itself was deleted.
	EHANDLE cloud = bait->m_hSporeTrail;
	ASSERT_NE(cloud.Get(), nullptr);
	EXPECT_EQ(cloud->GetMoveParent(), bait);

	// The player stands for anything that is not the world: touching it must not stop the fall.
	bait->BugbaitStickyTouch(player);
	EXPECT_NE(bait->GetMoveType(), MOVETYPE_NONE) << "only the world holds it";
	bait->BugbaitStickyTouch(GetWorldEntity());
	EXPECT_EQ(bait->GetMoveType(), MOVETYPE_NONE);

	bait->OnPickedUp(player);
	// Removal is only marked at first; the tick carries it out and empties the handle.
	RunTicks(1);
	EXPECT_EQ(cloud.Get(), nullptr);
}
