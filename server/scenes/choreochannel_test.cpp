/*
 * Checks the list handling, copying and save marks of actors and channels, then the two passes
 * that fit a channel's events to each other. The first tests build their own objects; the later
 * ones share a fixture whose helpers create events in a scene and link them to one actor and one
 * channel. Events are often added out of time order, so that the results show the passes sort by
 * start time and not by order of creation.
 */
#include "server/scenes/choreochannel.h"

#include <gtest/gtest.h>

#include "server/scenes/choreoactor.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"

namespace
{

// The channels live on the stack, which works because an actor does not delete what it lists.
TEST(ChoreoActor, ChannelListEditing)
{
	CChoreoChannel a("mouth"), b("eyes"), c("body"), stranger("x");
	CChoreoActor actor("mira");
	for (CChoreoChannel* ch : {&a, &b, &c})
		actor.AddChannel(ch);

	// Differs in case from "mouth" and is still found.
	EXPECT_EQ(&a, actor.FindChannel("Mouth"));
	EXPECT_EQ(nullptr, actor.FindChannel("hands"));
	EXPECT_EQ(nullptr, actor.GetChannel(-1));
	EXPECT_EQ(nullptr, actor.GetChannel(3));
	EXPECT_EQ(2, actor.FindChannelIndex(&c));
	EXPECT_EQ(-1, actor.FindChannelIndex(&stranger));

	// Removing a channel that was not added changes nothing.
	actor.RemoveChannel(&stranger);
	EXPECT_EQ(3, actor.GetNumChannels());
	actor.RemoveChannel(&b);
	ASSERT_EQ(2, actor.GetNumChannels());
	EXPECT_EQ(&a, actor.GetChannel(0));
	EXPECT_EQ(&c, actor.GetChannel(1));
	actor.SwapChannels(0, 1);
	EXPECT_EQ(&c, actor.GetChannel(0));
	// Index 5 is out of range, so the swap is ignored and c stays in front.
	actor.SwapChannels(0, 5);
	EXPECT_EQ(&c, actor.GetChannel(0));

	CChoreoEvent e1(nullptr), e2(nullptr);
	a.AddEvent(&e1);
	a.AddEvent(&e2);
	EXPECT_EQ(nullptr, a.GetEvent(-1));
	EXPECT_EQ(nullptr, a.GetEvent(2));
	a.RemoveEvent(&e1);
	// With e1 gone, e2 has moved down from index 1 to 0.
	EXPECT_EQ(0, a.FindEventIndex(&e2));
}

// Source objects come from a scene, while the copies are plain allocations that the test has to
// delete itself.
TEST(ChoreoActor, CopyCreatesLinkedChannelsAndEvents)
{
	CChoreoScene scene(nullptr);
	CChoreoActor src("mira");
	src.SetMienwrightModelName("models/mira.mdl");
	src.SetActive(false);
	for (int c = 0; c < 2; ++c)
	{
		CChoreoChannel* channel = scene.AllocChannel();
		channel->SetName(c == 0 ? "face" : "body");
		channel->SetActor(&src);
		src.AddChannel(channel);
		for (int e = 0; e < 3; ++e)
		{
			CChoreoEvent* event = scene.AllocEvent();
			event->SetName((std::string(channel->GetName()) + std::to_string(e)).c_str());
			event->SetActor(&src);
			event->SetChannel(channel);
			channel->AddEvent(event);
		}
	}

	CChoreoActor copy;
	copy = src;
	EXPECT_STREQ("mira", copy.GetName());
	EXPECT_STREQ("models/mira.mdl", copy.GetMienwrightModelName());
	EXPECT_FALSE(copy.GetActive());
	ASSERT_EQ(2, copy.GetNumChannels());
	// Counts the events visited: two channels of three give 6, so an empty copy cannot pass by
	// skipping the inner loop.
	int events = 0;
	for (int c = 0; c < 2; ++c)
	{
		CChoreoChannel* channel = copy.GetChannel(c);
		EXPECT_NE(src.GetChannel(c), channel);
		EXPECT_EQ(&copy, channel->GetActor());
		EXPECT_STREQ(src.GetChannel(c)->GetName(), channel->GetName());
		for (int e = 0; e < channel->GetNumEvents(); ++e, ++events)
		{
			CChoreoEvent* event = channel->GetEvent(e);
			EXPECT_NE(src.GetChannel(c)->GetEvent(e), event);
			EXPECT_EQ(channel, event->GetChannel());
			EXPECT_EQ(&copy, event->GetActor());
			// A copied event still refers to the source's scene although it is not on that scene's
			// lists.
			EXPECT_EQ(&scene, event->GetScene());
			EXPECT_STREQ(src.GetChannel(c)->GetEvent(e)->GetName(), event->GetName());
		}
	}
	EXPECT_EQ(6, events);
	// Copying must not relink the source's own channels and events to the new actor.
	EXPECT_EQ(&src, src.GetChannel(0)->GetActor());
	EXPECT_EQ(&src, src.GetChannel(0)->GetEvent(0)->GetActor());

	// The copies belong to no scene list; free them here.
	for (int c = 0; c < copy.GetNumChannels(); ++c)
	{
		for (int e = 0; e < copy.GetChannel(c)->GetNumEvents(); ++e)
			delete copy.GetChannel(c)->GetEvent(e);
		delete copy.GetChannel(c);
	}
}

// An event without actor and channel is reached by the scene's marking but not by the actor's,
// which runs down through its channels.
TEST(ChoreoActor, MarkForSaveAllLeavesGlobalEventsAlone)
{
	CChoreoScene scene(nullptr);
	CChoreoActor* actor = scene.AllocActor();
	CChoreoChannel* channel = scene.AllocChannel();
	actor->AddChannel(channel);
	channel->SetActor(actor);
	CChoreoEvent* owned = scene.AllocEvent();
	owned->SetActor(actor);
	owned->SetChannel(channel);
	channel->AddEvent(owned);
	CChoreoEvent* global = scene.AllocEvent();

	scene.MarkForSaveAll(true);
	EXPECT_TRUE(actor->IsMarkedForSave());
	EXPECT_TRUE(channel->IsMarkedForSave());
	EXPECT_TRUE(owned->IsMarkedForSave());
	EXPECT_TRUE(global->IsMarkedForSave());

	actor->MarkForSaveAll(false);
	EXPECT_FALSE(actor->IsMarkedForSave());
	EXPECT_FALSE(channel->IsMarkedForSave());
	EXPECT_FALSE(owned->IsMarkedForSave());
	EXPECT_TRUE(global->IsMarkedForSave());
}

// ---- caption groups ---------------------------------------------------------

struct ChannelFixture : ::testing::Test
{
	// The helpers allocate from this scene; the actor and the channel are linked to the events but
	// do not own them.
	CChoreoScene scene{nullptr};
	CChoreoActor actor{"mira"};
	CChoreoChannel channel{"audio"};

	// Adds a speak event to the channel; without a role given it starts as a master, as new events
	// do.
	CChoreoEvent* Speak(const char* name, float start, float end, const char* token,
						CChoreoEvent::CloseCaptionType role = CChoreoEvent::CC_MASTER)
	{
		CChoreoEvent* e = scene.AllocEvent();
		e->SetType(CChoreoEvent::SPEAK);
		e->SetName(name);
		e->SetParameters((std::string("snd.") + name).c_str());
		e->SetStartTime(start);
		e->SetEndTime(end);
		e->SetCloseCaptionToken(token);
		e->SetCloseCaptionType(role);
		e->SetActor(&actor);
		e->SetChannel(&channel);
		channel.AddEvent(e);
		return e;
	}

	CChoreoEvent* Gesture(const char* name, float start, float end)
	{
		CChoreoEvent* e = Speak(name, start, end, "");
		// Changing the type also clears the fixed length that SPEAK had set.
		e->SetType(CChoreoEvent::GESTURE);
		return e;
	}
};

// Covers a group of three whose tokens differ in case, a slave without a token, a disabled event
// and a token used by one event.
TEST_F(ChannelFixture, CaptionGroupsFormByTokenInStartOrder)
{
	CChoreoEvent* third = Speak("c", 3.0f, 3.5f, "greeting");
	// Entered as a slave, but its start at 1 is the earliest of the group, which makes it the
	// master.
	CChoreoEvent* first = Speak("a", 1.0f, 1.5f, "Greeting", CChoreoEvent::CC_SLAVE);
	CChoreoEvent* second = Speak("b", 2.0f, 2.5f, "GREETING");
	// The master's flag is expected to reach both slaves.
	first->SetUsingCombinedFile(true);
	third->SetNumSlaves(9);
	CChoreoEvent* loneSlave = Speak("d", 4.0f, 5.0f, "", CChoreoEvent::CC_SLAVE);
	loneSlave->SetNumSlaves(4);
	// Shares the group's token, yet must not join it because its caption is disabled.
	CChoreoEvent* disabled = Speak("e", 5.0f, 6.0f, "greeting", CChoreoEvent::CC_DISABLED);
	disabled->SetUsingCombinedFile(true);
	CChoreoEvent* single = Speak("f", 6.0f, 7.0f, "farewell", CChoreoEvent::CC_SLAVE);
	single->SetNumSlaves(2);

	channel.ReconcileCloseCaption();

	EXPECT_EQ(CChoreoEvent::CC_MASTER, first->GetCloseCaptionType());
	EXPECT_EQ(2, first->GetNumSlaves());
	// This is the end of "c", the slave that starts last.
	EXPECT_FLOAT_EQ(3.5f, first->GetLastSlaveEndTime());
	for (CChoreoEvent* slave : {second, third})
	{
		EXPECT_EQ(CChoreoEvent::CC_SLAVE, slave->GetCloseCaptionType());
		EXPECT_FLOAT_EQ(0.0f, slave->GetLastSlaveEndTime());
		EXPECT_TRUE(slave->IsUsingCombinedFile());
	}
	EXPECT_EQ(9, third->GetNumSlaves()); // a slave's count is left as it was

	EXPECT_EQ(CChoreoEvent::CC_MASTER, loneSlave->GetCloseCaptionType());
	EXPECT_EQ(0, loneSlave->GetNumSlaves());
	EXPECT_EQ(CChoreoEvent::CC_DISABLED, disabled->GetCloseCaptionType());
	EXPECT_FALSE(disabled->IsUsingCombinedFile());
	EXPECT_EQ(CChoreoEvent::CC_MASTER, single->GetCloseCaptionType());
	EXPECT_EQ(0, single->GetNumSlaves());

	char token[64];
	EXPECT_TRUE(first->GetPlaybackCloseCaptionToken(token, sizeof(token)));
	// The master shows the token in its own spelling, not in that of the event added first.
	EXPECT_STREQ("Greeting", token);
	// A slave in a combined file gives no token.
	EXPECT_FALSE(second->GetPlaybackCloseCaptionToken(token, sizeof(token)));

	std::vector<CChoreoEvent*> sorted;
	EXPECT_TRUE(channel.GetSortedCombinedEventList("greeting", sorted));
	EXPECT_EQ((std::vector<CChoreoEvent*>{first, second, third}), sorted);
	// The lone "farewell" event became a master without slaves, which the combined list leaves
	// out.
	EXPECT_FALSE(channel.GetSortedCombinedEventList("farewell", sorted));
	EXPECT_TRUE(sorted.empty());
}

// Without a combined file a slave keeps its role but still answers with a caption token at
// playback.
TEST_F(ChannelFixture, SlavesWithoutCombinedFileShowTheirOwnToken)
{
	CChoreoEvent* master = Speak("a", 0.0f, 1.0f, "intro");
	CChoreoEvent* slave = Speak("b", 1.0f, 2.0f, "intro");
	channel.ReconcileCloseCaption();
	ASSERT_EQ(CChoreoEvent::CC_SLAVE, slave->GetCloseCaptionType());
	EXPECT_FALSE(master->IsUsingCombinedFile());
	char token[64];
	EXPECT_TRUE(slave->GetPlaybackCloseCaptionToken(token, sizeof(token)));
	EXPECT_STREQ("intro", token);
}

// Neither gesture has tags, so the pair is not fitted; just the earlier one changes, from 2 to 4
// into 0 to 4.
TEST_F(ChannelFixture, GestureFittingMovesFirstGestureToSceneStart)
{
	CChoreoEvent* late = Gesture("late", 5.0f, 6.0f);
	CChoreoEvent* early = Gesture("early", 2.0f, 4.0f);
	channel.ReconcileGestureTimes();
	EXPECT_FLOAT_EQ(0.0f, early->GetStartTime());
	EXPECT_FLOAT_EQ(4.0f, early->GetEndTime());
	EXPECT_FLOAT_EQ(5.0f, late->GetStartTime());
	EXPECT_FLOAT_EQ(6.0f, late->GetEndTime());
}

// The first gesture is stretched until its exit tag meets the entry tag of the second, and its
// other tag must stay at its scene time.
TEST_F(ChannelFixture, GestureFittingHandsOverAtEntryTag)
{
	CChoreoEvent* prev = Gesture("wave", 0.0f, 2.0f);
	prev->AddAbsoluteTag(CChoreoEvent::PLAYBACK, "apex", 0.25f);
	prev->AddAbsoluteTag(CChoreoEvent::PLAYBACK, "out", 0.5f);
	// Index 1 is "out", because tags are kept sorted by percentage.
	prev->GetAbsoluteTag(CChoreoEvent::PLAYBACK, 1)->SetExit(true);
	CChoreoEvent* next = Gesture("point", 3.0f, 5.0f);
	next->AddAbsoluteTag(CChoreoEvent::PLAYBACK, "in", 0.25f); // scene time 3.5
	next->GetAbsoluteTag(CChoreoEvent::PLAYBACK, 0)->SetEntry(true);

	channel.ReconcileGestureTimes();

	// decay = (1 - 0.5) x 2 = 1; the wave now ends at 3.5 + 1 = 4.5 and leaves at 3.5.
	EXPECT_FLOAT_EQ(4.5f, prev->GetEndTime());
	EXPECT_NEAR(3.5f, prev->FindExitTag(CChoreoEvent::PLAYBACK)->GetAbsoluteTime(), 1e-5);
	// The apex was at 0.25 x 2 = 0.5 s and stays there, its percentage falling to 0.5 / 4.5, about
	// 0.11.
	EXPECT_NEAR(0.5f, prev->FindAbsoluteTag(CChoreoEvent::PLAYBACK, "apex")->GetAbsoluteTime(), 1e-5);
	// Only the first gesture in time is moved to 0.
	EXPECT_FLOAT_EQ(3.0f, next->GetStartTime());
}

} // namespace
