#pragma once
// The level's node graph: nodes NPCs route between, the links that join them
// with the ways each hull may use them, zones of connected nodes, and the
// search for the node nearest a point with its short-lived cache. The graph
// is filled by the node entities, the graph file or the builder; until those
// run it stays empty and every search answers -1.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "brodel1/math/vector.h"
#include "platform/engine/spatial_partition.h"
#include "server/ai_navigation/ai_hull.h"

class CAI_BaseNPC;
class CAI_DynamicLink;
class CAI_Hint;
class CAI_Link;

enum NodeType
{
	NODE_ANY = 0,
	NODE_DELETED = 1,
	NODE_GROUND = 2,
	NODE_AIR = 3,
	NODE_CLIMB = 4,
};

enum NodeInfoBits
{
	bits_NODE_CLIMB_BOTTOM = 0x1,
	bits_NODE_CLIMB_ON = 0x2,
	bits_NODE_CLIMB_EXIT_FORWARD = 0x4,
	bits_NODE_CLIMB_EXIT_LEFT = 0x8,
	bits_NODE_CLIMB_EXIT_RIGHT = 0x10,
	bits_NODE_NEEDS_REBUILD = 0x10000000,
	bits_NODE_EDITOR_CHANGED = 0x20000000,
	bits_NODE_WONT_FIT_HULL = 0x40000000,
	bits_NODE_FALLEN = 0x80000000,
};

enum MoveBits
{
	bits_CAP_MOVE_GROUND_BIT = 0x1,
	bits_CAP_MOVE_JUMP_BIT = 0x2,
	bits_CAP_MOVE_FLY_BIT = 0x4,
	bits_CAP_MOVE_CLIMB_BIT = 0x8,
};

enum LinkBits
{
	bits_LINK_STALE_SUGGESTED = 0x1,
	bits_LINK_OFF = 0x1000,
};

enum
{
	MAX_NODES = 1500,
	AI_MAX_NODE_LINKS = 30,
	NEARNODE_CACHE_SIZE = 32,
};

enum Zone_e
{
	AI_NODE_ZONE_UNKNOWN = 0,
	AI_NODE_ZONE_SOLO = 1,
	AI_NODE_ZONE_UNIVERSAL = 3,
	AI_NODE_FIRST_ZONE = 4,
};

class CAI_Link
{
public:
	int DestNodeID(int srcId) const { return OtherEnd(srcId); }
	int OtherEnd(int nodeId) const { return nodeId == m_iSrcID ? m_iDestID : m_iSrcID; }

	int m_iSrcID = -1;
	int m_iDestID = -1;
	int m_iAcceptedMoveTypes[NUM_HULLS] = {};
	int m_LinkInfo = 0;
	float m_timeStaleExpires = 0.0f;
	CAI_DynamicLink* m_pDynamicLink = nullptr;
};

class CAI_Node
{
public:
	CAI_Node(int id, const Vector& origin, float yaw);

	int GetId() const { return m_iID; }
	const Vector& GetOrigin() const { return m_vOrigin; }
	// Build helpers that place a node for one kind of NPC (the strider's hub height) move it here.
	void SetOrigin(const Vector& origin) { m_vOrigin = origin; }
	// Where a hull stands at the node.
	Vector GetPosition(int hull) const;
	float GetYaw() const { return m_flYaw; }
	NodeType GetType() const { return m_eNodeType; }
	void SetType(NodeType type) { m_eNodeType = type; }
	int GetInfo() const { return m_eNodeInfo; }
	void SetInfo(int info) { m_eNodeInfo = info; }
	float GetHeightOffset(int hull) const { return m_flVOffset[hull]; }
	void SetHeightOffset(int hull, float offset) { m_flVOffset[hull] = offset; }
	int GetZone() const { return m_zone; }
	void SetZone(int zone) { m_zone = zone; }
	CAI_Hint* GetHint() const { return m_pHint; }
	void SetHint(CAI_Hint* hint) { m_pHint = hint; }

	int NumLinks() const { return static_cast<int>(m_Links.size()); }
	CAI_Link* GetLinkByIndex(int i) const { return m_Links[static_cast<size_t>(i)]; }
	// False (with a message) for a 31st link.
	bool AddLink(CAI_Link* link);
	void RemoveLink(CAI_Link* link);
	CAI_Link* FindLink(int otherId) const;
	CAI_Link* ShuffledLink(int i) const;
	void AdvanceShuffle();

	bool IsLocked() const;
	void Lock(float duration);
	void Unlock();
	float GetNextUseTime() const { return m_flNextUseTime; }

private:
	int m_iID;
	Vector m_vOrigin;
	float m_flVOffset[NUM_HULLS] = {};
	float m_flYaw;
	NodeType m_eNodeType = NODE_GROUND;
	int m_eNodeInfo = 0;
	std::vector<CAI_Link*> m_Links;
	int m_zone = 0;
	float m_flNextUseTime = 0.0f;
	CAI_Hint* m_pHint = nullptr;
	int m_iFirstShuffledLink = 0;
};

// Candidate nodes of a box search, and how far each lies.
class INodeListFilter
{
public:
	virtual ~INodeListFilter() = default;
	virtual bool Accepts(CAI_Node* node) = 0;
	virtual float DistanceSqr(CAI_Node* node) = 0;
};

// What a nearest-node search asks of its caller: is this node the answer, and shall the search go on after a refusal.
class INearestNodeFilter
{
public:
	virtual ~INearestNodeFilter() = default;
	virtual bool Accepts(int nodeId) = 0;
	virtual bool KeepSearching() = 0;
};

// Nodes an NPC could use, measured from a search point.
class CNodeFilter : public INodeListFilter
{
public:
	CNodeFilter(CAI_BaseNPC* npc, const Vector& point);
	bool Accepts(CAI_Node* node) override;
	float DistanceSqr(CAI_Node* node) override;

private:
	CAI_BaseNPC* m_pNPC;
	Vector m_pos;
	int m_capabilities;
};

struct NearNode
{
	float distSqr;
	int nodeIndex;
};

class CAI_Network : public IPartitionEnumerator
{
public:
	CAI_Network();
	virtual ~CAI_Network();
	// The graph takes part in no partition walk of its own: every element found lets the walk go on.
	IterationReply EnumElement(IHandleEntity*) override { return ITERATION_CONTINUE; }
	CAI_Network(const CAI_Network&) = delete;
	CAI_Network& operator=(const CAI_Network&) = delete;

	int NumNodes() const { return m_iNumNodes; }
	CAI_Node* GetNode(int id) const { return id >= 0 && id < m_iNumNodes && m_pAInode ? m_pAInode[id] : nullptr; }
	CAI_Node** AccessNodes() const { return m_pAInode; }

	CAI_Node* AddNode(const Vector& origin, float yaw);
	CAI_Link* CreateLink(int srcId, int destId, CAI_DynamicLink* dynamicLink = nullptr);
	bool IsConnected(int a, int b) const;

	int FindNearestNode(CAI_BaseNPC* npc, const Vector& point, bool checkVisibility,
						INearestNodeFilter* filter = nullptr);
	int FindNearestNode(const Vector& point, bool checkVisibility)
	{
		return FindNearestNode(nullptr, point, checkVisibility, nullptr);
	}
	// Up to maxCount nodes inside the box the filter accepts, nearest first.
	int CollectNodesInBox(NearNode* out, int maxCount, const Vector& mins, const Vector& maxs,
						  INodeListFilter* filter) const;

	int LookupNearestCache(const Vector& point, int hull, int* slot) const;
	int CachedNearestForNPC(const Vector& point, CAI_BaseNPC* npc, int* slot);
	void StoreNearestCache(const Vector& point, int node, int hull);

	Vector NodePosition(int hull, int index) const;
	Vector NodePositionForNPC(const CAI_BaseNPC* npc, int index) const;
	float NodeYaw(int index) const;

	// The set member (bit per node) with the smallest value; the first met keeps a tie; -1 for an empty set.
	static int FindLowestMember(const std::vector<uint64_t>& set, const float* values, int count);

private:
	struct NearestCacheEntry
	{
		Vector position;
		float expiration;
		int node;
		int hull;
	};

	int m_iNumNodes = 0;
	CAI_Node** m_pAInode = nullptr;
	NearestCacheEntry m_NearestCache[NEARNODE_CACHE_SIZE];
	int m_iNearestCacheNext = NEARNODE_CACHE_SIZE - 1;
};

// Numbers the connected components: solo nodes 1, the others from 4 up in id order.
void AI_InitNetworkZones(CAI_Network* network);

// "BigNet", the network every NPC uses, owned by the level's network manager; none outside a level.
extern CAI_Network* g_pBigAINet;
