// The NPC console commands through the host's console, as client 1 types them.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/player/player.h"

namespace
{
// Gives each test a level with a floor and client 1 connected as the player whose view the
// commands use.
class NPCCommandTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The top of the box is at z 0, the height at which the tests place their NPCs.
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Debugger"));
		player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		// Without a move type the player stays where it is put, which keeps its view on the same
		// spot while ticks run.
		player->SetMoveType(MOVETYPE_NONE);
		// From x -200 the view meets the floor near x 0, well away from the NPCs placed at x 400.
		player->SetAbsOrigin(Vector(-200, 0, 0));
		// Looking down and ahead at the floor 200 units in front.
		player->SnapEyeAngles(QAngle(17.7f, 0, 0));
	}
	void TearDown() override
	{
		TestHost().Clients().Disconnect(1, "done");
		// The debug bits are static and outlive the level, so they are cleared to keep one test
		// from affecting the next.
		CAI_BaseNPC::m_nDebugBits = 0;
		EntityLevelTest::TearDown();
	}
	CAI_BaseNPC* Spawn(const char* name, const Vector& origin) { return SpawnGenericNPC(name, origin); }
	void Console(const char* text)
	{
		// AddText only queues the line; Execute runs it before returning, so a test can check the
		// result at once.
		HostConsole().AddText(text);
		HostConsole().Execute();
	}
	int Count(const char* className)
	{
		int count = 0;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, className); e;
			 e = gEntList.FindEntityByClassname(e, className))
			++count;
		return count;
	}
	CBasePlayer* player = nullptr;
};
} // namespace

TEST_F(NPCCommandTest, SelectedNPCsGoWhereThePlayerLooksAndFreezeInPlace)
{
	CAI_BaseNPC* walker = Spawn("walker", Vector(400, 300, 0));
	CAI_BaseNPC* stayer = Spawn("stayer", Vector(400, -300, 0));
	TestHost().RunTicks(5);
	// The argument is not a number, so it is matched against entity names and selects the walker
	// alone.
	Console("npc_select walker\n");
	EXPECT_NE(walker->m_debugOverlays & OVERLAY_NPC_SELECTED_BIT, 0);
	EXPECT_EQ(stayer->m_debugOverlays & OVERLAY_NPC_SELECTED_BIT, 0);

	Console("npc_go\n");
	EXPECT_TRUE(walker->IsCurSchedule(SCHED_FORCED_GO_RUN)) << "npc_go_do_run is 1";
	EXPECT_FALSE(stayer->IsCurSchedule(SCHED_FORCED_GO_RUN));
	Console("npc_go_do_run 0\n");
	Console("npc_go\n");
	EXPECT_TRUE(walker->IsCurSchedule(SCHED_FORCED_GO));
	// The variable belongs to the process, not the level, so its default is put back for later
	// tests.
	Console("npc_go_do_run 1\n");

	Console("npc_freeze\n");
	EXPECT_TRUE(walker->HasCondition(COND_NPC_FREEZE));
	// The move type changes with the command itself, while the freeze schedule is only expected
	// after some ticks.
	EXPECT_EQ(walker->GetMoveType(), MOVETYPE_NONE);
	EXPECT_EQ(stayer->GetMoveType(), MOVETYPE_STEP);
	TestHost().RunTicks(20);
	EXPECT_TRUE(walker->IsCurSchedule(SCHED_NPC_FREEZE, false));
	Console("npc_freeze\n");
	EXPECT_TRUE(walker->HasCondition(COND_NPC_UNFREEZE));
	EXPECT_EQ(walker->GetMoveType(), MOVETYPE_STEP);

	// Frozen by the command, an NPC keeps the schedule it had chosen, so it can still be killed.
	TestHost().RunTicks(20);
	ASSERT_FALSE(walker->IsCurSchedule(SCHED_NPC_FREEZE, false));
	Console("npc_freeze\n");
	TestHost().RunTicks(20);
	ASSERT_TRUE(walker->IsCurSchedule(SCHED_NPC_FREEZE, false));
	// The flag changes the question: with false the freeze schedule is the one running, with true
	// it is not the one the NPC had chosen.
	ASSERT_FALSE(walker->IsCurSchedule(SCHED_NPC_FREEZE, true));
	walker->TakeDamage(CTakeDamageInfo(stayer, stayer, 10000.0f, DMG_GENERIC));
	EXPECT_NE(walker->GetLifeState(), LIFESTATE_ALIVE);
}

TEST_F(NPCCommandTest, DestroyKillAndCreateActOnTheChosenNPCs)
{
	Spawn("doomed", Vector(400, 300, 0));
	CAI_BaseNPC* victim = Spawn("victim", Vector(400, -300, 0));
	TestHost().RunTicks(5);
	Console("npc_destroy doomed\n");
	Console("npc_kill victim\n");
	// The orders are carried out by the NPCs' debug overlays, which are drawn only while developer is on.
	TestHost().RunTicks(30);
	EXPECT_NE(gEntList.FindEntityByName(nullptr, "doomed"), nullptr);
	EXPECT_EQ(victim->GetLifeState(), LIFESTATE_ALIVE);
	g_pDeveloper->SetValueInt(1);
	TestHost().RunTicks(30);
	g_pDeveloper->SetValueInt(0);
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "doomed"), nullptr);
	EXPECT_NE(victim->GetLifeState(), LIFESTATE_ALIVE);

	// Counted beforehand because the level may already hold NPCs of this class; only the increase
	// matters.
	const int before = Count("npc_sample");
	qv::LogCapture log;
	DeveloperLevel developer(1);
	Console("npc_create npc_sample\n");
	EXPECT_EQ(Count("npc_sample"), before + 1) << log.Text();
	{
		// The level drops to 0 for this one command. Its class has no entity in the level, so the
		// command ends at the precache check before creating anything.
		DeveloperLevel quiet(0);
		Console("npc_create_aimed npc_nobody_placed\n");
	}
	EXPECT_TRUE(log.Contains("Can't create npc_nobody_placed.  Not precached!\n")) << "printed at every level";
}
