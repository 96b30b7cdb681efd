// Think intervals, the efficiency table, the spread of thinks over ticks and the first-think stagger.
#include "server/ai/ai_think.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int> Ticks(const std::vector<AIThinkCandidate>& candidates)
{
	std::vector<int> ticks;
	for (const AIThinkCandidate& candidate : candidates)
		ticks.push_back(candidate.nextThinkTick);
	return ticks;
}

AIThinkCandidate Candidate(int tick, bool inView = true, float dot = 1.0f, float distance = 0.0f)
{
	AIThinkCandidate candidate;
	candidate.nextThinkTick = tick;
	candidate.inView = inView;
	candidate.facingDot = dot;
	candidate.distance = distance;
	return candidate;
}
} // namespace

TEST(AIThink, DecisionIntervalsAndEfficiencyTable)
{
	EXPECT_FLOAT_EQ(AI_DecisionInterval(AIE_NORMAL), 0.1f);
	EXPECT_FLOAT_EQ(AI_DecisionInterval(AIE_EFFICIENT), 0.2f);
	EXPECT_FLOAT_EQ(AI_DecisionInterval(AIE_VERY_EFFICIENT), 0.4f);
	EXPECT_FLOAT_EQ(AI_DecisionInterval(AIE_SUPER_EFFICIENT), 0.6f);

	const struct
	{
		int state, view, band, efficiency;
	} cases[] = {
		{0, 0, 0, 0}, {0, 0, 2, 1}, {0, 1, 2, 2}, {0, 2, 0, 2}, {0, 2, 2, 3}, // idle
		{1, 1, 0, 0}, {1, 2, 1, 2}, {1, 2, 2, 3},                               // alert
		{2, 0, 1, 0}, {2, 1, 1, 1}, {2, 2, 0, 0}, {2, 2, 2, 2},                 // combat
	};
	for (const auto& c : cases)
		EXPECT_EQ(AI_EfficiencyTableValue(c.state, c.view, c.band), c.efficiency)
			<< "state " << c.state << " view " << c.view << " band " << c.band;
}

TEST(AIThink, RebalanceWindowIsTheTenthOfASecondInTicksAndNeverEmpty)
{
	const struct
	{
		float interval;
		int window;
	} cases[] = {{0.015f, 7}, {0.03f, 3}, {0.1f, 1}, {0.2f, 1}, {0.25f, 1}, {1.0f, 1}};
	for (const auto& c : cases)
		EXPECT_EQ(AI_RebalanceWindow(c.interval), c.window) << c.interval;
}

TEST(AIThink, TenThinksDueOnOneTickSpreadFourThreeThree)
{
	std::vector<AIThinkCandidate> candidates(10, Candidate(100));
	AI_DistributeThinks(candidates, 100, 3);
	EXPECT_EQ(Ticks(candidates), (std::vector<int>{100, 100, 100, 101, 101, 101, 101, 102, 102, 102}));
}

TEST(AIThink, ALaterThinkOpensASlotAtItsOwnTick)
{
	// Two a tick; the first slot keeps one place fewer, as the ten-think case shows.
	std::vector<AIThinkCandidate> candidates = {Candidate(100), Candidate(104), Candidate(100), Candidate(100)};
	AI_DistributeThinks(candidates, 100, 2);
	EXPECT_EQ(Ticks(candidates), (std::vector<int>{100, 101, 101, 104}));
}

TEST(AIThink, VisibleNearAndInFrontThinkFirst)
{
	// Tick order wins; then in view, facing, near, and straight ahead before the edge of view.
	std::vector<AIThinkCandidate> candidates = {
		Candidate(7, false, 1.0f, 10.0f),  // out of view (e.g. spawn flag 0x10)
		Candidate(7, true, -0.5f, 10.0f),  // behind the player
		Candidate(7, true, 0.9f, 900.0f),  // in front, far
		Candidate(7, true, 0.2f, 100.0f),  // in front, near, at the side
		Candidate(7, true, 0.95f, 50.0f),  // in front, near, ahead
		Candidate(6, false, 1.0f, 5000.0f), // due earlier
	};
	const std::vector<float> distances = {5000.0f, 50.0f, 100.0f, 900.0f, 10.0f, 10.0f};
	AI_DistributeThinks(candidates, 6, 6);
	ASSERT_EQ(candidates.size(), distances.size());
	for (size_t i = 0; i < distances.size(); ++i)
		EXPECT_FLOAT_EQ(candidates[i].distance, distances[i]) << i;
	EXPECT_FALSE(candidates[5].inView);
	EXPECT_LT(candidates[4].facingDot, 0.0f);
}

TEST(AIThink, NPCsStartedOnOneTickGetTwentyDifferentOffsets)
{
	AI_ResetThinkStagger();
	const float expected[] = {0.0f, 0.15f, 0.075f, 0.225f, 0.03f};
	for (float offset : expected)
		EXPECT_FLOAT_EQ(AI_StaggeredFirstThink(10.0f), 10.0f + offset);
	for (int i = 5; i < 20; ++i)
		AI_StaggeredFirstThink(10.0f);
	EXPECT_FLOAT_EQ(AI_StaggeredFirstThink(10.0f), 10.0f) << "the 21st wraps to the first entry";
	EXPECT_FLOAT_EQ(AI_StaggeredFirstThink(10.5f), 10.5f) << "a new time starts the table again";
	EXPECT_FLOAT_EQ(AI_StaggeredFirstThink(10.5f), 10.65f);
}
