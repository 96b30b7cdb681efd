// Think intervals, the think stagger and the rebalance of NPC thinks over the coming ticks.
#include "server/ai/ai_think.h"

#include <algorithm>

#include "platform/brodel0/dbg.h"

namespace
{
// Works out how often an NPC runs its full AI step and on which tick. Two table lookups turn
// state, view class and distance band into an efficiency, and an efficiency into seconds.
// AI_DistributeThinks sorts the due thinks in place and moves crowded ones to later ticks, over a
// window such as the one AI_RebalanceWindow computes. First thinks are spread separately, by a
// time and a counter kept in file globals until AI_ResetThinkStagger clears them.
constexpr float kDecisionIntervals[] = {0.1f, 0.2f, 0.4f, 0.6f};

constexpr int kEfficiencyTable[3][3][3] = {
	{{0, 1, 1}, {1, 1, 2}, {2, 3, 3}}, // idle
	{{0, 1, 1}, {0, 1, 1}, {1, 2, 3}}, // alert, script
	{{0, 0, 1}, {0, 1, 1}, {0, 1, 2}}, // combat
};

// Each multiple of 0.015 from 0 to 0.285 appears once, shuffled so that even a few starts cover
// much of the range.
constexpr float kStaggerOffsets[20] = {0.0f,  0.15f,  0.075f, 0.225f, 0.03f, 0.18f, 0.12f,
                                       0.27f, 0.045f, 0.21f,  0.105f, 0.255f, 0.015f, 0.165f,
                                       0.09f, 0.24f,  0.135f, 0.06f,  0.195f, 0.285f};

constexpr float kNearDistance = 600.0f;

float g_flStaggerTime = -1.0f;
int g_nStaggerCount = 0;

// Strict weak order of the candidates: earlier tick, then in view, then in front, then near, then
// more nearly straight ahead.
bool ThinksBefore(const AIThinkCandidate& a, const AIThinkCandidate& b)
{
	if (a.nextThinkTick != b.nextThinkTick)
		return a.nextThinkTick < b.nextThinkTick;
	if (a.inView != b.inView)
		return a.inView;
	// Out of view, facing and distance do not count: the two compare equal and the stable sort
	// keeps their input order.
	if (!a.inView)
		return false;
	bool aBehind = a.facingDot < 0.0f;
	bool bBehind = b.facingDot < 0.0f;
	if (aBehind != bBehind)
		return !aBehind;
	if (aBehind)
		return false;
	bool aNear = a.distance < kNearDistance;
	bool bNear = b.distance < kNearDistance;
	if (aNear != bNear)
		return aNear;
	return a.facingDot > b.facingDot;
}
} // namespace

float AI_DecisionInterval(int efficiency)
{
	// AIE_DORMANT is 4, one past the last entry, so it gets 0.6 like other values out of range.
	if (efficiency < AIE_NORMAL || efficiency > AIE_SUPER_EFFICIENT)
		return kDecisionIntervals[AIE_SUPER_EFFICIENT];
	return kDecisionIntervals[efficiency];
}

int AI_EfficiencyTableValue(int stateBlock, int viewClass, int band)
{
	stateBlock = std::clamp(stateBlock, 0, 2);
	viewClass = std::clamp(viewClass, 0, 2);
	band = std::clamp(band, 0, 2);
	return kEfficiencyTable[stateBlock][viewClass][band];
}

int AI_RebalanceWindow(float tickInterval)
{
	if (tickInterval <= 0.0f)
		return 1;
	// Adding 0.5 rounds to the nearest tick: 0.1 / 0.015 is 6.67, which gives 7.
	return std::max(1, static_cast<int>(0.1f / tickInterval + 0.5f));
}

void AI_DistributeThinks(std::vector<AIThinkCandidate>& candidates, int currentTick, int window, bool debug)
{
	if (candidates.empty())
		return;
	window = std::max(1, window);
	if (candidates.size() > 1)
		std::stable_sort(candidates.begin(), candidates.end(), ThinksBefore);

	int count = static_cast<int>(candidates.size());
	int perSlot = (count + window - 1) / window;
	int slotTick = currentTick;
	// The first slot has one place fewer: 10 thinks due at 100 over 3 ticks make 4 a slot, so 3
	// stay at 100, 4 go to 101 and 3 to 102.
	int placesLeft = perSlot - 1;
	if (debug)
	{
		Msg("Rebalance %d!\n", count);
		Msg("   Distributing %d\n", currentTick);
	}
	for (AIThinkCandidate& candidate : candidates)
	{
		if (placesLeft <= 0 || candidate.nextThinkTick > slotTick)
		{
			// The jump to a later think's own tick keeps it from being set earlier than it was
			// due.
			slotTick = candidate.nextThinkTick > slotTick ? candidate.nextThinkTick : slotTick + 1;
			placesLeft = perSlot;
			if (debug)
				Msg("   Distributing %d\n", slotTick);
		}
		if (candidate.nextThinkTick != slotTick)
		{
			if (debug)
				Msg("      Bumping %d to %d\n", candidate.nextThinkTick, slotTick);
			candidate.nextThinkTick = slotTick;
		}
		else if (debug)
		{
			Msg("      Leaving %d\n", candidate.nextThinkTick);
		}
		--placesLeft;
	}
}

float AI_StaggeredFirstThink(float now)
{
	if (now != g_flStaggerTime)
	{
		g_flStaggerTime = now;
		g_nStaggerCount = 0;
	}
	return now + kStaggerOffsets[g_nStaggerCount++ % 20];
}

void AI_ResetThinkStagger()
{
	g_flStaggerTime = -1.0f;
	g_nStaggerCount = 0;
}
