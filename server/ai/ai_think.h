// How often NPCs think and how their thinks are spread over the ticks.
#pragma once

#include <vector>

class CAI_BaseNPC;

enum AI_Efficiency_t
{
	AIE_NORMAL,
	AIE_EFFICIENT,
	AIE_VERY_EFFICIENT,
	AIE_SUPER_EFFICIENT,
	AIE_DORMANT,
};

enum AI_MoveEfficiency_t
{
	AIME_NORMAL,
	AIME_EFFICIENT,
};

// Seconds until the next full AI step at an efficiency (dormant NPCs never run it).
float AI_DecisionInterval(int efficiency);

// The efficiency table: stateBlock 0 idle, 1 alert (and script), 2 combat; viewClass 0 in view and in
// front, 1 in view not in front, 2 not in view; band 0..2 by distance.
int AI_EfficiencyTableValue(int stateBlock, int viewClass, int band);

// Ticks over which a rebalance spreads the thinks due in the next 0.1 s; at least one, so that a
// coarse tick never leaves an empty window.
int AI_RebalanceWindow(float tickInterval);

struct AIThinkCandidate
{
	CAI_BaseNPC* npc = nullptr;
	int nextThinkTick = 0;
	bool inView = false;
	float facingDot = 0.0f;
	float distance = 0.0f;
};

// Sorts the candidates (nearest in time, then visible, in front and near first) and gives each the
// tick it should think on so that at most ceil(n / window) share a tick; the new tick is written into
// nextThinkTick.
void AI_DistributeThinks(std::vector<AIThinkCandidate>& candidates, int currentTick, int window,
                         bool debug = false);

// The first think of an NPC started at `now`: NPCs started on the same tick get different offsets
// from a table of twenty, so they do not all think on one tick.
float AI_StaggeredFirstThink(float now);
void AI_ResetThinkStagger();
