// What an NPC remembers of its enemies: reacquisition, free knowledge, the
// danger record's answers, forgetting, and the records a save brings back.
#include <gtest/gtest.h>

#include <cfloat>

#include "platform/engine/globalvars.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entity_test_util.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/createentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"

namespace
{
// Gives each test a running level and an empty memory of its own, separate from the one inside any
// NPC the test spawns.
class EnemyMemoryTest : public EntityLevelTest
{
protected:
	float Now() const { return g_engineGlobals->curtime; }
	// Runs whole ticks, so it can end slightly past the time asked for; tests leave a margin
	// around the limits they check.
	void Wait(float seconds)
	{
		const float until = Now() + seconds;
		while (Now() < until)
			RunTicks(1);
	}
	CBaseEntity* Target(const Vector& origin = Vector(0, 0, 0))
	{
		CBaseEntity* entity = CreateEntityByName("info_target");
		entity->SetAbsOrigin(origin);
		return entity;
	}
	CAI_Enemies memory;
};
} // namespace

TEST_F(EnemyMemoryTest, ReportsUpdateTheLastKnownPlaceAndReacquireOnlyWhenFarOrLongUnseen)
{
	CBaseEntity* enemy = Target();
	// A sighting at the origin that the rows below build on, hence the assertion.
	ASSERT_TRUE(memory.UpdateRecord(nullptr, enemy, Vector(0, 0, 0), 0.0f, true));
	const float created = Now();
	struct Case
	{
		const char* what;
		float wait;
		Vector position;
		bool firstHand;
		bool reacquired;
		Vector known;
	};
	// Each row starts from the previous one's record.
	const Case cases[] = {
		{"first-hand, 100 units", 0.5f, Vector(100, 0, 0), true, false, Vector(100, 0, 0)},
		{"a step of 10 units keeps the place", 0.5f, Vector(110, 0, 0), true, false, Vector(100, 0, 0)},
		{"first-hand, 300 units away", 0.5f, Vector(400, 0, 0), true, true, Vector(400, 0, 0)},
		{"second-hand after 5 s unseen, 100 units", 5.0f, Vector(500, 0, 0), false, true, Vector(500, 0, 0)},
		{"second-hand, 40 units", 5.0f, Vector(540, 0, 0), false, false, Vector(540, 0, 0)},
	};
	// The rows sit around the limits of 12, 48 and 240 units and 4 seconds. The 10-unit step is
	// under 12, so the place stays. The jump from 100 to 400 is over 240. The first report is 100
	// units off after 5 seconds unseen, which passes both 48 and 4. The last is 40 units off:
	// enough to move the place, too little to reacquire, however long unseen.
	for (const Case& c : cases)
	{
		Wait(c.wait);
		const float before = memory.TimeLastReacquired(enemy);
		EXPECT_FALSE(memory.UpdateRecord(nullptr, enemy, c.position, 0.0f, c.firstHand)) << c.what;
		// The wait has moved the clock on, so a time equal to Now() can only have been set by this
		// call.
		EXPECT_EQ(memory.TimeLastReacquired(enemy) == Now(), c.reacquired) << c.what;
		if (!c.reacquired)
		{
			EXPECT_EQ(memory.TimeLastReacquired(enemy), before) << c.what;
		}
		EXPECT_EQ(memory.LastKnownPosition(enemy), c.known) << c.what;
	}
	EXPECT_EQ(memory.FirstTimeSeen(enemy), created);
	EXPECT_EQ(memory.NumEnemies(), 1);
	// Five updates later the serial still counts the single record made at the start.
	EXPECT_EQ(memory.GetSerialNumber(), 1);
}

TEST_F(EnemyMemoryTest, SecondHandRecordsStartWithoutFreeKnowledgeOrAFirstSighting)
{
	CBaseEntity* seen = Target();
	CBaseEntity* told = Target();
	// The two records differ in both delay and source: 0.3 seconds and seen, none and reported.
	memory.UpdateRecord(nullptr, seen, Vector(0, 0, 0), 0.3f, true);
	memory.UpdateRecord(nullptr, told, Vector(0, 0, 0), 0.0f, false);
	EXPECT_TRUE(memory.HasFreeKnowledgeOf(seen));
	EXPECT_FALSE(memory.HasFreeKnowledgeOf(told));
	EXPECT_EQ(memory.TimeAtFirstHand(seen), Now());
	EXPECT_EQ(memory.TimeAtFirstHand(told), -FLT_MAX);
	EXPECT_NEAR(memory.Find(seen)->timeValidEnemy, Now() + 0.3f, 1e-4);
	// Without a delay the field keeps the constructor's zero.
	EXPECT_EQ(memory.Find(told)->timeValidEnemy, 0.0f);

	// Free knowledge follows the enemy without sight, but not a notarget one.
	seen->SetAbsOrigin(Vector(50, 60, 0));
	// No new report is made: the place moves because the last sighting is still within 1.75
	// seconds.
	memory.Refresh();
	EXPECT_EQ(memory.LastKnownPosition(seen), Vector(50, 60, 0));
	seen->AddFlag(FL_NOTARGET);
	seen->SetAbsOrigin(Vector(-50, 0, 0));
	memory.Refresh();
	EXPECT_EQ(memory.LastKnownPosition(seen), Vector(50, 60, 0));
	// Longer than the default 1.75 seconds of free knowledge.
	Wait(2.0f);
	EXPECT_FALSE(memory.HasFreeKnowledgeOf(seen));
}

TEST_F(EnemyMemoryTest, QuestionsAboutStrangersWarnOrAnswerFromTheDangerRecord)
{
	CBaseEntity* stranger = Target();
	// The warning is issued at developer level 2 and would not appear in the log below it.
	DeveloperLevel developer(2);
	{
		qv::LogCapture log;
		EXPECT_EQ(memory.LastTimeSeen(stranger), -FLT_MAX);
		EXPECT_TRUE(memory.HasFreeKnowledgeOf(stranger));
		// No position has been asked for successfully yet, so the slot still holds its starting
		// value.
		EXPECT_EQ(memory.LastKnownPosition(stranger), Vector(FLT_MAX, FLT_MAX, FLT_MAX));
		EXPECT_EQ(log.Text(), "Asking LastTimeSeen for enemy that's not in my memory!!\n"
							  "Asking HasFreeKnowledgeOf for enemy that's not in my memory!!\n"
							  "Asking LastKnownPosition for enemy that's not in my memory!!\n");
	}
	{
		qv::LogCapture log;
		EXPECT_EQ(memory.LastTimeSeen(nullptr), 0.0f) << "no entity, no answer";
		EXPECT_FALSE(memory.HasFreeKnowledgeOf(nullptr));
		// There is no danger record yet, so the fallback finds nothing either.
		EXPECT_EQ(memory.LastTimeSeen(AI_UnknownEnemy()), -FLT_MAX);
		EXPECT_EQ(memory.FirstTimeSeen(AI_UnknownEnemy()), -FLT_MAX);
		EXPECT_EQ(log.Text(), "") << "the unknown-enemy value asks silently";
	}

	// Moves the clock, so that the times checked below can come only from the record made next.
	Wait(0.5f);
	// A null entity creates the danger record, placed at 5, 5, 5 to be recognised in the answers.
	memory.UpdateRecord(nullptr, nullptr, Vector(5, 5, 5), 0.0f, true);
	ASSERT_NE(memory.FindDangerRecord(), nullptr);
	EXPECT_TRUE(memory.FindDangerRecord()->bDangerMemory);
	qv::LogCapture log;
	// The stranger still has no record of its own; the answer is the danger record's.
	EXPECT_EQ(memory.LastTimeSeen(stranger), Now());
	EXPECT_EQ(memory.LastTimeSeen(AI_UnknownEnemy()), Now());
	EXPECT_EQ(memory.LastKnownPosition(stranger), Vector(5, 5, 5));
	EXPECT_EQ(log.Text(), "");
	CAI_Enemies::Iterator it;
	EXPECT_EQ(memory.GetFirst(&it), nullptr) << "the danger record is no enemy to walk";
	EXPECT_FALSE(memory.IsEluded(stranger));
}

TEST_F(EnemyMemoryTest, RefreshForgetsTheOldTheGoneAndDeadNPCsEvenUnforgettable)
{
	CBaseEntity* old = Target();
	CBaseEntity* kept = Target();
	CBaseEntity* gone = Target();
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
	npc->KeyValue("model", "models/npc_sample.mdl");
	{
		// Takes in what the spawn logs, which this test does not check.
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
	}
	// Shortened so that the 1.2-second wait outlasts it.
	memory.SetEnemyDiscardTime(1.0f);
	for (CBaseEntity* entity : {old, kept, gone, static_cast<CBaseEntity*>(npc)})
		memory.UpdateRecord(nullptr, entity, Vector(0, 0, 0), 0.0f, true);
	memory.UpdateRecord(nullptr, nullptr, Vector(0, 0, 0), 0.0f, true);
	memory.SetUnforgettableFlag(kept);
	// The NPC is flagged too, to show that death outweighs the flag.
	memory.SetUnforgettableFlag(npc);
	UTIL_Remove(gone);
	// Ages every record past the discard time and gives the removed entity ticks in which to go.
	Wait(1.2f);
	npc->SetState(NPC_STATE_DEAD);
	memory.Refresh();
	EXPECT_FALSE(memory.Knows(old));
	EXPECT_TRUE(memory.Knows(kept));
	EXPECT_FALSE(memory.Knows(npc));
	EXPECT_NE(memory.FindDangerRecord(), nullptr) << "danger is forgotten by age only";
	// The two are kept and the danger record. The count also covers the removed entity, whose
	// pointer can no longer be asked about.
	EXPECT_EQ(memory.NumEnemies(), 2);
}

TEST_F(EnemyMemoryTest, AnEntityReusingARemovedOnesSlotStartsWithNoHistory)
{
	CBaseEntity* first = Target(Vector(10, 0, 0));
	memory.UpdateRecord(nullptr, first, Vector(10, 0, 0), 0.0f, true);
	// Read while the entity still exists, to recognise its slot later.
	const int entry = EHANDLE(first).GetEntryIndex();
	UTIL_Remove(first);
	RunTicks(1);
	CBaseEntity* second = nullptr;
	// The freed slot need not be the next one handed out, so up to eight targets are made until
	// one lands in it.
	for (int i = 0; i < 8 && (!second || EHANDLE(second).GetEntryIndex() != entry); ++i)
		second = Target();
	ASSERT_EQ(EHANDLE(second).GetEntryIndex(), entry) << "the slot is reused";
	// Refresh has not run, so the old record is still in the map; the newcomer misses it because
	// its handle differs though the slot is the same.
	EXPECT_FALSE(memory.Knows(second));
	EXPECT_TRUE(memory.UpdateRecord(nullptr, second, Vector(0, 0, 0), 0.0f, true)) << "a new record";
}

TEST_F(EnemyMemoryTest, TheTwoHundredFiftySixthEnemyIsRefused)
{
	// Each target is a new entity with its own handle, so each adds a record and the memory ends
	// exactly full.
	for (int i = 0; i < CAI_Enemies::kMaxRecords; ++i)
		ASSERT_TRUE(memory.UpdateRecord(nullptr, Target(), Vector(0, 0, 0), 0.0f, true));
	// The refusal is a developer warning, which needs level 1 to be logged.
	DeveloperLevel developer(1);
	qv::LogCapture log;
	CBaseEntity* extra = Target();
	EXPECT_FALSE(memory.UpdateRecord(nullptr, extra, Vector(0, 0, 0), 0.0f, true));
	EXPECT_FALSE(memory.Knows(extra));
	EXPECT_NE(log.Text().find("one more is not remembered"), std::string::npos);
	EXPECT_EQ(memory.NumEnemies(), CAI_Enemies::kMaxRecords);
}

TEST_F(EnemyMemoryTest, TheNPCReportsFirstHandWithItsReactionDelayAndSecondHandWithout)
{
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
	npc->KeyValue("model", "models/npc_sample.mdl");
	{
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
	}
	RunTicks(3);
	CBaseEntity* seen = Target();
	CBaseEntity* told = Target();
	CBaseEntity* informer = Target();
	// The 0.3 seconds checked next is the delay of the idle state, so the state is made sure of
	// first.
	ASSERT_EQ(npc->GetState(), NPC_STATE_IDLE);
	EXPECT_TRUE(npc->UpdateEnemyMemory(seen, Vector(1, 0, 0)));
	EXPECT_NEAR(npc->GetEnemies()->Find(seen)->timeValidEnemy, Now() + 0.3f, 1e-4) << "idle reaction delay";
	// Naming another entity as informer makes the report second-hand.
	EXPECT_TRUE(npc->UpdateEnemyMemory(told, Vector(2, 0, 0), informer));
	EXPECT_EQ(npc->GetEnemies()->TimeAtFirstHand(told), -FLT_MAX);
	EXPECT_EQ(npc->GetNextDecisionTime(), 0.0f) << "told of someone new while idle, it decides at once";
	// False because the record already exists, not because the report was refused.
	EXPECT_FALSE(npc->UpdateEnemyMemory(seen, Vector(1, 0, 0), npc)) << "informing itself is first-hand";
	npc->SetEnemy(seen);
	EXPECT_EQ(npc->GetEnemyLKP(), Vector(1, 0, 0));
	// No tick has run since the sighting, so the times are equal.
	EXPECT_EQ(npc->GetEnemyLastTimeSeen(), Now());
}

TEST_F(EnemyMemoryTest, TheSavedGameBringsBackTheMemoriesOfEnemiesThatStillExist)
{
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
	// Pointers do not survive the reload; the two entities are found again by these names.
	npc->KeyValue("targetname", "alice");
	npc->KeyValue("model", "models/npc_sample.mdl");
	{
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
	}
	CBaseEntity* foe = Target(Vector(30, 40, 0));
	foe->KeyValue("targetname", "foe");
	CBaseEntity* gone = Target();
	RunTicks(2);
	// Three memories go into the save: one whose enemy is about to be removed, one whose enemy
	// stays, and the danger record.
	npc->UpdateEnemyMemory(gone, Vector(9, 9, 9));
	npc->UpdateEnemyMemory(foe, Vector(30, 40, 0));
	npc->UpdateEnemyMemory(nullptr, Vector(1, 1, 1));
	npc->GetEnemies()->SetUnforgettableFlag(foe);
	const float seen = npc->GetEnemies()->LastTimeSeen(foe);
	// Removed before saving, so its record is written with a handle that leads to nothing.
	UTIL_Remove(gone);
	RunTicks(1);

	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	// The cast gives null for a missing entity and for one of another type; the assertion below
	// catches both.
	auto* restored = dynamic_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "alice"));
	CBaseEntity* restoredFoe = gEntList.FindEntityByName(nullptr, "foe");
	ASSERT_NE(restored, nullptr);
	ASSERT_NE(restoredFoe, nullptr);
	CAI_Enemies* enemies = restored->GetEnemies();
	EXPECT_EQ(enemies->NumEnemies(), 1) << "the removed enemy and the danger record stay behind";
	ASSERT_TRUE(enemies->Knows(restoredFoe));
	EXPECT_EQ(enemies->LastKnownPosition(restoredFoe), Vector(30, 40, 0));
	EXPECT_EQ(enemies->LastTimeSeen(restoredFoe), seen);
	EXPECT_TRUE(enemies->Find(restoredFoe)->bUnforgettable);
	EXPECT_EQ(enemies->FindDangerRecord(), nullptr);
	// A static that outlives the fixture, so it is cleared for the tests that follow.
	CAI_BaseNPC::m_nDebugBits = 0;
}
