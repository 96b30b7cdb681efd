/*
 * Plays, edits, copies, merges and prints small scenes given as text, and compares the outcome
 * with exact expectations. In most playback tests Parse builds the scene around a
 * RecordingCallback, ResetSimulation sets the clock, and Think calls fill the callback's list with
 * entries such as "start relay @1.90". The time in an entry is where the step began, not the
 * argument of Think, so expected values depend on the previous Think or SetTime. Tests clear the
 * list between phases to look at one phase alone.
 */
#include "server/scenes/choreoscene.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

#include "platform/testing/qv_testing.h"
#include "server/scenes/choreoactor.h"
#include "server/scenes/choreochannel.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/scenes_test_util.h"

namespace
{

using scenetest::Parse;
using scenetest::RecordingCallback;
using scenetest::Write;
using Calls = std::vector<std::string>;

// Steps the scene from `from` to `to` in steps of `step`, times computed
// without accumulating rounding.
void StepScene(CChoreoScene& scene, float from, float to, float step)
{
	// Sets the clock alone, so the first Think below covers the span from `from` to `from + step`.
	scene.SetTime(from);
	for (int k = 1;; ++k)
	{
		const float t = from + step * k;
		// Half a step of slack keeps rounding from dropping the last step. From 0.95 to 3.25 by
		// 0.1 the limit is 3.30, so 3.25 runs and 3.35 does not.
		if (t > to + step * 0.5f)
			break;
		scene.Think(t);
	}
}

TEST(ChoreoSceneSimulation, EmptySceneFinishesAfterFirstThink)
{
	CChoreoScene scene(nullptr);
	EXPECT_FLOAT_EQ(0.0f, scene.FindStopTime());
	EXPECT_FLOAT_EQ(1.0f, scene.GetSceneRampIntensity(3.0f));
	scene.ResetSimulation(true, 0.0f, 0.0f);
	EXPECT_FLOAT_EQ(0.0f, scene.GetTime());
	EXPECT_FALSE(scene.SimulationFinished());
	// A Think at the reset time does not finish the scene, even an empty one. The clock has to
	// move, here from 0 to 0.1, before it does.
	scene.Think(0.0f);
	EXPECT_FALSE(scene.SimulationFinished());
	scene.Think(0.1f);
	EXPECT_TRUE(scene.SimulationFinished());
}

TEST(ChoreoSceneSimulation, PointEventStartsInItsStepAndStopsInTheNext)
{
	// Declared before the scene, so it is destroyed after it; the scene holds a bare pointer to
	// it.
	RecordingCallback cb;
	auto scene = Parse(R"(
event firetrigger "relay"
{
  time 2.0 -1
  param "1"
}
)",
					   nullptr, &cb);
	ASSERT_TRUE(scene);
	scene->ResetSimulation();
	scene->Think(1.9f);
	EXPECT_TRUE(cb.calls.empty());
	// The step from 1.9 to 2.1 contains 2.0, so the event starts here and stays active until the
	// next step stops it. That is why the scene is finished one Think later.
	scene->Think(2.1f);
	EXPECT_EQ((Calls{"start relay @1.90"}), cb.calls);
	EXPECT_EQ(1, scene->GetNumActiveEvents());
	scene->Think(2.2f);
	EXPECT_EQ((Calls{"start relay @1.90", "end relay @2.10"}), cb.calls);
	EXPECT_TRUE(scene->SimulationFinished());
}

TEST(ChoreoSceneSimulation, DurationEventStartsContinuesAndStops)
{
	RecordingCallback cb;
	auto scene = Parse(R"(
actor "mira" { channel "face" { event expression "smile" { time 1.0 3.0 param "happy" } } }
)",
					   nullptr, &cb);
	ASSERT_TRUE(scene);
	scene->ResetSimulation();
	// An event with a duration is judged by where a step begins. The step from 0.95 is too early
	// for 1.0, so the start comes at 1.05. The steps beginning at 1.15 to 2.95 give 19 process
	// calls, and the one beginning at 3.05 is past the end and stops it.
	StepScene(*scene, 0.95f, 3.25f, 0.1f);

	ASSERT_GE(cb.calls.size(), 3u);
	EXPECT_EQ("start smile @1.05", cb.calls.front());
	EXPECT_EQ("process smile @2.95", cb.calls[cb.calls.size() - 2]);
	EXPECT_EQ("end smile @3.05", cb.calls.back());
	EXPECT_EQ(1u, cb.Names("start").size());
	EXPECT_EQ(19u, cb.Names("process").size());
	EXPECT_EQ(1u, cb.Names("end").size());
	EXPECT_TRUE(scene->SimulationFinished());
	// The last activity is the stop, so the value is 3.05 and not the event's end of 3.0.
	EXPECT_NEAR(3.05f, scene->GetLastActiveTime(), 1e-4);
}

TEST(ChoreoSceneSimulation, HandOffOrderWithinAStep)
{
	RecordingCallback cb;
	auto scene = Parse(R"(
event generic "zeta" { time 0.5 1.0 }
actor "mira"
{
  channel "first" { event gesture "z_short" { time 1.0 2.0 } }
  channel "second"
  {
    event expression "a_short" { time 1.0 2.0 }
    event expression "long" { time 1.0 3.0 }
  }
}
)",
					   nullptr, &cb);
	ASSERT_TRUE(scene);
	// Gesture fitting moved "z_short" to 0; put it back for this test.
	scene->FindActor("mira")->GetChannel(0)->GetEvent(0)->SetStartTime(1.0f);
	scene->ResetSimulation();
	// From 0.6 just "zeta" (0.5 to 1.0) is running. The following step begins at 1.05, after its
	// end and inside the other three events, which puts one stop and three starts into a single
	// step.
	scene->SetTime(0.6f);
	scene->Think(1.05f);
	EXPECT_EQ((Calls{"zeta"}), cb.Names("start"));
	cb.calls.clear();
	scene->Think(1.1f);
	// Earlier start first (a stop may precede starts); then the longer event;
	// then the actor's first channel, whatever the names say.
	EXPECT_EQ((Calls{"end zeta @1.05", "start long @1.05", "start z_short @1.05", "start a_short @1.05"}), cb.calls);

	RecordingCallback globals;
	auto byname = Parse(R"(
event generic "beta" { time 1.0 2.0 }
event generic "Beta" { time 1.0 2.0 }
event generic "alpha" { time 1.0 2.0 }
)",
						nullptr, &globals);
	ASSERT_TRUE(byname);
	byname->ResetSimulation();
	byname->SetTime(1.0f);
	byname->Think(1.1f);
	// Global events have no channel order, so equal times and lengths fall back to the name. The
	// comparison respects case: "B" sorts before "a" in character codes, which puts "Beta" ahead
	// of "alpha".
	EXPECT_EQ((Calls{"start Beta @1.00", "start alpha @1.00", "start beta @1.00"}), globals.calls);
}

TEST(ChoreoSceneSimulation, SpeechWaitsForASectionPauseInItsLatencyWindow)
{
	RecordingCallback cb;
	auto scene = Parse(R"(
event section "pause" { time 4.95 -1 param "noaction" }
actor "mira"
{
  channel "audio"
  {
    event speak "line" { time 5.0 6.0 param "mira.hello" }
    event speak "early" { time 2.0 3.0 param "mira.early" }
  }
}
)",
					   nullptr, &cb);
	ASSERT_TRUE(scene);
	// With a latency of 0.1, "line" is due at 4.9 and "early" at 1.9. The pause at 4.95 lies
	// between 4.9 and 5.0, so "line" has to wait for it.
	scene->SetSpeechLatency(0.1f);
	scene->ResetSimulation();
	EXPECT_NEAR(0.0f, scene->GetTime(), 1e-6);

	// Speech with no pause nearby starts its latency early.
	StepScene(*scene, 1.8f, 2.0f, 0.05f);
	EXPECT_EQ((Calls{"early"}), cb.Names("start"));
	cb.calls.clear();

	StepScene(*scene, 4.80f, 4.92f, 0.04f);
	EXPECT_TRUE(cb.Names("start").empty()) << "the line waits for the pause";
	// This step begins at 4.92, when "line" is already due, yet it hands out just the pause.
	scene->Think(4.96f);
	EXPECT_EQ((Calls{"pause"}), cb.Names("start"));
	EXPECT_EQ(0, scene->GetLastPauseEventIndex());

	// The owner holds time while paused, then resumes.
	cb.calls.clear();
	scene->ResumeSimulationFromPause();
	// The resume itself starts the waiting line, at the current time and without another Think.
	// The next step must therefore continue it and not start it again.
	EXPECT_EQ((Calls{"start line @4.96"}), cb.calls);
	EXPECT_EQ(-1, scene->GetLastPauseEventIndex());
	cb.calls.clear();
	scene->Think(5.0f);
	EXPECT_EQ((Calls{"line"}), cb.Names("process"));
	EXPECT_EQ((Calls{"pause"}), cb.Names("end"));
	EXPECT_TRUE(cb.Names("start").empty());
}

TEST(ChoreoSceneSimulation, ResumeConditionsAreCheckedUntilResume)
{
	RecordingCallback cb;
	auto scene = Parse(R"(
actor "mira" { channel "body" { event moveto "walk" { time 0.0 1.0 param "!player" resumecondition } } }
)",
					   nullptr, &cb);
	ASSERT_TRUE(scene);
	scene->ResetSimulation();
	scene->Think(0.1f);
	// The callback's answer decides the result: the scene stays incomplete until "walk" is
	// reported done.
	cb.checkResult = false;
	EXPECT_FALSE(scene->CheckEventCompletion());
	cb.checkResult = true;
	EXPECT_TRUE(scene->CheckEventCompletion());
	EXPECT_EQ((Calls{"walk"}), cb.Names("start"));
	EXPECT_EQ(2u, cb.Names("check").size());
	scene->ResumeSimulationFromPause();
	// Answering false again proves that the resume dropped the condition; if it were still polled,
	// the next check would fail.
	cb.checkResult = false;
	EXPECT_TRUE(scene->CheckEventCompletion());
}

TEST(ChoreoSceneSimulation, NestedSubscenesPlayOneLevelDeep)
{
	const char* text = R"(
event subscene "inner" { time 0.0 2.0 param "scenes/inner.vcd" }
event generic "marker" { time 0.0 2.0 }
)";
	for (bool sub : {false, true})
	{
		RecordingCallback cb;
		auto scene = Parse(text, nullptr, &cb);
		ASSERT_TRUE(scene);
		scene->SetSubScene(sub);
		scene->ResetSimulation();
		scene->Think(0.5f);
		scene->Think(1.0f);
		// A scene marked as a subscene skips its own subscene events and plays the rest. At the
		// top level both start together, in name order.
		const Calls expected = sub ? Calls{"marker"} : Calls{"inner", "marker"};
		EXPECT_EQ(expected, cb.Names("start")) << sub;
	}
}

TEST(ChoreoSceneSimulation, LoopCountersRefillOnReset)
{
	auto scene = Parse(R"(
event loop "again" { time 3.0 -1 param "0.5" loopcount "2" }
)");
	ASSERT_TRUE(scene);
	CChoreoEvent* loop = scene->GetEvent(0);
	// Stands for a loop that has used up its repeats; the reset has to bring back the 2 from the
	// text.
	loop->SetNumLoopsRemaining(0);
	scene->ResetSimulation();
	EXPECT_EQ(2, loop->GetNumLoopsRemaining());
}

TEST(ChoreoSceneSimulation, SpeechAndFlexQueries)
{
	auto scene = Parse(R"(
actor "mira"
{
  channel "audio" { event speak "line" { time 2.0 3.0 param "mira.hello" } }
  channel "face" { event flexanimation "anim" { time 1.0 2.0 param "" } event flexanimation "pt" { time 4.0 -1 param "" } }
}
)");
	ASSERT_TRUE(scene);
	// Speech counts as played from its exact start at 2.0. The flex animation still counts at its
	// exact end, also 2.0, while the one without an end never counts, even at 4.0.
	struct
	{
		float t;
		bool unplayed, flex;
	} cases[] = {
		{0.5f, true, false}, {1.5f, true, true}, {2.0f, false, true}, {3.5f, false, false}, {4.0f, false, false}};
	for (const auto& c : cases)
	{
		scene->SetTime(c.t);
		EXPECT_EQ(c.unplayed, scene->HasUnplayedSpeech()) << c.t;
		EXPECT_EQ(c.flex, scene->HasFlexAnimationPlaying()) << c.t;
	}
}

// ---- time helpers and settings -------------------------------------------------

TEST(ChoreoScene, SnapTimeTruncatesTowardZero)
{
	CChoreoScene scene(nullptr);
	scene.SetSceneFPS(30);
	EXPECT_FLOAT_EQ(0.51f, scene.SnapTime(0.51f));
	scene.SetUsingFrameSnap(true);
	// The values follow from adding half a frame and then cutting toward zero. 0.51 * 30 + 0.5 =
	// 15.8 gives frame 15, 0.52 gives 16.1 and frame 16, and -0.51 gives -14.8 and frame -14, not
	// -15.
	struct
	{
		float in, out;
	} cases[] = {{0.51f, 0.5f}, {0.52f, 16.0f / 30.0f}, {-0.51f, -14.0f / 30.0f}, {2.0f, 2.0f}};
	for (const auto& c : cases)
		EXPECT_FLOAT_EQ(c.out, scene.SnapTime(c.in)) << c.in;
	// A frame rate of 0 leaves the time unchanged, even with snapping on.
	scene.SetSceneFPS(0);
	EXPECT_FLOAT_EQ(0.51f, scene.SnapTime(0.51f));
}

TEST(ChoreoScene, SceneRampIsSortedAndTrimmedToTheStopTime)
{
	CChoreoScene scene(nullptr);
	// The event from 0 to 2 sets the stop time that the ramp is trimmed against; without it the
	// stop time would be 0.
	CChoreoEvent* e = scene.AllocEvent();
	e->SetStartTime(0.0f);
	e->SetEndTime(2.0f);
	for (float t : {2.005f, -1.0f, 1.0f, 2.02f, 0.0f})
		scene.AddSceneRamp(0.5f, t);
	scene.ResortSceneRamp();
	ASSERT_EQ(3, scene.GetSceneRampCount());
	EXPECT_FLOAT_EQ(0.0f, scene.GetBoundedSceneRamp(0).flTime);
	EXPECT_FLOAT_EQ(1.0f, scene.GetBoundedSceneRamp(1).flTime);
	EXPECT_FLOAT_EQ(2.005f, scene.GetBoundedSceneRamp(2).flTime);
	// Index 3 is one past the last of the three samples and yields the stop time.
	EXPECT_FLOAT_EQ(2.0f, scene.GetBoundedSceneRamp(3).flTime);
}

TEST(ChoreoScene, EarliestAndLatestCountSpeechLatency)
{
	auto scene = Parse(R"(
actor "a" { channel "c" {
  event speak "s" { time 0.05 1.0 param "x" }
  event gesture "g" { time 0.0 1.5 param "wave" }
  event lookat "p" { time 2.0 -1 param "!player" }
} }
)");
	ASSERT_TRUE(scene);
	scene->SetSpeechLatency(0.2f);
	// The speech starts at 0.05, less the latency of 0.2. The gesture at 0.0 would be the earliest
	// without it.
	EXPECT_NEAR(-0.15f, scene->FindEarliestTime(), 1e-6);
	EXPECT_FLOAT_EQ(2.0f, scene->FindLatestTime());
	EXPECT_FLOAT_EQ(2.0f, scene->FindStopTime());
	scene->SetSpeechLatency(1.5f);
	// The speech end of 1.0 plus 1.5 now passes the lookat at 2.0, which decided the result
	// before.
	EXPECT_FLOAT_EQ(2.5f, scene->FindLatestTime());
	// A backward reset places the clock at the latest time, latency included, not at 0.
	scene->ResetSimulation(false);
	EXPECT_FLOAT_EQ(2.5f, scene->GetTime());
}

TEST(ChoreoScene, ScaleSettingsAreAddedOnFirstUse)
{
	CChoreoScene scene(nullptr);
	EXPECT_EQ(100, scene.GetScaleSetting("CChoreoView"));
	// Changes the entry made by the lookup above, since case is ignored. The count stays at 1 and
	// the first spelling is the one written.
	scene.SetScaleSetting("cchoreoview", 50);
	EXPECT_EQ(50, scene.GetScaleSetting("CCHOREOVIEW"));
	ASSERT_EQ(1, scene.GetNumScaleSettings());
	EXPECT_NE(std::string::npos, Write(scene).find("\"CChoreoView\" \"50\""));
}

// ---- ownership ------------------------------------------------------------------

TEST(ChoreoScene, DeletingAnEventLeavesNoReferenceBehind)
{
	RecordingCallback cb;
	auto scene = Parse(R"(
event section "pause" { time 1.0 -1 }
actor "mira" { channel "audio" {
  event speak "line" { time 1.05 2.0 param "mira.hello" }
  event speak "other" { time 3.0 4.0 param "mira.bye" }
} }
)",
					   nullptr, &cb);
	ASSERT_TRUE(scene);
	scene->SetSpeechLatency(0.1f);
	scene->ResetSimulation();
	// A point event exactly at the end of a step starts in that step. The pause at 1.0 lies
	// between 0.95 and 1.05, the latency window of "line", which makes the line its one dependent.
	scene->Think(1.0f); // the pause starts; "line" waits for it
	ASSERT_EQ(0, scene->GetLastPauseEventIndex());
	CChoreoEvent* pause = scene->GetEvent(0);
	ASSERT_EQ(1, pause->GetNumResumeDependents());

	CChoreoChannel* audio = scene->FindActor("mira")->GetChannel(0);
	CChoreoEvent* line = audio->GetEvent(0);
	// From here on `line` must not be used, but `pause` stays valid and is needed below.
	scene->DeleteReferencedObjects(line);
	EXPECT_EQ(2, scene->GetNumEvents());
	EXPECT_EQ(1, audio->GetNumEvents());
	EXPECT_EQ(0, pause->GetNumResumeDependents());

	cb.calls.clear();
	scene->ResumeSimulationFromPause();
	// The resume must not start the deleted line.
	EXPECT_TRUE(cb.calls.empty());

	// Deleting the pause that holds the scene forgets it as well.
	scene->ResetSimulation();
	scene->Think(1.0f);
	ASSERT_EQ(0, scene->GetLastPauseEventIndex());
	scene->DeleteReferencedObjects(pause);
	EXPECT_EQ(-1, scene->GetLastPauseEventIndex());
	scene->ResumeSimulationFromPause();
	cb.calls.clear();
	// "other" is due at 2.9, and this step begins at 1.0, which is too early. The next one begins
	// at 3.0 and starts it, so both calls are needed.
	scene->Think(3.0f);
	scene->Think(3.5f);
	EXPECT_EQ((Calls{"other"}), cb.Names("start"));

	scene->DeleteReferencedObjects(scene->FindActor("mira"));
	EXPECT_EQ(0, scene->GetNumActors());
	EXPECT_EQ(0, scene->GetNumChannels());
	EXPECT_EQ(0, scene->GetNumEvents());
}

TEST(ChoreoScene, CopyIsDeepAndWritesTheSameText)
{
	auto src = Parse(R"(
event section "pause" { time 1.0 -1 }
actor "mira" { channel "audio" { event speak "line" { time 0.5 2.0 param "mira.hello" cctoken "hi" } } mienwrightmodel "m.mdl" }
mapname "office_1"
scene_ramp { 0.0 1.0 1.0 0.5 }
scalesettings { "view" "75" }
fps 30
snap on
)");
	ASSERT_TRUE(src);
	CChoreoScene copy(nullptr);
	copy = *src;
	EXPECT_EQ(Write(*src), Write(copy));
	ASSERT_EQ(2, copy.GetNumEvents());
	ASSERT_EQ(1, copy.GetNumChannels());
	for (int i = 0; i < copy.GetNumEvents(); ++i)
	{
		// Events that still pointed to the source scene would be left dangling by the reset below.
		EXPECT_EQ(&copy, copy.GetEvent(i)->GetScene());
		EXPECT_NE(src->GetEvent(i), copy.GetEvent(i));
	}
	// The list and the actor must share one channel object, not hold a copy each.
	EXPECT_EQ(copy.GetChannel(0), copy.GetActor(0)->GetChannel(0));
	EXPECT_STREQ("scenes/test.vcd", copy.GetFilename());
	// Destroying the source first shows that the copy owns what it reads next.
	src.reset();
	EXPECT_EQ(1, copy.GetActor(0)->GetChannel(0)->GetNumEvents());
}

TEST(ChoreoScene, MergeReusesActorsAndChannelsButCopiesEvents)
{
	const char* text = R"(
event section "pause" { time 1.0 -1 }
actor "mira" { channel "audio" { event speak "line" { time 0.5 2.0 param "mira.hello" } } }
)";
	auto a = Parse(text);
	auto b = Parse(text);
	ASSERT_TRUE(a && b);
	qv::LogCapture log;
	EXPECT_TRUE(a->Merge(b.get()));
	// "mira" and "audio" already exist, so nothing is added for them. The two events are copied
	// although equal ones are present, giving 4 in the scene and 2 in the channel.
	EXPECT_TRUE(log.Contains("Merged in (0) actors, (0) channels, and (2) events\n"));
	EXPECT_EQ(4, a->GetNumEvents());
	EXPECT_EQ(1, a->GetNumActors());
	EXPECT_EQ(2, a->GetActor(0)->GetChannel(0)->GetNumEvents());

	auto other = Parse(R"(actor "tobin" { channel "body" { } })");
	ASSERT_TRUE(other);
	log.Clear();
	EXPECT_TRUE(a->Merge(other.get()));
	EXPECT_TRUE(log.Contains("Merged in (1) actors, (1) channels, and (0) events\n"));
	EXPECT_EQ(a->GetChannel(1), a->FindActor("tobin")->GetChannel(0));

	CChoreoScene empty(nullptr);
	EXPECT_FALSE(a->Merge(&empty));
}

TEST(ChoreoScene, RelativeTagsPlaceEventsAtTheirSpeechTag)
{
	// Must exist before the scene is read, because the missing tag is reported during Parse.
	qv::LogCapture log;
	auto scene = Parse(R"(
actor "mira" { channel "audio" {
  event speak "line" { time 2.0 4.0 param "vo/mira.hello" tags { "point" 0.25 } }
} channel "body" {
  event gesture "g" { time 0.0 1.0 param "wave" }
  event expression "nod" { time 9.0 10.0 param "yes" relativetag "POINT" "mira.hello" }
  event expression "lost" { time 7.0 8.0 param "no" relativetag "nothere" "mira.hello" }
} }
)");
	ASSERT_TRUE(scene);
	CChoreoChannel* body = scene->FindActor("mira")->FindChannel("body");
	CChoreoEvent* nod = body->GetEvent(1);
	// The tag sits at 0.25 of a line running from 2.0 to 4.0, so at 2.0 + 0.25 * 2.0 = 2.5. The
	// event moves there from 9.0 and keeps its length of 1.0. "POINT" finds "point" because tag
	// names ignore case.
	EXPECT_FLOAT_EQ(2.5f, nod->GetStartTime());
	EXPECT_FLOAT_EQ(3.5f, nod->GetEndTime());
	EXPECT_TRUE(nod->IsUsingRelativeTag());
	EXPECT_EQ(nod, scene->FindTargetingEvent("MIRA.HELLO", "point"));
	EXPECT_EQ(nullptr, scene->FindTagByName("MIRA", "point")); // the sound text match keeps case

	CChoreoEvent* lost = body->GetEvent(2);
	// An event whose tag is not found keeps its written time and loses the tag reference.
	EXPECT_FLOAT_EQ(7.0f, lost->GetStartTime());
	EXPECT_FALSE(lost->IsUsingRelativeTag());
	EXPECT_STREQ("", lost->GetRelativeTagName());
	EXPECT_TRUE(log.Contains("Event lost was missing tag nothere for wav mira.hello\n"));
}

// ChoreoPrintFunc_t has no context argument, so the collector needs a global. The test clears it
// before each capture.
std::string g_printed;

void CollectPrint(const char* fmt, ...)
{
	va_list args;
	va_start(args, fmt);
	// A single message keeps at most 511 characters; vsnprintf cuts the rest.
	char buf[512];
	vsnprintf(buf, sizeof(buf), fmt, args);
	va_end(args);
	g_printed += buf;
}

TEST(ChoreoScene, PrintGoesToThePrintFunction)
{
	g_printed.clear();
	auto scene = Parse(R"(
event section "pause" { time 1.0 -1 }
actor "mira" { channel "audio" { event speak "line" { time 0.5 2.0 param "a%sb" param2 "x" } } }
)");
	ASSERT_TRUE(scene);
	scene->SetPrintFunc(CollectPrint);
	qv::LogCapture log;
	scene->Print();
	// The "a%sb" parameter must come through unchanged, which would fail if scene text were used
	// as a format. The same text is expected in the log and in the print function.
	const char* expected = "event section \"pause\"\n{\n  time 1.000000 -1.000000\n  param \"\"\n}\n"
						   "actor \"mira\"\n{\n  channel \"audio\"\n  {\n    event speak \"line\"\n    {\n"
						   "      time 0.500000 2.000000\n      param \"a%sb\"\n      param2 \"x\"\n    }\n  }\n}\n\n";
	EXPECT_EQ(expected, g_printed);
	EXPECT_EQ(expected, log.Text());

	g_printed.clear();
	scene->SceneMsg("%d%%\n", 5);
	EXPECT_EQ("5%\n", g_printed);
}

} // namespace
