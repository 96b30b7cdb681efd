/*
 * Turns pulls and pushes into one yaw by laying them over a circle of 120 three-degree slots.
 * Solve copies the caller's suggestions together with the standing regulations, has
 * NormalizeSuggestions make their raw weights signed by type, adds them up slot by slot and takes
 * the highest positive sum. DrawSuggestions does the same merging and normalizing, so it shows the
 * pushes that Solve scores.
 */
#include "server/ai_navigation/ai_movesolver.h"

#include <cmath>
#include <vector>

#include "server/entry/debugoverlay.h"

namespace
{
constexpr int kSlots = 120;
constexpr float kSlotDegrees = 3.0f;

struct WeightRange
{
	float min, max;
};
// Indexed by AI_MoveSuggType_t, so the rows must keep the enum's order. A raw weight of 0.5 gives
// a move 0.2 + 0.5 * 0.8 = 0.6 and an obstacle to avoid -0.125; rows with equal ends give the same
// push for any raw weight from 0.01 up.
const WeightRange kRanges[] = {{0.2f, 1.0f},  {0.0f, -0.25f}, {0.0f, -0.25f}, {0.0f, -0.25f},
							   {0.0f, -0.25f}, {-1.0f, -1.0f}, {-0.6f, -0.6f}, {0.0f, 0.0f}};

float WrapDegrees(float yaw)
{
	yaw = std::fmod(yaw, 360.0f);
	if (yaw < 0.0f)
		yaw += 360.0f;
	// Adding 360 to a tiny negative yaw can round to exactly 360, which has to read as 0.
	return yaw >= 360.0f ? 0.0f : yaw;
}
} // namespace

bool CAI_MoveSolver::HasRegulationForObstacle(CBaseEntity* obstacle) const
{
	for (const AI_MoveSuggestion_t& regulation : m_Regulations)
		if (regulation.hObstacle.Get() == obstacle)
			return true;
	return false;
}

void CAI_MoveSolver::NormalizeSuggestions(AI_MoveSuggestion_t* suggestions, int count)
{
	for (int i = 0; i < count; ++i)
	{
		AI_MoveSuggestion_t& s = suggestions[i];
		const int type = s.type >= 0 && s.type <= AIMST_INVALID ? s.type : AIMST_INVALID;
		const WeightRange& range = kRanges[type];
		s.weight = s.weight < 0.01f ? 0.0f : range.min + s.weight * (range.max - range.min);
		s.yaw = WrapDegrees(s.yaw);
	}
}

bool CAI_MoveSolver::Solve(const AI_MoveSuggestion_t* suggestions, int count, float* yaw) const
{
	if (count <= 0)
		return false;
	if (count == 1 && suggestions[0].type == AIMST_MOVE && m_Regulations.empty())
	{
		*yaw = suggestions[0].yaw;
		return true;
	}

	std::vector<AI_MoveSuggestion_t> all(suggestions, suggestions + count);
	all.insert(all.end(), m_Regulations.begin(), m_Regulations.end());
	NormalizeSuggestions(all.data(), static_cast<int>(all.size()));

	float sums[kSlots] = {};
	float best[kSlots] = {};
	const AI_MoveSuggestion_t* bestSuggestion[kSlots] = {};
	for (const AI_MoveSuggestion_t& s : all)
	{
		// A pull at yaw 90 with span 30 starts at 75 degrees: first is 25, width 11 and centre 5,
		// so it covers slots 25 to 35 and peaks at slot 30.
		const int first = static_cast<int>(WrapDegrees(s.yaw - s.span * 0.5f) / kSlotDegrees) % kSlots;
		const int width = static_cast<int>(s.span / kSlotDegrees) + 1;
		const int centre = static_cast<int>(std::lround(s.span / (2.0f * kSlotDegrees)));
		for (int i = 0; i < width; ++i)
		{
			float value = s.weight;
			if (value > 0.0f)
			{
				// Left of the centre lies above the centre yaw.
				const bool favoured = (i > centre && (s.flags & AIMS_FAVOR_LEFT)) ||
									  (i < centre && (s.flags & AIMS_FAVOR_RIGHT));
				value *= 1.0f - static_cast<float>(std::abs(i - centre)) / 1200.0f * (favoured ? 0.9f : 1.0f);
			}
			const int slot = (first + i) % kSlots;
			sums[slot] += value;
			if (value > best[slot])
			{
				best[slot] = value;
				bestSuggestion[slot] = &s;
			}
		}
	}

	int winner = -1;
	for (int i = 0; i < kSlots; ++i)
		if (sums[i] > 0.0f && (winner == -1 || sums[i] > sums[winner]))
			winner = i;
	if (winner == -1)
		return false;
	*yaw = static_cast<float>(winner) * kSlotDegrees;
	// A slot stands for its lower edge; a pull at 91 degrees that wins slot 30 gives back 91
	// instead of 90.
	if (const AI_MoveSuggestion_t* s = bestSuggestion[winner])
		if (s->yaw > *yaw && s->yaw <= *yaw + kSlotDegrees)
			*yaw = s->yaw;
	return true;
}

void CAI_MoveSolver::DrawSuggestions(const AI_MoveSuggestion_t* suggestions, int count, const Vector& origin) const
{
	std::vector<AI_MoveSuggestion_t> all(suggestions, suggestions + (count > 0 ? count : 0));
	all.insert(all.end(), m_Regulations.begin(), m_Regulations.end());
	NormalizeSuggestions(all.data(), static_cast<int>(all.size()));
	auto along = [&](float yaw, float length) {
		const float radians = yaw * 0.017453292f;
		return origin + Vector(std::cos(radians), std::sin(radians), 0.0f) * length;
	};
	for (const AI_MoveSuggestion_t& s : all)
	{
		if (s.weight >= 0.0f)
			continue;
		const float length = -s.weight * 40.0f + 10.0f;
		const Vector left = along(s.yaw - s.span * 0.5f, length);
		const Vector centre = along(s.yaw, length);
		const Vector right = along(s.yaw + s.span * 0.5f, length);
		DebugOverlay_Triangle(origin, left, centre, 255, 0, 0, 48, false, 0.1f);
		DebugOverlay_Triangle(origin, centre, right, 255, 0, 0, 48, false, 0.1f);
	}
}
