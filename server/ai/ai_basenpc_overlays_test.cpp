// The NPC's debug overlays, drawn each frame through the host's overlay service.
#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <utility>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_squad.h"
#include "server/ai/ai_test_util.h"
#include "platform/brodel0/platform.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_navigation/nav_test_util.h"
#include "server/entry/entityfactory.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_game.h"
#include "shared/animation/activities.h"

namespace
{
// A behavior that only has a name, for the NPC below to be running.
class CLingerBehavior : public CAI_BehaviorBase
{
public:
	const char* GetName() override { return "Linger"; }
};

// An NPC that runs the behavior above when told to, and whose last shot statistics the test gives.
class COverlayNPC : public CNavTestNPC
{
public:
	QV_CLASS(COverlayNPC, CNavTestNPC);
	CAI_BehaviorBase* GetRunningBehavior() override { return m_bLingering ? &m_linger : nullptr; }
	void SetShotHitPercent(float percent) { m_flShotHitPercent = percent; }
	bool m_bLingering = false;
	CLingerBehavior m_linger;
};

// Its AI takes 50 ms of the (frozen) real-time clock every time it decides.
class CSlowThinker : public CNavTestNPC
{
public:
	QV_CLASS(CSlowThinker, CNavTestNPC);
	void PrescheduleThink() override
	{
		BaseClass::PrescheduleThink();
		// 50 processor ticks of a millisecond each.
		Plat_SetCPUTicksOverride(true, Plat_CPUTicks() + 50);
	}
};
} // namespace
QV_ENTITY_FACTORY(test_overlay_npc, COverlayNPC);
QV_ENTITY_FACTORY(test_slow_npc_thinker, CSlowThinker);

namespace
{
class NPCOverlayTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		npc = SpawnGenericNPC("guard", Vector(0, 0, 0));
		npc->KeyValue("health", "8");
		npc->SetHealth(8);
		RunTicks(1);
		g_pDeveloper->SetValueInt(1);
		Log().clear();
	}
	void TearDown() override
	{
		g_pDeveloper->SetValueInt(0);
		EntityLevelTest::TearDown();
	}
	static std::vector<std::string>& Log() { return TestHost().DebugOverlay().m_log; }
	// The NPC's text lines in the order drawn, without the call's head.
	std::vector<std::string> Texts() const
	{
		const std::string head = "entitytext " + std::to_string(npc->entindex()) + " line ";
		std::vector<std::string> texts;
		for (const std::string& line : Log())
		{
			if (line.compare(0, head.size(), head) != 0)
				continue;
			// The words follow "rgba r g b a duration ".
			size_t at = line.find(" rgba ");
			for (int i = 0; i < 6 && at != std::string::npos; ++i)
				at = line.find(' ', at + 1);
			texts.push_back(at == std::string::npos ? "" : line.substr(at + 1));
		}
		return texts;
	}
	static bool Has(const std::vector<std::string>& texts, const std::string& text)
	{
		for (const std::string& t : texts)
			if (t == text)
				return true;
		return false;
	}
	static int Count(const std::string& start)
	{
		int n = 0;
		for (const std::string& line : Log())
			n += line.compare(0, start.size(), start) == 0;
		return n;
	}
	CAI_BaseNPC* npc = nullptr;
};
} // namespace

TEST_F(NPCOverlayTest, SquadEnemyAndConditionTextFollowTheNPC)
{
	npc->m_debugOverlays = 0x80000 | 0x40000 | 0x1;
	npc->DrawDebugTextOverlays();
	std::vector<std::string> texts = Texts();
	ASSERT_FALSE(texts.empty());
	EXPECT_EQ(texts[0].find("(" + std::to_string(npc->entindex()) + ") Name: guard"), 0u)
		<< "the entity's own lines come first: " << texts[0];
	EXPECT_TRUE(Has(texts, "Health: 8"));
	EXPECT_TRUE(Has(texts, "Squad:  - \n")) << "no squad";
	EXPECT_TRUE(Has(texts, "Enemy:  - \n"));
	EXPECT_TRUE(Has(texts, "Stat: None, ")) << "not started yet";
	EXPECT_TRUE(Has(texts, "Move: Ground, "));
	EXPECT_TRUE(Has(texts, "Health: 8  (DACC:0.00)"));
	EXPECT_TRUE(Has(texts, "Actv: ACT_IDLE (ACT_IDLE) [ACT_IDLE]\n"));
	EXPECT_TRUE(Has(texts, "(no conditions)"));
	ASSERT_NE(npc->VPhysicsGetObject(), nullptr);
	EXPECT_TRUE(Has(texts, "Stress: 0.00")) << "the physics shadow's stress";

	CAI_BaseNPC* mate = SpawnGenericNPC("mate", Vector(-100, 0, 0));
	for (CAI_BaseNPC* member : {npc, mate})
	{
		member->KeyValue("squadname", "alpha");
		member->CapabilitiesAdd(bits_CAP_SQUAD);
		ASSERT_TRUE(member->InitSquad());
	}
	CBaseEntity* enemy = SpawnGenericNPC("intruder", Vector(200, 0, 0));
	npc->SetEnemy(enemy);
	npc->SetCondition(COND_SEE_ENEMY);
	Log().clear();
	npc->DrawDebugTextOverlays();
	texts = Texts();
	EXPECT_TRUE(Has(texts, "Squad: alpha (LEADER)\n")) << "the first to join leads";
	EXPECT_TRUE(Has(texts, "Slot:  <<null>> \n"));
	EXPECT_TRUE(Has(texts, "**Squad Leader**"));
	mate->m_debugOverlays = npc->m_debugOverlays;
	std::swap(npc, mate);
	Log().clear();
	npc->DrawDebugTextOverlays();
	EXPECT_TRUE(Has(Texts(), "Squad: alpha\n")) << "a member that does not lead";
	EXPECT_FALSE(Has(Texts(), "**Squad Leader**"));
	std::swap(npc, mate);
	EXPECT_TRUE(Has(texts, "Enemy: intruder\n"));
	EXPECT_TRUE(Has(texts, "Cond: COND_SEE_ENEMY\n"));

	npc->m_debugOverlays = 0x40000 | 0x1;
	Log().clear();
	npc->DrawDebugTextOverlays();
	texts = Texts();
	EXPECT_FALSE(Has(texts, "(no conditions)"));
	EXPECT_FALSE(Has(texts, "Health: 8")) << "the squad lines need their own bit";
}

TEST_F(NPCOverlayTest, GeometryBitsDrawTheirShapesEachFrameWhileDeveloperIsOn)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	struct Case
	{
		int bits;
		const char* shape;
		int count;
	};
	const Case cases[] = {
		{0x1000, "box", 1},                             // the selected NPC's bounds
		{0x400000, "triangle", 3},                      // the view cone: two edges and the middle
		{0x400000, "box", 1},                           // and the eye
		{0x200000 | 0x20000, "line", 0},                // no enemy, no memory: nothing
	};
	for (const Case& c : cases)
	{
		npc->m_debugOverlays = c.bits;
		Log().clear();
		RunTicks(1);
		EXPECT_EQ(Count(c.shape), c.count) << std::hex << c.bits << " " << c.shape;
	}

	ConVar* noSelectBox = cvar->FindVar("ai_no_select_box");
	ASSERT_NE(noSelectBox, nullptr);
	noSelectBox->SetValueInt(1);
	npc->m_debugOverlays = 0x1000;
	Log().clear();
	RunTicks(1);
	EXPECT_EQ(Count("box"), 0) << "ai_no_select_box hides it";
	noSelectBox->SetValueInt(0);

	g_pDeveloper->SetValueInt(0);
	npc->m_debugOverlays = 0x400000;
	Log().clear();
	RunTicks(1);
	EXPECT_EQ(Count("triangle"), 0) << "nothing drawn without developer";
}

TEST_F(NPCOverlayTest, TheRouteBitDrawsTheNavigatorsRoute)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	npc->m_debugOverlays = 0x4000;
	Log().clear();
	npc->DrawDebugGeometryOverlays();
	EXPECT_EQ(Count("box"), 0) << "no route, nothing to draw";

	ASSERT_TRUE(npc->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, Vector(300, 0, 0), ACT_WALK)));
	Log().clear();
	npc->DrawDebugGeometryOverlays();
	EXPECT_GE(Count("box"), 1) << "a box at each waypoint";
	EXPECT_GE(Count("line"), 1) << "a line along each leg";
}

TEST_F(NPCOverlayTest, SquadLeadersAndLonersAreMarkedOnRequest)
{
	auto viewer = std::make_unique<OverlayViewer>(); // what the test reads is drawn for a host that sees it
	ConVar* squads = cvar->FindVar("ai_debug_squads");
	ConVar* loners = cvar->FindVar("ai_debug_loners");
	ASSERT_TRUE(squads && loners);
	auto* first = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
	auto* second = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
	for (CAI_BaseNPC* member : {first, second})
	{
		member->KeyValue("model", "models/npc_sample.mdl");
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(member);
		member->CapabilitiesAdd(bits_CAP_SQUAD);
		member->AddToSquad("pair");
	}
	CAI_BaseNPC* follower = first->GetSquad()->GetLeader() == first ? second : first;
	CAI_BaseNPC* leader = follower == first ? second : first;

	// The leader: a mast and its arm, and a line to the other member; the follower draws nothing.
	squads->SetValueInt(1);
	Log().clear();
	follower->DrawSquadDebugMarkers();
	EXPECT_EQ(Count("line"), 0);
	leader->DrawSquadDebugMarkers();
	EXPECT_EQ(Count("line"), 3);
	squads->SetValueInt(0);
	viewer.reset();

	// Without a squad, only the loners' switch marks the NPC, in red, across the player's view.
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Watcher"));
	ASSERT_NE(UTIL_GetLocalPlayer(), nullptr);
	Log().clear();
	npc->DrawSquadDebugMarkers();
	EXPECT_EQ(Count("line"), 0);
	loners->SetValueInt(1);
	npc->DrawSquadDebugMarkers();
	leader->DrawSquadDebugMarkers();
	loners->SetValueInt(0);
	EXPECT_EQ(Count("line"), 2) << "the loner's mast and arm; the squad's leader is no loner";
}

TEST_F(NPCOverlayTest, EnemyLinesAndMemoryMarkers)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	CBaseEntity* enemy = SpawnGenericNPC("intruder", Vector(300, 0, 0));
	npc->SetEnemy(enemy);
	npc->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
	npc->m_debugOverlays = 0x200000 | 0x20000;
	Log().clear();
	npc->DrawDebugGeometryOverlays();
	EXPECT_EQ(Count("line"), 1) << "to the enemy; no target";
	EXPECT_EQ(Count("line") + Count("box"), 2);
	EXPECT_EQ(Count("text (300 0 0) Current Enemy"), 1);
}

TEST_F(NPCOverlayTest, KillBitKillsOnceAndClearsItself)
{
	npc->m_debugOverlays = OVERLAY_NPC_KILL_BIT | OVERLAY_NPC_SELECTED_BIT;
	npc->DrawDebugGeometryOverlays();
	EXPECT_EQ(npc->m_debugOverlays, OVERLAY_NPC_SELECTED_BIT);
	EXPECT_NE(npc->GetLifeState(), LIFESTATE_ALIVE);
	EXPECT_EQ(Count("box"), 0) << "nothing else drawn in the frame of the kill";
}

TEST_F(NPCOverlayTest, TheTextShowsTheBehaviorTheLastInterruptAndFailureAndTheAccuracy)
{
	auto* self = static_cast<COverlayNPC*>(SpawnGenericNPC("actor", Vector(100, 100, 0), {}, "test_overlay_npc"));
	RunTicks(1);
	npc = self;
	ConVarValue shotStats("ai_shot_stats", "1");
	npc->m_debugOverlays = 0x1;
	ASSERT_TRUE(npc->SetSchedule(SCHED_IDLE_STAND));
	const auto draw = [this] {
		Log().clear();
		npc->DrawDebugTextOverlays();
		return Texts();
	};
	std::vector<std::string> texts = draw();
	for (const char* head : {"Behv:", "Cur Accuracy:"})
		for (const std::string& t : texts)
			EXPECT_NE(t.rfind(head, 0), 0u) << "nothing to show yet: " << t;
	EXPECT_TRUE(Has(texts, "Intr: Unknown ()\n")) << "the two lines stand even before anything happened";
	EXPECT_TRUE(Has(texts, "Fail: Unknown ()\n"));

	self->m_bLingering = true;
	self->SetShotHitPercent(42.5f);
	npc->TaskFail(FAIL_NO_TARGET);
	texts = draw();
	EXPECT_TRUE(Has(texts, "Behv: Linger, "));
	EXPECT_TRUE(Has(texts, "Fail: SCHED_IDLE_STAND (No Target)\n"));
	EXPECT_TRUE(Has(texts, "Cur Accuracy: 42.5"));

	// An interrupt takes the failure's schedule; the failure's text stays with no schedule to name.
	ASSERT_TRUE(npc->SetSchedule(SCHED_IDLE_STAND));
	npc->SetCondition(COND_NEW_ENEMY);
	EXPECT_FALSE(npc->IsScheduleValid());
	texts = draw();
	EXPECT_TRUE(Has(texts, "Intr: SCHED_IDLE_STAND (COND_NEW_ENEMY)\n"));
	EXPECT_TRUE(Has(texts, "Fail: Unknown (No Target)\n"));
}

TEST_F(NPCOverlayTest, AnNPCWhoseAIRunsPastTheToleranceGetsARedFork)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	ConVarValue tolerance("ai_show_think_tolerance", "20");
	Plat_SetCPUTicksOverride(true, 1000);
	Plat_SetMSPerCPUTick(true, 1.0);
	CAI_BaseNPC* slow = SpawnGenericNPC("slow", Vector(-200, 0, 0), {}, "test_slow_npc_thinker");
	RunTicks(2);
	Log().clear();
	RunTicks(8);
	Plat_SetCPUTicksOverride(false, 0);
	Plat_SetMSPerCPUTick(false, 0.0);
	// 50 ms against 20: red (50 - 20) x 159 / (60 - 20) + 96 = 215, three lines for a second.
	int forks = 0;
	for (const std::string& line : Log())
		forks += line.rfind("line ", 0) == 0 && line.find(" rgb 215 0 0 depth 1") != std::string::npos;
	EXPECT_GT(forks, 0);
	EXPECT_EQ(forks % 3, 0) << "up, and out to either side";
	// Only the slow one: every marker starts 12 units above its eyes.
	const Vector base = slow->EyePosition() + Vector(0, 0, 12);
	char start[64];
	snprintf(start, sizeof(start), "line (%g %g %g)", base.x, base.y, base.z);
	for (const std::string& line : Log())
		if (line.find(" rgb 215 0 0 ") != std::string::npos)
		{
			EXPECT_EQ(line.rfind(start, 0), 0u) << line;
		}
}
