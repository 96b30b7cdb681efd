// The strider's ways and legs under the in-process host: ground points raised
// to the hub, waypoints reached from above, target paths (looping, missing, set
// while crouched), footfalls, the skewer and flick, and how it dies.
#include "server/npc_machines/npc_strider_test_util.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/host_console.h"
#include "server/ai/ai_memory.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_networkbuild.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/effects/effect_dispatch.h"
#include "server/entry/util.h"
#include "server/physics/ragdoll_prop.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/animation/studio_queries.h"

namespace
{
// The keys are set before the spawn so the corner has them when it starts. A null next makes it
// the end of its path.
CBaseEntity* MakeCorner(const char* name, const Vector& at, const char* next)
{
	CBaseEntity* corner = CreateEntityByName("path_corner");
	corner->KeyValue("targetname", name);
	if (next)
		corner->KeyValue("target", next);
	corner->SetAbsOrigin(at);
	DispatchSpawn(corner);
	return corner;
}

CAI_Hint* MakeHint(int type, const Vector& at)
{
	// The position goes both into the node data and onto the entity, so the two agree, and the
	// data is complete before the spawn. The type is stored in 16 bits.
	HintNodeData data;
	data.nHintType = static_cast<int16_t>(type);
	data.vecPosition = at;
	auto* hint = static_cast<CAI_Hint*>(CreateEntityByName("ai_hint"));
	hint->SetAbsOrigin(at);
	hint->m_NodeData = data;
	DispatchSpawn(hint);
	return hint;
}
} // namespace

using StriderLegsTest = StriderTest;

// The point starts 120 above a floor at z 0, so 490 shows that its own height was dropped and not
// added. The second call shows the height adjustment being read at the time of the call.
TEST_F(StriderLegsTest, GroundPointsRiseToTheHub)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	Vector point(300, 40, 120);
	strider->AdjustTowardEntity(nullptr, &point);
	EXPECT_NEAR(point.z, 490.0f, 0.05f) << "dropped to the ground, then the hub height above it";
	ConVarValue adjust("npc_strider_height_adj", "25");
	point = Vector(300, 40, 120);
	strider->AdjustTowardEntity(nullptr, &point);
	EXPECT_NEAR(point.z, 515.0f, 0.05f);

	// Heights of -300 and 800 do not matter. (8, 8) fails though each part is below 10, because
	// the distance across is 11.3, which rules out a check made axis by axis.
	struct Case
	{
		Vector waypoint;
		bool reached;
	} cases[] = {
		{Vector(9, 0, -300), true}, {Vector(0, 9.9f, 800), true}, {Vector(11, 0, 0), false}, {Vector(8, 8, 0), false}};
	for (const Case& c : cases)
		EXPECT_EQ(CNPC_Strider::WaypointReachedFrom(Vector(0, 0, 0), c.waypoint), c.reached)
			<< c.waypoint.x << " " << c.waypoint.y << " " << c.waypoint.z;
}

TEST_F(StriderLegsTest, ALoopingPathIsJoinedAtItsNearestCornerOnce)
{
	// The squared distances across are 1,000,000 for loop_a, 130,000 for loop_b and 640,000 for
	// loop_c; the strider's height adds the same amount to all three. The middle corner wins, so
	// neither the named one nor the last one is joined by mere order.
	MakeCorner("loop_a", Vector(1000, 0, 0), "loop_b");
	CBaseEntity* b = MakeCorner("loop_b", Vector(200, 300, 0), "loop_c");
	MakeCorner("loop_c", Vector(-800, 0, 0), "loop_a");
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	// Getting past this line also shows that the walk round the loop comes to an end.
	Input(strider, "SetTargetPath", "loop_a");
	EXPECT_EQ(strider->GetGoalEnt(), b) << "the chain was walked round once and the nearest corner joined";
	// The recorded name has changed from the corner asked for to the one joined.
	EXPECT_EQ(STRING(strider->m_strTrackName), std::string("loop_b"));

	Input(strider, "ClearTargetPath");
	// Clearing leaves the word null as the name, not an empty one.
	EXPECT_EQ(STRING(strider->m_strTrackName), std::string("null"));
	EXPECT_EQ(strider->GetGoalEnt(), nullptr);
}

TEST_F(StriderLegsTest, AHintPathLeadsOnThroughItsTargetNodesAndPlainNodesAreOutsideItsGroup)
{
	// Hint "far_hint" leads to node 1, whose hint lies near the strider: that one is joined.
	CAI_Network graph;
	// Nodes are numbered in the order they are added, so this one is 0 and the next is 1; the
	// hints' target numbers below rely on that.
	CAI_Node* farNode = graph.AddNode(Vector(2000, 0, 0), 0.0f);
	CAI_Node* nearNode = graph.AddNode(Vector(100, 0, 0), 0.0f);
	CAI_Hint* farHint = MakeHint(904, Vector(2000, 0, 0));
	CAI_Hint* nearHint = MakeHint(904, Vector(100, 0, 0));
	farHint->KeyValue("targetname", "far_hint");
	farHint->m_nTargetNodeID = 1;
	nearHint->m_nTargetNodeID = 0; // and back again: the loop is walked once
	farNode->SetHint(farHint);
	nearNode->SetHint(nearHint);
	CAI_Network* before = g_pBigAINet;
	// Hint paths are followed through the global graph, so it is swapped for the local one while
	// the input runs and put back straight after, before the local graph can go out of scope.
	g_pBigAINet = &graph;
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	Input(strider, "SetTargetPath", "far_hint");
	g_pBigAINet = before;
	EXPECT_EQ(strider->GetGoalEnt(), nearHint) << "the hint of the target node is the next step of the path";

	// A node without the strider's hint never matches its hint group; a bare position is the base's question.
	CAI_Node* plain = graph.AddNode(Vector(0, 600, 0), 0.0f);
	// The same spot is refused as a node without a hint and accepted as a bare position, so the
	// refusal comes from the node and not from the place.
	EXPECT_FALSE(strider->IsHintGroupMatch(plain->GetOrigin(), plain, nullptr));
	EXPECT_TRUE(strider->IsHintGroupMatch(Vector(0, 600, 0), nullptr, nullptr));
	EXPECT_TRUE(strider->IsHintGroupMatch(nearNode->GetOrigin(), nearNode, nearHint));
}

TEST_F(StriderLegsTest, APathSetWhileCrouchedWaitsAndAMissingOneRemovesTheStrider)
{
	MakeCorner("lone", Vector(600, 0, 0), nullptr);
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	// 220 lies below the 245 that the input asks for, so the path must wait.
	strider->SetTargetBodyHeight(220.0f);
	Input(strider, "SetTargetPath", "lone");
	EXPECT_EQ(STRING(strider->m_strTrackName), std::string("lone"));
	EXPECT_EQ(strider->GetGoalEnt(), nullptr) << "crouched, it only records the name";
	// The recorded name with no goal entity is what marks the track as still to be started.
	EXPECT_TRUE(strider->HasUnstartedTrack());
	strider->SetState(NPC_STATE_IDLE);
	strider->SelectSchedule();
	EXPECT_NE(strider->GetGoalEnt(), nullptr) << "the next choice starts it";

	CNPC_Strider* lost = MakeStrider(Vector(0, 800, 0));
	// The warning is a developer message, so the developer level is raised before the capture
	// looks for it.
	DeveloperLevel developer(1);
	qv::LogCapture log;
	variant_t path;
	path.SetString(MAKE_STRING("nowhere"));
	lost->AcceptInput("SetTargetPath", nullptr, nullptr, path, 0);
	EXPECT_TRUE(log.Contains("npc_strider: Could not find target path 'nowhere'!\n"));
	// The removal is only marked at this point, so the strider can still be asked about it; the
	// entity goes later.
	EXPECT_TRUE(lost->IsMarkedForDeletion());

	// An empty name names no path either: the lookup fails the same way.
	CNPC_Strider* unnamed = MakeStrider(Vector(800, 0, 0));
	path.SetString(MAKE_STRING(""));
	unnamed->AcceptInput("SetTargetPath", nullptr, nullptr, path, 0);
	EXPECT_TRUE(log.Contains("npc_strider: Could not find target path ''!\n"));
	EXPECT_TRUE(unnamed->IsMarkedForDeletion());
}

TEST_F(StriderLegsTest, AFootfallOverADeepDropActsAtTheEndOfItsTrace)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	// Raised by 600, the foot has no floor within the 100 units of its trace. The bone cache is
	// dropped so the attachment is read at the new height.
	strider->SetAbsOrigin(strider->GetAbsOrigin() + Vector(0, 0, 600));
	strider->InvalidateBoneCache();
	Vector foot;
	QAngle angles;
	ASSERT_TRUE(strider->GetAttachmentByName("left foot", foot, angles));
	// Earlier effect lines are cleared so that the counts below belong to this one footfall.
	ClearEffectLines();
	strider->FootFall("left foot", 0.0f);
	// 67108872 is 0x4000008, the danger sound with the footfall's context bit.
	const auto sounds = AISoundLines("sound type=67108872");
	ASSERT_EQ(sounds.size(), 1u);
	char expected[64];
	// The closing bracket ties the match to the last coordinate on the line, the height, so an
	// equal x or y cannot pass for it.
	std::snprintf(expected, sizeof(expected), " %.1f)", foot.z - 100.0f);
	EXPECT_NE(sounds[0].find(expected), std::string::npos) << sounds[0] << " wanted z " << foot.z - 100.0f;
	EXPECT_EQ(TempEntLines("effect ShakeRopes").size(), 1u);

	// The second footfall is the same but for the radius, so the missing rope effect can be due to
	// nothing else.
	ConVarValue still("npc_strider_shake_ropes_radius", "0");
	ClearEffectLines();
	strider->FootFall("left foot", 0.0f);
	EXPECT_TRUE(TempEntLines("effect ShakeRopes").empty()) << "radius 0 shakes no ropes";
}

TEST_F(StriderLegsTest, TheSkewerReachesTwoHundredAndSixtyAndTheFlickLetsGo)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	RunTicks(10); // its leg's follower comes to where the leg now stands
	Vector tip;
	QAngle angles;
	ASSERT_TRUE(strider->GetAttachmentByName("left skewer", tip, angles));
	const auto victimAt = [&tip](float distance)
	{
		// On the ground, that far from the tip in 3-D.
		const float across = std::sqrt(distance * distance - tip.z * tip.z);
		return Vector(tip.x + across, tip.y, 0.0f);
	};
	// 270 squared is 72900, over the limit of 67600, while the 250 used below gives 62500; the two
	// distances enclose the 260 limit.
	CAI_BaseNPC* far = SpawnGenericNPC("far", victimAt(270.0f), {{"model", "models/walker.mdl"}});
	strider->SetEnemy(far);
	strider->ImpaleEnemy(1);
	EXPECT_EQ(far->GetLifeState(), LIFESTATE_ALIVE) << "270 from the tip is out of reach";

	CAI_BaseNPC* tough = SpawnGenericNPC("tough", victimAt(250.0f), {{"model", "models/walker.mdl"}});
	// 2000 health outlasts the 500 damage, which separates being hit from being impaled: the
	// victim loses health but no ragdoll is made.
	tough->SetHealth(2000);
	strider->SetEnemy(tough);
	strider->ImpaleEnemy(1);
	EXPECT_EQ(tough->GetHealth(), 1500);
	EXPECT_FALSE(tough->IsMarkedForDeletion()) << "a survivor stays";
	EXPECT_EQ(strider->m_hRagdoll.Get(), nullptr);

	// With its ordinary health this one dies from the same blow at the same distance, so the body
	// is replaced by a ragdoll on the leg.
	CAI_BaseNPC* near = SpawnGenericNPC("near", victimAt(250.0f), {{"model", "models/walker.mdl"}});
	strider->SetEnemy(near);
	strider->ImpaleEnemy(1);
	EXPECT_NE(near->GetLifeState(), LIFESTATE_ALIVE);
	ASSERT_NE(strider->m_hRagdoll.Get(), nullptr) << "the body hangs on the leg";
	EXPECT_TRUE(near->IsMarkedForDeletion());
	EXPECT_NEAR(strider->m_ragdollTime, StriderNow() + 10.0f, 0.01f);

	// One think is run by hand with the body still hanging, and it has to push the next stomp
	// about five seconds away.
	strider->NPCThink();
	EXPECT_GE(strider->m_nextStompTime, StriderNow() + 4.9f) << "no stomps while a body hangs";
	Input(strider, "FlickRagdoll");
	EXPECT_TRUE(strider->HasCondition(CNPC_Strider::COND_STRIDER_DO_FLICK));
	strider->SetState(NPC_STATE_COMBAT);
	// The enemy was changed several times above, so the new-enemy condition is cleared to keep it
	// from deciding the schedule in place of the flick.
	strider->ClearCondition(COND_NEW_ENEMY);
	EXPECT_EQ(strider->SelectSchedule(), CNPC_Strider::SCHED_STRIDER_FLICKL);
	animevent_t detach;
	// 112 is one of the two animation events that let the ragdoll go, so the release is tested
	// through the event and not by a direct call.
	detach.event = 112;
	strider->HandleAnimEvent(&detach);
	EXPECT_EQ(strider->m_hRagdoll.Get(), nullptr);

	// The condition from the first flick is cleared first, or the check below would see the old
	// one.
	strider->ClearCondition(CNPC_Strider::COND_STRIDER_DO_FLICK);
	Input(strider, "FlickRagdoll");
	EXPECT_FALSE(strider->HasCondition(CNPC_Strider::COND_STRIDER_DO_FLICK)) << "nothing hangs: no flick";

	// At 200 the player is well within reach, so unchanged health can only come from the missing
	// spawn flag.
	CBasePlayer* player = ConnectPlayer(victimAt(200.0f));
	ASSERT_NE(player, nullptr);
	const int health = player->GetHealth();
	strider->SetEnemy(player);
	strider->ImpaleEnemy(1);
	EXPECT_EQ(player->GetHealth(), health) << "a player only with the stomp-player flag";
}

TEST_F(StriderLegsTest, DeathLeavesARagdollWithinTheBudget)
{
	CBasePlayer* player = ConnectPlayer(Vector(-2000, 0, 0));
	ASSERT_NE(player, nullptr);
	// The number of ragdolls kept depends on this level, so it is set explicitly here and lowered
	// further down.
	ConVarValue level("mat_dxlevel", "95");
	// Health 1 against 50 damage makes the kill certain, whatever health a strider spawns with.
	const auto kill = [](CNPC_Strider* strider)
	{
		strider->SetHealth(1);
		CTakeDamageInfo info(strider, strider, 50.0f, 0);
		info.SetDamagePosition(strider->GetAbsOrigin());
		strider->TakeDamage(info);
	};
	// The pair holds the ragdolls that stay first and those due to fade second, counted over the
	// whole entity list.
	const auto ragdolls = []
	{
		int fading = 0, standing = 0;
		for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
			if (auto* ragdoll = dynamic_cast<CRagdollProp*>(e))
				(ragdoll->FadePending() ? fading : standing)++;
		return std::make_pair(standing, fading);
	};
	CNPC_Strider* first = MakeStrider(Vector(0, 0, 0));
	// The entity is freed when the tick runs, and a handle then gives null where the plain pointer
	// would dangle.
	const EHANDLE firstHandle(first);
	kill(first);
	RunTicks(1);
	EXPECT_EQ(firstHandle.Get(), nullptr) << "the strider goes, its ragdoll stays";
	EXPECT_EQ(ragdolls(), std::make_pair(1, 0));
	kill(MakeStrider(Vector(0, 1000, 0)));
	RunTicks(1);
	EXPECT_EQ(ragdolls(), std::make_pair(2, 0));
	// Three ragdolls now exist in all. Two stay and one fades, so the count allowed at level 95 is
	// two.
	kill(MakeStrider(Vector(0, 2000, 0)));
	RunTicks(1);
	EXPECT_EQ(ragdolls(), std::make_pair(2, 1)) << "at level 95 the third makes the nearest old one fade";

	// The one already fading is still there after a tick, so a count of two means exactly one more
	// has begun to fade.
	ConVarValue low("mat_dxlevel", "70");
	kill(MakeStrider(Vector(0, -1000, 0)));
	RunTicks(1);
	EXPECT_EQ(ragdolls().second, 2) << "at 70 the new ragdoll itself fades";
}

TEST_F(StriderLegsTest, SavedMidBurstTheGunComesBackShooting)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0), "walker");
	SpawnGenericNPC("mark", Vector(700, 0, 0));
	Input(strider, "SetMinigunTime", "6");
	Input(strider, "SetMinigunTarget", "mark");
	// The height and the crouch lock are given values of their own so that the checks after the
	// reload cannot pass on defaults.
	strider->SetTargetBodyHeight(333.0f);
	strider->m_bCrouchLocked = true;
	ASSERT_TRUE(strider->Minigun().IsShooting());
	// The burst's end is noted before the reload, because the strider's pointer must not be used
	// after it.
	const float burstEnd = strider->Minigun().m_burstTime;
	SaveAndReloadLevel();
	// The reload makes a new entity, so it is found by the name it was given at the start.
	auto* restored = dynamic_cast<CNPC_Strider*>(gEntList.FindEntityByName(nullptr, "walker"));
	ASSERT_NE(restored, nullptr);
	EXPECT_TRUE(restored->Minigun().IsShooting());
	EXPECT_TRUE(restored->Minigun().m_bOverrideEnemy);
	EXPECT_FLOAT_EQ(restored->Minigun().m_burstTime, burstEnd);
	// The target is checked by name as well, which shows that the reference was tied to the
	// restored entity and not merely non-null.
	ASSERT_NE(restored->Minigun().GetTarget(), nullptr);
	EXPECT_STREQ(STRING(restored->Minigun().GetTarget()->GetEntityName()), "mark");
	EXPECT_FLOAT_EQ(restored->GetIdealHeight(), 333.0f);
	EXPECT_TRUE(restored->m_bCrouchLocked);
	EXPECT_NE(restored->FocusBullseye(), nullptr);
}

TEST_F(StriderLegsTest, AGoalOffItsGraphIsPulledOntoTheNearestStriderLink)
{
	// Node 0 is where the route leaves the graph; node 1 is a strider node east of it, node 2 a plain one north.
	const auto hint = MakeHint;
	const int hull = HULL_LARGE_CENTERED;
	// Both links are flyable for the hull, so whether node 1 carries hint type 904 or 0 is the one
	// difference between the two networks.
	const auto network = [&](bool striderLink)
	{
		auto net = std::make_unique<CAI_Network>();
		net->AddNode(Vector(0, 0, 0), 0.0f);
		net->AddNode(Vector(500, 0, 0), 0.0f)->SetHint(hint(striderLink ? 904 : 0, Vector(500, 0, 0)));
		net->AddNode(Vector(0, 500, 0), 0.0f)->SetHint(hint(0, Vector(0, 500, 0)));
		for (int far : {1, 2})
			net->CreateLink(0, far)->m_iAcceptedMoveTypes[hull] = bits_CAP_MOVE_FLY_BIT;
		return net;
	};
	// Builds a path from pairs of position and node number, where -1 stands for a point off the
	// graph. The waypoints are handed over to the path.
	const auto route = [](std::initializer_list<std::pair<Vector, int>> points)
	{
		auto path = std::make_unique<CAI_Path>();
		AI_Waypoint_t* first = nullptr;
		AI_Waypoint_t* last = nullptr;
		for (const auto& p : points)
		{
			AI_Waypoint_t* w = AI_Waypoint_t::New(p.first, 0.0f, NAV_FLY, 0, p.second);
			if (last)
				last->SetNext(w);
			else
				first = w;
			last = w;
		}
		path->SetWaypoints(first, true);
		return path;
	};
	// Lists the positions from the current waypoint onward, so a dropped waypoint shows up as a
	// shorter list.
	const auto points = [](const CAI_Path& path)
	{
		std::vector<Vector> out;
		for (AI_Waypoint_t* w = path.GetCurWaypoint(); w; w = w->GetNext())
			out.push_back(w->vecLocation);
		return out;
	};

	auto graph = network(true);
	// The goal's projection on the link from (0,0,0) to (500,0,0) falls halfway, at (250,0,0), 100
	// units from the goal against about 269 from the node. The link to node 2 would come closer to
	// nothing useful here: its far hint is of type 0, so it is not considered.
	auto onto = route({{Vector(-300, 0, 0), -1}, {Vector(0, 0, 0), 0}, {Vector(250, 100, 0), -1}});
	CNPC_Strider::PullGoalOntoGraph(onto.get(), graph.get(), hull, nullptr);
	ASSERT_EQ(points(*onto).size(), 3u);
	EXPECT_EQ(points(*onto).back(), Vector(250, 0, 0)) << "the goal moves to the nearest point of the strider link";
	EXPECT_EQ(onto->GetGoalPosition(), Vector(250, 0, 0));

	// The same goal, but the route arrives from node 1 along the very link that is chosen, so
	// three waypoints must become two.
	auto back = route({{Vector(500, 0, 0), 1}, {Vector(0, 0, 0), 0}, {Vector(250, 100, 0), -1}});
	CNPC_Strider::PullGoalOntoGraph(back.get(), graph.get(), hull, nullptr);
	EXPECT_EQ(points(*back), (std::vector<Vector>{Vector(500, 0, 0), Vector(250, 0, 0)}))
		<< "on the link just walked: the last node's waypoint moves there and becomes the goal";

	auto onNode = route({{Vector(0, 0, 0), 0}, {Vector(500, 0, 0), 1}});
	CNPC_Strider::PullGoalOntoGraph(onNode.get(), graph.get(), hull, nullptr);
	EXPECT_EQ(points(*onNode), (std::vector<Vector>{Vector(0, 0, 0), Vector(500, 0, 0)})) << "a goal on a node stays";

	// With no strider node at a far end no link qualifies, and the off-graph goal is cut away
	// instead of moved.
	auto plain = network(false);
	auto none = route({{Vector(-300, 0, 0), -1}, {Vector(0, 0, 0), 0}, {Vector(250, 100, 0), -1}});
	CNPC_Strider::PullGoalOntoGraph(none.get(), plain.get(), hull, nullptr);
	EXPECT_EQ(points(*none), (std::vector<Vector>{Vector(-300, 0, 0), Vector(0, 0, 0)}))
		<< "no strider link: the route ends at its last node";
}

TEST_F(StriderLegsTest, TheGraphBuildLiftsStriderNodesAndEveryRouteKeepsToTheGraph)
{
	// Two air nodes marked for striders, one unmarked air node and a plain ground node; no strider in the level,
	// so the build borrows one of its own.
	CAI_Network graph;
	// The heights differ from 490 and from one another, so a lifted node cannot be confused with
	// one left as it was placed.
	const Vector placed[] = {Vector(0, 0, 100), Vector(900, 0, 300), Vector(0, 900, 300), Vector(-600, 0, 0)};
	const int hints[] = {904, 904, 0, 0};
	for (int i = 0; i < 4; ++i)
	{
		CAI_Node* node = graph.AddNode(placed[i], 0.0f);
		node->SetType(i < 3 ? NODE_AIR : NODE_GROUND);
		if (hints[i])
			node->SetHint(MakeHint(hints[i], placed[i]));
	}
	{
		qv::LogCapture quiet;
		g_AINetworkBuilder.Build(&graph);
	}
	// The borrowed strider is only marked for removal during the build; a tick has to pass before
	// the entity list no longer holds it.
	RunTicks(1);
	EXPECT_NEAR(graph.GetNode(0)->GetOrigin().z, 490.0f, 0.05f) << "a strider node stands at the hub height";
	EXPECT_NEAR(graph.GetNode(1)->GetOrigin().z, 490.0f, 0.05f);
	EXPECT_EQ(graph.GetNode(2)->GetOrigin(), placed[2]) << "an air node without the strider's hint stays";
	EXPECT_EQ(graph.GetNode(3)->GetOrigin(), placed[3]);
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "npc_strider"), nullptr) << "the borrowed strider is gone";
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "ai_network_build_helper"), nullptr);
	// The route further down depends on this link, so the test stops here if the build did not
	// make it.
	ASSERT_NE(graph.GetNode(0)->FindLink(1), nullptr);

	// Open ground all round, yet a strider with no graph finds no way; over the graph it goes by its nodes.
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	const Vector from = strider->GetAbsOrigin();
	CAI_Network empty;
	// The pathfinder and the navigator are both given the network, so neither goes on using
	// another graph.
	strider->GetPathfinder()->Init(&empty);
	strider->GetNavigator()->Init(&empty);
	EXPECT_EQ(strider->GetPathfinder()->BuildRoute(from, from + Vector(300, 0, 0), nullptr, 0.0f, NAV_FLY), nullptr);
	strider->GetPathfinder()->Init(&graph);
	strider->GetNavigator()->Init(&graph);
	AI_Waypoint_t* route = strider->GetPathfinder()->BuildRoute(from, Vector(900, 0, 490), nullptr, 0.0f, NAV_FLY);
	ASSERT_NE(route, nullptr);
	bool viaNode = false;
	// The start and goal lie above nodes 0 and 1, so passing through node 1's waypoint tells a
	// graph route from a straight line.
	for (AI_Waypoint_t* point = route; point; point = point->GetNext())
		viaNode |= point->iNode == 1;
	EXPECT_TRUE(viaNode) << "the route is the graph's";
	// The route was asked for directly and not handed to a path, so the caller has to free its
	// waypoints.
	DeleteAllWaypoints(route);
}

// The nearest-node search sights a node at the strider's default eyes, whatever height it stands at. Crouched,
// the eyes of its body sink with its hub 350 below this node, under the floor, where no line from the point
// beside it arrives; its default eyes, 40 below the node, are in plain sight.
TEST_F(StriderLegsTest, TheNearestNodeIsSightedAtItsDefaultEyes)
{
	CNPC_Strider* strider = MakeStrider(Vector(-1000, 0, 0));
	strider->ApplyBodyHeight(130.0f);
	const CBaseEntity* entity = strider;
	// Both offsets are checked first, because the search below proves something only while the
	// crouched eyes and the default eyes lie far apart.
	ASSERT_LT(entity->GetViewOffset().z, -300.0f) << "crouched";
	ASSERT_NEAR(strider->GetDefaultEyeOffset().z, -40.0f, 1.0f);
	// The node cache is switched off so that the search really tests the line of sight, and
	// switched on again at the end for the tests that follow.
	HostConsole().AddText("ai_no_node_cache 1\n");
	HostConsole().Execute();
	CAI_Network network;
	CAI_Node* node = network.AddNode(Vector(0, 0, 300), 0.0f);
	node->SetType(NODE_AIR);
	node->SetHint(MakeHint(904, Vector(0, 0, 300)));
	strider->GetNavigator()->Init(&network);
	// The expected 0 is the number of the one node in the network.
	EXPECT_EQ(network.FindNearestNode(strider, Vector(300, 0, 300), true), 0);
	HostConsole().AddText("ai_no_node_cache 0\n");
	HostConsole().Execute();
}

// The strider sample's walker: its walk along the corners is cut short by its cannon order, which ends the track
// where it stopped; told the corners again while it fights, it hunts toward the corner it joins once the target is
// dead, and when that hunt ends its track ends too: it does not go on to the next corner.
TEST(StriderLevel, ItsTrackEndsWhereAWalkOrAHuntEnds)
{
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel("strider_demo")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Watcher"));
	}
	auto* walker = dynamic_cast<CNPC_Strider*>(gEntList.FindEntityByName(nullptr, "walker"));
	ASSERT_NE(walker, nullptr);
	CBaseEntity* corner = gEntList.FindEntityByName(nullptr, "corner1");
	ASSERT_NE(corner, nullptr);
	qv::LogCapture quiet;
	// The condition is tested before each tick and once more at the end, so one that comes true on
	// the last tick still counts.
	const auto runUntil = [](const auto& done, int ticks) {
		for (int tick = 0; tick < ticks && !done(); ++tick)
			TestHost().RunTicks(1);
		return done();
	};
	ASSERT_TRUE(runUntil([&] { return walker->IsCurSchedule(SCHED_IDLE_WALK); }, 400)) << "it walks its corners";
	// The schedule is caught while the attack is running, so the two checks that follow see the
	// track just after the walk was cut short.
	ASSERT_TRUE(runUntil([&] { return walker->IsCurSchedule(CNPC_Strider::SCHED_STRIDER_RANGE_ATTACK2, false); }, 200));
	EXPECT_EQ(walker->GetGoalEnt(), nullptr) << "stopping for the cannon ended the walk's track";
	EXPECT_EQ(STRING(walker->m_strTrackName), std::string("null"));

	ASSERT_TRUE(runUntil([&] { return walker->IsCurSchedule(CNPC_Strider::SCHED_STRIDER_HUNT, false); }, 400)) << "after the kill";
	// The goal entity had been cleared when the cannon order came, so finding the corner here
	// shows that the path was given again during the fight and kept until the hunt.
	EXPECT_EQ(walker->GetGoalEnt(), corner);
	// The condition is turned round: it waits for the hunt to be over, whichever schedule comes
	// next.
	ASSERT_TRUE(runUntil([&] { return !walker->IsCurSchedule(CNPC_Strider::SCHED_STRIDER_HUNT, false); }, 600));
	EXPECT_EQ(walker->GetGoalEnt(), nullptr) << "the hunt's end ends the track";
	EXPECT_EQ(STRING(walker->m_strTrackName), std::string("null"));
	TestHost().Clients().Disconnect(1, "done");
	TestHost().EndLevel();
}
