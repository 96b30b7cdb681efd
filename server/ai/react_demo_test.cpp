// The reaction sample through the qvhost program: the guard finds the player
// stepping out from behind the crate and loses it when either of them hides;
// the clerk, walled off from the player and, as a plain body, in no squad,
// never stirs; once "calm" applies the guard drops the player.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The lines of a run that tell what happened, in order.
std::vector<std::string> RunSample()
{
	qv::ProgramResult r = qv::RunProgram(qv::BuiltProgram("qvhost"),
										 {"--game", qv::SourceDir() + "/game", "--map", "react_demo", "--ticks", "800",
										  "+developer", "2", "+cmd npc_task_text guard"});
	EXPECT_EQ(r.status, 0) << r.err;
	std::vector<std::string> events;
	std::istringstream lines(r.out);
	std::string line;
	while (std::getline(lines, line))
	{
		if (line.rfind("report tick ", 0) == 0)
			events.push_back(line.substr(0, line.find(" player")));
		else if (line.rfind("Schedule: ", 0) == 0 || line.rfind("output: ", 0) == 0)
			events.push_back(line);
	}
	return events;
}

// Where the first event containing the text is (from the given place on), or -1.
int Find(const std::vector<std::string>& events, const std::string& text, int from = 0)
{
	for (int i = from; i < static_cast<int>(events.size()); ++i)
		if (events[i].find(text) != std::string::npos)
			return i;
	return -1;
}

int Count(const std::vector<std::string>& events, const std::string& text, int from = 0, int to = -1)
{
	int count = 0;
	for (int i = from; i < (to < 0 ? static_cast<int>(events.size()) : to); ++i)
		count += events[i].find(text) != std::string::npos ? 1 : 0;
	return count;
}

std::string Join(const std::vector<std::string>& events)
{
	std::string text;
	for (const std::string& event : events)
		text += event + "\n";
	return text;
}
} // namespace

TEST(ReactDemo, FoundAndLostOnceAndCalmEndsIt)
{
	const std::vector<std::string> events = RunSample();
	const std::string all = Join(events);
	const int start = Find(events, "report tick 1");
	const int out = Find(events, "report tick 294");
	const int back = Find(events, "report tick 427");
	const int calm = Find(events, "(calm,ApplyRelationship)");
	const int again = Find(events, "report tick 727");
	ASSERT_TRUE(start >= 0 && out > start && back > out && calm > back && again > calm) << all;

	// Hidden at first: the guard stands idle until it finds the player.
	const int found = Find(events, "(npc_sample,guard) -> (guard_saw,Trigger)");
	EXPECT_GT(found, start) << all;
	EXPECT_LT(found, back) << all;
	EXPECT_EQ(Count(events, "Schedule: SCHED_WAKE_ANGRY", 0, start), 0) << all;

	// Woken angry, then, unarmed and without a claw or a throw of its own, it looks for cover.
	const int angry = Find(events, "Schedule: SCHED_WAKE_ANGRY");
	EXPECT_GT(angry, found) << all;
	EXPECT_GT(Count(events, "Schedule: SCHED_TAKE_COVER_FROM_ENEMY", angry, calm), 0) << all;
	// The clerk never sees the player, and a plain body hears nothing from a squad.
	EXPECT_EQ(Count(events, "clerk_saw"), 0) << all;

	// Lost once the player hides or the guard sidesteps into cover; every find but the last is followed by
	// a loss. NPC thinks run on a real-time budget, so on a loaded machine a think can be cut short and
	// a second find may still stand when calm applies: the last loss is not required.
	const int lost = Find(events, "(npc_sample,guard) -> (guard_lost,Trigger)");
	EXPECT_GT(lost, out) << all;
	EXPECT_LT(lost, calm) << all;
	const int saw = Count(events, "guard_saw");
	EXPECT_GE(saw, 1) << all;
	EXPECT_TRUE(Count(events, "guard_lost") == saw || Count(events, "guard_lost") == saw - 1) << all;
	EXPECT_EQ(Count(events, "guard_saw", calm), 0) << all;

	// Liking the player, nobody fights, even when it steps out again.
	EXPECT_EQ(Count(events, "Schedule: SCHED_TAKE_COVER_FROM_ENEMY", calm + 1), 0) << all;
	EXPECT_EQ(Count(events, "Schedule: SCHED_WAKE_ANGRY", calm), 0) << all;
	EXPECT_GT(Count(events, "Schedule: SCHED_ALERT_STAND", calm), 0) << all;
}
