#pragma once
// Where an NPC can take cover, see its enemy from or back away to. The
// searches run over the node network; with no nodes they find nothing (-1).
#include "brodel1/math/vector.h"
#include "server/ai/ai_component.h"

class CAI_Network;
class CAI_Pathfinder;

class CAI_TacticalServices : public CAI_Component
{
public:
	using CAI_Component::CAI_Component;

	// Binds the network and keeps the NPC's pathfinder as it is now.
	void AttachNetwork(CAI_Network* network);
	CAI_Network* GetNetwork() const { return m_pNetwork; }
	CAI_Pathfinder* GetPathfinder() const { return m_pPathfinder; }

	bool FindCoverPos(const Vector& threatPos, const Vector& threatEyePos, float minDist, float maxDist, Vector* result);
	bool FindLateralCover(const Vector& threatEyePos, float minDist, Vector* result);
	bool FindLos(const Vector& threatPos, const Vector& threatEyePos, float minDist, float maxDist,
				 float blockTime, Vector* result);
	bool FindBackAwayPos(const Vector& threatPos, Vector* result);
	// The position of a node of the bound network for the NPC's hull; the zero vector for an id it lacks.
	Vector* PositionOfNode(Vector* position, int nodeId) const;

private:
	// The node searches find nothing yet, so the cover, line-of-fire and back-away tasks fail.
	// Stand-in: waits for CAI_TacticalServices::FindLateralLos.
	int FindCoverNode(const Vector&, const Vector&, float, float) const { return -1; }
	int FindLosNode(const Vector&, const Vector&, float, float, float) const { return -1; }
	int FindBackAwayNode(const Vector&) const { return -1; }

	CAI_Network* m_pNetwork = nullptr;
	CAI_Pathfinder* m_pPathfinder = nullptr;
};
