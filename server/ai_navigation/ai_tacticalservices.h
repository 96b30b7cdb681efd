#pragma once
// Where an NPC can take cover, see its enemy from or back away to. The node
// searches run over the node graph nearest first; with no graph they find
// nothing (-1). Every candidate is confirmed by the NPC itself and, for the
// sidestep searches, by a move test. Nothing here moves the NPC.
#include "brodel1/math/vector.h"
#include "server/ai/ai_component.h"
#include "shared/entity/datadesc.h"

class CAI_Network;
class CAI_Node;
class CAI_Pathfinder;

class CAI_TacticalServices : public CAI_Component
{
public:
	// Saves nothing: the network and pathfinder are bound again when the NPC is created.
	DATA_DECLARE_PLAIN();
	using CAI_Component::CAI_Component;

	// Binds the network and keeps the NPC's pathfinder as it is now.
	void AttachNetwork(CAI_Network* network);
	CAI_Network* GetNetwork() const { return m_pNetwork; }
	CAI_Pathfinder* GetPathfinder() const { return m_pPathfinder; }

	bool FindCoverPos(const Vector& threatPos, const Vector& threatEyePos, float minDist, float maxDist, Vector* result);
	bool FindCoverPos(const Vector& searchCenter, const Vector& threatPos, const Vector& threatEyePos, float minDist,
					  float maxDist, Vector* result);
	// The nearest node from the centre hiding it from the threat's eyes; locked for a second when found.
	int FindCoverNode(const Vector& searchCenter, const Vector& threatPos, const Vector& threatEyePos, float minDist,
					  float maxDist);
	int FindCoverNode(const Vector& threatPos, const Vector& threatEyePos, float minDist, float maxDist);

	bool FindLateralCover(const Vector& threatEyePos, float minDist, Vector* result);
	bool FindLateralCover(const Vector& threatEyePos, float minDist, float lateralDist, int checks, Vector* result);
	bool FindLateralCover(const Vector& start, const Vector& threatEyePos, float minDist, float lateralDist,
						  int checks, Vector* result);
	// A spot beside the NPC, up to five steps of 48 units either way, from which it can shoot the target.
	bool FindLateralLos(const Vector& targetPos, Vector* result);

	bool FindLos(const Vector& targetPos, const Vector& targetEyePos, float minDist, float maxDist, float blockTime,
				 Vector* result);
	bool FindLos(const Vector& targetPos, const Vector& targetEyePos, float minDist, float maxDist, float blockTime,
				 const Vector& avoidDir, Vector* result);
	// Never the node nearest the NPC itself; the answer is locked for blockTime.
	int FindLosNode(const Vector& targetPos, const Vector& targetEyePos, float minDist, float maxDist,
					float blockTime, const Vector& avoidDir);

	bool FindBackAwayPos(const Vector& awayFrom, Vector* result);
	int FindBackAwayNode(const Vector& awayFrom);

	// The position of a node of the bound network for the NPC's hull; the zero vector for an id it lacks.
	Vector* PositionOfNode(Vector* position, int nodeId) const;

private:
	template <typename Visit>
	void ForEachNeighbour(CAI_Node* node, int firstLink, int startNode, Visit visit);
	bool TestLateralCover(const Vector& threatEyePos, const Vector& position, float minDistSqr);
	bool TestLateralLos(const Vector& targetPos, const Vector& position);
	bool GroundMoveTo(const Vector& position);

	CAI_Network* m_pNetwork = nullptr;
	CAI_Pathfinder* m_pPathfinder = nullptr;
};
