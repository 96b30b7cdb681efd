// Standoffs: parameter sets and their clamps, the battle lines, and abandoning.
#include <gtest/gtest.h>

#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/animation/basecombatweapon.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_behavior_standoff.h"
#include "server/entity/entitylist.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/ai_navigation/ai_tacticalservices.h"
#include "server/ai_behaviors/ai_behaviorhost.h"
#include "platform/host/world/host_trace.h"
#include "shared/animation/activities.h"

namespace
{
// These tests run the standoff behavior, its goal entity and the battle lines as live entities on
// a flat floor. A typical test spawns soldiers, spawns a goal or line that picks them through its
// Actor key, and sends Activate, which carries the parameter set into each soldier's behavior. It
// then puts timers, posture, enemy memory or conditions into a known state by hand, calls one
// behavior method directly and reads the result back from the behavior, the NPC or its shot
// regulator. Ticks are run in between where an entity has to think or time has to move on.
class StandoffTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The top face of this box lies at z = 0, so soldiers spawned at height 0 stand on it.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
	static CBaseEntity* Spawn(const char* className, const char* name, const Vector& origin, NPCKeys keys = {},
							  const QAngle& angles = QAngle(0, 0, 0))
	{
		CBaseEntity* entity = CreateEntityByName(className);
		entity->KeyValue("targetname", name);
		// Keys, origin and angles all go in before DispatchSpawn, so the entity's Spawn already
		// sees them. A key set afterwards would miss whatever Spawn derives from it.
		for (const auto& key : keys)
			entity->KeyValue(key.first, key.second);
		entity->SetAbsOrigin(origin);
		entity->SetAbsAngles(angles);
		DispatchSpawn(entity);
		return entity;
	}
	static CAI_BaseNPC* Soldier(const char* name, const Vector& origin, NPCKeys keys = {})
	{
		// The class name matters as well as the targetname: a battle line's Actor key can select
		// these soldiers by either one.
		return SpawnGenericNPC(name, origin, keys, "npc_behavior_sample");
	}
	static void Input(CBaseEntity* target, const char* name, variant_t value = variant_t())
	{
		target->AcceptInput(name, nullptr, nullptr, value, 0);
	}
};
} // namespace

// Values 0 to 4 pick a built-in set and 5 picks the custom one. Each goal here carries the Custom
// keys, so the rows below 5 also prove that those keys are ignored there: "2" gives 3 to 6 shots,
// not 7 to 9. Out of range, "7" becomes 4 and "-2" becomes 0, each with a report, while "oops"
// reads as a valid 0 and reports nothing.
TEST_F(StandoffTest, AggressivenessPicksASetAndOutOfRangeValuesAreClamped)
{
	const struct
	{
		const char* aggressiveness;
		int kept;
		bool reported;
		int minShots;
		int maxShots;
		float minRest;
		float maxRest;
	} cases[] = {
		{"0", 0, false, 2, 4, 4.0f, 8.0f},    {"2", 2, false, 3, 6, 0.6f, 2.5f}, {"4", 4, false, 100, 100, 0.0f, 0.0f},
		{"7", 4, true, 100, 100, 0.0f, 0.0f}, {"-2", 0, true, 2, 4, 4.0f, 8.0f}, {"5", 5, false, 7, 9, 1.5f, 3.5f},
		{"oops", 0, false, 2, 4, 4.0f, 8.0f}, // no number: read as 0, as every whole-number key
	};
	Soldier("squad", Vector(0, 0, 0));
	DeveloperLevel developer(0); // the report is printed, not a developer message
	for (const auto& c : cases)
	{
		auto* goal = static_cast<CAI_StandoffGoal*>(
			Spawn("ai_goal_standoff", "standoff", Vector(0, 0, 0),
				  {{"Actor", "squad"}, {"Aggressiveness", c.aggressiveness}, {"CustomMinShots", "7"},
				   {"CustomMaxShots", "9"}, {"CustomMinTimeShots", "1.5"}, {"CustomMaxTimeShots", "3.5"}}));
		// The capture starts after the spawn, so only a report printed from the activation onward
		// counts.
		qv::LogCapture log;
		Input(goal, "Activate");
		EXPECT_EQ(goal->m_aggressiveness, c.kept) << c.aggressiveness;
		EXPECT_EQ(log.Contains("Invalid aggressiveness value"), c.reported) << log.Text();
		// Read after Activate, which has clamped m_aggressiveness by then, so the set belongs to
		// the kept value and not to the key as typed.
		const AI_StandoffParams_t params = goal->ParamsForActors();
		EXPECT_EQ(params.minShots, c.minShots) << c.aggressiveness;
		EXPECT_EQ(params.maxShots, c.maxShots) << c.aggressiveness;
		EXPECT_FLOAT_EQ(params.minTimeShots, c.minRest) << c.aggressiveness;
		EXPECT_FLOAT_EQ(params.maxTimeShots, c.maxRest) << c.aggressiveness;
		EXPECT_EQ(params.flAbandonTimeLimit, 0.0f) << "without AbandonIfEnemyHides nobody abandons";
		// Follows the set to its destination: the soldier's behavior must hold the same numbers
		// the goal computed and must remember which goal gave them.
		CAI_StandoffBehavior* standoff = FindStandoffBehavior(goal->GetActor(0));
		ASSERT_NE(standoff, nullptr);
		EXPECT_EQ(standoff->GetParameters().minShots, c.minShots);
		EXPECT_EQ(standoff->GetStandoffGoal(), goal);
		Input(goal, "Deactivate");
		UTIL_Remove(goal);
		// Gives the removal a tick to take effect before the next pass spawns another goal under
		// the same name for the same soldier.
		RunTicks(1);
	}
}

TEST_F(StandoffTest, TheDefaultSetKeepsItsRestIntervalAsWritten)
{
	const AI_StandoffParams_t defaults;
	EXPECT_FLOAT_EQ(defaults.minTimeShots, 2.5f);
	EXPECT_FLOAT_EQ(defaults.maxTimeShots, 1.0f);
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0));
	// SetParameters passes the rest interval on to the NPC's shot regulator, which is why it can
	// be read back there. The goal may be null when no goal entity stands behind the set.
	FindStandoffBehavior(npc)->SetParameters(defaults, nullptr);
	float minRest = 0.0f;
	float maxRest = 0.0f;
	npc->GetShotRegulator().GetRestInterval(&minRest, &maxRest);
	EXPECT_FLOAT_EQ(minRest, 2.5f);
	EXPECT_FLOAT_EQ(maxRest, 1.0f);

	// This goal is never activated: ParamsForActors works from the keys alone. AbandonIfEnemyHides
	// is what turns the time limit on, 20 seconds for set 1, and HintGroupChangeReaction replaces
	// the reaction of the chosen set.
	auto* goal = static_cast<CAI_StandoffGoal*>(
		Spawn("ai_goal_standoff", "standoff", Vector(0, 0, 0),
			  {{"Actor", "grunt"}, {"Aggressiveness", "1"}, {"AbandonIfEnemyHides", "1"}, {"HintGroupChangeReaction", "2"}}));
	const AI_StandoffParams_t params = goal->ParamsForActors();
	EXPECT_FLOAT_EQ(params.flAbandonTimeLimit, 20.0f);
	EXPECT_EQ(params.hintChangeReaction, 2);
}

TEST_F(StandoffTest, AnNPCWithoutLowCoverNeverStandsOff)
{
	// Built by hand instead of through Soldier, because the log capture and developer level 0 must
	// already be in place during the spawn, which is when the note is printed.
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_behavior_sample"));
	npc->KeyValue("targetname", "grunt");
	npc->KeyValue("additionalequipment", "weapon_testgun");
	qv::LogCapture log;
	{
		DeveloperLevel developer(0);
		DispatchSpawn(npc);
	}
	ASSERT_NE(npc->GetActiveWeapon(), nullptr);
	EXPECT_TRUE(log.Contains("Note: NPC class npc_behavior_sample lacks ACT_COVER_LOW, therefore cannot participate in "
							 "standoff\n"))
		<< "printed at every developer level: " << log.Text();
	CAI_StandoffBehavior* standoff = FindStandoffBehavior(npc);
	CBaseEntity* goal = Spawn("ai_goal_standoff", "standoff", Vector(0, 0, 0), {{"Actor", "grunt"}});
	Input(goal, "Activate");
	// Activation does not look at the model, so the standoff starts out active even on an NPC that
	// cannot take low cover.
	EXPECT_TRUE(standoff->IsActive());
	// With a weapon, an active goal and the combat state all given, the missing low cover is the
	// one reason left for the refusal below.
	npc->SetState(NPC_STATE_COMBAT);
	EXPECT_FALSE(standoff->CanSelectSchedule()) << "the sample model has no low-cover sequence";
	// CanSelectSchedule is more than a question: when it refuses for lack of low cover it also
	// switches the standoff off. This check therefore has to come after the call.
	EXPECT_FALSE(standoff->IsActive());
}

TEST_F(StandoffTest, PositionsAreBehindTheFrontsFacingTheEnemy)
{
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0));
	CAI_StandoffBehavior* standoff = FindStandoffBehavior(npc);
	EXPECT_TRUE(standoff->IsBehindBattleLines(Vector(5000, 0, 0))) << "no fronts: everything is behind";

	// A line at x = 100 facing +x (toward the enemy side), for this NPC only.
	Spawn("ai_battle_line", "line", Vector(100, 0, 0), {{"Actor", "grunt"}, {"Active", "1"}});
	// Addressed to another actor. If it counted for this NPC, the origin would lie 500 units in
	// front of it and the first row would fail.
	Spawn("ai_battle_line", "other", Vector(-500, 0, 0), {{"Actor", "somebody_else"}, {"Active", "1"}});
	// The behavior keeps its fronts together with the time of their last update, so time has to
	// move on after a line changes before the next query can be expected to show it.
	RunTicks(1);
	// A position is behind when its offset from the line, dotted with the line's flattened facing,
	// is not positive. With the line at x = 100 facing +x, x = 99 gives -1 and is behind, x = 101
	// gives 1 and is not, and the y offset adds nothing.
	const struct
	{
		Vector position;
		bool behind;
	} cases[] = {
		{Vector(0, 0, 0), true},	  {Vector(99, 300, 0), true}, {Vector(101, 0, 0), false},
		{Vector(100, 50, 0), true},	  // on the front: dot 0 counts as behind
		{Vector(100, 0, 500), true},  // straight above: height does not count
		{Vector(400, -300, 0), false},
	};
	for (const auto& c : cases)
		EXPECT_EQ(standoff->IsBehindBattleLines(c.position), c.behind)
			<< c.position.x << " " << c.position.y << " " << c.position.z;

	// With a goal position of its own the NPC ignores lines that are not strict.
	standoff->SetStandoffGoalPosition(Vector(0, 0, 0));
	RunTicks(1);
	EXPECT_TRUE(standoff->IsBehindBattleLines(Vector(101, 0, 0)));
	auto* line = static_cast<CAI_BattleLine*>(gEntList.FindEntityByName(nullptr, "line"));
	line->m_fStrict = true;
	RunTicks(1);
	EXPECT_FALSE(standoff->IsBehindBattleLines(Vector(101, 0, 0)));

	// Clearing the goal position goes back to every line.
	line->m_fStrict = false;
	// Setting the goal position earlier may have started this timer. Stopping it here means that
	// only ClearStandoffGoalPosition can account for it running below.
	standoff->m_TimeForceCoverHint.Stop();
	RunTicks(1);
	standoff->ClearStandoffGoalPosition();
	EXPECT_FALSE(standoff->HasStandoffGoalPosition());
	EXPECT_TRUE(standoff->m_TimeForceCoverHint.IsRunning()) << "a changed goal position is a changed constraint";
	RunTicks(1);
	EXPECT_FALSE(standoff->IsBehindBattleLines(Vector(101, 0, 0)));
}

TEST_F(StandoffTest, AMovedBattleLineMakesItsNPCsSearchCoverByHintOnlyPast60Units)
{
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0));
	CAI_StandoffBehavior* standoff = FindStandoffBehavior(npc);
	// Actor holds a class name here, not a targetname, and the line still affects the soldier.
	auto* line = static_cast<CAI_BattleLine*>(
		Spawn("ai_battle_line", "line", Vector(100, 0, 0), {{"Actor", "npc_behavior_sample"}, {"Active", "1"}}));
	// Lets the line think often enough to take x = 100 as its reference position. The timer is
	// stopped afterwards because the appearance of the line may itself have started it.
	RunTicks(30);
	standoff->m_TimeForceCoverHint.Stop();

	line->SetAbsOrigin(Vector(160, 0, 0));
	RunTicks(30);
	EXPECT_FALSE(standoff->m_TimeForceCoverHint.IsRunning()) << "60 units is within the tolerance";

	// Movement is measured from the last position that was reported, not from the last one seen.
	// From 100 to 161 is 61 units and triggers; had the step to 160 moved the reference, this
	// would be a move of 1 unit and nothing would happen.
	line->SetAbsOrigin(Vector(161, 0, 0));
	RunTicks(30);
	EXPECT_TRUE(standoff->m_TimeForceCoverHint.IsRunning());
	// The hint search lasts 8 seconds. The half second of slack covers the ticks that passed
	// between the line noticing its move and this check.
	EXPECT_NEAR(standoff->m_TimeForceCoverHint.GetNext() - g_engineGlobals->curtime, 8.0f, 0.5f);
}

TEST_F(StandoffTest, ASquadAbandonsTogetherOnlyWhenEveryoneHasLostTheEnemy)
{
	CAI_BaseNPC* first = Soldier("grunt", Vector(0, 0, 0), {{"squadname", "line"}});
	CAI_BaseNPC* second = Soldier("grunt", Vector(100, 0, 0), {{"squadname", "line"}});
	CBaseEntity* enemy = Soldier("enemy", Vector(800, 0, 0));
	RunTicks(10); // squads form as the NPCs start
	ASSERT_NE(first->GetSquad(), nullptr);
	// Both soldiers share the name "grunt", so one Actor key enlists the pair, while the enemy,
	// named differently, stays out.
	auto* goal = static_cast<CAI_StandoffGoal*>(Spawn(
		"ai_goal_standoff", "standoff", Vector(0, 0, 0), {{"Actor", "grunt"}, {"AbandonIfEnemyHides", "1"}, {"Aggressiveness", "4"}}));
	Input(goal, "Activate");
	for (CAI_BaseNPC* npc : {first, second})
	{
		// Each NPC needs its own memory record of the enemy before Find can return one whose sight
		// time is then moved back.
		npc->GetEnemies()->UpdateRecord(nullptr, enemy, enemy->GetAbsOrigin(), 0.0f, true);
		npc->SetEnemy(enemy);
	}
	// Long unseen by the first; the second saw the enemy just now.
	first->GetEnemies()->Find(enemy)->timeLastSeen = g_engineGlobals->curtime - 6.0f;
	// Called directly, with no tick in between, so the check works on exactly the sight times set
	// above.
	FindStandoffBehavior(first)->GatherConditions();
	// The behavior numbers its conditions locally, so the id must be translated through its
	// schedule id space before the NPC can be asked about it. The condition is personal: it is set
	// on this soldier even though the squad as a whole stays.
	EXPECT_TRUE(first->HasCondition(FindStandoffBehavior(first)->GetClassScheduleIdSpace()->ConditionLocalToGlobal(
		CAI_StandoffBehavior::COND_ABANDON_TIME_EXPIRED)));
	EXPECT_TRUE(FindStandoffBehavior(first)->IsActive()) << "the squad still holds";

	second->GetEnemies()->Find(enemy)->timeLastSeen = g_engineGlobals->curtime - 6.0f;
	first->GetEnemies()->Find(enemy)->timeLastSeen = g_engineGlobals->curtime - 6.0f;
	// Only the second soldier gathers conditions, yet both standoffs end: whoever finds the whole
	// squad out of contact ends it for everyone.
	FindStandoffBehavior(second)->GatherConditions();
	EXPECT_FALSE(FindStandoffBehavior(first)->IsActive());
	EXPECT_FALSE(FindStandoffBehavior(second)->IsActive());
}

TEST_F(StandoffTest, ASilentSquadMemberGivesUpWithTheSquad)
{
	CAI_BaseNPC* first = Soldier("grunt", Vector(0, 0, 0), {{"squadname", "line"}});
	CAI_BaseNPC* silent = Soldier("grunt", Vector(100, 0, 0), {{"squadname", "line"}});
	CBaseEntity* enemy = Soldier("enemy", Vector(800, 0, 0));
	RunTicks(10);
	ASSERT_NE(first->GetSquad(), nullptr);
	auto* goal = static_cast<CAI_StandoffGoal*>(Spawn(
		"ai_goal_standoff", "standoff", Vector(0, 0, 0), {{"Actor", "grunt"}, {"AbandonIfEnemyHides", "1"}, {"Aggressiveness", "4"}}));
	Input(goal, "Activate");
	ASSERT_TRUE(FindStandoffBehavior(silent)->IsActive());
	// Out of play: no movement and no solid body make a squad member a silent one.
	silent->SetMoveType(MOVETYPE_NONE);
	silent->SetSolid(SHAPE_NONE);
	// Only the first soldier is given a record of the enemy. The silent one has none, so it must
	// neither hold the squad back nor be left standing off alone.
	first->GetEnemies()->UpdateRecord(nullptr, enemy, enemy->GetAbsOrigin(), 0.0f, true);
	first->SetEnemy(enemy);
	first->GetEnemies()->Find(enemy)->timeLastSeen = g_engineGlobals->curtime - 6.0f;
	FindStandoffBehavior(first)->GatherConditions();
	EXPECT_FALSE(FindStandoffBehavior(first)->IsActive());
	EXPECT_FALSE(FindStandoffBehavior(silent)->IsActive()) << "the silent member stands off under the same goal";
}

TEST_F(StandoffTest, PosturesReplaceActivitiesTheModelCanPlay)
{
	AddAITestGameFolder();
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0),
							   {{"model", "models/tests/crouch_soldier.mdl"}, {"additionalequipment", "weapon_testgun"}});
	RunTicks(2);
	CAI_StandoffBehavior* standoff = FindStandoffBehavior(npc);
	standoff->UpdateActivityMap();
	const struct
	{
		int posture;
		int activity;
		int translated;
	} cases[] = {
		{AIP_STANDING, ACT_IDLE, ACT_IDLE},
		{AIP_CROUCHING, ACT_IDLE, ACT_COVER_LOW},
		{AIP_CROUCHING, ACT_IDLE_ANGRY, ACT_COVER_LOW},
		{AIP_CROUCHING, ACT_RUN, ACT_RUN}, // no crouched run on this model
		{AIP_PEEKING, ACT_COVER_LOW, ACT_RANGE_AIM_LOW},
		{AIP_PEEKING, ACT_IDLE, ACT_RANGE_AIM_LOW},
	};
	for (const auto& c : cases)
	{
		standoff->m_posture = c.posture;
		// MappedActivity returns -1 when there is no replacement, and the activity is then played
		// unchanged. That covers both an activity with no mapping, such as standing idle, and a
		// mapping the model has no sequence for, such as the crouched run.
		EXPECT_EQ(standoff->MappedActivity(c.posture, c.activity) == -1 ? c.activity
																		: standoff->MappedActivity(c.posture, c.activity),
				  c.translated)
			<< c.posture << " " << c.activity;
	}
	standoff->m_posture = AIP_STANDING;

	CBaseEntity* goal = Spawn("ai_goal_standoff", "standoff", Vector(0, 0, 0), {{"Actor", "grunt"}});
	Input(goal, "Activate");
	npc->SetState(NPC_STATE_COMBAT);
	ASSERT_NE(npc->GetActiveWeapon(), nullptr);
	EXPECT_TRUE(standoff->CanSelectSchedule()) << "low cover, a weapon, combat and an active goal";
}

TEST_F(StandoffTest, InCombatTheStandoffReloadsTakesCoverAndPeeks)
{
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0));
	CBaseEntity* enemy = Soldier("enemy", Vector(600, 0, 0));
	RunTicks(2);
	CAI_StandoffBehavior* standoff = FindStandoffBehavior(npc);
	npc->SetState(NPC_STATE_COMBAT);
	npc->SetEnemy(enemy);
	// The rows follow the order of the choice: reload, then cover, then peek. An ammo condition
	// gives hide-and-reload or a reload on the spot, depending on fCoverOnReload. The last two
	// rows share the occluded enemy: with m_fTakeCover set the NPC goes to cover, without it a
	// crouching NPC moves to the peeking posture and keeps the standoff schedule.
	const struct
	{
		bool coverOnReload;
		int condition;
		bool takeCover;
		int posture;
		int schedule;
		int postureAfter;
	} cases[] = {
		{true, COND_NO_PRIMARY_AMMO, false, AIP_STANDING, SCHED_HIDE_AND_RELOAD, AIP_STANDING},
		{false, COND_LOW_PRIMARY_AMMO, false, AIP_STANDING, SCHED_RELOAD, AIP_STANDING},
		{true, COND_ENEMY_OCCLUDED, true, AIP_STANDING, SCHED_TAKE_COVER_FROM_ENEMY, AIP_STANDING},
		{true, COND_ENEMY_OCCLUDED, false, AIP_CROUCHING, SCHED_STANDOFF, AIP_PEEKING},
	};
	for (const auto& c : cases)
	{
		AI_StandoffParams_t params;
		params.fCoverOnReload = c.coverOnReload;
		standoff->SetParameters(params, nullptr);
		ReadyShotRegulatorAt(npc->GetShotRegulator(), npc->GetShotRegulator().NextShotTime());
		// All three conditions are cleared first, since an ammo condition left from an earlier row
		// would win over the occluded enemy.
		for (int condition : {COND_NO_PRIMARY_AMMO, COND_LOW_PRIMARY_AMMO, COND_ENEMY_OCCLUDED})
			npc->ClearCondition(condition);
		npc->SetCondition(c.condition);
		standoff->m_fTakeCover = c.takeCover;
		standoff->m_posture = c.posture;
		EXPECT_EQ(standoff->SelectSchedule(), c.schedule) << c.condition << " " << c.posture;
		EXPECT_EQ(standoff->m_posture, c.postureAfter);
		// The request for cover is good for one selection: the row that sets it must find it
		// cleared afterwards, or the NPC would choose cover again each time.
		EXPECT_FALSE(standoff->m_fTakeCover);
	}
}

TEST_F(StandoffTest, AHeldLowCoverHintCrouchesAStandingNPC)
{
	AddAITestGameFolder();
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0),
							   {{"model", "models/tests/crouch_soldier.mdl"}, {"additionalequipment", "weapon_testgun"}});
	RunTicks(2);
	CAI_StandoffBehavior* standoff = FindStandoffBehavior(npc);
	standoff->UpdateActivityMap();
	const struct
	{
		int hintType; // 0: no hint held
		int activity;
		int translated;
		int posture;
	} cases[] = {
		{0, ACT_IDLE, ACT_IDLE, AIP_STANDING},
		{100, ACT_IDLE, ACT_IDLE, AIP_STANDING},
		{101, ACT_IDLE, ACT_COVER_LOW, AIP_CROUCHING},
		{101, ACT_RUN, ACT_RUN, AIP_CROUCHING}, // the posture changes, the activity only from idle
	};
	for (const auto& c : cases)
	{
		// Posture and hint are both reset for each row, because translating an activity can change
		// the posture and would carry a crouch into the next row.
		standoff->m_posture = AIP_STANDING;
		npc->ClearHintNode();
		if (c.hintType)
		{
			HintNodeData data;
			data.vecPosition = Vector(40, 0, 0);
			data.nHintType = static_cast<int16_t>(c.hintType);
			CAI_Hint* hint = CAI_HintManager::CreateHint(&data);
			ASSERT_NE(hint, nullptr);
			npc->SetHintNode(hint);
		}
		// The translation has a side effect: a held hint of type 101 turns a standing posture into
		// a crouching one. The posture is therefore checked after this call.
		EXPECT_EQ(standoff->NPC_TranslateActivity(c.activity), c.translated) << c.hintType << " " << c.activity;
		EXPECT_EQ(standoff->m_posture, c.posture) << c.hintType << " " << c.activity;
	}
	npc->ClearHintNode();
}

TEST_F(StandoffTest, ACoverSearchByHintUsesUpTheHintTimeAndSetsTheNextChange)
{
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0));
	CBaseEntity* enemy = Soldier("enemy", Vector(600, 0, 0));
	RunTicks(2);
	CAI_StandoffBehavior* standoff = FindStandoffBehavior(npc);
	npc->SetEnemy(enemy);
	// The running timer is what makes the next cover search go by hint, so it has to be started
	// before the task.
	standoff->m_TimeForceCoverHint.Start(8.0f);
	const ScheduleTask find = {TASK_FIND_COVER_FROM_ENEMY, 0.0f};
	standoff->StartTask(&find);
	EXPECT_FALSE(standoff->m_TimeForceCoverHint.IsRunning()) << "the hint search is used up";
	EXPECT_FALSE(standoff->m_fIgnoreFronts) << "the retry's exception ends with it";
	// The timer picks a random delay of 8 to 16 seconds, so the next change is at least 8 seconds
	// away; 7.9 leaves room for rounding.
	EXPECT_GT(standoff->m_RandomCoverChangeTimer.GetNext(), g_engineGlobals->curtime + 7.9f);
}

TEST_F(StandoffTest, LeavingTheStandoffGivesBackTheCoverHintAndTheShotPattern)
{
	CAI_BaseNPC* npc = Soldier("grunt", Vector(0, 0, 0));
	RunTicks(2);
	CAI_StandoffBehavior* standoff = FindStandoffBehavior(npc);
	standoff->SetParameters(AI_BuiltInStandoffParams(3), nullptr);
	// What the NPC shoots like when the behavior starts to run is what it gets back.
	npc->GetShotRegulator().SetParameters(1, 2, 0.5f, 0.75f);
	// Taken before the behavior begins, because BeginScheduleSelection replaces the NPC's value
	// with FLT_MAX.
	const float distTooFar = npc->GetDistTooFar();
	standoff->BeginScheduleSelection();
	EXPECT_EQ(npc->GetDistTooFar(), FLT_MAX) << "in a standoff the enemy is never too far";

	HintNodeData data;
	data.vecPosition = Vector(50, 0, 0);
	CAI_Hint* hint = CAI_HintManager::CreateHint(&data);
	ASSERT_NE(hint, nullptr);
	// The lock and the 30 second pause are separate holds on the hint. Leaving the standoff must
	// undo both, or the spot would stay closed to other NPCs after this one has gone.
	hint->Lock(npc);
	hint->DisableForSeconds(30.0f);
	npc->SetHintNode(hint);
	standoff->SetStandoffGoalPosition(Vector(10, 10, 0));
	standoff->EndScheduleSelection();

	EXPECT_EQ(npc->GetHintNode(), nullptr);
	EXPECT_FALSE(hint->IsLockedBy(npc));
	EXPECT_LE(hint->m_flNextUseTime, g_engineGlobals->curtime);
	EXPECT_FALSE(standoff->HasStandoffGoalPosition());
	EXPECT_EQ(npc->GetDistTooFar(), distTooFar);
	int minShots = 0;
	int maxShots = 0;
	float minRest = 0.0f;
	float maxRest = 0.0f;
	// The numbers expected are the 1 to 2 shots and 0.5 to 0.75 rest in force when the behavior
	// began, not those of set 3 applied before.
	npc->GetShotRegulator().GetBurstShotCountRange(&minShots, &maxShots);
	npc->GetShotRegulator().GetRestInterval(&minRest, &maxRest);
	EXPECT_EQ(minShots, 1);
	EXPECT_EQ(maxShots, 2);
	EXPECT_FLOAT_EQ(minRest, 0.5f);
	EXPECT_FLOAT_EQ(maxRest, 0.75f);
}

TEST_F(StandoffTest, CoverPastAFrontIsRefusedAtAPlainNodeOrASidestep)
{
	// Away from the office the level brings, on open ground of the test's own.
	const auto P = [](float x, float y, float z) { return Vector(x + 2500.0f, y, z); };
	TestHost().EngineTrace().AddWorldBox(P(-1000, -1000, -16), P(1000, 1000, 0), 1);
	// A line at x = 100 facing +x: only x <= 100 is behind it. The threat looks from +y; two walls hide
	// everything east of x = 120 and west of x = 80 from it, so the NPC's own spot at x = 100 is seen.
	CAI_BaseNPC* npc = Soldier("grunt", P(100, 0, 0));
	CAI_StandoffBehavior* standoff = FindStandoffBehavior(npc);
	Spawn("ai_battle_line", "line", P(100, 0, 0), {{"Actor", "grunt"}, {"Active", "1"}});
	// The walls leave a gap from x = 80 to 120. The threat's line to the east node at x = 200
	// crosses y = 220 near x = 163, and the line to the west node at x = -60 crosses it near x =
	// -1. Both hit a wall, while the line straight down x = 100 passes through.
	TestHost().EngineTrace().AddWorldBox(P(120, 200, 0), P(600, 220, 300), 1);
	TestHost().EngineTrace().AddWorldBox(P(-400, 200, 0), P(80, 220, 300), 1);
	const Vector threat = P(100, 600, 0), threatEyes = P(100, 600, 64);
	// Nodes: the NPC's own, one past the front 100 units east, one behind it 160 units west.
	CAI_Network network;
	// Node ids follow the order of adding: 0 is the NPC's own, 1 the east one, 2 the west one. The
	// searches below return these ids.
	for (const Vector& at : {P(100, 0, 0), P(200, 0, 0), P(-60, 0, 0)})
		network.AddNode(at, 0.0f);
	for (int other : {1, 2})
		network.CreateLink(0, other)->m_iAcceptedMoveTypes[HULL_HUMAN] = bits_CAP_MOVE_GROUND_BIT;
	npc->GetNavigator()->Init(&network);
	npc->GetPathfinder()->Init(&network);
	CAI_TacticalServices* tactics = npc->GetTacticalServices();
	// Remembered so that it can be put back at the end: the test network is a local and dies with
	// this function, while the NPC lives on.
	CAI_Network* levelNetwork = tactics->GetNetwork();
	tactics->AttachNetwork(&network);
	RunTicks(1);

	// Not standing off, the nearest cover is taken: the node and the first sidestep, both east.
	EXPECT_EQ(tactics->FindCoverNode(threat, threatEyes, 0.0f, 784.0f), 1);
	Vector cover;
	ASSERT_TRUE(tactics->FindLateralCover(threatEyes, 0.0f, &cover));
	EXPECT_GT(cover.x, P(120, 0, 0).x);
	RunTicks(static_cast<int>(1.1f / g_engineGlobals->interval_per_tick)); // the node's lock runs out

	auto* host = dynamic_cast<CAI_BehaviorHost<CAI_BaseNPC>*>(npc);
	ASSERT_NE(host, nullptr);
	// The fronts bear on cover searches only while the standoff is the running behavior. After
	// this the nearer node, 100 units east, is refused and the one 160 units west is taken.
	host->ChangeBehaviorTo(standoff);
	ASSERT_EQ(npc->GetRunningBehavior(), standoff);
	EXPECT_EQ(tactics->FindCoverNode(threat, threatEyes, 0.0f, 784.0f), 2) << "the node behind the line";
	ASSERT_TRUE(tactics->FindLateralCover(threatEyes, 0.0f, &cover));
	EXPECT_LT(cover.x, P(80, 0, 0).x) << "the sidestep behind the line";

	// While the fronts are ignored, any cover will do.
	standoff->m_fIgnoreFronts = true;
	ASSERT_TRUE(tactics->FindLateralCover(threatEyes, 0.0f, &cover));
	EXPECT_GT(cover.x, P(120, 0, 0).x);
	standoff->m_fIgnoreFronts = false;
	// Navigator, pathfinder and tactical services each hold their own network, so all three are
	// returned to the level's before the local one is destroyed.
	npc->GetNavigator()->Init(levelNetwork);
	npc->GetPathfinder()->Init(levelNetwork);
	tactics->AttachNetwork(levelNetwork);
}
