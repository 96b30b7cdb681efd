#pragma once
// Picks one direction of travel out of weighted wishes: pulls toward arcs to
// follow, pushes away from arcs to avoid, scored in three-degree slots.
#include <vector>

#include "brodel1/math/vector.h"

#include "server/entity/ehandle.h"

enum AI_MoveSuggType_t
{
	AIMST_MOVE = 0,
	AIMST_AVOID_DANGER = 1,
	AIMST_AVOID_OBJECT = 2,
	AIMST_AVOID_NPC = 3,
	AIMST_AVOID_WORLD = 4,
	AIMST_NO_KNOWLEDGE = 5,
	AIMST_OSCILLATION_DETERRANCE = 6,
	AIMST_INVALID = 7,
};

enum
{
	AIMS_FAVOR_LEFT = 0x1,
	AIMS_FAVOR_RIGHT = 0x2,
};

struct AI_MoveSuggestion_t
{
	AI_MoveSuggestion_t() = default;
	AI_MoveSuggestion_t(int type, float weight, float yaw, float span, CBaseEntity* obstacle = nullptr, int flags = 0)
		: type(type), weight(weight), yaw(yaw), span(span), hObstacle(obstacle), flags(flags)
	{
	}
	int type = AIMST_INVALID;
	float weight = 0.0f;
	float yaw = 0.0f;
	float span = 0.0f;
	EHANDLE hObstacle;
	int flags = 0;
};

class CAI_MoveSolver
{
public:
	CAI_MoveSolver() { m_Regulations.reserve(8); }

	void AddRegulation(const AI_MoveSuggestion_t& suggestion) { m_Regulations.push_back(suggestion); }
	void ClearRegulations() { m_Regulations.clear(); }
	int NumRegulations() const { return static_cast<int>(m_Regulations.size()); }
	bool HasRegulationForObstacle(CBaseEntity* obstacle) const;

	// The best yaw (degrees) for the suggestions and the standing regulations; false when nothing pulls anywhere.
	bool Solve(const AI_MoveSuggestion_t* suggestions, int count, float* yaw) const;
	static void NormalizeSuggestions(AI_MoveSuggestion_t* suggestions, int count);
	// Every arc pushed away from (with the standing regulations), as two red fans from the origin whose length
	// grows with the push.
	void DrawSuggestions(const AI_MoveSuggestion_t* suggestions, int count, const Vector& origin) const;

private:
	std::vector<AI_MoveSuggestion_t> m_Regulations;
};
