// Building a mesh in the running server: a flood fill of 25-unit samples from
// the spawn point, seeds and ladder ends, rectangles of samples made areas,
// connected, merged, split and analysed, a few milliseconds each frame.
#include <algorithm>
#include <cmath>
#include <string>

#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/platform.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_trace.h"
#include "server/nav_mesh/nav_area.h"
#include "server/nav_mesh/nav_mesh.h"
#include "server/world/func_brush.h"

// Turns the level's floor into nav areas in resumable steps. StartGeneration clears the old state
// and plants the first node; AdvanceGeneration is then called again and again with a time budget,
// and m_genPhase, m_fillNode and m_phaseCursor remember where the last call stopped. Sampling
// links CNavNode objects into a grid, area building covers that grid with rectangles, and the
// analysis phases visit the finished areas one by one. StartAnalysis joins the same sequence after
// area building and keeps the areas in memory. Both routes end in FinishGeneration, which saves
// the mesh and restarts the level.
float NavSlopeLimit();

namespace
{
constexpr unsigned int kNavGenerateGenerationMask = 0x1400B;
// Greatest rise from one sample to the next that the fill accepts: 58 passes, 58.2 does not.
constexpr float kStepHeight = 58.1f;
// Deepest fall the fill follows, and the bound for drop-down connections. A fall of exactly 200
// passes in SampleNextCell but fails in CanDropDown, whose range excludes its ends.
constexpr float kDeathDrop = 200.0f;
constexpr float kSameNode = 11.25f;

// The values must stay consecutive and in running order: AdvanceGeneration moves on with
// ++m_genPhase and uses the distance from PHASE_HIDING_SPOTS as an index into kPhases.
enum GenerationPhase
{
	PHASE_SAMPLING = 0,
	PHASE_CREATE_AREAS = 1,
	PHASE_HIDING_SPOTS = 2,
	PHASE_APPROACH_AREAS = 3,
	PHASE_ENCOUNTER_SPOTS = 4,
	PHASE_SNIPER_SPOTS = 5,
	PHASE_EARLIEST_OCCUPY = 6,
	PHASE_COMPLETE = 7
};

struct AnalysisPhase
{
	const char* message;
	const char* done;
};
// Entry i belongs to phase PHASE_HIDING_SPOTS + i, so sniper spots (5 - 2) use entry 3. A new
// analysis phase needs its row at the matching place.
const AnalysisPhase kPhases[5] = {
	{"Finding hiding spots...", "Finding hiding spots...DONE\n"},
	{"Finding approach areas...", "Finding approach areas...DONE\n"},
	{"Finding encounter spots...", "Finding encounter spots...DONE\n"},
	{"Finding sniper spots...", "Finding sniper spots...DONE\n"},
	{"Finding earliest occupy times...", "Finding earliest occupy times...DONE\n"},
};

// A line that starts inside something solid counts as blocked, even if the trace reaches its end.
// The hit entity is stored before the result is known, so callers can ask what blocked a failed
// line.
bool ClearLine(const Vector& from, const Vector& to, CBaseEntity** hit = nullptr)
{
	TraceResult trace;
	UTIL_TraceLine(from, to, kNavGenerateGenerationMask, nullptr, 0, &trace);
	NavVisualizeTrace(from, to);
	if (hit)
		*hit = TraceHitEntity(trace);
	return !trace.startsolid && trace.fraction == 1.0f;
}

// Rounds to the nearest multiple of 25, halves away from zero: 30 gives 42 / 25 = 1, 37.5 gives 50
// / 25 = 2, and -30 gives -42 / 25 = -1. Adding 12.5 with the sign of v is what keeps both sides
// of zero symmetric.
int NearestCell(float v)
{
	// Converting NaN, infinity or a value beyond the range of int is undefined, so such
	// coordinates become cell 0.
	if (!std::isfinite(v) || std::fabs(v) > 1.0e9f)
		return 0;
	return v >= 0.0f ? static_cast<int>(v + 12.5f) / 25 : static_cast<int>(v - 12.5f) / 25;
}

// Cuts toward zero instead of rounding: 49 becomes 25 and -49 becomes -25, where NearestCell would
// choose the cell at 50 or -50.
float TruncToGrid(float v) { return std::trunc(v / kNavGenerationStep) * kNavGenerationStep; }

// Tests a fall in two legs: across at 72 units above the upper point, then straight down to 2
// units above the landing. From a ledge at 100 to a floor at 0, the first line runs at height 172
// and the second goes from 172 to 2.
bool CanDropDown(const Vector& from, const Vector& landing)
{
	const float drop = from.z - landing.z;
	// Both ends are excluded, and the negated form also rejects a NaN height.
	if (!(drop > 58.0f && drop < kDeathDrop))
		return false;
	const Vector high(from.x, from.y, from.z + 72.0f);
	const Vector over(landing.x, landing.y, high.z);
	return ClearLine(high, over) && ClearLine(over, Vector(landing.x, landing.y, landing.z + 2.0f));
}

// Looks past an edge for an area to fall onto. The search starts 12.5 units out and takes four
// steps of 25, so it probes 37.5 to 112.5 units from the node. The ground point is filled in only
// when an area is found, hence the test of area first.
CNavArea* FindDropDownArea(CNavNode* node, int direction)
{
	Vector start = node->m_position + Vector(0, 0, kNavHalfHumanHeight);
	MovePointInDirection(direction, 12.5f, &start);
	Vector ground;
	CNavArea* area = FindAreaAlongDirection(start, direction, 100.0f, kDeathDrop, nullptr, &ground);
	if (area && CanDropDown(node->m_position, ground))
		return area;
	return nullptr;
}

// Tries the point 16 units in front of a ladder end, then the four points 25 units around it, then
// the four at 50, and plants a node at the first usable one. Null means that this end has nothing
// new to offer.
CNavNode* FindSeedNearLadder(const Vector& end, int facing)
{
	Vector start = end;
	MovePointInDirection(facing, 16.0f, &start);
	Vector candidates[9];
	candidates[0] = start;
	for (int d = 0; d < 4; ++d)
	{
		candidates[1 + d] = start;
		MovePointInDirection(d, 25.0f, &candidates[1 + d]);
		candidates[5 + d] = start;
		MovePointInDirection(d, 50.0f, &candidates[5 + d]);
	}
	for (Vector candidate : candidates)
	{
		candidate.z += 25.0f;
		// Snapping can put two candidates on the same grid point, and it can move one through a
		// thin wall; the checks below cover both cases.
		candidate.x = TruncToGrid(candidate.x);
		candidate.y = TruncToGrid(candidate.y);
		float ground;
		Vector normal;
		if (!NavMeshInstance->FindGroundHeight(candidate, &ground, &normal))
			continue;
		candidate.z = ground;
		// Traced from the unsnapped start, 2 units above the ground, so a seed is not planted out
		// of sight of the ladder.
		if (!ClearLine(start + Vector(0, 0, 2), candidate + Vector(0, 0, 2)))
			continue;
		// Needed for sampling to end. Without it the same ladder would hand out the same spot each
		// time the fill runs dry.
		if (CNavNode::FindNear(candidate))
			continue;
		// A node without a predecessor is a root: when the fill backtracks past it, m_fillNode
		// becomes null and the next seed is sought.
		return new CNavNode(candidate, normal, nullptr);
	}
	return nullptr;
}
} // namespace

// Bit 0x1 of flags lets doors pass and bit 0x2 lets breakables pass. The world and players block
// whatever the flags are, and func_brush is decided by its solidity alone. A func_breakable with
// zero health is not passable here, while func_breakable_surf is accepted without a health check.
bool IsWalkThroughEntity(CBaseEntity* entity, unsigned int flags)
{
	if (!entity)
		return false;
	if (entity->ClassMatches("worldspawn") || entity->ClassMatches("player"))
		return false;
	if ((flags & 0x1) && (entity->ClassMatches("prop_door") || entity->ClassMatches("prop_door_rotating")))
		return true;
	if (entity->ClassMatches("func_brush"))
		return FuncBrushSolidity(entity) != 2;
	if ((flags & 0x2) && ((entity->ClassMatches("func_breakable") && entity->GetHealth() != 0) ||
						  entity->ClassMatches("func_breakable_surf")))
		return true;
	return false;
}

// Follows the line through passable entities by restarting the trace behind each one. The first
// blocker that IsWalkThroughEntity rejects ends it with false.
bool TraceThroughWalkableEntities(const Vector& from, const Vector& to, unsigned int flags)
{
	Vector start = from;
	Vector direction = to - from;
	const float length = direction.Length();
	// With from equal to to, the direction stays a zero vector instead of being divided by zero.
	if (length > 0.0f)
		direction = direction / length;
	// Bounds the number of restarts; a line still blocked after 50 traces counts as not passable.
	for (int i = 0; i < 50; ++i)
	{
		CTraceFilterNoNPCsOrPlayer filter(nullptr, 0);
		TraceResult trace;
		UTIL_TraceLine(start, to, kNavGenerateGenerationMask | 0x2000000, &filter, &trace);
		NavVisualizeTrace(start, to);
		if (trace.fraction == 1.0f)
			return true;
		if (!IsWalkThroughEntity(TraceHitEntity(trace), flags))
			return false;
		// Restarting exactly at the hit point would meet the same surface again, so the next trace
		// begins 5 units further along.
		start = trace.endpos + direction * 5.0f;
	}
	return false;
}

// Marks are used in the order they were added, and TakeNextSeedNode plants them exactly as given,
// with no search for ground. The caller must supply a point on the floor and its normal.
void CNavMesh::AddWalkableMark(const Vector& position, const Vector& normal)
{
	m_walkableMarks.push_back(WalkableMark{position, normal});
}

void CNavMesh::ClearWalkableMarks() { m_walkableMarks.clear(); }

// Null is stored as an empty name, which makes StartGeneration fall back to info_player_start.
void CNavMesh::SetSpawnEntityName(const char* name) { m_spawnClassName = name ? name : ""; }

// Ladders are built before sampling because their ends supply seeds. The areas to be made from the
// samples do not exist yet, so BuildAreasFromSamples has to connect the ladders again later.
void CNavMesh::StartGeneration()
{
	m_genPhase = PHASE_SAMPLING;
	m_sampleCounter = 0;
	m_generating = true;
	m_generationStart = Plat_FloatTime();
	DestroyAll();
	m_editPlace = 0;
	BuildLaddersFromEntities();
	// Must be cleared before the spawn lookup: if no spawn point or no ground is found, the fill
	// then starts from the marks.
	m_fillNode = nullptr;
	const char* spawnName = m_spawnClassName.empty() ? "info_player_start" : m_spawnClassName.c_str();
	if (CBaseEntity* spawn = gEntList.FindEntityByClassname(nullptr, spawnName))
	{
		Vector origin = spawn->GetAbsOrigin();
		// Only x and y are snapped; the height comes from the ground found below.
		origin.x = TruncToGrid(origin.x);
		origin.y = TruncToGrid(origin.y);
		float ground;
		Vector normal;
		if (FindGroundHeight(origin, &ground, &normal))
		{
			origin.z = ground;
			m_fillNode = new CNavNode(origin, normal, nullptr);
		}
	}
	m_nextMarkIndex = 0;
	// Ladder ends do not count as a start. With neither a mark nor a spawn node the run is called
	// off, even when the level has ladders.
	if (!m_walkableMarks.empty() || m_fillNode)
		Msg("Generating Navigation Mesh...\n");
	else
	{
		m_generating = false;
		Msg("No valid walkable seed positions.  Cannot generate Navigation Mesh.\n");
	}
}

// Reruns only the analysis. Old hiding spots go first because the first phase places them afresh,
// and the run still ends in FinishGeneration, so it also saves and restarts the level.
void CNavMesh::StartAnalysis()
{
	DeleteAllHidingSpots();
	m_genPhase = PHASE_HIDING_SPOTS;
	m_phaseCursor = 0;
	m_generating = true;
	m_generationStart = Plat_FloatTime();
}

// Each mark is handed out once per run; StartGeneration sets the index back to zero.
CNavNode* CNavMesh::TakeNextSeedNode()
{
	if (m_nextMarkIndex >= m_walkableMarks.size())
		return nullptr;
	const WalkableMark& mark = m_walkableMarks[m_nextMarkIndex++];
	return new CNavNode(mark.position, mark.normal, nullptr);
}

// Performs one step of a depth-first fill: it tries a single unsampled direction of m_fillNode and
// returns true whether or not a node came of it, so the caller can check its time budget often. It
// returns false only when no node, mark or ladder end is left.
bool CNavMesh::SampleNextCell()
{
	while (true)
	{
		if (!m_fillNode)
		{
			m_fillNode = TakeNextSeedNode();
			// Marks are used up before ladders. The scan begins at the first ladder each time,
			// since one end can yield several seeds, and it tries the bottom before the top.
			for (size_t i = 0; !m_fillNode && i < m_allLadders.size(); ++i)
			{
				const CNavLadderSpan* ladder = m_allLadders[i];
				m_fillNode = FindSeedNearLadder(ladder->m_bottomPoint, ladder->m_facing);
				if (!m_fillNode)
					m_fillNode = FindSeedNearLadder(ladder->m_topPoint, ladder->m_facing);
			}
			if (!m_fillNode)
				return false;
		}
		CNavNode* node = m_fillNode;
		for (int d = 0; d < NAV_DIRECTIONS; ++d)
		{
			if (node->m_sampledDirs & (1 << d))
				continue;
			// The target is computed from the cell, not by adding 25 to the position, which brings
			// an off-grid seed onto the grid: from x = 30 (cell 1) a step east goes to cell 2, x =
			// 50.
			int cx = NearestCell(node->m_position.x);
			int cy = NearestCell(node->m_position.y);
			switch (d)
			{
			case NAV_NORTH:
				--cy;
				break;
			case NAV_EAST:
				++cx;
				break;
			case NAV_SOUTH:
				++cy;
				break;
			default:
				--cx;
				break;
			}
			Vector target(static_cast<float>(cx) * kNavGenerationStep, static_cast<float>(cy) * kNavGenerationStep,
						  node->m_position.z);
			m_lastSampleDir = d;
			// Recorded before the checks, so a direction that fails is not tried again; otherwise
			// the fill would repeat it forever.
			node->m_sampledDirs |= static_cast<uint8_t>(1 << d);
			float ground;
			Vector normal;
			if (!FindGroundHeight(target, &ground, &normal))
				return true;
			target.z = ground;
			const Vector rise(0, 0, kNavHalfHumanHeight);
			CBaseEntity* blocker = nullptr;
			// Looks along the line at half human height. If it is blocked, the step still counts
			// when the blocker is a door, a breakable or a passable brush.
			if (ClearLine(node->m_position + rise, target + rise, &blocker))
			{
				const float change = target.z - node->m_position.z;
				// Rises and falls have separate limits: from a floor at 0, ground at 58 is
				// accepted and ground at 60 refused, while a fall of 100 is accepted.
				if (change > kStepHeight || -change > kDeathDrop)
					return true;
				const Vector delta = target - node->m_position;
				// Walks the step in slices of 0.04 * 2 = 8 percent, 2 units for a step of 25, from
				// s = 2 to 24, and then tests the exact target. Ground that is missing or too
				// steep anywhere between refuses the step, even if both ends are fine.
				for (int s = 2;; s += 2)
				{
					const bool last = s >= 25;
					const Vector probe = last ? target : node->m_position + delta * (static_cast<float>(s) * 0.04f);
					float probeGround;
					Vector probeNormal;
					if (!FindGroundHeight(probe, &probeGround, &probeNormal) || probeNormal.z < NavSlopeLimit())
						return true;
					if (last)
						break;
				}
			}
			else if (!IsWalkThroughEntity(blocker, 0x1 | 0x2))
				return true;
			AddSampleNode(target, normal, d, node);
			return true;
		}
		// All four directions are done, so the fill goes back to the node this one was reached
		// from.
		m_fillNode = node->m_reachedFrom;
	}
}

// Links two samples and reuses a node already near the position, which is how separate branches of
// the fill grow together. Only a new node becomes m_fillNode; after meeting an old one, the fill
// carries on from where it was.
CNavNode* CNavMesh::AddSampleNode(const Vector& position, const Vector& normal, int direction, CNavNode* from)
{
	bool isNew = false;
	CNavNode* node = CNavNode::FindNear(position);
	if (!node)
	{
		node = new CNavNode(position, normal, from);
		isNew = true;
	}
	from->m_link[direction] = node;
	// Small height differences can be walked both ways, so the way back is linked and marked as
	// sampled. From 50 units up, the reverse is left for the other node to sample under its own
	// limits: after a fall of 100 that attempt fails and the link stays one-way.
	if (std::fabs(from->m_position.z - position.z) < 50.0f)
	{
		const int back = ReverseDirection(direction);
		node->m_link[back] = from;
		node->m_sampledDirs |= static_cast<uint8_t>(1 << back);
	}
	if (isNew)
		m_fillNode = node;
	for (int ix = -1; ix <= 1; ++ix)
		for (int iy = -1; iy <= 1; ++iy)
		{
			const Vector base = position + Vector(16.0f * static_cast<float>(ix), 16.0f * static_cast<float>(iy), 0);
			TraceResult trace;
			UTIL_TraceLine(base + Vector(0, 0, 5.0f), base + Vector(0, 0, 72.0f - 0.1f), kNavGenerateGenerationMask,
						   nullptr, 0, &trace);
			NavVisualizeTrace(base + Vector(0, 0, 5.0f), base + Vector(0, 0, 72.0f - 0.1f));
			// A line that begins in something solid, such as a wall beside the sample, says
			// nothing about headroom and is skipped.
			if (trace.startsolid)
				continue;
			if (trace.fraction < 1.0f)
			{
				node->m_attributes |= NAV_ATTR_CROUCH;
				return node;
			}
		}
	return node;
}

// --- areas from samples -------------------------------------------------------------------------

namespace
{
// Gives null as soon as the chain of neighbours breaks; zero steps give the node itself.
CNavNode* Walk(CNavNode* node, int direction, int steps)
{
	for (int i = 0; node && i < steps; ++i)
		node = node->Neighbour(direction);
	return node;
}

// Measures along the normal: on level ground a node 5 units higher still fits, one 6 units higher
// does not.
bool NearPlane(const CNavNode* node, const Vector& origin, const Vector& normal)
{
	return std::fabs(normal.Dot(node->m_position - origin)) <= 5.0f;
}
} // namespace

// Tests a rectangle of cells with node as its north-west corner. Width and height count cells, so
// 2 x 1 needs 3 x 2 nodes. Each cell's own node must be uncovered, close its cell and share the
// first node's attributes; the nodes of larger rectangles must also lie near the first node's
// plane. A single cell is exempt from the plane test, so uneven ground can still be covered.
bool CNavMesh::CanBuildAreaAt(CNavNode* node, int width, int height) const
{
	const Vector origin = node->m_position;
	const Vector normal = node->m_groundNormal;
	const bool single = width == 1 && height == 1;
	CNavNode* rowStart = node;
	for (int row = 0; row < height; ++row)
	{
		CNavNode* walk = rowStart;
		for (int column = 0; column < width; ++column)
		{
			if (walk->m_attributes != node->m_attributes || walk->m_covered || !walk->ClosesCell())
				return false;
			walk = walk->Neighbour(NAV_EAST);
			if (!walk || (!single && !NearPlane(walk, origin, normal)))
				return false;
		}
		rowStart = rowStart->Neighbour(NAV_SOUTH);
		if (!rowStart || (!single && !NearPlane(rowStart, origin, normal)))
			return false;
	}
	if (width > 1 || height > 1)
	{
		// The rows above checked only the first node of the south edge. This walk checks the
		// others, up to the south-east corner.
		CNavNode* walk = rowStart;
		for (int column = 0; column < width; ++column)
		{
			walk = walk->Neighbour(NAV_EAST);
			if (!walk || !NearPlane(walk, origin, normal))
				return false;
		}
	}
	return true;
}

// Marks the node of each cell as covered and places the corners one node beyond the last cell: a 2
// x 3 area covers 6 nodes, with its corners 2 steps east and 3 south. The far edges stay free for
// neighbouring areas. CanBuildAreaAt must have accepted the same size first.
int CNavMesh::BuildArea(CNavNode* node, int width, int height)
{
	int covered = 0;
	CNavNode* rowStart = node;
	for (int row = 0; row < height && rowStart; ++row)
	{
		CNavNode* walk = rowStart;
		for (int column = 0; column < width && walk; ++column)
		{
			walk->m_covered = true;
			++covered;
			walk = walk->Neighbour(NAV_EAST);
		}
		rowStart = rowStart->Neighbour(NAV_SOUTH);
	}
	CNavNode* ne = Walk(node, NAV_EAST, width);
	CNavNode* sw = Walk(node, NAV_SOUTH, height);
	CNavNode* se = Walk(sw, NAV_EAST, width);
	if (!ne || !sw || !se)
	{
		Warning("BuildArea - NULL node.\n");
		return -1;
	}
	CNavArea* area = new CNavArea(node, ne, se, sw);
	AllNavAreas().push_back(area);
	area->m_attributeBits = node->m_attributes;
	return covered;
}

// Covers the samples greedily, largest rectangles first: 50 x 50, 49 x 50, 49 x 49 and so on down
// to 1 x 1. Each size is tried at all uncovered nodes before the next.
void CNavMesh::BuildAreasFromSamples()
{
	int width = 50, height = 50;
	int uncovered = static_cast<int>(CNavNode::s_count);
	bool corrupt = false;
	while (uncovered > 0 && !corrupt)
	{
		for (CNavNode* node = CNavNode::s_list; node && !corrupt; node = node->m_nextNode)
		{
			if (node->m_covered || !CanBuildAreaAt(node, width, height))
				continue;
			const int covered = BuildArea(node, width, height);
			uncovered -= covered;
			// A failed build returns -1, which would raise the uncovered count, so it is tested by
			// itself. A count below zero means more nodes were covered than exist.
			if (covered < 0 || uncovered < 0)
			{
				Msg("Generate: Error - Data corrupt.\n");
				corrupt = true;
			}
		}
		if (width < height)
			--height;
		else
			--width;
		// Nodes on the outer south and east edges close no cell and stay uncovered, so the loop
		// has to end by size as well as by count.
		if (width == 0 || height == 0)
			break;
	}
	if (AllNavAreas().empty())
	{
		CreateGrid(0, 0, 0, 0);
		return;
	}
	float minX = 1e10f, minY = 1e10f, maxX = -1e10f, maxY = -1e10f;
	for (const CNavArea* area : AllNavAreas())
	{
		minX = std::min(minX, area->Lo().x);
		minY = std::min(minY, area->Lo().y);
		maxX = std::max(maxX, area->Hi().x);
		maxY = std::max(maxY, area->Hi().y);
	}
	// The grid needs the bounds of all areas before any of them can be indexed.
	CreateGrid(minX, maxX, minY, maxY);
	for (CNavArea* area : AllNavAreas())
		IndexArea(area);
	// The order matters: merging walks the connections made here, splitting undoes the long shapes
	// that merging leaves, and steep areas are marked only afterwards because merging compares
	// attribute bits.
	ConnectBuiltAreas();
	MergeBuiltAreas();
	SplitLongAreas();
	MarkSteepAreas();
	for (CNavLadderSpan* ladder : m_allLadders)
	{
		// These ladders were connected before the areas existed, so their old links are dropped
		// first.
		ForgetLadderEverywhere(ladder);
		ConnectLadder(ladder);
	}
	FillOverlapLists();
}

// Walks the nodes along each edge and connects the area to whatever lies across. Links that hold
// in both directions give a normal connection; elsewhere a drop to a lower area is tried.
void CNavMesh::ConnectBuiltAreas()
{
	Msg("Connecting navigation areas...\n");
	for (CNavArea* area : AllNavAreas())
	{
		CNavNode* const* c = area->m_cornerNodes;
		// Areas without corner nodes were not built from samples, so there is no edge to walk.
		if (!c[NAV_CORNER_NW])
			continue;
		struct Edge
		{
			CNavNode* start;
			CNavNode* stop;
			int step;
			int direction;
		};
		// Each walk excludes its stop node. The north-east, south-west and south-east corners lie
		// one node beyond the area, so the south and east edges start one step back inside.
		const Edge edges[4] = {
			{c[NAV_CORNER_NW], c[NAV_CORNER_NE], NAV_EAST, NAV_NORTH},
			{c[NAV_CORNER_NW], c[NAV_CORNER_SW], NAV_SOUTH, NAV_WEST},
			{c[NAV_CORNER_SW] ? c[NAV_CORNER_SW]->Neighbour(NAV_NORTH) : nullptr,
			 c[NAV_CORNER_SE] ? c[NAV_CORNER_SE]->Neighbour(NAV_NORTH) : nullptr, NAV_EAST, NAV_SOUTH},
			{c[NAV_CORNER_NE] ? c[NAV_CORNER_NE]->Neighbour(NAV_WEST) : nullptr,
			 c[NAV_CORNER_SE] ? c[NAV_CORNER_SE]->Neighbour(NAV_WEST) : nullptr, NAV_SOUTH, NAV_EAST},
		};
		for (const Edge& edge : edges)
		{
			for (CNavNode* node = edge.start; node && node != edge.stop; node = node->Neighbour(edge.step))
			{
				CNavNode* across = node->Neighbour(edge.direction);
				if (across && across->m_builtArea && across->Neighbour(ReverseDirection(edge.direction)) == node)
					area->AddConnection(across->m_builtArea, edge.direction);
				else if (CNavArea* below = FindDropDownArea(node, edge.direction))
				{
					// The search for a drop can come back to the area it started from.
					if (below != area)
						area->AddConnection(below, edge.direction);
				}
			}
		}
	}
}

// Joins neighbours into larger rectangles, one pair at a time. All loops are left after a merge
// and the search restarts, so no iterator is used after CompleteNodeMerge; it ends after a full
// pass without a merge.
void CNavMesh::MergeBuiltAreas()
{
	Msg("Merging navigation areas...\n");
	bool merged = true;
	while (merged)
	{
		merged = false;
		for (CNavArea* a : AllNavAreas())
		{
			CNavNode** ac = a->m_cornerNodes;
			const int order[4] = {NAV_NORTH, NAV_SOUTH, NAV_WEST, NAV_EAST};
			for (int dir : order)
			{
				for (CNavArea* b : a->m_adjacent[dir])
				{
					if (!b)
						continue;
					CNavNode** bc = b->m_cornerNodes;
					// Both ends of the common edge must be the same nodes. A neighbour that
					// touches only part of the edge would not leave a rectangle.
					bool shares = false;
					switch (dir)
					{
					case NAV_NORTH:
						shares = ac[NAV_CORNER_NW] == bc[NAV_CORNER_SW] && ac[NAV_CORNER_NE] == bc[NAV_CORNER_SE];
						break;
					case NAV_SOUTH:
						shares = bc[NAV_CORNER_NW] == ac[NAV_CORNER_SW] && bc[NAV_CORNER_NE] == ac[NAV_CORNER_SE];
						break;
					case NAV_WEST:
						shares = ac[NAV_CORNER_NW] == bc[NAV_CORNER_NE] && ac[NAV_CORNER_SW] == bc[NAV_CORNER_SE];
						break;
					default:
						shares = ac[NAV_CORNER_NE] == bc[NAV_CORNER_NW] && ac[NAV_CORNER_SE] == bc[NAV_CORNER_SW];
						break;
					}
					// The null test matters for areas without corner nodes, where two null corners
					// would otherwise compare as shared.
					if (!shares || !ac[NAV_CORNER_NW] || a->m_attributeBits != b->m_attributeBits ||
						!a->IsSamePlaneAs(b))
						continue;
					// The far corners of b become those of a, before CompleteNodeMerge is told
					// about the merge.
					switch (dir)
					{
					case NAV_NORTH:
						ac[NAV_CORNER_NW] = bc[NAV_CORNER_NW];
						ac[NAV_CORNER_NE] = bc[NAV_CORNER_NE];
						break;
					case NAV_SOUTH:
						ac[NAV_CORNER_SE] = bc[NAV_CORNER_SE];
						ac[NAV_CORNER_SW] = bc[NAV_CORNER_SW];
						break;
					case NAV_WEST:
						ac[NAV_CORNER_NW] = bc[NAV_CORNER_NW];
						ac[NAV_CORNER_SW] = bc[NAV_CORNER_SW];
						break;
					default:
						ac[NAV_CORNER_NE] = bc[NAV_CORNER_NE];
						ac[NAV_CORNER_SE] = bc[NAV_CORNER_SE];
						break;
					}
					a->CompleteNodeMerge(b);
					merged = true;
					break;
				}
				if (merged)
					break;
			}
			if (merged)
				break;
		}
	}
}

namespace
{
// Halves an area on a grid line until the pieces are squarish. From 0 to 175 the middle is 87.5,
// cut to 75, which gives pieces of 75 and 100.
void SplitLong(CNavArea* area, bool acrossX)
{
	if (area->HasSquarishShape())
		return;
	const int axis = acrossX ? 0 : 1;
	const float lo = area->Lo()[axis];
	const float hi = area->Hi()[axis];
	const float cut = std::trunc((lo + (hi - lo) / 2.0f) / kNavGenerationStep) * kNavGenerationStep;
	// Stops the recursion when no grid line lies inside: for 0 to 25 the cut falls on 0, and for
	// -100 to -75 it falls on -75, so both ends are tested.
	if (std::fabs(cut - lo) < 0.1f || std::fabs(cut - hi) < 0.1f)
		return;
	CNavArea* first = nullptr;
	CNavArea* second = nullptr;
	// A cut across x runs along y: the line x = cut.
	if (!area->SplitAlongLine(!acrossX, cut, &first, &second))
		return;
	SplitLong(first, acrossX);
	SplitLong(second, acrossX);
}
} // namespace

void CNavMesh::SplitLongAreas()
{
	// A copy, so splitting can change the shared list during the loop. New pieces are handled by
	// the recursion in SplitLong.
	const std::vector<CNavArea*> areas = AllNavAreas();
	for (CNavArea* area : areas)
	{
		if (area->HasSquarishShape())
			continue;
		// The cut goes across the longer side.
		SplitLong(area, area->Depth() < area->Width());
	}
}

// Sampling tests the slope of the ground at each probe, not the rise between nodes, so an area
// that spans a step can still come out steep.
void CNavMesh::MarkSteepAreas()
{
	for (CNavArea* area : AllNavAreas())
		if (area->SurfaceNormal().z < NavSlopeLimit())
			area->m_attributeBits |= NAV_ATTR_JUMP;
}

// --- the per-frame driver -----------------------------------------------------------------------

bool CNavMesh::AdvanceGeneration(double budget)
{
	const double start = Plat_FloatTime();
	auto spent = [start, budget]() { return Plat_FloatTime() - start > budget; };
	// Returns true while there is more to do and false after the run has finished. Each phase
	// change also returns, so the next phase starts with a fresh budget.
	switch (m_genPhase)
	{
	case PHASE_SAMPLING:
		// The amount of floor is unknown in advance, so the bar only shows activity: it gains one
		// percent every ten calls and wraps after 1000.
		ShowGenerationProgress("Sampling walkable space...", 100, m_sampleCounter / 10, false);
		m_sampleCounter = (m_sampleCounter + 1) % 1000;
		// The budget is checked after a cell, so each call makes progress even with a budget of
		// zero.
		while (SampleNextCell())
			if (spent())
				return true;
		m_genPhase = PHASE_CREATE_AREAS;
		return true;
	case PHASE_CREATE_AREAS:
	{
		Msg("Creating navigation areas from sampled data...\n");
		// Runs in one go without looking at the budget, so this call can take much longer than the
		// others.
		BuildAreasFromSamples();
		DeleteAllHidingSpots();
		m_genPhase = PHASE_HIDING_SPOTS;
		m_phaseCursor = 0;
		return true;
	}
	case PHASE_HIDING_SPOTS:
	case PHASE_APPROACH_AREAS:
	case PHASE_ENCOUNTER_SPOTS:
	case PHASE_SNIPER_SPOTS:
	case PHASE_EARLIEST_OCCUPY:
	{
		const AnalysisPhase& phase = kPhases[m_genPhase - PHASE_HIDING_SPOTS];
		std::vector<CNavArea*>& areas = AllNavAreas();
		// The cursor is advanced before the work, so a resumed call goes on with the next area. It
		// is an index into the shared list, which must not change between calls.
		while (m_phaseCursor < areas.size())
		{
			CNavArea* area = areas[m_phaseCursor++];
			switch (m_genPhase)
			{
			case PHASE_HIDING_SPOTS:
				area->PlaceHidingSpots();
				break;
			case PHASE_APPROACH_AREAS:
				area->FindApproachAreas();
				break;
			case PHASE_ENCOUNTER_SPOTS:
				area->BuildEncounterPaths();
				break;
			case PHASE_SNIPER_SPOTS:
				area->RateSniperSpots();
				break;
			default:
				area->m_firstArrivalTime[0] = area->m_firstArrivalTime[1] = 0.0f;
				break;
			}
			if (spent())
			{
				ShowGenerationProgress(phase.message, 100,
									   static_cast<int>(m_phaseCursor * 100 / std::max<size_t>(1, areas.size())), true);
				return true;
			}
		}
		// Reached at once when there are no areas, so an empty mesh still passes through each
		// phase.
		Msg("%s", phase.done);
		++m_genPhase;
		m_phaseCursor = 0;
		return true;
	}
	default:
		FinishGeneration();
		return false;
	}
}

// A failed save is only reported; the level is restarted all the same.
void CNavMesh::FinishGeneration()
{
	Msg("Generation complete!\n");
	m_generating = false;
	m_loaded = true;
	HideGenerationProgress();
	const std::string path = GetNavFilePath();
	if (Save())
		Msg("Navigation map '%s' saved.\n", path.c_str());
	else
		Msg("ERROR: Cannot save navigation map '%s'.\n", path.empty() ? "(null)" : path.c_str());
	const char* map = g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : "";
	// Without an engine or a map name there is nothing to restart, and the mesh simply stays in
	// memory.
	if (engine && *map)
		engine->ChangeLevel(map, nullptr);
}
