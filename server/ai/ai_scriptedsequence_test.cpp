// Scripted sequences under the host, in-process: sample NPCs taken by
// "scripted_sequence" entities built from map keys, with the outputs heard by
// the logic probe.
#include "server/ai/ai_scriptedsequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/world/logic_test_util.h"

namespace
{
using Lines = std::vector<std::string>;

class ScriptedSequenceTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		// The floor's top lies at height 0, the height at which the tests spawn their NPCs.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}

	CAI_BaseNPC* Npc(const char* name, const Vector& origin) { return SpawnGenericNPC(name, origin); }

	CAI_ScriptedSequence* Sequence(const char* name, const KeyList& keys)
	{
		// The cast is unchecked and relies on the factory registering this class name for
		// CAI_ScriptedSequence.
		return static_cast<CAI_ScriptedSequence*>(Make("scripted_sequence", name, keys));
	}

	// The probe's lines heard so far that contain text.
	int HeardCount(const std::string& text)
	{
		// Matches any part of a line. The lines read "sequence:parameter", so "wave:" counts both
		// members of a group while "bob" counts one.
		return static_cast<int>(std::count_if(Heard().begin(), Heard().end(), [&](const std::string& line) {
			return line.find(text) != std::string::npos;
		}));
	}

	// Runs single ticks until the probe has heard text (at most seconds); the tick count it took, -1 if never.
	int TicksUntilHeard(const std::string& text, float seconds)
	{
		// Truncates to whole ticks: with ticks of 0.015 s, 0.2 s would allow 13.
		const int limit = static_cast<int>(seconds / g_engineGlobals->interval_per_tick);
		for (int tick = 0; tick < limit; ++tick)
		{
			// Looks before running a tick, so a line heard earlier gives 0 at once.
			if (HeardCount(text) > 0)
				return tick;
			RunTicks(1);
		}
		return -1;
	}
};

float Now() { return g_engineGlobals->curtime; }
} // namespace

TEST_F(ScriptedSequenceTest, AGroupStartsTogetherWhenItsLastNPCReachesItsMark)
{
	CAI_BaseNPC* alice = Npc("alice", Vector(0, 0, 0));
	CAI_BaseNPC* bob = Npc("bob", Vector(0, 200, 0));
	RunTicks(3);
	// Alice stays where she is; bob runs 150 units to his mark.
	CAI_ScriptedSequence* first = Sequence(
		"wave", {{"m_iszEntity", "alice"}, {"m_iszPlay", "wave"}, {"m_fMoveTo", "0"}, {"OnBeginSequence", "probe,Hear,alice"}});
	CAI_ScriptedSequence* second = Sequence(
		"wave", {{"m_iszEntity", "bob"}, {"m_iszPlay", "wave"}, {"m_fMoveTo", "2"}, {"OnBeginSequence", "probe,Hear,bob"}});
	// No radius key is given, so m_flRadius stays 0. The test relies on 0 not limiting the search,
	// as bob stands 150 units from this mark.
	second->SetAbsOrigin(Vector(150, 200, 0));
	Fire(first, "BeginSequence");
	Fire(second, "BeginSequence");

	RunFor(0.5f);
	// Both NPCs must already be held, or the silence checked below would only show that no
	// sequence had found its NPC.
	EXPECT_EQ(alice->GetScriptedSequence(), first);
	EXPECT_EQ(bob->GetScriptedSequence(), second);
	EXPECT_EQ(HeardCount("alice"), 0) << "alice is in place but waits for bob";
	ASSERT_GE(TicksUntilHeard("wave:", 6.0f), 0) << "someone began";
	EXPECT_EQ(HeardCount("bob"), 1) << "the last to reach his mark begins at once";
	// Alice begins at her own next look at the group, her animation caught up with his.
	ASSERT_GE(TicksUntilHeard("alice", 0.2f), 0) << "within one think";
	EXPECT_EQ(HeardCount("alice"), 1);
	EXPECT_EQ(alice->GetSequence(), bob->GetSequence());
	const float duration = bob->SequenceDuration(bob->GetSequence());
	// The catch-up limit is in seconds and the cycle is a fraction of the animation, hence the
	// division. For a one-second wave the tolerance is 0.16.
	EXPECT_NEAR(alice->GetCycle(), bob->GetCycle(), 0.15f / duration + 0.01f)
		<< "the wave in step within the catch-up of 0.15 s";
	EXPECT_LT((bob->GetAbsOrigin() - second->GetAbsOrigin()).Length2D(), 24.0f) << "bob began at his mark";
	EXPECT_EQ(first->m_iDelay, 0);
	EXPECT_EQ(second->m_iDelay, 0);
}

// Calls SynchronizeSequence directly, without starting a script, so the only things that matter
// are the current animation and m_startTime.
TEST_F(ScriptedSequenceTest, ALateStarterCatchesUpByNoMoreThanAFraction)
{
	CAI_BaseNPC* npc = Npc("carl", Vector(0, 0, 0));
	RunTicks(3);
	CAI_ScriptedSequence* sequence = Sequence("catch", {{"m_iszEntity", "carl"}, {"m_iszPlay", "wave"}});
	npc->SetSequence(npc->LookupSequence("wave")); // one second long
	const struct
	{
		float late;
		float cycle;
	} cases[] = {{0.05f, 0.05f}, {0.15f, 0.15f}, {2.0f, 0.15f}};
	// With a one-second animation the cycle equals the lateness in seconds, and the third row hits
	// the limit: 2.0 becomes 0.15.
	for (const auto& c : cases)
	{
		npc->SetCycle(0.0f);
		sequence->m_startTime = Now() - c.late;
		sequence->SynchronizeSequence(npc);
		EXPECT_NEAR(npc->GetCycle(), c.cycle, 0.001f) << "late " << c.late;
	}
	// Starts from the middle of the animation because a cycle of 0 could not tell "left alone"
	// from "set to 0".
	npc->SetCycle(0.5f);
	sequence->m_startTime = Now() + 1.0f;
	sequence->SynchronizeSequence(npc);
	EXPECT_FLOAT_EQ(npc->GetCycle(), 0.5f) << "not late: nothing changes";
}

// No tick runs between StartScript and the checks, so position, yaw and state must all come from
// that call itself and not from the NPC's tasks.
TEST_F(ScriptedSequenceTest, PlacedInstantlyTheNPCStandsOnTheMarkWithItsYaw)
{
	CAI_BaseNPC* npc = Npc("dora", Vector(0, 0, 0));
	RunTicks(3);
	CAI_ScriptedSequence* sequence =
		Sequence("place", {{"m_iszEntity", "dora"}, {"m_iszPlay", "wave"}, {"m_fMoveTo", "4"}, {"angles", "0 90 0"}});
	sequence->SetAbsOrigin(Vector(64, 32, 0));
	// Setting the target by hand skips the search, which would otherwise need a think.
	sequence->m_hTargetEnt = npc;
	sequence->StartScript();
	EXPECT_EQ(npc->GetAbsOrigin(), Vector(64, 32, 0));
	EXPECT_FLOAT_EQ(npc->GetLocalAngles().y, 90.0f);
	EXPECT_EQ(npc->GetScriptState(), SCRIPT_WAIT);
	EXPECT_TRUE(npc->GetEffects() & EFFECTF_NOINTERP);
	EXPECT_EQ(npc->m_IdealNPCState, NPC_STATE_SCRIPT);
}

// Each row fills the running sequence's queue place, by key or by a second StartScript, and then
// asks whether a third may take it.
TEST_F(ScriptedSequenceTest, TheQueueBehindARunningScript)
{
	struct Case
	{
		const char* what;
		const char* runningNext; // the running script's "m_iszNextScript"
		const char* queuedFlags; // spawn flags of the sequence queued first
		bool thirdQueued;		  // the third takes the queue place
	};
	// The flag strings are decimal: 512 is SF_SCRIPT_HIGH_PRIORITY (0x200), and the 256 used below
	// is SF_SCRIPT_LOOP_IN_POST_IDLE (0x100).
	const Case cases[] = {
		{"plain queue: the third kicks the second", "", "0", true},
		{"the running one names its next script", "second", "0", false},
		{"the queued one has priority", "", "512", false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		CAI_BaseNPC* npc = Npc("ed", Vector(0, 0, 0));
		RunTicks(2);
		// Made before the running sequence, whose activation looks up its next script by name and
		// would drop a name it cannot find.
		CAI_ScriptedSequence* second = Sequence("second", {{"m_iszEntity", "ed"}, {"spawnflags", c.queuedFlags}});
		CAI_ScriptedSequence* running =
			Sequence("running", {{"m_iszEntity", "ed"}, {"m_iszPostIdle", "wave_hold"}, {"m_iszNextScript", c.runningNext},
								 {"spawnflags", "256"}});
		CAI_ScriptedSequence* third = Sequence("third", {{"m_iszEntity", "ed"}});
		running->m_hTargetEnt = npc;
		running->StartScript();
		ASSERT_EQ(npc->GetScriptedSequence(), running);
		if (*c.runningNext)
			ASSERT_EQ(running->m_hNextCine.Get(), second) << "found at activation";
		else
		{
			// The NPC already belongs to the running sequence, so this StartScript only queues.
			second->m_hTargetEnt = npc;
			second->StartScript();
		}
		EXPECT_EQ(running->m_hNextCine.Get(), second);

		const int answer = npc->CanPlayScriptedSequence(false, true);
		// An answer of 2 means the NPC would accept a sequence in the queue, 0 that it refuses.
		// The refusals correspond to the two reasons in CanEnqueueAfter.
		EXPECT_EQ(answer, c.thirdQueued ? 2 : 0);
		if (answer != 0)
		{
			// Done only after a positive answer, because StartScript takes the queue place without
			// asking again.
			third->m_hTargetEnt = npc;
			third->StartScript();
			EXPECT_EQ(running->m_hNextCine.Get(), third);
			EXPECT_EQ(second->m_hTargetEnt.Get(), nullptr) << "the kicked one lost its NPC";
		}
		// Every row reuses the same names, so leftovers would be found by the lookups of the next
		// row.
		for (CBaseEntity* e : {static_cast<CBaseEntity*>(second), static_cast<CBaseEntity*>(running),
							   static_cast<CBaseEntity*>(third), static_cast<CBaseEntity*>(npc)})
			UTIL_Remove(e);
		RunTicks(1);
	}
}

TEST_F(ScriptedSequenceTest, CancelFromEachScriptStateGivesTheNPCBack)
{
	struct Case
	{
		const char* what;
		const char* moveTo;
		float runFor;
		bool begin;
		int state;
	};
	// The times pick the stage: 0.3 s is still within the walk or the one-second wave, and 1.6 s
	// is past the wave and in the idle, which flag 256 keeps looping.
	const Case cases[] = {
		{"walking to the mark", "1", 0.3f, true, SCRIPT_WALK_TO_MARK},
		{"waiting for begin", "0", 0.3f, false, SCRIPT_WAIT},
		{"playing", "0", 0.3f, true, SCRIPT_PLAYING},
		{"in the post-action idle", "0", 1.6f, true, SCRIPT_POST_IDLE},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		CAI_BaseNPC* npc = Npc("fay", Vector(0, 0, 0));
		RunTicks(2);
		CAI_ScriptedSequence* sequence =
			Sequence("cancel", {{"m_iszEntity", "fay"}, {"m_iszPlay", "wave"}, {"m_iszPostIdle", "wave_hold"},
								{"m_fMoveTo", c.moveTo}, {"spawnflags", "256"}});
		// The distance keeps the walking row on its way at 0.3 s. The rows with move type 0 stay
		// where they spawned.
		sequence->SetAbsOrigin(Vector(150, 0, 0));
		// MoveToPosition takes the NPC but leaves the wait flag set, which holds that row in
		// SCRIPT_WAIT.
		Fire(sequence, c.begin ? "BeginSequence" : "MoveToPosition");
		RunFor(c.runFor);
		ASSERT_EQ(npc->GetScriptedSequence(), sequence);
		EXPECT_EQ(npc->GetScriptState(), c.state);

		Fire(sequence, "CancelSequence");
		// The tie to the sequence must be gone as soon as the input returns. The NPC's state is
		// checked only later, since a cancel sets just the ideal state.
		EXPECT_EQ(npc->GetScriptedSequence(), nullptr);
		EXPECT_EQ(npc->GetGoalEnt(), nullptr);
		EXPECT_EQ(sequence->m_iDelay, 0);
		RunFor(0.5f);
		EXPECT_NE(npc->GetState(), NPC_STATE_SCRIPT) << "back to its own AI";
		UTIL_Remove(sequence);
		UTIL_Remove(npc);
		RunTicks(1);
	}
}

// Six seconds cover several passes of the one-second idle. A single end line shows that the output
// belongs to the action and not to each pass, and the loop returns before the self-removal step,
// although the sequence isn't repeatable.
TEST_F(ScriptedSequenceTest, ThePostIdleLoopsForGoodWithoutANextSequence)
{
	CAI_BaseNPC* npc = Npc("gus", Vector(0, 0, 0));
	RunTicks(2);
	CAI_ScriptedSequence* sequence =
		Sequence("hold", {{"m_iszEntity", "gus"}, {"m_iszPlay", "wave"}, {"m_iszPostIdle", "wave"}, {"spawnflags", "256"},
						  {"OnEndSequence", "probe,Hear,end"}});
	Fire(sequence, "BeginSequence");
	RunFor(6.0f);
	EXPECT_EQ(npc->GetScriptedSequence(), sequence);
	EXPECT_EQ(npc->GetScriptState(), SCRIPT_POST_IDLE);
	EXPECT_EQ(HeardCount("hold:end"), 1);
	EXPECT_FALSE(sequence->m_bInitiatedSelfDelete);
}

TEST_F(ScriptedSequenceTest, ANonRepeatableSequenceRemovesItselfJustAfterItEnds)
{
	CAI_BaseNPC* npc = Npc("hal", Vector(0, 0, 0));
	RunTicks(2);
	CAI_ScriptedSequence* sequence = Sequence(
		"once", {{"m_iszEntity", "hal"}, {"m_iszPlay", "wave"}, {"OnEndSequence", "probe,Hear,end"}});
	// The raw pointer is of no use once the entity is removed; the handle then gives null and can
	// still be checked.
	EHANDLE handle = sequence;
	Fire(sequence, "BeginSequence");
	ASSERT_GE(TicksUntilHeard("once:end", 3.0f), 0);
	// The entity can still be read here because its removal waits 0.1 s, while the wait above
	// stops within a tick of the output.
	EXPECT_TRUE(sequence->m_bInitiatedSelfDelete);
	EXPECT_EQ(npc->GetScriptedSequence(), nullptr) << "the NPC is handed back";
	// Without the guard in the input, this would start a new search and replace the pending
	// removal think.
	Fire(sequence, "BeginSequence"); // ignored once it removes itself
	EXPECT_EQ(npc->GetScriptedSequence(), nullptr);
	// Longer than the removal delay of 0.1 s.
	RunFor(0.2f);
	EXPECT_EQ(handle.Get(), nullptr);
}

// Checks both ends of the range: 1 and 8 reach the first and last outputs, while 0, 9 and -1 must
// do nothing. Comparing the whole list also catches extra lines.
TEST_F(ScriptedSequenceTest, ScriptEventsOneToEightFireTheirOutputs)
{
	CAI_ScriptedSequence* sequence = Sequence(
		"events", {{"OnScriptEvent01", "probe,Hear,one"}, {"OnScriptEvent08", "probe,Hear,eight"}});
	for (int number : {0, 1, 8, 9, -1})
		sequence->FireScriptEvent(number);
	RunTicks(1);
	EXPECT_EQ(Heard(), (Lines{"events:one", "events:eight"}));
}

TEST_F(ScriptedSequenceTest, AnUnnamedSequenceSearchesASecondAfterSpawnThenEverySecond)
{
	qv::LogCapture log;
	// The search messages are printed at developer level 2 and would not be captured below it.
	DeveloperLevel developer(2);
	CAI_ScriptedSequence* sequence = Sequence(nullptr, {{"m_iszEntity", "nobody"}});
	EXPECT_TRUE(sequence->m_bThinking);
	// The checks stand on either side of the one-second mark: nothing at 0.9 s, a message by 1.1
	// s. The log is then cleared, so the next message must come from a second attempt.
	RunFor(0.9f);
	EXPECT_FALSE(log.Contains("can't find NPC"));
	RunFor(0.2f);
	EXPECT_TRUE(log.Contains("can't find NPC \"nobody\""));
	log.Clear();
	RunFor(1.0f);
	EXPECT_TRUE(log.Contains("can't find NPC \"nobody\"")) << "and again a second later";

	// Named without 0x10 it waits for its inputs.
	CAI_ScriptedSequence* named = Sequence("quiet", {{"m_iszEntity", "nobody"}});
	EXPECT_FALSE(named->m_bThinking);
	EXPECT_FALSE(named->IsWaitingForBegin());
	// Flag 16 is SF_SCRIPT_START_ON_SPAWN: the sequence searches right away yet, having a name,
	// still waits to be told to begin.
	CAI_ScriptedSequence* onSpawn = Sequence("eager", {{"m_iszEntity", "nobody"}, {"spawnflags", "16"}});
	EXPECT_TRUE(onSpawn->m_bThinking);
	EXPECT_TRUE(onSpawn->IsWaitingForBegin());
}

TEST_F(ScriptedSequenceTest, AnUnknownAnimationWarnsAndPlaysTheFirstSequence)
{
	CAI_BaseNPC* npc = Npc("ivy", Vector(0, 0, 0));
	RunTicks(2);
	CAI_ScriptedSequence* sequence = Sequence("odd", {{"m_iszEntity", "ivy"}});
	// Puts the NPC in another animation first, so that sequence 0 afterwards comes from the
	// fallback.
	npc->SetSequence(npc->LookupSequence("wave"));
	qv::LogCapture log;
	// Passing true ends the action only for an empty name. An unknown one still plays something,
	// and the call returns true.
	EXPECT_TRUE(sequence->StartSequence(npc, AllocPooledString("no_such_move"), true));
	EXPECT_TRUE(log.Contains("ivy: unknown scripted sequence \"no_such_move\"\n")) << log.Text();
	EXPECT_EQ(npc->GetSequence(), 0);
	EXPECT_TRUE(sequence->m_sequenceStarted);
}

TEST_F(ScriptedSequenceTest, TheIdleOfAStartOnSpawnSequenceIsFoundByTheNPCsName)
{
	CAI_BaseNPC* npc = Npc("jo", Vector(0, 0, 0));
	// Names the same NPC but lacks the start-on-spawn flag, so its idle must be passed over.
	Sequence("other", {{"m_iszEntity", "jo"}, {"m_iszIdle", "plain"}});
	// The capitals check that the NPC's name is matched without regard to case.
	Sequence("spawned", {{"m_iszEntity", "JO"}, {"m_iszIdle", "wave_hold"}, {"spawnflags", "16"}});
	EXPECT_STREQ(STRING(CAI_ScriptedSequence::FindScriptedSequenceIdle(npc)), "wave_hold");
	CAI_BaseNPC* nobody = Npc("kim", Vector(64, 0, 0));
	EXPECT_EQ(CAI_ScriptedSequence::FindScriptedSequenceIdle(nobody), STRING_NONE);

	// An NPC that waits for its script starts in that idle.
	Sequence("lee_idle", {{"m_iszEntity", "lee"}, {"m_iszIdle", "wave_hold"}, {"spawnflags", "16"}});
	// The sequence above has to exist before this spawn, because the NPC is expected to be in the
	// idle at once, with no tick run.
	CAI_BaseNPC* waiting = SpawnGenericNPC("lee", Vector(128, 0, 0), {{"spawnflags", "128"}});
	EXPECT_EQ(waiting->GetSequence(), waiting->LookupSequence("wave_hold"));
}

TEST_F(ScriptedSequenceTest, ASequenceHoldingItsNPCComesBackFromASave)
{
	CAI_BaseNPC* npc = Npc("max", Vector(0, 0, 0));
	RunTicks(2);
	CAI_ScriptedSequence* sequence =
		Sequence("held", {{"m_iszEntity", "max"}, {"m_iszPlay", "wave"}, {"m_iszPostIdle", "wave_hold"},
						  {"spawnflags", "256"}});
	Fire(sequence, "BeginSequence");
	// Two seconds take the NPC past the one-second wave and into the looping idle, so the save
	// happens while it is held.
	RunFor(2.0f);
	ASSERT_EQ(npc->GetScriptState(), SCRIPT_POST_IDLE);
	const float started = sequence->m_startTime;
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());

	// The reload replaces the entities, so the earlier pointers are dead and both are looked up
	// again by name.
	auto* back = dynamic_cast<CAI_ScriptedSequence*>(gEntList.FindEntityByName(nullptr, "held"));
	auto* held = dynamic_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "max"));
	ASSERT_NE(back, nullptr);
	ASSERT_NE(held, nullptr);
	EXPECT_EQ(back->m_hTargetEnt.Get(), held);
	EXPECT_EQ(held->GetScriptedSequence(), back);
	// The start time is a point on the game clock and must still mean the same moment after
	// loading, within a small tolerance.
	EXPECT_NEAR(back->m_startTime, started, 0.02f);
	RunFor(2.0f);
	EXPECT_EQ(held->GetScriptedSequence(), back) << "still holding its idle";
	EXPECT_EQ(held->GetScriptState(), SCRIPT_POST_IDLE);
	// Works only if the loaded sequence and NPC really refer to each other again, since the cancel
	// goes through both links.
	Fire(back, "CancelSequence");
	EXPECT_EQ(held->GetScriptedSequence(), nullptr);
}

TEST_F(ScriptedSequenceTest, ASequenceQueuedBehindARunningOneStillFollowsAfterASave)
{
	CAI_BaseNPC* npc = Npc("ned", Vector(0, 0, 0));
	RunTicks(2);
	CAI_ScriptedSequence* running =
		Sequence("running", {{"m_iszEntity", "ned"}, {"m_iszPlay", "wave"}, {"m_iszPostIdle", "wave_hold"}});
	CAI_ScriptedSequence* queued = Sequence(
		"queued", {{"m_iszEntity", "ned"}, {"m_iszPlay", "wave"}, {"OnBeginSequence", "probe,Hear,queued"}});
	Fire(running, "BeginSequence");
	// This idle doesn't loop, so the NPC has to be caught during its single pass. Stepping by
	// ticks does that, and the limit of 300 ends the wait if it never comes.
	for (int tick = 0; tick < 300 && npc->GetScriptState() != SCRIPT_POST_IDLE; ++tick)
		RunTicks(1);
	ASSERT_EQ(npc->GetScriptedSequence(), running);
	ASSERT_EQ(npc->GetScriptState(), SCRIPT_POST_IDLE);
	// Started on the same NPC, the second waits in the running one's queue: the running one names no next script.
	queued->m_hTargetEnt = npc;
	// The NPC still has its running sequence, so this call only fills the queue place and leaves
	// the NPC's script state alone.
	queued->StartScript();
	ASSERT_EQ(running->m_hNextCine.Get(), queued);

	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	auto* back = dynamic_cast<CAI_ScriptedSequence*>(gEntList.FindEntityByName(nullptr, "running"));
	ASSERT_NE(back, nullptr);
	// With no next-script key to search by, the link can only come from the saved handle, and
	// Activate must leave it alone.
	EXPECT_EQ(back->m_hNextCine.Get(), gEntList.FindEntityByName(nullptr, "queued"))
		<< "the queue came back: activation after the load keeps the sequence queued behind it";
}
