// Where NPCs find cover, a line of fire and a way back over in-memory node graphs under the host: the distance
// window of a cover search, locks that spread NPCs over nodes, line-of-fire searches that never answer the start,
// sidesteps into cover or into a line of fire, and retreats.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/ai_navigation/ai_tacticalservices.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/ai_navigation/ai_hint.h"

namespace
{
// Shoots wherever its eyes see the target from.
class CTacticalNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CTacticalNPC, CAI_BaseNPC);
	void Spawn() override
	{
		Precache();
		GiveSampleBody(this);
		SetHealth(100);
		SetViewOffset(Vector(0, 0, 64));
		CapabilitiesAdd(bits_CAP_MOVE_GROUND_BIT);
		InitializeNPC();
	}
	bool FindShootPosition(const Vector& position, const Vector& target) override
	{
		++shootChecks;
		return !CanSeeFrom(position + Vector(0, 0, 64), target);
	}
	int shootChecks = 0;
};
} // namespace
QV_ENTITY_FACTORY(test_tactical_npc, CTacticalNPC);

namespace
{
class TacticalTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
		npc = Spawn(P(0, 0, 0));
	}
	// Away from the office the level brings: a point of the tests' own open ground.
	static Vector P(float x, float y, float z) { return Vector(x + 2000.0f, y, z); }
	static void Wall(const Vector& mins, const Vector& maxs) { TestHost().EngineTrace().AddWorldBox(mins, maxs, 1); }
	CTacticalNPC* Spawn(const Vector& origin)
	{
		auto* spawned = static_cast<CTacticalNPC*>(CreateEntityByName("test_tactical_npc"));
		spawned->SetAbsOrigin(origin);
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(spawned);
		RunTicks(2);
		Bind(spawned);
		return spawned;
	}
	void Bind(CAI_BaseNPC* who)
	{
		who->GetNavigator()->Init(network.get());
		who->GetPathfinder()->Init(network.get());
		who->GetTacticalServices()->AttachNetwork(network.get());
	}
	// A fresh graph for every NPC spawned so far: nodes at the positions, linked in a chain for walking.
	void Graph(const std::vector<Vector>& positions, const std::vector<std::pair<int, int>>& links)
	{
		network = std::make_unique<CAI_Network>();
		for (const Vector& p : positions)
			network->AddNode(p, 0.0f);
		for (const auto& link : links)
			network->CreateLink(link.first, link.second)->m_iAcceptedMoveTypes[HULL_HUMAN] = bits_CAP_MOVE_GROUND_BIT;
		for (CAI_BaseNPC* who : spawnedNPCs())
			Bind(who);
	}
	std::vector<CAI_BaseNPC*> spawnedNPCs() const
	{
		std::vector<CAI_BaseNPC*> all{npc};
		if (other)
			all.push_back(other);
		return all;
	}
	CAI_TacticalServices* Tactics(CAI_BaseNPC* who = nullptr) const
	{
		return (who ? who : npc)->GetTacticalServices();
	}

	std::unique_ptr<CAI_Network> network = std::make_unique<CAI_Network>();
	CTacticalNPC* npc = nullptr;
	CTacticalNPC* other = nullptr;
};

// The threat stands west; a tall wall just east of the NPC hides everything beyond it.
const Vector kThreat(-500.0f + 2000.0f, 0.0f, 0.0f);
const Vector kThreatEyes(-500.0f + 2000.0f, 0.0f, 64.0f);
} // namespace

TEST_F(TacticalTest, CoverSearchKeepsItsDistanceWindow)
{
	Wall(P(50, -2000, 0), P(60, 2000, 300));
	struct
	{
		const char* what;
		std::vector<float> hiddenNodesX; // along the chain east of the NPC's own node
		float minDist, maxDist;
		int expected; // index into hiddenNodesX, -1 for none
	} cases[] = {
		{"nearest hidden node", {200, 300}, 0, 784, 0},
		{"maximum 0 means 784", {783}, 0, 0, 0},
		{"exactly at the maximum is outside", {784}, 0, 0, -1},
		{"a minimum over half the maximum is halved", {391, 392}, 600, 784, 1},
		{"exactly at the minimum is inside", {250}, 250, 784, 0},
	};
	for (const auto& c : cases)
	{
		std::vector<Vector> positions{P(0, 0, 0)};
		std::vector<std::pair<int, int>> links;
		for (size_t i = 0; i < c.hiddenNodesX.size(); ++i)
		{
			positions.push_back(P(c.hiddenNodesX[i], 0, 0));
			links.emplace_back(static_cast<int>(i), static_cast<int>(i + 1));
		}
		Graph(positions, links);
		const int found = Tactics()->FindCoverNode(kThreat, kThreatEyes, c.minDist, c.maxDist);
		EXPECT_EQ(found, c.expected == -1 ? -1 : c.expected + 1) << c.what;
	}
}

TEST_F(TacticalTest, CoverNodesAreLockedSoTwoNPCsHideApart)
{
	Wall(P(50, -2000, 0), P(60, 2000, 300));
	other = Spawn(P(0, 30, 0));
	// The NPC's own node is seen by the threat; two hidden nodes behind the wall, one much nearer the threat
	// than the NPC (never explored).
	Graph({P(0, 0, 0), P(150, 0, 0), P(150, 100, 0), P(-300, 0, 0), P(100, -100, 0)}, {{0, 1}, {0, 2}, {0, 3}});
	// The first hidden node carries a cover hint: whoever hides there holds it.
	HintNodeData data;
	data.nHintType = 100;
	data.vecPosition = P(150, 0, 0);
	CAI_Hint* hint = CAI_HintManager::CreateHint(&data);
	ASSERT_NE(hint, nullptr);
	network->GetNode(1)->SetHint(hint);
	Vector first, second;
	ASSERT_TRUE(Tactics(npc)->FindCoverPos(kThreat, kThreatEyes, 0, 784, &first));
	ASSERT_TRUE(Tactics(other)->FindCoverPos(kThreat, kThreatEyes, 0, 784, &second));
	EXPECT_EQ(first, P(150, 0, 0));
	EXPECT_EQ(npc->GetHintNode(), hint);
	EXPECT_EQ(second, P(150, 100, 0)) << "the first answer stays locked for a second";
	EXPECT_EQ(Tactics(npc)->FindCoverNode(kThreat, kThreatEyes, 0, 784), -1) << "both hidden nodes are taken";
	EXPECT_EQ(npc->GetHintNode(), nullptr) << "a search that finds nothing lets the held hint go";
	network->GetNode(1)->SetHint(nullptr);
	UTIL_Remove(hint);

	RunTicks(100);
	EXPECT_NE(Tactics(npc)->FindCoverNode(kThreat, kThreatEyes, 0, 784), -1) << "locks end after a second";
}

TEST_F(TacticalTest, CoverWithoutAGraphOrNearestNodeFindsNothing)
{
	Vector result;
	EXPECT_FALSE(Tactics()->FindCoverPos(kThreat, kThreatEyes, 0, 784, &result));
	EXPECT_EQ(Tactics()->FindLosNode(kThreat, kThreatEyes, 0, 2000, 1, Vector(0, 0, 0)), -1);
	EXPECT_EQ(Tactics()->FindBackAwayNode(kThreat), -1);
}

TEST_F(TacticalTest, LineOfFireSearchNeverAnswersItsStartAndKeepsAway)
{
	// The target stands east in the open; every node can shoot it.
	const Vector target = P(600, 0, 0);
	const Vector targetEyes = P(600, 0, 64);
	struct
	{
		const char* what;
		Vector avoid;
		float minDist;
		int expected;
	} cases[] = {
		{"start qualifies but is never the answer", Vector(0, 0, 0), 0, 1},
		{"the avoided side is skipped", Vector(0, 1, 0), 0, 2},
		{"too near the target", Vector(0, 0, 0), 602, 2},
	};
	for (const auto& c : cases)
	{
		// Node 1 north of the NPC, node 2 south and a little farther from it.
		Graph({P(0, 0, 0), P(0, 40, 0), P(0, -60, 0)}, {{0, 1}, {0, 2}});
		const int found = Tactics()->FindLosNode(target, targetEyes, c.minDist, 2000, 1, c.avoid);
		EXPECT_EQ(found, c.expected) << c.what;
	}
	// West of a wall: only node 2 sees past its end, and once answered it stays locked for the lock time.
	Wall(P(-80, -100, 0), P(-70, 20, 300));
	Graph({P(0, 0, 0), P(200, 0, 0), P(0, 40, 0)}, {{0, 1}, {0, 2}});
	const Vector west = P(-600, 0, 0), westEyes = P(-600, 0, 64);
	EXPECT_EQ(Tactics()->FindLosNode(west, westEyes, 0, 2000, 5, Vector(0, 0, 0)), 2);
	EXPECT_EQ(Tactics()->FindLosNode(west, westEyes, 0, 2000, 5, Vector(0, 0, 0)), -1);
	Vector result;
	EXPECT_FALSE(Tactics()->FindLos(west, westEyes, 0, 2000, 5, &result));
}

TEST_F(TacticalTest, LateralCoverSidestepsOrStaysWhereItHides)
{
	struct
	{
		const char* what;
		float wallFromY, wallToY;
		Vector npcAt;
		float minDist;
		bool found;
		Vector expected;
	} cases[] = {
		{"first step to the left of the threat", 20, 400, Vector(0, 0, 0), 0, true, Vector(0, 48, 0)},
		{"right after the left fails", -400, -20, Vector(0, 0, 0), 0, true, Vector(0, -48, 0)},
		{"already hidden stays put", 300, 600, Vector(0, 400, 0), 0, true, Vector(0, 400, 0)},
		{"farther steps", 140, 600, Vector(0, 0, 0), 0, true, Vector(0, 192, 0)},
		{"open ground hides nothing", 1000, 1001, Vector(0, 0, 0), 0, false, Vector()},
		{"too near the threat", 20, 400, Vector(0, 0, 0), 600, false, Vector()},
	};
	float band = -3000.0f; // each case on its own stretch of ground
	for (const auto& c : cases)
	{
		const Vector shift(0, band, 0);
		band += 1200.0f;
		npc->SetAbsOrigin(P(0, 0, 0) + shift + c.npcAt);
		Wall(P(-100, c.wallFromY, 0) + shift, P(-80, c.wallToY, 120) + shift);
		Vector result;
		ASSERT_EQ(Tactics()->FindLateralCover(kThreatEyes + shift, c.minDist, &result), c.found) << c.what;
		if (c.found)
		{
			EXPECT_EQ(result, P(0, 0, 0) + shift + c.expected) << c.what;
		}
	}
}

TEST_F(TacticalTest, LateralLineOfFireStepsOutFromBehindAWall)
{
	// The NPC faces east, so its left is north.
	npc->SetAbsAngles(QAngle(0, 0, 0));
	const Vector target = P(-400, 0, 64);
	const Vector origin = npc->GetAbsOrigin();
	Vector result;
	ASSERT_TRUE(Tactics()->FindLateralLos(target, &result));
	EXPECT_EQ(result, origin) << "a clear line from where it stands";

	Wall(P(-60, -70, 0), P(-50, 70, 300));
	ASSERT_TRUE(Tactics()->FindLateralLos(target, &result));
	EXPECT_EQ(result, origin + Vector(0, 96, 0)) << "two steps to the left";

	Wall(P(-60, -400, 0), P(-50, 400, 300));
	EXPECT_FALSE(Tactics()->FindLateralLos(target, &result));
}

TEST_F(TacticalTest, BackingAwayPrefersAStraightRetreat)
{
	// A node behind the NPC exists, but open ground straight back wins.
	Graph({P(0, 0, 0), P(50, 200, 0), P(-20, 200, 0)}, {{0, 1}, {0, 2}});
	Vector result;
	ASSERT_TRUE(Tactics()->FindBackAwayPos(P(100, 0, 0), &result));
	EXPECT_NEAR(result.x, P(-120, 0, 0).x, 0.5f);
	EXPECT_NEAR(result.y, 0.0f, 0.5f);
	// The node search takes the first link whose node lies behind the NPC and farther from the threat.
	EXPECT_EQ(Tactics()->FindBackAwayNode(P(100, 0, 0)), 2);
	EXPECT_EQ(Tactics()->FindBackAwayNode(P(-100, 0, 0)), 1);
	EXPECT_EQ(Tactics()->FindBackAwayNode(P(0, 300, 0)), -1) << "no node lies behind";
}
