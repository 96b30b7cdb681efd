// Script conditions under the host: when they fire, when they give up, and what stops them for good.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_script_conditions.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"

// The tests learn which output fired and which check failed from the log lines this variable
// switches on, so SetUp sets it and TearDown clears it.
extern ConVar ai_debugscriptconditions;

namespace
{
using Keys = std::vector<std::pair<const char*, const char*>>;

// The guard stands at the origin, the player is moved along the x axis and the crate is 300 units
// away on the y axis, so a distance given in a test is simply the player's x coordinate.
class ScriptConditionsTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Walker"));
		player = CBaseEntity::FromEdictIndex(1);
		// A failed ASSERT in SetUp makes gtest skip the test body, which would dereference this
		// pointer in PlacePlayer.
		ASSERT_NE(player, nullptr);
		npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
		npc->KeyValue("targetname", "guard");
		npc->KeyValue("model", "models/npc_sample.mdl");
		npc->KeyValue("health", "8");
		// Stays in scope to the end of SetUp, so it covers the log of the guard's spawn. Nothing
		// reads it.
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
		npc->SetAbsOrigin(Vector(0, 0, 0));
		crate = CreateEntityByName("info_target");
		crate->KeyValue("targetname", "crate");
		DispatchSpawn(crate);
		// 300 units from the guard: far enough for an ActorTargetProximity of -200 and too far for
		// one of 200.
		crate->SetAbsOrigin(Vector(0, 300, 0));
		RunTicks(1);
		// The table's state case depends on this: an idle guard must lie outside the range 2 to 3.
		npc->SetState(NPC_STATE_IDLE);
		ai_debugscriptconditions.SetValueInt(1);
	}
	void TearDown() override
	{
		// The variable and maxClients are globals that outlive the fixture, so both are put back
		// for the next test.
		ai_debugscriptconditions.SetValueInt(0);
		TestHost().Clients().Disconnect(1, "done");
		g_engineGlobals->maxClients = 1;
		EntityLevelTest::TearDown();
	}
	// The sign picks the side of the guard. By the view cases of the table, the guard is behind
	// the player at 64 and ahead of the player at -64.
	void PlacePlayer(float distance) { player->SetAbsOrigin(Vector(distance, 0, 0)); }
	// Keys go in before the spawn and Activate comes after it, the order in which a level brings
	// up an entity. The fixed name "watch" is what the log checks look for at the head of a debug
	// line. Without a StartDisabled key the result stays disabled until it gets Enable.
	CAI_ScriptConditions* Make(const Keys& keys)
	{
		auto* conditions = static_cast<CAI_ScriptConditions*>(CreateEntityByName("ai_script_conditions"));
		conditions->KeyValue("targetname", "watch");
		for (const auto& key : keys)
			conditions->KeyValue(key.first, key.second);
		DispatchSpawn(conditions);
		conditions->Activate();
		return conditions;
	}
	// Runs until the conditions stop by themselves or the time runs out; the seconds it took, or -1.
	float SecondsUntilStopped(CAI_ScriptConditions* conditions, float limit)
	{
		const float start = g_engineGlobals->curtime;
		while (g_engineGlobals->curtime - start < limit)
		{
			// The tick runs before the check, so a result is never 0: conditions that were already
			// disabled on entry give the length of one tick. A stop on the last tick before the
			// limit still counts.
			RunTicks(1);
			if (conditions->IsDisabled())
				return g_engineGlobals->curtime - start;
		}
		return -1.0f;
	}
	CBaseEntity* player = nullptr;
	CAI_BaseNPC* npc = nullptr;
	CBaseEntity* crate = nullptr;
};

// One evaluation interval plus a tick: the slack of a result measured in whole ticks.
constexpr float kSlack = 0.25f + 0.02f;
} // namespace

TEST_F(ScriptConditionsTest, FiresOrTimesOutByTheTable)
{
	// One row of the table: the keys, where the player stands, and what the log and the clock must
	// show afterwards.
	struct Case
	{
		const char* what;
		Keys keys;
		// An x coordinate for PlacePlayer, so it may be negative.
		float playerDistance;
		const char* output; // the debug line of the output expected, or null for none within the limit
		float seconds;      // when it fires, within one evaluation
		// Name of the check expected in a "failed on" line. Rows that leave it out get null, and
		// the log is then not searched for a failure.
		const char* failedOn = nullptr;
	};
	// With MinTimeout 3 and no way to be satisfied, a row must end between 2.98 and 3.27 seconds:
	// 0.02 early, or kSlack late. A row with a null output leaves its seconds unread.
	const Case cases[] = {
		{"no required time fires at the first evaluation",
		 {{"StartDisabled", "0"}, {"Actor", "guard"}, {"PlayerActorProximity", "128"}},
		 64,
		 "OnConditionsSatisfied",
		 0.25f},
		{"required time 1 waits a second",
		 {{"StartDisabled", "0"}, {"Actor", "guard"}, {"PlayerActorProximity", "128"}, {"RequiredTime", "1"}},
		 64,
		 "OnConditionsSatisfied",
		 1.0f},
		{"a player too far never satisfies",
		 {{"StartDisabled", "0"}, {"Actor", "guard"}, {"PlayerActorProximity", "128"}},
		 300,
		 nullptr,
		 0,
		 "PlayerActorProximity"},
		{"negative proximity wants at least that far",
		 {{"StartDisabled", "0"}, {"Actor", "guard"}, {"PlayerActorProximity", "-200"}},
		 300,
		 "OnConditionsSatisfied",
		 0.25f},
		{"negative proximity fails when closer",
		 {{"StartDisabled", "0"}, {"Actor", "guard"}, {"PlayerActorProximity", "-200"}, {"MinTimeout", "2"}},
		 100,
		 "OnConditionsTimeout",
		 2.0f,
		 "PlayerActorProximity"},
		{"blocking actor 1 never fires satisfied",
		 {{"StartDisabled", "0"}, {"Actor", "guard"}, {"PlayerBlockingActor", "1"}, {"MinTimeout", "3"}},
		 64,
		 "OnConditionsTimeout",
		 3.0f,
		 "PlayerBlockingActor"},
		{"blocking actor 0 passes",
		 {{"StartDisabled", "0"}, {"Actor", "guard"}, {"PlayerBlockingActor", "0"}},
		 64,
		 "OnConditionsSatisfied",
		 0.25f},
		{"satisfied before the time-out wins",
		 {{"StartDisabled", "0"}, {"Actor", "guard"}, {"MinTimeout", "5"}, {"RequiredTime", "1"}},
		 64,
		 "OnConditionsSatisfied",
		 1.0f},
		{"an actor outside the state range fails",
		 {{"StartDisabled", "0"},
		  {"Actor", "guard"},
		  {"MinimumState", "2"},
		  {"MaximumState", "3"},
		  {"MinTimeout", "1"}},
		 64,
		 "OnConditionsTimeout",
		 1.0f,
		 "State"},
		{"actor behind the player is out of a 90 degree view",
		 {{"StartDisabled", "0"}, {"Actor", "guard"}, {"PlayerActorFOV", "90"}, {"MinTimeout", "1"}},
		 64,
		 "OnConditionsTimeout",
		 1.0f,
		 "PlayerActorLook"},
		{"actor ahead of the player is in view",
		 {{"StartDisabled", "0"}, {"Actor", "guard"}, {"PlayerActorFOV", "90"}},
		 -64,
		 "OnConditionsSatisfied",
		 0.25f},
		{"a target with the view angle left at 0 is practically never looked at",
		 {{"StartDisabled", "0"}, {"target", "crate"}, {"MinTimeout", "1"}},
		 -64,
		 "OnConditionsTimeout",
		 1.0f,
		 "PlayerTargetLook"},
		{"a target and 360 degrees of view passes",
		 {{"StartDisabled", "0"}, {"target", "crate"}, {"PlayerTargetFOV", "360"}},
		 -64,
		 "OnConditionsSatisfied",
		 0.25f},
		{"target at least 200 from the actor",
		 {{"StartDisabled", "0"},
		  {"Actor", "guard"},
		  {"target", "crate"},
		  {"PlayerTargetFOV", "-1"},
		  {"ActorTargetProximity", "-200"}},
		 64,
		 "OnConditionsSatisfied",
		 0.25f},
		{"target closer than 200 to the actor fails",
		 {{"StartDisabled", "0"},
		  {"Actor", "guard"},
		  {"target", "crate"},
		  {"PlayerTargetFOV", "-1"},
		  {"ActorTargetProximity", "200"},
		  {"MinTimeout", "1"}},
		 64,
		 "OnConditionsTimeout",
		 1.0f,
		 "ActorTargetProximity"},
		{"no actor at all passes the actor tests",
		 {{"StartDisabled", "0"}, {"PlayerActorProximity", "1"}},
		 500,
		 "OnConditionsSatisfied",
		 0.25f},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		// The player must be in place before Make, because a row with StartDisabled 0 begins to
		// evaluate without further input.
		PlacePlayer(c.playerDistance);
		DeveloperLevel developer(2);
		// A new capture for each row, so a line logged by an earlier row can't satisfy the checks
		// of this one.
		qv::LogCapture log;
		CAI_ScriptConditions* conditions = Make(c.keys);
		// The limit is longer than the longest time-out in the table, 5 seconds. If that time-out
		// wrongly won over the required time, it would show up as the wrong output and not as
		// silence.
		const float seconds = SecondsUntilStopped(conditions, 6.0f);
		if (!c.output)
		{
			// Comparing floats exactly is fine here, as -1 is returned as a literal and not
			// computed.
			EXPECT_EQ(seconds, -1.0f);
			EXPECT_FALSE(log.Contains("firing output"));
		}
		else
		{
			EXPECT_TRUE(log.Contains(std::string("firing output ") + c.output)) << log.Text();
			EXPECT_GE(seconds, c.seconds - 0.02f);
			EXPECT_LE(seconds, c.seconds + kSlack);
		}
		// Checked apart from the output, since a row that fires nothing can still name the check
		// that held it back.
		if (c.failedOn)
		{
			EXPECT_TRUE(log.Contains(std::string("watch failed on: ") + c.failedOn)) << log.Text();
		}
		// The next row makes another entity called "watch", so this one is removed and a tick is
		// run first.
		UTIL_Remove(conditions);
		RunTicks(1);
	}
}

TEST_F(ScriptConditionsTest, WithoutStartDisabledItWaitsForEnable)
{
	PlacePlayer(64);
	DeveloperLevel developer(2);
	qv::LogCapture log;
	CAI_ScriptConditions* conditions = Make({{"Actor", "guard"}});
	RunTicks(100);
	EXPECT_TRUE(conditions->IsDisabled());
	// Debug lines start with the entity's name, so a log without "watch" means that not even a
	// failed check was reported.
	EXPECT_FALSE(log.Contains("watch")) << "nothing is evaluated";
	variant_t none;
	conditions->AcceptInput("Enable", nullptr, nullptr, none, 0);
	EXPECT_FALSE(conditions->IsDisabled());
	const float seconds = SecondsUntilStopped(conditions, 1.0f);
	// The time is counted from Enable, not from the spawn: the first evaluation comes a full
	// interval later, between 0.23 and 0.27 seconds.
	EXPECT_GE(seconds, 0.25f - 0.02f);
	EXPECT_LE(seconds, kSlack);
	EXPECT_TRUE(log.Contains("watch firing output OnConditionsSatisfied"));
}

TEST_F(ScriptConditionsTest, AnyFailureRestartsTheRequiredTime)
{
	PlacePlayer(64);
	DeveloperLevel developer(2);
	qv::LogCapture log;
	CAI_ScriptConditions* conditions =
		Make({{"StartDisabled", "0"}, {"Actor", "guard"}, {"PlayerActorProximity", "128"}, {"RequiredTime", "2"}});
	// 1.5 seconds is short of the required 2, so the conditions have been true for a while but
	// haven't fired.
	EXPECT_EQ(SecondsUntilStopped(conditions, 1.5f), -1.0f);
	PlacePlayer(300);
	// 0.3 seconds is longer than the 0.25 second interval, so at least one evaluation finds the
	// player too far away.
	EXPECT_EQ(SecondsUntilStopped(conditions, 0.3f), -1.0f);
	EXPECT_TRUE(log.Contains("watch failed on: PlayerActorProximity"));
	PlacePlayer(64);
	const float seconds = SecondsUntilStopped(conditions, 4.0f);
	// The last failed evaluation can lie one interval back, which leaves 2 - 0.25 = 1.75 seconds.
	// Had the wait not started again, about 1.8 of the 2 seconds would be over and the output
	// would come almost at once.
	EXPECT_GE(seconds, 1.75f) << "the wait starts again from the failure";
	EXPECT_LE(seconds, 2.0f + kSlack);
	EXPECT_TRUE(log.Contains("watch firing output OnConditionsSatisfied"));
}

TEST_F(ScriptConditionsTest, RandomTimeOutLiesBetweenTheBounds)
{
	PlacePlayer(64);
	DeveloperLevel developer(2);
	for (int i = 0; i < 3; ++i)
	{
		// The blocking check fails at this position, as in the table, so only the time-out can
		// stop these conditions.
		CAI_ScriptConditions* conditions = Make({{"StartDisabled", "0"},
												 {"Actor", "guard"},
												 {"PlayerBlockingActor", "1"},
												 {"MinTimeout", "1"},
												 {"MaxTimeout", "2"}});
		const float seconds = SecondsUntilStopped(conditions, 3.0f);
		// Also catches conditions that never stopped, as -1 lies below the bound.
		EXPECT_GE(seconds, 1.0f - 0.02f);
		EXPECT_LE(seconds, 2.0f + kSlack);
		UTIL_Remove(conditions);
		RunTicks(1);
	}
}

TEST_F(ScriptConditionsTest, BadActorsAndStateRangesDisableWithoutOutput)
{
	struct Case
	{
		Keys keys;
		const char* message;
	};
	// In turn: a name that no entity has, an entity that exists but is no NPC, and a minimum state
	// above the maximum.
	const Case cases[] = {
		{{{"StartDisabled", "0"}, {"Actor", "nobody"}},
		 "Warning: Spawning AI script conditions (watch) associated with an non-existant NPC\n"},
		{{{"StartDisabled", "0"}, {"Actor", "crate"}}, "Script condition warning: warning actor is not an NPC\n"},
		{{{"StartDisabled", "0"}, {"Actor", "guard"}, {"MinimumState", "3"}, {"MaximumState", "1"}},
		 "Script condition warning: Invalid setting for Maximum/Minimum state\n"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.message);
		DeveloperLevel developer(2);
		qv::LogCapture log;
		CAI_ScriptConditions* conditions = Make(c.keys);
		RunTicks(30);
		EXPECT_TRUE(conditions->IsDisabled());
		// The message may arrive as ordinary log text or as a warning, so either place will do.
		EXPECT_TRUE(log.Contains(c.message) || log.Warnings().find(c.message) != std::string::npos) << log.Text();
		EXPECT_FALSE(log.Contains("firing output"));
		UTIL_Remove(conditions);
		RunTicks(1);
	}
}

TEST_F(ScriptConditionsTest, DestroyedActorStopsTheEvaluation)
{
	DeveloperLevel developer(2);
	qv::LogCapture log;
	// At 300 units the 128 unit check keeps failing, and with no time-out key the conditions stay
	// active until something else stops them.
	PlacePlayer(300);
	CAI_ScriptConditions* conditions =
		Make({{"StartDisabled", "0"}, {"Actor", "guard"}, {"PlayerActorProximity", "128"}});
	RunTicks(30);
	EXPECT_FALSE(conditions->IsDisabled());
	// The fixture's npc pointer must not be used after this; TearDown doesn't touch it.
	UTIL_Remove(npc);
	RunTicks(30);
	EXPECT_TRUE(conditions->IsDisabled());
	// This message says "Active" where the one for an actor missing from the start says
	// "Spawning", so the log tells the two apart.
	EXPECT_TRUE(
		log.Contains("Warning: Active AI script conditions associated with an non-existant or destroyed NPC\n"));
}
