// The player's orders to his squad of citizens: who answers for the squad,
// move and follow orders, the command point and the squad coming back by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/entity/entitylist.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/npc_allies/npc_citizen_test_util.h"
#include "server/player/player.h"

namespace
{
class SquadOrdersTest : public PlayerSquadTest
{
protected:
	// Citizens at the offsets from the player, each joined to his squad by use.
	std::vector<CNPC_Citizen*> Squad(const std::vector<Vector>& offsets)
	{
		std::vector<CNPC_Citizen*> squad;
		for (size_t i = 0; i < offsets.size(); ++i)
		{
			const std::string name = "m" + std::to_string(i);
			CreateTestEntity((name + "_station").c_str());
			CreateTestEntity((name + "_follow").c_str());
			CNPC_Citizen* citizen = Townsman(name.c_str(), offsets[i],
											 {{"OnStationOrder", (name + "_station,Trigger,,0,-1").c_str()},
											  {"OnFollowOrder", (name + "_follow,Trigger,,0,-1").c_str()}});
			squad.push_back(citizen);
		}
		RunTicks(1);
		for (CNPC_Citizen* citizen : squad)
		{
			citizen->Use(m_player, m_player, USEMODE_TOGGLE, 0.0f);
			EXPECT_TRUE(citizen->IsInPlayerSquad());
		}
		RunTicks(1);
		return squad;
	}
	static bool Spoke(CNPC_Citizen* citizen, const char* concept)
	{
		return citizen->GetExpresser() && citizen->GetExpresser()->HasSpokenConcept(concept);
	}
	static void Order(const std::vector<CNPC_Citizen*>& squad, const Vector& goal)
	{
		std::vector<CAI_BaseNPC*> allies(squad.begin(), squad.end());
		for (CNPC_Citizen* citizen : squad)
			citizen->MoveOrder(goal, allies.data(), static_cast<int>(allies.size()));
	}
	static float Now() { return g_engineGlobals->curtime; }

	void SetUp() override
	{
		PlayerSquadTest::SetUp();
		m_noAuto = std::make_unique<ConVarValue>("npc_citizen_auto_player_squad", "0");
		m_allowUse = std::make_unique<ConVarValue>("npc_citizen_auto_player_squad_allow_use", "1");
	}
	void TearDown() override
	{
		m_allowUse.reset();
		m_noAuto.reset();
		PlayerSquadTest::TearDown();
	}

	std::unique_ptr<ConVarValue> m_noAuto;
	std::unique_ptr<ConVarValue> m_allowUse;
};

TEST_F(SquadOrdersTest, AMoveOrderIsAnsweredByTheMemberNearestThePlayerAndStationsEveryone)
{
	std::vector<CNPC_Citizen*> squad = Squad({Vector(0, 200, 0), Vector(0, -100, 0), Vector(-150, 0, 0)});
	const Vector goal = kCentre + Vector(400, 0, 0);
	DeveloperLevel developer(2);
	qv::LogCapture log;
	Order(squad, goal);
	for (CNPC_Citizen* citizen : squad)
		EXPECT_FLOAT_EQ(citizen->GetReadinessValue(), CNPC_PlayerCompanion::READINESS_MEDIUM) << "orders raise readiness";
	RunTicks(1);
	for (size_t i = 0; i < squad.size(); ++i)
	{
		EXPECT_EQ(Spoke(squad[i], "TLK_COMMANDED"), i == 1) << "member " << i;
		EXPECT_EQ(Fired(log.Text(), "m" + std::to_string(i) + "_station"), 1) << log.Text();
		EXPECT_TRUE(squad[i]->HasCommandGoal());
		EXPECT_EQ(squad[i]->GetCommandGoal(), goal);
	}

	RunTicks(20);
	CBaseEntity* point = gEntList.FindEntityByClassname(nullptr, "info_target_command_point");
	ASSERT_NE(point, nullptr);
	EXPECT_EQ(point->GetAbsOrigin(), goal) << "the point sits on the goal";
	for (CNPC_Citizen* citizen : squad)
	{
		EXPECT_EQ(citizen->m_FollowBehavior.GetFollowedEntity(), point);
		EXPECT_EQ(citizen->m_FollowBehavior.GetFollowParams().formation, 3);
	}

	// Walking there: the members end up near the point.
	RunTicks(600);
	for (CNPC_Citizen* citizen : squad)
		EXPECT_LT((citizen->GetAbsOrigin() - goal).Length2D(), 200.0f) << STRING(citizen->GetEntityName());
}

// A member on a move order that leaves the squad drops the command point's
// formation with it; the squad's order still passes to whoever joins next.
TEST_F(SquadOrdersTest, LeavingTheSquadDropsTheCommandPointFormation)
{
	std::vector<CNPC_Citizen*> squad = Squad({Vector(0, 100, 0)});
	CNPC_Citizen* member = squad[0];
	Order(squad, kCentre + Vector(300, 0, 0));
	RunTicks(20);
	ASSERT_TRUE(member->IsFollowingCommandPoint());
	ASSERT_EQ(member->m_FollowBehavior.GetFollowParams().formation, 3);
	member->Use(m_player, m_player, USEMODE_TOGGLE, 0.0f);
	EXPECT_FALSE(member->IsInPlayerSquad());
	EXPECT_EQ(member->m_FollowBehavior.GetFollowedEntity(), nullptr);
	EXPECT_EQ(member->m_FollowBehavior.GetFollowParams().formation, 0);
}

TEST_F(SquadOrdersTest, AFollowOrderCallsAMemberBackOrStopsAFollower)
{
	std::vector<CNPC_Citizen*> squad = Squad({Vector(0, 100, 0)});
	CNPC_Citizen* member = squad[0];
	Order(squad, kCentre + Vector(300, 0, 0));
	RunTicks(20);
	ASSERT_TRUE(member->IsFollowingCommandPoint());

	DeveloperLevel developer(2);
	qv::LogCapture log;
	CBaseEntity* notPlayer = CreateTestEntity("box");
	EXPECT_TRUE(member->HandleCommanderUse(notPlayer, nullptr, 0));
	EXPECT_TRUE(member->HasCommandGoal()) << "an order about anything but the player changes nothing";

	CAI_BaseNPC* allies[1] = {member};
	EXPECT_TRUE(member->HandleCommanderUse(m_player, allies, 1));
	EXPECT_FALSE(member->HasCommandGoal());
	EXPECT_EQ(member->m_FollowBehavior.GetFollowedEntity(), m_player);
	EXPECT_EQ(member->m_FollowBehavior.GetFollowParams().formation, 0);
	EXPECT_EQ(Fired(log.Text(), "m0_follow"), 1);
	EXPECT_TRUE(Spoke(member, "TLK_STARTFOLLOW"));

	RunTicks(100); // out of the last line
	EXPECT_TRUE(member->HandleCommanderUse(m_player, allies, 1));
	EXPECT_EQ(member->m_FollowBehavior.GetFollowedEntity(), nullptr) << "a follower told to follow stops";
	EXPECT_TRUE(Spoke(member, "TLK_STOPFOLLOW"));
	EXPECT_EQ(Fired(log.Text(), "m0_follow"), 1);
}

TEST_F(SquadOrdersTest, TheRepresentativeIsOneThatSeesThePlayerBeforeANearerOneThatDoesNot)
{
	// The nearer one stands behind a pillar.
	TestHost().EngineTrace().AddWorldBox(kCentre + Vector(40, -40, 0), kCentre + Vector(50, 40, 100), 1);
	std::vector<CNPC_Citizen*> squad = Squad({Vector(0, 300, 0), Vector(100, 0, 0)});
	CNPC_Citizen* far = squad[0];
	CNPC_Citizen* near = squad[1];
	RunTicks(200);
	ASSERT_FALSE(near->HasCondition(COND_SEE_PLAYER));
	ASSERT_TRUE(far->HasCondition(COND_SEE_PLAYER));
	EXPECT_EQ(near->FindCommandPoint(), far);

	far->m_spawnflags |= CNPC_Citizen::SF_CITIZEN_NOT_COMMANDABLE;
	EXPECT_FALSE(far->IsCommandable());
	EXPECT_TRUE(near->IsCommandable());
	RunTicks(140);
	EXPECT_EQ(far->FindCommandPoint(), near) << "only commandable members answer for the squad";
}

TEST_F(SquadOrdersTest, TheSquadComesBackWhenThePlayerWalksAwayOrWaitsLongOutsideCombat)
{
	std::vector<CNPC_Citizen*> squad = Squad({Vector(0, 100, 0)});
	CNPC_Citizen* member = squad[0];
	const Vector goal = kCentre + Vector(600, 0, 0);
	Order(squad, goal);
	RunTicks(20);
	// A wall across the line from the far side of the anchor to the goal.
	TestHost().EngineTrace().AddWorldBox(kCentre + Vector(-150, 100, 0), kCentre + Vector(-140, 400, 200), 1);
	const Vector anchor = kCentre;
	const struct
	{
		float sinceTimer; // seconds since the timer ran out (negative: still running)
		Vector player;	  // offset from the anchor
		bool summon;
	} cases[] = {
		{-1.0f, Vector(0, 0, 0), false},
		{1.0f, Vector(5, 0, 0), false},		 // standing by the anchor
		{9.5f, Vector(5, 0, 0), false},
		{10.5f, Vector(5, 0, 0), true},		 // waited out twice over
		{1.0f, Vector(0, 300, 0), false},	 // 300 away, the point in sight
		{1.0f, Vector(-300, 300, 0), true},	 // 424 away behind the wall
		{1.0f, Vector(0, -500, 0), true},	 // very far
		{1.0f, Vector(530, 0, 0), true},	 // at the point
	};
	for (const auto& c : cases)
	{
		member->SetAbsOrigin(goal + Vector(0, 50, 0)); // arrived
		member->m_vAutoSummonAnchor = anchor;
		member->m_AutoSummonTimer.m_next = Now() - c.sinceTimer;
		m_player->SetAbsOrigin(anchor + c.player);
		EXPECT_EQ(member->ShouldAutoSummon(), c.summon)
			<< c.sinceTimer << " s, player at " << c.player.x << " " << c.player.y;
	}

	// Recent fighting against the player holds the squad where it was sent.
	CAI_BaseNPC* foe = SpawnGenericNPC("foe", kCentre + Vector(-1500, 0, 0));
	foe->UpdateEnemyMemory(m_player, m_player->GetAbsOrigin());
	foe->SetEnemy(m_player);
	member->m_AutoSummonTimer.m_next = Now() - 1.0f;
	m_player->SetAbsOrigin(anchor + Vector(0, -500, 0));
	EXPECT_FALSE(member->ShouldAutoSummon());
	foe->SetEnemy(nullptr);
	EXPECT_TRUE(member->ShouldAutoSummon());
}

TEST_F(SquadOrdersTest, AMemberThatCannotReachTheGoalDropsItAndSaysSo)
{
	std::vector<CNPC_Citizen*> squad = Squad({Vector(0, 100, 0)});
	Order(squad, kCentre + Vector(300, 0, 0));
	RunTicks(100);
	DeveloperLevel developer(1); // lines are printed, and only then spoken
	squad[0]->OnMoveToCommandGoalFailed();
	EXPECT_FALSE(squad[0]->HasCommandGoal());
	EXPECT_TRUE(Spoke(squad[0], "TLK_COMMAND_FAILED"));
	RunTicks(20);
	EXPECT_EQ(squad[0]->m_FollowBehavior.GetFollowedEntity(), m_player) << "back to following the player";
}

TEST_F(SquadOrdersTest, AnOrderedSquadComesBackFromASaveStillOrdered)
{
	std::vector<CNPC_Citizen*> squad = Squad({Vector(0, 100, 0), Vector(0, -100, 0)});
	const Vector goal = kCentre + Vector(300, 0, 0);
	Order(squad, goal);
	RunTicks(20);
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	RunTicks(20);
	int points = 0;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "info_target_command_point"); e;
		 e = gEntList.FindEntityByClassname(e, "info_target_command_point"))
		++points;
	EXPECT_EQ(points, 1);
	for (const char* name : {"m0", "m1"})
	{
		auto* restored = dynamic_cast<CNPC_Citizen*>(gEntList.FindEntityByName(nullptr, name));
		ASSERT_NE(restored, nullptr) << name;
		EXPECT_TRUE(restored->IsInPlayerSquad()) << name;
		EXPECT_EQ(restored->GetCommandGoal(), goal) << name;
		EXPECT_TRUE(restored->IsFollowingCommandPoint()) << name;
	}
}

TEST_F(SquadOrdersTest, ALevelChangeOutsideThePointCallsTheSquadBackSilentlyAndDropsThePoint)
{
	std::vector<CNPC_Citizen*> squad = Squad({Vector(0, 100, 0), Vector(0, -100, 0)});
	Order(squad, kCentre + Vector(300, 0, 0));
	RunTicks(60);
	CBaseEntity* point = gEntList.FindEntityByClassname(nullptr, "info_target_command_point");
	ASSERT_NE(point, nullptr);
	DeveloperLevel developer(1);
	EXPECT_EQ(point->ObjectCaps() & 0x2, 0);
	EXPECT_NE(point->ObjectCaps() & 0x8, 0);
	point->AcceptInput("OutsideTransition", nullptr, nullptr, variant_t(), 0);
	EXPECT_NE(point->ObjectCaps() & static_cast<int>(0x80000000u), 0) << "left out of the save";
	for (CNPC_Citizen* citizen : squad)
	{
		EXPECT_FALSE(citizen->HasCommandGoal());
		EXPECT_EQ(citizen->m_FollowBehavior.GetFollowedEntity(), m_player);
		EXPECT_FALSE(Spoke(citizen, "TLK_STARTFOLLOW")) << "called back without a word";
		EXPECT_EQ(citizen->m_spawnflags & 0x2, 0) << "the gag is taken off again";
	}
}
} // namespace

namespace
{
constexpr int kPictureSize = 512;
// World x -200..824 and y -512..512 around the player, seen from above with +y up: two units a pixel.
int SquadPixelX(float x) { return static_cast<int>(std::lround((x + 200.0f) / 2.0f)); }
int SquadPixelY(float y) { return static_cast<int>(std::lround((512.0f - y) / 2.0f)); }

// build/bin/shots/squad_orders.png: three members sent 450 units ahead and called back, from above. The
// player white, the command point a cyan cross, each member's way there in its own colour and the way back
// in a paler one.
TEST_F(SquadOrdersTest, PictureOfASquadSentToThePointAndCalledBack)
{
	std::vector<CNPC_Citizen*> squad = Squad({Vector(-80, 100, 0), Vector(-80, -100, 0), Vector(-120, 0, 0)});
	const Vector goal = kCentre + Vector(450, 0, 0);
	std::vector<std::vector<Vector>> there(squad.size()), back(squad.size());
	Order(squad, goal);
	for (int step = 0; step < 60; ++step)
	{
		RunTicks(10);
		for (size_t i = 0; i < squad.size(); ++i)
			there[i].push_back(squad[i]->GetAbsOrigin() - kCentre);
	}
	std::vector<CAI_BaseNPC*> allies(squad.begin(), squad.end());
	for (CNPC_Citizen* citizen : squad)
		citizen->HandleCommanderUse(m_player, allies.data(), static_cast<int>(allies.size()));
	for (int step = 0; step < 60; ++step)
	{
		RunTicks(10);
		for (size_t i = 0; i < squad.size(); ++i)
			back[i].push_back(squad[i]->GetAbsOrigin() - kCentre);
	}

	CHostGui gui;
	gui.SetScreenSize(kPictureSize, kPictureSize);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	const int colours[3][3] = {{240, 90, 80}, {90, 200, 90}, {250, 210, 70}};
	for (size_t i = 0; i < squad.size(); ++i)
	{
		const int* c = colours[i];
		for (const auto* way : {&there[i], &back[i]})
		{
			if (way == &back[i])
				surface.SetDrawColor((c[0] + 255) / 2, (c[1] + 255) / 2, (c[2] + 255) / 2, 255);
			else
				surface.SetDrawColor(c[0], c[1], c[2], 255);
			for (size_t k = 1; k < way->size(); ++k)
				surface.DrawLine(SquadPixelX((*way)[k - 1].x), SquadPixelY((*way)[k - 1].y), SquadPixelX((*way)[k].x),
								 SquadPixelY((*way)[k].y));
		}
	}
	surface.SetDrawColor(0, 255, 255, 255);
	surface.DrawLine(SquadPixelX(450 - 16), SquadPixelY(0), SquadPixelX(450 + 16), SquadPixelY(0));
	surface.DrawLine(SquadPixelX(450), SquadPixelY(16), SquadPixelX(450), SquadPixelY(-16));
	surface.SetDrawColor(255, 255, 255, 255);
	surface.FillRect(SquadPixelX(-8), SquadPixelY(8), SquadPixelX(8), SquadPixelY(-8));
	CGuiRaster picture(kPictureSize, kPictureSize);
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/squad_orders.png").c_str()));

	// Each member got near the point, and came back near the player.
	for (size_t i = 0; i < squad.size(); ++i)
	{
		EXPECT_LT((there[i].back() - Vector(450, 0, 0)).Length2D(), 200.0f) << i;
		EXPECT_LT(back[i].back().Length2D(), 250.0f) << i;
	}
}
} // namespace

namespace
{
TEST_F(SquadOrdersTest, AfterALevelChangeAFollowerLeftBehindComesToATransitionPointNearThePlayer)
{
	std::vector<CNPC_Citizen*> squad = Squad({Vector(0, 100, 0)});
	CNPC_Citizen* member = squad[0];
	EXPECT_NE(member->ObjectCaps() & 0x8, 0) << "a squad member asks to be told";
	member->SetAbsOrigin(kCentre + Vector(1000, 0, 0));
	DeveloperLevel developer(2);
	{
		qv::LogCapture log;
		member->AcceptInput("OutsideTransition", nullptr, nullptr, variant_t(), 0);
		EXPECT_NE(log.Text().find("NPC \"m0\" failed to find a suitable transition a point\n"), std::string::npos)
			<< log.Text();
		EXPECT_EQ(member->GetAbsOrigin(), kCentre + Vector(1000, 0, 0)) << "no point: it stays";
	}
	HintNodeData data;
	data.nHintType = 902;
	data.vecPosition = kCentre + Vector(-150, 60, 0);
	CAI_Hint* point = CAI_HintManager::CreateHint(&data);
	{
		// Too far to walk there without nodes to route by.
		qv::LogCapture log;
		member->AcceptInput("OutsideTransition", nullptr, nullptr, variant_t(), 0);
		EXPECT_NE(log.Text().find("NPC \"m0\" failed to teleport to transition a point because there is no path\n"),
				  std::string::npos)
			<< log.Text();
		EXPECT_EQ(member->GetAbsOrigin(), kCentre + Vector(1000, 0, 0));
	}
	RunTicks(40); // the point is free again
	member->SetAbsOrigin(kCentre + Vector(450, 0, 0));
	qv::LogCapture log;
	member->AcceptInput("OutsideTransition", nullptr, nullptr, variant_t(), 0);
	EXPECT_NE(log.Text().find("NPC \"m0\" teleported to transition point"), std::string::npos) << log.Text();
	EXPECT_LT((member->GetAbsOrigin() - point->GetAbsOrigin()).Length2D(), 1.0f);
}

// A transition point is judged by what the follower's own body would bump into: a weapon lying on it,
// which NPCs walk through, does not keep the follower off it; a solid crate does.
TEST_F(SquadOrdersTest, AWeaponLyingOnATransitionPointDoesNotKeepAFollowerOffIt)
{
	CNPC_Citizen* member = Squad({Vector(0, 100, 0)})[0];
	HintNodeData data;
	data.nHintType = 902;
	data.vecPosition = kCentre + Vector(-150, 60, 0);
	CAI_Hint* point = CAI_HintManager::CreateHint(&data);
	CTestEntity* junk = CreateTestEntity("gun");
	junk->SetSolid(SHAPE_BBOX);
	UTIL_SetSize(junk, Vector(-8, -8, 0), Vector(8, 8, 16));
	UTIL_SetOrigin(junk, point->GetAbsOrigin());
	const struct
	{
		int group;
		bool taken;
	} cases[] = {{11, true}, {0, false}}; // the weapons' group, then an ordinary solid
	ASSERT_EQ(member->GetCollisionGroup(), 9) << "an NPC's own group, which passes weapons";
	DeveloperLevel developer(2);
	for (const auto& c : cases)
	{
		RunTicks(40); // the point is free again
		junk->SetCollisionGroup(c.group);
		// Close enough to the player that no route is asked for.
		member->SetAbsOrigin(kCentre + Vector(450, 0, 0));
		qv::LogCapture log;
		member->AcceptInput("OutsideTransition", nullptr, nullptr, variant_t(), 0);
		EXPECT_EQ(log.Text().find("NPC \"m0\" teleported to transition point") != std::string::npos, c.taken)
			<< c.group << ": " << log.Text();
		EXPECT_EQ((member->GetAbsOrigin() - point->GetAbsOrigin()).Length2D() < 1.0f, c.taken) << c.group;
	}
}
} // namespace

namespace
{
// A follower left behind the player hurries after him, the faster the farther
// behind; one in front of him keeps its own pace.
TEST_F(SquadOrdersTest, AFollowerLeftBehindThePlayerHurriesTheFasterTheFartherBehind)
{
	CNPC_Citizen* member = Squad({Vector(-100, 0, 0)})[0];
	m_player->SnapEyeAngles(QAngle(0, 0, 0)); // facing +x, away from the member
	m_player->SetAbsOrigin(kCentre + Vector(600, 0, 0));
	for (int i = 0; i < 200 && !member->m_FollowBehavior.IsHeadingToFollowGoal(); ++i)
		RunTicks(1);
	ASSERT_TRUE(member->m_FollowBehavior.IsHeadingToFollowGoal());
	member->SetActivity(ACT_RUN); // under way, at its own running pace

	const struct
	{
		float rangesAway; // the member's distance from the player, in follow ranges
		bool behind;
		float factor; // 0: no hurry
	} cases[] = {{1.5f, true, 0.0f},	{2.5f, true, 1.1f},	 {4.0f, true, 1.25f},
				 {6.0f, true, 1.5f},	{12.0f, true, 2.0f}, {6.0f, false, 0.0f}};
	for (const auto& c : cases)
	{
		const float range = member->m_FollowBehavior.m_FollowNavGoal.range;
		ASSERT_GT(range, 0.1f);
		const Vector at = member->GetAbsOrigin();
		m_player->SetAbsOrigin(at + Vector(c.behind ? c.rangesAway * range : -c.rangesAway * range, 0, 0));
		member->GatherConditions();
		ASSERT_TRUE(member->HasCondition(COND_IN_PVS));
		ASSERT_EQ(member->m_FollowBehavior.m_FollowNavGoal.range, range);
		const float pace = member->CAI_PlayerAlly::GetIdealSpeed();
		ASSERT_GT(pace, 0.1f);
		const float expected = c.factor * std::max(pace, m_player->GetSmoothedVelocity().Length());
		EXPECT_NEAR(member->m_flBoostSpeed, expected, 1e-3f) << c.rangesAway << (c.behind ? " behind" : " ahead");
		EXPECT_NEAR(member->GetIdealSpeed(), std::max(pace, expected), 1e-3f);
	}
}

// Making way for the player right beside it, a companion gets going twice as quickly.
TEST_F(SquadOrdersTest, MakingWayForThePlayerCloseByDoublesTheAcceleration)
{
	CNPC_Citizen* member = Squad({Vector(-100, 0, 0)})[0];
	const float accel = member->CAI_PlayerAlly::GetIdealAccel();
	const struct
	{
		bool movingAway;
		float playerDistance;
		float expected;
	} cases[] = {{true, 30.0f, 2.0f * accel}, {true, 40.0f, accel}, {false, 30.0f, accel}};
	for (const auto& c : cases)
	{
		member->m_bMovingAwayFromPlayer = c.movingAway;
		m_player->SetAbsOrigin(member->GetAbsOrigin() + Vector(0, c.playerDistance, 50));
		EXPECT_FLOAT_EQ(member->GetIdealAccel(), c.expected) << c.movingAway << " " << c.playerDistance;
	}
	member->m_bMovingAwayFromPlayer = false;
}

// An ally standing in a companion's way is asked to step aside when the
// companion's errand comes first, and only when it is close and can be asked.
TEST_F(SquadOrdersTest, AStandingAllyInTheWayStepsAsideWhenTheCompanionsErrandComesFirst)
{
	std::vector<CNPC_Citizen*> squad = Squad({Vector(-100, 0, 0), Vector(-100, 100, 0)});
	CNPC_Citizen* member = squad[0];
	CNPC_Citizen* mate = squad[1];
	CNPC_Citizen* bystander = Townsman("bystander", Vector(-200, -200, 0), {{"spawnflags", "1048576"}});
	CNPC_Citizen* stranger = Townsman("stranger", Vector(-300, -200, 0), {{"spawnflags", "1048576"}});
	RunTicks(2);
	const float width = AI_HullWidth(member->GetHullType());
	const struct
	{
		const char* what;
		CNPC_Citizen* mover;
		int moverSchedule; // 0: keep
		CNPC_Citizen* blocker;
		int blockerSchedule;
		float distClear;
		bool stepsAside;
	} cases[] = {
		{"squad member blocked by an outsider", member, 0, bystander, SCHED_IDLE_STAND, 10.0f, true},
		{"the outsider too far ahead", member, 0, bystander, SCHED_IDLE_STAND, 1.5f * width + 1.0f, false},
		{"squad mate in the way", member, 0, mate, SCHED_IDLE_STAND, 10.0f, false},
		{"outsiders between themselves", stranger, 0, bystander, SCHED_IDLE_STAND, 10.0f, false},
		{"an outsider fetching a weapon", stranger, SCHED_NEW_WEAPON, bystander, SCHED_IDLE_STAND, 10.0f, true},
		{"a blocker that failed", stranger, 0, bystander, SCHED_FAIL, 10.0f, true},
		{"an outsider that cannot be asked now", member, 0, bystander, SCHED_RELOAD, 10.0f, false},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		ASSERT_TRUE(c.blocker->SetSchedule(c.blockerSchedule));
		if (c.moverSchedule)
		{
			ASSERT_TRUE(c.mover->SetSchedule(c.moverSchedule));
		}
		AILocalMoveGoal_t goal;
		goal.directTrace.pObstruction = c.blocker;
		goal.flMaxDist = 100.0f;
		AIMoveOutcome result = 0;
		c.mover->OnObstructionPreSteer(&goal, c.distClear, &result);
		EXPECT_EQ(c.blocker->IsCurSchedule(SCHED_MOVE_AWAY), c.stepsAside);
		c.mover->ClearSchedule();
	}
}
} // namespace
