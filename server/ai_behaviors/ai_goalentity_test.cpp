// Goal entities: which NPCs hold a goal, and when they gain and lose it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_goalentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/entityfactory.h"

namespace
{
// A goal that writes down each actor gaining ("+name") and losing ("-name") it.
class CTestGoal : public CAI_GoalEntity
{
public:
	QV_CLASS(CTestGoal, CAI_GoalEntity);
	void EnableGoal(CAI_BaseNPC* npc) override { Log().push_back(std::string("+") + STRING(npc->GetEntityName())); }
	void DisableGoal(CAI_BaseNPC* npc) override { Log().push_back(std::string("-") + STRING(npc->GetEntityName())); }
	// One static log serves every goal in the process, so each test has to start by clearing it.
	static std::vector<std::string>& Log()
	{
		static std::vector<std::string> log;
		return log;
	}
};
QV_ENTITY_FACTORY(test_goal, CTestGoal);

class GoalEntityTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		CTestGoal::Log().clear();
	}
	CTestGoal* SpawnGoal(NPCKeys keys)
	{
		// Keys are applied before DispatchSpawn, so the goal already has its actor name and search
		// type when Spawn sets the first think.
		auto* goal = static_cast<CTestGoal*>(CreateEntityByName("test_goal"));
		goal->KeyValue("targetname", "goal");
		for (const auto& key : keys)
			goal->KeyValue(key.first, key.second);
		DispatchSpawn(goal);
		return goal;
	}
	static void Input(CBaseEntity* target, const char* name) { target->AcceptInput(name, nullptr, nullptr, variant_t(), 0); }
	static std::vector<std::string> TakeLog()
	{
		// Swapping empties the shared log, so each call returns just what happened since the last
		// one. Sorting makes the checks independent of actor order, and puts "+" entries before
		// "-" entries.
		std::vector<std::string> log;
		log.swap(CTestGoal::Log());
		std::sort(log.begin(), log.end());
		return log;
	}
	using Log = std::vector<std::string>;
};
} // namespace

TEST_F(GoalEntityTest, ActivateAndDeactivateEnableAndDisableEachActorOnce)
{
	SpawnGenericNPC("squad", Vector(0, 0, 0));
	SpawnGenericNPC("squad", Vector(100, 0, 0));
	SpawnGenericNPC("other", Vector(200, 0, 0));
	CTestGoal* goal = SpawnGoal({{"Actor", "squad"}});

	Input(goal, "Deactivate");
	EXPECT_EQ(TakeLog(), Log{}) << "deactivating an inactive goal does nothing";
	Input(goal, "Activate");
	Input(goal, "Activate");
	EXPECT_EQ(TakeLog(), (Log{"+squad", "+squad"})) << "a second Activate enables nobody again";
	// Two actors take indices 0 and 1, so index 2 is the first one past the end and must give
	// null.
	EXPECT_EQ(goal->NumActors(), 2);
	EXPECT_EQ(goal->GetActor(2), nullptr);
	Input(goal, "Deactivate");
	Input(goal, "Deactivate");
	EXPECT_EQ(TakeLog(), (Log{"-squad", "-squad"}));
}

TEST_F(GoalEntityTest, UpdateActorsFollowsRenamesOnlyWhileActive)
{
	CAI_BaseNPC* first = SpawnGenericNPC("squad", Vector(0, 0, 0));
	CAI_BaseNPC* second = SpawnGenericNPC("loner", Vector(100, 0, 0));
	CTestGoal* goal = SpawnGoal({{"Actor", "squad"}});

	// Inactive: the list is rebuilt without anyone gaining or losing the goal.
	second->SetName(AllocPooledString("squad"));
	Input(goal, "UpdateActors");
	EXPECT_EQ(goal->NumActors(), 2);
	EXPECT_EQ(TakeLog(), Log{});

	Input(goal, "Activate");
	TakeLog();
	first->SetName(AllocPooledString("deserter"));
	// The recruit is renamed before any tick runs, so the input below, not the delayed refresh, is
	// what finds it.
	CAI_BaseNPC* third = SpawnGenericNPC("recruit", Vector(200, 0, 0));
	third->SetName(AllocPooledString("squad"));
	Input(goal, "UpdateActors");
	// The second NPC stays matched and is not logged; just the renamed first one and the recruit
	// change sides.
	EXPECT_EQ(TakeLog(), (Log{"+squad", "-deserter"}));
	EXPECT_EQ(goal->NumActors(), 2);
}

TEST_F(GoalEntityTest, ADeadActorLeavesTheListWithoutLosingTheGoal)
{
	SpawnGenericNPC("squad", Vector(0, 0, 0));
	CAI_BaseNPC* doomed = SpawnGenericNPC("squad", Vector(100, 0, 0));
	CTestGoal* goal = SpawnGoal({{"Actor", "squad"}});
	Input(goal, "Activate");
	TakeLog();
	// Only the state changes here. The NPC entity still exists, so this covers the dead-state
	// check and not the empty-handle one.
	doomed->SetState(NPC_STATE_DEAD);
	EXPECT_EQ(goal->NumActors(), 1);
	EXPECT_NE(goal->GetActor(0), doomed);
	Input(goal, "Deactivate");
	EXPECT_EQ(TakeLog(), Log{"-squad"});
}

TEST_F(GoalEntityTest, SearchTypesPickActorsByNameOrClassOrNotAtAll)
{
	struct Case
	{
		const char* searchType;
		const char* actor;
		int actors;
	};
	// Two NPCs are named squad and a third other, so a class search finds three and a name search
	// for squad finds two.
	const Case cases[] = {
		{"0", "squad", 2},
		{"0", "npc_sample", 0},
		{"1", "npc_sample", 3},
		{"1", "squad", 0},
		{"2", "squad", 0},
		{"7", "npc_sample", 0},
		{"oops", "squad", 2}, // a bad number keeps the construction value, by name
	};
	SpawnGenericNPC("squad", Vector(0, 0, 0));
	SpawnGenericNPC("squad", Vector(100, 0, 0));
	SpawnGenericNPC("other", Vector(200, 0, 0));
	CBaseEntity* marker = CreateTestEntity("marker");
	for (const Case& c : cases)
	{
		CTestGoal* goal = SpawnGoal({{"Actor", c.actor}, {"SearchType", c.searchType}, {"Goal", "marker"}});
		EXPECT_EQ(goal->NumActors(), c.actors) << c.searchType << " " << c.actor;
		EXPECT_EQ(goal->GetGoalEntity(), marker) << "the goal entity is resolved whatever the search type";
		// Each pass removes its goal, as all of them share the targetname "goal".
		UTIL_Remove(goal);
	}
}

TEST_F(GoalEntityTest, StartActiveAndNewcomersArePickedUpAfterATenth)
{
	SpawnGenericNPC("squad", Vector(0, 0, 0));
	CTestGoal* goal = SpawnGoal({{"Actor", "squad"}, {"StartActive", "1"}});
	// Spawning with StartActive only schedules the activation, so nobody has gained the goal yet.
	EXPECT_EQ(TakeLog(), Log{});
	RunTicks(10);
	EXPECT_TRUE(goal->IsActive());
	EXPECT_EQ(TakeLog(), Log{"+squad"});

	SpawnGenericNPC("squad", Vector(100, 0, 0));
	EXPECT_EQ(TakeLog(), Log{}) << "not at once";
	RunTicks(10);
	EXPECT_EQ(TakeLog(), Log{"+squad"});
}

TEST_F(GoalEntityTest, AnActiveGoalStillHearsOfNewcomersAfterASaveAndLoad)
{
	SpawnGenericNPC("squad", Vector(0, 0, 0));
	CTestGoal* goal = SpawnGoal({{"Actor", "squad"}});
	Input(goal, "Activate");
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	CTestGoal::Log().clear();
	// The reload replaces the level's entities, so the goal is looked up again by name instead of
	// through the old pointer.
	auto* restored = static_cast<CTestGoal*>(gEntList.FindEntityByName(nullptr, "goal"));
	ASSERT_NE(restored, nullptr);
	EXPECT_TRUE(restored->IsActive());
	// The restored flags still hold ACTIVE and RESOLVED, so this query prunes the saved handles
	// and does no name search.
	EXPECT_EQ(restored->NumActors(), 1) << "the actors come back through their handles";

	SpawnGenericNPC("squad", Vector(100, 0, 0));
	RunTicks(10);
	EXPECT_EQ(TakeLog(), Log{"+squad"});
	EXPECT_EQ(restored->NumActors(), 2);

	// Removing an active goal takes the goal away from its actors.
	UTIL_Remove(restored);
	RunTicks(1);
	EXPECT_EQ(TakeLog(), (Log{"-squad", "-squad"}));
}
