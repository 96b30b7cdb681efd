/*
 * Checks CChoreoEvent through its public interface: name tables, time rules, copying, tag lists,
 * gesture remapping and caption names. Most cases build events on the stack with a null scene, and
 * a scene appears only where frame rate, copying or a file name depends on it. Expected values are
 * small enough to work out by hand, and loops over case tables cover the borders. MakeGesture
 * supplies the shared tag layout for the remapping test.
 */
#include "server/scenes/choreoevent.h"

#include <gtest/gtest.h>

#include <string>

#include "server/scenes/choreoactor.h"
#include "server/scenes/choreochannel.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/flexanimationtrack.h"
#include "server/scenes/scenes_test_util.h"
#include "server/scenes/scenetokenprocessor.h"

namespace
{

// Lookups ignore case, and names or values that are not in a table fall back to a default, except
// for absolute tag names, which report -1.
TEST(ChoreoEventNames, TypeAndRoleTablesMapBothWays)
{
	EXPECT_EQ(CChoreoEvent::SPEAK, CChoreoEvent::TypeForName("speak"));
	EXPECT_EQ(CChoreoEvent::SPEAK, CChoreoEvent::TypeForName("Speak"));
	EXPECT_EQ(CChoreoEvent::SPEAK, CChoreoEvent::TypeForName("SPEAK"));
	EXPECT_EQ(CChoreoEvent::UNSPECIFIED, CChoreoEvent::TypeForName("dance"));
	// Going through every value and back catches a name table that has slipped out of step with
	// the enum.
	for (int t = 0; t < CChoreoEvent::NUM_TYPES; ++t)
		EXPECT_EQ(t, CChoreoEvent::TypeForName(CChoreoEvent::NameForType((CChoreoEvent::EventType)t)));
	EXPECT_STREQ("permitresponses", CChoreoEvent::NameForType(CChoreoEvent::PERMITRESPONSES));
	// 17 equals NUM_TYPES, the first value past the table; -1 below covers the other side.
	EXPECT_STREQ("unspecified", CChoreoEvent::NameForType((CChoreoEvent::EventType)17));
	EXPECT_STREQ("unspecified", CChoreoEvent::NameForType((CChoreoEvent::EventType)-1));

	EXPECT_EQ(CChoreoEvent::CC_SLAVE, CChoreoEvent::CCTypeForName("CC_Slave"));
	EXPECT_EQ(CChoreoEvent::CC_MASTER, CChoreoEvent::CCTypeForName("narrator"));
	EXPECT_STREQ("cc_disabled", CChoreoEvent::NameForCCType(CChoreoEvent::CC_DISABLED));
	// 3 equals NUM_CC_TYPES, so the fallback to the master role is used.
	EXPECT_STREQ("cc_master", CChoreoEvent::NameForCCType((CChoreoEvent::CloseCaptionType)3));

	EXPECT_EQ(CChoreoEvent::SHIFTED, CChoreoEvent::TypeForAbsoluteTagName("Shifted_Time"));
	EXPECT_EQ(-1, CChoreoEvent::TypeForAbsoluteTagName("cycle_time"));
	EXPECT_STREQ("AbsTagType(unknown)", CChoreoEvent::NameForAbsoluteTagType(2));
}

// One event changes type three times, which shows that the flag is cleared as well as set: SPEAK
// turns it on, GESTURE off, SUBSCENE on again.
TEST(ChoreoEvent, FixedLengthFollowsType)
{
	CChoreoEvent e(nullptr);
	e.SetType(CChoreoEvent::SPEAK);
	EXPECT_TRUE(e.IsFixedLength());
	e.SetType(CChoreoEvent::GESTURE);
	EXPECT_FALSE(e.IsFixedLength());
	e.SetType(CChoreoEvent::SUBSCENE);
	EXPECT_TRUE(e.IsFixedLength());
}

// Buffers keep one byte for the terminator, so 128 bytes hold 127 characters and 64 hold 63.
TEST(ChoreoEvent, TextFieldsAreCutAndParam2DropsOneTrailingBlank)
{
	CChoreoEvent e(nullptr);
	e.SetParameters2("walk ");
	EXPECT_STREQ("walk", e.GetParameters2());
	// With two trailing blanks only one goes, so this is not a full trim.
	e.SetParameters2("walk  ");
	EXPECT_STREQ("walk ", e.GetParameters2());

	const std::string longname(300, 'n');
	e.SetName(longname.c_str());
	EXPECT_EQ(127u, strlen(e.GetName()));
	e.SetCloseCaptionToken(longname.c_str());
	EXPECT_EQ(63u, strlen(e.GetCloseCaptionToken()));
	// The blank is character 301, far beyond the cut, so removing it must not cost one of the 127
	// characters kept.
	e.SetParameters2((longname + " ").c_str());
	EXPECT_EQ(127u, strlen(e.GetParameters2()));
}

// Covers both ways in which the end could fall before the start, then checks that the -1 of a
// point event is exempt from that rule.
TEST(ChoreoEvent, EndTimeNeverPrecedesStart)
{
	CChoreoEvent e(nullptr);
	e.SetStartTime(1.0f);
	e.SetEndTime(0.5f);
	EXPECT_FLOAT_EQ(1.0f, e.GetEndTime());
	// Moving the start to 3 pushes the end from 1 to 3 instead of leaving a negative length.
	e.SetStartTime(3.0f);
	EXPECT_FLOAT_EQ(3.0f, e.GetEndTime());

	e.SetEndTime(-1.0f);
	EXPECT_FALSE(e.HasEndTime());
	EXPECT_FLOAT_EQ(0.0f, e.GetDuration());
	// -1 is less than 5, so a plain "raise the end to the start" would wrongly give this point
	// event an end.
	e.SetStartTime(5.0f);
	EXPECT_FALSE(e.HasEndTime());
	// Adding 1 to the stored -1 would give 0, a real end time; the offset has to be ignored.
	e.OffsetEndTime(1.0f);
	EXPECT_FALSE(e.HasEndTime());

	e.SetEndTime(6.0f);
	// Both ends move by the same 0.5: 5 to 5.5 and 6 to 6.5.
	e.OffsetTime(0.5f);
	EXPECT_FLOAT_EQ(5.5f, e.GetStartTime());
	EXPECT_FLOAT_EQ(6.5f, e.GetEndTime());
}

// At 60 frames per second, 1.013 s is frame 60.78 and 2.02 s is frame 121.2, so the nearest frames
// are 61 and 121.
TEST(ChoreoEvent, SnapTimesKeepsLengthOfFixedLengthEvents)
{
	CChoreoScene scene(nullptr);
	scene.SetUsingFrameSnap(true);
	scene.SetSceneFPS(60);

	// A gesture is not fixed in length, so each end goes to its own nearest frame and the length
	// may change slightly.
	CChoreoEvent free(&scene, CChoreoEvent::GESTURE, "g");
	free.SetStartTime(1.013f);
	free.SetEndTime(2.02f);
	free.SnapTimes();
	EXPECT_FLOAT_EQ(61.0f / 60.0f, free.GetStartTime());
	EXPECT_FLOAT_EQ(121.0f / 60.0f, free.GetEndTime());

	// The start moves by 61/60 - 1.013, about 0.00367, and the end follows by that much: 2.02
	// becomes 2.02367, which lies off the frame grid. Snapping the end too would change the
	// length.
	CChoreoEvent fixed(&scene, CChoreoEvent::SPEAK, "s");
	fixed.SetStartTime(1.013f);
	fixed.SetEndTime(2.02f);
	fixed.SnapTimes();
	EXPECT_FLOAT_EQ(61.0f / 60.0f, fixed.GetStartTime());
	EXPECT_NEAR(2.02367f, fixed.GetEndTime(), 1e-4);

	// Shifting the end along with the start must skip the -1, or the point would gain an end.
	CChoreoEvent point(&scene, CChoreoEvent::SPEAK, "p");
	point.SetStartTime(1.013f);
	point.SnapTimes();
	EXPECT_FALSE(point.HasEndTime());

	// Without a scene there is no frame rate to snap to, so the time stays as set.
	CChoreoEvent sceneless(nullptr);
	sceneless.SetStartTime(1.013f);
	sceneless.SnapTimes();
	EXPECT_FLOAT_EQ(1.013f, sceneless.GetStartTime());
}

// Null callbacks and scenes are passed on purpose: the processing flag has to work without anyone
// listening.
TEST(ChoreoEvent, LoopCountAndProcessingState)
{
	CChoreoEvent loop(nullptr, CChoreoEvent::LOOP, "loop");
	loop.SetLoopCount(-5);
	EXPECT_EQ(-1, loop.GetLoopCount());
	loop.SetLoopCount(3);
	// Only the reset copies the loop count of 3 into the remaining loops.
	loop.ResetProcessing();
	EXPECT_EQ(3, loop.GetNumLoopsRemaining());

	CChoreoEvent other(nullptr, CChoreoEvent::GESTURE, "g");
	other.SetLoopCount(3);
	// 7 differs from the loop count of 3, so a reset that wrongly treated a gesture like a loop
	// would show up as 3.
	other.SetNumLoopsRemaining(7);
	other.StartProcessing(nullptr, nullptr, 0.0f);
	EXPECT_TRUE(other.IsProcessing());
	other.ResetProcessing();
	EXPECT_FALSE(other.IsProcessing());
	EXPECT_EQ(7, other.GetNumLoopsRemaining());

	// With no callback to ask, the check answers true, so the event is not held back.
	EXPECT_TRUE(other.CheckProcessing(nullptr, nullptr, 0.0f));
	other.StartProcessing(nullptr, nullptr, 0.0f);
	other.StopProcessing(nullptr, nullptr, 0.0f);
	EXPECT_FALSE(other.IsProcessing());
}

TEST(ChoreoEvent, GestureSequenceDurationFallsBackToEventLength)
{
	CChoreoEvent e(nullptr, CChoreoEvent::GESTURE, "g");
	e.SetStartTime(1.0f);
	e.SetEndTime(3.5f);
	// Starting at -1 proves that the output is written even when the call returns false; 3.5 - 1 =
	// 2.5 is the event's length.
	float d = -1.0f;
	EXPECT_FALSE(e.GetGestureSequenceDuration(d));
	EXPECT_FLOAT_EQ(2.5f, d);
	e.SetGestureSequenceDuration(1.25f);
	EXPECT_TRUE(e.GetGestureSequenceDuration(d));
	EXPECT_FLOAT_EQ(1.25f, d);
}

// The third call adds the first event again and must return its old index, 0, without growing the
// list.
TEST(ChoreoEvent, ResumeDependentsAreListedOnce)
{
	CChoreoEvent pause(nullptr), a(nullptr), b(nullptr);
	EXPECT_EQ(0, pause.AddResumeDependent(&a));
	EXPECT_EQ(1, pause.AddResumeDependent(&b));
	EXPECT_EQ(0, pause.AddResumeDependent(&a));
	// The list already holds one entry, so a size of 3 and the shifted indexes show that results
	// are appended.
	std::vector<CChoreoEvent*> list{&pause};
	pause.GetResumeDependents(list);
	ASSERT_EQ(3u, list.size());
	EXPECT_EQ(&a, list[1]);
	EXPECT_EQ(&b, list[2]);
}

// GetDescription reuses one static buffer, so each text is compared before the next call
// overwrites it.
TEST(ChoreoEvent, Description)
{
	CChoreoActor actor("mira");
	CChoreoChannel channel("face");
	// An event with no actor is described as "global" followed by its name.
	CChoreoEvent global(nullptr, CChoreoEvent::SECTION, "pause here");
	EXPECT_STREQ("global pause here", global.GetDescription());

	CChoreoEvent expr(nullptr, CChoreoEvent::EXPRESSION, "smile", "phonemes");
	expr.SetParameters2("happy");
	expr.SetActor(&actor);
	expr.SetChannel(&channel);
	EXPECT_STREQ("mira : face : smile -- expression \"phonemes\" \"happy\"", expr.GetDescription());

	CChoreoEvent speak(nullptr, CChoreoEvent::SPEAK, "line", "mira.hello");
	// The second parameter appears for the expression above but is left out for speech.
	speak.SetParameters2("ignored");
	speak.SetActor(&actor);
	speak.SetChannel(&channel);
	EXPECT_STREQ("mira : face : line -- speak \"mira.hello\"", speak.GetDescription());

	// The full text would take 284 characters: 157 up to the opening quote of the parameter and
	// 127 for the parameter itself. It is cut to 255.
	const std::string longname(127, 'x');
	expr.SetName(longname.c_str());
	expr.SetParameters(longname.c_str());
	EXPECT_EQ(255u, strlen(expr.GetDescription()));
}

// Fills nearly every kind of content in the source, then checks what the copy duplicates, what it
// points back at itself and what it leaves behind.
TEST(ChoreoEvent, CopyIsDeepAndRepointsOwnedRecords)
{
	// Declared before the events so that, with locals destroyed in reverse order, these outlive
	// the events that point to them.
	CChoreoScene scene(nullptr);
	CChoreoActor actor("a");
	CChoreoChannel channel("c");

	CChoreoEvent src(&scene, CChoreoEvent::FLEXANIMATION, "face", "p1");
	src.SetStartTime(1.0f);
	src.SetEndTime(3.0f);
	src.SetActor(&actor);
	src.SetChannel(&channel);
	src.AddRelativeTag("rel", 0.5f);
	src.AddTimingTag("tim", 0.25f, true);
	src.AddAbsoluteTag(CChoreoEvent::PLAYBACK, "abs", 0.75f);
	src.AddRamp(0.5f, 0.3f);
	src.AddFlexAnimationTrack("jaw")->AddSample(0.5f, 1.0f);
	src.AddFlexAnimationTrack("smile");
	src.SetCloseCaptionToken("tok");
	src.SetMarkedForSave(true);
	src.SetSubScene(new CChoreoScene(nullptr));
	CChoreoEvent other(nullptr);
	src.AddResumeDependent(&other);

	// The target starts with three tracks against the source's two, so leftovers from before the
	// assignment would show in the count.
	CChoreoEvent dst(nullptr);
	for (const char* name : {"x", "y", "z"})
		dst.AddFlexAnimationTrack(name);
	dst = src;

	// A fatal check, because the loop below indexes the tracks.
	ASSERT_EQ(2, dst.GetNumFlexAnimationTracks());
	for (int i = 0; i < 2; ++i)
	{
		EXPECT_EQ(&dst, dst.GetFlexAnimationTrack(i)->GetEvent());
		// Tracks are owned, so a shared pointer here would mean two events owning one track.
		EXPECT_NE(src.GetFlexAnimationTrack(i), dst.GetFlexAnimationTrack(i));
	}
	EXPECT_EQ(1, dst.GetFlexAnimationTrack(0)->GetNumSamples());
	// Tags find their times through their owner; a copy still pointing at the source would follow
	// the wrong event.
	EXPECT_EQ(&dst, dst.GetRelativeTag(0)->GetOwner());
	EXPECT_EQ(&dst, dst.GetTimingTag(0)->GetOwner());
	EXPECT_EQ(&dst, dst.GetAbsoluteTag(CChoreoEvent::PLAYBACK, 0)->GetOwner());
	EXPECT_TRUE(dst.GetTimingTag(0)->GetLocked());
	EXPECT_EQ(1, dst.GetRampCount());
	EXPECT_STREQ("tok", dst.GetCloseCaptionToken());
	EXPECT_EQ(&scene, dst.GetScene());
	EXPECT_FLOAT_EQ(3.0f, dst.GetEndTime());

	// Places in an actor's or channel's lists, the sub-scene, the save mark and the resume links
	// belong to the source alone.
	EXPECT_EQ(nullptr, dst.GetActor());
	EXPECT_EQ(nullptr, dst.GetChannel());
	EXPECT_EQ(nullptr, dst.GetSubScene());
	EXPECT_FALSE(dst.IsMarkedForSave());
	EXPECT_EQ(0, dst.GetNumResumeDependents());
}

// ---- tags and gesture timing ----------------------------------------------

TEST(ChoreoEventTags, ListsKeepTheirOrderRules)
{
	CChoreoEvent e(nullptr, CChoreoEvent::GESTURE, "g");
	// The percentages go in unsorted, so sorted lists and lists in insertion order give different
	// results.
	for (float p : {0.8f, 0.2f, 0.5f})
	{
		e.AddAbsoluteTag(CChoreoEvent::PLAYBACK, std::to_string(p).c_str(), p);
		e.AddTimingTag(std::to_string(p).c_str(), p, false);
		e.AddRelativeTag(std::to_string(p).c_str(), p);
	}
	const float sorted[] = {0.2f, 0.5f, 0.8f};
	const float added[] = {0.8f, 0.2f, 0.5f};
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_FLOAT_EQ(sorted[i], e.GetAbsoluteTag(CChoreoEvent::PLAYBACK, i)->GetPercentage());
		EXPECT_FLOAT_EQ(sorted[i], e.GetTimingTag(i)->GetPercentage());
		EXPECT_FLOAT_EQ(added[i], e.GetRelativeTag(i)->GetPercentage());
	}

	// Both -1 and -2 count as the start, and both 3 (the count) and 4 count as the end, so
	// anything out of range is clamped, not just the direct neighbours.
	EXPECT_FLOAT_EQ(0.0f, e.GetAbsoluteTagPercentage(CChoreoEvent::PLAYBACK, -1));
	EXPECT_FLOAT_EQ(0.0f, e.GetAbsoluteTagPercentage(CChoreoEvent::PLAYBACK, -2));
	EXPECT_FLOAT_EQ(1.0f, e.GetAbsoluteTagPercentage(CChoreoEvent::PLAYBACK, 3));
	EXPECT_FLOAT_EQ(1.0f, e.GetAbsoluteTagPercentage(CChoreoEvent::PLAYBACK, 4));

	EXPECT_NE(nullptr, e.FindRelativeTag(std::to_string(0.5f).c_str()));
	// Removing 0.2 from 0.8, 0.2, 0.5 leaves 0.5 at index 1, so the others keep their order.
	e.RemoveRelativeTag(std::to_string(0.2f).c_str());
	ASSERT_EQ(2, e.GetNumRelativeTags());
	EXPECT_FLOAT_EQ(0.5f, e.GetRelativeTag(1)->GetPercentage());
	e.RemoveRelativeTag("absent");
	EXPECT_EQ(2, e.GetNumRelativeTags());
}

// The event runs from 2 to 6, so 0.25 lies 1 s into the event and at scene time 2 + 0.25 * 4 = 3.
TEST(ChoreoEventTags, TagTimesFollowTheOwner)
{
	CChoreoEvent e(nullptr, CChoreoEvent::GESTURE, "g");
	e.SetStartTime(2.0f);
	e.SetEndTime(6.0f);
	e.AddAbsoluteTag(CChoreoEvent::PLAYBACK, "hit", 0.25f);
	CChoreoAbsoluteTag* tag = e.GetAbsoluteTag(CChoreoEvent::PLAYBACK, 0);
	EXPECT_FLOAT_EQ(3.0f, tag->GetAbsoluteTime());
	EXPECT_FLOAT_EQ(1.0f, tag->GetEventTime());
	// Setting a time stores a percentage: (5 - 2) / 4 = 0.75. The event time below counts from the
	// start, giving 2 / 4 = 0.5.
	tag->SetAbsoluteTime(5.0f);
	EXPECT_FLOAT_EQ(0.75f, tag->GetPercentage());
	tag->SetEventTime(2.0f);
	EXPECT_FLOAT_EQ(0.5f, tag->GetPercentage());

	// A point owner has no fraction to give; the tag stays put.
	e.SetEndTime(-1.0f);
	tag->SetAbsoluteTime(9.0f);
	EXPECT_FLOAT_EQ(0.5f, tag->GetPercentage());
	EXPECT_FLOAT_EQ(2.0f, tag->GetAbsoluteTime());

	// With no owner there is no start or length to work from, so setting a time has no effect and
	// reading gives 0.
	CChoreoAbsoluteTag orphan(nullptr, "orphan", 0.0f);
	orphan.SetAbsoluteTime(1.0f);
	EXPECT_FLOAT_EQ(0.0f, orphan.GetAbsoluteTime());
}

// Builds a gesture of one second in which playback 0.25 and 0.75 map to shifted 0.5 and 0.6. The
// linear flag goes on all four tags, as each stretch is shaped by its tags. Expects an event
// without absolute tags, and returns the address of the one passed in.
CChoreoEvent* MakeGesture(CChoreoEvent& e, bool linear)
{
	e.SetType(CChoreoEvent::GESTURE);
	e.SetStartTime(0.0f);
	e.SetEndTime(1.0f);
	e.AddAbsoluteTag(CChoreoEvent::PLAYBACK, "a", 0.25f);
	e.AddAbsoluteTag(CChoreoEvent::PLAYBACK, "b", 0.75f);
	e.AddAbsoluteTag(CChoreoEvent::SHIFTED, "a", 0.5f);
	e.AddAbsoluteTag(CChoreoEvent::SHIFTED, "b", 0.6f);
	for (int t = 0; t < 2; ++t)
		for (int i = 0; i < 2; ++i)
			e.GetAbsoluteTag((CChoreoEvent::AbsTagType)t, i)->SetLinear(linear);
	return &e;
}

// Outside 0 to 1 the result is clamped, the borders map to themselves, and a tag's playback
// position maps exactly to its shifted partner.
TEST(ChoreoEventTags, ShiftedFractionMapsThroughTagPairs)
{
	CChoreoEvent curved(nullptr);
	MakeGesture(curved, false);
	struct
	{
		float in, out;
	} cases[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.5f}, {0.75f, 0.6f}, {1.0f, 1.0f}, {1.5f, 1.0f}};
	for (const auto& c : cases)
		EXPECT_NEAR(c.out, curved.GetShiftedFraction(c.in), 1e-5) << c.in;
	// On a curved stretch only the bounds are checked, since the exact value depends on the curve.
	const float mid = curved.GetShiftedFraction(0.5f);
	EXPECT_GT(mid, 0.5f);
	EXPECT_LT(mid, 0.6f);

	// Halfway between playback 0.25 and 0.75 must land halfway between 0.5 and 0.6, which is 0.55.
	CChoreoEvent linear(nullptr);
	MakeGesture(linear, true);
	EXPECT_FLOAT_EQ(0.55f, linear.GetShiftedFraction(0.5f));

	// Two playback tags against one shifted tag cannot be paired, so the input comes back as it
	// is.
	CChoreoEvent uneven(nullptr);
	MakeGesture(uneven, false);
	uneven.RemoveAbsoluteTag(CChoreoEvent::SHIFTED, "b");
	// Here the tags do pair up, but the type is not a gesture. The 1.3 in the loop shows that such
	// input is not clamped either.
	CChoreoEvent speak(nullptr);
	MakeGesture(speak, false);
	speak.SetType(CChoreoEvent::SPEAK);
	for (float f : {0.1f, 0.5f, 1.3f})
	{
		EXPECT_FLOAT_EQ(f, uneven.GetShiftedFraction(f));
		EXPECT_FLOAT_EQ(f, speak.GetShiftedFraction(f));
	}
}

// The last tag stays put and earlier ones yield. In the second case 0.995 is too close to 1 and
// drops to 0.99; in the third, working back from 1 gives 0.99 and then 0.98.
TEST(ChoreoEventTags, PreventTagOverlapKeepsPlaybackTagsApart)
{
	struct
	{
		float in[3];
		float out[3];
		bool moved;
	} cases[] = {
		{{0.3f, 0.95f, 1.0f}, {0.3f, 0.95f, 1.0f}, false},
		{{0.3f, 0.995f, 1.0f}, {0.3f, 0.99f, 1.0f}, true},
		{{1.0f, 1.0f, 1.0f}, {0.98f, 0.99f, 1.0f}, true},
	};
	for (const auto& c : cases)
	{
		CChoreoEvent e(nullptr, CChoreoEvent::GESTURE, "g");
		for (int i = 0; i < 3; ++i)
			e.AddAbsoluteTag(CChoreoEvent::PLAYBACK, std::to_string(i).c_str(), c.in[i]);
		EXPECT_EQ(c.moved, e.PreventTagOverlap());
		for (int i = 0; i < 3; ++i)
			EXPECT_NEAR(c.out[i], e.GetAbsoluteTag(CChoreoEvent::PLAYBACK, i)->GetPercentage(), 1e-6);
	}
}

// "A" and "a" count as the same name, and the playback tag keeps its own spelling. The first call
// returns false although it repairs the order; the second finds nothing left to do.
TEST(ChoreoEventTags, VerifyTagOrderSwapsPlaybackNamesIntoShiftedOrder)
{
	CChoreoEvent e(nullptr, CChoreoEvent::GESTURE, "g");
	e.AddAbsoluteTag(CChoreoEvent::PLAYBACK, "b", 0.2f);
	e.AddAbsoluteTag(CChoreoEvent::PLAYBACK, "a", 0.6f);
	e.AddAbsoluteTag(CChoreoEvent::SHIFTED, "A", 0.3f);
	e.AddAbsoluteTag(CChoreoEvent::SHIFTED, "b", 0.7f);
	EXPECT_FALSE(e.VerifyTagOrder());
	EXPECT_STREQ("a", e.GetAbsoluteTag(CChoreoEvent::PLAYBACK, 0)->GetName());
	EXPECT_STREQ("b", e.GetAbsoluteTag(CChoreoEvent::PLAYBACK, 1)->GetName());
	EXPECT_TRUE(e.VerifyTagOrder());
}

TEST(ChoreoEventTags, RescaleKeepsPlaybackTagsAtTheirSceneTimes)
{
	CChoreoEvent e(nullptr, CChoreoEvent::GESTURE, "g");
	e.SetStartTime(1.0f);
	e.SetEndTime(3.0f);
	e.AddAbsoluteTag(CChoreoEvent::PLAYBACK, "a", 0.5f); // scene time 2.0
	e.AddAbsoluteTag(CChoreoEvent::PLAYBACK, "b", 0.9f); // scene time 2.8
	e.AddAbsoluteTag(CChoreoEvent::SHIFTED, "a", 0.4f);
	// With the new range 1 to 2, the tag at 2.0 becomes (2.0 - 1) / 1 = 1. The one at 2.8 would
	// become 1.8 and is clamped to 1.
	e.RescaleGestureTimes(1.0f, 2.0f);
	EXPECT_FLOAT_EQ(1.0f, e.GetAbsoluteTag(CChoreoEvent::PLAYBACK, 0)->GetPercentage());
	EXPECT_FLOAT_EQ(1.0f, e.GetAbsoluteTag(CChoreoEvent::PLAYBACK, 1)->GetPercentage());
	EXPECT_FLOAT_EQ(0.4f, e.GetAbsoluteTag(CChoreoEvent::SHIFTED, 0)->GetPercentage());
	// The event's end is still 3, as rescaling changes only the tags.
	EXPECT_FLOAT_EQ(3.0f, e.GetEndTime());

	CChoreoEvent wider(nullptr, CChoreoEvent::GESTURE, "g");
	wider.SetStartTime(1.0f);
	wider.SetEndTime(3.0f);
	wider.AddAbsoluteTag(CChoreoEvent::PLAYBACK, "a", 0.5f);
	// The tag at scene time 2 is also the middle of 0 to 4, so its percentage stays at 0.5.
	wider.RescaleGestureTimes(0.0f, 4.0f);
	EXPECT_FLOAT_EQ(0.5f, wider.GetAbsoluteTag(CChoreoEvent::PLAYBACK, 0)->GetPercentage());
	wider.RescaleGestureTimes(2.0f, 2.0f); // zero length: no division by zero
	EXPECT_FLOAT_EQ(0.0f, wider.GetAbsoluteTag(CChoreoEvent::PLAYBACK, 0)->GetPercentage());
}

// ---- captions -------------------------------------------------------------

TEST(ChoreoEventCaptions, PlaybackTokenRules)
{
	// With no caption token set, the parameters text serves as the token until "greeting" replaces
	// it.
	CChoreoEvent e(nullptr, CChoreoEvent::SPEAK, "line", "mira.hello");
	char token[64];
	EXPECT_TRUE(e.GetPlaybackCloseCaptionToken(token, sizeof(token)));
	EXPECT_STREQ("mira.hello", token);
	e.SetCloseCaptionToken("greeting");
	EXPECT_TRUE(e.GetPlaybackCloseCaptionToken(token, sizeof(token)));
	EXPECT_STREQ("greeting", token);

	// A slave still shows its own caption while sounds play separately; only with a combined file
	// does it stay silent.
	e.SetCloseCaptionType(CChoreoEvent::CC_SLAVE);
	EXPECT_TRUE(e.GetPlaybackCloseCaptionToken(token, sizeof(token)));
	e.SetUsingCombinedFile(true);
	EXPECT_FALSE(e.GetPlaybackCloseCaptionToken(token, sizeof(token)));
	// The buffer held "greeting" before, so an empty string proves that failure clears it.
	EXPECT_STREQ("", token);

	e.SetCloseCaptionType(CChoreoEvent::CC_DISABLED);
	e.SetUsingCombinedFile(false);
	EXPECT_FALSE(e.GetPlaybackCloseCaptionToken(token, sizeof(token)));

	e.SetCloseCaptionType(CChoreoEvent::CC_MASTER);
	// Five bytes hold four characters and the terminator; a shortened token still counts as
	// success.
	char small[5];
	EXPECT_TRUE(e.GetPlaybackCloseCaptionToken(small, sizeof(small)));
	EXPECT_STREQ("gree", small);
}

// The name is built from the scene's folder below "scenes" and the cleaned token, with backslashes
// turned into slashes. "Hello World!" becomes "Hello_World_", and the gender suffix adds its own
// underscore, hence the double one.
TEST(ChoreoEventCaptions, CombinedFileNames)
{
	struct
	{
		const char* scenefile;
		const char* token;
		int slaves;
		const char* withGender; // null: no name
		const char* plain;
	} cases[] = {
		{"scenes/office/intro.vcd", "Hello World!", 1, "sound/combined/office/Hello_World__$gender.wav",
		 "sound/combined/office/Hello_World_.wav"},
		{"scenes\\office\\lobby\\intro.vcd", "hi", 2, "sound/combined/office/lobby/hi_$gender.wav",
		 "sound/combined/office/lobby/hi.wav"},
		{"scenes/intro.vcd", "hi", 1, "sound/combined/hi_$gender.wav", "sound/combined/hi.wav"},
		// The folder is searched for "scenes" as written, letter for letter.
		{"Scenes\\office\\intro.vcd", "hi", 1, "sound/combined/Scenes/office/hi_$gender.wav",
		 "sound/combined/Scenes/office/hi.wav"},
		{"dialog\\act1\\intro.vcd", "hi", 1, "sound/combined/dialog/act1/hi_$gender.wav",
		 "sound/combined/dialog/act1/hi.wav"},
		{"intro.vcd", "hi", 1, "sound/combined/hi_$gender.wav", "sound/combined/hi.wav"},
		{"scenes/office/intro.vcd", "!?", 1, "sound/combined/office/___$gender.wav", "sound/combined/office/__.wav"},
		{"scenes/office/intro.vcd", "", 1, nullptr, nullptr},
		{"scenes/office/intro.vcd", "hi", 0, nullptr, nullptr},
	};
	for (const auto& c : cases)
	{
		// The scene's file name comes from the reader.
		CChoreoScene scene(nullptr);
		CSceneTokenProcessor tokenizer;
		// A single setting is enough text for the reader to succeed and record the file name.
		tokenizer.SetBuffer(scenetest::TextEngine(), "fps 60");
		ASSERT_TRUE(scene.ParseFromBuffer(c.scenefile, &tokenizer));

		CChoreoEvent e(&scene, CChoreoEvent::SPEAK, "line", "snd");
		e.SetCloseCaptionToken(c.token);
		e.SetNumSlaves(c.slaves);
		char name[256];
		EXPECT_EQ(c.withGender != nullptr, e.ComputeCombinedBaseFileName(name, sizeof(name), true)) << c.scenefile;
		// Rows with a null name expect failure, so the buffer is not looked at for them.
		if (c.withGender)
		{
			EXPECT_STREQ(c.withGender, name);
			EXPECT_TRUE(e.ComputeCombinedBaseFileName(name, sizeof(name), false));
			EXPECT_STREQ(c.plain, name);
		}
	}

	// Token and slave count are both set, so the missing scene is what prevents a name.
	CChoreoEvent noscene(nullptr, CChoreoEvent::SPEAK, "line");
	noscene.SetCloseCaptionToken("hi");
	noscene.SetNumSlaves(1);
	char name[256];
	EXPECT_FALSE(noscene.ComputeCombinedBaseFileName(name, sizeof(name), false));
	CChoreoScene scene(nullptr);
	CChoreoEvent slave(&scene, CChoreoEvent::SPEAK, "line");
	slave.SetCloseCaptionToken("hi");
	slave.SetNumSlaves(1);
	slave.SetCloseCaptionType(CChoreoEvent::CC_SLAVE);
	EXPECT_FALSE(slave.ComputeCombinedBaseFileName(name, sizeof(name), false));
}

// Six bytes leave room for five characters, so the input is cut after "c".
TEST(ChoreoEventCaptions, SanitizeStopsAtTheGivenSize)
{
	char out[6];
	SanitizeCaptionToken("a-b c_9xyz", out, sizeof(out));
	EXPECT_STREQ("a_b_c", out);
	// Each accented letter is two bytes in UTF-8 and the text is handled byte by byte, so each
	// turns into two underscores.
	SanitizeCaptionToken("\xC3\xA9t\xC3\xA9", out, sizeof(out));
	EXPECT_STREQ("__t__", out);
}

} // namespace
