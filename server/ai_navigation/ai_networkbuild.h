#pragma once
// Builds the node graph from the nodes the map placed: settles every node's
// height per hull, adds the exit nodes of climb nodes, finds which nodes see
// each other, drops neighbours that a nearer one in the same direction makes
// redundant, tests every remaining pair for every hull with the test hull and
// the move probe, links the pairs that passed and numbers the zones.
#include <cstdint>
#include <vector>

#include "brodel1/math/vector.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/pointentity.h"

class CAI_Network;
class CAI_Node;

// The invisible NPC the builder borrows to ask whether a hull fits at a node and can move between two.
class CAI_TestHull : public CAI_BaseNPC
{
public:
	QV_CLASS(CAI_TestHull, CAI_BaseNPC);
	~CAI_TestHull() override;

	void Spawn() override;
	void Precache() override;
	int ObjectCaps() override { return BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION; }
	bool IsJumpLegal(const Vector& start, const Vector& apex, const Vector& end) const override;

	// What the hull needs while the level may still precache: it is made on first use,
	// a second into the level when the graph is built, too late to precache its model.
	static void PrecacheForLevel();
	// Created on first use; a hull still lent out is lent again with a warning.
	static CAI_TestHull* GetTestHull();
	static void ReturnTestHull();

private:
	bool m_bInUse = false;
};

// The game's say in a full graph build: when the game registers an entity
// class "ai_network_build_helper", one is made for the build and removed at its
// end, and sees every node the map placed right after its height setup.
class CAI_NetworkBuildHelper : public CLogicalEntity
{
public:
	QV_CLASS(CAI_NetworkBuildHelper, CLogicalEntity);
	virtual void PostInitNodePosition(CAI_Network* network, CAI_Node* node) = 0;
};

class CAI_NodeGraphBuilder
{
public:
	void Build(CAI_Network* network);
	// Live editing: the nodes marked changed, and those near them, are placed and linked again.
	void Rebuild(CAI_Network* network);
	void InitNodePosition(CAI_Network* network, CAI_Node* node);
	static void InitZones(CAI_Network* network);
	// The two ends of every dynamic link become each other's neighbours, whatever lies between them.
	void ForceDynamicLinkNeighbors(CAI_Network* network);

	// The floor up to 384 units below the point, and how far above it the point is.
	static float GetFloorZ(const Vector& point);
	static float GetFloorDistance(const Vector& point) { return point.z - GetFloorZ(point); }

	// The connection move bit (0 for none) of one pair for one hull; the test hull must be borrowed.
	// trace: print each step's finding (the pair chosen with "ai_debug_node_connect").
	int ComputeConnection(CAI_Network* network, CAI_Node* a, CAI_Node* b, int hull, bool trace = false);

private:
	void InitGroundPosition(CAI_Network* network, CAI_Node* node);
	void InitClimbPosition(CAI_Network* network, CAI_Node* node);
	void InitNeighbors(CAI_Network* network, CAI_Node* node);
	void InitLinks(CAI_Network* network, CAI_Node* node);
	// Empties the link lists of the given nodes; a link left in no list is deleted.
	static void EmptyLinkLists(CAI_Network* network, const std::vector<bool>& nodes);
	bool IsNeighbor(int a, int b) const { return m_neighbors[static_cast<size_t>(a)][static_cast<size_t>(b)]; }
	void SetNeighbor(int a, int b, bool on) { m_neighbors[static_cast<size_t>(a)][static_cast<size_t>(b)] = on; }

	std::vector<std::vector<bool>> m_neighbors;
	std::vector<bool> m_neighborsDone;
	CAI_TestHull* m_pTestHull = nullptr;
};

extern CAI_NodeGraphBuilder g_AINetworkBuilder;

// The height of the floor up to 2048 units below the point (a static prop standing there counts).
float FindFloorBelow(const Vector& point);
