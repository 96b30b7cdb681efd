/*
 * Works out which nodes of a network are linked and by which moves, using traces and a hidden NPC,
 * the test hull, that takes on each hull's size in turn. Build runs the whole chain: node heights,
 * neighbour candidates, pairs forced by dynamic links, links, zones. Rebuild repeats it, without
 * the zones, for the nodes around changed ones. The steps depend on their order, since sight and
 * move tests use the heights set first, and links are tested only between pairs left in
 * m_neighbors. That table and the borrowed test hull last for one run and are given up at its end.
 */
#include "server/ai_navigation/ai_networkbuild.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "server/ai_navigation/ai_dynamiclink.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_networkdisplay.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "shared/entity/entity_consts.h"

namespace
{
constexpr unsigned int kLinkMask = 0x2000B;
constexpr unsigned int kFloorMask = 0x2400B;
// The bits of kFloorMask and one more, so this trace can hit all that the other does. FloorBelow
// compares the two.
constexpr unsigned int kFloorWithNPCsMask = 0x202400B;
constexpr float kFloorSearch = 384.0f;
// Squared, to be compared with LengthSqr without taking a root.
constexpr float kNeighborDistSqr = 720.0f * 720.0f;
constexpr float kAirNeighborDistSqr = 1440.0f * 1440.0f;
constexpr float kRaisedRetry = 70.0f;
constexpr float kRedundantDot = 0.92388f; // 22.5 degrees
constexpr int kHintJumpOverlook = 904;
constexpr int kNodeNoHeightOffsets = 0x4000;
// Shifted left by the hull number, so hull 1 has the bit 0x40. ComputeConnection skips its fit
// test for a hull whose bit is set in the node's info.
constexpr int kForceFitFirstBit = 0x20;
constexpr float kTestHullJumpLimit = 1024.0f;
constexpr int kFlagStaticProp = 0x1000000;
constexpr int kClimbExits[] = {bits_NODE_CLIMB_EXIT_FORWARD, bits_NODE_CLIMB_EXIT_LEFT, bits_NODE_CLIMB_EXIT_RIGHT};

// The one test hull all builds share: made on first use by GetTestHull and forgotten by its
// destructor.
CAI_TestHull* s_pTestHull = nullptr;

bool LineClear(const Vector& from, const Vector& to)
{
	TraceResult trace;
	UTIL_TraceLine(from, to, kLinkMask, static_cast<const IHandleEntity*>(nullptr), 0, &trace);
	// A fraction of 1 means the trace got to its end; startsolid rules out one that began inside
	// something.
	return !trace.startsolid && trace.fraction == 1.0f;
}

// The caller passes the test hull as ignore, because it is solid while borrowed and could block
// the sweep itself.
bool HullSweepClear(const Vector& from, const Vector& to, int hull, CBaseEntity* ignore)
{
	TraceResult trace;
	UTIL_TraceHull(from, to, AI_HullMins(hull), AI_HullMaxs(hull), kLinkMask, ignore, 0, &trace);
	return !trace.startsolid && trace.fraction == 1.0f;
}

int HintTypeOf(const CAI_Node* node) { return node->GetHint() ? node->GetHint()->HintType() : 0; }

// Runs from its construction; assigning a new one starts it again. The steady clock is not moved
// by changes of the system time.
class Stopwatch
{
public:
	double Seconds() const
	{
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
	}

private:
	std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};
} // namespace

extern ConVar r_visualizetraces;

CAI_NodeGraphBuilder g_AINetworkBuilder;

// --- the test hull -----------------------------------------------------------------------------------

QV_ENTITY_FACTORY(aitesthull, CAI_TestHull);

CAI_TestHull::~CAI_TestHull()
{
	// Without this GetTestHull would hand out a deleted entity after the hull is removed. Another
	// CAI_TestHull leaves the shared pointer alone.
	if (s_pTestHull == this)
		s_pTestHull = nullptr;
}

namespace
{
const char* const kTestHullModel = "models/characters/pelko_ardane.mdl";
}

void CAI_TestHull::PrecacheForLevel() { PrecacheModel(kTestHullModel); }

void CAI_TestHull::Precache()
{
	BaseClass::Precache();
	PrecacheModel(kTestHullModel);
}

void CAI_TestHull::Spawn()
{
	Precache();
	SetModel(kTestHullModel);
	SetHullType(HULL_HUMAN);
	SetHullSizeNormal();
	SetSolid(SHAPE_BBOX);
	// Not solid until GetTestHull lends it out, and not drawn, so an idle hull does not get in the
	// way of the level.
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetMoveType(MOVETYPE_STEP);
	SetHealth(50);
	m_bInUse = false;
	AddEffects(EFFECTF_NODRAW);
}

bool CAI_TestHull::IsJumpLegal(const Vector& start, const Vector& apex, const Vector& end) const
{
	// The same limit of 1024 serves for all three values, so the builder judges jumps by this and
	// not by one NPC's own abilities.
	return IsJumpLegalWithLimits(start, apex, end, kTestHullJumpLimit, kTestHullJumpLimit, kTestHullJumpLimit);
}

// Lends out the shared hull, creating it if needed, and returns null if it cannot be made. Each
// successful call is to be followed by ReturnTestHull.
CAI_TestHull* CAI_TestHull::GetTestHull()
{
	if (!s_pTestHull)
	{
		CBaseEntity* created = CreateEntityByName("aitesthull");
		s_pTestHull = dynamic_cast<CAI_TestHull*>(created);
		// The cast is null both when nothing was created and when the class is wrong; in the
		// second case the entity exists and has to be removed.
		if (!s_pTestHull)
		{
			Warning("classname %s used to create wrong class type\n", "aitesthull");
			if (created)
				UTIL_RemoveImmediate(created);
			return nullptr;
		}
		DispatchSpawn(s_pTestHull);
		s_pTestHull->AddFlag(0x2000);
	}
	// A hull that was not returned is reported but lent out all the same.
	if (s_pTestHull->m_bInUse)
		Msg("WARNING: TestHull used and never returned!\n");
	s_pTestHull->RemoveSolidFlags(SOLIDF_NOT_SOLID);
	s_pTestHull->m_bInUse = true;
	return s_pTestHull;
}

// Makes the hull non-solid again and shrinks it to a point. The entity is kept for the next build;
// if it is already gone there is nothing to do.
void CAI_TestHull::ReturnTestHull()
{
	if (!s_pTestHull)
		return;
	s_pTestHull->m_bInUse = false;
	s_pTestHull->AddSolidFlags(SOLIDF_NOT_SOLID);
	UTIL_SetSize(s_pTestHull, Vector(0, 0, 0), Vector(0, 0, 0));
}

// --- heights -----------------------------------------------------------------------------------------

namespace
{
// The floor under the point within depth: the world's, or a static prop standing on it.
float FloorBelow(const Vector& point, float depth)
{
	const Vector below = point - Vector(0, 0, depth);
	TraceResult world, withNPCs;
	UTIL_TraceLine(point, below, kFloorMask, static_cast<const IHandleEntity*>(nullptr), 0, &world);
	UTIL_TraceLine(point, below, kFloorWithNPCsMask, static_cast<const IHandleEntity*>(nullptr), 0, &withNPCs);
	CBaseEntity* hit = UTIL_EntityFromHandle(withNPCs.m_pEnt);
	// The second trace counts only if it stopped earlier and at a static prop. Another entity in
	// the way, such as an NPC, is not floor, and the world's result is used.
	if (withNPCs.fraction < world.fraction && hit && (hit->GetFlags() & kFlagStaticProp))
		return withNPCs.endpos.z;
	// With no floor within depth the trace ends at its far end, so a point at z 100 searched 384
	// deep gives -284, not an error.
	return world.endpos.z;
}
} // namespace

namespace
{
// The level editor's id of a node of the level's own graph; -1 when there is none to tell.
int EditorIdOf(CAI_Network* network, int nodeId)
{
	CAI_NetworkManager* manager = CAI_NetworkManager::Current();
	// The id table describes the manager's own network; for another network the same node number
	// would name the wrong editor node.
	if (!manager || manager->GetNetwork() != network || !manager->GetEditorData()->HasIdTable())
		return -1;
	return manager->GetEditorData()->EditorIdFromNodeId(nodeId);
}
} // namespace

float CAI_NodeGraphBuilder::GetFloorZ(const Vector& point) { return FloorBelow(point, kFloorSearch); }

float FindFloorBelow(const Vector& point) { return FloorBelow(point, 2048.0f); }

// Drops each hull's box onto the floor below the node and stores how far the hull's origin then is
// from the node's. A node with kNodeNoHeightOffsets keeps the offsets it has.
void CAI_NodeGraphBuilder::InitGroundPosition(CAI_Network*, CAI_Node* node)
{
	if (node->GetInfo() & kNodeNoHeightOffsets)
		return;
	const Vector& origin = node->GetOrigin();
	for (int hull = 0; hull < NUM_HULLS; ++hull)
	{
		const Vector& mins = AI_HullMins(hull);
		// Subtracting mins.z puts the bottom of the box, not its origin, 0.1 above the node, so
		// that it does not start inside the floor.
		const Vector start(origin.x, origin.y, origin.z + 0.1f - mins.z);
		TraceResult trace;
		UTIL_TraceHull(start, start - Vector(0, 0, kFloorSearch), mins, AI_HullMaxs(hull), kFloorMask,
					   static_cast<const IHandleEntity*>(nullptr), 0, &trace);
		if (r_visualizetraces.GetBool())
			DebugOverlay_RaisedLine(trace.startpos, trace.endpos, 255, 255, 0, false, -1.0f);
		// For a node at z 64 and a trace ending at z 60 the offset is 60 - 64 + 0.1 = -3.9. A box
		// that starts in something solid keeps its starting height. Without a floor the offset is
		// near -384, which InitNodePosition recognises for the small centered hull.
		node->SetHeightOffset(hull, trace.startsolid ? 0.1f - mins.z : trace.endpos.z - origin.z + 0.1f);
	}
}

// Decides whether a climb node is the bottom of a climb or a point on it, and in the second case
// adds a node for each usable way off. A node that already has an exit bit is such a way off and
// is left alone.
void CAI_NodeGraphBuilder::InitClimbPosition(CAI_Network* network, CAI_Node* node)
{
	const int exitBits = bits_NODE_CLIMB_EXIT_FORWARD | bits_NODE_CLIMB_EXIT_LEFT | bits_NODE_CLIMB_EXIT_RIGHT;
	if (node->GetInfo() & exitBits)
		return;
	const Vector p = node->GetPosition(HULL_SMALL_CENTERED);
	TraceResult trace;
	UTIL_TraceHull(p, p - Vector(0, 0, 37), AI_HullMins(HULL_SMALL_CENTERED), AI_HullMaxs(HULL_SMALL_CENTERED),
				   kFloorMask, static_cast<const IHandleEntity*>(nullptr), 0, &trace);
	// Floor within 37 units below makes this the bottom, which needs ground heights like a ground
	// node.
	if (!trace.startsolid && trace.fraction != 1.0f)
	{
		node->SetInfo(bits_NODE_CLIMB_BOTTOM);
		InitGroundPosition(network, node);
		return;
	}
	// A graph that came from its file (or was written after its first build) has its exit nodes already.
	if (CAI_NetworkManager::IsGraphFromFile())
		return;
	int exits = 0;
	for (int exitBit : kClimbExits)
	{
		// GetPosition depends on the exit bit, so the node takes on each exit in turn to learn
		// where that exit would stand. The real info is set after the loop.
		node->SetInfo(exitBit);
		const Vector e = node->GetPosition(HULL_SMALL_CENTERED);
		TraceResult line;
		UTIL_TraceLine(p, e, kFloorMask, static_cast<const IHandleEntity*>(nullptr), 0, &line);
		// A way off needs a free line from the node to the exit point and a floor there less than
		// 36 units above or below the node.
		if (line.startsolid || line.fraction != 1.0f || std::fabs(node->GetOrigin().z - GetFloorZ(e)) >= 36.0f)
			continue;
		// The exit gets the same origin as the climb node; only its info tells them apart. The
		// network grows here while its positions are being set up.
		CAI_Node* exitNode = network->AddNode(node->GetOrigin(), node->GetYaw());
		exitNode->SetType(NODE_CLIMB);
		exitNode->SetInfo(exitBit);
		InitGroundPosition(network, exitNode);
		for (int hull = 0; hull < NUM_HULLS; ++hull)
		{
			// The first exit found gives the climb node its own heights.
			if (exits == 0)
				node->SetHeightOffset(hull, exitNode->GetHeightOffset(hull));
			else if (std::fabs(exitNode->GetHeightOffset(hull) - node->GetHeightOffset(hull)) > 1.0f)
				DevMsg(2, "Warning: Climb Node %i has different exit heights for hull %s\n", node->GetId(),
					   AI_HullName(hull));
		}
		++exits;
	}
	if (exits == 0)
		Msg("ERROR: Climb Node %i has no way off\n", node->GetId());
	// Replaces the exit bit left by the loop, also when no exit was found.
	node->SetInfo(bits_NODE_CLIMB_ON);
}

// Sets up a node's heights by its type. Air nodes stay where they were placed, and deleted ones
// need no position.
void CAI_NodeGraphBuilder::InitNodePosition(CAI_Network* network, CAI_Node* node)
{
	switch (node->GetType())
	{
	case NODE_AIR:
	case NODE_DELETED:
		return;
	case NODE_CLIMB:
		InitClimbPosition(network, node);
		return;
	case NODE_GROUND:
		InitGroundPosition(network, node);
		// An offset this low means the trace found no floor near the node. The bit added below
		// makes InitLinks refuse links to and from it.
		if (node->GetHeightOffset(HULL_SMALL_CENTERED) < -100.0f)
		{
			const Vector& origin = node->GetOrigin();
			Warning("ERROR: Node %.0f %.0f %.0f, ED ID# %i, is either too low (fell through floor) or too high (>100 "
				"units above floor)\n",
				origin.x, origin.y, origin.z, EditorIdOf(network, node->GetId()));
			node->SetInfo(node->GetInfo() | static_cast<int>(bits_NODE_FALLEN));
		}
		return;
	default:
		Msg("Bad node type!\n");
	}
}

// --- neighbours ----------------------------------------------------------------------------------------

void CAI_NodeGraphBuilder::InitNeighbors(CAI_Network* network, CAI_Node* node)
{
	// Fills row n of the neighbour table in two passes: first the nodes within reach and sight,
	// then the removal of those made redundant by a nearer one.
	const int n = node->GetId();
	const int count = network->NumNodes();
	m_neighbors[static_cast<size_t>(n)].assign(static_cast<size_t>(count), false);
	if (node->GetType() != NODE_DELETED)
	{
		const Vector pn = node->GetPosition(HULL_SMALL_CENTERED);
		for (int m = 0; m < count; ++m)
		{
			if (m == n)
				continue;
			CAI_Node* other = network->GetNode(m);
			// Of two nodes on one spot the other one is given up and n is kept. Climb nodes are
			// exempt, since a climb node and its exits share an origin.
			if (other->GetOrigin() == node->GetOrigin() && other->GetType() != NODE_CLIMB)
			{
				other->SetType(NODE_DELETED);
				const Vector& at = other->GetOrigin();
				char where[96];
				snprintf(where, sizeof(where), "(%f, %f, %f)", at.x, at.y, at.z);
				DevMsg(2, "Probable duplicate node placed at %s\n", where);
				continue;
			}
			if (other->GetType() == NODE_DELETED)
				continue;
			// Row m is finished, so its answer is copied instead of traced again. That includes
			// pairs m has dropped as redundant.
			if (m_neighborsDone[static_cast<size_t>(m)])
			{
				SetNeighbor(n, m, IsNeighbor(m, n));
				continue;
			}
			// The reach depends on the other node: air nodes count up to 1440 units away, the rest
			// up to 720.
			const float limit = other->GetType() == NODE_AIR ? kAirNeighborDistSqr : kNeighborDistSqr;
			if ((other->GetOrigin() - node->GetOrigin()).LengthSqr() > limit)
				continue;
			const Vector pm = other->GetPosition(HULL_SMALL_CENTERED);
			const Vector up(0, 0, kRaisedRetry);
			// A low obstacle between the two may hide one from the other at floor level only.
			if (LineClear(pn, pm) || LineClear(pn + up, pm + up) || LineClear(pn + up, pm) || LineClear(pn, pm + up))
				SetNeighbor(n, m, true);
		}

		// A neighbour in nearly the same direction as a nearer one adds nothing: the route goes through the
		// nearer one.
		CAI_Hint* ownHint = node->GetHint();
		const bool ownOverlook = ownHint && ownHint->HintType() == kHintJumpOverlook;
		for (int b = 0; b < count; ++b)
		{
			if (b == n || !IsNeighbor(n, b))
				continue;
			CAI_Node* nodeB = network->GetNode(b);
			Vector toB = nodeB->GetOrigin() - node->GetOrigin();
			// NormalizeVector returns the length and leaves a unit vector, so the dot product
			// below is the cosine of the angle between the two directions.
			const float distB = NormalizeVector(toB);
			for (int j = 0; j < count; ++j)
			{
				if (j == b || j == n || !IsNeighbor(n, j))
					continue;
				CAI_Node* nodeJ = network->GetNode(j);
				// An air node does not replace a node of another type, nor the reverse, as they
				// are not linked to each other by any move.
				if ((nodeB->GetType() == NODE_AIR) != (nodeJ->GetType() == NODE_AIR))
					continue;
				if (node->GetType() == NODE_CLIMB && (nodeB->GetType() == NODE_CLIMB || nodeJ->GetType() == NODE_CLIMB))
					continue;
				// Exits of one climb lie in the same direction by nature, and each is needed.
				if (nodeB->GetType() == NODE_CLIMB && nodeJ->GetType() == NODE_CLIMB &&
					nodeB->GetOrigin() == nodeJ->GetOrigin())
					continue;
				// For a node with the jump overlook hint, neighbours with and without that hint do
				// not push each other out.
				if (ownOverlook &&
					(HintTypeOf(nodeB) == kHintJumpOverlook) != (HintTypeOf(nodeJ) == kHintJumpOverlook))
					continue;
				Vector toJ = nodeJ->GetOrigin() - node->GetOrigin();
				const float distJ = NormalizeVector(toJ);
				if (DotProduct(toB, toJ) < kRedundantDot)
					continue;
				// With b 100 units away, j 300 away and 10 degrees between them, the cosine 0.985
				// is above the limit and j goes. At equal distance j goes too.
				const int revoked = distB <= distJ ? j : b;
				SetNeighbor(n, revoked, false);
				if (CAI_NodeDisplay::DebugNodeConnect(n, revoked))
					Msg("      Revoking neighbor status to to closer redundant link %d\n", revoked == j ? b : j);
			}
		}
	}
	// Set for deleted nodes as well. From here on other rows may copy from this one.
	m_neighborsDone[static_cast<size_t>(n)] = true;
}

void CAI_NodeGraphBuilder::ForceDynamicLinkNeighbors(CAI_Network* network)
{
	// Editor ids name the nodes of the level's own graph only: another graph has no table of its own.
	CAI_NetworkManager* manager = CAI_NetworkManager::Current();
	CAI_NodeEditorData* editor = manager && manager->GetNetwork() == network ? manager->GetEditorData() : nullptr;
	if (!editor || !editor->HasIdTable())
	{
		Msg("ERROR: Trying initialize links with no ED ID table!\n");
		return;
	}
	const int count = network->NumNodes();
	for (CAI_DynamicLink* link = CAI_DynamicLink::First(); link; link = link->Next())
	{
		const int source = editor->NodeIdFromEditorId(link->m_nSrcEditID);
		if (source == -1)
			Msg("ERROR: Dynamic link source ED node %d not found\n", link->m_nSrcEditID);
		const int dest = editor->NodeIdFromEditorId(link->m_nDestEditID);
		if (dest == -1)
			Msg("ERROR: Dynamic link dest ED node %d not found\n", link->m_nDestEditID);
		// An id that was not found is -1 and ends here, as do ids outside the table, which would
		// write past its rows.
		if (source < 0 || dest < 0 || source >= count || dest >= count || source == dest)
			continue;
		// Overrides distance, sight and redundancy in both directions, so it has to come after
		// InitNeighbors, which clears its row. It only makes the pair a candidate: InitLinks still
		// tests the moves.
		SetNeighbor(source, dest, true);
		SetNeighbor(dest, source, true);
	}
}

// --- links -------------------------------------------------------------------------------------------

int CAI_NodeGraphBuilder::ComputeConnection(CAI_Network* network, CAI_Node* a, CAI_Node* b, int hull, bool trace)
{
	const auto say = [trace](const char* text, int node = -1) {
		if (trace)
			Msg(text, node);
	};
	CAI_TestHull* npc = m_pTestHull;
	// The caller goes through the hulls in turn, so the test hull has to change type and size with
	// them.
	if (npc->GetHullType() != hull)
	{
		npc->SetHullType(hull);
		npc->SetHullSizeNormal(true);
	}
	if (!(npc->GetFlags() & FL_ONGROUND))
	{
		DevWarning(2, "OFFGROUND!\n");
		npc->AddFlag(FL_ONGROUND);
	}
	const int forceFit = kForceFitFirstBit << hull;
	for (CAI_Node* end : {a, b})
	{
		if (!(end->GetInfo() & forceFit) && !npc->GetNavigator()->CanFitAtNode(end->GetId(), kLinkMask))
		{
			say("      Cannot fit at node %d\n", end->GetId());
			return 0;
		}
	}

	if (a->GetType() == NODE_AIR)
	{
		// Air nodes link only with air nodes. The sweep runs between the plain origins, as height
		// offsets do not apply to them.
		if (b->GetType() != NODE_AIR || !HullSweepClear(a->GetOrigin(), b->GetOrigin(), hull, npc))
			return 0;
		say("      Connect by flying\n");
		return bits_CAP_MOVE_FLY_BIT;
	}
	if (b->GetType() == NODE_AIR)
		return 0;

	const Vector pa = a->GetPosition(hull);
	const Vector pb = b->GetPosition(hull);
	if (a->GetType() == NODE_CLIMB && b->GetType() == NODE_CLIMB)
	{
		// A climb node and its exits share an origin and need no further check of direction.
		bool linedUp = a->GetOrigin() == b->GetOrigin();
		if (!linedUp)
		{
			const float yawA = a->GetYaw() * static_cast<float>(M_PI) / 180.0f;
			const float yawB = b->GetYaw() * static_cast<float>(M_PI) / 180.0f;
			const Vector ya(std::cos(yawA), std::sin(yawA), 0.0f);
			const Vector yb(std::cos(yawB), std::sin(yawB), 0.0f);
			// Horizontal distance of pb from the line through pa along ya.
			const Vector d(pb.x - pa.x, pb.y - pa.y, 0.0f);
			// The cross product with a unit vector gives the distance from the line: for ya (1, 0)
			// and d (30, 0.5) it is 0.5, too far off to be lined up.
			const float offLine = std::fabs(d.x * ya.y - d.y * ya.x);
			Vector u = pa - pb;
			NormalizeVector(u);
			const float along = std::fabs(DotProduct(u, ya));
			// Both nodes must face the same way, and the climb must go straight up, where along is
			// 0, or lean like 1 across to 2 up: 1 / sqrt(5) is 0.4472.
			linedUp = 1.0f - DotProduct(ya, yb) <= 0.01f && offLine <= 0.01f &&
					  (along <= 0.05f || std::fabs(along - 0.4472f) <= 0.05f);
		}
		if (!linedUp)
		{
			say("      Not lined up for proper climbing\n");
			return 0;
		}
		if (!HullSweepClear(pa, pb, hull, npc))
			return 0;
		say("      Connect by climbing\n");
		return bits_CAP_MOVE_CLIMB_BIT;
	}

	const auto groundOrClimb = [](const CAI_Node* node) {
		return node->GetType() == NODE_GROUND || node->GetType() == NODE_CLIMB;
	};
	if (!groundOrClimb(a) || !groundOrClimb(b))
		return 0;
	CAI_MoveProbe* probe = npc->GetMoveProbe();
	// Failing to stand at a rules out walking only, and a jump may still be tried; failing at b
	// ends the test.
	const bool standA = probe->CheckStandPosition(pa, kLinkMask);
	if (!standA)
		say("      Failed to stand at %d\n", a->GetId());
	if (!probe->CheckStandPosition(pb, kLinkMask))
	{
		say("      Failed to stand at %d\n", b->GetId());
		return 0;
	}
	if (standA)
	{
		if (probe->TestGroundMove(pa, pb, kLinkMask, 100.0f, GROUND_TEST_ASSUME_START_STANDABLE, nullptr))
		{
			say("      Nodes connect for ground movement\n");
			return bits_CAP_MOVE_GROUND_BIT;
		}
		say("      Failed to walk between nodes\n");
	}
	// Jumps are tried between ground nodes only, so a climb node that cannot be walked to gets no
	// link here.
	if (a->GetType() != NODE_GROUND || b->GetType() != NODE_GROUND)
		return 0;
	// One legal direction is enough, because the link is shared by both ends.
	if (!npc->IsJumpLegal(pa, pb, pb) && !npc->IsJumpLegal(pb, pa, pa))
		return 0;
	npc->SetGravity(1.0f);
	// The jump is tried both ways and the first that works decides; a negative status means the
	// move failed.
	for (const auto& leg : {std::make_pair(pa, pb), std::make_pair(pb, pa)})
	{
		AIMoveTrace_t trace;
		probe->TestMoveByNavType(NAV_JUMP, leg.first, leg.second, kLinkMask, nullptr, 100.0f, 0, &trace);
		if (trace.status >= 0)
		{
			say("      Nodes connect for jumping\n");
			return bits_CAP_MOVE_JUMP_BIT;
		}
	}
	return 0;
}

// Gives node n its links to all other nodes, with the cheap answers first: an existing link, a
// link the other node already has, no neighbour, a fallen node. Only then are the moves of every
// hull tested.
void CAI_NodeGraphBuilder::InitLinks(CAI_Network* network, CAI_Node* node)
{
	const int n = node->GetId();
	for (int m = 0; m < network->NumNodes(); ++m)
	{
		if (m == n)
			continue;
		// The trace of one pair, chosen with "ai_debug_node_connect".
		const bool trace = CAI_NodeDisplay::DebugNodeConnect(n, m);
		if (trace)
			Msg("Testing connection between %d and %d:\n", n, m);
		CAI_Node* other = network->GetNode(m);
		if (node->FindLink(m))
		{
			if (trace)
				Msg("   Nodes already connected\n");
			continue;
		}
		// m linked itself to n earlier: n takes the same link.
		if (CAI_Link* shared = other->FindLink(n))
		{
			if (trace)
				Msg("   Sharing previously establish connection\n");
			// Both lists then hold the same link object, which is why EmptyLinkLists must take
			// care to delete it once.
			node->AddLink(shared);
			continue;
		}
		if (!IsNeighbor(n, m))
		{
			if (trace)
				Msg("   NO LINK (not neighbors)\n");
			continue;
		}
		if ((node->GetInfo() & bits_NODE_FALLEN) || (other->GetInfo() & bits_NODE_FALLEN))
		{
			if (trace)
				Msg("   No connection: one or both are fallen nodes\n   NO LINK\n");
			SetNeighbor(n, m, false);
			continue;
		}
		// One hull that can move is enough for a link; hulls that cannot are stored with 0.
		int moves[NUM_HULLS];
		bool any = false;
		for (int hull = 0; hull < NUM_HULLS; ++hull)
		{
			if (trace)
				Msg("   Testing for hull %s\n", AI_HullName(hull));
			moves[hull] = ComputeConnection(network, node, other, hull, trace);
			any = any || moves[hull] != 0;
		}
		if (!any)
		{
			if (trace)
				Msg("   NO LINK\n");
			SetNeighbor(n, m, false);
			continue;
		}
		// CreateLink may refuse, for instance when a node has too many links; the pair then stays
		// unlinked.
		if (CAI_Link* link = network->CreateLink(n, m))
		{
			for (int hull = 0; hull < NUM_HULLS; ++hull)
				link->m_iAcceptedMoveTypes[hull] = moves[hull];
			if (trace)
				Msg("   Added link\n");
		}
	}
}

// --- zones and the whole build -----------------------------------------------------------------------

void CAI_NodeGraphBuilder::InitZones(CAI_Network* network) { AI_InitNetworkZones(network); }

void CAI_NodeGraphBuilder::EmptyLinkLists(CAI_Network* network, const std::vector<bool>& nodes)
{
	// Links are deleted only after all lists are done, so no list is searched while it still holds
	// a deleted link.
	std::vector<CAI_Link*> unlisted;
	const int count = network->NumNodes();
	for (int i = 0; i < count; ++i)
	{
		if (!nodes[static_cast<size_t>(i)])
			continue;
		CAI_Node* node = network->GetNode(i);
		while (node->NumLinks() > 0)
		{
			// RemoveLink shortens the list, so the next link is again at index 0.
			CAI_Link* link = node->GetLinkByIndex(0);
			node->RemoveLink(link);
			// A link whose other end is emptied too is listed nowhere any more: it goes (once).
			const int other = link->OtherEnd(i);
			// Take a link between 2 and 5. If both are emptied, node 2 skips it because 5 still
			// lists it, and node 5 collects it because 2 came earlier. If only 2 is emptied, the
			// link stays with 5.
			if (other < 0 || other >= count || other == i || (nodes[static_cast<size_t>(other)] && other < i) ||
				!network->GetNode(other)->FindLink(i))
				unlisted.push_back(link);
		}
	}
	for (CAI_Link* link : unlisted)
		delete link;
}

// Builds again only what changed nodes can affect. A node counts as changed if
// bits_NODE_EDITOR_CHANGED is set in its info.
void CAI_NodeGraphBuilder::Rebuild(CAI_Network* network)
{
	if (!network || network->NumNodes() == 0)
		return;
	m_pTestHull = CAI_TestHull::GetTestHull();
	if (!m_pTestHull)
		return;
	const int count = network->NumNodes();
	// The set is kept apart from the nodes' NeedsRebuild bits: a climb node's setup resets its info, which would
	// leave a moved one with its old links, untested.
	std::vector<bool> rebuild(static_cast<size_t>(count), false);
	for (int i = 0; i < count; ++i)
	{
		const CAI_Node* changed = network->GetNode(i);
		if (!(changed->GetInfo() & bits_NODE_EDITOR_CHANGED))
			continue;
		// A changed node may gain or lose links with each node in reach, so those are marked along
		// with it, air nodes within 1440 units and others within 720.
		for (int j = 0; j < count; ++j)
		{
			const CAI_Node* other = network->GetNode(j);
			const float limit = other->GetType() == NODE_AIR ? kAirNeighborDistSqr : kNeighborDistSqr;
			if (j == i || (other->GetOrigin() - changed->GetOrigin()).LengthSqr() < limit)
				rebuild[static_cast<size_t>(j)] = true;
		}
	}
	for (int i = 0; i < count; ++i)
	{
		if (!rebuild[static_cast<size_t>(i)])
			continue;
		CAI_Node* node = network->GetNode(i);
		node->SetInfo(node->GetInfo() | bits_NODE_NEEDS_REBUILD);
		// No zones are worked out in this method. The universal zone keeps rebuilt nodes from
		// being ruled out as unconnected by a zone number that may no longer hold.
		node->SetZone(AI_NODE_ZONE_UNIVERSAL);
		InitNodePosition(network, node);
	}

	// The tables cover all nodes because ids are used as indexes. Rows of unmarked nodes stay
	// empty and not done, so InitNeighbors traces to those nodes instead of copying from them.
	m_neighbors.assign(static_cast<size_t>(count), std::vector<bool>(static_cast<size_t>(count), false));
	m_neighborsDone.assign(static_cast<size_t>(count), false);
	for (int i = 0; i < count; ++i)
		if (rebuild[static_cast<size_t>(i)])
			InitNeighbors(network, network->GetNode(i));
	ForceDynamicLinkNeighbors(network);

	// The rebuilt nodes' lists are emptied; their links to unchanged nodes stay with those, to be shared again.
	EmptyLinkLists(network, rebuild);
	// The navigator's fit test takes node ids, so it has to look them up in this network while
	// links are made. Afterwards it is pointed at g_pBigAINet again.
	m_pTestHull->GetNavigator()->Init(network);
	for (int i = 0; i < count; ++i)
		if (rebuild[static_cast<size_t>(i)])
			InitLinks(network, network->GetNode(i));
	m_pTestHull->GetNavigator()->Init(g_pBigAINet);

	for (CAI_Hint* hint = CAI_HintManager::First(); hint; hint = hint->NextHint())
		hint->FixupTargetNode();
	m_neighbors.clear();
	m_neighborsDone.clear();
	CAI_TestHull::ReturnTestHull();
	m_pTestHull = nullptr;
}

// Builds the whole graph; an empty network is left as it is. Without a test hull it gives up
// before touching a node.
void CAI_NodeGraphBuilder::Build(CAI_Network* network)
{
	if (!network || network->NumNodes() == 0)
		return;
	QV_PROFILE_BUDGET("AINet", "AINet");
	const Stopwatch total;
	CAI_NetworkBuildHelper* helper = nullptr;
	// The helper is optional: a game that registers no such entity gets none, and its hook below
	// is skipped.
	if (EntityFactoryDictionary()->FindFactory("ai_network_build_helper"))
	{
		CBaseEntity* made = CreateEntityByName("ai_network_build_helper");
		helper = dynamic_cast<CAI_NetworkBuildHelper*>(made);
		if (made && !helper)
			UTIL_RemoveImmediate(made);
	}
	m_pTestHull = CAI_TestHull::GetTestHull();
	if (!m_pTestHull)
	{
		if (helper)
			UTIL_RemoveImmediate(helper);
		return;
	}
	Msg("Building AI node graph...\n");

	Msg("Initializing node positions...\n");
	Stopwatch step;
	// The count is taken before the loop because climb nodes append their exits, which are set up
	// as they are made and need no second turn.
	const int placed = network->NumNodes();
	for (int i = 0; i < placed; ++i)
	{
		InitNodePosition(network, network->GetNode(i));
		if (helper)
			helper->PostInitNodePosition(network, network->GetNode(i));
	}
	Msg("...done initializing node positions. %f seconds\n", step.Seconds());

	Msg("Initializing node neighbors...\n");
	step = Stopwatch();
	// Counted again now that the exits exist, since the tables need a row and a column for them
	// too.
	const size_t count = static_cast<size_t>(network->NumNodes());
	m_neighbors.assign(count, std::vector<bool>(count, false));
	m_neighborsDone.assign(count, false);
	for (int i = 0; i < network->NumNodes(); ++i)
		InitNeighbors(network, network->GetNode(i));
	Msg("...done initializing node neighbors. %f seconds\n", step.Seconds());

	Msg("Forcing dynamic link neighbors...\n");
	step = Stopwatch();
	ForceDynamicLinkNeighbors(network);
	Msg("...done forcing dynamic link neighbors. %f seconds\n", step.Seconds());

	Msg("Determining links...\n");
	step = Stopwatch();
	// Old links go first; otherwise InitLinks would find the pairs already connected and not test
	// them.
	EmptyLinkLists(network, std::vector<bool>(count, true));
	m_pTestHull->GetNavigator()->Init(network);
	for (int i = 0; i < network->NumNodes(); ++i)
		InitLinks(network, network->GetNode(i));
	m_pTestHull->GetNavigator()->Init(g_pBigAINet);
	Msg("...done determining links. %f seconds\n", step.Seconds());

	Msg("Determining zones...\n");
	step = Stopwatch();
	// Zones follow from the links, so they come last.
	InitZones(network);
	Msg("...done determining zones. %f seconds\n", step.Seconds());
	Msg("...done building AI node graph, %f seconds\n", total.Seconds());

	for (CAI_Hint* hint = CAI_HintManager::First(); hint; hint = hint->NextHint())
		hint->FixupTargetNode();
	m_neighbors.clear();
	m_neighborsDone.clear();
	CAI_TestHull::ReturnTestHull();
	m_pTestHull = nullptr;
	if (helper)
		UTIL_RemoveImmediate(helper);
}
