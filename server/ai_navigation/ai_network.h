#pragma once
// The node network the NPCs route over. No node graph is
// built yet: "BigNet" exists, reports itself loaded and holds no nodes, so every
// node search answers -1.
#include <cstddef>
#include <vector>

#include "brodel1/math/vector.h"

class CAI_Node
{
public:
	explicit CAI_Node(const Vector& origin) : m_vOrigin(origin) {}
	// Nodes sit at one height for every hull until hull offsets come with the graph.
	Vector GetPosition(int hull) const { return m_vOrigin; }

private:
	Vector m_vOrigin;
};

class CAI_Network
{
public:
	int NumNodes() const { return static_cast<int>(m_Nodes.size()); }
	CAI_Node* GetNode(int id) const { return id >= 0 && id < NumNodes() ? m_Nodes[static_cast<size_t>(id)] : nullptr; }
	// The node nearest a point, or -1.
	int NearestNodeToPoint(const Vector&) const { return -1; }

private:
	std::vector<CAI_Node*> m_Nodes;
};

class CAI_NetworkManager
{
public:
	// Called from the world's precache ("ai_network"): makes "BigNet".
	static void InitializeAINetworks();
	static void ShutdownAINetworks();
	static bool NetworksLoaded();
};

// "BigNet", the network every NPC uses; none outside a level.
extern CAI_Network* g_pBigAINet;
