/*
 * Finds an NPC somewhere to go: cover from a threat, a spot with a line of fire, a step aside or a
 * retreat. The cover and line-of-fire searches spread from a start node over usable links, take
 * the first node that passes their tests, lock it and remember its id. They report failure as -1,
 * which the position-returning calls turn into false. Both need AttachNetwork to have supplied a
 * network and a pathfinder. The lateral searches use no nodes: they test spots at growing
 * distances to either side and demand a straight ground move to the one they take.
 */
#include "server/ai_navigation/ai_tacticalservices.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/entry/util_trace.h"

namespace
{
// Stands in when a cover search is given a maximum distance of exactly 0.
constexpr float kDefaultCoverRadius = 784.0f;
constexpr float kCoverLockTime = 1.0f;
constexpr unsigned int kLateralMoveMask = 0x0202400B;
// Five steps of 48 reach 240 units to each side, the same spacing and reach as the default lateral
// cover search (240 over 5 checks).
constexpr float kLateralLosStep = 48.0f;
constexpr int kLateralLosChecks = 5;
constexpr float kBackAwayDistance = 120.0f;

// Where the last successful search of each kind ended: later searches of that kind start each node's links
// there, so NPCs searching from the same spot spread over different neighbours.
int s_iLastCoverNode = 0;
int s_iLastLosNode = 0;

// Nearest first, each node at most once.
class NodeSearchQueue
{
public:
	// Node ids index the visited flags directly, so each id used here must lie between 0 and
	// nodeCount - 1.
	explicit NodeSearchQueue(int nodeCount) : m_visited(static_cast<size_t>(nodeCount), false) {}
	// Neither looks at nor sets the visited flag: a node stays unique in the queue only because
	// the searches mark it when they push it.
	void Push(float distSqr, int node) { m_queue.emplace(distSqr, node); }
	bool Empty() const { return m_queue.empty(); }
	// Must not be called on an empty queue; the searches test Empty() before each call.
	int Pop()
	{
		const int node = m_queue.top().second;
		m_queue.pop();
		return node;
	}
	bool Visited(int node) const { return m_visited[static_cast<size_t>(node)]; }
	void MarkVisited(int node) { m_visited[static_cast<size_t>(node)] = true; }

private:
	using Entry = std::pair<float, int>;
	// std::greater puts the smallest pair on top, where the default order would give the farthest
	// node first. Equal distances go to the lower node id.
	std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> m_queue;
	std::vector<bool> m_visited;
};

// On -1 the result is left untouched, so a caller's earlier value survives a failed search.
bool FromNode(const CAI_TacticalServices* services, int node, Vector* result)
{
	if (node == -1)
		return false;
	services->PositionOfNode(result, node);
	return true;
}

// Cover hints tell the NPC how high its eyes are when hiding there.
bool IsCoverHint(const CAI_Hint* hint) { return hint && (hint->HintType() == 100 || hint->HintType() == 101); }
} // namespace

DATA_BEGIN_PLAIN(CAI_TacticalServices)
DATA_END()

void CAI_TacticalServices::AttachNetwork(CAI_Network* network)
{
	m_pNetwork = network;
	// The pathfinder comes from the outer NPC, so that has to be set before this call. Without it
	// the pointer stays null and the node searches give up with -1.
	m_pPathfinder = GetOuter() ? GetOuter()->GetPathfinder() : nullptr;
}

// Node positions depend on the hull, so the NPC's own hull is used, or hull 0 without an NPC. An
// unknown node or no network yields the world origin, which can't be told from a real position
// there.
Vector* CAI_TacticalServices::PositionOfNode(Vector* position, int nodeId) const
{
	CAI_Node* node = m_pNetwork ? m_pNetwork->GetNode(nodeId) : nullptr;
	*position = node ? node->GetPosition(GetOuter() ? GetOuter()->GetHullType() : 0) : Vector(0, 0, 0);
	return position;
}

// The node's neighbours over links the NPC may use, its link list taken from firstLink on and wrapping. Links
// are judged as taken from the search's start node.
template <typename Visit>
void CAI_TacticalServices::ForEachNeighbour(CAI_Node* node, int firstLink, int startNode, Visit visit)
{
	// A node without links skips the loop, so the modulo below never divides by zero.
	const int links = node->NumLinks();
	for (int i = 0; i < links; ++i)
	{
		// firstLink is really a node id, brought into range by the modulo: id 17 at a node with 5
		// links gives the order 2, 3, 4, 0, 1.
		CAI_Link* link = node->GetLinkByIndex((firstLink + i) % links);
		if (!m_pPathfinder->IsLinkUsable(link, startNode))
			continue;
		if (CAI_Node* other = m_pNetwork->GetNode(link->OtherEnd(node->GetId())))
			visit(other);
	}
}

// --- cover -------------------------------------------------------------------------------------------

bool CAI_TacticalServices::FindCoverPos(const Vector& threatPos, const Vector& threatEyePos, float minDist,
										float maxDist, Vector* result)
{
	return FindCoverPos(GetOuter()->GetLocalOrigin(), threatPos, threatEyePos, minDist, maxDist, result);
}

bool CAI_TacticalServices::FindCoverPos(const Vector& searchCenter, const Vector& threatPos,
										const Vector& threatEyePos, float minDist, float maxDist, Vector* result)
{
	return FromNode(this, FindCoverNode(searchCenter, threatPos, threatEyePos, minDist, maxDist), result);
}

int CAI_TacticalServices::FindCoverNode(const Vector& threatPos, const Vector& threatEyePos, float minDist,
										float maxDist)
{
	return FindCoverNode(GetOuter()->GetLocalOrigin(), threatPos, threatEyePos, minDist, maxDist);
}

int CAI_TacticalServices::FindCoverNode(const Vector& searchCenter, const Vector& threatPos,
										const Vector& threatEyePos, float minDist, float maxDist)
{
	if (!m_pNetwork || !m_pPathfinder || !CAI_NetworkManager::NetworksLoaded())
		return -1;
	CAI_BaseNPC* npc = GetOuter();
	// The search begins at the node nearest the given centre, which need not be near the NPC.
	const int startNode = m_pPathfinder->GetNearestNode(searchCenter);
	if (startNode == -1)
	{
		DevWarning(2, "FindCover() - %s has no nearest node!\n", npc->GetClassname());
		return -1;
	}
	if (maxDist == 0.0f)
		maxDist = kDefaultCoverRadius;
	// Keeps a usable ring between the two distances: a minimum of 500 with the default maximum of
	// 784 becomes 392.
	if (minDist > 0.5f * maxDist)
		minDist = 0.5f * maxDist;
	const float minDistSqr = minDist * minDist;
	const float maxDistSqr = maxDist * maxDist;
	const int hull = npc->GetHullType();

	NodeSearchQueue queue(m_pNetwork->NumNodes());
	queue.Push(0.0f, startNode);
	// The start node is marked at once, so links leading back to it do not queue it again.
	queue.MarkVisited(startNode);
	while (!queue.Empty())
	{
		CAI_Node* node = m_pNetwork->GetNode(queue.Pop());
		const Vector position = node->GetPosition(hull);
		// The distance only decides whether this node may be chosen. Its neighbours are followed
		// either way, so the search can pass through nodes that are too near or too far.
		const float distSqr = (searchCenter - position).LengthSqr();
		if (distSqr >= minDistSqr && distSqr < maxDistSqr)
		{
			CAI_Hint* hint = node->GetHint();
			const Vector eyes = position + npc->GetShootOffset(npc->GetHintNodeKind(hint));
			if (npc->CanSeeFrom(threatEyePos, eyes) && npc->IsNodeValidForHintGroup(position, hint))
			{
				// For the next second, searches that reach this node over a link pass it by, which
				// keeps other NPCs from picking the same cover.
				node->Lock(kCoverLockTime);
				if (IsCoverHint(hint))
				{
					// The old hint has to be released before the new one replaces it, since its
					// type sets the delay it is released with. A chosen node without a cover hint
					// leaves the held hint alone.
					if (CAI_Hint* held = npc->GetHintNode())
						npc->ClearHintNode(npc->GetHintDelay(held->HintType()));
					npc->SetHintNode(hint);
				}
				s_iLastCoverNode = node->GetId();
				return node->GetId();
			}
		}
		ForEachNeighbour(node, s_iLastCoverNode, startNode, [&](CAI_Node* other) {
			if (queue.Visited(other->GetId()))
				return;
			// Marked before the tests below, so a neighbour they turn down is not looked at again
			// when another node links to it.
			queue.MarkVisited(other->GetId());
			if (other->GetType() == NODE_CLIMB || other->IsLocked())
				return;
			const Vector otherPosition = other->GetPosition(hull);
			// Both distances are squared, and so the 1.5 applies to squares: a node 100 units from
			// the threat scores 15000 and is followed only if it lies within about 122 units of
			// the search centre.
			const float fromCenterSqr = (searchCenter - otherPosition).LengthSqr();
			// Nodes much nearer the threat than the search centre lead toward it, not away.
			if (1.5f * (threatPos - otherPosition).LengthSqr() > fromCenterSqr)
				queue.Push(fromCenterSqr, other->GetId());
		});
	}
	// Nowhere to hide: a hint held for hiding is no use any more.
	npc->ClearHintNode(0.0f);
	return -1;
}

// --- line of fire ------------------------------------------------------------------------------------

bool CAI_TacticalServices::FindLos(const Vector& targetPos, const Vector& targetEyePos, float minDist, float maxDist,
								   float blockTime, Vector* result)
{
	// A zero avoidDir switches the direction test off.
	return FindLos(targetPos, targetEyePos, minDist, maxDist, blockTime, Vector(0, 0, 0), result);
}

bool CAI_TacticalServices::FindLos(const Vector& targetPos, const Vector& targetEyePos, float minDist, float maxDist,
								   float blockTime, const Vector& avoidDir, Vector* result)
{
	return FromNode(this, FindLosNode(targetPos, targetEyePos, minDist, maxDist, blockTime, avoidDir), result);
}

int CAI_TacticalServices::FindLosNode(const Vector& targetPos, const Vector& targetEyePos, float minDist,
									  float maxDist, float blockTime, const Vector& avoidDir)
{
	if (!m_pNetwork || !m_pPathfinder || !CAI_NetworkManager::NetworksLoaded())
		return -1;
	CAI_BaseNPC* npc = GetOuter();
	const int startNode = m_pPathfinder->GetNearestNodeToNPC();
	if (startNode == -1)
	{
		DevWarning(2, "FindCover() - %s has no nearest node!\n", npc->GetClassname());
		return -1;
	}
	const int hull = npc->GetHullType();
	const Vector origin = npc->GetLocalOrigin();
	// With a direction given, nodes past the target along it are refused. For avoidDir (1, 0, 0)
	// and a target at x = 100, a node at x = 150 gives -50 and fails, one at x = 60 gives 40 and
	// passes.
	const bool avoiding = !(avoidDir == Vector(0, 0, 0));

	NodeSearchQueue queue(m_pNetwork->NumNodes());
	queue.Push(0.0f, startNode);
	queue.MarkVisited(startNode);
	while (!queue.Empty())
	{
		CAI_Node* node = m_pNetwork->GetNode(queue.Pop());
		const Vector position = node->GetPosition(hull);
		// The NPC already stands by its nearest node: moving there gains no line of fire.
		if (node->GetId() != startNode && (!avoiding || DotProduct(avoidDir, targetPos - position) >= 0.0f) &&
			!node->IsLocked() && node->GetType() != NODE_CLIMB)
		{
			const float distance = (position - targetPos).Length();
			// Both limits are exclusive here, whereas the cover search accepts a node exactly at
			// its minimum distance.
			if (distance > minDist && distance < maxDist && npc->IsHintGroupMatch(position, node, node->GetHint()) &&
				npc->FindShootPosition(position, targetEyePos))
			{
				s_iLastLosNode = node->GetId();
				// The caller chooses how long the node stays reserved, unlike the fixed time for
				// cover.
				node->Lock(blockTime);
				return node->GetId();
			}
		}
		ForEachNeighbour(node, s_iLastLosNode, startNode, [&](CAI_Node* other) {
			if (queue.Visited(other->GetId()) || other->GetType() == NODE_CLIMB || other->IsLocked())
				return;
			queue.MarkVisited(other->GetId());
			// Ordered by straight distance from the NPC, not by the length of the way over the
			// links.
			queue.Push((origin - other->GetPosition(hull)).LengthSqr(), other->GetId());
		});
	}
	return -1;
}

// --- a step aside ------------------------------------------------------------------------------------

bool CAI_TacticalServices::GroundMoveTo(const Vector& position)
{
	AIMoveTrace_t trace;
	// The move is tested from where the NPC stands now, even when the lateral search was given
	// another start. Only the yes or no is used; the trace is dropped.
	return GetOuter()->GetMoveProbe()->TestMoveByNavType(NAV_GROUND, GetOuter()->GetAbsOrigin(), position,
														 kLateralMoveMask, nullptr, 100.0f, 0, &trace);
}

// The tests run from plain arithmetic to the ground move, and the first failure skips the rest.
// The hint is null because the spot belongs to no node.
bool CAI_TacticalServices::TestLateralCover(const Vector& threatEyePos, const Vector& position, float minDistSqr)
{
	CAI_BaseNPC* npc = GetOuter();
	return (position - threatEyePos).LengthSqr() > minDistSqr &&
		   npc->CanSeeFrom(threatEyePos, position + npc->GetViewOffset()) &&
		   npc->IsNodeValidForHintGroup(position, nullptr) && GroundMoveTo(position);
}

bool CAI_TacticalServices::FindLateralCover(const Vector& threatEyePos, float minDist, Vector* result)
{
	return FindLateralCover(threatEyePos, minDist, 240.0f, 5, result);
}

bool CAI_TacticalServices::FindLateralCover(const Vector& threatEyePos, float minDist, float lateralDist, int checks,
											Vector* result)
{
	return FindLateralCover(GetOuter()->GetAbsOrigin(), threatEyePos, minDist, lateralDist, checks, result);
}

bool CAI_TacticalServices::FindLateralCover(const Vector& start, const Vector& threatEyePos, float minDist,
											float lateralDist, int checks, Vector* result)
{
	const float minDistSqr = minDist * minDist;
	if (TestLateralCover(threatEyePos, start, minDistSqr))
	{
		*result = GetOuter()->GetAbsOrigin();
		return true;
	}
	// Also keeps the division by checks below from meeting zero.
	if (checks <= 0)
		return false;
	Vector toThreat = threatEyePos - start;
	// Height is dropped so that the steps stay level even when the threat is above or below.
	toThreat.z = 0.0f;
	NormalizeVector(toThreat);
	// A quarter turn from the direction to the threat. With the threat along +x and 240 units in 5
	// checks the step is (0, 48, 0), so the spots tried are y -48, +48, -96, +96 and on to +240,
	// relative to the start.
	const Vector step = Vector(-toThreat.y, toThreat.x, 0.0f) * (lateralDist / static_cast<float>(checks));
	for (int k = 1; k <= checks; ++k)
	{
		const Vector offset = step * static_cast<float>(k);
		for (const Vector& candidate : {start - offset, start + offset})
		{
			if (TestLateralCover(threatEyePos, candidate, minDistSqr))
			{
				*result = candidate;
				return true;
			}
		}
	}
	return false;
}

bool CAI_TacticalServices::TestLateralLos(const Vector& targetPos, const Vector& position)
{
	CAI_BaseNPC* npc = GetOuter();
	TraceResult trace;
	// Traced from the target to where the NPC's eyes would be; a fraction of exactly 1 means that
	// nothing was hit on the way.
	UTIL_TraceLine(targetPos, position + npc->GetViewOffset(), HITS_SOLID, npc, 0, &trace);
	return trace.fraction == 1.0f && npc->IsHintGroupMatch(position, nullptr, nullptr) && npc->FindShootPosition(position, targetPos) &&
		   GroundMoveTo(position);
}

bool CAI_TacticalServices::FindLateralLos(const Vector& targetPos, Vector* result)
{
	CAI_BaseNPC* npc = GetOuter();
	const Vector origin = npc->GetAbsOrigin();
	// Toward an enemy it cannot see, the spot where it stands is known to be blind already.
	CBaseEntity* enemy = npc->GetEnemy();
	// The target counts as the enemy when it lies within 0.1 units of the enemy's eyes. For other
	// targets the present spot is still tested.
	const bool blindHere = enemy && (enemy->EyePosition() - targetPos).LengthSqr() <= 0.1f * 0.1f &&
						   !npc->HasCondition(COND_SEE_ENEMY);
	if (!blindHere && TestLateralLos(targetPos, origin))
	{
		*result = origin;
		return true;
	}
	Vector right;
	// Sideways here follows the NPC's own facing, not the direction to the target as in the
	// lateral cover search.
	npc->GetVectors(nullptr, &right, nullptr);
	const Vector side = right * kLateralLosStep;
	for (int k = 1; k <= kLateralLosChecks; ++k)
	{
		const Vector offset = side * static_cast<float>(k);
		for (const Vector& candidate : {origin - offset, origin + offset})
		{
			if (TestLateralLos(targetPos, candidate))
			{
				*result = candidate;
				return true;
			}
		}
	}
	return false;
}

// --- backing away ------------------------------------------------------------------------------------

int CAI_TacticalServices::FindBackAwayNode(const Vector& awayFrom)
{
	if (!m_pNetwork || !m_pPathfinder || !CAI_NetworkManager::NetworksLoaded())
	{
		DevWarning(2, "Graph not ready for FindBackAwayNode!\n");
		return -1;
	}
	CAI_BaseNPC* npc = GetOuter();
	const int nearest = m_pPathfinder->GetNearestNodeToNPC();
	CAI_Node* node = m_pNetwork->GetNode(nearest);
	if (!node)
	{
		DevWarning(2, "FindBackAwayNode() - %s has no nearest node!\n", npc->GetClassname());
		return -1;
	}
	const Vector origin = npc->GetAbsOrigin();
	Vector toward = awayFrom - origin;
	// NormalizeVector returns the length from before, so this is the present distance, which a
	// node has to beat.
	const float distance = NormalizeVector(toward);
	const int hull = npc->GetHullType();
	// Looks one link away only and takes the first neighbour that fits, not the farthest.
	for (int i = 0; i < node->NumLinks(); ++i)
	{
		CAI_Link* link = node->GetLinkByIndex(i);
		if (!m_pPathfinder->IsLinkUsable(link, nearest))
			continue;
		const int otherId = link->OtherEnd(nearest);
		CAI_Node* other = m_pNetwork->GetNode(otherId);
		if (!other)
			continue;
		const Vector position = other->GetPosition(hull);
		Vector toOther = position - origin;
		NormalizeVector(toOther);
		// The node must be farther from the point and also lie behind the NPC. With the point 100
		// units along +x, a node at (-50, 0) is 150 away and passes; one at (0, 120) is about 156
		// away but straight to the side, so its product is 0 and it fails.
		if ((position - awayFrom).Length() > distance && DotProduct(toOther, toward) < 0.0f)
			return otherId;
	}
	return -1;
}

// Tries a straight retreat first, then a neighbouring node, then a straight retreat measured by
// the NPC's size. Without a navigator only the node can succeed.
bool CAI_TacticalServices::FindBackAwayPos(const Vector& awayFrom, Vector* result)
{
	CAI_BaseNPC* npc = GetOuter();
	Vector away = npc->GetAbsOrigin() - awayFrom;
	NormalizeVector(away);
	CAI_Navigator* navigator = npc->GetNavigator();
	// The vector search wants strictly more than its minimum, and a full retreat reaches exactly what was asked:
	// a hair under the distance lets the whole straight retreat count.
	if (navigator && navigator->FindVectorGoal(result, away, kBackAwayDistance, kBackAwayDistance - 0.1f, true))
		return true;
	if (FromNode(this, FindBackAwayNode(awayFrom), result))
		return true;
	// The last try asks for four hull lengths and settles for a little over two, so a partly
	// blocked retreat can still count.
	const float length = AI_HullLength(npc->GetHullType());
	return navigator && navigator->FindVectorGoal(result, away, 4.0f * length, 2.0f * length, true);
}
