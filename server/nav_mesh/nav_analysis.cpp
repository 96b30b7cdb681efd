// What the mesh learns of its areas: whether they are blocked, where their
// hiding spots are and how well they see, which spots come into view along each
// path through an area, and from where enemies approach.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/game_events.h"
#include "platform/engine/spatial_partition.h"
#include "server/entity/baseentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_trace.h"
#include "server/nav_mesh/nav_area.h"
#include "server/nav_mesh/nav_mesh.h"
#include "server/physics/physics_pushaway.h"
#include "server/player/gamerules.h"

bool NavQuickSave();

namespace
{
constexpr unsigned int kPlayerSolidBrushMask = 0x1400B;
constexpr unsigned int kPlayerSolidMask = 0x1400B | 0x2000000;
constexpr unsigned int kSniperViewMask = 0x14001;
constexpr unsigned int kVisibilityMask = 0x2004081;
constexpr int kPlayerMovementGroup = 8;

bool VisualizeTraces()
{
	// The pointer is kept once found; while the registry or the variable is missing, the lookup is
	// tried again on the next call and nothing is drawn.
	static ConVar* visualize = nullptr;
	if (!visualize && cvar)
		visualize = cvar->FindVar("r_visualizetraces");
	return visualize && visualize->GetBool();
}

void DrawTrace(const Vector& from, const Vector& to) { NavVisualizeTrace(from, to); }

void FireBlocked(const CNavArea* area, bool blocked)
{
	if (!gameeventmanager)
		return;
	if (IGameEvent* event = gameeventmanager->CreateEvent("nav_blocked"))
	{
		event->SetInt("area", static_cast<int>(area->m_areaId));
		event->SetInt("blocked", blocked ? 1 : 0);
		gameeventmanager->FireEvent(event);
	}
}

// The hull starts and ends at the same point, so this asks whether the box already overlaps
// something solid there, not whether it could move.
bool SweepStartsSolid(const Vector& origin, const Vector& mins, const Vector& maxs, unsigned int mask,
					  CBaseEntity* ignore)
{
	TraceResult trace;
	UTIL_TraceHull(origin, origin, mins, maxs, mask, ignore, kPlayerMovementGroup, &trace);
	return trace.startsolid;
}
} // namespace

void NavVisualizeTrace(const Vector& from, const Vector& to)
{
	if (VisualizeTraces())
		DebugOverlay_RaisedLine(from, to, 255, 0, 0, true, -1.0f);
}

// Keeps the doors, breakables and solid physics objects that alone do not block an area.
class CNavBlockerEnumerator : public IPartitionEnumerator
{
public:
	// The array belongs to the caller and must have room for capacity pointers; entities met once
	// it is full are passed over.
	CNavBlockerEnumerator(CBaseEntity** entities, int capacity) : m_entities(entities), m_capacity(capacity) {}
	// The visit is the engine enumerator's own operation, under its own name.
	IterationReply EnumElement(IHandleEntity* handle) override
	{
		CBaseEntity* entity = UTIL_EntityFromHandle(handle);
		if (entity && m_count < m_capacity && Keeps(entity))
			m_entities[m_count++] = entity;
		return ITERATION_CONTINUE;
	}
	int Count() const { return m_count; }

private:
	// The order matters: an entity with multiplayer physics is judged by its physics mode alone,
	// whatever its class name. A breakable counts only while its take-damage value is 2; with
	// another value it still blocks its area.
	static bool Keeps(CBaseEntity* entity)
	{
		const int group = entity->GetCollisionGroup();
		if (group != 0 && group != 5 && group != 6 && group != 17)
			return false;
		if (auto* physics = dynamic_cast<IMultiplayerPhysics*>(entity))
			return physics->GetNetworkPhysicsMode() == 1;
		if (entity->ClassMatches("func_breakable") || entity->ClassMatches("func_breakable_surf"))
			return entity->GetTakeDamage() == 2;
		return entity->ClassMatches("func_door*") || entity->ClassMatches("prop_door*");
	}

	CBaseEntity** m_entities;
	int m_capacity;
	int m_count = 0;
};

// Gathers the kept entities touching the box, using a ray of no length. A supplied enumerator
// fills its own array, so result and capacity are then ignored, and the returned count includes
// what it held from earlier calls.
int CollectBlockers(const Vector& origin, const Vector& mins, const Vector& maxs, CBaseEntity** result, int capacity,
					int listMask, CNavBlockerEnumerator* enumerator)
{
	CNavBlockerEnumerator local(result, capacity);
	CNavBlockerEnumerator* used = enumerator ? enumerator : &local;
	if (partition)
	{
		Ray ray;
		ray.Init(origin, origin, mins, maxs);
		partition->EnumerateElementsAlongRay(static_cast<PartitionListMask>(listMask), ray, false, used);
	}
	return used->Count();
}

// A box over the midpoint is first tested with the brush mask; only if that hits is it tested
// again with the wider mask, ignoring one door, breakable or physics object found in it. A closed
// door alone thus leaves the area open, while a wall overlapping the same box still blocks it.
void CNavArea::RecheckBlocked()
{
	const bool before = m_blocked;
	const Vector origin = m_midpoint + Vector(0, 0, kNavHalfHumanHeight);
	// Keeps five units clear of each edge and holds the half size within 1 to 16: a width of 30
	// gives 10, 100 gives 16, and 8 gives 1 instead of an inverted box.
	const float halfX = std::min(16.0f, std::max(1.0f, Width() / 2.0f - 5.0f));
	const float halfY = std::min(16.0f, std::max(1.0f, Depth() / 2.0f - 5.0f));
	float crouchTop = 36.0f;
	if (g_gameRules)
		crouchTop = g_gameRules->GetViewVectors()->m_vDuckHullMax.z;
	const Vector mins(-halfX, -halfY, 0.0f);
	const Vector maxs(halfX, halfY, crouchTop - kNavHalfHumanHeight);
	m_blocked = SweepStartsSolid(origin, mins, maxs, kPlayerSolidBrushMask, nullptr);
	if (m_blocked)
	{
		CBaseEntity* blocker = nullptr;
		const int found = CollectBlockers(origin, mins, maxs, &blocker, 1, 1, nullptr);
		m_blocked = SweepStartsSolid(origin, mins, maxs, kPlayerSolidMask, found > 0 ? blocker : nullptr);
	}
	if (m_blocked != before)
		FireBlocked(this, m_blocked);
}

// Blocks the area when nothing solid lies in a 25-unit square column from 58 below the midpoint to
// 10 above it. It never unblocks: a blocked area returns at once, so repeated calls send one
// event, and RecheckBlocked is what can clear the flag.
void CNavArea::TestFloorBelow(void* ignoreEntity)
{
	if (m_blocked)
		return;
	m_blocked =
		!SweepStartsSolid(m_midpoint - Vector(0, 0, 58.0f), Vector(-12.5f, -12.5f, 0.0f), Vector(12.5f, 12.5f, 68.0f),
						  kPlayerSolidBrushMask, static_cast<CBaseEntity*>(ignoreEntity));
	if (m_blocked)
		FireBlocked(this, true);
}

// --- hiding spots -------------------------------------------------------------------------------

namespace
{
bool HasCoverAt(const Vector& p)
{
	TraceResult trace;
	UTIL_TraceLine(p + Vector(0, 0, 36), p + Vector(0, 0, 56), kPlayerSolidBrushMask, nullptr, 0, &trace);
	if (trace.fraction < 1.0f || trace.startsolid)
		return true;
	int hits = 0;
	for (float angle = 0.0f; angle < 6.283185f; angle += 0.3926991f)
	{
		const Vector from = p + Vector(0, 0, 36);
		const Vector to(p.x + 100.0f * std::cos(angle), p.y + 100.0f * std::sin(angle), p.z + 72.0f);
		UTIL_TraceLine(from, to, kPlayerSolidBrushMask, nullptr, 0, &trace);
		DrawTrace(from, to);
		if (trace.fraction < 1.0f || trace.startsolid)
			++hits;
	}
	return hits > 7;
}
} // namespace

// The limit is 30 units, compared squared. It keeps the corners of a small area from each getting
// a spot: a 25 by 25 area ends up with one.
bool CNavArea::HasSpotNear(const Vector& position) const
{
	for (const HidingSpot* spot : m_spotsInArea)
		if (spot->m_spotPos.DistToSqr(position) < 900.0f)
			return true;
	return false;
}

// A corner becomes a spot when both edges meeting there are open at that end. Only neighbours
// linked both ways and without the jump attribute can close an edge.
void CNavArea::PlaceHidingSpots()
{
	// Deleting a spot takes it out of the global list too, so the encounter walk never meets it.
	for (HidingSpot* spot : m_spotsInArea)
		delete spot;
	m_spotsInArea.clear();
	if (m_attributeBits & (NAV_ATTR_JUMP | NAV_ATTR_DONT_HIDE))
		return;
	float lowest[4], highest[4];
	for (int d = 0; d < NAV_DIRECTIONS; ++d)
	{
		// The extremes start reversed, so an edge with no qualifying neighbour comes out open at
		// both ends.
		lowest[d] = 999999.9f;
		highest[d] = -999999.9f;
		const int axis = (d == NAV_NORTH || d == NAV_SOUTH) ? 0 : 1;
		for (const CNavArea* other : m_adjacent[d])
		{
			if (!other || !other->HasConnectionTo(this, ReverseDirection(d)) || (other->m_attributeBits & NAV_ATTR_JUMP))
				continue;
			lowest[d] = std::min(lowest[d], other->m_bounds[0][axis]);
			highest[d] = std::max(highest[d], other->m_bounds[1][axis]);
		}
	}
	int open[4] = {};
	// Compares the neighbours' combined reach with the edge. For an edge from -800 to -700, a
	// neighbour ending at -710 leaves 10 units and the high corner stays closed; one ending at
	// -730 leaves 30 and opens it.
	auto edgeEnds = [&](int d, int lowCorner, int highCorner)
	{
		const int axis = (d == NAV_NORTH || d == NAV_SOUTH) ? 0 : 1;
		if (lowest[d] - m_bounds[0][axis] >= 20.0f)
			++open[lowCorner];
		if (m_bounds[1][axis] - highest[d] >= 20.0f)
			++open[highCorner];
	};
	edgeEnds(NAV_NORTH, NAV_CORNER_NW, NAV_CORNER_NE);
	edgeEnds(NAV_EAST, NAV_CORNER_NE, NAV_CORNER_SE);
	edgeEnds(NAV_SOUTH, NAV_CORNER_SW, NAV_CORNER_SE);
	edgeEnds(NAV_WEST, NAV_CORNER_NW, NAV_CORNER_SW);
	for (int corner = 0; corner < 4; ++corner)
	{
		if (open[corner] != 2)
			continue;
		const Vector position = CornerHotspot(corner);
		if (HasSpotNear(position))
			continue;
		HidingSpot* spot = NavMeshInstance ? NavMeshInstance->NewHidingSpot() : new HidingSpot;
		spot->m_spotPos = position;
		spot->m_spotArea = this;
		spot->m_spotFlags = HasCoverAt(position) ? HidingSpot::SPOT_COVERED : HidingSpot::SPOT_UNCOVERED;
		m_spotsInArea.push_back(spot);
	}
}

namespace
{
// Samples every area on a 25-unit grid, one trace per point, so the cost grows with the whole mesh
// for each spot. A spot with no clear view of at least 1000 units gets no sniping flag.
void RateSniperSpot(HidingSpot* spot)
{
	const CNavArea* under = NavMeshInstance ? NavMeshInstance->GetAreaAt(spot->m_spotPos, 120.0f) : nullptr;
	const float eyeHeight = under && (under->m_attributeBits & NAV_ATTR_STAND) ? 57.6f : 36.0f;
	const Vector eye = spot->m_spotPos + Vector(0, 0, eyeHeight);
	float longest = -1.0f;
	bool haveRect = false;
	float minX = 0, minY = 0, maxX = 0, maxY = 0;
	for (const CNavArea* area : AllNavAreas())
	{
		for (float y = area->Lo().y + 12.5f; y < area->Hi().y; y += 25.0f)
			for (float x = area->Lo().x + 12.5f; x < area->Hi().x; x += 25.0f)
			{
				const Vector point(x, y, area->HeightAt(x, y) + 36.0f);
				TraceResult trace;
				UTIL_TraceLine(eye, point, kSniperViewMask, nullptr, 0, &trace);
				DrawTrace(eye, point);
				if (trace.fraction != 1.0f || trace.startsolid)
					continue;
				const float r = eye.DistToSqr(point);
				// Only a point farther than all visible ones before it goes on, so the rectangle
				// below is built from these successive records and not from every visible point.
				if (r <= longest)
					continue;
				longest = r;
				if (r < 1000000.0f)
					continue;
				if (!haveRect)
				{
					minX = maxX = x;
					minY = maxY = y;
					haveRect = true;
				}
				minX = std::min(minX, x);
				maxX = std::max(maxX, x);
				minY = std::min(minY, y);
				maxY = std::max(maxY, y);
			}
	}
	if (!haveRect)
		return;
	// Distances are squared: 2250000 is 1500 units. A single visible point 1200 away gives 1440000
	// and an empty rectangle, so the spot is good; a rectangle of 200 by 200 makes it ideal even
	// at that range.
	if ((maxX - minX) * (maxY - minY) >= 40000.0f || longest >= 2250000.0f)
		spot->m_spotFlags |= HidingSpot::SPOT_IDEAL_SNIPING;
	else
		spot->m_spotFlags |= HidingSpot::SPOT_GOOD_SNIPING;
}
} // namespace

// Needs PlaceHidingSpots to have run. The flags are added to the cover flag, and earlier sniping
// flags stay until the spots are placed anew.
void CNavArea::RateSniperSpots()
{
	if (NavQuickSave())
		return;
	for (HidingSpot* spot : m_spotsInArea)
		RateSniperSpot(spot);
}

// --- encounter spots ----------------------------------------------------------------------------

void CNavArea::BuildEncounterPaths()
{
	for (EncounterPath* path : m_encounterPaths)
		delete path;
	m_encounterPaths.clear();
	if (NavQuickSave())
		return;
	// Takes ordered pairs of different connections, so each way through gets its own path in both
	// directions: three connections give six paths. The hiding spots of all areas must exist by
	// now, because each path looks through the global list.
	for (int d1 = 0; d1 < NAV_DIRECTIONS; ++d1)
		for (size_t i = 0; i < m_adjacent[d1].size(); ++i)
			for (int d2 = 0; d2 < NAV_DIRECTIONS; ++d2)
				for (size_t j = 0; j < m_adjacent[d2].size(); ++j)
				{
					if ((d1 == d2 && i == j) || !m_adjacent[d1][i] || !m_adjacent[d2][j])
						continue;
					AddEncounterPath(m_adjacent[d1][i], d1, m_adjacent[d2][j], d2);
				}
}

void CNavArea::AddEncounterPath(CNavArea* from, int entryDir, CNavArea* to, int exitDir)
{
	static uint32_t s_spotMarker = 0;
	EncounterPath* path = new EncounterPath;
	path->entryArea = from;
	path->entryDir = entryDir;
	path->exitArea = to;
	path->exitDir = exitDir;
	SharedEdge(from, entryDir, &path->pathStart, nullptr);
	path->pathStart.z = from->HeightAt(path->pathStart) + kNavHalfHumanHeight;
	SharedEdge(to, exitDir, &path->pathEnd, nullptr);
	path->pathEnd.z = to->HeightAt(path->pathEnd) + kNavHalfHumanHeight;
	m_encounterPaths.push_back(path);

	Vector dir = path->pathEnd - path->pathStart;
	const float length = dir.Length();
	if (length > 0.0f)
		dir = dir / length;
	// A fresh number for each path makes all spots unvisited without touching them. Zero is
	// skipped when the counter wraps, so no path uses it as its marker.
	++s_spotMarker;
	if (s_spotMarker == 0)
		s_spotMarker = 1;
	for (float t = 0.0f;; t += 25.0f)
	{
		// The last step is pulled back to the path's end: a length of 60 is sampled at 0, 25, 50
		// and 60. A path of no length still gets its one sample.
		const bool last = t >= length;
		if (last)
			t = length;
		const Vector eye = path->pathStart + dir * t;
		for (HidingSpot* spot : AllHidingSpots())
		{
			if (!(spot->m_spotFlags & HidingSpot::SPOT_COVERED) || spot->m_spotVisitMark == s_spotMarker)
				continue;
			const Vector target = spot->m_spotPos + Vector(0, 0, kNavHalfHumanHeight);
			if (eye.DistToSqr(target) > 4000000.0f)
				continue;
			TraceResult trace;
			UTIL_TraceLine(eye, target, kPlayerSolidBrushMask, nullptr, 0, &trace);
			DrawTrace(eye, target);
			if (trace.fraction != 1.0f)
				continue;
			// Marked at first sight, before the angle is tested, so a spot first seen straight
			// ahead, or already in view at the start, is not recorded later on this path.
			spot->m_spotVisitMark = s_spotMarker;
			Vector toSpot = target - eye;
			const float distance = toSpot.Length();
			if (distance > 0.0f)
				toSpot = toSpot / distance;
			// Keeps spots more than 45 degrees off the line of travel, ahead or behind. The
			// position is stored as a fraction of the path, so 50 of 60 units becomes 0.83.
			if (std::fabs(dir.Dot(toSpot)) < 0.7071f && t > 0.0f)
				path->sightings.push_back(EncounterSighting{length > 0.0f ? t / length : 0.0f, spot});
		}
		if (last)
			break;
	}
}

// --- approach areas -----------------------------------------------------------------------------

namespace
{
// Area ids the route search must avoid. It is kept at file level because ApproachCost is handed to
// the search as a plain function and has no parameter for it.
std::vector<uint32_t> g_forbidden;

float ApproachCost(CNavArea* area, CNavArea* from, const CNavLadderSpan* ladder)
{
	if (std::find(g_forbidden.begin(), g_forbidden.end(), area->m_areaId) != g_forbidden.end())
		return -1.0f;
	if (!from)
		return 0.0f;
	if (ladder)
		return ladder->m_climbLength + from->GetSearchPathCost();
	return area->m_midpoint.DistTo(from->m_midpoint) + from->GetSearchPathCost();
}
} // namespace

// Tries the midpoint, then the four corners, each 54 units up; one clear line is enough. The
// optional visiblePoint is written only on success.
bool CNavArea::IsVisibleFrom(const Vector& eye, Vector* visiblePoint) const
{
	CTraceFilterNoNPCsOrPlayer filter(nullptr, 0);
	auto clear = [&](const Vector& point)
	{
		TraceResult trace;
		UTIL_TraceLine(eye, point, kVisibilityMask, &filter, &trace);
		DrawTrace(eye, point);
		return trace.fraction == 1.0f;
	};
	const Vector raise(0, 0, 54.0f);
	if (clear(m_midpoint + raise))
	{
		if (visiblePoint)
			*visiblePoint = m_midpoint + raise;
		return true;
	}
	for (int corner = 0; corner < 4; ++corner)
	{
		const Vector point = CornerPosition(corner) + raise;
		if (clear(point))
		{
			if (visiblePoint)
				*visiblePoint = point;
			return true;
		}
	}
	return false;
}

// For each large area out of sight, finds a route, records where it leaves view, forbids an area
// on it and searches again, until no useful route remains. The first pass searches outward from
// this area and the second searches back from the far one.
void CNavArea::FindApproachAreas()
{
	// Reset before the early returns, so a quick save or missing ground leaves no old records
	// behind.
	m_approachRecordCount = 0;
	if (NavQuickSave() || !NavMeshInstance)
		return;
	float ground;
	if (!NavMeshInstance->FindGroundHeight(m_midpoint, &ground))
		return;
	const Vector eye(m_midpoint.x, m_midpoint.y, ground + ((m_attributeBits & NAV_ATTR_CROUCH) ? 32.4f : 64.8f));
	constexpr size_t kLongestRoute = 256;
	for (int pass = 0; pass < 2; ++pass)
	{
		for (CNavArea* far : AllNavAreas())
		{
			g_forbidden.clear();
			if (far->Width() < 200.0f || far->Depth() < 200.0f || m_approachRecordCount >= kMaxApproachRecords ||
				far->IsVisibleFrom(eye))
				continue;
			while (m_approachRecordCount < kMaxApproachRecords)
			{
				CNavArea* start = pass == 0 ? this : far;
				CNavArea* goal = pass == 0 ? far : this;
				if (goal->m_blocked || !NavAreaSearch(start, goal, ApproachCost))
					break;
				std::vector<CNavArea*> route;
				// The search leaves its route in the areas' own parent links, which the next
				// search reuses, so it must be read now. The size check ends the walk should the
				// links ever form a loop.
				for (CNavArea* a = goal; a; a = a->m_searchParent)
				{
					route.push_back(a);
					if (route.size() > AllNavAreas().size())
						break;
				}
				if (route.size() <= 2)
					break;
				// Ordered from this area to the far one.
				if (pass == 0)
					std::reverse(route.begin(), route.end());
				// The first pass keeps the far end of a long route, the second the end near this
				// area.
				if (route.size() > kLongestRoute)
				{
					if (pass == 0)
						route.erase(route.begin(), route.end() - kLongestRoute);
					else
						route.resize(kLongestRoute);
				}
				// Starts past the first entry and stops at the first area that can't be seen from
				// the eye.
				size_t k = 1;
				while (k < route.size() && route[k]->IsVisibleFrom(eye))
					++k;
				// A route cut short may hold no hidden area; it can teach nothing more.
				if (k >= route.size())
					break;
				if (g_forbidden.size() >= 256)
				{
					Msg("Overflow computing approach areas for area #%d.\n", static_cast<int>(m_areaId));
					return;
				}
				// The far area itself must not be forbidden, or no other route to it could be
				// found, so the area before it is taken instead. With a route of watcher, passage
				// and far area, k is 2 and d is 1: the passage is forbidden and the watcher's area
				// recorded.
				const size_t d = route[k] == far ? k - 1 : k;
				if (d == 0)
					break;
				CNavArea* next = route[d];
				g_forbidden.push_back(next->m_areaId);
				CNavArea* here = route[d - 1];
				bool known = false;
				// One record per area. A repeat adds nothing, but its next area is already
				// forbidden, so the loop still moves on to another route.
				for (int i = 0; i < m_approachRecordCount; ++i)
					known = known || m_approachRecords[i].area == here;
				if (!known)
				{
					ApproachRecord& record = m_approachRecords[m_approachRecordCount++];
					record.area = here;
					record.fromArea = d >= 2 ? route[d - 2] : nullptr;
					record.fromHow = here->m_searchParentHow;
					record.toArea = next;
					record.toHow = next->m_searchParentHow;
				}
			}
		}
	}
}
