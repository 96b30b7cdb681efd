// How an NPC chooses its enemy among those it remembers, and how long it holds one.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entity_test_util.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/engine_interfaces.h"
#include "server/entity/variant.h"
#include "server/entry/util.h"

namespace
{
// The chooser stands at the origin; a wall hides everything beyond x = -100.
class EnemyChoiceTest : public EntityLevelTest
{
protected:
	// Spawns the chooser on a bare floor and then silences it, so that an enemy changes only when
	// a test asks for it.
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		// The wall is 20 units thick, reaches 256 units to either side of the x axis and is 128
		// high. A candidate at (-150, 0, 0) or (-300, 0, 0) is therefore behind it, while positive
		// x stays open.
		TestHost().EngineTrace().AddWorldBox(Vector(-120, -256, 0), Vector(-100, 256, 128), 1);
		chooser = SpawnGenericNPC("chooser", Vector(0, 0, 0));
		// The chooser gets two ticks to settle before its thinking is switched off below; from
		// then on later ticks do not make it choose an enemy by itself.
		RunTicks(2);
		// The tests choose for it.
		chooser->SetNextThink(-1.0f);
		// Without a schedule there is no interrupt set that could keep ChooseEnemy from acting on
		// a change.
		chooser->ClearSchedule();
	}
	// A remembered, first-hand seen NPC the chooser feels the disposition toward.
	CAI_BaseNPC* Remembered(const char* name, const Vector& origin, const char* disposition = "D_HT",
							int priority = 0)
	{
		CAI_BaseNPC* npc = SpawnGenericNPC(name, origin);
		// The relationship is written as text, such as "first4 D_HT 5", and names its subject, so
		// each NPC needs a name of its own for its priority to be its own.
		chooser->AddRelationship((std::string(name) + " " + disposition + " " + std::to_string(priority)).c_str(),
								 nullptr);
		// The last argument marks the record as seen first-hand; the rumour test passes false here
		// to get a record without that.
		chooser->GetEnemies()->UpdateRecord(nullptr, npc, origin, 0.0f, true);
		return npc;
	}
	// Moves the clock alone: no tick runs, so nothing thinks, moves or is sensed in the time that
	// passes.
	void Later(float seconds) { g_engineGlobals->curtime += seconds; }
	CAI_BaseNPC* chooser = nullptr;
};
} // namespace

TEST_F(EnemyChoiceTest, BestEnemyPrefersReachableThenPriorityThenNearAndSeen)
{
	// Two candidates, met in this order; "far"/"near" are 300 and 150 units, "hidden" beyond the wall.
	struct Candidate
	{
		Vector origin;
		int priority;
		bool unreachable;
	};
	// The 40 units aside put nearSeen about 155 units away and off the straight line to farSeen,
	// so neither stands directly before the other.
	const Vector farSeen(300, 0, 0), nearSeen(150, 40, 0), nearHidden(-150, 0, 0), farHidden(-300, 0, 0);
	struct Case
	{
		const char* what;
		// The order matters: the first is recorded before the second, and several pairs appear
		// both ways round to show that the result does not hang on who was met first.
		Candidate first, second;
		int winner; // 1 or 2
	} cases[] = {
		{"equal priority: a seen one displaces a nearer hidden one", {nearHidden, 0, false}, {farSeen, 0, false}, 2},
		{"equal priority: a nearer hidden one leaves a seen one", {farSeen, 0, false}, {nearHidden, 0, false}, 1},
		{"equal priority, both seen: the nearer", {farSeen, 0, false}, {nearSeen, 0, false}, 2},
		{"equal priority, both hidden: the nearer", {farHidden, 0, false}, {nearHidden, 0, false}, 2},
		{"higher priority wins far and hidden", {nearSeen, 0, false}, {farHidden, 5, false}, 2},
		{"lower priority never wins", {farHidden, 5, false}, {nearSeen, 0, false}, 1},
		{"reachable displaces an unreachable best of any priority", {nearSeen, 9, true}, {farHidden, 0, false}, 2},
		{"unreachable never displaces a reachable best", {farHidden, 0, false}, {nearSeen, 9, true}, 1},
		{"both unreachable: priority", {nearSeen, 0, true}, {farHidden, 3, true}, 2},
		{"beyond 46,340 units the nearer still wins", {Vector(60000, 0, 0), 0, false}, {Vector(50000, 0, 0), 0, false},
		 2},
	};
	int serial = 0;
	for (const Case& c : cases)
	{
		// Each case starts with an empty memory, so the pair it adds are the only candidates.
		chooser->GetEnemies()->RemoveAll();
		// The serial number keeps names apart between cases, so a priority given to "first4" does
		// not touch "first5".
		const std::string tag = std::to_string(serial++);
		CAI_BaseNPC* first = Remembered(("first" + tag).c_str(), c.first.origin, "D_HT", c.first.priority);
		CAI_BaseNPC* second = Remembered(("second" + tag).c_str(), c.second.origin, "D_HT", c.second.priority);
		if (c.first.unreachable)
			chooser->RememberUnreachable(first);
		if (c.second.unreachable)
			chooser->RememberUnreachable(second);
		EXPECT_EQ(chooser->BestEnemy(), c.winner == 1 ? first : second) << c.what;
		UTIL_Remove(first);
		UTIL_Remove(second);
		// A tick lets the removal of both NPCs finish before the next pair is spawned.
		RunTicks(1);
	}

	chooser->GetEnemies()->RemoveAll();
	// This one is both hidden and unreachable, the weakest candidate the table knows, yet with no
	// rival it must still win.
	CAI_BaseNPC* alone = Remembered("alone", farHidden);
	chooser->RememberUnreachable(alone);
	EXPECT_EQ(chooser->BestEnemy(), alone) << "an unreachable enemy alone is still chosen";
}

// The candidates stand at growing distances, 100 to 160 units. Each is barred for a different
// reason, so the first expectation holds only if every one of the reasons is honoured.
TEST_F(EnemyChoiceTest, BestEnemyPassesOverWhatItMayNotFight)
{
	CAI_BaseNPC* dead = Remembered("dead", Vector(100, 0, 0));
	dead->m_lifeState = LIFESTATE_DEAD;
	CAI_BaseNPC* hidden = Remembered("notarget", Vector(110, 0, 0));
	hidden->AddFlag(FL_NOTARGET);
	Remembered("liked", Vector(120, 0, 0), "D_LI");
	CAI_BaseNPC* sleeper = Remembered("sleeper", Vector(130, 0, 0));
	sleeper->SetSleepState(AISS_WAITING_FOR_INPUT);
	CAI_BaseNPC* eluded = Remembered("eluded", Vector(140, 0, 0));
	chooser->GetEnemies()->SetEluded(eluded);
	CAI_BaseNPC* slow = Remembered("slow", Vector(150, 0, 0));
	// The record becomes valid one second from now; until then it stands for an enemy the chooser
	// has not yet reacted to.
	chooser->GetEnemies()->SetValidTime(slow, g_engineGlobals->curtime + 1.0f);
	CAI_BaseNPC* rumour = SpawnGenericNPC("rumour", Vector(160, 0, 0));
	chooser->AddRelationship("rumour D_FR 0", nullptr);
	// The record is made from report only, which is not enough for a feared NPC that was never
	// seen.
	chooser->GetEnemies()->UpdateRecord(nullptr, rumour, rumour->GetAbsOrigin(), 0.0f, false);
	EXPECT_EQ(chooser->BestEnemy(), nullptr);

	chooser->GetEnemies()->SetUnforgettableFlag(rumour);
	// The rumour is the farthest of all at 160 units, so its being chosen also shows that the six
	// nearer ones are still passed over.
	EXPECT_EQ(chooser->BestEnemy(), rumour) << "a feared enemy never seen counts once unforgettable";
	// 1.1 s carries the clock past the 1 s set for "slow", the only candidate whose bar ends with
	// time.
	Later(1.1f);
	EXPECT_EQ(chooser->BestEnemy(), slow) << "valid once its reaction time has passed; nearer than the rumour";
}

TEST_F(EnemyChoiceTest, ADeadEnemyIsKeptForAMomentThenGivenUp)
{
	CAI_BaseNPC* enemy = Remembered("victim", Vector(200, 0, 0));
	ASSERT_TRUE(chooser->ChooseEnemy());
	ASSERT_EQ(chooser->GetEnemy(), enemy);
	enemy->m_lifeState = LIFESTATE_DEAD;
	EXPECT_TRUE(chooser->ChooseEnemy()) << "the first check that finds it dead starts the wait";
	// The wait has no single fixed length here: at 0.74 s the enemy must still be held, and at
	// 0.74 + 1.27 = 2.01 s it must be gone. Between those two the test claims nothing.
	Later(0.74f);
	EXPECT_TRUE(chooser->ChooseEnemy());
	EXPECT_EQ(chooser->GetEnemy(), enemy);
	Later(1.27f);
	EXPECT_FALSE(chooser->ChooseEnemy()) << "at most 2 s after it was found dead";
	EXPECT_EQ(chooser->GetEnemy(), nullptr);
	EXPECT_TRUE(chooser->HasCondition(COND_ENEMY_DEAD));
}

TEST_F(EnemyChoiceTest, ANewRecordOrALongUnseenEnemyCallsForOneNewJudgement)
{
	CAI_BaseNPC* enemy = Remembered("held", Vector(200, 0, 0));
	ASSERT_TRUE(chooser->ChooseEnemy());
	EXPECT_FALSE(chooser->ShouldChooseNewEnemy()) << "seen first-hand just now, valid: held";

	// A neutral NPC is no enemy, but its record alone is enough to call for a new judgement.
	Remembered("newcomer", Vector(300, 0, 0), "D_NU");
	EXPECT_TRUE(chooser->ShouldChooseNewEnemy()) << "a new record";
	// The first call has used up the news of the record, so asking has a side effect and two calls
	// in a row may differ.
	EXPECT_FALSE(chooser->ShouldChooseNewEnemy()) << "only once";

	// Unseen for more than 10 s: reconsidered whenever the 1.5 s check comes round.
	Later(10.5f);
	EXPECT_TRUE(chooser->ShouldChooseNewEnemy());
	// 1.0 s after the last check is inside the 1.5 s; the 0.6 s added next makes 1.6 s, and the
	// check comes round again.
	Later(1.0f);
	EXPECT_FALSE(chooser->ShouldChooseNewEnemy());
	Later(0.6f);
	EXPECT_TRUE(chooser->ShouldChooseNewEnemy());
	// ShouldChooseNewEnemy only answers; changing the enemy is left to ChooseEnemy.
	EXPECT_EQ(chooser->GetEnemy(), enemy);
}

TEST_F(EnemyChoiceTest, AScheduleDeafToNewAndLostEnemiesKeepsTheEnemy)
{
	CAI_BaseNPC* first = Remembered("first", Vector(200, 0, 0));
	ASSERT_TRUE(chooser->ChooseEnemy());
	chooser->SetSchedule(SCHED_WAIT_FOR_SCRIPT);
	chooser->IsScheduleValid(); // the schedule loop's judgement fills the interrupt set from the new schedule
	// Nearer (100 against 200 units) and of higher priority (10 against 0), this one would win any
	// free choice, so only the schedule can keep the first enemy.
	CAI_BaseNPC* hated = Remembered("hated", Vector(100, 0, 0), "D_HT", 10);
	// Set by hand, since the silenced chooser does not look around for itself.
	chooser->SetCondition(COND_SEE_HATE);
	EXPECT_TRUE(chooser->ChooseEnemy());
	EXPECT_EQ(chooser->GetEnemy(), first);
	// The skipped choice is remembered, and the flag falls again once a choice is really made.
	EXPECT_TRUE(chooser->SkippedChooseEnemy());

	chooser->ClearSchedule();
	EXPECT_TRUE(chooser->ChooseEnemy());
	EXPECT_EQ(chooser->GetEnemy(), hated) << "with no schedule every change is heard";
	EXPECT_FALSE(chooser->SkippedChooseEnemy());
	EXPECT_TRUE(chooser->HasCondition(COND_NEW_ENEMY));
}

TEST_F(EnemyChoiceTest, LosingTheEnemyIsReportedOnce)
{
	CAI_BaseNPC* enemy = Remembered("runner", Vector(200, 0, 0));
	ASSERT_TRUE(chooser->ChooseEnemy());
	UTIL_Remove(enemy);
	// The removal has to be complete before the chooser is asked, so that its enemy is truly gone.
	RunTicks(1);
	EXPECT_FALSE(chooser->ChooseEnemy());
	EXPECT_TRUE(chooser->HasCondition(COND_LOST_ENEMY)) << "gone counts as eluded";
	// Cleared so that the condition could only be there again if the second call had set it anew.
	chooser->ClearCondition(COND_LOST_ENEMY);
	EXPECT_FALSE(chooser->ChooseEnemy());
	EXPECT_FALSE(chooser->HasCondition(COND_LOST_ENEMY)) << "noticed once";
}

TEST_F(EnemyChoiceTest, AnUnreachableEntryLastsThreeSecondsWithin120Units)
{
	struct Case
	{
		const char* what;
		float later;
		// How far the target moves after it was remembered, so the entry still holds the old
		// place.
		Vector moved;
		bool unreachable;
	} cases[] = {
		{"just now", 0.0f, Vector(0, 0, 0), true},
		{"still there at 3 s", 3.0f, Vector(0, 0, 0), true},
		{"3 s over", 3.05f, Vector(0, 0, 0), false},
		{"moved 120 units", 1.0f, Vector(120, 0, 0), true},
		{"moved 121 units", 1.0f, Vector(0, 121, 0), false},
	};
	CAI_BaseNPC* target = SpawnGenericNPC("target", Vector(200, 0, 0));
	for (const Case& c : cases)
	{
		target->SetAbsOrigin(Vector(200, 0, 0));
		const float start = g_engineGlobals->curtime;
		chooser->RememberUnreachable(target);
		target->SetAbsOrigin(Vector(200, 0, 0) + c.moved);
		Later(c.later);
		EXPECT_EQ(chooser->IsUnreachable(target), c.unreachable) << c.what;
		if (!c.unreachable)
		{
			// Back at the remembered place the distance is 0 again. An entry that was merely
			// ignored while the target was away would match now; one that was dropped does not.
			target->SetAbsOrigin(Vector(200, 0, 0));
			EXPECT_FALSE(chooser->IsUnreachable(target)) << c.what << ": the entry is gone";
		}
		// Set from the start and not added to, so every case ends 4 s after it began whatever its
		// own delay. That is past the 3 s life of an entry, and the query that follows drops what
		// is left before the next case.
		g_engineGlobals->curtime = start + 4.0f;
		chooser->IsUnreachable(target);
	}
}

TEST_F(EnemyChoiceTest, ForgetEntityDropsTheEnemyAndItsRecord)
{
	CAI_BaseNPC* enemy = Remembered("forgotten", Vector(200, 0, 0));
	ASSERT_TRUE(chooser->ChooseEnemy());
	variant_t value;
	value.SetString(MAKE_STRING("forgotten"));
	chooser->AcceptInput("ForgetEntity", chooser, chooser, value, 0);
	EXPECT_EQ(chooser->GetEnemy(), nullptr);
	EXPECT_EQ(chooser->m_IdealNPCState, NPC_STATE_ALERT);
	EXPECT_FALSE(chooser->GetEnemies()->Knows(enemy));

	qv::LogCapture log;
	DeveloperLevel developer(1);
	// The pattern would fit "forgotten" if wildcards were read; it must be answered with a message
	// instead.
	value.SetString(MAKE_STRING("forgot*"));
	chooser->AcceptInput("ForgetEntity", chooser, chooser, value, 0);
	EXPECT_TRUE(log.Contains("InputForgetEntity does not support wildcards\n"));
}

// The shot statistics belong to one enemy: any new one, or none, starts them again.
TEST_F(EnemyChoiceTest, SettingAnEnemyStartsTheShotStatisticsAgain)
{
	CAI_BaseNPC* first = Remembered("first", Vector(200, 0, 0));
	chooser->SetEnemy(first, true);
	// The first round sets the enemy already held, the second sets none; both must clear the
	// counts. The casts give the list one common pointer type.
	for (CBaseEntity* next : {static_cast<CBaseEntity*>(first), static_cast<CBaseEntity*>(nullptr)})
	{
		chooser->m_nTotalShots = 5;
		chooser->m_nTotalHits = 2;
		chooser->SetEnemy(next, true);
		EXPECT_EQ(chooser->m_nTotalShots, 0);
		EXPECT_EQ(chooser->m_nTotalHits, 0);
		// With no shots there is no percentage, and -1 keeps that apart from 0, which would mean
		// that every shot missed.
		EXPECT_EQ(chooser->GetShotHitPercent(), -1.0f);
	}
}
