// The map designer's logic entities under the host: a table of their rules per class.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "server/entity/globalstate.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/world/logic_test_util.h"
#include "server/world/simtimer.h"

namespace
{
using Lines = std::vector<std::string>;

// The helpers build typed values for FireValue, where Fire passes text. An input thus meets a real
// integer, float or bool and has to convert it itself.
variant_t Int(int value)
{
	variant_t v;
	v.SetInt(value);
	return v;
}

variant_t Float(float value)
{
	variant_t v;
	v.SetFloat(value);
	return v;
}

variant_t Bool(bool value)
{
	variant_t v;
	v.SetBool(value);
	return v;
}
} // namespace

TEST_F(LogicTest, ARelayWaitsForItsOwnOutputBeforeFiringAgain)
{
	// The output reads as target, input, parameter and delay: no parameter, and 5 s of delay. The
	// relay stays blocked until just after its longest delay, so the second "Trigger" is dropped.
	CBaseEntity* relay = Make("logic_relay", "relay", {{"OnTrigger", "probe,Hear,,5"}});
	Fire(relay, "Trigger");
	Fire(relay, "Trigger");
	RunFor(5.0f);
	Fire(relay, "Trigger"); // 5 s after: the refire is 5.001 s away
	RunFor(0.1f);
	EXPECT_EQ(Heard(), (Lines{"relay:"}));
	// By now 5.1 s have passed since the first firing, more than the 5.001 s block, so this one is
	// accepted.
	Fire(relay, "Trigger");
	RunFor(5.1f);
	EXPECT_EQ(Heard(), (Lines{"relay:", "relay:"}));

	// "CancelPending" drops the pending firing and makes the relay ready at once.
	Heard().clear();
	Fire(relay, "Trigger");
	Fire(relay, "CancelPending");
	// Longer than the 5 s delay, so an output that had survived the cancelling would have been
	// heard.
	RunFor(6.0f);
	EXPECT_TRUE(Heard().empty());
	Fire(relay, "Trigger");
	RunFor(5.1f);
	EXPECT_EQ(Heard(), (Lines{"relay:"}));
}

TEST_F(LogicTest, RelaySpawnFlagsAndDisabling)
{
	// Fast retrigger and removal: fires once and goes.
	CBaseEntity* once = Make("logic_relay", "once", {{"spawnflags", "3"}, {"OnTrigger", "probe,Hear,once"}});
	// The relay deletes itself after firing, which would leave a plain pointer dangling. The
	// handle reads as null once the entity is gone.
	EHANDLE onceHandle = once;
	Fire(once, "Trigger");
	RunFor(0.1f);
	EXPECT_EQ(onceHandle.Get(), nullptr);

	// Flag 2 lets the relay fire again while its output is still pending, so both triggers count
	// and two lines arrive after 1 s.
	CBaseEntity* fast = Make("logic_relay", "fast", {{"spawnflags", "2"}, {"OnTrigger", "probe,Hear,,1"}});
	Fire(fast, "Trigger");
	Fire(fast, "Trigger");

	// The first "Trigger" meets a disabled relay and is lost, and "EnableRefire" does not enable
	// it. "Toggle" does, so the second "Trigger" fires. With no delay it is heard before the lines
	// of "fast".
	CBaseEntity* off = Make("logic_relay", "off", {{"StartDisabled", "1"}, {"OnTrigger", "probe,Hear"}});
	Fire(off, "Trigger");
	Fire(off, "EnableRefire");
	Fire(off, "Toggle");
	Fire(off, "Trigger");
	RunFor(1.1f);
	// The removed relay is gone as a caller by the time its output arrives.
	EXPECT_EQ(Heard(), (Lines{"-:once", "off:", "fast:", "fast:"}));
}

TEST_F(LogicTest, LogicAutoFiresByLoadTypeOnlyWhenItsGlobalIsOn)
{
	struct Row
	{
		int loadType;
		const char* global; // the state of "gate" when not null
		// What the probe hears in order: the output of the load type, then "OnMapSpawn". An empty
		// list also means that the entity must still exist afterwards.
		Lines expected;
	};
	// Removed once it fired, it has no name left as the caller of its outputs.
	const Row rows[] = {
		{MapLoad_NewGame, nullptr, Lines{":new", ":spawn"}},
		{MapLoad_LoadGame, nullptr, Lines{":load", ":spawn"}},
		{MapLoad_Transition, nullptr, Lines{":transition", ":spawn"}},
		{MapLoad_Background, nullptr, Lines{":background", ":spawn"}},
		{MapLoad_NewGame, "on", Lines{":new", ":spawn"}},
		{MapLoad_NewGame, "dead", Lines{}},
		{MapLoad_NewGame, "absent", Lines{}},
	};
	for (const Row& row : rows)
	{
		ResetGlobalState();
		// Three cases are told apart: null sets no "globalstate" key at all, "absent" sets the key
		// but leaves the table empty, and the others add the global as on or dead.
		if (row.global && std::string(row.global) != "absent")
			GlobalEntity_Add("gate", "", std::string(row.global) == "on" ? GLOBAL_ON : GLOBAL_DEAD);
		Heard().clear();
		KeyList keys = {{"spawnflags", "1"},
						{"OnNewGame", "probe,Hear,new"},
						{"OnLoadGame", "probe,Hear,load"},
						{"OnMapTransition", "probe,Hear,transition"},
						{"OnBackgroundMap", "probe,Hear,background"},
						{"OnMapSpawn", "probe,Hear,spawn"}};
		if (row.global)
			keys.push_back({"globalstate", "gate"});
		CBaseEntity* automatic = Make("logic_auto", "auto", keys);
		EHANDLE handle = automatic;
		// Set after the entity is made and before time runs: the load type is read when the entity
		// fires, not when it spawns.
		g_engineGlobals->eLoadType = row.loadType;
		RunFor(0.1f);
		// Nothing may be heard after 0.1 s. The firing falls in the 0.2 s that follow.
		EXPECT_TRUE(Heard().empty());
		RunFor(0.2f);
		// The globals are shared with the other tests, so the usual load type is put back before
		// anything is checked.
		g_engineGlobals->eLoadType = MapLoad_NewGame;
		EXPECT_EQ(Heard(), row.expected) << row.loadType << " " << (row.global ? row.global : "");
		// Removed after firing; one whose global was not on stays.
		EXPECT_EQ(handle.Get() == nullptr, !row.expected.empty());
		// An entity that did not fire is still waiting under the name "auto" and would otherwise
		// be around during the next row.
		if (handle.Get())
			UTIL_Remove(handle.Get());
	}
	ResetGlobalState();
}

TEST_F(LogicTest, BranchCaseAndCompare)
{
	// The stored value goes 1, then false, then true by the silent "Toggle", and false again by
	// "ToggleTest". The three inputs that test therefore report true, false, false.
	CBaseEntity* branch =
		Make("logic_branch", "branch", {{"OnTrue", "probe,Hear,true"}, {"OnFalse", "probe,Hear,false"}});
	FireValue(branch, "SetValue", Int(1)); // silent
	Fire(branch, "Test");
	FireValue(branch, "SetValueTest", Bool(false));
	Fire(branch, "Toggle"); // silent
	Fire(branch, "ToggleTest");
	RunFor(0.1f);
	EXPECT_EQ(Heard(), (Lines{"branch:true", "branch:false", "branch:false"}));

	Heard().clear();
	// Cases are compared as text, so the integer 5 meets "5" and the bool meets "true".
	// "OnDefault" is connected without a parameter, which lets the unmatched value through.
	CBaseEntity* cases = Make("logic_case", "case",
							  {{"Case01", "apple"},
							   {"Case03", "apple"},
							   {"Case04", "5"},
							   {"Case05", "true"},
							   {"Case16", "plum"},
							   {"OnCase01", "probe,Hear,01"},
							   {"OnCase03", "probe,Hear,03"},
							   {"OnCase04", "probe,Hear,04"},
							   {"OnCase05", "probe,Hear,05"},
							   {"OnCase16", "probe,Hear,16"},
							   {"OnDefault", "probe,Hear"}});
	Fire(cases, "InValue", "APPLE"); // the first of two matching cases, any letter case
	FireValue(cases, "InValue", Int(5));
	FireValue(cases, "InValue", Bool(true));
	Fire(cases, "InValue", "Plum");
	FireValue(cases, "InValue", Float(2.5f)); // no case: the value goes on unchanged
	RunFor(0.1f);
	EXPECT_EQ(Heard(), (Lines{"case:01", "case:04", "case:05", "case:16", "case:2.5"}));

	Heard().clear();
	CBaseEntity* compare = Make("logic_compare", "compare",
								{{"CompareValue", "10"},
								 {"OnLessThan", "probe,Hear"},
								 {"OnEqualTo", "probe,Hear"},
								 {"OnNotEqualTo", "probe,Hear"},
								 {"OnGreaterThan", "probe,Hear"}});
	// 12 against 10 is unequal and greater, giving two lines of 12. Then 10 against 10 gives one
	// line, and 10 against 20 is unequal and less, giving two more. "SetValue" and
	// "SetCompareValue" store without comparing.
	FireValue(compare, "SetValueCompare", Float(12));
	FireValue(compare, "SetValue", Float(10));
	Fire(compare, "Compare");
	FireValue(compare, "SetCompareValue", Float(20));
	Fire(compare, "Compare");
	RunFor(0.1f);
	// "not equal" comes before "greater" or "less"; every output carries the value.
	EXPECT_EQ(Heard(), (Lines{"compare:12", "compare:12", "compare:10", "compare:10", "compare:10"}));
}

TEST_F(LogicTest, PickRandomChoosesAmongConnectedCasesOnly)
{
	// A case value alone does not count for "PickRandom". It chooses among the "OnCase" outputs
	// that are connected, and here there are none.
	CBaseEntity* empty = Make("logic_case", "empty", {{"Case01", "a"}});
	SetDeveloperLevel(1);
	{
		qv::LogCapture log;
		Fire(empty, "PickRandom");
		EXPECT_TRUE(log.Contains("Firing PickRandom input on logic_case empty with no cases set up\n"));
	}
	SetDeveloperLevel(0);
	CBaseEntity* picker = Make("logic_case", "picker", {{"OnCase02", "probe,Hear,02"}, {"OnCase09", "probe,Hear,09"}});
	for (int i = 0; i < 20; ++i)
		Fire(picker, "PickRandom");
	RunFor(0.1f);
	// Each pick fires exactly one output, so twenty picks give twenty lines. The choice is random,
	// so the loop accepts either case; on an empty list it would check nothing.
	ASSERT_EQ(Heard().size(), 20u);
	for (const std::string& heard : Heard())
		EXPECT_TRUE(heard == "picker:02" || heard == "picker:09") << heard;
}

TEST_F(LogicTest, MultiCompareComparesOncePerFrame)
{
	CBaseEntity* multi =
		Make("logic_multicompare", "multi", {{"OnEqual", "probe,Hear,equal"}, {"OnNotEqual", "probe,Hear,unequal"}});
	// The relays stand for three separate senders, and the values travel as their outputs.
	CBaseEntity* a = Make("logic_relay", "a", {{"spawnflags", "2"}, {"OnTrigger", "multi,InputValue,3"}});
	CBaseEntity* b = Make("logic_relay", "b", {{"spawnflags", "2"}, {"OnTrigger", "multi,InputValue,3"}});
	CBaseEntity* c = Make("logic_relay", "c", {{"spawnflags", "2"}, {"OnTrigger", "multi,InputValue,4"}});
	// Both 3s arrive in the same frame and lead to a single comparison, hence one line and not
	// two.
	Fire(a, "Trigger");
	Fire(b, "Trigger");
	RunFor(0.1f);
	EXPECT_EQ(Heard(), (Lines{"multi:equal"}));
	// This 4 comes alone but is unequal, because the 3s received in earlier frames are still kept.
	Fire(c, "Trigger");
	RunFor(0.1f);
	EXPECT_EQ(Heard(), (Lines{"multi:equal", "multi:unequal"}));
	// A value that is no number is ignored.
	variant_t vector;
	vector.SetVector3D(Vector(1, 2, 3));
	FireValue(multi, "InputValue", vector);
	RunFor(0.1f);
	EXPECT_EQ(Heard().size(), 2u);

	// Nothing received yet: equal, whether compared with each other or with a value.
	Heard().clear();
	CBaseEntity* none = Make("logic_multicompare", "none", {{"OnEqual", "probe,Hear,equal"}});
	CBaseEntity* valued = Make("logic_multicompare", "valued",
							   {{"ShouldComparetoValue", "1"}, {"IntegerValue", "3"}, {"OnEqual", "probe,Hear,equal"}});
	Fire(none, "CompareValues");
	Fire(valued, "CompareValues");
	RunFor(0.1f);
	EXPECT_EQ(Heard(), (Lines{"none:equal", "valued:equal"}));
}

// A limit output fires when the value reaches the limit and not again while it stays there;
// leaving the limit arms it anew. The steps share one counter, so their order matters.
TEST_F(LogicTest, CounterLatchesLimitsAndKeepsItsValueOnDivideByZero)
{
	CBaseEntity* counter = Make("math_counter", "counter",
								{{"min", "0"},
								 {"max", "10"},
								 {"startvalue", "8"},
								 {"OnHitMax", "probe,Hear,max"},
								 {"OnHitMin", "probe,Hear,min"},
								 {"OutValue", "probe,Hear"}});
	struct Step
	{
		const char* input;
		float value;
		Lines heard;
	};
	// 8 + 5 is clamped to 10 and hits the maximum, and the next 5 stays there quietly. Subtracting
	// 1 gives 9 and frees the latch, so 9 + 5 fires "max" again. The last step sets a maximum
	// below the minimum 0: the minimum follows to -2 and the value is clamped to it.
	const Step steps[] = {
		{"Add", 5, {"counter:max", "counter:10"}},
		{"Add", 5, {"counter:10"}},
		{"Subtract", 1, {"counter:9"}},
		{"Add", 5, {"counter:max", "counter:10"}},
		{"Divide", 0, {"counter:10"}},
		{"SetValue", -3, {"counter:min", "counter:0"}},
		{"Multiply", 4, {"counter:0"}},
		{"SetHitMax", -2, {"counter:max", "counter:-2"}},
	};
	SetDeveloperLevel(1);
	qv::LogCapture log;
	for (const Step& step : steps)
	{
		Heard().clear();
		FireValue(counter, step.input, Float(step.value));
		RunFor(0.02f);
		EXPECT_EQ(Heard(), step.heard) << step.input << " " << step.value;
	}
	SetDeveloperLevel(0);
	EXPECT_TRUE(log.Contains("LEVEL DESIGN ERROR: Divide by zero in math_value\n"));

	// No limits: nothing is clamped and no limit fires; "startvalue" reads as an integer.
	Heard().clear();
	// Adding 0 makes the counter report its start value, 7. Then 7 - 20 is -13, the 100 is stored
	// without a line, and adding 1 reports 101.
	CBaseEntity* open = Make("math_counter", "open", {{"startvalue", "7.9"}, {"OutValue", "probe,Hear"}});
	FireValue(open, "Add", Float(0));
	FireValue(open, "Subtract", Float(20));
	FireValue(open, "SetValueNoFire", Float(100));
	FireValue(open, "Add", Float(1));
	RunFor(0.1f);
	EXPECT_EQ(Heard(), (Lines{"open:7", "open:-13", "open:101"}));

	// A new maximum below the minimum drags the minimum along.
	Heard().clear();
	// With the minimum pulled down from 5, both limits are 3, so 3 is the one value left.
	CBaseEntity* raised = Make("math_counter", "raised", {{"min", "5"}, {"max", "9"}, {"OutValue", "probe,Hear"}});
	FireValue(raised, "SetHitMax", Float(3));
	RunFor(0.1f);
	EXPECT_EQ(Heard(), (Lines{"raised:3"}));
}

TEST_F(LogicTest, RemapExtrapolatesAndColourBlendTruncates)
{
	// The line through (0, 100) and (10, 200) gives 150 for 5 and goes on past the range to 300
	// for 20.
	CBaseEntity* remap =
		Make("math_remap", "remap",
			 {{"in1", "0"}, {"in2", "10"}, {"out1", "100"}, {"out2", "200"}, {"OutValue", "probe,Hear"}});
	// Spawn flag 1 makes it ignore values outside the input range, where the plain remap
	// extrapolates.
	CBaseEntity* strict = Make("math_remap", "strict",
							   {{"spawnflags", "1"},
								{"in1", "10"},
								{"in2", "0"},
								{"out1", "100"},
								{"out2", "200"},
								{"OutValue", "probe,Hear"}});
	// "out1" is not set and counts as 0. With the input range turned into 0 to 1, 0.5 gives 5 on
	// the way to 10.
	CBaseEntity* same =
		Make("math_remap", "same", {{"in1", "4"}, {"in2", "4"}, {"out2", "10"}, {"OutValue", "probe,Hear"}});
	CBaseEntity* blend = Make("math_colorblend", "blend",
							  {{"inmin", "0"},
							   {"inmax", "1"},
							   {"colormin", "0 0 0 0"},
							   {"colormax", "255 255 255 255"},
							   {"OutColor", "probe,Hear"}});
	FireValue(remap, "InValue", Float(5));
	FireValue(remap, "InValue", Float(20));
	FireValue(strict, "InValue", Float(20)); // out of range: ignored
	FireValue(strict, "InValue", Float(5));  // the reversed range was swapped
	FireValue(same, "InValue", Float(0.5f)); // equal bounds became 0 and 1
	// Half of 255 is 127.5, and the fraction is cut off, not rounded.
	FireValue(blend, "InValue", Float(0.5f));
	FireValue(blend, "InValue", Float(3)); // clamped to the colour range
	RunFor(0.1f);
	EXPECT_EQ(Heard(), (Lines{"remap:150", "remap:300", "strict:150", "same:5", "blend:127 127 127 127",
							  "blend:255 255 255 255"}));
}

TEST_F(LogicTest, TimersFireAtTheirIntervalAndOscillate)
{
	CBaseEntity* timer = Make("logic_timer", "timer", {{"RefireTime", "0.5"}, {"OnTimer", "probe,Hear"}});
	// Firings fall at 0.5, 1.0 and 1.5 s. The extra 0.1 s lets the last one arrive.
	RunFor(1.6f);
	EXPECT_EQ(Heard().size(), 3u);
	// "FireTimer" fires now and restarts the interval.
	Heard().clear();
	Fire(timer, "FireTimer");
	RunFor(0.4f);
	EXPECT_EQ(Heard().size(), 1u);
	// A disabled timer ignores "FireTimer" too, so the count stays at the one line from before.
	Fire(timer, "Disable");
	Fire(timer, "FireTimer");
	RunFor(1.0f);
	EXPECT_EQ(Heard().size(), 1u);

	Heard().clear();
	CBaseEntity* oscillator = Make("logic_timer", "osc",
								   {{"spawnflags", "1"},
									{"RefireTime", "0.1"},
									{"OnTimerLow", "probe,Hear,low"},
									{"OnTimerHigh", "probe,Hear,high"}});
	// Low at 0.1 s, high at 0.2 s and low at 0.3 s. "Toggle" then stops the timer, and the half
	// second after it adds nothing.
	RunFor(0.35f);
	Fire(oscillator, "Toggle");
	RunFor(0.5f);
	EXPECT_EQ(Heard(), (Lines{"osc:low", "osc:high", "osc:low"}));

	// Intervals below 0.01 s become 0.01 s, at spawn and by input.
	CBaseEntity* quick = Make("logic_timer", "quick", {{"RefireTime", "0"}});
	// The tolerance is one tick, because the think time is held to whole ticks.
	EXPECT_NEAR(quick->GetNextThink() - Now(), 0.01f, g_engineGlobals->interval_per_tick);
	FireValue(quick, "RefireTime", Float(-5));
	EXPECT_NEAR(quick->GetNextThink() - Now(), 0.01f, g_engineGlobals->interval_per_tick);
}

TEST_F(LogicTest, LineToReportsTheVectorOrFallsBackToItself)
{
	CBaseEntity* from = CreateTestEntity("from");
	CBaseEntity* to = CreateTestEntity("to");
	from->SetAbsOrigin(Vector(1, 2, 3));
	to->SetAbsOrigin(Vector(11, 2, 3));
	Make("logic_lineto", "line", {{"source", "from"}, {"target", "to"}, {"Line", "probe,Hear"}});
	RunFor(0.05f);
	ASSERT_FALSE(Heard().empty());
	// The line is target minus source, (11, 2, 3) - (1, 2, 3). It is sent repeatedly, so the last
	// report is the one read.
	EXPECT_EQ(Heard().back(), "line:[10 0 0]");

	// A server-only target has no place: the warning, then the zero vector every 10 s.
	Heard().clear();
	qv::LogCapture log;
	Make("logic_lineto", "lost", {{"target", "probe"}, {"Line", "probe,Hear"}});
	EXPECT_TRUE(log.Contains("logic_lineto - Target not found or target with no origin!\n"));
	// The first line is still sending its vector and would mix its reports into the list checked
	// below.
	UTIL_Remove(gEntList.FindEntityByName(nullptr, "line"));
	RunFor(12.0f);
	EXPECT_EQ(Heard(), (Lines{"lost:[0 0 0]", "lost:[0 0 0]"}));
}

TEST(SimulationTimers, ExpiryIsOneMillisecondEarlyAndResetsKeepTheirInterval)
{
	// The timers read the clock through g_engineGlobals, so a local one is put in its place and
	// moved by hand. The checks up to the end are EXPECTs: an ASSERT could return early and leave
	// the pointer on a dead local.
	ServerGlobals globals;
	ServerGlobals* saved = g_engineGlobals;
	g_engineGlobals = &globals;
	globals.curtime = 10.0f;

	CSimpleSimTimer simple;
	// A timer that was not set has -1 as its next time, which lies in the past, so it counts as
	// expired at once.
	EXPECT_EQ(simple.GetNext(), -1.0f);
	EXPECT_TRUE(simple.Expired());
	simple.Set(2.0f);
	EXPECT_FLOAT_EQ(simple.GetNext(), 12.0f);
	// The timer is due at 12. With 1.5 ms to go it has not expired; at 11.9995 there is 0.5 ms
	// left, which is within the millisecond.
	globals.curtime = 11.9985f;
	EXPECT_FALSE(simple.Expired());
	globals.curtime = 11.9995f;
	EXPECT_TRUE(simple.Expired());

	CSimTimer timer(3.0f);
	timer.Reset();
	EXPECT_FLOAT_EQ(timer.GetNext(), globals.curtime + 3.0f);
	// An interval passed to Reset holds for that one run. The timer's own 3 s remain for the next
	// Reset without an argument.
	timer.Reset(1.0f);
	EXPECT_FLOAT_EQ(timer.GetNext(), globals.curtime + 1.0f);
	EXPECT_FLOAT_EQ(timer.GetInterval(), 3.0f);

	// Each description chains to its base's under its own class name.
	EXPECT_STREQ(CRandStopwatch::m_DataMap.dataClassName, "CRandStopwatch");
	EXPECT_EQ(CRandStopwatch::m_DataMap.baseMap, &CStopwatchBase::m_DataMap);
	EXPECT_EQ(CStopwatchBase::m_DataMap.baseMap, &CSimpleSimTimer::m_DataMap);
	g_engineGlobals = saved;
}

TEST_F(LogicTest, TheCounterSampleCountsToThreeAndSwitchesItsGlobalOn)
{
	// The fixture's level is ended first, since this test needs the whole sample map with its own
	// entities.
	TestHost().EndLevel();
	ASSERT_TRUE(TestHost().StartLevel("logic_counter")) << TestHost().LastError();
	// The global exists from the start (spawn flag 1), off.
	EXPECT_TRUE(GlobalEntity_IsInTable("counter_done"));
	RunFor(1.0f);
	// After 1 s the count is still under way and the global is off. After 6 s in all, it has
	// reached three and switched it on.
	EXPECT_EQ(GlobalEntity_GetStateByName("counter_done"), GLOBAL_OFF);
	RunFor(5.0f);
	EXPECT_EQ(GlobalEntity_GetStateByName("counter_done"), GLOBAL_ON);
	// The timer was stopped at the maximum: nothing is pending any more.
	CBaseEntity* ticker = gEntList.FindEntityByName(nullptr, "ticker");
	ASSERT_NE(ticker, nullptr);
	// A next think tick of -1 means that no think is scheduled.
	EXPECT_EQ(ticker->GetNextThinkTick(), -1);
	ResetGlobalState();
}
