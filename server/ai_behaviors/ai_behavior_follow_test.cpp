// Following: the follower registry's slots and formations, a follower behind a scripted player, and the
// registry's bookkeeping when followers go away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_squad.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace
{
// Fixture for an empty level with a floor, at most one connected player and sample NPCs that own a
// follow behavior. Group counts in the tests rely on the registry being empty at the start, which
// SetUp checks.
class FollowTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// Whatever the last level left registered went with it.
		EXPECT_EQ(CAI_FollowerRegistry::NumGroups(), 0);
		// The slab's top face lies at z = 0, so the origins with z = 0 used by the tests stand
		// right on the floor.
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
	}
	void TearDown() override
	{
		// Only tests that connected a player have one to take away, and that has to happen while
		// the level still exists, before the base class tears it down.
		if (m_connected)
			TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	// May return null, since a failed EXPECT does not stop the test; callers assert the result
	// before using it.
	CBasePlayer* ConnectPlayer(const Vector& origin)
	{
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Walker"));
		m_connected = true;
		CBasePlayer* player = UTIL_GetLocalPlayer();
		if (player)
			player->SetAbsOrigin(origin);
		return player;
	}
	static CAI_BaseNPC* Follower(const char* name, const Vector& origin)
	{
		CAI_BaseNPC* npc = SpawnGenericNPC(name, origin, {}, "npc_behavior_sample");
		// The liking matters for goals that name no target: such a goal picks the player that the
		// NPC likes.
		npc->AddRelationship("player D_LI 0", nullptr);
		return npc;
	}
	// Dereferences without a check, so it is meant for NPCs that have a follow behavior, as those
	// made by Follower do.
	static CAI_FollowBehavior& Follow(CAI_BaseNPC* npc) { return *FindFollowBehavior(npc); }
	static void Input(CBaseEntity* target, const char* name)
	{
		target->AcceptInput(name, nullptr, nullptr, variant_t(), 0);
	}

	bool m_connected = false;
};

// One formation request: the index asked for, the name of the formation it must lead to, and the
// number of followers that one takes.
struct FormationCase
{
	int asked;
	const char* name;
	int capacity;
};
} // namespace

TEST_F(FollowTest, EachFormationTakesAsManyFollowersAsItHasSlots)
{
	// The last two rows ask for indexes outside the table. -3 must act like 0 and 9 like 5, which
	// shows that the index is limited to the table at both ends rather than refused.
	const FormationCase cases[] = {
		{0, "Simple", 16}, {1, "Wide", 16},		{2, "Antlion", 10}, {3, "Commander", 4}, {4, "Tight", 4},
		{5, "Medium", 16}, {-3, "Simple", 16}, {9, "Medium", 16},
	};
	for (const FormationCase& c : cases)
	{
		// A new leader for each row gives a new group. With a leader that already had one, the
		// row's formation index would be ignored in favour of the existing group's.
		CBaseEntity* leader = CreateTestEntity("leader");
		std::vector<AI_FollowerEntry_t*> entries;
		for (int i = 0; i < c.capacity; ++i)
		{
			// No NPC is needed to count slots, so the follower is null and the entries differ only
			// in their slot and drawn range.
			entries.push_back(CAI_FollowerRegistry::RegisterFollower(leader, nullptr, c.asked));
			ASSERT_NE(entries.back(), nullptr) << c.name << " follower " << i;
		}
		EXPECT_EQ(CAI_FollowerRegistry::RegisterFollower(leader, nullptr, c.asked), nullptr)
			<< c.name << " takes no follower past " << c.capacity;
		AI_FollowerGroup_t* group = CAI_FollowerRegistry::LookupGroup(leader);
		ASSERT_NE(group, nullptr);
		EXPECT_STREQ(group->pFormation->name, c.name) << "asked " << c.asked;
		EXPECT_EQ(static_cast<int>(group->followers.size()), c.capacity);

		// Every follower stands at the leader's centre, at its own drawn range within the slot's bounds.
		AI_FollowNavInfo_t goal;
		ASSERT_TRUE(CAI_FollowerRegistry::ComputeFollowGoal(entries[0], &goal));
		EXPECT_EQ(goal.position, leader->WorldSpaceCenter());
		const AI_FormationSlot_t& slot = group->pFormation->slots[entries[0]->slot];
		EXPECT_GE(goal.range, slot.rangeMin);
		// A slot with rangeMax 0 has a fixed range, so rangeMin serves as both bounds; comparing
		// with the 0 itself would fail for any positive rangeMin.
		EXPECT_LE(goal.range, slot.rangeMax == 0.0f ? slot.rangeMin : slot.rangeMax);
		EXPECT_EQ(goal.targetMoveTolerance, group->pFormation->targetMoveTolerance);

		for (AI_FollowerEntry_t* entry : entries)
			CAI_FollowerRegistry::UnregisterFollower(entry);
		EXPECT_EQ(CAI_FollowerRegistry::LookupGroup(leader), nullptr) << "the last follower takes the group along";
		UTIL_Remove(leader);
		RunTicks(1);
	}
}

TEST_F(FollowTest, TheCommandersFirstSlotGoesToTheNearestWhenItsHolderLeaves)
{
	// The distances to the leader are 400, 300 and 50, in the order of registration. The nearest
	// registers last, so a slot given by distance and one given by order of arrival can be told
	// apart.
	CBaseEntity* leader = CreateTestEntity("leader");
	CAI_BaseNPC* first = Follower("first", Vector(400, 0, 0));
	CAI_BaseNPC* far = Follower("far", Vector(300, 0, 0));
	CAI_BaseNPC* near = Follower("near", Vector(50, 0, 0));
	AI_FollowerEntry_t* firstEntry = CAI_FollowerRegistry::RegisterFollower(leader, first, 3);
	AI_FollowerEntry_t* farEntry = CAI_FollowerRegistry::RegisterFollower(leader, far, 3);
	// Asks for formation 0 on purpose: the group already exists as formation 3, and the request
	// must not change it.
	AI_FollowerEntry_t* nearEntry = CAI_FollowerRegistry::RegisterFollower(leader, near, 0);
	ASSERT_TRUE(firstEntry && farEntry && nearEntry);
	EXPECT_EQ(firstEntry->slot, 0) << "the first follower takes the priority-2 slot, however far";
	EXPECT_STREQ(nearEntry->pGroup->pFormation->name, "Commander") << "a later caller joins the existing group";
	EXPECT_NE(farEntry->slot, 0);
	EXPECT_NE(nearEntry->slot, 0);

	CAI_FollowerRegistry::UnregisterFollower(firstEntry);
	// Slot 0 falls free and goes to the follower at 50 units, not to the one at 300 that
	// registered earlier. The move empties slot 2, which the next check finds as the best free
	// one.
	EXPECT_EQ(nearEntry->slot, 0) << "the nearest follower moves up";
	EXPECT_NE(farEntry->slot, 0);
	EXPECT_EQ(CAI_FollowerRegistry::BestFreeSlot(nearEntry->pGroup), 2) << "the slot the nearest left is free";
	CAI_FollowerRegistry::UnregisterFollower(farEntry);
	CAI_FollowerRegistry::UnregisterFollower(nearEntry);
}

TEST_F(FollowTest, SwitchingOneFollowersFormationSwitchesTheGroup)
{
	CBaseEntity* leader = CreateTestEntity("leader");
	CAI_BaseNPC* a = Follower("a", Vector(100, 0, 0));
	CAI_BaseNPC* b = Follower("b", Vector(-100, 0, 0));
	// Both behaviors still have the default parameters here, so the group starts in formation 0
	// and the switch below has something to change.
	Follow(a).SetFollowTarget(leader);
	Follow(b).SetFollowTarget(leader);
	ASSERT_NE(Follow(a).FollowerEntry(), nullptr);
	AI_FollowerGroup_t* group = Follow(a).FollowerEntry()->pGroup;
	EXPECT_EQ(group, Follow(b).FollowerEntry()->pGroup);

	AI_FollowParams_t params;
	params.formation = 4;
	Follow(a).SetFollowParams(params);
	EXPECT_STREQ(group->pFormation->name, "Tight");
	EXPECT_EQ(Follow(a).GetFollowParams().formation, 4);
	EXPECT_EQ(Follow(b).GetFollowParams().formation, 4) << "every follow behavior of the group reports the index";
	// The mark condition on the other follower is what makes it react to the switch.
	// COND_TARGET_MOVED_FROM_MARK is a local id, so it is translated to the global one that the
	// NPC stores.
	EXPECT_TRUE(b->HasCondition(
		Follow(b).GetClassScheduleIdSpace()->ConditionLocalToGlobal(CAI_FollowBehavior::COND_TARGET_MOVED_FROM_MARK)));
	EXPECT_GE(Follow(a).FollowerEntry()->slot, 0);
	EXPECT_GE(Follow(b).FollowerEntry()->slot, 0);
	EXPECT_NE(Follow(a).FollowerEntry()->slot, Follow(b).FollowerEntry()->slot);
	EXPECT_EQ(Follow(a).FollowerEntry()->navInfo.range, 0.0f) << "the tight slots stand at range 0";

	// A fifth follower of a tight formation is refused and stays without a target.
	std::vector<CAI_BaseNPC*> more = {Follower("c", Vector(0, 100, 0)), Follower("d", Vector(0, -100, 0)),
									  Follower("e", Vector(0, 200, 0))};
	// The tight formation has four slots. With two taken, c and d fill it and e is refused. Their
	// own parameters still say formation 0, which plays no part because they join an existing
	// group.
	for (CAI_BaseNPC* npc : more)
		Follow(npc).SetFollowTarget(leader);
	EXPECT_EQ(Follow(more[1]).GetFollowedEntity(), leader);
	EXPECT_EQ(Follow(more[2]).GetFollowedEntity(), nullptr) << "the formation is full";
	EXPECT_EQ(Follow(more[2]).FollowerEntry(), nullptr);
}

TEST_F(FollowTest, AFollowerRemovedWithoutDyingGivesItsSlotBack)
{
	CBaseEntity* leader = CreateTestEntity("leader");
	std::vector<CAI_BaseNPC*> followers;
	for (const char* name : {"a", "b", "c", "d"})
	{
		followers.push_back(Follower(name, Vector(100, 0, 0)));
		AI_FollowParams_t params;
		params.formation = 3;
		// The parameters go in before the target: the first follower's formation is the one its
		// group is created with, and formation 3 has just the four slots this loop fills.
		Follow(followers.back()).SetFollowParams(params);
		Follow(followers.back()).SetFollowTarget(leader);
	}
	EXPECT_EQ(CAI_FollowerRegistry::GroupSizeOfNPC(followers[0]), 4);
	// Removal by input deals no damage, so the slot must come back without a death. The tick lets
	// the removal take effect before the group is counted.
	Input(followers[0], "Kill");
	RunTicks(1);
	// The size is asked through the second follower, because the first no longer exists.
	EXPECT_EQ(CAI_FollowerRegistry::GroupSizeOfNPC(followers[1]), 3);
	CAI_BaseNPC* late = Follower("late", Vector(0, 0, 0));
	AI_FollowParams_t params;
	params.formation = 3;
	Follow(late).SetFollowParams(params);
	Follow(late).SetFollowTarget(leader);
	EXPECT_EQ(Follow(late).GetFollowedEntity(), leader) << "the removed follower's slot is free again";

	// A dead follower leaves as well.
	followers[1]->TakeDamage(CTakeDamageInfo(leader, leader, 1000.0f, DMG_BULLET));
	RunTicks(1);
	EXPECT_EQ(CAI_FollowerRegistry::GroupSizeOfNPC(late), 3);

	// This group is left behind on purpose: the next test starts with an empty registry only when the end of a
	// level empties it.
	CAI_FollowerRegistry::RegisterFollower(CreateTestEntity("other"), nullptr, 0);
}

TEST_F(FollowTest, AFollowerKeepsItsDistanceFromAScriptedPlayer)
{
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	ASSERT_NE(player, nullptr);
	CAI_BaseNPC* npc = Follower("buddy", Vector(400, 0, 0));
	// Makes a goal for the NPC named buddy with one further key. The first use sets only a
	// formation and leaves the target unnamed; the second names a target that does not exist.
	const auto makeGoal = [](const char* key, const char* value)
	{
		CBaseEntity* made = CreateEntityByName("ai_goal_follow");
		made->KeyValue("Actor", "buddy");
		made->KeyValue(key, value);
		DispatchSpawn(made);
		return made;
	};
	CBaseEntity* goal = makeGoal("Formation", "0");
	Input(goal, "Activate");
	ASSERT_EQ(Follow(npc).GetFollowedEntity(), player) << "a goal without a target follows the liked player";
	qv::LogCapture quiet;

	// Measured in the plane, so a difference in height between the two origins does not count as
	// distance.
	const auto horizontal = [&]() { return (npc->GetAbsOrigin() - player->GetAbsOrigin()).Length2D(); };
	// Walking time is not fixed, so the loop stops on arrival and 600 ticks are only the upper
	// limit. If they run out, the check that follows reports the distance reached.
	for (int tick = 0; tick < 600 && horizontal() > 130.0f; ++tick)
		RunTicks(1);
	EXPECT_LE(horizontal(), 130.0f) << "it closes in to its range";
	EXPECT_GT(horizontal(), 40.0f) << "and keeps its distance";

	// The player stands still: the follower stays put.
	RunTicks(60);
	const Vector rest = npc->GetAbsOrigin();
	RunTicks(200);
	EXPECT_LT((npc->GetAbsOrigin() - rest).Length2D(), 8.0f) << "a follower in range of a still player stays";

	// A step past the mark sets the follower off again.
	player->SetAbsOrigin(Vector(-350, 0, 0));
	for (int tick = 0; tick < 800 && horizontal() > 130.0f; ++tick)
		RunTicks(1);
	EXPECT_LE(horizontal(), 130.0f) << "it follows the player to his new place";

	Input(goal, "Deactivate");
	EXPECT_EQ(Follow(npc).GetFollowedEntity(), nullptr);
	// The buddy was the only follower, so clearing its target has to remove the group as well.
	EXPECT_EQ(CAI_FollowerRegistry::NumGroups(), 0);

	// A goal that names a target which is not there is no goal without a target: nobody is followed.
	CBaseEntity* lost = makeGoal("Goal", "nobody");
	Input(lost, "Activate");
	EXPECT_EQ(Follow(npc).GetFollowedEntity(), nullptr) << "not the player in its place";
	Input(lost, "Deactivate");
}

TEST_F(FollowTest, AFollowerFollowsOnAfterASaveAndLoad)
{
	CBaseEntity* leader = CreateTestEntity("leader");
	CAI_BaseNPC* npc = Follower("buddy", Vector(200, 0, 0));
	AI_FollowParams_t params;
	params.formation = 1;
	Follow(npc).SetFollowParams(params);
	Follow(npc).SetFollowTarget(leader);
	// Values that no fresh start would give: a range set by hand and three failures. Finding them
	// after the load shows that they were saved and that registering again did not overwrite them.
	Follow(npc).m_FollowNavGoal.range = 123.5f;
	Follow(npc).m_nFailedFollowAttempts = 3;
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());

	// The reload replaces the entities, so npc and leader must not be used past this point; both
	// are looked up again by name.
	auto* restored = static_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "buddy"));
	ASSERT_NE(restored, nullptr);
	CAI_FollowBehavior& follow = Follow(restored);
	EXPECT_EQ(follow.GetFollowedEntity(), gEntList.FindEntityByName(nullptr, "leader"));
	EXPECT_EQ(follow.GetFollowParams().formation, 1);
	EXPECT_FLOAT_EQ(follow.m_FollowNavGoal.range, 123.5f);
	EXPECT_EQ(follow.m_nFailedFollowAttempts, 3);
	ASSERT_NE(follow.FollowerEntry(), nullptr) << "the restored follower registered again";
	EXPECT_STREQ(follow.FollowerEntry()->pGroup->pFormation->name, "Wide");
	EXPECT_EQ(CAI_FollowerRegistry::NumGroups(), 1) << "the saved level's group went with it";
}

TEST_F(FollowTest, CoverAndShootPositionsStayNearTheFollowPositionHintOrNot)
{
	CAI_BaseNPC* npc = Follower("buddy", Vector(0, 0, 0));
	CAI_FollowBehavior& follow = Follow(npc);
	// The goal is filled in by hand and no target is set, so the two distance limits are the only
	// thing under test.
	follow.m_FollowNavGoal.position = Vector(0, 0, 0);
	follow.m_FollowNavGoal.coverTolerance = 200.0f;
	follow.m_FollowNavGoal.enemyLOSTolerance = 300.0f;
	HintNodeData data;
	data.vecPosition = Vector(0, 0, 0);
	CAI_Hint* hint = CAI_HintManager::CreateHint(&data);
	ASSERT_NE(hint, nullptr);
	const struct
	{
		float distance;
		bool cover;
		// Cover is held to 200 units and shooting to 300, so the rows step across both limits:
		// 200.0 passes both, 200.2 and 300.0 only the shooting test, and 300.2 neither. The exact
		// values show that each limit is inclusive.
		bool shoot;
	} cases[] = {{200.0f, true, true}, {200.2f, false, true}, {300.0f, false, true}, {300.2f, false, false}};
	for (const auto& c : cases)
		for (CAI_Hint* at : {hint, static_cast<CAI_Hint*>(nullptr)})
		{
			// A sidestep has neither node nor hint; its distance limits it all the same.
			const Vector position(c.distance, 0, 0);
			EXPECT_EQ(follow.IsNodeValidForHintGroup(position, at), c.cover) << c.distance << (at ? " hint" : "");
			EXPECT_EQ(follow.IsHintGroupMatch(position, nullptr, at), c.shoot) << c.distance << (at ? " hint" : "");
		}
	UTIL_Remove(hint);
}

TEST_F(FollowTest, TheWaitPointFoundLastComesBackWithASavedGame)
{
	CBaseEntity* leader = CreateTestEntity("leader");
	CAI_BaseNPC* npc = Follower("buddy", Vector(200, 0, 0));
	Follow(npc).SetFollowTarget(leader);
	HintNodeData data;
	data.vecPosition = Vector(150, 100, 0);
	data.nHintType = 900;
	data.strEntityName = AllocPooledString("waitpoint");
	CAI_Hint* hint = CAI_HintManager::CreateHint(&data);
	ASSERT_NE(hint, nullptr);
	// Set directly rather than by a search, so the test depends only on saving the pointer and not
	// on which point a search would find.
	Follow(npc).m_pInterruptWaitPoint = hint;
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());

	auto* restored = static_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "buddy"));
	ASSERT_NE(restored, nullptr);
	CAI_Hint* found = Follow(restored).m_pInterruptWaitPoint;
	ASSERT_NE(found, nullptr);
	// Compared by position, since the hint after the load is a different object from the one
	// created above.
	EXPECT_EQ(found->GetAbsOrigin(), Vector(150, 100, 0));
}

TEST_F(FollowTest, WaitPointsNearThePlayerAreTakenOnlyWhenAllowed)
{
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	ASSERT_NE(player, nullptr);
	HintNodeData data;
	// About 127 units from the player (the root of 90 squared plus 90 squared), between him and
	// the approaching follower's start at 300.
	data.vecPosition = Vector(90, 90, 0);
	data.nHintType = 900;
	CAI_Hint* hint = CAI_HintManager::CreateHint(&data);
	ASSERT_NE(hint, nullptr);

	// The forbidden pass comes first, while the hint is certainly unlocked; it runs through all
	// 600 ticks, whereas the allowed pass ends as soon as the lock appears.
	for (const bool usePoints : {false, true})
	{
		HostConsole().AddText(usePoints ? "ai_follow_use_points 1\n" : "ai_follow_use_points 0\n");
		HostConsole().Execute();
		CAI_BaseNPC* npc = Follower(usePoints ? "with" : "without", Vector(300, 0, 0));
		Follow(npc).SetFollowTarget(player);
		qv::LogCapture quiet;
		bool locked = false;
		for (int tick = 0; tick < 600 && !locked; ++tick)
		{
			RunTicks(1);
			locked = hint->IsLockedBy(npc);
		}
		EXPECT_EQ(locked, usePoints) << (usePoints ? "a wait point near the player is taken"
												   : "with ai_follow_use_points 0 no wait point is locked");
		// The follower has to be gone before the next pass, which makes another one for the same
		// player and the same hint.
		UTIL_Remove(npc);
		RunTicks(2);
	}
	HostConsole().AddText("ai_follow_use_points 1\n");
	HostConsole().Execute();
}

// A wait point is looked for as a plain hint search: each search takes the next wait point of the walk, not the
// one nearest to anything.
TEST_F(FollowTest, EachWaitPointSearchTakesTheNextWaitPointOfTheWalk)
{
	// Away from the level's rooms, so the leader sees every wait point.
	const Vector centre(-2000, -2000, 0);
	CBaseEntity* leader = CreateTestEntity("leader");
	leader->SetAbsOrigin(centre + Vector(0, 0, 40));
	CAI_BaseNPC* npc = Follower("buddy", centre + Vector(200, 0, 0));
	CAI_FollowBehavior& follow = Follow(npc);
	follow.SetFollowTarget(leader);
	std::vector<CAI_Hint*> points;
	// All three points lie 150 units from the centre, inside the range of 300 set below, so
	// distance gives no reason to prefer one of them.
	for (const Vector& at : {centre + Vector(0, 150, 0), centre + Vector(150, 0, 0), centre + Vector(0, -150, 0)})
	{
		HintNodeData data;
		data.vecPosition = at;
		data.nHintType = 900;
		points.push_back(CAI_HintManager::CreateHint(&data));
		ASSERT_NE(points.back(), nullptr);
	}
	// The follower starts following (and so knows what a wait point is) without taking one.
	HostConsole().ExecuteLine("ai_follow_use_points 0");
	RunTicks(2);
	HostConsole().ExecuteLine("ai_follow_use_points 1");
	// Position and range are fixed by hand after the ticks, so that the searches work around the
	// known centre and not around whatever the behavior last computed.
	follow.m_FollowNavGoal.position = centre;
	follow.m_FollowNavGoal.range = 300.0f;
	std::vector<CAI_Hint*> found;
	for (size_t i = 0; i < points.size(); ++i)
		found.push_back(follow.SearchWaitPoint());
	std::string order;
	// Builds a text such as "1 2 0 " for the failure message. A search that found nothing shows as
	// 3, the index past the last point.
	for (CAI_Hint* hint : found)
		order += std::to_string(std::find(points.begin(), points.end(), hint) - points.begin()) + " ";
	// Counting each point once leaves the starting point of the walk open. A search by distance
	// would return the same point three times and fail here.
	for (CAI_Hint* point : points)
		EXPECT_EQ(std::count(found.begin(), found.end(), point), 1)
			<< "every wait point once in three searches: " << order;
	for (CAI_Hint* point : points)
		UTIL_Remove(point);
}

// While a squad mate is pushed by the player the follower does not close in, also when that mate is one the squad
// leaves out of its counts (a silent member).
TEST_F(FollowTest, ASilentSquadMateThePlayerPushesHoldsTheFollowerBack)
{
	CBaseEntity* leader = CreateTestEntity("leader");
	leader->SetAbsOrigin(Vector(-300, 0, 0));
	CAI_BaseNPC* npc = SpawnGenericNPC("buddy", Vector(200, 0, 0), {{"squadname", "walkers"}}, "npc_behavior_sample");
	CAI_BaseNPC* mate = SpawnGenericNPC("mate", Vector(200, 200, 0), {{"squadname", "walkers"}}, "npc_behavior_sample");
	RunTicks(10); // squads form as the NPCs start
	ASSERT_NE(npc->GetSquad(), nullptr);
	ASSERT_EQ(npc->GetSquad(), mate->GetSquad());
	// Taking away movement and solidity is what turns the mate into a silent member, as the
	// assertion after it confirms; the squad still lists it.
	mate->SetMoveType(MOVETYPE_NONE);
	mate->SetSolid(SHAPE_NONE);
	ASSERT_TRUE(CAI_Squad::IsSilentMember(mate));
	CAI_FollowBehavior& follow = Follow(npc);
	follow.SetFollowTarget(leader);
	HostConsole().ExecuteLine("ai_follow_use_points 0");
	for (const bool pushed : {false, true})
	{
		// Set again on each pass, so both calls to SelectSchedule start from the same state and
		// differ only in the mate's condition.
		follow.m_bFirstFacing = true;
		if (pushed)
			mate->SetCondition(COND_PLAYER_PUSHING);
		else
			mate->ClearCondition(COND_PLAYER_PUSHING);
		// Facing the target is the expected choice only while nobody is pushed; with the push on
		// the mate, any other schedule will do.
		EXPECT_EQ(follow.SelectSchedule() == SCHED_TARGET_FACE, !pushed) << (pushed ? "pushed" : "not pushed");
	}
	HostConsole().ExecuteLine("ai_follow_use_points 1");
}

TEST_F(FollowTest, AFailedFollowRestartsTheFollowDelayForOneToThreeSeconds)
{
	// Beyond the reach of a local route, and without path nodes, the way to the target is refused.
	CBaseEntity* leader = CreateTestEntity("leader");
	// Puts 900 units between the two, with the follower at 450 on the other side.
	leader->SetAbsOrigin(Vector(-450, 0, 0));
	CAI_BaseNPC* npc = Follower("far", Vector(450, 0, 0));
	Follow(npc).SetFollowTarget(leader);
	qv::LogCapture quiet;
	for (int tick = 0; tick < 600 && Follow(npc).m_nFailedFollowAttempts == 0; ++tick)
		RunTicks(1);
	ASSERT_GE(Follow(npc).m_nFailedFollowAttempts, 1);
	EXPECT_NE(Follow(npc).m_flTimeFailFollowStarted, FLT_MAX);
	ASSERT_TRUE(Follow(npc).m_FollowDelay.IsRunning());
	// The refused path started a wait of 2-5 s; the failed follow it led to starts the delay afresh.
	const float wait = Follow(npc).m_FollowDelay.GetNext() - g_engineGlobals->curtime;
	EXPECT_GE(wait, 0.9f);
	EXPECT_LE(wait, 3.0f);
	EXPECT_LT((npc->GetAbsOrigin() - Vector(450, 0, 0)).Length2D(), 1.0f) << "it has not moved";
}

TEST_F(FollowTest, AWaitPointOutOfReachIsGivenUpAndBlocksWaitPointsForAWhile)
{
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	ASSERT_NE(player, nullptr);
	CAI_BaseNPC* npc = Follower("buddy", Vector(200, 0, 0));
	Follow(npc).SetFollowTarget(player);
	HintNodeData data;
	data.vecPosition = Vector(150, 100, 0);
	data.nHintType = 900;
	data.fIgnoreFacing = 0; // the follower turns to the wait point's direction
	CAI_Hint* hint = CAI_HintManager::CreateHint(&data);
	ASSERT_NE(hint, nullptr);
	Follow(npc).TakeWaitPoint(hint);
	ASSERT_EQ(npc->GetHintNode(), hint);

	// Starts the task by itself, although the follower is still about 112 units from the point (50
	// across and 100 along). Standing there is therefore impossible, and the task has to fail and
	// release the hint.
	const ScheduleTask stand = {CAI_FollowBehavior::TASK_SET_FOLLOW_POINT_STAND_SCHEDULE, 0.0f};
	Follow(npc).StartTask(&stand);
	EXPECT_STREQ(npc->ScheduleState().taskFailureText, "Couldn't get to wait node.");
	EXPECT_EQ(npc->GetHintNode(), nullptr);
	EXPECT_FALSE(hint->IsLockedBy(npc));
	const float blocked = Follow(npc).m_TimeBlockUseWaitPoint.GetNext() - g_engineGlobals->curtime;
	// These are the bounds of m_TimeBlockUseWaitPoint. No tick runs between the failure and this
	// reading, so no slack is needed.
	EXPECT_GE(blocked, 0.5f);
	EXPECT_LE(blocked, 1.5f);
	EXPECT_EQ(Follow(npc).SearchWaitPoint(), nullptr) << "no wait point is looked for while blocked";
}

TEST_F(FollowTest, InCombatAFollowerFacesARecentEnemyElseWhereThePlayerLooks)
{
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	ASSERT_NE(player, nullptr);
	// Starts facing yaw 180, away from both expected directions, so a follower that does not turn
	// cannot pass.
	CAI_BaseNPC* npc = SpawnGenericNPC("buddy", Vector(100, 100, 0), {{"angles", "0 180 0"}}, "npc_behavior_sample");
	CAI_BaseNPC* enemy = SpawnGenericNPC("enemy", Vector(100, 400, 0));
	RunTicks(2);
	Follow(npc).SetFollowTarget(player);
	npc->SetState(NPC_STATE_COMBAT);
	npc->SetEnemy(enemy);
	npc->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
	AI_EnemyInfo_t* memory = npc->GetEnemies()->Find(enemy);
	ASSERT_NE(memory, nullptr);

	// The player looks along +x; the follower stands off that line, so his view point lies a little to its right.
	const struct
	{
		float seenAgo;
		// The enemy is straight along +y from the follower, hence 90. For the other row, -14
		// degrees from (100, 100) meets the player's line of sight y = 0 about 400 units further
		// on, near x = 500.
		float yaw; // toward the enemy, or toward where the player looks
	} cases[] = {{4.0f, 90.0f}, {6.0f, -14.0f}};
	const ScheduleTask face = {CAI_FollowBehavior::TASK_FACE_FOLLOW_TARGET, 0.0f};
	for (const auto& c : cases)
	{
		// Only the age of the sighting changes between the rows: 4 seconds still counts as recent
		// and 6 does not, while the enemy itself stays set.
		memory->timeLastSeen = g_engineGlobals->curtime - c.seenAgo;
		// Puts the ideal yaw back, so the second row cannot pass or fail on what the first one
		// left behind.
		npc->GetMotor()->SetIdealYaw(180.0f);
		Follow(npc).StartTask(&face);
		const float error = std::fabs(AngleDifference(npc->GetMotor()->GetIdealYaw(), c.yaw));
		EXPECT_LE(error, 15.5f) << "seen " << c.seenAgo << " s ago: ideal yaw " << npc->GetMotor()->GetIdealYaw();
	}
}

TEST_F(FollowTest, APathToTheFollowPositionLeavesTheFailedFollowsCounted)
{
	// The navigator completes the path task on its own: the path alone is no successful follow, so the
	// failures counted before it stay until the follower gets somewhere.
	CBaseEntity* leader = CreateTestEntity("leader");
	leader->SetAbsOrigin(Vector(-100, 0, 0));
	CAI_BaseNPC* npc = Follower("buddy", Vector(0, 0, 0));
	Follow(npc).SetFollowTarget(leader);
	// Gives an empty string when no task is running, so the comparisons with a task name need no
	// null check.
	const auto taskName = [&]() { return std::string(npc->GetTask() ? npc->TaskName(npc->GetTask()->iTask) : ""); };
	qv::LogCapture quiet;
	RunTicks(100);
	ASSERT_EQ(npc->GetRunningBehavior(), &Follow(npc));
	ASSERT_NE(taskName(), "TASK_MOVE_TO_FOLLOW_POSITION") << "settled near the leader";

	// The leader walks off (and the follow position is worked out afresh); two follows had failed before.
	leader->SetAbsOrigin(Vector(-450, 0, 0));
	// Zero makes the stored follow position count as outdated; without it the follower could go on
	// using the one near the leader's old place.
	Follow(npc).m_flTimeUpdatedFollowPosition = 0.0f;
	Follow(npc).m_nFailedFollowAttempts = 2;
	Follow(npc).m_flTimeFailFollowStarted = g_engineGlobals->curtime;
	const float failedAt = g_engineGlobals->curtime;
	// Stops at the first tick on which the move task runs, when the path has been built but hardly
	// any ground covered, the moment at which the failures must still be counted.
	for (int tick = 0; tick < 400 && taskName() != "TASK_MOVE_TO_FOLLOW_POSITION"; ++tick)
		RunTicks(1);
	ASSERT_EQ(taskName(), "TASK_MOVE_TO_FOLLOW_POSITION");
	EXPECT_TRUE(npc->GetNavigator()->IsGoalActive()) << "the path was built";
	EXPECT_EQ(Follow(npc).m_nFailedFollowAttempts, 2);
	EXPECT_FLOAT_EQ(Follow(npc).m_flTimeFailFollowStarted, failedAt);

	// Once it has covered ground the follow counts as a success again.
	for (int tick = 0; tick < 400 && Follow(npc).m_nFailedFollowAttempts != 0; ++tick)
		RunTicks(1);
	EXPECT_EQ(Follow(npc).m_nFailedFollowAttempts, 0);
	// Success resets both halves of the record: the count goes to 0 and the start time to FLT_MAX.
	EXPECT_EQ(Follow(npc).m_flTimeFailFollowStarted, FLT_MAX);
}
