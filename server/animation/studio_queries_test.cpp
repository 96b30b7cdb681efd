// Questions asked of a model without an entity: weighted choice, lookups,
// events in a cycle window, the transition graph, body groups, and the
// resolution of activity and event names through the registries.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "brodel1/studio/studio.h"
#include "platform/quenlib/random.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/animation_test_util.h"
#include "server/animation/command_context.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/bone_setup.h"
#include "shared/animation/eventlist.h"
#include "shared/animation/sequence_choice_golden.h"
#include "shared/animation/studio_queries.h"

namespace
{
// The tests name sequences by their order here: light 0, nil 1, heavy 2, sticky 3, plain 4, zeroa
// 5, zerob 6, stomp 7. The trailing number is the activity weight, and the mix of zero, negative
// and positive weights drives the selection cases.
const char* const kModel = R"(
bone root -1 0 0 0 0 0 0
animation a frames 2
key root 0 0 0 0 0 0 0
key root 1 1 0 0 0 0 0
sequence light activity ACT_IDLE 1
anim a
sequence nil activity ACT_IDLE 0
anim a
sequence heavy activity ACT_IDLE 3
anim a
sequence sticky activity ACT_RUN -5
anim a
sequence plain activity ACT_RUN 5
anim a
sequence zeroa activity ACT_WALK 0
anim a
sequence zerob activity ACT_WALK 0
anim a
sequence stomp activity ACT_WALKER_STOMP 1
anim a
)";

TEST(SelectWeightedSequence, DrawsByWeight)
{
	ResetAnimationRegistries();
	CTestModel model(kModel);
	// A fixed seed makes the sampled ratio below repeatable.
	RandomSeed(1234);
	std::map<int, int> picks;
	for (int i = 0; i < 4000; ++i)
		++picks[SelectWeightedSequence(model, ACT_IDLE, -1)];
	// The count is read before any indexing, because indexing a map with a missing key would
	// insert it.
	EXPECT_EQ(picks.count(1), 0u) << "a sequence of weight 0 is never drawn while another has weight";
	// Weights 1 and 3 share the 4000 draws at roughly 1000 to 3000.
	EXPECT_NEAR(static_cast<double>(picks[2]) / picks[0], 3.0, 0.4);

	EXPECT_EQ(SelectWeightedSequence(model, ACT_WALK, -1), 6) << "all weights 0: the last";
	// The third argument is the sequence now playing; with -1 there is none to keep.
	EXPECT_EQ(SelectWeightedSequence(model, ACT_RUN, 3), 3) << "a playing sequence of negative weight stays";
	EXPECT_EQ(SelectWeightedSequence(model, ACT_JUMP, -1), -1);
	EXPECT_EQ(StudioHdr_SelectHeaviestSequence(model, ACT_IDLE), 2);
	EXPECT_EQ(StudioHdr_SelectHeaviestSequence(model, ACT_WALK), -1) << "weight 0 never wins";
	// Without a model the answer is sequence 0, not the -1 that reports a missing activity.
	EXPECT_EQ(SelectWeightedSequence(nullptr, ACT_IDLE, -1), 0);
}

TEST(SelectWeightedSequence, DrawsFromTheRunningCommandsStream)
{
	ResetAnimationRegistries();
	CTestModel model(kModel);
	// Each call starts the command's stream afresh, records twenty picks as digits and ends the
	// command, so two calls can be compared as strings.
	auto drawsWithSeed = [&](int seed)
	{
		std::string picks;
		SetCurrentCommand(nullptr, seed);
		for (int i = 0; i < 20; ++i)
			picks += std::to_string(SelectWeightedSequence(model, ACT_IDLE, -1));
		ClearCurrentCommand();
		return picks;
	};
	RandomSeed(1);
	std::string first = drawsWithSeed(77);
	// The engine's stream is moved elsewhere between the runs; picks drawn from it would very
	// likely differ.
	RandomSeed(999);
	EXPECT_EQ(drawsWithSeed(77), first) << "the command's seed decides, not the engine's stream";
	EXPECT_FALSE(IsCommandRunning());
}

TEST(StudioQueries, LookupsAndActivities)
{
	ResetAnimationRegistries();
	CTestModel model(kModel);
	StudioHdr_VerifyActivityIndex(model); // as precaching the model does
	// The weighted pick below draws from the engine's stream: start it where this test expects.
	RandomSeed(1234);
	EXPECT_EQ(StudioHdr_LookupSequence(model, "HEAVY"), 2) << "labels ignore case";
	EXPECT_EQ(StudioHdr_LookupSequence(model, "ACT_RUN"), 4) << "an activity name picks by weight";
	EXPECT_EQ(StudioHdr_LookupSequence(model, "nothing_at_all"), -1);
	EXPECT_EQ(StudioHdr_LookupSequence(nullptr, "light"), 0);
	EXPECT_STREQ(GetSequenceName(model, 2), "heavy");
	EXPECT_STREQ(GetSequenceActivityName(model, 3), "ACT_RUN");
	{
		// The capture lives only in this block, around the one call expected to log.
		qv::LogCapture log;
		EXPECT_STREQ(GetSequenceName(model, 40), "Unknown");
		EXPECT_TRUE(log.Contains("Bad sequence in GetSequenceName() for model")) << log.Text();
	}
	int weight = 0;
	EXPECT_EQ(StudioHdr_GetSequenceActivity(model, 3, &weight), ACT_RUN);
	// The weight comes back with its sign, not clamped to 0.
	EXPECT_EQ(weight, -5);

	// A private activity is registered on first use, and the model resolves again after the registry is rebuilt.
	int stomp = StudioHdr_GetSequenceActivity(model, 7);
	EXPECT_EQ(stomp, ActivityList_IndexForName("ACT_WALKER_STOMP"));
	EXPECT_GE(stomp, LAST_SHARED_ACTIVITY);
	StudioHdr_VerifyActivityIndex(model);
	ResetAnimationRegistries();
	// Another name is registered first so that ACT_WALKER_STOMP gets a different number than
	// before. If the numbers matched, a model still holding the old one would pass unnoticed.
	ActivityList_RegisterPrivateActivity("ACT_EARLIER");
	EXPECT_EQ(SelectWeightedSequence(model, stomp, -1), -1) << "the old number is gone";
	EXPECT_EQ(SelectWeightedSequence(model, ActivityList_IndexForName("ACT_WALKER_STOMP"), -1), 7);
}

TEST(GetSequenceLinearMotion, BadSequencesReportNineTimes)
{
	CTestModel model(kModel);
	const float poses[STUDIO_MAX_POSE_PARAMS] = {};
	qv::LogCapture log;
	// Starting from nonzero values shows that a bad sequence clears the output.
	Vector motion(1, 1, 1);
	for (int i = 0; i < 10; ++i)
		GetSequenceLinearMotion(model, 50, poses, &motion);
	EXPECT_EQ(motion, Vector(0, 0, 0));
	size_t count = 0;
	// Each search resumes one character past the last match, which counts every report in the log.
	for (size_t at = log.Text().find("Bad sequence (50 out of 8 max)"); at != std::string::npos;
		 at = log.Text().find("Bad sequence (50 out of 8 max)", at + 1))
		++count;
	// Ten bad calls leave nine reports: the tenth is silent.
	EXPECT_EQ(count, 9u);
}

// Sequence 0 loops and sequence 1 does not. The events are deliberately not all in time order, so
// the tests can tell model order from time order.
const char* const kEvents = R"(
bone root -1 0 0 0 0 0 0
animation a frames 2
key root 0 0 0 0 0 0 0
key root 1 1 0 0 0 0 0
sequence loop loop
anim a
event 0.05 100 early
event 0.2 101
event 0.4 102
event 0.5 103
event 0.95 104 late
event 0.6 5001
event 0.71 AE_CL_PLAYSOUND client
event 0.72 AE_NPC_LEFTFOOT
event 0.73 AE_WALKER_STOMP
sequence once
anim a
event 0.95 104
event 0.05 100
event 1.0 105
)";

// Collects the event numbers in a window, separated by spaces. The returned index is passed back
// in to resume the scan, and 0 serves both as the starting value and as the end of the scan.
std::string EventsIn(const StudioHdr* model, int sequence, float start, float end)
{
	std::string found;
	animevent_t event;
	int index = 0;
	while ((index = NextAnimationEvent(model, sequence, &event, start, end, index, 2.5f)) != 0)
	{
		found += (found.empty() ? "" : " ") + std::to_string(event.event);
		// The event carries the time the caller passed in, not its cycle within the sequence.
		EXPECT_EQ(event.eventtime, 2.5f);
	}
	return found;
}

TEST(NextAnimationEvent, Windows)
{
	ResetAnimationRegistries();
	CTestModel model(kEvents);
	// The private name is registered up front because its number is needed to build the expected
	// strings.
	int stomp = EventList_AddModelPrivateEvent("AE_WALKER_STOMP");
	struct Case
	{
		const char* what;
		int sequence;
		float start, end;
		std::string events;
	};
	// The wrapped window from 0.9 to 0.1 takes in 0.95 and 0.05 yet lists 100 first, as the model
	// does. In the window from 0.55 to 0.75, 5001 and the client sound are skipped, leaving the
	// left foot as 1 and the stomp.
	const Case cases[] = {
		{"the end is exclusive, the start inclusive", 0, 0.2f, 0.4f, "101"},
		{"a looping window wraps", 0, 0.9f, 0.1f, "100 104"},
		{"a window that does not loop finds nothing when reversed", 1, 0.9f, 0.1f, ""},
		{"named events resolve; client and high-numbered events are the client's", 0, 0.55f, 0.75f,
		 "1 " + std::to_string(stomp)},
		{"events in model order", 1, 0.0f, 1.01f, "104 100 105"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(EventsIn(model, c.sequence, c.start, c.end), c.events) << c.what;

	animevent_t event;
	NextAnimationEvent(model, 0, &event, 0.0f, 0.1f, 0, 0.0f);
	EXPECT_STREQ(event.options, "early");
	EXPECT_TRUE(StudioHdr_SequenceHasEvent(model, 0, 1));
	EXPECT_FALSE(StudioHdr_SequenceHasEvent(model, 1, 1));

	// A rebuilt registry renumbers private names, and the model follows.
	ResetAnimationRegistries();
	// This takes a private number ahead of the stomp, so the stomp cannot get its old one back.
	EventList_AddModelPrivateEvent("AE_FIRST");
	int renumbered = EventList_AddModelPrivateEvent("AE_WALKER_STOMP");
	EXPECT_NE(renumbered, stomp);
	EXPECT_EQ(EventsIn(model, 0, 0.65f, 0.75f), "1 " + std::to_string(renumbered));
}

TEST(NextAnimationEvent, OptionsFillingTheirFieldStayBounded)
{
	CTestModel model(kEvents);
	model.builder.m_sequences[0].events[0].options = std::string(80, 'x');
	// The longer options are set on the builder, so the model must be rebuilt before its record is
	// looked up.
	model.Rebuild();
	// The builder cuts options to 63; fill the field's last byte as a model may.
	const StudioEvent* record = StudioSeq_Event(StudioHeader_GetSequenceDesc(model, 0), 0);
	// This overwrites the terminator, leaving 64 characters with no end inside the field. The copy
	// in the event must supply its own.
	const_cast<char*>(StudioEvent_Options(record))[63] = 'y';
	animevent_t event;
	NextAnimationEvent(model, 0, &event, 0.0f, 0.1f, 0, 0.0f);
	EXPECT_EQ(std::string(event.options), std::string(63, 'x') + "y");
}

TEST(FindTransitionSequence, WalksTheGraph)
{
	CTestModel model(R"(
bone root -1 0 0 0 0 0 0
animation a
key root 0 0 0 0 0 0 0
node standing
node crouching
node prone
transition standing prone crouching
transition crouching prone prone
transition prone standing crouching
sequence stand
anim a
nodes standing standing
sequence crouchdown
anim a
nodes standing crouching reverse
sequence liedown
anim a
nodes crouching prone reverse
sequence lie
anim a
nodes prone prone
sequence free
anim a
)");
	// The direction is 1 for forward and -1 for backward play, given as input and compared again
	// after the call.
	struct Case
	{
		int current, goal, direction;
		int sequence, newDirection;
	};
	// Going from lie to stand, the graph sends prone to standing by way of crouching. No sequence
	// runs from prone to crouching, so liedown, marked reverse, is played backwards.
	const Case cases[] = {
		{0, 3, 1, 1, 1},  // first step from standing toward prone
		{1, 3, 1, 2, 1},  // then on from crouching
		{3, 0, 1, 2, -1}, // back up by playing a reversible step backwards
		{4, 3, 1, 3, 1},  // a sequence outside the graph goes straight to its goal
		{0, 0, 1, 0, 1},  // already there
	};
	for (const Case& c : cases)
	{
		// The query writes through the pointer, so it gets a copy of the constant case's
		// direction.
		int direction = c.direction;
		EXPECT_EQ(StudioHdr_FindTransitionSequence(model, c.current, c.goal, &direction), c.sequence)
			<< c.current << " -> " << c.goal;
		EXPECT_EQ(direction, c.newDirection) << c.current << " -> " << c.goal;
	}
	// Nodes count from 1, so the second one declared is 2.
	EXPECT_STREQ(StudioHeader_NodeName(model, 2), "crouching");
	EXPECT_STREQ(StudioHeader_NodeName(model, 9), "Invalid node");
}

TEST(Bodygroups, PackedChoices)
{
	CTestModel model(R"(
bone root -1 0 0 0 0 0 0
bodygroup head 3
bodygroup hat 3 base 3
bodygroup broken 2 base 0
)");
	// A group's choice is body / base % count: for the hat, 13 / 3 = 4 and 4 % 3 = 1.
	int body = 13;
	EXPECT_EQ(StudioHdr_GetBodygroup(model, body, 1), 1);
	StudioHdr_SetBodygroup(model, body, 1, 2);
	// Going from choice 1 to 2 adds one base of 3, and the remainder below that base, the head's
	// share, stays 1.
	EXPECT_EQ(body, 16);
	StudioHdr_SetBodygroup(model, body, 1, 3);
	EXPECT_EQ(body, 16) << "a choice beyond the group's count";
	StudioHdr_SetBodygroup(model, body, 7, 0);
	EXPECT_EQ(body, 16) << "a group beyond the model";
	// A base of 0 would divide by zero: the group reads as choice 0 and cannot be set.
	EXPECT_EQ(StudioHdr_GetBodygroup(model, body, 2), 0);
	StudioHdr_SetBodygroup(model, body, 2, 1);
	EXPECT_EQ(body, 16);
	EXPECT_EQ(StudioHdr_FindBodygroupByName(model, "HAT"), 1);
	EXPECT_EQ(StudioHdr_FindBodygroupByName(model, "cape"), -1);
	EXPECT_STREQ(StudioHdr_GetBodygroupName(model, 5), "");
	EXPECT_EQ(StudioHdr_GetBodygroupCount(model, 0), 3);
}
} // namespace

TEST(SelectWeightedSequence, PredictedDrawsMatchTheClientsTable)
{
	ResetAnimationRegistries();
	CTestModel model(sequence_choice_golden::kModel);
	for (const auto& c : sequence_choice_golden::kCases)
	{
		SetCurrentCommand(nullptr, c.seed);
		// The engine's stream gets a different seed from the command's, for example 38 for a seed
		// of 1, so the picks should match the table only when they come from the command.
		RandomSeed(c.seed * 31 + 7);
		EXPECT_EQ(SelectWeightedSequence(model, ACT_IDLE, -1), c.pick) << c.seed;
		// The playing sequence of negative weight stays, whatever the seed.
		EXPECT_EQ(SelectWeightedSequence(model, ACT_IDLE, 3), 3) << c.seed;
		// Ending the command in every pass keeps it from staying current for later tests.
		ClearCurrentCommand();
	}
}
