/*
 * Keeps the node graph in an array indexed by node id and answers which node lies nearest a point.
 * AddNode and then CreateLink fill it, and AI_InitNetworkZones has to run after the linking so
 * that IsConnected can compare zone numbers instead of walking the graph. FindNearestNode first
 * tries a small ring of recent answers, then gathers close candidates through CNodeFilter and
 * tests them nearest first for fit, sight and the caller's own filter. What it finds, a failure
 * included, goes into the ring for later searches near the same point with the same hull.
 */
#include "server/ai_navigation/ai_network.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <queue>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_trace.h"

CAI_Network* g_pBigAINet = nullptr;

namespace
{
// Nonzero stops both reading and storing of nearest-node answers, so each search walks the nodes.
ConVar ai_no_node_cache("ai_no_node_cache", "0");

// Compared with squared distances, which spares a square root: an answer is reused for points less
// than 24 units from the one it was found for.
constexpr float kCacheRadiusSqr = 24.0f * 24.0f;
constexpr float kCacheLife = 10.0f;
constexpr int kMaxNearestCandidates = 10;
constexpr unsigned int kNodeFitMask = 0x2400B;
} // namespace

// --- nodes -------------------------------------------------------------------------------------

CAI_Node::CAI_Node(int id, const Vector& origin, float yaw) : m_iID(id), m_vOrigin(origin), m_flYaw(yaw)
{
	m_Links.reserve(4);
}

Vector CAI_Node::GetPosition(int hull) const
{
	// An index outside the offset table is measured as a human, which keeps the reads below in
	// bounds. Node types other than ground and climb return the bare origin.
	if (hull < 0 || hull >= NUM_HULLS)
		hull = HULL_HUMAN;
	Vector position = m_vOrigin;
	if (m_eNodeType == NODE_GROUND)
	{
		position.z += m_flVOffset[hull];
	}
	else if (m_eNodeType == NODE_CLIMB)
	{
		// The hull stands half its width plus 8 units off the climb line. For a width of 32, d is
		// 24; at yaw 0 forward is (1,0) and right is (0,-1), so a left exit lands at (-24,48) from
		// the origin, a forward exit at (24,0) and a node without exit bits at (-24,0).
		const float d = AI_HullWidth(hull) * 0.5f + 8.0f;
		const float yaw = m_flYaw * 0.017453292f;
		const Vector forward(std::cos(yaw), std::sin(yaw), 0.0f);
		const Vector right(forward.y, -forward.x, 0.0f);
		if (m_eNodeInfo & bits_NODE_CLIMB_EXIT_FORWARD)
			position += forward * d;
		else if (m_eNodeInfo & bits_NODE_CLIMB_EXIT_LEFT)
			position += right * (-2.0f * d) - forward * d;
		else if (m_eNodeInfo & bits_NODE_CLIMB_EXIT_RIGHT)
			position += right * (2.0f * d) - forward * d;
		else
			position -= forward * d;
		position.z += m_flVOffset[hull];
	}
	return position;
}

bool CAI_Node::AddLink(CAI_Link* link)
{
	if (NumLinks() >= AI_MAX_NODE_LINKS)
	{
		DevMsg("Node %d has too many links\n", m_iID);
		return false;
	}
	m_Links.push_back(link);
	return true;
}

void CAI_Node::RemoveLink(CAI_Link* link)
{
	// Unlists the link at this end without deleting it; the other node still holds its pointer.
	auto it = std::find(m_Links.begin(), m_Links.end(), link);
	if (it != m_Links.end())
		m_Links.erase(it);
}

CAI_Link* CAI_Node::FindLink(int otherId) const
{
	for (CAI_Link* link : m_Links)
		if (link->OtherEnd(m_iID) == otherId)
			return link;
	return nullptr;
}

CAI_Link* CAI_Node::ShuffledLink(int i) const
{
	// Calling with i from 0 to NumLinks()-1 visits each link once from a rotating start: with 3
	// links and a start of 2 the order is 2, 0, 1. The modulo also covers a start left too high by
	// RemoveLink.
	return m_Links.empty() ? nullptr : m_Links[static_cast<size_t>((m_iFirstShuffledLink + i) % NumLinks())];
}

void CAI_Node::AdvanceShuffle()
{
	if (++m_iFirstShuffledLink >= NumLinks())
		m_iFirstShuffledLink = 0;
}

// The comparison is strict, so Unlock, which sets the time to now, frees the node at once. Lock
// overwrites the time, so a shorter lock replaces a longer one.
bool CAI_Node::IsLocked() const { return m_flNextUseTime > Now(); }
void CAI_Node::Lock(float duration) { m_flNextUseTime = Now() + duration; }
void CAI_Node::Unlock() { m_flNextUseTime = Now(); }

// --- filters -----------------------------------------------------------------------------------

CNodeFilter::CNodeFilter(CAI_BaseNPC* npc, const Vector& point)
	: m_pNPC(npc), m_pos(point), m_capabilities(npc ? npc->CapabilitiesGet() : 0)
{
}

bool CNodeFilter::Accepts(CAI_Node* node)
{
	if (node->GetType() == NODE_DELETED)
		return false;
	// Without an NPC there are no abilities to check, so any node that is not deleted will do.
	if (!m_pNPC)
		return true;
	// An NPC now flying is held to air nodes even if it can also walk; the tests below go by what
	// it is able to do, not by how it is moving.
	if (m_pNPC->GetNavigator() && m_pNPC->GetNavType() == NAV_FLY && node->GetType() != NODE_AIR)
		return false;
	if (node->GetType() == NODE_AIR && !(m_capabilities & bits_CAP_MOVE_FLY_BIT))
		return false;
	if (node->GetType() == NODE_GROUND && !(m_capabilities & bits_CAP_MOVE_GROUND_BIT))
		return false;
	return !m_pNPC->IsNodeOutsideHintGroup(node->GetId(), node->GetHint());
}

float CNodeFilter::DistanceSqr(CAI_Node* node)
{
	// Measures to where this NPC's hull would stand, which can differ from the origin that the box
	// search tests.
	const Vector position = m_pNPC ? node->GetPosition(m_pNPC->GetHullType()) : node->GetOrigin();
	return (position - m_pos).LengthSqr();
}

// --- network -----------------------------------------------------------------------------------

CAI_Network::CAI_Network()
{
	for (NearestCacheEntry& entry : m_NearestCache)
	{
		entry.expiration = FLT_MIN;
		entry.node = -1;
		entry.hull = HULL_NONE;
	}
}

CAI_Network::~CAI_Network()
{
	if (!m_pAInode)
		return;
	for (int i = 0; i < m_iNumNodes; ++i)
	{
		CAI_Node* node = m_pAInode[i];
		if (!node)
			continue;
		// Nodes are freed in ascending order, and each link is taken off the higher node's list
		// before deletion. A link still listed here therefore never leads to a lower node that is
		// already gone.
		for (int l = 0; l < node->NumLinks(); ++l)
		{
			CAI_Link* link = node->GetLinkByIndex(l);
			const int other = link->OtherEnd(i);
			// Each link is listed by both its nodes and deleted by the lower one.
			if (other > i && other < m_iNumNodes && m_pAInode[other])
			{
				m_pAInode[other]->RemoveLink(link);
				delete link;
			}
			else if (other < 0 || other >= m_iNumNodes || other == i)
			{
				delete link;
			}
		}
		delete node;
	}
	delete[] m_pAInode;
}

CAI_Node* CAI_Network::AddNode(const Vector& origin, float yaw)
{
	// The trailing parentheses zero the array, and the null first slot is what marks it as holding
	// no nodes yet.
	if (!m_pAInode || !m_pAInode[0])
	{
		delete[] m_pAInode;
		m_pAInode = new CAI_Node*[MAX_NODES]();
	}
	if (m_iNumNodes >= MAX_NODES)
	{
		DevMsg("ERROR: too many nodes in map, deleting last node.\n");
		delete m_pAInode[--m_iNumNodes];
		m_pAInode[m_iNumNodes] = nullptr;
	}
	// The id equals the array index; GetNode, the destructor and the zone fill all rely on that.
	CAI_Node* node = new CAI_Node(m_iNumNodes, origin, yaw);
	m_pAInode[m_iNumNodes++] = node;
	return node;
}

CAI_Link* CAI_Network::CreateLink(int srcId, int destId, CAI_DynamicLink* dynamicLink)
{
	CAI_Node* source = GetNode(srcId);
	CAI_Node* dest = GetNode(destId);
	if (!source || !dest)
	{
		DevMsg("Attempted to create link to node that doesn't exist\n");
		return nullptr;
	}
	if (source == dest)
	{
		DevMsg("Attempted to link a node to itself\n");
		return nullptr;
	}
	// Both ends are checked before anything is allocated, so neither AddLink below can fail and
	// leave a link listed at one end only.
	if (source->NumLinks() >= AI_MAX_NODE_LINKS || dest->NumLinks() >= AI_MAX_NODE_LINKS)
	{
		DevMsg("Node %d has too many links\n", source->NumLinks() >= AI_MAX_NODE_LINKS ? srcId : destId);
		return nullptr;
	}
	// A new link accepts no move type for any hull until the caller fills in m_iAcceptedMoveTypes.
	auto* link = new CAI_Link;
	link->m_iSrcID = srcId;
	link->m_iDestID = destId;
	link->m_pDynamicLink = dynamicLink;
	source->AddLink(link);
	dest->AddLink(link);
	return link;
}

bool CAI_Network::IsConnected(int a, int b) const
{
	if (a < 0 || a >= m_iNumNodes || b < 0 || b >= m_iNumNodes)
	{
		DevMsg("IsConnected called with invalid node IDs!\n");
		return false;
	}
	// Tested before the zones, so a solo node still counts as connected to itself.
	if (a == b)
		return true;
	const int zoneA = m_pAInode[a]->GetZone();
	const int zoneB = m_pAInode[b]->GetZone();
	// Solo is tested before universal, so a node without links is unreachable even from a
	// universal one. Nodes start in zone 0, so until zones are numbered any two of them compare as
	// connected.
	if (zoneA == AI_NODE_ZONE_SOLO || zoneB == AI_NODE_ZONE_SOLO)
		return false;
	if (zoneA == AI_NODE_ZONE_UNIVERSAL || zoneB == AI_NODE_ZONE_UNIVERSAL)
		return true;
	return zoneA == zoneB;
}

Vector CAI_Network::NodePosition(int hull, int index) const
{
	CAI_Node* node = GetNode(index);
	return node ? node->GetPosition(hull) : Vector();
}

Vector CAI_Network::NodePositionForNPC(const CAI_BaseNPC* npc, int index) const
{
	return npc ? NodePosition(npc->GetHullType(), index) : Vector();
}

float CAI_Network::NodeYaw(int index) const
{
	CAI_Node* node = GetNode(index);
	return node ? node->GetYaw() : 0.0f;
}

int CAI_Network::FindLowestMember(const std::vector<uint64_t>& set, const float* values, int count)
{
	int best = -1;
	float lowest = FLT_MAX;
	for (size_t word = 0; word < set.size(); ++word)
	{
		// Clearing the lowest set bit each round visits members in ascending order; bit 3 of word
		// 1 is node 67. That order lets the first index past count end the whole search.
		for (uint64_t bits = set[word]; bits; bits &= bits - 1)
		{
			const int index = static_cast<int>(word * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
			if (index >= count)
				return best;
			// The test for -1 lets a first member win even when its value is FLT_MAX.
			if (best == -1 || values[index] < lowest)
			{
				best = index;
				lowest = values[index];
			}
		}
	}
	return best;
}

int CAI_Network::LookupNearestCache(const Vector& point, int hull, int* slot) const
{
	*slot = -1;
	if (ai_no_node_cache.GetBool())
		return -2;
	const float now = Now();
	for (int i = 0; i < NEARNODE_CACHE_SIZE; ++i)
	{
		// Storing moves downwards through the ring, so the slot after the next free one holds the
		// newest answer. After the first store in slot 31, next is 30 and the lookup starts at 31.
		const int index = (m_iNearestCacheNext + 1 + i) % NEARNODE_CACHE_SIZE;
		const NearestCacheEntry& entry = m_NearestCache[index];
		if (entry.hull == hull && entry.expiration > now && (entry.position - point).LengthSqr() < kCacheRadiusSqr)
		{
			*slot = index;
			// May be -1, a remembered failure, as distinct from -2 for no matching entry.
			return entry.node;
		}
	}
	return -2;
}

int CAI_Network::CachedNearestForNPC(const Vector& point, CAI_BaseNPC* npc, int* slot)
{
	*slot = -1;
	if (!npc)
		return -1;
	const int node = LookupNearestCache(point, npc->GetHullType(), slot);
	if (node < 0)
		return -1;
	// The entry may come from another NPC with the same hull, so abilities, hint group and fit are
	// checked again for this one.
	CNodeFilter filter(npc, point);
	if (!filter.Accepts(GetNode(node)) || !npc->GetNavigator() ||
		!npc->GetNavigator()->CanFitAtNode(node, kNodeFitMask))
		return -1;
	return node;
}

void CAI_Network::StoreNearestCache(const Vector& point, int node, int hull)
{
	if (ai_no_node_cache.GetBool())
		return;
	NearestCacheEntry& entry = m_NearestCache[m_iNearestCacheNext];
	entry.position = point;
	entry.node = node;
	entry.hull = hull;
	entry.expiration = Now() + kCacheLife;
	if (--m_iNearestCacheNext < 0)
		m_iNearestCacheNext = NEARNODE_CACHE_SIZE - 1;
}

int CAI_Network::CollectNodesInBox(NearNode* out, int maxCount, const Vector& mins, const Vector& maxs,
								   INodeListFilter* filter) const
{
	// Ordering by smaller distance puts the farthest kept candidate at the front of the heap,
	// where a nearer node can replace it. With room for two, distances 9, 4, 1 keep 4 and 1.
	auto farther = [](const NearNode& a, const NearNode& b) { return a.distSqr < b.distSqr; };
	NearNode heap[kMaxNearestCandidates];
	// Bounds the local heap: a caller asking for more still gets at most ten.
	if (maxCount > kMaxNearestCandidates)
		maxCount = kMaxNearestCandidates;
	int size = 0;
	for (int i = 0; i < m_iNumNodes; ++i)
	{
		CAI_Node* node = m_pAInode[i];
		const Vector& o = node->GetOrigin();
		if (o.x < mins.x || o.x > maxs.x || o.y < mins.y || o.y > maxs.y || o.z < mins.z || o.z > maxs.z)
			continue;
		if (!filter->Accepts(node))
			continue;
		const NearNode candidate{filter->DistanceSqr(node), i};
		if (size < maxCount)
		{
			heap[size++] = candidate;
			std::push_heap(heap, heap + size, farther);
		}
		else if (size > 0 && candidate.distSqr < heap[0].distSqr)
		{
			// Moves the farthest candidate to the last place, where the new one overwrites it.
			std::pop_heap(heap, heap + size, farther);
			heap[size - 1] = candidate;
			std::push_heap(heap, heap + size, farther);
		}
	}
	std::sort_heap(heap, heap + size, farther);
	std::copy(heap, heap + size, out);
	return size;
}

int CAI_Network::FindNearestNode(CAI_BaseNPC* npc, const Vector& point, bool checkVisibility,
								 INearestNodeFilter* filter)
{
	if (m_iNumNodes == 0)
		return -1;
	const int hull = npc ? npc->GetHullType() : HULL_NONE;
	// The cache's check and the search's ask different view offsets (they differ for an NPC whose eyes at
	// a node are not those of its entity).
	auto visible = [&](int node, bool cached) {
		Vector target = GetNode(node)->GetOrigin();
		if (npc)
			target = NodePosition(hull, node) +
					 (cached ? static_cast<const CBaseEntity*>(npc)->GetViewOffset() : npc->GetViewOffset());
		TraceResult trace;
		UTIL_TraceLine(point, target, kNodeFitMask, static_cast<const IHandleEntity*>(nullptr), 0, &trace);
		// A fraction of 1 means the line reached the node without hitting anything.
		return trace.fraction == 1.0f;
	};

	int slot = -1;
	int cached = CachedNearestForNPC(point, npc, &slot);
	int skip = -1;
	if (cached >= 0)
	{
		if (checkVisibility && !visible(cached, true))
			cached = -1;
		if (cached >= 0 && filter && !filter->Accepts(cached))
		{
			// The caller's filter has refused this node already, so the full search passes over
			// it. A node dropped for sight is not skipped, as the search tests it with another
			// view offset.
			skip = cached;
			cached = -1;
		}
		if (cached >= 0)
		{
			// Reuse renews the entry, so a spot asked about often keeps its answer beyond the
			// first ten seconds.
			m_NearestCache[slot].expiration = Now() + kCacheLife;
			return cached;
		}
	}

	// Half the side of a cube around the point, so the limit holds vertically too; flyers search
	// twice as far.
	const float half = (npc && (npc->CapabilitiesGet() & bits_CAP_MOVE_FLY_BIT)) ? 1440.0f : 720.0f;
	const Vector extent(half, half, half);
	NearNode candidates[kMaxNearestCandidates];
	CNodeFilter nodeFilter(npc, point);
	const int count = CollectNodesInBox(candidates, kMaxNearestCandidates, point - extent, point + extent, &nodeFilter);

	int found = -1;
	for (int i = 0; i < count && found == -1; ++i)
	{
		const int node = candidates[i].nodeIndex;
		if (node == skip)
			continue;
		if (npc && npc->GetNavigator() && !npc->GetNavigator()->CanFitAtNode(node, kNodeFitMask))
			continue;
		if (checkVisibility && !visible(node, false))
			continue;
		if (!filter)
		{
			found = node;
			break;
		}
		// Only a refusal by this filter can end the search early; nodes failing fit or sight are
		// passed over without asking it.
		if (filter->Accepts(node))
			found = node;
		else if (!filter->KeepSearching())
			break;
	}
	StoreNearestCache(point, found, hull);
	return found;
}

void AI_InitNetworkZones(CAI_Network* network)
{
	const int count = network->NumNodes();
	for (int i = 0; i < count; ++i)
	{
		CAI_Node* node = network->GetNode(i);
		// Linked nodes are reset to unknown, which the fill below reads as not yet visited, so the
		// numbering can be run again after links change.
		node->SetZone(node->NumLinks() == 0 ? AI_NODE_ZONE_SOLO : AI_NODE_ZONE_UNKNOWN);
	}
	int zone = AI_NODE_FIRST_ZONE;
	std::vector<int> stack;
	for (int i = 0; i < count; ++i)
	{
		if (network->GetNode(i)->GetZone() != AI_NODE_ZONE_UNKNOWN)
			continue;
		stack.push_back(i);
		network->GetNode(i)->SetZone(zone);
		while (!stack.empty())
		{
			CAI_Node* node = network->GetNode(stack.back());
			stack.pop_back();
			for (int l = 0; l < node->NumLinks(); ++l)
			{
				CAI_Node* other = network->GetNode(node->GetLinkByIndex(l)->OtherEnd(node->GetId()));
				if (other && other->GetZone() == AI_NODE_ZONE_UNKNOWN)
				{
					// Marking a node as it is pushed keeps it from being pushed twice. Links count
					// in both directions whatever moves they accept. With links 0-2 and 3-4 and
					// node 1 alone, nodes 0 to 4 get zones 4, 1, 4, 5, 5.
					other->SetZone(zone);
					stack.push_back(other->GetId());
				}
			}
		}
		++zone;
	}
}
