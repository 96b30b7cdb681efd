#pragma once
// Steering in the horizontal plane when the straight move is blocked: a fan
// of probes and the obstacles nearby become arcs to avoid, the goal an arc to
// follow, and the move solver picks the heading. It refuses to turn almost
// back on its last answer and gives up on a target it stopped closing on.
#include <vector>

#include "brodel1/math/vector.h"
#include "server/ai_navigation/ai_movesolver.h"
#include "server/entity/ehandle.h"

class CAI_BaseNPC;
class CBaseEntity;
struct AILocalMoveGoal_t;
struct AIMoveTrace_t;

class CAI_SteerSolver
{
public:
	explicit CAI_SteerSolver(CAI_BaseNPC* npc);

	void Reset();
	float LookAheadDist(float speed) const;
	void AddObstacle(const Vector& center, float radius, CBaseEntity* entity, int kind);
	bool HasObstacles() const { return !m_Obstacles.empty(); }
	bool Solve(const AILocalMoveGoal_t& goal, float distClear, Vector* solution);

	bool IsStalled() const { return m_bStalled; }
	float SolvedYaw() const { return m_flSolvedYaw; }
	const CAI_MoveSolver& MoveSolver() const { return m_MoveSolver; }

private:
	struct Obstacle
	{
		Vector center;
		float radius;
		int kind;
		EHANDLE entity;
	};

	bool IsTargetStalled(const AILocalMoveGoal_t& goal);
	void SuggestFromProbes(const AILocalMoveGoal_t& goal, float distClear, float probeDist, float arc, int probes);
	bool ProbeDirection(const AILocalMoveGoal_t& goal, float centerYaw, float probeDist, float step, int index);
	void SuggestFromTrace(const AILocalMoveGoal_t& goal, const AIMoveTrace_t& trace, float probeDist, float yaw,
						  float span);
	float BlockedWeight(const AIMoveTrace_t& trace, float blockedFraction) const;
	float WeighForMover(CBaseEntity* entity, float weight) const;
	void GatherNearbyActors(const AILocalMoveGoal_t& goal, float probeDist);
	bool SuggestFromObstacles(float probeDist);
	bool ChooseDirection(const AILocalMoveGoal_t& goal, const AIMoveTrace_t& trace, float arc, bool guardReversal,
						 Vector* solution);
	Vector PitchFlyDirection(const AILocalMoveGoal_t& goal, const Vector& direction) const;
	float NPCRadius() const;

	CAI_BaseNPC* m_pNPC;
	Vector m_vSolvedTarget;
	bool m_bSolved = false;
	float m_flSolvedYaw = 0.0f;
	Vector m_vSolvedDir;
	float m_flNearestDist;
	float m_flNearestTime;
	bool m_bStalled = false;
	bool m_bObstructed = false;
	std::vector<Obstacle> m_Obstacles;
	CAI_MoveSolver m_MoveSolver;
};
