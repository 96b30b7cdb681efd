#include "server/ai_navigation/ai_tacticalservices.h"

#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_network.h"

void CAI_TacticalServices::AttachNetwork(CAI_Network* network)
{
	m_pNetwork = network;
	m_pPathfinder = GetOuter() ? GetOuter()->GetPathfinder() : nullptr;
}

Vector* CAI_TacticalServices::PositionOfNode(Vector* position, int nodeId) const
{
	CAI_Node* node = m_pNetwork ? m_pNetwork->GetNode(nodeId) : nullptr;
	*position = node ? node->GetPosition(GetOuter() ? GetOuter()->GetHullType() : 0) : Vector(0, 0, 0);
	return position;
}

namespace
{
bool FromNode(const CAI_TacticalServices* services, int node, Vector* result)
{
	if (node == -1)
		return false;
	services->PositionOfNode(result, node);
	return true;
}
} // namespace

bool CAI_TacticalServices::FindCoverPos(const Vector& threatPos, const Vector& threatEyePos, float minDist,
										float maxDist, Vector* result)
{
	return FromNode(this, FindCoverNode(threatPos, threatEyePos, minDist, maxDist), result);
}

// Stand-in: waits for CAI_TacticalServices::FindLateralLos.
bool CAI_TacticalServices::FindLateralCover(const Vector&, float, Vector*) { return false; }

bool CAI_TacticalServices::FindLos(const Vector& threatPos, const Vector& threatEyePos, float minDist, float maxDist,
								   float blockTime, Vector* result)
{
	return FromNode(this, FindLosNode(threatPos, threatEyePos, minDist, maxDist, blockTime), result);
}

bool CAI_TacticalServices::FindBackAwayPos(const Vector& threatPos, Vector* result)
{
	return FromNode(this, FindBackAwayNode(threatPos), result);
}
